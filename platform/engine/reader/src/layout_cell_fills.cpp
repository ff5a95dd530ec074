// Cell backgrounds: a plain coloured rectangle painted under a ruled
// table's cells becomes those cells' background, and leaves the page's
// drawings when the cells hold all of it, so a writer shades the cells
// instead of drawing a box behind the table.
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

float area(const rect& r) { return std::max(0.0f, r.width()) * std::max(0.0f, r.height()); }

float overlap(const rect& a, const rect& b) {
    const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return w > 0 && h > 0 ? w * h : 0;
}

// A plain opaque fill whose path is its own bounding rectangle.
bool plain_rectangle(const shape& s) {
    if (!s.fill || s.stroke || s.gradient != 0 || s.alpha < 0.99f || near_white(s.fill_rgb)) return false;
    if (std::min(s.box.width(), s.box.height()) <= kFillThin || s.cmds.empty() || s.cmds.size() > 6)
        return false;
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

}  // namespace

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
            float covered = 0;
            for (table_cell& c : t.cells) {
                const float own = area(c.box);
                if (own <= 0 || overlap(c.box, s.box) < kCellShare * own) continue;
                if (c.box.x0 < grown.x0 || c.box.y0 < grown.y0 || c.box.x1 > grown.x1 || c.box.y1 > grown.y1)
                    continue;                          // the cell reaches beyond the fill
                c.background = s.fill_rgb & 0xFFFFFF;  // a later fill paints over an earlier one
                covered += overlap(c.box, s.box);
            }
            if (covered >= kFillShare * area(s.box)) taken[i] = 1;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < shapes.size(); i++)
        if (!taken[i]) shapes[kept++] = std::move(shapes[i]);
    shapes.resize(kept);
}

}  // namespace reader
