// Inline pictures: a picture file reference and where the picture stands in
// its text.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/ModelLists.h"

class c_object;

// The picture file's 80-byte file reference, then a 32-bit value.
#pragma pack(push, 1)
struct ImageFileInformation {
    unsigned char m_fileRef[80];
    uint32_t m_value;
};
#pragma pack(pop)
static_assert(sizeof(ImageFileInformation) == 84);

class CImages {
  public:
    void InitialiseImages(CWrapper wrapper);
    long SetImagesInformation(const ImageFileInformation& info, long height, long width, long imageType,
                              unsigned int textPosition);
    // Clears the file information; the picture file itself is the writer's.
    long DisposeImages();
    // Writes the object's picture data into a new picture file made by the
    // host and describes it in `info`; on any failure `info` stays as it was.
    static void ProcessInlinePICTObject(ImageFileInformation* info, c_object* object, CWrapper wrapper);

    ImageFileInformation m_info;
    CWrapper m_wrapper;
    int64_t m_height;
    int64_t m_width;
    int64_t m_imageType;
    uint32_t m_textPosition;
};
static_assert(std::is_trivially_copyable_v<CImages>);
