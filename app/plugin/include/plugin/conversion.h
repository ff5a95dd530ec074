// One conversion of a listed file: the options record handed to the reading
// engine, the in-process steps (open for reading, read, open for writing,
// write, dispose, page preview), and what the last conversion left for the
// application (the skipped pages and the warning bits), which the server
// client fills the same way.
//
// Only one conversion runs at a time: the application serialises them. The
// conversion under way lives in the core record (source and second file,
// conversion area, engine reference, options record, destination reference,
// the document of the read).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/records.h"
#include "mac/files.h"
#include "plugin/core.h"
#include "plugin/entries.h"

// Words of the core record's conversion area.
namespace fa_area {
constexpr int kCreator = 0;
constexpr int kFileType = 1;
constexpr int kFurther = 2;  // 2 and 3: the 8 further file-type bytes
constexpr int kPiece = 4;    // 4 and 5: the first two words of the engine piece
constexpr int kTranslator = 6;
constexpr int kDocument = 7;  // non-zero while a read's document is held
}  // namespace fa_area

// The skipped pages of the last conversion as "3,7,9" (NUL-terminated) and
// its warning bits.
constexpr size_t k_skip_page_text_size = 1000;
extern char skip_page_sring[k_skip_page_text_size];
extern uint32_t g_warnings;

// Sets n bytes to 0; nothing for n <= 0.
void clear_string(void* buffer, long n);

// Fills skip_page_sring from a list of page numbers: decimal, separated by
// "," without blanks. A number that would not fit whole is left out with
// all after it, so the text never ends inside a number.
void fa_skip_pages_text(const uint32_t* pages, size_t count);

// --- the options record ------------------------------------------------------
// Builds the record of the list entry with that id (the first entry for an
// id not in the list) and keeps it in the core record, replacing one left
// there. 0, 16384 when it cannot be allocated, -50 for an empty list.
long fa_create_file_options(fa_core_handle data, int32_t id);
// The same for the batch entry (id -1) or a list entry.
long fa_build_conversion_options(fa_core_handle data, const fa_plug_in_info* entry, bool batch,
                                 conversion_options** out);
// The font list of the entry's document information (borrowed: the entry
// owns it) and the eight default substitution fonts of the conversion
// settings, each a new length-prefixed, NUL-terminated block.
void fa_set_sub_fonts_in_conv_option(fa_core_handle data, int32_t id, conversion_options* options);
// The write-time adjustment of the option, advanced and image-type words.
void set_options_for_presentation_write(conversion_options* options);
// Frees what the record owns (password, substitution fonts, a skipped-pages
// list, picture objects) and the record; null is fine. The font list is the
// entry's and stays.
void fa_dispose_conversion_options(conversion_options* options);

// --- the in-process steps ---------------------------------------------------
// Prepares the conversion of a list entry (or the batch entry): the source,
// the reader, the options record. same is true when the writer writes the
// very type that the reader reads (nothing to convert).
long fa_open_before_read(fa_core_handle data, int32_t id, bool* same, FSSpec* source_spec, bool batch);
// Reads the source with the engine; the engine's answer.
long fa_read_file(fa_core_handle data, bool full_to_retain);
// Prepares the write into dest_spec (which exists already).
long fa_open_before_write(fa_core_handle data, const FSSpec* dest_spec, int32_t id, bool batch);
// Writes the document of the read and, on success, disposes of it. Frees
// the options record and the destination reference either way. The answer
// is fa_write_answer's (the engine's codes kept whole).
long fa_write_file(fa_core_handle data);
// Lets the document of the read go (after a failed write, or when the
// application abandons a conversion).
void fa_dispose_data_during_convert(fa_core_handle data);
// After a page-image read of the batch entry: the page picture as the file
// "tmpImg.jpg" in the maker's preferences folder. Answers the picture's size
// (0 when the read made none; file_spec is then untouched) and disposes of
// the document and the options record.
long fa_preview_code(fa_core_handle data, long* size, FSSpec* file_spec);
// Lets go of everything a conversion under way holds (at quit).
void fa_release_conversion(fa_core_handle data);
