// Where a page rectangle stands on a sheet: the table's columns and rows
// placed as the XLSX writer places them, and a shape's client anchor on
// that grid.
#pragma once

#include <array>
#include <cstdint>

#include "officemodel/SheetGeometry.h"

class CTable;

namespace xls {

// The table's columns and rows on the page, its first row at sheet row
// baseRow; past its last column the sheet's default columns.
SheetGeometry TableGeometry(const CTable& table, uint32_t baseRow);

// The client anchor of a page rectangle: column, x offset in 1/1024 of its
// width, row, y offset in 1/256 of its height, of the top-left and the
// bottom-right corner. A column or row without extent anchors at its start.
std::array<uint16_t, 8> Anchor(const SheetGeometry& geometry, double top, double left, double bottom,
                               double right);

}  // namespace xls
