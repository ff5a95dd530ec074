// The Unicode text file writer.
#include "text/unicode_text.h"

#include <algorithm>
#include <cstring>

#include "text/file_types.h"
#include "text/script_unicode.h"

using namespace text_common;

namespace unicode_text {
namespace {

// Width in bytes of one code unit of the sub-format.
long unit_width(unsigned int type) { return text_type::is_utf16(type) ? 2 : 1; }

// The line end that frames a table, before the Windows CR LF pass.
void frame_line_end(unsigned int type, unsigned char* bytes, long* n) {
    // The CR follows the byte order of the output: 0D 00 for Windows UTF-16, 00 0D for Macintosh
    // UTF-16, and a single 0D otherwise. The caller's buffer must hold two bytes.
    if (type == text_type::kWinUtf16) {
        bytes[0] = kCR, bytes[1] = 0, *n = 2;
    } else if (type == text_type::kMacUtf16) {
        bytes[0] = 0, bytes[1] = kCR, *n = 2;
    } else {
        bytes[0] = kCR, *n = 1;
    }
}

// Inserting the mark moves all the text by 2 or 3 bytes, so it must come after the tables are
// placed by offset. A type other than the two UTF-16 ones gets the UTF-8 mark.
long put_byte_order_mark(host_sel::callback_t callback, char** text, unsigned int type) {
    static const unsigned char kLE[2] = {0xFF, 0xFE}, kBE[2] = {0xFE, 0xFF}, kUtf8[3] = {0xEF, 0xBB, 0xBF};
    if (type == text_type::kWinUtf16) return replace_bytes(callback, text, 0, 0, kLE, 2);
    if (type == text_type::kMacUtf16) return replace_bytes(callback, text, 0, 0, kBE, 2);
    return replace_bytes(callback, text, 0, 0, kUtf8, 3);
}

// Windows line ends: a line feed after every CR unit, in one growth and one
// pass from the end.
long add_line_feeds(host_sel::callback_t callback, char** text, unsigned int type) {
    const long size = handle_size(callback, text);
    const long width = unit_width(type);
    // Reads *text afresh on each call, so it stays valid after the resize below has moved the
    // block.
    auto is_cr = [&](long i) {
        const unsigned char* p = reinterpret_cast<unsigned char*>(*text) + i;
        return width == 2 ? (p[0] == kCR && p[1] == 0) : p[0] == kCR;
    };
    long crs = 0;
    for (long i = 0; i + width <= size; i += width) crs += is_cr(i) ? 1 : 0;
    if (crs == 0) return 0;
    // In UTF-8, "A\rB\r" has 4 bytes and two CRs, so it grows to 6; in UTF-16 it goes from 8 to 8
    // + 2 * 2 = 12.
    long grown = size + crs * width;
    if (long err = cofif_oursethandlesize(callback, text, &grown)) return err;
    unsigned char* p = reinterpret_cast<unsigned char*>(*text);
    long to = grown;
    long from = size;
    // A trailing odd byte of a UTF-16 text is carried over as it is.
    for (long odd = size % width; odd > 0; --odd) p[--to] = p[--from];
    // The write offset stays ahead of the read offset by one unit for each CR still to come, so no
    // unread unit is overwritten. Going backwards, the LF is stored first and the CR before it: in
    // the 4-byte example the last CR moves from 3 to 4 and its LF lands at 5.
    while (from > 0) {
        from -= width;
        if (is_cr(from)) {
            to -= width;
            p[to] = kLF;
            if (width == 2) p[to + 1] = 0;
        }
        to -= width;
        std::memmove(p + to, p + from, static_cast<size_t>(width));
    }
    return 0;
}

}  // namespace

// Conversion makes the old byte offsets useless, so the placeholders are searched for again and
// the k-th entry takes the k-th one found. A placeholder after one letter moves from offset 1 to 2
// in UTF-16.
long fill_new_tbuffindex(host_sel::callback_t callback, tbuff_rec** table_list, long count,
                         char** converted_text, unsigned int file_type) {
    count = std::min(count, record_count(callback, table_list, sizeof(tbuff_rec)));
    const long size = handle_size(callback, converted_text);
    const long width = unit_width(file_type);
    const unsigned char* p = converted_text ? reinterpret_cast<unsigned char*>(*converted_text) : nullptr;
    long from = 0;
    for (long k = 0; k < count; ++k) {
        tbuff_rec& entry = (*table_list)[k];
        entry.converted_position = kNotFound;
        // Steps by whole code units, so the second byte of one UTF-16 unit and the first of the
        // next are not taken for a placeholder.
        for (long i = from; i + width <= size; i += width) {
            bool hit = width == 1
                           ? p[i] == kTablePlaceholder
                           : (file_type == text_type::kMacUtf16 ? p[i] == 0 && p[i + 1] == kTablePlaceholder
                                                                : p[i] == kTablePlaceholder && p[i + 1] == 0);
            if (hit) {
                entry.converted_position = static_cast<uint64_t>(i);
                // The next search starts past this hit, so two tables cannot claim the same
                // placeholder.
                from = i + width;
                break;
            }
        }
        // With no placeholder left, the remaining entries need no search and all end as kNotFound,
        // which insert_table_text refuses.
        if (entry.converted_position == kNotFound) from = size;
    }
    return 0;
}

long get_text_from_cells(host_sel::callback_t callback, char** cell_text, c_area* cell_area,
                         unsigned int file_type, c_object** objects, long table_no, Rect* cell_rect) {
    bool copied = false;
    if (long err = copy_cell_text(callback, cell_text, cell_area, objects, table_no, cell_rect, &copied))
        return err;
    // Also covers a null cell_area, which is what makes the get_style call below valid.
    if (!copied) return 0;
    if (!text_type::is_unicode(file_type)) return 0;
    c_style** styles = nullptr;
    cell_area->get_style(&styles);
    return convert_to_unicode(callback, cell_text, file_type, styles, cell_area);
}

// Sorting the records puts the cells in order from top to bottom and left to right, however the
// document lists them. The area list, not the info records, sets how many cells are written.
long extract_text_from_table(host_sel::callback_t callback, c_table* table, char** table_text,
                             unsigned int file_type, c_object** objects, long table_no) {
    if (table == nullptr) return 0;
    c_area** cell_areas = nullptr;
    c_cellinfo** cell_info = nullptr;
    table->get_cellareainfo(&cell_areas);
    table->get_cell_info(&cell_info);
    const long cells = record_count(callback, cell_areas, c_area::kRecordSize);
    if (cells <= 0) return 0;
    char** records = nullptr;
    if (long err = cofif_ournewhandle(callback, &records, cells * static_cast<long>(sizeof(cell_rec))))
        return err;
    // Pointers into this block are handed on while cell handles are allocated and resized, so it
    // must not move.
    cofif_ourhlock(callback, reinterpret_cast<char**>(cell_areas));
    auto* list = reinterpret_cast<cell_rec*>(*records);
    fill_cell_records(callback, cell_info, list, cells);
    sort_cell_record(list, cells);
    for (long k = 0; k < cells; ++k) {
        // Copied out through *records on each round, because the records are not locked and
        // allocations in the loop may move them.
        const cell_rec c = reinterpret_cast<cell_rec*>(*records)[k];
        Rect rect{c.top, c.left, c.bottom, c.right};
        char** cell_text = nullptr;
        // A cell that gets no handle is left out, and the remaining cells are still written.
        if (cofif_ournewhandle(callback, &cell_text, 0) != 0 || cell_text == nullptr) continue;
        get_text_from_cells(callback, cell_text, &(*cell_areas)[c.cell_index], file_type, objects, table_no,
                            &rect);
        append_to_output_hndl(callback, cell_text, handle_size(callback, cell_text), table_text);
        cofif_ourdisposehandle(callback, &cell_text);
    }
    cofif_ourhunlock(callback, reinterpret_cast<char**>(cell_areas));
    cofif_ourdisposehandle(callback, &records);
    return 0;
}

// Calls must go through the entries in text order with the same shift, which holds how far earlier
// tables pushed the text along. In a one-byte format, the 2-byte text "x\r" is framed to 4 bytes
// and replaces 1, so shift grows by 3 and a placeholder recorded at 10 is then found at 13.
long insert_table_text(host_sel::callback_t callback, char** text, char** table_text, tbuff_rec** table_list,
                       long index, unsigned int file_type, long* shift) {
    if (index < 0 || index >= record_count(callback, table_list, sizeof(tbuff_rec))) return tv_err::kParam;
    const uint64_t converted = (*table_list)[index].converted_position;
    if (converted == kNotFound) return tv_err::kParam;
    unsigned char end[2];
    long n = 0;
    frame_line_end(file_type, end, &n);
    const long width = unit_width(file_type);
    const long at = static_cast<long>(converted) + *shift;
    // Checked before the table text is framed, so an entry outside the text changes neither
    // handle.
    if (at < 0 || at + width > handle_size(callback, text)) return tv_err::kParam;
    if (long err = replace_bytes(callback, table_text, 0, 0, end, n)) return err;
    if (long err = append_bytes(callback, table_text, end, n)) {
        // Takes the leading line end off again, so that table_text is as it was before the call.
        replace_bytes(callback, table_text, 0, n, nullptr, 0);
        return err;
    }
    const long framed = handle_size(callback, table_text);
    if (long err = replace_bytes(callback, text, at, width, *table_text, framed)) return err;
    *shift += framed - width;
    return 0;
}

// The order of steps matters: objects are blanked while their offsets fit, then the text is
// converted, placeholders are located and tables inserted, and the mark and line feeds come last
// because they move everything. All of it works on a copy, and the file is not touched until
// write_output.
long write_content_area(host_sel::callback_t callback, c_area* area, c_object** objects, int refnum,
                        unsigned int file_type, c_table** tables) {
    char** source = nullptr;
    area->get_text(&source);
    char** text = nullptr;
    if (long err = copy_handle(callback, source, &text)) return err;
    char** table_list = nullptr;
    if (long err = cofif_ournewhandle(callback, &table_list, 0)) {
        cofif_ourdisposehandle(callback, &text);
        return err;
    }
    auto release = [&] {
        cofif_ourdisposehandle(callback, &table_list);
        cofif_ourdisposehandle(callback, &text);
    };
    // The same handle under its record type, so entries sees the list grow as the pass below
    // appends to it.
    auto** entries = reinterpret_cast<tbuff_rec**>(table_list);
    parse_texthndl_for_objects(callback, text, entries, objects);

    if (text_type::is_unicode(file_type)) {
        c_style** styles = nullptr;
        area->get_style(&styles);
        if (long err = convert_to_unicode(callback, text, file_type, styles, area)) {
            release();
            return err;
        }
    }

    const long table_count = record_count(callback, table_list, sizeof(tbuff_rec));
    if (table_count > 0) {
        const long records = record_count(callback, tables, c_table::kRecordSize);
        if (text_type::is_unicode(file_type)) {
            fill_new_tbuffindex(callback, entries, table_count, text, file_type);
        } else {
            // Not converted: the placeholders stand where the objects say.
            for (long k = 0; k < table_count; ++k) (*entries)[k].converted_position = (*entries)[k].position;
        }
        cofif_ourhlock(callback, table_list);
        if (tables) cofif_ourhlock(callback, reinterpret_cast<char**>(tables));
        long shift = 0;
        for (long k = 0; k < table_count; ++k) {
            char** table_text = nullptr;
            if (long err = cofif_ournewhandle(callback, &table_text, 0)) {
                if (k + 1 < table_count) continue;
                if (tables) cofif_ourhunlock(callback, reinterpret_cast<char**>(tables));
                release();
                return err;
            }
            // More placeholders than table records: the extra ones stand as
            // tables without cells.
            c_table* table = k < records ? &(*tables)[k] : nullptr;
            // Objects count tables from 1, so entry k belongs to table number k + 1.
            extract_text_from_table(callback, table, table_text, file_type, objects, k + 1);
            // An entry without a usable position leaves the text and shift unchanged, so later
            // tables still land in their places.
            insert_table_text(callback, text, table_text, entries, k, file_type, &shift);
            cofif_ourdisposehandle(callback, &table_text);
        }
        if (tables) cofif_ourhunlock(callback, reinterpret_cast<char**>(tables));
        cofif_ourhunlock(callback, table_list);
    }

    if (text_type::is_unicode(file_type)) {
        put_byte_order_mark(callback, text, file_type);
        // Run once over the finished text, so line ends from paragraphs, cells and table frames
        // all get their LF. The 2-byte UTF-16 mark keeps the units aligned for this pass; the
        // Macintosh types keep a bare CR.
        if (file_type == text_type::kWinUtf16 || file_type == text_type::kWinUtf8)
            add_line_feeds(callback, text, file_type);
    }

    long err = write_output(callback, text, refnum);
    release();
    return err;
}

long write_filter(c_cofifdata* document) {
    return text_common::write_main_area(document, write_content_area);
}

}  // namespace unicode_text
