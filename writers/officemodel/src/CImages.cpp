/*
 * Fills and clears picture records and frees the list that holds them.
 */
#include "officemodel/CImages.h"

#include <cstring>

void CImages::InitialiseImages(CWrapper wrapper) {
    std::memset(static_cast<void*>(this), 0, sizeof(CImages));
    m_wrapper = wrapper;
}

long CImages::SetImagesInformation(const ImageFileInformation& info, long height, long width, long imageType,
                                   unsigned int textPosition) {
    m_info = info;
    m_height = height;
    m_width = width;
    m_imageType = imageType;
    m_textPosition = textPosition;
    return 0;
}

long CImages::DisposeImages() {
    // Only the file information is cleared; size, type and text position keep their values.
    std::memset(&m_info, 0, sizeof m_info);
    return 0;
}

long CImagesList::DisposeImagesList() {
    // A list without a handle counts as disposed already.
    if (m_list.IsNil()) return 0;
    for (unsigned i = 0; i < m_list.Count(); ++i) m_list.At(i)->DisposeImages();
    return m_list.FreeHandle();
}
