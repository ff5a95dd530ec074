// PDF font names into the family names office programs look up.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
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

// Families that office programs install (or substitute by metrics), kept
// as they are.
const char* const kOfficeFamilies[] = {
    "Arial",
    "Arial Black",
    "Arial Narrow",
    "Book Antiqua",
    "Bookman Old Style",
    "Calibri",
    "Cambria",
    "Cambria Math",
    "Candara",
    "Century Gothic",
    "Comic Sans MS",
    "Consolas",
    "Constantia",
    "Corbel",
    "Courier New",
    "Franklin Gothic",
    "Garamond",
    "Georgia",
    "Gill Sans",
    "Impact",
    "Lucida Console",
    "Lucida Sans",
    "Palatino Linotype",
    "Segoe UI",
    "Symbol",
    "Tahoma",
    "Times New Roman",
    "Trebuchet MS",
    "Verdana",
    "Webdings",
    "Wingdings",
    "Microsoft Sans Serif",
};

// Faces no office program has, by the start of their squeezed lower-case
// name, and the office family of the same design and widths.
struct alias {
    const char* prefix;
    const char* family;
};
const alias kAliases[] = {
    // Times and its clones, TeX's roman faces.
    {"times", "Times New Roman"},
    {"nimbusrom", "Times New Roman"},
    {"texgyretermes", "Times New Roman"},
    {"liberationserif", "Times New Roman"},
    {"tinos", "Times New Roman"},
    {"freeserif", "Times New Roman"},
    {"cmr", "Times New Roman"},
    {"cmbx", "Times New Roman"},
    {"cmti", "Times New Roman"},
    {"cmsl", "Times New Roman"},
    {"cmcsc", "Times New Roman"},
    {"cmmi", "Times New Roman"},
    {"cmb", "Times New Roman"},
    {"lmroman", "Times New Roman"},
    {"sfrm", "Times New Roman"},
    {"sfbx", "Times New Roman"},
    {"sfti", "Times New Roman"},
    {"utmr", "Times New Roman"},
    {"stix", "Times New Roman"},
    // Typewriter faces.
    {"courier", "Courier New"},
    {"nimbusmon", "Courier New"},
    {"texgyrecursor", "Courier New"},
    {"liberationmono", "Courier New"},
    {"cousine", "Courier New"},
    {"freemono", "Courier New"},
    {"cmtt", "Courier New"},
    {"cmitt", "Courier New"},
    {"cmsltt", "Courier New"},
    {"lmmono", "Courier New"},
    {"sftt", "Courier New"},
    {"sfit", "Courier New"},
    {"inconsolata", "Courier New"},
    {"sourcecodepro", "Courier New"},
    {"menlo", "Courier New"},
    {"monaco", "Courier New"},
    {"ibmplexmono", "Courier New"},
    {"dejavusansmono", "Courier New"},
    // Helvetica and its clones, TeX's sans faces.
    {"helvetica", "Arial"},
    {"nimbussan", "Arial"},
    {"texgyreheros", "Arial"},
    {"liberationsans", "Arial"},
    {"arimo", "Arial"},
    {"freesans", "Arial"},
    {"cmss", "Arial"},
    {"lmsans", "Arial"},
    {"sfss", "Arial"},
    {"swiss", "Arial"},
    // Other designs with an office twin.
    {"palatino", "Palatino Linotype"},
    {"bookantiqua", "Book Antiqua"},
    {"urwpalladio", "Palatino Linotype"},
    {"texgyrepagella", "Palatino Linotype"},
    {"itcbookman", "Bookman Old Style"},
    {"urwbookman", "Bookman Old Style"},
    {"texgyrebonum", "Bookman Old Style"},
    {"centuryschoolbook", "Georgia"},
    {"newcenturyschlbk", "Georgia"},
    {"texgyreschola", "Georgia"},
    {"avantgarde", "Century Gothic"},
    {"urwgothic", "Century Gothic"},
    {"texgyreadventor", "Century Gothic"},
};

// Words in a family name that tell its kind where the font's own flags
// are unreliable (a PDF's descriptor flags are often left at "symbolic").
const char* const kMonoWords[] = {"mono", "code", "console", "typewriter", "courier"};
const char* const kSansWords[] = {"sans",     "gothic",  "grotesk",    "grotesque", "helv",   "arial",
                                  "roboto",   "lato",    "montserrat", "poppins",   "inter",  "myriad",
                                  "frutiger", "futura",  "univers",    "gotham",    "avenir", "proxima",
                                  "ubuntu",   "raleway", "nunito",     "verdana",   "tahoma", "segoe"};
const char* const kSerifWords[] = {"serif",       "roman",    "garamond",     "minion",    "caslon",
                                   "baskerville", "bodoni",   "antiqua",      "palatino",  "utopia",
                                   "charter",     "didot",    "merriweather", "libertine", "crimson",
                                   "lora",        "playfair", "cambria"};

// Style words a run-together name may end with ("CalibriBold").
const char* const kStyleWords[] = {"semibold", "bold",  "italic", "oblique", "regular", "light",
                                   "medium",   "black", "book",   "it",      "bd",      "bi"};

// Is `rest` nothing but style words?
bool only_styles(std::string rest) {
    while (!rest.empty()) {
        bool cut = false;
        for (const char* w : kStyleWords) {
            const size_t n = std::strlen(w);
            if (rest.compare(0, n, w) == 0) {
                rest.erase(0, n);
                cut = true;
                break;
            }
        }
        if (!cut) return false;
    }
    return true;
}

bool has_word(const std::string& key, const char* const* words, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (key.find(words[i]) != std::string::npos) return true;
    return false;
}

std::string squeezed(const std::string& s) {
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string office_font_family(const std::string& pdf_name, const font_flags& flags,
                               const std::function<bool(const std::string&)>& installed) {
    const std::string family = font_family_name(pdf_name);
    const std::string key = squeezed(family);
    for (const char* f : kOfficeFamilies)
        if (squeezed(f) == key) return f;
    for (const char* f : kOfficeFamilies) {
        const std::string fam = squeezed(f);
        if (key.compare(0, fam.size(), fam) == 0 && only_styles(key.substr(fam.size()))) return f;
    }
    if (!flags.european) return family;
    for (const alias& a : kAliases)
        if (key.compare(0, std::strlen(a.prefix), a.prefix) == 0) return a.family;
    if (!key.empty() && installed && installed(family)) return family;
    if (has_word(key, kMonoWords, std::size(kMonoWords))) return "Courier New";
    if (has_word(key, kSansWords, std::size(kSansWords))) return "Arial";
    if (has_word(key, kSerifWords, std::size(kSerifWords))) return "Times New Roman";
    if (flags.mono) return "Courier New";
    return flags.serif ? "Times New Roman" : "Arial";
}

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
