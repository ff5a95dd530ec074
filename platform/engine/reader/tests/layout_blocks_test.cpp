// The block finder on made-up boxes, and blocks side by side set as
// tables without borders.
#include "reader/layout_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "hostile_pdf.h"
#include "layout_fixtures.h"
#include "reader/reader.h"
#include "testkit/pdf.h"

using namespace reader;
using namespace reader::testing;

namespace {

// Rows of boxes 10 points high, 14 apart, from y = top; each row holds a
// box per [x0, x1) span.
std::vector<rect> rows_of(float top, int rows, const std::vector<std::pair<float, float>>& spans) {
    std::vector<rect> out;
    for (int r = 0; r < rows; r++)
        for (const auto& s : spans)
            out.push_back({s.first, top + 14.0f * float(r), s.second, top + 14.0f * float(r) + 10});
    return out;
}

// A ruled table on the grid of column bounds xs and row bounds ys, a cell
// a slot, ruled over its top.
table ruled_grid(const std::vector<float>& xs, const std::vector<float>& ys) {
    table t;
    t.col_x = xs;
    t.row_y = ys;
    t.box = {xs.front(), ys.front(), xs.back(), ys.back()};
    for (size_t r = 0; r + 1 < ys.size(); r++)
        for (size_t c = 0; c + 1 < xs.size(); c++) {
            table_cell cell;
            cell.row = int(r);
            cell.col = int(c);
            cell.box = {xs[c], ys[r], xs[c + 1], ys[r + 1]};
            t.cells.push_back(cell);
        }
    t.borders.push_back({xs.front(), ys.front(), xs.back(), ys.front(), 1, 0});
    return t;
}

std::vector<rect> operator+(std::vector<rect> a, const std::vector<rect>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FindBlocks, CutsAtWhiteSpaceThatRunsDown) {
    struct expected_group {
        size_t blocks, rows;
    };
    struct case_t {
        const char* name;
        std::vector<rect> boxes;
        std::vector<expected_group> groups;
    };
    const std::vector<case_t> cases = {
        {"two blocks side by side", rows_of(0, 5, {{0, 100}, {150, 250}}), {{2, 5}}},
        {"a title over two blocks",
         rows_of(0, 1, {{0, 250}}) + rows_of(20, 4, {{0, 100}, {150, 250}}),
         {{1, 1}, {2, 4}}},
        {"narrow blocks of any number", rows_of(0, 4, {{0, 40}, {60, 90}, {110, 200}, {220, 240}}), {{4, 4}}},
        {"one block", rows_of(0, 6, {{0, 250}}), {{1, 6}}},
        {"a gap over two rows only is no gutter", rows_of(0, 2, {{0, 100}, {150, 250}}), {{1, 2}}},
        {"blocks under a line across, then one block",
         rows_of(0, 3, {{0, 100}, {150, 250}}) + rows_of(42, 2, {{0, 250}}),
         {{2, 3}, {1, 2}}},
        {"a caption across two of three blocks stands over them",
         rows_of(0, 1, {{0, 250}}) + rows_of(20, 4, {{0, 100}, {150, 250}, {300, 400}}),
         {{1, 1}, {3, 4}}},
        {"a heading over the left block only stays in it",
         rows_of(0, 1, {{0, 100}}) + rows_of(20, 4, {{0, 100}, {150, 250}}),
         {{2, 5}}},
        {"word spaces are no gutter", rows_of(0, 4, {{0, 100}, {103, 250}}), {{1, 4}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<block_group> groups = find_blocks(c.boxes, 8.0f);
        ASSERT_EQ(groups.size(), c.groups.size());
        size_t items = 0;
        for (size_t g = 0; g < groups.size(); g++) {
            EXPECT_EQ(groups[g].blocks.size(), c.groups[g].blocks);
            EXPECT_EQ(groups[g].rows.size(), c.groups[g].rows);
            EXPECT_EQ(groups[g].gutters.size() + 1, groups[g].blocks.size());
            for (const auto& b : groups[g].blocks) items += b.size();
        }
        EXPECT_EQ(items, c.boxes.size());  // every box in one block
    }
}

// A wide white stretch across the page ends blocks: an address block's
// last lines over a table's head far below are no blocks with it.
TEST(FindBlocks, AWideWhiteStretchAcrossEndsTheBlocks) {
    const std::vector<rect> boxes =
        rows_of(0, 2, {{0, 100}, {150, 250}}) + rows_of(90, 2, {{0, 100}, {150, 250}});
    std::vector<block_group> joined = find_blocks(boxes, 8.0f);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].blocks.size(), 2u);
    std::vector<block_group> parted = find_blocks(boxes, 8.0f, 3, 40.0f);
    ASSERT_EQ(parted.size(), 1u);  // two runs of two rows: no gutter, one block
    EXPECT_EQ(parted[0].blocks.size(), 1u);
    EXPECT_EQ(parted[0].rows.size(), 4u);
}

// Lines whose boxes overlap the line over them by a sliver (set tighter
// than their face's ascent and descent) chain into one band, which parts
// no blocks; lines of a fixed-pitch face (a listing's table) are rows
// apart still. Overlapping by much, they stay one band (pieces of one row
// set a little off each other).
TEST(FindBlocks, FixedPitchLinesOverlappingBySliverAreRowsApart) {
    struct case_t {
        const char* name;
        float pitch;  // the boxes are 10 high
        bool fixed;
        size_t blocks, rows;
    };
    const std::vector<case_t> cases = {
        {"fixed-pitch, overlapping by a twentieth", 9.5f, true, 2, 5},
        {"proportional, overlapping by a twentieth", 9.5f, false, 1, 1},
        {"fixed-pitch, overlapping by two fifths", 6.0f, true, 1, 1},
        {"fixed-pitch, apart", 12.0f, true, 2, 5},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rect> boxes;
        for (int r = 0; r < 5; r++)
            for (const auto& [x0, x1] : {std::pair{0.0f, 100.0f}, std::pair{150.0f, 250.0f}})
                boxes.push_back({x0, c.pitch * float(r), x1, c.pitch * float(r) + 10});
        const std::vector<char> fixed(boxes.size(), c.fixed ? 1 : 0);
        const std::vector<block_group> groups = find_blocks(boxes, 8.0f, 3, 0, 0, 0, fixed);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].blocks.size(), c.blocks);
        EXPECT_EQ(groups[0].rows.size(), c.rows);
    }
}

TEST(FindBlocks, BlocksLeftToRight) {
    std::vector<block_group> groups = find_blocks(rows_of(0, 3, {{150, 250}, {0, 100}}), 8.0f);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].blocks.size(), 2u);
    EXPECT_GT(groups[0].gutters[0], 100.0f);
    EXPECT_LT(groups[0].gutters[0], 150.0f);
    for (int i : groups[0].blocks[0]) EXPECT_EQ(i % 2, 1);  // the boxes at x 0..100
}

// Lines of text at the spans of rows_of, 12 points apart.
std::vector<text_line> text_rows(int rows, const std::vector<std::pair<float, std::u32string>>& cells,
                                 float top = 20) {
    std::vector<text_line> out;
    for (int r = 0; r < rows; r++)
        for (const auto& c : cells) out.push_back(make_line(c.second, c.first, top + 12.0f * float(r)));
    return out;
}

// One line per entry at x, 12 points apart from `top` down.
std::vector<text_line> text_column(float x, const std::vector<std::u32string>& entries, float top = 20) {
    std::vector<text_line> out;
    for (size_t r = 0; r < entries.size(); r++)
        out.push_back(make_line(entries[r], x, top + 12.0f * float(r)));
    return out;
}

std::vector<text_line> operator+(std::vector<text_line> a, const std::vector<text_line>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Title lines on the left and labels on the right, each on rows of its
// own (the labels set between the titles); the labels turned up the page
// when `turned`.
std::vector<text_line> stepped(bool turned) {
    std::vector<text_line> out;
    for (int r = 0; r < 4; r++) {
        out.push_back(make_line(U"A title line", 0, 20 + 24.0f * float(r)));
        out.push_back(make_line(U"Label", 200, 32 + 24.0f * float(r)));
        out.back().horizontal = !turned;
    }
    return out;
}

TEST(TablesFromBlocks, WhichBlocksBecomeTables) {
    std::u32string column_text = U"running text that fills a column of the page";  // 225 points
    struct case_t {
        const char* name;
        std::vector<text_line> lines;
        std::vector<rect> others;
        int tables, cols, rows;
    };
    const std::vector<case_t> cases = {
        {"a grid of formulas", text_rows(4, {{0, U"a+b=c"}, {60, U"d+e=f"}, {120, U"g+h=i"}}), {}, 1, 3, 4},
        {"a page-wide column pair stays columns",
         text_rows(6, {{0, column_text}, {250, column_text}}),
         {},
         0,
         0,
         0},
        {"a newsletter's four columns stay columns",
         text_rows(6, {{0, column_text}, {250, column_text}, {500, column_text}, {750, column_text}}),
         {},
         0,
         0,
         0},
        {"five narrower columns stay columns",
         text_rows(6, {{0, U"running text in a column"},
                       {130, U"running text in a column"},
                       {260, U"running text in a column"},
                       {390, U"running text in a column"},
                       {520, U"running text in a column"}}),
         {},
         0,
         0,
         0},
        {"a names column beside its text", text_rows(6, {{0, U"side"}, {60, column_text}}), {}, 1, 2, 6},
        {"a column of page numbers belongs to its rows",
         text_rows(5, {{0, U"Chapter one"}, {200, U"12"}}),
         {},
         0,
         0,
         0},
        {"blocks over a picture stay",
         text_rows(4, {{0, U"a+b=c"}, {60, U"d+e=f"}, {120, U"g+h=i"}}),
         {{50, 0, 200, 60}},
         0,
         0,
         0},
        {"blocks over a panel behind all the text still are",
         text_rows(4, {{0, U"a+b=c"}, {60, U"d+e=f"}, {120, U"g+h=i"}}),
         {{-10, 0, 300, 100}},
         1,
         3,
         4},
        {"one block", text_rows(5, {{0, column_text}}), {}, 0, 0, 0},
        {"a paragraph's last line by a block under it",
         {make_line(U"a line of the paragraph that runs across", 0, 8), make_line(U"the last line", 0, 20),
          make_line(U"Place and date", 200, 32), make_line(U"(signature)", 200, 44)},
         {},
         0,
         0,
         0},
        {"numbered equations one under another",
         text_rows(3, {{60, U"x = y"}, {200, U"(4.1a)"}}),
         {},
         0,
         0,
         0},
        {"figures in parentheses with separators are cells",
         text_rows(3, {{0, U"Cash"}, {200, U"(1,234)"}}),
         {},
         1,
         2,
         3},
        {"a parenthesised word is no equation's number",
         text_rows(3, {{0, U"Cash"}, {200, U"(net)"}}),
         {},
         1,
         2,
         3},
        {"option tags over their hanging text",
         {make_line(U"-c", 36, 10), make_line(U"with -lt: sort by, and show, ctime", 72, 22),
          make_line(U"-C", 36, 40), make_line(U"list entries by columns", 72, 52), make_line(U"-f", 36, 70),
          make_line(U"list all entries in directory order", 72, 82)},
         {},
         0,
         0,
         0},
        {"options' long names beside text that wraps under itself",
         {make_line(U"--stop-list=FILE", 0, 10), make_line(U"read the words to leave out from FILE", 120, 10),
          make_line(U"one a line", 120, 22), make_line(U"-I, --ignore=PATTERN", 0, 40),
          make_line(U"do not list entries matching PATTERN", 120, 40), make_line(U"--output=PATH", 0, 58),
          make_line(U"write the index to PATH instead", 120, 58)},
         {},
         0,
         0,
         0},
        {"exit codes beside text that wraps under them",
         {make_line(U"0", 36, 10), make_line(U"if all went well and every file", 72, 10),
          make_line(U"was listed", 72, 22), make_line(U"1", 36, 40),
          make_line(U"if minor problems came up", 72, 40), make_line(U"2", 36, 58),
          make_line(U"if serious trouble came up", 72, 58)},
         {},
         0,
         0,
         0},
        {"names beside text that wraps under them are a table when a name has spaces",
         {make_line(U"New York", 0, 10), make_line(U"a city on the coast of the east", 72, 10),
          make_line(U"with a harbour", 72, 22), make_line(U"Boston", 0, 40),
          make_line(U"a city north of it", 72, 40), make_line(U"Denver", 0, 58),
          make_line(U"a city in the mountains", 72, 58)},
         {},
         1,
         2,
         1},
        {"an index's narrow columns that read on in alphabetical order stay columns",
         text_column(0, {U"alpha, 3", U"anchor, 12", U"beacon, 4", U"bells, 7", U"cargo, 9", U"customs, 2"}) +
             text_column(150,
                         {U"docks, 5", U"dusk, 8", U"harbour, 1", U"keel, 6", U"mast, 10", U"rigging, 11"}),
         {},
         0,
         0,
         0},
        {"narrow columns that do not sort on from one to the next are a table",
         text_column(0, {U"docks, 5", U"dusk, 8", U"harbour, 1", U"keel, 6", U"mast, 10", U"rigging, 11"}) +
             text_column(150,
                         {U"alpha, 3", U"anchor, 12", U"beacon, 4", U"bells, 7", U"cargo, 9", U"customs, 2"}),
         {},
         1,
         2,
         6},
        {"a title block beside labels stepped down its side", stepped(false), {}, 1, 2, 1},
        {"stepped labels turned up the page keep their place", stepped(true), {}, 0, 0, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = c.lines;
        std::vector<table> tables = tables_from_blocks(lines, c.others);
        ASSERT_EQ(int(tables.size()), c.tables);
        if (tables.empty()) {
            EXPECT_EQ(lines.size(), c.lines.size());  // every line left for the page's flow
            continue;
        }
        EXPECT_EQ(tables[0].cols(), c.cols);
        EXPECT_EQ(tables[0].rows(), c.rows);
        EXPECT_TRUE(tables[0].borders.empty());
        EXPECT_TRUE(lines.empty());
        size_t paragraphs = 0;
        for (const table_cell& cell : tables[0].cells) paragraphs += cell.paragraphs.size();
        EXPECT_GT(paragraphs, 0u);
    }
}

// A usage text's options in a fixed-pitch face: each tag and its text
// apart by a run of spaces. They are no table: each row is one line again,
// its white kept as the spaces that set it. The same rows in a
// proportional face are a table of two columns. So are a dump's rows.
TEST(TablesFromBlocks, FixedPitchRowsAreLinesWithTheirSpaces) {
    auto options = [](bool fixed) {
        std::vector<text_line> lines;
        const std::vector<std::pair<std::u32string, std::u32string>> rows = {
            {U"-c, --check", U"checks the syntax only"},
            {U"-o, --output=FILE", U"output file"},
            {U"-h, --help", U"display this help and exit"},
        };
        for (size_t r = 0; r < rows.size(); r++) {
            const float y = 100 + 12 * float(r);
            for (text_line l : {make_line(rows[r].first, 40, y), make_line(rows[r].second, 150, y)}) {
                l.fixed_pitch = fixed;
                lines.push_back(fixed ? l : proportional(l));
            }
        }
        return lines;
    };
    std::vector<text_line> lines = options(true);
    EXPECT_TRUE(tables_from_blocks(lines, {}).empty());
    ASSERT_EQ(lines.size(), 3u);
    // "-c, --check" ends at 95, its text starts at 150: eleven advances.
    EXPECT_EQ(ascii(lines[0].glyphs), "-c, --check           checks the syntax only");
    EXPECT_EQ(ascii(lines[1].glyphs), "-o, --output=FILE     output file");
    EXPECT_NEAR(lines[2].box.x0, 40, 0.01);
    EXPECT_NEAR(lines[2].box.x1, 150 + 26 * 5, 0.01);
    lines = options(false);
    std::vector<table> tables = tables_from_blocks(lines, {});
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cols(), 2);
    // A dump's offsets and bytes, a column of figures only, are its rows'
    // own too.
    lines.clear();
    for (int r = 0; r < 3; r++) {
        const float y = 100 + 12 * float(r);
        for (text_line l :
             {make_line(U"0000002" + std::u32string(1, U'0' + char32_t(r)), 40, y),
              make_line(U"00 05 64 69 66 66 09 0a", 100, y), make_line(U"|..diff..|", 250, y)}) {
            l.fixed_pitch = true;
            lines.push_back(l);
        }
    }
    EXPECT_TRUE(tables_from_blocks(lines, {}).empty());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(ascii(lines[0].glyphs), "00000020    00 05 64 69 66 66 09 0a       |..diff..|");
}

// Notes labelled with a word and their number ("NOTE 1"), each beside its
// one line of text, then a caption under the text alone: a list whose tags
// hang before their text, no table; each tag goes on its text's row at a
// tab. A label of two words is a table's name ("New York" in the table
// above).
TEST(TablesFromBlocks, NumberedTagsBesideTheirTextGoOnTheirRows) {
    const struct {
        const char* name;
        std::u32string first, second;  // the two tags
        size_t tables;
        std::vector<std::string> rows;  // the lines left, for no table
    } cases[] = {
        {"notes",
         U"NOTE 1",
         U"NOTE 2",
         0,
         {"NOTE 1\tpreferred for all metal parts", "NOTE 2\ta label is fine"}},
        {"steps",
         U"Step 9",
         U"Step 10",
         0,
         {"Step 9\tpreferred for all metal parts", "Step 10\ta label is fine"}},
        {"names of two words", U"Red Sea", U"Dead Sea", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(c.first, 40, 100),
                                        make_line(U"preferred for all metal parts", 100, 100),
                                        make_line(c.second, 40, 114), make_line(U"a label is fine", 100, 114),
                                        make_line(U"Table 1 Marks", 200, 130)};
        const std::vector<table> tables = tables_from_blocks(lines, {});
        ASSERT_EQ(tables.size(), c.tables);
        if (c.tables) continue;
        ASSERT_EQ(lines.size(), c.rows.size() + 1);
        for (size_t r = 0; r < c.rows.size(); r++) EXPECT_EQ(ascii(lines[r].glyphs), c.rows[r]);
    }
}

// A manual's section name over its options: out at the left of them, or
// flush with them over options each level with its one line of text, it
// stays in the flow over them. Options each on one line are a table of a
// row each, one text a cell (kept in the left block, the name left the
// rows no grid, and the texts ran into one paragraph); options whose
// texts wrap under themselves flow as hanging paragraphs.
TEST(TablesFromBlocks, AManualsSectionNameOverItsOptionsStaysInTheFlow) {
    const struct {
        const char* name;
        std::u32string heading;
        float x;
        bool wraps;
        size_t rows;  // of the table, 0 for none
    } cases[] = {
        {"out at the left", U"OPTIONS", 62, false, 3},
        {"flush with the options", U"Options:", 96, false, 3},
        {"over texts that wrap", U"OPTIONS", 62, true, 0},
    };
    const std::u32string text = U"Print each file as it is sent; give twice to print each block.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(c.heading, c.x, 100, 11)};
        float y = 118;
        for (const char32_t* tag : {U"-n", U"-v", U"-q"}) {
            lines.push_back(make_line(tag, 96, y, 11));
            lines.push_back(make_line(text, 159, y, 11));
            if (c.wraps && tag[1] != U'q') {
                y += 12.5f;
                lines.push_back(make_line(text, 159, y, 11));
            }
            y += 16.5f;
        }
        const size_t n = lines.size();
        const std::vector<table> tables = tables_from_blocks(lines, {});
        if (!c.rows) {
            EXPECT_TRUE(tables.empty());
            EXPECT_EQ(lines.size(), n);
            continue;
        }
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].cols(), 2);
        EXPECT_EQ(size_t(tables[0].rows()), c.rows);
        for (const table_cell& cell : tables[0].cells) EXPECT_EQ(cell.paragraphs.size(), 1u);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text(), c.heading);
    }
}

// A script's speeches beside the names of the two who speak in turn, a
// speech wrapping under itself: no table (however long a name), each name
// on its speech's row at a tab.
TEST(TablesFromBlocks, SpeakersNamesGoOnTheirSpeechesRows) {
    std::vector<text_line> lines = {make_line(U"MARGARET", 0, 10),
                                    make_line(U"You will have left the gate open", 72, 10),
                                    make_line(U"Again, as you always do", 72, 22),
                                    make_line(U"THOMAS", 0, 40),
                                    make_line(U"I closed the gate myself", 72, 40),
                                    make_line(U"MARGARET", 0, 58),
                                    make_line(U"Then the latch is broken", 72, 58),
                                    make_line(U"THOMAS", 0, 76),
                                    make_line(U"It was never much good", 72, 76)};
    EXPECT_TRUE(tables_from_blocks(lines, {}).empty());
    std::vector<std::string> texts;
    for (const text_line& l : lines) texts.push_back(ascii(l.glyphs));
    for (const char* row : {"MARGARET\tYou will have left the gate open", "THOMAS\tI closed the gate myself"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), row), texts.end()) << row;
}

// A transcript's turns: each speaker's name over the time, beside the
// speech, under the end of a speech run on from the page before. Each
// turn is a row of its own, the name and time in one cell beside the
// whole speech; the run-on text stays in the flow. Stacks of unlike
// height are no turns.
TEST(TablesFromBlocks, TranscriptTurnsAreRowsOfNameAndTimeBesideTheSpeech) {
    struct case_t {
        const char* name;
        bool second_time;  // the second stack holds its time too
        size_t rows;       // of the table, 0: none set as turns
    };
    for (const case_t& c : std::vector<case_t>{{"turns", true, 2}, {"stacks of unlike height", false, 0}}) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"were always fixing what they could not replace", 140, 70),
                                        make_line(U"and so we stayed on there", 140, 82)};
        for (float y : {104.0f, 154.0f}) {
            lines.push_back(make_line(y < 150 ? U"INTERVIEWER" : U"HOLLIS", 40, y));
            if (y < 150 || c.second_time) {
                text_line time = make_line(U"[00:04:05]", 40, y + 12, 9);
                for (glyph& g : time.glyphs) g.font = 1;  // set in a face of its own
                lines.push_back(time);
            }
            lines.push_back(make_line(U"What do you miss most about the", 140, y));
            lines.push_back(make_line(U"old town when you think of it", 140, y + 12));
            lines.push_back(make_line(U"now after all of these years", 140, y + 24));
        }
        const std::vector<table> tables = tables_from_blocks(lines, {});
        if (c.rows == 0) {
            EXPECT_TRUE(tables.empty() || tables[0].row_y.size() != 3);
            continue;
        }
        ASSERT_EQ(tables.size(), 1u);
        const table& t = tables[0];
        ASSERT_EQ(t.row_y.size(), c.rows + 1);
        ASSERT_EQ(t.cells.size(), 4u);
        EXPECT_EQ(t.cells[0].paragraphs.size(), 2u);  // the name, the time
        ASSERT_EQ(t.cells[1].paragraphs.size(), 1u);
        EXPECT_EQ(t.cells[1].paragraphs[0].lines.size(), 3u);
        EXPECT_GE(t.cells[1].box.x0, 140 - 0.5f);  // the speech keeps its own measure
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(ascii(lines[0].glyphs), "were always fixing what they could not replace");
    }
}

// Rows in a fixed-pitch face set tighter than their boxes are high (each
// overlaps the one over it): cells of a word or two (a table set with
// spaces) make one line a row, their white kept as spaces; running text in
// blocks side by side (typewritten columns) is left for the page's flow.
TEST(TablesFromBlocks, TightFixedPitchRowsOfCellsAreLinesWithTheirSpaces) {
    struct case_t {
        const char* name;
        std::u32string left, right;
        bool joined;
    };
    const std::vector<case_t> cases = {
        {"cells", U"-1", U"1200k", true},
        {"running text", U"left column words", U"right side of the page", false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        for (int r = 0; r < 4; r++)
            for (text_line l : {make_line(c.left, 40, 100 + 9.6f * float(r)),
                                make_line(c.right, 200, 100 + 9.6f * float(r))}) {
                l.fixed_pitch = true;
                lines.push_back(l);
            }
        EXPECT_TRUE(tables_from_blocks(lines, {}).empty());
        ASSERT_EQ(lines.size(), c.joined ? 4u : 8u);
        if (c.joined) EXPECT_EQ(ascii(lines[0].glyphs), "-1                              1200k");
    }
}

// Two columns of two lines under their heading at the foot of a page's
// text, every line filling its column: the page's columns, which its end
// cuts short (a section of columns opening low on the page), not blocks.
// Where the last column's text ends on the page (a short last line), two
// short blocks side by side still are a table.
TEST(TablesFromBlocks, ColumnsThePagesEndCutsShort) {
    const std::u32string column_text = U"running text that fills a column of the page";  // 225 points
    for (const bool ends : {false, true}) {
        SCOPED_TRACE(ends);
        std::vector<text_line> lines =
            text_rows(8, {{0, column_text + U"  " + column_text}}) + text_rows(1, {{0, U"A heading"}}, 118) +
            text_rows(1, {{0, column_text}, {250, column_text}}, 130) +
            text_rows(1, {{0, column_text}, {250, ends ? U"the end." : column_text}}, 142);
        const size_t all = lines.size();
        const std::vector<table> tables = tables_from_blocks(lines, {});
        ASSERT_EQ(tables.size(), ends ? 1u : 0u);
        EXPECT_EQ(lines.size() == all, !ends);  // the columns' lines all left for the page's flow
    }
}

// In the left one of a page's two columns, two blocks of lines under a
// figure that spans them (bullets under a chart): the page's columns stay,
// the blocks inside the left one stand side by side, left block first.
TEST(TablesFromBlocks, BlocksSideBySideInOneOfThePagesColumns) {
    std::vector<text_line> lines = text_rows(30, {{300, U"running text that fills a column of the page"}});
    const std::vector<text_line> left = text_rows(12, {{0, U"the left bullets"}}, 210);
    const std::vector<text_line> right = text_rows(8, {{150, U"the right bullets"}}, 210);
    lines.insert(lines.end(), left.begin(), left.end());
    lines.insert(lines.end(), right.begin(), right.end());
    const std::vector<rect> figure = {{0, 10, 270, 190}};
    std::vector<table> tables = tables_from_blocks(lines, figure);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(lines.size(), 30u);  // the page's right column
    const table& t = tables[0];
    EXPECT_EQ(t.cols(), 2);
    EXPECT_EQ(t.rows(), 1);
    ASSERT_EQ(t.cells.size(), 2u);
    EXPECT_LT(t.cells[0].box.x1, 150.0f);
    size_t held[2] = {0, 0};
    for (size_t c = 0; c < 2; c++)
        for (const paragraph& p : t.cells[c].paragraphs) held[c] += p.lines.size();
    EXPECT_EQ(held[0], 12u);
    EXPECT_EQ(held[1], 8u);
}

// Blocks side by side a narrow gutter apart in one of the page's columns
// (a front page's lead story in columns beside its side story), a rule
// down the gutter or not (a newspaper's column rule): the rule parts them
// as the white does. In the cut it split the gutter into two strips too
// narrow for one, and the blocks read as one text, each line at its
// column's indent.
TEST(TablesFromBlocks, AColumnRulePartsBlocksAsTheWhiteDoes) {
    for (const bool ruled : {false, true}) {
        SCOPED_TRACE(ruled ? "a rule down the gutter" : "white only");
        std::vector<text_line> lines =
            text_rows(30, {{300, U"running text that fills a column of the page"}});
        const std::vector<text_line> left = text_rows(12, {{0, U"the left column"}}, 210);
        const std::vector<text_line> right = text_rows(12, {{86, U"the right column"}}, 210);
        lines.insert(lines.end(), left.begin(), left.end());
        lines.insert(lines.end(), right.begin(), right.end());
        const std::vector<rect> rules =
            ruled ? std::vector<rect>{{80.5f, 200, 81, 345}} : std::vector<rect>{};
        const std::vector<table> tables = tables_from_blocks(lines, {{0, 10, 270, 190}}, rules);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].cols(), 2);
        EXPECT_EQ(lines.size(), 30u);
    }
}

// A flyer's grid of boxed notes, two cards a row: text of full lines in
// two blocks of one width reads as the page's columns, but in cards side
// by side it is the cards' own, blocks side by side that keep their
// places.
TEST(TablesFromBlocks, TextInCardsSideBySideIsNoPageColumns) {
    const std::vector<text_line> text =
        text_rows(3, {{0, U"running text that fills a card"}, {260, U"running text that fills a card"}}, 20) +
        text_rows(3, {{0, U"running text that fills a card"}, {260, U"running text that fills a card"}}, 80);
    const std::vector<rect> cards = {
        {-5, 5, 160, 55}, {255, 5, 420, 55}, {-5, 65, 160, 115}, {255, 65, 420, 115}};
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "in cards" : "bare");
        std::vector<text_line> lines = text;
        const std::vector<table> tables =
            tables_from_blocks(lines, {}, {}, nullptr, framed ? cards : std::vector<rect>{});
        EXPECT_EQ(tables.size(), framed ? 1u : 0u);
        EXPECT_EQ(lines.size(), framed ? 0u : text.size());
    }
}

// Outlines round text are cards where another stands level beside them;
// one alone, one over another, an empty one, one of another height or one
// inside another are not.
TEST(CardFrames, OutlinesLevelSideBySideRoundText) {
    const std::vector<text_line> lines = {make_line(U"note", 10, 30), make_line(U"note", 210, 30),
                                          make_line(U"note", 10, 130), make_line(U"note", 410, 30)};
    struct case_t {
        const char* name;
        std::vector<rect> frames;
        size_t cards;
    };
    const std::vector<case_t> cases = {
        {"two side by side", {{0, 10, 150, 60}, {200, 10, 350, 60}}, 2},
        {"one alone", {{0, 10, 150, 60}}, 0},
        {"one over another", {{0, 10, 150, 60}, {0, 110, 150, 160}}, 0},
        {"beside an empty one", {{0, 10, 150, 60}, {600, 10, 750, 60}}, 0},
        {"beside one twice as high", {{0, 10, 150, 60}, {200, 10, 350, 110}}, 0},
        {"one inside another", {{0, 10, 150, 60}, {5, 15, 100, 55}}, 0},
        {"three in a row", {{0, 10, 150, 60}, {200, 10, 350, 60}, {400, 12, 550, 61}}, 3},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(card_frames(c.frames, lines).size(), c.cards);
    }
}

// A form's signature lines, each over its label: the lines become the top
// borders of the labels' cells, so each label stays under its line
// wherever the flow sets them. The cells end where the lines do, with an
// empty one between. Small print over them whose last line is short keeps
// that line; with no text over them the lines and labels alone (two bands,
// too few for blocks) still make the table.
TEST(TablesFromBlocks, SignatureLinesHeadTheirLabelsCells) {
    const text_line across = make_line(U"small print that runs across the width of both lines", 0, 8);
    struct case_t {
        const char* name;
        std::vector<text_line> above;
    };
    const std::vector<case_t> cases = {
        {"under small print whose last line is short", {across, make_line(U"its last line", 0, 20)}},
        {"under small print of full lines",
         {across, make_line(U"small print that runs across both lines", 0, 20)}},
        {"alone", {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = c.above;
        lines.push_back(make_line(U"Place and date", 0, 52));
        lines.push_back(make_line(U"Signature", 180, 52));
        const std::vector<rect> rules = {{0, 40, 90, 40.75f}, {180, 40, 270, 40.75f}};
        std::vector<table> tables = tables_from_blocks(lines, {}, rules);
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_EQ(lines.size(), c.above.size());  // the small print stays whole
        const table& t = tables[0];
        EXPECT_EQ(t.rows(), 1);
        ASSERT_EQ(t.cols(), 3);
        EXPECT_FLOAT_EQ(t.box.y0, 40.375f);
        const float edges[] = {0, 90, 180, 270};
        for (size_t k = 0; k < 4; k++) EXPECT_FLOAT_EQ(t.col_x[k], edges[k]);
        ASSERT_EQ(t.borders.size(), 2u);
        for (size_t k = 0; k < 2; k++) {
            EXPECT_FLOAT_EQ(t.borders[k].y0, 40.375f);
            EXPECT_FLOAT_EQ(t.borders[k].x0, rules[k].x0);
            EXPECT_FLOAT_EQ(t.borders[k].x1, rules[k].x1);
        }
        ASSERT_EQ(t.cells.size(), 3u);
        EXPECT_EQ(t.cells[0].paragraphs.size(), 1u);
        EXPECT_TRUE(t.cells[1].paragraphs.empty());
        EXPECT_EQ(t.cells[2].paragraphs.size(), 1u);
    }
}

// Two parties' signature blocks side by side (a contract's signature
// page): each a heading, a line to sign on with room over it, and name,
// title and date lines under it. The buyer's heading wraps, so its line
// and labels stand a row lower than the seller's, and the blocks run down
// a good share of the page's text. They still stand side by side, one
// cell each of a row; read as the page's columns, the buyer's block came
// after the whole of the seller's. Rules right under headings (a menu's
// sections in two columns) leave such blocks the page's columns.
TEST(TablesFromBlocks, SignatureBlocksSideBySideStayBesideEachOther) {
    auto text_at = [](float x, float top, const std::string& text) {
        return "BT /F1 10 Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(792 - top) + " Tm (" +
               text + ") Tj ET ";
    };
    auto rule = [](float x0, float x1, float top) {
        return std::to_string(x0) + " " + std::to_string(792 - top) + " m " + std::to_string(x1) + " " +
               std::to_string(792 - top) + " l S ";
    };
    std::string text = "0.75 w ";
    for (int i = 0; i < 4; i++)
        text += text_at(72, 80 + 14 * float(i),
                        "In witness whereof the parties have executed this agreement as of the date above");
    text += text_at(72, 200, "SELLER:") + text_at(72, 214, "RIVERSTONE ANALYTICS") +
            text_at(72, 282, "Name: Helena Marchetti") + text_at(72, 295, "Title: Chief Executive Officer") +
            text_at(72, 320, "Date: ____________");
    text += text_at(330, 200, "BUYER:") + text_at(330, 214, "QUANTUM HARBOR HOLDINGS") +
            text_at(330, 228, "LLC") + text_at(330, 296, "Name: Devendra Rao") +
            text_at(330, 309, "Title: Managing Member") + text_at(330, 334, "Date: ____________");
    struct case_t {
        const char* name;
        std::string rules;
        bool beside;  // the blocks one cell each of a row
    };
    const case_t cases[] = {
        {"lines to sign on", rule(72, 282, 270) + rule(330, 540, 284), true},
        {"rules under the headings", rule(72, 282, 204) + rule(330, 540, 204), false},
    };
    auto cell_text = [](const table_cell& c) {
        std::string s;
        for (const paragraph& p : c.paragraphs)
            for (const text_line& l : p.lines) s += ascii(l.glyphs) + "\n";
        return s;
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(text + c.rules, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const table* both = nullptr;
        for (const table& t : doc.pages[0].tables)
            for (const table_cell& cell : t.cells)
                if (cell_text(cell).find("BUYER:") != std::string::npos) both = &t;
        if (!c.beside) {
            EXPECT_EQ(both, nullptr);
            continue;
        }
        ASSERT_NE(both, nullptr);
        ASSERT_EQ(both->cells.size(), 2u);
        EXPECT_EQ(both->cells[0].row, both->cells[1].row);
        const std::string seller = cell_text(both->cells[0]), buyer = cell_text(both->cells[1]);
        for (const char* line : {"SELLER:", "Name: Helena Marchetti\n", "Title: Chief Executive Officer"})
            EXPECT_NE(seller.find(line), std::string::npos) << line << "\n" << seller;
        for (const char* line : {"BUYER:", "Name: Devendra Rao\n", "Title: Managing Member"})
            EXPECT_NE(buyer.find(line), std::string::npos) << line << "\n" << buyer;
        EXPECT_EQ(seller.find("BUYER"), std::string::npos) << seller;
    }
}

// Two signatures side by side under a note across the page, each a name
// over a title: the right block's name ends short of the note's edge by
// far more than its title's first word, so it was ended there, though
// the block's own width (its title's) leaves no room for that word.
TEST(TablesFromBlocks, ASignaturesNameOverItsTitleInTheLastBlock) {
    std::vector<text_line> lines = {
        make_line(
            U"The financial statements were approved by the Board of Directors and signed on its behalf", 0,
            8),
        make_line(U"M. J. Harrowgate", 0, 52),
        make_line(U"Chief Executive Officer", 0, 64),
        make_line(U"S. Okonkwo-Reid", 250, 52),
        make_line(U"Comptroller General", 250, 64),
        make_line(U"Company registration number 04417920", 0, 100)};
    const std::vector<table> tables = tables_from_blocks(lines, {});
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].cells.size(), 2u);
    for (const table_cell& c : tables[0].cells) EXPECT_EQ(c.paragraphs.size(), 2u) << c.col;
}

// A lone line to sign on at the right with its label under it heads the
// label's cell too; a rule at the text's left edge over a short line (a
// note's separator) and a short rule over a page's number stay drawings.
TEST(TablesFromBlocks, ALoneSignatureLineHeadsItsLabel) {
    struct case_t {
        const char* name;
        rect rule;
        text_line label;
        bool table;
    };
    const std::vector<case_t> cases = {
        {"a signature line at the right", {200, 40, 320, 40.75f}, make_line(U"Signature", 230, 52), true},
        {"a rule at the left edge", {0, 40, 120, 40.75f}, make_line(U"1 A note.", 0, 52), false},
        {"a short rule over a page number", {130, 40, 170, 40.75f}, make_line(U"A-3", 140, 52), false},
        {"a line over a number", {200, 40, 320, 40.75f}, make_line(U"12", 255, 52), false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"the text that runs across the page over the line", 0, 8),
                                        c.label};
        std::vector<table> tables = tables_from_blocks(lines, {}, {c.rule});
        ASSERT_EQ(tables.size(), c.table ? 1u : 0u);
        if (!c.table) continue;
        EXPECT_EQ(lines.size(), 1u);
        const table& t = tables[0];
        EXPECT_EQ(t.cols(), 1);
        EXPECT_EQ(t.rows(), 1);
        EXPECT_FLOAT_EQ(t.box.x0, c.rule.x0);
        EXPECT_FLOAT_EQ(t.box.x1, c.rule.x1);
        ASSERT_EQ(t.borders.size(), 1u);
        EXPECT_FLOAT_EQ(t.borders[0].y0, c.rule.cy());
    }
}

// A pull quote between two rules across the page: its lines run on under
// the top rule as one paragraph's do, and are no signature line's label;
// none of them stands in a cell apart from the rest.
TEST(TablesFromBlocks, AQuoteRunningOnUnderARuleIsNoLabel) {
    std::vector<text_line> lines = {make_line(U"the text that runs across the page over the line", 0, 8),
                                    make_line(U"A river is never the same twice, and", 60, 52),
                                    make_line(U"neither is the town beside it", 80, 62.5f)};
    const std::vector<rect> rules = {{40, 40, 300, 40.75f}, {40, 72, 300, 72.75f}};
    std::vector<table> tables = tables_from_blocks(lines, {}, rules);
    EXPECT_TRUE(tables.empty());
    EXPECT_EQ(lines.size(), 3u);
}

// A grid's last column gets room past its text as the others have (half a
// gutter, at most a line's height): its lines must not wrap in a face a
// little wider than the page's.
TEST(TablesFromBlocks, TheLastColumnHasRoomPastItsText) {
    // Three columns of 25-point formulas 60 apart: 35-point gutters, lines
    // 10 points high, so the room is the line's height.
    std::vector<text_line> lines = text_rows(4, {{0, U"a+b=c"}, {60, U"d+e=f"}, {120, U"g+h=i"}});
    std::vector<table> tables = tables_from_blocks(lines, {});
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].col_x.size(), 4u);
    EXPECT_FLOAT_EQ(tables[0].col_x[0], 0);
    EXPECT_FLOAT_EQ(tables[0].col_x[3], 155);
    EXPECT_FLOAT_EQ(tables[0].box.x1, 155);
    for (const table_cell& c : tables[0].cells) EXPECT_LE(c.box.x1, 155) << c.col;
}

// A recipe's ingredients beside its wider method, whose tip stands on a
// filled panel under the steps: the panel is the tip's ground, so the two
// blocks still stand side by side as cells of one table, a bar along its
// side or not. The same box as a figure (no fill of its own, or a chart's
// panel with its bars on it) leaves them to the page's flow.
TEST(TablesFromBlocks, APanelBehindABlocksOwnTextKeepsItBesideTheNext) {
    const std::u32string step = U"stir the onions gently until they are soft and golden all over";
    const rect panel = {194, 190, 516, 222};
    const struct {
        const char* name;
        std::vector<rect> fills;
        bool table;
    } cases[] = {
        {"a filled panel", {panel}, true},
        {"a filled panel with a bar at its left", {panel, {194, 190, 197, 222}}, true},
        {"a figure", {}, false},
        {"a chart's panel", {panel, {300, 200, 310, 220}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines =
            text_column(40,
                        {U"2 onions", U"1 tbsp oil", U"2 garlic cloves", U"1 tsp cumin", U"salt", U"pepper",
                         U"1 litre stock", U"150 ml cream", U"pumpkin seeds"},
                        100);
        for (int r = 0; r < 6; r++) lines.push_back(make_line(step, 200, 100 + 12.0f * float(r)));
        for (int r = 0; r < 2; r++) lines.push_back(make_line(step, 200, 204 + 12.0f * float(r)));
        const size_t all = lines.size();
        const std::vector<table> tables = tables_from_blocks(lines, {panel}, {}, nullptr, {}, c.fills);
        if (!c.table) {
            EXPECT_TRUE(tables.empty());
            EXPECT_EQ(lines.size(), all);
            continue;
        }
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].cols(), 2);
        EXPECT_TRUE(lines.empty());
        ASSERT_EQ(tables[0].cells.size(), 2u);
        EXPECT_EQ(tables[0].cells[0].paragraphs.size(), 9u);  // the ingredients, none beside the tip
    }
    // The tip under the ingredients instead, its panel as wide as their
    // heading's underline, which reaches past their lines.
    std::vector<text_line> lines = {make_line(U"Ingredients", 40, 84)};
    for (const text_line& l :
         text_column(40, {U"2 onions", U"1 tbsp oil", U"2 garlic cloves", U"1 tsp cumin"}, 100))
        lines.push_back(l);
    for (int r = 0; r < 2; r++)
        lines.push_back(make_line(U"keeps for a month when frozen", 40, 160 + 12.0f * float(r)));
    lines.push_back(make_line(U"Method", 240, 84));
    for (int r = 0; r < 6; r++) lines.push_back(make_line(step, 240, 100 + 12.0f * float(r)));
    const rect tip = {34, 146, 204, 178};
    const std::vector<table> tables =
        tables_from_blocks(lines, {tip}, {{40, 87, 204, 88}, {240, 87, 550, 88}}, nullptr, {}, {tip});
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cols(), 2);
    EXPECT_TRUE(lines.empty());
}

// A statement's head: an address on the left beside a boxed summary of
// five ruled rows whose top stands over the address's first line. Each
// line of the address shares its height with a row, yet the two stand
// side by side: one table holds the address and the summary's cells.
TEST(TablesFromBlocks, AnAddressBesideABoxedSummaryStandsBesideIt) {
    const table summary = ruled_grid({300, 400, 500}, {120, 135, 150, 165, 180, 195});
    std::vector<text_line> lines;
    for (const auto& [text, base] : std::vector<std::pair<const char32_t*, float>>{
             {U"Ms Jane Example", 131}, {U"14 Orchard Lane", 144}, {U"Little Haven", 157}, {U"LH4 9ZP", 170}})
        lines.push_back(make_line(text, 30, base));
    lines.push_back(make_line(U"Registered office", 30, 700));
    std::vector<table> ruled = {summary};
    std::vector<table> tables = tables_from_blocks(lines, {}, {}, &ruled);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_TRUE(ruled.empty());
    EXPECT_EQ(lines.size(), 1u);  // the foot
    ASSERT_FALSE(tables[0].cells.empty());
    EXPECT_EQ(tables[0].cells[0].paragraphs.size(), 4u);  // the address, beside the summary's rows
    EXPECT_EQ(tables[0].cells.size(), 12u);               // with the white between them
}

// A letter's address beside its reference lines: the letterhead's
// address line over them and the salutation under them, each set off by a
// line's white or more, run across the page and stay out of the table,
// which holds only what stands side by side. Set close to the address,
// or as far from it as its own lines stand apart, they are its lines.
TEST(TablesFromBlocks, LinesOverAndUnderBlocksSideBySideStayOut) {
    struct {
        const char* name;
        float head, greeting;  // baselines of the letterhead's line and the salutation
        float pitch;           // of the address's lines
        size_t left, address;  // lines left out of the table; lines in the address's cell
    } cases[] = {
        {"set off over and under", 90, 205, 13, 3, 4},
        {"set off over, close under", 90, 184, 13, 2, 5},
        {"close over and under", 118, 184, 13, 1, 6},
        {"under as far as the address's lines stand apart", 90, 219, 22, 2, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        lines.push_back(make_line(U"41 Bridge Street, Norwich", 30, c.head));
        float base = 131;
        for (const char32_t* text : {U"Mr Thomas Whitby", U"7 Orchard Close", U"Wymondham", U"NR18 0QT"}) {
            lines.push_back(make_line(text, 30, base));
            base += c.pitch;
        }
        lines.push_back(make_line(U"Dear Mr Whitby,", 30, c.greeting));
        lines.push_back(make_line(U"Registered office", 30, 700));
        std::vector<table> ruled = {ruled_grid({300, 380, 500}, {120, 135, 150, 165, 180})};
        std::vector<table> tables = tables_from_blocks(lines, {}, {}, &ruled);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(lines.size(), c.left);
        ASSERT_FALSE(tables[0].cells.empty());
        size_t address = 0;
        for (const paragraph& p : tables[0].cells[0].paragraphs) address += p.lines.size();
        EXPECT_EQ(address, c.address);
    }
}

// A datasheet's two ruled tables side by side, each under its heading, on
// a short page and one of them striped (its stripes drawings inside it):
// one table holds both blocks side by side, not the page's two columns.
TEST(TablesFromBlocks, TwoRuledTablesSideBySideUnderTheirHeadings) {
    auto ruled_at = [](float x0) {
        return ruled_grid({x0, x0 + 120, x0 + 250}, {250, 268, 286, 304, 322, 340});
    };
    std::vector<table> ruled = {ruled_at(30), ruled_at(310)};
    std::vector<text_line> lines = {make_line(U"Hydraulic data", 30, 240),
                                    make_line(U"Electrical data", 310, 240),
                                    make_line(U"Specifications may change", 30, 420)};
    const std::vector<rect> stripes = {{30, 268, 280, 286}, {30, 304, 280, 322}};
    std::vector<table> tables = tables_from_blocks(lines, stripes, {}, &ruled);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_TRUE(ruled.empty());
    EXPECT_EQ(lines.size(), 1u);  // the note under them
}

// A payslip's earnings and deductions: two ruled tables under their
// headings, a few points apart, stand side by side in one table however
// narrow the white between them, down to a sliver; text as close to a
// table or to other text is no block of its own.
TEST(TablesFromBlocks, RuledTablesAFewPointsApartStaySideBySide) {
    struct Case {
        const char* what;
        float gap;          // white between the left table and what stands right of it
        bool right_ruled;   // a second ruled table, or lines of text
        bool left_ruled;    // a ruled table on the left, or lines of text
        size_t tables;      // tables of blocks made
        size_t ruled_left;  // ruled tables left as they were
    };
    const Case cases[] = {
        {"two tables 6 points apart", 6, true, true, 1, 0},
        {"two tables 4 points apart", 4, true, true, 1, 0},
        {"two tables that all but touch", 1, true, true, 0, 2},
        {"a table with text 5 points beside it", 5, false, true, 0, 1},
        {"text 6 points beside text", 6, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float right = 270 + c.gap;
        std::vector<table> ruled;
        std::vector<text_line> lines = {make_line(U"Earnings", 30, 240), make_line(U"Deductions", right, 240),
                                        make_line(U"Paid by transfer", 30, 420)};
        auto side = [&](float x0, bool table_there) {
            if (table_there) {
                ruled.push_back(ruled_grid({x0, x0 + 120, x0 + 240}, {250, 262, 274, 286, 298, 310}));
                return;
            }
            for (int r = 0; r < 5; r++)
                lines.push_back(make_line(U"Pension contribution at five per cent of the pay", x0,
                                          259 + 12.0f * float(r)));
        };
        side(30, c.left_ruled);
        side(right, c.right_ruled);
        const size_t n_lines = lines.size();
        std::vector<table> tables = tables_from_blocks(lines, {}, {}, &ruled);
        EXPECT_EQ(tables.size(), c.tables);
        EXPECT_EQ(ruled.size(), c.ruled_left);
        if (c.tables == 0) {
            EXPECT_EQ(lines.size(), n_lines);
            continue;
        }
        EXPECT_EQ(lines.size(), 1u);  // the line under them
        // The headings over their tables, each table's cells whole.
        const table& t = tables[0];
        ASSERT_GE(t.cols(), 4);
        EXPECT_FLOAT_EQ(t.col_x.front(), 30);
        EXPECT_FLOAT_EQ(t.col_x.back(), right + 240);
        EXPECT_TRUE(std::find(t.col_x.begin(), t.col_x.end(), 270.0f) != t.col_x.end());
        EXPECT_TRUE(std::find(t.col_x.begin(), t.col_x.end(), right) != t.col_x.end());
        EXPECT_EQ(t.rows(), 6);  // the headings' row, the tables' five
    }
}

// A small ruled table at the left of a right-to-left page, a heading and
// a list set flush right wholly under it (or over it): they read one under
// the other, no cells of one row with the table. Lines beside the table's
// rows still stand beside it.
TEST(TablesFromBlocks, TextWhollyUnderOrOverARuledTableStaysOutOfIt) {
    struct Case {
        const char* what;
        float top;      // baseline of the text's first line
        size_t tables;  // tables of blocks made
    };
    const Case cases[] = {
        {"under the table", 278, 0},
        {"over the table", 100, 0},
        {"beside its last rows", 215, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<table> ruled = {ruled_grid({64, 102, 157, 210}, {162, 183, 205, 227, 248})};
        std::vector<text_line> lines = {
            make_line(U"in the south.", 490, std::min(140.0f, c.top - 25)),  // a paragraph's last line
            make_line(U"Observations", 452, c.top, 14),
            make_line(U"\u2022", 539, c.top + 25),
            make_line(U"Prices rose in March in the north", 360, c.top + 25),
            make_line(U"\u2022", 539, c.top + 38),
            make_line(U"A new branch opened in the centre", 333, c.top + 38),
            make_line(U"Figures are in dollars", 30, 700)};
        std::vector<table> tables = tables_from_blocks(lines, {}, {}, &ruled);
        EXPECT_EQ(tables.size(), c.tables);
        EXPECT_EQ(ruled.size(), 1 - c.tables);
        EXPECT_EQ(lines.size(), c.tables ? 2u : 7u);
    }
}

// A form's foot: an address on the left, on the right a line or two over
// a ruled table of amounts and a line under it. The halves share the
// table without borders; the ruled table's cells join it with their rules
// and leave the ruled tables; the right half's text above and under the
// table takes a cell each, the address spans the table's rows. Text
// beside the table, or two short halves of prose that run as columns,
// stay as they are.
TEST(TablesFromBlocks, ARuledTableInABlockJoinsItsCells) {
    auto ruled_at = [](float x0, float y0) {
        return ruled_grid({x0, x0 + 60, x0 + 200}, {y0, y0 + 15, y0 + 30});
    };
    auto form = [](bool beside) {
        std::vector<text_line> out;
        out.push_back(make_line(U"PAYMENT ADVICE", 0, 110, 24));  // as wide as the right half
        for (int r = 0; r < 5; r++) out.push_back(make_line(U"Street", 30, 130 + 13.0f * float(r)));
        out.push_back(make_line(U"Customer  Name", 300, 105));
        out.push_back(make_line(U"Invoice   Number", 300, 118));
        out.push_back(make_line(U"Amount Enclosed", 300, 165));
        if (beside) out.push_back(make_line(U"x", 300, 140));    // over the table's rows
        out.push_back(make_line(U"Registered office", 0, 700));  // the page's foot, far below
        return out;
    };
    {
        std::vector<text_line> lines = form(false);
        std::vector<table> ruled = {ruled_at(300, 122)};
        std::vector<table> tables = tables_from_blocks(lines, {}, {}, &ruled);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(lines.size(), 1u);  // the foot
        EXPECT_TRUE(ruled.empty());
        const table& t = tables[0];
        EXPECT_EQ(t.cols(), 4);  // the address, the white by the table, its two columns
        EXPECT_EQ(t.rows(), 4);  // above the table, its two rows, under it
        EXPECT_EQ(t.borders.size(), 1u);
        ASSERT_EQ(t.cells.size(), 8u);
        EXPECT_EQ(t.cells[0].row_span, 4);  // the address beside it all
        EXPECT_EQ(t.cells[0].paragraphs.size(), 6u);
        EXPECT_EQ(t.cells[1].col_span, 3);  // the lines over the table
        EXPECT_EQ(t.cells[1].paragraphs.size(), 2u);
        EXPECT_EQ(t.cells[7].col_span, 3);  // the line under it
        EXPECT_EQ(t.cells[7].paragraphs.size(), 1u);
        int slots = 0;
        for (const table_cell& c : t.cells) {
            slots += c.row_span * c.col_span;
            EXPECT_FLOAT_EQ(c.box.x0, t.col_x[size_t(c.col)]);
            EXPECT_FLOAT_EQ(c.box.y1, t.row_y[size_t(c.row + c.row_span)]);
        }
        EXPECT_EQ(slots, t.rows() * t.cols());
    }
    {
        std::vector<text_line> lines = form(true);
        std::vector<table> ruled = {ruled_at(300, 122)};
        EXPECT_TRUE(tables_from_blocks(lines, {}, {}, &ruled).empty());
        EXPECT_EQ(ruled.size(), 1u);
        EXPECT_EQ(lines.size(), form(true).size());
    }
    {
        // Two halves of running text, short on a tall page: columns.
        std::u32string column_text = U"running text that fills a column of the page";
        std::vector<text_line> lines = text_rows(6, {{0, column_text}, {250, column_text}});
        lines.push_back(make_line(U"page foot", 0, 700));
        EXPECT_TRUE(tables_from_blocks(lines, {}).empty());
    }
}

// An exam's questions with their marks in the right margin, beside each
// question's first line, and the question's options or a data table
// under it: the marks are no column of a table that holds the questions.
// Each joins its question's line at a tab, and options side by side one
// line; a ruled table under a question stays a table of its own. Notes of
// many words beside the text still stand apart as blocks.
TEST(TablesFromBlocks, MarksInTheMarginJoinTheirQuestionsLine) {
    auto paper = [](const std::u32string& stem, const std::u32string& mark) {
        return std::vector<text_line>{
            make_line(U"1. " + stem, 0, 100),     make_line(mark, 420, 100),
            make_line(U"A  0.1 M HCl", 20, 116),  make_line(U"B  0.1 M CH3COOH", 200, 116),
            make_line(U"C  0.1 M NaOH", 20, 130), make_line(U"D  pure water", 200, 130),
            make_line(U"2. " + stem, 0, 150),     make_line(mark, 420, 150),
        };
    };
    const std::u32string wide = U"Which of these solutions has the lowest pH?";  // past the options' gap
    struct case_t {
        const char* name;
        std::vector<text_line> lines;
        size_t tables;
        std::vector<std::string> first;  // the lines left, in order, where no table is made
    };
    const std::vector<case_t> cases = {
        {"marks beside questions over options",
         paper(wide, U"[1 mark]"),
         0,
         {"1. " + ascii(wide) + "\t[1 mark]", "A  0.1 M HCl\tB  0.1 M CH3COOH",
          "C  0.1 M NaOH\tD  pure water", "2. " + ascii(wide) + "\t[1 mark]"}},
        {"marks beside short questions, the options a column apart",
         paper(U"Lowest pH?", U"[2 marks]"),
         0,
         {"1. Lowest pH?\t[2 marks]", "A  0.1 M HCl\tB  0.1 M CH3COOH", "C  0.1 M NaOH\tD  pure water",
          "2. Lowest pH?\t[2 marks]"}},
        {"notes of many words beside the text", paper(wide, U"see the note on page four"), 1, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = c.lines;
        ASSERT_EQ(tables_from_blocks(lines, {}).size(), c.tables);
        if (c.tables) continue;
        std::stable_sort(lines.begin(), lines.end(),
                         [](const text_line& a, const text_line& b) { return a.baseline < b.baseline; });
        ASSERT_EQ(lines.size(), c.first.size());
        for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(ascii(lines[i].glyphs), c.first[i]);
    }
    // A data table under a question: it stays out of the question's lines.
    std::vector<text_line> lines = {
        make_line(U"3. The table shows the current through a resistor.", 0, 100),
        make_line(U"[3 marks]", 420, 100),
        make_line(U"Calculate the resistance of the resistor.", 0, 170),
        make_line(U"4. Tick the box next to each resource.", 0, 190),
        make_line(U"[2 marks]", 420, 190),
    };
    std::vector<table> ruled = {ruled_grid({20, 120, 220}, {110, 125, 140, 155})};
    EXPECT_TRUE(tables_from_blocks(lines, {}, {}, &ruled).empty());
    EXPECT_EQ(ruled.size(), 1u);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(ascii(lines[0].glyphs), "3. The table shows the current through a resistor.\t[3 marks]");
}

}  // namespace

// A picture on the rows of a line, left or right of it, stands beside the
// text; one over or under the text, or only grazing a line's height, does
// not.
TEST(BesideText, PicturesOnTheRowsOfALine) {
    std::vector<text_line> lines = {make_line(U"Mr. Peter Fong, Principal", 100, 120),
                                    make_line(U"Traffic volunteers", 100, 140)};
    struct {
        rect box;
        bool beside;
    } cases[] = {
        {{20, 90, 80, 150}, true},      // a seal left of both lines
        {{260, 130, 272, 142}, true},   // a star right of the second
        {{100, 150, 200, 250}, false},  // a figure under the text
        {{20, 139, 30, 160}, false},    // grazing the second line's foot
        {{260, 138, 266, 146}, true},   // a small arrow half on that foot
        {{150, 112, 170, 124}, false},  // over the text itself
    };
    for (const auto& c : cases) EXPECT_EQ(beside_text(c.box, lines), c.beside) << c.box.x0 << "," << c.box.y0;
}

// A picture in a column of text of its own (a leaflet's panel: heading
// over it, text under it, the next panel's text across the gutter) stands
// in that column; text missing over or under it, too far from it, or
// running on past its sides (a seal in a letterhead over the letter's
// body) does not make one. A line past one side only runs on beside it
// only where text stands beside it on that side.
TEST(InTextColumn, LinesOverAndUnderWithinItsWidth) {
    const rect photo{100, 100, 300, 200};
    const text_line heading = make_line(U"Contact Us", 150, 90);
    const text_line under = make_line(U"Valley Gardens Trust", 120, 215);
    const text_line beside = make_line(U"the next panel's text", 360, 150);
    const text_line body = make_line(std::u32string(80, U'x'), 40, 215);
    struct {
        const char* name;
        std::vector<text_line> lines;
        bool in_column;
    } cases[] = {
        {"heading over, text under", {heading, under, beside}, true},
        {"nothing over it", {under, beside}, false},
        {"nothing under it", {heading, beside}, false},
        {"text under it far down", {heading, make_line(U"Valley Gardens Trust", 120, 260), beside}, false},
        {"body under it reaching past its sides", {heading, body, beside}, false},
        // A heading at the column's edge, the photo set in from it: it
        // reaches past the side no text stands beside.
        {"heading over it reaching past the side with no text beside",
         {make_line(U"Yard layout", 90, 90), under, beside},
         true},
        {"heading over it reaching past the side the text beside stands on",
         {make_line(U"Contact Us and visit us", 200, 90), under, beside},
         false},
        {"text over and under another column", {make_line(U"x", 20, 90), make_line(U"y", 20, 215)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(in_text_column(photo, c.lines), c.in_column) << c.name;
}

// A picture at the head of a brochure's panel, nothing over it, the next
// panel's text beside it from its top: its heading under it is short, and
// the panel's text under that, set in a little from its sides, fills its
// width only as a whole. That stands in its column; a caption no larger
// than the text under it, or lines under it that leave its width half
// empty, run past its side, or stand too far under it head no column of
// its own.
TEST(InTextColumn, APanelsTextUnderItsPictureSpansItTogether) {
    const rect photo{20, 28, 261, 178};
    const text_line beside = make_line(U"Contact", 307, 44, 15);
    const text_line heading = make_line(U"Why walk with us?", 26, 196, 15);
    // Each line a little short of 90 percent of its width; together they span it.
    const text_line first = make_line(U"Our guides have walked these valleys for tw", 26, 212);
    const text_line second = make_line(U"years. Groups are small, never more than tw", 21, 225);
    const text_line past = make_line(U"years. Groups are small, never more than twelve walkers", 26, 225);
    struct {
        const char* name;
        std::vector<text_line> lines;
        bool in_column;
    } cases[] = {
        {"heading and text spanning it together", {beside, heading, first, second}, true},
        {"the heading alone", {beside, heading}, false},
        {"a caption as small as the text under it",
         {beside, make_line(U"Why walk with us?", 26, 193), first, second},
         false},
        {"text that leaves its width half empty",
         {beside, heading, make_line(U"Our guides", 26, 212)},
         false},
        {"text running past its side", {beside, heading, first, past}, false},
        {"text far under the heading",
         {beside, heading, make_line(first.text(), 26, 240), make_line(second.text(), 21, 253)},
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(in_text_column(photo, c.lines), c.in_column) << c.name;
}

// A box drawn at one side of the text (an article's fact box floated
// right) with running text beside it (however far in it is set) becomes a table without borders of
// two cells, the text beside and the box, at the box's height. Short lines
// beside it, a line running into it, a box down the whole text (a
// sidebar), or a box in the right one of two columns (lines of that column
// over or under it start at its edge) make none.
TEST(TablesBesidePanels, ABoxAtTheSideOfRunningText) {
    const std::u32string full(100, U'x'), running(50, U'w');
    const shape right = filled_rect(350, 200, 550, 400);
    struct {
        const char* name;
        shape box;
        float inside_x, beside_x;  // where the box's lines and the lines beside it start
        std::u32string beside;
        bool crossing, columns;
        std::vector<float> cols;  // the table's column edges, none for no table
    } cases[] = {
        {"a box at the right", right, 360, 50, running, false, false, {50, 350, 550}},
        {"a box at the left", filled_rect(50, 200, 250, 400), 60, 260, running, false, false, {50, 250, 550}},
        // (Its room measured from where the text beside starts, set in
        // from the lines over and under it.)
        {"text beside set in", right, 360, 110, running.substr(0, 45), false, false, {50, 350, 550}},
        {"short lines beside", right, 360, 50, U"Label", false, false, {}},
        {"a line running into it", right, 360, 50, running, true, false, {}},
        {"a sidebar down the text", filled_rect(350, 90, 550, 710), 360, 50, running, false, false, {}},
        {"a box in the right column", right, 360, 50, running, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(full, 50, 100), make_line(full, 50, 700),
                                        make_line(U"Type engine", c.inside_x, 250),
                                        make_line(U"Built 1872", c.inside_x, 270)};
        for (int i = 0; i < 6; i++) lines.push_back(make_line(c.beside, c.beside_x, 220 + 15 * float(i)));
        if (c.crossing) lines.push_back(make_line(std::u32string(80, U'z'), 50, 320));
        for (int i = 0; c.columns && i < 3; i++)
            lines.push_back(make_line(running.substr(0, 40), 350, 420 + 15 * float(i)));
        const std::vector<table> tables = tables_beside_panels({c.box}, lines, {});
        if (c.cols.empty()) {
            EXPECT_TRUE(tables.empty());
            continue;
        }
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].col_x, c.cols);
        EXPECT_EQ(tables[0].row_y, (std::vector<float>{200, 400}));
        EXPECT_EQ(tables[0].cells.size(), 2u);
        EXPECT_TRUE(tables[0].borders.empty());
    }
    // A table drawn inside the box (its labels and values ruled) joins the
    // grid when asked to: the text beside spans its rows, the box's part
    // over it takes a cell of its own, and the table is named as joined.
    std::vector<text_line> lines = {make_line(full, 50, 100), make_line(full, 50, 700),
                                    make_line(U"Type engine", 360, 250), make_line(U"Built 1872", 360, 270)};
    for (int i = 0; i < 6; i++) lines.push_back(make_line(running, 50, 220 + 15 * float(i)));
    table drawn;
    drawn.box = {350, 240, 550, 400};
    drawn.col_x = {350, 420, 550};
    drawn.row_y = {240, 260, 400};
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 2; c++) {
            table_cell cell;
            cell.box = {drawn.col_x[size_t(c)], drawn.row_y[size_t(r)], drawn.col_x[size_t(c) + 1],
                        drawn.row_y[size_t(r) + 1]};
            drawn.cells.push_back(cell);
        }
    drawn.borders.push_back({350, 240, 550, 240});
    EXPECT_TRUE(tables_beside_panels({right}, lines, {drawn}).empty());
    // A box with bars of a chart in it is a figure: its labels keep their
    // places over it.
    EXPECT_EQ(tables_beside_panels({right}, lines, {}).size(), 1u);
    EXPECT_TRUE(tables_beside_panels({right, filled_rect(380, 300, 400, 390)}, lines, {}).empty());
    std::vector<size_t> joined;
    const std::vector<table> tables = tables_beside_panels({right}, lines, {drawn}, &joined);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(joined, std::vector<size_t>{0});
    const table& t = tables[0];
    EXPECT_EQ(t.col_x, (std::vector<float>{50, 350, 420, 550}));
    EXPECT_EQ(t.row_y, (std::vector<float>{200, 240, 260, 400}));
    ASSERT_EQ(t.cells.size(), 6u);
    EXPECT_EQ(t.cells[0].row_span, 3);  // the text beside
    EXPECT_EQ(t.cells[1].col_span, 2);  // the box over the table
    EXPECT_EQ(t.borders.size(), 1u);
}

// The text beside a shaded box floated in a page's justified text: its
// lines all start at one place, past the box's room, and all reach the
// text's right edge, the last too (the paragraph runs on under the box).
// It reads as a justified paragraph set in by that room, one paragraph,
// wherever the box stands; it was set flush right, its left edge going
// ragged in the output's face (or, the box at the right, broken in two
// ragged paragraphs). Lines of other widths that end together beside the
// box are still set flush right, clear of the box. A pull quote set off by
// a bar down its side, with no ground, is such a box too: its lines, of
// other widths, stand in a cell of their own, flush left by the bar,
// instead of being read across with the lines beside them.
TEST(TablesBesidePanels, TextBesideABoxKeepsItsAlignment) {
    // A line of x's and spaces in 10-point Helvetica from x on the
    // baseline y: an x 5 points, a space 2.78, stretched to `stretch`
    // points where that is more than 0.
    auto line = [](float x, float y, const std::string& text, float stretch) {
        const float xs = float(std::count(text.begin(), text.end(), 'x'));
        const float spaces = float(std::count(text.begin(), text.end(), ' '));
        const float tw = stretch > 0 ? (stretch - xs * 5 - spaces * 2.78f) / spaces : 0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "BT /F1 10 Tf %.3f Tw %.2f %.2f Td (", tw, x, y);
        return std::string(buf) + text + ") Tj ET\n";
    };
    auto width = [](const std::string& text) {
        return float(std::count(text.begin(), text.end(), 'x')) * 5 +
               float(std::count(text.begin(), text.end(), ' ')) * 2.78f;
    };
    // Words of x's of lengths that vary (no gaps line up down the lines
    // as a table's would), as many as fit in `fit` points.
    unsigned seed = 11;
    auto words = [&](float fit) {
        std::string text;
        for (;;) {
            seed = seed * 1103515245u + 12345u;
            const std::string w(size_t(2 + (seed >> 16) % 7), 'x');
            if (width(text + (text.empty() ? "" : " ") + w) > fit) return text;
            text += (text.empty() ? "" : " ") + w;
        }
    };
    enum class set { justified, ragged_left };
    struct {
        const char* name;
        float box_x0, beside_x0;
        set beside;
        align want;
        bool bar;  // the box a bar down the left of its lines, not a ground
    } cases[] = {
        {"justified beside a box at the left", 72, 248, set::justified, align::justified, false},
        {"justified beside a box at the right", 380, 72, set::justified, align::justified, false},
        {"flush right beside a box at the left", 72, 248, set::ragged_left, align::right, false},
        {"justified beside a quote barred at the left", 72, 248, set::justified, align::justified, true},
        {"justified beside a quote barred at the right", 380, 72, set::justified, align::justified, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink;
        for (int i = 0; i < 3; i++) ink += line(72, 700 - 15 * float(i), words(460), 468);
        ink += (c.bar ? "0.54 0.17 0.17 rg " : "0.93 0.94 0.95 rg ") + std::to_string(c.box_x0) +
               (c.bar ? " 560 3 80 re f 0 g\n" : " 560 160 80 re f 0 g\n");
        // The box's lines; a quote's box ends where its longest line does.
        float box_x1 = c.box_x0 + 160;
        for (int i = 0; i < (c.bar ? 4 : 3); i++) {
            const std::string w = words(c.bar ? 100 + 12 * float(i % 3) : 120);
            ink += line(c.box_x0 + (c.bar ? 13 : 8), 625 - 12 * float(i), w, 0);
            if (c.bar && i == 0) box_x1 = 0;
            if (c.bar) box_x1 = std::max(box_x1, c.box_x0 + 13 + width(w));
        }
        // The white between the box and the text beside it, either side.
        const bool box_left = c.box_x0 < c.beside_x0;
        const float cell_x0 = box_left ? box_x1 : 72;
        float room_left = box_left ? 292 : 0, room_right = box_left ? 0 : 16;
        for (int i = 0; i < 5; i++) {
            const std::string w = words(c.beside == set::justified ? 286 : 270 + 4 * float(i));
            const float y = 630 - 15 * float(i);
            const float x = c.beside == set::justified ? c.beside_x0 : c.beside_x0 + 292 - width(w);
            ink += line(x, y, w, c.beside == set::justified ? 292 : 0);
            if (box_left) room_left = std::min(room_left, x - cell_x0);
        }
        for (int i = 0; i < 2; i++)
            ink += line(72, 545 - 15 * float(i), words(i == 0 ? 460 : 200), i == 0 ? 468 : 0);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_EQ(doc.pages[0].tables.size(), 1u) << dump_of(doc);
        const table& t = doc.pages[0].tables[0];
        ASSERT_EQ(t.cells.size(), 2u);
        const table_cell& side = t.cells[box_left ? 1 : 0];
        ASSERT_EQ(side.paragraphs.size(), 1u) << dump_of(doc);
        const paragraph& p = side.paragraphs[0];
        EXPECT_EQ(p.lines.size(), 5u);
        EXPECT_EQ(p.alignment, c.want) << dump_of(doc);
        EXPECT_NEAR(p.left_indent, room_left, 1.5f);
        EXPECT_NEAR(p.right_indent, room_right, 1.5f);
        const table_cell& box = t.cells[box_left ? 0 : 1];
        if (c.bar) {
            size_t quote_lines = 0;
            for (const paragraph& q : box.paragraphs) {
                quote_lines += q.lines.size();
                EXPECT_EQ(q.alignment, align::left) << dump_of(doc);
                EXPECT_NEAR(q.left_indent, 13, 1.5f);
            }
            EXPECT_EQ(quote_lines, 4u);
        }
    }
}

// The text beside a shaded box keeps its line step in the output: where
// its lines, set at that step from its cell's top, need more height than
// the box (the first line's top over the box's), its cell spans rows over
// and under the box's own, left empty beside the box, which keeps its
// height; else the output would close the lines up to the box's height.
// Lines that fit the box's height set from its top keep the two cells.
TEST(TablesBesidePanels, TextBesideABoxKeepsItsLineStep) {
    struct {
        const char* name;
        float box_y0, box_h;  // the box, from its foot (PDF's y up)
        float first, step;    // the baselines beside it
        size_t cells;
    } cases[] = {
        {"lines taller than the box", 560, 80, 632, 17, 3},
        {"lines that fit the box", 575, 75, 632, 13, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned seed = 5;
        std::string ink;
        for (int i = 0; i < 3; i++)
            ink += reader::testing::x_words_line(seed, 72, 720 - c.step * float(i), 460, 468);
        ink += "0.93 0.94 0.95 rg 72 " + std::to_string(c.box_y0) + " 160 " + std::to_string(c.box_h) +
               " re f 0 g\n";
        for (int i = 0; i < 3; i++)
            ink += "BT /F1 9 Tf 80 " + std::to_string(c.box_y0 + c.box_h - 14 - 12 * float(i)) +
                   " Td (Further reading) Tj ET\n";
        for (int i = 0; i < 5; i++)
            ink += reader::testing::x_words_line(seed, 248, c.first - c.step * float(i), 286, 292);
        for (int i = 0; i < 2; i++)
            ink += reader::testing::x_words_line(seed, 72, c.first - c.step * float(5 + i),
                                                 i == 0 ? 460 : 200, i == 0 ? 468 : 0);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_EQ(doc.pages[0].tables.size(), 1u) << dump_of(doc);
        const table& t = doc.pages[0].tables[0];
        EXPECT_EQ(t.cells.size(), c.cells);
        // The box's cell keeps the box's height.
        const float top = 792 - c.box_y0 - c.box_h;
        bool box = false;
        for (const table_cell& cell : t.cells)
            box = box || (std::fabs(cell.box.y0 - top) <= 1 &&
                          std::fabs(cell.box.y1 - (top + c.box_h)) <= 1 && cell.box.x1 <= 232 + 1);
        EXPECT_TRUE(box);
        // The delivered cell's paragraph of the text beside (its x's, a
        // cell's paragraph indented under its cell) is set at the page's step.
        const std::string dump = dump_of(doc);
        std::vector<float> pitches;
        for (size_t at = dump.find("\n    paragraph "); at != std::string::npos;
             at = dump.find("\n    paragraph ", at + 1)) {
            const std::string line = dump.substr(at, dump.find('\n', at + 1) - at);
            const size_t exact = line.find("exact line ");
            if (line.find("\"xx") != std::string::npos && exact != std::string::npos)
                pitches.push_back(std::stof(line.substr(exact + 11)));
        }
        ASSERT_EQ(pitches.size(), 1u) << dump;
        EXPECT_NEAR(pitches[0], c.step, 0.01f) << dump;
    }
}

// A paragraph beside a framed box floated right, set to half the measure
// (wider than half the ragged lines' reach), that ends a line under the
// box, that line within the room beside: the paragraph stays whole in the
// cell beside, its row running on under the box, whose frame is drawn
// along the box's own cell only. Cut at the box's foot, its last line
// stood apart under a white gap; and the box, taken for wider than half
// the text, made no float, its lines and those beside read as rows. A
// paragraph that goes on across the column under the box leaves its lines
// there as they are.
TEST(TablesBesidePanels, AParagraphEndingUnderTheBoxStaysWhole) {
    struct {
        const char* name;
        bool across;          // the line under the box runs the column's width
        size_t beside_lines;  // the lines in the cell beside
    } cases[] = {
        {"its last line under the box", false, 6},
        {"going on across the column", true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned seed = 11;
        std::string ink;
        for (int i = 0; i < 2; i++)
            ink += reader::testing::x_words_line(seed, 72, 700 - 15 * float(i), 450, i == 0 ? 460 : 0);
        ink += "0.97 g 308 560 232 80 re f 0.6 G 308 560 232 80 re S 0 g\n";
        for (int i = 0; i < 4; i++)
            ink += "BT /F1 9 Tf 318 " + std::to_string(626 - 12 * i) + " Td (Related story " +
                   std::to_string(i) + ") Tj ET\n";
        for (int i = 0; i < 5; i++)
            ink += reader::testing::x_words_line(seed, 72, 630 - 15 * float(i), 218, 224);
        if (c.across) {
            ink += reader::testing::x_words_line(seed, 72, 555, 450, 460);
            ink += reader::testing::x_words_line(seed, 72, 540, 120, 0);
        } else {
            ink += reader::testing::x_words_line(seed, 72, 555, 150, 0);
        }
        for (int i = 0; i < 2; i++)
            ink += reader::testing::x_words_line(seed, 72, 510 - 15 * float(i), 450, i == 0 ? 460 : 0);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::string dump = dump_of(doc);
        ASSERT_EQ(doc.pages[0].tables.size(), 1u) << dump;
        const table& t = doc.pages[0].tables[0];
        const table_cell* beside = nullptr;
        bool box = false;
        for (const table_cell& cell : t.cells) {
            if (std::fabs(cell.box.x0 - 72) <= 1 && !cell.paragraphs.empty()) beside = &cell;
            box = box || (std::fabs(cell.box.x0 - 308) <= 1 && std::fabs(cell.box.y0 - 152) <= 1 &&
                          std::fabs(cell.box.y1 - 232) <= 1);
        }
        EXPECT_TRUE(box) << dump;
        ASSERT_NE(beside, nullptr) << dump;
        size_t n = 0;
        for (const paragraph& p : beside->paragraphs) n += p.lines.size();
        EXPECT_EQ(n, c.beside_lines) << dump;
        if (!c.across) {
            EXPECT_EQ(beside->paragraphs.size(), 1u) << dump;
            // (The delivered border along the cell beside, past the box's foot, is no line.)
            const std::string side =
                "border (308,152)-(308," + std::to_string(int(beside->box.y1)) + ") type ";
            const size_t at = dump.find(side);
            ASSERT_NE(at, std::string::npos) << dump;
            EXPECT_EQ(dump.substr(at + side.size(), 1), "6") << dump;
        }
    }
}

// A framed list on its own ground (an article's contents box) in the
// text beside a framed box floated right, across the float's foot or
// head: the row runs on over the whole list, the float's cell keeping its
// height over an empty one, so that its lines stay one block in the cell;
// cut at the float's edge, the lines past it stood apart as labels on the
// rest of the list's ground. A list wholly under the float follows the
// row, and one whose lines all stand beside the float (its ground only
// reaching past it) leaves the row as it is.
TEST(TablesBesidePanels, AListAcrossTheFloatsEdgeStaysWhole) {
    struct {
        const char* name;
        float list_y0, list_y1;  // the list's ground, PDF's y up
        int entries;             // its lines, from 15 under its top, 13 apart
        float beside_top;        // the first baseline of the running text beside
        int beside_lines;
        float top, foot;  // the table's rows' extent, page y down
        bool in_table;    // the list's lines in the table
    } cases[] = {
        {"a list across the float's foot", 415, 545, 8, 670, 7, 112, 377, true},
        {"a list across the float's head", 610, 720, 6, 595, 9, 72, 322, true},
        {"a list wholly under the float", 360, 460, 5, 670, 14, 112, 322, false},
        {"a list beside the float, its ground past it", 455, 560, 6, 670, 7, 112, 322, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned seed = 7;
        std::string ink;
        for (int i = 0; i < 2; i++)
            ink += reader::testing::x_words_line(seed, 72, 770 - 14 * float(i), 460, 468);
        // The float: a shaded, framed box at the right with its facts.
        ink += "0.97 g 380 470 160 210 re f 0.6 G 380 470 160 210 re S 0 g\n";
        for (int i = 0; i < 6; i++)
            ink += "BT /F1 8 Tf 390 " + std::to_string(660 - 14 * i) + " Td (Fact " + std::to_string(i) +
                   " here) Tj ET\n";
        const float list_x1 = 200;
        ink += "0.97 g 72 " + std::to_string(c.list_y0) + " " + std::to_string(list_x1 - 72) + " " +
               std::to_string(c.list_y1 - c.list_y0) + " re f 0.6 G 72 " + std::to_string(c.list_y0) + " " +
               std::to_string(list_x1 - 72) + " " + std::to_string(c.list_y1 - c.list_y0) + " re S 0 g\n";
        for (int i = 0; i < c.entries; i++)
            ink += "BT /F1 9 Tf 80 " + std::to_string(c.list_y1 - 15 - 13 * float(i)) + " Td (" +
                   std::to_string(i + 1) + ". Entry) Tj ET\n";
        for (int i = 0; i < c.beside_lines; i++) {
            float y = c.beside_top - 14 * float(i);
            // (Past the list, under it.)
            if (y < c.list_y1 + 8 && y > c.list_y0 - 8) continue;
            ink += reader::testing::x_words_line(seed, 72, y, 290, 0);
        }
        for (int i = 0; i < 2; i++)
            ink += reader::testing::x_words_line(seed, 72, 340 - 14 * float(i), 460, i == 0 ? 468 : 0);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        ASSERT_EQ(page.tables.size(), 1u) << dump_of(doc);
        const table& t = page.tables[0];
        EXPECT_NEAR(t.row_y.front(), c.top, 1);
        EXPECT_NEAR(t.row_y.back(), c.foot, 1);
        // The float's cell keeps the float's height.
        EXPECT_TRUE(std::any_of(t.cells.begin(), t.cells.end(), [](const table_cell& cell) {
            return std::fabs(cell.box.x0 - 380) <= 1 && std::fabs(cell.box.y0 - 112) <= 1 &&
                   std::fabs(cell.box.y1 - 322) <= 1;
        }));
        auto entries = [](const std::vector<paragraph>& ps) {
            int n = 0;
            for (const paragraph& p : ps)
                for (const text_line& l : p.lines) n += ascii(l.glyphs).find("Entry") != std::string::npos;
            return n;
        };
        int in_cells = 0;
        for (const table_cell& cell : t.cells) in_cells += entries(cell.paragraphs);
        EXPECT_EQ(in_cells, c.in_table ? c.entries : 0);
        EXPECT_EQ(entries(page.paragraphs), c.in_table ? 0 : c.entries);
    }
}

// A web page's sidebar on its dark ground and the text beside it line up
// row by row: a table without rules across the panel's edge is two
// blocks, not a table. A shaded column no taller than the table, a band
// beside its head row only, a ground behind every column, or a ruled
// table stay tables.
TEST(AcrossPanel, TextOnAndBesideATallPanel) {
    table t;
    t.box = {50, 300, 450, 360};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 2; c++) {
            table_cell cell;
            cell.row = r;
            cell.col = c;
            cell.box = {c == 0 ? 50.0f : 200.0f, 300.0f + 20 * float(r), c == 0 ? 200.0f : 450.0f,
                        320.0f + 20 * float(r)};
            t.cells.push_back(cell);
        }
    std::vector<text_line> lines;
    for (int r = 0; r < 3; r++) {
        lines.push_back(make_line(U"create_finish", 60, 314.0f + 20 * float(r)));
        lines.push_back(make_line(U"Each item has a value,", 260, 314.0f + 20 * float(r)));
    }
    table ruled = t;
    ruled.borders.push_back({50, 300, 450, 300});
    struct {
        const char* name;
        const table& t;
        shape panel;
        bool across;
    } cases[] = {
        {"a sidebar's ground down the page", t, filled_rect(30, 30, 240, 760, 0x151515), true},
        {"the ground ending over the last row (a line at the page's foot)", t,
         filled_rect(30, 30, 240, 345, 0x151515), true},
        {"a shaded label column", t, filled_rect(50, 300, 200, 360, 0xDDDDDD), false},
        {"a band down to the head row only", t, filled_rect(30, 30, 240, 312, 0x151515), false},
        {"a ground behind every column", t, filled_rect(30, 30, 580, 760, 0xF0F0F0), false},
        {"a ruled table", ruled, filled_rect(30, 30, 240, 760, 0x151515), false},
    };
    for (const auto& c : cases) EXPECT_EQ(across_panel(c.t, {c.panel}, lines), c.across) << c.name;
}

// Marks no larger than half an inch each way float; a seal, a photo or a
// rule across the column is a figure of its own.
TEST(SmallMark, OnlyMarksUpToHalfAnInchEachWay) {
    struct {
        rect box;
        bool mark;
    } cases[] = {
        {{8, 972, 33, 996}, true},     // a corner arrow
        {{0, 0, 36, 36}, true},        // half an inch square
        {{45, 32, 135, 122}, false},   // a seal
        {{25, 400, 125, 401}, false},  // a rule across the column
        {{0, 0, 37, 10}, false},       // wider than a mark
    };
    for (const auto& c : cases) EXPECT_EQ(small_mark(c.box), c.mark) << c.box.x0 << "," << c.box.y0;
}

// Notes in the margin beside a body of running text leave its flow (they
// stand at their places); the body, with nothing else beside it, is no
// column any more. Columns of one width, and a note's strip that a
// heading reaches into, stay as they are. A note may stand beside the
// columns the body's measure splits into under it.
TEST(MarginNotes, NarrowRunsBesideTheBodyStandApart) {
    struct case_t {
        const char* name;
        std::vector<std::pair<paragraph, int>> paras;
        std::vector<int> notes;
        bool body_in_column;  // paragraph 1, the body's first, after settling
        bool ground = false;  // a picture behind the first run
    };
    const std::vector<case_t> cases = {
        {"a note left, a note right",
         {{para_at(30, 100, 260, 1), 0},
          {para_at(130, 480, 250, 10), 1},
          {para_at(130, 480, 380, 10), 1},
          {para_at(495, 565, 400, 5), 2}},
         {0, 3},
         false},
        {"two columns of one width",
         {{para_at(30, 290, 250, 10), 0}, {para_at(320, 580, 250, 10), 1}},
         {},
         true},
        {"a heading into the note's strip",
         {{para_at(30, 100, 260, 1), 0}, {para_at(130, 480, 250, 10), 1}, {para_at(20, 480, 300, 1), 2}},
         {},
         true},
        {"labels beside a few lines of a form",
         {{para_at(30, 100, 260, 1), 0}, {para_at(130, 480, 250, 3), 1}, {para_at(495, 565, 260, 1), 2}},
         {},
         true},
        {"a note far below the body",
         {{para_at(30, 100, 500, 1), 0}, {para_at(130, 480, 250, 10), 1}},
         {},
         true},
        {"a note beside the columns the body's measure splits into under it",
         {{para_at(30, 100, 420, 2), 0},
          {para_at(130, 480, 100, 20), 1},
          {para_at(130, 290, 360, 8), 2},
          {para_at(320, 480, 360, 8), 3}},
         {0},
         true},
        {"a note beside one narrow run under the body",
         {{para_at(30, 100, 420, 2), 0}, {para_at(130, 480, 100, 20), 1}, {para_at(130, 300, 360, 8), 2}},
         {},
         true},
        {"a picture behind a sidebar's run reaching under the body",
         {{para_at(30, 200, 100, 10), 0}, {para_at(270, 460, 100, 10), 1}, {para_at(520, 580, 150, 3), 2}},
         {},
         true,
         true},
        {"a side block level with entries of one line",
         {{para_at(30, 100, 250, 3), 0},
          {para_at(130, 480, 250, 1), 1},
          {para_at(130, 480, 280, 1), 1},
          {para_at(130, 480, 310, 1), 1},
          {para_at(130, 480, 340, 1), 1},
          {para_at(130, 480, 370, 1), 1},
          {para_at(130, 480, 400, 1), 1}},
         {},
         true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = page_of_runs(c.paras);
        if (c.ground) {
            // Behind the first run's text, a ground that reaches past the
            // second run's.
            picture ground;
            ground.box = {240, 100, 510, 700};
            ground.behind = true;
            page.pictures.push_back(ground);
            page.flow.insert(page.flow.begin() + 1, {flow_kind::picture, 0, 0});
        }
        EXPECT_EQ(margin_notes(page), c.notes);
        settle_margin_notes(page);
        EXPECT_EQ(page.paragraphs[1].in_column, c.body_in_column);
        EXPECT_EQ(margin_notes(page), c.notes);  // settling keeps them
    }
}

// Margin notes kept in the flow move down it past the body's text that
// stands wholly over them, in the body's own column run: a caption in the
// left margin, read before the body, reads where its height falls, not
// into the columns the body's measure splits into under it. Notes further
// apart (a statute's side notes) move each to its own height. A note read
// after the text over it stays, and so does one that goes on from a list
// over it in its strip.
TEST(MarginNotes, KeptInTheFlowTheyReadWhereTheirHeightFalls) {
    struct case_t {
        const char* name;
        std::vector<std::pair<paragraph, int>> paras;
        std::vector<int> notes;
        std::vector<int> order;  // the paragraphs in the flow's order after
    };
    const std::vector<case_t> cases = {
        {"a note left, read before the body",
         {{para_at(30, 100, 300, 2), 0},
          {para_at(130, 480, 100, 8), 1},
          {para_at(130, 480, 210, 6), 1},
          {para_at(130, 480, 300, 8), 1}},
         {0},
         {1, 2, 0, 3}},
        {"notes far apart, read before the body",
         {{para_at(30, 100, 210, 2), 0},
          {para_at(30, 100, 300, 2), 0},
          {para_at(130, 480, 100, 8), 1},
          {para_at(130, 480, 210, 6), 1},
          {para_at(130, 480, 300, 8), 1}},
         {0, 1},
         {2, 0, 3, 1, 4}},
        {"a note going on from a list over it",
         {{para_at(30, 100, 100, 16), 0},
          {para_at(30, 100, 300, 2), 0},
          {para_at(130, 480, 100, 8), 1},
          {para_at(130, 480, 210, 6), 1},
          {para_at(130, 480, 300, 8), 1}},
         {1},
         {0, 1, 2, 3, 4}},
        {"a note beside the columns under the body",
         {{para_at(30, 100, 300, 2), 0},
          {para_at(130, 480, 100, 8), 1},
          {para_at(130, 290, 210, 8), 2},
          {para_at(320, 480, 210, 8), 3}},
         {0},
         {1, 0, 2, 3}},
        {"a note right, read after the body",
         {{para_at(130, 480, 100, 8), 0}, {para_at(130, 480, 210, 6), 0}, {para_at(495, 565, 120, 2), 1}},
         {2},
         {0, 1, 2}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = page_of_runs(c.paras);
        const bool moved = notes_at_height(page, c.notes);
        std::vector<int> order;
        for (const flow_item& f : page.flow) order.push_back(f.index);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(moved, !std::is_sorted(order.begin(), order.end()));
        for (int n : c.notes) EXPECT_EQ(page.paragraphs[size_t(n)].in_column, !moved);
    }
}

// A CV's name and the title under it across the top, short lines over its
// main column of entries, and a sidebar of short lines beside that column
// opening level with it: both lines stand over the columns, which start
// under them (with the title taken into the main column, that column
// opened higher than the sidebar and the two were no columns).
TEST(ColumnZones, ANameAndTitleOverACvsColumnsStandOverThem) {
    std::vector<std::pair<paragraph, int>> paras = {{para_at(45, 230, 45, 1), 0},
                                                    {para_at(45, 200, 77, 1), 0}};
    for (int k = 0; k < 8; k++) paras.push_back({para_at(45, 367, 103 + 30 * float(k), 2), 0});
    for (int k = 0; k < 6; k++) paras.push_back({para_at(411, 520, 103 + 30 * float(k), 1), 1});
    const std::vector<page_columns> zones = column_zones(page_of_runs(paras));
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].n, 2);
    EXPECT_EQ(zones[0].first, 2u);
}

// A poster's three columns over a foot line on its band, set flush left
// and reaching past the first column's right edge under the second: the
// line stands under the columns, not in the first (taken in, it widened
// that column into the second, and the page had no columns at all). A
// foot line within the first column's width still closes it.
TEST(ColumnZones, AFootLineReachingOverAGutterStandsUnderTheColumns) {
    for (const float foot_right : {250.0f, 180.0f}) {
        SCOPED_TRACE(foot_right);
        std::vector<std::pair<paragraph, int>> paras;
        for (int c = 0; c < 3; c++)
            for (int k = 0; k < 4; k++)
                paras.push_back(
                    {para_at(45 + 180 * float(c), 195 + 180 * float(c), 100 + 120 * float(k), 8), c});
        paras.push_back({para_at(40, foot_right, 760, 1), 3});
        const std::vector<page_columns> zones = column_zones(page_of_runs(paras));
        ASSERT_EQ(zones.size(), 1u);
        EXPECT_EQ(zones[0].n, 3);
        EXPECT_EQ(zones[0].first, 0u);
        EXPECT_EQ(zones[0].holds(12), foot_right < 200);
    }
}

// Three columns of a manual, the first closing on a warning box's label
// lower than the others' text, a paragraph across the page under them that
// opens beside the label: the label held by its figure floats like the
// figure, and the page keeps its columns (counted as the first column's
// text, the paragraph under the columns started beside that column and
// none were found). Text of the flow there still stands in the way.
TEST(ColumnZones, TextAFigureHoldsShapesNoFootOfTheColumns) {
    const struct {
        bool held;
        size_t zones;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        std::vector<std::pair<paragraph, int>> paras;
        for (int col = 0; col < 3; col++)
            for (int k = 0; k < 4; k++)
                paras.push_back(
                    {para_at(45 + 180 * float(col), 195 + 180 * float(col), 100 + 60 * float(k), 4),
                     col + 1});
        // The label, low in the first column, and the paragraph across under the columns.
        paras.insert(paras.begin() + 4, {para_at(60, 150, 345, 2), 1});
        paras.push_back({para_at(45, 555, 360, 3), 4});
        const std::vector<int> held = c.held ? std::vector<int>{4} : std::vector<int>{};
        const std::vector<page_columns> zones = column_zones(page_of_runs(paras), held);
        ASSERT_EQ(zones.size(), c.zones);
        if (c.zones) EXPECT_EQ(zones[0].n, 3);
    }
}

// A magazine's column with a picture floated right at its head: the lines
// beside the picture and its caption, both narrower than the column, come
// before the column's full lines in the flow; the caption stands in the
// column all the same, and the page reads as two columns.
TEST(ColumnZones, ACaptionBesideAFloatsLinesStandsInTheirColumn) {
    const std::vector<page_columns> zones = column_zones(page_of_runs({{para_at(45, 160, 100, 5), 0},
                                                                       {para_at(170, 290, 160, 2), 1},
                                                                       {para_at(45, 290, 190, 12), 2},
                                                                       {para_at(310, 555, 100, 20), 3}}));
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].n, 2);
    ASSERT_EQ(zones[0].rights.size(), 2u);
    EXPECT_FLOAT_EQ(zones[0].lefts[0], 45);
    EXPECT_FLOAT_EQ(zones[0].rights[0], 290);
}

// A folded leaflet's panels, each a fill of its own with a little text on
// it, of other widths: the page's columns, each opening at its own panel,
// however little running text they hold. Without their fills the same
// runs are no columns.
TEST(ColumnZones, PanelsOfALeafletAreItsColumns) {
    for (const bool fills : {true, false}) {
        SCOPED_TRACE(fills ? "on their panels" : "without panels");
        page_model page = page_of_runs({{para_at(25, 255, 40, 2), 0},
                                        {para_at(25, 255, 70, 4), 0},
                                        {para_at(306, 463, 40, 2), 1},
                                        {para_at(306, 463, 220, 3), 1},
                                        {para_at(586, 807, 175, 3), 2}});
        page.width = 842;
        page.height = 595;
        if (fills) {
            drawing panels;
            for (const auto& [x0, x1] : {std::pair{0.0f, 281.0f}, {281.0f, 562.0f}, {562.0f, 842.0f}})
                panels.shapes.push_back(filled_rect(x0, 0, x1, 595, 0x336699));
            panels.box = {0, 0, 842, 595};
            page.drawings.push_back(panels);
            page.flow.insert(page.flow.begin(), {flow_kind::drawing, 0, 0});
        }
        const std::vector<page_columns> zones = column_zones(page);
        ASSERT_EQ(zones.size(), fills ? 1u : 0u);
        if (fills) {
            EXPECT_EQ(zones[0].n, 3);
            EXPECT_TRUE(zones[0].unequal);
        }
    }
}

// A sidebar beside two columns of text (a report's first page): its table
// of figures and the pictures and panel behind it stand in the sidebar's
// column, so the page reads as three columns; a table wider than a column
// ends the columns above it.
TEST(ColumnZones, TablesAndPicturesStandInTheirColumn) {
    auto page_with = [](const rect& table_box) {
        page_model page;
        page.width = 680;
        page.height = 800;
        page.text_box = {30, 0, 660, 800};
        page.drawings.emplace_back();
        page.drawings[0].box = {445, 0, 660, 800};  // the sidebar's panel
        page.pictures.emplace_back();
        page.pictures[0].box = {460, 90, 500, 98};  // a mark on its first line
        page.pictures[0].behind = true;
        page.tables.emplace_back();
        page.tables[0].box = table_box;
        auto para = [&](float x0, float x1, float y, size_t n, int run) {
            page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), run});
            page.paragraphs.push_back(para_at(x0, x1, y, n));
        };
        page.flow.push_back({flow_kind::drawing, 0, 0});
        para(30, 220, 100, 20, 0);
        para(240, 430, 100, 20, 1);
        page.flow.push_back({flow_kind::picture, 0, 2});
        para(450, 640, 88, 2, 2);
        page.flow.push_back({flow_kind::table, 0, 2});
        para(450, 640, 260, 3, 2);
        return page;
    };
    const page_model sidebar = page_with({450, 120, 630, 250});
    const std::vector<page_columns> zones = column_zones(sidebar);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].n, 3);
    EXPECT_EQ(zones[0].first, 1u);
    EXPECT_TRUE(zones[0].holds(3));  // the mark behind
    EXPECT_TRUE(zones[0].holds(5));  // the table
    EXPECT_TRUE(zones[0].holds(6));  // the text under it
    ASSERT_EQ(zones[0].lefts.size(), 3u);
    EXPECT_FLOAT_EQ(column_left(zones[0], sidebar.tables[0].box.cx()), 450);
    EXPECT_FLOAT_EQ(column_left(zones[0], 100), 30);

    // A table across both text columns between two runs of them: the
    // columns end above it and start again under it.
    page_model wide = page_with({30, 350, 430, 380});
    wide.text_box = {30, 80, 660, 600};
    wide.flow.resize(3);
    wide.flow.push_back({flow_kind::table, 0, 2});
    wide.paragraphs.push_back(para_at(30, 220, 400, 15));
    wide.paragraphs.push_back(para_at(240, 430, 400, 15));
    wide.flow.push_back({flow_kind::paragraph, int(wide.paragraphs.size()) - 2, 3});
    wide.flow.push_back({flow_kind::paragraph, int(wide.paragraphs.size()) - 1, 4});
    const std::vector<page_columns> parted = column_zones(wide);
    ASSERT_EQ(parted.size(), 2u);
    EXPECT_EQ(parted[0].last, 3u);
    EXPECT_EQ(parted[1].first, 4u);
    EXPECT_EQ(zone_holding(parted, 3), nullptr);
}

// A table that ends the flow at the foot of the last column (it comes after
// every paragraph of the columns) is in that column: the page keeps its
// columns. One under the columns stays out of them.
TEST(ColumnZones, ATableAtTheLastColumnsFootIsInIt) {
    struct {
        const char* name;
        rect table;
        bool held;
    } cases[] = {
        {"at the foot of the last column", {310, 470, 550, 560}, true},
        {"under the columns", {310, 600, 550, 680}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = page_of_runs({{para_at(50, 290, 100, 40), 0}, {para_at(310, 550, 100, 30), 1}});
        page.tables.emplace_back();
        page.tables[0].box = c.table;
        page.flow.push_back({flow_kind::table, 0, 1});
        page.text_box.add(c.table);
        const std::vector<page_columns> zones = column_zones(page);
        ASSERT_EQ(zones.size(), 1u);
        EXPECT_EQ(zones[0].n, 2);
        EXPECT_EQ(zones[0].holds(2), c.held);
    }
}

// A newspaper's row: a story in two columns of one width beside a
// narrower column of briefs, a rule down the gutter before it, over a
// story across the page. The ruled-off column is a sidebar at its own
// width, and the row its columns; without the rule, or with rules down
// every gutter (columns of one story), the narrow column leaves the row
// no columns of one width.
TEST(ColumnZones, AColumnRuledOffBesideAStorysColumnsIsASidebar) {
    struct {
        const char* name;
        std::vector<float> rules;  // x of the rules down gutters
        int columns, apart;
    } cases[] = {
        {"ruled off", {397}, 3, 2},
        {"no rule", {}, 0, -1},
        {"rules down every gutter", {207, 397}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = page_of_runs({{para_at(30, 200, 100, 12), 0},
                                        {para_at(215, 385, 100, 12), 1},
                                        {para_at(410, 520, 100, 4), 2},
                                        {para_at(410, 520, 160, 5), 2},
                                        {para_at(30, 520, 300, 30), 3}});
        page.paragraphs.back().in_column = false;
        for (float x : c.rules) {
            drawing d;
            d.box = {x, 95, x + 0.7f, 250};
            shape s;
            s.box = d.box;
            s.fill = true;
            d.shapes.push_back(s);
            page.flow.insert(page.flow.begin(), {flow_kind::drawing, int(page.drawings.size()), 0});
            page.drawings.push_back(d);
        }
        const std::vector<page_columns> zones = column_zones(page);
        ASSERT_EQ(zones.size(), c.columns ? 1u : 0u);
        if (zones.empty()) continue;
        EXPECT_EQ(zones[0].n, c.columns);
        EXPECT_EQ(zones[0].apart, c.apart);
    }
}

// A ruled panel heading the first column (a nutrition panel over its
// footnote, a little narrower than the panel), the product's text beside
// it in the second: the panel opens the columns, in the first, which
// widens to hold it; else the text beside it went down under it. A table
// the second column's text starts under stands over the columns.
TEST(ColumnZones, ATableHeadingAColumnBesideTheNextOnesTextIsInIt) {
    struct {
        const char* name;
        float beside_top;
        bool held;
    } cases[] = {
        {"the next column's text beside it", 100, true},
        {"the next column's text under it", 420, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page =
            page_of_runs({{para_at(56, 230, 412, 3), 0}, {para_at(310, 550, c.beside_top, 24), 1}});
        page.tables.emplace_back();
        page.tables[0].box = {50, 100, 290, 400};
        page.flow.insert(page.flow.begin(), {flow_kind::table, 0, 0});
        page.text_box.add(page.tables[0].box);
        const std::vector<page_columns> zones = column_zones(page);
        EXPECT_EQ(zone_holding(zones, 0) != nullptr, c.held);
        if (!c.held) continue;
        ASSERT_EQ(zones.size(), 1u);
        EXPECT_EQ(zones[0].n, 2);
        EXPECT_FLOAT_EQ(zones[0].lefts[0], 50);
        EXPECT_GE(zones[0].rights[0], 290);
    }
}

namespace {

// A page's ink of 9-point lines and ruled grids, as a datasheet or a
// cheat sheet sets them.
struct ruled_ink {
    std::string text = "BT /F1 9 Tf ", rules = "0.5 w ";
    void line(float x, float y, const std::string& s) {
        text += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + s + ") Tj ";
    }
    // `lines` lines of running text 11 points apart from `top` down.
    void running(float x, float top, int lines) {
        const std::string words =
            "The regulator keeps its ground current nearly flat from no load to full load so it suits";
        for (int k = 0; k < lines; k++) line(x, top - 11 * float(k), words.substr(size_t(k % 5), 52));
    }
    // A grid of `rows` rows `pitch` points high from `top` down, its
    // columns parted at `xs`, each cell's text set in it.
    void grid(const std::vector<float>& xs, float top, int rows, float pitch = 16) {
        auto rule = [&](float x0, float y0, float x1, float y1) {
            rules += std::to_string(x0) + " " + std::to_string(y0) + " m " + std::to_string(x1) + " " +
                     std::to_string(y1) + " l S ";
        };
        for (int r = 0; r <= rows; r++)
            rule(xs.front(), top - pitch * float(r), xs.back(), top - pitch * float(r));
        for (const float x : xs) rule(x, top, x, top - pitch * float(rows));
        for (int r = 0; r < rows; r++)
            for (size_t c = 0; c + 1 < xs.size(); c++)
                line(xs[c] + 3, top - pitch * float(r) - 11, r ? std::to_string(r * 10 + int(c)) : "Name");
    }
    std::string ink() const { return text + "ET " + rules; }
};

}  // namespace

// A datasheet's page in two columns, each with a ruled table under its
// text and heading, and a foot line across under both. The first column's
// table reaches lower than where the second's starts, just under its
// heading: that table too stands in its column, and the page keeps both
// columns (read as under them, it left no columns at all). Both tables
// are read, each in the column it stands in.
TEST(ColumnZones, ATableUnderTheLastColumnsHeadingBesideALongerOneIsInIt) {
    ruled_ink ink;
    ink.running(50, 740, 22);
    ink.line(50, 490, "5 Pin Configuration");
    ink.grid({50, 110, 170, 230, 290}, 478, 8);
    ink.running(322, 740, 26);
    ink.line(322, 446, "9 Ordering Information");
    ink.grid({322, 382, 442, 502, 562}, 434, 5);
    ink.line(50, 40, "Rev. C, March 2024                                        Page 1 of 2");
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink.ink(), "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const page_model& page = doc.pages[0];
    ASSERT_EQ(page.tables.size(), 2u);
    const std::vector<page_columns> zones = column_zones(page);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].n, 2);
    for (size_t k = 0; k < page.flow.size(); k++) {
        if (page.flow[k].kind != flow_kind::table) continue;
        const rect& box = page.tables[size_t(page.flow[k].index)].box;
        SCOPED_TRACE(box.x0);
        EXPECT_TRUE(zones[0].holds(k));
        EXPECT_FLOAT_EQ(column_left(zones[0], box.cx()), box.x0 < 300 ? 50 : 322);
    }
}

// A cheat sheet in three columns, each a heading over a table of its rows
// that runs down the page (the tables, side by side, make one band of the
// page). The tables' rows last as long as the gutters do: the page reads
// as three columns, each heading over its own table, not one row of the
// three headings over the tables one under another. Beside tables one row
// tall the gutters last too short to part columns.
TEST(ColumnZones, TablesSideBySideDownThePageAreItsColumns) {
    struct {
        const char* name;
        int rows;
        bool columns;
    } cases[] = {{"tables down the page", 18, true}, {"tables one row tall", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ruled_ink ink;
        ink.line(28, 560, "Git command cheat sheet");
        ink.line(28, 546, "Everyday commands for working with a local repository and its remotes.");
        ink.line(
            28, 80,
            "Commands marked with an asterisk rewrite history: never use them on a branch that others have "
            "already pulled, or they will have to reset their");
        ink.line(
            28, 69,
            "copies by hand. Where in doubt, make a new branch first and try the command there; the reflog "
            "keeps every place HEAD has been for ninety days.");
        const float lefts[] = {28, 297, 566};
        const char* heads[] = {"Setting up", "Branches", "Undoing"};
        for (int k = 0; k < 3; k++) {
            const float x = lefts[k];
            ink.line(x, 530, heads[k]);
            // (Rows of other heights and places: no rule runs on from one
            // table to the next.)
            ink.grid({x, x + 120, x + 248}, 518 - 4 * float(k), c.rows, 16 + 3 * float(k));
        }
        // The rules down the gutters.
        ink.rules += "286.5 540 m 286.5 100 l S 555.5 540 m 555.5 100 l S ";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink.ink(), "842 595", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        ASSERT_EQ(page.tables.size(), 3u);
        const std::vector<page_columns> zones = column_zones(page);
        ASSERT_EQ(zones.size(), c.columns ? 1u : 0u);
        if (!c.columns) continue;
        EXPECT_EQ(zones[0].n, 3);
        // Each heading is a paragraph of its own, read before its table.
        for (int k = 0; k < 3; k++) {
            SCOPED_TRACE(heads[k]);
            size_t head = page.flow.size(), table = page.flow.size();
            for (size_t i = 0; i < page.flow.size(); i++) {
                const flow_item& f = page.flow[i];
                const rect box = flow_item_box(page, f);
                if (box.x0 < lefts[k] - 1 || box.x0 > lefts[k] + 5) continue;
                if (f.kind == flow_kind::paragraph && box.y0 > 55 && box.y1 < 80) head = i;
                if (f.kind == flow_kind::table) table = i;
            }
            ASSERT_LT(head, page.flow.size());
            ASSERT_LT(table, page.flow.size());
            EXPECT_LT(head, table);
            EXPECT_TRUE(zones[0].holds(head));
            EXPECT_TRUE(zones[0].holds(table));
            EXPECT_LT(page.paragraphs[size_t(page.flow[head].index)].box.x1, lefts[k] + 248);
        }
    }
}

// Two columns of a few lines that end the page's flow are its columns, cut
// short by its end (a section of columns opening low on a page): two lines
// each make a zone there, not under text across the page, nor one line.
TEST(ColumnZones, ColumnsThePagesEndCutsShort) {
    struct case_t {
        const char* name;
        size_t lines;
        bool text_after;
        size_t zones;
    };
    const std::vector<case_t> cases = {
        {"two lines each at the page's end", 2, false, 1},
        {"two lines each over text across the page", 2, true, 0},
        {"a line each at the page's end", 1, false, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<paragraph, int>> paras = {{para_at(30, 580, 100, 30), 0},
                                                        {para_at(30, 290, 480, c.lines), 1},
                                                        {para_at(320, 580, 480, c.lines), 2}};
        if (c.text_after) paras.push_back({para_at(30, 580, 520, 5), 3});
        EXPECT_EQ(column_zones(page_of_runs(paras)).size(), c.zones);
    }
}

// A strip over a letter's text: the name block at its left, a label of two
// lines set far off at its right (a press release's "PRESS RELEASE" and
// its release line). Two lines far apart stand side by side; so close that
// they could be a page's columns, a lone line, or opening lower, they do not.
// Beside a wider block (a letter's date and reference beside its addressee)
// the same holds.
TEST(ColumnZones, TwoLinesFarApartOnABandStandBesideItsNameBlock) {
    struct case_t {
        const char* name;
        float right_x0;  // the label's left edge, 140 wide
        float right_y;
        size_t right_lines;
        bool columns;
        std::vector<float> left_ends = {200, 200, 200};  // the name block's lines, from 50
    };
    const case_t cases[] = {
        {"two lines far apart", 300, 60, 2, true},
        {"two lines close by", 220, 60, 2, false},
        {"a lone line far apart", 300, 60, 1, false},
        {"two lines far apart opening lower", 300, 84, 2, false},
        {"two lines far apart beside a wider block", 360, 60, 2, true, {70, 250, 160, 180}},
        {"two lines close by a wider block", 280, 60, 2, false, {70, 250, 160, 180}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        paragraph name = para_at(50, 200, 60, c.left_ends.size());
        name.box = name.column = rect();
        for (size_t i = 0; i < name.lines.size(); i++) {
            name.lines[i].box.x1 = c.left_ends[i];
            name.box.add(name.lines[i].box);
        }
        name.column = name.box;
        std::vector<std::pair<paragraph, int>> paras = {
            {name, 0}, {para_at(c.right_x0, c.right_x0 + 140, c.right_y, c.right_lines), 1}};
        paragraph letter = para_at(50, 560, 200, 20);
        letter.in_column = false;
        paras.push_back({letter, 2});
        const page_columns z = columns_of(page_of_runs(paras));
        EXPECT_EQ(z.n, c.columns ? 2 : 1);
        if (!c.columns) continue;
        EXPECT_EQ(z.last, 2u);  // the letter reads across the page under the strip
        ASSERT_EQ(z.lefts.size(), 2u);
        EXPECT_FLOAT_EQ(z.lefts[1], c.right_x0);
    }
}

// A magazine page: three columns, then a photo or a rule across the page,
// then two columns. What floats across the page between the two runs
// parts them, each a zone of its own; read as one run their spans would
// mix and the page would have no columns. A ground with the columns' text
// on it, or one no wider than a column, parts nothing.
TEST(ColumnZones, WhatStandsAcrossBetweenColumnsPartsThem) {
    struct case_t {
        const char* name;
        flow_kind kind;
        rect box;
        std::vector<int> zones;  // each zone's columns
    };
    const std::vector<case_t> cases = {
        {"a photo behind the text", flow_kind::picture, {30, 250, 580, 400}, {3, 2}},
        {"a rule", flow_kind::drawing, {30, 255, 580, 256}, {3, 2}},
        {"a ground behind the lower columns", flow_kind::drawing, {30, 410, 580, 700}, {}},
        {"a ground up beside the upper columns", flow_kind::drawing, {30, 200, 580, 700}, {}},
        {"a photo as wide as a column", flow_kind::picture, {30, 250, 200, 400}, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = page_of_runs({{para_at(30, 200, 100, 12), 0},
                                        {para_at(220, 390, 100, 12), 1},
                                        {para_at(410, 580, 100, 12), 2},
                                        {para_at(30, 295, 420, 12), 4},
                                        {para_at(315, 580, 420, 12), 5}});
        if (c.kind == flow_kind::picture) {
            page.pictures.emplace_back();
            page.pictures[0].box = c.box;
            page.pictures[0].behind = true;
        } else
            page.drawings.push_back({c.box, {filled_rect(c.box.x0, c.box.y0, c.box.x1, c.box.y1)}});
        page.flow.insert(page.flow.begin() + 3, {c.kind, 0, 3});
        std::vector<int> zones;
        for (const page_columns& z : column_zones(page)) zones.push_back(z.n);
        EXPECT_EQ(zones, c.zones);
        if (c.zones.size() == 2) {
            const std::vector<page_columns> parted = column_zones(page);
            EXPECT_EQ(parted[0].last, 3u);
            EXPECT_EQ(parted[1].first, 4u);
        }
    }
}

// Columns of other widths (a figure's wide column beside a column of
// text) are the page's columns, each at its own width, when each runs
// down most of the page with running text in it; a short narrow run
// beside a wide one is no such column.
TEST(ColumnZones, ColumnsOfOtherWidthsRunDownThePage) {
    struct case_t {
        const char* name;
        std::vector<std::pair<paragraph, int>> paras;
        int columns;
        bool unequal;
    };
    const std::vector<case_t> cases = {
        {"a wide column beside a narrow one",
         {{para_at(50, 380, 100, 30), 0}, {para_at(400, 560, 100, 45), 1}},
         2,
         true},
        {"two narrow beside a wide one",
         {{para_at(50, 200, 100, 40), 0}, {para_at(220, 370, 100, 40), 1}, {para_at(390, 560, 100, 45), 2}},
         3,
         false},
        {"a short narrow run beside the text",
         {{para_at(50, 380, 100, 45), 0}, {para_at(400, 560, 100, 5), 1}},
         1,
         false},
        {"narrow lines of one line each beside a wide column",
         {{para_at(50, 380, 100, 45), 0},
          {para_at(400, 560, 100, 1), 1},
          {para_at(400, 560, 300, 1), 1},
          {para_at(400, 560, 600, 1), 1}},
         1,
         false},
        // A scripture page's centre column of references between its two
        // columns of text is a column, however short; at the side of two
        // columns the same short run is an aside.
        {"a short narrow run between two columns",
         {{para_at(50, 260, 100, 30), 0}, {para_at(275, 335, 100, 6), 1}, {para_at(350, 560, 100, 45), 2}},
         3,
         true},
        {"a short narrow run beside two columns",
         {{para_at(50, 240, 100, 30), 0}, {para_at(255, 445, 100, 45), 1}, {para_at(500, 560, 100, 6), 2}},
         1,
         false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const page_model page = page_of_runs(c.paras);
        const page_columns z = columns_of(page);
        EXPECT_EQ(z.n, c.columns);
        if (z.n < 2) continue;
        EXPECT_EQ(z.unequal, c.unequal);
        ASSERT_EQ(z.lefts.size(), size_t(c.columns));
        EXPECT_FLOAT_EQ(z.lefts.back(), c.paras.back().first.box.x0);
    }
}

// A newsletter's body in four, five or six columns of one width under its
// title: one zone of that many columns, in their order, however many the
// page's white space shows.
TEST(ColumnZones, AsManyColumnsAsTheWhiteShows) {
    for (int n : {3, 4, 5, 6}) {
        SCOPED_TRACE(n);
        std::vector<std::pair<paragraph, int>> paras = {{para_at(50, 300, 50, 1), 0}};
        const float pitch = 512.0f / float(n), gap = 12;
        for (int c = 0; c < n; c++)
            for (int k = 0; k < 3; k++) {
                const float x0 = 50 + pitch * float(c);
                paras.push_back({para_at(x0, x0 + pitch - gap, 80 + 200.0f * float(k), 12), c + 1});
            }
        const page_model page = page_of_runs(paras);
        const std::vector<page_columns> zones = column_zones(page);
        ASSERT_EQ(zones.size(), 1u);
        EXPECT_EQ(zones[0].n, n);
        EXPECT_EQ(zones[0].first, 1u);
        EXPECT_FALSE(zones[0].unequal);
        ASSERT_EQ(zones[0].lefts.size(), size_t(n));
        for (int c = 0; c < n; c++) EXPECT_FLOAT_EQ(zones[0].lefts[size_t(c)], 50 + pitch * float(c));
    }
}

// Blocks side by side of other widths that open level, the wide one of
// entries set line by line (a resume's contact details beside its
// entries), are the page's columns at their own widths; beside running
// text, opening lower, or a lone label, the narrow run is none, unless it
// holds a table of its own beside the running text.
TEST(ColumnZones, SideBlocksOpeningLevelAreColumns) {
    struct case_t {
        const char* name;
        float side_y;        // the narrow block's top
        size_t side_lines;   // its lines, in one paragraph
        size_t entry_lines;  // the lines of each entry beside it
        bool columns;
        bool table = false;  // a table in the narrow block under its lines
    };
    const case_t cases[] = {
        {"contact lines beside entries", 102, 4, 1, true},
        {"beside running text", 102, 4, 6, false},
        {"opening lower", 160, 4, 1, false},
        {"a lone label", 102, 1, 1, false},
        // A recipe's ingredients beside its method: no aside.
        {"holding a table beside running text", 102, 4, 6, true, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<paragraph, int>> paras = {{para_at(50, 140, c.side_y, c.side_lines), 0}};
        for (int e = 0; e < 6; e++)
            paras.push_back({para_at(200, 540, 100 + 80.0f * float(e), c.entry_lines), 1});
        page_model page = page_of_runs(paras);
        if (c.table) {
            page.tables.emplace_back();
            page.tables[0].box = {50, 160, 140, 300};
            page.flow.insert(page.flow.begin() + 1, {flow_kind::table, 0, 0});
            page.text_box.add(page.tables[0].box);
        }
        const page_columns z = columns_of(page);
        EXPECT_EQ(z.n, c.columns ? 2 : 1);
        if (!c.columns) continue;
        EXPECT_TRUE(z.unequal);
        EXPECT_EQ(z.first, 0u);
        EXPECT_EQ(z.last, page.flow.size());
        ASSERT_EQ(z.lefts.size(), 2u);
        EXPECT_FLOAT_EQ(z.rights[0], 170);  // with half the gutter
        EXPECT_FLOAT_EQ(z.lefts[1], 200);
    }
}

// A letterhead beside a title over a table of its own (an invoice's
// number and dates under "INVOICE"), a short band over the letter's text
// across the page: the band is two columns, the table set in the narrow
// one. A title alone there is a lone label beside the letterhead.
TEST(ColumnZones, ATableBesideALetterheadInAShortBandIsAColumn) {
    for (const bool table : {true, false}) {
        SCOPED_TRACE(table ? "title over a table" : "a title alone");
        std::vector<std::pair<paragraph, int>> paras = {{para_at(50, 330, 60, 3), 0},
                                                        {para_at(400, 560, 60, 1), 1}};
        paragraph letter = para_at(50, 560, 200, 20);
        letter.in_column = false;
        paras.push_back({letter, 2});
        page_model page = page_of_runs(paras);
        if (table) {
            page.tables.emplace_back();
            page.tables[0].box = {400, 80, 560, 130};
            page.flow.insert(page.flow.begin() + 2, {flow_kind::table, 0, 1});
            page.text_box.add(page.tables[0].box);
        }
        const page_columns z = columns_of(page);
        EXPECT_EQ(z.n, table ? 2 : 1);
        if (!table) continue;
        EXPECT_TRUE(z.unequal);
        EXPECT_EQ(z.first, 0u);
        EXPECT_EQ(z.last, 3u);  // the letter reads across the page under the band
        ASSERT_EQ(z.lefts.size(), 2u);
        EXPECT_FLOAT_EQ(z.lefts[1], 400);
    }
}

// A printed web page's navigation list on its white panel over the page's
// grey ground, beside the article: its last lines run on past the panel's
// foot onto the bare page, and it is still a sidebar of its own column.
// Lines running far past the panel, or on over another fill, are not.
TEST(ColumnZones, ANavigationListPastItsPanelsFootIsASidebar) {
    struct case_t {
        const char* name;
        float panel_foot;  // where the white panel and the grey ground end
        float ground_foot;
        bool sidebar;
    };
    const case_t cases[] = {
        {"its last lines on the bare page", 785, 785, true},
        {"running far past its panel", 500, 785, false},
        {"running on over the ground", 785, 842, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<paragraph, int>> paras;
        for (int i = 0; i < 59; i++) paras.push_back({para_at(79, 180, 82 + 13.0f * float(i), 1), 0});
        paras.push_back({para_at(272, 595, 72, 50), 1});
        page_model page = page_of_runs(paras);
        page.width = 595;
        page.height = 842;
        drawing d;
        d.shapes = {filled_rect(56, 56, 539, c.ground_foot, 0xF4F4F4),
                    filled_rect(56, 56, 244, c.panel_foot, 0xFFFFFF)};
        d.box = {56, 56, 539, c.ground_foot};
        page.drawings.push_back(d);
        page.flow.insert(page.flow.begin(), {flow_kind::drawing, 0, 0});
        const page_columns z = columns_of(page);
        EXPECT_EQ(z.n, c.sidebar ? 2 : 1);
        if (!c.sidebar) continue;
        EXPECT_EQ(z.apart, 0);
        ASSERT_EQ(z.lefts.size(), 2u);
        EXPECT_FLOAT_EQ(z.lefts[1], 272);
    }
}

// An index's title centred over its two columns of one-line entries: it
// reaches over the gutter and heads both, though the first column does
// not start under it. A title over one column only, or one the columns
// start beside, heads none.
TEST(ColumnZones, ATitleCentredOverTheGutterHeadsTheColumns) {
    struct case_t {
        const char* name;
        float x0, x1, y;  // the title's
        bool over;
    };
    const case_t cases[] = {
        {"centred over the gutter", 250, 330, 60, true},
        {"over the second column only", 420, 500, 60, false},
        {"level with the columns", 250, 330, 100, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<paragraph, int>> paras = {{para_at(c.x0, c.x1, c.y, 1), 0}};
        for (int k = 0; k < 20; k++)
            paras.push_back({para_at(60, 60 + float(100 + 3 * (k % 7)), 100 + 12.0f * float(k), 1), 1});
        for (int k = 0; k < 18; k++)
            paras.push_back({para_at(320, 320 + float(80 + 3 * (k % 5)), 96 + 12.0f * float(k), 1), 2});
        const page_columns z = columns_of(page_of_runs(paras));
        if (!c.over) {
            EXPECT_NE(z.first, 1u);
            continue;
        }
        EXPECT_EQ(z.n, 2);
        EXPECT_EQ(z.first, 1u);
    }
}

// A column's heading at the page's top, a little higher than a figure's
// title in the column left of it, reads at its column's head after that
// column; with something between that reaches under it, it stays.
TEST(LiftColumnHeads, AHeadingReadsAtItsColumnsHead) {
    struct case_t {
        const char* name;
        float between_x1;  // the right edge of the left column's text
        std::vector<int> order;
    };
    const std::vector<case_t> cases = {
        {"lifted", 380, {1, 2, 0, 3}},
        {"a line under it between", 560, {0, 1, 2, 3}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = page_of_runs({{para_at(400, 540, 50, 1), 0},
                                        {para_at(50, c.between_x1, 60, 2), 1},
                                        {para_at(50, 380, 100, 30), 2},
                                        {para_at(400, 560, 64, 45), 3}});
        lift_column_heads(page);
        std::vector<int> order;
        for (const flow_item& f : page.flow) order.push_back(f.index);
        EXPECT_EQ(order, c.order);
        if (order[2] == 0) EXPECT_EQ(page.flow[2].column, 3);
    }
}

// In a column, the text under a table set there stands as far under the
// table as on the page, whatever space its paragraph counted from above:
// its line box, as the output sets it, opens as far under the table's foot
// as on the page (counted to its glyphs' top, each heading's band down a
// poster's column set the text under it lower).
TEST(ColumnZones, TextUnderATableInAColumnCountsFromItsFoot) {
    page_model page = page_of_runs({{para_at(50, 380, 320, 10), 0}, {para_at(400, 560, 100, 40), 1}});
    page.paragraphs[0].space_before = 250;  // from the title over the table
    page.tables.emplace_back();
    page.tables[0].box = {50, 100, 380, 300};
    page.flow.insert(page.flow.begin(), flow_item{flow_kind::table, 0, 0});
    const page_columns z = two_columns(0, page.flow.size(), 50, 380, 400, 560);
    const std::vector<placement> at = place_flow(page, std::vector<page_columns>{z}, 0, 792);
    ASSERT_EQ(at.size(), 3u);
    const text_line& first = page.paragraphs[0].lines[0];
    EXPECT_NEAR(at[1].space_before, first.baseline - at[1].line_pitch + 0.22f * first.size() - 300, 0.01);
}

// A poster's title across the top and, far under it, its columns, the
// first opening with a heading on its band (a table of one shaded cell):
// the band stands as far under the title as on the page, as a paragraph
// opening the columns does. Set from the title's foot with no space, the
// columns rose up to it.
TEST(ColumnZones, ABandOpeningColumnsFarUnderATitleStandsAsFarUnderIt) {
    page_model page = page_of_runs(
        {{para_at(50, 560, 60, 1), 0}, {para_at(50, 380, 330, 10), 1}, {para_at(400, 560, 300, 12), 2}});
    page.paragraphs[0].in_column = false;
    page.tables.emplace_back();
    page.tables[0].box = {50, 300, 380, 322};
    page.flow.insert(page.flow.begin() + 1, flow_item{flow_kind::table, 0, 1});
    const page_columns z = two_columns(1, page.flow.size(), 50, 380, 400, 560);
    const std::vector<placement> at = place_flow(page, std::vector<page_columns>{z}, 0, 792);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_NEAR(at[1].space_before, 300 - page.paragraphs[0].box.y1, 3);
}

// An index in two columns of one pitch: the second column's entries end
// short of its widest line, yet the next entry's first word would have
// fit before the place a third column would start. The page set them
// line by line: each stands as a paragraph, as in the first column; also
// where the page's folio, centred under the columns, stands in the
// second column's run and reaches out left of its lines.
TEST(IndexColumns, TheLastColumnsEntriesStandOneALine) {
    struct index_page {
        const char* name;
        const char* face;
        float size, first_x, second_x, step;
        std::vector<std::string> first, second;
        const char* folio;  // its x and y, or none
    };
    const index_page pages[] = {
        {"columns alone",
         "Helvetica",
         9,
         45,
         220,
         11,
         {"Anna, 152", "arrival, 122, 155", "autumn fairs, 156", "bells, 39, 102", "bridge, 152",
          "customs house, 8, 72, 156", "dusk, 84", "docks, 27, 55, 146"},
         {"rain, 97, 118, 140", "riverbanks, 14, 15", "tide, 107, 112, 130", "townships, 6, 97",
          "weather, 16, 35, 86, 120", "winterhouses, 65"},
         nullptr},
        {"a folio under them",
         "Times-Roman",
         9.5f,
         51,
         232.5f,
         12,
         {"creeks, 32, 44, 63", "decomposition, 15, 56", "elevation, 1, 8, 41", "feldspar markers, 36, 40",
          "grain size, 37, 53", "high marsh, 33, 50"},
         {"pioneer zone, 33, 50", "productivity, 1, 15", "vulnerability, 1, 95", "sedimentation, 4, 9",
          "concentration, 44", "vulnerability assessment, 9, 15"},
         "214 423"},
    };
    for (const index_page& c : pages) {
        SCOPED_TRACE(c.name);
        std::string ink = "BT /F1 " + std::to_string(c.size) + " Tf ";
        for (const auto& [x, column] : {std::pair{c.first_x, &c.first}, std::pair{c.second_x, &c.second}})
            for (size_t k = 0; k < column->size(); k++)
                ink += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(500 - c.step * float(k)) +
                       " Tm (" + (*column)[k] + ") Tj ";
        if (c.folio) ink += std::string("1 0 0 1 ") + c.folio + " Tm (121) Tj ";
        ink += "ET";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "420 595", doc, c.face));
        ASSERT_EQ(doc.pages.size(), 1u);
        size_t lines = 0, paragraphs = 0;
        for (const paragraph& p : doc.pages[0].paragraphs) {
            if (p.box.x0 < c.second_x - 1) continue;
            paragraphs++;
            lines += p.lines.size();
        }
        EXPECT_EQ(lines, c.second.size());
        EXPECT_EQ(paragraphs, c.second.size());
    }
}

namespace {

// The text of each line of the one page `ink` draws on paper `media`, in
// the order its paragraphs read; none when it does not read as one page.
std::vector<std::string> lines_read(const std::string& ink, const char* media) {
    document_model doc;
    read_one_page(ink, media, doc);
    std::vector<std::string> lines;
    if (doc.pages.size() != 1) return lines;
    for (const flow_item& f : doc.pages[0].flow) {
        if (f.kind != flow_kind::paragraph) continue;
        for (const text_line& l : doc.pages[0].paragraphs[size_t(f.index)].lines)
            lines.push_back(ascii(l.glyphs));
    }
    return lines;
}

// Four lines of `words` in each of three panels, the first lines at x,
// `pitch` apart, from `top` down, over the drawing `ink` on a landscape
// page: the first letter of each panel's name ("alpha", "beta", "gamma")
// as its lines are read, line by line.
std::string three_panels_read(std::string ink, int x, int pitch, int top, const std::string& words) {
    const char* names[] = {"alpha", "beta", "gamma"};
    ink += "0 g BT /F1 10 Tf ";
    for (int p = 0; p < 3; p++)
        for (int k = 0; k < 4; k++)
            ink += "1 0 0 1 " + std::to_string(x + pitch * p) + " " + std::to_string(top - 14 * k) + " Tm (" +
                   names[p] + " " + words + " " + std::to_string(k) + ") Tj ";
    ink += "ET";
    std::string order;
    for (const std::string& text : lines_read(ink, "842 595"))
        for (const char* n : names)
            if (text.find(n) != std::string::npos) order += std::string(1, n[0]);
    return order;
}

// A landscape leaflet's three panels, each a ground of its own colour with
// lines on it, the rows of all three at one height, and a mark drawn on
// the first: the panels meet, so they and the mark group as one drawing.
// Read as the ground they make together, each panel's text reads whole,
// one panel after the other; standing in the reading order, the drawing
// covered all the text and its rows were read across the panels.
TEST(PanelsGround, EachPanelsTextReadsWhole) {
    const std::string ink =
        "0.9 0.9 0.8 rg 0 0 281 595 re f 0.2 0.3 0.4 rg 281 0 281 595 re f "
        "0.1 0.4 0.4 rg 562 0 280 595 re f 0.8 0.4 0.3 rg 30 420 12 12 re f ";
    EXPECT_EQ(three_panels_read(ink, 30, 281, 500, "panel, a running line of text"), "aaaabbbbgggg");
}

// A printed web page of three panels: a navigation list on its dark
// sidebar, the article beside it, and a narrow contents panel right of the
// article, opening level with the page's title over the article; a date
// line across the page's head and its address across its foot, which the
// reading order hangs on the panel's run. `panel_top` is the panel's
// heading's baseline; `head` and `foot` whether the lines across are there.
static std::string three_panel_page(int panel_top, bool head, bool foot) {
    std::string page = "0.08 g 28 28 222 736 re f BT /F1 8 Tf 0 g ";
    if (head) page += "1 0 0 1 24 780 Tm (12/19/26, 3:08 PM) Tj 1 0 0 1 300 780 Tm (Secret.Item) Tj ";
    page += "0.9 g ";
    for (int k = 0; k < 34; k++)
        page += "1 0 0 1 57 " + std::to_string(740 - 20 * k) + " Tm (" +
                (k % 5 ? "load_secret" : "Functions") + ") Tj ";
    page += "0 g /F1 14 Tf 1 0 0 1 295 700 Tm (Class) Tj /F1 10.5 Tf ";
    for (int k = 0; k < 36; k++)
        page += "1 0 0 1 295 " + std::to_string(670 - 16 * k - 8 * (k / 6)) +
                " Tm (Each item has a value, retrieved by) Tj ";
    page += "/F1 9 Tf 1 0 0 1 526 " + std::to_string(panel_top) + " Tm (CONTENT) Tj ";
    const char* list[] = {"Description", "Ancestors", "Implements", "Constructors", "Functions", "Methods"};
    for (int k = 0; k < 6; k++)
        page += "1 0 0 1 526 " + std::to_string(panel_top - 22 - 16 * k) + " Tm (" + list[k] + ") Tj ";
    if (foot)
        page +=
            "/F1 8 Tf 1 0 0 1 24 15 Tm (file:///usr/share/doc/class.Item.html) Tj 1 0 0 1 570 15 Tm (1/7) "
            "Tj ";
    return page + "ET";
}

// The contents panel stands apart at its place, as a margin note does:
// in the flow after the article it stood at the page's foot, the flow too
// long for the page, and the article's spaces gave way. A panel opening
// well above the article's head is no note beside it.
TEST(PanelsGround, AContentsPanelBesideTheArticleStandsAtItsPlace) {
    struct case_t {
        const char* name;
        int panel_top;
        bool head, foot;
        bool apart;
    };
    const case_t cases[] = {
        {"level with the title, the foot line on its run", 745, true, true, true},
        {"level with the title, no lines across", 745, false, false, true},
        {"level with the article's head", 700, true, true, true},
        {"far above the article's head", 775, false, true, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(three_panel_page(c.panel_top, c.head, c.foot), "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        std::vector<std::string> notes;
        for (int i : margin_notes(page)) {
            std::string t;
            for (const text_line& l : page.paragraphs[size_t(i)].lines) t += ascii(l.text()) + " ";
            notes.push_back(t);
        }
        const bool contents = std::any_of(notes.begin(), notes.end(), [](const std::string& t) {
            return t.find("CONTENT") != std::string::npos;
        });
        EXPECT_EQ(contents, c.apart);
        // The page's foot line and the article stay in the flow.
        for (const std::string& t : notes) {
            EXPECT_EQ(t.find("file:"), std::string::npos) << t;
            EXPECT_EQ(t.find("Each item"), std::string::npos) << t;
        }
        if (!c.apart) continue;
        // Delivered, the panel's text is boxes of its own, not the flow's.
        const std::string dump = dump_of(doc);
        const size_t second = dump.find("\narea 1:");
        ASSERT_NE(second, std::string::npos);
        EXPECT_EQ(dump.substr(0, second).find("CONTENT"), std::string::npos);
        EXPECT_NE(dump.find("CONTENT", second), std::string::npos);
        if (c.foot) {
            EXPECT_NE(dump.substr(0, second).find("file:"), std::string::npos);
        }
    }
}

// A printed web page: a grey ground behind most of the page, a white panel
// on it down the left under the navigation list's many short lines, and
// code blocks' bars in the article beside it, all one drawing. The ground
// is no chart whose labels reach to its left edge: the list reads whole and
// the article after it, where the article's short lines, reaching over the
// gutter, were read in among the list's.
// A printed web page: a grey ground, a white panel down its left holding
// a navigation list, and the article right of it from `top` down; `ink`
// goes under the text and `head` opens the article's text.
static std::string printed_web_page(const std::string& ink, const std::string& head, int top,
                                    const std::string& article = "272", const std::string& list = "79") {
    std::string page =
        "0.96 g 56 57 483 729 re f 1 g 56 57 188 729 re f " + ink + "0 g BT /F1 10.5 Tf " + head;
    for (int k = 0; k < 25; k++)
        page +=
            "1 0 0 1 " + article + " " + std::to_string(top - 24 * k) + " Tm (" +
            (k % 3 ? "Short item" : "For functions with multiple aliases, the file name of the module is") +
            ") Tj ";
    page += "/F1 8.25 Tf ";
    for (int k = 0; k < 54; k++)
        page += "1 0 0 1 " + list + " " + std::to_string(752 - 12.75f * float(k)) + " Tm (" +
                (k < 9 ? "Annotated Source (single read)" : "- item") + ") Tj ";
    return page + "ET";
}

TEST(PanelsGround, APrintedWebPagesGroundIsNoChart) {
    std::string bars = "0.87 g ";
    for (int k = 0; k < 6; k++) bars += "272 " + std::to_string(700 - 100 * k) + " 3 40 re f ";
    const std::string ink = printed_web_page(bars, "", 759);
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    // How often the reading goes from one side of the gutter to the other,
    // and the lines run across it.
    int turns = 0, side = -1, across = 0;
    for (const flow_item& f : doc.pages[0].flow) {
        if (f.kind != flow_kind::paragraph) continue;
        for (const text_line& l : doc.pages[0].paragraphs[size_t(f.index)].lines) {
            const int here = l.box.x0 < 250 ? 0 : 1;
            across += l.box.x0 < 250 && l.box.x1 > 260;
            turns += side >= 0 && here != side;
            side = here;
        }
    }
    EXPECT_EQ(across, 0);
    EXPECT_EQ(turns, 1);
}

// The same page, the article's first line (a code line carried over from
// the page before, or its title) standing above the list's top, wholly
// right of it: it heads the article's column, which stands beside the
// list, where it read as a line across the page between the list and the
// article, and neither was a column.
TEST(PanelsGround, AnArticlesLineAboveTheListHeadsItsColumn) {
    for (const int head_x : {287, 272}) {
        SCOPED_TRACE(head_x);
        const std::string ink = printed_web_page(
            "", "1 0 0 1 " + std::to_string(head_x) + " 769 Tm (function(list, predicate)) Tj ", 749);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        const page_columns z = columns_of(page);
        ASSERT_EQ(z.n, 2);
        // The line reads first in the article's column, at its own place.
        ASSERT_LT(z.first, page.flow.size());
        size_t k = z.first;
        while (k < page.flow.size() && !(page.flow[k].kind == flow_kind::paragraph &&
                                         page.paragraphs[size_t(page.flow[k].index)].box.x0 > 250))
            k++;
        ASSERT_LT(k, page.flow.size());
        const paragraph& head = page.paragraphs[size_t(page.flow[k].index)];
        EXPECT_NEAR(head.box.x0, float(head_x), 1);
        EXPECT_NEAR(head.column.x0, 272, 1);
        EXPECT_NEAR(head.column.x0 + head.left_indent + head.first_indent, float(head_x), 1);
    }
}

// The same page with a table of downloads in the article under its text
// (a grid of rules, or rows set apart by white alone) and a rule across
// the article that runs on past the paper's edge, so that the page's one
// drawing reaches over all the text: the list on its white panel is the
// page's sidebar, a column of its own, the article its running text beside
// it and the table its own, where the list and the article were one
// table's cells, the article's text held in one row beside the list.
TEST(PanelsGround, AnArticleWithATableBesideTheListIsNoTable) {
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "a ruled table" : "a table set apart by white");
        std::string ink = "0.8 G 1 w 272 412 m 640 412 l S ", cells;
        if (grid) {
            ink += "0 G 0.5 w ";
            for (int r = 0; r < 5; r++)
                ink += "272 " + std::to_string(170 - 20 * r) + " m 540 " + std::to_string(170 - 20 * r) +
                       " l S ";
            for (const int x : {272, 380, 540})
                ink += std::to_string(x) + " 90 m " + std::to_string(x) + " 170 l S ";
        }
        for (int r = 0; r < 4; r++) {
            const std::string y = std::to_string(156 - 20 * r);
            cells += "1 0 0 1 276 " + y + " Tm (ESM \\(Production\\)) Tj 1 0 0 1 384 " + y + " Tm (" +
                     std::to_string(8 + r) + ".59 KB, Minified) Tj ";
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(printed_web_page(ink, cells, 759), "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        const page_columns z = columns_of(page);
        EXPECT_EQ(z.n, 2);
        EXPECT_EQ(z.apart, 0);
        if (z.lefts.size() == 2) EXPECT_NEAR(z.lefts[1], 272, 1);
        EXPECT_EQ(page.tables.size(), 1u);
        if (page.tables.size() != 1) continue;
        EXPECT_GE(page.tables[0].box.x0, 272);  // in the article, right of the gutter
        EXPECT_EQ(page.tables[0].cells.size(), 8u);
    }
}

// The right indent, in the dump, of the paragraph whose text holds `words`
// (NaN where there is none, which fails any comparison).
float right_indent_of(const std::string& dump, const std::string& words) {
    const size_t at = dump.find(words);
    const size_t right = at == std::string::npos ? at : dump.rfind(" right ", at);
    EXPECT_NE(right, std::string::npos) << words << "\n" << dump;
    return right == std::string::npos ? std::nanf("") : std::stof(dump.substr(right + 7));
}

// The same page, a line of the article (a code line's link) running past
// the paper's edge, cut off there: its paragraph runs on past the edge of
// the article's column, out to where the page cut the line, where the line
// lost its last word (a code line its last letters) to a line of its own in
// the output, and each such line pushed the column's foot further down the
// page, the last lines onto the next page. A line that ends short of the
// edge keeps to the column.
TEST(PanelsGround, ALineCutOffAtThePapersEdgeRunsOnPastIt) {
    struct case_t {
        const char* name;
        const char* code;
        float least, most;  // the paragraph's right indent
    };
    const case_t cases[] = {
        // 3.5 points past the edge, the paragraph's lines a point further
        {"cut off at the edge", "https://cdn.jsdelivr.net/npm/underscore@1.13.4/underscore-umd-min.js", -6,
         -4},
        {"a fraction of a point past it", "https://cdn.jsdelivr.net/npm/underscore@1.13.4/underscore-umd-a",
         -3, -1},
        {"ending short of it", "https://unpkg.com/underscore@1.13.4/x.js", 0, 1e9f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(
            read_one_page(printed_web_page("", "1 0 0 1 287 675 Tm (" + std::string(c.code) + ") Tj ", 759),
                          "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        // The right indent of the paragraph that holds the line.
        const float indent = right_indent_of(dump_of(doc), std::string(c.code).substr(0, 40));
        EXPECT_GE(indent, c.least);
        EXPECT_LE(indent, c.most);
    }
}

// The same page at a browser's fractions of a point: A4 paper 595.28
// wide, the list at 78.75 and the article at 272.25, a code line cut off at
// the paper's edge. The output's columns stand at whole points, short of
// the paper's edge. A line that ended a fraction short of the edge lost its
// last word to the next line there, and a justified paragraph, its right
// indent measured from the page's column (as wide as the cut line), broke
// each line a word early; each pushed the article's foot down the page.
// Each now keeps its lines, and runs no further past them than a point, so
// that the next line's first word stays down.
TEST(PanelsGround, ALineAFractionShortOfThePapersEdgeKeepsItsWords) {
    struct case_t {
        const char* name;
        const char* lines;
        const char* first;  // the paragraph's first words
        float least, most;  // its right indent
    };
    const case_t cases[] = {
        // its last letter 0.3 points short of the paper's edge
        {"a line a fraction short of the edge",
         "1 0 0 1 272.25 159 Tm (Now runs on stock Rhino interpreters with the load of its underscore lib.) "
         "Tj "
         "1 0 0 1 272.25 142.5 Tm (as a utility function.) Tj ",
         "Now runs on stock", -3, -1},
        // lines to 592.5, 2.8 points short of the edge
        {"justified lines a few points short of it",
         "1 0 0 1 272.25 159 Tm 5.066 Tw (Chained Underscore objects now support the Array prototype) Tj "
         "1 0 0 1 272.25 142.5 Tm 2.728 Tw (perform the full range of operations on a wrapped array without) "
         "Tj "
         "0 Tw 1 0 0 1 272.25 126 Tm (and objects.) Tj ",
         "Chained Underscore", 0, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head =
            "1 0 0 1 272.25 675 Tm (https://cdn.jsdelivr.net/npm/underscore@1.13.4/underscore-umd-min.js) "
            "Tj " +
            std::string(c.lines);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(
            read_one_page(printed_web_page("", head, 759, "272.25", "78.75"), "595.28 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::string dump = dump_of(doc);
        // The article is a column beside the list's.
        const size_t columns = dump.find("columns [");
        ASSERT_NE(columns, std::string::npos) << dump;
        ASSERT_LT(dump.find("] [", columns), dump.find('\n', columns)) << dump;
        const float indent = right_indent_of(dump, c.first);
        EXPECT_GE(indent, c.least);
        EXPECT_LE(indent, c.most);
    }
}

// The same page: the output's columns, at whole points, start where the
// page's lines do or a fraction before, and end on the paper. The article's
// column started half a point right of its lines (the gap rounded up) and
// ran past the paper, which squeezed it back: it ended a point short of the
// paper's edge for its lines, and a line that filled it wrapped.
TEST(PanelsGround, TheColumnsAtWholePointsStandWhereTheirLinesStart) {
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(
        printed_web_page("",
                         "1 0 0 1 272.25 675 Tm "
                         "(https://cdn.jsdelivr.net/npm/underscore@1.13.4/underscore-umd-min.js) Tj ",
                         759, "272.25", "78.75"),
        "595.28 842", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string dump = dump_of(doc);
    float list = 0, gap = 0, article = 0;
    const size_t at = dump.find("columns [");
    ASSERT_NE(at, std::string::npos) << dump;
    ASSERT_EQ(std::sscanf(dump.c_str() + at, "columns [%f +0 +%f] [%f", &list, &gap, &article), 3) << dump;
    const float start = 78.75f + list + gap;
    EXPECT_LE(start, 272.25f);
    EXPECT_GT(start, 271.0f);
    EXPECT_LE(start + article, 595.28f);
    EXPECT_GT(start + article, 594.0f);
}

// The same page, a paragraph of the article whose first line the paper's
// edge cut off, set with its own spaces: the line ends at the paper's
// edge, where it was cut, and read as filling the column, so the paragraph
// as justified, and the output stretched its spaces out to the paragraph's
// edge past the paper, so that the line's last letters, which showed on the
// page, went off the paper. It is set flush left.
TEST(PanelsGround, LinesThePaperCutOffAreNotJustified) {
    const std::string lines =
        "1 0 0 1 272.25 159 Tm (There is support code present for IE 8, which we shall retain in futures) Tj "
        "1 0 0 1 272.25 142.5 Tm (updates.) Tj ";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(
        read_one_page(printed_web_page("", lines, 759, "272.25", "78.75"), "595.28 842", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string dump = dump_of(doc);
    const size_t at = dump.find("There is support");
    ASSERT_NE(at, std::string::npos) << dump;
    const size_t just = dump.rfind(" just ", at);
    ASSERT_NE(just, std::string::npos);
    EXPECT_EQ(std::stoi(dump.substr(just + 6)), 1) << dump.substr(just, at - just);
}

// A poster's three sections side by side, each framed by a rectangle drawn
// round it with its heading on a band inside, the frames of unequal
// heights, their corners square or rounded (as a web page rounds a box's
// border). Each frame stands behind its text as a ground: each section
// reads whole, one after the other. In the reading order the frames
// chained the rows of all three into one, read across the page; rounded
// ones still did.
// The outline of the box at x, y, w wide and h high, its corners rounded
// by r (none when 0), stroked.
std::string outline(double x, double y, double w, double h, double r) {
    auto n = [](double v) { return std::to_string(v) + " "; };
    if (r == 0) return n(x) + n(y) + n(w) + n(h) + "re S ";
    const double k = 0.5523 * r, x1 = x + w, y1 = y + h;
    return n(x + r) + n(y) + "m " + n(x1 - r) + n(y) + "l " + n(x1 - r + k) + n(y) + n(x1) + n(y + r - k) +
           n(x1) + n(y + r) + "c " + n(x1) + n(y1 - r) + "l " + n(x1) + n(y1 - r + k) + n(x1 - r + k) +
           n(y1) + n(x1 - r) + n(y1) + "c " + n(x + r) + n(y1) + "l " + n(x + r - k) + n(y1) + n(x) +
           n(y1 - r + k) + n(x) + n(y1 - r) + "c " + n(x) + n(y + r) + "l " + n(x) + n(y + r - k) +
           n(x + r - k) + n(y) + n(x + r) + n(y) + "c h S ";
}

TEST(FramedPanels, EachSectionReadsWhole) {
    for (const double radius : {0.0, 8.0}) {
        SCOPED_TRACE(radius == 0 ? "square corners" : "rounded corners");
        std::string ink;
        const int foot[] = {360, 300, 420};
        for (int p = 0; p < 3; p++) {
            const int x = 20 + 270 * p;
            ink += "0.1 0.2 0.4 RG 1.5 w " + outline(x, foot[p], 250, 540 - foot[p], radius) +
                   "0.1 0.2 0.4 rg " + std::to_string(x + 1) + " 519 248 20 re f ";
        }
        EXPECT_EQ(three_panels_read(ink, 30, 270, 490, "section, a line of its text"), "aaaabbbbgggg");
    }
}

// Text in a frame had room up to the frame's inner edge, unless it was
// wrapped to a column of its own with another beside it in the frame (a
// ticket's small print in two columns): its lines join into paragraphs.
// Against the frame's edge each line ended short and stood alone.
TEST(FramedPanels, ColumnsInAFrameWrapToTheirOwnWidth) {
    // Lines of 46 letters of Courier at 8 points: 221 points, a gutter of
    // 22 between the columns. (The frame's heavy stroke makes no rules.)
    const std::string print =
        "This ticket is valid for one admission only. Each ticket carries a unique code; only the first "
        "person to "
        "present the code is let in. The organiser may refuse admission and change the programme or the "
        "seating "
        "where reasonable. Re-sale above face value is not allowed, and tickets from other sellers may be "
        "cancelled. Bags larger than A4 are not allowed in the hall.";
    std::string ink = "0.5 G 6 w " + outline(40, 300, 515, 260, 8) +
                      "0 g BT /F1 12 Tf 1 0 0 1 60 540 Tm (Riverside Arena, Quayside Hall) Tj /F1 8 Tf ";
    for (int k = 0; k < 8; k++)
        ink += "1 0 0 1 " + std::to_string(k < 5 ? 60 : 303) + " " + std::to_string(520 - 9 * (k % 5)) +
               " Tm (" + print.substr(46 * size_t(k), 46) + ") Tj ";
    ink +=
        "1 0 0 1 60 475 Tm (on entry.) Tj 1 0 0 1 303 493 Tm (at the bars.) Tj /F1 12 Tf 1 0 0 1 60 320 Tm "
        "(Ticket holder: Jonas Weatherby, ticket 2 of 4) Tj 1 0 0 1 60 270 Tm (Need help? Call the box "
        "office on "
        "0117 496 0123.) Tj ET";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc, "Courier"));
    ASSERT_EQ(doc.pages.size(), 1u);
    size_t lines = 0;
    for (const paragraph& p : doc.pages[0].paragraphs)
        if (!p.lines.empty() && ascii(p.lines.front().glyphs).find("This ticket") == 0)
            lines = p.lines.size();
    EXPECT_EQ(lines, 6u);
}

}  // namespace

// A manual's pages: a head line over each ("LS(1)  User Commands  LS(1)",
// three pieces), options whose tags stand over their hanging text, and a
// last page that holds little (the last exit code, a heading, a line).
// The head is the running head, on the last page too; no tag list, no
// head, no heading is read as a table.
TEST(ReadManPage, ItsHeadIsTheRunningHeadAndItsTagListsNoTables) {
    auto text = [](float x, float y, const std::string& s) {
        return "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + s + ") Tj ";
    };
    const std::string head =
        text(72, 750, "LS\(1\)") + text(270, 750, "User Commands") + text(505, 750, "LS\(1\)");
    std::string first = "BT /F1 10 Tf " + head + text(72, 700, "DESCRIPTION");
    float y = 686;
    for (const char* tag : {"-c", "-C", "-f", "-g", "-m"}) {
        first +=
            text(108, y, tag) + text(144, y - 12, "list the entries of the directory as the option asks");
        y -= 34;
    }
    first += "ET";
    const std::string last = "BT /F1 10 Tf " + head + text(108, 700, "2") +
                             text(144, 700, "if serious trouble came up, such as a missing argument") +
                             text(72, 676, "AUTHOR") +
                             text(108, 664, "Written by the maintainers of the tools.") + "ET";
    const std::string pdf = testkit::pdf_of_pages({first, last}, "Courier");
    document_model doc;
    std::string msg;
    ASSERT_EQ(read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), "pdf", {},
                                   doc, &msg),
              0)
        << msg;
    ASSERT_EQ(doc.pages.size(), 2u);
    ASSERT_EQ(doc.header.size(), 1u);
    EXPECT_EQ(ascii(joined_glyphs(doc.header[0])), "LS(1)\tUser Commands\tLS(1)");
    for (const page_model& page : doc.pages) {
        EXPECT_TRUE(page.header);
        EXPECT_TRUE(page.tables.empty());
    }
    // The last page reads down its one column: the code, the heading, the line.
    const page_model& p = doc.pages[1];
    ASSERT_GE(p.flow.size(), 3u);
    std::vector<std::string> read;
    for (const flow_item& f : p.flow)
        if (f.kind == flow_kind::paragraph)
            read.push_back(ascii(joined_glyphs(p.paragraphs[size_t(f.index)])));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].substr(0, 4), "2\tif");
    EXPECT_EQ(read[1], "AUTHOR");
}

// The lines of a one-page document's flow, in order; the page must hold
// no table.
static std::vector<std::string> untabled_lines(const std::string& pdf) {
    document_model doc;
    std::string msg;
    std::vector<std::string> read;
    EXPECT_EQ(read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), "pdf", {},
                                   doc, &msg),
              0)
        << msg;
    if (doc.pages.size() != 1) {
        ADD_FAILURE() << doc.pages.size() << " pages";
        return read;
    }
    const page_model& p = doc.pages[0];
    EXPECT_TRUE(p.tables.empty());
    for (const flow_item& f : p.flow)
        if (f.kind == flow_kind::paragraph)
            for (const text_line& l : p.paragraphs[size_t(f.index)].lines) read.push_back(ascii(l.glyphs));
    return read;
}

// A manual's table set with spaces in a fixed-pitch face, its rows set a
// little tighter than the face's ascent and descent (a printed web page's
// preformatted block): a two-line head with its words centred over the
// columns, a blank line, then rows of figures. Each row reads as one line
// that keeps its columns as spaces, the rows in their order; the columns
// are not read one after another.
TEST(ReadFixedPitchTable, RowsSetTighterThanTheFaceKeepTheirColumns) {
    const std::vector<std::string> rows = {
        "        Compress   Decompress   Corpus",
        "Flag      usage       usage      Size",
        "",
        " -1      1200k        500k     914704",
        " -2      2000k        900k     877703",
        " -3      2800k       1300k     860338",
        " -4      3600k       1700k     846899",
    };
    for (const float pitch : {12.0f, 11.0f}) {
        SCOPED_TRACE(pitch);
        std::string content = "BT /F1 10 Tf";
        for (size_t r = 0; r < rows.size(); r++)
            if (!rows[r].empty())
                content +=
                    " 1 0 0 1 72 " + std::to_string(700 - pitch * float(r)) + " Tm (" + rows[r] + ") Tj";
        content += " ET";
        const std::vector<std::string> read = untabled_lines(testkit::pdf_of_pages({content}, "Courier"));
        std::vector<std::string> want;
        for (const std::string& r : rows)
            if (!r.empty()) want.push_back(r.substr(r.find_first_not_of(' ')));
        EXPECT_EQ(read, want);
    }
}

// The same table as a printed web page sets it, each column's cells
// drawn one column after another ("~" marks white inside a run of text
// the page set whole): a comment of three words over the rows, and a row
// whose first two cells are one run, which bridges the white between
// those columns, so that the comment falls in one block with them. A line
// alone in its row is no cell beside another: the rows still read as one
// line each that keeps its columns as spaces, in order, under the comment.
TEST(ReadFixedPitchTable, ACommentOverTheRowsKeepsTheirColumns) {
    const std::vector<std::string> rows = {
        "#~Media~definitions:",
        "#       name            width   height  llx     lly",
        "Media:  A3              839     1190    18      17",
        "Media:  A4              595     839     18      17",
        "Media:~~Letter          612     792     18      17",
        "Media:  Legal           612     1008    18      17",
    };
    const float pitch = 11.0f;  // the face's boxes are taller: the rows overlap
    const std::vector<std::string> text = {
        "You have to define a new output media which has better margins. This is quite easy,",
        "just define the new media in the configuration file. For example, below is a new",
        "media with bigger margins, and under it the way to select it:",
    };
    // The page's text in a proportional face over and under the table.
    std::string content = "BT /F2 12 Tf";
    for (size_t k = 0; k < text.size(); k++)
        content += " 1 0 0 1 72 " + std::to_string(740 - 14 * int(k)) + " Tm (" + text[k] + ") Tj";
    for (size_t k = 0; k < text.size(); k++)
        content += " 1 0 0 1 72 " + std::to_string(680 - pitch * float(rows.size()) - 14 * float(k)) +
                   " Tm (" + text[k] + ") Tj";
    // Every run of the table's text where its row sets it, a column at a time.
    content += " /F1 10 Tf";
    size_t width = 0;
    for (const std::string& r : rows) width = std::max(width, r.size());
    for (size_t col = 0; col < width; col++)
        for (size_t r = 0; r < rows.size(); r++) {
            const std::string& row = rows[r];
            if (col >= row.size() || row[col] == ' ' || (col > 0 && row[col - 1] != ' ')) continue;
            std::string run = row.substr(col, row.find(' ', col) - col);
            std::replace(run.begin(), run.end(), '~', ' ');
            content += " 1 0 0 1 " + std::to_string(72 + 6 * int(col)) + " " +
                       std::to_string(690 - pitch * float(r)) + " Tm (" + run + ") Tj";
        }
    content += " ET";
    const std::string pdf = testkit::pdf_from_objects(
        {"", "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[6 0 R]/Count 1>>",
         "<</Type/Font/Subtype/Type1/BaseFont/Courier>>", "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman>>",
         testkit::pdf_stream("", content),
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R/F2 4 0 R>>>>"
         "/Contents 5 0 R>>"});
    const std::vector<std::string> read = untabled_lines(pdf);
    std::vector<std::string> want(text.begin(), text.end());
    for (std::string r : rows) {
        std::replace(r.begin(), r.end(), '~', ' ');
        want.push_back(r);
    }
    want.insert(want.end(), text.begin(), text.end());
    EXPECT_EQ(read, want);
}

namespace {

// Justified Helvetica lines of 10 points: paragraphs of `lines` lines,
// each but its last stretched (word spacing) to `width` from x, the first
// set in `indent`, from the baseline `top` down 12 points a line. Words of
// x's of lengths that vary from line to line (from `seed`: columns side by
// side take seeds of their own), so no gaps line up down the column as a
// table's would.
std::string justified_column(float x, float top, float width, int paragraphs, int lines, float indent = 12,
                             unsigned seed = 7) {
    std::string ink;
    float y = top;
    for (int p = 0; p < paragraphs; p++)
        for (int l = 0; l < lines; l++, y -= 12) {
            const bool last = l == lines - 1;
            const float at = x + (l == 0 ? indent : 0);
            const float room = last ? width / 2 : x + width - at;
            ink += x_words_line(seed, at, y, room - 4, last ? 0 : room);
        }
    return ink;
}

// The body's paragraphs (of x's) on page 1: how many, and how many
// justified.
std::pair<size_t, size_t> justified_paragraphs(const document_model& doc) {
    size_t n = 0, justified = 0;
    for (const paragraph& p : doc.pages.at(0).paragraphs) {
        if (p.lines.empty() || !p.lines[0].horizontal || p.lines[0].glyphs.empty() ||
            p.lines[0].glyphs[0].c != U'x')
            continue;
        n++;
        justified += p.alignment == align::justified;
    }
    return {n, justified};
}

}  // namespace

// A book's last page: its one column of justified text fills the left half,
// under the running head centred on the page. The column's lines align
// against the column, not against the head's end: each line stopped short
// of it, and so read as a paragraph of its own, set flush left. So they do
// under a word processor's header set close over the column, with less
// than a line's white between.
TEST(RunningHeadPastTheBody, AHalfPageColumnUnderACentredHeadKeepsItsParagraphs) {
    struct case_t {
        const char* name;
        int head;        // the head's baseline, up the page
        float body_top;  // the column's first baseline
    };
    for (const case_t& c :
         {case_t{"apart over the column", 760, 700}, case_t{"close over the column", 744, 730}}) {
        SCOPED_TRACE(c.name);
        std::string ink = "BT /F1 9 Tf 220 " + std::to_string(c.head) +
                          " Td (The River Valley Chronicle and the Years of the Flood) Tj ET\n";
        ink += justified_column(72, c.body_top, 220, 2, 6);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const auto [n, justified] = justified_paragraphs(doc);
        EXPECT_EQ(n, 2u) << dump_of(doc);
        EXPECT_EQ(justified, 2u) << dump_of(doc);
    }
}

// A newspaper page's lower band under a rule across it, under a band of two
// columns: a story's headline and byline over its two columns, a box of
// briefs beside them that opens level with the headline. The band is
// columns of its own, three: the headline heads the story's first column,
// the briefs stand in the third. A headline over both columns made them
// one; one that reached a little into the second made columns that
// overlapped, and no columns at all: the blocks stood one under another.
// Where the briefs open under the headline, it stands over all three.
TEST(ColumnZones, ABandOfColumnsUnderABandOfColumnsIsColumnsOfItsOwn) {
    struct case_t {
        const char* name;
        const char* headline;
        float briefs_top;  // the briefs' first baseline, down the page
        bool heads_first;  // the headline stands in the band's first column
    };
    const case_t cases[] = {
        {"a headline over both columns", "School roof repairs finished ahead of winter", 274, true},
        {"a headline a little into the second", "Roof repairs finished early", 274, true},
        {"briefs opening under the headline", "School roof repairs finished ahead of winter", 314, false},
    };
    auto text = [](float x, float y, float size, const std::string& s) {
        return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(792 - y) +
               " Td (" + s + ") Tj ET\n";
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = text(50, 60, 20, "The Valley Courier");
        ink += justified_column(50, 692, 246, 2, 6) + justified_column(316, 692, 246, 2, 6, 12, 11);
        ink += "50 540 512 1.5 re f\n";
        ink += text(50, 274, 16, c.headline) + text(50, 290, 8, "BY A REPORTER");
        ink += justified_column(50, 484, 150, 2, 4, 12, 13) + justified_column(212, 484, 150, 2, 3, 12, 17);
        ink += "0.6 g 373 382 0.8 150 re f 0 g\n";  // the rule left of the briefs
        float y = c.briefs_top;
        ink += text(382, y, 11, "In brief");
        for (const char* head : {"Library hours", "Lifeboat crew", "Road closure"}) {
            ink += text(382, y += 16, 10, head);
            ink += text(382, y += 13, 9, "The hall stays open until eight on");
            ink += text(382, y += 11, 9, "Tuesdays from December.");
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        const std::vector<page_columns> zones = column_zones(page);
        ASSERT_EQ(zones.size(), 2u) << dump_of(doc);
        EXPECT_EQ(zones[0].n, 2);
        const page_columns& band = zones[1];
        ASSERT_EQ(band.n, 3) << dump_of(doc);
        EXPECT_NEAR(band.lefts[0], 50, 1);
        EXPECT_NEAR(band.lefts[1], 212, 1);
        EXPECT_NEAR(band.lefts[2], 382, 1);
        EXPECT_LT(band.rights[0], band.lefts[1]);
        size_t headline = page.flow.size(), briefs = page.flow.size();
        for (size_t k = 0; k < page.flow.size(); k++) {
            if (page.flow[k].kind != flow_kind::paragraph) continue;
            const std::u32string first = page.paragraphs[size_t(page.flow[k].index)].lines.at(0).text();
            if (first.rfind(U"School", 0) == 0 || first.rfind(U"Roof", 0) == 0) headline = k;
            if (first == U"In brief") briefs = k;
        }
        ASSERT_LT(headline, page.flow.size());
        ASSERT_LT(briefs, page.flow.size());
        EXPECT_EQ(band.holds(headline), c.heads_first);
        EXPECT_TRUE(band.holds(briefs));
        EXPECT_LT(headline, briefs);
        // The output's last section has the band's three columns.
        const std::string dump = dump_of(doc);
        const size_t last = dump.rfind("\nsection ");
        ASSERT_NE(last, std::string::npos) << dump;
        const std::string section = dump.substr(last + 1, dump.find('\n', last + 1) - last - 1);
        EXPECT_EQ(std::count(section.begin(), section.end(), '['), 3) << section;
    }
}

// Turned text up or down a side margin (a report's title up its edge, a
// stamp down it), beside a column of justified text: it sets no margin and
// cuts no paragraph. The stamp beside the column's rows cut them into two
// runs, the paragraph in two; a label at either edge widened the text the
// lines are aligned against, so that every line stopped short of it and
// no paragraph was justified.
TEST(TurnedMarginText, LeavesTheColumnBesideItWhole) {
    const std::string up = "BT /F1 14 Tf 0 1 -1 0 40 250 Tm (FIELD REPORT - SPRING SURVEY 2024) Tj ET\n";
    const std::string down =
        "BT /F1 9 Tf 0 -1 1 0 570 690 Tm (Confidential draft - not for circulation) Tj ET\n";
    struct Case {
        const char* name;
        std::string labels;
        const char* label;  // a word of the labels
    } cases[] = {{"up the left edge", up, "SURVEY"},
                 {"down the right edge", down, "circulation"},
                 {"both", up + down, "circulation"}};
    for (const Case& c : cases) {
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(
            read_one_page(c.labels + justified_column(100, 720, 420, 3, 5), "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const auto [n, justified] = justified_paragraphs(doc);
        EXPECT_EQ(n, 3u) << c.name << "\n" << dump_of(doc);
        EXPECT_EQ(justified, 3u) << c.name << "\n" << dump_of(doc);
        // (The labels still stand on the page, at their places.)
        const std::string dump = dump_of(doc);
        EXPECT_NE(dump.find(c.label), std::string::npos) << c.name;
        EXPECT_GE(doc.pages[0].text_box.x0, 99.0f) << c.name;
        EXPECT_LE(doc.pages[0].text_box.x1, 521.0f) << c.name;
    }
}

namespace {

// Three columns of lines (each line names its column: "alpha", "beta",
// "gamma"; ten, eight and seven of them), then a line "Heading" in
// `size` points set `lead` points under the first column's foot, a rule
// across all three under it, and three more columns ("delta"...) under
// that: the first letter of each line as it is read.
std::string columns_over_a_ruled_heading(int size, int lead) {
    const char* names[] = {"alpha", "beta", "gamma"};
    const char* words[] = {" runs on in the text of its", " column and wraps to the next",
                           " line, where it goes on a", " while, then it ends."};
    std::string ink = "BT /F1 9 Tf ";
    for (int c = 0; c < 3; c++)
        for (int k = 0; k < 10 - (c == 0 ? 0 : c + 1); k++)
            ink += "1 0 0 1 " + std::to_string(45 + 175 * c) + " " + std::to_string(700 - 11 * k) + " Tm (" +
                   names[c] + words[size_t(k) % 4] + ") Tj ";
    const int heading = 700 - 11 * 9 - 2 - lead - int(0.8f * float(size));
    ink += "/F1 " + std::to_string(size) + " Tf 1 0 0 1 45 " + std::to_string(heading) +
           " Tm (Heading) Tj /F1 9 Tf ";
    for (int c = 0; c < 3; c++)
        for (int k = 0; k < 8; k++)
            ink += "1 0 0 1 " + std::to_string(45 + 175 * c) + " " + std::to_string(heading - 30 - 11 * k) +
                   " Tm (" + std::string(1, char('d' + c)) + "elta entry below " + std::to_string(k) +
                   ") Tj ";
    ink += "ET 45 " + std::to_string(heading - 8) + " 500 0.8 re f ";
    std::string order;
    for (const std::string& text : lines_read(ink, "595 842"))
        order += text.rfind("Heading", 0) == 0 ? 'H' : text.empty() ? '?' : text[0];
    return order;
}

}  // namespace

// A glossary's last columns, then the index's heading flush left over its
// rule across the page, the index's columns under both. The heading
// stands in the first column's stretch, under a white narrower than the
// one that parts a caption from the columns over it; over its rule it
// heads the columns under it, so it reads after the glossary's last
// column, not as the first column's last line.
TEST(OrderReading, AHeadingOverARuleUnderColumnsHeadsTheColumnsUnderIt) {
    const std::string lower = std::string(8, 'd') + std::string(8, 'e') + std::string(8, 'f');
    EXPECT_EQ(columns_over_a_ruled_heading(14, 26),
              std::string(10, 'a') + std::string(8, 'b') + std::string(7, 'g') + "H" + lower);
    // A line of the columns' own size set well apart from its column's
    // text, right over the rule, heads them too; one as near its column's
    // text as its rule is the column's last line.
    EXPECT_EQ(columns_over_a_ruled_heading(9, 18),
              std::string(10, 'a') + std::string(8, 'b') + std::string(7, 'g') + "H" + lower);
    EXPECT_EQ(columns_over_a_ruled_heading(9, 8).substr(0, 12), std::string(10, 'a') + "Hb");
}

// An order's or a payslip's two ruled boxes side by side, each a heading
// row over rows of its own, with no text of theirs outside them: one table
// holds both side by side, and each box's text stands in it once. Two
// rows (address boxes) are as much boxes side by side as five are.
TEST(TablesFromBlocks, RuledBoxesSideBySideAloneStandSideBySideOnce) {
    for (const int rows : {2, 5}) {
        SCOPED_TRACE(rows);
        std::string ink = "0.8 w\n";
        auto rule = [&](float x0, float y0, float x1, float y1) {
            ink += std::to_string(x0) + " " + std::to_string(792 - y0) + " m " + std::to_string(x1) + " " +
                   std::to_string(792 - y1) + " l S\n";
        };
        auto text = [&](float x, float base, const std::string& s) {
            ink += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(792 - base) + " Td (" + s +
                   ") Tj ET\n";
        };
        text(54, 80, "Calloway Medical Devices");
        const float top = 124, head = 14, pitch = 16;
        const float foot = top + head + pitch * float(rows - 1);
        for (const auto& [x0, name] :
             std::vector<std::pair<float, std::string>>{{54, "Vendor"}, {320, "Ship"}}) {
            const float x1 = x0 + 238;
            rule(x0, top, x0, foot);
            rule(x1, top, x1, foot);
            rule(x0, top, x1, top);
            for (int r = 0; r < rows; r++)
                rule(x0, top + head + pitch * float(r), x1, top + head + pitch * float(r));
            text(x0 + 4, top + 10, name + " to");
            for (int r = 1; r < rows; r++)
                text(x0 + 4, top + head + pitch * float(r) - 4, name + " line " + std::to_string(r));
        }
        text(54, 400, "Authorized by");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_EQ(doc.pages[0].tables.size(), 1u);
        const table& t = doc.pages[0].tables[0];
        EXPECT_FLOAT_EQ(t.box.x0, 54);
        EXPECT_FLOAT_EQ(t.box.x1, 558);
        size_t vendor = 0, ship = 0;
        for (const table_cell& c : t.cells)
            for (const paragraph& p : c.paragraphs) {
                const std::string s = ascii(joined_glyphs(p));
                vendor += s == "Vendor to";
                ship += s == "Ship to";
            }
        EXPECT_EQ(vendor, 1u);
        EXPECT_EQ(ship, 1u);
    }
}

// A flow chart's labels stand in two columns over its drawing: the
// decisions down the left, a box and the word on its arrow at the right.
// Over a diagram they are no blocks side by side: no table is made of
// them, and a box's two lines stay two lines rather than one paragraph
// of a cell, rewrapped to the cell's width. (The face is as wide as the
// sans face the chart was drawn in.)
TEST(BlocksOverADiagram, AFlowChartsLabelsMakeNoTable) {
    std::string ink = "1 0 0 -1 0 336 cm 0 0 0 RG 0 0 0 rg 1 w\n";
    // Two decisions' diamonds, two boxes, and the arrows between them.
    ink += "209 40 m 141 72 l 209 104 l 277 72 l h S\n128 150 m 40 182 l 128 214 l 216 182 l h S\n";
    ink += "234 164 112 36 re S\n60 260 136 36 re S\n";
    ink +=
        "191.6 96.2 m 180.3 111.3 165.4 131.2 152.8 147.9 c S\n155.3 150.5 m 146.5 156.4 l 149.7 146.3 l h "
        "B\n";
    ink +=
        "226.4 96.2 m 239.5 113.6 257.4 137.6 270.9 155.6 c S\n274 153.8 m 277.2 163.9 l 268.4 158 l h B\n";
    ink += "128 214 m 128 250 l S\n124.5 250 m 128 260 l 131.5 250 l h B\n";
    const struct {
        const char* text;
        float x, y;
        int size;
    } labels[] = {{"Within 30", 183, 68.8f, 11},
                  {"days?", 192.5f, 80.8f, 11},
                  {"yes", 171, 129.2f, 9},
                  {"no", 251, 129.2f, 9},
                  {"Amount over", 92, 178.8f, 11},
                  {"500 EUR?", 101.5f, 190.8f, 11},
                  {"Offer store credit", 242, 178.8f, 11},
                  {"instead", 269.5f, 190.8f, 11},
                  {"yes", 128, 239.2f, 9},
                  {"Escalate to team", 81, 274.8f, 11},
                  {"manager for approval", 68, 286.8f, 11}};
    for (const auto& l : labels) {
        const std::string size = std::to_string(l.size);
        ink += "BT " + size + " 0 0 -" + size + " " + std::to_string(l.x) + " " + std::to_string(l.y) +
               " Tm /F1 1 Tf (" + l.text + ") Tj ET\n";
    }
    const std::string pdf = testkit::pdf_from_objects(
        {"", "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 386 336]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>",
         testkit::pdf_stream("", ink),
         "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 122/Widths[318 401 460 838 636 "
         "950 780 275 390 390 500 838 318 361 318 337 636 636 636 636 636 636 636 636 636 636 337 337 838 "
         "838 838 531 1000 684 686 698 770 632 575 775 752 295 295 656 557 863 748 787 603 787 695 635 611 "
         "732 684 989 685 611 685 390 337 390 838 500 500 613 635 550 635 615 352 635 634 278 278 579 278 "
         "974 634 612 635 635 411 521 392 634 592 818 592 592 525]>>"});
    document_model doc;
    std::string msg;
    ASSERT_EQ(read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), "pdf", {},
                                   doc, &msg),
              0)
        << msg;
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.pages[0].tables.empty());
    for (const paragraph& p : doc.pages[0].paragraphs)
        EXPECT_EQ(ascii(joined_glyphs(p)).find("credit instead"), std::string::npos)
            << ascii(joined_glyphs(p));
}

// Labels over a diagram a few points off each other's baselines: a state's
// name beside the two lines on an arrow into it, and boxes side by side set
// a few points apart. Each line keeps its own height rather than joining
// its neighbour's row at a tab, moved onto that row's baseline (the arrow's
// second line onto the arrow, one box's title beside the other's), and
// the lines read down the chart as they stand (none set back up above the
// one before it, which a flow of lines cannot show). On a page with no
// diagram the same labels still make one row.
TEST(BlocksOverADiagram, LabelLinesKeepTheirHeights) {
    const struct {
        const char* text;
        float x, baseline;
        int size;
    } labels[] = {{"Packed", 40, 118, 10},   {"handed to", 120, 103.9f, 8}, {"carrier", 128, 112.9f, 8},
                  {"Shipped", 200, 118, 10}, {"Book", 60, 228, 9},          {"DVD", 220, 233, 9}};
    // Four arrows across the chart, one a curve, their heads filled.
    const std::string arrows =
        "20 40 m 366 90 l S\n20 300 m 366 250 l S\n30 316 m 356 20 l S\n30 20 m 120 200 250 300 356 316 c S\n"
        "356 316 m 346 310 l 350 306 l h B\n";
    for (const bool diagram : {true, false}) {
        SCOPED_TRACE(diagram ? "over a diagram" : "no diagram");
        std::string ink = "1 0 0 -1 0 336 cm 0 0 0 RG 0 0 0 rg 1 w\n";
        if (diagram) ink += arrows;
        for (const auto& l : labels) {
            const std::string size = std::to_string(l.size);
            ink += "BT " + size + " 0 0 -" + size + " " + std::to_string(l.x) + " " +
                   std::to_string(l.baseline) + " Tm /F1 1 Tf (" + l.text + ") Tj ET\n";
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "386 336", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        // Each label's line, and the height it stands at.
        for (const auto& label : labels) {
            const text_line* at = nullptr;
            for (const paragraph& p : doc.pages[0].paragraphs)
                for (const text_line& l : p.lines)
                    if (ascii(l.glyphs).find(label.text) != std::string::npos) at = &l;
            ASSERT_NE(at, nullptr) << label.text;
            const std::string line = ascii(at->glyphs);
            if (diagram)
                EXPECT_NEAR(at->baseline, label.baseline, 0.5f) << line;
            else if (std::string(label.text) == "DVD")
                EXPECT_EQ(line, "Book\tDVD");
        }
        if (!diagram) continue;
        float above = 0;
        for (const paragraph& p : doc.pages[0].paragraphs)
            for (const text_line& l : p.lines) {
                EXPECT_GE(l.baseline, above) << ascii(l.glyphs);
                above = l.baseline;
            }
    }
}

// An invoice's head: the sender's name and address at the left, the
// invoice's number and date flush right, the client's line at the left
// under them. Set wholly in the white between the address and the
// client's line, the number and date stand between them: no table of one
// row, whose left cell would read the client's line before the number and
// set the number beside the address. Set level with the address, the
// right block stands beside it, and the client's line still reads after
// both. A line alone in that white (a letter's date) stays a cell beside
// the lines over and under it.
TEST(TablesFromBlocks, ABlockInTheWhiteBetweenAnothersLinesStandsBetweenThem) {
    struct {
        const char* name;
        float number_at;  // the invoice number's baseline from the top; the date's 13 points under it
        bool dated;       // the date under the number
        std::vector<const char*> want;  // in reading order; none: a table of two cells
    } cases[] = {
        {"in the white under the address",
         148,
         true,
         {"Sender", "Lake Avenue", "Madison", "Invoice", "December", "Client", "Payment"}},
        {"level with the address",
         112,
         true,
         {"Sender", "Lake Avenue", "Invoice", "Madison", "December", "Client", "Payment"}},
        {"a line alone in the white under the address", 148, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink;
        auto text = [&](float x, float baseline, float size, const std::string& s) {
            ink += hostile::line_from_top(x, baseline, size, s, 792);
        };
        ink += hostile::sender_letterhead();
        text(450, c.number_at, 10, "Invoice 2026-117");
        if (c.dated) text(441, c.number_at + 13, 10, "December 15, 2026");
        text(90, 185, 10, "Client: Northern Lakes School District - Professional services, November 2026");
        text(90, 240, 10,
             "Payment is due within 30 days of the date of this invoice, by check or by transfer to our "
             "account.");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc, "Times-Roman"));
        ASSERT_EQ(doc.pages.size(), 1u);
        if (c.want.empty()) {
            ASSERT_EQ(doc.pages[0].tables.size(), 1u) << dump_of(doc);
            EXPECT_EQ(doc.pages[0].tables[0].cells.size(), 2u);
            continue;
        }
        EXPECT_TRUE(doc.pages[0].tables.empty()) << dump_of(doc);
        const std::string page = page_text(doc.pages[0]);
        size_t at = 0;
        for (const char* word : c.want) {
            const size_t found = page.find(word, at);
            ASSERT_NE(found, std::string::npos) << word << " after " << at << " in\n" << page;
            at = found;
        }
    }
}

// A letter's date alone, flush right, over its reference, salutation and
// body at the left: in the white under the recipient's address, or with
// the address well over it, the date made a table of one row with all
// that text in its left cell, so the letter's body read as a table. With
// nothing over the date within its width, it reads in the flow where it
// stands: no table, the date between the address and the reference.
TEST(TablesFromBlocks, ALettersDateAloneOverItsTextReadsInTheFlow) {
    struct {
        const char* name;
        float address_at;  // the address's first baseline from the top
    } cases[] = {
        {"the date in the white under the address", 166},
        {"the address well over the date", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink;
        auto text = [&](float x, float baseline, float size, const std::string& s) {
            ink += hostile::line_from_top(x, baseline, size, s, 842);
        };
        text(70, 62, 20, "Halden & Rowe");
        const char* address[] = {"Ms Priya Natarajan", "Flat 3, 22 Jewry Street", "Winchester", "SO23 8RZ"};
        for (int i = 0; i < 4; i++) text(62, c.address_at + 14.7f * float(i), 11, address[i]);
        text(477, 237, 11, "3 February 2026");
        text(62, 262, 11, "Our ref: HR/2026/0117 - Homebuyer survey, 9 Canon Street");
        text(62, 287, 11, "Dear Ms Natarajan,");
        const char* body[] = {
            "Thank you for instructing us to carry out a survey of the above property. We inspected",
            "it on 29 January and our full report is enclosed. In summary, the property is in",
            "reasonable condition for its age, but there are three matters you should take up with",
            "the vendor before you exchange contracts."};
        for (int i = 0; i < 4; i++) text(62, 311 + 16.5f * float(i), 11, body[i]);
        text(62, 391, 11, "Yours sincerely,");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc, "Times-Roman"));
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_TRUE(doc.pages[0].tables.empty()) << dump_of(doc);
        const std::string page = page_text(doc.pages[0]);
        size_t at = 0;
        for (const char* word : {"SO23 8RZ", "3 February 2026", "Our ref", "Dear Ms", "Thank you", "Yours"}) {
            const size_t found = page.find(word, at);
            ASSERT_NE(found, std::string::npos) << word << " after " << at << " in\n" << page;
            at = found;
        }
    }
}

// A letter's head: the recipient's address at the left, the sender's
// contact lines and date at the right, each running on past the other.
// Starting over the address, the right block's first lines stood at the
// top and the rest dropped under the address; a row's tolerance off the
// address's lines, the two made a grid table whose rows read one line of
// each. They are two blocks beside each other: a table of one row, a cell
// each, every line at its height; a date set a little apart under the
// contact lines (smaller, at a pitch of their own) goes with them. So do
// contact lines spaced wider than the address, over and under it. A block
// within the other's height (two lines level with the address's last two)
// or wholly under it stays in the flow, no table.
TEST(TablesFromBlocks, BlocksWhoseHeightsOverlapStandBesideEachOther) {
    struct {
        const char* name;
        float right_at;  // the right block's first baseline from the top; the address's is 150
        int right_lines;
        float size, pitch;  // the right block's
        float date_gap;     // points of white more the date, its last line, stands apart
        bool beside;        // a table of the two blocks
    } cases[] = {
        {"starting over the address", 120, 4, 10, 13, 0, true},
        {"starting a row's tolerance over it", 140, 4, 10, 13, 0, true},
        {"starting under its first line", 160, 4, 10, 13, 0, true},
        {"its date set apart under its lines", 140, 4, 9, 11, 10, true},
        {"over and under it at a pitch of its own", 144, 4, 10, 17, 0, true},
        {"within its height, level with its lines", 176, 2, 10, 13, 0, false},
        {"wholly under it", 200, 4, 10, 13, 0, false},
    };
    const char* address[] = {"Ms Jane Porter", "Northern Lakes School District", "1200 Harbor Road",
                             "Duluth, MN 55802"};
    const char* sender[] = {"400 Lake Avenue, Suite 210", "Madison, WI 53703", "Tel. 608 555 0142",
                            "December 15, 2026"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink;
        auto text = [&](float x, float baseline, float size, const std::string& s) {
            ink += hostile::line_from_top(x, baseline, size, s, 792);
        };
        text(72, 72, 16, "Brightwater Consulting LLC");
        for (int i = 0; i < 4; i++) text(72, 150 + 13 * float(i), 10, address[i]);
        auto right_baseline = [&](int i) {
            return c.right_at + c.pitch * float(i) + (i == 3 ? c.date_gap : 0);
        };
        for (int i = 0; i < c.right_lines; i++) text(420, right_baseline(i), c.size, sender[i]);
        text(72, 250, 10, "Dear Ms Porter,");
        text(72, 275, 10,
             "Thank you for your letter of 2 December about the survey of the school buildings. We have");
        text(72, 287, 10,
             "reviewed the plans you sent and are pleased to enclose our proposal for the work.");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        if (!c.beside) {
            EXPECT_TRUE(page.tables.empty()) << dump_of(doc);
            continue;
        }
        EXPECT_EQ(page.tables.size(), 1u) << dump_of(doc);
        if (page.tables.size() != 1 || page.tables[0].cells.size() != 2) {
            ADD_FAILURE() << "no table of two cells";
            continue;
        }
        const table& t = page.tables[0];
        EXPECT_EQ(t.rows(), 1);
        // Each cell holds its block's lines in order, each at its height.
        const char* const* want[] = {address, sender};
        for (size_t k = 0; k < 2; k++) {
            std::vector<const text_line*> held;
            for (const paragraph& p : t.cells[k].paragraphs)
                for (const text_line& l : p.lines) held.push_back(&l);
            ASSERT_EQ(held.size(), k == 0 ? 4u : size_t(c.right_lines)) << dump_of(doc);
            for (size_t i = 0; i < held.size(); i++) {
                EXPECT_EQ(ascii(held[i]->glyphs), want[k][i]);
                EXPECT_NEAR(held[i]->baseline, k == 0 ? 150 + 13 * float(i) : right_baseline(int(i)), 0.5f);
            }
        }
        // The salutation and the body read in the flow under the table.
        const std::string flow = page_text(page);
        EXPECT_NE(flow.find("Dear Ms Porter"), std::string::npos);
        EXPECT_GE(page.paragraphs.size(), 2u);
    }
}

// A letterhead: a monogram, the firm's name over its tagline, and the
// contact lines at the right running on over and under them. On white or on
// a band drawn across the page's top, the three stand beside each other,
// a cell each (the monogram's own keeps the name at its place, not a word
// space after it); the band neither stops the table nor, behind it, widens
// the page's text to the page's edges.
TEST(TablesFromBlocks, ALetterheadsBlocksStandBesideEachOtherOnItsBand) {
    const char* contact[] = {"44 Minster Street", "Eastfield EF3 9QA", "Tel 0161 555 0310",
                             "reports@northgate.example"};
    for (const bool band : {false, true}) {
        SCOPED_TRACE(band ? "on a band" : "on white");
        std::string ink = band ? "0.12 0.3 0.47 rg 0 702 612 90 re f 0 g\n" : "";
        auto text = [&](float x, float baseline, float size, const std::string& s) {
            ink += hostile::line_from_top(x, baseline, size, s, 792);
        };
        text(60, 52, 20, "R");
        text(110, 45, 17, "Northgate Imaging Centre");
        text(110, 60, 10.5f, "Diagnostic and Interventional Radiology");
        for (int i = 0; i < 4; i++) text(430, 30 + 12 * float(i), 8.5f, contact[i]);
        text(72, 140, 10, "Fever for three days, productive cough, reduced breath sounds right basal.");
        text(72, 152, 10, "Question of pneumonia or pleural effusion.");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        ASSERT_EQ(page.tables.size(), 1u) << dump_of(doc);
        const table& t = page.tables[0];
        ASSERT_EQ(t.cells.size(), 3u) << dump_of(doc);
        const std::vector<std::string> want[] = {
            {"R"},
            {"Northgate Imaging Centre", "Diagnostic and Interventional Radiology"},
            {contact[0], contact[1], contact[2], contact[3]}};
        for (size_t k = 0; k < 3; k++) {
            std::vector<std::string> held;
            for (const paragraph& p : t.cells[k].paragraphs)
                for (const text_line& l : p.lines) held.push_back(ascii(l.glyphs));
            EXPECT_EQ(held, want[k]) << dump_of(doc);
        }
        EXPECT_GT(page.text_box.x0, 50) << dump_of(doc);
        EXPECT_NE(page_text(page).find("Question of pneumonia"), std::string::npos);
    }
}

namespace {

// A numbered list set in two columns a narrow gutter apart (a web page's
// references): each item's label hangs out left of its text, the right
// column's labels into the gutter. Item k's words are of the k-th letter of
// "abdegh" (all as wide in Helvetica), two lines each but the last's one.
std::string two_column_list(bool labels_apart, float left_end) {
    const std::string letters = "abdegh";
    const float label_w = 11.12f;  // "1. " at 10 points
    std::string ink, labels;
    for (int col = 0; col < 2; col++) {
        const float label_x = col == 0 ? 72 : 300;
        const float text_x = label_x + label_w;
        const float end = col == 0 ? left_end : 526;
        for (int item = 0; item < 3; item++) {
            const int k = col * 3 + item;
            const std::string label = std::to_string(k + 1) + ". ";
            for (int row = 0; row < 2; row++) {
                const float y = 700 - 12 * float(item * 2 + row);
                // Words of three letters: 16.68 points, a space 2.78 points.
                const bool last = row == 1;
                const int n = last ? 4 : 10;
                std::string words;
                for (int w = 0; w < n; w++) words += (w ? " " : "") + std::string(3, letters[size_t(k)]);
                const float natural = float(n) * 16.68f + float(n - 1) * 2.78f;
                const float tw = last ? 0 : (end - text_x - natural) / float(n - 1);
                const std::string at = std::to_string(y) + " Td ";
                const std::string text = std::to_string(tw) + " Tw (" + words + ") Tj 0 Tw ";
                if (row == 1 || labels_apart) {
                    ink += "BT /F1 10 Tf " + std::to_string(text_x) + " " + at + text + "ET\n";
                    if (row == 0)
                        labels +=
                            "BT /F1 10 Tf " + std::to_string(label_x) + " " + at + "(" + label + ") Tj ET\n";
                } else {
                    ink += "BT /F1 10 Tf " + std::to_string(label_x) + " " + at + "(" + label + ") Tj " +
                           text + "ET\n";
                }
            }
        }
    }
    // A browser draws the labels of a list after its text.
    return ink + labels;
}

}  // namespace

// The columns read one after the other, each item a paragraph of its own
// led by its label: neither the labels nor a line of the left column join
// the right column's row, however near the labels stand to the text on
// their left. Lines across the page that merely start with numbers read
// across.
TEST(HangingLabels, AListInTwoNarrowColumnsReadsColumnByColumn) {
    struct {
        const char* name;
        bool apart;
        float left_end;  // where the left column's full lines end
    } cases[] = {
        {"labels with their text, two points off the left text", false, 298},
        {"labels drawn apart, over the left text's last point", true, 301},
        {"labels drawn apart, clear of the left text", true, 296},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(two_column_list(c.apart, c.left_end), "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::string page = page_text(doc.pages[0]);
        std::vector<std::string> paras;
        for (size_t at = 0; at < page.size();) {
            const size_t end = std::min(page.find("\n\n", at), page.size());
            if (end > at) paras.push_back(page.substr(at, end - at));
            at = end + 2;
        }
        ASSERT_EQ(paras.size(), 6u) << page;
        const std::string letters = "abdegh";
        for (size_t k = 0; k < paras.size(); k++) {
            EXPECT_EQ(paras[k].rfind(std::to_string(k + 1) + ".", 0), 0u) << paras[k];
            for (size_t o = 0; o < letters.size(); o++)
                EXPECT_EQ(paras[k].find(letters[o]) != std::string::npos, o == k) << paras[k];
        }
    }
}

// A worksheet's sums lettered down two columns, the left column's last sum
// its longest line: the right column's first sum, though its label is a
// lower-case letter, is the next item, not that line's text going on. Each
// sum is a paragraph of its own, in the order of its letter.
TEST(HangingLabels, LetteredItemsDownTwoColumnsStayItems) {
    const std::vector<std::string> sums = {
        "a) add four and two",       "b) add six and one", "c) take one from nine",  "d) add five and five",
        "e) take seven from twelve", "f) add two and two", "g) take six from eight", "h) add one and three",
        "i) take two from five",     "j) add nine and one"};
    std::string ink;
    for (size_t k = 0; k < sums.size(); k++) {
        const float x = k < 5 ? 72 : 320, y = 700 - 20 * float(k % 5);
        std::string shown = sums[k];
        shown.insert(1, "\\");  // the label's bracket, escaped in the string
        ink += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + shown + ") Tj ET\n";
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string page = page_text(doc.pages[0]);
    std::vector<std::string> paras;
    for (size_t at = 0; at < page.size();) {
        const size_t end = std::min(page.find("\n\n", at), page.size());
        if (end > at) paras.push_back(page.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_EQ(paras, sums) << page;
}

// A logo's box beside a title block, and two month grids side by side, one
// a week shorter: each pair joins into one table whose cells are theirs
// and, for the white over, under and between, empty ones. A line of text
// between them, or a table under one of them in the box they would make,
// keeps them apart, and so do a table too far below the other, rows of
// another rhythm (tables down the page's columns) and bands of a row each
// with a column of text under them (a poster's heading bars over its
// columns).
TEST(TablesSideBySide, JoinIntoOneTableLeftToRight) {
    auto grid = [](const std::vector<float>& xs, const std::vector<float>& ys) {
        table t = ruled_grid(xs, ys);
        t.borders.clear();
        return t;
    };
    const table logo = grid({40, 97}, {40, 60, 80}), title = grid({111, 500, 800}, {46, 60, 80});
    const table jan = grid({40, 70, 100}, {100, 120, 140, 160}), feb = grid({100, 130, 160}, {100, 120, 140});
    const struct {
        const char* what;
        std::vector<table> tables;
        std::vector<text_line> lines;
        size_t tables_after;
        std::vector<float> col_x, row_y;
        size_t cells;
    } cases[] = {
        {"a logo's box beside a title block",
         {title, logo},
         {},
         1,
         {40, 97, 111, 500, 800},
         {40, 46, 60, 80},
         8},
        {"bands of a row each",
         {grid({111, 500}, {46, 80}), grid({40, 97}, {46, 80})},
         {},
         1,
         {40, 97, 111, 500},
         {46, 80},
         3},
        {"bands of a row each over columns",
         {grid({111, 500}, {46, 80}), grid({40, 97}, {46, 80})},
         {make_line(U"column", 120, 95)},
         2,
         {},
         {},
         0},
        {"month grids, one a week shorter",
         {jan, feb},
         {},
         1,
         {40, 70, 100, 130, 160},
         {100, 120, 140, 160},
         11},
        {"rows of another rhythm", {jan, grid({100, 160}, {104, 123, 142, 161})}, {}, 2, {}, {}, 0},
        {"a line between them", {logo, title}, {make_line(U"to", 99, 60)}, 2, {}, {}, 0},
        {"a table under one of them", {jan, feb, grid({100, 160}, {152, 158})}, {}, 3, {}, {}, 0},
        {"one well under the other", {logo, grid({111, 500}, {70, 95, 120})}, {}, 2, {}, {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<table> tables = c.tables;
        join_tables_side_by_side(tables, c.lines, {});
        ASSERT_EQ(tables.size(), c.tables_after) << c.what;
        if (c.tables_after > 1) continue;
        const table& t = tables[0];
        EXPECT_EQ(t.col_x, c.col_x) << c.what;
        EXPECT_EQ(t.row_y, c.row_y) << c.what;
        EXPECT_EQ(t.cells.size(), c.cells) << c.what;
    }
}

// A datasheet's rows of columns: a row of two columns, then under both a
// second row whose text goes back to the left column. Each row is a zone
// of its own; read as one, the second row's left text stood in the first
// row's right column after its own text, and the rest ran over onto the
// next page. Text that stays in the right column under a gap goes on in
// the same zone, and so does an index's column: its letters stand left of
// their indented entries, in the column they head. A title beside its
// dateline is no row of columns.
TEST(ColumnZones, TextGoingBackLeftUnderARowOfColumnsOpensANewRow) {
    // An index's letter and an entry under it, in the column from x0.
    auto letter = [](float x0, float y) {
        paragraph p = para_at(x0, x0 + 7, y, 1);
        p.column.x1 = x0 + 245;
        return p;
    };
    auto entry = [](float x0, float y) {
        paragraph p = para_at(x0 + 9, x0 + 200, y, 3);
        p.column.x0 = x0;
        p.column.x1 = x0 + 245;
        return p;
    };
    struct case_t {
        const char* name;
        std::vector<std::pair<paragraph, int>> paras;
        std::vector<size_t> firsts;
    };
    const case_t cases[] = {
        {"back in the left column",
         {{para_at(45, 290, 100, 10), 0},
          {para_at(310, 555, 100, 12), 1},
          {para_at(45, 290, 330, 10), 2},
          {para_at(310, 555, 330, 10), 3}},
         {0, 2}},
        {"on in the right column",
         {{para_at(45, 290, 100, 10), 0}, {para_at(310, 555, 100, 12), 1}, {para_at(310, 555, 330, 10), 2}},
         {0}},
        {"under a title beside its dateline",
         {{para_at(45, 290, 100, 1), 0},
          {para_at(310, 555, 100, 1), 1},
          {para_at(45, 290, 130, 10), 2},
          {para_at(310, 555, 130, 10), 3}},
         {0}},
        {"an index's next letter",
         {{letter(45, 100), 0},
          {entry(45, 112), 0},
          {letter(45, 160), 0},
          {entry(45, 172), 0},
          {letter(310, 100), 1},
          {entry(310, 112), 1},
          {entry(310, 148), 1}},
         {0}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> firsts;
        for (const page_columns& z : column_zones(page_of_runs(c.paras))) {
            EXPECT_EQ(z.n, 2);
            firsts.push_back(z.first);
        }
        EXPECT_EQ(firsts, c.firsts);
    }
}

// A row of graphs side by side, each over a caption of two lines, between
// text across a page that runs on well below them: each graph and its caption make a column, so the
// graphs stand side by side, not one under the other. Captions alone,
// with no graph over them, are no columns.
TEST(ColumnZones, GraphsSideBySideOverTheirCaptionsAreColumns) {
    for (const bool graphs : {true, false}) {
        SCOPED_TRACE(graphs);
        std::vector<std::pair<paragraph, int>> paras;
        paragraph over = para_at(45, 555, 60, 3), under = para_at(45, 555, 420, 3),
                  foot = para_at(45, 555, 760, 1);
        over.in_column = under.in_column = foot.in_column = false;
        paras.push_back({over, 0});
        paras.push_back({para_at(45, 280, 345, 2), 1});
        paras.push_back({para_at(310, 545, 345, 2), 2});
        paras.push_back({under, 3});
        paras.push_back({foot, 3});
        page_model page = page_of_runs(paras);
        if (graphs) {
            for (const float x0 : {310.0f, 45.0f}) {
                picture g;
                g.box = {x0, 180, x0 + 235, 335};
                page.pictures.push_back(g);
            }
            page.flow.insert(page.flow.begin() + 2, {flow_kind::picture, 0, 2});
            page.flow.insert(page.flow.begin() + 1, {flow_kind::picture, 1, 1});
        }
        const std::vector<page_columns> zones = column_zones(page);
        EXPECT_EQ(zones.empty() ? 1 : zones[0].n, graphs ? 2 : 1);
    }
}

// A column of one-line items (a datasheet's features) beside a column of
// running text of the page's other half: the list's widest line only
// bounds its column, so the two are columns of one width, not a narrow
// aside beside the text. A list with no room for a column that wide
// before the text beside it stays an aside. A list in the right column
// needs room up to the right edge of the page's text (the banner over
// both), no gutter past it.
TEST(ColumnZones, AListsColumnIsAsWideAsTheRunningTextBesideIt) {
    struct case_t {
        const char* name;
        float list_x0, text_x0;  // where the list's column and the running text's start
        int columns;
    };
    const case_t cases[] = {
        {"the page's other half", 45, 310, 2},
        {"no room for a column that wide", 45, 230, 1},
        {"the right half, up to the text's right edge", 310, 45, 2},
        {"the right half, short of a column that wide", 320, 45, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<paragraph, int>> paras;
        paragraph banner = para_at(45, 555, 60, 1);
        banner.in_column = false;
        paras.push_back({banner, 0});
        for (int k = 0; k < 12; k++)
            paras.push_back(
                {para_at(c.list_x0, c.list_x0 + 75 + 6 * float(k % 5), 100 + 12 * float(k), 1), 1});
        for (int k = 0; k < 3; k++)
            paras.push_back({para_at(c.text_x0, c.text_x0 + 245, 100 + 50 * float(k), 4), 2});
        const std::vector<page_columns> zones = column_zones(page_of_runs(paras));
        EXPECT_EQ(zones.empty() ? 1 : zones[0].n, c.columns);
    }
}
