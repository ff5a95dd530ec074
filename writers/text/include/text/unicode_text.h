// The Unicode text file writer: the document's main text as one UTF-16 or
// UTF-8 file with a byte-order mark, Windows or Mac line ends, inline
// objects as spaces and tables as the text of their cells.
#pragma once

#include "text/text_common.h"

namespace unicode_text {

// The writer's whole job on a locked document: finds the first main-text
// area and writes it. 0, the first failure, or -50 without a main-text
// area (nothing is written then).
long write_filter(c_cofifdata* document);

// Writes `area` as the whole output file. Nothing reaches the fork unless
// the text was assembled; returns 0 or the first failure.
long write_content_area(host_sel::callback_t callback, c_area* area, c_object** objects, int refnum,
                        unsigned int file_type, c_table** tables);

// Sets the converted position of the first `count` entries: the k-th
// placeholder unit of the converted text, kNotFound when there are fewer.
long fill_new_tbuffindex(host_sel::callback_t callback, tbuff_rec** table_list, long count,
                         char** converted_text, unsigned int file_type);

// Appends the text of every cell of `table` (null: none) in grid reading
// order to `table_text`.
long extract_text_from_table(host_sel::callback_t callback, c_table* table, char** table_text,
                             unsigned int file_type, c_object** objects, long table_no);

// Fills the empty `cell_text` with one cell's text, objects blanked,
// converted for the sub-format; returns the conversion's result.
long get_text_from_cells(host_sel::callback_t callback, char** cell_text, c_area* cell_area,
                         unsigned int file_type, c_object** objects, long table_no, Rect* cell_rect);

// Frames `table_text` with a line end before and after and puts it in
// place of the placeholder of entry `index`; `shift` counts the bytes
// earlier tables added and grows by this one. An entry whose placeholder
// was not found, or lies outside the text, gives -50 and inserts nothing.
long insert_table_text(host_sel::callback_t callback, char** text, char** table_text, tbuff_rec** table_list,
                       long index, unsigned int file_type, long* shift);

}  // namespace unicode_text
