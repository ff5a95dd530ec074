// Where the pictures standing in a page's (or a text box's) text lie, for the
// writers that place everything (the presentation writers): the text is
// walked paragraph by paragraph from the top margin, each paragraph taking
// its space before and its line, a paragraph holding pictures their height;
// each picture stands at its paragraph's left margin, after the pictures
// before it on the line.
#pragma once

#include <vector>

class CImages;
class CImagesList;
class CPage;
class CText;

struct TextPicturePlace {
    CImages* image;                   // borrowed from the page
    double top, left, bottom, right;  // page points
};

// The page's pictures in their order, placed from (top, left), the page's
// top and left margins.
std::vector<TextPicturePlace> PlaceTextPictures(const CPage& page, double top, double left);
// The same for any text and the pictures standing in it (a text box's),
// placed from (top, left).
std::vector<TextPicturePlace> PlaceTextPictures(const CText& text, const CImagesList& images, double top,
                                                double left);
