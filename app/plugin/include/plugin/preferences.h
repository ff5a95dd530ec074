// The application preferences file: one resource per record (id 128) in
// "Tessivarox v6.0 Preferences", the records' layouts and their accessors,
// and the application's side of the add-in preferences file.
//
// Records are stored as held in memory (little-endian here). The file is
// written through the resource layer, which writes a temporary file and
// renames it into place, so a failed write leaves the old file whole. The
// password field of 'CVIF' is always written zeroed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mac/files.h"
#include "plugin/core.h"

#pragma pack(push, 1)

struct fa_fnmg_record {  // 'FNMG'
    uint8_t naming1;     // 0
    uint8_t naming2;     // 1
    uint8_t use_utf;     // 2
    uint8_t language;    // 3
    uint8_t reserved[12];
};
static_assert(sizeof(fa_fnmg_record) == 16);

struct fa_fder_record {  // 'FDER'
    FSSpec source;       // 0
    uint8_t r70[2];
    FSSpec third;  // 72
    uint8_t r142[2];
    FSSpec destination;  // 144
    uint8_t r214;
    uint8_t source_as_destination;  // 215
    uint8_t add_recursively;        // 216
    uint8_t add_recursively_drop;   // 217
    uint8_t add_recur_folder;       // 218
    uint8_t r219[13];
};
static_assert(sizeof(fa_fder_record) == 232);
static_assert(offsetof(fa_fder_record, destination) == 144 &&
              offsetof(fa_fder_record, source_as_destination) == 215);

struct fa_othr_record {           // 'OTHR'
    FSSpec log_file;              // 0
    unsigned char font1[64];      // 70
    unsigned char font2[64];      // 134
    int16_t font_size2;           // 198
    int16_t font_size3;           // 200
    uint8_t show_status;          // 202
    uint8_t exceptions1;          // 203
    uint8_t exceptions0;          // 204
    uint8_t show_alerts;          // 205
    uint8_t update_log;           // 206
    uint8_t add_after_preview;    // 207
    uint8_t list_options_in_log;  // 208
    uint8_t show_pdf_conv_tip;    // 209
    uint8_t faxed_tip;            // 210
    uint8_t sync_tip;             // 211
    uint8_t parallel;             // 212
    uint8_t r213;
};
static_assert(sizeof(fa_othr_record) == 214);
static_assert(offsetof(fa_othr_record, font_size2) == 198 && offsetof(fa_othr_record, parallel) == 212);

struct fa_npre_record {                // 'NPRE'
    int16_t width, height, left, top;  // 0
    int32_t panes;                     // 8
    uint8_t columns1[18];              // 12
    uint8_t columns2[8];               // 30
    int32_t pane_height;               // 38
};
static_assert(sizeof(fa_npre_record) == 42);

struct fa_prvd_record {  // 'PRVD'
    uint8_t native_prev, text_grph, upto_page, r3;
    int32_t num;  // 4
    uint8_t r8[2];
};
static_assert(sizeof(fa_prvd_record) == 10);

struct fa_conversion_info {                                                                        // 'CVIF'
    uint32_t conv_kind;                                                                            // 0
    uint8_t text, table, graphics, docinfo, annot, page_break, all_pages, page_range, skip_pages;  // 4..12
    uint8_t img_resolution;                                                                        // 13
    uint8_t antialiasing;                                                                          // 14
    uint8_t copressionSupported;                                                                   // 15
    uint8_t resolutionSupported;                                                                   // 16
    uint8_t maintain_resolution;                                                                   // 17
    uint8_t maintain_loc;                                                                          // 18
    uint8_t only_img_hi_resolution;                                                                // 19
    uint8_t only_img_low_resolution;                                                               // 20
    uint8_t ios_flag;                                                                              // 21
    uint8_t app_open_flag;                                                                         // 22
    uint8_t r23[2];
    uint8_t scale_to_fit;              // 25
    int16_t scale_to_fit_value;        // 26
    uint32_t more_adv_opt;             // 28
    uint32_t adv_opt;                  // 32
    uint32_t write_options;            // 36
    int32_t add_nav;                   // 40
    int32_t align_nav;                 // 44
    uint32_t image_type;               // 48
    int32_t compression;               // 52
    int32_t resolution;                // 56
    int32_t web_page_index;            // 60
    int32_t spreadsheet_index;         // 64
    int32_t document_index;            // 68
    int32_t page_image_index;          // 72
    int32_t only_images_index;         // 76
    int32_t start_page;                // 80
    int32_t end_page;                  // 84
    int32_t processing_type;           // 88
    int32_t page_image_dpi;            // 92
    int32_t only_images_dpi;           // 96
    int32_t page_image_compression;    // 100
    int32_t only_images_compression;   // 104
    int32_t year;                      // 108
    int32_t presentation_index;        // 112
    int32_t presentation_resolution;   // 116
    int32_t lock_type;                 // 120
    uint32_t tfl_options;              // 124
    int32_t word_resolution;           // 128
    int32_t only_img_processing;       // 132
    int32_t conv_preset;               // 136
    int32_t batch_conv_preset;         // 140
    uint32_t option_settings;          // 144
    uint32_t ios_option;               // 148
    unsigned char sheet_name[256];     // 152
    unsigned char cust_curr[256];      // 408
    unsigned char password[256];       // 664: always zero (see fa_get_set_Pref_password)
    unsigned char substitute[8][256];  // 920: English, Japanese, trad. Chinese, simpl. Chinese, Korean,
                                       // symbol, Greek, Russian
};
static_assert(sizeof(fa_conversion_info) == 2968);
static_assert(offsetof(fa_conversion_info, scale_to_fit_value) == 26);
static_assert(offsetof(fa_conversion_info, ios_option) == 148);
static_assert(offsetof(fa_conversion_info, password) == 664);
static_assert(offsetof(fa_conversion_info, substitute) == 920);

#pragma pack(pop)

constexpr const char* k_preferences_file_name = "Tessivarox v6.0 Preferences";

// The records of the core record (null when absent).
fa_fnmg_record* fa_fnmg(fa_core_handle data);
fa_fder_record* fa_fder(fa_core_handle data);
fa_othr_record* fa_othr(fa_core_handle data);
fa_npre_record* fa_npre(fa_core_handle data);
fa_prvd_record* fa_prvd(fa_core_handle data);
fa_conversion_info* fa_cvif(fa_core_handle data);

// Reads the file into the core record: 0, 17985 (a record missing, short
// or of another size: nothing installed) or the file's error.
long fa_read_in_preferences(fa_core_handle data, const FSSpec* spec);
// Installs the default records; logname names the conversion log beside
// the application. 0 or 16384.
long fa_use_default_preferences(fa_core_handle data, const unsigned char* logname);
// Writes every record the core record holds; the first failure is the
// result (-34 when the volume is known to lack room).
long fa_write_out_preferences(fa_core_handle data, const FSSpec* spec, bool flag);

// The accessors: set copies the arguments into the record, get the reverse.
long fa_get_filenaming_preference(fa_core_handle data, long type);
void fa_set_filenaming_preference(fa_core_handle data, long type, bool value);
void fa_get_set_show_use_utf(fa_core_handle data, uint8_t* show, bool set);
void fa_get_set_use_language(fa_core_handle data, int32_t* language, bool set);
void fa_get_folder_preference(fa_core_handle data, long type, FSSpec* spec, uint8_t* source_as_dest,
                              uint8_t* recursive, uint8_t* recursive_drop, uint8_t* recur_folder);
void fa_set_folder_preference(fa_core_handle data, long type, const FSSpec* spec, bool source_as_dest,
                              bool recursive, bool recursive_drop, bool recur_folder);
long fa_get_set_preference_font_size(fa_core_handle data, long index, long size, bool set);
long fa_get_set_preference_converion_log(fa_core_handle data, FSSpec* spec, bool set);
void fa_get_set_show_conversion_status(fa_core_handle data, uint8_t* show, bool set);
uint8_t fa_get_set_exceptions_preference(fa_core_handle data, long type, bool set, bool flag);
void fa_get_set_show_alert(fa_core_handle data, uint8_t* show, bool set);
void fa_get_set_other_options(fa_core_handle data, uint8_t* setting, uint8_t* parallel, bool set);
void fa_get_set_updateconversionlog(fa_core_handle data, uint8_t* show, bool set);
void fa_get_set_AddFileAfterPreview(fa_core_handle data, uint8_t* show, bool set);
void fa_get_set_listconversion_opt_in_log(fa_core_handle data, uint8_t* show, bool set);
void fa_get_set_show_PDF_conv_tip(fa_core_handle data, uint8_t* show_tip, uint8_t* faxed_tip,
                                  uint8_t* sync_tip, bool set);
void fa_get_set_window_size_position(fa_core_handle data, int32_t* width, int32_t* height, int32_t* left,
                                     int32_t* top, bool set);
void fa_get_set_window_panes(fa_core_handle data, int32_t* setting, bool set);
void fa_get_set_column_sizes(fa_core_handle data, uint8_t* bytes, bool type, bool set);
void fa_get_set_conversion_pan_height(fa_core_handle data, int32_t* height, bool set);
void fa_get_set_prev_doc_pref(fa_core_handle data, uint8_t* native_prev, uint8_t* text_grph,
                              uint8_t* upto_page, int32_t* num, bool set);
void fa_get_set_conv_kind(fa_core_handle data, uint32_t* conv_kind, bool set);
void fa_get_set_tfl_settings_options(uint32_t* tfl_options, bool set);
void fa_get_set_conv_word_processing(fa_core_handle data, uint8_t* text, uint8_t* table, uint8_t* graphics,
                                     int32_t* num, bool set);
void fa_get_set_word_processing_type_options(fa_core_handle data, uint8_t* page_break, uint8_t* docinfo,
                                             uint8_t* annot, int32_t* num, int32_t* word_resolution,
                                             bool set);
void fa_get_set_wp_image_options(fa_core_handle data, uint32_t* image_type, int32_t* resolution,
                                 int32_t* compression, uint8_t* maintain_resolution, bool set);
void fa_get_set_word_processing_advance_options(fa_core_handle data, uint32_t* adv, uint32_t* more_adv,
                                                bool set);
void fa_get_set_advance_conv_only_images(fa_core_handle data, int32_t* processing, uint8_t* hi, uint8_t* low,
                                         bool set);
void fa_get_set_conv_page_image(fa_core_handle data, int32_t* index, int32_t* dpi, int32_t* compression,
                                uint8_t* antialiasing, bool set);
void fa_get_set_resol_compre_pref(fa_core_handle data, uint8_t* compression_supported,
                                  uint8_t* resolution_supported, bool set);
void fa_get_set_conv_only_images(fa_core_handle data, int32_t* index, uint8_t* resolution, int32_t* dpi,
                                 int32_t* compression, bool set);
void fa_get_set_conv_presentation_option(fa_core_handle data, int32_t* index, uint8_t* maintain_loc,
                                         bool set);
void fa_get_set_conv_write_options(fa_core_handle data, int32_t* index, uint32_t* write_options,
                                   int32_t* add_nav, int32_t* align_nav, unsigned char* sheet_name, bool set);
void fa_get_set_formulas_options(fa_core_handle data, uint32_t* write_options, unsigned char* cust_curr,
                                 int32_t* year, bool set);
void fa_get_set_conv_pages(fa_core_handle data, uint8_t* all_pages, int32_t* start, int32_t* end,
                           uint8_t* skip, bool set);
void fa_get_set_wp_page_image_options(fa_core_handle data, uint8_t* antialias, uint8_t* scale_to_fit,
                                      int32_t* scale_value, bool set);
void fa_get_set_conv_preset(fa_core_handle data, int32_t* preset, int32_t* batch_preset, bool set);
void fb_set_get_ios_open_file_option_at_pref(fa_core_handle data, uint32_t* ios_option, uint8_t* ios_flag,
                                             uint8_t* app_open_flag, bool set);
long fa_get_number_of_bookmarks(fa_core_handle data);
void fa_get_bookmarks(fa_core_handle data, FSSpec* spec, long location);
long fa_add_bookmarks(fa_core_handle data, const FSSpec* spec);
void fa_delete_bookmarks(fa_core_handle data, long location, bool dispose);
// The words of a new entry from the default settings: the option word
// (kind, processing and choice bits), the advanced word and the writer word.
uint32_t fa_get_conversion_settings(const fa_conversion_info& d);
uint32_t fa_get_advance_conversion_settings(const fa_conversion_info& d);
uint32_t fa_get_write_filter_options(const fa_conversion_info& d);
// The writer index the default kind chooses (-1 none) and its object type.
long fa_get_destination_type(fa_core_handle data, uint32_t* object_type);

// --- the add-in preferences file ----------------------------------------------
// Creates "TessivaroxAddIn Prefv6.0" in the maker's preferences folder with
// its defaults when it does not exist; an existing file is never changed.
void fa_create_addin_preferences(const FSSpec* app_spec, const fa_conversion_info* conversion_info);
// Rewrites the application folder of an existing file.
void fa_resore_application_path();
// UTF-16 units before the first 0 (at most max).
long lstrlen(const uint16_t* text, long max = 806);
