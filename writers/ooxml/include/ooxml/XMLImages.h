// CXMLImages: the package's media registry. Records, for every media file
// written, the temporary picture file it was copied from and its media
// number, so that a shared picture used again is referred to instead of
// written twice, and so that the writer can delete the temporary files at the
// end.
#pragma once

#include <cstdint>

#include "mac/files.h"
#include "officemodel/CWrapper.h"

// One registered media file (88 bytes).
#pragma pack(push, 1)
struct XMLImageRecord {
    FSRef source;    // the temporary picture file
    int64_t number;  // media number: the N of imageN
};
#pragma pack(pop)
static_assert(sizeof(XMLImageRecord) == 88);
static_assert(offsetof(XMLImageRecord, number) == 80);

class CXMLImages {
  public:
    static constexpr int64_t kSharedStep = 25;

    // Empties the registry: counts and capacity 0, no handles.
    void InitializeImages();
    // Registers the newest media file at position imageCount - 1 (the caller
    // has raised imageCount already); with shared set it may be found again
    // by SearchMultiReference. 1, or 0 when the records cannot grow or the
    // count was not raised (nothing registered then).
    uint8_t AddBlipFile(CWrapper wrapper, const FSRef* source, int64_t number, uint8_t shared);
    // 1 and the media number of the first shared picture of the same source
    // file, else 0.
    uint8_t SearchMultiReference(FSRef source, int64_t& number) const;
    // Borrowed pointer into the records, valid until the next AddBlipFile;
    // null when position is negative or not below the image count. Every
    // position is reachable, past 65,535 too, so that every temporary file
    // can be deleted.
    XMLImageRecord* GetIndexTemporaryImage(int64_t position) const;
    // Frees both handles and empties the registry; the result of the last
    // free.
    long DisposeImages(CWrapper wrapper);
    // Deletes the temporary source file of every registered picture (a file
    // already gone is passed over), then frees the registry: the result of
    // DisposeImages; 0 for an empty registry.
    long DeleteSourcesAndDispose(CWrapper wrapper);

    int64_t imageCount = 0;
    int64_t sharedCount = 0;
    int64_t** sharedIndex = nullptr;
    int64_t sharedCapacity = 0;
    XMLImageRecord** records = nullptr;

  private:
    // Records actually held (imageCount may run ahead until AddBlipFile).
    int64_t m_recordCount = 0;
};
