/*
 * Works out which grid row and column each cell of a table stands in, and how high the rows are.
 * The table's height bands may start with the space above the table, so RowCount and RowHeight
 * both leave that band out through LeadingBand. CellsByRow sizes its result by RowCount and sorts
 * the cells into it by their keys.
 */
#include "officemodel/TablePlaces.h"

#include <algorithm>

#include "officemodel/CCell.h"
#include "officemodel/CTable.h"

namespace {
// A cell's sort key holds its row above these bits and its left edge below.
constexpr int kRowKeyShift = 16;

long BandCount(const CTable& table) {
    if (table.rows == nullptr || *table.rows == nullptr) return 0;
    return table.wrapper.GetHandleSize(reinterpret_cast<char**>(table.rows)) /
           static_cast<long>(sizeof(RowHeightsInformation));
}

// 1 when the bands begin with the distance from the page's top to the
// first row, which is no row of the grid.
long LeadingBand(const CTable& table) {
    const CCell* first = table.cells.GetNumOfCells() > 0 ? table.cells.GetIndexCell(0) : nullptr;
    return first != nullptr && BandCount(table) > 0 && first->info.top > 0 &&
                   (*table.rows)[0].height == first->info.top
               ? 1
               : 0;
}
}  // namespace

namespace table_places {

std::vector<std::vector<Place>> CellsByRow(const CTable& table) {
    std::vector<std::vector<Place>> rows(static_cast<size_t>(RowCount(table)));
    const unsigned cells = table.cells.GetNumOfCells();
    const CCell* first = cells > 0 ? table.cells.GetIndexCell(0) : nullptr;
    if (first == nullptr || rows.empty()) return rows;
    const int64_t firstRowKey = first->info.sortKey >> kRowKeyShift;
    for (unsigned i = 0; i < cells; ++i) {
        CCell* cell = table.cells.GetIndexCell(i);
        if (cell == nullptr) continue;
        // Rows count from the first cell's row. Keys outside the range go to the nearest end row,
        // so no cell is dropped for its key.
        const int64_t row = std::clamp<int64_t>((cell->info.sortKey >> kRowKeyShift) - firstRowKey, 0,
                                                static_cast<int64_t>(rows.size()) - 1);
        // A stored column counts from 1. Without one the cell's left edge is looked up in the
        // grid, and -1 remains if no value equals it.
        long column = cell->info.column > 0 ? static_cast<long>(cell->info.column) - 1 : -1;
        for (long j = 0; column < 0 && j < table.GridCount(); ++j)
            if (table.GridValue(j) == cell->info.left) column = j;
        rows[static_cast<size_t>(row)].push_back({column, cell});
    }
    return rows;
}

long RowCount(const CTable& table) {
    // The leading band counts against the smaller number: 5 rows and 5 bands, one of them leading,
    // give 4.
    const long rows = std::min<long>(table.numberOfRows, BandCount(table)) - LeadingBand(table);
    return std::max<long>(rows, 0);
}

int16_t RowHeight(const CTable& table, long r) {
    const long bands = BandCount(table);
    const long shift = LeadingBand(table);
    return r >= 0 && r + shift < bands ? std::max<int16_t>((*table.rows)[r + shift].height, 0) : 0;
}

}  // namespace table_places
