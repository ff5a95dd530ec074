// The accessors of the preference records: set copies the caller's values
// into the record, get the reverse; an absent record changes nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "afs/afs.h"
#include "plugin/addin_preferences.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"

namespace {

// Both directions go through one call: set stores the caller's flag as exactly 0 or 1, get hands
// back the stored byte unchanged. A null arg skips the field, so a caller can pass only the flags
// it cares about. Setting with *arg = 5 stores 1, and a later get returns 1.
template <class T>
void pair(T& field, uint8_t* arg, bool set) {
    if (!arg) return;
    if (set)
        field = *arg ? 1 : 0;
    else
        *arg = field;
}

// Works like pair for numbers and bit masks, where reducing the value to 0 or 1 would lose it. The
// value is cast in both directions, so one that does not fit the narrower type is changed. A null
// arg again leaves both sides alone.
template <class F, class A>
void pair_value(F& field, A* arg, bool set) {
    if (!arg) return;
    if (set)
        field = F(*arg);
    else
        *arg = A(field);
}

// Byte 0 of such a string is its length, so a length of 5 copies 6 bytes and an empty string
// copies 1. No terminating zero is added, and the destination must have room for src[0] + 1 bytes.
void pcopy(unsigned char* dst, const unsigned char* src) { std::memcpy(dst, src, size_t(src[0]) + 1); }

// The counter is called only for the value it puts in its second argument; the count it returns is
// dropped. first starts at 0, so a counter that does not write it yields an offset of 0.
long first_of(fa_core_handle data, long (*count)(fa_core_handle, int32_t*)) {
    int32_t first = 0;
    count(data, &first);
    return first;
}

}  // namespace

// Types other than 1 and 2 give 0, as does an absent record, so a caller cannot tell these from a
// stored 0.
long fa_get_filenaming_preference(fa_core_handle data, long type) {
    const fa_fnmg_record* r = fa_fnmg(data);
    if (!r) return 0;
    return type == 1 ? r->naming1 : type == 2 ? r->naming2 : 0;
}

void fa_set_filenaming_preference(fa_core_handle data, long type, bool value) {
    fa_fnmg_record* r = fa_fnmg(data);
    if (!r) return;
    if (type == 1) r->naming1 = value;
    if (type == 2) r->naming2 = value;
}

void fa_get_set_show_use_utf(fa_core_handle data, uint8_t* show, bool set) {
    if (fa_fnmg_record* r = fa_fnmg(data)) pair(r->use_utf, show, set);
}

void fa_get_set_use_language(fa_core_handle data, int32_t* language, bool set) {
    if (fa_fnmg_record* r = fa_fnmg(data)) pair_value(r->language, language, set);
}

// Type 1 fills only spec and leaves the four flags untouched, since they are kept with the
// destination. A null spec ends the call early, even for a caller that wants only the flags.
void fa_get_folder_preference(fa_core_handle data, long type, FSSpec* spec, uint8_t* source_as_dest,
                              uint8_t* recursive, uint8_t* recursive_drop, uint8_t* recur_folder) {
    const fa_fder_record* r = fa_fder(data);
    if (!r || !spec) return;
    if (type == 1) *spec = r->source;
    if (type == 2) {
        *spec = r->destination;
        // Each flag pointer is tested by itself, so a caller may leave out those it does not need.
        if (source_as_dest) *source_as_dest = r->source_as_destination;
        if (recursive) *recursive = r->add_recursively;
        if (recursive_drop) *recursive_drop = r->add_recursively_drop;
        if (recur_folder) *recur_folder = r->add_recur_folder;
    }
}

// The flags come by value here, so a call with type 2 overwrites all four. To change just one,
// read the others first with fa_get_folder_preference and pass them back. With type 1 the flags
// are ignored.
void fa_set_folder_preference(fa_core_handle data, long type, const FSSpec* spec, bool source_as_dest,
                              bool recursive, bool recursive_drop, bool recur_folder) {
    fa_fder_record* r = fa_fder(data);
    if (!r || !spec) return;
    if (type == 1) r->source = *spec;
    if (type == 2) {
        r->destination = *spec;
        r->source_as_destination = source_as_dest;
        r->add_recursively = recursive;
        r->add_recursively_drop = recursive_drop;
        r->add_recur_folder = recur_folder;
    }
}

// Only a get with a record present and index 2 or 3 returns the stored size. An absent record,
// another index and every set return 12, so the result of a set says nothing about what was
// stored.
long fa_get_set_preference_font_size(fa_core_handle data, long index, long size, bool set) {
    fa_othr_record* r = fa_othr(data);
    if (!r || (index != 2 && index != 3)) return 12;
    int16_t& field = index == 2 ? r->font_size2 : r->font_size3;
    if (set) {
        // The field has 16 bits, so a size outside -32768 to 32767 does not survive the cast.
        field = int16_t(size);
        return 12;
    }
    return field;
}

// The result is paramErr when the record or spec is missing; otherwise it is the answer of
// util_fileisaccessable, for a set as well as a get.
long fa_get_set_preference_converion_log(fa_core_handle data, FSSpec* spec, bool set) {
    fa_othr_record* r = fa_othr(data);
    if (!r || !spec) return paramErr;
    // A set stores the spec before the file is checked, so the new log file stays in the record
    // whatever the check returns.
    if (set)
        r->log_file = *spec;
    else
        *spec = r->log_file;
    return util_fileisaccessable(spec);
}

void fa_get_set_show_conversion_status(fa_core_handle data, uint8_t* show, bool set) {
    if (fa_othr_record* r = fa_othr(data)) pair(r->show_status, show, set);
}

// Any type other than 0 selects exceptions1. The field is returned after a possible set, so a set
// gives back the new value; an absent record gives 0.
uint8_t fa_get_set_exceptions_preference(fa_core_handle data, long type, bool set, bool flag) {
    fa_othr_record* r = fa_othr(data);
    if (!r) return 0;
    uint8_t& field = type != 0 ? r->exceptions1 : r->exceptions0;
    if (set) field = flag;
    return field;
}

void fa_get_set_show_alert(fa_core_handle data, uint8_t* show, bool set) {
    if (fa_othr_record* r = fa_othr(data)) pair(r->show_alerts, show, set);
}

void fa_get_set_other_options(fa_core_handle data, uint8_t* setting, uint8_t* parallel, bool set) {
    fa_othr_record* r = fa_othr(data);
    if (!r) return;
    // This is the same field that fa_get_set_show_alert uses, so whichever of the two sets it last
    // decides what both read.
    pair(r->show_alerts, setting, set);
    pair(r->parallel, parallel, set);
}

void fa_get_set_updateconversionlog(fa_core_handle data, uint8_t* show, bool set) {
    if (fa_othr_record* r = fa_othr(data)) pair(r->update_log, show, set);
}

void fa_get_set_AddFileAfterPreview(fa_core_handle data, uint8_t* show, bool set) {
    if (fa_othr_record* r = fa_othr(data)) pair(r->add_after_preview, show, set);
}

void fa_get_set_listconversion_opt_in_log(fa_core_handle data, uint8_t* show, bool set) {
    if (fa_othr_record* r = fa_othr(data)) pair(r->list_options_in_log, show, set);
}

// The three tips live in two places: the record, and the option blocks of the add-in preferences
// kept in the application's preferences folder. A set updates both, while a get starts from the
// record and lets the blocks override it. All three pointers are required, and one null makes the
// whole call do nothing.
void fa_get_set_show_PDF_conv_tip(fa_core_handle data, uint8_t* show_tip, uint8_t* faxed_tip,
                                  uint8_t* sync_tip, bool set) {
    fa_othr_record* r = fa_othr(data);
    if (!r || !show_tip || !faxed_tip || !sync_tip) return;
    std::string folder;
    Tessivarox_Plugin_Preferences prefs{};
    // open is true only when the folder was found and the add-in preferences were read from it.
    // When it is false, the record alone is set or read and no file is written.
    bool open = getAppPreferencesFolderPath(&folder) == 0 && fa_read_addin_preferences(folder, &prefs) == 0;
    if (set) {
        r->show_pdf_conv_tip = *show_tip ? 1 : 0;
        r->faxed_tip = *faxed_tip ? 1 : 0;
        r->sync_tip = *sync_tip ? 1 : 0;
        if (open) {
            for (addin_option_block& b : prefs.blocks) {
                // The 0x40 bit is cleared first and returns only when sync_tip is on; 0x400 and
                // 0x800 are touched only in that case. With sync and show on and faxed off, 0xC40
                // goes to 0xC00, back to 0xC40, and ends as 0x440. With sync off, 0xC40 becomes
                // 0xC00 and keeps the other two bits.
                b.other_flags &= ~0x40u;
                if (*sync_tip) {
                    b.other_flags |= 0x40;
                    b.other_flags = *show_tip ? (b.other_flags | 0x400) : (b.other_flags & ~0x400u);
                    b.other_flags = *faxed_tip ? (b.other_flags | 0x800) : (b.other_flags & ~0x800u);
                }
            }
            // The write uses the same prefs that were read above, so what was read goes back with
            // only these flag bits changed.
            fa_write_addin_preferences(folder, &prefs);
            std::string app_prefs = folder + "/" + k_preferences_file_name;
            FSSpec spec;
            // F_OK tests only that the file exists. The preferences are written out only over a
            // file that is already there, after the record has its new values, so the file gets
            // the new tips.
            if (access(app_prefs.c_str(), F_OK) == 0 && fa_spec_from_path(app_prefs.c_str(), &spec))
                fa_write_out_preferences(data, &spec, false);
        }
    } else {
        *show_tip = r->show_pdf_conv_tip;
        *faxed_tip = r->faxed_tip;
        *sync_tip = r->sync_tip;
        // The blocks always decide sync_tip, but show_tip and faxed_tip follow them only when 0x40
        // is on. For 0x440 the caller gets sync 1, show 1, faxed 0; for 0xC00 it gets sync 0 and
        // the record's values for the other two.
        if (open) {
            // Reading the first block is enough, because a set gives every block the same 0x40 bit
            // and, when that is on, the same two tip bits.
            uint32_t w = prefs.blocks[0].other_flags;
            *sync_tip = (w & 0x40) ? 1 : 0;
            if (w & 0x40) {
                *show_tip = (w & 0x400) ? 1 : 0;
                *faxed_tip = (w & 0x800) ? 1 : 0;
            }
        }
    }
}

// Each of the four numbers is optional by itself. They are stored as given, with no check against
// the screen or each other.
void fa_get_set_window_size_position(fa_core_handle data, int32_t* width, int32_t* height, int32_t* left,
                                     int32_t* top, bool set) {
    fa_npre_record* r = fa_npre(data);
    if (!r) return;
    pair_value(r->width, width, set);
    pair_value(r->height, height, set);
    pair_value(r->left, left, set);
    pair_value(r->top, top, set);
}

void fa_get_set_window_panes(fa_core_handle data, int32_t* setting, bool set) {
    if (fa_npre_record* r = fa_npre(data)) pair_value(r->panes, setting, set);
}

void fa_get_set_column_sizes(fa_core_handle data, uint8_t* bytes, bool type, bool set) {
    fa_npre_record* r = fa_npre(data);
    if (!r || !bytes) return;
    uint8_t* field = type ? r->columns2 : r->columns1;
    // The length is the full size of the chosen field, so the caller's buffer must hold that many
    // bytes in both directions. The two fields may differ in size, so type must match the buffer.
    size_t n = type ? sizeof r->columns2 : sizeof r->columns1;
    if (set)
        std::memcpy(field, bytes, n);
    else
        std::memcpy(bytes, field, n);
}

void fa_get_set_conversion_pan_height(fa_core_handle data, int32_t* height, bool set) {
    if (fa_npre_record* r = fa_npre(data)) pair_value(r->pane_height, height, set);
}

void fa_get_set_prev_doc_pref(fa_core_handle data, uint8_t* native_prev, uint8_t* text_grph,
                              uint8_t* upto_page, int32_t* num, bool set) {
    fa_prvd_record* r = fa_prvd(data);
    if (!r) return;
    pair(r->native_prev, native_prev, set);
    pair(r->text_grph, text_grph, set);
    pair(r->upto_page, upto_page, set);
    pair_value(r->num, num, set);
}

void fa_get_set_conv_kind(fa_core_handle data, uint32_t* conv_kind, bool set) {
    if (fa_conversion_info* r = fa_cvif(data)) pair_value(r->conv_kind, conv_kind, set);
}

// There is no handle parameter, so this works on the record of gCoreHandle, whichever handle the
// caller uses with the other accessors.
void fa_get_set_tfl_settings_options(uint32_t* tfl_options, bool set) {
    if (fa_conversion_info* r = fa_cvif(gCoreHandle)) pair_value(r->tfl_options, tfl_options, set);
}

void fa_get_set_conv_word_processing(fa_core_handle data, uint8_t* text, uint8_t* table, uint8_t* graphics,
                                     int32_t* num, bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair(r->text, text, set);
    pair(r->table, table, set);
    pair(r->graphics, graphics, set);
    pair_value(r->document_index, num, set);
    // A set empties the sheet name by zeroing its length byte, even when every pointer is null. A
    // sheet name must therefore be stored after this call, through fa_get_set_conv_write_options,
    // or it is lost.
    if (set) r->sheet_name[0] = 0;
}

void fa_get_set_word_processing_type_options(fa_core_handle data, uint8_t* page_break, uint8_t* docinfo,
                                             uint8_t* annot, int32_t* num, int32_t* word_resolution,
                                             bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair(r->page_break, page_break, set);
    pair(r->docinfo, docinfo, set);
    pair(r->annot, annot, set);
    pair_value(r->processing_type, num, set);
    pair_value(r->word_resolution, word_resolution, set);
}

void fa_get_set_wp_image_options(fa_core_handle data, uint32_t* image_type, int32_t* resolution,
                                 int32_t* compression, uint8_t* maintain_resolution, bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair_value(r->image_type, image_type, set);
    pair_value(r->resolution, resolution, set);
    pair_value(r->compression, compression, set);
    pair(r->maintain_resolution, maintain_resolution, set);
}

void fa_get_set_word_processing_advance_options(fa_core_handle data, uint32_t* adv, uint32_t* more_adv,
                                                bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair_value(r->adv_opt, adv, set);
    pair_value(r->more_adv_opt, more_adv, set);
}

void fa_get_set_advance_conv_only_images(fa_core_handle data, int32_t* processing, uint8_t* hi, uint8_t* low,
                                         bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair_value(r->only_img_processing, processing, set);
    pair(r->only_img_hi_resolution, hi, set);
    pair(r->only_img_low_resolution, low, set);
}

// antialiasing is one field shared with fa_get_set_wp_page_image_options, so a set through either
// changes what the other reads.
void fa_get_set_conv_page_image(fa_core_handle data, int32_t* index, int32_t* dpi, int32_t* compression,
                                uint8_t* antialiasing, bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair_value(r->page_image_index, index, set);
    pair_value(r->page_image_dpi, dpi, set);
    pair_value(r->page_image_compression, compression, set);
    pair(r->antialiasing, antialiasing, set);
}

void fa_get_set_resol_compre_pref(fa_core_handle data, uint8_t* compression_supported,
                                  uint8_t* resolution_supported, bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair(r->copressionSupported, compression_supported, set);
    pair(r->resolutionSupported, resolution_supported, set);
}

void fa_get_set_conv_only_images(fa_core_handle data, int32_t* index, uint8_t* resolution, int32_t* dpi,
                                 int32_t* compression, bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair_value(r->only_images_index, index, set);
    pair(r->img_resolution, resolution, set);
    pair_value(r->only_images_dpi, dpi, set);
    pair_value(r->only_images_compression, compression, set);
}

// index is required here, unlike in most of these accessors: when it is null, maintain_loc is not
// moved either.
void fa_get_set_conv_presentation_option(fa_core_handle data, int32_t* index, uint8_t* maintain_loc,
                                         bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r || !index) return;
    // The record holds the position in the full filter list, while the caller counts from the
    // first presentation filter. With first = 3, a caller's 2 is stored as 5 and read back as 5 -
    // 3 = 2. Both directions must use the same offset.
    long first = first_of(data, fa_count_the_number_of_PPT_filter_supported);
    if (set)
        r->presentation_index = int32_t(*index + first);
    else
        *index = int32_t(r->presentation_index - first);
    pair(r->maintain_loc, maintain_loc, set);
}

// The record's conv_kind decides which index is meant, so the kind must be stored before this
// call, for example with fa_get_set_conv_kind. With neither bit on, index, navigation and sheet
// name are left alone and only write_options moves.
void fa_get_set_conv_write_options(fa_core_handle data, int32_t* index, uint32_t* write_options,
                                   int32_t* add_nav, int32_t* align_nav, unsigned char* sheet_name,
                                   bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r || !index) return;
    long web = first_of(data, fa_count_of_web_page_type_supported);
    long sheet = first_of(data, fa_count_of_spread_sheet_type_supported);
    if (set) {
        // The two kind bits are tested separately. If both are on, a set stores the caller's index
        // in both fields, each with its own offset, while a get ends with the spreadsheet index
        // because that is written last.
        if (r->conv_kind & 0x8000000) {
            r->web_page_index = int32_t(*index + web);
            if (add_nav) r->add_nav = *add_nav;
            if (align_nav) r->align_nav = *align_nav;
        }
        if (r->conv_kind & 0x40000000) {
            r->spreadsheet_index = int32_t(*index + sheet);
            if (sheet_name) pcopy(r->sheet_name, sheet_name);
        }
        // The whole word is replaced here, including the bits that fa_get_set_formulas_options
        // manages. When both are used for a set, this one has to come first.
        if (write_options) r->write_options = *write_options;
        return;
    }
    if (r->conv_kind & 0x8000000) {
        *index = int32_t(r->web_page_index - web);
        if (add_nav) *add_nav = r->add_nav;
        if (align_nav) *align_nav = r->align_nav;
    }
    if (r->conv_kind & 0x40000000) {
        *index = int32_t(r->spreadsheet_index - sheet);
        // The caller's buffer must have room for the length byte and the stored name. It is
        // written only for the spreadsheet kind.
        if (sheet_name) pcopy(sheet_name, r->sheet_name);
    }
    if (write_options) *write_options = r->write_options;
}

void fa_get_set_formulas_options(fa_core_handle data, uint32_t* write_options, unsigned char* cust_curr,
                                 int32_t* year, bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    if (set) {
        if (cust_curr) pcopy(r->cust_curr, cust_curr);
        if (year) r->year = *year;
        // The three bits are cleared together, then the caller's are added. A stored 0x80011 with
        // 0x100000 given becomes 0x11 and then 0x100011. Bits outside these three can be turned on
        // here but not off, and a null write_options still clears the three.
        r->write_options &= ~uint32_t(0x80000 | 0x100000 | 0x200000);
        if (write_options) r->write_options |= *write_options;
        return;
    }
    // A get returns the entire word, not just the three bits a set clears, so the caller must mask
    // out what it wants.
    if (write_options) *write_options = r->write_options;
    if (cust_curr) pcopy(cust_curr, r->cust_curr);
    if (year) *year = r->year;
}

// The page numbers are stored as given. Nothing here compares start with end, or drops them when
// all_pages is on.
void fa_get_set_conv_pages(fa_core_handle data, uint8_t* all_pages, int32_t* start, int32_t* end,
                           uint8_t* skip, bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair(r->all_pages, all_pages, set);
    pair_value(r->start_page, start, set);
    pair_value(r->end_page, end, set);
    pair(r->skip_pages, skip, set);
}

void fa_get_set_wp_page_image_options(fa_core_handle data, uint8_t* antialias, uint8_t* scale_to_fit,
                                      int32_t* scale_value, bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair(r->antialiasing, antialias, set);
    pair(r->scale_to_fit, scale_to_fit, set);
    pair_value(r->scale_to_fit_value, scale_value, set);
}

void fa_get_set_conv_preset(fa_core_handle data, int32_t* preset, int32_t* batch_preset, bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair_value(r->conv_preset, preset, set);
    pair_value(r->batch_conv_preset, batch_preset, set);
}

void fb_set_get_ios_open_file_option_at_pref(fa_core_handle data, uint32_t* ios_option, uint8_t* ios_flag,
                                             uint8_t* app_open_flag, bool set) {
    fa_conversion_info* r = fa_cvif(data);
    if (!r) return;
    pair_value(r->ios_option, ios_option, set);
    pair(r->ios_flag, ios_flag, set);
    pair(r->app_open_flag, app_open_flag, set);
}

// No count is stored: the list is a packed array of FSSpec, and its length follows from the size
// of the handle. Whoever resizes the handle must keep it a multiple of sizeof(FSSpec). A missing
// handle or list counts as 0.
long fa_get_number_of_bookmarks(fa_core_handle data) {
    if (!data || !(*data)->bookmarks) return 0;
    return GetHandleSize((*data)->bookmarks) / long(sizeof(FSSpec));
}

// Locations run from 0 to count - 1; for any other, spec is left as it was and nothing reports it.
// The range test also covers null data, because the count is then 0 and no location passes.
void fa_get_bookmarks(fa_core_handle data, FSSpec* spec, long location) {
    if (!spec || location < 0 || location >= fa_get_number_of_bookmarks(data)) return;
    std::memcpy(spec, *(*data)->bookmarks + location * long(sizeof(FSSpec)), sizeof(FSSpec));
}

// The result is 0 both when the spec was added and when the same file was already in the list, so
// it does not tell whether the list grew.
long fa_add_bookmarks(fa_core_handle data, const FSSpec* spec) {
    if (!data || !spec) return paramErr;
    long n = fa_get_number_of_bookmarks(data);
    for (long i = 0; i < n; ++i) {
        FSSpec s;
        fa_get_bookmarks(data, &s, i);
        if (fa_check_if_file_is_same(&s, spec)) return 0;
    }
    // The reference makes a newly allocated handle land in the core record itself. Without it the
    // new list would be known only to this method.
    Handle& list = (*data)->bookmarks;
    if (!list) {
        list = NewHandleClear(sizeof(FSSpec));
        if (!list) return k_fa_memory;
    } else {
        // SetHandleSize returns nothing, so its failure has to be read from MemError right after
        // it. The new entry is written only once the room for it is certain.
        SetHandleSize(list, long(sizeof(FSSpec)) * (n + 1));
        if (MemError() != noErr) return k_fa_memory;
    }
    // *list is read after the resize because the block may have moved. When the list is new, n is
    // 0 and the entry goes to the start.
    std::memcpy(*list + n * long(sizeof(FSSpec)), spec, sizeof(FSSpec));
    return 0;
}

// With dispose the whole list goes, whatever location says. Otherwise one entry is removed, and a
// location outside the list changes nothing.
void fa_delete_bookmarks(fa_core_handle data, long location, bool dispose) {
    if (!data || !(*data)->bookmarks) return;
    Handle& list = (*data)->bookmarks;
    long n = fa_get_number_of_bookmarks(data);
    if (dispose || n <= 1) {
        // Removing the sole entry frees the handle and sets it to null, instead of leaving one of
        // size 0. The count then reads 0, and fa_add_bookmarks allocates a new list.
        if (dispose || location == 0) {
            DisposeHandle(list);
            list = nullptr;
        }
        return;
    }
    if (location < 0 || location >= n) return;
    // Later entries move down one place over the removed one; source and destination overlap,
    // hence memmove. With 5 entries and location 1, the 3 entries from index 2 on move to index 1.
    // For the last entry the length is 0.
    std::memmove(*list + location * long(sizeof(FSSpec)), *list + (location + 1) * long(sizeof(FSSpec)),
                 sizeof(FSSpec) * size_t(n - location - 1));
    // The handle may shrink only after the move, or the last entry would be cut off before it was
    // copied down.
    SetHandleSize(list, long(sizeof(FSSpec)) * (n - 1));
}
