// Tables without rules on made-up lines: columns of figures set flush
// right, a heading over two columns, wrapped labels; and the aligned text
// that is no table (prose in two columns, lists, contents, code, a menu in
// the page's two columns).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "hostile_pdf.h"
#include "layout_fixtures.h"
#include "reader/layout.h"
#include "reader/reader.h"

using namespace reader;
using namespace reader::testing;

namespace {

// One cell of a made-up row: its text and where it stands. A negative x
// sets the text flush right against -x.
struct cell_at {
    std::u32string text;
    float x;
};

// The lines of rows set 14 points apart from y = 100, one line per cell.
std::vector<text_line> rows_of_cells(const std::vector<std::vector<cell_at>>& rows, float y0 = 100) {
    std::vector<text_line> lines;
    for (size_t r = 0; r < rows.size(); r++)
        for (const cell_at& c : rows[r]) {
            float x = c.x >= 0 ? c.x : -c.x - 5 * float(c.text.size());
            lines.push_back(make_line(c.text, x, y0 + 14 * float(r)));
        }
    return lines;
}

// The cell of `t` that holds the centre of line `l`.
const table_cell* cell_of_line(const table& t, const text_line& l) {
    for (const table_cell& c : t.cells)
        if (l.box.cx() >= c.box.x0 && l.box.cx() <= c.box.x1 && l.box.cy() >= c.box.y0 &&
            l.box.cy() <= c.box.y1)
            return &c;
    return nullptr;
}

// The cell of `t` that holds the centre of the first line with `text`.
const table_cell* cell_of(const table& t, const std::vector<text_line>& lines, const std::u32string& text) {
    for (const text_line& l : lines)
        if (l.text() == text)
            if (const table_cell* c = cell_of_line(t, l)) return c;
    return nullptr;
}

TEST(TablesFromAlignment, FiguresFlushRightUnderAHeadingOverTwoColumns) {
    std::vector<text_line> lines = rows_of_cells({
        {{U"Sales and growth", 160}},
        {{U"Region", 40}, {U"Sales", -200}, {U"Growth", -300}},
        {{U"North", 40}, {U"1,200", -200}, {U"3.5", -300}},
        {{U"South", 40}, {U"15,000", -200}, {U"12.25", -300}},
        {{U"East", 40}, {U"800", -200}, {U"0.5", -300}},
        {{U"West", 40}, {U"2,050", -200}, {U"7.0", -300}},
        {{U"Inland", 40}, {U"310", -200}, {U"1.5", -300}},
        {{U"Coast", 40}, {U"4,400", -200}, {U"2.0", -300}},
        {{U"Hills", 40}, {U"95", -200}, {U"0.25", -300}},
        {{U"Lakes", 40}, {U"1,010", -200}, {U"4.5", -300}},
        {{U"Isles", 40}, {U"60", -200}, {U"9.75", -300}},
    });
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.rows(), 11);
    EXPECT_EQ(t.cols(), 3);
    EXPECT_TRUE(t.borders.empty());
    // Figures of different widths set flush right stay in one column.
    for (const char32_t* figure : {U"1,200", U"15,000", U"800", U"Sales"}) {
        const table_cell* c = cell_of(t, lines, figure);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->col, 1);
    }
    // The heading over the figures is one cell over both their columns.
    const table_cell* heading = cell_of(t, lines, U"Sales and growth");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->row, 0);
    EXPECT_EQ(heading->col, 1);
    EXPECT_EQ(heading->col_span, 2);
    // Every line's centre falls into a cell.
    for (const text_line& l : lines) EXPECT_NE(cell_of(t, lines, l.text()), nullptr) << ascii(l.text());
}

// A report's heading: its title set large beside the school's address in
// small lines, over the pupil's details in four columns. The address line
// over the title's baseline is no row of the table, yet its middle stands
// in the title's row: a column edge of the details parts two of its words,
// and the cells it stands in become one so the line is not cut in two.
TEST(TablesFromAlignment, ALineInATallRowIsNotCutAtAColumnEdge) {
    std::vector<text_line> lines = {make_line(U"Report", 40, 124, 20),
                                    make_line(U"Station Road, Millbridge", 290, 112, 8),
                                    make_line(U"Tel 0163", 330, 124, 8)};
    const char32_t* details[][4] = {{U"Pupil", U"Amelia Hartley", U"Year / Form", U"8JK"},
                                    {U"Born", U"14 March 2013", U"Pupil number", U"H201"},
                                    {U"Tutor", U"Mrs H. Okonkwo", U"Form room", U"S14"},
                                    {U"House", U"Brunel", U"Attendance", U"96%"}};
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++)
            lines.push_back(make_line(details[r][k], std::array<float, 4>{40, 110, 240, 340}[size_t(k)],
                                      140 + 14 * float(r)));
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    ASSERT_GE(t.cols(), 3);
    // "Station" and "Road," stand in one cell.
    auto cell_at = [&](float x, float y) -> const table_cell* {
        for (const table_cell& c : t.cells)
            if (x >= c.box.x0 && x <= c.box.x1 && y >= c.box.y0 && y <= c.box.y1) return &c;
        return nullptr;
    };
    const float y = lines[1].box.cy();
    ASSERT_NE(cell_at(300, y), nullptr);
    EXPECT_EQ(cell_at(300, y), cell_at(330, y));
    // The details keep their columns.
    EXPECT_NE(cell_of(t, lines, U"Year / Form"), cell_of(t, lines, U"8JK"));
}

// A lab report's group heading alone on its row over a row whose label
// opens in lower case ("pH"): set in a face of its own (bold), it is no
// label whose next line goes on there, and the two stay rows of their own.
// A label alone on its row going on in its face joins the row under it.
TEST(TablesFromAlignment, AGroupHeadingInItsOwnFaceIsNoWrappedLabel) {
    for (const int heading_face : {1, 0}) {
        SCOPED_TRACE(heading_face ? "a bold heading" : "a label in the rows' face");
        std::vector<text_line> lines = rows_of_cells({
            {{U"Test", 40}, {U"Result", -200}, {U"Range", 260}},
            {{U"Sodium", 40}, {U"138", -200}, {U"135-145", 260}},
            {{U"Potassium", 40}, {U"5.6", -200}, {U"3.5-5.1", 260}},
            {{U"Urinalysis", 40}},
            {{U"pH", 40}, {U"6.0", -200}, {U"5.0-7.5", 260}},
            {{U"Protein", 40}, {U"30", -200}, {U"0-15", 260}},
            {{U"Glucose", 40}, {U"98", -200}, {U"70-100", 260}},
        });
        for (text_line& l : lines)
            if (l.text() == U"Urinalysis")
                for (glyph& g : l.glyphs) g.font = heading_face;
        std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u);
        const table_cell* heading = cell_of(tables[0], lines, U"Urinalysis");
        const table_cell* label = cell_of(tables[0], lines, U"pH");
        ASSERT_NE(heading, nullptr);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(heading == label, heading_face == 0);
    }
}

// A lab report's results under their heads: a group's heading alone on its
// row, set a little larger than the heads, then rows of a test, its result,
// unit, range and flag (two figures among five words). The heads are no
// heading of several lines with the group's heading and the first test
// under them: each stands in a cell of its own row.
TEST(TablesFromAlignment, ResultsBesideUnitsAndFlagsAreNoHeadingLines) {
    std::vector<text_line> lines = {
        make_line(U"Test", 40, 100, 8.5f),  make_line(U"Result", 170, 100, 8.5f),
        make_line(U"Unit", 230, 100, 8.5f), make_line(U"Range", 300, 100, 8.5f),
        make_line(U"Flag", 380, 100, 8.5f), make_line(U"Haematology", 40, 113, 9)};
    const char32_t* rows[][5] = {{U"Haemoglobin", U"11.2", U"g/dL", U"12.0-15.5", U"L"},
                                 {U"Haematocrit", U"34.1", U"%", U"36-46", U"L"},
                                 {U"Leukocytes", U"11.8", U"G/L", U"4.0-10.0", U"H"},
                                 {U"Platelets", U"245", U"G/L", U"150-400", U""},
                                 {U"Sodium", U"138", U"mmol/L", U"135-145", U""},
                                 {U"Potassium", U"5.6", U"mmol/L", U"3.5-5.1", U"H"}};
    const float x[] = {40, 170, 230, 300, 380};
    for (int r = 0; r < 6; r++)
        for (int k = 0; k < 5; k++)
            if (*rows[r][k]) lines.push_back(make_line(rows[r][k], x[k], 126 + 13 * float(r), 8.5f));
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table_cell* head = cell_of(tables[0], lines, U"Test");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->row_span, 1);
    EXPECT_NE(head, cell_of(tables[0], lines, U"Haematology"));
    EXPECT_NE(head, cell_of(tables[0], lines, U"Haemoglobin"));
}

// Columns of figures of one width set flush right a little under an em
// apart, their headings flush left just past the column before (a
// spreadsheet printed without its grid): the gaps between the figures are
// the same in every row, yet they part columns, not the words of a phrase.
// A till receipt: lines of dashes part its heading, items and totals; they
// run across the columns and leave them standing.
TEST(TablesFromAlignment, RulesSetInTextCrossNoColumns) {
    const std::u32string dashes = U"--------------------------------";
    std::vector<text_line> lines = rows_of_cells({
        {{dashes, 20}},
        {{U"ITEM", 20}, {U"QTY", -130}, {U"AMOUNT", -180}},
        {{U"Milk", 20}, {U"2", -130}, {U"2.30", -180}},
        {{U"Bread", 20}, {U"1", -130}, {U"1.45", -180}},
        {{U"Eggs", 20}, {U"12", -130}, {U"3.20", -180}},
        {{U"Cheese", 20}, {U"1", -130}, {U"4.75", -180}},
        {{dashes, 20}},
        {{U"SUBTOTAL", 20}, {U"11.70", -180}},
        {{U"TOTAL", 20}, {U"11.70", -180}},
        {{U"CARD", 20}, {U"11.70", -180}},
        {{dashes, 20}},
    });
    std::vector<table> tables = tables_from_alignment(lines, {}, 227);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.cols(), 3);
    const struct {
        const char32_t* text;
        int col;
    } expected[] = {{U"ITEM", 0}, {U"QTY", 1},      {U"12", 1},   {U"AMOUNT", 2},
                    {U"4.75", 2}, {U"SUBTOTAL", 0}, {U"CARD", 0}, {U"11.70", 2}};
    for (const auto& e : expected) {
        const table_cell* c = cell_of(t, lines, e.text);
        ASSERT_NE(c, nullptr) << std::string(e.text, e.text + std::char_traits<char32_t>::length(e.text));
        EXPECT_EQ(c->col, e.col);
    }
    // A run of one dash or two is a figure's blank, not a rule.
    std::vector<text_line> blanks = rows_of_cells({
        {{U"Region", 20}, {U"Q1", -130}, {U"Q2", -180}},
        {{U"North", 20}, {U"--", -130}, {U"4.5", -180}},
        {{U"South", 20}, {U"1.5", -130}, {U"-", -180}},
        {{U"East", 20}, {U"2.5", -130}, {U"3.0", -180}},
    });
    tables = tables_from_alignment(blanks, {}, 227);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cols(), 3);
}

TEST(TablesFromAlignment, FiguresSetCloseInColumnsOfTheirOwn) {
    std::vector<std::vector<cell_at>> rows = {{{U"Branch", 40}, {U"Q1", 152}, {U"Q2", 202}, {U"Q3", 252}}};
    const char32_t* names[] = {U"Aberdeen", U"Bristol", U"Cardiff", U"Dundee", U"Newcastle upon Tyne",
                               U"Perth"};
    const char32_t* figures[] = {U"24368.52", U"11213.33", U"40209.37",
                                 U"55390.23", U"29647.91", U"99011.47"};
    for (size_t r = 0; r < 6; r++)
        rows.push_back({{names[r], 40},
                        {figures[r % 6], -200},
                        {figures[(r + 1) % 6], -250},
                        {figures[(r + 2) % 6], -300}});
    std::vector<text_line> lines = rows_of_cells(rows);
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.rows(), 7);
    EXPECT_EQ(t.cols(), 4);
    for (int c = 1; c <= 3; c++) {
        const table_cell* heading = cell_of(t, lines, std::u32string(U"Q") + char32_t(U'0' + c));
        ASSERT_NE(heading, nullptr) << c;
        EXPECT_EQ(heading->col, c);
    }
}

// A money column: the currency sign flush left, the figures flush right
// well apart from it. The white between them parts no columns: each sign
// and its figure are one cell's text.
TEST(TablesFromAlignment, ACurrencySignAndItsFigureShareACell) {
    std::vector<std::vector<cell_at>> rows = {{{U"Item", 40}, {U"Amount", -260}}};
    const char32_t* items[] = {U"Rent", U"Power", U"Water", U"Total"};
    const char32_t* figures[] = {U"1,234", U"56", U"12,345", U"13,635"};
    for (size_t r = 0; r < 4; r++) rows.push_back({{items[r], 40}, {U"$", 170}, {figures[r], -260}});
    std::vector<text_line> lines = rows_of_cells(rows);
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.cols(), 2);
    for (size_t r = 0; r < 4; r++) {
        const table_cell* figure = cell_of(t, lines, figures[r]);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->col, 1);
        size_t signs = 0;
        for (const text_line& l : lines)
            if (l.text() == U"$" && cell_of_line(t, l) == figure) signs++;
        EXPECT_EQ(signs, 1u) << ascii(std::u32string(figures[r]));
    }
}

// Money as a sheet prints it, the sign after the figure ("12.50 \u20ac"),
// flush right in columns a little apart: each sign stays its own figure's,
// not joined to the next column's figure, and the columns stay apart.
TEST(TablesFromAlignment, ASignAfterItsFigureStaysWithIt) {
    std::vector<std::vector<cell_at>> rows = {{{U"Item", 40}, {U"Price", -200}, {U"Total", -290}}};
    const char32_t* items[] = {U"Rent", U"Power", U"Water", U"Heat"};
    const char32_t* prices[] = {U"777.78 \u20AC", U"171.94 \u20AC", U"18.25 \u20AC", U"86.88 \u20AC"};
    const char32_t* totals[] = {U"189,778.32 \u20AC", U"95,942.52 \u20AC", U"11,333.25 \u20AC",
                                U"51,693.60 \u20AC"};
    for (size_t r = 0; r < 4; r++) rows.push_back({{items[r], 40}, {prices[r], -200}, {totals[r], -290}});
    std::vector<text_line> lines = rows_of_cells(rows);
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.cols(), 3);
    for (size_t r = 0; r < 4; r++) {
        SCOPED_TRACE(r);
        const table_cell* price = cell_of(t, lines, prices[r]);
        const table_cell* total = cell_of(t, lines, totals[r]);
        ASSERT_NE(price, nullptr);
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(price->col, 1);
        EXPECT_EQ(total->col, 2);
    }
}

TEST(TablesFromAlignment, WordSpacesThatHappenToAlignPartNoColumns) {
    // "Outer 1" over "A1": the space inside the heading is white in every
    // row, yet it parts two words of one cell.
    std::vector<text_line> lines = rows_of_cells({
        {{U"Outer 1", 40}, {U"Outer 2", 120}, {U"Long 1", 200}},
        {{U"A1", 50}, {U"B1", 130}, {U"C1", 205}},
        {{U"A2", 50}, {U"B2", 130}, {U"C2", 205}},
    });
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cols(), 3);
}

// A time sheet: dates of one width set flush left, the names beside them
// a little less than a cell gap away. That gap recurs in every row, as
// often as the space inside the names, yet it parts two columns.
TEST(TablesFromAlignment, DatesCloseBesideNamesAreAColumnOfTheirOwn) {
    std::vector<std::vector<cell_at>> rows = {
        {{U"Date", 40}, {U"Name", 99}, {U"Project", 200}, {U"Hours", -300}}};
    const char32_t* names[] = {U"Bob Chen", U"Eve Park", U"Alice Martin", U"Dan Ode", U"Carla Diaz"};
    const char32_t* hours[] = {U"3.5", U"12.25", U"8", U"0.5", U"7.75"};
    for (size_t r = 0; r < 5; r++)
        rows.push_back(
            {{std::u32string(U"0") + char32_t(U'1' + r) + U"/1" + char32_t(U'0' + r) + U"/2026", 40},
             {names[r], 99},
             {U"Apollo", 200},
             {hours[r], -300}});
    std::vector<text_line> lines = rows_of_cells(rows);
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.rows(), 6);
    ASSERT_EQ(t.cols(), 4);
    for (const char32_t* text : {U"Date", U"01/10/2026", U"05/14/2026"}) {
        const table_cell* c = cell_of(t, lines, text);
        ASSERT_NE(c, nullptr) << ascii(text);
        EXPECT_EQ(c->col, 0) << ascii(text);
        EXPECT_EQ(c->col_span, 1) << ascii(text);
    }
    for (const char32_t* name : {U"Name", U"Bob Chen", U"Alice Martin"}) {
        const table_cell* c = cell_of(t, lines, name);
        ASSERT_NE(c, nullptr) << ascii(name);
        EXPECT_EQ(c->col, 1) << ascii(name);
    }
}

// A sheet printed without its grid: headings flush left at each column's
// start, figures flush right at its end, so that each heading stands in
// the white between the figures, nearer the column before. Each heading
// still heads its own figures, and no column holds a heading alone.
TEST(TablesFromAlignment, HeadingsFlushLeftOverFiguresFlushRight) {
    const char32_t* months[] = {U"Jan", U"Feb", U"Mar", U"Apr"};
    std::vector<std::vector<cell_at>> rows = {{{U"Region", 40}}};
    for (int m = 0; m < 4; m++) rows[0].push_back({months[m], 91.0f + 50 * float(m)});
    const char32_t* regions[] = {U"North", U"South", U"Overseas", U"East", U"West"};
    const char32_t* figures[] = {U"429", U"8380", U"4877", U"6427", U"506"};
    for (int r = 0; r < 5; r++) {
        rows.push_back({{regions[r], 40}});
        for (int m = 0; m < 4; m++) rows.back().push_back({figures[(r + m) % 5], -140.0f - 50 * float(m)});
    }
    std::vector<text_line> lines = rows_of_cells(rows);
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.rows(), 6);
    EXPECT_EQ(t.cols(), 5);
    for (int m = 0; m < 4; m++) {
        const table_cell* heading = cell_of(t, lines, months[m]);
        ASSERT_NE(heading, nullptr) << m;
        EXPECT_EQ(heading->col_span, 1) << ascii(months[m]);
        // Every figure set flush against the column's end.
        for (const text_line& l : lines)
            if (l.box.x1 == 140.0f + 50 * float(m)) {
                const table_cell* figure = cell_of_line(t, l);
                ASSERT_NE(figure, nullptr) << ascii(l.text());
                EXPECT_EQ(figure->col, heading->col) << ascii(months[m]) << " over " << ascii(l.text());
            }
    }
}

// A printed sheet without its grid: names flush left, then months of
// figures, each heading flush left in its column and each figure flush
// right, so that a heading stands just past the figures of the column
// before it, or in the white after the names.
TEST(TablesFromAlignment, SheetHeadingsJustPastTheFiguresBeforeThem) {
    const char32_t* months[] = {U"Jan", U"Feb", U"Mar", U"Apr"};
    std::vector<std::vector<cell_at>> rows = {{{U"Region", 40}, {U"Manager", 110}}};
    for (int m = 0; m < 4; m++) rows[0].push_back({months[m], 182.0f + 70 * float(m)});
    // Ten rows of figures: a heading alone crosses the white that parts
    // the figures' columns.
    const char32_t* names[] = {U"Okafor", U"Lindqvist", U"Patel", U"Moreau",  U"Jones",
                               U"Byrne",  U"MacLeod",   U"Novak", U"Adeyemi", U"Kowalski"};
    const char32_t* figures[] = {U"97,641", U"5,482", U"12,957", U"70,515", U"6,591", U"32,026"};
    for (int r = 0; r < 10; r++) {
        rows.push_back({{U"Area", 40}, {names[r], 110}});
        for (int m = 0; m < 4; m++) rows.back().push_back({figures[(r + m) % 6], -248.0f - 70 * float(m)});
    }
    std::vector<text_line> lines = rows_of_cells(rows);
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    ASSERT_EQ(t.cols(), 6);
    EXPECT_EQ(cell_of(t, lines, U"Manager")->col, 1);
    for (int m = 0; m < 4; m++) {
        const table_cell* heading = cell_of(t, lines, months[m]);
        ASSERT_NE(heading, nullptr) << m;
        EXPECT_EQ(heading->col, 2 + m) << ascii(months[m]);
        for (const text_line& l : lines)
            if (l.box.x1 == 248.0f + 70 * float(m)) {
                const table_cell* figure = cell_of_line(t, l);
                ASSERT_NE(figure, nullptr) << ascii(l.text());
                EXPECT_EQ(figure->col, heading->col) << ascii(months[m]) << " over " << ascii(l.text());
            }
    }
}

TEST(TablesFromAlignment, HeadingsOfNarrowColumnsStayApart) {
    // The headings stand a word space apart, one over each column of
    // figures: they are no title over four columns.
    std::vector<std::vector<cell_at>> rows = {
        {{U"Region", 40}, {U"One", -150}, {U"Two", -174}, {U"Six", -198}, {U"Ten", -222}}};
    for (const char32_t* name : {U"North", U"South", U"East", U"West"})
        rows.push_back({{name, 40}, {U"12", -150}, {U"34", -174}, {U"56", -198}, {U"78", -222}});
    std::vector<text_line> lines = rows_of_cells(rows);
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].cols(), 5);
    for (const char32_t* heading : {U"One", U"Two", U"Six", U"Ten"}) {
        const table_cell* c = cell_of(tables[0], lines, heading);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->col_span, 1) << ascii(heading);
    }
}

TEST(TablesFromAlignment, AlignedTextThatIsNoTable) {
    auto wordy = [](int i) { return std::u32string(U"running text goes on here ") + char32_t(U'a' + i); };
    std::vector<std::vector<cell_at>> prose, list, contents, code, pairs, menu;
    for (int i = 0; i < 8; i++) {
        // Two columns of running text on shared baselines.
        prose.push_back({{wordy(i), 40}, {wordy(i + 1), 300}});
        // A numbered list: labels beside their items.
        list.push_back({{std::u32string(1, char32_t(U'1' + i)) + U".", 40}, {U"Item text " + wordy(i), 70}});
        // Contents: headings and page numbers that grow down the page.
        contents.push_back({{U"Chapter about topic " + std::u32string(1, char32_t(U'A' + i)), 40},
                            {std::u32string(1, char32_t(U'1' + i)), -400}});
        // Code with its comments aligned in a fixed-pitch font.
        code.push_back({{U"x" + std::u32string(1, char32_t(U'a' + i)) + U" = f(y);", 40}, {U"// note", 200}});
        // Only two rows hold two cells: a title over loose lines is no table.
        pairs.push_back(i < 2 ? std::vector<cell_at>{{U"Name", 40}, {U"Value", 200}}
                              : std::vector<cell_at>{{wordy(i), 40}});
        // A menu in two columns of the page, dishes and prices, whose
        // lines fall on one baseline only now and then.
        const cell_at left[] = {{U"Dish of the day", 40}, {U"12.50", -200}};
        const cell_at right[] = {{U"Side of greens", 260}, {U"4.95", -420}};
        std::vector<cell_at> row;
        if (i < 2 || i % 2 == 0) row.insert(row.end(), std::begin(left), std::end(left));
        if (i < 2 || i % 2 == 1) row.insert(row.end(), std::begin(right), std::end(right));
        menu.push_back(row);
    }
    struct {
        const char* what;
        std::vector<std::vector<cell_at>> rows;
    } cases[] = {{"prose", prose}, {"list", list},   {"contents", contents},
                 {"code", code},   {"pairs", pairs}, {"menu", menu}};
    for (const auto& c : cases) {
        std::vector<text_line> lines = rows_of_cells(c.rows);
        EXPECT_TRUE(tables_from_alignment(lines, {}, 612).empty()) << c.what;
    }
}

// Lines of a justified paragraph whose spaces the setting stretched past a
// cell gap, under a chart's axis labels and its caption: one space of each
// line falls where the others' do, yet each line is one phrase of evenly
// set words, no row of two cells.
TEST(TablesFromAlignment, StretchedSpacesOfJustifiedLinesPartNoColumns) {
    // One line of `words` from x = 40, `gap` points between them.
    auto spaced = [](const std::vector<std::u32string>& words, float gap, float y) {
        text_line l = make_line(words[0], 40, y);
        for (size_t k = 1; k < words.size(); k++) {
            const text_line part = make_line(words[k], l.box.x1 + gap, y);
            l.glyphs.insert(l.glyphs.end(), part.glyphs.begin(), part.glyphs.end());
            l.box.add(part.box);
        }
        return l;
    };
    std::vector<text_line> lines;
    for (const float x : {80.0f, 120.0f, 160.0f, 200.0f, 240.0f})
        lines.push_back(make_line(std::u32string(U"202") + char32_t(U'1' + (x - 80) / 40), x, 100));
    lines.push_back(make_line(U"Figure 1: Group revenue, years ended 31 March", 75, 114));
    lines.push_back(spaced({U"Cash", U"generation", U"was", U"strong.", U"Net", U"debt,"}, 20, 128));
    lines.push_back(spaced({U"excluding", U"lease", U"liabilities,", U"fell", U"from", U"39.6m"}, 13, 142));
    EXPECT_TRUE(tables_from_alignment(lines, {}, 612).empty());
}

// A menu in the page's two or three columns whose dotted leaders are
// drawn: each dish's line holds its name and its price at the leader's
// tab, under it a line that describes it; the columns' lines share their
// baselines. Each column is a list of its own, no table's column, and so
// between the rules under the menu's title and over its foot.
TEST(TablesFromAlignment, DishesAtDrawnLeadersInThePagesColumnsAreNoTable) {
    // A dish's line from x to `right`: its name, a tab with dots to its
    // price flush right.
    auto dish = [](const std::u32string& name, const std::u32string& price, float x, float right, float y) {
        text_line l = make_line(name + U"\t" + price, x, y);
        glyph& tab = l.glyphs[name.size()];
        tab.leader = 1;
        const float shift = right - l.box.x1;
        tab.box.x1 += shift;
        for (size_t k = name.size() + 1; k < l.glyphs.size(); k++) {
            l.glyphs[k].box.x0 += shift;
            l.glyphs[k].box.x1 += shift;
        }
        l.box.x1 = right;
        return l;
    };
    const char32_t* dishes[] = {U"Onion soup",  U"Duck confit",  U"Steak frites", U"Mussels",
                                U"Tarte Tatin", U"Cheese board", U"Risotto",      U"Sorbet"};
    for (const int columns : {2, 3}) {
        SCOPED_TRACE(columns);
        const float pitch = columns == 2 ? 280 : 190, width = columns == 2 ? 240 : 170;
        std::vector<text_line> lines;
        for (int r = 0; r < 12; r++) {
            const float y = 100 + 14 * float(r);
            for (int c = 0; c < columns; c++) {
                const float x = 40 + pitch * float(c);
                // Every other column starts a line later: its dishes stand
                // beside the descriptions of the one before.
                if ((r + c) % 2 == 0)
                    lines.push_back(dish(dishes[(r / 2 + 3 * c) % 8],
                                         U"1" + std::u32string(1, char32_t(U'0' + r % 10)) + U".50", x,
                                         x + width, y));
                else
                    lines.push_back(make_line(U"Cooked slowly with herbs", x, y));
            }
        }
        const size_t all = lines.size();
        EXPECT_TRUE(tables_from_alignment(lines, {}, 612).empty());
        EXPECT_EQ(lines.size(), all);
        const float x1 = 40 + pitch * float(columns - 1) + width;
        const std::vector<segment> rules = {{40, 85, x1, 85, 1.5f, 0}, {40, 270, x1, 270, 0.75f, 0}};
        EXPECT_TRUE(tables_from_hrules(rules, lines, {}, 595).empty());
    }
}

// A questionnaire's numbered questions, each over lettered sub-items with
// their answers to tick at the right: the letters start in lower case but
// go on no sentence, so the rows stay a table (read as running text, every
// item's answers went below its question's items).
TEST(TablesFromAlignment, LetteredItemsBesideTheirAnswersAreATable) {
    std::vector<std::vector<cell_at>> rows;
    const char32_t* items[] = {U"in your day-to-day tasks", U"in your long-term aims",
                               U"in how you are measured"};
    for (int q = 0; q < 4; q++) {
        rows.push_back(
            {{std::u32string(1, char32_t(U'1' + q)) + U".  How clear are you about what to do?", 40}});
        for (int i = 0; i < 3; i++)
            rows.push_back(
                {{std::u32string(1, char32_t(U'a' + i)) + U")  " + items[i], 60}, {U"Yes / No", 330}});
    }
    std::vector<text_line> lines = rows_of_cells(rows);
    std::vector<table> found = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(found.size(), 1u);
    const table_cell* item = cell_of(found[0], lines, U"b)  in your long-term aims");
    const table_cell* answers = cell_of_line(found[0], lines[4]);  // b)'s
    ASSERT_NE(item, nullptr);
    ASSERT_NE(answers, nullptr);
    EXPECT_EQ(item->row, answers->row);
    EXPECT_LT(item->col, answers->col);
}

// A questionnaire's intro set across the columns of its questions, its
// first line filling the measure, is no rows of their table: the table
// stands under it (under header fields of two cells over it, or right
// under it) and over it where it comes between two groups of questions.
// Taken in, its lines were torn into the cells of the table's first rows.
TEST(TablesFromAlignment, AParagraphAcrossATablesColumnsIsNoRowsOfIt) {
    const std::u32string full[] = {
        U"This questionnaire is confidential. Circle the number that best reflects your view, where 1",
        U"means not at all and 5 means completely."};
    // Set ragged, its first line short of the rows' right edge: the next
    // line's first word would not have fit.
    const std::u32string ragged[] = {
        U"This survey is confidential: circle the number that best fits your view,",
        U"where 1 means not at all and 5 means completely."};
    struct case_t {
        const char* what;
        bool fields;  // header fields over the rest
        int over;     // questions over the intro
        int under;    // and under it
        const std::u32string* intro;
    };
    const case_t cases[] = {
        {"under header fields", true, 0, 3, full},
        {"right under the intro", false, 0, 3, full},
        {"between two groups", false, 2, 2, full},
        {"ragged, between two groups", false, 2, 2, ragged},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u32string* intro = c.intro;
        std::vector<std::vector<cell_at>> rows;
        if (c.fields) rows.push_back({{U"Department: ________", 40}, {U"Length of service: 1-5 years", 250}});
        auto questions = [&](int first, int n) {
            for (int q = first; q < first + n; q++) {
                rows.push_back(
                    {{std::u32string(1, char32_t(U'1' + q)) + U".  How clear are you about it?", 40}});
                for (int i = 0; i < 3; i++) {
                    rows.push_back({{std::u32string(1, char32_t(U'a' + i)) + U")  in your tasks", 60}});
                    for (int k = 0; k < 5; k++)
                        rows.back().push_back(
                            {std::u32string(1, char32_t(U'1' + k)), 330.0f + 20 * float(k)});
                }
            }
        };
        questions(0, c.over);
        rows.push_back({{intro[0], 40}});
        rows.push_back({{intro[1], 40}});
        questions(c.over, c.under);
        std::vector<text_line> lines = rows_of_cells(rows);
        const std::vector<table> found = tables_from_alignment(lines, {}, 612);
        auto in_table = [&](const text_line& l) {
            return std::any_of(found.begin(), found.end(),
                               [&](const table& t) { return cell_of_line(t, l); });
        };
        for (const text_line& l : lines) {
            const std::u32string text = l.text();
            const bool item = text.size() > 1 && text[1] == U')';
            if (text == intro[0] || text == intro[1] || (c.fields && l.box.y0 < 100)) {
                EXPECT_FALSE(in_table(l)) << ascii(text);
            } else if (item) {
                EXPECT_TRUE(in_table(l)) << ascii(text);
            }
        }
        EXPECT_EQ(found.size(), c.over > 0 ? 2u : 1u);
    }
}

// A thesis's contents page: its front matter numbered in small roman
// numerals (dots set close to them), over chapters and their sections,
// the sections' leader dots set apart, each dot placed on its own at a
// grid shared by all rows, so that they line up from row to row. Neither
// makes the page a table (read as one, the front matter's dots and
// numbers went to a narrow cell, a dot to a line, and the page ran over).
TEST(TablesFromAlignment, ContentsWithRomanPagesOrSpacedDotsIsNoTable) {
    auto page = [](bool roman, bool spaced) {
        std::string ink = "BT /F1 11 Tf\n";
        float y = 700;
        auto at = [&](float x, const std::string& text) {
            ink += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + text + ") Tj\n";
        };
        if (roman)
            for (const char* n : {"ii", "iii", "v", "vi"}) {
                at(91, "Front matter part");
                at(190, std::string(90, '.'));
                at(511, n);
                y -= 15;
            }
        int number = 1;
        for (const char* chapter :
             {"Introduction", "Literature Review", "Study Site and Methods", "Results"}) {
            at(91, std::to_string(number) + "   " + chapter);
            at(511, std::to_string(number));
            y -= 15;
            for (const char* section : {"Background", "Research questions and aims"}) {
                at(114, std::string("1.1  ") + section);
                // The title ends before 114 + 6 a letter.
                const float end = 114 + 6 * float(std::strlen(section) + 5);
                // (Drawn from the right, as a browser sets a leader.)
                for (float x = 499; x > end; x -= 7) at(x, spaced ? "." : "");
                at(511, std::to_string(++number));
                y -= 15;
            }
        }
        return ink + "ET\n";
    };
    const struct {
        const char* what;
        bool roman, spaced;
    } cases[] = {{"roman front matter", true, false}, {"spaced dots", false, true}, {"both", true, true}};
    for (const auto& c : cases) {
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(page(c.roman, c.spaced), "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_TRUE(doc.pages[0].tables.empty()) << c.what;
    }
}

// A menu in the page's columns, as a browser sets one: each dish, its
// leader's dots set apart on a grid, its price of one figure flush right,
// the last dot stopping short of the price by more than a word space, so
// that the white before the prices lines up down each column, where a
// long name leaves no room for dots. That white
// is the leaders', no column gap: cut there (and at the gutters), the
// page made a table whose cells split the leaders from their prices.
TEST(TablesFromAlignment, ShortPricesAfterLeadersInThePagesColumnsAreNoTable) {
    const char32_t* dishes[] = {U"Tiramisu", U"Panna cotta", U"Gnocchi",  U"Burrata", U"Affogato",
                                U"Risotto",  U"Espresso",    U"Bistecca", U"Olives",  U"Minestrone"};
    for (int columns : {2, 3}) {
        SCOPED_TRACE(columns);
        const float width = columns == 2 ? 220 : 140, pitch = columns == 2 ? 260 : 172;
        std::vector<std::vector<cell_at>> rows;
        for (int r = 0; r < 10; r++) {
            std::vector<cell_at> row;
            for (int c = 0; c < columns; c++) {
                const float x = 40 + pitch * float(c), right = x + width;
                // One name in each column runs up to its price, no room
                // for dots: the column's white narrows to the leaders' gap.
                const std::u32string name = r != 1         ? dishes[(r + 3 * c) % 10]
                                            : columns == 2 ? U"Saltimbocca alla romana, sage and butter"
                                                           : U"Saltimbocca alla romana";
                // Dots every 10 points from the column's edge, from a blank
                // after the name to 9 points short of the price.
                const int first = int(std::ceil((5 * float(name.size()) + 5) / 10));
                std::u32string dots;
                for (int k = first; x + 10 * float(k) + 5 <= right - 5 - 9; k++) dots += U". ";
                row.push_back({name, x});
                row.push_back({dots, x + 10 * float(first)});
                row.push_back({std::u32string(1, char32_t(U'3' + (r + c) % 7)), -right});
            }
            rows.push_back(row);
        }
        std::vector<text_line> lines = rows_of_cells(rows);
        EXPECT_TRUE(tables_from_alignment(lines, {}, 612).empty());
        // Between rules over and under the rows (a heading's underline
        // over each column) as much.
        const float x1 = 40 + pitch * float(columns - 1) + width;
        const std::vector<segment> rules = {{40, 90, x1, 90, 0.75f, 0}, {40, 250, x1, 250, 0.75f, 0}};
        EXPECT_TRUE(tables_from_hrules(rules, lines, {}, 800).empty());
    }
}

// A grid of ticks leaves most of its cells empty, yet is a table: each
// tick keeps to its heading's column. A word among the ticks makes the
// grid scattered text again.
TEST(TablesFromAlignment, AGridOfTicksIsATable) {
    const std::u32string tick = U"\u2714";
    for (bool word_among : {false, true}) {
        std::vector<std::vector<cell_at>> rows = {{{U"Name", 40}}};
        for (int c = 0; c < 6; c++)
            rows[0].push_back({std::u32string(U"use") + char32_t(U'a' + c), 200 + 40 * float(c)});
        for (int r = 0; r < 8; r++) {
            rows.push_back({{std::u32string(U"Item ") + char32_t(U'A' + r), 40}});
            for (int c : {r % 6, (r + 3) % 6})
                rows.back().push_back(
                    {word_among && r == 5 && c == r % 6 ? U"yes" : tick, 200 + 40 * float(c)});
        }
        std::vector<text_line> lines = rows_of_cells(rows);
        std::vector<table> found = tables_from_alignment(lines, {}, 612);
        if (word_among) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].cols(), 7);
        const table_cell* head = cell_of(found[0], lines, U"used");
        const table_cell* ticked = cell_of_line(found[0], lines[7 + 3 * 3 + 1]);  // Item D's first tick
        ASSERT_NE(head, nullptr);
        ASSERT_NE(ticked, nullptr);
        EXPECT_EQ(head->col, ticked->col);
        EXPECT_EQ(head->row, 0);
    }
}

// Rows in a fixed-pitch face keep their lines (a listing, a dump) unless
// the page rules them as a table: a rule under the head row and one down
// between the column groups (a character table set in a typewriter face).
// A frame round them is a listing's.
TEST(TablesFromAlignment, FixedPitchRowsRuledInsideAreATable) {
    std::vector<std::vector<cell_at>> rows = {{{U"Oct", 40}, {U"Dec", 80}, {U"Oct", 160}, {U"Dec", 200}}};
    for (int i = 0; i < 8; i++) {
        const std::u32string d(1, char32_t(U'0' + i));
        rows.push_back({{U"00" + d, 40}, {d, 80}, {U"10" + d, 160}, {U"6" + d, 200}});
    }
    const segment under_head{36, 104, 222, 104}, down{140, 92, 140, 212};
    const segment frame[] = {{36, 90, 222, 90}, {36, 214, 222, 214}, {36, 90, 36, 214}, {222, 90, 222, 214}};
    const struct {
        const char* what;
        std::vector<segment> rules;
        int cols;  // 0: no table
    } cases[] = {
        {"no rules", {}, 0},
        {"a frame round it", {std::begin(frame), std::end(frame)}, 0},
        {"ruled under its head and down between its groups", {under_head, down}, 4},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = rows_of_cells(rows);
        for (text_line& l : lines) l.fixed_pitch = true;
        const std::vector<table> tables = tables_from_alignment(lines, {}, 612, c.rules);
        if (c.cols == 0) {
            EXPECT_TRUE(tables.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(tables.size(), 1u) << c.what;
        EXPECT_EQ(tables[0].cols(), c.cols) << c.what;
        EXPECT_EQ(tables[0].rows(), 9) << c.what;
    }
}

// Codes in a fixed-pitch face whose three dots close against a quote
// (\D'Fr ...') beside words in a proportional face a little apart, and a
// short code whose word starts where the others' dots stand. The dots are
// ink: no bound between two columns runs through them, where it would
// leave each code wider than its cell.
TEST(TablesFromAlignment, AnEllipsisInACodeIsInkNoColumnGap) {
    auto proportional = [](const std::u32string& text, float x, float y) {
        text_line l = make_line(text, x, y);
        float at = x;
        for (glyph& g : l.glyphs) {
            const float w = std::u32string(U"()ilrt").find(g.c) != std::u32string::npos ? 3.3f
                            : g.c == U'm' || g.c == U'w'                                ? 7.8f
                                                                                        : 5.0f;
            g.box.x0 = at;
            g.box.x1 = at += w;
        }
        l.box.x1 = at;
        return l;
    };
    std::vector<text_line> lines, codes;
    const std::pair<const char32_t*, float> rows[] = {
        {U"(rgb)", 148}, {U"(cmy)", 148}, {U"(gray)", 148}, {U"(cmyk)", 148}, {nullptr, 128}};
    for (size_t r = 0; r < std::size(rows); r++) {
        const float y = 100 + 12 * float(r);
        codes.push_back(make_line(rows[r].first ? U"\\D'Fr ...'" : U"\\D'Fd'", 92, y));
        codes.back().fixed_pitch = true;
        lines.push_back(codes.back());
        lines.push_back(proportional(rows[r].first ? rows[r].first : U"(default color)", rows[r].second, y));
    }
    for (const table& t : tables_from_alignment(lines, {}, 612))
        for (const text_line& code : codes) {
            const table_cell* c = cell_of_line(t, code);
            ASSERT_NE(c, nullptr);
            EXPECT_GE(c->box.x1, code.box.x1) << ascii(code.text());
        }
}

// An exam's options two to a row at tab stops, each label two spaces
// before its text, between questions with their marks far right; the
// question's line ends, and the next one has a word space, right where the
// white after the labels runs down. Neither that white nor the marks make
// columns: the page holds no table.
TEST(TablesFromAlignment, OptionsAtTabStopsAreNoColumns) {
    struct word_at {
        float x, baseline;
        const char* text;
    };
    const std::vector<word_at> words = {
        {90.1f, 187, "01.1"},     {118.7f, 187, "Which"},     {152.6f, 187, "of"},
        {165.4f, 187, "the"},     {185.0f, 187, "following"}, {233.0f, 187, "is"},
        {244.2f, 187, "a"},       {253.5f, 187, "renewable"}, {309.0f, 187, "resource?"},
        {489.4f, 187, "(1"},      {504.4f, 187, "marks)"},    {112.8f, 210, "(a)"},
        {133.1f, 210, "Coal"},    {339.6f, 210, "(b)"},       {360.1f, 210, "Solar"},
        {388.7f, 210, "power"},   {112.8f, 233, "(c)"},       {132.4f, 233, "Natural"},
        {172.4f, 233, "gas"},     {339.6f, 233, "(d)"},       {360.1f, 233, "Oil"},
        {90.1f, 257, "01.2"},     {118.7f, 257, "Describe"},  {165.7f, 257, "two"},
        {187.1f, 257, "effects"}, {224.1f, 257, "of"},        {236.8f, 257, "deforestation"},
        {306.8f, 257, "in"},      {319.1f, 257, "tropical"},  {359.8f, 257, "rainforests."},
        {489.4f, 257, "(4"},      {504.4f, 257, "marks)"},
    };
    std::string ink;
    for (const word_at& w : words) {
        std::string text = w.text;
        std::string escaped;
        for (char c : text) {
            if (c == '(' || c == ')') escaped += '\\';
            escaped += c;
        }
        ink += "BT /F1 10 Tf " + std::to_string(w.x) + " " + std::to_string(792 - w.baseline) + " Td (" +
               escaped + ") Tj ET\n";
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.pages[0].tables.empty());
}

// An index's columns read on in alphabetical order from the foot of one
// to the head of the next, its letters heading their groups; case and the
// dashes before an option's name count for nothing. A table's columns hold
// different things side by side.
TEST(IndexOrder, ColumnsThatSortOnFromOneToTheNext) {
    const std::vector<std::u32string> first = {U"A",         U"access rights, 18",
                                               U"--all, 4",  U"Binary files, 37",
                                               U"cache, 11", U"configuration file, 26"};
    const std::vector<std::u32string> second = {U"D", U"depth limit, 33",       U"disk space, 43",
                                                U"E", U"errors, reporting, 40", U"exit status, 7"};
    struct {
        const char* name;
        std::vector<std::vector<std::u32string>> columns;
        bool index;
    } cases[] = {
        {"two columns in order", {first, second}, true},
        {"an empty column between them", {first, {}, second}, true},
        {"the columns the other way round", {second, first}, false},
        {"one column", {first}, false},
        {"a column of three entries", {first, {U"x-ray, 2", U"yard, 3", U"zinc, 5"}}, false},
        {"keys beside what they mean",
         {{U"cache_dir", U"hash_dir", U"max_size", U"sloppiness"},
          {U"Where the entries are kept.", U"Whether the working folder counts.", U"Largest size.",
           U"Checks to skip."}},
         false},
        {"entries out of order",
         {{U"kiwi, 3", U"apple, 4", U"pear, 9", U"fig, 2"}, {U"plum, 5", U"date, 1", U"sloe, 8", U"lime, 7"}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index_order(c.columns), c.index);
    }
}

// A book's index in three columns: each letter's entries flush with the
// column's edge, sub-entries indented under them and the turned lines of
// long page lists indented further. Only the flush entries sort, and they
// read on from column to column: the page holds no table, and the first
// column's last entry comes before the second column's first.
TEST(TablesFromAlignment, IndexWithSubEntriesReadsDownItsColumns) {
    const std::vector<std::vector<std::pair<int, const char*>>> columns = {
        {{0, "A"},
         {0, "Aberdeen, 80-85, 205"},
         {1, "harbour, 22, 47"},
         {1, "University, 33, 66,"},
         {2, "117-122, 292"},
         {0, "Acton, 26, 288"},
         {0, "Agincourt, 55, 301"},
         {1, "battle of, 291"},
         {0, "Albany, 218, 253"},
         {0, "Arden, Mary, 298, 334"},
         {0, "Ascot, 14-15, 184"},
         {1, "Gold Cup, 208"}},
        {{1, "Pump Room, 62, 65,"},
         {2, "241-247, 252"},
         {0, "Bedford, 85, 248, 357"},
         {1, "Duke of, 78, 281"},
         {0, "Bristol, 316, 418"},
         {1, "Cathedral, 105, 268"},
         {0, "Burford, 102, 312"},
         {0, "C"},
         {0, "Calais, 44-48, 115"},
         {1, "siege of, 248"},
         {0, "Carlisle, 413"},
         {0, "Chester, 308, 316"}},
        {{1, "Rows, the, 102, 225"},
         {0, "Chichester, 80, 275"},
         {0, "Colchester, 12, 90"},
         {1, "Castle, 145, 388"},
         {0, "Coventry, 33"},
         {1, "Lady Godiva, 40, 126"},
         {0, "Crecy, 86-90, 117,"},
         {2, "252, 344, 351"},
         {0, "Cumbria, 199"},
         {0, "D"},
         {0, "Dartmoor, 35, 60"},
         {0, "Derby, 46, 71, 93"}},
    };
    std::string ink;
    for (size_t c = 0; c < columns.size(); c++)
        for (size_t r = 0; r < columns[c].size(); r++)
            ink += "BT /F1 8 Tf " + std::to_string(60 + 110 * int(c) + 9 * columns[c][r].first) + " " +
                   std::to_string(700 - 10 * int(r)) + " Td (" + columns[c][r].second + ") Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.pages[0].tables.empty());
    const std::string dump = dump_of(doc);
    const size_t last_of_first = dump.find("Gold Cup"), first_of_second = dump.find("Pump Room");
    ASSERT_NE(last_of_first, std::string::npos);
    ASSERT_NE(first_of_second, std::string::npos);
    EXPECT_LT(last_of_first, first_of_second);
}

// A play's page: the two speakers' names in turn at the margin, each
// speech beside its name at a hanging indent, wrapping under itself, and
// stage directions indented further between them. The speeches are
// paragraphs that tab from their names, no table's cells (whose rows cut a
// direction's lines apart).
TEST(TablesFromAlignment, SpeakersTakingTurnsBesideTheirSpeechesAreNoTable) {
    const std::vector<std::pair<int, std::string>> lines = {
        {2, "\\(A kitchen in a farmhouse, late evening. A table, two chairs, a"},
        {2, "stove. Rain against the window. MARGARET is at the sink;"},
        {2, "THOMAS enters from the yard, shaking water from his cap.\\)"},
        {0, "THOMAS"},
        {1, "It's coming down like the end of the world out there. The lane's a river"},
        {1, "already."},
        {0, "MARGARET"},
        {1, "You'll have left the gate open again."},
        {0, "THOMAS"},
        {1, "I closed the gate. I always close the gate. It's the latch that won't"},
        {1, "hold, and I've told your brother twice."},
        {0, "MARGARET"},
        {1, "My brother has enough to think about without your latch."},
        {2, "\\(She dries her hands and turns to face him. A pause.\\)"},
        {0, "THOMAS"},
        {1, "Has the letter come?"},
        {0, "MARGARET"},
        {1, "This afternoon. I haven't opened it. I thought it ought to be you."},
        {0, "THOMAS"},
        {1, "Give it here, then."},
    };
    std::string ink;
    int y = 700;
    for (size_t k = 0; k < lines.size(); k++) {
        const auto& [at, text] = lines[k];
        // A name shares the baseline of its speech's first line.
        if (at == 0) {
            ink += "BT /F1 12 Tf 79 " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
            continue;
        }
        ink += "BT /F1 12 Tf " + std::to_string(at == 1 ? 165 : 223) + " " + std::to_string(y) + " Td (" +
               text + ") Tj ET\n";
        const bool more = k + 1 < lines.size() && lines[k + 1].first == at && at == 1;
        y -= more || (at == 2 && k + 1 < lines.size() && lines[k + 1].first == 2) ? 16 : 24;
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc, "Times-Roman"));
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.pages[0].tables.empty()) << dump_of(doc);
    const std::string dump = dump_of(doc);
    EXPECT_NE(dump.find("THOMAS\\x09I closed the gate."), std::string::npos) << dump;
    EXPECT_NE(dump.find("a stove. Rain"), std::string::npos) << dump;
}

// A balance sheet: each section's heading stands alone on the left right
// under the subtotal that closes the section before, its figures alone on
// the right. Those rows are rows of one table, not the turns of two blocks
// side by side: the labels keep a column of their own, each on its row.
TEST(TablesFromAlignment, SectionHeadingsAfterSubtotalsKeepTheLabelColumn) {
    std::vector<std::vector<cell_at>> rows = {{{U"Note", 270}, {U"2025", -420}, {U"2024", -500}}};
    for (const char32_t* section : {U"Non-current assets", U"Current assets", U"Current liabilities"}) {
        rows.push_back({{section, 40}});
        rows.push_back({{U"Property and plant", 40}, {U"10", 270}, {U"8,420", -420}, {U"(7,905)", -500}});
        rows.push_back({{U"Intangible assets", 40}, {U"11", 270}, {U"2,150", -420}, {U"2,310", -500}});
        rows.push_back({{U"11,210", -420}, {U"840", -500}});
    }
    std::vector<text_line> lines = rows_of_cells(rows);
    const std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows(), int(rows.size()));
    EXPECT_EQ(tables[0].cols(), 4);
    for (const char32_t* label : {U"Current assets", U"Intangible assets"}) {
        const table_cell* c = cell_of(tables[0], lines, label);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->col, 0);
        EXPECT_EQ(c->row_span, 1);
    }
}

// A printed sheet's last columns on a page of their own: the total alone
// under the first column of figures is the table's last row; a note under
// the table, starting in that column, is not.
TEST(TablesFromAlignment, AFigureAloneUnderAColumnOfFiguresEndsTheTable) {
    std::vector<std::vector<cell_at>> rows = {{{U"Total", 60}, {U"Change", 160}}};
    for (const char32_t* f : {U"558,694", U"764,428", U"600,883", U"331,219", U"459,542"})
        rows.push_back({{f, -120}, {U"-7.5%", -200}});
    const size_t body = rows.size();
    for (const char32_t* under : {U"3,127,325", U"Figures in EUR"}) {
        std::vector<std::vector<cell_at>> with = rows;
        with.push_back({{under, under[0] == U'F' ? 60 : -120}});
        std::vector<text_line> lines = rows_of_cells(with);
        const std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u);
        const bool figure = under[0] != U'F';
        EXPECT_EQ(tables[0].rows(), int(body + (figure ? 1 : 0)));
        EXPECT_EQ(cell_of(tables[0], lines, under) != nullptr, figure);
    }
}

// A printed sheet's amounts set flush right 2 points from the words of the
// next column, set flush left: narrower than a word space, yet two columns,
// also under a heading row whose heading stands flush right over the
// figures. The same sign after every figure ("10 EUR") is the figure's own.
TEST(TablesFromAlignment, FiguresFacingWordsAcrossANarrowGapAreTwoColumns) {
    const char32_t* status[] = {U"Shipped", U"Open", U"Invoiced", U"Cancelled", U"Open", U"Shipped"};
    const char32_t* amounts[] = {U"1,247.47", U"729.03", U"31,978.64", U"6,406.05", U"71.46", U"324.33"};
    const struct {
        const char* name;
        bool sign, heading;
        int cols;
    } cases[] = {
        {"words after the figures", false, false, 3},
        {"a sign after each figure", true, false, 2},
        {"words after the figures, under headings", false, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<cell_at>> rows;
        if (c.heading) rows.push_back({{U"Order", 40}, {U"Amount", -200}, {U"Status", 202}});
        for (size_t r = 0; r < 6; r++)
            rows.push_back({{U"SO-1000" + std::u32string(1, char32_t(U'0' + r)), 40},
                            {amounts[r], -200},
                            {c.sign ? U"EUR" : status[r], 202}});
        std::vector<text_line> lines = rows_of_cells(rows);
        const std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].cols(), c.cols);
    }
}

// A sheet printed without its grid, each row's figures one line as the
// producer drew them: headings flush left a little past the column before,
// figures flush right, dates of one width beside shares 2.5 points off. The
// white between the figures parts columns, and the space inside "Unit
// price" parts none; so on a page of the sheet's rows without its headings.
TEST(TablesFromAlignment, FiguresFlushRightInASheetsColumnsKeepToTheirHeadings) {
    // The words of one line, each where it stands (a negative x sets it
    // flush right against -x).
    auto line_of = [](const std::vector<cell_at>& words, float y) {
        text_line l;
        for (const cell_at& w : words) {
            const text_line p = make_line(w.text, w.x >= 0 ? w.x : -w.x - 5 * float(w.text.size()), y);
            l.glyphs.insert(l.glyphs.end(), p.glyphs.begin(), p.glyphs.end());
            l.box.add(p.box);
            l.baseline = y;
        }
        return l;
    };
    const std::vector<std::vector<std::u32string>> body = {
        {U"South", U"Sprocket", U"253", U"59.08", U"14947.24", U"2026-10-16", U"62.6%"},
        {U"West", U"Flange", U"77", U"7.50", U"577.50", U"2026-09-08", U"9.2%"},
        {U"West", U"Widget", U"744", U"47.09", U"35034.96", U"2026-11-28", U"15.1%"},
        {U"North", U"Gadget", U"9", U"15.86", U"142.74", U"2026-11-25", U"6.4%"},
        {U"East", U"Sprocket", U"660", U"62.50", U"41250.00", U"2026-01-27", U"86.6%"},
        {U"South", U"Flange", U"38", U"94.83", U"3603.54", U"2026-07-24", U"0.1%"},
        {U"North", U"Widget", U"512", U"11.46", U"5867.52", U"2026-09-11", U"52.9%"},
        {U"West", U"Gadget", U"194", U"82.15", U"15937.10", U"2026-11-08", U"45.4%"},
        {U"East", U"Widget", U"71", U"9.80", U"695.80", U"2026-03-27", U"2.3%"},
        {U"North", U"Flange", U"301", U"57.75", U"17382.75", U"2026-10-17", U"77.4%"},
    };
    for (const bool headed : {true, false}) {
        SCOPED_TRACE(headed ? "under its headings" : "without headings");
        std::vector<text_line> lines;
        float y = 100;
        if (headed) {
            lines.push_back(line_of({{U"Region", 40}}, y));
            lines.push_back(line_of({{U"Product", 90}}, y));
            lines.push_back(line_of({{U"Units", 140}}, y));
            lines.push_back(line_of({{U"Unit", 172}, {U"price", 194.8f}}, y));
            lines.push_back(line_of({{U"Turnover", 228}}, y));
            lines.push_back(line_of({{U"Date", 276}}, y));
            lines.push_back(line_of({{U"Share", 333.5f}}, y));
        }
        for (const std::vector<std::u32string>& r : body) {
            y += 14;
            lines.push_back(line_of({{r[0], 40}}, y));
            lines.push_back(line_of({{r[1], 90}}, y));
            lines.push_back(line_of({{r[2], -170}}, y));
            lines.push_back(line_of({{r[3], -226}, {r[4], -274}, {r[5], 281}, {r[6], 333.5f}}, y));
        }
        const std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u);
        const table& t = tables[0];
        ASSERT_EQ(t.cols(), 7);
        // The cell holding the middle of the word at x (of the row at y).
        auto col_at = [&](float x, float y) {
            for (const table_cell& c : t.cells)
                if (x >= c.box.x0 && x <= c.box.x1 && y >= c.box.y0 && y <= c.box.y1 && c.col_span == 1)
                    return c.col;
            return -1;
        };
        if (headed)
            for (const auto& [x, col] : std::vector<std::pair<float, int>>{
                     {150, 2}, {182, 3}, {207, 3}, {248, 4}, {286, 5}, {346, 6}})
                EXPECT_EQ(col_at(x, 97), col) << x;
        for (size_t r = 0; r < body.size(); r++) {
            const float mid = 97 + 14 * float(r + 1);
            EXPECT_EQ(col_at(165, mid), 2) << r;
            EXPECT_EQ(col_at(222, mid), 3) << r;
            EXPECT_EQ(col_at(270, mid), 4) << r;
            EXPECT_EQ(col_at(300, mid), 5) << r;
            EXPECT_EQ(col_at(338, mid), 6) << r;
        }
    }
}

// A table in the second of a paper's two columns, its rows on the
// baselines of the first column's running text: no table across the page,
// but the table of its own column.
TEST(TablesFromAlignment, ATableInAColumnBesideRunningText) {
    auto wordy = [](int i) { return std::u32string(U"running text goes on here ") + char32_t(U'a' + i); };
    const std::vector<std::vector<cell_at>> table_rows = {
        {{U"Field", 300}, {U"Time", -400}, {U"Notes", 430}},
        {{U"Coastal", 300}, {U"40", -400}, {U"tidal", 430}},
        {{U"Valley", 300}, {U"120", -400}, {U"drift", 430}},
        {{U"Ridge", 300}, {U"15", -400}, {U"fronts", 430}},
    };
    std::vector<std::vector<cell_at>> rows;
    for (int i = 0; i < 8; i++) {
        rows.push_back({{wordy(i), 40}});
        if (i >= 2 && i < 6)
            rows.back().insert(rows.back().end(), table_rows[size_t(i - 2)].begin(),
                               table_rows[size_t(i - 2)].end());
        else
            rows.back().push_back({wordy(i + 1), 300});
    }
    std::vector<text_line> lines = rows_of_cells(rows);
    const std::vector<table> found = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rows(), 4);
    EXPECT_EQ(found[0].cols(), 3);
    EXPECT_GE(found[0].box.x0, 290);
    const table_cell* c = cell_of(found[0], lines, U"120");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->row, 2);
}

TEST(TablesFromAlignment, DrawnTableWithoutColumnRulesTakesTheTextsColumns) {
    std::vector<text_line> lines = rows_of_cells({
        {{U"Item", 40}, {U"Count", -200}},
        {{U"Apples", 40}, {U"12", -200}},
        {{U"Pears", 40}, {U"7", -200}},
        {{U"Plums", 40}, {U"130", -200}},
    });
    // A frame of rules around the text, one column: the rules drew rows.
    table drawn;
    drawn.box = {30, 85, 210, 150};
    drawn.col_x = {30, 210};
    drawn.row_y = {85, 150};
    drawn.cells.push_back({0, 0, 1, 1, drawn.box, {}, 0xFFFFFFFF});
    drawn.borders = {{30, 85, 210, 85, 1, 0}, {30, 150, 210, 150, 1, 0}};
    std::vector<table> tables = tables_from_alignment(lines, {drawn}, 612);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cols(), 2);
    EXPECT_EQ(tables[0].rows(), 4);
    EXPECT_EQ(tables[0].borders.size(), 2u);
    EXPECT_FLOAT_EQ(tables[0].box.y0, 85);
    EXPECT_FLOAT_EQ(tables[0].box.x1, 210);
    // A ruled grid of its own keeps its columns.
    table grid = drawn;
    grid.col_x = {30, 120, 210};
    grid.borders.push_back({120, 85, 120, 150, 1, 0});
    tables = tables_from_alignment(lines, {grid}, 612);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cols(), 2);
    EXPECT_EQ(tables[0].cells.size(), 1u);
    // A ruled grid that holds no text (the mesh of a figure) is no table.
    table mesh = grid;
    mesh.box = {300, 400, 330, 480};
    mesh.col_x = {300, 330};
    mesh.row_y = {400, 405, 411, 480};
    tables = tables_from_alignment(lines, {grid, mesh}, 612);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_FLOAT_EQ(tables[0].box.x0, 30);
}

// A sheet's head row over a group's label alone on its row ("Sales"), in
// one face and as close as a heading's lines: the rule drawn under the
// heads parts them, and the label is a row of its own, no second line of
// the first head. With no rule between, the two still stack as one head.
TEST(TablesFromAlignment, ARuleUnderTheHeadsPartsAGroupLabelFromThem) {
    std::vector<text_line> lines = rows_of_cells({
        {{U"Category", 40}, {U"Q1", -200}, {U"Q2", -260}, {U"Q3", -320}},
        {{U"Sales", 40}},
        {{U"Air travel", 40}, {U"1,287.65", -200}, {U"3,403.81", -260}, {U"4,354.45", -320}},
        {{U"Rail travel", 40}, {U"3,370.19", -200}, {U"6,617.38", -260}, {U"716.29", -320}},
        {{U"Hotels", 40}, {U"6,991.75", -200}, {U"1,751.75", -260}, {U"6,236.03", -320}},
        {{U"Total Sales", 40}, {U"11,649.59", -200}, {U"11,772.94", -260}, {U"11,306.77", -320}},
    });
    for (const bool ruled : {true, false}) {
        SCOPED_TRACE(ruled ? "a rule under the heads" : "no rule");
        table drawn;
        drawn.box = {30, 90, 330, 170};
        drawn.col_x = {30, 330};
        drawn.row_y = {90, 170};
        drawn.cells.push_back({0, 0, 1, 1, drawn.box, {}, 0xFFFFFFFF});
        drawn.borders = {{30, 170, 330, 170, 1, 0}};
        if (ruled) drawn.borders.push_back({30, 104, 330, 104, 1, 0});
        std::vector<table> tables = tables_from_alignment(lines, {drawn}, 612);
        ASSERT_EQ(tables.size(), 1u);
        const table_cell* head = cell_of(tables[0], lines, U"Category");
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head == cell_of(tables[0], lines, U"Sales"), !ruled);
        EXPECT_NE(head, cell_of(tables[0], lines, U"Air travel"));
    }
}

TEST(TablesFromAlignment, DrawnColumnHoldingFiguresSideBySideIsSplit) {
    // Rules part "Item" from the figures; the figures stand in two columns
    // under one drawn column, with a drawn heading cell over both.
    std::vector<text_line> lines = rows_of_cells({
        {{U"Item", 40}, {U"Both years", 130}},
        {{U"Apples", 40}, {U"12", -150}, {U"1,300", -220}},
        {{U"Pears", 40}, {U"7", -150}, {U"25", -220}},
        {{U"Plums", 40}, {U"130", -150}, {U"4", -220}},
    });
    table grid;
    grid.box = {30, 85, 230, 150};
    grid.col_x = {30, 110, 230};
    grid.row_y = {85, 150};
    grid.cells = {{0, 0, 1, 1, {30, 85, 110, 150}, {}, 0xFFFFFFFF},
                  {0, 1, 1, 1, {110, 85, 230, 150}, {}, 0xFFFFFFFF}};
    grid.borders = {{30, 85, 230, 85, 1, 0}, {30, 150, 230, 150, 1, 0}, {110, 85, 110, 150, 1, 0}};
    std::vector<table> tables = tables_from_alignment(lines, {grid}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.cols(), 3);
    EXPECT_FLOAT_EQ(t.col_x[1], 110);
    ASSERT_EQ(t.cells.size(), 3u);
    EXPECT_EQ(t.borders.size(), 3u);
    const table_cell* small = cell_of(t, lines, U"12");
    const table_cell* large = cell_of(t, lines, U"1,300");
    ASSERT_TRUE(small && large);
    EXPECT_EQ(small->col, 1);
    EXPECT_EQ(large->col, 2);
}

TEST(TablesFromAlignment, BulletsOfAListInADrawnCellStayWithTheirItems) {
    // Two plans side by side, each a drawn cell: a name over its features,
    // one bullet to a feature, the items' text a tab after the bullets.
    std::vector<text_line> lines = rows_of_cells({
        {{U"Basic", 60}, {U"Premium", 200}},
        {{U"\u2022", 40}, {U"Monitoring", 55}, {U"\u2022", 180}, {U"Everything in Basic", 195}},
        {{U"\u2022", 40}, {U"Patches", 55}, {U"\u2022", 180}, {U"Named engineer", 195}},
        {{U"\u2022", 40}, {U"Next-day reply", 55}, {U"\u2022", 180}, {U"One-hour reply", 195}},
    });
    table grid;
    grid.box = {30, 85, 310, 150};
    grid.col_x = {30, 170, 310};
    grid.row_y = {85, 150};
    grid.cells = {{0, 0, 1, 1, {30, 85, 170, 150}, {}, 0xFFFFFFFF},
                  {0, 1, 1, 1, {170, 85, 310, 150}, {}, 0xFFFFFFFF}};
    grid.borders = {{30, 85, 310, 85, 1, 0},
                    {30, 150, 310, 150, 1, 0},
                    {30, 85, 30, 150, 1, 0},
                    {170, 85, 170, 150, 1, 0},
                    {310, 85, 310, 150, 1, 0}};
    std::vector<table> tables = tables_from_alignment(lines, {grid}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.cols(), 2);
    EXPECT_EQ(cell_of(t, lines, U"\u2022"), cell_of(t, lines, U"Monitoring"));
    EXPECT_EQ(cell_of(t, lines, U"Monitoring"), cell_of(t, lines, U"Basic"));
}

TEST(TablesFromAlignment, TableTurnedAQuarterTurnReadsInItsOwnDirection) {
    std::vector<std::vector<cell_at>> rows = {
        {{U"Region", 40}, {U"Sales", -200}, {U"Growth", -300}},
        {{U"North", 40}, {U"1,200", -200}, {U"3.5", -300}},
        {{U"South", 40}, {U"15,000", -200}, {U"12.25", -300}},
        {{U"East", 40}, {U"800", -200}, {U"0.5", -300}},
    };
    for (bool down : {true, false}) {
        // Turn the made-up page: text read downwards runs along y, its
        // lines stacked from right to left (upwards: along -y, left to right).
        std::vector<text_line> lines = rows_of_cells(rows);
        auto turn = [&](const rect& r) {
            return down ? rect{500 - r.y1, r.x0, 500 - r.y0, r.x1} : rect{r.y0, 700 - r.x1, r.y1, 700 - r.x0};
        };
        for (text_line& l : lines) {
            l.horizontal = false;
            l.box = turn(l.box);
            for (glyph& g : l.glyphs) g.box = turn(g.box);
        }
        std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u) << down;
        const table& t = tables[0];
        EXPECT_EQ(t.rows(), 4);
        EXPECT_EQ(t.cols(), 3);
        const table_cell* region = cell_of(t, lines, U"Region");
        const table_cell* figure = cell_of(t, lines, U"15,000");
        ASSERT_TRUE(region && figure) << down;
        EXPECT_EQ(region->row, 0);
        EXPECT_EQ(region->col, 0);
        EXPECT_EQ(figure->row, 2);
        EXPECT_EQ(figure->col, 1);
        // The turned text now runs left to right, inside the table.
        for (const text_line& l : lines) {
            EXPECT_TRUE(l.horizontal);
            EXPECT_NE(cell_of(t, lines, l.text()), nullptr) << ascii(l.text());
        }
    }
}

TEST(TablesFromAlignment, WrappedHeadingsAndLabelsStayOneCell) {
    // Rows at single spacing (10 points apart for 10-point text).
    std::vector<std::vector<cell_at>> rows = {
        {{U"Fruit", 40}, {U"Units", -200}, {U"Price", -300}},
        {{U"sold", -200}, {U"each", -300}},
        {{U"Apples", 40}, {U"12", -200}, {U"1.50", -300}},
        {{U"Stone fruit and", 40}},
        {{U"berries", 40}, {U"7", -200}, {U"2.25", -300}},
        {{U"Pears", 40}, {U"130", -200}, {U"0.75", -300}},
        {{U"Plums and", 40}, {U"40", -200}, {U"3.0", -300}},
        {{U"cherries", 40}},
        {{U"Figs", 40}, {U"9", -200}, {U"1.25", -300}},
    };
    std::vector<text_line> lines;
    for (size_t r = 0; r < rows.size(); r++)
        for (const cell_at& c : rows[r])
            lines.push_back(
                make_line(c.text, c.x >= 0 ? c.x : -c.x - 5 * float(c.text.size()), 100 + 10 * float(r)));
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.rows(), 7);
    const table_cell* units = cell_of(t, lines, U"Units");
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->row_span, 2);
    EXPECT_EQ(units, cell_of(t, lines, U"sold"));
    EXPECT_EQ(cell_of(t, lines, U"Stone fruit and"), cell_of(t, lines, U"berries"));
    EXPECT_NE(cell_of(t, lines, U"Apples"), cell_of(t, lines, U"Stone fruit and"));
    EXPECT_EQ(cell_of(t, lines, U"Plums and"), cell_of(t, lines, U"cherries"));
}

// A statement's heading: each year over its unit at single spacing, the
// column's name half a line lower beside them. Over rows set well apart it
// is one row whose cells hold two lines; over rows set as close as its
// lines, or where a lower line stands under one heading of many, its lines
// stay rows of their own.
TEST(TablesFromAlignment, StackedHeadingLinesOverRowsSetApartAreOneRow) {
    struct case_t {
        const char* name;
        float pitch;      // of the body's rows
        bool every_unit;  // a unit under each year, or under the first only
        bool one_row;
    };
    const std::vector<case_t> cases = {
        {"rows set apart", 20, true, true},
        {"rows at single spacing", 10, true, false},
        {"a unit under one year of four", 20, false, false},
    };
    const std::vector<std::u32string> years = {U"2025", U"2024", U"2023", U"2022"};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        auto right_at = [&](const std::u32string& text, float x1, float y) {
            lines.push_back(make_line(text, x1 - 5 * float(text.size()), y));
        };
        lines.push_back(make_line(U"Note", 200, 105));
        for (size_t k = 0; k < years.size(); k++) {
            right_at(years[k], 300 + 70 * float(k), 100);
            if (c.every_unit || k == 0) right_at(U"\u00a3000", 300 + 70 * float(k), 110);
        }
        const std::vector<std::u32string> labels = {U"Revenue", U"Cost of sales", U"Gross profit",
                                                    U"Taxation"};
        for (size_t r = 0; r < labels.size(); r++) {
            const float y = 130 + c.pitch * float(r);
            lines.push_back(make_line(labels[r], 40, y));
            lines.push_back(make_line(std::u32string(1, char32_t(U'3' + r)), 210, y));
            for (size_t k = 0; k < years.size(); k++)
                right_at(U"1,2" + std::u32string(1, char32_t(U'0' + k)), 300 + 70 * float(k), y);
        }
        std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u);
        const table& t = tables[0];
        const table_cell* year = cell_of(t, lines, U"2025");
        const table_cell* unit = cell_of(t, lines, U"\u00a3000");
        const table_cell* note = cell_of(t, lines, U"Note");
        ASSERT_TRUE(year && unit && note);
        EXPECT_EQ(year == unit, c.one_row);
        if (!c.one_row) continue;
        EXPECT_EQ(t.rows(), 5);
        EXPECT_EQ(note->row, year->row);
    }
}

// Column heads in words over a body of figures set well apart, two of them
// wrapped onto a second line at single spacing and the others set from
// the row's top or about its middle: the heads are one row, each wrapped
// head one cell of its two lines. Their lines stood as two or three rows
// of their own, a short head alone in the middle one.
TEST(TablesFromAlignment, WrappedHeadsInWordsOverFiguresAreOneRow) {
    for (const bool middle : {false, true}) {
        SCOPED_TRACE(middle ? "short heads about the middle" : "short heads from the top");
        std::vector<text_line> lines;
        auto right_at = [&](const std::u32string& text, float x1, float y) {
            lines.push_back(make_line(text, x1 - 5 * float(text.size()), y));
        };
        const float single = middle ? 105 : 100;
        lines.push_back(make_line(U"Site", 40, single));
        right_at(U"Floor area", 300, 100);
        right_at(U"sq m", 300, 110);
        right_at(U"Electricity", 390, 100);
        right_at(U"MWh", 390, 110);
        right_at(U"Staff", 470, single);
        const std::vector<std::u32string> sites = {U"Northfleet", U"Daventry", U"Bristol", U"Leeds",
                                                   U"Glasgow"};
        for (size_t r = 0; r < sites.size(); r++) {
            const float y = 130 + 20 * float(r);
            const std::u32string d(1, char32_t(U'1' + r));
            lines.push_back(make_line(sites[r], 40, y));
            right_at(U"42,00" + d, 300, y);
            right_at(U"9,12" + d, 390, y);
            right_at(U"61" + d, 470, y);
        }
        std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u);
        const table& t = tables[0];
        EXPECT_EQ(t.rows(), 6);
        const table_cell* area = cell_of(t, lines, U"Floor area");
        const table_cell* site = cell_of(t, lines, U"Site");
        ASSERT_TRUE(area && site);
        EXPECT_EQ(area, cell_of(t, lines, U"sq m"));
        EXPECT_EQ(cell_of(t, lines, U"Electricity"), cell_of(t, lines, U"MWh"));
        EXPECT_EQ(site->row, area->row);
        EXPECT_EQ(site->row_span, 1);
        EXPECT_NE(site, cell_of(t, lines, U"Northfleet"));
    }
}

// A statement's bold column heads over a first row (the opening balance)
// that fills only some columns, at single spacing, over rows of figures set
// as that row is: the first row is a row of the body, not the heads' next
// line. Set in the heads' face, it stays their second line.
TEST(TablesFromAlignment, AFirstRowInTheBodysFaceIsNoHeadingLine) {
    for (const bool body_face : {true, false}) {
        SCOPED_TRACE(body_face ? "in the body's face" : "in the heads' face");
        std::vector<text_line> lines;
        auto add = [&](const std::u32string& text, float x, float y, int font, bool right) {
            lines.push_back(make_line(text, right ? x - 5 * float(text.size()) : x, y));
            for (glyph& g : lines.back().glyphs) g.font = font;
        };
        constexpr int kBold = 1, kRegular = 0;
        add(U"Date", 40, 100, kBold, false);
        add(U"Description", 100, 100, kBold, false);
        add(U"Money out", 380, 100, kBold, true);
        add(U"Money in", 460, 100, kBold, true);
        add(U"Balance", 540, 100, kBold, true);
        const int first = body_face ? kRegular : kBold;
        add(U"01 Apr", 40, 111, first, false);
        add(U"Opening balance", 100, 111, first, false);
        add(U"3,214.55", 540, 111, first, true);
        for (int r = 0; r < 5; r++) {
            const float y = 122 + 11 * float(r);
            add(U"0" + std::u32string(1, char32_t(U'2' + r)) + U" Apr", 40, y, kRegular, false);
            add(U"Card payment", 100, y, kRegular, false);
            add(U"84.20", 380, y, kRegular, true);
            add(U"3,130.35", 540, y, kRegular, true);
        }
        const std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u);
        const table& t = tables[0];
        const table_cell* head = cell_of(t, lines, U"Date");
        const table_cell* opening = cell_of(t, lines, U"01 Apr");
        ASSERT_TRUE(head && opening);
        EXPECT_EQ(head != opening, body_face);
        if (body_face) EXPECT_EQ(t.rows(), 7);
    }
}

// Headings over groups of columns, over the columns' own headings: each
// group's heading spans its group; the columns' headings stay one a column.
TEST(TablesFromAlignment, GroupHeadingsSpanTheirColumns) {
    // The groups' headings stand apart from the rows under them (they are
    // no heading's wrapped lines); each group's figures flush right.
    std::vector<text_line> lines = {make_line(U"Male", 237, 100), make_line(U"Female", 452, 100)};
    const float right[] = {200, 270, 330, 420, 490, 550};
    const std::vector<std::vector<std::u32string>> rows = {
        {U"Region", U"All", U"Young", U"Old", U"All", U"Young", U"Old"},
        {U"North", U"1,200", U"310", U"890", U"1,100", U"290", U"810"},
        {U"South", U"15,000", U"4,010", U"10,990", U"14,200", U"3,900", U"10,300"},
        {U"East", U"800", U"200", U"600", U"750", U"180", U"570"},
        {U"West", U"2,050", U"550", U"1,500", U"1,990", U"520", U"1,470"},
        {U"Inland", U"310", U"95", U"215", U"300", U"90", U"210"},
    };
    for (size_t r = 0; r < rows.size(); r++)
        for (size_t c = 0; c < rows[r].size(); c++) {
            const float y = 120 + 14 * float(r);
            const std::u32string& text = rows[r][c];
            lines.push_back(make_line(text, c == 0 ? 40 : right[c - 1] - 5 * float(text.size()), y));
        }
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    ASSERT_EQ(t.cols(), 7);
    const table_cell* male = cell_of(t, lines, U"Male");
    const table_cell* female = cell_of(t, lines, U"Female");
    ASSERT_NE(male, nullptr);
    ASSERT_NE(female, nullptr);
    EXPECT_EQ(male->col, 1);
    EXPECT_EQ(male->col_span, 3);
    EXPECT_EQ(female->col, 4);
    EXPECT_EQ(female->col_span, 3);
    for (const char32_t* own : {U"Region", U"All", U"Young", U"Old"}) {
        const table_cell* c = cell_of(t, lines, own);
        ASSERT_NE(c, nullptr) << ascii(own);
        EXPECT_EQ(c->col_span, 1) << ascii(own);
    }
    // Every line's centre falls into a cell, and no two cells overlap.
    for (const text_line& l : lines) EXPECT_NE(cell_of(t, lines, l.text()), nullptr) << ascii(l.text());
    for (size_t i = 0; i < t.cells.size(); i++)
        for (size_t j = i + 1; j < t.cells.size(); j++) {
            const table_cell &a = t.cells[i], &b = t.cells[j];
            const bool rows_meet = a.row < b.row + b.row_span && b.row < a.row + a.row_span;
            const bool cols_meet = a.col < b.col + b.col_span && b.col < a.col + a.col_span;
            EXPECT_FALSE(rows_meet && cols_meet) << i << " " << j;
        }
}

// A drawn column split by its text's own columns: the group's heading over
// it (a rule under "Figures" spanning both) stays one spanning cell, one
// set off its centre stays in its column, and a heading wider than its
// figures that leans into the white between the columns keeps a column of
// its own.
TEST(TablesFromAlignment, DrawnGroupHeadingsSpanTheColumnsSplitUnderThem) {
    for (float heading_x : {157.5f, 112.0f}) {
        std::vector<std::vector<cell_at>> rows = {
            {{U"Item", 40}, {U"Figures", heading_x}},
            {{U"Name", 40}, {U"Old", -150}, {U"Newer value", -220}},
        };
        for (int i = 0; i < 10; i++)
            rows.push_back({{U"Row " + std::u32string(1, char32_t(U'a' + i)), 40},
                            {std::u32string(size_t(1 + i % 3), U'7'), -150},
                            {std::u32string(size_t(1 + i % 5), U'4'), -220}});
        std::vector<text_line> lines = rows_of_cells(rows);
        // Rules under the heading row and around the table, and between
        // "Item" and the figures: two drawn rows, two drawn columns.
        table grid;
        grid.box = {30, 85, 230, 262};
        grid.col_x = {30, 110, 230};
        grid.row_y = {85, 104, 262};
        for (int r = 0; r < 2; r++)
            for (int c = 0; c < 2; c++)
                grid.cells.push_back({r,
                                      c,
                                      1,
                                      1,
                                      {grid.col_x[size_t(c)], grid.row_y[size_t(r)],
                                       grid.col_x[size_t(c) + 1], grid.row_y[size_t(r) + 1]},
                                      {},
                                      0xFFFFFFFF});
        grid.borders = {{30, 85, 230, 85, 1, 0},
                        {30, 104, 230, 104, 1, 0},
                        {30, 262, 230, 262, 1, 0},
                        {110, 85, 110, 262, 1, 0}};
        std::vector<table> tables = tables_from_alignment(lines, {grid}, 612);
        ASSERT_EQ(tables.size(), 1u);
        const table& t = tables[0];
        ASSERT_EQ(t.cols(), 3) << heading_x;
        const table_cell* heading = cell_of(t, lines, U"Figures");
        const table_cell* old = cell_of(t, lines, U"Old");
        const table_cell* wide = cell_of(t, lines, U"Newer value");
        ASSERT_TRUE(heading && old && wide) << heading_x;
        EXPECT_EQ(heading->col, 1) << heading_x;
        EXPECT_EQ(heading->col_span, heading_x > 150 ? 2 : 1) << heading_x;
        EXPECT_EQ(old->col, 1);
        EXPECT_EQ(old->col_span, 1);
        EXPECT_EQ(wide->col, 2);
        EXPECT_EQ(wide->col_span, 1);
    }
}

TEST(TablesFromAlignment, RowsUnderADrawnHeadingAreItsBody) {
    // Rules above and under the heading line only; the figures below are
    // the same table's body.
    std::vector<text_line> lines = rows_of_cells({
        {{U"Item", 40}, {U"Count", -200}, {U"Share", -300}},
        {{U"Apples", 40}, {U"12", -200}, {U"1.5", -300}},
        {{U"Pears", 40}, {U"7", -200}, {U"2.25", -300}},
        {{U"Plums", 40}, {U"130", -200}, {U"0.75", -300}},
    });
    table heading;
    heading.box = {30, 88, 310, 104};
    heading.col_x = {30, 150, 310};
    heading.row_y = {88, 104};
    heading.cells = {{0, 0, 1, 1, {30, 88, 150, 104}, {}, 0xFFFFFFFF},
                     {0, 1, 1, 1, {150, 88, 310, 104}, {}, 0xFFFFFFFF}};
    heading.borders = {{30, 88, 310, 88, 1, 0}, {30, 104, 310, 104, 1, 0}};
    std::vector<table> tables = tables_from_alignment(lines, {heading}, 612);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows(), 4);
    EXPECT_EQ(tables[0].cols(), 3);
    EXPECT_EQ(tables[0].borders.size(), 2u);
    EXPECT_EQ(cell_of(tables[0], lines, U"Count")->col, cell_of(tables[0], lines, U"130")->col);
}

// A letter's head: a large title beside labels over their values and an
// address on their baselines, the last lines of both apart from one
// another's baselines, the last value alone under its label, a note under
// it all from the left edge.
TEST(TablesFromAlignment, StaggeredLastLinesAndATallTitleKeepEveryRow) {
    std::vector<text_line> lines = {
        make_line(U"INVOICE", 40, 136.4f, 24),
        make_line(U"Customer Name", 60, 160, 9),
    };
    const float labels[] = {123, 133.8f, 151.7f, 162.5f, 180.4f, 191.2f};
    const char32_t* label_text[] = {U"Date", U"June 3", U"Number", U"N-0046", U"Tax ID", U"123456789"};
    for (size_t i = 0; i < 6; i++) lines.push_back(make_line(label_text[i], 330, labels[i], 9));
    const float address[] = {123, 133.8f, 151.7f, 162.5f, 176};
    const char32_t* address_text[] = {U"Demo Inc.", U"23 Main Street", U"Central City", U"Marine 12123",
                                      U"USA"};
    for (size_t i = 0; i < 5; i++) lines.push_back(make_line(address_text[i], 440, address[i], 9));
    lines.push_back(make_line(U"Registered office: 23 Main Street", 40, 204, 9));
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.cols(), 3);
    EXPECT_EQ(t.rows(), 6);
    // The staggered last lines share a row; the last value ends the table.
    ASSERT_NE(cell_of(t, lines, U"USA"), nullptr);
    ASSERT_NE(cell_of(t, lines, U"Tax ID"), nullptr);
    EXPECT_EQ(cell_of(t, lines, U"USA")->row, cell_of(t, lines, U"Tax ID")->row);
    ASSERT_NE(cell_of(t, lines, U"123456789"), nullptr);
    EXPECT_EQ(cell_of(t, lines, U"123456789")->row, 5);
    EXPECT_EQ(cell_of(t, lines, U"Registered office: 23 Main Street"), nullptr);
    // The title reaches over the row above its baseline, whose first cell
    // is empty; the small print keeps one row each.
    const table_cell* title = cell_of(t, lines, U"INVOICE");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->row, 0);
    EXPECT_EQ(title->row_span, 2);
    EXPECT_EQ(cell_of(t, lines, U"Date")->row_span, 1);
    EXPECT_EQ(cell_of(t, lines, U"Customer Name")->row_span, 1);
}

// Blocks of lines side by side, each set at its own pitch, whose lines of
// one size never share a baseline though they fall within a row's
// tolerance of each other: a letterhead and address beside an account
// box of labels and values, a title and labels over their values beside
// an address. They are not cut into a row at every baseline of both
// sides: no table holds lines of both blocks in different rows.
TEST(TablesFromAlignment, BlocksAtTheirOwnPitchesAreNotCutIntoRowsTogether) {
    struct placed {
        const char32_t* text;
        float x, y, size;
    };
    struct {
        const char* what;
        std::vector<placed> left, right;
    } cases[] = {
        {"letterhead beside an account box",
         {{U"Ridgeway Bank", 46, 66, 16},
          {U"Customer Service 0345 600 2211", 46, 78, 8.5f},
          {U"ridgewaybank.co.uk", 46, 88.5f, 8.5f},
          {U"Mr Daniel Okafor", 46, 127.5f, 8.5f},
          {U"Flat 3, 88 Elm Grove", 46, 138, 8.5f},
          {U"Sheffield S11 8NE", 46, 148.5f, 8.5f}},
         {{U"Current Account Statement", 349, 64.5f, 8.5f},
          {U"Sort code", 353, 77.2f, 8.5f},
          {U"30-94-57", 429, 77.2f, 8.5f},
          {U"Account no.", 353, 90.8f, 8.5f},
          {U"41728833", 429, 90.8f, 8.5f},
          {U"01 Jan 2024 to 29 Feb", 429, 104.2f, 8.5f},
          {U"Period", 353, 109.5f, 8.5f},
          {U"2024", 429, 114.8f, 8.5f},
          {U"Opening", 353, 128.2f, 8.5f},
          {U"2,431.17", 429, 133.5f, 8.5f},
          {U"balance", 353, 138.8f, 8.5f},
          {U"Closing balance", 353, 152.2f, 8.5f},
          {U"10,386.19", 429, 152.2f, 8.5f}}},
        {"title and labels beside an address",
         {{U"INVOICE", 40, 136.4f, 24},
          {U"Customer Name", 60, 160, 9},
          {U"Date", 330, 123, 9},
          {U"June 3", 330, 133.8f, 9},
          {U"Number", 330, 151.7f, 9},
          {U"N-0046", 330, 162.5f, 9},
          {U"Tax ID", 330, 180.4f, 9},
          {U"123456789", 330, 191.2f, 9}},
         {{U"Demo Inc.", 440, 124, 9},
          {U"23 Main Street", 440, 137, 9},
          {U"Central City", 440, 150, 9},
          {U"Marine 12123", 440, 163, 9},
          {U"USA", 440, 176, 9}}},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines;
        for (const placed& p : c.left) lines.push_back(make_line(p.text, p.x, p.y, p.size));
        for (const placed& p : c.right) lines.push_back(make_line(p.text, p.x, p.y, p.size));
        const std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        for (const table& t : tables)
            for (const placed& l : c.left)
                for (const placed& r : c.right) {
                    const table_cell *a = cell_of(t, lines, l.text), *b = cell_of(t, lines, r.text);
                    if (a && b) {
                        EXPECT_EQ(a->row, b->row) << c.what;
                    }
                }
    }
}

// A till receipt in its frame beside the note it is clipped to: its items
// and prices are a table of their own, the note's lines at their own pitch
// none of its rows or columns. A box round a column of a table, its lines
// on the other columns' baselines, shades that column and parts nothing.
TEST(TablesFromAlignment, LinesInABoxBesideOthersAreSearchedApart) {
    const char32_t* items[] = {U"2 x Soup", U"1 x Lunch", U"1 x Crab roll",
                               U"3 x Tea",  U"1 x Cake",  U"1 x Water"};
    const char32_t* prices[] = {U"11.00", U"9.75", U"12.50", U"8.40", U"4.25", U"2.60"};
    const char32_t* note[] = {U"This receipt is attached", U"to the claim for the",
                              U"visit to the depot, on",   U"3 November.     Lunch",
                              U"was taken with two of",    U"the client's staff."};
    std::vector<text_line> lines, noted;
    for (size_t i = 0; i < std::size(items); i++) {
        const float y = 100 + 10 * float(i);
        lines.push_back(make_line(items[i], 45, y, 8));
        lines.push_back(
            make_line(prices[i], 195 - 4 * float(std::char_traits<char32_t>::length(prices[i])), y, 8));
    }
    for (size_t i = 0; i < std::size(note); i++) {
        noted.push_back(make_line(note[i], 230, 104 + 13 * float(i), 9, 12, 6));
        lines.push_back(noted.back());
    }
    const rect frame{40, 90, 200, 160};
    std::vector<table> tables = tables_from_alignment(lines, {}, 612, {}, {}, {frame});
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows(), 6);
    EXPECT_EQ(tables[0].cols(), 2);
    EXPECT_LE(tables[0].box.x1, frame.x1);
    for (const text_line& l : noted) EXPECT_EQ(cell_of_line(tables[0], l), nullptr) << ascii(l.text());

    std::vector<text_line> rows = rows_of_cells({{{U"Item", 40}, {U"Cost", -300}},
                                                 {{U"Rent", 40}, {U"900.00", -300}},
                                                 {{U"Heating", 40}, {U"75.20", -300}},
                                                 {{U"Water", 40}, {U"31.05", -300}}});
    tables = tables_from_alignment(rows, {}, 612, {}, {}, {rect{260, 88, 304, 148}});
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows(), 4);
    EXPECT_EQ(tables[0].cols(), 2);
}

// A row of labels on a sheet, each block of lines centred in its box: one
// label a line longer than the others sets its lines half a pitch off
// theirs. The labels are the cells of one row of a table, each in a column
// of its own, and each line stays with its own label.
TEST(TablesFromAlignment, LabelsCentredInTheirBoxesAreOneRowOfCells) {
    const std::vector<std::u32string> three = {U"Daniel Brennan", U"88 Harbour View Rd", U"Burlington, VT"};
    const std::vector<std::u32string> four = {U"Priya Raman", U"c/o Greenleaf Ltd", U"2301 W Lincoln Ave",
                                              U"Madison, WI 53703"};
    struct {
        const char* what;
        std::vector<float> x;  // each label's left edge
        size_t longer;         // the label of four lines
    } cases[] = {
        {"three across, the last longer", {40, 220, 400}, 2},
        {"three across, the first longer", {40, 220, 400}, 0},
        {"two across, the second longer", {40, 300}, 1},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines;
        std::vector<std::vector<std::u32string>> labels;
        for (size_t k = 0; k < c.x.size(); k++) {
            labels.push_back(k == c.longer ? four : three);
            for (std::u32string& l : labels.back()) l += U" " + std::u32string(1, U'A' + char32_t(k));
            // Centred on y = 118 at a pitch of 12.
            const float top = 118 - 6 * float(labels.back().size() - 1);
            for (size_t i = 0; i < labels.back().size(); i++)
                lines.push_back(make_line(labels.back()[i], c.x[k], top + 12 * float(i)));
        }
        const std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u) << c.what;
        const table& t = tables[0];
        EXPECT_EQ(size_t(t.cols()), c.x.size()) << c.what;
        // (The longer label's last line, alone under the table, may stand
        // under it.)
        for (size_t k = 0; k < labels.size(); k++)
            for (size_t i = 0; i < three.size(); i++) {
                const table_cell* cell = cell_of(t, lines, labels[k][i]);
                ASSERT_NE(cell, nullptr) << c.what << " " << i;
                EXPECT_EQ(cell->col, int(k)) << c.what << " " << i;
                if (i == 0) {
                    EXPECT_EQ(cell->row, 0) << c.what;
                }
            }
    }
}

// A sheet of labels, rows of them a wide white apart, each label centred in
// its box: each label is one cell, a row of the table for each row of
// labels (the last line of a label longer than those beside it too, alone
// under the others), and each cell reaches to the next label's text, so
// that a street's line leaves room for its town's first word and reads as
// a line of its own. Rows of figures set in blocks a white apart read
// across still.
TEST(TablesFromAlignment, LabelsOnASheetAreOneCellEach) {
    const std::vector<std::u32string> three = {U"Daniel Brennan", U"88 Harbour View Rd", U"Burlington, VT"};
    const std::vector<std::u32string> four = {U"Priya Raman", U"c/o Greenleaf Ltd", U"2301 W Lincoln Ave",
                                              U"Madison, WI 53703"};
    const std::vector<std::u32string> figures = {U"1,200", U"315.50", U"48.75"};
    struct {
        const char* what;
        size_t bands;
        bool figures;   // blocks of figures instead of addresses
        int rows;       // the table's rows, 0: one a line
        size_t longer;  // in the last row, only this label is of four lines (3: every other label)
    } cases[] = {
        {"two rows of labels", 2, false, 2, 3},
        {"four rows of labels", 4, false, 4, 3},
        {"the last row's first label longer", 10, false, 10, 0},
        {"blocks of figures", 3, true, 0, 3},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines;
        std::vector<std::vector<std::u32string>> labels;
        for (size_t band = 0; band < c.bands; band++)
            for (size_t k = 0; k < 3; k++) {
                const bool longer = c.longer < 3 && band + 1 == c.bands ? k == c.longer : (band + k) % 2 == 1;
                labels.push_back(c.figures ? figures : longer ? four : three);
                // (Each label's lines told apart by a letter of its own.)
                for (std::u32string& l : labels.back())
                    if (!c.figures) l += U" " + std::u32string(1, U'A' + char32_t(labels.size()));
                // Centred in boxes 60 high, at a pitch of 12.
                const float top = 118 + 60 * float(band) - 6 * float(labels.back().size() - 1);
                for (size_t i = 0; i < labels.back().size(); i++)
                    lines.push_back(make_line(labels.back()[i], 40 + 180 * float(k), top + 12 * float(i)));
            }
        const std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u) << c.what;
        const table& t = tables[0];
        EXPECT_EQ(t.cols(), 3) << c.what;
        if (c.rows == 0) {
            EXPECT_EQ(size_t(t.rows()), 3 * c.bands) << c.what;
            continue;
        }
        EXPECT_EQ(t.rows(), c.rows) << c.what;
        EXPECT_NEAR(t.col_x[1], 220, 5) << c.what;
        EXPECT_NEAR(t.col_x[2], 400, 5) << c.what;
        for (size_t k = 0; k < labels.size(); k++)
            for (const std::u32string& l : labels[k]) {
                const table_cell* cell = cell_of(t, lines, l);
                ASSERT_NE(cell, nullptr) << c.what;
                EXPECT_EQ(cell->row, int(k / 3)) << c.what;
                EXPECT_EQ(cell->col, int(k % 3)) << c.what;
            }
    }
}

// A whole sheet of labels read from a page, three across and ten down, a
// word processor's (each label's lines centred in its box): the
// table holds every line, the last label's fourth line too, alone at the
// foot under its neighbours' last lines, each label in one cell.
TEST(TablesFromAlignment, ASheetOfLabelsKeepsEveryLineInItsLabel) {
    std::string ink;
    auto text = [&](float x, float y, const std::string& s) {
        ink += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
    };
    for (int band = 0; band < 10; band++)
        for (int k = 0; k < 3; k++) {
            const int n = band * 3 + k;
            // Every fifth label and the last row's first one have four lines.
            const bool four = n % 5 == 2 || n == 27;
            const float top = 740 - 72 * float(band) + (four ? 5.75f : 0.0f);
            std::vector<std::string> lines = {"Label " + std::to_string(n),
                                              std::to_string(100 + n) + " Maple Avenue", "Tacoma, WA 98402"};
            if (four) lines.insert(lines.begin() + 2, "Apt " + std::to_string(n) + "B");
            for (size_t i = 0; i < lines.size(); i++)
                text(20 + 197 * float(k), top - 11.5f * float(i), lines[i]);
        }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.pages[0].tables.size(), 1u);
    const table& t = doc.pages[0].tables[0];
    EXPECT_EQ(t.rows(), 10);
    EXPECT_EQ(t.cols(), 3);
    ASSERT_EQ(t.cells.size(), 30u);
    for (const table_cell& c : t.cells) {
        std::string all;
        for (const paragraph& p : c.paragraphs)
            for (const text_line& l : p.lines)
                for (const glyph& g : l.glyphs) all += char(g.c);
        const int n = c.row * 3 + c.col;
        EXPECT_NE(all.find("Label " + std::to_string(n)), std::string::npos) << all;
        EXPECT_NE(all.find("Tacoma"), std::string::npos) << n << " " << all;
    }
}

// Two timetables, one under the other, parted by a note and a heading set
// twice as large: two tables, and the heading is in neither (it is no
// row, nor a heading over the lower table's first column).
TEST(TablesFromAlignment, ALargeHeadingBetweenTwoTablesPartsThem) {
    std::vector<text_line> lines = rows_of_cells({
        {{U"Stop", 40}, {U"05:12", -200}, {U"05:42", -260}, {U"06:12", -320}},
        {{U"Central", 40}, {U"05:12", -200}, {U"05:42", -260}, {U"06:12", -320}},
        {{U"Market", 40}, {U"05:15", -200}, {U"05:45", -260}, {U"06:15", -320}},
        {{U"Airport", 40}, {U"05:38", -200}, {U"06:06", -260}, {U"06:38", -320}},
    });
    lines.push_back(make_line(U"Does not stop on holidays.", 40, 160, 8));
    lines.push_back(make_line(U"Saturday", 40, 184, 20));
    for (text_line& l : rows_of_cells(
             {
                 {{U"Stop", 40}, {U"06:10", -230}, {U"08:10", -320}},
                 {{U"Central", 40}, {U"06:10", -230}, {U"08:10", -320}},
                 {{U"Airport", 40}, {U"06:40", -230}, {U"08:40", -320}},
             },
             200))
        lines.push_back(std::move(l));
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].rows(), 4);
    EXPECT_EQ(tables[0].cols(), 4);
    EXPECT_EQ(tables[1].rows(), 3);
    EXPECT_EQ(tables[1].cols(), 3);
    for (const table& t : tables) {
        EXPECT_EQ(cell_of(t, lines, U"Saturday"), nullptr);
        EXPECT_EQ(cell_of(t, lines, U"Does not stop on holidays."), nullptr);
    }
}

// A caption set at the pitch of numbered paper: parties on the left, a
// column of ")" and the case's title on the right, each line's box (the
// face's ascent and descent) reaching into the next. Each row's text, set
// from its row's top as the output sets it, stands on its own baseline;
// cut halfway between the baselines, every row but the first sat low.
TEST(TablesFromAlignment, RowsSetTightKeepTheirTextOnItsBaselines) {
    const struct {
        float size, pitch, ascent;  // ascent: share of the size over the baseline
    } cases[] = {{12, 12, 0.8f}, {12, 13, 0.89f}, {10, 11, 0.89f}};
    const std::vector<std::u32string> left = {
        U"HALVERSON TOOLING", U"California corporation", U"Plaintiff", U"versus",
        U"BRIXTON FREIGHT",   U"Delaware company",       U"Defendants"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        std::vector<text_line> lines;
        for (size_t r = 0; r < left.size(); r++) {
            const float y = 200 + c.pitch * float(r);
            const std::u32string right = r % 2 ? U"COMPLAINT" : U"Case No. 24";
            for (auto [text, x] : {std::pair{left[r], 40.0f}, {U")", 200.0f}, {right, 220.0f}}) {
                text_line l = make_line(text, x, y, c.size);
                l.box.y0 = y - c.ascent * c.size;
                l.box.y1 = y + 0.22f * c.size;
                lines.push_back(l);
            }
        }
        std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_EQ(tables[0].rows(), int(left.size()));
        for (const text_line& l : lines) {
            const table_cell* cell = cell_of_line(tables[0], l);
            ASSERT_NE(cell, nullptr);
            paragraph p;
            p.lines = {l};
            const std::vector<placement> at = place_cell({p}, cell->box.y0);
            const float baseline =
                cell->box.y0 + at[0].space_before + set_pitch(at[0].line_pitch) - 0.22f * c.size;
            EXPECT_NEAR(baseline, l.baseline, 0.5f) << cell->row;
        }
    }
}

// A letter's reference lines, labels beside their values, set at their
// own pitch beside the recipient's address at another: the address is no
// column of the table, each label stays in a row of its own beside its
// value (the first two are no heading stacked over the rest), and a label
// set closer to its value than a cell gap still parts from it.
TEST(TablesFromAlignment, ReferenceLinesBesideAnAddressAreATableOfTheirOwn) {
    const char32_t* labels[] = {U"Our ref:", U"Your ref:", U"Date:", U"Contact:", U"Direct line:"};
    const char32_t* values[] = {U"CL/2024/0387", U"TW-55120", U"14 August 2024", U"Ruth Ellison",
                                U"01603 884210"};
    const char32_t* address[] = {U"Mr Thomas Whitby", U"7 Orchard Close", U"Wymondham", U"NR18 0QT"};
    const float ref_y[] = {138.5f, 155.75f, 172.25f, 188.75f, 205.25f},
                address_y[] = {166, 180.25f, 195.25f, 210.25f};
    struct {
        const char* what;
        float label_x, value_x, address_x;
    } cases[] = {{"address on the left", 386, 454, 70}, {"address on the right", 70, 138, 380}};
    for (const auto& c : cases) {
        std::vector<text_line> lines;
        for (size_t i = 0; i < 5; i++) {
            lines.push_back(make_line(labels[i], c.label_x, ref_y[i]));
            lines.push_back(make_line(values[i], c.value_x, ref_y[i]));
        }
        for (size_t i = 0; i < 4; i++) lines.push_back(make_line(address[i], c.address_x, address_y[i]));
        std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u) << c.what;
        const table& t = tables[0];
        EXPECT_EQ(t.cols(), 2) << c.what;
        EXPECT_EQ(t.rows(), 5) << c.what;
        for (size_t i = 0; i < 5; i++) {
            const table_cell *label = cell_of(t, lines, labels[i]), *value = cell_of(t, lines, values[i]);
            ASSERT_NE(label, nullptr) << c.what << " " << i;
            ASSERT_NE(value, nullptr) << c.what << " " << i;
            EXPECT_EQ(label->row, int(i)) << c.what;
            EXPECT_EQ(label->row_span, 1) << c.what;
            EXPECT_EQ(label->col, 0) << c.what;
            EXPECT_EQ(value->row, int(i)) << c.what;
            EXPECT_EQ(value->col, 1) << c.what;
        }
        for (const char32_t* a : address) {
            EXPECT_EQ(cell_of(t, lines, a), nullptr) << c.what;
        }
    }
}

// A section's three columns of one width, each a run of headed lists of
// check items: the first opens with a heading, the other two go on with
// items from the column before, and their groups happen to fall level, so
// their lines share baselines while the first column's lines stand off
// them. The columns are the page's: neither the last two nor any other
// read across as the rows of a table.
TEST(TablesFromAlignment, ColumnsOfHeadedListsTwoOfThemLevelAreNoTable) {
    struct group {
        const char32_t* heading;  // none: items going on from the column before
        int items;
    };
    const std::vector<group> columns[] = {{{U"Clothes", 10}, {U"Toiletries", 4}},
                                          {{nullptr, 4}, {U"Documents", 7}, {U"Electronics", 2}},
                                          {{nullptr, 4}, {U"For the kids", 5}, {U"Last minute", 4}}};
    std::vector<text_line> lines;
    std::vector<std::u32string> texts;
    for (size_t c = 0; c < 3; c++) {
        // (Points, as a word processor set them: items 13.9 apart, a
        // heading 16.7 over its first item and 22.4 under the last item
        // before it.)
        const float x = 51 + 172 * float(c);
        float top = 118.7f;  // the next line's top
        for (const group& g : columns[c]) {
            if (g.heading) {
                if (top > 118.7f) top += 22.4f - 13.9f;
                lines.push_back(make_line(g.heading, x, top + 11, 11.5f));
                texts.push_back(g.heading);
                top += 16.7f;
            }
            for (int i = 0; i < g.items; i++, top += 13.9f) {
                std::u32string item = U"\u2610 Item " + std::u32string(1, U'A' + char32_t(c)) +
                                      std::u32string(1, U'a' + char32_t(lines.size() % 26));
                lines.push_back(make_line(item, x + 5.7f, top + 10));
                texts.push_back(item);
            }
        }
    }
    for (const table& t : tables_from_alignment(lines, {}, 595))
        for (const std::u32string& text : texts) EXPECT_EQ(cell_of(t, lines, text), nullptr);
}

}  // namespace

namespace {

// A column of one-line cells from y0 down, each `pitch` tall, between x0
// and x1: entry k's text starts at its x. The cells' paragraphs are built
// and aligned as a table's are.
table column_of_entries(const std::vector<std::pair<std::u32string, float>>& entries, float x0, float x1,
                        float y0, float pitch, float size) {
    table t;
    t.col_x = {x0, x1};
    for (size_t r = 0; r < entries.size(); r++) {
        table_cell c;
        c.row = int(r);
        c.box = {x0, y0 + pitch * float(r), x1, y0 + pitch * float(r + 1)};
        c.paragraphs = build_paragraphs({make_line(entries[r].first, entries[r].second, c.box.y1 - 3, size)},
                                        c.box, true);
        t.row_y.push_back(c.box.y0);
        t.cells.push_back(std::move(c));
    }
    t.row_y.push_back(t.cells.back().box.y1);
    align_cell_paragraphs(t);
    return t;
}

// A split listing's pane of code, the next pane's line numbers in its
// column: each line of code before its tab and the number flush with the
// numbers alone in their rows (beside lines the other pane added) keeps
// its start and indent. Flush right, the code lost its indent.
TEST(AlignCellParagraphs, CodeBeforeATabToANumberOnTheFiguresEdgeKeepsItsIndent) {
    table t;
    t.col_x = {100, 310};
    // (Each glyph 5 wide: the number after the tab ends at 300.)
    const std::vector<text_line> rows[] = {
        {make_line(U"def allow(self):\t38", 110, 100, 10, 18, 300 - 110 - 100)},
        {make_line(U"now = time()\t39", 130, 112, 10, 13, 300 - 130 - 75)},
        {make_line(U"48", 290, 124)},
        {make_line(U"49", 290, 136)},
        {make_line(U"50", 290, 148)},
        {make_line(U"return True\t40", 130, 160, 10, 12, 300 - 130 - 70)},
    };
    for (size_t r = 0; r < std::size(rows); r++) {
        table_cell c;
        c.row = int(r);
        c.box = {100, 90 + 12 * float(r), 310, 102 + 12 * float(r)};
        c.paragraphs = build_paragraphs(rows[r], c.box, true);
        t.row_y.push_back(c.box.y0);
        t.cells.push_back(std::move(c));
    }
    t.row_y.push_back(t.cells.back().box.y1);
    align_cell_paragraphs(t);
    for (const size_t r : {0, 1, 5}) {
        SCOPED_TRACE(r);
        ASSERT_EQ(t.cells[r].paragraphs.size(), 1u);
        const paragraph& p = t.cells[r].paragraphs[0];
        EXPECT_EQ(p.alignment, align::left);
        EXPECT_NEAR(p.left_indent + p.first_indent, rows[r][0].box.x0 - 100, 1);
    }
}

// A manual's entries in rows of their own, the name beside its
// description in one cell: where the description of a one-line entry
// starts as the other cells' descriptions do, the white after its name is
// a tab there, however narrow beside a long name; text off that start
// keeps its space.
TEST(AlignCellParagraphs, ANameBesideItsDescriptionInARowOfItsOwnTabsToTheColumnsText) {
    for (const float gap : {26.0f, 30.0f}) {
        SCOPED_TRACE(gap);
        table t;
        t.col_x = {153, 545};
        const std::vector<text_line> rows[] = {
            {make_line(U"LSTART time the command started.", 159, 100, 10, 6, gap)},
            {make_line(U"TIME", 159, 124), make_line(U"cumulative time, in the format", 220, 124),
             make_line(U"of the clock.", 220, 136)},
        };
        for (size_t r = 0; r < 2; r++) {
            table_cell c;
            c.row = int(r);
            c.box = {153, 90 + 30.0f * float(r), 545, 120 + 30.0f * float(r)};
            c.paragraphs = build_paragraphs(rows[r], c.box, true);
            t.row_y.push_back(c.box.y0);
            t.cells.push_back(std::move(c));
        }
        t.row_y.push_back(t.cells.back().box.y1);
        align_cell_paragraphs(t);
        ASSERT_FALSE(t.cells[0].paragraphs.empty());
        EXPECT_EQ(ascii(t.cells[0].paragraphs[0].lines[0].glyphs),
                  gap == 26 ? "LSTART\ttime the command started." : "LSTART time the command started.");
    }
}

// A line of a wide column that starts where rows of its text are set
// flush left (a team's head over its players, their numbers set flush
// right before the names): it is flush left there too, however the white
// either side falls in its cell. A line that starts elsewhere keeps its
// alignment.
TEST(AlignCellParagraphs, ALineStartingAtTheColumnsLeftEdgeIsFlushLeft) {
    for (const float head_x : {306.0f, 340.0f}) {
        SCOPED_TRACE(head_x);
        table t = column_of_entries({{U"Northgate Rovers (4-4-2)", head_x},
                                     {U"13 Sam Lindqvist", 306},
                                     {U"4 Kofi Mensah", 311},
                                     {U"15 Elliot Grey", 306},
                                     {U"3 Pavel Ruzicka", 311},
                                     {U"10 Ivo Petrov", 306}},
                                    255, 550, 100, 14, 9);
        ASSERT_FALSE(t.cells[0].paragraphs.empty());
        // (Read as centred in its wide cell, the white either side of it
        // about even.)
        paragraph& head = t.cells[0].paragraphs[0];
        head.alignment = align::centre;
        head.left_indent = 0;
        align_cell_paragraphs(t);
        EXPECT_EQ(head.alignment, head_x == 306 ? align::left : align::centre);
        if (head_x == 306) EXPECT_NEAR(head.left_indent, 51, 1);
    }
}

// One-line entries of a column that all start at one edge (an address set
// in a column's cells): each is set flush left at that edge, the short one
// that stands near its cell's middle and the one that reaches its right
// edge alike. Entries of a column centred on one axis stay centred.
// An invoice without rules: its dates and the addresses side by side stand
// close over the items, but keep none of their columns. The items' table
// starts at its heading; the blocks over it are no rows of it. Under no
// wider white than between the items, the addresses' rows stay with them.
TEST(TablesFromAlignment, BlocksOverAnItemsTableKeepingNoneOfItsColumnsAreNoRowsOfIt) {
    for (const float white : {28.0f, 6.0f}) {
        SCOPED_TRACE(white);
        std::vector<text_line> lines;
        float y = 100;
        for (const char32_t* label : {U"Invoice date:", U"Due date:"}) {
            lines.push_back(make_line(label, 40, y));
            lines.push_back(make_line(U"14 April 2024", 130, y));
            y += 14;
        }
        y += 8;
        for (auto [bill, ship] : std::vector<std::pair<const char32_t*, const char32_t*>>{
                 {U"Bill to", U"Ship to"},
                 {U"Acme Widgets plc", U"Acme Widgets plc"},
                 {U"22 Market Road", U"Warehouse 3, Dock Lane"},
                 {U"Leeds LS2 7EW", U"Hull HU1 2AB"}}) {
            lines.push_back(make_line(bill, 40, y));
            lines.push_back(make_line(ship, 240, y));
            y += 14;
        }
        y += white;
        const size_t heading = lines.size();
        std::vector<std::vector<cell_at>> items = {
            {{U"Description", 40}, {U"Qty", -300}, {U"Unit price", -380}, {U"Amount", -460}},
            {{U"Fastener kit", 40}, {U"12", -300}, {U"45.00", -380}, {U"540.00", -460}},
            {{U"Hydraulic hose", 40}, {U"4", -300}, {U"87.50", -380}, {U"350.00", -460}},
            {{U"Safety gloves", 40}, {U"20", -300}, {U"12.75", -380}, {U"255.00", -460}},
            {{U"Bench grinder", 40}, {U"1", -300}, {U"1,234.50", -380}, {U"1,234.50", -460}},
        };
        for (const text_line& l : rows_of_cells(items, y)) lines.push_back(l);
        std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        const table* items_table = nullptr;
        for (const table& t : tables)
            if (cell_of(t, lines, U"540.00")) items_table = &t;
        ASSERT_NE(items_table, nullptr);
        const table_cell* head = cell_of_line(*items_table, lines[heading]);
        ASSERT_NE(head, nullptr);
        if (white > 10) {
            EXPECT_EQ(head->row, 0);
            EXPECT_EQ(items_table->rows(), 5);
            EXPECT_EQ(items_table->cols(), 4);
            EXPECT_EQ(cell_of(*items_table, lines, U"Ship to"), nullptr);
            EXPECT_EQ(cell_of(*items_table, lines, U"Due date:"), nullptr);
        } else {
            EXPECT_GT(head->row, 0);
        }
    }
}

// A manual's table without rules set between an option's tag and text
// over it and exit codes under it, each a row of two cells close enough
// to read as rows of one run: the run as a whole is a list, and the
// table's rows, which keep none of the list's columns, are a table of
// their own where they are set in from the run's other rows. Set flush
// with them (a symbol list's entries, a part of which keeps one set of
// columns) they read on as the list they are part of.
TEST(TablesFromAlignment, ATableBetweenAManualsTaggedParagraphsIsATableOfItsOwn) {
    // The rows with the table's columns starting at `x` and its heading at `heading`.
    auto manual = [](float heading, float x) {
        std::vector<std::vector<cell_at>> rows = {
            {{U"-o", 40},
             {U"When creating, same as --old-archive. When extracting, same as --no-same-owner.", 76}},
            {{U"Size suffixes", heading}},
            {{U"Suffix", x}, {U"Units", x + 50}, {U"Byte Equivalent", x + 170}},
        };
        for (const char32_t* unit : {U"Blocks", U"Kilobytes", U"Bytes", U"Gigabytes", U"Megabytes", U"Words"})
            rows.push_back({{std::u32string(1, unit[0]), x}, {unit, x + 50}, {U"SIZE x 1024", x + 170}});
        const std::vector<std::vector<cell_at>> after = {
            {{U"RETURN VALUE", heading < 40 ? 4 : 40}},
            {{U"Tar exit code tells whether it was able to perform the requested operation, and if not, why.",
              40}},
            {{U"0", 40}, {U"Successful termination.", 76}},
            {{U"1", 40}, {U"Some files differ. If tar was invoked with the compare option, this means", 76}},
            {{U"2", 40}, {U"Fatal error. This means that some fatal, unrecoverable error occurred.", 76}},
        };
        rows.insert(rows.end(), after.begin(), after.end());
        return rows_of_cells(rows);
    };
    std::vector<text_line> lines = manual(20, 80);
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.rows(), 7);
    EXPECT_EQ(t.cols(), 3);
    const table_cell* head = cell_of(t, lines, U"Byte Equivalent");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->row, 0);
    EXPECT_EQ(head->col, 2);
    for (const char32_t* outside :
         {U"-o", U"Size suffixes", U"RETURN VALUE", U"0", U"Successful termination."}) {
        SCOPED_TRACE(std::u32string(outside).size());
        EXPECT_EQ(cell_of(t, lines, outside), nullptr);
    }
    lines = manual(40, 40);
    EXPECT_TRUE(tables_from_alignment(lines, {}, 612).empty());
}

// A manual's options, each beside its text, over its exit codes beside
// theirs, the section's name between them: every option is a row of its
// own. Taken for heading lines over the codes, the options' rows ran into
// one, names and texts each one paragraph.
TEST(TablesFromAlignment, OptionsOverExitCodesAreRowsOfTheirOwn) {
    std::vector<text_line> lines = rows_of_cells({
        {{U"--delete", 40}, {U"Remove files that are gone from the source.", 100}},
        {{U"--list", 40}, {U"List the files in the manifest and exit.", 100}},
        {{U"--jobs=N", 40}, {U"Run N transfers at once.", 100}},
        {{U"EXIT STATUS", 4}},
        {{U"0", 40}, {U"All files were synchronised.", 100}},
        {{U"1", 40}, {U"Usage error or bad option.", 100}},
        {{U"2", 40}, {U"Some files could not be read.", 100}},
    });
    std::vector<table> tables = tables_from_alignment(lines, {}, 612);
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.rows(), 7);
    const char32_t* options[] = {U"--delete", U"--list", U"--jobs=N", U"0"};
    for (size_t k = 0; k + 1 < std::size(options); k++) {
        const table_cell *up = cell_of(t, lines, options[k]), *down = cell_of(t, lines, options[k + 1]);
        ASSERT_NE(up, nullptr);
        ASSERT_NE(down, nullptr);
        EXPECT_LT(up->row, down->row);
    }
}

TEST(AlignCellParagraphs, EntriesStartingAtOneEdgeAreLeftAligned) {
    auto column_of = [](const std::vector<std::u32string>& texts, bool centred) {
        std::vector<std::pair<std::u32string, float>> entries;
        for (const std::u32string& text : texts)
            entries.push_back({text, centred ? 503 - 2.25f * float(text.size()) : 472.5f});
        return column_of_entries(entries, 447, 559, 116, 13, 9);
    };
    const std::vector<std::u32string> address = {U"Orange Demo Inc.", U"Central City", U"Oaktown NY 12123 US",
                                                 U"USA"};
    const table left = column_of(address, false);
    for (const table_cell& c : left.cells) {
        ASSERT_EQ(c.paragraphs.size(), 1u);
        EXPECT_EQ(c.paragraphs[0].alignment, align::left) << ascii(c.paragraphs[0].lines[0].text());
        EXPECT_NEAR(c.paragraphs[0].left_indent, 25.5f, 0.01);
    }
    const table centred = column_of(address, true);
    for (const table_cell& c : centred.cells)
        EXPECT_EQ(c.paragraphs[0].alignment, align::centre) << ascii(c.paragraphs[0].lines[0].text());
}

// Figures set flush right at one edge short of their cell's side: a line
// over them that ends on that edge (a unit under its year) is set flush
// right with them; one that ends elsewhere keeps its place.
TEST(AlignCellParagraphs, ALineEndingOnTheFiguresEdgeIsSetRightWithThem) {
    const std::vector<std::pair<std::u32string, float>> column = {
        {U"\u00a3000", 450}, {U"Restated", 440}, {U"8,420", 450}, {U"640", 450}, {U"11,210", 450}};
    std::vector<std::pair<std::u32string, float>> entries;
    for (const auto& [text, end] : column) entries.push_back({text, end - 5 * float(text.size())});
    const table t = column_of_entries(entries, 390, 470, 100, 20, 10);
    for (size_t r = 0; r < column.size(); r++) {
        SCOPED_TRACE(ascii(column[r].first));
        ASSERT_EQ(t.cells[r].paragraphs.size(), 1u);
        EXPECT_EQ(t.cells[r].paragraphs[0].alignment == align::right, column[r].second == 450);
    }
}

// Figures all as wide start together as well as end together: a head over
// them that ends on their edge and starts well before them (set flush
// right, as the figures are) tells their alignment, and all are set flush
// right; a head that stands past their edge tells none.
TEST(AlignCellParagraphs, FiguresAllAsWideAreSetRightUnderAHeadEndingOnTheirEdge) {
    struct {
        const char* name;
        float head_end;
        bool right;
    } cases[] = {
        {"head ending on the figures' edge", 450, true},
        {"head reaching past it", 460, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u32string head = U"Leakage Ml/d";
        std::vector<std::pair<std::u32string, float>> entries = {{head, c.head_end - 5 * float(head.size())}};
        for (const char32_t* figure : {U"8.3", U"1.9", U"2.6", U"5.3"}) entries.push_back({figure, 435});
        const table t = column_of_entries(entries, 390, 470, 100, 20, 10);
        for (const table_cell& cell : t.cells) {
            ASSERT_EQ(cell.paragraphs.size(), 1u);
            const paragraph& p = cell.paragraphs[0];
            SCOPED_TRACE(ascii(p.lines[0].text()));
            EXPECT_EQ(p.alignment == align::right, c.right);
            if (c.right) {
                EXPECT_NEAR(p.right_indent, 20, 0.01);
            }
        }
    }
}

// A table of the grid's cells and no borders; with `text`, a word in each
// cell.
table grid_of(std::vector<float> col_x, std::vector<float> row_y, bool text) {
    table t;
    t.box = {col_x.front(), row_y.front(), col_x.back(), row_y.back()};
    for (size_t r = 0; r + 1 < row_y.size(); r++)
        for (size_t k = 0; k + 1 < col_x.size(); k++) {
            table_cell cell;
            cell.row = int(r);
            cell.col = int(k);
            cell.box = {col_x[k], row_y[r], col_x[k + 1], row_y[r + 1]};
            if (text)
                cell.paragraphs = build_paragraphs({make_line(U"Field", cell.box.x0 + 5, cell.box.y0 + 17)},
                                                   cell.box, true);
            t.cells.push_back(std::move(cell));
        }
    t.col_x = std::move(col_x);
    t.row_y = std::move(row_y);
    return t;
}

// Rules over a table without them become the borders of the cell sides
// they run along, from edge to edge of the grid; a rule that runs on into
// a cell past the sides (a form's line to write on, longer than the
// column of the label over it) stays a drawing whole.
TEST(TakeRulesAlongCells, OnlyRulesFromEdgeToEdgeBecomeBorders) {
    struct case_t {
        const char* name;
        segment rule;
        bool taken;
    };
    const std::vector<case_t> cases = {
        {"along one cell's foot", {0, 20, 100, 20}, true},
        {"across the whole row", {0, 20, 300, 20}, true},
        {"on into the next cell", {0, 20, 170, 20}, false},
        {"down a column's side", {100, 0, 100, 40}, true},
        {"down past a row's foot", {100, 0, 100, 30}, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<table> tables = {grid_of({0, 100, 300}, {0, 20, 40}, false)};
        table& t = tables[0];
        take_rules_along_cells(tables, {c.rule});
        EXPECT_EQ(t.borders.size(), c.taken ? 1u : 0u);
    }
}

// A rule the table holds is its border only where a cell's side finds it
// (no more than two points off a row's line): a line to write on near the
// foot of a row, further off, is none the output draws along the cells,
// and stays a drawing rather than be lost.
TEST(BorderOf, OnlyRulesACellsSideFindsAreBorders) {
    struct case_t {
        const char* name;
        float y;
        bool border;
    };
    const case_t cases[] = {
        {"on the row's line", 20, true},
        {"a point and a half off it", 18.5f, true},
        {"near three points off it", 17.1f, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        table t = grid_of({0, 100, 300}, {0, 20, 40}, false);
        t.borders.push_back({0, c.y, 100, c.y});
        EXPECT_EQ(border_of(t, {0, c.y - 0.25f, 100, c.y + 0.25f}), c.border);
    }
}

// A statement set by alignment, its rules drawn over it: a rule in the
// white between two rows becomes the border of the cells whose text it
// spans, and the row bound moves onto it; two lines close together are one
// double border; one reaching well past the last column's text (a column
// wider than its words) widens the table to its end. A rule that reaches
// into a label, runs through a row's text or covers little of its column
// stays a drawing.
TEST(TakeRulesAlongCells, RulesBetweenRowsBorderTheCellsWhoseTextTheySpan) {
    struct case_t {
        const char* name;
        std::vector<segment> rules;
        int bound;           // the row bound it borders, -1 for none
        size_t first, last;  // the columns it borders
        bool doubled;
        float right = 523;  // the table's right edge after
    };
    const std::vector<case_t> cases = {
        {"under the heading, into the margins", {{68, 146.5f, 527, 146.5f}}, 1, 0, 3, false},
        {"under the heading, past the last column's text", {{72, 146.5f, 545, 146.5f}}, 1, 0, 3, false, 545},
        {"over a subtotal's figure", {{400, 187, 465, 187}}, 3, 2, 2, false},
        {"a double rule under the total", {{400, 207, 465, 207}, {400, 208.5f, 465, 208.5f}}, 4, 2, 2, true},
        {"reaching into a label", {{100, 187, 455, 187}}, -1, 0, 0, false},
        {"much shorter than its column", {{414, 187, 453, 187}}, -1, 0, 0, false},
        {"through a row's text", {{400, 178, 465, 178}}, -1, 0, 0, false},
    };
    const std::vector<float> col_x = {72, 281, 392, 469, 523};
    // Each row's texts: a label, a note, and figures flush right at 451 and 523.
    const std::vector<std::vector<std::u32string>> rows = {{U"", U"Note", U"2025", U"2024"},
                                                           {U"Revenue", U"4", U"12,450", U"11,230"},
                                                           {U"Cost of sales", U"", U"(5,100)", U"(4,880)"},
                                                           {U"Gross profit", U"", U"7,350", U"6,350"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<table> tables(1);
        table& t = tables[0];
        t.col_x = col_x;
        t.row_y = {116, 146, 166, 186, 206};
        t.box = {72, 116, 523, 206};
        for (size_t r = 0; r < rows.size(); r++)
            for (size_t k = 0; k < col_x.size() - 1; k++) {
                table_cell cell;
                cell.row = int(r);
                cell.col = int(k);
                cell.box = {col_x[k], t.row_y[r], col_x[k + 1], t.row_y[r + 1]};
                const std::u32string& text = rows[r][k];
                const float x = k == 0 ? 72 : k == 1 ? 330 : (k == 2 ? 451 : 523) - 5 * float(text.size());
                if (!text.empty())
                    cell.paragraphs = build_paragraphs({make_line(text, x, t.row_y[r] + 14)}, cell.box, true);
                t.cells.push_back(std::move(cell));
            }
        take_rules_along_cells(tables, c.rules);
        ASSERT_EQ(t.borders.size(), c.bound < 0 ? 0u : 1u);
        if (c.bound < 0) continue;
        const float y = (c.rules.front().y0 + c.rules.back().y0) / 2;
        EXPECT_FLOAT_EQ(t.row_y[size_t(c.bound)], y);
        for (const table_cell& cell : t.cells) {
            if (cell.row == c.bound) EXPECT_FLOAT_EQ(cell.box.y0, y);
            if (cell.row + 1 == c.bound) EXPECT_FLOAT_EQ(cell.box.y1, y);
        }
        const segment& b = t.borders[0];
        EXPECT_FLOAT_EQ(b.y0, y);
        EXPECT_EQ(b.x0, col_x[c.first]);
        EXPECT_EQ(b.x1, c.last + 2 == col_x.size() ? c.right : col_x[c.last + 1]);
        EXPECT_EQ(b.doubled, c.doubled);
        EXPECT_EQ(t.col_x.back(), c.right);
        EXPECT_EQ(t.box.x1, c.right);
    }
}

// A rule over an aligned table that is the top or the foot of a box the
// page draws (a form's field) stays the box's: the box keeps its outline
// as a drawing unless its sides down the table are borders too. A rule of
// its own, or a box whose sides down the table are its borders, still
// borders the cells whose text it spans.
TEST(TakeRulesAlongCells, TheTopOrFootOfABoxStaysTheBoxs) {
    struct case_t {
        const char* name;
        std::vector<rect> boxes;
        std::vector<segment> sides;  // the boxes' other sides
        bool taken;
    };
    // A rule in the white under the first row of a table two columns wide.
    const segment rule = {10, 33, 190, 33};
    const std::vector<case_t> cases = {
        {"a rule alone", {}, {}, true},
        {"the foot of a box round the first row", {{10, 5, 190, 33}}, {}, false},
        {"the foot of two boxes side by side", {{10, 5, 95, 33}, {105, 5, 190, 33}}, {}, false},
        {"a box's foot under a small part of it", {{150, 23, 160, 33}}, {}, true},
        {"a box round the first row, its sides along the table's",
         {{10, 5, 190, 33}},
         {{10, 5, 190, 5}, {10, 5, 10, 33}, {190, 5, 190, 33}},
         true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<table> tables = {grid_of({10, 100, 190}, {5, 30, 55}, true)};
        table& t = tables[0];
        std::vector<segment> rules = c.sides;
        rules.push_back(rule);
        take_rules_along_cells(tables, rules, c.boxes);
        const bool taken = std::any_of(t.borders.begin(), t.borders.end(),
                                       [](const segment& b) { return b.horizontal() && b.y0 == 33; });
        EXPECT_EQ(taken, c.taken);
    }
}

// A form's fields drawn as boxes side by side with white between them, a
// label and a value in each: the boxes stay drawings and the table over
// their text draws no line of its own, neither along a box (twice) nor on
// across the white between two boxes or under a box, their corners
// square or rounded.
TEST(TablesFromAlignment, FieldBoxesOfAFormAddNoBorders) {
    struct field {
        int x, y, w;
        const char *label, *value;
    };
    const field fields[] = {{50, 676, 240, "Family name", "WREN"},
                            {300, 676, 245, "Given names", "TOBIAS JAMES"},
                            {50, 634, 160, "Customer number", "KX-0042-771"},
                            {220, 634, 160, "Date of birth", "03/11/1979"},
                            {390, 634, 155, "Telephone", "0193 555 0142"}};
    // A box with its corners rounded (a key figure's) as a stroked path.
    auto rounded = [](int x, int y, int w, int h) {
        const int r = 6, x1 = x + w, y1 = y + h;
        auto p = [](int a, int b) { return std::to_string(a) + " " + std::to_string(b) + " "; };
        return p(x + r, y) + "m " + p(x1 - r, y) + "l " + p(x1, y) + p(x1, y) + p(x1, y + r) + "c " +
               p(x1, y1 - r) + "l " + p(x1, y1) + p(x1, y1) + p(x1 - r, y1) + "c " + p(x + r, y1) + "l " +
               p(x, y1) + p(x, y1) + p(x, y1 - r) + "c " + p(x, y + r) + "l " + p(x, y) + p(x, y) +
               p(x + r, y) + "c h S\n";
    };
    // The fields alone (their tops at the table's top), and under a
    // section's heading on a tinted band (the table starts on the band);
    // their boxes square or rounded.
    for (const auto& [band, round] : {std::pair{false, false}, {true, false}, {false, true}}) {
        SCOPED_TRACE(std::string(band ? "under a band" : "alone") + (round ? ", rounded" : ""));
        std::string ink = "0.6 w 0 0 0 RG\n";
        if (band)
            ink += "0.91 g 50 720 495 16 re f 0 g\nBT /F1 10 Tf 1 0 0 1 54 724 Tm (A  Your details) Tj ET\n";
        for (const field& f : fields) {
            ink += round ? rounded(f.x, f.y, f.w, 34)
                         : std::to_string(f.x) + " " + std::to_string(f.y) + " " + std::to_string(f.w) +
                               " 34 re S\n";
            ink += "BT /F1 7.5 Tf 1 0 0 1 " + std::to_string(f.x + 3) + " " + std::to_string(f.y + 25) +
                   " Tm (" + f.label + ") Tj ET\n";
            ink += "BT /F1 11 Tf 1 0 0 1 " + std::to_string(f.x + 6) + " " + std::to_string(f.y + 6) +
                   " Tm (" + f.value + ") Tj ET\n";
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        ASSERT_EQ(page.tables.size(), 1u);
        const table& t = page.tables[0];
        for (const segment& b : t.borders)
            ADD_FAILURE() << "border " << b.x0 << "," << b.y0 << " " << b.x1 << "," << b.y1;
        // The band's row ends over the fields' tops (at 132), not on them.
        if (band) EXPECT_LT(t.row_y[1], 131);
        size_t boxes = 0;
        for (const drawing& d : page.drawings)
            for (const shape& sh : d.shapes) boxes += std::fabs(sh.box.height() - 34) < 2 ? 1 : 0;
        EXPECT_EQ(boxes, 5u);
    }
}

// A table drawn as a grid of boxes, each cell ruled round.
table drawn_grid(const std::vector<float>& col_x, const std::vector<float>& row_y) {
    table t;
    t.col_x = col_x;
    t.row_y = row_y;
    t.box = {col_x.front(), row_y.front(), col_x.back(), row_y.back()};
    for (size_t r = 0; r + 1 < row_y.size(); r++)
        for (size_t c = 0; c + 1 < col_x.size(); c++) {
            const rect b{col_x[c], row_y[r], col_x[c + 1], row_y[r + 1]};
            t.cells.push_back({int(r), int(c), 1, 1, b, {}, 0xFFFFFFFF});
            t.borders.push_back({b.x0, b.y0, b.x1, b.y0, 1, 0});
            t.borders.push_back({b.x0, b.y1, b.x1, b.y1, 1, 0});
            t.borders.push_back({b.x0, b.y0, b.x0, b.y1, 1, 0});
            t.borders.push_back({b.x1, b.y0, b.x1, b.y1, 1, 0});
        }
    return t;
}

// Whether any two of `tables` stand over one another.
void expect_apart(const std::vector<table>& tables) {
    for (size_t a = 0; a < tables.size(); a++)
        for (size_t b = a + 1; b < tables.size(); b++) {
            const rect &p = tables[a].box, &q = tables[b].box;
            EXPECT_FALSE(std::min(p.x1, q.x1) > std::max(p.x0, q.x0) &&
                         std::min(p.y1, q.y1) > std::max(p.y0, q.y0))
                << "tables " << a << " and " << b << " stand over one another";
        }
}

// A return's numbered lines, their amounts in boxes drawn at the right
// (whole units and cents), alone or under a heading ruled across: the
// lines and their boxes make one table, and no table found stands over
// another (the boxes' figures were set under the lines, a page on).
TEST(TablesFromAlignment, AmountBoxesBesideNumberedLinesAreTheirColumns) {
    const char* items[][3] = {{"Wages and tips", "1", "48,215"},   {"Taxable interest", "2", "312"},
                              {"Dividends", "3", "1,050"},         {"Capital gains", "4", "250"},
                              {"Add lines 1 to 4", "5", "49,827"}, {"Adjustments", "6", "640"}};
    std::vector<std::vector<cell_at>> rows = {{{U"Line", 40}, {U"No.", -250}}};
    for (const auto& item : items)
        rows.push_back({{std::u32string(item[0], item[0] + std::strlen(item[0])), 40},
                        {std::u32string(item[1], item[1] + 1), -250},
                        {std::u32string(item[2], item[2] + std::strlen(item[2])), -355},
                        {U"00", 362}});
    // The boxes of rows [r0, r1): a whole and a cents cell each.
    const auto boxes = [](int r0, int r1) {
        std::vector<float> row_y;
        for (int r = r0; r <= r1; r++) row_y.push_back(100 + 14 * float(r) - 10);
        return drawn_grid({300, 358, 380}, row_y);
    };
    for (bool heading : {false, true}) {
        SCOPED_TRACE(heading ? "under a heading" : "alone");
        std::vector<text_line> lines = rows_of_cells(rows, heading ? 130 : 100);
        std::vector<table> drawn = {boxes(heading ? 3 : 1, heading ? 6 : 4),
                                    boxes(heading ? 6 : 4, heading ? 9 : 7)};
        if (heading) {
            for (const text_line& l :
                 rows_of_cells({{{U"Name", 40}, {U"Okafor", 200}}, {{U"Year", 40}, {U"2025", 200}}}))
                lines.push_back(l);
            table h;
            h.box = {30, 88, 390, 118};
            h.col_x = {30, 390};
            h.row_y = {88, 118};
            h.cells = {{0, 0, 1, 1, h.box, {}, 0xFFFFFFFF}};
            h.borders = {{30, 88, 390, 88, 1, 0}, {30, 118, 390, 118, 1, 0}};
            drawn.insert(drawn.begin(), h);
        }
        std::vector<table> tables = tables_from_alignment(lines, drawn, 612);
        expect_apart(tables);
        // Each line's label and its amount share a row of one table.
        for (const auto& item : items) {
            const std::u32string label(item[0], item[0] + std::strlen(item[0])),
                amount(item[2], item[2] + std::strlen(item[2]));
            const table* with = nullptr;
            for (const table& t : tables)
                if (cell_of(t, lines, label)) with = &t;
            ASSERT_NE(with, nullptr) << item[0];
            const table_cell* c = cell_of(*with, lines, amount);
            ASSERT_NE(c, nullptr) << item[2];
            EXPECT_EQ(c->row, cell_of(*with, lines, label)->row) << item[0];
        }
    }
}

// A date written in letter boxes drawn among a form's fields, on a row of
// its own, in groups a little apart (DD MM): the boxes join the table the
// fields' text makes round them (apart, both tables stood in one place and
// the writer set the boxes lower down, over the next fields), and each
// digit keeps its own box as its cell, while the fields' rows span the
// boxes' columns.
TEST(TablesFromAlignment, DateLetterBoxesAmongFieldsJoinTheirTable) {
    std::vector<text_line> lines = rows_of_cells({{{U"Surname", 40}, {U"Telephone", 200}},
                                                  {{U"Kowalski", 40}, {U"0161 555 0192", 200}},
                                                  {{U"Date of birth", 40}, {U"Email", 200}},
                                                  {},
                                                  {{U"Town or city", 40}, {U"Postcode", 200}},
                                                  {{U"Northbridge", 40}, {U"NB4 7QT", 200}}});
    // The boxes' digits sit lower than the row their labels' pitch sets.
    const std::pair<char32_t, float> digits[] = {{U'1', 40}, {U'4', 56}, {U'0', 80}, {U'3', 96}};
    for (const auto& [digit, x] : digits) lines.push_back(make_line(std::u32string(1, digit), x + 4, 147));
    const std::vector<table> tables = tables_from_alignment(
        lines, {drawn_grid({40, 56, 72}, {135, 151}), drawn_grid({80, 96, 112}, {135, 151})}, 612);
    expect_apart(tables);
    ASSERT_EQ(tables.size(), 1u);
    const table_cell* name = cell_of(tables[0], lines, U"Kowalski");
    ASSERT_NE(name, nullptr);
    EXPECT_GE(name->box.x1, 112);
    for (const auto& [digit, x] : digits) {
        SCOPED_TRACE(std::string(1, char(digit)));
        const table_cell* c = cell_of(tables[0], lines, std::u32string(1, digit));
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(c->box.x0, x, 0.5);
        EXPECT_NEAR(c->box.x1, x + 16, 0.5);
    }
}

// Rows of letter boxes, a field's label left of each, set one under
// another with a little white between them (a claim form's surname,
// forenames, insurance number): each box's cell keeps the box's own top
// and foot. Gridded from the labels' rows alone, each box reached up to
// the boxes over it, and the rows of boxes closed into one grid.
TEST(TablesFromAlignment, LetterBoxRowsKeepTheWhiteBetweenThem) {
    const char32_t* labels[] = {U"Surname", U"Forenames", U"Insurance no"};
    const std::u32string letters[] = {U"PATE", U"BRYN", U"QK48"};
    std::vector<text_line> lines;
    std::vector<table> drawn;
    for (int r = 0; r < 3; r++) {
        const float base = 100 + 22 * float(r);
        lines.push_back(make_line(U"1." + std::u32string(1, U'1' + char32_t(r)), 40, base));
        lines.push_back(make_line(labels[r], 70, base));
        for (int k = 0; k < 4; k++)
            lines.push_back(make_line(letters[r].substr(size_t(k), 1), 203 + 12 * float(k), base));
        // Each box from 10 over the baseline to 2 under it: 10 points of
        // white under it to the next row's boxes.
        drawn.push_back(drawn_grid({200, 212, 224, 236, 248}, {base - 10, base + 2}));
    }
    // The question under them answered in words in the boxes' column.
    lines.push_back(make_line(U"1.4", 40, 166));
    lines.push_back(make_line(U"Status", 70, 166));
    lines.push_back(make_line(U"Single", 200, 166));
    const std::vector<table> tables = tables_from_alignment(lines, drawn, 612);
    expect_apart(tables);
    ASSERT_EQ(tables.size(), 1u);
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(std::string(1, char(letters[r][size_t(k)])));
            const table_cell* c = cell_of(tables[0], lines, letters[r].substr(size_t(k), 1));
            ASSERT_NE(c, nullptr);
            EXPECT_NEAR(c->box.y0, 90 + 22 * float(r), 0.5);
            EXPECT_NEAR(c->box.y1, 102 + 22 * float(r), 0.5);
            EXPECT_NEAR(c->box.x0, 200 + 12 * float(k), 0.5);
        }
    const table_cell* label = cell_of(tables[0], lines, U"Forenames");
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->box.y0, 112.5);
}

// A one-line label near its cell's middle reads as centred; standing just
// right of a check box drawn in the cell, it is set left where it stands.
// A box far off, over another line or right of the label leaves it centred.
TEST(LeftBesideBoxes, ALabelBesideACheckBoxStartsWhereItStands) {
    struct case_t {
        const char* name;
        rect box;
        align expected;
    };
    // The label: 11 letters of 10 points, 55 wide, centred in a cell 100
    // wide (x 22.5 to 77.5, y 42 to 52).
    const std::vector<case_t> cases = {
        {"a check box just before it", {10, 43, 19, 52}, align::left},
        {"a box a line's height and more away", {0, 43, 9, 52}, align::centre},
        {"a box over another line", {10, 20, 19, 29}, align::centre},
        {"a box after it", {80, 43, 89, 52}, align::centre},
        {"a box out of its cell", {-12, 43, -3, 52}, align::centre},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        table t;
        t.col_x = {0, 100};
        t.row_y = {30, 60};
        table_cell cell;
        cell.box = {0, 30, 100, 60};
        cell.paragraphs = build_paragraphs({make_line(U"Private car", 22.5f, 50)}, cell.box, true);
        ASSERT_EQ(cell.paragraphs.size(), 1u);
        ASSERT_EQ(cell.paragraphs[0].alignment, align::centre);
        t.cells.push_back(std::move(cell));
        left_beside_boxes(t, {c.box});
        const paragraph& p = t.cells[0].paragraphs[0];
        EXPECT_EQ(p.alignment, c.expected);
        if (c.expected == align::left) EXPECT_FLOAT_EQ(p.left_indent, 22.5f);
    }
}

// Rules drawn over an aligned table without a full ruling (a rule along
// the top of one row, one down the left of two rows) are never lost: each
// becomes the border of the cells it runs along, or stays a drawing.
TEST(TablesFromAlignment, PartRulesOverAnAlignedTableAreKept) {
    std::string content = "BT /F1 9 Tf\n";
    const char* words[4][3] = {
        {"Alpha", "120", "3400"}, {"Beta", "75", "1200"}, {"Gamma", "9", "880"}, {"Delta", "31", "5600"}};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 3; c++)
            content += "1 0 0 1 " + std::to_string(50 + 90 * c) + " " + std::to_string(250 - 15 * r) +
                       " Tm (" + words[r][c] + ") Tj\n";
    content += "ET\n0.5 w 50 246.5 m 250 246.5 l S\n50.5 231.5 m 50.5 261.5 l S\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(content, "400 300", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const page_model& page = doc.pages[0];
    ASSERT_FALSE(page.tables.empty());
    // Page space has y down: the rules stand at 300 - y.
    const struct {
        bool horizontal;
        float pos, a, b;
    } rules[] = {{true, 53.5f, 50, 250}, {false, 50.5f, 38.5f, 68.5f}};
    for (const auto& r : rules) {
        SCOPED_TRACE(r.horizontal ? "across" : "down");
        bool shown = false;
        for (const table& t : page.tables)
            for (const segment& s : t.borders)
                shown =
                    shown ||
                    (s.horizontal() == r.horizontal && std::fabs((r.horizontal ? s.y0 : s.x0) - r.pos) < 1 &&
                     std::min(r.b, r.horizontal ? s.x1 : s.y1) - std::max(r.a, r.horizontal ? s.x0 : s.y0) >
                         0.5f * (r.b - r.a));
        for (const drawing& d : page.drawings)
            for (const shape& sh : d.shapes)
                shown = shown || (r.horizontal ? std::fabs(sh.box.cy() - r.pos) < 1 && sh.box.width() > 150
                                               : std::fabs(sh.box.cx() - r.pos) < 1 && sh.box.height() > 25);
        EXPECT_TRUE(shown) << "the rule is neither a border nor a drawing";
    }
}

// A printed web page: its navigation list down the left at its own pitch,
// a rule down between it and the article, and in the article links beside
// their descriptions, the last but one set in the middle of its
// description's two lines. The table is the article's two columns, each
// link on one row with its description; no item of the list joins it.
TEST(TablesFromAlignment, RowsBesideAListPartedByARuleDownThePage) {
    // Set in a proportional face: letters of three widths.
    auto line = [](const std::u32string& text, float x, float y) {
        text_line l = make_line(text, x, y);
        float at = x;
        for (glyph& g : l.glyphs) {
            g.box.x0 = at;
            g.box.x1 = at += std::u32string(U"()ilt ").find(g.c) != std::u32string::npos ? 3.3f
                             : g.c == U'm' || g.c == U'M'                                ? 7.8f
                                                                                         : 5.0f;
        }
        l.box.x1 = at;
        return l;
    };
    std::vector<text_line> lines;
    for (int k = 0; k < 70; k++) lines.push_back(line(U"- item", 40, 30 + 10 * float(k)));
    const struct {
        std::u32string link, text;
        float y;
    } rows[] = {{U"ESM (Development)", U"65.9 KB, Uncompressed with Comments", 300},
                {U"ESM (Production)", U"8.59 KB, Minified and Gzipped", 317},
                {U"UMD (Development)", U"68.4 KB, Uncompressed with Comments", 334},
                {U"UMD (Production)", U"7.48 KB, Minified and Gzipped", 351},
                {U"Edge ESM", U"Unreleased, use by your own", 377.5f},
                {U"Edge UMD", U"Unreleased, use if lucky", 406.5f}};
    for (const auto& r : rows) {
        lines.push_back(line(r.link, 200, r.link == U"Edge ESM" ? 384 : r.y));
        lines.push_back(line(r.text, 300, r.y));
    }
    lines.push_back(line(U"judgement and risk", 300, 390.25f));
    const std::vector<table> tables = tables_from_alignment(lines, {}, 612, {{150, 20, 150, 760}});
    ASSERT_EQ(tables.size(), 1u);
    const table& t = tables[0];
    EXPECT_EQ(t.cols(), 2);
    EXPECT_EQ(t.rows(), 6);
    EXPECT_GT(t.box.x0, 150);
    for (const auto& r : rows) {
        const table_cell *link = cell_of(t, lines, r.link), *text = cell_of(t, lines, r.text);
        ASSERT_NE(link, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(link->row, text->row) << "a link and its description on two rows";
    }
    EXPECT_EQ(cell_of(t, lines, U"judgement and risk"), cell_of(t, lines, U"Unreleased, use by your own"));
}

}  // namespace

// A report's annex table without rules, its title over it, its notes'
// heading and numbered notes under it at the same size, close enough to
// read as rows of one run, and numbered paragraphs (the number a cell gap
// from its text) over the title, or none: the notes under the table's
// widest white keep none of its columns, and the table is a table of its
// own from its heading row to its last figures.
TEST(TablesFromAlignment, NotesUnderAnAnnexTableAreNoRowsOfIt) {
    for (const bool paragraphs : {true, false}) {
        SCOPED_TRACE(paragraphs);
        std::vector<text_line> lines;
        float y = 100;
        // A paragraph's next line runs back to the margin, a note's hangs.
        auto numbered = [&](const std::u32string& number, float x, float text_x, const char32_t* first,
                            const char32_t* next) {
            lines.push_back(make_line(number, x, y));
            lines.push_back(make_line(first, text_x, y));
            lines.push_back(make_line(next, x == 40 ? 40 : text_x, y += 14));
            y += 20;
        };
        if (paragraphs) {
            numbered(U"3.2", 40, 70, U"The share of capital spending funded by partners fell from 68",
                     U"to 54 per cent, as the national budget took on a greater share.");
            numbered(U"3.3", 40, 70, U"Without a line for operation and maintenance, the gains are at",
                     U"risk within five years.");
        }
        lines.push_back(make_line(U"Annex A. Data table", 40, y += 10, 14));
        y += 22;
        std::vector<std::vector<cell_at>> table_rows = {
            {{U"District", 40},
             {U"Households", -200},
             {U"2019 (%)", -270},
             {U"2022 (%)", -340},
             {U"Spend", -400}},
            {{U"North", 40}, {U"1,104", -200}, {U"48.2", -270}, {U"63.1", -340}, {U"212", -400}},
            {{U"North-East", 40}, {U"986", -200}, {U"51.0", -270}, {U"64.3", -340}, {U"187", -400}},
            {{U"Central", 40}, {U"1,230", -200}, {U"55.4", -270}, {U"60.2", -340}, {U"240", -400}},
            {{U"Coastal", 40}, {U"892", -200}, {U"50.1", -270}, {U"52.4", -340}, {U"131", -400}},
            {{U"Total", 40}, {U"4,212", -200}, {U"51.3", -270}, {U"60.4", -340}, {U"770", -400}},
        };
        for (const text_line& l : rows_of_cells(table_rows, y)) lines.push_back(l);
        y += 14 * 6 + 18;
        lines.push_back(make_line(U"Endnotes", 40, y, 14));
        y += 18;
        numbered(U"1.", 52, 76, U"The districts were chosen on the basis of the poverty map; they",
                 U"are not a random sample of rural districts.");
        numbered(U"2.", 52, 76, U"All values converted at the average annual rate published by the",
                 U"central bank for each year.");
        numbered(U"3.", 52, 76, U"Interview notes are held by the evaluation unit and may be",
                 U"consulted on request.");
        std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        const table* annex = nullptr;
        for (const table& t : tables)
            if (cell_of(t, lines, U"770")) annex = &t;
        ASSERT_NE(annex, nullptr);
        EXPECT_EQ(annex->cols(), 5);
        const table_cell* head = cell_of(*annex, lines, U"Households");
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(annex->rows() - head->row, 6);
        EXPECT_EQ(cell_of(*annex, lines, U"1."), nullptr);
        EXPECT_EQ(cell_of(*annex, lines, U"3.2"), nullptr);
    }
}

// A fact sheet's key figures, each in its box, two rows of four, over the
// heads of the two columns below: set nearer the text they head than the
// boxes, the heads are no row of the figures' table. A row of labels
// right under the boxes, the text far below, stays one; without the boxes
// nothing tells the heads from such a row.
TEST(TablesFromAlignment, HeadsUnderARowOfBoxesAreNoRowOfTheirTable) {
    struct {
        bool boxed;
        float white_under;  // points between the heads and the text under them
        bool heads_in_table;
    } cases[] = {{true, 6, false}, {true, 40, true}, {false, 6, true}};
    const float tile_x[] = {40, 172, 304, 436};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.boxed << " " << c.white_under);
        std::vector<text_line> lines;
        std::vector<rect> boxes;
        const char32_t* figures[2][4] = {{U"66", U"420", U"1.2", U"34"}, {U"400k", U"2009", U"+16%", U"2"}};
        for (int r = 0; r < 2; r++)
            for (int k = 0; k < 4; k++) {
                const float y = 120 + 72 * float(r);
                boxes.push_back({tile_x[k], y, tile_x[k] + 120, y + 60});
                lines.push_back(make_line(figures[r][k], tile_x[k] + 40, y + 30, 20));
                lines.push_back(make_line(U"label", tile_x[k] + 40, y + 48, 8.5f));
            }
        lines.push_back(make_line(U"Who we are", 40, 278, 12));
        lines.push_back(make_line(U"Key data", 340, 278, 12));
        float y = 280.4f + c.white_under + 7.6f;
        for (int i = 0; i < 4; i++, y += 13)
            lines.push_back(
                make_line(U"We build and run solar and wind parks and sell the power", 40, y, 9.5f));
        std::vector<table> tables =
            tables_from_alignment(lines, {}, 595, {}, {}, c.boxed ? boxes : std::vector<rect>{});
        const table* figures_table = nullptr;
        for (const table& t : tables)
            if (cell_of(t, lines, U"2009")) figures_table = &t;
        ASSERT_NE(figures_table, nullptr);
        EXPECT_EQ(cell_of(*figures_table, lines, U"Who we are") != nullptr, c.heads_in_table);
        EXPECT_EQ(cell_of(*figures_table, lines, U"Key data") != nullptr, c.heads_in_table);
    }
}

// A key figure's unit on a line of its own under it ("1.2" over "GW"),
// as large, alone on its row and reaching up over the other figures'
// small labels: its cell spans the labels' row, where its column is empty,
// so that the row need not grow to hold it.
TEST(TablesFromAlignment, AFiguresTallSecondLineAloneOnItsRowSpansTheRowOverIt) {
    const float mid[] = {100, 232, 364, 495};  // each figure's box's middle
    std::vector<text_line> lines;
    auto centred = [&](const std::u32string& text, int k, float y, float size) {
        lines.push_back(make_line(text, mid[k] - float(text.size()) * size / 4, y, size));
    };
    const char32_t* figures[] = {U"66", U"420", U"1.2", U"34"};
    const char32_t* labels[] = {U"revenue", U"employees", U"", U"parks"};
    for (int k = 0; k < 4; k++) {
        centred(figures[k], k, 150, 26);
        if (*labels[k]) centred(labels[k], k, 167, 8.5f);
        centred(U"400k", k, 250, 26);
        centred(U"customers", k, 267, 8.5f);
    }
    centred(U"GW", 2, 181, 26);
    std::vector<table> tables = tables_from_alignment(lines, {}, 595);
    ASSERT_EQ(tables.size(), 1u);
    const table_cell* unit = cell_of(tables[0], lines, U"GW");
    ASSERT_NE(unit, nullptr);
    EXPECT_GE(unit->box.height(), 26);
    EXPECT_EQ(cell_of(tables[0], lines, U"revenue")->row, unit->row);
}

// A letter's foot: three offices' addresses side by side, each a block of
// lines at one pitch ending in its telephone number. The numbers read as a
// row of figures under heading lines, but they go on at the blocks' own
// pitch: each block is one cell, its wrapped sentence whole, and the cut
// at the lines' baselines leaves them so. Set apart from the lines over
// them, the numbers are a row of their own.
TEST(TablesFromAlignment, AddressBlocksSideBySideAreOneRow) {
    for (const float last_pitch : {12.0f, 24.0f}) {
        SCOPED_TRACE(last_pitch);
        const std::vector<std::vector<std::u32string>> blocks = {
            {U"Harbour Studio", U"14 Princes Square", U"Leeds LS1 1LX", U"Tel 0113 555 210"},
            {U"York Studio", U"3 Minster Yard", U"York YO1 7JD", U"Tel 01904 555 388"},
            {U"Registered office", U"Registered in England", U"as a company with", U"No. 2104477"},
        };
        std::vector<text_line> lines;
        for (size_t b = 0; b < blocks.size(); b++)
            for (size_t k = 0; k < 4; k++)
                lines.push_back(
                    make_line(blocks[b][k], 40 + 160 * float(b),
                              700 + 12 * float(std::min<size_t>(k, 2)) + (k == 3 ? last_pitch : 0)));
        std::vector<table> tables = tables_from_alignment(lines, {}, 612);
        ASSERT_EQ(tables.size(), 1u);
        split_unruled_rows(tables[0], lines);
        const table& t = tables[0];
        EXPECT_EQ(t.cols(), 3);
        const bool one_row = last_pitch == 12.0f;
        EXPECT_EQ(cell_of(t, lines, U"as a company with") == cell_of(t, lines, U"No. 2104477"), one_row);
        EXPECT_EQ(cell_of(t, lines, U"Harbour Studio") == cell_of(t, lines, U"Tel 0113 555 210"), one_row);
    }
}
