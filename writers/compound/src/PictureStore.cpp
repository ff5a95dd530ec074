// Pictures of a drawing group and their FBSE and BLIP records.
#include "compound/PictureStore.h"

#include <cstring>

#include "compound/Assertion.h"
#include "engine/host_callback.h"
#include "mac/errors.h"
#include "mac/utils.h"

namespace compound::art {
namespace {

// Bytes that Add drops from the front of a bitmap file, because a DIB record starts at the
// information header.
constexpr size_t kBitmapFileHeader = 14;
constexpr uint8_t kDeflate = 0x00, kStored = 0xFE;  // metafile header compression byte
constexpr uint8_t kNoFilter = 0xFE;
constexpr uint32_t kEmuPerPoint = 12700;

// The BLIP record's instance: its kind's signature.
uint16_t BlipInstance(uint8_t type) {
    switch (type) {
        case blip::kEMF:
            return 0x3D4;
        case blip::kWMF:
            return 0x216;
        case blip::kPICT:
            return 0x542;
        case blip::kJPEG:
            return 0x46A;
        case blip::kPNG:
            return 0x6E0;
        case blip::kDIB:
            return 0x7A8;
        default:
            return 0x6E4;  // TIFF
    }
}

}  // namespace

uint8_t GetBlipType(uint32_t code, bool takesTiff) {
    switch (code) {
        case tvmac_fcc("BMPf"):
            return blip::kDIB;
        case tvmac_fcc("JPEG"):
            return blip::kJPEG;
        case tvmac_fcc("PICT"):
            return blip::kPICT;
        case tvmac_fcc("PNGf"):
            return blip::kPNG;
        // This code maps to the EMF kind, so GetBlipType never returns kWMF.
        case tvmac_fcc("WMFf"):
            return blip::kEMF;
        case tvmac_fcc("TIFF"):
            if (takesTiff) return blip::kTIFF;
            break;
        default:
            break;
    }
    // A kind neither writer stores: reported where each writer raises it.
    if (takesTiff)
        ReportAssertion("Wrong BlipType", "CSources/PowerPoint/Drawing", 1440);
    else
        ReportAssertion("Wrong BlipType", "CSources/Excel/drawing", 1247);
    return 0;
}

bool IsMetafile(uint8_t type) { return type == blip::kEMF || type == blip::kWMF || type == blip::kPICT; }
bool IsBitmap(uint8_t type) {
    return type == blip::kJPEG || type == blip::kPNG || type == blip::kDIB || type == blip::kTIFF;
}

long PictureStore::Add(const uint8_t* bytes, size_t count, uint8_t type, int32_t widthPoints,
                       int32_t heightPoints, uint16_t references, uint32_t* pib,
                       const std::array<int32_t, 2>* pictureSize) {
    // Null bytes are accepted only with a count of zero. The id is cleared right after this check,
    // so later early returns leave it at 0, meaning no picture.
    if (pib == nullptr || (bytes == nullptr && count > 0)) return tv_err::kParam;
    *pib = 0;
    // An unsupported kind is not an error: the result is 0 and so is the id, so a caller has to
    // look at the id to learn whether a picture was stored.
    if (!IsMetafile(type) && !IsBitmap(type)) return 0;
    // This limit lets the casts of count to 32 bits below keep the full value.
    if (count > UINT32_MAX / 2) return tv_err::kParam;
    Blip b;
    b.type = type;
    b.references = references == 0 ? 1 : references;
    // The digest covers the bytes as passed in, including a bitmap file header that is dropped
    // below.
    if (host_ != nullptr && count > 0) {
        host_digest_rec d{bytes, b.uid.data(), static_cast<uint32_t>(count)};
        host_(host_sel::kPictureDigest, &d, nullptr);
    }
    if (IsBitmap(type)) {
        // Only data longer than the header loses it: 1000 bytes are stored as 986, while 14 or
        // fewer are kept whole.
        size_t skip = type == blip::kDIB && count > kBitmapFileHeader ? kBitmapFileHeader : 0;
        b.data.assign(bytes + skip, bytes + count);
    } else {
        b.uncompressedSize = static_cast<uint32_t>(count);
        b.bounds = {0, 0, widthPoints, heightPoints};
        // An explicit picture size changes only the EMU size; the bounds keep the width and height
        // in points. A size of 72 points becomes 914400.
        const std::array<int32_t, 2> size =
            pictureSize != nullptr ? *pictureSize : std::array<int32_t, 2>{widthPoints, heightPoints};
        b.sizeEmu = {static_cast<int32_t>(size[0] * static_cast<int64_t>(kEmuPerPoint)),
                     static_cast<int32_t>(size[1] * static_cast<int64_t>(kEmuPerPoint))};
        // Deflate can make small or dense input larger, so the buffer has room for twice the input
        // plus 64 bytes. The variable produced carries the capacity in and the packed length out.
        std::vector<uint8_t> packed(count * 2 + 64);
        int64_t produced = static_cast<int64_t>(packed.size());
        int64_t result = 0;
        host_deflate_b request{packed.data(), &produced, bytes, static_cast<uint32_t>(count)};
        // With no host or no bytes, -1 stands for a failed call and leads to the raw branch.
        long err = host_ != nullptr && count > 0 ? host_(host_sel::kDeflate, &request, &result) : -1;
        if (err == 0 && produced >= 0 && static_cast<size_t>(produced) <= packed.size()) {
            packed.resize(static_cast<size_t>(produced));
            b.data = std::move(packed);
            b.deflated = true;
        } else {
            b.data.assign(bytes, bytes + count);  // kept raw, and labelled so
        }
    }
    // An id is the picture's position counted from 1, so the order of this list must not change
    // once ids are handed out.
    blips_.push_back(std::move(b));
    *pib = static_cast<uint32_t>(blips_.size());
    return 0;
}

PictureStore::~PictureStore() {
    // Files added by Remember are deleted as well as those from NoteFile. Results are ignored, as
    // a destructor cannot return them.
    if (!deletesFiles_) return;
    for (const auto& file : files_) (void)FSDeleteObject(&file.first);
}

// Returns the list size when the file is absent. References are compared through the File Manager
// because an FSRef is opaque and its bytes are no test of identity.
size_t PictureStore::Listed(const FSRef& file) const {
    for (size_t i = 0; i < files_.size(); ++i)
        if (FSCompareFSRefs(&files_[i].first, &file) == noErr) return i;
    return files_.size();
}

void PictureStore::NoteFile(const FSRef& file) {
    // An id of 0 marks a file that is listed but has no picture yet; Find gives the same 0 for an
    // unlisted file.
    if (Listed(file) == files_.size()) files_.emplace_back(file, 0);
}

uint32_t PictureStore::Find(const FSRef& file) const {
    const size_t i = Listed(file);
    return i < files_.size() ? files_[i].second : 0;
}

// The first nonzero id stays: remembering a file with 3 and then with 5 leaves 3.
void PictureStore::Remember(const FSRef& file, uint32_t pib) {
    const size_t i = Listed(file);
    if (i == files_.size())
        files_.emplace_back(file, pib);
    else if (files_[i].second == 0)
        files_[i].second = pib;
}

void PictureStore::AddReference(uint32_t pib) {
    // Ids outside the list, 0 included, are ignored, and the count stops at 65535 instead of
    // wrapping to 0.
    if (pib >= 1 && pib <= blips_.size() && blips_[pib - 1].references < UINT16_MAX)
        ++blips_[pib - 1].references;
}

uint32_t PictureStore::BlipRecordSize(size_t i) const {
    const Blip& b = blips_[i];
    // Header, digest, then 34 bytes for a metafile (4 + 16 + 8 + 4 + 1 + 1) or one tag byte for a
    // bitmap. A PNG of 100 bytes gives 125. WriteBlip has to write exactly this much.
    return static_cast<uint32_t>(8 + 16 + (IsMetafile(b.type) ? 34 : 1) + b.data.size());
}

void PictureStore::WriteBlip(RecordWriter& out, size_t i) const {
    const Blip& b = blips_[i];
    out.Header(static_cast<uint16_t>(rt::kBlipFirst + b.type), 0, BlipInstance(b.type),
               BlipRecordSize(i) - 8);
    out.Bytes(b.uid.data(), b.uid.size());
    if (IsMetafile(b.type)) {
        out.U32(b.uncompressedSize);
        for (int32_t v : b.bounds) out.I32(v);
        for (int32_t v : b.sizeEmu) out.I32(v);
        out.U32(static_cast<uint32_t>(b.data.size()));
        out.U8(b.deflated ? kDeflate : kStored);
        out.U8(kNoFilter);
    } else {
        out.U8(0xFF);
    }
    out.Bytes(b.data.data(), b.data.size());
}

void PictureStore::WriteBSE(RecordWriter& out, size_t i, bool embedded, uint32_t delayOffset) const {
    const Blip& b = blips_[i];
    const uint32_t blipSize = BlipRecordSize(i);
    // The fixed body is 36 bytes: 1 + 1 + 16 + 2 and four 32-bit fields. An embedded BLIP lies
    // inside this record, so its whole size is added.
    out.Header(rt::kFBSE, 2, b.type, 36 + (embedded ? blipSize : 0));
    // A PICT picture names the Windows metafile kind for Windows readers.
    out.U8(b.type == blip::kPICT ? blip::kWMF : b.type);
    out.U8(IsMetafile(b.type) ? blip::kPICT : b.type);
    out.Bytes(b.uid.data(), b.uid.size());
    out.U16(0x00FF);
    out.U32(blipSize);
    out.U32(b.references);
    // The offset matters only when the BLIP is stored elsewhere; an embedded one follows directly
    // and gets 0.
    out.U32(embedded ? 0 : delayOffset);
    out.U32(0);  // unused, name length, unused, unused
    if (embedded) WriteBlip(out, i);
}

void PictureStore::WriteBStore(RecordWriter& out) const {
    // An empty store writes no container at all. Otherwise entries go out in list order, which is
    // what makes the ids match their positions.
    if (blips_.empty()) return;
    size_t mark = out.Open(rt::kBStoreContainer, static_cast<uint16_t>(blips_.size()));
    for (size_t i = 0; i < blips_.size(); ++i) WriteBSE(out, i, true);
    out.Close(mark);
}

}  // namespace compound::art
