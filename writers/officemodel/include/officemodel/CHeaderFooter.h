// Headers and footers of the sections.
#pragma once

#include <cstdint>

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
};
