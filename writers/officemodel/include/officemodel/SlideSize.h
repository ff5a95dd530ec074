// The size of a slide made from a page, for the presentation writers: the
// page's own size, unless it is smaller than the smallest slide a
// presentation can have (an inch on a side) or larger than the largest (56
// inches), when slide and content are scaled together.
#pragma once

#include "officemodel/CPageSetup.h"

namespace slide_size {

constexpr double kSmallest = 72.0;  // points
constexpr double kLargest = 4032.0;

// The factor from page points to slide points: 1, or the scale that brings
// the page within the limits (1 for a page without a size).
double SlideScale(double width, double height);

// Page `page` (from 1) on a slide of the document's size times slideScale:
// a page of its own size (in the print records) is fitted into the slide,
// and *margins receive its own margins; any other page takes slideScale
// and *margins stay as they are.
double PageScale(const CPageSetup& setup, double slideScale, long page, afs_pci_float_rect* margins);

}  // namespace slide_size
