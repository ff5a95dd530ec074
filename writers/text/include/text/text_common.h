// Routines both text writers share: inline objects blanked, table
// placeholders listed, cells put in reading order, blocks appended, the
// finished text written to the output fork. Every block is a host block
// reached through the callback; no routine reads or writes outside a block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/cofif.h"
#include "mac/errors.h"

#pragma pack(push, 1)
// One table placeholder of the main text, in object-list order.
struct tbuff_rec {
    uint64_t position;            // byte of the placeholder in the 8-bit text
    uint64_t converted_position;  // in the converted text; kNotFound when absent
};
static_assert(sizeof(tbuff_rec) == 16);

// One table cell, for sorting into reading order.
struct cell_rec {
    int16_t top;
    int16_t left;
    int16_t right;
    int16_t bottom;
    int64_t cell_index;  // 0-based index into the table's cell lists
};
static_assert(sizeof(cell_rec) == 16);
#pragma pack(pop)

namespace text_common {
constexpr uint64_t kNotFound = ~uint64_t{0};
constexpr unsigned char kTablePlaceholder = 0x04;
constexpr unsigned char kSpace = 0x20;
constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
// A document without a main-text area: nothing to write (the shared
// parameter error).
constexpr long kNoMainText = tv_err::kParam;

// Bytes of a handle (0 for null or a dead block).
long handle_size(host_sel::callback_t callback, char** handle);
// A new block holding a copy of `source` (an empty block for none). The
// caller disposes. 0 or the host's code (then *out stays null).
long copy_handle(host_sel::callback_t callback, char** source, char*** out);
// Grows `handle` by `count` bytes copied from `bytes`. On failure the block
// is unchanged and the code is returned.
long append_bytes(host_sel::callback_t callback, char** handle, const void* bytes, long count);
// Replaces `width` bytes at `at` by `count` bytes of `bytes`; the tail
// moves. The range is checked against the block first (tv_err::kParam when
// outside).
long replace_bytes(host_sel::callback_t callback, char** handle, long at, long width, const void* bytes,
                   long count);

// Number of records of a list handle of plain records (size / record
// size; 0 for none).
long record_count(host_sel::callback_t callback, void* handle, long record_size);

// Binds the iterator held in `handle` (callback, record size, first record)
// and returns its record count; null when there is none (count 0).
template <class It>
It* bind_iterator(host_sel::callback_t callback, It** handle, long record_size, long* count) {
    *count = 0;
    if (handle == nullptr || *handle == nullptr ||
        handle_size(callback, reinterpret_cast<char**>(handle)) <
            static_cast<long>(c_iterator_object::kObjectSize))
        return nullptr;
    It* it = *handle;
    it->setinterfacecallback(callback);
    it->set_rec_size(record_size);
    it->get_nth_record(1);
    *count = it->gethandlesize() / record_size;
    return it;
}

// Index of the first area of type 2 in the document's area list; -1 when
// there is none.
long main_area_index(host_sel::callback_t callback, c_area** areas);

// The entry both writers share: finds the first main-text area and hands it,
// with the document's objects, tables, output fork and sub-format, to the
// writer's own content routine; -50 without a main-text area.
using content_writer = long (*)(host_sel::callback_t callback, c_area* area, c_object** objects, int refnum,
                                unsigned int file_type, c_table** tables);
long write_main_area(c_cofifdata* document, content_writer write_content);

// Copies a cell area's text into `cell_text` and blanks the cell's objects
// in the copy; *copied tells whether the cell had any text. 0 or the code of
// the failed growth.
long copy_cell_text(host_sel::callback_t callback, char** cell_text, c_area* cell_area, c_object** objects,
                    long table_no, Rect* cell_rect, bool* copied);

// Writes the whole block at the start of the fork and cuts the fork there.
// Returns the write's code; a short write counts as a fork failure.
long write_output(host_sel::callback_t callback, char** text, int refnum);
}  // namespace text_common

// For each object of the main text (area type 2): a table (type 4) appends a
// tbuff_rec, any other object but furigana (28) becomes one space. Objects
// outside the text are left alone. Returns the code of the last growth of
// the table list (0 when nothing grew); a failed growth leaves that table
// out and the walk goes on.
long parse_texthndl_for_objects(host_sel::callback_t callback, char** text, tbuff_rec** table_list,
                                c_object** objects);
// Blanks the objects of one cell: area type 7, not furigana, the given
// table number and cell rectangle. Returns 0.
long parse_cell_for_objects(host_sel::callback_t callback, char** cell_text, c_object** objects,
                            long table_no, Rect* cell_rect);
// Selection sort into grid reading order: by top, then left (signed); the
// first of equal records stays first. Returns 0.
long sort_cell_record(cell_rec* cells, long count);
// Appends the first `length` bytes of `source` to `destination`; on a
// failed growth returns the code and leaves `destination` unchanged.
long append_to_output_hndl(host_sel::callback_t callback, char** source, long length, char** destination);

// Fills `cells` (one per cell, `count` of them) from the cell-info list in
// list order; cells beyond the list get a zero rectangle.
void fill_cell_records(host_sel::callback_t callback, c_cellinfo** info, cell_rec* cells, long count);
