/*
 * Holds footnotes with their text, page and reference position; disposing the list releases each
 * note's text before the list's storage.
 */
#include "officemodel/CFootnote.h"

void CFootnote::InitializeFootnote(CWrapper wrapper) {
    m_text.InitializeText(wrapper);
    m_page = 0;
    m_referenceOffset = 0;
    m_kind = 0;
    m_cell = Rect{};
    m_inCell = 0;
}

// Leaves m_cell and m_inCell untouched.
void CFootnote::SetFootnoteRecord(const CText& text, long page, long referenceOffset, short kind) {
    m_text = text;
    m_page = page;
    m_referenceOffset = referenceOffset;
    m_kind = kind;
}

long CFootnote::DisposeFootnote() {
    // Runs and paragraphs are freed with the text even when it has no characters.
    return m_text.DisposeText();
}

long CFootnoteList::DiposeFootnoteList() {
    for (uint32_t i = 0; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposeFootnote();
        // The list's storage stays, so the remaining notes can still be reached.
        if (err != 0) return err;
    }
    return m_list.FreeHandle();
}
