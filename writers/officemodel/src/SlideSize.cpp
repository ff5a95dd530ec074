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

}  // namespace slide_size
