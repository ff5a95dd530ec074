// The picture store of an OfficeArt drawing group: the pictures (blips) of
// a document in the order of their first use, each named by its 1-based
// blip number (the pib property of the shapes that show it), and their
// records: one FBSE per picture with its BLIP embedded (workbook, document)
// or with the BLIP kept elsewhere at an offset (presentation).
//
// Contract: `Add` copies the picture's bytes; bitmaps (JPEG, PNG, DIB,
// TIFF) keep them as they are (a DIB without its 14-byte file header),
// metafiles (EMF, WMF, PICT) are deflated by the host behind their
// metafile header, and kept raw (and so labelled) when the host cannot
// compress them. The identifier is the host's 16-byte digest of the
// picture's bytes. A picture of an unknown kind takes no blip number. The
// host callback is borrowed for the store's life; the store answers 0 or
// the host's code.
//
// The store lists the host's picture files it has seen, each with the blip
// number made from it; two references name one file when the file system
// says so (FSCompareFSRefs). A store made to delete them deletes every
// listed file from the disk when it goes, however the writing ended.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compound/OfficeArt.h"
#include "frame/host_selectors.h"
#include "mac/files.h"

namespace compound::art {

namespace blip {
constexpr uint8_t kEMF = 2, kWMF = 3, kPICT = 4, kJPEG = 5, kPNG = 6, kDIB = 7, kTIFF = 17;
}  // namespace blip

// The blip type of a picture's four-character code ('JPEG', 'PNGf',
// 'BMPf', 'PICT', 'WMFf', and 'TIFF' where the writer takes it); 0 for any
// other code, which is reported as a failed check (compound/Assertion.h).
uint8_t GetBlipType(uint32_t fourCharCode, bool takesTiff);
bool IsMetafile(uint8_t type);
bool IsBitmap(uint8_t type);

struct Blip {
    uint8_t type = 0;
    uint16_t references = 1;
    std::array<uint8_t, 16> uid{};
    std::vector<uint8_t> data;  // as stored
    // Metafiles only.
    uint32_t uncompressedSize = 0;
    std::array<int32_t, 4> bounds{};  // left, top, right, bottom, points
    std::array<int32_t, 2> sizeEmu{};
    bool deflated = false;
};

class PictureStore {
  public:
    explicit PictureStore(host_sel::callback_t host, bool deletesFiles = false)
        : host_(host), deletesFiles_(deletesFiles) {}
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    // Enters a picture of `type` (its width and height in points frame a
    // metafile; `pictureSize`, width and height in points, is the
    // metafile's own size, the frame's when null); *pib receives its blip
    // number, 0 for an unknown type.
    long Add(const uint8_t* bytes, size_t count, uint8_t type, int32_t widthPoints, int32_t heightPoints,
             uint16_t references, uint32_t* pib, const std::array<int32_t, 2>* pictureSize = nullptr);
    // Lists a picture file of the host (once). `Find` answers the blip
    // number made from a listed file (a file several shapes show), else 0;
    // `Remember` records the number made from a file.
    void NoteFile(const FSRef& file);
    uint32_t Find(const FSRef& file) const;
    void Remember(const FSRef& file, uint32_t pib);
    size_t GetFileCount() const { return files_.size(); }
    // One more shape shows picture `pib`.
    void AddReference(uint32_t pib);

    size_t GetBlipCount() const { return blips_.size(); }
    const Blip& GetBlip(size_t i) const { return blips_[i]; }

    // The BStore container with every picture's FBSE and embedded BLIP;
    // nothing for an empty store.
    void WriteBStore(RecordWriter& out) const;
    // One FBSE; `delayOffset` is where the BLIP lies when it is not
    // embedded.
    void WriteBSE(RecordWriter& out, size_t i, bool embedded, uint32_t delayOffset = 0) const;
    // One BLIP record.
    void WriteBlip(RecordWriter& out, size_t i) const;
    // Bytes of the BLIP record of picture i, header included.
    uint32_t BlipRecordSize(size_t i) const;

  private:
    // The position of a listed file, or the list's size.
    size_t Listed(const FSRef& file) const;

    host_sel::callback_t host_;
    bool deletesFiles_;
    std::vector<Blip> blips_;
    std::vector<std::pair<FSRef, uint32_t>> files_;  // each with its blip number, 0 for none
};

}  // namespace compound::art
