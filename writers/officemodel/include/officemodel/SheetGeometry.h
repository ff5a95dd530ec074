// Where a worksheet's rows and columns stand on the page, in points, so that
// the workbook writers anchor a drawing at the sheet cell that lies where
// the drawing stands on the page (and both writers anchor it alike).
#pragma once

#include <cstdint>
#include <vector>

class CTable;

struct SheetGeometry {
    struct Band {
        double top;     // page y of the row's top
        double height;  // points
        int64_t row;    // 0-based sheet row
    };
    std::vector<Band> rows;       // in sheet order, of the page being written
    std::vector<double> columns;  // page x of each column's left edge, then the last right edge
    double defaultColumn = 48;    // the width of a column beyond the table
    double margin = 0;            // page x where a sheet without a table begins
    double above = 0;             // sheet y of the first band's row (the rows of earlier pages)

    // The cell (0-based) that holds the point and the offset in it, points.
    void Column(double x, int64_t* column, double* offset) const;
    void Row(double y, int64_t* row, double* offset) const;
    // The width of a sheet column and the height of a sheet row, points.
    double ColumnExtent(int64_t column) const;
    double RowExtent(int64_t row) const;
    // Sheet positions (points from the sheet's top left) of a page point.
    double SheetX(double x) const;
    double SheetY(double y) const;

    // The columns of the table's grid (page x positions, as its cells'
    // edges), or none without a table.
    void SetColumns(const CTable* table);
    // One band for each of the table's rows from sheet row firstRow, from
    // its first cell's top down; a row without a height of its own stands
    // at defaultHeight. The page y below the table.
    double AddTableRows(const CTable& table, int64_t firstRow, double defaultHeight);

    // A column's width in the sheet's measure, digits of its default font
    // (7 pixels at 96 to the inch), to the hundredth, for its width in
    // points.
    static double Characters(double points);
};
