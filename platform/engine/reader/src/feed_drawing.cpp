// Drawings into picture containers: a group shape, then one member per
// path with its own bounds, pen and fill.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine/form_fields.h"
#include "engine/picture_container.h"
#include "mac/utf8.h"
#include "reader/cofif_feed.h"

namespace reader {

namespace {

// The bounds of a path's points (control points included); false when it
// has none or one is not finite.
bool point_bounds(const shape& s, rect& out) {
    bool any = false;
    for (const path_cmd& c : s.cmds) {
        int points = c.op == path_op::curve ? 3 : c.op == path_op::close ? 0 : 1;
        for (int k = 0; k < points; k++) {
            float x = c.p[2 * k], y = c.p[2 * k + 1];
            if (!std::isfinite(x) || !std::isfinite(y)) return false;
            out =
                any ? rect{std::min(out.x0, x), std::min(out.y0, y), std::max(out.x1, x), std::max(out.y1, y)}
                    : rect{x, y, x, y};
            any = true;
        }
    }
    return any;
}

// A single straight stroke, its ends from left to right (top to bottom
// along the vertical). `rising` tells whether it runs up to the right; a
// caller that does not ask takes only lines from the top-left towards the
// bottom-right (or along an axis), whose bounds run from start to end.
bool as_line(const shape& s, rect& ends, bool* rising = nullptr) {
    if (s.fill || s.cmds.size() != 2 || s.cmds[0].op != path_op::move || s.cmds[1].op != path_op::line)
        return false;
    float x0 = s.cmds[0].p[0], y0 = s.cmds[0].p[1], x1 = s.cmds[1].p[0], y1 = s.cmds[1].p[1];
    if (x1 < x0 || (x1 == x0 && y1 < y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y1 < y0 && rising == nullptr) return false;
    if (rising != nullptr) *rising = y1 < y0;
    ends = {x0, y0, x1, y1};
    return true;
}

// Four corners joined by sides along the axes, closed or led back to the
// start: a rectangle.
bool as_rectangle(const shape& s, const rect& bounds) {
    std::vector<std::pair<float, float>> pts;
    for (size_t i = 0; i < s.cmds.size(); i++) {
        const path_cmd& c = s.cmds[i];
        if (c.op == path_op::close && i + 1 == s.cmds.size()) break;
        if ((i == 0) != (c.op == path_op::move) || (i > 0 && c.op != path_op::line)) return false;
        pts.push_back({c.p[0], c.p[1]});
    }
    if (pts.size() == 5 && pts[4] == pts[0]) pts.pop_back();
    if (pts.size() != 4 || bounds.width() <= 0 || bounds.height() <= 0) return false;
    for (size_t i = 0; i < 4; i++) {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % 4];
        bool along_x = std::fabs(a.second - b.second) < 0.01f && std::fabs(a.first - b.first) > 0;
        bool along_y = std::fabs(a.first - b.first) < 0.01f && std::fabs(a.second - b.second) > 0;
        if (!along_x && !along_y) return false;
    }
    return true;
}

// One outline of curves whose ends all lie on the ellipse of their
// bounds (four or eight quarter or eighth arcs, as drawing programs make
// circles and ovals): an ellipse, whose bounds are then set in `box`.
bool as_ellipse(const shape& s, rect& box) {
    size_t n = s.cmds.size();
    while (n > 0 && s.cmds[n - 1].op == path_op::close) n--;
    if (n != 5 && n != 9) return false;
    if (s.cmds[0].op != path_op::move) return false;
    // The ends of the arcs and their middles (which tell a rounded square
    // from an ellipse).
    std::vector<std::pair<float, float>> ends{{s.cmds[0].p[0], s.cmds[0].p[1]}}, middles;
    for (size_t i = 1; i < n; i++) {
        const path_cmd& c = s.cmds[i];
        if (c.op != path_op::curve) return false;
        const auto& from = ends.back();
        middles.push_back({(from.first + 3 * c.p[0] + 3 * c.p[2] + c.p[4]) / 8,
                           (from.second + 3 * c.p[1] + 3 * c.p[3] + c.p[5]) / 8});
        ends.push_back({c.p[4], c.p[5]});
    }
    rect b{ends[0].first, ends[0].second, ends[0].first, ends[0].second};
    for (const auto& e : ends) {
        b.x0 = std::min(b.x0, e.first);
        b.y0 = std::min(b.y0, e.second);
        b.x1 = std::max(b.x1, e.first);
        b.y1 = std::max(b.y1, e.second);
    }
    const float rx = b.width() / 2, ry = b.height() / 2;
    if (rx < 0.5f || ry < 0.5f) return false;
    // It comes back to where it began.
    if (std::fabs(ends.back().first - ends.front().first) > 0.02f * rx ||
        std::fabs(ends.back().second - ends.front().second) > 0.02f * ry)
        return false;
    for (const auto* points : {&ends, &middles})
        for (const auto& e : *points) {
            const float dx = (e.first - b.cx()) / rx, dy = (e.second - b.cy()) / ry;
            if (std::fabs(dx * dx + dy * dy - 1) > 0.04f) return false;
        }
    box = b;
    return true;
}

// A filled triangle (three corners, closed or led back to the start): its
// corners in `out`.
bool as_triangle(const shape& s, std::array<std::pair<float, float>, 3>& out) {
    if (!s.fill || s.cmds.empty() || s.cmds[0].op != path_op::move) return false;
    std::vector<std::pair<float, float>> pts;
    for (size_t i = 0; i < s.cmds.size(); i++) {
        const path_cmd& c = s.cmds[i];
        if (c.op == path_op::close) {
            if (i + 1 != s.cmds.size()) return false;
            break;
        }
        if (i > 0 && c.op != path_op::line) return false;
        pts.push_back({c.p[0], c.p[1]});
    }
    if (pts.size() == 4 && std::fabs(pts[3].first - pts[0].first) < 0.01f &&
        std::fabs(pts[3].second - pts[0].second) < 0.01f)
        pts.pop_back();
    if (pts.size() != 3) return false;
    std::copy(pts.begin(), pts.end(), out.begin());
    return true;
}

// How far a point lies from a triangle: 0 inside it.
float distance_to_triangle(std::pair<float, float> p, const std::array<std::pair<float, float>, 3>& t) {
    auto cross = [](std::pair<float, float> a, std::pair<float, float> b, std::pair<float, float> c) {
        return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
    };
    const float d0 = cross(t[0], t[1], p), d1 = cross(t[1], t[2], p), d2 = cross(t[2], t[0], p);
    if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return 0;
    float best = 1e30f;
    for (int k = 0; k < 3; k++) {
        const auto& a = t[size_t(k)];
        const auto& b = t[size_t((k + 1) % 3)];
        const float dx = b.first - a.first, dy = b.second - a.second, len2 = dx * dx + dy * dy;
        float u = len2 > 0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / len2 : 0;
        u = std::max(0.0f, std::min(1.0f, u));
        const float ex = a.first + u * dx - p.first, ey = a.second + u * dy - p.second;
        best = std::min(best, std::sqrt(ex * ex + ey * ey));
    }
    return best;
}

using point = std::pair<float, float>;

// An arrowhead drawn beside a line: a filled triangle (its three corners),
// or an open one of two strokes meeting at its tip (the tip, then the ends
// of its two arms), drawn as one path or as two.
struct head_mark {
    bool open = false;
    std::array<point, 3> corners;
    std::vector<size_t> parts;  // the shapes that draw it
    float side = 0;             // its longest side
};

float distance(point a, point b) { return std::hypot(b.first - a.first, b.second - a.second); }

float longest_side(const std::array<point, 3>& t) {
    return std::max({distance(t[0], t[1]), distance(t[1], t[2]), distance(t[2], t[0])});
}

// A stroked open path of two straight strokes (move, line, line): its
// middle point is the tip.
bool as_open_head(const shape& s, std::array<point, 3>& out) {
    if (s.fill || !s.stroke || s.cmds.size() != 3 || s.cmds[0].op != path_op::move ||
        s.cmds[1].op != path_op::line || s.cmds[2].op != path_op::line)
        return false;
    out = {point{s.cmds[1].p[0], s.cmds[1].p[1]}, point{s.cmds[0].p[0], s.cmds[0].p[1]},
           point{s.cmds[2].p[0], s.cmds[2].p[1]}};
    return true;
}

// A single stroked straight stroke, its ends in drawing order.
bool as_stroke(const shape& s, point& a, point& b) {
    if (s.fill || !s.stroke || s.cmds.size() != 2 || s.cmds[0].op != path_op::move ||
        s.cmds[1].op != path_op::line)
        return false;
    a = {s.cmds[0].p[0], s.cmds[0].p[1]};
    b = {s.cmds[1].p[0], s.cmds[1].p[1]};
    return std::isfinite(a.first) && std::isfinite(a.second) && std::isfinite(b.first) &&
           std::isfinite(b.second);
}

// Whether an open head with its tip at `end` points out of the line along
// `out` (a unit vector): both arms run back from the tip at a slant, one on
// each side of the line.
bool open_head_fits(const std::array<point, 3>& h, point end, point out, float reach) {
    if (distance(h[0], end) > reach) return false;
    float sides[2];
    for (int k = 0; k < 2; k++) {
        const float vx = h[size_t(k) + 1].first - h[0].first, vy = h[size_t(k) + 1].second - h[0].second;
        const float len = std::hypot(vx, vy);
        if (len < 1) return false;
        const float along = (vx * out.first + vy * out.second) / len;
        sides[k] = (out.first * vy - out.second * vx) / len;
        // Back from the tip, between about 15 and 75 degrees off the line.
        if (along > -0.25f || std::fabs(sides[k]) < 0.25f) return false;
    }
    return (sides[0] < 0) != (sides[1] < 0);
}

// The heads a page may have drawn beside its lines: filled triangles, open
// heads of one path, and pairs of strokes that meet at a point.
std::vector<head_mark> head_marks(const std::vector<shape>& shapes) {
    std::vector<head_mark> marks;
    std::map<std::pair<long, long>, std::vector<size_t>> stroke_ends;
    auto key = [](point p) { return std::make_pair(std::lround(p.first * 4), std::lround(p.second * 4)); };
    for (size_t j = 0; j < shapes.size(); j++) {
        head_mark m;
        m.parts = {j};
        if (as_triangle(shapes[j], m.corners) || (m.open = as_open_head(shapes[j], m.corners))) {
            m.side = longest_side(m.corners);
            marks.push_back(m);
            continue;
        }
        point a, b;
        if (as_stroke(shapes[j], a, b) && distance(a, b) > 0) {
            stroke_ends[key(a)].push_back(j);
            stroke_ends[key(b)].push_back(j);
        }
    }
    // Two strokes that meet at one end (the line itself may end there too).
    for (const auto& at : stroke_ends) {
        const std::vector<size_t>& here = at.second;
        if (here.size() < 2 || here.size() > 3) continue;
        for (size_t x = 0; x < here.size(); x++)
            for (size_t y = x + 1; y < here.size(); y++) {
                if (here[x] == here[y]) continue;
                head_mark m;
                m.open = true;
                point tip, arm[2];
                for (int k = 0; k < 2; k++) {
                    point a, b;
                    as_stroke(shapes[k == 0 ? here[x] : here[y]], a, b);
                    const bool a_here = key(a) == at.first;
                    tip = a_here ? a : b;
                    arm[k] = a_here ? b : a;
                }
                m.corners = {tip, arm[0], arm[1]};
                m.parts = {here[x], here[y]};
                m.side = longest_side(m.corners);
                marks.push_back(m);
            }
    }
    return marks;
}

// Arrowheads: a small head at an end of a straight line is the line's
// head there. Answers per shape the arrowhead code of a line (1 at its
// start, 2 at its end, 3 both) and marks the shapes of the heads taken.
std::vector<int64_t> arrowheads(const std::vector<shape>& shapes, std::vector<bool>& taken) {
    std::vector<int64_t> heads(shapes.size(), 0);
    taken.assign(shapes.size(), false);
    const std::vector<head_mark> marks = head_marks(shapes);
    if (marks.empty()) return heads;
    // The longest lines first: a short stroke may be an arm of a head.
    std::vector<std::pair<float, size_t>> lines;
    // Lines of every direction: a head is found at either end however the
    // line runs.
    bool rising = false;
    for (size_t i = 0; i < shapes.size(); i++) {
        rect ends;
        if (shapes[i].stroke && as_line(shapes[i], ends, &rising))
            lines.push_back({std::hypot(ends.x1 - ends.x0, ends.y1 - ends.y0), i});
    }
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [length, i] : lines) {
        if (taken[i] || length <= 0) continue;
        rect ends;
        as_line(shapes[i], ends, &rising);
        const float reach = std::max(1.0f, shapes[i].line_width);
        const point start{ends.x0, ends.y0}, end{ends.x1, ends.y1};
        const point out{(ends.x1 - ends.x0) / length, (ends.y1 - ends.y0) / length};
        for (const head_mark& m : marks) {
            bool free = true;
            for (size_t p : m.parts) free = free && !taken[p] && p != i;
            // A head is small beside its line and its pen.
            if (!free || m.side > length / 2 || m.side > std::max(14.0f, 12 * shapes[i].line_width) ||
                m.side < 1)
                continue;
            int64_t code = 0;
            if (m.open)
                code = open_head_fits(m.corners, start, {-out.first, -out.second}, reach) ? 1
                       : open_head_fits(m.corners, end, out, reach)                       ? 2
                                                                                          : 0;
            else {
                // A filled head stands on its line's axis: the next leg of
                // an elbow, starting at the tip of the head before it, has
                // that head beside it, not on it.
                const float cx = (m.corners[0].first + m.corners[1].first + m.corners[2].first) / 3,
                            cy = (m.corners[0].second + m.corners[1].second + m.corners[2].second) / 3;
                const bool on_axis =
                    std::fabs(out.first * (cy - start.second) - out.second * (cx - start.first)) <=
                    std::max(reach, 0.25f * m.side);
                code = !on_axis                                          ? 0
                       : distance_to_triangle(start, m.corners) <= reach ? 1
                       : distance_to_triangle(end, m.corners) <= reach   ? 2
                                                                         : 0;
            }
            if (code == 0 || (heads[i] & code)) continue;
            heads[i] |= code;
            for (size_t p : m.parts) taken[p] = true;
        }
    }
    return heads;
}

// A stroked path of a straight line with open heads in the same path (each
// stroke of its own): the line and its heads as shapes of their own, so
// that the heads become the line's. Any other path stays whole. Fills
// `out` and answers true only when some path splits: the others need no
// copy (a map has tens of thousands of paths).
bool split_open_arrows(const std::vector<shape>& shapes, std::vector<shape>& out) {
    bool any = false;
    for (size_t at = 0; at < shapes.size(); at++) {
        const shape& s = shapes[at];
        bool splits = !s.fill && s.stroke && s.cmds.size() >= 4 && s.cmds.size() <= 8;
        std::vector<shape> parts;
        for (size_t i = 0; splits && i < s.cmds.size(); i++) {
            const path_cmd& c = s.cmds[i];
            if (c.op == path_op::move) {
                parts.push_back(s);
                parts.back().cmds.clear();
            } else if (c.op != path_op::line || parts.empty()) {
                splits = false;
                break;
            }
            parts.back().cmds.push_back(c);
        }
        splits = splits && parts.size() >= 2 && parts.size() <= 3;
        for (const shape& p : parts) splits = splits && p.cmds.size() >= 2 && p.cmds.size() <= 3;
        if (splits) {
            std::vector<bool> taken;
            const std::vector<int64_t> heads = arrowheads(parts, taken);
            size_t lines = 0, heads_taken = 0;
            for (size_t k = 0; k < parts.size(); k++) {
                lines += heads[k] != 0;
                heads_taken += taken[k];
            }
            splits = lines == 1 && heads_taken + 1 == parts.size();
        }
        if (splits && !any) {
            any = true;
            out.reserve(shapes.size() + 2);
            out.assign(shapes.begin(), shapes.begin() + std::ptrdiff_t(at));
        }
        if (splits)
            out.insert(out.end(), parts.begin(), parts.end());
        else if (any)
            out.push_back(s);
    }
    return any;
}

nuvik::afs_pci_shape_header placed_header(uint16_t kind, const rect& bounds) {
    nuvik::afs_pci_shape_header h{};
    h.kind = kind;
    h.horizontal = nuvik::pci_place::kHorizontalOnPage;
    h.vertical = nuvik::pci_place::kVerticalOnPage;
    h.top = bounds.y0;
    h.left = bounds.x0;
    h.bottom = bounds.y1;
    h.right = bounds.x1;
    return h;
}

constexpr size_t kTransformSize = 28;
// The code that ends a path's codes.
constexpr uint16_t kPathEnd = 4;
// A comb field's text: the advance of a fixed-pitch face's letters (em),
// and the size taken where the field fits its text to the box.
constexpr float kFixedPitch = 0.6f;
constexpr float kCombAutoShare = 0.7f;  // of the box's height
constexpr float kCombMostSize = 12.0f;  // points
constexpr float kCombFill = 0.8f;       // of its cell, at most, a letter's width

nuvik::pci_property wrap_property(uint8_t code = nuvik::pci_wrap::kBehindText) {
    nuvik::afs_pci_wrap wrap{};
    wrap.wrap = code;
    return {nuvik::pci_tag::kWrap, 1, nuvik::pci_record_bytes(wrap)};
}

}  // namespace

std::string drawing_container(const drawing& d) {
    // The group first: its bounds place the picture; its members follow,
    // each with its own bounds, all in points on the page. Drawings lie
    // behind the text, as the page paints them. Each member is written
    // straight into the container, sized beforehand (a map has tens of
    // thousands of paths: no block of its own for each property).
    struct member {
        nuvik::afs_pci_shape_header header;
        size_t shape = 0;
        uint32_t points = 0, commands = 0;  // a free form's vertices and path commands
    };
    std::vector<member> members;
    rect all;
    bool any = false;
    std::vector<shape> split;
    const std::vector<shape>& shapes = split_open_arrows(d.shapes, split) ? split : d.shapes;
    std::vector<bool> heads_taken;
    const std::vector<int64_t> heads = arrowheads(shapes, heads_taken);
    members.reserve(shapes.size());
    size_t size = sizeof(nuvik::pci_container_header);
    for (size_t index = 0; index < shapes.size(); index++) {
        const shape& s = shapes[index];
        // A triangle that is a line's arrowhead is drawn with the line.
        if (heads_taken[index]) continue;
        rect bounds;
        if (!point_bounds(s, bounds)) continue;
        rect ends;
        uint16_t kind = nuvik::pci_kind::kFreeForm;
        int64_t arrows = 0;
        bool rising = false, flipped = false;
        if (as_line(s, ends, &rising)) {
            // A line up to the right is a line flipped in its frame, from
            // its bottom-left to its top-right; every writer that reads
            // lines reads the flip.
            kind = nuvik::pci_kind::kLine;
            flipped = rising;
            bounds = rising ? rect{ends.x0, ends.y1, ends.x1, ends.y0} : ends;
            arrows = heads[index];
        } else if (as_ellipse(s, ends)) {
            kind = nuvik::pci_kind::kEllipse;
            bounds = ends;
        } else if (as_rectangle(s, bounds) && !members.empty()) {
            // Not in the first place after the group: readers that place
            // members one by one take a rectangle there for the picture's
            // frame and leave it out.
            kind = nuvik::pci_kind::kRect;
        }
        member m{placed_header(kind, bounds), index};
        m.header.subtype = arrows;
        m.header.kind_parameter = flipped ? 1 : 0;
        // One level inside the group, which holds no group of its own.
        m.header.nesting = 2;
        m.header.no_fill = s.fill ? 0 : 1;
        size_t tags = 1;  // the wrap
        size_t bytes = sizeof(nuvik::afs_pci_wrap);
        if (kind == nuvik::pci_kind::kFreeForm) {
            // A path without width or height still needs a frame to scale.
            if (m.header.right - m.header.left < 0.05) m.header.right = m.header.left + 0.05;
            if (m.header.bottom - m.header.top < 0.05) m.header.bottom = m.header.top + 0.05;
            // A fill closes its open outlines; readers that take an open
            // outline for a bare line would leave it unfilled.
            const bool close_open = s.fill && !s.stroke;
            bool open = false;
            for (const path_cmd& c : s.cmds) {
                if (c.op == path_op::move && open && close_open) m.commands++;
                m.points += c.op == path_op::curve ? 3 : c.op == path_op::close ? 0 : 1;
                m.commands++;
                open = c.op == path_op::line || c.op == path_op::curve;
            }
            if (open && close_open) m.commands++;
            // The path's end: the last code stands for it, not for a segment
            // (the binary office formats' writers read the codes between the
            // first and the last, and lost a path's last side).
            m.commands++;
            tags += 2;
            bytes += 16 * size_t(m.points) + 2 * size_t(m.commands);
        }
        if (s.stroke) tags++, bytes += sizeof(nuvik::afs_pci_pen);
        if (s.fill) tags++, bytes += sizeof(nuvik::afs_pci_fill);
        m.header.tag_count = static_cast<int16_t>(tags);
        size += sizeof(uint64_t) + sizeof(nuvik::afs_pci_shape_header) +
                tags * sizeof(nuvik::afs_pci_property_tag) + bytes;
        rect ordered = {
            float(std::min(m.header.left, m.header.right)), float(std::min(m.header.top, m.header.bottom)),
            float(std::max(m.header.left, m.header.right)), float(std::max(m.header.top, m.header.bottom))};
        all = any ? rect{std::min(all.x0, ordered.x0), std::min(all.y0, ordered.y0),
                         std::max(all.x1, ordered.x1), std::max(all.y1, ordered.y1)}
                  : ordered;
        any = true;
        members.push_back(m);
    }
    std::string out;
    nuvik::pci_begin(out);
    if (members.empty()) return out;
    const std::vector<nuvik::pci_property> group_props{wrap_property()};
    size += nuvik::pci_shape_size(group_props);
    out.reserve(size);
    nuvik::afs_pci_shape_header group = placed_header(nuvik::pci_kind::kGroup, all);
    group.no_fill = 1;
    group.child_count = int64_t(members.size());
    // The group stands on the page by itself, anchored where it was put;
    // it is inside no other group.
    group.nesting = 1;
    group.group_link = -1;
    group.lock_word = 1;
    nuvik::pci_append_shape(out, group, group_props);
    // The members' bytes as nuvik::pci_append_shape lays a shape out: its
    // length, header, tags, then the values in the tags' order.
    const size_t first = out.size();
    out.resize(size);
    uint8_t* p = reinterpret_cast<uint8_t*>(&out[first]);
    auto put = [&p](const void* v, size_t n) {
        std::memcpy(p, v, n);
        p += n;
    };
    for (const member& m : members) {
        const shape& s = shapes[m.shape];
        const size_t tags = size_t(m.header.tag_count);
        uint8_t* start = p;
        p += sizeof(uint64_t);
        put(&m.header, sizeof m.header);
        uint8_t* tag_at = p;
        p += tags * sizeof(nuvik::afs_pci_property_tag);
        uint32_t offset = 0;
        auto tag = [&](uint32_t id, uint32_t count, size_t length) {
            nuvik::afs_pci_property_tag t{id, offset, static_cast<uint32_t>(length), count};
            std::memcpy(tag_at, &t, sizeof t);
            tag_at += sizeof t;
            offset += static_cast<uint32_t>(length);
        };
        if (m.header.kind == nuvik::pci_kind::kFreeForm) {
            tag(nuvik::pci_tag::kVertices, m.points, 16 * size_t(m.points));
            tag(nuvik::pci_tag::kPath, m.commands, 2 * size_t(m.commands));
            uint8_t* path = p + 16 * size_t(m.points);
            auto command = [&path](path_op op) {
                *path++ = uint8_t(uint16_t(op));
                *path++ = uint8_t(uint16_t(op) >> 8);
            };
            const bool close_open = s.fill && !s.stroke;
            bool open = false;
            for (const path_cmd& c : s.cmds) {
                if (c.op == path_op::move && open && close_open) command(path_op::close);
                int points = c.op == path_op::curve ? 3 : c.op == path_op::close ? 0 : 1;
                for (int k = 0; k < 2 * points; k++) {
                    const double v = c.p[k];
                    put(&v, sizeof v);
                }
                command(c.op);
                open = c.op == path_op::line || c.op == path_op::curve;
            }
            if (open && close_open) command(path_op::close);
            // The path's end (code 4, which draws nothing).
            *path++ = uint8_t(kPathEnd);
            *path++ = uint8_t(kPathEnd >> 8);
            p = path;
        }
        if (s.stroke) {
            nuvik::afs_pci_pen pen{};
            pen.width = nuvik::pci_pen_width(s.line_width);
            pen.colour = nuvik::pci_rgb(s.stroke_rgb);
            pen.style = s.dash;
            tag(nuvik::pci_tag::kPen, 1, sizeof pen);
            put(&pen, sizeof pen);
        }
        if (s.fill) {
            nuvik::afs_pci_fill fill{};
            fill.colour = nuvik::pci_rgb(s.fill_rgb);
            fill.transparency = pci_fill_transparency(s.alpha);
            if (s.gradient) {
                fill.gradient = s.gradient;
                fill.gradient_colour = nuvik::pci_rgb(s.gradient_from);
                fill.gradient_end = nuvik::pci_rgb(s.gradient_to);
            }
            tag(nuvik::pci_tag::kFill, 1, sizeof fill);
            put(&fill, sizeof fill);
        }
        nuvik::afs_pci_wrap wrap{};
        wrap.wrap = nuvik::pci_wrap::kBehindText;
        tag(nuvik::pci_tag::kWrap, 1, sizeof wrap);
        put(&wrap, sizeof wrap);
        const uint64_t len = uint64_t(p - start) - sizeof(uint64_t);
        std::memcpy(start, &len, sizeof len);
    }
    nuvik::pci_container_header h;
    std::memcpy(&h, &out[0], sizeof h);
    h.shape_count += uint32_t(members.size());
    std::memcpy(&out[0], &h, sizeof h);
    return out;
}

std::string picture_container(const picture& pic, const unsigned char (&file_ref)[80], uint32_t type_code) {
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    if (pic.box.empty()) return std::string(out.begin(), out.end());
    // A turned picture stands in its upright frame, turned about its centre:
    // a picture frame (kind 18), which the writers turn with its record.
    const bool turned = pic.rotation != 0 && !pic.frame.empty();
    const rect& frame = turned ? pic.frame : pic.box;
    nuvik::afs_pci_shape_header h =
        placed_header(turned ? nuvik::pci_kind::kPictureRotated : nuvik::pci_kind::kPicture, frame);
    h.no_fill = 1;
    h.subtype = int64_t(type_code);
    // Every picture of a page stands on the page by itself, anchored
    // where it was put.
    h.nesting = 1;
    h.group_link = -1;
    h.lock_word = 1;
    std::vector<uint8_t> file(file_ref, file_ref + 80);
    const uint32_t share_count = 1;
    const uint8_t* c = reinterpret_cast<const uint8_t*>(&share_count);
    file.insert(file.end(), c, c + 4);
    // Image information: resolutions (16.16, from the pixels over the
    // placed size) and the width and height in points.
    uint8_t info[36] = {};
    auto dpi = [](int pixels, float points) -> uint32_t {
        double d = points > 0 && pixels > 0 ? pixels * 72.0 / points : 72.0;
        return uint32_t(std::lround(std::min(9600.0, std::max(1.0, d)) * 65536.0));
    };
    const uint32_t hres = dpi(pic.pixel_width, frame.width()), vres = dpi(pic.pixel_height, frame.height());
    const uint16_t w = uint16_t(std::min(32000.0f, std::max(0.0f, std::round(frame.width())))),
                   ht = uint16_t(std::min(32000.0f, std::max(0.0f, std::round(frame.height()))));
    std::memcpy(info, &hres, 4);
    std::memcpy(info + 4, &vres, 4);
    std::memcpy(info + 8, &w, 2);
    std::memcpy(info + 10, &ht, 2);
    std::vector<nuvik::pci_property> props = {
        {nuvik::pci_tag::kPictureFile, 1, std::move(file)},
        {nuvik::pci_tag::kResolution, 1, std::vector<uint8_t>(info, info + sizeof info)},
        wrap_property(pic.front ? nuvik::pci_wrap::kNone : nuvik::pci_wrap::kBehindText)};
    if (turned) {
        // Transform record: whole degrees (clockwise) at byte 8.
        std::vector<uint8_t> transform(kTransformSize, 0);
        const int16_t degrees = pic.rotation;
        std::memcpy(transform.data() + 8, &degrees, sizeof degrees);
        props.push_back({nuvik::pci_tag::kTransform, 1, std::move(transform)});
    }
    nuvik::pci_append_shape(out, h, props);
    return std::string(out.begin(), out.end());
}

std::string form_container(const form_field& f, const std::vector<float>& letters) {
    auto utf16 = [](const std::string& s) { return tv::utf16_from_utf8(s); };
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    if (f.box.empty() || !nuvik::pci_is_form_kind(uint16_t(f.kind)))
        return std::string(out.begin(), out.end());
    nuvik::afs_pci_shape_header h = placed_header(uint16_t(f.kind), f.box);
    h.no_fill = f.fill == 0xFFFFFFFF ? 1 : 0;
    // Each control stands on the page by itself, anchored where it was
    // put, in front of the text it belongs with.
    h.nesting = 1;
    h.group_link = -1;
    h.lock_word = 1;
    nuvik::pci_form_field stored;
    stored.name = utf16(f.name);
    // A push button shows its caption, and that is the value the controls
    // of the writers show.
    stored.value =
        utf16(f.kind == nuvik::pci_form_kind::kPushButton && !f.caption.empty() ? f.caption : f.value);
    if (f.kind == nuvik::pci_form_kind::kPasswordField) stored.value.clear();
    for (const std::string& item : f.items) stored.items.push_back(utf16(item));
    for (int i : f.selected) stored.selected.push_back(i);
    stored.button_kind = int16_t(f.button);
    stored.checked = f.checked;
    std::vector<nuvik::pci_property> props;
    if (f.border != 0xFFFFFFFF && f.border_width > 0) {
        nuvik::afs_pci_pen pen{};
        pen.width = nuvik::pci_pen_width(f.border_width);
        pen.colour = nuvik::pci_rgb(f.border);
        props.push_back({nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)});
    }
    if (f.fill != 0xFFFFFFFF) {
        nuvik::afs_pci_fill fill{};
        fill.colour = nuvik::pci_rgb(f.fill);
        props.push_back({nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)});
    }
    nuvik::afs_pci_wrap wrap{};
    wrap.wrap = nuvik::pci_wrap::kNone;
    props.push_back({nuvik::pci_tag::kWrap, 1, nuvik::pci_record_bytes(wrap)});
    // The size, face and colour its text is set in: one text run of no text.
    // A comb field's letters stand one in each of its cells: the run's
    // character spacing fills each cell past a letter of a fixed-pitch
    // face (which is what the writers set such a field in).
    const bool comb = f.comb > 0 && f.kind == nuvik::pci_form_kind::kTextField;
    if (f.size > 0 || comb) {
        afs_pci_shape_text_prop run{};
        run.size = f.size;
        run.colour = nuvik::pci_rgb(f.rgb);
        if (comb) {
            const float cell = f.box.width() / float(f.comb);
            if (run.size <= 0) run.size = std::min(kCombAutoShare * f.box.height(), kCombMostSize);
            run.size = std::max(1.0f, std::min(run.size, kCombFill * cell / kFixedPitch));
            run.spacing = std::max(0.0f, cell - kFixedPitch * run.size);
        }
        if (f.font >= 0 && f.font <= 0xFFFF) run.font_index = uint16_t(f.font);
        std::vector<uint8_t> runs = nuvik::pci_record_bytes(run);
        uint32_t count = 1;
        const std::u16string units = utf16(f.value);
        const bool measured = comb && !letters.empty() &&
                              std::all_of(letters.begin(), letters.end(), [](float em) { return em > 0; });
        for (size_t at = 0, k = 0; measured && at < units.size() && k < letters.size(); k++) {
            const uint32_t n = units[at] >= 0xD800 && units[at] <= 0xDBFF && at + 1 < units.size() ? 2 : 1;
            const float cell = f.box.width() / float(f.comb);
            const float w = letters[k] * run.size;
            afs_pci_shape_text_prop letter = run;
            letter.text_offset = uint32_t(2 * at);
            letter.text_length = 2 * n;
            letter.spacing = k + 1 < letters.size() && at + n < units.size()
                                 ? cell - (w + letters[k + 1] * run.size) / 2
                                 : (cell - w) / 2;
            const std::vector<uint8_t> bytes = nuvik::pci_record_bytes(letter);
            runs.insert(runs.end(), bytes.begin(), bytes.end());
            count++;
            at += n;
        }
        props.push_back({nuvik::pci_tag::kTextRuns, count, std::move(runs)});
    }
    props.push_back({nuvik::kFormFieldTag, 1, nuvik::pci_store_form_field(stored)});
    nuvik::pci_append_shape(out, h, props);
    return std::string(out.begin(), out.end());
}

}  // namespace reader
