// Text a picture hides (a scan's words for search: set invisible over the
// scan, or painted first and covered by it) leaves the page's flow and
// stands behind the picture; other invisible text reads as before. Blanks
// read as the page shows them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostile_pdf.h"
#include "reader/page_model.h"
#include "reader/reader.h"
#include "testkit/files.h"

namespace {

// A 200-point page of `content`, with the font /F, the grey picture /Im
// (2 x 2 pixels, opaque) and the graphics states /Clear (no opacity),
// /Half (half opacity) and /Multiply (a blend mode).
reader::document_model read_page(const std::string& content) {
    const std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F 5 0 R>>"
        "/XObject<</Im 6 0 R>>/ExtGState<</Clear 7 0 R/Half 8 0 R/Multiply 9 0 R>>>>>>",
        hostile::stream("", content),
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
        hostile::stream(
            "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8",
            std::string("\x80\xC0\xC0\x80", 4)),
        "<</Type/ExtGState/ca 0/CA 0>>",
        "<</Type/ExtGState/ca 0.5/CA 0.5>>",
        "<</Type/ExtGState/BM/Multiply>>"};
    testkit::TempDir tmp("tvhidden");
    const std::string path = tmp.write("hidden.pdf", hostile::pdf(objects)).string();
    reader::document_model doc;
    EXPECT_EQ(reader::read_document(path, {}, doc), 0);
    return doc;
}

std::string text_of(const std::vector<reader::paragraph>& paragraphs) {
    std::string s;
    for (const reader::paragraph& p : paragraphs)
        for (const reader::text_line& l : p.lines)
            for (const reader::glyph& g : l.glyphs)
                if (g.c < 0x80) s.push_back(char(g.c));
    return s;
}

}  // namespace

TEST(HiddenTextTest, TextAPictureHidesStandsBehindItOutOfTheFlow) {
    const std::string scan = "q 200 0 0 200 0 0 cm /Im Do Q\n";
    const std::string upper_half = "q 200 0 0 100 0 100 cm /Im Do Q\n";
    auto text = [](const std::string& state) {
        return "BT /F 12 Tf " + state + " 20 40 Td (Scanned words) Tj ET\n";
    };
    struct example {
        const char* what;
        std::string content;
        bool hidden;
    };
    const example cases[] = {
        {"invisible over the picture", scan + text("3 Tr"), true},
        {"painted, then covered by the opaque picture", text("") + scan, true},
        {"with no opacity over the picture", scan + "/Clear gs " + text(""), true},
        {"painted over the picture", scan + text(""), false},
        {"invisible over no picture", text("3 Tr"), false},
        {"invisible beside the picture", upper_half + text("3 Tr"), false},
        {"painted after a picture that stands elsewhere", text("") + upper_half, false},
    };
    for (const example& c : cases) {
        SCOPED_TRACE(c.what);
        reader::document_model doc = read_page(c.content);
        ASSERT_EQ(doc.pages.size(), 1u);
        const reader::page_model& page = doc.pages[0];
        const std::string hidden = text_of(page.hidden), shown = text_of(page.paragraphs);
        if (c.hidden) {
            EXPECT_NE(hidden.find("Scanned words"), std::string::npos) << hidden;
            EXPECT_EQ(shown.find("Scanned"), std::string::npos) << shown;
            ASSERT_EQ(page.pictures.size(), 1u);
            EXPECT_TRUE(page.pictures[0].behind);  // at its place, the text behind it
        } else {
            EXPECT_TRUE(page.hidden.empty()) << hidden;
            EXPECT_NE(shown.find("Scanned words"), std::string::npos) << shown;
        }
        // Either way the words are the page's text.
        EXPECT_NE(reader::page_text(page).find("Scanned words"), std::string::npos);
    }
}

// Text the page never shows is no text of the page's flow: wholly outside
// its clip (a web page's link cut away) it is left out, as are the words
// of a text its clip cuts that lie well past its edge, while a word the clip
// cuts keeps its letters; under an opaque fill painted after it (a
// link under a web page's banner) it stands behind, as under a picture.
// Text a fill only tints stays in the flow.
TEST(HiddenTextTest, TextThatShowsNowhereLeavesTheFlow) {
    const std::string words = "BT /F 12 Tf 20 40 Td (Covered words) Tj ET\n";
    const std::string banner = "1 g 0 20 200 40 re f\n";  // white, over the words
    struct example {
        const char* what;
        std::string content;
        const char* shown;   // what the flow reads of the words
        const char* behind;  // what stands behind
    };
    const example cases[] = {
        {"under an opaque fill painted after it", words + banner, "", "Covered words"},
        // ("words" begins at x 68.7.)
        {"partly under an opaque fill painted after it", words + "1 g 66 20 134 40 re f\n", "Covered",
         "words"},
        {"outside its clip", "q 0 100 200 100 re W n " + words + "Q\n", "", ""},
        {"over the fill", banner + words, "Covered words", ""},
        {"beside a fill painted after it", words + "1 g 0 100 200 40 re f\n", "Covered words", ""},
        {"under a fill it shows through", words + "/Half gs " + banner, "Covered words", ""},
        {"under a fill with a blend mode", words + "/Multiply gs " + banner, "Covered words", ""},
        {"partly inside its clip", "q 0 0 67 200 re W n " + words + "Q\n", "Covered words", ""},
        // (A cell's text run on past the cell: the words past the clip's
        // edge go, the one it cuts keeps its letters.)
        {"run on past its clip",
         "q 0 0 50 200 re W n BT /F 12 Tf 20 40 Td (Covered words and more) Tj ET Q\n", "Covered", ""},
    };
    auto trimmed = [](std::string s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    };
    for (const example& c : cases) {
        SCOPED_TRACE(c.what);
        reader::document_model doc = read_page(c.content);
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(trimmed(text_of(doc.pages[0].paragraphs)), c.shown);
        EXPECT_EQ(trimmed(text_of(doc.pages[0].hidden)), c.behind);
    }
}

// A box of choices pasted over the ends of a list's lines (a form's
// group of radio buttons on its white ground, beside the list): each line
// reads up to the box, its hidden end behind it, and the choices' labels
// read on their own rather than on in the lines the box covers.
TEST(HiddenTextTest, ABoxPaintedOverTheEndsOfLinesCutsThemThere) {
    std::string content =
        "BT /F 12 Tf 20 150 Td (First item runs on under it) Tj 0 -16 Td (Second item goes further) Tj ET\n"
        "1 g 100 100 99 70 re f\n";  // the box's ground, from x 100
    const char* labels[] = {"Yes", "No"};
    for (int i = 0; i < 2; i++) {
        // A ring of radius 4 (four curves), then its label.
        const float cx = 116, cy = 154.f - 16 * float(i), r = 4, k = 0.5523f * r;
        char ring[400];
        std::snprintf(
            ring, sizeof ring,
            "0 G %g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c "
            "S\n",
            cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r,
            cy, cx - r, cy - k, cx - k, cy - r, cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy);
        content += ring;
        content += "0 g BT /F 12 Tf 130 " + std::to_string(150 - 16 * i) + " Td (" + labels[i] + ") Tj ET\n";
    }
    reader::document_model doc = read_page(content);
    ASSERT_EQ(doc.pages.size(), 1u);
    const reader::page_model& page = doc.pages[0];
    const std::string behind = text_of(page.hidden);
    EXPECT_NE(behind.find("n under it"), std::string::npos) << behind;
    EXPECT_NE(behind.find("es further"), std::string::npos) << behind;
    bool first = false, second = false, yes = false, no = false;
    for (const reader::paragraph& p : page.paragraphs)
        for (const reader::text_line& l : p.lines) {
            std::string text;
            for (const reader::glyph& g : l.glyphs)
                if (g.c < 0x80) text.push_back(char(g.c));
            SCOPED_TRACE(text);
            EXPECT_EQ(text.find("under"), std::string::npos);
            EXPECT_EQ(text.find("further"), std::string::npos);
            first = first || text.find("First item") != std::string::npos;
            second = second || text.find("Second item") != std::string::npos;
            yes = yes || text.find("Yes") != std::string::npos;
            no = no || text.find("No") != std::string::npos;
            // Nothing but the labels stands on the box: the lines end
            // where it begins.
            for (const reader::glyph& g : l.glyphs)
                if (g.c > U' ') EXPECT_TRUE(g.box.x0 < 100 || g.box.x0 >= 129) << char(g.c);
        }
    EXPECT_TRUE(first && second && yes && no);
}

// A cell's text run on past the cell's edge, cut there by the cell's clip
// (a spreadsheet's long label beside a filled cell), shows only up to a
// word's length past the edge, down to its next line; the next cell's own
// text, though a hidden letter stands on the very spot of one of its
// letters, keeps every letter.
TEST(HiddenTextTest, TextRunOnPastItsCellsClipShowsNoFurther) {
    // "and" of the long label begins at x 104.024, where the next cell's
    // text begins.
    const std::string content =
        "q 0 0 60 200 re W n BT /F 12 Tf 20 160 Td (Covered words and more) Tj 0 -20 Td (Next line) Tj ET Q\n"
        "BT /F 12 Tf 104.024 160 Td (Xy 5) Tj ET\n";
    reader::document_model doc = read_page(content);
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string shown = text_of(doc.pages[0].paragraphs);
    EXPECT_NE(shown.find("Covered words"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Xy 5"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("and"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("more"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Next line"), std::string::npos) << shown;  // the label's second line
}

// A line drawn twice reads once: in the colour of the copy on top, the
// one the page shows, where the first was a shadow painted under it a
// little apart (a flyer's grey drop shadow, a light glow up and left);
// bold where it is printed twice a hair apart for weight, as it shows, but
// not where it is printed twice on the spot or a shadow's way apart.
TEST(HiddenTextTest, TextDrawnOverItsShadowReadsOnceInItsOwnColour) {
    auto line = [](const std::string& colour, float x, float y) {
        return colour + " BT /F 12 Tf " + std::to_string(x) + " " + std::to_string(y) +
               " Td (Shadowed heading) Tj ET\n";
    };
    struct example {
        const char* what;
        std::string content;
        uint32_t rgb;
        bool bold;
    };
    const example cases[] = {
        {"a grey shadow below and right", line("0.6 g", 21.5f, 98.5f) + line("0 g", 20, 100), 0x000000,
         false},
        {"a pale glow above and left", line("0.8 0.8 1 rg", 19, 101) + line("1 0 0 rg", 20, 100), 0xFF0000,
         false},
        {"printed twice for weight", line("0 0 1 rg", 20, 100) + line("0 0 1 rg", 20.3f, 100), 0x0000FF,
         true},
        {"printed twice on the spot", line("0 0 1 rg", 20, 100) + line("0 0 1 rg", 20, 100), 0x0000FF, false},
        {"a black copy 1.5pt off", line("0 g", 21.5f, 98.5f) + line("0 g", 20, 100), 0x000000, false},
    };
    for (const example& c : cases) {
        SCOPED_TRACE(c.what);
        reader::document_model doc = read_page(c.content);
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::string text = text_of(doc.pages[0].paragraphs);
        EXPECT_EQ(text.find("Shadowed heading"), text.rfind("Shadowed heading")) << text;
        ASSERT_FALSE(doc.pages[0].paragraphs.empty());
        ASSERT_FALSE(doc.pages[0].paragraphs[0].lines.empty());
        for (const reader::glyph& g : doc.pages[0].paragraphs[0].lines[0].glyphs) {
            if (g.c == U' ') continue;
            EXPECT_EQ(g.rgb, c.rgb) << char(g.c);
            ASSERT_LT(size_t(g.font), doc.fonts.size());
            EXPECT_EQ(doc.fonts[size_t(g.font)].bold, c.bold) << char(g.c);
        }
    }
}

// A subset font whose character map gives its blank glyph the code's own
// character ('#' for the space's code) reads as the page shows it: a space
// between words. A font that draws no ink at all (a glyph-less text layer)
// keeps its characters.
TEST(HiddenTextTest, ABlankGlyphMappedToAVisibleCharacterReadsAsASpace) {
    const char* face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string ttf = testkit::read_file(face);
    if (ttf.empty()) GTEST_SKIP() << "no DejaVu font to embed";
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def /CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "2 beginbfrange <20> <20> <0023> <21> <7E> <0021> endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string font =
        "/Type/Font/Subtype/TrueType/BaseFont/ABCDEF+DejaVuSans/FirstChar 32/LastChar 126"
        "/Encoding/WinAnsiEncoding/FontDescriptor 7 0 R/ToUnicode 6 0 R";
    const std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F 5 0 R/G 9 0 "
        "R>>>>>>",
        hostile::stream("",
                        "BT /F 12 Tf 20 150 Td (Two words) Tj ( ) Tj (end) Tj ET\n"
                        "BT /G 12 Tf 20 60 Td (  ) Tj ET\n"),
        "<<" + font + ">>",
        hostile::stream("", cmap),
        "<</Type/FontDescriptor/FontName/ABCDEF+DejaVuSans/Flags 32/FontBBox[-1021 -463 1793 1232]"
        "/ItalicAngle 0/Ascent 928/Descent -236/CapHeight 700/StemV 80/FontFile2 8 0 R>>",
        hostile::stream("/Length1 " + std::to_string(ttf.size()), ttf),
        "<<" + font + ">>"};
    testkit::TempDir tmp("tvblank");
    const std::string path = tmp.write("blank.pdf", hostile::pdf(objects)).string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string text = reader::page_text(doc.pages[0]);
    EXPECT_NE(text.find("Two words end"), std::string::npos) << text;
    EXPECT_NE(text.find("##"), std::string::npos) << text;  // the font that draws nothing
}

// A ground drawn behind the text (a tinted page, a sidebar's panel, a
// shaded box, a printed form's picture) floats at its place and sets no
// margin: the page's text bounds are its text's. A scan whose words it
// hides keeps the picture's bounds, having no other text.
TEST(PageBounds, WhatStandsBehindTheTextSetsNoMargin) {
    const std::string words = "BT /F 12 Tf 20 40 Td (Scanned words) Tj ET\n";
    const std::string scan = "q 200 0 0 200 0 0 cm /Im Do Q\n";
    struct example {
        const char* what;
        std::string content;
        bool whole_page;
    };
    const example cases[] = {
        {"a tinted page", "0.9 g 0 0 200 200 re f 0 g " + words, false},
        {"a sidebar's panel down the page", "0.8 g 0 0 120 200 re f 0 g " + words, false},
        {"a shaded box a little larger than its text", "0.9 g 14 34 110 20 re f 0 g " + words, false},
        {"a picture under painted text", scan + words, false},
        {"a scan with its words hidden", scan + "BT 3 Tr /F 12 Tf 20 40 Td (Scanned words) Tj ET\n", true},
    };
    for (const example& c : cases) {
        SCOPED_TRACE(c.what);
        reader::document_model doc = read_page(c.content);
        ASSERT_EQ(doc.pages.size(), 1u);
        const reader::rect& box = doc.pages[0].text_box;
        if (c.whole_page) {
            EXPECT_NEAR(box.x0, 0, 1);
            EXPECT_NEAR(box.y0, 0, 1);
            EXPECT_NEAR(box.x1, 200, 1);
            EXPECT_NEAR(box.y1, 200, 1);
        } else {
            // The words' line: from x 20, its baseline at y 160 down the page.
            EXPECT_NEAR(box.x0, 20, 1.5);
            EXPECT_GT(box.y0, 145);
            EXPECT_LT(box.y1, 166);
            EXPECT_LT(box.x1, 120);
        }
    }
}

// A header band over a sidebar's panel, drawn as one drawing, is the
// ground of the text over it: it stands behind the text, the band's and
// the sidebar's lines and the body's beside them reading as text. Panels
// holding a line each (lines' highlights) are no such ground.
TEST(PageBounds, PanelsDrawnAsOneStandBehindTheirText) {
    for (const int lines : {2, 1}) {
        SCOPED_TRACE(lines);
        std::string content = "0.8 g 0 170 200 30 re f 0 0 60 170 re f 0 g\n";
        for (int i = 0; i < lines; i++) {
            content += "BT /F 8 Tf 70 " + std::to_string(188 - 10 * i) + " Td (Band line) Tj ET\n";
            content += "BT /F 8 Tf 5 " + std::to_string(150 - 10 * i) + " Td (Side line) Tj ET\n";
        }
        for (int i = 0; i < 6; i++)
            content +=
                "BT /F 8 Tf 70 " + std::to_string(150 - 10 * i) + " Td (A line of the body text) Tj ET\n";
        reader::document_model doc = read_page(content);
        ASSERT_EQ(doc.pages.size(), 1u);
        const auto& drawings = doc.pages[0].drawings;
        ASSERT_EQ(drawings.size(), 1u);
        EXPECT_EQ(drawings[0].behind, lines > 1);
    }
}

// A typesetter's bold made by striking each letter twice, a hair apart,
// reads once; letters that repeat beside each other stay.
TEST(HiddenTextTest, ALetterStruckTwiceForWeightReadsOnce) {
    // Helvetica's advances at 12 points: B 8.004, o 6.672, l 2.664, d 6.672.
    const std::pair<char, float> bold[] = {{'B', 20}, {'o', 28.004f}, {'l', 34.676f}, {'d', 37.34f}};
    std::string content;
    for (const auto& [c, x] : bold)
        for (float strike : {0.0f, 0.05f})
            content += "BT /F 12 Tf " + std::to_string(x + strike) + " 150 Td (" + c + ") Tj ET\n";
    content += "BT /F 12 Tf 20 120 Td (a ball, all well) Tj ET\n";
    const reader::document_model doc = read_page(content);
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string text = reader::page_text(doc.pages[0]);
    EXPECT_NE(text.find("Bold"), std::string::npos) << text;
    EXPECT_NE(text.find("a ball, all well"), std::string::npos) << text;
}
