// The scale of a slide made from a page.
#include "officemodel/SlideSize.h"

#include <algorithm>

namespace slide_size {

double SlideScale(double width, double height, double largest) {
    // Written as negations so that NaN is caught along with zero and negative sizes.
    if (!(width > 0) || !(height > 0)) return 1;
    double scale = 1;
    if (width < kSmallest || height < kSmallest) scale = std::max(kSmallest / width, kSmallest / height);
    // Tested after the enlargement, so the upper limit wins: a long, thin page may keep a short
    // side below kSmallest.
    if (width * scale > largest || height * scale > largest)
        scale = std::min(largest / width, largest / height);
    return scale;
}

// Without usable print information the slide's own scale is returned and margins stays unwritten.
PagePlace PlacePage(const CPageSetup& setup, double slideScale, long page, afs_pci_float_rect* margins) {
    PagePlace place;
    place.scale = slideScale;
    const PrintInformation* info = setup.GetPrintInfo(page);
    if (info == nullptr || !(info->m_pageWidth > 0) || !(info->m_pageHeight > 0)) return place;
    *margins = {info->m_topMargin, info->m_leftMargin, info->m_bottomMargin, info->m_rightMargin};
    const float width = static_cast<float>(setup.m_width * slideScale);
    const float height = static_cast<float>(setup.m_height * slideScale);
    // The smaller ratio lets the whole page fit. A 600 by 800 page on a 720 by 540 slide gets
    // 0.675, becomes 405 wide and starts 157.5 from the left.
    place.scale = std::min(width / info->m_pageWidth, height / info->m_pageHeight);
    // The room the page leaves on the slide goes equally to both sides.
    place.left = std::max(0.0, (width - info->m_pageWidth * place.scale) / 2);
    place.top = std::max(0.0, (height - info->m_pageHeight * place.scale) / 2);
    return place;
}

}  // namespace slide_size
