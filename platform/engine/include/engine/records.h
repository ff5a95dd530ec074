// Records of the reading engine's entry nuvik_library_interface. Packed,
// little-endian, 64-bit pointer slots; the byte layout is the interface
// between the engine, the conversion server, the application plug-in and
// the command-line driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mac/errors.h"
#include "mac/utils.h"

#pragma pack(push, 1)

// The options of one conversion (236 bytes): 116 bytes of option fields
// followed by fifteen 8-byte pointer slots.
struct conversion_options {
    uint32_t kind;             // 0: conversion kind and processing-mode bits
    uint32_t adv_options;      // 4: option word 4 (advanced options)
    uint32_t write_options;    // 8: option word 8
    uint32_t word12;           // 12
    uint32_t first_page;       // 16
    uint32_t last_page;        // 20
    uint32_t flags24;          // 24
    uint32_t compression;      // 28: picture compression
    uint32_t resolution;       // 32: picture resolution (dpi)
    uint32_t word36;           // 36
    uint32_t image_type;       // 40: four-character code
    uint8_t byte44;            // 44
    uint8_t byte45;            // 45
    int16_t page_image_scale;  // 46
    uint32_t warnings;         // 48: set by the engine and the writer
    uint32_t colour_space;     // 52: 'RGBf'
    uint32_t client_word;      // 56: first word of the progress block
    uint32_t cancel_selector;  // 60
    uint32_t socket;           // 64
    uint8_t bytes68[16];       // 68
    int16_t res84;             // 84
    int16_t res86;             // 86
    int16_t res88;             // 88
    uint8_t bytes90[2];        // 90
    uint32_t type92;           // 92
    uint32_t type96;           // 96
    uint32_t word100;          // 100
    uint32_t word104;          // 104: option word 104
    uint32_t word108;          // 108
    uint32_t word112;          // 112
    void* slots[15];           // 116: pointer slots (see conversion_slot)
};
static_assert(sizeof(conversion_options) == 236);
static_assert(offsetof(conversion_options, image_type) == 40);
static_assert(offsetof(conversion_options, warnings) == 48);
static_assert(offsetof(conversion_options, cancel_selector) == 60);
static_assert(offsetof(conversion_options, res84) == 84);
static_assert(offsetof(conversion_options, type92) == 92);
static_assert(offsetof(conversion_options, word104) == 104);
static_assert(offsetof(conversion_options, slots) == 116);

namespace conversion_slot {
constexpr int kPictures = 0;        // page pictures handed to the page-image writer
constexpr int kSkippedPages = 1;    // u32 count, then that many u32 page numbers
constexpr int kPassword = 2;        // UTF-16, NUL-terminated
constexpr int kFontList = 3;        // handle of 440-byte Document_fontlist records
constexpr int kSubstFontFirst = 4;  // 4..11: length-prefixed substitution font names
constexpr int kSubstFontLast = 11;
constexpr int kWriteData = 12;  // web-page or spreadsheet record
}  // namespace conversion_slot

// Kind bits of conversion_options::kind.
namespace conversion_kind {
constexpr uint32_t kWordProcessing = 0x1;
constexpr uint32_t kOnlyImages = 0x10;
constexpr uint32_t kPageImages = 0x20;
constexpr uint32_t kPresentation = 0x800000;
constexpr uint32_t kWebPage = 0x8000000;
constexpr uint32_t kSpreadsheet = 0x40000000;
constexpr uint32_t kExtractImages = 0x800;
constexpr uint32_t kExtractText = 0x1000;
constexpr uint32_t kFlowing = 0x4000;
constexpr uint32_t kRetainLayout = 0x8000;
// What the read delivers (the processing options of the kind word).
constexpr uint32_t kGraphics = 0x4;
constexpr uint32_t kTables = 0x8;
constexpr uint32_t kSkipPages = 0x2000;  // a damaged page is left out, not fatal
constexpr uint32_t kPageBreaks = 0x10000;
constexpr uint32_t kProperties = 0x20000;  // the document's summary information
constexpr uint32_t kAnnotations = 0x40000;
constexpr uint32_t kPageToImage = 0x2000000;
constexpr uint32_t kStaticForm = 0x4000000;
// Whether a writer is given form fields as their values in the text (the
// static form) rather than as controls: only the word-processing and
// spreadsheet writers of the package formats make controls of them, and the
// web-page writer in its positioned pages (`kind`, the conversion's kind
// word, asks to keep the layout), where each control stands at its place;
// the others would lose the values. Those keep text set apart from a
// flowing page's flow (a label in a figure) in the flow as well, rather than
// in floating text boxes.
inline bool takes_static_form(const char* writer, size_t length, uint32_t kind) {
    auto starts = [&](const char* p) {
        size_t n = 0;
        while (p[n]) ++n;
        return length >= n && std::char_traits<char>::compare(writer, p, n) == 0;
    };
    if (starts("HTML")) return (kind & kRetainLayout) == 0;
    return !starts("Microsoft Word 2007") && !starts("Microsoft Excel 2007");
}
// Whether the tables read are kept for a presentation writer (`kind`, the
// conversion's kind word, asks for them): the package writer makes slide
// tables of them; the binary one has none, and keeps their cells as text
// boxes instead.
inline bool takes_slide_tables(const char* writer, size_t length, uint32_t kind) {
    constexpr char kPackage[] = "Microsoft PPT 2007";
    constexpr size_t n = sizeof kPackage - 1;
    return (kind & kPresentation) && (kind & kTables) && length >= n &&
           std::char_traits<char>::compare(writer, kPackage, n) == 0;
}
// The reading choices a caller makes when the user changes none of them.
constexpr uint32_t kDefaultReading =
    kGraphics | kTables | kSkipPages | kPageBreaks | kProperties | kAnnotations;
}  // namespace conversion_kind

// The engine record of selectors 2 (read), 3 (write), 4 (dispose) and 6
// (document information): 136 bytes, zero-filled by the caller.
struct nuvik_iorec_block {
    void* file_ref;               // 0: read: source FSRef*; sel 6: the file's FSRef*
    uint32_t reader_piece0;       // 8: read: first word of the reader's engine piece
    uint32_t reader_piece1;       // 12
    uint32_t word16;              // 16
    conversion_options* options;  // 20: read and write; sel 6: enquiry handle (see below)
    uint32_t reader_creator;      // 28
    uint32_t reader_type;         // 32
    uint32_t word36;              // 36
    uint8_t reader_further[8];    // 40: sel 6: the filter record's further bytes
    int64_t reader_id;            // 48: reader's translator number, sign-extended
    void* dest_ref;               // 56: write: destination FSRef*
    uint32_t writer_piece0;       // 64
    uint32_t writer_piece1;       // 68
    uint8_t bytes72[12];          // 72
    uint32_t writer_creator;      // 84
    uint32_t writer_type;         // 88
    uint32_t word92;              // 92
    uint8_t writer_further[8];    // 96: the writer's further file-type bytes
    int64_t writer_id;            // 104: writer's translator number, sign-extended
    void* document;               // 112: read: out, the document; write: in
    void* progress;               // 120: nuvik_progress_fn or null
    void* progress_ref;           // 128: handed back to the progress callback
};
static_assert(sizeof(nuvik_iorec_block) == 136);
static_assert(offsetof(nuvik_iorec_block, options) == 20);
static_assert(offsetof(nuvik_iorec_block, reader_creator) == 28);
static_assert(offsetof(nuvik_iorec_block, reader_id) == 48);
static_assert(offsetof(nuvik_iorec_block, dest_ref) == 56);
static_assert(offsetof(nuvik_iorec_block, writer_creator) == 84);
static_assert(offsetof(nuvik_iorec_block, writer_further) == 96);
static_assert(offsetof(nuvik_iorec_block, writer_id) == 104);
static_assert(offsetof(nuvik_iorec_block, document) == 112);
static_assert(offsetof(nuvik_iorec_block, progress_ref) == 128);

// Selector 6 names the enquiry handle (char**, an equirey_info block) in the
// options slot at offset 20.
// Selector 4 after a conversion: the document at offset 8. After a query:
// the answer block at offset 0 and 0 at offset 8.

// Progress callback of selectors 2 and 3: 0 to go on, non-zero to stop.
using nuvik_progress_fn = long (*)(unsigned long stage, unsigned long value, void* ref);

// Progress stages the engine reports.
namespace nuvik_stage {
constexpr unsigned long kReadStart = 2;
constexpr unsigned long kPageRead = 3;
constexpr unsigned long kPageWritten = 4;
constexpr unsigned long kWriteStart = 5;
constexpr unsigned long kWriteDone = 6;
// Our engine's own: asked from another thread, about ten times a second,
// while a page is being read. The callback must answer at once whether to
// stop (non-zero stops the read within the page), show nothing, and be
// safe to call beside the reading thread's own calls.
constexpr unsigned long kPoll = 7;
}  // namespace nuvik_stage

// Selector 0, translator query. The caller's record:
struct nuvik_query_rec {
    void* folder_ref;  // 0: in: FSRef* of the "Filters" folder; out: count of answer blocks
    int64_t one;       // 8: in: 1; out: the answer block (nuvik_answer_block*)
    void* class_rec;   // 16: in: nuvik_filter_class*; out: the set's reference value
};
static_assert(sizeof(nuvik_query_rec) == 24);

// The class record of the query (36 bytes).
struct nuvik_filter_class {
    uint64_t size16;   // 0: 16
    uint64_t version;  // 8: 0x01050600
    uint32_t creator;  // 16: 'KVtl'
    uint32_t kind;     // 20: 'Xfiw', 'Xfpr'/'Xfdr', 'Xfpw'/'Xfdw', 'Xfir'
    uint8_t zero[12];  // 24
};
static_assert(sizeof(nuvik_filter_class) == 36);

// One file type of a translator (20 bytes).
struct nuvik_file_type {
    uint32_t creator;    // 0
    uint32_t file_type;  // 4
    char extension[4];   // 8: padded with '0'
    uint8_t further[8];  // 12: the whole extension, NUL-padded
};
static_assert(sizeof(nuvik_file_type) == 20);

// One translator (48 bytes).
struct nuvik_translator_info {
    uint32_t word0;          // 0
    uint32_t number;         // 4: translator number (low 16 bits used)
    uint32_t type_count;     // 8
    uint32_t pad12;          // 12
    unsigned char** names;   // 16: type_count length-prefixed names
    uint32_t word24;         // 24
    uint32_t pad28;          // 28
    nuvik_file_type* types;  // 32: type_count file types
    uint32_t build_date;     // 40
    uint32_t build_version;  // 44
};
static_assert(sizeof(nuvik_translator_info) == 48);
static_assert(offsetof(nuvik_translator_info, names) == 16);
static_assert(offsetof(nuvik_translator_info, types) == 32);

// The answer block of selector 0 (36 bytes). The engine owns it; selector 4
// with {answer, 0} and the set's reference releases it.
struct nuvik_answer_block {
    uint32_t word0;                      // 0
    uint8_t piece[20];                   // 4: copied into every filter record
    uint32_t translator_count;           // 24
    nuvik_translator_info* translators;  // 28
};
static_assert(sizeof(nuvik_answer_block) == 36);
static_assert(offsetof(nuvik_answer_block, translator_count) == 24);
static_assert(offsetof(nuvik_answer_block, translators) == 28);

// Kind codes of the query.
namespace nuvik_kind {
constexpr uint32_t kCreator = tvmac_fcc("KVtl");
constexpr uint32_t kImageReaders = tvmac_fcc("Xfir");
constexpr uint32_t kImageWriters = tvmac_fcc("Xfiw");
constexpr uint32_t kDocReaders = tvmac_fcc("Xfdr");
constexpr uint32_t kDocWriters = tvmac_fcc("Xfdw");
constexpr uint32_t kDocReadersAlt = tvmac_fcc("Xfpr");
constexpr uint32_t kDocWritersAlt = tvmac_fcc("Xfpw");
}  // namespace nuvik_kind

// Document information block filled by selector 6 (192 bytes in the 64-bit
// engine), a handle allocated zero-filled by the caller.
struct equirey_text_field {
    uint16_t run_count;   // 0
    uint8_t reserved[2];  // 2
    char* text;           // 4: NUL-terminated bytes
    void* runs;           // 12: handle of (u16 start, u16 font) pairs
};
static_assert(sizeof(equirey_text_field) == 20);

struct equirey_info {
    uint8_t request;              // 0: 1 before an enquiry
    uint8_t file_type_flag;       // 1
    uint8_t complete;             // 2
    uint8_t description;          // 3
    uint32_t lock_type;           // 4: 0 none, 1 user, 2 master, 3 both
    uint32_t restrictions;        // 8
    float pdf_version;            // 12
    float page_width;             // 16
    float page_height;            // 20
    equirey_text_field texts[7];  // 24: producer, created, author, title, subject, keywords, creator
    void* font_list;              // 164: handle of Document_fontlist records
    uint16_t* password;           // 172: UTF-16, NUL-terminated
    void* page_list;              // 180: handle of u32 page numbers
    uint8_t orientation;          // 188
    uint8_t bytes189[2];          // 189
    uint8_t fonts_generated;      // 191
};
static_assert(sizeof(equirey_info) == 192);
static_assert(offsetof(equirey_info, font_list) == 164);
static_assert(offsetof(equirey_info, page_list) == 180);

// Outcomes of selector 6.
namespace nuvik_enquiry {
constexpr long kNotThisReader = tv_err::kNotThisReader;
constexpr long kReadFailedPartly = 65545;
}  // namespace nuvik_enquiry

// Selector 11, database service. The caller's record (the first 40 bytes of
// a zero-filled 136-byte block).
struct nuvik_db_rec {
    int64_t operation;  // 0
    int64_t word1;      // 8: position (add, change) or record size (allocate)
    void* instance;     // 16: nuvik_db_instance*
    void* word3;        // 24: folder, database, address of a database variable, file name
    void* word4;        // 32: record, database to fill, default name, file name
};
static_assert(sizeof(nuvik_db_rec) == 40);

// Database instance record, one per database kind, kept by the caller.
struct nuvik_db_instance {
    uint32_t creator;  // 0: 'KVTL'
    uint32_t kind;     // 4: 'FDFT' or 'PDFT'
    uint32_t open;     // 8: engine's: 1 while the database is open
    uint32_t word12;   // 12: engine's
};
static_assert(sizeof(nuvik_db_instance) == 16);

// The in-memory database (a handle made by operation 13).
struct stationary_database_rec {
    char** records;         // 0: records one after another
    int64_t record_size;    // 8
    int64_t kind;           // 16
    int64_t position;       // 24: the position a delete removes
    char default_name[64];  // 32: NUL-terminated
    int64_t count;          // 96: number of records
};
static_assert(sizeof(stationary_database_rec) == 104);
static_assert(offsetof(stationary_database_rec, position) == 24);
static_assert(offsetof(stationary_database_rec, count) == 96);

namespace nuvik_db_op {
constexpr int64_t kOpen = 1;
constexpr int64_t kClose = 2;
constexpr int64_t kCreate = 3;
constexpr int64_t kSave = 4;
constexpr int64_t kAdd = 6;
constexpr int64_t kChange = 7;
constexpr int64_t kDelete = 9;
constexpr int64_t kRead = 12;
constexpr int64_t kAllocate = 13;
constexpr int64_t kDispose = 14;
constexpr uint32_t kCreatorCode = tvmac_fcc("KVTL");
constexpr uint32_t kFonts = tvmac_fcc("FDFT");
constexpr uint32_t kPresets = tvmac_fcc("PDFT");
constexpr int64_t kFontRecordSize = 264;
constexpr int64_t kPresetRecordSize = 3096;
constexpr long kNoDatabaseFile = 18179;
}  // namespace nuvik_db_op

#pragma pack(pop)

// Selectors of nuvik_library_interface.
namespace nuvik_sel {
constexpr long kQuery = 0;
constexpr long kRead = 2;
constexpr long kWrite = 3;
constexpr long kDispose = 4;
constexpr long kDocumentInfo = 6;
constexpr long kReleaseList = 7;
constexpr long kDatabase = 11;
}  // namespace nuvik_sel

extern "C" {
// The engine's only entry. 0 is success.
using nuvik_entry_fn = long (*)(long selector, void* record, void* ref);
}
