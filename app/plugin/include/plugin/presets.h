// The preset database: named sets of conversion settings kept by the engine
// (kind 'PDFT') and held in memory while the application works on them
// (g_stnry_preset_pref, loaded and saved by init_dispose_stnry_db).
//
// Every accessor does nothing when the database is not loaded. An index
// must be below the number of presets (adding accepts the number itself);
// one outside is refused here rather than read or written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/core.h"
#include "plugin/preferences.h"

#pragma pack(push, 1)
struct fa_preset_record {
    unsigned char name[128];      // 0: length-prefixed, NUL-padded
    fa_conversion_info settings;  // 128
};
#pragma pack(pop)
static_assert(sizeof(fa_preset_record) == 3096);
static_assert(offsetof(fa_preset_record, settings) == 128);

// flag true sets, false gets.
void fa_set_get_preset_at_stnry_db(unsigned char* preset_name, const char* name, int32_t index, bool flag);
void fa_get_totalno_preset_stnry_db(int32_t* count);
void fb_remove_preset_at_stnry_db(int32_t index);
void fb_set_get_preset_info_at_stnry_db(uint32_t* conversion_kind, int32_t* doc_write_index,
                                        int32_t* spread_sheet_dest_index, int32_t* presentation_index,
                                        int32_t* web_page_dest_index, int32_t* page_image_index,
                                        int32_t* image_index, int32_t* processing_type, int32_t index,
                                        bool flag);
void fb_set_get_preset_options_at_stnry_db(uint32_t* option_settings, uint32_t* wp_advanced_options,
                                           uint32_t* wp_more_advanced_options, uint32_t* write_options,
                                           uint32_t* tfl_options, int32_t index, bool flag);
// text, table, graphics, docinfo, annot, page_break, all_pages, page_range,
// skip_pages_flag, antialiasing.
void fb_set_get_preset_otherinfo_at_stnry_db(uint8_t* flags[10], int32_t index, bool flag);
// img_resolution, compression_supported, resolution_supported,
// maintain_img_resolution, pres_maintain_location, only_img_hi_resolution,
// only_img_low_resolution, ff_scale_to_fit_image; then the scaling value.
void fb_set_get_preset_otherinfo1_at_stnry_db(uint8_t* flags[8], int32_t* ff_image_scaling_value,
                                              int32_t index, bool flag);
// html_nav_link_pos, html_align_links, image_type, compression_val,
// resolution_val, pageimage_resolution, onlyimage_resolution, only_img_processing.
void fb_set_get_preset_otherinfo2_at_stnry_db(int32_t* values[8], int32_t index, bool flag);
// start_page, end_page, pageimage_compression_val, onlyimage_compression_val,
// year_range, presentation_resolution, word_resolution, lock_type.
void fb_set_get_preset_otherinfo3_at_stnry_db(int32_t* values[8], int32_t index, bool flag);
// Fills presets 0 to 3 from the preferences' conversion settings.
void fb_add_default_preset(fa_core_handle data, bool flag);
// Recomputes the option, advanced and writer words of a preset.
void fb_generate_options_preset_at_stnry_db(int32_t index);
