// Fills under text: a plain coloured rectangle painted under a ruled
// table's cells becomes those cells' background, and leaves the page's
// drawings when the cells hold all of it, so a writer shades the cells
// instead of drawing a box behind the table. One painted under a run of
// text on a line is also the run's background (a highlight); it stays a
// drawing only where the text keeps its place (flowing text, set a little
// differently, would leave it beside its words). Bars standing on an
// axis are a chart's, not a table's cells.
#include <algorithm>
#include <cmath>

#include "reader/layout.h"

namespace reader {

namespace {

constexpr float kFillSlack = 1.5f;  // points a fill may fall short of its cell's sides
constexpr float kCellPad = 4.0f;    // points a cell's padding keeps its shaded paragraph inside it
constexpr float kFillThin = 3.0f;   // a rectangle this thin is a rule, not a fill
constexpr float kMarkThin = 2.0f;   // a drawing this thin over a ground is a rule, not a mark
constexpr float kCellShare = 0.8f;  // of a cell's area the fill must cover
constexpr float kFillShare = 0.9f;  // of the fill's area its cells must cover to take it whole
constexpr float kCornerSlack = 0.5f;
// A highlight is as tall as 0.7 to 2.2 times its line's text, covers most
// of the line's height, and its text spans most of its width.
constexpr float kHighlightLow = 0.7f, kHighlightHigh = 2.2f;
constexpr float kHighlightCover = 0.7f;
constexpr float kHighlightText = 0.6f;
// A tag's ground reaches at most this many of its text's sizes past its
// words on either side (a band across a row or a heading bar reaches on),
// and its words stand no further apart than this (a row's cells do).
constexpr float kTagMargin = 1.5f;
constexpr float kTagGap = 1.0f;
// A chip's ground is at most this many of its text's sizes tall.
constexpr float kChipHeight = 1.4f;
// Points of white a ground's padding keeps past its words on each side,
// more than; and points the two sides' whites differ by, at most.
constexpr float kPaddingLeast = 0.5f;
constexpr float kPaddingSlack = 1.0f;
// Points within which another shape touches a tag's ground.
constexpr float kTagTouch = 1.0f;

float area(const rect& r) { return std::max(0.0f, r.width()) * std::max(0.0f, r.height()); }

float overlap(const rect& a, const rect& b) {
    const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return w > 0 && h > 0 ? w * h : 0;
}

// Painted in one opaque colour: a fill only, with no stroke or gradient.
// A near-white one is no table's or chart's fill (a page's or a panel's
// ground); behind a run of text (`pale`) any colour but white shades it.
bool plain_paint(const shape& s, bool pale) {
    if (!s.fill || s.stroke || s.gradient != 0 || s.alpha < 0.99f) return false;
    return pale ? (s.fill_rgb & 0xFFFFFF) != 0xFFFFFF : !near_white(s.fill_rgb);
}

// A plain opaque coloured fill whose path is its own bounding rectangle,
// however thin.
bool filled_box(const shape& s) { return plain_paint(s, false) && box_path(s); }

// A path that is its box with rounded corners (an inline code word's
// ground in a web page): every point of it stands near a corner of the
// box, within a radius of this share of the box's shorter side and at most
// kRoundMax points, and the ends of its straight pieces on the box's
// sides. A circle or an ellipse has points halfway along its sides, and so
// has a pill, rounded all along its ends.
// A card's ground (a report's key figure on its tile) may round its
// corners further, up to kPanelRoundMax points.
constexpr float kRoundShare = 0.3f;
constexpr float kRoundMax = 5.0f;
constexpr float kPanelRoundMax = 24.0f;
constexpr size_t kRoundCmds = 40;  // four corners of four curves each, with room

bool rounded_path(const shape& s, float most = kRoundMax) {
    if (s.cmds.size() > kRoundCmds || s.box.empty()) return false;
    const float radius = std::min(most, kRoundShare * std::min(s.box.width(), s.box.height()));
    // A stroke's box takes in half its pen's width round the path.
    const float slack = kCornerSlack + (s.stroke ? s.line_width / 2 : 0);
    auto near = [](float v, float a, float b, float within) {
        return std::fabs(v - a) <= within || std::fabs(v - b) <= within;
    };
    auto by_corner = [&](float x, float y) {
        return near(x, s.box.x0, s.box.x1, radius + slack) && near(y, s.box.y0, s.box.y1, radius + slack);
    };
    bool curved = false;
    for (const path_cmd& c : s.cmds) {
        if (c.op == path_op::close) continue;
        if (c.op == path_op::curve) {
            curved = true;
            for (int k = 0; k < 6; k += 2)
                if (!by_corner(c.p[k], c.p[k + 1])) return false;
        } else if (!by_corner(c.p[0], c.p[1]) ||
                   (!near(c.p[0], s.box.x0, s.box.x1, slack) && !near(c.p[1], s.box.y0, s.box.y1, slack))) {
            return false;
        }
    }
    return curved;
}

// The far ends of bars standing on one base line, `ends`, take at least
// this many places, and at least this share of the bars: a chart's
// values, where a column of a table's fills ends at one or two places.
constexpr size_t kChartLengths = 3;
constexpr float kChartLengthShare = 0.5f;
constexpr size_t kChartBars = 4;       // bars on one base line, at least
constexpr float kBaseSlack = 1.0f;     // points, bars' bases this close are one line
constexpr size_t kMaxChartBars = 400;  // a table of more fills is looked at no further

size_t distinct_places(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    size_t n = 0;
    for (size_t i = 0; i < v.size(); i++)
        if (i == 0 || v[i] - v[i - 1] > kBaseSlack) n++;
    return n;
}

// The cells of t a fill stands under, when they hold it whole (none when
// they do not).
std::vector<table_cell*> cells_under(const rect& fill, table& t) {
    const rect grown = {fill.x0 - kFillSlack, fill.y0 - kFillSlack, fill.x1 + kFillSlack,
                        fill.y1 + kFillSlack};
    float covered = 0;
    std::vector<table_cell*> under;
    for (table_cell& c : t.cells) {
        const float own = area(c.box);
        if (own <= 0 || overlap(c.box, fill) < kCellShare * own) continue;
        if (c.box.x0 < grown.x0 || c.box.y0 < grown.y0 || c.box.x1 > grown.x1 || c.box.y1 > grown.y1)
            continue;  // the cell reaches beyond the fill
        under.push_back(&c);
        covered += overlap(c.box, fill);
    }
    if (covered < kFillShare * area(fill)) under.clear();
    return under;
}

// The cell of t whose shaded paragraph a fill is: painted inside the
// cell's padding, short of each of its sides by no more than that.
table_cell* padded_cell(const rect& fill, table& t) {
    for (table_cell& c : t.cells)
        if (fill.x0 >= c.box.x0 - kCornerSlack && fill.y0 >= c.box.y0 - kCornerSlack &&
            fill.x1 <= c.box.x1 + kCornerSlack && fill.y1 <= c.box.y1 + kCornerSlack &&
            fill.x0 - c.box.x0 <= kCellPad && fill.y0 - c.box.y0 <= kCellPad &&
            c.box.x1 - fill.x1 <= kCellPad && c.box.y1 - fill.y1 <= kCellPad)
            return &c;
    return nullptr;
}

}  // namespace

bool box_path(const shape& s) {
    // A path kept without its points is its rectangle.
    if (s.cmds.size() > 6) return false;
    // A stroke's box takes in half its pen's width round the path.
    const float slack = kCornerSlack + (s.stroke ? s.line_width / 2 : 0);
    auto on_edge = [&](float v, float a, float b) {
        return std::fabs(v - a) <= slack || std::fabs(v - b) <= slack;
    };
    for (const path_cmd& c : s.cmds) {
        if (c.op == path_op::curve) return false;
        if (c.op == path_op::close) continue;
        if (!on_edge(c.p[0], s.box.x0, s.box.x1) || !on_edge(c.p[1], s.box.y0, s.box.y1)) return false;
    }
    return true;
}

bool frame_outline(const shape& s) {
    constexpr size_t kSteps = 8;   // a frame's path takes this many steps at most
    constexpr float kEdge = 1.0f;  // points this close to an edge are on it
    if (s.cmds.size() > kSteps) return false;
    // (A frame's path may start halfway along a side, as one office suite
    // draws it: every point on the box's outline makes it a rectangle.)
    for (const path_cmd& c : s.cmds) {
        if (c.op == path_op::curve) return false;
        if (c.op == path_op::close) continue;
        if (std::fabs(c.p[0] - s.box.x0) > kEdge && std::fabs(c.p[0] - s.box.x1) > kEdge &&
            std::fabs(c.p[1] - s.box.y0) > kEdge && std::fabs(c.p[1] - s.box.y1) > kEdge)
            return false;
    }
    return true;
}

bool frame_path(const shape& s) { return box_path(s) || rounded_path(s, kPanelRoundMax); }

bool plain_rectangle(const shape& s) {
    return filled_box(s) && std::min(s.box.width(), s.box.height()) > kFillThin;
}

bool cell_outline(const shape& s, segment* pen) {
    if (s.gradient != 0 || s.alpha < 0.99f || std::min(s.box.width(), s.box.height()) <= kFillThin)
        return false;
    if (s.stroke && !s.fill && !near_white(s.stroke_rgb) && s.line_width < kFillThin && box_path(s)) {
        if (pen) *pen = {0, 0, 0, 0, s.line_width, s.stroke_rgb};
        return true;
    }
    // An even-odd fill of two rectangles, the one a pen's width inside the
    // other, paints the ring between them.
    if (!s.fill || s.stroke || !s.even_odd || near_white(s.fill_rgb) || s.cmds.size() != 10) return false;
    rect ring[2];
    for (int k = 0; k < 2; k++) {
        const path_cmd* c = &s.cmds[size_t(5 * k)];
        if (c[0].op != path_op::move || c[4].op != path_op::close) return false;
        ring[k] = {c[0].p[0], c[0].p[1], c[0].p[0], c[0].p[1]};
        for (int i = 1; i < 4; i++) {
            if (c[i].op != path_op::line) return false;
            ring[k].add({c[i].p[0], c[i].p[1], c[i].p[0], c[i].p[1]});
        }
        for (int i = 0; i < 4; i++) {
            const float x = c[i].p[0], y = c[i].p[1];
            if ((std::fabs(x - ring[k].x0) > kCornerSlack && std::fabs(x - ring[k].x1) > kCornerSlack) ||
                (std::fabs(y - ring[k].y0) > kCornerSlack && std::fabs(y - ring[k].y1) > kCornerSlack))
                return false;
        }
    }
    const rect& outer = ring[0].width() >= ring[1].width() ? ring[0] : ring[1];
    const rect& inner = ring[0].width() >= ring[1].width() ? ring[1] : ring[0];
    const float sides[4] = {inner.x0 - outer.x0, inner.y0 - outer.y0, outer.x1 - inner.x1,
                            outer.y1 - inner.y1};
    for (float w : sides)
        if (w <= 0 || w >= kFillThin) return false;
    if (pen) *pen = {0, 0, 0, 0, *std::max_element(sides, sides + 4), s.fill_rgb};
    return true;
}

bool panel_fill(const shape& s) {
    return plain_paint(s, false) && std::min(s.box.width(), s.box.height()) > kFillThin &&
           (box_path(s) || rounded_path(s, kPanelRoundMax));
}

namespace {

// A fill under a table's cells found already (from its text or its rules)
// shades them in a pale colour too: a zebra stripe is often as light as a
// page's ground (a light grey), where a fill that finds a table has to stand
// out from the page. It has to show against white, though (a tint of a few
// steps does not), and to line up with another of its colour, both its
// sides across or along the same (a table's stripes, the cells of a row or
// a column): a pale ground on its own is a panel some of the table stands
// on (an infobox's, with its picture over it), and so is one round the
// whole table.
constexpr int kPaleShows = 18;     // steps short of white over the three channels (F9F9F9)
constexpr size_t kMaxPales = 400;  // more are a pattern's, not a table's grounds

bool shows_on_white(uint32_t rgb) {
    return 3 * 0xFF - int((rgb >> 16) & 0xFF) - int((rgb >> 8) & 0xFF) - int(rgb & 0xFF) >= kPaleShows;
}

bool ground_shape(const shape& s, bool rounded) {
    return plain_paint(s, true) && std::min(s.box.width(), s.box.height()) > kFillThin &&
           (box_path(s) || (rounded && rounded_path(s, kPanelRoundMax)));
}

// Marks the pale grounds inside `reach` that line up with another of their
// colour there (none when there are more than a table's grounds).
std::vector<char> paired_pales(const std::vector<shape>& shapes, const rect& reach) {
    std::vector<char> paired(shapes.size(), 0);
    std::vector<size_t> pale;
    for (size_t i = 0; i < shapes.size(); i++) {
        const shape& s = shapes[i];
        if (near_white(s.fill_rgb) && shows_on_white(s.fill_rgb) && ground_shape(s, true) &&
            s.box.x0 >= reach.x0 && s.box.y0 >= reach.y0 && s.box.x1 <= reach.x1 && s.box.y1 <= reach.y1)
            pale.push_back(i);
    }
    if (pale.size() > kMaxPales) return paired;
    auto same = [](float a, float b) { return std::fabs(a - b) <= kFillSlack; };
    for (size_t i : pale)
        for (size_t j : pale) {
            const rect &a = shapes[i].box, &b = shapes[j].box;
            if (i == j || (shapes[i].fill_rgb & 0xFFFFFF) != (shapes[j].fill_rgb & 0xFFFFFF)) continue;
            if ((same(a.x0, b.x0) && same(a.x1, b.x1)) || (same(a.y0, b.y0) && same(a.y1, b.y1))) {
                paired[i] = 1;
                break;
            }
        }
    return paired;
}

bool cell_ground(const shape& s, const rect& table_box, bool paired, bool rounded) {
    if (!ground_shape(s, rounded)) return false;
    if (!near_white(s.fill_rgb)) return true;
    return paired && (s.box.x0 > table_box.x0 + kFillSlack || s.box.y0 > table_box.y0 + kFillSlack ||
                      s.box.x1 < table_box.x1 - kFillSlack || s.box.y1 < table_box.y1 - kFillSlack);
}

}  // namespace

bool highlight_shape(const shape& s) {
    return plain_paint(s, true) && std::min(s.box.width(), s.box.height()) > kFillThin &&
           (box_path(s) || rounded_path(s));
}

namespace {

constexpr float kWordsGroundHigh = 2.0f;   // a ground behind words is at most this many of their lines high
constexpr float kWordsGroundShare = 0.6f;  // and their letters span at least this share of its width

// Whether the fill `f` is the ground of the words of one line, about as
// wide as they are (a web page's inline code, set at the start of a
// cell's lines): it shades text, it charts no value.
bool words_ground(const rect& f, const std::vector<text_line>& lines) {
    for (const text_line& l : lines) {
        if (!l.horizontal || l.box.cy() < f.y0 || l.box.cy() > f.y1 ||
            f.height() > kWordsGroundHigh * l.box.height())
            continue;
        rect words{};
        bool any = false;
        for (const glyph& g : l.glyphs) {
            if (g.c == U' ' || g.box.cx() < f.x0 || g.box.cx() > f.x1) continue;
            if (!any) words = g.box;
            words.add(g.box);
            any = true;
        }
        if (any && words.width() >= kWordsGroundShare * f.width()) return true;
    }
    return false;
}

}  // namespace

bool bar_chart(const table& t, const std::vector<shape>& shapes, const std::vector<text_line>& lines) {
    std::vector<rect> bars;
    for (const shape& s : shapes)
        if (filled_box(s) && s.box.x0 >= t.box.x0 - kFillSlack && s.box.x1 <= t.box.x1 + kFillSlack &&
            s.box.y0 >= t.box.y0 - kFillSlack && s.box.y1 <= t.box.y1 + kFillSlack &&
            !words_ground(s.box, lines))
            bars.push_back(s.box);
    if (bars.size() < kChartBars || bars.size() > kMaxChartBars) return false;
    // Each side in turn as the base the bars stand on: left (bars run
    // right), right, foot (bars run up), head.
    for (int side = 0; side < 4; side++) {
        const bool across = side < 2;  // bars that run across the page
        auto base = [&](const rect& r) {
            return side == 0 ? r.x0 : side == 1 ? r.x1 : side == 2 ? r.y1 : r.y0;
        };
        auto end = [&](const rect& r) {
            return side == 0 ? r.x1 : side == 1 ? r.x0 : side == 2 ? r.y0 : r.y1;
        };
        auto thick = [&](const rect& r) { return (across ? r.height() : r.width()) > kFillThin; };
        // (Along the base: bars stand side by side, none over another.)
        auto shared = [&](const rect& a, const rect& b) {
            return across ? std::min(a.y1, b.y1) - std::max(a.y0, b.y0)
                          : std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
        };
        for (const rect& b : bars) {
            if (!thick(b)) continue;
            std::vector<rect> group;
            for (const rect& o : bars)
                if (thick(o) && std::fabs(base(o) - base(b)) <= kBaseSlack) group.push_back(o);
            bool apart = true;
            for (size_t i = 0; i < group.size() && apart; i++)
                for (size_t j = i + 1; j < group.size() && apart; j++)
                    apart = shared(group[i], group[j]) <= kBaseSlack;
            std::vector<float> ends;
            for (const rect& o : group) ends.push_back(end(o));
            const size_t places = distinct_places(ends);
            if (apart && ends.size() >= kChartBars && places >= kChartLengths &&
                float(places) >= kChartLengthShare * float(ends.size()))
                return true;
        }
    }
    return false;
}

bool line_chart(const table& t, const std::vector<shape>& shapes) {
    constexpr size_t kSeriesSteps = 3;    // slanted steps of a series' line, at least
    constexpr float kSeriesReach = 0.5f;  // of the grid's width or height a series runs over
    constexpr float kSlant = 0.5f;        // points a step moves both ways to be slanted
    // A step moving across this share of its length, at least, is slanted
    // however short it is (a straight series drawn in fine steps).
    constexpr float kSlantShare = 0.02f;
    constexpr float kBend = 2.0f;  // points a point stands off the line's chord where it bends
    if (t.cols() < 3 && t.rows() < 3) return false;
    // Inner bounds of `bounds` strictly between lo and hi.
    auto crossed = [](const std::vector<float>& bounds, float lo, float hi) {
        size_t n = 0;
        for (size_t i = 1; i + 1 < bounds.size(); i++)
            if (bounds[i] > lo && bounds[i] < hi) n++;
        return n;
    };
    for (const shape& s : shapes) {
        if (!s.stroke || s.fill || s.box.x0 < t.box.x0 - kFillSlack || s.box.x1 > t.box.x1 + kFillSlack ||
            s.box.y0 < t.box.y0 - kFillSlack || s.box.y1 > t.box.y1 + kFillSlack)
            continue;
        const bool across =
            s.box.width() >= kSeriesReach * t.box.width() && crossed(t.col_x, s.box.x0, s.box.x1) >= 2;
        const bool down =
            s.box.height() >= kSeriesReach * t.box.height() && crossed(t.row_y, s.box.y0, s.box.y1) >= 2;
        if (!across && !down) continue;
        size_t slanted = 0;
        float cx = 0, cy = 0;
        std::vector<std::pair<float, float>> points;
        for (const path_cmd& c : s.cmds) {
            const int end = c.op == path_op::curve ? 4 : 0;
            if (c.op == path_op::close) continue;
            const float dx = std::fabs(c.p[0] - cx), dy = std::fabs(c.p[1] - cy);
            if (c.op == path_op::curve ||
                (c.op == path_op::line && std::max(dx, dy) > kSlant &&
                 std::min(dx, dy) > std::min(kSlant, kSlantShare * std::max(dx, dy))))
                slanted++;
            cx = c.p[end];
            cy = c.p[end + 1];
            points.push_back({cx, cy});
        }
        if (slanted >= kSeriesSteps) return true;
        // Fewer slanted steps where the line bends (a derating curve, flat
        // and then falling): a table's diagonal is one straight line.
        if (slanted == 0 || points.size() < 3) continue;
        const float ax = points.front().first, ay = points.front().second;
        const float bx = points.back().first - ax, by = points.back().second - ay;
        const float chord = std::hypot(bx, by);
        if (chord <= 0) continue;
        for (const auto& [px, py] : points)
            if (std::fabs((px - ax) * by - (py - ay) * bx) / chord > kBend) return true;
    }
    return false;
}

namespace {

constexpr size_t kMaxTrimmedShapes = 2000;  // a page of more paths (a map, a plot) is left as drawn
constexpr float kStrokeStraight = 0.01f;    // points a straight rule's ends may stand off its line
constexpr float kStrokeOver = 0.1f;         // points a fill's side may stand past a stroke over it

// Where a solid opaque white stroke of one straight line (a border in the
// page's ground drawn round a tile) runs along one axis: `at` its line,
// [a, b] its extent along it, `half` half its width. A stroke in another
// colour shows its own edge past the fill's.
struct straight_stroke {
    bool horizontal = false;
    float at = 0, a = 0, b = 0, half = 0;
};

bool straight_stroke_of(const shape& s, straight_stroke& out) {
    if (!s.stroke || s.fill || !near_white(s.stroke_rgb) || s.cut || s.dash != 0 || s.alpha < 0.99f ||
        s.line_width <= 0 || s.cmds.size() != 2 || s.cmds[0].op != path_op::move ||
        s.cmds[1].op != path_op::line)
        return false;
    const float x0 = s.cmds[0].p[0], y0 = s.cmds[0].p[1], x1 = s.cmds[1].p[0], y1 = s.cmds[1].p[1];
    out.half = s.line_width / 2;
    if (std::fabs(y0 - y1) <= kStrokeStraight) {
        out = {true, y0, std::min(x0, x1), std::max(x0, x1), out.half};
        return true;
    }
    if (std::fabs(x0 - x1) <= kStrokeStraight) {
        out = {false, x0, std::min(y0, y1), std::max(y0, y1), out.half};
        return true;
    }
    return false;
}

// Moves the side of fill `f` at `from` (one of its box's sides across the
// axis `horizontal` names) to `to`, in its box and on its path.
void move_side(shape& f, bool horizontal, float from, float to) {
    for (path_cmd& c : f.cmds) {  // a box's path has no curves: one point each
        float& v = c.p[horizontal ? 1 : 0];
        if (c.op != path_op::close && std::fabs(v - from) <= kCornerSlack) v = to;
    }
    float& lo = horizontal ? f.box.y0 : f.box.x0;
    float& hi = horizontal ? f.box.y1 : f.box.x1;
    (std::fabs(lo - from) <= std::fabs(hi - from) ? lo : hi) = to;
}

}  // namespace

void trim_fills_under_strokes(std::vector<shape>& shapes) {
    if (shapes.size() > kMaxTrimmedShapes) return;
    std::vector<std::pair<size_t, straight_stroke>> strokes;
    for (size_t j = 0; j < shapes.size(); j++) {
        straight_stroke st;
        if (straight_stroke_of(shapes[j], st)) strokes.push_back({j, st});
    }
    for (size_t i = 0; i < shapes.size(); i++) {
        shape& f = shapes[i];
        if (!f.fill || f.stroke || f.gradient != 0 || f.alpha < 0.99f || f.cut || !box_path(f)) continue;
        for (const auto& [j, st] : strokes) {
            if (j < i) continue;
            // The stroke must run along the whole side.
            const float along0 = st.horizontal ? f.box.x0 : f.box.y0;
            const float along1 = st.horizontal ? f.box.x1 : f.box.y1;
            if (st.a > along0 + kStrokeOver || st.b < along1 - kStrokeOver) continue;
            float& lo = st.horizontal ? f.box.y0 : f.box.x0;
            float& hi = st.horizontal ? f.box.y1 : f.box.x1;
            if (st.at <= lo || st.at >= hi) continue;
            if (lo >= st.at - st.half - kStrokeOver)
                move_side(f, st.horizontal, lo, st.at);
            else if (hi <= st.at + st.half + kStrokeOver)
                move_side(f, st.horizontal, hi, st.at);
        }
    }
}

std::vector<shape> strokes_shown(const std::vector<shape>& shapes) {
    if (shapes.size() > kMaxTrimmedShapes) return {};
    std::vector<size_t> grounds;  // the opaque plain boxes, in the page's drawing order
    for (size_t i = 0; i < shapes.size(); i++) {
        const shape& f = shapes[i];
        if (f.fill && f.gradient == 0 && f.alpha >= 0.99f && !f.cut && !f.cmds.empty() && box_path(f))
            grounds.push_back(i);
    }
    if (grounds.empty()) return {};
    struct piece {
        float x0, y0, x1, y1;
    };
    std::vector<std::pair<size_t, std::vector<path_cmd>>> cut;  // the strokes' paths that show
    for (size_t i = 0; i < shapes.size(); i++) {
        const shape& s = shapes[i];
        // A dashed line (a plot's grid line, a leader) stays whole under
        // the labels set on it, as a clip's cut leaves it.
        if (!s.stroke || s.fill || s.cmds.empty() || s.line_width <= 0 || s.dash != 0) continue;
        if (std::none_of(grounds.begin(), grounds.end(), [&](size_t g) {
                const rect& b = shapes[g].box;
                return g > i && b.x0 < s.box.x1 && b.x1 > s.box.x0 && b.y0 < s.box.y1 && b.y1 > s.box.y0;
            }))
            continue;
        // The path's straight steps; a curved one is left as drawn.
        std::vector<piece> steps;
        float sx = 0, sy = 0, cx = 0, cy = 0;
        bool curved = false;
        for (const path_cmd& c : s.cmds) {
            if (c.op == path_op::curve) curved = true;
            if (c.op == path_op::move) {
                sx = cx = c.p[0];
                sy = cy = c.p[1];
            } else if (c.op == path_op::line || c.op == path_op::close) {
                const float x = c.op == path_op::line ? c.p[0] : sx, y = c.op == path_op::line ? c.p[1] : sy;
                if (x != cx || y != cy) steps.push_back({cx, cy, x, y});
                cx = x;
                cy = y;
            }
        }
        if (curved || steps.empty()) continue;
        const float half = s.line_width / 2;
        std::vector<piece> shown;
        bool hidden = false;
        for (const piece& st : steps) {
            const bool across = std::fabs(st.y0 - st.y1) <= kStrokeStraight;
            const bool down = std::fabs(st.x0 - st.x1) <= kStrokeStraight;
            if (!across && !down) {
                shown.push_back(st);
                continue;
            }
            // Along the step: [lo, hi] at `at`; the parts a box painted
            // later covers from side to side of the pen.
            const float at = across ? st.y0 : st.x0;
            const float lo = across ? std::min(st.x0, st.x1) : std::min(st.y0, st.y1);
            const float hi = across ? std::max(st.x0, st.x1) : std::max(st.y0, st.y1);
            std::vector<std::pair<float, float>> covered;
            for (size_t g : grounds) {
                if (g <= i) continue;
                const rect& b = shapes[g].box;
                const float side0 = across ? b.y0 : b.x0, side1 = across ? b.y1 : b.x1;
                if (side0 > at - half + kStrokeOver || side1 < at + half - kStrokeOver) continue;
                const float a = std::max(lo, across ? b.x0 : b.y0), z = std::min(hi, across ? b.x1 : b.y1);
                if (z > a) covered.push_back({a, z});
            }
            std::sort(covered.begin(), covered.end());
            float from = lo;
            auto show = [&](float a, float z) {
                if (z - a <= kStrokeOver) return;
                shown.push_back(across ? piece{a, at, z, at} : piece{at, a, at, z});
            };
            for (const auto& [a, z] : covered) {
                if (a > from) show(from, a);
                from = std::max(from, z);
            }
            show(from, hi);
            if (!covered.empty()) hidden = true;
        }
        if (!hidden) continue;
        std::vector<path_cmd> cmds;
        for (const piece& st : shown) {
            cmds.push_back({path_op::move, {st.x0, st.y0}});
            cmds.push_back({path_op::line, {st.x1, st.y1}});
        }
        cut.emplace_back(i, std::move(cmds));
    }
    if (cut.empty()) return {};
    std::vector<shape> out = shapes;
    for (auto& [i, cmds] : cut) {
        out[i].cmds = std::move(cmds);
        out[i].cut = true;
    }
    return out;
}

bool abutting(const rect& a, const rect& b) {
    const auto near = [](float u, float v) { return std::fabs(u - v) <= kFillSlack; };
    const auto meet = [](float lo0, float hi0, float lo1, float hi1) {
        return lo1 <= hi0 + kFillSlack && lo0 <= hi1 + kFillSlack;
    };
    return (near(a.y0, b.y0) && near(a.y1, b.y1) && meet(a.x0, a.x1, b.x0, b.x1)) ||
           (near(a.x0, b.x0) && near(a.x1, b.x1) && meet(a.y0, a.y1, b.y0, b.y1));
}

namespace {

constexpr size_t kMaxJoinedFills = 400;  // left fills past this many are a drawing's, not cells'

// A mark drawn over a ground (an answer's circle on a striped row, an
// icon) would vanish under its cell's shading, which the output paints
// over drawings: such a ground stays a drawing under the mark. A plain
// ground on it, its corners square or rounded (a form guide's chips on a
// shaded row), is a ground of its own, its words' shading, no mark.
bool drawn_over(const std::vector<shape>& shapes, size_t i) {
    const rect& g = shapes[i].box;
    for (size_t j = 0; j < shapes.size(); j++) {
        const shape& m = shapes[j];
        if (j == i || (plain_paint(m, true) && (box_path(m) || rounded_path(m)))) continue;
        if (std::min(m.box.width(), m.box.height()) <= kMarkThin) continue;  // a rule, not a mark
        if (m.box.cx() > g.x0 && m.box.cx() < g.x1 && m.box.cy() > g.y0 && m.box.cy() < g.y1 &&
            m.box.width() < g.width() && m.box.height() <= g.height())
            return true;
    }
    return false;
}

// A cell the text spans over columns (a head over a column the rows leave
// empty) stands on the grounds painted cell by cell under the columns it
// joins: no one of them holds it whole, together they do, and the cell
// takes their colour rather than leaving them drawn loose over it.
void take_joined_fills(std::vector<shape>& shapes, std::vector<table>& tables, std::vector<char>& taken) {
    std::vector<size_t> left;
    for (size_t i = 0; i < shapes.size(); i++)
        if (!taken[i] && panel_fill(shapes[i]) && !drawn_over(shapes, i)) left.push_back(i);
    if (left.size() < 2 || left.size() > kMaxJoinedFills) return;
    std::vector<char> used(shapes.size(), 0);
    for (size_t i : left) {
        if (used[i]) continue;
        const uint32_t rgb = shapes[i].fill_rgb & 0xFFFFFF;
        rect band = shapes[i].box;
        std::vector<size_t> members = {i};
        for (bool grown = true; grown;) {
            grown = false;
            for (size_t j : left)
                if (!used[j] && std::find(members.begin(), members.end(), j) == members.end() &&
                    (shapes[j].fill_rgb & 0xFFFFFF) == rgb && abutting(band, shapes[j].box)) {
                    band.add(shapes[j].box);
                    members.push_back(j);
                    grown = true;
                }
        }
        if (members.size() < 2) continue;
        for (table& t : tables) {
            const rect around = {t.box.x0 - kFillSlack, t.box.y0 - kFillSlack, t.box.x1 + kFillSlack,
                                 t.box.y1 + kFillSlack};
            if (band.x0 < around.x0 || band.y0 < around.y0 || band.x1 > around.x1 || band.y1 > around.y1)
                continue;
            const std::vector<table_cell*> under = cells_under(band, t);
            if (under.empty()) continue;
            for (table_cell* c : under) c->background = rgb;
            for (size_t m : members) taken[m] = used[m] = 1;
            break;
        }
    }
}

}  // namespace

void take_cell_fills(std::vector<shape>& shapes, std::vector<table>& tables) {
    std::vector<char> taken(shapes.size(), 0);
    std::vector<std::vector<char>> paired;
    for (const table& t : tables)
        paired.push_back(paired_pales(shapes, {t.box.x0 - kFillSlack, t.box.y0 - kFillSlack,
                                               t.box.x1 + kFillSlack, t.box.y1 + kFillSlack}));
    for (size_t i = 0; i < shapes.size(); i++) {
        const shape& s = shapes[i];
        for (size_t k = 0; k < tables.size(); k++) {
            table& t = tables[k];
            if (!cell_ground(s, t.box, paired[k][i], true) || drawn_over(shapes, i)) continue;
            const rect around = {t.box.x0 - kFillSlack, t.box.y0 - kFillSlack, t.box.x1 + kFillSlack,
                                 t.box.y1 + kFillSlack};
            if (s.box.x0 < around.x0 || s.box.y0 < around.y0 || s.box.x1 > around.x1 || s.box.y1 > around.y1)
                continue;
            // Only a fill its cells hold whole colours them: shading a
            // part would paint over the drawing's rest behind the table.
            std::vector<table_cell*> under = cells_under(s.box, t);
            if (under.empty())
                if (table_cell* c = padded_cell(s.box, t)) under.push_back(c);
            if (under.empty()) continue;
            for (table_cell* c : under) c->background = s.fill_rgb & 0xFFFFFF;  // over an earlier fill
            taken[i] = 1;
        }
    }
    take_joined_fills(shapes, tables, taken);
    // Moving a shape onto itself would empty its path.
    size_t kept = 0;
    for (size_t i = 0; i < shapes.size(); i++) {
        if (taken[i]) continue;
        if (kept != i) shapes[kept] = std::move(shapes[i]);
        kept++;
    }
    shapes.resize(kept);
}

namespace {

// A table set apart by white space alone takes its bounds from the text;
// the grounds painted under its cells (a header band, striped rows) say
// where the cells really end.
constexpr float kGroundReach = 8.0f;  // points a cell's ground reaches over or under its text (the padding)
// Or this share of its tallest line's height: the padding round a key
// figure set large on its tile grows with the figure.
constexpr float kGroundReachShare = 0.5f;
constexpr float kGroundWide = 72.0f;  // and beside it (a column set wider than its text)
constexpr float kThinRow = 4.0f;      // points: bounds closer with no text between are one (a white gap)
constexpr float kOnBound = 1.5f;      // a ground's side this close to a bound stands on it
constexpr float kCrossing = 0.25f;    // a line reaching this share of its height over a side crosses it
constexpr size_t kMaxGrounds = 400;
constexpr size_t kMaxPlaces = 2000;  // a larger grid is looked at no further

struct side_piece {
    float y = 0, x0 = 0, x1 = 0;
};

int find_root(std::vector<int>& parent, int i) {
    while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    return i;
}

// The bound of `bounds` within kOnBound of v, or -1.
int bound_at(const std::vector<float>& bounds, float v) {
    for (size_t k = 0; k < bounds.size(); k++)
        if (std::fabs(bounds[k] - v) <= kOnBound) return int(k);
    return -1;
}

}  // namespace

bool fit_to_fills(table& t, const std::vector<shape>& shapes, const std::vector<text_line>& lines) {
    // Rules across only (a browser's table ruled under its rows) leave the
    // columns to the text as well.
    if (std::any_of(t.borders.begin(), t.borders.end(), [](const segment& b) { return !b.horizontal(); }) ||
        t.rows() < 1 || t.cols() < 1 || t.cells.empty() || size_t(t.rows()) * size_t(t.cols()) > kMaxPlaces)
        return false;
    for (const table_cell& c : t.cells)
        if (c.row < 0 || c.col < 0 || c.row_span < 1 || c.col_span < 1 || c.row + c.row_span > t.rows() ||
            c.col + c.col_span > t.cols())
            return false;
    float pad = kGroundReach;
    for (const text_line& l : lines)
        if (l.box.cx() > t.box.x0 && l.box.cx() < t.box.x1 && l.box.cy() > t.box.y0 && l.box.cy() < t.box.y1)
            pad = std::max(pad, kGroundReachShare * l.box.height());
    const rect reach = {t.box.x0 - kGroundWide, t.box.y0 - pad, t.box.x1 + kGroundWide, t.box.y1 + pad};
    const std::vector<char> paired = paired_pales(shapes, reach);
    std::vector<rect> fills;
    for (size_t i = 0; i < shapes.size(); i++) {
        const shape& s = shapes[i];
        if (cell_ground(s, t.box, paired[i], false) && s.box.x0 >= reach.x0 && s.box.y0 >= reach.y0 &&
            s.box.x1 <= reach.x1 && s.box.y1 <= reach.y1)
            fills.push_back(s.box);
    }
    // A table whose cells hold its grounds already (one found from them)
    // has nothing to follow.
    if (fills.empty() || fills.size() > kMaxGrounds || bar_chart(t, shapes, lines) ||
        std::all_of(fills.begin(), fills.end(), [&](const rect& f) { return !cells_under(f, t).empty(); }))
        return false;
    auto in_table = [&](const rect& b) {
        return b.cx() > t.box.x0 && b.cx() < t.box.x1 && b.cy() > t.box.y0 && b.cy() < t.box.y1;
    };
    // The table's glyphs, each with the cell it stands in.
    std::vector<rect> glyphs;
    std::vector<const table_cell*> glyph_cell;
    for (const text_line& l : lines)
        if (in_table(l.box))
            for (const glyph& g : l.glyphs) {
                if (g.c == U' ') continue;
                glyphs.push_back(g.box);
                const table_cell* at = nullptr;
                for (const table_cell& c : t.cells)
                    if (g.box.cx() >= c.box.x0 && g.box.cx() <= c.box.x1 && l.box.cy() >= c.box.y0 &&
                        l.box.cy() <= c.box.y1)
                        at = &c;
                glyph_cell.push_back(at);
            }
    // Each column bound moves to a ground's side in the white between the
    // text of the cells that end at it and of those that start there (a
    // cell spanning it may set its text across it).
    const size_t cols = size_t(t.cols());
    std::vector<float> col_x = t.col_x;
    for (size_t k = 0; k <= cols; k++) {
        float lo = k == 0 ? t.col_x[0] - kGroundWide : -1e9f;
        float hi = k == cols ? t.col_x[cols] + kGroundWide : 1e9f;
        for (size_t i = 0; i < glyphs.size(); i++) {
            const table_cell* c = glyph_cell[i];
            if (!c) continue;
            if (size_t(c->col + c->col_span) == k) lo = std::max(lo, glyphs[i].x1);
            if (size_t(c->col) == k) hi = std::min(hi, glyphs[i].x0);
        }
        float best = t.col_x[k];
        float best_d = 1e9f;
        for (const rect& f : fills)
            for (float x : {f.x0, f.x1})
                if (x >= lo - kCornerSlack && x <= hi + kCornerSlack && std::fabs(x - t.col_x[k]) < best_d) {
                    best = x;
                    best_d = std::fabs(x - t.col_x[k]);
                }
        col_x[k] = best;
    }
    for (size_t k = 0; k < cols; k++)
        if (col_x[k + 1] - col_x[k] <= kOnBound) return false;
    // Grounds that stand on column bounds on both sides are cells'; any
    // other (a highlight, a bar) is left to the drawing.
    std::vector<rect> grounds;
    for (const rect& f : fills) {
        const int c0 = bound_at(col_x, f.x0), c1 = bound_at(col_x, f.x1);
        if (c0 >= 0 && c1 > c0) grounds.push_back(f);
    }
    if (grounds.empty()) return false;
    // The grounds' tops and feet, joined at one height, and those that
    // run through no line of text.
    std::vector<side_piece> pieces;
    for (const rect& g : grounds) pieces.insert(pieces.end(), {{g.y0, g.x0, g.x1}, {g.y1, g.x0, g.x1}});
    std::sort(pieces.begin(), pieces.end(),
              [](const side_piece& a, const side_piece& b) { return a.y < b.y; });
    std::vector<float> edges;
    for (size_t i = 0; i < pieces.size();) {
        size_t j = i;
        float sum = 0;
        bool crossed = false;
        while (j < pieces.size() && pieces[j].y - pieces[i].y <= kOnBound) sum += pieces[j++].y;
        const float y = sum / float(j - i);
        for (const text_line& l : lines) {
            const float m = kCrossing * l.box.height();
            if (l.box.y0 + m >= y || l.box.y1 - m <= y) continue;
            for (size_t k = i; k < j && !crossed; k++)
                crossed = l.box.x1 > pieces[k].x0 && l.box.x0 < pieces[k].x1;
        }
        if (!crossed) edges.push_back(y);
        i = j;
    }
    // A row bound of the text gives way to a ground's side in the same
    // white between lines, and goes where grounds run on across it from
    // one side of the table to the other (a header's two lines in one band).
    auto line_between = [&](float a, float b) {
        return std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
            return in_table(l.box) && l.box.cy() > std::min(a, b) && l.box.cy() < std::max(a, b);
        });
    };
    std::vector<float> bounds = edges;
    for (float y : t.row_y) {
        bool replaced = std::any_of(edges.begin(), edges.end(), [&](float e) { return !line_between(y, e); });
        std::vector<std::pair<float, float>> across;
        for (const rect& g : grounds)
            if (g.y0 + kOnBound < y && g.y1 - kOnBound > y) across.push_back({g.x0, g.x1});
        std::sort(across.begin(), across.end());
        float reached = col_x.front();
        for (const auto& [x0, x1] : across)
            if (x0 <= reached + kOnBound) reached = std::max(reached, x1);
        if (!replaced && reached < col_x.back() - kOnBound) bounds.push_back(y);
    }
    std::sort(bounds.begin(), bounds.end());
    std::vector<float> row_y;
    for (float y : bounds)
        if (row_y.empty() || y - row_y.back() > kOnBound) row_y.push_back(y);
    // The grounds' sides either side of a white gap between rows are one
    // bound, in the gap's middle.
    for (size_t k = 0; k + 1 < row_y.size();)
        if (row_y[k + 1] - row_y[k] < kThinRow && !line_between(row_y[k], row_y[k + 1])) {
            row_y[k] = (row_y[k] + row_y[k + 1]) / 2;
            row_y.erase(row_y.begin() + std::ptrdiff_t(k) + 1);
        } else {
            k++;
        }
    if (row_y.size() < 2) return false;
    const rect box = {col_x.front(), row_y.front(), col_x.back(), row_y.back()};
    // The grown table takes no line it did not hold.
    for (const text_line& l : lines)
        if (!in_table(l.box) && l.box.cx() > box.x0 && l.box.cx() < box.x1 && l.box.cy() > box.y0 &&
            l.box.cy() < box.y1)
            return false;
    // Each old cell takes the new rows whose middles it holds (or the one
    // its own middle falls in); cells that come to share a place join. A
    // row of white between grounds (a heading band set off above the
    // table's head) is no cell's: taken in, it would leave the cell taller
    // than its ground.
    const size_t rows = row_y.size() - 1;
    std::vector<char> gap(rows, 0);
    for (size_t r = 0; r < rows; r++) {
        const float y0 = row_y[r], y1 = row_y[r + 1], mid = (y0 + y1) / 2;
        gap[r] = std::none_of(glyphs.begin(), glyphs.end(),
                              [&](const rect& g) { return g.cy() > y0 && g.cy() < y1; }) &&
                 std::none_of(grounds.begin(), grounds.end(),
                              [&](const rect& g) { return g.y0 < mid && g.y1 > mid; });
    }
    std::vector<int> owner(rows * cols, -1), parent;
    auto join = [&](int a, int b) { parent[size_t(find_root(parent, a))] = find_root(parent, b); };
    for (size_t i = 0; i < t.cells.size(); i++) {
        const table_cell& c = t.cells[i];
        parent.push_back(int(i));
        const float y0 = t.row_y[size_t(c.row)], y1 = t.row_y[size_t(c.row + c.row_span)];
        std::vector<size_t> in;
        for (size_t r = 0; r < rows; r++) {
            const float mid = (row_y[r] + row_y[r + 1]) / 2;
            if (mid > y0 && mid < y1 && !gap[r]) in.push_back(r);
        }
        if (in.empty()) {
            size_t r = 0;
            while (r + 1 < rows && (y0 + y1) / 2 > row_y[r + 1]) r++;
            in.push_back(r);
        }
        for (size_t r : in)
            for (int k = c.col; k < c.col + c.col_span && size_t(k) < cols; k++) {
                int& o = owner[r * cols + size_t(k)];
                if (o >= 0)
                    join(int(i), o);
                else
                    o = int(i);
            }
    }
    for (int& o : owner)
        if (o < 0) {
            o = int(parent.size());
            parent.push_back(o);
        }
    struct span {
        size_t r0 = SIZE_MAX, c0 = SIZE_MAX, r1 = 0, c1 = 0;  // r1, c1 past the end
    };
    auto spans = [&]() {
        std::vector<span> out(parent.size());
        for (size_t r = 0; r < rows; r++)
            for (size_t c = 0; c < cols; c++) {
                span& s = out[size_t(find_root(parent, owner[r * cols + c]))];
                s = {std::min(s.r0, r), std::min(s.c0, c), std::max(s.r1, r + 1), std::max(s.c1, c + 1)};
            }
        return out;
    };
    // A cell is a rectangle: whatever lies within its reach joins it.
    for (bool changed = true; changed;) {
        changed = false;
        const std::vector<span> sp = spans();
        for (size_t g = 0; g < sp.size(); g++) {
            const span& s = sp[g];
            if (find_root(parent, int(g)) != int(g) || s.r1 == 0) continue;
            for (size_t rr = s.r0; rr < s.r1; rr++)
                for (size_t cc = s.c0; cc < s.c1; cc++)
                    if (find_root(parent, owner[rr * cols + cc]) != find_root(parent, int(g))) {
                        join(owner[rr * cols + cc], int(g));
                        changed = true;
                    }
        }
    }
    // A ground over several places with the text of one cell at most is
    // that cell's (a heading over its columns, a label over its rows); a
    // row's stripe under several cells' text leaves them apart.
    std::vector<char> text(rows * cols, 0);
    for (const rect& g : glyphs) {
        size_t r = 0, c = 0;
        while (r < rows && !(g.cy() > row_y[r] && g.cy() < row_y[r + 1])) r++;
        while (c < cols && !(g.cx() > col_x[c] && g.cx() < col_x[c + 1])) c++;
        if (r < rows && c < cols) text[r * cols + c] = 1;
    }
    for (const rect& g : grounds) {
        const int r0 = bound_at(row_y, g.y0), r1 = bound_at(row_y, g.y1);
        const int c0 = bound_at(col_x, g.x0), c1 = bound_at(col_x, g.x1);
        if (r0 < 0 || r1 <= r0 || c0 < 0 || c1 <= c0 || (r1 - r0) * (c1 - c0) < 2) continue;
        const std::vector<span> sp = spans();
        std::vector<int> held, with_text;
        bool within = true;
        for (size_t r = size_t(r0); r < size_t(r1); r++)
            for (size_t c = size_t(c0); c < size_t(c1); c++) {
                const int g2 = find_root(parent, owner[r * cols + c]);
                const span& s = sp[size_t(g2)];
                within = within && s.r0 >= size_t(r0) && s.r1 <= size_t(r1) && s.c0 >= size_t(c0) &&
                         s.c1 <= size_t(c1);
                held.push_back(g2);
                if (text[r * cols + c] &&
                    std::find(with_text.begin(), with_text.end(), g2) == with_text.end())
                    with_text.push_back(g2);
            }
        if (!within || with_text.size() > 1) continue;
        for (int h : held) join(h, held.front());
    }
    const std::vector<span> sp = spans();
    std::vector<table_cell> cells;
    for (size_t g = 0; g < sp.size(); g++) {
        if (find_root(parent, int(g)) != int(g) || sp[g].r1 == 0) continue;
        table_cell cell = grid_cell(sp[g].r0, sp[g].c0, sp[g].r1, sp[g].c1, col_x, row_y);
        // (Text aligned against its own lines stays so in the place that takes it.)
        for (size_t i = 0; i < t.cells.size(); i++)
            if (t.cells[i].own_measure && find_root(parent, int(i)) == int(g)) cell.own_measure = true;
        cells.push_back(std::move(cell));
    }
    std::sort(cells.begin(), cells.end(), [](const table_cell& a, const table_cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    t.col_x = std::move(col_x);
    t.row_y = std::move(row_y);
    t.cells = std::move(cells);
    t.box = box;
    t.drawn_rows = true;
    return true;
}

namespace {

// Summed over the three channels: a bar at most this bright is dark, and
// letters at least this bright are light (unreadable on a white page).
constexpr int kDarkBar = 3 * 0x80;
constexpr int kLightText = 3 * 0xC0;

constexpr float kBarApart = 1.0f;    // text sizes between two bars beside each other, at most
constexpr float kReachInto = 0.25f;  // of a line's height it shares with a bar to reach into it
constexpr float kUnderTab = 3.0f;    // a tab's heights the frame it names reaches under it, at least
constexpr float kTabShare = 0.25f;   // of that frame's width a tab spans, at most

int brightness(uint32_t rgb) { return int((rgb >> 16) & 0xFF) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF); }

}  // namespace

namespace {

// A ground that reaches past its words by the same white on both sides
// (a web page's inline code, its padding) holds no space in that white: a
// blank set there, wholly within the ground, between its words and a
// glyph outside it that starts where the ground ends, is the padding's
// ("`id`." reads "id.", not "id .").
// A ground that reaches past one side only (a run shaded with the space
// after it) keeps its blank. `inside` lists the glyphs on the ground,
// left to right, `words` bounds those that are not blank.
void drop_padding_blanks(text_line& l, const std::vector<size_t>& inside, const rect& ground,
                         const rect& words) {
    const float left = words.x0 - ground.x0, right = ground.x1 - words.x1;
    if (left <= kPaddingLeast || std::fabs(left - right) > kPaddingSlack) return;
    auto blank = [&](size_t k) { return l.glyphs[k].c == U' '; };
    const size_t last = inside.back(), first = inside.front();
    if (blank(last) && last + 1 < l.glyphs.size() && l.glyphs[last + 1].box.x0 <= ground.x1 + kPaddingSlack &&
        l.glyphs[last + 1].box.cx() > ground.x1)
        l.glyphs.erase(l.glyphs.begin() + long(last));
    if (blank(first) && first > 0 && l.glyphs[first - 1].box.x1 >= ground.x0 - kPaddingSlack &&
        l.glyphs[first - 1].box.cx() < ground.x0)
        l.glyphs.erase(l.glyphs.begin() + long(first));
}

}  // namespace

void mark_highlights(std::vector<text_line>& lines, std::vector<shape>& shapes) {
    for (shape& s : shapes) {
        if (!highlight_shape(s)) continue;
        for (text_line& l : lines) {
            if (!l.horizontal || l.glyphs.empty()) continue;
            if (std::min(s.box.y1, l.box.y1) <= std::max(s.box.y0, l.box.y0)) continue;
            rect marked, words;
            std::vector<size_t> inside;
            float largest = 0;
            for (size_t k = 0; k < l.glyphs.size(); k++) {
                const rect& b = l.glyphs[k].box;
                if (b.cx() >= s.box.x0 && b.cx() <= s.box.x1) {
                    inside.push_back(k);
                    marked.add(b);
                    // (A space between words may be set at the line's size.)
                    if (l.glyphs[k].c == U' ' || l.glyphs[k].c == U'\t') continue;
                    largest = std::max(largest, l.glyphs[k].size);
                    words.add(b);
                }
            }
            // A fill behind white alone (a check box in the white a tab
            // keeps between words) shades no text.
            if (inside.empty() || words.empty()) continue;
            // The fill stands behind this line alone, about its height; or,
            // behind words set smaller than the rest of their line (a tag in
            // running text), about theirs.
            auto fits = [&](float size, const rect& text) {
                const float shared = std::min(s.box.y1, text.y1) - std::max(s.box.y0, text.y0);
                return s.box.height() >= kHighlightLow * size && s.box.height() <= kHighlightHigh * size &&
                       shared >= kHighlightCover * text.height();
            };
            const bool smaller = largest > 0 && largest < l.size();
            if (!fits(l.size(), l.box) && !(smaller && fits(largest, words))) continue;
            const float size = smaller ? largest : l.size();
            // A band much wider than its text (a heading bar) is a drawing.
            // A chip round a letter or two (a form guide's W, D, L) is as
            // wide beside so little text, yet reaches hardly past it and is
            // no taller than its line; a badge padded all round is a box.
            if (marked.width() < kHighlightText * s.box.width() &&
                (std::max(marked.x0 - s.box.x0, s.box.x1 - marked.x1) > kTagMargin * size ||
                 s.box.height() > kChipHeight * size))
                continue;
            // So is a dark band under light letters that reaches well past
            // them (a section's heading bar, white on a dark ground): it is
            // a shaded cell's, as other bars are.
            const bool light_on_dark =
                brightness(s.fill_rgb & 0xFFFFFF) <= kDarkBar &&
                std::all_of(inside.begin(), inside.end(), [&](size_t k) {
                    return l.glyphs[k].c == U' ' || brightness(l.glyphs[k].rgb) >= kLightText;
                });
            if (light_on_dark && std::max(marked.x0 - s.box.x0, s.box.x1 - marked.x1) > kTagMargin * size)
                break;
            // So is a box that holds a line of its own under or over this
            // one (a masthead's title over its strap line): shading the
            // title alone would leave the other line's light text bare.
            const bool holds_more = std::any_of(lines.begin(), lines.end(), [&](const text_line& o) {
                if (&o == &l || o.glyphs.empty() || o.box.cx() < s.box.x0 || o.box.cx() > s.box.x1 ||
                    o.box.cy() < s.box.y0 || o.box.cy() > s.box.y1)
                    return false;
                const float shared = std::min(o.box.y1, l.box.y1) - std::max(o.box.y0, l.box.y0);
                return shared < 0.5f * std::min(o.box.height(), l.box.height());
            });
            if (holds_more) break;
            for (size_t k : inside) l.glyphs[k].background = s.fill_rgb & 0xFFFFFF;
            s.highlight = true;
            drop_padding_blanks(l, inside, s.box, words);
            float gap = 0;
            for (size_t k = 1; k < inside.size(); k++)
                gap = std::max(gap, l.glyphs[inside[k]].box.x0 - l.glyphs[inside[k - 1]].box.x1);
            s.tag = marked.x0 - s.box.x0 <= kTagMargin * size && s.box.x1 - marked.x1 <= kTagMargin * size &&
                    gap <= kTagGap * size;
            break;
        }
    }
}

namespace {

// The line of light letters the dark bar s holds alone, a line high (a
// heading on its band), or null: no other text reaches into it, and no
// fill stands beside it on its row.
const text_line* bar_heading(const shape& s, const std::vector<text_line>& lines,
                             const std::vector<shape>& shapes) {
    if (s.highlight || !filled_box(s) || brightness(s.fill_rgb & 0xFFFFFF) > kDarkBar) return nullptr;
    const text_line* held = nullptr;
    for (const text_line& l : lines) {
        // (A line under the bar may touch its foot.)
        const float shared = std::min(l.box.y1, s.box.y1) - std::max(l.box.y0, s.box.y0);
        if (l.glyphs.empty() || overlap(l.box, s.box) <= 0 || shared < kReachInto * l.box.height()) continue;
        const bool inside = l.horizontal && l.box.x0 >= s.box.x0 - kCornerSlack &&
                            l.box.x1 <= s.box.x1 + kCornerSlack && l.box.cy() > s.box.y0 &&
                            l.box.cy() < s.box.y1;
        if (!inside || held) return nullptr;
        held = &l;
    }
    const float size = held ? held->size() : 0;
    const bool light = held && std::all_of(held->glyphs.begin(), held->glyphs.end(), [](const glyph& g) {
                           return g.c == U' ' || brightness(g.rgb) >= kLightText;
                       });
    const float shared = held ? std::min(s.box.y1, held->box.y1) - std::max(s.box.y0, held->box.y0) : 0;
    if (!light || size <= 0 || s.box.height() < kHighlightLow * size ||
        s.box.height() > kHighlightHigh * size || shared < kHighlightCover * held->box.height())
        return nullptr;
    // A bar with another fill beside it on its row (the next of a
    // header row's cells) is part of what they draw together.
    const bool beside = std::any_of(shapes.begin(), shapes.end(), [&](const shape& o) {
        // (A rule down the gutter beside it, or a panel round it, is none.)
        if (&o == &s || !o.fill || std::min(o.box.width(), o.box.height()) <= kFillThin ||
            o.box.height() > 2 * s.box.height())
            return false;
        const float across = std::min(o.box.y1, s.box.y1) - std::max(o.box.y0, s.box.y0);
        const float gap = std::max(o.box.x0 - s.box.x1, s.box.x0 - o.box.x1);
        return across > kReachInto * s.box.height() && gap <= kBarApart * size && gap > -kCornerSlack;
    });
    if (beside) return nullptr;
    // A tab in the top corner of a frame's outline that reaches well under
    // it (a storyboard's frame number, a figure's label) names that frame:
    // no heading of the text's, it stays drawn on it with its letters.
    // (On a frame with a ground of its own the tab stays a cell: set apart
    // from it, its light letters could fall on that ground and vanish.)
    auto holds = [&](const shape& o) {
        return &o != &s && s.box.x0 >= o.box.x0 - kCornerSlack && s.box.x1 <= o.box.x1 + kCornerSlack &&
               s.box.y0 >= o.box.y0 - kCornerSlack && s.box.y1 <= o.box.y1 + kCornerSlack;
    };
    const bool tab =
        std::any_of(shapes.begin(), shapes.end(),
                    [&](const shape& o) {
                        return o.stroke && !o.fill && holds(o) && s.box.y0 - o.box.y0 <= s.box.height() &&
                               o.box.y1 - s.box.y1 >= kUnderTab * s.box.height() &&
                               s.box.width() <= kTabShare * o.box.width();
                    }) &&
        std::none_of(shapes.begin(), shapes.end(), [&](const shape& o) { return o.fill && holds(o); });
    return tab ? nullptr : held;
}

}  // namespace

std::vector<rect> heading_bars(const std::vector<shape>& shapes, const std::vector<text_line>& lines) {
    std::vector<rect> out;
    for (const shape& s : shapes) {
        const text_line* held = bar_heading(s, lines, shapes);
        if (!held) continue;
        // One phrase: a row of column heads on one band is a table's.
        bool phrase = true;
        for (size_t i = 1; i < held->glyphs.size() && phrase; i++)
            phrase = held->glyphs[i].box.x0 - held->glyphs[i - 1].box.x1 <= held->size();
        if (phrase) out.push_back(s.box);
    }
    return out;
}

void bar_cells(const std::vector<text_line>& lines, std::vector<shape>& shapes, std::vector<table>& tables) {
    for (size_t i = 0; i < shapes.size();) {
        const shape& s = shapes[i];
        if (std::any_of(tables.begin(), tables.end(),
                        [&](const table& t) { return overlap(t.box, s.box) > 0; }) ||
            !bar_heading(s, lines, shapes)) {
            i++;
            continue;
        }
        table t;
        t.box = s.box;
        t.col_x = {s.box.x0, s.box.x1};
        t.row_y = {s.box.y0, s.box.y1};
        table_cell cell;
        cell.box = s.box;
        cell.background = s.fill_rgb & 0xFFFFFF;
        t.cells.push_back(std::move(cell));
        t.drawn_rows = true;
        tables.push_back(std::move(t));
        shapes.erase(shapes.begin() + std::ptrdiff_t(i));
    }
}

void settle_tags(std::vector<drawing>& drawings) {
    for (drawing& d : drawings) {
        for (shape& s : d.shapes) {
            if (!s.tag) continue;
            // A ground that shares its line with other shapes, touches them
            // or has others of its colour (a row's cells, a table's stripes)
            // is part of what they draw; only the frames and grounds round
            // it may come near.
            for (const shape& o : d.shapes) {
                if (&o == &s) continue;
                const rect& b = s.box;
                if (o.box.x0 <= b.x0 + kCornerSlack && o.box.x1 >= b.x1 - kCornerSlack &&
                    o.box.y0 <= b.y0 + kCornerSlack && o.box.y1 >= b.y1 - kCornerSlack)
                    continue;
                const bool beside = std::min(o.box.y1, b.y1) > std::max(o.box.y0, b.y0);
                const bool touches = o.box.x0 <= b.x1 + kTagTouch && o.box.x1 >= b.x0 - kTagTouch &&
                                     o.box.y0 <= b.y1 + kTagTouch && o.box.y1 >= b.y0 - kTagTouch;
                const bool alike = o.fill && (o.fill_rgb & 0xFFFFFF) == (s.fill_rgb & 0xFFFFFF);
                if (beside || touches || alike) {
                    s.tag = false;
                    break;
                }
            }
        }
    }
}

}  // namespace reader
