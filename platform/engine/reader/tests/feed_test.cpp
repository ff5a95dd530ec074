// The page model into the cofif document, on small made-up documents:
// fonts in their script blocks, script bytes or Unicode records, tables,
// drawings as picture containers, running heads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "builder/cofif_builder.h"
#include "engine/picture_container.h"
#include "reader/cofif_feed.h"
#include "reader/layout.h"

using namespace reader;

namespace {

paragraph para(const std::u32string& text, int font, float x, float y)
{
    paragraph p;
    text_line l;
    l.baseline = y;
    for (size_t i = 0; i < text.size(); i++) {
        glyph g;
        g.c = text[i];
        g.size = 10;
        g.font = font;
        g.box = {x + 6 * float(i), y - 8, x + 6 * float(i) + 6, y + 2};
        l.glyphs.push_back(g);
    }
    l.box = {x, y - 8, x + 6 * float(text.size()), y + 2};
    p.lines.push_back(l);
    p.box = l.box;
    p.column = {72, 72, 540, 720};
    return p;
}

document_model one_page(std::vector<font_info> fonts, std::vector<paragraph> paras)
{
    document_model doc;
    doc.fonts = std::move(fonts);
    page_model page;
    page.width = 612;
    page.height = 792;
    for (paragraph& p : paras) {
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
        page.paragraphs.push_back(std::move(p));
    }
    doc.pages.push_back(std::move(page));
    doc.info.page_count = 1;
    return doc;
}

std::string dump_of(const document_model& doc)
{
    char** built = nullptr;
    feed_options opt;
    EXPECT_EQ(build_cofif(doc, opt, &built), 0);
    std::string s = cofif_dump_document(built);
    cofif_dispose_document(built);
    return s;
}

TEST(FeedTest, FontsTakeTheirScriptBlocksAndTextItsBytes)
{
    struct {
        const char* font;
        std::u32string text;
        const char* id;      // font id as the dump shows it
        const char* bytes;   // text as the dump quotes it (the page ends in a break, 6)
        const char* unicode; // a Unicode record the text needs, or ""
    } cases[] = {
        {"Times-Roman", U"caf\u00E9", "id 1024", "\"caf\\x8E\\x06\\r\"", ""},  // Mac Roman carries é
        {"Times-Roman", U"\u03B1 b", "id 1024", "", "U+03B1"},           // Greek does not
        {"MS-Mincho", U"\u65E5\u672C\u3067\u3059", "id 16384", "\"\\x93\\xFA\\x96{\\x82\\xC5\\x82\\xB7\\x06\\r\"", ""},
        {"Batang", U"\uD55C\uAD6D\uC5B4", "id 17408", "", ""},
    };
    for (const auto& c : cases) {
        font_info f;
        f.name = c.font;
        std::string dump = dump_of(one_page({f}, {para(c.text, 0, 72, 100)}));
        EXPECT_NE(dump.find(c.id), std::string::npos) << c.font << "\n" << dump;
        if (*c.bytes) {
            EXPECT_NE(dump.find(c.bytes), std::string::npos) << c.font << "\n" << dump;
        }
        if (*c.unicode) {
            EXPECT_NE(dump.find(c.unicode), std::string::npos) << c.font << "\n" << dump;
        }
    }
}

TEST(FeedTest, TableCellsAndBorders)
{
    std::vector<segment> rules = {{72, 100, 272, 100, 1, 0}, {72, 130, 272, 130, 1, 0},
                                  {72, 100, 72, 130, 1, 0},  {172, 100, 172, 130, 1, 0},
                                  {272, 100, 272, 130, 1, 0}};
    std::vector<table> tables = tables_from_rules(rules);
    ASSERT_EQ(tables.size(), 1u);
    tables[0].cells[0].paragraphs.push_back(para(U"left", 0, 80, 120));
    tables[0].cells[1].paragraphs.push_back(para(U"right", 0, 180, 120));
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"before", 0, 72, 80)});
    doc.pages[0].tables = tables;
    doc.pages[0].flow.push_back({flow_kind::table, 0, 0});
    std::string dump = dump_of(doc);
    EXPECT_NE(dump.find(": type 4 area 2 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"left\\r\""), std::string::npos) << dump;  // cell areas hold no page break
    EXPECT_NE(dump.find("\"right\\r\""), std::string::npos) << dump;
    // One border line per drawn cell side, the shared side once, each
    // with the end points of the side it draws.
    size_t borders = 0;
    for (size_t at = dump.find("border ("); at != std::string::npos; at = dump.find("border (", at + 1))
        borders++;
    EXPECT_EQ(borders, 7u) << dump;
    EXPECT_NE(dump.find("border (172,100)-(172,130)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("border (72,100)-(172,100)"), std::string::npos) << dump;
}

TEST(FeedTest, DrawingContainerHoldsOneShapePerPath)
{
    drawing d;
    d.box = {100, 200, 200, 260};
    shape line;
    line.stroke = true;
    line.stroke_rgb = 0xFF0000;
    line.line_width = 2;
    line.box = {100, 200, 200, 200};
    path_cmd m, l;
    m.op = path_op::move;
    m.p[0] = 100;
    m.p[1] = 200;
    l.op = path_op::line;
    l.p[0] = 200;
    l.p[1] = 260;
    line.cmds = {m, l};
    shape fill = line;
    fill.stroke = false;
    fill.fill = true;
    fill.fill_rgb = 0x00FF00;
    d.shapes = {line, fill};
    std::string c = drawing_container(d);
    ASSERT_GE(c.size(), sizeof(nuvik::pci_container_header));
    nuvik::pci_container_header h;
    std::memcpy(&h, c.data(), sizeof h);
    EXPECT_EQ(h.magic, nuvik::kPciMagic);
    EXPECT_EQ(h.shape_count, 2u);
    // The first shape: its vertices are relative to the drawing's corner.
    size_t at = sizeof h + 8;
    nuvik::afs_pci_shape_header sh;
    std::memcpy(&sh, c.data() + at, sizeof sh);
    EXPECT_EQ(sh.kind, nuvik::pci_kind::kFreeForm);
    EXPECT_EQ(sh.no_fill, 1);
    EXPECT_EQ(sh.tag_count, 3);  // vertices, path, line
    nuvik::afs_pci_property_tag tag;
    std::memcpy(&tag, c.data() + at + sizeof sh, sizeof tag);
    EXPECT_EQ(tag.id, nuvik::pci_tag::kVertices);
    EXPECT_EQ(tag.count, 2u);
    double pts[4];
    std::memcpy(pts, c.data() + at + sizeof sh + 3 * sizeof tag + tag.offset, sizeof pts);
    EXPECT_EQ(pts[0], 0);
    EXPECT_EQ(pts[1], 0);
    EXPECT_EQ(pts[2], 100);
    EXPECT_EQ(pts[3], 60);
}

TEST(FeedTest, LinksAnchorAtTheTextTheyCover)
{
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"see the site", 0, 72, 100)});
    reader::link l;
    l.box = {72 + 6 * 8, 90, 72 + 6 * 12, 104};  // over "site", characters 8 to 11
    l.uri = "https://example.org/";
    doc.pages[0].links.push_back(l);
    std::string dump = dump_of(doc);
    EXPECT_NE(dump.find("annotation @8 page 1 kind 13"), std::string::npos) << dump;
}

TEST(FeedTest, FootnoteReferenceReplacesItsMark)
{
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"A word1 here", 0, 72, 100)});
    note n;
    n.paragraph = 0;
    n.mark_begin = 6;  // the "1"
    n.mark_end = 7;
    n.text.push_back(para(U"The note.", 0, 72, 760));
    doc.pages[0].notes.push_back(n);
    std::string dump = dump_of(doc);
    // The mark's place holds the note reference (14); the note's text
    // follows the page's text in the main area.
    EXPECT_NE(dump.find("\"A word\\x0E here"), std::string::npos) << dump;
    EXPECT_NE(dump.find(": type 14 area 2 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("The note."), std::string::npos) << dump;
}

TEST(FeedTest, RunningHeadsBecomeHeaderAndFooterAreas)
{
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"body", 0, 72, 300)});
    doc.header.push_back(para(U"Running title", 0, 72, 30));
    doc.footer.push_back(para(U"Confidential", 0, 72, 770));
    std::string dump = dump_of(doc);
    EXPECT_NE(dump.find(": type 0 section 1"), std::string::npos) << dump;
    EXPECT_NE(dump.find(": type 1 section 1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Running title\\r\""), std::string::npos) << dump;
}

}  // namespace

namespace {

// The first line's position counts from the same edge as the left indent:
// a hanging first line sits left of the others, never left of the margin.
TEST(FeedTest, FirstLineIndentIsAPositionFromTheLeftEdge)
{
    struct {
        float left, first;
        const char* expected;
    } cases[] = {
        {20, 15, "left 20 right 0 indent 35"},
        {20, -10, "left 20 right 0 indent 10"},
        {0, -10, "left 0 right 0 indent 0"},
    };
    for (const auto& c : cases) {
        font_info f;
        f.name = "Times-Roman";
        paragraph p = para(U"text", 0, 72 + c.left, 100);
        p.left_indent = c.left;
        p.first_indent = c.first;
        p.in_column = true;
        std::string dump = dump_of(one_page({f}, {p}));
        EXPECT_NE(dump.find(c.expected), std::string::npos) << c.left << " " << c.first << "\n" << dump;
    }
}

}  // namespace
