// Text bodies and the design parts, checked on the markup of the package:
// paragraph and run properties of a text box, and the places, list styles,
// names and fields of the master and the layouts for a given page size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "builder/cofif_builder.h"
#include "frame/document.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "pptx/PPTWrite.h"
#include "pptx/SlideLayout.h"
#include "testkit/testkit.h"

namespace {

class TextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        output_ = (folder_.path() / "out.pptx").string();
        ASSERT_TRUE(testkit::make_output(output_, "old", &outputRef_));
        font_ = builder_.add_font("Times", 20);
        symbol_ = builder_.add_font("Symbol", 8);
    }

    long Write(uint32_t conversionOptions = pptx_option::kTextAsOneBox) {
        const testkit::WriterCall call{.output = &outputRef_,
                                       .resources = TVPPTX_TEST_RESOURCES,
                                       .conversion_options = conversionOptions};
        return testkit::call_writer(builder_, call, pptx_write_filter);
    }

    std::string Part(const std::string& name) { return testkit::zip_part(output_, name); }

    testkit::HostScope host_;
    cofif_build::CofifBuilder builder_{testkit::host::callback};
    testkit::TempDir folder_{"pptx_text"};
    std::string output_;
    FSRef outputRef_{};
    int font_ = 0, symbol_ = 0;
};

TEST_F(TextLayoutTest, ParagraphsAndRunsKeepTheirProperties) {
    builder_.set_page_size(720, 540);
    builder_.set_margins(36, 36, 36, 36);
    cofif_build::Area& page = builder_.add_page();
    cofif_build::ParagraphStyle centred;
    centred.justification = c_para::kCentre;
    centred.space_before = 6.8;
    centred.left = 18;
    centred.indent = 36;
    page.add_paragraph(centred)
        .add_text("Bold ", cofif_build::RunStyle{font_, 10.5, c_style::kBold, 0x00FF00})
        .add_text("plain", cofif_build::RunStyle{font_, 0.5});
    cofif_build::ParagraphStyle exact;
    exact.line_spacing = 14;
    exact.exact_line_spacing = true;
    exact.space_before = 4;
    page.add_paragraph(exact).add_run("x", symbol_, 12);
    page.add_paragraph({})
        .add_text("750", cofif_build::RunStyle{font_, 10})
        .add_text("1", cofif_build::RunStyle{font_, 6.5, c_style::kSuperscript})
        .add_text("2", cofif_build::RunStyle{font_, 5.8, c_style::kSubscript});
    // A face narrowed to the page's lines, Thai or Latin, is set that much
    // smaller; one widened keeps its size.
    const int thai = builder_.add_font("Garuda", 0x6800);
    cofif_build::RunStyle narrowed{thai, 10};
    narrowed.scaling = 8000;
    page.add_paragraph({}).add_text("\xA1", narrowed);
    narrowed.font = font_;
    narrowed.size = 9;
    page.add_paragraph({}).add_text("narrow", narrowed);
    narrowed.size = 13;
    narrowed.scaling = 12000;
    page.add_paragraph({}).add_text("wide", narrowed);
    ASSERT_EQ(Write(), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    for (const char* want : {
             // A slide program drops the space before a body's first
             // paragraph: it stands in the body's top inset instead, and
             // the space before a later paragraph stays the paragraph's.
             "<a:bodyPr lIns=\"0\" tIns=\"76200\" rIns=\"0\" bIns=\"0\"",
             "<a:pPr marL=\"228600\" indent=\"228600\" algn=\"ctr\"><a:defRPr",
             "<a:lnSpc><a:spcPts val=\"1400\"/></a:lnSpc><a:spcBef><a:spcPts val=\"400\"/></a:spcBef>",
             "<a:rPr lang=\"en-US\" sz=\"1050\" b=\"1\"><a:solidFill><a:srgbClr "
             "val=\"00FF00\"/></a:solidFill>"
             "<a:latin typeface=\"Times\"",
             // Under one point: the smallest size, not the reader's default.
             "<a:rPr lang=\"en-US\" sz=\"100\"><a:latin typeface=\"Times\"",
             // Raised and lowered marks state the size that shows as
             // large as the page's mark once the reader shrinks them.
             "<a:rPr lang=\"en-US\" sz=\"1120\" baseline=\"30000\">",
             "<a:rPr lang=\"en-US\" sz=\"1000\" baseline=\"-25000\">",
             "<a:rPr lang=\"en-US\" sz=\"800\"><a:latin typeface=\"Garuda\" charset=\"-34\"/>",
             "<a:rPr lang=\"en-US\" sz=\"720\"><a:latin typeface=\"Times\"",
             "<a:rPr lang=\"en-US\" sz=\"1300\"><a:latin typeface=\"Times\"",
             // A symbol font's byte as its private-use character.
             "<a:t>&#61560;</a:t>",
         })
        EXPECT_NE(slide.find(want), std::string::npos) << want << "\n" << slide;
    // Black runs carry no fill.
    EXPECT_EQ(slide.find("val=\"000000\""), std::string::npos);
}

// A slide program carries what a paragraph states on to the next one of
// its body that leaves it out: after an indented, centred, spaced
// paragraph the next states the defaults it has, and the one after that,
// following a paragraph of defaults, states nothing. (A plain paragraph
// leads: the first one's space before stands in the body's inset.)
TEST_F(TextLayoutTest, AParagraphAfterOneThatStatesMoreStatesItsDefaults) {
    builder_.set_page_size(720, 540);
    cofif_build::Area& page = builder_.add_page();
    const cofif_build::ParagraphStyle hanging{.left = 18,
                                              .right = 9,
                                              .space_before = 6,
                                              .space_after = 3,
                                              .line_spacing = 14,
                                              .exact_line_spacing = true,
                                              .justification = c_para::kCentre,
                                              .tabs = {},
                                              .list_id = -1,
                                              .level = 0,
                                              .borders = {}};
    page.add_paragraph({}).add_run("lead", font_, 10);
    page.add_paragraph(hanging).add_run("first", font_, 10);
    page.add_paragraph({}).add_run("second", font_, 10);
    page.add_paragraph({}).add_run("third", font_, 10);
    ASSERT_EQ(Write(), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    const size_t second = slide.find("<a:pPr", slide.find(">first<"));
    const size_t third = slide.find("<a:pPr", slide.find(">second<"));
    ASSERT_NE(second, std::string::npos) << slide;
    ASSERT_NE(third, std::string::npos) << slide;
    const std::string defaults =
        "<a:pPr marL=\"0\" marR=\"0\" indent=\"0\" algn=\"l\"><a:lnSpc><a:spcPct val=\"100000\"/></a:lnSpc>"
        "<a:spcBef><a:spcPts val=\"0\"/></a:spcBef><a:spcAft><a:spcPts val=\"0\"/></a:spcAft>";
    EXPECT_EQ(slide.compare(second, defaults.size(), defaults), 0) << slide.substr(second, 300);
    const std::string plain = "<a:pPr><a:defRPr";
    EXPECT_EQ(slide.compare(third, plain.size(), plain), 0) << slide.substr(third, 300);
}

// A running foot's page number is each slide's own number, written as the
// slide-number field where the number stood, in the run's look.
TEST_F(TextLayoutTest, PageNumberIsTheSlideNumberField) {
    cofif_build::ObjectSpec number;
    number.code = 1;
    for (int k = 0; k < 2; ++k)
        builder_.add_page()
            .add_paragraph()
            .add_run("Page ", font_, 9)
            .add_object(number, cofif_build::RunStyle{font_, 9})
            .add_run(" of 2", font_, 9);
    ASSERT_EQ(Write(), 0);
    for (int k = 1; k <= 2; ++k) {
        const std::string slide = Part("ppt/slides/slide" + std::to_string(k) + ".xml");
        const size_t field = slide.find(
            "<a:fld id=\"{6D1A35C2-9E4B-4F7A-8C3D-2B5E7A91F064}\" type=\"slidenum\"><a:rPr lang=\"en-US\" "
            "sz=\"900\">");
        ASSERT_NE(field, std::string::npos) << slide;
        EXPECT_NE(slide.find("<a:t>" + std::to_string(k) + "</a:t></a:fld>", field), std::string::npos)
            << slide;
        EXPECT_LT(slide.find(">Page </a:t>"), field) << slide;
        EXPECT_GT(slide.find("> of 2</a:t>"), field) << slide;
        EXPECT_EQ(slide.find('\x01'), std::string::npos);
    }
}

// A slide's tab stops have no leader: a stop with one gets its leader's
// characters in the tab's span, short of the stop (a right stop takes them
// before the text it ends, a left stop before its tab), and keeps its
// alignment; a stop without a leader gets none.
TEST_F(TextLayoutTest, TabLeadersFillTheirSpanShortOfTheStop) {
    builder_.set_page_size(612, 792);
    builder_.set_margins(36, 36, 36, 36);
    cofif_build::Area& page = builder_.add_page();
    const cofif_build::RunStyle plain{font_, 12};
    const auto stop = [](int position, int kind) { return static_cast<int32_t>((position << 16) | kind); };
    cofif_build::ParagraphStyle contents;
    contents.tabs = {stop(300, 8 | (2 << 4))};  // right, dots
    page.add_paragraph(contents).add_text("Intro\t12", plain);
    cofif_build::ParagraphStyle form;
    form.tabs = {stop(200, 6 | (1 << 4))};  // left, hyphens
    page.add_paragraph(form).add_text("Name\tvalue", plain);
    cofif_build::ParagraphStyle bare;
    bare.tabs = {stop(300, 8)};
    page.add_paragraph(bare).add_text("Plain\t7", plain);
    ASSERT_EQ(Write(), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    std::smatch dots;
    ASSERT_TRUE(std::regex_search(slide, dots, std::regex("<a:t>Intro\t((?:\\. )+)12</a:t>"))) << slide;
    // 300 points less the words' 35 at 12 points, in units of 6 points: as
    // many as reach close to the stop, never past it.
    const auto units = static_cast<size_t>(dots[1].length()) / 2;
    EXPECT_GE(units, 38u);
    EXPECT_LE(units, 44u);
    std::smatch hyphens;
    ASSERT_TRUE(std::regex_search(slide, hyphens, std::regex("<a:t>Name (-+)\tvalue</a:t>"))) << slide;
    EXPECT_GE(static_cast<size_t>(hyphens[1].length()), 36u);
    EXPECT_LE(static_cast<size_t>(hyphens[1].length()),
              42u);  // 200 less the name's 29, in hyphens of 4 points
    EXPECT_NE(slide.find("<a:t>Plain\t7</a:t>"), std::string::npos) << slide;
    EXPECT_NE(slide.find("<a:tab pos=\"3810000\" algn=\"r\"/>"), std::string::npos) << slide;
}

// Lines the source ended where it ended them are not wrapped again: where
// the reader's face sets one wider than the box, the box's text is set
// small enough to stay within it (a justified paragraph would otherwise be
// stretched past its column); text that fits keeps its size.
TEST_F(TextLayoutTest, KeptLinesWiderThanTheirBoxAreSetToFit) {
    builder_.set_page_size(300, 400);
    builder_.set_margins(36, 50, 36, 50);  // a box 200 points wide
    cofif_build::ParagraphStyle justified;
    justified.justification = c_para::kJustified;
    // About 324 points of Times at 12 points: set at 200/324 of its size.
    builder_.add_page().add_paragraph(justified).add_text(
        "Kreate guides that its revenue will grow to 290-310 MEUR in 2025\nand more", {font_, 12});
    builder_.add_page().add_paragraph(justified).add_text("Short lines\nstay", {font_, 12});
    ASSERT_EQ(Write(), 0);
    const std::string fitted = Part("ppt/slides/slide1.xml");
    std::smatch size;
    ASSERT_TRUE(std::regex_search(fitted, size, std::regex("<a:rPr lang=\"en-US\" sz=\"(\\d+)\""))) << fitted;
    EXPECT_GE(std::stoi(size[1]), 720);
    EXPECT_LE(std::stoi(size[1]), 760);
    EXPECT_NE(fitted.find("wrap=\"none\""), std::string::npos);
    EXPECT_NE(Part("ppt/slides/slide2.xml").find("sz=\"1200\""), std::string::npos);
}

// A hanging item's label tab goes to the item's indent, where the slide
// program sets it, not to the next default stop, although the estimate
// does not know the bullet's width: its line fits its box and keeps its
// size. Without the hang the same line is wider than the box.
TEST_F(TextLayoutTest, ALabelsTabReachesTheHangingIndent) {
    builder_.set_page_size(300, 400);
    builder_.set_margins(36, 60, 36, 60);  // a box 180 points wide
    cofif_build::ParagraphStyle hanging;
    hanging.left = 6;
    hanging.indent = 0;
    // About 140 points of Times at 12 points after the label.
    const std::string item = "\xE2\x80\xA2\tLimit one voucher per person\nand more";
    builder_.add_page().add_paragraph(hanging).add_text(item, {font_, 12});
    builder_.add_page().add_paragraph().add_text(item, {font_, 12});
    ASSERT_EQ(Write(), 0);
    const std::string kept = Part("ppt/slides/slide1.xml");
    EXPECT_NE(kept.find("sz=\"1200\""), std::string::npos) << kept;
    const std::string fitted = Part("ppt/slides/slide2.xml");
    EXPECT_EQ(fitted.find("sz=\"1200\""), std::string::npos) << fitted;
}

// For a 720 x 540 point page the master's places and the layouts' list
// styles follow from the page size; every layout ends with the date, footer
// and slide number, whose fields carry a fresh identifier.
TEST_F(TextLayoutTest, MasterAndLayoutsFollowThePageSize) {
    builder_.set_page_size(720, 540);
    builder_.add_page().add_paragraph().add_text("x", cofif_build::RunStyle{font_, 12});
    ASSERT_EQ(Write(0), 0);
    const std::string master = Part("ppt/slideMasters/slideMaster1.xml");
    EXPECT_NE(master.find("<a:off x=\"457200\" y=\"274320\"/><a:ext cx=\"8229600\" cy=\"1143297\"/>"),
              std::string::npos)
        << master;
    const std::string section = Part("ppt/slideLayouts/slideLayout3.xml");
    for (const char* want : {"type=\"secHead\"", "<p:cSld name=\"Section Header\">",
                             "<a:lvl1pPr algn=\"l\"><a:buNone/><a:defRPr sz=\"4000\" cap=\"all\" b=\"1\">",
                             "<a:lvl2pPr indent=\"0\" marL=\"457200\"><a:buNone/><a:defRPr sz=\"3600\">",
                             "<a:lvl6pPr indent=\"0\" marL=\"2286000\"><a:buNone/><a:defRPr sz=\"4000\">",
                             "<a:lvl7pPr indent=\"0\" marL=\"2745946\">"})
        EXPECT_NE(section.find(want), std::string::npos) << want << "\n" << section;
    const std::string blank = Part("ppt/slideLayouts/slideLayout7.xml");
    EXPECT_NE(blank.find("<p:cNvPr id=\"2\" name=\"Date Placeholder 1\"/>"), std::string::npos) << blank;
    EXPECT_NE(blank.find("<p:cNvPr id=\"4\" name=\"Slide Number Placeholder 3\"/>"), std::string::npos);
    EXPECT_NE(blank.find("<p:ph type=\"sldNum\" sz=\"quarter\" idx=\"12\"/>"), std::string::npos);
    EXPECT_NE(blank.find("<a:t>\xE2\x80\xB9#\xE2\x80\xBA</a:t>"), std::string::npos);
    const std::string comparison = Part("ppt/slideLayouts/slideLayout5.xml");
    EXPECT_NE(comparison.find("<p:cNvPr id=\"6\" name=\"Content Placeholder 5\"/>"), std::string::npos);
    EXPECT_NE(comparison.find("<p:ph idx=\"4\"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"4644237\" "
                              "y=\"2174671\"/>"),
              std::string::npos)
        << comparison;
    const std::regex field(
        "<a:fld id=\"\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\"");
    EXPECT_TRUE(std::regex_search(blank, field)) << blank;
}

}  // namespace
