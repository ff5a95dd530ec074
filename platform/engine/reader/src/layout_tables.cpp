// Ruled tables: the drawn horizontal and vertical rules of a page, merged
// and joined into grids.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <string_view>

#include "reader/layout.h"

namespace reader {

namespace {

constexpr float k_thin = 3.0f;     // a filled rectangle this thin is a rule
constexpr float k_min_len = 4.0f;  // shorter pieces are marks, not rules
constexpr float k_tol = 2.0f;      // positions this close are one

void add_rule(std::vector<segment>& out, float x0, float y0, float x1, float y1, float w, uint32_t rgb,
              int16_t dash) {
    if (std::fabs(y1 - y0) <= 0.5f && std::fabs(x1 - x0) >= k_min_len) {
        float y = (y0 + y1) / 2;
        out.push_back({std::min(x0, x1), y, std::max(x0, x1), y, w, rgb, false, dash});
    } else if (std::fabs(x1 - x0) <= 0.5f && std::fabs(y1 - y0) >= k_min_len) {
        float x = (x0 + x1) / 2;
        out.push_back({x, std::min(y0, y1), x, std::max(y0, y1), w, rgb, false, dash});
    }
}

// Merges collinear rules that overlap or touch. The merged rule draws as
// most of its length shows: where a solid stroke lies over a dashed one the
// line looks solid whichever is on top, so a solid tick leaves a dashed
// grid line dashed and a solid line over most of a dashed one leaves it
// solid, in the colour of that stretch. Solid strokes a little apart in a
// row of dashes draw dashed.
std::vector<segment> merge(std::vector<segment> segs, bool horizontal) {
    auto pos = [&](const segment& s) { return horizontal ? s.y0 : s.x0; };
    auto lo = [&](const segment& s) { return horizontal ? s.x0 : s.y0; };
    auto hi = [&](const segment& s) { return horizontal ? s.x1 : s.y1; };
    std::sort(segs.begin(), segs.end(), [&](const segment& a, const segment& b) {
        if (std::fabs(pos(a) - pos(b)) > k_tol / 2) return pos(a) < pos(b);
        return lo(a) < lo(b);
    });
    std::vector<segment> out;
    std::vector<const segment*> run;  // the rules merged into the last, from its start
    // The stretches of those `keep` picks, overlapping ones as one.
    auto spans = [&](auto keep) {
        std::vector<std::pair<float, float>> v;
        for (const segment* r : run) {
            if (!keep(*r)) continue;
            if (!v.empty() && lo(*r) <= v.back().second)
                v.back().second = std::max(v.back().second, hi(*r));
            else
                v.push_back({lo(*r), hi(*r)});
        }
        return v;
    };
    auto length = [](const std::vector<std::pair<float, float>>& v) {
        float n = 0;
        for (const auto& p : v) n += p.second - p.first;
        return n;
    };
    auto settle = [&]() {
        if (run.size() < 2) return;
        segment& m = out.back();
        auto all = [](const segment&) { return true; };
        if (std::none_of(run.begin(), run.end(), [](const segment* r) { return r->dash != 0; })) {
            m.dash = row_dash(spans(all), m.width);
            return;
        }
        const float solid = length(spans([](const segment& r) { return r.dash == 0; }));
        int16_t dash = 0;
        if (solid < length(spans(all)) - solid) {
            std::vector<std::pair<int16_t, float>> drawn;  // the dashes drawn longest
            for (const segment* r : run) {
                if (r->dash == 0) continue;
                auto d = std::find_if(drawn.begin(), drawn.end(),
                                      [&](const auto& x) { return x.first == r->dash; });
                if (d == drawn.end()) d = drawn.insert(drawn.end(), {r->dash, 0.0f});
                d->second += hi(*r) - lo(*r);
            }
            dash = std::max_element(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
                       return a.second < b.second;
                   })->first;
        }
        m.dash = dash;
        if (run[0]->dash == dash) return;
        const segment* longest = nullptr;
        for (const segment* r : run)
            if (r->dash == dash && (!longest || hi(*r) - lo(*r) > hi(*longest) - lo(*longest))) longest = r;
        m.rgb = longest->rgb;
    };
    for (const segment& s : segs) {
        if (!out.empty()) {
            segment& m = out.back();
            if (std::fabs(pos(m) - pos(s)) <= k_tol / 2 && lo(s) <= hi(m) + k_tol) {
                if (horizontal)
                    m.x1 = std::max(m.x1, s.x1);
                else
                    m.y1 = std::max(m.y1, s.y1);
                m.width = std::max(m.width, s.width);
                run.push_back(&s);
                continue;
            }
        }
        settle();
        out.push_back(s);
        run.assign(1, &s);
    }
    settle();
    return out;
}

// Two rules of one extent a little apart, white between them (a total
// row's double rule, a frame drawn twice), are one double rule midway: the
// grid's bounds would take the two as one and draw it single.
std::vector<segment> paired_doubles(std::vector<segment> rules) {
    constexpr float most_apart = 4.0f;  // points between the lines' middles
    // The white between them is at most this many points, or twice their
    // width: wider, they are two boxes' sides a gutter apart.
    constexpr float most_white = 1.5f;
    // ... and at least this many: less shows as none (the sides of two
    // cells side by side, each drawn by its own cell a hair apart, are one
    // heavier line).
    constexpr float least_white = 0.25f;
    auto pos = [](const segment& s) { return s.horizontal() ? s.y0 : s.x0; };
    auto lo = [](const segment& s) { return s.horizontal() ? s.x0 : s.y0; };
    auto hi = [](const segment& s) { return s.horizontal() ? s.x1 : s.y1; };
    std::sort(rules.begin(), rules.end(), [&](const segment& a, const segment& b) {
        if (a.horizontal() != b.horizontal()) return a.horizontal();
        return pos(a) != pos(b) ? pos(a) < pos(b) : lo(a) < lo(b);
    });
    std::vector<char> gone(rules.size(), 0);
    for (size_t i = 0; i < rules.size(); i++) {
        if (gone[i]) continue;
        segment& a = rules[i];
        for (size_t j = i + 1; j < rules.size() && rules[j].horizontal() == a.horizontal(); j++) {
            const segment& b = rules[j];
            const float apart = pos(b) - pos(a);
            if (apart > most_apart) break;
            // Lines that touch are one heavier line; the inner line of a
            // framed double may stop short by the gap at each corner.
            const float white = apart - (a.width + b.width) / 2;
            if (gone[j] || white < least_white ||
                white > std::max(most_white, 2 * std::max(a.width, b.width)) || a.rgb != b.rgb ||
                std::fabs(lo(a) - lo(b)) > k_tol + apart || std::fabs(hi(a) - hi(b)) > k_tol + apart)
                continue;
            const float mid = pos(a) + apart / 2, from = std::min(lo(a), lo(b)), to = std::max(hi(a), hi(b));
            a = a.horizontal() ? segment{from, mid, to, mid, std::max(a.width, b.width), a.rgb, true}
                               : segment{mid, from, mid, to, std::max(a.width, b.width), a.rgb, true};
            gone[j] = 1;
            break;
        }
    }
    std::vector<segment> out;
    for (size_t i = 0; i < rules.size(); i++)
        if (!gone[i]) out.push_back(rules[i]);
    return out;
}

int find(std::vector<int>& parent, int i) {
    while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    return i;
}

std::vector<float> cluster(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    std::vector<float> out;
    std::vector<int> n;
    for (float x : v) {
        if (!out.empty() && x - out.back() / float(n.back()) <= k_tol) {
            out.back() += x;
            n.back()++;
        } else {
            out.push_back(x);
            n.push_back(1);
        }
    }
    for (size_t i = 0; i < out.size(); i++) out[i] /= float(n[i]);
    return out;
}

// How much of [a, b] the rules at `pos` cover.
float coverage(const std::vector<segment>& rules, bool horizontal, float pos, float a, float b) {
    float covered = 0;
    for (const segment& s : rules) {
        if (s.horizontal() != horizontal) continue;
        float p = horizontal ? s.y0 : s.x0;
        if (std::fabs(p - pos) > k_tol) continue;
        float l = horizontal ? s.x0 : s.y0, h = horizontal ? s.x1 : s.y1;
        float x0 = std::max(a, l), x1 = std::min(b, h);
        if (x1 > x0) covered += x1 - x0;
    }
    return b > a ? covered / (b - a) : 0;
}

// Whether (x, y) lies on the line from (x0, y0) to (x1, y1) along an axis,
// on past (x1, y1) the way the line runs.
bool on_past(float x0, float y0, float x1, float y1, float x, float y) {
    if (std::fabs(y1 - y0) <= 0.5f && std::fabs(y - y1) <= 0.5f) return x1 > x0 ? x > x1 : x < x1;
    if (std::fabs(x1 - x0) <= 0.5f && std::fabs(x - x1) <= 0.5f) return y1 > y0 ? y > y1 : y < y1;
    return false;
}

// The pen style of a thin fill of several shapes along its length:
// a browser fills a dashed border's dashes as one path of rectangles.
int16_t filled_dashes(const shape& s, bool horizontal, float thickness) {
    std::vector<std::pair<float, float>> shapes;  // each one's extent along the rule
    for (const path_cmd& c : s.cmds) {
        if (c.op == path_op::close) continue;
        const float at = horizontal ? c.p[0] : c.p[1];
        if (c.op == path_op::move || shapes.empty())
            shapes.push_back({at, at});
        else
            shapes.back() = {std::min(shapes.back().first, at), std::max(shapes.back().second, at)};
    }
    std::sort(shapes.begin(), shapes.end());
    std::vector<std::pair<float, float>> row;
    for (const auto& p : shapes) {
        if (p.second <= p.first) continue;  // a bare move
        if (!row.empty() && p.first <= row.back().second)
            row.back().second = std::max(row.back().second, p.second);
        else
            row.push_back(p);
    }
    return row_dash(row, thickness);
}

}  // namespace

int16_t row_dash(const std::vector<std::pair<float, float>>& dashes, float width) {
    constexpr size_t fewest = 4;      // fewer are a rule drawn in a few strokes
    constexpr float longest = 12.0f;  // points: a longer stroke is a rule of its own
    constexpr float least_gap = 0.5f;
    if (dashes.size() < fewest) return 0;
    std::vector<float> on, off;
    for (size_t i = 0; i < dashes.size(); i++) {
        on.push_back(dashes[i].second - dashes[i].first);
        if (i > 0) off.push_back(dashes[i].first - dashes[i - 1].second);
    }
    auto median = [](std::vector<float> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const float dash = median(on), gap = median(off);
    auto alike = [](float a, float b) { return std::fabs(a - b) <= std::max(0.5f, 0.25f * b); };
    if (dash > longest || gap < std::max(least_gap, 0.1f * dash)) return 0;
    for (size_t i = 0; i < on.size(); i++)
        if (!alike(on[i], dash) && !((i == 0 || i + 1 == on.size()) && on[i] < dash)) return 0;
    for (float g : off)
        if (!alike(g, gap)) return 0;
    // As a stroke's dash pattern names them (fz_capture.c's dash_style).
    const float w = width > 0 ? width : 1.0f;
    if (dash <= 1.5f * w) return 2;
    return dash >= 6 * w && dash >= 6 ? 11 : 26;
}

bool leaders_in_every_column(const std::vector<bool>& crossed) {
    if (crossed.empty()) return false;
    // Each run of bounds between two bounds no leader crosses is one
    // column of the list; a column of figures beside one, with no leader
    // of its own, keeps the table.
    bool leader = false;
    for (bool c : crossed) {
        if (c) {
            leader = true;
            continue;
        }
        if (!leader) return false;
        leader = false;
    }
    return leader;
}

bool leaders_make_price_list(const std::vector<float>& seps,
                             const std::vector<std::vector<std::pair<float, float>>>& leaders) {
    auto across = [&](float x) {
        size_t n = 0;
        for (const auto& row : leaders)
            n += std::any_of(row.begin(), row.end(),
                             [x](const std::pair<float, float>& d) { return d.first < x && d.second > x; })
                     ? 1
                     : 0;
        return n >= 2 && n * 2 >= leaders.size();
    };
    std::vector<bool> crossed;
    for (float x : seps) crossed.push_back(across(x));
    return leaders_in_every_column(crossed);
}

std::vector<segment> rules_from_shapes(const std::vector<shape>& shapes, bool rings) {
    std::vector<segment> raw;
    for (const shape& s : shapes) {
        if (s.stroke && !near_white(s.stroke_rgb) && s.line_width < 6) {
            float sx = 0, sy = 0, cx = 0, cy = 0, px = 0, py = 0;
            bool after_line = false;
            for (const path_cmd& c : s.cmds) {
                switch (c.op) {
                    case path_op::move:
                        // A rule its clip cuts (a legend set into a frame's
                        // edge) still counts whole: the move goes on along
                        // the line before, over the part hidden.
                        if (s.cut && after_line && on_past(px, py, cx, cy, c.p[0], c.p[1]))
                            add_rule(raw, cx, cy, c.p[0], c.p[1], s.line_width, s.stroke_rgb, s.dash);
                        sx = cx = c.p[0];
                        sy = cy = c.p[1];
                        after_line = false;
                        break;
                    case path_op::line:
                        add_rule(raw, cx, cy, c.p[0], c.p[1], s.line_width, s.stroke_rgb, s.dash);
                        px = cx;
                        py = cy;
                        cx = c.p[0];
                        cy = c.p[1];
                        after_line = true;
                        break;
                    case path_op::curve:
                        cx = c.p[4];
                        cy = c.p[5];
                        after_line = false;
                        break;
                    case path_op::close:
                        add_rule(raw, cx, cy, sx, sy, s.line_width, s.stroke_rgb, s.dash);
                        cx = sx;
                        cy = sy;
                        after_line = false;
                        break;
                }
            }
        } else if (segment pen; rings && s.even_odd && cell_outline(s, &pen)) {
            // (A web page's box with its border all round, as a stroked
            // rectangle's sides are.)
            const float h = pen.width / 2;
            const rect b = {s.box.x0 + h, s.box.y0 + h, s.box.x1 - h, s.box.y1 - h};
            add_rule(raw, b.x0, b.y0, b.x1, b.y0, pen.width, pen.rgb, 0);
            add_rule(raw, b.x1, b.y0, b.x1, b.y1, pen.width, pen.rgb, 0);
            add_rule(raw, b.x0, b.y1, b.x1, b.y1, pen.width, pen.rgb, 0);
            add_rule(raw, b.x0, b.y0, b.x0, b.y1, pen.width, pen.rgb, 0);
        } else if (s.fill && !near_white(s.fill_rgb)) {
            const rect& b = s.box;
            bool curved = std::any_of(s.cmds.begin(), s.cmds.end(),
                                      [](const path_cmd& c) { return c.op == path_op::curve; });
            if (curved) continue;
            if (b.height() <= k_thin && b.width() >= k_min_len)
                raw.push_back({b.x0, b.cy(), b.x1, b.cy(), b.height(), s.fill_rgb, false,
                               filled_dashes(s, true, b.height())});
            else if (b.width() <= k_thin && b.height() >= k_min_len)
                raw.push_back({b.cx(), b.y0, b.cx(), b.y1, b.width(), s.fill_rgb, false,
                               filled_dashes(s, false, b.width())});
        }
    }
    std::vector<segment> h, v;
    for (const segment& s : raw) (s.horizontal() ? h : v).push_back(s);
    std::vector<segment> out = merge(std::move(h), true);
    std::vector<segment> mv = merge(std::move(v), false);
    out.insert(out.end(), mv.begin(), mv.end());
    return out;
}

std::vector<segment> without_stubs(const std::vector<segment>& rules, const std::vector<text_line>& lines,
                                   std::vector<rect>* strips) {
    // along: the rule's direction; a stub's base is the crossing rule its
    // one end stands on, `side` -1 when it points before it (left, up).
    struct stub {
        size_t rule;
        float base, at;
        int side;
    };
    std::vector<stub> stubs;
    for (size_t i = 0; i < rules.size(); i++) {
        const segment& s = rules[i];
        const bool h = s.horizontal();
        const float lo = h ? s.x0 : s.y0, hi = h ? s.x1 : s.y1, at = h ? s.y0 : s.x0;
        bool on_lo = false, on_hi = false, crossed = false;
        for (const segment& c : rules) {
            if (c.horizontal() == h) continue;
            const float pos = h ? c.x0 : c.y0, from = h ? c.y0 : c.x0, to = h ? c.y1 : c.x1;
            if (at < from - k_tol || at > to + k_tol) continue;
            if (std::fabs(pos - lo) <= k_tol)
                on_lo = true;
            else if (std::fabs(pos - hi) <= k_tol)
                on_hi = true;
            else if (pos > lo && pos < hi)
                crossed = true;
        }
        if (crossed || on_lo == on_hi) continue;
        stubs.push_back({i, on_lo ? lo : hi, at, on_lo ? 1 : -1});
    }
    std::vector<char> drop(rules.size(), 0);
    std::vector<char> seen(stubs.size(), 0);
    for (size_t a = 0; a < stubs.size(); a++) {
        if (seen[a]) continue;
        const bool h = rules[stubs[a].rule].horizontal();
        std::vector<size_t> group;
        for (size_t b = a; b < stubs.size(); b++)
            if (!seen[b] && rules[stubs[b].rule].horizontal() == h && stubs[b].side == stubs[a].side &&
                std::fabs(stubs[b].base - stubs[a].base) <= k_tol) {
                seen[b] = 1;
                group.push_back(b);
            }
        if (group.size() < 2) continue;
        // The strip the stubs take, from their free ends to their base.
        float reach = stubs[a].base, first = stubs[a].at, last = stubs[a].at;
        for (size_t g : group) {
            const segment& s = rules[stubs[g].rule];
            const float far = stubs[g].side > 0 ? (h ? s.x1 : s.y1) : (h ? s.x0 : s.y0);
            reach = stubs[a].side > 0 ? std::max(reach, far) : std::min(reach, far);
            first = std::min(first, stubs[g].at);
            last = std::max(last, stubs[g].at);
        }
        const float near = std::min(reach, stubs[a].base), far = std::max(reach, stubs[a].base);
        const rect strip = h ? rect{near, first, far, last} : rect{first, near, last, far};
        const bool text = std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
            return l.box.cx() > strip.x0 && l.box.cx() < strip.x1 && l.box.cy() > strip.y0 &&
                   l.box.cy() < strip.y1;
        });
        if (text) continue;
        for (size_t g : group) drop[stubs[g].rule] = 1;
        if (strips) strips->push_back(strip);
    }
    std::vector<segment> out;
    for (size_t i = 0; i < rules.size(); i++)
        if (!drop[i]) out.push_back(rules[i]);
    return out;
}

std::vector<segment> without_field_boxes(const std::vector<segment>& rules) {
    constexpr float most_height = 30.0f;  // points: a box this tall at most is a field's
    if (rules.size() > 3000) return rules;
    std::vector<size_t> h, v;
    for (size_t i = 0; i < rules.size(); i++) (rules[i].horizontal() ? h : v).push_back(i);
    auto near = [](float a, float b) { return std::fabs(a - b) <= k_tol; };
    std::vector<char> drop(rules.size(), 0);
    for (size_t a : h)
        for (size_t b : h) {
            const segment &top = rules[a], &foot = rules[b];
            const float height = foot.y0 - top.y0;
            if (height <= k_tol || height > most_height || !near(top.x0, foot.x0) || !near(top.x1, foot.x1))
                continue;
            long left = -1, right = -1;
            for (size_t c : v) {
                const segment& s = rules[c];
                if (!near(s.y0, top.y0) || !near(s.y1, foot.y0)) continue;
                if (near(s.x0, top.x0)) left = long(c);
                if (near(s.x0, top.x1)) right = long(c);
            }
            if (left < 0 || right < 0) continue;
            const rect box{top.x0, top.y0, top.x1, foot.y0};
            // A rule inside the box that does not run on through both its
            // sides divides it: cells.
            bool divided = false;
            for (size_t i = 0; i < rules.size() && !divided; i++) {
                const segment& s = rules[i];
                const bool h = s.horizontal();
                const float at = h ? s.y0 : s.x0, from = h ? s.x0 : s.y0, to = h ? s.x1 : s.y1;
                const float lo = h ? box.y0 : box.x0, hi = h ? box.y1 : box.x1;
                const float a0 = h ? box.x0 : box.y0, a1 = h ? box.x1 : box.y1;
                if (at <= lo + k_tol || at >= hi - k_tol || to <= a0 + k_tol || from >= a1 - k_tol) continue;
                divided = from > a0 - k_tol || to < a1 + k_tol;
            }
            if (divided) continue;
            drop[a] = drop[b] = drop[size_t(left)] = drop[size_t(right)] = 1;
        }
    std::vector<segment> out;
    for (size_t i = 0; i < rules.size(); i++)
        if (!drop[i]) out.push_back(rules[i]);
    return out;
}

std::vector<segment> without_staves(const std::vector<segment>& rules, const std::vector<text_line>& lines) {
    constexpr float most_gap = 8.0f;  // points: rules this close hold no row of text between them
    constexpr float even = 0.5f;      // points two steps of an even run differ by, at most
    constexpr size_t least_run = 4;   // rules in a run, at least
    if (rules.size() > 3000) return rules;
    std::vector<size_t> h;
    for (size_t i = 0; i < rules.size(); i++)
        if (rules[i].horizontal()) h.push_back(i);
    std::sort(h.begin(), h.end(), [&](size_t a, size_t b) { return rules[a].y0 < rules[b].y0; });
    auto near = [](float a, float b) { return std::fabs(a - b) <= k_tol; };
    std::vector<char> drop(rules.size(), 0);
    for (size_t k = 0; k < h.size(); k++) {
        if (drop[h[k]]) continue;
        const segment& top = rules[h[k]];
        std::vector<size_t> run{h[k]};
        float step = 0;
        for (size_t j = k + 1; j < h.size(); j++) {
            const segment& s = rules[h[j]];
            const float gap = s.y0 - rules[run.back()].y0;
            if (gap > (step > 0 ? step + even : most_gap)) break;
            if (!near(s.x0, top.x0) || !near(s.x1, top.x1) || gap <= k_tol || (step > 0 && gap < step - even))
                continue;
            if (step == 0) step = gap;
            run.push_back(h[j]);
        }
        if (run.size() < least_run) continue;
        // Text set in one of its rows makes them a table's rows, however tight.
        const float bottom = rules[run.back()].y0;
        const bool held = std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
            if (l.box.x1 <= top.x0 || l.box.x0 >= top.x1 || l.box.y1 <= top.y0 || l.box.y0 >= bottom)
                return false;
            for (size_t r = 0; r + 1 < run.size(); r++)
                if (l.box.y0 >= rules[run[r]].y0 - k_tol && l.box.y1 <= rules[run[r + 1]].y0 + k_tol)
                    return true;
            return false;
        });
        if (held) continue;
        for (size_t r : run) drop[r] = 1;
    }
    std::vector<segment> out;
    for (size_t i = 0; i < rules.size(); i++)
        if (!drop[i]) out.push_back(rules[i]);
    return out;
}

table_cell grid_cell(size_t r0, size_t c0, size_t r1, size_t c1, const std::vector<float>& xs,
                     const std::vector<float>& ys) {
    table_cell cell;
    cell.row = int(r0);
    cell.col = int(c0);
    cell.row_span = int(r1 - r0);
    cell.col_span = int(c1 - c0);
    cell.box = {xs[c0], ys[r0], xs[c1], ys[r1]};
    return cell;
}

std::vector<table> tables_from_rules(const std::vector<segment>& drawn) {
    // So many rules are a drawing (hatching, a chart), not a table.
    if (drawn.size() > 3000) return {};
    const std::vector<segment> rules = paired_doubles(drawn);
    // Connected groups of crossing or touching rules.
    std::vector<int> parent(rules.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (size_t i = 0; i < rules.size(); i++) {
        if (!rules[i].horizontal()) continue;
        const segment& h = rules[i];
        for (size_t j = 0; j < rules.size(); j++) {
            const segment& v = rules[j];
            if (v.horizontal()) continue;
            if (v.x0 >= h.x0 - k_tol && v.x0 <= h.x1 + k_tol && h.y0 >= v.y0 - k_tol && h.y0 <= v.y1 + k_tol)
                parent[size_t(find(parent, int(i)))] = find(parent, int(j));
        }
    }
    std::vector<std::vector<int>> groups(rules.size());
    for (size_t i = 0; i < rules.size(); i++) groups[size_t(find(parent, int(i)))].push_back(int(i));

    std::vector<table> out;
    for (const auto& g : groups) {
        std::vector<float> xs, ys;
        std::vector<segment> mine;
        int nh = 0, nv = 0;
        for (int i : g) {
            const segment& s = rules[size_t(i)];
            mine.push_back(s);
            if (s.horizontal()) {
                ys.push_back(s.y0);
                nh++;
            } else {
                xs.push_back(s.x0);
                nv++;
            }
        }
        if (nh < 2 || nv < 2) continue;
        // Rules that run past the outermost crossing rules close the grid
        // there: a table may leave its outer sides undrawn. Where the rules
        // inside the grid stop short of them, the sides alone running on
        // are rules between the page's columns, a table in one of them
        // standing on them: the grid ends where its inner rules do.
        float hx0 = 1e9f, hx1 = -1e9f, vy0 = 1e9f, vy1 = -1e9f, in_y0 = 1e9f, in_y1 = -1e9f;
        for (const segment& s : mine)
            if (s.horizontal()) {
                hx0 = std::min(hx0, s.x0);
                hx1 = std::max(hx1, s.x1);
            }
        for (const segment& s : mine) {
            if (s.horizontal()) continue;
            vy0 = std::min(vy0, s.y0);
            vy1 = std::max(vy1, s.y1);
            if (s.x0 > hx0 + k_tol && s.x0 < hx1 - k_tol) {
                in_y0 = std::min(in_y0, s.y0);
                in_y1 = std::max(in_y1, s.y1);
            }
        }
        if (in_y0 <= in_y1 && in_y0 - vy0 > k_tol) vy0 = in_y0;
        if (in_y0 <= in_y1 && vy1 - in_y1 > k_tol) vy1 = in_y1;
        // Rules drawn out over the outer side's whole width to close the
        // corner (a heavy frame's), or on across the white of a double
        // frame to its outer line, end at that side: no sliver of a column
        // or row beyond it.
        auto onto_side = [&](bool horizontal, float& end, bool low) {
            float side = low ? 1e9f : -1e9f, half = 0;
            for (const segment& s : mine) {
                if (s.horizontal() != horizontal) continue;
                const float at = horizontal ? s.y0 : s.x0;
                if (low ? at < side : at > side) side = at;
            }
            for (const segment& s : mine)
                if (s.horizontal() == horizontal && std::fabs((horizontal ? s.y0 : s.x0) - side) <= k_tol)
                    half = std::max(half, s.width / 2);
            const float over = low ? side - end : end - side;
            if (over > k_tol && over <= 2 * k_tol + half) end = side;
        };
        onto_side(false, hx0, true);
        onto_side(false, hx1, false);
        onto_side(true, vy0, true);
        onto_side(true, vy1, false);
        xs.push_back(hx0);
        xs.push_back(hx1);
        ys.push_back(vy0);
        ys.push_back(vy1);
        std::vector<float> cx = cluster(xs), cy = cluster(ys);
        if (cx.size() < 2 || cy.size() < 2) continue;
        size_t rows = cy.size() - 1, cols = cx.size() - 1;
        if (rows * cols < 2 || rows > 400 || cols > 100) continue;
        // Drawn boundaries between neighbouring grid cells.
        auto vwall = [&](size_t r, size_t c) {  // left edge of column c in row r
            return coverage(mine, false, cx[c], cy[r], cy[r + 1]) >= 0.5f;
        };
        auto hwall = [&](size_t r, size_t c) {  // top edge of row r in column c
            return coverage(mine, true, cy[r], cx[c], cx[c + 1]) >= 0.5f;
        };
        table t;
        t.col_x = cx;
        t.row_y = cy;
        t.borders = mine;
        t.box = {cx.front(), cy.front(), cx.back(), cy.back()};
        std::vector<char> used(rows * cols, 0);
        for (size_t r = 0; r < rows; r++)
            for (size_t c = 0; c < cols; c++) {
                if (used[r * cols + c]) continue;
                size_t c2 = c + 1;
                while (c2 < cols && !vwall(r, c2) && !used[r * cols + c2]) c2++;
                size_t r2 = r + 1;
                while (r2 < rows) {
                    bool open = true;
                    for (size_t k = c; k < c2 && open; k++)
                        if (hwall(r2, k) || used[r2 * cols + k]) open = false;
                    if (!open) break;
                    r2++;
                }
                // A side drawn above and below a stretch of white (a
                // bracket's two connectors, the next round's line between
                // them) is no border of one cell: the cell parts wherever
                // a side of it changes.
                auto holed = [&](size_t side) {
                    size_t changes = 0;
                    for (size_t rr = r + 1; rr < r2; rr++) changes += vwall(rr, side) != vwall(rr - 1, side);
                    return changes >= 2 && vwall(r, side) && vwall(r2 - 1, side);
                };
                const bool part = holed(c) || holed(c2);
                for (size_t top = r; top < r2;) {
                    size_t end = top + 1;
                    while (part && end < r2 && vwall(end, c) == vwall(top, c) &&
                           vwall(end, c2) == vwall(top, c2))
                        end++;
                    if (!part) end = r2;
                    for (size_t rr = top; rr < end; rr++)
                        for (size_t cc = c; cc < c2; cc++) used[rr * cols + cc] = 1;
                    t.cells.push_back(grid_cell(top, c, end, c2, cx, cy));
                    top = end;
                }
            }
        // A plain frame around text is one cell, not a table.
        if (t.cells.size() < 2) continue;
        // Parted cells came before their row's others: back in reading order.
        std::stable_sort(t.cells.begin(), t.cells.end(), [](const table_cell& a, const table_cell& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        out.push_back(std::move(t));
    }
    std::sort(out.begin(), out.end(), [](const table& a, const table& b) { return a.box.y0 < b.box.y0; });
    return out;
}

namespace {

// Calls `f(x0, y0, x1, y1, slanted, piece)` for each piece of a shape's
// path, from where it starts to where it ends, until `f` says so: a
// straight piece is slanted when it moves more than half a point both
// ways, a curve always is, and `piece` bounds it with its control points.
template <class F>
bool any_piece(const shape& s, F f) {
    constexpr float kSlant = 0.5f;
    float sx = 0, sy = 0, cx = 0, cy = 0;
    for (const path_cmd& c : s.cmds) {
        rect piece{cx, cy, cx, cy};
        auto grow = [&](float x, float y) {
            piece = {std::min(piece.x0, x), std::min(piece.y0, y), std::max(piece.x1, x),
                     std::max(piece.y1, y)};
        };
        bool slanted = false;
        float nx = c.p[0], ny = c.p[1];
        switch (c.op) {
            case path_op::move:
                sx = nx;
                sy = ny;
                break;
            case path_op::line:
            case path_op::close:
                if (c.op == path_op::close) nx = sx, ny = sy;
                slanted = std::fabs(nx - cx) > kSlant && std::fabs(ny - cy) > kSlant;
                break;
            case path_op::curve:
                for (int k = 0; k < 6; k += 2) grow(c.p[k], c.p[k + 1]);
                nx = c.p[4];
                ny = c.p[5];
                slanted = true;
                break;
        }
        grow(nx, ny);
        if (f(cx, cy, nx, ny, slanted, piece)) return true;
        cx = nx;
        cy = ny;
    }
    return false;
}

}  // namespace

namespace {

// The ends of `s` when it is one straight stroked line.
bool straight_line(const shape& s, float& x0, float& y0, float& x1, float& y1) {
    if (!s.stroke || s.fill || s.cmds.size() != 2 || s.cmds[0].op != path_op::move ||
        s.cmds[1].op != path_op::line)
        return false;
    x0 = s.cmds[0].p[0];
    y0 = s.cmds[0].p[1];
    x1 = s.cmds[1].p[0];
    y1 = s.cmds[1].p[1];
    return true;
}

// A small filled shape with slanted sides: an arrow's head.
bool arrowhead(const shape& s) {
    constexpr float kMostHead = 15.0f;  // points an arrowhead measures, at most, either way
    return s.fill && s.box.width() <= kMostHead && s.box.height() <= kMostHead &&
           any_piece(s, [](float, float, float, float, bool slanted, const rect&) { return slanted; });
}

// Whether boxes a and b touch or overlap, within the edge tolerance.
bool meet(const rect& a, const rect& b) {
    return a.x0 <= b.x1 + k_tol && b.x0 <= a.x1 + k_tol && a.y0 <= b.y1 + k_tol && b.y0 <= a.y1 + k_tol;
}

// Whether the point (x, y) stands on or in r, within the edge tolerance.
bool at(const rect& r, float x, float y) {
    return x >= r.x0 - k_tol && x <= r.x1 + k_tol && y >= r.y0 - k_tol && y <= r.y1 + k_tol;
}

}  // namespace

bool arrow_line(const shape& s, const std::vector<shape>& shapes) {
    float x0, y0, x1, y1;
    if (!straight_line(s, x0, y0, x1, y1)) return false;
    const float length = std::hypot(x1 - x0, y1 - y0);
    return std::any_of(shapes.begin(), shapes.end(), [&](const shape& h) {
        return arrowhead(h) && length > std::max(h.box.width(), h.box.height()) &&
               (at(h.box, x0, y0) || at(h.box, x1, y1));
    });
}

std::vector<shape> without_arrows(const std::vector<shape>& shapes, std::vector<shape>* arrows) {
    std::vector<const shape*> heads;
    for (const shape& h : shapes)
        if (arrowhead(h)) heads.push_back(&h);
    if (heads.empty()) return shapes;
    auto arrow = [&](const shape& s) {
        if (!s.stroke || s.fill || s.cmds.size() < 2 || s.cmds[0].op != path_op::move) return false;
        for (size_t i = 1; i < s.cmds.size(); i++)
            if (s.cmds[i].op != path_op::line) return false;
        const float x0 = s.cmds.front().p[0], y0 = s.cmds.front().p[1];
        const float x1 = s.cmds.back().p[0], y1 = s.cmds.back().p[1];
        if (std::fabs(x1 - x0) <= k_tol && std::fabs(y1 - y0) <= k_tol) return false;  // a closed outline
        const float length = std::max(s.box.width(), s.box.height());
        return std::any_of(heads.begin(), heads.end(), [&](const shape* h) {
            return length > std::max(h->box.width(), h->box.height()) &&
                   (at(h->box, x0, y0) || at(h->box, x1, y1));
        });
    };
    std::vector<shape> out;
    out.reserve(shapes.size());
    for (const shape& s : shapes)
        if (!arrow(s))
            out.push_back(s);
        else if (arrows)
            arrows->push_back(s);
    return out;
}

bool rules_end_on_arrows(const table& t, const std::vector<segment>& arrows) {
    // (A guide line may stop a dash short of the axis or run a little past it.)
    constexpr float reach = 2 * k_tol;
    auto on = [&](float x, float y) {
        return std::any_of(arrows.begin(), arrows.end(), [&](const segment& a) {
            return x >= std::min(a.x0, a.x1) - reach && x <= std::max(a.x0, a.x1) + reach &&
                   y >= std::min(a.y0, a.y1) - reach && y <= std::max(a.y0, a.y1) + reach;
        });
    };
    return std::any_of(t.borders.begin(), t.borders.end(),
                       [&](const segment& b) { return on(b.x0, b.y0) || on(b.x1, b.y1); });
}

bool arrow_meets(const rect& b, const std::vector<shape>& shapes) {
    auto on_side = [&](float x, float y) {
        const bool in_x = x > b.x0 + k_tol && x < b.x1 - k_tol;
        const bool in_y = y > b.y0 + k_tol && y < b.y1 - k_tol;
        return (in_y && (std::fabs(x - b.x0) <= k_tol || std::fabs(x - b.x1) <= k_tol)) ||
               (in_x && (std::fabs(y - b.y0) <= k_tol || std::fabs(y - b.y1) <= k_tol));
    };
    auto outside = [&](float x, float y) {
        return x < b.x0 - k_tol || x > b.x1 + k_tol || y < b.y0 - k_tol || y > b.y1 + k_tol;
    };
    for (const shape& s : shapes) {
        float x0, y0, x1, y1;
        if (!straight_line(s, x0, y0, x1, y1)) continue;
        if (((on_side(x0, y0) && outside(x1, y1)) || (on_side(x1, y1) && outside(x0, y0))) &&
            arrow_line(s, shapes))
            return true;
    }
    return false;
}

bool linked_box(const table& t, const std::vector<shape>& shapes) {
    if (t.cells.empty()) return false;
    const rect& b = t.box;
    auto on_frame = [&](float x, float y) {
        const bool in_x = x >= b.x0 - k_tol && x <= b.x1 + k_tol,
                   in_y = y >= b.y0 - k_tol && y <= b.y1 + k_tol;
        return (in_y && (std::fabs(x - b.x0) <= k_tol || std::fabs(x - b.x1) <= k_tol)) ||
               (in_x && (std::fabs(y - b.y0) <= k_tol || std::fabs(y - b.y1) <= k_tol));
    };
    auto outside = [&](float x, float y) {
        return x < b.x0 - k_tol || x > b.x1 + k_tol || y < b.y0 - k_tol || y > b.y1 + k_tol;
    };
    for (const shape& s : shapes) {
        if (s.box.x1 < b.x0 - k_tol || s.box.x0 > b.x1 + k_tol || s.box.y1 < b.y0 - k_tol ||
            s.box.y0 > b.y1 + k_tol)
            continue;
        if (any_piece(s, [&](float cx, float cy, float nx, float ny, bool slanted, const rect&) {
                return slanted &&
                       ((on_frame(nx, ny) && outside(cx, cy)) || (on_frame(cx, cy) && outside(nx, ny)));
            }))
            return true;
    }
    return false;
}

bool boxes_with_connectors(const table& t, const std::vector<shape>& shapes,
                           const std::vector<text_line>& lines) {
    if (t.borders.empty() || t.col_x.size() < 2 || t.row_y.size() < 2) return false;
    const float bx0 = t.col_x.front(), bx1 = t.col_x.back(), by0 = t.row_y.front(), by1 = t.row_y.back();
    auto drawn = [&](bool horizontal, float pos, float a, float b) {
        return coverage(t.borders, horizontal, pos, a, b) >= 0.5f;
    };
    auto holds_text = [&](const rect& b) {
        return std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
            return std::any_of(l.glyphs.begin(), l.glyphs.end(),
                               [](const glyph& g) { return g.c != U' '; }) &&
                   l.box.cx() > b.x0 && l.box.cx() < b.x1 && l.box.cy() > b.y0 && l.box.cy() < b.y1;
        });
    };
    std::vector<const rect*> boxes;
    for (const table_cell& c : t.cells) {
        const rect& b = c.box;
        const bool top = drawn(true, b.y0, b.x0, b.x1), foot = drawn(true, b.y1, b.x0, b.x1);
        const bool left = drawn(false, b.x0, b.y0, b.y1), right = drawn(false, b.x1, b.y0, b.y1);
        if (holds_text(b)) {
            if (!(top && foot && left && right)) return false;
            // Cells of a table share their sides; boxes of a drawing stand apart.
            for (const rect* o : boxes)
                if (meet(*o, b)) return false;
            boxes.push_back(&b);
            continue;
        }
        const bool open = (!top && b.y0 <= by0 + k_tol) || (!foot && b.y1 >= by1 - k_tol) ||
                          (!left && b.x0 <= bx0 + k_tol) || (!right && b.x1 >= bx1 - k_tol);
        if (!open) return false;
    }
    if (boxes.empty()) return false;
    // A rule of the grid ends on slanted or curved ink: an arrowhead, a
    // diagonal line going on, a rounded box's end.
    const rect reach{bx0 - k_tol, by0 - k_tol, bx1 + k_tol, by1 + k_tol};
    auto ends_on = [&](const rect& piece) {
        return std::any_of(t.borders.begin(), t.borders.end(),
                           [&](const segment& s) { return at(piece, s.x0, s.y0) || at(piece, s.x1, s.y1); });
    };
    for (const shape& s : shapes) {
        if (s.box.x1 < reach.x0 || s.box.x0 > reach.x1 || s.box.y1 < reach.y0 || s.box.y0 > reach.y1)
            continue;
        if (any_piece(s, [&](float, float, float, float, bool slanted, const rect& piece) {
                return slanted && ends_on(piece);
            }))
            return true;
    }
    return false;
}

bool boxes_joined_by_lines(const table& t, const std::vector<shape>& shapes,
                           const std::vector<text_line>& lines) {
    std::vector<const text_line*> inner;
    for (const text_line& l : lines)
        if (at(t.box, l.box.cx(), l.box.cy()) &&
            std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c != U' '; }))
            inner.push_back(&l);
    // The boxes holding text, each once (its ground and its outline are
    // painted apart).
    std::vector<rect> boxes;
    for (const shape& s : shapes) {
        const rect& b = s.box;
        if (!meet(b, t.box) || std::min(b.width(), b.height()) <= 2 * k_tol ||
            (!s.cmds.empty() && s.cmds.size() < 4) || !frame_outline(s))
            continue;
        if (std::none_of(inner.begin(), inner.end(),
                         [&](const text_line* l) { return at(b, l->box.cx(), l->box.cy()); }))
            continue;
        auto same = [&](const rect& o) {
            return std::fabs(o.x0 - b.x0) <= k_tol && std::fabs(o.y0 - b.y0) <= k_tol &&
                   std::fabs(o.x1 - b.x1) <= k_tol && std::fabs(o.y1 - b.y1) <= k_tol;
        };
        if (std::any_of(boxes.begin(), boxes.end(), same)) continue;
        // Cells of a table share their sides; boxes of a drawing stand apart.
        if (std::any_of(boxes.begin(), boxes.end(), [&](const rect& o) { return meet(o, b); })) return false;
        boxes.push_back(b);
    }
    if (boxes.size() < 2) return false;
    for (const text_line* l : inner)
        if (std::none_of(boxes.begin(), boxes.end(),
                         [&](const rect& b) { return at(b, l->box.cx(), l->box.cy()); }))
            return false;
    // The open paths from one box into another.
    std::vector<char> joined(boxes.size(), 0);
    for (const shape& s : shapes) {
        if (!s.stroke || s.fill || s.cmds.size() < 2 || s.cmds.back().op == path_op::close ||
            (s.cmds.size() >= 4 && frame_outline(s)) || !meet(s.box, t.box))
            continue;
        const path_cmd& e = s.cmds.back();
        const float ex = e.op == path_op::curve ? e.p[4] : e.p[0],
                    ey = e.op == path_op::curve ? e.p[5] : e.p[1];
        size_t a = boxes.size(), b = boxes.size();
        for (size_t k = 0; k < boxes.size(); k++) {
            if (at(boxes[k], s.cmds[0].p[0], s.cmds[0].p[1])) a = k;
            if (at(boxes[k], ex, ey)) b = k;
        }
        if (a == b || a == boxes.size() || b == boxes.size()) continue;
        joined[a] = joined[b] = 1;
    }
    return std::all_of(joined.begin(), joined.end(), [](char j) { return j != 0; });
}

namespace {

constexpr float k_row_merge = 4.0f;       // baselines this close (points) are one row
constexpr float k_min_gap = 6.0f;         // a column gap is at least this wide (points)
constexpr float k_leader_value = 2.0f;    // sizes, at most, between a leader's last dot and its value
constexpr int k_crossing_share = 10;      // one row in this many may cross a gap
constexpr size_t k_max_gaps = 15;         // more gaps than this is no table
constexpr size_t k_min_lines = 4;         // fewer lines between rules is no table
constexpr float k_most_height = 0.6f;     // of the page: a table between rules is at most this tall
constexpr float k_total_pitches = 2.0f;   // row pitches under a table its totals row's rule stands, at most
constexpr float k_double_apart = 4.0f;    // points the lines of a double rule stand apart, at most
constexpr float k_running_width = 0.75f;  // of a table's width: a line across it this wide is running text
constexpr size_t k_running_lines = 2;     // such lines, at least, are a paragraph, no table's row
constexpr size_t k_running_words = 6;     // words a line of running text holds, at least
constexpr float k_running_gap = 12.0f;    // points between its words, less than
constexpr size_t k_column_lines = 4;    // running lines each column of a story between rules holds, at least
constexpr float k_word_space = 0.6f;    // a gap under this many ems runs on one text, not two cells'
constexpr float k_head_reach = 1.6f;    // line heights over the top rule a row of column heads stands in
constexpr float k_head_pad = 1.0f;      // points the table's top stands over its head row's text
constexpr size_t k_head_lines = 3;      // lines a head cell wraps to, at most
constexpr float k_head_leading = 0.5f;  // line heights of white between a head cell's lines, at most
constexpr float k_head_align = 0.35f;   // line heights within which head cells stand alike in their row
constexpr float k_head_apart = 0.6f;    // of the white under a head row: its cells' lines stand closer
constexpr float k_pair_pitch = 0.15f;   // of a row's height: a two-column list's first row keeps its pitch
constexpr float k_cell_pad = 4.0f;      // points a cell's padding keeps its shaded paragraph inside it
constexpr size_t k_beside_rows = 3;     // rows, at least, whose text beside rules makes them a wider table's
constexpr float k_writing_least = 10.0f;  // points between writing lines, at least
constexpr float k_writing_most = 48.0f;   // and at most
constexpr size_t k_writing_share = 4;     // one gap in this many, at least, blank between writing lines
constexpr float k_field_most = 30.0f;     // points: a closed box no taller than this is a field's box
constexpr float k_cut_reach = 20.0f;   // points past a table's rules' ends a rule parting it runs, at least
constexpr float k_title_white = 1.5f;  // white over a title between tables, this many times that between rows
constexpr float k_title_centring =
    0.1f;  // of the rows' width: a title between tables stands this far off centre

// The horizontal lines whose centres fall inside `box`.
std::vector<const text_line*> lines_inside(const std::vector<text_line>& lines, const rect& box) {
    std::vector<const text_line*> inner;
    for (const text_line& l : lines)
        if (l.horizontal && l.box.cx() > box.x0 && l.box.cx() < box.x1 && l.box.cy() > box.y0 &&
            l.box.cy() < box.y1)
            inner.push_back(&l);
    return inner;
}

// One baseline per row, top to bottom: baselines closer than
// k_row_merge are one row.
std::vector<float> baseline_rows(const std::vector<const text_line*>& inner) {
    std::vector<float> bases;
    for (const text_line* l : inner) bases.push_back(l->baseline);
    std::sort(bases.begin(), bases.end());
    std::vector<float> rows;
    for (float b : bases)
        if (rows.empty() || b - rows.back() > k_row_merge) rows.push_back(b);
    return rows;
}

// The boxes of the words of `inner`. Dot leaders run from a label to its
// figures: they are no words. A figure's decimal point is its own: in
// large type it is as wide as a column gap, and the column's figures,
// their points lined up, would part there.
std::vector<rect> word_boxes(const std::vector<const text_line*>& inner) {
    auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    std::vector<rect> words;
    for (const text_line* l : inner) {
        bool open = false;
        rect w;
        for (size_t k = 0; k < l->glyphs.size(); k++) {
            const glyph& g = l->glyphs[k];
            const bool point = g.c == U'.' && k > 0 && k + 1 < l->glyphs.size() &&
                               digit(l->glyphs[k - 1].c) && digit(l->glyphs[k + 1].c);
            if (g.c == U' ' || (g.c == U'.' && !point) || g.c == 0x2026) {
                if (open) words.push_back(w);
                open = false;
                continue;
            }
            if (!open) {
                w = g.box;
                open = true;
            } else
                w.add(g.box);
        }
        if (open) words.push_back(w);
    }
    return words;
}

// The dot leaders of one row's lines (four dots or more, no more than an
// em and a half apart, only spaces between them; three are an ellipsis, a
// matrix's row's), each from its first dot's right side to its last dot's
// left side, or on to the value after it where that stands close. A row's
// dots may each be a line of its own (a browser sets each dot of a leader
// apart).
std::vector<std::pair<float, float>> leader_spans(const std::vector<const text_line*>& row) {
    auto dot = [](char32_t c) { return c == U'.' || c == 0x2026 || c == 0x00B7; };
    std::vector<const glyph*> g;
    for (const text_line* l : row)
        for (const glyph& x : l->glyphs)
            if (x.c != U' ') g.push_back(&x);
    std::sort(g.begin(), g.end(), [](const glyph* a, const glyph* b) { return a->box.x0 < b->box.x0; });
    std::vector<std::pair<float, float>> spans;
    for (size_t i = 0; i < g.size();) {
        size_t end = i + 1;
        if (dot(g[i]->c))
            while (end < g.size() && dot(g[end]->c) &&
                   g[end]->box.x0 - g[end - 1]->box.x1 <= 1.5f * std::max(g[end]->size, 1.0f))
                end++;
        if (end - i >= 4) {
            // The white before a short value is its leader's too.
            float reach = g[end - 1]->box.x0;
            if (end < g.size() && g[end]->box.x0 - reach <= k_leader_value * std::max(g[end]->size, 1.0f))
                reach = std::max(reach, g[end]->box.x0);
            spans.emplace_back(g[i]->box.x1, reach);
        }
        i = end;
    }
    return spans;
}

// Whether dot leaders run across every one of the column bounds `seps`,
// in two rows or more and in half the rows that hold a leader at least: a
// price list's or a contents page's white left of its figures (word_boxes
// leaves the dots out), whose leaders reach the figures. Cut there, each
// row's leader would break in two cells; its lines read whole instead.
// So do a price list's columns side by side (see leaders_in_every_column).
bool leaders_across_bounds(const std::vector<float>& seps, const std::vector<const text_line*>& inner,
                           const std::vector<float>& rows) {
    std::vector<std::vector<std::pair<float, float>>> spans;
    for (float base : rows) {
        std::vector<const text_line*> row;
        for (const text_line* l : inner)
            if (std::fabs(l->baseline - base) <= k_row_merge) row.push_back(l);
        auto s = leader_spans(row);
        if (!s.empty()) spans.push_back(std::move(s));
    }
    return leaders_make_price_list(seps, spans);
}

// The x positions of the column gaps of [x0, x1]: runs of at least
// k_min_gap points that at most `allowed` words cross (a heading over
// several columns may cross them), between the first and the last ink.
std::vector<float> column_gaps(const std::vector<rect>& words, float x0, float x1, int allowed) {
    int bins = int(x1 - x0) + 1;
    std::vector<int> cover(size_t(std::max(bins, 1)), 0);
    for (const rect& w : words)
        for (int x = std::max(0, int(w.x0 - x0)); x <= std::min(bins - 1, int(w.x1 - x0)); x++)
            cover[size_t(x)]++;
    int first_ink = -1, last_ink = -1;
    for (int x = 0; x < bins; x++)
        if (cover[size_t(x)] > 0) {
            if (first_ink < 0) first_ink = x;
            last_ink = x;
        }
    std::vector<float> seps;
    // A run the few crossing words allow, ending before x. Where it holds
    // two clear gaps or more, the words between them are a column of its
    // own with few entries (a statement's money in beside its money out),
    // not a heading over a gap: each clear gap is a column's bound. Where
    // it holds one and a word stands across the run's middle (a column's
    // head wider than its figures, reaching into the run from one side),
    // the bound stands in the clear gap: that word keeps to its column.
    auto close = [&](int x, int run) {
        std::vector<float> clear;
        int blank = 0;
        for (int c = x - run; c <= x; c++) {
            if (c < x && cover[size_t(c)] == 0)
                blank++;
            else {
                if (float(blank) >= k_min_gap) clear.push_back(x0 + float(c) - float(blank) / 2);
                blank = 0;
            }
        }
        const int mid = x - (run + 1) / 2;
        // A run from the first ink on with no clear white in it has only
        // the words that cross it on its left (a note under the rows, set
        // a little left of their text): no column stands there.
        if (clear.empty() && x - run == first_ink) return;
        if (clear.size() >= 2)
            seps.insert(seps.end(), clear.begin(), clear.end());
        else if (clear.size() == 1 && cover[size_t(mid)] > 0)
            seps.push_back(clear.front());
        else
            seps.push_back(x0 + float(x) - float(run) / 2);
    };
    int run = 0;
    for (int x = first_ink; x >= 0 && x <= last_ink; x++) {
        if (cover[size_t(x)] <= allowed)
            run++;
        else {
            if (float(run) >= k_min_gap) close(x, run);
            run = 0;
        }
    }
    return seps;
}

// Row boundaries from y0 to y1: each sits in the gap above the next row's
// text (or halfway between the baselines where the rows' text overlaps).
std::vector<float> row_bounds(const std::vector<const text_line*>& inner, const std::vector<float>& rows,
                              float y0, float y1) {
    std::vector<float> row_y{y0};
    for (size_t r = 1; r < rows.size(); r++) {
        float top = 1e9f, bottom = -1e9f;
        for (const text_line* l : inner) {
            if (std::fabs(l->baseline - rows[r]) <= k_row_merge) top = std::min(top, l->box.y0);
            if (std::fabs(l->baseline - rows[r - 1]) <= k_row_merge) bottom = std::max(bottom, l->box.y1);
        }
        row_y.push_back(top > bottom ? (top + bottom) / 2 : (rows[r - 1] + rows[r]) / 2);
    }
    row_y.push_back(y1);
    return row_y;
}

// The cells of t's grid, row by row: a piece that crosses a column
// boundary joins those cells into one spanning cell.
void span_cells(table& t, const std::vector<const text_line*>& inner) {
    size_t ncols = t.col_x.size() - 1;
    for (size_t r = 0; r + 1 < t.row_y.size(); r++) {
        std::vector<size_t> reach(ncols);
        for (size_t c = 0; c < ncols; c++) reach[c] = c;
        for (const text_line* l : inner) {
            if (l->box.cy() < t.row_y[r] || l->box.cy() > t.row_y[r + 1]) continue;
            size_t a = 0;
            while (a + 1 < ncols && l->box.x0 + 1 > t.col_x[a + 1]) a++;
            size_t b = a;
            while (b + 1 < ncols && l->box.x1 - 1 > t.col_x[b + 1]) b++;
            reach[a] = std::max(reach[a], b);
        }
        for (size_t c = 0; c < ncols;) {
            size_t end = reach[c];
            for (size_t k = c + 1; k <= end && k < ncols; k++) end = std::max(end, reach[k]);
            table_cell cell;
            cell.row = int(r);
            cell.col = int(c);
            cell.col_span = int(end - c + 1);
            cell.box = {t.col_x[c], t.row_y[r], t.col_x[end + 1], t.row_y[r + 1]};
            t.cells.push_back(std::move(cell));
            c = end + 1;
        }
    }
}

// How many rows of t hold words in two cells or more.
size_t rows_with_two_cells(const table& t, const std::vector<const text_line*>& inner,
                           const std::vector<rect>& words) {
    size_t ncols = t.col_x.size() - 1, filled_rows = 0;
    for (size_t r = 0; r + 1 < t.row_y.size(); r++) {
        std::vector<char> filled(ncols, 0);
        for (const text_line* l : inner)
            if (l->box.cy() >= t.row_y[r] && l->box.cy() <= t.row_y[r + 1])
                for (const table_cell& c : t.cells)
                    if (c.row == int(r))
                        for (const rect& w : words)
                            if (w.cy() >= t.row_y[r] && w.cy() <= t.row_y[r + 1] && w.cx() >= c.box.x0 &&
                                w.cx() <= c.box.x1)
                                filled[size_t(c.col)] = 1;
        size_t n = 0;
        for (char f : filled) n += f ? 1 : 0;
        if (n >= 2) filled_rows++;
    }
    return filled_rows;
}

// The columns of `col_x` that the words `heads` name, each word inside
// one; none where a word crosses a boundary.
std::vector<char> named_by_heads(const std::vector<rect>& heads, const std::vector<float>& col_x) {
    const size_t ncols = col_x.size() - 1;
    std::vector<char> named(ncols, 0);
    for (const rect& w : heads) {
        size_t c = 0;
        while (c < ncols && !(w.x0 >= col_x[c] - k_tol && w.x1 <= col_x[c + 1] + k_tol)) c++;
        if (c == ncols) return {};
        named[c] = 1;
    }
    return named;
}

// The heads of `head`, each a line's words no more than a word space
// apart ("Unit price"): a bound that cuts one moves to its side as a
// whole, not into the space between its words.
std::vector<rect> head_phrases(const std::vector<const text_line*>& head) {
    std::vector<rect> out;
    for (const text_line* l : head) {
        float em = 1;
        for (const glyph& g : l->glyphs) em = std::max(em, g.size);
        std::vector<rect> words = word_boxes({l});
        std::sort(words.begin(), words.end(), [](const rect& a, const rect& b) { return a.x0 < b.x0; });
        const size_t first = out.size();
        for (const rect& w : words)
            if (out.size() > first && w.x0 - out.back().x1 < k_word_space * em)
                out.back().add(w);
            else
                out.push_back(w);
    }
    return out;
}

// `col_x` with a bound between two heads side by side in one column, a
// column gap apart, where the column's text `body` leaves that white
// clear and what stands past it lines up under the second head (starts
// or ends with it): that head names a column of its own, which few rows
// of these or none fill (a list's note beside a row or two).
std::vector<float> split_by_heads(const std::vector<rect>& phrases, const std::vector<rect>& body,
                                  std::vector<float> col_x) {
    std::vector<rect> sorted = phrases;
    std::sort(sorted.begin(), sorted.end(), [](const rect& a, const rect& b) { return a.x0 < b.x0; });
    for (size_t k = 1; k < sorted.size(); k++) {
        const rect &p = sorted[k - 1], &q = sorted[k];
        if (q.x0 - p.x1 < k_min_gap || std::min(p.y1, q.y1) <= std::max(p.y0, q.y0)) continue;
        const auto c = size_t(std::upper_bound(col_x.begin(), col_x.end(), p.x0) - col_x.begin());
        if (c == 0 || c >= col_x.size() || q.x1 > col_x[c] + k_tol) continue;
        const float at = (p.x1 + q.x0) / 2;
        const bool clear = std::all_of(body.begin(), body.end(), [&](const rect& w) {
            if (w.x1 <= col_x[c - 1] || w.x0 >= col_x[c] || w.x1 <= at) return true;
            return w.x0 >= at && (std::fabs(w.x0 - q.x0) <= k_tol || std::fabs(w.x1 - q.x1) <= k_tol);
        });
        if (clear) col_x.insert(col_x.begin() + std::ptrdiff_t(c), at);
    }
    return col_x;
}

// The lines `head` over t's top (`above` bounds them) as a row of column
// heads, as head_row_over answers.
bool head_row_from(const std::vector<const text_line*>& head, const std::vector<const text_line*>& inner,
                   const rect& above, const table& t, bool may_move, std::vector<float>& col_x,
                   std::vector<char>& used, float& top) {
    top = t.box.y0;
    for (const text_line* l : head) {
        if (l->box.x0 < above.x0 || l->box.x1 > above.x1) return false;
        top = std::min(top, l->box.y0);
    }
    const std::vector<rect> heads = word_boxes(head);
    col_x = t.col_x;
    if (may_move) col_x = split_by_heads(head_phrases(head), word_boxes(inner), col_x);
    const size_t ncols = col_x.size() - 1;
    used = named_by_heads(heads, col_x);
    if (!used.empty()) return true;
    if (!may_move) return false;
    // Heads centred over figures set flush right stand apart from
    // them, while the figures part their columns in the middle of the
    // white between them: a boundary that cuts a head moves to the
    // head's side, as long as it stays in that white. Only a head over
    // every column is taken so (a head row of the table's own).
    const std::vector<rect> body = word_boxes(inner);
    const std::vector<rect> phrases = head_phrases(head);
    for (size_t c = 1; c < ncols; c++) {
        float left = col_x[c - 1], right = col_x[c + 1];
        for (const rect& w : body) {
            if (w.x1 <= col_x[c]) left = std::max(left, w.x1);
            if (w.x0 >= col_x[c]) right = std::min(right, w.x0);
        }
        for (const rect& w : phrases) {
            if (w.x0 >= col_x[c] || w.x1 <= col_x[c]) continue;
            const float before = w.x0 - k_tol / 2, after = w.x1 + k_tol / 2;
            const bool fits_before = before > left, fits_after = after < right;
            if (fits_before && (!fits_after || col_x[c] - before <= after - col_x[c]))
                col_x[c] = before;
            else if (fits_after)
                col_x[c] = after;
        }
    }
    used = named_by_heads(heads, col_x);
    return !used.empty() && std::count(used.begin(), used.end(), 1) == long(ncols);
}

// The lines of a head row whose cells wrap: the band of lines that the
// heads nearest over the top (`near`) start, grown upwards by each line
// that white of no more than k_head_leading lines parts from it, less its
// `drop` top rows (a caption set as close over the heads as their lines
// stand), at most k_head_lines lines tall. Empty where the band holds one
// row only (the heads do not wrap), runs on taller (a paragraph over the
// table) or would drop a line of `near`.
std::vector<const text_line*> wrapped_band(const std::vector<text_line>& lines, const table& t, float line,
                                           const std::vector<const text_line*>& near, size_t drop) {
    const rect reach{t.box.x0 - k_tol, t.box.y0 - (float(k_head_lines) + k_head_reach) * line,
                     t.box.x1 + k_tol, t.box.y0};
    std::vector<const text_line*> over = lines_inside(lines, reach);
    std::sort(over.begin(), over.end(),
              [](const text_line* a, const text_line* b) { return a->box.y1 > b->box.y1; });
    std::vector<const text_line*> band = near;
    float top = near.front()->box.y0, bottom = near.front()->box.y1;
    for (const text_line* l : near) top = std::min(top, l->box.y0), bottom = std::max(bottom, l->box.y1);
    for (const text_line* l : over) {
        if (std::find(near.begin(), near.end(), l) != near.end()) continue;
        if (l->box.y1 < top - k_head_leading * line) break;
        band.push_back(l);
        top = std::min(top, l->box.y0);
    }
    if (drop > 0) {
        const std::vector<float> rows = baseline_rows(band);
        if (rows.size() <= drop) return {};
        std::vector<const text_line*> kept;
        for (const text_line* l : band)
            if (l->baseline >= rows[drop])
                kept.push_back(l);
            else if (std::find(near.begin(), near.end(), l) != near.end())
                return {};
        band = std::move(kept);
        top = bottom;
        for (const text_line* l : band) top = std::min(top, l->box.y0);
    }
    if (bottom - top > (float(k_head_lines) + k_head_leading) * line || baseline_rows(band).size() < 2)
        return {};
    return band;
}

// Whether the band of lines `band` stands as one row of head cells in
// the columns `col_x`: each column's lines one cell's (a line apart at
// most, k_head_lines at most, closer than k_head_apart of the white
// `under` the band: a head row over the first row of the table stands as
// far apart as rows do), some cell wrapping, and the cells set alike in
// the row, all from its top, all about its middle, or all down to its
// foot. A caption over the first column's head starts that column above
// the others and stands over its middle: it makes no cell of it. (Down to
// the foot, one cell wrapping is that caption over its head: two wrap at
// least.)
bool one_row_of_cells(const std::vector<const text_line*>& band, const std::vector<float>& col_x, float line,
                      float under) {
    float top = band.front()->box.y0, bottom = band.front()->box.y1;
    for (const text_line* l : band) top = std::min(top, l->box.y0), bottom = std::max(bottom, l->box.y1);
    const float mid = (top + bottom) / 2, tol = k_head_align * line;
    const float apart = std::min(k_head_leading * line, k_head_apart * under);
    bool from_top = true, about_mid = true, to_foot = true;
    size_t wrapping = 0;
    for (size_t c = 0; c + 1 < col_x.size(); c++) {
        std::vector<const text_line*> in;
        for (const text_line* l : band)
            if (l->box.cx() >= col_x[c] && l->box.cx() < col_x[c + 1]) in.push_back(l);
        if (in.empty()) continue;
        std::sort(in.begin(), in.end(),
                  [](const text_line* a, const text_line* b) { return a->box.y0 < b->box.y0; });
        float c_top = in.front()->box.y0, c_bottom = in.front()->box.y1;
        for (size_t k = 1; k < in.size(); k++) {
            if (in[k]->box.y0 - c_bottom > apart) return false;
            c_bottom = std::max(c_bottom, in[k]->box.y1);
        }
        const size_t rows = baseline_rows(in).size();
        if (rows > k_head_lines) return false;
        if (rows > 1) wrapping++;
        from_top = from_top && std::fabs(c_top - top) <= tol;
        to_foot = to_foot && std::fabs(c_bottom - bottom) <= tol;
        about_mid = about_mid && std::fabs((c_top + c_bottom) / 2 - mid) <= tol;
    }
    return wrapping > 0 && (from_top || about_mid || (to_foot && wrapping > 1));
}

// The row of column heads over t's top: lines on one baseline within a
// line and a half over it, or the lines of heads that wrap over those,
// each word inside one column of `col_x` (t's bounds; where `may_move`, a
// bound that cuts a head may move to the head's side, as long as it stays
// in the white between the columns' text, and then every column must have
// its head). `used` marks the columns the heads name, `top` the heads'
// top.
bool head_row_over(const std::vector<text_line>& lines, const table& t, bool may_move,
                   std::vector<float>& col_x, std::vector<char>& used, float& top) {
    const size_t ncols = t.col_x.size() - 1;
    if (ncols < 2 || t.row_y.size() < 2) return false;
    std::vector<const text_line*> inner = lines_inside(lines, t.box);
    if (inner.empty()) return false;
    std::vector<float> heights;
    for (const text_line* l : inner) heights.push_back(l->box.height());
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    const float line = std::max(1.0f, heights[heights.size() / 2]);
    const rect above{t.box.x0 - k_tol, t.box.y0 - k_head_reach * line, t.box.x1 + k_tol, t.box.y0};
    std::vector<const text_line*> head = lines_inside(lines, above);
    if (head.empty()) return false;
    // Heads that wrap stand on several baselines, the last ones nearest
    // the top, and a head on one line halfway between them. A caption
    // over them may stand as close: the heads are the band without it.
    for (size_t drop = 0; drop < k_head_lines; drop++) {
        const std::vector<const text_line*> band = wrapped_band(lines, t, line, head, drop);
        if (band.empty()) continue;
        const rect wide{above.x0, t.box.y0 - (float(k_head_lines) + k_head_reach) * line, above.x1, above.y1};
        float bottom = band.front()->box.y1, under = t.box.y1 - t.box.y0;
        for (const text_line* l : band) bottom = std::max(bottom, l->box.y1);
        for (const text_line* l : inner) under = std::min(under, std::max(0.0f, l->box.y0 - bottom));
        if (head_row_from(band, inner, wide, t, may_move, col_x, used, top) &&
            one_row_of_cells(band, col_x, line, under))
            return true;
    }
    if (baseline_rows(head).size() != 1) return false;
    return head_row_from(head, inner, above, t, may_move, col_x, used, top);
}

// Whether each phrase set over t's top, from `top` down, starts, ends or
// is centred where text of the table's own is: a row of the table's cells
// (its first row, over the top rule of rows ruled at their feet), not a
// caption whose words fall inside its columns by chance.
bool lines_up_with_rows(const std::vector<text_line>& lines, const table& t, float top) {
    const std::vector<rect> own =
        head_phrases(lines_inside(lines, {t.box.x0 - k_tol, top - k_tol, t.box.x1 + k_tol, t.box.y0}));
    const std::vector<rect> body = head_phrases(lines_inside(lines, t.box));
    return !own.empty() && std::all_of(own.begin(), own.end(), [&](const rect& p) {
        return std::any_of(body.begin(), body.end(), [&](const rect& b) {
            return std::fabs(b.x0 - p.x0) <= k_tol || std::fabs(b.x1 - p.x1) <= k_tol ||
                   std::fabs(b.cx() - p.cx()) <= k_tol;
        });
    });
}

// A row of column heads set over a table's top rule (the years over a
// table of key figures), its words each inside one column and none over
// the first unless every column has its head, is the table's first row:
// it reads across with the columns under it, not as a line of its own
// over them.
void take_head_row(const std::vector<text_line>& lines, table& t) {
    std::vector<float> col_x;
    std::vector<char> used;
    float top = 0;
    if (!head_row_over(lines, t, true, col_x, used, top)) return;
    const size_t ncols = col_x.size() - 1;
    // Heads over every column name them all (a statement's "Date",
    // "Description", ... over its repeated rows); a line over the first
    // column as well as others but not all is the table's caption or text,
    // unless its cells line up with the rows' (a first row leaving a note's
    // cell empty, the list's head row repeated over it on a later page).
    const auto named = size_t(std::count(used.begin(), used.end(), 1));
    if ((used[0] && named < ncols && !lines_up_with_rows(lines, t, top)) || named < 2) return;
    // A list of two columns (a summary's labels and figures) takes a row
    // over it only as one of its own: both cells set where the rows' are,
    // in the rows' size, a row's pitch over the first (a caption over the
    // labels fills one cell; a label over a panel's bar, or a larger
    // line, is no row of the rows under it). A row whose cell wraps (a
    // claimant's name and department) keeps that pitch from its last line:
    // its lines over that stand as one row of cells, as head_row_over
    // found them.
    if (ncols < 3) {
        if (t.row_y.size() < 3 || !lines_up_with_rows(lines, t, top)) return;
        const float pitch = t.row_y[1] - t.row_y[0];
        const std::vector<const text_line*> head =
            lines_inside(lines, {t.box.x0 - k_tol, top - k_tol, t.box.x1 + k_tol, t.box.y0});
        const std::vector<const text_line*> first =
            lines_inside(lines, {t.box.x0, t.row_y[0], t.box.x1, t.row_y[1]});
        if (head.empty() || first.empty()) return;
        const bool wraps = baseline_rows(head).size() > 1;
        float last = head.front()->baseline;
        for (const text_line* h : head) last = std::max(last, h->baseline);
        for (const text_line* h : head)
            if (((!wraps || h->baseline >= last - k_row_merge) &&
                 std::fabs(first.front()->baseline - h->baseline - pitch) > k_pair_pitch * pitch) ||
                std::fabs(h->size() - first.front()->size()) > k_pair_pitch * first.front()->size())
                return;
    }
    t.col_x = std::move(col_x);
    t.box.y0 = top - k_head_pad;
    t.row_y.insert(t.row_y.begin(), t.box.y0);
    t.cells.clear();
    span_cells(t, lines_inside(lines, t.box));
}

// Whether `l` reads as a line of running text: words enough, each a word
// space from the next.
bool running_line(const text_line* l) {
    std::vector<rect> own = word_boxes({l});
    std::sort(own.begin(), own.end(), [](const rect& a, const rect& b) { return a.x0 < b.x0; });
    float widest = 0;
    for (size_t k = 1; k < own.size(); k++) widest = std::max(widest, own[k].x0 - own[k - 1].x1);
    return own.size() >= k_running_words && widest < k_running_gap;
}

// Ems a word of running text takes with its space, at most, and the words
// a line of running text in a narrow column holds, at least.
constexpr float k_running_word_ems = 5.0f;
constexpr size_t k_narrow_words = 3;

// Whether `l` reads as a line of running text in a story's column, whose
// measure may be narrow (a newspaper's): it holds the words its width
// holds, fewer than a page's line, each a word space from the next.
bool running_column_line(const text_line* l) {
    if (running_line(l)) return true;
    std::vector<rect> own = word_boxes({l});
    std::sort(own.begin(), own.end(), [](const rect& a, const rect& b) { return a.x0 < b.x0; });
    float widest = 0;
    for (size_t k = 1; k < own.size(); k++) widest = std::max(widest, own[k].x0 - own[k - 1].x1);
    const float size = std::max(1.0f, l->size());
    const auto fits = size_t(l->box.width() / (k_running_word_ems * size));
    return own.size() >= std::max(k_narrow_words, std::min(k_running_words, fits)) && widest < k_running_gap;
}

// Whether every column of `inner` cut at `seps` holds k_column_lines
// lines of running text or more, each inside it: a newspaper's story set
// in columns under its headline, between the rules over and under it.
// The rules divide the page's bands there, not a table's rows: a table's
// columns hold figures, labels or a few words a line, not prose in each.
// Lines that a leader joins from an item to its price inside the column
// count as well (a menu's dishes in the page's columns between the rules
// under its title and over its foot): a column that holds its own price
// list is the page's, a table's holds one cell of a row.
bool columns_of_text(const std::vector<const text_line*>& inner, const std::vector<float>& seps) {
    if (seps.empty()) return false;
    std::vector<size_t> running(seps.size() + 1, 0);
    auto priced = [](const text_line* l) {
        for (size_t k = 1; k + 1 < l->glyphs.size(); k++)
            if (l->glyphs[k].c == U'\t' && l->glyphs[k].leader) return true;
        return false;
    };
    for (const text_line* l : inner) {
        const auto c = size_t(std::upper_bound(seps.begin(), seps.end(), l->box.x0) - seps.begin());
        if (c == size_t(std::upper_bound(seps.begin(), seps.end(), l->box.x1) - seps.begin()) &&
            (running_column_line(l) || priced(l)))
            running[c]++;
    }
    return std::all_of(running.begin(), running.end(), [](size_t n) { return n >= k_column_lines; });
}

// Whether most of the rows between two rules go on past their ends, on
// the same baselines (a statement's labels and notes beside figures that
// only the figures' columns rule off): the rules part some columns of a
// wider table, whose columns the text's alignment gives. Two rows are too
// few (an address's lines may stand beside them by chance), unless the
// rules hold figures only and each row has its label on its left, however
// long (a statement's last subtotal and its total, ruled over and double
// ruled under); lines under rules of their own at those heights are a
// table beside it, and running text a column of the page beside it.
bool rows_go_on_beside(const std::vector<segment>& h, size_t i, size_t j,
                       const std::vector<text_line>& lines) {
    const rect box{std::min(h[i].x0, h[j].x0), h[i].y0, std::max(h[i].x1, h[j].x1), h[j].y0};
    const std::vector<const text_line*> inner = lines_inside(lines, box);
    const std::vector<float> rows = baseline_rows(inner);
    auto ruled_apart = [&](const text_line& l) {
        return std::any_of(h.begin(), h.end(), [&](const segment& s) {
            return s.y0 >= box.y0 - k_tol && s.y0 <= box.y1 + k_tol && (s.x1 <= box.x0 || s.x0 >= box.x1) &&
                   l.box.cx() > s.x0 && l.box.cx() < s.x1;
        });
    };
    std::vector<char> beside(rows.size(), 0), labelled(rows.size(), 0);
    for (const text_line& l : lines) {
        if (!l.horizontal || (l.box.x0 < box.x1 && l.box.x1 > box.x0)) continue;
        auto r = std::lower_bound(rows.begin(), rows.end(), l.baseline - k_row_merge);
        if (r == rows.end() || *r > l.baseline + k_row_merge) continue;
        const std::vector<rect> own = word_boxes({&l});
        if (own.empty() || ruled_apart(l)) continue;
        const auto k = size_t(r - rows.begin());
        if (l.box.x1 <= box.x0) labelled[k] = 1;
        if (own.size() < k_running_words) beside[k] = 1;
    }
    const auto n = size_t(std::count(beside.begin(), beside.end(), 1));
    if (n >= k_beside_rows && 2 * n > rows.size()) return true;
    auto figures = [](const text_line* l) {
        return std::all_of(l->glyphs.begin(), l->glyphs.end(), [](const glyph& g) {
            return (g.c >= U'0' && g.c <= U'9') ||
                   std::u32string_view(U" ,.()%-\u2013\u2212").find(g.c) != std::u32string_view::npos;
        });
    };
    return rows.size() >= 2 && std::all_of(labelled.begin(), labelled.end(), [](char c) { return c != 0; }) &&
           std::all_of(inner.begin(), inner.end(), figures);
}

// The columns (parted at `seps`) of the words over or under `line`, within
// its reach across, that stand there.
size_t columns_under(const std::vector<rect>& words, const std::vector<float>& seps, const rect& line) {
    std::vector<char> used(seps.size() + 1, 0);
    for (const rect& w : words) {
        if ((w.cy() > line.y0 && w.cy() < line.y1) || w.x1 <= line.x0 || w.x0 >= line.x1) continue;
        used[size_t(std::upper_bound(seps.begin(), seps.end(), w.cx()) - seps.begin())] = 1;
    }
    return size_t(std::count(used.begin(), used.end(), 1));
}

// Whether a line alone on its baseline between the rows parts two tables
// set one under the other (a statement's next table, its title centred over
// the heads of its columns): it stands centred over the rows and reaches
// over words of two of their columns or more, the white over it is clearly wider than any between the
// rows over it, and the row under it leaves the first column empty, as
// column heads do. A group's label stands in the first column, and the row
// under it names its item there.
bool title_between(const std::vector<const text_line*>& inner, const std::vector<float>& rows,
                   const std::vector<rect>& words, const std::vector<float>& seps) {
    if (seps.empty() || rows.size() < 4) return false;
    std::vector<rect> bands(rows.size(), rect{1e9f, 1e9f, -1e9f, -1e9f});
    std::vector<const text_line*> only(rows.size(), nullptr);
    std::vector<size_t> count(rows.size(), 0);
    for (const text_line* l : inner) {
        size_t r = 0;
        for (size_t k = 1; k < rows.size(); k++)
            if (std::fabs(rows[k] - l->baseline) < std::fabs(rows[r] - l->baseline)) r = k;
        bands[r].add(l->box);
        only[r] = l;
        count[r]++;
    }
    float x0 = 1e9f, x1 = -1e9f;  // the rows' ink
    for (const rect& b : bands) x0 = std::min(x0, b.x0), x1 = std::max(x1, b.x1);
    float widest = 0;  // the white between the rows over the one looked at
    for (size_t r = 1; r + 1 < rows.size(); r++) {
        const float white = bands[r].y0 - bands[r - 1].y1;
        const text_line* l = only[r];
        if (r >= 2 && count[r] == 1 && white > k_title_white * widest &&
            std::fabs(l->box.cx() - (x0 + x1) / 2) <= k_title_centring * (x1 - x0) &&
            bands[r + 1].x0 >= seps.front() - k_tol && columns_under(words, seps, l->box) >= 2)
            return true;
        widest = std::max(widest, white);
    }
    return false;
}

// Whether every column of t holds words in two of its rows or more.
bool columns_held_twice(const table& t, const std::vector<text_line>& lines) {
    const std::vector<rect> words = word_boxes(lines_inside(lines, t.box));
    for (size_t c = 0; c + 1 < t.col_x.size(); c++) {
        size_t held = 0;
        for (size_t r = 0; r + 1 < t.row_y.size() && held < 2; r++)
            held += std::any_of(words.begin(), words.end(),
                                [&](const rect& w) {
                                    return w.cx() >= t.col_x[c] && w.cx() <= t.col_x[c + 1] &&
                                           w.cy() >= t.row_y[r] && w.cy() <= t.row_y[r + 1];
                                })
                        ? 1
                        : 0;
        if (held < 2) return false;
    }
    return true;
}

// A table over the region between the rules h[i] (top) and h[j] (bottom),
// or none when its text does not fall into two columns and two rows.
bool table_between(const std::vector<segment>& h, size_t i, size_t j, const std::vector<text_line>& lines,
                   const std::vector<char>& boxed, table& t, const std::vector<rect>& marks = {}) {
    rect box{std::min(h[i].x0, h[j].x0), h[i].y0, std::max(h[i].x1, h[j].x1), h[j].y0};
    std::vector<const text_line*> inner = lines_inside(lines, box);
    if (inner.size() < k_min_lines) return false;
    std::vector<float> rows = baseline_rows(inner);
    if (rows.size() < 2) return false;
    // Words, not line pieces: the extractor joins neighbouring cells into
    // one piece.
    std::vector<rect> words = word_boxes(inner);
    // Drawn check boxes and option circles fill their cells as words do
    // (a rating grid's rows of circles under its heads).
    for (const rect& m : marks)
        if (m.cx() > box.x0 && m.cx() < box.x1 && m.cy() > box.y0 && m.cy() < box.y1) words.push_back(m);
    std::vector<float> seps = column_gaps(words, box.x0, box.x1, int(rows.size()) / k_crossing_share);
    // The gaps the crossing words allow run on over a last column of few
    // entries (a note beside some rows): a gap clear in every row past
    // the last bound, with a column's words between, is that column's.
    for (float x : column_gaps(words, box.x0, box.x1, 0))
        if (!seps.empty() && x > seps.back() + k_min_gap &&
            std::any_of(words.begin(), words.end(),
                        [&](const rect& w) { return w.x0 > seps.back() && w.x1 < x; }))
            seps.push_back(x);
    if (seps.empty() || seps.size() > k_max_gaps || leaders_across_bounds(seps, inner, rows)) return false;
    if (columns_of_text(inner, seps)) return false;
    // Two tables with a title between them stay two, each found on its own.
    if (title_between(inner, rows, words, seps)) return false;
    // Running text stands in no table: lines across most of the region
    // whose words all stand a word space apart (a paragraph between two
    // tables ruled alike, which rules of one extent would take into one
    // table with both). A row's cells read as one piece stand a column gap
    // apart.
    size_t running = 0;
    for (const text_line* l : inner)
        if (l->box.width() >= k_running_width * box.width() && running_line(l)) running++;
    if (running >= k_running_lines) return false;
    t = table();
    t.col_x.push_back(box.x0);
    t.col_x.insert(t.col_x.end(), seps.begin(), seps.end());
    t.col_x.push_back(box.x1);
    t.row_y = row_bounds(inner, rows, box.y0, box.y1);
    t.box = box;
    // A small box's top and bottom inside the table (a form's field
    // framed between its label and the next) are the box's, drawn with
    // it; as borders they would run on across the cells.
    for (size_t k = i; k <= j; k++)
        if (k == i || k == j || !boxed[k] || (h[k].x0 <= box.x0 + k_tol && h[k].x1 >= box.x1 - k_tol))
            t.borders.push_back(h[k]);
    // Two lines a little apart under a total are one double rule.
    t.borders = paired_doubles(t.borders);
    bounds_onto_rules(t, inner);
    span_cells(t, inner);
    // Most rows of a table have text in two cells or more; body text set
    // between two rules does not.
    auto rows_of_cells = [&]() {
        return t.cells.size() >= 4 && rows_with_two_cells(t, inner, words) * 2 >= t.row_y.size() - 1;
    };
    // Rows ruled across, each a cell's wrapped lines beside a line set
    // halfway down the row (a browser's cells centred in their rows), hold
    // few baselines the row's other cells share: the rules part the rows.
    if (!rows_of_cells()) {
        std::vector<float> ruled{box.y0};
        for (size_t k = i + 1; k < j; k++)
            if (h[k].x0 <= box.x0 + k_tol && h[k].x1 >= box.x1 - k_tol && h[k].y0 > ruled.back() + k_tol)
                ruled.push_back(h[k].y0);
        if (ruled.size() < 2) return false;
        ruled.push_back(box.y1);
        t.row_y = std::move(ruled);
        t.cells.clear();
        span_cells(t, inner);
        if (!rows_of_cells()) return false;
    }
    // Rows ruled at their feet only leave the first row over the top
    // rule, and the column heads over that. A rule right over that row
    // (another table's foot, closing rows that kept columns of their own)
    // parts it from the lines over it: they are that table's, not heads.
    const float first_top = t.box.y0;
    take_head_row(lines, t);
    const bool ruled_over = std::any_of(h.begin(), h.end(), [&](const segment& s) {
        return s.y0 >= t.box.y0 - k_tol && s.y0 < first_top - k_tol && s.x0 < t.box.x1 && s.x1 > t.box.x0;
    });
    if (t.box.y0 < first_top && !ruled_over) take_head_row(lines, t);
    return true;
}

// Which of the horizontal rules `h` are the top or bottom of a small closed
// box: vertical rules at both its ends run from it to a rule of the same
// extent no more than a field's height away.
std::vector<char> small_box_sides(const std::vector<segment>& h, const std::vector<segment>& rules) {
    std::vector<char> boxed(h.size(), 0);
    for (size_t k = 0; k < h.size(); k++) {
        const segment& r = h[k];
        auto side_to = [&](float x, float y) {
            return std::any_of(rules.begin(), rules.end(), [&](const segment& v) {
                if (v.horizontal() || std::fabs(v.x0 - x) > k_tol) return false;
                const bool from_top = std::fabs(v.y0 - r.y0) <= k_tol && std::fabs(v.y1 - y) <= k_tol;
                const bool from_foot = std::fabs(v.y1 - r.y0) <= k_tol && std::fabs(v.y0 - y) <= k_tol;
                return from_top || from_foot;
            });
        };
        for (size_t m = 0; m < h.size() && !boxed[k]; m++) {
            const segment& o = h[m];
            if (m == k || std::fabs(o.y0 - r.y0) > k_field_most || std::fabs(o.y0 - r.y0) < k_tol ||
                std::fabs(o.x0 - r.x0) > k_tol || std::fabs(o.x1 - r.x1) > k_tol)
                continue;
            boxed[k] = side_to(r.x0, o.y0) && side_to(r.x1, o.y0);
        }
    }
    return boxed;
}

// Whether the rules of r's extent are lines to write on (an exam's answer
// lines, a form's blank lines): a line's height or two apart, some with
// nothing written between them, the others each over one line of text (a
// question and its marks). Those rows are white room under questions, no
// table's. A ruled table leaves a blank row now and then only, and boxes
// set a little apart hold rows of several lines.
bool writing_lines(const std::vector<segment>& rules, const segment& r, const std::vector<text_line>& lines) {
    std::vector<float> ys;
    for (const segment& s : rules)
        if (s.horizontal() && std::fabs(s.x0 - r.x0) <= 2 * k_tol && std::fabs(s.x1 - r.x1) <= 2 * k_tol)
            ys.push_back(s.y0);
    std::sort(ys.begin(), ys.end());
    size_t gaps = 0, blank = 0;
    for (size_t k = 1; k < ys.size(); k++) {
        const float height = ys[k] - ys[k - 1];
        if (height < k_writing_least) continue;
        gaps++;
        const size_t rows = baseline_rows(lines_inside(lines, {r.x0, ys[k - 1], r.x1, ys[k]})).size();
        if (rows > 1) return false;
        blank += rows == 0 && height <= k_writing_most ? 1 : 0;
    }
    return blank > 0 && blank * k_writing_share >= gaps;
}

// The closed boxes the page draws: two vertical rules of one height, a
// rule across from one to the other at their top and at their foot.
std::vector<rect> closed_boxes(const std::vector<segment>& rules) {
    std::vector<segment> v, h;
    for (const segment& s : rules) (s.horizontal() ? h : v).push_back(s);
    std::sort(v.begin(), v.end(), [](const segment& a, const segment& b) { return a.y0 < b.y0; });
    std::sort(h.begin(), h.end(), [](const segment& a, const segment& b) { return a.y0 < b.y0; });
    auto across = [&](float xa, float xb, float y) {
        auto it = std::lower_bound(h.begin(), h.end(), y - k_tol,
                                   [](const segment& s, float at) { return s.y0 < at; });
        for (; it != h.end() && it->y0 <= y + k_tol; ++it)
            if (it->x0 <= xa + k_tol && it->x1 >= xb - k_tol) return true;
        return false;
    };
    std::vector<rect> out;
    for (size_t i = 0; i < v.size(); i++)
        for (size_t j = i + 1; j < v.size() && v[j].y0 - v[i].y0 <= k_tol; j++) {
            const segment &a = v[i].x0 < v[j].x0 ? v[i] : v[j], &b = v[i].x0 < v[j].x0 ? v[j] : v[i];
            if (b.x0 - a.x0 > k_tol && std::fabs(a.y1 - b.y1) <= k_tol && across(a.x0, b.x0, a.y0) &&
                across(a.x0, b.x0, a.y1))
                out.push_back({a.x0, std::max(a.y0, b.y0), b.x0, std::min(a.y1, b.y1)});
        }
    return out;
}

// The stretches of height over which the page draws both x0 and x1 as
// vertical rules: the sides of the boxes drawn that wide. And those of the
// closed boxes drawn wider (a handout's frame round each slide, the
// slide's own rules inside it).
std::vector<std::pair<float, float>> box_sides(const std::vector<segment>& rules,
                                               const std::vector<rect>& closed, float x0, float x1) {
    std::vector<std::pair<float, float>> left, right, both;
    for (const segment& s : rules) {
        if (s.horizontal()) continue;
        if (std::fabs(s.x0 - x0) <= k_tol) left.push_back({s.y0, s.y1});
        if (std::fabs(s.x0 - x1) <= k_tol) right.push_back({s.y0, s.y1});
    }
    for (const auto& [a0, a1] : left)
        for (const auto& [b0, b1] : right)
            if (std::min(a1, b1) - std::max(a0, b0) > k_tol)
                both.push_back({std::max(a0, b0), std::min(a1, b1)});
    for (const rect& b : closed)
        if (b.x0 <= x0 + k_tol && b.x1 >= x1 - k_tol) both.push_back({b.y0, b.y1});
    return both;
}

// Whether the taller table b keeps a's columns: each bound of a is one of
// b's, near it or in the same white between a's words (its rows' text
// parts the columns at a point of it), and b's others stand in white a's
// rows leave (a note column that only rows further down fill, empty
// beside a's rows). Bounds so found hold only where no word of the rows b
// adds crosses one of them: those rows keep the columns too.
bool keeps_columns(const table& a, const table& b, const std::vector<text_line>& lines) {
    const std::vector<rect> words = word_boxes(lines_inside(lines, a.box));
    auto clear = [&](float lo, float hi) {
        return std::none_of(words.begin(), words.end(),
                            [&](const rect& w) { return w.x0 < hi && w.x1 > lo; });
    };
    size_t matched = 0;
    bool near = true;  // every bound within k_min_gap of a's, none added
    std::vector<float> kept;
    for (float x : b.col_x) {
        if (matched < a.col_x.size()) {
            const float at = a.col_x[matched];
            const bool close = std::fabs(at - x) <= k_min_gap;
            if (close || clear(std::min(at, x), std::max(at, x))) {
                near = near && close;
                kept.push_back(x);
                matched++;
                continue;
            }
        }
        if (!clear(x, x)) return false;
        near = false;
    }
    if (matched != a.col_x.size()) return false;
    if (near) return true;
    const std::vector<rect> added = word_boxes(lines_inside(lines, {b.box.x0, a.box.y1, b.box.x1, b.box.y1}));
    return std::none_of(added.begin(), added.end(), [&](const rect& w) {
        return std::any_of(kept.begin(), kept.end(), [&](float x) { return w.x0 < x && w.x1 > x; });
    });
}

// Whether rules a and b are of one extent.
bool same_extent(const segment& a, const segment& b) {
    return std::fabs(a.x0 - b.x0) <= 4 && std::fabs(a.x1 - b.x1) <= 4;
}

// A head row ruled over (h[i]) and under (h[j]), over rows that the page
// parts by white space alone (a browser's print of a web page's table: the
// rule under its body stands on a later page, or too far down for a table
// between rules). The lines under the head that keep its columns are the
// body, one row to each band of lines that a white gap across every
// column, wider than the gap between two lines of one cell, parts from the
// next: a short cell set in the middle of its row stays with the tallest
// cell's lines. The body ends at a rule of the head's extent (its index in
// `foot`, else j), at white wider than a line, at a band the columns do not
// hold, or at the page's foot. False where the head is no single band or
// fewer than two rows stand under it.
bool body_under_head(const std::vector<segment>& h, size_t i, size_t j, const std::vector<text_line>& lines,
                     const std::vector<table>& taken, table& t, size_t& foot) {
    foot = j;
    const size_t ncols = t.col_x.size() - 1;
    if (ncols < 2) return false;
    const float x0 = t.box.x0, x1 = t.box.x1, under = h[j].y0;
    std::vector<const text_line*> head = lines_inside(lines, t.box), body;
    auto blank = [](const text_line& l) {
        return std::all_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == U' '; });
    };
    std::vector<const text_line*> below;
    for (const text_line& l : lines)
        if (l.horizontal && !blank(l) && l.box.y0 >= under - k_tol && l.box.x1 > x0 && l.box.x0 < x1)
            below.push_back(&l);
    std::sort(below.begin(), below.end(),
              [](const text_line* a, const text_line* b) { return a->box.y0 < b->box.y0; });
    size_t next_foot = h.size();
    for (size_t m = j + 1; m < h.size() && next_foot == h.size(); m++)
        if (same_extent(h[m], h[i])) next_foot = m;
    float bottom = under;
    for (const text_line* l : below) {
        if (next_foot < h.size() && l->box.cy() > h[next_foot].y0) break;
        if (l->box.x0 < x0 - k_tol || l->box.x1 > x1 + k_tol || l->box.y0 - bottom > l->box.height() ||
            std::any_of(taken.begin(), taken.end(), [&](const table& o) {
                return l->box.cx() > o.box.x0 && l->box.cx() < o.box.x1 && l->box.cy() > o.box.y0 &&
                       l->box.cy() < o.box.y1;
            }))
            break;
        body.push_back(l);
        bottom = std::max(bottom, l->box.y1);
    }
    if (head.empty() || body.empty()) return false;
    // The gap between two lines of one cell: the least between a line and
    // the one right over it in its column, of lines of the usual height (a
    // note's raised mark makes its line taller).
    std::vector<const text_line*> all = head;
    all.insert(all.end(), body.begin(), body.end());
    std::vector<float> heights;
    for (const text_line* l : all) heights.push_back(l->box.height());
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    const float usual = heights[heights.size() / 2];
    float leading = 1e9f;
    for (const text_line* l : all)
        for (const text_line* m : all)
            if (m != l && l->box.height() <= usual + k_tol && m->box.height() <= usual + k_tol &&
                m->box.y1 <= l->box.y0 + k_tol && m->box.x0 < l->box.x1 && m->box.x1 > l->box.x0)
                leading = std::min(leading, std::max(0.0f, l->box.y0 - m->box.y1));
    if (leading > usual) return false;
    // Bands of lines parted by white wider than that, top to bottom.
    auto bands_of = [&](std::vector<const text_line*> ls) {
        std::sort(ls.begin(), ls.end(),
                  [](const text_line* a, const text_line* b) { return a->box.y0 < b->box.y0; });
        std::vector<std::vector<const text_line*>> out;
        float y1 = -1e9f;
        for (const text_line* l : ls) {
            if (out.empty() || l->box.y0 > y1 + leading + k_tol) out.emplace_back();
            out.back().push_back(l);
            y1 = std::max(y1, l->box.y1);
        }
        return out;
    };
    if (bands_of(head).size() != 1) return false;
    const std::vector<std::vector<const text_line*>> bands = bands_of(body);
    // Each row, taken in turn, keeps the head's columns and fills two of them.
    std::vector<rect> words = word_boxes(head);
    std::vector<float> seps = column_gaps(words, x0, x1, 0);
    size_t rows = 0;
    for (const auto& band : bands) {
        std::vector<rect> with = words;
        const std::vector<rect> own = word_boxes(band);
        with.insert(with.end(), own.begin(), own.end());
        std::vector<float> s = column_gaps(with, x0, x1, 0);
        if (s.size() + 1 != ncols) break;
        std::vector<char> filled(ncols, 0);
        for (const rect& w : own) {
            size_t c = 0;
            while (c < s.size() && w.cx() > s[c]) c++;
            filled[c] = 1;
        }
        if (std::count(filled.begin(), filled.end(), 1) < 2) break;
        words.swap(with);
        seps.swap(s);
        rows++;
    }
    if (rows < 2) return false;
    t.col_x = {x0};
    t.col_x.insert(t.col_x.end(), seps.begin(), seps.end());
    t.col_x.push_back(x1);
    t.row_y = {t.row_y.front(), under};
    for (size_t r = 1; r < rows; r++) {
        float top = 1e9f, foot_y = -1e9f;
        for (const text_line* l : bands[r]) top = std::min(top, l->box.y0);
        for (const text_line* l : bands[r - 1]) foot_y = std::max(foot_y, l->box.y1);
        t.row_y.push_back((top + foot_y) / 2);
    }
    float last = -1e9f;
    for (const text_line* l : bands[rows - 1]) last = std::max(last, l->box.y1);
    if (rows == bands.size() && next_foot < h.size() && h[next_foot].y0 - last <= usual) {
        foot = next_foot;
        t.borders.push_back(h[foot]);
        last = h[foot].y0;
    } else {
        last += k_head_pad;
    }
    t.row_y.push_back(last);
    t.box.y1 = last;
    t.cells.clear();
    span_cells(t, lines_inside(lines, t.box));
    // Its rows are the page's own, as drawn ones are: each cell's text
    // stands in its row where the page sets it.
    t.drawn_rows = true;
    return true;
}

}  // namespace

std::vector<table> tables_from_hrules(const std::vector<segment>& rules, const std::vector<text_line>& lines,
                                      const std::vector<table>& taken, float page_height,
                                      const std::vector<rect>& marks) {
    std::vector<segment> h;
    for (const segment& s : rules) {
        if (!s.horizontal() || s.x1 - s.x0 < 50) continue;
        bool inside = false;
        for (const table& t : taken)
            if (s.y0 >= t.box.y0 - k_tol && s.y0 <= t.box.y1 + k_tol && s.x0 >= t.box.x0 - k_tol &&
                s.x1 <= t.box.x1 + k_tol)
                inside = true;
        if (!inside) h.push_back(s);
    }
    if (h.size() > 400) return {};
    std::sort(h.begin(), h.end(), [](const segment& a, const segment& b) { return a.y0 < b.y0; });
    const std::vector<char> boxed = small_box_sides(h, rules);
    const std::vector<rect> closed = closed_boxes(rules);
    std::vector<table> out;
    std::vector<char> used(h.size(), 0);
    for (size_t i = 0; i < h.size(); i++) {
        if (used[i]) continue;
        // The rules of the same extent below this one, nearest first; the
        // farthest that still closes a table wins.
        std::vector<size_t> same;
        for (size_t j = i + 1; j < h.size(); j++)
            if (!used[j] && std::fabs(h[j].x0 - h[i].x0) <= 4 && std::fabs(h[j].x1 - h[i].x1) <= 4)
                same.push_back(j);
        if (writing_lines(rules, h[i], lines)) {
            for (size_t m : same) used[m] = 1;
            continue;
        }
        // A box drawn this wide (its sides drawn) holds its own text: a
        // table between rules stays inside it, and does not run on from
        // one box into the next one under it (a form's sections, each
        // framed, a little apart).
        const std::vector<std::pair<float, float>> sides = box_sides(rules, closed, h[i].x0, h[i].x1);
        auto leaves_box = [&](float y0, float y1) {
            return std::any_of(sides.begin(), sides.end(), [&](const std::pair<float, float>& b) {
                return std::min(b.second, y1) - std::max(b.first, y0) > k_tol &&
                       (b.first > y0 + k_tol || b.second < y1 - k_tol);
            });
        };
        // A rule between them running well past both their ends (a cut
        // line across the page between two cards printed on it) parts
        // what stands over it from what stands under it.
        auto cut_across = [&](float y0, float y1) {
            return std::any_of(h.begin(), h.end(), [&](const segment& r) {
                return r.y0 > y0 + k_tol && r.y0 < y1 - k_tol && r.x0 < h[i].x0 - k_cut_reach &&
                       r.x1 > h[i].x1 + k_cut_reach;
            });
        };
        for (size_t k = same.size(); k-- > 0;) {
            size_t j = same[k];
            float height = h[j].y0 - h[i].y0;
            if (height < 10 || height > k_most_height * page_height || leaves_box(h[i].y0, h[j].y0) ||
                cut_across(h[i].y0, h[j].y0))
                continue;
            // Rules under some columns only leave the whole table to the
            // text's alignment, as do all the rules of their extent. (Only
            // rules that would close a table: a sidebar's lines beside a
            // stretch of running text that a box's rule heads say nothing
            // of the table under it.)
            table t;
            if (!table_between(h, i, j, lines, boxed, t, marks)) continue;
            if (rows_go_on_beside(h, i, j, lines)) {
                for (size_t m : same) used[m] = 1;
                break;
            }
            // A table as tall as a table may be goes on as far as its rows
            // keep its columns (a statement's page of transactions), one
            // that rows further down add beside them included, and reads
            // more rows than the shorter table (not its rows run together).
            for (size_t f = same.size();
                 f-- > k + 1 && h[same[f]].y0 - h[i].y0 > k_most_height * page_height;) {
                table longer;
                if (!leaves_box(h[i].y0, h[same[f]].y0) && !cut_across(h[i].y0, h[same[f]].y0) &&
                    table_between(h, i, same[f], lines, boxed, longer, marks) && longer.rows() > t.rows() &&
                    keeps_columns(t, longer, lines)) {
                    t = std::move(longer);
                    j = same[f];
                    break;
                }
            }
            // A rule over text that is no part of the table under it (a
            // letterhead's rule over the address, then the table): its
            // lines cross the columns the rows under the next rule keep.
            // The table starts at that rule. (Asked before a nearer rule
            // may close it: the head rule under the address would, its
            // lines and the table's head row one table of more columns.)
            auto starts_under = [&](size_t foot) {
                table under;
                return same.front() < foot &&
                       table_between(h, same.front(), foot, lines, boxed, under, marks) &&
                       under.col_x.size() > t.col_x.size();
            };
            if (starts_under(j)) break;
            // A rule of the table's extent far under its ruled rows (a
            // footer's rule under the totals and the terms) closes no
            // table: the text over it keeps fewer columns than the rows do.
            // The farthest rule under which the rows keep the most columns
            // closes the table; so does a nearer one whose rows keep as
            // many where the farther table does not keep theirs (totals'
            // labels and a note under the rows move its bounds).
            // (A nearer table's columns count only where each holds words
            // in two of its rows: the white of one row whose cells wrap,
            // ruled off under it, parts the words of a name or a date as
            // much as it parts the cells.)
            size_t kept_as_many = same.size();  // the nearer table taken for its columns, as many as t's
            for (size_t f = k; f-- > 0;) {
                table nearer;
                if (table_between(h, i, same[f], lines, boxed, nearer, marks) &&
                    columns_held_twice(nearer, lines) &&
                    (nearer.col_x.size() > t.col_x.size() ||
                     (nearer.col_x.size() == t.col_x.size() && !keeps_columns(nearer, t, lines)))) {
                    kept_as_many = nearer.col_x.size() == t.col_x.size() ? f : same.size();
                    t = std::move(nearer);
                    j = same[f];
                }
            }
            // The rows under that table down to a farther rule that keep its
            // columns are its own: the farther table lost them only to a
            // line under its last rule (a heading ruled under, next after a
            // schedule's rows), whose words cross the bounds; its bounds
            // match the table's over a few rows less closely than over all
            // of them, so the table would stop rows short of its end.
            if (kept_as_many < same.size())
                for (size_t g = k; g-- > kept_as_many + 1;) {
                    table longer;
                    if (!leaves_box(h[i].y0, h[same[g]].y0) && !cut_across(h[i].y0, h[same[g]].y0) &&
                        table_between(h, i, same[g], lines, boxed, longer, marks) &&
                        longer.col_x.size() == t.col_x.size() && keeps_columns(t, longer, lines)) {
                        t = std::move(longer);
                        j = same[g];
                        break;
                    }
                }
            bool overlaps_found = false;
            for (const table& o : taken)
                if (std::min(o.box.y1, t.box.y1) > std::max(o.box.y0, t.box.y0) &&
                    std::min(o.box.x1, t.box.x1) > std::max(o.box.x0, t.box.x0))
                    overlaps_found = true;
            if (overlaps_found) continue;
            // A totals row under the last rule across the table, ruled
            // under its figures only (a sum's double rule), is its last
            // row: the rule closes it within a row's pitch or two, the
            // columns kept (a double rule's lower line the foot).
            {
                const float pitch = t.box.height() / float(std::max(1, t.rows()));
                for (size_t m = j + 1; m < h.size() && h[m].y0 - h[j].y0 <= k_total_pitches * pitch; m++) {
                    if (same_extent(h[m], h[i])) break;
                    if (h[m].y0 - h[j].y0 < k_tol || h[m].x0 < t.box.x0 - k_tol || h[m].x1 > t.box.x1 + k_tol)
                        continue;
                    // (It rules figures: an empty answer's line beside a
                    // label is a field's, no total's.)
                    const std::vector<const text_line*> ruled =
                        lines_inside(lines, {h[m].x0, h[j].y0, h[m].x1, h[m].y0});
                    if (std::none_of(ruled.begin(), ruled.end(), [](const text_line* l) {
                            return std::any_of(l->glyphs.begin(), l->glyphs.end(),
                                               [](const glyph& g) { return g.c != U' '; });
                        }))
                        break;
                    size_t f = m;
                    if (f + 1 < h.size() && h[f + 1].y0 - h[f].y0 <= k_double_apart &&
                        same_extent(h[f + 1], h[f]))
                        f++;
                    table with;
                    if (!leaves_box(h[i].y0, h[f].y0) && table_between(h, i, f, lines, boxed, with, marks) &&
                        with.rows() == t.rows() + 1 && keeps_columns(t, with, lines)) {
                        t = std::move(with);
                        j = f;
                    }
                    break;
                }
            }
            if (starts_under(j)) break;
            size_t foot = j;
            if (body_under_head(h, i, j, lines, taken, t, foot)) j = foot;
            // The rules across it are its own; rules beside it, at the
            // same heights, may make a table of their own (two tables
            // side by side).
            for (size_t m = i; m <= j; m++)
                if (h[m].y0 <= h[j].y0 && h[m].x0 >= t.box.x0 - k_tol && h[m].x1 <= t.box.x1 + k_tol)
                    used[m] = 1;
            out.push_back(std::move(t));
            break;
        }
    }
    return out;
}

namespace {

constexpr float k_title_band_lines = 2.5f;  // a title's band is at most this many of its lines tall

// A title on a band as wide as the grid right over it (a sheet's title,
// its cells merged across, on their fill): the band is the table's first
// row, one cell across, so that the title keeps its ground's width rather
// than a highlight behind its words.
bool take_title_band(const std::vector<text_line>& lines, const std::vector<shape>& shapes, table& t,
                     const std::vector<table>& others) {
    if (t.borders.empty() || t.cols() < 2) return false;
    for (const shape& s : shapes) {
        if (!plain_rectangle(s) || std::fabs(s.box.x0 - t.box.x0) > k_tol ||
            std::fabs(s.box.x1 - t.box.x1) > k_tol || s.box.y1 > t.box.y0 + k_tol ||
            s.box.y1 < t.box.y0 - k_cell_pad)
            continue;
        const rect band{t.box.x0, s.box.y0, t.box.x1, t.box.y0};
        size_t inside = 0;
        bool clear = true;
        for (const text_line& l : lines) {
            if (l.glyphs.empty() || l.box.y1 <= band.y0 || l.box.y0 >= band.y1 || l.box.x1 <= band.x0 ||
                l.box.x0 >= band.x1)
                continue;
            const bool in = l.horizontal && l.box.cy() > band.y0 && l.box.cy() < band.y1 &&
                            l.box.x0 >= band.x0 - k_tol && l.box.x1 <= band.x1 + k_tol &&
                            band.height() <= k_title_band_lines * l.box.height();
            inside += in ? 1 : 0;
            clear = clear && in;
        }
        if (inside != 1 || !clear) continue;
        if (std::any_of(others.begin(), others.end(), [&](const table& o) {
                return &o != &t && o.box.x0 < band.x1 && o.box.x1 > band.x0 && o.box.y0 < band.y1 &&
                       o.box.y1 > band.y0;
            }))
            return false;
        table_cell title;
        title.col_span = t.cols();
        title.box = band;
        for (table_cell& c : t.cells) c.row++;
        t.cells.insert(t.cells.begin(), std::move(title));
        t.row_y.insert(t.row_y.begin(), band.y0);
        t.box.y0 = band.y0;
        return true;
    }
    return false;
}

constexpr size_t k_head_grounds_most = 48;  // grounds past this many over a grid are a drawing's
constexpr float k_grounds_cover = 0.97f;    // of the head's band its grounds cover, at least

// The heads of a grid set on grounds of one colour that tile a band right
// over its top, their sides on its column bounds, in rows of their own (a
// web page's table head: a group's head over the heads of its columns,
// heads down both rows beside them): each ground is a head cell, spanning
// the columns and rows it is drawn over. A group's head crosses the bounds
// of the columns it spans, which no row of heads read by its words may.
bool take_ground_heads(const std::vector<text_line>& lines, const std::vector<shape>& shapes, table& t,
                       const std::vector<table>& others) {
    if (t.borders.empty() || t.cols() < 2) return false;
    auto bound_at = [&](const std::vector<float>& bounds, float v) {
        for (size_t k = 0; k < bounds.size(); k++)
            if (std::fabs(bounds[k] - v) <= k_tol) return int(k);
        return -1;
    };
    // The grounds standing on the grid's top, then on those, upwards.
    std::vector<rect> grounds;
    std::vector<float> feet{t.box.y0};
    uint32_t rgb = 0;
    for (bool grown = true; grown && grounds.size() <= k_head_grounds_most;) {
        grown = false;
        for (const shape& s : shapes) {
            const rect& b = s.box;
            if (!plain_rectangle(s) || b.x0 < t.box.x0 - k_tol || b.x1 > t.box.x1 + k_tol ||
                bound_at(feet, b.y1) < 0 || bound_at(t.col_x, b.x0) < 0 || bound_at(t.col_x, b.x1) < 0 ||
                (!grounds.empty() && (s.fill_rgb & 0xFFFFFF) != rgb) ||
                std::any_of(grounds.begin(), grounds.end(), [&](const rect& g) {
                    return std::fabs(g.x0 - b.x0) <= k_tol && std::fabs(g.y0 - b.y0) <= k_tol;
                }))
                continue;
            rgb = s.fill_rgb & 0xFFFFFF;
            grounds.push_back(b);
            if (bound_at(feet, b.y0) < 0) feet.push_back(b.y0);
            grown = true;
        }
    }
    if (grounds.size() < 2 || grounds.size() > k_head_grounds_most) return false;
    std::sort(feet.begin(), feet.end());
    if (feet.size() < 2 || feet.size() > k_head_lines + 1) return false;
    // They tile the band from side to side, each of its rows a line of
    // heads at least, with no other text in it.
    const rect band{t.box.x0, feet.front(), t.box.x1, t.box.y0};
    float covered = 0;
    for (const rect& g : grounds) covered += g.width() * g.height();
    if (covered < k_grounds_cover * band.width() * band.height() ||
        covered > (2 - k_grounds_cover) * band.width() * band.height())
        return false;
    size_t inside = 0;
    for (const text_line& l : lines) {
        if (l.glyphs.empty() || l.box.cx() < band.x0 || l.box.cx() > band.x1 || l.box.cy() < band.y0 ||
            l.box.cy() > band.y1)
            continue;
        if (std::none_of(grounds.begin(), grounds.end(), [&](const rect& g) {
                return l.box.x0 >= g.x0 - k_tol && l.box.x1 <= g.x1 + k_tol && l.box.cy() > g.y0 &&
                       l.box.cy() < g.y1;
            }))
            return false;
        inside++;
    }
    if (inside < feet.size() - 1) return false;
    if (std::any_of(others.begin(), others.end(), [&](const table& o) {
            return &o != &t && o.box.x0 < band.x1 && o.box.x1 > band.x0 && o.box.y0 < band.y1 &&
                   o.box.y1 > band.y0;
        }))
        return false;
    const int rows = int(feet.size()) - 1;
    std::vector<float> row_y(feet.begin(), feet.end() - 1);
    row_y.push_back(t.box.y0);
    std::vector<table_cell> cells;
    for (const rect& g : grounds) {
        table_cell c;
        c.row = bound_at(row_y, g.y0);
        c.row_span = bound_at(row_y, g.y1) - c.row;
        c.col = bound_at(t.col_x, g.x0);
        c.col_span = bound_at(t.col_x, g.x1) - c.col;
        if (c.row < 0 || c.row_span < 1 || c.col < 0 || c.col_span < 1) return false;
        c.box = {t.col_x[size_t(c.col)], row_y[size_t(c.row)], t.col_x[size_t(c.col + c.col_span)],
                 row_y[size_t(c.row + c.row_span)]};
        cells.push_back(std::move(c));
    }
    std::sort(cells.begin(), cells.end(), [](const table_cell& a, const table_cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    for (table_cell& c : t.cells) {
        c.row += rows;
        cells.push_back(std::move(c));
    }
    t.cells = std::move(cells);
    t.row_y.insert(t.row_y.begin(), row_y.begin(), row_y.end() - 1);
    t.box.y0 = band.y0;
    return true;
}

}  // namespace

std::vector<segment> head_ground_feet(const std::vector<shape>& shapes, const std::vector<text_line>& lines,
                                      const std::vector<segment>& rules) {
    std::vector<const shape*> pieces;
    for (const shape& s : shapes)
        if (plain_rectangle(s)) pieces.push_back(&s);
    if (pieces.size() > k_head_grounds_most * k_head_grounds_most) return {};
    std::sort(pieces.begin(), pieces.end(),
              [](const shape* a, const shape* b) { return a->box.x0 < b->box.x0; });
    // The pieces side by side on one band, left to right (a cell's ground
    // each), in one colour.
    std::vector<std::pair<rect, uint32_t>> bands;
    std::vector<char> taken(pieces.size(), 0);
    for (size_t i = 0; i < pieces.size(); i++) {
        if (taken[i]) continue;
        rect band = pieces[i]->box;
        const uint32_t rgb = pieces[i]->fill_rgb & 0xFFFFFF;
        for (size_t k = i + 1; k < pieces.size(); k++) {
            const rect& b = pieces[k]->box;
            if (taken[k] || (pieces[k]->fill_rgb & 0xFFFFFF) != rgb || std::fabs(b.y0 - band.y0) > k_tol ||
                std::fabs(b.y1 - band.y1) > k_tol || std::fabs(b.x0 - band.x1) > k_tol)
                continue;
            band.x1 = b.x1;
            taken[k] = 1;
        }
        bands.push_back({band, rgb});
    }
    std::vector<segment> out;
    for (const auto& entry : bands) {
        // Named, not bound: a structured binding cannot be captured by the
        // lambdas below before C++20.
        const rect& band = entry.first;
        const uint32_t rgb = entry.second;
        const segment foot{band.x0, band.y1, band.x1, band.y1, 0, rgb};
        float under = 1e30f;
        bool drawn = false;
        for (const segment& r : rules) {
            if (!r.horizontal() || !same_extent(r, foot)) continue;
            if (r.y0 > band.y1 + k_tol) under = std::min(under, r.y0);
            drawn = drawn || std::fabs(r.y0 - band.y1) <= k_tol;
        }
        if (under == 1e30f || drawn) continue;
        // One row of heads, at least two of them a column gap apart, none
        // running on across the foot, over a row of cells (not a group's
        // heading or a caption over the rules, which a head's ground
        // leaves to the text).
        const std::vector<const text_line*> inner = lines_inside(lines, band);
        if (inner.empty() || baseline_rows(inner).size() > k_head_lines ||
            column_gaps(word_boxes(inner), band.x0, band.x1, 0).empty() ||
            column_gaps(word_boxes(lines_inside(lines, {band.x0, band.y1, band.x1, under})), band.x0, band.x1,
                        0)
                .empty() ||
            std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
                return l.box.x1 > band.x0 && l.box.x0 < band.x1 && l.box.y0 < band.y1 - k_tol &&
                       l.box.y1 > band.y1 + k_tol;
            }))
            continue;
        out.push_back(foot);
    }
    return out;
}

void take_band_row_over_rules(const std::vector<text_line>& lines, const std::vector<shape>& shapes, table& t,
                              const std::vector<table>& others) {
    if (!take_title_band(lines, shapes, t, others)) return;
    // Lines over the band inside another table (the last rows of the table
    // over this one, only a group's heading band between them) are that
    // table's: taken as heads they would run this one up over it.
    table with = t;
    take_head_row(lines, with);
    if (std::none_of(others.begin(), others.end(), [&](const table& o) {
            return &o != &t && o.box.x0 < with.box.x1 && o.box.x1 > with.box.x0 && o.box.y0 < with.box.y1 &&
                   o.box.y1 > with.box.y0;
        }))
        t = std::move(with);
}

void span_lines_over_rows(table& t, const std::vector<text_line>& lines) {
    // Of a line's size: its letters reaching this far past its row need the
    // next. They stand in the line's em, from four fifths of it over the
    // baseline to a fifth under it, or in its box where that is taller.
    constexpr float k_reach = 0.15f, k_ascent = 0.8f, k_descent = 0.2f;
    // Of its largest size: a row this much less tall than its letters is short of room.
    constexpr float k_short = 0.25f;
    // Each cell's lines, by their middles.
    std::vector<std::vector<const text_line*>> held(t.cells.size());
    for (const text_line& l : lines)
        for (size_t i = 0; i < t.cells.size(); i++) {
            const rect& c = t.cells[i].box;
            if (l.horizontal && l.size() > 0 && l.box.cx() > c.x0 && l.box.cx() < c.x1 && l.box.cy() > c.y0 &&
                l.box.cy() < c.y1) {
                held[i].push_back(&l);
                break;
            }
        }
    auto ruled_at = [&](float y, const rect& c) {
        return std::any_of(t.borders.begin(), t.borders.end(), [&](const segment& s) {
            return s.horizontal() && std::fabs(s.y0 - y) <= k_tol && s.x0 < c.x1 - k_tol &&
                   s.x1 > c.x0 + k_tol;
        });
    };
    // The farthest reach first: a cell's letters that reach a little into
    // the row over them leave a row's taller letters under it that row.
    for (;;) {
        float most = k_reach;
        size_t from = SIZE_MAX, into = SIZE_MAX;
        for (size_t i = 0; i < t.cells.size(); i++) {
            const table_cell& c = t.cells[i];
            float over = 0, under = 0, top = 1e9f, foot = -1e9f, largest = 0;
            bool seated = true;  // every baseline within the row
            for (const text_line* l : held[i]) {
                seated = seated && l->baseline <= c.box.y1;
                const float size = l->size();
                largest = std::max(largest, size);
                const float a = l->baseline - k_ascent * size, b = l->baseline + k_descent * size;
                over = std::max(over, (c.box.y0 - std::min(l->box.y0, a)) / size);
                under = std::max(under, (std::max(l->box.y1, b) - c.box.y1) / size);
                top = std::min(top, a);
                foot = std::max(foot, b);
            }
            // (A row a little less tall than its letters' ems holds them,
            // set where they stand; not a line whose baseline stands under
            // its foot, cut there by the other columns' rows: the row would
            // grow to all of it.)
            if (std::max(over, under) <= most || (seated && c.box.height() >= foot - top - k_short * largest))
                continue;
            for (size_t j = 0; j < t.cells.size(); j++) {
                const table_cell& n = t.cells[j];
                if (j == i || n.col != c.col || n.col_span != c.col_span || !held[j].empty()) continue;
                const float reach = n.row == c.row + c.row_span && !ruled_at(c.box.y1, c.box)   ? under
                                    : n.row + n.row_span == c.row && !ruled_at(c.box.y0, c.box) ? over
                                                                                                : 0;
                if (reach > most) most = reach, from = i, into = j;
            }
        }
        if (from == SIZE_MAX) break;
        table_cell& m = t.cells[from];
        const table_cell& n = t.cells[into];
        m.row = std::min(m.row, n.row);
        m.row_span += n.row_span;
        m.box.y0 = std::min(m.box.y0, n.box.y0);
        m.box.y1 = std::max(m.box.y1, n.box.y1);
        t.cells.erase(t.cells.begin() + std::ptrdiff_t(into));
        held.erase(held.begin() + std::ptrdiff_t(into));
    }
    std::stable_sort(t.cells.begin(), t.cells.end(), [](const table_cell& a, const table_cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
}

void take_head_row_over_grid(const std::vector<text_line>& lines, const std::vector<shape>& shapes, table& t,
                             const std::vector<table>& others) {
    std::vector<float> col_x;
    std::vector<char> used;
    float top = 0;
    if (t.borders.empty()) return;
    if (t.col_x.size() < 4 || !head_row_over(lines, t, false, col_x, used, top) ||
        std::count(used.begin(), used.end(), 1) != long(used.size())) {
        if (!take_ground_heads(lines, shapes, t, others)) take_title_band(lines, shapes, t, others);
        return;
    }
    // The band the heads stand on, down to the grid's top, is the row;
    // without one, the line over the grid may be running text whose words
    // happen to fall inside its columns. A head's shaded paragraph (as
    // high as its line) stands inside its cell's padding, as far under the
    // row's top as over the grid.
    rect head{t.box.x0, top, t.box.x1, t.box.y0};
    bool banded = false;
    for (const shape& s : shapes)
        if (plain_rectangle(s) && s.box.x0 >= t.box.x0 - k_tol && s.box.x1 <= t.box.x1 + k_tol &&
            s.box.y1 <= t.box.y0 + k_tol && s.box.y1 >= t.box.y0 - k_cell_pad &&
            s.box.y0 <= top + k_tol / 2 && s.box.y0 >= top - (t.box.y0 - top)) {
            head.y0 = std::min(head.y0, s.box.y0 - std::max(0.0f, t.box.y0 - s.box.y1));
            banded = true;
        }
    if (!banded) return;
    if (std::any_of(others.begin(), others.end(), [&](const table& o) {
            return &o != &t && o.box.x0 < head.x1 && o.box.x1 > head.x0 && o.box.y0 < head.y1 &&
                   o.box.y1 > head.y0;
        }))
        return;
    std::vector<table_cell> cells;
    cells.reserve(t.cells.size() + used.size());
    for (size_t c = 0; c < used.size(); c++) {
        table_cell cell;
        cell.col = int(c);
        cell.box = {t.col_x[c], head.y0, t.col_x[c + 1], head.y1};
        cells.push_back(std::move(cell));
    }
    for (table_cell& c : t.cells) {
        c.row++;
        cells.push_back(std::move(c));
    }
    t.cells = std::move(cells);
    t.row_y.insert(t.row_y.begin(), head.y0);
    t.box.y0 = head.y0;
}

namespace {

constexpr float k_same_base = 2.0f;    // baselines this close (points) are one line
constexpr float k_block_sizes = 2.0f;  // lines this many times one another's size are no rows of one body
constexpr int k_min_label_rows = 3;    // a cell over fewer rows may be a wrapped heading

// Whether the lines of cell c are the numbers of the rows it spans (a
// form's line numbers down a column it draws no rules across): each a
// whole number, one more than the one over it, at least three and no
// more than the rows.
bool row_numbers(const table_cell& c, const table& t, const std::vector<text_line>& lines) {
    std::vector<std::pair<float, long>> numbers;
    for (const text_line& l : lines) {
        if (!l.horizontal || l.box.cy() < c.box.y0 || l.box.cy() > c.box.y1) continue;
        // (A row's line may run on into the cells beside: its glyphs in this one.)
        long n = 0;
        size_t digits = 0;
        for (const glyph& g : l.glyphs) {
            if (g.c == U' ' || g.box.cx() < c.box.x0 || g.box.cx() > c.box.x1) continue;
            if (g.c < U'0' || g.c > U'9' || ++digits > 4) return false;
            n = n * 10 + long(g.c - U'0');
        }
        if (digits > 0) numbers.push_back({l.box.cy(), n});
    }
    std::sort(numbers.begin(), numbers.end());
    for (size_t k = 1; k < numbers.size(); k++)
        if (numbers[k].second != numbers[k - 1].second + 1) return false;
    return numbers.size() >= size_t(k_min_label_rows) && numbers.size() <= size_t(c.row_span);
}

// Cells over three drawn rows or more on a side the rules leave open
// (labels beside ruled figures) whose text stands one line to a row, each
// on the baseline of figures in its row: one cell per row. A heading
// wrapped over the lines of the headings beside it stays whole. So do the
// numbers of such rows, one to a row (by their middles), beside any
// text; a row may go without.
bool split_row_labels(table& t, const std::vector<text_line>& lines) {
    bool any = false;
    std::vector<table_cell> cells;
    for (const table_cell& c : t.cells) {
        bool split = c.row_span >= k_min_label_rows;
        std::vector<std::vector<float>> own(split ? size_t(c.row_span) : 0), others(own.size());
        auto row_at = [&](float y) {
            for (int r = c.row; r < c.row + c.row_span; r++)
                if (y >= t.row_y[size_t(r)] && y <= t.row_y[size_t(r) + 1]) return r - c.row;
            return -1;
        };
        for (const text_line& l : lines) {
            if (!split || !l.horizontal || l.box.cy() < c.box.y0 || l.box.cy() > c.box.y1) continue;
            for (const glyph& g : l.glyphs) {
                if (g.c == U' ' || g.box.cx() < t.box.x0 || g.box.cx() > t.box.x1) continue;
                int r = row_at(g.box.cy());
                if (r < 0) continue;
                if (g.box.cx() >= c.box.x0 && g.box.cx() <= c.box.x1)
                    own[size_t(r)].push_back(l.baseline);
                else if (g.c >= U'0' && g.c <= U'9')
                    others[size_t(r)].push_back(l.baseline);
            }
        }
        const bool numbered = split && row_numbers(c, t, lines);
        for (size_t r = 0; r < own.size() && split; r++) {
            if (own[r].empty()) {
                split = numbered;
                continue;
            }
            const auto span = std::minmax_element(own[r].begin(), own[r].end());
            const float lo = *span.first, hi = *span.second;
            bool beside = std::any_of(others[r].begin(), others[r].end(),
                                      [&](float b) { return std::fabs(b - lo) <= k_same_base; });
            split = hi - lo <= k_same_base && (beside || numbered);
        }
        if (!split) {
            cells.push_back(c);
            continue;
        }
        // A row without a number of its own goes with the number over it
        // (the first rows with the first number): a cell of its own would
        // be an empty one, which the output grows to a line.
        const int last = c.row + c.row_span;
        auto numbered_row = [&](int r) { return !own[size_t(r - c.row)].empty(); };
        for (int r = c.row; r < last;) {
            int end = r;
            while (end < last - 1 && !numbered_row(end)) end++;
            end++;
            while (end < last && !numbered_row(end)) end++;
            table_cell n = c;
            n.row = r;
            n.row_span = end - r;
            n.box.y0 = t.row_y[size_t(r)];
            n.box.y1 = t.row_y[size_t(end)];
            n.paragraphs.clear();
            cells.push_back(std::move(n));
            r = end;
        }
        any = true;
    }
    if (!any) return false;
    std::stable_sort(cells.begin(), cells.end(), [](const table_cell& a, const table_cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    t.cells = std::move(cells);
    return true;
}

constexpr float k_box_overlap = 0.2f;  // share of a line's box its neighbours' boxes may reach into
constexpr float k_line_apart = 0.6f;   // a line this many heights higher stands above, not beside
// Rows, at least, that rule a column apart for an unruled row to keep it;
// and the ems of white a rule's place keeps from the row's text there.
constexpr size_t k_split_rows = 2;
constexpr float k_split_clear = 0.3f;

// Whether a drawn vertical rule of t stands at x over most of [y0, y1].
bool ruled_at(const table& t, float x, float y0, float y1) {
    return coverage(t.borders, false, x, y0, y1) >= 0.5f;
}

bool has_vertical_rules(const table& t) {
    return std::any_of(t.borders.begin(), t.borders.end(), [](const segment& s) { return !s.horizontal(); });
}

// The index of the first cell of t holding (x, y), or -1.
int cell_at(const table& t, float x, float y) {
    for (size_t i = 0; i < t.cells.size(); i++) {
        const rect& b = t.cells[i].box;
        if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1) return int(i);
    }
    return -1;
}

// The cell of t nearest to (x, y): text a grid leaves out (a hole in it,
// a line running on past its side) still goes to a cell, never lost.
int nearest_cell(const table& t, float x, float y) {
    int best = -1;
    float best_d = 0;
    for (size_t i = 0; i < t.cells.size(); i++) {
        const rect& b = t.cells[i].box;
        const float dx = std::max({b.x0 - x, 0.0f, x - b.x1}), dy = std::max({b.y0 - y, 0.0f, y - b.y1});
        const float d = dx * dx + dy * dy;
        if (best < 0 || d < best_d) {
            best = int(i);
            best_d = d;
        }
    }
    return best;
}

// Whether cell c may be cut at the top of grid row `row`: no line with
// text in the cell stands across that height.
bool cut_between_lines(const table& t, const table_cell& c, int row, const std::vector<text_line>& lines) {
    const float y = t.row_y[size_t(row)];
    for (const text_line& l : lines) {
        // Lines set close may overlap their neighbours' boxes a little.
        const float margin = k_box_overlap * l.box.height();
        if (!l.horizontal || l.box.y0 + margin >= y || l.box.y1 - margin <= y) continue;
        for (const glyph& g : l.glyphs)
            if (g.c != U' ' && g.box.cx() >= c.box.x0 && g.box.cx() <= c.box.x1 && l.box.cy() >= c.box.y0 &&
                l.box.cy() <= c.box.y1)
                return false;
    }
    return true;
}

// Whether a line of text starts in cell c (not only runs into it).
bool text_starts_in(const table_cell& c, const std::vector<text_line>& lines) {
    for (const text_line& l : lines) {
        auto first =
            std::find_if(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c != U' '; });
        if (first == l.glyphs.end() || !l.horizontal) continue;
        const float x = first->box.cx(), y = l.box.cy();
        if (x >= c.box.x0 && x <= c.box.x1 && y >= c.box.y0 && y <= c.box.y1) return true;
    }
    return false;
}

// Cell c over grid rows [r0, r1).
table_cell rows_of(const table& t, const table_cell& c, int r0, int r1) {
    table_cell n = c;
    n.row = r0;
    n.row_span = r1 - r0;
    n.box.y0 = t.row_y[size_t(r0)];
    n.box.y1 = t.row_y[size_t(r1)];
    return n;
}

// Adds a row boundary at y inside grid row r: the cells over that row
// run over both new rows.
void add_row_bound(table& t, size_t r, float y) {
    t.row_y.insert(t.row_y.begin() + std::ptrdiff_t(r) + 1, y);
    for (table_cell& c : t.cells) {
        if (c.row > int(r))
            c.row++;
        else if (c.row + c.row_span > int(r))
            c.row_span++;
    }
}

// The bottom of the nearest line of cell c above line l, or -1 when none
// stands above it in c.
float bottom_above(const table_cell& c, const text_line& l, const std::vector<text_line>& lines) {
    float above = -1e9f;
    for (const text_line& o : lines) {
        if (&o == &l || !o.horizontal || o.baseline > l.baseline - k_line_apart * l.box.height() ||
            o.box.cy() < c.box.y0)
            continue;
        if (std::any_of(o.glyphs.begin(), o.glyphs.end(), [&](const glyph& g) {
                return g.c != U' ' && g.box.cx() >= c.box.x0 && g.box.cx() <= c.box.x1;
            }))
            above = std::max(above, o.box.y1);
    }
    return above < -1e8f ? -1 : above;
}

// Joins cell a with its right neighbour b over the fewest rows they share
// that hold line l whole. Each keeps its other rows as a cell of its own:
// a is cut only between its lines, b only when it holds no text of its
// own (an empty column the grid takes from other rows). Answers whether
// they joined.
bool join_right(table& t, size_t a, size_t b, const text_line& l, const std::vector<text_line>& lines) {
    if (t.cells[b].col != t.cells[a].col + t.cells[a].col_span) return false;
    const table before = t;  // given back when they cannot join
    // The line starts a row of its own, under the text of a above it in
    // its grid row, halfway between them.
    const float above = bottom_above(t.cells[a], l, lines), y = (above + l.box.y0) / 2;
    for (size_t r = 0; r + 1 < t.row_y.size() && above > 0; r++)
        if (above - k_box_overlap * l.box.height() > t.row_y[r] && y < t.row_y[r + 1] - k_tol &&
            l.box.cy() > t.row_y[r] && l.box.cy() < t.row_y[r + 1] &&
            y > std::max(t.cells[a].box.y0, t.cells[b].box.y0)) {
            add_row_bound(t, r, y);
            break;
        }
    const table_cell A = t.cells[a], B = t.cells[b];
    const int first = std::max(A.row, B.row), last = std::min(A.row + A.row_span, B.row + B.row_span);
    if (first >= last) {
        t = before;
        return false;
    }
    const bool b_text = text_starts_in(B, lines);
    auto inside = [](const table_cell& c, int row) { return row > c.row && row < c.row + c.row_span; };
    auto cut_at = [&](int row) {
        return (!inside(A, row) || cut_between_lines(t, A, row, lines)) &&
               (!inside(B, row) || (!b_text && cut_between_lines(t, B, row, lines)));
    };
    int top = first;
    while (top + 1 < last && t.row_y[size_t(top) + 1] <= l.box.cy()) top++;
    int bottom = top + 1;
    while (top > first && !cut_at(top)) top--;
    while (bottom < last && !cut_at(bottom)) bottom++;
    if (!cut_at(top) || !cut_at(bottom)) {
        t = before;
        return false;
    }
    std::vector<table_cell> cells;
    for (size_t i = 0; i < t.cells.size(); i++) {
        if (i != a && i != b) {
            cells.push_back(t.cells[i]);
            continue;
        }
        const table_cell& c = t.cells[i];
        if (top > c.row) cells.push_back(rows_of(t, c, c.row, top));
        if (bottom < c.row + c.row_span) cells.push_back(rows_of(t, c, bottom, c.row + c.row_span));
        if (i == a) {
            table_cell joined = rows_of(t, c, top, bottom);
            joined.col_span += B.col_span;
            joined.box.x1 = B.box.x1;
            cells.push_back(std::move(joined));
        }
    }
    std::stable_sort(cells.begin(), cells.end(), [](const table_cell& x, const table_cell& y) {
        return x.row != y.row ? x.row < y.row : x.col < y.col;
    });
    t.cells = std::move(cells);
    return true;
}

// A line of text that runs on over a cell's side where no rule stands in
// its row (a column boundary the grid takes from other rows) makes the
// cells it crosses one cell in that row, so that no label is cut apart.
bool join_cells_under_text(table& t, const std::vector<text_line>& lines) {
    if (!has_vertical_rules(t)) return false;
    bool any = false;
    size_t joins = t.cells.size();  // each join takes a cell's side away: no more than there are
    for (const text_line& l : lines) {
        if (!l.horizontal || l.box.cx() < t.box.x0 || l.box.cx() > t.box.x1 || l.box.cy() < t.box.y0 ||
            l.box.cy() > t.box.y1)
            continue;
        const glyph* prev = nullptr;
        for (size_t k = 0; k < l.glyphs.size(); k++) {
            const glyph& g = l.glyphs[k];
            if (g.c == U' ') continue;
            // Only where a column boundary falls between two letters.
            const bool across = prev && std::any_of(t.col_x.begin(), t.col_x.end(), [&](float x) {
                                    return x > prev->box.cx() && x < g.box.cx();
                                });
            if (across) {
                const int a = cell_at(t, prev->box.cx(), l.box.cy()), b = cell_at(t, g.box.cx(), l.box.cy());
                const float em = std::max({prev->size, g.size, 1.0f});
                if (a >= 0 && b >= 0 && a != b && joins > 0 && g.box.x0 - prev->box.x1 < k_word_space * em &&
                    !ruled_at(t, t.cells[size_t(a)].box.x1, l.box.y0, l.box.y1) &&
                    join_right(t, size_t(a), size_t(b), l, lines)) {
                    any = true;
                    joins--;
                    k--;  // the glyph again, against the joined cell
                    continue;
                }
            }
            prev = &g;
        }
    }
    return any;
}

// Ruled columns over unruled rows: rows cut at the text's baselines.
bool split_rows_at_baselines(table& t, const std::vector<text_line>& lines) {
    const bool labels = split_row_labels(t, lines);
    int rows = t.rows(), cols = t.cols();
    if (rows < 1 || cols < 2) return labels;
    // A table the white alone sets apart, every row of it over several
    // baselines, is one of blocks the text joined (a sheet of labels,
    // each label a cell), not of rows left unruled.
    auto baselines_in = [&](int r) {
        std::vector<float> bases;
        for (const text_line& l : lines)
            if (l.horizontal && l.box.cy() > t.row_y[size_t(r)] && l.box.cy() < t.row_y[size_t(r) + 1] &&
                l.box.cx() > t.box.x0 && l.box.cx() < t.box.x1)
                bases.push_back(l.baseline);
        std::sort(bases.begin(), bases.end());
        size_t n = 0;
        for (size_t k = 0; k < bases.size(); k++) n += k == 0 || bases[k] - bases[k - 1] > 2.5f ? 1 : 0;
        return n;
    };
    bool blocks = t.borders.empty() && rows >= 2;
    for (int r = 0; r < rows && blocks; r++) blocks = baselines_in(r) >= 2;
    if (blocks) return labels;
    std::vector<char> whole(static_cast<size_t>(rows), 1);
    for (const table_cell& c : t.cells)
        if (c.row_span > 1)
            for (int r = c.row; r < c.row + c.row_span && r < rows; r++) whole[size_t(r)] = 0;
    std::vector<std::vector<float>> cuts(static_cast<size_t>(rows));
    bool any = false;
    for (int r = 0; r < rows; r++) {
        if (!whole[size_t(r)]) continue;
        float top = t.row_y[size_t(r)], bottom = t.row_y[size_t(r) + 1];
        struct cluster_t {
            float base, y0, y1;
            std::vector<char> cols;
            bool digits = false;
            float lead_x = 1e9f;                     // where its text starts
            char32_t lead = U' ';                    // and with what
            int figure_glyphs = 0, word_glyphs = 0;  // right of the first column
            float size = 0;                          // its largest line's
        };
        std::vector<cluster_t> clusters;
        std::vector<const text_line*> in;
        for (const text_line& l : lines)
            if (l.horizontal && l.box.cy() > top && l.box.cy() < bottom && l.box.cx() > t.box.x0 &&
                l.box.cx() < t.box.x1 &&
                std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c != U' '; }))
                in.push_back(&l);
        std::sort(in.begin(), in.end(),
                  [](const text_line* a, const text_line* b) { return a->baseline < b->baseline; });
        for (const text_line* l : in) {
            if (clusters.empty() || l->baseline - clusters.back().base > 2.5f)
                clusters.push_back({l->baseline, l->box.y0, l->box.y1, std::vector<char>(size_t(cols), 0)});
            cluster_t& c = clusters.back();
            c.y0 = std::min(c.y0, l->box.y0);
            c.y1 = std::max(c.y1, l->box.y1);
            c.size = std::max(c.size, l->size());
            // By the glyphs, not the line's box: a line may run on in
            // blanks over the columns beside its text.
            for (const glyph& g : l->glyphs) {
                c.digits = c.digits || (g.c >= U'0' && g.c <= U'9');
                if (g.c != U' ' && g.box.x0 < c.lead_x) {
                    c.lead_x = g.box.x0;
                    c.lead = g.c;
                }
                for (int k = 0; k < cols && g.c != U' '; k++)
                    if (g.box.cx() > t.col_x[size_t(k)] && g.box.cx() < t.col_x[size_t(k) + 1]) {
                        c.cols[size_t(k)] = 1;
                        if (k == 0) continue;
                        const bool figure = (g.c >= U'0' && g.c <= U'9') || g.c == U'%' || g.c == U'.' ||
                                            g.c == U',' || g.c == U'-' || g.c == U'$';
                        (figure ? c.figure_glyphs : c.word_glyphs)++;
                    }
            }
        }
        // Two lines in a row are as likely a wrapped heading as two rows.
        if (clusters.size() < 3) continue;
        // Rows of a table's body share one size; lines of sizes far apart
        // under its first (a price tag's name, its price, its small print)
        // are one block in each cell, whatever baselines they share.
        float least = 1e9f, most = 0;
        for (size_t k = 1; k < clusters.size(); k++) {
            least = std::min(least, clusters[k].size);
            most = std::max(most, clusters[k].size);
        }
        if (most > k_block_sizes * least) continue;
        // Rows of figures fill most of the row's columns on every baseline;
        // wrapped text fills fewer and fewer.
        std::vector<char> text_cols(size_t(cols), 0);
        for (const cluster_t& c : clusters)
            for (int k = 0; k < cols; k++) text_cols[size_t(k)] |= c.cols[size_t(k)];
        int n_text = 0;
        for (char x : text_cols) n_text += x;
        if (n_text < 2) continue;
        size_t full = 0, figures = 0, sections = 0, figure_rows = 0;
        int first_col = 0;
        while (first_col < cols && !text_cols[size_t(first_col)]) first_col++;
        auto starts_anew = [](char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'); };
        for (size_t k = 0; k < clusters.size(); k++) {
            const cluster_t& c = clusters[k];
            int n = 0;
            for (char x : c.cols) n += x;
            if (n >= 2 && n * 4 >= n_text * 3)
                full++, figure_rows += c.figure_glyphs > 4 * c.word_glyphs ? 1 : 0;
            else if (n == 1 && c.cols[size_t(first_col)] && starts_anew(c.lead) &&
                     (k + 1 == clusters.size() || starts_anew(clusters[k + 1].lead)))
                sections++;  // a group's label over its rows, not a wrapped one
            figures += c.digits ? 1 : 0;
        }
        const bool grouped =
            figure_rows >= 2 && figure_rows == full && sections <= full && full + sections == clusters.size();
        if (full * 10 < clusters.size() * 8 && !grouped) continue;
        // A heading wrapped over as many lines in every column fills them
        // all too, but holds no figures.
        if (figures * 2 < clusters.size()) continue;
        for (size_t k = 1; k < clusters.size(); k++) {
            float y = clusters[k - 1].y1 < clusters[k].y0 ? (clusters[k - 1].y1 + clusters[k].y0) / 2
                                                          : (clusters[k - 1].base + clusters[k].base) / 2;
            cuts[size_t(r)].push_back(y);
        }
        any = true;
    }
    if (!any) return labels;
    // New rows: each old row followed by its cuts.
    std::vector<float> row_y;
    std::vector<int> first_new(static_cast<size_t>(rows) + 1, 0);
    for (int r = 0; r < rows; r++) {
        first_new[size_t(r)] = int(row_y.size());
        row_y.push_back(t.row_y[size_t(r)]);
        for (float y : cuts[size_t(r)]) row_y.push_back(y);
    }
    first_new[size_t(rows)] = int(row_y.size());
    row_y.push_back(t.row_y.back());
    std::vector<table_cell> cells;
    for (const table_cell& c : t.cells) {
        int nr0 = first_new[size_t(c.row)];
        int nr1 = first_new[size_t(c.row + c.row_span)];
        if (whole[size_t(c.row)] && c.row_span == 1 && !cuts[size_t(c.row)].empty()) {
            for (int r = nr0; r < nr1; r++) {
                table_cell n = c;
                n.row = r;
                n.row_span = 1;
                n.box.y0 = row_y[size_t(r)];
                n.box.y1 = row_y[size_t(r) + 1];
                n.paragraphs.clear();
                cells.push_back(std::move(n));
            }
        } else {
            table_cell n = c;
            n.row = nr0;
            n.row_span = nr1 - nr0;
            n.paragraphs.clear();
            cells.push_back(std::move(n));
        }
    }
    std::stable_sort(cells.begin(), cells.end(), [](const table_cell& a, const table_cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    t.row_y = std::move(row_y);
    t.cells = std::move(cells);
    return true;
}

// A row the page leaves unruled inside (a banded table's plain rows, its
// head on its ground) comes out of the grid as one cell across the
// columns that other rows rule apart. Where its text stands in those
// columns, each entry in one and a cell gap clear of the rules' places,
// the row keeps the columns: one cell each.
bool split_unruled_spans(table& t, const std::vector<text_line>& lines) {
    const int cols = t.cols();
    if (t.borders.empty() || cols < 2) return false;
    // Rows that keep column k's left side apart as a cell's side.
    std::vector<std::set<int>> sides(size_t(cols) + 1);
    for (const table_cell& c : t.cells) {
        sides[size_t(c.col)].insert(c.row);
        sides[size_t(c.col + c.col_span)].insert(c.row);
    }
    std::vector<table_cell> cells;
    bool any = false;
    for (const table_cell& c : t.cells) {
        bool split = c.col_span > 1 && c.row_span == 1;
        for (int k = c.col + 1; k < c.col + c.col_span && split; k++)
            split = sides[size_t(k)].size() >= k_split_rows;
        std::vector<char> filled(size_t(std::max(c.col_span, 0)), 0);
        for (const text_line& l : lines) {
            if (!split) break;
            if (!l.horizontal || l.box.cy() < c.box.y0 || l.box.cy() > c.box.y1 || l.box.x1 < c.box.x0 ||
                l.box.x0 > c.box.x1)
                continue;
            const float em = std::max(1.0f, l.size());
            for (const glyph& g : l.glyphs) {
                if (g.c == U' ' || g.c == U'\t') continue;
                for (int k = c.col; k < c.col + c.col_span; k++)
                    if (g.box.cx() >= t.col_x[size_t(k)] && g.box.cx() < t.col_x[size_t(k) + 1])
                        filled[size_t(k - c.col)] = 1;
                // No ink near a rule's place inside the row.
                for (int k = c.col + 1; k < c.col + c.col_span; k++) {
                    const float x = t.col_x[size_t(k)];
                    if (g.box.x1 > x - k_split_clear * em && g.box.x0 < x + k_split_clear * em) split = false;
                }
            }
        }
        split = split && std::count(filled.begin(), filled.end(), 1) >= 2;
        if (!split) {
            cells.push_back(c);
            continue;
        }
        any = true;
        for (int k = c.col; k < c.col + c.col_span; k++) {
            table_cell n = c;
            n.col = k;
            n.col_span = 1;
            n.box.x0 = t.col_x[size_t(k)];
            n.box.x1 = t.col_x[size_t(k) + 1];
            n.paragraphs.clear();
            cells.push_back(std::move(n));
        }
    }
    if (any) t.cells = std::move(cells);
    return any;
}

}  // namespace

bool in_drawn_cell(const table& t, const rect& box) {
    if (t.borders.empty()) return false;
    for (const table_cell& c : t.cells) {
        const rect& b = c.box;
        if (box.cx() <= b.x0 || box.cx() >= b.x1 || box.cy() <= b.y0 || box.cy() >= b.y1) continue;
        return coverage(t.borders, false, b.x0, b.y0, b.y1) >= 0.5f &&
               coverage(t.borders, false, b.x1, b.y0, b.y1) >= 0.5f &&
               coverage(t.borders, true, b.y0, b.x0, b.x1) >= 0.5f &&
               coverage(t.borders, true, b.y1, b.x0, b.x1) >= 0.5f;
    }
    return false;
}

bool split_unruled_rows(table& t, const std::vector<text_line>& lines) {
    const bool spans = split_unruled_spans(t, lines);
    const bool split = split_rows_at_baselines(t, lines);
    return join_cells_under_text(t, lines) || split || spans;
}

namespace {

constexpr float k_fill_gap = 6.0f;      // cells' fills stand at most this far apart (points)
constexpr float k_fill_min_gap = 0.5f;  // most neighbours stand at least this far apart
constexpr float k_fill_align = 2.0f;    // fills' sides this close are in line
// A fill inside one at most this many times its area is a shading in it.
constexpr float k_fill_nested = 3.0f;
constexpr size_t k_max_fills = 400;       // more fills than this are a drawing
constexpr size_t k_min_fill_cells = 4;    // fewer fills are no table
constexpr float k_fill_occupied = 0.8f;   // share of the grid the fills cover
constexpr float k_fill_with_text = 0.5f;  // share of the fills that hold text

float rect_area(const rect& r) { return std::max(0.0f, r.width()) * std::max(0.0f, r.height()); }

bool holds(const rect& outer, const rect& inner) {
    return inner.x0 >= outer.x0 - k_fill_align && inner.y0 >= outer.y0 - k_fill_align &&
           inner.x1 <= outer.x1 + k_fill_align && inner.y1 <= outer.y1 + k_fill_align;
}

// Bounds between the fills' sides: sides closer than a gap between cells
// are one bound, at their middle.
std::vector<float> fill_bounds(std::vector<float> sides) {
    std::sort(sides.begin(), sides.end());
    std::vector<float> out;
    float lo = sides.front(), hi = sides.front();
    for (float v : sides) {
        if (v - hi > k_fill_gap + k_fill_align) {
            out.push_back((lo + hi) / 2);
            lo = v;
        }
        hi = v;
    }
    out.push_back((lo + hi) / 2);
    return out;
}

size_t nearest(const std::vector<float>& bounds, float v) {
    size_t best = 0;
    for (size_t k = 1; k < bounds.size(); k++)
        if (std::fabs(bounds[k] - v) < std::fabs(bounds[best] - v)) best = k;
    return best;
}

}  // namespace

bool label_beside(const rect& box, const std::vector<text_line>& lines, float least_share) {
    constexpr float kLabelGap = 120.0f;  // points between a label and its box, at most
    return std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
        return l.horizontal && l.box.cy() > box.y0 && l.box.cy() < box.y1 && l.box.x1 <= box.x0 + 1 &&
               l.box.height() >= least_share * box.height() && l.box.x1 >= box.x0 - kLabelGap &&
               std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c != U' '; });
    });
}

namespace {

// The grid of one group of fills, or false where they make none: every
// fill on the grid's bounds, no two over one place, most of the grid
// covered and most fills holding text. Boxes drawn round (`drawn`) may
// stand empty where their row's label stands left of them: a form's
// boxes for amounts yet to be filled in.
bool grid_of_fills(const std::vector<rect>& fills, const std::vector<text_line>& lines, bool drawn,
                   table& t) {
    std::vector<float> xs, ys;
    for (const rect& f : fills) {
        xs.insert(xs.end(), {f.x0, f.x1});
        ys.insert(ys.end(), {f.y0, f.y1});
    }
    std::vector<float> col_x = fill_bounds(xs), row_y = fill_bounds(ys);
    auto labelled = [&](const rect& f) {
        return drawn && label_beside({col_x.front(), f.y0, f.x1, f.y1}, lines);
    };
    if (col_x.size() < 3 || row_y.size() < 3) return false;
    const size_t cols = col_x.size() - 1, rows = row_y.size() - 1;
    std::vector<char> used(rows * cols, 0);
    t = table();
    size_t with_text = 0;
    for (const rect& f : fills) {
        size_t c0 = nearest(col_x, f.x0), c1 = nearest(col_x, f.x1), r0 = nearest(row_y, f.y0),
               r1 = nearest(row_y, f.y1);
        if (c1 <= c0 || r1 <= r0) return false;
        for (size_t r = r0; r < r1; r++)
            for (size_t c = c0; c < c1; c++) {
                if (used[r * cols + c]) return false;
                used[r * cols + c] = 1;
            }
        table_cell cell = grid_cell(r0, c0, r1, c1, col_x, row_y);
        bool text = std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
            return std::any_of(l.glyphs.begin(), l.glyphs.end(), [&](const glyph& g) {
                return g.c != U' ' && g.box.cx() > f.x0 && g.box.cx() < f.x1 && g.box.cy() > f.y0 &&
                       g.box.cy() < f.y1;
            });
        });
        with_text += text || labelled(f) ? 1 : 0;
        t.cells.push_back(std::move(cell));
    }
    size_t covered = size_t(std::count(used.begin(), used.end(), 1));
    if (float(covered) < k_fill_occupied * float(used.size()) ||
        float(with_text) < k_fill_with_text * float(fills.size()))
        return false;
    std::sort(t.cells.begin(), t.cells.end(), [](const table_cell& a, const table_cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    t.col_x = std::move(col_x);
    t.row_y = std::move(row_y);
    t.box = {t.col_x.front(), t.row_y.front(), t.col_x.back(), t.row_y.back()};
    return true;
}

// Whether a letter of `lines` inside `box` stands in none of `cells`.
bool text_between(const std::vector<rect>& cells, const rect& box, const std::vector<text_line>& lines) {
    for (const text_line& l : lines) {
        if (l.box.x1 <= box.x0 || l.box.x0 >= box.x1 || l.box.y1 <= box.y0 || l.box.y0 >= box.y1) continue;
        for (const glyph& g : l.glyphs) {
            const float x = g.box.cx(), y = g.box.cy();
            if (g.c == U' ' || x <= box.x0 || x >= box.x1 || y <= box.y0 || y >= box.y1) continue;
            if (std::none_of(cells.begin(), cells.end(),
                             [&](const rect& c) { return x > c.x0 && x < c.x1 && y > c.y0 && y < c.y1; }))
                return true;
        }
    }
    return false;
}

// Tiles: a report's key figures or cards, each on a fill of its own,
// side by side in a row a white gap apart. At least two, of one height,
// standing no further apart than this share of the narrower one's width;
// each holds at least two rows of text (a figure over its caption: a row
// of column heads on their own bands holds one), and no text stands in the
// gaps or runs over a tile's edge.
constexpr size_t k_min_tiles = 2;
constexpr float k_tile_gap = 0.5f;
constexpr size_t k_tile_rows = 2;

// The rows of text of the glyphs in `inside`: baselines further apart than
// half the smaller line's height are two.
size_t text_rows(std::vector<std::pair<float, float>> inside) {
    std::sort(inside.begin(), inside.end());
    size_t rows = 0;
    float last = -1e9f, last_h = 0;
    for (auto [base, h] : inside) {
        if (base - last > 0.5f * std::min(h, last_h > 0 ? last_h : h)) rows++;
        last = base;
        last_h = h;
    }
    return rows;
}

// One row of tiles as a table of one row: a cell for each tile and one
// for each gap between two, so the tiles keep standing side by side where
// their texts would otherwise be read one under another. False where the
// tiles hold no such text.
bool tile_row(const std::vector<rect>& tiles, const std::vector<text_line>& lines, table& t) {
    rect band = tiles.front();
    for (const rect& r : tiles) band.add(r);
    std::vector<std::vector<std::pair<float, float>>> held(tiles.size());
    for (const text_line& l : lines) {
        if (!l.horizontal || l.box.y1 <= band.y0 || l.box.y0 >= band.y1 || l.box.x1 <= band.x0 ||
            l.box.x0 >= band.x1)
            continue;
        for (const glyph& g : l.glyphs) {
            if (g.c == U' ' || g.box.x1 <= band.x0 || g.box.x0 >= band.x1 || g.box.cy() <= band.y0 ||
                g.box.cy() >= band.y1)
                continue;
            size_t k = 0;
            while (k < tiles.size() && !holds(tiles[k], g.box)) k++;
            if (k == tiles.size()) return false;  // over a gap or an edge, or above or under the row
            held[k].push_back({l.baseline, l.box.height()});
        }
    }
    for (const auto& h : held)
        if (text_rows(h) < k_tile_rows) return false;
    t = table();
    t.col_x.push_back(tiles.front().x0);
    for (size_t k = 0; k + 1 < tiles.size(); k++) {
        t.col_x.push_back(tiles[k].x1);
        t.col_x.push_back(tiles[k + 1].x0);
    }
    t.col_x.push_back(tiles.back().x1);
    t.row_y = {band.y0, band.y1};
    for (size_t c = 0; c + 1 < t.col_x.size(); c++) {
        table_cell cell;
        cell.row = 0;
        cell.col = int(c);
        cell.box = {t.col_x[c], band.y0, t.col_x[c + 1], band.y1};
        t.cells.push_back(std::move(cell));
    }
    t.box = band;
    return true;
}

// The rows of tiles among `fills` that no table of `tables` stands over.
void add_tile_rows(const std::vector<rect>& fills, const std::vector<text_line>& lines,
                   const std::vector<shape>& shapes, std::vector<table>& tables) {
    std::vector<rect> order = fills;
    std::sort(order.begin(), order.end(), [](const rect& a, const rect& b) { return a.x0 < b.x0; });
    std::vector<char> used(order.size(), 0);
    std::vector<table> found;
    for (size_t i = 0; i < order.size(); i++) {
        if (used[i]) continue;
        std::vector<rect> row = {order[i]};
        std::vector<size_t> members = {i};
        for (size_t j = i + 1; j < order.size(); j++) {
            const rect &last = row.back(), &r = order[j];
            if (used[j] || std::fabs(r.y0 - last.y0) > k_fill_align ||
                std::fabs(r.y1 - last.y1) > k_fill_align)
                continue;
            const float gap = r.x0 - last.x1;
            if (gap < k_fill_min_gap) break;  // overlapping or touching: no tiles
            if (gap > k_tile_gap * std::min(r.width(), last.width())) break;
            row.push_back(r);
            members.push_back(j);
        }
        // (A row that fails is looked at whole only: its tiles make no
        // shorter row.)
        for (size_t m : members) used[m] = 1;
        table t;
        if (row.size() < k_min_tiles || !tile_row(row, lines, t)) continue;
        // Boxes a diagram's arrows run between are its drawing's, no cells.
        if (std::any_of(row.begin(), row.end(), [&](const rect& r) { return arrow_meets(r, shapes); }))
            continue;
        if (std::any_of(tables.begin(), tables.end(), [&](const table& o) {
                return std::min(o.box.x1, t.box.x1) > std::max(o.box.x0, t.box.x0) &&
                       std::min(o.box.y1, t.box.y1) > std::max(o.box.y0, t.box.y0);
            }))
            continue;
        found.push_back(std::move(t));
    }
    for (table& t : found) tables.push_back(std::move(t));
}

}  // namespace

void add_tables_from_fills(const std::vector<shape>& shapes, const std::vector<text_line>& lines,
                           std::vector<table>& tables) {
    // Cells drawn as outlines a little apart (a web page's table whose
    // cells keep their spacing) stand as fills do; they give the grid its
    // borders.
    std::vector<rect> boxes, plain;
    std::vector<char> outline;
    std::vector<segment> pens;  // an outline's width and colour
    for (const shape& s : shapes) {
        segment pen;
        const bool fill = panel_fill(s), drawn = !fill && cell_outline(s, &pen);
        if (fill) plain.push_back(s.box);
        if (fill || drawn) {
            boxes.push_back(s.box);
            outline.push_back(drawn);
            pens.push_back(pen);
        }
    }
    if (boxes.size() > k_max_fills) return;
    // A shading inside a fill not much larger (a paragraph's in its cell)
    // belongs to that fill; so does a fill painted twice.
    auto outermost = [](const std::vector<rect>& all) {
        std::vector<size_t> out;
        for (size_t i = 0; i < all.size(); i++) {
            bool inner = false;
            for (size_t j = 0; j < all.size() && !inner; j++) {
                if (i == j || !holds(all[j], all[i])) continue;
                bool same = holds(all[i], all[j]);
                inner = same ? j < i : rect_area(all[j]) <= k_fill_nested * rect_area(all[i]);
            }
            if (!inner) out.push_back(i);
        }
        return out;
    };
    std::vector<rect> fills;
    std::vector<const segment*> outlined;  // the pen it is drawn round with, if any
    for (size_t i : outermost(boxes)) {
        fills.push_back(boxes[i]);
        const segment* pen = outline[i] ? &pens[i] : nullptr;
        for (size_t j = 0; j < boxes.size() && !pen; j++)
            if (outline[j] && holds(boxes[i], boxes[j]) && holds(boxes[j], boxes[i])) pen = &pens[j];
        outlined.push_back(pen);
    }
    // Fills side by side in one band of rows, or under one another in one
    // band of columns, a narrow white gap apart, are cells of one grid;
    // swatches that touch each other all round are no cells.
    std::vector<int> parent(fills.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<std::pair<size_t, size_t>> pairs;  // neighbours, and those a gap apart
    for (size_t i = 0; i < fills.size(); i++)
        for (size_t j = i + 1; j < fills.size(); j++) {
            const rect &a = fills[i], &b = fills[j];
            const float gap_x = std::max(a.x0, b.x0) - std::min(a.x1, b.x1);
            const float gap_y = std::max(a.y0, b.y0) - std::min(a.y1, b.y1);
            const bool row = std::fabs(a.y0 - b.y0) <= k_fill_align &&
                             std::fabs(a.y1 - b.y1) <= k_fill_align && gap_x >= -k_fill_align &&
                             gap_x <= k_fill_gap;
            const bool col = std::fabs(a.x0 - b.x0) <= k_fill_align &&
                             std::fabs(a.x1 - b.x1) <= k_fill_align && gap_y >= -k_fill_align &&
                             gap_y <= k_fill_gap;
            if (!row && !col) continue;
            parent[size_t(find(parent, int(i)))] = find(parent, int(j));
            pairs.push_back({i, (row ? gap_x : gap_y) >= k_fill_min_gap ? 1u : 0u});
        }
    std::vector<std::vector<rect>> groups(fills.size());
    std::vector<size_t> n_pairs(fills.size(), 0), n_gapped(fills.size(), 0), n_drawn(fills.size(), 0);
    std::vector<const segment*> pen_of(fills.size(), nullptr);
    for (size_t i = 0; i < fills.size(); i++) {
        const size_t root = size_t(find(parent, int(i)));
        groups[root].push_back(fills[i]);
        if (outlined[i]) {
            n_drawn[root]++;
            pen_of[root] = outlined[i];
        }
    }
    for (auto [i, gapped] : pairs) {
        n_pairs[size_t(find(parent, int(i)))]++;
        n_gapped[size_t(find(parent, int(i)))] += gapped;
    }
    for (size_t gi = 0; gi < groups.size(); gi++) {
        const std::vector<rect>& g = groups[gi];
        table t;
        if (g.size() < k_min_fill_cells || n_gapped[gi] * 2 < n_pairs[gi] ||
            !grid_of_fills(g, lines, n_drawn[gi] == g.size(), t))
            continue;
        // Words between outlined boxes (code words boxed in running text,
        // the commas between them) make no table: a table's text stands in
        // its cells.
        if (n_drawn[gi] && text_between(g, t.box, lines)) continue;
        if (std::any_of(g.begin(), g.end(), [&](const rect& r) { return arrow_meets(r, shapes); })) continue;
        // Bands filled across the head of a ruled table's columns (a
        // ballot's race titles, white on black) shade that table's cells:
        // a grid of their own would take the table's text from them and
        // be set, empty, under it.
        if (std::any_of(tables.begin(), tables.end(), [&](const table& o) {
                return o.cols() >= 2 && o.rows() > t.rows() && holds(o.box, t.box);
            }))
            continue;
        // The grid's own thin fills and rules made tables of parts of it.
        tables.erase(std::remove_if(tables.begin(), tables.end(),
                                    [&](const table& o) {
                                        return o.box.cx() > t.box.x0 && o.box.cx() < t.box.x1 &&
                                               o.box.cy() > t.box.y0 && o.box.cy() < t.box.y1;
                                    }),
                     tables.end());
        // Cells each drawn round are ruled along every side.
        if (n_drawn[gi] == g.size()) {
            std::vector<segment> h, v;
            for (const table_cell& c : t.cells) {
                const segment& pen = *pen_of[gi];
                h.push_back({c.box.x0, c.box.y0, c.box.x1, c.box.y0, pen.width, pen.rgb});
                h.push_back({c.box.x0, c.box.y1, c.box.x1, c.box.y1, pen.width, pen.rgb});
                v.push_back({c.box.x0, c.box.y0, c.box.x0, c.box.y1, pen.width, pen.rgb});
                v.push_back({c.box.x1, c.box.y0, c.box.x1, c.box.y1, pen.width, pen.rgb});
            }
            t.borders = merge(std::move(h), true);
            for (segment& s : merge(std::move(v), false)) t.borders.push_back(s);
        }
        tables.push_back(std::move(t));
    }
    std::vector<rect> tiles;
    for (size_t i : outermost(plain)) tiles.push_back(plain[i]);
    add_tile_rows(tiles, lines, shapes, tables);
    std::sort(tables.begin(), tables.end(),
              [](const table& a, const table& b) { return a.box.y0 < b.box.y0; });
}

void bounds_onto_rules(table& t, const std::vector<const text_line*>& lines) {
    const size_t bounds = t.row_y.size();
    if (bounds < 3) return;
    // A bound another rule already meets stays on it (two rules a little
    // apart, a box's foot over the next one's top).
    auto met = [&](float y, const segment& but) {
        return std::any_of(t.borders.begin(), t.borders.end(), [&](const segment& o) {
            return &o != &but && o.horizontal() && std::fabs(o.y0 - y) <= k_tol && o.x1 > t.box.x0 &&
                   o.x0 < t.box.x1;
        });
    };
    for (const segment& s : t.borders) {
        if (!s.horizontal() || s.x1 <= t.box.x0 || s.x0 >= t.box.x1) continue;
        size_t b = 1;
        for (size_t k = 2; k + 1 < bounds; k++)
            if (std::fabs(t.row_y[k] - s.y0) < std::fabs(t.row_y[b] - s.y0)) b = k;
        const float old = t.row_y[b], lo = std::min(old, s.y0), hi = std::max(old, s.y0);
        if (std::fabs(old - s.y0) <= k_tol || s.y0 <= t.row_y[b - 1] || s.y0 >= t.row_y[b + 1] ||
            met(old, s) || std::any_of(lines.begin(), lines.end(), [&](const text_line* l) {
                return l->box.y0 < hi && l->box.y1 > lo;
            }))
            continue;
        t.row_y[b] = s.y0;
        for (table_cell& c : t.cells) {
            if (size_t(c.row) == b) c.box.y0 = s.y0;
            if (size_t(c.row + c.row_span) == b) c.box.y1 = s.y0;
        }
    }
}

float tallest_size(const text_line& l) {
    float size = 0;
    for (const glyph& g : l.glyphs)
        if (g.c != U' ') size = std::max(size, g.size);
    return size > 0 ? size : l.size();
}

float rules_room(const table_cell& c, const table& t) {
    // What an office program adds to a ruled row beside its text, at least:
    // the rules' width, half of the one over the row and half of the one
    // under it (a row filled to its height grows by it).
    constexpr float kRuleRoom = 0.5f;
    // Points from which a rule over a row is heavy (a panel's bar between
    // its parts): the office program sets the row's text under its whole
    // width. Under a thinner one kRuleRoom holds.
    constexpr float kHeavyRule = 2.0f;
    if (t.borders.empty()) return 0;
    const segment* over = rule_along(t, true, c.box.y0, c.box.x0, c.box.x1);
    const segment* under = rule_along(t, true, c.box.y1, c.box.x0, c.box.x1);
    const float halves = ((over ? over->width : 0.0f) + (under ? under->width : 0.0f)) / 2;
    return std::max(kRuleRoom, over && over->width >= kHeavyRule ? over->width : halves);
}

const segment* rule_along(const table& t, bool horizontal, float pos, float a, float b) {
    if (b <= a) return nullptr;
    const segment* best = nullptr;
    float best_len = 0, total = 0;
    for (const segment& s : t.borders) {
        if (s.horizontal() != horizontal) continue;
        if (std::fabs((horizontal ? s.y0 : s.x0) - pos) > k_tol) continue;
        float l = horizontal ? s.x0 : s.y0, h = horizontal ? s.x1 : s.y1;
        float len = std::min(b, h) - std::max(a, l);
        if (len <= 0) continue;
        total += len;
        if (len > best_len) {
            best_len = len;
            best = &s;
        }
    }
    return total >= 0.5f * (b - a) ? best : nullptr;
}

void distribute_line(const text_line& line, const table& t, std::vector<std::vector<text_line>>& per_cell) {
    per_cell.resize(t.cells.size());
    const bool right_to_left = line.horizontal && line.rotation == 0 &&
                               std::any_of(line.glyphs.begin(), line.glyphs.end(),
                                           [](const glyph& g) { return is_right_to_left(g.c); });
    int current = -1;
    text_line piece;
    // A line turned up or down the page stays turned in its cell (a
    // timetable's turned column heads); one set level in its turned
    // table's own frame reads level there.
    const int16_t rotation = line.horizontal ? 0 : line.rotation;
    auto flush = [&]() {
        while (!piece.glyphs.empty() && piece.glyphs.back().c == U' ') piece.glyphs.pop_back();
        if (current >= 0 && !piece.glyphs.empty()) {
            if (right_to_left) cell_in_page_order(piece);
            piece.box = piece.glyphs[0].box;
            for (const glyph& g : piece.glyphs) piece.box.add(g.box);
            // (A piece that starts a column does so at the line's start.)
            piece.starts_column = line.starts_column && piece.box.x0 <= line.box.x0;
            piece.by_box = line.by_box && piece.box.x0 <= line.box.x0;
            per_cell[size_t(current)].push_back(piece);
        }
        piece = text_line();
        piece.horizontal = line.horizontal;
        piece.rotation = rotation;
        piece.baseline = line.baseline;
    };
    piece.horizontal = line.horizontal;
    piece.rotation = rotation;
    piece.baseline = line.baseline;
    const glyph* prev = nullptr;  // the glyph before, when no space came between
    for (const glyph& g : line.glyphs) {
        float x = g.box.cx(), y = line.horizontal ? line.box.cy() : g.box.cy();
        int cell = cell_at(t, x, y);
        if (cell < 0) cell = nearest_cell(t, x, y);
        // A word stays whole in the cell it starts in, unless a rule
        // stands between its letters (two cells' texts set close).
        if (line.horizontal && prev && g.c != U' ' && current >= 0 && cell != current) {
            const float x0 = std::min(prev->box.cx(), x), x1 = std::max(prev->box.cx(), x);
            bool ruled = false;
            for (const segment& s : t.borders)
                if (!s.horizontal() && s.x0 > x0 && s.x0 < x1 && s.y0 <= line.box.cy() &&
                    s.y1 >= line.box.cy())
                    ruled = true;
            if (!ruled) cell = current;
        }
        prev = g.c == U' ' ? nullptr : &g;
        if (g.c == U' ' && cell == current) {
            if (!piece.glyphs.empty()) piece.glyphs.push_back(g);
            continue;
        }
        if (cell != current) {
            flush();
            current = cell;
        }
        if (cell >= 0 && !(g.c == U' ' && piece.glyphs.empty())) piece.glyphs.push_back(g);
    }
    flush();
}

namespace {

constexpr float k_edge_join = 2.0f;    // drawn edges this close (points) are one
constexpr float k_band_extent = 4.0f;  // a band's two edges end this close to each other
constexpr float k_band_least = 6.0f;   // a band lower than this (points) is a rule's two sides
constexpr size_t k_least_bands = 3;    // fewer drawn rows leave the text's rows alone
constexpr float k_edge_reach = 0.5f;   // a row edge runs under this share of the table at least
constexpr float k_row_pad = 1.5f;      // a drawn row keeps this much room (points) over and under its text
constexpr float k_crossing = 0.25f;    // a line reaching this share of its height over an edge crosses it
constexpr float k_even_room = 0.25f;   // room above and below within this share of it is even
constexpr float k_least_room = 0.5f;   // room of less than this many sizes leaves text at the top

struct drawn_edge {
    float y = 0, x0 = 0, x1 = 0;
};

// Horizontal edges the page draws over t: rules and thin fills (a cell's
// border) at their middle, and the top and foot of plain fills (a row's
// ground), in any colour but white. Rounded fills (an inline code word's
// ground) are no edges. Pieces at one height are joined where they meet;
// edges that run under less than half the table are left out.
std::vector<drawn_edge> edges_over(const table& t, const std::vector<shape>& shapes) {
    std::vector<drawn_edge> raw;
    const float lo = t.box.y0 - 2 * k_edge_join, hi = t.box.y1 + 2 * k_edge_join;
    auto add = [&](float y, float x0, float x1) {
        if (y >= lo && y <= hi && x1 - x0 >= k_min_len && x1 > t.box.x0 && x0 < t.box.x1)
            raw.push_back({y, std::min(x0, x1), std::max(x0, x1)});
    };
    for (const shape& s : shapes) {
        if (s.alpha < 0.99f || s.gradient != 0) continue;
        if (s.stroke && (s.stroke_rgb & 0xFFFFFF) != 0xFFFFFF && s.line_width < 6) {
            float sx = 0, sy = 0, cx = 0, cy = 0;
            for (const path_cmd& c : s.cmds) {
                float nx = cx, ny = cy;
                if (c.op == path_op::move) {
                    sx = cx = c.p[0];
                    sy = cy = c.p[1];
                    continue;
                }
                if (c.op == path_op::line) {
                    nx = c.p[0];
                    ny = c.p[1];
                } else if (c.op == path_op::close) {
                    nx = sx;
                    ny = sy;
                } else {
                    cx = c.p[4];
                    cy = c.p[5];
                    continue;
                }
                if (std::fabs(ny - cy) <= 0.5f) add((cy + ny) / 2, cx, nx);
                cx = nx;
                cy = ny;
            }
            continue;
        }
        if (!s.fill || s.stroke || (s.fill_rgb & 0xFFFFFF) == 0xFFFFFF || s.cmds.size() > 6) continue;
        if (std::any_of(s.cmds.begin(), s.cmds.end(),
                        [](const path_cmd& c) { return c.op == path_op::curve; }))
            continue;
        const rect& b = s.box;
        if (b.height() <= k_thin)
            add(b.cy(), b.x0, b.x1);
        else if (b.width() > k_thin) {
            add(b.y0, b.x0, b.x1);
            add(b.y1, b.x0, b.x1);
        }
    }
    std::sort(raw.begin(), raw.end(), [](const drawn_edge& a, const drawn_edge& b) { return a.y < b.y; });
    std::vector<drawn_edge> out;
    for (size_t i = 0; i < raw.size();) {
        // The pieces at one height, joined along it where they meet; the
        // run that covers most of the table stands for the height.
        size_t j = i;
        float sum = 0;
        while (j < raw.size() && raw[j].y - raw[i].y <= k_edge_join) sum += raw[j++].y;
        std::vector<drawn_edge> at(raw.begin() + std::ptrdiff_t(i), raw.begin() + std::ptrdiff_t(j));
        std::sort(at.begin(), at.end(), [](const drawn_edge& a, const drawn_edge& b) { return a.x0 < b.x0; });
        drawn_edge best, run = at.front();
        float best_cover = -1;
        auto close_run = [&]() {
            const float cover = std::min(run.x1, t.box.x1) - std::max(run.x0, t.box.x0);
            if (cover > best_cover) best_cover = cover, best = run;
        };
        for (size_t k = 1; k < at.size(); k++) {
            if (at[k].x0 <= run.x1 + k_edge_join) {
                run.x1 = std::max(run.x1, at[k].x1);
                continue;
            }
            close_run();
            run = at[k];
        }
        close_run();
        best.y = sum / float(j - i);
        if (best_cover >= k_edge_reach * t.box.width()) out.push_back(best);
        i = j;
    }
    return out;
}

// Whether the lines of one band stand on two baselines or more that each
// hold text in two columns: rows of the table under one drawn frame (a
// body between a head rule and a foot rule), not one row whose cells wrap.
// Under the top band, a row's wrapped cells beside its one-line label
// (`by_label`) stand on baselines its first column does not share; the
// top band's heads are read line by line as before.
bool rows_in_band(const table& t, std::vector<const text_line*> in, bool by_label) {
    std::sort(in.begin(), in.end(),
              [](const text_line* a, const text_line* b) { return a->baseline < b->baseline; });
    const size_t cols = size_t(std::max(t.cols(), 0));
    std::vector<std::vector<char>> baselines;
    for (size_t i = 0; i < in.size();) {
        size_t j = i;
        std::vector<char> used(cols, 0);
        while (j < in.size() && in[j]->baseline - in[i]->baseline <= k_same_base) {
            for (const glyph& g : in[j]->glyphs)
                for (size_t c = 0; c < cols && g.c != U' '; c++)
                    if (g.box.cx() > t.col_x[c] && g.box.cx() < t.col_x[c + 1]) used[c] = 1;
            j++;
        }
        baselines.push_back(std::move(used));
        i = j;
    }
    size_t first = cols;
    for (const std::vector<char>& used : baselines)
        first = std::min(first, size_t(std::find(used.begin(), used.end(), 1) - used.begin()));
    size_t full = 0;
    for (const std::vector<char>& used : baselines)
        if (std::count(used.begin(), used.end(), 1) >= 2 && (!by_label || (first < cols && used[first])))
            full++;
    return full >= 2;
}

// Whether line l stands across height y (not only touching it).
bool crosses(const text_line& l, float y) {
    const float m = k_crossing * l.box.height();
    return l.box.y0 + m < y && l.box.y1 - m > y;
}

}  // namespace

bool rows_from_drawing(table& t, const std::vector<shape>& shapes, const std::vector<text_line>& lines) {
    if (t.rows() < 2 || t.cols() < 1 || t.box.width() <= 0) return false;
    if (std::any_of(t.cells.begin(), t.cells.end(), [](const table_cell& c) { return c.row_span != 1; }))
        return false;
    const std::vector<drawn_edge> edges = edges_over(t, shapes);
    if (edges.size() < k_least_bands + 1) return false;
    std::vector<const text_line*> inner;
    for (const text_line& l : lines)
        if (l.horizontal && l.box.cx() > t.box.x0 && l.box.cx() < t.box.x1 && l.box.cy() > t.box.y0 - k_tol &&
            l.box.cy() < t.box.y1 + k_tol &&
            std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c != U' '; }))
            inner.push_back(&l);
    // A drawn edge that runs through a line of text parts no rows: the
    // drawing is something else (a strike, a frame behind the text).
    for (const drawn_edge& e : edges)
        for (const text_line* l : inner)
            if (crosses(*l, e.y) && l->box.x1 > e.x0 && l->box.x0 < e.x1) return false;
    // Bands between neighbouring edges of one extent, their text inside
    // them.
    std::vector<std::pair<float, float>> bands;
    bool cuts = false;
    for (size_t k = 0; k + 1 < edges.size(); k++) {
        const drawn_edge &a = edges[k], &b = edges[k + 1];
        if (b.y - a.y < k_band_least || std::fabs(a.x0 - b.x0) > k_band_extent ||
            std::fabs(a.x1 - b.x1) > k_band_extent)
            continue;
        bool inside = true;
        std::vector<const text_line*> in;
        for (const text_line* l : inner)
            if (l->box.cy() > a.y && l->box.cy() < b.y) {
                inside = inside && l->box.x0 >= std::min(a.x0, b.x0) - k_edge_join &&
                         l->box.x1 <= std::max(a.x1, b.x1) + k_edge_join;
                in.push_back(l);
            }
        // Cells drawn round their text keep some room over and under it;
        // bands the lines fill are a report's shaded lines, read by line.
        float top = b.y, foot = a.y;
        for (const text_line* l : in) {
            top = std::min(top, l->box.y0);
            foot = std::max(foot, l->box.y1);
        }
        const bool padded = in.empty() || (top - a.y >= k_row_pad && b.y - foot >= k_row_pad);
        if (!inside || !padded || rows_in_band(t, in, k > 0)) continue;
        bands.push_back({a.y, b.y});
        // Only a band whose text the text's rows cut changes anything.
        for (float y : t.row_y)
            cuts = cuts ||
                   (std::any_of(in.begin(), in.end(), [&](const text_line* l) { return l->box.cy() < y; }) &&
                    std::any_of(in.begin(), in.end(), [&](const text_line* l) { return l->box.cy() > y; }));
    }
    if (bands.size() < k_least_bands || !cuts) return false;
    // The new bounds: the old ones outside every band, and the bands' edges.
    std::vector<float> bounds;
    for (float y : t.row_y) {
        bool within = false;
        for (const auto& [a, b] : bands) within = within || (y > a - k_tol && y < b + k_tol);
        if (!within) bounds.push_back(y);
    }
    for (const auto& [a, b] : bands) bounds.insert(bounds.end(), {a, b});
    std::sort(bounds.begin(), bounds.end());
    std::vector<float> row_y;
    for (float y : bounds)
        if (row_y.empty() || y - row_y.back() > k_tol) row_y.push_back(y);
    if (row_y.size() < 3 || row_y == t.row_y) return false;
    // Each old row goes to the new row its middle falls in; a column
    // boundary is open in the new row where any of its old rows spanned it.
    const size_t cols = size_t(t.cols()), rows = row_y.size() - 1;
    auto new_row = [&](float y) {
        size_t r = 0;
        while (r + 1 < rows && y > row_y[r + 1]) r++;
        return r;
    };
    std::vector<std::vector<size_t>> reach(rows, std::vector<size_t>(cols));
    for (auto& rr : reach)
        for (size_t c = 0; c < cols; c++) rr[c] = c;
    for (const table_cell& c : t.cells) {
        const size_t r = new_row((t.row_y[size_t(c.row)] + t.row_y[size_t(c.row) + 1]) / 2);
        const size_t c0 = size_t(c.col), c1 = std::min(cols - 1, c0 + size_t(c.col_span) - 1);
        if (c0 < cols) reach[r][c0] = std::max(reach[r][c0], c1);
    }
    std::vector<table_cell> cells;
    for (size_t r = 0; r < rows; r++)
        for (size_t c = 0; c < cols;) {
            size_t end = reach[r][c];
            for (size_t k = c + 1; k <= end && k < cols; k++) end = std::max(end, reach[r][k]);
            table_cell cell;
            cell.row = int(r);
            cell.col = int(c);
            cell.col_span = int(end - c + 1);
            cell.box = {t.col_x[c], row_y[r], t.col_x[end + 1], row_y[r + 1]};
            cells.push_back(std::move(cell));
            c = end + 1;
        }
    t.row_y = std::move(row_y);
    t.cells = std::move(cells);
    t.box.y0 = t.row_y.front();
    t.box.y1 = t.row_y.back();
    t.drawn_rows = true;
    return true;
}

void place_cells_in_rows(table& t) {
    // The text's extent in each cell, and the least room above and below
    // it among the cells of one row (the row's fullest cell).
    struct extent {
        float top = 0, foot = 0, size = 0;
        bool text = false;
    };
    std::vector<extent> ext(t.cells.size());
    for (size_t i = 0; i < t.cells.size(); i++) {
        rect box;
        bool any = false;
        for (const paragraph& p : t.cells[i].paragraphs)
            for (const text_line& l : p.lines) {
                if (!any)
                    box = l.box;
                else
                    box.add(l.box);
                any = true;
                ext[i].size = std::max(ext[i].size, l.size());
            }
        if (!any) continue;
        ext[i] = {box.y0 - t.cells[i].box.y0, t.cells[i].box.y1 - box.y1, ext[i].size, true};
    }
    for (size_t i = 0; i < t.cells.size(); i++) {
        const table_cell& c = t.cells[i];
        if (!ext[i].text) continue;
        float least_top = ext[i].top, least_foot = ext[i].foot;
        for (size_t j = 0; j < t.cells.size(); j++)
            if (ext[j].text && t.cells[j].row == c.row && t.cells[j].row_span == c.row_span) {
                least_top = std::min(least_top, ext[j].top);
                least_foot = std::min(least_foot, ext[j].foot);
            }
        const float above = ext[i].top - least_top, below = ext[i].foot - least_foot;
        const float room = above + below;
        if (room < k_least_room * std::max(ext[i].size, 1.0f)) continue;
        if (std::fabs(above - below) <= k_even_room * room + 1)
            t.cells[i].placement = 1;
        else if (below < k_even_room * room)
            t.cells[i].placement = 2;
    }
}

}  // namespace reader
