/*
 * Keeps a host-allocated array of image source files, each with its number, and a second array of
 * positions whose files may be used again. imageCount must already count the new image when
 * AddBlipFile runs, because the record goes to imageCount - 1. SearchMultiReference walks the
 * second array to find the number stored earlier for the same file. DeleteSourcesAndDispose
 * deletes the listed files and then frees both arrays, while DisposeImages frees the arrays and
 * leaves the files.
 */
#include "ooxml/XMLImages.h"

#include <cstring>

void CXMLImages::InitializeImages() {
    imageCount = 0;
    sharedCount = 0;
    sharedIndex = nullptr;
    sharedCapacity = 0;
    records = nullptr;
    m_recordCount = 0;
}

// Returns 1 once the record is stored, even if the shared index could not grow, and 0 if nothing
// was stored.
uint8_t CXMLImages::AddBlipFile(CWrapper wrapper, const FSRef* source, int64_t number, uint8_t shared) {
    if (!source || imageCount < 1) return 0;
    const int64_t position = imageCount - 1;
    long size = static_cast<long>((position + 1) * static_cast<int64_t>(sizeof(XMLImageRecord)));
    long err = records ? wrapper.SetHandleSize(reinterpret_cast<char**>(records), &size)
                       : wrapper.NewHandle(reinterpret_cast<char***>(&records), size);
    if (err != 0) return 0;
    // Positions skipped by the caller hold no file to delete.
    if (position > m_recordCount) {
        // With 2 records and imageCount 5 the new position is 4, so slots 2 and 3 are zeroed here.
        std::memset(*records + m_recordCount, 0,
                    static_cast<size_t>(position - m_recordCount) * sizeof(XMLImageRecord));
    }
    (*records)[position].source = *source;
    (*records)[position].number = number;
    m_recordCount = position + 1;

    if (shared) {
        // A failure of the index only means the picture is not found again.
        if (!sharedIndex) {
            if (wrapper.NewHandle(reinterpret_cast<char***>(&sharedIndex),
                                  static_cast<long>(kSharedStep * sizeof(int64_t))) == 0) {
                sharedCapacity = kSharedStep;
            } else {
                sharedIndex = nullptr;
            }
        } else if (sharedCount >= sharedCapacity) {
            long grown =
                static_cast<long>((sharedCapacity + kSharedStep) * static_cast<int64_t>(sizeof(int64_t)));
            if (wrapper.SetHandleSize(reinterpret_cast<char**>(sharedIndex), &grown) == 0) {
                sharedCapacity += kSharedStep;
            }
        }
        if (sharedIndex && sharedCount < sharedCapacity) (*sharedIndex)[sharedCount++] = position;
    }
    return 1;
}

// Finds only files added with shared set. number stays untouched when 0 is returned.
uint8_t CXMLImages::SearchMultiReference(FSRef source, int64_t& number) const {
    if (!sharedIndex || !records) return 0;
    for (int64_t i = 0; i < sharedCount; ++i) {
        int64_t position = (*sharedIndex)[i];
        if (position < 0 || position >= m_recordCount) continue;
        const XMLImageRecord& record = (*records)[position];
        if (FSCompareFSRefs(&source, &record.source) == noErr) {
            number = record.number;
            return 1;
        }
    }
    return 0;
}

XMLImageRecord* CXMLImages::GetIndexTemporaryImage(int64_t position) const {
    // imageCount may run ahead of m_recordCount, so both limits are checked before the array is
    // read.
    if (!records || position < 0 || position >= imageCount || position >= m_recordCount) return nullptr;
    return &(*records)[position];
}

long CXMLImages::DeleteSourcesAndDispose(CWrapper wrapper) {
    if (imageCount <= 0 || records == nullptr) return 0;
    static const FSRef kEmpty{};
    for (int64_t i = 0; i < imageCount; ++i) {
        XMLImageRecord* record = GetIndexTemporaryImage(i);
        // A zeroed source marks a skipped position.
        if (record == nullptr || std::memcmp(&record->source, &kEmpty, sizeof kEmpty) == 0) continue;
        FSDeleteObject(&record->source);  // a file listed twice is gone already
    }
    return DisposeImages(wrapper);
}

long CXMLImages::DisposeImages(CWrapper wrapper) {
    long err = 0;
    if (sharedIndex) err = wrapper.DisposeHandle(reinterpret_cast<char***>(&sharedIndex));
    if (records) err = wrapper.DisposeHandle(reinterpret_cast<char***>(&records));
    // Clearing the fields makes a second call find nothing to free.
    InitializeImages();
    return err;
}
