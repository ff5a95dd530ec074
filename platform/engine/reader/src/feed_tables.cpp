// Tables: a table of the flow as a table record with its cells and border
// lines, or its cells' text as paragraphs.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "feed_feeder.h"

namespace reader {
namespace feed {

namespace {

constexpr unsigned char kNoLine = 6;      // border line type: no line
constexpr unsigned char kSingleLine = 1;  // one line
constexpr unsigned char kDoubleLine = 3;  // two lines

// An office program sets a line of automatic spacing about this many
// times its font's size apart, and grows a row whose text needs more
// height than the row has.
constexpr float kAutoLine = 1.2f;
// The least exact line height, in sizes, that still shows a line whole
// (capitals and descenders take less than the size).
constexpr float kLeastLine = 1.0f;
// What an empty cell's line takes beyond its row, in points: a twip.
constexpr float kRowSlack = 0.05f;

// The height of c's row its text has, in the output's whole points.
float cell_room(const table_cell& c, const reader::table& t) {
    return float(clamp_short(c.box.y1) - clamp_short(c.box.y0)) - rules_room(c, t);
}

// A row keeps the height the page gives it: where the cell's lines at
// their automatic spacing would need more, they get exact heights that
// fit it (space before them given up first), as long as each line keeps
// its glyphs whole; text that needs more grows the row, its lines at the
// least height that keeps them whole.
void fit_cell_lines(Cell& cell, const table_cell& c, const reader::table& t) {
    const auto& built = cell.paragraphs();
    const float room = cell_room(c, t);
    if (built.empty() || built.size() != c.paragraphs.size()) return;
    // The writers keep whole points of space.
    float before = 0, natural = 0, least = 0;
    for (size_t i = 0; i < built.size(); i++) {
        const ParagraphStyle& ps = built[i].style();
        before += std::floor(float(ps.space_before));
        for (const text_line& l : c.paragraphs[i].lines) {
            const float size = tallest_size(l);
            natural += ps.exact_line_spacing ? float(ps.line_spacing) : kAutoLine * size;
            least += kLeastLine * size;
        }
    }
    if (natural <= 0 || before + natural <= room) return;
    // The space before the text gives way first, then the lines; text that
    // needs more than its row grows it by as little as it can.
    const float space = std::max(0.0f, std::min(before, room - least));
    const float share = (room - space) / natural;
    float left = space;
    for (size_t i = 0; i < built.size(); i++) {
        const paragraph& p = c.paragraphs[i];
        ParagraphStyle ps = built[i].style();
        ps.space_before = std::min(std::floor(float(ps.space_before)), std::floor(left));
        left -= float(ps.space_before);
        if (!p.lines.empty()) {
            float size = 0;
            for (const text_line& l : p.lines) size = std::max(size, tallest_size(l));
            const float line = ps.exact_line_spacing ? float(ps.line_spacing) : kAutoLine * size;
            ps.line_spacing = std::floor(std::max(kLeastLine * size, line * share) * 4) / 4;
            ps.exact_line_spacing = true;
        }
        const_cast<Paragraph&>(built[i]).set_style(ps);
    }
}

// Lines within this many degrees of a quarter turn are turned by it.
constexpr int kTurnSlack = 10;
// The white on either side of a cell's turned text differs by at most this
// many points, or this share of the cell, where the text stands centred.
constexpr float kCentredSlack = 2.0f;
constexpr float kCentredShare = 0.1f;

// The quarter turn every line of c's text is set at, in degrees clockwise
// (90 reads down the page, 270 up it); 0 where a line is level (as a
// table turned on its page sets its lines in its own frame) or the cell
// holds no text.
int cell_turn(const table_cell& c) {
    int turn = 0;
    for (const paragraph& p : c.paragraphs)
        for (const text_line& l : p.lines) {
            if (l.glyphs.empty()) continue;
            if (l.horizontal) return 0;
            int t = 0;
            for (int q : {90, 270})
                if (std::abs(int(l.rotation) - q) <= kTurnSlack) t = q;
            if (t == 0 || (turn != 0 && t != turn)) return 0;
            turn = t;
        }
    return turn;
}

// Where text stands between white `a` before it and `b` after it in a
// span: 0 at its start, 1 in the middle, 2 at its end.
unsigned char side_of(float a, float b, float span) {
    if (std::fabs(a - b) <= std::max(kCentredSlack, kCentredShare * span)) return 1;
    return a < b ? 0 : 2;
}

// Text turned up or down a cell (a timetable's stop names over its narrow
// columns) is set turned in it: set level, it wrapped at the cell's width a
// few letters a line and grew its row past the page. Its lines run along
// the cell's height, so where they stand along it is their alignment and
// where across it the cell's placement (the letters' tops face the left
// side for text read upwards, the right for text read down); indents and
// space before measured across the page mean nothing turned.
void turn_cell_text(Cell& cell, const table_cell& c, int turn) {
    rect ink;
    bool any = false;
    for (const paragraph& p : c.paragraphs)
        for (const text_line& l : p.lines) {
            if (l.glyphs.empty()) continue;
            if (any)
                ink.add(l.box);
            else
                ink = l.box;
            any = true;
        }
    if (!any) return;
    const bool up = turn == 270;
    cell.vertical = up ? kBottomToTop : kTopToBottom;
    const float start = up ? c.box.y1 - ink.y1 : ink.y0 - c.box.y0;
    const float end = up ? ink.y0 - c.box.y0 : c.box.y1 - ink.y1;
    const float head = up ? ink.x0 - c.box.x0 : c.box.x1 - ink.x1;
    const float foot = up ? c.box.x1 - ink.x1 : ink.x0 - c.box.x0;
    cell.placement = side_of(head, foot, c.box.width());
    constexpr uint8_t kAlong[3] = {c_para::kLeft, c_para::kCentre, c_para::kRight};
    const uint8_t justification = kAlong[side_of(start, end, c.box.height())];
    for (const Paragraph& built : cell.paragraphs()) {
        ParagraphStyle ps = built.style();
        ps.left = ps.right = ps.indent = 0;
        ps.space_before = ps.space_after = 0;
        ps.justification = justification;
        const_cast<Paragraph&>(built).set_style(ps);
    }
}

// The first glyph of each row's text, or of the table's for a row that
// holds none (null where the table has no text): what an empty cell of the
// row takes its size from.
std::vector<const glyph*> row_glyphs(const reader::table& t) {
    int rows = 0;
    for (const table_cell& c : t.cells) rows = std::max(rows, c.row + 1);
    std::vector<const glyph*> first(size_t(rows), nullptr);
    const glyph* any = nullptr;
    for (const table_cell& c : t.cells)
        for (const paragraph& p : c.paragraphs)
            for (const text_line& l : p.lines)
                for (const glyph& g : l.glyphs) {
                    if (g.c == U' ' || g.size <= 0) continue;
                    if (c.row >= 0 && size_t(c.row) < first.size() && !first[size_t(c.row)])
                        first[size_t(c.row)] = &g;
                    if (!any) any = &g;
                    break;
                }
    for (const glyph*& g : first)
        if (!g) g = any;
    return first;
}

// Whether a rule that covers a side of c only in part covers the whole
// of another cell's side along the same line, within c's.
bool shorter_neighbour_ruled(const reader::table& t, const table_cell& c, const segment& rule,
                             bool horizontal, float pos, float a, float b) {
    constexpr float kTol = 2.0f;  // points a rule's end and a side's differ by and still meet
    const float lo = horizontal ? std::min(rule.x0, rule.x1) : std::min(rule.y0, rule.y1);
    const float hi = horizontal ? std::max(rule.x0, rule.x1) : std::max(rule.y0, rule.y1);
    if (lo <= a + kTol && hi >= b - kTol) return false;
    return std::any_of(t.cells.begin(), t.cells.end(), [&](const table_cell& o) {
        if (&o == &c) return false;
        const rect& r = o.box;
        const bool along = horizontal ? std::fabs(r.y0 - pos) <= kTol || std::fabs(r.y1 - pos) <= kTol
                                      : std::fabs(r.x0 - pos) <= kTol || std::fabs(r.x1 - pos) <= kTol;
        const float oa = horizontal ? r.x0 : r.y0, ob = horizontal ? r.x1 : r.y1;
        return along && oa >= a - kTol && ob <= b + kTol && ob - oa < b - a - kTol && lo <= oa + kTol &&
               hi >= ob - kTol;
    });
}

// The notes marked in each paragraph of cell `ci` of the page's table
// `index`.
std::vector<std::vector<const note*>> cell_notes(const std::vector<note>& notes, int index, size_t ci,
                                                 const table_cell& c) {
    std::vector<std::vector<const note*>> out(c.paragraphs.size());
    for (const note& n : notes)
        if (n.table == index && index >= 0 && n.cell == int(ci) && n.paragraph >= 0 &&
            size_t(n.paragraph) < out.size())
            out[size_t(n.paragraph)].push_back(&n);
    return out;
}

}  // namespace

// An empty cell still holds a paragraph mark, which an office program sets
// at its default size and automatic spacing, taller than a row of small
// text: it takes the row's face and size, and a line of the row's height.
// That line is a twip more than the row, so that the row's height is its
// text's: LibreOffice breaks a long table whose rows all stand at their
// least height too early, leaving a quarter of the page empty.
void feeder::empty_cell(Cell& cell, const table_cell& c, const reader::table& t, const glyph* g) {
    if (!g) return;
    const RunStyle text = style_of(*g);
    RunStyle mark;
    mark.font = text.font;
    mark.size = text.size;
    const float room = cell_room(c, t);
    ParagraphStyle ps;
    ps.line_spacing = std::max(1.0f, room) + kRowSlack;
    ps.exact_line_spacing = true;
    cell.add_paragraph(ps).add_run("", mark);
}

void feeder::flow_table(page_state& st, size_t k) {
    // A placed page asked for its tables (a spreadsheet)
    // keeps them as tables in the flow, each at its height;
    // otherwise their cells stand in text boxes with the
    // lines and fills drawn behind them.
    const reader::table& t = st.page.tables[size_t(st.page.flow[k].index)];
    const bool kept = keeps_table(t);
    if (opt_.text && st.anchor && !kept && opt_.drawings) {
        const drawing lines = table_drawing(t);
        if (!lines.shapes.empty()) graphic(*st.anchor, lines);
    }
    if (!opt_.text || (opt_.positioned && !kept)) return;
    if (!opt_.tables) {
        cells_as_paragraphs(st.area, t, st.page.notes, st.page.flow[k].index);
        return;
    }
    // The writers indent a table by its anchor paragraph's
    // first line: the table's left edge from the margin.
    Page& area = st.area;
    ParagraphStyle ps;
    ps.left = std::max(0.0f, t.box.x0 - st.column_left);
    ps.indent = ps.left;
    ps.space_before = std::round(st.places[k].space_before * 2) / 2;
    if (kept) {
        ps.space_before = std::round(std::max(0.0f, t.box.y0 - st.placed_y) * 2) / 2;
        st.placed_y += ps.space_before + t.box.height();
    } else {
        // The writers set the anchor's properties before
        // the table and again after it: its space goes
        // under the paragraph before instead, and the
        // anchor takes a line of a point, not a line of
        // text (a table heading the page too).
        if (k > 0 && !area.paragraphs().empty()) {
            Paragraph& before = const_cast<Paragraph&>(area.paragraphs().back());
            // Under a line that holds a picture an office program counts
            // that space twice: a line of its height holds it instead.
            // So it does for a table that opens a column: the paragraph
            // before stands at the foot of the column before.
            const auto& pieces = before.pieces();
            const bool picture = std::any_of(pieces.begin(), pieces.end(), [](const Paragraph::Piece& p) {
                return p.kind == Paragraph::Piece::kObject && p.object.code == c_object::kInlinePicture;
            });
            // The anchor of a table right above is set after that table
            // as well as before it: space under it would open above that
            // table too.
            const bool under_table = std::any_of(pieces.begin(), pieces.end(), [](const Paragraph::Piece& p) {
                return p.kind == Paragraph::Piece::kTable;
            });
            const bool opens_column = column_break_due_;
            // (The space leaves out the anchors' lines: place_flow took
            // them out. Less than a point between two tables is dropped.)
            if ((picture || under_table || opens_column) && ps.space_before >= 1) {
                ParagraphStyle gap;
                gap.left = ps.left;
                gap.indent = ps.left;
                gap.line_spacing = ps.space_before;
                gap.exact_line_spacing = true;
                Paragraph& line = area.add_paragraph(gap);
                if (opens_column) open_section(line);
            } else if (!under_table) {
                ParagraphStyle prev = before.style();
                prev.space_after += ps.space_before;
                before.set_style(prev);
            }
            ps.space_before = 0;
        }
        ps.line_spacing = kTableAnchorLine;
        ps.exact_line_spacing = true;
    }
    Paragraph& para = area.add_paragraph(ps);
    open_section(para);
    // A panel beside the text floats at its place: the text runs on
    // beside it, as on the page. Not one whose cells mark a note: the
    // writers set a floating table in a frame, where a note cannot stand
    // and its text would be lost.
    const int index = st.page.flow[k].index;
    const bool noted = std::any_of(st.page.notes.begin(), st.page.notes.end(),
                                   [&](const note& n) { return n.table >= 0 && n.table == index; });
    table(para, t, !kept && !in_zone_ && !noted && table_beside_text(st.page, t), &st.page.notes, index);
}

void feeder::table(Paragraph& para, const reader::table& t, bool floating, const std::vector<note>* notes,
                   int index) {
    Table& tb = para.add_table(clamp_short(t.box.x0), clamp_short(t.box.y0));
    tb.set_floating(floating);
    const std::vector<const glyph*> marks = row_glyphs(t);
    for (size_t ci = 0; ci < t.cells.size(); ci++) {
        const table_cell& c = t.cells[ci];
        Cell& cell = tb.add_cell(clamp_short(c.box.y0), clamp_short(c.box.x0), clamp_short(c.box.y1),
                                 clamp_short(c.box.x1));
        if (c.background != 0xFFFFFFFF) cell.background_rgb = c.background;
        cell_width_ = float(clamp_short(c.box.x1) - clamp_short(c.box.x0));
        cell.placement = c.placement;
        // (From the cell's top as the output has it, in whole points.)
        std::vector<placement> at = place_cell(c.paragraphs, float(clamp_short(c.box.y0)));
        // Text set in the middle or at the foot of its row takes its place
        // from the row, not from space over it.
        if (c.placement != 0)
            for (placement& p : at)
                if (p.line_pitch > 0) {
                    p.space_before = 0;
                    break;
                }
        listed_paragraphs(cell, c.paragraphs, at,
                          notes ? cell_notes(*notes, index, ci, c) : std::vector<std::vector<const note*>>{});
        if (c.paragraphs.empty())
            empty_cell(cell, c, t,
                       c.row >= 0 && size_t(c.row) < marks.size() ? marks[size_t(c.row)] : nullptr);
        cell_width_ = 0;
        if (const int turn = cell_turn(c))
            turn_cell_text(cell, c, turn);
        else
            fit_cell_lines(cell, c, t);
    }
    // The model matches border lines to cell sides by their exact end
    // points: one line per drawn side, in the cells' own coordinates.
    std::set<std::array<short, 4>> done;
    for (const table_cell& c : t.cells) {
        short top = clamp_short(c.box.y0), left = clamp_short(c.box.x0);
        short bottom = clamp_short(c.box.y1), right = clamp_short(c.box.x1);
        struct side {
            bool horizontal;
            float pos, a, b;
            short x1, y1, x2, y2;
        } sides[4] = {
            {true, c.box.y0, c.box.x0, c.box.x1, left, top, right, top},
            {false, c.box.x0, c.box.y0, c.box.y1, left, top, left, bottom},
            {true, c.box.y1, c.box.x0, c.box.x1, left, bottom, right, bottom},
            {false, c.box.x1, c.box.y0, c.box.y1, right, top, right, bottom},
        };
        for (const side& sd : sides) {
            const segment* rule = rule_along(t, sd.horizontal, sd.pos, sd.a, sd.b);
            if (!done.insert({sd.x1, sd.y1, sd.x2, sd.y2}).second) continue;
            // A rule along only a shorter neighbour's side (a box's frame
            // over the cell under it, the text beside a floated box running
            // on under the box) is that neighbour's: drawn along the whole
            // of this side, it would run on past the box.
            if (rule && shorter_neighbour_ruled(t, c, *rule, sd.horizontal, sd.pos, sd.a, sd.b))
                rule = nullptr;
            // A side without a drawn rule says so: the model draws a
            // side it has no border line for.
            if (!rule) {
                tb.add_border(sd.x1, sd.y1, sd.x2, sd.y2, kNoLine, 0);
                continue;
            }
            // Whole points and hundredths, so that a hairline stays thin.
            const long centi = std::max(1L, std::min(1200L, std::lround(rule->width * 100.0)));
            // A dashed or dotted rule keeps its dashes: the border's line
            // types take the pen styles' codes.
            const unsigned char type = rule->doubled     ? kDoubleLine
                                       : rule->dash != 0 ? static_cast<unsigned char>(rule->dash)
                                                         : kSingleLine;
            tb.add_border(sd.x1, sd.y1, sd.x2, sd.y2, type, static_cast<unsigned char>(centi / 100),
                          rule->rgb, static_cast<unsigned char>(centi % 100));
        }
    }
}

void feeder::cells_as_paragraphs(Area& area, const reader::table& t, const std::vector<note>& notes,
                                 int index) {
    std::vector<const table_cell*> cells;
    for (const table_cell& c : t.cells) cells.push_back(&c);
    std::stable_sort(cells.begin(), cells.end(), [](const table_cell* a, const table_cell* b) {
        return a->row != b->row ? a->row < b->row : a->col < b->col;
    });
    for (const table_cell* c : cells) {
        const std::vector<std::vector<const note*>> marked =
            cell_notes(notes, index, size_t(c - t.cells.data()), *c);
        for (size_t k = 0; k < c->paragraphs.size(); k++)
            text_paragraph(area, c->paragraphs[k], false, {}, marked[k]);
    }
}

}  // namespace feed
}  // namespace reader
