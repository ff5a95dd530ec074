// Dashed and dotted rules through the model and the DOCX writer: a table's
// rules keep their dashes as its border lines' types, and the document
// draws them dashed or dotted rather than solid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "hostile_pdf.h"
#include "testkit/testkit.h"

namespace {

// Two rows of two cells in Helvetica 11: the top rule dashed, the middle
// one solid, the bottom one dotted, the sides solid.
std::string ruled_table_pdf() {
    const auto at = hostile::helvetica_line;
    const std::string ink =
        "0.8 w [3 2] 0 d 70 700 m 370 700 l S\n"
        "[] 0 d 70 680 m 370 680 l S\n"
        "[1 2] 0 d 70 660 m 370 660 l S\n"
        "[] 0 d 70 700 m 70 660 l S 220 700 m 220 660 l S 370 700 m 370 660 l S\n" +
        at(75, 686, "Item") + at(225, 686, "Price") + at(75, 666, "Bread") + at(225, 666, "1.20");
    return hostile::helvetica_page(ink);
}

testkit::CommandResult cli(const std::string& args) {
    return testkit::run(testkit::quote((testkit::bin_dir() / "tessivarox-cli").string()) + " " + args, true);
}

// A made PDF's dump and its DOCX's body part.
struct converted {
    bool ok = false;
    testkit::CommandResult dump;
    std::string xml;
};

converted convert(const char* name, const std::string& pdf_bytes) {
    converted out;
    const testkit::TempDir dir(name);
    const std::string pdf = dir.write(std::string(name) + ".pdf", pdf_bytes).string();
    out.dump = cli(testkit::quote(pdf) + " --dump");
    const std::string docx = (dir / (std::string(name) + ".docx")).string();
    const testkit::CommandResult r = cli(testkit::quote(pdf) + " " + testkit::quote(docx) + " --format docx");
    if (out.dump.status != 0 || r.status != 0) {
        out.dump.output += r.output;
        return out;
    }
    out.xml = testkit::run("unzip -p " + testkit::quote(docx) + " word/document.xml").output;
    out.ok = true;
    return out;
}

TEST(RuleDashesTest, ATablesDashedAndDottedRulesStayDashedAndDotted) {
    const converted out = convert("ruledashes", ruled_table_pdf());
    ASSERT_TRUE(out.ok) << out.dump.output;
    const std::string& dump = out.dump.output;
    const std::string& xml = out.xml;

    // The page's y 700, 680 and 660 are 142, 162 and 182 down from its top.
    const struct {
        const char* rule;
        const char* border;  // the model's border line over the first cell
        const char* side;    // the DOCX border of the first cell
    } cases[] = {
        {"dashed top", "border (70,142)-(220,142) type 26 ", "<w:top w:val=\"dashed\""},
        {"solid middle", "border (70,162)-(220,162) type 1 ", "<w:bottom w:val=\"single\""},
        {"dotted bottom", "border (70,182)-(220,182) type 2 ", "<w:bottom w:val=\"dotted\""},
    };
    for (const auto& c : cases) {
        EXPECT_NE(dump.find(c.border), std::string::npos) << c.rule << "\n" << dump;
        EXPECT_NE(xml.find(c.side), std::string::npos) << c.rule << "\n" << xml;
    }
    // The sides are drawn whole.
    EXPECT_EQ(xml.find("<w:left w:val=\"dashed\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<w:left w:val=\"dotted\""), std::string::npos) << xml;
}

// Two columns of four rows in Helvetica 11, each rule across a dashed or
// dotted one drawn dash by dash rather than by a dash pattern, or solid:
// strokes one by one; a dash-patterned line with a solid tick on it; a
// fill of dashes and one of dots, as a browser draws its dashed borders;
// and a solid rule drawn cell by cell with a join between.
std::string dash_by_dash_table_pdf() {
    const auto at = hostile::helvetica_line;
    auto num = [](float v) { return std::to_string(v); };
    // Dashes `on` long every `step` along y from x 70 to 370, `thick` high.
    auto row = [&](float y, float on, float step, float thick, bool filled) {
        std::string ink;
        for (float x = 70; x < 370; x += step) {
            const float to = std::min(x + on, 370.0f);
            ink += filled ? num(x) + " " + num(y - thick / 2) + " " + num(to - x) + " " + num(thick) + " re\n"
                          : num(x) + " " + num(y) + " m " + num(to) + " " + num(y) + " l S\n";
        }
        return filled ? ink + "f\n" : ink;
    };
    const std::string ink = "0.8 w\n" + row(700, 4.5f, 6, 0.8f, false) +
                            "[3 2] 0 d 70 680 m 370 680 l S [] 0 d 0.4 w 70 680 m 76 680 l S 0.8 w\n" +
                            row(660, 2.25f, 3.75f, 0.75f, true) + row(640, 0.8f, 2.4f, 0.8f, true) +
                            "70 620 m 219.5 620 l S 220.5 620 m 370 620 l S\n"
                            "70 700 m 70 620 l S 220 700 m 220 620 l S 370 700 m 370 620 l S\n" +
                            at(75, 686, "Item") + at(225, 686, "Price") + at(75, 666, "Bread") +
                            at(225, 666, "1.20") + at(75, 646, "Milk") + at(225, 646, "0.90") +
                            at(75, 626, "Salt") + at(225, 626, "0.35");
    return hostile::helvetica_page(ink);
}

// A dashed rule drawn dash by dash is dashed in the model and the
// document, not solid; a solid rule drawn in two strokes stays solid.
TEST(RuleDashesTest, RulesDrawnDashByDashKeepTheirDashes) {
    const converted out = convert("dashbydash", dash_by_dash_table_pdf());
    ASSERT_TRUE(out.ok) << out.dump.output;
    const std::string& dump = out.dump.output;
    const std::string& xml = out.xml;

    // The page's y 700 to 620 are 142 to 222 down from its top.
    const struct {
        const char* rule;
        const char* border;  // the model's border line over the first cell
    } cases[] = {
        {"strokes one by one", "border (70,142)-(220,142) type 26 "},
        {"a pattern with a solid tick", "border (70,162)-(220,162) type 26 "},
        {"a fill of dashes", "border (70,182)-(220,182) type 26 "},
        {"a fill of dots", "border (70,202)-(220,202) type 2 "},
        {"solid, cell by cell", "border (70,222)-(220,222) type 1 "},
    };
    for (const auto& c : cases) EXPECT_NE(dump.find(c.border), std::string::npos) << c.rule << "\n" << dump;
    EXPECT_NE(xml.find("<w:top w:val=\"dashed\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("w:val=\"dotted\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:bottom w:val=\"single\""), std::string::npos) << xml;
}

// The same table with every rule painted dot by dot, each dot a fill of
// its own, each cell's sides apart (as a browser prints a dotted border).
std::string dot_by_dot_table_pdf() {
    const auto at = hostile::helvetica_line;
    std::string ink;
    auto dots = [&](float x0, float y0, float x1, float y1) {
        for (float t = 0; t <= 1.0001f; t += 1.0f / 40) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f %.2f 1 1 re f\n", x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
            ink += buf;
        }
    };
    for (float y : {700.0f, 680.0f, 660.0f}) {
        dots(70, y, 218, y);
        dots(221, y, 369, y);
    }
    for (float x : {70.0f, 220.0f, 369.0f}) {
        dots(x, 661, x, 679);
        dots(x, 681, x, 699);
    }
    ink += at(75, 686, "Item") + at(225, 686, "Price") + at(75, 666, "Bread") + at(225, 666, "1.20");
    return hostile::helvetica_page(ink);
}

// Such a table is a table with dotted borders, not its text over a
// drawing of hundreds of dots.
TEST(RuleDashesTest, RulesPaintedDotByDotAreDottedBorders) {
    const converted out = convert("dotbydot", dot_by_dot_table_pdf());
    ASSERT_TRUE(out.ok) << out.dump.output;
    const std::string& dump = out.dump.output;
    EXPECT_NE(dump.find("cells 4"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("shape 40:"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" type 2 "), std::string::npos) << dump;
    EXPECT_NE(out.xml.find("w:val=\"dotted\""), std::string::npos) << out.xml;
}

// A line of Helvetica 11 with its middle words underlined by `rule`, a
// path painted from x 110 to 170 a little under its baseline at y 700.
std::string underlined_pdf(const std::string& rule) {
    return hostile::helvetica_page(
        hostile::helvetica_line(70, 700, "Before the marked words and after them.") + "0.6 w " + rule + "\n");
}

// A wave from x 110 to 170 under that line, crests and troughs 1.2
// points about y 698.
std::string wave_rule() {
    std::string path = "110 698 m";
    for (int k = 0; k < 10; k++) {
        const int x = 110 + 6 * k;
        const char* swing = k % 2 ? "696.8" : "699.2";
        path += " " + std::to_string(x + 2) + " " + swing + " " + std::to_string(x + 4) + " " + swing + " " +
                std::to_string(x + 6) + " 698 c";
    }
    return path + " S";
}

// Dashes 3 long every 5 in one fill, as a browser paints a dashed
// underline.
std::string filled_dashes_rule() {
    std::string path;
    for (int x = 110; x < 170; x += 5) path += std::to_string(x) + " 697.6 3 0.8 re ";
    return path + "f";
}

// A bar from x 110 to 170 filled whole under a clip of one rectangle a
// dash, `on` long every `step`, as a browser paints a dashed border.
std::string clipped_dashes_rule(float on, float step, float thick, float y) {
    std::string clip;
    for (float x = 110; x < 170; x += step)
        clip += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(on) + " " +
                std::to_string(thick) + " re ";
    const std::string bar = "110 " + std::to_string(y) + " 60 " + std::to_string(thick) + " re";
    return "q " + bar + " W n " + clip + "W n " + bar + " f Q";
}

// Strokes `on` long every `step` from x `x0` to `x1` along y, each on its
// own: a rule drawn dash by dash.
std::string stroked_dashes(float x0, float x1, float y, float on, float step) {
    std::string ink;
    for (float x = x0; x + on <= x1; x += step)
        ink += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + on) + " " +
               std::to_string(y) + " l S\n";
    return ink;
}

// A dotted, dashed or wavy underline is a run's underline of that kind,
// in the model and the document, however it is painted; a solid one stays
// a single line.
TEST(RuleDashesTest, AnUnderlineKeepsItsDotsDashesOrWave) {
    const struct {
        const char* rule;
        std::string ink;
        const char* kind;  // the run's, as the dump names it; "" solid
        const char* u;     // its DOCX underline
    } cases[] = {
        {"solid", "110 698 m 170 698 l S", "", "single"},
        {"dotted", "[0.6 1.8] 0 d 110 698 m 170 698 l S", " underline dotted", "dotted"},
        {"dots of no length", "1 J [0 2] 0 d 110 698 m 170 698 l S", " underline dotted", "dotted"},
        {"dashed", "[3 2] 0 d 110 698 m 170 698 l S", " underline dashed", "dash"},
        {"long dashes", "[7 3] 0 d 110 698 m 170 698 l S", " underline long-dashed", "dashLong"},
        {"dot and dash", "[4 2 0.5 2] 0 d 110 698 m 170 698 l S", " underline dot-dash", "dotDash"},
        {"dash and two dots", "[4 2 0.5 2 0.5 2] 0 d 110 698 m 170 698 l S", " underline dot-dot-dash",
         "dotDotDash"},
        {"a fill of dashes", filled_dashes_rule(), " underline dashed", "dash"},
        {"dashes stroked one by one", stroked_dashes(110, 170, 698, 2, 3.5f), " underline dashed", "dash"},
        {"a solid bar", "110 697.6 60 0.8 re f", "", "single"},
        {"a bar clipped to dashes", clipped_dashes_rule(3, 5, 0.8f, 697.6f), " underline dashed", "dash"},
        {"a bar clipped to dots", clipped_dashes_rule(0.8f, 2, 0.8f, 697.6f), " underline dotted", "dotted"},
        {"a wave", wave_rule(), " underline wavy", "wave"},
    };
    for (const auto& c : cases) {
        const converted out = convert("underline", underlined_pdf(c.ink));
        ASSERT_TRUE(out.ok) << c.rule << "\n" << out.dump.output;
        const std::string& dump = out.dump.output;
        // The underlined run, and none drawn beside the text.
        const size_t run = dump.find(" face 0x8 ");
        ASSERT_NE(run, std::string::npos) << c.rule << "\n" << dump;
        const std::string line = dump.substr(run, dump.find('\n', run) - run);
        EXPECT_EQ(line.find(*c.kind ? c.kind : " underline ") == std::string::npos, !*c.kind)
            << c.rule << "\n"
            << line;
        EXPECT_EQ(dump.find("shape "), std::string::npos) << c.rule << "\n" << dump;
        EXPECT_NE(out.xml.find("<w:u w:val=\"" + std::string(c.u) + "\"/>"), std::string::npos)
            << c.rule << "\n"
            << out.xml;
    }
}

// A rule of its own stays a drawing and is stroked in dashes of about the
// length it has on the page: short dashes are not drawn long.
TEST(RuleDashesTest, ARuleOfItsOwnKeepsItsDashesLength) {
    std::string browser_dashes;  // 2.25 long every 3.75, each a fill of its own
    for (float x = 70; x < 520; x += 3.75f) browser_dashes += std::to_string(x) + " 649.6 2.25 0.8 re f\n";
    const struct {
        const char* rule;
        std::string ink;
        const char* stroke;
    } cases[] = {
        {"dashes of 2", "0.8 w [2 2] 0 d 70 650 m 520 650 l S", "<v:stroke dashstyle=\"dash\"/>"},
        {"a browser's dashes", browser_dashes, "<v:stroke dashstyle=\"dash\"/>"},
        {"dashes stroked one by one", "0.8 w " + stroked_dashes(70, 520, 650, 2.5f, 4.5f),
         "<v:stroke dashstyle=\"dash\"/>"},
        {"dots stroked one by one", "0.8 w " + stroked_dashes(70, 520, 650, 0.8f, 2.4f),
         "<v:stroke dashstyle=\"dot\"/>"},
        {"dots", "0.8 w [0.8 2] 0 d 70 650 m 520 650 l S", "<v:stroke dashstyle=\"dot\"/>"},
        {"long dashes", "0.8 w [9 4] 0 d 70 650 m 520 650 l S", "<v:stroke dashstyle=\"longdash\"/>"},
    };
    for (const auto& c : cases) {
        const std::string text = hostile::helvetica_line(70, 700, "Above the rule.") +
                                 hostile::helvetica_line(70, 600, "Under the rule.");
        const converted out = convert("rule", hostile::helvetica_page(text + c.ink + "\n"));
        ASSERT_TRUE(out.ok) << c.rule << "\n" << out.dump.output;
        // One line across, not a line a dash.
        const std::string& dump = out.dump.output;
        const size_t line = dump.find("kind 1 line [192.");
        EXPECT_NE(line, std::string::npos) << c.rule << "\n" << dump;
        EXPECT_EQ(dump.find("kind 1 line", line + 1), std::string::npos) << c.rule << "\n" << dump;
        EXPECT_NE(out.xml.find(c.stroke), std::string::npos) << c.rule << "\n" << out.xml;
    }
}

}  // namespace
