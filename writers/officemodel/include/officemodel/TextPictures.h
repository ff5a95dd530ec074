// Where the pictures standing in a page's text lie on the page, for the
// writers that place everything (the presentation writers): the text is
// walked paragraph by paragraph from the top margin, each paragraph taking
// its space before and its line, a paragraph holding pictures their height;
// each picture stands at its paragraph's left margin, after the pictures
// before it on the line.
#pragma once

#include <vector>

class CImages;
class CPage;

struct TextPicturePlace {
    CImages* image;                   // borrowed from the page
    double top, left, bottom, right;  // page points
};

// The page's pictures in their order, placed from (top, left), the page's
// top and left margins.
std::vector<TextPicturePlace> PlaceTextPictures(const CPage& page, double top, double left);
