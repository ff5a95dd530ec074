// The document root: c_doc, c_textdocument, c_cofifdata and its
// temporary-file list.
#include "frame/document.h"

#include <cstring>

#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/mac.h"

// ---- c_doc --------------------------------------------------------------

void c_doc::setdocmargins(const docmargins* m) {
    // A null argument leaves the stored margins as they were. The four values go in as 32-bit
    // little-endian integers at byte offsets 0, 4, 8 and 12 of margins_.
    if (m == nullptr) return;
    tv::store_le<int32_t>(margins_ + 0, m->first);
    tv::store_le<int32_t>(margins_ + 4, m->second);
    tv::store_le<int32_t>(margins_ + 8, m->third);
    tv::store_le<int32_t>(margins_ + 12, m->fourth);
}

// The out parameters do not follow the stored order: b receives the value at offset 8, which
// setdocmargins took from third, and c the one at offset 4, taken from second. Margins set as 1,
// 2, 3, 4 come back as a=1, b=3, c=2, d=4. A null pointer skips that value.
void c_doc::getdocmargins(int* a, int* b, int* c, int* d) const {
    if (a) *a = tv::read_i32_le(margins_ + 0);
    if (b) *b = tv::read_i32_le(margins_ + 8);
    if (c) *c = tv::read_i32_le(margins_ + 4);
    if (d) *d = tv::read_i32_le(margins_ + 12);
}

// ---- c_textdocument -----------------------------------------------------

namespace {
// The accessors below reach their fields by byte offset from the start of the object, so the
// k...Off constants define the layout and must agree with whatever else reads the same bytes.
unsigned char* at(c_textdocument* t, size_t off) { return reinterpret_cast<unsigned char*>(t) + off; }
const unsigned char* at(const c_textdocument* t, size_t off) {
    return reinterpret_cast<const unsigned char*>(t) + off;
}
}  // namespace

THPrint c_textdocument::getprintinfo() const { return tv::load_ptr<THPrint>(at(this, kPrintOff)); }
// Only the stored handle is replaced. The one held before is not released, so a caller that owns
// it must dispose of it first, as c_table_of_contents::Delete does before it stores null.
void c_textdocument::setprintinfo(THPrint p) { tv::store_ptr(at(this, kPrintOff), p); }
int c_textdocument::getintercolumngap() const { return tv::read_i32_le(at(this, kColumnGapOff)); }
void c_textdocument::setintercolumngap(int gap) { tv::store_le<int32_t>(at(this, kColumnGapOff), gap); }
// Either pointer may be null when the caller wants just one of the two values.
void c_textdocument::get_page_font_num(long* pages, long* font) const {
    if (pages) *pages = tv::read_i64_le(at(this, kPageCountOff));
    if (font) *font = tv::read_i64_le(at(this, kFontNumOff));
}
void c_textdocument::set_page_font_num(long pages, long font) {
    tv::store_le<int64_t>(at(this, kPageCountOff), pages);
    tv::store_le<int64_t>(at(this, kFontNumOff), font);
}
long c_textdocument::getfilterreturnflags() const { return tv::read_i64_le(at(this, kReturnFlagsOff)); }
void c_textdocument::setfilterreturnflags(long f) { tv::store_le<int64_t>(at(this, kReturnFlagsOff), f); }

// ---- c_cofifdata --------------------------------------------------------

host_sel::callback_t c_cofifdata::get_call_back_function() const {
    return tv::load_ptr<host_sel::callback_t>(raw_ + kCallbackOff);
}
void c_cofifdata::set_call_back_function(host_sel::callback_t cb) { tv::store_ptr(raw_ + kCallbackOff, cb); }

// The filter record is kept by address, so it must outlive its use through this object. The
// callback is copied out at this moment: a later change to filter->callback is not seen until it
// is set again. A null filter clears both fields.
long c_cofifdata::set_data(filter_api_interface_io_rec* filter) {
    tv::store_ptr(raw_ + kFilterOff, filter);
    set_call_back_function(filter ? filter->callback : nullptr);
    return 0;
}

filter_api_interface_io_rec* c_cofifdata::get_filter_record() const {
    return tv::load_ptr<filter_api_interface_io_rec*>(raw_ + kFilterOff);
}

namespace {
constexpr size_t kFilterResOff = 36;
constexpr size_t kFilterForkOff = 40;

// Only the low 16 bits of the field are read, and they are sign-extended, while set32_of writes
// all 32. A stored 5 reads back as 5, but a stored 40000 reads back as 40000 - 65536 = -25536.
// Without a filter record the answer is 0.
int low16_of(const filter_api_interface_io_rec* f, size_t off) {
    if (f == nullptr) return 0;
    return tv::read_i16_le(reinterpret_cast<const unsigned char*>(f) + off);
}
void set32_of(filter_api_interface_io_rec* f, size_t off, int value) {
    if (f) tv::store_le<int32_t>(reinterpret_cast<unsigned char*>(f) + off, value);
}
}  // namespace

int c_cofifdata::get_filerefnum() const { return low16_of(get_filter_record(), kFilterForkOff); }
// The number is kept in the filter record, not in this object, so the call does nothing until a
// filter has been set.
void c_cofifdata::set_filerefnum(int v) { set32_of(get_filter_record(), kFilterForkOff, v); }
int c_cofifdata::get_resfilerefnum() const { return low16_of(get_filter_record(), kFilterResOff); }
void c_cofifdata::set_resfilerefnum(int v) { set32_of(get_filter_record(), kFilterResOff, v); }
unsigned int c_cofifdata::get_filter_type() const { return tv::read_u32_le(raw_ + kFilterTypeOff); }
void c_cofifdata::set_filter_type(unsigned int v) { tv::write_u32_le(raw_ + kFilterTypeOff, v); }

// Copies the embedded document byte for byte. Changes to the copy do not reach this object, but
// handles inside it, such as the print handle, are still the same handles and must not be freed
// twice.
void c_cofifdata::get_textdocument(c_textdocument* out) const {
    if (out) std::memcpy(static_cast<void*>(out), raw_ + kTextDocOff, c_textdocument::kSize);
}
// Points into raw_ itself, so writes through it change this object, and the pointer goes stale if
// the block holding the object moves.
c_textdocument* c_cofifdata::textdocument() { return reinterpret_cast<c_textdocument*>(raw_ + kTextDocOff); }

namespace {
// Shared by the getters for handle fields: the handle itself is copied out, not the records behind
// it, and a null out is ignored.
template <class H>
void get_slot(const unsigned char* base, size_t off, H* out) {
    if (out) *out = tv::load_ptr<H>(base + off);
}
// A null argument stores a null handle, which is how a slot is emptied. The handle that was there
// before is not released.
template <class H>
void set_slot(unsigned char* base, size_t off, const H* in) {
    tv::store_ptr<H>(base + off, in ? *in : H{});
}
}  // namespace

void c_cofifdata::get_font(c_font*** out) const { get_slot(raw_, kFontOff, out); }
void c_cofifdata::get_object(c_object*** out) const { get_slot(raw_, kObjectOff, out); }
void c_cofifdata::get_table(c_table*** out) const { get_slot(raw_, kTableOff, out); }
void c_cofifdata::get_area(c_area*** out) const { get_slot(raw_, kAreaOff, out); }
void c_cofifdata::get_vw_cols(c_vw_col_info*** out) const { get_slot(raw_, kColumnsOff, out); }
void c_cofifdata::get_summary(c_summary_info*** out) const { get_slot(raw_, kSummaryOff, out); }
void c_cofifdata::get_docsummary(c_doc_summary_info*** out) const { get_slot(raw_, kDocSummaryOff, out); }
void c_cofifdata::set_cofifdata_object(c_object*** in) { set_slot(raw_, kObjectOff, in); }
void c_cofifdata::set_cofifdata_table(c_table*** in) { set_slot(raw_, kTableOff, in); }
void c_cofifdata::set_cofifdata_area(c_area*** in) { set_slot(raw_, kAreaOff, in); }
void c_cofifdata::set_cofifdata_font(c_font*** in) { set_slot(raw_, kFontOff, in); }
void c_cofifdata::set_cofifdata_vw_cols(c_vw_col_info*** in) { set_slot(raw_, kColumnsOff, in); }
void c_cofifdata::set_cofifdata_summary(c_summary_info*** in) { set_slot(raw_, kSummaryOff, in); }
void c_cofifdata::set_cofifdata_docsummary(c_doc_summary_info*** in) { set_slot(raw_, kDocSummaryOff, in); }
c_presentation* c_cofifdata::get_presentation() const {
    return tv::load_ptr<c_presentation*>(raw_ + kPresentationOff);
}
void c_cofifdata::set_presentation(c_presentation* v) { tv::store_ptr(raw_ + kPresentationOff, v); }
c_table_of_contents* c_cofifdata::get_table_of_contents() const {
    return tv::load_ptr<c_table_of_contents*>(raw_ + kContentsOff);
}
void c_cofifdata::set_table_of_contents(c_table_of_contents* v) { tv::store_ptr(raw_ + kContentsOff, v); }
c_print_info* c_cofifdata::get_print_info() const {
    return tv::load_ptr<c_print_info*>(raw_ + kPrintInfoOff);
}
void c_cofifdata::set_print_info(c_print_info* v) { tv::store_ptr(raw_ + kPrintInfoOff, v); }
char** c_cofifdata::get_temp_file_list() const { return tv::load_ptr<char**>(raw_ + kTempFilesOff); }

long c_cofifdata::get_no_of_page_breaks() const {
    c_object** objects = nullptr;
    get_object(&objects);
    long size = 0;
    // The size stays 0 for a null or invalid handle, a missing callback or a refusal by the host,
    // and the test below then answers 0 page breaks.
    cofif_ourgethandlesize(get_call_back_function(), reinterpret_cast<char**>(objects), &size);
    if (objects == nullptr || *objects == nullptr || size <= 0) return 0;
    // Whole records only: leftover bytes at the end of the block are not read as an object.
    long count = size / static_cast<long>(c_object::kRecordSize);
    long breaks = 0;
    bool notes = false;
    for (long i = 0; i < count; ++i) {
        short type = (*objects)[i].get_object_type();
        if (type == c_object::kPageBreak) ++breaks;
        if (type == c_object::kNoteReference) notes = true;
    }
    // One break is taken off when the document holds a note reference, however many such
    // references there are. Four breaks and two references give 3; four breaks and no reference
    // give 4.
    return notes ? breaks - 1 : breaks;
}

// Adds one entry to the end of the temporary-file list, creating the list on first use. Returns 0
// or the error of the allocation or resize; after an error nothing is copied.
long c_cofifdata::AppendFSRef(FSRef ref) {
    host_sel::callback_t cb = get_call_back_function();
    char** list = get_temp_file_list();
    long n = 0;
    long result;
    if (list != nullptr) {
        long size = 0;
        cofif_ourgethandlesize(cb, list, &size);
        n = size / static_cast<long>(kFSRefSize);
        // Room for one more entry. With two entries in the list n is 2, the block grows to three
        // times kFSRefSize, and the new entry is copied to offset 2 * kFSRefSize.
        long grown = n * static_cast<long>(kFSRefSize) + static_cast<long>(kFSRefSize);
        result = cofif_oursethandlesize(cb, list, &grown);
    } else {
        result = cofif_ournewhandle(cb, &list, static_cast<long>(kFSRefSize));
        // The field is set only once the host has supplied the handle, so a failed allocation does
        // not leave a bad list behind. Growing needs no such store, because the handle keeps its
        // value when its block is resized.
        if (result == 0) tv::store_ptr(raw_ + kTempFilesOff, list);
    }
    // The block address is read after the resize, since growing a handle may move its block.
    if (result == 0 && list != nullptr && *list != nullptr)
        std::memcpy(*list + n * static_cast<long>(kFSRefSize), &ref, kFSRefSize);
    return result;
}

// Deletes the listed files, then frees the list. The files must go first, because the list holds
// the only references used to find them here.
void c_cofifdata::DisposeTempFileRedData() {
    char** list = get_temp_file_list();
    if (list == nullptr) return;
    host_sel::callback_t cb = get_call_back_function();
    long size = 0;
    cofif_ourgethandlesize(cb, list, &size);
    long count = size / static_cast<long>(kFSRefSize);
    // The block address is taken afresh on each pass, and the entry is copied to a local before
    // the delete call. A file that cannot be deleted does not stop the loop.
    for (long i = 0; i < count && *list != nullptr; ++i) {
        FSRef ref;
        std::memcpy(&ref, *list + i * static_cast<long>(kFSRefSize), kFSRefSize);
        (void)FSDeleteObject(&ref);
    }
    cofif_ourdisposehandle(cb, &list);
    // cofif_ourdisposehandle nulls only the local variable. The field must be cleared too, so that
    // a second call returns at once and the next AppendFSRef starts a new list.
    tv::store_ptr<char**>(raw_ + kTempFilesOff, nullptr);
}
