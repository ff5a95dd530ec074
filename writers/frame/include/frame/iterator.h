// The record iterator every cofif accessor rests on, and the two small
// classes built on the same header: c_block (areas, tables, objects) and
// c_vw_col_info (column blocks).
//
// These classes are overlays: the engine lays their bytes out in host blocks
// and the writer reaches them through handles, so each class is exactly its
// record's bytes (alignment 1, no virtuals) and every field goes through the
// width-and-order helpers at a named offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host_selectors.h"

// Iterator header, 28 bytes: records handle, record size, host callback,
// current index.
class c_interface_handler_class {
  public:
    static constexpr size_t kRecordsOff = 0;
    static constexpr size_t kRecSizeOff = 8;
    static constexpr size_t kCallbackOff = 16;
    static constexpr size_t kIndexOff = 24;
    static constexpr size_t kHeaderSize = 28;

    // Index 0, a new records handle of record_size * count bytes (selector
    // 122); the record size is set in every case. 8192 without a host call
    // when the heap check fails or no callback is bound.
    long init(long record_size, long count);
    void set_rec_size(long size);
    void setinterfacecallback(host_sel::callback_t callback);
    // Makes record n current, counting from 1; n = 0 leaves the index at
    // 4294967295, after which the accessors find no record.
    void get_nth_record(unsigned int n);
    // Address of the current record; null when there is no valid records
    // handle or the index lies beyond the records.
    void* get_record();
    void increment_rec_ptr();
    void decrement_rec_ptr();  // stays at 0
    // Size in bytes of the records handle (selector 129); 0 when not valid.
    long gethandlesize();
    // 16384 without records handle, 8192 when the heap or the handle is not
    // valid, else the host's answer to selector 124.
    long sethandlesize(long size);
    void lockhandle();
    void unlockhandle();
    bool ishandlenil() const;
    void clearhandle();  // forgets the handle without freeing it
    void disposeinterfacehandle();

    // Raw header fields (the builder and the tests fill iterators with them).
    char** get_records_handle() const;
    void set_records_handle(char** handle);
    long get_rec_size() const;
    host_sel::callback_t get_callback() const;
    uint32_t get_index() const;

  protected:
    // Recomputes the current record for an accessor that touches `width`
    // bytes at `offset` in the record; stores the record address into the
    // current-record slot at `slot` (when the class has one). Null when the
    // record or the field lies outside the records handle.
    unsigned char* locate(size_t slot, size_t offset, size_t width);
    // The whole object's bytes (derived records extend past the header).
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this); }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(this); }

  private:
    unsigned char raw_[kHeaderSize];
};
static_assert(sizeof(c_interface_handler_class) == 28);

// An iterator object: the header and the current-record pointer (36 bytes).
// Every iterator class below derives from it and adds no bytes.
class c_iterator_object : public c_interface_handler_class {
  public:
    static constexpr size_t kCurrentOff = 28;
    static constexpr size_t kObjectSize = 36;

  protected:
    template <class T>
    T get_field(size_t offset);
    template <class T>
    void set_field(size_t offset, T value);
    // Copies `n` bytes of the current record at `offset` out or in; a record
    // outside the handle copies zeros out and nothing in.
    void copy_out(size_t offset, void* out, size_t n);
    void copy_in(size_t offset, const void* in, size_t n);

  private:
    unsigned char current_[8];
};
static_assert(sizeof(c_iterator_object) == 36);

// c_block, 40 bytes: iterator header, block number, section number, area
// type. Areas, tables and objects begin with it.
class c_block : public c_interface_handler_class {
  public:
    static constexpr size_t kBlockNoOff = 28;
    static constexpr size_t kSectionNoOff = 32;
    static constexpr size_t kAreaTypeOff = 36;
    static constexpr size_t kBlockSize = 40;

    uint32_t get_block_no() const;
    void set_block_no(uint32_t value);
    uint32_t get_section_no() const;
    void set_section_no(uint32_t value);
    uint32_t get_area_type() const;
    void set_area_type(uint32_t value);

  private:
    unsigned char block_[12];
};
static_assert(sizeof(c_block) == 40);

// Column block of one page section (52 bytes): c_block, current-record
// pointer at 40, page number at 48. Its records are column records (width,
// gap before, gap after; measures with whole points in the high 16 bits);
// readers count them as the records handle's size / 52.
class c_vw_col_info : public c_block {
  public:
    static constexpr size_t kCurrentOff = 40;
    static constexpr size_t kPageNoOff = 48;
    static constexpr size_t kBlockSize = 52;
    static constexpr size_t kColumnRecordSize = 52;
    static constexpr size_t kWidthOff = 0;
    static constexpr size_t kBeforeGapOff = 4;
    static constexpr size_t kAfterGapOff = 8;

    int32_t get_column_width();
    void set_column_width(int32_t value);
    int32_t get_before_col_gap();
    void set_before_col_gap(int32_t value);
    int32_t get_after_col_gap();
    void set_after_col_gap(int32_t value);
    uint32_t get_page_no() const;
    void set_page_no(uint32_t value);

  private:
    unsigned char col_[12];
};
static_assert(sizeof(c_vw_col_info) == 52);

// ---- template members -------------------------------------------------

#include "frame/byte_order.h"

template <class T>
T c_iterator_object::get_field(size_t offset) {
    unsigned char* p = locate(kCurrentOff, offset, sizeof(T));
    return p ? tv::load_le<T>(p + offset) : T{};
}

template <class T>
void c_iterator_object::set_field(size_t offset, T value) {
    unsigned char* p = locate(kCurrentOff, offset, sizeof(T));
    if (p) tv::store_le<T>(p + offset, value);
}
