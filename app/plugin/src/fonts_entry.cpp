// The font methods of a conversion-list entry: walking its unsupported
// fonts, choosing substitutes from the system lists.
#include <cstring>

#include "plugin/docinfo.h"
#include "plugin/entries.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"

namespace {

// The entry's font records, or null (no entry, no information, no list).
Document_fontlist* fonts_of(fa_core_handle data, int32_t id, long* count) {
    *count = 0;
    // The result points into the entry's font_list block and is null with a count of 0 on any
    // failure, which is why the callers' loops test it.
    fa_plug_in_info* e = fa_find_entry(data, id);
    if (!e || !e->doc_info) return nullptr;
    auto* info = reinterpret_cast<equirey_info*>(*e->doc_info);
    Handle list = static_cast<Handle>(info->font_list);
    if (!list) return nullptr;
    *count = GetHandleSize(list) / long(sizeof(Document_fontlist));
    return reinterpret_cast<Document_fontlist*>(*list);
}

// Clips to 127 bytes of text, so out needs 128 bytes. No NUL is added.
void copy_name(unsigned char* out, const unsigned char* field) {
    size_t n = field[0] > 127 ? 127 : field[0];
    out[0] = uint8_t(n);
    std::memcpy(out + 1, field + 1, n);
}

}  // namespace

// The index counts unsupported records only: with flags 1, 0, 1 index 1 reaches the third record.
// Past the end found is 0 and name is left as it was.
void fa_get_next_unsupported_font(fa_core_handle data, unsigned char* name, int32_t font_index,
                                  uint8_t* found, uint8_t* is_tfl, int32_t id) {
    if (found) *found = 0;
    long n = 0;
    Document_fontlist* f = fonts_of(data, id, &n);
    int32_t at = 0;
    for (long i = 0; f && i < n; ++i) {
        if (f[i].unsupported != 1) continue;
        if (at++ != font_index) continue;
        copy_name(name, f[i].font_name);
        convert_font_name_in_unicode(name, f[i].font_number, false);
        if (found) *found = 1;
        if (is_tfl) *is_tfl = f[i].is_tfl_font;
        return;
    }
}

void fa_get_font_list_data(fa_core_handle data, int32_t unmapped_index, int32_t id, unsigned char* sub_name,
                           uint8_t* yet_tob_desided, int32_t* language_id) {
    long n = 0;
    Document_fontlist* f = fonts_of(data, id, &n);
    const fa_plug_in_info* e = fa_find_entry(data, id);
    const fa_conversion_info* s = fa_cvif(data);
    int32_t at = 0;
    for (long i = 0; f && i < n; ++i) {
        if (f[i].unsupported != 1) continue;
        // A record filled from the font library is hidden when the settings' bit 2 is on and the
        // entry's bit 0x10 is off. The entry is not null here, because fonts_of found the same
        // one.
        bool skip = !(e->tfl_options & 0x10) && f[i].is_tfl_font && s && (s->tfl_options & 2);
        // The skip test comes first, so a hidden record does not use up an index.
        if (skip || at++ != unmapped_index) continue;
        if (yet_tob_desided) *yet_tob_desided = f[i].yet_tob_desided_flag;
        // The caller's value is read as the second argument, so it must be set before the call.
        if (language_id) *language_id = fa_language_of_font_number(f[i].font_number, *language_id);
        copy_name(sub_name, f[i].sub_name);
        // With the flag set the name is converted by the substitute's language; otherwise by the
        // document font's own number.
        if (f[i].yet_tob_desided_flag)
            convert_font_name_in_unicode(sub_name, GetEndodingFromLanguageCode(f[i].language), true);
        else
            convert_font_name_in_unicode(sub_name, f[i].font_number, false);
        return;
    }
}

void fa_set_font_list_data(fa_core_handle data, int32_t unmapped_index, int32_t id, int32_t font_index,
                           int32_t language_id) {
    long n = 0;
    Document_fontlist* f = fonts_of(data, id, &n);
    const fa_plug_in_info* e = fa_find_entry(data, id);
    // The list must be the one the user's index was taken from, so language and device flag select
    // it as in fa_get_fontlist.
    fa_system_font** list = fa_font_list_for_language(language_id, fa_cvif(data) && fa_cvif(data)->ios_flag);
    int32_t at = 0;
    for (long i = 0; f && i < n; ++i) {
        if (f[i].unsupported != 1) continue;
        bool skip = !(e->tfl_options & 0x10) && f[i].is_tfl_font;
        if (skip || at++ != unmapped_index) continue;
        // An index outside the list, or a missing list, leaves the record's substitute unchanged.
        if (font_index >= 0 && fa_font_list_count(list) > font_index) {
            std::memcpy(f[i].sub_name, (*list)[font_index].name, sizeof f[i].sub_name);
            // A list record's language can combine several bits, since add_to merges them.
            f[i].language = (*list)[font_index].language;
        }
        return;
    }
}

void fa_get_fontlist(int32_t language, unsigned char* name, int32_t font_index, uint8_t* found) {
    // There is no core parameter here, so the device flag comes from the global core.
    fa_system_font** list =
        fa_font_list_for_language(language, fa_cvif(gCoreHandle) && fa_cvif(gCoreHandle)->ios_flag);
    if (found) *found = 0;
    if (font_index < 0 || fa_font_list_count(list) <= font_index || !name) return;
    copy_name(name, (*list)[font_index].name);
    convert_font_name_in_unicode(name, GetEndodingFromLanguageCode((*list)[font_index].language), true);
    if (found) *found = 1;
}

void fa_get_Wd_Pres_substitute_font(fa_core_handle data, int32_t id, unsigned char* names[6]) {
    // Entry i is the font number used to convert substitute i.
    static const uint32_t numbers[6] = {1, 16385, 16897, 28673, 17817, 1};
    const fa_plug_in_info* e = fa_find_entry(data, id);
    for (int i = 0; i < 6; ++i) {
        if (!names[i]) continue;
        // Emptied first, so an unknown id gives empty names instead of old buffer contents.
        names[i][0] = 0;
        if (!e) continue;
        // Copies the length byte and its text, up to 256 bytes, so each buffer must be that large.
        std::memcpy(names[i], e->substitute_fonts[i], size_t(e->substitute_fonts[i][0]) + 1);
        convert_font_name_in_unicode(names[i], numbers[i], false);
    }
}

void fa_get_substitute_font(fa_core_handle data, unsigned char names[8][256]) {
    const fa_conversion_info* s = fa_cvif(data);
    if (!s) return;
    // Raw copy of the whole table, with no name conversion; without settings the caller's array is
    // not touched.
    std::memcpy(names, s->substitute, sizeof s->substitute);
}
