// What area processing gathers from an area that is not the main text: its
// text with everything found beside it.
#pragma once

#include <cstdint>

#include "officemodel/CAnnotation.h"
#include "officemodel/CText.h"
#include "officemodel/ModelLists.h"

struct CommonObject {
    CText m_text;
    CGraphics m_graphics;
    CImagesList m_images;
    CTableList m_tables;  // tables nested in a table cell
    CAnnotationList m_annotations;

    // Frees everything the object holds; the first error.
    long DisposeCommonObject();
};

#pragma pack(push, 2)
// One object recognised in an area's text (26 bytes).
struct ObjectCodeIndex {
    uint64_t m_textOffset;   // from the start of the current page's text
    uint64_t m_page;         // note references: pages in the document when met
    uint64_t m_objectIndex;  // 0-based index of the object record
    uint16_t m_code;         // the placeholder character
};
#pragma pack(pop)
static_assert(sizeof(ObjectCodeIndex) == 26);
