// The presentation binary writer from a delivered document to the compound
// file in the output fork, read back by olefile and catppt: one slide per
// page with its text, a transition's slide-show information, the summary
// streams; a missing resource and every failed allocation leave the output
// as it was and no host block behind.
#include "testkit/writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/picture_container.h"
#include "frame/host_memory.h"
#include "frame/table_records.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "ppt/PowerPointFilter.h"
#include "testkit/testkit.h"

namespace {

class PptWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        output_ = (folder_.path() / "out.ppt").string();
        ASSERT_TRUE(testkit::make_output(output_, "old", &outputRef_));
        font_ = builder_.add_font("Times", 20);
        builder_.set_page_size(612, 792);
        builder_.set_margins(36, 54, 36, 54);
    }

    long Write(long failAfter = -1) {
        const testkit::WriterCall call{.output = &outputRef_,
                                       .open_fork = true,
                                       .resources = TVPPT_TEST_RESOURCES,
                                       .fail_after = failAfter};
        return testkit::call_writer(builder_, call, ppt_write_filter);
    }

    // A page whose picture holds an ellipse and a group; the group holds a
    // rectangle, a group of a line and a rectangle, and a group of a shape
    // no slide can draw.
    void AddNestedGroups() {
        using nuvik::pci_kind::kGroup;
        const auto shape = [](auto... a) { return nuvik::pci_shape(a...); };
        afs_pci_pen pen{};
        pen.width = nuvik::pci_pen_width(2);
        const std::vector<nuvik::pci_property> drawn = {
            {nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)}};
        std::vector<uint8_t> c;
        nuvik::pci_begin(c);
        nuvik::pci_append_shape(c, shape(kGroup, 0, 0, 200, 300, 2), {});
        nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kEllipse, 10, 10, 50, 110), {});
        nuvik::pci_append_shape(c, shape(kGroup, 60, 10, 190, 290, 3), {});
        nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kRect, 60, 10, 100, 60), drawn);
        nuvik::pci_append_shape(c, shape(kGroup, 110, 100, 190, 290, 2), {});
        nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kLine, 110, 100, 150, 200), drawn);
        nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kRect, 150, 200, 190, 290), drawn);
        nuvik::pci_append_shape(c, shape(kGroup, 0, 0, 10, 10, 1), {});
        nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kFreeForm, 0, 0, 10, 10), {});
        builder_.add_page().add_paragraph().add_graphic(std::string(c.begin(), c.end()), 300, 200, 0, 0);
    }

    // The first slide's drawing as nested containers: [ ] a group's, { } a
    // shape's, holding the group frame (G left,top,right,bottom), the shape
    // (type:flags), its line width (W), and its anchor (C top,left,right,bottom
    // on the slide, H left,top,right,bottom within its group).
    std::string Drawing() {
        return Python(
            "import olefile,sys,struct\n"
            "d=olefile.OleFileIO(sys.argv[1]).openstream('PowerPoint Document').read()\n"
            "def recs(a,b):\n"
            "  while a+8<=b:\n"
            "    vi,t,l=struct.unpack_from('<HHI',d,a); yield a+8,vi>>4,t,l; a+=8+l\n"
            "def first(a,b,t): return next((o,l) for o,i,u,l in recs(a,b) if u==t)\n"
            "def shape(a,b):\n"
            "  out=[]\n"
            "  for o,i,t,l in recs(a,b):\n"
            "    if t==0xF009: out.append('G%d,%d,%d,%d'%struct.unpack_from('<4i',d,o))\n"
            "    if t==0xF00A: out.append('%d:%x'%(i,struct.unpack_from('<I',d,o+4)[0]))\n"
            "    if t==0xF00B: out+=['W%d'%v for k,v in struct.iter_unpack('<HI',d[o:o+6*i]) if k==0x1CB]\n"
            "    if t==0xF00F: out.append('H%d,%d,%d,%d'%struct.unpack_from('<4i',d,o))\n"
            "    if t==0xF010: out.append('C%d,%d,%d,%d'%struct.unpack_from('<4h',d,o))\n"
            "  return ' '.join(out)\n"
            "def tree(a,b):\n"
            "  return ' '.join('['+tree(o,o+l)+']' if t==0xF003 else '{'+shape(o,o+l)+'}'\n"
            "                  for o,i,t,l in recs(a,b) if t in (0xF003,0xF004))\n"
            "o,l=first(0,len(d),1006); o,l=first(o,o+l,1036); o,l=first(o,o+l,0xF002)\n"
            "print(tree(o,o+l))\n");
    }

    std::string Python(const std::string& code) {
        const testkit::CommandResult r = testkit::python(code, {output_});
        EXPECT_TRUE(r.ok()) << r.output;
        return r.output;
    }

    testkit::HostScope host_;
    cofif_build::CofifBuilder builder_{testkit::host::callback};
    testkit::TempDir folder_{"ppt_writer"};
    std::string output_;
    FSRef outputRef_{};
    int font_ = 0;
};

TEST_F(PptWriter, PagesBecomeSlidesThatReadersRead) {
    builder_.add_page().add_paragraph().add_text("First page text", cofif_build::RunStyle{font_, 12});
    builder_.add_page().add_paragraph().add_text("Second page", cofif_build::RunStyle{font_, 12});
    cofif_transition_info info{4, 0, 0, 0, 3.5f, 0};
    builder_.add_page_transition(2, info);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Python("import olefile,sys\n"
                     "o=olefile.OleFileIO(sys.argv[1])\n"
                     "print(sorted('/'.join(e) for e in o.listdir()))\n"
                     "m=o.get_metadata(); print(m.codepage & 0xFFFF, m.company.decode())\n"
                     "d=o.openstream('PowerPoint Document').read()\n"
                     "print(d.count(b'\\xf9\\x03\\x10\\x00\\x00\\x00'))\n"),
              "['\\x05DocumentSummaryInformation', '\\x05SummaryInformation', 'Current User', "
              "'PowerPoint Document']\n65001 Vorlanex Corporation\n1\n");
    const std::string text = testkit::run("catppt -d utf-8 " + testkit::quote(output_)).output;
    EXPECT_NE(text.find("First page text"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;
}

// Groups nest in their own containers, each framed by the bounds of its
// members, which are anchored within it in the slide's coordinates; a
// group left empty is dropped.
TEST_F(PptWriter, NestedGroupsKeepTheirNesting) {
    AddNestedGroups();
    ASSERT_EQ(Write(), 0);
    // Margins 36 and 54 points, 8 units a point.
    EXPECT_EQ(Drawing(),
              "[{G0,0,0,0 0:5} "
              "{3:a00 C368,512,1312,688} "
              "[{G512,768,2752,1808 0:201 C768,512,2752,1808} "
              "{1:a02 W25400 H512,768,912,1088} "
              "[{G1232,1168,2752,1808 0:203 H1232,1168,2752,1808} "
              "{20:a02 W25400 H1232,1168,2032,1488} "
              "{1:a02 W25400 H2032,1488,2752,1808}]]] "
              "{1:c00}\n");
}

// A page too large for a slide (22 inches at most) is drawn at half its
// size: its pens too.
TEST_F(PptWriter, ScaledSlidesScaleTheirPens) {
    builder_.set_page_size(3168, 1584);
    AddNestedGroups();
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Drawing(),
              "[{G0,0,0,0 0:5} "
              "{3:a00 C184,256,656,344} "
              "[{G256,384,1376,904 0:201 C384,256,1376,904} "
              "{1:a02 W12700 H256,384,456,544} "
              "[{G616,584,1376,904 0:203 H616,584,1376,904} "
              "{20:a02 W12700 H616,584,1016,744} "
              "{1:a02 W12700 H1016,744,1376,904}]]] "
              "{1:c00}\n");
    // The slide size of the document atom, in master units.
    EXPECT_EQ(Python("import olefile,sys,struct\n"
                     "d=olefile.OleFileIO(sys.argv[1]).openstream('PowerPoint Document').read()\n"
                     "print(struct.unpack_from('<2i',d,d.find(b'\\xe9\\x03')+6))\n"),
              "(12672, 6336)\n");
}

// A presentation has one slide size: a portrait page in a landscape deck is
// fitted into the slide whole, keeping its proportions, and centred on it,
// as the package writer places it.
TEST_F(PptWriter, PageOfAnotherShapeIsCentredOnTheSlide) {
    testkit::add_landscape_deck(builder_, font_);
    ASSERT_EQ(Write(), 0);
    // The slide size, then each slide's anchors (top, left, right, bottom
    // in master units); the master's drawing comes first.
    EXPECT_EQ(Python("import olefile,sys,struct\n"
                     "d=olefile.OleFileIO(sys.argv[1]).openstream('PowerPoint Document').read()\n"
                     "print(struct.unpack_from('<2i',d,d.find(b'\\xe9\\x03')+6))\n"
                     "out=[]\n"
                     "def walk(a,b):\n"
                     "  while a+8<=b:\n"
                     "    v,t,l=struct.unpack_from('<HHI',d,a)\n"
                     "    if t==1036: out.append('slide')\n"
                     "    if t==0xF010: out.append('C%d,%d,%d,%d'%struct.unpack_from('<4h',d,a+8))\n"
                     "    if v&15==15: walk(a+8,a+8+l)\n"
                     "    a+=8+l\n"
                     "walk(0,len(d))\n"
                     "print(' '.join(out[out.index('slide',1):]))\n"),
              "(6336, 4896)\nslide C0,0,6336,4896 slide C0,1276,5060,4896\n");
}

// Text in a script of the Indic fonts, and in one without a published
// mapping, reaches the slide: the former whole, the latter with its ASCII.
TEST_F(PptWriter, TextOfEveryScriptReachesTheSlide) {
    const int devanagari = builder_.add_font("Devanagari MT", 0x5000);
    const int tibetan = builder_.add_font("Tibetan", 0x7200);
    builder_.add_page()
        .add_paragraph()
        .add_run("\xB3\xDA\xCC\xE8", cofif_build::RunStyle{devanagari, 12})
        .add_run(" Lhasa\xA1 ", cofif_build::RunStyle{tibetan, 12});
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Python("import olefile,sys\n"
                     "d=olefile.OleFileIO(sys.argv[1]).openstream('PowerPoint Document').read()\n"
                     "want='\u0915\u093e\u092e\u094d Lhasa\ufffd '.encode('utf-16-le')\n"
                     "print(d.count(want))\n"),
              "2\n");  // in the shape and in the slide list
}

// A running foot's page number is the slide-number field: its mark in the
// text and the field's atom pointing at it.
TEST_F(PptWriter, PageNumberIsTheSlideNumberField) {
    cofif_build::ObjectSpec number;
    number.code = 1;
    builder_.add_page()
        .add_paragraph()
        .add_run("Page ", font_, 9)
        .add_object(number, cofif_build::RunStyle{font_, 9})
        .add_run(" of 2", font_, 9);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Python("import olefile,sys,struct\n"
                     "d=olefile.OleFileIO(sys.argv[1]).openstream('PowerPoint Document').read()\n"
                     "print(d.count('Page * of 2'.encode('utf-16-le')),"
                     " d.count(struct.pack('<HHII',0,0x0FD8,4,5)), d.count(b'\\x01\\x00 \\x00'))\n"),
              "2 1 0\n");  // the text in the shape and in the slide list, the field in the shape
}

// "Extract only text" draws no picture, yet a picture's record and its
// file, which the host hands to the writer, go.
TEST_F(PptWriter, PicturesLeftOutStillLoseTheirFiles) {
    const std::filesystem::path picture = folder_.path() / "picture.png";
    std::ofstream(picture, std::ios::binary) << "not drawn";
    cofif_image_object_file_information info{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(picture.c_str()), &info.file, nullptr), noErr);
    info.count = 1;
    char** record = nullptr;
    ASSERT_EQ(cofif_ournewhandle(testkit::host::callback, &record, sizeof info), 0);
    std::memcpy(*record, &info, sizeof info);
    std::vector<uint8_t> c, slot(8);
    std::memcpy(slot.data(), &record, 8);
    nuvik::pci_begin(c);
    afs_pci_shape_header pic = nuvik::pci_shape(nuvik::pci_kind::kPicture, 40, 40, 52, 100);
    pic.subtype = 0x504E4766;  // 'PNGf'
    nuvik::pci_append_shape(c, pic, {{0x1018, 1, slot}});
    builder_.add_page().add_paragraph().add_graphic(std::string(c.begin(), c.end()), 60, 12, 40, 40);
    const testkit::WriterCall call{.output = &outputRef_,
                                   .open_fork = true,
                                   .resources = TVPPT_TEST_RESOURCES,
                                   .conversion_options = 0x1000};  // extract only text
    EXPECT_EQ(testkit::call_writer(builder_, call, ppt_write_filter), 0);
    EXPECT_FALSE(std::filesystem::exists(picture));
    // The writer took a copy of the file's record; this one stays ours.
    cofif_ourdisposehandle(testkit::host::callback, &record);
}

// A slide's tab stops have no leader: a stop with one gets its leader's
// characters in the tab's span, short of the stop (a right stop takes them
// before the number it ends, a left stop before its tab); a stop without a
// leader gets none. Paragraphs stay paragraphs, each with its own stops.
TEST_F(PptWriter, TabLeadersFillTheirSpanShortOfTheStop) {
    const cofif_build::RunStyle plain{font_, 12};
    const auto stop = [](int position, int kind) { return static_cast<int32_t>((position << 16) | kind); };
    cofif_build::Area& page = builder_.add_page();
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
    // The text atoms of the slides, one a line, tabs shown as '|'.
    const std::string text = Python(
        "import olefile,sys\n"
        "d=olefile.OleFileIO(sys.argv[1]).openstream('PowerPoint Document').read()\n"
        "def walk(a,b):\n"
        "  while a+8<=b:\n"
        "    v=d[a]|d[a+1]<<8; t=d[a+2]|d[a+3]<<8; n=int.from_bytes(d[a+4:a+8],'little')\n"
        "    if v&15==15: walk(a+8,a+8+n)\n"
        "    elif t==0xFA0: print(d[a+8:a+8+n].decode('utf-16-le').replace('\\t','|').replace('\\r','/'))\n"
        "    elif t==0xFA6: print('ruler',*[d[k]|d[k+1]<<8 for k in range(a+8,a+8+n,2)])\n"
        "    a+=8+n\n"
        "walk(0,len(d))\n");
    std::smatch dots;
    ASSERT_TRUE(std::regex_search(text, dots, std::regex("Intro\\|((?:\\. )+)12/"))) << text;
    // 300 points less the words' 35 at 12 points, in units of 6 points: as
    // many as reach close to the stop, never past it.
    const auto units = static_cast<size_t>(dots[1].length()) / 2;
    EXPECT_GE(units, 38u);
    EXPECT_LE(units, 44u);
    std::smatch hyphens;
    ASSERT_TRUE(std::regex_search(text, hyphens, std::regex("/Name (-+)\\|value/"))) << text;
    EXPECT_GE(static_cast<size_t>(hyphens[1].length()), 36u);
    EXPECT_LE(static_cast<size_t>(hyphens[1].length()),
              42u);  // 200 less the name's 29, in hyphens of 4 points
    EXPECT_NE(text.find("/Plain|7"), std::string::npos) << text;
    // The box's ruler holds the stops (the right stop at 300 points), as
    // some readers take a box's stops from there alone.
    EXPECT_NE(text.find("ruler 4 0 1 2400 2\n"), std::string::npos) << text;
}

TEST_F(PptWriter, MissingResourcesWriteNothing) {
    builder_.add_page().add_paragraph().add_text("x", cofif_build::RunStyle{font_, 12});
    testkit::host::refuse(132, -192);  // the resource fetch: the writer's resources are missing
    EXPECT_NE(Write(), 0);
    EXPECT_EQ(testkit::read_file(output_), "old");
}

TEST_F(PptWriter, FailedAllocationsAnywhereWriteNothing) {
    builder_.add_page().add_paragraph().add_text("Text & more", cofif_build::RunStyle{font_, 12});
    builder_.add_page().add_paragraph().add_text("page two", cofif_build::RunStyle{font_, 10});
    long n = 0;
    for (;; n += n < 64 ? 1 : n / 16) {
        const long result = Write(n);
        if (result == 0) break;
        EXPECT_EQ(result, testkit::kAllocationRefused) << "after " << n;
        EXPECT_EQ(testkit::read_file(output_), "old") << "after " << n;
    }
    EXPECT_GT(n, 10);
    EXPECT_EQ(testkit::read_file(output_).substr(0, 4), "\xD0\xCF\x11\xE0");
}

}  // namespace
