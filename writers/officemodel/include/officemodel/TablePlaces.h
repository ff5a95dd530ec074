// Where a table's cells stand in its grid, for the writers that lay the
// cells out in rows and columns of their own (the workbook writers): each
// cell at its own row (from its place in the model's order) and column
// (from its left edge), so that a row lacking a cell never takes the next
// row's cells; and each grid row's own height.
#pragma once

#include <cstdint>
#include <vector>

class CCell;
class CTable;

namespace table_places {

struct Place {
    long column;  // 0-based grid column; -1 when the left edge is no grid edge
    CCell* cell;
};

// One list per grid row (RowCount of them), its cells left to right.
std::vector<std::vector<Place>> CellsByRow(const CTable& table);
// The rows of the table's grid: the model's row bands but for the one
// above the first row (table.numberOfRows counts that one too).
long RowCount(const CTable& table);
// The height of grid row r in points; 0 when the model gives none. The
// model's row bands begin with the distance from the page's top to the
// first row, so each row's own height is the band after it.
int16_t RowHeight(const CTable& table, long r);

}  // namespace table_places
