// Conversion-list entries: the record of one listed file, the list sorted
// by id and the batch entry, file recognition, adding and removing files,
// and the per-file settings.
//
// Lookups of an id that is not in the list answer 0 (getters through the
// selector table) or change nothing (setters). The id -1 names the batch
// entry where a call says so, and then only reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mac/files.h"
#include "plugin/core.h"

#pragma pack(push, 1)
// In memory only: fields in their order, each on its natural boundary.
struct fa_plug_in_info {
    int32_t unique_id;                       // 0
    FSSpec file_spec;                        // 4
    uint8_t pad74[2];                        // 74
    int32_t source_filter_index;             // 76
    uint32_t source_object_type;             // 80: 'WP' or 'GR'
    int32_t dest_filter_index;               // 84
    uint32_t img_type;                       // 88
    uint32_t img_compression;                // 92
    uint32_t img_resolution;                 // 96
    int32_t page_image_scale;                // 100
    uint32_t options;                        // 104
    uint32_t adv_options;                    // 108
    uint32_t write_options;                  // 112
    uint32_t tfl_options;                    // 116
    uint32_t more_adv_options;               // 120
    uint32_t object_type;                    // 124
    int32_t start_page;                      // 128
    int32_t end_page;                        // 132
    int32_t doc_menu;                        // 136
    int32_t presentation_menu;               // 140
    int32_t web_page_menu;                   // 144
    int32_t page_image_menu;                 // 148
    int32_t only_image_menu;                 // 152
    int32_t spreadsheet_menu;                // 156
    uint32_t page_image_compression;         // 160
    uint32_t page_image_resolution;          // 164
    uint32_t only_image_compression;         // 168
    uint32_t only_image_resolution;          // 172
    int32_t num_of_pages;                    // 176
    int32_t preset_index;                    // 180
    int32_t batch_preset_index;              // 184
    uint32_t lock_type;                      // 188
    unsigned char password[256];             // 192: the entry's own; empty unless set for it
    unsigned char sheet_name[256];           // 448
    char** doc_info;                         // 704: equirey_info handle, owned
    unsigned char substitute_fonts[8][256];  // 712
};
#pragma pack(pop)
static_assert(sizeof(fa_plug_in_info) == 2760);
static_assert(offsetof(fa_plug_in_info, num_of_pages) == 176);
static_assert(offsetof(fa_plug_in_info, password) == 192);
static_assert(offsetof(fa_plug_in_info, doc_info) == 704);

constexpr uint32_t k_object_wp = 0x5750;  // 'WP'
constexpr uint32_t k_object_gr = 0x4752;  // 'GR'

// What file recognition tells its caller.
struct fa_enquiry_data {
    int32_t outcome;     // the engine's last answer (the page count)
    uint32_t lock_type;  // the handle's lock type after the enquiry
    char** info;         // the enquiry handle (equirey_info), caller frees
};

// --- file recognition ------------------------------------------------------
long fa_check_if_type_exists(fa_filters_record** list, const FSSpec* spec, unsigned char* name,
                             void* reference, uint32_t kind, fa_enquiry_data* enquiry,
                             const unsigned char* password);
long fa_check_if_type_is_same(fa_filters_record** list, const FSSpec* spec, unsigned char* name);
long fa_check_if_ext_exists(fa_filters_record** list, const FSSpec* spec, unsigned char* name);
bool fa_check_if_not_text(const FSSpec* spec);
void fa_check_with_each_filter(fa_filters_record** list, const FSSpec* spec, unsigned char* name,
                               void* reference, long* index, uint32_t kind, fa_enquiry_data* enquiry,
                               const unsigned char* password);
// The file's type and creator; there are none on this system (0), and the
// call fails for a file that does not exist or is not a regular file.
long fa_get_finder_info(const FSSpec* spec, uint32_t* type, uint32_t* creator);
// Asks the engine (selector 6) about one record of a list; the handle is
// the enquiry record, the password (UTF-8, length-prefixed) is copied into
// it as UTF-16 and wiped again after the call.
long fa_ask_engine(const fa_filters_record* record, const FSSpec* spec, void* reference, char** info,
                   const unsigned char* password);

// --- the lists ---------------------------------------------------------------
long fa_entry_count(fa_core_handle data);
fa_plug_in_info* fa_entry_at(fa_core_handle data, long position);
fa_plug_in_info* fa_batch_entry(fa_core_handle data);
// The entry of an id (the batch entry for -1 when batch_for_minus_one), or null.
fa_plug_in_info* fa_find_entry(fa_core_handle data, int32_t id, bool batch_for_minus_one = false);
bool get_info_index_from_uniqueid(fa_core_handle data, int32_t id, long* index);
int64_t fa_get_listindex_from_id(fa_core_handle data, int32_t id, short selector);
bool fa_check_if_file_exists(fa_core_handle data, const FSSpec* spec);

long fa_create_unique_id(fa_core_handle data, const FSSpec* spec, unsigned char* appname,
                         unsigned char* destappname, int32_t* id, int32_t* dest_index, int32_t* num_of_pages,
                         int32_t* lock_type);
void fa_delete_items_from_list(fa_core_handle data, int32_t id);
void fa_change_dest_plugin_index(fa_core_handle data, int32_t id, int32_t index, bool batch);
void fa_set_object_type(fa_core_handle data, uint32_t obj, int32_t id);

// --- per-file settings -------------------------------------------------------
void fa_get_conversion_kind(fa_core_handle data, uint32_t* conv_kind, int32_t id);
void fa_get_text_graphics_setting(fa_core_handle data, uint8_t* text, uint8_t* table, uint8_t* graphics,
                                  uint8_t* img_resolution, int32_t id);
void fa_get_set_PageImage_compression_resolution_options(fa_core_handle data, int32_t* resolution,
                                                         int32_t* compression, int32_t* scale, int32_t id,
                                                         bool set);
void fa_get_set_OnlyImage_compression_resolution_options(fa_core_handle data, int32_t* resolution,
                                                         int32_t* compression, uint8_t* img_resolution,
                                                         int32_t id, bool set);
void fa_get_pages_setting(fa_core_handle data, uint8_t* all_pages, int32_t* start, int32_t* end, int32_t id,
                          uint8_t* skip_pages);
void fa_set_pages_setting(fa_core_handle data, int32_t start, int32_t end, int32_t id, bool skip_pages);
void fa_get_conv_menu_index(fa_core_handle data, int32_t* doc, int32_t* page_image, int32_t* only_image,
                            int32_t* presentation, int32_t* web_page, int32_t* spreadsheet, int32_t id);
void fa_set_conv_menu_index(fa_core_handle data, int32_t doc, int32_t page_image, int32_t only_image,
                            int32_t presentation, int32_t web_page, int32_t spreadsheet, int32_t id);
void fa_set_conversion_type(fa_core_handle data, bool word_processing, bool each_page_image, bool only_images,
                            bool presentation, bool web_page, int32_t id);
void fa_get_set_conversion_options(fa_core_handle data, uint32_t* options, uint32_t* adv, uint32_t* write,
                                   uint32_t* tfl, int32_t* img_type, int32_t* compression, int32_t* dpi,
                                   int32_t id, bool set);
void fa_get_set_conversion_preset(fa_core_handle data, int32_t* preset, int32_t* batch, int32_t id, bool set);
void fa_set_get_more_adv_option(fa_core_handle data, uint32_t* more, int32_t id, bool set);
void fa_get_sheet_name(fa_core_handle data, unsigned char* sheet, int32_t id, bool set);
// Appends the entry's page list as ranges ("1-3, 5") to text (NUL-terminated,
// of `size` bytes); type 1 or 0 by the orientation flag, -1 without
// document information. Works on gCoreHandle.
void fa_get_pages_orientation_info(int32_t id, int32_t* type, char* text, size_t size);
void fa_set_conv_settings_for_preview(fa_core_handle data, int32_t start, int32_t end, int32_t zoom);

// Frees an enquiry record and all it owns; null is fine.
void DisposeEnquireyHandle(Handle info);
