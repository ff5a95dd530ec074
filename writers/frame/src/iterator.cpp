// The record iterator, c_block and c_vw_col_info.
#include "frame/iterator.h"

#include <cstring>

#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/mac.h"

namespace {

// Bytes of a records handle that the accessors may touch: 0 unless the
// handle is a live block with a block behind it.
size_t readable_size(char** handle) {
    Size size = tvmac_LiveHandleSize(handle);  // one read, no lock
    // The size is tested before the handle is dereferenced, so *handle is read only after a
    // positive size came back. The same test keeps a negative result from turning into a huge
    // size_t in the cast.
    return size > 0 && *handle != nullptr ? static_cast<size_t>(size) : 0;
}

}  // namespace

// Set the callback first, because the allocation goes through it. A rejected or failed call has
// still reset the index and stored the record size. The records handle is replaced only on
// success, and the previous one is overwritten without being disposed.
long c_interface_handler_class::init(long record_size, long count) {
    tv::store_le<uint32_t>(raw_ + kIndexOff, 0);
    set_rec_size(record_size);
    if (record_size < 0 || count < 0) return tv_err::kBadBlock;
    char** handle = nullptr;
    long result = cofif_ournewhandle(get_callback(), &handle, record_size * count);
    if (result == 0) set_records_handle(handle);
    return result;
}

void c_interface_handler_class::set_rec_size(long size) { tv::store_le<int64_t>(raw_ + kRecSizeOff, size); }

void c_interface_handler_class::setinterfacecallback(host_sel::callback_t callback) {
    tv::store_ptr(raw_ + kCallbackOff, callback);
}

// Takes a number counted from 1 and stores it counted from 0, so 1 selects index 0 and 3 selects
// index 2. It only moves the position and checks nothing; an n of 0 wraps to 4294967295.
void c_interface_handler_class::get_nth_record(unsigned int n) {
    tv::store_le<uint32_t>(raw_ + kIndexOff, n - 1u);
}

void* c_interface_handler_class::get_record() {
    char** handle = get_records_handle();
    size_t size = readable_size(handle);
    long rec = get_rec_size();
    if (size == 0 || rec < 0) return nullptr;
    // Both factors are widened first, so a 32-bit index cannot wrap the product.
    uint64_t start = static_cast<uint64_t>(get_index()) * static_cast<uint64_t>(rec);
    // Only the start of the record is checked. With a block of 100 bytes and records of 40, index
    // 2 starts at 80 and is returned with 20 bytes behind it, while index 3 starts at 120 and
    // gives nullptr.
    if (start >= size) return nullptr;
    return *handle + start;
}

void c_interface_handler_class::increment_rec_ptr() {
    // There is no upper limit here; a position past the end is caught later by get_record and
    // locate.
    tv::store_le<uint32_t>(raw_ + kIndexOff, get_index() + 1u);
}

void c_interface_handler_class::decrement_rec_ptr() {
    uint32_t index = get_index();
    // Stops at the first record, since going below 0 would wrap the unsigned index.
    if (index > 0) tv::store_le<uint32_t>(raw_ + kIndexOff, index - 1u);
}

long c_interface_handler_class::gethandlesize() {
    // The result code is dropped, so this start value is what the caller sees if the call stores
    // no size.
    long size = 0;
    cofif_ourgethandlesize(get_callback(), get_records_handle(), &size);
    return size;
}

long c_interface_handler_class::sethandlesize(long size) {
    char** handle = get_records_handle();
    if (handle == nullptr) return tv_err::kNoMemory;
    return cofif_oursethandlesize(get_callback(), handle, &size);
}

void c_interface_handler_class::lockhandle() { cofif_ourhlock(get_callback(), get_records_handle()); }

void c_interface_handler_class::unlockhandle() { cofif_ourhunlock(get_callback(), get_records_handle()); }

bool c_interface_handler_class::ishandlenil() const { return get_records_handle() == nullptr; }

// Forgets the handle without freeing it, for when something else owns the block. Use
// disposeinterfacehandle to release it.
void c_interface_handler_class::clearhandle() { set_records_handle(nullptr); }

void c_interface_handler_class::disposeinterfacehandle() {
    char** handle = get_records_handle();
    if (handle == nullptr) return;
    // The call receives the address of a local copy, so the stored field must be cleared
    // separately. Once it is null, a second dispose does nothing.
    cofif_ourdisposehandle(get_callback(), &handle);
    set_records_handle(nullptr);
}

char** c_interface_handler_class::get_records_handle() const {
    return tv::load_ptr<char**>(raw_ + kRecordsOff);
}

void c_interface_handler_class::set_records_handle(char** handle) {
    tv::store_ptr(raw_ + kRecordsOff, handle);
}

long c_interface_handler_class::get_rec_size() const { return tv::load_le<int64_t>(raw_ + kRecSizeOff); }

host_sel::callback_t c_interface_handler_class::get_callback() const {
    return tv::load_ptr<host_sel::callback_t>(raw_ + kCallbackOff);
}

uint32_t c_interface_handler_class::get_index() const { return tv::load_le<uint32_t>(raw_ + kIndexOff); }

// Returns the start of the current record, not of the field, so callers add the offset themselves.
// The result is also stored in the slot, and a failed lookup stores null there instead of leaving
// an old pointer.
unsigned char* c_interface_handler_class::locate(size_t slot, size_t offset, size_t width) {
    unsigned char* record = nullptr;
    char** handle = get_records_handle();
    size_t size = readable_size(handle);
    long rec = get_rec_size();
    if (size > 0 && rec >= 0) {
        uint64_t start = static_cast<uint64_t>(get_index()) * static_cast<uint64_t>(rec);
        // The start is compared first so that size - start cannot wrap. With size 100 and start
        // 80, a 4-byte field at offset 16 just fits, and one at offset 18 needs 22 bytes and is
        // refused.
        if (start <= size && offset + width <= size - start)
            record = reinterpret_cast<unsigned char*>(*handle) + start;
    }
    // `slot` lies inside the object that derives from this header.
    tv::store_ptr(bytes() + slot, record);
    return record;
}

// A field that cannot be reached reads as zeros, so the output buffer is filled in either case.
void c_iterator_object::copy_out(size_t offset, void* out, size_t n) {
    unsigned char* p = locate(kCurrentOff, offset, n);
    if (p)
        std::memcpy(out, p + offset, n);
    else
        std::memset(out, 0, n);
}

void c_iterator_object::copy_in(size_t offset, const void* in, size_t n) {
    unsigned char* p = locate(kCurrentOff, offset, n);
    // A write that does not fit is dropped without any signal to the caller.
    if (p) std::memcpy(p + offset, in, n);
}

// ---- c_block ------------------------------------------------------------

uint32_t c_block::get_block_no() const { return tv::read_u32_le(bytes() + kBlockNoOff); }
void c_block::set_block_no(uint32_t value) { tv::write_u32_le(bytes() + kBlockNoOff, value); }
uint32_t c_block::get_section_no() const { return tv::read_u32_le(bytes() + kSectionNoOff); }
void c_block::set_section_no(uint32_t value) { tv::write_u32_le(bytes() + kSectionNoOff, value); }
uint32_t c_block::get_area_type() const { return tv::read_u32_le(bytes() + kAreaTypeOff); }
void c_block::set_area_type(uint32_t value) { tv::write_u32_le(bytes() + kAreaTypeOff, value); }

// ---- c_vw_col_info ------------------------------------------------------

namespace {
int32_t column_field(unsigned char* record, size_t offset) {
    // The null test covers a failed locate, which makes an unreachable column read as 0.
    return record ? tv::read_i32_le(record + offset) : 0;
}
}  // namespace

int32_t c_vw_col_info::get_column_width() {
    return column_field(locate(kCurrentOff, kWidthOff, 4), kWidthOff);
}
void c_vw_col_info::set_column_width(int32_t value) {
    // store_le takes its width from the type of value, so int32_t here must agree with the 4 bytes
    // asked of locate.
    if (unsigned char* r = locate(kCurrentOff, kWidthOff, 4)) tv::store_le(r + kWidthOff, value);
}
int32_t c_vw_col_info::get_before_col_gap() {
    return column_field(locate(kCurrentOff, kBeforeGapOff, 4), kBeforeGapOff);
}
void c_vw_col_info::set_before_col_gap(int32_t value) {
    if (unsigned char* r = locate(kCurrentOff, kBeforeGapOff, 4)) tv::store_le(r + kBeforeGapOff, value);
}
int32_t c_vw_col_info::get_after_col_gap() {
    return column_field(locate(kCurrentOff, kAfterGapOff, 4), kAfterGapOff);
}
void c_vw_col_info::set_after_col_gap(int32_t value) {
    if (unsigned char* r = locate(kCurrentOff, kAfterGapOff, 4)) tv::store_le(r + kAfterGapOff, value);
}
// The page number sits in the object itself and not in the column records, so it needs no locate
// and does not depend on the index.
uint32_t c_vw_col_info::get_page_no() const { return tv::read_u32_le(bytes() + kPageNoOff); }
void c_vw_col_info::set_page_no(uint32_t value) { tv::write_u32_le(bytes() + kPageNoOff, value); }
