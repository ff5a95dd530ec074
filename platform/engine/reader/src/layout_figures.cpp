// A figure drawn in paths with its labels: the pieces the grouping by
// touch leaves apart (a plot's top and foot grid lines clear of its
// curves, a chart's axis clear of its bars) joined, and the rows of labels
// under it kept whole in the reading order. Apart, each piece takes its
// place in the reading order on its own and the labels between them read
// as paragraphs; rows of labels spread under a chart read as columns of
// their own wherever the white between two of them lines up.
#include <algorithm>
#include <cmath>

#include "reader/layout.h"

namespace reader {

namespace {

constexpr float kSameEdge = 1.5f;      // points two pieces' sides may differ by
constexpr float kWithinSlack = 3.0f;   // points a drawing may reach out of a table or picture it lies in
constexpr float kThinPiece = 3.0f;     // points a grid line or an axis is thick, at most
constexpr float kLeastFigure = 40.0f;  // points a figure's pieces are wide (or tall) at least
// Text between the pieces is a label when no longer than this share of
// their width: a line of running text across them parts two figures.
constexpr float kLabelShare = 0.5f;
// Rows of labels under a figure: each piece no wider than this share of
// the figure (a caption or a column's line is wider), the first row within
// this many of its heights under the figure's foot and each next one
// within as many under the row before; this many rows at most.
constexpr float kUnderLabelShare = 0.3f;
constexpr float kUnderLabelReach = 1.5f;
constexpr size_t kUnderLabelRows = 3;
// Labels beside a figure (its legend on the right, its value axis on the
// left): no further from it than this many of their sizes.
constexpr float kBesideLabelReach = 5.0f;
// Lines beside figures looked at for a note's stack, at most; the share of
// its size a line may stand up into the one above it.
constexpr size_t kMostStackLines = 400;
constexpr float kStackOverlapShare = 0.3f;
// Lines of running text from a label's edge within this many of its sizes
// over or under the figure make it a column's line.
constexpr float kColumnLineReach = 3.0f;
// A drawing holding this many short lines at least, and this many times
// its long ones, is a chart.
constexpr size_t kChartLabels = 6;
constexpr size_t kChartShare = 4;
// A row of bars: this many at least, the white between two no wider than
// this many times a bar.
constexpr size_t kLeastBars = 4;
constexpr float kBarWhite = 1.5f;
// A common face's letters reach this many of its size over and under the
// baseline.
constexpr float kTextAscent = 0.95f;
constexpr float kTextDescent = 0.3f;

bool crosses(const rect& a, const rect& b) {
    return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

// The white between `a` and `b` when one stands over the other with the
// same sides (or beside it with the same top and foot), one of them a line
// along the other (a grid line, an axis), else an empty rect. `across`
// tells which: true for one over the other. Figures side by side of one
// size (a row of panels (a), (b), (c)) stay apart.
rect gap_between(const rect& a, const rect& b, bool& across) {
    const rect& top = a.y0 <= b.y0 ? a : b;
    const rect& low = a.y0 <= b.y0 ? b : a;
    if (std::min(a.height(), b.height()) <= kThinPiece && std::fabs(a.x0 - b.x0) <= kSameEdge &&
        std::fabs(a.x1 - b.x1) <= kSameEdge && std::min(a.width(), b.width()) >= kLeastFigure &&
        low.y0 > top.y1 && low.y0 - top.y1 <= std::max(a.height(), b.height())) {
        across = true;
        return {std::max(a.x0, b.x0), top.y1, std::min(a.x1, b.x1), low.y0};
    }
    const rect& left = a.x0 <= b.x0 ? a : b;
    const rect& right = a.x0 <= b.x0 ? b : a;
    if (std::min(a.width(), b.width()) <= kThinPiece && std::fabs(a.y0 - b.y0) <= kSameEdge &&
        std::fabs(a.y1 - b.y1) <= kSameEdge && std::min(a.height(), b.height()) >= kLeastFigure &&
        right.x0 > left.x1 && right.x0 - left.x1 <= std::max(a.width(), b.width())) {
        across = false;
        return {left.x1, std::max(a.y0, b.y0), right.x0, std::min(a.y1, b.y1)};
    }
    return {};
}

// Two bars of one chart's row: standing on one foot (`upright`; else
// reaching right from one edge), of one thickness.
bool same_bars(const rect& a, const rect& b, bool upright) {
    if (upright) return std::fabs(a.y1 - b.y1) <= kSameEdge && std::fabs(a.width() - b.width()) <= kSameEdge;
    return std::fabs(a.x0 - b.x0) <= kSameEdge && std::fabs(a.height() - b.height()) <= kSameEdge;
}

bool small_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x3AC && c <= 0x3CE) ||
           (c >= 0x430 && c <= 0x45F);
}

}  // namespace

std::vector<char> running_beside(const std::vector<text_line>& lines, const std::vector<rect>& figures,
                                 const std::vector<rect>& holders) {
    std::vector<char> running(lines.size(), 0);
    std::vector<size_t> beside;
    for (size_t i = 0; i < lines.size() && !figures.empty(); i++) {
        const text_line& l = lines[i];
        if (!l.horizontal || l.glyphs.empty()) continue;
        if (std::any_of(holders.begin(), holders.end(), [&](const rect& f) {
                return l.box.cx() > f.x0 && l.box.cx() < f.x1 && l.box.cy() > f.y0 && l.box.cy() < f.y1;
            }))
            continue;
        const float reach = kBesideLabelReach * std::max(1.0f, l.size());
        if (std::any_of(figures.begin(), figures.end(), [&](const rect& f) {
                return f.width() >= kLeastFigure && f.height() >= kLeastFigure && l.box.cy() > f.y0 &&
                       l.box.cy() < f.y1 && l.box.x0 >= f.x1 && l.box.x0 - f.x1 <= reach;
            }))
            beside.push_back(i);
    }
    if (beside.size() < 2 || beside.size() > kMostStackLines) return running;
    std::sort(beside.begin(), beside.end(),
              [&](size_t a, size_t b) { return lines[a].box.y0 < lines[b].box.y0; });
    // Each line's stack, named by its first line; whether a line of it goes on from the one above.
    std::vector<size_t> stack(beside.size());
    std::vector<char> goes_on(beside.size(), 0);
    for (size_t k = 0; k < beside.size(); k++) {
        stack[k] = k;
        const text_line& l = lines[beside[k]];
        const float em = std::max(1.0f, l.size());
        for (size_t j = k; j-- > 0;) {
            const text_line& above = lines[beside[j]];
            if (std::fabs(above.box.x0 - l.box.x0) > kSameEdge ||
                above.box.y1 > l.box.y0 + kStackOverlapShare * em || l.box.y0 - above.box.y1 > em)
                continue;
            stack[k] = stack[j];
            if (small_letter(l.glyphs.front().c)) goes_on[stack[k]] = 1;
            break;
        }
    }
    for (size_t k = 0; k < beside.size(); k++)
        if (goes_on[stack[k]]) running[beside[k]] = 1;
    return running;
}

rect text_height_box(const text_line& l) {
    const float size = l.size();
    if (!l.horizontal || l.glyphs.empty() || size <= 0 || l.baseline <= l.box.y0 || l.baseline >= l.box.y1)
        return l.box;
    const rect r{l.box.x0, std::max(l.box.y0, l.baseline - kTextAscent * size), l.box.x1,
                 std::min(l.box.y1, l.baseline + kTextDescent * size)};
    return r.y1 > r.y0 ? r : l.box;
}

void join_figure_pieces(std::vector<drawing>& drawings, const std::vector<text_line>& lines,
                        const std::vector<rect>& others) {
    // Pages of many drawings (a map's symbols) are left as they are.
    constexpr size_t kMostDrawings = 400;
    if (drawings.size() < 2 || drawings.size() > kMostDrawings) return;
    // A frame round running text (a definition's box under a rule) is no
    // figure: its lines reach across most of it.
    auto frames_text = [&](const rect& r) {
        for (const text_line& l : lines)
            if (l.box.cx() > r.x0 && l.box.cx() < r.x1 && l.box.cy() > r.y0 && l.box.cy() < r.y1 &&
                l.box.width() > kLabelShare * r.width())
                return true;
        return false;
    };
    // The table or picture of `others` a drawing lies in (a table's cell
    // grounds), or none: a line over a table's grounds (a voucher's cut
    // line over the next voucher, its caption between) is no piece of a
    // figure they draw, and joined with them it would take the caption
    // with it, out of its place before the table.
    auto within = [&](const rect& d) {
        for (size_t k = 0; k < others.size(); k++) {
            const rect& o = others[k];
            if (d.x0 >= o.x0 - kWithinSlack && d.x1 <= o.x1 + kWithinSlack && d.y0 >= o.y0 - kWithinSlack &&
                d.y1 <= o.y1 + kWithinSlack)
                return k;
        }
        return others.size();
    };
    auto clear = [&](const rect& gap, bool across, size_t i, size_t j) {
        if (frames_text(drawings[i].box) || frames_text(drawings[j].box)) return false;
        if (within(drawings[i].box) != within(drawings[j].box)) return false;
        const float span = across ? gap.width() : gap.height();
        for (const text_line& l : lines)
            if (crosses(l.box, gap) && (across ? l.box.width() : l.box.height()) > kLabelShare * span)
                return false;
        for (const rect& r : others)
            if (crosses(r, gap)) return false;
        for (size_t k = 0; k < drawings.size(); k++)
            if (k != i && k != j && crosses(drawings[k].box, gap)) return false;
        return true;
    };
    auto usable = [&](size_t i) { return !drawings[i].highlight && !drawings[i].shapes.empty(); };
    // Moves `from`'s shapes into `into` (which stays where it is); `from` is emptied.
    auto take = [&](size_t into, size_t from) {
        drawing& d = drawings[into];
        d.box.add(drawings[from].box);
        for (shape& s : drawings[from].shapes) d.shapes.push_back(std::move(s));
        drawings[from].shapes.clear();
        d.container.clear();
        d.container_size = 0;
    };
    // The bars of a chart drawn without an axis, in a row at one pitch:
    // apart, each takes its own place and the values over them read as
    // paragraphs between.
    std::vector<char> gone(drawings.size(), 0);
    for (size_t i = 0; i < drawings.size(); i++) {
        for (const bool upright : {true, false}) {
            if (gone[i] || !usable(i)) break;
            std::vector<size_t> row;
            for (size_t j = 0; j < drawings.size(); j++)
                if (!gone[j] && usable(j) && same_bars(drawings[i].box, drawings[j].box, upright))
                    row.push_back(j);
            auto lead = [&](size_t k) { return upright ? drawings[row[k]].box.x0 : drawings[row[k]].box.y0; };
            std::sort(row.begin(), row.end(), [&](size_t a, size_t b) {
                return upright ? drawings[a].box.x0 < drawings[b].box.x0
                               : drawings[a].box.y0 < drawings[b].box.y0;
            });
            // Bars k and k + 1: a little white between, clear, at the pitch of the bars before.
            auto next_bar = [&](size_t k) {
                const rect& a = drawings[row[k]].box;
                const rect& b = drawings[row[k + 1]].box;
                const float white = upright ? b.x0 - a.x1 : b.y0 - a.y1;
                if (white <= 0 || white > kBarWhite * (upright ? a.width() : a.height())) return false;
                if (k > 0 && std::fabs(lead(k + 1) - 2 * lead(k) + lead(k - 1)) > kSameEdge) return false;
                const rect gap = upright ? rect{a.x1, std::max(a.y0, b.y0), b.x0, std::min(a.y1, b.y1)}
                                         : rect{std::max(a.x0, b.x0), a.y1, std::min(a.x1, b.x1), b.y0};
                return !gap.empty() && clear(gap, upright, row[k], row[k + 1]);
            };
            const auto at = size_t(std::find(row.begin(), row.end(), i) - row.begin());
            size_t first = at, last = at;
            while (first > 0 && next_bar(first - 1)) first--;
            while (last + 1 < row.size() && next_bar(last)) last++;
            if (last - first + 1 < kLeastBars) continue;
            // Bars all of one length are a row of boxes (swatches, panels).
            auto length = [&](size_t k) {
                return upright ? drawings[row[k]].box.height() : drawings[row[k]].box.width();
            };
            float shortest = length(first), longest = length(first);
            for (size_t k = first; k <= last; k++) {
                shortest = std::min(shortest, length(k));
                longest = std::max(longest, length(k));
            }
            if (longest - shortest <= kSameEdge) continue;
            for (size_t k = first; k <= last; k++)
                if (row[k] != i) {
                    take(i, row[k]);
                    gone[row[k]] = 1;
                }
        }
    }
    for (size_t k = drawings.size(); k-- > 0;)
        if (gone[k]) drawings.erase(drawings.begin() + long(k));
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < drawings.size() && !joined; i++) {
            if (!usable(i)) continue;
            for (size_t j = i + 1; j < drawings.size(); j++) {
                if (!usable(j)) continue;
                bool across = false;
                const rect gap = gap_between(drawings[i].box, drawings[j].box, across);
                if (gap.empty() || !clear(gap, across, i, j)) continue;
                take(i, j);
                drawings.erase(drawings.begin() + long(j));
                joined = true;
                break;
            }
        }
    }
}

std::vector<rect> reading_boxes(const std::vector<text_line>& lines, const std::vector<rect>& figures,
                                const std::vector<rect>& holders, const std::vector<rect>& charts) {
    std::vector<rect> boxes;
    for (const text_line& l : lines) boxes.push_back(l.box);
    constexpr size_t kMostFigures = 400;
    if (figures.size() > kMostFigures) return boxes;
    // A chart's labels (a drawing of many parts holding many short lines and
    // few long ones: its values at the ends of its bars, its legend, over a
    // title and a note) read row by row down the chart: each reaches to the drawing's
    // left edge, so that no white between them (the legend's column over the
    // longest bars) parts the chart into columns, whose labels would read
    // after the rest of it. Text in columns (a panel's) has more long lines.
    for (const rect& f : charts) {
        if (charts.size() > kMostFigures) break;
        if (f.width() < kLeastFigure || f.height() < kLeastFigure) continue;
        std::vector<size_t> labels;
        size_t long_lines = 0;
        for (size_t i = 0; i < lines.size(); i++) {
            const text_line& l = lines[i];
            if (!l.horizontal || l.glyphs.empty() || l.box.cx() <= f.x0 || l.box.cx() >= f.x1 ||
                l.box.cy() <= f.y0 || l.box.cy() >= f.y1)
                continue;
            if (l.box.width() <= kUnderLabelShare * f.width())
                labels.push_back(i);
            else
                long_lines++;
        }
        if (labels.size() < kChartLabels || labels.size() < kChartShare * long_lines) continue;
        for (size_t i : labels) boxes[i].x0 = std::min(boxes[i].x0, f.x0);
    }
    if (figures.empty()) return boxes;
    // The lines inside a drawing or over a picture: that one's labels.
    std::vector<char> held(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); i++) {
        const rect& r = lines[i].box;
        held[i] = std::any_of(holders.begin(), holders.end(), [&](const rect& f) {
            return r.cx() > f.x0 && r.cx() < f.x1 && r.cy() > f.y0 && r.cy() < f.y1;
        });
    }
    // A short line set from the edge of running text beside the figure (a
    // heading in the next column) is that column's, not a label: a
    // legend's lines are all short.
    auto column_line = [&](const text_line& l, const rect& f) {
        const float em = std::max(1.0f, l.size());
        return std::any_of(lines.begin(), lines.end(), [&](const text_line& o) {
            return &o != &l && o.horizontal && std::fabs(o.box.x0 - l.box.x0) <= kSameEdge &&
                   o.box.width() > kUnderLabelShare * f.width() &&
                   o.box.cy() > f.y0 - kColumnLineReach * em && o.box.cy() < f.y1 + kColumnLineReach * em;
        });
    };
    // Labels right of a figure (its legend) reach to it: the white between
    // them is no gutter between two columns. Only to the nearest figure:
    // a figure's value axis on its left stands beside it, not beside the
    // one across the gutter.
    for (size_t i = 0; i < lines.size(); i++) {
        const text_line& l = lines[i];
        if (!l.horizontal || l.glyphs.empty() || held[i]) continue;
        float nearest = kBesideLabelReach * std::max(1.0f, l.size());
        rect reach = l.box;
        for (const rect& f : figures) {
            if (f.width() < kLeastFigure || f.height() < kLeastFigure || l.box.cy() <= f.y0 ||
                l.box.cy() >= f.y1 || l.box.width() > kUnderLabelShare * f.width())
                continue;
            if (l.box.x0 >= f.x1 && l.box.x0 - f.x1 <= nearest && !column_line(l, f)) {
                nearest = l.box.x0 - f.x1;
                reach = l.box;
                reach.x0 = f.x1;
            }
            // (A label left of a figure, its value axis, reads with it
            // anyway; nearer to it, it is none of the one on its left.)
            if (l.box.x1 <= f.x0 && f.x0 - l.box.x1 <= nearest) {
                nearest = f.x0 - l.box.x1;
                reach = l.box;
            }
        }
        boxes[i] = reach;
    }
    for (const rect& f : figures) {
        if (f.width() < kLeastFigure || f.height() < kLeastFigure) continue;
        // The lines standing under the figure, within its sides.
        std::vector<size_t> under;
        for (size_t i = 0; i < lines.size(); i++) {
            const text_line& l = lines[i];
            const float em = std::max(1.0f, l.size());
            if (l.horizontal && !l.glyphs.empty() && l.box.cy() > f.y1 && l.box.x0 >= f.x0 - em &&
                l.box.x1 <= f.x1 + em)
                under.push_back(i);
        }
        std::sort(under.begin(), under.end(),
                  [&](size_t a, size_t b) { return lines[a].box.y0 < lines[b].box.y0; });
        float foot = f.y1;
        size_t rows = 0;
        for (size_t k = 0; k < under.size() && rows < kUnderLabelRows; rows++) {
            // The row: the lines that share the first one's height.
            const rect& first = lines[under[k]].box;
            size_t end = k;
            rect row = first;
            while (end < under.size()) {
                const rect& r = lines[under[end]].box;
                const float shared = std::min(r.y1, first.y1) - std::max(r.y0, first.y0);
                if (shared < 0.5f * std::min(r.height(), first.height())) break;
                row.add(r);
                end++;
            }
            if (row.y0 - foot > kUnderLabelReach * row.height()) break;
            bool labels = true;
            for (size_t j = k; j < end && labels; j++)
                labels = lines[under[j]].box.width() <= kUnderLabelShare * f.width() && !held[under[j]];
            if (!labels) break;
            // Its first piece reaches to its last: no white between two
            // labels parts the row (and none reaches past its text, which
            // would widen the column it stands in).
            size_t leftmost = under[k];
            for (size_t j = k; j < end; j++)
                if (lines[under[j]].box.x0 < lines[leftmost].box.x0) leftmost = under[j];
            boxes[leftmost].x1 = std::max(boxes[leftmost].x1, row.x1);
            foot = row.y1;
            k = end;
        }
    }
    return boxes;
}

}  // namespace reader
