// PDF font names into the family names office programs know.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
        // A family's words parted by marks as well as its style.
        {"DejaVu-Sans-Bold", "DejaVu Sans"},
        {"DejaVu-Sans-Mono", "DejaVu Sans Mono"},
        {"Liberation-Serif-Italic", "Liberation Serif"},
        {"Times-New-Roman,Bold", "Times New Roman"},
        {"Times-Roman", "Times"},  // no family of two words: the first word is the family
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
    // The system of this table has "DejaVu Sans", "Inter" and "Verdana"
    // only.
    // Names decide before the flags, which PDFs often leave wrong.
    auto installed = [](const std::string& f) {
        return f == "DejaVu Sans" || f == "Inter" || f == "Verdana";
    };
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
        // Office families the system lacks: the core family of their kind
        // (the system would draw them in a fallback of other widths).
        {"Calibri,Bold", false, false, "Arial"},
        {"CALIBRI", false, false, "Arial"},
        {"Georgia-Italic", false, false, "Times New Roman"},
        {"CenturySchoolbook-Bold", false, false, "Times New Roman"},  // twin of Georgia, a serif
        {"Consolas", false, false, "Courier New"},
        {"CenturyGothic", false, false, "Arial"},
        {"Verdana-Bold", false, false, "Verdana"},         // installed: kept
        {"Wingdings-Regular", false, false, "Wingdings"},  // symbol faces always kept
        {"DejaVuSans-Bold", false, false, "DejaVu Sans"},  // the system has it
        {"DejaVu-Sans-Oblique", false, false, "DejaVu Sans"},
        {"DejaVu-Sans-Mono-Bold", false, false, "Courier New"},  // a typewriter face, not a sans
        {"Inter-Regular", false, false, "Inter"},
        {"Poppins-Regular", false, false, "Arial"},  // unknown, not installed, sans
        {"OpenSans-Bold", false, true, "Arial"},     // the name says sans, whatever the flags
        {"PromptSemiBold", false, true, "Arial"},    // a sans family of Thai makers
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

// A TeX or print driver may leave a typewriter face's fixed-pitch flag
// unset: its name tells it (a dump or a listing in it keeps its rows).
TEST(TypewriterFace, TheNameTellsAFixedPitchFace) {
    const std::pair<const char*, bool> cases[] = {
        {"NimbusMonL-Regu", true},     {"CMTT10", true},
        {"Courier-Bold", true},        {"SourceCodePro-Regular", true},
        {"NimbusRomNo9L-Regu", false}, {"CMR10", false},
        {"Arial-BoldMT", false},       {"Montserrat-Regular", false},
    };
    for (const auto& [name, typewriter] : cases) EXPECT_EQ(typewriter_face(name), typewriter) << name;
}

TEST(OfficeFontFamily, SystemLookUpKnowsAnInstalledFamilyAndNotAMadeUpOne) {
    EXPECT_FALSE(reader::system_has_font_family("Qwxyzzy Nonexistent Sans"));
    EXPECT_FALSE(reader::system_has_font_family(""));
}

// A face the system has under a family of several words keeps that family,
// not the run-together name no office program knows (which it then sets in
// a substitute lacking the face's signs) nor a core family by its kind.
TEST(OfficeFontFamily, AFaceTheSystemHasTakesItsSpacedFamily) {
    auto installed = [](const std::string& f) { return f == "Verdana"; };
    auto faces = [](const std::string& pdf) -> std::string {
        if (pdf == "DejaVuMathTeXGyre-Regular") return "DejaVu Math TeX Gyre";
        if (pdf == "Lohit-Bengali") return "Lohit Bengali";
        if (pdf == "LiberationSerif-Bold") return "Liberation Serif";
        return "";
    };
    reader::font_flags latin;
    latin.serif = true;
    reader::font_flags bengali;
    bengali.european = false;
    const struct {
        const char* pdf;
        const reader::font_flags& flags;
        const char* family;
    } cases[] = {
        {"DejaVuMathTeXGyre-Regular", latin, "DejaVu Math TeX Gyre"},
        {"Lohit-Bengali", bengali, "Lohit Bengali"},
        {"LiberationSerif-Bold", latin, "Times New Roman"},  // a clone keeps its office twin
        {"Verdana-Bold", latin, "Verdana"},
        {"UnknownBook-Regular", latin, "Times New Roman"},
        {"AdorshoLipi", bengali, "AdorshoLipi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader::office_font_family(c.pdf, c.flags, installed, faces), c.family) << c.pdf;
    // The system's own faces, by PostScript name (a subset's tag aside) and
    // by run-together family.
    EXPECT_EQ(reader::system_face_family("Lohit-Bengali"), "Lohit Bengali");
    EXPECT_EQ(reader::system_face_family("ABCDEF+LiberationSerif-Bold"), "Liberation Serif");
    EXPECT_EQ(reader::system_face_family("LiberationSans,Italic"), "Liberation Sans");
    EXPECT_EQ(reader::system_face_family("QwxyzzyNonexistent-Regular"), "");
}

namespace {

// A page of one font: `text` set at 10 points, each glyph `step` points on
// from the one before (a space the same).
reader::document_model page_in_one_font(const std::u32string& text, float step, bool justified = false) {
    reader::document_model doc;
    doc.fonts.resize(1);
    doc.pages.resize(1);
    reader::paragraph p;
    reader::text_line l;
    float x = 72;
    for (char32_t c : text) {
        reader::glyph g;
        g.c = c;
        g.size = 10;
        g.box = {x, 100, x + step * 1.1f, 110};  // the box may be wider than the step
        x += step;
        l.glyphs.push_back(g);
    }
    p.lines.push_back(l);
    if (justified) p.alignment = reader::align::justified;
    doc.pages[0].paragraphs.push_back(p);
    return doc;
}

}  // namespace

TEST(FontScalings, AFamilyOfOtherWidthsIsScaledToThePagesWidths) {
    // Every character of the family is half an em wide.
    auto half_em = [](const std::string&, bool, bool, const std::u32string& chars) {
        return std::vector<float>(chars.size(), 0.5f);
    };
    const std::u32string text = U"the quick brown fox jumps over the lazy dog";
    const struct {
        float step;  // points per glyph on the page, at 10 points
        uint16_t scaling;
    } cases[] = {
        {4.0f, 8000},   // the family is wider: narrowed to 80 percent
        {4.96f, 0},     // within tolerance: left alone
        {5.5f, 11000},  // narrower: widened
        {2.0f, 7000},   // far wider: never below 70 percent
        {9.0f, 12500},  // far narrower: never above 125 percent
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> s =
            reader::font_scalings(page_in_one_font(text, c.step), {"Arial"}, {true}, half_em);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0], c.scaling) << c.step;
    }
    // Too little text, a family the system has no face for: nothing.
    EXPECT_EQ(reader::font_scalings(page_in_one_font(U"short", 4), {"Arial"}, {true}, half_em)[0], 0);
    // Another script is narrowed where it must be, never widened.
    EXPECT_EQ(reader::font_scalings(page_in_one_font(text, 4), {"Arial"}, {false}, half_em)[0], 8000);
    EXPECT_EQ(reader::font_scalings(page_in_one_font(text, 5.5f), {"Arial"}, {false}, half_em)[0], 0);
    auto none = [](const std::string&, bool, bool, const std::u32string&) { return std::vector<float>(); };
    EXPECT_EQ(reader::font_scalings(page_in_one_font(text, 4), {"Arial"}, {true}, none)[0], 0);
}

// Glyphs set at their own horizontal scaling: the family's fit is measured
// without it, and the run carries both.
TEST(FontScalings, GlyphsOwnScalingIsLeftOutOfTheFitAndJoinsTheRun) {
    auto half_em = [](const std::string&, bool, bool, const std::u32string& chars) {
        return std::vector<float>(chars.size(), 0.5f);
    };
    // Half an em a glyph on the page at a scaling of 80 percent: the
    // family fits as it is.
    reader::document_model doc = page_in_one_font(U"the quick brown fox jumps over the lazy dog", 4);
    for (reader::glyph& g : doc.pages[0].paragraphs[0].lines[0].glyphs) g.scale = 0.8f;
    EXPECT_EQ(reader::font_scalings(doc, {"Arial"}, {true}, half_em)[0], 0);
    // Letter spacing, which the run carries too, is left out alike: half
    // an em a glyph and 2 points of spacing.
    reader::document_model spaced = page_in_one_font(U"the quick brown fox jumps over the lazy dog", 7);
    for (reader::glyph& g : spaced.pages[0].paragraphs[0].lines[0].glyphs) g.spacing = 2;
    EXPECT_EQ(reader::font_scalings(spaced, {"Arial"}, {true}, half_em)[0], 0);
    const struct {
        uint16_t font;
        float glyph;
        uint16_t run;
    } cases[] = {{0, 1, 0},         {0, 0.5f, 5000}, {9000, 0.5f, 4500}, {8000, 1.25f, 0},
                 {12500, 1, 12500}, {0, 10, 60000},  {0, 0.001f, 100},   {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(reader::run_scaling(c.font, c.glyph), c.run) << c.font << " " << c.glyph;
}

TEST(FontScalings, JustifiedSpacesCountAtTheirNarrowest) {
    // Letters half an em as in the family; justification stretched every
    // space but the first to 0.9 em, which says nothing of the family's
    // widths: the narrowest space stands for them all.
    auto half_em = [](const std::string&, bool, bool, const std::u32string& chars) {
        return std::vector<float>(chars.size(), 0.5f);
    };
    reader::document_model doc = page_in_one_font(U"justified text with stretched spaces in it", 5, true);
    float shift = 0;
    bool first = true;
    for (reader::glyph& g : doc.pages[0].paragraphs[0].lines[0].glyphs) {
        g.box.x0 += shift;
        g.box.x1 += shift;
        if (g.c == U' ' && !first) shift += 4;
        if (g.c == U' ') first = false;
    }
    EXPECT_EQ(reader::font_scalings(doc, {"Arial"}, {true}, half_em)[0], 0);
    doc.pages[0].paragraphs[0].alignment = reader::align::left;  // ragged: the spaces are the font's
    EXPECT_GT(reader::font_scalings(doc, {"Arial"}, {true}, half_em)[0], 10000);
}

// Thai letters half an em apart, every third with a tone mark of no width
// set into it, short of its right edge: the letter's step runs to the
// next letter, and the family (letters half an em, marks none) fits.
TEST(FontScalings, MarksOfNoWidthRideOnTheirLetter) {
    auto thai_em = [](const std::string&, bool, bool, const std::u32string& chars) {
        std::vector<float> em;
        for (char32_t c : chars) em.push_back(c == 0x0E48 ? 0.0f : 0.5f);
        return em;
    };
    reader::document_model doc;
    doc.fonts.resize(1);
    doc.pages.resize(1);
    reader::text_line l;
    for (int i = 0; i < 30; i++) {
        const float x = 72 + 5.0f * float(i);
        reader::glyph g;
        g.c = 0x0E01;  // ko kai
        g.size = 10;
        g.box = {x, 100, x + 5, 110};
        l.glyphs.push_back(g);
        if (i % 3) continue;
        g.c = 0x0E48;  // mai ek
        g.box = {x + 3.5f, 100, x + 3.5f, 110};
        l.glyphs.push_back(g);
    }
    reader::paragraph p;
    p.lines.push_back(l);
    doc.pages[0].paragraphs.push_back(p);
    EXPECT_EQ(reader::font_scalings(doc, {"Garuda"}, {false}, thai_em)[0], 0);
}

TEST(FontScalings, SystemAdvancesComeFromTheFaceTheSystemSets) {
    // A family nobody has gives the system's fallback face, whose widths
    // are still widths; an empty name gives nothing.
    std::vector<float> em = reader::system_advances("Qwxyzzy Nonexistent Sans", false, false, U"ab");
    if (!em.empty()) {
        ASSERT_EQ(em.size(), 2u);
        EXPECT_GT(em[0], 0.2f);
        EXPECT_LT(em[0], 1.2f);
    }
    EXPECT_TRUE(reader::system_advances("", false, false, U"a").empty());
}

namespace {

// The glyphs of a text.
std::vector<reader::glyph> glyphs_of(const std::u32string& text) {
    std::vector<reader::glyph> gs(text.size());
    for (size_t i = 0; i < text.size(); i++) gs[i].c = text[i];
    return gs;
}

}  // namespace

TEST(LineFit, TheOutputBreaksAfterSpacesAndHyphensAsFarAsALineHolds) {
    // Every character five points wide.
    const struct {
        const char32_t* text;
        float first, rest;
        size_t lines;
    } cases[] = {
        {U"aaaa bbbb cccc", 71, 71, 1},        // 14 characters: 70 points
        {U"aaaa bbbb cccc", 69, 69, 2},        // the last word goes down
        {U"aaaa bbbb cccc", 70, 70, 2},        // so it does where the words fill the room to the point
        {U"aaaa bbbb cccc  ", 71, 71, 1},      // spaces at the end take no room
        {U"aaaa bbbb cccc", 46, 71, 2},        // a narrower first line: two words
        {U"aaaa bbbb cccc", 26, 26, 3},        // a word a line
        {U"cc aaaa-bbbb", 41, 41, 2},          // after the hyphen: "cc aaaa-" "bbbb"
        {U"aaaaaaaaaaaaaaaaaaaa", 51, 51, 2},  // a word longer than a line breaks where it must
        {U"aaaa aaaaaaaa aaaa", 50, 50, 3},    // a word that does not fit goes down whole
        // Thai sets no spaces between its words: a line breaks between
        // syllables ("kor kor kor kor kor" on the first line), never
        // after a vowel written before its consonant ("e kor" kept whole,
        // two a line).
        {U"\u0E01\u0E01\u0E01\u0E01 \u0E01\u0E01\u0E01\u0E01\u0E01\u0E01\u0E01\u0E01 "
         U"\u0E01\u0E01\u0E01\u0E01",
         50, 50, 2},
        {U"\u0E40\u0E01\u0E40\u0E01\u0E40\u0E01\u0E40\u0E01\u0E40\u0E01\u0E40\u0E01\u0E40\u0E01\u0E40\u0E01"
         U"\u0E40\u0E01\u0E40\u0E01",
         25.5f, 25.5f, 5},
        {U"", 50, 50, 1},
    };
    for (const auto& c : cases) {
        const std::vector<reader::glyph> gs = glyphs_of(c.text);
        EXPECT_EQ(reader::wrapped_lines(gs, std::vector<float>(gs.size(), 5.0f), c.first, c.rest), c.lines)
            << c.first << " " << c.rest;
    }
}

TEST(LineFit, AParagraphIsNarrowedJustEnoughToKeepItsLines) {
    // Lines as the width the text takes at a factor: 100 points of text,
    // 90 points a line.
    auto lines_at = [](float f) { return size_t(std::ceil(100 * f / 90 - 1e-4f)); };
    EXPECT_FLOAT_EQ(reader::fitting_factor(2, 0.85f, lines_at), 1);     // fits as it is
    EXPECT_FLOAT_EQ(reader::fitting_factor(1, 0.85f, lines_at), 0.9f);  // the largest that fits
    // Too far to fit: no narrower than the least, the largest of the fewest.
    auto steps = [](float f) { return f > 0.95f ? size_t(4) : size_t(3); };
    EXPECT_FLOAT_EQ(reader::fitting_factor(1, 0.85f, steps), 0.95f);
    EXPECT_FLOAT_EQ(reader::fitting_factor(1, 0.85f, [](float) { return size_t(3); }), 1);
}
