// The page model into the cofif document, on small made-up documents:
// fonts in their script blocks, script bytes or Unicode records, tables,
// links and notes, running heads, column sections, summary dates.
#include "reader/cofif_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "builder/cofif_builder.h"
#include "frame/document.h"
#include "frame/document_records.h"
#include "layout_fixtures.h"
#include "reader/layout.h"
#include "reader/reader.h"
#include "testkit/files.h"
#include "testkit/pdf.h"

using namespace reader;
using reader::testing::dump_of;

namespace {

paragraph para(const std::u32string& text, int font, float x, float y) {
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

// Two lines of `chars` x's from (x, y), a line apart.
paragraph two_lines(size_t chars, float x, float y) {
    paragraph p = para(std::u32string(chars, U'x'), 0, x, y);
    const paragraph next = para(std::u32string(chars, U'x'), 0, x, y + 12);
    p.lines.push_back(next.lines[0]);
    p.box.add(next.box);
    p.line_spacing = 12;
    return p;
}

document_model one_page(std::vector<font_info> fonts, std::vector<paragraph> paras) {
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

// A ruled table of two cells side by side filling [x0, x1] x [y0, y1].
std::vector<table> two_cell_table(float x0, float y0, float x1, float y1) {
    const float mid = (x0 + x1) / 2;
    return tables_from_rules({{x0, y0, x1, y0, 1, 0},
                              {x0, y1, x1, y1, 1, 0},
                              {x0, y0, x0, y1, 1, 0},
                              {mid, y0, mid, y1, 1, 0},
                              {x1, y0, x1, y1, 1, 0}});
}

TEST(BuildCofif, FontsTakeTheirScriptBlocksAndTextItsBytes) {
    struct {
        const char* font;
        std::u32string text;
        const char* id;       // font id as the dump shows it
        const char* bytes;    // text as the dump quotes it (the page ends in a break, 6)
        const char* unicode;  // a Unicode record the text needs, or ""
    } cases[] = {
        {"Times-Roman", U"caf\u00E9", "id 1024", "\"caf\\x8E\\x06\\r\"", ""},  // Mac Roman carries é
        {"Times-Roman", U"\u03B1 b", "id 1024", "", "U+03B1"},                 // Greek does not
        {"MS-Mincho", U"\u65E5\u672C\u3067\u3059", "id 16384",
         "\"\\x93\\xFA\\x96{\\x82\\xC5\\x82\\xB7\\x06\\r\"", ""},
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

// Forty Thai letters of 14 points set 3 points apart: far narrower than
// any Thai face draws them.
paragraph narrow_thai_line() {
    paragraph p = para(std::u32string(40, U'\u0E01'), 0, 72, 100);
    for (size_t i = 0; i < p.lines[0].glyphs.size(); i++) {
        glyph& g = p.lines[0].glyphs[i];
        g.size = 14;
        g.box.x0 = 72 + 3 * float(i);
        g.box.x1 = g.box.x0 + 3;
    }
    return p;
}

// A Thai face whose glyphs the page sets far narrower than the delivered
// family's (small glyphs at a large size) gets a smaller size and a milder
// narrowing, not squeezed letters of its full height.
TEST(BuildCofif, NarrowOtherScriptTakesASmallerSize) {
    paragraph p = narrow_thai_line();
    font_info f;
    f.name = "CmPrasanmit";
    std::string dump = dump_of(one_page({f}, {p}));
    const size_t run = dump.find("run 0 @0 font 0");
    ASSERT_NE(run, std::string::npos) << dump;
    const std::string line = dump.substr(run, dump.find('\n', run) - run);
    const size_t at = line.find("size ");
    ASSERT_NE(at, std::string::npos) << line;
    if (line.find("scaling") == std::string::npos && std::stof(line.substr(at + 5)) == 14.0f)
        GTEST_SKIP() << "no Thai face here to measure by";
    EXPECT_LT(std::stof(line.substr(at + 5)), 13.0f) << line;
    const size_t scaling = line.find("scaling ");
    ASSERT_NE(scaling, std::string::npos) << line;
    EXPECT_GT(std::stoi(line.substr(scaling + 8)), 7500) << line;
}

// The bold face of a Thai family that sets only figures (question
// numbers) comes in the Thai face its family is given, and too short to be
// measured, it is narrowed as its family is; another family's bold stays
// in its own.
TEST(BuildCofif, ThaiFamilysFiguresTakeItsFaceAndFit) {
    paragraph thai = narrow_thai_line();
    font_info regular, bold, other;
    regular.name = "CmPrasanmit";
    bold.name = "CmPrasanmit,Bold";
    bold.bold = true;
    other.name = "Times-Bold";
    other.bold = true;
    const std::string dump =
        dump_of(one_page({regular, bold, other}, {thai, para(U"15.", 1, 72, 130), para(U"16.", 2, 72, 160)}));
    auto face = [&](int font) {
        const std::string key = "font " + std::to_string(font) + ": id ";
        const size_t at = dump.find(key);
        return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
    };
    auto scaling = [&](int font) {
        const size_t run = dump.find(" font " + std::to_string(font) + " (id");
        if (run == std::string::npos) return std::string();
        const std::string line = dump.substr(run, dump.find('\n', run) - run);
        const size_t at = line.find("scaling ");
        return at == std::string::npos ? std::string() : line.substr(at);
    };
    const std::string family = face(0).substr(face(0).find('"'));
    if (family == "\"CmPrasanmit\"") GTEST_SKIP() << "no Thai face here";
    EXPECT_EQ(face(1).substr(face(1).find('"')), family) << dump;
    EXPECT_NE(face(2).find("\"Times New Roman\""), std::string::npos) << dump;
    EXPECT_FALSE(scaling(1).empty()) << dump;
    EXPECT_TRUE(scaling(2).empty()) << dump;
}

// A page of one paragraph, "before", then the first of the tables.
document_model page_with_tables(const std::vector<table>& tables) {
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"before", 0, 72, 80)});
    doc.pages[0].tables = tables;
    doc.pages[0].flow.push_back({flow_kind::table, 0, 0});
    return doc;
}

// A boxed table beside the closing lines of the text (a panel at a story's
// side) floats at its place and takes no room in the flow: set in it, its
// height came on top of the lines', and the page's spaces over it gave way
// to fit (a front page's text rose under its masthead). A table across
// the lines' measure stays in the flow.
TEST(BuildCofif, ATableBesideTheTextFloatsAtItsPlace) {
    struct {
        const char* name;
        float x0, x1;  // the table's sides; the lines run from 72 to 192
        bool floats;
    } cases[] = {{"beside", 400, 540, true}, {"across", 150, 300, false}};
    font_info f;
    f.name = "Helvetica";
    auto page = [&](bool with_table, float x0, float x1) {
        std::vector<paragraph> paras{para(U"Heading", 0, 72, 140)};
        for (int i = 0; i < 4; i++)
            paras.push_back(para(U"closing lines of text", 0, 72, 650 + 12.0f * float(i)));
        document_model doc = one_page({f}, paras);
        if (with_table) {
            doc.pages[0].tables = two_cell_table(x0, 640, x1, 716);
            doc.pages[0].flow.insert(doc.pages[0].flow.begin() + 2, {flow_kind::table, 0, 0});
        }
        return dump_of(doc);
    };
    auto heading_space = [](const std::string& dump) {
        const size_t at = dump.find(" before ", dump.find("paragraph 0 "));
        return dump.substr(at, dump.find(" after", at) - at);
    };
    const std::string plain = page(false, 0, 0);
    for (const auto& c : cases) {
        const std::string dump = page(true, c.x0, c.x1);
        const size_t table = dump.find(": type 4 area 2 ");
        ASSERT_NE(table, std::string::npos) << c.name << dump;
        EXPECT_EQ(
            dump.compare(dump.find(" floating ", table), 12, c.floats ? " floating 1 " : " floating 0 "), 0)
            << c.name << dump;
        if (c.floats) {
            EXPECT_EQ(heading_space(dump), heading_space(plain)) << c.name << dump;
        }
    }
}

TEST(BuildCofif, TableCellsAndBorders) {
    std::vector<table> tables = two_cell_table(72, 100, 272, 130);
    ASSERT_EQ(tables.size(), 1u);
    tables[0].cells[0].paragraphs.push_back(para(U"left", 0, 80, 120));
    tables[0].cells[1].paragraphs.push_back(para(U"right", 0, 180, 120));
    document_model doc = page_with_tables(tables);
    std::string dump = dump_of(doc);
    EXPECT_NE(dump.find(": type 4 area 2 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"left\\r\""), std::string::npos) << dump;  // cell areas hold no page break
    EXPECT_NE(dump.find("\"right\\r\""), std::string::npos) << dump;
    // One border line per drawn cell side, the shared side once, each
    // with the end points of the side it draws.
    auto borders_of_type = [](const std::string& d, const char* type) {
        size_t n = 0;
        for (size_t at = d.find("border ("); at != std::string::npos; at = d.find("border (", at + 1))
            n += d.compare(d.find(" type ", at), std::strlen(type), type) == 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(borders_of_type(dump, " type 1 "), 7u) << dump;
    EXPECT_EQ(borders_of_type(dump, " type "), 7u) << dump;
    EXPECT_NE(dump.find("border (172,100)-(172,130)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("border (72,100)-(172,100)"), std::string::npos) << dump;
    // A table set apart by white space: every side says it has no line.
    doc.pages[0].tables[0].borders.clear();
    dump = dump_of(doc);
    EXPECT_EQ(borders_of_type(dump, " type 6 "), 7u) << dump;
    EXPECT_EQ(borders_of_type(dump, " type "), 7u) << dump;
}

// A timetable's stop names turned up (or down) their narrow columns' head
// cells are set turned in them, centred across the cell as on the page and
// starting where the page starts them: set level, each wrapped a few
// letters a line and grew the head row past the page.
TEST(BuildCofif, TurnedTextInACellIsSetTurned) {
    const struct {
        const char* matrix;  // the head text's turn
        float along;         // where it starts along its line
        const char* turned;  // the cell as the dump shows it
        const char* just;
    } cases[] = {
        {"0 1 -1 0 185", 604, " turned 2 placement 1", "just 1 left 0 right 0 indent 0 before 0"},
        {"0 -1 1 0 179", 696, " turned 1 placement 1", "just 1 left 0 right 0 indent 0 before 0"},
        {"0 1 -1 0 185", 640, " turned 2 placement 1", "just 3 left 0 right 0 indent 0 before 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matrix);
        std::string ink = "0.5 w ";
        for (float y : {700.0f, 600.0f, 580.0f})
            ink += "72 " + std::to_string(y) + " m 232 " + std::to_string(y) + " l S ";
        for (float x : {72.0f, 172.0f, 192.0f, 212.0f, 232.0f})
            ink += std::to_string(x) + " 700 m " + std::to_string(x) + " 580 l S ";
        ink += "BT /F1 7 Tf 76 640 Td (Journey) Tj ET ";
        ink += std::string("BT /F1 7 Tf ") + c.matrix + " " + std::to_string(c.along) +
               " Tm (Market Square) Tj ET ";
        ink += "BT /F1 7 Tf 76 587 Td (4200) Tj 100 0 Td (7.30) Tj 20 0 Td (7.34) Tj 20 0 Td (7.39) Tj ET";
        const std::string pdf = testkit::pdf_of_pages({ink});
        document_model doc;
        std::string msg;
        ASSERT_EQ(read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), "pdf",
                                       {}, doc, &msg),
                  0)
            << msg;
        const std::string dump = dump_of(doc);
        const size_t text = dump.find("\"Market Square\\r\"");
        ASSERT_NE(text, std::string::npos) << dump;
        const size_t cell = dump.rfind("\n  cell ", text) + 1;
        const std::string head = dump.substr(cell, dump.find('\n', cell) - cell);
        EXPECT_NE(head.find(c.turned), std::string::npos) << head;
        const size_t para = dump.rfind("paragraph 0 ", text);
        EXPECT_NE(dump.substr(para, text - para).find(c.just), std::string::npos)
            << dump.substr(para, text - para);
        // The level cells stay level.
        const size_t level = dump.find("\"Journey\\r\"");
        ASSERT_NE(level, std::string::npos) << dump;
        const size_t over = dump.rfind("\n  cell ", level) + 1;
        EXPECT_EQ(dump.substr(over, dump.find('\n', over) - over).find(" turned"), std::string::npos);
    }
}

// An empty cell's paragraph mark takes its row's face and size and a line
// of the row's height (a twip more), where an office program would set it
// at its own default size and make a row of small text taller; a ruled
// row keeps room for its rules, half of each thin one over and under it
// (a schedule's rows of 1 point rules each grew by a point, and its last
// rows ran onto a page of their own), under a heavy rule (a panel's bar)
// its whole width, which the office program sets the row's text under:
// the rows grew by it, the text sliding down past the panel's rules drawn
// at their places.
TEST(BuildCofif, AnEmptyCellTakesItsRowsSizeAndHeight) {
    const struct {
        float over, under;  // the widths of the rules over and under the row, 0 for none at all
        const char* empty;
        const char* text;
    } cases[] = {
        {1, 1, ": \"\\r\" exact line 11.05", "before 3 after 0: \"text\\r\" exact line 8\n"},
        {0.5f, 0.5f, ": \"\\r\" exact line 11.55", "before 3 after 0: \"text\\r\" exact line 8.25"},
        {0, 0, ": \"\\r\" exact line 12.05", "before 3 after 0: \"text\\r\" exact line 8.25"},
        {3, 1, ": \"\\r\" exact line 9.05", "before 2 after 0: \"text\\r\" exact line 7\n"},
        {6, 1, ": \"\\r\" exact line 6.05", "before 0 after 0: \"text\\r\" exact line 7\n"},
    };
    for (const auto& c : cases) {
        std::vector<table> tables = two_cell_table(72, 100, 272, 112);
        ASSERT_EQ(tables.size(), 1u);
        paragraph p = para(U"text", 0, 80, 110);
        for (glyph& g : p.lines[0].glyphs) g.size = 7;
        tables[0].cells[0].paragraphs.push_back(p);
        if (c.over == 0) tables[0].borders.clear();
        for (segment& rule : tables[0].borders)
            if (rule.horizontal()) rule.width = rule.y0 == 100 ? c.over : c.under;
        const std::string dump = dump_of(page_with_tables(tables));
        const size_t cell = dump.find("  cell 1 [");
        ASSERT_NE(cell, std::string::npos) << dump;
        const std::string empty = dump.substr(cell, dump.find("  cell 2 [", cell) - cell);
        EXPECT_NE(empty.find(c.empty), std::string::npos) << c.over << "\n" << empty;
        EXPECT_NE(empty.find("run 0 @0 font 0 (id 1024) size 7.00"), std::string::npos) << empty;
        EXPECT_NE(dump.find(c.text), std::string::npos) << c.over << "\n" << dump;
    }
}

// Lines a cell's padding broke short of its edge (a caption on a key
// figure's tile) break there again: a left-aligned paragraph's right
// indent stands half its size past its longest line, a justified one's
// where its lines end (text beside a box floated in the column), and so
// does a centred one's; a line alone keeps the cell's room.
TEST(BuildCofif, LinesInACellBreakWhereThePageBrokeThem) {
    struct {
        size_t lines;
        align alignment;
        const char* expected;
    } cases[] = {
        {2, align::left, "just 1 left 0 right 45 indent 0"},  // 172 - (122 + 5)
        {2, align::justified, "just 4 left 0 right 50 indent 0"},
        {2, align::centre, "just 2 left 0 right 50 indent 0"},  // its indents keep its axis
        {1, align::left, "right 0 indent 0 before 2 after 0: \"aaaaaaa"},
    };
    for (const auto& c : cases) {
        std::vector<table> tables = two_cell_table(72, 100, 272, 140);
        ASSERT_EQ(tables.size(), 1u);
        paragraph p = para(U"aaaaaaa", 0, 80, 112);  // to x = 122
        if (c.lines == 2) {
            p.lines.push_back(para(U"bbbb", 0, 80, 124).lines[0]);
            p.box.add(p.lines[1].box);
            p.line_spacing = 12;
        }
        p.alignment = c.alignment;
        p.column = tables[0].cells[0].box;
        p.right_indent = p.column.x1 - p.box.x1;
        tables[0].cells[0].paragraphs.push_back(p);
        tables[0].cells[1].paragraphs.push_back(para(U"right", 0, 180, 112));
        const std::string dump = dump_of(page_with_tables(tables));
        EXPECT_NE(dump.find(c.expected), std::string::npos) << c.expected << "\n" << dump;
    }
}

// A cell's left-aligned lines that the output would run into fewer lines
// in the room past the longest line (a shorter line takes the word the
// page moved on) narrow to the middle of the measures that keep the
// page's breaks, never short of the longest line: else the cell's text
// comes out shorter than it stood. Lines the output breaks as the page
// did keep their room, and so do lines whose next word fits even at the
// longest line's end (the page broke them for another reason).
TEST(BuildCofif, LinesInACellKeepThePagesBreaks) {
    // A line in Helvetica's advances at 10 points, as the output's face
    // sets it.
    auto line = [](const std::u32string& text, float y, float x = 72) {
        paragraph p = para(text, 0, x, y);
        for (glyph& g : p.lines[0].glyphs) {
            const float w = g.c == U' ' ? 2.78f : 5.56f;
            g.box.x0 = x;
            g.box.x1 = x += w;
        }
        p.lines[0].box.x1 = x;
        return p.lines[0];
    };
    struct {
        const char* name;
        std::u32string second, third;
        float least, most;  // the right indent
    } cases[] = {
        // 14 letters to x = 149.8, room to 154.8: the second line and
        // " bbbb" take 80.6 points, the first 77.8
        {"the third line's word fits the room", U"aaaaaaaaaa", U"bbbb", 19.9f, 21.9f},
        {"the output breaks as the page", U"aaaaaaaaaa", U"bbbbbb", 17, 17.5f},
        {"the word fits the longest line", U"aaaaaaa", U"bbbb", 17, 17.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<table> tables = two_cell_table(72, 100, 272, 150);
        ASSERT_EQ(tables.size(), 1u);
        paragraph p;
        for (const text_line& l : {line(U"aaaaaaaaaaaaaa", 112), line(c.second, 124), line(c.third, 136)}) {
            p.lines.push_back(l);
            p.box.add(l.box);
        }
        p.line_spacing = 12;
        p.column = tables[0].cells[0].box;
        tables[0].cells[0].paragraphs.push_back(p);
        paragraph beside;
        beside.lines = {line(U"aaaa", 112, 180)};
        beside.box = beside.lines[0].box;
        beside.column = tables[0].cells[1].box;
        tables[0].cells[1].paragraphs.push_back(beside);
        font_info f;
        f.name = "Helvetica";
        paragraph before;
        before.lines = {line(U"bbbb", 80)};
        before.box = before.lines[0].box;
        before.column = {72, 72, 540, 720};
        document_model doc = one_page({f}, {before});
        doc.pages[0].tables = tables;
        doc.pages[0].flow.push_back({flow_kind::table, 0, 0});
        const std::string dump = dump_of(doc);
        const size_t at = dump.find("\"aaaaaaaaaaaaaa");
        ASSERT_NE(at, std::string::npos) << dump;
        const size_t right = dump.rfind(" right ", at);
        ASSERT_NE(right, std::string::npos) << dump;
        const float indent = std::stof(dump.substr(right + 7));
        EXPECT_GE(indent, c.least) << dump;
        EXPECT_LE(indent, c.most) << dump;
    }
}

// A cell's label over leader dots, whose blanks the output sets wider than
// the page did, keeps every dot: the cell's text is data (a sheet's cell,
// the cell's words matched against the page's), even where it wraps.
TEST(BuildCofif, LeaderDotsThatOverflowACellStayItsText) {
    std::vector<table> tables = two_cell_table(72, 100, 372, 110);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].cells.size(), 2u);
    // The page sets the blanks between the dots (two each, as the gaps
    // read) next to nothing wide: the line fills 130 of the cell's 150
    // points, which the output's blanks overflow even with the face
    // narrowed as far as it goes.
    std::u32string text = U"Total";
    for (int i = 0; i < 30; i++) text += U"  .";
    paragraph p = para(text, 0, 74, 108);
    float x = 74;
    for (glyph& g : p.lines[0].glyphs) {
        const float w = g.c == U' ' ? 0.4f : g.c == U'.' ? 2.5f : 5.0f;
        g.box = {x, 100, x + w, 110};
        x += w;
    }
    p.lines[0].box = p.box = {74, 100, x, 110};
    p.column = tables[0].cells[0].box;
    tables[0].cells[0].paragraphs.push_back(p);
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"before", 0, 72, 80)});
    doc.pages[0].tables = tables;
    doc.pages[0].flow.push_back({flow_kind::table, 0, 0});
    const std::string dump = dump_of(doc);
    const size_t at = dump.find("\"Total");
    ASSERT_NE(at, std::string::npos) << dump;
    const std::string cell = dump.substr(at, dump.find('"', at + 1) - at);
    const size_t dots = size_t(std::count(cell.begin(), cell.end(), '.'));
    // A sheet's cell holds the text as the page prints it, dots and all.
    EXPECT_EQ(dots, 30u) << cell;
}

// The table's anchor paragraph carries the table's distance from the left
// margin as its first line, which the writers take for the table's indent.
TEST(BuildCofif, TableAnchorCarriesTheTableIndent) {
    std::vector<table> tables = two_cell_table(150, 100, 350, 130);
    ASSERT_EQ(tables.size(), 1u);
    font_info f;
    f.name = "Helvetica";
    paragraph body = para(U"body", 0, 72, 80);
    body.box = {72, 72, 540, 720};
    document_model doc = one_page({f}, {body});
    doc.pages[0].text_box = {72, 72, 540, 720};
    doc.pages[0].tables = tables;
    doc.pages[0].flow.push_back({flow_kind::table, 0, 0});
    std::string dump = dump_of(doc);
    EXPECT_NE(dump.find("left 78 right 0 indent 78"), std::string::npos) << dump;
}

// Two ruled tables of two cells, 200 wide at x 72, one over the other
// (tops and feet given), and a paragraph before them or between them.
document_model stacked_tables(float top1, float foot1, float top2, float foot2, const paragraph& p,
                              bool between) {
    std::vector<table> tables = two_cell_table(72, top1, 272, foot1);
    tables.push_back(two_cell_table(72, top2, 272, foot2).at(0));
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {p});
    doc.pages[0].tables = tables;
    auto& flow = doc.pages[0].flow;
    if (between)
        flow.insert(flow.begin(), flow_item{flow_kind::table, 0, 0});
    else
        flow.push_back({flow_kind::table, 0, 0});
    flow.push_back({flow_kind::table, 1, 0});
    return doc;
}

// A table under another a little apart: the writers set a table's anchor
// before the table and after it, so the space between the two goes to a
// line of its own between them rather than under the first one's anchor
// (where it would open over the first table as well).
TEST(BuildCofif, StackedTablesKeepTheirSpaceBetweenThem) {
    const document_model doc = stacked_tables(100, 130, 160, 190, para(U"before", 0, 72, 80), false);
    const std::string dump = dump_of(doc);
    std::vector<std::string> body;  // the page's paragraphs after "before", in order
    for (size_t at = dump.find("  paragraph "); at != std::string::npos;
         at = dump.find("\n  paragraph ", at + 1)) {
        const size_t end = dump.find('\n', at + 1);
        body.push_back(dump.substr(at, end - at));
    }
    ASSERT_GE(body.size(), 4u) << dump;
    EXPECT_NE(body[1].find("after 0: \"\\x04\\r\""), std::string::npos) << dump;
    EXPECT_NE(body[2].find(": \"\\r\""), std::string::npos) << dump;
    EXPECT_NE(body[3].find(": \"\\x04"), std::string::npos) << dump;
}

// Tables with a caption between them on a page that ends at its body's
// foot: their empty cells cannot wrap anew, so the output sets them as
// tall as the page, and the caption keeps the page's spaces, 19 under the
// first table's last rule (which the output draws under its row) and 27
// over the second, less the anchors' lines over and under the first table
// and over the second: 17 and 27 once rounded. (Counted to grow by a
// share of their heights, they had set it 5 points higher.)
TEST(BuildCofif, StackedTablesOnAFullPageKeepTheirGaps) {
    const document_model doc = stacked_tables(72, 400, 460, 720, para(U"between", 0, 72, 430), true);
    const std::string dump = dump_of(doc);
    const size_t line = dump.rfind("\n", dump.find("\"between"));
    ASSERT_NE(line, std::string::npos) << dump;
    float before = -1, after = -1;
    ASSERT_EQ(std::sscanf(dump.c_str() + dump.find(" before ", line), " before %f after %f", &before, &after),
              2)
        << dump;
    EXPECT_NEAR(before, 17, 0.5f) << dump;
    EXPECT_NEAR(after, 27, 0.5f) << dump;
}

// Dates keep their offset from universal time.
TEST(BuildCofif, SummaryDatesInUniversalTime) {
    struct {
        const char* pdf;
        int ymdhm[5];
    } cases[] = {
        {"D:19900428000000+02'00'", {1990, 4, 27, 22, 0}},
        {"D:20201231233000-01'30'", {2021, 1, 1, 1, 0}},
        {"D:20240229120000Z", {2024, 2, 29, 12, 0}},
        {"D:20240301001500+00'30", {2024, 2, 29, 23, 45}},
        {"D:2023", {2023, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        document_model doc = one_page({}, {});
        doc.info.created = c.pdf;
        char** built = nullptr;
        feed_options opt;
        ASSERT_EQ(build_cofif(doc, opt, &built), 0);
        c_summary_info** holder = nullptr;
        reinterpret_cast<c_cofifdata*>(*built)->get_summary(&holder);
        ASSERT_NE(holder, nullptr);
        cofif_summary_information** rec = nullptr;
        (*holder)->getsummaryinfo(&rec);
        ASSERT_NE(rec, nullptr);
        int32_t tm[6];
        std::memcpy(tm, reinterpret_cast<const unsigned char*>(*rec) + summary_layout::kDateOff[0],
                    sizeof tm);
        // tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year
        EXPECT_EQ(tm[5], c.ymdhm[0]) << c.pdf;
        EXPECT_EQ(tm[4], c.ymdhm[1]) << c.pdf;
        EXPECT_EQ(tm[3], c.ymdhm[2]) << c.pdf;
        EXPECT_EQ(tm[2], c.ymdhm[3]) << c.pdf;
        EXPECT_EQ(tm[1], c.ymdhm[4]) << c.pdf;
        cofif_dispose_document(built);
    }
}

TEST(BuildCofif, LinksAnchorAtTheTextTheyCover) {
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

// Text a fill hides stands behind it in a box that runs to the page's
// edge; justified there, its lines would stretch out from under the fill
// (a group of choices pasted over a list's line ends), so they stay left.
TEST(BuildCofif, HiddenTextBehindAFillIsNotStretchedToThePagesEdge) {
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"a list line up to the box", 0, 72, 100)});
    paragraph hidden = para(U"the end under the box", 0, 300, 100);
    hidden.lines.push_back(para(U"the next end under it", 0, 300, 116).lines[0]);
    hidden.box.add(hidden.lines[1].box);
    hidden.line_spacing = 16;
    for (const align a : {align::justified, align::left}) {
        hidden.alignment = a;
        doc.pages[0].hidden = {hidden};
        const std::string dump = dump_of(doc);
        const size_t box = dump.find(": type 9");
        ASSERT_NE(box, std::string::npos) << dump;
        const size_t end = dump.find("\n", dump.find("paragraph 0", box));
        const std::string first = dump.substr(box, end - box);
        EXPECT_NE(first.find("the end under the box"), std::string::npos) << first;
        EXPECT_NE(first.find("just 1 "), std::string::npos) << first;
    }
}

// A page of another size opens its section in the flow, whether or not it
// holds hidden text: a break still due when that text's box is made stays
// out of the box, in either reading.
TEST(BuildCofif, ASectionBreakStaysOutOfTheHiddenTextsBox) {
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"a list line up to the box", 0, 72, 100)});
    page_model wide = doc.pages[0];
    wide.width = 792;
    wide.height = 612;
    wide.hidden = {para(U"the end under the box", 0, 300, 100)};
    doc.pages.push_back(wide);
    doc.pages.push_back(doc.pages[0]);
    doc.info.page_count = 3;
    for (const bool positioned : {false, true}) {
        SCOPED_TRACE(positioned ? "the layout kept" : "flowing");
        feed_options opt;
        opt.positioned = positioned;
        auto dump_with = [&](const document_model& d) {
            char** built = nullptr;
            EXPECT_EQ(build_cofif(d, opt, &built), 0);
            std::string dump = cofif_dump_document(built);
            cofif_dispose_document(built);
            return dump;
        };
        auto breaks = [](const std::string& s) {
            size_t n = 0;
            for (size_t at = s.find("\\x11"); at != std::string::npos; at = s.find("\\x11", at + 1)) n++;
            return n;
        };
        const std::string dump = dump_with(doc);
        const size_t text = dump.find("the end under the box");
        ASSERT_NE(text, std::string::npos) << dump;
        const size_t box = dump.rfind("\narea ", text);
        const std::string boxed = dump.substr(box, dump.find("\narea ", text) - box);
        EXPECT_NE(boxed.find(": type 9"), std::string::npos) << boxed;
        EXPECT_EQ(breaks(boxed), 0u) << boxed;
        document_model bare = doc;
        bare.pages[1].hidden.clear();
        EXPECT_EQ(breaks(dump), breaks(dump_with(bare))) << dump;
    }
}

TEST(BuildCofif, ListItemsCarryTheirLabelsAndLevels) {
    // A bulleted list with a nested item, prose, then a numbered list: each
    // item's label starts the paragraph as its label record, the text reads
    // as before, and the two lists are told apart.
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page(
        {f}, {para(U"- fruit", 0, 72, 100), para(U"- apples", 0, 90, 112), para(U"Between.", 0, 72, 136),
              para(U"1. first", 0, 72, 160), para(U"2. second", 0, 72, 172)});
    std::string dump = dump_of(doc);
    EXPECT_NE(dump.find("lists 2, 4 labels"), std::string::npos) << dump;
    const char* want[] = {"label @0 length 2 list 1 level 0", "label @8 length 2 list 1 level 1",
                          "label @26 length 3 list 2 level 0", "label @35 length 3 list 2 level 0"};
    for (const char* w : want) EXPECT_NE(dump.find(w), std::string::npos) << w << "\n" << dump;
    EXPECT_NE(dump.find(": \"- apples\\r\""), std::string::npos) << dump;
    EXPECT_NE(dump.find(": \"1. first"), std::string::npos) << dump;
    // Items that wrap under their labels: a space follows the label (a tab
    // would jump to the next default stop).
    EXPECT_NE(dump.find("list 1 level 0 format 23 follow 1"), std::string::npos) << dump;

    // Items whose text hangs past the label: the tab reaches it.
    paragraph hanging = para(U"1. first", 0, 72, 160);
    hanging.left_indent = 18;
    hanging.first_indent = -18;
    dump = dump_of(one_page({f}, {hanging}));
    EXPECT_NE(dump.find("list 1 level 0 format 0 follow 0"), std::string::npos) << dump;
    // ...and stands in the text in place of the space, so that writers that
    // keep the label as text set the item's text at its indent.
    EXPECT_NE(dump.find(": \"1.\\x09first"), std::string::npos) << dump;
    // So where a later item of the level hangs after one that does not.
    paragraph later = para(U"2. second", 0, 72, 172);
    later.left_indent = 18;
    later.first_indent = -18;
    dump = dump_of(one_page({f}, {para(U"1. first", 0, 72, 160), later}));
    EXPECT_NE(dump.find("list 1 level 0 format 0 follow 0"), std::string::npos) << dump;
    // ...and the item that does not hang has its tab reach a stop where its
    // text stands, short of the default stop.
    EXPECT_NE(dump.find(": \"1.\\x09first"), std::string::npos) << dump;
    EXPECT_NE(dump.find("tabs 18/"), std::string::npos) << dump;
    // But not where the later item's text stands a space after its label,
    // short of its indent: the one-line item's tab would jump past its text.
    later.left_indent = 24;
    later.first_indent = -24;
    dump = dump_of(one_page({f}, {para(U"1. first", 0, 72, 160), later}));
    EXPECT_NE(dump.find("list 1 level 0 format 0 follow 1"), std::string::npos) << dump;
    // A label as wide as the hang keeps its space: a tab would jump past it.
    hanging.left_indent = 13;
    hanging.first_indent = -13;
    dump = dump_of(one_page({f}, {hanging}));
    EXPECT_NE(dump.find(": \"1. first"), std::string::npos) << dump;
}

// A bill's amendment: a struck word, a bare space, the inserted word
// underlined. The space stands in a run of its own, bare as the page left
// it: kept in the struck word's run, the strike joined the two words. A
// space under the same line as the words either side stays in their run.
TEST(BuildCofif, ABareSpaceAfterAStruckOrUnderlinedWordTakesNoLine) {
    font_info f;
    f.name = "Times-Roman";
    const struct {
        const char* name;
        std::vector<uint8_t> lines;  // each glyph's decoration: 1 underlined, 2 struck
        const char* runs;            // the runs' starts and faces, in order
    } cases[] = {
        {"struck, bare, underlined", {2, 2, 2, 2, 0, 1, 1, 1, 1}, "@0 face 0x800|@4 face 0x0|@5 face 0x8|"},
        {"underlined across the space", {1, 1, 1, 1, 1, 1, 1, 1, 1}, "@0 face 0x8|"},
    };
    for (const auto& c : cases) {
        paragraph p = para(U"1995 2026", 0, 72, 100);
        for (size_t i = 0; i < c.lines.size(); i++) p.lines[0].glyphs[i].decoration = c.lines[i];
        const std::string dump = dump_of(one_page({f}, {p}));
        std::string runs;
        for (size_t at = dump.find("  run "); at != std::string::npos; at = dump.find("  run ", at + 1)) {
            const std::string line = dump.substr(at, dump.find('\n', at) - at);
            const size_t off = line.find('@'), face = line.find("face ");
            if (std::stoi(line.substr(off + 1)) >= 9) break;  // past the words
            runs += line.substr(off, line.find(' ', off) - off) + " " +
                    line.substr(face, line.find(' ', face + 5) - face) + "|";
        }
        EXPECT_EQ(runs, c.runs) << c.name << "\n" << dump;
    }
}

// An item whose lines wrap back under its label, its text set off from
// the label by white a tab's width (a transcript's "A." before an answer):
// a tab follows the label, to a stop where the text stands; the label read
// with a space set the text at its end. Set off by a space, a space it
// keeps.
TEST(BuildCofif, ALabelSetOffByATabsWhiteTabsToItsTextOverLinesWrappedUnderIt) {
    font_info f;
    f.name = "Courier";
    const struct {
        const char* name;
        std::u32string first;
        const char* shown;
    } cases[] = {
        {"white a tab's width", U"A.    I placed the orders for", ": \"A.\\x09I placed"},
        {"a space", U"A. I placed the orders for", ": \"A. I placed"},
    };
    for (const auto& c : cases) {
        paragraph item = para(c.first, 0, 72, 160);
        const paragraph wrapped = para(U"the fittings.", 0, 72, 172);
        item.lines.push_back(wrapped.lines[0]);
        item.box.add(wrapped.box);
        item.line_spacing = 12;
        const std::string dump = dump_of(one_page({f}, {item, para(U"Q. And then?", 0, 72, 196)}));
        EXPECT_NE(dump.find(c.shown), std::string::npos) << c.name << "\n" << dump;
        EXPECT_NE(dump.find("label @0 length"), std::string::npos) << c.name << "\n" << dump;
    }
}

// A hanging label is followed by a tab wherever the indent clears the
// label by a little (a slide's large bullet hangs little more than its
// own width); a label the list cannot carry (a hollow sign outside the
// text's script) stays text, its space the tab to the indent all the
// same; a round black one outside it (a slide's first-level bullet) is
// carried as the script's bullet, on the text's baseline.
TEST(BuildCofif, AHangingLabelTabsToTheIndentWhereItClearsIt) {
    font_info f;
    f.name = "Helvetica";
    struct {
        const char* name;
        std::u32string text;
        float hang;
        const char* shown;
        bool labelled;
    } cases[] = {
        {"a fifth of an em clear", U"1. first", 15, ": \"1.\\x09first", true},
        {"too close", U"1. first", 13, ": \"1. first", true},
        {"a slide's black circle", U"\u25CF first", 12, ": \"\\xA5\\x09first", true},
        {"a bullet operator", U"\u2219 first", 12, ": \"\\xA5\\x09first", true},
        {"a slide's hollow second-level bullet", U"\u25CB first", 12, ": \"__\\x09first", false},
    };
    for (const auto& c : cases) {
        paragraph p = para(c.text, 0, 72, 160);
        p.left_indent = c.hang;
        p.first_indent = -c.hang;
        // The sign stood raised, smaller than the text, to be centred on it.
        p.lines[0].glyphs[0].shift = 1;
        const std::string dump = dump_of(one_page({f}, {p, para(c.text, 0, 72, 172)}));
        EXPECT_NE(dump.find(c.shown), std::string::npos) << c.name << "\n" << dump;
        EXPECT_EQ(dump.find("label @0 length") != std::string::npos, c.labelled) << c.name << "\n" << dump;
        const size_t label = dump.find("run 0 @0 ");
        ASSERT_NE(label, std::string::npos) << c.name << "\n" << dump;
        const std::string run = dump.substr(label, dump.find('\n', label) - label);
        EXPECT_EQ(run.find("face 0x200") == std::string::npos,
                  c.text[0] == U'\u25CF' || c.text[0] == U'\u2219')
            << c.name << "\n"
            << run;
    }
    // A sign in a face this machine cannot measure (a symbol face's square,
    // which the output's reader has at the page's widths) tabs to the
    // indent by its width on the page; it had kept its space, and the
    // item's text ran on from the sign.
    font_info symbols;
    symbols.name = "Wingdings";
    paragraph p = para(U"\uF06E first", 0, 72, 160), next = para(U"\uF06E second", 0, 72, 172);
    for (paragraph* item : {&p, &next}) {
        item->left_indent = 18;
        item->first_indent = -18;
        item->lines[0].glyphs[0].font = 1;
        // The text stands at the indent, 18 points in.
        for (size_t i = 1; i < item->lines[0].glyphs.size(); i++) {
            item->lines[0].glyphs[i].box.x0 += 6;
            item->lines[0].glyphs[i].box.x1 += 6;
        }
        item->lines[0].box.x1 += 6;
        item->box = item->lines[0].box;
    }
    const std::string dump = dump_of(one_page({f, symbols}, {p, next}));
    EXPECT_NE(dump.find(": \"__\\x09first"), std::string::npos) << dump;
}

TEST(BuildCofif, SymbolFaceTextGoesAsUnicodeAndItsBulletsInTheItemsFace) {
    // The formats take the bytes of a run in a symbol face as that face's
    // codes, so the reader's script bytes must not reach them there: its
    // bullet (Mac Roman 0xA5) showed as an infinity sign. Its text goes as
    // Unicode characters, and a bullet label, whose level text is bytes,
    // in the item's own face.
    font_info text, symbol;
    text.name = "Helvetica";
    symbol.name = "SymbolMT";
    paragraph sum = para(U"x \u2264 5 \u03B1 (1)", 0, 72, 100);
    for (size_t i : {2, 6, 8, 9, 10}) sum.lines[0].glyphs[i].font = 1;
    std::vector<paragraph> paras{sum};
    for (float y : {130.0f, 142.0f}) {
        paragraph item = para(U"\u2022 item", 0, 72, y);
        item.lines[0].glyphs[0].font = 1;
        item.left_indent = 12;
        item.first_indent = -12;
        paras.push_back(item);
    }
    const std::string dump = dump_of(one_page({text, symbol}, paras));
    EXPECT_NE(dump.find("font 1: id 1025 \"Symbol\""), std::string::npos) << dump;
    EXPECT_NE(dump.find(": \"x __ 5 __ (1)\\r"), std::string::npos) << dump;
    EXPECT_NE(dump.find("unicode @2 U+2264"), std::string::npos) << dump;
    EXPECT_NE(dump.find("unicode @7 U+03B1"), std::string::npos) << dump;
    EXPECT_NE(dump.find(": \"\\xA5\\x09item"), std::string::npos) << dump;
    EXPECT_NE(dump.find("label @"), std::string::npos) << dump;
    // The labels stand in the items' face.
    EXPECT_NE(dump.find("run 5 @14 font 0 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("run 7 @21 font 0 "), std::string::npos) << dump;
}

// A space between words of two faces goes in the run of the face it is
// set in where the word after it is in that face too: a body text's space
// after a code span in a wider fixed-pitch face came in the code's run, and
// so as wide as the code's space, where the page leaves the body's.
TEST(BuildCofif, ASpaceBetweenFacesGoesWithTheWordItsFaceSets) {
    struct {
        const char* fonts;  // each glyph's font of "run ls now"
        const char* code;   // where the code's run starts, as the dump shows it
        const char* after;  // where the body's run after it starts
    } cases[] = {
        {"0000110000", "run 1 @4 font 1 ", "run 2 @6 font 0 "},  // the body's space after the code
        {"0001110000", "run 1 @3 font 1 ", "run 2 @6 font 0 "},  // the code's space before it
        {"0000111000", "run 1 @4 font 1 ", "run 2 @7 font 0 "},  // the code's space after it
        {"0000112000", "run 1 @4 font 1 ", "run 2 @7 font 0 "},  // a third face's: stays in the run
    };
    font_info body, code, other;
    body.name = "Times-Roman";
    code.name = "Courier";
    other.name = "Helvetica";
    for (const auto& c : cases) {
        paragraph p = para(U"run ls now", 0, 72, 100);
        for (size_t i = 0; i < p.lines[0].glyphs.size(); i++) p.lines[0].glyphs[i].font = c.fonts[i] - '0';
        const std::string dump = dump_of(one_page({body, code, other}, {p}));
        EXPECT_NE(dump.find(c.code), std::string::npos) << c.fonts << "\n" << dump;
        EXPECT_NE(dump.find(c.after), std::string::npos) << c.fonts << "\n" << dump;
    }
}

// Each field a run's style is made of starts a run of its own where one
// letter alone differs in it from its neighbours, which share theirs.
TEST(BuildCofif, ALetterDifferingInOneStyleFieldIsARunOfItsOwn) {
    const struct {
        const char* name;
        void (*set)(glyph&);
    } cases[] = {
        {"font", [](glyph& g) { g.font = 1; }},
        {"size", [](glyph& g) { g.size = 14; }},
        {"colour", [](glyph& g) { g.rgb = 0xC00000; }},
        {"background", [](glyph& g) { g.background = 0xFFFF00; }},
        {"letter spacing", [](glyph& g) { g.spacing = 1.5f; }},
        {"underline", [](glyph& g) { g.decoration = 1; }},
        {"strike", [](glyph& g) { g.decoration = 2; }},
        {"small capitals", [](glyph& g) { g.small_caps = true; }},
        {"raised", [](glyph& g) { g.shift = 1; }},
        {"lowered", [](glyph& g) { g.shift = -1; }},
        {"scaling", [](glyph& g) { g.scale = 0.8f; }},
    };
    font_info f, other;
    f.name = "Helvetica";
    other.name = "Courier";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paragraph p = para(U"abcdefg", 0, 72, 100);
        c.set(p.lines[0].glyphs[3]);
        const std::string dump = dump_of(one_page({f, other}, {p}));
        EXPECT_NE(dump.find("run 1 @3 "), std::string::npos) << dump;
        EXPECT_NE(dump.find("run 2 @4 "), std::string::npos) << dump;
    }
    // Small capitals come out as the run's small capitals face.
    paragraph caps = para(U"abcdefg", 0, 72, 100);
    caps.lines[0].glyphs[3].small_caps = true;
    const std::string small = dump_of(one_page({f, other}, {caps}));
    EXPECT_NE(small.find("run 1 @3 font 0 (id 1024) size 10.00 face 0x8000 "), std::string::npos) << small;
    // An underline drawn in dashes after one drawn solid.
    paragraph p = para(U"abcdefg", 0, 72, 100);
    for (glyph& g : p.lines[0].glyphs) g.decoration = 1;
    p.lines[0].glyphs[3].decoration_line = 2;
    const std::string dump = dump_of(one_page({f, other}, {p}));
    EXPECT_NE(dump.find("run 1 @3 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("run 2 @4 "), std::string::npos) << dump;
}

// Blocks side by side as a table: an address left, a framed box right
// with white between, and an empty cell under the box and that white (the
// address reaching lower). The frame's foot runs along the box's own
// cells only; drawn as the top of the wider cell under it, it ran on
// left of the box. A rule across that cell's whole top stays its border.
TEST(BuildCofif, ABoxsFrameOverAWiderCellStaysTheBoxs) {
    struct {
        const char* name;
        float from;        // where the rule along the box's foot starts
        const char* wide;  // the wider cell's top, as the dump has it
    } cases[] = {
        {"the box's frame", 330, "border (287,174)-(549,174) type 6 "},
        {"a rule across the cell", 287, "border (287,174)-(549,174) type 1 "},
    };
    font_info f;
    f.name = "Helvetica";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc = one_page({f}, {});
        page_model& page = doc.pages[0];
        table t;
        t.box = {46, 46, 549, 195};
        t.col_x = {46, 287, 330, 549};
        t.row_y = {46, 110, 174, 195};
        auto cell = [&](int row, int col, int rows, int cols, std::vector<paragraph> text) {
            table_cell k;
            k.row = row, k.col = col, k.row_span = rows, k.col_span = cols;
            k.box = {t.col_x[size_t(col)], t.row_y[size_t(row)], t.col_x[size_t(col + cols)],
                     t.row_y[size_t(row + rows)]};
            k.paragraphs = std::move(text);
            t.cells.push_back(std::move(k));
        };
        cell(0, 0, 3, 1, {para(U"NORTHGATE BANK", 0, 46, 60)});
        cell(0, 1, 2, 1, {});
        cell(0, 2, 1, 1, {para(U"Sort code", 0, 336, 70)});
        cell(1, 2, 1, 1, {para(U"Account", 0, 336, 130)});
        cell(2, 1, 1, 2, {});
        t.borders = {{330, 46, 549, 46, 1, 0x00573F},
                     {330, 46, 330, 174, 1, 0x00573F},
                     {549, 46, 549, 174, 1, 0x00573F},
                     {c.from, 174, 549, 174, 1, 0x00573F}};
        page.tables.push_back(t);
        page.flow.push_back(flow_item{flow_kind::table, 0, 0});
        const std::string dump = dump_of(doc);
        EXPECT_NE(dump.find(c.wide), std::string::npos) << dump;
        EXPECT_NE(dump.find("border (330,174)-(549,174) type 1 "), std::string::npos) << dump;
    }
}

TEST(BuildCofif, ListsGoOnAcrossPagesAndStandInCells) {
    // Page 1 ends in a numbered list (a page number under it); page 2
    // begins with its next item, then a table whose cell holds a bulleted
    // list, then an item with a note's mark, the note a list of its own.
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"Intro.", 0, 72, 100), para(U"1. first", 0, 72, 120),
                                        para(U"2. second", 0, 72, 132), para(U"7", 0, 300, 760)});
    page_model next = one_page({f}, {para(U"3. third", 0, 72, 100), para(U"Done.", 0, 72, 140),
                                     para(U"4. item3 noted", 0, 72, 300)})
                          .pages[0];
    next.number = 1;
    table t;
    t.box = {72, 160, 300, 200};
    t.col_x = {72, 300};
    t.row_y = {160, 200};
    table_cell c;
    c.box = t.box;
    c.paragraphs = {para(U"- in a cell", 0, 74, 172), para(U"- another", 0, 74, 184)};
    t.cells = {c};
    next.tables.push_back(t);
    next.flow.insert(next.flow.begin() + 2, flow_item{flow_kind::table, 0, 0});
    note n;
    n.paragraph = 2;
    n.mark_begin = 7;  // the "3" after "item"
    n.mark_end = 8;
    n.text = {para(U"- one point", 0, 72, 760), para(U"- another", 0, 72, 772)};
    next.notes.push_back(n);
    doc.pages.push_back(next);
    doc.info.page_count = 2;
    std::string dump = dump_of(doc);
    // Three lists: the numbered one across the break and on past the prose
    // and the table (its next item counts on), the cell's and the note's;
    // the noted item keeps its label and its note. The main text (which
    // holds the note's text) carries its two, the cell its own.
    EXPECT_NE(dump.find("lists 2, 6 labels\n  list 1 level 0 format 0 follow 1\n  list 3 level 0 format 23"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("lists 1, 2 labels\n    list 2 level 0 format 23"), std::string::npos) << dump;
    for (const char* w : {"label @7 length 3 list 1 level 0", "label @16 length 3 list 1 level 0",
                          "label @29 length 3 list 1 level 0", "label @46 length 3 list 1 level 0",
                          "label @62 length 2 list 3 level 0", "label @74 length 2 list 3 level 0",
                          "label @0 length 2 list 2 level 0", "label @12 length 2 list 2 level 0"})
        EXPECT_NE(dump.find(w), std::string::npos) << w << "\n" << dump;
    EXPECT_NE(dump.find("\"4. item\\x0E noted"), std::string::npos) << dump;
}

// A page of one paragraph, "A word1 here", whose "1" marks a note (an
// endnote with `endnote`) that reads "The note.".
document_model page_with_a_note(bool endnote = false) {
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"A word1 here", 0, 72, 100)});
    note n;
    n.paragraph = 0;
    n.mark_begin = 6;  // the "1"
    n.mark_end = 7;
    n.endnote = endnote;
    n.text.push_back(para(U"The note.", 0, 72, 760));
    doc.pages[0].notes.push_back(n);
    return doc;
}

TEST(BuildCofif, FootnoteReferenceReplacesItsMark) {
    std::string dump = dump_of(page_with_a_note());
    // The mark's place holds the note reference (14); the note's text
    // follows the page's text in the main area.
    EXPECT_NE(dump.find("\"A word\\x0E here"), std::string::npos) << dump;
    EXPECT_NE(dump.find(": type 14 area 2 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("The note."), std::string::npos) << dump;
}

// An endnote the page numbers in digits is a kind of its own: the writers
// count endnotes i, ii, iii unless told.
TEST(BuildCofif, AnEndnoteNumberedInDigitsIsToldApart) {
    const struct {
        bool endnote;
        std::u32string mark;
        int kind;
    } cases[] = {{true, U"1.", 3}, {true, U" 12", 3}, {true, U"iv", 2}, {true, U"", 2}, {false, U"1", 0}};
    for (const auto& c : cases) {
        document_model doc = page_with_a_note(c.endnote);
        for (char32_t ch : c.mark) {
            glyph g;
            g.c = ch;
            doc.pages[0].notes[0].mark.push_back(g);
        }
        const std::string dump = dump_of(doc);
        EXPECT_NE(dump.find(": type 14 area 2 "), std::string::npos) << dump;
        EXPECT_NE(dump.find(" kind " + std::to_string(c.kind) + "\n"), std::string::npos) << dump;
    }
}

// The last page's last paragraph keeps the room under it down to the
// body's foot only where no endnote follows it: that room would push the
// endnotes onto a page of their own.
TEST(BuildCofif, TheLastParagraphLeavesItsRoomToTheEndnotes) {
    for (const bool endnote : {false, true}) {
        const std::string dump = dump_of(page_with_a_note(endnote));
        const size_t at = dump.find("\"A word\\x0E here");
        ASSERT_NE(at, std::string::npos) << dump;
        const size_t after = dump.rfind(" after ", at);
        ASSERT_NE(after, std::string::npos) << dump;
        const int room = std::atoi(dump.c_str() + after + 7);
        if (endnote)
            EXPECT_EQ(room, 0) << dump;
        else
            EXPECT_GT(room, 100) << dump;
    }
}

TEST(BuildCofif, RunningHeadsBecomeHeaderAndFooterAreas) {
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"body", 0, 72, 300)});
    doc.header.push_back(para(U"Running title", 0, 72, 30));
    doc.footer.push_back(para(U"Confidential", 0, 72, 770));
    doc.footer[0].space_before = 40;  // the white over it on the page it was taken from
    doc.pages[0].header = doc.pages[0].footer = true;
    std::string dump = dump_of(doc);
    EXPECT_NE(dump.find(": type 0 section 1"), std::string::npos) << dump;
    EXPECT_NE(dump.find(": type 1 section 1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Running title\\r\""), std::string::npos) << dump;
    // The foot keeps no space before it: the writers set it at its distance from the page's foot.
    EXPECT_NE(dump.find("before 0 after 0: \"Confidential\\r\""), std::string::npos) << dump;

    // A title page without them: the heads belong to a section that starts
    // on the next page.
    page_model second = doc.pages[0];
    doc.pages[0].header = doc.pages[0].footer = false;
    doc.pages.push_back(second);
    dump = dump_of(doc);
    EXPECT_EQ(dump.find(": type 0 section 1"), std::string::npos) << dump;
    EXPECT_NE(dump.find(": type 0 section 2"), std::string::npos) << dump;
    EXPECT_NE(dump.find(": type 1 section 2"), std::string::npos) << dump;
    EXPECT_NE(dump.find("section 2: first page 2"), std::string::npos) << dump;
}

// A book's chapters each show their own title over their odd pages, the
// book's over the even ones: a section per chapter, each with its own
// header; a chapter's first page shows none, and its section has an empty
// header rather than none (the writers' sections carry the one before
// over to a section without one).
TEST(BuildCofif, EachChapterHasItsOwnHeader) {
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"body", 0, 72, 300)});
    const page_model body = doc.pages[0];
    doc.pages.clear();
    // Pages: chapter 1 opens, its second page; chapter 2 opens, its second.
    for (int n = 0; n < 4; n++) {
        page_model page = body;
        page.number = n;
        page.head_chapter = n / 2;
        page.header = n % 2 == 1;
        doc.pages.push_back(page);
    }
    doc.info.page_count = 4;
    doc.header = {para(U"The Book", 0, 72, 30), para(U"First Chapter", 0, 72, 30),
                  para(U"Second Chapter", 0, 72, 30)};
    doc.header_pages = {head_pages::even, head_pages::odd, head_pages::odd};
    doc.header_chapter = {-1, 0, 1};
    const std::string dump = dump_of(doc);
    for (const char* w : {"section 2: first page 2", "section 3: first page 3", "section 4: first page 4"})
        EXPECT_NE(dump.find(w), std::string::npos) << w << "\n" << dump;
    auto area = [&](int type, int section) {
        const std::string head =
            ": type " + std::to_string(type) + " section " + std::to_string(section) + " ";
        const size_t at = dump.find(head);
        return at == std::string::npos ? std::string("none") : dump.substr(at, dump.find("\n  run", at) - at);
    };
    EXPECT_EQ(area(0, 1), "none");
    EXPECT_NE(area(0, 2).find("\"First Chapter\\r\""), std::string::npos) << area(0, 2);
    EXPECT_EQ(area(0, 2).find("Second"), std::string::npos) << area(0, 2);
    EXPECT_NE(area(3, 2).find("\"The Book\\r\""), std::string::npos) << area(3, 2);
    EXPECT_NE(area(0, 3).find("\"\\r\""), std::string::npos) << area(0, 3);
    EXPECT_NE(area(0, 4).find("\"Second Chapter\\r\""), std::string::npos) << area(0, 4);
    EXPECT_EQ(area(0, 4).find("First"), std::string::npos) << area(0, 4);
}

// The body ends at its foot on the page, and the bottom margin lends its
// last line a little room under it, so that a page whose output comes out
// a point taller keeps its last paragraph (and that paragraph's page break
// opens no page of its own). Over a footer it lends half the white between
// them, and nothing where the body reaches down to the footer. The output
// sets the page's footnotes at the foot of that room: where they end the
// text, it lends only what the white between the flow and the notes' foot
// lacks of the room the output's notes and separator take.
TEST(BuildCofif, TheBottomMarginLendsTheBodyRoomOverAFooter) {
    font_info f;
    f.name = "Helvetica";
    struct {
        const char* what;
        float body_foot;  // where the page's flow ends
        bool footer;
        float lent;
        float notes_foot = 0;  // where its footnotes end, if it has any
    } cases[] = {
        {"no footer", 600, false, 18},
        {"a footer far under the body", 600, true, 18},
        {"a footer right under the body", 754, true, 3},
        {"a body that reaches down to the footer", 760, true, 0},
        {"notes well under the body", 600, false, 0, 700},
        {"notes close under the body", 676, false, 14, 700},
        {"notes right under the body", 696, false, 18, 700},
    };
    for (const auto& c : cases) {
        document_model doc = one_page({f}, {para(U"body", 0, 72, c.body_foot - 2)});
        doc.pages[0].text_box = {72, 72, 540, std::max(c.body_foot, c.notes_foot)};
        if (c.notes_foot > 0) {
            note n;
            n.paragraph = 0;
            n.mark_begin = 3;
            n.mark_end = 4;
            n.text.push_back(para(U"The note.", 0, 72, c.notes_foot - 2));
            doc.pages[0].notes.push_back(n);
        }
        if (c.footer) {
            doc.footer.push_back(para(U"Page 1 of 1", 0, 280, 770));
            doc.pages[0].footer = true;
        }
        const std::string dump = dump_of(doc);
        int top = -1, left = -1, bottom = -1;
        ASSERT_EQ(std::sscanf(dump.c_str() + dump.find("margins:"), "margins: top %d left %d bottom %d", &top,
                              &left, &bottom),
                  3)
            << c.what;
        EXPECT_NEAR(float(bottom), 792 - std::max(c.body_foot, c.notes_foot) - c.lent, 1.5f) << c.what << "\n"
                                                                                             << dump;
    }
}

// Where a page's footnotes end its text, the bottom margin lends the body
// what the notes need over the white between the flow and their foot, as
// the output sets them: a note's first line as high as its number's, each
// further line as high as its own size makes it, or at the exact pitch a
// widely spaced note keeps. Counting every line at the number's height
// lent small print too much room, and the notes stood that much lower.
TEST(BuildCofif, TheBottomMarginLendsTheRoomTheNotesOwnLinesTake) {
    font_info f;
    f.name = "Helvetica";
    struct {
        const char* what;
        int lines;     // the note's lines, each 400 points of the body's 468
        float size;    // their size
        float pitch;   // baseline to baseline
        float lo, hi;  // what the margin lends under the notes' foot
    } cases[] = {
        // 14 for the number's line, 8.8 to 9.4 for each further one, and
        // the separator's 24, over 56 points of white.
        {"small print, single spaced", 4, 8, 9, 8, 11},
        // Three lines 14 apart, over the same white.
        {"small print, widely spaced", 3, 8, 14, 9, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const float notes_foot = 700, body_foot = 644;
        document_model doc = one_page({f}, {para(U"body", 0, 72, body_foot - 2)});
        doc.pages[0].text_box = {72, 72, 540, notes_foot};
        note n;
        n.paragraph = 0;
        n.mark_begin = 3;
        n.mark_end = 4;
        paragraph text;
        for (int i = 0; i < c.lines; i++) {
            const float baseline = notes_foot - 2 - c.pitch * float(c.lines - 1 - i);
            paragraph line = para(std::u32string(67, U'n'), 0, 72, baseline);
            for (glyph& g : line.lines[0].glyphs) g.size = c.size;
            line.lines[0].box.x1 = 472;
            text.lines.push_back(line.lines[0]);
            text.box.add(line.lines[0].box);
        }
        text.line_spacing = c.pitch;
        n.text.push_back(text);
        doc.pages[0].notes.push_back(n);
        const std::string dump = dump_of(doc);
        int top = -1, left = -1, bottom = -1;
        ASSERT_EQ(std::sscanf(dump.c_str() + dump.find("margins:"), "margins: top %d left %d bottom %d", &top,
                              &left, &bottom),
                  3);
        EXPECT_GE(792 - notes_foot - float(bottom), c.lo) << dump;
        EXPECT_LE(792 - notes_foot - float(bottom), c.hi) << dump;
    }
}

// The frame of a running area (top, left, bottom, right) in the dump, at
// or after `from`.
std::array<int, 4> frame_in(const std::string& dump, size_t from) {
    std::array<int, 4> r{-1, -1, -1, -1};
    const size_t at = dump.find("frame [", from);
    if (at != std::string::npos)
        std::sscanf(dump.c_str() + at, "frame [%d %d %d %d]", &r[0], &r[1], &r[2], &r[3]);
    return r;
}

// A footer stands where the source sets it, near the page's foot or over
// a wide bottom margin: its area's frame ends there (the writers set it at
// that distance from the edge), as far as the body over it leaves room,
// with no space of its own after it; the body ends over it.
TEST(BuildCofif, FooterFramedAtItsPlace) {
    font_info f;
    f.name = "Helvetica";
    struct {
        const char* name;
        float foot_y, body_foot;  // the footer's baseline (its box 2 under it), the body's foot
        float distance;           // from the page's foot
    } cases[] = {
        {"footer near the edge", 770, 600, 20},
        {"footer at the writers' place", 754, 600, 36},
        {"footer higher", 740, 600, 50},
        {"body close over it", 740, 735, 57 - kSingleLinePitch * 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc = one_page({f}, {para(U"body", 0, 72, c.body_foot - 2)});
        doc.pages[0].text_box = {72, 72, 540, c.body_foot};
        doc.footer.push_back(para(U"Page 1 of 1", 0, 280, c.foot_y));
        doc.pages[0].footer = true;
        const std::string dump = dump_of(doc);
        const size_t footer = dump.find(": type 1 section 1");
        ASSERT_NE(footer, std::string::npos) << dump;
        EXPECT_NEAR(792 - frame_in(dump, footer)[2], c.distance, 1.0f) << dump;
        const size_t after = dump.find(" after ", footer);
        ASSERT_NE(after, std::string::npos) << dump;
        EXPECT_EQ(std::stof(dump.substr(after + 7)), 0) << dump;
        // The body's foot stays clear of the footer as the output sets it.
        int top = -1, left = -1, bottom = -1;
        ASSERT_EQ(std::sscanf(dump.c_str() + dump.find("margins:"), "margins: top %d left %d bottom %d", &top,
                              &left, &bottom),
                  3);
        EXPECT_LE(792 - bottom, 792 - c.distance - kSingleLinePitch * 10 + 1) << dump;
    }
}

// A running foot of one line keeps the side of the paper it stands
// against on its page, at its distance from that edge, whatever the
// margins of the body it foots; one as far from both edges is centred.
TEST(BuildCofif, ARunningFootKeepsItsSideOfThePaper) {
    font_info f;
    f.name = "Helvetica";
    struct {
        const char* name;
        float x;  // where the foot's line starts (11 glyphs of 6 points)
        const char* style;
    } cases[] = {
        {"flush right", 474, "just 3 left 0 right 12 "},
        {"centred", 273, "just 2 left 0 right 0 "},
        {"flush left", 100, "just 1 left 40 right 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc = one_page({f}, {para(U"body", 0, 60, 300)});
        doc.pages[0].text_box = {60, 72, 552, 700};
        doc.footer.push_back(para(U"Page 1 of 1", 0, c.x, 754));
        doc.pages[0].footer = true;
        const std::string dump = dump_of(doc);
        const size_t footer = dump.find(": type 1 section 1");
        ASSERT_NE(footer, std::string::npos) << dump;
        const size_t at = dump.find("  paragraph 0 ", footer);
        ASSERT_NE(at, std::string::npos) << dump;
        const std::string line = dump.substr(at, dump.find('\n', at) - at);
        EXPECT_NE(line.find(c.style), std::string::npos) << line;
    }
}

// A header stands where the source sets it, near the page's top or under
// a wide top margin: its area's frame starts there (the writers set it at
// that distance from the edge), as far as the body under it leaves room,
// with no space of its own before it; only the pages that show it are
// pushed down under it.
TEST(BuildCofif, HeaderFramedAtItsPlace) {
    font_info f;
    f.name = "Helvetica";
    // The space before the first paragraph at or after `from` in the dump.
    auto before = [](const std::string& dump, size_t from, const char* which = "  paragraph 0 ") {
        const size_t at = dump.find(" before ", dump.find(which, from));
        return at == std::string::npos ? -1.0f : std::stof(dump.substr(at + 8));
    };
    struct {
        const char* name;
        float head_y, body_y;  // baselines; a line's box is 10 high, 8 over its baseline
        float distance;        // from the page's top
    } cases[] = {
        {"header near the edge", 20, 300, 12},
        {"header at the writers' place", 44, 300, 36},
        {"header lower", 65, 300, 57},
        {"body close under it", 65, 75, 67 - kSingleLinePitch * 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc = one_page({f}, {para(U"title page", 0, 72, 100)});
        doc.pages.push_back(one_page({f}, {para(U"body", 0, 72, c.body_y)}).pages[0]);
        doc.header.push_back(para(U"Running title", 0, 72, c.head_y));
        doc.pages[1].header = true;
        for (page_model& page : doc.pages)
            page.text_box = {72, 20, 540, 772};  // margins narrower than the header's
        const std::string dump = dump_of(doc);
        const size_t header = dump.find(": type 0 section 2");
        ASSERT_NE(header, std::string::npos) << dump;
        EXPECT_NEAR(frame_in(dump, header)[0], c.distance, 1.0f) << dump;
        EXPECT_EQ(before(dump, header), 0) << dump;
        // The body under it starts under the header as the output sets it.
        const float headed_top = c.distance + kSingleLinePitch * 10;
        EXPECT_NEAR(before(dump, dump.find("area 0:"), "  paragraph 1 "), c.body_y - 8 - headed_top, 2.0f)
            << dump;
        // The title page shows no header: a header set lower leaves its
        // body where it stood.
        if (c.distance < 36) continue;
        doc.header[0] = para(U"Running title", 0, 72, 44);
        const std::string unmoved = dump_of(doc);
        EXPECT_EQ(before(dump, dump.find("area 0:")), before(unmoved, unmoved.find("area 0:")));
    }
}

// Where only the odd pages show the header, the even side gets an empty
// one that takes a line of a point: the even pages' body starts where the
// source has it, and the header stands at its own distance as far as that
// body leaves room (no higher than the writers' own distance for it).
TEST(BuildCofif, AnEmptySideOfTheHeaderTakesNoRoom) {
    font_info f;
    f.name = "Helvetica";
    struct {
        const char* name;
        float bare_top;  // the top of the even page's first line
        float distance;  // the header's, from the page's top
    } cases[] = {
        {"body level with the head", 44, 43},
        {"body lower", 60, 44},
        {"body over the writers' distance", 30, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc = one_page({f}, {para(U"odd", 0, 72, 300)});
        doc.pages.push_back(one_page({f}, {para(U"even", 0, 72, c.bare_top + 8)}).pages[0]);
        doc.pages[1].number = 1;
        doc.info.page_count = 2;
        doc.header.push_back(para(U"Running title", 0, 72, 52));
        doc.header_pages = {head_pages::odd};
        for (page_model& page : doc.pages) {
            page.header = true;
            page.text_box = {72, 20, 540, 772};
        }
        const std::string dump = dump_of(doc);
        const size_t header = dump.find(": type 0 section 1");
        const size_t empty = dump.find(": type 3 section 1");
        ASSERT_NE(header, std::string::npos) << dump;
        ASSERT_NE(empty, std::string::npos) << dump;
        EXPECT_NEAR(frame_in(dump, header)[0], c.distance, 1.0f) << dump;
        const std::string side = dump.substr(empty, dump.find("\narea", empty) - empty);
        EXPECT_NE(side.find(": \"\\r\" exact line 1\n"), std::string::npos) << side;
        EXPECT_NE(side.find("size 1.00"), std::string::npos) << side;
        const size_t even = dump.find(": \"even");
        ASSERT_NE(even, std::string::npos) << dump;
        // Its body starts under the empty header's line (the output's line
        // sets its text a little under the line's head).
        const size_t at = dump.rfind(" before ", even);
        EXPECT_NEAR(std::stof(dump.substr(at + 8)), std::max(0.0f, c.bare_top - c.distance - 1), 2.5f)
            << dump;
    }
}

// A running foot's page-number and page-count glyphs are the page
// number's placeholder (1) and the page count's (3), objects of the
// footer's area; in the body the glyphs are no text.
TEST(BuildCofif, RunningFootCarriesThePageNumber) {
    font_info f;
    f.name = "Helvetica";
    paragraph body = para(U"body # #", 0, 72, 300);
    body.lines[0].glyphs[5].c = kPageNumberGlyph;
    body.lines[0].glyphs[7].c = kPageCountGlyph;
    document_model doc = one_page({f}, {body});
    paragraph foot = para(U"Page # of #", 0, 72, 770);
    foot.lines[0].glyphs[5].c = kPageNumberGlyph;
    foot.lines[0].glyphs.back().c = kPageCountGlyph;
    doc.footer.push_back(foot);
    doc.pages[0].footer = true;
    const std::string dump = dump_of(doc);
    EXPECT_NE(dump.find("\"Page \\x01 of \\x03\\r\""), std::string::npos) << dump;
    for (const char* object : {": type 1 area 1 ", ": type 3 area 1 "})
        EXPECT_NE(dump.find(object), std::string::npos) << object << dump;
    for (const char* object : {": type 1 area 2 ", ": type 3 area 2 ", "body \\x01"})
        EXPECT_EQ(dump.find(object), std::string::npos) << object << dump;
    // In the reading that keeps the layout, the page's text boxes (a
    // slide's foot) keep them too.
    feed_options placed;
    placed.positioned = true;
    const std::string boxes = dump_of(doc, placed);
    EXPECT_NE(boxes.find("body \\x01 \\x03"), std::string::npos) << boxes;
}

// Lists set apart from the flow: a running head's items and a text box's
// items of a placed page carry their labels; a lone numbered head is a
// heading, no list.
TEST(BuildCofif, RunningHeadsAndTextBoxesCarryTheirLists) {
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {para(U"body", 0, 72, 300)});
    doc.header = {para(U"- first", 0, 72, 30), para(U"- second", 0, 72, 42)};
    doc.footer = {para(U"1. Introduction", 0, 72, 770)};
    doc.pages[0].header = doc.pages[0].footer = true;
    std::string dump = dump_of(doc);
    const size_t header = dump.find(": type 0 section 1"), footer = dump.find(": type 1 section 1");
    ASSERT_NE(header, std::string::npos) << dump;
    ASSERT_NE(footer, std::string::npos) << dump;
    const size_t first = dump.find("label @0 length 2 list 1 level 0", header);
    EXPECT_LT(first, footer) << dump;
    EXPECT_LT(dump.find("label @8 length 2 list 1 level 0", header), footer) << dump;
    EXPECT_EQ(dump.find("label", footer), std::string::npos) << dump;

    char** built = nullptr;
    feed_options opt;
    opt.positioned = true;
    doc.header.clear();
    doc.footer.clear();
    doc.pages[0].paragraphs = {para(U"- apples", 0, 72, 100), para(U"- pears", 0, 72, 112)};
    doc.pages[0].flow = {{flow_kind::paragraph, 0, 0}, {flow_kind::paragraph, 1, 0}};
    ASSERT_EQ(build_cofif(doc, opt, &built), 0);
    dump = cofif_dump_document(built);
    cofif_dispose_document(built);
    const size_t box = dump.find(": type 9");
    ASSERT_NE(box, std::string::npos) << dump;
    // One box a paragraph, both items of one list.
    const size_t apples = dump.find("label @0 length 2 list 1 level 0", box);
    ASSERT_NE(apples, std::string::npos) << dump;
    EXPECT_NE(dump.find("label @0 length 2 list 1 level 0", apples + 1), std::string::npos) << dump;
}

// A placed page's box of one item is a list where a bullet sign or a dash
// set well apart labels it (a slide's text box of one bullet); a lone
// numbered head or a line led by a hyphen stays plain.
TEST(BuildCofif, ALoneBoxItemIsAListOnlyUnderABulletSign) {
    font_info f;
    f.name = "Helvetica";
    const struct {
        const char* name;
        std::u32string text;
        bool labelled;
    } cases[] = {
        {"a bullet", U"\u2022 apples", true},
        {"a black circle", U"\u25CF apples", true},
        {"a dash set apart", U"\u2013    apples and pears", true},
        {"a hyphen", U"- apples", false},
        {"a numbered head", U"1. Introduction", false},
    };
    for (const auto& c : cases) {
        document_model doc = one_page({f}, {para(U"Title", 0, 72, 60), para(c.text, 0, 72, 100)});
        feed_options opt;
        opt.positioned = true;
        char** built = nullptr;
        ASSERT_EQ(build_cofif(doc, opt, &built), 0) << c.name;
        const std::string dump = cofif_dump_document(built);
        cofif_dispose_document(built);
        EXPECT_EQ(dump.find("label @0 length") != std::string::npos, c.labelled) << c.name << "\n" << dump;
    }
}

}  // namespace

namespace {

// The first line's position counts from the same edge as the left indent:
// a hanging first line sits left of the others, never left of the margin.
TEST(BuildCofif, FirstLineIndentIsAPositionFromTheLeftEdge) {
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

// A paragraph set in a column that makes no zone of columns (the runs
// beside it set apart in boxes, a web page's contents list beside its
// body) stands at its place on the page: its column's distance from the
// margin is its indent, where a zone's column would hold it.
// A drop cap sinks as many characters as the page set at its size: a
// letter, or the figures of a chapter's number, not the words after it.
TEST(BuildCofif, ADropCapSinksItsLetterOrItsNumber) {
    font_info f;
    f.name = "Times-Roman";
    struct {
        std::u32string text;
        size_t cap;  // characters at the cap's size
        const char* want;
    } cases[] = {{U"When the first", 1, " drop 1/3"}, {U"12 In the first", 2, " drop 2/3"}};
    for (const auto& c : cases) {
        paragraph p = para(c.text, 0, 72, 100);
        for (size_t i = 0; i < c.cap; i++) p.lines[0].glyphs[i].size = 36;
        p.lines[0].drop_cap = 3;
        const std::string dump = dump_of(one_page({f}, {p}));
        EXPECT_NE(dump.find(c.want), std::string::npos) << dump;
    }
}

TEST(BuildCofif, AColumnInNoZoneKeepsItsPlace) {
    font_info f;
    f.name = "Times-Roman";
    paragraph across = para(U"A line of running text across the page, from margin to margin", 0, 72, 100);
    paragraph side = para(U"Contents", 0, 430, 130);
    side.column = {430, 120, 540, 140};
    side.in_column = true;
    std::string dump = dump_of(one_page({f}, {across, side}));
    EXPECT_NE(dump.find("left 358 right 0 indent 358"), std::string::npos) << dump;
}

// A line turned up the page's right side, read across the page where no
// box holds it, keeps room for twice its length (not one letter a line at
// the page's edge); a line across keeps its place.
TEST(BuildCofif, ATurnedLineReadAcrossKeepsRoomForItself) {
    font_info f;
    f.name = "Times-Roman";
    paragraph across = para(U"A line of running text across the page, from margin to margin", 0, 72, 100);
    paragraph turned = para(U"habibi", 0, 526, 200);
    turned.lines[0].horizontal = false;
    turned.lines[0].box = {520, 160, 530, 200};
    turned.box = turned.lines[0].box;
    turned.column = turned.box;
    turned.in_column = true;
    std::string dump = dump_of(one_page({f}, {across, turned}));
    EXPECT_NE(dump.find("left 378 right 10 indent 378"), std::string::npos) << dump;
}

// A left-aligned paragraph whose lines the page broke short of their
// column's edge (a narrower frame) ends just past its longest line, so the
// output breaks its lines there again; one line, or lines that reach the
// edge, keep the column's edge. One line that its column ends at (a run of
// its own) keeps room past its end for a wider face, and as much as the
// output's face needs up to the page's edge rather than wrapping.
TEST(BuildCofif, LeftAlignedLinesBreakWhereThePageBrokeThem) {
    struct {
        size_t lines, chars;
        bool own_column;  // the column ends where the line does
        char32_t c;
        const char* expected;
    } cases[] = {
        {2, 30, false, U'x', "left 0 right 283 indent 0"},  // 72 + 30 * 6 = 252, and half the size past it
        {1, 30, false, U'x', "left 0 right 0 indent 0"},
        // lines out to the column's edge reach a point past it: the
        // output sets them a little wider than their advances
        {2, 78, false, U'x', "left 0 right -1 indent 0"},
        {1, 30, true, U'x', "left 0 right 283 indent 0"},
        // capitals set 6 points apart run wider in the output's face, even
        // scaled as the font's census has it: 30 need 199 points, 60 398
        {1, 30, true, U'W', "left 0 right 264 indent 0"},
        {1, 60, true, U'W', "left 0 right 66 indent 0"},
    };
    for (const auto& c : cases) {
        font_info f;
        f.name = "Times-Roman";
        paragraph p = para(std::u32string(c.chars, c.c), 0, 72, 100);
        if (c.own_column) p.column.x1 = p.box.x1;
        for (size_t i = 1; i < c.lines; i++) {
            paragraph next = para(std::u32string(c.chars, c.c), 0, 72, 100 + 12 * float(i));
            p.lines.push_back(next.lines[0]);
            p.box.add(next.box);
        }
        p.line_spacing = 12;
        std::string dump = dump_of(one_page({f}, {p}));
        EXPECT_NE(dump.find(c.expected), std::string::npos) << c.lines << " " << c.chars << "\n" << dump;
    }
}

// A line set flush right in a block of its own (a letterhead's address
// at the page's right) keeps its right edge and room on its left for a
// wider face, half its size: the output must not break it in two. Lines
// the page broke keep their block's left edge.
TEST(BuildCofif, AFlushRightLineKeepsRoomForAWiderFace) {
    const struct {
        size_t lines;
        const char* expected;
    } cases[] = {
        {1, "just 3 left 283 right 0 indent 283"},  // the block at 360, the margin at 72, less 5
        {2, "just 3 left 288 right 0 indent 288"},
    };
    for (const auto& c : cases) {
        font_info f;
        f.name = "Helvetica";
        paragraph p = para(U"VAT No. GB 123 4567 89", 0, 408, 100);
        for (size_t i = 1; i < c.lines; i++) {
            paragraph next = para(U"Registered in England", 0, 414, 100 + 12 * float(i));
            p.lines.push_back(next.lines[0]);
            p.box.add(next.box);
        }
        p.alignment = align::right;
        p.column = {360, 72, 540, 720};
        p.line_spacing = 12;
        std::string dump = dump_of(one_page({f}, {p}));
        EXPECT_NE(dump.find(c.expected), std::string::npos) << c.lines << "\n" << dump;
    }
}

// The same in columns side by side: a description set narrower than its
// column (its lines broken well short of the column's edge) ends just past
// its longest line; lines out to the edge keep the column's.
TEST(BuildCofif, LeftAlignedLinesInAColumnBreakWhereThePageBrokeThem) {
    font_info f;
    f.name = "Times-Roman";
    document_model doc;
    doc.fonts = {f};
    page_model page;
    page.width = 612;
    page.height = 792;
    page.text_box = {72, 72, 540, 720};
    // Columns 72..300 and 312..540; lines of 20 characters (120 points) in
    // the first, of 38 (228 points, out to the edge) in the second.
    for (const auto& [x0, x1, chars] :
         {std::tuple{72.0f, 300.0f, size_t(20)}, std::tuple{312.0f, 540.0f, size_t(38)}})
        for (float y : {100.0f, 400.0f}) {
            paragraph p = two_lines(chars, x0, y);
            p.column = {x0, 72, x1, 720};
            p.in_column = true;
            page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
            page.paragraphs.push_back(std::move(p));
        }
    doc.pages.push_back(std::move(page));
    doc.info.page_count = 1;
    std::string dump = dump_of(doc);
    ASSERT_NE(dump.find("columns [228 +0 +12] [228 +12 +0]"), std::string::npos) << dump;
    // 300 - (72 + 120 + 5): the first column's paragraphs; the second's keep 0.
    size_t short_lines = 0, full_lines = 0;
    for (size_t at = dump.find("just 1 left 0 right 103 indent 0"); at != std::string::npos;
         at = dump.find("just 1 left 0 right 103 indent 0", at + 1))
        short_lines++;
    for (size_t at = dump.find("just 1 left 0 right 0 indent 0"); at != std::string::npos;
         at = dump.find("just 1 left 0 right 0 indent 0", at + 1))
        full_lines++;
    EXPECT_EQ(short_lines, 2u) << dump;
    EXPECT_EQ(full_lines, 2u) << dump;
}

// A page of two zone columns (72-300 and 312-540), each of two paragraphs
// of two lines, the second headed by `head`.
document_model two_columns_headed(paragraph head) {
    font_info f;
    f.name = "Times-Roman";
    document_model doc;
    doc.fonts = {f};
    page_model page;
    page.width = 612;
    page.height = 792;
    page.text_box = {72, 72, 540, 720};
    auto add = [&](paragraph p) {
        p.in_column = true;
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
        page.paragraphs.push_back(std::move(p));
    };
    for (const auto& [x0, x1] : {std::pair{72.0f, 300.0f}, std::pair{312.0f, 540.0f}}) {
        if (x0 > 100) add(head);
        for (float y : {120.0f, 400.0f}) {
            paragraph p = two_lines(38, x0, y);
            p.column = {x0, 72, x1, 720};
            add(p);
        }
    }
    doc.pages.push_back(std::move(page));
    doc.info.page_count = 1;
    return doc;
}

// A line alone in a column of its own width, standing well in from its
// zone column's edge (an invoice's heading over the lines beside the
// address), keeps its place in the output's column: flush right where it
// ends at the column's edge, indented by its white where it ends short.
// It stood at the column's left edge, a heading set flush right 30 points
// left of its place.
TEST(BuildCofif, ALineInAColumnOfItsOwnKeepsItsPlaceInTheZonesColumn) {
    const struct {
        float x0;
        size_t chars;
        const char* expected;
    } cases[] = {
        {444, 16, "just 3 left 0 right 0 indent 0"},    // 444 + 96 = 540, the column's edge
        {372, 10, "just 1 left 60 right 0 indent 60"},  // ends short: 60 in from 312
        {315, 10, "just 1 left 0 right 0 indent 0"},    // a few points in: the column's edge
    };
    for (const auto& c : cases) {
        paragraph heading = para(std::u32string(c.chars, U'X'), 0, c.x0, 90);
        heading.column = heading.box;
        const document_model doc = two_columns_headed(std::move(heading));
        const std::string dump = dump_of(doc);
        ASSERT_NE(dump.find("columns [228 +0 +12] [228 +12 +0]"), std::string::npos) << dump;
        const size_t head = dump.find(std::string(c.chars, 'X'));
        ASSERT_NE(head, std::string::npos) << dump;
        const size_t line = dump.rfind("paragraph", head);
        EXPECT_NE(dump.substr(line, head - line).find(c.expected), std::string::npos) << c.x0 << "\n" << dump;
    }
}

// A row of labels at a tab in a column of its own, standing well in from
// its zone column's edge (a pie's share and the next label across the pie,
// in the column the chart stands in): the row keeps its place by its
// indent from the output's column, and its stop counts from there too.
// Counted from the row's own start, it stood short by the row's inset.
TEST(BuildCofif, ATabInAColumnOfItsOwnCountsFromTheZonesColumn) {
    // "14.0%", a tab, and "Germany" 60 points on, ending at 510.
    paragraph row = para(U"14.0%\tGermany", 0, 372, 90);
    text_line& l = row.lines[0];
    for (size_t i = 6; i < l.glyphs.size(); i++) l.glyphs[i].box.x0 += 60, l.glyphs[i].box.x1 += 60;
    l.glyphs[5].box.x1 = l.glyphs[6].box.x0;
    l.box.x1 = row.box.x1 = l.glyphs.back().box.x1;
    row.column = row.box;
    const document_model doc = two_columns_headed(std::move(row));
    ASSERT_NE(dump_of(doc).find("columns [228 +0 +12] [228 +12 +0]"), std::string::npos);
    char** built = nullptr;
    ASSERT_EQ(build_cofif(doc, {}, &built), 0);
    auto* d = reinterpret_cast<c_cofifdata*>(*built);
    c_area** areas = nullptr;
    d->get_area(&areas);
    c_para** records = nullptr;
    (*areas)[0].get_pararec(&records);
    ASSERT_TRUE(records != nullptr && *records != nullptr);
    c_para* pr = *records;
    pr->setinterfacecallback(d->get_call_back_function());
    pr->set_rec_size(c_para::kRecordSize);
    std::vector<int32_t> stops;
    const long n = long(GetHandleSize(pr->get_records_handle()) / long(c_para::kRecordSize));
    for (long i = 1; i <= n; i++) {
        pr->get_nth_record(unsigned(i));
        int** tabs = pr->get_tabinfo();
        for (unsigned k = 0; tabs && *tabs && k < pr->get_num_of_tabs(); k++) stops.push_back((*tabs)[k]);
    }
    cofif_dispose_document(built);
    // One stop, flush right at the row's end: 510, 198 on from 312.
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0] >> 16, 198);
}

// Dots leading to a piece with a further tab after it (a set list's title,
// dots to the song's key, its time flush right at the margin) stop where
// that piece ends; stopped at the line's end with the time's stop, they
// pushed the key and the time onto a line of their own.
TEST(BuildCofif, LeaderDotsStopAtThePieceTheyLeadTo) {
    // "14", a tab, "Shine", dots to "D" ending at 440, a tab, "2:30" at 540.
    paragraph row = para(U"14\tShine\tD\t2:30", 0, 72, 100);
    text_line& l = row.lines[0];
    auto move = [&](size_t from, size_t to, float x1) {
        const float by = x1 - l.glyphs[to - 1].box.x1;
        for (size_t i = from; i < to; i++) l.glyphs[i].box.x0 += by, l.glyphs[i].box.x1 += by;
    };
    move(9, 10, 440);
    move(11, 15, 540);
    l.glyphs[8].leader = 1;
    l.glyphs[8].box.x1 = l.glyphs[9].box.x0;
    l.glyphs[10].box = {l.glyphs[9].box.x1, 92, l.glyphs[11].box.x0, 102};
    l.box.x1 = row.box.x1 = 540;
    const std::string s = dump_of(one_page({font_info{}}, {std::move(row)}));
    EXPECT_NE(s.find("tabs 18/6 368/28 468/8\n"), std::string::npos) << s;
}

// Two signatures' titles on one row, the right one ending at the margin,
// in a frame whose room runs past it (the paragraph's column as far in
// from the frame's right as from its left): the right title stands at a
// right stop at the margin. At a left stop where it began, a fraction of
// a point on, it no longer fitted, and its last word went under it. One
// ending short of the margin keeps its left stop.
TEST(BuildCofif, ARowsLastPieceAtTheMarginStandsAtARightStop) {
    const struct {
        float end;
        const char* expected;
    } cases[] = {{540, "    tabs 468/8"}, {520, "    tabs 388/6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        font_info f;
        f.name = "Times-Roman";
        // "Director", a tab, and "Instructor" ending at `end`.
        paragraph row = para(U"Director\tInstructor", 0, 72, 500);
        text_line& l = row.lines[0];
        const float shift = c.end - l.box.x1;
        for (size_t i = 9; i < l.glyphs.size(); i++) l.glyphs[i].box.x0 += shift, l.glyphs[i].box.x1 += shift;
        l.glyphs[8].box.x1 = l.glyphs[9].box.x0;
        l.box.x1 = row.box.x1 = c.end;
        row.column = {72, 72, 560, 720};
        paragraph body = para(std::u32string(78, U'x'), 0, 72, 140);  // 72 to 540
        document_model doc = one_page({f}, {body, row});
        doc.pages[0].text_box = {72, 72, 540, 720};
        const std::string dump = dump_of(doc);
        EXPECT_NE(dump.find(c.expected), std::string::npos) << dump;
    }
}

// A centred line whose column reaches past the output's margin on one
// side (a certificate's title in a frame, its column mirrored inside the
// frame, the margin at the text's right edge) keeps its axis: the other
// side's indent takes the difference. A line nearly as wide as the column
// still fits, its axis giving way as little as that needs.
TEST(BuildCofif, ACentredLineKeepsItsAxisWhereItsColumnPassesTheMargin) {
    const struct {
        float x0, x1;
        size_t chars;
        const char* expected;
    } cases[] = {
        {72, 560, 20, "just 2 left 20 right 0 "},
        {52, 540, 20, "just 2 left 0 right 20 "},
        {72, 560, 76, "just 2 left 7 right 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        font_info f;
        f.name = "Times-Roman";
        const float width = 6 * float(c.chars);
        paragraph title = para(std::u32string(c.chars, U'x'), 0, (c.x0 + c.x1 - width) / 2, 500);
        title.alignment = align::centre;
        title.column = {c.x0, 72, c.x1, 720};
        paragraph body = para(std::u32string(78, U'x'), 0, 72, 140);  // 72 to 540
        document_model doc = one_page({f}, {body, title});
        doc.pages[0].text_box = {72, 72, 540, 720};
        const std::string dump = dump_of(doc);
        EXPECT_NE(dump.find(c.expected), std::string::npos) << dump;
    }
}

// A zone column whose every line stands in from the output's column (a
// panel set in from the margin beside the text) keeps that inset for what
// stands at its edge: a large heading and a table as well as the small
// type. Both stood at the column's edge, over the panel's frame.
TEST(BuildCofif, WhatStandsAtAnInsetZoneColumnsEdgeKeepsTheInset) {
    font_info f;
    f.name = "Helvetica";
    document_model doc = one_page({f}, {});
    page_model& page = doc.pages[0];
    page.text_box = {72, 72, 540, 720};
    auto add = [&](paragraph p, float x0, float x1) {
        p.in_column = true;
        p.column = {x0, 72, x1, 720};
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
        page.paragraphs.push_back(std::move(p));
    };
    for (const auto& [x0, x1] : {std::pair{80.0f, 300.0f}, std::pair{312.0f, 540.0f}})
        for (float y : {130.0f, 400.0f}) {
            paragraph p = two_lines(36, x0, y);
            add(p, x0, x1);
            if (x0 > 100 || y > 200) continue;
            paragraph head = para(U"HEAD", 0, 80, 180);
            for (glyph& g : head.lines[0].glyphs) g.size = 24;
            add(head, 80, 300);
        }
    table t;
    t.box = {80, 200, 290, 240};
    t.col_x = {80, 290};
    t.row_y = {200, 240};
    table_cell k;
    k.box = t.box;
    k.paragraphs = {para(U"cell", 0, 82, 215)};
    t.cells.push_back(k);
    t.borders = {{80, 200, 290, 200, 1, 0}, {80, 240, 290, 240, 1, 0}};
    page.tables.push_back(t);
    page.flow.insert(page.flow.begin() + 2, flow_item{flow_kind::table, 0, 0});
    const std::string dump = dump_of(doc);
    ASSERT_NE(dump.find("columns [228 +0 +12] [228 +12 +0]"), std::string::npos) << dump;
    for (const char* text : {"\"HEAD", "\"\\x04"}) {
        const size_t at = dump.find(text);
        ASSERT_NE(at, std::string::npos) << text << "\n" << dump;
        const size_t line = dump.rfind("paragraph", at);
        EXPECT_NE(dump.substr(line, at - line).find("left 8 right 0 indent 8"), std::string::npos)
            << text << "\n"
            << dump;
    }
}

}  // namespace

namespace {

// A line of "/F1" at (x, y), y from the page's top, added to `ink`.
void ink_line(std::string& ink, float x, float y, float size, const std::string& text) {
    ink += "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(792 - y) +
           " Td (" + text + ") Tj ET\n";
}

// A filled rule from x0 to x1 of `height`, its top at y from the page's
// top, in the "r g b" `colour`, added to `ink`.
void ink_rule(std::string& ink, float x0, float x1, float y, float height, const std::string& colour) {
    ink += colour + " rg " + std::to_string(x0) + " " + std::to_string(792 - y - height) + " " +
           std::to_string(x1 - x0) + " " + std::to_string(height) + " re f 0 g\n";
}

// The dump's line of the paragraph holding `text`; empty when none does.
std::string paragraph_holding(const std::string& dump, const std::string& text) {
    const size_t at = dump.find(text);
    if (at == std::string::npos) return std::string();
    const size_t start = dump.rfind("\n  paragraph ", at);
    return dump.substr(start, dump.find('\n', start + 1) - start);
}

// A lone short line set well in that ends on the text's right edge, in a
// column of its own (a claim number beside a court's name, over the
// statement), is set flush right: it stood left-aligned at its start with
// no room past its end, and the output's face, a hair wider, broke it in
// two. A line ending short of the edge, or one filling most of the
// measure (running text that happens to end there), keeps its left edge.
TEST(BuildCofif, ALoneLineEndingOnTheRightEdgeIsSetFlushRight) {
    const struct {
        float x0;
        size_t chars;
        const char* expected;
    } cases[] = {
        {372, 28, "just 3 left 295 right 0 indent 295"},   // 540 - 168: 300 in from 72, less 5
        {352, 28, "just 1 left 280 right 15 indent 280"},  // ends 20 short, room for a wider face
        {240, 50, "just 1 left 168 right 0 indent 168"},   // 300 of 468 points
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x0);
        font_info f;
        f.name = "Times-Roman";
        paragraph body = para(std::u32string(78, U'x'), 0, 72, 140);  // 72 to 540
        paragraph line = para(std::u32string(c.chars, U'x'), 0, c.x0, 100);
        line.column = line.box;
        line.in_column = true;
        const std::string dump = dump_of(one_page({f}, {line, body}));
        EXPECT_NE(dump.find(c.expected), std::string::npos) << dump;
    }
    // The same read from a page: the claim number stands right of the
    // court's name over it, in a column of its own.
    const std::string ink =
        "BT /F1 12 Tf 248.178 720 Td (IN THE HIGH COURT) Tj ET\n"
        "BT /F1 12 Tf 273.498 706 Td (OF JUSTICE) Tj ET\n"
        "BT /F1 12 Tf 403.668 683 Td (Claim No. BL-2026-000318) Tj ET\n"
        "BT /F1 12 Tf 72 660 Td (I believe that the facts stated in this witness statement are true. I "
        "understand that) Tj ET\n"
        "BT /F1 12 Tf 3.3914 Tw 72 646 Td "
        "(proceedings for contempt of court may be brought against anyone who makes, or causes) Tj ET\n"
        "BT /F1 12 Tf 0 Tw 72 632 Td (to be made, a false statement in a document verified by a statement of "
        "truth.) Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc, "Times-Roman"));
    const std::string dump = dump_of(doc);
    EXPECT_NE(paragraph_holding(dump, "Claim No.").find("just 3 "), std::string::npos) << dump;
}

// A page's text in Courier, 12 points (7.2 a character): each line of
// `lines` its pieces at their x, 14 points under the one before it (no
// pieces: a blank line).
using pieces = std::vector<std::pair<float, std::string>>;
std::string courier_page(const std::vector<pieces>& lines) {
    std::string ink;
    float y = 720;
    for (const pieces& line : lines) {
        for (const auto& [x, text] : line)
            ink +=
                "BT /F1 12 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
        y -= 14;
    }
    return ink;
}

// A clause's one line, its number hung before the text at the hang, that
// fills the measure: the text after the tab may reach a point or two past
// the edge, as a listed paragraph's may, rather than wrap its last word
// and push what follows a line down. One that ends short keeps the edge.
TEST(BuildCofif, AClausesLineAfterItsNumberIsWidenedToKeepItsWords) {
    const std::string body(60, 'x');  // 432 points: 108 to 540
    const struct {
        size_t chars;
        const char* right;
    } cases[] = {{60, "right -"}, {50, "right 0 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chars);
        const std::string clause = std::string(c.chars - 6, 'y') + " zzzzz";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(courier_page({{{72, "3.1"}, {108, body}},
                                                                             {{108, body}},
                                                                             {{72, "3.2"}, {108, clause}},
                                                                             {{72, "3.3"}, {108, body}},
                                                                             {{108, body}}}),
                                                               "612 792", doc, "Courier"));
        const std::string dump = dump_of(doc);
        const std::string para = paragraph_holding(dump, std::string(c.chars - 6, 'y'));
        EXPECT_NE(para.find("\\x09"), std::string::npos) << dump;
        EXPECT_NE(para.find(c.right), std::string::npos) << dump;
    }
}

// Lines centred by hand (a picture book's, a title page's), the widest
// kerned a little tighter than its letters' advances and filling its
// measure: the measure widens on both sides, so that the output keeps
// that line whole instead of moving its last word on to the short line
// under it (the count of lines the same, not where they break).
TEST(BuildCofif, CentredLinesAsWideAsTheirMeasureKeepTheirBreaks) {
    const std::vector<std::string> lines = {"every night she climbed all the way up to",
                                            "twelvescore steps of the old grey stone tower",
                                            "to light the lamp for the ships"};
    std::string ink;
    float y = 720;
    for (size_t k = 0; k < lines.size(); k++, y -= 14) {
        const std::string& l = lines[k];
        // (The widest kerned by two thousandths of an em a pair.)
        std::string shown = "[";
        for (char ch : l) shown += std::string("(") + ch + ") " + (k == 1 ? "2 " : "");
        shown += "]";
        const float width = 7.2f * float(l.size()) - (k == 1 ? 0.024f * float(l.size()) : 0);
        ink += "BT /F1 12 Tf " + std::to_string(306 - width / 2) + " " + std::to_string(y) + " Td " + shown +
               " TJ ET\n";
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc, "Courier"));
    const std::string dump = dump_of(doc);
    const std::string para = paragraph_holding(dump, "twelvescore");
    ASSERT_NE(para.find("every night"), std::string::npos) << dump;
    EXPECT_NE(para.find("just 2 "), std::string::npos) << dump;
    EXPECT_EQ(para.find("right 0 "), std::string::npos) << dump;
}

// How often `what` stands in `text`.
size_t count_in(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// A page's body set side by side in columns of about one width becomes a
// section of that many columns; a change of layout starts a new section
// at a section break (byte 17) heading its first paragraph.
TEST(BuildCofif, ColumnedBodiesBecomeSectionsWithColumns) {
    struct column_spec {
        float x0, x1;  // 0, 0: across the page
    };
    struct {
        const char* name;
        std::vector<std::vector<column_spec>> pages;  // each page's paragraphs
        std::vector<const char*> sections;            // as the dump lists them
        size_t breaks;
    } cases[] = {
        {"title over two columns, then one column",
         {{{0, 0}, {72, 300}, {72, 300}, {312, 540}}, {{0, 0}, {0, 0}}},
         {"section 1: first page 1, columns [468 +0 +0]",
          "section 2: first page 1, columns [228 +0 +12] [228 +12 +0]",
          "section 3: first page 2, columns [468 +0 +0]"},
         2},
        // (Each column at its place: the outer ones, 148 points, would
        // not fit an even split's 146.)
        {"three columns from the top",
         {{{72, 220}, {234, 378}, {392, 540}}},
         {"section 1: first page 1, columns [150 +0 +12] [146 +12 +12] [148 +12 +0]"},
         0},
        {"a narrow side column is no column layout",
         {{{72, 180}, {192, 540}}},
         {"section 1: first page 1, columns [468 +0 +0]"},
         0},
    };
    for (const auto& c : cases) {
        document_model doc;
        font_info f;
        f.name = "Helvetica";
        doc.fonts = {f};
        for (const auto& paras : c.pages) {
            page_model page;
            page.width = 612;
            page.height = 792;
            page.text_box = {72, 72, 540, 720};
            float y = 100;
            for (const column_spec& col : paras) {
                paragraph p = para(U"text", 0, col.x1 > 0 ? col.x0 : 72, y);
                y += 150;
                if (col.x1 > 0) {
                    p.column = {col.x0, 72, col.x1, 720};
                    p.in_column = true;
                }
                page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
                page.paragraphs.push_back(std::move(p));
            }
            doc.pages.push_back(std::move(page));
        }
        doc.info.page_count = int(doc.pages.size());
        std::string dump = dump_of(doc);
        size_t listed = 0;
        for (size_t at = dump.find("\nsection "); at != std::string::npos;
             at = dump.find("\nsection ", at + 1))
            listed++;
        EXPECT_EQ(listed, c.sections.size()) << c.name << "\n" << dump;
        for (const char* s : c.sections)
            EXPECT_NE(dump.find(s), std::string::npos) << c.name << ": " << s << "\n" << dump;
        size_t breaks = 0;
        for (size_t at = dump.find(": type 17 area"); at != std::string::npos;
             at = dump.find(": type 17 area", at + 1))
            breaks++;
        EXPECT_EQ(breaks, c.breaks) << c.name << "\n" << dump;
        if (c.breaks > 0) {  // the break heads the first paragraph of its section
            EXPECT_NE(dump.find(": \"\\x11text"), std::string::npos) << c.name << "\n" << dump;
        }
    }
}

// A magazine page: three columns, a photo across the page, two columns.
// Each layout is a section that a break opens, the photo's too, whether it
// stands in the flow or floats behind the text (it then goes with a
// paragraph of its own in its section, which holds its room): with a
// break short, the two columns would go on in the photo's one column.
TEST(BuildCofif, APhotoBetweenColumnsHasASectionOfItsOwn) {
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "behind the text" : "in the flow");
        using reader::testing::para_at;
        document_model doc;
        font_info f;
        f.name = "Helvetica";
        doc.fonts = {f};
        page_model page = reader::testing::page_of_runs({{para_at(72, 220, 100, 12), 0},
                                                         {para_at(234, 378, 100, 12), 1},
                                                         {para_at(392, 540, 100, 12), 2},
                                                         {para_at(72, 300, 420, 12), 4},
                                                         {para_at(312, 540, 420, 12), 5}});
        page.pictures.emplace_back();
        page.pictures[0].box = {72, 260, 540, 400};
        page.pictures[0].behind = behind;
        page.flow.insert(page.flow.begin() + 3, {flow_kind::picture, 0, 3});
        doc.pages.push_back(std::move(page));
        doc.info.page_count = 1;
        const std::string dump = dump_of(doc);
        for (const char* s : {"section 1: first page 1, columns [150 +0 +12] [146 +12 +12] [148 +12 +0]",
                              "section 2: first page 1, columns [468 +0 +0]",
                              "section 3: first page 1, columns [228 +0 +12] [228 +12 +0]"})
            EXPECT_NE(dump.find(s), std::string::npos) << s << "\n" << dump;
        size_t breaks = 0;
        for (size_t at = dump.find(": type 17 area"); at != std::string::npos;
             at = dump.find(": type 17 area", at + 1))
            breaks++;
        EXPECT_EQ(breaks, 2u) << dump;
        EXPECT_NE(dump.find(": \"\\x11text"), std::string::npos) << dump;  // the two columns' first
    }
}

// A poster's three panels under a title set in text boxes, each opening
// with its heading on a band (a table of one shaded cell, the panel's top
// line drawn across it in its colour): the bands head their columns, the
// first as far under the page's top as on the page, and the columns after
// it open level with it. Taken for a framed cell, the first band stood
// across the page over the columns, which opened under it a band's height
// low; at the page's head the next columns took the first band's space
// again, as a line over their first items, and ran down off the page.
TEST(BuildCofif, BandsHeadingAPostersPanelsHeadTheirColumns) {
    using reader::testing::para_at;
    document_model doc;
    font_info f;
    f.name = "Helvetica";
    doc.fonts = {f};
    std::vector<std::pair<paragraph, int>> paras;
    for (int c = 0; c < 3; c++)
        for (int k = 0; k < 3; k++)
            paras.push_back({para_at(72 + 160 * float(c), 212 + 160 * float(c), 240 + 110 * float(k), 8), c});
    page_model page = reader::testing::page_of_runs(paras);
    const uint32_t purple = 0x4B2A7B;
    for (int c = 2; c >= 0; c--) {
        table band;
        const float x0 = 66 + 160 * float(c), x1 = 218 + 160 * float(c);
        band.box = {x0, 200, x1, 224};
        band.col_x = {x0, x1};
        band.row_y = {200, 224};
        table_cell cell;
        cell.box = band.box;
        cell.background = purple;
        cell.paragraphs.push_back(para_at(x0 + 6, x0 + 70, 208, 1));
        cell.paragraphs.back().in_column = false;
        band.cells.push_back(cell);
        band.borders.push_back({x0, 200, x1, 200, 2, purple});
        page.tables.push_back(band);
        page.flow.insert(page.flow.begin() + 3 * c, {flow_kind::table, int(page.tables.size()) - 1, c});
    }
    page.text_box.y0 = 72;  // the title's boxes
    doc.pages.push_back(std::move(page));
    doc.info.page_count = 1;
    const std::string dump = dump_of(doc);
    // The first band, 128 points under the top, holds its space.
    EXPECT_NE(dump.find("paragraph 0 [0,2) pnum 0 just 1 left 0 right 0 indent 0 before 128 "),
              std::string::npos)
        << dump;
    const std::string first = dump.substr(dump.find("section 1:"),
                                          dump.find('\n', dump.find("section 1:")) - dump.find("section 1:"));
    EXPECT_EQ(std::count(first.begin(), first.end(), '['), 3) << dump;
    // No line over a column's first item holds the space again.
    for (size_t at = dump.find("exact line "); at != std::string::npos; at = dump.find("exact line ", at + 1))
        EXPECT_LT(std::stof(dump.substr(at + 11)), 50.0f) << dump;
}

// A picture floated right at the head of a column: the justified lines
// beside it keep their measure, out of the column's width by the
// picture's; the caption under it, the column's full lines and the other
// column keep none. Without the picture the narrow lines are an inner
// column's, which the zone's column takes in: they keep none either.
TEST(BuildCofif, LinesBesideAPictureInAColumnKeepTheirMeasure) {
    using reader::testing::para_at;
    for (const bool pictured : {true, false}) {
        SCOPED_TRACE(pictured ? "beside a picture" : "beside nothing");
        document_model doc;
        font_info f;
        f.name = "Helvetica";
        doc.fonts = {f};
        page_model page = reader::testing::page_of_runs({{para_at(72, 180, 100, 5), 0},
                                                         {para_at(190, 300, 160, 2), 1},
                                                         {para_at(72, 300, 190, 30), 2},
                                                         {para_at(312, 540, 100, 40), 3}});
        for (paragraph& p : page.paragraphs) p.alignment = align::justified;
        if (pictured) {
            page.pictures.emplace_back();
            page.pictures[0].box = {190, 90, 300, 150};
            page.pictures[0].behind = true;
            page.flow.insert(page.flow.begin() + 1, {flow_kind::picture, 0, 0});
        }
        doc.pages.push_back(std::move(page));
        doc.info.page_count = 1;
        const std::string dump = dump_of(doc);
        ASSERT_NE(dump.find("columns [228 +0 +12] [228 +12 +0]"), std::string::npos) << dump;
        EXPECT_EQ(
            dump.find("paragraph 0 [0,25) pnum 0 just 4 left 0 right 120 indent 0") != std::string::npos,
            pictured)
            << dump;
        size_t full = 0;
        for (size_t at = dump.find("just 4 left 0 right 0 indent 0"); at != std::string::npos;
             at = dump.find("just 4 left 0 right 0 indent 0", at + 1))
            full++;
        EXPECT_EQ(full, pictured ? 3u : 4u) << dump;
    }
}

// A filled box drawn over the page's flow item `at` (a figure of paths).
void add_figure(page_model& page, const rect& box, size_t at) {
    page.drawings.push_back({box, {reader::testing::cornered_box(box, 0xCCDDEE)}});
    page.flow.insert(page.flow.begin() + long(at),
                     flow_item{flow_kind::drawing, int(page.drawings.size() - 1), 0});
}

// Where the flow leaves a column that ends well above its zone's foot, a
// column break (byte 8) heads what opens the next column; a full column, the
// last column and a body in one column take none. A figure drawn at the head
// of the next column (it floats and takes no room) breaks before the text
// under it too, which stands as far under the zone's head as on the page:
// the output, balancing, would set it at the column's top, over the figure.
// A figure that ends a column well under its text breaks there too: the
// next column's text would run up under it.
TEST(BuildCofif, ShortColumnsEndInAColumnBreak) {
    struct item {
        float x0, x1, y;  // x1 0: across the page
        const char* text;
    };
    struct {
        const char* name;
        std::vector<item> flow;
        const char* broken;     // the paragraph the break heads, as the dump quotes it; null: no break
        rect figure{};          // a drawing over the item at index 2; empty: none
        float text_foot = 720;  // where the page's text ends
        size_t note_lines = 0;  // footnotes of the page, of one short line each
        float runs_on = 0;      // where the item at index 1 runs on at the head of the next column; 0: not
        size_t tables = 0;      // ruled tables of a line's height between the items at index 0 and 1
        bool hebrew = false;    // the letters Hebrew ones, the flow opening in the right column
        rect ground{};          // a drawing last in the flow (a side bar); empty: none
        rect photo{};           // a floating photo over the item at index 2; empty: none
        rect caption{};         // a line under the photo, set apart from the flow; empty: none
    } cases[] = {
        // The output carries the space over the first column's text over
        // to the next one's top at the page's head too.
        {"a short first column",
         {{72, 300, 100, "one"}, {312, 540, 100, "two"}, {312, 540, 250, "three"}, {312, 540, 400, "four"}},
         "before 0 after 0: \"\\x08two"},
        {"a full first column",
         {{72, 300, 100, "one"}, {72, 300, 400, "two"}, {312, 540, 100, "three"}, {312, 540, 400, "four"}},
         nullptr},
        // Down to the body's foot, where the bottom margin lends the output
        // a line of room under it, the next column's head would climb into
        // that room (a two-language table's second column read as columns:
        // its head set at the foot of the first).
        {"a first column down to the body's foot, the margin lending room under it",
         {{72, 300, 100, "one"}, {72, 300, 712, "two"}, {312, 540, 100, "three"}, {312, 540, 400, "four"}},
         "\"\\x08three"},
        {"a first column down to the body's foot, the margin lending no line of room",
         {{72, 300, 100, "one"}, {72, 300, 778, "two"}, {312, 540, 100, "three"}, {312, 540, 400, "four"}},
         nullptr,
         {},
         786},
        // Columns a section's balancing set, the first two lines the
        // longer: the output's own balancing may move much more across.
        {"a first column a little longer than the next",
         {{72, 300, 100, "one"}, {72, 300, 400, "two"}, {312, 540, 100, "three"}, {312, 540, 370, "four"}},
         "\"\\x08three"},
        // So with the first a line and a half the shorter, the next
        // opening with a heading the page kept with its text: the output
        // would pull the heading back to the first column's foot. Half a
        // line is a column's own balancing.
        // Under a line and a half the longer, the first column's tables
        // lengthen it in the output (their anchors' lines), as far as the
        // output's balancing moves lines.
        {"a first column of tables a line longer than the next",
         {{72, 300, 100, "one"}, {72, 300, 400, "two"}, {312, 540, 100, "three"}, {312, 540, 386, "four"}},
         "\"\\x08three",
         {},
         720,
         0,
         0,
         3},
        {"a first column a line longer than the next",
         {{72, 300, 100, "one"}, {72, 300, 400, "two"}, {312, 540, 100, "three"}, {312, 540, 386, "four"}},
         nullptr},
        {"a first column of tables half a line longer than the next",
         {{72, 300, 100, "one"}, {72, 300, 400, "two"}, {312, 540, 100, "three"}, {312, 540, 394, "four"}},
         nullptr,
         {},
         720,
         0,
         0,
         3},
        {"a first column a line and a half shorter than the next",
         {{72, 300, 100, "one"}, {72, 300, 382, "two"}, {312, 540, 100, "three"}, {312, 540, 400, "four"}},
         "\"\\x08three"},
        {"a first column half a line shorter than the next",
         {{72, 300, 100, "one"}, {72, 300, 394, "two"}, {312, 540, 100, "three"}, {312, 540, 400, "four"}},
         nullptr},
        {"a short last column, then a line across",
         {{72, 300, 100, "one"}, {72, 300, 400, "two"}, {312, 540, 100, "three"}, {0, 0, 600, "four"}},
         nullptr},
        {"one column", {{72, 540, 100, "one"}, {72, 540, 400, "two"}}, nullptr},
        // So it does under a title: the space over the zone is not taken
        // twice.
        {"a short first column under a title",
         {{0, 0, 60, "title"},
          {72, 300, 100, "one"},
          {312, 540, 100, "two"},
          {312, 540, 250, "three"},
          {312, 540, 400, "four"}},
         "before 0 after 0: \"\\x08two"},
        {"a full first column, a figure at the head of the next",
         {{72, 300, 100, "one"}, {72, 300, 400, "two"}, {312, 540, 200, "three"}, {312, 540, 400, "four"}},
         "before 100 after 0: \"\\x08three",
         {312, 95, 540, 185}},
        // So does a photo that floats there, under its caption too.
        {"a full first column, a photo at the head of the next",
         {{72, 300, 100, "one"}, {72, 300, 400, "two"}, {312, 540, 200, "three"}, {312, 540, 400, "four"}},
         "before 100 after 0: \"\\x08three",
         {},
         720,
         0,
         0,
         0,
         false,
         {},
         {312, 95, 540, 185}},
        {"a full first column, a captioned photo at the head of the next",
         {{72, 300, 100, "one"}, {72, 300, 400, "two"}, {312, 540, 200, "three"}, {312, 540, 400, "four"}},
         "before 100 after 0: \"\\x08three",
         {},
         720,
         0,
         0,
         0,
         false,
         {},
         {312, 95, 540, 160},
         {312, 165, 540, 176}},
        {"a figure ending the first column well under its text",
         {{72, 300, 100, "one"}, {72, 300, 390, "two"}, {312, 540, 100, "three"}, {312, 540, 400, "four"}},
         "\"\\x08three",
         {72, 400, 300, 700}},
        {"a full first column, a rule over the next one's text",
         {{72, 300, 100, "one"}, {72, 300, 400, "two"}, {312, 540, 200, "three"}, {312, 540, 400, "four"}},
         nullptr,
         {312, 184, 540, 185}},
        // Balancing would move text across: the room under the page's text
        // lets the first column grow without pushing the next away.
        {"a full first column on a page whose text ends well up",
         {{72, 300, 100, "one"}, {72, 300, 300, "two"}, {312, 540, 100, "three"}, {312, 540, 250, "four"}},
         "\"\\x08three",
         {},
         310},
        // So where a drawing bleeding off the page's foot (a side bar, a
        // leaflet's panels and folds) carries the page's bounds down with
        // it: drawings float and take no room in the output's flow.
        {"columns level on a page whose text ends well up, a bar down the page beside them",
         {{72, 300, 100, "one"}, {72, 300, 300, "two"}, {312, 540, 100, "three"}, {312, 540, 300, "four"}},
         "\"\\x08three",
         {},
         720,
         0,
         0,
         0,
         false,
         {36, 0, 54, 792}},
        // Footnotes the output sets under the body that leave the first
        // column too little room there run its last lines over into the
        // next: a break after them would push the rest onto a page of its
        // own.
        {"a full first column on a page whose text ends well up, the notes filling the rest",
         {{72, 300, 100, "one"}, {72, 300, 300, "two"}, {312, 540, 100, "three"}, {312, 540, 250, "four"}},
         nullptr,
         {},
         310,
         40},
        {"a full first column on a page whose text ends well up, the notes leaving room",
         {{72, 300, 100, "one"}, {72, 300, 300, "two"}, {312, 540, 100, "three"}, {312, 540, 250, "four"}},
         "\"\\x08three",
         {},
         310,
         10},
        // The column changes inside a paragraph joined across the two: a
        // break at the one after it would end the next column too, pushing
        // the rest onto a new page wherever the output sets the first
        // column a line longer. The paragraph breaks where the column
        // does, going on in one of its own (justified as it is, with no
        // first-line indent nor space over it).
        {"a full first column on a page whose text ends well up, its paragraph running on",
         {{72, 300, 100, "one"}, {72, 300, 300, "two"}, {312, 540, 125, "three"}, {312, 540, 250, "four"}},
         "just 4 left 0 right 0 indent 0 before 0 after 0: \"\\x08on",
         {},
         310,
         0,
         100},
        // Down to the body's foot the column runs on into the next as the
        // page's does: a break would push the rest on.
        {"a first column down to the body's foot, its paragraph running on",
         {{72, 300, 100, "one"}, {72, 300, 712, "two"}, {312, 540, 125, "three"}, {312, 540, 400, "four"}},
         nullptr,
         {},
         720,
         0,
         100},
        // Read from the right, the right column is the first.
        {"a short right column read first",
         {{312, 540, 100, "one"}, {72, 300, 100, "two"}, {72, 300, 250, "three"}, {72, 300, 400, "four"}},
         "before 0 after 0: \"\\x08______\\r",
         {},
         720,
         0,
         0,
         0,
         true},
        {"a full right column read first",
         {{312, 540, 100, "one"}, {312, 540, 400, "two"}, {72, 300, 100, "three"}, {72, 300, 400, "four"}},
         nullptr,
         {},
         720,
         0,
         0,
         0,
         true},
    };
    for (const auto& c : cases) {
        font_info f;
        f.name = "Helvetica";
        std::vector<paragraph> paras;
        for (size_t i = 0; i < c.flow.size(); i++) {
            const item& it = c.flow[i];
            std::u32string text(it.text, it.text + std::strlen(it.text));
            if (c.hebrew)
                for (char32_t& ch : text) ch += 0x05D0 - U'a';
            paragraph p = para(text, 0, it.x1 > 0 ? it.x0 : 72, it.y);
            if (it.x1 > 0) {
                p.column = {it.x0, 72, it.x1, 720};
                p.in_column = it.x1 - it.x0 < 300;
                // Text under a line across keeps the white between them.
                if (i > 0 && c.flow[i - 1].x1 == 0) p.space_before = it.y - c.flow[i - 1].y - 10;
            }
            if (i == 1 && c.runs_on > 0) {
                p.lines.push_back(reader::testing::make_line(U"on", 312, c.runs_on));
                p.box.add(p.lines.back().box);
                p.alignment = align::justified;
                p.first_indent = 12;
            }
            paras.push_back(std::move(p));
        }
        document_model doc = one_page({f}, std::move(paras));
        doc.pages[0].text_box = {72, 72, 540, c.text_foot};
        for (size_t i = 0; i < c.tables; i++) {
            const float top = 150 + 50 * float(i);
            doc.pages[0].tables.push_back(two_cell_table(72, top, 300, top + 14).at(0));
            doc.pages[0].flow.insert(doc.pages[0].flow.begin() + 1 + long(i), {flow_kind::table, int(i), 0});
        }
        if (!c.figure.empty()) add_figure(doc.pages[0], c.figure, 2);
        if (!c.ground.empty()) add_figure(doc.pages[0], c.ground, doc.pages[0].flow.size());
        if (!c.photo.empty()) {
            picture pic;
            pic.box = c.photo;
            pic.behind = true;
            doc.pages[0].pictures.push_back(pic);
            doc.pages[0].flow.insert(doc.pages[0].flow.begin() + 2, {flow_kind::picture, 0, 0});
        }
        if (!c.caption.empty()) {
            paragraph cap = para(U"caption", 0, c.caption.x0, c.caption.y1 - 2);
            cap.box = c.caption;
            doc.pages[0].paragraphs.push_back(std::move(cap));
        }
        for (size_t i = 0; i < c.note_lines; i++) {
            note n;
            n.mark_begin = 2;  // the "e" of "one"
            n.mark_end = 3;
            n.text.push_back(para(U"a line of the note", 0, 72, 600 + 10 * float(i)));
            doc.pages[0].notes.push_back(std::move(n));
        }
        const std::string dump = dump_of(doc);
        size_t breaks = 0;
        for (size_t at = dump.find(": type 8 area"); at != std::string::npos;
             at = dump.find(": type 8 area", at + 1))
            breaks++;
        EXPECT_EQ(breaks, c.broken ? 1u : 0u) << c.name << "\n" << dump;
        if (c.broken) EXPECT_NE(dump.find(c.broken), std::string::npos) << c.name << "\n" << dump;
    }
}

// A band of text blocks side by side, short and opening level (a flyer's
// boxes of details, a product sheet's features under their icons): the
// blocks are columns, each ending at a break, and a foot line under them
// wider than a block reads across the page in a section of its own. Under
// icons at the page's head the next block opens as far down as the first
// (it started at the page's top, over its icon). A table under a block's
// heading is lines of that block (a leaflet's panel of prices). Blocks that
// open apart stay in one column.
TEST(BuildCofif, ABandOfLevelBlocksSetsEachBlockInItsColumn) {
    using reader::testing::para_at;
    struct {
        const char* name;
        bool head;           // text across the page over the blocks
        float right_top;     // where the second block opens
        bool icons;          // a drawn icon over each block's heading
        const char* broken;  // the second block's heading as the dump quotes it; null: no columns
        bool table = false;  // the first block: a heading over a table and a line under it
    } cases[] = {
        {"under text across", true, 300, false, "before 0 after 0: \"\\x08text"},
        {"at the page's head under icons", false, 300, true, "before 119 after 0: \"\\x08text"},
        {"opening apart", true, 330, false, nullptr},
        {"a table under a heading", true, 300, false, "before 0 after 0: \"\\x08text", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        font_info f;
        f.name = "Helvetica";
        std::vector<paragraph> paras;
        auto across = [&](float x0, float x1, float y, size_t n) {
            paragraph p = para_at(x0, x1, y, n);
            p.in_column = false;
            paras.push_back(std::move(p));
        };
        if (c.head) {
            across(72, 540, 80, 1);
            across(72, 540, 110, 12);
        }
        const float top = c.head ? 300 : 200;
        // Each block: two features, a heading over two lines each.
        for (const auto& [x0, x1, y] :
             {std::tuple{72.0f, 290.0f, top}, {322.0f, 540.0f, top + c.right_top - 300}})
            if (c.table && x0 == 72) {
                paras.push_back(para_at(x0, x1, y, 1));
                paras.push_back(para_at(x0, x1, y + 75, 1));
            } else {
                for (const float at : {y, y + 45}) {
                    paras.push_back(para_at(x0, x1, at, 1));
                    paras.push_back(para_at(x0, x1, at + 15, 2));
                }
            }
        across(100, 500, 700, 1);
        document_model doc = one_page({f}, std::move(paras));
        page_model& page = doc.pages[0];
        page.text_box = {72, 72, 540, 720};
        if (c.table) {
            page.tables.push_back(two_cell_table(72, top + 15, 290, top + 65).at(0));
            page.flow.insert(page.flow.begin() + 3, {flow_kind::table, 0, 0});
        }
        if (c.icons) {
            const size_t first = c.head ? 2 : 0;
            add_figure(page, {322, top - 40, 350, top - 12}, first + 4);
            add_figure(page, {72, top - 40, 100, top - 12}, first);
        }
        const std::string dump = dump_of(doc);
        const bool columns = dump.find("columns [218 +0 +32] [218 +32 +0]") != std::string::npos;
        EXPECT_EQ(columns, c.broken != nullptr) << dump;
        if (!c.broken) continue;
        EXPECT_NE(dump.find(c.broken), std::string::npos) << dump;
        // The foot line stands in a section of one column after the blocks.
        EXPECT_NE(dump.find("[218 +32 +0]\nsection " + std::string(c.head ? "3" : "2") +
                            ": first page 1, columns [468 +0 +0]"),
                  std::string::npos)
            << dump;
    }
}

// Blocks side by side that leave a column's width free past the last (a
// brochure's panels beside its cover, whose words stand in boxes): the
// last column runs on to the margin, but its centred and right-set lines
// keep their axis and edge where the page has them, not that much further
// right. A right-set line ending a cell's padding short of the margin (a
// label in a shaded strip) keeps its end there too; centred ones move by
// half as much, and stay. Lines set flush left, and columns that fill the
// page, are as they were.
TEST(BuildCofif, CentredLinesInALastColumnShortOfTheMarginKeepTheirPlace) {
    using reader::testing::para_at;
    struct {
        const char* name;
        align alignment;
        float right;  // the second block's right edge
        bool moved;   // its paragraphs take a right indent out to the margin
        float least;  // points of it at least, when moved (columns spread
                      // evenly start the last a little right of its text)
    } cases[] = {
        {"centred", align::centre, 358, true, 179},
        {"set right", align::right, 358, true, 179},
        {"flush left", align::left, 358, false, 0},
        {"centred, filling the page", align::centre, 540, false, 0},
        {"set right, a padding short of the margin", align::right, 528, true, 4},
        {"centred, a padding short of the margin", align::centre, 528, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        font_info f;
        f.name = "Helvetica";
        std::vector<paragraph> paras;
        paras.push_back(para_at(72, 200, 100, 1));
        paras.push_back(para_at(72, 200, 115, 3));
        const float x0 = c.right > 500 ? c.right - 128 : 230;
        for (const float y : {100.0f, 115.0f, 130.0f}) {
            paragraph p = para_at(x0, c.right, y, 1);
            p.alignment = c.alignment;
            paras.push_back(std::move(p));
        }
        document_model doc = one_page({f}, std::move(paras));
        doc.pages[0].text_box = {72, 72, 540, 720};
        const std::string dump = dump_of(doc);
        ASSERT_NE(dump.find("section 1: first page 1, columns [1"), std::string::npos) << dump;
        const size_t at = dump.find("paragraph 2 ");
        ASSERT_NE(at, std::string::npos) << dump;
        float right = -1;
        ASSERT_EQ(std::sscanf(dump.c_str() + dump.find(" right ", at), " right %f", &right), 1) << dump;
        if (c.moved) {
            EXPECT_GE(right, c.least) << dump;
            EXPECT_LE(right, 540 - c.right + 3.0f) << dump;
        } else
            EXPECT_LT(right, 3.0f) << dump;
    }
}

// A last page that evens its two columns, its text ending well up, the
// first column ending inside a paragraph that runs on at the second's
// head (a printed web page's article): a section of one column after the
// columns has the output even them out too, where it would fill the first
// column to the foot. Columns that fill the page, or footnotes set at the
// columns' feet, leave them as they are.
TEST(BuildCofif, EvenLastColumnsEndInASectionOfOneColumn) {
    struct {
        const char* name;
        float leaves_at;        // the running-on paragraph's last line in the first column
        size_t pages = 1;       // the short page is the first of this many
        bool footnote = false;  // a footnote under the first column
        bool evened;
    } cases[] = {
        {"the first column ends well up", 300, 1, false, true},
        {"the first column ends at the body's foot", 716, 1, false, false},
        {"the short page is not the last", 300, 2, false, false},
        {"a footnote under the columns", 300, 1, true, false},
    };
    for (const auto& c : cases) {
        font_info f;
        f.name = "Helvetica";
        document_model doc;
        doc.fonts = {f};
        for (size_t n = 0; n < c.pages; n++) {
            page_model page;
            page.width = 612;
            page.height = 792;
            page.text_box = {72, 72, 540, 720};
            auto add = [&](paragraph p, float x0, float x1) {
                p.column = {x0, 72, x1, 720};
                p.in_column = true;
                page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
                page.paragraphs.push_back(std::move(p));
            };
            const bool short_page = n == 0;
            add(para(U"one", 0, 72, 100), 72, 300);
            paragraph on = para(U"two", 0, 72, short_page ? c.leaves_at : 716);
            on.lines.push_back(reader::testing::make_line(U"on", 312, 100));
            on.box.add(on.lines.back().box);
            add(std::move(on), 72, 300);
            add(para(U"three", 0, 312, 125), 312, 540);
            if (!short_page) add(para(U"four", 0, 312, 716), 312, 540);
            if (short_page && c.footnote) {
                note fn;
                fn.mark_begin = 2;  // the "e" of "one"
                fn.mark_end = 3;
                fn.text.push_back(para(U"a note", 0, 72, c.leaves_at + 20));
                page.notes.push_back(std::move(fn));
            }
            doc.pages.push_back(std::move(page));
        }
        doc.info.page_count = int(c.pages);
        const std::string dump = dump_of(doc);
        const size_t columns = dump.find("columns [228 +0 +12] [228 +12 +0]");
        ASSERT_NE(columns, std::string::npos) << c.name << "\n" << dump;
        const size_t after = dump.find("columns [468 +0 +0]", columns);
        EXPECT_EQ(after != std::string::npos, c.evened) << c.name << "\n" << dump;
        // (The section break heads a paragraph after the page's text.)
        if (c.evened) {
            const size_t text = dump.find("\"three\\r\""), held = dump.find(": \"\\x11\\x06\\r\"");
            EXPECT_NE(held, std::string::npos) << c.name << "\n" << dump;
            EXPECT_LT(text, held) << c.name << "\n" << dump;
        }
    }
}

namespace {

// A page of a title across it over two columns of two paragraphs each, the
// right column's first at `right_top`.
document_model title_over_columns(float right_top) {
    font_info f;
    f.name = "Helvetica";
    std::vector<paragraph> paras;
    paras.push_back(para(U"title", 0, 72, 60));
    for (const auto& it : {std::pair<float, float>{72, 200}, {72, 400}, {312, right_top}, {312, 400}}) {
        paragraph p = para(U"text", 0, it.first, it.second);
        p.column = {it.first, 72, it.first + 228, 720};
        p.in_column = true;
        paras.push_back(std::move(p));
    }
    document_model doc = one_page({f}, std::move(paras));
    doc.pages[0].text_box = {72, 50, 540, 720};
    return doc;
}

}  // namespace

// A figure drawn over the text that opens a page's columns (it floats and
// takes no room): a line of the space that clears it opens the columns,
// not the text's own space, which the output would carry over to the top
// of the next column too. Under a rule the text keeps its space.
TEST(BuildCofif, AFigureOverTheColumnsFirstTextTakesALineOfItsHeight) {
    for (const float figure_top : {95.0f, 184.0f}) {
        SCOPED_TRACE(figure_top);
        document_model doc = title_over_columns(100);
        add_figure(doc.pages[0], {72, figure_top, 300, 185}, 1);
        const std::string dump = dump_of(doc);
        EXPECT_EQ(dump.find(": \"\\x11\\r\"") != std::string::npos, figure_top < 100) << dump;
    }
}

// A figure across both columns over their first text, under a title across
// the page (a paper's figure at the head of its columns): the line of its
// room stands before the columns' section, in the title's, so that both
// columns open under the figure; the second ran up behind it. A figure over
// the first column alone keeps its line in that column.
TEST(BuildCofif, AFigureAcrossTheColumnsTakesItsLineOverTheirSection) {
    const struct {
        const char* name;
        float figure_x1;
        bool across;
    } kCases[] = {
        {"across both columns", 540, true},
        {"over the first column", 300, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        document_model doc = title_over_columns(200);
        add_figure(doc.pages[0], {72, 95, c.figure_x1, 185}, 1);
        const std::string dump = dump_of(doc);
        const size_t own = dump.find(": \"\\x11\\r\" exact line");
        const size_t over = dump.find(": \"\\r\" exact line");
        EXPECT_EQ(own == std::string::npos, c.across) << dump;
        EXPECT_EQ(over != std::string::npos, c.across) << dump;
        // The columns' section opens with their first text.
        if (c.across) EXPECT_LT(over, dump.find(": \"\\x11text")) << dump;
    }
}

// Three runs of text side by side, the last on a fill of its own when
// `fill` (a report's first page with a sidebar): the first column's lines
// end at `first_x1`, its first line's baseline at `first_y`; the others
// start at 100. `mirrored` sets it all the other way round, the sidebar
// left of the page's text.
document_model sidebar_page(bool fill, float first_x1, float first_y, bool mirrored = false) {
    font_info f;
    f.name = "Helvetica";
    struct item {
        float x0, x1, y;
        const char* text;
    };
    std::vector<paragraph> paras;
    for (const item& it :
         {item{72, first_x1, first_y, "one"}, item{72, first_x1, 400, "two"}, item{234, 378, 100, "three"},
          item{234, 378, 400, "four"}, item{400, 540, 100, "sidebar text in a panel"}}) {
        const float x0 = mirrored ? 612 - it.x1 : it.x0, x1 = mirrored ? 612 - it.x0 : it.x1;
        paragraph p = para(std::u32string(it.text, it.text + std::strlen(it.text)), 0, x0, it.y);
        p.column = {x0, 72, x1, 720};
        p.in_column = true;
        paras.push_back(std::move(p));
    }
    document_model doc = one_page({f}, std::move(paras));
    page_model& page = doc.pages[0];
    page.text_box = {72, 72, 540, 720};
    if (fill) {
        const shape panel = reader::testing::cornered_box(
            mirrored ? rect{40, 40, 220, 752} : rect{392, 40, 572, 752}, 0xEEEEF8);
        page.drawings.push_back({panel.box, {panel}});
        page.flow.insert(page.flow.begin(), flow_item{flow_kind::drawing, 0, 0});
    }
    return doc;
}

// A sidebar on a fill of its own beside two full columns of body (a
// report's first page): a column of the section at its own width, with
// the body's columns at theirs, and it opens at a column break however
// full the column before it is, so that the output, balancing the
// section's columns, does not run the body on into it. Without its fill
// the same three runs are three columns of one width.
TEST(BuildCofif, ASidebarOnItsFillIsAColumnOfItsOwnWidth) {
    struct {
        const char* name;
        bool fill;
        const char* section;
        int breaks;            // column breaks, the sidebar's the last (-1: not looked at)
        float first_x1 = 220;  // where the first column's lines end
        bool mirrored = false;
    } cases[] = {
        {"on its fill", true, "columns [148 +0 +14] [144 +14 +22] [140 +22 +0]", 1},
        // (As wide as the first column's lines, 148 points, the gaps giving the room.)
        {"without a fill", false, "columns [150 +0 +9] [150 +9 +9] [150 +9 +0]", 0},
        // A column as wide as its lines, so that the one filling it does not wrap.
        {"on its fill, its first column's lines ending between points", true,
         "columns [148 +0 +14] [144 +14 +22] [140 +22 +0]", 1, 219.6f},
        // Left of the text, it takes half the gutter after it too, so that
        // its widest line does not wrap in a face a little wider.
        {"on its fill, left of the text", true, "columns [151 +0 +11] [144 +11 +14] [148 +14 +0]", -1, 220,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dump = dump_of(sidebar_page(c.fill, c.first_x1, 100, c.mirrored));
        EXPECT_NE(dump.find(c.section), std::string::npos) << dump;
        int breaks = 0;
        for (size_t at = dump.find(": type 8 area"); at != std::string::npos;
             at = dump.find(": type 8 area", at + 1))
            breaks++;
        if (c.breaks >= 0) EXPECT_EQ(breaks, c.breaks) << dump;
        if (c.breaks > 0) EXPECT_NE(dump.find("\"\\x08sidebar"), std::string::npos) << dump;
    }
}

// A letter's foot of small print in three blocks side by side under its
// body, a few lines each, the middle one the widest and the blocks set
// apart by unequal white: each column is as wide as its widest line, so
// that the line does not wrap; each block opens at a column break wherever
// it ends, so that the output, balancing the short zone, moves no line
// across (nor drops the space over the zone at the page's foot); and a
// block of two ragged lines, the second the longer, is no justified text.
TEST(BuildCofif, AFootOfThreeBlocksOfSmallPrintKeepsItsBlocks) {
    std::string ink;
    auto line = [&](float x, float y, float size, const std::string& text) {
        ink += "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) +
               " Td (" + text + ") Tj ET\n";
    };
    const std::string word = "xxxxx ";
    std::string body;
    for (int i = 0; i < 16; i++) body += word;
    for (int i = 0; i < 6; i++) line(72, 700 - 15 * float(i), 10, body + "xxxxx");
    // (7-point Helvetica: an x 3.5 points, a space about 2.)
    line(72, 100, 7, "Xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx xxxx");
    line(72, 91, 7, "xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx xxx");
    line(72, 82, 7, "xxxxx xxxxx xxxx.");
    line(232, 100, 7, "Xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx xx");
    line(232, 91, 7, "xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx xxx.");
    line(396, 100, 7, "Xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx x");
    line(396, 91, 7, "xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx xx.");
    document_model doc;
    reader::testing::read_one_page(ink, "612 792", doc);
    const std::string dump = dump_of(doc);
    const size_t section = dump.find("\nsection 2:");
    ASSERT_NE(section, std::string::npos) << dump;
    const size_t at = dump.find("columns [", section);
    ASSERT_NE(at, std::string::npos) << dump;
    // The middle block's longer line: 38 x, 7 spaces and a stop.
    EXPECT_GE(std::stof(dump.substr(at + 9)), 38 * 3.5f + 8 * 1.9f) << dump;
    int breaks = 0;
    for (size_t b = dump.find(": type 8 area"); b != std::string::npos; b = dump.find(": type 8 area", b + 1))
        breaks++;
    EXPECT_EQ(breaks, 2) << dump;
    // (The body over the foot is justified; the blocks are not.)
    const size_t foot = dump.find("\\x11");
    ASSERT_NE(foot, std::string::npos) << dump;
    EXPECT_EQ(dump.find("just 4", foot), std::string::npos) << dump;
}

// Two columns, the first down to the body's foot, its last paragraph
// ending there; the second opens with a one-line head (a two-language
// table's second column read as columns). The bottom margin lends the
// output room under the body's foot, so the second column opens at a
// column break: else its head climbs into that room at the first one's
// foot.
TEST(BuildCofif, AColumnDownToTheBodysFootBreaksBeforeTheNextColumnsHead) {
    std::string ink;
    auto line = [&](float x, float y, const std::string& text) {
        ink += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
    };
    const std::string body = "xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx xxxx";
    auto column = [&](float x, float top, float foot, const std::string& head) {
        float y = top;
        line(x, y, head);
        for (int k = 0; y - 12 >= foot; k++) {
            y -= k % 4 == 0 ? 18 : 12;  // paragraphs of four lines
            if (y < foot) break;
            line(x, y, body);
        }
    };
    column(72, 720, 72, "English");
    column(320, 720, 400, "Francais");
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc));
    const std::string dump = dump_of(doc);
    // (The page's one section holds its two columns.)
    ASSERT_LT(dump.find("] ["), dump.find("\narea 0:")) << dump;
    EXPECT_NE(dump.find("\"\\x08Francais"), std::string::npos) << dump;
}

// A letter-size page (or one of `media`, "width height") of `ink` in
// Helvetica ("/F1") with one picture ("/Im", its size and colours in
// `image`, then its `pixels`), read.
document_model read_page_with_picture(const std::string& ink, const std::string& image,
                                      const std::string& pixels, const std::string& media = "612 792") {
    const std::string pdf = testkit::pdf_from_objects(
        {"", "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + media +
             "]/Resources<</Font<</F1 5 0 R>>/XObject<</Im 6 0 "
             "R>>>>/Contents 4 0 R>>",
         testkit::pdf_stream("", ink), "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
         testkit::pdf_stream("/Type/XObject/Subtype/Image" + image, pixels)});
    document_model doc;
    std::string msg;
    EXPECT_EQ(read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), "pdf", {},
                                   doc, &msg),
              0)
        << msg;
    return doc;
}

// Where the page's last picture stands in its flow; the flow's size when
// it has none.
size_t picture_in_flow(const page_model& page) {
    size_t at = page.flow.size();
    for (size_t k = 0; k < page.flow.size(); k++)
        if (page.flow[k].kind == flow_kind::picture) at = k;
    return at;
}

// A photo under a heading set at the column's edge, the photo a little in
// from it, its caption under it and text beside both across a gutter (a
// report's picture and its text in a table without borders). The photo
// heads a column of its own over the caption, the text the next one: the
// caption came between two lines of the paragraph beside it, which the
// output split round it, its last lines set under the caption.
TEST(BuildCofif, APhotoOverItsCaptionBesideTextHeadsAColumnOfItsOwn) {
    std::string ink = "q 213 0 0 138 71 495 cm /Im Do Q\n";
    auto line = [&](float x, float y, float size, const std::string& text) {
        ink_line(ink, x, y, size, text);
    };
    line(62, 82, 11, "Peak week 19 reached eighty thousand orders, the highest figure since the centre");
    line(62, 97, 11, "opened. Agency staff covered the extra shifts; overtime for permanent staff stayed");
    line(62, 112, 11, "within the agreed limit.");
    line(62, 150, 14, "Yard layout");
    const char* beside[] = {"After the May audit the trailer park was",
                            "moved to the northern edge of the site.",
                            "Drivers now enter through a single gate",
                            "and wait in a marked lane, which keeps",
                            "lorries out of the area where people",
                            "cross between the offices and the",
                            "warehouse.",
                            "The change cost less than planned, as the",
                            "existing lighting columns could be kept.",
                            "Two near misses were reported in April;",
                            "none have been reported since the new",
                            "layout opened at the start of the month."};
    for (int k = 0; k < 12; k++) line(306, 168 + 15 * float(k) + (k >= 7 ? 10 : 0), 11, beside[k]);
    line(62, 308, 9, "Figure 3. The new trailer park seen from the");
    line(62, 320, 9, "gatehouse.");
    line(62, 400, 14, "Next steps");
    line(62, 418, 11,
         "For the third quarter we will trial voice picking in the chilled section of the store.");
    const document_model doc =
        read_page_with_picture(ink, "/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8",
                               std::string("\x80\xC0\xC0\x80", 4));

    // The photo stands in the page's zone of columns, over its caption.
    ASSERT_EQ(doc.pages.size(), 1u);
    const page_model& page = doc.pages[0];
    const page_columns zone = columns_of(page);
    ASSERT_EQ(zone.n, 2) << dump_of(doc);
    const size_t photo = picture_in_flow(page);
    ASSERT_LT(photo, page.flow.size());
    EXPECT_TRUE(zone.holds(photo));
    const std::string dump = dump_of(doc);
    // The paragraph beside the caption reads whole, in the column after
    // the photo's, which opens at a break.
    EXPECT_NE(
        dump.find("The change cost less than planned, as the existing lighting columns could be kept. Two "
                  "near misses were reported in April; none have been reported since the new layout opened "
                  "at the start of the month."),
        std::string::npos)
        << dump;
    const size_t caption = dump.find("Figure 3."), text = dump.find("\"\\x08After the May audit");
    ASSERT_NE(text, std::string::npos) << dump;
    EXPECT_LT(caption, text) << dump;
}

// A picture, its caption centred under it, then the next table's caption
// at the column's left over a ruled table (a report's figure and table one
// under the other). The lone centred line ends where it does because it is
// centred, not at the measure: the table's caption is a paragraph of its
// own. A line that only looks centred, whose next line's first word would
// not have fit after it, wrapped there.
TEST(BuildCofif, ACentredCaptionOverTheNextTablesCaptionStandsApart) {
    struct {
        const char* name;
        std::vector<std::tuple<float, float, const char*>> lines;  // x, size, text
        std::vector<const char*> paragraphs;                       // the captions' paragraphs, whole
    } cases[] = {
        {"a figure's caption over a table's",
         {{130.4f, 9, "Figure 1: Mean zonal compliance, per cent of samples meeting the standard, 2021-2025"},
          {72, 9.5f, "Table 1: Compliance by parameter group, 2025"}},
         {"\"Figure 1: Mean zonal compliance, per cent of samples meeting the standard, 2021-2025\\r\"",
          "\"Table 1: Compliance by parameter group, 2025\\r\""}},
        {"a line set in as far as centred, the next word too long to have fit after it",
         {{97.4f, 9,
           "Figure 2: Zones supplied from upland sources with the treatment works that serve each one of "
           "them, and"},
          {72, 9, "interconnections, 2025"}},
         {"\"Figure 2: Zones supplied from upland sources with the treatment works that serve each one of "
          "them, "
          "and interconnections, 2025\\r\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "q 300 0 0 180 156 400 cm /Im Do Q\n";  // 156..456 across, 212..392 down
        ink_line(ink, 72, 100, 10.5f,
                 "Sampling went on through the year in every zone; the results below cover all of the");
        ink_line(ink, 72, 113, 10.5f, "eleven zones and every group of parameters that the standard sets.");
        float y = 406;
        for (const auto& [x, size, text] : c.lines) {
            ink_line(ink, x, y, size, text);
            y += 20;
        }
        // The table: three rows of two cells, ruled, across the column.
        const float top = y - 6, row = 14;
        ink += "0.5 w\n";
        for (int k = 0; k <= 3; k++)
            ink += "72 " + std::to_string(792 - top - k * row) + " m 540 " +
                   std::to_string(792 - top - k * row) + " l S\n";
        for (const float x : {72.0f, 306.0f, 540.0f})
            ink += std::to_string(x) + " " + std::to_string(792 - top) + " m " + std::to_string(x) + " " +
                   std::to_string(792 - top - 3 * row) + " l S\n";
        const char* cells[][2] = {
            {"Parameter group", "Compliance %"}, {"Microbiological", "99.98"}, {"Chemical", "99.94"}};
        for (int k = 0; k < 3; k++) {
            ink_line(ink, 76, top + k * row + 10, 9, cells[k][0]);
            ink_line(ink, 310, top + k * row + 10, 9, cells[k][1]);
        }
        const document_model doc =
            read_page_with_picture(ink, "/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8",
                                   std::string("\x80\xC0\xC0\x80", 4));
        const std::string dump = dump_of(doc);
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_FALSE(doc.pages[0].tables.empty()) << dump;
        for (const char* want : c.paragraphs) EXPECT_NE(dump.find(want), std::string::npos) << dump;
        // The captions come before the table.
        EXPECT_LT(dump.find(c.paragraphs[0]), dump.find("Parameter group")) << dump;
    }
}

// The space over a zone's first paragraph an office program gives to the
// tops of all the zone's columns: a line of its height at the zone's head
// holds it, and the paragraph takes none. The sidebar that opens at a
// column break stands at the zone's head however much lower the first
// column's text starts (a resume's heading under the name beside it).
TEST(BuildCofif, TheSpaceOverAZoneOfASidebarIsALineAtItsHead) {
    std::string sidebar_space;
    for (const float first_y : {100.0f, 117.0f}) {
        SCOPED_TRACE(first_y);
        const std::string dump = dump_of(sidebar_page(true, 220, first_y));
        EXPECT_NE(
            dump.find("paragraph 0 [0,1) pnum 0 just 1 left 0 right 0 indent 0 before 0 after 0: \"\\r\""),
            std::string::npos)
            << dump;
        EXPECT_NE(dump.find("before 0 after 0: \"one"), std::string::npos) << dump;
        const size_t at = dump.find("\"\\x08sidebar");
        ASSERT_NE(at, std::string::npos) << dump;
        const size_t before = dump.rfind(" before ", at);
        const std::string space = dump.substr(before, dump.find(" after", before) - before);
        if (sidebar_space.empty()) sidebar_space = space;
        EXPECT_EQ(space, sidebar_space) << dump;
    }
}

// Under a title across the page the sidebar that opens at a column break
// stands as far under the zone's head as on the page: the line at the
// head that holds the space over the first column's text is that column's
// alone, and the output starts the sidebar's column over it.
TEST(BuildCofif, UnderATitleASidebarStandsAtItsHeightUnderTheZonesHead) {
    document_model doc = sidebar_page(true, 220, 117);
    page_model& page = doc.pages[0];
    page.paragraphs.push_back(para(U"Title", 0, 72, 80));
    page.flow.insert(page.flow.begin() + 1,
                     flow_item{flow_kind::paragraph, int(page.paragraphs.size() - 1), 0});
    const std::string dump = dump_of(doc);
    // The hold: "one" 109 down, 24 under the title's line; the sidebar's
    // text 92 down, 17 over "one", 7 under the zone's head.
    EXPECT_NE(dump.find("before 0 after 0: \"\\x11\\r\" exact line 24"), std::string::npos) << dump;
    EXPECT_NE(dump.find("before 7 after 0: \"\\x08sidebar"), std::string::npos) << dump;
}

// A sidebar's lines on its fill left of the text, broken short of the
// sidebar's edge (a CV's contact lines, each on its own line): the output
// gives the sidebar's column half the gutter beside it too, and the lines
// keep their breaks against the output's edge, not the page's, where the
// next line's first word would else run up onto the line.
TEST(BuildCofif, SidebarLinesBreakWhereThePageBrokeThemInItsWiderColumn) {
    document_model doc = sidebar_page(true, 220, 100, true);
    page_model& page = doc.pages[0];
    paragraph& side = page.paragraphs[4];  // 72 to 210, at 100
    side.lines.push_back(reader::testing::make_line(U"next", 72, 112));
    side.box.add(side.lines.back().box);
    const std::string dump = dump_of(doc);
    ASSERT_NE(dump.find("columns [151 +0 +11] [144 +11 +14] [148 +14 +0]"), std::string::npos) << dump;
    // The column's edge at 223; the longest line ends at 210, with half
    // its size past it.
    EXPECT_NE(dump.find("just 1 left 0 right 8 indent 0 before 0 after 0: \"sidebar text in a panel next"),
              std::string::npos)
        << dump;
}

// An invoice's head: the sender's address under a logo in the first
// column opens lower than the title beside it, and is the taller of the
// two. On a page whose text ends well up the title opens its column at a
// break; the space over the address, which the output would give the
// title's column too, is a line of its own at the zone's head. Where the
// text runs down the page and the next column does not open at a break,
// the space stays the paragraph's own.
TEST(BuildCofif, TheSpaceOverAFirstColumnThatOpensLowIsALineWhereThePageEndsShort) {
    struct {
        const char* name;
        float text_foot;  // where the page's text ends
        float last_y;     // the first column's last line
        bool held;
    } cases[] = {
        {"the page's text ends well up", 320, 300, true},
        {"the text runs down to the body's foot", 720, 700, false},
    };
    for (const auto& c : cases) {
        font_info f;
        f.name = "Helvetica";
        std::vector<paragraph> paras;
        auto add = [&](const std::u32string& text, float x0, float x1, float y) {
            paragraph p = para(text, 0, x0, y);
            p.column = {x0, 72, x1, 720};
            p.in_column = true;
            paras.push_back(std::move(p));
        };
        add(U"one", 72, 300, 140);
        add(U"two", 72, 300, c.last_y);
        add(U"three", 312, 540, 100);
        add(U"four", 312, 540, 250);
        document_model doc = one_page({f}, std::move(paras));
        doc.pages[0].text_box = {72, 72, 540, c.text_foot};
        const std::string dump = dump_of(doc);
        ASSERT_NE(dump.find("columns [228 +0 +12] [228 +12 +0]"), std::string::npos) << c.name << "\n"
                                                                                     << dump;
        const bool held = dump.find(
                              "paragraph 0 [0,1) pnum 0 just 1 left 0 right 0 indent 0 before 0 after 0: "
                              "\"\\r\"") != std::string::npos;
        EXPECT_EQ(held, c.held) << c.name << "\n" << dump;
        // (The title at its height on the page, under the body's top.)
        if (c.held) {
            EXPECT_NE(dump.find("before 0 after 0: \"one"), std::string::npos) << c.name << "\n" << dump;
            EXPECT_NE(dump.find("before 19 after 0: \"\\x08three"), std::string::npos) << c.name << "\n"
                                                                                       << dump;
        }
    }
}

// A voucher's page, 612 by 492: a title whose line the paper's top edge
// cuts, two columns of ten-point Helvetica lines at 36 and 306 (the page
// spreads them unevenly: the left one ends 300 points in, the right one's
// lines run to 573), a heading across the page under them, a row of boxes
// to write in under the heading with their labels under them, and small
// print down to the page's foot. Helvetica's x is half its size wide, its
// space 0.278.
std::string voucher_page() {
    std::string ink = "0.5 w 36 86.4 180 36 re 216 86.4 180 36 re 396 86.4 180 36 re S BT ";
    auto line = [&](float size, float x, float top_y, const std::string& text) {
        ink += "/F1 " + std::to_string(size) + " Tf 1 0 0 1 " + std::to_string(x) + " " +
               std::to_string(492 - top_y) + " Tm (" + text + ") Tj ";
    };
    auto words = [](int n, int last) {  // n words of five x and one of `last`
        std::string s;
        for (int i = 0; i < n; i++) s += "xxxxx ";
        return s + std::string(size_t(last), 'x');
    };
    line(12, 36, 4, "Xxxxxxxxx xxxxxx");
    line(10, 36, 24, "Xxxxxxxxxxxx");
    line(10, 306, 24, "Xxxxxxx");
    // Left: 262.24 points a line; right: 267.24, past an even split's 266.
    for (int i = 0; i < 12; i++)
        line(10, 36, 42.15f + 10.87f * float(i), i == 11 ? words(3, 4) : words(8, 8));
    for (int i = 0; i < 20; i++)
        line(10, 306, 42.15f + 10.87f * float(i), i % 4 == 3 ? words(2, 3) : words(8, 9));
    // (Eight-point: an x 4 points, a space 2.22; the first line 36 to 576.)
    line(8, 36, 353.8f, words(19, 2) + " xxxxxxxxxxxxxxx xx");
    line(8, 36, 362.5f, words(6, 5));
    line(8, 36, 415, "Xxxxx xxxxx xxxx");
    line(8, 216, 415, "Xxxx xxxxxxx");
    line(8, 396, 415, "Xxxxx xxxx");
    for (int i = 0; i < 4; i++) line(8, 150, 425.8f + 8.7f * float(i), words(9, 3));
    return ink + "ET";
}

// On that page the right column is as wide as its lines from where they
// start: split evenly, each column 266 points wide from the margins', the
// right one started two points right of its lines and wrapped every one
// of them a word early.
TEST(BuildCofif, UnevenColumnsHoldTheirLinesAtTheirPlaces) {
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(voucher_page(), "612 492", doc));
    const std::string dump = dump_of(doc);
    float margin = 0, left = 0, gap = 0, right = 0;
    ASSERT_EQ(std::sscanf(dump.c_str() + dump.find("margins:"), "margins: top %*f left %f", &margin), 1)
        << dump;
    const size_t columns = dump.find("section 2: first page 1, columns [");
    ASSERT_NE(columns, std::string::npos) << dump;
    ASSERT_EQ(std::sscanf(dump.c_str() + dump.find('[', columns), "[%f +%*f +%f] [%f", &left, &gap, &right),
              3)
        << dump;
    EXPECT_GE(right, 267.24f + 2) << dump;  // its lines, with room for the output's measure
    EXPECT_NEAR(margin + left + gap, 306, 1.5) << dump;
    EXPECT_LE(margin + left + gap + right, 612 - margin) << dump;
}

// There the columns' text stands at its height under the title, whose
// line the output cannot raise past the paper's edge: the space over the
// columns, counted between the glyphs' boxes, carried those points down
// the page.
TEST(BuildCofif, ColumnsUnderATitleCutAtThePapersEdgeStandAtTheirHeight) {
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(voucher_page(), "612 492", doc));
    const std::string dump = dump_of(doc);
    int space = -1;
    const size_t heads = dump.find("\"\\x11Xxxxxxxxxxxx");
    ASSERT_NE(heads, std::string::npos) << dump;
    ASSERT_EQ(std::sscanf(dump.c_str() + dump.rfind(" before ", heads), " before %d", &space), 1) << dump;
    EXPECT_LE(space, 1) << dump;  // the title's line reaches down to the columns' first lines
}

// And its boxes, where the spaces over them give way on the full page,
// rise in their shapes with the heading over them and the labels under
// them: only their frame rose, and the labels ran into them.
TEST(BuildCofif, BoxesRiseWithTheirHeadingInTheirShapes) {
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(voucher_page(), "612 492", doc));
    const std::string dump = dump_of(doc);
    float top = 0, shape_top = 0;
    const size_t boxes = dump.find("floating 1 size 541x");
    ASSERT_NE(boxes, std::string::npos) << dump;
    ASSERT_EQ(std::sscanf(dump.c_str() + dump.find(" at ", boxes), " at %f", &top), 1) << dump;
    ASSERT_EQ(std::sscanf(dump.c_str() + dump.find(" group [", boxes), " group [%f", &shape_top), 1) << dump;
    EXPECT_LT(top, 369.6f - 1) << dump;
    EXPECT_NEAR(shape_top, top, 1) << dump;
}

}  // namespace

// Under a title, blocks side by side whose first opens lower than the
// next (a flyer's text set freely): a line at the columns' head holds the
// first one's space, and the next opens at its break as far under the
// title as on the page, not level with the first one's text.
TEST(BuildCofif, AColumnOpeningHigherThanTheFirstKeepsItsPlace) {
    std::string ink = "BT /F1 24 Tf 1 0 0 1 72 740 Tm (Night of the lanterns by the sea) Tj /F1 10 Tf ";
    auto line = [&](float x, float y, const std::string& text) {
        ink += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + text + ") Tj ";
    };
    for (int k = 0; k < 3; k++) line(72, 500 - 14 * float(k), "Music on the quay until the lanterns go");
    ink += "/F1 20 Tf ";
    line(330, 560, "Saturday 18 July");
    line(330, 536, "from seven");
    ink += "/F1 10 Tf ";
    for (int k = 0; k < 6; k++) line(330, 480 - 14 * float(k), "Workshops in the market hall for all ages");
    line(72, 300, "Free entry at the old harbour, with a rain date on the Sunday after, and all are welcome");
    ink += "ET";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc));
    const std::string dump = dump_of(doc);
    const size_t at = dump.find("\"\\x08Saturday");
    ASSERT_NE(at, std::string::npos) << dump;
    const size_t before = dump.rfind(" before ", at);
    int space = -1;
    ASSERT_EQ(std::sscanf(dump.c_str() + before, " before %d", &space), 1);
    // Down to its place, some 150 points under the title (level with the
    // first block's text it would stand 220 points down).
    EXPECT_GT(space, 140) << dump;
    EXPECT_LT(space, 200) << dump;
}

// A menu in two columns of the page set at their own pitches: each dish
// with a dot leader to its price and a description under it, the left
// ones running on under the prices. Two columns of dishes, each dish's
// price on a tab, the second column opening at a break; no table whose
// rows mix the two.
TEST(BuildCofif, AMenusTwoColumnsStayColumnsOfDishes) {
    struct dish {
        const char *name, *price, *description;
    };
    std::string ink = "BT ";
    auto side = [&](float x, float right, float pitch, const std::vector<dish>& dishes) {
        float y = 700;
        for (const dish& d : dishes) {
            // Helvetica's figures are 0.556 of its size wide, its full stop 0.278.
            const float price_w = (0.556f * float(std::strlen(d.price) - 1) + 0.278f) * 11;
            const float dots_x = x + 6.2f * float(std::strlen(d.name)) + 3;
            std::string dots;
            for (int k = int((right - price_w - 4 - dots_x) / (0.556f * 11)); k > 0; k--) dots += ". ";
            auto at = [&](float ax, float ay, const std::string& text) {
                ink += "1 0 0 1 " + std::to_string(ax) + " " + std::to_string(ay) + " Tm (" + text + ") Tj ";
            };
            ink += "/F1 11 Tf ";
            at(x, y, d.name);
            at(dots_x, y, dots);
            at(right - price_w, y, d.price);
            ink += "/F1 9 Tf ";
            at(x, y - 12, d.description);
            y -= pitch;
        }
    };
    side(50, 280, 34,
         {{"Onion soup", "8.50", "Onions, beef broth and a crouton of gruyere on top"},
          {"Goat cheese", "9.00", "Warm cheese with walnuts and a honey dressing, salad"},
          {"Snails", "11.50", "Six snails in garlic and parsley butter, with bread"},
          {"Country pate", "9.50", "Terrine, cornichons and toasted sourdough bread"},
          {"Coq au vin", "21.00", "Chicken braised in red wine with mushrooms and bacon"},
          {"Steak", "26.50", "Sirloin with peppercorn sauce and hand-cut chips"}});
    side(330, 560, 29,
         {{"Lemonade", "3.00", "Fresh lemons"},
          {"Espresso", "2.80", "Roasted locally"},
          {"Red wine", "6.50", "By the glass"},
          {"Tart", "8.00", "Apples, cream"},
          {"Mousse", "7.00", "Dark chocolate"},
          {"Ice cream", "5.00", "Three scoops"},
          {"Cheese", "9.00", "From the valley"}});
    ink += "ET";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc));
    EXPECT_TRUE(doc.pages[0].tables.empty());
    const std::string dump = dump_of(doc);
    EXPECT_NE(dump.find("\"Onions, beef broth and a crouton of gruyere on top\\r\""), std::string::npos)
        << dump;
    // Each dish, a tab and its price on one line, the dots set apart the
    // tab's leader, none left as text.
    for (const char* dish : {"Onion soup\\x09", "\\x08Lemonade\\x09", "Cheese\\x09"}) {
        SCOPED_TRACE(dish);
        const size_t at = dump.find(std::string("\"") + dish);
        ASSERT_NE(at, std::string::npos) << dump;
        const size_t end = dump.find("\\r\"", at);
        const std::string after = dump.substr(at + 1 + std::strlen(dish), end - at - 1 - std::strlen(dish));
        EXPECT_NE(after.find_first_of("0123456789"), std::string::npos) << after;
        EXPECT_EQ(after.find_first_not_of("0123456789."), std::string::npos) << after;
        EXPECT_EQ(after.find(".."), std::string::npos) << after;
    }
}

// A CV set as a main column of entries beside a sidebar of short lines:
// each entry's date flush right on its title row, and a line of a
// paragraph under two of them whose word space falls in the white left of
// the dates (each line's tail set apart by one word space of Helvetica,
// 2.92 points). The dates read with their rows and the paragraph lines
// stay whole: the dates' white made a table that cut them at that space.
TEST(BuildCofif, ACvsParagraphLinesBesideItsDatesStayWhole) {
    struct piece {
        float x, y, size;
        const char* text;
        float scale = 100;  // horizontal scaling, percent
    };
    const piece pieces[] = {
        {45, 68, 26, "Marta Lindqvist"},
        {45, 86, 10.5f, "Research chemist, Uppsala"},
        {45, 114, 12, "EXPERIENCE"},
        {411, 114, 12, "CONTACT"},
        {45, 132, 10.5f, "Senior Scientist, Polymer Lab"},
        {315.9f, 132, 10.5f, "2020 - now"},
        {411, 132, 10.5f, "marta@example.se"},
        {45, 147, 10.5f, "Leads a group of six working on packaging films;"},  // ends at 271.46
        {274.38f, 147, 10.5f, "two patents"},
        {411, 147, 10.5f, "+46 18 471 0000"},
        {45, 159, 10.5f, "filed, one product launched."},
        {45, 177, 10.5f, "Postdoctoral Researcher"},
        {311.8f, 177, 10.5f, "2017 - 2020"},
        {411, 175, 12, "SKILLS"},
        {45, 192, 10.5f, "Studied how plastics age under light and warmth,", 98.98f},  // ends at 271.46
        {274.38f, 192, 10.5f, "and built the"},
        {411, 192, 10.5f, "Spectroscopy"},
        {45, 204, 10.5f, "lab's first test rig."},
        {411, 207, 10.5f, "Polymer synthesis"},
        {411, 222, 10.5f, "Python and R"},
        {45, 232, 12, "EDUCATION"},
        {411, 237, 10.5f, "Lab management"},
        {45, 251, 10.5f, "PhD Organic Chemistry, Lund"},
        {344.4f, 251, 10.5f, "2017"},
        {411, 265, 12, "LANGUAGES"},
        {45, 266, 10.5f, "Thesis on catalysts."},
        {411, 283, 10.5f, "Swedish, English, German"},
        {45, 293, 12, "PUBLICATIONS"},
        {45, 312, 10.5f, "Lindqvist M., Berg A. Ageing of films. 2021."},
        {45, 327, 10.5f, "Lindqvist M. Catalysts revisited. 2019."},
    };
    // A rule down the gutter, from the columns' head to the sidebar's foot.
    std::string ink = "0.75 w 395 684 m 395 490 l S BT ";
    for (const piece& p : pieces)
        ink += "/F1 " + std::to_string(p.size) + " Tf " + std::to_string(p.scale) + " Tz 1 0 0 1 " +
               std::to_string(p.x) + " " + std::to_string(792 - p.y) + " Tm (" + p.text + ") Tj ";
    ink += "ET";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc));
    const std::string dump = dump_of(doc);
    EXPECT_NE(dump.find("films; two patents"), std::string::npos) << dump;
    EXPECT_NE(dump.find("warmth, and built the"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Senior Scientist, Polymer Lab\\x092020 - now"), std::string::npos) << dump;
}

TEST(BuildCofif, PageSizedPictureFitsItsPage) {
    // A scanned page: one picture as large as the page, whose line would
    // not fit beside it (an office program then showed nothing).
    testkit::TempDir tmp("tvfeed");
    document_model doc = one_page({}, {});
    page_model& page = doc.pages[0];
    page.width = 243;
    page.height = 337.5f;
    picture pic;
    pic.box = {0, 0, 243, 337.5f};
    pic.format = image_format::png;
    pic.bytes = {0x89, 'P', 'N', 'G'};
    page.flow.push_back({flow_kind::picture, 0, 0});
    page.pictures.push_back(pic);
    feed_options opt;
    opt.picture_folder = tmp.path().string();
    std::string s = dump_of(doc, opt);
    int top = -1, left = -1, bottom = -1;
    ASSERT_EQ(std::sscanf(s.c_str() + s.find("margins:"), "margins: top %d left %d bottom %d", &top, &left,
                          &bottom),
              3);
    size_t at = s.find("type 29");
    ASSERT_NE(at, std::string::npos) << s;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(s.c_str() + s.find(" size ", at), " size %dx%d", &w, &h), 2);
    const float body = 337.5f - float(top + bottom);
    EXPECT_LT(h, body);
    // The bottom margin lends the body's last line up to 18 points of
    // room beyond the foot the picture is fitted to.
    EXPECT_GT(h, body - 4 - 18);
    EXPECT_NEAR(float(w) / float(h), 243.0f / 337.5f, 0.01f);
}

// A picture in the flow well lower than a line of text (a bar under a
// heading) holds its line to its own height, where the output left it a
// line of text's height and the text under it stood lower than on the
// page; a taller picture keeps the line its height gives.
TEST(BuildCofif, LowPictureHoldsItsLineToItsHeight) {
    testkit::TempDir tmp("tvfeed");
    const struct {
        float height;
        const char* line;  // what the picture's paragraph says of its line
    } cases[] = {{3.75f, " exact line 5"}, {10, ""}, {40, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        document_model doc = one_page({}, {});
        picture pic;
        pic.box = {90, 93, 521, 93 + c.height};
        pic.format = image_format::png;
        pic.bytes = {0x89, 'P', 'N', 'G'};
        doc.pages[0].flow.push_back({flow_kind::picture, 0, 0});
        doc.pages[0].pictures.push_back(pic);
        feed_options opt;
        opt.picture_folder = tmp.path().string();
        const std::string s = dump_of(doc, opt);
        const size_t at = s.find("\\r\"", s.find("paragraph 0 "));
        ASSERT_NE(at, std::string::npos) << s;
        EXPECT_EQ(s.substr(at + 3, s.find('\n', at) - at - 3), c.line) << s;
    }
}

// Charts set in a row (a dashboard's) share one line, each at its place
// along it, and the text under the row stands as far under it as on the
// page; pictures one over the other, or beside but mostly lower, keep a
// line each. A row that fills the measure to the margin ends short of it
// (the output wraps a picture past its line's room), where the picture
// before leaves the room.
TEST(BuildCofif, PicturesInARowShareTheirLine) {
    testkit::TempDir tmp("tvfeed");
    const struct {
        const char* name;
        std::vector<rect> boxes;
        const char* first;  // the first paragraph's text
        const char* tabs;   // the line of its tab stops, if any
    } cases[] = {
        {"three charts in a row, to the margin",
         {{72, 100, 232, 250}, {252, 100, 412, 250}, {432, 110, 540, 240}},
         "\\x1D\\x09\\x1D\\x09\\x1D\\r",
         "tabs 180/6 358/6"},
        {"three charts in a row, short of the margin",
         {{72, 100, 232, 250}, {252, 100, 412, 250}, {420, 110, 520, 240}},
         "\\x1D\\x09\\x1D\\x09\\x1D\\r",
         "tabs 180/6 348/6"},
        {"two to the margin, touching",
         {{72, 100, 300, 250}, {301, 100, 540, 250}},
         "\\x1D\\x09\\x1D\\r",
         "tabs 229/6"},
        {"one over the other", {{72, 100, 232, 250}, {72, 260, 232, 390}}, "\\x1D\\r", nullptr},
        {"beside, mostly lower", {{72, 100, 232, 250}, {252, 200, 412, 350}}, "\\x1D\\r", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc = one_page({font_info{}}, {});
        page_model& page = doc.pages[0];
        page.text_box = {72, 72, 540, 720};
        for (const rect& b : c.boxes) {
            picture pic;
            pic.box = b;
            pic.format = image_format::png;
            pic.bytes = {0x89, 'P', 'N', 'G'};
            page.flow.push_back({flow_kind::picture, int(page.pictures.size()), 0});
            page.pictures.push_back(pic);
        }
        reader::testing::add_to_flow(page, para(U"Under the charts.", 0, 72, 480));
        feed_options opt;
        opt.picture_folder = tmp.path().string();
        const std::string s = dump_of(doc, opt);
        const size_t at = s.find("paragraph 0 ");
        ASSERT_NE(at, std::string::npos) << s;
        EXPECT_NE(s.substr(at, s.find('\n', at) - at).find(std::string(": \"") + c.first + "\""),
                  std::string::npos)
            << s;
        const size_t next = s.find('\n', at) + 1;
        const std::string stops = s.substr(next, s.find('\n', next) - next);
        if (c.tabs)
            EXPECT_EQ(stops.substr(std::min(stops.size(), stops.find_first_not_of(' '))), c.tabs) << s;
        // The text stands well under the pictures (a row counted as
        // pictures one under another ran it up to their foot).
        const size_t text = s.find("Under the charts.");
        ASSERT_NE(text, std::string::npos) << s;
        const size_t line = s.rfind("paragraph ", text);
        float before = -1;
        ASSERT_EQ(std::sscanf(s.c_str() + s.find(" before ", line), " before %f", &before), 1) << s;
        EXPECT_GT(before, 60) << s;
    }
}

// A listing's photo grid in the second of two columns, beside the text of
// the first: the photos side by side share a line each row, from the
// column's edge, as in the flow across the page; one paragraph each
// stacked the grid four photos high and ran the page over.
TEST(BuildCofif, PhotosSideBySideInAColumnShareTheirLine) {
    using reader::testing::para_at;
    testkit::TempDir tmp("tvfeed");
    document_model doc;
    doc.fonts = {font_info{}};
    page_model page =
        reader::testing::page_of_runs({{para_at(72, 300, 100, 20), 0}, {para_at(312, 540, 400, 8), 1}});
    for (const rect& b : {rect{312, 100, 420, 180}, rect{432, 100, 540, 180}, rect{312, 190, 420, 270},
                          rect{432, 190, 540, 270}}) {
        picture pic;
        pic.box = b;
        pic.format = image_format::png;
        pic.bytes = {0x89, 'P', 'N', 'G'};
        page.flow.insert(page.flow.end() - 1, {flow_kind::picture, int(page.pictures.size()), 1});
        page.pictures.push_back(pic);
    }
    doc.pages.push_back(std::move(page));
    doc.info.page_count = 1;
    feed_options opt;
    opt.picture_folder = tmp.path().string();
    const std::string s = dump_of(doc, opt);
    ASSERT_NE(s.find("columns [228 +0 +12] [228 +12 +0]"), std::string::npos) << s;
    size_t rows = 0;
    for (size_t at = s.find("\\x1D\\x09\\x1D\\r\""); at != std::string::npos;
         at = s.find("\\x1D\\x09\\x1D\\r\"", at + 1)) {
        rows++;
        const size_t line = s.rfind("paragraph ", at);
        EXPECT_NE(s.substr(line, at - line).find("left 0 right 0 indent 0"), std::string::npos) << s;
        // (The second stands in by the points the output's line lacks.)
        EXPECT_EQ(s.compare(s.find('\n', at) + 1, 13, "    tabs 118/"), 0) << s;
    }
    EXPECT_EQ(rows, 2u) << s;
}

// A card's drawing with a tag's ground in it: where the text flows, the
// tag's run carries its colour and the card is drawn without the ground,
// which would stay at its page place over the text moved there; a placed
// page draws it whole.
TEST(BuildCofif, FlowingTextDrawsACardWithoutItsTagsGround) {
    testkit::TempDir tmp("tvfeed");
    for (bool positioned : {false, true}) {
        SCOPED_TRACE(positioned);
        document_model doc =
            one_page({font_info{}}, {para(U"Feature", 0, 100, 100), para(U"Title", 0, 100, 116)});
        page_model& page = doc.pages[0];
        shape frame = reader::testing::cornered_box({90, 85, 300, 200}, 0);
        frame.fill = false;
        frame.stroke = true;
        shape ground = reader::testing::cornered_box({95, 90, 147, 103}, 0xAA3333);
        ground.highlight = ground.tag = true;
        page.drawings.push_back({frame.box, {frame, ground}});
        page.flow.insert(page.flow.begin(), flow_item{flow_kind::drawing, 0, 0});
        feed_options opt;
        opt.picture_folder = tmp.path().string();
        opt.positioned = positioned;
        const std::string s = dump_of(doc, opt);
        EXPECT_NE(s.find(positioned ? "members 2" : "members 1"), std::string::npos) << s;
        EXPECT_EQ(s.find(positioned ? "members 1" : "members 2"), std::string::npos) << s;
    }
}

// A rule drawn in the gap over the last lines of a page whose text runs
// past the body's foot: the spaces over it give way, and the rule rises
// with its text in its shapes too, which every writer places it by.
TEST(BuildCofif, ARuleRisesWithTheTextUnderIt) {
    document_model doc = one_page({font_info{}}, {});
    page_model& page = doc.pages[0];
    for (int i = 0; i < 30; i++) {
        reader::testing::add_to_flow(
            page, para(U"A line of text that runs across most of the measure.", 0, 72, 90 + 22 * float(i)));
        // The last line stands under the text's box: past the body's foot.
        if (i < 29) page.text_box.add(page.paragraphs.back().box);
    }
    const float rule = 90 + 22 * 29 - 14;
    const shape line = reader::testing::cornered_box({72, rule, 216, rule + 0.5f}, 0);
    page.drawings.push_back({line.box, {line}});
    page.flow.insert(page.flow.end() - 1, flow_item{flow_kind::drawing, 0, 0});
    const std::string s = dump_of(doc);
    float top = 0, shape_top = 0;
    const size_t object = s.find("floating 1 size 144x");
    ASSERT_NE(object, std::string::npos) << s;
    ASSERT_EQ(std::sscanf(s.c_str() + s.find(" at ", object), " at %f", &top), 1) << s;
    ASSERT_EQ(std::sscanf(s.c_str() + s.find(" group [", object), " group [%f", &shape_top), 1) << s;
    EXPECT_LT(top, rule - 1) << s;
    EXPECT_NEAR(shape_top, top, 1) << s;
}

// A picture's frame drawn round a picture that floats at its place (a
// data sheet's photo with its border) stays with the picture where the
// text rises past the body's foot; the same box round no picture rises
// with the text.
TEST(BuildCofif, APicturesFrameStaysWithItsPicture) {
    for (const bool framed : {true, false}) {
        SCOPED_TRACE(framed);
        document_model doc = one_page({font_info{}}, {});
        page_model& page = doc.pages[0];
        // Lines down to 508, the box in the gap under them, and lines from
        // 660 down past the body's foot.
        const rect box{72, 520, 272, 640};
        for (int i = 0; i < 28; i++) {
            if (i == 20) page.flow.push_back(flow_item{flow_kind::drawing, 0, 0});
            const float y = i < 20 ? 90 + 22 * float(i) : 660 + 22 * float(i - 20);
            reader::testing::add_to_flow(
                page, para(U"A line of text that runs across most of the measure.", 0, 72, y));
            if (i < 25) page.text_box.add(page.paragraphs.back().box);
        }
        if (framed) {
            picture pic;
            pic.box = {73, 521, 271, 639};
            pic.behind = true;
            page.pictures.push_back(pic);
        }
        shape frame = reader::testing::cornered_box(box, 0);
        frame.fill = false;
        frame.stroke = true;
        page.drawings.push_back({box, {frame}});
        const std::string s = dump_of(doc);
        float top = 0;
        const size_t object = s.find("floating 1 size 200x");
        ASSERT_NE(object, std::string::npos) << s;
        ASSERT_EQ(std::sscanf(s.c_str() + s.find(" group [", object), " group [%f", &top), 1) << s;
        if (framed)
            EXPECT_NEAR(top, box.y0, 0.5) << s;
        else
            EXPECT_LT(top, box.y0 - 1) << s;
    }
}

// What floats before the page's last paragraph (a chart over the page's
// closing note) goes with the page's first paragraph: the last one falls
// on the next page wherever the flow runs longer than its page, and would
// take the chart there. Before any other paragraph it goes with that one.
TEST(BuildCofif, WhatFloatsBeforeThePagesLastParagraphGoesWithItsFirst) {
    const struct {
        size_t before;  // the flow item the drawing comes before
        int anchor;     // the paragraph that holds it
    } cases[] = {{3, 0}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        document_model doc =
            one_page({font_info{}}, {para(U"First.", 0, 72, 90), para(U"Second.", 0, 72, 120),
                                     para(U"Third.", 0, 72, 300), para(U"Last.", 0, 72, 700)});
        page_model& page = doc.pages[0];
        const shape box = reader::testing::cornered_box({72, 400, 300, 600}, 0);
        page.drawings.push_back({box.box, {box}});
        page.flow.insert(page.flow.begin() + long(c.before), flow_item{flow_kind::drawing, 0, 0});
        const std::string s = dump_of(doc);
        const size_t object = s.find("floating 1 size 228x");
        ASSERT_NE(object, std::string::npos) << s;
        int at = -1;
        ASSERT_EQ(std::sscanf(s.c_str() + s.rfind(" section ", object), " section %*d at %d", &at), 1) << s;
        int from = -1, to = -1;
        const size_t holder = s.find("paragraph " + std::to_string(c.anchor) + " [");
        ASSERT_NE(holder, std::string::npos) << s;
        ASSERT_EQ(std::sscanf(s.c_str() + holder, "paragraph %*d [%d,%d)", &from, &to), 2) << s;
        EXPECT_GE(at, from) << s;
        EXPECT_LT(at, to) << s;
    }
}

// So does a rule across the measure (a letter's footer under its top
// border, the last lines of a page whose text runs past the body's foot):
// only its frame rose, and the output, which places it by its shapes,
// drew it through the footer's line. The short rule rises as before.
TEST(BuildCofif, ARuleOfAnyLengthRisesWithTheTextUnderIt) {
    for (const float width : {144.0f, 312.0f}) {
        SCOPED_TRACE(width);
        document_model doc = one_page({font_info{}}, {});
        page_model& page = doc.pages[0];
        for (int i = 0; i < 30; i++) {
            reader::testing::add_to_flow(page, para(U"A line of text that runs across most of the measure.",
                                                    0, 72, 90 + 22 * float(i)));
            if (i < 29) page.text_box.add(page.paragraphs.back().box);  // the last past the foot
        }
        const float rule = 90 + 22 * 29 - 14;
        const shape line = reader::testing::cornered_box({72, rule, 72 + width, rule + 0.5f}, 0);
        page.drawings.push_back({line.box, {line}});
        page.flow.insert(page.flow.end() - 1, flow_item{flow_kind::drawing, 0, 0});
        const std::string s = dump_of(doc);
        float top = 0, shape_top = 0;
        const size_t object = s.find("floating 1 size " + std::to_string(int(width)) + "x");
        ASSERT_NE(object, std::string::npos) << s;
        ASSERT_EQ(std::sscanf(s.c_str() + s.find(" at ", object), " at %f", &top), 1) << s;
        ASSERT_EQ(std::sscanf(s.c_str() + s.find(" group [", object), " group [%f", &shape_top), 1) << s;
        EXPECT_LT(top, rule - 1) << s;
        EXPECT_NEAR(shape_top, top, 1) << s;
    }
}

// What floats after the page's last paragraph (a ground drawn last, a
// picture stacked over it) hangs from the page's first paragraph: from a
// paragraph added after the last it fell on the next page wherever the
// flow ran longer than the page, and the page showed none of it. So it
// does from a table's paragraph heading the page: one added after a table
// that fills the page opened a page of its own. A page of floating pieces
// only gets one paragraph for them.
TEST(BuildCofif, WhatFloatsLastHangsFromThePagesFirstParagraph) {
    testkit::TempDir tmp("tvfeed");
    enum class opens { title, table, nothing };
    for (opens head : {opens::title, opens::table, opens::nothing}) {
        SCOPED_TRACE(int(head));
        const bool text = head == opens::title;
        document_model doc = one_page({font_info{}}, {});
        if (text) doc = one_page({font_info{}}, {para(U"Title.", 0, 72, 90), para(U"Body.", 0, 72, 400)});
        page_model& page = doc.pages[0];
        if (head == opens::table) {
            page.tables = two_cell_table(72, 72, 272, 720);
            page.flow.push_back({flow_kind::table, 0, 0});
        }
        drawing ground;
        ground.box = {0, 500, 612, 792};
        shape fill;
        fill.fill = true;
        fill.box = ground.box;
        fill.cmds.resize(5);
        const float corners[4][2] = {{0, 500}, {612, 500}, {612, 792}, {0, 792}};
        for (size_t i = 0; i < 4; i++) {
            fill.cmds[i].op = i == 0 ? path_op::move : path_op::line;
            fill.cmds[i].p[0] = corners[i][0];
            fill.cmds[i].p[1] = corners[i][1];
        }
        fill.cmds[4].op = path_op::close;
        ground.shapes = {fill};
        page.drawings.push_back(ground);
        page.flow.push_back({flow_kind::drawing, 0, 0});
        picture pic;
        pic.box = {100, 600, 300, 700};
        pic.format = image_format::png;
        pic.bytes = {0x89, 'P', 'N', 'G'};
        pic.behind = true;
        page.pictures.push_back(pic);
        page.flow.push_back({flow_kind::picture, 0, 0});
        feed_options opt;
        opt.picture_folder = tmp.path().string();
        const std::string s = dump_of(doc, opt);
        // "Title.\r" is [0,7): both float from it, before the body; the
        // table's paragraph holds the table's mark before them.
        const std::string first = head == opens::title   ? "paragraph 0 [0,9) "
                                  : head == opens::table ? "paragraph 0 [0,5) "
                                                         : "paragraph 0 [0,4) ";
        EXPECT_NE(s.find(first), std::string::npos) << s;
        EXPECT_EQ(s.find(text ? "paragraph 2 " : "paragraph 1 "), std::string::npos) << s;
        EXPECT_NE(s.find("floating 1 size 612x292 at 500,0"), std::string::npos) << s;
        EXPECT_NE(s.find("floating 1 size 200x100 at 600,100"), std::string::npos) << s;
    }
}

namespace {

// A page's line numbers stand in a box at their place, one to a line, also
// where the rest set apart flows; where no box is to hold them (a web page's
// boxes stand where they are anchored) they go, rather than read as a line
// of figures before the page's text.
TEST(BuildCofif, LineNumbersStandInABoxOrGo) {
    const struct {
        bool apart_boxes, number_boxes, boxed;
    } cases[] = {{true, true, true}, {false, true, true}, {true, false, true}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.apart_boxes ? "apart boxes" : "apart flows") +
                     (c.number_boxes ? ", number boxes" : ""));
        font_info f;
        f.name = "Times-Roman";
        paragraph numbers = para(U"1", 0, 80, 100);
        numbers.lines.push_back(para(U"2", 0, 80, 124).lines[0]);
        numbers.box.add(numbers.lines[1].box);
        numbers.line_spacing = 24;
        numbers.alignment = align::right;
        numbers.column = numbers.box;
        numbers.line_numbers = true;
        document_model doc = one_page({f}, {numbers, para(U"Body text of the page", 0, 108, 100)});
        feed_options opt;
        opt.apart_boxes = c.apart_boxes;
        opt.number_boxes = c.number_boxes;
        const std::string dump = dump_of(doc, opt);
        EXPECT_EQ(dump.find("\"1\\x0A2\\r\"") != std::string::npos, c.boxed) << dump;
        EXPECT_EQ(dump.find("\"1 2") != std::string::npos || dump.find("\"1\\r") != std::string::npos, false)
            << dump;
        EXPECT_NE(dump.find("Body text of the page"), std::string::npos);
    }
}

// A query in the right margin beside a proof's lines, where the rest set
// apart flows: a writer that takes boxes for labels sets it in a box at its
// place; one that writes the main text alone keeps it in the flow. (In the
// flow it pushed the body under it down, and a page of queries ran over.)
TEST(BuildCofif, AMarginNoteStandsInABoxWhereTheWriterTakesLabelBoxes) {
    for (bool label_boxes : {true, false}) {
        SCOPED_TRACE(label_boxes ? "label boxes" : "main text alone");
        font_info f;
        f.name = "Times-Roman";
        document_model doc;
        doc.fonts = {f};
        page_model page;
        page.width = 612;
        page.height = 792;
        auto add = [&](paragraph p, int column) {
            p.in_column = true;
            page.text_box.add(p.box);
            page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), column});
            page.paragraphs.push_back(std::move(p));
        };
        paragraph body = para(std::u32string(54, U'x'), 0, 72, 100);
        for (int k = 1; k < 8; k++) {
            body.lines.push_back(para(std::u32string(54, U'x'), 0, 72, 100 + 14 * float(k)).lines[0]);
            body.box.add(body.lines.back().box);
        }
        body.line_spacing = 14;
        body.column = body.box;
        add(body, 0);
        paragraph note = para(U"Check this", 0, 420, 142);
        note.column = note.box;
        add(note, 1);
        doc.pages.push_back(std::move(page));
        doc.info.page_count = 1;
        feed_options opt;
        opt.apart_boxes = false;
        opt.label_boxes = label_boxes;
        const std::string dump = dump_of(doc, opt);
        const size_t box = dump.find("type 9");
        const size_t at = dump.find("\"Check this");
        ASSERT_NE(at, std::string::npos) << dump;
        EXPECT_EQ(box != std::string::npos && at > box, label_boxes) << dump;
    }
}

// Flowing, a CV's dates in a narrow column left of each entry join the
// entry's first line, before a tab to the entry's indent: a paragraph of
// their own, they stood over the entry and pushed it a line down. Dates
// off the entry's row, or reaching into its text, stay a paragraph.
TEST(BuildCofif, ALabelBesideAnEntrysFirstLineJoinsItWhereTextFlows) {
    const struct {
        const char* name;
        float label_y, entry_x;
        bool joined;
    } cases[] = {
        {"beside the entry", 100, 170, true},
        {"a row over the entry", 88, 170, false},
        {"up to the entry's text", 100, 130, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        font_info f;
        f.name = "Times-Roman";
        paragraph label = para(U"2019-2021", 0, 72, c.label_y);
        paragraph entry = para(U"Project Manager", 0, c.entry_x, 100);
        entry.lines.push_back(para(U"Cascade Engineering Partners", 0, c.entry_x, 112).lines[0]);
        entry.box.add(entry.lines[1].box);
        entry.line_spacing = 12;
        entry.left_indent = c.entry_x - 72;
        document_model doc = one_page({f}, {label, entry});
        feed_options opt;
        opt.apart_boxes = false;
        const std::string dump = dump_of(doc, opt);
        EXPECT_EQ(dump.find("\"2019-2021\\x09Project Manager ") != std::string::npos, c.joined) << dump;
        EXPECT_EQ(dump.find("\"2019-2021\\r\"") != std::string::npos, !c.joined) << dump;
    }
}

}  // namespace

// A letterhead: a logo at the left, the address block beside it in small
// type, the firm's name large at the right. The name joins the address
// line it sits on, whether or not a logo stands where the block's lines
// are read.
TEST(BuildCofif, ALetterheadsNameJoinsTheAddressLineItSitsOn) {
    const struct {
        const char* name;
        bool logo;
        float firm_baseline;
        const char* joined;  // the address line the name joins
    } cases[] = {
        {"top-aligned beside a logo", true, 679, "Toronto ON M5J 2R8"},
        {"top-aligned", false, 679, "Toronto ON M5J 2R8"},
        {"centred beside a logo", true, 688, "41 Bay Street"},
    };
    for (const auto& c : cases) {
        std::string ink = c.logo ? "0 0.3 0.6 rg 60 664 36 36 re f 0 g " : "";
        ink += "BT /F1 8 Tf ";
        const char* address[] = {"Suite 210, 45 King Street", "41 Bay Street", "Toronto ON M5J 2R8",
                                 "office@meridian.example"};
        for (int k = 0; k < 4; k++)
            ink += "1 0 0 1 108 " + std::to_string(698 - 10 * k) + " Tm (" + address[k] + ") Tj ";
        ink += "/F1 26 Tf 1 0 0 1 380 " + std::to_string(c.firm_baseline) + " Tm (Meridian Law) Tj ";
        ink += "/F1 11 Tf 1 0 0 1 72 600 Tm (April 2, 2025) Tj ET";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc));
        const std::string dump = dump_of(doc);
        EXPECT_NE(dump.find(std::string(c.joined) + "\\x09Meridian Law"), std::string::npos)
            << c.name << dump;
    }
}

// Text set right to left after a tab (Arabic beside English on a form's
// bar) begins at its left end, where its last letter stands: a stop at its
// first letter, its right end, pushed it past the line.
TEST(BuildCofif, ATabToTextSetRightToLeftStopsAtItsLeftEnd) {
    for (const bool right_to_left : {false, true}) {
        SCOPED_TRACE(right_to_left ? "right to left" : "left to right");
        paragraph p = para(U"Name\tabcd", 0, 72, 100);
        std::vector<glyph>& g = p.lines[0].glyphs;
        for (size_t k = 5; k < g.size(); k++) {
            const float x = right_to_left ? 318 - 6 * float(k - 5) : 300 + 6 * float(k - 5);
            g[k].box.x0 = x;
            g[k].box.x1 = x + 6;
        }
        p.lines[0].box.x1 = p.box.x1 = 324;
        document_model doc = one_page({font_info{}}, {p});
        char** built = nullptr;
        ASSERT_EQ(build_cofif(doc, {}, &built), 0);
        c_area** areas = nullptr;
        reinterpret_cast<c_cofifdata*>(*built)->get_area(&areas);
        char** records =
            tv::load_ptr<char**>(*tv::load_ptr<char**>(reinterpret_cast<char*>(*areas) + c_area::kParaOff));
        const char* first = *records;
        ASSERT_EQ(tv::read_u16_le(first + c_para::kTabCountOff), 1);
        EXPECT_EQ(**tv::load_ptr<int32_t**>(first + c_para::kTabsOff) >> 16, 300 - 72);
        cofif_dispose_document(built);
    }
}

// A band's title large at its left and a small label on its baseline at
// the band's right end: the label stands at a tab, two ems of the title's
// size and less apart as it is. At a word space, or with sizes close, the
// pieces are words of one line.
TEST(BuildCofif, ASmallLabelFarRightOfALargeTitleStandsAtATab) {
    const struct {
        const char* name;
        float title_size, gap;
        const char* joined;  // as the dump quotes the line
    } cases[] = {
        {"a label at the band's end", 22, 42, "Mmmm\\x09NEWS"},
        {"at a word space", 22, 6, "Mmmm NEWS"},
        {"sizes close", 14, 30, "Mmmm NEWS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Helvetica's M and m are 0.833 em wide; a title of capitals alone would be a
        // label that tabs to its text at any wide gap.
        const float end = 72 + 4 * 0.833f * c.title_size;
        const std::string ink = "BT /F1 " + std::to_string(c.title_size) +
                                " Tf 1 0 0 1 72 740 Tm (Mmmm) Tj " + "/F1 12 Tf 1 0 0 1 " +
                                std::to_string(end + c.gap) +
                                " 740 Tm (NEWS) Tj /F1 11 Tf 1 0 0 1 72 600 Tm (April 2, 2025) Tj ET";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc));
        const std::string dump = dump_of(doc);
        EXPECT_NE(dump.find(c.joined), std::string::npos) << dump;
    }
}

// A newsletter's page: a masthead across the page with a rule under it,
// then two columns of paragraphs set a little more than a point and a half
// of their pitch apart, the left one with a picture and its caption set
// just under it. What opens the columns stands as far under the masthead
// as on the page, the rule between floating; each line of a column stands
// within half a point of its height on the page however many spaces and
// pitches over it the output rounds, so that the caption stays under its
// picture.
TEST(BuildCofif, ColumnLinesUnderAMastheadKeepTheirHeights) {
    std::string ink = "0.5 w 72 733 m 540 733 l S\n0.6 g 72 322 200 210 re f\n0 g BT ";
    auto line = [&](float x, float y, float size, const std::string& text) {
        ink += "/F1 " + std::to_string(size) + " Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) +
               " Tm (" + text + ") Tj ";
    };
    line(200, 740, 14, "The Allotment Post, issue 41");
    const std::string full = "xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx";
    // Baselines: a heading, then paragraphs of three lines 11.55 apart,
    // 17.25 from one paragraph's last line to the next one's first.
    std::vector<float> caption_at;
    for (const float x : {72.0f, 322.0f}) {
        line(x, 700, 13, "A heading over the column");
        float y = 683.6f;
        for (int para = 0; para < 10; para++) {
            if (x < 100 && para == 4) {  // the picture, the caption under it
                line(100, 313, 8, "The view from plot twelve in February.");
                y = 294;
            }
            for (int k = 0; k < 3; k++) line(x, y - 11.55f * float(k), 10, k < 2 ? full : "xxxxx xxxxx.");
            y -= 2 * 11.55f + 17.25f;
        }
    }
    ink += "ET";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc));
    const std::string dump = dump_of(doc);
    // The body's paragraphs as the dump lists them: their spaces, pitches
    // and text.
    struct listed {
        float before, after, line;
        std::string text;
    };
    std::vector<listed> paras;
    for (size_t at = dump.find("\n  paragraph "); at != std::string::npos;
         at = dump.find("\n  paragraph ", at + 1)) {
        const std::string row = dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
        listed l{};
        const size_t before = row.find(" before "), line = row.find("exact line ");
        ASSERT_NE(before, std::string::npos) << row;
        ASSERT_NE(line, std::string::npos) << row;
        ASSERT_EQ(std::sscanf(row.c_str() + before, " before %f after %f", &l.before, &l.after), 2) << row;
        l.line = std::stof(row.substr(line + 11));
        l.text = row.substr(row.find(": \"") + 3);
        paras.push_back(l);
    }
    auto find = [&](const char* text) {
        for (size_t i = 0; i < paras.size(); i++)
            if (paras[i].text.find(text) != std::string::npos) return i;
        return paras.size();
    };
    const size_t masthead = find("The Allotment Post"), heading = find("A heading"),
                 caption = find("The view");
    ASSERT_LT(caption, paras.size()) << dump;
    ASSERT_LT(heading, caption) << dump;
    ASSERT_EQ(masthead + 1, heading) << dump;
    // A line's top as the output sets it at its pitch, from the page's
    // baseline (PDF y) and size.
    auto top = [](float pdf_y, float size, float pitch) { return 792 - pdf_y - pitch + 0.22f * size; };
    // (Whole points: the output gives up less than three quarters.)
    EXPECT_NEAR(paras[heading].before, top(700, 13, paras[heading].line) - (792 - 740 + 0.22f * 14), 0.75f)
        << dump;
    // From the heading's top to the caption's: the heading's line, three
    // lines a paragraph, and the spaces between.
    float down = 0;
    for (size_t i = heading; i < caption; i++)
        down += paras[i].line * (i == heading ? 1 : 3) + paras[i].after + paras[i + 1].before;
    EXPECT_NEAR(down, top(313, 8, paras[caption].line) - top(700, 13, paras[heading].line), 0.5f) << dump;
}

namespace {

// A line in `font` at `y`, its pairs kerned as `kern` tells (thousandths
// of an em the second letter moves back; 0 for none), as a TJ array.
std::string kerned_line(const std::string& font, float y, const std::string& text, int (*kern)(char, char)) {
    std::string out = "BT /" + font + " 12 Tf 72 " + std::to_string(y) + " Td [(";
    for (size_t i = 0; i < text.size(); i++) {
        out += text[i];
        const int k = i + 1 < text.size() ? kern(text[i], text[i + 1]) : 0;
        if (k != 0) out += ") " + std::to_string(k) + " (";
    }
    return out + ")] TJ ET\n";
}

// The page kerns a pair wherever it stands ("Te", "Wa", "y."), most pairs
// not at all: the run is kerned, so the output sets its words as closely.
// Pairs set at their advances are not kerned; nor is a face whose letter
// stands off its advance before every letter alike (a subset whose widths
// differ from the font's), which is no kerning.
TEST(BuildCofif, PairsKernedWhereverTheyStandMakeAKernedRun) {
    // The kerned pairs' first letters stand before other letters more
    // often, unkerned.
    const std::string text =
        "The Tea was Very good. To Wave at AVA was yet. This Thin Thread; Vim, Vigor; Wit, Wish; Ah, Am; "
        "yolk yard.";
    int (*pairs)(char, char) = [](char a, char b) {
        static const char* const kerned[] = {"Te", "Tw", "To", "Wa", "Ve", "AV", "VA", "y.", "y,"};
        for (const char* p : kerned)
            if (a == p[0] && b == p[1]) return 70;
        return 0;
    };
    int (*none)(char, char) = [](char, char) { return 0; };
    int (*after_e)(char a, char b) = [](char a, char b) { return a == 'e' && b != ' ' ? 60 : 0; };
    std::string ink;
    for (int k = 0; k < 3; k++) {
        ink += kerned_line("F1", 700 - 14 * float(k), text, pairs);
        ink += kerned_line("F2", 600 - 14 * float(k), text, none);
        ink += kerned_line("F3", 500 - 14 * float(k), text, after_e);
    }
    const std::string pdf = testkit::pdf_from_objects(
        {"", "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 5 0 R/F2 6 0 R/F3 7 0 R>>>>"
         "/Contents 4 0 R>>",
         testkit::pdf_stream("", ink), "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
         "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman>>",
         "<</Type/Font/Subtype/Type1/BaseFont/Helvetica-Bold>>"});
    document_model doc;
    std::string msg;
    ASSERT_EQ(read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), "pdf", {},
                                   doc, &msg),
              0)
        << msg;
    ASSERT_EQ(doc.fonts.size(), 3u);
    const std::string dump = dump_of(doc);
    // Each font's runs, kerned or not.
    for (int font = 0; font < 3; font++) {
        SCOPED_TRACE(doc.fonts[size_t(font)].name);
        size_t runs = 0, kerned = 0;
        for (size_t at = dump.find(" font " + std::to_string(font) + " (id"); at != std::string::npos;
             at = dump.find(" font " + std::to_string(font) + " (id", at + 1)) {
            const std::string line = dump.substr(at, dump.find('\n', at) - at);
            runs++;
            kerned += line.find(" kerned") != std::string::npos ? 1 : 0;
        }
        EXPECT_GT(runs, 0u) << dump;
        const bool helvetica = doc.fonts[size_t(font)].name == "Helvetica";
        EXPECT_EQ(kerned, helvetica ? runs : 0u) << dump;
    }
}

}  // namespace

// A page of three columns: a pull quote in the middle one between two
// rules across the column's measure, a heading in the third over a rule
// as wide. The output wraps a column's lines in its own fonts, so the
// column's text moved up or down under rules that stayed at their page
// places, crossing the quote's first line and the line after it: each
// rule is now a border of the quote or the heading, which goes with
// them. A rule across the page under the title, and one in the first
// column much shorter than the lines round it, stay drawings.
TEST(BuildCofif, RulesAcrossAColumnsMeasureAreBordersOfItsParagraphs) {
    std::string ink;
    auto line = [&](float x, float y, float size, const std::string& text) {
        ink_line(ink, x, y, size, text);
    };
    auto rule = [&](float x0, float x1, float y, float height, const char* colour) {
        ink_rule(ink, x0, x1, y, height, colour);
    };
    auto body = [&](float x, float y, int lines, int from) {
        for (int k = 0; k < lines; k++)
            line(x, y + 12 * float(k), 9, "column text of the page, line " + std::to_string(from + k));
    };
    line(54, 60, 22, "The title across the page");
    rule(54, 558, 72, 1, "0 0 0");
    // The first column: text, a short rule, text.
    body(54, 100, 24, 0);
    rule(100, 160, 100 + 12 * 23 + 8, 0.5f, "0 0 0");
    body(54, 100 + 12 * 25, 24, 100);
    // The middle column: text, the quote between its rules, text.
    body(228, 100, 14, 200);
    const float over = 100 + 12 * 13 + 8;
    rule(228, 384, over, 2, "0.667 0.2 0.2");
    line(228, over + 15, 12, "You cannot keep patching");
    line(228, over + 30, 12, "a bridge like this one for");
    line(228, over + 45, 12, "ever, she says.");
    const float under = over + 51;
    rule(228, 384, under, 2, "0.667 0.2 0.2");
    body(228, under + 16, 28, 300);
    // The third column: a heading over a rule, its text.
    line(402, 100, 12, "What happens next");
    rule(402, 558, 106, 1, "0.2 0.2 0.4");
    body(402, 120, 48, 400);
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc));
    const std::string dump = dump_of(doc);
    ASSERT_NE(dump.find("columns [158 +0 +15] [158 +15 +15] [158 +15 +0]"), std::string::npos) << dump;
    auto paragraph_of = [&](const std::string& text) { return paragraph_holding(dump, text); };
    const std::string quote = paragraph_of("You cannot keep");
    ASSERT_FALSE(quote.empty()) << dump;
    EXPECT_NE(quote.find("border 1 2pt AA3333"), std::string::npos) << quote;
    EXPECT_NE(quote.find("border 4 2pt AA3333"), std::string::npos) << quote;
    const std::string heading = paragraph_of("What happens next");
    EXPECT_NE(heading.find("border 4 1pt 333366"), std::string::npos) << heading;
    // The bordered rules are no drawings of their own; the others are.
    EXPECT_EQ(dump.find("size 156x"), std::string::npos) << dump;
    EXPECT_NE(dump.find("size 504x"), std::string::npos) << dump;
    EXPECT_NE(dump.find("size 60x"), std::string::npos) << dump;
    EXPECT_EQ(paragraph_of("line 1\\").find("border"), std::string::npos) << dump;
    EXPECT_EQ(count_in(dump, " border "), 3u) << dump;
}

// A manual's page of one column: each section's heading over a rule
// across the text, the text under it, and the page number right of the
// footer's rule. The output wraps the text in its own fonts, so the
// headings moved down the page from rules that stayed at their page
// places and crossed the line under them: each heading's rule is now its
// border. The footer's rule, which its line starts far right of, stays a
// drawing.
TEST(BuildCofif, RulesUnderHeadingsOnAPageOfOneColumnAreTheirBorders) {
    std::string ink;
    auto line = [&](float x, float y, float size, const std::string& text) {
        ink_line(ink, x, y, size, text);
    };
    auto rule = [&](float x0, float x1, float y, float height) {
        ink_rule(ink, x0, x1, y, height, "0.2 0.3 0.5");
    };
    float y = 80;
    for (int section = 0; section < 3; section++) {
        line(72, y, 14, "Section heading " + std::to_string(section));
        rule(72, 540, y + 5, 1);
        y += 24;
        for (int k = 0; k < 6; k++, y += 13)
            line(72, y, 10,
                 "the running text of the section goes on across the whole measure of the page, line " +
                     std::to_string(k));
        y += 14;
    }
    rule(72, 540, 740, 0.5f);
    line(500, 752, 9, "Page 2");
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc));
    const std::string dump = dump_of(doc);
    auto paragraph_of = [&](const std::string& text) { return paragraph_holding(dump, text); };
    for (const char* heading : {"Section heading 0", "Section heading 1", "Section heading 2"}) {
        const std::string p = paragraph_of(heading);
        ASSERT_FALSE(p.empty()) << dump;
        EXPECT_NE(p.find("border 4 1pt 334D80"), std::string::npos) << p;
    }
    EXPECT_EQ(paragraph_of("Page 2").find("border"), std::string::npos) << dump;
    // The headings' rules are no drawings of their own; the footer's is.
    EXPECT_EQ(count_in(dump, "size 468x"), 1u) << dump;
}

// A slide's card beside its bullets, a label on it in two lines. Lines the
// page ended with room left on the card for the next word were broken by
// hand: they stay two lines, each set from the left, in a box as wide as
// the card; justified as one paragraph, the box as narrow as the text, the
// first line's spaces stretched across it. Lines that fill the card wrap.
TEST(BuildCofif, ACardsLinesBrokenWithRoomLeftStayApart) {
    const struct {
        const char* name;
        float card_x, card_width, text_x;
        const char* second;
        bool apart;
    } cases[] = {
        {"room left on the card", 496, 255, 500, "86,000 a year", true},
        // As far in from its right edge as from its left, the first line
        // has no room for "and".
        {"lines filling the card", 470, 220, 500, "and a year", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "1 0.95 0.8 rg 0.8 0.6 0 RG " + std::to_string(c.card_x) + " 376 " +
                          std::to_string(c.card_width) + " 140 re B 0 g BT /F1 22 Tf ";
        const char* items[] = {"Footfall after six fell by 41%", "Saturday mornings are full",
                               "Two branches share one caretaker", "Energy costs rose 28% this year"};
        for (int k = 0; k < 4; k++)
            ink += "1 0 0 1 60 " + std::to_string(500 - 24 * k) + " Tm (" + items[k] + ") Tj ";
        ink += "/F1 18 Tf 1 0 0 1 " + std::to_string(c.text_x) + " 496 Tm (Saving if adopted:) Tj 1 0 0 1 " +
               std::to_string(c.text_x) + " 476 Tm (" + c.second + ") Tj ET";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "792 612", doc));
        const std::string dump = dump_of(doc);
        const size_t box = dump.find(": type 9");
        ASSERT_NE(box, std::string::npos) << dump;
        const bool split = dump.find("\"Saving if adopted:\\r\"", box) != std::string::npos;
        EXPECT_EQ(split, c.apart) << dump;
        if (c.apart)
            EXPECT_NE(dump.find("just 1 left 0 right 0 indent 0 before 0 after 0: \"86,000 a year\\r\"", box),
                      std::string::npos)
                << dump;
        else
            EXPECT_NE(dump.find("\"Saving if adopted: and a year\\r\"", box), std::string::npos) << dump;
    }
}

// Words on a card read down one column and on into the next (a sidebar's
// tag chips) stand in a box per column at its place; lines that step back
// up keep no one pitch, where a mean over the step back would set them on
// top of one another.
TEST(BuildCofif, LinesReadIntoTheNextColumnStandAtTheirPlaces) {
    struct word {
        const char* text;
        float x, y;
    };
    const struct {
        const char* name;
        bool hidden;  // behind a fill (a box of its own), else on a card
        std::vector<word> words;
        std::vector<const char*> boxes;  // each box's first paragraph, as the dump quotes it
    } cases[] = {
        {"two columns on a card",
         false,
         {{"tomatoes", 440, 680}, {"containers", 440, 697}, {"balcony", 510, 680}},
         {": \"tomatoes\\r\"", ": \"balcony\\r\""}},
        {"a step back up",
         true,
         {{"tomatoes", 300, 680}, {"containers", 300, 697}, {"summer", 300, 690}},
         {": \"tomatoes\\x0Acontainers\\x0Asummer\\r\"\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        font_info f;
        f.name = "Helvetica";
        paragraph chips;
        for (const word& w : c.words) {
            const paragraph one = para(std::u32string(w.text, w.text + std::strlen(w.text)), 0, w.x, w.y);
            chips.lines.push_back(one.lines[0]);
            if (chips.lines.size() == 1)
                chips.box = one.box;
            else
                chips.box.add(one.box);
        }
        chips.column = chips.box;
        paragraph body = para(U"A line of running text across the page, from margin to margin", 0, 72, 100);
        document_model doc = one_page({f}, {body});
        if (c.hidden) {
            doc.pages[0].hidden = {chips};
        } else {
            chips.in_column = true;
            doc.pages[0].flow.push_back({flow_kind::paragraph, 1, 0});
            doc.pages[0].paragraphs.push_back(chips);
            add_figure(doc.pages[0], {400, 640, 600, 760}, 1);
        }
        const std::string dump = dump_of(doc);
        EXPECT_EQ(count_in(dump, ": type 9"), c.boxes.size()) << dump;
        for (const char* b : c.boxes) EXPECT_NE(dump.find(b), std::string::npos) << b << "\n" << dump;
    }
}

// A slide's title over a subtitle of two lines, nothing beside them. The
// slide's text box reaches across it, so a first line ending with room for
// the next one's first word was broken by hand: the lines stay two
// paragraphs set from the left, not one justified paragraph whose first
// line a wider face would run on into the second. A word cut at the line's
// end, or a line running on near the slide's far edge, goes on under it.
TEST(BuildCofif, ASlidesLinesBrokenWithRoomLeftStayApart) {
    const struct {
        const char* name;
        const char* first;
        const char* second;
        const char* joined;  // the one paragraph they make, or none: they stay apart
    } cases[] = {
        {"room left for the next word", "Proposals for the 2026/27 financial year",
         "Presented by the Head of Libraries", nullptr},
        {"a word cut at the line's end", "Proposals for the 2026/27 finan-", "cial year and the next one",
         "Proposals for the 2026/27 financial year and the next one"},
        {"a line running on to the far edge", "Proposals for the 2026/27 financial year and the one after it",
         "presented by the Head",
         "Proposals for the 2026/27 financial year and the one after it presented by the Head"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ink = std::string(
                                    "0 g BT /F1 36 Tf 1 0 0 1 42 480 Tm (Opening hours review) Tj "
                                    "/F1 24 Tf 1 0 0 1 42 400 Tm (") +
                                c.first + ") Tj 1 0 0 1 42 371 Tm (" + c.second + ") Tj ET";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "792 612", doc));
        const std::string dump = dump_of(doc);
        if (c.joined) {
            EXPECT_NE(dump.find(std::string(": \"") + c.joined), std::string::npos) << dump;
            continue;
        }
        // Each line a paragraph of its own, set from the left.
        for (const char* line : {c.first, c.second}) {
            const size_t at = dump.find(std::string(": \"") + line + "\\");
            ASSERT_NE(at, std::string::npos) << line << "\n" << dump;
            const size_t from = dump.rfind('\n', at) + 1;
            EXPECT_NE(dump.substr(from, at - from).find("just 1 left 0 "), std::string::npos) << dump;
        }
    }
}

// A newsletter's page: running text in a wide column with a pull quote
// between two short rules, a sidebar on a shaded panel whose text ends
// halfway down, and the page's foot line under them all. The foot
// line is the page's own, after the columns: on in the sidebar's column it
// stood right under the sidebar's text, halfway up the page. The quote's
// rules keep their places (the foot line's space, counted from the
// columns' foot, holds none of them). Two lines under the columns still
// go on in the last one.
TEST(BuildCofif, AFootLineUnderEveryColumnIsThePagesOwn) {
    for (const bool second_line : {false, true}) {
        SCOPED_TRACE(second_line);
        std::string ink = "0.88 0.92 0.96 rg 380 60 190 690 re f 0 g 0 G 1 w 110 432 m 290 432 l S ";
        ink += "110 398 m 290 398 l S BT /F1 10 Tf ";
        auto line = [&](float x, float y, const std::string& text) {
            ink += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + text + ") Tj ";
        };
        auto text = [&](float x, float y, int n, const char* last) {
            for (int k = 0; k < n; k++)
                line(x, y - 14 * float(k),
                     k == n - 1 ? last
                     : k % 2    ? "market stalls stood along the river road in the autumn sun, and the"
                                : "the valley council met on the old stone bridge to mark its return as");
        };
        text(50, 730, 20, "and so it was done.");
        line(120, 412, "The old stone bridge is the heart again");
        text(50, 378, 22, "the end of the work.");
        ink += "/F1 9 Tf ";
        line(390, 724, "In this issue");
        for (int k = 0; k < 22; k++)
            line(390, 704 - 11.5f * float(k),
                 k % 2 ? "notes of the council and its meetings in the"
                       : "letters to the editor of the valley paper and");
        ink += "/F1 8 Tf ";
        line(262, 30, "valley gazette page 1");
        if (second_line) line(300, 18, "issue 42");
        ink += "ET";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "612 792", doc));
        const std::string dump = dump_of(doc);
        ASSERT_NE(dump.find("section 1: first page 1, columns [294 +0 +45] [171 +45 +0]"), std::string::npos)
            << dump;
        const size_t foot = dump.find("valley gazette page 1");
        ASSERT_NE(foot, std::string::npos) << dump;
        // Its own section in one column opens at it (byte 17).
        EXPECT_EQ(dump.find("section 2: first page 1, columns [510 +0 +0]") != std::string::npos,
                  !second_line)
            << dump;
        EXPECT_EQ(dump.compare(foot - 4, 5, "\\x11v") == 0, !second_line) << dump;
        // The rules float at their places on the page (tops 359.5 and 393.5).
        std::vector<float> tops;
        for (size_t at = dump.find("size 181x1 at "); at != std::string::npos;
             at = dump.find("size 181x1 at ", at + 1)) {
            float top = 0;
            ASSERT_EQ(std::sscanf(dump.c_str() + at, "size 181x1 at %f", &top), 1);
            tops.push_back(top);
        }
        ASSERT_EQ(tops.size(), 2u) << dump;
        EXPECT_NEAR(tops[0], 359.5f, 1) << dump;
        EXPECT_NEAR(tops[1], 393.5f, 1) << dump;
    }
}

// A form's grids one under another, a line's white apart: each table's
// anchor stands in the flow as a line of a point, the one after the grid
// above and the one before the grid below, so the line of white between
// them holds that much less, else every grid down the form came two points
// lower and its foot went over to a page of its own. (The first grid opens
// the page: its anchor's line over it sets it a point low, which the white
// takes too.) Grids nearly touching keep only their anchors' lines between
// them, which keep them two.
TEST(BuildCofif, TheWhiteBetweenTwoGridsHoldsTheirAnchors) {
    struct {
        float gap;  // points between the grids' rules
        int line;   // the white's line in the flow (the rules' half widths off the gap), 0 for none
    } cases[] = {{12, 8}, {3.5f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        std::string ink = "1 w 0 0 0 RG ";
        float top = 700;
        for (int g = 0; g < 2; g++) {
            for (int x = 0; x < 3; x++)
                ink += std::to_string(100 + 60 * x) + " " + std::to_string(top - 36) + " 60 18 re S " +
                       std::to_string(100 + 60 * x) + " " + std::to_string(top - 18) + " 60 18 re S ";
            ink += "BT /F1 10 Tf 104 " + std::to_string(top - 13) +
                   " Td (Name) Tj 60 0 Td (Ann) Tj 60 0 Td (Lee) Tj ET ";
            ink += "BT /F1 10 Tf 104 " + std::to_string(top - 31) +
                   " Td (Town) Tj 60 0 Td (Ely) Tj 60 0 Td (Rye) Tj ET ";
            top -= 36 + c.gap;
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "595 842", doc));
        ASSERT_EQ(doc.pages[0].tables.size(), 2u);
        const std::string dump = dump_of(doc);
        const size_t first = dump.find("\"\\x04\\r\" exact line 1");
        ASSERT_NE(first, std::string::npos) << dump;
        const size_t white = dump.find("\"\\r\" exact line ", first);
        if (c.line == 0) {
            EXPECT_EQ(white, std::string::npos) << dump;
            continue;
        }
        ASSERT_NE(white, std::string::npos) << dump;
        EXPECT_EQ(std::atoi(dump.c_str() + white + 16), c.line) << dump.substr(first, white - first + 40);
    }
}

// A data sheet's page: two columns of ragged lines, the widest of the
// second ending at the margin a fraction past a whole point, and a foot
// line under them. Cut down to whole points there, the last column was
// that fraction narrower than its widest line, which wrapped in the
// output: every paragraph with such a line grew by one, and the foot line
// fell to a page of its own. The column starts the point before its lines
// that gives it room, out of the gap.
TEST(BuildCofif, TheLastColumnHoldsItsWidestLineAtTheMargin) {
    std::string ink = "BT /F1 9.5 Tf ";
    const char* lines[] = {
        "The XR-200 sensor module measures temperature", "and relative humidity with high accuracy over",
        "a wide range. It is calibrated at the", "factory and needs no further adjustment."};
    for (const float x : {50.0f, 297.0f})
        for (int k = 0; k < 24; k++)
            ink += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(700 - 12 * k) + " Tm (" +
                   lines[k % 4] + ") Tj ";
    ink += "/F1 8 Tf 1 0 0 1 50 60 Tm (XR-200 data sheet, revision 3) Tj ET";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "595.28 842", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    float widest = 0;
    for (const paragraph& p : doc.pages[0].paragraphs)
        for (const text_line& l : p.lines)
            if (l.box.x0 > 290) widest = std::max(widest, l.box.width());
    const std::string dump = dump_of(doc);
    float first = 0, gap = 0, last = 0;
    const size_t two = dump.find("] [");
    ASSERT_NE(two, std::string::npos) << dump;
    const size_t at = dump.rfind("columns [", two);
    ASSERT_EQ(std::sscanf(dump.c_str() + at, "columns [%f +0 +%f] [%f", &first, &gap, &last), 3) << dump;
    EXPECT_GT(widest - std::floor(widest), 0.1f) << widest;
    EXPECT_GE(last, widest) << dump;
    EXPECT_LE(50 + first + gap, 297.0f) << dump;
    EXPECT_GT(50 + first + gap, 295.5f) << dump;
}

// An article's page of two columns as a browser prints them: a figure
// at the head of the first column, its caption under it as wide, the
// second column's text level with the figure's top. The output set the
// figure in a section of its own over the columns, so the second column
// started under it; the figure now opens the first column of the
// columns' section, the second column at the top beside it. A caption
// much narrower than the figure leaves it floating at its place.
TEST(BuildCofif, AFigureAtAColumnsHeadStandsInTheColumn) {
    struct {
        const char* name;
        const char* caption;
        float spacing;    // the caption's word spacing
        bool in_columns;  // the figure is in the columns' section
    } cases[] = {
        {"a caption as wide as the figure", "Figure 1. A caption as wide as the figure above it", 3, true},
        {"a caption much narrower than the figure", "Figure 1. A caption", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink;
        // (Word spacing sets each line out to its measure, as justified.)
        auto line = [&](float x, float y, const std::string& text, float spacing) {
            ink += "BT /F1 9 Tf " + std::to_string(spacing) + " Tw " + std::to_string(x) + " " +
                   std::to_string(792 - y) + " Td (" + text + ") Tj ET\n";
        };
        auto body = [&](float x, float from, float to, int number) {
            for (float y = from; y < to - 0.5f; y += 12)
                line(x, y,
                     "the column text of the article runs on here, its line " + std::to_string(number++),
                     1.31f);
            line(x, to, "where its paragraph ends.", 0);
        };
        ink += "q 228 0 0 150 72 570 cm /Im Do Q\n";  // 72..300 across, 72..222 down
        line(72, 236, c.caption, c.spacing);
        body(72, 260, 344, 100);
        body(323, 80, 344, 200);
        // The page's text runs on across it under the columns.
        for (int k = 0; k < 4; k++)
            line(
                72, 680 + 12 * float(k),
                "the text across the page under the columns runs on in one long line from margin to margin " +
                    std::to_string(k),
                5.66f);
        std::string pixels;  // a photo's, no flat fill
        for (int k = 0; k < 16 * 16 * 3; k++) pixels += char(k * 37 % 251);
        const document_model doc = read_page_with_picture(
            ink, "/Width 16/Height 16/ColorSpace/DeviceRGB/BitsPerComponent 8", pixels);
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        const page_columns zone = columns_of(page);
        ASSERT_EQ(zone.n, 2) << dump_of(doc);
        const size_t photo = picture_in_flow(page);
        ASSERT_LT(photo, page.flow.size());
        EXPECT_EQ(zone.holds(photo), c.in_columns);
        EXPECT_EQ(page.pictures[0].behind, !c.in_columns);
    }
}

// A landscape brochure of three panels, the page's text in each: on its
// outside the inner flap (a picture at its head, then its heading and
// text), the back panel's contact lines from the top, the cover on a
// coloured ground; inside three panels each under a picture, the last two
// ending on lines that share baselines after the first has ended. Each
// panel reads top to bottom, the left one first, and the panels stand
// side by side: the flap's picture opened no column under the contact
// lines, which took the page across, and the inside's ends made no table
// of two cells across the gutter, set under the panels.
TEST(BuildCofif, ABrochuresPanelsReadSideBySideEachTopToBottom) {
    struct text_at {
        float x, y, size;
        const char* text;
    };
    auto ink_of = [](const std::vector<text_at>& lines) {
        std::string ink;
        for (const text_at& l : lines)
            ink += "BT /F1 " + std::to_string(l.size) + " Tf " + std::to_string(l.x) + " " +
                   std::to_string(595 - l.y) + " Td (" + l.text + ") Tj ET\n";
        return ink;
    };
    auto read = [](const std::string& ink) {
        std::string pixels;  // a photo's, no flat fill
        for (int k = 0; k < 16 * 16 * 3; k++) pixels += char(k * 37 % 251);
        return read_page_with_picture(ink, "/Width 16/Height 16/ColorSpace/DeviceRGB/BitsPerComponent 8",
                                      pixels, "842 595");
    };
    auto flow_at = [](const page_model& page, const std::string& text) {
        for (size_t k = 0; k < page.flow.size(); k++) {
            if (page.flow[k].kind != flow_kind::paragraph) continue;
            const paragraph& p = page.paragraphs[size_t(page.flow[k].index)];
            std::u32string all;
            for (const text_line& l : p.lines) all += l.text() + U" ";
            if (all.find(std::u32string(text.begin(), text.end())) != std::u32string::npos) return k;
        }
        return page.flow.size();
    };
    {
        SCOPED_TRACE("outside");
        const std::string ink = "q 241 0 0 150 20 417 cm /Im Do Q\n" +
                                ink_of({{26, 214, 15, "Why walk with us?"},
                                        {26, 233, 10, "Our guides have walked these valleys for twenty"},
                                        {26, 246, 10, "years. Groups are small, never more than twelve"},
                                        {26, 259, 10, "walkers, so everyone keeps a comfortable pace."},
                                        {26, 278, 10, "Every walk ends at a village inn where a warm meal"},
                                        {26, 291, 10, "is included in the price."},
                                        {306.6f, 49, 15, "Contact"},
                                        {306.6f, 68, 10, "Valley Walks Ltd"},
                                        {306.6f, 81, 10, "The Old Mill, Church Lane"},
                                        {306.6f, 94, 10, "Keswick CA12 5XX"},
                                        {306.6f, 113, 10, "Telephone 017687 00000"},
                                        {306.6f, 145, 10, "Bookings open from March. Walks run daily from"},
                                        {306.6f, 158, 10, "April to October, weather permitting."}}) +
                                "0.08 0.35 0.2 rg 561 0 281 595 re f 1 g\n" +
                                ink_of({{587.3f, 225, 26, "Valley Walks"},
                                        {587.3f, 239, 10, "Guided walking holidays in the northern fells"}});
        const document_model doc = read(ink);
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        const size_t flap = flow_at(page, "Why walk"), back = flow_at(page, "Contact");
        ASSERT_LT(back, page.flow.size());
        EXPECT_LT(flap, back);
        const page_columns zone = columns_of(page);
        EXPECT_EQ(zone.n, 3);
        EXPECT_TRUE(zone.holds(picture_in_flow(page)));
        EXPECT_TRUE(zone.holds(flap) && zone.holds(back));
        // The cover's words stand in boxes on its ground; the flap and the
        // back keep their places, the back's column where its lines start
        // rather than halfway across the page.
        const std::string dump = dump_of(doc);
        float left = 0, first = 0, gap = 0;
        const size_t margins = dump.find("margins: "), section = dump.find("section 1: ");
        ASSERT_NE(margins, std::string::npos) << dump;
        ASSERT_NE(section, std::string::npos) << dump;
        ASSERT_EQ(std::sscanf(dump.c_str() + margins, "margins: top %*f left %f", &left), 1) << dump;
        ASSERT_EQ(std::sscanf(dump.c_str() + section, "section 1: first page 1, columns [%f +%*f +%f", &first,
                              &gap),
                  2)
            << dump;
        EXPECT_NEAR(left + first + gap, 306.6f, 3.0f) << dump;
    }
    {
        SCOPED_TRACE("inside");
        std::string ink;
        for (const float x : {20.0f, 301.0f, 581.0f})
            ink += "q 241 0 0 150 " + std::to_string(x) + " 417 cm /Im Do Q\n";
        ink += ink_of({{26, 214, 15, "Day walks"},
                       {26, 233, 10, "Gentle routes of eight to twelve kilometres along"},
                       {26, 246, 10, "lake shores and through woodland. Suitable for"},
                       {26, 259, 10, "families and first-time walkers."},
                       {26, 278, 10, "Price: 45 pounds per person including lunch."},
                       {306.6f, 214, 15, "Summit days"},
                       {306.6f, 233, 10, "Longer days of fifteen to twenty kilometres with"},
                       {306.6f, 246, 10, "climbs of up to nine hundred metres. A good level"},
                       {306.6f, 259, 10, "of fitness is needed."},
                       {306.6f, 278, 10, "Price: 65 pounds per person including lunch and"},
                       {306.6f, 291, 10, "transport."},
                       {306.6f, 315, 15, "Weekend breaks"},
                       {306.6f, 334, 10, "Two walks, two nights in a family-run guesthouse,"},
                       {306.6f, 347, 10, "breakfast and dinner. From 290 pounds per person"},
                       {306.6f, 360, 10, "sharing."},
                       {587.3f, 214, 15, "Our promise"},
                       {587.3f, 233, 10, "If a walk is cancelled because of the weather you"},
                       {587.3f, 246, 10, "may choose another date or receive a full refund."},
                       {587.3f, 265, 10, "We plant a tree for every booking, and our minibus"},
                       {587.3f, 278, 10, "runs on renewable fuel."},
                       {587.3f, 302, 15, "Reviews"},
                       {587.3f, 321, 10, "\"The best holiday we have had in years.\" - Anna,"},
                       {587.3f, 334, 10, "Leeds"},
                       {587.3f, 353, 10, "\"Knowledgeable, kind and always on time.\" - Rob,"},
                       {587.3f, 366, 10, "Glasgow"}});
        const document_model doc = read(ink);
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        EXPECT_TRUE(page.tables.empty()) << dump_of(doc);
        const page_columns zone = columns_of(page);
        EXPECT_EQ(zone.n, 3);
        const size_t breaks = flow_at(page, "Two walks"), reviews = flow_at(page, "Leeds");
        ASSERT_LT(breaks, page.flow.size());
        ASSERT_LT(reviews, page.flow.size());
        EXPECT_TRUE(zone.holds(breaks) && zone.holds(reviews));
        EXPECT_LT(flow_at(page, "Weekend breaks"), breaks);
        EXPECT_LT(flow_at(page, "Reviews"), reviews);
    }
}

// An exam paper's answer lines, each its own paragraph 22 points under the
// one before (11-point text on a pitch the output sets at 12.75): the spaces
// and pitches the document gives put every line within a point of its
// height on the page, from the first to the last. (The flow went on by the
// unrounded pitch: each line stood 0.12 points higher than the one over it
// should have, ever higher down the page.)
TEST(BuildCofif, AnswerLinesDownAPageStandAtTheirHeights) {
    // Seven parts, each its question, its marks at the right and three
    // dotted lines to answer on.
    std::string ink;
    const int lines = 28;
    const std::string dots(110, '.');
    for (int i = 0; i < lines; i++) {
        const std::string y = std::to_string(742 - 22 * i);
        if (i % 4 == 0)
            ink += "BT /F1 11 Tf 82 " + y + " Td (\\(" + std::string(1, char('a' + i / 4)) +
                   "\\) Explain why the ball slows down as it rises.) Tj ET\n"
                   "BT /F1 11 Tf 480 " +
                   y + " Td ([2 marks]) Tj ET\n";
        else
            ink += "BT /F1 11 Tf 104 " + y + " Td (" + dots + ") Tj ET\n";
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "595 842", doc, "Times-Roman"));
    const std::string dump = dump_of(doc);
    // Each paragraph's first baseline in the output: its line box's foot a
    // descent under it, after the spaces and lines over it.
    float foot = 0, first = 0;
    int seen = 0;
    for (size_t at = dump.find("\n  paragraph "); at != std::string::npos;
         at = dump.find("\n  paragraph ", at + 1)) {
        const std::string para = dump.substr(at, dump.find('\n', at + 1) - at);
        const size_t before = para.find(" before "), after = para.find(" after "),
                     line = para.find("exact line ");
        ASSERT_TRUE(before != std::string::npos && after != std::string::npos && line != std::string::npos)
            << para;
        foot += std::stof(para.substr(before + 8));
        const float pitch = std::stof(para.substr(line + 11));
        const float baseline = foot + pitch - 0.22f * 11;
        if (seen == 0) first = baseline;
        EXPECT_NEAR(baseline - first, 22.0f * float(seen), 1.0f) << para;
        foot += pitch + std::stof(para.substr(after + 7));
        seen++;
    }
    EXPECT_EQ(seen, lines) << dump;
}

// A note wrapped to its box on a figure (a reviewer's comment in the margin)
// stands in a box too narrow to take the next line's first word up: the
// room a box gets for a wider face set "these" on the first line. Where the
// next word could not have fitted anyway, the box keeps all that room.
TEST(BuildCofif, AWrappedNoteKeepsItsLineBreaksInItsBox) {
    const struct {
        const char* name;
        const char* second;  // the second line, its first word the one that might move up
        float most;          // the widest the box may be
    } cases[] = {
        {"a short word next", "these roles? Legal asked", 152.5f},
        {"a long word next", "requirements? Legal ask", 155.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        font_info f;
        f.name = "Helvetica";
        paragraph note;
        const std::string texts[] = {"Do we have a list of", c.second, "for one."};
        for (size_t k = 0; k < 3; k++) {
            const paragraph one =
                para(std::u32string(texts[k].begin(), texts[k].end()), 0, 440, 660 + 12 * float(k));
            note.lines.push_back(one.lines[0]);
            if (k == 0)
                note.box = one.box;
            else
                note.box.add(one.box);
        }
        note.column = note.box;
        note.in_column = true;
        paragraph body = para(U"A line of running text across the page, from margin to margin", 0, 72, 100);
        document_model doc = one_page({f}, {body});
        doc.pages[0].flow.push_back({flow_kind::paragraph, 1, 0});
        doc.pages[0].paragraphs.push_back(note);
        add_figure(doc.pages[0], {380, 640, 610, 720}, 1);
        const std::string dump = dump_of(doc);
        const size_t at = dump.find("kind 17 text box [");
        ASSERT_NE(at, std::string::npos) << dump;
        float top = 0, left = 0, foot = 0, right = 0;
        ASSERT_EQ(
            std::sscanf(dump.c_str() + at, "kind 17 text box [%f %f %f %f]", &top, &left, &foot, &right), 4);
        EXPECT_GE(right - left, 144.0f);
        EXPECT_LE(right - left, c.most) << dump;
    }
}
