// White stretches across a run of boxes, for the layout steps that cut a
// page at its gutters (reading order by columns, blocks side by side).
#pragma once

#include <vector>

#include "reader/layout.h"

namespace reader {

// A stretch [a, b] along the x axis, points.
struct interval {
    float a, b;
};

// The stretches inside [lo, hi] that none of `boxes[items]` cover, left to
// right.
std::vector<interval> free_intervals(const std::vector<rect>& boxes, const std::vector<int>& items, float lo,
                                     float hi);

// The stretches that both `p` and `q` hold.
std::vector<interval> intersect(const std::vector<interval>& p, const std::vector<interval>& q);

// The gutters among `free`: at least `min_width` wide, and standing more
// than `inset` inside [x0, x1], so that text lies on both sides.
std::vector<interval> gutters_in(const std::vector<interval>& free, float x0, float x1, float min_width,
                                 float inset);

}  // namespace reader
