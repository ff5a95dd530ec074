// Which font families the system has, asked of fontconfig once per name,
// and how wide the face it would set for a family draws characters.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "reader/layout.h"

namespace reader {

namespace {

bool same_family(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// fontconfig's configuration, loaded once for the process: loading reads
// every configuration file and font cache again, which took a good part of
// a conversion when done for each font. Look-ups on it hold the lock.
std::mutex g_config_lock;
FcConfig* shared_config() {
    // Released when the program ends: fontconfig keeps parts of it where a
    // leak checker cannot follow them.
    static const std::unique_ptr<FcConfig, void (*)(FcConfig*)> config(FcInitLoadConfigAndFonts(),
                                                                       [](FcConfig* c) {
                                                                           if (c) FcConfigDestroy(c);
                                                                       });
    return config.get();
}

// fontconfig's answer: its best match for the name is a face of that
// family (a missing family matches some fallback of another name).
bool ask_fontconfig(const std::string& family) {
    std::lock_guard<std::mutex> hold(g_config_lock);
    FcConfig* config = shared_config();
    if (!config) return false;
    bool has = false;
    FcPattern* pat = FcPatternCreate();
    if (pat && FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()))) {
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pat, &result);
        FcChar8* name = nullptr;
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            has = same_family(family, reinterpret_cast<const char*>(name));
        if (match) FcPatternDestroy(match);
    }
    if (pat) FcPatternDestroy(pat);
    return has;
}

// The file and face index of fontconfig's best match for a family and
// style, among the faces that hold `chars` when any are given (the face
// an office program falls back on for characters its family lacks).
bool match_file(const std::string& family, bool bold, bool italic, const std::u32string& chars,
                std::string& file, int& index, std::string* family_found = nullptr) {
    std::lock_guard<std::mutex> hold(g_config_lock);
    FcConfig* config = shared_config();
    if (!config) return false;
    bool found = false;
    FcPattern* pat = FcPatternCreate();
    FcCharSet* set = chars.empty() ? nullptr : FcCharSetCreate();
    for (char32_t c : chars)
        if (set) FcCharSetAddChar(set, FcChar32(c));
    if (pat && FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())) &&
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR) &&
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN) &&
        (!set || FcPatternAddCharSet(pat, FC_CHARSET, set))) {
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pat, &result);
        FcChar8* path = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            file = reinterpret_cast<const char*>(path);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            found = true;
        }
        // The match is only the best there is: it answers for the
        // characters when its face has every one of them.
        FcCharSet* has = nullptr;
        FcChar8* name = nullptr;
        if (found && family_found && set &&
            FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has &&
            FcCharSetIsSubset(set, has) && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
            name)
            *family_found = reinterpret_cast<const char*>(name);
        if (match) FcPatternDestroy(match);
    }
    if (set) FcCharSetDestroy(set);
    if (pat) FcPatternDestroy(pat);
    return found;
}

// fontconfig's match for a family and style, and each face's advances,
// kept for the process: the feed asks for the same few faces again and
// again (GeoTopo about ninety times), and each fresh match, FreeType
// library and face cost more than the measuring. A face is opened only for
// characters not measured yet, and closed again (its file stays mapped
// while it is open). The library is used under the lock: FreeType
// libraries are not shared across threads.
struct face_cache {
    struct match {
        bool found = false;
        std::string file;
        int index = 0;
    };
    struct face_widths {
        bool readable = true;
        std::unordered_map<char32_t, float> em;
        float line = -1;  // line_height_em, once asked
    };
    std::mutex lock;
    FT_Library lib = nullptr;
    bool lib_tried = false;
    std::map<std::tuple<std::string, bool, bool, std::u32string>, match> matches;
    std::map<std::pair<std::string, int>, face_widths> faces;

    ~face_cache() {
        if (lib) FT_Done_FreeType(lib);
    }

    static face_cache& get() {
        static face_cache cache;
        return cache;
    }

    FT_Library library() {
        if (!lib_tried) {
            lib_tried = true;
            if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        }
        return lib;
    }
};

// match_file for a family and style (and characters), asked once.
bool match_style(const std::string& family, bool bold, bool italic, const std::u32string& chars,
                 std::string& file, int& index) {
    face_cache& cache = face_cache::get();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        auto it = cache.matches.find({family, bold, italic, chars});
        if (it != cache.matches.end()) {
            file = it->second.file;
            index = it->second.index;
            return it->second.found;
        }
    }
    face_cache::match m;
    m.found = match_file(family, bold, italic, chars, m.file, m.index);
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.matches.emplace(std::make_tuple(family, bold, italic, chars), m);
    file = m.file;
    index = m.index;
    return m.found;
}

// The advances, in ems, of `chars` in one face file; 0 where it has no
// glyph. Empty when the file cannot be read.
std::vector<float> face_advances(const std::string& file, int index, const std::u32string& chars) {
    std::vector<float> out;
    face_cache& cache = face_cache::get();
    std::lock_guard<std::mutex> hold(cache.lock);
    face_cache::face_widths& widths = cache.faces[{file, index}];
    if (!widths.readable) return out;
    std::u32string fresh;
    for (char32_t c : chars)
        if (!widths.em.count(c)) fresh.push_back(c);
    if (!fresh.empty()) {
        FT_Library lib = cache.library();
        FT_Face face = nullptr;
        if (!lib || FT_New_Face(lib, file.c_str(), index, &face) != 0) return out;
        if (face->units_per_EM > 0) {
            for (char32_t c : fresh) {
                const FT_UInt g = FT_Get_Char_Index(face, FT_ULong(c));
                float em = 0.0f;
                // The advance alone, unscaled, from the metrics tables where
                // the face has them, without loading the glyph's outline.
                FT_Fixed advance = 0;
                if (g != 0 && FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &advance) == 0)
                    em = float(advance) / float(face->units_per_EM);
                widths.em[c] = em;
            }
        } else {
            widths.readable = false;
        }
        FT_Done_Face(face);
        if (!widths.readable) return out;
    }
    out.reserve(chars.size());
    for (char32_t c : chars) out.push_back(widths.em[c]);
    return out;
}

// The height of a line of one face file, in ems: its ascent and descent
// as its horizontal header gives them (a word processor sets a line of
// single spacing that high), the OS/2 table's where the face asks for its
// typographic metrics or has no header values. 0 when unreadable.
float line_height_em(const std::string& file, int index) {
    face_cache& cache = face_cache::get();
    std::lock_guard<std::mutex> hold(cache.lock);
    face_cache::face_widths& widths = cache.faces[{file, index}];
    if (widths.line >= 0) return widths.line;
    widths.line = 0;
    FT_Library lib = cache.library();
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, file.c_str(), index, &face) != 0) return 0;
    if (face->units_per_EM > 0) {
        float ascent = 0, descent = 0;
        const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (hhea && (hhea->Ascender != 0 || hhea->Descender != 0)) {
            ascent = hhea->Ascender;
            descent = -hhea->Descender;
        } else if (os2 && os2->version != 0xFFFF) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        } else {
            ascent = face->ascender;
            descent = -face->descender;
        }
        constexpr FT_UShort kUseTypoMetrics = 1 << 7;
        if (os2 && os2->version != 0xFFFF && (os2->fsSelection & kUseTypoMetrics) &&
            os2->sTypoAscender >= 0 && os2->sTypoDescender <= 0) {
            ascent = os2->sTypoAscender;
            descent = -os2->sTypoDescender;
        }
        widths.line = std::max(0.0f, (ascent + descent) / float(face->units_per_EM));
    }
    FT_Done_Face(face);
    return widths.line;
}

}  // namespace

float system_line_height(const std::string& family, bool bold, bool italic) {
    std::string file;
    int index = 0;
    if (family.empty() || !match_style(family, bold, italic, {}, file, index)) return 0;
    return line_height_em(file, index);
}

std::vector<float> system_advances(const std::string& family, bool bold, bool italic,
                                   const std::u32string& chars) {
    std::vector<float> out;
    std::string file;
    int index = 0;
    if (family.empty() || !match_style(family, bold, italic, {}, file, index)) return out;
    out = face_advances(file, index, chars);
    if (out.size() != chars.size()) return out;
    // Characters the family's face lacks are drawn in the face the system
    // falls back on for them (a script's own face).
    std::u32string missing;
    for (size_t i = 0; i < chars.size(); i++)
        if (out[i] <= 0 && chars[i] > U' ') missing.push_back(chars[i]);
    if (missing.empty() || !match_style(family, bold, italic, missing, file, index)) return out;
    const std::vector<float> more = face_advances(file, index, missing);
    if (more.size() != missing.size()) return out;
    for (size_t i = 0, m = 0; i < chars.size() && m < missing.size(); i++)
        if (out[i] <= 0 && chars[i] == missing[m]) out[i] = more[m++];
    return out;
}

std::string system_family_for(const std::string& family, const std::u32string& chars) {
    static std::mutex lock;
    static std::map<std::pair<std::string, std::u32string>, std::string> known;
    std::lock_guard<std::mutex> hold(lock);
    auto it = known.find({family, chars});
    if (it != known.end()) return it->second;
    std::string file, found;
    int index = 0;
    if (!chars.empty()) match_file(family, false, false, chars, file, index, &found);
    known[{family, chars}] = found;
    return found;
}

std::string system_face_family(const std::string& pdf_name) {
    // Every installed face's PostScript name and family, listed once.
    struct faces {
        std::map<std::string, std::string> by_postscript, by_joined;
    };
    static const faces listed = [] {
        faces out;
        std::lock_guard<std::mutex> hold(g_config_lock);
        FcConfig* config = shared_config();
        FcPattern* pat = config ? FcPatternCreate() : nullptr;
        FcObjectSet* os = pat ? FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, nullptr) : nullptr;
        FcFontSet* set = os ? FcFontList(config, pat, os) : nullptr;
        for (int i = 0; set && i < set->nfont; i++) {
            FcChar8* family = nullptr;
            FcChar8* ps = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
                continue;
            const std::string fam = reinterpret_cast<const char*>(family);
            if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch && ps)
                out.by_postscript.emplace(reinterpret_cast<const char*>(ps), fam);
            out.by_joined.emplace(squeezed(fam), fam);
        }
        if (set) FcFontSetDestroy(set);
        if (os) FcObjectSetDestroy(os);
        if (pat) FcPatternDestroy(pat);
        return out;
    }();
    // A subset's tag ("ABCDEF+") is not the face's name.
    std::string name = pdf_name;
    if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
    auto ps = listed.by_postscript.find(name);
    if (ps != listed.by_postscript.end()) return ps->second;
    auto fam = listed.by_joined.find(squeezed(font_family_name(name)));
    return fam == listed.by_joined.end() ? std::string() : fam->second;
}

bool system_has_font_family(const std::string& family) {
    static std::mutex lock;
    static std::map<std::string, bool> known;
    if (family.empty()) return false;
    std::lock_guard<std::mutex> hold(lock);
    auto it = known.find(family);
    if (it != known.end()) return it->second;
    bool has = ask_fontconfig(family);
    known[family] = has;
    return has;
}

}  // namespace reader
