// Document-level records: summary holders, transitions, bookmarks, print
// information, presentation and table of contents.
#include "frame/document_records.h"

#include <cstring>

#include "frame/byte_order.h"
#include "frame/document.h"
#include "frame/host_memory.h"
#include "mac/mac.h"

void c_summary_info::getsummaryinfo(cofif_summary_information*** out) const {
    if (out) *out = tv::load_ptr<cofif_summary_information**>(bytes() + kRecordOff);
}
void c_summary_info::setsummaryinfo(cofif_summary_information*** in) {
    // A null argument clears the field. The previous handle is not released here.
    tv::store_ptr<cofif_summary_information**>(bytes() + kRecordOff, in ? *in : nullptr);
}
void c_doc_summary_info::getdocsummaryinfo(cofif_document_summary_information*** out) const {
    if (out) *out = tv::load_ptr<cofif_document_summary_information**>(bytes() + kRecordOff);
}
void c_doc_summary_info::setdocsummaryinfo(cofif_document_summary_information*** in) {
    tv::store_ptr<cofif_document_summary_information**>(bytes() + kRecordOff, in ? *in : nullptr);
}

namespace {

// A 36-byte iterator block from the host, or null.
template <class T>
T* create_block(host_sel::callback_t callback, long size) {
    // Null comes back when the callback is missing, the heap check fails or the host reports an
    // error. The block is not cleared here, so its bytes must be set before they are relied on.
    char* block = nullptr;
    if (cofif_ournewpointer(callback, &block, size) != 0) return nullptr;
    return reinterpret_cast<T*>(block);
}

// Frees a record's own block: the host's answer, or 0 when the heap check
// refuses before the host is asked. Without a callback the block is freed
// through the platform, as handles are.
long delete_block(host_sel::callback_t callback, void* block) {
    if (callback == nullptr) {
        if (IsPointerValid(static_cast<char*>(block))) DisposePtr(static_cast<char*>(block));
        return 0;
    }
    // cofif_ourdisposepointer would answer kBadBlock for a failed heap check. Testing first turns
    // that case into 0.
    if (!IsHeapValid()) return 0;
    return cofif_ourdisposepointer(callback, static_cast<char*>(block));
}

// Frees the records handle when set, then the block itself.
long delete_iterator_block(host_sel::callback_t callback, c_interface_handler_class* it) {
    if (it == nullptr) return 0;
    char** records = it->get_records_handle();
    if (records != nullptr) {
        cofif_ourdisposehandle(callback, &records);
        // The records handle is cleared before the block is released, so that if the block
        // survives a refused release it does not keep a handle that is already gone. The result
        // returned is that of the block alone.
        it->set_records_handle(nullptr);
    }
    return delete_block(callback, it);
}

// Frees each bookmark's name handle, then the records and the block.
long delete_bookmarks(host_sel::callback_t callback, c_bookmark* it) {
    if (it == nullptr) return 0;
    // The iterator is given this callback and the bookmark record size before it is measured and
    // walked, so the walk does not depend on how it was last used.
    it->setinterfacecallback(callback);
    it->set_rec_size(c_bookmark::kRecordSize);
    long count = it->gethandlesize() / static_cast<long>(c_bookmark::kRecordSize);
    // Records are numbered from 1, so a handle of three records is visited as 1, 2, 3, and an
    // empty one skips the loop.
    for (long i = 1; i <= count; ++i) {
        it->get_nth_record(static_cast<unsigned>(i));
        cofif_bookmark_data* b = it->GetBookmark();
        // GetBookmark answers null when there is no current record or when it would run past the
        // end of the handle. Such a record is passed over and the walk goes on.
        if (b == nullptr) continue;
        // The name handle sits 8 bytes into the bookmark record. It has to be freed before the
        // records handle, which holds the only copy used here.
        char** name = tv::load_ptr<char**>(reinterpret_cast<unsigned char*>(b) + 8);
        if (name != nullptr) {
            cofif_ourdisposehandle(callback, &name);
            tv::store_ptr<char**>(reinterpret_cast<unsigned char*>(b) + 8, nullptr);
        }
    }
    return delete_iterator_block(callback, it);
}

template <class R>
R* current_record(c_interface_handler_class* it, size_t record_size) {
    // The current position is tested before the records handle is used, because the offset below
    // dereferences that handle.
    void* p = it->get_record();
    if (p == nullptr) return nullptr;
    // The record must lie wholly inside the records handle.
    char** h = it->get_records_handle();
    // Offset of the byte just past the record, measured from the start of the block. With 20-byte
    // records in a 50-byte handle, a record at offset 20 ends at 40 and is accepted, while one at
    // 40 would end at 60 and is refused.
    size_t end = static_cast<size_t>(static_cast<char*>(p) - *h) + record_size;
    if (end > static_cast<size_t>(GetHandleSize(h))) return nullptr;
    return static_cast<R*>(p);
}

template <class R>
void set_record(c_interface_handler_class* it, const R& value) {
    // Overwrites the current record in place. When there is no current record, or it does not fit,
    // nothing is written and the caller is not told; the handle is never grown here.
    if (R* r = current_record<R>(it, sizeof(R))) std::memcpy(static_cast<void*>(r), &value, sizeof(R));
}

}  // namespace

// ---- iterator blocks ----------------------------------------------------

c_transition_info* c_transition_info::Create(host_sel::callback_t cb) {
    return create_block<c_transition_info>(cb, kObjectSize);
}
// The object is itself the block being released, so it must not be used after this call.
long c_transition_info::Delete(host_sel::callback_t cb) { return delete_iterator_block(cb, this); }
void c_transition_info::SetTransitionInfo(cofif_transition_info v) { set_record(this, v); }
// The result points into the records block and is good only until that block moves, is resized or
// is freed. Null means no complete current record.
cofif_transition_info* c_transition_info::GetTransitionInfo() {
    return current_record<cofif_transition_info>(this, sizeof(cofif_transition_info));
}

c_page_transition* c_page_transition::Create(host_sel::callback_t cb) {
    return create_block<c_page_transition>(cb, kObjectSize);
}
long c_page_transition::Delete(host_sel::callback_t cb) { return delete_iterator_block(cb, this); }
void c_page_transition::SetPageTransition(cofif_page_transition v) { set_record(this, v); }
cofif_page_transition* c_page_transition::GetPageTransition() {
    return current_record<cofif_page_transition>(this, sizeof(cofif_page_transition));
}

c_bookmark* c_bookmark::Create(host_sel::callback_t cb) { return create_block<c_bookmark>(cb, kObjectSize); }
// Bookmarks need their own walk because their records own name handles, which the plain iterator
// release would leave allocated.
long c_bookmark::Delete(host_sel::callback_t cb) { return delete_bookmarks(cb, this); }
void c_bookmark::SetBookmark(cofif_bookmark_data v) { set_record(this, v); }
cofif_bookmark_data* c_bookmark::GetBookmark() {
    return current_record<cofif_bookmark_data>(this, sizeof(cofif_bookmark_data));
}

c_print_info* c_print_info::Create(host_sel::callback_t cb) {
    return create_block<c_print_info>(cb, kObjectSize);
}
long c_print_info::Delete(host_sel::callback_t cb) { return delete_iterator_block(cb, this); }
// Zeroes the whole iterator, including its records handle, without freeing anything. Call it
// before records are attached, not after.
void c_print_info::Init() { std::memset(bytes(), 0, kObjectSize); }
void c_print_info::SetPrintInfo(cofif_print_info v) { set_record(this, v); }
cofif_print_info* c_print_info::GetPrintInfo() {
    return current_record<cofif_print_info>(this, sizeof(cofif_print_info));
}

// ---- c_presentation -----------------------------------------------------

c_presentation* c_presentation::Create(host_sel::callback_t cb) {
    c_presentation* p = create_block<c_presentation>(cb, kSize);
    // Delete follows the two pointers kept in this block, so they have to start as null rather
    // than as leftover bytes.
    if (p) std::memset(p->raw_, 0, kSize);
    return p;
}
// Drops both pointers without releasing the iterators behind them.
void c_presentation::Init() { std::memset(raw_, 0, kSize); }
void c_presentation::SetPageTransition(c_page_transition* v) { tv::store_ptr(raw_ + 0, v); }
c_page_transition* c_presentation::GetPageTransition() const {
    return tv::load_ptr<c_page_transition*>(raw_ + 0);
}
void c_presentation::SetTransitionInfo(c_transition_info* v) { tv::store_ptr(raw_ + 8, v); }
c_transition_info* c_presentation::GetTransitionInfo() const {
    return tv::load_ptr<c_transition_info*>(raw_ + 8);
}
// Releases the page transitions and the transition records, then the presentation. The order
// matters because both pointers are read from the presentation's own block. Only the result for
// that last block is returned.
long c_presentation::Delete(host_sel::callback_t cb) {
    if (c_page_transition* t = GetPageTransition()) delete_iterator_block(cb, t);
    if (c_transition_info* t = GetTransitionInfo()) delete_iterator_block(cb, t);
    return delete_block(cb, this);
}

// ---- c_table_of_contents ------------------------------------------------

c_table_of_contents* c_table_of_contents::Create(host_sel::callback_t cb) {
    return create_block<c_table_of_contents>(cb, kSize);
}
void c_table_of_contents::Init() { std::memset(raw_, 0, 24); }
void c_table_of_contents::SetBookmark(c_bookmark* v) { tv::store_ptr(raw_ + 0, v); }
c_bookmark* c_table_of_contents::GetBookmark() const { return tv::load_ptr<c_bookmark*>(raw_ + 0); }
void c_table_of_contents::SetCharacterStyles(c_style* v) { tv::store_ptr(raw_ + 8, v); }
c_style* c_table_of_contents::GetCharacterStyles() const { return tv::load_ptr<c_style*>(raw_ + 8); }
void c_table_of_contents::SetParagraphStyles(c_para* v) { tv::store_ptr(raw_ + 16, v); }
c_para* c_table_of_contents::GetParagraphStyle() const { return tv::load_ptr<c_para*>(raw_ + 16); }
void c_table_of_contents::SetTextDocument(c_textdocument* v) { tv::store_ptr(raw_ + 24, v); }
c_textdocument* c_table_of_contents::GetTextDocument() const {
    return tv::load_ptr<c_textdocument*>(raw_ + 24);
}

// Releases the parts first and this object's block last, since the pointers to the parts are
// stored in that block. Null parts are skipped, and the return value reports on the final block
// only.
long c_table_of_contents::Delete(host_sel::callback_t cb) {
    if (c_bookmark* b = GetBookmark()) delete_bookmarks(cb, b);
    // For character styles only the records handle and the iterator block are freed, whereas the
    // paragraph records below are walked for the tab handles they own.
    if (c_style* s = GetCharacterStyles()) delete_iterator_block(cb, s);
    if (c_para* p = GetParagraphStyle()) {
        p->setinterfacecallback(cb);
        p->set_rec_size(c_para::kRecordSize);
        p->get_nth_record(1);
        long count = p->gethandlesize() / static_cast<long>(c_para::kRecordSize);
        for (long i = 1; i <= count; ++i) {
            // Selects the record that get_tabinfo and set_tabinfo then work on, so it must come
            // before both.
            p->get_nth_record(static_cast<unsigned>(i));
            int** tabs = p->get_tabinfo();
            if (tabs != nullptr) {
                char** h = reinterpret_cast<char**>(tabs);
                cofif_ourdisposehandle(cb, &h);
                // Clears the field in the record, since the disposal nulls only the local copy h.
                p->set_tabinfo(nullptr);
            }
        }
        delete_iterator_block(cb, p);
    }
    // The text document is freed as a pointer block of its own. The one returned by
    // c_cofifdata::textdocument() lies inside a larger object and must not be stored here.
    if (c_textdocument* t = GetTextDocument()) {
        THPrint print = t->getprintinfo();
        if (print != nullptr) {
            char** h = reinterpret_cast<char**>(print);
            cofif_ourdisposehandle(cb, &h);
            t->setprintinfo(nullptr);
        }
        delete_block(cb, t);
    }
    return delete_block(cb, this);
}
