// Drawings into picture containers: a group shape, then one member per
// path with its own bounds, pen and fill.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/picture_container.h"
#include "reader/cofif_feed.h"

namespace reader {

namespace {

void put_double(std::vector<uint8_t>& v, double d) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&d);
    v.insert(v.end(), p, p + 8);
}

void put_u16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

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

// A single straight stroke from the top-left towards the bottom-right (or
// along an axis): a line whose bounds run from its start to its end. A
// line the other way round stays a path, which keeps its direction for
// every reader.
bool as_line(const shape& s, rect& ends) {
    if (s.fill || s.cmds.size() != 2 || s.cmds[0].op != path_op::move || s.cmds[1].op != path_op::line)
        return false;
    float x0 = s.cmds[0].p[0], y0 = s.cmds[0].p[1], x1 = s.cmds[1].p[0], y1 = s.cmds[1].p[1];
    if (x1 < x0 || (x1 == x0 && y1 < y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y1 < y0) return false;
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

nuvik::pci_property wrap_property() {
    nuvik::afs_pci_wrap wrap{};
    wrap.wrap = nuvik::pci_wrap::kBehindText;
    return {nuvik::pci_tag::kWrap, 1, nuvik::pci_record_bytes(wrap)};
}

}  // namespace

std::string drawing_container(const drawing& d) {
    // The group first: its bounds place the picture; its members follow,
    // each with its own bounds, all in points on the page. Drawings lie
    // behind the text, as the page paints them.
    struct member {
        nuvik::afs_pci_shape_header header;
        std::vector<nuvik::pci_property> props;
    };
    std::vector<member> members;
    rect all;
    bool any = false;
    for (const shape& s : d.shapes) {
        rect bounds;
        if (!point_bounds(s, bounds)) continue;
        rect ends;
        uint16_t kind = nuvik::pci_kind::kFreeForm;
        if (as_line(s, ends)) {
            kind = nuvik::pci_kind::kLine;
            bounds = ends;
        } else if (as_ellipse(s, ends)) {
            kind = nuvik::pci_kind::kEllipse;
            bounds = ends;
        } else if (as_rectangle(s, bounds) && !members.empty()) {
            // Not in the first place after the group: readers that place
            // members one by one take a rectangle there for the picture's
            // frame and leave it out.
            kind = nuvik::pci_kind::kRect;
        }
        member m{placed_header(kind, bounds), {}};
        // One level inside the group, which holds no group of its own.
        m.header.nesting = 2;
        m.header.no_fill = s.fill ? 0 : 1;
        if (kind == nuvik::pci_kind::kFreeForm) {
            // A path without width or height still needs a frame to scale.
            if (m.header.right - m.header.left < 0.05) m.header.right = m.header.left + 0.05;
            if (m.header.bottom - m.header.top < 0.05) m.header.bottom = m.header.top + 0.05;
            nuvik::pci_property vertices{nuvik::pci_tag::kVertices, 0, {}};
            nuvik::pci_property path{nuvik::pci_tag::kPath, 0, {}};
            // A fill closes its open outlines; readers that take an open
            // outline for a bare line would leave it unfilled.
            bool close_open = s.fill && !s.stroke, open = false;
            auto command = [&](path_op op) {
                put_u16(path.data, uint16_t(op));
                path.count++;
            };
            for (const path_cmd& c : s.cmds) {
                if (c.op == path_op::move && open && close_open) command(path_op::close);
                int points = c.op == path_op::curve ? 3 : c.op == path_op::close ? 0 : 1;
                for (int k = 0; k < points; k++) {
                    put_double(vertices.data, c.p[2 * k]);
                    put_double(vertices.data, c.p[2 * k + 1]);
                    vertices.count++;
                }
                command(c.op);
                open = c.op == path_op::line || c.op == path_op::curve;
            }
            if (open && close_open) command(path_op::close);
            m.props.push_back(std::move(vertices));
            m.props.push_back(std::move(path));
        }
        if (s.stroke) {
            nuvik::afs_pci_pen pen{};
            pen.width = nuvik::pci_pen_width(s.line_width);
            pen.colour = nuvik::pci_rgb(s.stroke_rgb);
            pen.style = s.dash;
            m.props.push_back({nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)});
        }
        if (s.fill) {
            nuvik::afs_pci_fill fill{};
            fill.colour = nuvik::pci_rgb(s.fill_rgb);
            if (s.gradient) {
                fill.gradient = s.gradient;
                fill.gradient_colour = nuvik::pci_rgb(s.gradient_from);
                fill.gradient_end = nuvik::pci_rgb(s.gradient_to);
            }
            m.props.push_back({nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)});
        }
        m.props.push_back(wrap_property());
        rect ordered = {
            float(std::min(m.header.left, m.header.right)), float(std::min(m.header.top, m.header.bottom)),
            float(std::max(m.header.left, m.header.right)), float(std::max(m.header.top, m.header.bottom))};
        all = any ? rect{std::min(all.x0, ordered.x0), std::min(all.y0, ordered.y0),
                         std::max(all.x1, ordered.x1), std::max(all.y1, ordered.y1)}
                  : ordered;
        any = true;
        members.push_back(std::move(m));
    }
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    if (members.empty()) return std::string(out.begin(), out.end());
    nuvik::afs_pci_shape_header group = placed_header(nuvik::pci_kind::kGroup, all);
    group.no_fill = 1;
    group.child_count = int64_t(members.size());
    // The group stands on the page by itself, anchored where it was put;
    // it is inside no other group.
    group.nesting = 1;
    group.group_link = -1;
    group.lock_word = 1;
    nuvik::pci_append_shape(out, group, {wrap_property()});
    for (const member& m : members) nuvik::pci_append_shape(out, m.header, m.props);
    return std::string(out.begin(), out.end());
}

std::string picture_container(const picture& pic, const unsigned char (&file_ref)[80], uint32_t type_code) {
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    if (pic.box.empty()) return std::string(out.begin(), out.end());
    nuvik::afs_pci_shape_header h = placed_header(nuvik::pci_kind::kPicture, pic.box);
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
    const uint32_t hres = dpi(pic.pixel_width, pic.box.width()),
                   vres = dpi(pic.pixel_height, pic.box.height());
    const uint16_t w = uint16_t(std::min(32000.0f, std::max(0.0f, std::round(pic.box.width())))),
                   ht = uint16_t(std::min(32000.0f, std::max(0.0f, std::round(pic.box.height()))));
    std::memcpy(info, &hres, 4);
    std::memcpy(info + 4, &vres, 4);
    std::memcpy(info + 8, &w, 2);
    std::memcpy(info + 10, &ht, 2);
    nuvik::pci_append_shape(out, h,
                            {{nuvik::pci_tag::kPictureFile, 1, std::move(file)},
                             {nuvik::pci_tag::kResolution, 1, std::vector<uint8_t>(info, info + sizeof info)},
                             wrap_property()});
    return std::string(out.begin(), out.end());
}

}  // namespace reader
