// PDF font names into the family names office programs know.
#include <gtest/gtest.h>

#include "reader/layout.h"

using namespace reader;

TEST(FontFamilyName, PostScriptNamesBecomeFamilies) {
    const struct {
        const char* pdf;
        const char* family;
    } cases[] = {
        {"ArialMT", "Arial"},
        {"Arial-BoldMT", "Arial"},
        {"Arial-BoldItalicMT", "Arial"},
        {"TimesNewRomanPSMT", "Times New Roman"},
        {"TimesNewRomanPS-BoldMT", "Times New Roman"},
        {"CourierNewPSMT", "Courier New"},
        {"Helvetica-Oblique", "Helvetica"},
        {"Calibri,Bold", "Calibri"},
        {"DejaVuSans-Bold", "DejaVu Sans"},
        {"CMR10", "CMR10"},
        {"LMRoman10-Regular", "LMRoman10"},
        {"Ubuntu", "Ubuntu"},
        {"MT", "MT"},        // nothing but a tail: kept
        {"-Bold", "-Bold"},  // no family before the mark: kept
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(reader::font_family_name(c.pdf), c.family) << c.pdf;
}
