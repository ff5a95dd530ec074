// The grounds of table cells that stand over a drawing laid behind the text.
#include <algorithm>
#include <vector>

#include "blocks.h"
#include "wordprep/wordprep.h"

namespace wordprep {
namespace {

// An object of the main text itself, not of a table cell.
bool in_main_text(const unsigned char* object) {
    if (tv::read_u32_le(object + c_block::kAreaTypeOff) != c_area::kMainText) return false;
    const unsigned char* cell = object + c_object::kCellNoOff;
    return std::all_of(cell, cell + 8, [](unsigned char b) { return b == 0; });
}

}  // namespace
}  // namespace wordprep

std::vector<cell_ground> cell_grounds_over(host_sel::callback_t cb, c_cofifdata* document, uint32_t location,
                                           double top, double left, double bottom, double right) {
    using namespace wordprep;
    std::vector<cell_ground> grounds;
    if (document == nullptr || top >= bottom || left >= right) return grounds;
    c_object** object_handle = nullptr;
    document->get_object(&object_handle);
    auto objects = reinterpret_cast<char**>(object_handle);
    const long count = record_count(cb, objects, c_object::kRecordSize);
    // The page is told by the page breaks of the main text before a place.
    std::vector<uint32_t> breaks;
    for (long i = 0; i < count; ++i) {
        const unsigned char* o = bytes_of(objects) + i * c_object::kRecordSize;
        if (in_main_text(o) && tv::read_i16_le(o + c_object::kTypeOff) == c_object::kPageBreak)
            breaks.push_back(tv::read_u32_le(o + c_object::kLocationOff));
    }
    std::sort(breaks.begin(), breaks.end());
    const auto page_of = [&](uint32_t at) {
        return std::lower_bound(breaks.begin(), breaks.end(), at) - breaks.begin();
    };
    const long page = page_of(location);
    c_table** table_handle = nullptr;
    document->get_table(&table_handle);
    auto tables = reinterpret_cast<char**>(table_handle);
    const long table_count = record_count(cb, tables, c_table::kRecordSize);
    for (long i = 0; i < count; ++i) {
        const unsigned char* o = bytes_of(objects) + i * c_object::kRecordSize;
        if (!in_main_text(o) || tv::read_i16_le(o + c_object::kTypeOff) != c_object::kTable ||
            page_of(tv::read_u32_le(o + c_object::kLocationOff)) != page)
            continue;
        const uint32_t number = tv::read_u32_le(o + c_object::kTableNoOff);
        for (long t = 0; t < table_count; ++t) {
            const unsigned char* table = bytes_of(tables) + t * c_table::kRecordSize;
            if (tv::read_u32_le(table + c_table::kTableNoOff) != number) continue;
            char** cells = iterator_records(slot(table, c_table::kCellInfoOff));
            for (long c = 0, n = record_count(cb, cells, c_cellinfo::kRecordSize); c < n; ++c) {
                const unsigned char* cell = bytes_of(cells) + c * c_cellinfo::kRecordSize;
                const uint32_t rgb = tv::read_u32_le(cell + c_cellinfo::kBackRgbOff);
                if ((rgb & 0xFF000000) != 0 || rgb == 0xFFFFFF) continue;  // no ground of its own
                const double cell_top = tv::read_i16_le(cell + c_cellinfo::kTopOff),
                             cell_left = tv::read_i16_le(cell + c_cellinfo::kLeftOff),
                             cell_bottom = tv::read_i16_le(cell + c_cellinfo::kBottomOff),
                             cell_right = tv::read_i16_le(cell + c_cellinfo::kRightOff);
                cell_ground g{std::max(top, cell_top), std::max(left, cell_left),
                              std::min(bottom, cell_bottom), std::min(right, cell_right), rgb};
                // A box over a small share of the cell (a rule drawn across
                // it) hides little of its ground, and covered it would hide.
                if (g.top < g.bottom && g.left < g.right &&
                    2 * (g.bottom - g.top) * (g.right - g.left) >=
                        (cell_bottom - cell_top) * (cell_right - cell_left))
                    grounds.push_back(g);
            }
            break;
        }
    }
    // Neighbours of one ground in a row stand as one: readers smoothing
    // the edges of each let a seam show between them.
    std::sort(grounds.begin(), grounds.end(), [](const cell_ground& a, const cell_ground& b) {
        return a.top != b.top         ? a.top < b.top
               : a.bottom != b.bottom ? a.bottom < b.bottom
               : a.rgb != b.rgb       ? a.rgb < b.rgb
                                      : a.left < b.left;
    });
    std::vector<cell_ground> joined;
    for (const cell_ground& g : grounds) {
        cell_ground* last = joined.empty() ? nullptr : &joined.back();
        if (last != nullptr && last->top == g.top && last->bottom == g.bottom && last->rgb == g.rgb &&
            g.left <= last->right)
            last->right = std::max(last->right, g.right);
        else
            joined.push_back(g);
    }
    return joined;
}
