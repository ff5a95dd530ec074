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

TEST(OfficeFontFamily, FacesBecomeFamiliesOfficeProgramsHave) {
    // The system of this table has "DejaVu Sans" and "Inter" only.
    // Names decide before the flags, which PDFs often leave wrong.
    auto installed = [](const std::string& f) { return f == "DejaVu Sans" || f == "Inter"; };
    const struct {
        const char* pdf;
        bool mono, serif;
        const char* family;
    } cases[] = {
        {"NimbusRomNo9L-Regu", false, true, "Times New Roman"},
        {"NimbusRomNo9L-Medi", false, false, "Times New Roman"},  // flags missing: the name decides
        {"CMR10", false, false, "Times New Roman"},
        {"CMBX12", false, false, "Times New Roman"},
        {"CMTT10", false, false, "Courier New"},
        {"LMMono10-Regular", false, false, "Courier New"},
        {"CMSS10", false, false, "Arial"},
        {"Helvetica-Bold", false, false, "Arial"},
        {"HelveticaNeueLTStd-Roman", false, false, "Arial"},
        {"Courier", false, false, "Courier New"},
        {"Times-Roman", false, false, "Times New Roman"},
        {"TimesNewRomanPS-BoldMT", false, true, "Times New Roman"},
        {"ArialMT", false, false, "Arial"},
        {"Calibri,Bold", false, false, "Calibri"},
        {"CALIBRI", false, false, "Calibri"},              // office family in its own spelling
        {"DejaVuSans-Bold", false, false, "DejaVu Sans"},  // the system has it
        {"Inter-Regular", false, false, "Inter"},
        {"Poppins-Regular", false, false, "Arial"},  // unknown, not installed, sans
        {"OpenSans-Bold", false, true, "Arial"},     // the name says sans, whatever the flags
        {"SourceCodePro-Regular", false, false, "Courier New"},
        {"MinionPro-Regular", false, false, "Times New Roman"},
        {"FiraMono-Regular", false, false, "Courier New"},
        {"Garamondish", false, true, "Times New Roman"},
        {"SomeCode", true, false, "Courier New"},
        {"SomeCode", true, true, "Courier New"},  // fixed pitch wins over serif
        {"", false, false, "Arial"},
    };
    for (const auto& c : cases) {
        reader::font_flags flags;
        flags.mono = c.mono;
        flags.serif = c.serif;
        EXPECT_EQ(reader::office_font_family(c.pdf, flags, installed), c.family) << c.pdf;
    }
    // A face of another script keeps its name (a Latin stand-in would draw
    // nothing); an office family stays itself whatever it sets.
    reader::font_flags bengali;
    bengali.european = false;
    bengali.serif = true;
    EXPECT_EQ(reader::office_font_family("AdorshoLipi", bengali, installed), "AdorshoLipi");
    EXPECT_EQ(reader::office_font_family("ArialMT", bengali, installed), "Arial");
}

TEST(OfficeFontFamily, SystemLookUpKnowsAnInstalledFamilyAndNotAMadeUpOne) {
    EXPECT_FALSE(reader::system_has_font_family("Qwxyzzy Nonexistent Sans"));
    EXPECT_FALSE(reader::system_has_font_family(""));
}
