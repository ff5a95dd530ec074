// Method wrappers of the preset database.
#include <cstring>

#include "methods.h"
#include "methods_internal.h"
#include "plugin/presets.h"

using namespace appcore;

namespace appcore_methods {

// The name travels through different arguments in each direction: storing passes C text and no
// buffer, reading passes a buffer and no text. The second parameter is ignored.
void rb_set_get_preset_at_stnry_db(tvgui_string** name, int32_t*, int32_t* index, uint8_t flag) {
    if (!index) return;
    if (flag) {
        const char* text = name ? rt_cstring(*name) : nullptr;
        // A name without C text stores nothing, so the preset keeps the name it had.
        if (text) fa_set_get_preset_at_stnry_db(nullptr, text, *index, true);
        return;
    }
    // Reading at a negative index returns at once and leaves *name untouched.
    if (*index < 0) return;
    unsigned char buf[128] = {0};
    fa_set_get_preset_at_stnry_db(buf, nullptr, *index, false);
    // buf holds a length byte and at most 127 characters. A length byte of 200 is cut to 127,
    // which keeps the view inside the buffer.
    size_t n = buf[0] > 127 ? 127 : buf[0];
    if (name) *name = rt_new_string(std::string_view(reinterpret_cast<char*>(buf + 1), n));
}

void rb_get_totalno_preset_stnry_db(int32_t* index) { fa_get_totalno_preset_stnry_db(index); }
// The index comes by reference but only its value is used, so the caller's variable does not
// change.
void rb_remove_preset_at_stnry_db(int32_t* index) {
    if (index) fb_remove_preset_at_stnry_db(*index);
}

void rb_set_get_preset_info_at_stnry_db(uint32_t* kind, int32_t* doc, int32_t* ss, int32_t* pres,
                                        int32_t* web, int32_t* page_image, int32_t* image,
                                        int32_t* processing, int32_t* index, uint8_t flag) {
    if (index)
        fb_set_get_preset_info_at_stnry_db(kind, doc, ss, pres, web, page_image, image, processing, *index,
                                           flag != 0);
}

void rb_set_get_preset_options_at_stnry_db(uint32_t* option, uint32_t* adv, uint32_t* more, uint32_t* write,
                                           uint32_t* tfl, int32_t* index, uint8_t flag) {
    if (index) fb_set_get_preset_options_at_stnry_db(option, adv, more, write, tfl, *index, flag != 0);
}

void rb_set_get_preset_otherinfo_at_stnry_db(uint8_t* text, uint8_t* table, uint8_t* graphics,
                                             uint8_t* docinfo, uint8_t* annot, uint8_t* page_break,
                                             uint8_t* all_pages, uint8_t* page_range, uint8_t* skip,
                                             uint8_t* antialiasing, int32_t* index, uint8_t flag) {
    // The routine tells these flags apart by position alone, for example page_break at 5 and skip
    // at 8, so the order here must match what it expects. The entries are pointers, which lets one
    // array serve both reading and storing.
    uint8_t* flags[10] = {text,       table,     graphics,   docinfo, annot,
                          page_break, all_pages, page_range, skip,    antialiasing};
    if (index) fb_set_get_preset_otherinfo_at_stnry_db(flags, *index, flag != 0);
}

void rb_set_get_preset_otherinfo1_at_stnry_db(uint8_t* img_res, uint8_t* comp, uint8_t* res,
                                              uint8_t* maintain, uint8_t* loc, uint8_t* hi, uint8_t* low,
                                              uint8_t* fit, int32_t* value, int32_t* index, uint8_t flag) {
    // value is a 32-bit integer and cannot join the byte pointers, so it is passed separately.
    uint8_t* flags[8] = {img_res, comp, res, maintain, loc, hi, low, fit};
    if (index) fb_set_get_preset_otherinfo1_at_stnry_db(flags, value, *index, flag != 0);
}

void rb_set_get_preset_otherinfo2_at_stnry_db(int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* e,
                                              int32_t* f, int32_t* g, int32_t* h, int32_t* index,
                                              uint8_t flag) {
    // Grouped in parameter order. rb_set_get_preset_otherinfo3_at_stnry_db has the same signature
    // and differs only in the routine it calls, so the compiler would not notice the two being
    // swapped.
    int32_t* values[8] = {a, b, c, d, e, f, g, h};
    if (index) fb_set_get_preset_otherinfo2_at_stnry_db(values, *index, flag != 0);
}

void rb_set_get_preset_otherinfo3_at_stnry_db(int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* e,
                                              int32_t* f, int32_t* g, int32_t* h, int32_t* index,
                                              uint8_t flag) {
    int32_t* values[8] = {a, b, c, d, e, f, g, h};
    if (index) fb_set_get_preset_otherinfo3_at_stnry_db(values, *index, flag != 0);
}

void rb_add_default_preset(int32_t data, uint8_t flag) { fb_add_default_preset(core(data), flag != 0); }
// The index comes by value here, so there is no null case to handle as in the wrappers above.
void rb_generate_options_preset_at_stnry_db(int32_t index) { fb_generate_options_preset_at_stnry_db(index); }

}  // namespace appcore_methods
