// The writer's output for small documents: exact control words per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/picture_container.h"
#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "image/encode.h"
#include "rtf_fixture.h"
#include "testkit/container.h"
#include "testkit/writer.h"

namespace rtf_test {
namespace {

using cofif_build::ParagraphStyle;
using cofif_build::RunStyle;

class RtfWriterTest : public RtfBench {};

TEST_F(RtfWriterTest, WritesTheWholeDocumentOfOneParagraph) {
    int font = builder.add_font("Times", 20);
    builder.add_page().add_paragraph().add_run("Hello", font, 12);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(rtf,
              "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset77 Times;}}"
              "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;}"
              "{\\*\\generator Tessivarox;}"
              "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\widowctrl"
              "\\sectd\\cols1\\colsx737 \\pard\\plain\\kerning0 \\pard {\\f0\\fs24 Hello}\\par}");
}

struct TextCase {
    const char* name;
    std::string bytes;  // script bytes of one run (Mac Roman font)
    const char* utf8;   // or UTF-8 text through Unicode records
    const char* expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class RtfTextTest : public RtfBench, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RtfTextTest, EscapesTheText) {
    const TextCase& c = GetParam();
    int font = builder.add_font("Times", 20);
    cofif_build::Paragraph& p = builder.add_page().add_paragraph();
    RunStyle style;
    style.font = font;
    if (c.utf8)
        p.add_text(c.utf8, style);
    else
        p.add_run(c.bytes, style);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Body(), std::string("\\sectd\\cols1\\colsx737 \\pard\\plain\\kerning0 \\pard {\\f0\\fs24 ") +
                          c.expected + "}\\par}");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfTextTest,
    ::testing::Values(TextCase{"Braces", "{a}\\b", nullptr, "\\{a\\}\\\\b"},
                      TextCase{"Tab", "a\tb", nullptr, "a\\tab b"},
                      TextCase{"ControlBytesLeftOut",
                               std::string("a\x01\x07\x1f"
                                           "b",
                                           5),
                               nullptr, "ab"},
                      TextCase{"MacRomanHighByte", "caf\x8e", nullptr, "caf\\uc1\\u233 _"},
                      TextCase{"UnicodeRecord", "", "\xce\xb1\xe2\x82\xac", "\\uc1\\u945 _\\uc1\\u8364 _"},
                      TextCase{"AboveSignedRange", "", "\xef\xbf\xbd", "\\uc1\\u-3 _"}),
    [](const ::testing::TestParamInfo<TextCase>& i) { return i.param.name; });

// A symbol font keeps its codes under the symbol character set; the office
// suite's own symbol font is set in Unicode (its bullet would otherwise
// read as a private-use code no font draws).
TEST_F(RtfWriterTest, OnlyTrueSymbolFontsTakeTheSymbolCharacterSet) {
    RunStyle bullet, greek;
    bullet.font = builder.add_font("OpenSymbol", 20);
    greek.font = builder.add_font("Symbol", 21);
    cofif_build::Paragraph& p = builder.add_page().add_paragraph();
    p.add_text("\xe2\x80\xa2", bullet);
    p.add_run("a", greek);
    ASSERT_EQ(Write(), 0);
    ExpectInDocument("{\\f0\\fcharset77 OpenSymbol;}");
    ExpectInDocument("{\\f1\\fcharset2 Symbol;}");
    ExpectInBody("{\\f0\\fs24 \\uc1\\u8226 _}");
}

struct StyleCase {
    const char* name;
    RunStyle style;
    const char* expected;  // the run group's words
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class RtfStyleTest : public RtfBench, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(RtfStyleTest, WritesTheRunsFormatting) {
    builder.add_font("Times", 20);
    builder.add_font("Helvetica", 21);
    builder.add_page().add_paragraph().add_run("x", GetParam().style);
    ASSERT_EQ(Write(), 0);
    EXPECT_NE(Body().find(std::string("{") + GetParam().expected + " x}"), std::string::npos) << Body();
}

RunStyle Styled(int font, double size, uint32_t face, uint32_t rgb,
                uint32_t background = cofif_build::kNoBackground, float spacing = 0, uint16_t scaling = 0) {
    RunStyle s;
    s.font = font;
    s.size = size;
    s.face = face;
    s.rgb = rgb;
    s.background = background;
    s.char_spacing = spacing;
    s.scaling = scaling;
    return s;
}

RunStyle Kerned(RunStyle s) {
    s.ext_face |= c_style::kExtKerned;
    return s;
}

RunStyle Underlined(uint32_t line) {
    RunStyle s = Styled(0, 12, c_style::kUnderline, 0);
    s.ext_face = line << c_style::kExtUnderlineShift;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfStyleTest,
    ::testing::Values(
        StyleCase{"BoldItalicRed", Styled(1, 12, c_style::kBold | c_style::kItalic, 0xFF0000),
                  "\\b\\i\\f1\\fs24\\cf0"},
        StyleCase{"HalfPoints", Styled(0, 12.5, 0, 0), "\\f0\\fs25"},
        StyleCase{"UnderlineStrikeCaps",
                  Styled(0, 10, c_style::kUnderline | c_style::kStrikeThrough | c_style::kSmallCaps, 0),
                  "\\scaps\\strike\\ul\\f0\\fs20"},
        // A raised run states the size that shows as large as the page's
        // mark once a reader shrinks it: 8 points shown, 13.8 stated.
        StyleCase{"SuperscriptOnYellow", Styled(0, 8, c_style::kSuperscript, 0, 0xFFFF00),
                  "\\super\\f0\\fs27\\chshdng0\\chcbpat1"},
        // White words on a black heading bar keep the bar as their ground
        // (the table's colours in the order the runs use them).
        StyleCase{"WhiteOnBlack", Styled(0, 9, c_style::kBold, 0xFFFFFF, 0x000000),
                  "\\b\\f0\\fs18\\cf0\\chshdng0\\chcbpat1"},
        StyleCase{"Spacing", Styled(0, 12, 0, 0, cofif_build::kNoBackground, 1.5f), "\\expndtw30\\f0\\fs24"},
        StyleCase{"Scaling", Styled(0, 12, 0, 0, cofif_build::kNoBackground, 0, 8000),
                  "\\charscalex80\\f0\\fs24"},
        // A run the page kerned kerns from 1 point up; one reset to plain
        // keeps its pairs open, as the area it stands in does.
        StyleCase{"Kerned", Kerned(Styled(0, 12, 0, 0)), "\\kerning2\\f0\\fs24"},
        StyleCase{"PlainBold", Styled(0, 12, 0x1 | c_style::kBold, 0), "\\plain\\b\\kerning0\\f0\\fs24"},
        // An underline keeps the line the page drew it in; an unknown kind
        // stays solid.
        StyleCase{"UnderlineDotted", Underlined(c_style::kUnderlineDotted), "\\uld\\f0\\fs24"},
        StyleCase{"UnderlineDashed", Underlined(c_style::kUnderlineDashed), "\\uldash\\f0\\fs24"},
        StyleCase{"UnderlineWavy", Underlined(c_style::kUnderlineWavy), "\\ulwave\\f0\\fs24"},
        StyleCase{"UnderlineUnknown", Underlined(0xF), "\\ul\\f0\\fs24"},
        StyleCase{"PlainBoldKerned", Kerned(Styled(0, 12, 0x1 | c_style::kBold, 0)),
                  "\\plain\\b\\kerning2\\f0\\fs24"}),
    [](const ::testing::TestParamInfo<StyleCase>& i) { return i.param.name; });

// A run of a complex script states its font, size and face again for that
// script (LibreOffice set Bengali in a 20-point run at its default 12); a
// run of a simple script does not.
struct ScriptCase {
    const char* name;
    const char* utf8;
    RunStyle style;
    const char* expected;  // the run group
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class RtfScriptTest : public RtfBench, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(RtfScriptTest, ComplexScriptsTakeTheirOwnSizeAndFace) {
    builder.add_font("Times", 20);
    builder.add_page().add_paragraph().add_text(GetParam().utf8, GetParam().style);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfScriptTest,
    ::testing::Values(ScriptCase{"BengaliItalic", "\xe0\xa6\x95", Styled(0, 20, c_style::kItalic, 0),
                                 "{\\i\\f0\\fs40\\rtlch\\af0\\afs40\\ai\\ltrch \\uc1\\u2453 _}"},
                      ScriptCase{"ArabicBold", "a \xd8\xad", Styled(0, 12, c_style::kBold, 0),
                                 "{\\b\\f0\\fs24\\rtlch\\af0\\afs24\\ab\\ltrch a \\uc1\\u1581 _}"},
                      ScriptCase{"Greek", "\xce\xb1", Styled(0, 12, 0, 0), "{\\f0\\fs24 \\uc1\\u945 _}"}),
    [](const ::testing::TestParamInfo<ScriptCase>& i) { return i.param.name; });

// A paragraph whose first letter with a direction is Hebrew or Arabic
// reads right to left, its indents read from the right and its digits in
// the complex script's look; one that opens with a Latin word, or set
// flush left, reads left to right. Laid out left to right, a Hebrew
// table's "3 days" stood as "days 3".
struct DirectionCase {
    const char* name;
    uint8_t justification;
    const char* first;  // the first run, then a Hebrew word
    const char* expected;
    bool right_to_left;
};

void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class RtfDirectionTest : public RtfBench, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(RtfDirectionTest, HebrewParagraphsReadFromTheRight) {
    const RunStyle style = Styled(builder.add_font("Times", 20), 12, 0, 0);
    ParagraphStyle look;
    look.left = 10;
    look.right = 20;
    look.indent = 30;
    look.justification = GetParam().justification;
    builder.add_page()
        .add_paragraph(look)
        .add_text(GetParam().first, style)
        .add_text("\xd7\x99\xd7\x9e\xd7\x99", style);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(GetParam().expected);
    EXPECT_EQ(Body().find("\\rtlpar") != std::string::npos, GetParam().right_to_left) << Body();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfDirectionTest,
    ::testing::Values(
        DirectionCase{"DigitsThenHebrew", c_para::kRight, "3 ",
                      "\\pard\\li400\\ri200\\qr\\rtlpar {\\f0\\fs24\\rtlch\\af0\\afs24\\ltrch 3 }", true},
        DirectionCase{"LatinThenHebrew", c_para::kRight, "GovApp ",
                      "\\pard\\li200\\ri400\\fi400\\qr {\\f0\\fs24 GovApp }", false},
        DirectionCase{"FlushLeft", c_para::kLeft, "3 ", "\\pard\\li200\\ri400\\fi400 {", false}),
    [](const ::testing::TestParamInfo<DirectionCase>& i) { return i.param.name; });

// A table's cells stand in the order the page shows them, from the left:
// a row of Hebrew cells says it runs left to right, or LibreOffice turned
// it round; a row of Latin cells says nothing.
TEST_F(RtfWriterTest, HebrewTableRowKeepsItsCellsInPlace) {
    const int font = builder.add_font("Times", 20);
    cofif_build::Page& page = builder.add_page();
    cofif_build::Table& hebrew = page.add_paragraph().add_table();
    hebrew.add_cell(100, 72, 110, 172).add_paragraph().add_text("\xd7\x9b\xd7\x9f", Styled(font, 8, 0, 0));
    hebrew.add_cell(100, 172, 110, 272).add_paragraph().add_run("a", font, 8);
    cofif_build::Table& latin = page.add_paragraph().add_table();
    latin.add_cell(200, 72, 210, 172).add_paragraph().add_run("b", font, 8);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    const size_t first = body.find("\\trowd"), second = body.find("\\trowd", first + 1);
    ASSERT_NE(second, std::string::npos) << body;
    EXPECT_NE(body.substr(first, second - first).find("\\ltrrow"), std::string::npos) << body;
    EXPECT_EQ(body.find("\\ltrrow", second), std::string::npos) << body;
}

// LibreOffice's PDF of `rtf`, made in `folder`; answers its path.
std::string PdfOf(const testkit::TempDir& folder, const std::string& rtf) {
    const std::string path = folder.write("out.rtf", rtf).string();
    testkit::run("timeout -k 10 120 soffice -env:UserInstallation=file://" + (folder / "profile").string() +
                     " --headless --convert-to pdf --outdir " + testkit::quote(folder.path().string()) + " " +
                     testkit::quote(path),
                 true);
    return (folder / "out.pdf").string();
}

// Where a word's first box stands in pdftotext's -bbox output, its left
// and its top; (-1, -1) and a failure when it is not there.
std::pair<double, double> WordPlace(const std::string& boxes, const std::string& word) {
    const size_t at = boxes.find(">" + word + "</word>");
    const size_t start = at == std::string::npos ? at : boxes.rfind("<word", at);
    double x = -1, y = -1;
    if (start != std::string::npos)
        std::sscanf(boxes.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\"", &x, &y);
    EXPECT_GE(y, 0) << word << "\n" << boxes;
    return {x, y};
}

// The top of a word's first box on a page of a rendered PDF.
double WordTop(const std::string& pdf, int page_number, const std::string& word) {
    return WordPlace(testkit::run("pdftotext -bbox -f " + std::to_string(page_number) + " -l " +
                                      std::to_string(page_number) + " " + testkit::quote(pdf) + " -",
                                  true)
                         .output,
                     word)
        .second;
}

// A run the page set unkerned stands as wide as its letters and a kerned
// one closes its pairs: after \\plain LibreOffice kerns every pair unless
// told, and minutes set unkerned ran narrower and broke their lines a word
// later than the page.
TEST_F(RtfWriterTest, PairsCloseOnlyWhereThePageKernedThem) {
    RunStyle open;
    open.font = builder.add_font("Times", 20);
    const RunStyle kerned = Kerned(open);
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph().add_run("AVAVAVAVAVAV ", open).add_run("open", open);
    page.add_paragraph().add_run("AVAVAVAVAVAV ", kerned).add_run("closed", kerned);
    ASSERT_EQ(Write(), 0);
    const testkit::TempDir folder("rtf_kerning");
    const std::string boxes =
        testkit::run("pdftotext -bbox " + testkit::quote(PdfOf(folder, rtf)) + " -", true).output;
    // Eleven pairs, each closed by about a point and a half at 12 points.
    EXPECT_GT(WordPlace(boxes, "open").first - WordPlace(boxes, "closed").first, 8.0) << boxes;
}

// A run's background is the character shading's ground in its exact
// colour from the colour table, and LibreOffice paints it (the pale grey
// behind inline code, which no fixed highlight colour holds).
TEST_F(RtfWriterTest, ARunsBackgroundIsItsExactShading) {
    RunStyle plain, code;
    plain.font = code.font = builder.add_font("Courier", 22);
    code.background = 0xF2F2F2;
    builder.add_page()
        .add_paragraph()
        .add_run("call ", plain)
        .add_run("os.cpus()", code)
        .add_run(" now", plain);
    ASSERT_EQ(Write(), 0);
    ExpectInDocument(
        "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;"
        "\\red242\\green242\\blue242;}");
    ExpectInBody("{\\f0\\fs24\\chshdng0\\chcbpat2 os.cpus()}");
    const testkit::TempDir folder("rtf_shading");
    const std::string drawn = testkit::run("mutool trace " + testkit::quote(PdfOf(folder, rtf)), true).output;
    EXPECT_NE(drawn.find("color=\".9490196 .9490196 .9490196\""), std::string::npos) << drawn;
}

struct ParaCase {
    const char* name;
    ParagraphStyle style;
    const char* expected;  // the paragraph's words after its reset
};

void PrintTo(const ParaCase& c, std::ostream* os) { *os << c.name; }

class RtfParagraphTest : public RtfBench, public ::testing::WithParamInterface<ParaCase> {};

TEST_P(RtfParagraphTest, WritesTheParagraphsProperties) {
    int font = builder.add_font("Times", 20);
    builder.add_page().add_paragraph(GetParam().style).add_run("x", font, 12);
    ASSERT_EQ(Write(), 0);
    EXPECT_NE(Body().find(std::string("\\pard") + GetParam().expected + " {\\f0"), std::string::npos)
        << Body();
}

ParagraphStyle Para(double left, double indent, uint8_t just, double before = 0, double after = 0,
                    double line = 0, bool exact = false, std::vector<int32_t> tabs = {}) {
    ParagraphStyle p;
    p.left = left;
    p.indent = indent;
    p.justification = just;
    p.space_before = before;
    p.space_after = after;
    p.line_spacing = line;
    p.exact_line_spacing = exact;
    p.tabs = std::move(tabs);
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfParagraphTest,
    ::testing::Values(
        ParaCase{"HangingIndent", Para(36, 18, c_para::kLeft), "\\li720\\fi-360"},
        ParaCase{"Centred", Para(0, 0, c_para::kCentre), "\\qc"},
        ParaCase{"JustifiedWithSpace", Para(0, 0, c_para::kJustified, 6, 3), "\\sa60\\sb120\\qj"},
        ParaCase{"ExactLines", Para(0, 0, c_para::kRight, 0, 0, 14, true), "\\sl-280\\qr"},
        ParaCase{"ExactLinesOfAFractionOfAPoint", Para(0, 0, c_para::kLeft, 0, 0, 12.75, true), "\\sl-255"},
        ParaCase{"DecimalTabWithDots", Para(0, 0, c_para::kLeft, 0, 0, 0, false, {(72 << 16) | 0x29}),
                 "\\tldot\\tqdec\\tx1440"}),
    [](const ::testing::TestParamInfo<ParaCase>& i) { return i.param.name; });

// An empty cell's mark is set at Word's default 10 points: at a reader's
// larger default (12 in LibreOffice) a row of small text with empty cells
// grew past its height. A cell with text is left as it is.
TEST_F(RtfWriterTest, EmptyCellIsMarkedAtTheDefaultSize) {
    int font = builder.add_font("Times", 20);
    cofif_build::Table& t = builder.add_page().add_paragraph().add_table();
    t.add_cell(100, 72, 110, 172).add_paragraph().add_run("a", font, 8);
    t.add_cell(100, 172, 110, 272);
    ASSERT_EQ(Write(), 0);
    ExpectInBody("{\\f0\\fs16 a}\\cell\\pard\\intbl\\plain\\kerning0 \\fs20 \\cell\\pard\\intbl\\row ");
}

// Text turned up or down its cell (a timetable's column heads) says so in
// the cell's definition, before its shading.
TEST_F(RtfWriterTest, TurnedCellTextKeepsItsDirection) {
    int font = builder.add_font("Times", 20);
    cofif_build::Table& t = builder.add_page().add_paragraph().add_table();
    cofif_build::Cell& up = t.add_cell(100, 72, 200, 92);
    up.vertical = cofif_build::kBottomToTop;
    up.placement = 1;
    up.add_paragraph().add_run("Market Square", font, 8);
    cofif_build::Cell& down = t.add_cell(100, 92, 200, 112);
    down.vertical = cofif_build::kTopToBottom;
    down.add_paragraph().add_run("Harbour", font, 8);
    ASSERT_EQ(Write(), 0);
    ExpectInBody("\\clvertalc\\cltxbtlr\\clshdng0\\cellx400\\clvertalt\\cltxtbrl\\clshdng0\\cellx800 ");
}

TEST_F(RtfWriterTest, TableRowsCellsAndBorders) {
    int font = builder.add_font("Times", 20);
    cofif_build::Paragraph& p = builder.add_page().add_paragraph();
    cofif_build::Table& t = p.add_table();
    t.add_cell(100, 72, 120, 172).add_paragraph().add_run("a", font, 12);
    t.add_cell(100, 172, 140, 272).add_paragraph().add_run("tall", font, 12);
    t.add_cell(120, 72, 140, 172).add_paragraph().add_run("b", font, 12);
    t.add_border(72, 100, 172, 100, 1, 1, 0xFF0000);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    // Row 1: the top border of the first cell; the tall cell starts a merge.
    EXPECT_NE(
        body.find(
            "\\trowd\\trleft0\\trrh400\\clvertalt\\clbrdrt\\brdrs\\brdrw20\\brdrcf2\\clshdng0\\cellx2000"
            "\\clvertalt\\clvmgf\\clshdng0\\cellx4000 "),
        std::string::npos)
        << body;
    EXPECT_NE(body.find("\\trowd\\trleft0\\trrh400\\clvertalt\\clshdng0\\cellx2000\\clvertalt\\clvmrg\\clshdn"
                        "g0\\cellx4000 "),
              std::string::npos)
        << body;
    // Each cell's text ends with the cell word; the continuation is empty.
    EXPECT_NE(body.find("{\\f0\\fs24 b}\\cell\\cell\\pard\\intbl\\row "), std::string::npos) << body;
}

// A table that opens a paragraph stands under that paragraph's own mark,
// which keeps its space before and its line: written inside it, the table
// lost that space and stood higher than its text had (a form's heading
// table stood 9 points high, over the logo drawn behind its first cell).
TEST_F(RtfWriterTest, TableOpeningAParagraphStandsUnderItsMark) {
    int font = builder.add_font("Times", 20);
    ParagraphStyle spaced;
    spaced.space_before = 8;
    spaced.line_spacing = 1;
    spaced.exact_line_spacing = true;
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph(spaced).add_table().add_cell(100, 72, 120, 172).add_paragraph().add_run("a", font, 12);
    ASSERT_EQ(Write(), 0);
    ExpectInBody("\\pard\\sl-20\\sb160 {\\f0\\fs24 \\par\\trowd");
}

// That mark took the paragraph's space before; the rest under the table
// does without it, also once the run around the table closes and gives
// the paragraph's look back (all under a report's heading table stood 25
// points lower than the page, and its last lines ran onto pages of their
// own).
TEST_F(RtfWriterTest, TheParagraphsSpaceBeforeStandsOnlyOverItsTable) {
    int font = builder.add_font("Times", 20);
    ParagraphStyle spaced;
    spaced.space_before = 40;
    spaced.line_spacing = 1;
    spaced.exact_line_spacing = true;
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph(spaced)
        .add_table()
        .add_cell(100, 72, 120, 172)
        .add_paragraph()
        .add_run("Cell", font, 12);
    page.add_paragraph().add_run("Next", font, 12);
    ASSERT_EQ(Write(), 0);
    const testkit::TempDir folder("rtf_table_space_once");
    const std::string pdf = PdfOf(folder, rtf);
    EXPECT_LT(WordTop(pdf, 1, "Next") - WordTop(pdf, 1, "Cell"), 30.0) << Body();
}

// A double rule under a total row is a double border of the cells above
// it, each of its lines the rule's width; a single rule stays single.
TEST_F(RtfWriterTest, DoubleRuleIsADoubleBorder) {
    constexpr unsigned char kSingle = 1, kDouble = 3;
    int font = builder.add_font("Times", 20);
    cofif_build::Table& t = builder.add_page().add_paragraph().add_table();
    t.add_cell(100, 72, 120, 172).add_paragraph().add_run("Total", font, 12);
    t.add_cell(100, 172, 120, 272).add_paragraph().add_run("12", font, 12);
    t.add_border(72, 120, 172, 120, kDouble, 1, 0);
    t.add_border(172, 120, 272, 120, kSingle, 1, 0);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    EXPECT_NE(body.find("\\clbrdrb\\brdrdb\\brdrw20\\brdrcf0\\clshdng0\\cellx2000"), std::string::npos)
        << body;
    EXPECT_NE(body.find("\\clbrdrb\\brdrs\\brdrw20\\brdrcf0\\clshdng0\\cellx4000"), std::string::npos)
        << body;
}

// A dashed or dotted rule keeps its look: its type is its pen style's code,
// each with its own border word (dots were set as a double rule).
TEST_F(RtfWriterTest, DashedAndDottedRulesKeepTheirDashes) {
    const struct {
        unsigned char type;
        const char* word;
    } cases[] = {{2, "\\brdrdot"}, {11, "\\brdrdash"}, {12, "\\brdrdashd"}, {13, "\\brdrdashdd"}};
    int font = builder.add_font("Times", 20);
    cofif_build::Table& t = builder.add_page().add_paragraph().add_table();
    short x = 72;
    for (const auto& c : cases) {
        t.add_cell(100, x, 120, short(x + 100)).add_paragraph().add_run("Credits", font, 12);
        t.add_border(x, 120, short(x + 100), 120, c.type, 1, 0);
        x = short(x + 100);
    }
    ASSERT_EQ(Write(), 0);
    for (const auto& c : cases) ExpectInBody(std::string("\\clbrdrb") + c.word + "\\brdrw20");
}

// Line heights in cells: an exact height stays exact, without the multiple
// marker that LibreOffice reads as a proportion of a line; an at-least
// height keeps its marker.
TEST_F(RtfWriterTest, CellLineHeightsKeepTheirKind) {
    int font = builder.add_font("Times", 20);
    cofif_build::Table& t = builder.add_page().add_paragraph().add_table();
    t.add_cell(100, 72, 120, 172)
        .add_paragraph(Para(0, 0, c_para::kLeft, 0, 0, 14, true))
        .add_run("a", font, 12);
    t.add_cell(100, 172, 120, 272)
        .add_paragraph(Para(0, 0, c_para::kLeft, 0, 0, 14, false))
        .add_run("b", font, 12);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    EXPECT_NE(body.find("\\sl-280 {\\f0\\fs24 a}"), std::string::npos) << body;
    EXPECT_NE(body.find("\\sl280\\slmult1 {\\f0\\fs24 b}"), std::string::npos) << body;
}

// A table away from the margin: its anchor paragraph is indented by as
// much, and the rows stand where the cells do, not that far again.
TEST_F(RtfWriterTest, IndentedTableStandsAtItsCells) {
    int font = builder.add_font("Times", 20);
    builder.set_margins(72, 72, 72, 72);
    ParagraphStyle anchor;
    anchor.left = anchor.indent = 28;
    cofif_build::Table& t = builder.add_page().add_paragraph(anchor).add_table(100, 100);
    t.add_cell(100, 100, 120, 200).add_paragraph().add_run("a", font, 12);
    ASSERT_EQ(Write(), 0);
    ExpectInBody("\\trowd\\trleft560\\trrh400\\clvertalt\\clshdng0\\cellx2560 ");
}

// In a section of two columns (the second from 290 points) a table's rows
// are placed from the edge of the column that holds it: from the margin, a
// table in the second column stood a column further right, off the page.
// So are those of a table whose cells reach out over the column's edge by
// their padding, into the gap before it.
struct ColumnTableCase {
    const char* name;
    double left;
    const char* row;
};

void PrintTo(const ColumnTableCase& c, std::ostream* os) { *os << c.name; }

class RtfColumnTableTest : public RtfBench, public ::testing::WithParamInterface<ColumnTableCase> {};

TEST_P(RtfColumnTableTest, TableStandsFromItsColumnsEdge) {
    int font = builder.add_font("Times", 20);
    builder.set_margins(72, 72, 72, 72);
    builder.add_section(1, {{200, 0, 18}, {210, 0, 0}});
    ParagraphStyle anchor;
    anchor.left = anchor.indent = 28;
    cofif_build::Table& t = builder.add_page().add_paragraph(anchor).add_table(100, GetParam().left);
    t.add_cell(100, GetParam().left, 120, GetParam().left + 100).add_paragraph().add_run("a", font, 12);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfColumnTableTest,
    ::testing::Values(
        ColumnTableCase{"FirstColumn", 100, "\\trowd\\trleft560\\trrh400\\clvertalt\\clshdng0\\cellx2560 "},
        ColumnTableCase{"SecondColumn", 300, "\\trowd\\trleft200\\trrh400\\clvertalt\\clshdng0\\cellx2200 "},
        ColumnTableCase{"OverSecondColumnsEdge", 286,
                        "\\trowd\\trleft-80\\trrh400\\clvertalt\\clshdng0\\cellx1920 "}),
    [](const ::testing::TestParamInfo<ColumnTableCase>& i) { return i.param.name; });

TEST_F(RtfWriterTest, TwoColumnSection) {
    int font = builder.add_font("Times", 20);
    builder.add_section(1, {{200.75, 0, 18}, {210, 0, 0}});
    builder.add_page().add_paragraph().add_run("x", font, 12);
    ASSERT_EQ(Write(), 0);
    ExpectInBody("\\sectd\\cols2\\colsx737\\colno1\\colw4000\\colsr360\\colno2\\colw4200\\colsr0");
}

TEST_F(RtfWriterTest, HeaderAndFooterGroups) {
    int font = builder.add_font("Times", 20);
    builder.add_header_footer(1, c_area::kHeader).add_paragraph().add_run("Head", font, 10);
    builder.add_header_footer(1, c_area::kFooter).add_paragraph().add_run("Foot", font, 10);
    builder.add_page().add_paragraph().add_run("Body", font, 12);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    size_t head = body.find("{\\header\\pard\\plain\\kerning0 \\pard {\\f0\\fs20 Head}\\par}");
    size_t foot = body.find("{\\footer\\pard\\plain\\kerning0 \\pard {\\f0\\fs20 Foot}\\par}");
    size_t text = body.find("Body");
    EXPECT_NE(head, std::string::npos) << body;
    EXPECT_LT(head, foot);
    EXPECT_LT(foot, text);
}

// Facing pages: the odd pages' header and footer are the right-hand pages'
// groups, the even pages' the left-hand pages' (a book's title over its
// even pages stayed over the odd ones).
TEST_F(RtfWriterTest, EvenPagesHeadsAreTheLeftHandPages) {
    int font = builder.add_font("Times", 20);
    builder.add_header_footer(1, c_area::kHeader).add_paragraph().add_run("Chapter", font, 10);
    builder.add_header_footer(1, c_area::kEvenHeader).add_paragraph().add_run("Book", font, 10);
    builder.add_header_footer(1, c_area::kFooter).add_paragraph().add_run("Odd", font, 10);
    builder.add_header_footer(1, c_area::kEvenFooter).add_paragraph().add_run("Even", font, 10);
    builder.add_page().add_paragraph().add_run("Body", font, 12);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    EXPECT_NE(body.find("{\\headerr\\pard\\plain\\kerning0 \\pard {\\f0\\fs20 Chapter}"), std::string::npos)
        << body;
    EXPECT_NE(body.find("{\\headerl\\pard\\plain\\kerning0 \\pard {\\f0\\fs20 Book}"), std::string::npos)
        << body;
    EXPECT_NE(body.find("{\\footerr\\pard\\plain\\kerning0 \\pard {\\f0\\fs20 Odd}"), std::string::npos)
        << body;
    EXPECT_NE(body.find("{\\footerl\\pard\\plain\\kerning0 \\pard {\\f0\\fs20 Even}"), std::string::npos)
        << body;
}

// A footer's page number and page count (placeholders 1 and 3): the page
// number's control word and the page count's field, which shows the
// document's count.
TEST_F(RtfWriterTest, FooterPageNumberAndCount) {
    int font = builder.add_font("Times", 20);
    cofif_build::ObjectSpec number, count;
    number.code = 1;
    count.code = c_object::kPageCount;
    builder.add_header_footer(1, c_area::kFooter)
        .add_paragraph()
        .add_run("Page ", font, 10)
        .add_object(number)
        .add_run(" of ", font, 10)
        .add_object(count);
    builder.add_page().add_paragraph().add_run("Body", font, 12);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    const size_t page = body.find("\\chpgn ");
    const size_t total = body.find("{\\field{\\*\\fldinst NUMPAGES }{\\fldrslt 1}}");
    EXPECT_NE(page, std::string::npos) << body;
    EXPECT_NE(total, std::string::npos) << body;
    EXPECT_LT(page, total);
    EXPECT_EQ(body.find('\x03'), std::string::npos);
}

TEST_F(RtfWriterTest, FootnoteStandsAtItsReference) {
    int font = builder.add_font("Times", 20);
    cofif_build::Paragraph& p = builder.add_page().add_paragraph().add_run("Noted", font, 12);
    cofif_build::Area& note = p.add_note(0);
    note.add_paragraph().add_run("The note", font, 9);
    note.add_paragraph().add_run("Its end", font, 9);
    p.add_run(" on.", font, 12);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    // Paragraphs inside the note are marked; the last one ends with the
    // note, with no empty paragraph after it. The number and its space take
    // the note's size, not the reference's.
    EXPECT_NE(
        body.find(
            "Noted}{\\f0\\fs24 {\\footnote {\\super\\f0\\fs18\\chftn}{\\f0\\fs18  }\\pard\\plain\\kerning0 "
            "\\pard {\\f0\\fs18 The note}\\par"
            "\\pard {\\f0\\fs18 Its end}}}"),
        std::string::npos)
        << body;
    // The note's text is not repeated after the pages.
    EXPECT_EQ(body.find("The note"), body.rfind("The note"));
}

// Endnotes count i, ii, iii unless told: a document whose endnotes the
// page numbers 1, 2, 3 (kind 3) says so before its first section; other
// notes leave the count alone.
class RtfEndnoteCountTest : public RtfBench, public ::testing::WithParamInterface<int> {};

TEST_P(RtfEndnoteCountTest, EndnotesNumberedInDigitsSaySo) {
    int font = builder.add_font("Times", 20);
    cofif_build::Paragraph& p = builder.add_page().add_paragraph().add_run("Noted", font, 12);
    p.add_note(GetParam()).add_paragraph().add_run("The note", font, 9);
    ASSERT_EQ(Write(), 0);
    const size_t told = rtf.find("\\margb1440\\aftnnar\\widowctrl\\sectd");
    EXPECT_EQ(told != std::string::npos, GetParam() == 3) << rtf;
}

INSTANTIATE_TEST_SUITE_P(Kinds, RtfEndnoteCountTest, ::testing::Values(0, 2, 3));

// A note marked in a table's cell stands at its mark in the cell; its
// text, after the body's notes, is no body text.
TEST_F(RtfWriterTest, ANoteMarkedInACellStandsThere) {
    int font = builder.add_font("Times", 20);
    cofif_build::Page& page = builder.add_page();
    cofif_build::Paragraph& before = page.add_paragraph().add_run("Before", font, 12);
    before.add_note(0).add_paragraph().add_run("Body note", font, 9);
    cofif_build::Table& t = page.add_paragraph().add_table();
    cofif_build::Paragraph& cell = t.add_cell(100, 72, 120, 172).add_paragraph().add_run("Cell", font, 12);
    cell.add_note(0).add_paragraph().add_run("Cell note", font, 9);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    const size_t mark = body.find("Cell}{\\f0\\fs24 {\\footnote ");
    ASSERT_NE(mark, std::string::npos) << body;
    EXPECT_LT(mark, body.find("Cell note")) << body;
    EXPECT_LT(body.find("Cell note"), body.find("\\cell", mark)) << body;
    EXPECT_EQ(body.find("Cell note"), body.rfind("Cell note")) << body;
}

// A note opens with its number and a space, as a page sets it: without
// the space LibreOffice ran its number into the note's first word.
TEST_F(RtfWriterTest, ANotesNumberStandsApartFromItsText) {
    int font = builder.add_font("Times", 20);
    cofif_build::Paragraph& p = builder.add_page().add_paragraph().add_run("Noted", font, 12);
    p.add_note(0).add_paragraph().add_run("Topics", font, 9);
    p.add_run(" on.", font, 12);
    ASSERT_EQ(Write(), 0);
    const testkit::TempDir folder("rtf_note_number");
    const std::string text =
        testkit::run("pdftotext " + testkit::quote(PdfOf(folder, rtf)) + " -", true).output;
    EXPECT_NE(text.find("\n1 Topics"), std::string::npos) << text;
}

TEST_F(RtfWriterTest, HyperlinkFieldAroundItsRun) {
    int font = builder.add_font("Times", 20);
    cofif_build::AnnotationSpec link;
    link.kind = 13;
    link.link = u"http://a.example/{x}";
    cofif_build::Paragraph& p = builder.add_page().add_paragraph().add_run("See ", font, 12);
    p.add_annotation(link).add_run("here", font, 12);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(
        "{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\\{x\\}\"}{\\fldrslt {\\f0\\fs24 here}}}");
}

TEST_F(RtfWriterTest, InlinePngPicture) {
    testkit::TempDir dir("rtf_picture");
    const std::string path = (dir / "p.png").string();
    const uint32_t pixel = 0x00FF0000;
    ASSERT_EQ(tvimage::write_rgb32(&pixel, 1, 1, 4, 0x504E4766, {}, path), 0);
    FSRef ref{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    int font = builder.add_font("Times", 20);
    builder.add_page().add_paragraph().add_run("P", font, 12).add_picture(ref, 100, 50, 0x504E4766);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(
        "{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}"
        "{\\sp{\\sn fFlipV}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}}\\picscalex100\\picscaley100"
        "\\picw100\\pich50\\picwgoal2000\\pichgoal1000\\pngblip 89504e47");
}

// A small enhanced metafile: a black rectangle of 100 by 50 pixels.
std::string RectangleMetafile() {
    std::string emf;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) emf.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    const uint32_t header = 108, total = header + 12 + 24 + 20;
    u32(1);  // the header record
    u32(header);
    for (uint32_t v : {0u, 0u, 99u, 49u}) u32(v);      // bounds, pixels
    for (uint32_t v : {0u, 0u, 2646u, 1323u}) u32(v);  // frame, 0.01 mm
    u32(0x464D4520);                                   // " EMF"
    u32(0x10000);
    u32(total);
    u32(4);  // records
    u32(1);  // handles
    u32(0);  // no description
    u32(0);
    u32(0);                                                // no palette
    for (uint32_t v : {1920u, 1080u, 508u, 286u}) u32(v);  // device in pixels and millimetres
    for (uint32_t v : {0u, 0u, 0u, 508000u, 286000u}) u32(v);
    for (uint32_t v : {37u, 12u, 0x80000004u}) u32(v);       // select the black stock brush
    for (uint32_t v : {43u, 24u, 0u, 0u, 99u, 49u}) u32(v);  // the rectangle
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) u32(v);      // end of file
    return emf;
}

// An enhanced metafile keeps its bytes and carries its own format word.
TEST_F(RtfWriterTest, InlineMetafileKeepsItsBytes) {
    testkit::TempDir dir("rtf_picture");
    const std::string path = (dir / "p.emf").string();
    const std::string emf = RectangleMetafile();
    testkit::write_file(path, emf);
    FSRef ref{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    int font = builder.add_font("Times", 20);
    builder.add_page().add_paragraph().add_run("P", font, 12).add_picture(ref, 100, 50, tvmac_fcc("EMFf"));
    ASSERT_EQ(Write(), 0);
    std::string hex;
    for (char c : emf) {
        static const char kDigits[] = "0123456789abcdef";
        hex.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    ExpectInBody("\\picw100\\pich50\\picwgoal2000\\pichgoal1000\\emfblip " + hex + "}}");
}

TEST_F(RtfWriterTest, SummaryTextsInBothForms) {
    int font = builder.add_font("Times", 20);
    builder.add_page().add_paragraph().add_run("x", font, 12);
    cofif_build::Summary s;
    s.title = "A {b}";
    s.author = "Me";
    builder.set_summary(s);
    ASSERT_EQ(Write(), 0);
    ExpectInDocument(
        "{\\info{\\upr{\\title A \\{b\\} }{\\*\\ud\\uc0{\\title A \\{b\\} }}}"
        "{\\upr{\\author Me }{\\*\\ud\\uc0{\\author Me }}}{\\version0}");
}

// A document that does not name the program that wrote it is taken for
// Word's, whose runs of spaces readers lay out a sixth of an em wider per
// space: a gap set with spaces grew, and a line that filled its measure
// lost its last word to the next line (a form's notice took a page more).
TEST_F(RtfWriterTest, RunsOfSpacesKeepTheirFontsWidth) {
    int font = builder.add_font("Times", 20);
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph().add_run("aa bb", font, 12);
    page.add_paragraph().add_run("aa         bb", font, 12);
    ASSERT_EQ(Write(), 0);
    const testkit::TempDir folder("rtf_space_runs");
    const std::string boxes =
        testkit::run("pdftotext -bbox " + testkit::quote(PdfOf(folder, rtf)) + " -", true).output;
    // The left edges of the two "bb", in order.
    std::vector<double> lefts;
    for (size_t at = boxes.find(">bb<"); at != std::string::npos; at = boxes.find(">bb<", at + 1)) {
        const size_t x = boxes.rfind("xMin=\"", at);
        ASSERT_NE(x, std::string::npos) << boxes;
        lefts.push_back(std::stod(boxes.substr(x + 6)));
    }
    ASSERT_EQ(lefts.size(), 2u) << boxes;
    // Eight spaces more at Times' quarter em (3 points at 12): 24 points,
    // where the wider setting gave 40.
    EXPECT_NEAR(lefts[1] - lefts[0], 24.0, 3.0) << boxes;
}

TEST_F(RtfWriterTest, AllocationFailuresAreReported) {
    int font = builder.add_font("Times", 20);
    builder.add_page().add_paragraph().add_run("x", font, 12);
    testkit::host::refuse(host_sel::kGetResource, -192);
    EXPECT_EQ(Write(), -192);
}

}  // namespace
}  // namespace rtf_test

namespace rtf_test {
namespace {

// A hung label keeps its indents in its level; a label that stands at its
// text's indent takes its place from the paragraph. Tab stops past the
// text's start are the text's own: the paragraph keeps them (without them
// a form's answer columns fell to the default stops).
struct ListCase {
    const char* name;
    double left, indent;
    const char* level_indents;
    const char* paragraph;  // its words before the text
    std::vector<int32_t> tabs = {};
};

class RtfListTest : public RtfBench, public ::testing::WithParamInterface<ListCase> {};

TEST_P(RtfListTest, ListLabelsBecomeListLevels) {
    const ListCase& c = GetParam();
    int font = builder.add_font("Times", 20);
    cofif_build::ListLevel bullet;
    bullet.format = 23;
    bullet.text = "\xa5";  // the Mac Roman bullet
    long id = builder.add_list({bullet}, true);
    ParagraphStyle item;
    item.left = c.left;
    item.indent = c.indent;
    item.tabs = c.tabs;
    RunStyle label;
    label.font = font;
    builder.add_page().add_paragraph(item).set_list(id, 0, "\xa5\t", label).add_run("First", font, 12);
    ASSERT_EQ(Write(), 0);
    ExpectInDocument(
        std::string("{\\*\\listtable{\\list\\listtemplateid268435454\\listsimple{\\listlevel"
                    "\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'01\\uc1\\u8226 "
                    "_;}{\\levelnumbers;}\\f0\\fs24\\levelold0") +
        c.level_indents +
        " }{\\listname ;}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}");
    // The label's text is gone from the paragraph, which names its list.
    ExpectInBody(std::string("\\pard") + c.paragraph + " {\\f0\\fs24 First}\\par");
}

// A numbered level whose text is its first label ("1.") numbers every item:
// the number becomes the level's placeholder.
TEST_F(RtfBench, NumberedLabelTextBecomesTheLevelsNumber) {
    int font = builder.add_font("Times", 20);
    cofif_build::ListLevel number;
    number.format = 0;
    number.text = "1.";
    long id = builder.add_list({number}, true);
    RunStyle label;
    label.font = font;
    auto& page = builder.add_page();
    page.add_paragraph().set_list(id, 0, "1.\t", label).add_run("First", font, 12);
    page.add_paragraph().set_list(id, 0, "2.\t", label).add_run("Second", font, 12);
    ASSERT_EQ(Write(), 0);
    ExpectInDocument(
        "\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfListTest,
    ::testing::Values(ListCase{"Hung", 36, 18, "\\li720\\fi-360\\jclisttab\\tx720",
                               "\\li720\\fi-360\\ls1\\ilvl0"},
                      ListCase{"AtTheText", 28, 28, "\\jclisttab\\tx560", "\\li560\\ls1\\ilvl0"},
                      ListCase{"WithStopsOfItsText",
                               36,
                               18,
                               "\\li720\\fi-360\\jclisttab\\tx720",
                               "\\li720\\fi-360\\tx4000\\tqr\\tx6000\\ls1\\ilvl0\\jclisttab\\tx720",
                               {36 << 16 | 6, 200 << 16 | 6, 300 << 16 | 8}}),
    [](const ::testing::TestParamInfo<ListCase>& i) { return i.param.name; });

}  // namespace
}  // namespace rtf_test

namespace rtf_test {
namespace {

std::string Container(uint16_t kind, const std::vector<nuvik::pci_property>& properties,
                      double bottom = 150) {
    afs_pci_shape_header h{};
    h.kind = kind;
    h.horizontal = nuvik::pci_place::kHorizontalOnPage;
    h.vertical = nuvik::pci_place::kVerticalOnPage;
    h.SetEdges(100, 50, bottom, 250);
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    nuvik::pci_append_shape(out, h, properties);
    return std::string(out.begin(), out.end());
}

TEST_F(RtfWriterTest, RectangleShapeWithPenAndFill) {
    int font = builder.add_font("Times", 20);
    afs_pci_pen pen{};
    pen.width = nuvik::pci_pen_width(1.5);
    pen.colour = nuvik::pci_rgb(0x0000FF);
    afs_pci_fill fill{};
    fill.colour = nuvik::pci_rgb(0xFF0000);
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(
            Container(nuvik::pci_kind::kRect, {{nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)},
                                               {nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)}}),
            200, 50, 100, 50);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(
        "{\\shp{\\*\\shpinst\\shpleft1000\\shptop2000\\shpright5000\\shpbottom3000\\shpfhdr0"
        "\\shpbxpage\\shpbypage\\shpwr3\\shpz0\\shplid0{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}"
        "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn fFilled}{\\sv 1}}"
        "{\\sp{\\sn lineColor}{\\sv 16711680}}{\\sp{\\sn lineWidth}{\\sv 19050}}{\\sp{\\sn fLine}{\\sv "
        "1}}}}");
}

// The record types of the enhanced metafile in the written picture, after
// checking that its header counts its bytes and records; the brush's
// colour in `brush`, the edges of its rectangles in `rectangles`.
std::vector<uint32_t> MetafileRecords(const std::string& body, uint32_t* brush,
                                      std::vector<int32_t>* rectangles = nullptr) {
    const size_t at = body.find("\\emfblip ");
    if (at == std::string::npos) return {};
    std::string bytes;
    for (size_t k = at + 9; k + 1 < body.size() && body[k] != '}'; k += 2)
        bytes.push_back(static_cast<char>(std::stoi(body.substr(k, 2), nullptr, 16)));
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 88 || tv::read_u32_le(b + 40) != 0x464D4520) return {};
    EXPECT_EQ(tv::read_u32_le(b + 48), bytes.size());
    std::vector<uint32_t> types;
    for (size_t k = 0; k + 8 <= bytes.size();) {
        const uint32_t type = tv::read_u32_le(b + k), size = tv::read_u32_le(b + k + 4);
        if (size < 8 || size % 4 != 0 || k + size > bytes.size()) return {};
        if (type == 39) *brush = tv::read_u32_le(b + k + 16);
        for (size_t e = 0; type == 43 && rectangles != nullptr && e < 4 && size >= 24; ++e)
            rectangles->push_back(static_cast<int32_t>(tv::read_u32_le(b + k + 8 + 4 * e)));
        types.push_back(type);
        k += size;
    }
    EXPECT_EQ(tv::read_u32_le(b + 52), types.size());
    return types;
}

// Shapes behind the text: a filled one becomes a picture of its fill, which
// readers keep behind the text where they lay drawing shapes before it;
// its line, if any, stays a shape. Other shapes are left as they are.
struct GroundCase {
    const char* name;
    uint16_t kind;
    bool line, filled, behind;
    std::vector<uint32_t> records;  // of the picture's metafile; empty: no picture
    const char* shape;              // in the shape written besides; null: none is
};

void PrintTo(const GroundCase& c, std::ostream* os) { *os << c.name; }

class RtfGroundTest : public RtfBench, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(RtfGroundTest, FilledShapeBehindTheTextIsAPictureOfItsFill) {
    const GroundCase& c = GetParam();
    std::vector<nuvik::pci_property> properties;
    if (c.kind == nuvik::pci_kind::kFreeForm) {
        // A triangle: a move, two lines and a close.
        nuvik::pci_property vertices = {nuvik::pci_tag::kVertices, 3, {}},
                            path = {nuvik::pci_tag::kPath, 4, {}};
        for (double v : {50.0, 100.0, 250.0, 100.0, 150.0, 150.0}) {
            const auto* p = reinterpret_cast<const uint8_t*>(&v);
            vertices.data.insert(vertices.data.end(), p, p + sizeof v);
        }
        for (uint8_t code : {0, 1, 1, 3}) path.data.insert(path.data.end(), {code, 0});
        properties = {vertices, path};
    }
    if (c.line) {
        afs_pci_pen pen{};
        pen.width = nuvik::pci_pen_width(1);
        pen.colour = nuvik::pci_rgb(0x0000FF);
        properties.push_back({nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)});
    }
    if (c.filled) {
        afs_pci_fill fill{};
        fill.colour = nuvik::pci_rgb(0x336699);
        properties.push_back({nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)});
    }
    if (c.behind) properties.push_back({nuvik::pci_tag::kWrap, 1, {0, 0, nuvik::pci_wrap::kBehindText, 0}});
    int font = builder.add_font("Times", 20);
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(Container(c.kind, properties), 200, 50, 100, 50);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    uint32_t brush = 0;
    EXPECT_EQ(MetafileRecords(body, &brush), c.records) << body;
    if (!c.records.empty()) {
        EXPECT_EQ(brush, 0x996633u);  // a colour reference holds red in its low byte
        ExpectInBody(
            "{\\shp{\\*\\shpinst\\shpleft1000\\shptop2000\\shpright5000\\shpbottom3000\\shpfhdr0\\shpbxpage"
            "\\shpbypage\\shpwr3\\shpfblwtxt1\\shpz0\\shplid0{\\sp{\\sn fFlipH}{\\sv 0}}"
            "{\\sp{\\sn fFlipV}{\\sv 0}}{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict"
            "\\picscalex100\\picscaley100\\picw200\\pich50\\picwgoal4000\\pichgoal1000\\emfblip ");
        ExpectInBody("}}}{\\sp{\\sn fBehindDocument}{\\sv 1}}}}");
    }
    if (c.shape != nullptr)
        ExpectInBody(c.shape);
    else
        EXPECT_EQ(body.find("{\\sp{\\sn fFilled}"), std::string::npos) << body;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RtfGroundTest,
    ::testing::Values(
        GroundCase{
            "RectangleWithALine",
            nuvik::pci_kind::kRect,
            true,
            true,
            true,
            {1, 39, 37, 37, 43, 14},
            "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 10053171}}{\\sp{\\sn fFilled}{\\sv "
            "0}}{\\sp{\\sn lineColor}{\\sv 16711680}}"},
        GroundCase{"Ellipse", nuvik::pci_kind::kEllipse, false, true, true, {1, 39, 37, 37, 42, 14}, nullptr},
        GroundCase{"FreeForm",
                   nuvik::pci_kind::kFreeForm,
                   false,
                   true,
                   true,
                   {1, 39, 37, 37, 59, 27, 6, 6, 61, 60, 62, 14},
                   nullptr},
        GroundCase{
            "Unfilled", nuvik::pci_kind::kRect, true, false, true, {}, "{\\sp{\\sn shapeType}{\\sv 1}}"},
        GroundCase{
            "BeforeTheText",
            nuvik::pci_kind::kRect,
            false,
            true,
            false,
            {},
            "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 10053171}}{\\sp{\\sn fFilled}{\\sv "
            "1}}"}),
    [](const auto& info) { return std::string(info.param.name); });

// A thin rule behind the text (a path of four corners, 15 twips deep):
// LibreOffice stretched a picture thinner than 23 twips to that, so the
// picture has a point of room above and below the rule, drawn as a
// rectangle at its own depth, which renderers keep solid.
TEST_F(RtfBench, ThinRuleBehindTheTextKeepsItsDepth) {
    nuvik::pci_property vertices = {nuvik::pci_tag::kVertices, 4, {}}, path = {nuvik::pci_tag::kPath, 5, {}};
    for (double v : {50.0, 100.0, 250.0, 100.0, 250.0, 100.75, 50.0, 100.75}) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        vertices.data.insert(vertices.data.end(), p, p + sizeof v);
    }
    for (uint8_t code : {0, 1, 1, 1, 3}) path.data.insert(path.data.end(), {code, 0});
    afs_pci_fill fill{};
    fill.colour = nuvik::pci_rgb(0x888888);
    const std::vector<nuvik::pci_property> properties = {
        vertices,
        path,
        {nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)},
        {nuvik::pci_tag::kWrap, 1, {0, 0, nuvik::pci_wrap::kBehindText, 0}}};
    int font = builder.add_font("Times", 20);
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(Container(nuvik::pci_kind::kFreeForm, properties, 100.75), 200, 1, 100, 50);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    ExpectInBody("\\shpleft1000\\shptop1980\\shpright5000\\shpbottom2035\\");
    uint32_t brush = 0;
    std::vector<int32_t> rectangles;
    EXPECT_EQ(MetafileRecords(body, &brush, &rectangles), (std::vector<uint32_t>{1, 39, 37, 37, 43, 14}));
    EXPECT_EQ(rectangles, (std::vector<int32_t>{0, 20, 4000, 35}));
}

// A shaded cell over a drawing behind the text: LibreOffice paints the
// drawing over the cell's own ground, so the ground is drawn again over the
// drawing (cut to it), as a picture of its fill: one for the neighbours of
// a row, none for a cell the drawing covers less than half of. White cells,
// drawings before the text and drawings of another page get none.
struct CellGroundCase {
    const char* name;
    bool behind;
    uint32_t background;
    bool next_page;      // the drawing stands on the page after the table's
    short second_width;  // of the second cell, which reaches past the drawing's right
    const char* ground;  // the ground's place; null: none is drawn
};

void PrintTo(const CellGroundCase& c, std::ostream* os) { *os << c.name; }

class RtfCellGroundTest : public RtfBench, public ::testing::WithParamInterface<CellGroundCase> {};

TEST_P(RtfCellGroundTest, ShadedCellIsDrawnOverTheDrawingBehindIt) {
    const CellGroundCase& c = GetParam();
    // A group of a filled ground and a rule across it, on the page.
    std::vector<uint8_t> drawing;
    nuvik::pci_begin(drawing);
    const auto add = [&](uint16_t kind, double bottom, int64_t members, const nuvik::pci_property& look) {
        afs_pci_shape_header h = nuvik::pci_shape(kind, 100, 50, bottom, 250, members);
        h.horizontal = nuvik::pci_place::kHorizontalOnPage;
        h.vertical = nuvik::pci_place::kVerticalOnPage;
        std::vector<nuvik::pci_property> properties;
        if (members == 0) properties.push_back(look);
        if (members == 0 && c.behind)
            properties.push_back({nuvik::pci_tag::kWrap, 1, {0, 0, nuvik::pci_wrap::kBehindText, 0}});
        nuvik::pci_append_shape(drawing, h, properties);
    };
    add(nuvik::pci_kind::kGroup, 150, 2, {});
    add(nuvik::pci_kind::kRect, 150, 0, testkit::fill(0xF4F1E6));
    add(nuvik::pci_kind::kLine, 100, 0, testkit::pen(1, 0x000000));
    int font = builder.add_font("Times", 20);
    cofif_build::Page& page = builder.add_page();
    cofif_build::Paragraph& p = c.next_page ? builder.add_page().add_paragraph() : page.add_paragraph();
    p.add_run("a", font, 12).add_graphic(std::string(drawing.begin(), drawing.end()), 200, 50, 100, 50);
    cofif_build::Table& t = page.add_paragraph().add_table();
    for (auto [left, width] : {std::pair<short, short>{60, 140}, {200, c.second_width}}) {
        cofif_build::Cell& cell = t.add_cell(110, left, 130, left + width);
        cell.background_rgb = c.background;
        cell.add_paragraph().add_run("b", font, 12);
    }
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    if (c.ground == nullptr) {
        EXPECT_EQ(body.find("\\emfblip", body.find("\\emfblip") + 1), std::string::npos) << body;
        return;
    }
    // After the drawing's ground, one ground for the row, under the rule.
    const size_t at = body.find(c.ground);
    ASSERT_NE(at, std::string::npos) << body;
    EXPECT_EQ(body.find(c.ground, at + 1), std::string::npos) << body;
    EXPECT_NE(body.find("\\shpz2"), std::string::npos) << body;
    uint32_t brush = 0;
    EXPECT_FALSE(MetafileRecords(body.substr(at), &brush).empty());
    EXPECT_EQ(brush, 0x5F3A1Fu);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, RtfCellGroundTest,
    ::testing::Values(CellGroundCase{"Shaded", true, 0x1F3A5F, false, 80,
                                     "\\shpleft1200\\shptop2200\\shpright5000\\shpbottom2600\\shpfhdr0"
                                     "\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt1\\shpz1"},
                      CellGroundCase{"SecondCellMostlyBeside", true, 0x1F3A5F, false, 120,
                                     "\\shpleft1200\\shptop2200\\shpright4000\\shpbottom2600\\shpfhdr0"
                                     "\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt1\\shpz1"},
                      CellGroundCase{"White", true, 0xFFFFFF, false, 80, nullptr},
                      CellGroundCase{"DrawingBeforeTheText", false, 0x1F3A5F, false, 80, nullptr},
                      CellGroundCase{"DrawingOnTheNextPage", true, 0x1F3A5F, true, 80, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture waits for its paragraph's end, whole however large it is
// (LibreOffice broke a paragraph at a text box after a picture), behind the
// text or before it; its stacking place keeps the page's order.
TEST_F(RtfWriterTest, PicturesWaitForTheirParagraphsEnd) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png.resize(48 * 1024, '\x5a');  // past the size at which text is handed on
    Handle bytes = NewHandle(static_cast<Size>(png.size()));
    ASSERT_NE(bytes, nullptr);
    std::memcpy(*bytes, png.data(), png.size());
    std::vector<uint8_t> slot(8);
    std::memcpy(slot.data(), &bytes, sizeof bytes);
    const auto picture = [&](bool behind) {
        afs_pci_shape_header h{};
        h.kind = nuvik::pci_kind::kPicture;
        h.horizontal = nuvik::pci_place::kHorizontalOnPage;
        h.vertical = nuvik::pci_place::kVerticalOnPage;
        h.SetEdges(100, 50, 150, 250);
        std::vector<nuvik::pci_property> properties = {{0x1009, 1, slot}};
        if (behind) properties.push_back({nuvik::pci_tag::kWrap, 1, {0, 0, nuvik::pci_wrap::kBehindText, 0}});
        std::vector<uint8_t> out;
        nuvik::pci_begin(out);
        nuvik::pci_append_shape(out, h, properties);
        return std::string(out.begin(), out.end());
    };
    int font = builder.add_font("Times", 20);
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(picture(true), 200, 50, 100, 50)
        .add_run("b", font, 12)
        .add_graphic(picture(false), 200, 50, 100, 50)
        .add_run("c", font, 12);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    const size_t c = body.find("{\\f0\\fs24 c}"), front = body.find("\\shpwr3\\shpz1\\shplid0"),
                 behind = body.find("\\shpfblwtxt1\\shpz0\\shplid0");
    ASSERT_NE(c, std::string::npos) << body.substr(0, 2000);
    EXPECT_GT(front, c) << body.substr(0, 2000);
    EXPECT_GT(behind, c) << body.substr(0, 2000);
    // The waiting pictures are whole, the last closed just before the
    // paragraph's mark.
    EXPECT_NE(body.find("5a}}}}}\\par}"), std::string::npos);
    EXPECT_EQ(body.find("{\\shp", std::max(front, behind)), std::string::npos);
    DisposeHandle(bytes);
}

// A metafile drawn as a shape takes its size in hundredths of a millimetre;
// its goal size stays in twips.
TEST_F(RtfWriterTest, MetafileShapeSizedInHundredthsOfMillimetre) {
    int font = builder.add_font("Times", 20);
    const std::string wmf("\xD7\xCD\xC6\x9A\0\0", 6);
    Handle bytes = NewHandle(static_cast<Size>(wmf.size()));
    ASSERT_NE(bytes, nullptr);
    std::memcpy(*bytes, wmf.data(), wmf.size());
    std::vector<uint8_t> slot(8);
    std::memcpy(slot.data(), &bytes, sizeof bytes);
    afs_pci_shape_header h{};
    h.kind = nuvik::pci_kind::kPicture;
    h.subtype = tvmac_fcc("WMFf");
    h.horizontal = nuvik::pci_place::kHorizontalOnPage;
    h.vertical = nuvik::pci_place::kVerticalOnPage;
    h.SetEdges(100, 50, 150, 250);
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    nuvik::pci_append_shape(out, h, {{0x1009, 1, slot}});
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(std::string(out.begin(), out.end()), 200, 50, 100, 50);
    ASSERT_EQ(Write(), 0);
    ExpectInBody("\\picw7054\\pich1763\\picwgoal4000\\pichgoal1000\\wmetafile8 d7cdc69a0000}");
    DisposeHandle(bytes);
}

// A page whose paragraph anchors a text-box shape of the first text-box
// area, its text set in `direction` (0 across).
void AddTextBoxPage(cofif_build::CofifBuilder& builder, int font, int64_t direction) {
    unsigned char box[128] = {};
    std::memcpy(box + textbox_layout::kDirectionOff, &direction, sizeof direction);
    std::vector<uint8_t> link(8), record(box, box + sizeof box);
    const int64_t area = 1;
    std::memcpy(link.data(), &area, 8);
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(Container(nuvik::pci_kind::kTextBox, {{0x1014, 1, link}, {0x1015, 1, record}}), 200, 50,
                     100, 50);
}

// In a section of columns a text box the paragraph's end anchors (a
// picture's caption beside its text) is written at the paragraph's start:
// anchored many lines under its place, LibreOffice balanced the columns
// taller and the page ran over. Elsewhere it stays where it is anchored.
class RtfTextBoxAnchorTest : public RtfBench, public ::testing::WithParamInterface<bool> {};

TEST_P(RtfTextBoxAnchorTest, TextBoxesOpenTheirParagraphInColumns) {
    const bool columns = GetParam();
    int font = builder.add_font("Times", 20);
    if (columns) builder.add_section(1, {{200, 0, 18}, {210, 0, 0}});
    builder.add_text_box().add_paragraph().add_run("Boxed", font, 10);
    AddTextBoxPage(builder, font, 0);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    const size_t shape = body.find("{\\shp{"), text = body.find("{\\f0\\fs24 a}");
    ASSERT_NE(shape, std::string::npos) << body;
    ASSERT_NE(text, std::string::npos) << body;
    EXPECT_EQ(shape < text, columns) << body;
    EXPECT_EQ(shape, body.rfind("{\\shp{")) << body;  // written once
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfTextBoxAnchorTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "TwoColumns" : "OneColumn");
                         });

// A line the source ended inside the box's paragraph (a line feed) ends
// with the line word, never a dropped byte that runs two words together.
TEST_F(RtfWriterTest, TextBoxShapeHoldsItsArea) {
    int font = builder.add_font("Times", 20);
    builder.add_text_box().add_paragraph().add_run("Boxed\nin", font, 10);
    AddTextBoxPage(builder, font, 0);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    EXPECT_NE(body.find("{\\sp{\\sn shapeType}{\\sv 202}}"), std::string::npos) << body;
    EXPECT_NE(body.find("{\\shptxt \\pard\\plain\\kerning0 \\pard {\\f0\\fs20 Boxed\\line in}\\par}}}"),
              std::string::npos)
        << body;
    // The text box's area is written only inside its shape.
    EXPECT_EQ(body.find("Boxed"), body.rfind("Boxed"));
    EXPECT_EQ(body.find("txflTextFlow"), std::string::npos) << body;  // text across
}

// Turned text reads along its box: without the flow LibreOffice set it
// across a box as narrow as a line, a few letters to a line.
TEST_F(RtfWriterTest, TurnedTextBoxSaysItsTextFlow) {
    int font = builder.add_font("Times", 20);
    builder.add_text_box().add_paragraph().add_run("Turned", font, 10);
    AddTextBoxPage(builder, font, 2);  // a quarter left: bottom to top
    ASSERT_EQ(Write(), 0);
    ExpectInBody("{\\sp{\\sn txflTextFlow}{\\sv 2}}");
}

}  // namespace
}  // namespace rtf_test

namespace rtf_test {
namespace {

TEST_F(RtfWriterTest, ContentsSectionLinksToTheHeadings) {
    int font = builder.add_font("Times", 20);
    builder.add_page().add_paragraph().add_run("Intro", font, 12);
    builder.add_bookmark(u"Intro\u00e9", 0, 3);
    ASSERT_EQ(Write(), 0);
    ExpectInDocument("{\\field{\\*\\fldinst{TOC \\\\o \\\\h \\\\z \\\\u }}{\\fldrslt ");
    ExpectInDocument(
        "{\\field{\\*\\fldinst{HYPERLINK \\\\l _R1 \\\\h }}{\\fldrslt{\\uc1\\u73 _\\uc1\\u110 "
        "_\\uc1\\u116 _"
        "\\uc1\\u114 _\\uc1\\u111 _\\uc1\\u233 _ \\tab 3 }}}\\par ");
    // The contents stand in a section of their own before the text's.
    EXPECT_LT(rtf.find("Table of Contents"), rtf.find("\\sectd"));
    EXPECT_NE(rtf.find("}} \\sect\\page "), std::string::npos);
}

}  // namespace
}  // namespace rtf_test

namespace rtf_test {
namespace {

// The reader's column break (object code 8) ends the body's column; in a
// table cell it writes nothing.
TEST_F(RtfWriterTest, ColumnBreakEndsTheColumn) {
    int font = builder.add_font("Times", 20);
    testkit::add_column_break_page(builder, font, "One", "Two");
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    EXPECT_EQ(body.find("\\column "), body.rfind("\\column ")) << body;
    EXPECT_LT(body.find("One"), body.find("\\column ")) << body;
    EXPECT_LT(body.find("\\column "), body.find("Two")) << body;
    EXPECT_EQ(body.find("\\chdate"), std::string::npos) << body;
}

// A drop cap stands in a framed paragraph of its own sunk through the
// paragraph's first lines: set in the paragraph's exact line, the large
// letter ran up over the title above, and the title stood to its right.
TEST_F(RtfWriterTest, ADropCapIsFramedBesideItsParagraphsFirstLines) {
    int font = builder.add_font("Times", 20);
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph().add_run("Heading", font, 13);
    cofif_build::ParagraphStyle look;
    look.line_spacing = 12.5;
    look.exact_line_spacing = true;
    look.space_before = 7;
    look.drop_cap_chars = 1;
    look.drop_cap_lines = 3;
    std::string words;
    for (int i = 0; i < 60; ++i) words += " harvest";
    page.add_paragraph(look).add_run("T", font, 40).add_run("he" + words, font, 9.5);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(
        "\\sl0\\dropcapli3\\dropcapt1\\pvpara\\dxfrtext0 {\\f0\\fs80 T}\\par\\pard\\sl-250\\sb140 {");
    const testkit::TempDir folder("rtf_drop_cap");
    const std::string boxes =
        testkit::run("pdftotext -bbox " + testkit::quote(PdfOf(folder, rtf)) + " -", true).output;
    auto place = [&](const std::string& word) { return WordPlace(boxes, word); };
    // The title at the margin, where the cap stands under it.
    EXPECT_NEAR(place("Heading").first, place("T").first, 2.0) << boxes;
    EXPECT_GT(place("T").second, place("Heading").second + 10.0) << boxes;
    // The paragraph's first line beside the cap, at its top.
    EXPECT_GT(place("he").first, place("T").first + 15.0) << boxes;
}

// The drop cap's frame is as wide as its paragraph's text and right indent:
// with the right indent of the paragraph it opens, the lines beside the
// letter started that much further in than beside a cap without one.
TEST_F(RtfWriterTest, ADropCapsFrameLeavesOutItsParagraphsRightIndent) {
    int font = builder.add_font("Times", 20);
    cofif_build::Page& page = builder.add_page();
    std::string words;
    for (int i = 0; i < 60; ++i) words += " harvest";
    const struct {
        double right;
        const char *cap, *rest;
    } cases[] = {{0, "T", "he"}, {12, "T", "ho"}};
    for (const auto& c : cases) {
        cofif_build::ParagraphStyle look;
        look.right = c.right;
        look.line_spacing = 12.5;
        look.exact_line_spacing = true;
        look.space_before = 20;
        look.drop_cap_chars = 1;
        look.drop_cap_lines = 3;
        page.add_paragraph(look).add_run(c.cap, font, 40).add_run(c.rest + words, font, 9.5);
    }
    ASSERT_EQ(Write(), 0);
    const testkit::TempDir folder("rtf_drop_cap_right");
    const std::string boxes =
        testkit::run("pdftotext -bbox " + testkit::quote(PdfOf(folder, rtf)) + " -", true).output;
    const double plain = WordPlace(boxes, "he").first, indented = WordPlace(boxes, "ho").first;
    ASSERT_GT(plain, 0) << boxes;
    EXPECT_NEAR(indented, plain, 2.0) << boxes;
}

TEST_F(RtfWriterTest, PageBreakOpensTheNextPagesParagraph) {
    int font = builder.add_font("Times", 20);
    builder.add_page().add_paragraph().add_run("One", font, 12);
    builder.add_page().add_paragraph().add_run("Two", font, 12);
    ASSERT_EQ(Write(), 0);
    // No empty paragraph at the top of page two, no break after the last page.
    EXPECT_EQ(Body(),
              "\\sectd\\cols1\\colsx737 \\pard\\plain\\kerning0 \\pard {\\f0\\fs24 One}\\par\\pard \\pagebb "
              "{\\f0\\fs24 "
              "Two}\\par}");
}

// The paragraph after a page break breaks before itself: with the break in
// its text, LibreOffice began the next page with an empty line of it when
// a section went on on the same page before (a chapter's notes under its
// columns), and the next page's text stood a line lower.
TEST_F(RtfWriterTest, TheTextAfterAPageBreakStartsAtTheNextPagesTop) {
    int font = builder.add_font("Times", 20);
    builder.add_section(1, {{228, 0, 12}, {228, 12, 0}});
    builder.add_section(1, {});
    cofif_build::ObjectSpec section_break;
    section_break.code = c_object::kSectionBreak;
    cofif_build::Page& first = builder.add_page();
    first.add_paragraph().add_run("One", font, 12);
    first.add_paragraph().add_object(section_break);
    first.add_paragraph().add_run("Note", font, 12);
    builder.add_page().add_paragraph().add_run("Two", font, 12);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Body().find("\\page "), std::string::npos) << Body();
    const testkit::TempDir folder("rtf_break_top");
    const std::string pdf = PdfOf(folder, rtf);
    auto top = [&](int page_number, const std::string& word) { return WordTop(pdf, page_number, word); };
    EXPECT_NEAR(top(2, "Two"), top(1, "One"), 1.0);
}

// A section break inside a paragraph splits it between the sections: the
// space before goes with the part that holds the paragraph's start, the
// space after with the part that holds its end. A break that opened the
// paragraph left the section before an empty paragraph that took the next
// one's space before, and the gap over a section of columns stood twice.
struct SectionSplitCase {
    const char* name;
    bool text_first;  // text before the break in the paragraph
    bool before_in_first, after_in_first, before_in_second;
};

class RtfSectionSplitTest : public RtfBench, public ::testing::WithParamInterface<SectionSplitCase> {};

TEST_P(RtfSectionSplitTest, EachSpaceStandsOnceOnItsSideOfTheBreak) {
    const SectionSplitCase& c = GetParam();
    int font = builder.add_font("Times", 20);
    builder.add_section(1, {});
    builder.add_section(1, {{228, 0, 12}, {228, 12, 0}});
    cofif_build::ObjectSpec section_break;
    section_break.code = c_object::kSectionBreak;
    ParagraphStyle spaced;
    spaced.space_before = 40;
    spaced.space_after = 10;
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph().add_run("One", font, 12);
    cofif_build::Paragraph& split = page.add_paragraph(spaced);
    if (c.text_first) split.add_run("Head", font, 12);
    split.add_object(section_break).add_run("Two", font, 12);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    const size_t sect = body.find("\\sect\\sectd");
    ASSERT_NE(sect, std::string::npos) << body;
    const std::string first = body.substr(0, sect), second = body.substr(sect);
    EXPECT_EQ(first.find("\\sb800") != std::string::npos, c.before_in_first) << body;
    EXPECT_EQ(first.find("\\sa200") != std::string::npos, c.after_in_first) << body;
    EXPECT_EQ(second.find("\\sb800") != std::string::npos, c.before_in_second) << body;
    EXPECT_NE(second.find("\\sa200"), std::string::npos) << body;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfSectionSplitTest,
    ::testing::Values(SectionSplitCase{"BreakOpensTheParagraph", false, false, false, true},
                      SectionSplitCase{"TextBeforeTheBreak", true, true, false, false}),
    [](const ::testing::TestParamInfo<SectionSplitCase>& info) { return std::string(info.param.name); });

// A section that starts on a new page begins with a section break of its
// own kind, not a page break, whether its pages have the size of those
// before or another: readers keep a section that goes on on the same page
// at the page size they found there, and set the break's own paragraph
// after a page break as an empty line at the top of the new page (a
// book's chapter in sections ran a page longer every few chapters).
// Columns that end at the page break end their section on their page, on
// the same paper: readers balance them there as the page has them (a
// slide's two short columns), where a section starting a page left the
// second column empty and the first running down the page.
struct SectionPageCase {
    const char* name;
    bool columns, resized;
    const char* expected;
};

class RtfSectionPageTest : public RtfBench, public ::testing::WithParamInterface<SectionPageCase> {};

TEST_P(RtfSectionPageTest, SectionOnANewPageStartsItsPage) {
    const SectionPageCase& c = GetParam();
    int font = builder.add_font("Times", 20);
    if (c.columns)
        builder.add_section(1, {{228, 0, 12}, {228, 12, 0}});
    else
        builder.add_section(1, {});
    builder.add_section(2, {});
    builder.add_print_info(cofif_print_info{72, 72, 72, 72, 792, 612, 1, 1});
    builder.add_print_info(
        cofif_print_info{72, 72, 72, 72, c.resized ? 300.0f : 792, c.resized ? 200.0f : 612, 2, 2});
    cofif_build::ObjectSpec page_break, section_break;
    page_break.code = c_object::kPageBreak;
    section_break.code = c_object::kSectionBreak;
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph().add_run("One", font, 12).add_object(page_break);
    page.add_paragraph().add_object(section_break);
    page.add_paragraph().add_run("Two", font, 12);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Body().find("\\page "), std::string::npos) << Body();
    ExpectInBody(c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RtfSectionPageTest,
    ::testing::Values(SectionPageCase{"SameSize", false, false, "\\sect\\sectd\\sbkpage"},
                      SectionPageCase{"Resized", false, true, "\\sect\\sectd\\sbkpage"},
                      SectionPageCase{"ColumnsEndOnTheirPage", true, false, "\\sect\\sectd\\sbknone\\cols1"},
                      SectionPageCase{"ColumnsBreakingOnTheirPage", true, false,
                                      "\\pard \\pagebb \\f0\\fs24 \\par\\pard {\\f0\\fs24 Two}"},
                      SectionPageCase{"ColumnsOnOtherPaper", true, true, "\\sect\\sectd\\sbkpage\\cols1"}),
    [](const ::testing::TestParamInfo<SectionPageCase>& info) { return std::string(info.param.name); });

// A shape that takes most of the page and stands a hair past its edges (a
// page-filling picture's size rounded up) is fitted to the page: for it
// LibreOffice moved all that followed a continuous section break to a new
// page. A shape well past an edge, or a small one, keeps its place.
struct PageEdgeCase {
    const char* name;
    double top, left, bottom, right;  // points on a page of 600 by 400
    const char* edges;
};

class RtfPageEdgeTest : public RtfBench, public ::testing::WithParamInterface<PageEdgeCase> {};

TEST_P(RtfPageEdgeTest, AShapeAHairPastThePageIsFittedToIt) {
    const PageEdgeCase& c = GetParam();
    int font = builder.add_font("Times", 20);
    builder.add_section(1, {});
    builder.add_print_info(cofif_print_info{36, 36, 36, 36, 400, 600, 1, 1});
    afs_pci_fill fill{};
    fill.colour = nuvik::pci_rgb(0x336699);
    afs_pci_shape_header h{};
    h.kind = nuvik::pci_kind::kRect;
    h.horizontal = nuvik::pci_place::kHorizontalOnPage;
    h.vertical = nuvik::pci_place::kVerticalOnPage;
    h.SetEdges(c.top, c.left, c.bottom, c.right);
    std::vector<uint8_t> container;
    nuvik::pci_begin(container);
    nuvik::pci_append_shape(container, h, {{nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)}});
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(std::string(container.begin(), container.end()), static_cast<short>(c.right - c.left),
                     static_cast<short>(c.bottom - c.top), static_cast<short>(c.top),
                     static_cast<short>(c.left));
    ASSERT_EQ(Write(), 0);
    ExpectInBody(c.edges);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, RtfPageEdgeTest,
    ::testing::Values(PageEdgeCase{"AHairPast", -0.3, -0.3, 400.3, 600.3,
                                   "\\shpleft0\\shptop0\\shpright12000\\shpbottom8000"},
                      PageEdgeCase{"WellPast", -9, -9, 409, 609,
                                   "\\shpleft-180\\shptop-180\\shpright12180\\shpbottom8180"},
                      PageEdgeCase{"Small", 380, 580, 400.3, 600.3,
                                   "\\shpleft11600\\shptop7600\\shpright12006\\shpbottom8006"}),
    [](const ::testing::TestParamInfo<PageEdgeCase>& info) { return std::string(info.param.name); });

// A page break inside columns starts the section again on the next page:
// after a plain page break LibreOffice set the rest of the section in one
// column, and a two-column page ran onto a page more.
TEST_F(RtfWriterTest, APageBreakInsideColumnsStartsTheSectionAgain) {
    int font = builder.add_font("Times", 20);
    builder.add_section(1, {{228, 0, 12}, {228, 12, 0}});
    cofif_build::ObjectSpec page_break;
    page_break.code = c_object::kPageBreak;
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph().add_run("One", font, 12).add_object(page_break);
    page.add_paragraph().add_run("Two", font, 12);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Body().find("\\page "), std::string::npos) << Body();
    ExpectInBody("\\par\\sect\\sectd\\sbkpage\\cols2\\colsx737\\colno1\\colw4560\\colsr240\\colno2");
    ExpectInBody("\\pard {\\f0\\fs24 Two}");
}

// A wide page says it is landscape: without the word LibreOffice took it
// for portrait paper and printed it turned.
TEST_F(RtfWriterTest, AWideSectionIsLandscape) {
    int font = builder.add_font("Times", 20);
    builder.add_section(1, {});
    builder.add_section(2, {});
    builder.add_print_info(cofif_print_info{72, 72, 72, 72, 792, 612, 1, 1});
    builder.add_print_info(cofif_print_info{72, 72, 72, 72, 612, 792, 2, 2});
    cofif_build::ObjectSpec section_break;
    section_break.code = c_object::kSectionBreak;
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph().add_run("Wide", font, 12);
    page.add_paragraph().add_object(section_break);
    page.add_paragraph().add_run("Tall", font, 12);
    ASSERT_EQ(Write(), 0);
    ExpectInBody("\\pgwsxn15840\\pghsxn12240\\lndscpsxn\\marglsxn");
    ExpectInBody("\\pgwsxn12240\\pghsxn15840\\marglsxn");
    EXPECT_EQ(rtf.find("\\landscape"), std::string::npos) << rtf;  // the paper is portrait
}

// Unless the table's paragraph has space before, which no row takes and a
// reader drops at a page's top: an empty paragraph of its own then takes
// the break, before itself (a break inside it would leave its line on a
// full page), and the table stands the space lower on the new page than the
// text at the top of the first (it stood up at the top margin).
TEST_F(RtfWriterTest, ATableAfterAPageBreakKeepsItsParagraphsSpaceBefore) {
    int font = builder.add_font("Times", 20);
    cofif_build::ObjectSpec page_break;
    page_break.code = c_object::kPageBreak;
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph().add_run("One", font, 12).add_object(page_break);
    cofif_build::ParagraphStyle look;
    look.space_before = 40;
    look.line_spacing = 1;
    look.exact_line_spacing = true;
    cofif_build::Table& t = page.add_paragraph(look).add_table();
    t.add_cell(72, 72, 92, 172).add_paragraph().add_run("Total", font, 12);
    t.add_cell(72, 172, 92, 272).add_paragraph().add_run("Change", font, 12);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Body().find("\\intbl\\pagebb"), std::string::npos) << Body();
    EXPECT_EQ(Body().find("\\page "), std::string::npos) << Body();
    ExpectInBody("\\pard\\pagebb\\sl-20\\par\\pard\\sl-20\\sb800");
    const testkit::TempDir folder("rtf_table_space");
    const std::string pdf = PdfOf(folder, rtf);
    EXPECT_NE(testkit::run("pdfinfo " + testkit::quote(pdf), true).output.find("Pages:           2"),
              std::string::npos);
    auto top = [&](int page_number, const std::string& word) { return WordTop(pdf, page_number, word); };
    const double lower = top(2, "Total") - top(1, "One");
    EXPECT_GT(lower, 36.0);
    EXPECT_LT(lower, 52.0);
}

// A page break before a table breaks before its first row: written before
// the row, LibreOffice set the break in the first cell, a line over its
// text, and the heading row grew a line taller.
TEST_F(RtfWriterTest, APageBreakBeforeATableBreaksBeforeItsFirstRow) {
    int font = builder.add_font("Times", 20);
    cofif_build::ObjectSpec page_break;
    page_break.code = c_object::kPageBreak;
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph().add_run("One", font, 12).add_object(page_break);
    cofif_build::Table& t = page.add_paragraph().add_table();
    t.add_cell(72, 72, 92, 172).add_paragraph().add_run("Total", font, 12);
    t.add_cell(72, 172, 92, 272).add_paragraph().add_run("Change", font, 12);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Body().find("\\page "), std::string::npos) << Body();
    ExpectInBody("\\pard\\intbl\\pagebb");
    const testkit::TempDir folder("rtf_table_break");
    const std::string pdf = PdfOf(folder, rtf);
    EXPECT_NE(testkit::run("pdfinfo " + testkit::quote(pdf), true).output.find("Pages:           2"),
              std::string::npos);
    // The two cells' words stand on one line on page 2.
    const std::string words =
        testkit::run("pdftotext -layout -f 2 -l 2 " + testkit::quote(pdf) + " -", true).output;
    const size_t total = words.find("Total");
    ASSERT_NE(total, std::string::npos) << words;
    EXPECT_LT(words.find("Change"), words.find('\n', total)) << words;
}

}  // namespace
}  // namespace rtf_test

namespace rtf_test {
namespace {

// Without records of its box a floating table keeps its frame.
TEST_F(RtfWriterTest, FloatingTableStandsInAShape) {
    int font = builder.add_font("Times", 20);
    cofif_build::Table& t = builder.add_page().add_paragraph().add_table(72, 144);
    t.set_floating(true);
    t.add_cell(144, 72, 164, 172).add_paragraph().add_run("cell", font, 12);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    EXPECT_NE(body.find("{\\shp{\\*\\shpinst\\shpleft1440\\shptop2880\\shpright3440\\shpbottom3280\\shpfhdr0"
                        "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpz0\\shplid1"),
              std::string::npos)
        << body;
    // Rows inside the shape start at the table's own left edge.
    EXPECT_NE(body.find("{\\shptxt \\trowd\\trleft0\\trrh400"), std::string::npos) << body;
    EXPECT_NE(body.find("\\cell\\pard\\intbl\\row \\pard }}}"), std::string::npos) << body;
}

// The paragraphs of a cell in a floating table's shape keep their own
// lines in LibreOffice, and the cell beside them stays on their row.
TEST_F(RtfWriterTest, ParagraphsOfACellInAShapeStayApart) {
    int font = builder.add_font("Times", 20);
    cofif_build::Table& t = builder.add_page().add_paragraph().add_table(72, 144);
    t.set_floating(true);
    cofif_build::Cell& text = t.add_cell(144, 72, 244, 272);
    text.add_paragraph().add_run("Alpha", font, 12);
    cofif_build::ParagraphStyle after;
    after.space_before = 20;
    text.add_paragraph(after).add_run("Beta", font, 12);
    t.add_cell(144, 272, 244, 372).add_paragraph().add_run("Side", font, 12);
    t.add_cell_borders();
    ASSERT_EQ(Write(), 0);
    const testkit::TempDir folder("rtf_shape_cell");
    const std::string pdf = PdfOf(folder, rtf);
    const double alpha = WordTop(pdf, 1, "Alpha");
    EXPECT_GT(WordTop(pdf, 1, "Beta") - alpha, 25) << Body();
    EXPECT_NEAR(WordTop(pdf, 1, "Side"), alpha, 1) << Body();
}

// A floating table near the foot of the page, beside the lines over its
// anchor and leaving no room beside it for the anchor's own line: the
// anchor and the text after it stay where the page has them. With no wrap
// given LibreOffice wrapped them round the shape, under its foot, and the
// page's last line moved onto a new page.
TEST_F(RtfWriterTest, TheAnchorOfAFloatingTableStaysUnderTheTextOverIt) {
    int font = builder.add_font("Times", 20);
    cofif_build::Page& page = builder.add_page();
    cofif_build::ParagraphStyle clear;
    clear.right = 300;
    clear.space_before = 560;
    page.add_paragraph(clear).add_run("Address", font, 12);
    cofif_build::ParagraphStyle anchor;
    anchor.left = anchor.indent = 280;
    anchor.line_spacing = 1;
    anchor.exact_line_spacing = true;
    cofif_build::Table& t = page.add_paragraph(anchor).add_table(350, 600);
    t.set_floating(true);
    t.add_cell(600, 350, 694, 540).add_paragraph().add_run("Amount", font, 12);
    cofif_build::ParagraphStyle under;
    under.space_before = 20;
    page.add_paragraph(under).add_run("Footer", font, 12);
    ASSERT_EQ(Write(), 0);
    const testkit::TempDir folder("rtf_floating_anchor");
    const std::string pdf = PdfOf(folder, rtf);
    EXPECT_LT(WordTop(pdf, 1, "Footer") - WordTop(pdf, 1, "Address"), 60) << Body();
}

}  // namespace
}  // namespace rtf_test

namespace rtf_test {
namespace {

// Every host allocation of a document with a list and a table refused in
// turn: the writer answers the host's code and leaves no block behind.
TEST_F(RtfWriterTest, EveryRefusedAllocationIsReported) {
    int font = builder.add_font("Times", 20);
    cofif_build::ListLevel bullet;
    bullet.text = "\xa5";
    long id = builder.add_list({bullet}, true);
    RunStyle label;
    label.font = font;
    cofif_build::Paragraph& p = builder.add_page().add_paragraph().set_list(id, 0, "\xa5\t", label);
    p.add_run("Item", font, 12);
    p.add_table().add_cell(100, 72, 120, 172).add_paragraph().add_run("cell", font, 12);
    long budget = testkit::sweep_failed_allocations([&] { return Write(); });
    EXPECT_GT(budget, 0);
    EXPECT_NE(rtf.find("\\ls1"), std::string::npos);
}

}  // namespace
}  // namespace rtf_test

namespace rtf_test {
namespace {

TEST_F(RtfWriterTest, CommentFollowsItsRunWithItsText) {
    int font = builder.add_font("Times", 20);
    cofif_build::AnnotationSpec note;
    note.text = "Check {this}";
    note.author = u"Ann\u00e9e";
    note.initials = "AB";
    builder.add_page()
        .add_paragraph()
        .add_run("See ", font, 12)
        .add_annotation(note)
        .add_run("here", font, 12);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(
        "{\\f0\\fs24 here}{\\*\\atnid AB}{\\*\\atnauthor Ann\\uc1\\u233 _e}\\chatn{\\*\\annotation"
        "{\\*\\atnref 0}\\pard\\plain\\kerning0 \\pard {\\f0\\fs24 Check \\{this\\}}");
}

}  // namespace
}  // namespace rtf_test

namespace rtf_test {
namespace {

TEST_F(RtfWriterTest, RubyFieldOverItsBaseText) {
    int font = builder.add_font("Times", 20);
    builder.add_page().add_paragraph().add_run("Kanji rest", font, 12);
    edit = [](char** document) {
        host_sel::callback_t cb = testkit::host::callback;
        c_area** areas = nullptr;
        reinterpret_cast<c_cofifdata*>(*document)->get_area(&areas);
        char** iterator = nullptr;
        char** text = nullptr;
        ASSERT_EQ(cofif_ournewhandle(cb, &iterator, c_iterator_object::kObjectSize), 0);
        ASSERT_EQ(cofif_ournewhandle(cb, &text, 4), 0);
        std::memcpy(*text, "*kan", 4);  // the first byte is not ruby text
        auto* f = reinterpret_cast<c_furigana*>(*iterator);
        f->setinterfacecallback(cb);
        ASSERT_EQ(f->init(c_furigana::kRecordSize, 1), 0);
        f->get_nth_record(1);
        f->set_furi_text(text);
        f->set_text_index(0);
        f->set_furigana_applied_length(5);
        f->set_furigana_length(3);
        f->set_furi_valid(1);
        auto* handle = reinterpret_cast<c_furigana**>(iterator);
        (*areas)[0].set_furigana(&handle);
    };
    ASSERT_EQ(Write(), 0);
    ExpectInBody(
        "{\\field{\\*\\fldinst EQ   \\\\o\\\\ad(\\\\s\\\\up 10({\\f0\\fs24 kan),}{\\f0\\fs24 Kanji})}"
        "{\\fldrslt {\\f0\\fs24 Kanji}}}{\\f0\\fs24  rest}");
}

}  // namespace
}  // namespace rtf_test

namespace rtf_test {
namespace {

// A picture whose group holds an ellipse, a group of a rectangle and a line,
// and a group of only a form control; a rectangle after them stands on its
// own, a group of one level line has no height, and a last group holds a
// rectangle behind the text and an ellipse before it.
std::string NestedGroups() {
    const auto shape = [](auto... a) { return nuvik::pci_shape(a...); };
    using nuvik::pci_kind::kGroup;
    const std::vector<nuvik::pci_property> behind = {{nuvik::pci_tag::kWrap, 1, {0, 0, 3, 0}}};
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    nuvik::pci_append_shape(c, shape(kGroup, 0, 0, 200, 300, 3), {});
    nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kEllipse, 10, 5, 50, 110), {});
    nuvik::pci_append_shape(c, shape(kGroup, 60, 10, 190, 290, 2), {});
    nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kRect, 60, 10, 100, 60), {});
    nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kLine, -1.5, 100, 150, 200), {});
    nuvik::pci_append_shape(c, shape(kGroup, 0, 0, 10, 10, 1), {});
    nuvik::pci_append_shape(c, shape(25, 0, 0, 10, 10), {});
    nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kRect, 5, 6, 7, 8), {});
    nuvik::pci_append_shape(c, shape(kGroup, 20, 30, 20, 130, 1), {});
    nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kLine, 20, 30, 20, 130), {});
    nuvik::pci_append_shape(c, shape(kGroup, 300, 10, 340, 60, 2), {});
    nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kRect, 300, 10, 340, 60), behind);
    nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kEllipse, 310, 20, 330, 50), {});
    return std::string(c.begin(), c.end());
}

// Plain fill and line properties of a shape without pen or fill.
std::string Plain() {
    return "{\\sp{\\sn fillColor}{\\sv 16777215}}{\\sp{\\sn fFilled}{\\sv 0}}{\\sp{\\sn lineColor}{\\sv 0}}"
           "{\\sp{\\sn lineWidth}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}";
}

std::string Prop(const std::string& name, long value) {
    return "{\\sp{\\sn " + name + "}{\\sv " + std::to_string(value) + "}}";
}

std::string Place(const char* prefix, long top, long left, long bottom, long right) {
    const std::string p = prefix;
    return Prop(p + "Left", left) + Prop(p + "Top", top) + Prop(p + "Right", right) +
           Prop(p + "Bottom", bottom);
}

std::string Member(long type, long top, long left, long bottom, long right, bool behind = false) {
    return "{\\shp{\\*\\shpinst" + Place("rel", top, left, bottom, right) + Prop("fRelFlipH", 0) +
           Prop("fRelFlipV", 0) + Prop("shapeType", type) + Plain() +
           (behind ? Prop("fBehindDocument", 1) : "") + "}}";
}

// A picture of one free-form shape of `points` (x, y pairs) and path
// `codes` (0 move, 1 line, 3 close), in a group of 100 by 30 points.
std::string FreeFormPicture(const std::vector<double>& points, const std::vector<uint8_t>& codes) {
    std::vector<nuvik::pci_property> path = {
        {nuvik::pci_tag::kVertices, static_cast<uint32_t>(points.size() / 2), {}},
        {nuvik::pci_tag::kPath, static_cast<uint32_t>(codes.size()), {}}};
    for (double v : points) {
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        path[0].data.insert(path[0].data.end(), b, b + sizeof v);
    }
    for (uint8_t code : codes) path[1].data.insert(path[1].data.end(), {code, 0});
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    nuvik::pci_append_shape(c, nuvik::pci_shape(nuvik::pci_kind::kGroup, 20, 10, 40, 110, 1), {});
    nuvik::pci_append_shape(c, nuvik::pci_shape(nuvik::pci_kind::kFreeForm, 20, 10, 40, 110), path);
    return std::string(c.begin(), c.end());
}

// A free-form path of two separate rules: each starts with its own move,
// and the last line is kept.
TEST_F(RtfWriterTest, FreeFormOutlinesStartWithTheirMoves) {
    int font = builder.add_font("Times", 20);
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(FreeFormPicture({10, 20, 110, 20, 10, 40, 110, 40}, {0, 1, 0, 1}), 200, 50, 100, 50);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(
        "{\\sp{\\sn pVerticies}{\\sv 8;4;(0,0);(2000,0);(0,400);(2000,400)}}"
        "{\\sp{\\sn pSegmentInfo}{\\sv 2;8;16384;44032;1;16384;44032;1;44032;32768}}");
}

// A closed outline draws its last side as a line: LibreOffice draws none for
// a close, and a dashed square inside a square lost a side.
TEST_F(RtfWriterTest, AClosedOutlineDrawsItsLastSide) {
    int font = builder.add_font("Times", 20);
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(FreeFormPicture({10, 20, 110, 20, 10, 40}, {0, 1, 1, 3}), 200, 50, 100, 50);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(
        "{\\sp{\\sn pVerticies}{\\sv 8;4;(0,0);(2000,0);(0,400);(0,0)}}"
        "{\\sp{\\sn pSegmentInfo}{\\sv 2;10;16384;44032;1;44032;1;44032;1;44032;24577;32768}}");
}

// The picture of nested groups written with layout retained or not.
class RtfGroupTest : public RtfBench, public ::testing::WithParamInterface<bool> {};

TEST_P(RtfGroupTest, GroupsNestAtAnyDepth) {
    const bool retain = GetParam();
    const std::string top = "\\shpfhdr0\\shpbxmargin\\shpbymargin\\shpwr3\\shplid0";
    const auto alone = [&](long type, long top_, long left, long bottom, long right, bool behind = false) {
        return "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(left) + "\\shptop" + std::to_string(top_) +
               "\\shpright" + std::to_string(right) + "\\shpbottom" + std::to_string(bottom) +
               "\\shpfhdr0\\shpbxmargin\\shpbymargin\\shpwr3" + (behind ? "\\shpfblwtxt1" : "") +
               "\\shplid0" + Prop("fFlipH", 0) + Prop("fFlipV", 0) + Prop("shapeType", type) + Plain() +
               (behind ? Prop("fBehindDocument", 1) : "") + "}}";
    };
    const std::string inner_group = Place("group", -30, 200, 3000, 4000);
    const std::string inner_members =
        Member(1, 1200, 200, 2000, 1200) + Member(20, -30, 2000, 3000, 4000) + "}}";
    // Readers lay a group before the text as a whole: the last group gives
    // way to its members, the rectangle below the text.
    const std::string after = alone(1, 100, 120, 140, 160) +
                              "{\\shpgrp{\\*\\shpinst\\shpleft600\\shptop400\\shpright2600\\shpbottom401" +
                              top + Place("group", 400, 600, 401, 2600) + Prop("posrelh", 0) +
                              Prop("posrelv", 0) + Member(20, 400, 600, 400, 2600) + "}}" +
                              alone(1, 6000, 200, 6800, 1200, true) + alone(3, 6200, 400, 6600, 1000);
    std::string expected;
    if (!retain) {
        // The picture's group holds all, framed by what it draws, the inner
        // group placed in its coordinates; the group of a form control
        // writes nothing.
        expected = "{\\shpgrp{\\*\\shpinst\\shpleft100\\shptop-30\\shpright4000\\shpbottom3000" + top +
                   Place("group", -30, 100, 3000, 4000) + Prop("posrelh", 0) + Prop("posrelv", 0) +
                   Member(3, 200, 100, 1000, 2200) +
                   "{\\shpgrp{\\*\\shpinst\\shpleft200\\shptop-30\\shpright4000\\shpbottom3000" +
                   Place("rel", -30, 200, 3000, 4000) + inner_group + inner_members + "}}" + after;
    } else {
        // With layout retained the picture's group is dropped: its members
        // stand on the page, the inner group as a group of its own.
        expected = alone(3, 200, 100, 1000, 2200) +
                   "{\\shpgrp{\\*\\shpinst\\shpleft200\\shptop-30\\shpright4000\\shpbottom3000" + top +
                   inner_group + Prop("posrelh", 0) + Prop("posrelv", 0) + inner_members + after;
    }
    // Each shape on the page takes the next place in the stacking order.
    for (size_t at = expected.find("\\shplid0"), z = 0; at != std::string::npos;
         at = expected.find("\\shplid0", at + 1)) {
        const std::string place = "\\shpz" + std::to_string(z++);
        expected.insert(at, place);
        at += place.size();
    }
    if (retain) options[1] = 0x80;
    int font = builder.add_font("Times", 20);
    builder.add_page().add_paragraph().add_run("a", font, 12).add_graphic(NestedGroups(), 200, 50, 100, 50);
    ASSERT_EQ(Write(), 0);
    ExpectInBody(expected);
}

INSTANTIATE_TEST_SUITE_P(Layout, RtfGroupTest, ::testing::Bool());

// A drawing of many shapes behind the text: LibreOffice keeps only
// pictures behind the text and reads shapes slowly, so the fills and lines
// are one picture, each in its place in it, and what it cannot draw (here
// shapes with neither) a group behind the text, each member in its place on
// the page. Each shape standing alone, a book's drawings were thousands of
// shapes, which took LibreOffice more than 25 minutes to open.
TEST_F(RtfWriterTest, ADrawingBehindTheTextIsOnePictureAndAGroup) {
    constexpr int kMembers = 30;
    const nuvik::pci_property behind = {nuvik::pci_tag::kWrap, 1, {0, 0, nuvik::pci_wrap::kBehindText, 0}};
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    nuvik::pci_append_shape(c, nuvik::pci_shape(nuvik::pci_kind::kGroup, 0, 0, 10, 10, kMembers), {});
    std::string members;
    long drawn[4] = {1L << 20, 1L << 20, 0, 0},
         kept[4] = {1L << 20, 1L << 20, 0, 0};  // top, left, bottom, right
    const auto unite = [](long* into, long top, long left, long bottom, long right) {
        into[0] = std::min(into[0], top), into[1] = std::min(into[1], left);
        into[2] = std::max(into[2], bottom), into[3] = std::max(into[3], right);
    };
    for (int k = 0; k < kMembers; ++k) {
        const long top = 100 + 10 * k, left = 50 + 7 * k, bottom = top + 5, right = left + 20;
        const std::vector<nuvik::pci_property> looks[3] = {
            {behind, testkit::fill(0x336699)}, {behind, testkit::pen(1, 0x000000)}, {behind}};
        const uint16_t kinds[3] = {nuvik::pci_kind::kRect, nuvik::pci_kind::kLine, nuvik::pci_kind::kEllipse};
        nuvik::pci_append_shape(c, nuvik::pci_shape(kinds[k % 3], top, left, bottom, right), looks[k % 3]);
        unite(k % 3 == 2 ? kept : drawn, top * 20, left * 20, bottom * 20, right * 20);
        if (k % 3 == 2) members += Member(3, top * 20, left * 20, bottom * 20, right * 20, true);
    }
    // The lines' half width, and a point, past the shapes.
    drawn[0] -= 30, drawn[1] -= 30, drawn[2] += 30, drawn[3] += 30;
    int font = builder.add_font("Times", 20);
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(std::string(c.begin(), c.end()), 200, 50, 100, 50);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    const auto count = [](const auto& in, const auto& what) {
        size_t n = 0;
        for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(body, "{\\shpgrp"), 1u) << body;
    EXPECT_EQ(count(body, "{\\shp{"), 1u + kMembers / 3) << body;
    const auto place = [](const long* edges) {
        return "\\shpleft" + std::to_string(edges[1]) + "\\shptop" + std::to_string(edges[0]) + "\\shpright" +
               std::to_string(edges[3]) + "\\shpbottom" + std::to_string(edges[2]) +
               "\\shpfhdr0\\shpbxmargin\\shpbymargin\\shpwr3\\shpfblwtxt1";
    };
    ExpectInBody("{\\shp{\\*\\shpinst" + place(drawn) + "\\shpz0\\shplid0");
    uint32_t brush = 0;
    std::vector<int32_t> rectangles;
    const std::vector<uint32_t> records = MetafileRecords(body, &brush, &rectangles);
    // One brush and one pen for all, a line to for each line.
    EXPECT_EQ(std::count(records.begin(), records.end(), 39u), 1);
    EXPECT_EQ(std::count(records.begin(), records.end(), 38u), 1);
    EXPECT_EQ(std::count(records.begin(), records.end(), 54u), kMembers / 3);
    EXPECT_EQ(brush, 0x996633u);
    // The last rectangle, in twips from the picture's corner.
    ASSERT_EQ(rectangles.size(), 4u * (kMembers / 3));
    const int32_t top = (100 + 10 * 27) * 20 - drawn[0], left = (50 + 7 * 27) * 20 - drawn[1];
    EXPECT_EQ(std::vector<int32_t>(rectangles.end() - 4, rectangles.end()),
              (std::vector<int32_t>{left, top, left + 400, top + 100}));
    ExpectInBody("{\\shpgrp{\\*\\shpinst" + place(kept) + "\\shpz1\\shplid0" +
                 Place("group", kept[0], kept[1], kept[2], kept[3]) + Prop("posrelh", 0) +
                 Prop("posrelv", 0) + Prop("fBehindDocument", 1) + members + "}}");
}

// A white ground behind the text over a line of its drawing, as a cut
// line's caption stands on one: it is painted into the drawing's picture
// after the line, so that it hides it under the caption; one over nothing
// the drawing drew stays unwritten, as it would hide the text where readers
// lay it before the text. A dashed line in the picture is drawn dash by
// dash: a dashed pen wider than a pixel draws solid.
struct WhiteGroundCase {
    const char* name;
    long left;       // the ground's, in points; the line runs from 50 to 250
    int16_t dashed;  // the line's pen style
    bool picture;    // the line and the ground are one picture
    long strokes;    // line-to records in the picture
};

void PrintTo(const WhiteGroundCase& c, std::ostream* os) { *os << c.name; }

class RtfWhiteGroundTest : public RtfBench, public ::testing::WithParamInterface<WhiteGroundCase> {};

TEST_P(RtfWhiteGroundTest, AWhiteGroundHidesOnlyWhatTheDrawingDrewUnderIt) {
    const WhiteGroundCase& c = GetParam();
    const nuvik::pci_property behind = {nuvik::pci_tag::kWrap, 1, {0, 0, nuvik::pci_wrap::kBehindText, 0}};
    std::vector<uint8_t> shapes;
    nuvik::pci_begin(shapes);
    nuvik::pci_append_shape(shapes, nuvik::pci_shape(nuvik::pci_kind::kGroup, 100, 50, 110, 400, 2), {});
    afs_pci_pen pen{};
    pen.width = nuvik::pci_pen_width(1);
    pen.colour = nuvik::pci_rgb(0x555555);
    pen.style = c.dashed;
    nuvik::pci_append_shape(shapes, nuvik::pci_shape(nuvik::pci_kind::kLine, 105, 50, 105, 250),
                            {behind, {nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)}});
    nuvik::pci_append_shape(shapes, nuvik::pci_shape(nuvik::pci_kind::kRect, 100, c.left, 110, c.left + 100),
                            {behind, testkit::fill(0xFFFFFF)});
    int font = builder.add_font("Times", 20);
    builder.add_page()
        .add_paragraph()
        .add_run("a", font, 12)
        .add_graphic(std::string(shapes.begin(), shapes.end()), 100, 50, 10, 350);
    ASSERT_EQ(Write(), 0);
    const std::string body = Body();
    uint32_t brush = 0;
    const std::vector<uint32_t> records = MetafileRecords(body, &brush);
    // No white shape of its own, whatever becomes of the ground.
    EXPECT_EQ(body.find("{\\sp{\\sn fillColor}{\\sv 16777215}}{\\sp{\\sn fFilled}{\\sv 1}}"),
              std::string::npos)
        << body;
    if (!c.picture) {
        EXPECT_TRUE(records.empty()) << body;
        ExpectInBody("{\\sp{\\sn shapeType}{\\sv 20}}");
        return;
    }
    const auto line = std::find(records.begin(), records.end(), 54u),
               fill = std::find(records.begin(), records.end(), 43u);
    ASSERT_NE(line, records.end()) << body;
    ASSERT_NE(fill, records.end()) << body;
    EXPECT_LT(line, fill);
    EXPECT_EQ(std::count(records.begin(), records.end(), 54u), c.strokes);
    EXPECT_EQ(brush, 0xFFFFFFu);
    EXPECT_EQ(body.find("{\\sp{\\sn shapeType}{\\sv 20}}"), std::string::npos) << body;
}

INSTANTIATE_TEST_SUITE_P(Grounds, RtfWhiteGroundTest,
                         ::testing::Values(WhiteGroundCase{"OverTheLine", 100, 0, true, 1},
                                           // 200 points of 3-point dashes a point apart
                                           WhiteGroundCase{"OverADashedLine", 100, 11, true, 50},
                                           WhiteGroundCase{"BesideTheLine", 280, 0, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rtf_test

namespace rtf_test {
namespace {

// One text-box record: colours 0x00RRGGBB, bounds and insets in points.
struct Box {
    uint32_t line = 0, fill = 0xFFFFFF;
    short top = 0, left = 0, bottom = 0, right = 0;
    int64_t width = 0;
};

// A floating table of two cells whose object carries `boxes` (the first
// for the box or the group), written without layout retained.
class RtfTextBoxTest : public RtfBench {
  protected:
    void WriteBoxes(const std::vector<Box>& boxes, bool group) {
        int font = builder.add_font("Times", 20);
        cofif_build::Table& t = builder.add_page().add_paragraph().add_table(72, 144);
        t.set_floating(true);
        t.add_cell(144, 72, 164, 172).add_paragraph().add_run("first", font, 12);
        t.add_cell(164, 72, 184, 172).add_paragraph().add_run("second", font, 12);
        edit = [boxes, group](char** document) {
            host_sel::callback_t cb = testkit::host::callback;
            c_object** objects = nullptr;
            reinterpret_cast<c_cofifdata*>(*document)->get_object(&objects);
            long size = 0;
            cofif_ourgethandlesize(cb, reinterpret_cast<char**>(objects), &size);
            for (long k = 0; k < size / static_cast<long>(c_object::kRecordSize); ++k) {
                c_object& o = (*objects)[k];
                if (o.get_object_type() != c_object::kTable) continue;
                char** data = nullptr;
                ASSERT_EQ(cofif_ournewhandle(cb, &data, static_cast<long>(boxes.size() * 128)), 0);
                std::memset(*data, 0, boxes.size() * 128);
                auto* r = reinterpret_cast<unsigned char*>(*data);
                for (const Box& b : boxes) {
                    tv::store_le<uint32_t>(r + textbox_layout::kLineColorOff, b.line);
                    tv::store_le<uint32_t>(r + textbox_layout::kFillColorOff, b.fill);
                    tv::store_le<int64_t>(r + textbox_layout::kLineWidthOff, b.width);
                    const short insets[4] = {1, 2, 3, 4}, bounds[4] = {b.top, b.left, b.bottom, b.right};
                    for (int e = 0; e < 4; ++e) {
                        tv::store_le<int16_t>(r + textbox_layout::kInsetsOff + 2 * e, insets[e]);
                        tv::store_le<int16_t>(r + textbox_layout::kBoundsOff + 2 * e, bounds[e]);
                    }
                    r += 128;
                }
                (*data)[textbox_layout::kGroupOff] = group ? 1 : 0;
                o.set_object_hndl(data);
            }
        };
        ASSERT_EQ(Write(), 0);
    }
};

const std::string kOnPage = "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore";

std::string Insets() {
    return Prop("dxTextLeft", 2 * 12700) + Prop("dyTextTop", 12700) + Prop("dxTextRight", 4 * 12700) +
           Prop("dyTextBottom", 3 * 12700);
}

TEST_F(RtfTextBoxTest, SimpleBoxHoldsTheFirstCell) {
    // Orange fill as 0x00BBGGRR; a black line is the readers' default; the
    // width counts whole points only.
    WriteBoxes({{0, 0xFF8000, 100, 50, 200, 250, 0x00018000}}, false);
    ExpectInBody("{\\shp{\\*\\shpinst\\shpleft1000\\shptop2000\\shpright5000\\shpbottom4000\\shpfhdr0" +
                 kOnPage + "\\shpwr3" + Prop("shapeType", 202) + Prop("fillColor", 33023) +
                 Prop("lineWidth", 12700) + Insets() +
                 "{\\shptxt \\pard\\plain\\kerning0 \\pard {\\f0\\fs24 first}\\par}}}");
    EXPECT_EQ(Body().find("second"), std::string::npos);
}

TEST_F(RtfTextBoxTest, NoFillAndNoLine) {
    WriteBoxes({{0xFFFFFF, 0, 0, 0, 10, 10}}, false);
    ExpectInBody(Prop("shapeType", 202) + Prop("fFilled", 0) + Prop("fLine", 0) + Insets());
}

TEST_F(RtfTextBoxTest, GroupBoxesStandOnThePage) {
    // Three boxes but two cell areas: the third is not written. The boxes
    // take the group's colours, a black line included.
    WriteBoxes({{0, 0xFFFFFF, 100, 50, 190, 170},
                {0xFF0000, 0x00FF00, 100, 50, 140, 150},
                {0, 0xFFFFFF, 150, 50, 190, 170},
                {0, 0xFFFFFF, 160, 60, 180, 100}},
               true);
    const std::string colours = Prop("fillColor", 0xFFFFFF) + Prop("lineColor", 0);
    ExpectInBody("{\\shp{\\*\\shpinst\\shpleft1000\\shptop2000\\shpright3000\\shpbottom2800\\shpfhdr0" +
                 kOnPage + "\\shpwr3" + Prop("shapeType", 202) + colours + Insets() +
                 "{\\shptxt \\pard\\plain\\kerning0 \\pard {\\f0\\fs24 first}\\par}}}"
                 "{\\shp{\\*\\shpinst\\shpleft1000\\shptop3000\\shpright3400\\shpbottom3800\\shpfhdr0" +
                 kOnPage + "\\shpwr3" + Prop("shapeType", 202) + colours + Insets() +
                 "{\\shptxt \\pard\\plain\\kerning0 \\pard {\\f0\\fs24 second}\\par}}}");
}

}  // namespace
}  // namespace rtf_test
