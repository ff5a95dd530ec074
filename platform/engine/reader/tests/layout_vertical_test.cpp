// Vertical placement of a page's flow on made-up pages: each line at its
// height, jumps back up, pages that would not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <string>

#include "layout_fixtures.h"
#include "reader/layout.h"

using namespace reader;
using namespace reader::testing;

namespace {

// A paragraph of `n` lines of 10-point text, the first baseline at y, the
// lines `pitch` apart.
paragraph lines_at(float y, size_t n, float pitch) {
    paragraph p;
    for (size_t i = 0; i < n; i++) p.lines.push_back(make_line(U"text", 72, y + pitch * float(i)));
    p.box = p.lines[0].box;
    for (const text_line& l : p.lines) p.box.add(l.box);
    p.line_spacing = n > 1 ? pitch : 0;
    return p;
}

// A paragraph of `n` lines 200 points wide at x, set in a column that
// runs from `top` to `bottom`.
paragraph in_column(float x, float y, size_t n, float top, float bottom) {
    paragraph p = lines_at(y, n, 12);
    for (text_line& l : p.lines) l.box.x1 = l.box.x0 + 200;
    p.box.x0 = x;
    p.box.x1 = x + 200;
    p.column = {x, top, x + 200, bottom};
    p.in_column = true;
    return p;
}

// The paragraph with its last line half as wide as the others.
paragraph ending_short(paragraph p) {
    rect& last = p.lines.back().box;
    last.x1 = last.x0 + last.width() / 2;
    return p;
}

page_model page_of(std::vector<paragraph> paras) {
    page_model page;
    page.width = 612;
    page.height = 792;
    for (paragraph& p : paras) {
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
        page.paragraphs.push_back(std::move(p));
    }
    return page;
}

TEST(PlaceFlow, LinesStandAtTheirHeight) {
    // A title low on the page, then a body of three lines 14 points apart.
    page_model page = page_of({lines_at(200, 1, 0), lines_at(260, 3, 14)});
    std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
    ASSERT_EQ(at.size(), 2u);
    const float single = kSingleLinePitch * 10;
    // The title's baseline at 200: its line box (pitch high, baseline a
    // descent above its foot) starts that far under the top margin.
    EXPECT_NEAR(at[0].space_before, 200 - single + 2.2f - 72, 0.5f);
    EXPECT_NEAR(at[0].line_pitch, single, 0.01f);
    EXPECT_NEAR(at[1].line_pitch, 14, 0.01f);
    // Baseline to baseline: the space and the body's own line box.
    float title_foot = 72 + at[0].space_before + single;
    EXPECT_NEAR(title_foot + at[1].space_before + 14 - 2.2f, 260, 0.5f);
}

// A page number under a page's footnotes: the notes go to the page's foot
// in the output, under everything in the body, so the number stands as far
// under the body as on the page less the notes' room, with the spaces the
// output keeps between them (with it, the number fell onto a page of its
// own).
TEST(PlaceFlow, NotesOverALineGiveTheirRoomBack) {
    const struct {
        const char* name;
        float second;  // where a second note starts, 0: none
        float before;  // its space before
        float kept;    // of the white over it, what the output keeps
    } cases[] = {
        {"one note", 0, 0, 0},
        {"two notes, a space between", 600, 6, 6},
        {"two notes set close", 600, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = page_of({lines_at(200, 3, 14), lines_at(650, 1, 0)});
        note n;
        n.text.push_back(lines_at(550, 4, 10));  // four lines of notes between the two
        page.notes.push_back(n);
        float notes = page.notes[0].text[0].box.height();
        if (c.second > 0) {
            note more;
            more.text.push_back(lines_at(c.second, 1, 0));
            more.text[0].space_before = c.before;
            page.notes.push_back(more);
            notes += more.text[0].box.height() + c.kept;
        }
        std::vector<placement> with = place_flow(page, page_columns{}, 72, 720);
        page.notes.clear();
        std::vector<placement> without = place_flow(page, page_columns{}, 72, 720);
        ASSERT_EQ(with.size(), 2u);
        EXPECT_NEAR(with[1].space_before, without[1].space_before - notes, 1.0f);
    }
}

TEST(PlaceFlow, WholePointSpacesDoNotDriftDownThePage) {
    // Twenty one-line paragraphs 23.4 points apart: the output holds whole
    // points, and the last line must still stand where the page has it.
    std::vector<paragraph> paras;
    for (int i = 0; i < 20; i++) paras.push_back(lines_at(100 + 23.4f * float(i), 1, 0));
    std::vector<placement> at = place_flow(page_of(std::move(paras)), page_columns{}, 72, 720);
    float foot = 72;
    for (const placement& p : at) {
        EXPECT_EQ(p.space_before, std::round(p.space_before));
        foot += p.space_before + set_pitch(p.line_pitch);
    }
    EXPECT_NEAR(foot - 2.2f, 100 + 23.4f * 19, 0.5f);
}

// Paragraphs down a page whose pitch the output rounds to quarter points:
// what one paragraph's rounding leaves over is carried into the spaces
// under it, so every first line stands within half a point of its height
// on the page however many paragraphs are over it (an exam's answer lines,
// 11 points on a 12.87 pitch set at 12.75, stood 2 points high at its
// foot). Paragraphs set close under one another, with no space to take it,
// round their pitch down instead where rounding up would set them lower:
// they stay within a step of their pitch more.
TEST(PlaceFlow, PitchesTheOutputRoundsDoNotDriftDownThePage) {
    const struct {
        const char* name;
        float size;
        size_t lines;  // per paragraph
        float pitch;   // between its lines
        float step;    // from a paragraph's last baseline to the next one's first
        float within;  // points from its height on the page
    } cases[] = {
        {"answer lines rounding down", 11, 1, 0, 22, 0.5f},
        {"running text rounding up", 11, 3, 13.4f, 19, 0.5f},
        {"small print rounding up", 8.5f, 2, 9.9f, 15.1f, 0.5f},
        {"close under one another, rounding up", 10, 2, 12.7f, 12.7f, 0.5f + 2 * kPitchStep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<paragraph> paras;
        std::vector<float> firsts;
        for (float y = 100; y + c.pitch * float(c.lines - 1) < 700;
             y += c.pitch * float(c.lines - 1) + c.step) {
            paragraph p;
            for (size_t i = 0; i < c.lines; i++)
                p.lines.push_back(make_line(U"text", 72, y + c.pitch * float(i), c.size));
            p.box = p.lines[0].box;
            for (const text_line& l : p.lines) p.box.add(l.box);
            p.line_spacing = c.pitch;
            paras.push_back(std::move(p));
            firsts.push_back(y);
        }
        ASSERT_GT(paras.size(), 10u);
        const std::vector<placement> at = place_flow(page_of(std::move(paras)), page_columns{}, 72, 760);
        float foot = 72;  // where the output ends what it set so far
        for (size_t k = 0; k < at.size(); k++) {
            EXPECT_EQ(at[k].space_before, std::round(at[k].space_before)) << k;
            foot += at[k].space_before;
            const float pitch = set_pitch(at[k].line_pitch);
            EXPECT_NEAR(foot + pitch - 0.22f * c.size, firsts[k], c.within) << k;
            foot += pitch * float(c.lines);
        }
    }
}

TEST(PlaceCell, EachLineStandsAsFarUnderTheCellsTopAsOnThePage) {
    // A cell spanning rows from 100 down: a line, two lines 12 apart, and a
    // line far down the cell (more than an inch under the one before).
    const std::vector<paragraph> paras = {lines_at(112.3f, 1, 0), lines_at(140.6f, 2, 12),
                                          lines_at(290.2f, 1, 0)};
    const std::vector<placement> at = place_cell(paras, 100);
    ASSERT_EQ(at.size(), 3u);
    float foot = 100;
    for (size_t k = 0; k < at.size(); k++) {
        EXPECT_EQ(at[k].space_before, std::round(at[k].space_before)) << k;
        const float baseline = foot + at[k].space_before + at[k].line_pitch - 2.2f;
        EXPECT_NEAR(baseline, paras[k].lines[0].baseline, 0.5f) << k;
        foot += at[k].space_before + at[k].line_pitch * float(paras[k].lines.size());
    }
    EXPECT_NEAR(at[1].line_pitch, 12, 0.01f);
    EXPECT_GT(at[2].space_before, 72);
}

TEST(PlaceCell, ParagraphsStandAtTheirHeightsAtThePitchTheOutputSets) {
    // A tall cell of four paragraphs of six lines 11.1 apart, 6 points
    // between them: the output sets 11 a line, and every paragraph still
    // starts where the page has it.
    std::vector<paragraph> paras;
    for (int k = 0; k < 4; k++) paras.push_back(lines_at(110 + float(k) * (6 * 11.1f + 6), 6, 11.1f));
    const std::vector<placement> at = place_cell(paras, 100);
    ASSERT_EQ(at.size(), 4u);
    float foot = 100;
    for (size_t k = 0; k < at.size(); k++) {
        const float pitch = set_pitch(at[k].line_pitch);
        EXPECT_NEAR(foot + at[k].space_before + pitch - 2.2f, paras[k].lines[0].baseline, 0.6f) << k;
        foot += at[k].space_before + pitch * float(paras[k].lines.size());
    }
}

TEST(PlaceCell, ALineSetHighInItsRowKeepsItsBaselineOnAShorterPitch) {
    // Rows 100, 112 and 124 down, their tops taken from the text: a line
    // set 8.5 under its row's top (its box at the usual pitch would reach
    // a point above it), one set only 4 under (the pitch stops at the
    // size, the glyphs whole) and one set low enough for the usual pitch.
    // (A shorter pitch in the output's steps, so that it does not round up.)
    const struct {
        float top, baseline, pitch;
    } cases[] = {{100, 108.5f, std::floor((kSingleLinePitch * 10 - 1) / kPitchStep) * kPitchStep},
                 {112, 116, 10},
                 {124, 134, kSingleLinePitch * 10}};
    for (const auto& c : cases) {
        const std::vector<placement> at = place_cell({lines_at(c.baseline, 1, 0)}, c.top);
        ASSERT_EQ(at.size(), 1u);
        EXPECT_NEAR(at[0].line_pitch, c.pitch, 0.01f) << c.top;
        const float baseline = c.top + at[0].space_before + at[0].line_pitch - 2.2f;
        EXPECT_NEAR(baseline, std::max(c.baseline, c.top + 10 - 2.2f), 0.5f) << c.top;
    }
}

TEST(PlaceFlow, AJumpBackUpTakesNoSpaceAndWhatFollowsRealigns) {
    // Text beside the first block (read after it) and a last line under
    // both: the second block takes no space, the last one less.
    page_model page = page_of({lines_at(100, 5, 12), lines_at(100, 2, 12), lines_at(300, 1, 0)});
    std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
    EXPECT_EQ(at[1].space_before, 0);
    float before = 72 + at[0].space_before + 5 * 12 + 2 * 12;  // the output's foot after the second
    EXPECT_NEAR(before + at[2].space_before + kSingleLinePitch * 10 - 2.2f, 300, 0.5f);
}

TEST(PlaceFlow, RowsOfAFormulaKeepTheirStep) {
    // A fraction's numerator, the row beside its bar and its denominator,
    // 7 points apart, then the text under it: each row's baseline stands
    // where the page has it, so the formula takes no more room. A row as
    // close as a tenth of its size is no formula's: it takes a line.
    page_model page =
        page_of({lines_at(200, 1, 0), lines_at(207, 1, 0), lines_at(214, 1, 0), lines_at(230, 1, 0)});
    std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
    float foot = 72 + at[0].space_before + at[0].line_pitch;
    for (size_t k = 1; k < 4; k++) {
        foot += at[k].space_before + at[k].line_pitch;
        EXPECT_NEAR(foot - 2.2f, page.paragraphs[k].lines[0].baseline, 0.5f) << k;
    }
    EXPECT_NEAR(at[1].line_pitch, 7, 0.01f);
    EXPECT_NEAR(at[3].line_pitch, kSingleLinePitch * 10, 0.01f);

    page = page_of({lines_at(200, 1, 0), lines_at(201, 1, 0)});
    at = place_flow(page, page_columns{}, 72, 720);
    EXPECT_NEAR(at[1].line_pitch, kSingleLinePitch * 10, 0.01f);
}

TEST(PlaceFlow, RowsWhosePiecesStandOnBaselinesOfTheirOwnKeepThemClear) {
    // A letterhead: the name (16 points) and the line under it at the
    // left, three address lines of 8.5 points flush right beside them,
    // read as rows. The output sets each row's pieces on its baseline, so
    // the address's first line drops onto the name's and its last rises
    // onto the line under the name: the rows between keep the step between
    // the address lines, a line's pitch at least, or they overlap.
    auto row = [](std::vector<text_line> pieces) {
        paragraph p;
        p.lines.push_back(pieces[0]);
        text_line& l = p.lines[0];
        for (size_t k = 1; k < pieces.size(); k++) {
            l.glyphs.insert(l.glyphs.end(), pieces[k].glyphs.begin(), pieces[k].glyphs.end());
            l.box.add(pieces[k].box);
        }
        p.box = l.box;
        return p;
    };
    page_model page = page_of(
        {row({make_line(U"Name", 72, 60, 16), make_line(U"Harbor Drive", 440, 54, 8.5f)}),
         row({make_line(U"Portland", 470, 65.3f, 8.5f)}),
         row({make_line(U"CLIA 05D2", 72, 72.9f, 9.5f), make_line(U"Tel 555 0182", 440, 75.8f, 8.5f)}),
         lines_at(100, 1, 0)});
    std::vector<placement> at = place_flow(page, page_columns{}, 36, 720);
    // (On the rows' own step, 5.3 and 7.6 points, they would.)
    for (size_t k : {1, 2}) EXPECT_GE(at[k].line_pitch, 8.5f) << k;
}

TEST(PlaceFlow, SpacesShrinkUntilThePageFits) {
    // Forty lines of 14 points under a wide gap on a page with room for
    // fewer than the gap and the lines together.
    page_model page = page_of({lines_at(100, 1, 0), lines_at(400, 40, 14)});
    std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
    float used = at[0].space_before + at[1].space_before + kSingleLinePitch * 10 + 40 * 14;
    EXPECT_LE(72 + used, 720);
    EXPECT_NEAR(at[1].line_pitch, 14, 0.01f);  // the lines keep their pitch

    // Items of a body set in columns keep their own spaces (the first of
    // a column after the zone's first, which the output starts at the
    // zone's head).
    page.paragraphs[1].space_before = 5;
    page_columns two;
    two.n = 2;
    two.first = 0;
    page.flow[1].column = 1;
    at = place_flow(page, two, 72, 720);
    EXPECT_EQ(at[1].space_before, 5);
    // The zone's first paragraph under text across the page stands at its
    // height under what the output set over it, whatever its own space.
    two.first = 1;
    page.flow[1].column = 0;
    page.paragraphs[1].in_column = true;
    at = place_flow(page, two, 72, 720);
    const float foot = 72 + at[0].space_before + at[0].line_pitch + at[1].space_before + at[1].line_pitch;
    EXPECT_NEAR(foot - 2.2f, 400, 0.5f);
}

// Footnotes under the body go to the output page's foot under a separator
// a line high, taller than the page's short rule: on a full page the spaces
// give way to that room, so that the body's last lines do not run onto a
// page of their own. Endnotes take no room on the page.
TEST(PlaceFlow, FootnotesUnderTheBodyTakeTheirRoom) {
    struct {
        const char* name;
        bool notes, endnote;
        bool shrinks;
    } cases[] = {
        {"no notes", false, false, false},
        {"footnotes under the body", true, false, true},
        {"endnotes", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = page_of({lines_at(100, 1, 0), lines_at(300, 28, 14)});
        if (c.notes) {
            note n;
            n.endnote = c.endnote;
            n.text.push_back(lines_at(692, 3, 10));
            page.notes.push_back(n);
        }
        const std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
        const float used = at[0].space_before + at[1].space_before + kSingleLinePitch * 10 + 28 * 14;
        const float page_space = 300 - 14 - 100;  // baseline to baseline, less the body's first line
        if (c.shrinks) {
            const float notes = page.notes[0].text[0].box.height();
            EXPECT_LE(72 + used + notes + 12, 720);
        } else {
            EXPECT_NEAR(at[1].space_before, page_space, 1.0f);
        }
    }
}

// A full page with its number under its footnotes: the output sets the
// notes under the number, with its separator over them, so the page gives
// way to the separator's room as well, and the number's own space gives it
// (the body keeps its spacing): else the number ran onto a page of its own
// and the page break after it opened another.
TEST(PlaceFlow, APageNumberUnderTheNotesGivesTheSeparatorsRoom) {
    page_model page =
        page_of({lines_at(100, 1, 0), ending_short(lines_at(300, 28, 14)), lines_at(766, 1, 0)});
    note n;
    n.text.push_back(lines_at(738, 3, 8));
    page.notes.push_back(n);
    const float notes = page.notes[0].text[0].box.height();
    const std::vector<placement> at = place_flow(page, page_columns{}, 72, 770);
    ASSERT_EQ(at.size(), 3u);
    const float single = kSingleLinePitch * 10;
    const float used = at[0].space_before + at[1].space_before + at[2].space_before + 2 * single + 28 * 14;
    EXPECT_LE(72 + used + notes + 12, 770);
    EXPECT_NEAR(at[1].space_before, 300 - 14 - 100, 1.0f);
}

// Notes at the feet of two columns go to the output page's foot under its
// separator, which the columns had none of: a full page under the columns
// gives way to the separator too, so that its last lines stay on it.
TEST(PlaceFlow, NotesFromTheFeetOfColumnsTakeTheSeparatorsRoom) {
    float last_space[2], notes_room = 0;
    for (const bool notes : {false, true}) {
        page_model page = page_of(
            {in_column(72, 100, 10, 100, 260), in_column(320, 100, 10, 100, 260), lines_at(310, 30, 14)});
        page.flow[1].column = 1;
        page.flow[2].column = 2;
        page.text_box = {72, 90, 520, 720};
        if (notes)
            for (const float x : {72.0f, 320.0f}) {
                note n;
                n.text.push_back(in_column(x, 230, 3, 100, 260));
                page.notes.push_back(n);
            }
        if (notes) notes_room = page.notes[0].text[0].box.height();
        const page_columns zone = two_columns(0, 2, 72, 272, 320, 520, false);
        const std::vector<placement> at = place_flow(page, std::vector<page_columns>{zone}, 72, 720);
        last_space[notes] = at[2].space_before;
    }
    // The notes' room (side by side, counted once) and the separator's.
    EXPECT_LE(last_space[1], last_space[0] - notes_room - 12 + 0.5f);
}

// Two columns of instructions over a form that runs across the page (a
// voucher's page): the columns end where the form begins. Text under the
// columns that reaches up beside them leaves the page in one column. Two
// lines under them go on in the last column, unless they are one paragraph
// wider than a column (a note across the page's foot) or their words stand
// apart over the gutter (a signature row, a name under each column); a
// single line under every column (a page number) is the page's own, after
// the columns, but under footnotes (which the output sets at its page's
// foot) it stays.
TEST(ColumnsOf, ColumnsEndWhereTextAcrossThePageFollowsThem) {
    auto column_para = [](float x, float y, size_t n) { return in_column(x, y, n, 100, 400); };
    struct row {
        const char* what;
        float form_top;  // the first line across the page
        size_t across;   // paragraphs across the page under the columns
        int n;
        bool under_in_column;  // the first line under the columns goes on in the last
        size_t lines = 1;      // of each paragraph across the page
        bool notes = false;    // a footnote over the first line across
        bool parted = false;   // each line across a word under each column
    };
    for (const row& r : {row{"form below", 420, 4, 2, false}, row{"form beside", 300, 4, 1, false},
                         row{"page number", 420, 1, 2, false}, row{"two lines", 420, 2, 2, true},
                         row{"page number under a footnote", 420, 1, 2, true, 1, true},
                         row{"note of two lines", 420, 1, 2, false, 2},
                         row{"signature row", 420, 2, 2, false, 1, false, true}}) {
        SCOPED_TRACE(r.what);
        std::vector<paragraph> paras = {column_para(72, 100, 20), column_para(72, 350, 3),
                                        column_para(320, 100, 25)};
        for (size_t i = 0; i < r.across; i++)
            paras.push_back(lines_at(r.form_top + 20 * float(i), r.lines, 12));
        page_model page = page_of(paras);
        if (r.notes) {
            note n;
            n.text.push_back(lines_at(405, 1, 0));
            page.notes.push_back(n);
        }
        page.text_box = {72, 100, 520, 520};
        for (size_t i = 3; i < page.paragraphs.size(); i++) {
            paragraph& p = page.paragraphs[i];
            p.box.x1 = 520;
            if (!r.parted) continue;
            // "name" at the first column's left, "name" at the second's.
            p.lines = {make_line(U"namename", 72, p.lines[0].baseline, 10, 4, 228)};
            p.box = p.lines[0].box;
        }
        page_columns c = columns_of(page);
        EXPECT_EQ(c.n, r.n);
        EXPECT_TRUE(c.holds(0) || r.n == 1);
        EXPECT_EQ(c.holds(3), r.under_in_column);
        if (r.n > 1 && !r.under_in_column) {
            // What follows the columns counts from their foot, not from
            // the top of the last column.
            std::vector<placement> at = place_flow(page, c, 72, 720);
            float foot = page.paragraphs[2].box.y1;
            EXPECT_NEAR(at[3].space_before,
                        page.paragraphs[3].lines[0].baseline - kSingleLinePitch * 10 + 2.2f - foot, 0.5f);
        }
    }
}

// A sidebar's picture beside a title over two columns floats at its
// place: the output opens the columns under the title. A picture lower in
// a column stays in its flow.
TEST(ColumnsOf, PicturesBesideWhatStandsOverTheColumnsFloat) {
    paragraph title = lines_at(80, 1, 0);
    title.box.x1 = 260;
    page_model page = page_of({title, in_column(72, 100, 20, 100, 340), in_column(320, 100, 20, 100, 340)});
    page.text_box = {72, 70, 520, 350};
    for (const rect& box : {rect{330, 62, 400, 78}, rect{80, 250, 150, 270}}) {
        picture pic;
        pic.box = box;
        page.flow.insert(page.flow.begin() + 2, flow_item{flow_kind::picture, int(page.pictures.size()), 0});
        page.pictures.push_back(pic);
    }
    ASSERT_EQ(columns_of(page).n, 2);
    ASSERT_EQ(columns_of(page).first, 1u);
    float_raised_pictures(page);
    EXPECT_TRUE(page.pictures[0].behind);
    EXPECT_FALSE(page.pictures[1].behind);
}

// Text marked side by side whose column spans most of the page (a bus
// timetable's notes under its grid) stands in a column when text of a
// narrower column stands beside it on its rows (the timetable's sidebar on
// its panel): read as across the page, it left the sidebar to run on under
// it, out of its panel. With nothing beside it, it reads across the page.
TEST(ColumnsOf, WideTextBesideASidebarStandsInAColumn) {
    auto spanning = [](paragraph p, float x0, float x1) {
        for (text_line& l : p.lines) l.box = {x0, l.box.y0, x1, l.box.y1};
        p.box.x0 = p.column.x0 = x0;
        p.box.x1 = p.column.x1 = x1;
        return p;
    };
    for (const float sidebar : {200.0f, 300.0f}) {
        SCOPED_TRACE(sidebar);
        page_model page =
            page_of({lines_at(50, 1, 0), spanning(in_column(34, 200, 4, 200, 250), 34, 651),
                     spanning(in_column(666, sidebar, 3, sidebar, sidebar + 80), 666, 799),
                     spanning(in_column(666, sidebar + 44, 3, sidebar, sidebar + 80), 666, 799)});
        page.width = 842;
        page.height = 595;
        page.text_box = {28, 40, 813, 555};
        shape panel;
        panel.fill = true;
        panel.fill_rgb = 0xF3F3F3;
        panel.box = {660, sidebar - 10, 808, sidebar + 90};
        page.drawings.push_back({panel.box, {panel}});
        const page_columns z = columns_of(page);
        if (sidebar > 250) {
            EXPECT_EQ(z.n, 1);
            continue;
        }
        ASSERT_EQ(z.n, 2);
        EXPECT_EQ(z.first, 1u);
        EXPECT_EQ(z.apart, 1);
    }
}

// A short paragraph opening the columns that ends above where the next
// column starts (a title set flush left over them, narrow as it is)
// stands over the columns and reads before them; a heading at the head of
// the first column, beside the second's first lines, opens the columns.
TEST(ColumnsOf, ATitleOverTheColumnsReadsBeforeThem) {
    struct row {
        const char* what;
        float head, first, second;  // tops of the heading and of the two columns' text
        size_t first_item;          // the first item of the zone
    };
    for (const row& r : {row{"title over both columns", 70, 100, 100, 1},
                         row{"title, the second column a line higher", 70, 112, 100, 1},
                         row{"heading of the first column", 100, 115, 100, 0}}) {
        SCOPED_TRACE(r.what);
        page_model page =
            page_of({in_column(72, r.head, 1, r.head, 340), in_column(72, r.first, 18, r.head, 340),
                     in_column(320, r.second, 20, r.second, 340)});
        page.text_box = {72, 70, 520, 350};
        const page_columns z = columns_of(page);
        ASSERT_EQ(z.n, 2);
        EXPECT_EQ(z.first, r.first_item);
    }
}

// A page in one column, then two, across again, then two once more: two
// zones, and the text across the page between them counts from the foot
// of the first zone; the second zone's own foot is where the page's last
// line counts from.
TEST(ColumnsOf, APageMayHoldSeveralColumnZones) {
    auto column_para = [](float x, float y, size_t n) { return in_column(x, y, n, y, y + 12 * float(n)); };
    auto across = [](float y) {
        paragraph p = lines_at(y, 1, 0);
        p.box.x1 = 520;
        return p;
    };
    // title | 2 columns (100..340) | three lines across | 2 columns (420..660) | closing line
    std::vector<paragraph> paras = {
        across(80),  column_para(72, 100, 20), column_para(320, 100, 20), across(360), across(375),
        across(390), column_para(72, 420, 20), column_para(320, 420, 20), across(700)};
    page_model page = page_of(paras);
    page.text_box = {72, 70, 520, 710};
    const std::vector<page_columns> zones = column_zones(page);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].n, 2);
    EXPECT_EQ(zones[0].first, 1u);
    EXPECT_EQ(zones[0].last, 3u);
    EXPECT_EQ(zones[1].first, 6u);
    EXPECT_EQ(zones[1].last, 8u);  // the closing line under every column is the page's own
    EXPECT_EQ(zone_holding(zones, 4), nullptr);
    EXPECT_EQ(zone_holding(zones, 7), &zones[1]);
    EXPECT_EQ(columns_of(page).last, 3u);
    std::vector<placement> at = place_flow(page, zones, 72, 720);
    const float foot = page.paragraphs[2].box.y1;
    EXPECT_NEAR(at[3].space_before,
                page.paragraphs[3].lines[0].baseline - kSingleLinePitch * 10 + 2.2f - foot, 0.5f);
    const float second_foot = page.paragraphs[7].box.y1;
    EXPECT_NEAR(at[8].space_before,
                page.paragraphs[8].lines[0].baseline - kSingleLinePitch * 10 + 2.2f - second_foot, 0.5f);
    // On a body ending at that line, the page measures over-full by the
    // room kept at its foot: that line's own space gives way, not the
    // spaces over the second zone, which would move its columns up.
    const std::vector<placement> full = place_flow(page, zones, 72, 702);
    for (size_t k : {3, 4, 5}) EXPECT_EQ(full[k].space_before, at[k].space_before) << k;
    EXPECT_LT(full[8].space_before, at[8].space_before - 5);
    // One zone only: nothing after the first counts as columns.
    page.paragraphs[6].in_column = page.paragraphs[7].in_column = false;
    EXPECT_EQ(column_zones(page).size(), 1u);
}

// A short stretch in two columns whose one paragraph runs on from the
// first column into the second (a word processor's section in columns)
// is a zone of two columns. Under it, a line across the page is the
// page's own, as a paragraph of several lines across it is.
TEST(ColumnsOf, OneParagraphRunningOnIntoTheNextColumnMakesAZone) {
    for (const size_t under : {size_t(1), size_t(4)}) {
        SCOPED_TRACE(under);
        paragraph title = lines_at(80, 1, 0);
        title.box.x1 = 520;
        paragraph joined;
        for (const float x : {72.0f, 320.0f})
            for (int i = 0; i < 8; i++) {
                text_line l = make_line(U"text", x, 110 + 12 * float(i));
                l.box.x1 = x + 200;
                joined.lines.push_back(l);
            }
        joined.box = joined.lines[0].box;
        for (const text_line& l : joined.lines) joined.box.add(l.box);
        joined.column = {72, 100, 272, 200};
        joined.in_column = true;
        paragraph across = lines_at(220, under, 12);
        for (text_line& l : across.lines) l.box.x1 = 520;
        across.box.x1 = 520;
        page_model page = page_of({title, joined, across});
        page.text_box = {72, 70, 520, 270};
        const std::vector<page_columns> zones = column_zones(page);
        ASSERT_EQ(zones.size(), 1u);
        EXPECT_EQ(zones[0].n, 2);
        EXPECT_EQ(zones[0].first, 1u);
        EXPECT_EQ(zones[0].last, 2u);
    }
}

// A page number closing a zone goes on in its last column with the space
// it has over it on the page; in a zone of columns of other widths (a
// figure's column beside a text column, whose text starts at its head
// and may run longer in the output) that space gives way.
TEST(PlaceFlow, ClosingLinesOfUnequalColumnsTakeNoSpace) {
    for (const bool unequal : {false, true}) {
        SCOPED_TRACE(unequal);
        paragraph number = lines_at(700, 1, 0);
        number.box.x1 = 520;
        number.space_before = 55;
        page_model page =
            page_of({in_column(72, 100, 30, 100, 460), in_column(320, 100, 40, 100, 580), number});
        page.text_box = {72, 90, 520, 710};
        const page_columns zone = two_columns(0, 3, 72, 272, 320, 520, unequal);
        const std::vector<placement> at = place_flow(page, std::vector<page_columns>{zone}, 72, 720);
        EXPECT_EQ(at[2].space_before, unequal ? 0 : 55);
    }
}

// In a zone of columns of other widths (a resume's contact block beside
// its entries) each line of a column stands as far under the column's
// last line as on the page, a rule drawn between or not: the rule floats
// and takes no room, and the output's line box is its pitch high. Columns
// of one width do the same with nothing drawn between (the space between
// glyphs, kept, set each paragraph lower than on the page), a figure or a
// rule (which float as well): the paragraph's own space, counted from a
// rule just over it, would drop the white over the rule. Beside a sidebar
// each column starts at its own head as in a zone of other widths.
TEST(PlaceFlow, LinesOfColumnsStandAtThePagesStep) {
    struct {
        bool unequal;
        int apart;    // the sidebar's column, or -1
        float drawn;  // the top of a drawing whose foot is at 150; 0: none
        float space;
    } cases[] = {
        {true, -1, 0, (160 - kSingleLinePitch * 10 + 2.2f) - (124 + 2.2f)},
        {true, -1, 149.5f, (160 - kSingleLinePitch * 10 + 2.2f) - (124 + 2.2f)},
        {false, -1, 0, (160 - kSingleLinePitch * 10 + 2.2f) - (124 + 2.2f)},
        {false, -1, 149.5f, (160 - kSingleLinePitch * 10 + 2.2f) - (124 + 2.2f)},
        {false, -1, 126, (160 - kSingleLinePitch * 10 + 2.2f) - (124 + 2.2f)},
        {false, 0, 149.5f, (160 - kSingleLinePitch * 10 + 2.2f) - (124 + 2.2f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.unequal) + " " + std::to_string(c.apart) + " " +
                     std::to_string(c.drawn));
        paragraph heading = in_column(320, 160, 1, 100, 400);
        heading.space_before = 2;  // from the drawing's foot, just over it
        page_model page =
            page_of({in_column(72, 100, 20, 100, 400), in_column(320, 100, 3, 100, 400), heading});
        page.flow[1].column = page.flow[2].column = 1;
        if (c.drawn > 0) {
            page.drawings.emplace_back();
            page.drawings[0].box = {320, c.drawn, 520, 150};
            page.flow.insert(page.flow.begin() + 2, flow_item{flow_kind::drawing, 0, 1});
        }
        page.text_box = {72, 90, 520, 400};
        page_columns zone = two_columns(0, page.flow.size(), 72, 272, 320, 520, c.unequal);
        zone.apart = c.apart;
        const std::vector<placement> at = place_flow(page, std::vector<page_columns>{zone}, 72, 720);
        // (In whole points, as the output keeps spaces.)
        EXPECT_NEAR(at.back().space_before, c.space, 0.75f);
        EXPECT_EQ(at.back().space_before, std::floor(at.back().space_before));
    }
}

// A sidebar's ground drawn as one drawing with the rules under its
// headings: the paragraph under such a rule stands within half a point of
// its height on the page, whatever the spaces over it in the column lost,
// as under a rule drawn alone. The ground reaches down the column: only
// its rule's foot stands between the two.
TEST(PlaceFlow, TextUnderARuleOfASidebarsGroundStandsAtItsHeight) {
    std::vector<paragraph> paras = {in_column(72, 100, 20, 90, 400)};
    // Paragraphs of two lines 28.5 apart, a rule at 262, one under it.
    for (int i = 0; i < 6; i++) paras.push_back(in_column(320, 100 + 28.5f * float(i), 2, 90, 400));
    paras.push_back(in_column(320, 274, 2, 90, 400));
    page_model page = page_of(std::move(paras));
    for (size_t k = 1; k < page.flow.size(); k++) page.flow[k].column = 1;
    drawing ground;
    ground.box = {320, 90, 520, 390};
    ground.shapes.resize(2);
    ground.shapes[0].box = ground.box;
    ground.shapes[0].fill = true;
    ground.shapes[1].box = {320, 261.25f, 520, 262};
    ground.shapes[1].stroke = true;
    ground.shapes[1].line_width = 0.75f;
    page.drawings.push_back(ground);
    page.flow.insert(page.flow.begin() + 1, flow_item{flow_kind::drawing, 0, 1});
    page.text_box = {72, 90, 520, 400};
    const std::vector<placement> at = place_flow(
        page, std::vector<page_columns>{two_columns(0, page.flow.size(), 72, 272, 320, 520)}, 72, 720);
    // Down the column from its first paragraph's top, as the output sets it.
    float down = 0;
    for (size_t k = 3; k < at.size(); k++) down += set_pitch(at[k - 1].line_pitch) * 2 + at[k].space_before;
    EXPECT_NEAR(down, 274 - 100, 0.5f);
}

// Two columns of one-line entries (an index) keep the page's step between
// baselines, wider or tighter than a single line's pitch: each entry
// stands within a quarter point over its height on the page, never under
// it, so that a column neither ends short nor runs onto another page.
TEST(PlaceFlow, EntriesOfAColumnKeepThePagesStep) {
    for (const float step : {12.6f, 11.3f, 11.0f}) {
        SCOPED_TRACE(step);
        std::vector<paragraph> entries;
        for (const float x : {72.0f, 320.0f})
            for (int i = 0; i < 20; i++) entries.push_back(in_column(x, 100 + step * float(i), 1, 90, 400));
        page_model page = page_of(std::move(entries));
        for (size_t k = 20; k < page.flow.size(); k++) page.flow[k].column = 1;
        page.text_box = {72, 90, 520, 400};
        const std::vector<placement> at =
            place_flow(page, std::vector<page_columns>{two_columns(0, 40, 72, 272, 320, 520)}, 72, 720);
        for (size_t k = 1; k < at.size(); k++) {
            if (k == 20) continue;  // the second column starts at the zone's head
            const float set = at[k].space_before + set_pitch(at[k].line_pitch);
            EXPECT_LE(set, step + 0.01f) << k;
            EXPECT_GT(set, step - kPitchStep) << k;
        }
    }
}

// Beside an entry that turns over on the page (its second line set in
// deeper than its first), 10 pt entries keep the single-line pitch: the
// slack it leaves takes the lines such entries may turn over by in the
// output's fonts, which would otherwise run the column onto another page.
TEST(PlaceFlow, EntriesBesideATurnedOverEntryKeepTheirSlack) {
    const float step = 12.6f;
    std::vector<paragraph> entries;
    for (int i = 0; i < 20; i++) entries.push_back(in_column(72, 100 + step * float(i), 1, 90, 400));
    paragraph turned = in_column(72, 100 + step * 20, 2, 90, 400);
    turned.lines[1].box.x0 += 18;
    entries.push_back(turned);
    page_model page = page_of(std::move(entries));
    page.text_box = {72, 90, 520, 400};
    const std::vector<placement> at =
        place_flow(page, std::vector<page_columns>{two_columns(0, 21, 72, 272, 320, 520)}, 72, 720);
    for (size_t k = 1; k < 20; k++) EXPECT_FLOAT_EQ(at[k].line_pitch, kSingleLinePitch * 10) << k;
}

// The paragraph that opens a zone of columns stands as far under the top
// as on the page, also when its column starts lower than the one beside
// it (a sidebar's first heading under the name beside it): the top is
// where the zone's head stands, not where the first column's text starts.
// The space the paragraph step gave it (from a running head over it, which
// the output sets apart) is none.
TEST(PlaceFlow, TheFirstColumnOfAZoneStartsAtItsHeight) {
    const float head = 100 - 12 + 2.2f;  // the line box (12 points) of a baseline at 100
    struct {
        float first, beside;  // the columns' first baselines
        float own;            // the space the paragraph step gave the first
        float space;
    } cases[] = {{117, 100, 0, 17}, {100, 100, 0, 0}, {100, 117, 0, 0}, {100, 100, 7, 0}, {117, 100, 7, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.beside) + " " + std::to_string(c.own));
        page_model page =
            page_of({in_column(72, c.first, 10, 90, 400), in_column(320, c.beside, 10, 90, 400)});
        page.flow[1].column = 1;
        page.paragraphs[0].space_before = c.own;
        page.text_box = {72, 90, 520, 400};
        for (const bool unequal : {false, true}) {
            const page_columns zone = two_columns(0, page.flow.size(), 72, 272, 320, 520, unequal);
            const std::vector<placement> at = place_flow(page, std::vector<page_columns>{zone}, head, 720);
            EXPECT_NEAR(at[0].space_before, c.space, 0.01f) << unequal;
        }
    }
}

// A zone of columns that opens under a line the flow set over it, though
// the page sets the line beside the zone's head (a margin note kept in the
// flow), stands that much lower in the output, and so does what follows
// it: the page's foot line counts its space from the columns' foot there,
// 20 points less for a note 20 points lower. A line within the zone's
// width keeps the foot line's space.
TEST(PlaceFlow, ColumnsOpenedUnderANoteBesideTheirHeadRunLower) {
    const struct {
        const char* name;
        float x;       // the note's left
        float lowers;  // what 20 points lower takes from the foot line's space
    } cases[] = {{"beside the zone", 20, 20}, {"within its width", 72, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float foot_space[2] = {0, 0};
        for (int k = 0; k < 2; k++) {
            paragraph note;
            for (int i = 0; i < 3; i++) {
                note.lines.push_back(make_line(U"note", c.x, 300.0f + 20.0f * float(k) + 12.0f * float(i)));
                note.box.add(note.lines.back().box);
            }
            note.line_spacing = 12;
            page_model page = page_of({note, in_column(72, 250, 10, 240, 400),
                                       in_column(320, 250, 10, 240, 400), lines_at(700, 1, 12)});
            for (size_t i = 0; i < page.flow.size(); i++) page.flow[i].column = int(i);
            page.text_box = {20, 240, 520, 702};
            const std::vector<placement> at =
                place_flow(page, std::vector<page_columns>{two_columns(1, 3, 72, 272, 320, 520)}, 72, 760);
            foot_space[k] = at[3].space_before;
        }
        EXPECT_NEAR(foot_space[0] - foot_space[1], c.lowers, 1);
    }
}

// The text that opens a zone of columns under a figure drawn at the
// zone's head (a figure over its caption) stands as far under what is set
// over the zone as on the page: the figure floats and takes no room. Under
// a rule (a heading's top border) it keeps its own space, and the white
// over the rule comes on top of it.
TEST(PlaceFlow, TextUnderAFigureAtAZonesHeadClearsIt) {
    for (const float figure_top : {120.0f, 199.5f}) {
        SCOPED_TRACE(figure_top);
        paragraph caption = in_column(72, 215, 3, 120, 400);
        caption.space_before = 3;  // from the drawing's foot
        page_model page = page_of({lines_at(100, 1, 0), caption, in_column(320, 130, 10, 120, 400)});
        page.flow[2].column = 1;
        page.drawings.emplace_back();
        page.drawings[0].box = {72, figure_top, 272, 200};
        page.flow.insert(page.flow.begin() + 1, flow_item{flow_kind::drawing, 0, 0});
        page.text_box = {72, 90, 520, 400};
        const page_columns zone = two_columns(1, page.flow.size(), 72, 272, 320, 520);
        const std::vector<placement> at = place_flow(page, std::vector<page_columns>{zone}, 72, 720);
        // From the title's line box (its baseline a descent above its foot)
        // to the caption's (its pitch high).
        EXPECT_NEAR(at[2].space_before,
                    figure_top < 199 ? (215 - 12 + 2.2f) - (100 + 2.2f) : 3 + 199.5f - (100 + 2.2f), 0.01f);
    }
}

// A zone whose column ends with a picture or a table reaching under all
// its text (a listing's photos under a short column's text beside a
// longer one) ends at that foot: the paragraph across the page under it
// keeps its gap to it. Counted from the text's foot, its space held the
// item's height again and set it far lower than on the page.
TEST(PlaceFlow, TextUnderColumnsCountsFromTheirPicturesAndTables) {
    for (const flow_kind kind : {flow_kind::picture, flow_kind::table}) {
        SCOPED_TRACE(int(kind));
        page_model page = page_of(
            {in_column(72, 100, 10, 100, 400), in_column(320, 100, 2, 100, 400), lines_at(350, 1, 0)});
        page.flow[1].column = 1;
        const rect box{320, 130, 520, 300};
        if (kind == flow_kind::picture) {
            page.pictures.emplace_back();
            page.pictures[0].box = box;
        } else {
            page.tables.emplace_back();
            page.tables[0].box = box;
        }
        page.flow.insert(page.flow.begin() + 2, flow_item{kind, 0, 1});
        page.text_box = {72, 90, 520, 400};
        const page_columns zone = two_columns(0, 3, 72, 272, 320, 520);
        const std::vector<placement> at = place_flow(page, std::vector<page_columns>{zone}, 72, 720);
        EXPECT_NEAR(at[3].space_before, 350 - kSingleLinePitch * 10 + 2.2f - 300, 0.5f);
    }
}

// Three short columns of running text across the page over a table (a
// report's page that ends its text above a table) are a zone however
// little of the page they take; as many short lines side by side (an
// address block, a few labels) are not.
TEST(ColumnsOf, ShortColumnsOfRunningTextAcrossThePageAreAZone) {
    for (const auto& c : {std::pair<size_t, int>{5, 3}, {1, 1}}) {
        SCOPED_TRACE(c.first);
        std::vector<paragraph> paras;
        for (float x : {72.0f, 236.0f, 400.0f}) {
            paragraph p = in_column(x, 100, c.first, 90, 100 + 12 * float(c.first));
            for (text_line& l : p.lines) l.box.x1 = x + 140;
            p.box.x1 = p.column.x1 = x + 140;
            paras.push_back(std::move(p));
        }
        for (float y : {300.0f, 320.0f, 340.0f}) {
            paragraph across = lines_at(y, 1, 0);
            across.box.x1 = across.lines[0].box.x1 = 540;
            paras.push_back(std::move(across));
        }
        page_model page = page_of(std::move(paras));
        page.text_box = {72, 90, 540, 720};
        const page_columns z = columns_of(page);
        EXPECT_EQ(z.n, c.second);
        if (z.n > 1) {
            EXPECT_FALSE(z.holds(3));
        }
    }
}

// A picture with text over it (a frame with its logo) floats behind the
// text: it takes no room, and the text keeps its height.
TEST(PlaceFlow, APictureBehindTextTakesNoRoom) {
    page_model page = page_of({lines_at(200, 1, 0)});
    picture frame;
    frame.box = {36, 36, 500, 400};
    frame.behind = true;
    page.pictures.push_back(frame);
    page.flow.insert(page.flow.begin(), flow_item{flow_kind::picture, 0, 0});
    std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
    EXPECT_EQ(at[0].space_before, 0);
    EXPECT_NEAR(at[1].space_before, 200 - kSingleLinePitch * 10 + 2.2f - 72, 0.5f);
    page.pictures[0].behind = false;  // a picture in the flow pushes the text down
    at = place_flow(page, page_columns{}, 72, 720);
    EXPECT_EQ(at[1].space_before, 0);
}

// The gap between a paragraph and a table or picture under it is the
// paragraph's space after, counted once; the page's last paragraph holds
// the room down to the body's foot; paragraphs between paragraphs keep
// none.
TEST(PlaceFlow, SpaceAfterHoldsTheGapBeforeATablePictureOrThePageFoot) {
    // (The last paragraph's last line is short: the output wraps it alike.)
    page_model page = page_of({lines_at(100, 1, 0), lines_at(140, 1, 0), ending_short(lines_at(400, 2, 14))});
    table t;
    t.box = {72, 200, 500, 260};
    page.tables.push_back(t);
    picture pic;
    pic.box = {72, 300, 300, 350};
    page.pictures.push_back(pic);
    // paragraph, paragraph, table, picture, paragraph
    page.flow.insert(page.flow.begin() + 2, flow_item{flow_kind::table, 0, 0});
    page.flow.insert(page.flow.begin() + 3, flow_item{flow_kind::picture, 0, 0});
    const float single = kSingleLinePitch * 10;
    std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(at[0].space_after, 0);
    // The second paragraph's foot to the table's top, once (less the
    // anchor's line over the table).
    const float foot = 72 + at[0].space_before + single + at[1].space_before + single;
    EXPECT_NEAR(at[1].space_after, 200 - kTableAnchorLine - foot, 1.0f);
    EXPECT_EQ(at[2].space_before, 0);
    // A table followed by a picture keeps the picture's space before (less
    // the anchor's line under the table).
    EXPECT_NEAR(at[3].space_before, 300 - 260 - kTableAnchorLine - (260 - 200) * 0.02f, 1.0f);
    // The last paragraph: the room to the foot, less the slack kept there.
    float total = 72;
    for (const placement& p : at) total += p.space_before + p.space_after;
    total += 2 * single + 60 * 1.02f + 50 + 2 * 14;
    EXPECT_GT(at[4].space_after, 0);
    EXPECT_LE(total, 720 - 0.01f * (720 - 72) + 1);
    EXPECT_GE(total, 720 - 0.01f * (720 - 72) - 2);

    // A page that must shrink to fit has no room left at its foot.
    page = page_of({lines_at(100, 1, 0), lines_at(400, 40, 14)});
    at = place_flow(page, page_columns{}, 72, 720);
    EXPECT_EQ(at[1].space_after, 0);
}

// A full paragraph may wrap a line more in the output's fonts: on a page
// that fits only as the source has it, the gaps under the paragraph give
// way by a line, the lowest first, and what stands above keeps its place.
// A paragraph whose last line has room to spare keeps nothing back, nor
// does one of ragged lines that all end short enough of where the output
// breaks them (its column's edge, or just past its longest line) to take
// what they may grow by.
TEST(PlaceFlow, AFullParagraphKeepsALineOfRoomUnderIt) {
    struct Case {
        const char* name;
        bool full;
        align alignment;
        float spare;     // from the lines' end to their column's edge; < 0: no column known
        float gap_kept;  // the space over the page's last line, less the source's
    };
    const float single = kSingleLinePitch * 10;
    for (const Case& c :
         {Case{"full", true, align::left, -1, -14}, Case{"last line short", false, align::left, -1, 0},
          Case{"ragged, room to spare", true, align::left, 20, 0},
          Case{"ragged, its column ends at its lines", true, align::left, 2, -14},
          Case{"justified", true, align::justified, 0, -14}}) {
        SCOPED_TRACE(c.name);
        // A heading, six lines of body 400 points wide ending near the
        // foot, a page number 40 points under them at the body's very foot.
        paragraph body = lines_at(600, 6, 14);
        for (text_line& l : body.lines) l.box.x1 = l.box.x0 + 400;
        body.box.x1 = body.box.x0 + 400;
        body.alignment = c.alignment;
        if (c.spare >= 0) body.column = {body.box.x0, 72, body.box.x1 + c.spare, 720};
        if (!c.full) body = ending_short(body);
        const float number = 720 - 0.01f * (720 - 72) - 2.2f - 1;
        page_model page = page_of({lines_at(200, 1, 0), body, lines_at(number, 1, 0)});
        std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
        ASSERT_EQ(at.size(), 3u);
        const float title_foot = 72 + at[0].space_before + single;
        EXPECT_NEAR(at[0].space_before, 200 - single + 2.2f - 72, 0.5f);  // above: in place
        EXPECT_NEAR(title_foot + at[1].space_before + 14 - 2.2f, 600, 0.5f);
        const float body_foot = title_foot + at[1].space_before + 6 * 14;
        EXPECT_NEAR(at[2].space_before, number + 2.2f - single - body_foot + c.gap_kept, 1.0f);
        // With a line more, the page number still stands on the page.
        const float extra = c.gap_kept < 0 ? 14 : 0;
        EXPECT_LE(body_foot + extra + at[2].space_before + single + at[2].space_after,
                  720 - 0.01f * (720 - 72) + 0.5f);
    }
}

// A full paragraph with a table under it on a page that fits only as the
// source has it: the line of room comes out of the spaces under the table,
// not out of the gap over it, which the paragraph holds as its space after
// (given whole, it set the table on the paragraph's last line).
TEST(PlaceFlow, TheGapOverATableGivesNoRoomForAParagraphThatMayWrap) {
    const float single = kSingleLinePitch * 10;
    // A title, six full lines, a table 9.8 points under them, then two
    // lines just under the table ending at the body's foot.
    page_model page =
        page_of({lines_at(200, 1, 0), lines_at(540, 6, 14), ending_short(lines_at(683 + 14 - 2.2f, 2, 14))});
    table t;
    t.box = {72, 622, 500, 680};
    page.tables.push_back(t);
    page.flow.insert(page.flow.begin() + 2, flow_item{flow_kind::table, 0, 0});
    const std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_NEAR(at[0].space_before, 200 - single + 2.2f - 72, 0.5f);  // above: in place
    EXPECT_NEAR(at[1].space_after, 622 - (540 + 5 * 14 + 2.2f), 1.0f);
    EXPECT_EQ(at[2].space_before, 0);
    EXPECT_EQ(at[3].space_before, 0);  // the closing lines' own space gave
}

// A drawing floats at its place on the page: on a full page, the text
// under a rule or a figure drawn in the gap over it stands as far under the
// drawing as on the page, though the spaces give way and the body over it
// may wrap a line more (the drawing rises with its text by what the spaces
// over it gave). So it does under a figure's ground with its caption set
// over its foot, the ground reaching from the gap over the caption.
TEST(PlaceFlow, TextUnderADrawingKeepsItsGapToIt) {
    struct Case {
        rect drawn;
        bool captioned;  // a ground behind a caption in it
    };
    for (const Case& c : {Case{{72, 380, 400, 387}, false}, Case{{72, 380, 400, 660}, false},
                          Case{{60, 390, 400, 665}, true}}) {
        SCOPED_TRACE(c.drawn.y1);
        // A title, a body of full lines, the drawing (and its caption),
        // three lines down to the body's foot.
        const float closing = 720 - 2 * 14 - 2.2f;
        std::vector<paragraph> paras = {lines_at(100, 1, 0), lines_at(300, 6, 14)};
        if (c.captioned) paras.push_back(lines_at(655, 1, 0));
        paras.push_back(ending_short(lines_at(closing, 3, 14)));
        page_model page = page_of(paras);
        page.drawings.emplace_back();
        page.drawings[0].box = c.drawn;
        page.drawings[0].behind = c.captioned;
        page.flow.insert(page.flow.begin() + 2, flow_item{flow_kind::drawing, 0, 0});
        const std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
        ASSERT_EQ(at.size(), paras.size() + 1);
        const float body_foot = 72 + at[0].space_before + at[0].line_pitch + at[1].space_before + 6 * 14;
        const float caption = c.captioned ? at[3].space_before + at[3].line_pitch : 0;
        const float line_top = body_foot + caption + at.back().space_before;
        EXPECT_NEAR(line_top - (c.drawn.y1 - at[2].rise), closing - 14 + 2.2f - c.drawn.y1, 0.5f);
        EXPECT_LE(line_top + 3 * 14, 720 - 0.01f * (720 - 72) + 0.5f);  // the page still fits
    }
}

// A rule drawn under the body, over a page number under the page's notes:
// the number's own space gives way for the notes' separator, and the rule,
// standing in that space over the number, stays where the page draws it
// (it rose onto the body's last line).
TEST(PlaceFlow, ARuleOverAPageNumberUnderTheNotesStaysPut) {
    page_model page =
        page_of({lines_at(100, 1, 0), ending_short(lines_at(300, 28, 14)), lines_at(766, 1, 0)});
    note n;
    n.text.push_back(lines_at(738, 3, 8));
    page.notes.push_back(n);
    page.drawings.emplace_back();
    page.drawings[0].box = rect{72, 700, 90, 701};
    page.flow.insert(page.flow.begin() + 2, flow_item{flow_kind::drawing, 0, 0});
    const std::vector<placement> at = place_flow(page, page_columns{}, 72, 770);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_NEAR(at[1].space_before, 300 - 14 - 100, 1.0f);  // the body keeps its spacing
    EXPECT_LT(at[3].space_before, 766 - 700);               // the number's space gave
    EXPECT_NEAR(at[2].rise, 0, 0.5f);
}

// Two tables stacked 40 points apart on a page that ends at its foot (or
// runs past it): the output may set a table 2% taller, which the room the
// bottom margin lends under the body takes first (less a line for a last
// line of text under them, whose room it is), and the gap gives way only
// for the rest. What the room has left holds the foot's slack. The gap
// counts from the first table's foot as the output may set it, 4.56
// points lower.
TEST(PlaceFlow, TablesGrowIntoTheRoomUnderTheBodyBeforeTheGapsGiveWay) {
    const struct {
        float lent;  // the room the margin lends under the body
        bool line;   // a line of text ends the page under the tables
        float past;  // how far the second table (and the line) run past the page's foot
        float kept;  // of the foot's slack, what the room left over does not hold
        float gap;   // the space the second table keeps
    } cases[] = {
        {0, false, 0, 6.5f, 21.4f},      // over the foot's slack by both tables' growth, 14.1
        {12.2f, false, 0, 6.4f, 32.4f},  // the room holds the growth; the gap less three anchors' lines
        {0, true, 0, 6.5f, 25.0f},       // the line stands under a shorter second table: over by 10.5
        {18, true, 6.5f, 0,
         31.3f},  // the room less the line's pitch holds 6.3 of the growth, the line's pitch the slack
    };
    const float single = kSingleLinePitch * 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lent << (c.line ? " line" : ""));
        page_model page =
            page_of(c.line ? std::vector<paragraph>{lines_at(716 + c.past, 1, 0)} : std::vector<paragraph>{});
        table first, second;
        first.box = {72, 72, 540, 300};
        second.box = {72, 340, 540, (c.line ? 705.0f : 720.0f) + c.past};
        page.tables = {first, second};
        page.flow.insert(page.flow.begin(),
                         {flow_item{flow_kind::table, 0, 0}, flow_item{flow_kind::table, 1, 0}});
        const std::vector<placement> at = place_flow(page, page_columns{}, 72, 720, c.lent);
        ASSERT_EQ(at.size(), c.line ? 3u : 2u);
        EXPECT_EQ(at[0].space_before, 0);
        EXPECT_NEAR(at[1].space_before, c.gap, 1.0f);
        // What the page sets, its tables grown, stays within the body, less
        // the slack it keeps, and the room it may take.
        float foot = 72 + at[0].space_before + 228 * 1.02f + at[1].space_before + second.box.height() * 1.02f;
        if (c.line) foot += at[2].space_before + single;
        const float room = std::max(0.0f, c.lent - (c.line ? single : 0.0f));
        EXPECT_LE(foot, 720 - c.kept + room + 0.5f);
    }
}

// The output sets each table between two lines of a point (its anchor,
// set again under it) and draws a ruled table's last rule under its rows:
// a page of small boxed tables, whose growth allowance is less than that,
// gives way by the rest (a safety sheet's last warning box ran onto a page
// of its own). A tall table's allowance holds it already.
TEST(PlaceFlow, SmallTablesTakeTheirAnchorsAndRulesRoom) {
    const struct {
        float height;  // of each table
        float rule;    // the width of the rules drawn round each table, 0 for none
        int tables;    // down the page, 60 points apart, the last at the slack's top
    } cases[] = {{20, 1.5f, 8}, {20, 0, 8}, {300, 1.5f, 1}};
    const float slack = 0.01f * (720 - 72);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.height << " " << c.rule);
        page_model page = page_of({lines_at(100, 1, 0)});
        const float first = 720 - slack - c.height - float(c.tables - 1) * (c.height + 60);
        for (int i = 0; i < c.tables; i++) {
            table t;
            const float y = first + float(i) * (c.height + 60);
            t.box = {72, y, 540, y + c.height};
            if (c.rule > 0)
                for (float edge : {t.box.y0, t.box.y1}) t.borders.push_back({72, edge, 540, edge, c.rule});
            page.flow.push_back({flow_kind::table, int(page.tables.size()), 0});
            page.tables.push_back(t);
        }
        const std::vector<placement> at = place_flow(page, page_columns{}, 72, 720, 0);
        ASSERT_EQ(at.size(), size_t(c.tables) + 1);
        float foot = 72 + kSingleLinePitch * 10;
        for (size_t k = 0; k < at.size(); k++) foot += at[k].space_before + at[k].space_after;
        const float room = std::max(2 + c.rule, c.height * 0.02f);  // the most a table surely takes
        foot += float(c.tables) * (c.height + room);
        EXPECT_LE(foot, 720 - slack + 0.5f);
    }
}

// A page whose text ends at the body's foot: the room the bottom margin
// lends under the body holds the foot's slack, so the text stays at its
// heights (a letter's text under its address block crept up by the slack);
// only what the room cannot hold takes the gaps, and with no room they
// give way by it all.
TEST(PlaceFlow, AFullPageKeepsItsGapsWhereTheRoomUnderTheBodyHoldsTheSlack) {
    const struct {
        float lent;    // the room the margin lends under the body
        float shrunk;  // what the gaps give way by, of the slack's 6.5
    } cases[] = {{18, 0}, {4, 2.5f}, {0, 6.5f}};
    const float single = kSingleLinePitch * 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lent);
        // A title, a body of ten lines whose last ends at the foot.
        const page_model page =
            page_of({lines_at(100, 1, 0), ending_short(lines_at(720 - 2.2f - 9 * 14, 10, 14))});
        const std::vector<placement> at = place_flow(page, page_columns{}, 72, 720, c.lent);
        ASSERT_EQ(at.size(), 2u);
        const float title_foot = 72 + at[0].space_before + single;
        EXPECT_NEAR(title_foot + at[1].space_before + 10 * 14, 720 - c.shrunk, 0.6f);
        if (c.shrunk == 0) {
            EXPECT_NEAR(at[0].space_before, 100 - single + 2.2f - 72, 0.5f);  // the title in place
        }
    }
}

// A long table down to the body's foot: the output may set it taller only
// where its cells' text may wrap anew (a line reaching its cell's side,
// text wrapped on the page); a price list's short entries keep their rows,
// so the gap over the table stays as the page has it, while a table whose
// text may wrap takes its growth out of that gap.
TEST(PlaceFlow, ATableGrowsOnlyWhereItsCellsMayWrap) {
    const struct {
        float reach;   // how far each cell's line runs, from its cell's left side
        size_t lines;  // the lines each cell holds
        bool stays;    // the gap over the table stays
    } cases[] = {{40, 1, true}, {227.5f, 1, false}, {40, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.reach << " " << c.lines);
        // A title, then 40 rows of two cells from 140 down to the foot.
        page_model page = page_of({lines_at(100, 1, 0)});
        table t;
        t.box = {72, 140, 528, 720};
        t.col_x = {72, 300, 528};
        for (int r = 0; r <= 40; r++) t.row_y.push_back(140 + 14.5f * float(r));
        for (int r = 0; r < 40; r++)
            for (int k = 0; k < 2; k++) {
                table_cell cell;
                cell.row = r;
                cell.col = k;
                cell.box = {t.col_x[size_t(k)], t.row_y[size_t(r)], t.col_x[size_t(k) + 1],
                            t.row_y[size_t(r) + 1]};
                paragraph p = lines_at(t.row_y[size_t(r)] + 6, c.lines, 4);
                for (text_line& l : p.lines) {
                    l.box.x0 = cell.box.x0;
                    l.box.x1 = cell.box.x0 + c.reach;
                }
                p.box = {cell.box.x0, p.lines[0].box.y0, cell.box.x0 + c.reach, p.lines.back().box.y1};
                cell.paragraphs.push_back(p);
                t.cells.push_back(cell);
            }
        page.tables.push_back(t);
        page.flow.push_back(flow_item{flow_kind::table, 0, 0});
        const std::vector<placement> at = place_flow(page, page_columns{}, 72, 720, 9.6f);
        ASSERT_EQ(at.size(), 2u);
        // (The title holds the gap under it as its space after.)
        const float gap = 140 - (72 + at[0].space_before + kSingleLinePitch * 10);
        const float set = at[0].space_after + at[1].space_before;
        if (c.stays) {
            EXPECT_NEAR(set, gap - kTableAnchorLine, 0.5f);  // (the anchor's line over it)
        } else {
            EXPECT_LT(set, gap - 5);  // 2% of 580, less the room lent, and the slack
        }
    }
}

// A table's rows grow in the output by what their cells need beyond them:
// the writers fit a cell's lines to the room the row leaves beside its
// rules, but no line below its glyphs' size, and an empty cell's mark
// takes a line of its row's height (one left out of a ruled table's
// slivers had counted the default line, and set a tax form's boxes 13
// points high); a table with no text gives the marks the default line.
// What follows the table stands that much lower. That growth is sure, and
// the room the bottom margin lends takes it whole, though it keeps a line
// for the page's last line against what the table may grow by besides.
TEST(PlaceFlow, TableRowsGrowByWhatTheirCellsNeed) {
    // Three rows 9 points high from `top`, of two cells each holding a
    // line of `size` (none: no text), the middle row's second cell empty
    // or not, a half-point rule along each row's bounds or none. A line of text
    // under the table.
    struct rows {
        float size;
        bool empty, ruled;
        float grows;  // what the rows grow by, together
    };
    auto page_with = [](const rows& kind, float top, float baseline) {
        table t;
        t.box = {72, top, 300, top + 27};
        t.col_x = {72, 186, 300};
        t.row_y = {top, top + 9, top + 18, top + 27};
        for (size_t r = 0; r < 3; r++)
            for (size_t c = 0; c < 2; c++) {
                table_cell cell;
                cell.row = int(r);
                cell.col = int(c);
                cell.box = {t.col_x[c], t.row_y[r], t.col_x[c + 1], t.row_y[r + 1]};
                if (kind.size > 0 && !(kind.empty && r == 1 && c == 1)) {
                    paragraph p;
                    p.lines.push_back(make_line(U"text", cell.box.x0 + 2, t.row_y[r] + 7, kind.size));
                    p.box = p.lines[0].box;
                    cell.paragraphs.push_back(p);
                }
                t.cells.push_back(cell);
            }
        if (kind.ruled)
            for (float y : t.row_y) t.borders.push_back({72, y, 300, y, 0.5f, 0});
        page_model page = page_of({lines_at(baseline, 1, 0)});
        page.tables.push_back(t);
        page.flow.insert(page.flow.begin(), flow_item{flow_kind::table, 0, 0});
        return page;
    };
    auto under = [&](const rows& kind) {
        return place_flow(page_with(kind, 100, 170), page_columns{}, 72, 720)[1].space_before;
    };
    const float kept = under({6, false, false, 0});
    const rows cases[] = {
        {6, true, true, 0},            // an empty cell in a ruled row keeps it
        {6, true, false, 0},           // and in a row with no rules
        {12, false, false, 3 * 3.0f},  // each line needs 12, of 9
        {12, true, true, 3 * 3.5f},    // and the rules' half point
        {0, false, false, 3 * 2.5f},   // the default line, 11.5
    };
    for (const rows& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " " << c.empty << " " << c.ruled);
        EXPECT_NEAR(kept - under(c), c.grows, 0.5f);
    }
    // At the page's foot, the line right under the bare table, its box
    // ending at the foot's slack: with no room the table's space gives way
    // by all the growth, 7.5, and by its anchor's two lines less what it
    // may grow by, 1.6; with a room of 18, less than the growth and the
    // line's pitch, only by what the table may grow by besides.
    const float foot = 720 - 0.01f * (720 - 72);
    const page_model full = page_with({0, false, false, 0}, foot - kSingleLinePitch * 10 - 27, foot - 2.2f);
    const float none = place_flow(full, page_columns{}, 72, 720, 0)[0].space_before;
    const float room = place_flow(full, page_columns{}, 72, 720, 18)[0].space_before;
    EXPECT_NEAR(room - none, 3 * 2.5f + 2 * kTableAnchorLine - 0.54f, 1.0f);
}

// Tables down a page, text over, between and under them: the writers set
// each table's anchor as a line of a point over the table and again under
// it, which the spaces leave out, so each table's top stands at its height
// on the page (the second had stood three points low, a bubble sheet's
// letters under their drawn circles).
TEST(PlaceFlow, TablesStandAtTheirHeightsBesideTheirAnchorsLines) {
    // A table of two rows of short entries, which the output sets as tall.
    auto short_table = [](float y0, float y1) {
        table t;
        t.box = {72, y0, 540, y1};
        t.col_x = {72, 540};
        t.row_y = {y0, (y0 + y1) / 2, y1};
        for (int r = 0; r < 2; r++) {
            table_cell cell;
            cell.row = r;
            cell.col = 0;
            cell.box = {72, t.row_y[size_t(r)], 540, t.row_y[size_t(r) + 1]};
            cell.paragraphs.push_back(lines_at(t.row_y[size_t(r)] + 12, 1, 0));
            t.cells.push_back(cell);
        }
        return t;
    };
    for (const bool between : {true, false}) {
        SCOPED_TRACE(between);
        page_model page = between ? page_of({lines_at(100, 1, 0), lines_at(240, 1, 0), lines_at(400, 1, 0)})
                                  : page_of({lines_at(100, 1, 0), lines_at(400, 1, 0)});
        page.tables = {short_table(150, 200), short_table(between ? 280.0f : 220.0f, 330)};
        page.flow.insert(page.flow.begin() + 1, flow_item{flow_kind::table, 0, 0});
        page.flow.insert(page.flow.begin() + (between ? 3 : 2), flow_item{flow_kind::table, 1, 0});
        const std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
        ASSERT_EQ(at.size(), page.flow.size());
        // Down the output: spaces, lines at their pitches, tables between
        // their anchors' lines.
        float y = 72;
        std::vector<float> tops;
        for (size_t k = 0; k < at.size(); k++) {
            y += at[k].space_before;
            if (page.flow[k].kind == flow_kind::table) {
                const rect& box = page.tables[size_t(page.flow[k].index)].box;
                tops.push_back(y + kTableAnchorLine);
                y += kTableAnchorLine + box.height() + kTableAnchorLine;
            } else {
                y += set_pitch(at[k].line_pitch) *
                     float(page.paragraphs[size_t(page.flow[k].index)].lines.size());
            }
            y += at[k].space_after;
        }
        ASSERT_EQ(tops.size(), 2u);
        EXPECT_NEAR(tops[0], 150, 0.5f);
        EXPECT_NEAR(tops[1], between ? 280 : 220, 0.5f);
    }
}

// A speech that runs on under a tall ruled table, then a direction set
// apart under it: what the output may grow the table by comes out of the
// spaces under it, but the white the page sets between the speech's lines
// and over the direction stays (the direction stood on the speech's last
// line). A table of 10 rows may grow by 4 points, more than the white
// between the speech's lines; one of 20 by 8, nearly all of it.
TEST(PlaceFlow, WhiteBetweenParagraphsUnderAGrownTableStays) {
    for (const int rows : {10, 20}) {
        SCOPED_TRACE(rows);
        const int top = 720, foot = top - rows * 20;
        std::string ink = "0.5 w\n";
        if (rows > 0) {
            for (int r = 0; r <= rows; r++)
                ink += "72 " + std::to_string(top - r * 20) + " m 540 " + std::to_string(top - r * 20) +
                       " l S\n";
            for (const int x : {72, 200, 540})
                ink += std::to_string(x) + " " + std::to_string(top) + " m " + std::to_string(x) + " " +
                       std::to_string(foot) + " l S\n";
        }
        auto text = [&](int x, int y, const std::string& s) {
            ink += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
        };
        for (int r = 0; r < rows; r++) {
            text(76, top - r * 20 - 14, "Item " + std::to_string(r + 1));
            text(204, top - r * 20 - 14, "value of the item in row " + std::to_string(r + 1));
        }
        // Lines 14 points apart, the direction 21 under: white of 2.25 and
        // 9.25 between boxes of the 11.75 the lines' pitch is.
        text(72, foot - 11, "The speech runs on under the table for a second line of words and");
        text(72, foot - 25, "ends here on its last line.");
        text(72, foot - 46, "A direction stands apart under it.");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        const std::string dump = dump_of(doc);
        // (The space before the paragraph that opens so, none found -1.)
        auto before = [&](const std::string& opening) {
            std::smatch m;
            if (!std::regex_search(dump, m, std::regex("before ([0-9.]+) after [0-9.]+: \"" + opening)))
                return -1.0f;
            return std::stof(m[1].str());
        };
        EXPECT_NEAR(before("ends here"), 2.25f, 1.0f) << dump;
        EXPECT_NEAR(before("A direction"), 9.25f, 1.0f) << dump;
    }
}

// Two lines 10 points apart right under a table whose rows grow in the
// output (a last row read as lines under its table, its cell's text
// wrapped): the second line stands on the first in the output as on the
// page, whatever the table grew by (that growth had opened a gap of its
// size between them).
TEST(PlaceFlow, ALineOnTheLineBeforeUnderAGrownTableTakesNoSpace) {
    table t;
    t.box = {72, 100, 300, 127};
    t.col_x = {72, 300};
    t.row_y = {100, 109, 118, 127};
    for (size_t r = 0; r < 3; r++) {
        table_cell cell;
        cell.row = int(r);
        cell.box = {72, t.row_y[r], 300, t.row_y[r + 1]};
        paragraph p;
        p.lines.push_back(make_line(U"text", 74, t.row_y[r] + 7, 12));  // needs 12 of the row's 9
        p.box = p.lines[0].box;
        cell.paragraphs.push_back(p);
        t.cells.push_back(cell);
    }
    page_model page = page_of({lines_at(136, 1, 0), lines_at(146, 1, 0)});
    page.tables.push_back(t);
    page.flow.insert(page.flow.begin(), flow_item{flow_kind::table, 0, 0});
    const std::vector<placement> at = place_flow(page, page_columns{}, 72, 720);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[2].space_before, 0, 0.5f);
}

// A table across the page of `rows` rows `height` high from `top`, a cell
// in each holding a line of `size` (wrapped to two lines 10 apart, or not).
table rows_of(float top, int rows, float height, float size, bool wrapped) {
    table t;
    t.box = {72, top, 520, top + float(rows) * height};
    t.col_x = {72, 520};
    for (int r = 0; r <= rows; r++) t.row_y.push_back(top + float(r) * height);
    for (int r = 0; r < rows; r++) {
        table_cell cell;
        cell.row = r;
        cell.box = {72, t.row_y[size_t(r)], 520, t.row_y[size_t(r) + 1]};
        paragraph p = lines_at(t.row_y[size_t(r)] + 7, wrapped ? 2 : 1, 10);
        if (!wrapped) p.lines[0] = make_line(U"text", 74, t.row_y[size_t(r)] + 7, size);
        p.box = p.lines[0].box;
        for (const text_line& l : p.lines) p.box.add(l.box);
        cell.paragraphs.push_back(p);
        t.cells.push_back(cell);
    }
    return t;
}

// Two columns opening under a table whose three rows of 9 points each
// need 12 (a tile row's figures): the output sets the table 9 points
// taller, and each column takes that out of its spaces from its head
// down, as text across the page does. Under a rule floating over their
// heads, their spaces count from the rule, which stands at its place.
TEST(PlaceFlow, ColumnsUnderAGrownTableTakeItsGrowthOutOfTheirSpaces) {
    auto spaces = [](float size, bool rule) {
        paragraph head = in_column(72, 140, 1, 130, 400), under = in_column(72, 170, 3, 130, 400);
        paragraph beside = in_column(320, 140, 1, 130, 400), below = in_column(320, 170, 3, 130, 400);
        head.space_before = beside.space_before = 4;
        page_model page = page_of({head, under, beside, below});
        page.flow[2].column = page.flow[3].column = 1;
        page.tables.push_back(rows_of(100, 3, 9, size, false));
        page.flow.insert(page.flow.begin(), flow_item{flow_kind::table, 0, 0});
        if (rule) {
            page.drawings.emplace_back();
            page.drawings[0].box = {72, 129, 520, 129.5f};
        }
        page.text_box = {72, 90, 520, 400};
        const page_columns zone = two_columns(1, page.flow.size(), 72, 272, 320, 520);
        const std::vector<placement> at = place_flow(page, std::vector<page_columns>{zone}, 72, 720);
        return std::array<float, 2>{at[1].space_before + at[2].space_before,
                                    at[3].space_before + at[4].space_before};
    };
    for (const bool rule : {false, true}) {
        SCOPED_TRACE(rule);
        const std::array<float, 2> kept = spaces(6, rule), grown = spaces(12, rule);
        for (size_t c = 0; c < 2; c++) EXPECT_NEAR(kept[c] - grown[c], rule ? 0 : 9, 0.5f) << c;
    }
}

// A tall table whose cells all wrap may grow by 2% of its height in all:
// what a row of it surely grows by counts within that, so the line under it
// stands as high whether a row surely grows or not (it had stood that much
// higher than the grown table's foot).
TEST(PlaceFlow, WhatATableSurelyGrowsByCountsWithinWhatItMayGrowBy) {
    auto space_under = [](float size) {
        table t = rows_of(100, 20, 20, 10, true);
        const table extra = rows_of(500, 1, 9, size, false);
        t.box.y1 = extra.box.y1;
        t.row_y.push_back(extra.box.y1);
        t.cells.push_back(extra.cells[0]);
        t.cells.back().row = 20;
        page_model page = page_of({lines_at(t.box.y1 + 30, 1, 0)});
        page.tables.push_back(t);
        page.flow.insert(page.flow.begin(), flow_item{flow_kind::table, 0, 0});
        return place_flow(page, page_columns{}, 72, 720)[1].space_before;
    };
    EXPECT_NEAR(space_under(6), space_under(12), 0.5f);
}

}  // namespace

namespace {

// A page taller than the output's largest is scaled whole: its text, its
// drawings and its size alike.
TEST(ScaleDocument, LargePagesShrinkWhole) {
    document_model doc;
    doc.pages.push_back(page_of({lines_at(1000, 2, 20)}));
    doc.pages[0].height = 3168;
    drawing d;
    shape s;
    path_cmd c;
    c.p[0] = 100;
    c.p[1] = 3000;
    s.cmds = {c};
    s.line_width = 2;
    d.shapes = {s};
    d.box = {100, 3000, 100, 3000};
    doc.pages[0].drawings.push_back(d);
    float f = fitting_scale(doc, 1584);
    EXPECT_FLOAT_EQ(f, 0.5f);
    scale_document(doc, f);
    const page_model& p = doc.pages[0];
    EXPECT_FLOAT_EQ(p.height, 1584);
    EXPECT_FLOAT_EQ(p.width, 306);
    EXPECT_FLOAT_EQ(p.paragraphs[0].lines[0].baseline, 500);
    EXPECT_FLOAT_EQ(p.paragraphs[0].lines[0].glyphs[0].size, 5);
    EXPECT_FLOAT_EQ(p.paragraphs[0].line_spacing, 10);
    EXPECT_FLOAT_EQ(p.drawings[0].shapes[0].cmds[0].p[1], 1500);
    EXPECT_FLOAT_EQ(p.drawings[0].shapes[0].line_width, 1);

    document_model small;
    small.pages.push_back(page_of({}));
    EXPECT_EQ(fitting_scale(small, 1584), 1.0f);
}

}  // namespace

TEST(TableBesideText, ATableOnTheRowsOfAnotherBesideItFloats) {
    // Boxed sections of a poster: two tables side by side, each short of
    // the other's rows or wholly on them; tables one under the other, or
    // beside each other on a sliver of their rows only, stay in the flow.
    struct tcase {
        const char* name;
        rect other;
        bool floats;
    };
    const rect own{50, 100, 250, 300};
    const tcase cases[] = {
        {"beside, taller", {270, 100, 470, 500}, true},
        {"beside, lower start", {270, 180, 470, 260}, true},
        {"under", {50, 320, 250, 420}, false},
        {"beside on a sliver", {270, 280, 470, 600}, false},
    };
    for (const tcase& c : cases) {
        page_model page = page_of({});
        for (const rect& r : {own, c.other}) {
            table t;
            t.box = r;
            page.flow.push_back({flow_kind::table, int(page.tables.size()), 0});
            page.tables.push_back(t);
        }
        EXPECT_EQ(table_beside_text(page, page.tables[0]), c.floats) << c.name;
        EXPECT_EQ(table_beside_text(page, page.tables[1]), c.floats) << c.name;
    }
}

// A bill's charges table at the right, beside the notes under its usage
// chart, and its tariff note under it in its column: the note goes on in
// the table as a row across it (in the flow it followed the notes beside,
// lines lower than the page set it). Text that reaches past the table's
// side, stands well under it or has nothing beside it stays in the flow.
TEST(JoinUnderSideTables, TextUnderATableBesideTheTextIsItsLastRow) {
    struct tcase {
        const char* name;
        float x1, baseline, beside_to;  // the note's right end and first baseline; the text beside's foot
        bool joined;
    };
    const tcase cases[] = {
        {"under it, text beside", 540, 218, 260, true},
        {"past its side", 580, 218, 260, false},
        {"well under it", 540, 250, 290, false},
        {"nothing beside", 540, 218, 200, false},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.name);
        auto para = [](std::vector<text_line> lines) {
            paragraph p;
            p.lines = std::move(lines);
            p.box = p.lines[0].box;
            for (const text_line& l : p.lines) p.box.add(l.box);
            return p;
        };
        std::vector<text_line> left;
        for (float y = 110; y <= c.beside_to; y += 12) left.push_back(make_line(U"the chart's notes", 50, y));
        std::vector<text_line> under;
        for (float y = c.baseline; y < c.baseline + 30; y += 12) {
            under.push_back(make_line(U"the tariff note", 300, y));
            under.back().box.x1 = c.x1;
        }
        page_model page = page_of({para(left), para(under)});
        table t;
        t.box = {300, 100, 550, 200};
        t.col_x = {300, 450, 550};
        t.row_y = {100, 150, 200};
        for (int r = 0; r < 2; r++)
            for (int k = 0; k < 2; k++) {
                table_cell cell;
                cell.row = r;
                cell.col = k;
                cell.box = {t.col_x[size_t(k)], t.row_y[size_t(r)], t.col_x[size_t(k) + 1],
                            t.row_y[size_t(r) + 1]};
                t.cells.push_back(cell);
            }
        page.flow.insert(page.flow.begin() + 1, {flow_kind::table, 0, 0});
        page.tables.push_back(t);
        join_under_side_tables(page);
        const table& out = page.tables[0];
        EXPECT_EQ(out.rows(), c.joined ? 3 : 2);
        EXPECT_EQ(page.flow.size(), c.joined ? 2u : 3u);
        if (!c.joined) continue;
        const table_cell& last = out.cells.back();
        EXPECT_EQ(last.row, 2);
        EXPECT_EQ(last.col_span, 2);
        ASSERT_EQ(last.paragraphs.size(), 1u);
        EXPECT_EQ(last.paragraphs[0].lines.size(), 3u);
        EXPECT_FLOAT_EQ(out.box.y1, out.row_y.back());
        EXPECT_GE(out.box.y1, c.baseline + 24);
    }
}

// A table whose cell's text wraps on the page may wrap a line more in the
// output, and the space under it gives that line's growth back; but not
// where the cell has room under its text for the line (a forum's post
// boxes stood higher down the page by what each might have grown by).
TEST(PlaceFlow, ARowWithRoomUnderItsTextKeepsTheGapUnderItsTable) {
    const struct {
        float foot;  // of the first table's one row, its text's foot near 241
        bool kept;   // whether the gap under it stays as the page has it
    } cases[] = {{300, true}, {248, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.foot);
        page_model page;
        page.width = 612;
        page.height = 792;
        table first, second;
        first.box = {72, 100, 540, c.foot};
        first.row_y = {100, c.foot};
        first.col_x = {72, 540};
        table_cell cell;
        cell.box = first.box;
        cell.paragraphs.push_back(lines_at(112, 10, 14));
        first.cells.push_back(cell);
        second.box = {72, c.foot + 20, 540, c.foot + 60};
        page.tables = {first, second};
        page.flow = {flow_item{flow_kind::table, 0, 0}, flow_item{flow_kind::table, 1, 0}};
        const std::vector<placement> at = place_flow(page, page_columns{}, 72, 720, 0);
        ASSERT_EQ(at.size(), 2u);
        // (Less the anchors' lines under the first table and over the second.)
        if (c.kept)
            EXPECT_NEAR(at[1].space_before, 20 - 2 * kTableAnchorLine, 0.5f);
        else
            EXPECT_LT(at[1].space_before, 20 - 2 * kTableAnchorLine - 2);
    }
}
