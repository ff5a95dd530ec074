// The presentation writer from a delivered document to the package in the
// output file: parts and their numbering, the page text as a text box,
// slide tables with merged cells, the design resources, and the failures
// that must leave the output as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "frame/host_selectors.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "mac/utils.h"
#include "pptx/PPTWrite.h"
#include "testkit/testkit.h"
#include "testkit/writer.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class PresentationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        output_ = (folder_.path() / "out.pptx").string();
        ASSERT_TRUE(testkit::make_output(output_, "old", &outputRef_));
        font_ = builder_.add_font("Times", 20);
        builder_.set_page_size(612, 792);
        builder_.set_margins(36, 54, 36, 54);
    }

    // With failAfter 0 or more, the host refuses every allocation of the
    // writer after that many.
    long Write(uint32_t conversionOptions = 0, long failAfter = -1) {
        const testkit::WriterCall call{.output = &outputRef_,
                                       .resources = TVPPTX_TEST_RESOURCES,
                                       .conversion_options = conversionOptions,
                                       .fail_after = failAfter};
        return testkit::call_writer(builder_, call, pptx_write_filter);
    }

    std::string Part(const std::string& name) { return testkit::zip_part(output_, name); }

    // The part is valid against the schema (pml.xsd or dml-main.xsd).
    void ExpectValid(const char* part, const char* schema = "pml.xsd") {
        const testkit::CommandResult valid =
            testkit::validate_xml(Part(part), std::string("ooxml/") + schema);
        EXPECT_EQ(valid.status, 0) << part << ": " << valid.output;
    }

    // A page whose one graphic holds a group header and the given shapes,
    // placed where their bounds put them (within the margins).
    using Shapes = std::vector<std::pair<afs_pci_shape_header, std::vector<nuvik::pci_property>>>;
    void AddDrawingPage(const Shapes& shapes) {
        builder_.add_page().add_paragraph().add_graphic(Container(shapes), 300, 200, 0, 0);
    }

    static std::string Container(const Shapes& shapes) {
        std::vector<uint8_t> container;
        nuvik::pci_begin(container);
        afs_pci_shape_header group{};
        group.SetKind(nuvik::pci_kind::kGroup);
        group.SetEdges(0, 0, 200, 300);
        group.no_fill = 1;
        group.SetMemberCount(static_cast<int64_t>(shapes.size()));
        nuvik::pci_append_shape(container, group, {});
        for (const auto& s : shapes) nuvik::pci_append_shape(container, s.first, s.second);
        return std::string(reinterpret_cast<const char*>(container.data()), container.size());
    }

    bool OnlyOutputLeft() {
        return testkit::run("ls -A " + testkit::quote(folder_.path().string())).output == "out.pptx\n";
    }

    testkit::HostScope host_;
    cofif_build::CofifBuilder builder_{testkit::host::callback};
    testkit::TempDir folder_{"pptx_filter"};
    std::string output_;
    FSRef outputRef_{};
    int font_ = 0;
};

TEST_F(PresentationTest, EachPageIsASlideListedAndRelatedInOrder) {
    for (const char* text : {"One", "Two", "Three"})
        builder_.add_page().add_paragraph().add_text(text, cofif_build::RunStyle{font_, 12});
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(testkit::read_file(output_).substr(0, 2), "PK");
    EXPECT_TRUE(OnlyOutputLeft());
    const std::string presentation = Part("ppt/presentation.xml");
    EXPECT_NE(presentation.find("<p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"), std::string::npos);
    EXPECT_NE(presentation.find("<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"257\" "
                                "r:id=\"rId3\"/><p:sldId id=\"258\" r:id=\"rId4\"/></p:sldIdLst>"),
              std::string::npos)
        << presentation;
    EXPECT_NE(presentation.find("<p:sldSz cx=\"7772400\" cy=\"10058400\"/>"), std::string::npos)
        << presentation;
    const std::string rels = Part("ppt/_rels/presentation.xml.rels");
    for (const char* want :
         {"Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/slide\" Target=\"slides/slide3.xml\"",
          "Id=\"rId5\"", "Target=\"presProps.xml\"", "Id=\"rId8\"", "Target=\"theme/theme1.xml\""})
        EXPECT_NE(rels.find(want), std::string::npos) << want << "\n" << rels;
    EXPECT_LT(rels.find("tableStyles.xml"), rels.find("theme/theme1.xml"));
    EXPECT_NE(Part("docProps/app.xml").find("<Slides>3</Slides>"), std::string::npos);
    EXPECT_NE(Part("docProps/app.xml").find("<vt:lpstr>Slide 3</vt:lpstr></vt:vector>"), std::string::npos);
    EXPECT_NE(Part("ppt/slides/_rels/slide2.xml.rels").find("Id=\"rId1\""), std::string::npos);
    EXPECT_EQ(Count(Part("\\[Content_Types\\].xml"), "slideLayout+xml"), 11u);
    for (const char* part :
         {"ppt/presentation.xml", "ppt/slides/slide1.xml", "ppt/slideMasters/slideMaster1.xml",
          "ppt/slideLayouts/slideLayout1.xml", "ppt/slideLayouts/slideLayout5.xml",
          "ppt/slideLayouts/slideLayout9.xml", "ppt/slideLayouts/slideLayout11.xml"})
        ExpectValid(part);
    ExpectValid("ppt/theme/theme1.xml", "dml-main.xsd");
    ExpectValid("ppt/tableStyles.xml", "dml-main.xsd");
}

// With the page text asked for as one box, the slide holds a text box at
// the margins with the runs escaped once.
TEST_F(PresentationTest, PageTextBecomesOneTextBoxWithEscapedRuns) {
    builder_.add_page().add_paragraph().add_text("Tom & \"Jerry\" <b>", cofif_build::RunStyle{font_, 10.5});
    ASSERT_EQ(Write(pptx_option::kTextAsOneBox), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    EXPECT_NE(slide.find("<p:cNvSpPr txBox=\"1\"/>"), std::string::npos) << slide;
    EXPECT_NE(slide.find("<a:off x=\"685800\" y=\"457200\"/><a:ext cx=\"6400800\" cy=\"9144000\"/>"),
              std::string::npos)
        << slide;
    EXPECT_NE(slide.find("sz=\"1050\""), std::string::npos);
    EXPECT_NE(slide.find("<a:t>Tom &#38; \"Jerry\" &#60;b&#62;</a:t>"), std::string::npos) << slide;
    ExpectValid("ppt/slides/slide1.xml");
}

// A line the source ended inside its paragraph (a line feed) ends in the
// slide with a line break under the run's properties, and the box keeps its
// lines as they are. Neighbouring runs that look the same on the slide are
// one run (the shading of the second is not written).
TEST_F(PresentationTest, LineEndsOfTheSourceBecomeLineBreaks) {
    cofif_build::RunStyle shaded{font_, 10};
    shaded.background = 0xFFFF00;
    builder_.add_page()
        .add_paragraph()
        .add_text("one\ntw", cofif_build::RunStyle{font_, 10})
        .add_text("o\n", shaded)
        .add_text("end", cofif_build::RunStyle{font_, 10, c_style::kBold});
    ASSERT_EQ(Write(pptx_option::kTextAsOneBox), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    const std::string props = "<a:rPr lang=\"en-US\" sz=\"1000\">";
    EXPECT_NE(slide.find("<a:r>" + props), std::string::npos) << slide;
    const size_t one = slide.find("<a:t>one</a:t></a:r><a:br>" + props);
    ASSERT_NE(one, std::string::npos) << slide;
    EXPECT_NE(slide.find("</a:br><a:r>" + props, one), std::string::npos) << slide;
    EXPECT_NE(slide.find("<a:t>two</a:t></a:r><a:br>", one), std::string::npos) << slide;
    EXPECT_EQ(Count(slide, "<a:br>"), 2u);
    EXPECT_EQ(Count(slide, "<a:t>"), 3u);  // no empty run after the last break
    EXPECT_NE(slide.find("</a:br><a:r><a:rPr lang=\"en-US\" sz=\"1000\" b=\"1\">"), std::string::npos)
        << slide;
    EXPECT_NE(slide.find("wrap=\"none\""), std::string::npos) << slide;
    ExpectValid("ppt/slides/slide1.xml");
}

// Letters the page spaced (a comb field's text, a heading set wide) keep
// their spacing, in hundredths of a point.
TEST_F(PresentationTest, RunsKeepTheirLetterSpacing) {
    cofif_build::RunStyle wide{font_, 10};
    wide.char_spacing = 2.5f;
    builder_.add_page()
        .add_paragraph()
        .add_text("wide", wide)
        .add_text(" plain", cofif_build::RunStyle{font_, 10});
    ASSERT_EQ(Write(pptx_option::kTextAsOneBox), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    EXPECT_NE(slide.find("<a:rPr lang=\"en-US\" sz=\"1000\" spc=\"250\"><a:latin"), std::string::npos)
        << slide;
    EXPECT_EQ(Count(slide, "spc="), 1u) << slide;
}

// A page smaller than the smallest slide (an inch) makes a slide of an inch
// on its shorter side, its content scaled with it.
TEST_F(PresentationTest, PageSmallerThanAnInchIsScaledUpToTheSlide) {
    builder_.set_page_size(36, 18);
    builder_.set_margins(0, 0, 0, 0);
    builder_.add_page().add_paragraph().add_text("tiny", cofif_build::RunStyle{font_, 10});
    ASSERT_EQ(Write(pptx_option::kTextAsOneBox), 0);
    EXPECT_NE(Part("ppt/presentation.xml").find("<p:sldSz cx=\"1828800\" cy=\"914400\"/>"),
              std::string::npos);
    const std::string slide = Part("ppt/slides/slide1.xml");
    EXPECT_NE(slide.find("<a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"914400\"/>"), std::string::npos)
        << slide;
    EXPECT_NE(slide.find("sz=\"4000\""), std::string::npos) << slide;
    ExpectValid("ppt/presentation.xml");
}

// A page whose print record gives it a size of its own is fitted into the
// slide with its own margins, its content scaled with it.
TEST_F(PresentationTest, PageOfItsOwnSizeIsFittedIntoTheSlide) {
    builder_.add_page().add_paragraph().add_text("large", cofif_build::RunStyle{font_, 12});
    builder_.add_page().add_paragraph().add_text("half", cofif_build::RunStyle{font_, 12});
    builder_.add_print_info(cofif_print_info{0, 0, 0, 0, 396, 306, 2, 2});
    ASSERT_EQ(Write(pptx_option::kTextAsOneBox), 0);
    EXPECT_NE(Part("ppt/slides/slide1.xml").find("sz=\"1200\""), std::string::npos);
    const std::string slide = Part("ppt/slides/slide2.xml");
    EXPECT_NE(slide.find("<a:off x=\"0\" y=\"0\"/><a:ext cx=\"7772400\" cy=\"10058400\"/>"),
              std::string::npos)
        << slide;
    EXPECT_NE(slide.find("sz=\"2400\""), std::string::npos) << slide;
}

// A presentation has one slide size: a portrait page in a landscape deck is
// fitted into the slide whole, keeping its proportions, and centred on it.
TEST_F(PresentationTest, PageOfAnotherShapeIsCentredOnTheSlide) {
    testkit::add_landscape_deck(builder_, font_);
    ASSERT_EQ(Write(pptx_option::kTextAsOneBox), 0);
    EXPECT_NE(Part("ppt/presentation.xml").find("<p:sldSz cx=\"10058400\" cy=\"7772400\"/>"),
              std::string::npos);
    EXPECT_NE(
        Part("ppt/slides/slide1.xml").find("<a:off x=\"0\" y=\"0\"/><a:ext cx=\"10058400\" cy=\"7772400\"/>"),
        std::string::npos);
    // 612 of 792 points: the page's 612 points wide take 473 of the
    // slide's 792, with 159.5 on either side.
    const std::string slide = Part("ppt/slides/slide2.xml");
    EXPECT_NE(slide.find("<a:off x=\"2026227\" y=\"0\"/><a:ext cx=\"6005945\" cy=\"7772399\"/>"),
              std::string::npos)
        << slide;
    EXPECT_NE(slide.find("sz=\"927\""), std::string::npos) << slide;
}

// A cell spanning two columns shows once: gridSpan on it, hMerge on the
// place it covers; a one-cell table keeps its grid and its row.
TEST_F(PresentationTest, TablesKeepEveryRowAndShowMergedCellsOnce) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 196).add_paragraph().add_text("A & B", cofif_build::RunStyle{font_, 10});
    table.add_cell(56, 36, 76, 116).add_paragraph().add_text("a", cofif_build::RunStyle{font_, 10});
    table.add_cell(56, 116, 76, 196).add_paragraph().add_text("b", cofif_build::RunStyle{font_, 10});
    table.add_cell_borders();
    cofif_build::Table& single = builder_.add_page().add_paragraph().add_table(36, 36);
    single.add_cell(36, 36, 56, 96).add_paragraph().add_text("only", cofif_build::RunStyle{font_, 10});
    ASSERT_EQ(Write(), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    EXPECT_EQ(Count(slide, "<a:gridCol "), 2u) << slide;
    EXPECT_EQ(Count(slide, "<a:tr "), 2u);
    EXPECT_NE(slide.find("<a:tc gridSpan=\"2\">"), std::string::npos) << slide;
    EXPECT_EQ(Count(slide, "<a:tc hMerge=\"1\">"), 1u);
    EXPECT_NE(slide.find("A &#38; B"), std::string::npos);
    ExpectValid("ppt/slides/slide1.xml");
    const std::string second = Part("ppt/slides/slide2.xml");
    EXPECT_EQ(Count(second, "<a:gridCol "), 1u) << second;
    EXPECT_EQ(Count(second, "<a:tr "), 1u);
    ExpectValid("ppt/slides/slide2.xml");
}

// A table's frame stands where its cells stand on the page, the margins
// not added again, and is as large as its grid; a rule of no width is a
// hairline, not an invisible line.
TEST_F(PresentationTest, TableFrameCoversItsCellsOnThePage) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(120, 100);
    table.add_cell(100, 120, 130, 220).add_paragraph().add_text("a", cofif_build::RunStyle{font_, 10});
    table.add_cell(100, 220, 130, 300).add_paragraph().add_text("b", cofif_build::RunStyle{font_, 10});
    table.add_cell(130, 120, 150, 300).add_paragraph().add_text("c", cofif_build::RunStyle{font_, 10});
    table.add_cell_borders(1, 0);
    ASSERT_EQ(Write(), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    EXPECT_EQ(slide.find("<a:lnL w=\"0\""), std::string::npos) << slide;
    EXPECT_NE(slide.find("<a:lnL w=\"3175\""), std::string::npos) << slide;
    // 120 and 100 points; 180 by 50 points.
    EXPECT_NE(slide.find("<p:xfrm><a:off x=\"1524000\" y=\"1270000\"/><a:ext cx=\"2286000\" cy=\"635000\"/>"),
              std::string::npos)
        << slide;
    ExpectValid("ppt/slides/slide1.xml");
}

// Each design part is the resource asked for, byte for byte; the master
// body is the master resource with the places spliced in at its markers.
TEST_F(PresentationTest, DesignPartsAreTheirResources) {
    builder_.add_page().add_paragraph().add_text("x", cofif_build::RunStyle{font_, 12});
    ASSERT_EQ(Write(), 0);
    const std::string source = TVPPTX_SOURCE_DIR "/resources/";
    EXPECT_EQ(Part("ppt/theme/theme1.xml"), testkit::read_file(source + "THME_128.xml"));
    EXPECT_EQ(Part("ppt/presProps.xml"), testkit::read_file(source + "PSPR_128.xml"));
    EXPECT_EQ(Part("ppt/viewProps.xml"), testkit::read_file(source + "VWPR_128.xml"));
    EXPECT_EQ(Part("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
              testkit::read_file(source + "SMRL_128.xml"));
    EXPECT_EQ(Part("ppt/slideLayouts/_rels/slideLayout7.xml.rels"),
              testkit::read_file(source + "SLRL_128.xml"));
    const std::string master = Part("ppt/slideMasters/slideMaster1.xml");
    EXPECT_EQ(master.find("<!--xfrm-->"), std::string::npos);
    EXPECT_EQ(Count(master, "<a:xfrm>"), 6u);  // the root group and five placeholders
    // Title: 0.05 W, 0.04 H to 0.95 W, 0.20671 H of a 612 x 792 page.
    EXPECT_NE(master.find("<a:off x=\"388620\" y=\"402336\"/><a:ext cx=\"6995160\" cy=\"1676835\"/>"),
              std::string::npos)
        << master;
}

// A host that stops the conversion after the first slide gets its answer
// back and the output as it was; the second page is never written.
TEST_F(PresentationTest, StopAfterFirstSlideAnswersTheHostsCode) {
    for (const char* text : {"One", "Two"})
        builder_.add_page().add_paragraph().add_text(text, cofif_build::RunStyle{font_, 12});
    testkit::host::refuse(host_sel::kPageWritten, 128);
    EXPECT_EQ(Write(), 128);
    EXPECT_EQ(testkit::read_file(output_), "old");
    EXPECT_TRUE(OnlyOutputLeft());
}

// With the text boxes kept, the page text is not made into one box, whatever
// the other bit says.
TEST_F(PresentationTest, KeptTextBoxesMakeNoPageTextBox) {
    builder_.add_page().add_paragraph().add_text("Body", cofif_build::RunStyle{font_, 12});
    ASSERT_EQ(Write(pptx_option::kTextAsOneBox | pptx_option::kKeepTextBoxes), 0);
    EXPECT_EQ(Part("ppt/slides/slide1.xml").find("txBox"), std::string::npos);
}

TEST_F(PresentationTest, RefusedWorkingFolderLeavesTheOutputAsItWas) {
    builder_.add_page().add_paragraph().add_text("x", cofif_build::RunStyle{font_, 12});
    testkit::host::refuse(host_sel::kWorkingFolder, -34);
    EXPECT_EQ(Write(), -34);
    EXPECT_EQ(testkit::read_file(output_), "old");
    EXPECT_TRUE(OnlyOutputLeft());
}

afs_pci_shape_header Header(uint16_t kind, double top, double left, double bottom, double right) {
    afs_pci_shape_header h{};
    h.SetKind(kind);
    h.SetEdges(top, left, bottom, right);
    return h;
}

template <class R>
nuvik::pci_property Record(uint32_t id, const R& record) {
    return {id, 1, nuvik::pci_record_bytes(record)};
}

afs_pci_pen Pen(int32_t width, uint32_t rgb, int16_t style) {
    afs_pci_pen pen{};
    pen.width = width;
    pen.colour = nuvik::pci_rgb(rgb);
    pen.style = style;
    return pen;
}

// Drawn shapes: geometry, transformation, fill and line, each checked on
// the markup of the slide, which must stay valid.
TEST_F(PresentationTest, DrawingsKeepTheirGeometryFillsAndLines) {
    afs_pci_fill radial{};
    radial.gradient = 5;
    radial.gradient_colour = nuvik::pci_rgb(0x0000FF);
    radial.gradient_end = nuvik::pci_rgb(0xFFFFFF);
    radial.transparency = pci_fill_transparency(0.75);  // on both of its colours
    afs_pci_fill solid{};
    solid.colour = nuvik::pci_rgb(0xC0C0C0);
    afs_pci_shape_header flipped = Header(nuvik::pci_kind::kLine, 0, 0, 50, 50);
    flipped.subtype = 2;  // an arrowhead at its end
    flipped.kind_parameter = 1;
    int16_t rotation[14] = {};
    rotation[4] = 45;  // whole degrees at byte 8
    // Three points and the commands move, line, line, an unknown code,
    // close, and a line for which no point is left.
    const double points[] = {20, 10, 120, 10, 120, 60};
    const int16_t commands[] = {0, 1, 1, 9, 3, 1};
    nuvik::pci_property vertices{nuvik::pci_tag::kVertices, 3, {}};
    vertices.data.assign(reinterpret_cast<const uint8_t*>(points),
                         reinterpret_cast<const uint8_t*>(points) + sizeof points);
    nuvik::pci_property path{nuvik::pci_tag::kPath, 6, {}};
    path.data.assign(reinterpret_cast<const uint8_t*>(commands),
                     reinterpret_cast<const uint8_t*>(commands) + sizeof commands);
    afs_pci_shape_header freeform = Header(nuvik::pci_kind::kFreeForm, 10, 20, 60, 120);
    AddDrawingPage({
        {flipped, {Record(nuvik::pci_tag::kPen, Pen(0x00010032, 0xFF0000, 3)), Record(0x1008, rotation)}},
        {Header(nuvik::pci_kind::kRect, 10.5, 20, 30, 60),
         {Record(nuvik::pci_tag::kFill, solid), Record(nuvik::pci_tag::kPen, Pen(0x00020000, 0, 2)),
          Record(0x1008, rotation)}},
        {Header(nuvik::pci_kind::kEllipse, 0, 0, 40, 40), {Record(nuvik::pci_tag::kFill, radial)}},
        {freeform, {vertices, path}},
    });
    ASSERT_EQ(Write(), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    for (const char* want :
         {// A flipped line keeps its flip and takes no rotation.
          "<a:xfrm flipV=\"1\"><a:off x=\"685800\" y=\"457200\"/><a:ext cx=\"635000\" cy=\"635000\"/>",
          "<a:prstGeom prst=\"line\">",
          // Solid dashing and a single line are the defaults, left unsaid.
          "<a:ln w=\"19050\" cmpd=\"dbl\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
          "<a:tailEnd type=\"triangle\"/></a:ln>",
          // Top 10.5, left 20 within margins of 36 and 54.
          "<a:xfrm rot=\"2700000\"><a:off x=\"939800\" y=\"590550\"/>",
          "<a:solidFill><a:srgbClr val=\"C0C0C0\"/></a:solidFill>",
          "<a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>"
          "<a:prstDash val=\"sysDot\"/></a:ln>",
          "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"0000FF\"><a:alpha "
          "val=\"75000\"/></a:srgbClr>"
          "</a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"FFFFFF\"><a:alpha val=\"75000\"/></a:srgbClr></a:gs>"
          "</a:gsLst><a:path path=\"shape\"><a:fillToRect r=\"100000\" b=\"100000\"/></a:path></a:gradFill>",
          "<a:path w=\"1270000\" h=\"635000\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt "
          "x=\"1270000\" y=\"0\"/></a:lnTo><a:lnTo><a:pt x=\"1270000\" y=\"635000\"/></a:lnTo><a:close/>"
          "</a:path>",
          "name=\"Line 2\"", "name=\"Free Form 5\""})
        EXPECT_NE(slide.find(want), std::string::npos) << want << "\n" << slide;
    EXPECT_EQ(slide.find("<a:tileRect"), std::string::npos);
    EXPECT_EQ(slide.find("<p:grpSp>"), std::string::npos);  // the picture's own group is no drawing
    ExpectValid("ppt/slides/slide1.xml");
}

// Text boxes show turned as the page turns their lines: a half turn (the
// box's transform) turns the shape upside down, a quarter turn either way
// sets the body's text down or up.
TEST_F(PresentationTest, TurnedTextBoxesShowAsThePageTurnsThem) {
    struct Case {
        int16_t degrees;
        int64_t direction;
        const char* want;
    };
    const Case cases[] = {{180, 0, "<a:xfrm rot=\"10800000\"><a:off x=\"939800\""},
                          {0, 1, " vert=\"vert\""},
                          {0, 2, " vert=\"vert270\""}};
    for (const Case& c : cases) {
        unsigned char box[128] = {};
        std::memcpy(box + 24, &c.direction, sizeof c.direction);
        int16_t transform[14] = {};
        transform[4] = c.degrees;  // whole degrees at byte 8
        std::vector<nuvik::pci_property> properties = {Record(0x1015, box)};
        if (c.degrees != 0) properties.push_back(Record(0x1008, transform));
        AddDrawingPage({{Header(nuvik::pci_kind::kTextBox, 10.5, 20, 30, 90), properties}});
    }
    ASSERT_EQ(Write(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string part = "ppt/slides/slide" + std::to_string(i + 1) + ".xml";
        const std::string slide = Part(part);
        EXPECT_NE(slide.find(cases[i].want), std::string::npos) << cases[i].want << "\n" << slide;
        EXPECT_NE(slide.find("txBox=\"1\""), std::string::npos) << slide;
        ExpectValid(part.c_str());
    }
}

// Words a scan hides (a text box wrapped behind the text) lie behind the
// page's drawings; other text boxes stand in front of them.
TEST_F(PresentationTest, TextBoxesBehindTheTextLieBehindTheDrawings) {
    auto box = [](int16_t wrap) {
        unsigned char record[128] = {};
        std::memcpy(record + 96, &wrap, sizeof wrap);
        return Shapes{{Header(nuvik::pci_kind::kTextBox, 10, 20, 30, 90), {Record(0x1015, record)}}};
    };
    const Shapes drawing = {{Header(nuvik::pci_kind::kEllipse, 0, 0, 40, 40), {}}};
    builder_.add_page()
        .add_paragraph()
        .add_graphic(Container(box(0)), 300, 200, 0, 0)
        .add_graphic(Container(drawing), 300, 200, 0, 0)
        .add_graphic(Container(box(3)), 300, 200, 0, 0);
    ASSERT_EQ(Write(), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    const size_t behind = slide.find("txBox=\"1\"");
    const size_t ellipse = slide.find("prst=\"ellipse\"");
    ASSERT_NE(ellipse, std::string::npos) << slide;
    EXPECT_LT(behind, ellipse) << slide;
    EXPECT_NE(slide.find("txBox=\"1\"", ellipse), std::string::npos) << slide;
    ExpectValid("ppt/slides/slide1.xml");
}

// A page larger than the largest slide is drawn at the slide's scale: its
// pens and cell borders thin with it, like the positions.
TEST_F(PresentationTest, OversizePageScalesLineWidthsWithPositions) {
    builder_.set_page_size(8064, 8064);  // twice the largest slide
    afs_pci_fill solid{};
    solid.colour = nuvik::pci_rgb(0xC0C0C0);
    // The first rectangle of a picture is its frame, so an ellipse leads.
    AddDrawingPage(
        {{Header(nuvik::pci_kind::kEllipse, 0, 0, 40, 40), {Record(nuvik::pci_tag::kFill, solid)}},
         {Header(nuvik::pci_kind::kRect, 10, 20, 30, 60),
          {Record(nuvik::pci_tag::kFill, solid), Record(nuvik::pci_tag::kPen, Pen(0x00040000, 0, 0))}}});
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 96).add_paragraph().add_text("cell", cofif_build::RunStyle{font_, 10});
    table.add_cell_borders(1, 4);
    ASSERT_EQ(Write(), 0);
    EXPECT_NE(Part("ppt/presentation.xml").find("<p:sldSz cx=\"51206400\" cy=\"51206400\"/>"),
              std::string::npos);
    const std::string slide = Part("ppt/slides/slide1.xml");
    // A 4-point pen at half scale is 2 points; the rectangle 40 by 20 points.
    EXPECT_NE(slide.find("<a:ln w=\"25400\">"), std::string::npos) << slide;
    EXPECT_NE(slide.find("<a:ext cx=\"254000\" cy=\"127000\"/>"), std::string::npos) << slide;
    ExpectValid("ppt/slides/slide1.xml");
    const std::string cells = Part("ppt/slides/slide2.xml");
    EXPECT_EQ(Count(cells, "<a:lnL w=\"25400\""), 1u) << cells;
    ExpectValid("ppt/slides/slide2.xml");
}

// A link to a web page or a mail address makes the run where it begins a
// link, related once per target from the slide as an outside target; a
// script or file target leaves its run plain text.
TEST_F(PresentationTest, SafeLinksBecomeOutsideRelationshipsOfTheirRuns) {
    const cofif_build::RunStyle style{font_, 12};
    auto link = [](std::u16string target) {
        cofif_build::AnnotationSpec spec;
        spec.kind = 13;
        spec.link = std::move(target);
        return spec;
    };
    cofif_build::Paragraph& para = builder_.add_page().add_paragraph();
    para.add_text("see ", style).add_annotation(link(u" HTTPS://x.org/?a&b<c> "));
    para.add_text("site", style).add_text(" then ", style).add_annotation(link(u"javascript:alert(1)"));
    para.add_text("script", style).add_text(" and ", style).add_annotation(link(u"mailto:a@x.org"));
    para.add_text("mail", style).add_text(" again ", style).add_annotation(link(u" HTTPS://x.org/?a&b<c> "));
    para.add_text("site", style);
    ASSERT_EQ(Write(pptx_option::kTextAsOneBox), 0);
    const std::string slide = Part("ppt/slides/slide1.xml");
    EXPECT_EQ(Count(slide, "<a:hlinkClick r:id=\"rId2\"/></a:rPr><a:t>site</a:t>"), 2u) << slide;
    EXPECT_NE(slide.find("<a:hlinkClick r:id=\"rId3\"/></a:rPr><a:t>mail</a:t>"), std::string::npos) << slide;
    EXPECT_EQ(Count(slide, "<a:hlinkClick"), 3u) << slide;
    ExpectValid("ppt/slides/slide1.xml");
    const std::string rels = Part("ppt/slides/_rels/slide1.xml.rels");
    EXPECT_NE(
        rels.find("Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                  "hyperlink\" Target=\"HTTPS://x.org/?a&amp;b&lt;c&gt;\" TargetMode=\"External\""),
        std::string::npos)
        << rels;
    EXPECT_NE(rels.find("Target=\"mailto:a@x.org\" TargetMode=\"External\""), std::string::npos) << rels;
    EXPECT_EQ(rels.find("javascript"), std::string::npos) << rels;
    EXPECT_EQ(Count(rels, "<Relationship "), 3u) << rels;
}

// A picture shown on two slides is one media file, related from each slide
// under that slide's own number.
TEST_F(PresentationTest, PictureOnTwoSlidesIsOneMediaFileRelatedFromEach) {
    const std::string picture = (folder_.path() / "picture.png").string();
    std::ofstream(picture, std::ios::binary) << "\x89PNG not really";
    FSRef file{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(picture.c_str()), &file, nullptr), 0);
    for (int page = 0; page < 2; ++page)
        builder_.add_page().add_paragraph().add_picture(file, 100, 50, tvmac_fcc("PNGf"), 2);
    ASSERT_EQ(Write(), 0);
    const std::string list = testkit::run("unzip -l " + testkit::quote(output_)).output;
    EXPECT_EQ(Count(list, "ppt/media/image"), 1u) << list;
    for (const char* rels : {"ppt/slides/_rels/slide1.xml.rels", "ppt/slides/_rels/slide2.xml.rels"}) {
        const std::string text = Part(rels);
        EXPECT_NE(text.find("Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/image\" Target=\"../media/image1.png\""),
                  std::string::npos)
            << rels << ": " << text;
    }
    const std::string slide = Part("ppt/slides/slide2.xml");
    EXPECT_NE(slide.find("<a:blip r:embed=\"rId2\"/>"), std::string::npos) << slide;
    EXPECT_NE(slide.find("<a:off x=\"685800\" y=\"457200\"/><a:ext cx=\"1270000\" cy=\"635000\"/>"),
              std::string::npos)
        << slide;
    ExpectValid("ppt/slides/slide2.xml");
    // The temporary picture is the writer's to delete.
    EXPECT_FALSE(std::ifstream(picture).good());
}

// Whichever allocation fails, the writer answers the host's code, leaves
// the output as it was, no working folder beside it and no block alive.
TEST_F(PresentationTest, FailedAllocationsAnywhereLeaveTheOutputAsItWas) {
    builder_.add_page().add_paragraph().add_text("Text & more", cofif_build::RunStyle{font_, 12});
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 96).add_paragraph().add_text("cell", cofif_build::RunStyle{font_, 10});
    table.add_cell(36, 96, 56, 156).add_paragraph().add_text("cell", cofif_build::RunStyle{font_, 10});
    long n = 0;
    for (;; n += n < 64 ? 1 : n / 16) {
        const long result = Write(pptx_option::kTextAsOneBox, n);
        if (result == 0) break;
        EXPECT_EQ(result, testkit::kAllocationRefused) << "after " << n;
        EXPECT_EQ(testkit::read_file(output_), "old") << "after " << n;
        ASSERT_TRUE(OnlyOutputLeft()) << "after " << n;
    }
    EXPECT_GT(n, 10);
    EXPECT_EQ(testkit::read_file(output_).substr(0, 2), "PK");
}

struct TransitionCase {
    uint32_t kind;
    int32_t first, second;
    uint32_t direction;
    float seconds;
    const char* want;
};

TEST_F(PresentationTest, TransitionsTakeTheirEffectDirectionAndTime) {
    const TransitionCase cases[] = {
        {0, 1, 1, 0, 2.2f,
         "<p:transition spd=\"slow\" advTm=\"3000\"><p:split orient=\"vert\" dir=\"out\"/>"},
        {3, 0, 0, 0, 0, "<p:transition spd=\"slow\" advTm=\"1000\"><p:wipe dir=\"r\"/>"},
        {9, 0, 0, 0, 4, "advTm=\"4000\"><p:cover dir=\"l\"/>"},
        {8, 0, 0, 5, 1, "<p:push dir=\"r\"/>"},
        {6, 0, 0, 0, 1, "<p:random/>"},
        {40, 0, 0, 0, 1, "<p:random/>"},
    };
    int page = 1;
    for (const TransitionCase& c : cases) {
        builder_.add_page().add_paragraph().add_text("x", cofif_build::RunStyle{font_, 12});
        cofif_transition_info info{c.kind, c.first, c.second, c.direction, c.seconds, 0};
        builder_.add_page_transition(page++, info);
    }
    ASSERT_EQ(Write(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "ppt/slides/slide" + std::to_string(i + 1) + ".xml";
        const std::string slide = Part(name);
        EXPECT_NE(slide.find(cases[i].want), std::string::npos) << cases[i].want << "\n" << slide;
        if (i == 0) ExpectValid(name.c_str());
    }
}

}  // namespace
