// Footnotes and endnotes with the position of their reference marks.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/CText.h"
#include "officemodel/RecordList.h"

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
};
static_assert(std::is_trivially_copyable_v<CFootnote>);

class CFootnoteList {
  public:
    void InitializeFootnoteList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddFootnoteToList(CFootnote* note) { return m_list.Append(note); }
    CFootnote* GetIndexFootnote(long i) const {
        return i < 0 || i > static_cast<long>(UINT32_MAX) ? nullptr : m_list.At(static_cast<uint32_t>(i));
    }
    long GetFootnoteCount() const { return m_list.Count(); }
    bool IsNil() const { return m_list.IsNil(); }
    long DiposeFootnoteList();

  private:
    TRecordList<CFootnote> m_list;
};
