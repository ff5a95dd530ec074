// Lists on made-up paragraphs: labels, runs of items as lists and levels
// by indent.
#include "reader/layout_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "layout_fixtures.h"

using namespace reader;
using namespace reader::testing;

namespace {

paragraph para(const std::u32string& text, float x, float y) {
    paragraph p;
    p.lines.push_back(make_line(text, x, y));
    p.box = p.lines[0].box;
    return p;
}

// The text of each paragraph of a page's flow in the flow's order, other
// characters than ASCII as '?'.
std::vector<std::string> flow_texts(const page_model& page) {
    std::vector<std::string> texts;
    for (const flow_item& f : page.flow) {
        if (f.kind != flow_kind::paragraph) continue;
        std::string s;
        for (const glyph& g : joined_glyphs(page.paragraphs[size_t(f.index)]))
            s.push_back(g.c < 128 ? char(g.c) : '?');
        texts.push_back(std::move(s));
    }
    return texts;
}

TEST(ListLabel, KnowsLabelsFromText) {
    struct {
        std::u32string text;
        bool label;
        list_kind kind;
        std::string shown;
        size_t glyphs;
    } cases[] = {
        {U"\u2022 apples", true, list_kind::bullet, "\xE2\x80\xA2", 2},
        {U"- pears", true, list_kind::bullet, "-", 2},
        {U"1. first", true, list_kind::decimal, "1.", 3},
        {U"12) twelfth", true, list_kind::decimal, "12)", 4},
        {U"b) second", true, list_kind::lower_letter, "b)", 3},
        {U"C. third", true, list_kind::upper_letter, "C.", 3},
        {U"(a) first", true, list_kind::lower_letter, "(a)", 4},
        {U"(12) twelfth", true, list_kind::decimal, "(12)", 5},
        {U"(2) 14 days", true, list_kind::decimal, "(2)", 4},  // text that opens with a figure
        {U"3) 555-0142", true, list_kind::decimal, "3)", 3},   // no bracket before the number
        {U"(775) 555-0142", false, list_kind::bullet, "", 0},  // a telephone number's area code
        {U"(410) 555 0199", false, list_kind::bullet, "", 0},
        {U"(20) 7946.0958", false, list_kind::bullet, "", 0},
        {U"iv. fourth", true, list_kind::lower_roman, "iv.", 4},
        {U"i) first", true, list_kind::lower_roman, "i)", 3},
        {U"XII. Twelve", true, list_kind::upper_roman, "XII.", 5},
        {U"v. fifth", true, list_kind::lower_letter, "v.", 3},  // a lone letter is a letter
        {U"1.2 Scope", false, list_kind::bullet, "", 0},        // a section's number
        {U"2.10. Terms", false, list_kind::bullet, "", 0},
        {U"iiii. no", false, list_kind::bullet, "", 0},      // no roman number
        {U"ill. shown", false, list_kind::bullet, "", 0},    // a word, not a number
        {U"(a text", false, list_kind::bullet, "", 0},       // an open bracket alone
        {U"1999. A year", false, list_kind::bullet, "", 0},  // too many digits
        {U"3.5 percent", false, list_kind::bullet, "", 0},   // a number, not a label
        {U"Dr. Smith", false, list_kind::bullet, "", 0},     // a word, not a letter
        {U"-5 degrees", false, list_kind::bullet, "", 0},    // a sign, not a bullet
        {U"1.", false, list_kind::bullet, "", 0},            // no text after it
        {U"plain text", false, list_kind::bullet, "", 0},
    };
    for (const auto& c : cases) {
        list_item item;
        text_line l = make_line(c.text, 0, 10);
        ASSERT_EQ(list_label(l, item), c.label) << ascii(c.text);
        if (!c.label) continue;
        EXPECT_EQ(item.kind, c.kind) << ascii(c.text);
        EXPECT_EQ(item.label_glyphs, c.glyphs) << ascii(c.text);
        if (c.kind != list_kind::bullet || c.text[0] == U'-') {
            EXPECT_EQ(ascii(item.label), c.shown);
        }
    }
}

// A label hangs out left of its item's text where text stands on its left
// in its row (the list's column beside another) and its item's next line,
// or another item, starts where its text does. A numbered heading over
// text flush with its number, or an item with nothing on its left, hangs
// into no white another column needs.
TEST(HangingTextXs, LabelsHangingIntoTheWhiteAfterTextBeside) {
    struct {
        const char* name;
        bool beside;      // text on the item's row, left of it
        float next_x;     // where the line under it starts
        bool next_label;  // that line is an item of its own
        float want;       // where its text is cut from; -1: not cut
    } cases[] = {
        {"right column, next line under the text", true, 215, false, 215},
        {"right column, an item under it", true, 200, true, 215},
        {"right column, next line flush with the label", true, 200, false, -1},
        {"heading numbered over text flush with its number", false, 200, false, -1},
        {"left column's item", false, 215, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        if (c.beside) lines.push_back(make_line(U"left text", 100, 20));
        lines.push_back(make_line(U"4. text", 200, 20));
        lines.push_back(make_line(c.next_label ? U"5. more" : U"more", c.next_x, 32));
        const std::vector<float> got = hanging_text_xs(lines);
        ASSERT_EQ(got.size(), lines.size());
        EXPECT_FLOAT_EQ(got[c.beside ? 1 : 0], c.want);
    }
}

TEST(ListLabel, ValuesOfLabels) {
    struct {
        std::u32string text;
        long value;
    } cases[] = {{U"3. x", 3},    {U"(c) x", 3},  {U"D. x", 4},
                 {U"xiv) x", 14}, {U"XL. x", 40}, {U"\u2022 x", 0}};
    for (const auto& c : cases) {
        list_item item;
        ASSERT_TRUE(list_label(make_line(c.text, 0, 10), item)) << ascii(c.text);
        EXPECT_EQ(label_value(item), c.value) << ascii(c.text);
    }
}

// A lone "i" counts on from "h" as the letter it is there, and "j" from it;
// roman numbers count on among themselves; bullets count nothing.
TEST(ListLabel, LabelsCountingOnByOne) {
    struct {
        std::u32string prev, next;
        bool follows;
    } cases[] = {{U"h) x", U"i) x", true},  {U"(i) x", U"(j) x", true}, {U"i. x", U"ii. x", true},
                 {U"H. x", U"I. x", true},  {U"4. x", U"5. x", true},   {U"h) x", U"ii) x", false},
                 {U"i) x", U"i) x", false}, {U"b) x", U"d) x", false},  {U"\u2022 x", U"\u2022 x", false}};
    for (const auto& c : cases) {
        list_item a, b;
        ASSERT_TRUE(list_label(make_line(c.prev, 0, 10), a) && list_label(make_line(c.next, 0, 30), b))
            << ascii(c.prev);
        EXPECT_EQ(label_follows(a, b), c.follows) << ascii(c.prev) << " then " << ascii(c.next);
    }
}

TEST(ListLabel, BulletSetApartByGapAlone) {
    // A bullet glyph followed by text with no space between them: the gap
    // tells it apart; touching text does not.
    list_item item;
    EXPECT_TRUE(list_label(make_line(U"\u2022item", 0, 10, 10, 1, 6), item));
    EXPECT_EQ(item.label_glyphs, 1u);
    EXPECT_FALSE(list_label(make_line(U"\u2022item", 0, 10), item));
}

// The line with every word space `extra` points wider, as justifying
// sets it.
text_line justified(text_line l, float extra) {
    float shift = 0;
    for (glyph& g : l.glyphs) {
        g.box.x0 += shift;
        g.box.x1 += shift;
        if (g.c == U' ') {
            g.box.x1 += extra;
            shift += extra;
        }
    }
    l.box.x1 += shift;
    return l;
}

// An en dash labels an item where its text stands a label's distance
// after it (a slide's second level), not where a word space parts them
// (running text wrapped to a dash), however wide justifying sets the
// line's spaces.
TEST(ListLabel, EnDashLabelsOnlyWhereSetApart) {
    struct {
        const char* name;
        text_line line;
        bool label;
    } cases[] = {
        {"set apart", make_line(U"\u2013 Northern hub recovered", 0, 10, 10, 1, 6), true},
        {"set apart, no space", make_line(U"\u2013Northern hub", 0, 10, 10, 1, 8), true},
        {"a word space", make_line(U"\u2013 which was expected", 0, 10), false},
        {"justified", justified(make_line(U"\u2013 which was expected", 0, 10), 6), false},
        {"touching", make_line(U"\u2013Northern hub", 0, 10), false},
        {"alone", make_line(U"\u2013 ", 0, 10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list_item item;
        EXPECT_EQ(dash_label(c.line), c.label);
        ASSERT_EQ(list_label(c.line, item), c.label);
        if (!c.label) continue;
        EXPECT_EQ(item.kind, list_kind::bullet);
        EXPECT_TRUE(item.label == U"\u2013");
    }
}

TEST(BulletSign, UsualAndSymbolFontBullets) {
    // The symbol fonts' bullets come through in the private-use block; a
    // hyphen labels an item (above) but is no bullet sign of its own.
    struct {
        char32_t c;
        bool sign;
    } cases[] = {{0x2022, true}, {0x25CF, true}, {0x25CB, true}, {0x2714, true},
                 {0xF0B7, true}, {0xF0A7, true}, {0xF071, true}, {U'-', false},
                 {U'*', false},  {U'o', false},  {0xF0B6, false}};
    for (const auto& c : cases) EXPECT_EQ(bullet_sign(c.c), c.sign) << std::hex << uint32_t(c.c);
    list_item item;
    ASSERT_TRUE(list_label(make_line(U"\uF0B7 item", 0, 10), item));
    EXPECT_EQ(item.kind, list_kind::bullet);
    EXPECT_EQ(item.label_glyphs, 2u);
}

// Marks drawn before a line (a browser's list discs, rings and squares)
// become the line's bullet, the sign they draw: small, about square, at the line's x-height, close before its
// first glyph. An option button's ring, a mark far from the text or one
// over the line's baseline stays a shape, and so does a mark inside a
// small frame (a check box's tick, an option button's dot).
TEST(TakeDrawnBullets, SmallMarksBeforeALineBecomeItsBullet) {
    auto disc = [](float x0, float y0, float d, bool fill) {
        shape s;
        s.fill = fill;
        s.stroke = !fill;
        s.box = {x0, y0, x0 + d, y0 + d};
        path_cmd m, c;
        m.op = path_op::move;
        c.op = path_op::curve;
        s.cmds = {m, c, c, c, c};
        return s;
    };
    auto outline = [](float x0, float y0, float x1, float y1) {
        shape s = filled_rect(x0, y0, x1, y1);
        s.fill = false;
        s.stroke = true;
        return s;
    };
    struct mark_case {
        const char* name;
        shape mark;
        bool bullet;
        std::vector<shape> around{};  // other shapes of the page
        char32_t sign = U'\u2022';    // the bullet the mark draws
    };
    // The line: 10 points, baseline 100, first glyph at x 60.
    const mark_case cases[] = {
        {"a disc", disc(48, 95, 3, true), true},
        {"a ring", disc(48, 95, 3, false), true, {}, U'\u25E6'},
        {"a square", filled_rect(48, 95, 51, 98), true, {}, U'\u25AA'},
        {"a hollow square", outline(48, 95, 51, 98), true, {}, U'\u25AB'},
        {"an option button's ring", disc(46, 91, 9, false), false},
        {"a disc far before the line", disc(20, 95, 3, true), false},
        {"a disc under the baseline", disc(48, 101, 3, true), false},
        {"a disc after the line's start", disc(62, 95, 3, true), false},
        {"a check box's tick", filled_rect(48, 95, 51, 98), false, {outline(46, 93, 53, 100)}},
        {"an option button's dot", disc(48, 95, 3, true), false, {disc(46, 93, 7, false)}},
        {"a square on a panel",
         filled_rect(48, 95, 51, 98),
         true,
         {filled_rect(0, 0, 300, 200, 0xEEEEEE)},
         U'\u25AA'},
        {"a square over its own outline",
         filled_rect(48, 95, 51, 98),
         true,
         {outline(48, 95, 51, 98)},
         U'\u25AA'},
    };
    for (const mark_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"Item text", 60, 100)};
        std::vector<shape> shapes = c.around;
        shapes.insert(shapes.begin(), c.mark);
        take_drawn_bullets(lines, shapes);
        EXPECT_EQ(shapes.size(), c.around.size() + (c.bullet ? 0 : 1));
        list_item item;
        EXPECT_EQ(list_label(lines[0], item), c.bullet);
        if (c.bullet) {
            ASSERT_EQ(lines[0].glyphs.size(), 11u);
            EXPECT_EQ(lines[0].glyphs[0].c, c.sign);
            EXPECT_EQ(lines[0].glyphs[1].c, U' ');
            EXPECT_FLOAT_EQ(lines[0].box.x0, c.mark.box.x0);
        }
    }
}

// A right-to-left line's mark stands after its right end (a browser's
// Hebrew list): it becomes the bullet before the line's first letter.
TEST(TakeDrawnBullets, RightToLeftLinesMarkAfterItsEnd) {
    shape s = filled_rect(0, 95, 3, 98);
    std::vector<text_line> lines = {make_line(U"\u05D0\u05D1\u05D2", 60, 100)};
    const float end = lines[0].box.x1;
    s.box = {end + 5, 95, end + 8, 98};
    std::vector<shape> shapes = {s};
    take_drawn_bullets(lines, shapes);
    EXPECT_TRUE(shapes.empty());
    ASSERT_EQ(lines[0].glyphs.size(), 5u);
    EXPECT_EQ(lines[0].glyphs[0].c, U'\u25AA');  // a square
    EXPECT_FLOAT_EQ(lines[0].box.x1, end + 8);
}

// Items of a list set in two columns, found as a table from their words
// alone: the table's first column starts at the text, and the first
// column's discs, drawn left of it, widen it to hold them (left outside
// the cell, an item lost its hanging indent). A ruled table keeps its
// drawn edge.
TEST(TakeDrawnBullets, ABulletLeftOfATablesFirstColumnWidensIt) {
    for (const bool ruled : {false, true}) {
        SCOPED_TRACE(ruled ? "ruled" : "from the words");
        table t;
        t.col_x = {60, 150, 250};
        t.row_y = {90, 102, 114};
        t.box = {60, 90, 250, 114};
        for (size_t r = 0; r < 2; r++)
            for (size_t c = 0; c < 2; c++) t.cells.push_back(grid_cell(r, c, r + 1, c + 1, t.col_x, t.row_y));
        if (ruled) t.borders.push_back({60, 90, 60, 114, 1, 0});
        std::vector<text_line> lines = {make_line(U"4 eggs", 60, 100), make_line(U"salt", 170, 100),
                                        make_line(U"sugar", 60, 112), make_line(U"lemons", 170, 112)};
        std::vector<shape> shapes;
        for (const auto& [x, y] :
             {std::pair{52.0f, 95.0f}, {162.0f, 95.0f}, {52.0f, 107.0f}, {162.0f, 107.0f}}) {
            shape d = filled_rect(x, y, x + 3, y + 3);
            shapes.push_back(d);
        }
        std::vector<table> tables = {t};
        take_drawn_bullets(lines, shapes, &tables);
        EXPECT_TRUE(shapes.empty());
        const float edge = ruled ? 60 : 52;
        EXPECT_FLOAT_EQ(tables[0].col_x[0], edge);
        EXPECT_FLOAT_EQ(tables[0].box.x0, edge);
        EXPECT_FLOAT_EQ(tables[0].col_x[1], 150);  // the second column held its discs already
        for (const table_cell& cell : tables[0].cells)
            EXPECT_FLOAT_EQ(cell.box.x0, cell.col == 0 ? edge : 150);
    }
}

TEST(FindLists, RunsOfItemsAndLevelsByIndent) {
    // A bulleted list with a nested level, a plain paragraph, then a
    // numbered list.
    std::vector<paragraph> ps = {
        para(U"\u2022 fruit", 72, 100),       // list 0, level 0
        para(U"- apples", 90, 112),           // level 1
        para(U"- pears", 90, 124),            // level 1
        para(U"\u2022 vegetables", 72, 136),  // back to level 0
        para(U"Some words between.", 72, 160),
        para(U"1. first", 72, 184),  // list 1
        para(U"2. second", 72, 196),
        para(U"a) inner", 100, 208),  // level 1
        para(U"3. third", 72, 220),
        para(U"\u2022 loose end", 72, 232),  // bullets right after numbers: list 2
        para(U"4. fourth", 72, 244),         // and numbers after them, list 3
    };
    std::vector<list_item> items = find_lists(ps);
    ASSERT_EQ(items.size(), ps.size());
    struct {
        int list, level;
    } want[] = {{0, 0}, {0, 1}, {0, 1}, {0, 0}, {-1, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 0}, {2, 0}, {3, 0}};
    for (size_t i = 0; i < ps.size(); i++) {
        EXPECT_EQ(items[i].list, want[i].list) << i;
        EXPECT_EQ(items[i].level, want[i].level) << i;
    }
    EXPECT_EQ(items[5].kind, list_kind::decimal);
    EXPECT_EQ(ascii(items[7].label), "a)");
}

// A second level whose numbers count on under each point (a sermon's
// points 1. and 2., the questions under them numbered 1 to 5 throughout)
// is a list of its own, or the writers would number it afresh under each
// point; a level that starts again under each point stays the list's.
TEST(FindLists, ASecondLevelCountingOnAcrossItsPointsIsAListOfItsOwn) {
    struct {
        const char* name;
        std::vector<std::u32string> labels;  // "1." at the margin, "  1." set in
        std::vector<std::pair<int, int>> want;
    } cases[] = {
        {"counts on",
         {U"1.", U"  1.", U"  2.", U"2.", U"  3.", U"3.", U"  4.", U"  5."},
         {{0, 0}, {1, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {1, 0}}},
        {"starts again",
         {U"1.", U"  a)", U"  b)", U"2.", U"  a)", U"  b)"},
         {{0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 1}, {0, 1}}},
        {"once each way",
         {U"1.", U"  1.", U"2.", U"  2.", U"3.", U"  1."},
         {{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 0}, {0, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<paragraph> ps;
        float y = 100;
        for (const std::u32string& l : c.labels) {
            const bool in = l[0] == U' ';
            ps.push_back(para((in ? l.substr(2) : l) + U" words here", in ? 100 : 72, y += 12));
        }
        const std::vector<list_item> items = find_lists(ps);
        ASSERT_EQ(items.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < items.size(); i++) {
            EXPECT_EQ(items[i].list, c.want[i].first) << c.name << " " << i;
            EXPECT_EQ(items[i].level, c.want[i].second) << c.name << " " << i;
        }
    }
}

// A slide's dashes set in under its bullets are the bullets' second
// level, in one list with them.
// Right to left, a list's labels stand at the right: items whose labels
// share that edge are one level, however far their last words reach at
// the left; an item set in from it is the next level.
TEST(FindLists, RightToLeftLevelsByTheLabelsRightEdge) {
    auto rtl = [](const std::u32string& t, float x1, float y) {
        return para(t, x1 - 5 * float(t.size()), y);
    };
    const std::vector<paragraph> ps = {
        rtl(U"1. \u05D0\u05D1\u05D2", 500, 100),
        rtl(U"2. \u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 \u05D0\u05D1\u05D2", 500, 112),
        rtl(U"\u2022 \u05D3\u05D4\u05D5 \u05D0\u05D1", 480, 124),
        rtl(U"3. \u05D3\u05D4", 500, 136),
    };
    const std::vector<list_item> items = find_lists(ps);
    ASSERT_EQ(items.size(), 4u);
    const int levels[] = {0, 0, 1, 0};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(items[i].list, 0) << i;
        EXPECT_EQ(items[i].level, levels[i]) << i;
    }
}

TEST(FindLists, DashesUnderBulletsAreTheNextLevel) {
    auto at = [](const std::u32string& text, float x, float y) {
        paragraph p;
        p.lines.push_back(make_line(text, x, y, 10, 1, 6));
        p.box = p.lines[0].box;
        return p;
    };
    std::vector<paragraph> ps = {
        at(U"\u25CF Fuel cost fell", 40, 100), at(U"\u2013 New routing software", 75, 120),
        at(U"\u2013 Fewer empty trips", 75, 140), at(U"\u25CF Two new sites", 40, 160)};
    std::vector<list_item> items = find_lists(ps);
    const int want[] = {0, 1, 1, 0};
    for (size_t i = 0; i < ps.size(); i++) {
        EXPECT_EQ(items[i].list, 0) << i;
        EXPECT_EQ(items[i].level, want[i]) << i;
    }
}

// A dash and a plain space before the text, as a slide sets its second
// level, label an item only right under a list's item and set in deeper
// than its first level: at that level, after plain text, or before a
// figure (a negative number), the dash is text.
TEST(FindLists, SpacedDashesSetInUnderItemsAreItems) {
    struct {
        const char* name;
        std::vector<paragraph> ps;
        std::vector<int> levels;  // -1: no item
    } cases[] = {
        {"under a bullet",
         {para(U"\u25CF Replace the vans", 40, 100), para(U"\u2013 Twenty electric", 75, 120),
          para(U"\u2013 Chargers first", 75, 140), para(U"\u25CF Review the rota", 40, 160)},
         {0, 1, 1, 0}},
        {"under a number",
         {para(U"1. Replace the vans", 40, 100), para(U"\u2013 Twenty electric", 75, 120)},
         {0, 1}},
        {"at the first level",
         {para(U"\u25CF Replace the vans", 40, 100), para(U"\u2013 as planned", 40, 120)},
         {0, -1}},
        {"after plain text",
         {para(U"Replace the vans", 40, 100), para(U"\u2013 Twenty electric", 75, 120)},
         {-1, -1}},
        {"before a figure",
         {para(U"\u25CF Replace the vans", 40, 100), para(U"\u2013 20 electric", 75, 120)},
         {0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<list_item> items = find_lists(c.ps);
        ASSERT_EQ(items.size(), c.levels.size());
        for (size_t i = 0; i < items.size(); i++) {
            EXPECT_EQ(items[i].list >= 0 ? items[i].level : -1, c.levels[i]) << i;
            if (items[i].list >= 0 && c.ps[i].lines[0].glyphs[0].c == U'\u2013') {
                EXPECT_EQ(items[i].kind, list_kind::bullet);
                EXPECT_TRUE(items[i].label == U"\u2013");
                EXPECT_EQ(items[i].label_glyphs, 2u);
            }
        }
    }
}

// A slide's bullets with dashes set in under them, a plain space after
// each dash: the first dash's item is a paragraph of its own, not run on
// from the bullet's short line, and the dashes are the list's second
// level. A bullet's text wrapped to a dash at the head of its next line
// (no room for it before) runs on.
TEST(FindLists, ASlidesDashesUnderItsBulletsAreItemsOfTheirOwn) {
    // As a presentation program sets them: the bullet in a smaller font,
    // each label apart from its text.
    auto text_at = [](float x, float baseline, float size, const std::string& text) {
        return "BT /F1 " + std::to_string(size) + " Tf 1 0 0 1 " + std::to_string(x) + " " +
               std::to_string(baseline) + " Tm (" + text + ") Tj ET ";
    };
    auto bullet = [&](float baseline, const std::string& text) {
        return text_at(51, baseline + 4.4f, 19, "\267") + text_at(76.5f, baseline, 32, text);
    };
    auto dash = [&](float baseline, const std::string& text) {
        return text_at(88, baseline, 28, "\261") + text_at(110.6f, baseline, 28, text);
    };
    // The slide's title and its number at the foot, out to the page's edges.
    const std::string page = text_at(311, 376.5f, 34, "Next steps") + text_at(703, 19, 11, "Slide 3 of 3");
    struct {
        const char* name;
        std::string ink;
        std::vector<std::pair<std::string, int>> items;  // text and level, -1 for none
    } cases[] = {
        {"dashes under a bullet",
         bullet(304, "Open the Marrick Bay depot in May") + bullet(254, "Replace the oldest forty vans") +
             dash(210.4f, "Twenty electric, twenty hybrid") + dash(168, "Chargers at three depots first") +
             bullet(119, "Review the Saturday rota with the union"),
         {{"Next steps", -1},
          {"? Open the Marrick Bay depot in May", 0},
          {"? Replace the oldest forty vans", 0},
          {"? Twenty electric, twenty hybrid", 1},
          {"? Chargers at three depots first", 1},
          {"? Review the Saturday rota with the union", 0},
          {"Slide 3 of 3", -1}}},
        {"a dash wrapped to the next line",
         bullet(304, "Replace the oldest forty vans, the diesel") +
             text_at(76.5f, 266, 32, "\261 and petrol ones") + bullet(216, "Review the rota"),
         {{"Next steps", -1},
          {"? Replace the oldest forty vans, the diesel ? and petrol ones", 0},
          {"? Review the rota", 0},
          {"Slide 3 of 3", -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(page + c.ink, "794 446", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        std::vector<paragraph> ps;
        for (const flow_item& f : doc.pages[0].flow)
            if (f.kind == flow_kind::paragraph) ps.push_back(doc.pages[0].paragraphs[size_t(f.index)]);
        ASSERT_EQ(ps.size(), c.items.size());
        const std::vector<list_item> items = find_lists(ps);
        for (size_t i = 0; i < ps.size(); i++) {
            std::string text;
            for (const glyph& g : joined_glyphs(ps[i])) text.push_back(g.c < 128 ? char(g.c) : '?');
            EXPECT_EQ(text, c.items[i].first) << i;
            EXPECT_EQ(items[i].list >= 0 ? items[i].level : -1, c.items[i].second) << i;
        }
    }
}

// A row of choices is no list item: its labels stay its text, and the
// question numbered after it goes on with the questions' list.
TEST(FindLists, ChoiceRowsAreNoItems) {
    std::vector<paragraph> ps = {para(U"14. question", 72, 100), para(U"1. yes\t2. no", 90, 112),
                                 para(U"15. question", 72, 124)};
    std::vector<list_item> items = find_lists(ps);
    EXPECT_EQ(items[0].list, 0);
    EXPECT_EQ(items[1].list, -1);
    EXPECT_EQ(items[2].list, 0);
}

struct placed {
    std::u32string text;
    float x;
    int list, level;  // the place wanted
};

void expect_lists(const char* name, const std::vector<placed>& run) {
    std::vector<paragraph> ps;
    for (size_t i = 0; i < run.size(); i++) ps.push_back(para(run[i].text, run[i].x, 100 + 12 * float(i)));
    std::vector<list_item> items = find_lists(ps);
    ASSERT_EQ(items.size(), run.size()) << name;
    for (size_t i = 0; i < run.size(); i++) {
        EXPECT_EQ(items[i].list, run[i].list) << name << ": " << ascii(run[i].text);
        EXPECT_EQ(items[i].level, run[i].level) << name << ": " << ascii(run[i].text);
    }
}

// A key of signs under a table (each sign before what it stands for) is no
// list item, whatever its first sign; items led by such signs, each with
// words only after it, are items.
TEST(FindLists, AKeyOfSignsIsNoItem) {
    expect_lists("a key under a feature matrix",
                 {{U"\u25CF full support   \u25D0 partial   \u25CB not available", 72, -1, 0}});
    expect_lists("a key of ticks and crosses", {{U"\u2713 included   \u2717 not available", 72, -1, 0}});
    expect_lists("ticked items", {{U"\u2713 Daily backups", 72, 0, 0}, {U"\u2713 Off-site copy", 72, 0, 0}});
    expect_lists("an operator in an item's formula",
                 {{U"\u2022 f \u25E6 g = h", 72, 0, 0}, {U"\u2022 g \u25E6 h = f", 72, 0, 0}});
}

// A level numbers one kind of label: letters set under a list whose second
// level has bullets make a list of their own (the writers would bullet
// them), and the bulleted list goes on after them.
TEST(FindLists, ItemsOfAnotherKindUnderAListAreAListOfTheirOwn) {
    expect_lists("a document's sample lists", {{U"\u25CF Unordered (square)", 18, 0, 0},
                                               {U"\u25CB First", 54, 0, 1},
                                               {U"\u25CB Second", 54, 0, 1},
                                               {U"\u25CF Ordered (decimal)", 18, 0, 0},
                                               {U"a. First", 54, 1, 0},
                                               {U"b. Second", 54, 1, 0},
                                               {U"\u25CF Ordered (lower alpha)", 18, 0, 0},
                                               {U"a. First", 36, 2, 0},
                                               {U"\u25CF Ordered (upper alpha)", 18, 0, 0},
                                               {U"A. First", 36, 3, 0},
                                               {U"B. Second", 36, 3, 0}});
    expect_lists("numbers go on after bullets nested between", {{U"1. first", 72, 0, 0},
                                                                {U"\u2022 aside", 90, 0, 1},
                                                                {U"a) choice", 90, 1, 0},
                                                                {U"2. second", 72, 0, 0},
                                                                {U"\u2022 aside", 90, 0, 1}});
    expect_lists("but not where they count afresh", {{U"1. first", 72, 0, 0},
                                                     {U"\u2022 aside", 90, 0, 1},
                                                     {U"a) choice", 90, 1, 0},
                                                     {U"1. again", 72, 2, 0}});
}

// Numbered questions with their answers between them: a numbered item that
// counts on from the list plain paragraphs broke off goes on with it.
TEST(FindLists, ANumberCountingOnGoesOnWithTheListBrokenOff) {
    expect_lists("questions and answer lines", {{U"1. Your name?", 72, 0, 0},
                                                {U"Answer: ________", 90, -1, 0},
                                                {U"Some more room.", 72, -1, 0},
                                                {U"2. Your age?", 72, 0, 0},
                                                {U"1. yes\t2. no", 90, -1, 0},
                                                {U"3. Your town?", 73, 0, 0}});
    expect_lists("choices under each question", {{U"1. Which?", 72, 0, 0},
                                                 {U"a) this", 90, 0, 1},
                                                 {U"Why: ____", 90, -1, 0},
                                                 {U"b) that", 90, 0, 1},
                                                 {U"2. When?", 72, 0, 0}});
    expect_lists("a list counting afresh",
                 {{U"1. one", 72, 0, 0}, {U"Text.", 72, -1, 0}, {U"1. one", 72, 1, 0}});
    expect_lists("text set out left of the labels",
                 {{U"1. one", 72, 0, 0}, {U"Text.", 40, -1, 0}, {U"2. two", 72, 1, 0}});
    expect_lists("at another indent", {{U"1. one", 72, 0, 0}, {U"Text.", 72, -1, 0}, {U"2. two", 120, 1, 0}});
    expect_lists("bullets count nothing",
                 {{U"\u2022 one", 72, 0, 0}, {U"Text.", 72, -1, 0}, {U"\u2022 two", 72, 1, 0}});
    expect_lists("another kind", {{U"1. one", 72, 0, 0}, {U"Text.", 72, -1, 0}, {U"b) two", 72, 1, 0}});
}

// The writers number a list's items on from its first label: labels that
// do not count on from each other are lists of their own.
TEST(FindLists, LabelsThatDoNotCountOnAreListsOfTheirOwn) {
    expect_lists("a transcript's questions and answers",
                 {{U"Q. Where?", 72, 0, 0}, {U"A. Here.", 72, 1, 0}, {U"Q. When?", 72, 2, 0}});
    expect_lists("a number left out", {{U"1. one", 72, 0, 0}, {U"2. two", 72, 0, 0}, {U"4. four", 72, 1, 0}});
    expect_lists(
        "a nested level counts apart",
        {{U"1. one", 72, 0, 0}, {U"a) this", 90, 0, 1}, {U"b) that", 90, 0, 1}, {U"2. two", 72, 0, 0}});
}

TEST(FindLists, NoLabelsNoLists) {
    std::vector<paragraph> ps = {para(U"Just prose.", 72, 100), paragraph{}};
    for (const list_item& item : find_lists(ps)) EXPECT_EQ(item.list, -1);
}

// A word processor sets a list's label and its item's text as pieces a
// tab apart: a label alone joins the text that starts its row nearby. A
// number ending where a column's lines over it end, they starting left
// of it (a displayed equation's number at a column's right edge), ends
// its row: the text past it is the next column's.
TEST(JoinLoneLabels, ALabelAloneJoinsTheTextBesideIt) {
    struct {
        const char* name;
        std::u32string label, text;
        float text_x, text_y;   // the label stands at x 75 on baseline 100 (10 high, 5 a glyph)
        std::u32string joined;  // the one line they make, or none
        float over_x1 = 0;      // where a column's line over the label, 130 long, ends, if one does
        float over_y = 88;      // that line's baseline
    } cases[] = {
        {"number ending its column's rows", U"(1)", U"distribution", 100, 100, U"", 90},
        // A displayed equation's number, the text over it a display apart.
        {"number ending its column's rows far over it", U"(1)", U"distribution", 100, 100, U"", 90, 52},
        {"number under a line ending past it", U"(1)", U"Collect", 100, 100, U"(1) Collect", 140},
        {"bullet a tab before its text", U"\u2022", U"Roads", 93, 100, U"\u2022 Roads"},
        {"number", U"1.", U"Collect the figures", 93, 100, U"1. Collect the figures"},
        {"letter", U"b)", U"Note it", 93, 100, U"b) Note it"},
        {"text too far", U"\u2022", U"Roads", 120, 100, U""},
        {"text on the next row", U"\u2022", U"Roads", 93, 112, U""},
        {"no label", U"Total", U"12", 110, 100, U""},
        {"a label with its own text", U"1. ab", U"cd", 110, 100, U""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(c.label, 75, 100), make_line(c.text, c.text_x, c.text_y),
                                        make_line(U"Other text", 75, 130)};
        if (c.over_x1 > 0) {
            lines.push_back(make_line(U"Running text", c.over_x1 - 130, c.over_y));
            lines.back().box.x1 = c.over_x1;
        }
        const size_t apart = lines.size();
        join_lone_labels(lines);
        if (c.joined.empty()) {
            EXPECT_EQ(lines.size(), apart);
            continue;
        }
        ASSERT_EQ(lines.size(), apart - 1);
        std::u32string text;
        for (const glyph& g : lines[0].glyphs) text.push_back(g.c);
        EXPECT_TRUE(text == c.joined) << ascii(lines[0].glyphs);
        EXPECT_FLOAT_EQ(lines[0].box.x0, 75);
        list_item item;
        EXPECT_TRUE(list_label(lines[0], item));
    }
}

TEST(JoinChoiceRows, CountingLabelsAlongARowMakeOneLine) {
    // A grid of choices: labels counting on along each row at tab stops,
    // a label alone before its text, a note far past the last choice; and
    // a row whose labels do not count on.
    std::vector<text_line> lines = {
        make_line(U"1.", 50, 100),    make_line(U"cos 30", 65, 100),  make_line(U"2. b", 150, 100),
        make_line(U"3. c", 250, 100), make_line(U"Note", 400, 100),   make_line(U"4. d", 50, 115),
        make_line(U"5. e", 150, 115), make_line(U"1. left", 50, 140), make_line(U"3. right", 150, 140),
    };
    join_choice_rows(lines);
    std::vector<std::string> texts;
    for (const text_line& l : lines) texts.push_back(ascii(l.glyphs));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"1. cos 30\t2. b\t3. c", "1. left", "3. right", "4. d\t5. e",
                                               "Note"}));
    for (const text_line& l : lines) {
        if (l.glyphs.size() < 10 || l.glyphs[0].c != U'1') continue;
        // Each tab reaches to where its choice starts.
        EXPECT_EQ(l.glyphs[9].c, U'\t');
        EXPECT_FLOAT_EQ(l.glyphs[9].box.x1, 150);
        EXPECT_FLOAT_EQ(l.box.x0, 50);
        EXPECT_FLOAT_EQ(l.box.x1, 270);
    }
}

// Two columns of entries whose senses happen to share a row ("1." ending
// the left column's entry, "2." in the right one's) are no row of choices:
// the columns' lines over and under it stand apart at the gutter, so each
// sense reads in its own column. Under a question across the page, or in
// a grid of short choices, the labels still join their row.
TEST(JoinChoiceRows, LabelsOfTwoColumnsSharingARowStayInTheirColumns) {
    auto text_at = [](float x, float baseline, const std::string& text) {
        return "BT /F1 10 Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(baseline) + " Tm (" + text +
               ") Tj ET ";
    };
    auto row = [&](float baseline, const std::string& left, const std::string& right) {
        return text_at(50, baseline, left) + text_at(320, baseline, right);
    };
    struct {
        const char* name;
        std::string ink;
        bool joined;  // the labels read as one line, at tab stops
    } cases[] = {
        {"two columns of entries",
         row(700, "hardy adj. Robust and strong in every way, all",
             "hash n. A dish of cooked meat cut into") +
             row(688, "1. Capable of enduring difficult times.", "2. A jumble; a mess; make a hash of it.") +
             row(676, "hare n. A fast-running mammal like a rabbit,",
                 "hassle n. Irritating inconvenience of any") +
             row(664, "with long ears and hind legs, able to run.", "haste n. Excessive speed or urgency."),
         false},
        {"choices under a question across the page",
         text_at(50, 700, "Which of these animals lives longest of all those that were named in the text?") +
             row(688, "1. The hare that ran across the hills.", "2. The tortoise in the garden."),
         true},
        {"a grid of short choices",
         row(700, "1. Red", "2. Green") + row(688, "3. Blue", "4. Yellow") + row(676, "5. Black", "6. White"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(c.ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::vector<std::string> texts = flow_texts(doc.pages[0]);
        bool joined = false;
        for (const std::string& s : texts) joined = joined || s.find('\t') != std::string::npos;
        EXPECT_EQ(joined, c.joined) << ::testing::PrintToString(texts);
        if (c.joined) continue;
        // Read down the left column, then the right one.
        std::string all;
        for (const std::string& s : texts) all += s + "|";
        EXPECT_LT(all.find("Capable"), all.find("hare n."));
        EXPECT_LT(all.find("hare n."), all.find("hash n."));
        EXPECT_LT(all.find("hash n."), all.find("jumble"));
    }
}

// Displayed equations' numbers of two columns that share a row, each set
// flush at the end of its column's lines, are no row of choices: each
// ends its own equation's row.
TEST(JoinChoiceRows, EquationNumbersFlushAtTwoColumnsEndsStayApart) {
    const std::u32string running = U"running text of one column ends";  // 155 long
    std::vector<text_line> lines = {make_line(running, 0, 88),      make_line(running, 175, 88),
                                    make_line(U"E = m", 50, 100),   make_line(U"(3)", 140, 100),
                                    make_line(U"F = ma", 220, 100), make_line(U"(4)", 315, 100),
                                    make_line(running, 0, 112),     make_line(running, 175, 112)};
    const size_t apart = lines.size();
    join_choice_rows(lines);
    EXPECT_EQ(lines.size(), apart);
}

// Option letters with no stop after them, a wide space before their text
// (two spaces, or one set wide), count on along their row as labels do:
// the row is one line. A capital that opens a sentence after an ordinary
// word space is no label.
TEST(JoinChoiceRows, OptionLettersSetApartWithoutAStop) {
    std::vector<text_line> lines = {
        make_line(U"A  It depends on the length of the", 50, 100),
        make_line(U"B  It is proportional to the extension", 250, 100),
        make_line(U"spring and not on its material", 50, 112),
        make_line(U"C wide", 50, 130, 10, 1, 6),
        make_line(U"D  It is zero", 250, 130),
        make_line(U"A ball is dropped", 50, 150),
        make_line(U"B is where it lands", 250, 150),
    };
    join_choice_rows(lines);
    std::vector<std::string> texts;
    for (const text_line& l : lines) texts.push_back(ascii(l.glyphs));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "A  It depends on the length of the\tB  It is proportional to the extension",
                         "A ball is dropped", "B is where it lands", "C wide\tD  It is zero",
                         "spring and not on its material"}));
}

// A question's marks set apart at the right of its line join it at a
// tab; a number alone in parentheses (an equation's), a reference close
// to its text, a note with text right of it and words that are no marks
// stay pieces of their own.
TEST(JoinMarginMarks, MarksAtTheRightJoinTheirQuestion) {
    struct case_t {
        const char* name;
        std::u32string note;
        float x;      // where the note starts; the question ends at 250
        bool beside;  // a piece stands right of the note
        bool joins;
    };
    const std::vector<case_t> cases = {
        {"marks in brackets", U"[3 marks]", 420, false, true},
        {"one mark in parentheses", U"(1 mark)", 420, false, true},
        {"a number in brackets", U"[4]", 420, false, true},
        {"a total", U"[Total: 10 marks]", 400, false, true},
        {"marks named without brackets", U"2 marks", 420, false, true},
        {"an equation's number", U"(3)", 420, false, false},
        {"a reference close to its text", U"[4]", 255, false, false},
        {"a number in brackets an em apart", U"[4]", 262, false, false},
        {"marks named as such an em apart", U"[4 marks]", 262, false, true},
        {"text right of the note", U"[3 marks]", 380, true, false},
        {"words that are no marks", U"[see page 3]", 420, false, false},
        {"two numbers", U"[3 marks, 2 marks]", 400, false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"1. Describe the method", 140, 100),
                                        make_line(c.note, c.x, 100),
                                        make_line(U"A second line of the question", 140, 114)};
        if (c.beside) lines.push_back(make_line(U"x", 500, 100));
        const size_t before = lines.size();
        join_margin_marks(lines);
        ASSERT_EQ(lines.size(), before - (c.joins ? 1 : 0));
        if (!c.joins) continue;
        const std::string joined = ascii(lines[0].glyphs);
        EXPECT_EQ(joined, "1. Describe the method\t" + ascii(c.note));
        EXPECT_FLOAT_EQ(lines[0].box.x1, c.x + 5.0f * float(c.note.size()));
        EXPECT_FLOAT_EQ(lines[0].glyphs[22].box.x1, c.x);  // the tab reaches the note
    }
    // Marks read into the question's line past a wide gap: the gap is the
    // tab. Words past an ordinary space, or a gap before text that is no
    // marks, stay as they are.
    const std::vector<std::tuple<std::u32string, size_t, float, std::string>> within = {
        {U"1. Describe the method [3 marks]", 23, 150, "1. Describe the method\t[3 marks]"},
        {U"1. Describe the method [3 marks]", 0, 0, "1. Describe the method [3 marks]"},
        {U"1. Describe the method next page", 23, 150, "1. Describe the method next page"},
        {U"1. Describe the method [3 marks]", 23, 12, "1. Describe the method\t[3 marks]"},
        {U"1. Describe the method [3]", 23, 12, "1. Describe the method [3]"},
        {U"1. Describe the method [3]", 23, 150, "1. Describe the method\t[3]"},
    };
    for (const auto& [text, at, gap, expected] : within) {
        SCOPED_TRACE(expected);
        std::vector<text_line> lines = {make_line(text, 140, 100, 10, at, gap)};
        join_margin_marks(lines);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(ascii(lines[0].glyphs), expected);
    }
}

}  // namespace

// A numbered item of one line that ends a little short of the measure, and
// under it a list nested in it, each label at the item's text edge with a
// tab's white after it: the nested list's first item is a paragraph of its
// own; it ran on from the item's line, which had not stopped short enough
// to end it. So under a clause whose number ("3.2") hangs before its text.
// A justified item's line out to the measure, and under it one
// that opens with a dash set off by as much white, runs on: the dash had no
// room on the line before, where the text wrapped to it; so does a letter
// in brackets under a clause's line out to the measure.
TEST(FindLists, ANestedListUnderAnItemOfOneLineOpensAtItsFirstLabel) {
    // A label (parentheses escaped) and a line of words of x's from x to
    // about `right`, stretched out to it where `justified`.
    unsigned seed = 11;
    auto line = [&](float y, float label_x, const std::string& label, float x, float right,
                    bool justified = false) {
        std::string ink;
        if (!label.empty())
            ink += "BT /F1 10 Tf " + std::to_string(label_x) + " " + std::to_string(y) + " Td (" + label +
                   ") Tj ET\n";
        return ink + x_words_line(seed, x, y, right - x - 3, justified ? right - x : 0);
    };
    // A line of words in 10.5-point Helvetica after its label.
    auto text = [](float y, float label_x, const std::string& label, float x, const std::string& words) {
        auto at = [&](float from, const std::string& s) {
            return "BT /F1 10.5 Tf " + std::to_string(from) + " " + std::to_string(y) + " Td (" + s +
                   ") Tj ET\n";
        };
        return (label.empty() ? "" : at(label_x, label)) + at(x, words);
    };
    struct {
        const char* name;
        std::string ink;
        std::vector<std::string> starts;  // each paragraph's first characters
    } cases[] = {
        {"letters nested under a number",
         text(760, 78, "1.", 96,
              "Winter across. Walls houses built, harvest grain. Settlers market maps rebuilt "
              "rebuilt floods") +
             text(746, 0, "", 96, "road gardens generations spring letters.") +
             text(732, 78, "2.", 96,
                  "Travelled winter, mill near years council, houses plains when northern water.") +
             text(718, 96, "a\\)", 116,
                  "Plains winter. Destroyed across when records fields water village. Village "
                  "across") +
             text(704, 0, "", 116, "across generations, stone gardens houses.") +
             text(690, 96, "b\\)", 116, "Orchards northern walls records maps settlers the, weather built.") +
             text(676, 78, "3.", 96, "Northern collection floods school council."),
         {"1.", "2.", "a)", "b)", "3."}},
        {"letters in brackets nested under a clause's number",
         text(760, 78, "3.1", 106,
              "Winter across. Walls houses built, harvest grain. Settlers market maps rebuilt "
              "rebuilt floods") +
             text(746, 0, "", 106, "road gardens generations spring letters.") +
             text(732, 78, "3.2", 106,
                  "Travelled winter, mill near years council, houses plains when northern water.") +
             text(718, 106, "\\(a\\)", 134, "Plains winter, destroyed across when records fields water.") +
             text(704, 106, "\\(b\\)", 134,
                  "Orchards northern walls records maps settlers the, weather built.") +
             text(690, 78, "3.3", 106, "Northern collection floods school council."),
         {"3.", "3.", "(a", "(b", "3."}},
        {"a bracketed letter the clause's justified line wrapped to",
         line(700, 72, "3.1", 100, 540, true) +
             text(688, 100, "\\(a\\)", 124, "Plains winter, destroyed across.") +
             line(676, 72, "3.2", 100, 230),
         {"3.", "3."}},
        {"a dash the justified line wrapped to",
         line(700, 72, "1.", 90, 540, true) + line(688, 90, "-", 100, 540, true) + line(676, 0, "", 90, 250) +
             line(664, 72, "2.", 90, 230),
         {"1.", "2."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(c.ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        std::vector<std::string> starts;
        for (const flow_item& f : doc.pages[0].flow) {
            if (f.kind != flow_kind::paragraph) continue;
            const std::vector<glyph> gs = joined_glyphs(doc.pages[0].paragraphs[size_t(f.index)]);
            std::string s;
            for (size_t i = 0; i < gs.size() && s.size() < 2; i++) s.push_back(char(gs[i].c));
            starts.push_back(s);
        }
        EXPECT_EQ(starts, c.starts);
    }
}

// Keyboard keys drawn as boxes in a step's text: each key's ground is
// painted in pieces (the blank padding either side of its label, the
// label), its border stroked round them. The padding's ground is no box to
// write in, so no tab stands for its white; a key that opens the step's
// wrapped line, read where its top comes, does not cut the step there.
TEST(FindLists, KeysDrawnInAStepsTextStayInItsText) {
    struct piece {
        const char* face;
        float size, x;
        std::string text;
    };
    // A line's pieces, set in one text object as a word processor sets it.
    auto line = [](float y, const std::vector<piece>& pieces) {
        std::string ink = "BT\n";
        float at = 0, line_y = 0;
        for (const piece& p : pieces) {
            ink += std::string("/") + p.face + " " + std::to_string(p.size) + " Tf " +
                   std::to_string(p.x - at) + " " + std::to_string(y - line_y) + " Td (" + p.text + ") Tj\n";
            at = p.x;
            line_y = y;
        }
        return ink + "ET\n";
    };
    // The ground and border of a key whose label starts at `x` on baseline
    // `y`, `label_w` wide.
    auto key = [](float x, float y, float label_w) {
        const float pad = 6, y0 = y - 3, h = 11.4f;
        std::string ink = "0.95 g\n";
        for (auto [from, w] : {std::pair{x - pad, pad}, std::pair{x, label_w}, std::pair{x + label_w, pad}})
            ink += std::to_string(from) + " " + std::to_string(y0) + " " + std::to_string(w) + " " +
                   std::to_string(h) + " re f\n";
        return ink + "0.5 G 0.75 w " + std::to_string(x - pad + 0.4f) + " " + std::to_string(y0 + 0.4f) +
               " " + std::to_string(label_w + 2 * pad - 0.8f) + " " + std::to_string(h - 0.8f) +
               " re S\n0 g\n";
    };
    const std::string ink =
        key(301.6f, 700, 5.1f) + key(102, 686, 25.5f) +
        line(700, {{"F1", 10.5f, 78, "1."},
                   {"F1", 10.5f, 96, "Open the console from the menu, or press "},
                   {"F2", 8.5f, 301.6f, "R"},
                   {"F1", 10.5f, 312.7f, ", type kbconsole and then press"}}) +
        line(686, {{"F2", 8.5f, 102, "Enter"}, {"F1", 10.5f, 133.5f, "."}}) +
        line(672, {{"F1", 10.5f, 78, "2."},
                   {"F1", 10.5f, 96, "Select Schedules in the left pane and click New schedule."}});
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc, "Helvetica", "Courier"));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::vector<std::string> texts = flow_texts(doc.pages[0]);
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_NE(texts[0].find("Enter"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find('\t', 3), std::string::npos) << texts[0];
}
