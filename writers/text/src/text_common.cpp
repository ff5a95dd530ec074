// Routines both text writers share.
#include "text/text_common.h"

#include <cstring>

#include "text/file_types.h"

namespace text_type {
// Packs the four bytes at value68 into one number with the first byte highest, so the result does
// not depend on the machine's byte order: 'T', 'E', 'X', 'T' gives 0x54455854. A null filter gives
// 0.
uint32_t of_filter(const filter_api_interface_io_rec* filter) {
    if (filter == nullptr) return 0;
    // The four characters stand in reading order at the field.
    unsigned char b[4];
    std::memcpy(b, &filter->value68, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}
}  // namespace text_type

namespace text_common {

// A null handle and a negative size both read as 0, so callers can use the result as a byte count
// without further checks.
long handle_size(host_sel::callback_t callback, char** handle) {
    long size = 0;
    if (handle != nullptr) cofif_ourgethandlesize(callback, handle, &size);
    return size < 0 ? 0 : size;
}

// On success the caller owns the new handle and must dispose of it; on failure *out is null. A
// null or empty source gives an empty handle, not an error.
long copy_handle(host_sel::callback_t callback, char** source, char*** out) {
    *out = nullptr;
    long size = handle_size(callback, source);
    char** copy = nullptr;
    if (long err = cofif_ournewhandle(callback, &copy, size)) return err;
    if (copy == nullptr) return tv_err::kBadBlock;
    if (size > 0) std::memcpy(*copy, *source, static_cast<size_t>(size));
    *out = copy;
    return 0;
}

// The bytes must lie outside the handle's own block, since the resize may move that block. A count
// of zero or less changes nothing.
long append_bytes(host_sel::callback_t callback, char** handle, const void* bytes, long count) {
    if (count <= 0) return 0;
    long old = handle_size(callback, handle);
    long size = old + count;
    if (long err = cofif_oursethandlesize(callback, handle, &size)) return err;
    // *handle is read only after the resize, because growing may have moved the block.
    std::memcpy(*handle + old, bytes, static_cast<size_t>(count));
    return 0;
}

// A width of 0 inserts, and a count of 0 deletes, in which case bytes may be null. Putting 3 bytes
// over 2 at offset 1 of "ABCDE" gives size 5 - 2 + 3 = 6, and the tail "DE" moves from 3 to 4.
long replace_bytes(host_sel::callback_t callback, char** handle, long at, long width, const void* bytes,
                   long count) {
    long old = handle_size(callback, handle);
    // Comparing width with old - at avoids the sum at + width, which could overflow. An offset
    // equal to the old size is valid and appends.
    if (at < 0 || width < 0 || count < 0 || at > old || width > old - at) return tv_err::kParam;
    long size = old - width + count;
    // Growth comes before the tail moves, so there is room for it; shrinking waits until
    // afterwards, or the tail would be cut off before it had moved down.
    if (count > width) {
        if (long err = cofif_oursethandlesize(callback, handle, &size)) return err;
    }
    char* p = *handle;
    // The old and new places of the tail can overlap, so this has to be memmove.
    std::memmove(p + at + count, p + at + width, static_cast<size_t>(old - at - width));
    if (count > 0) std::memcpy(p + at, bytes, static_cast<size_t>(count));
    if (count < width) {
        if (long err = cofif_oursethandlesize(callback, handle, &size)) return err;
    }
    return 0;
}

// Counts whole records and drops a remainder: 25 bytes of 8-byte records make 3. Null or empty
// handles give 0, so callers can loop on the result directly.
long record_count(host_sel::callback_t callback, void* handle, long record_size) {
    if (handle == nullptr || record_size <= 0) return 0;
    char** h = static_cast<char**>(handle);
    if (*h == nullptr) return 0;
    return handle_size(callback, h) / record_size;
}

long main_area_index(host_sel::callback_t callback, c_area** areas) {
    long count = record_count(callback, areas, c_area::kRecordSize);
    if (count <= 0) return -1;
    return app_search_for_area(areas, count, c_area::kMainText);
}

// A document without a main text area returns kNoMainText before write_content runs, so its output
// file stays untouched.
long write_main_area(c_cofifdata* document, content_writer write_content) {
    if (document == nullptr) return tv_err::kBadBlock;
    host_sel::callback_t callback = document->get_call_back_function();
    c_area** areas = nullptr;
    c_object** objects = nullptr;
    c_table** tables = nullptr;
    document->get_area(&areas);
    document->get_object(&objects);
    document->get_table(&tables);
    const long index = main_area_index(callback, areas);
    if (index < 0) return kNoMainText;
    const unsigned int type = text_type::of_filter(document->get_filter_record());
    // write_content gets a plain pointer into this block and may allocate while using it; the lock
    // keeps the block from moving under that pointer.
    cofif_ourhlock(callback, reinterpret_cast<char**>(areas));
    long err = write_content(callback, &(*areas)[index], objects, document->get_filerefnum(), type, tables);
    cofif_ourhunlock(callback, reinterpret_cast<char**>(areas));
    return err;
}

// An empty cell and a filled one both return 0, so *copied is what tells them apart.
long copy_cell_text(host_sel::callback_t callback, char** cell_text, c_area* cell_area, c_object** objects,
                    long table_no, Rect* cell_rect, bool* copied) {
    *copied = false;
    if (cell_area == nullptr) return 0;
    char** text = nullptr;
    cell_area->get_text(&text);
    long size = handle_size(callback, text);
    if (size <= 0) return 0;
    if (long err = cofif_oursethandlesize(callback, cell_text, &size)) return err;
    std::memcpy(*cell_text, *text, static_cast<size_t>(size));
    // Objects are blanked in the copy, which leaves the document's text alone, and before any
    // conversion, while their byte positions still fit.
    parse_cell_for_objects(callback, cell_text, objects, table_no, cell_rect);
    *copied = true;
    return 0;
}

long write_output(host_sel::callback_t callback, char** text, int refnum) {
    long size = handle_size(callback, text);
    cofif_oursetfileptr(0, 1, refnum);
    long length = size;
    static const char kNothing = 0;
    cofif_ourhlock(callback, text);
    // Empty text passes the address of a static byte with length 0, so the call gets a valid
    // pointer even when the block has none.
    long err = cofif_ourwrite(size > 0 ? static_cast<const void*>(*text) : &kNothing, &length, refnum);
    cofif_ourhunlock(callback, text);
    // length holds the wanted count going in and is compared afterwards, so a short write that
    // reports no error still fails.
    if (err == 0 && length != size) err = tv_err::kForkFailed;
    if (err == 0) {
        long long position = 0;
        // Ends the file at the write position, so a longer earlier file leaves no old bytes behind
        // the new text.
        if (cofif_ourgetfpos(refnum, &position) == 0) cofif_ourseteof(refnum, static_cast<long>(position));
    }
    return err;
}

}  // namespace text_common

using namespace text_common;

// Needs the unconverted text, because object positions are byte offsets into it. A table's
// placeholder stays in place to be found later, while other objects except furigana become a
// space.
long parse_texthndl_for_objects(host_sel::callback_t callback, char** text, tbuff_rec** table_list,
                                c_object** objects) {
    long result = 0;
    long count = record_count(callback, objects, c_object::kRecordSize);
    long length = handle_size(callback, text);
    for (long i = 0; i < count; ++i) {
        const c_object& object = (*objects)[i];
        if (object.get_area_type() != c_area::kMainText) continue;
        short type = object.get_object_type();
        uint64_t position = object.get_text_buffer_location();
        if (type == c_object::kTable) {
            // Listed even when its position lies outside the text, so that
            // the k-th entry still pairs with the k-th table record.
            tbuff_rec entry{position, 0};
            result = append_bytes(callback, reinterpret_cast<char**>(table_list), &entry, sizeof entry);
        } else if (type != c_object::kFurigana && position < static_cast<uint64_t>(length)) {
            (*text)[position] = static_cast<char>(kSpace);
        }
    }
    return result;
}

// An object belongs to the cell when both table number and cell rectangle match. Unlike in the
// main text, a table object is blanked here too.
long parse_cell_for_objects(host_sel::callback_t callback, char** cell_text, c_object** objects,
                            long table_no, Rect* cell_rect) {
    long count = record_count(callback, objects, c_object::kRecordSize);
    long length = handle_size(callback, cell_text);
    for (long i = 0; i < count; ++i) {
        const c_object& object = (*objects)[i];
        if (object.get_area_type() != c_area::kTableCell) continue;
        if (object.get_object_type() == c_object::kFurigana) continue;
        if (static_cast<long>(object.get_table_no()) != table_no) continue;
        Rect rect;
        object.get_cell_no(&rect);
        if (!cofif_equalrects(&rect, cell_rect)) continue;
        uint64_t position = object.get_text_buffer_location();
        if (position < static_cast<uint64_t>(length)) (*cell_text)[position] = static_cast<char>(kSpace);
    }
    return 0;
}

// Selection sort by top, then left: (10,0), (0,30), (0,0) becomes (0,0), (0,30), (10,0). Cells
// with equal top and left may change their order.
long sort_cell_record(cell_rec* cells, long count) {
    if (cells == nullptr || count < 2) return 0;
    for (long i = 0; i + 1 < count; ++i) {
        long least = i;
        for (long j = i + 1; j < count; ++j) {
            if (cells[j].top < cells[least].top ||
                (cells[j].top == cells[least].top && cells[j].left < cells[least].left))
                least = j;
        }
        if (least != i) {
            cell_rec t = cells[i];
            cells[i] = cells[least];
            cells[least] = t;
        }
    }
    return 0;
}

long append_to_output_hndl(host_sel::callback_t callback, char** source, long length, char** destination) {
    if (length <= 0) return 0;
    if (length > handle_size(callback, source)) return tv_err::kParam;
    return append_bytes(callback, destination, *source, length);
}

void fill_cell_records(host_sel::callback_t callback, c_cellinfo** info, cell_rec* cells, long count) {
    long held = 0;
    c_cellinfo* it = bind_iterator(callback, info, c_cellinfo::kRecordSize, &held);
    if (it) it->lockhandle();
    for (long k = 0; k < count; ++k) {
        cell_rec& c = cells[k];
        // Set before the check below, so a cell without an info record keeps an all-zero rectangle
        // but still has the index that leads back to its area after sorting.
        c = cell_rec{0, 0, 0, 0, k};
        if (it == nullptr || k >= held) continue;
        // The iterator counts records from 1, so k = 0 reads record 1.
        it->get_nth_record(static_cast<unsigned int>(k + 1));
        c.top = it->getcell_top();
        c.left = it->getcell_left();
        c.right = it->getcell_right();
        c.bottom = it->getcell_bottom();
    }
    if (it) it->unlockhandle();
}
