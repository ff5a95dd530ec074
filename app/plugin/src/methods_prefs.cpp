// Method wrappers of the application preferences.
#include <cstring>

#include "methods.h"
#include "methods_internal.h"
#include "plugin/docinfo.h"
#include "plugin/preferences.h"

using namespace appcore;

namespace appcore_methods {

// Sets the pattern for the plain get_set wrappers below: the token is resolved again on each call,
// the runtime's pointers go through unchanged, and the set byte becomes a bool, so 1 and 255 both
// count as set.
void rb_fa_get_set_other_options(int32_t data, uint8_t* setting, uint8_t* parallel, uint8_t set) {
    fa_get_set_other_options(core(data), setting, parallel, set != 0);
}

uint8_t rb_fa_get_set_exceptions_preference(int32_t data, int32_t type, uint8_t set, uint8_t flag) {
    return fa_get_set_exceptions_preference(core(data), type, set != 0, flag != 0);
}

// Loads the preferences from f, or installs the defaults when there is no file or it is damaged.
// The result is 0, or k_fa_reported once an alert has been shown, so the caller need not show
// another.
int32_t rb_fa_read_in_preferences(int32_t data, tvgui_folder_item* f, tvgui_string* logfilename,
                                  uint8_t exists) {
    fa_core_handle c = core(data);
    FSSpec spec;
    if (!spec_of(f, &spec)) return 0;
    // This copy of the log name must stay alive for the whole call, because two separate paths
    // below hand it to fa_use_default_preferences. Its destructor wipes the bytes on return.
    pstr log(logfilename);
    // With exists at 0 the file is not opened at all: the defaults are installed straight away,
    // and the user sees an alert only if that fails.
    if (!exists) return reported(fa_use_default_preferences(c, log));
    long rc = fa_read_in_preferences(c, &spec);
    if (rc == 0) return 0;
    // A record refused by fa_read_in_preferences and a resource map that cannot be read are both
    // treated as damage. The alert uses k_fa_bad_preferences in either case, so the user gets the
    // same message.
    if (rc == k_fa_bad_preferences || rc == mapReadErr) {
        // A damaged file gives the defaults, and the user is told: their
        // settings were replaced.
        fa_use_default_preferences(c, log);
        fa_display_alert(k_fa_bad_preferences);
        return int32_t(k_fa_reported);
    }
    // Other failures, such as a file that cannot be opened, are only reported.
    // fa_read_in_preferences installs nothing unless every record is good, so the preferences
    // already in memory stay in force.
    return reported(rc);
}

int32_t rb_fa_write_out_preferences(int32_t data, tvgui_folder_item* f) {
    FSSpec spec;
    if (!spec_of(f, &spec)) return 0;
    // The last argument makes no difference, since fa_write_out_preferences leaves that parameter
    // unnamed.
    return reported(fa_write_out_preferences(core(data), &spec, false));
}

int32_t rb_fa_get_filenaming_preference(int32_t data, int32_t type) {
    return int32_t(fa_get_filenaming_preference(core(data), type));
}
void rb_fa_set_filenaming_preference(int32_t data, int32_t type, uint8_t value) {
    fa_set_filenaming_preference(core(data), type, value != 0);
}

// The four flags are handed straight to the routine, while the folder travels through a local spec
// and becomes a runtime item only if it was filled in.
void rb_fa_get_folder_preference(int32_t data, int32_t type, tvgui_folder_item** item,
                                 uint8_t* source_as_dest, uint8_t* recursive, uint8_t* recursive_drop,
                                 uint8_t* recur_folder) {
    FSSpec spec{};
    fa_get_folder_preference(core(data), type, &spec, source_as_dest, recursive, recursive_drop,
                             recur_folder);
    // An empty name with parID 0 adds up to 0 and means that no folder was delivered, so the
    // caller's item stays as it was. A name of length 7 with parID 0 gives 7, and the item is
    // replaced.
    if (item && spec.name[0] + spec.parID != 0) *item = rt_folder_item(spec);
}

void rb_fa_set_folder_preference(int32_t data, int32_t type, tvgui_folder_item* folder,
                                 uint8_t source_as_dest, uint8_t recursive, uint8_t recursive_drop,
                                 uint8_t recur_folder) {
    FSSpec spec;
    // A folder without an FSSpec abandons the whole call, so the four flags are not stored either.
    // Folder and flags change together or not at all.
    if (!spec_of(folder, &spec)) return;
    fa_set_folder_preference(core(data), type, &spec, source_as_dest, recursive, recursive_drop,
                             recur_folder);
}

tvgui_folder_item* rb_fa_get_bookmarks(int32_t data, int32_t location) {
    FSSpec spec;
    // Locations count from 0: with three bookmarks, 0 to 2 are valid, and 3 or -1 gives a null
    // item. The check has to come before the fetch, because spec is not initialised.
    if (location < 0 || location >= fa_get_number_of_bookmarks(core(data))) return nullptr;
    fa_get_bookmarks(core(data), &spec, location);
    return rt_folder_item(spec);
}
int32_t rb_fa_get_number_of_bookmarks(int32_t data) {
    return int32_t(fa_get_number_of_bookmarks(core(data)));
}
int32_t rb_fa_add_bookmarks(int32_t data, tvgui_folder_item* f1) {
    FSSpec spec;
    if (!spec_of(f1, &spec)) return 0;
    return reported(fa_add_bookmarks(core(data), &spec));
}
void rb_fa_delete_bookmarks(int32_t data, int32_t location, uint8_t dispose) {
    fa_delete_bookmarks(core(data), location, dispose != 0);
}

int32_t rb_fa_get_set_preference_font_size(int32_t data, int32_t index, int32_t size, uint8_t set) {
    return int32_t(fa_get_set_preference_font_size(core(data), index, size, set != 0));
}

// Reads or sets the conversion log file. The outcome goes into *error instead of a return value,
// and both pointers may be null when reading.
void rb_fa_get_set_preference_converion_log(int32_t data, tvgui_folder_item** f1, int32_t* error,
                                            uint8_t set) {
    FSSpec spec{};
    // Setting needs an item that yields an FSSpec. Without one the call ends here, before the log
    // preference or *error is touched.
    if (set && (!f1 || !spec_of(*f1, &spec))) return;
    long rc = fa_get_set_preference_converion_log(core(data), &spec, set != 0);
    // On reading, the item is replaced before rc is looked at, so the caller receives a new item
    // even when the log turns out to be unusable.
    if (!set && f1) *f1 = rt_folder_item(spec);
    if (error) *error = 0;
    if (rc != 0) {
        // The user sees one fixed message whatever rc was, and *error gets k_fa_reported to say
        // that the alert has already been shown.
        fa_display_alert(k_fa_log_unusable);
        if (error) *error = int32_t(k_fa_reported);
    }
}

void rb_fa_get_set_show_conversion_status(int32_t data, uint8_t* show, uint8_t set) {
    fa_get_set_show_conversion_status(core(data), show, set != 0);
}
// There is no data token here, unlike in the neighbouring wrappers, so these options are passed on
// without a core record.
void rb_fa_get_set_tfl_settings_options(uint32_t* tfl, uint8_t set) {
    fa_get_set_tfl_settings_options(tfl, set != 0);
}
void rb_fa_get_set_show_use_utf(int32_t data, uint8_t* show, uint8_t set) {
    fa_get_set_show_use_utf(core(data), show, set != 0);
}
void rb_fa_get_set_use_language(int32_t data, int32_t* show, uint8_t set) {
    fa_get_set_use_language(core(data), show, set != 0);
}
void rb_fa_get_set_window_size_position(int32_t data, int32_t* w, int32_t* h, int32_t* l, int32_t* t,
                                        uint8_t set) {
    fa_get_set_window_size_position(core(data), w, h, l, t, set != 0);
}
void rb_fa_get_set_window_panes(int32_t data, int32_t* setting, uint8_t set) {
    fa_get_set_window_panes(core(data), setting, set != 0);
}
// type selects the set and with it the least size: 8 bytes when non-zero, 18 when zero. A block of
// 10 bytes is therefore accepted for type 1 and refused for type 0. The routine works on the
// block's own memory, so *block stays the same object in both directions.
void rb_fa_get_set_column_sizes(int32_t data, tvgui_memory_block** block, uint8_t type, uint8_t flag) {
    // The block must hold the whole set (8 or 18 bytes): a smaller one is
    // neither read past nor written past.
    if (!block || rt_memory_size(*block) < (type ? 8u : 18u)) return;
    auto* bytes = static_cast<uint8_t*>(rt_memory(*block));
    if (bytes) fa_get_set_column_sizes(core(data), bytes, type != 0, flag != 0);
}
void rb_fa_get_set_prev_doc_pref(int32_t data, uint8_t* native_prev, uint8_t* text_grph, uint8_t* upto_page,
                                 int32_t* num, uint8_t set) {
    fa_get_set_prev_doc_pref(core(data), native_prev, text_grph, upto_page, num, set != 0);
}
void rb_fa_get_set_conv_word_processing(int32_t data, uint8_t* text, uint8_t* table, uint8_t* graphics,
                                        int32_t* num, uint8_t set) {
    fa_get_set_conv_word_processing(core(data), text, table, graphics, num, set != 0);
}
void rb_fa_get_set_conv_page_image(int32_t data, int32_t* index, int32_t* dpi, int32_t* comp, uint8_t* aa,
                                   uint8_t set) {
    fa_get_set_conv_page_image(core(data), index, dpi, comp, aa, set != 0);
}
void rb_fa_get_set_conv_only_images(int32_t data, int32_t* index, uint8_t* res, int32_t* dpi, int32_t* comp,
                                    uint8_t set) {
    fa_get_set_conv_only_images(core(data), index, res, dpi, comp, set != 0);
}
void rb_fa_get_set_conv_pages(int32_t data, uint8_t* all, int32_t* start, int32_t* end, uint8_t* skip,
                              uint8_t set) {
    fa_get_set_conv_pages(core(data), all, start, end, skip, set != 0);
}
void rb_fa_get_set_conv_kind(int32_t data, uint32_t* kind, uint8_t set) {
    fa_get_set_conv_kind(core(data), kind, set != 0);
}
void rb_fa_get_set_wp_image_options(int32_t data, uint32_t* type, int32_t* res, int32_t* comp,
                                    uint8_t* maintain, uint8_t set) {
    fa_get_set_wp_image_options(core(data), type, res, comp, maintain, set != 0);
}
void rb_fa_get_set_conversion_pan_height(int32_t data, int32_t* height, uint8_t set) {
    fa_get_set_conversion_pan_height(core(data), height, set != 0);
}
void rb_fa_get_set_updateconversionlog(int32_t data, uint8_t* show, uint8_t set) {
    fa_get_set_updateconversionlog(core(data), show, set != 0);
}
void rb_fa_get_set_AddFileAfterPreview(int32_t data, uint8_t* show, uint8_t set) {
    fa_get_set_AddFileAfterPreview(core(data), show, set != 0);
}
void rb_fa_get_set_word_processing_type_options(int32_t data, uint8_t* text, uint8_t* table,
                                                uint8_t* graphics, int32_t* num, int32_t* word_res,
                                                uint8_t set) {
    fa_get_set_word_processing_type_options(core(data), text, table, graphics, num, word_res, set != 0);
}
void rb_fa_get_set_resol_compre_pref(int32_t data, uint8_t* comp, uint8_t* res, uint8_t set) {
    fa_get_set_resol_compre_pref(core(data), comp, res, set != 0);
}
void rb_fa_get_set_conv_write_options(int32_t data, int32_t* index, uint32_t* write, int32_t* add_nav,
                                      int32_t* align_nav, tvgui_string** sheet, uint8_t set) {
    // A Pascal string: one length byte and up to 255 characters. It starts empty, which is also
    // what the routine receives when setting without a sheet argument.
    unsigned char buf[256] = {0};
    // The temporary pstr lives until the end of this statement and then wipes itself, so its bytes
    // must be copied into buf here. Keeping a pointer to them would leave it dangling.
    if (set && sheet) std::memcpy(buf, pstr(*sheet).bytes, 256);
    fa_get_set_conv_write_options(core(data), index, write, add_nav, align_nav, buf, set != 0);
    // The caller's string is replaced only when data has a usable conversion record. Without this
    // test a bad token would overwrite it with the contents of buf, which starts out empty.
    if (!set && fa_cvif(core(data))) put(sheet, buf);
}
// The currency text takes the same route as the sheet text in rb_fa_get_set_conv_write_options:
// copied into buf before the call when setting, and turned into a new runtime string afterwards
// when reading.
void rb_fa_get_set_formulas_options(int32_t data, uint32_t* write, tvgui_string** cust_curr, int32_t* year,
                                    uint8_t set) {
    unsigned char buf[256] = {0};
    if (set && cust_curr) std::memcpy(buf, pstr(*cust_curr).bytes, 256);
    fa_get_set_formulas_options(core(data), write, buf, year, set != 0);
    // As there, a missing or undersized conversion record leaves the caller's string alone.
    if (!set && fa_cvif(core(data))) put(cust_curr, buf);
}
void rb_fa_get_set_wp_page_image_options(int32_t data, uint8_t* aa, uint8_t* fit, int32_t* value,
                                         uint8_t set) {
    fa_get_set_wp_page_image_options(core(data), aa, fit, value, set != 0);
}
void rb_fa_get_set_word_processing_advance_options(int32_t data, uint32_t* adv, uint32_t* more, uint8_t set) {
    fa_get_set_word_processing_advance_options(core(data), adv, more, set != 0);
}
void rb_fa_get_set_conv_presentation_option(int32_t data, int32_t* index, uint8_t* loc, uint8_t set) {
    fa_get_set_conv_presentation_option(core(data), index, loc, set != 0);
}
void rb_fa_get_set_advance_conv_only_images(int32_t data, int32_t* processing, uint8_t* hi, uint8_t* low,
                                            uint8_t set) {
    fa_get_set_advance_conv_only_images(core(data), processing, hi, low, set != 0);
}
void rb_fa_get_set_listconversion_opt_in_log(int32_t data, uint8_t* show, uint8_t set) {
    fa_get_set_listconversion_opt_in_log(core(data), show, set != 0);
}
void rb_fa_get_set_show_PDF_conv_tip(int32_t data, uint8_t* show, uint8_t* faxed, uint8_t* sync,
                                     uint8_t set) {
    fa_get_set_show_PDF_conv_tip(core(data), show, faxed, sync, set != 0);
}
void rb_fa_get_set_conv_preset(int32_t data, int32_t* preset, int32_t* batch, uint8_t set) {
    fa_get_set_conv_preset(core(data), preset, batch, set != 0);
}
void rb_set_get_ios_open_file_option_at_pref(int32_t data, uint32_t* option, uint8_t* flag, uint8_t* app_open,
                                             uint8_t set) {
    fb_set_get_ios_open_file_option_at_pref(core(data), option, flag, app_open, set != 0);
}

}  // namespace appcore_methods
