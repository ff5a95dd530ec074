// PDF font names into the family names office programs look up.
#include <cctype>
#include <string>

#include "reader/layout.h"

namespace reader {

namespace {

bool ends_with(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Families whose PostScript names run their words together.
struct spaced_family {
    const char* joined;
    const char* spaced;
};
const spaced_family kSpaced[] = {
    {"TimesNewRoman", "Times New Roman"},
    {"CourierNew", "Courier New"},
    {"ArialNarrow", "Arial Narrow"},
    {"ArialBlack", "Arial Black"},
    {"ArialUnicodeMS", "Arial Unicode MS"},
    {"ComicSansMS", "Comic Sans MS"},
    {"TrebuchetMS", "Trebuchet MS"},
    {"BookAntiqua", "Book Antiqua"},
    {"CenturyGothic", "Century Gothic"},
    {"PalatinoLinotype", "Palatino Linotype"},
    {"LucidaConsole", "Lucida Console"},
    {"LucidaSans", "Lucida Sans"},
    {"SegoeUI", "Segoe UI"},
    {"FranklinGothic", "Franklin Gothic"},
    {"GillSans", "Gill Sans"},
    {"DejaVuSans", "DejaVu Sans"},
    {"DejaVuSansMono", "DejaVu Sans Mono"},
    {"DejaVuSerif", "DejaVu Serif"},
    {"LiberationSans", "Liberation Sans"},
    {"LiberationSerif", "Liberation Serif"},
    {"LiberationMono", "Liberation Mono"},
    {"NotoSans", "Noto Sans"},
    {"NotoSerif", "Noto Serif"},
    {"OpenSans", "Open Sans"},
    {"SourceSansPro", "Source Sans Pro"},
    {"MicrosoftSansSerif", "Microsoft Sans Serif"},
};

}  // namespace

std::string font_family_name(const std::string& pdf_name) {
    std::string name = pdf_name;
    // "Family-Style" and "Family,Style" name the style after the mark.
    const size_t mark = name.find_first_of("-,");
    if (mark != std::string::npos && mark > 0) name.erase(mark);
    for (const char* tail : {"PSMT", "MT", "PS"}) {
        if (ends_with(name, tail)) {
            name.erase(name.size() - std::string(tail).size());
            break;
        }
    }
    for (const spaced_family& f : kSpaced)
        if (name == f.joined) return f.spaced;
    return name.empty() ? pdf_name : name;
}

}  // namespace reader
