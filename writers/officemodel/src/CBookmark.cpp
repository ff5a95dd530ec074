/*
 * Holds bookmarks, the lists of a table of contents, and page transitions. A bookmark copies its
 * name into a block of its own and gives it back on disposal. A page transition lives in a block
 * from the wrapper, made by Create and ended by Delete, and is filled by stepping through page
 * records in order.
 */
#include "officemodel/CBookmark.h"

#include <cstring>

#include "frame/byte_order.h"
#include "frame/document_records.h"

void CBookmark::Init() {
    m_name = nullptr;
    m_value1 = 0;
    m_value2 = 0;
    m_value3 = 0;
    m_value4 = 0;
    m_entry = 0;
}

// The numbers are 64-bit in the record and keep only their low 32 or 16 bits. An old m_name is
// overwritten without being released, so the bookmark must be freshly initialised or disposed.
void CBookmark::SetBookmark(const cofif_bookmark_data* bookmarkData, CWrapper wrapper) {
    if (bookmarkData == nullptr) return;
    const auto* rec = reinterpret_cast<const unsigned char*>(bookmarkData);
    m_value1 = static_cast<uint32_t>(tv::read_u64_le(rec + 40));
    m_value2 = static_cast<uint32_t>(tv::read_u64_le(rec + 0));
    m_value3 = static_cast<uint16_t>(tv::read_u64_le(rec + 32));
    m_value4 = static_cast<uint16_t>(tv::read_u64_le(rec + 16));
    m_entry = static_cast<uint16_t>(tv::read_u64_le(rec + 24));
    char** name = tv::load_ptr<char**>(rec + 8);
    if (name == nullptr) {
        m_name = nullptr;
        return;
    }
    long size = wrapper.GetHandleSize(name);
    char* copy = nullptr;
    // Without memory for the name, the numbers stay set and m_name keeps its value.
    if (wrapper.NewPointer(&copy, size) != 0) return;
    if (size > 0) std::memcpy(copy, *name, static_cast<size_t>(size));
    m_name = copy;
}

long CBookmark::DisposeBookmark(CWrapper wrapper) {
    long err = 0;
    if (m_name != nullptr) err = wrapper.DisposePointer(m_name);
    // Cleared even after a failure, so the block is not released twice.
    m_name = nullptr;
    return err;
}

long CBookmarkList::DisposeBookmarkList() {
    for (unsigned i = 0; i < m_list.Count(); ++i) m_list.At(i)->DisposeBookmark(m_list.Wrapper());
    return m_list.FreeHandle();
}

void CTableOfContents::InitializeTableOfContents(CWrapper wrapper) {
    m_styles.InitializeStyleList(wrapper);
    m_paragraphs.InitializeParagraphList(wrapper);
    m_bookmarks.InitializeBookmarkList(wrapper);
}

void CTableOfContents::DisposeTableOfContents() {
    m_bookmarks.DisposeBookmarkList();
    if (m_paragraphs.DisposeParagraphList() == 0) m_styles.DisposeStyleList();
}

CPageTransition* CPageTransition::Create(CWrapper wrapper) {
    char* block = nullptr;
    if (wrapper.NewPointer(&block, static_cast<long>(sizeof(CPageTransition))) != 0 || block == nullptr)
        return nullptr;
    auto* transition = reinterpret_cast<CPageTransition*>(block);
    // No constructor runs on the raw block, so m_values and m_wrapper are set by hand.
    std::memset(transition->m_values, 0, sizeof transition->m_values);
    transition->m_wrapper = wrapper;
    return transition;
}

long CPageTransition::Delete() {
    // The wrapper is copied out because m_wrapper lies in the block being freed.
    CWrapper wrapper = m_wrapper;
    return wrapper.DisposePointer(reinterpret_cast<char*>(this));
}

// The cursor of pages moves only on a match, so pages must be asked for in record order. With
// records for pages 2 and 5, calls for 1 to 5 succeed at 2 and 5; leaving out page 2 would hold
// the cursor there.
bool CPageTransition::SetPageTransition(c_transition_info* infos, c_page_transition* pages, long page) {
    if (infos == nullptr || pages == nullptr) return false;
    cofif_page_transition* current = pages->GetPageTransition();
    if (current == nullptr || current->page != page) return false;
    infos->get_nth_record(static_cast<uint32_t>(current->info));
    const cofif_transition_info* info = infos->GetTransitionInfo();
    if (info == nullptr) return false;
    std::memcpy(m_values, info, sizeof m_values);
    pages->increment_rec_ptr();
    return true;
}
