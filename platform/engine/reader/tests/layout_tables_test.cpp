// Table layout steps on made-up rules and lines: rules from shapes, ruled
// grids, unruled rows, lines cut into cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <tuple>

#include "hostile_pdf.h"
#include "layout_fixtures.h"
#include "reader/layout.h"
#include "reader/reader.h"
#include "testkit/pdf.h"

using namespace reader;
using namespace reader::testing;

namespace {

// Reads a Letter page drawn by `ink`, which must hold one table.
void read_page_of_one_table(const std::string& ink, document_model& doc) {
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.pages[0].tables.size(), 1u);
}

// The paragraphs of a table's first column, each followed by "|".
// Rows of three words in Helvetica 9, each row 20 points under the last
// from 686, the words 100 points apart from 105.
template <size_t N>
std::string three_word_rows(const char* (&words)[N][3]) {
    std::string ink;
    for (size_t r = 0; r < N; r++)
        for (int k = 0; k < 3; k++)
            ink += "BT /F1 9 Tf " + std::to_string(105 + 100 * k) + " " + std::to_string(686 - 20 * int(r)) +
                   " Td (" + words[r][k] + ") Tj ET\n";
    return ink;
}

std::string first_column(const table& t) {
    std::string out;
    for (const table_cell& c : t.cells)
        if (c.col == 0)
            for (const paragraph& p : c.paragraphs) out += ascii(joined_glyphs(p)) + "|";
    return out;
}

// Solid strokes in a row along one line: short, alike and evenly apart
// they are a dashed rule drawn dash by dash; cell sides drawn one by one,
// a rule in a few strokes or strokes of unlike lengths stay solid. A merged
// rule draws as most of its length shows, solid where solid lies over
// dashes, in that stretch's colour.
TEST(RulesFromShapes, MergedRulesDrawAsMostOfTheirLengthShows) {
    // Black strokes of the given lengths from x 0 along y 10, each after a gap.
    auto row = [](std::vector<float> on, float gap) {
        std::vector<shape> out;
        float x = 0;
        for (float len : on) {
            out.push_back(stroke_line(x, 10, x + len, 10));
            x += len + gap;
        }
        return out;
    };
    auto dashed = [](float x0, float x1) {  // a grey grid line's dash pattern
        shape s = stroke_line(x0, 10, x1, 10);
        s.dash = 26;
        s.stroke_rgb = 0xA0A0A0;
        return s;
    };
    const struct {
        const char* name;
        std::vector<shape> shapes;
        int16_t dash;
        uint32_t rgb;
    } cases[] = {
        {"dashes", row(std::vector<float>(12, 5), 1.5f), 26, 0},
        {"dashes cut short at both ends", row({2, 5, 5, 5, 5, 5, 3}, 1.5f), 26, 0},
        {"long dashes", row(std::vector<float>(8, 9), 1.5f), 11, 0},
        {"cell sides one by one", row(std::vector<float>(8, 30), 1), 0, 0},
        {"a rule in three strokes", row({5, 5, 5}, 1.5f), 0, 0},
        {"strokes of unlike lengths", row({5, 9, 5, 4, 8, 5}, 1.5f), 0, 0},
        {"strokes of unlike gaps",
         {stroke_line(0, 10, 5, 10), stroke_line(5.6f, 10, 10.6f, 10), stroke_line(12.6f, 10, 17.6f, 10),
          stroke_line(18.2f, 10, 23.2f, 10), stroke_line(25.2f, 10, 30.2f, 10)},
         0,
         0},
        {"joins too fine to see", row(std::vector<float>(12, 5), 0.2f), 0, 0},
        {"a dashed line with a solid tick", {dashed(0, 100), stroke_line(40, 10, 45, 10)}, 26, 0xA0A0A0},
        {"a solid line over most of a dashed one", {dashed(0, 100), stroke_line(10, 10, 90, 10)}, 0, 0},
        {"a solid line with a dashed stretch", {stroke_line(0, 10, 100, 10), dashed(40, 60)}, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<segment> rules = rules_from_shapes(c.shapes);
        ASSERT_EQ(rules.size(), 1u) << c.name;
        EXPECT_EQ(rules[0].dash, c.dash) << c.name;
        EXPECT_EQ(rules[0].rgb, c.rgb) << c.name;
    }
}

TEST(RulesFromShapes, StrokesAndThinFills) {
    std::vector<shape> shapes = {
        stroke_line(0, 10, 50, 10),
        stroke_line(49, 10, 100, 10),              // two pieces of one rule
        filled_rect(0, 49.5f, 100, 50.5f),         // a thin bar is a rule
        filled_rect(10, 60, 90, 90),               // a block is not
        filled_rect(0, 70, 100, 70.5f, 0xFFFFFF),  // white rules draw nothing
        stroke_line(0, 0, 30, 40),                 // slanted
        stroke_line(20, 0, 20, 60),
    };
    std::vector<segment> rules = rules_from_shapes(shapes);
    int h = 0, v = 0;
    for (const segment& s : rules) {
        if (s.horizontal()) {
            h++;
            EXPECT_FLOAT_EQ(s.x0, 0);
            EXPECT_FLOAT_EQ(s.x1, 100);
        } else
            v++;
    }
    EXPECT_EQ(h, 2);
    EXPECT_EQ(v, 1);
}

// `n` square dots `size` wide, `pitch` apart from (x, y) rightwards or
// downwards, each a fill of its own.
std::vector<shape> dot_row(float x, float y, int n, float size, float pitch, bool down = false) {
    std::vector<shape> out;
    for (int i = 0; i < n; i++) {
        const float at = float(i) * pitch;
        out.push_back(down ? filled_rect(x, y + at, x + size, y + at + size)
                           : filled_rect(x + at, y, x + at + size, y + size));
    }
    return out;
}

// One path of `n` round dots 2 points wide, 4 apart, along y.
shape circle_path(float x, float y, int n) {
    shape s;
    s.fill = true;
    for (int i = 0; i < n; i++) {
        const float cx = x + 4 * float(i) + 1, cy = y + 1;
        path_cmd m{path_op::move, {cx + 1, cy}};
        s.cmds.push_back(m);
        const float q[4][6] = {{cx + 1, cy + 0.55f, cx + 0.55f, cy + 1, cx, cy + 1},
                               {cx - 0.55f, cy + 1, cx - 1, cy + 0.55f, cx - 1, cy},
                               {cx - 1, cy - 0.55f, cx - 0.55f, cy - 1, cx, cy - 1},
                               {cx + 0.55f, cy - 1, cx + 1, cy - 0.55f, cx + 1, cy}};
        for (const auto& c : q) {
            path_cmd k{path_op::curve, {}};
            std::copy(c, c + 6, k.p);
            s.cmds.push_back(k);
        }
        s.cmds.push_back(path_cmd{path_op::close, {}});
    }
    s.box = {x, y, x + 4 * float(n - 1) + 2, y + 2};
    return s;
}

// A rule painted dot by dot is one dotted stroke in the dots' place in the
// painting order; rows of dots that are a pattern, a solid line drawn in
// pieces, bullets down a list and a few dots stay as they are.
TEST(JoinDottedRules, DotsInARowAreOneDottedStroke) {
    auto cat = [](std::vector<shape> a, const std::vector<shape>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<shape> joint = dot_row(50, 100, 10, 1.5f, 3);
    // Where two cells' borders meet: a piece cut longer, set closer.
    joint.push_back(filled_rect(78.5f, 100, 80.5f, 101.5f));
    joint = cat(joint, dot_row(81.2f, 100, 10, 1.5f, 3));
    const struct {
        const char* name;
        std::vector<shape> shapes;
        size_t strokes;  // dotted strokes made
        rect box;        // the first one's
    } cases[] = {
        {"a row", dot_row(50, 100, 20, 1.5f, 3), 1, {50, 100, 108.5f, 101.5f}},
        {"a column", dot_row(50, 100, 20, 1, 2, true), 1, {50, 100, 51, 139}},
        {"one path of circles", {circle_path(50, 100, 12)}, 1, {50, 100, 96, 102}},
        {"across a joint", joint, 1, {50, 100, 109.7f, 101.5f}},
        {"a pattern of rows",
         cat(cat(dot_row(50, 100, 20, 1.5f, 3), dot_row(50, 103, 20, 1.5f, 3)),
             dot_row(50, 106, 20, 1.5f, 3)),
         0,
         {}},
        {"touching pieces", dot_row(50, 100, 20, 1.5f, 1.5f), 0, {}},
        {"bullets down a list", dot_row(50, 100, 8, 3, 14, true), 0, {}},
        {"too few", dot_row(50, 100, 5, 1.5f, 3), 0, {}},
        {"of two colours",
         cat(dot_row(50, 100, 3, 1.5f, 3),
             [] {
                 std::vector<shape> red = dot_row(59, 100, 3, 1.5f, 3);
                 for (shape& s : red) s.fill_rgb = 0xFF0000;
                 return red;
             }()),
         0,
         {}},
    };
    for (const auto& c : cases) {
        std::vector<shape> shapes = {filled_rect(0, 0, 200, 40, 0xEEEEEE)};  // painted first
        shapes.insert(shapes.end(), c.shapes.begin(), c.shapes.end());
        shapes.push_back(filled_rect(0, 150, 200, 190, 0xDDDDDD));  // painted last
        const size_t before = shapes.size();
        join_dotted_rules(shapes);
        size_t strokes = 0;
        for (const shape& s : shapes) strokes += s.stroke ? 1 : 0;
        EXPECT_EQ(strokes, c.strokes) << c.name;
        if (c.strokes == 0) {
            EXPECT_EQ(shapes.size(), before) << c.name;
            continue;
        }
        ASSERT_EQ(shapes.size(), 2 + c.strokes) << c.name;
        const shape& line = shapes[1];
        EXPECT_EQ(shapes[0].fill_rgb, 0xEEEEEEu) << c.name;
        EXPECT_EQ(shapes.back().fill_rgb, 0xDDDDDDu) << c.name;
        EXPECT_EQ(line.dash, 2) << c.name;
        EXPECT_FALSE(line.fill) << c.name;
        EXPECT_NEAR(line.box.x0, c.box.x0, 0.01f) << c.name;
        EXPECT_NEAR(line.box.y0, c.box.y0, 0.01f) << c.name;
        EXPECT_NEAR(line.box.x1, c.box.x1, 0.01f) << c.name;
        EXPECT_NEAR(line.box.y1, c.box.y1, 0.01f) << c.name;
        // The rules finder takes it as one rule.
        EXPECT_EQ(rules_from_shapes({line}).size(), 1u) << c.name;
    }
}

// Square bullets set as close as a dotted rule's dots, each before a line
// of its own, are a list's bullets: they stay, for the list to find them.
// The same dots before one line, or none, are a rule.
TEST(JoinDottedRules, BulletsLeadingLinesStay) {
    std::vector<text_line> items, one;
    for (int i = 0; i < 8; i++) items.push_back(make_line(U"Item text", 58, 104 + 11.0f * float(i)));
    one.push_back(make_line(U"A line beside the dots", 58, 104));
    const struct {
        const char* name;
        std::vector<text_line> lines;
        size_t strokes;
    } cases[] = {{"a line each", items, 0}, {"one line", one, 1}, {"no lines", {}, 1}};
    for (const auto& c : cases) {
        std::vector<shape> shapes = dot_row(50, 100, 8, 3, 11, true);
        join_dotted_rules(shapes, c.lines);
        size_t strokes = 0;
        for (const shape& s : shapes) strokes += s.stroke ? 1 : 0;
        EXPECT_EQ(strokes, c.strokes) << c.name;
        EXPECT_EQ(shapes.size(), c.strokes ? 1u : 8u) << c.name;
    }
}

std::vector<segment> grid_rules(const std::vector<float>& xs, const std::vector<float>& ys) {
    std::vector<segment> rules;
    for (float y : ys) rules.push_back({xs.front(), y, xs.back(), y, 1, 0});
    for (float x : xs) rules.push_back({x, ys.front(), x, ys.back(), 1, 0});
    return rules;
}

TEST(TablesFromRules, GridWithSpans) {
    // Three columns, three rows; the top row has one cell over all columns
    // (its inner vertical rules start below it), and the middle cell of the
    // left column spans two rows.
    std::vector<segment> rules = {
        {0, 0, 300, 0, 1, 0}, {0, 20, 300, 20, 1, 0},  {100, 40, 300, 40, 1, 0}, {0, 60, 300, 60, 1, 0},
        {0, 0, 0, 60, 1, 0},  {300, 0, 300, 60, 1, 0}, {100, 20, 100, 60, 1, 0}, {200, 20, 200, 60, 1, 0},
    };
    std::vector<table> tables = tables_from_rules(rules);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.rows(), 3);
    EXPECT_EQ(t.cols(), 3);
    ASSERT_EQ(t.cells.size(), 6u);
    EXPECT_EQ(t.cells[0].col_span, 3);
    EXPECT_EQ(t.cells[1].row, 1);
    EXPECT_EQ(t.cells[1].row_span, 2);
    // Cells come row by row, left to right.
    for (size_t i = 1; i < t.cells.size(); i++) {
        bool ordered = t.cells[i - 1].row < t.cells[i].row ||
                       (t.cells[i - 1].row == t.cells[i].row && t.cells[i - 1].col < t.cells[i].col);
        EXPECT_TRUE(ordered) << i;
    }
}

// A knockout draw of four framed on its left: names on the lines at 20,
// 40, 60 and 80, pairs joined at x = 100, the semi-finals' lines at 30 and
// 70 joined at x = 200. The semi-finals' cell beside the white between the
// first round's two connectors parts at their ends, so its side is drawn
// where they are and nowhere else; a side drawn all along keeps it whole.
TEST(TablesFromRules, ACellPartsWhereItsSideHasAGap) {
    const std::vector<segment> draw = {
        {0, 20, 100, 20, 1, 0},   {0, 40, 100, 40, 1, 0},   {0, 60, 100, 60, 1, 0},
        {0, 80, 100, 80, 1, 0},   {100, 30, 200, 30, 1, 0}, {100, 70, 200, 70, 1, 0},
        {200, 50, 300, 50, 1, 0}, {200, 30, 200, 70, 1, 0}, {0, 20, 0, 80, 1, 0},
    };
    struct {
        const char* name;
        std::vector<segment> joins;  // at x = 100
        float y0, y1;                // of the cell holding (150, 50)
    } cases[] = {
        {"connectors above and below a gap", {{100, 20, 100, 40, 1, 0}, {100, 60, 100, 80, 1, 0}}, 40, 60},
        {"a side drawn all along", {{100, 20, 100, 80, 1, 0}}, 30, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<segment> rules = draw;
        rules.insert(rules.end(), c.joins.begin(), c.joins.end());
        const std::vector<table> tables = tables_from_rules(rules);
        ASSERT_EQ(tables.size(), 1u);
        const auto cell =
            std::find_if(tables[0].cells.begin(), tables[0].cells.end(), [](const table_cell& k) {
                return k.box.x0 < 150 && k.box.x1 > 150 && k.box.y0 < 50 && k.box.y1 > 50;
            });
        ASSERT_NE(cell, tables[0].cells.end());
        EXPECT_NEAR(cell->box.y0, c.y0, 1);
        EXPECT_NEAR(cell->box.y1, c.y1, 1);
    }
}

TEST(TablesFromRules, FramesAndLoneRulesAreNoTables) {
    EXPECT_TRUE(tables_from_rules(grid_rules({0, 100}, {0, 50})).empty());  // a frame: one cell
    EXPECT_TRUE(tables_from_rules({{0, 0, 100, 0, 1, 0}, {0, 20, 100, 20, 1, 0}}).empty());
    EXPECT_EQ(tables_from_rules(grid_rules({0, 50, 100}, {0, 20, 40})).size(), 1u);
}

// Rules that run past a grid's outermost rules close it there (a table
// leaving its top undrawn), inner rules and sides alike; sides alone that
// run on while the grid's inner rules stop at it are rules between the
// page's columns, a table in one of them standing on them: the grid ends
// at its own rules.
TEST(TablesFromRules, SidesRunningOnCloseTheGridOnlyWithItsInnerRules) {
    // Rules besides a grid x 100..300, y 100..160, a column bound at 200.
    struct test_case {
        const char* name;
        float top, foot;
        int rows;
        std::vector<segment> extra;
    };
    const test_case cases[] = {
        {"column rules on its sides", 100, 160, 2, {{100, 30, 100, 230, 1, 0}, {300, 30, 300, 230, 1, 0}}},
        {"every rule runs up",
         70,
         160,
         3,
         {{100, 70, 100, 100, 1, 0}, {200, 70, 200, 100, 1, 0}, {300, 70, 300, 100, 1, 0}}},
    };
    for (const test_case& c : cases) {
        std::vector<segment> rules = grid_rules({100, 200, 300}, {100, 130, 160});
        rules.insert(rules.end(), c.extra.begin(), c.extra.end());
        const std::vector<table> tables = tables_from_rules(rules);
        ASSERT_EQ(tables.size(), 1u) << c.name;
        EXPECT_NEAR(tables[0].box.y0, c.top, 1) << c.name;
        EXPECT_NEAR(tables[0].box.y1, c.foot, 1) << c.name;
        EXPECT_EQ(tables[0].rows(), c.rows) << c.name;
    }
    // A grid of sides only runs on with them.
    std::vector<segment> rules = grid_rules({100, 300}, {100, 130, 160});
    rules.push_back({100, 60, 100, 100, 1, 0});
    rules.push_back({300, 60, 300, 100, 1, 0});
    const std::vector<table> tables = tables_from_rules(rules);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].box.y0, 60, 1);
}

// Rules that close a frame's corners run on over its sides' width, or over
// the white of a double frame to its outer line: they end at the sides, no
// sliver of a column or row (a certificate's border, a heavy grid). Rules
// running on a column's width past a side still leave it undrawn.
TEST(TablesFromRules, RulesClosingCornersEndAtTheSides) {
    auto box = [](float x0, float y0, float x1, float y1, float w, float over) {
        return std::vector<segment>{{x0 - over, y0, x1 + over, y0, w, 0},
                                    {x0 - over, y1, x1 + over, y1, w, 0},
                                    {x0, y0 - over, x0, y1 + over, w, 0},
                                    {x1, y0 - over, x1, y1 + over, w, 0}};
    };
    auto join = [](std::vector<segment> a, const std::vector<segment>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<segment> heavy_grid = grid_rules({0, 100, 200, 300}, {0, 30, 60});
    for (segment& r : heavy_grid) {
        r.width = 3;
        (r.horizontal() ? r.x0 : r.y0) -= 2.5f;
        (r.horizontal() ? r.x1 : r.y1) += 2.5f;
    }
    std::vector<segment> run_on = grid_rules({0, 100, 200}, {0, 30, 60});
    for (segment& r : run_on)
        if (r.horizontal()) r.x1 += 20;
    struct test_case {
        const char* name;
        std::vector<segment> rules;
        int cols;  // 0: no table
    };
    const test_case cases[] = {
        {"heavy frame", box(100, 100, 300, 200, 4.5f, 2.25f), 0},
        {"double frame", join(box(100, 100, 300, 200, 1.5f, 0.75f), box(103, 103, 297, 197, 1.5f, 0.75f)), 0},
        {"double frame, inner line run on to the outer",
         join(box(100, 100, 300, 200, 4.5f, 2.25f), box(105.6f, 105.6f, 294.4f, 194.4f, 2.25f, 3.35f)), 0},
        {"heavy grid", heavy_grid, 3},
        {"rules run on past a side", run_on, 3},
    };
    for (const test_case& c : cases) {
        const std::vector<table> tables = tables_from_rules(c.rules);
        if (c.cols == 0) {
            EXPECT_TRUE(tables.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(tables.size(), 1u) << c.name;
        EXPECT_EQ(tables[0].cols(), c.cols) << c.name;
        EXPECT_EQ(tables[0].rows(), 2) << c.name;
    }
}

// A form's frame round small boxes of its own: a legend set into the
// frame's top edge (the edge stops at its sides) and a field box that a
// notes column's side rule runs through stay drawings, so that the frame
// is one cell and no table; a small box divided into cells (a date's
// boxes) and a one-row grid stay tables.
TEST(TablesFromRules, FieldBoxesInAFrameMakeNoGrid) {
    auto box = [](float x0, float y0, float x1, float y1) {
        return std::vector<segment>{
            {x0, y0, x1, y0, 1, 0}, {x0, y1, x1, y1, 1, 0}, {x0, y0, x0, y1, 1, 0}, {x1, y0, x1, y1, 1, 0}};
    };
    auto join = [](std::vector<segment> a, const std::vector<segment>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<segment> sides = {
        {50, 220, 550, 220, 1, 0}, {50, 100, 50, 220, 1, 0}, {550, 100, 550, 220, 1, 0}};
    const std::vector<segment> top = {{50, 100, 550, 100, 1, 0}};
    struct {
        const char* name;
        std::vector<segment> rules;
        size_t tables;
    } cases[] = {
        {"a legend in the frame's top edge",
         join(join(sides, {{50, 100, 58, 100, 1, 0}, {222, 100, 550, 100, 1, 0}}), box(58, 93, 222, 107)), 0},
        {"a field box a side rule runs through",
         join(join(join(sides, top), box(333, 121, 400, 137)), {{393, 106, 393, 191, 2, 0}}), 0},
        {"a small box divided into cells",
         join(join(box(60, 120, 150, 140), top), {{90, 120, 90, 140, 1, 0}, {120, 120, 120, 140, 1, 0}}), 1},
        {"a one-row grid", grid_rules({60, 150, 250}, {120, 140}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tables_from_rules(without_field_boxes(c.rules)).size(), c.tables);
    }
}

// A box with short rules out of its sides (a chip's pins): set apart by
// nothing but their ends, they make no grid of empty cells; labels beyond
// their free ends leave them stubs. A table whose outer sides go undrawn
// holds text between its rules, which keep it a table; so do rules that a
// rule crosses. A lone rule out of a side is no run of stubs: it stays.
TEST(TablesFromRules, StubsOutOfABoxMakeNoGrid) {
    auto pins = [](float x0, float x1, int n) {
        std::vector<segment> r;
        for (int i = 0; i < n; i++) r.push_back({x0, 15.0f + 20 * float(i), x1, 15.0f + 20 * float(i), 1, 0});
        return r;
    };
    struct {
        const char* name;
        std::vector<segment> extra;
        std::vector<text_line> lines;
        bool table;
    } cases[] = {
        {"pins both sides, labels beyond them",
         [&] {
             std::vector<segment> r = pins(70, 100, 4);
             for (const segment& s : pins(200, 230, 4)) r.push_back(s);
             return r;
         }(),
         {make_line(U"1 IN", 40, 18), make_line(U"8 OUT", 235, 18), make_line(U"CHIP", 130, 40)},
         false},
        {"pins one side", pins(70, 100, 3), {make_line(U"1 IN", 40, 18)}, false},
        {"a table open at its left, text between the rules",
         pins(20, 100, 4),
         {make_line(U"Gain", 30, 28)},
         true},
        {"rules a rule crosses",
         [&] {
             std::vector<segment> r = pins(70, 100, 4);
             r.push_back({85, 15, 85, 75, 1, 0});
             return r;
         }(),
         {},
         true},
        {"a lone rule out of a side", pins(70, 100, 1), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<segment> rules = grid_rules({100, 200}, {0, 80});
        rules.insert(rules.end(), c.extra.begin(), c.extra.end());
        std::vector<rect> strips;
        const std::vector<segment> kept = without_stubs(rules, c.lines, &strips);
        const std::vector<table> tables = tables_from_rules(kept);
        EXPECT_EQ(!tables.empty(), c.table);
        EXPECT_EQ(kept.size() == rules.size(), strips.empty());
        for (const rect& r : strips) EXPECT_TRUE(r.x1 <= 100.5f || r.x0 >= 199.5f) << r.x0 << " " << r.x1;
    }
}

// Two columns that set their lines each on its own pitch part into rows
// at the baselines of both: a line of 11 points in a row 5 points tall,
// the cells of its column over and under it empty, takes the one under it
// (its letters reach farther there), and the row no longer grows to it;
// with text or a rule under it, it takes the one over it. Rules round it,
// or a row a little less tall than the line's em, keep the rows as they
// are, unless the line's baseline stands under that row.
TEST(SpanLinesOverRows, ALineTallerThanItsRowTakesTheEmptyCellItReachesInto) {
    const struct {
        const char* name;
        std::vector<float> row_y, rules;
        bool text_under;
        int row, span;  // the row and the span of the cell holding the line
    } cases[] = {
        {"thin row", {80, 94, 99, 120}, {}, false, 1, 2},
        {"text under it", {80, 94, 99, 120}, {}, true, 0, 2},
        {"ruled under it", {80, 94, 99, 120}, {99}, false, 0, 2},
        {"ruled round it", {80, 94, 99, 120}, {94, 99}, false, 1, 1},
        {"a little short", {80, 92.5f, 101.5f, 120}, {}, false, 1, 1},
        {"a little short, its baseline under it", {80, 90.5f, 99, 120}, {}, false, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table t;
        t.col_x = {0, 200, 400};
        t.row_y = c.row_y;
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 2; k++) {
                table_cell cell;
                cell.row = r;
                cell.col = k;
                cell.box = {t.col_x[size_t(k)], t.row_y[size_t(r)], t.col_x[size_t(k) + 1],
                            t.row_y[size_t(r) + 1]};
                t.cells.push_back(cell);
            }
        t.box = {0, c.row_y.front(), 400, c.row_y.back()};
        for (float y : c.rules) t.borders.push_back({0, y, 200, y});
        // The line's middle in the second row; the other column's line
        // in its first row, which is tall enough.
        std::vector<text_line> lines = {make_line(U"K / 14", 10, 100, 11), make_line(U"Ticket", 210, 90, 11)};
        if (c.text_under) lines.push_back(make_line(U"under", 10, 116));
        span_lines_over_rows(t, lines);
        const auto held = std::find_if(t.cells.begin(), t.cells.end(), [&](const table_cell& x) {
            return x.col == 0 && x.box.y0 <= 96.7f && x.box.y1 >= 96.7f;
        });
        ASSERT_NE(held, t.cells.end());
        EXPECT_EQ(held->row, c.row);
        EXPECT_EQ(held->row_span, c.span);
        EXPECT_EQ(t.cells.size(), size_t(7 - c.span));
    }
}

// A grid with ruled columns and one unruled body row: rows of figures are
// cut apart; wrapped text in a row stays one row, and so do headings
// wrapped over as many lines in every column (no figures among them).
// A table drawn with rules across only, with a row of column heads over
// its top rule: heads over every column but the first (the years over key
// figures), or over every column, make the table's first row; a caption
// over the first column, or a lone head, stays out of it.
TEST(TablesFromHrules, ColumnHeadsOverTheTopRuleJoinTheTable) {
    struct {
        const char* name;
        std::vector<std::pair<const char32_t*, float>> heads;  // text and x over the top rule
        int rows;
    } cases[] = {
        {"years over the figures", {{U"2024", 160}, {U"2025", 230}, {U"2026", 300}}, 5},
        {"a caption over the first column", {{U"Table 1", 55}}, 4},
        {"a lone head", {{U"2024", 160}}, 4},
        {"heads over every column", {{U"Item", 55}, {U"2024", 160}, {U"2025", 230}, {U"2026", 300}}, 5},
    };
    for (const auto& c : cases) {
        std::vector<segment> rules;
        for (float y : {100.0f, 115.0f, 130.0f, 145.0f, 160.0f}) rules.push_back({50, y, 350, y, 0.5f, 0});
        std::vector<text_line> lines;
        for (const auto& [text, x] : c.heads) lines.push_back(make_line(text, x, 97));
        for (int r = 0; r < 4; r++) {
            float base = 111 + 15 * float(r);
            lines.push_back(make_line(U"Revenue", 55, base));
            for (float x : {160.0f, 230.0f, 300.0f}) lines.push_back(make_line(U"12.5", x, base));
        }
        std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        ASSERT_EQ(tables.size(), 1u) << c.name;
        EXPECT_EQ(tables[0].rows(), c.rows) << c.name;
        EXPECT_EQ(tables[0].box.y0 < 100, c.rows == 5) << c.name;
    }
}

// A sheet's table ruled under every row, its totals row under the last
// rule across: a rule over the figures and a double rule under them, not
// across the label's column. The totals row is the table's last, the
// double rule its foot. An empty answer's line beside a label under the
// table (a form's field) adds no row.
TEST(TablesFromHrules, ATotalsRowRuledUnderItsFiguresOnly) {
    struct {
        const char* name;
        bool figures;  // the row under the table holds figures under its rule
        int rows;
    } cases[] = {{"a totals row", true, 5}, {"an answer's line", false, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<segment> rules;
        for (float y : {100.0f, 115.0f, 130.0f, 145.0f, 160.0f}) rules.push_back({50, y, 350, y, 0.5f, 0});
        for (float y : {175.0f, 177.5f}) rules.push_back({150, y, 340, y, 0.5f, 0});
        std::vector<text_line> lines;
        for (int r = 0; r < 4; r++) {
            const float base = 111 + 15 * float(r);
            lines.push_back(make_line(U"Revenue", 55, base));
            for (float x : {160.0f, 230.0f, 300.0f}) lines.push_back(make_line(U"12.5", x, base));
        }
        lines.push_back(make_line(U"Total", 55, 171));
        if (c.figures)
            for (float x : {160.0f, 230.0f, 300.0f}) lines.push_back(make_line(U"50.0", x, 171));
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].rows(), c.rows);
        EXPECT_EQ(tables[0].box.y1, c.figures ? 177.5f : 160.0f);
    }
}

// A rating grid ruled under every row: statements down the left, a row
// of drawn circles or boxes in each, under a row of column heads over the
// top rule. The marks fill their columns as words do: the grid is a table
// of the heads' columns, one row to each statement and one for the heads.
// Without marks the statements alone make no table.
TEST(TablesFromHrules, RowsOfDrawnMarksUnderColumnHeads) {
    struct {
        const char* name;
        float size;  // of a mark, points; 0 for none
        int cols, rows;
    } cases[] = {
        {"circles", 10, 4, 5},
        {"boxes", 8, 4, 5},
        {"no marks", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<segment> rules;
        for (float y : {100.0f, 120.0f, 140.0f, 160.0f, 180.0f}) rules.push_back({50, y, 450, y, 0.5f, 0});
        std::vector<text_line> lines;
        for (const auto& [text, x] : std::vector<std::pair<const char32_t*, float>>{
                 {U"Statement", 55}, {U"Agree", 255}, {U"Neutral", 325}, {U"Disagree", 395}})
            lines.push_back(make_line(text, x, 97));
        std::vector<rect> marks;
        for (int r = 0; r < 4; r++) {
            const float base = 114 + 20 * float(r);
            lines.push_back(make_line(r % 2 ? U"The staff are helpful." : U"The hours suit me.", 55, base));
            if (c.size > 0)
                for (float x : {270.0f, 345.0f, 415.0f})
                    marks.push_back({x, base - 8, x + c.size, base - 8 + c.size});
        }
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800, marks);
        if (c.cols == 0) {
            EXPECT_TRUE(tables.empty());
            continue;
        }
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].cols(), c.cols);
        EXPECT_EQ(tables[0].rows(), c.rows);
        EXPECT_LT(tables[0].box.y0, 100);
        // Each mark stands inside one column.
        for (const rect& m : marks)
            EXPECT_EQ(std::count_if(tables[0].col_x.begin(), tables[0].col_x.end(),
                                    [&](float x) { return x > m.x0 && x < m.x1; }),
                      0);
    }
}

// A head row ruled under only, over figures set flush right: heads
// centred over their columns stand apart from the figures, across the
// middle of the white between the figures' columns. The boundaries move
// to the heads' sides within that white, and the row joins the table;
// a head that would then share a column with another stays out.
TEST(TablesFromHrules, HeadsCentredOverFiguresSetFlushRight) {
    struct {
        const char* name;
        float density_x;  // where the last head starts
        int rows;
    } cases[] = {
        {"each head over its column", 330, 5},
        {"a head over two columns", 290, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<segment> rules = {{50, 100, 410, 100, 0.5f, 0}, {50, 160, 410, 160, 0.5f, 0}};
        std::vector<text_line> lines = {make_line(U"Region", 55, 97), make_line(U"Population", 150, 97),
                                        make_line(U"Area", 250, 97), make_line(U"Density", c.density_x, 97)};
        for (int r = 0; r < 4; r++) {
            const float base = 111 + 15 * float(r);
            lines.push_back(make_line(U"Revenue", 55, base));
            lines.push_back(make_line(U"1,204,500", 155, base));
            lines.push_back(make_line(U"8,120", 275, base));
            lines.push_back(make_line(U"148", 385, base));
        }
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].rows(), c.rows);
        EXPECT_EQ(tables[0].cols(), 4);
    }
}

// Heads over a top rule, the last two a column gap apart in one column of
// the rows (a list's "Value EUR" and "Note" where no row or one has a
// note): the second head names a column of its own, the note in it where
// one lines up under it. A value running on under both heads keeps them
// in one column.
TEST(TablesFromHrules, AHeadNamesAColumnFewRowsFill) {
    const struct {
        const char* name;
        int note_row;          // the row holding "reorder" under "Note", or -1
        const char32_t* row0;  // the first row's value
        int cols;
    } cases[] = {
        {"no row with a note", -1, U"272.39", 4},
        {"a note under its head", 2, U"272.39", 4},
        {"a value running on under both heads", -1, U"272.39/net", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<segment> rules;
        for (float y : {100.0f, 115.0f, 130.0f, 145.0f, 160.0f}) rules.push_back({50, y, 360, y, 0.5f, 0});
        std::vector<text_line> lines = {make_line(U"Item", 55, 97), make_line(U"Qty", 150, 97),
                                        make_line(U"Value EUR", 230, 97), make_line(U"Note", 285, 97)};
        for (int r = 0; r < 4; r++) {
            const float base = 111 + 15 * float(r);
            lines.push_back(make_line(U"Revenue", 55, base));
            lines.push_back(make_line(U"12", 155, base));
            lines.push_back(make_line(r == 0 ? c.row0 : U"272.39", 245, base));
            if (r == c.note_row) lines.push_back(make_line(U"reorder", 285, base));
        }
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].rows(), 5);
        ASSERT_EQ(tables[0].cols(), c.cols);
        if (c.cols == 4) EXPECT_NEAR(tables[0].col_x[3], 280, 1);
    }
}

// Two comment cards printed on one page, each between a top and a foot
// rule of one extent, a dashed cut line across the page between them: no
// table runs over the cut line from one card into the other (read as one,
// the cut line's label went under both cards). Without the cut line the
// rules still make a table.
TEST(TablesFromHrules, NoTableRunsOverACutLineAcrossThePage) {
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut line" : "no cut line");
        std::vector<segment> rules;
        std::vector<text_line> lines;
        for (float top : {36.0f, 426.0f}) {
            rules.push_back({64, top, 548, top, 0.5f, 0});
            rules.push_back({64, top + 330, 548, top + 330, 0.5f, 0});
            for (int r = 0; r < 12; r++) {
                const float base = top + 30 + 24 * float(r);
                lines.push_back(make_line(U"Food quality", 74, base));
                for (float x : {280.0f, 345.0f, 410.0f, 475.0f}) lines.push_back(make_line(U"Good", x, base));
            }
        }
        if (cut) rules.push_back({20, 396, 592, 396, 0.5f, 0});
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 792);
        ASSERT_FALSE(tables.empty());
        if (cut)
            for (const table& t : tables) EXPECT_TRUE(t.box.y1 <= 396 || t.box.y0 >= 396);
    }
}

// A head of two words ("Unit price") that a bound between the columns
// cuts near its first word's end: the bound moves to the head's side as a
// whole, not into the space between its words, which would split the head
// over two columns.
TEST(TablesFromHrules, AHeadOfTwoWordsMovesItsBoundAsAWhole) {
    const std::vector<segment> rules = {{50, 100, 360, 100, 0.5f, 0}, {50, 160, 360, 160, 0.5f, 0}};
    std::vector<text_line> lines = {make_line(U"Item", 55, 97), make_line(U"Qty", 185, 97),
                                    make_line(U"Unit price", 237, 97)};
    for (int r = 0; r < 4; r++) {
        const float base = 111 + 15 * float(r);
        lines.push_back(make_line(U"Revenue", 55, base));
        lines.push_back(make_line(U"12", 190, base));
        lines.push_back(make_line(U"8.25", 300, base));
    }
    const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows(), 5);
    ASSERT_EQ(tables[0].cols(), 3);
    EXPECT_GT(tables[0].col_x[2], 200);
    EXPECT_LT(tables[0].col_x[2], 237);
}

// Figures in large type (a poster's table), their decimal points lined up
// down each column: a point is as wide as a column gap there, but it parts
// no figure into two columns.
TEST(TablesFromHrules, DecimalPointsInLargeTypePartNoColumn) {
    std::vector<segment> rules;
    for (float y : {100.0f, 130.0f, 160.0f, 190.0f, 220.0f}) rules.push_back({50, y, 520, y, 1, 0});
    std::vector<text_line> lines;
    for (int r = 0; r < 4; r++) {
        const float base = 122 + 30 * float(r);
        lines.push_back(make_line(U"Random", 55, base, 22));
        lines.push_back(make_line(U"71.2", 250, base, 22));
        lines.push_back(make_line(U"0.682", 400, base, 22));
    }
    const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows(), 4);
    EXPECT_EQ(tables[0].cols(), 3);
}

// A bank statement: a rule under the letterhead over the address, then a
// rule under every row of transactions, more of them than a table between
// rules may take: the table starts at the first rule under the address
// (whose lines cross its columns), goes on as far as its rows keep their
// columns, and money in, which one row holds, is a column of its own.
TEST(TablesFromHrules, AStatementsRowsUnderALetterheadRule) {
    std::vector<segment> rules = {{50, 60, 350, 60, 2, 0}};
    std::vector<text_line> lines;
    for (int r = 0; r < 4; r++)
        lines.push_back(make_line(U"Ms Jane Example, 14 Orchard Lane", 55, 72 + 10.0f * float(r)));
    constexpr int kRows = 35;
    for (int r = 0; r <= kRows; r++)
        rules.push_back({50, 120 + 15.0f * float(r), 350, 120 + 15.0f * float(r), 0.5f, 0});
    for (int r = 0; r < kRows; r++) {
        const float base = 131 + 15.0f * float(r);
        lines.push_back(make_line(U"01 Mar", 55, base));
        lines.push_back(make_line(U"Card payment", 100, base));
        lines.push_back(make_line(r == 7 ? U"99.00" : U"12.50", r == 7 ? 250 : 200, base));
        lines.push_back(make_line(U"1,234.56", 300, base));
    }
    std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].box.y0, 120, 1);
    EXPECT_NEAR(tables[0].box.y1, 120 + 15 * kRows, 1);
    EXPECT_EQ(tables[0].rows(), kRows);
    EXPECT_EQ(tables[0].cols(), 5);
}

// A letterhead's rule over the address and a summary of two columns a
// side, then a statement's rows ruled at their feet, the head rule under
// the column heads the first: the summary's lines and the heads read as a
// table of more columns than all the rows down to the last rule do, yet
// the head rule closes no table of them. The rows start at it, the heads
// their first row (taken into the table over them, both drew the rule).
TEST(TablesFromHrules, HeadsOverAStatementsHeadRuleUnderALetterheadRule) {
    std::vector<segment> rules = {{50, 60, 450, 60, 2, 0}};
    std::vector<text_line> lines;
    for (int r = 0; r < 3; r++) lines.push_back(make_line(U"Ms Jane Example", 55, 75 + 10.0f * float(r)));
    for (int r = 0; r < 4; r++) {
        const float base = 120 + 11.0f * float(r);
        lines.push_back(make_line(U"Previous balance", 55, base));
        lines.push_back(make_line(U"1,284.19", 185, base));
        lines.push_back(make_line(U"Payment due by", 245, base));
        lines.push_back(make_line(U"7 May 2026", 395, base));
    }
    const float head = 180;
    lines.push_back(make_line(U"Date", 55, head));
    lines.push_back(make_line(U"Posted", 110, head));
    lines.push_back(make_line(U"Details", 190, head));
    lines.push_back(make_line(U"Amount", 410, head));
    constexpr int kRows = 8;
    for (int r = 0; r <= kRows; r++)
        rules.push_back({50, 184 + 13.0f * float(r), 450, 184 + 13.0f * float(r), 0.5f, 0});
    for (int r = 0; r < kRows; r++) {
        const float base = 194 + 13.0f * float(r);
        lines.push_back(make_line(U"14 Mar", 55, base));
        lines.push_back(make_line(U"15 Mar", 110, base));
        lines.push_back(make_line(U"CARD PAYMENT", 190, base));
        lines.push_back(make_line(U"12.50", 415, base));
    }
    const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(tables[0].box.y0, head - 6);
    EXPECT_GT(tables[0].box.y0, 150);
    EXPECT_EQ(tables[0].rows(), kRows + 1);
    EXPECT_EQ(tables[0].cols(), 4);
}

// A stock list ruled under every row, taller than a table between rules
// may be: it goes on to its last rule while the rows further down keep its
// columns, also where they add one (a note beside a row there, in white
// the rows over it leave) or part two columns a little off where the rows
// over them do (a longer description). Rows whose words cross its bounds
// keep other columns: the table ends over them.
TEST(TablesFromHrules, ATallListGoesOnWhereRowsFurtherDownAddAColumn) {
    constexpr int kRows = 30, kLater = 26;  // rows from kLater on are past the tallest table
    const struct {
        const char* name;
        const char32_t* later_description;
        const char32_t* note;  // in row kRows - 3
        bool whole;            // the table ends at the last rule
        int cols;
    } cases[] = {
        {"a note far down", U"Hex bolt", U"reorder", true, 4},
        {"a note and a longer description far down", U"Hex bolt M8x40 DIN", U"reorder", true, 4},
        {"rows far down across the bounds", U"Hex bolt M8x40 DIN 933 zinc plated", U"", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<segment> rules;
        for (int r = 0; r <= kRows; r++)
            rules.push_back({50, 100 + 15.0f * float(r), 350, 100 + 15.0f * float(r), 0.5f, 0});
        std::vector<text_line> lines;
        for (int r = 0; r < kRows; r++) {
            const float base = 111 + 15.0f * float(r);
            lines.push_back(make_line(U"10035", 55, base));
            lines.push_back(make_line(r >= kLater ? c.later_description : U"Wing nut", 100, base));
            lines.push_back(make_line(U"23.65", 230, base));
            if (r == kRows - 3 && *c.note) lines.push_back(make_line(c.note, 290, base));
        }
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 600);
        ASSERT_GE(tables.size(), 1u);
        EXPECT_EQ(tables[0].box.y1 > 100 + 15 * kRows - 1, c.whole);
        EXPECT_EQ(tables[0].cols(), c.cols);
    }
}

// An invoice's line items ruled under every row only, under a row of
// column heads (set on a band, no rule over them), then the totals and the
// terms, then a footer's rule of the same extent over the company's
// details: the table is the heads and the items, ending at the last rule
// under them, with all its columns; the footer's rule, whose rows keep
// fewer columns, closes no table. Nor does it where the terms are one note
// set a little left of the items' text under rows enough for a line to
// cross their columns: the white left of the items' text holds no column
// of its own, and the columns kept across the note are not the items'.
TEST(TablesFromHrules, LineItemsRuledUnderEveryRowOverAFooterRule) {
    struct case_t {
        const char* name;
        bool footer;
        int items;
        float first_x, totals_x, terms_x;
        std::vector<float> terms;  // below the last rule
    };
    for (const case_t& c : {case_t{"terms, a footer rule", true, 4, 55, 240, 65, {56, 68, 80}},
                            case_t{"terms, no footer rule", false, 4, 55, 240, 65, {56, 68, 80}},
                            case_t{"a note left of the items, a footer rule", true, 8, 57, 230, 50, {56}}}) {
        SCOPED_TRACE(c.name);
        std::vector<segment> rules;
        for (int r = 0; r < c.items; r++)
            rules.push_back({50, 130 + 18.0f * float(r), 350, 130 + 18.0f * float(r), 0.5f, 0});
        const float last = rules.back().y0;
        std::vector<text_line> lines = {make_line(U"#", c.first_x, 108), make_line(U"Description", 75, 108),
                                        make_line(U"Qty", 200, 108), make_line(U"Unit price", 240, 108),
                                        make_line(U"Amount", 310, 108)};
        for (int r = 0; r < c.items; r++) {
            const float base = 126 + 18.0f * float(r);
            lines.push_back(make_line(std::u32string(1, char32_t(U'1' + r)), c.first_x, base));
            lines.push_back(make_line(U"Steel widget", 75, base));
            lines.push_back(make_line(U"120", 200, base));
            lines.push_back(make_line(U"4.50", 250, base));
            lines.push_back(make_line(U"540.00", 310, base));
        }
        for (float base : {last + 16, last + 30}) {
            lines.push_back(make_line(U"Subtotal", c.totals_x, base));
            lines.push_back(make_line(U"1,511.00", 310, base));
        }
        for (float base : c.terms)
            lines.push_back(make_line(U"1. Payment is due within 30 days.", c.terms_x, last + base));
        if (c.footer) rules.push_back({50, last + 106, 350, last + 106, 0.5f, 0});
        for (float base : {last + 118, last + 128}) {
            lines.push_back(make_line(U"Acme Widgets Ltd", 55, base, 7));
            lines.push_back(make_line(U"Bank: Harbour", 155, base, 7));
            lines.push_back(make_line(U"Tel +44 117", 255, base, 7));
        }
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_LT(tables[0].box.y0, 100);
        EXPECT_NEAR(tables[0].box.y1, last, 1);
        EXPECT_EQ(tables[0].rows(), c.items + 1);
        EXPECT_EQ(tables[0].cols(), 5);
    }
}

// A web page's table head over a ruled grid: heads on grounds of one
// colour tiling two rows, a quarter's head over its two columns' heads,
// "Region" and "Channel" down both rows. The grounds are the head's
// cells, spanning as drawn; with one of them missing the band is no head.
TEST(TablesFromRules, HeadsOnGroundsSpanningRowsAndColumnsOverAGrid) {
    const std::vector<rect> grounds = {{50, 60, 120, 100},
                                       {120, 60, 200, 100},
                                       {200, 60, 400, 80},
                                       {200, 80, 300, 100},
                                       {300, 80, 400, 100}};
    std::vector<text_line> lines = {make_line(U"Region", 55, 84), make_line(U"Channel", 125, 84),
                                    make_line(U"Q1 2025", 270, 74), make_line(U"Units", 230, 94),
                                    make_line(U"Revenue", 320, 94)};
    for (int r = 0; r < 3; r++) {
        const float base = 114 + 20.0f * float(r);
        lines.push_back(make_line(U"North", 55, base));
        lines.push_back(make_line(U"Web shop", 125, base));
        lines.push_back(make_line(U"3,120", 260, base));
        lines.push_back(make_line(U"412,880.00", 340, base));
    }
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "the grounds tile the band" : "one ground missing");
        std::vector<shape> shapes;
        for (size_t k = 0; k < grounds.size(); k++)
            if (whole || k != 1) shapes.push_back(cornered_box(grounds[k], 0x1F4E79));
        std::vector<table> tables =
            tables_from_rules(grid_rules({50, 120, 200, 300, 400}, {100, 120, 140, 160}));
        ASSERT_EQ(tables.size(), 1u);
        take_head_row_over_grid(lines, shapes, tables[0], tables);
        const table& t = tables[0];
        EXPECT_FLOAT_EQ(t.box.y0, whole ? 60 : 100);
        EXPECT_EQ(t.rows(), whole ? 5 : 3);
        if (!whole) continue;
        ASSERT_EQ(t.cells.size(), 5u + 12u);
        const table_cell &region = t.cells[0], &quarter = t.cells[2];
        EXPECT_EQ(region.row_span, 2);
        EXPECT_EQ(region.col_span, 1);
        EXPECT_EQ(quarter.col, 2);
        EXPECT_EQ(quarter.col_span, 2);
        EXPECT_EQ(quarter.row_span, 1);
        EXPECT_EQ(t.cells[5].row, 2);  // the grid's first row under them
    }
}

// A task list ruled under every row, its first row's cells wrapping and a
// name in it set a column gap apart ("S.  Novak"): that one row, ruled off
// under it, would read as a table of more columns than the whole list
// keeps, yet its columns hold one row's words each. The list is one table
// down to its last rule.
TEST(TablesFromHrules, AWrappedFirstRowClosesNoTableOfItsOwn) {
    std::vector<segment> rules = {{50, 100, 420, 100, 0.5f, 0}, {50, 128, 420, 128, 0.5f, 0}};
    std::vector<text_line> lines = {make_line(U"T-02", 55, 111),
                                    make_line(U"Information design and", 85, 111),
                                    make_line(U"S.", 230, 111),
                                    make_line(U"Novak", 248, 111),
                                    make_line(U"Agreed with the board", 300, 111),
                                    make_line(U"navigation", 85, 123),
                                    make_line(U"after two rounds.", 300, 123)};
    for (int r = 0; r < 4; r++) {
        const float base = 139 + 14.0f * float(r);
        lines.push_back(make_line(U"T-03", 55, base));
        lines.push_back(make_line(U"Visual design", 85, base));
        lines.push_back(make_line(U"Ann Ruiz", 230, base));
        lines.push_back(make_line(U"Approved.", 300, base));
        rules.push_back({50, base + 3, 420, base + 3, 0.5f, 0});
    }
    const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].box.y0, 100, 1);
    EXPECT_NEAR(tables[0].box.y1, rules.back().y0, 1);
    EXPECT_EQ(tables[0].cols(), 4);
}

// Two tables side by side, each ruled across under every row at the same
// heights as the other: each is a table of its own (the left one no longer
// takes the right one's rules with its own).
TEST(TablesFromHrules, TablesSideBySideOnRulesAtOneHeight) {
    std::vector<segment> rules;
    std::vector<text_line> lines;
    for (float x0 : {30.0f, 310.0f}) {
        for (int r = 0; r <= 5; r++)
            rules.push_back({x0, 250 + 18.0f * float(r), x0 + 250, 250 + 18.0f * float(r), 0.5f, 0});
        for (int r = 0; r < 5; r++) {
            lines.push_back(make_line(U"Maximum head", x0 + 4, 263 + 18.0f * float(r)));
            lines.push_back(make_line(U"6.2 m", x0 + 140, 263 + 18.0f * float(r)));
        }
    }
    std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
    ASSERT_EQ(tables.size(), 2u);
    for (size_t k = 0; k < 2; k++) {
        EXPECT_EQ(tables[k].rows(), 5) << k;
        EXPECT_EQ(tables[k].cols(), 2) << k;
    }
    EXPECT_LT(tables[0].box.x1, tables[1].box.x0);
}

// A web page's table printed by a browser: its head row ruled over and
// under, its rows parted by white space alone, each of several lines with
// its short cells set in the middle of the row beside the tallest cell's
// lines, and the rule under it too far down for a table between rules, or
// on a later page. Each band of lines is one row, ending at that rule; a
// paragraph under the head is no row of it.
TEST(TablesFromHrules, RowsPartedByWhiteUnderARuledHead) {
    struct {
        const char* name;
        bool rows_under, foot;
        int rows;
        float y1;
    } cases[] = {
        {"rows and a rule under them", true, true, 4, 275},
        {"rows running to the page's foot", true, false, 4, 267},
        {"a paragraph under the head", false, false, 3, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<segment> rules = {{50, 100, 350, 100, 0.5f, 0}, {50, 130, 350, 130, 0.5f, 0}};
        if (c.foot) rules.push_back({50, 275, 350, 275, 0.5f, 0});
        std::vector<text_line> lines = {make_line(U"Operating", 55, 112), make_line(U"System", 55, 126),
                                        make_line(U"Versions", 150, 119), make_line(U"Support", 250, 112),
                                        make_line(U"Type", 250, 126)};
        for (float top : {134.0f, 181.0f, 228.0f}) {
            if (!c.rows_under) {
                lines.push_back(make_line(U"The table below lists every platform we build on.", 55, top + 8));
                continue;
            }
            for (float down : {8.0f, 22.0f, 36.0f}) lines.push_back(make_line(U"kernel", 150, top + down));
            lines.push_back(make_line(U"Linux", 55, top + 22));
            lines.push_back(make_line(U"Tier 1", 250, top + 15));
            lines.push_back(make_line(U"Tier 2", 250, top + 29));
        }
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 250);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].rows(), c.rows);
        EXPECT_EQ(tables[0].cols(), 3);
        EXPECT_NEAR(tables[0].box.y1, c.y1, 1);
    }
}

// A form's section framed round rows of labels over field boxes: the
// boxes' tops and bottoms are the boxes' own, no borders of the table the
// frame makes (they would run on across its cells, through the boxes);
// the frame's top and bottom stay its borders.
TEST(TablesFromHrules, FieldBoxesInAFrameAreNoBorders) {
    std::vector<segment> rules = {{50, 100, 550, 100, 1, 0},
                                  {50, 220, 550, 220, 1, 0},
                                  {50, 100, 50, 220, 1, 0},
                                  {550, 100, 550, 220, 1, 0}};
    auto add_box = [&](float x0, float y0, float x1, float y1) {
        rules.push_back({x0, y0, x1, y0, 0.75f, 0});
        rules.push_back({x0, y1, x1, y1, 0.75f, 0});
        rules.push_back({x0, y0, x0, y1, 0.75f, 0});
        rules.push_back({x1, y0, x1, y1, 0.75f, 0});
    };
    std::vector<text_line> lines;
    for (const float top : {110.0f, 160.0f}) {
        lines.push_back(make_line(U"Last name", 60, top + 8, 8));
        lines.push_back(make_line(U"First name", 260, top + 8, 8));
        lines.push_back(make_line(U"Nakamura", 64, top + 22));
        lines.push_back(make_line(U"Kenji", 264, top + 22));
        add_box(60, top + 11, 210, top + 26);
        add_box(260, top + 11, 350, top + 26);
    }
    const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
    ASSERT_EQ(tables.size(), 1u);
    std::vector<float> ys;
    for (const segment& b : tables[0].borders)
        if (b.horizontal()) ys.push_back(b.y0);
    EXPECT_EQ(ys, (std::vector<float>{100, 220}));
}

// Three sections of a form stacked a little apart, each a box of the same
// width round two rows of labels in two columns: each box is a table of
// its own, while the same rules without sides, or a box round rules
// across, still make one table over them all.
TEST(TablesFromHrules, StackedBoxesAreTablesOfTheirOwn) {
    const std::vector<std::pair<float, float>> boxes = {{100, 160}, {175, 235}, {250, 310}};
    struct {
        const char* name;
        bool sides;   // each box's sides drawn
        bool framed;  // one box round all three instead
        size_t tables;
    } cases[] = {
        {"boxes a little apart", true, false, 3},
        {"rules across only", false, false, 1},
        {"one box round rules across", false, true, 1},
    };
    for (const auto& c : cases) {
        std::vector<segment> rules;
        std::vector<text_line> lines;
        for (const auto& [top, foot] : boxes) {
            rules.push_back({50, top, 350, top, 1, 0});
            rules.push_back({50, foot, 350, foot, 1, 0});
            if (c.sides) rules.insert(rules.end(), {{50, top, 50, foot, 1, 0}, {350, top, 350, foot, 1, 0}});
            for (float base : {top + 20, top + 45}) {
                lines.push_back(make_line(U"Surname", 60, base));
                lines.push_back(make_line(U"Given names", 200, base));
            }
        }
        if (c.framed) rules.insert(rules.end(), {{50, 100, 50, 310, 1, 0}, {350, 100, 350, 310, 1, 0}});
        std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        ASSERT_EQ(tables.size(), c.tables) << c.name;
        for (size_t k = 0; k < tables.size(); k++) {
            const float top = boxes[k].first, foot = c.tables == 1 ? boxes.back().second : boxes[k].second;
            EXPECT_NEAR(tables[k].box.y0, top, 1) << c.name;
            EXPECT_NEAR(tables[k].box.y1, foot, 1) << c.name;
        }
    }
}

// A handout's slides, each framed in a box wider than the slide's own
// rules (a rule over each slide's foot, its rows over it): no table runs
// on from one frame into the next. Sides out past the rules that close no
// box (a page's margin rules beside them) keep the rules one table.
TEST(TablesFromHrules, RulesInsideWiderFramesStayInTheirFrame) {
    const std::vector<std::pair<float, float>> boxes = {{100, 160}, {200, 260}, {300, 360}};
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed frames" : "sides only");
        std::vector<segment> rules;
        std::vector<text_line> lines;
        for (const auto& [top, foot] : boxes) {
            rules.push_back({50, foot, 350, foot, 1, 0});
            rules.insert(rules.end(),
                         {{30, top - 10, 30, foot + 10, 1, 0}, {370, top - 10, 370, foot + 10, 1, 0}});
            if (closed)
                rules.insert(rules.end(),
                             {{30, top - 10, 370, top - 10, 1, 0}, {30, foot + 10, 370, foot + 10, 1, 0}});
            lines.push_back(make_line(U"Where the sales would come from", 60, top + 12));
            if (top == boxes.back().first)
                for (float base : {top + 25, top + 37, top + 49}) {
                    lines.push_back(make_line(U"Revenue", 60, base));
                    lines.push_back(make_line(U"2026", 200, base));
                    lines.push_back(make_line(U"2027", 300, base));
                }
        }
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        const bool across = std::any_of(tables.begin(), tables.end(), [&](const table& t) {
            return t.box.y0 < boxes[0].second + 1 && t.box.y1 > boxes[1].second - 1;
        });
        EXPECT_EQ(across, !closed);
    }
}

// Two tables ruled alike (a rule over and under the head, one under the
// last row), one over the other: with a paragraph of running text between
// them each is a table of its own and the paragraph stays text; with
// nothing between, the rules of one extent make one table over both.
TEST(TablesFromHrules, RunningTextBetweenTwoTablesRuledAlike) {
    for (const bool paragraph : {true, false}) {
        SCOPED_TRACE(paragraph);
        std::vector<segment> rules;
        std::vector<text_line> lines;
        for (const float top : {100.0f, 320.0f}) {
            // A head row and ten rows of figures: enough rows for a line or
            // two across the columns (a heading over them) to pass.
            for (const float y : {top, top + 15, top + 180}) rules.push_back({50, y, 350, y, 0.5f, 0});
            lines.push_back(make_line(U"Item", 55, top + 11));
            for (const float x : {160.0f, 230.0f, 300.0f}) lines.push_back(make_line(U"2024", x, top + 11));
            for (int r = 0; r < 10; r++) {
                const float base = top + 30 + 15.0f * float(r);
                lines.push_back(make_line(U"Revenue", 55, base));
                for (const float x : {160.0f, 230.0f, 300.0f}) lines.push_back(make_line(U"12.5", x, base));
            }
        }
        if (paragraph)
            for (const float base : {295.0f, 307.0f})
                lines.push_back(make_line(U"running text of the report goes on across the page", 55, base));
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        ASSERT_EQ(tables.size(), paragraph ? 2u : 1u);
        EXPECT_NEAR(tables[0].box.y0, 100, 1);
        EXPECT_NEAR(tables[0].box.y1, paragraph ? 280 : 500, 1);
    }
}

// A statement whose subtotal rules stand over its figures only: the rows
// between them go on past the rules' ends with labels and notes on the
// same baselines, so the rules part columns of a wider table and make no
// table of the figures alone. Rules across the labels too, or lines beside
// only two of the rows (an address beside two ruled rows), still do. Two
// ruled rows (a last subtotal and the total) each labelled on its left, a
// label however long, make none either, if the rules hold figures only.
TEST(TablesFromHrules, RulesOverTheFiguresOnlyMakeNoTableOfThem) {
    const char32_t* total = U"Total comprehensive income for the year";
    struct {
        const char* name;
        float rule_x0;   // where the rules start
        int rows;        // rows between the rules
        int label_rows;  // rows with a label left of the figures
        const char32_t* label;
        const char32_t* value;
        size_t tables;
    } cases[] = {
        {"labels beside every row", 250, 5, 5, U"Cost of sales", U"(7,310)", 0},
        {"labels beside most rows", 250, 5, 3, U"Cost of sales", U"(7,310)", 0},
        {"rules across the labels", 50, 5, 5, U"Cost of sales", U"(7,310)", 1},
        {"two lines beside", 250, 5, 2, U"Cost of sales", U"(7,310)", 1},
        {"subtotal and total, both labelled", 250, 2, 2, total, U"(7,310)", 0},
        {"two ruled rows, one labelled", 250, 2, 1, total, U"(7,310)", 1},
        {"two ruled rows of words", 250, 2, 2, total, U"Paid", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<segment> rules;
        for (const float y : {100.0f, 180.0f}) rules.push_back({c.rule_x0, y, 400, y, 0.5f, 0});
        std::vector<text_line> lines;
        for (int r = 0; r < c.rows; r++) {
            const float base = 111 + 15.0f * float(r);
            if (r < c.label_rows) lines.push_back(make_line(c.label, 40, base));
            lines.push_back(make_line(c.value, 280, base));
            lines.push_back(make_line(U"6,845", 350, base));
        }
        EXPECT_EQ(tables_from_hrules(rules, lines, {}, 800).size(), c.tables);
    }
}

// A sidebar's short lines beside the running text under a framed box, on
// its baselines by chance, say nothing of the table ruled under each row
// further down: the box's rule heads no table, so the table's rules stay
// its own. The same lines beside the table's rows still leave its rules
// to a wider table.
TEST(TablesFromHrules, ASidebarBesideRunningTextLeavesTheTableUnderIt) {
    for (const bool beside_rows : {false, true}) {
        SCOPED_TRACE(beside_rows);
        std::vector<segment> rules = {{200, 100, 500, 100, 0.75f, 0},
                                      {200, 150, 500, 150, 0.75f, 0},
                                      {200, 100, 200, 150, 0.75f, 0},
                                      {500, 100, 500, 150, 0.75f, 0}};
        for (const float y : {220.0f, 240.0f, 260.0f, 280.0f}) rules.push_back({200, y, 500, y, 0.75f, 0});
        std::vector<text_line> lines = {make_line(U"Policy decision: the rate is held.", 210, 128)};
        for (const float base : {170.0f, 184.0f, 198.0f})
            lines.push_back(make_line(U"running text of the brief goes on across the column", 200, base));
        lines.push_back(make_line(U"Measure", 204, 215));
        lines.push_back(make_line(U"2025", 460, 215));
        for (const float base : {235.0f, 255.0f, 275.0f}) {
            lines.push_back(make_line(U"Prices", 204, base));
            lines.push_back(make_line(U"3.2", 470, base));
        }
        for (const float base :
             beside_rows ? std::vector<float>{235, 255, 275} : std::vector<float>{170, 184, 198, 215})
            lines.push_back(make_line(U"2.4%", 20, base));
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        ASSERT_EQ(tables.size(), beside_rows ? 0u : 1u);
        if (beside_rows) continue;
        EXPECT_NEAR(tables[0].box.y0, 220, 1);
        EXPECT_NEAR(tables[0].box.y1, 280, 1);
        EXPECT_EQ(tables[0].cols(), 2);
    }
}

// Answer lines under an exam's questions: rules of one extent, a line's
// height or two apart, some with nothing written between them. A question
// and its marks between two of them is a line of text, no table's row. A
// ruled table that leaves one row blank among many is still a table.
TEST(TablesFromHrules, AnswerLinesUnderQuestionsMakeNoTable) {
    struct {
        const char* name;
        std::vector<float> rules;  // heights of rules from x 60 to 500
        std::vector<float> rows;   // baselines of a question and its marks
        size_t tables;
    } cases[] = {
        {"answer lines", {100, 140, 160, 200, 240}, {134, 194, 234}, 0},
        {"a table with a blank row", {100, 120, 140, 160, 180, 200, 220}, {116, 136, 156, 196, 216}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<segment> rules;
        for (const float y : c.rules) rules.push_back({60, y, 500, y, 0.5f, 0});
        std::vector<text_line> lines;
        for (const float base : c.rows) {
            lines.push_back(make_line(U"(a) Suggest one way to make it more accurate.", 62, base));
            lines.push_back(make_line(U"[2 marks]", 450, base));
        }
        EXPECT_EQ(tables_from_hrules(rules, lines, {}, 800).size(), c.tables);
    }
}

// A menu's dishes between the rules under two headings: each dish's dot
// leader runs up to its price, the white left of the prices (the dots are
// no words) no column gap; a dish's note under it keeps the rows uneven.
// Leaders set dot by dot (a browser's print) are as much the dish's line
// as leaders set in it: neither makes a table, or its bound would cut each
// leader in two cells. A statistics table's leaders end short of its
// figures' columns, or reach only the first of them: its bounds stay. So
// do a matrix's, whose three dots in a row are an ellipsis.
TEST(TablesFromHrules, DotLeadersUpToThePricesMakeNoTable) {
    struct {
        const char* name;
        float dots_end;  // where the last dot of each leader ends
        bool apart;      // each dot a line of its own
        bool wide;       // a column of figures at 205 too
        size_t tables;
        bool ellipsis = false;  // three dots only, across the white
    } cases[] = {
        {"leaders dot by dot up to the prices", 244, true, false, 0},
        {"leaders in the dish's line", 244, false, false, 0},
        {"leaders short of the figures", 185, true, true, 1},
        {"leaders up to the first figures", 200, true, true, 1},
        {"an ellipsis in each row", 0, true, false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<segment> rules = {{50, 100, 280, 100, 0.75f, 0}, {50, 220, 280, 220, 0.75f, 0}};
        std::vector<text_line> lines;
        const std::u32string dishes[] = {U"Bruschetta", U"Burrata", U"Olive marinate", U"Carpaccio di manzo",
                                         U"Zuppa"};
        for (int r = 0; r < 5; r++) {
            const float base = 115 + 22.0f * float(r);
            const float label_end = 55 + 5.0f * float(dishes[r].size());
            // Dots a dot and a space apart (5 points each at size 10) from
            // a space after the label to dots_end.
            std::u32string in_line = dishes[r] + U" ";
            for (float x = c.ellipsis ? 185 : label_end + 5; c.ellipsis ? x < 200 : x + 5 <= c.dots_end;
                 x += 7) {
                if (c.apart)
                    lines.push_back(make_line(U".", x, base));
                else
                    in_line += U". ";
            }
            lines.push_back(make_line(c.apart ? dishes[r] : in_line, 55, base));
            lines.push_back(make_line(U"6.50", 250, base));
            if (c.wide) lines.push_back(make_line(U"12.5", 205, base));
            if (r % 2 == 0) lines.push_back(make_line(U"tomato, basil", 55, base + 10, 8));
        }
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        ASSERT_EQ(tables.size(), c.tables);
        if (c.tables) EXPECT_EQ(tables[0].cols(), c.wide ? 3 : 2);
    }
}

// A menu's column as a browser prints it: a rule under each heading, each
// leader's dots drawn one by one from the price leftwards. Neither the
// rules nor the dots' alignment make a table of the dishes (its bound
// would cut each leader in two cells): each dish reads whole, up to its
// price, in a line of its own.
TEST(FindTables, AMenusLeadersUnderHeadingRulesStayItsLines) {
    std::string ink;
    auto text = [&](float x, float y, const std::string& s) {
        ink += "BT /F1 11 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
    };
    const char* heads[] = {"ANTIPASTI", "PRIMI"};
    const char* dishes[] = {"Bruschetta", "Burrata", "Olive marinate", "Carpaccio di manzo"};
    const float x0 = 57, x1 = 282;
    float y = 700;
    for (const char* head : heads) {
        text(x0, y, head);
        ink += "0.75 w " + std::to_string(x0) + " " + std::to_string(y - 5) + " m " + std::to_string(x1) +
               " " + std::to_string(y - 5) + " l S\n";
        y -= 20;
        for (int d = 0; d < 4; d++, y -= 16) {
            const std::string dish = dishes[d];
            text(x0, y, dish);
            // On one grid for every row, each dot with its space, up to
            // the dish (Helvetica's letters are about half the size wide).
            for (float x = x1 - 30; x > x0 + 6.0f * float(dish.size()) + 4; x -= 7) text(x, y, ". ");
            text(x1 - 21, y, "6.50");
            if (d % 2 == 0) {
                y -= 12;
                text(x0, y, "tomato, basil, garlic");
            }
        }
        y -= 10;
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.pages[0].tables.empty());
    const std::string dump = dump_of(doc);
    for (const char* dish : dishes) {
        const std::regex whole(std::string("\"") + dish + "[^\"]*6\\.50");
        EXPECT_EQ(
            std::distance(std::sregex_iterator(dump.begin(), dump.end(), whole), std::sregex_iterator()), 2)
            << dish << "\n"
            << dump;
    }
}

// Which column bounds the leaders cross: all of them, or each column of a
// price list set side by side (a gutter no leader crosses between them),
// make a price list of it. A column of figures beside the leaders, or a
// gutter with no leader on one side, keeps the table.
TEST(LeadersInEveryColumn, OnlyColumnsEachWithItsLeaderMakeAPriceList) {
    const struct {
        const char* name;
        std::vector<bool> crossed;
        bool list;
    } cases[] = {
        {"no bounds", {}, false},
        {"one column's leader", {true}, true},
        {"two columns side by side", {true, false, true}, true},
        {"three columns side by side", {true, false, true, false, true}, true},
        {"a column's item cut too", {true, true, false, true}, true},
        {"a column of figures after the prices", {true, false}, false},
        {"a column of names before the leaders", {false, true}, false},
        {"two gutters side by side", {true, false, false, true}, false},
        {"no leader across", {false, false}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(leaders_in_every_column(c.crossed), c.list) << c.name;
}

// A price list set in two columns, each row of both on one baseline: each
// item's dot leader runs up to its price, a gutter between the columns.
// Neither the rows' alignment nor a rule under each column's heading makes
// one table of both (it would cut each leader in two cells): each item
// reads whole, up to its price, in its own column of the page.
TEST(FindTables, APriceListsTwoColumnsSideBySideStayTheirLines) {
    const char* items[2][6] = {
        {"M3 hex bolt", "M4 hex bolt", "M5 hex bolt 16 mm", "M6 hex bolt", "M8 hex bolt 40 mm",
         "M10 hex bolt"},
        {"M3 hex nut", "M4 flat washer", "M6 nyloc nut", "Wood screw 4 x 40", "Wall plug",
         "Cable tie 200 mm"},
    };
    const struct {
        const char* name;
        bool apart;  // each dot drawn by itself
        bool ruled;  // a heading over each column, a rule under it
    } cases[] = {
        {"each leader one run of dots", false, false},
        {"leaders dot by dot", true, false},
        {"a rule under each column's heading", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink;
        auto text = [&](float x, float y, const std::string& s) {
            ink += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
        };
        for (int col = 0; col < 2; col++) {
            const float x0 = 50 + 280.0f * float(col), x1 = x0 + 240;
            float y = 700;
            if (c.ruled) {
                text(x0, y, col ? "NUTS AND WASHERS" : "BOLTS");
                ink += "0.75 w " + std::to_string(x0) + " " + std::to_string(y - 5) + " m " +
                       std::to_string(x1) + " " + std::to_string(y - 5) + " l S\n";
                y -= 20;
            }
            for (int r = 0; r < 6; r++, y -= 15) {
                const std::string item = items[col][r];
                // Dots on one grid for every row, from the price leftwards
                // to past the item (Helvetica's letters about half the
                // size wide).
                const float from = x0 + 5.5f * float(item.size()) + 6;
                std::string leader;
                float x = x1 - 25;
                for (; x > from; x -= 5.56f)
                    if (c.apart)
                        text(x, y, ".");
                    else
                        leader += ". ";
                text(x0, y, item);
                // The leader's last dot just before the price, whose
                // figures fill the column to its right side.
                if (!c.apart) text(x + 5.56f, y, leader);
                text(x1 - 20, y, std::to_string(r + 1) + "." + std::to_string(10 * col + 5));
            }
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_TRUE(doc.pages[0].tables.empty());
        const std::string dump = dump_of(doc);
        size_t at = 0;
        bool whole_so_far = true;
        for (int col = 0; col < 2; col++)
            for (int r = 0; r < 6 && whole_so_far; r++) {
                // Whole, in one paragraph, in the order of its column.
                const std::string price = std::to_string(r + 1) + "\\." + std::to_string(10 * col + 5);
                const std::regex whole("\"[^\"]*" + std::string(items[col][r]) + R"((\\x09|[ .])*)" + price +
                                       R"((\\x06)?\\r")");
                std::smatch m;
                const std::string rest = dump.substr(at);
                whole_so_far = std::regex_search(rest, m, whole);
                if (!whole_so_far) {
                    ADD_FAILURE() << items[col][r] << "\n" << dump;
                    break;
                }
                at += size_t(m.position(0)) + 1;
            }
    }
}

TEST(SplitUnruledRows, BodyRowsAreCutAtBaselines) {
    struct {
        const char* name;
        int lines[3];  // lines in each of the three columns of the body row
        int rows;      // rows afterwards
        const char32_t* text = U"12.5";
    } cases[] = {
        {"figures", {4, 4, 4}, 5},
        {"wrapped text", {5, 2, 1}, 2},
        {"a heading over two lines", {2, 2, 2}, 2},
        {"headings over three lines", {3, 3, 3}, 2, U"Total"},
    };
    for (const auto& c : cases) {
        std::vector<table> tables = tables_from_rules(grid_rules({0, 100, 200, 300}, {0, 20, 120}));
        ASSERT_EQ(tables.size(), 1u);
        std::vector<text_line> lines;
        for (int col = 0; col < 3; col++)
            for (int k = 0; k < c.lines[col]; k++)
                lines.push_back(make_line(c.text, 10 + 100 * float(col), 35 + 12 * float(k)));
        split_unruled_rows(tables[0], lines);
        EXPECT_EQ(tables[0].rows(), c.rows) << c.name;
        EXPECT_EQ(tables[0].cells.size(), size_t(3 * c.rows)) << c.name;
    }
}

// Boxes of lines that share baselines with the boxes beside them: a sheet
// of price tags in ruled boxes (each one's name, price and small print, of
// sizes far apart), and a sheet of labels the white alone sets apart (its
// rows the bands of labels, each a block of address lines). Each box is
// one cell, not rows of figures.
TEST(SplitUnruledRows, BlocksOfLinesStayOneCellEach) {
    struct line_at {
        const char32_t* text;
        float size, base;
    };
    const std::vector<line_at> tag = {{U"Basmati Rice", 13, 15},
                                      {U"2 kg bag", 9, 27},
                                      {U"$6.99", 34, 62},
                                      {U"0.35 / 100 g", 8, 74},
                                      {U"SKU 40478", 7, 84}};
    const std::vector<line_at> label = {{U"Jonas Greaves", 10, 30},
                                        {U"1245 Riverside", 10, 42},
                                        {U"Apt 31A", 10, 54},
                                        {U"Tacoma 98402", 10, 66}};
    struct {
        const char* what;
        const std::vector<line_at>& lines;
        bool ruled;
    } cases[] = {{"price tags", tag, true}, {"labels", label, false}};
    for (const auto& c : cases) {
        std::vector<table> tables = tables_from_rules(grid_rules({0, 100, 200, 300}, {0, 100, 200}));
        ASSERT_EQ(tables.size(), 1u);
        if (!c.ruled) tables[0].borders.clear();
        std::vector<text_line> lines;
        for (int row = 0; row < 2; row++)
            for (int col = 0; col < 3; col++)
                for (const line_at& l : c.lines)
                    lines.push_back(
                        make_line(l.text, 5 + 100 * float(col), 100 * float(row) + l.base, l.size));
        split_unruled_rows(tables[0], lines);
        EXPECT_EQ(tables[0].rows(), 2) << c.what;
        EXPECT_EQ(tables[0].cells.size(), 6u) << c.what;
    }
}

// A body row of figures under groups' labels ("3-year-olds" over "Head
// Start", "Control"): each label and each row of figures takes a row; a
// label that wraps onto its figures' line stays with them.
TEST(SplitUnruledRows, GroupLabelsOverRowsOfFiguresTakeRowsOfTheirOwn) {
    struct {
        const char* name;
        std::vector<std::vector<const char32_t*>> lines;  // per baseline, per column
        int rows;
    } cases[] = {
        {"grouped",
         {{U"Younger"},
          {U"Head", U"85.1%", U"14.9%"},
          {U"Control", U"17.3%", U"82.7%"},
          {U"Older"},
          {U"Head", U"79.8%", U"20.2%"},
          {U"Control", U"13.9%", U"86.1%"}},
         7},
        {"wrapped", {{U"Murder and"}, {U"manslaughter", U"10.0", U"9.1"}, {U"Rape", U"17.5", U"14.9"}}, 2},
    };
    for (const auto& c : cases) {
        std::vector<table> tables = tables_from_rules(grid_rules({0, 100, 200, 300}, {0, 20, 120}));
        ASSERT_EQ(tables.size(), 1u);
        std::vector<text_line> lines;
        for (size_t k = 0; k < c.lines.size(); k++)
            for (size_t col = 0; col < c.lines[k].size(); col++)
                lines.push_back(make_line(c.lines[k][col], 10 + 100 * float(col), 35 + 12 * float(k)));
        split_unruled_rows(tables[0], lines);
        EXPECT_EQ(tables[0].rows(), c.rows) << c.name;
    }
}

// Labels left of ruled figures where the rules leave the labels' side
// open: the drawn grid makes one cell of all the labels. Labels one to a
// row, on their figures' baselines, become one cell a row; a heading
// wrapped over rows beside other headings stays one cell.
TEST(SplitUnruledRows, LabelsBesideRuledRowsTakeTheirRows) {
    for (bool figures : {true, false}) {
        // Rows 14 points apart from y = 20; the rules between the rows
        // run over the figures' column only.
        std::vector<segment> rules = {{0, 20, 200, 20, 1, 0},
                                      {0, 76, 200, 76, 1, 0},
                                      {100, 20, 100, 76, 1, 0},
                                      {200, 20, 200, 76, 1, 0}};
        for (int r = 1; r < 4; r++) rules.push_back({100, 20 + 14 * float(r), 200, 20 + 14 * float(r), 1, 0});
        std::vector<table> tables = tables_from_rules(rules);
        ASSERT_EQ(tables.size(), 1u);
        table& t = tables[0];
        ASSERT_EQ(t.rows(), 4);
        ASSERT_EQ(t.cells.size(), 5u);  // the labels' cell over all four rows
        std::vector<text_line> lines;
        const char32_t* labels[] = {U"Salaries", U"Rent", U"Travel", U"Postage"};
        for (int r = 0; r < 4; r++) {
            lines.push_back(make_line(labels[r], 10, 31 + 14 * float(r)));
            lines.push_back(make_line(figures ? U"1,200" : U"Both", 150, 31 + 14 * float(r)));
        }
        split_unruled_rows(t, lines);
        EXPECT_EQ(t.rows(), 4) << figures;
        EXPECT_EQ(t.cells.size(), figures ? 8u : 5u) << figures;
        for (const table_cell& c : t.cells) EXPECT_EQ(c.row_span, figures || c.col == 1 ? 1 : 4) << figures;
    }
}

// A banded table rules its columns apart on every other row only (and not
// on its head's ground): the plain rows come out of the grid as one cell
// across. A plain row whose text stands in the columns keeps them; a title
// across the row, and a label in one column, stay one cell.
TEST(SplitUnruledRows, PlainRowsOfABandedTableKeepItsColumns) {
    const std::vector<float> xs = {0, 100, 200, 300, 400}, ys = {0, 20, 40, 60, 80, 100};
    std::vector<segment> rules;
    for (float y : ys) rules.push_back({0, y, 400, y, 1, 0});
    for (float x : {0.0f, 400.0f}) rules.push_back({x, 0, x, 100, 1, 0});
    for (float x : {100.0f, 200.0f, 300.0f})
        for (float y : {20.0f, 60.0f}) rules.push_back({x, y, x, y + 20, 1, 0});
    std::vector<table> tables = tables_from_rules(rules);
    ASSERT_EQ(tables.size(), 1u);
    table& t = tables[0];
    ASSERT_EQ(t.cells.size(), 11u);  // rows 0, 2 and 4 one cell each
    std::vector<text_line> lines;
    lines.push_back(make_line(U"Equipment held and tested in the year 2025", 10, 15));  // across row 0
    const char32_t* rows[][4] = {{U"E1026", U"Desk fan", U"Hall", U"PASS"},
                                 {U"E1027", U"Toaster", U"Store", U"PASS"},
                                 {U"E1028", U"Heater", U"Office", U"FAIL"}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++)
            lines.push_back(make_line(rows[r][c], 10 + 100 * float(c), 35 + 20 * float(r)));
    lines.push_back(make_line(U"Total", 10, 95));  // row 4, its first column only
    split_unruled_rows(t, lines);
    std::vector<int> per_row(5, 0);
    for (const table_cell& c : t.cells) {
        per_row[size_t(c.row)]++;
        EXPECT_EQ(c.col_span, c.row == 0 || c.row == 4 ? 4 : 1) << c.row << " " << c.col;
    }
    EXPECT_EQ(per_row, (std::vector<int>{1, 4, 4, 4, 1}));
}

TEST(DistributeLine, LinesAreCutIntoCells) {
    std::vector<table> tables = tables_from_rules(grid_rules({0, 100, 200}, {0, 20, 40}));
    ASSERT_EQ(tables.size(), 1u);
    text_line l = make_line(U"left   right", 10, 15, 10);  // 'right' starts at x = 10 + 7 * 5 = 45
    l = make_line(U"aaaa", 10, 15);
    text_line r = make_line(U"bbbb", 110, 15);
    text_line both;
    both.baseline = 15;
    both.glyphs = l.glyphs;
    glyph sp = l.glyphs.back();
    sp.c = U' ';
    both.glyphs.push_back(sp);
    both.glyphs.insert(both.glyphs.end(), r.glyphs.begin(), r.glyphs.end());
    both.box = {10, l.box.y0, r.box.x1, l.box.y1};
    std::vector<std::vector<text_line>> per_cell;
    distribute_line(both, tables[0], per_cell);
    ASSERT_EQ(per_cell.size(), 4u);
    ASSERT_EQ(per_cell[0].size(), 1u);
    ASSERT_EQ(per_cell[1].size(), 1u);
    EXPECT_EQ(ascii(per_cell[0][0].text()), "aaaa");
    EXPECT_EQ(ascii(per_cell[1][0].text()), "bbbb");
    EXPECT_TRUE(per_cell[2].empty());

    // A line running on past the grid's side keeps its tail, in its row's
    // last cell.
    text_line past = make_line(U"cccc dd", 110, 35);
    for (glyph& g : past.glyphs)
        if (g.c == U'd') g.box = {g.box.x0 + 120, g.box.y0, g.box.x1 + 120, g.box.y1};
    per_cell.clear();
    distribute_line(past, tables[0], per_cell);
    std::string tail;
    for (const text_line& l : per_cell[3]) tail += ascii(l.text());
    EXPECT_EQ(tail, "cccc dd");
}

// A right-to-left row drawn as one line is put in reading order as a
// whole; each cell then reads on its own: a cell of figures, signs or
// Latin text as the page sets it, the Arabic name as read.
TEST(DistributeLine, RightToLeftRowsCellsReadOnTheirOwn) {
    std::vector<table> tables = tables_from_rules(grid_rules({0, 60, 120, 180}, {0, 20}));
    ASSERT_EQ(tables.size(), 1u);
    const std::u32string name = U"\u0634\u0645\u0633", drawn = U"\u0633\u0645\u0634";  // as read, as drawn
    for (const std::u32string& first : {U"+8%", U"8%+", U"-3%", U"(5)"}) {
        SCOPED_TRACE(ascii(first));
        text_line row = make_line(first, 10, 15);
        for (const text_line& p : {make_line(U"12,500", 70, 15), make_line(drawn, 130, 15)}) {
            row.glyphs.insert(row.glyphs.end(), p.glyphs.begin(), p.glyphs.end());
            row.box.add(p.box);
        }
        logical_order(row, true);
        std::vector<std::vector<text_line>> per_cell;
        distribute_line(row, tables[0], per_cell);
        ASSERT_EQ(per_cell.size(), 3u);
        const std::u32string want[] = {first, U"12,500", name};
        for (size_t k = 0; k < 3; k++) {
            ASSERT_EQ(per_cell[k].size(), 1u) << k;
            EXPECT_TRUE(per_cell[k][0].text() == want[k]) << k << ": " << ascii(per_cell[k][0].text());
        }
    }
}

// A ruled form whose middle column is one empty cell from the top row
// down (its left rule stops under the top row), beside a label cell over
// the other rows: a label that runs on past the label column, where no
// rule stands in its row, reads whole in one cell over both columns.
TEST(JoinCellsUnderText, ALabelRunningOverAnUnruledBoundaryStaysWhole) {
    struct {
        const char* label;
        const char* cell;  // the text of the label's cell, paragraphs apart by '|'
        int span;          // its columns
    } cases[] = {
        {"Salaries paid for the extra hours", "Salaries paid for the extra hours", 2},
        {"Salaries", "Wages|Salaries", 1},  // a label that fits leaves the grid as drawn
    };
    for (const auto& c : cases) {
        // Page space from the top, 400 x 200; the grid from x 50 to 350,
        // y 20 to 100, rows every 20 points in the right column.
        std::string ink = "1 w\n";
        auto rule = [&](float x0, float y0, float x1, float y1) {
            ink += std::to_string(x0) + " " + std::to_string(200 - y0) + " m " + std::to_string(x1) + " " +
                   std::to_string(200 - y1) + " l S\n";
        };
        rule(50, 20, 350, 20);
        rule(50, 100, 350, 100);
        rule(50, 40, 150, 40);
        for (float y : {40.0f, 60.0f, 80.0f}) rule(250, y, 350, y);
        rule(50, 20, 50, 100);
        rule(350, 20, 350, 100);
        rule(250, 20, 250, 100);
        rule(150, 20, 150, 40);
        auto text = [&](float x, float base, const std::string& s) {
            ink += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(200 - base) + " Td (" + s +
                   ") Tj ET\n";
        };
        text(55, 34, "Line");
        text(55, 54, "Wages");
        text(55, 74, c.label);
        for (float base : {34.0f, 54.0f, 74.0f, 94.0f}) text(300, base, "12");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "400 200", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_EQ(doc.pages[0].tables.size(), 1u) << c.label;
        int found = 0;
        for (const table_cell& cell : doc.pages[0].tables[0].cells) {
            std::string s;
            for (const paragraph& p : cell.paragraphs) s += (s.empty() ? "" : "|") + ascii(joined_glyphs(p));
            if (s.find("Salaries") == std::string::npos) {
                EXPECT_EQ(s.find("hours"), std::string::npos) << s;
                continue;
            }
            found++;
            EXPECT_EQ(s, c.cell);
            EXPECT_EQ(cell.col, 0);
            EXPECT_EQ(cell.col_span, c.span) << c.label;
        }
        EXPECT_EQ(found, 1) << c.label;
    }
}

// A contents list whose titles each stand in a drawn box (links' boxes
// printed into the page), the boxes overlapping one another and the
// sections' numbers outside theirs: the boxes make a grid, but the titles'
// leaders and page numbers run on past it, so it is no table, and no title
// or page number is lost.
TEST(FindTables, BoxesAroundTitlesOfRunningLinesAreNoTable) {
    struct entry {
        bool sub;
        const char *number, *title;
    };
    const entry entries[] = {{false, "1", "Introduction"}, {true, "1.1", "Research question"},
                             {true, "1.2", "Limitations"}, {false, "2", "Background"},
                             {true, "2.1", "Principles"},  {true, "2.2", "Block ciphers"},
                             {false, "3", "Results"}};
    std::string ink = "1 w 1 0 0 RG\n";
    std::string leader;
    while (leader.size() < 120) leader += " .";
    for (int i = 0; i < 7; i++) {
        const entry& e = entries[i];
        const int base = 700 - 14 * i, x0 = e.sub ? 92 : 72, x1 = x0 + 60 + 5 * int(std::strlen(e.title));
        const std::string y0 = std::to_string(base - 4), y1 = std::to_string(base + 12);
        ink += std::to_string(x0) + " " + y0 + " m " + std::to_string(x1) + " " + y0 + " l " +
               std::to_string(x1) + " " + y1 + " l " + std::to_string(x0) + " " + y1 + " l h S\n";
        const std::string at = " " + std::to_string(base) + " Td (";
        ink += "BT /F1 10 Tf 74" + at + e.number + ") Tj ET\nBT /F1 10 Tf " + std::to_string(x0 + 16) + at +
               e.title + leader + ") Tj ET\nBT /F1 10 Tf 470" + at + std::to_string(3 + 2 * i) + ") Tj ET\n";
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.pages[0].tables.empty());
    std::string text;
    for (const paragraph& p : doc.pages[0].paragraphs) text += ascii(joined_glyphs(p)) + "\n";
    for (int i = 0; i < 7; i++) {
        EXPECT_NE(text.find(entries[i].title), std::string::npos) << text;
        EXPECT_NE(text.find(std::to_string(3 + 2 * i)), std::string::npos) << text;
    }
}

// A one-page figure of ink and one word: either its grid is a table, or
// there is no table and the word reads whole as the page's one paragraph.
static void expect_figure_word(const std::string& ink, const std::string& word, bool table) {
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "400 200", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(doc.pages[0].tables.size(), table ? 1u : 0u);
    if (table) return;
    ASSERT_EQ(doc.pages[0].paragraphs.size(), 1u);
    EXPECT_EQ(ascii(joined_glyphs(doc.pages[0].paragraphs[0])), word);
}

// A figure's box with an arrow into it and one out of it: the box and
// arrows make a grid. A line set across the whole figure, running out past
// both its sides, is no cell's text: the grid is no table and the line
// reads whole. A word inside the box still makes the grid a table.
TEST(FindTables, ALineAcrossAFiguresBoxIsNoTableOfIt) {
    struct {
        float x;
        const char* text;
        bool table;
    } cases[] = {
        {20, "@space 0 {H( omega )} over {1 - H( omega )}@", false},
        {145, "H(w)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The box from x 140 to 170, y 80 to 120; the arrows from 120 and
        // to 190 at y 100.
        std::string ink = "1 w\n140 80 30 40 re S\n120 100 m 140 100 l S\n170 100 m 190 100 l S\n";
        ink += "BT /F1 10 Tf " + std::to_string(c.x) + " 97 Td (" + c.text + ") Tj ET\n";
        expect_figure_word(ink, c.text, c.table);
    }
}

// A flow chart's box with a line out of its side: the box and the white
// on each side of the line make a grid. Where the line runs on into an
// arrowhead, a diagonal or a rounded box, the box and its line are a
// figure and the word stays a line of its own; a bare line out of a box
// still leaves a table.
TEST(FindTables, ABoxAndItsConnectorIntoSlantedInkIsNoTable) {
    struct {
        const char* name;
        const char* on;  // the ink at the line's free end, at x 190 y 100
        bool table;
    } cases[] = {
        {"arrowhead", "190 97 m 197 100 l 190 103 l h f\n", false},
        {"diagonal", "190 100 m 230 140 l S\n", false},
        {"rounded box", "198 92 m 222 92 l 230 92 230 108 222 108 c 198 108 l 190 108 190 92 198 92 c S\n",
         false},
        {"bare line", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "1 w\n140 80 30 40 re S\n170 100 m 190 100 l S\n";
        ink += c.on;
        ink += "BT /F1 10 Tf 145 97 Td (H\\(w\\)) Tj ET\n";
        expect_figure_word(ink, "H(w)", c.table);
    }
}

// A block diagram's filled boxes side by side in a row, each with its
// label, read as a row of tiles. An arrow (a line with a filled
// arrowhead) running into or out of one of them makes them the drawing's
// boxes and their labels its words; a bare line leaves the tiles a table.
TEST(FindTables, FilledBoxesThatArrowsMeetAreNoTable) {
    struct {
        const char* name;
        const char* ink;
        bool table;
    } cases[] = {
        {"an arrow out of the top, its head away",
         "125 126 m 125 170 l S\n125 170 m 123 166 l 127 166 l h f\n", false},
        {"an arrow into the bottom, its head on the box",
         "125 60 m 125 100 l S\n125 100 m 123 96 l 127 96 l h f\n", false},
        {"an arrow between the boxes", "170 113 m 150 113 l S\n150 113 m 154 111 l 154 115 l h f\n", false},
        {"a bare line", "125 126 m 125 170 l S\n", true},
        {"nothing", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink =
            "0 0 0 RG 0.8 w 0.93 0.95 0.98 rg 100 100 50 26 re B\n170 100 50 26 re B\n0 0 0 rg\n";
        ink += c.ink;
        ink += "BT /F1 7 Tf 115 115 Td (Error) Tj 0 -9 Td (amplifier) Tj ET\n";
        ink += "BT /F1 7 Tf 183 115 Td (Bandgap) Tj 0 -9 Td (1.20 V) Tj ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "400 200", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(doc.pages[0].tables.size(), c.table ? 1u : 0u);
        if (c.table) continue;
        // Each box stays drawn.
        for (float x : {125.0f, 195.0f})
            EXPECT_TRUE(std::any_of(doc.pages[0].drawings.begin(), doc.pages[0].drawings.end(),
                                    [&](const drawing& d) { return d.box.x0 < x && d.box.x1 > x; }))
                << x;
    }
}

// A swimlane diagram: two lanes ruled as a table's rows, each a name cell
// and a body, and an arrow from a step in the first lane down into the
// second, crossing the lanes' border, its head 12 points long as an office
// drawing's are. The arrow is no rule: the lanes keep their two columns and
// the arrow stays drawn whole. A bare line there is a rule of the grid and
// splits the lanes.
TEST(FindTables, AnArrowAcrossLanesIsNoRule) {
    for (const bool head : {true, false}) {
        SCOPED_TRACE(head ? "an arrow" : "a bare line");
        std::string ink =
            "0 G 1 w\n100 500 80 100 re S 180 500 320 100 re S\n100 400 80 100 re S 180 400 320 100 re S\n";
        ink += "300 540 m 300 449 l S\n";
        if (head) ink += "0 g 294 449 m 306 449 l 300 437 l h f\n";
        ink += "0 g BT /F1 10 Tf 110 550 Td (Employee) Tj 120 0 Td (Submit claim) Tj ET\n";
        ink += "BT /F1 10 Tf 110 450 Td (Manager) Tj 220 0 Td (Review claim) Tj ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_EQ(doc.pages[0].tables.size(), 1u);
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(t.rows(), 2);
        EXPECT_EQ(t.col_x.size(), head ? 3u : 4u);
        if (!head) continue;
        const bool drawn =
            std::any_of(doc.pages[0].drawings.begin(), doc.pages[0].drawings.end(), [](const drawing& d) {
                return std::any_of(d.shapes.begin(), d.shapes.end(), [](const shape& s) {
                    return !s.fill && std::fabs(s.box.cx() - 300) < 1 && s.box.height() > 90;
                });
            });
        EXPECT_TRUE(drawn);
    }
}

// A plot's point marked by a box with guide lines from its corners out to
// the axes, arrows both: the box and its lines make a grid with the axes
// cut away, but its rules end on the axes, so it is the figure's, no table.
TEST(FindTables, AGridOnAPlotsAxesIsNoTable) {
    std::string ink = "0 G 0.5 w\n100 100 m 300 100 l S 100 100 m 100 300 l S\n";
    ink += "0 g 300 97 m 306 100 l 300 103 l h f 97 300 m 100 306 l 103 300 l h f\n";
    ink += "150 150 50 50 re S\n";
    ink += "100 150 m 150 150 l S 100 200 m 150 200 l S 150 100 m 150 150 l S 200 100 m 200 150 l S\n";
    ink += "BT /F1 9 Tf 172 172 Td (x) Tj 120 -90 Td (X1) Tj -200 150 Td (X2) Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "400 400", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.pages[0].tables.empty());
}

// An organisation chart read as a table by its text's alignment: each
// line in a box outlined apart, the boxes of the levels joined to the box
// over them by elbow lines of thin filled bars. The text is the drawing's
// labels (as a table, the head's box read after the levels under it). Boxes
// with nothing between them (a grid of cards), or a box left unjoined, leave
// the table; so does a line outside the boxes.
TEST(FindTables, BoxesJoinedByElbowBarsAreNoTable) {
    auto outline = [](float x0, float y0, float x1, float y1) {
        shape s = cornered_box({x0, y0, x1, y1}, 0);
        s.fill = false;
        s.stroke = true;
        return s;
    };
    struct {
        const char* name;
        int bars;  // how many of the three levels' bars are drawn
        bool loose_line;
        bool table;
    } cases[] = {
        {"elbow lines", 3, false, false},
        {"cards", 0, false, true},
        {"a box unjoined", 2, false, true},
        {"a line outside the boxes", 3, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<shape> shapes = {outline(250, 100, 350, 140)};
        std::vector<text_line> lines = {make_line(U"Director", 260, 120)};
        table t;
        t.box = {100, 180, 500, 300};
        for (int k = 0; k < 3; k++) {
            const float x = 100 + 150 * k;
            shapes.push_back(outline(x, 200, x + 100, 240));
            shapes.push_back(outline(x, 260, x + 100, 300));
            lines.push_back(make_line(U"Team", x + 10, 225));
            lines.push_back(make_line(U"Unit", x + 10, 285));
            if (k < c.bars) {
                shapes.push_back(cornered_box({x + 49.5f, 160, x + 50.5f, 200}, 0));
                shapes.push_back(cornered_box({x + 49.5f, 240, x + 50.5f, 260}, 0));
            }
        }
        if (c.bars) shapes.push_back(cornered_box({150, 159.5f, 450, 160.5f}, 0));
        if (c.bars) shapes.push_back(cornered_box({299.5f, 140, 300.5f, 160}, 0));
        if (c.loose_line) lines.push_back(make_line(U"Note", 110, 250));
        EXPECT_EQ(!text_in_joined_boxes(t, shapes, lines), c.table);
    }
}

// A class diagram's box, ruled into its name, its fields and its
// methods, is a grid of three cells. An edge's curve or an arrow that
// ends on its frame from outside makes it a drawing's box; a diagonal
// inside the frame, or a line that ends short of it, leaves it a table.
TEST(FindTables, ABoxThatAnEdgeEndsOnIsNoTable) {
    struct {
        const char* name;
        const char* edge;
        bool table;
    } cases[] = {
        {"an edge's curve ends on its top", "300 700 m 250 680 200 640 175 600 c S\n", false},
        {"an arrow's tip on its side", "40 520 m 100 550 l S\n100 550 m 91 551 l 94 543 l h f\n", false},
        {"no edge", "", true},
        {"a diagonal inside its head", "100 600 m 250 580 l S\n", true},
        {"a line that ends short of it", "300 700 m 260 612 l S\n", true},
    };
    for (const auto& c : cases) {
        std::string ink = "0 0 0 RG 1 w 100 500 150 100 re S\n100 580 m 250 580 l S\n100 540 m 250 540 l S\n";
        ink += c.edge;
        ink += "BT /F1 9 Tf 150 586 Td (Account) Tj ET\n";
        ink += "BT /F1 9 Tf 106 566 Td (- owner : String) Tj 0 -12 Td (- balance : Money) Tj ET\n";
        ink +=
            "BT /F1 9 Tf 106 526 Td (+ deposit\\(a : Money\\)) Tj 0 -12 Td (+ withdraw\\(a : Money\\)) Tj "
            "ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u) << c.name;
        EXPECT_EQ(!doc.pages[0].tables.empty(), c.table) << c.name;
    }
}

// A printed form: labels at the left, each beside its box, the boxes
// touching one another and so making a ruled grid. The labels become the
// grid's first column, each in its box's row (blanks set just before a
// box stand in no label's way), a short one far from its box as well
// where it starts with the others (a tracker's habits, flush left); body
// text beside a grid, several lines to a row, does not.
TEST(FindTables, AFormsLabelsBesideItsBoxesJoinTheGrid) {
    struct {
        const char* name;
        bool form;
        float x;             // where the labels start
        const char* labels;  // the three labels, '|' after each
    } cases[] = {{"labels", true, 72, "Address 1:|Postcode:|Country:|"},
                 {"a short label far from its box", true, 40, "Address line 1:|Postcode area:|Age:|"},
                 {"body text", false, 72, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "1 w 0 0 0 RG\n";
        // Three rows of boxes, the middle one in two.
        ink += "200 680 250 20 re S\n200 660 120 20 re S\n320 660 130 20 re S\n200 640 250 20 re S\n";
        auto text = [&](float x, float base, const std::string& s) {
            ink +=
                "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(base) + " Td (" + s + ") Tj ET\n";
        };
        if (c.form) {
            std::string labels = c.labels;
            for (int r = 0; r < 3; r++) {
                const size_t bar = labels.find('|');
                text(c.x, 686 - 20 * float(r), labels.substr(0, bar));
                labels.erase(0, bar + 1);
            }
            text(192, 686, "  ");  // blanks set before a box's left side
        } else {
            for (int i = 0; i < 6; i++) text(72, 692 - 9.5f * float(i), "words of the body");
        }
        text(205, 666, "12345");
        text(325, 666, "Springfield");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        const std::string first = first_column(t);
        if (c.form) {
            EXPECT_EQ(t.cols(), 3);
            EXPECT_EQ(first, c.labels);
        } else {
            EXPECT_EQ(t.cols(), 2);
            EXPECT_EQ(first.find("words"), std::string::npos) << first;
        }
    }
}

// A return's numbered lines, each running to its number beside a pair of
// boxes for dollars and cents: a label in pieces along its baseline (its
// number, its words, its number by the box), all of which join the grid's
// first column; and boxes left empty for amounts yet to be filled in,
// which stay rows of the grid beside their labels rather than drawings
// with the labels set as a column of their own, even where none is
// filled in.
TEST(FindTables, AReturnsNumberedLinesJoinTheirAmountBoxes) {
    struct {
        const char* name;
        bool pieces;  // the line's number and words stand far left, apart from its number by the box
        int filled;   // rows whose boxes hold an amount
    } cases[] = {
        {"labels in pieces", true, 4}, {"boxes mostly empty", false, 1}, {"boxes all empty", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "0.5 w 0 0 0 RG\n";
        auto text = [&](float x, float base, const std::string& s) {
            ink +=
                "BT /F1 8.5 Tf " + std::to_string(x) + " " + std::to_string(base) + " Td (" + s + ") Tj ET\n";
        };
        const char* words[] = {"Wages and salaries", "Taxable interest", "Ordinary dividends", "Pensions"};
        for (int r = 0; r < 4; r++) {
            const float base = 700 - 18 * float(r);
            const std::string n = std::to_string(r + 1), y = std::to_string(base - 4);
            ink += "446 " + y + " 102 14 re S 548 " + y + " 28 14 re S\n";
            text(436, base, n);
            if (c.pieces) {
                text(40, base, n);
                text(60, base, words[r]);
            } else {
                text(340, base, words[r]);
            }
            if (r < c.filled) {
                text(500, base, "1,000");
                text(555, base, "00");
            }
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(t.rows(), 4);
        EXPECT_LT(t.box.x0, c.pieces ? 40.0f : 340.0f);
        const std::string first = first_column(t);
        for (const char* w : words) EXPECT_NE(first.find(w), std::string::npos) << first;
    }
}

// A date to write in letter boxes, the day's two set apart from the
// month's and the year's, the day written in: the day's pair is a row of
// letter boxes too and takes the field's label, which else stood in a
// line of its own over the pair in the flow. Two wide boxes beside a
// label (a name and its value) take none.
TEST(FindTables, ADatesDayBoxesTakeTheFieldsLabel) {
    struct {
        const char* name;
        float box;  // each box's width, points
        bool label;
    } cases[] = {{"the day's letter boxes", 16, true}, {"two wide boxes", 110, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string w = std::to_string(c.box);
        std::string ink = "1 w 0 0 0 RG 160 696 " + w + " 18 re S " + std::to_string(160 + c.box) + " 696 " +
                          w + " 18 re S\n";
        // The month's and the year's boxes, empty, 8 points on.
        for (int k = 0; k < 6; k++)
            ink += std::to_string(2 * c.box + 168 + 16 * float(k) + (k >= 2 ? 8 : 0)) + " 696 16 18 re S\n";
        ink += "BT /F1 10 Tf 50 701 Td (Date of birth) Tj ET\n";
        ink += "BT /F1 10 Tf 165 701 Td (1) Tj " + w + " 0 Td (4) Tj ET\n";
        ink += "BT /F1 10 Tf 50 640 Td (Telephone number and address follow on the next page) Tj ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc));
        const page_model& page = doc.pages[0];
        const auto held = std::find_if(page.tables.begin(), page.tables.end(),
                                       [](const table& t) { return t.box.y0 < 140 && t.box.y1 > 130; });
        ASSERT_NE(held, page.tables.end());
        EXPECT_EQ(first_column(*held) == "Date of birth|", c.label) << first_column(*held);
    }
}

// An "Office use only" panel: a frame round labels, each with a line to
// write on after it. The frame's table cut its rows between the labels,
// where the text lies, and took the lines for borders, though none stood
// on its rows' lines: the output drew none of them. They stay drawings.
TEST(FindTables, LinesToWriteOnInAFramedPanelStayDrawings) {
    std::string ink = "1.2 w 0 0 0 RG 50 280 495 120 re S 1 w\n";
    ink += "BT /F1 10 Tf 60 382 Td (Office use only) Tj ET\n";
    const char* labels[] = {"Reference number", "Checked by", "Fee paid"};
    const char* beside[] = {"Received", "Decision"};
    for (int k = 0; k < 3; k++) {
        const std::string base = std::to_string(358 - 28 * k), line = std::to_string(356 - 28 * k);
        ink += "BT /F1 9.5 Tf 60 " + base + " Td (" + labels[k] + ") Tj ET\n";
        ink += "160 " + line + " m 300 " + line + " l S\n";
        if (k == 2) continue;
        ink += "BT /F1 9.5 Tf 320 " + base + " Td (" + beside[k] + ") Tj ET\n";
        ink += "370 " + line + " m 520 " + line + " l S\n";
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc));
    const page_model& page = doc.pages[0];
    for (int k = 0; k < 3; k++) {
        const float y = 842 - (356 - 28 * float(k));
        EXPECT_TRUE(std::any_of(page.drawings.begin(), page.drawings.end(), [&](const drawing& d) {
            return std::any_of(d.shapes.begin(), d.shapes.end(), [&](const shape& s) {
                return std::fabs(s.box.cy() - y) < 1 && s.box.x0 < 161 && s.box.x1 > 299;
            });
        })) << labels[k];
    }
}

// A statement of figures ruled under its head and under its last row,
// each column's head two lines (the period over its unit) and "Note" set
// halfway down beside them: the heads are the table's first rows, each in
// the column of its figures, not lines over the table. A caption set a
// line over the heads, across the columns or over the first one only, is
// no line of theirs: it stays over the table, and the heads still join it.
// Two lines of a paragraph over the rule cross the columns and stay out of
// it.
TEST(FindTables, HeadsOfTwoLinesOverTheRuleJoinTheirColumns) {
    // Helvetica's widths at 10 points, for text set flush right.
    auto width = [](const std::string& s) {
        float w = 0;
        for (char ch : s) w += ch == ',' || ch == ' ' ? 2.78f : ch == '(' || ch == ')' ? 3.33f : 5.56f;
        return w;
    };
    struct {
        const char* name;
        bool heads;           // heads of two lines, else a paragraph's two lines
        const char* caption;  // set a line over the heads, at the table's left, if any
    } cases[] = {
        {"heads of two lines", true, nullptr},
        {"a caption across the columns over the heads", true,
         "Condensed statement of profit or loss, unaudited"},
        {"a caption over the first column", true, "Group"},
        {"a paragraph's lines", false, nullptr},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const bool heads = tc.heads;
        std::string ink = "0.75 w 0 0 0 RG 72 684 m 540 684 l S 72 594 m 540 594 l S\n";
        auto text = [&](float x, float base, const std::string& s) {
            ink +=
                "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(base) + " Td (" + s + ") Tj ET\n";
        };
        const float right[] = {380, 460, 540};
        if (heads) {
            const char* periods[] = {"2026", "2025", "9 months"};
            for (int c = 0; c < 3; c++) {
                text(right[c] - width(periods[c]), 701, periods[c]);
                text(right[c] - width("$000"), 689, "$000");
            }
            text(240, 695, "Note");
            if (tc.caption) text(72, 713, tc.caption);
        } else {
            text(72, 701, "The figures below are unaudited and have been restated for");
            text(72, 689, "the change in accounting policy set out in the notes to them.");
        }
        const char* labels[] = {"Revenue", "Cost of sales", "Gross profit", "Expenses", "Profit"};
        const char* figures[][3] = {{"48,215", "44,902", "139,877"},
                                    {"(31,440)", "(29,118)", "(91,006)"},
                                    {"16,775", "15,784", "48,871"},
                                    {"(6,318)", "(6,550)", "(19,004)"},
                                    {"10,457", "9,234", "29,867"}};
        for (int r = 0; r < 5; r++) {
            const float base = 670 - 16.0f * float(r);
            text(72, base, labels[r]);
            if (r == 0) text(246, base, "3");
            for (int c = 0; c < 3; c++) text(right[c] - width(figures[r][c]), base, figures[r][c]);
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        // The column of the cell whose text starts with `s`, -1 where none does.
        auto col_of = [&](const std::string& s) {
            for (const table_cell& c : t.cells)
                for (const paragraph& p : c.paragraphs)
                    if (ascii(joined_glyphs(p)).rfind(s, 0) == 0) return c.col;
            return -1;
        };
        if (heads) {
            EXPECT_NE(col_of("2026"), -1);
            EXPECT_EQ(col_of("2026"), col_of("48,215"));
            EXPECT_EQ(col_of("2025"), col_of("44,902"));
            EXPECT_EQ(col_of("9 months"), col_of("139,877"));
            EXPECT_EQ(col_of("Note"), col_of("3"));
            EXPECT_NE(col_of("2026"), col_of("2025"));
            std::string free;
            for (const paragraph& p : doc.pages[0].paragraphs) free += ascii(joined_glyphs(p)) + "|";
            EXPECT_EQ(free, tc.caption ? std::string(tc.caption) + "|" : std::string());
        } else {
            EXPECT_EQ(col_of("The figures"), -1);
            EXPECT_EQ(t.rows(), 5);
        }
    }
}

// A row of letter boxes to write a date in, under its label, with the
// choices of the next field beside it on its line, as a browser prints
// them: the blanks between the day's, the month's and the year's boxes are
// text in them. A table would stand in the flow under that line, a row
// lower than the boxes on the page, pushing the form's next label down
// over its box; holding blanks only, the boxes stay a drawing, as they do
// holding nothing. Boxes written in are a table.
TEST(FindTables, LetterBoxesHoldingOnlyBlanksStayADrawing) {
    // (12.75 by 15.75 points each, the day's two boxes 3 points before the
    // month's, the year's 2.25 after.)
    const std::string boxes =
        "q 0.75 0 0 -0.75 42.75 799.25 cm 1 w 0.4 0.4 0.4 RG\n"
        "8.5 22.5 17 21 re S 25.5 22.5 17 21 re S 46.5 22.5 17 21 re S 63.5 22.5 17 21 re S\n"
        "83.5 22.5 17 21 re S 100.5 22.5 17 21 re S 117.5 22.5 17 21 re S 134.5 22.5 17 21 re S Q\n"
        "BT /F1 8 Tf 48.75 786 Td (Date of birth \\(DD MM YYYY\\)) Tj 253.1 0 Td (Gender) Tj ET\n"
        "q 0.75 0 0 -0.75 42.75 799.25 cm 1 w 358.5 24.5 11 11 re S 430.5 24.5 11 11 re S 487.5 24.5 11 11 "
        "re S "
        "Q\nBT /F1 10 Tf 322.9 774 Td (Female) Tj 54.3 0 Td (Male) Tj 42.7 0 Td (Other) Tj ET\n";
    const std::string blanks = "BT /F1 10 Tf 75 774 Td ( ) Tj 28.5 0 Td ( ) Tj ET\n";
    struct {
        const char* name;
        std::string in_boxes;
        bool table;
    } cases[] = {
        {"blanks between the groups", blanks, false},
        {"nothing in them", "", false},
        {"written in", blanks + "BT /F1 10 Tf 82 774 Td (1) Tj ET\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ink = boxes + c.in_boxes + "BT /F1 10 Tf 48.75 745 Td (Address) Tj ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(reader::testing::read_one_page(ink, "595 842", doc));
        const page_model& page = doc.pages[0];
        const bool boxes_table = std::any_of(page.tables.begin(), page.tables.end(), [](const table& t) {
            return t.rows() == 1 && t.box.y0 < 76 && t.box.y1 > 59;
        });
        EXPECT_EQ(boxes_table, c.table);
        if (!c.table)
            EXPECT_TRUE(std::any_of(page.drawings.begin(), page.drawings.end(),
                                    [](const drawing& d) { return d.box.x0 < 78 && d.box.x1 > 155; }));
    }
}

// A ruled sheet of figures, the rule over its total row drawn as the case
// has it: two thin lines a point and a half apart are one double rule on
// the row bound, as are the two lines of a side drawn double, the inner
// one ending at the rules across; a single rule, two lines touching or
// all but touching (a heavier rule; two cells' sides, each drawn by its
// cell), two rules a row or a gutter apart and two lines of two colours
// stay single.
TEST(FindTables, TwoLinesCloseTogetherAreOneDoubleRule) {
    struct case_t {
        const char* name;
        std::string total;  // the rules over the total row, at y 640
        std::string left;   // the table's left side
        int rows;           // -1: not looked at
        bool doubled_total, doubled_left;
    };
    const std::string single_left = "100 700 m 100 620 l S\n";
    const std::vector<case_t> cases = {
        {"single", "100 640 m 400 640 l S\n", single_left, 4, false, false},
        {"double", "100 640.75 m 400 640.75 l S\n100 639.25 m 400 639.25 l S\n", single_left, 4, true, false},
        {"touching", "1 w 100 640.4 m 400 640.4 l S\n100 639.6 m 400 639.6 l S\n0.5 w\n", single_left, 4,
         false, false},
        {"all but touching", "1.2 w 100 640.625 m 400 640.625 l S\n100 639.375 m 400 639.375 l S\n0.5 w\n",
         single_left, 4, false, false},
        {"a side all but touching", "100 640 m 400 640 l S\n",
         "1.2 w 99.375 700 m 99.375 620 l S\n100.625 700 m 100.625 620 l S\n0.5 w\n", 4, false, false},
        {"a row apart", "100 640 m 400 640 l S\n100 634 m 400 634 l S\n", single_left, 5, false, false},
        {"a gutter apart", "100 640 m 400 640 l S\n100 637 m 400 637 l S\n", single_left, -1, false, false},
        {"in two colours", "100 640.75 m 400 640.75 l S\n1 0 0 RG 100 639.25 m 400 639.25 l S\n0 0 0 RG\n",
         single_left, 4, false, false},
        {"a side drawn double", "100 640 m 400 640 l S\n",
         "99.25 700.75 m 99.25 619.25 l S\n100.75 700 m 100.75 620 l S\n", 4, false, true},
    };
    const char* words[4][3] = {
        {"Region", "Q1", "Q2"}, {"North", "412", "398"}, {"South", "520", "544"}, {"All", "932", "942"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "0.5 w 0 0 0 RG\n";
        for (int y : {700, 680, 660, 620})
            ink += "100 " + std::to_string(y) + " m 400 " + std::to_string(y) + " l S\n";
        for (int x : {200, 300, 400}) ink += std::to_string(x) + " 700 m " + std::to_string(x) + " 620 l S\n";
        ink += c.total + c.left;
        ink += three_word_rows(words);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        if (c.rows > 0) EXPECT_EQ(t.rows(), c.rows);
        EXPECT_EQ(t.cols(), 3);
        EXPECT_EQ(first_column(t), "Region|North|South|All|");
        const segment* total = rule_along(t, true, 792 - 640, t.box.x0, t.box.x1);
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(total->doubled, c.doubled_total);
        if (c.doubled_total) EXPECT_NEAR(total->y0, 792 - 640, 0.01f);  // midway
        const segment* left = rule_along(t, false, t.box.x0, t.box.y0, t.box.y1);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->doubled, c.doubled_left);
        EXPECT_NEAR(t.box.x0, 100, 0.5f);
        // The rule over the heading's row stays single whatever the total's.
        const segment* head = rule_along(t, true, 792 - 680, t.box.x0, t.box.x1);
        ASSERT_NE(head, nullptr);
        EXPECT_FALSE(head->doubled);
    }
}

// A statement ruled only across its top and foot, the figures' total
// underlined by two thin fills a little apart (a browser's double border
// under the cells) or by one: the two are one double rule, and the bound
// under the total row stands on the rule, so that the cells' sides meet
// it. Set a few points under the bound midway between the rows' text
// (nearer the total than the note, as a heading's underline is), it came
// single, or not at all: a border of no line, its drawing gone.
TEST(FindTables, TwoFillsUnderATotalAreItsDoubleRule) {
    struct case_t {
        const char* name;
        float mid;    // the rule's middle (page y), the white under the total
        bool paired;  // two fills, else one
    };
    const std::vector<case_t> cases = {
        {"a pair high in the white", 622.0f, true},
        {"a pair low in the white", 616.5f, true},
        {"one high in the white", 622.0f, false},
        {"one low in the white", 616.5f, false},
    };
    const char* words[5][3] = {{"Item", "2026", "2025"},
                               {"Sales", "412", "398"},
                               {"Costs", "(120)", "(110)"},
                               {"Profit", "292", "288"},
                               {"Note", "x", "y"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "0 0 0 rg 0 0 0 RG 0.75 w\n100 700 m 400 700 l S\n100 600 m 400 600 l S\n";
        // The rule over the total, and the pair under it, in the figures'
        // columns only.
        ink += "200 636.6 200 0.75 re f\n";
        if (c.paired)
            for (float y : {c.mid + 0.375f, c.mid - 1.125f})
                ink += "200 " + std::to_string(y) + " 200 0.75 re f\n";
        else
            ink += "200 " + std::to_string(c.mid - 0.375f) + " 200 0.75 re f\n";
        ink += three_word_rows(words);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(first_column(t), "Item|Sales|Costs|Profit|Note|");
        const table_cell* total = nullptr;
        for (const table_cell& cell : t.cells)
            if (cell.col == 1 && !cell.paragraphs.empty() &&
                ascii(joined_glyphs(cell.paragraphs[0])) == "292")
                total = &cell;
        ASSERT_NE(total, nullptr);
        EXPECT_NEAR(total->box.y1, 792 - c.mid, 0.01f);
        const segment* under = rule_along(t, true, total->box.y1, total->box.x0, total->box.x1);
        ASSERT_NE(under, nullptr);
        EXPECT_EQ(under->doubled, c.paired);
        // The single rule over the total stays single.
        EXPECT_TRUE(std::any_of(t.borders.begin(), t.borders.end(), [](const segment& b) {
            return b.horizontal() && std::fabs(b.y0 - (792 - 636.975f)) < 0.01f && !b.doubled;
        }));
    }
}

// Two statements one under the other, each its column heads over a rule
// across it (or no rule), the second's title centred between them: they
// are two tables, the title a line of its own between them (they read as
// one table, the title and the second's heads among its rows). A group's
// heading centred over rows that name their items stays in its table.
TEST(FindTables, ATitleBetweenTwoStatementsPartsThem) {
    struct case_t {
        const char* name;
        bool ruled;  // a rule under each statement's heads
        bool heads;  // the second statement's heads under the title
        size_t tables;
        const char* first;  // the first table's first column
    };
    const std::vector<case_t> cases = {
        {"ruled under the heads", true, true, 2, "Sales|Costs|Profit|Tax|"},
        {"unruled", false, true, 2, "Sales|Costs|Profit|Tax|"},
        {"a group's heading", true, false, 1,
         "Sales|Costs|Profit|Tax|Consolidated statement of cash flows|Cash|Stock|Debts|Loans|"},
    };
    const char* rows[2][4][3] = {
        {{"Sales", "412", "398"},
         {"Costs", "(120)", "(110)"},
         {"Profit", "292", "288"},
         {"Tax", "(73)", "(70)"}},
        {{"Cash", "88", "70"}, {"Stock", "(12)", "(9)"}, {"Debts", "31", "27"}, {"Loans", "(40)", "(35)"}}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "0 0 0 rg 0 0 0 RG 0.75 w\n";
        auto text = [&](float x, float y, const std::string& s) {
            ink += "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
        };
        // The first statement's heads at 700, the second's at 580; the
        // title centred over the rows at 600.
        for (int k = 0; k < 2; k++) {
            const float top = k == 0 ? 700.0f : 580.0f;
            if (k == 0 || c.heads) {
                text(205, top, "2026");
                text(265, top, "2025");
                if (c.ruled)
                    ink += "100 " + std::to_string(top - 6) + " m 400 " + std::to_string(top - 6) + " l S\n";
            }
            // Without heads the rows come right under the title.
            const float first = k == 0 || c.heads ? top - 20 : top;
            for (int r = 0; r < 4; r++)
                for (int w = 0; w < 3; w++) text(w == 0 ? 105 : 145 + 60 * w, first - 15 * r, rows[k][r][w]);
        }
        text(120, 600, "Consolidated statement of cash flows");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::vector<table>& tables = doc.pages[0].tables;
        ASSERT_EQ(tables.size(), c.tables);
        EXPECT_EQ(first_column(tables[0]), c.first);
        if (c.tables < 2) continue;
        EXPECT_EQ(first_column(tables[1]), "Cash|Stock|Debts|Loans|");
        // The title stands between the tables, in neither.
        EXPECT_LT(tables[0].box.y1, 792 - 606.0f);
        EXPECT_GT(tables[1].box.y0, 792 - 600.0f);
    }
}

// Heads over figures, each of two lines broken alike ("Q3 2026" over its
// unit "GBP"): a head whose first line had no room left in its column for
// the unit breaks where its neighbours break, two paragraphs as theirs;
// it ran on as one, which the document may set on one line.
TEST(FindTables, HeadsBrokenAlikeInARowBreakAlike) {
    // Text set flush right against `right` on baseline y (Helvetica 9).
    std::string ink;
    auto flush_right = [&](float right, float y, const std::string& s, float width) {
        ink += "BT /F1 9 Tf " + std::to_string(right - width) + " " + std::to_string(y) + " Td (" + s +
               ") Tj ET\n";
    };
    flush_right(300, 700, "Q3 2026", 34.524f);
    flush_right(400, 700, "Nine months 2026", 73.035f);
    for (float right : {300.0f, 400.0f}) flush_right(right, 689, "GBP", 19.008f);
    const char* labels[4] = {"Revenue", "Costs", "Profit", "Tax"};
    const std::pair<const char*, float> figures[4][2] = {{{"412", 15.012f}, {"1,204", 22.518f}},
                                                         {{"(120)", 21.006f}, {"(360)", 21.006f}},
                                                         {{"292", 15.012f}, {"876", 15.012f}},
                                                         {{"(73)", 16.002f}, {"(219)", 21.006f}}};
    for (int r = 0; r < 4; r++) {
        const float y = 670 - 15.0f * float(r);
        ink += "BT /F1 9 Tf 105 " + std::to_string(y) + " Td (" + labels[r] + ") Tj ET\n";
        flush_right(300, y, figures[r][0].first, figures[r][0].second);
        flush_right(400, y, figures[r][1].first, figures[r][1].second);
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
    const table& t = doc.pages[0].tables[0];
    std::vector<std::string> heads;
    for (const table_cell& c : t.cells) {
        if (c.row != 0 || c.paragraphs.empty()) continue;
        std::string cell;
        for (const paragraph& p : c.paragraphs) cell += (cell.empty() ? "" : "|") + ascii(joined_glyphs(p));
        heads.push_back(cell);
    }
    EXPECT_EQ(heads, (std::vector<std::string>{"Q3 2026|GBP", "Nine months 2026|GBP"}));
    for (const table_cell& c : t.cells)
        if (c.row == 0)
            for (const paragraph& p : c.paragraphs) EXPECT_EQ(p.alignment, align::right);
}

// Heads ruled over and under, over rows that only their text's alignment
// parts, a rule over the total and two thin fills under it in the figures'
// columns: the body's rules are the rows' borders, the total's double, on
// the table's foot. The head's rules alone were taken, and the total lost
// both its rules (the double standing under the table's last bound).
TEST(FindTables, RulesUnderADrawnHeadOverAlignedRowsAreTheirs) {
    // Figures and parentheses in Helvetica 9, set flush right.
    auto width = [](const std::string& s) {
        float w = 0;
        for (char ch : s) w += ch == '(' || ch == ')' ? 2.997f : 5.004f;
        return w;
    };
    std::string ink = "0 0 0 rg 0 0 0 RG 0.75 w\n100 712 m 400 712 l S\n100 684 m 400 684 l S\n";
    auto text = [&](float x, float y, const std::string& s) {
        ink += "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
    };
    const float rights[3] = {250, 325, 400};
    for (float r : rights) {
        text(r - width("2026"), 700, "2026");
        text(r - 19.008f, 689, "GBP");
    }
    const char* rows[5][4] = {{"Sales", "412", "398", "810"},
                              {"Costs", "(120)", "(110)", "(230)"},
                              {"Profit", "292", "288", "580"},
                              {"Tax", "(73)", "(70)", "(143)"},
                              {"Net", "219", "218", "437"}};
    for (int r = 0; r < 5; r++) {
        const float y = 670 - 15.0f * float(r);
        text(105, y, rows[r][0]);
        for (int k = 0; k < 3; k++) text(rights[k] - width(rows[r][k + 1]), y, rows[r][k + 1]);
    }
    // Over the total, and the pair under it.
    ink += "200 621 200 0.75 re f\n200 606 200 0.75 re f\n200 603.75 200 0.75 re f\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
    const table& t = doc.pages[0].tables[0];
    ASSERT_EQ(first_column(t), "Sales|Costs|Profit|Tax|Net|");
    const table_cell* total = nullptr;
    for (const table_cell& cell : t.cells)
        if (cell.col == 3 && !cell.paragraphs.empty() && ascii(joined_glyphs(cell.paragraphs[0])) == "437")
            total = &cell;
    ASSERT_NE(total, nullptr);
    EXPECT_NEAR(total->box.y1, t.box.y1, 0.01f);
    const segment* over = rule_along(t, true, total->box.y0, total->box.x0, total->box.x1);
    ASSERT_NE(over, nullptr);
    EXPECT_FALSE(over->doubled);
    const segment* under = rule_along(t, true, total->box.y1, total->box.x0, total->box.x1);
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(under->doubled);
}

// One ruled row of boxes, a letter or two to each (a date or a number
// written a letter to a box), is the field of the label beside it: the
// label becomes the row's first cell. A ruled row of words beside a line
// of text keeps to itself.
TEST(FindTables, ALabelBesideOneRowOfLetterBoxesJoinsIt) {
    struct case_t {
        const char* name;
        std::vector<const char*> cells;  // the boxes' texts, each 30 points wide
        int cols;
        const char* first;  // the first column's text
    };
    const std::vector<case_t> cases = {
        {"letter boxes", {"1", "4", "", "0", "3", "", "19"}, 8, "Date of birth|"},
        {"words in boxes", {"Red", "Blue", "Green"}, 3, "Red|"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "1 w 0 0 0 RG\n";
        auto text = [&](float x, float base, const std::string& s) {
            ink +=
                "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(base) + " Td (" + s + ") Tj ET\n";
        };
        for (size_t k = 0; k < c.cells.size(); k++) {
            const float x = 200 + 30 * float(k);
            ink += std::to_string(x) + " 660 30 18 re S\n";
            text(x + 4, 665, c.cells[k]);
        }
        text(72, 665, "Date of birth");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(t.cols(), c.cols);
        const std::string first = first_column(t);
        EXPECT_EQ(first, c.first);
    }
}

// A payslip's two ruled tables side by side, a few points apart: the left
// one's figures, set flush right a row each beside the right one's grid,
// are that table's text, no labels of the right one. Level row by row,
// the two then join into one table, the white between them a column.
TEST(FindTables, FiguresOfATableBesideAGridAreNoLabelsOfIt) {
    std::string ink = "1 w 0 0 0 RG\n";
    for (int x0 : {60, 306})
        for (int r = 0; r < 3; r++) {
            const std::string y = std::to_string(680 - 20 * r);
            ink += std::to_string(x0) + " " + y + " 120 20 re S\n" + std::to_string(x0 + 120) + " " + y +
                   " 120 20 re S\n";
        }
    const char* rows[3][4] = {{"Basic", "3,250.00", "Income tax", "565.40"},
                              {"Bonus", "400.00", "Pension", "162.50"},
                              {"Total", "3,650.00", "Total", "727.90"}};
    for (int r = 0; r < 3; r++) {
        const std::string base = std::to_string(686 - 20 * r);
        const float x[4] = {65, 292 - 5.0f * float(std::strlen(rows[r][1])), 311,
                            538 - 5.0f * float(std::strlen(rows[r][3]))};
        for (int c = 0; c < 4; c++)
            ink += "BT /F1 9 Tf " + std::to_string(x[c]) + " " + base + " Td (" + rows[r][c] + ") Tj ET\n";
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.pages[0].tables.size(), 1u);
    const table& t = doc.pages[0].tables[0];
    EXPECT_EQ(t.rows(), 3);
    const float grids[] = {60, 180, 300, 306, 426, 546};
    ASSERT_EQ(t.col_x.size(), std::size(grids));
    for (size_t k = 0; k < t.col_x.size(); k++) EXPECT_LT(std::fabs(t.col_x[k] - grids[k]), 2) << k;
}

// Three rows of three cells ruled in 1-point black, each 100 points wide
// and 40 high, from (100, 480) to (400, 600).
std::string ruled_grid_3x3() {
    std::string ink = "1 w 0 0 0 RG\n";
    for (int r = 0; r <= 3; r++)
        ink += "100 " + std::to_string(600 - 40 * r) + " m 400 " + std::to_string(600 - 40 * r) + " l S\n";
    for (int c = 0; c <= 3; c++)
        ink += std::to_string(100 + 100 * c) + " 480 m " + std::to_string(100 + 100 * c) + " 600 l S\n";
    return ink;
}

// Day names on a dark band right over a ruled month grid are the grid's
// first row, with the band as its cells' ground, and so are heads each on a
// shaded paragraph of its own inside its cell's padding, a little over the
// grid; a line of running text over the grid whose words happen to fall
// inside its columns is not.
TEST(FindTables, HeadsOnABandOverARuledGridAreItsFirstRow) {
    enum class ground { band, shaded_heads, none };
    for (ground g : {ground::band, ground::shaded_heads, ground::none}) {
        SCOPED_TRACE(g == ground::band ? "band" : g == ground::shaded_heads ? "shaded heads" : "no band");
        std::string ink = ruled_grid_3x3();
        auto text = [&](float x, float base, const std::string& s) {
            ink +=
                "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(base) + " Td (" + s + ") Tj ET\n";
        };
        if (g == ground::band)
            ink += "0.2 0.2 0.2 rg 100 600 300 18 re f 0 g\n";
        else if (g == ground::shaded_heads)
            for (int c = 0; c < 3; c++)
                ink += "0.2 0.2 0.2 rg " + std::to_string(103 + 100 * c) + " 603 94 14 re f 0 g\n";
        if (g != ground::none) {
            text(140, 605, "Mon");
            text(240, 605, "Tue");
            text(340, 605, "Wed");
        } else {
            text(110, 605, "the end");
            text(210, 605, "of this");
            text(310, 605, "sentence.");
        }
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                text(105 + 100 * float(c), 588 - 40 * float(r), std::to_string(1 + 3 * r + c));
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(t.cols(), 3);
        EXPECT_EQ(t.rows(), g != ground::none ? 4 : 3);
        std::string first;
        for (const table_cell& c : t.cells)
            if (c.row == 0) {
                for (const paragraph& p : c.paragraphs) first += ascii(joined_glyphs(p));
                first += "|";
                if (g != ground::none) {
                    EXPECT_EQ(c.background, 0x333333u);
                }
            }
        EXPECT_EQ(first, g != ground::none ? "Mon|Tue|Wed|" : "1|2|3|");
        // The grounds shade the cells and are drawn no more.
        EXPECT_TRUE(doc.pages[0].drawings.empty());
    }
}

// A title on a band as wide as the grid, right over it (a sheet's title
// cells merged across, on their fill), is the table's first row, one cell
// across on the band's colour. A band narrower than the grid, or one over
// two lines of text, is no row of it.
TEST(FindTables, ATitleOnABandAsWideAsTheGridIsItsFirstRow) {
    const struct {
        const char* name;
        float x0, x1;
        bool two_lines;
        bool row;
    } cases[] = {
        {"as wide", 100, 400, false, true},
        {"narrower", 150, 350, false, false},
        {"two lines on it", 100, 400, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = ruled_grid_3x3();
        auto text = [&](float x, float base, const std::string& s, int size = 10) {
            ink += "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " +
                   std::to_string(base) + " Td (" + s + ") Tj ET\n";
        };
        ink += "0.2 0.2 0.2 rg " + std::to_string(c.x0) + " 600 " + std::to_string(c.x1 - c.x0) +
               (c.two_lines ? " 30" : " 18") + " re f 0 g\n";
        text(190, 604, "Annual budget 2026", 12);
        if (c.two_lines) text(190, 618, "Riverside centre", 12);
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++)
                text(105 + 100 * float(k), 588 - 40 * float(r), std::to_string(1 + 3 * r + k));
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(t.cols(), 3);
        ASSERT_EQ(t.rows(), c.row ? 4 : 3);
        const table_cell& first = t.cells[0];
        std::string text0;
        for (const paragraph& p : first.paragraphs) text0 += ascii(joined_glyphs(p));
        if (c.row) {
            EXPECT_EQ(first.col_span, 3);
            EXPECT_EQ(first.background, 0x333333u);
            EXPECT_EQ(text0, "Annual budget 2026");
        } else {
            EXPECT_EQ(text0, "1");
        }
    }
}

// A price list ruled under its rows only, its column heads on a dark band
// and a group's heading on a pale band as wide as the rows right over the
// top rule: the group's band is the table's first row, one cell across,
// and the heads over it the row over that (they stood loose over the rows,
// the heads' ground drawn apart from them). A heading on no band over the
// top rule may be the table's caption: it stays a line of its own.
TEST(FindTables, AGroupsBandOverRowsRuledAtTheirFeetIsTheirFirstRow) {
    for (const bool banded : {true, false}) {
        SCOPED_TRACE(banded ? "on a band" : "no band");
        std::string ink;
        auto text = [&](float x, float base, const std::string& s) {
            ink +=
                "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(base) + " Td (" + s + ") Tj ET\n";
        };
        ink += "0.1 0.2 0.4 rg 100 640 300 16 re f\n1 g\n";
        text(104, 645, "Item");
        text(204, 645, "Unit");
        text(304, 645, "Price");
        if (banded) ink += "0.9 0.92 0.95 rg 100 620 300 20 re f\n";
        ink += "0 g\n";
        text(104, 626, "Fasteners");
        ink += "0 0 0 RG 0.8 w 100 620 m 400 620 l S\n";
        const char* items[][3] = {{"Hex bolt", "pack", "35.68"},
                                  {"Hex nut", "roll", "4.21"},
                                  {"Washer", "box", "0.95"},
                                  {"Wall plug", "pc", "12.40"}};
        for (int r = 0; r < 4; r++) {
            const float base = 608 - 15 * float(r);
            for (int c = 0; c < 3; c++) text(104 + 100 * float(c), base, items[r][c]);
            ink += "0.4 w 100 " + std::to_string(base - 4) + " m 400 " + std::to_string(base - 4) + " l S\n";
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(t.cols(), 3);
        ASSERT_EQ(t.rows(), banded ? 6 : 4);
        std::vector<std::string> rows(size_t(t.rows()));
        for (const table_cell& c : t.cells)
            for (const paragraph& p : c.paragraphs) rows[size_t(c.row)] += ascii(joined_glyphs(p)) + "|";
        if (banded) {
            EXPECT_EQ(rows[0], "Item|Unit|Price|");
            EXPECT_EQ(rows[1], "Fasteners|");
        }
        EXPECT_EQ(rows[banded ? 2 : 0], "Hex bolt|pack|35.68|");
    }
}

// Two result tables ruled at their feet, one under the other, each under
// its group's band and its column heads, the columns set apart otherwise:
// the lower table's band takes the heads over it only where they stand
// in no other table. The upper table's last rows, right over the band,
// stayed its own but also ran the lower table up over them as empty rows.
TEST(FindTables, ABandRightUnderAnotherTableTakesNoneOfItsRows) {
    std::string ink;
    auto text = [&](float size, float x, float base, const std::string& s) {
        ink += "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(base) +
               " Td (" + s + ") Tj ET\n";
    };
    auto rule = [&](const char* pen, float y) {
        ink += std::string(pen) + " 100 " + std::to_string(y) + " m 400 " + std::to_string(y) + " l S\n";
    };
    // Each group: its title on a band 15 points tall, its heads under it
    // over a black rule, its rows ruled grey at their feet.
    auto group = [&](float top, const char* title, const float(&xs)[3], const char*(&items)[3][3]) {
        ink += "0.9 0.92 0.95 rg 100 " + std::to_string(top - 15) + " 300 15 re f\n0 g\n";
        text(11, 104, top - 11.5f, title);
        const char* heads[] = {"Test", "Result", "Units"};
        for (int c = 0; c < 3; c++) text(8, xs[c], top - 26, heads[c]);
        rule("0 0 0 RG 0.8 w", top - 30);
        for (int r = 0; r < 3; r++) {
            const float base = top - 43 - 16.5f * float(r);
            for (int c = 0; c < 3; c++) text(10, xs[c], base, items[r][c]);
            rule("0.8 0.8 0.8 RG 0.4 w", base - 4.5f);
        }
    };
    const char* lipids[3][3] = {
        {"Cholesterol", "6.1", "mmol/L"}, {"HDL", "1.02", "mmol/L"}, {"LDL", "4.2", "mmol/L"}};
    const char* thyroid[3][3] = {
        {"TSH", "2.31", "mU/L"}, {"Free T4", "14.8", "pmol/L"}, {"Ferritin", "18", "ug/L"}};
    group(716, "Lipid profile and risk", {104, 214, 304}, lipids);
    group(626.5f, "Endocrinology and haematinics", {104, 190, 270}, thyroid);
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::vector<table>& tables = doc.pages[0].tables;
    ASSERT_EQ(tables.size(), 2u);
    for (size_t k = 0; k < 2; k++) {
        SCOPED_TRACE(k == 0 ? "upper table" : "lower table");
        const table& t = tables[k];
        ASSERT_EQ(t.rows(), 5);
        std::vector<std::string> rows(size_t(t.rows()));
        for (const table_cell& c : t.cells)
            for (const paragraph& p : c.paragraphs) rows[size_t(c.row)] += ascii(joined_glyphs(p)) + "|";
        EXPECT_EQ(rows[0], k == 0 ? "Lipid profile and risk|" : "Endocrinology and haematinics|");
        EXPECT_EQ(rows[1], "Test|Result|Units|");
        EXPECT_EQ(rows[4], k == 0 ? "LDL|4.2|mmol/L|" : "Ferritin|18|ug/L|");
    }
    EXPECT_LE(tables[0].box.y1, tables[1].box.y0 + 1);
}

// A browser's table ruled under its rows only, its heads on a dark ground
// painted cell by cell, its first row white: the ground's foot is that
// row's top, as a rule would be, and each drawn row is one row whatever
// its cells' line counts (the heads stood loose over the rows, and the
// first row's wrapped lines, read as heads, started a table inside it).
TEST(FindTables, HeadsOnAGroundOverRowsRuledAtTheirFeet) {
    std::string ink;
    auto text = [&](float x, float base, const std::string& s) {
        ink += "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(base) + " Td (" + s + ") Tj ET\n";
    };
    ink += "0.1 0.3 0.5 rg 100 640 150 20 re f 250 640 80 20 re f 330 640 70 20 re f\n1 g\n";
    text(104, 647, "Symptom");
    text(254, 647, "Cause");
    text(334, 647, "Fix");
    ink += "0.95 0.96 0.98 rg 100 538 300 40 re f\n0.13 g\n";
    const char* cells[][3][5] = {{{"Login fails"},
                                  {"The clock", "of the host", "is off by", "more than", "a minute."},
                                  {"Turn on", "time sync", "on the host", "and log in", "again."}},
                                 {{"Scans stop"}, {"No database", "download."}, {"Check the", "proxy."}}};
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 3; c++)
            for (int k = 0; k < 5; k++)
                if (cells[r][c][k])
                    text(104 + (c == 0   ? 0
                                : c == 1 ? 150
                                         : 230),
                         628 - 62 * float(r) - 11 * float(k), cells[r][c][k]);
    ink += "0.78 0.8 0.84 RG 0.75 w 100 578 m 400 578 l S 100 538 m 400 538 l S\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
    const table& t = doc.pages[0].tables[0];
    EXPECT_EQ(t.cols(), 3);
    ASSERT_EQ(t.rows(), 3);
    // Each cell's lines, then "|".
    std::vector<std::string> rows(3);
    for (const table_cell& c : t.cells) {
        std::string cell;
        for (const paragraph& p : c.paragraphs) cell += (cell.empty() ? "" : " ") + ascii(joined_glyphs(p));
        rows[size_t(c.row)] += cell + "|";
    }
    EXPECT_EQ(rows[0], "Symptom|Cause|Fix|");
    EXPECT_EQ(rows[1],
              "Login fails|The clock of the host is off by more than a minute.|"
              "Turn on time sync on the host and log in again.|");
    EXPECT_EQ(rows[2], "Scans stop|No database download.|Check the proxy.|");
}

}  // namespace

namespace {

shape painted_rect(float x0, float y0, float x1, float y1, uint32_t rgb) {
    shape s;
    s.fill = true;
    s.fill_rgb = rgb;
    s.box = {x0, y0, x1, y1};
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int k = 0; k < 4; k++) {
        path_cmd c;
        c.op = k == 0 ? path_op::move : path_op::line;
        c.p[0] = corners[k][0];
        c.p[1] = corners[k][1];
        s.cmds.push_back(c);
    }
    s.cmds.push_back(path_cmd{path_op::close, {}});
    return s;
}

// A white border stroked over a tile's edge (a report's key figures, each
// tile drawn round in the page's white) hides the strip of the tile under
// it: the tile's side moves to the stroke's middle, so that no sliver of
// the tile shows past the stroke as a thin rule over the tiles. A stroke
// that does not hide the strip whole (in another colour, dashed, short of
// the side, painted first) leaves the tile as it is.
TEST(TrimFillsUnderStrokes, AWhiteBorderOverATilesEdgeHidesItsStrip) {
    const std::string tile = "0 0.43 0.31 rg 65 600 155 61 re f\n";  // top 131, left 65 down the page
    struct {
        const char* name;
        std::string before, after;  // painted before and after the tile
        rect box;                   // the tile's, as read
    } cases[] = {
        {"white over the top", "", "1 1 1 RG 2.25 w 64 660 m 221 660 l S\n", {65, 132, 220, 192}},
        {"white down the left", "", "1 1 1 RG 2.25 w 66 662 m 66 599 l S\n", {66, 131, 220, 192}},
        {"grey over the top", "", "0.5 G 2.25 w 64 660 m 221 660 l S\n", {65, 131, 220, 192}},
        {"white dashed", "", "1 1 1 RG 2.25 w [3 3] 0 d 64 660 m 221 660 l S\n", {65, 131, 220, 192}},
        {"white short of the side", "", "1 1 1 RG 2.25 w 100 660 m 221 660 l S\n", {65, 131, 220, 192}},
        {"white painted first", "1 1 1 RG 2.25 w 64 660 m 221 660 l S\n", "", {65, 131, 220, 192}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(tc.before + tile + tc.after, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const shape* fill = nullptr;
        for (const drawing& d : doc.pages[0].drawings)
            for (const shape& sh : d.shapes)
                if (sh.fill) fill = &sh;
        ASSERT_NE(fill, nullptr);
        EXPECT_NEAR(fill->box.x0, tc.box.x0, 0.05);
        EXPECT_NEAR(fill->box.y0, tc.box.y0, 0.05);
        EXPECT_NEAR(fill->box.x1, tc.box.x1, 0.05);
        EXPECT_NEAR(fill->box.y1, tc.box.y1, 0.05);
        // Its path keeps to its box.
        for (const path_cmd& c : fill->cmds) {
            if (c.op == path_op::close) continue;
            EXPECT_TRUE(std::fabs(c.p[0] - tc.box.x0) < 0.05 || std::fabs(c.p[0] - tc.box.x1) < 0.05);
            EXPECT_TRUE(std::fabs(c.p[1] - tc.box.y0) < 0.05 || std::fabs(c.p[1] - tc.box.y1) < 0.05);
        }
    }
}

// An outline's sides under an opaque box painted after it (a caption's
// ground over a drawing's corner) are hidden there: the rules the page
// shows end at the box. A box painted first, one covering half the pen,
// a translucent one or a dashed outline leave the rules whole; a box across
// a side's middle leaves it one rule, as a clip's cut does.
TEST(StrokesShown, AnOutlineUnderALaterBoxEndsAtIt) {
    shape outline = cornered_box({100, 100, 200, 200}, 0);
    outline.fill = false;
    outline.stroke = true;
    outline.line_width = 1;
    shape dashed = outline;
    dashed.dash = 26;
    shape faint = cornered_box({80, 80, 150, 130}, 0xFFFF00);
    faint.alpha = 0.5f;
    struct {
        const char* name;
        std::vector<shape> shapes;
        float top;  // of the rule down the outline's left side
    } cases[] = {
        {"a box over its corner", {outline, cornered_box({80, 80, 150, 130}, 0xFFFF00)}, 130},
        {"the box painted first", {cornered_box({80, 80, 150, 130}, 0xFFFF00), outline}, 100},
        {"a box over half the pen", {outline, cornered_box({80, 80, 100, 130}, 0xFFFF00)}, 100},
        {"a translucent box", {outline, faint}, 100},
        {"a dashed outline", {dashed, cornered_box({80, 80, 150, 130}, 0xFFFF00)}, 100},
        {"a box across the side's middle", {outline, cornered_box({80, 140, 150, 160}, 0xFFFF00)}, 100},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<shape> shown = strokes_shown(c.shapes);
        const std::vector<segment> rules = rules_from_shapes(shown.empty() ? c.shapes : shown);
        const auto left = std::find_if(rules.begin(), rules.end(), [](const segment& r) {
            return !r.horizontal() && std::fabs(r.x0 - 100) < 0.5f;
        });
        ASSERT_NE(left, rules.end());
        EXPECT_NEAR(left->y0, c.top, 0.5f);
        EXPECT_NEAR(left->y1, 200, 0.5f);
    }
}

// A shaded heading row and one shaded cell become cell backgrounds and
// leave the drawings; a box larger than the table, a white fill and a
// round shape stay drawings and colour no cell.
TEST(TakeCellFills, FillsUnderCellsBecomeTheirBackgrounds) {
    std::vector<segment> rules = {
        {0, 0, 200, 0, 1, 0}, {0, 20, 200, 20, 1, 0},  {0, 40, 200, 40, 1, 0},  {0, 60, 200, 60, 1, 0},
        {0, 0, 0, 60, 1, 0},  {100, 0, 100, 60, 1, 0}, {200, 0, 200, 60, 1, 0},
    };
    std::vector<table> tables = tables_from_rules(rules);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].cells.size(), 6u);
    shape round = painted_rect(100.5f, 40.5f, 199.5f, 59.5f, 0x00FF00);
    round.cmds[1].op = path_op::curve;
    std::vector<shape> shapes = {
        painted_rect(-20, -20, 220, 80, 0xEEEEFF),  // a box around the table
        painted_rect(0.5f, 0.5f, 199.5f, 19.5f, 0x336699),
        painted_rect(100.5f, 20.5f, 199.5f, 39.5f, 0xFFFFF8),  // white: nothing to shade
        painted_rect(0.5f, 40.5f, 99.5f, 59.5f, 0xCC0000),
        round,
    };
    take_cell_fills(shapes, tables);
    const uint32_t none = 0xFFFFFFFF;
    const uint32_t expected[6] = {0x336699, 0x336699, none, none, 0xCC0000, none};
    for (size_t i = 0; i < 6; i++) EXPECT_EQ(tables[0].cells[i].background, expected[i]) << i;
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].fill_rgb, 0xEEEEFFu);
    EXPECT_EQ(shapes[0].cmds.size(), 5u);  // the shapes kept keep their paths
    EXPECT_EQ(shapes[1].fill_rgb, 0xFFFFF8u);
    EXPECT_EQ(shapes[2].fill_rgb, 0x00FF00u);
}

// A cell spanning columns or rows the page painted cell by cell (a head
// over a column the rows leave empty) takes the grounds under it when
// together, in one colour, they lie within it; grounds of two colours,
// or a band running past the table, stay drawings.
TEST(TakeCellFills, GroundsPaintedPerColumnColourTheCellSpanningThem) {
    // Row 0: a cell over columns 0 and 1, one over 2 and 3; column 3 is
    // one cell down rows 1 and 2.
    auto make = [] {
        table t;
        t.col_x = {0, 50, 100, 150, 200};
        t.row_y = {0, 20, 40, 60};
        t.box = {0, 0, 200, 60};
        auto add = [&t](int row, int col, int rows, int cols) {
            table_cell c;
            c.row = row;
            c.col = col;
            c.row_span = rows;
            c.col_span = cols;
            c.box = {t.col_x[size_t(col)], t.row_y[size_t(row)], t.col_x[size_t(col + cols)],
                     t.row_y[size_t(row + rows)]};
            t.cells.push_back(c);
        };
        add(0, 0, 1, 2);
        add(0, 2, 1, 2);
        for (int r = 1; r < 3; r++)
            for (int c = 0; c < 3; c++) add(r, c, 1, 1);
        add(1, 3, 2, 1);
        return t;
    };
    const uint32_t head = 0x333333, stripe = 0x99BBDD, none = 0xFFFFFFFF;
    auto circle = [](float x0, float y0, float x1, float y1) {
        shape s;
        s.stroke = true;
        s.box = {x0, y0, x1, y1};
        return s;
    };
    const struct {
        const char* what;
        std::vector<shape> shapes;
        size_t left;  // shapes still drawn
        std::vector<uint32_t> backgrounds;
    } cases[] = {
        {"a head band painted per column",
         {painted_rect(0, 0, 50, 20, head), painted_rect(50, 0, 100, 20, head),
          painted_rect(100, 0, 150, 20, head), painted_rect(150, 0, 200, 20, head)},
         0,
         {head, head, none, none, none, none, none, none, none}},
        {"grounds stacked down a cell spanning two rows",
         {painted_rect(150, 20, 200, 40, 0xCC0000), painted_rect(150, 40, 200, 60, 0xCC0000)},
         0,
         {none, none, none, none, none, none, none, none, 0xCC0000}},
        {"two colours side by side",
         {painted_rect(100, 0, 150, 20, head), painted_rect(150, 0, 200, 20, 0x336699)},
         2,
         {none, none, none, none, none, none, none, none, none}},
        {"a band running past the table",
         {painted_rect(100, 0, 150, 20, head), painted_rect(150, 0, 260, 20, head)},
         2,
         {none, none, none, none, none, none, none, none, none}},
        // An answer's circle over a cell's ground would vanish under the
        // cell's shading: that ground stays drawn under it.
        {"grounds cell by cell, a circle over one",
         {painted_rect(0, 20, 50, 40, stripe), painted_rect(50, 20, 100, 40, stripe),
          painted_rect(100, 20, 150, 40, stripe), circle(60, 25, 70, 35)},
         2,
         {none, none, stripe, none, stripe, none, none, none, none}},
        {"a head band painted per column, a circle over one",
         {painted_rect(0, 0, 50, 20, head), painted_rect(50, 0, 100, 20, head), circle(60, 5, 70, 15)},
         3,
         {none, none, none, none, none, none, none, none, none}},
    };
    for (const auto& c : cases) {
        std::vector<table> tables = {make()};
        std::vector<shape> shapes = c.shapes;
        take_cell_fills(shapes, tables);
        EXPECT_EQ(shapes.size(), c.left) << c.what;
        ASSERT_EQ(tables[0].cells.size(), c.backgrounds.size()) << c.what;
        for (size_t i = 0; i < c.backgrounds.size(); i++)
            EXPECT_EQ(tables[0].cells[i].background, c.backgrounds[i]) << c.what << ", cell " << i;
    }
}

// A browser's table without rules: a dark head band of two rows (a label
// and a total standing over both, a year over two quarters) and a ground
// under every other body row, painted cell by cell. The text sets the
// table's bounds in the white between its words, off the grounds' sides;
// the table follows the grounds, and they become its cells' backgrounds.
// A ground no cell stands on (a highlight, bars on an axis, a pale panel)
// leaves the table as it is.
TEST(FitToFills, CellsFollowTheGroundsPaintedUnderThem) {
    const std::vector<text_line> lines = {
        make_line(U"2025", 150, 12), make_line(U"Region", 6, 20), make_line(U"Total", 246, 20),
        make_line(U"Q1", 86, 28),    make_line(U"Q2", 166, 28),   make_line(U"North", 6, 44),
        make_line(U"1.5", 139, 44),  make_line(U"2.5", 219, 44),  make_line(U"4.0", 299, 44),
        make_line(U"South", 6, 60),  make_line(U"1.5", 139, 60),  make_line(U"2.5", 219, 60),
        make_line(U"4.0", 299, 60),  make_line(U"East", 6, 76),   make_line(U"1.5", 139, 76),
        make_line(U"2.5", 219, 76),  make_line(U"4.0", 299, 76),  make_line(U"West", 6, 92),
        make_line(U"1.5", 139, 92),  make_line(U"2.5", 219, 92),  make_line(U"4.0", 299, 92),
    };
    // The table the text makes: the year's row, the label's, the quarters'.
    auto text_table = [] {
        table t;
        t.col_x = {6, 60, 162, 242, 314};
        t.row_y = {4, 13, 24, 31, 47, 63, 79, 97};
        t.box = {6, 4, 314, 97};
        for (int r = 0; r < 7; r++)
            for (int c = 0; c < 4; c++) {
                if (r == 0 && c == 2) continue;
                table_cell cell;
                cell.row = r;
                cell.col = c;
                cell.col_span = r == 0 && c == 1 ? 2 : 1;
                cell.box = {t.col_x[size_t(c)], t.row_y[size_t(r)], t.col_x[size_t(c + cell.col_span)],
                            t.row_y[size_t(r + 1)]};
                t.cells.push_back(cell);
            }
        return t;
    };
    const uint32_t head = 0x333355, stripe = 0xEEEEFF;
    std::vector<shape> grounds = {painted_rect(0, 0, 80, 32, head), painted_rect(80, 0, 240, 16, head),
                                  painted_rect(240, 0, 320, 32, head), painted_rect(80, 16, 160, 32, head),
                                  painted_rect(160, 16, 240, 32, head)};
    for (float y : {48.0f, 80.0f})
        for (float x = 0; x < 320; x += 80) grounds.push_back(painted_rect(x, y, x + 80, y + 16, stripe));
    std::vector<shape> bars = {stroke_line(80, 32, 80, 96)};
    for (int r = 0; r < 4; r++)
        bars.push_back(painted_rect(80, 35 + 16 * float(r), 100 + 15 * float(r % 3) + 9 * float(r),
                                    45 + 16 * float(r), 0xAA8BBE));
    const struct {
        const char* what;
        std::vector<shape> shapes;
        bool fitted;
    } cases[] = {
        {"head band and striped rows", grounds, true},
        {"a highlight behind one number", {painted_rect(137, 35, 156, 46, 0xFFFF00)}, false},
        {"bars on an axis", bars, false},
        {"a pale panel round the table", {painted_rect(-4, 0, 324, 100, 0xFDFDFD)}, false},
    };
    for (const auto& c : cases) {
        std::vector<table> tables = {text_table()};
        std::vector<shape> shapes = c.shapes;
        EXPECT_EQ(fit_to_fills(tables[0], shapes, lines), c.fitted) << c.what;
        take_cell_fills(shapes, tables);
        const table& t = tables[0];
        if (!c.fitted) {
            EXPECT_EQ(t.row_y, text_table().row_y) << c.what;
            EXPECT_EQ(t.col_x, text_table().col_x) << c.what;
            EXPECT_EQ(shapes.size(), c.shapes.size()) << c.what;
            continue;
        }
        EXPECT_TRUE(shapes.empty()) << c.what;
        EXPECT_EQ(t.col_x, (std::vector<float>{0, 80, 160, 240, 320})) << c.what;
        EXPECT_EQ(t.row_y, (std::vector<float>{0, 16, 32, 48, 64, 80, 96})) << c.what;
        // (row, col, rows, cols, background) of each cell, row by row.
        const uint32_t none = 0xFFFFFFFF;
        std::vector<std::array<uint32_t, 5>> want = {{0, 0, 2, 1, head},
                                                     {0, 1, 1, 2, head},
                                                     {0, 3, 2, 1, head},
                                                     {1, 1, 1, 1, head},
                                                     {1, 2, 1, 1, head}};
        for (uint32_t r = 2; r < 6; r++)
            for (uint32_t k = 0; k < 4; k++) want.push_back({r, k, 1, 1, r % 2 ? stripe : none});
        ASSERT_EQ(t.cells.size(), want.size()) << c.what;
        for (size_t i = 0; i < want.size(); i++) {
            const table_cell& cell = t.cells[i];
            EXPECT_EQ(
                (std::array<uint32_t, 5>{uint32_t(cell.row), uint32_t(cell.col), uint32_t(cell.row_span),
                                         uint32_t(cell.col_span), cell.background}),
                want[i])
                << c.what << " cell " << i;
        }
    }
}

// Key figures on tiles, a tile to each cell (an office suite's table of
// shaded cells): the padding over a figure set large is more than a small
// cell's, and the tiles are still the cells' grounds. A ground standing
// further off than the figure's own padding is no cell's.
TEST(FitToFills, KeyFigureTilesAreTheirCellsGrounds) {
    const uint32_t tile = 0xEAF2F8;
    for (const auto& [top, fitted] : {std::pair{9.0f, true}, std::pair{3.0f, false}}) {
        std::vector<text_line> lines;
        std::vector<shape> shapes;
        table t;
        t.col_x = {20, 85, 185, 270};
        t.row_y = {18, 40, 50};
        t.box = {20, 18, 270, 50};
        for (int c = 0; c < 3; c++) {
            const float x = 100 * float(c);
            lines.push_back(make_line(U"12.5%", x + 20, 34, 20));
            lines.push_back(make_line(U"Margin", x + 30, 48, 8));
            shapes.push_back(painted_rect(x, top, x + 100, 56, tile));
            for (int r = 0; r < 2; r++) {
                table_cell cell;
                cell.row = r;
                cell.col = c;
                cell.box = {t.col_x[size_t(c)], t.row_y[size_t(r)], t.col_x[size_t(c + 1)],
                            t.row_y[size_t(r + 1)]};
                t.cells.push_back(cell);
            }
        }
        std::vector<table> tables = {t};
        EXPECT_EQ(fit_to_fills(tables[0], shapes, lines), fitted) << top;
        if (!fitted) continue;
        take_cell_fills(shapes, tables);
        EXPECT_TRUE(shapes.empty());
        EXPECT_EQ(tables[0].col_x, (std::vector<float>{0, 100, 200, 300}));
        EXPECT_EQ(tables[0].row_y, (std::vector<float>{top, 56}));
        ASSERT_EQ(tables[0].cells.size(), 3u);
        for (const table_cell& cell : tables[0].cells) EXPECT_EQ(cell.background, tile);
    }
}

// A heading band over a table's head band, white between them (a
// browser's heading with its margin above a table): the text's row bound
// falls in the white, on either side of its middle. The white is a row of
// its own, so each band still holds its cells whole and shades them.
TEST(FitToFills, WhiteBetweenTwoBandsIsNoCellsRow) {
    const std::vector<text_line> lines = {make_line(U"Weekdays", 6, 14), make_line(U"Stop", 6, 40),
                                          make_line(U"Time", 106, 40), make_line(U"Alpha", 6, 60),
                                          make_line(U"0605", 106, 60)};
    const uint32_t band = 0xE8E8E8, head = 0x00843D, none = 0xFFFFFFFF;
    const std::vector<shape> grounds = {painted_rect(0, 0, 200, 22, band), painted_rect(0, 28, 100, 46, head),
                                        painted_rect(100, 28, 200, 46, head)};
    for (float bound : {24.0f, 27.0f}) {
        table t;
        t.col_x = {6, 60, 150};
        t.row_y = {4, bound, 44, 64};
        t.box = {6, 4, 150, 64};
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < (r == 0 ? 1 : 2); c++) {
                table_cell cell;
                cell.row = r;
                cell.col = c;
                cell.col_span = r == 0 ? 2 : 1;
                cell.box = {t.col_x[size_t(c)], t.row_y[size_t(r)], t.col_x[size_t(c + cell.col_span)],
                            t.row_y[size_t(r + 1)]};
                t.cells.push_back(cell);
            }
        std::vector<table> tables = {t};
        std::vector<shape> shapes = grounds;
        ASSERT_TRUE(fit_to_fills(tables[0], shapes, lines)) << bound;
        take_cell_fills(shapes, tables);
        EXPECT_TRUE(shapes.empty()) << bound;
        EXPECT_EQ(tables[0].row_y, (std::vector<float>{0, 22, 28, 46, 64})) << bound;
        // (row, col, rows, cols, background) of each cell, row by row.
        const std::vector<std::array<uint32_t, 5>> want = {
            {0, 0, 1, 2, band}, {1, 0, 1, 1, none}, {1, 1, 1, 1, none}, {2, 0, 1, 1, head},
            {2, 1, 1, 1, head}, {3, 0, 1, 1, none}, {3, 1, 1, 1, none}};
        ASSERT_EQ(tables[0].cells.size(), want.size()) << bound;
        for (size_t i = 0; i < want.size(); i++) {
            const table_cell& cell = tables[0].cells[i];
            EXPECT_EQ(
                (std::array<uint32_t, 5>{uint32_t(cell.row), uint32_t(cell.col), uint32_t(cell.row_span),
                                         uint32_t(cell.col_span), cell.background}),
                want[i])
                << bound << " cell " << i;
        }
    }
}

// A bar chart's bars, drawn outlined on an axis, make a grid of rules, but
// the bars stand on one base line and end at their values: no table. A
// table's column of shaded cells ends at one edge, and a row of shaded
// headings at one foot: a table. So are fills behind words as wide.
TEST(BarChart, BarsOnOneBaseEndingAtTheirValues) {
    auto grid_of = [](const std::vector<shape>& shapes) {
        std::vector<table> tables = tables_from_rules(rules_from_shapes(shapes));
        return tables.empty() ? table{} : tables[0];
    };
    std::vector<shape> chart = {stroke_line(100, 0, 100, 100)};  // the axis
    const float lengths[5] = {40, 75, 20, 130, 90};
    for (int i = 0; i < 5; i++) {
        const float y = 5 + 19 * float(i), x1 = 100 + lengths[i];
        chart.push_back(painted_rect(100, y, x1, y + 12, 0xAA8BBE));
        for (const shape& edge : {stroke_line(100, y, x1, y), stroke_line(x1, y, x1, y + 12),
                                  stroke_line(100, y + 12, x1, y + 12)})
            chart.push_back(edge);
    }
    std::vector<shape> shaded = {stroke_line(100, 0, 100, 100), stroke_line(300, 0, 300, 100),
                                 stroke_line(200, 0, 200, 100)};
    for (int i = 0; i <= 5; i++) shaded.push_back(stroke_line(100, 20 * float(i), 300, 20 * float(i)));
    for (int i = 0; i < 5; i++)
        shaded.push_back(painted_rect(100, 20 * float(i), 200, 20 * float(i) + 20, 0xDDDDDD));
    std::vector<shape> headings = shaded;
    headings.resize(9);
    headings.push_back(painted_rect(100, 0, 200, 20, 0x336699));
    headings.push_back(painted_rect(200, 0, 300, 20, 0x336699));
    // The same fills, each the ground of words as wide as it (inline code
    // opening a cell's lines), shade text: no chart.
    std::vector<text_line> code;
    for (int i = 0; i < 5; i++)
        code.push_back(make_line(std::u32string(size_t(lengths[i] / 5), U'x'), 100, 15 + 19 * float(i)));
    const std::vector<text_line> none;
    struct {
        const char* name;
        const std::vector<shape>& shapes;
        const std::vector<text_line>& lines;
        bool chart;
    } cases[] = {{"bars", chart, none, true},
                 {"shaded column", shaded, none, false},
                 {"shaded headings", headings, none, false},
                 {"code grounds", chart, code, false}};
    for (const auto& c : cases) {
        const table t = grid_of(c.shapes);
        ASSERT_FALSE(t.cells.empty()) << c.name;
        EXPECT_EQ(bar_chart(t, c.shapes, c.lines), c.chart) << c.name;
    }
}

// A path of moves, lines and curves, each given by its points; its box
// is theirs.
shape painted_path(std::vector<std::vector<float>> points, uint32_t rgb) {
    shape s;
    s.fill = true;
    s.fill_rgb = rgb;
    s.box = {points[0][0], points[0][1], points[0][0], points[0][1]};
    for (size_t k = 0; k < points.size(); k++) {
        path_cmd c;
        c.op = k == 0 ? path_op::move : points[k].size() == 6 ? path_op::curve : path_op::line;
        for (size_t i = 0; i < points[k].size(); i += 2) {
            c.p[i] = points[k][i];
            c.p[i + 1] = points[k][i + 1];
            s.box.add({c.p[i], c.p[i + 1], c.p[i], c.p[i + 1]});
        }
        s.cmds.push_back(c);
    }
    s.cmds.push_back(path_cmd{path_op::close, {}});
    return s;
}

// A box with corners rounded by `r`, one curve each.
shape rounded_rect(float x0, float y0, float x1, float y1, float r, uint32_t rgb) {
    return painted_path({{x0, y1 - r},
                         {x0, y0 + r},
                         {x0, y0, x0, y0, x0 + r, y0},
                         {x1 - r, y0},
                         {x1, y0, x1, y0, x1, y0 + r},
                         {x1, y1 - r},
                         {x1, y1, x1, y1, x1 - r, y1},
                         {x0 + r, y1},
                         {x0, y1, x0, y1, x0, y1 - r}},
                        rgb);
}

// An ellipse in its box, four curves.
shape ellipse(float x0, float y0, float x1, float y1, uint32_t rgb) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, kx = (x1 - x0) * 0.276f, ky = (y1 - y0) * 0.276f;
    return painted_path({{x1, cy},
                         {x1, cy + ky, cx + kx, y1, cx, y1},
                         {cx - kx, y1, x0, cy + ky, x0, cy},
                         {x0, cy - ky, cx - kx, y0, cx, y0},
                         {cx + kx, y0, x1, cy - ky, x1, cy}},
                        rgb);
}

// A row's ground under a chip with rounded corners (a form guide's letter
// on its coloured ground) shades the row's cell: the chip is its words'
// ground, no mark. Under an answer's circle it stays a drawing, which the
// cell's shading would paint over.
TEST(TakeCellFills, AChipOnARowsGroundLeavesTheCellShaded) {
    const uint32_t row = 0xCFE8D5, none = 0xFFFFFFFF;
    for (const auto& [name, mark, shaded] :
         {std::tuple{"a chip", rounded_rect(110, 4, 121, 13, 2, 0x2A9D3F), true},
          std::tuple{"a circle", ellipse(110, 4, 121, 13, 0x2A9D3F), false}}) {
        SCOPED_TRACE(name);
        std::vector<table> tables = tables_from_rules({{0, 0, 200, 0, 1, 0},
                                                       {0, 17, 200, 17, 1, 0},
                                                       {0, 0, 0, 17, 1, 0},
                                                       {100, 0, 100, 17, 1, 0},
                                                       {200, 0, 200, 17, 1, 0}});
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_EQ(tables[0].cells.size(), 2u);
        std::vector<shape> shapes = {painted_rect(100.5f, 0.5f, 199.5f, 16.5f, row), mark};
        take_cell_fills(shapes, tables);
        EXPECT_EQ(tables[0].cells[1].background, shaded ? row : none);
        EXPECT_EQ(shapes.size(), shaded ? 1u : 2u);
    }
}

// A marker's yellow behind two words of a line colours those words, and so
// does an inline code word's pale grey box with rounded corners, both
// marked as the runs' highlights; a coloured heading bar far wider than its
// text, a panel behind several lines, a white box, an oval behind a word
// and a masthead's box about its title's height that holds the strap line
// under it too colour nothing.
TEST(MarkHighlights, FillsBehindARunOfALine) {
    // Glyphs are 5 points wide from x = 100: "marked word" is x = 140 to
    // 195; on the line at 240, "code" is x = 120 to 140 and "plain" x = 145
    // to 170; on the line at 260, "oval" is x = 100 to 120.
    std::vector<text_line> lines = {make_line(U"Some of marked words here", 100, 100),
                                    make_line(U"Heading", 100, 140),
                                    make_line(U"Body one", 100, 200),
                                    make_line(U"Body two", 100, 212),
                                    make_line(U"The code plain", 100, 240),
                                    make_line(U"oval word", 100, 260),
                                    make_line(U"MASTHEAD", 100, 330, 30),
                                    make_line(U"strap line", 120, 348, 8)};
    std::vector<shape> shapes = {
        painted_rect(139, 91, 196, 103, 0xFFFF00),        // behind "marked word"
        painted_rect(95, 130, 400, 144, 0x003366),        // a bar across the column
        painted_rect(95, 188, 300, 216, 0xEEEEEE),        // a panel under two lines
        rounded_rect(119, 231, 141, 243, 1.5, 0xF2F2F2),  // behind "code"
        painted_rect(144, 231, 171, 243, 0xFFFFFF),       // white behind "plain"
        ellipse(99, 250, 121, 263, 0xFFCC00),             // behind "oval"
        painted_rect(95, 300, 225, 356, 0x8B0000),        // a masthead's box
    };
    mark_highlights(lines, shapes);
    std::string marked;
    for (const text_line& l : lines)
        for (const glyph& g : l.glyphs)
            if (g.background != 0xFFFFFFFFu) marked.push_back(char(g.c));
    EXPECT_EQ(marked, "marked wordcode");
    EXPECT_EQ(lines[4].glyphs[4].background, 0xF2F2F2u);
    // The runs carry the two that coloured them; the rest stay drawings.
    std::vector<bool> taken;
    for (const shape& s : shapes) taken.push_back(s.highlight);
    EXPECT_EQ(taken, (std::vector<bool>{true, false, false, true, false, false, false}));
}

// A dark bar far wider than the light heading it holds becomes a table of
// one cell shaded in its colour, holding the heading, so that it moves with
// the heading in the flow; so does one under a longer heading that it
// reaches well past (a section's bar across the page), which shaded the
// heading's runs instead. Dark letters on it, a second line on it, or a
// second bar beside it on its row (a header row's cells) leave it a drawing.
TEST(BarCells, AWideDarkBarHoldsItsLightHeading) {
    const std::string body = "0 0 0 rg " +
                             hostile::line_from_top(60, 138, 10, "Body text under the heading", 842) +
                             hostile::line_from_top(60, 151, 10, "and a second line of it", 842);
    auto bar = [](float x0, float x1, const char* rgb) {
        return std::string(rgb) + " rg " + std::to_string(x0) + " 718 " + std::to_string(x1 - x0) +
               " 14 re f ";
    };
    const std::string heading = hostile::line_from_top(60, 120, 10, "Setting up", 842);
    struct {
        const char* name;
        std::string ink;
        bool cell;
        std::u32string words = U"Setting up";
    } cases[] = {
        {"white heading on a dark bar", bar(55, 300, "0.17 0.24 0.31") + "1 1 1 rg " + heading + body, true},
        {"a long white heading on a dark bar",
         bar(55, 300, "0.17 0.24 0.31") + "1 1 1 rg " +
             hostile::line_from_top(60, 120, 10, "Section B: your experience of the service", 842) + body,
         true, U"Section B: your experience of the service"},
        {"dark heading on a dark bar", bar(55, 300, "0.17 0.24 0.31") + "0 0 0 rg " + heading + body, false},
        {"a pale bar", bar(55, 300, "0.8 0.8 0.8") + "1 1 1 rg " + heading + body, false},
        {"two lines on the bar",
         bar(55, 300, "0.17 0.24 0.31") + "1 1 1 rg " +
             hostile::line_from_top(60, 117, 5, "Setting up", 842) +
             hostile::line_from_top(60, 123, 5, "and more", 842) + body,
         false},
        {"a header row's next cell beside it",
         bar(55, 300, "0.17 0.24 0.31") + bar(301, 400, "0.17 0.24 0.31") + "1 1 1 rg " + heading +
             hostile::line_from_top(310, 120, 10, "2025", 842) + body,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(c.ink, "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        const auto band = std::find_if(page.tables.begin(), page.tables.end(), [](const table& t) {
            return t.cells.size() == 1 && t.cells[0].background != 0xFFFFFFFFu;
        });
        ASSERT_EQ(band != page.tables.end(), c.cell) << page_text(page);
        if (!c.cell) {
            EXPECT_FALSE(page.drawings.empty());
            continue;
        }
        EXPECT_NEAR(band->box.x0, 55, 0.5);
        EXPECT_NEAR(band->box.x1, 300, 0.5);
        EXPECT_NEAR(band->box.height(), 14, 0.5);
        EXPECT_EQ(band->cells[0].background, 0x2B3D4Fu);
        ASSERT_EQ(band->cells[0].paragraphs.size(), 1u);
        EXPECT_EQ(band->cells[0].paragraphs[0].lines[0].text(), c.words);
        // The bar is the cell's shading now, no drawing at its place.
        EXPECT_TRUE(page.drawings.empty());
        for (const paragraph& p : page.paragraphs)
            for (const text_line& l : p.lines) EXPECT_EQ(l.text().find(c.words), std::u32string::npos);
    }
}

// Words set smaller than the rest of their line (a tag in running text) on
// a ground of their own height are highlighted, the ground measured against
// them; the same ground behind words of the line's size is too short to be
// theirs.
TEST(MarkHighlights, SmallerWordsOnAGroundOfTheirHeight) {
    for (float size : {8.0f, 11.0f}) {
        SCOPED_TRACE(size);
        // "Beta" is glyphs 13 to 16, x = 171.5 to 193.5.
        std::vector<text_line> lines = {make_line(U"Items marked Beta need", 100, 100, 11)};
        lines[0].box.y0 -= 1.5f;  // the line's face reaches above its letters
        for (size_t k = 13; k < 17; k++) {
            lines[0].glyphs[k].size = size;
            lines[0].glyphs[k].box.y0 = 100 - size * 0.8f;
            lines[0].glyphs[k].box.y1 = 100 + size * 0.2f;
        }
        std::vector<shape> shapes = {rounded_rect(169, 93, 196, 101.5f, 1.5, 0xAA3333)};
        mark_highlights(lines, shapes);
        std::string marked;
        for (const glyph& g : lines[0].glyphs)
            if (g.background != 0xFFFFFFFFu) marked.push_back(char(g.c));
        EXPECT_EQ(marked, size < 11 ? "Beta" : "");
        EXPECT_EQ(shapes[0].highlight, size < 11);
    }
}

// A form guide's chip, a fixed width round one narrow letter and no taller
// than its line, shades the letter however little of the chip it fills; a
// badge padded all round its number, or a ground reaching well past its
// letter, stays a drawing.
TEST(MarkHighlights, AChipRoundOneLetterShadesIt) {
    struct {
        const char* name;
        std::u32string text;
        float size;
        rect ground;
        bool marked;
    } cases[] = {
        // "L" is x = 100 to 103.5, 94.4 to 101.4 high.
        {"a chip", U"L", 7, {100, 93.5f, 109, 101.7f}, true},
        {"a ground reaching well past", U"L", 7, {100, 93.5f, 125, 101.7f}, false},
        // "42" is x = 100 to 126, 79.2 to 105.2 high.
        {"a padded badge", U"42", 26, {86, 71.2f, 140, 113.2f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(c.text, 100, 100, c.size)};
        std::vector<shape> shapes = {
            painted_rect(c.ground.x0, c.ground.y0, c.ground.x1, c.ground.y1, 0xBB0000)};
        mark_highlights(lines, shapes);
        EXPECT_EQ(shapes[0].highlight, c.marked);
        EXPECT_EQ(lines[0].glyphs[0].background, c.marked ? 0xBB0000u : 0xFFFFFFFFu);
    }
}

// A dark bar holding a light heading becomes a cell that moves with its
// heading. A tab in the top corner of a frame's outline reaching well under
// it (a storyboard's frame number) names the frame and stays drawn on it; a
// band across the top of a card, as wide as the card, is still its heading,
// and a tab on a frame's ground stays a cell, its letters kept on it.
TEST(BarCells, ATabInAFramesCornerStaysDrawn) {
    const struct {
        const char* name;
        rect bar;
        std::vector<rect> under;
        size_t tables;
    } cases[] = {
        {"a bar alone", {96, 91, 110, 104}, {}, 1},
        {"a tab in a frame's corner", {96, 91, 110, 104}, {{95, 91, 350, 230}}, 0},
        {"a band across a card's top", {96, 91, 350, 104}, {{95, 91, 350, 230}}, 1},
        {"a tab on a frame little taller", {96, 91, 110, 104}, {{95, 91, 350, 110}}, 1},
    };
    for (const bool ground : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ground ? ", on its ground" : ""));
            text_line one = make_line(U"1", 100, 100, 9);
            for (glyph& g : one.glyphs) g.rgb = 0xFFFFFF;
            std::vector<shape> shapes;
            for (const rect& u : c.under) {
                // (A page draws a frame's ground and its outline apart.)
                if (ground) shapes.push_back(painted_rect(u.x0, u.y0, u.x1, u.y1, 0xFFFFFF));
                shape outline = painted_rect(u.x0, u.y0, u.x1, u.y1, 0);
                outline.fill = false;
                outline.stroke = true;
                shapes.push_back(outline);
            }
            shapes.push_back(painted_rect(c.bar.x0, c.bar.y0, c.bar.x1, c.bar.y1, 0x000000));
            std::vector<table> tables;
            bar_cells({one}, shapes, tables);
            const size_t cells = ground && !c.under.empty() ? 1 : c.tables;
            EXPECT_EQ(tables.size(), cells);
            EXPECT_EQ(shapes.size(), c.under.size() * (ground ? 2 : 1) + 1 - cells);
        }
}

// Inline code on a ground that reaches past its words by its padding on
// both sides: the blank the page's white leaves in the padding, between
// the code and a full stop set right after the ground, is none of the
// text. A ground reaching past one side only (a run shaded with its space)
// or a stop set a space past the ground keeps the blank.
TEST(MarkHighlights, APaddedGroundHoldsNoSpaceInItsPadding) {
    struct {
        const char* name;
        float x0, x1;  // the ground's
        float stop;    // where the full stop starts
        const char* text;
    } cases[] = {
        {"padded both sides", 118, 132, 132, "its id. Press"},
        {"reaching past its words on the right only", 120, 132, 132, "its id . Press"},
        {"a space after the padding", 118, 132, 135, "its id . Press"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "id" is x = 120 to 130, the blank after it glyph 6.
        std::vector<text_line> lines = {make_line(U"its id . Press", 100, 100)};
        std::vector<glyph>& g = lines[0].glyphs;
        g[6].box.x1 = c.stop;
        for (size_t k = 7; k < g.size(); k++) {
            g[k].box.x0 += c.stop - 135;
            g[k].box.x1 += c.stop - 135;
        }
        std::vector<shape> shapes = {painted_rect(c.x0, 90, c.x1, 103, 0xEFF1F3)};
        mark_highlights(lines, shapes);
        ASSERT_TRUE(shapes[0].highlight);
        std::string text;
        for (const glyph& k : lines[0].glyphs) text.push_back(char(k.c));
        EXPECT_EQ(text, c.text);
    }
}

// A tag's ground, hardly wider than its words and alone on its line inside
// a card's frame and ground, is marked `tag` (flowing text shades its run
// and the card is drawn without it); one that shares its line with other
// shapes, touches them, has others of its colour, reaches well past its
// words or holds words a column apart is part of what the drawing shows.
TEST(MarkHighlights, TagsStandAloneInTheirDrawing) {
    // "Feature" is x = 100 to 135 on the line at 100, glyphs 92 to 102 high.
    const shape ground = rounded_rect(93, 90, 142, 103, 1.5, 0xAA3333);
    shape frame;
    frame.stroke = true;
    frame.box = {80, 80, 300, 200};
    struct tag_case {
        const char* name;
        shape tag;
        std::vector<shape> others;
        text_line line;
        bool tag_kept;
    };
    const text_line feature = make_line(U"Feature", 100, 100);
    const std::vector<tag_case> cases = {
        {"in a card's frame", ground, {frame}, feature, true},
        {"on a card's ground", ground, {painted_rect(80, 80, 300, 200, 0xF4EFE4), frame}, feature, true},
        {"beside a row's next cell", ground, {painted_rect(150, 90, 250, 103, 0x223344)}, feature, false},
        {"on a stripe under it", ground, {painted_rect(93, 103.5, 142, 116, 0xDDDDDD)}, feature, false},
        {"with another of its colour", ground, {painted_rect(93, 130, 142, 143, 0xAA3333)}, feature, false},
        {"reaching two sizes before its words",
         painted_rect(80, 90, 138, 103, 0xAA3333),
         {frame},
         feature,
         false},
        {"behind words a column apart",
         painted_rect(95, 90, 175, 103, 0x223344),
         {frame},
         make_line(U"Item Qty", 100, 100, 10, 4, 30),
         false},
    };
    for (const tag_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {c.line};
        std::vector<shape> shapes = {c.tag};
        shapes.insert(shapes.end(), c.others.begin(), c.others.end());
        mark_highlights(lines, shapes);
        ASSERT_TRUE(shapes[0].highlight);
        std::vector<drawing> drawings(1);
        drawings[0].shapes = shapes;
        settle_tags(drawings);
        EXPECT_EQ(drawings[0].shapes[0].tag, c.tag_kept);
    }
}

// A plot's grid lines clear of its curves are pieces of the plot: as wide
// as it and one over another, with nothing but short labels between, they
// join it. Running text, a picture or another drawing between them, sides
// apart, panels side by side or a frame round running text keep them
// apart, and so do a table's grounds under a rule (a cut line over the
// next voucher); grid lines down a chart of bars across join it the same way. The
// bars of a chart drawn without an axis, four at least in a row of one
// pitch, join one another; boxes of one height in a row stay apart.
TEST(JoinFigurePieces, GridLinesClearOfTheCurvesJoinThePlot) {
    auto drawing_of = [](std::vector<shape> shapes) {
        drawing d;
        d.box = shapes.front().box;
        for (const shape& s : shapes) d.box.add(s.box);
        d.shapes = std::move(shapes);
        return d;
    };
    // Bars 20 wide at a pitch of 30, standing on y 200 (or reaching right
    // from x 100): `ends` their tops (or, from 300, their ends).
    auto bars = [&](bool upright, std::vector<float> ends) {
        std::vector<drawing> row;
        for (size_t k = 0; k < ends.size(); k++) {
            const float lead = 100 + 30 * float(k);
            row.push_back(drawing_of({upright ? filled_rect(lead, ends[k], lead + 20, 200)
                                              : filled_rect(100, lead, 400 - ends[k], lead + 20)}));
        }
        return row;
    };
    const drawing top = drawing_of({stroke_line(100, 100, 300, 100)});
    const drawing curves = drawing_of({stroke_line(100, 150, 300, 150), stroke_line(100, 130, 300, 190)});
    const drawing foot = drawing_of({stroke_line(100, 220, 300, 220)});
    struct {
        const char* name;
        std::vector<drawing> drawings;
        std::vector<text_line> lines;
        std::vector<rect> others;
        size_t left;
    } cases[] = {
        {"grid lines over and under", {top, curves, foot}, {}, {}, 1},
        {"a value label between", {top, curves}, {make_line(U"95", 190, 118)}, {}, 1},
        {"running text between",
         {top, curves},
         {make_line(U"The margins held despite rising costs.", 100, 118)},
         {},
         2},
        {"a picture between", {top, curves}, {}, {{150, 105, 250, 125}}, 2},
        // A cut line over a table whose cells' grounds the curves stand
        // for, its caption between.
        {"a table's grounds under a rule",
         {top, curves},
         {make_line(U"cut here", 180, 115)},
         {{100, 131, 300, 192}},
         2},
        {"a narrower rule", {drawing_of({stroke_line(120, 100, 280, 100)}), curves}, {}, {}, 2},
        {"a mark between", {top, curves, drawing_of({filled_rect(190, 110, 200, 120)})}, {}, {}, 3},
        {"panels of one size side by side",
         {drawing_of({filled_rect(100, 100, 200, 200)}), drawing_of({filled_rect(220, 100, 320, 200)})},
         {},
         {},
         2},
        {"a frame round running text under a rule",
         {top, drawing_of({stroke_line(100, 130, 300, 130), stroke_line(100, 220, 300, 220)})},
         {make_line(U"The margins held despite rising costs.", 105, 150)},
         {},
         2},
        {"bars of a chart on one foot, no axis", bars(true, {100, 140, 120, 160}), {}, {}, 1},
        {"bars across from one edge, no axis", bars(false, {100, 140, 120, 160}), {}, {}, 1},
        {"a row of boxes of one height", bars(true, {100, 100, 100, 100}), {}, {}, 4},
        {"three bars", bars(true, {100, 140, 120}), {}, {}, 3},
        {"grid lines down beside bars",
         {drawing_of({stroke_line(100, 100, 100, 300)}),
          drawing_of({filled_rect(140, 100, 200, 140), filled_rect(140, 260, 260, 300)})},
         {},
         {},
         1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        join_figure_pieces(c.drawings, c.lines, c.others);
        ASSERT_EQ(c.drawings.size(), c.left);
        if (c.left == 1) EXPECT_EQ(c.drawings[0].box.y0, 100);
    }
}

// Two boxes of a block diagram and an arrow drawn after them from the one
// to the next, its head a point short of the second box: the arrow joins
// both boxes in one drawing, whichever it met first. An arrow that stops
// well short of the second box leaves the boxes apart.
TEST(DrawingsOf, AnArrowBetweenTwoBoxesMakesThemOneDrawing) {
    for (const int tip : {249, 238}) {
        SCOPED_TRACE(tip);
        const std::string ink = "1 w 0 0 0 RG\n100 600 80 40 re S\n250 600 80 40 re S\n180 630 m " +
                                std::to_string(tip) + " 610 l S\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_TRUE(doc.pages[0].tables.empty());
        EXPECT_EQ(doc.pages[0].drawings.size(), tip == 249 ? 1u : 2u);
    }
}

// A line chart with its value axis's labels beside it: its grid lines
// over and under the curves join them in one drawing, and the labels read
// after the figure's top keep their space from the label over them (the
// figure floats and takes no room in the output).
TEST(DrawingsOf, AChartsLabelsBesideItKeepTheirSpace) {
    std::string ink = "0.5 w 0 0 0 RG\n";
    for (int y : {700, 660, 620, 580})
        ink += "100 " + std::to_string(y) + " m 400 " + std::to_string(y) + " l S\n";
    ink += "100 600 m 200 650 l 300 640 l 400 690 l S\n";
    const char* labels[] = {"100", "75", "50", "25"};
    for (int i = 0; i < 4; i++)
        ink += "BT /F1 9 Tf 70 " + std::to_string(697 - 40 * i) + " Td (" + labels[i] + ") Tj ET\n";
    ink += "BT /F1 10 Tf 72 540 Td (Visitors grew through the year in every region.) Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const page_model& page = doc.pages[0];
    ASSERT_EQ(page.drawings.size(), 1u);
    EXPECT_NEAR(page.drawings[0].box.y0, 92, 1);
    EXPECT_NEAR(page.drawings[0].box.y1, 212, 1);
    bool found = false;
    for (const paragraph& p : page.paragraphs)
        if (ascii(joined_glyphs(p)) == "75") {
            found = true;
            EXPECT_GT(p.space_before, 25) << "counted from the figure's foot";
        }
    EXPECT_TRUE(found);
}

// A stacked bar chart: its value labels stand in rows and columns, one in
// each segment, over the categories' names under the axis. They are the
// chart's labels, not a table.
TEST(FindTables, AStackedChartsLabelsAreNoTable) {
    std::string ink = "0.5 w\n";
    const int values[4][3] = {{40, 25, 15}, {30, 30, 20}, {20, 35, 30}, {15, 10, 5}};
    const char* colours[3] = {"0.3 0.5 0.7", "0.75 0.3 0.3", "0.6 0.73 0.35"};
    const char* names[4] = {"Sales", "Ops", "Tools", "Admin"};
    for (int b = 0; b < 4; b++) {
        const int x = 120 + 70 * b;
        int base = 500;
        for (int k = 0; k < 3; k++) {
            const int h = 2 * values[b][k];
            ink += std::string(colours[k]) + " rg " + std::to_string(x) + " " + std::to_string(base) +
                   " 40 " + std::to_string(h) + " re f\n";
            ink += "1 1 1 rg BT /F1 9 Tf " + std::to_string(x + 15) + " " + std::to_string(base + h / 2 - 3) +
                   " Td (" + std::to_string(values[b][k]) + ") Tj ET\n";
            base += h;
        }
        ink += "0 0 0 rg BT /F1 9 Tf " + std::to_string(x + 8) + " 488 Td (" + names[b] + ") Tj ET\n";
    }
    ink += "0 0 0 RG 110 500 m 400 500 l S\n";
    ink += "0 0 0 rg BT /F1 10 Tf 72 440 Td (Spending by department, in thousands, over the year.) Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.pages[0].tables.empty());
}

// A chip's pin-out: the pins' names beside its pins and their numbers on
// its body line up in rows and columns. With pins drawn against the body
// they are its labels and stay free lines round the drawing, no table
// whose cells would leave it; a plain box with the same text beside it
// (no parts drawn against it) stays what it was.
TEST(FindTables, APinOutsLabelsAreNoTable) {
    const char* left[4] = {"OUT A", "IN A", "IN+ A", "VNEG"};
    const char* right[4] = {"VPOS", "OUT B", "IN B", "IN+ B"};
    for (const bool pins : {true, false}) {
        SCOPED_TRACE(pins);
        std::string ink = "0.8 w 0 0 0 RG\n120 300 90 110 re S\n";
        for (int i = 0; i < 4; i++) {
            const int y = 392 - 26 * i;
            if (pins)
                ink += "106 " + std::to_string(y - 4) + " 14 8 re S\n210 " + std::to_string(y - 4) +
                       " 14 8 re S\n";
            const std::string at = " " + std::to_string(y - 3) + " Td (";
            ink += "BT /F1 8 Tf 72" + at + left[i] + ") Tj ET\n";
            ink += "BT /F1 8 Tf 124" + at + std::to_string(i + 1) + ") Tj ET\n";
            ink += "BT /F1 8 Tf 200" + at + std::to_string(8 - i) + ") Tj ET\n";
            ink += "BT /F1 8 Tf 228" + at + right[i] + ") Tj ET\n";
        }
        ink += "BT /F1 10 Tf 72 250 Td (The device comes in an eight-pin package.) Tj ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        size_t labels = 0;
        for (const paragraph& p : doc.pages[0].paragraphs)
            if (ascii(joined_glyphs(p)).find("OUT B") != std::string::npos) labels++;
        EXPECT_EQ(doc.pages[0].tables.empty(), pins);
        EXPECT_EQ(labels, pins ? 1u : 0u);
    }
}

// A line chart's grid lines, across and down, make a ruled grid; its
// series runs over it in slanted steps: a drawing with its labels, no
// table. A table with the same rules keeps its cells, though a diagonal
// parts its corner head cell or a small trend line sits in one cell. A
// series bent once (flat, then falling) or a straight one drawn in fine
// steps is a chart's too.
TEST(FindTables, ALineChartsGridUnderItsSeriesIsNoTable) {
    std::string grid = "0.8 0.8 0.8 RG 0.5 w\n";
    for (int x = 100; x <= 400; x += 50)
        grid += std::to_string(x) + " 400 m " + std::to_string(x) + " 600 l S\n";
    for (int y = 400; y <= 600; y += 40)
        grid += "100 " + std::to_string(y) + " m 400 " + std::to_string(y) + " l S\n";
    std::string ticks;
    for (int k = 0; k <= 5; k++)
        ticks += "0 0 0 rg BT /F1 8 Tf 80 " + std::to_string(397 + 40 * k) + " Td (" +
                 std::to_string(10 * k) + ") Tj ET\n";
    const char* months[7] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul"};
    for (int k = 0; k < 7; k++)
        ticks += "BT /F1 8 Tf " + std::to_string(93 + 50 * k) + " 388 Td (" + months[k] + ") Tj ET\n";
    std::string cells;
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 6; c++)
            cells += "0 0 0 rg BT /F1 9 Tf " + std::to_string(110 + 50 * c) + " " +
                     std::to_string(415 + 40 * r) + " Td (" + std::to_string(100 * r + c) + ") Tj ET\n";
    // A note set inside the grid, over two of its cells.
    ticks += "0.8 0.2 0.1 rg BT /F1 9 Tf 110 580 Td (Peak: 56 in May) Tj ET\n";
    const std::string series =
        "0.8 0.2 0.1 RG 2 w 100 440 m 150 470 l 200 455 l 250 520 l 300 560 l 350 500 l "
        "400 540 l S\n";
    struct {
        const char* what;
        std::string ink;
        bool table;
    } cases[] = {
        {"series over the grid", grid + ticks + series, false},
        {"a dashed series", grid + ticks + "[6 3] 0 d " + series, false},
        {"a derating curve, flat and then falling",
         grid + ticks + "0.8 0.2 0.1 RG 1 w 100 560 m 300 560 l 350 480 l 400 440 l S\n", false},
        {"a straight series in fine steps",
         grid + ticks +
             [] {
                 std::string fine = "0.8 0.2 0.1 RG 1 w 100 430 m";
                 for (int k = 1; k <= 40; k++)
                     fine +=
                         " " + std::to_string(100 + 7.5 * k) + " " + std::to_string(430 + 0.375 * k) + " l";
                 return fine + " S\n";
             }(),
         false},
        {"a table's figures", grid + cells, true},
        {"a diagonal in the head cell", grid + cells + "0 0 0 RG 0.5 w 100 600 m 150 560 l S\n", true},
        {"a trend line in one cell",
         grid + cells + "0 0 0 RG 0.5 w 355 405 m 365 415 l 375 408 l 385 430 l 395 420 l S\n", true},
    };
    for (const auto& c : cases) {
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(c.ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u) << c.what;
        EXPECT_EQ(!doc.pages[0].tables.empty(), c.table) << c.what;
    }
}

// The page read from `ink` holds one table, of `cols` columns and `rows`
// rows, ending left of `right` (the chart beside it stays out of it).
void expect_table_beside_chart(const std::string& ink, const std::string& size, int cols, int rows,
                               float right) {
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, size, doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.pages[0].tables.size(), 1u);
    const reader::table& t = doc.pages[0].tables[0];
    EXPECT_EQ(t.cols(), cols);
    EXPECT_EQ(t.rows(), rows);
    EXPECT_LT(t.box.x1, right);
}

// A sheet printed with its chart beside its table: the chart's value
// axis and legend stand on some of the table's rows, but inside the frame
// drawn round the chart (from a corner, or from halfway along its foot as
// one office suite draws it). The table keeps its own three columns; read
// with the labels as more of its columns, it would take in the chart and
// be dropped as the chart's.
TEST(FindTables, ASheetsTableBesideAFramedChartKeepsItsColumns) {
    std::string table = "0 0 0 rg\n";
    const char* months[9] = {"Month", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug"};
    for (int r = 0; r < 9; r++) {
        const std::string y = std::to_string(607 - 15 * r);
        table += "BT /F1 8 Tf 72 " + y + " Td (" + months[r] + ") Tj ET\n";
        table +=
            "BT /F1 8 Tf 160 " + y + " Td (" + (r ? std::to_string(850 + 37 * r) : "Revenue") + ") Tj ET\n";
        table += "BT /F1 8 Tf 240 " + y + " Td (" + (r ? std::to_string(510 + 23 * r) : "COGS") + ") Tj ET\n";
    }
    std::string chart = "0.8 0.8 0.8 RG 0.5 w\n";
    for (int x = 400; x <= 560; x += 40)
        chart += std::to_string(x) + " 450 m " + std::to_string(x) + " 610 l S\n";
    for (int y = 450; y <= 610; y += 40) {
        chart += "400 " + std::to_string(y) + " m 560 " + std::to_string(y) + " l S\n";
        chart += "BT /F1 8 Tf 375 " + std::to_string(y - 3) + " Td (" + std::to_string(y - 450) + ") Tj ET\n";
    }
    chart += "0.2 0.4 0.7 RG 2 w 400 480 m 440 520 l 480 500 l 520 570 l 560 540 l S\n";
    chart += "0 0 0 rg BT /F1 8 Tf 570 577 Td (Revenue) Tj ET BT /F1 8 Tf 570 562 Td (COGS) Tj ET\n";
    const struct {
        const char* name;
        std::string frame;
    } cases[] = {
        {"from a corner", "0.5 0.5 0.5 RG 0.5 w 340 430 m 340 625 l 605 625 l 605 430 l h S\n"},
        {"from halfway along its foot",
         "0.5 0.5 0.5 RG 0.5 w 470 430 m 340 430 l 340 625 l 605 625 l 605 430 l "
         "470 430 l h S\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_table_beside_chart(table + c.frame + chart, "612 792", 3, 9, 340);
    }
}

// A chart with no grid (a pie, or bars standing apart with a legend's
// colour keys) printed beside a sheet's table, its title on the table's
// rows: the frame round it is known by its marks in several colours, and
// the table keeps its own two columns. Read with the title as a third
// column, it would reach over the chart and be no table.
TEST(FindTables, ASheetsTableBesideAGridlessChartKeepsItsColumns) {
    std::string table = "0 0 0 rg BT /F1 11 Tf 55 520 Td (Monthly revenue and gross margin) Tj ET\n";
    const char* channels[5] = {"Channel", "Retail stores", "E-commerce", "Wholesale", "Catalogue"};
    for (int r = 0; r < 5; r++) {
        const std::string y = std::to_string(355 - 10.3 * r);
        table += "BT /F1 8 Tf 55 " + y + " Td (" + channels[r] + ") Tj ET\n";
        table += "BT /F1 8 Tf " + std::string(r ? "165 " : "113 ") + y + " Td (" +
                 (r ? std::to_string(10 + 9 * r) : "Share") + ") Tj ET\n";
    }
    const char* colours[4] = {"0.2 0.4 0.7", "0.7 0.2 0.2", "0.5 0.7 0.3", "0.4 0.3 0.6"};
    // The frame is filled white and outlined, as an office suite prints it.
    std::string chart = "1 1 1 rg 0.5 0.5 0.5 RG 0.5 w 405 217 m 405 363 l 600 363 l 600 217 l h B\n";
    chart +=
        "0 0 0 rg BT /F1 12 Tf 447 343 Td (Revenue mix by) Tj ET BT /F1 12 Tf 475 328 Td (channel) Tj ET\n";
    std::string keys;
    for (int k = 0; k < 4; k++) {
        const std::string y = std::to_string(303 - 10 * k);
        keys += std::string(colours[k]) + " rg 545 " + y + " 4 4 re f\n";
        keys += "0 0 0 rg BT /F1 7 Tf 551 " + y + " Td (" + channels[k + 1] + ") Tj ET\n";
    }
    // Four wedges round the pie's centre, each a quarter.
    const char* arcs[4] = {"455 319 l 482 319 504 297 504 270 c", "504 270 l 504 243 482 221 455 221 c",
                           "455 221 l 428 221 406 243 406 270 c", "406 270 l 406 297 428 319 455 319 c"};
    std::string wedges;
    for (int k = 0; k < 4; k++) wedges += std::string(colours[k]) + " rg 455 270 m " + arcs[k] + " h f\n";
    std::string bars;
    for (int k = 0; k < 4; k++)
        bars += std::string(colours[k]) + " rg " + std::to_string(420 + 26 * k) + " 230 16 " +
                std::to_string(30 + 20 * k) + " re f\n";
    const struct {
        const char* name;
        std::string marks;
    } cases[] = {
        {"a pie and its legend", wedges + keys},
        {"a pie with no legend", wedges},
        {"bars and a legend's keys", bars + keys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_table_beside_chart(table + chart + c.marks, "792 612", 2, 5, 405);
    }
}

// A chart's grid lines painted before its bars stay under them: the
// drawing gathered from the axis, the lines and the bars keeps the order
// they were painted in.
TEST(FindTables, AChartsGridLinesStayUnderItsBars) {
    std::string ink = "0 0 0 RG 1 w 100 300 m 400 300 l S\n0.85 0.85 0.85 RG\n";
    for (int y : {340, 380, 420})
        ink += "100 " + std::to_string(y) + " m 400 " + std::to_string(y) + " l S\n";
    const int heights[4] = {130, 90, 150, 110};
    for (int k = 0; k < 4; k++)
        ink += "0.5 0.1 0.2 rg " + std::to_string(120 + 70 * k) + " 300 30 " + std::to_string(heights[k]) +
               " re f\n";
    ink += "0 0 0 rg BT /F1 10 Tf 72 240 Td (Completions by year, in thousands.) Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.pages[0].drawings.size(), 1u);
    std::string painted;
    for (const shape& s : doc.pages[0].drawings[0].shapes) painted += s.fill ? "f" : "s";
    EXPECT_EQ(painted, "ssssffff");
}

// Coloured cells a narrow white gap apart and no rules (a heading row over
// rows of labels and figures): a grid, the shading of a cell's paragraph
// inside its cell's fill belonging to that cell. Swatches that touch all
// round, and fills that hold no text, are no table; a table found in a
// part of the grid gives way to it. Fills across the head of a taller
// ruled table that holds them (a ballot's race titles) shade its cells:
// no grid of their own.
TEST(TablesFromFills, ColouredCellsApartByWhiteGapsAreAGrid) {
    auto cells_of = [](float gap) {
        std::vector<shape> shapes;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) {
                const float x = 50 + 103 * float(c), y = 100 + 23 * float(r);
                shapes.push_back(painted_rect(x, y, x + 103 - gap, y + 23 - gap, 0x1F3864));
            }
        shapes.push_back(painted_rect(55, 104, 145, 118, 0x1F3864));  // a paragraph's shading
        return shapes;
    };
    std::vector<text_line> lines;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            lines.push_back(make_line(U"42", 60 + 103 * float(c), 115 + 23 * float(r)));
    table part;  // a piece of the grid found from its thin fills
    part.box = {155, 125, 350, 170};
    table ruled;  // a ruled table of three columns, the fills over its head
    ruled.box = {49, 99, 360, 250};
    ruled.col_x = {49, 152, 255, 360};
    ruled.row_y = {99, 123, 146, 169, 250};
    struct {
        const char* name;
        float gap;
        bool text, held;
        size_t tables;
    } cases[] = {{"grid", 3, true, false, 1},
                 {"swatches", 0, true, false, 1},
                 {"no text", 3, false, false, 1},
                 {"head of a ruled table", 3, true, true, 1}};
    for (const auto& c : cases) {
        std::vector<table> tables = {c.held ? ruled : part};
        add_tables_from_fills(cells_of(c.gap), c.text ? lines : std::vector<text_line>{}, tables);
        ASSERT_EQ(tables.size(), c.tables) << c.name;
        const table& t = tables[0];
        if (c.gap == 0 || !c.text || c.held) {
            EXPECT_FLOAT_EQ(t.box.x0, (c.held ? ruled : part).box.x0) << c.name;  // nothing added
            EXPECT_EQ(t.rows(), c.held ? 4 : 0) << c.name;
            continue;
        }
        EXPECT_EQ(t.rows(), 3) << c.name;
        EXPECT_EQ(t.cols(), 3) << c.name;
        EXPECT_EQ(t.cells.size(), 9u) << c.name;
        EXPECT_TRUE(t.borders.empty()) << c.name;
        // Bounds stand in the gaps.
        EXPECT_NEAR(t.col_x[1], 151.5f, 0.01f) << c.name;
        EXPECT_NEAR(t.row_y[1], 121.5f, 0.01f) << c.name;
    }
}

// A web page's table whose cells keep their spacing draws each cell round
// on its own, a narrow white gap from the next: as a thin stroke or as an
// even-odd fill of the ring inside the box. The boxes make a grid ruled
// along every side, a row's text parted at the rules into its cells.
// Code words boxed in running text, words and commas between the boxes,
// make none.
TEST(TablesFromFills, CellsDrawnRoundApartAreARuledGrid) {
    auto outline = [](float x0, float y0, float x1, float y1, bool ring) {
        shape s = painted_rect(x0, y0, x1, y1, 0x888888);
        if (!ring) {
            s.fill = false;
            s.stroke = true;
            s.stroke_rgb = 0x888888;
            s.line_width = 0.75f;
            return s;
        }
        s.even_odd = true;
        const shape inner = painted_rect(x0 + 0.75f, y0 + 0.75f, x1 - 0.75f, y1 - 0.75f, 0);
        s.cmds.insert(s.cmds.end(), inner.cmds.begin(), inner.cmds.end());
        return s;
    };
    struct {
        const char* name;
        bool ring;
        bool between;  // words stand between the boxes
        bool table;
    } cases[] = {
        {"stroked", false, false, true}, {"ring", true, false, true}, {"words between", false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<shape> shapes;
        for (int r = 0; r < 2; r++)
            for (int k = 0; k < 3; k++) {
                const float x = 60 + 52.25f * float(k), y = 160 + 22.25f * float(r);
                shapes.push_back(outline(x, y, x + 50, y + 20, c.ring));
            }
        // Each row's text in one line, no space between the cells' texts.
        auto row = [](std::u32string a, std::u32string b, std::u32string c, float y) {
            text_line l = make_line(a, 64, y);
            for (const text_line& p : {make_line(b, 120, y), make_line(c, 170, y)}) {
                l.glyphs.insert(l.glyphs.end(), p.glyphs.begin(), p.glyphs.end());
                l.box.add(p.box);
            }
            return l;
        };
        std::vector<text_line> lines = {row(U"+8%", U"12,500", U"North", 175),
                                        row(U"-3%", U"9,300", U"South", 197)};
        if (c.between) lines.push_back(make_line(U",", 108.6f, 175));  // in the gap
        std::vector<table> tables;
        add_tables_from_fills(shapes, lines, tables);
        ASSERT_EQ(tables.size(), c.table ? 1u : 0u);
        if (!c.table) continue;
        const table& t = tables[0];
        EXPECT_EQ(t.rows(), 2);
        EXPECT_EQ(t.cols(), 3);
        ASSERT_FALSE(t.borders.empty());
        EXPECT_EQ(t.borders[0].rgb, 0x888888u);
        EXPECT_NEAR(t.col_x[1], 111.125f, 0.01f);  // in the gap
        EXPECT_NE(rule_along(t, false, t.col_x[1], t.row_y[0], t.row_y[2]), nullptr);
        std::vector<std::vector<text_line>> per_cell;
        distribute_line(lines[0], t, per_cell);
        for (size_t k = 0; k < 3; k++) EXPECT_EQ(per_cell[k].size(), 1u) << k;
    }
}

// A report's key figures, each a big number over its caption on a tile of
// its own, the tiles side by side a white gap apart, square or rounded:
// one row of a table, a cell for each tile and each gap, so the figures
// keep standing side by side; the tiles' fills colour their cells. Tiles
// of one row of text each (column heads on bands), text in a gap, tiles
// far apart or a tile alone make none.
TEST(TablesFromFills, KeyFiguresOnTilesSideBySideAreOneRow) {
    struct {
        const char* name;
        float radius;  // of the tiles' corners
        float gap;     // between tiles
        size_t tiles;
        bool captions;  // a caption under each number
        bool over_gap;  // a line running from the first tile into the gap
        size_t cols;    // of the table made, 0 for none
    } cases[] = {
        {"square tiles", 0, 12, 4, true, false, 7},   {"rounded tiles", 8.5f, 12, 3, true, false, 5},
        {"two tiles", 6, 20, 2, true, false, 3},      {"numbers alone", 0, 12, 4, false, false, 0},
        {"text over a gap", 0, 12, 4, true, true, 0}, {"far apart", 0, 80, 3, true, false, 0},
        {"one tile", 0, 12, 1, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<shape> shapes;
        std::vector<text_line> lines;
        for (size_t k = 0; k < c.tiles; k++) {
            const float x = 60 + (100 + c.gap) * float(k);
            shapes.push_back(c.radius > 0 ? rounded_rect(x, 130, x + 100, 196, c.radius, 0x7A1F3D)
                                          : painted_rect(x, 130, x + 100, 196, 0x7A1F3D));
            lines.push_back(make_line(U"42.5%", x + 8, 160, 20));
            if (c.captions) lines.push_back(make_line(U"of homes", x + 8, 178, 9));
        }
        if (c.over_gap) lines.push_back(make_line(U"across the gap", 120, 190, 9));
        lines.push_back(make_line(U"Text under the figures.", 60, 230));
        std::vector<table> tables;
        add_tables_from_fills(shapes, lines, tables);
        ASSERT_EQ(tables.size(), c.cols ? 1u : 0u);
        if (!c.cols) continue;
        const table& t = tables[0];
        EXPECT_EQ(t.rows(), 1);
        EXPECT_EQ(t.cols(), int(c.cols));
        EXPECT_FLOAT_EQ(t.box.y0, 130);
        EXPECT_FLOAT_EQ(t.box.y1, 196);
        EXPECT_FLOAT_EQ(t.col_x[1], 160);
        EXPECT_FLOAT_EQ(t.col_x[2], 160 + c.gap);
        take_cell_fills(shapes, tables);
        EXPECT_TRUE(shapes.empty());
        for (const table_cell& cell : tables[0].cells)
            EXPECT_EQ(cell.background, cell.col % 2 ? 0xFFFFFFFFu : 0x7A1F3Du) << cell.col;
    }
}

// A table found from its text, cut at its lines: three columns over
// `row_y`, one cell a row and column.
table text_rows(const std::vector<float>& row_y) {
    table t;
    t.col_x = {0, 100, 200, 300};
    t.row_y = row_y;
    t.box = {0, row_y.front(), 300, row_y.back()};
    for (size_t r = 0; r + 1 < row_y.size(); r++)
        for (size_t c = 0; c < 3; c++) {
            table_cell cell;
            cell.row = int(r);
            cell.col = int(c);
            cell.box = {t.col_x[c], row_y[r], t.col_x[c + 1], row_y[r + 1]};
            t.cells.push_back(cell);
        }
    return t;
}

// A browser's table: a head row and three body rows 40 points high, a
// one-line label and a code word centred beside a cell of two lines. The
// text's rows cut each body row at its lines; the drawn rows are rows.
TEST(RowsFromDrawing, DrawnRowsHoldCellsOfEveryLineCount) {
    const std::vector<float> drawn = {0, 20, 60, 100, 140};
    std::vector<text_line> lines = {make_line(U"Name", 10, 14), make_line(U"Kind", 110, 14),
                                    make_line(U"Notes", 210, 14)};
    for (size_t r = 1; r < 4; r++) {
        const float mid = drawn[r] + 20;
        lines.push_back(make_line(U"Label", 10, mid + 4));
        lines.push_back(make_line(U"'H'", 110, mid + 4, 8));  // smaller, its box lower
        lines.push_back(make_line(U"first line", 210, mid - 2));
        lines.push_back(make_line(U"second", 210, mid + 10));
    }
    // The text's rows: a cut between each two-line cell's lines.
    std::vector<float> text_y = {0, 20};
    for (size_t r = 1; r < 4; r++) text_y.insert(text_y.end(), {drawn[r] + 19, drawn[r] + 25, drawn[r + 1]});
    auto borders = [&](uint32_t rgb) {
        std::vector<shape> out;
        for (float y : drawn)
            for (int c = 0; c < 3; c++)
                out.push_back(filled_rect(100 * float(c), y - 0.4f, 100 * float(c + 1), y + 0.4f, rgb));
        return out;
    };
    // The head's ground, and a ground under every other body row.
    auto grounds = [&] {
        std::vector<shape> out = {filled_rect(0, 0, 300, 20, 0xCCCCCC)};
        for (size_t r = 1; r + 1 < drawn.size(); r += 2)
            out.push_back(filled_rect(0, drawn[r], 300, drawn[r + 1], 0xF7F7F7));
        return out;
    };
    // The body's lines under one frame: the band holds two rows of the
    // table, not one row's wrapped cells.
    std::vector<text_line> rows_under_frame = lines;
    rows_under_frame.push_back(make_line(U"Other", 10, 48));
    const struct {
        const char* name;
        std::vector<shape> shapes;
        std::vector<text_line> lines;
        int rows;
    } cases[] = {
        {"pale cell borders", borders(0xF2F2F2), lines, 4},
        {"grey rules", borders(0x999999), lines, 4},
        {"alternate row grounds", grounds(), lines, 4},
        {"white rules draw nothing", borders(0xFFFFFF), lines, 10},
        {"two rows in one band", borders(0xF2F2F2), rows_under_frame, 6},  // that band keeps its cuts
        {"lines filling their grounds",
         [&] {
             std::vector<shape> out;
             for (float y : text_y) out.push_back(filled_rect(0, y - 0.4f, 300, y + 0.4f, 0xF2F2F2));
             return out;
         }(),
         lines, 10},
    };
    for (const auto& c : cases) {
        table t = text_rows(text_y);
        ASSERT_EQ(t.rows(), 10);
        rows_from_drawing(t, c.shapes, c.lines);
        EXPECT_EQ(t.rows(), c.rows) << c.name;
        EXPECT_EQ(t.drawn_rows, c.rows != 10) << c.name;
        if (c.rows != 4) continue;
        for (size_t r = 0; r < drawn.size(); r++)
            EXPECT_NEAR(t.row_y[r], drawn[r], 0.5f) << c.name << " " << r;
        ASSERT_EQ(t.cells.size(), 12u) << c.name;
    }
}

// Where a cell's text stands in its row, against the row's fullest cell.
TEST(PlaceCellsInRows, TopMiddleAndFootAsThePageSetsThem) {
    table t = text_rows({0, 40});
    t.col_x.push_back(400);
    table_cell fourth = t.cells.back();
    fourth.col = 3;
    fourth.box = {300, 0, 400, 40};
    t.cells.push_back(fourth);
    auto cell_text = [&](size_t c, std::vector<float> bases) {
        paragraph p;
        for (float b : bases) p.lines.push_back(make_line(U"text", t.col_x[c] + 5, b));
        t.cells[c].paragraphs = {p};
    };
    cell_text(0, {12, 24, 36});  // fills the row
    cell_text(1, {24});          // in the middle
    cell_text(2, {12});          // at the top
    cell_text(3, {36});          // at the foot
    place_cells_in_rows(t);
    EXPECT_EQ(t.cells[0].placement, 0);
    EXPECT_EQ(t.cells[1].placement, 1);
    EXPECT_EQ(t.cells[2].placement, 0);
    EXPECT_EQ(t.cells[3].placement, 2);
}

}  // namespace

namespace {

// A ruled grid of two rows and two columns with a label in each cell; the
// lower left cell holds a stroked box under its label (a form's field), and
// the lower right cell is stroked round as a box of its own. The cell's
// box is the table's and is drawn by its borders; the field is a drawing.
TEST(FindTables, BoxesInCellsOffTheBordersStayDrawings) {
    std::string ink = "1 w\n";
    for (float y : {100.0f, 160.0f, 220.0f})
        ink += "50 " + std::to_string(792 - y) + " m 450 " + std::to_string(792 - y) + " l S\n";
    for (float x : {50.0f, 250.0f, 450.0f})
        ink += std::to_string(x) + " 692 m " + std::to_string(x) + " 572 l S\n";
    ink += "60 582 180 20 re S\n";   // the field, inside the lower left cell
    ink += "250 572 200 60 re S\n";  // the lower right cell, stroked round
    for (auto [x, y, s] : {std::tuple{60, 680, "Surname"},
                           {260, 680, "Given names"},
                           {60, 620, "Street"},
                           {260, 620, "Postcode"}})
        ink += "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.pages[0].tables.size(), 1u);
    size_t fields = 0, cells = 0;
    for (const drawing& d : doc.pages[0].drawings)
        for (const shape& s : d.shapes) {
            if (std::fabs(s.box.width() - 180) < 2 && std::fabs(s.box.height() - 20) < 2) fields++;
            if (std::fabs(s.box.width() - 200) < 2 && std::fabs(s.box.height() - 60) < 2) cells++;
        }
    EXPECT_EQ(fields, 1u);
    EXPECT_EQ(cells, 0u);
}

}  // namespace

// A form's line numbers down a column of their own, framed but with no
// rules across it, beside ruled rows: each number takes a cell in its
// row, beside that row's label (a row without a number goes with the one
// over it), so that the rows read number and label together. Figures
// that do not count on by one down the column (a total's parts) stay one
// cell.
TEST(FindTables, LineNumbersDownAnUnruledColumnTakeTheirRows) {
    struct case_t {
        const char* name;
        std::vector<const char*> numbers;  // down the column, one to each ruled row but the short one
        bool own_rows;
    };
    const case_t cases[] = {
        {"line numbers", {"1", "2", "3", "4"}, true},
        {"figures", {"12", "7", "30", "5"}, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "0.5 w 0 0 0 RG\n60 610 340 90 re S\n80 610 m 80 700 l S\n250 610 m 250 700 l S\n";
        for (int y : {680, 660, 650, 630})
            ink += "80 " + std::to_string(y) + " m 400 " + std::to_string(y) + " l S\n";
        auto text = [&](float x, float base, const std::string& s) {
            ink +=
                "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(base) + " Td (" + s + ") Tj ET\n";
        };
        const char* labels[] = {"First label", "Second label", "Third label", "Fourth label"};
        const float bases[] = {686, 666, 636, 616};  // the short row 650 to 660 holds none
        for (size_t k = 0; k < 4; k++) {
            text(64, bases[k], c.numbers[k]);
            text(86, bases[k], labels[k]);
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        std::map<int, std::string> number_of, label_of;  // by row
        size_t number_cells = 0;
        for (const table_cell& cell : t.cells) {
            std::string s;
            for (const paragraph& p : cell.paragraphs) s += ascii(joined_glyphs(p)) + "|";
            if (cell.col == 0) {
                number_cells++;
                number_of[cell.row] = s;
            } else if (cell.col == 1)
                label_of[cell.row] = s;
        }
        if (!c.own_rows) {
            EXPECT_EQ(number_cells, 1u);
            continue;
        }
        EXPECT_EQ(number_cells, 4u);
        for (size_t k = 0; k < 4; k++) {
            int row = -1;
            for (const auto& [r, s] : label_of)
                if (s == std::string(labels[k]) + "|") row = r;
            ASSERT_GE(row, 0) << labels[k];
            EXPECT_EQ(number_of[row], std::string(c.numbers[k]) + "|") << labels[k];
        }
    }
}

// A sheet printed with its row headings: the row numbers stand each in a
// cell the grid draws round it, and are the table's first column, not the
// page's line numbers. Numbers out in the margin beside the grid are.
TEST(FindTables, RowNumbersInDrawnCellsAreTheTablesColumn) {
    for (const bool ruled : {true, false}) {
        SCOPED_TRACE(ruled ? "in the grid" : "in the margin");
        const int x0 = ruled ? 60 : 90;
        std::string ink = "0.5 w 0 0 0 RG\n";
        for (int r = 0; r <= 6; r++)
            ink += std::to_string(x0) + " " + std::to_string(700 - 16 * r) + " m 400 " +
                   std::to_string(700 - 16 * r) + " l S\n";
        for (int x : {x0, 90, 250, 400})
            ink += std::to_string(x) + " 604 m " + std::to_string(x) + " 700 l S\n";
        auto text = [&](float x, float base, const std::string& s) {
            ink +=
                "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(base) + " Td (" + s + ") Tj ET\n";
        };
        const char* items[] = {"Train to Leeds", "Lunch", "Taxi", "Toner", "Hotel", "Parking"};
        for (int r = 0; r < 6; r++) {
            text(75, 689 - 16 * float(r), std::to_string(r + 1));
            text(95, 689 - 16 * float(r), items[r]);
            text(255, 689 - 16 * float(r), "12.50");
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(t.rows(), 6);
        EXPECT_EQ(t.cols(), ruled ? 3 : 2);
        size_t numbered = 0;
        for (const paragraph& p : doc.pages[0].paragraphs) numbered += p.line_numbers ? 1 : 0;
        EXPECT_EQ(numbered, ruled ? 0u : 6u);
        if (ruled) {
            std::string first;
            for (const table_cell& c : t.cells)
                if (c.col == 0)
                    for (const paragraph& p : c.paragraphs) first += ascii(joined_glyphs(p)) + "|";
            EXPECT_EQ(first, "1|2|3|4|5|6|");
        }
    }
}

// A striped table down to the page's foot, its rows' grounds painted under
// every row but the last (a table cut at a page break leaves the last row
// on the page bare), or under every other row only. The last row is the
// table's, not the page's foot: it used to read as a loose line under the
// table, its cells run together by tabs.
TEST(FindTables, AStripedTablesBareLastRowAtThePagesFootIsItsRow) {
    struct case_t {
        const char* name;
        bool white_grounds;  // the rows between the tinted ones painted white
    };
    for (const case_t& c : {case_t{"every row on a ground but the last", true},
                            case_t{"every other row tinted, the last bare", false}}) {
        SCOPED_TRACE(c.name);
        const int rows = 19;                // the last tinted row right over the last
        const float pitch = 18, last = 50;  // the last row's baseline
        auto row_top = [&](int r) { return last + pitch * float(rows - 1 - r) + 13; };
        std::string ink = "0.2 0.3 0.45 rg 52 " + std::to_string(row_top(-1) - pitch) + " 490 18 re f\n";
        for (int r = 0; r + 1 < rows; r++) {
            if (r % 2 == 1)
                ink += "0.93 0.95 0.97 rg ";
            else if (c.white_grounds)
                ink += "1 1 1 rg ";
            else
                continue;
            ink += "52 " + std::to_string(row_top(r) - pitch) + " 490 18 re f\n";
        }
        ink += "BT /F1 10 Tf 0 g 1 0 0 1 58 " + std::to_string(last + pitch * float(rows + 2)) +
               " Tm (Stock at the end of June, for the main store, its yard and the reserve held for trade "
               "accounts) Tj ET\n";
        ink += "BT /F1 8.5 Tf 1 g 1 0 0 1 58 " + std::to_string(last + pitch * rows) +
               " Tm (Code) Tj 160 0 Td (Item) Tj 150 0 Td (Place) Tj 120 0 Td (Count) "
               "Tj 0 g\n";
        for (int r = 0; r < rows; r++)
            ink += "1 0 0 1 58 " + std::to_string(last + pitch * float(rows - 1 - r)) + " Tm (NH-" +
                   std::to_string(1200 + r) + ") Tj 160 0 Td (Item number " + std::to_string(r) +
                   ") Tj 150 0 Td (" + (r % 2 ? "North" : "South") + ") Tj 120 0 Td (" +
                   std::to_string(7 * r + 3) + ") Tj\n";
        ink += "ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(t.rows(), rows + 1);
        EXPECT_EQ(t.cols(), 4);
        const std::string col = first_column(t);
        EXPECT_NE(col.find("NH-1218|"), std::string::npos) << col;
    }
}

// An invoice's items ruled under every row, then its totals set right
// under them in a block of two columns of their own, a rule over the
// grand total: the totals leave the items' first column empty and are no
// rows of the items table, but a table of their own, whose column edges
// are theirs (the items' columns moved to fit the totals' labels, and the
// rule over the total broke at the items' column edges). Rows under the
// items that start in their first column go on being its rows.
TEST(FindTables, TotalsUnderAnItemsTableAreATableOfTheirOwn) {
    struct case_t {
        const char* name;
        float label_x;  // where the rows under the items start
        size_t tables;  // tables found
        int item_rows;  // rows of the first
    };
    for (const case_t& c : {case_t{"totals under the figures' columns", 330, 2, 4},
                            case_t{"more items under the ruled ones", 60, 1, 7}}) {
        SCOPED_TRACE(c.name);
        std::string ink;
        for (float y : {694.0f, 676.0f, 658.0f, 640.0f})
            ink += "0.5 w 55 " + std::to_string(y) + " m 560 " + std::to_string(y) + " l S\n";
        ink +=
            "BT /F1 10 Tf 1 0 0 1 60 700 Tm (Description) Tj 240 0 Td (Qty) Tj 70 0 Td (Unit price) Tj "
            "100 0 Td (Amount) Tj\n";
        const char* names[] = {"Brand workshop", "Logo design", "Print proofing"};
        for (int r = 0; r < 3; r++)
            ink += "1 0 0 1 60 " + std::to_string(682 - 18 * r) + " Tm (" + names[r] +
                   ") Tj 240 0 Td (1) Tj 70 0 Td (650.00) Tj 100 0 Td (650.00) Tj\n";
        if (c.label_x > 100) {
            const char* labels[] = {"Subtotal", "Discount (5 %)", "VAT 20 %", "Total due"};
            const char* sums[] = {"3,560.00", "-178.00", "676.40", "4,058.40"};
            for (int r = 0; r < 4; r++)
                ink += "1 0 0 1 " + std::to_string(c.label_x) + " " + std::to_string(622 - 16 * r) + " Tm (" +
                       labels[r] + ") Tj 1 0 0 1 " + std::to_string(515 - (r == 1 ? 3 : 0)) + " " +
                       std::to_string(622 - 16 * r) + " Tm (" + sums[r] + ") Tj\n";
        } else {
            for (int r = 0; r < 3; r++)
                ink += "1 0 0 1 60 " + std::to_string(628 - 16 * r) + " Tm (Photo retouching) Tj 240 0 Td (" +
                       std::to_string(r + 2) + ") Tj 70 0 Td (12.50) Tj 100 0 Td (25.00) Tj\n";
        }
        ink += "ET\n";
        if (c.label_x > 100) ink += "1.5 w 325 586 m 560 586 l S\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::vector<table>& tables = doc.pages[0].tables;
        ASSERT_EQ(tables.size(), c.tables);
        const table& items = tables[0].box.x0 < 100 ? tables[0] : tables[1];
        EXPECT_EQ(items.rows(), c.item_rows);
        EXPECT_EQ(items.cols(), 4);
        if (c.tables < 2) continue;
        const table& totals = &items == &tables[0] ? tables[1] : tables[0];
        EXPECT_NEAR(items.box.y1, 792 - 640, 2);
        EXPECT_GT(totals.box.y0, items.box.y1 - 1);
        EXPECT_GT(totals.box.x0, 320);
        EXPECT_EQ(totals.rows(), 4);
        EXPECT_EQ(totals.cols(), 2);
    }
}

// A browser's table ruled under its rows only, its head row painted dark
// cell by cell: the head's grounds say where its columns end, and become
// the head cells' shading rather than a drawing floating over the table
// (whose columns the text's white alone had set apart, a little off).
TEST(FindTables, HeadGroundsOverRowsRuledAcrossShadeTheHeadCells) {
    const float edges[] = {55, 300, 360, 460, 560};
    std::string ink = "0.2 g\n";
    for (int c = 0; c < 4; c++)
        ink += std::to_string(edges[c]) + " 700 " + std::to_string(edges[c + 1] - edges[c]) + " 18 re f\n";
    ink += "0 G 0.5 w\n";
    for (float y : {680.0f, 662.0f, 644.0f})
        ink += "55 " + std::to_string(y) + " m 560 " + std::to_string(y) + " l S\n";
    ink +=
        "BT /F1 10 Tf 1 g 1 0 0 1 60 705 Tm (Description) Tj 1 0 0 1 336 705 Tm (Qty) Tj 1 0 0 1 410 705 Tm "
        "(Unit price) Tj 1 0 0 1 518 705 Tm (Amount) Tj 0 g\n";
    const char* names[] = {"Brand identity workshop", "Logo design", "Print management"};
    for (int r = 0; r < 3; r++) {
        const std::string y = std::to_string(686 - 18 * r);
        ink += "1 0 0 1 60 " + y + " Tm (" + names[r] + ") Tj 1 0 0 1 348 " + y + " Tm (" +
               std::to_string(r + 1) + ") Tj 1 0 0 1 425 " + y + " Tm (650.00) Tj 1 0 0 1 523 " + y +
               " Tm (650.00) Tj\n";
    }
    ink += "ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
    const table& t = doc.pages[0].tables[0];
    ASSERT_EQ(t.cols(), 4);
    for (int c = 0; c <= 4; c++) EXPECT_NEAR(t.col_x[size_t(c)], edges[c], 1) << c;
    int shaded = 0;
    for (const table_cell& c : t.cells) {
        if (c.row == 0) EXPECT_EQ(c.background, 0x333333u) << c.col;
        if (c.row > 0) EXPECT_EQ(c.background, 0xFFFFFFFFu) << c.row << "," << c.col;
        shaded += c.background == 0x333333u;
    }
    EXPECT_EQ(shaded, 4);
    EXPECT_TRUE(doc.pages[0].drawings.empty());
}

// A price list set apart by white space alone, every other row's figures
// on a light grey ground painted cell by cell: as plain rectangles, or (as
// a browser's print does) each cell's clip with the whole page filled in
// it. The grounds shade their cells; they used to stay a drawing, or
// become a highlight behind the figures of some rows, the grey being as
// pale as a page's ground. A tint too faint to show shades nothing, nor
// does one pale panel under the figures (an infobox's, a picture over it).
TEST(FindTables, PaleStripesPaintedCellByCellShadeTheirCells) {
    struct case_t {
        const char* name;
        const char* grey;  // the stripes' grey level
        bool clipped;      // each cell's clip, the page filled in it
        bool shaded;
        bool panel = false;  // one ground under all the figures instead
    };
    const float edges[] = {60, 160, 196, 232, 268};
    const int rows = 8;
    const float top = 700, pitch = 16;
    const char* figures[] = {"5.50", "131.50", "18.00", "467.50", "9.74", "61.50", "23.66", "8.49"};
    for (const case_t& c : {case_t{"plain rectangles", "0.95", false, true},
                            case_t{"the page filled in each cell's clip", "0.95", true, true},
                            case_t{"a tint that does not show", "0.99", true, false},
                            case_t{"one panel under the figures", "0.95", false, false, true}}) {
        SCOPED_TRACE(c.name);
        std::string ink;
        if (c.panel)
            ink += std::string(c.grey) + " g " + std::to_string(edges[1]) + " " +
                   std::to_string(top - pitch * rows) + " " + std::to_string(edges[4] - edges[1]) + " " +
                   std::to_string(pitch * rows) + " re f\n";
        for (int r = 1; r < rows && !c.panel; r += 2)
            for (int k = 1; k < 4; k++) {
                const std::string cell =
                    std::to_string(edges[k]) + " " + std::to_string(top - pitch * float(r + 1)) + " " +
                    std::to_string(edges[k + 1] - edges[k]) + " " + std::to_string(pitch) + " re ";
                ink += c.clipped ? "q " + cell + "W n " + c.grey + " g 0 0 612 792 re f Q\n"
                                 : std::string(c.grey) + " g " + cell + "f\n";
            }
        ink += "0 g BT /F1 9 Tf\n";
        for (int r = 0; r < rows; r++) {
            const float base = top - pitch * float(r + 1) + 4.5f;
            ink += "1 0 0 1 62 " + std::to_string(base) + " Tm (Stock " + std::to_string(90 + 10 * r) +
                   " g) Tj\n";
            for (int k = 1; k < 4; k++) {
                const std::string f = figures[(r + k) % rows];
                // Helvetica's figures are 0.556 of an em wide, its stop 0.278.
                const float width = 9 * (0.556f * float(f.size() - 1) + 0.278f);
                ink += "1 0 0 1 " + std::to_string(edges[k + 1] - 4 - width) + " " + std::to_string(base) +
                       " Tm (" + f + ") Tj\n";
            }
        }
        ink += "ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        ASSERT_EQ(t.rows(), rows);
        ASSERT_EQ(t.cols(), 4);
        for (const table_cell& cell : t.cells) {
            const bool striped = c.shaded && cell.row % 2 == 1 && cell.col > 0;
            EXPECT_EQ(cell.background, striped ? 0xF2F2F2u : 0xFFFFFFFFu) << cell.row << "," << cell.col;
            if (!c.shaded) continue;
            for (const paragraph& p : cell.paragraphs)
                for (const text_line& l : p.lines)
                    for (const glyph& g : l.glyphs)
                        EXPECT_EQ(g.background, 0xFFFFFFFFu) << cell.row << "," << cell.col;
        }
        if (!c.shaded) continue;
        // The rows and the figures' columns end at the grounds' sides.
        for (int k = 1; k <= 4; k++) EXPECT_NEAR(t.col_x[size_t(k)], edges[k], 0.5f) << k;
        for (int r = 1; r < rows; r++)
            EXPECT_NEAR(t.row_y[size_t(r)], 792 - top + pitch * float(r), 0.5f) << r;
        EXPECT_TRUE(doc.pages[0].drawings.empty());
    }
}

// A printed web page's table ruled under its heads and under each row, its
// short cells set halfway down their rows beside the last column's two
// lines: few baselines stand in two cells, yet the rules part the rows.
// Each row is one row of the table, its last cell's two lines in it; the
// last column was left out of the table, its lines set beside it.
TEST(TablesFromRules, RowsRuledAcrossWithCellsCentredBesideWrappedOnes) {
    std::string ink = "BT /F1 9 Tf ";
    auto text = [&](float x, float y, const std::string& s) {
        ink += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(792 - y) + " Tm (" + s + ") Tj ";
    };
    text(80, 100, "Parameter");
    text(200, 100, "Type");
    text(270, 100, "Default");
    text(380, 100, "Description");
    const char* names[][4] = {{"path", "str", "none", "File system path of the"},
                              {"create", "bool", "False", "Create the ledger if it"},
                              {"mode", "int", "0644", "Permissions of a file the"}};
    for (int r = 0; r < 3; r++) {
        const float top = 108 + 36 * float(r);
        text(80, top + 21, names[r][0]);
        text(200, top + 21, names[r][1]);
        text(270, top + 21, names[r][2]);
        text(380, top + 15, names[r][3]);
        text(380, top + 27, "ledger makes on its own.");
    }
    ink += "ET 0.6 g 72 " + std::to_string(792 - 106) + " 468 1.5 re f ";
    for (int r = 0; r < 3; r++) ink += "72 " + std::to_string(792 - (108 + 36 * r + 34)) + " 468 0.75 re f ";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
    const table& t = doc.pages[0].tables[0];
    EXPECT_EQ(t.cols(), 4);
    EXPECT_EQ(first_column(t), "Parameter|path|create|mode|");
    // Each cell of the last column holds its own two lines, "/" apart.
    std::string last;
    for (const table_cell& c : t.cells) {
        if (c.col != 3) continue;
        std::string cell;
        for (const paragraph& p : c.paragraphs) cell += (cell.empty() ? "" : "/") + ascii(joined_glyphs(p));
        last += cell + "|";
    }
    EXPECT_EQ(last,
              "Description|File system path of the/ledger makes on its own.|Create the ledger if it/ledger "
              "makes on its own.|Permissions of a file the/ledger makes on its own.|");
}

// A table ruled under each row, its head row over the first rule unruled
// and some of its heads wrapped onto a second line (a report's "Floor
// area" over "m2"): the heads set from the row's top (a word processor's
// cells) or about its middle (a browser's). The head row is the table's
// first row, each cell holding both its lines; it came out as a table of
// its own over the body, or as lines beside it. A caption set close over
// the first column's head is no line of that head: it stays over the
// table.
TEST(TablesFromRules, AHeadRowWhoseCellsWrapIsTheTablesFirstRow) {
    struct {
        const char* name;
        const char* caption;  // set over the first column's head, if any
        bool wrapped;         // the second and third heads wrap onto a second line
        bool middle;          // heads on one line stand about the row's middle
        const char* heads;    // the first row's cells, "/" between a cell's paragraphs
    } cases[] = {
        {"set from the top", nullptr, true, false, "Site|Floor area m2|Electricity MWh|Staff|"},
        {"set about the middle", nullptr, true, true, "Site|Floor area m2|Electricity MWh|Staff|"},
        {"a caption over one line of heads", "Table 2", false, false, "Site|Floor area|Electricity|Staff|"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::string ink = "BT /F1 9 Tf ";
        auto text = [&](float x, float y, const std::string& s) {
            ink += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(792 - y) + " Tm (" + s + ") Tj ";
        };
        // Heads on one line only stand on the wrapped heads' last line,
        // the caption a line over them.
        const float first = tc.wrapped ? 100 : 113, single = tc.middle ? 106.5f : first;
        if (tc.caption) text(80, 100, tc.caption);
        text(80, single, "Site");
        text(200, first, "Floor area");
        text(290, first, "Electricity");
        if (tc.wrapped) {
            text(200, 113, "m2");
            text(290, 113, "MWh");
        }
        text(400, single, "Staff");
        const char* rows[][4] = {{"Northfleet", "42,000", "9,120", "610"},
                                 {"Daventry", "38,500", "8,410", "540"},
                                 {"Bristol", "21,200", "4,630", "310"},
                                 {"Leeds", "18,900", "4,100", "280"}};
        for (int r = 0; r < 4; r++) {
            const float y = 135 + 20 * float(r);
            text(80, y, rows[r][0]);
            text(200, y, rows[r][1]);
            text(290, y, rows[r][2]);
            text(400, y, rows[r][3]);
        }
        ink += "ET 0.8 G 0.75 w ";
        for (int r = 0; r < 4; r++) {
            const std::string y = std::to_string(792 - (141 + 20 * r));
            ink += "72 " + y + " m 460 " + y + " l S ";
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        ASSERT_EQ(t.cols(), 4);
        EXPECT_EQ(t.rows(), 5);
        std::string first_row;
        for (const table_cell& c : t.cells) {
            if (c.row != 0) continue;
            std::string cell;
            for (const paragraph& p : c.paragraphs)
                cell += (cell.empty() ? "" : "/") + ascii(joined_glyphs(p));
            first_row += cell + "|";
        }
        EXPECT_EQ(first_row, tc.heads);
        EXPECT_EQ(first_column(t), "Site|Northfleet|Daventry|Bristol|Leeds|");
        std::string free;
        for (const paragraph& p : doc.pages[0].paragraphs) free += ascii(joined_glyphs(p)) + "|";
        EXPECT_EQ(free, tc.caption ? std::string(tc.caption) + "|" : std::string());
    }
}

// A wide table ruled across, its heads set flush right on a ground painted
// cell by cell: a head wider than its figures ("Leakage Ml/d" over "8.3")
// reaches past the middle of the white between its figures and the
// figures left of them. With ten rows, one word may cross a column gap, so
// that white is still a gap. The head stays in its own column, under its
// own ground, as its figures do; a head set across two columns' figures
// spans them.
TEST(FindTables, AHeadWiderThanItsFiguresKeepsToItsColumn) {
    struct {
        const char* name;
        std::vector<std::pair<std::string, float>> heads;  // text and its right side
        std::vector<float> grounds;                        // the head grounds' sides
        std::vector<int> spans;                            // of the head row's cells
    } cases[] = {
        {"each head over its figures",
         {{"Zone", 0},
          {"Samples", 245},
          {"Failures", 325},
          {"Compl. %", 405},
          {"Leakage Ml/d", 485},
          {"Bursts", 565}},
         {55, 170, 250, 330, 410, 490, 570},
         {1, 1, 1, 1, 1, 1}},
        {"a head across two columns",
         {{"Zone", 0},
          {"Samples", 245},
          {"Failures", 325},
          {"Compliance and leakage, 2025", 485},
          {"Bursts", 565}},
         {55, 170, 250, 330, 490, 570},
         {1, 1, 1, 2, 1}},
    };
    // Helvetica's widths, in thousandths of the size.
    auto width = [](const std::string& s) {
        std::map<char, int> w = {{' ', 278}, {'%', 889}, {'.', 278}, {'/', 278}, {',', 278}, {'B', 667},
                                 {'C', 722}, {'F', 611}, {'L', 556}, {'M', 833}, {'S', 667}, {'Z', 611},
                                 {'a', 556}, {'c', 500}, {'d', 556}, {'e', 556}, {'g', 556}, {'i', 222},
                                 {'k', 500}, {'l', 222}, {'m', 833}, {'n', 556}, {'o', 556}, {'p', 556},
                                 {'r', 333}, {'s', 500}, {'t', 278}, {'u', 556}};
        float sum = 0;
        for (char ch : s) sum += float(ch >= '0' && ch <= '9' ? 556 : w.at(ch));
        return sum / 100;  // at 10 points
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "0 0.33 0.48 rg\n";
        for (size_t k = 0; k + 1 < c.grounds.size(); k++)
            ink += std::to_string(c.grounds[k]) + " 700 " + std::to_string(c.grounds[k + 1] - c.grounds[k]) +
                   " 18 re f\n";
        ink += "0.6 G 0.5 w\n";
        for (int r = 0; r <= 11; r++) {
            const std::string y = std::to_string(718 - 18 * r);
            ink += "55 " + y + " m 570 " + y + " l S\n";
        }
        ink += "BT /F1 10 Tf 1 g\n";
        auto text = [&](const std::string& s, float right, float y) {
            const float x = right == 0 ? 60 : right - width(s);
            ink += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + s + ") Tj\n";
        };
        for (const auto& [s, right] : c.heads) text(s, right, 705);
        ink += "0 g\n";
        const char* zones[] = {"Northgate", "Halden",   "Brookvale", "Easterby", "Millford",
                               "Castleton", "Westmere", "Lowfield",  "Seaton",   "Ashby"};
        for (int r = 0; r < 10; r++) {
            const float y = 687 - 18 * float(r);
            text(zones[r], 0, y);
            text("20,505", 245, y);
            text("12", 325, y);
            text("99.82", 405, y);
            text("8.3", 485, y);
            text("205", 565, y);
        }
        ink += "ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        std::string xs;
        for (float x : t.col_x) xs += std::to_string(int(x)) + " ";
        ASSERT_EQ(t.cols(), 6) << xs;
        std::vector<int> spans;
        for (const table_cell& cell : t.cells)
            if (cell.row == 0) {
                spans.push_back(cell.col_span);
                EXPECT_EQ(cell.background, 0x00547Au) << cell.col;
            }
        EXPECT_EQ(spans, c.spans);
        EXPECT_EQ(t.rows(), 11);
    }
}

// A newspaper's story set in three columns between the rule under its
// dateline (or its masthead's) and the rule over the next story: the
// rules divide bands of the page, not a table's rows, so the columns read
// one after another, each whole. A headline across the columns, under a
// dateline ruled off over it, leaves them columns too, and so do narrow
// columns whose lines hold a few words each (four across a page). Columns
// of labels and figures between the same rules stay a table.
TEST(FindTables, ColumnsOfRunningTextBetweenRulesAreNoTable) {
    static const char* words[] = {"the", "council", "voted",    "on",  "a",
                                  "new", "ferry",   "terminal", "for", "town"};
    struct {
        const char* name;
        bool headline;  // a dateline ruled off over a headline across the columns
        bool prose;     // running text in the columns, else a label and a figure a line
        size_t tables;
        int columns = 3, words_a_line = 7;
    } cases[] = {
        {"columns between two rules", false, true, 0},
        {"columns under a ruled dateline and a headline", true, true, 0},
        {"four narrow columns", false, true, 0, 4, 5},
        {"labels and figures", false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "0.5 w 50 700 m 562 700 l S 50 430 m 562 430 l S\n";
        float top = 688;
        if (c.headline) {
            ink +=
                "BT /F1 8 Tf 52 690 Td (Vol. 12) Tj ET BT /F1 8 Tf 270 690 Td (Thursday 14 November) Tj ET "
                "BT /F1 8 Tf 520 690 Td (Price 1) Tj ET 50 684 m 562 684 l S\n"
                "BT /F1 20 Tf 52 662 Td (Council approves the new ferry terminal after long debate) Tj ET\n";
            top = 640;
        }
        for (int col = 0; col < c.columns; col++) {
            const int x = 52 + 540 / c.columns * col;
            for (int r = 0; r < 14; r++) {
                std::string text;
                if (c.prose) {
                    for (int w = 0; w < c.words_a_line; w++)
                        text += std::string(w ? " " : "") + words[(r + w + col) % 10];
                    if (r == 0) text = "C" + std::to_string(col + 1) + " " + text;
                } else {
                    text = std::string(r % 2 ? "Harbour fees" : "Ferry tickets");
                }
                ink += "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(int(top) - 11 * r) +
                       " Td (" + text + ") Tj ET\n";
                if (!c.prose)
                    ink += "BT /F1 9 Tf " + std::to_string(x + 110) + " " +
                           std::to_string(int(top) - 11 * r) + " Td (" + std::to_string(1200 + 37 * r) +
                           ") Tj ET\n";
            }
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(doc.pages[0].tables.size(), c.tables);
        if (!c.prose) continue;
        // Each column's first line opens a paragraph that holds no other
        // column's text.
        for (const paragraph& p : doc.pages[0].paragraphs) {
            const std::string text = ascii(joined_glyphs(p));
            const size_t at = text.find("C1 "), at2 = text.find("C2 "), at3 = text.find("C3 ");
            EXPECT_LE(
                int(at != std::string::npos) + int(at2 != std::string::npos) + int(at3 != std::string::npos),
                1)
                << text;
            if (at2 != std::string::npos || at3 != std::string::npos) {
                EXPECT_EQ(std::min(at2, at3), 0u) << text;
            }
        }
    }
}

// A questionnaire's box of choices: a frame round rows whose choices line
// up in columns, its heading set into the frame's top edge (a fieldset's
// legend). As a ruled table, the heading stood in its first row under an
// edge drawn whole over it; the frame stays a drawing round the rows (which
// may still line up as a table without rules). A heading set inside under
// the edge keeps the ruled table.
TEST(FindTables, AFramesEdgeThroughItsHeadingMakesNoTable) {
    const struct {
        const char* name;
        int heading;   // its baseline, PDF points; the frame's top edge is at 692
        size_t ruled;  // tables made of the frame's rules
    } cases[] = {
        {"a heading set into the edge", 688, 0},
        {"a heading under the edge", 678, 1},
    };
    const char* rows[][4] = {{"Do you smoke?", "yes", "no", "former smoker"},
                             {"Alcohol", "never", "sometimes", "daily"},
                             {"Exercise", "none", "weekly", "daily"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "0.5 w 50 600 500 92 re S\nBT /F1 10 Tf 62 " + std::to_string(c.heading) +
                          " Td (Lifestyle) Tj ET\n";
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 4; k++)
                ink += "BT /F1 10 Tf " + std::to_string(k ? 230 + 70 * k : 60) + " " +
                       std::to_string(660 - 18 * r) + " Td (" + rows[r][k] + ") Tj ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const auto& tables = doc.pages[0].tables;
        EXPECT_EQ(size_t(std::count_if(tables.begin(), tables.end(),
                                       [](const table& t) { return !t.borders.empty(); })),
                  c.ruled)
            << dump_of(doc);
        EXPECT_NE(page_text(doc.pages[0]).find("Lifestyle"), std::string::npos);
    }
}

// A long list ruled under each row, carried on to a later page: there the
// repeated head row and the first row stand over the first rule, with no
// rule between them. The first row leaves a column empty that a later row
// fills (a note): it is still the table's first row, each of its cells
// set where the cells under it are, and the heads join over it. A line
// whose words fall in two columns but line up with neither stays out.
TEST(TablesFromHrules, AFirstRowOverTheTopRuleMayLeaveACellEmpty) {
    struct {
        const char* name;
        const char* note;  // the first row's note, if any
        bool loose_line;   // a line over the top rule that is no row of the table
        const char* first_column;
    } cases[] = {
        {"a first row without its note", nullptr, false, "Part no.|11026|11064|11086|11094|11115|"},
        {"a first row with a note", "check", false, "Part no.|11026|11064|11086|11094|11115|"},
        {"a line out of line with the columns", nullptr, true, "11064|11086|11094|11115|"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::string ink = "BT /F1 9 Tf ";
        auto text = [&](float x, float y, const std::string& s) {
            ink += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(792 - y) + " Tm (" + s + ") Tj ";
        };
        const char* rows[][4] = {{"11026", "Spring washer 12 mm", "474", tc.note ? tc.note : ""},
                                 {"11064", "Ball bearing 6204-2RS", "72", ""},
                                 {"11086", "O-ring 32x2.5 NBR", "410", ""},
                                 {"11094", "Quick coupler ISO-A", "374", "reorder"},
                                 {"11115", "Proximity switch M12", "452", ""}};
        if (tc.loose_line) {
            text(95, 100, "Counted on");
            text(230, 100, "31 December");
        } else {
            text(80, 100, "Part no.");
            text(140, 100, "Description");
            text(300, 100, "Qty");
            text(380, 100, "Note");
        }
        for (int r = tc.loose_line ? 1 : 0; r < 5; r++) {
            const float y = 115 + 15 * float(r);
            text(80, y, rows[r][0]);
            text(140, y, rows[r][1]);
            text(300, y, rows[r][2]);
            if (*rows[r][3]) text(380, y, rows[r][3]);
        }
        ink += "ET 0.8 G 0.4 w ";
        for (int r = 0; r < 5; r++) {
            const std::string y = std::to_string(792 - (119 + 15 * r));
            ink += "75 " + y + " m 460 " + y + " l S ";
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(t.cols(), 4);
        EXPECT_EQ(first_column(t), tc.first_column);
    }
}

// A summary of two columns ruled under each row (a statement's labels and
// figures) leaves its first row over the top rule: with a cell in each
// column set where the rows' are, in their size and a row's pitch over
// the first, it is the table's first row (else a heading beside it read
// into its cell). So is a first row whose figure wraps onto a second line,
// its label about the row's middle, the last line a row's pitch over the
// first (its lines came out as loose text over the table). A caption over
// the labels, a larger line or a label set further off (over a panel's
// bar) stays out.
TEST(TablesFromHrules, ATwoColumnListsFirstRowOverTheTopRuleJoinsIt) {
    struct {
        const char* name;
        const char* value;  // the first row's figure, if any
        const char* wrap;   // the figure's second line, if it wraps
        float size, y;      // the first row's size and (last) baseline
        const char* first_column;
    } cases[] = {
        {"a first row", "Dr H. Okafor", nullptr, 9, 100,
         "Client|Opening balance|Money in|Money out|Closing balance|"},
        {"a first row that wraps", "Dr H. Okafor,", "Flat 3", 9, 100,
         "Client|Opening balance|Money in|Money out|Closing balance|"},
        {"a caption over the labels", nullptr, nullptr, 9, 100,
         "Opening balance|Money in|Money out|Closing balance|"},
        {"a larger line", "Dr H. Okafor", nullptr, 13, 100,
         "Opening balance|Money in|Money out|Closing balance|"},
        {"a line further off", "Dr H. Okafor", nullptr, 9, 96,
         "Opening balance|Money in|Money out|Closing balance|"},
        {"a wrapped row further off", "Dr H. Okafor,", "Flat 3", 9, 96,
         "Opening balance|Money in|Money out|Closing balance|"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::string ink = "BT ";
        auto text = [&](float x, float y, float size, const std::string& s) {
            ink += "/F1 " + std::to_string(size) + " Tf 1 0 0 1 " + std::to_string(x) + " " +
                   std::to_string(792 - y) + " Tm (" + s + ") Tj ";
        };
        const float line = tc.wrap ? 11 : 0;
        text(80, tc.y - line / 2, tc.size, "Client");
        if (tc.value) text(250, tc.y - line, tc.size, tc.value);
        if (tc.wrap) text(250, tc.y, tc.size, tc.wrap);
        const char* rows[][2] = {{"Opening balance", "2,143.56"},
                                 {"Money in", "17,883.35"},
                                 {"Money out", "13,945.81"},
                                 {"Closing balance", "6,081.10"}};
        for (int r = 0; r < 4; r++) {
            text(80, 115 + 15 * float(r), 9, rows[r][0]);
            text(250, 115 + 15 * float(r), 9, rows[r][1]);
        }
        ink += "ET 0.8 G 0.4 w ";
        for (int r = 0; r < 5; r++) {
            const std::string y = std::to_string(792 - (104 + 15 * r));
            ink += "75 " + y + " m 330 " + y + " l S ";
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        EXPECT_EQ(first_column(doc.pages[0].tables[0]), tc.first_column) << dump_of(doc);
        // A row taken keeps all its lines: none is left over the table.
        if (tc.first_column[0] == 'C') {
            EXPECT_TRUE(doc.pages[0].paragraphs.empty()) << dump_of(doc);
        }
    }
}

// A list ruled under each row, taller than a table between rules may be,
// its later rows keeping other columns (longer descriptions across the
// bound the rows over them keep, a note beside them): it comes out as two
// tables, one under the other. The lower one's first row stands over its
// top rule, ruled over by the upper one's foot: the upper one's last row,
// over that rule, is no head of the lower one (it came out again as an
// empty row, a gap through the list).
TEST(TablesFromHrules, ATableUnderAnotherTakesNoneOfItsRows) {
    constexpr int kRows = 40;
    std::vector<segment> rules;
    std::vector<text_line> lines;
    for (int r = 0; r < kRows; r++) {
        const float base = 111 + 15.0f * float(r);
        rules.push_back({50, base + 4, 350, base + 4, 0.5f, 0});
        lines.push_back(
            make_line(std::u32string(U"101") + char32_t(U'0' + r / 10) + char32_t(U'0' + r % 10), 55, base));
        lines.push_back(make_line(r >= 33 ? U"Ball bearing 6204-2RS 2Z" : U"Ball bearing", 100, base));
        lines.push_back(make_line(U"212", r >= 33 ? 230 : 200, base));
        if (r >= 33) lines.push_back(make_line(U"reorder", 260, base));
    }
    const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_GE(tables[1].box.y0, tables[0].box.y1 - 1);
    EXPECT_EQ(tables[0].rows() + tables[1].rows(), kRows);
    EXPECT_EQ(tables[1].cols(), 4);
}

// Rows ruled under each row, enough of them that one in ten may cross a
// column gap, with a note beside one row only, past the last column: the
// note is a column of its own, and the rows keep together as one table
// with it (the note's column fell into the white the crossing words
// allow, and the rule under the note's row then closed a nearer table
// that kept it, leaving the rows under it out as loose lines).
TEST(TablesFromHrules, ANoteBesideOneRowIsALastColumn) {
    for (const int notes : {1, 3}) {
        SCOPED_TRACE(notes);
        constexpr int kRows = 12;
        std::vector<segment> rules = {{50, 100, 350, 100, 0.5f, 0}};
        std::vector<text_line> lines;
        for (int r = 0; r < kRows; r++) {
            const float base = 111 + 15.0f * float(r);
            rules.push_back({50, base + 4, 350, base + 4, 0.5f, 0});
            lines.push_back(make_line(U"10776", 55, base));
            lines.push_back(make_line(U"Ball bearing", 100, base));
            lines.push_back(make_line(U"212", 200, base));
            if (r >= 6 && r < 6 + notes) lines.push_back(make_line(U"reorder", 260, base));
        }
        const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].rows(), kRows);
        EXPECT_EQ(tables[0].cols(), 4);
    }
}

// A statement's note column holds a figure in one row alone, the white
// above and below it: that figure is a column of its own between the
// labels and the amounts (under its head, or under none), so the amounts
// keep their own cells and the rule under them starts where they do. A
// figure a word space after its label is the label's and parts no
// columns.
TEST(TablesFromAlignment, ALoneNoteInAColumnOfWhiteIsAColumnOfItsOwn) {
    const struct {
        const char* name;
        const char* head;  // over the notes, or none
        float right;       // the note's right side
        int cols;
    } cases[] = {
        {"a note under no head", nullptr, 253, 5},
        {"a note under its head", "Note", 253, 5},
        {"a figure a word space after its label", nullptr, 150, 4},
    };
    // Helvetica's widths at 10 points.
    auto width = [](const std::string& s) {
        float sum = 0;
        for (char ch : s)
            sum += ch >= '0' && ch <= '9'   ? 5.56f
                   : ch == ',' || ch == ' ' ? 2.78f
                   : ch == '\320'           ? 10.0f
                                            : 5.56f;
        return sum;
    };
    const char* labels[] = {"Operating profit", "Depreciation",   "Inventories",
                            "Trade payables",   "Cash generated", "Tax paid",
                            "Equipment",        "Dividends paid", "Net increase"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "BT /F1 10 Tf\n";
        auto text = [&](const std::string& s, float right, float y) {
            const float x = right == 0 ? 72 : right - width(s);
            ink += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + s + ") Tj\n";
        };
        if (c.head) text(c.head, c.right + 8, 700);
        for (const auto& [s, right] :
             {std::pair<const char*, float>{"Q3 2026", 340}, {"Q3 2025", 410}, {"9 months", 480}})
            text(s, right, 700);
        for (int r = 0; r < 9; r++) {
            const float y = 684 - 16 * float(r);
            text(labels[r], 0, y);
            const bool dividends = r == 7;
            if (dividends) text("8", c.right, y);
            text(dividends ? "\320" : "6,767", 340, y);
            text(dividends ? "\320" : "5,655", 410, y);
            text("18,777", 480, y);
        }
        // The rule under the dividends' amounts.
        ink += "ET\n0.5 w 290 568 m 480 568 l S\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_page_of_one_table(ink, doc));
        const table& t = doc.pages[0].tables[0];
        std::string xs;
        for (float x : t.col_x) xs += std::to_string(int(x)) + " ";
        EXPECT_EQ(t.cols(), c.cols) << xs;
        if (t.cols() != c.cols) continue;
        // The cells of the dividends' row, and the note's head.
        std::map<int, std::string> row;
        std::string head;
        for (const table_cell& cell : t.cells)
            for (const paragraph& p : cell.paragraphs) {
                const std::string s = ascii(joined_glyphs(p));
                if (s.find('8') == 0 || s.find('\320') != std::string::npos) row[cell.col] += s + "|";
                if (c.head && s == c.head) head = std::to_string(cell.col);
            }
        if (c.cols == 5) {
            EXPECT_EQ(row[1], "8|") << xs;
            EXPECT_EQ(row[2].find('8'), std::string::npos) << row[2];
            if (c.head) {
                EXPECT_EQ(head, "1");
            }
            // The rule borders the amounts' cells, none of the note's.
            size_t under = 0;
            for (const segment& s : t.borders) {
                if (!s.horizontal() || std::fabs(s.y0 - 224) >= 3) continue;
                under++;
                EXPECT_GE(s.x0, t.col_x[2] - 1) << s.x0;
            }
            EXPECT_GT(under, 0u);
        }
    }
}

// A heading on a dark band between two runs of label and value rows set in
// the same columns (a data sheet's next section) parts them: no table runs
// on across it. The table took the band's line as a row, the white between
// its columns cutting the heading in two at a word's space, and its
// values, no longer starting at one edge, were set centred.
TEST(HeadingBars, NoTableRunsOnAcrossAHeadingsBand) {
    std::string ink;
    float y = 700;
    auto row = [&](const std::string& label, const std::string& value) {
        ink += "BT /F1 8.5 Tf 1 0 0 1 66 " + std::to_string(y) + " Tm (" + label + ") Tj 1 0 0 1 210 " +
               std::to_string(y) + " Tm (" + value + ") Tj ET\n";
        y -= 12.5f;
    };
    row("Inhalation", "Move to fresh air. Keep at rest. Get medical advice if symptoms persist.");
    row("Skin contact", "Remove contaminated clothing. Wash skin with soap and water.");
    row("Eye contact", "Rinse cautiously with water for several minutes. Remove contact lenses.");
    row("Ingestion", "Do NOT induce vomiting. Call a poison center or doctor immediately.");
    y -= 8;
    ink += "0.12 0.3 0.47 rg 60 " + std::to_string(y - 5) + " 500 18 re f 1 g BT /F1 9.5 Tf 1 0 0 1 66 " +
           std::to_string(y) + " Tm (SECTION 5: Firefighting measures) Tj ET 0 g\n";
    y -= 22;
    row("Extinguishing media", "Alcohol-resistant foam, carbon dioxide, dry powder. No water jet.");
    row("Special hazards", "Vapours may form explosive mixtures with air and travel far.");
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    const std::string dump = dump_of(doc);
    EXPECT_NE(dump.find("\"SECTION 5: Firefighting measures\\r\""), std::string::npos) << dump;
    const size_t move = dump.find("\"Move to fresh air.");
    ASSERT_NE(move, std::string::npos) << dump;
    EXPECT_EQ(dump.compare(dump.rfind(" just ", move), 8, " just 1 "), 0) << dump;
}

// A box set beside running text, its border painted as a ring between two
// rectangles (how a web page paints a box's border all round) as well as
// stroked: the box's cell is bordered all round in the border's colour. The
// ring's sides were no rules: the box came out bare.
TEST(TablesFromFills, ABoxBorderedByARingKeepsItsBorder) {
    struct test_case {
        const char* name;
        std::string border;
    } cases[] = {
        {"stroked", "0.75 0.22 0.17 RG 1.5 w 340.75 650.75 191.5 128.5 re S\n"},
        {"a ring", "0.75 0.22 0.17 rg 340 650 193 130 re 341.5 651.5 190 127 re f*\n"},
    };
    auto line = [](float x, float y, const std::string& text) {
        return "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
    };
    std::string text;
    for (int i = 0; i < 8; i++)
        text += line(62, 760 - 12 * float(i), "Welcome to the November issue. This month we have news");
    const char* notes[] = {"Fire drill on Thursday", "The alarm sounds at 10:30.",
                           "Leave by the nearest exit", "and gather at point B."};
    for (int i = 0; i < 4; i++) text += line(352, 760 - 14 * float(i), notes[i]);
    // The text goes on across the page under the box.
    for (int i = 0; i < 6; i++)
        text += line(
            62, 620 - 12 * float(i),
            "The canteen on the ground floor closes from 17 to 28 November while the kitchen is refitted.");
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(
            "0.99 0.93 0.92 rg 340 650 193 130 re f\n" + c.border + "0 g\n" + text, "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_EQ(doc.pages[0].tables.size(), 1u);
        const table& t = doc.pages[0].tables[0];
        const table_cell* framed = nullptr;
        for (const table_cell& cell : t.cells)
            if (std::fabs(cell.box.x0 - 340) < 2 && std::fabs(cell.box.x1 - 533) < 2) framed = &cell;
        ASSERT_NE(framed, nullptr);
        const rect& b = framed->box;
        // Each side: across or down, where it runs, a place along it.
        const float sides[4][3] = {
            {1, b.y0, b.cx()}, {1, b.y1, b.cx()}, {0, b.x0, b.cy()}, {0, b.x1, b.cy()}};
        for (const auto& s : sides) {
            const bool across = s[0] != 0;
            const segment* along = nullptr;
            for (const segment& r : t.borders)
                if (r.horizontal() == across && std::fabs((across ? r.y0 : r.x0) - s[1]) < 2 &&
                    (across ? r.x0 : r.y0) < s[2] && (across ? r.x1 : r.y1) > s[2])
                    along = &r;
            ASSERT_NE(along, nullptr) << (across ? "across at " : "down at ") << s[1];
            EXPECT_EQ(along->rgb & 0xFFFFFF, 0xBF382Bu);
            EXPECT_GT(along->width, 1.0f);
        }
    }
}

// A box (a case's tray card) whose track list lines up as a table, a title
// turned to read down the box's side within it (the spine's). Each glyph of
// the turned line went to the cell at its height, the title cut up
// across the rows' first cells; it stays one line, whole, at its
// place, and the rows keep their text.
TEST(FindTables, ATurnedLineDownABoxsSideStaysWholeOutOfItsCells) {
    std::string ink = "0.5 w [3 2] 0 d 40 400 360 240 re S [] 0 d\n";
    const char* tracks[][3] = {{"1", "Ebb (Prelude)", "3:42"},
                               {"2", "Mudflat Chorale", "6:15"},
                               {"3", "Curlew, Over the Estuary", "4:58"},
                               {"4", "Saltwork", "4:10"},
                               {"5", "Night Harbour", "5:26"},
                               {"6", "Flood (Postlude)", "3:55"}};
    for (size_t k = 0; k < 6; k++) {
        const std::string y = std::to_string(600 - 20 * int(k));
        ink += "BT /F1 9 Tf 1 0 0 1 80 " + y + " Tm (" + tracks[k][0] + ") Tj 1 0 0 1 100 " + y + " Tm (" +
               tracks[k][1] + ") Tj 1 0 0 1 340 " + y + " Tm (" + tracks[k][2] + ") Tj ET\n";
    }
    ink += "BT /F1 8 Tf 0 -1 1 0 50 630 Tm (THE SALTMARSH QUARTET LOW TIDE) Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    const std::string dump = dump_of(doc);
    EXPECT_NE(dump.find("\"THE SALTMARSH QUARTET LOW TIDE\\r\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("Curlew, Over the Estuary"), std::string::npos) << dump;
}

// A plan's rooms drawn as a grid of walls inside the sheet's border, with
// its title block ruled in the corner: no table can stand inside another,
// so the walls stay drawn where they are and the room names by them, and
// no empty grid of walls follows the sheet.
TEST(FindTables, AGridInsideAnothersFrameStaysDrawn) {
    std::string ink = "1 w 20 20 802 555 re S\n";
    ink += "592 20 m 592 130 l S 592 130 m 822 130 l S 592 75 m 822 75 l S 707 20 m 707 75 l S\n";
    ink += "4 w 80 110 504 360 re S 2 w 80 326 m 584 326 l S 296 110 m 296 326 l S 440 110 m 440 326 l S\n";
    for (auto [x, y, s] : {std::tuple{150, 400, "BEDROOM"},
                           {130, 220, "LIVING ROOM"},
                           {330, 220, "KITCHEN"},
                           {480, 220, "STUDY"},
                           {600, 100, "GROUND FLOOR PLAN"},
                           {600, 40, "Scale 1:100"},
                           {715, 40, "Sheet A-101"}})
        ink += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "842 595", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.pages[0].tables.size(), 1u);
    EXPECT_LT(doc.pages[0].tables[0].box.x0, 30);
    size_t walls = 0;
    for (const drawing& d : doc.pages[0].drawings)
        for (const shape& s : d.shapes)
            if (s.line_width > 1.5f) walls++;
    EXPECT_GE(walls, 4u);
    const std::string dump = dump_of(doc);
    for (const char* room : {"BEDROOM", "LIVING ROOM", "KITCHEN", "STUDY"})
        EXPECT_NE(dump.find(room), std::string::npos) << room;
}

// A network diagram's boxes, each a rectangle of its own with its label,
// joined by lines drawn under them from middle to middle: the boxes and
// lines make a grid, but the page is a drawing, its labels each in its
// box. Boxes that share their sides are a table drawn cell by cell.
TEST(FindTables, BoxesJoinedByLinesAreNoTable) {
    struct {
        const char* name;
        const char* ink;
        bool table;
    } cases[] = {
        {"lines under the boxes",
         "130 615 m 130 515 l S 130 515 m 270 515 l S 130 515 m 130 415 l S\n"
         "1 g 100 600 60 30 re B 100 500 60 30 re B 240 500 60 30 re B 100 400 60 30 re B\n",
         false},
        {"boxes sharing their sides",
         "100 600 60 30 re S 160 600 60 30 re S 100 570 60 30 re S 160 570 60 30 re S\n", true},
    };
    const std::tuple<int, int, const char*> labels[] = {
        {110, 612, "Firewall"}, {110, 512, "Switch"}, {250, 512, "NAS"}, {110, 412, "Printer"}};
    const std::tuple<int, int, const char*> cells[] = {
        {110, 612, "Firewall"}, {170, 612, "Switch"}, {110, 582, "NAS"}, {170, 582, "Printer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = std::string("0 G 1 w\n") + c.ink + "0 g\n";
        for (auto [x, y, s] : c.table ? cells : labels)
            ink += "BT /F1 9 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(doc.pages[0].tables.size(), c.table ? 1u : 0u);
    }
}

// Three staves of a lead sheet, each five lines 6 points apart crossed by
// bar lines and the stems of its notes, chord names over them and a
// syllable under each note: no table, the lines stay drawn. Rows as tight
// that each hold a line of small text are a table's rows still.
TEST(FindTables, AStavesLinesMakeNoRows) {
    for (bool text_in_rows : {false, true}) {
        SCOPED_TRACE(text_in_rows ? "text in the rows" : "a stave");
        std::string ink = "0.6 w\n";
        std::string words;
        auto num = [](float v) { return std::to_string(v); };
        for (int y : {650, 570, 490}) {
            for (int i = 0; i < 5; i++) ink += "60 " + num(y + 6 * i) + " m 540 " + num(y + 6 * i) + " l S\n";
            for (int x : {90, 202, 314, 426, 540})
                ink += num(x) + " " + num(y) + " m " + num(x) + " " + num(y + 24) + " l S\n";
            for (int k = 0; k < 16; k++) {
                const float x = 98 + 27.5f * k, head = y + 3 * ((k * 5) % 9 - 1);
                // A round notehead, stroked and filled, the size of an option's circle.
                auto at = [&](float dx, float dy) { return num(x + dx) + " " + num(head + dy) + " "; };
                ink += at(3, 0) + "m " + at(3, 1.2f) + at(1.7f, 2.2f) + at(0, 2.2f) + "c " + at(-1.7f, 2.2f) +
                       at(-3, 1.2f) + at(-3, 0) + "c " + at(-3, -1.2f) + at(-1.7f, -2.2f) + at(0, -2.2f) +
                       "c " + at(1.7f, -2.2f) + at(3, -1.2f) + at(3, 0) + "c B\n";
                ink += num(x + 3) + " " + num(head) + " m " + num(x + 3) + " " + num(head + 18) + " l S\n";
                words += "BT /F1 10 Tf " + num(x - 3) + " " + num(y - 14) + " Td (" +
                         (k % 2 ? "har-" : "bour") + ") Tj ET\n";
            }
            for (auto [x, c] : {std::pair{94, "C"}, {206, "Am"}, {318, "F"}, {430, "G"}})
                words += "BT /F1 11 Tf " + num(x) + " " + num(y + 34) + " Td (" + c + ") Tj ET\n";
            if (text_in_rows)
                for (int i = 0; i < 4; i++)
                    for (int x : {64, 184, 304, 424})
                        words += "BT /F1 4 Tf " + num(x) + " " + num(y + 6 * i + 1) + " Td (" +
                                 std::to_string(i + 1) + ") Tj ET\n";
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink + words, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(doc.pages[0].tables.empty(), !text_in_rows);
        if (text_in_rows) {
            // Its rows are the ones the lines draw.
            size_t across = 0;
            for (const table& tb : doc.pages[0].tables)
                across += size_t(std::count_if(tb.borders.begin(), tb.borders.end(),
                                               [](const segment& b) { return b.horizontal(); }));
            EXPECT_GE(across, 15u);
            continue;
        }
        size_t staff = 0;
        for (const drawing& d : doc.pages[0].drawings)
            for (const shape& s : d.shapes)
                if (s.box.width() > 400 && s.box.height() < 2) staff++;
        EXPECT_EQ(staff, 15u);
    }
}

// A schedule ruled under every row, a heading ruled under of the same
// width next under it: the heading's words cross the columns, so the
// table ends at the rule over it. It ends there and not rows higher up
// where the first rows' columns, parted by wider white, stand a little
// apart from those of all the rows (the table was cut in two, its second
// part taking a row of the first as its heads).
TEST(TablesFromHrules, ARuledHeadingUnderTheRowsEndsTheTableAtItsRule) {
    std::vector<segment> rules;
    for (int r = 0; r <= 9; r++)
        rules.push_back({50, 100 + 15 * float(r), 400, 100 + 15 * float(r), 0.5f, 0});
    rules.push_back({50, 270, 400, 270, 1.5f, 0});
    std::vector<text_line> lines;
    for (int r = 0; r < 9; r++) {
        const float base = 111 + 15 * float(r);
        const bool late = r >= 4;  // later rows: a short topic, their readings set further left
        lines.push_back(make_line(U"6", 55, base));
        lines.push_back(make_line(U"Oct 7", 80, base));
        lines.push_back(make_line(late ? U"Oil" : U"Forests and rivers", 120, base));
        lines.push_back(make_line(U"Radkau", late ? 232 : 250, base));
        lines.push_back(make_line(U"Paper", 320, base));
    }
    lines.push_back(make_line(U"Course Policies and Rules", 55, 265, 12));
    const std::vector<table> tables = tables_from_hrules(rules, lines, {}, 800);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].box.y0, 100.0f);
    EXPECT_EQ(tables[0].box.y1, 235.0f);
    EXPECT_EQ(tables[0].rows(), 9);
}
