// The plain text file writer.
#include "text/plain_text.h"

#include <algorithm>
#include <cstring>

#include "text/file_types.h"

using namespace text_common;

namespace plain_text {
namespace {

// Fills `bytes`, which needs room for two, and sets `n` to the number used. insert_table_text puts
// these bytes on both sides of a table's text.
void line_end(unsigned int type, unsigned char* bytes, long* n) {
    if (type == text_type::kDosText) {
        bytes[0] = kCR, bytes[1] = kLF, *n = 2;
    } else if (type == text_type::kMacText) {
        bytes[0] = kCR, *n = 1;
    } else {
        bytes[0] = kLF, *n = 1;
    }
}

}  // namespace

std::vector<long> paragraph_marks(host_sel::callback_t callback, char** text, c_ptobuf** paragraphs) {
    std::vector<long> marks;
    long count = 0;
    c_ptobuf* it = bind_iterator(callback, paragraphs, c_ptobuf::kRecordSize, &count);
    // With fewer than two paragraphs there is no mark, since a mark belongs to the start of the
    // second or a later paragraph.
    if (it == nullptr || count < 2) return marks;
    const long size = handle_size(callback, text);
    // `it` is a raw pointer into the block of `paragraphs`, so that block stays locked for as long
    // as the iterator is used.
    cofif_ourhlock(callback, reinterpret_cast<char**>(paragraphs));
    it->lockhandle();
    marks.reserve(static_cast<size_t>(count - 1));
    for (long k = 1; k < count; ++k) {
        // Records count from 1, so k = 1 reads the second paragraph and the first is passed over.
        it->get_nth_record(static_cast<unsigned int>(k + 1));
        // A start equal to `size` is accepted: it is an empty last paragraph behind a closing CR.
        // A start below 1 has no byte before it to test.
        const long start = static_cast<long>(it->get_tbuf_index());
        // Only a real mark, in order, inside the text is changed.
        if (start < 1 || start > size || (!marks.empty() && start <= marks.back())) continue;
        if (static_cast<unsigned char>((*text)[start - 1]) != kCR) continue;
        marks.push_back(start);
    }
    it->unlockhandle();
    cofif_ourhunlock(callback, reinterpret_cast<char**>(paragraphs));
    return marks;
}

long writeasperpara(char** text, c_ptobuf** paragraphs, host_sel::callback_t callback,
                    unsigned int file_type) {
    const std::vector<long> marks = paragraph_marks(callback, text, paragraphs);
    if (marks.empty()) return 0;
    // The line feed takes the byte of the CR, so the text keeps its length and positions found
    // earlier stay valid.
    if (file_type != text_type::kDosText) {
        for (long at : marks) (*text)[at - 1] = static_cast<char>(kLF);
        return 0;
    }
    const long size = handle_size(callback, text);
    long grown = size + static_cast<long>(marks.size());
    // The text is touched only after the growth succeeded, and its address is read afterwards
    // because resizing may move the block.
    if (long err = cofif_oursethandlesize(callback, text, &grown)) return err;
    // One pass from the end: each mark's line feed lands right after it.
    char* p = *text;
    // `from` and `to` are the ends of the part not yet moved, in the old and the new layout. For
    // "A CR B CR C" the marks are 2 and 4 and the size goes from 5 to 7: C moves to 6 with a line
    // feed at 5, then "B CR" moves to 3 with a line feed at 2. Working from the end keeps bytes
    // from being overwritten before they have moved.
    long from = size, to = grown;
    for (size_t m = marks.size(); m-- > 0;) {
        const long at = marks[m];
        const long tail = from - at;
        to -= tail;
        std::memmove(p + to, p + at, static_cast<size_t>(tail));
        p[--to] = static_cast<char>(kLF);
        from = at;
    }
    return 0;
}

long get_text_from_cells(host_sel::callback_t callback, char** cell_text, c_area* cell_area,
                         unsigned int file_type, c_object** objects, long table_no, Rect* cell_rect) {
    bool copied = false;
    if (long err = copy_cell_text(callback, cell_text, cell_area, objects, table_no, cell_rect, &copied))
        return err;
    if (!copied) return 0;
    // The copied text already ends its paragraphs with CR, which is what this type wants.
    if (file_type == text_type::kMacText) return 0;
    c_ptobuf** paragraphs = nullptr;
    cell_area->get_ptobuff(&paragraphs);
    return writeasperpara(cell_text, paragraphs, callback, file_type);
}

long extract_text_from_table(host_sel::callback_t callback, c_table* table, char** table_text,
                             unsigned int file_type, c_object** objects, long table_no) {
    if (table == nullptr) return 0;
    c_area** cell_areas = nullptr;
    c_cellinfo** cell_info = nullptr;
    table->get_cellareainfo(&cell_areas);
    table->get_cell_info(&cell_info);
    // The number of cell areas decides how many cells are written. The cell info only supplies
    // their rectangles, by the same index.
    const long cells = record_count(callback, cell_areas, c_area::kRecordSize);
    if (cells <= 0) return 0;
    std::vector<cell_rec> list(static_cast<size_t>(cells));
    fill_cell_records(callback, cell_info, list.data(), cells);
    cofif_ourhlock(callback, reinterpret_cast<char**>(cell_areas));
    for (long k = 0; k < cells; ++k) {
        // Rect takes bottom before right, while cell_rec stores right before bottom, so the fields
        // are named one by one. The rectangle and `table_no` select which objects are blanked in
        // the cell.
        Rect rect{list[k].top, list[k].left, list[k].bottom, list[k].right};
        char** cell_text = nullptr;
        if (cofif_ournewhandle(callback, &cell_text, 0) != 0 || cell_text == nullptr) continue;
        // Neither result is checked: a cell whose line ends could not be changed is still appended
        // as it stands, and one cell's failure does not stop the others. Cells follow each other
        // with nothing put between them.
        get_text_from_cells(callback, cell_text, &(*cell_areas)[k], file_type, objects, table_no, &rect);
        append_to_output_hndl(callback, cell_text, handle_size(callback, cell_text), table_text);
        cofif_ourdisposehandle(callback, &cell_text);
    }
    cofif_ourhunlock(callback, reinterpret_cast<char**>(cell_areas));
    return 0;
}

long insert_table_text(host_sel::callback_t callback, char** text, char** table_text, tbuff_rec** table_list,
                       long index, unsigned int file_type, long* shift) {
    if (index < 0 || index >= record_count(callback, table_list, sizeof(tbuff_rec))) return tv_err::kParam;
    // `shift` is the growth caused by tables inserted earlier, so the sum is right as long as
    // entries are handled in text order.
    const long at = static_cast<long>((*table_list)[index].position) + *shift;
    if (at < 0 || at >= handle_size(callback, text)) return tv_err::kParam;
    unsigned char end[2];
    long n = 0;
    line_end(file_type, end, &n);
    if (long err = replace_bytes(callback, table_text, 0, 0, end, n)) return err;
    // If the closing line end cannot be added, the opening one is taken off again, so the caller
    // gets `table_text` back unframed.
    if (long err = append_bytes(callback, table_text, end, n)) {
        replace_bytes(callback, table_text, 0, n, nullptr, 0);
        return err;
    }
    // One placeholder byte gives way to the framed text, hence the minus one. Five bytes of cells
    // in "DOSA" become 9 with both line ends, and `shift` grows by 8.
    const long framed = handle_size(callback, table_text);
    if (long err = replace_bytes(callback, text, at, 1, *table_text, framed)) return err;
    *shift += framed - 1;
    return 0;
}

long write_content_area(host_sel::callback_t callback, c_area* area, c_object** objects, int refnum,
                        unsigned int file_type, c_table** tables) {
    char** source = nullptr;
    area->get_text(&source);
    char** text = nullptr;
    // All changes are made in a copy, so the document's own text stays as it was.
    if (long err = copy_handle(callback, source, &text)) return err;
    char** table_list = nullptr;
    // Without a table list the text still goes out, its objects and tables
    // left as they stand.
    if (cofif_ournewhandle(callback, &table_list, 0) != 0) table_list = nullptr;
    auto** entries = reinterpret_cast<tbuff_rec**>(table_list);
    if (table_list) parse_texthndl_for_objects(callback, text, entries, objects);

    c_ptobuf** paragraphs = nullptr;
    area->get_ptobuff(&paragraphs);
    std::vector<long> marks;
    // Marks must be collected before writeasperpara moves the bytes. Only "DOSA" needs them,
    // because the other types do not change the length of the text.
    if (file_type == text_type::kDosText) marks = paragraph_marks(callback, text, paragraphs);
    // Stays false when the growth fails. The text is then unchanged, and moving the placeholders
    // would point them at the wrong bytes.
    bool feeds_added = false;
    if (file_type != text_type::kMacText)
        feeds_added = writeasperpara(text, paragraphs, callback, file_type) == 0;

    const long table_count = record_count(callback, table_list, sizeof(tbuff_rec));
    if (table_count > 0) {
        const long records = record_count(callback, tables, c_table::kRecordSize);
        if (tables) cofif_ourhlock(callback, reinterpret_cast<char**>(tables));
        long shift = 0;
        for (long k = 0; k < table_count; ++k) {
            if (feeds_added && !marks.empty()) {
                // The line feeds inserted before the placeholder move it up.
                tbuff_rec& entry = (*entries)[k];
                // A mark equal to the position counts too, as its line feed is inserted in front
                // of that byte. With marks 2 and 4, a placeholder at 4 moves to 6.
                auto before = std::upper_bound(marks.begin(), marks.end(), static_cast<long>(entry.position));
                entry.position += static_cast<uint64_t>(before - marks.begin());
            }
            char** table_text = nullptr;
            // Without a block for its text the table is skipped: its placeholder byte stays and
            // `shift` is not changed.
            if (cofif_ournewhandle(callback, &table_text, 0) != 0 || table_text == nullptr) continue;
            // Tables pair with placeholders by order. A placeholder beyond the list gets a null
            // table and is replaced by the two line ends alone.
            c_table* table = k < records ? &(*tables)[k] : nullptr;
            extract_text_from_table(callback, table, table_text, file_type, objects, k + 1);
            insert_table_text(callback, text, table_text, entries, k, file_type, &shift);
            cofif_ourdisposehandle(callback, &table_text);
        }
        if (tables) cofif_ourhunlock(callback, reinterpret_cast<char**>(tables));
    }
    cofif_ourdisposehandle(callback, &table_list);

    // From here on only the write decides the result; failures in single tables above are not
    // reported.
    long err = write_output(callback, text, refnum);
    cofif_ourdisposehandle(callback, &text);
    return err;
}

long write_filter(c_cofifdata* document) {
    return text_common::write_main_area(document, write_content_area);
}

}  // namespace plain_text
