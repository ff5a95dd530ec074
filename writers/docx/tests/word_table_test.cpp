// The table writer and tables in the text flow.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "docx/WordCommonData.h"
#include "docx/WordGraphics.h"
#include "docx/WordSection.h"
#include "docx/WordTable.h"
#include "docx/WordText.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CBorder.h"
#include "officemodel/CCell.h"
#include "officemodel/CPage.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "ooxml/XMLCommonUtilities.h"
#include "ooxml/XMLImages.h"
#include "text_fixture.h"
#include "word_fixture.h"

namespace docx_text_test {
namespace {

constexpr char kDocumentStart[] =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
constexpr char kDocumentEnd[] = "</w:body></w:document>";

struct CellSpec {
    int16_t top, left, bottom, right;
    int64_t row;
    uint32_t borderType = 0;  // 6: no line
    int64_t verticalMerge = 0;
    int64_t span = 1;
    uint32_t background = 0x80FFFFFF;
    int16_t placement = 0;
    std::string text = "cell\r";  // "" for none
    int16_t direction = 0;        // 1 read down, 2 read up
};

// Builds a table with a grid, rows of the given heights and the cells.
void BuildTable(CTable& table, CWrapper w, const std::vector<long>& grid, const std::vector<int16_t>& heights,
                const std::vector<CellSpec>& cells) {
    ASSERT_EQ(table.InitializeTable(w), 0);
    long size = static_cast<long>(grid.size() * sizeof(long));
    ASSERT_EQ(w.SetHandleSize(reinterpret_cast<char**>(table.grid), &size), 0);
    for (std::size_t k = 0; k < grid.size(); ++k) (*table.grid)[k] = grid[k];
    size = static_cast<long>(heights.size() * sizeof(RowHeightsInformation));
    ASSERT_EQ(w.SetHandleSize(reinterpret_cast<char**>(table.rows), &size), 0);
    for (std::size_t k = 0; k < heights.size(); ++k) (*table.rows)[k] = RowHeightsInformation{heights[k], 0};
    for (const CellSpec& s : cells) {
        CCell cell;
        cell.InitializeCell(w);
        cell.info.SetCellRect(s.top, s.left, s.bottom, s.right);
        cell.info.sortKey = s.row * 0x10000 + s.left;
        for (CBorder* b :
             {&cell.info.topBorder, &cell.info.leftBorder, &cell.info.bottomBorder, &cell.info.rightBorder}) {
            b->m_type = s.borderType;
            b->m_width = 3;
            b->m_lineColor = 0x00000080;
        }
        cell.info.verticalMerge = s.verticalMerge;
        cell.info.columnsSpannedCopy = s.span;
        cell.info.background = s.background;
        cell.info.textPlacement = s.placement;
        cell.info.textDirection = s.direction;
        if (!s.text.empty()) BuildText(cell.content.text, {Plain(s.text)});
        ASSERT_EQ(table.cells.AddCellToList(&cell), 0);
    }
}

std::string WriteTable(Document& d, CTable& table, CParagraph* anchor) {
    Writer w;
    CWordCommonData common{};
    long counter = 0;
    CWordTable writer;
    writer.InitializeTable(nullptr, &w.xml, &d.doc, 0, 0, 0, &counter, &table, nullptr, &common);
    EXPECT_EQ(writer.ProcessTable(anchor), 0);
    return w.Text();
}

// The body XML the writer gives a page's text, its tables in their
// paragraphs (no package parts written).
std::string BodyOfPage(Document& d, CPage* page) {
    Package package;
    Writer w;
    CWordSection section;
    section.Initialize(&w.xml, &d.doc, &package.files, package.contentTypes.fork, package.relationships.fork,
                       &package.counter, &package.common);
    CWordText text;
    text.Initilize(nullptr, &page->m_text, &w.xml, &d.doc, &package.files, &section, 0,
                   package.contentTypes.fork, package.relationships.fork, &package.counter, &package.common,
                   0);
    text.PreProcessPage();
    EXPECT_EQ(text.ProcessBodyContents(), 0);
    return w.Text();
}

// The document part the writer gives a page's text, written into a part
// of its own (so that drawings are written too); with `comments`, the
// section's parts closed and the comments part read too.
std::string DocumentPartOfPage(Document& d, CPage* page, std::string* comments = nullptr) {
    Package package;
    FSRefInfo part{};
    EXPECT_EQ(package.files.CreateFile(&part, 1, ":word:document.xml"), 0);
    CXMLImages images;
    images.InitializeImages();
    Writer w;
    CWordSection section;
    section.Initialize(&w.xml, &d.doc, &package.files, package.contentTypes.fork, package.relationships.fork,
                       &package.counter, &package.common);
    CWordText text;
    text.Initilize(&images, &page->m_text, &w.xml, &d.doc, &package.files, &section, part.fork,
                   package.contentTypes.fork, package.relationships.fork, &package.counter, &package.common,
                   0);
    text.PreProcessPage();
    EXPECT_EQ(text.ProcessBodyContents(), 0);
    if (comments != nullptr) {
        EXPECT_EQ(section.CloseFiles(), 0);
    }
    EXPECT_EQ(CXMLCommonUtilities::AddDataToFile(d.doc.m_wrapper, w.xml, part.fork), 0);
    package.files.CloseFileHandle(part.fork);
    images.DisposeImages(d.doc.m_wrapper);
    const std::string xml = package.Read("word/document.xml");
    if (comments != nullptr) {
        package.Close();
        *comments = package.Read("word/comments.xml");
    }
    return xml;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const auto a = text.find(open);
    if (a == std::string::npos) return "(none)";
    return text.substr(a, text.find(close, a) + close.size() - a);
}

// A cell side without a line says so: the table style would draw one.
TEST(WordTableWriter, OneCellTableHasItsRowAndGrid) {
    Document d;
    CTable table;
    BuildTable(table, d.doc.m_wrapper, {72}, {}, {{0, 72, 30, 144, 0, 6, 0, 1, 0x00FFFFFF, 0, ""}});
    const std::string xml = WriteTable(d, table, nullptr);
    EXPECT_EQ(xml,
              "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
              "<w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"1440\"/></w:tblGrid>"
              "<w:tr><w:trPr></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"1440\" w:type=\"dxa\"/><w:tcBorders>"
              "<w:top w:val=\"none\"/><w:left w:val=\"none\"/><w:bottom w:val=\"none\"/>"
              "<w:right w:val=\"none\"/></w:tcBorders><w:vAlign w:val=\"top\"/></w:tcPr><w:p></w:p></w:tc>"
              "</w:tr></w:tbl>");
    EXPECT_EQ(SchemaErrors(kDocumentStart + xml + kDocumentEnd), "");
    table.DisposeTable();
}

// A cell's line of tabs alone (a form's rule to write on) ends with a
// word joiner, as in the body: without text it lost its line's height.
TEST(WordTableWriter, ACellsLineOfTabsAloneEndsWithAWordJoiner) {
    for (const char* text : {"\t\r", "a\t\r"}) {
        Document d;
        CTable table;
        BuildTable(table, d.doc.m_wrapper, {72}, {}, {{0, 72, 30, 144, 0, 6, 0, 1, 0x00FFFFFF, 0, text}});
        const std::string xml = WriteTable(d, table, nullptr);
        const bool joined = text[0] == '\t';
        EXPECT_EQ(xml.find("<w:t>\xE2\x81\xA0</w:t></w:r></w:p></w:tc>") != std::string::npos, joined) << xml;
        EXPECT_EQ(SchemaErrors(kDocumentStart + xml + kDocumentEnd), "");
        table.DisposeTable();
    }
}

// Border widths go in eighths of a point, a quarter at least; a double
// rule (a total's) is written as a double line, a dashed or dotted one
// with its dashes, every other kind of line as a single one.
TEST(WordTableWriter, BorderWidthsInEighthsOfAPointAtLeastAQuarter) {
    const struct {
        uint32_t type;
        int16_t points, hundredths;
        const char* val;
        const char* size;
    } cases[] = {{1, 0, 0, "single", "2"},     {1, 0, 30, "single", "2"},  {1, 0, 50, "single", "4"},
                 {1, 1, 0, "single", "8"},     {1, 1, 50, "single", "12"}, {1, 3, 0, "single", "24"},
                 {3, 1, 0, "double", "8"},     {9, 1, 0, "single", "8"},   {2, 1, 0, "dotted", "8"},
                 {26, 0, 50, "dashed", "4"},   {11, 1, 0, "dashed", "8"},  {12, 1, 0, "dotDash", "8"},
                 {13, 1, 0, "dotDotDash", "8"}};
    Document d;
    CTable table{};
    for (const auto& c : cases) {
        Writer w;
        CWordTable writer;
        writer.InitializeTable(nullptr, &w.xml, &d.doc, 0, 0, 0, nullptr, &table, nullptr, nullptr);
        CBorder border;
        border.m_type = c.type;
        border.m_width = c.points;
        border.m_widthHundredths = c.hundredths;
        ASSERT_EQ(writer.WriteEachBorder(border, 9), 0);  // w:top
        EXPECT_EQ(w.Text(), std::string("<w:top w:val=\"") + c.val + "\" w:sz=\"" + c.size +
                                "\" w:space=\"0\" w:color=\"000000\"/>")
            << c.type << " " << c.points << "." << c.hundredths;
    }
}

TEST(WordTableWriter, RowsMergesSpansBordersAndShading) {
    Document d;
    CTable table;
    // Three row bands; the first column merged over all three, the second
    // row's right cell spanning nothing more, the first row's right cell
    // shaded black, its text read up the cell, the next one's read down.
    BuildTable(table, d.doc.m_wrapper, {72, 144, 216}, {20, 15},
               {{0, 72, 20, 144, 0, 0, 1, 1, 0x80FFFFFF, 1, "a\r"},
                {0, 144, 20, 216, 0, 0, 0, 1, 0x80000000, 2, "b\r", 2},
                {20, 72, 35, 144, 1, 0, 2, 1, 0x80FFFFFF, 0, ""},
                {20, 144, 35, 216, 1, 0, 0, 1, 0x80FFFFFF, 0, "c\r", 1},
                {35, 72, 50, 216, 2, 0, 4, 2, 0x80FFFFFF, 0, "d\r"}});
    const std::string xml = WriteTable(d, table, nullptr);
    EXPECT_EQ(Between(xml, "<w:tblGrid>", "</w:tblGrid>"),
              "<w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"1440\"/></w:tblGrid>");
    size_t rows = 0;
    for (size_t at = xml.find("<w:tr>"); at != std::string::npos; at = xml.find("<w:tr>", at + 1)) ++rows;
    EXPECT_EQ(rows, 3u);
    EXPECT_NE(xml.find("<w:tr><w:trPr><w:trHeight w:val=\"400\"/></w:trPr>"), std::string::npos);
    EXPECT_NE(xml.find("<w:tr><w:trPr><w:trHeight w:val=\"300\"/></w:trPr>"), std::string::npos);
    EXPECT_NE(xml.find("<w:tr><w:trPr></w:trPr>"), std::string::npos) << "a row beyond the list";
    EXPECT_EQ(Between(xml, "<w:tcPr>", "</w:tcPr>"),
              "<w:tcPr><w:tcW w:w=\"1440\" w:type=\"dxa\"/><w:vMerge w:val=\"restart\"/><w:tcBorders>"
              "<w:top w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/>"
              "<w:left w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/>"
              "<w:bottom w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/>"
              "<w:right w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/></w:tcBorders>"
              "<w:vAlign w:val=\"center\"/></w:tcPr>");
    EXPECT_NE(
        xml.find(
            "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"000000\"/><w:textDirection w:val=\"btLr\"/>"
            "<w:vAlign w:val=\"bottom\"/>"),
        std::string::npos);
    EXPECT_NE(xml.find("<w:textDirection w:val=\"tbRl\"/><w:vAlign w:val=\"top\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:vMerge w:val=\"continue\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:gridSpan w:val=\"2\"/><w:vMerge/>"), std::string::npos);
    EXPECT_EQ(SchemaErrors(kDocumentStart + xml + kDocumentEnd), "");
    table.DisposeTable();
}

// A table whose cells read right to left, most of them, is marked so, its
// first column at the right: its columns and each row's cells are written
// from the right, and a cell's left side on the page is its end side.
TEST(WordTableWriter, ARightToLeftTableIsWrittenFromTheRight) {
    Document d;
    CTable table;
    BuildTable(table, d.doc.m_wrapper, {72, 144, 252}, {20, 20},
               {{0, 72, 20, 144, 0, 0, 0, 1, 0x80FFFFFF, 0, "12\r"},
                {0, 144, 20, 252, 0, 0, 0, 1, 0x80FFFFFF, 0, "____\r"},
                {20, 72, 40, 144, 1, 0, 0, 1, 0x80FFFFFF, 0, "34\r"},
                {20, 144, 40, 252, 1, 0, 0, 1, 0x80FFFFFF, 0, "____\r"}});
    for (unsigned k : {1u, 3u}) {  // shin, lamed
        CText& text = table.cells.GetIndexCell(k)->content.text;
        for (long at : {0L, 2L}) {
            UnicodeEntry e{};
            e.m_position = at;
            e.m_unit[0] = 0x05;
            e.m_unit[1] = at == 0 ? 0xE9 : 0xDC;
            ASSERT_EQ(text.AddUnicodeSymbol(&e), 0);
        }
    }
    table.cells.GetIndexCell(0)->info.leftBorder.m_width = 1;  // the table's left edge
    const std::string xml = WriteTable(d, table, nullptr);
    EXPECT_NE(xml.find("<w:tblStyle w:val=\"TableGrid\"/><w:bidiVisual/><w:tblW"), std::string::npos) << xml;
    EXPECT_EQ(Between(xml, "<w:tblGrid>", "</w:tblGrid>"),
              "<w:tblGrid><w:gridCol w:w=\"2160\"/><w:gridCol w:w=\"1440\"/></w:tblGrid>");
    // Each row: the Hebrew cell, then the figure's.
    const size_t hebrew = xml.find("\xD7\xA9\xD7\x9C</w:t>"), twelve = xml.find(">12</w:t>"),
                 second = xml.find("\xD7\xA9\xD7\x9C</w:t>", hebrew + 1), thirty_four = xml.find(">34</w:t>");
    ASSERT_NE(thirty_four, std::string::npos) << xml;
    EXPECT_LT(hebrew, twelve);
    EXPECT_LT(twelve, second);
    EXPECT_LT(second, thirty_four);
    const std::string figure = xml.substr(xml.rfind("<w:tc>", twelve));
    EXPECT_NE(figure.find("<w:bottom w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/>"
                          "<w:right w:val=\"single\" w:sz=\"8\""),
              std::string::npos)
        << figure;
    EXPECT_EQ(SchemaErrors(kDocumentStart + xml + kDocumentEnd), "");
    table.DisposeTable();
}

TEST(WordTableWriter, ATableBelowItsTopEdgeKeepsItsRowHeights) {
    Document d;
    CTable table;
    // The row list begins with the gap above the first band.
    BuildTable(table, d.doc.m_wrapper, {72, 144}, {5, 20, 15},
               {{5, 72, 25, 144, 1}, {5, 144, 25, 216, 1}, {25, 72, 40, 144, 2}});
    const std::string xml = WriteTable(d, table, nullptr);
    size_t rows = 0;
    for (size_t at = xml.find("<w:tr>"); at != std::string::npos; at = xml.find("<w:tr>", at + 1)) ++rows;
    EXPECT_EQ(rows, 2u) << xml;
    const auto first = xml.find("<w:tr><w:trPr><w:trHeight w:val=\"400\"/></w:trPr><w:tc>");
    ASSERT_NE(first, std::string::npos) << xml;
    EXPECT_GT(xml.find("<w:tr><w:trPr><w:trHeight w:val=\"300\"/></w:trPr><w:tc>"), first);
    table.DisposeTable();
}

TEST(WordTableWriter, PlacementAndSharedBorders) {
    Document d;
    CText anchorText;
    BuildText(anchorText, {Plain("x\r")});
    CParagraph* anchor = Paragraph(anchorText, 0);
    anchor->m_indent = 18;
    struct Case {
        const char* name;
        uint8_t floating, equalBorders;
        uint32_t borderType;
        std::string expected;  // w:tblPr
    } cases[] = {
        {"indented", 0, 0, 0,
         "<w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
         "<w:tblInd w:w=\"360\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/></w:tblPr>"},
        {"floating, shared borders", 1, 1, 0,
         "<w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblpPr w:horzAnchor=\"margin\" w:tblpX=\"200\" "
         "w:vertAnchor=\"margin\" w:tblpY=\"-40\"/><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>"
         "<w:top w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/>"
         "<w:left w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/>"
         "<w:bottom w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/>"
         "<w:right w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/>"
         "<w:insideH w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/>"
         "<w:insideV w:val=\"single\" w:sz=\"24\" w:space=\"0\" w:color=\"000080\"/></w:tblBorders>"
         "<w:tblLayout w:type=\"fixed\"/></w:tblPr>"},
        // The table style's lines must not show through.
        {"shared borders of no line", 0, 1, 6,
         "<w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
         "<w:tblInd w:w=\"360\" w:type=\"dxa\"/><w:tblBorders><w:top w:val=\"none\"/><w:left w:val=\"none\"/>"
         "<w:bottom w:val=\"none\"/><w:right w:val=\"none\"/><w:insideH w:val=\"none\"/>"
         "<w:insideV w:val=\"none\"/></w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr>"},
    };
    for (const Case& c : cases) {
        CTable table;
        CellSpec cell{0, 72, 20, 144, 0};
        cell.borderType = c.borderType;
        BuildTable(table, d.doc.m_wrapper, {72, 144}, {20}, {cell, {0, 144, 20, 216, 0}});
        table.floating = c.floating;
        table.equalBorders = c.equalBorders;
        table.properties.frame.h = 10;
        table.properties.frame.v = -2;
        const std::string xml = WriteTable(d, table, anchor);
        EXPECT_EQ(Between(xml, "<w:tblPr>", "</w:tblPr>"), c.expected) << c.name;
        if (c.equalBorders) {
            EXPECT_EQ(xml.find("<w:tcBorders>"), std::string::npos) << c.name;
        }
        EXPECT_EQ(SchemaErrors(kDocumentStart + xml + kDocumentEnd), "") << c.name;
        table.DisposeTable();
    }
    anchorText.DisposeText();
}

TEST(WordTableFlow, TablesAnchoredInAParagraphInterruptIt) {
    Document d;
    CPage* page = d.AddPage({Plain(std::string("before\x04")),
                             Plain(std::string("mid\x04"
                                               "after\r")),
                             Plain("next\r")});
    for (uint32_t offset : {6u, 10u, 40u}) {
        CTable table;
        BuildTable(table, d.doc.m_wrapper, {72, 144}, {20}, {{0, 72, 20, 144, 0}});
        table.textOffset = offset;
        ASSERT_EQ(page->m_tables.AddTableToList(&table), 0);
    }
    const std::string xml = BodyOfPage(d, page);
    // Both tables of the first paragraph at its first placeholder, the
    // paragraph closed once and reopened once; the third table (anchored
    // outside the text) is never written.
    const auto first = xml.find("<w:tbl>");
    ASSERT_NE(first, std::string::npos) << xml;
    EXPECT_LT(xml.find(">before</w:t></w:r></w:p><w:tbl>"), first) << xml;
    EXPECT_NE(xml.find("</w:tbl><w:tbl>"), std::string::npos);
    EXPECT_NE(xml.find("</w:tbl><w:p><w:pPr>"), std::string::npos);
    size_t tables = 0;
    for (size_t at = xml.find("<w:tbl>"); at != std::string::npos; at = xml.find("<w:tbl>", at + 1)) ++tables;
    EXPECT_EQ(tables, 2u);
    EXPECT_NE(xml.find(">mid</w:t>"), std::string::npos);
    EXPECT_NE(xml.find(">after</w:t>"), std::string::npos);
    EXPECT_EQ(SchemaErrors(kDocumentStart + xml + kDocumentEnd), "");
}

// A paragraph's space stands over the table it holds, where the paragraph
// opens, and not again under it: the rest after the table, given the
// space a second time, set all under the table that much lower.
TEST(WordTableFlow, AParagraphsSpaceStandsOnceOverItsTable) {
    Document d;
    CPage* page = d.AddPage({Plain(std::string("over\x04"
                                               "under\r")),
                             Plain("next\r")});
    Paragraph(page->m_text, 0)->m_spaceBefore = 12;
    CTable table;
    BuildTable(table, d.doc.m_wrapper, {72}, {20}, {{0, 72, 20, 144, 0}});
    table.textOffset = 4;
    ASSERT_EQ(page->m_tables.AddTableToList(&table), 0);
    const std::string xml = BodyOfPage(d, page);
    const auto space = xml.find("w:before=\"240\"");
    ASSERT_NE(space, std::string::npos) << xml;
    EXPECT_LT(space, xml.find("<w:tbl>")) << xml;
    EXPECT_EQ(xml.find("w:before=\"240\"", space + 1), std::string::npos) << xml;
    EXPECT_LT(xml.find("</w:tbl>"), xml.find(">under</w:t>")) << xml;
    EXPECT_EQ(SchemaErrors(kDocumentStart + xml + kDocumentEnd), "");
}

TEST(WordTableFlow, FloatingTablesAreDrawingsUnlessLayoutIsRetained) {
    for (uint32_t options : {0u, 0x8000u}) {
        Document d;
        unsigned char block[236] = {};
        std::memcpy(block, &options, 4);
        filter_api_interface_io_rec filter{};
        filter.options = block;
        d.doc.m_filter.SetFilterRecord(&filter);
        CPage* page =
            d.AddPage({Plain(std::string("see\x04"
                                         "after\r"))});
        CTable table;
        BuildTable(table, d.doc.m_wrapper, {72, 144}, {20}, {{0, 72, 20, 144, 0}});
        table.textOffset = 3;
        table.floating = 1;
        // Its frame on the page: left, top, and how far right and down its
        // cells reach.
        table.properties.frame.h = 72;
        table.properties.frame.v = 100;
        table.properties.frame.width = 144;
        table.properties.frame.height = 120;
        ASSERT_EQ(page->m_tables.AddTableToList(&table), 0);

        const std::string xml = DocumentPartOfPage(d, page);
        if (options == 0) {
            // The drawing stands between the start and end tags of w:pict.
            EXPECT_EQ(xml.find("<w:tbl>"), std::string::npos) << xml;
            const auto pict = xml.find("<w:pict>");
            ASSERT_NE(pict, std::string::npos) << xml;
            EXPECT_LT(xml.find(">see</w:t>"), pict);
            EXPECT_GT(xml.find("</w:pict></w:r>"), pict + 8);
            EXPECT_LT(xml.find("</w:pict></w:r>"), xml.find(">after</w:t>"));
            // Without a box of its own the drawing stands at the table's
            // frame on the page, drawing no line or fill of its own.
            EXPECT_NE(
                xml.find("margin-left:72pt;margin-top:100pt;width:72pt;height:20pt;mso-position-horizontal-"
                         "relative:page;mso-position-vertical-relative:page;"),
                std::string::npos)
                << xml;
            EXPECT_EQ(xml.find("fillcolor=\"#000000\""), std::string::npos) << xml;
            // An empty hidden paragraph follows the one holding the box:
            // LibreOffice lays the paragraph right after it without its
            // left indent.
            EXPECT_NE(xml.find(">after</w:t></w:r></w:p><w:p><w:pPr><w:spacing w:line=\"20\" "
                               "w:lineRule=\"exact\"/><w:rPr><w:vanish/></w:rPr></w:pPr></w:p>"),
                      std::string::npos)
                << xml;
        } else {
            EXPECT_EQ(xml.find("<w:pict>"), std::string::npos) << xml;
            EXPECT_EQ(xml.find("<w:vanish/>"), std::string::npos) << xml;
            EXPECT_NE(xml.find("<w:tblpPr w:horzAnchor=\"margin\""), std::string::npos) << xml;
        }
    }
}

// Readers paint a cell's shading over all that lies behind the text: a
// drawing behind the text inside a shaded cell (an event's box in a
// calendar's shaded day) vanished. Such a cell's ground is drawn behind the
// text before the table instead, under the page's drawings; a drawing as
// large as the cell (a ground the cell's own lies over), one in front of the
// text or a cell without a ground leave the cell shaded as it was.
TEST(WordTableFlow, AShadedCellHoldingADrawingBehindTheTextDrawsItsGround) {
    Document d;
    CPage* page =
        d.AddPage({Plain(std::string("see\x04"
                                     "after\r"))});
    CTable table;
    BuildTable(table, d.doc.m_wrapper, {72, 144, 216, 288, 360}, {40},
               {{0, 72, 40, 144, 0, 0, 0, 1, 0xF6F3EA},
                {0, 144, 40, 216, 0, 0, 0, 1, 0xF6F3EA},
                {0, 216, 40, 288, 0, 0, 0, 1, 0xF6F3EA},
                {0, 288, 40, 360, 0}});
    table.textOffset = 3;
    ASSERT_EQ(page->m_tables.AddTableToList(&table), 0);
    const std::string behind("\0\0\3\0", 4), front("\0\0\0\0", 4);
    const struct {
        double top, left, bottom, right;
        const std::string& placement;
    } drawings[] = {{5, 75, 15, 140, behind},    // small, in the first cell
                    {0, 144, 40, 216, behind},   // the second cell's whole
                    {5, 219, 15, 280, front},    // in front of the text
                    {5, 291, 15, 350, behind}};  // in the unshaded cell
    for (const auto& r : drawings) {
        CGroup group;
        group.InitializeGroup(d.doc.m_wrapper);
        CShape shape = word_test::MakeShape(shape_kind::kRectangle, r.top, r.left, r.bottom, r.right,
                                            {{word_shape::kPlacement, r.placement}});
        ASSERT_EQ(group.shapes.AddShapeToList(&shape), 0);
        ASSERT_EQ(page->m_graphics.groups.AddGroupToList(&group), 0);
    }
    const std::string xml = DocumentPartOfPage(d, page);
    const auto ground = xml.find("<v:rect");
    ASSERT_NE(ground, std::string::npos) << xml;
    EXPECT_EQ(xml.find("<v:rect", ground + 1), std::string::npos) << xml;
    EXPECT_LT(xml.find(">see</w:t>"), ground);
    EXPECT_LT(ground, xml.find("<w:tbl>"));
    const std::string box = Between(xml.substr(ground), "<v:rect", "</v:rect>");
    EXPECT_NE(
        box.find("margin-left:72pt;margin-top:0pt;width:72pt;height:40pt;mso-position-horizontal-relative:"
                 "page;mso-position-vertical-relative:page;z-index:-"),
        std::string::npos)
        << box;
    EXPECT_NE(box.find("fillcolor=\"#F6F3EA\""), std::string::npos) << box;
    // The other two shaded cells keep their shading.
    const std::string cells = Between(xml, "<w:tbl>", "</w:tbl>");
    size_t shaded = 0;
    for (size_t at = cells.find("w:fill=\"F6F3EA\""); at != std::string::npos;
         at = cells.find("w:fill=\"F6F3EA\"", at + 1))
        ++shaded;
    EXPECT_EQ(shaded, 2u) << cells;
    EXPECT_EQ(Between(cells, "<w:tcPr>", "</w:tcPr>").find("<w:shd"), std::string::npos) << cells;
}

// LibreOffice sets a part's first text box with insets of its own where
// the box's shape type comes in its drawing after a picture's: the type
// stands alone in a drawing ahead of the part's first text box, once.
TEST(WordTableFlow, TheTextBoxShapeTypeGoesAheadOfThePartsFirstBox) {
    Document d;
    CPage* page = d.AddPage({Plain(std::string("\x04\r\x04\r"))});
    CTable tables[2];
    for (uint64_t k = 0; k < 2; ++k) {
        BuildTable(tables[k], d.doc.m_wrapper, {72, 144}, {20}, {{0, 72, 20, 144, 0}});
        tables[k].textOffset = 2 * k;
        tables[k].floating = 1;
        tables[k].properties.frame.h = 72;
        tables[k].properties.frame.v = 100 + 40 * static_cast<int>(k);
        tables[k].properties.frame.width = 144;
        tables[k].properties.frame.height = 20;
        ASSERT_EQ(page->m_tables.AddTableToList(&tables[k]), 0);
    }
    const std::string xml = DocumentPartOfPage(d, page);
    const std::string alone = "<w:r><w:pict><v:shapetype id=\"_x0000_t202\"";
    const auto first = xml.find(alone);
    ASSERT_NE(first, std::string::npos) << xml;
    EXPECT_EQ(xml.find(alone, first + 1), std::string::npos) << xml;
    const auto typeEnd = xml.find("</v:shapetype></w:pict></w:r>", first);
    ASSERT_NE(typeEnd, std::string::npos) << xml;
    EXPECT_LT(typeEnd, xml.find("<v:shape ")) << xml;
}

TEST(WordTableFlow, PlaceholdersInsideALinkOrCommentRunAreWritten) {
    Document d;
    // A link and a comment on the run holding the first table; the second
    // table's placeholder is in the next run.
    CPage* page = d.AddPage({Plain(std::string("see\x04"
                                               "after\x06"
                                               "\r")),
                             Plain(std::string("then\x04"
                                               "end\r"))});
    for (uint32_t offset : {3u, 15u}) {
        CTable table;
        BuildTable(table, d.doc.m_wrapper, {72, 144}, {20},
                   {{0, 72, 20, 144, 0, 0, 0, 1, 0x80FFFFFF, 0, offset == 3 ? "first\r" : "second\r"}});
        table.textOffset = offset;
        table.floating = 1;
        ASSERT_EQ(page->m_tables.AddTableToList(&table), 0);
    }
    d.AddPage({Plain("last\r")});
    page = d.doc.m_pages.GetIndexPage(0);  // the list may have moved
    for (short kind : {short(1), short(13)}) {
        CAnnotation a;
        a.InitializeAnnotation(d.doc.m_wrapper);
        a.m_anchor = 0;
        a.m_kind = kind;
        if (kind == 1) BuildText(a.m_text, {Plain("remark\r")});
        ASSERT_EQ(page->m_annotations.AddAnnotationToList(&a), 0);
    }

    std::string comments;
    const std::string xml = DocumentPartOfPage(d, page, &comments);
    // The comment's range around the link, the link around the run with
    // its drawing and its page break; the reference after the range.
    const auto link = xml.find("<w:commentRangeStart w:id=\"0\"/><w:hyperlink w:anchor=\"_R0\"><w:r>");
    ASSERT_NE(link, std::string::npos) << xml;
    const auto first = xml.find("first</w:t>");
    EXPECT_LT(xml.find(">see</w:t>"), first);
    EXPECT_LT(first, xml.find(">after</w:t>"));
    EXPECT_LT(xml.find(">after</w:t>"), xml.find("<w:br w:type=\"page\"/>"));
    EXPECT_LT(xml.find("<w:br w:type=\"page\"/>"), xml.find("</w:hyperlink><w:commentRangeEnd w:id=\"0\"/>"));
    EXPECT_NE(xml.find("</w:rPr><w:commentReference w:id=\"0\"/></w:r>"), std::string::npos);
    // The second table is drawn at its own placeholder; no carriage return
    // reaches the text.
    const auto second = xml.find("second</w:t>");
    EXPECT_LT(xml.find(">then</w:t>"), second) << xml;
    EXPECT_LT(second, xml.find(">end</w:t>"));
    EXPECT_EQ(xml.find("\r"), std::string::npos) << xml.substr(xml.find("\r") - 200, 300);
    EXPECT_NE(comments.find(">remark</w:t>"), std::string::npos);
}

}  // namespace
}  // namespace docx_text_test
