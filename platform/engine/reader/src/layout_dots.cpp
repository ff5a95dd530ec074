// Dotted rules a page paints dot by dot: each dot a fill of its own (a
// browser's dotted border) or a short stroke of its own, or all of a
// rule's dots one path of small circles. They become one dotted stroke, so that the rule is found as the
// rules drawn with a dash pattern are (a heading's rule, a table's dotted
// grid) and the output draws one line rather than hundreds of dots.
#include <algorithm>
#include <cmath>

#include "reader/layout.h"

namespace reader {

namespace {

constexpr float kThickest = 3.5f;    // points a rule's dots are thick, at most
constexpr float kLongest = 4.0f;     // points a dot or dash is long, at most: a longer piece is a rule
constexpr float kDotsAlike = 0.35f;  // points the pieces of one rule differ in thickness by, at most
constexpr float kLevel = 0.5f;       // points their centres stand off the rule's line, at most
constexpr float kWidestGap = 3.0f;   // thicknesses between two pieces, at most
constexpr float kLeastGap = 0.25f;   // thicknesses the pieces stand apart, at least, as a rule
constexpr size_t kLeastDots = 6;
// Rows of dots closer than this many thicknesses side by side are a
// pattern (a dotted ground, a halftone, a code's modules), not rules.
constexpr float kPatternRows = 4.0f;
// Ems a list's drawn bullet stands before its line's text, at most.
constexpr float kBulletReach = 2.0f;

struct dot {
    rect box;
    size_t shape;
};

// The colour a dot or dash is painted in.
uint32_t ink_of(const shape& s) { return s.fill ? s.fill_rgb : s.stroke_rgb; }

// The ink of a short straight stroke along an axis, drawn whole: its line
// as thick as its width (its box where it has no length, a round cap's
// dot); empty for any other shape.
rect stroke_ink(const shape& s) {
    if (!s.stroke || s.fill || s.dash != 0 || s.cut || s.cmds.size() != 2 || s.cmds[0].op != path_op::move ||
        s.cmds[1].op != path_op::line || s.line_width <= 0)
        return {};
    const float x0 = s.cmds[0].p[0], y0 = s.cmds[0].p[1], x1 = s.cmds[1].p[0], y1 = s.cmds[1].p[1];
    const float half = s.line_width / 2;
    if (x0 == x1 && y0 == y1) return s.box;
    if (y0 == y1) return {std::min(x0, x1), y0 - half, std::max(x0, x1), y0 + half};
    if (x0 == x1) return {x0 - half, std::min(y0, y1), x0 + half, std::max(y0, y1)};
    return {};
}

bool dot_sized(const rect& b) {
    return b.width() > 0 && b.height() > 0 && std::max(b.width(), b.height()) <= kLongest &&
           std::min(b.width(), b.height()) <= kThickest;
}

// A plain fill's subpaths, each's box; none when a subpath is no piece.
std::vector<rect> subpath_dots(const shape& s) {
    std::vector<rect> out;
    bool open = false;
    for (const path_cmd& c : s.cmds) {
        const int points = c.op == path_op::curve ? 3 : c.op == path_op::close ? 0 : 1;
        if (c.op == path_op::move || !open) {
            out.push_back({c.p[0], c.p[1], c.p[0], c.p[1]});
            open = true;
        }
        for (int k = 0; k < points; k++)
            out.back().add({c.p[2 * k], c.p[2 * k + 1], c.p[2 * k], c.p[2 * k + 1]});
    }
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const rect& r) { return r.width() <= 0 && r.height() <= 0; }),
              out.end());
    for (const rect& r : out)
        if (!dot_sized(r)) return {};
    return out;
}

struct run {
    std::vector<size_t> dots;  // into the dots, in order along the rule
    bool vertical = false;
    float thickness = 0;
};

// Rows (or columns) of pieces of one colour and thickness close along one
// line, each piece at most once, rows first. Where a grid's cells are
// bordered one by one, the pieces at a joint are cut short or stand closer:
// only their thickness and the gaps' bound are kept to.
std::vector<run> dot_rows(const std::vector<dot>& dots, const std::vector<shape>& shapes, bool vertical,
                          std::vector<char>& used) {
    auto across = [&](const rect& r) { return vertical ? r.cx() : r.cy(); };
    auto lo = [&](const rect& r) { return vertical ? r.y0 : r.x0; };
    auto hi = [&](const rect& r) { return vertical ? r.y1 : r.x1; };
    auto thick = [&](const rect& r) { return vertical ? r.width() : r.height(); };
    std::vector<size_t> order;
    for (size_t i = 0; i < dots.size(); i++)
        if (!used[i] && thick(dots[i].box) <= kThickest) order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return across(dots[a].box) < across(dots[b].box); });
    std::vector<run> out;
    for (size_t first = 0; first < order.size();) {
        // One level: pieces whose centres stand within kLevel of the first's.
        size_t end = first;
        const float level = across(dots[order[first]].box);
        while (end < order.size() && across(dots[order[end]].box) - level <= kLevel) end++;
        std::vector<size_t> row(order.begin() + long(first), order.begin() + long(end));
        first = end;
        std::sort(row.begin(), row.end(),
                  [&](size_t a, size_t b) { return lo(dots[a].box) < lo(dots[b].box); });
        run r;
        r.vertical = vertical;
        auto close = [&] {
            // Enough of them, and standing apart: touching pieces are a
            // solid line drawn in pieces, left as drawn.
            std::vector<float> gaps;
            for (size_t k = 1; k < r.dots.size(); k++)
                gaps.push_back(lo(dots[r.dots[k]].box) - hi(dots[r.dots[k - 1]].box));
            if (r.dots.size() >= kLeastDots) {
                std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
                if (gaps[gaps.size() / 2] >= kLeastGap * r.thickness) out.push_back(r);
            }
            r.dots.clear();
        };
        for (size_t i : row) {
            const rect& b = dots[i].box;
            if (!r.dots.empty()) {
                const rect& prev = dots[r.dots.back()].box;
                const float g = lo(b) - hi(prev);
                const bool alike =
                    ink_of(shapes[dots[r.dots.front()].shape]) == ink_of(shapes[dots[i].shape]) &&
                    std::fabs(thick(b) - r.thickness) <= kDotsAlike;
                if (!alike || g < -kDotsAlike || g > kWidestGap * r.thickness) close();
            }
            if (r.dots.empty()) r.thickness = thick(b);
            r.dots.push_back(i);
        }
        close();
    }
    // Rows a few dots apart side by side are a pattern.
    auto extent = [&](const run& r) {
        return std::make_pair(lo(dots[r.dots.front()].box), hi(dots[r.dots.back()].box));
    };
    std::vector<char> pattern(out.size(), 0);
    for (size_t i = 0; i < out.size(); i++)
        for (size_t j = i + 1; j < out.size(); j++) {
            // The runs come level by level: none further on is nearer.
            const rect& a = dots[out[i].dots.front()].box;
            const rect& b = dots[out[j].dots.front()].box;
            if (across(b) - across(a) > kPatternRows * kThickest + kLevel) break;
            if (std::fabs(across(a) - across(b)) > kPatternRows * out[i].thickness) continue;
            const auto ea = extent(out[i]), eb = extent(out[j]);
            const float shared = std::min(ea.second, eb.second) - std::max(ea.first, eb.first);
            if (shared > 0.5f * std::min(ea.second - ea.first, eb.second - eb.first))
                pattern[i] = pattern[j] = 1;
        }
    std::vector<run> kept;
    for (size_t i = 0; i < out.size(); i++)
        if (!pattern[i]) {
            for (size_t d : out[i].dots) used[d] = 1;
            kept.push_back(std::move(out[i]));
        }
    return kept;
}

// Whether each dot of the column `r` stands just before the first glyph
// of a line of `lines` of its own, at that line's height: a list's
// bullets, evenly set as they are.
bool leads_lines(const run& r, const std::vector<dot>& dots, const std::vector<text_line>& lines) {
    if (!r.vertical || lines.empty()) return false;
    std::vector<size_t> led;
    for (size_t d : r.dots) {
        const rect& b = dots[d].box;
        size_t found = lines.size();
        for (size_t i = 0; i < lines.size() && found == lines.size(); i++) {
            const text_line& l = lines[i];
            if (!l.horizontal || l.glyphs.empty() || b.cy() < l.box.y0 || b.cy() > l.box.y1) continue;
            const float gap = l.glyphs[0].box.x0 - b.x1;
            if (gap >= 0 && gap <= kBulletReach * std::max(1.0f, l.size())) found = i;
        }
        if (found == lines.size() || std::count(led.begin(), led.end(), found)) return false;
        led.push_back(found);
    }
    return true;
}

}  // namespace

void join_dotted_rules(std::vector<shape>& shapes, const std::vector<text_line>& lines) {
    std::vector<dot> dots;
    std::vector<size_t> dots_of(shapes.size(), 0);  // dots each shape holds
    for (size_t i = 0; i < shapes.size(); i++) {
        const shape& s = shapes[i];
        if (s.gradient || s.highlight) continue;
        if (const rect ink = stroke_ink(s); dot_sized(ink)) {
            dots.push_back({ink, i});
            dots_of[i] = 1;
            continue;
        }
        if (!s.fill || s.stroke || s.cut) continue;
        if (dot_sized(s.box)) {
            dots.push_back({s.box, i});
            dots_of[i] = 1;
            continue;
        }
        // All of a rule's dots in one path: a long thin row of them.
        if (std::min(s.box.width(), s.box.height()) > kThickest) continue;
        const std::vector<rect> pieces = subpath_dots(s);
        if (pieces.size() < kLeastDots) continue;
        for (const rect& r : pieces) dots.push_back({r, i});
        dots_of[i] = pieces.size();
    }
    if (dots.size() < kLeastDots) return;
    std::vector<char> used(dots.size(), 0);
    std::vector<run> runs = dot_rows(dots, shapes, false, used);
    for (run& r : dot_rows(dots, shapes, true, used)) runs.push_back(std::move(r));
    // A path of dots goes only when every dot of it is in a rule.
    std::vector<size_t> taken(shapes.size(), 0);
    for (const run& r : runs)
        for (size_t d : r.dots) taken[dots[d].shape]++;
    std::vector<char> gone(shapes.size(), 0);
    std::vector<std::pair<size_t, shape>> made;  // each rule, at its first dot's place in the painting order
    for (const run& r : runs) {
        if (std::any_of(r.dots.begin(), r.dots.end(),
                        [&](size_t d) { return taken[dots[d].shape] != dots_of[dots[d].shape]; }) ||
            leads_lines(r, dots, lines))
            continue;
        std::vector<std::pair<float, float>> spans;
        rect box = dots[r.dots.front()].box;
        size_t at = dots[r.dots.front()].shape;
        for (size_t d : r.dots) {
            const rect& b = dots[d].box;
            spans.push_back(r.vertical ? std::make_pair(b.y0, b.y1) : std::make_pair(b.x0, b.x1));
            box.add(b);
            at = std::min(at, dots[d].shape);
        }
        const shape& first = shapes[dots[r.dots.front()].shape];
        shape line;
        line.box = box;
        line.stroke = true;
        line.stroke_rgb = ink_of(first);
        line.alpha = first.alpha;
        line.line_width = r.thickness;
        // Dots or dashes as they are set; where joints break the pattern,
        // as most of the pieces are.
        line.dash = row_dash(spans, line.line_width);
        if (line.dash == 0) {
            std::vector<float> lengths;
            for (const auto& sp : spans) lengths.push_back(sp.second - sp.first);
            std::nth_element(lengths.begin(), lengths.begin() + long(lengths.size() / 2), lengths.end());
            line.dash = lengths[lengths.size() / 2] <= 1.5f * line.line_width ? 2 : 26;
        }
        path_cmd from, to;
        from.op = path_op::move;
        to.op = path_op::line;
        if (r.vertical) {
            from.p[0] = to.p[0] = box.cx();
            from.p[1] = box.y0;
            to.p[1] = box.y1;
        } else {
            from.p[1] = to.p[1] = box.cy();
            from.p[0] = box.x0;
            to.p[0] = box.x1;
        }
        line.cmds = {from, to};
        for (size_t d : r.dots) gone[dots[d].shape] = 1;
        made.push_back({at, std::move(line)});
    }
    if (made.empty()) return;
    std::sort(made.begin(), made.end(),
              [](const std::pair<size_t, shape>& a, const std::pair<size_t, shape>& b) {
                  return a.first < b.first;
              });
    std::vector<shape> out;
    out.reserve(shapes.size());
    size_t next = 0;
    for (size_t i = 0; i < shapes.size(); i++) {
        for (; next < made.size() && made[next].first == i; next++)
            out.push_back(std::move(made[next].second));
        if (!gone[i]) out.push_back(std::move(shapes[i]));
    }
    shapes = std::move(out);
}

}  // namespace reader
