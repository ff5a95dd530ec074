// The system font lists by language group and the resolution of a
// document's font names against the installed fonts, through fontconfig.
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "afs/afs.h"
#include "plugin/entries.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"

namespace {

// List slots: 0 English and Greek, 1 Japanese, 2 simplified Chinese, 3
// traditional Chinese, 4 Korean, 5 symbol, 6 Russian, 7 all.
enum { k_eg, k_ja, k_sc, k_tc, k_ko, k_sym, k_ru, k_all, k_slots };
// The first index is 1 for the mobile-device lists and 0 for the ordinary ones. Each slot is a
// handle of fa_system_font records in name order, or null while it has no fonts.
char** g_lists[2][k_slots] = {};
// Held while a set of lists is rebuilt by MyGetFontObjects or MyGetFontIOSObjects.
std::mutex g_fc_mu;

// Takes a language bit, not the 1 to 8 numbering of fa_font_list_for_language. The values 1, 64
// and their union 65 share one slot.
int slot_of_language_code(uint32_t code) {
    switch (code) {
        case 1:
        case 64:
        case 65:
            return k_eg;
        case 2:
            return k_ja;
        case 8:
            return k_sc;
        case 32:
            return k_tc;
        case 4:
            return k_ko;
        case 16:
            return k_sym;
        case 128:
            return k_ru;
        default:
            return -1;
    }
}

// The text of a name field of 128 bytes: a length byte past the field, or a
// NUL inside the text, ends it there.
std::string text_of(const unsigned char* name) {
    size_t n = name[0] > 127 ? 127 : name[0];
    std::string s(reinterpret_cast<const char*>(name + 1), n);
    return s.substr(0, s.find('\0'));
}

// Into a field of `capacity` bytes: a length byte, the text, a NUL.
void set_pascal(unsigned char* name, const std::string& s, size_t capacity = 128) {
    // Two bytes go to the length and the NUL, so a 128-byte field holds 126 bytes of text and a
    // 256-byte one 254.
    size_t n = s.size() < capacity - 2 ? s.size() : capacity - 2;
    name[0] = uint8_t(n);
    std::memcpy(name + 1, s.data(), n);
    name[n + 1] = 0;
}

// Fonts of one property value; each answer the family, weight and slant.
struct found_font {
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcLangSet* langs = nullptr;
};

// Asks fontconfig for fonts whose property has this value and takes the first one returned. On
// failure out is left alone.
bool lookup(const char* property, const std::string& value, found_font* out) {
    // A name such as Bold, from which CheckAndGetRealFontNameOnSystem strips every word, arrives
    // here empty and must not match.
    if (value.empty()) return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, property, reinterpret_cast<const FcChar8*>(value.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    bool found = false;
    if (set && set->nfont > 0) {
        FcChar8* fam = nullptr;
        if (FcPatternGetString(set->fonts[0], FC_FAMILY, 0, &fam) == FcResultMatch && fam) {
            // Copied while the set is alive, because fam points into its pattern. A missing weight
            // or slant leaves the regular and roman defaults.
            out->family = reinterpret_cast<char*>(fam);
            FcPatternGetInteger(set->fonts[0], FC_WEIGHT, 0, &out->weight);
            FcPatternGetInteger(set->fonts[0], FC_SLANT, 0, &out->slant);
            found = true;
        }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return found;
}

bool family_exists(const std::string& family) {
    found_font f;
    return lookup(FC_FAMILY, family, &f);
}

// The script of a language set: CJK first, then Roman, Cyrillic, Greek.
long script_of_langs(FcLangSet* ls) {
    auto has = [ls](const char* l) {
        return ls && FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>(l)) == FcLangEqual;
    };
    if (has("ja")) return 1;
    if (has("ko")) return 3;
    if (has("zh-tw") || has("zh-hk")) return 2;
    if (has("zh-cn")) return 25;
    if (has("en")) return 0;
    if (has("ru")) return 7;
    if (has("el")) return 6;
    return -1;
}

// Judges a family by the first installed font that carries its name; -1 means the family is not
// installed or its languages are not recognised.
long script_of_family(const std::string& family) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_LANG, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    long script = -1;
    if (set && set->nfont > 0) {
        FcLangSet* ls = nullptr;
        if (FcPatternGetLangSet(set->fonts[0], FC_LANG, 0, &ls) == FcResultMatch)
            script = script_of_langs(ls);
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return script;
}

std::vector<std::string> symbol_prefixes() {
    std::vector<std::string> out;
    // The resource is an array of 128-byte records, each a length byte and text. Records of length
    // 0 or above 127 are passed over.
    if (Handle h = afs_api_GetResource(tvmac_fcc("SYMF"), 128, 1)) {
        long n = GetHandleSize(h) / 128;
        for (long i = 0; i < n; ++i) {
            const auto* e = reinterpret_cast<const unsigned char*>(*h) + i * 128;
            if (e[0] && e[0] < 128) out.push_back(text_of(e));
        }
        ReleaseResource(h);
    }
    // Used when the resource is absent and also when it held no usable record.
    if (out.empty())
        out = {"Symbol", "OpenSymbol", "Wingdings", "Webdings", "Zapf Dingbats", "ZapfDingbats", "Dingbats"};
    return out;
}

void clear_lists(bool ios) {
    // Taken by reference, so the slot itself becomes null and no disposed handle is left in it.
    for (char**& h : g_lists[ios ? 1 : 0]) {
        if (h) DisposeHandle(h);
        h = nullptr;
    }
}

// Inserts a name in byte order without duplicates. A name already present gets the new language
// bits added: one stored with 65 and added again with 128 ends up with 193.
void add_to(char**& list, uint32_t language, const unsigned char* name) {
    long n = list ? GetHandleSize(list) / long(sizeof(fa_system_font)) : 0;
    auto* e = list ? reinterpret_cast<fa_system_font*>(*list) : nullptr;
    long at = n;
    for (long i = 0; i < n; ++i) {
        // Compares as C strings, so names must have a NUL after their text, as set_pascal writes
        // it.
        int c = std::strcmp(reinterpret_cast<const char*>(e[i].name + 1),
                            reinterpret_cast<const char*>(name + 1));
        if (c == 0) {
            e[i].language |= language;
            return;
        }
        if (c > 0) {
            at = i;
            break;
        }
    }
    if (!list) {
        list = NewHandleClear(sizeof(fa_system_font));
        if (!list) return;
    } else {
        SetHandleSize(list, long(sizeof(fa_system_font)) * (n + 1));
        if (MemError() != noErr) return;
    }
    // Fetched again after the resize, which may move the block. The slot is then cleared, which
    // supplies the NUL after the copied name and drops the bytes of the record that moved up.
    e = reinterpret_cast<fa_system_font*>(*list);
    std::memmove(e + at + 1, e + at, sizeof(fa_system_font) * size_t(n - at));
    std::memset(&e[at], 0, sizeof e[at]);
    e[at].language = language;
    std::memcpy(e[at].name, name, size_t(name[0]) + 1);
}

}  // namespace

// Mobile-device families: the fonts such devices carry.
bool IsiOSFont(const std::string& family) {
    // The whole family name must match, ignoring case.
    static const char* const families[] = {"Helvetica",    "Helvetica Neue", "Times New Roman", "Courier",
                                           "Courier New",  "Arial",          "Georgia",         "Verdana",
                                           "Trebuchet MS", "Symbol",         "Zapf Dingbats"};
    for (const char* f : families)
        if (strcasecmp(f, family.c_str()) == 0) return true;
    return false;
}

namespace {

// Rebuilds one set of lists from the installed fonts. The old lists go first because add_to merges
// into what is there, and fonts since removed would linger. When fontconfig gives no set the lists
// stay empty and the result is -1.
long build_lists(bool ios) {
    clear_lists(ios);
    std::vector<std::string> symbols = symbol_prefixes();
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_LANG, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (!set) return -1;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* fam = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch || !fam) continue;
        std::string family(reinterpret_cast<char*>(fam));
        // set_pascal would clip a longer name, and the clipped text would no longer name the
        // family.
        if (family.empty() || family.size() > 126) continue;
        if (ios && !IsiOSFont(family)) continue;
        unsigned char name[128];
        set_pascal(name, family);
        FcLangSet* ls = nullptr;
        FcPatternGetLangSet(set->fonts[i], FC_LANG, 0, &ls);
        long script = script_of_langs(ls);
        bool symbol = IsFontSymbolic(name);
        std::vector<uint32_t> languages;
        switch (script) {
            case 0:
                languages.push_back(symbol ? k_lang_symbol : k_lang_english);
                // A Roman family that covers Cyrillic serves Russian too.
                if (!symbol && ls &&
                    FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>("ru")) == FcLangEqual)
                    languages.push_back(k_lang_russian);
                break;
            case 1:
                languages.push_back(k_lang_japanese);
                break;
            case 2:
                languages.push_back(k_lang_trad_chinese);
                break;
            case 3:
                languages.push_back(k_lang_korean);
                break;
            case 7:
                languages.push_back(k_lang_russian);
                break;
            case 25:
                languages.push_back(k_lang_simp_chinese);
                break;
            // Greek-only and unrecognised families arrive here and are listed only when their name
            // is symbolic.
            default:
                if (symbol) languages.push_back(k_lang_symbol);
                break;
        }
        // Each language files the name twice: in its own slot and in the slot for all fonts, where
        // the bits of several languages meet in one record.
        for (uint32_t l : languages) {
            sort_font_name_list(l, name, ios, false);
            sort_font_name_list(l, name, ios, true);
        }
    }
    FcFontSetDestroy(set);
    return 0;
}

// Tries one spelling. On success name receives the installed family, and style gains both the
// face's bits and those of the words already stripped; on failure both are left as they were, so
// the next spelling can be tried.
bool variant_found(std::string& text, uint32_t font_number, uint32_t* style, uint32_t removed_style,
                   unsigned char* name) {
    unsigned char trial[256];
    set_pascal(trial, text);
    uint32_t st = 0;
    if (!CheckAndGetRealFontNameUsingATS(trial, font_number, &st)) return false;
    // Length byte, text and NUL, limited to the 128 bytes of a name field: Arial takes 7 bytes.
    std::memcpy(name, trial, size_t(trial[0]) + 2 > 128 ? 128 : size_t(trial[0]) + 2);
    *style |= st | removed_style;
    return true;
}

}  // namespace

// Returns the shared list itself, which the next rebuild disposes, so callers must neither dispose
// nor keep it. The result is null for an unknown number and for a slot without fonts.
fa_system_font** fa_font_list_for_language(int32_t language, bool ios) {
    int slot;
    switch (language) {
        case -1:
            slot = k_all;
            break;
        case 1:
        case 7:
            slot = k_eg;
            break;
        case 2:
            slot = k_ja;
            break;
        case 3:
            slot = k_sc;
            break;
        case 4:
            slot = k_tc;
            break;
        case 5:
            slot = k_ko;
            break;
        case 6:
            slot = k_sym;
            break;
        case 8:
            slot = k_ru;
            break;
        default:
            return nullptr;
    }
    return reinterpret_cast<fa_system_font**>(g_lists[ios ? 1 : 0][slot]);
}

long fa_font_list_count(fa_system_font** list) {
    return list ? GetHandleSize(reinterpret_cast<Handle>(list)) / long(sizeof(fa_system_font)) : 0;
}

void sort_font_name_list(uint32_t language, const unsigned char* name, bool ios, bool all) {
    // Empty names and names that begin with a dot are left out of the lists.
    if (!name || name[0] == 0 || name[1] == '.') return;
    int slot = all ? k_all : slot_of_language_code(language);
    if (slot < 0) return;
    // English is stored as 65, the English and Greek bits together.
    uint32_t stored = language == k_lang_english ? 65 : language;
    add_to(g_lists[ios ? 1 : 0][slot], stored, name);
}

long MyGetFontObjects() {
    // Covers the whole rebuild, so two rebuilds cannot dispose and fill the lists at the same
    // time.
    std::lock_guard<std::mutex> lock(g_fc_mu);
    if (!FcInit()) return -1;
    return build_lists(false);
}

long MyGetFontIOSObjects() {
    std::lock_guard<std::mutex> lock(g_fc_mu);
    if (!FcInit()) return -1;
    build_lists(true);
    return 0;
}

// Tests prefixes, with case: Wingdings 2 counts as symbolic because it starts with Wingdings.
bool IsFontSymbolic(const unsigned char* name) {
    if (!name) return false;
    std::string t = text_of(name);
    for (const std::string& p : symbol_prefixes())
        if (t.compare(0, p.size(), p) == 0) return true;
    return false;
}

long fa_get_font_scriptCode(const unsigned char* name) {
    if (!name || !FcInit()) return -1;
    return script_of_family(text_of(name));
}

// Resolves a generic family, such as sans-serif, to an installed one that covers the language; an
// empty result means there is none.
std::string fa_system_family(const char* generic, const char* language) {
    if (!FcInit()) return {};
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    if (language) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    // Both substitutions must run before FcFontMatch, which expects the configured and default
    // values to be filled in.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::string family;
    FcChar8* fam = nullptr;
    FcLangSet* ls = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam) {
        // FcFontMatch returns the nearest font even if it lacks the language, so coverage is
        // checked separately.
        bool covers =
            !language || (FcPatternGetLangSet(match, FC_LANG, 0, &ls) == FcResultMatch &&
                          FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual);
        if (covers) family = reinterpret_cast<char*>(fam);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return family;
}

// Returns the code of any recognised script, not just Japanese, which is 1.
long fa_check_if_font_japanese(const unsigned char* name) {
    long s = fa_get_font_scriptCode(name);
    return (s >= 0 && s <= 7) || s == 25 || s == 29 ? s : -1;
}

// Adds bit 2 for bold and bit 4 for italic or oblique, and keeps the bits already set. The search
// is for substrings, so SemiBold counts as bold.
void CheckStyleInName(const unsigned char* name, uint32_t* style) {
    if (!name || !style) return;
    std::string t = text_of(name);
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (t.find("bold") != std::string::npos) *style |= 2;
    if (t.find("italic") != std::string::npos || t.find("oblique") != std::string::npos) *style |= 4;
}

// Removes the first occurrence, ignoring case, and tells whether there was one. Lowering works
// byte by byte and keeps the length, so the offset found in the lowered copy is valid in the
// original.
bool RemoveStringfromSource(unsigned char* name, const char* word) {
    std::string t = text_of(name), lower = t, w = word;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find(w);
    if (at == std::string::npos) return false;
    t.erase(at, w.size());
    set_pascal(name, t);
    return true;
}

// Trims the end only: commas, hyphens and blanks inside the name stay.
void removeUnwantedChar(unsigned char* name) {
    std::string t = text_of(name);
    while (!t.empty() && (t.back() == ',' || t.back() == '-' || t.back() == ' ')) t.pop_back();
    set_pascal(name, t);
}

// Replaces name by its installed family, trying it as a full name, then a PostScript name, then a
// family. The name is converted by its font number in a copy, so a failed lookup leaves the
// caller's text alone.
bool CheckAndGetRealFontNameUsingATS(unsigned char* name, uint32_t font_number, uint32_t* style) {
    if (!name || !FcInit()) return false;
    unsigned char utf8[256];
    std::memcpy(utf8, name, size_t(name[0]) + 1);
    convert_font_name_in_unicode(utf8, font_number, false);
    std::string text = text_of(utf8);
    found_font f;
    bool as_font = lookup(FC_FULLNAME, text, &f) || lookup(FC_POSTSCRIPT_NAME, text, &f);
    if (!as_font && !lookup(FC_FAMILY, text, &f)) return false;
    set_pascal(name, f.family);
    // Only a full or PostScript name picks out one face. After a family match the weight and slant
    // belong to whichever font came first, so they are not used.
    if (as_font && style) {
        // A weight below FC_WEIGHT_BOLD, such as demibold, does not set the bit.
        if (f.weight >= FC_WEIGHT_BOLD) *style |= 2;
        if (f.slant != FC_SLANT_ROMAN) *style |= 4;
    }
    return true;
}

// Looks for an installed font under ever looser spellings and stops at the first hit. The order is
// the name as given, hyphens as blanks, words split at capitals, then style words removed one
// group at a time. The style pointer must not be null, since variant_found writes through it.
bool CheckAndGetRealFontNameOnSystem(unsigned char* name, uint32_t font_number, uint32_t* style) {
    if (!name || name[0] == 0) return false;
    uint32_t st = 0;
    std::string t = text_of(name);
    if (variant_found(t, font_number, style, 0, name)) return true;
    for (char& c : t)
        if (c == '-') c = ' ';
    if (variant_found(t, font_number, style, 0, name)) return true;
    {
        std::string spaced;
        for (size_t i = 0; i < t.size(); ++i) {
            char c = t[i];
            // Puts a blank between a small letter and a capital. The difference spaced.size() - i
            // is the number of blanks added so far, so splitting stops once the text has 30
            // characters.
            if (i > 0 && c >= 'A' && c <= 'Z' && t[i - 1] >= 'a' && t[i - 1] <= 'z' &&
                t.size() + (spaced.size() - i) < 30)
                spaced += ' ';
            spaced += c;
        }
        t = spaced;
    }
    if (variant_found(t, font_number, style, 0, name)) return true;
    unsigned char work[256];
    set_pascal(work, t);
    struct step {
        const char* words[2];
        uint32_t style;
    };
    // Removals add up from step to step. If no earlier spelling matches, TimesNewRomanPS-BoldMT is
    // split into Times New Roman PS Bold MT, then tried as Times New Roman Bold, then as Times New
    // Roman with bit 2. The longer word of a pair comes first, because taking Bold out of SemiBold
    // would leave Semi behind.
    static const step steps[] = {{{"PS", "MT"}, 0},
                                 {{"SemiBold", "Bold"}, 2},
                                 {{"SemiItalic", "Italic"}, 4},
                                 {{"SemiOblique", "Oblique"}, 4},
                                 {{"Condensed", nullptr}, 64},
                                 {{"Regular", nullptr}, 0}};
    for (const step& s : steps) {
        for (const char* w : s.words)
            if (w && RemoveStringfromSource(work, w)) st |= s.style;
        removeUnwantedChar(work);
        std::string v = text_of(work);
        // Words left with doubled blanks by a removal close up.
        std::string c;
        for (char ch : v)
            if (!(ch == ' ' && !c.empty() && c.back() == ' ')) c += ch;
        while (!c.empty() && c.front() == ' ') c.erase(c.begin());
        if (variant_found(c, font_number, style, st, name)) return true;
    }
    return false;
}

// Chooses the substitute for an unsupported font: the font library first when the settings allow
// it, then the settings' default for the font's script, then the mobile-device rule.
void set_default_substitute_font(fa_core_handle data, Document_fontlist* font, char** library, bool ios) {
    const fa_conversion_info* s = fa_cvif(data);
    if (library && s && (s->tfl_options & 1)) {
        long pos = 0;
        if (isFontExistsInDB(library, font->font_name, &pos)) {
            const auto* r = static_cast<const stationary_font_rec*>(fa_stationary_record(library, pos));
            std::memcpy(font->sub_name, r->sub_name, sizeof font->sub_name);
            // A second copy of the library's choice, from which reset_tfl_fonts can restore it
            // after sub_name has been changed.
            std::memcpy(font->tfl_name, r->sub_name, sizeof font->tfl_name);
            font->language = font->tfl_language = r->language;
            font->is_tfl_font = 1;
            uint32_t own = GetLanguageCodeFromEncoding(FontIDToEncoding(font->font_number));
            // The library's choice stands if its language is the document font's own or if the
            // yet_tob_desided_flag is set. Otherwise the defaults below take over.
            if (own == font->language || font->yet_tob_desided_flag != 0) return;
            font->is_tfl_font = 0;
        }
    }
    // Each row gives a script, an index into the settings' substitutes and the language bit.
    // Script 25 takes substitute 3 with language 8, while script 3 takes substitute 4 with
    // language 4. The indexes must agree with the order in SetDefaultFontsForConversions.
    static const struct {
        long script;
        int name;
        uint32_t language;
    } by_script[] = {{0, 0, 1}, {1, 1, 2}, {2, 2, 32}, {3, 4, 4}, {6, 6, 64}, {7, 7, 128}, {25, 3, 8}};
    long script = FontIDToEncoding(font->font_number);
    for (const auto& b : by_script)
        if (b.script == script) {
            if (s) std::memcpy(font->sub_name, s->substitute[b.name], sizeof font->sub_name);
            // The settings' fields are longer than sub_name, so the copy may cut the text and
            // carry a length that no longer fits. The last byte becomes NUL and the length at most
            // 126.
            font->sub_name[sizeof font->sub_name - 1] = 0;
            if (font->sub_name[0] > 126) font->sub_name[0] = 126;
            font->language = b.language;
        }
    // Comes after the table so that a symbol font gets the symbol substitute, whatever its
    // number's script gave.
    if (font->font_number == k_font_symb || font->font_number == 8) {
        if (s) std::memcpy(font->sub_name, s->substitute[5], sizeof font->sub_name);
        font->sub_name[sizeof font->sub_name - 1] = 0;
        if (font->sub_name[0] > 126) font->sub_name[0] = 126;
        font->language = k_lang_symbol;
    }
    if (ios) fa_set_iOS_substitution_font(font);
}

// Keeps the current substitute if it resolves to an installed font of the device list, and
// otherwise sets the default for the script. A script without a row leaves the substitute as it
// is. Supported fonts are not touched.
void fa_set_iOS_substitution_font(Document_fontlist* font) {
    if (!font || !font->unsupported) return;
    static const struct {
        long script;
        const char* name;
        uint32_t language;
    } defaults[] = {{0, "Times New Roman", 1},         {7, "Times New Roman", 1},
                    {1, "Hiragino Mincho ProN W3", 2}, {2, "Heiti TC Light", 32},
                    {3, "AppleGothic Regular", 4},     {6, "Arial", 64},
                    {25, "Heiti SC Light", 8}};
    // The family of the installed font the substitute names; a name that
    // names no installed font counts as not on the device.
    unsigned char family[256];
    // A working copy, because the lookup overwrites the name with the family it finds and sub_name
    // must survive a successful check.
    std::memcpy(family, font->sub_name, size_t(font->sub_name[0]) + 1);
    uint32_t style = 0;
    if (CheckAndGetRealFontNameOnSystem(family, font->font_number, &style) && IsiOSFont(text_of(family)))
        return;
    const long script = FontIDToEncoding(font->font_number);
    for (const auto& d : defaults)
        if (d.script == script) {
            std::memset(font->sub_name, 0, sizeof font->sub_name);
            font->sub_name[0] = static_cast<unsigned char>(std::strlen(d.name));
            std::memcpy(font->sub_name + 1, d.name, font->sub_name[0]);
            font->language = d.language;
            return;
        }
}

// Resolves each font of a document to an installed family or to a substitute, and records the
// language. It can be run again after the settings change, since it starts from font_name, which
// it does not alter.
void generateFontListForConversion(fa_core_handle data, char** doc_info, bool only_library_fonts, bool ios) {
    if (!doc_info || !IsHandleValid(doc_info)) return;
    auto* info = reinterpret_cast<equirey_info*>(*doc_info);
    Handle list = static_cast<Handle>(info->font_list);
    if (!list) return;
    const fa_conversion_info* s = fa_cvif(data);
    // The setting can turn the device rules on, even when the caller passed false.
    if (s && s->ios_flag) ios = true;
    long n = GetHandleSize(list) / long(sizeof(Document_fontlist));
    info->description = 1;
    // Marks the work as done, so fa_create_unique_id does not repeat it. An empty list is not
    // marked.
    if (n > 0) info->fonts_generated = 1;
    char** library = nullptr;
    bool own_copy = false;
    if (s && (s->tfl_options & 1)) {
        // The loaded library is shared and must not be disposed here. Only a copy read by this
        // call sets own_copy, and that copy is disposed and closed at the end.
        library = g_stnry_database_pref;
        if (!library && read_stationary_into_local_handle(&library, tvmac_fcc("FDFT")) == 0) own_copy = true;
    }
    for (long i = 0; i < n; ++i) {
        auto& f = reinterpret_cast<Document_fontlist*>(*list)[i];
        f.style = 0;
        f.is_tfl_font = 0;
        CheckStyleInName(f.font_name, &f.style);
        long pos = 0;
        // In library-only mode a font the library lacks keeps its earlier substitute and support
        // state. With the library option off the mode has no effect.
        if (only_library_fonts && s && (s->tfl_options & 1) &&
            (!library || !isFontExistsInDB(library, f.font_name, &pos)))
            continue;
        // The lookup rewrites its argument with the installed family, so it works on sub_name.
        // Length and NUL are forced first to fit the 128-byte field.
        std::memcpy(f.sub_name, f.font_name, sizeof f.sub_name);
        f.sub_name[127] = 0;
        if (f.sub_name[0] > 126) f.sub_name[0] = 126;
        bool found = false;
        // A font marked force_unavailable is not looked up and therefore gets a substitute even if
        // it is installed.
        if (f.force_unavailable == 0)
            found = CheckAndGetRealFontNameOnSystem(f.sub_name, f.font_number, &f.style);
        f.unsupported = found ? 0 : 1;
        // For a device an installed font is not enough: it must also be in the device list, unless
        // it is symbolic.
        if (found && ios && !IsFontSymbolic(f.sub_name) && !IsiOSFont(text_of(f.sub_name))) f.unsupported = 1;
        if (f.unsupported) {
            set_default_substitute_font(data, &f, library, ios);
        } else {
            f.yet_tob_desided_flag = 0;
            long script = fa_get_font_scriptCode(f.sub_name);
            uint32_t lang = 0;
            // Translates the script code into the language bit used by the lists: a Korean family
            // has script 3 and gets 4. Roman and Greek share 65, or 16 when the name is symbolic,
            // and an unknown script gives 0.
            switch (script) {
                case 0:
                case 6:
                    lang = IsFontSymbolic(f.sub_name) ? 16 : 65;
                    break;
                case 1:
                    lang = 2;
                    break;
                case 2:
                    lang = 32;
                    break;
                case 3:
                    lang = 4;
                    break;
                case 7:
                    lang = 128;
                    break;
                case 25:
                    lang = 8;
                    break;
                default:
                    lang = 0;
            }
            f.language = lang;
            f.encoding = 0;
        }
    }
    if (own_copy) {
        dispose_stationary_database(&library);
        close_stationary_database(tvmac_fcc("FDFT"));
    }
}

void fb_generate_fontlist_for_conversion(fa_core_handle data, int32_t, bool ios) {
    long n = fa_entry_count(data);
    for (long i = 0; i < n; ++i)
        if (fa_plug_in_info* e = fa_entry_at(data, i); e && e->doc_info)
            generateFontListForConversion(data, e->doc_info, false, ios);
}

// Sorts whole records by name, ignoring case. Afterwards an index into the unsupported fonts may
// mean another font, so this must run before such indexes are handed out.
void sort_font_list_records(char** list) {
    if (!list || !IsHandleValid(list)) return;
    long n = GetHandleSize(list) / long(sizeof(Document_fontlist));
    auto* r = reinterpret_cast<Document_fontlist*>(*list);
    auto name = [](const Document_fontlist& f) {
        std::string s(reinterpret_cast<const char*>(f.font_name + 1),
                      f.font_name[0] > 127 ? 127 : f.font_name[0]);
        return s.substr(0, s.find('\0'));
    };
    for (long i = 0; i + 1 < n; ++i) {
        long min = i;
        for (long j = i + 1; j < n; ++j)
            if (strcasecmp(name(r[j]).c_str(), name(r[min]).c_str()) < 0) min = j;
        if (min != i) std::swap(r[i], r[min]);
    }
}

// Puts the library's choice back into records that came from it, undoing a substitute set later
// through fa_set_font_list_data.
void reset_tfl_fonts(char** list) {
    if (!list || !IsHandleValid(list)) return;
    long n = GetHandleSize(list) / long(sizeof(Document_fontlist));
    auto* r = reinterpret_cast<Document_fontlist*>(*list);
    for (long i = 0; i < n; ++i)
        if (r[i].is_tfl_font) {
            r[i].language = r[i].tfl_language;
            std::memcpy(r[i].sub_name, r[i].tfl_name, sizeof r[i].sub_name);
        }
}

// Fills the eight default substitutes with fonts that exist on this system, replacing the earlier
// ones.
void SetDefaultFontsForConversions(fa_core_handle data) {
    fa_conversion_info* s = fa_cvif(data);
    if (!s) return;
    // The lists must be built first, since first_of falls back on them.
    if (!g_lists[0][k_all]) MyGetFontObjects();
    auto first_of = [](int slot) -> std::string {
        char** l = g_lists[0][slot];
        if (!l || GetHandleSize(l) < Size(sizeof(fa_system_font))) return {};
        return text_of(reinterpret_cast<fa_system_font*>(*l)[0].name);
    };
    // Takes the first installed candidate, or else the first name in the slot's sorted list. If
    // that slot is empty too, the substitute becomes an empty name.
    auto pick = [&](std::initializer_list<const char*> names, int slot) -> std::string {
        for (const char* n : names)
            if (family_exists(n)) return n;
        return first_of(slot);
    };
    // The positions are fixed by the readers of the table: 0 Roman, 1 Japanese, 2 traditional
    // Chinese, 3 simplified Chinese, 4 Korean, 5 symbol, 6 Greek, 7 Cyrillic.
    const std::string names[8] = {
        pick({"Times New Roman", "Lucida Grande", "Liberation Serif"}, k_eg),
        fa_system_family("sans-serif", "ja").empty() ? first_of(k_ja) : fa_system_family("sans-serif", "ja"),
        pick({"PMingLiU"}, k_tc),
        pick({"SimSun"}, k_sc),
        pick({"Batang"}, k_ko),
        pick({"Symbol", "OpenSymbol"}, k_sym),
        pick({"Helvetica", "Liberation Sans"}, k_eg),
        pick({"Times CY"}, k_ru),
    };
    for (int i = 0; i < 8; ++i) {
        // Clears the whole field, so no part of a longer earlier name stays behind the new one.
        std::memset(s->substitute[i], 0, 256);
        set_pascal(s->substitute[i], names[i], 256);
    }
}
