// The size of a slide made from a page, for the presentation writers: the
// page's own size, unless it is smaller than the smallest slide a
// presentation can have (an inch on a side) or larger than the largest (56
// inches), when slide and content are scaled together.
#pragma once

namespace slide_size {

constexpr double kSmallest = 72.0;  // points
constexpr double kLargest = 4032.0;

// The factor from page points to slide points: 1, or the scale that brings
// the page within the limits (1 for a page without a size).
double SlideScale(double width, double height);

}  // namespace slide_size
