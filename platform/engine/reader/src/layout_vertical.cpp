// Vertical placement of a page's flow in the output: spaces and pitches
// that put each line at its height on the page.
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "reader/layout.h"

namespace reader {

namespace {

// A line set at an exact pitch sits on the foot of its line box: its
// baseline stands this share of the size above the box's bottom.
constexpr float kDescent = 0.22f;
// Share of the lower picture's height two pictures side by side share, at
// least, to stand in one row.
constexpr float kPictureRowShare = 0.5f;
// Room kept free at the page's foot, as a share of the body's height: the
// output's rounding and its own table padding must not push the last line
// onto a page of its own.
constexpr float kFootSlack = 0.01f;
// A table set in the output comes out this much taller than on the page:
// its cells fit their lines to the rows, but text that needs more than its
// row (lines wrapped anew in the output's fonts) still grows it.
constexpr float kTableGrowth = 1.02f;
// The line an empty cell's paragraph mark takes in the output (the
// writers' default text, ten points): a row shorter than it grows to it.
constexpr float kEmptyCellLine = 11.5f;
// The output's fonts may set a line this much wider than the page's own
// (a substitute's metrics): a full paragraph then wraps a line more.
constexpr float kWrapGrowth = 0.01f;

// A one-line paragraph whose baseline stands closer under the line before
// it than a line's pitch (a formula's row: a numerator, the row under a
// fraction's bar, a limit) keeps the step between the two baselines, in
// the lines' sizes, when it is at least this share of its size; so does
// its pitch.
constexpr float kLeastRowStep = 0.4f;
// Share of its size a row's piece stands off the row's baseline, at least,
// to count as on a baseline of its own; glyphs such a piece holds, at
// least, and the gap, in sizes, that parts two pieces.
constexpr float kOffBaseline = 0.25f;
constexpr size_t kPieceGlyphs = 8;
constexpr float kPieceGap = 1.0f;
// Share of the size the feet of a piece's glyphs may differ by to stand
// level.
constexpr float kLevelFeet = 0.05f;

// The least exact pitch, in sizes, of a cell's line or of an entry's in a
// column: capitals and descenders still show whole.
constexpr float kLeastCellLine = 1.0f;

// Share of their size the lines of a run of entries (an index's) may
// differ by.
constexpr float kSameSize = 0.1f;

// How far, in sizes, the later lines of an entry that turns over stand in
// deeper than its first.
constexpr float kTurnIndent = 0.5f;

// A tall mark (tall_marks) is at most this many glyphs, beside at least
// this many lines.
constexpr size_t kMarkGlyphs = 2;
constexpr size_t kMarkBeside = 2;
// Points a footnote may reach past the gap it stands in.
constexpr float kNoteSlack = 2.0f;
// Points the output's separator over its footnotes takes: a line of its
// default size, more than the short rule a page's own notes stand under.
constexpr float kNoteSeparator = 12.0f;
// A paragraph whose column spans this share of the page's text reads as
// across the page, not in a column (as the zones count it).
constexpr float kClosingAcross = 0.75f;
// A drawing at least this many lines high is a figure, and text whose
// first line stands within this many lines under it is under it.
constexpr float kFigureLines = 2;
constexpr float kFigureReach = 2;
// Points a figure's caption may reach up over its foot, or down past the
// top of the text under it.
constexpr float kFigureSlack = 2;
// Lines of the flow on a table's rows, clear of it across, that make it a
// panel beside the text (each overlapping the rows by this share of its
// height, at least).
constexpr size_t kBesideLines = 2;
constexpr float kBesideShare = 0.5f;
// A drawing at most this high (points) is a rule.
constexpr float kRuleHeight = 3;

// A drawing is a picture's frame where the picture covers this share of
// it at least, each side of the picture within this many points of the
// drawing's or inside it.
constexpr float kFrameShare = 0.8f;
constexpr float kFrameSlack = 3;

// A floating picture or drawing whose foot is at most this far (points)
// under the top of the first line of text beside it stands over that text.
constexpr float kOverSlack = 1;

// What the output keeps of a space: the feed gives half points and the
// document's record whole ones, so a fraction of less than three quarters
// is given up.
float kept_space(float space) { return std::floor(space + 0.25f); }

// Whether a picture or a drawing floats over the paragraph, its foot
// between the line before at `foot` and the paragraph's first line (a
// figure over its caption, a rule over a label), or a shape of a drawing
// does (a sidebar's ground drawn with the rules under its headings).
bool under_float(const page_model& page, const paragraph& p, float foot) {
    const float top = p.lines[0].box.y0 + kOverSlack;
    auto over = [&](const rect& b) {
        return b.y1 > foot && b.y1 <= top && b.x0 < p.box.x1 && b.x1 > p.box.x0;
    };
    return std::any_of(page.pictures.begin(), page.pictures.end(),
                       [&](const picture& c) { return over(c.box); }) ||
           std::any_of(page.drawings.begin(), page.drawings.end(), [&](const drawing& d) {
               return !d.highlight &&
                      (over(d.box) || std::any_of(d.shapes.begin(), d.shapes.end(),
                                                  [&](const shape& s) { return over(s.box); }));
           });
}

// A row's pieces across it (runs of glyphs a wide gap parts), each with
// its own baseline where the page sets it well off the row's: estimated
// from its glyphs' feet where nearly all stand level (boxes the font's
// height each, not the glyph's: a formula's big operators and a face's
// descenders tell no baseline); a raised or lowered glyph (an index, a
// note's mark) the output sets raised or lowered as well, and counts for
// none.
struct row_piece {
    float x0, x1, baseline;
};
std::vector<row_piece> row_pieces(const text_line& l, float size) {
    std::vector<row_piece> out;
    std::vector<float> feet;
    float x0 = 0, x1 = -1e30f;
    auto close = [&] {
        float base = l.baseline;
        if (feet.size() >= kPieceGlyphs) {
            std::nth_element(feet.begin(), feet.begin() + long(feet.size() / 2), feet.end());
            const float own = feet[feet.size() / 2];
            const size_t level = size_t(std::count_if(
                feet.begin(), feet.end(), [&](float f) { return std::fabs(f - own) <= kLevelFeet * size; }));
            if (std::fabs(own - l.baseline) > kOffBaseline * size && level >= feet.size() * 3 / 4) base = own;
        }
        if (x1 > x0) out.push_back({x0, x1, base});
        feet.clear();
    };
    for (const glyph& g : l.glyphs) {
        if (g.c == U' ' || g.c == U'\t') continue;  // (a space may span the gap)
        if (g.box.x0 - x1 > kPieceGap * std::max(1.0f, g.size)) {
            close();
            x0 = g.box.x0;
        }
        x1 = std::max(x1, g.box.x1);
        if (g.shift == 0) feet.push_back(g.box.y1 - kDescent * std::max(1.0f, g.size));
    }
    close();
    return out;
}

// The step between the baselines of two rows (`upper` over `lower`) that
// the output must keep to set them clear of one another: a row's pieces
// stand on its baseline there, also those the page sets well higher or
// lower (a letterhead's address lines beside its larger name), so the
// step between two pieces one over the other counts too.
float row_step(const text_line& upper, const text_line& lower, float size) {
    float step = lower.baseline - upper.baseline;
    const std::vector<row_piece> below = row_pieces(lower, size);
    for (const row_piece& a : row_pieces(upper, size))
        for (const row_piece& b : below)
            if (a.x0 < b.x1 && a.x1 > b.x0) step = std::max(step, b.baseline - a.baseline);
    return step;
}

// The largest glyph size of a paragraph (the pitch must hold it).
float largest_size(const paragraph& p) {
    float s = 0;
    for (const text_line& l : p.lines) s = std::max(s, l.size());
    return s > 0 ? s : 10.0f;
}

float pitch_of(const paragraph& p) {
    float size = largest_size(p);
    if (p.lines.size() > 1 && p.line_spacing > 0.8f * size) return p.line_spacing;
    return kSingleLinePitch * size;
}

// Whether flow item k is a paragraph of one line of the given size.
bool one_line_of(const page_model& page, size_t k, float size) {
    if (k >= page.flow.size() || page.flow[k].kind != flow_kind::paragraph) return false;
    const paragraph& p = page.paragraphs[size_t(page.flow[k].index)];
    return p.lines.size() == 1 && std::fabs(std::max(1.0f, p.lines[0].size()) - size) <= kSameSize * size;
}

// Whether the entries of a zone of columns may wrap in the output's fonts:
// one of them, of the given size, turns over on the page (an index's long
// entry, its later lines set in deeper than its first). Their column keeps
// the slack of the single-line pitch, which takes the lines such entries
// turn over by in the output.
bool entries_turn_over(const page_model& page, const page_columns& zone, float size) {
    const size_t end = std::min(zone.last, page.flow.size());
    for (size_t j = zone.first; j < end; j++) {
        if (page.flow[j].kind != flow_kind::paragraph) continue;
        const paragraph& p = page.paragraphs[size_t(page.flow[j].index)];
        if (p.lines.size() < 2 || std::fabs(std::max(1.0f, p.lines[0].size()) - size) > kSameSize * size)
            continue;
        if (p.lines[1].box.x0 - p.lines[0].box.x0 >= kTurnIndent * size) return true;
    }
    return false;
}

// Whether the output may wrap a paragraph one line more than the page: its
// last line has too little room left to take what its fuller lines may
// grow by in the output's fonts.
// Ragged lines that, grown so, all still end short of where the output
// breaks them, each keep their words: nothing is carried down.
bool may_wrap_more(const paragraph& p) {
    if (p.lines.size() < 2) return false;
    float total = 0, widest = 0;
    for (const text_line& l : p.lines) {
        total += l.box.width();
        widest = std::max(widest, l.box.width());
    }
    if (p.lines.back().box.width() + kWrapGrowth * (total - p.lines.back().box.width()) <= widest)
        return false;
    if (p.alignment != align::left || p.column.empty()) return true;
    const float edge = std::min(p.column.x1, p.box.x1 + kLineEndRoom * std::max(1.0f, p.lines[0].size()));
    return std::any_of(p.lines.begin(), p.lines.end(), [&](const text_line& l) {
        return !l.horizontal || l.box.x0 + (1 + kWrapGrowth) * l.box.width() > edge;
    });
}

// What a table set in the flow surely adds to its height in the output:
// its anchor's two lines, and the width of the rule under its last row,
// which the output draws under the row's height, not over it.
float table_room(const table& t) {
    float rule = 0;
    for (const segment& s : t.borders)
        if (s.horizontal() && std::fabs(s.y0 - t.box.y1) <= 1) rule = std::max(rule, s.width);
    return 2 * kTableAnchorLine + rule;
}

// What a table's rows surely grow by in the output: the writers fit a
// cell's lines to the room its row leaves beside the rules, down to each
// line at its tallest glyph's size, and text that needs more grows the
// row (a wrapped label's line, cut into a row thinner than it). An empty
// cell's mark takes a line of its row's height, except in a table with no
// text to take a size from: there it takes the writers' default line, and
// a row shorter than that grows to it.
// A cell's height the writers set its text in and the height they set it
// at: its spaces and pitches as placed, then fitted; text that fits them
// keeps them.
std::pair<float, float> cell_room_and_text(const table_cell& c, const table& t) {
    const std::vector<placement> at = place_cell(c.paragraphs, c.box.y0);
    float natural = 0;
    for (size_t i = 0; i < c.paragraphs.size(); i++)
        natural += (c.placement != 0 && i == 0 ? 0.0f : std::floor(at[i].space_before)) +
                   set_pitch(at[i].line_pitch) * float(c.paragraphs[i].lines.size());
    // (A row with no rule along it takes no room for rules: what the
    // writers keep for them there is slack.)
    const bool ruled = rule_along(t, true, c.box.y0, c.box.x0, c.box.x1) ||
                       rule_along(t, true, c.box.y1, c.box.x0, c.box.x1);
    const float room = std::round(c.box.y1) - std::round(c.box.y0) - (ruled ? rules_room(c, t) : 0.0f);
    return {room, natural};
}

float rows_growth(const table& t) {
    const int rows = t.rows();
    if (rows <= 0) return 0;
    const bool text = std::any_of(t.cells.begin(), t.cells.end(), [](const table_cell& c) {
        return std::any_of(c.paragraphs.begin(), c.paragraphs.end(), [](const paragraph& p) {
            return std::any_of(p.lines.begin(), p.lines.end(), [](const text_line& l) {
                return std::any_of(l.glyphs.begin(), l.glyphs.end(),
                                   [](const glyph& g) { return g.c != U' ' && g.size > 0; });
            });
        });
    });
    std::vector<float> grows(size_t(rows), 0.0f);
    for (const table_cell& c : t.cells) {
        if (c.row < 0 || c.row >= rows || c.row_span != 1) continue;
        float need = 0, room = 0;
        if (!text) {
            need = kEmptyCellLine;
            room = t.row_y[size_t(c.row) + 1] - t.row_y[size_t(c.row)];
        } else {
            float natural = 0;
            std::tie(room, natural) = cell_room_and_text(c, t);
            if (natural <= room) continue;
            for (const paragraph& p : c.paragraphs) {
                float size = 0;
                for (const text_line& l : p.lines) size = std::max(size, tallest_size(l));
                need += float(p.lines.size()) * std::floor(kLeastCellLine * size * 4) / 4;
            }
        }
        grows[size_t(c.row)] = std::max(grows[size_t(c.row)], need - room);
    }
    float grown = 0;
    for (float g : grows) grown += g;
    return grown;
}

// What a table's rows may grow by in the output: a line for each row with
// a cell whose text may wrap anew there, text wrapped on the page or a
// line that comes within the output's wider setting of its cell's side.
// Rows of short entries (a price list's, a timetable's) keep their
// heights, and so does a row whose cell has room under its text for the
// line (a forum's post boxes, their text well clear of their feet, stood
// higher down the page by what each box might have grown by). (Of a
// table with no rows known, any row may.)
float wrap_rows_growth(const table& t) {
    const int rows = t.rows();
    if (rows <= 0) return t.box.height();
    std::vector<float> line(size_t(rows), 0.0f);
    for (const table_cell& c : t.cells) {
        if (c.row < 0 || c.row >= rows) continue;
        float free = -1;  // the room under the cell's text, once asked
        for (const paragraph& p : c.paragraphs) {
            if (p.lines.empty()) continue;
            const text_line& l = p.lines[0];
            // (The line may run on from the side it keeps to the cell's other.)
            const float room =
                c.box.width() - std::max(0.0f, std::min(l.box.x0 - c.box.x0, c.box.x1 - l.box.x1));
            if (p.lines.size() > 1 || l.box.width() * (1 + kWrapGrowth) >= room) {
                if (free < 0) {
                    const auto [height, text] = cell_room_and_text(c, t);
                    free = std::max(0.0f, height - text);
                }
                line[size_t(c.row)] = std::max(line[size_t(c.row)], pitch_of(p) - free);
            }
        }
    }
    float grows = 0;
    for (float l : line) grows += l;
    return grows;
}

// The height the page's footnotes standing between page y `from` and `to`
// take there (those side by side counted once), with the spaces the output
// keeps between them.
float notes_between(const page_model& page, float from, float to) {
    std::vector<std::array<float, 3>> spans;  // top, foot, space before
    for (const note& n : page.notes) {
        if (n.endnote) continue;
        for (const paragraph& p : n.text)
            if (!p.box.empty() && p.box.y0 >= from - kNoteSlack && p.box.y1 <= to + kNoteSlack)
                spans.push_back({p.box.y0, p.box.y1, p.space_before});
    }
    std::sort(spans.begin(), spans.end());
    float height = 0, reach = -1e9f;
    for (const auto& [y0, y1, before] : spans) {
        if (reach > -1e8f && y0 > reach) height += std::min(y0 - reach, std::max(0.0f, before));
        height += std::max(0.0f, y1 - std::max(y0, reach));
        reach = std::max(reach, y1);
    }
    return height;
}

// The height from the first to the last of the page's footnotes standing
// under page y `from` (the notes the output sets at its page's foot).
float notes_under(const page_model& page, float from) {
    float top = 1e9f, bottom = -1e9f;
    for (const note& n : page.notes) {
        if (n.endnote) continue;
        for (const paragraph& p : n.text)
            if (!p.box.empty() && p.box.y0 >= from - kNoteSlack) {
                top = std::min(top, p.box.y0);
                bottom = std::max(bottom, p.box.y1);
            }
    }
    return bottom > top ? bottom - top : 0;
}

// Whether a paragraph of a zone closes it, across the page under its
// columns (a page number) rather than in one of them.
bool closes_zone(const page_model& page, const paragraph& p) {
    const float across = kClosingAcross * (page.text_box.empty() ? page.width : page.text_box.width());
    return !p.in_column || (p.column.empty() ? p.box : p.column).width() >= across;
}

// A rule that borders a column's paragraph spans at least this share of
// the column, and reaches at most this share of the gap past its sides.
constexpr float kBorderSpan = 0.85f;
constexpr float kBorderOverhang = 0.5f;
// Points a bordered paragraph's lines may reach past the rule's ends.
constexpr float kBorderSlack = 1.5f;
// Share of the text's size a heading's line is larger by, at least.
constexpr float kHeadingLarger = 0.2f;
// The most room (points) a border keeps from its text.
constexpr int kBorderSpacing = 31;

// The rules across a column's measure of a zone (over and under a pull
// quote, under a heading), each set as a border of the paragraph next to
// it in that column: the nearer of the one over it and the one under it,
// within a line of it. The output wraps a column's lines in its own fonts,
// so its text moves up or down the column where a drawing would stay at
// its page place and cross the lines. A rule of several shapes, a dashed
// or shaded one, or one a side of the paragraph holds already, floats as
// before. On a page of one column the same holds for a rule across its
// text right under a heading that starts at its left end, set larger than
// the text under the rule; other rules there (a footer's top rule between
// lines of one size) float, rising with the text under them, and so do
// rules across a page of columns.
void column_rules(const page_model& page, const std::vector<page_columns>& zones,
                  std::vector<placement>& out) {
    for (size_t k = 0; k < page.flow.size(); k++) {
        const flow_item& f = page.flow[k];
        if (f.kind != flow_kind::drawing || f.index < 0 || size_t(f.index) >= page.drawings.size()) continue;
        const page_columns* zone = zone_holding(zones, k);
        if (zone && (zone->lefts.size() < 2 || zone->lefts.size() != zone->rights.size())) continue;
        if (!zone && (!zones.empty() || page.text_box.empty())) continue;
        const drawing& d = page.drawings[size_t(f.index)];
        if (d.behind || d.highlight || d.box.empty() || d.box.height() > kRuleHeight || d.shapes.size() != 1)
            continue;
        const shape& sh = d.shapes[0];
        if (sh.tag || sh.highlight || sh.gradient != 0 || sh.dash != 0 || sh.alpha < 1) continue;
        if (!sh.fill && !(sh.stroke && sh.line_width > 0)) continue;
        // On a page of one column the measure is its text's.
        size_t c = 0;
        if (zone)
            for (size_t i = 0; i < zone->lefts.size(); i++)
                if (i == 0 || zone->lefts[i] <= d.box.cx()) c = i;
        const float x0 = zone ? zone->lefts[c] : page.text_box.x0,
                    x1 = zone ? zone->rights[c] : page.text_box.x1;
        const float reach = kBorderOverhang * std::max(zone ? zone->gap : 0.0f, 2.0f);
        if (x1 <= x0 || d.box.x0 < x0 - reach || d.box.x1 > x1 + reach ||
            std::min(d.box.x1, x1) - std::max(d.box.x0, x0) < kBorderSpan * (x1 - x0))
            continue;
        // The paragraphs of that column just over and just under it, the
        // nearer of them by their glyphs' feet and tops.
        size_t above = page.flow.size(), below = page.flow.size();
        float over_gap = 1e9f, under_gap = 1e9f;
        for (size_t j = zone ? zone->first : 0;
             j < (zone ? zone->last : page.flow.size()) && j < page.flow.size(); j++) {
            const flow_item& g = page.flow[j];
            if (g.kind != flow_kind::paragraph) continue;
            const paragraph& p = page.paragraphs[size_t(g.index)];
            if (p.lines.empty() || (zone && !p.in_column) || p.box.cx() < x0 || p.box.cx() > x1) continue;
            // (Its lines stand within the rule's ends: a rule shorter than
            // the lines is no border of theirs.)
            if (p.box.x0 < d.box.x0 - kBorderSlack || p.box.x1 > d.box.x1 + kBorderSlack) continue;
            // (Across the page the paragraph starts where the rule does:
            // its border runs from its left indent, and one set in from it
            // (a page number right of its footer's rule) would cut the
            // rule short.)
            if (!zone && p.box.x0 > d.box.x0 + kBorderSlack) continue;
            const float pitch = pitch_of(p);
            const float over = d.box.y0 - p.lines.back().box.y1, under = p.lines[0].box.y0 - d.box.y1;
            if (over >= -1 && over <= pitch && over < over_gap) {
                above = j;
                over_gap = over;
            }
            if (under >= -1 && under <= pitch && under < under_gap) {
                below = j;
                under_gap = under;
            }
        }
        if (above == page.flow.size() && below == page.flow.size()) continue;
        // Across a page of one column the rule is a heading's: under a line
        // set larger than the text under the rule.
        if (!zone) {
            if (above == page.flow.size() || below == page.flow.size()) continue;
            const paragraph& head = page.paragraphs[size_t(page.flow[above].index)];
            const paragraph& text = page.paragraphs[size_t(page.flow[below].index)];
            if (head.lines.back().size() <= (1 + kHeadingLarger) * text.lines.front().size()) continue;
            under_gap = 1e9f;
        }
        const bool on_above = over_gap <= under_gap;
        placement::edge& e = on_above ? out[above].rule_under : out[below].rule_over;
        if (e.width > 0) continue;
        // Its room from the text as the output's line boxes count it: from
        // the last line's foot, to the first line's top.
        const paragraph& p = page.paragraphs[size_t(page.flow[on_above ? above : below].index)];
        const float room =
            on_above
                ? d.box.y0 - (p.lines.back().baseline + kDescent * std::max(1.0f, p.lines.back().size()))
                : p.lines[0].baseline - pitch_of(p) + kDescent * std::max(1.0f, p.lines[0].size()) - d.box.y1;
        e.width = std::max(1, int(std::lround(d.box.height())));
        e.spacing = std::min(kBorderSpacing, int(std::lround(std::max(0.0f, room))));
        e.rgb = sh.fill ? sh.fill_rgb : sh.stroke_rgb;
        placement& at = out[on_above ? above : below];
        at.inset_left = std::max(at.inset_left, std::max(0.0f, d.box.x0 - x0));
        at.inset_right = std::max(at.inset_right, std::max(0.0f, x1 - d.box.x1));
        out[k].border = true;
    }
}

// The room the output's borders take between the paragraph at k and the
// line set before it in its column at `before` (the flow item, or none).
float border_room(const std::vector<placement>& out, size_t k, size_t before) {
    float room = 0;
    if (out[k].rule_over.width > 0) room += float(out[k].rule_over.width + out[k].rule_over.spacing);
    if (before < out.size() && out[before].rule_under.width > 0)
        room += float(out[before].rule_under.width + out[before].rule_under.spacing);
    return room;
}

}  // namespace

// The top of a rule drawn less than a line over box, across it, or -1.
float rule_over(const page_model& page, const rect& box, float pitch) {
    for (const drawing& d : page.drawings) {
        if (d.behind || d.highlight || d.box.empty() || d.box.height() > kRuleHeight) continue;
        if (d.box.y1 > box.y0 || box.y0 - d.box.y1 > pitch) continue;
        if (d.box.x1 <= box.x0 || d.box.x0 >= box.x1) continue;
        return d.box.y0;
    }
    return -1;
}

bool table_beside_text(const page_model& page, const table& t) {
    size_t beside = 0;
    for (const flow_item& f : page.flow) {
        // Another table on its rows (a poster's boxed sections side by
        // side, which did not join into one table): in the flow one would
        // stand under the other, so both keep their places.
        if (f.kind == flow_kind::table && f.index >= 0 && size_t(f.index) < page.tables.size()) {
            const rect& o = page.tables[size_t(f.index)].box;
            const float overlap = std::min(t.box.y1, o.y1) - std::max(t.box.y0, o.y0);
            if (&page.tables[size_t(f.index)] != &t && (o.x1 <= t.box.x0 || o.x0 >= t.box.x1) &&
                overlap >= kBesideShare * std::min(t.box.height(), o.height()))
                return true;
            continue;
        }
        if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size())
            continue;
        for (const text_line& l : page.paragraphs[size_t(f.index)].lines) {
            const float overlap = std::min(t.box.y1, l.box.y1) - std::max(t.box.y0, l.box.y0);
            if (l.horizontal && overlap >= kBesideShare * l.box.height() &&
                (l.box.x1 <= t.box.x0 || l.box.x0 >= t.box.x1))
                beside++;
        }
    }
    return beside >= kBesideLines;
}

const rect* figure_over(const page_model& page, const rect& box, float pitch) {
    for (const drawing& d : page.drawings) {
        if (d.behind || d.highlight || d.box.empty()) continue;
        if (d.box.height() < kFigureLines * pitch) continue;
        if (d.box.y1 > box.y0 || box.y0 - d.box.y1 > kFigureReach * pitch) continue;
        if (d.box.x1 <= box.x0 || d.box.x0 >= box.x1) continue;
        return &d.box;
    }
    // A photo that floats (beside the text of the next column) does the
    // same; its caption may stand between, set apart from the flow.
    for (const picture& pic : page.pictures) {
        const rect& r = pic.box;
        if (!pic.behind || r.empty() || r.height() < kFigureLines * pitch || r.y1 > box.y0 ||
            r.x1 <= box.x0 || r.x0 >= box.x1)
            continue;
        float foot = r.y1;
        bool ground = false;  // text stands on it: no figure over the text
        for (const paragraph& q : page.paragraphs) {
            if (q.box.empty() || q.box.x1 <= r.x0 || q.box.x0 >= r.x1) continue;
            ground =
                ground || (q.box.cy() > r.y0 && q.box.cy() < r.y1 && q.box.cx() > r.x0 && q.box.cx() < r.x1);
            if (q.box.y0 >= foot - kFigureSlack && q.box.y0 - foot <= kFigureReach * pitch &&
                q.box.y1 <= box.y0 + kFigureSlack)
                foot = std::max(foot, q.box.y1);
        }
        if (!ground && box.y0 - foot <= kFigureReach * pitch) return &pic.box;
    }
    return nullptr;
}

bool beside_picture_row(const rect& row, const rect& next) {
    const float shared = std::min(row.y1, next.y1) - std::max(row.y0, next.y0);
    return !row.empty() && next.x0 >= row.x1 &&
           shared >= kPictureRowShare * std::min(row.height(), next.height());
}

std::vector<placement> place_flow(const page_model& page, const page_columns& columns, float top,
                                  float bottom, float lent) {
    return place_flow(page, columns.n > 1 ? std::vector<page_columns>{columns} : std::vector<page_columns>{},
                      top, bottom, lent);
}

std::vector<placement> place_flow(const page_model& page, const std::vector<page_columns>& zones, float top,
                                  float bottom, float lent) {
    std::vector<placement> out(page.flow.size());
    column_rules(page, zones, out);
    float cursor = top;                    // the foot of what the output set so far, page y
    std::vector<size_t> spaced;            // the items whose space may shrink
    std::vector<size_t> growing;           // the paragraphs the output may wrap a line more
    const text_line* last_line = nullptr;  // the last line set in the flow across the page
    size_t last_item = page.flow.size();   // the flow item of that line
    float last_foot = top;                 // the foot of that line's box on the page
    float grown = 0;                       // how much lower the tables' growth set the cursor
    float columns_foot = -1;               // the foot of the columns set so far, page y
    float zone_lag = 0;                    // how much lower the output sets those columns
    bool moved_notes = false;              // notes in the flow (at columns' feet) go to the page's foot
    const page_columns* zone = nullptr;    // the zone of the item before
    // Whether the entries of a zone turn over, asked once per zone and size
    // (each entry of an index would ask it again).
    const page_columns* turns_zone = nullptr;
    float turns_size = 0;
    bool turns = false;
    auto entries_turn = [&](const page_columns& z, float size) {
        if (turns_zone != &z || turns_size != size) {
            turns_zone = &z;
            turns_size = size;
            turns = entries_turn_over(page, z, size);
        }
        return turns;
    };
    // The foot of the last item set in a zone's column, and that column's
    // run: a table or a picture there stands that far under it.
    float column_item_foot = -1;
    int foot_column = -1;
    auto columned_at = [&](size_t k) { return zone_holding(zones, k) != nullptr; };
    rect prev_box;     // the table or picture set last, while no paragraph follows it
    rect picture_row;  // the row of pictures set last, while nothing else follows it
    // The last line set in a column, and its column run.
    const text_line* column_line = nullptr;
    int line_column = -1;
    size_t line_item = page.flow.size();  // the flow item of that line
    // How much lower the output sets that line's foot than the page: the
    // output holds spaces in whole points and pitches in quarters.
    float column_lag = 0;
    // What the tables over a zone grew by and each of its columns has yet
    // to take out of its spaces (column run, growth).
    std::vector<std::pair<int, float>> column_growth;
    bool set_any = false;      // whether anything that takes room was set
    bool set_in_zone = false;  // and in the zone of the item before
    // What the tables set so far surely grow by in the output, and what
    // they may grow by besides; the pitch of the page's last line of text
    // (none when a table or a picture ends the page).
    float sure_growth = 0, growth = 0, last_pitch = 0;
    float table_rooms = 0;  // what the tables set in the flow surely add besides
    float anchors = 0;      // the room the tables' anchors took in the cursor
    // The items whose space holds a drawing that floats in it (a rule
    // between two paragraphs, a figure over the text under it), and each
    // drawing's item.
    std::vector<bool> holds_drawing(page.flow.size(), false);
    // (Only the drawings the flow sets: a note's rule goes with its note.)
    std::vector<size_t> holder(page.drawings.size(), page.flow.size());
    std::vector<bool> flowing(page.drawings.size(), false);
    for (size_t k = 0; k < page.flow.size(); k++)
        if (page.flow[k].kind == flow_kind::drawing && !out[k].border && page.flow[k].index >= 0 &&
            size_t(page.flow[k].index) < flowing.size())
            flowing[size_t(page.flow[k].index)] = true;
    // A picture's frame (its border, drawn round it) stays with a picture
    // that floats at its place: risen with the text, it would stand over
    // the text above, away from its picture.
    auto frames_still_picture = [&](const rect& d) {
        return std::any_of(page.pictures.begin(), page.pictures.end(), [&](const picture& p) {
            const rect& b = p.box;
            return p.behind && b.x0 >= d.x0 - kFrameSlack && b.y0 >= d.y0 - kFrameSlack &&
                   b.x1 <= d.x1 + kFrameSlack && b.y1 <= d.y1 + kFrameSlack &&
                   b.width() * b.height() >= kFrameShare * d.width() * d.height();
        });
    };
    std::vector<float> foot_over(page.flow.size(), top);  // the foot of what stands over each item
    // The items that follow a zone, or the notes the output moves to the
    // page's foot: foot lines.
    std::vector<bool> foot_line(page.flow.size(), false);
    for (size_t k = 0; k < page.flow.size(); k++) {
        const flow_item& f = page.flow[k];
        placement& at = out[k];
        const page_columns* here = zone_holding(zones, k);
        bool columned = here != nullptr;
        // A table beside the text it stands among takes no room.
        const bool aside =
            !columned && f.kind == flow_kind::table && table_beside_text(page, page.tables[size_t(f.index)]);
        if (here != zone) {
            set_in_zone = false;
            column_growth.clear();
        }
        const bool opens_zone = columned && !set_in_zone;
        // What follows a zone of columns stands under their foot: its space
        // counts from there, and holds none of the drawings among them (a
        // pull quote's rules would rise with what that space gives).
        const bool after_columns = here != zone && columns_foot >= 0;
        if (after_columns) cursor = std::max(cursor, columns_foot + zone_lag);
        if (after_columns) grown = 0;
        foot_line[k] = after_columns;
        const float foot_before = cursor;
        foot_over[k] = foot_before;
        if (after_columns) {
            // Notes at the foot of the columns go to the page's foot: the
            // room they took under the columns goes with them.
            const float moved = notes_between(page, columns_foot, flow_item_box(page, f).y0);
            cursor += moved;
            moved_notes = moved_notes || moved > 0;
            columns_foot = -1;
            zone_lag = 0;
        }
        zone = here;
        // (The columns' pictures and tables hold their room as their text
        // does: a listing's photos under a short column's text reach lower.)
        if (columned && (f.kind == flow_kind::paragraph || f.kind == flow_kind::table ||
                         (f.kind == flow_kind::picture && !page.pictures[size_t(f.index)].behind)))
            columns_foot = std::max(columns_foot, flow_item_box(page, f).y1);
        if (columned && f.column != foot_column) column_item_foot = -1;
        switch (f.kind) {
            case flow_kind::paragraph: {
                const paragraph& p = page.paragraphs[size_t(f.index)];
                if (p.lines.empty()) break;
                if (!columned && may_wrap_more(p)) growing.push_back(k);
                at.line_pitch = pitch_of(p);
                if (columned) {
                    float lag = 0;  // how much lower the output sets its first line's top
                    at.space_before = p.space_before;
                    // Lines closing a zone of columns of other widths go on
                    // in its last column, whose text starts at its head and
                    // may run longer in the output's fonts: their space
                    // gives way, so that they do not spill onto a page of
                    // their own.
                    if (here->unequal && closes_zone(page, p)) at.space_before = 0;
                    // A zone at the page's head: what opens it stands as
                    // far under the top as on the page (with nothing over
                    // it, its own space is none: a running head it was
                    // measured from stands apart in the output), also when
                    // its column starts lower than the others (a sidebar's
                    // heading lower than the name beside it).
                    else if (!set_any) {
                        const float size = std::max(1.0f, p.lines[0].size());
                        const float line_top = p.lines[0].baseline - at.line_pitch + kDescent * size;
                        at.space_before = std::max(0.0f, line_top - top);
                    }
                    // Under a figure at the zone's head it stands as far
                    // under what is set over the zone as on the page: the
                    // figure floats, and its own space counts from its foot.
                    else if (opens_zone && figure_over(page, p.box, at.line_pitch) != nullptr) {
                        const float size = std::max(1.0f, p.lines[0].size());
                        const float line_top = p.lines[0].baseline - at.line_pitch + kDescent * size;
                        at.space_before = std::max(at.space_before, line_top - cursor);
                    }
                    // Under a rule drawn over the head of a zone of one
                    // width (a heading's top border), which floats and
                    // takes no room, its space counts from the rule: the
                    // white over the rule comes on top of it.
                    else if (const float rule =
                                 opens_zone && !here->unequal ? rule_over(page, p.box, at.line_pitch) : -1;
                             rule >= 0)
                        at.space_before += std::max(0.0f, rule - cursor);
                    // Under a line set across the page, what opens the zone
                    // stands as far under that line's foot in the output
                    // as on the page: its own space, measured from what the
                    // page draws between (a rule under a masthead, which
                    // floats), would run the zone's columns higher, and
                    // measured between the glyphs' boxes it would carry
                    // all the output set that line lower than the page (a
                    // title cut at the paper's top edge) on down the
                    // columns.
                    else if (opens_zone && last_line && !closes_zone(page, p)) {
                        const float size = std::max(1.0f, p.lines[0].size());
                        const float line_top = p.lines[0].baseline - at.line_pitch + kDescent * size;
                        if (line_top >= cursor - at.line_pitch) {
                            at.space_before = kept_space(std::max(0.0f, line_top - cursor));
                            lag = cursor + at.space_before - line_top;
                        }
                        // Opened under that line where the page sets it
                        // beside the zone (a margin note the flow keeps,
                        // by the zone's head), the columns run that much
                        // lower, and so does what follows them: counted
                        // from their foot on the page, the page's foot
                        // line ran onto a page of its own.
                        else if (last_line->box.x1 <= here->lefts.front() ||
                                 last_line->box.x0 >= here->rights.back())
                            zone_lag = cursor - line_top;
                    }
                    // Under a table or a picture set just before in its
                    // column, the space counts from that item's foot to
                    // the top of the line box the output sets, not of the
                    // glyphs: else each heading's band down a poster's
                    // column set the text under it that much lower.
                    if (k > 0 && prev_box.x0 < p.box.x1 && prev_box.x1 > p.box.x0 &&
                        prev_box.y1 <= p.box.y0) {
                        const float size = std::max(1.0f, p.lines[0].size());
                        const float line_top = p.lines[0].baseline - at.line_pitch + kDescent * size;
                        at.space_before = std::min(at.space_before, std::max(0.0f, line_top - prev_box.y1));
                    }
                    // A column of other widths starts at its head and
                    // its text stands at the page's heights, line under
                    // line: the space puts the first baseline as far under
                    // the column's last line as on the page (a rule drawn
                    // between floats and takes no room; a line box of the
                    // output is its pitch high, not its glyphs'). Columns
                    // of one width do the same: a space between glyphs,
                    // kept, runs each paragraph of the column lower than on
                    // the page, and a column the output balances may spill
                    // its last lines onto a page of their own. So they do
                    // under a figure (its caption would stand over it) and
                    // under a rule, which floats there too: the paragraph's
                    // own space, counted from the rule, would drop the white
                    // over it (a signature's label rose to the line over it,
                    // its line left under it). A sidebar's zone is set like
                    // one of other widths, each column from its own head.
                    else if (column_line && line_column == f.column && !closes_zone(page, p)) {
                        const float size = std::max(1.0f, p.lines[0].size());
                        float line_top = p.lines[0].baseline - at.line_pitch + kDescent * size;
                        const float foot =
                            column_line->baseline + kDescent * std::max(1.0f, column_line->size());
                        // Under what floats there the line stands within
                        // half a point of its height on the page, whatever
                        // the spaces and pitches over it in the column lost:
                        // a caption many paragraphs down rose onto its
                        // figure. Elsewhere the space is what the output
                        // keeps of it: a column that runs a little short
                        // leaves its lines room to wrap more in the
                        // output's fonts. A run of entries (one-line
                        // paragraphs of one size less than a line apart:
                        // an index, a list) keeps the page's step between
                        // baselines: what the space gives up goes into the
                        // pitch, rounded down to the output's quarters, so
                        // that a column of them neither ends a line short
                        // nor runs longer than the page. Entries that turn
                        // over keep the single-line pitch and its slack.
                        if (line_top >= foot - at.line_pitch) {
                            const float exact = std::max(0.0f, line_top - foot);
                            const bool floats = under_float(page, p, foot);
                            at.space_before =
                                floats ? std::round(std::max(0.0f, exact - column_lag)) : kept_space(exact);
                            const float step =
                                std::floor((at.line_pitch + line_top - foot - at.space_before) / kPitchStep) *
                                kPitchStep;
                            if (!floats && p.lines.size() == 1 && step >= kLeastCellLine * size &&
                                line_top - foot < size && one_line_of(page, line_item, size) &&
                                !entries_turn(*here, size)) {
                                at.line_pitch = step;
                                line_top = p.lines[0].baseline - at.line_pitch + kDescent * size;
                            }
                            lag = foot + column_lag + at.space_before - line_top;
                        }
                    }
                    // Borders take their room in the output out of the
                    // space, which counted it from the line before.
                    if (const float room = border_room(
                            out, k, column_line && line_column == f.column ? line_item : out.size());
                        room > 0) {
                        const float cut = std::min(room, at.space_before);
                        at.space_before -= cut;
                        lag += room - cut;
                    }
                    // What the tables over the zone grow by sets its columns
                    // that much lower: each takes it out of its spaces from
                    // its head down, as text across the page does (a fact
                    // sheet's columns stood a grown tile row's growth low).
                    // Not a column whose head stands under a rule or a
                    // figure: its space counts from that, which floats at
                    // its place under the grown table.
                    auto left = std::find_if(column_growth.begin(), column_growth.end(),
                                             [&](const auto& c) { return c.first == f.column; });
                    if (left == column_growth.end()) {
                        const bool under_float = rule_over(page, p.box, at.line_pitch) >= 0 ||
                                                 figure_over(page, p.box, at.line_pitch) != nullptr;
                        left =
                            column_growth.insert(column_growth.end(), {f.column, under_float ? 0.0f : grown});
                    }
                    const float take = std::min(left->second, at.space_before);
                    at.space_before -= take;
                    left->second -= take;
                    column_lag = lag + float(p.lines.size()) * set_pitch(at.line_pitch) - at.line_pitch -
                                 (p.lines.back().baseline - p.lines[0].baseline);
                    column_line = &p.lines.back();
                    line_column = f.column;
                    line_item = k;
                    last_line = nullptr;
                    break;
                }
                float size = std::max(1.0f, p.lines[0].size());
                // (Its line box as high as the output sets it.)
                float line_top = p.lines[0].baseline - set_pitch(at.line_pitch) + kDescent * size;
                // Notes over it go to the page's foot in the output, under
                // it (a page number under a page's footnotes): their room
                // is no space of its own, and the line is a foot line.
                const float moved = notes_between(page, cursor, line_top);
                if (moved > 0) {
                    cursor += moved;
                    moved_notes = true;
                    foot_line[k] = true;
                }
                // (Where the page sets that line box, for the white the page
                // sets over it.)
                const float page_top = line_top;
                if (line_top < cursor && last_line && p.lines.size() == 1) {
                    // The line before stands on the foot of its box: this
                    // one's box reaches down the step between baselines,
                    // or between the rows' pieces one over the other.
                    const float step = row_step(*last_line, p.lines[0], size);
                    const float pitch = step + kDescent * (size - std::max(1.0f, last_line->size()));
                    if (step >= kLeastRowStep * size && pitch >= kLeastRowStep * size &&
                        pitch < at.line_pitch) {
                        at.line_pitch = pitch;
                        line_top = cursor;
                    }
                }
                at.space_before = std::max(0.0f, line_top - cursor);
                {
                    // What the tables over it may grow by comes out of the
                    // spaces under them, but not the white the page sets
                    // between this paragraph and the one just before: a
                    // stage direction after a long speech under a grown
                    // table stood on the speech's last line. (Whole points
                    // of it only: a fraction shifts how the spaces under it
                    // round.) Both count from where the page sets the line:
                    // one set on the output's line before, below the page's,
                    // took what the tables grew by for white of the page's
                    // (a table's last row read as lines under it opened a
                    // gap of that growth between its two lines).
                    const float ungrown = std::max(0.0f, page_top - (cursor - grown));
                    // (The notes between are no white of the page's.)
                    if (last_line) {
                        const float own = std::min(ungrown, page_top - last_foot - moved);
                        at.space_before += std::floor(std::max(0.0f, own - at.space_before));
                    }
                    grown = std::max(0.0f, grown - (ungrown - at.space_before));
                }
                // Borders take their room out of the space here too; what
                // the space cannot give sets the rest lower.
                if (const float room = border_room(out, k, last_line ? last_item : out.size()); room > 0) {
                    at.space_before -= std::min(room, at.space_before);
                    cursor += room;
                }
                last_line = &p.lines.back();
                last_item = k;
                // The cursor goes on by the pitch the output sets, not the
                // placed one: what that rounding leaves over comes out of
                // the next space, where it would otherwise add up down the
                // page (an exam's answer lines stood 2 points high at its
                // foot). Where no space takes it (paragraphs set close under
                // one another), the pitch rounds down when that keeps the
                // paragraph's foot nearer the page's; not under a line that
                // reaches lower (text beside it, read before it), which
                // rounding cannot make up for.
                {
                    const float n = float(p.lines.size());
                    const float lower = std::floor(at.line_pitch / kPitchStep) * kPitchStep;
                    // (Where the output starts it, what the tables over it
                    // may grow by aside, and where the page ends it.)
                    const float start = cursor - grown + at.space_before;
                    const float foot = p.lines[0].baseline + (n - 1) * at.line_pitch + kDescent * size;
                    auto miss = [&](float pitch) { return std::fabs(start + n * pitch - foot); };
                    if (start > line_top && start - line_top <= kPitchStep * n &&
                        miss(lower) < miss(set_pitch(at.line_pitch)))
                        at.line_pitch = lower;
                }
                const float height = set_pitch(at.line_pitch) * float(p.lines.size());
                last_foot = line_top + height;
                cursor += at.space_before + height;
                spaced.push_back(k);
                break;
            }
            case flow_kind::table:
            case flow_kind::picture: {
                if (f.kind == flow_kind::picture && page.pictures[size_t(f.index)].behind) break;
                const rect& box = f.kind == flow_kind::table ? page.tables[size_t(f.index)].box
                                                             : page.pictures[size_t(f.index)].box;
                if (columned) {
                    if (foot_column == f.column && column_item_foot >= 0)
                        at.space_before = std::max(0.0f, box.y0 - column_item_foot);
                    // Opening the zone under a line across the page (a
                    // poster's heading band under its title) or at the
                    // page's head (under a title set in text boxes), it
                    // stands as far under that line or the top as on the
                    // page, as a paragraph opening the zone does.
                    else if (opens_zone && (last_line || !set_any))
                        at.space_before = kept_space(std::max(0.0f, box.y0 - cursor));
                    column_line = nullptr;
                    break;
                }
                if (aside) break;  // it floats at its place
                // Beside the pictures before it, it shares their line.
                if (f.kind == flow_kind::picture && beside_picture_row(picture_row, box)) {
                    cursor += std::max(0.0f, box.height() - picture_row.height());
                    picture_row.add(box);
                    break;
                }
                // A table's anchor sets a line of a point over it and again
                // under it: the one over comes out of the space, and what
                // follows counts from under the other. (Counted nowhere, they
                // set each table a point lower than the one before it.)
                const float anchor = f.kind == flow_kind::table ? kTableAnchorLine : 0.0f;
                const float y0 = box.y0 - anchor;
                at.space_before = std::max(0.0f, y0 - cursor);
                grown = std::max(0.0f, grown - (std::max(0.0f, y0 - (cursor - grown)) - at.space_before));
                float grows = 0;
                if (f.kind == flow_kind::table) {
                    const float sure = rows_growth(page.tables[size_t(f.index)]);
                    // (What its rows surely grow by counts within what the
                    // table may grow by in all: kept twice, it set the text
                    // under a grown table that much high.)
                    const float may =
                        std::max(0.0f, std::min(box.height() * (kTableGrowth - 1) - sure,
                                                wrap_rows_growth(page.tables[size_t(f.index)])));
                    sure_growth += sure;
                    growth += may;
                    const float room = table_room(page.tables[size_t(f.index)]);
                    table_rooms += room;
                    // (The last rule, drawn under the row, sets what follows
                    // that much lower.)
                    grows = sure + may + (room - 2 * kTableAnchorLine);
                }
                // (The line under it sets what follows lower as growth does.)
                grown += grows + anchor;
                cursor += at.space_before + box.height() + grows + 2 * anchor;
                anchors += 2 * anchor;
                last_line = nullptr;
                spaced.push_back(k);
                picture_row = f.kind == flow_kind::picture ? box : rect{};
                break;
            }
            case flow_kind::drawing:
                break;
        }
        if (!spaced.empty() && spaced.back() == k) {
            const rect box = flow_item_box(page, f);
            // A figure's ground with its caption set over its foot (a
            // framed table and its title) reaches from the gap over the
            // caption into the gap under it: that gap holds it too.
            const size_t caption = spaced.size() > 1 ? spaced[spaced.size() - 2] : k;
            const bool captioned = caption != k && page.flow[caption].kind == flow_kind::paragraph;
            const rect over = captioned ? flow_item_box(page, page.flow[caption]) : rect{};
            for (size_t i = 0; i < page.drawings.size(); i++) {
                const drawing& d = page.drawings[i];
                if (!flowing[i] || d.highlight || d.box.empty() || d.box.y1 > box.y0 || d.box.x1 <= box.x0 ||
                    d.box.x0 >= box.x1 || frames_still_picture(d.box))
                    continue;
                const bool framed = d.behind && captioned && d.box.y1 >= foot_before &&
                                    d.box.y0 >= foot_over[caption] &&
                                    over.y0 - d.box.y0 >= kFigureLines * out[caption].line_pitch &&
                                    d.box.x0 <= over.x0 && d.box.x1 >= over.x1;
                if ((!d.behind && d.box.y0 >= foot_before) || framed) {
                    holds_drawing[k] = true;
                    holder[i] = k;
                }
            }
        }
        const bool takes_room =
            (f.kind == flow_kind::table && !aside) ||
            (f.kind == flow_kind::paragraph && !page.paragraphs[size_t(f.index)].lines.empty()) ||
            (f.kind == flow_kind::picture && !page.pictures[size_t(f.index)].behind);
        if (takes_room && (f.kind != flow_kind::picture || columned)) picture_row = rect{};
        prev_box = (f.kind == flow_kind::table || f.kind == flow_kind::picture) && takes_room
                       ? flow_item_box(page, f)
                   : takes_room ? rect{}
                                : prev_box;
        set_any = set_any || takes_room;
        if (takes_room) last_pitch = f.kind == flow_kind::paragraph ? at.line_pitch : 0.0f;
        set_in_zone = set_in_zone || (columned && takes_room);
        if (columned && takes_room) {
            foot_column = f.column;
            column_item_foot = std::max(column_item_foot, flow_item_box(page, f).y1);
        }
    }
    // The footnotes under the flow take their room at the body's foot, and
    // the output's separator over them more than the page's own; over
    // notes from the feet of columns, which had none across the page.
    float flow_foot = top;
    for (const flow_item& f : page.flow) {
        const bool room = f.kind == flow_kind::table || f.kind == flow_kind::paragraph ||
                          (f.kind == flow_kind::picture && !page.pictures[size_t(f.index)].behind);
        if (room) flow_foot = std::max(flow_foot, flow_item_box(page, f).y1);
    }
    // The page's fit counts the anchors' lines in the tables' room (table_room):
    // the cursor stands without them here.
    cursor -= anchors;
    const float notes = notes_under(page, flow_foot);
    // Too tall for the page: the spaces give way first, alike. What the
    // tables grow by takes the room the bottom margin lends under the body
    // first: a page whose margins end at its text always measures full, and
    // the gaps between its tables gave way for growth that mostly never
    // comes. It takes all that empty cells surely add to their rows, and of
    // what the tables may grow by besides, what leaves a line for the
    // page's last line of text, whose room it is.
    // The room kept free at the foot comes out of what the bottom margin
    // still lends once the tables took theirs: running text set line by
    // line at its heights needs no more, and spaces shrunk for it moved
    // the text under the page's head ever higher off its drawings. A page
    // with columns keeps it in full: their lines may wrap more in the
    // output's fonts, which nothing else here counts.
    const float sure_held = std::min(sure_growth, std::max(0.0f, lent));
    const float held = sure_held + std::min(growth, std::max(0.0f, lent - sure_held - last_pitch));
    const float slack = kFootSlack * std::max(0.0f, bottom - top);
    // What the tables may grow by was all the room kept for their anchors'
    // lines and last rules, which they surely take: where these take more
    // (many small boxed tables down a page), the rest takes what the bottom
    // margin still lends before the slack does, then comes off the page.
    const float leftover = std::max(0.0f, lent - held);
    const float excess = std::max(0.0f, table_rooms - growth);
    const float lent_rooms = std::min(leftover, excess);
    const float kept = zones.empty() ? std::max(0.0f, slack - (leftover - lent_rooms)) : slack;
    const float unkept = excess - lent_rooms;
    const float limit = bottom - kept - unkept - notes - (notes > 0 || moved_notes ? kNoteSeparator : 0.0f);
    float over = cursor - held - limit;
    std::vector<float> measured(out.size());
    for (size_t k : spaced) measured[k] = out[k].space_before;
    // A drawing in a space floats at its place: that space gives way last,
    // as the text around the drawing would close up on it, and the drawing
    // rises with its text by what the spaces over it give.
    float rest = over;
    // A page's last line standing under its columns or its notes (a foot
    // line) gives its own space first: the spaces over the columns would
    // move all of them up off their heights on the page, and what floats
    // among them with; the body's text keeps its spacing.
    // (What floats in that space stays where it stands: the line rises
    // under it.)
    size_t foot_item = out.size();
    float foot_given = 0;
    if (const size_t k = spaced.empty() ? out.size() : spaced.back();
        rest > 0 && k < out.size() && foot_line[k] && page.flow[k].kind == flow_kind::paragraph) {
        const float take = std::min(rest, out[k].space_before);
        out[k].space_before -= take;
        rest -= take;
        foot_item = k;
        foot_given = take;
    }
    for (const bool holding : {false, true}) {
        if (rest <= 0) break;
        float spaces = 0;
        for (size_t k : spaced)
            if (holds_drawing[k] == holding) spaces += out[k].space_before;
        const float keep = spaces > 0 ? std::max(0.0f, 1 - rest / spaces) : 0;
        for (size_t k : spaced)
            if (holds_drawing[k] == holding) out[k].space_before *= keep;
        rest -= spaces * (1 - keep);
    }
    // A page that fits only if no paragraph wraps a line more in the output
    // keeps a line's room per paragraph that may: the spaces under the last
    // such paragraph give way, the lowest first, so that what stands under
    // the text (a page number) stays on the page, and running text above
    // keeps its spacing.
    float reserve = 0;
    for (size_t k : growing) reserve += out[k].line_pitch;
    // (A page too tall already has given the spaces over its height.)
    if (!growing.empty() && std::min(cursor - held, limit) + reserve > limit) {
        float need = std::min(cursor - held, limit) + reserve - limit;
        for (size_t i = spaced.size(); i-- > 0 && need > 0 && spaced[i] > growing.back();) {
            if (holds_drawing[spaced[i]]) break;
            // The gap over a table stays: it is all that parts the table's
            // fills and rules from the text over it, and given whole (the
            // lowest space goes first) it set the table on that text.
            if (page.flow[spaced[i]].kind == flow_kind::table) continue;
            const float take = std::min(need, out[spaced[i]].space_before);
            out[spaced[i]].space_before -= take;
            cursor -= take;
            need -= take;
        }
    }
    // The output holds spaces in whole points: each is rounded so that the
    // sum up to it stays within half a point of the page's, rather than
    // losing up to a point per paragraph down the page.
    float exact = 0, given = 0;
    for (size_t k : spaced) {
        exact += out[k].space_before;
        out[k].space_before = std::max(0.0f, std::round(exact) - given);
        given += out[k].space_before;
    }
    std::vector<float> given_through(out.size(), 0);
    float gave = 0;
    for (size_t k : spaced) {
        gave += measured[k] - out[k].space_before;
        given_through[k] = gave;
    }
    for (size_t k = 0; k < page.flow.size(); k++)
        if (page.flow[k].kind == flow_kind::drawing && size_t(page.flow[k].index) < holder.size() &&
            holder[size_t(page.flow[k].index)] < page.flow.size()) {
            const size_t h = holder[size_t(page.flow[k].index)];
            out[k].rise = given_through[h] - (h == foot_item ? foot_given : 0.0f);
        }
    // A paragraph that a table or a picture follows holds the gap under it
    // as its space after, the way a word processor's paragraph does, and
    // what follows takes none: the gap is counted once.
    auto is_paragraph = [&](size_t k) { return page.flow[k].kind == flow_kind::paragraph; };
    for (size_t i = 0; i + 1 < spaced.size(); i++) {
        const size_t k = spaced[i], next = spaced[i + 1];
        if (!is_paragraph(k) || is_paragraph(next)) continue;
        bool across_columns = false;
        for (size_t j = k + 1; j < next; j++) across_columns = across_columns || columned_at(j);
        if (across_columns) continue;
        out[k].space_after = out[next].space_before;
        out[next].space_before = 0;
    }
    // The last paragraph of a page holds the room left under it down to
    // the body's foot (as much as surely fits), unless columns follow it.
    if (!spaced.empty() && is_paragraph(spaced.back()) && over <= 0) {
        bool columns_after = false;
        for (size_t j = spaced.back() + 1; j < page.flow.size(); j++)
            columns_after = columns_after || columned_at(j);
        const float foot = cursor - exact + given;  // where the output's last line ends
        const float room = limit - reserve - foot;
        if (!columns_after && room >= 1) out[spaced.back()].space_after = std::floor(room);
    }
    return out;
}

float row_cut(float upper, float upper_size, float lower, float lower_size) {
    const float half = (upper + lower) / 2;
    const float top = lower - (1 - kDescent) * std::max(1.0f, lower_size);
    // (Within the output's pitch step of the upper line's foot: rows set at
    // their size.)
    const bool clear = top + kPitchStep >= upper + kDescent * std::max(1.0f, upper_size);
    return clear ? std::min(half, top) : half;
}

std::vector<placement> place_cell(const std::vector<paragraph>& paragraphs, float top) {
    std::vector<placement> out(paragraphs.size());
    float cursor = top;          // the foot of what the cell set so far, page y
    float exact = 0, given = 0;  // the spaces as measured and as given
    for (size_t k = 0; k < paragraphs.size(); k++) {
        const paragraph& p = paragraphs[k];
        if (p.lines.empty()) continue;
        placement& at = out[k];
        at.line_pitch = pitch_of(p);
        const float size = std::max(1.0f, p.lines[0].size());
        // (Lines as high as the output sets them, as in the flow.)
        float line_top = p.lines[0].baseline - set_pitch(at.line_pitch) + kDescent * size;
        // A line whose box would reach above the cell's top or the line
        // before (the page's font sets its glyphs lower in the box than
        // the output's, a row's top taken from the text) takes a shorter
        // pitch, its baseline kept where the page has it, its glyphs whole.
        if (line_top < cursor && p.lines.size() == 1) {
            const float room =
                std::floor((p.lines[0].baseline + kDescent * size - cursor) / kPitchStep) * kPitchStep;
            at.line_pitch = std::max(kLeastCellLine * size, room);
            line_top = p.lines[0].baseline - set_pitch(at.line_pitch) + kDescent * size;
        }
        // (Whole points, rounded so that their sum stays with the page's.)
        exact += std::max(0.0f, line_top - cursor);
        at.space_before = std::max(0.0f, std::round(exact) - given);
        given += at.space_before;
        cursor = std::max(cursor, line_top) + set_pitch(at.line_pitch) * float(p.lines.size());
    }
    return out;
}

std::vector<int> tall_marks(const page_model& page) {
    std::vector<int> out;
    for (size_t i = 0; i < page.paragraphs.size(); i++) {
        const paragraph& p = page.paragraphs[i];
        if (p.lines.size() != 1 || p.box.empty()) continue;
        size_t marks = 0;
        for (const glyph& g : p.lines[0].glyphs) marks += g.c != U' ' ? 1 : 0;
        if (marks == 0 || marks > kMarkGlyphs) continue;
        // The lines beside it: their middles within its height, clear of
        // it across.
        std::vector<float> heights;
        for (size_t j = 0; j < page.paragraphs.size(); j++) {
            if (j == i) continue;
            for (const text_line& l : page.paragraphs[j].lines) {
                const bool clear = l.box.x1 <= p.box.x0 || l.box.x0 >= p.box.x1;
                if (clear && l.box.cy() >= p.box.y0 && l.box.cy() <= p.box.y1)
                    heights.push_back(l.box.height());
            }
        }
        if (heights.size() < kMarkBeside) continue;
        // (A line beside may hold a tall mark of its own.)
        std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
        const float line = heights[heights.size() / 2];
        if (p.box.height() > kMarkBeside * line) out.push_back(int(i));
    }
    return out;
}

std::vector<int> under_notes(const page_model& page) {
    std::vector<int> out;
    float notes_top = 1e9f, notes_foot = -1e9f;
    for (const note& n : page.notes)
        if (!n.endnote)
            for (const paragraph& p : n.text)
                if (!p.box.empty()) {
                    notes_top = std::min(notes_top, p.box.y0);
                    notes_foot = std::max(notes_foot, p.box.y1);
                }
    if (notes_foot < notes_top) return out;
    for (const flow_item& f : page.flow) {
        if (f.kind == flow_kind::drawing) continue;
        const rect b = flow_item_box(page, f);
        if (b.empty()) continue;
        if (f.kind == flow_kind::paragraph && b.y0 >= notes_foot - kNoteSlack)
            out.push_back(f.index);
        else if (b.y1 > notes_top + kNoteSlack)
            return {};  // the body runs on beside the notes: they are no foot of the page's
    }
    return out;
}

}  // namespace reader
