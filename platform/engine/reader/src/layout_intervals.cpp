// White stretches across a run of boxes.
#include "layout_intervals.h"

#include <algorithm>

namespace reader {

// Sweeps a cursor rightward over the boxes' x extents, sorted by left edge, and emits the white it
// jumps over; intersect and gutters_in then narrow such lists. Each item must be a valid index
// into `boxes`.
std::vector<interval> free_intervals(const std::vector<rect>& boxes, const std::vector<int>& items, float lo,
                                     float hi) {
    std::vector<interval> covered;
    for (int i : items) covered.push_back({boxes[size_t(i)].x0, boxes[size_t(i)].x1});
    std::sort(covered.begin(), covered.end(), [](const interval& l, const interval& r) { return l.a < r.a; });
    std::vector<interval> free;
    float at = lo;
    for (const interval& c : covered) {
        if (c.a > at) free.push_back({at, std::min(c.a, hi)});
        // The max keeps a nested box from pulling the cursor back: over [0, 100], boxes [10, 40],
        // [20, 30], [60, 120] leave [0, 10] and [40, 60].
        at = std::max(at, c.b);
        if (at >= hi) break;
    }
    if (at < hi) free.push_back({at, hi});
    return free;
}

std::vector<interval> intersect(const std::vector<interval>& p, const std::vector<interval>& q) {
    std::vector<interval> out;
    for (const interval& x : p)
        for (const interval& y : q) {
            float a = std::max(x.a, y.a), b = std::min(x.b, y.b);
            // Stretches that merely touch yield nothing, so no zero-width interval comes out.
            if (b > a) out.push_back({a, b});
        }
    return out;
}

std::vector<interval> gutters_in(const std::vector<interval>& free, float x0, float x1, float min_width,
                                 float inset) {
    std::vector<interval> out;
    for (const interval& f : free)
        if (f.b - f.a >= min_width && f.a > x0 + inset && f.b < x1 - inset) out.push_back(f);
    return out;
}

}  // namespace reader
