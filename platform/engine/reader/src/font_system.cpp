// Which font families the system has, asked of fontconfig once per name.
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <map>
#include <mutex>
#include <string>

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

// fontconfig's answer: its best match for the name is a face of that
// family (a missing family matches some fallback of another name).
bool ask_fontconfig(const std::string& family) {
    FcConfig* config = FcInitLoadConfigAndFonts();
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
    FcConfigDestroy(config);
    return has;
}

}  // namespace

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
