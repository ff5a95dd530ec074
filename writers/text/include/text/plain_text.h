// The plain text file writer: the document's main text as one file of the
// engine's 8-bit script text, byte for byte, without a byte-order mark;
// only the line ends follow the output file type ("ttxt" CR, "DOSA" CR LF,
// any other LF). Inline objects become spaces and tables the text of their
// cells, in the order the document lists the cells.
#pragma once

#include <vector>

#include "text/text_common.h"

namespace plain_text {

// Finds the first main-text area and writes it; -50 without one.
long write_filter(c_cofifdata* document);

long write_content_area(host_sel::callback_t callback, c_area* area, c_object** objects, int refnum,
                        unsigned int file_type, c_table** tables);

// Changes the paragraph marks of `text` to the sub-format's line ends: in
// "DOSA" a line feed follows each mark, otherwise the mark becomes a line
// feed. A mark is the CR just before the start of every paragraph but the
// first. 0, or the code of a failed growth (the text is then unchanged).
long writeasperpara(char** text, c_ptobuf** paragraphs, host_sel::callback_t callback,
                    unsigned int file_type);

// The byte positions just after each paragraph mark, in increasing order:
// the starts of every paragraph but the first whose byte before is a CR.
std::vector<long> paragraph_marks(host_sel::callback_t callback, char** text, c_ptobuf** paragraphs);

long extract_text_from_table(host_sel::callback_t callback, c_table* table, char** table_text,
                             unsigned int file_type, c_object** objects, long table_no);
long get_text_from_cells(host_sel::callback_t callback, char** cell_text, c_area* cell_area,
                         unsigned int file_type, c_object** objects, long table_no, Rect* cell_rect);
// Frames `table_text` with the type's line end on both sides and puts it in
// place of the one-byte placeholder of entry `index` (its position plus
// `shift`); -50 when that lies outside the text.
long insert_table_text(host_sel::callback_t callback, char** text, char** table_text, tbuff_rec** table_list,
                       long index, unsigned int file_type, long* shift);

}  // namespace plain_text
