// The workbook writer from a delivered document to the compound file in the
// output fork, read back by xlrd and olefile: numbers, dates and
// percentages as values with their formats once number recognition is on,
// text that stays text, one sheet per page with its name, the summary
// streams, and no host block left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "frame/host_memory.h"
#include "frame/table_records.h"
#include "frame/text_records.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "testkit/testkit.h"
#include "xls/ExcelBinaryFilter.h"
#include "xlsx/ExcelFilter.h"

namespace {

constexpr uint32_t kSheetPerPage = 0x10;
constexpr uint32_t kNumberRecognition = 0x20000;
constexpr uint32_t kDrawBorders = 0x40000;

class XlsWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        output_ = (folder_.path() / "out.xls").string();
        ASSERT_TRUE(testkit::make_output(output_, "", &outputRef_));
        font_ = builder_.add_font("Times", 20);
    }

    void AddTablePage(const std::vector<std::vector<std::string>>& rows) {
        testkit::add_table_page(builder_, rows, font_);
    }

    // `released`: host blocks the test made that the writer takes over.
    long Write(uint32_t writeOptions, const char16_t* baseName = nullptr,
               host_sel::callback_t callback = tv_host_callback, long released = 0) {
        // a spreadsheet reading, as the driver asks
        const testkit::WriterCall call{.output = &outputRef_,
                                       .open_fork = true,
                                       .callback = callback,
                                       .conversion_options = 0x40000000,
                                       .write_options = writeOptions,
                                       .base_name = baseName,
                                       .released = released};
        return testkit::call_writer(builder_, call, xls_write_filter);
    }

    // Every sheet as "name: row|row|..." with each cell as type:value:format.
    std::string Read() {
        auto r = testkit::python(
            "import xlrd,sys\n"
            "b=xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
            "for s in b.sheets():\n"
            "  rows=[]\n"
            "  for r in range(s.nrows):\n"
            "    cells=[]\n"
            "    for c in range(s.ncols):\n"
            "      x=s.cell(r,c); f=b.format_map[b.xf_list[x.xf_index].format_key].format_str\n"
            "      cells.append('%d:%s:%s' % (x.ctype, x.value, f))\n"
            "    rows.append(','.join(cells))\n"
            "  print(s.name + ': ' + '|'.join(rows))\n",
            {output_});
        EXPECT_TRUE(r.ok()) << r.output;
        return r.output;
    }

    // The output as LibreOffice saves it as a package: the part `part` of
    // it, or its listing for "".
    testkit::CommandResult LibreOfficeResave(const std::string& part) {
        return testkit::run("cd " + testkit::quote(folder_.path().string()) +
                                " && soffice -env:UserInstallation=file://" + folder_.path().string() +
                                "/lo --headless --convert-to xlsx out.xls >/dev/null 2>&1 && unzip " +
                                (part.empty() ? std::string("-l out.xlsx") : "-p out.xlsx " + part),
                            true);
    }

    testkit::TempDir folder_{"xls_writer"};
    std::string output_;
    FSRef outputRef_{};
    cofif_build::CofifBuilder builder_;
    int font_ = 0;
};

TEST_F(XlsWriter, RecognisedNumbersAreValuesWithTheirFormats) {
    AddTablePage({{"Item", "12.5", "1,234", "12 %"}, {"25%", "007", "12/31/2009"}});
    ASSERT_EQ(Write(kNumberRecognition), 0);
    // Types: 1 text, 2 number, 3 date. The part number with leading zeros
    // stays text.
    const std::string out = Read();
    EXPECT_NE(out.find("1:Item:General"), std::string::npos) << out;
    EXPECT_NE(out.find("2:12.5:"), std::string::npos) << out;
    EXPECT_NE(out.find("2:1234.0:#,##0"), std::string::npos) << out;
    EXPECT_NE(out.find("2:0.25:0%"), std::string::npos) << out;
    EXPECT_NE(out.find("2:0.12:0 %"), std::string::npos) << out;  // its space shows
    EXPECT_NE(out.find("1:007:General"), std::string::npos) << out;
    EXPECT_NE(out.find("3:40178.0:"), std::string::npos) << out;
}

// Times keep their printed form; what would read back as another value
// stays text.
TEST_F(XlsWriter, TimesAndLongNumbersReadBackAsPrinted) {
    AddTablePage({{"07:05", "7:5", "3:1", "12345678901234567890"}});
    ASSERT_EQ(Write(kNumberRecognition), 0);
    EXPECT_EQ(Read(),
              "Sheet: 3:0.295138888888889:hh:mm;@,1:7:5:General,1:3:1:General,"
              "1:12345678901234567890:General\n");
}

// The columns take the table's widths as the XLSX writer gives them: 80
// points are 15.24 digits of the default font, wide enough for "1,234.50"
// in a cell a little wider than it.
TEST_F(XlsWriter, ColumnsTakeTheTablesWidths) {
    AddTablePage({{"Item", "Count"}});
    ASSERT_EQ(Write(0), 0);
    auto r = testkit::python(
        "import xlrd,sys\n"
        "s=xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
        "print(s.colinfo_map[0].width, s.colinfo_map[1].width)\n",
        {output_});
    EXPECT_EQ(r.output, "3901 3901\n");
}

TEST_F(XlsWriter, WithoutRecognitionEveryCellIsText) {
    AddTablePage({{"12.5", "abc"}});
    ASSERT_EQ(Write(0), 0);
    EXPECT_EQ(Read(), "Sheet: 1:12.5:General,1:abc:General\n");
}

TEST_F(XlsWriter, OneSheetPerPageNamedAfterTheUsersName) {
    AddTablePage({{"a"}});
    AddTablePage({{"b"}});
    ASSERT_EQ(Write(kSheetPerPage, u"Q[1]"), 0);
    // Names only: the model's tables of a reading with a grid per table are
    // not this writer's matter.
    auto r = testkit::python("import xlrd,sys; print(xlrd.open_workbook(sys.argv[1]).sheet_names())",
                             {output_}, false);
    EXPECT_EQ(r.output, "['Q_1_1', 'Q_1_2']\n");
}

TEST_F(XlsWriter, SummaryStreamsCarryTheDocumentsProperties) {
    cofif_build::Summary summary;
    summary.title = "Quarterly figures";
    summary.author = "Ann";
    summary.company = "Acme";
    builder_.set_summary(summary);
    AddTablePage({{"x"}});
    ASSERT_EQ(Write(0), 0);
    auto r = testkit::python(
        "import olefile,sys; m=olefile.OleFileIO(sys.argv[1]).get_metadata(); "
        "v=[m.title, m.author, m.subject, m.last_saved_by, m.company]; "
        "print('|'.join((x.decode() if isinstance(x, bytes) else x).rstrip(chr(0)) for x in v))",
        {output_}, false);
    EXPECT_EQ(r.output, "Quarterly figures|Ann| |Ann|Acme\n");
}

// A cell's formats as xlrd reads them: the font of its first run (set
// smaller where the page narrowed it, as a sheet cannot), its alignment
// (justified text stays justified) and its fill.
TEST_F(XlsWriter, CellFormatsCarryFontAlignmentFillAndBorders) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    cofif_build::Cell& first = table.add_cell(36, 36, 56, 116);
    first.background_rgb = 0xFF0000;
    cofif_build::RunStyle bold{font_, 14, c_style::kBold | c_style::kItalic, 0x0000FF};
    first.add_paragraph().add_text("Head", bold);
    cofif_build::ParagraphStyle justified;
    justified.justification = c_para::kJustified;
    cofif_build::RunStyle narrowed{font_, 10};
    narrowed.scaling = 9000;
    table.add_cell(36, 116, 56, 196).add_paragraph(justified).add_text("body", narrowed);
    table.add_cell_borders(9, 3, 0x00FF00);
    ASSERT_EQ(Write(kDrawBorders), 0);
    auto r = testkit::python(
        "import xlrd,sys\n"
        "b=xlrd.open_workbook(sys.argv[1], formatting_info=True); s=b.sheet_by_index(0)\n"
        "for c in range(2):\n"
        "  x=b.xf_list[s.cell_xf_index(0,c)]; f=b.font_list[x.font_index]\n"
        "  print(f.name, f.height, f.bold, f.weight, f.italic, f.colour_index,\n"
        "        x.alignment.hor_align, x.background.fill_pattern,\n"
        "        x.background.pattern_colour_index)\n",
        {output_});
    EXPECT_EQ(r.output, "Times 280 1 700 1 12 1 1 10\nTimes 180 0 400 0 8 5 0 9\n");
}

// A cell's annotation becomes a comment of the cell: a text box in the
// sheet's drawing, its OBJ and TXO records and a NOTE record, which xlrd
// and LibreOffice read.
TEST_F(XlsWriter, AnnotationsBecomeCellComments) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 116).add_paragraph().add_text("plain", cofif_build::RunStyle{font_, 10});
    cofif_build::AnnotationSpec spec;
    spec.text = "Check this figure";
    spec.author = u"Ann";
    spec.rect = {40, 120, 80, 220};
    table.add_cell(36, 116, 56, 196)
        .add_paragraph()
        .add_text("42", cofif_build::RunStyle{font_, 10})
        .add_annotation(spec);
    table.add_cell_borders();
    ASSERT_EQ(Write(0), 0);
    auto r = testkit::python(
        "import xlrd,sys\n"
        "s=xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
        "for k, n in sorted(s.cell_note_map.items()):\n"
        "  print(k, repr(n.text), n.author)\n",
        {output_});
    EXPECT_EQ(r.output, "(0, 1) 'Ann:\\nCheck this figure' Vorlanex\n");
    // LibreOffice takes the comment too.
    auto lo = LibreOfficeResave("xl/comments1.xml");
    EXPECT_NE(lo.output.find("Check this figure"), std::string::npos) << lo.output;
}

// A comment's box stands where the cell's annotations stand on the page:
// as wide as the widest and as tall as all of them together, from the
// topmost and leftmost, anchored on the table's grid.
TEST_F(XlsWriter, CommentBoxesStandAtTheirAnnotations) {
    struct Case {
        std::vector<::Rect> rects;
        const char* anchor;  // column, dx, row, dy of both corners
    } const cases[] = {
        {{{40, 120, 70, 220}}, "1 51 0 51 2 512 1 179"},
        // 100 x 20 and 60 x 10: a box 100 wide and 30 tall from (40, 120)
        {{{40, 120, 60, 220}, {66, 130, 76, 190}}, "1 51 0 51 2 512 1 179"},
        // without a rectangle: beside its cell
        {{{0, 0, 0, 0}}, "2 0 0 0 5 0 5 0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.anchor);
        cofif_build::CofifBuilder builder;
        const int font = builder.add_font("Times", 20);
        cofif_build::Table& table = builder.add_page().add_paragraph().add_table(36, 36);
        table.add_cell(36, 36, 56, 116).add_paragraph().add_text("a", cofif_build::RunStyle{font, 10});
        cofif_build::Paragraph& p =
            table.add_cell(36, 116, 56, 196).add_paragraph().add_text("b", cofif_build::RunStyle{font, 10});
        for (const ::Rect& rect : k.rects) {
            cofif_build::AnnotationSpec spec;
            spec.text = "note";
            spec.rect = rect;
            p.add_annotation(spec);
        }
        table.add_cell(56, 36, 76, 116).add_paragraph().add_text("c", cofif_build::RunStyle{font, 10});
        table.add_cell(56, 116, 76, 196).add_paragraph().add_text("d", cofif_build::RunStyle{font, 10});
        table.add_cell_borders();
        const testkit::WriterCall call{
            .output = &outputRef_, .open_fork = true, .conversion_options = 0x40000000};
        ASSERT_EQ(testkit::call_writer(builder, call, xls_write_filter), 0);
        // The last client anchor record: the comment's.
        auto r = testkit::python(
            "import olefile,struct,sys\n"
            "w=olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
            "i=w.rfind(bytes([0,0,0x10,0xF0,18,0,0,0]))\n"
            "print(' '.join(map(str, struct.unpack_from('<8H',w,i+10))))\n",
            {output_});
        EXPECT_EQ(r.output, std::string(k.anchor) + "\n");
    }
}

// A filled rectangle drawn in a cell becomes a shape of the sheet's
// drawing, anchored in that cell, which LibreOffice reads.
TEST_F(XlsWriter, ACellsDrawingBecomesASheetShape) {
    const std::string c =
        testkit::Container().add(nuvik::pci_kind::kRect, 40, 40, 52, 100, {testkit::fill(0xFF0000)}).str();
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 116)
        .add_paragraph()
        .add_text("box", cofif_build::RunStyle{font_, 10})
        .add_graphic(c, 60, 12, 40, 40);
    table.add_cell(36, 116, 56, 196).add_paragraph().add_text("next", cofif_build::RunStyle{font_, 10});
    table.add_cell_borders();
    ASSERT_EQ(Write(0), 0);
    const std::string cells = Read();
    EXPECT_NE(cells.find("1:box"), std::string::npos) << cells;
    auto lo = LibreOfficeResave("xl/drawings/drawing1.xml");
    EXPECT_NE(lo.output.find("prstGeom prst=\"rect\""), std::string::npos) << lo.output;
    EXPECT_NE(lo.output.find("ff0000"), std::string::npos) << lo.output;
}

// A picture drawn in a cell goes into the drawing group's picture store
// and is shown by a picture frame that names it.
TEST_F(XlsWriter, ACellsPictureIsStoredOnceAndShown) {
    // A small PNG held by the host, as the picture container hands it over.
    const std::string png = testkit::read_file(testkit::source_root() / "writers/xls/tests/data/dot.png");
    ASSERT_FALSE(png.empty());
    char** bytes = nullptr;
    ASSERT_EQ(cofif_ournewhandle(tv_host_callback, &bytes, static_cast<long>(png.size())), 0);
    std::memcpy(*bytes, png.data(), png.size());
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    nuvik::afs_pci_shape_header pic{};
    pic.kind = nuvik::pci_kind::kPicture;
    pic.subtype = 0x504E4766;  // 'PNGf'
    pic.SetEdges(40, 40, 52, 100);
    std::vector<uint8_t> slot(8);
    std::memcpy(slot.data(), &bytes, 8);
    nuvik::pci_append_shape(c, pic, {{0x1009, 1, slot}});
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 116)
        .add_paragraph()
        .add_text("pic", cofif_build::RunStyle{font_, 10})
        .add_graphic(std::string(c.begin(), c.end()), 60, 12, 40, 40);
    table.add_cell_borders();
    ASSERT_EQ(Write(0, nullptr, tv_host_callback, 1), 0);  // the picture's bytes are the writer's
    auto lo = LibreOfficeResave("");
    EXPECT_NE(lo.output.find("xl/media/image1.png"), std::string::npos) << lo.output;
}

// A text box drawn in a cell keeps its text (TXO and CONTINUE records).
TEST_F(XlsWriter, ACellsTextBoxKeepsItsText) {
    builder_.add_text_box().add_paragraph().add_run("boxed words", font_, 10);
    const std::string c = testkit::Container().text_box(40, 40, 52, 100).str();
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 116)
        .add_paragraph()
        .add_text("cell", cofif_build::RunStyle{font_, 10})
        .add_graphic(c, 60, 12, 40, 40);
    table.add_cell_borders();
    ASSERT_EQ(Write(0), 0);
    auto lo = LibreOfficeResave("xl/drawings/drawing1.xml");
    EXPECT_NE(lo.output.find("boxed words"), std::string::npos) << lo.output;
}

// A cell's tab reaches its paragraph's tab stop in spaces (counted in
// characters of the run's size: a stop at 72 points is column 13 for 11
// points), a tab past the stops stays a tab; a run in capitals shows
// capitals, one in small capitals keeps its letters.
TEST_F(XlsWriter, TabsReachTheirStopsAndCapitalsShow) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    cofif_build::ParagraphStyle stops;
    stops.tabs = {72 << 16};
    table.add_cell(36, 36, 56, 236)
        .add_paragraph(stops)
        .add_run("a\tb\tc", font_, 11)
        .add_run(" caps", font_, 11, c_style::kAllCaps)
        .add_run(" Small", font_, 11, c_style::kSmallCaps);
    table.add_cell(36, 236, 56, 336).add_paragraph().add_run("x\ty", font_, 11);
    table.add_cell_borders();
    ASSERT_EQ(Write(0), 0);
    EXPECT_EQ(Read(), "Sheet: 1:a            b\tc CAPS Small:General,1:x\ty:General\n");
}

// A cell's picture keeps its nested groups: each group a container of its
// own, framed by the bounds of what it draws (in eighths of a point), its
// members placed within it by child anchors and the outermost anchored on
// the grid; the picture's frame rectangle is no drawing, a rectangle that
// does not start where the group starts is, and a group left empty goes. Each shape has its OBJ record
// (a group's of type 0), and LibreOffice reads the groups as groups.
TEST_F(XlsWriter, NestedGroupsKeepTheirNesting) {
    using nuvik::pci_kind::kGroup;
    const auto shape = [](auto... a) { return nuvik::pci_shape(a...); };
    afs_pci_pen pen{};
    pen.width = nuvik::pci_pen_width(1);
    const std::vector<nuvik::pci_property> drawn = {{nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)}};
    std::vector<uint8_t> first, second, third;
    nuvik::pci_begin(first);
    nuvik::pci_append_shape(first, shape(kGroup, 40, 40, 56, 112, 3), {});
    nuvik::pci_append_shape(first, shape(nuvik::pci_kind::kRect, 40, 40, 56, 112), drawn);  // the frame
    nuvik::pci_append_shape(first, shape(nuvik::pci_kind::kEllipse, 42, 44, 50, 60), drawn);
    nuvik::pci_append_shape(first, shape(kGroup, 44, 64, 54, 110, 2), {});
    nuvik::pci_append_shape(first, shape(nuvik::pci_kind::kLine, 44, 64, 50, 80), drawn);
    nuvik::pci_append_shape(first, shape(nuvik::pci_kind::kRect, 48, 90, 54, 110), drawn);
    nuvik::pci_begin(second);
    nuvik::pci_append_shape(second, shape(kGroup, 40, 120, 52, 190, 2), {});
    nuvik::pci_append_shape(second, shape(nuvik::pci_kind::kRect, 44, 120, 52, 150), drawn);
    nuvik::pci_append_shape(second, shape(nuvik::pci_kind::kEllipse, 40, 160, 52, 190), drawn);
    // A picture of nothing but its frame: its group is dropped.
    nuvik::pci_begin(third);
    nuvik::pci_append_shape(third, shape(kGroup, 40, 192, 52, 194, 1), {});
    nuvik::pci_append_shape(third, shape(nuvik::pci_kind::kRect, 40, 192, 52, 194), drawn);
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 116)
        .add_paragraph()
        .add_text("a", cofif_build::RunStyle{font_, 10})
        .add_graphic(std::string(first.begin(), first.end()), 72, 16, 40, 40);
    table.add_cell(36, 116, 56, 196)
        .add_paragraph()
        .add_text("b", cofif_build::RunStyle{font_, 10})
        .add_graphic(std::string(second.begin(), second.end()), 70, 12, 40, 120)
        .add_graphic(std::string(third.begin(), third.end()), 2, 12, 40, 192);
    table.add_cell_borders();
    ASSERT_EQ(Write(0), 0);
    // The sheet's drawing as nested containers: [ ] a group's, { } a
    // shape's, holding the group frame (G left,top,right,bottom), the shape
    // (type:flags), its client anchor (C col,dx,row,dy of both corners) or
    // child anchor (H left,top,right,bottom); then the OBJ types in order.
    auto r = testkit::python(
        "import olefile,sys,struct\n"
        "w=olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
        "d=b''; objs=[]; last=0; sheet=False; a=0\n"
        "while a+4<=len(w):\n"
        "  t,l=struct.unpack_from('<HH',w,a); body=w[a+4:a+4+l]; a+=4+l\n"
        "  if t==0x809: sheet=struct.unpack_from('<H',body,2)[0]==0x10\n"
        "  if not sheet: continue\n"
        "  if t==0xEC or (t==0x3C and last==0xEC): d+=body; last=0xEC\n"
        "  elif t!=0x3C: last=t\n"
        "  if t==0x5D: objs.append(struct.unpack_from('<H',body,4)[0])\n"
        "def recs(a,b):\n"
        "  while a+8<=b:\n"
        "    vi,t,l=struct.unpack_from('<HHI',d,a); yield a+8,vi>>4,t,l; a+=8+l\n"
        "def shape(a,b):\n"
        "  out=[]\n"
        "  for o,i,t,l in recs(a,b):\n"
        "    if t==0xF009: out.append('G%d,%d,%d,%d'%struct.unpack_from('<4i',d,o))\n"
        "    if t==0xF00A: out.append('%d:%x'%(i,struct.unpack_from('<I',d,o+4)[0]))\n"
        "    if t==0xF00F: out.append('H%d,%d,%d,%d'%struct.unpack_from('<4i',d,o))\n"
        "    if t==0xF010: out.append('C'+','.join(map(str,struct.unpack_from('<8H',d,o+2))))\n"
        "  return ' '.join(out)\n"
        "def tree(a,b):\n"
        "  return ' '.join('['+tree(o,o+l)+']' if t==0xF003 else '{'+shape(o,o+l)+'}'\n"
        "                  for o,i,t,l in recs(a,b) if t in (0xF003,0xF004))\n"
        "print(tree(8,len(d)))\n"
        "print(' '.join(map(str,objs)))\n",
        {output_});
    ASSERT_TRUE(r.ok()) << r.output;
    // The first cell is 80 points wide and 20 high from (36, 36): the outer
    // group spans left 44, top 42, right 110, bottom 54.
    EXPECT_EQ(r.output,
              "[{G0,0,0,0 0:5} "
              "[{G352,336,880,432 0:201 C0,102,0,76,0,947,0,230} "
              "{3:a02 H352,336,480,400} "
              "[{G512,352,880,432 0:203 H512,352,880,432} "
              "{20:ac2 H512,352,640,400} "
              "{1:a02 H720,384,880,432}]] "
              "[{G960,320,1520,416 0:201 C1,51,0,51,1,947,0,204} "
              "{1:a02 H960,352,1200,416} "
              "{3:a02 H1280,320,1520,416}]]\n"
              "0 3 0 1 2 0 2 3\n");
    auto lo = LibreOfficeResave("xl/drawings/drawing1.xml");
    const std::string& xml = lo.output;
    size_t groups = 0;
    for (size_t at = xml.find("<xdr:grpSp>"); at != std::string::npos; at = xml.find("<xdr:grpSp>", at + 1))
        ++groups;
    EXPECT_EQ(groups, 3u) << xml;
    EXPECT_NE(xml.find("</xdr:grpSp></xdr:grpSp>"), std::string::npos) << xml;  // one within another
    EXPECT_NE(xml.find("prst=\"ellipse\""), std::string::npos) << xml;
}

// A cell's text box standing right of and below its table is anchored at
// the sheet column and row where it stands on the page (the grid's edges
// are page positions; the column beyond the table counts default widths),
// as the XLSX writer anchors it in the same document.
TEST_F(XlsWriter, DrawingsAreAnchoredAsTheXlsxWriterAnchorsThem) {
    struct Case {
        short top, left, bottom, right;
        int column, row;  // of the anchor's top left
    } const cases[] = {
        {60, 220, 90, 300, 2, 1},  // right of the table, in its second row
        {40, 100, 50, 150, 0, 0},  // inside its first column
        {50, 130, 66, 180, 1, 0},  // second column, first row
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.left);
        auto build = [&](cofif_build::CofifBuilder& b, int font) {
            b.add_text_box().add_paragraph().add_run("boxed", font, 10);
            const std::string c = testkit::Container().text_box(k.top, k.left, k.bottom, k.right).str();
            cofif_build::Table& table = b.add_page().add_paragraph().add_table(36, 36);
            table.add_cell(36, 36, 56, 116)
                .add_paragraph()
                .add_text("a", cofif_build::RunStyle{font, 10})
                .add_graphic(c, static_cast<short>(k.right - k.left), static_cast<short>(k.bottom - k.top),
                             k.top, k.left);
            table.add_cell(36, 116, 56, 196).add_paragraph().add_text("b", cofif_build::RunStyle{font, 10});
            table.add_cell(56, 36, 76, 116).add_paragraph().add_text("c", cofif_build::RunStyle{font, 10});
            table.add_cell(56, 116, 76, 196).add_paragraph().add_text("d", cofif_build::RunStyle{font, 10});
            table.add_cell_borders();
        };
        // Writes the document with a writer and reads the first anchor's
        // column and row from the output at `path`.
        auto anchorOf = [&](const testkit::WriterCall& call, long (*write)(c_cofifdata*), const char* reader,
                            const std::string& path) {
            cofif_build::CofifBuilder b;
            build(b, b.add_font("Times", 20));
            EXPECT_EQ(testkit::call_writer(b, call, write), 0);
            auto r = testkit::python(reader, {path});
            EXPECT_TRUE(r.ok()) << r.output;
            return r.output;
        };
        // The client anchor record's first column and row.
        const std::string xls = anchorOf(
            {.output = &outputRef_, .open_fork = true, .conversion_options = 0x40000000}, xls_write_filter,
            "import olefile,struct,sys\n"
            "w=olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
            "i=w.find(bytes([0,0,0x10,0xF0,18,0,0,0]))\n"
            "f,c1,dx1,r1=struct.unpack_from('<4H',w,i+8)\n"
            "print('%d,%d' % (c1,r1))\n",
            output_);
        EXPECT_EQ(xls, std::to_string(k.column) + "," + std::to_string(k.row) + "\n");
        const std::string xlsxPath = (folder_.path() / "twin.xlsx").string();
        FSRef xlsxRef{};
        ASSERT_TRUE(testkit::make_output(xlsxPath, "", &xlsxRef));
        const std::string xlsx = anchorOf(
            {.output = &xlsxRef, .resources = TVXLS_XLSX_RESOURCES, .conversion_options = 0x40000000},
            xlsx_write_filter,
            "import zipfile,re,sys\n"
            "d=zipfile.ZipFile(sys.argv[1]).read('xl/drawings/drawing1.xml').decode()\n"
            "m=re.search(r'<xdr:from><xdr:col>(\\d+)</xdr:col>.*?<xdr:row>(\\d+)</xdr:row>',d)\n"
            "print('%s,%s' % m.groups())\n",
            xlsxPath);
        EXPECT_EQ(xlsx, xls);
    }
}

// The sheet prints on the source's paper and margins, one page wide as the
// XLSX writer sets it, unless a drawing reaches past the page's text. A
// text box counts to where its lines end, short of the room the reader
// leaves past them.
TEST_F(XlsWriter, SheetsPrintOnePageWideOnTheSourcesPaper) {
    struct Case {
        short left, right;  // of the cell's drawing
        bool textBox;       // else a filled rectangle
        const char* setup;  // WSBOOL; margins; paper, scale, pages wide and tall, portrait and no-paper flags
    } const cases[] = {
        {100, 300, false, "0x5c1;1.0,0.5,0.5,0.75;9,100,1,0,0x0"},
        {700, 812, true, "0x5c1;1.0,0.5,0.5,0.75;9,100,1,0,0x0"},   // its lines end at 803.7
        {700, 812, false, "0x4c1;1.0,0.5,0.5,0.75;9,100,1,1,0x0"},  // past the right margin at 806
        {700, 830, true, "0x4c1;1.0,0.5,0.5,0.75;9,100,1,1,0x0"},   // its lines end at 820.4
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.right) + (k.textBox ? " text box" : " rectangle"));
        cofif_build::CofifBuilder b;
        const int font = b.add_font("Times", 20);
        b.set_page_size(842, 595);
        b.set_margins(36, 72, 54, 36);
        testkit::Container drawing;
        if (k.textBox) {
            b.add_text_box().add_paragraph().add_run("heading", font, 10);
            drawing.text_box(40, k.left, 52, k.right);
        } else {
            drawing.add(nuvik::pci_kind::kRect, 40, k.left, 52, k.right, {testkit::fill(0xFF0000)});
        }
        const std::string c = drawing.str();
        cofif_build::Table& table = b.add_page().add_paragraph().add_table(36, 36);
        table.add_cell(36, 36, 56, 116)
            .add_paragraph()
            .add_text("box", cofif_build::RunStyle{font, 10})
            .add_graphic(c, static_cast<short>(k.right - k.left), 12, 40, k.left);
        table.add_cell(36, 116, 56, 196).add_paragraph().add_text("next", cofif_build::RunStyle{font, 10});
        table.add_cell_borders();
        ASSERT_EQ(testkit::call_writer(
                      b, {.output = &outputRef_, .open_fork = true, .conversion_options = 0x40000000},
                      xls_write_filter),
                  0);
        auto r = testkit::python(
            "import olefile,struct,sys\n"
            "w=olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
            "i=w.rfind(b'\\x0b\\x02')\n"  // the worksheet's INDEX, then its records
            "recs={}\n"
            "while i+4<=len(w):\n"
            "  t,n=struct.unpack_from('<HH',w,i); recs.setdefault(t,w[i+4:i+4+n]); i+=4+n\n"
            "m=[struct.unpack('<d',recs[t])[0] for t in (0x26,0x27,0x28,0x29)]\n"
            "p,s,_,fw,fh,f=struct.unpack_from('<6H',recs[0xA1])\n"
            "print('%#x;%s;%d,%d,%d,%d,%#x' % (struct.unpack('<H',recs[0x81])[0], ','.join(map(str,m)),"
            " p,s,fw,fh,f&6))\n",
            {output_});
        EXPECT_EQ(r.output, std::string(k.setup) + "\n");
    }
    // LibreOffice reads the fit back (the last case's document does not fit).
    auto lo = LibreOfficeResave("xl/worksheets/sheet1.xml");
    EXPECT_NE(lo.output.find("<pageSetUpPr fitToPage=\"false\"/>"), std::string::npos) << lo.output;
    EXPECT_NE(lo.output.find("paperSize=\"9\""), std::string::npos) << lo.output;
    EXPECT_NE(lo.output.find("orientation=\"landscape\""), std::string::npos) << lo.output;
}

// A picture the host wrote to a file is stored from it, and the file is
// deleted once the workbook is written, also when the writing fails after
// the picture was read.
TEST_F(XlsWriter, PictureFilesGoHoweverTheWritingEnds) {
    const std::string png = testkit::read_file(testkit::source_root() / "writers/xls/tests/data/dot.png");
    const std::filesystem::path picture = folder_.path() / "picture.png";
    // Writes a document whose cell shows the picture file; -1: no failure.
    auto write = [&](long failAt) {
        std::ofstream(picture, std::ios::binary) << png;
        cofif_image_object_file_information info{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(picture.c_str()), &info.file, nullptr), noErr);
        info.count = 1;
        char** record = nullptr;
        EXPECT_EQ(cofif_ournewhandle(tv_host_callback, &record, sizeof info), 0);
        std::memcpy(*record, &info, sizeof info);
        std::vector<uint8_t> c, slot(8);
        std::memcpy(slot.data(), &record, 8);
        nuvik::pci_begin(c);
        nuvik::afs_pci_shape_header pic = nuvik::pci_shape(nuvik::pci_kind::kPicture, 40, 40, 52, 100);
        pic.subtype = 0x504E4766;  // 'PNGf'
        nuvik::pci_append_shape(c, pic, {{0x1018, 1, slot}});
        cofif_build::CofifBuilder b;
        const int font = b.add_font("Times", 20);
        cofif_build::Table& table = b.add_page().add_paragraph().add_table(36, 36);
        table.add_cell(36, 36, 56, 116)
            .add_paragraph()
            .add_text("pic\xE9", cofif_build::RunStyle{font, 10})
            .add_graphic(std::string(c.begin(), c.end()), 60, 12, 40, 40);
        testkit::host::reset();
        if (failAt > 0) testkit::host::fail_at(failAt);
        const testkit::WriterCall call{.output = &outputRef_,
                                       .open_fork = true,
                                       .callback = testkit::host::callback,
                                       .conversion_options = 0x40000000};
        const long result = testkit::call_writer(b, call, xls_write_filter);
        const long allocations = testkit::host::allocations();
        testkit::host::reset();
        // The writer took a copy of the file's record; this one stays ours.
        cofif_ourdisposehandle(tv_host_callback, &record);
        return std::make_pair(result, allocations);
    };
    const auto [written, allocations] = write(-1);
    ASSERT_EQ(written, 0);
    EXPECT_FALSE(std::filesystem::exists(picture));
    // The writer's last allocation is made after the picture was read (the
    // cell's text, not plain ASCII, goes through the host's converter then).
    EXPECT_EQ(write(allocations).first, testkit::kAllocationRefused);
    EXPECT_FALSE(std::filesystem::exists(picture));
}

// A host that refuses an allocation at any point ends the write with its
// code, leaves the output empty and no block behind.
TEST_F(XlsWriter, FailedAllocationsWriteNothing) {
    AddTablePage({{"Item", "12.5"}, {"Total", "007"}});
    cofif_build::AnnotationSpec spec;
    spec.text = "note";
    spec.author = u"Ann";
    builder_.add_page()
        .add_paragraph()
        .add_table(36, 36)
        .add_cell(36, 36, 56, 116)
        .add_paragraph()
        .add_text("x", cofif_build::RunStyle{font_, 10})
        .add_annotation(spec);
    const long needed = testkit::sweep_failed_allocations(
        [&] {
            std::ofstream(output_, std::ios::binary | std::ios::trunc);
            long r = Write(kNumberRecognition, u"Book", testkit::host::callback);
            if (r != 0) EXPECT_EQ(std::filesystem::file_size(output_), 0u) << "a failed write leaves nothing";
            return r;
        },
        [](long code, long) { EXPECT_NE(code, 0); });
    EXPECT_GT(needed, 10);  // the sweep went through the model and the texts
}

}  // namespace
