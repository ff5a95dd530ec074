// The size of a slide made from a page, for the presentation writers: the
// page's own size, unless it is smaller than the smallest slide a
// presentation can have (an inch on a side) or larger than the largest (56
// inches in a package, 22 in a PowerPoint 97 file), when slide and content
// are scaled together.
#pragma once

#include "officemodel/CPageSetup.h"

namespace slide_size {

constexpr double kSmallest = 72.0;  // points
constexpr double kLargest = 4032.0;
constexpr double kLargestBinary = 1584.0;

// The factor from page points to slide points: 1, or the scale that brings
// the page within the limits, `largest` the longest side a slide may have
// (1 for a page without a size).
double SlideScale(double width, double height, double largest = kLargest);

// Where a page stands on its slide: slide points per page point, and the
// slide points by which its top-left corner is moved.
struct PagePlace {
    double scale = 1;
    double left = 0, top = 0;
};

// Page `page` (from 1) on a slide of the document's size times slideScale.
// A presentation has one slide size: a page of its own size (in the print
// records, say a portrait page in a landscape deck) is fitted into the
// slide whole, keeping its proportions, and centred on it; *margins
// receive its own margins. Any other page takes slideScale at the slide's
// corner, and *margins stay as they are.
PagePlace PlacePage(const CPageSetup& setup, double slideScale, long page, afs_pci_float_rect* margins);

}  // namespace slide_size
