// Headers and footers of the sections.
#pragma once

#include <cstdint>

#include "frame/mac_types.h"
#include "officemodel/CText.h"
#include "officemodel/ModelLists.h"

class c_cofifdata;

class CHeaderFooter {
  public:
    static constexpr short kHeader = 1, kFooter = 2, kEvenHeader = 3, kEvenFooter = 4;

    long InitializeHeaderFooter(CWrapper wrapper);
    long DisposeHeaderFooter();

    CText m_text;
    CGraphics m_graphics;
    CImagesList m_images;  // pictures in the text (a letterhead logo)
    int64_t m_section;     // from 1
    int16_t m_kind;
    // Where the source sets the area on the page (points from the top left
    // corner): a header's distance from the top edge is the frame's top, a
    // footer's from the bottom edge the page's height less the frame's
    // bottom. All 0 where the document gives none.
    Rect m_frame;
};
