// What the reader captures from real pages: pictures keep their masks and
// clips, glyphs without Unicode get their characters, fonts come as office
// families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "builder/cofif_builder.h"
#include "hostile_pdf.h"
#include "reader/cofif_feed.h"
#include "reader/layout.h"
#include "reader/page_model.h"
#include "reader/reader.h"
#include "testkit/files.h"

namespace {

reader::document_model read(const std::string& relative) {
    reader::document_model doc;
    reader::read_request req;
    EXPECT_EQ(reader::read_document(testkit::corpus(relative).string(), req, doc), 0) << relative;
    return doc;
}

// The PNG colour type of the picture's bytes (6: RGB with alpha), -1 when
// the bytes are no PNG.
int png_colour_type(const reader::picture& pic) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (pic.format != reader::image_format::png || pic.bytes.size() < 26) return -1;
    for (int i = 0; i < 8; i++)
        if (pic.bytes[size_t(i)] != sig[i]) return -1;
    return pic.bytes[25];
}

// The shapes that stroke (or fill) on the one page that `content` draws.
std::vector<reader::shape> drawn(const std::string& content, bool strokes) {
    testkit::TempDir tmp("tvcapture");
    const std::string path =
        tmp.write("drawn.pdf", hostile::one_page("/Contents 4 0 R", {hostile::stream("", content)})).string();
    reader::document_model doc;
    std::vector<reader::shape> out;
    EXPECT_EQ(reader::read_document(path, {}, doc), 0);
    if (doc.pages.size() != 1) return out;
    for (const reader::drawing& d : doc.pages[0].drawings)
        for (const reader::shape& s : d.shapes)
            if (strokes ? s.stroke : s.fill) out.push_back(s);
    return out;
}

}  // namespace

TEST(CaptureTest, PicturesWithSoftMasksKeepTheirAlpha) {
    // A newsletter whose arrows, stars and seals are images with soft
    // masks: without the mask each became a black square.
    reader::document_model doc = read("real/pr12564.pdf");
    ASSERT_FALSE(doc.pages.empty());
    int with_alpha = 0;
    for (const reader::picture& pic : doc.pages[0].pictures) {
        EXPECT_FALSE(pic.bytes.empty());
        with_alpha += png_colour_type(pic) == 6;
    }
    EXPECT_GE(with_alpha, 20);
}

TEST(CaptureTest, ClippedPictureKeepsOnlyItsVisiblePart) {
    // The title photo is a tall image clipped to a band; drawn whole it
    // covered the title and the first heading.
    reader::document_model doc = read("real/issue19971.pdf");
    ASSERT_FALSE(doc.pages.empty());
    const reader::page_model& page = doc.pages[0];
    ASSERT_FALSE(page.pictures.empty());
    float widest = 0, its_height = 0;
    for (const reader::picture& pic : page.pictures)
        if (pic.box.width() > widest) {
            widest = pic.box.width();
            its_height = pic.box.height();
        }
    EXPECT_GT(widest, 300);
    EXPECT_LT(its_height, widest * 0.4f);
}

TEST(CaptureTest, GlyphsWithoutUnicodeAreReadFromTheirFont) {
    // A form set in a Times New Roman it does not embed, addressed by glyph
    // numbers without a Unicode table: the words came out as nothing, and
    // then without their accented letters.
    reader::document_model doc = read("real/issue6127.pdf");
    std::string text;
    for (const reader::page_model& p : doc.pages) text += reader::page_text(p);
    for (const char* words : {"ne pas remplir les", "d'en b\u00e9n\u00e9ficier", "porter imm\u00e9diatement",
                              "et sinc\u00e8res", "situation expos\u00e9e"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
}

TEST(CaptureTest, GlyphsNoReadingGivesACharacterStayAsDrawings) {
    // The same form marks its requests with an arrow from a pi font whose
    // glyph names ("L50582") and character map say nothing: the arrow was
    // dropped with the text it could not be. It stays a filled shape of
    // about its glyph's size where it stands, before "Je demande".
    reader::document_model doc = read("real/issue6127.pdf");
    ASSERT_FALSE(doc.pages.empty());
    int arrows = 0;
    for (const reader::drawing& d : doc.pages[0].drawings)
        for (const reader::shape& sh : d.shapes)
            if (sh.fill && sh.box.x0 > 33 && sh.box.x1 < 46 && sh.box.width() > 4 && sh.box.height() > 4 &&
                sh.box.height() < 14 && sh.box.y0 > 480 && sh.box.y1 < 510)
                arrows++;
    EXPECT_EQ(arrows, 1);
}

TEST(CaptureTest, PaperFontsBecomeOfficeFamiliesAndTypewriterStaysMonospaced) {
    // A TeX paper in Nimbus Roman with CMTT for code: no office program
    // has either, and code set in a proportional face loses its columns.
    reader::document_model doc = read("real/bug1885505.pdf");
    std::map<std::string, std::string> family;
    for (const reader::font_info& f : doc.fonts) {
        reader::font_flags flags;
        flags.mono = f.mono;
        flags.serif = f.serif;
        family[f.name] = reader::office_font_family(f.name, flags, reader::system_has_font_family);
    }
    EXPECT_EQ(family["NimbusRomNo9L-Regu"], "Times New Roman");
    EXPECT_EQ(family["NimbusRomNo9L-Medi"], "Times New Roman");
    EXPECT_EQ(family["CMTT9"], "Courier New");
}

// Faces a document embeds under names no office program knows, whose
// OpenType tables give no family class (which MuPDF takes for serif): the
// shape of their capitals tells. Aptos and GT America are sans faces.
TEST(CaptureTest, UnknownEmbeddedFacesAreJudgedByTheirShapes) {
    const struct {
        const char* file;
        const char* font;
    } cases[] = {{"real/bug2013793.pdf", "Aptos"},
                 {"real/chrome-text-selection-markedContent.pdf", "GTAmerica-Regular"}};
    for (const auto& c : cases) {
        reader::document_model doc = read(c.file);
        bool found = false;
        for (const reader::font_info& f : doc.fonts) {
            if (f.name != c.font) continue;
            found = true;
            EXPECT_FALSE(f.serif) << c.font;
            reader::font_flags flags;
            flags.mono = f.mono;
            flags.serif = f.serif;
            EXPECT_EQ(reader::office_font_family(f.name, flags, nullptr), "Arial") << c.font;
        }
        EXPECT_TRUE(found) << c.font;
    }
}

// A stroke's dash pattern comes as the pen style that looks like it: dots
// where the dashes are no longer than the line is wide, long dashes from
// six widths, dash-dot and dash-dot-dot by the number of dots.
TEST(CaptureTest, DashPatternsBecomePenStyles) {
    struct pattern {
        const char* dash;
        float width;
        int16_t style;
    };
    const pattern cases[] = {{"[] 0", 1, 0},     {"[2 2] 0", 2, 2},      {"[4 2] 0", 1, 26},
                             {"[9 3] 0", 1, 11}, {"[6 2 1 2] 0", 1, 12}, {"[6 2 1 2 1 2] 0", 1, 13},
                             {"[3] 0", 1, 26},   {"[0 4] 0", 1, 2}};
    std::string content;  // top to bottom on the page
    float y = 10;
    for (const pattern& c : cases) {
        char line[128];
        std::snprintf(line, sizeof line, "%g w %s d 10 %g m 190 %g l S\n", c.width, c.dash, y, y + 8);
        content += line;
        y += 20;
    }
    testkit::TempDir tmp("tvcapture");
    const std::string path =
        tmp.write("dashes.pdf", hostile::one_page("/Contents 4 0 R", {hostile::stream("", content)}))
            .string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    std::vector<const reader::shape*> strokes;
    for (const reader::drawing& d : doc.pages[0].drawings)
        for (const reader::shape& s : d.shapes) strokes.push_back(&s);
    std::sort(strokes.begin(), strokes.end(),
              [](const reader::shape* a, const reader::shape* b) { return a->box.y0 > b->box.y0; });
    ASSERT_EQ(strokes.size(), std::size(cases));
    for (size_t i = 0; i < strokes.size(); i++) EXPECT_EQ(strokes[i]->dash, cases[i].style) << cases[i].dash;
}

// A stroke of width zero is the thinnest line there is, not none: an
// office suite draws a chart's gridlines, axes and legend frame so, and
// a level or upright rule of no width had an empty box and was lost.
TEST(CaptureTest, StrokesOfNoWidthAreHairlines) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {{"a level gridline", "20 50 m 180 50 l S"},
                 {"an upright axis", "20 50 m 20 150 l S"},
                 {"a slanted line", "20 50 m 180 150 l S"},
                 {"a legend's frame", "20 50 160 20 re S"}};
    for (const auto& c : cases) {
        const std::vector<reader::shape> strokes = drawn(std::string("0 w 0 G ") + c.path, true);
        ASSERT_EQ(strokes.size(), 1u) << c.name;
        EXPECT_GT(strokes[0].line_width, 0) << c.name;
        EXPECT_LE(strokes[0].line_width, 0.5f) << c.name;
    }
}

// A filled rectangle shows only within its clips' bounds, whatever their
// shape: a browser draws a box's border as the whole box filled dark and
// clipped to a strip inside a rounded clip; taken whole it covered the
// box and its text. Over the whole of a clip's outline that nothing else
// cuts (a badge's circle: the page filled under a round clip and its
// box) it is that outline filled, curves and all, not its bounds' square.
TEST(CaptureTest, FilledRectanglesKeepOnlyWhatTheirClipsShow) {
    struct clipped {
        const char* content;
        float width, height;
        bool curved;  // the fill comes with the clip's curves
    };
    const clipped cases[] = {
        {"q 10 10 m 190 10 l 190 190 l 10 190 l h 12 12 m 188 12 l 188 188 l 12 188 l h W* n "
         "20 100 160 2 re W n 0.2 g 10 10 180 180 re f Q",
         160, 2, false},
        {"q 50 0 m 150 0 l 100 80 l h W n 0 0 1 rg 0 0 200 200 re f Q", 100, 80, false},
        {"q 0 0 1 rg 30 40 50 60 re f Q", 50, 60, false},
        {"q 100 20 m 144 20 180 56 180 100 c 180 144 144 180 100 180 c 56 180 20 144 20 100 c "
         "20 56 56 20 100 20 c W n 20 20 160 160 re W n 0 g 0 0 200 200 re f Q",
         160, 160, true},
    };
    for (const clipped& c : cases) {
        testkit::TempDir tmp("tvcapture");
        const std::string path =
            tmp.write("clipped.pdf", hostile::one_page("/Contents 4 0 R", {hostile::stream("", c.content)}))
                .string();
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(path, {}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 1u);
        std::vector<reader::shape> fills;
        for (const reader::drawing& d : doc.pages[0].drawings)
            for (const reader::shape& s : d.shapes) fills.push_back(s);
        ASSERT_EQ(fills.size(), 1u) << c.content;
        EXPECT_NEAR(fills[0].box.width(), c.width, 0.5) << c.content;
        EXPECT_NEAR(fills[0].box.height(), c.height, 0.5) << c.content;
        const bool curved =
            std::any_of(fills[0].cmds.begin(), fills[0].cmds.end(),
                        [](const reader::path_cmd& k) { return k.op == reader::path_op::curve; });
        EXPECT_EQ(curved, c.curved) << c.content;
    }
}

// So does a fill of a few rectangles under a clip of a rectangle: a
// browser draws a code block's left bar as the block's box less its inside,
// filled even-odd and clipped to the bar. Taken whole it framed the block
// and ran off the page; what shows comes as rectangles. A ring only the
// page's edge cuts (a table's rule past it) stays as it is.
TEST(CaptureTest, RingsKeepOnlyWhatARectangleClipShows) {
    const struct {
        const char* name;
        const char* content;
        float x0, x1, height;
        size_t parts;
    } cases[] = {
        {"a bar", "q 20 20 5 100 re W n 0.7 g 20 20 160 100 re 25 20 155 100 re f* Q", 20, 25, 100, 1},
        {"a bar, wound",
         "q 20 20 5 100 re W n 0.7 g 20 20 160 100 re 180 20 m 25 20 l 25 120 l 180 120 l h f Q", 20, 25, 100,
         1},
        {"a frame's left half", "q 20 20 80 100 re W n 0.7 g 20 20 160 100 re 25 25 150 90 re f* Q", 20, 100,
         100, 3},
        {"a rule past the page", "q 150 50 100 1 re W n 0 g 150 50 100 0 re 150 50 100 1 re f* Q", 150, 250,
         1, 2},
    };
    for (const auto& c : cases) {
        const std::vector<reader::shape> fills = drawn(c.content, false);
        ASSERT_EQ(fills.size(), 1u) << c.name;
        EXPECT_NEAR(fills[0].box.x0, c.x0, 0.5) << c.name;
        EXPECT_NEAR(fills[0].box.x1, c.x1, 0.5) << c.name;
        EXPECT_NEAR(fills[0].box.height(), c.height, 0.5) << c.name;
        size_t parts = 0;
        for (const reader::path_cmd& k : fills[0].cmds) parts += k.op == reader::path_op::move;
        EXPECT_EQ(parts, c.parts) << c.name;
    }
}

// A stroke shows only where its clips let it: a browser sets a fieldset's
// legend into its frame by clipping the frame's stroke to the page less
// the legend's box. The frame keeps a gap there (its rounded corners as
// they are), while its top edge still counts whole as a rule; a clip that
// hides nothing of the stroke, or one of another shape, leaves it as it
// is.
TEST(CaptureTest, StrokesKeepOnlyWhatTheirClipsShow) {
    const std::string page = "0 0 m 200 0 l 200 200 l 0 200 l h ";
    const std::string legend = page + "40 134 m 90 134 l 90 146 l 40 146 l h W* n";
    const std::string box = "20 40 160 100 re S";
    const std::string rounded =
        "26 140 m 174 140 l 177.3 140 180 137.3 180 134 c 180 46 l 180 42.7 177.3 40 174 40 c "
        "26 40 l 22.7 40 20 42.7 20 46 c 20 134 l 20 137.3 22.7 140 26 140 c h S";
    const struct {
        const char* name;
        std::string clip, frame;
        bool cut;
        size_t curves;
    } cases[] = {
        {"a legend's box cut out", legend, box, true, 0},
        {"a legend's box cut out of a rounded frame", legend, rounded, true, 8},
        {"a box cut out away from the frame", page + "40 0 m 90 0 l 90 20 l 40 20 l h W* n", box, false, 0},
        {"a rounded box cut out", page + "40 134 m 90 134 l 90 146 l 40 146 l 30 140 30 134 40 134 c h W* n",
         box, false, 0},
    };
    for (const auto& c : cases) {
        const std::string content = "q " + c.clip + " 0.5 G 1 w " + c.frame + " Q";
        const std::vector<reader::shape> strokes = drawn(content, true);
        ASSERT_EQ(strokes.size(), 1u) << c.name;
        EXPECT_EQ(strokes[0].cut, c.cut) << c.name;
        // The top edge (page y 60) shows nowhere over the legend's box.
        bool over_legend = false;
        size_t curves = 0;
        float x = 0, y = 0;
        for (const reader::path_cmd& k : strokes[0].cmds) {
            if (k.op == reader::path_op::line && std::fabs(y - 60) < 1 && std::fabs(k.p[1] - 60) < 1 &&
                std::min(x, k.p[0]) < 85 && std::max(x, k.p[0]) > 45)
                over_legend = true;
            curves += k.op == reader::path_op::curve ? 1 : 0;
            x = k.op == reader::path_op::curve ? k.p[4] : k.p[0];
            y = k.op == reader::path_op::curve ? k.p[5] : k.p[1];
            if (k.op == reader::path_op::close) x = 20, y = 60;  // the rectangle starts at its top left
        }
        EXPECT_EQ(over_legend, !c.cut) << c.name;
        if (c.cut) EXPECT_EQ(curves, c.curves) << c.name;
        EXPECT_NEAR(strokes[0].box.x0, 20, 1) << c.name;
        EXPECT_NEAR(strokes[0].box.x1, 180, 1) << c.name;
        bool top_whole = false;
        for (const reader::segment& r : reader::rules_from_shapes(strokes))
            top_whole = top_whole || (r.horizontal() && std::fabs(r.y0 - 60) < 1 && r.x0 < 27 && r.x1 > 173);
        EXPECT_TRUE(top_whole) << c.name;
    }
}

// Under a clip of a rectangle alone too: a browser prints a box split
// across pages with its frame running up past the page's body, over the
// head line it sets above it. The frame is what shows, from the body's
// top edge down (page y 30); a frame inside the clip stays whole.
TEST(CaptureTest, StrokesKeepOnlyWhatARectangleClipShows) {
    const struct {
        const char* name;
        const char* frame;
        bool cut;
        float y0, y1;
    } cases[] = {
        {"a frame run up past the body", "30 100 140 100 re S", true, 30, 100},
        {"a frame inside the body", "30 100 140 50 re S", false, 50, 100},
    };
    for (const auto& c : cases) {
        const std::vector<reader::shape> strokes =
            drawn(std::string("q 20 20 160 150 re W n 0.5 G 1 w ") + c.frame + " Q", true);
        ASSERT_EQ(strokes.size(), 1u) << c.name;
        EXPECT_EQ(strokes[0].cut, c.cut) << c.name;
        EXPECT_NEAR(strokes[0].box.y0, c.y0, 1) << c.name;
        EXPECT_NEAR(strokes[0].box.y1, c.y1, 1) << c.name;
        bool top_edge = false;  // a rule along the frame's top (page y 0)
        for (const reader::segment& r : reader::rules_from_shapes(strokes))
            top_edge = top_edge || (r.horizontal() && r.y0 < c.y0 - 1);
        EXPECT_FALSE(top_edge) << c.name;
    }
}
// So does a fill of rectangles: a browser draws a dashed frame's edge as
// its dashes filled; those over the legend's box go, the edge's extent
// stays.
TEST(CaptureTest, DashesFilledKeepOnlyWhatTheirClipsShow) {
    std::string content =
        "q 0 0 m 200 0 l 200 200 l 0 200 l h 40 134 m 90 134 l 90 146 l 40 146 l h W* n 0.5 g ";
    for (int x = 20; x < 180; x += 5) content += std::to_string(x) + " 139.5 3 1 re ";
    content += "f Q";
    const std::vector<reader::shape> fills = drawn(content, false);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_TRUE(fills[0].cut);
    size_t dashes = 0;
    for (const reader::path_cmd& k : fills[0].cmds)
        if (k.op == reader::path_op::move) {
            dashes++;
            EXPECT_FALSE(k.p[0] > 39 && k.p[0] < 90) << k.p[0];
        }
    EXPECT_EQ(dashes, 32u - 10u);  // the ten from x 40 to 85 hidden
    EXPECT_NEAR(fills[0].box.x0, 20, 0.5);
    EXPECT_NEAR(fills[0].box.x1, 178, 0.5);
}

// A 200-point page whose `content` paints the shadings, named /A, /B and on
// in order, read: the shapes of its drawings and its number of pictures.
struct painted_page {
    std::vector<reader::shape> fills;
    size_t pictures = 0;
};

painted_page read_shadings(const std::string& content, const std::vector<std::string>& shadings) {
    std::string names;
    std::vector<std::string> objects = {"<</Type/Catalog/Pages 2 0 R>>",
                                        "<</Type/Pages/Kids[3 0 R]/Count 1>>", "",
                                        hostile::stream("", content)};
    for (size_t i = 0; i < shadings.size(); i++) {
        names += "/" + std::string(1, char('A' + i)) + " " + std::to_string(5 + i) + " 0 R";
        objects.push_back(shadings[i]);
    }
    objects[2] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Shading<<" +
                 names + ">>>>>>";
    testkit::TempDir tmp("tvcapture");
    const std::string path = tmp.write("shadings.pdf", hostile::pdf(objects)).string();
    painted_page out;
    reader::document_model doc;
    EXPECT_EQ(reader::read_document(path, {}, doc), 0);
    if (doc.pages.size() != 1) {
        ADD_FAILURE() << doc.pages.size() << " pages";
        return out;
    }
    for (const reader::drawing& d : doc.pages[0].drawings)
        for (const reader::shape& s : d.shapes) out.fills.push_back(s);
    out.pictures = doc.pages[0].pictures.size();
    return out;
}

// A shading that runs evenly from one colour to another over a rectangle
// comes as a rectangle with a gradient fill, its colours in the order the
// named direction reads them (an upward run reads down, colours swapped);
// an uneven run stays a picture.
TEST(CaptureTest, EvenShadingsOverRectanglesBecomeGradientFills) {
    auto shading = [](const char* coords, const char* c0, const char* c1, int exponent) {
        return std::string("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[") + coords +
               "]/Extend[true true]/Function<</FunctionType 2/Domain[0 1]/C0[" + c0 + "]/C1[" + c1 + "]/N " +
               std::to_string(exponent) + ">>>>";
    };
    const std::string content =
        "q 10 10 80 40 re W n /A sh Q\nq 110 10 40 80 re W n /B sh Q\nq 10 120 80 40 re W n /C sh Q\n";
    painted_page page = read_shadings(
        content, {shading("10 0 90 0", "1 0 0", "0 0 1", 1), shading("0 10 0 90", "0 1 0", "0 0 1", 1),
                  shading("10 0 90 0", "1 0 0", "0 0 1", 3)});
    std::vector<reader::shape>& fills = page.fills;
    std::sort(fills.begin(), fills.end(),
              [](const reader::shape& a, const reader::shape& b) { return a.box.x0 < b.box.x0; });
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].gradient, 2);  // across, red to blue
    EXPECT_EQ(fills[0].gradient_from, 0xFF0000u);
    EXPECT_EQ(fills[0].gradient_to, 0x0000FFu);
    EXPECT_NEAR(fills[0].box.x0, 10, 0.5);
    EXPECT_NEAR(fills[0].box.y1, 190, 0.5);
    EXPECT_EQ(fills[1].gradient, 1);  // up the page: read down, blue to green
    EXPECT_EQ(fills[1].gradient_from, 0x0000FFu);
    EXPECT_EQ(fills[1].gradient_to, 0x00FF00u);
    EXPECT_EQ(page.pictures, 1u);  // the uneven run
}

// A radial shading seen through an ellipse whose outline is one of its
// rings becomes the ellipse with a fill from its centre (its colours at the
// centre and at the outline); through a square, or with rings not about
// the ellipse's centre, it stays a picture.
TEST(CaptureTest, RadialShadingsInsideTheirRingsBecomeFillsFromTheCentre) {
    // An ellipse of four curves about cx, cy.
    auto oval = [](float cx, float cy, float rx, float ry) {
        const float k = 0.5523f;
        char buf[512];
        std::snprintf(
            buf, sizeof buf,
            "%g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c h",
            cx + rx, cy, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry, cx - k * rx, cy + ry,
            cx - rx, cy + k * ry, cx - rx, cy, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry,
            cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
        return std::string(buf);
    };
    const std::string function = "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
    auto radial = [&](const char* coords) {
        return std::string("<</ShadingType 3/ColorSpace/DeviceRGB/Coords[") + coords + "]" + function +
               "/Extend[true true]>>";
    };
    // A circle whose ring it is; an oval the shading is stretched into; a
    // circle half as wide as the rings (blue only half-way); a square; a
    // circle off the rings' centre.
    const std::string content = "q " + oval(40, 160, 30, 30) + " W n /A sh Q\n" + "q " +
                                oval(130, 160, 45, 25) + " W n 1.5 0 0 0.8333 130 160 cm /B sh Q\n" + "q " +
                                oval(40, 80, 15, 15) + " W n /C sh Q\n" + "q 100 50 60 60 re W n /D sh Q\n" +
                                "q " + oval(40, 30, 15, 15) + " W n /E sh Q\n";
    painted_page page = read_shadings(
        content, {radial("40 160 0 40 160 30"), radial("0 0 0 0 0 30"), radial("40 80 0 40 80 30"),
                  radial("130 80 0 130 80 30"), radial("45 30 0 45 30 15")});
    std::vector<reader::shape>& fills = page.fills;
    std::sort(fills.begin(), fills.end(), [](const reader::shape& a, const reader::shape& b) {
        return a.box.y0 != b.box.y0 ? a.box.y0 < b.box.y0 : a.box.x0 < b.box.x0;
    });
    ASSERT_EQ(fills.size(), 3u);
    struct want {
        float x0, y0, x1, y1;
        uint32_t edge;
    };
    const want wants[] = {
        {10, 10, 70, 70, 0x0000FF}, {85, 15, 175, 65, 0x0000FF}, {25, 105, 55, 135, 0x800080}};
    for (size_t i = 0; i < fills.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fills[i].gradient, 6);
        EXPECT_EQ(fills[i].gradient_from, 0xFF0000u);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((fills[i].gradient_to >> shift) & 0xFF), int((wants[i].edge >> shift) & 0xFF), 2)
                << std::hex << fills[i].gradient_to;
        EXPECT_NEAR(fills[i].box.x0, wants[i].x0, 0.5);
        EXPECT_NEAR(fills[i].box.y0, wants[i].y0, 0.5);
        EXPECT_NEAR(fills[i].box.x1, wants[i].x1, 0.5);
        EXPECT_NEAR(fills[i].box.y1, wants[i].y1, 0.5);
    }
    EXPECT_EQ(page.pictures, 2u);  // the square and the circle off the centre
}

// Text set narrowed or widened, by the horizontal scaling operator or by a
// text matrix stretched along the baseline, keeps its size and carries its
// scaling into the runs; text set plainly carries none.
TEST(CaptureTest, HorizontallyScaledTextKeepsItsSizeAndCarriesItsScaling) {
    struct line {
        const char* set;  // what sets the line's glyphs
        float scale;      // the scaling read
        const char* run;  // what its run says, "" for no scaling
    };
    const line cases[] = {{"1 0 0 1 10 170 Tm", 1, ""},
                          {"50 Tz 1 0 0 1 10 140 Tm", 0.5f, "scaling 5000"},
                          {"100 Tz 1.6 0 0 1 10 110 Tm", 1.6f, "scaling 16000"},
                          {"80 Tz 1.5 0 0 1 10 80 Tm", 1.2f, "scaling 12000"}};
    std::string content = "BT /F1 12 Tf\n";
    for (const line& c : cases) content += std::string(c.set) + " (Scaled words here) Tj\n";
    content += "ET\n";
    testkit::TempDir tmp("tvcapture");
    const std::string path =
        tmp.write("scaled.pdf", hostile::one_page("/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>",
                                                  {hostile::stream("", content),
                                                   "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}))
            .string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    std::vector<const reader::text_line*> lines;
    for (const reader::paragraph& p : doc.pages[0].paragraphs)
        for (const reader::text_line& l : p.lines) lines.push_back(&l);
    ASSERT_EQ(lines.size(), std::size(cases));
    std::sort(lines.begin(), lines.end(), [](const reader::text_line* a, const reader::text_line* b) {
        return a->baseline < b->baseline;
    });
    for (size_t i = 0; i < lines.size(); i++)
        for (const reader::glyph& g : lines[i]->glyphs) {
            EXPECT_NEAR(g.scale, cases[i].scale, 0.01f) << cases[i].set;
            EXPECT_NEAR(g.size, 12, 0.05f) << cases[i].set;
        }
    char** built = nullptr;
    ASSERT_EQ(reader::build_cofif(doc, {}, &built), 0);
    const std::string dump = cofif_dump_document(built);
    cofif_dispose_document(built);
    for (const line& c : cases)
        if (*c.run) EXPECT_NE(dump.find(c.run), std::string::npos) << c.run << "\n" << dump;
}

// A fixed-pitch face slanted by its text matrix (a browser's oblique code
// comments) widens each glyph's box by its lean, not its pitch: the line
// and an upright one together are of one pitch still.
TEST(CaptureTest, TextSlantedByItsMatrixKeepsItsPitch) {
    const std::string content =
        "BT /F1 12 Tf 1 0 0 1 10 170 Tm (let x = f(y);) Tj 1 0 0.25 1 10 150 Tm (// slanted) Tj ET\n";
    testkit::TempDir tmp("tvcapture");
    const std::string path =
        tmp.write("slanted.pdf", hostile::one_page("/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>",
                                                   {hostile::stream("", content),
                                                    "<</Type/Font/Subtype/Type1/BaseFont/Courier>>"}))
            .string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    reader::pitch_census census;
    size_t leaning = 0, upright = 0;
    for (const reader::paragraph& p : doc.pages[0].paragraphs)
        for (const reader::text_line& l : p.lines) {
            census.add(l);
            for (const reader::glyph& g : l.glyphs) (g.lean > 1 ? leaning : upright) += g.c != U' ' ? 1 : 0;
        }
    EXPECT_EQ(leaning, 9u);
    EXPECT_EQ(upright, 10u);
    EXPECT_TRUE(census.fixed());
}

// A page whose crop box stands inside its media box, shown as is and turned
// a quarter: its words and its drawing are both placed from the crop box's
// corner, the same way, on a page of the crop box's size.
TEST(CaptureTest, CropBoxOffsetMovesTextAndDrawingsAlike) {
    struct turn_case {
        const char* rotate;
        float width, height;       // the page as shown
        float letter_x, letter_y;  // where the first letter's origin shows
        reader::rect box;          // where the filled box shows
    };
    // Media box 300 x 400; crop box from (50, 40) to (250, 360). The word
    // starts at (100, 300), the box fills (100, 100) to (180, 120).
    const turn_case cases[] = {
        {"0", 200, 320, 50, 60, {50, 240, 130, 260}},
        {"90", 320, 200, 260, 50, {60, 50, 80, 130}},
    };
    for (const turn_case& c : cases) {
        SCOPED_TRACE(std::string("Rotate ") + c.rotate);
        const std::string content =
            "BT /F1 12 Tf 100 300 Td (Hello world) Tj ET\n0 0 1 rg 100 100 80 20 re f\n";
        std::vector<std::string> objects = {
            "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
            std::string("<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 400]/CropBox[50 40 250 360]/Rotate ") +
                c.rotate + "/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>",
            hostile::stream("", content), "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"};
        testkit::TempDir tmp("tvcrop");
        const std::string path = tmp.write("crop.pdf", hostile::pdf(objects)).string();
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(path, {}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 1u);
        const reader::page_model& page = doc.pages[0];
        EXPECT_NEAR(page.width, c.width, 0.5);
        EXPECT_NEAR(page.height, c.height, 0.5);

        const reader::glyph* first = nullptr;
        for (const reader::paragraph& p : page.paragraphs)
            for (const reader::text_line& l : p.lines)
                for (const reader::glyph& g : l.glyphs)
                    if (!first && g.c == U'H') first = &g;
        ASSERT_NE(first, nullptr);
        // The origin lies on the letter's box: at its start along the
        // line, within it across.
        if (std::string(c.rotate) == "0") {
            EXPECT_NEAR(first->box.x0, c.letter_x, 1.5);
            EXPECT_GT(c.letter_y, first->box.y0);
            EXPECT_LT(c.letter_y, first->box.y1 + 1);
        } else {
            EXPECT_NEAR(first->box.y0, c.letter_y, 1.5);
            EXPECT_GT(c.letter_x, first->box.x0 - 1);
            EXPECT_LT(c.letter_x, first->box.x1);
        }

        reader::rect filled;
        bool found = false;
        for (const reader::drawing& d : page.drawings)
            for (const reader::shape& s : d.shapes)
                if (s.fill && s.fill_rgb == 0x0000FFu) {
                    filled = s.box;
                    found = true;
                }
        ASSERT_TRUE(found);
        EXPECT_NEAR(filled.x0, c.box.x0, 1);
        EXPECT_NEAR(filled.y0, c.box.y0, 1);
        EXPECT_NEAR(filled.x1, c.box.x1, 1);
        EXPECT_NEAR(filled.y1, c.box.y1, 1);
    }
}

// A heavy page read for its text and drawings is run through the devices
// without the display list a light or drawn page is replayed from: all ways give
// the same text, leaving out what the list leaves out (text under a clip
// of no area, a clipping text over nothing, a clip around a lone space)
// and keeping what it keeps (a space between words, a partly clipped line).
TEST(CaptureTest, PageRunStraightReadsAsItsDisplayList) {
    const std::string content =
        "BT /F1 12 Tf 1 0 0 1 10 170 Tm (Words in view) Tj ET\n"
        "q 0 0 0 0 re W n BT /F1 12 Tf 1 0 0 1 10 150 Tm (Under no area) Tj ET Q\n"
        "q BT 7 Tr /F1 12 Tf 1 0 0 1 10 130 Tm (Clipping over nothing) Tj ET Q\n"
        "q BT 7 Tr /F1 12 Tf 1 0 0 1 10 110 Tm (Clipping over a box) Tj ET 0 100 200 30 re f Q\n"
        "BT /F1 12 Tf 1 0 0 1 10 90 Tm (Two) Tj ET BT /F1 12 Tf 1 0 0 1 33 90 Tm ( ) Tj ET\n"
        "BT /F1 12 Tf 1 0 0 1 40 90 Tm (apart) Tj ET\n"
        "q 0 0 300 300 re W n BT /F1 12 Tf 1 0 0 1 70 90 Tm ( ) Tj ET Q\n"
        "BT /F1 12 Tf 1 0 0 1 75 90 Tm (end) Tj ET\n"
        "q 20 20 100 40 re W n BT /F1 12 Tf 1 0 0 1 10 40 Tm (Partly clipped) Tj ET Q\n";
    testkit::TempDir tmp("tvcapture");
    const std::string path =
        tmp.write("straight.pdf", hostile::one_page("/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>",
                                                    {hostile::stream("", content),
                                                     "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}))
            .string();
    auto text_of = [&](float render_dpi, int list_kb) {
        reader::read_request req;
        req.render_dpi = render_dpi;
        req.list_kb = list_kb;
        reader::document_model doc;
        EXPECT_EQ(reader::read_document(path, req, doc), 0);
        std::string text;
        for (const reader::page_model& page : doc.pages)
            for (const reader::paragraph& p : page.paragraphs)
                for (const reader::text_line& l : p.lines) {
                    for (const reader::glyph& g : l.glyphs) text += char(g.c < 128 ? g.c : '?');
                    text += '\n';
                }
        return text;
    };
    const std::string straight = text_of(0, 0);
    EXPECT_EQ(straight, text_of(72, 0));
    EXPECT_EQ(straight, text_of(0, 32));
    EXPECT_NE(straight.find("Words in view"), std::string::npos) << straight;
    EXPECT_EQ(straight.find("Under no area"), std::string::npos) << straight;
    EXPECT_EQ(straight.find("Clipping over nothing"), std::string::npos) << straight;
    EXPECT_NE(straight.find("Clipping over a box"), std::string::npos) << straight;
    EXPECT_NE(straight.find("Partly clipped"), std::string::npos) << straight;
}
