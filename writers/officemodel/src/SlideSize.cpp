// The scale of a slide made from a page.
#include "officemodel/SlideSize.h"

#include <algorithm>

namespace slide_size {

double SlideScale(double width, double height) {
    if (!(width > 0) || !(height > 0)) return 1;
    double scale = 1;
    if (width < kSmallest || height < kSmallest) scale = std::max(kSmallest / width, kSmallest / height);
    if (width * scale > kLargest || height * scale > kLargest)
        scale = std::min(kLargest / width, kLargest / height);
    return scale;
}

double PageScale(const CPageSetup& setup, double slideScale, long page, afs_pci_float_rect* margins) {
    const PrintInformation* info = setup.GetPrintInfo(page);
    if (info == nullptr || !(info->m_pageWidth > 0) || !(info->m_pageHeight > 0)) return slideScale;
    *margins = {info->m_topMargin, info->m_leftMargin, info->m_bottomMargin, info->m_rightMargin};
    const float width = static_cast<float>(setup.m_width * slideScale);
    const float height = static_cast<float>(setup.m_height * slideScale);
    return std::min(width / info->m_pageWidth, height / info->m_pageHeight);
}

}  // namespace slide_size
