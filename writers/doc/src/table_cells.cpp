// Table cells: the borders of each cell side from the table's ruling
// lines, and the row's shading and border colours.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "word_internal.h"

namespace wordbin {
namespace {

constexpr uint8_t kNoLine = 6, kDoubleLine = 3;
// A border's line types.
constexpr uint32_t kBrcSingle = 1, kBrcDouble = 3;

// The border line type of a ruling line's type: a dashed or dotted rule's
// type is its pen style's code (2 dots, 11 long dashes, 12 dash-dot, 13
// dash-dot-dot, 26 dashes), each with a line type of its own; drawn solid,
// the dotted rule between a term's courses and its totals read as one
// more ruled row.
uint32_t brc_type(uint8_t type) {
    switch (type) {
        case kDoubleLine:
            return kBrcDouble;
        case 2:
            return 6;
        case 11:
            return 7;
        case 12:
            return 8;
        case 13:
            return 9;
        case 26:
            return 22;
        default:
            return kBrcSingle;
    }
}
constexpr size_t kShadedCells = 22;  // cells one shading sprm reaches

// Whether a line lies on the edge from (x0, y0) to (x1, y1) (a horizontal or
// vertical side) and covers at least half of it.
bool covers(const RuleLine& l, int x0, int y0, int x1, int y1) {
    constexpr int kSlack = 1;  // points
    if (y0 == y1) {
        if (std::abs(l.y0 - y0) > kSlack || std::abs(l.y1 - y0) > kSlack) return false;
        const int from = std::max<int>(std::min(l.x0, l.x1), x0),
                  to = std::min<int>(std::max(l.x0, l.x1), x1);
        return 2 * (to - from) >= x1 - x0;
    }
    if (std::abs(l.x0 - x0) > kSlack || std::abs(l.x1 - x0) > kSlack) return false;
    const int from = std::max<int>(std::min(l.y0, l.y1), y0), to = std::min<int>(std::max(l.y0, l.y1), y1);
    return 2 * (to - from) >= y1 - y0;
}

// A line of the ruling line's width (eighths of a point, the nearest, at
// least a quarter point) and type, a double one for a double rule (each of
// its lines that wide), automatic colour index: the colour follows in its own
// sprm. Cut down to the eighth below, a rule of 0.95 point became 7/8 and
// every ruled row a little shorter than the other writers make it: a form of
// many rows stood points higher by its foot.
uint32_t brc_of(const RuleLine& l) {
    const int eighths = std::clamp(((l.width * 100 + l.hundredths) * 8 + 50) / 100, 2, 255);
    return static_cast<uint32_t>(eighths) | brc_type(l.type) << 8;
}

bool has_background(uint32_t rgb) { return (rgb & 0xFF000000) == 0 && rgb != 0xFFFFFF; }

void put_rgb(Bytes& b, uint32_t rgb) {
    put8(b, rgb >> 16);
    put8(b, rgb >> 8);
    put8(b, rgb);
}

}  // namespace

CellSides cell_sides(const std::vector<RuleLine>& lines, int top, int left, int bottom, int right) {
    CellSides s;
    const int edges[4][4] = {{left, top, right, top},
                             {left, top, left, bottom},
                             {left, bottom, right, bottom},
                             {right, top, right, bottom}};
    for (int side = 0; side < 4; ++side)
        for (const RuleLine& l : lines)
            if (l.type != kNoLine &&
                covers(l, edges[side][0], edges[side][1], edges[side][2], edges[side][3])) {
                s.brc[side] = brc_of(l);
                s.rgb[side] = l.rgb & 0xFFFFFF;
                s.lined[side] = true;
                break;
            }
    return s;
}

Bytes cell_colour_sprms(const SprmTemplate& row, const std::vector<uint32_t>& backgrounds,
                        const std::vector<CellSides>& sides) {
    Bytes b;
    const size_t n = std::min(backgrounds.size(), sides.size());
    // Each shading sprm reaches 22 cells, the first from cell 0, the next
    // from 22, the last from 44: a row's later cells (a month's days past
    // the 22nd in a tracker) were left unshaded.
    constexpr size_t kShadings[] = {row_entry::kShading, row_entry::kShading2, row_entry::kShading3};
    for (size_t part = 0; part < std::size(kShadings) && part * kShadedCells < n; ++part) {
        const auto first = backgrounds.begin() + static_cast<long>(part * kShadedCells);
        const size_t m = std::min(n - part * kShadedCells, kShadedCells);
        if (!std::any_of(first, first + static_cast<long>(m), has_background)) continue;
        row.put_opcode(b, kShadings[part]);
        put8(b, static_cast<uint32_t>(10 * m));
        for (size_t k = 0; k < m; ++k) {
            put32(b, 0xFF000000);  // automatic foreground
            if (has_background(first[static_cast<long>(k)])) {
                put_rgb(b, first[static_cast<long>(k)]);
                put8(b, 0);
            } else {
                put32(b, 0xFF000000);  // no background: what lies behind shows
            }
            put16(b, 0);  // clear: the background alone
        }
    }
    const bool coloured =
        std::any_of(sides.begin(), sides.begin() + static_cast<long>(n), [](const CellSides& s) {
            for (int side = 0; side < 4; ++side)
                if (s.lined[side] && s.rgb[side] != 0) return true;
            return false;
        });
    // One border of cell k: the sides (or diagonals) of `mask`, colour,
    // width in eighths of a point and line type.
    auto set_border = [&](size_t k, uint8_t mask, uint32_t rgb, uint32_t brc) {
        row.put_opcode(b, row_entry::kBorder);
        put8(b, 11);
        put8(b, static_cast<uint32_t>(k));
        put8(b, static_cast<uint32_t>(k + 1));
        put8(b, mask);
        put_rgb(b, rgb);
        put8(b, 0);
        put8(b, brc);       // width
        put8(b, brc >> 8);  // line type
        put16(b, 0);
    };
    // Each coloured side again with its colour: the cell's borders carry
    // only the automatic colour.
    constexpr uint8_t kSideBit[4] = {0x01, 0x02, 0x04, 0x08};  // top, left, bottom, right
    for (size_t k = 0; k < n && coloured; ++k)
        for (int side = 0; side < 4; ++side)
            if (sides[k].lined[side] && sides[k].rgb[side] != 0)
                set_border(k, kSideBit[side], sides[k].rgb[side], sides[k].brc[side]);
    // Diagonals: a single line across the cell, each way it is drawn.
    constexpr uint8_t kDownward = 0x10, kUpward = 0x20;
    for (size_t k = 0; k < n; ++k) {
        const CellSides& c = sides[k];
        if (c.diagonal == 0 || c.diagonal > 3) continue;
        const uint32_t brc = static_cast<uint32_t>(std::clamp(c.diagonal_width * 8, 2, 255)) | kBrcSingle
                                                                                                   << 8;
        if (c.diagonal & 1) set_border(k, kDownward, c.diagonal_rgb & 0xFFFFFF, brc);
        if (c.diagonal & 2) set_border(k, kUpward, c.diagonal_rgb & 0xFFFFFF, brc);
    }
    return b;
}

}  // namespace wordbin
