// The application plug-in's state: the core record that the main
// application holds only as a token, the version resource, the reading
// engine's entry and the plug-in's small system routines.
//
// Errors are long codes, 0 for success. The core record is a relocatable
// block owned by the plug-in for the life of the process; the application
// holds the runtime's token for it and hands it back as `data`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/records.h"
#include "mac/errors.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "plugin/filter_list.h"

#pragma pack(push, 1)

// The version resource 'VInf' 128, in host order once loaded.
struct fa_vinf_record {
    uint16_t version;             // 0
    uint16_t reserved[4];         // 2
    uint8_t font_flag;            // 10
    uint8_t reserved11;           // 11
    uint32_t creator;             // 12: creator of the filter query
    uint32_t kind_readers;        // 16: kind code for list type 2
    uint32_t kind_writers;        // 20: type 3
    uint32_t kind_image_readers;  // 24: type 0
    uint32_t kind_image_writers;  // 28: type 1
};
static_assert(sizeof(fa_vinf_record) == 32);
static_assert(offsetof(fa_vinf_record, font_flag) == 10 && offsetof(fa_vinf_record, creator) == 12);

// The drag block of the core record.
struct fa_drag_block {
    FSSpec drop_location;      // 0
    uint8_t pad70[2];          // 70
    char** rectangles;         // 72
    int16_t drop_areas[2][4];  // 80
    int32_t window;            // 96: the window's token
    uint32_t install_ticks;    // 100
    int16_t start[2];          // 104
    uint8_t status;            // 108
    uint8_t zone;              // 109
    uint8_t pad110[2];         // 110
};
static_assert(sizeof(fa_drag_block) == 112);
static_assert(offsetof(fa_drag_block, rectangles) == 72 && offsetof(fa_drag_block, window) == 96);

// The core record. Handles are 8-byte slots, each on an 8-byte boundary;
// the engine's reference of the conversion under way follows the sixteen
// words of the conversion area.
struct fa_core_record {
    char** filters[4];             // 0: per list type 0..3
    char** conversion_list;        // 32: entries sorted by id; null when empty
    char** batch_entry;            // 40: one entry
    uint32_t conversion_area[16];  // 48
    void* current_reference;       // 112
    void* list_references[4];      // 120: the engine's reference of each list
    char** saved_rules[2];         // 152
    char** fnmg;                   // 168
    char** fder;                   // 176
    char** rules[2];               // 184
    char** bookmarks;              // 200
    char** translators_spec;       // 208: FSSpec of the last queried folder
    char** othr;                   // 216
    char** npre;                   // 224
    void* document;                // 232: the engine's document of the last read
    fa_drag_block drag;            // 240
    uint8_t add_flags;             // 352: 0x01 duplicate met, 0x10 unsupported met
    uint8_t pad353[3];             // 353
    uint32_t chosen_type[2];       // 356
    uint8_t pad364[4];             // 364
    char** prvd;                   // 368
    char** cvif;                   // 376
    conversion_options* options;   // 384
    FSRef* destination;            // 392
    uint8_t graphics_output;       // 400
    uint8_t pad401;                // 401
    FSSpec source;                 // 402
    FSSpec second;                 // 472
    uint32_t magic;                // 542: k_core_magic while alive
    uint8_t pad546[6];             // 546
};
static_assert(sizeof(fa_core_record) == 552);
static_assert(offsetof(fa_core_record, list_references) == 120);
static_assert(offsetof(fa_core_record, drag) == 240);
static_assert(offsetof(fa_core_record, add_flags) == 352);
static_assert(offsetof(fa_core_record, prvd) == 368 && offsetof(fa_core_record, cvif) == 376);
static_assert(offsetof(fa_core_record, source) == 402);

#pragma pack(pop)

constexpr uint32_t k_core_magic = 0x4B56434Fu;  // "KVCO"
using fa_core_handle = fa_core_record**;

// Result codes of the plug-in.
enum : long {
    k_fa_reported = 10000,  // failed, and the user has been told
    k_fa_memory = tv_err::kNoMemory,
    k_fa_cancelled = tv_err::kCancelled,
    k_fa_engine_lost = tv_err::kServerGone,
    k_fa_bad_preferences = 17985,
    k_fa_log_unusable = 1149,
    k_fa_duplicate = 1150,
    k_fa_no_engine = 1151,
    k_fa_unsupported = 1152,
    k_fa_again = 1162,
    k_fa_engine_not_loadable = tv_err::kEngineNotBound,
};

// Globals beside the core record.
extern fa_core_handle gCoreHandle;
extern int32_t gCoreToken;
extern int32_t gMainWindow;
extern uint8_t gbackground;
extern fa_vinf_record** gfa_vinc_info;
extern uint8_t gfonttypeflag;
extern nuvik_entry_fn g_nuvik_entry;

// The core record behind a token, or null (0, unknown, released, or not a
// live core record).
fa_core_handle fa_core_from_token(int32_t data);

// Opens "Tessivarox v6.0.rsrc" (read-only, for the process) and loads
// 'VInf' 128. 16384 when the resource cannot be had. `debug` opens the
// file of the source tree's build folder instead.
long fa_init_app(bool debug);
long fa_get_application_version();
long fa_get_font_flag();

// Makes the core record and the batch entry and registers the record;
// answers its token, 0 when no memory. filename is not used.
int32_t fa_init_core_handle(const unsigned char* filename, int32_t window);
// Releases the engine's lists and the conversion list; the core record,
// the filter lists and the batch entry stay.
void fa_quit(fa_core_handle data);
void fa_set_flag_during_add(fa_core_handle data, bool flag);
void fa_set_background_flag(bool flag);

// The application's own file (the running program), and the folder that
// holds it (the engine, its Filters and Resources sit there; "" when it
// cannot be found).
bool fa_get_default_app_fsspec(FSSpec* spec);
std::string fa_app_folder();
// The Documents folder, or its child "Tessivarox Conversion" (made when
// missing; dupFNErr when it existed) for dest_fldr.
long fa_get_default_fsspec(FSSpec* spec, bool dest_fldr);
bool fa_check_if_file_is_same(const FSSpec* a, const FSSpec* b);
// An FSSpec; any error, a missing file included, gives false.
bool fa_newfolderitem_spec(short vol, long dir, const unsigned char* name, FSSpec* spec);
// Sets or clears write permission (the lock attribute) of a file.
long fa_lock_unlock_folder(const FSSpec* spec, bool lock);
bool fa_check_if_japanese_character(const char* data, long index);
// The document-kind text for a file type and creator; false when unknown.
bool fa_getdocumentkindstring(short vrefnum, uint32_t file_type, uint32_t creator, unsigned char* kind);
// The path an FSSpec names ("" when it names nothing).
bool fa_spec_path(const FSSpec* spec, char* path, size_t size);
bool fa_spec_from_path(const char* path, FSSpec* spec);

// Text of a script encoding to Unicode, as seven words: converter, output
// format, source encoding, input length, output length, input and output
// handles.
struct fa_text_convert_rec {
    void* converter;
    uint32_t format;
    uint32_t encoding;
    long in_length;
    long out_length;
    Handle input;
    Handle output;
};
long init_script_to_utf8(fa_text_convert_rec* rec);
long convert_script_to_UTF8(fa_text_convert_rec* rec);
void dispose_script_to_utf8(fa_text_convert_rec* rec);

// The reading engine "Nuvik.bundle" beside the application: 0, -43 when
// missing, -4960 when it cannot be loaded. Loaded once per process.
long load_nuvik_bundle();
// Tests bind an entry that is already in the process.
void fa_bind_engine_entry(nuvik_entry_fn entry);

// The filter lists of the core record.
long fa_call_read_plugins(fa_core_handle data, const unsigned char* foldername, short type);
long fa_count_the_number_of_filter_supported(fa_core_handle data, short type);
long fa_count_the_number_of_PPT_filter_supported(fa_core_handle data, int32_t* index);
long fa_count_of_web_page_type_supported(fa_core_handle data, int32_t* index);
long fa_count_of_spread_sheet_type_supported(fa_core_handle data, int32_t* index);
void fa_retrieve_application_name(fa_core_handle data, short type, long index, unsigned char* name);
fa_filters_record** fa_filter_list(fa_core_handle data, short type);

// Shows the alert of a code (see alerts.cpp); nothing while the background
// flag is set, for 0 and for 17952.
void fa_display_alert(long code);
// The alert id a code shows (0 for none).
short fa_alert_id_for_code(long code);
