// The preset database in memory: presets added, removed and read or written
// field group by field group.
#include "plugin/presets.h"

#include <cstring>

#include "plugin/fonts.h"

namespace {

// Null means there is no such preset, and the callers then do nothing. The pointer leads to the
// stored record itself, so a write through it changes the preset without a separate save step.
fa_preset_record* preset(int32_t index) {
    return static_cast<fa_preset_record*>(fa_stationary_record(g_stnry_preset_pref, index));
}

// flag true copies the caller's value into the preset, false copies it out, and a null arg skips
// the field. Bytes are stored as they come, not reduced to 0 or 1.
template <class F, class A>
void move(F& field, A* arg, bool set) {
    if (!arg) return;
    if (set)
        field = F(*arg);
    else
        *arg = A(field);
}

}  // namespace

// With flag on, this inserts a new preset at index; it does not rename the one already there. With
// flag off, it copies the name out, and an index without a preset leaves the buffer unchanged.
void fa_set_get_preset_at_stnry_db(unsigned char* preset_name, const char* name, int32_t index, bool flag) {
    if (!g_stnry_preset_pref) return;
    if (flag) {
        // An index equal to the count is allowed and means adding at the end: with 4 presets, 0 to
        // 4 are accepted.
        if (!name || index < 0 || index > fa_stationary_count(g_stnry_preset_pref)) return;
        // The record starts zeroed, so a new preset has its name and otherwise zero settings until
        // the field group calls fill them in.
        fa_preset_record r{};
        // The name field has 128 bytes with the length byte in front, so at most 127 characters
        // are taken. A name of 200 bytes is stored with length 127.
        size_t n = strnlen(name, 127);
        r.name[0] = uint8_t(n);
        std::memcpy(r.name + 1, name, n);
        add_insert_stationary_rec_into_stationary(nuvik_db_op::kPresets, g_stnry_preset_pref, &r, index);
        return;
    }
    // All 128 bytes are copied whatever the length of the name, so the caller's buffer must be
    // that large.
    if (const fa_preset_record* r = preset(index); r && preset_name) std::memcpy(preset_name, r->name, 128);
}

void fa_get_totalno_preset_stnry_db(int32_t* count) {
    if (count) *count = int32_t(fa_stationary_count(g_stnry_preset_pref));
}

// The index is looked up first, so a remove for a preset that does not exist never reaches the
// delete.
void fb_remove_preset_at_stnry_db(int32_t index) {
    if (preset(index))
        delete_stationary_rec_into_stationary(nuvik_db_op::kPresets, g_stnry_preset_pref, index);
}

// The indexes pass as they are stored, without the first filter offset that
// fa_get_set_conv_presentation_option and fa_get_set_conv_write_options apply. A caller mixing the
// two ways has to convert.
void fb_set_get_preset_info_at_stnry_db(uint32_t* conversion_kind, int32_t* doc_write_index,
                                        int32_t* spread_sheet_dest_index, int32_t* presentation_index,
                                        int32_t* web_page_dest_index, int32_t* page_image_index,
                                        int32_t* image_index, int32_t* processing_type, int32_t index,
                                        bool flag) {
    fa_preset_record* r = preset(index);
    if (!r) return;
    fa_conversion_info& s = r->settings;
    move(s.conv_kind, conversion_kind, flag);
    move(s.document_index, doc_write_index, flag);
    move(s.spreadsheet_index, spread_sheet_dest_index, flag);
    move(s.presentation_index, presentation_index, flag);
    move(s.web_page_index, web_page_dest_index, flag);
    move(s.page_image_index, page_image_index, flag);
    move(s.only_images_index, image_index, flag);
    move(s.processing_type, processing_type, flag);
}

// Three of these words, option_settings, adv_opt and write_options, are replaced by
// fb_generate_options_preset_at_stnry_db. Values set here for them last only until that runs;
// more_adv_opt and tfl_options are not affected by it.
void fb_set_get_preset_options_at_stnry_db(uint32_t* option_settings, uint32_t* wp_advanced_options,
                                           uint32_t* wp_more_advanced_options, uint32_t* write_options,
                                           uint32_t* tfl_options, int32_t index, bool flag) {
    fa_preset_record* r = preset(index);
    if (!r) return;
    fa_conversion_info& s = r->settings;
    move(s.option_settings, option_settings, flag);
    move(s.adv_opt, wp_advanced_options, flag);
    move(s.more_adv_opt, wp_more_advanced_options, flag);
    move(s.write_options, write_options, flag);
    move(s.tfl_options, tfl_options, flag);
}

void fb_set_get_preset_otherinfo_at_stnry_db(uint8_t* flags[10], int32_t index, bool flag) {
    fa_preset_record* r = preset(index);
    if (!r) return;
    fa_conversion_info& s = r->settings;
    // The position in flags is the contract with the caller: entry 0 is text, entry 7 page_range,
    // entry 9 antialiasing. Reordering this table would silently exchange settings. Single entries
    // may be null, but the array must be there.
    uint8_t* fields[10] = {&s.text,       &s.table,     &s.graphics,   &s.docinfo,    &s.annot,
                           &s.page_break, &s.all_pages, &s.page_range, &s.skip_pages, &s.antialiasing};
    for (int i = 0; i < 10; ++i) move(*fields[i], flags[i], flag);
}

void fb_set_get_preset_otherinfo1_at_stnry_db(uint8_t* flags[8], int32_t* ff_image_scaling_value,
                                              int32_t index, bool flag) {
    fa_preset_record* r = preset(index);
    if (!r) return;
    fa_conversion_info& s = r->settings;
    // As in the other flag group, the order here has to match the caller's array. The scaling
    // value travels separately because it is a number, not a byte.
    uint8_t* fields[8] = {&s.img_resolution,          &s.copressionSupported, &s.resolutionSupported,
                          &s.maintain_resolution,     &s.maintain_loc,        &s.only_img_hi_resolution,
                          &s.only_img_low_resolution, &s.scale_to_fit};
    for (int i = 0; i < 8; ++i) move(*fields[i], flags[i], flag);
    move(s.scale_to_fit_value, ff_image_scaling_value, flag);
}

void fb_set_get_preset_otherinfo2_at_stnry_db(int32_t* values[8], int32_t index, bool flag) {
    fa_preset_record* r = preset(index);
    if (!r) return;
    fa_conversion_info& s = r->settings;
    // Each move works out its own field type, so these fields need not all be int32_t, as the
    // pointer table in fb_set_get_preset_otherinfo3_at_stnry_db demands.
    move(s.add_nav, values[0], flag);
    move(s.align_nav, values[1], flag);
    move(s.image_type, values[2], flag);
    move(s.compression, values[3], flag);
    move(s.resolution, values[4], flag);
    move(s.page_image_dpi, values[5], flag);
    move(s.only_images_dpi, values[6], flag);
    move(s.only_img_processing, values[7], flag);
}

void fb_set_get_preset_otherinfo3_at_stnry_db(int32_t* values[8], int32_t index, bool flag) {
    fa_preset_record* r = preset(index);
    if (!r) return;
    fa_conversion_info& s = r->settings;
    int32_t* fields[8] = {&s.start_page,
                          &s.end_page,
                          &s.page_image_compression,
                          &s.only_images_compression,
                          &s.year,
                          &s.presentation_resolution,
                          &s.word_resolution,
                          &s.lock_type};
    for (int i = 0; i < 8; ++i) move(*fields[i], values[i], flag);
}

// The live settings serve as a scratch area: each pass changes them for one preset, derives the
// option words from them, and stores those words with a copy of the original settings. The first
// four presets must already exist, as they are overwritten, not added.
void fb_add_default_preset(fa_core_handle data, bool) {
    fa_conversion_info* c = fa_cvif(data);
    if (!c || !g_stnry_preset_pref || fa_stationary_count(g_stnry_preset_pref) < 4) return;
    // The copy is taken before the first change. The presets are built from it, so the scratch
    // changes reach them only through the derived words.
    const fa_conversion_info p = *c;
    for (int32_t i = 0; i < 4; ++i) {
        uint32_t kind = p.conv_kind;
        switch (i) {
            case 0:
                c->conv_kind = 1;
                c->document_index = 0;
                break;
            case 1:
                c->conv_kind = kind = 0x40000000;
                c->spreadsheet_index = 0;
                // Flags cleared here stay cleared in the later passes, because the live settings
                // are not reset between them. The order of the passes therefore affects the words.
                c->text = c->page_break = c->table = 0;
                break;
            default:
                c->conv_kind = kind = 0x800000;
                if (i == 2) c->presentation_index = 0;
                c->graphics = c->text = c->page_break = c->table = c->annot = 0;
                break;
        }
        uint32_t option = fa_get_conversion_settings(*c);
        uint32_t adv = fa_get_advance_conversion_settings(*c);
        uint32_t write = fa_get_write_filter_options(*c);
        // These bits are added for preset 1 alone, on top of the derived ones: a derived 0x2 is
        // stored as 0x60413.
        if (i == 1) write |= 0x60411;
        fa_preset_record* r = preset(i);
        // Everything else comes from the settings as they were.
        fa_conversion_info& s = r->settings;
        unsigned char name[128];
        std::memcpy(name, r->name, sizeof name);
        s = p;
        std::memcpy(r->name, name, sizeof name);
        // The four text fields, the password among them, are wiped in full, so nothing the user
        // typed there passes from the live settings into a preset.
        std::memset(s.sheet_name, 0, sizeof s.sheet_name);
        std::memset(s.cust_curr, 0, sizeof s.cust_curr);
        std::memset(s.password, 0, sizeof s.password);
        std::memset(s.substitute, 0, sizeof s.substitute);
        s.conv_preset = s.batch_conv_preset = 0;
        s.ios_flag = s.app_open_flag = 0;
        s.ios_option = 0;
        s.conv_kind = kind;
        // Presets 2 and 3 share one kind; this index and the 32 in more_adv_opt set the last one
        // apart.
        if (i == 3) s.presentation_index = 2;
        s.option_settings = option;
        s.adv_opt = adv;
        s.write_options = write;
        s.more_adv_opt = i == 3 ? 32 : 0;
    }
    // The live settings end at these fixed values, not at those saved in p. A caller that needs
    // its earlier choices must keep them itself.
    c->conv_kind = 1;
    c->text = c->table = c->graphics = c->annot = c->page_break = 1;
    c->spreadsheet_index = c->document_index = c->presentation_index = 0;
}

// Call this after the individual fields of a preset have changed, so that its packed option words
// agree with them again.
void fb_generate_options_preset_at_stnry_db(int32_t index) {
    fa_preset_record* r = preset(index);
    if (!r) return;
    fa_conversion_info& s = r->settings;
    // All three words are computed before any is stored, so each is derived from the same state of
    // the settings.
    uint32_t option = fa_get_conversion_settings(s);
    uint32_t adv = fa_get_advance_conversion_settings(s);
    uint32_t write = fa_get_write_filter_options(s);
    s.option_settings = option;
    s.adv_opt = adv;
    s.write_options = write;
}
