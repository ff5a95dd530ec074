// The workbook writer from a delivered document to the package in the
// output file: parts, sheets, their names and titles, the theme resource,
// and the failures that must leave the output as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "frame/engine_records.h"
#include "frame/host_memory.h"
#include "frame/host_selectors.h"
#include "frame/picture_records.h"
#include "frame/text_records.h"
#include "mac/errors.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "officemodel/CCellNumberFormat.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPageSetup.h"
#include "testkit/testkit.h"
#include "xlsx/ExcelFilter.h"
#include "xlsx/ExcelStyles.h"
#include "xlsx/ExcelWorkBook.h"
#include "xlsx/ExcelWorkSheet.h"

namespace {

constexpr uint32_t kSpreadsheetReading = 0x40000000;

// A shape's header at its page edges; a group's with its member count.
nuvik::afs_pci_shape_header ShapeHeader(uint16_t kind, double top, double left, double bottom, double right,
                                        int64_t members = 0) {
    nuvik::afs_pci_shape_header h{};
    h.kind = kind;
    h.SetEdges(top, left, bottom, right);
    h.child_count = members;
    return h;
}

// The properties of a shape drawn with a 1-point pen.
std::vector<nuvik::pci_property> Stroked() {
    nuvik::afs_pci_pen pen{};
    pen.width = nuvik::pci_pen_width(1);
    return {{nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)}};
}

class WorkBookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        output_ = (folder_.path() / "out.xlsx").string();
        ASSERT_TRUE(testkit::make_output(output_, "old", &outputRef_));
        font_ = builder_.add_font("Times", 20);
    }

    void AddTablePage(const std::vector<std::vector<std::string>>& rows) {
        testkit::add_table_page(builder_, rows, font_);
    }

    // With `pagesKept` set, runs the workbook on the read document cut to
    // that many pages instead of through the filter's entry.
    long Write(uint32_t conversionOptions = 0, uint32_t writeOptions = 0, const char16_t* baseName = nullptr,
               int pagesKept = -1) {
        const testkit::WriterCall call{.output = &outputRef_,
                                       .resources = TVXLSX_TEST_RESOURCES,
                                       .conversion_options = conversionOptions,
                                       .write_options = writeOptions,
                                       .base_name = baseName,
                                       .fail_after = failAfter_,
                                       .released = released_};
        if (pagesKept < 0) return testkit::call_writer(builder_, call, xlsx_write_filter);
        return testkit::call_writer(
            builder_, call, [pagesKept](c_cofifdata& data, filter_api_interface_io_rec& filter) {
                CDocument document;
                long result = document.ReadFromCofifToGeneralLayer(data, &filter, 0);
                while (result == 0 && document.m_pages.GetPageCount() > static_cast<unsigned>(pagesKept))
                    result = document.m_pages.RemoveLastPage();
                document.m_totalPages = document.m_pages.GetPageCount();
                CExcelWorkBook workbook;
                if (result == 0) result = workbook.Initialize(document);
                if (result == 0) result = workbook.BuildExcelWorkBook();
                if (result != 0) {
                    workbook.CleanUp();
                } else {
                    document.DisposeDocument();
                }
                return result;
            });
    }

    std::string Part(const std::string& name) { return testkit::zip_part(output_, name); }

    // Every cell openpyxl reads, one line per sheet: "title: A1=v; B1=v".
    std::string ReadCells() {
        return testkit::python(
                   "import openpyxl, sys\n"
                   "wb = openpyxl.load_workbook(sys.argv[1])\n"
                   "for ws in wb:\n"
                   "    print(ws.title + ': ' + '; '.join(c.coordinate + '=' + str(c.value) "
                   "for r in ws.iter_rows() for c in r if c.value is not None))",
                   {output_})
            .output;
    }

    // Each text in a row of its own, written as the converter asks (numbers
    // recognised, decimals kept as printed): what `print` (a print call on
    // the row's first cell, c) gives for each row.
    std::vector<std::string> FirstColumnRead(const std::vector<const char*>& texts,
                                             const std::string& print) {
        std::vector<std::vector<std::string>> rows;
        for (const char* text : texts) rows.push_back({text});
        AddTablePage(rows);
        const long written =
            Write(kSpreadsheetReading, xlsx_option::kNumberRecognition | number_option::kKeepNumberDecimals);
        EXPECT_EQ(written, 0);
        std::istringstream read(
            ReadActiveSheet("for r in ws.iter_rows():\n    c = r[0]\n    " + print).output);
        std::vector<std::string> lines;
        for (std::string line; std::getline(read, line);) lines.push_back(line);
        lines.resize(texts.size());
        return lines;
    }

    // What the script prints of the workbook's active sheet, which it has
    // as ws (openpyxl).
    testkit::CommandResult ReadActiveSheet(const std::string& script) {
        return testkit::python(
            "import openpyxl, sys\nws = openpyxl.load_workbook(sys.argv[1]).active\n" + script, {output_});
    }

    // The part is valid against the SpreadsheetML schema.
    void ExpectValid(const char* part) {
        const testkit::CommandResult valid = testkit::validate_xml(Part(part), "ooxml/sml.xsd");
        EXPECT_EQ(valid.status, 0) << part << ": " << valid.output;
    }

    // The drawing part is valid against the spreadsheet DrawingML schema.
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    void ExpectValidDrawing(const std::string& drawing) {
        const testkit::CommandResult valid =
            testkit::validate_xml(drawing, "ooxml/dml-spreadsheetDrawing.xsd");
        EXPECT_EQ(valid.status, 0) << valid.output;
    }

    // Every row of the first sheet states its height: the drawings are
    // anchored by rows counted at the heights the sheet states, which a
    // reader fitting a row to its text would change.
    void ExpectEveryRowStatesItsHeight() {
        const std::string sheet = Part("xl/worksheets/sheet1.xml");
        EXPECT_GT(Count(sheet, "<row "), 0u);
        EXPECT_EQ(Count(sheet, "<row "), Count(sheet, "\" customHeight=\"1\""));
        EXPECT_EQ(Count(sheet, "<row "), Count(sheet, " ht=\"")) << sheet;
    }

    // A page whose paragraph holds a group of one text box (the document's
    // first text-box area) at page (30, 200), 100 by 36 points; answers the
    // paragraph.
    cofif_build::Paragraph& AddTextBoxPage() {
        const std::string c =
            testkit::Container().group(100, 36, 130, 236, 1).text_box(100, 36, 130, 236).str();
        cofif_build::Paragraph& paragraph = builder_.add_page().add_paragraph();
        paragraph.add_graphic(c, 30, 200, 100, 36);
        return paragraph;
    }

    // The folder holds only the output: no working folder or archive stays.
    bool OnlyOutputLeft() {
        return testkit::run("ls -A " + testkit::quote(folder_.path().string())).output == "out.xlsx\n";
    }

    testkit::HostScope host_;
    cofif_build::CofifBuilder builder_{testkit::host::callback};
    testkit::TempDir folder_{"xlsx_filter"};
    std::string output_;
    FSRef outputRef_{};
    int font_ = 0;
    long released_ = 0;    // host blocks of the document that the writer releases
    long failAfter_ = -1;  // >= 0: the host refuses allocations after that many
};

TEST_F(WorkBookTest, OnePageTableBecomesCellsOfOneSheet) {
    AddTablePage({{"Item", "Count"}, {"Bolts & nuts", ""}, {"<b>", "x"}});
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(testkit::read_file(output_).substr(0, 2), "PK");
    EXPECT_EQ(ReadCells(), "sheet1: A1=Item; B1=Count; A2=Bolts & nuts; A3=<b>; B3=x\n");
    const std::string rels = Part("xl/_rels/workbook.xml.rels");
    // Styles first, then the sheet, the shared strings and the theme.
    const size_t styles = rels.find("Id=\"rId1\""), sheet = rels.find("Id=\"rId2\""),
                 strings = rels.find("Id=\"rId3\""), theme = rels.find("Id=\"rId4\"");
    ASSERT_NE(theme, std::string::npos) << rels;
    EXPECT_LT(styles, sheet);
    EXPECT_NE(rels.find("worksheets/sheet1.xml", sheet), std::string::npos);
    EXPECT_NE(rels.find("sharedStrings.xml", strings), std::string::npos);
    EXPECT_NE(rels.find("theme/theme1.xml", theme), std::string::npos);
    EXPECT_NE(Part("xl/sharedStrings.xml").find("count=\"5\" uniqueCount=\"5\""), std::string::npos);
    EXPECT_TRUE(OnlyOutputLeft());
}

// A cell spanning two columns is one merged cell; the next row keeps its
// two cells.
TEST_F(WorkBookTest, CellSpanningColumnsIsMerged) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 196).add_paragraph().add_text("Title", cofif_build::RunStyle{font_, 10});
    table.add_cell(56, 36, 76, 116).add_paragraph().add_text("a", cofif_build::RunStyle{font_, 10});
    table.add_cell(56, 116, 76, 196).add_paragraph().add_text("b", cofif_build::RunStyle{font_, 10});
    table.add_cell_borders();
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(ReadCells(), "sheet1: A1=Title; A2=a; B2=b\n");
    ExpectValid("xl/worksheets/sheet1.xml");
    EXPECT_NE(Part("xl/worksheets/sheet1.xml").find("<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/>"),
              std::string::npos)
        << Part("xl/worksheets/sheet1.xml");
}

// A row without a cell in its first column keeps its cells in their own
// columns, and a cell spanning two rows is merged down.
TEST_F(WorkBookTest, CellsStandInTheirOwnColumnsAndRows) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    const cofif_build::RunStyle style{font_, 10};
    table.add_cell(36, 36, 76, 116).add_paragraph().add_text("tall", style);
    table.add_cell(36, 116, 56, 196).add_paragraph().add_text("b", style);
    table.add_cell(36, 196, 56, 276).add_paragraph().add_text("c", style);
    table.add_cell(56, 196, 76, 276).add_paragraph().add_text("d", style);
    table.add_cell_borders();
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(ReadCells(), "sheet1: A1=tall; B1=b; C1=c; C2=d\n");
    const std::string sheet = Part("xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<mergeCell ref=\"A1:A2\"/>"), std::string::npos) << sheet;
    ExpectValid("xl/worksheets/sheet1.xml");
}

// A cell's note becomes its comment, under its author, shown by a note
// shape of the sheet's VML drawing.
TEST_F(WorkBookTest, NotesBecomeCellComments) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 116).add_paragraph().add_text("plain", cofif_build::RunStyle{font_, 10});
    cofif_build::AnnotationSpec spec;
    spec.text = "Check <this> & that";
    spec.author = u"Ann";
    spec.rect = {40, 120, 80, 220};
    table.add_cell(36, 116, 56, 196)
        .add_paragraph()
        .add_text("42", cofif_build::RunStyle{font_, 10})
        .add_annotation(spec);
    table.add_cell_borders();
    ASSERT_EQ(Write(), 0);
    const testkit::CommandResult read = ReadActiveSheet(
        "for r in ws.iter_rows():\n"
        "    for c in r:\n"
        "        if c.comment: print(c.coordinate, repr(c.comment.text), c.comment.author)");
    EXPECT_EQ(read.output, "B1 'Ann:\\nCheck <this> & that' Ann\n");
    EXPECT_NE(Part("xl/worksheets/sheet1.xml").find("<legacyDrawing r:id=\"rId2\"/>"), std::string::npos);
    EXPECT_NE(Part("xl/drawings/vmlDrawing1.vml").find("<x:Row>0</x:Row><x:Column>1</x:Column>"),
              std::string::npos);
    ExpectValid("xl/worksheets/sheet1.xml");
    ExpectValid("xl/comments1.xml");
}

// A cell's style runs stay runs of its shared string, each with its own
// font, size, colour and attributes; a literal "_x0041_" is not read back
// as an escaped character.
TEST_F(WorkBookTest, CellTextKeepsItsRuns) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 196)
        .add_paragraph()
        .add_text("Total", cofif_build::RunStyle{font_, 12, c_style::kBold, 0xFF0000})
        .add_text(" due _x0041_",
                  cofif_build::RunStyle{font_, 10, c_style::kItalic | c_style::kStrikeThrough});
    table.add_cell_borders();
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(ReadCells(), "sheet1: A1=Total due _x0041_\n");
    const std::string strings = Part("xl/sharedStrings.xml");
    EXPECT_NE(strings.find("<si><r><rPr><b/><sz val=\"12\"/><color rgb=\"FFFF0000\"/><rFont val=\"Times\"/>"),
              std::string::npos)
        << strings;
    EXPECT_NE(strings.find("<rPr><i/><strike/><sz val=\"10\"/>"), std::string::npos) << strings;
    EXPECT_NE(strings.find("<t> due _x005F_x0041_</t></r></si>"), std::string::npos) << strings;
    ExpectValid("xl/sharedStrings.xml");
}

// A run narrowed to the page's lines (a face the system lacks, set in a
// wider one) is set that much smaller: a sheet cannot narrow letters, and
// a figure at its full size would overrun its column and show as "###".
TEST_F(WorkBookTest, ANarrowedRunIsSetSmaller) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    cofif_build::RunStyle narrowed{font_, 11};
    narrowed.scaling = 9000;
    table.add_cell(36, 36, 56, 96).add_paragraph().add_text("47,824,589", narrowed);
    table.add_cell_borders();
    ASSERT_EQ(Write(), 0);
    const std::string styles = Part("xl/styles.xml");
    EXPECT_NE(styles.find("<sz val=\"9.9\"/>"), std::string::npos) << styles;
    EXPECT_EQ(styles.find("<sz val=\"11\"/>"), std::string::npos) << styles;
}

TEST_F(WorkBookTest, SymbolFontTextStandsAsThatFacesPrivateCharacters) {
    // The symbol font's bytes are its codes (0xB7 its bullet, 'a' its
    // alpha), not Roman text: they were a summation sign and an a.
    const int symbol = builder_.add_font("Symbol", 8);
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 196).add_paragraph().add_run("x ", font_, 10).add_run("\xB7\x61", symbol, 10);
    table.add_cell_borders();
    ASSERT_EQ(Write(), 0);
    const std::string strings = Part("xl/sharedStrings.xml");
    EXPECT_NE(strings.find("<rFont val=\"Symbol\"/><charset val=\"2\"/>"), std::string::npos) << strings;
    EXPECT_NE(strings.find("<t>\xEF\x82\xB7\xEF\x81\xA1</t>"), std::string::npos) << strings;
    ExpectValid("xl/sharedStrings.xml");
}

// The sheet's margins are the document's; the cells the reader marks as
// the running head and foot also become the sheet's header and footer,
// each run with its size, font and attributes.
TEST_F(WorkBookTest, MarginsHeaderAndFooterOfTheSheet) {
    builder_.set_margins(54, 72, 90, 36);
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    cofif_build::Cell& head = table.add_cell(36, 36, 56, 196);
    head.header_footer_hint = 1;
    head.add_paragraph().add_text("Report & summary", cofif_build::RunStyle{font_, 12, c_style::kBold});
    table.add_cell(56, 36, 76, 196).add_paragraph().add_text("body", cofif_build::RunStyle{font_, 10});
    cofif_build::Cell& foot = table.add_cell(76, 36, 96, 196);
    foot.header_footer_hint = 2;
    foot.add_paragraph().add_text("Page end", cofif_build::RunStyle{font_, 8, c_style::kItalic, 0x0000FF});
    table.add_cell_borders();
    ASSERT_EQ(Write(), 0);
    const std::string sheet = Part("xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<pageMargins left=\"1\" right=\"0.5\" top=\"0.75\" bottom=\"1.25\" header=\"0\" "
                         "footer=\"0\"/>"),
              std::string::npos)
        << sheet;
    // The paper and the fit go with the margins, where the schema has them.
    EXPECT_NE(sheet.find("footer=\"0\"/><pageSetup paperSize=\"1\" orientation=\"portrait\" fitToWidth=\"1\" "
                         "fitToHeight=\"0\"/>"),
              std::string::npos);
    EXPECT_NE(sheet.find("<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><sheetViews>"), std::string::npos);
    ExpectValid("xl/worksheets/sheet1.xml");
    const testkit::CommandResult read = ReadActiveSheet(
        "h, f = ws.oddHeader.left, ws.oddFooter.left\n"
        "print(repr(h.text), h.size, h.font, '|', repr(f.text), f.size, f.font, f.color)");
    EXPECT_EQ(read.output, "'Report && summary ' 12 Times,Bold | 'Page end ' 8 Times,Italic 0000FF\n")
        << sheet;
    // The cells stay cells of the grid too.
    EXPECT_EQ(ReadCells(), "sheet1: A1=Report & summary; A2=body; A3=Page end\n");
}

// A page without a table keeps its text: one row a line, below the rows of
// the page before.
TEST_F(WorkBookTest, PageWithoutTableGivesItsLinesAsCells) {
    AddTablePage({{"a"}});
    cofif_build::Page& page = builder_.add_page();
    page.add_paragraph().add_text("First line", cofif_build::RunStyle{font_, 10});
    page.add_paragraph().add_text("Caf\u00e9 & more", cofif_build::RunStyle{font_, 10});
    ASSERT_EQ(Write(), 0);
    // The table's one row, four rows between the pages, then the lines.
    EXPECT_EQ(ReadCells(), "sheet1: A1=a; A6=First line; A7=Caf\u00e9 & more\n");
    ExpectEveryRowStatesItsHeight();
}

// With number recognition on, numbers reach the reader as numbers, and
// texts that only look like numbers stay text.
TEST_F(WorkBookTest, RecognisedNumbersAreNumbersAndTheRestStaysText) {
    AddTablePage({{"1,234", "007"},
                  {"12.5%", "555-0100"},
                  {"3.25", "31/02/2024"},
                  {"+14", "+2.5%"},
                  {"(0.0)", "(1.5)"}});
    ASSERT_EQ(Write(kSpreadsheetReading, xlsx_option::kNumberRecognition), 0);
    const testkit::CommandResult types = ReadActiveSheet(
        "print('; '.join(c.coordinate + '=' + c.data_type + ':' + str(c.value) "
        "for r in ws.iter_rows() for c in r if c.value is not None))");
    EXPECT_EQ(
        types.output,
        "A1=n:1234; B1=s:007; A2=n:0.125; B2=s:555-0100; A3=n:3.25; B3=s:31/02/2024; A4=n:14; B4=n:0.025; "
        "A5=n:-0.0; B5=n:-1.5\n");
    // A number printed with its plus sign keeps it on show, and so does a
    // zero printed in brackets.
    const testkit::CommandResult signs = ReadActiveSheet(
        "print(ws['A4'].number_format, ws['B4'].number_format, ws['A5'].number_format, "
        "ws['B5'].number_format)");
    EXPECT_EQ(signs.output, "+0;-0 +0.0%;-0.0% 0_);\\(0\\);\\(0\\) 0_);\\(0\\)\n") << Part("xl/styles.xml");
    // Each number shows in its format: the cell's format names it.
    const testkit::CommandResult formats = ReadActiveSheet("print(ws['A2'].number_format)");
    EXPECT_EQ(formats.output.find("%") != std::string::npos, true) << formats.output << Part("xl/styles.xml");
    ExpectValid("xl/styles.xml");
    ExpectValid("xl/worksheets/sheet1.xml");
}

// Amounts in accounting form (losses in brackets, percentages, a currency
// sign set apart) are numbers whose format shows them as printed.
TEST_F(WorkBookTest, AmountsInAccountingFormAreNumbersShownAsPrinted) {
    struct Case {
        const char* text;
        const char* value;  // as the reader takes it
        const char* shows;  // in the cell's format
    };
    const Case cases[] = {
        {"(12.5%)", "-0.125", "0.0%_);\\(0.0%\\)"},
        {"(3%)", "-0.03", "0%_);\\(0%\\)"},
        {"(1,234.00)", "-1234", "#,##0.00_);\\(#,##0.00\\)"},
        {"$ 1,234", "1234", "$"},
    };
    std::vector<const char*> texts;
    for (const Case& c : cases) texts.push_back(c.text);
    const std::vector<std::string> read =
        FirstColumnRead(texts,
                        "print(c.data_type, float(c.value) if c.data_type == 'n' else c.value, "
                        "c.number_format)");
    for (size_t k = 0; k < texts.size(); ++k) {
        const Case& c = cases[k];
        std::istringstream line(read[k]);
        std::string type, value, format;
        line >> type >> value;
        std::getline(line, format);
        EXPECT_EQ(type, "n") << c.text;
        EXPECT_DOUBLE_EQ(std::strtod(value.c_str(), nullptr), std::strtod(c.value, nullptr)) << c.text;
        EXPECT_NE(format.find(c.shows), std::string::npos) << c.text << ": " << format;
    }
    ExpectValid("xl/styles.xml");
}

// Times keep the form they are printed in, and what would come back as
// another value stays text: a score, a time with a short or impossible
// field, a number longer than a sheet keeps, a slip in its groups.
TEST_F(WorkBookTest, TimesAndLongNumbersReadBackAsPrinted) {
    struct Case {
        const char* text;
        const char* read;  // type and value as openpyxl reads them, and the format
    };
    const Case cases[] = {
        {"07:05", "d 07:05:00 hh:mm;@"},
        {"7:05", "d 07:05:00 h:mm;@"},
        {"18:40:15", "d 18:40:15 h:mm:ss;@"},
        {"7:5", "s 7:5 General"},
        {"3:1", "s 3:1 General"},
        {"7:65", "s 7:65 General"},
        {"0042", "s 0042 General"},
        {"12345678901234567890", "s 12345678901234567890 General"},
        {"1,234,5", "s 1,234,5 General"},
        {"1,234.50", "n 1234.5 #,##0.00"},
        {"-3.2", "n -3.2 0.0"},
        {"12 %", "n 0.12 0 %"},  // its space shows
    };
    std::vector<const char*> texts;
    for (const Case& c : cases) texts.push_back(c.text);
    const std::vector<std::string> read =
        FirstColumnRead(texts, "print(c.data_type, c.value, c.number_format)");
    for (size_t k = 0; k < texts.size(); ++k) {
        const Case& c = cases[k];
        const std::string& line = read[k];
        EXPECT_EQ(line, c.read) << c.text;
    }
    ExpectValid("xl/styles.xml");
}

// With borders and shading on, each cell shows its ruled sides, the font
// of its text and its alignment; the columns take the table's widths.
TEST_F(WorkBookTest, CellsKeepBordersFontsAlignmentAndWidths) {
    AddTablePage({{"Item", "Count"}, {"Bolts", "12"}});
    ASSERT_EQ(Write(kSpreadsheetReading, xlsx_style_option::kBordersAndShading), 0);
    const testkit::CommandResult read = ReadActiveSheet(
        "c = ws['A1']\n"
        "print(c.border.left.style, c.border.top.style, c.font.name, c.font.sz, c.alignment.wrap_text,"
        " round(ws.column_dimensions['A'].width, 2))");
    // 80 points are 15.24 digits of the default font.
    EXPECT_EQ(read.output, "thin thin Times 10.0 True 15.24\n") << Part("xl/styles.xml");
    ExpectValid("xl/styles.xml");
    ExpectValid("xl/worksheets/sheet1.xml");
}

// A double rule under a table's total row stays a double line of the
// cells above it, whatever its width; the other rules keep their weights.
TEST_F(WorkBookTest, ADoubleRuleUnderATotalStaysDouble) {
    constexpr unsigned char kSingle = 1, kDouble = 3;
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    const cofif_build::RunStyle style{font_, 10};
    table.add_cell(36, 36, 56, 116).add_paragraph().add_text("Item", style);
    table.add_cell(36, 116, 56, 196).add_paragraph().add_text("Cost", style);
    table.add_cell(56, 36, 76, 116).add_paragraph().add_text("Total", style);
    table.add_cell(56, 116, 76, 196).add_paragraph().add_text("12", style);
    table.add_border(36, 76, 116, 76, kDouble, 0, 0, 75);
    table.add_border(116, 76, 196, 76, kDouble, 3, 0);
    table.add_border(36, 56, 116, 56, kSingle, 2, 0);
    table.add_cell_borders();
    ASSERT_EQ(Write(kSpreadsheetReading, xlsx_style_option::kBordersAndShading), 0);
    const testkit::CommandResult read = ReadActiveSheet(
        "print(ws['A2'].border.bottom.style, ws['B2'].border.bottom.style, ws['A1'].border.bottom.style,"
        " ws['A1'].border.top.style)");
    EXPECT_EQ(read.output, "double double medium thin\n") << Part("xl/styles.xml");
    ExpectValid("xl/styles.xml");
}

// Text outside the tables is not lost: a text box of the page becomes a
// text box of the sheet's drawing, anchored in the rows above the table.
TEST_F(WorkBookTest, TextOutsideTablesBecomesTextBoxesOfTheDrawing) {
    // Three runs of the model, the first two the same in a drawing (letter
    // spacing is not written there).
    cofif_build::RunStyle spaced{font_, 14};
    spaced.char_spacing = 1;
    cofif_build::RunStyle bold{font_, 14, c_style::kBold, 0x1F4E79};
    cofif_build::Area& area = builder_.add_text_box();
    area.add_paragraph()
        .add_text("Heading & ", cofif_build::RunStyle{font_, 14})
        .add_text("<notes>", spaced)
        .add_text(" now", bold);
    area.add_paragraph().add_text("\u6f22\u5b57", cofif_build::RunStyle{font_, 14});
    cofif_build::Table& table = AddTextBoxPage().add_table(36, 150);
    table.add_cell(150, 36, 170, 116).add_paragraph().add_text("cell", cofif_build::RunStyle{font_, 10});
    table.add_cell_borders();
    ASSERT_EQ(Write(kSpreadsheetReading), 0);
    const std::string drawing = Part("xl/drawings/drawing1.xml");
    // Black, the box's own text colour, and a Roman face's character set
    // are left unsaid, the size and face of the box's first run are said
    // once in its list style, and the paragraph's end carries only what
    // its size and style add.
    EXPECT_NE(drawing.find(
                  "<a:lstStyle><a:lvl1pPr><a:defRPr sz=\"1400\"><a:latin typeface=\"Times\"/></a:defRPr>"
                  "</a:lvl1pPr></a:lstStyle><a:p><a:r><a:rPr/><a:t>Heading &#38; &#60;notes&#62;</a:t></a:r>"
                  "<a:r><a:rPr b=\"1\"><a:solidFill><a:srgbClr val=\"1F4E79\"/></a:solidFill></a:rPr><a:t> "
                  "now</a:t></a:r><a:endParaRPr b=\"1\"/></a:p>"),
              std::string::npos)
        << drawing;
    EXPECT_NE(drawing.find("sz=\"1400\""), std::string::npos) << drawing;
    // Latin text names its face once, not again for the other scripts.
    EXPECT_NE(drawing.find("<a:latin typeface="), std::string::npos) << drawing;
    // Chinese text names it for every script.
    EXPECT_EQ(Count(drawing, "<a:ea "), 1u) << drawing;
    EXPECT_NE(Part("xl/worksheets/_rels/sheet1.xml.rels").find("../drawings/drawing1.xml"),
              std::string::npos);
    EXPECT_NE(Part("xl/worksheets/sheet1.xml").find("<drawing r:id=\"rId1\"/>"), std::string::npos);
    // The box stands above the table: the table's cell is below its rows.
    EXPECT_EQ(ReadCells(), "sheet1: A5=cell\n");
    // It reaches past the page's text (left of the margin): the print is
    // not fitted to the page, which would shrink it for the box.
    EXPECT_EQ(Part("xl/worksheets/sheet1.xml").find("fitTo"), std::string::npos);
    ExpectValid("xl/worksheets/sheet1.xml");
    ExpectValidDrawing(drawing);
}

// A heading set flush with the right margin becomes a text box a little
// wider than its lines, its room past the margin: the sheet of tables still
// prints one page wide. A box reaching farther past the margin than that
// room, or past the left margin, keeps the print at its size.
struct TextBoxFitCase {
    const char* name;
    double left, right;
    bool fit;
};

void PrintTo(const TextBoxFitCase& c, std::ostream* os) { *os << c.name; }

class TextBoxFitTest : public WorkBookTest, public ::testing::WithParamInterface<TextBoxFitCase> {};

TEST_P(TextBoxFitTest, ATextBoxsRoomPastTheMarginKeepsThePrintOnePageWide) {
    const TextBoxFitCase& c = GetParam();
    builder_.set_margins(36, 36, 36, 36);
    builder_.add_text_box().add_paragraph().add_text("INVOICE", cofif_build::RunStyle{font_, 20});
    cofif_build::Paragraph& paragraph = builder_.add_page().add_paragraph();
    paragraph.add_graphic(
        testkit::Container().group(40, c.left, 70, c.right, 1).text_box(40, c.left, 70, c.right).str(),
        short(c.right - c.left), 30, 40, short(c.left));
    cofif_build::Table& table = paragraph.add_table(36, 150);
    table.add_cell(150, 36, 170, 576).add_paragraph().add_text("cell", cofif_build::RunStyle{font_, 10});
    table.add_cell_borders();
    ASSERT_EQ(Write(kSpreadsheetReading), 0);
    const std::string sheet = Part("xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet.find("<pageSetUpPr fitToPage=\"1\"/>") != std::string::npos, c.fit) << sheet;
}

INSTANTIATE_TEST_SUITE_P(Boxes, TextBoxFitTest,
                         ::testing::Values(TextBoxFitCase{"LinesEndAtTheRightMargin", 400, 586, true},
                                           TextBoxFitCase{"WellPastTheRightMargin", 400, 620, false},
                                           TextBoxFitCase{"LeftOfTheMargin", 20, 300, false}),
                         [](const ::testing::TestParamInfo<TextBoxFitCase>& info) {
                             return info.param.name;
                         });

// A line the source ended inside a box's paragraph (a line feed) ends with
// a line break under the run's properties, and the box keeps its lines
// unwrapped; no text keeps the control character.
TEST_F(WorkBookTest, LineFeedsInATextBoxBecomeLineBreaks) {
    builder_.add_text_box().add_paragraph().add_text("first line\nsecond", cofif_build::RunStyle{font_, 14});
    AddTextBoxPage();
    ASSERT_EQ(Write(kSpreadsheetReading), 0);
    const std::string drawing = Part("xl/drawings/drawing1.xml");
    const std::string props = "<a:rPr/>";
    EXPECT_NE(drawing.find("<a:t>first line</a:t></a:r><a:br>" + props + "</a:br><a:r>" + props +
                           "<a:t>second</a:t></a:r>"),
              std::string::npos)
        << drawing;
    EXPECT_NE(drawing.find("wrap=\"none\""), std::string::npos) << drawing;
    EXPECT_EQ(drawing.find("line\n"), std::string::npos) << drawing;
    ExpectValidDrawing(drawing);
    // A sheet without a table keeps its size in print: no fit to the page.
    const std::string sheet = Part("xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet.find("fitTo"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<pageSetup paperSize=\"1\" orientation=\"portrait\"/>"), std::string::npos)
        << sheet;
}

// Groups nested in a picture are groups of the drawing, at any depth: one
// anchor for the outermost, each group's child frame its own frame so that
// its members keep their sheet places. A group with nothing to draw is left
// out; a form control inside a group is still a control.
TEST_F(WorkBookTest, NestedGroupsBecomeGroupsOfTheDrawing) {
    const std::vector<nuvik::pci_property> stroked = Stroked();
    afs_pci_intractiveform_info field{};
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    const uint16_t group = nuvik::pci_kind::kGroup;
    nuvik::pci_append_shape(c, ShapeHeader(group, 200, 36, 300, 336, 4), {});
    nuvik::pci_append_shape(c, ShapeHeader(group, 200, 36, 260, 200, 3), {});  // outer
    nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kRect, 200, 36, 220, 100), stroked);
    nuvik::pci_append_shape(c, ShapeHeader(group, 230, 100, 260, 200, 1), {});  // inner
    nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kEllipse, 230, 100, 260, 200), stroked);
    nuvik::pci_append_shape(c, ShapeHeader(23, 200, 120, 220, 180),
                            {{pci_layout::kFormField, 1, nuvik::pci_record_bytes(field)}});
    nuvik::pci_append_shape(c, ShapeHeader(group, 270, 36, 280, 60, 1), {});  // nothing to draw
    nuvik::pci_append_shape(c, ShapeHeader(99, 270, 36, 280, 60), {});
    nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kLine, 290, 36, 290, 336), stroked);
    builder_.add_page().add_paragraph().add_graphic(std::string(c.begin(), c.end()), 300, 100, 200, 36);
    ASSERT_EQ(Write(kSpreadsheetReading), 0);
    const std::string drawing = Part("xl/drawings/drawing1.xml");
    const auto count = [&](const std::string& what) { return Count(drawing, what); };
    EXPECT_EQ(count("<xdr:oneCellAnchor>"), 2u) << drawing;  // the outer group and the line
    EXPECT_EQ(count("<xdr:grpSp>"), 2u) << drawing;
    EXPECT_EQ(count("<xdr:sp>"), 3u) << drawing;
    // The outer group holds the rectangle and the inner group, which holds
    // the ellipse, each with its frame as its child frame.
    const size_t outer = drawing.find("<xdr:grpSp>");
    const size_t inner = drawing.find("<xdr:grpSp>", outer + 1);
    ASSERT_NE(inner, std::string::npos);
    EXPECT_LT(drawing.find("prst=\"rect\"", outer), inner);
    EXPECT_LT(inner, drawing.find("prst=\"ellipse\""));
    EXPECT_LT(drawing.find("prst=\"ellipse\""), drawing.find("</xdr:grpSp></xdr:grpSp>"));
    for (size_t at = drawing.find("<xdr:grpSpPr>"); at != std::string::npos;
         at = drawing.find("<xdr:grpSpPr>", at + 1)) {
        const std::string frame = drawing.substr(at, drawing.find("</xdr:grpSpPr>", at) - at);
        const auto value = [&](const std::string& element) {
            const size_t from = frame.find(element) + element.size();
            return frame.substr(from, frame.find("/>", from) - from);
        };
        EXPECT_EQ(value("<a:off"), value("<a:chOff")) << frame;
        EXPECT_EQ(value("<a:ext"), value("<a:chExt")) << frame;
    }
    // Every shape has an id of its own.
    std::vector<std::string> ids;
    for (size_t at = drawing.find("<xdr:cNvPr id=\""); at != std::string::npos;
         at = drawing.find("<xdr:cNvPr id=\"", at + 1))
        ids.push_back(drawing.substr(at + 15, drawing.find('"', at + 15) - at - 15));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_NE(Part("xl/drawings/vmlDrawing1.vml").find("ObjectType=\"Edit\""), std::string::npos);
    EXPECT_EQ(ReadCells(), "sheet1: \n");  // openpyxl loads the workbook
    ExpectValidDrawing(drawing);
}

// A page's drawings stand in the sheet's drawing as shapes with their
// geometry, fill and line; the rules and shading inside a table are the
// cells' own borders and fills and are not drawn again over them.
TEST_F(WorkBookTest, DrawnShapesBecomeShapesOfTheDrawing) {
    using nuvik::afs_pci_shape_header;
    auto shape = [](uint16_t kind, double top, double left, double bottom, double right) {
        afs_pci_shape_header h{};
        h.kind = kind;
        h.SetEdges(top, left, bottom, right);
        return h;
    };
    nuvik::afs_pci_fill fill{};
    fill.colour = nuvik::pci_rgb(0xFF0000);
    nuvik::afs_pci_pen pen{};
    pen.width = nuvik::pci_pen_width(2);
    pen.colour = nuvik::pci_rgb(0x0000FF);
    const std::vector<nuvik::pci_property> painted = {
        {nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)},
        {nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)}};
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    afs_pci_shape_header group = shape(nuvik::pci_kind::kGroup, 200, 36, 300, 336);
    group.child_count = 4;
    nuvik::pci_append_shape(c, group, {});
    nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kRect, 200, 36, 300, 336), {});  // the graphic's frame
    nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kRect, 200, 36, 240, 136), painted);
    nuvik::pci_append_shape(c, shape(nuvik::pci_kind::kEllipse, 250, 150, 300, 250), painted);
    afs_pci_shape_header rising = shape(nuvik::pci_kind::kLine, 200, 260, 300, 336);
    rising.kind_parameter = 1;
    nuvik::pci_append_shape(c, rising, {{nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)}});
    // A shaded band inside the table below, another running on past it (a
    // band behind a row to the page's edge) and a frame round it, drawn
    // with its pen alone.
    std::vector<uint8_t> band;
    nuvik::pci_begin(band);
    nuvik::pci_append_shape(band, shape(nuvik::pci_kind::kRect, 36, 36, 56, 196), painted);
    nuvik::pci_append_shape(band, shape(nuvik::pci_kind::kRect, 40, 20, 52, 400), painted);
    nuvik::pci_append_shape(band, shape(nuvik::pci_kind::kRect, 36, 30, 56, 202), Stroked());
    cofif_build::Paragraph& paragraph = builder_.add_page().add_paragraph();
    paragraph.add_graphic(std::string(c.begin(), c.end()), 300, 100, 200, 36);
    paragraph.add_graphic(std::string(band.begin(), band.end()), 160, 20, 36, 36);
    cofif_build::Table& table = paragraph.add_table(36, 36);
    table.add_cell(36, 36, 56, 196).add_paragraph().add_text("shaded", cofif_build::RunStyle{font_, 10});
    table.add_cell_borders();
    ASSERT_EQ(Write(kSpreadsheetReading, xlsx_style_option::kBordersAndShading), 0);
    const std::string drawing = Part("xl/drawings/drawing1.xml");
    const auto count = [&](const std::string& what) { return Count(drawing, what); };
    // The shading, in the table or past it, would hide the cells' text; the
    // frame hides nothing and stays.
    EXPECT_EQ(count("<xdr:sp>"), 4u) << drawing;
    EXPECT_EQ(count("<a:prstGeom prst=\"rect\">"), 2u) << drawing;
    EXPECT_EQ(count("<a:prstGeom prst=\"ellipse\">"), 1u) << drawing;
    // Shapes of their own stand by their anchors: only the flipped line says
    // its frame, for the flip.
    EXPECT_EQ(count("<a:xfrm flipV=\"1\">"), 1u) << drawing;
    EXPECT_EQ(count("<a:xfrm"), 1u) << drawing;
    EXPECT_EQ(count("<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"), 2u) << drawing;
    // Plain solid strokes say neither their dashing nor their single line.
    EXPECT_EQ(count("<a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:ln>"), 3u)
        << drawing;
    EXPECT_EQ(ReadCells(), "sheet1: A1=shaded\n");
    // The cell the shading lay behind keeps its colour as its own fill.
    EXPECT_EQ(ReadActiveSheet("print(ws['A1'].fill.fgColor.rgb)").output, "FFFF0000\n");
    ExpectValidDrawing(drawing);
}

// A turned shape says its turn in a frame of its own, clockwise and below a
// full turn; an unturned one still stands by its anchor alone.
TEST_F(WorkBookTest, TurnedShapesSayTheirTurn) {
    const auto turned = [](int16_t degrees) {
        std::vector<uint8_t> transform(28, 0);
        std::memcpy(transform.data() + 8, &degrees, sizeof degrees);
        return std::vector<nuvik::pci_property>{{nuvik::pci_tag::kTransform, 1, transform}};
    };
    const std::string c = testkit::Container()
                              .add(nuvik::pci_kind::kRect, 200, 36, 240, 136, turned(30))
                              .add(nuvik::pci_kind::kEllipse, 250, 36, 290, 136, turned(-90))
                              .add(nuvik::pci_kind::kRect, 300, 36, 340, 136, turned(360))
                              .str();
    builder_.add_page().add_paragraph().add_graphic(c, 140, 100, 200, 36);
    ASSERT_EQ(Write(kSpreadsheetReading), 0);
    const std::string drawing = Part("xl/drawings/drawing1.xml");
    EXPECT_EQ(Count(drawing, "<a:xfrm rot=\"1800000\">"), 1u) << drawing;
    EXPECT_EQ(Count(drawing, "<a:xfrm rot=\"16200000\">"), 1u) << drawing;
    EXPECT_EQ(Count(drawing, "<a:xfrm"), 2u) << drawing;
    ExpectValidDrawing(drawing);
}

// A drawing in a cell's text stands in the sheet's drawing, anchored in
// that cell, though it lies inside the table.
TEST_F(WorkBookTest, ACellsDrawingIsAnchoredInItsCell) {
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    nuvik::afs_pci_shape_header rect{};
    rect.kind = nuvik::pci_kind::kRect;
    rect.SetEdges(60, 120, 72, 180);
    nuvik::afs_pci_fill fill{};
    fill.colour = nuvik::pci_rgb(0x00FF00);
    nuvik::pci_append_shape(c, rect, {{nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)}});
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    table.add_cell(36, 36, 56, 116).add_paragraph().add_text("a", cofif_build::RunStyle{font_, 10});
    table.add_cell(36, 116, 56, 196).add_paragraph().add_text("b", cofif_build::RunStyle{font_, 10});
    table.add_cell(56, 36, 76, 116).add_paragraph().add_text("c", cofif_build::RunStyle{font_, 10});
    table.add_cell(56, 116, 76, 196)
        .add_paragraph()
        .add_text("box", cofif_build::RunStyle{font_, 10})
        .add_graphic(std::string(c.begin(), c.end()), 60, 12, 60, 120);
    table.add_cell_borders();
    ASSERT_EQ(Write(kSpreadsheetReading), 0);
    const std::string drawing = Part("xl/drawings/drawing1.xml");
    EXPECT_NE(drawing.find("<xdr:from><xdr:col>1</xdr:col><xdr:colOff>50800</xdr:colOff><xdr:row>1</xdr:row>"
                           "<xdr:rowOff>50800</xdr:rowOff></xdr:from>"),
              std::string::npos)
        << drawing;
    EXPECT_NE(drawing.find("<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"), std::string::npos)
        << drawing;
    EXPECT_EQ(ReadCells(), "sheet1: A1=a; B1=b; A2=c; B2=box\n");
    ExpectValidDrawing(drawing);
}

// A text box set top to bottom keeps its direction: a quarter turn right,
// or any other direction a quarter turn left.
TEST_F(WorkBookTest, VerticalTextBoxesKeepTheirDirection) {
    cofif_build::Paragraph& paragraph = builder_.add_page().add_paragraph();
    for (const int64_t direction : {1, 2}) {
        builder_.add_text_box().add_paragraph().add_text("Side", cofif_build::RunStyle{font_, 12});
        std::vector<uint8_t> c;
        nuvik::pci_begin(c);
        nuvik::afs_pci_shape_header box{};
        box.kind = nuvik::pci_kind::kTextBox;
        const double left = 36 + 100 * static_cast<double>(direction);
        box.SetEdges(100, left, 200, left + 30);
        const uint64_t reference = static_cast<uint64_t>(direction);
        std::vector<uint8_t> ref(reinterpret_cast<const uint8_t*>(&reference),
                                 reinterpret_cast<const uint8_t*>(&reference) + 8);
        std::vector<uint8_t> record(textbox_layout::kSize);
        std::memcpy(record.data() + textbox_layout::kDirectionOff, &direction, sizeof direction);
        nuvik::pci_append_shape(c, box, {{0x1014, 1, ref}, {0x1015, 1, record}});
        paragraph.add_graphic(std::string(c.begin(), c.end()), 30, 100, 100, static_cast<short>(left));
    }
    ASSERT_EQ(Write(kSpreadsheetReading), 0);
    const std::string drawing = Part("xl/drawings/drawing1.xml");
    EXPECT_NE(drawing.find("vert=\"vert\""), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("vert=\"vert270\""), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("<a:pPr><a:defRPr kumimoji=\"1\" lang=\"en-US\"/></a:pPr>"), std::string::npos)
        << drawing;
    EXPECT_NE(drawing.find("<a:t>Side</a:t>"), std::string::npos) << drawing;
    ExpectValidDrawing(drawing);
}

// Form controls become shapes of the sheet's VML drawing whose client data
// make them controls: a checked check box with its label's run, a push
// button, and a list of several choices with its items and selection; the
// field's blocks are released (the fixture counts the host's blocks).
TEST_F(WorkBookTest, FormControlsBecomeControlsOfTheVmlDrawing) {
    auto block = [](const std::u16string& text) {
        char* p = nullptr;
        EXPECT_EQ(cofif_ournewpointer(tv_host_callback, &p, static_cast<long>(text.size() * 2)), 0);
        std::memcpy(p, text.data(), text.size() * 2);
        return p;
    };
    auto control = [&](uint16_t kind, double top, afs_pci_intractiveform_info field,
                       const std::string& label) {
        nuvik::afs_pci_shape_header h{};
        h.kind = kind;
        h.SetEdges(top, 40, top + 36, 140);
        std::vector<nuvik::pci_property> props = {
            {pci_layout::kFormField, 1, nuvik::pci_record_bytes(field)}};
        if (!label.empty()) {
            afs_pci_shape_text_prop run{};
            run.text_length = static_cast<uint32_t>(label.size());
            run.size = 12;
            run.flags = pci_text_flag::kBold;
            run.font_index = static_cast<uint16_t>(font_);
            run.colour = nuvik::pci_rgb(0xFF0000);
            props.push_back({0x1010, 1, std::vector<uint8_t>(label.begin(), label.end())});
            props.push_back({0x1012, 1, nuvik::pci_record_bytes(run)});
        }
        return std::make_pair(h, props);
    };
    afs_pci_intractiveform_info checked{};
    checked.checked = 1;
    checked.name = block(u"agree");
    afs_pci_intractiveform_info list{};
    char** items = nullptr;
    ASSERT_EQ(cofif_ournewhandle(tv_host_callback, &items, 3 * 8), 0);
    for (int i = 0; i < 3; ++i) {
        char* item = block(std::u16string(1, static_cast<char16_t>(u'A' + i)));
        std::memcpy(*items + i * 8, &item, 8);
    }
    list.items = items;
    const int64_t chosen[] = {0, 2};
    ASSERT_EQ(cofif_ournewpointer(tv_host_callback, &list.selection, sizeof chosen), 0);
    std::memcpy(list.selection, chosen, sizeof chosen);
    // A text field shows its value in its one run's size and colour.
    afs_pci_intractiveform_info typed{};
    typed.value = block(u"Tom & Jerry");
    auto field = control(23, 250, typed, "");
    afs_pci_shape_text_prop look{};
    look.size = 9;
    look.font_index = static_cast<uint16_t>(font_);
    look.colour = nuvik::pci_rgb(0x0000FF);
    field.second.push_back({0x1012, 1, nuvik::pci_record_bytes(look)});
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    for (const auto& [header, props] : {control(22, 100, checked, "Agree & go"), control(20, 150, {}, "OK"),
                                        control(27, 200, list, ""), field})
        nuvik::pci_append_shape(c, header, props);
    cofif_build::Paragraph& paragraph = builder_.add_page().add_paragraph();
    paragraph.add_graphic(std::string(c.begin(), c.end()), 100, 136, 100, 40);
    released_ = 7;  // the name, the item table, its three items, the selection and the value
    ASSERT_EQ(Write(kSpreadsheetReading), 0);
    const std::string vml = Part("xl/drawings/vmlDrawing1.vml");
    EXPECT_NE(vml.find("<v:shapetype id=\"_x0000_t201\""), std::string::npos) << vml;
    EXPECT_EQ(vml.find("_x0000_t202"), std::string::npos) << vml;
    EXPECT_NE(
        vml.find(
            "filled=\"f\" stroked=\"f\" o:insetmode=\"auto\"><v:textbox style=\"mso-direction-alt:auto\">"
            "<div style=\"text-align:left\"><font face=\"Times\" size=\"240\" color=\"#FF0000\"><b>"
            "Agree &amp; go</b></font></div>"),
        std::string::npos)
        << vml;
    EXPECT_NE(vml.find("<x:ClientData ObjectType=\"Checkbox\"><x:MoveWithCells/>"), std::string::npos) << vml;
    EXPECT_NE(vml.find("</x:Anchor><x:Checked>1</x:Checked></x:ClientData>"), std::string::npos) << vml;
    EXPECT_NE(vml.find("<x:ClientData ObjectType=\"Button\">"), std::string::npos) << vml;
    EXPECT_NE(vml.find("<div style=\"text-align:left\"><font face=\"Times\" size=\"180\" color=\"#0000FF\">"
                       "Tom &amp; Jerry</font></div></v:textbox><x:ClientData ObjectType=\"Edit\">"),
              std::string::npos)
        << vml;
    EXPECT_NE(
        vml.find("<x:Sel>1</x:Sel><x:SelType>Multi</x:SelType><x:MultiSel>1, 3</x:MultiSel><x:LCT>Normal"
                 "</x:LCT><x:ListItem>A</x:ListItem><x:ListItem>B</x:ListItem><x:ListItem>C</x:ListItem>"),
        std::string::npos)
        << vml;
    // Well-formed, related from the sheet, and no comments part for it.
    const testkit::CommandResult wellFormed = testkit::run(
        "unzip -p " + testkit::quote(output_) + " xl/drawings/vmlDrawing1.vml | xmllint --noout -", true);
    EXPECT_EQ(wellFormed.status, 0) << wellFormed.output;
    EXPECT_NE(Part("xl/worksheets/sheet1.xml").find("<legacyDrawing r:id=\"rId1\"/>"), std::string::npos);
    EXPECT_EQ(Part("xl/comments1.xml"), "");
    ExpectValid("xl/worksheets/sheet1.xml");
}

// All pages in one sheet: each page's table below the last, four empty rows
// between them.
TEST_F(WorkBookTest, AllPagesShareOneSheetWithGapRows) {
    AddTablePage({{"a"}, {"b"}, {"c"}});
    AddTablePage({{"d"}, {"e"}});
    ASSERT_EQ(Write(), 0);
    // Four empty rows between the pages' tables, none more: the model's
    // band above a table's first row is no row of the table.
    EXPECT_EQ(ReadCells(), "sheet1: A1=a; A2=b; A3=c; A8=d; A9=e\n");
    EXPECT_EQ(ReadActiveSheet("print(ws.max_row)").output, "9\n");
    ExpectEveryRowStatesItsHeight();
    const std::string app = Part("docProps/app.xml");
    EXPECT_NE(app.find("<vt:i4>1</vt:i4>"), std::string::npos) << app;
    EXPECT_NE(app.find("<vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>sheet1</vt:lpstr></vt:vector>"),
              std::string::npos)
        << app;
}

// On one sheet for all pages, a table continued on the next page (standing
// where the first page's stood, a sheet's page without its head row) whose
// columns stand a few points off the first page's (set midway in the white
// between its figures) takes the first page's columns, a row holding only
// its last cell too, and its cells stay without rules as printed (a cell
// whose sides find no border of its table is ruled thin). A column edge
// farther off than half a column, or a table lower on its page (a table of
// its own under the page's text), keeps columns of its own.
struct SharedColumnsCase {
    const char* name;
    std::vector<short> second;  // the later table's column edges
    short top;                  // and its top
    const char* cells;
    const char* middle;  // the later table's middle cell of its first row
};

void PrintTo(const SharedColumnsCase& c, std::ostream* os) { *os << c.name; }

class SharedColumnsTest : public WorkBookTest, public ::testing::WithParamInterface<SharedColumnsCase> {};

TEST_P(SharedColumnsTest, ATableContinuedOnTheNextPageKeepsTheFirstPagesColumns) {
    const SharedColumnsCase& c = GetParam();
    constexpr unsigned char kNoLine = 6;
    const cofif_build::RunStyle style{font_, 10};
    const std::vector<std::vector<short>> edges = {{36, 116, 196, 276}, c.second};
    const short tops[2] = {36, c.top};
    const char* texts[2][3] = {{"a", "b", "c"}, {"d", "e", "f"}};
    for (size_t p = 0; p < edges.size(); ++p) {
        const std::vector<short>& x = edges[p];
        const short y = tops[p];
        cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(x[0], y);
        for (size_t k = 0; k < 3; ++k)
            table.add_cell(y, x[k], y + 20, x[k + 1]).add_paragraph().add_text(texts[p][k], style);
        if (p == 1) table.add_cell(y + 20, x[2], y + 40, x[3]).add_paragraph().add_text("g", style);
        table.add_cell_borders(kNoLine, 0);
    }
    ASSERT_EQ(Write(kSpreadsheetReading, xlsx_style_option::kBordersAndShading), 0);
    EXPECT_EQ(ReadCells(), c.cells);
    const std::string cell = std::string("ws['") + c.middle + "']";
    EXPECT_EQ(
        ReadActiveSheet("print(" + cell + ".border.left.style, " + cell + ".border.right.style)").output,
        "None None\n");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SharedColumnsTest,
    ::testing::Values(SharedColumnsCase{"AFewPointsOff",
                                        {33, 124, 187, 276},
                                        36,
                                        "sheet1: A1=a; B1=b; C1=c; A6=d; B6=e; C6=f; C7=g\n",
                                        "B6"},
                      SharedColumnsCase{"AnEdgeHalfAColumnOff",
                                        {36, 160, 196, 276},
                                        36,
                                        "sheet1: A1=a; B1=b; D1=c; A6=d; C6=e; D6=f; D7=g\n",
                                        "C6"},
                      SharedColumnsCase{"LowerOnItsPage",
                                        {33, 124, 187, 276},
                                        200,
                                        "sheet1: B1=a; C1=b; F1=c; A6=d; D6=e; E6=f; E7=g\n",
                                        "D6"}),
    [](const ::testing::TestParamInfo<SharedColumnsCase>& info) { return info.param.name; });

// On one sheet for all pages, the frames of a later page's drawings and the
// places of its form controls count the rows of the pages above it.
TEST_F(WorkBookTest, LaterPagesDrawingsStandBelowTheEarlierPagesRows) {
    // Each page: a group of an ellipse and a rectangle at page y 100 to 130
    // and a button at page y 100 to 136 beside it.
    const std::vector<nuvik::pci_property> stroked = Stroked();
    for (int page = 0; page < 3; ++page) {
        std::vector<uint8_t> c;
        nuvik::pci_begin(c);
        nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kGroup, 100, 36, 136, 400, 2), {});
        nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kGroup, 100, 36, 130, 236, 2), {});
        nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kEllipse, 100, 36, 130, 236), stroked);
        nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kRect, 100, 36, 110, 60), stroked);
        nuvik::pci_append_shape(
            c, ShapeHeader(20, 100, 300, 136, 400),
            {{pci_layout::kFormField, 1, nuvik::pci_record_bytes(afs_pci_intractiveform_info{})}});
        builder_.add_page().add_paragraph().add_graphic(std::string(c.begin(), c.end()), 100, 36, 364, 36);
    }
    ASSERT_EQ(Write(kSpreadsheetReading), 0);
    // A page's rows: from y 100 down to its drawings' bottom at 136, three
    // rows (15, 15, 6 points), then four gap rows of 15 points.
    const std::vector<std::string> tops = {"0", "96", "192"};
    const std::string drawing = Part("xl/drawings/drawing1.xml");
    const std::string vml = Part("xl/drawings/vmlDrawing1.vml");
    size_t group = 0, control = 0;
    for (const std::string& top : tops) {
        group = drawing.find("<xdr:grpSpPr><a:xfrm><a:off", group + 1);
        ASSERT_NE(group, std::string::npos) << drawing;
        const std::string y = std::to_string(std::stoll(top) * 12700);
        EXPECT_EQ(drawing.compare(drawing.find(" y=\"", group) + 4, y.size() + 1, y + "\""), 0)
            << top << ": " << drawing.substr(group, 120);
        control = vml.find("margin-top:", control + 1);
        ASSERT_NE(control, std::string::npos) << vml;
        EXPECT_EQ(vml.compare(control + 11, top.size() + 3, top + "pt;"), 0)
            << top << ": " << vml.substr(control, 40);
    }
    ExpectValidDrawing(drawing);
}

// A sheet of many pages runs past the 32-bit EMU range: group frames keep
// their places there (each page's group lies one page's rows below the last).
TEST_F(WorkBookTest, GroupFramesOfALongSheetRunPastThe32BitRange) {
    const std::vector<nuvik::pci_property> stroked = Stroked();
    // Each page: a group 2000 points tall, so some ninety pages pass 2^31 EMU.
    constexpr int kPages = 90;
    for (int page = 0; page < kPages; ++page) {
        std::vector<uint8_t> c;
        nuvik::pci_begin(c);
        nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kGroup, 10, 36, 2010, 236, 2),
                                {});  // the page's
        nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kGroup, 10, 36, 2010, 236, 2), {});
        nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kEllipse, 10, 36, 2010, 236), stroked);
        nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kRect, 10, 36, 30, 60), stroked);
        nuvik::pci_append_shape(c, ShapeHeader(nuvik::pci_kind::kLine, 100, 36, 100, 236), stroked);
        builder_.add_page().add_paragraph().add_graphic(std::string(c.begin(), c.end()), 200, 2000, 10, 36);
    }
    ASSERT_EQ(Write(kSpreadsheetReading), 0);
    const std::string drawing = Part("xl/drawings/drawing1.xml");
    std::vector<int64_t> tops, childTops;
    const auto y = [&](size_t at) { return std::stoll(drawing.substr(drawing.find(" y=\"", at) + 4)); };
    for (size_t at = drawing.find("<xdr:grpSpPr>"); at != std::string::npos;
         at = drawing.find("<xdr:grpSpPr>", at + 1)) {
        tops.push_back(y(drawing.find("<a:off", at)));
        childTops.push_back(y(drawing.find("<a:chOff", at)));
    }
    ASSERT_EQ(tops.size(), static_cast<size_t>(kPages)) << drawing.substr(0, 1000);
    EXPECT_EQ(tops.front(), 0);
    EXPECT_GT(tops.back(), int64_t{1} << 31);
    for (int page = 1; page < kPages; ++page) {
        EXPECT_EQ(tops[page], page * tops[1]) << page;
        EXPECT_EQ(childTops[page], tops[page]) << page;
    }
    ExpectValidDrawing(drawing);
}

TEST_F(WorkBookTest, OneSheetPerPageNamedFromTheBaseName) {
    AddTablePage({{"one"}});
    AddTablePage({{"two"}});
    AddTablePage({{"three"}});
    ASSERT_EQ(Write(0, xlsx_option::kSheetPerPage, u"Sales"), 0);
    EXPECT_EQ(ReadCells(), "Sales1: A1=one\nSales2: A1=two\nSales3: A1=three\n");
    const std::string workbook = Part("xl/workbook.xml");
    EXPECT_NE(workbook.find("<sheet name=\"&#83;&#97;&#108;&#101;&#115;3\" sheetId=\"3\" r:id=\"rId4\"/>"),
              std::string::npos)
        << workbook;
    const std::string app = Part("docProps/app.xml");
    EXPECT_NE(app.find("<vt:vector size=\"3\" baseType=\"lpstr\">"), std::string::npos) << app;
    EXPECT_NE(app.find("<vt:i4>3</vt:i4>"), std::string::npos) << app;
}

// The theme part holds the writer's own theme resource byte for byte.
TEST_F(WorkBookTest, ThemeIsTheWritersThemeResource) {
    AddTablePage({{"x"}});
    ASSERT_EQ(Write(), 0);
    const std::string theme = Part("xl/theme/theme1.xml");
    EXPECT_EQ(theme, testkit::read_file(std::string(TVXLSX_SOURCE_DIR) + "/resources/THME_4001.xml"));
}

// A workbook without a sheet is an error, not an empty package, and the
// output stays as it was.
TEST_F(WorkBookTest, WorkbookWithoutSheetIsAnError) {
    AddTablePage({{"x"}});
    EXPECT_EQ(Write(0, 0, nullptr, 0), tv_err::kNoPages);
    EXPECT_EQ(testkit::read_file(output_), "old");
    EXPECT_TRUE(OnlyOutputLeft());
}

// "Only pictures" with no picture anywhere: nothing is written and the
// output stays as it was.
TEST_F(WorkBookTest, ImagesOnlyWithoutPictureWritesNothing) {
    AddTablePage({{"no picture here"}});
    EXPECT_NE(Write(kSpreadsheetReading | xlsx_option::kImagesOnly), 0);
    EXPECT_EQ(testkit::read_file(output_), "old");
    EXPECT_TRUE(OnlyOutputLeft());
}

// A cancel answered for the first sheet is not dropped because a later
// sheet would succeed: the run fails with it and writes nothing.
TEST_F(WorkBookTest, CancelAfterASheetFailsTheRun) {
    AddTablePage({{"one"}});
    AddTablePage({{"two"}});
    // A form control on the page no sheet takes: the writer still releases
    // its field's blocks (the fixture counts them).
    afs_pci_intractiveform_info field{};
    ASSERT_EQ(cofif_ournewpointer(tv_host_callback, &field.name, 8), 0);
    nuvik::afs_pci_shape_header h{};
    h.kind = 23;
    h.SetEdges(100, 40, 136, 140);
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    nuvik::pci_append_shape(c, h, {{pci_layout::kFormField, 1, nuvik::pci_record_bytes(field)}});
    builder_.add_page().add_paragraph().add_graphic(std::string(c.begin(), c.end()), 36, 100, 100, 40);
    released_ = 1;
    testkit::host::refuse(host_sel::kPageWritten, tv_err::kCancelled, 1);
    EXPECT_EQ(Write(0, xlsx_option::kSheetPerPage), tv_err::kCancelled);
    EXPECT_EQ(testkit::read_file(output_), "old");
    EXPECT_TRUE(OnlyOutputLeft());
}

// A host that refuses an allocation anywhere (cells with runs, a comment,
// a header, a drawn shape, a text box) ends the write with its code and
// leaves the output as it was, with no working folder and no block behind.
TEST_F(WorkBookTest, FailedAllocationsAnywhereLeaveTheOutputAsItWas) {
    cofif_build::Table& table = builder_.add_page().add_paragraph().add_table(36, 36);
    cofif_build::Cell& head = table.add_cell(36, 36, 56, 116);
    head.header_footer_hint = 1;
    head.add_paragraph().add_text("Head", cofif_build::RunStyle{font_, 12, c_style::kBold});
    cofif_build::AnnotationSpec spec;
    spec.text = "note";
    spec.author = u"Ann";
    table.add_cell(36, 116, 56, 196)
        .add_paragraph()
        .add_text("12.5", cofif_build::RunStyle{font_, 10})
        .add_text(" kg", cofif_build::RunStyle{font_, 10, c_style::kItalic})
        .add_annotation(spec);
    table.add_cell_borders();
    builder_.add_text_box().add_paragraph().add_text("Boxed", cofif_build::RunStyle{font_, 12});
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    nuvik::afs_pci_shape_header box{};
    box.kind = nuvik::pci_kind::kTextBox;
    box.SetEdges(100, 36, 130, 236);
    const uint64_t reference = 1;
    nuvik::pci_append_shape(c, box,
                            {{0x1014, 1,
                              std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&reference),
                                                   reinterpret_cast<const uint8_t*>(&reference) + 8)}});
    nuvik::afs_pci_shape_header oval{};
    oval.kind = nuvik::pci_kind::kEllipse;
    oval.SetEdges(140, 36, 180, 136);
    nuvik::pci_append_shape(c, oval, {});
    builder_.add_page().add_paragraph().add_graphic(std::string(c.begin(), c.end()), 80, 200, 100, 36);
    long n = 0;
    for (;; n += n < 64 ? 1 : n / 16) {
        failAfter_ = n;
        const long result = Write(kSpreadsheetReading);
        if (result == 0) break;
        EXPECT_EQ(result, testkit::kAllocationRefused) << "after " << n;
        EXPECT_EQ(testkit::read_file(output_), "old") << "after " << n;
        ASSERT_TRUE(OnlyOutputLeft()) << "after " << n;
    }
    EXPECT_GT(n, 10);
    EXPECT_NE(Part("xl/drawings/drawing1.xml").find("<a:t>Boxed</a:t>"), std::string::npos);
}

TEST(SheetNameTest, NamesAreCutAndCleaned) {
    struct Case {
        std::u16string base;
        long number, pages;
        bool perPage;
        size_t expectedUnits;  // code units of the base name kept
        std::string mustHold;
    } cases[] = {
        {u"", 1, 1, true, 0, "sheet"},
        {u"a:b/c", 1, 1, true, 5, "&#97;&#95;&#98;&#95;&#99;"},
        {std::u16string(40, u'x'), 9, 12, true, 30, ""},
        {std::u16string(40, u'x'), 10, 12, true, 29, ""},
        // A digit among the last places of a long name: every name of the
        // run keeps the same length.
        {std::u16string(29, u'x') + u"7y", 1, 12, true, 29, ""},
    };
    for (const Case& c : cases) {
        SheetNameState state;
        std::vector<uint16_t> base(c.base.begin(), c.base.end());
        const std::string name = CExcelWorkBook::WriteSheetName(base, c.number, c.pages, c.perPage, state);
        if (!c.mustHold.empty()) {
            EXPECT_NE(name.find(c.mustHold), std::string::npos) << name;
        }
        if (!c.base.empty()) {
            size_t units = 0;
            for (size_t p = name.find("&#"); p != std::string::npos; p = name.find("&#", p + 1)) ++units;
            EXPECT_EQ(units, c.expectedUnits) << name;
        }
    }
}

// The sheet prints on the source's paper, turned as it was, and a sheet of
// tables one page wide; a paper of no size the format names is left to the
// reader.
TEST(PageSetupTest, PaperOfTheSource) {
    const struct {
        float width, height;
        bool fit;
        const char* element;
    } cases[] = {
        {612, 792, true,
         "<pageSetup paperSize=\"1\" orientation=\"portrait\" fitToWidth=\"1\" fitToHeight=\"0\"/>"},
        {792, 612, false, "<pageSetup paperSize=\"1\" orientation=\"landscape\"/>"},
        {595, 842, false, "<pageSetup paperSize=\"9\" orientation=\"portrait\"/>"},
        {1191, 842, false, "<pageSetup paperSize=\"8\" orientation=\"landscape\"/>"},
        {612, 1008, false, "<pageSetup paperSize=\"5\" orientation=\"portrait\"/>"},
        {600, 800, true, "<pageSetup fitToWidth=\"1\" fitToHeight=\"0\"/>"},
        {600, 800, false, ""},
        {0, 0, false, ""},
    };
    for (const auto& c : cases) {
        CPageSetup setup;
        setup.m_width = c.width;
        setup.m_height = c.height;
        EXPECT_EQ(CExcelWorkSheet::PageSetup(setup, c.fit), c.element) << c.width << " x " << c.height;
    }
}

// The right margin, where the page's text stopped, leaves no more room
// than the left one.
TEST(PageMarginsTest, RightMarginNoWiderThanTheLeft) {
    const struct {
        double left, right;
        const char* margins;
    } cases[] = {
        {36, 73, "left=\"0.5\" right=\"0.5\""},
        {72, 36, "left=\"1\" right=\"0.5\""},
        {0, 18, "left=\"0\" right=\"0\""},
    };
    for (const auto& c : cases) {
        CPageSetup setup;
        setup.m_leftMargin = c.left;
        setup.m_rightMargin = c.right;
        EXPECT_NE(CExcelWorkSheet::PageMargins(setup).find(c.margins), std::string::npos)
            << c.left << ", " << c.right;
    }
}

TEST(ColumnLettersTest, SpreadsheetLetters) {
    const std::pair<long, const char*> cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},
                                                  {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [column, letters] : cases) EXPECT_EQ(CExcelWorkSheet::ColumnLetters(column), letters);
}

}  // namespace
