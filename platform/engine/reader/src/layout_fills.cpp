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
constexpr float kFillThin = 3.0f;   // a rectangle this thin is a rule, not a fill
constexpr float kCellShare = 0.8f;  // of a cell's area the fill must cover
constexpr float kFillShare = 0.9f;  // of the fill's area its cells must cover to take it whole
constexpr float kCornerSlack = 0.5f;
// A highlight is as tall as 0.7 to 2.2 times its line's text, covers most
// of the line's height, and its text spans most of its width.
constexpr float kHighlightLow = 0.7f, kHighlightHigh = 2.2f;
constexpr float kHighlightCover = 0.7f;
constexpr float kHighlightText = 0.6f;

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

// A path that is its own bounding rectangle, however thin.
bool box_path(const shape& s) {
    // A path kept without its points is its rectangle.
    if (s.cmds.size() > 6) return false;
    auto on_edge = [](float v, float a, float b) {
        return std::fabs(v - a) <= kCornerSlack || std::fabs(v - b) <= kCornerSlack;
    };
    for (const path_cmd& c : s.cmds) {
        if (c.op == path_op::curve) return false;
        if (c.op == path_op::close) continue;
        if (!on_edge(c.p[0], s.box.x0, s.box.x1) || !on_edge(c.p[1], s.box.y0, s.box.y1)) return false;
    }
    return true;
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
constexpr float kRoundShare = 0.3f;
constexpr float kRoundMax = 5.0f;
constexpr size_t kRoundCmds = 40;  // four corners of four curves each, with room

bool rounded_path(const shape& s) {
    if (s.cmds.size() > kRoundCmds || s.box.empty()) return false;
    const float radius = std::min(kRoundMax, kRoundShare * std::min(s.box.width(), s.box.height()));
    auto near = [](float v, float a, float b, float within) {
        return std::fabs(v - a) <= within || std::fabs(v - b) <= within;
    };
    auto by_corner = [&](float x, float y) {
        return near(x, s.box.x0, s.box.x1, radius + kCornerSlack) &&
               near(y, s.box.y0, s.box.y1, radius + kCornerSlack);
    };
    bool curved = false;
    for (const path_cmd& c : s.cmds) {
        if (c.op == path_op::close) continue;
        if (c.op == path_op::curve) {
            curved = true;
            for (int k = 0; k < 6; k += 2)
                if (!by_corner(c.p[k], c.p[k + 1])) return false;
        } else if (!by_corner(c.p[0], c.p[1]) || (!near(c.p[0], s.box.x0, s.box.x1, kCornerSlack) &&
                                                  !near(c.p[1], s.box.y0, s.box.y1, kCornerSlack))) {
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

}  // namespace

bool plain_rectangle(const shape& s) {
    return filled_box(s) && std::min(s.box.width(), s.box.height()) > kFillThin;
}

bool highlight_shape(const shape& s) {
    return plain_paint(s, true) && std::min(s.box.width(), s.box.height()) > kFillThin &&
           (box_path(s) || rounded_path(s));
}

bool bar_chart(const table& t, const std::vector<shape>& shapes) {
    std::vector<rect> bars;
    for (const shape& s : shapes)
        if (filled_box(s) && s.box.x0 >= t.box.x0 - kFillSlack && s.box.x1 <= t.box.x1 + kFillSlack &&
            s.box.y0 >= t.box.y0 - kFillSlack && s.box.y1 <= t.box.y1 + kFillSlack)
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

void take_cell_fills(std::vector<shape>& shapes, std::vector<table>& tables) {
    std::vector<char> taken(shapes.size(), 0);
    for (size_t i = 0; i < shapes.size(); i++) {
        const shape& s = shapes[i];
        if (!plain_rectangle(s)) continue;
        const rect grown = {s.box.x0 - kFillSlack, s.box.y0 - kFillSlack, s.box.x1 + kFillSlack,
                            s.box.y1 + kFillSlack};
        for (table& t : tables) {
            const rect around = {t.box.x0 - kFillSlack, t.box.y0 - kFillSlack, t.box.x1 + kFillSlack,
                                 t.box.y1 + kFillSlack};
            if (s.box.x0 < around.x0 || s.box.y0 < around.y0 || s.box.x1 > around.x1 || s.box.y1 > around.y1)
                continue;
            // Only a fill its cells hold whole colours them: shading a
            // part would paint over the drawing's rest behind the table.
            float covered = 0;
            std::vector<table_cell*> under;
            for (table_cell& c : t.cells) {
                const float own = area(c.box);
                if (own <= 0 || overlap(c.box, s.box) < kCellShare * own) continue;
                if (c.box.x0 < grown.x0 || c.box.y0 < grown.y0 || c.box.x1 > grown.x1 || c.box.y1 > grown.y1)
                    continue;  // the cell reaches beyond the fill
                under.push_back(&c);
                covered += overlap(c.box, s.box);
            }
            if (under.empty() || covered < kFillShare * area(s.box)) continue;
            for (table_cell* c : under) c->background = s.fill_rgb & 0xFFFFFF;  // over an earlier fill
            taken[i] = 1;
        }
    }
    // Moving a shape onto itself would empty its path.
    size_t kept = 0;
    for (size_t i = 0; i < shapes.size(); i++) {
        if (taken[i]) continue;
        if (kept != i) shapes[kept] = std::move(shapes[i]);
        kept++;
    }
    shapes.resize(kept);
}

void mark_highlights(std::vector<text_line>& lines, std::vector<shape>& shapes) {
    for (shape& s : shapes) {
        if (!highlight_shape(s)) continue;
        for (text_line& l : lines) {
            if (!l.horizontal || l.glyphs.empty()) continue;
            const float size = l.size();
            // The fill stands behind this line alone, about its height.
            if (s.box.height() < kHighlightLow * size || s.box.height() > kHighlightHigh * size) continue;
            const float shared = std::min(s.box.y1, l.box.y1) - std::max(s.box.y0, l.box.y0);
            if (shared < kHighlightCover * l.box.height()) continue;
            rect marked;
            std::vector<size_t> inside;
            for (size_t k = 0; k < l.glyphs.size(); k++) {
                const rect& b = l.glyphs[k].box;
                if (b.cx() >= s.box.x0 && b.cx() <= s.box.x1) {
                    inside.push_back(k);
                    marked.add(b);
                }
            }
            // A band much wider than its text (a heading bar) is a drawing.
            if (inside.empty() || marked.width() < kHighlightText * s.box.width()) continue;
            for (size_t k : inside) l.glyphs[k].background = s.fill_rgb & 0xFFFFFF;
            s.highlight = true;
            break;
        }
    }
}

}  // namespace reader
