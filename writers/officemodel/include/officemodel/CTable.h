// Tables of the model: one per table placeholder of the delivered document,
// with their properties, column grid, row bands and cells.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/mac_types.h"
#include "frame/table_records.h"
#include "officemodel/ModelLists.h"

class c_cofifdata;
class c_object;
class c_table;
struct AnnotationData;

// One row band: its height (points) and the flags of its last cell record.
struct RowHeightsInformation {
    int16_t height;
    int16_t flags;
};
static_assert(sizeof(RowHeightsInformation) == 4);

// Table-level properties copied from the table's frame record.
class CTableProperties {
  public:
    void SetTableProperties(c_tableobject* frame);
    long DisposeTableProperties() { return 0; }

    tablefixframe frame;
    int16_t numberOfCells;
    int16_t numberOfBorders;
    uint8_t growable;
};
static_assert(std::is_trivially_copyable_v<CTableProperties>);

// Option bits that decide the column grid of a table.
namespace table_option {
constexpr uint32_t kSpreadsheet = 0x40000000;  // word 0
constexpr uint32_t kOwnGridA = 0x10;           // word 2
constexpr uint32_t kOwnGridB = 0x400000;       // word 2
constexpr uint32_t kNumberFormats = 0x20000;   // word 2
}  // namespace table_option

class CTable {
  public:
    // Binds, empties the cells, clears the properties and flags (cell-graphics
    // flag 1) and makes the grid and the row list as empty handles.
    long InitializeTable(CWrapper wrapper);
    // Table-level build steps for a given table record on an initialised
    // table (no grid copy, no text offset). 0 or a host error.
    long SetTableInformation(c_table* table, c_cofifdata* cofif, c_object** objects, long objectIndex,
                             void* options, AnnotationData* pool, unsigned int* tableCounter);
    void SetNumberOfRowsInTable();
    void SetNumberOfColumnsInTable();
    // Frees the row list, the grid, the cells and the cell handle.
    long DisposeTable();

    long GridCount() const;
    long GridValue(long i) const;

    long** grid;  // ascending x coordinates; n values delimit n - 1 columns
    CTableProperties properties;
    CCellList cells;
    CWrapper wrapper;
    uint32_t reserved;
    uint32_t textOffset;  // of the table's placeholder
    RowHeightsInformation** rows;
    int16_t numberOfRows;
    int16_t numberOfColumns;
    uint8_t floating;
    uint8_t equalBorders;
    uint8_t cellGraphics;  // cleared for tables none of whose cells holds a graphic

  private:
    long Build(c_table* table, c_cofifdata* cofif, c_object** objects, long objectIndex, void* options,
               AnnotationData* pool, unsigned int* tableCounter, bool sharedGrid);
    friend class CTableList;
};
static_assert(std::is_trivially_copyable_v<CTable>);
