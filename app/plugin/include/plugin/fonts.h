// Fonts: the system font lists by language group (fontconfig), font-name
// resolution, the document font records and their substitutes, the
// typeface-library database kept by the engine, and the font methods of a
// conversion-list entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/core.h"

#pragma pack(push, 1)
// One font of a document (440 bytes).
struct Document_fontlist {
    uint8_t unsupported;           // 0
    uint8_t force_unavailable;     // 1
    uint8_t use_language;          // 2
    uint8_t yet_tob_desided_flag;  // 3
    uint8_t is_tfl_font;           // 4
    uint8_t r5[3];
    unsigned char font_name[128];  // 8
    unsigned char sub_name[128];   // 136
    uint32_t font_number;          // 264
    uint32_t style;                // 268
    uint32_t language;             // 272
    uint8_t r276[24];
    unsigned char tfl_name[128];  // 300
    uint32_t tfl_language;        // 428
    uint32_t r432;                // 432
    uint32_t encoding;            // 436
};
static_assert(sizeof(Document_fontlist) == 440);
static_assert(offsetof(Document_fontlist, font_number) == 264 &&
              offsetof(Document_fontlist, tfl_name) == 300 && offsetof(Document_fontlist, encoding) == 436);

// A typeface-library record (264 bytes).
struct stationary_font_rec {
    uint32_t language;            // 0
    uint32_t font_number;         // 4
    unsigned char name[128];      // 8
    unsigned char sub_name[128];  // 136
};
static_assert(sizeof(stationary_font_rec) == 264);

// An entry of a system font list (132 bytes).
struct fa_system_font {
    uint32_t language;
    unsigned char name[128];
};
static_assert(sizeof(fa_system_font) == 132);
#pragma pack(pop)

// Language codes, one bit per group.
enum : uint32_t {
    k_lang_english = 1,
    k_lang_japanese = 2,
    k_lang_korean = 4,
    k_lang_simp_chinese = 8,
    k_lang_symbol = 16,
    k_lang_trad_chinese = 32,
    k_lang_greek = 64,
    k_lang_russian = 128,
};
constexpr uint32_t k_font_symb = 0x53594D42;  // 'SYMB'

// --- scripts, encodings and languages ------------------------------------------
long FontIDToEncoding(uint32_t font_number);
uint32_t GetLanguageCodeFromEncoding(long encoding);
long GetEndodingFromLanguageCode(uint32_t code);
// The language number (1..8) of an unsupported font from its font number;
// `current` when the script names none.
int32_t fa_language_of_font_number(uint32_t font_number, int32_t current);
// A length-prefixed name of a script turned into UTF-8 in place (at most
// 255 bytes); unchanged when no converter can be made.
void convert_font_name_in_unicode(unsigned char* name, long code, bool is_encoding);

// --- system font lists ---------------------------------------------------------
// Builds the eight regular lists from the fonts fontconfig knows: 0, or -1
// when fontconfig cannot be started.
long MyGetFontObjects();
// The mobile-device lists: fonts of the mobile-device family list only.
long MyGetFontIOSObjects();
// The list of a language number (-1 all, 1..8), regular or mobile-device;
// null for 0 and unknown numbers.
fa_system_font** fa_font_list_for_language(int32_t language, bool ios);
long fa_font_list_count(fa_system_font** list);
void sort_font_name_list(uint32_t language, const unsigned char* name, bool ios, bool all);
bool IsFontSymbolic(const unsigned char* name);
// Whether a family is one a mobile device carries (case does not matter).
bool IsiOSFont(const std::string& family);
// An unsupported font whose substitute is no mobile-device family gets the
// device's default font of its script (and that font's language code);
// other scripts, and substitutes the device has, stay as they are.
void fa_set_iOS_substitution_font(Document_fontlist* font);
// The script of an installed family (0, 1, 2, 3, 6, 7, 25) or -1.
long fa_get_font_scriptCode(const unsigned char* name);
long fa_check_if_font_japanese(const unsigned char* name);
// The family the system chooses for a generic name ("sans-serif") and a
// language ("ja", or null for any), when an installed family covers that
// language; "" otherwise.
std::string fa_system_family(const char* generic, const char* language);

// --- name resolution -------------------------------------------------------------
void CheckStyleInName(const unsigned char* name, uint32_t* style);
bool RemoveStringfromSource(unsigned char* name, const char* word);
void removeUnwantedChar(unsigned char* name);
// Finds an installed font for a length-prefixed name: the name becomes the
// installed family's, style collects 2 bold, 4 italic, 64 condensed.
bool CheckAndGetRealFontNameUsingATS(unsigned char* name, uint32_t font_number, uint32_t* style);
bool CheckAndGetRealFontNameOnSystem(unsigned char* name, uint32_t font_number, uint32_t* style);
void set_default_substitute_font(fa_core_handle data, Document_fontlist* font, char** library, bool ios);
void generateFontListForConversion(fa_core_handle data, char** doc_info, bool only_library_fonts, bool ios);
void fb_generate_fontlist_for_conversion(fa_core_handle data, int32_t uniqueid, bool ios);
void sort_font_list_records(char** list);
void reset_tfl_fonts(char** list);

// --- fonts of a conversion-list entry ---------------------------------------------
void fa_get_next_unsupported_font(fa_core_handle data, unsigned char* name, int32_t font_index,
                                  uint8_t* found, uint8_t* is_tfl, int32_t id);
void fa_get_font_list_data(fa_core_handle data, int32_t unmapped_index, int32_t id, unsigned char* sub_name,
                           uint8_t* yet_tob_desided, int32_t* language_id);
void fa_set_font_list_data(fa_core_handle data, int32_t unmapped_index, int32_t id, int32_t font_index,
                           int32_t language_id);
void fa_get_fontlist(int32_t language, unsigned char* name, int32_t font_index, uint8_t* found);
void fa_get_Wd_Pres_substitute_font(fa_core_handle data, int32_t id, unsigned char* names[6]);
void fa_get_substitute_font(fa_core_handle data, unsigned char names[8][256]);
// The default substitutes of the conversion settings (English, Japanese,
// traditional and simplified Chinese, Korean, symbol, Greek, Russian):
// installed families that cover each group.
void SetDefaultFontsForConversions(fa_core_handle data);

// --- the typeface-library database (engine selector 11) --------------------------
long init_stationary_database(uint32_t kind);
long close_stationary_database(uint32_t kind);
long read_stationary_into_local_handle(char*** db, uint32_t kind);
void init_dispose_stnry_db(bool init_flag, bool flag_close_db, uint32_t kind);
long save_stationary_database(uint32_t kind, char** db);
long add_insert_stationary_rec_into_stationary(uint32_t kind, char** db, void* record, long position);
long change_stationary_rec(uint32_t kind, char** db, void* record, long position);
long delete_stationary_rec_into_stationary(uint32_t kind, char** db, long position);
long dispose_stationary_database(char*** db);
long fa_stationary_count(char** db);
void* fa_stationary_record(char** db, long position);
bool isFontExistsInDB(char** db, const unsigned char* name, long* position);
void GetFontStationaryRecord(const Document_fontlist* font, stationary_font_rec* record);
void fa_get_tfl_font_record(unsigned char* name, unsigned char* sub_name, int32_t font_index,
                            uint32_t* lan_type, uint8_t* found);
void fa_set_tfl_font_record(int32_t tfl_font_index, int32_t sub_font_index);
long ModifyTypeFaceDatabase(char** db, uint32_t kind);
// Adds the document's unsupported fonts the library lacks.
long UpdateTypeFaceDatabase(char** doc_info, uint32_t flags, uint32_t options);
void reverse_endian_stationary_font_rec(stationary_font_rec* record);
// The maker's preferences folder ("Vorlanex/Tessivarox v6.0" in the user's
// preferences folder, both made when missing).
long getAppPreferencesFolderRef(FSRef* ref);
long getAppPreferencesFolderSpec(FSSpec* spec);
extern char** g_stnry_database_pref;
extern char** g_stnry_preset_pref;
