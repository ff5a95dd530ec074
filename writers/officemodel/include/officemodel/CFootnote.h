// Footnotes and endnotes with the position of their reference marks.
#pragma once

#include <cstdint>
#include <type_traits>

#include "mac/types.h"
#include "officemodel/CText.h"
#include "officemodel/ModelLists.h"

class CFootnote {
  public:
    void InitializeFootnote(CWrapper wrapper);
    // Takes over the text's handles.
    void SetFootnoteRecord(const CText& text, long page, long referenceOffset, short kind);
    long DisposeFootnote();
    // Kinds 0 and 1 are footnotes, any other an endnote.
    bool IsEndnote() const { return m_kind != 0 && m_kind != 1; }

    CText m_text;
    int64_t m_page;             // pages in the document when the mark was met
    int64_t m_referenceOffset;  // offset of the mark in its page's text
    int16_t m_kind;
    // Where the mark stands in a table's cell: that cell's bounds, which
    // tell its text from the body's and from the other cells' (a writer
    // may meet the cells in another order than the notes are listed in).
    Rect m_cell;
    uint8_t m_inCell;
};
static_assert(std::is_trivially_copyable_v<CFootnote>);
