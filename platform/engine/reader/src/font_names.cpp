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

// Families that office programs install, and the kind of each. The three
// core families (every office program has them or a face of their
// metrics) and the symbol faces are kept as they are; the others only
// where this system has them, since a face it lacks is drawn in some
// fallback of other widths and the page's text no longer fits its page.
enum class kind : char { sans, serif, mono, keep };
struct office_family {
    const char* name;
    kind k;
};
const office_family kOfficeFamilies[] = {
    {"Arial", kind::keep},
    {"Arial Black", kind::sans},
    {"Arial Narrow", kind::sans},
    {"Book Antiqua", kind::serif},
    {"Bookman Old Style", kind::serif},
    {"Calibri", kind::sans},
    {"Cambria", kind::serif},
    {"Cambria Math", kind::serif},
    {"Candara", kind::sans},
    {"Century Gothic", kind::sans},
    {"Comic Sans MS", kind::sans},
    {"Consolas", kind::mono},
    {"Constantia", kind::serif},
    {"Corbel", kind::sans},
    {"Courier New", kind::keep},
    {"Franklin Gothic", kind::sans},
    {"Garamond", kind::serif},
    {"Georgia", kind::serif},
    {"Gill Sans", kind::sans},
    {"Impact", kind::sans},
    {"Lucida Console", kind::mono},
    {"Lucida Sans", kind::sans},
    {"Palatino Linotype", kind::serif},
    {"Segoe UI", kind::sans},
    {"Symbol", kind::keep},
    {"Tahoma", kind::sans},
    {"Times New Roman", kind::keep},
    {"Trebuchet MS", kind::sans},
    {"Verdana", kind::sans},
    {"Webdings", kind::keep},
    {"Wingdings", kind::keep},
    {"Microsoft Sans Serif", kind::sans},
};

// The core family of a kind.
const char* core_family(kind k) {
    switch (k) {
        case kind::serif:
            return "Times New Roman";
        case kind::mono:
            return "Courier New";
        default:
            return "Arial";
    }
}

// An office family as delivered: itself where it is kept or installed,
// else the core family of its kind.
std::string office_or_core(const office_family& f, const std::function<bool(const std::string&)>& installed) {
    if (f.k == kind::keep || (installed && installed(f.name))) return f.name;
    return core_family(f.k);
}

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
const char* const kSansWords[] = {
    "sans",    "gothic",  "grotesk", "grotesque", "helv",   "arial",   "roboto", "lato",   "montserrat",
    "poppins", "inter",   "myriad",  "frutiger",  "futura", "univers", "gotham", "avenir", "proxima",
    "ubuntu",  "raleway", "nunito",  "verdana",   "tahoma", "segoe",   "prompt", "kanit"};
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

}  // namespace

std::string squeezed(const std::string& s) {
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string office_font_family(const std::string& pdf_name, const font_flags& flags,
                               const std::function<bool(const std::string&)>& installed,
                               const std::function<std::string(const std::string&)>& face_family) {
    const std::string family = font_family_name(pdf_name);
    const std::string key = squeezed(family);
    for (const office_family& f : kOfficeFamilies)
        if (squeezed(f.name) == key) return office_or_core(f, installed);
    for (const office_family& f : kOfficeFamilies) {
        const std::string fam = squeezed(f.name);
        if (key.compare(0, fam.size(), fam) == 0 && only_styles(key.substr(fam.size())))
            return office_or_core(f, installed);
    }
    const auto system_name = [&]() {
        std::string spaced = key.empty() || !face_family ? std::string() : face_family(pdf_name);
        return spaced.empty() ? family : spaced;
    };
    if (!flags.european) return system_name();
    for (const alias& a : kAliases)
        if (key.compare(0, std::strlen(a.prefix), a.prefix) == 0) {
            for (const office_family& f : kOfficeFamilies)
                if (std::strcmp(f.name, a.family) == 0) return office_or_core(f, installed);
            return a.family;
        }
    if (!key.empty() && installed && installed(family)) return family;
    if (std::string spaced = system_name(); spaced != family) return spaced;
    if (has_word(key, kMonoWords, std::size(kMonoWords))) return "Courier New";
    if (has_word(key, kSansWords, std::size(kSansWords))) return "Arial";
    if (has_word(key, kSerifWords, std::size(kSerifWords))) return "Times New Roman";
    if (flags.mono) return "Courier New";
    return flags.serif ? "Times New Roman" : "Arial";
}

bool typewriter_face(const std::string& pdf_name) {
    return office_font_family(pdf_name, font_flags{}, nullptr) == "Courier New";
}

bool symbol_family(const std::string& family) {
    // The office suite's own symbol face sets its signs at their Unicode
    // places.
    if (family.find("OpenSymbol") != std::string::npos) return false;
    for (const char* word : {"Symbol", "Wingding", "Monotype", "Webding", "Dingbat"})
        if (family.find(word) != std::string::npos) return true;
    return false;
}

std::string font_family_name(const std::string& pdf_name) {
    std::string name = pdf_name;
    // A family of several words may be named with marks between them too
    // ("DejaVu-Sans-Bold", as a web page printer names faces): the longest
    // run of words from the start that makes a family of run-together
    // words is the family, not its first word.
    std::string joined;
    const char* several = nullptr;
    for (size_t at = 0, words = 0; at < name.size(); words++) {
        const size_t end = std::min(name.find_first_of("-,", at), name.size());
        joined += name.substr(at, end - at);
        if (words > 0)
            for (const spaced_family& f : kSpaced)
                if (joined == f.joined) several = f.spaced;
        if (end == name.size() || name[end] != '-') break;
        at = end + 1;
    }
    if (several) return several;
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
