// Table-of-contents bookmarks, the contents record and page transitions.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/CPageSetup.h"
#include "officemodel/CText.h"
#include "officemodel/RecordList.h"

class c_transition_info;
struct cofif_bookmark_data;
class c_page_transition;

// One contents bookmark, copied from a 48-byte cofif bookmark record.
// Naturally aligned: writers take references to its name pointer.
class CBookmark {
  public:
    void Init();
    // Copies the fields; the name's bytes go into a new pointer block (left
    // as it was when the host refuses).
    void SetBookmark(const cofif_bookmark_data* bookmarkData, CWrapper wrapper);
    long DisposeBookmark(CWrapper wrapper);

    char* m_name;       // no terminator; its length is the block's size
    uint32_t m_value1;  // record byte 40
    uint32_t m_value2;  // record byte 0
    uint16_t m_value3;  // record byte 32
    uint16_t m_value4;  // record byte 16
    uint16_t m_entry;   // record byte 24: contents entry number, from 0
};
static_assert(sizeof(CBookmark) == 24);
static_assert(std::is_trivially_copyable_v<CBookmark>);

class CBookmarkList {
  public:
    void InitializeBookmarkList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddBookmarkToList(CBookmark* bookmark) { return m_list.Append(bookmark); }
    CBookmark* GetIndexBookmark(unsigned i) const { return m_list.At(i); }
    unsigned GetBookmarkCount() const { return m_list.Count(); }
    // Frees every name (answers not looked at), then the handle.
    long DisposeBookmarkList();

  private:
    TRecordList<CBookmark> m_list;
};

class CTableOfContents {
  public:
    void InitializeTableOfContents(CWrapper wrapper);
    // Frees the bookmarks, then the paragraph styles and, when that worked,
    // the character styles.
    void DisposeTableOfContents();

    CStyleList m_styles;
    CParagraphList m_paragraphs;
    CBookmarkList m_bookmarks;
    CPageSetup m_pageSetup;
};

// Slide transition of one page: a 32-byte host pointer block.
class CPageTransition {
  public:
    // New block holding the wrapper and six zero values; null when refused.
    static CPageTransition* Create(CWrapper wrapper);
    void Init(CWrapper wrapper) { m_wrapper = wrapper; }
    // Takes the current page-transition record when it names `page`: copies
    // its transition values, advances the page-transition iterator and
    // answers true; otherwise changes nothing.
    bool SetPageTransition(c_transition_info* infos, c_page_transition* pages, long page);
    // Frees the block; the object must not be used afterwards.
    long Delete();

    uint32_t m_values[6];
    CWrapper m_wrapper;
};
static_assert(sizeof(CPageTransition) == 32);
