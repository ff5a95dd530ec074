/*
 * Translates positions on a page into sheet columns and rows, and back into distances on the
 * sheet. SetColumns replaces the column edges, while AddTableRows appends row bands, so tables
 * must be added from top to bottom with rising row numbers. Column and Row find the cell and the
 * offset in it; SheetX and SheetY add up the extents before that cell.
 */
#include "officemodel/SheetGeometry.h"

#include <algorithm>
#include <cmath>

#include "officemodel/CCell.h"
#include "officemodel/CTable.h"
#include "officemodel/TablePlaces.h"

void SheetGeometry::Column(double x, int64_t* column, double* offset) const {
    *column = 0;
    *offset = 0;
    if (columns.empty()) {
        // A sheet without a table: columns of the default width from the
        // page's left margin, where the sheet's printed page begins too.
        if (!(x > margin)) return;
        *column = static_cast<int64_t>((x - margin) / defaultColumn);
        *offset = x - margin - static_cast<double>(*column) * defaultColumn;
        return;
    }
    if (!(x > columns.front())) return;
    for (size_t i = 1; i < columns.size(); ++i)
        if (x < columns[i]) {
            *column = static_cast<int64_t>(i) - 1;
            *offset = x - columns[i - 1];
            return;
        }
    // Right of the table: the columns of the default width beyond it.
    const double beyond = x - columns.back();
    // With four edges ending at 300 and a default width of 50, x = 420 lies 120 beyond: two whole
    // columns more, so column 5 with offset 20.
    const auto extra = static_cast<int64_t>(beyond / defaultColumn);
    *column = static_cast<int64_t>(columns.size()) - 1 + extra;
    *offset = beyond - static_cast<double>(extra) * defaultColumn;
}

// A position above the first band gives that band's row with offset 0. One in a gap or below the
// last band stays at the bottom of the band before it.
void SheetGeometry::Row(double y, int64_t* row, double* offset) const {
    *row = rows.empty() ? 0 : rows.front().row;
    *offset = 0;
    for (const Band& band : rows) {
        if (y < band.top) break;
        *row = band.row;
        *offset = std::min(y - band.top, band.height);
    }
}

double SheetGeometry::ColumnExtent(int64_t column) const {
    const auto c = static_cast<size_t>(std::max<int64_t>(column, 0));
    // The last edge opens no column of its own, so from there on the default width holds, as in
    // Column.
    return c + 1 < columns.size() ? columns[c + 1] - columns[c] : defaultColumn;
}

double SheetGeometry::RowExtent(int64_t row) const {
    for (const Band& band : rows)
        if (band.row == row) return band.height;
    return 0;
}

double SheetGeometry::SheetX(double x) const {
    int64_t column = 0;
    double offset = 0;
    Column(x, &column, &offset);
    double left = 0;
    for (int64_t i = 0; i < column; ++i) left += ColumnExtent(i);
    return left + offset;
}

// Adds only band heights to the space above, so gaps between tables on the page drop out.
double SheetGeometry::SheetY(double y) const {
    int64_t row = 0;
    double offset = 0;
    Row(y, &row, &offset);
    double top = above;
    for (const Band& band : rows) {
        if (band.row >= row) break;
        top += band.height;
    }
    return top + offset;
}

void SheetGeometry::SetColumns(const CTable* table) {
    columns.clear();
    // One more edge than there are columns is taken at most, and extra grid values are ignored.
    if (table != nullptr)
        for (long i = 0; i < table->GridCount() && i <= std::max<long>(table->numberOfColumns, 1); ++i)
            columns.push_back(static_cast<double>(table->GridValue(i)));
}

double SheetGeometry::Characters(double points) {
    // Rounds to hundredths: 72 points give 13.714, hence 13.71. Negative widths become 0.
    return std::max(0.0, std::trunc(points * 4.0 / 3.0 / 7.0 * 100.0 + 0.5) / 100.0);
}

// Returns the bottom of the last row added. The bands start at the first cell's top, or at the
// frame's when there are no cells, and rows without a height get the default.
double SheetGeometry::AddTableRows(const CTable& table, int64_t firstRow, double defaultHeight) {
    const CCell* first = table.cells.GetNumOfCells() > 0 ? table.cells.GetIndexCell(0) : nullptr;
    double top = first != nullptr ? first->info.top : table.properties.frame.v;
    for (long r = 0, count = table_places::RowCount(table); r < count; ++r) {
        const int16_t own = table_places::RowHeight(table, r);
        const double height = own > 0 ? own : defaultHeight;
        rows.push_back({top, height, firstRow + r});
        top += height;
    }
    return top;
}
