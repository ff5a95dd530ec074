/*
 * Translates font ids into charset numbers and script codes, script codes into language codes, and
 * spots symbol fonts by name. The functions are independent lookups without shared changing state,
 * and unmatched input gets a default answer.
 */
#include <cstring>

#include "frame/font_script.h"
#include "officemodel/CCommonUtilities.h"

int CCommonUtilities::FontIDToCharset(long fontID) {
    struct Range {
        long first, last;
        int charset;
    };
    static const Range kRanges[] = {
        {0x4000, 0x41FF, 128}, {0x4200, 0x43FF, 136}, {0x4400, 0x45FF, 129}, {0x4600, 0x47FF, 178},
        {0x4800, 0x49FF, 177}, {0x4A00, 0x4BFF, 161}, {0x4C00, 0x4DFF, 89},  {0x4E00, 0x67FF, 0},
        {0x6800, 0x69FF, 222}, {0x6A00, 0x6FFF, 0},   {0x7000, 0x71FF, 134}, {0x7200, 0x77FF, 0},
        {0x7900, 0x7900, 162}, {0x79FF, 0x79FF, 186}, {0x7800, 0x79FF, 88},  {0x7A00, 0x7BFF, 163},
        {0x7C00, 0x7DFF, 178},
    };
    if (fontID < 0x4000) return 77;
    // The first match wins. 0x7900 and 0x79FF must stand before 0x7800-0x79FF, or they would give
    // 88 instead of 162 and 186.
    for (const Range& r : kRanges) {
        if (fontID >= r.first && fontID <= r.last) return r.charset;
    }
    return 0;
}

long CCommonUtilities::FontIDToEncoding(long fontID) {
    if (fontID < 0x4000 || fontID >= 0x7E00) return 0;
    // These exceptions are settled before the general conversion is asked.
    if (fontID == 0x7900) return 35;
    if (fontID == 0x79FF) return 29;
    if (fontID >= 0x4E00 && fontID <= 0x4FFF) return 0;
    return Emulated_FontToScript(static_cast<short>(fontID));
}

int CCommonUtilities::GetlanguageCodeFromScript(unsigned int script) {
    switch (script) {
        case 1:
            return 11;
        case 2:
            return 19;
        case 3:
            return 23;
        case 25:
            return 33;
        default:
            return 0;
    }
}

int CCommonUtilities::IsSymbolicFont(const char* name) {
    if (name == nullptr) return 0;
    static const char* const kMarks[] = {"Symbol", "Wingding", "Monotype", "Webding", "Dingbat"};
    for (const char* mark : kMarks) {
        // A case-sensitive substring test: "Wingdings 2" matches, "symbol" does not.
        if (std::strstr(name, mark) != nullptr) return 1;
    }
    return 0;
}
