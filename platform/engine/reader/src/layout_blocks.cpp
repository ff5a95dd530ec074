// Blocks side by side: an XY-cut of the page at its white space, and the
// blocks that are not the page's columns set as tables without borders.
#include "reader/layout_blocks.h"

#include <algorithm>
#include <cmath>

#include "layout_intervals.h"
#include "reader/layout.h"

namespace reader {

namespace {

constexpr size_t kMaxCutBoxes = 3000;   // more boxes (a map's labels) are not cut
constexpr float kGapEm = 0.75f;         // times the median line height: a gutter at least
constexpr float kMinGap = 6.0f;         // points, a gutter at least
constexpr size_t kMinRows = 3;          // bands a group of blocks lasts at least
constexpr float kColumnWidths = 0.75f;  // narrowest over widest block: columns of one width
constexpr float kColumnsAcross = 0.6f;  // share of the text's width columns span
constexpr float kColumnLines = 10.0f;   // median line heights a column of running text is wide, at least
constexpr float kAlignedRows = 0.9f;    // share of bands with text in every block: a grid
constexpr float kSharedRows = 0.5f;     // share of such bands, at least, of blocks side by side
constexpr size_t kMaxPageColumns = 3;   // blocks a page's columns come in, at most
constexpr float kEdgeSlack = 0.5f;      // points a gutter stands inside the group's extent
constexpr float kMarkSize = 36.0f;      // points a small mark is wide and high, at most
constexpr float kLeadLines = 4.0f;      // median line heights of white over a band: blocks end there
constexpr float kSameSize = 0.2f;       // share of a line's height two lines of one size differ by

struct band {
    std::vector<int> items;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
};

std::vector<band> bands_of(const std::vector<rect>& boxes) {
    std::vector<int> order(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++) order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [&](int p, int q) { return boxes[size_t(p)].y0 < boxes[size_t(q)].y0; });
    std::vector<band> out;
    for (int i : order) {
        const rect& r = boxes[size_t(i)];
        if (out.empty() || r.y0 >= out.back().y1) out.emplace_back();
        band& b = out.back();
        b.items.push_back(i);
        b.x0 = std::min(b.x0, r.x0);
        b.x1 = std::max(b.x1, r.x1);
        b.y0 = std::min(b.y0, r.y0);
        b.y1 = std::max(b.y1, r.y1);
    }
    return out;
}

void add_group(const std::vector<rect>& boxes, const std::vector<band>& bands, size_t from, size_t to,
               const std::vector<interval>& gutters, std::vector<block_group>& out) {
    // Stretches without gutters next to each other are one block.
    if (gutters.empty() && !out.empty() && out.back().gutters.empty()) {
        block_group& g = out.back();
        for (size_t k = from; k < to; k++) {
            g.rows.push_back(bands[k].items);
            for (int i : bands[k].items) {
                g.blocks[0].push_back(i);
                g.box.add(boxes[size_t(i)]);
            }
        }
        return;
    }
    block_group g;
    g.blocks.resize(gutters.size() + 1);
    for (const interval& gu : gutters) g.gutters.push_back((gu.a + gu.b) / 2);
    for (size_t k = from; k < to; k++) {
        g.rows.push_back(bands[k].items);
        for (int i : bands[k].items) {
            const rect& r = boxes[size_t(i)];
            size_t c = 0;
            while (c < g.gutters.size() && r.cx() > g.gutters[c]) c++;
            g.blocks[c].push_back(i);
            g.box.add(r);
        }
    }
    out.push_back(std::move(g));
}

}  // namespace

std::vector<block_group> find_blocks(const std::vector<rect>& boxes, float min_gap, size_t min_rows,
                                     float max_lead) {
    std::vector<block_group> out;
    if (boxes.empty()) return out;
    std::vector<band> bands = bands_of(boxes);
    if (boxes.size() > kMaxCutBoxes) {
        add_group(boxes, bands, 0, bands.size(), {}, out);
        return out;
    }
    float lo = 1e9f, hi = -1e9f;
    for (const rect& r : boxes) {
        lo = std::min(lo, r.x0);
        hi = std::max(hi, r.x1);
    }
    // From each band down, the longest run whose bands share a gutter.
    size_t i = 0;
    while (i < bands.size()) {
        std::vector<interval> free = free_intervals(boxes, bands[i].items, lo, hi);
        float x0 = bands[i].x0, x1 = bands[i].x1;
        size_t j = i + 1;
        while (j < bands.size()) {
            // Blocks do not reach over a wide white stretch across the
            // page: what stands under it (a table's head under a letter's
            // address block) starts afresh.
            if (max_lead > 0 && bands[j].y0 - bands[j - 1].y1 > max_lead) break;
            std::vector<interval> both = intersect(free, free_intervals(boxes, bands[j].items, lo, hi));
            float nx0 = std::min(x0, bands[j].x0), nx1 = std::max(x1, bands[j].x1);
            if (gutters_in(both, nx0, nx1, min_gap, kEdgeSlack).empty()) break;
            free = std::move(both);
            x0 = nx0;
            x1 = nx1;
            j++;
        }
        std::vector<interval> gutters = gutters_in(free, x0, x1, min_gap, kEdgeSlack);
        if (j - i >= std::max<size_t>(2, min_rows) && !gutters.empty()) {
            add_group(boxes, bands, i, j, gutters, out);
            i = j;
        } else {
            add_group(boxes, bands, i, i + 1, {}, out);
            i++;
        }
    }
    return out;
}

std::vector<table> tables_from_blocks(std::vector<text_line>& lines, const std::vector<rect>& others,
                                      const std::vector<rect>& rules) {
    std::vector<table> out;
    std::vector<rect> boxes;
    std::vector<float> heights;
    for (const text_line& l : lines) {
        boxes.push_back(l.box);
        if (l.horizontal) heights.push_back(l.box.height());
    }
    if (heights.empty()) return out;
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    float line_height = heights[heights.size() / 2];
    float min_gap = std::max(kMinGap, kGapEm * line_height);
    size_t n_lines = boxes.size();
    boxes.insert(boxes.end(), rules.begin(), rules.end());
    size_t n_rules = boxes.size();
    rect text;
    for (size_t i = 0; i < n_lines; i++) text.add(boxes[i]);
    // A panel drawn behind all of the text sets none of it apart: as a box
    // of the cut it would make the page one block. A panel behind part of
    // the text still groups what it holds.
    for (const rect& o : others)
        if (!(o.x0 <= text.x0 && o.y0 <= text.y0 && o.x1 >= text.x1 && o.y1 >= text.y1)) boxes.push_back(o);

    std::vector<char> taken(n_lines, 0);
    for (const block_group& g : find_blocks(boxes, min_gap, kMinRows, kLeadLines * line_height)) {
        size_t n = g.blocks.size();
        if (n < 2) continue;
        bool clear = true;  // lines and rules only
        for (const std::vector<int>& b : g.blocks)
            for (int i : b) clear = clear && size_t(i) < n_rules;
        if (!clear) continue;
        float narrow = 1e9f, wide = 0;
        std::vector<rect> extent(n);
        for (size_t c = 0; c < n; c++) {
            for (int i : g.blocks[c]) extent[c].add(boxes[size_t(i)]);
            narrow = std::min(narrow, extent[c].width());
            wide = std::max(wide, extent[c].width());
        }
        bool page_columns = n <= kMaxPageColumns && narrow >= kColumnWidths * wide &&
                            narrow >= kColumnLines * line_height &&
                            g.box.width() >= kColumnsAcross * text.width();
        if (page_columns) continue;
        // Rows that line up across every block make a grid; else each
        // block is one cell of a single row.
        size_t aligned = 0;
        for (const std::vector<int>& row : g.rows) {
            std::vector<char> has(n, 0);
            for (int i : row) {
                size_t c = 0;
                while (c < g.gutters.size() && boxes[size_t(i)].cx() > g.gutters[c]) c++;
                has[c] = 1;
            }
            if (std::all_of(has.begin(), has.end(), [](char h) { return h != 0; })) aligned++;
        }
        bool grid = float(aligned) >= kAlignedRows * float(g.rows.size());
        // Blocks that share a few rows but not most (the heads of columns,
        // a heading beside the text) read row by row. Blocks that never
        // share a row stand apart whole (a title block beside labels
        // stepped down the page's side): read row by row, the reading
        // order would still set them one under the other, so each is a
        // cell of one row, which keeps both at their heights; text turned
        // up or down the page keeps its own place instead.
        if (aligned > 0 && float(aligned) < kSharedRows * float(g.rows.size())) continue;
        // The last line of a paragraph that runs across the gutters above
        // (a line of its size just over it reaches over them) is no block of its own
        // beside what stands under the paragraph.
        auto tail_line = [&](const std::vector<int>& b) {
            if (b.size() != 1 || size_t(b[0]) >= n_lines) return false;
            const rect& l = boxes[size_t(b[0])];
            return std::any_of(lines.begin(), lines.end(), [&](const text_line& p) {
                return p.box.y1 <= l.y0 + kEdgeSlack && l.y0 - p.box.y1 < line_height &&
                       std::fabs(p.box.height() - l.height()) < kSameSize * l.height() &&
                       p.box.x0 < g.gutters.front() && p.box.x1 > g.gutters.back();
            });
        };
        if (aligned == 0) {
            bool level = true, tail = false;
            for (const std::vector<int>& b : g.blocks) {
                for (int i : b) level = level && (size_t(i) >= n_lines || lines[size_t(i)].horizontal);
                tail = tail || tail_line(b);
            }
            if (!level || tail) continue;
        }
        // A column of numbers (a contents list's pages) belongs to the
        // rows beside it.
        bool numbers = false;
        for (const std::vector<int>& b : g.blocks) {
            bool all = true;
            for (int i : b)
                if (size_t(i) < n_lines)
                    for (const glyph& gl : lines[size_t(i)].glyphs)
                        all = all && (gl.c == U' ' || gl.c == U'.' || (gl.c >= U'0' && gl.c <= U'9') ||
                                      gl.c == U'i' || gl.c == U'v' || gl.c == U'x');
            numbers = numbers || all;
        }
        if (numbers) continue;
        table t;
        t.box = g.box;
        // The last column's text ends at the group's edge: it gets the
        // half gutter every other column has on its right, so that a face a
        // little wider than the page's does not wrap its lines.
        float half_gutter = 0;
        for (size_t c = 0; c + 1 < n; c++) half_gutter += (extent[c + 1].x0 - extent[c].x1) / 2;
        half_gutter = std::clamp(half_gutter / float(n - 1), 0.0f, line_height);
        t.box.x1 += half_gutter;
        t.col_x.push_back(g.box.x0);
        for (float x : g.gutters) t.col_x.push_back(x);
        t.col_x.push_back(t.box.x1);
        t.row_y.push_back(g.box.y0);
        std::vector<std::vector<int>> rows = grid ? g.rows : std::vector<std::vector<int>>{};
        if (grid) {
            for (size_t r = 0; r + 1 < rows.size(); r++) {
                float foot = -1e9f, head = 1e9f;
                for (int i : rows[r]) foot = std::max(foot, boxes[size_t(i)].y1);
                for (int i : rows[r + 1]) head = std::min(head, boxes[size_t(i)].y0);
                t.row_y.push_back((foot + head) / 2);
            }
        } else {
            rows.emplace_back();
            for (const std::vector<int>& b : g.blocks) rows[0].insert(rows[0].end(), b.begin(), b.end());
        }
        t.row_y.push_back(g.box.y1);
        for (size_t r = 0; r < rows.size(); r++) {
            std::vector<std::vector<text_line>> per(n);
            for (int i : rows[r]) {
                if (size_t(i) >= n_lines) continue;
                size_t c = 0;
                while (c < g.gutters.size() && boxes[size_t(i)].cx() > g.gutters[c]) c++;
                per[c].push_back(lines[size_t(i)]);
                taken[size_t(i)] = 1;
            }
            for (size_t c = 0; c < n; c++) {
                table_cell cell;
                cell.row = int(r);
                cell.col = int(c);
                cell.box = {t.col_x[c], t.row_y[r], t.col_x[c + 1], t.row_y[r + 1]};
                std::stable_sort(per[c].begin(), per[c].end(), [](const text_line& a, const text_line& b) {
                    float h = std::min(a.box.height(), b.box.height());
                    if (std::fabs(a.baseline - b.baseline) > 0.5f * h) return a.baseline < b.baseline;
                    return a.box.x0 < b.box.x0;
                });
                cell.paragraphs = build_paragraphs(per[c], cell.box, true);
                t.cells.push_back(std::move(cell));
            }
        }
        align_cell_paragraphs(t);
        out.push_back(std::move(t));
    }
    if (out.empty()) return out;
    std::vector<text_line> left;
    for (size_t i = 0; i < n_lines; i++)
        if (!taken[i]) left.push_back(std::move(lines[i]));
    lines = std::move(left);
    return out;
}

bool beside_text(const rect& box, const std::vector<text_line>& lines) {
    return std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
        const float overlap = std::min(box.y1, l.box.y1) - std::max(box.y0, l.box.y0);
        return overlap >= 0.5f * std::min(l.box.height(), box.height()) &&
               (l.box.x1 <= box.x0 || l.box.x0 >= box.x1);
    });
}

bool small_mark(const rect& box) { return box.width() <= kMarkSize && box.height() <= kMarkSize; }

}  // namespace reader
