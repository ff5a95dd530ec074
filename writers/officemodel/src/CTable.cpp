// Tables of the model: building one table from its cofif record (properties,
// borders, cells, row bands, column grid), the table list and disposal.
#include "officemodel/CTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CellTextReader.h"
#include "CofifAccess.h"
#include "frame/cofif.h"
#include "officemodel/CBorder.h"
#include "officemodel/CCell.h"
#include "officemodel/CCommonUtilities.h"

namespace {

// One row's step in a cell's sort key. The low 16 bits stay free for the left edge, so keys order
// by row first and then from left to right: left 72 in the third row gives 0x20000 | 72 = 0x20048.
constexpr int64_t kRowKeyStep = 0x10000;

// Replaces the contents of a host handle of 64-bit values.
long StoreValues(const CWrapper& w, long**& handle, const std::vector<long>& values) {
    // An existing handle is resized in place, so other holders of it see the new values. A null
    // one is replaced through the reference, which reaches just the variable the caller passed.
    long size = static_cast<long>(values.size() * sizeof(long));
    long err;
    if (handle == nullptr) {
        char** h = nullptr;
        err = w.NewHandle(&h, size);
        if (err != 0) return err;
        handle = reinterpret_cast<long**>(h);
    } else {
        err = w.SetHandleSize(reinterpret_cast<char**>(handle), &size);
        if (err != 0) return err;
    }
    if (!values.empty()) std::memcpy(*handle, values.data(), static_cast<size_t>(size));
    return 0;
}

std::vector<long> LoadValues(const CWrapper& w, long** handle) {
    std::vector<long> values;
    if (handle == nullptr || *handle == nullptr) return values;
    // Works on a copy, so callers may edit the values freely and write them back with StoreValues.
    // Bytes that do not fill a whole value are ignored, and a null handle reads as an empty list.
    long n = w.GetHandleSize(reinterpret_cast<char**>(handle)) / static_cast<long>(sizeof(long));
    values.assign(*handle, *handle + n);
    return values;
}

bool SharedGridWanted(void* options) {
    uint32_t w0 = cellfmt::OptionWord(options, 0);
    uint32_t w2 = cellfmt::OptionWord(options, 2);
    return (w0 & table_option::kSpreadsheet) && !(w2 & table_option::kOwnGridA) &&
           !(w2 & table_option::kOwnGridB);
}

c_object* ObjectRecord(c_object** objects, long index) {
    if (objects == nullptr || *objects == nullptr || index < 0) return nullptr;
    long size = cofif_access::HandleSize(objects);
    // The whole record must lie inside the block: index 2 needs room for three records. The result
    // points into the handle's block and owns nothing.
    if ((index + 1) * static_cast<long>(c_object::kRecordSize) > size) return nullptr;
    return reinterpret_cast<c_object*>(reinterpret_cast<char*>(*objects) + index * c_object::kRecordSize);
}

}  // namespace

void CTableProperties::SetTableProperties(c_tableobject* frameRecord) {
    frameRecord->gettablefixframe(&frame);
    numberOfCells = frameRecord->getcells_in_table();
    numberOfBorders = frameRecord->getborders_in_table();
    growable = frameRecord->gettable_growable();
}

long CTable::InitializeTable(CWrapper w) {
    wrapper = w;
    cells.InitializeCellList(w);
    std::memset(static_cast<void*>(&properties), 0, sizeof(properties));
    grid = nullptr;
    rows = nullptr;
    reserved = 0;
    textOffset = 0;
    numberOfRows = 0;
    numberOfColumns = -1;
    floating = 0;
    equalBorders = 0;
    cellGraphics = 1;
    char** h = nullptr;
    // Both handles start out empty but allocated, because SetCellList receives them by value and
    // resizes them; a handle created there would never reach these members. If either allocation
    // fails, ProcessTableFromCofif disposes of the table.
    long err = w.NewHandle(&h, 0);
    if (err != 0) return err;
    grid = reinterpret_cast<long**>(h);
    h = nullptr;
    err = w.NewHandle(&h, 0);
    if (err != 0) return err;
    rows = reinterpret_cast<RowHeightsInformation**>(h);
    return 0;
}

long CTable::GridCount() const {
    return grid == nullptr
               ? 0
               : wrapper.GetHandleSize(reinterpret_cast<char**>(grid)) / static_cast<long>(sizeof(long));
}

long CTable::GridValue(long i) const { return i >= 0 && i < GridCount() ? (*grid)[i] : 0; }

void CTable::SetNumberOfRowsInTable() {
    // Counts 4 bytes per row band, while SetCellList sizes the handle with
    // sizeof(RowHeightsInformation), so the two must stay equal. Large counts stop at INT16_MAX
    // instead of wrapping.
    long n = rows == nullptr ? 0 : wrapper.GetHandleSize(reinterpret_cast<char**>(rows)) / 4;
    numberOfRows = static_cast<int16_t>(std::min<long>(n, INT16_MAX));
}

void CTable::SetNumberOfColumnsInTable() {
    // The grid holds column edges, one more than there are columns: 0, 100, 250 make two. An empty
    // grid gives -1, the same value InitializeTable sets.
    numberOfColumns = static_cast<int16_t>(std::min<long>(GridCount() - 1, INT16_MAX));
}

long CTable::DisposeTable() {
    // Each member is cleared once its handle is gone, so after an error the members still show
    // what remains to be released. The cells go last and are not reached if an earlier step fails.
    char** h = reinterpret_cast<char**>(rows);
    long err = wrapper.DisposeHandle(&h);
    if (err != 0) return err;
    rows = nullptr;
    h = reinterpret_cast<char**>(grid);
    err = wrapper.DisposeHandle(&h);
    if (err != 0) return err;
    grid = nullptr;
    return cells.DisposeCellList();
}

long CTable::SetTableInformation(c_table* table, c_cofifdata* cofif, c_object** objects, long objectIndex,
                                 void* options, AnnotationData* pool, unsigned int* tableCounter) {
    return Build(table, cofif, objects, objectIndex, options, pool, tableCounter, false);
}

long CTable::Build(c_table* table, c_cofifdata* cofif, c_object** objects, long objectIndex, void* options,
                   AnnotationData* pool, unsigned int* tableCounter, bool sharedGrid) {
    c_object* placeholder = ObjectRecord(objects, objectIndex);
    floating = placeholder != nullptr ? placeholder->get_floating() : 0;

    Rect tableRect{0, 0, 0, 0};
    c_tableobject** frame = nullptr;
    table->get_table_info(&frame);
    if (frame != nullptr && *frame != nullptr) {
        (*frame)->get_nth_record(1);
        // The frame's size becomes a rectangle at the origin. Its right edge later closes the
        // column grid, and the counts read here limit the borders and cells taken below.
        properties.SetTableProperties(*frame);
        tableRect.bottom = properties.frame.height;
        tableRect.right = properties.frame.width;
    }

    c_cellinfo** cellInfo = nullptr;
    c_area** areas = nullptr;
    table->get_cell_info(&cellInfo);
    table->get_cellareainfo(&areas);
    CBorderList borders;
    borders.InitializeBorderList(wrapper);
    c_borderinfo** borderInfo = nullptr;
    table->get_border_info(&borderInfo);
    long err = 0;
    if (borderInfo != nullptr && *borderInfo != nullptr) {
        // Never more lines than the records hold.
        long records = (*borderInfo)->gethandlesize() / std::max<long>(1, (*borderInfo)->get_rec_size());
        long count = std::min<long>(properties.numberOfBorders, records);
        err = borders.SetBorderInformation(borderInfo, count);
        if (err == 0 && count > 0)
            equalBorders = static_cast<uint8_t>(CBorderList::CheckEqualBorderAttributes(*borderInfo, count));
    }
    if (err == 0 && cellInfo != nullptr && *cellInfo != nullptr && areas != nullptr && *areas != nullptr) {
        // The borders are handed to each cell while it is built, so the list must be filled before
        // this call and stay alive until it returns.
        err = cells.SetCellList(cofif, cellInfo, areas, objects, objectIndex, properties.numberOfCells,
                                options, borders, tableRect, grid, rows, pool, tableCounter, sharedGrid);
    }
    // The counts come from the finished grid and rows handles, so they can be taken only after the
    // cells are built.
    SetNumberOfColumnsInTable();
    SetNumberOfRowsInTable();
    // The border list is local to the build and is released on failure too. An earlier error takes
    // precedence over one from the release.
    long released = borders.DisposeBorderList();
    return err != 0 ? err : released;
}

long CTableList::ProcessTableFromCofif(c_cofifdata* cofif, c_object** objects, long objectIndex,
                                       void* options, unsigned int textOffset, AnnotationData* pool,
                                       unsigned int* tableCounter) {
    if (cofif == nullptr) return 0;
    bool shared = SharedGridWanted(options);
    c_table** tables = nullptr;
    cofif->get_table(&tables);
    if (tables == nullptr || *tables == nullptr) return 0;
    c_object* placeholder = ObjectRecord(objects, objectIndex);
    if (placeholder == nullptr) return 0;
    // The object record is viewed as a c_table just to read its number, which relies on both
    // record types keeping it where get_table_no looks. The first table with the same number is
    // taken; with no match nothing is appended and 0 is returned.
    unsigned int number = reinterpret_cast<c_table*>(placeholder)->get_table_no();
    long count = cofif_access::HandleSize(tables) / static_cast<long>(c_table::kRecordSize);
    c_table* record = nullptr;
    for (long i = 0; i < count && record == nullptr; ++i) {
        c_table* t = reinterpret_cast<c_table*>(reinterpret_cast<char*>(*tables) + i * c_table::kRecordSize);
        if (t->get_table_no() == number) record = t;
    }
    if (record == nullptr) return 0;

    CWrapper w = m_list.Wrapper();
    CTable table;
    long err = table.InitializeTable(w);
    // A list that carries no common grid (tables nested in cells) builds its own.
    bool sharedGrid =
        shared && m_sharedGrid != nullptr && *m_sharedGrid != nullptr &&
        w.GetHandleSize(reinterpret_cast<char**>(m_sharedGrid)) >= static_cast<long>(sizeof(long));
    // The table gets its own copy of the common grid, since SetCellList cuts the grid at this
    // table's right edge and must not shorten it for the others.
    if (err == 0 && sharedGrid) err = StoreValues(w, table.grid, LoadValues(w, m_sharedGrid));
    if (err == 0)
        err = table.Build(record, cofif, objects, objectIndex, options, pool, tableCounter, sharedGrid);
    if (err == 0) {
        table.textOffset = textOffset;
        // After a successful append the handles belong to the list's table and are freed by
        // DisposeTableList, so the local one is disposed of on errors alone.
        err = m_list.Append(&table);
    }
    if (err != 0) table.DisposeTable();  // a table that fails to build is dropped
    return err;
}

long CTableList::DisposeTableList() {
    // The tables live in the list's storage, so their handles go first. An error stops the loop
    // and keeps that storage, and with it the tables not yet released.
    for (unsigned i = 0; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposeTable();
        if (err != 0) return err;
    }
    return m_list.FreeHandle();
}

long CCellList::SetCellList(c_cofifdata* cofif, c_cellinfo** cellInfo, c_area** areas, c_object** objects,
                            long objectIndex, short cellCount, void* options, const CBorderList& borders,
                            Rect tableRect, long** grid, RowHeightsInformation** rows, AnnotationData* pool,
                            unsigned int* tableCounter, bool sharedGrid) {
    // Reads cell and area records in step, building row bands and column edges as it goes, then
    // fixes the grid and lets UpdateCellList derive the merges. Cells are expected row by row, as
    // a band is closed when the top edge moves down. Both grid and rows must be allocated handles
    // on entry.
    const CWrapper& w = m_list.Wrapper();
    c_cellinfo* iterator = *cellInfo;
    // Never more cells than the cell records and the cell areas hold.
    long cellRecords = iterator->gethandlesize() / std::max<long>(1, iterator->get_rec_size());
    long areaRecords = cofif_access::HandleSize(areas) / static_cast<long>(c_area::kRecordSize);
    long n = std::min<long>({std::max<long>(0, cellCount), cellRecords, areaRecords});

    // The iterator is a raw pointer taken from the handle, and building cells allocates. The loop
    // leaves by break rather than return so that the unlock below is reached on errors too.
    iterator->lockhandle();
    iterator->get_nth_record(1);
    std::vector<RowHeightsInformation> bands;
    std::vector<long> ownGrid;
    int16_t previousTop = 0;
    int16_t lastFlags = 0;
    int16_t lastTop = 0, lastBottom = 0;
    bool anyCell = false;
    long err = 0;
    for (long k = 0; k < n && err == 0; ++k) {
        CCell cell;
        cell.InitializeCell(w);
        c_area* area = reinterpret_cast<c_area*>(reinterpret_cast<char*>(*areas) + k * c_area::kRecordSize);
        err = cell.SetCellAndAreaInformation(cofif, iterator, area, objects, objectIndex, options, borders,
                                             pool);
        if (err != 0) {
            cell.DisposeCell();
            break;
        }
        int16_t top = cell.info.top;
        // A lower top edge closes the row above: its height is the distance between the two tops
        // and its flags are those of its last cell. If the first cell starts at 10, a leading band
        // of height 10 results, and UpdateCellList likewise puts that cell in row 2.
        if (top > previousTop) {
            int16_t height = static_cast<int16_t>(top - previousTop);
            if (height <= 0) height = static_cast<int16_t>(cell.info.bottom - cell.info.top);
            bands.push_back(RowHeightsInformation{height, lastFlags});
            previousTop = top;
            for (unsigned i = 0; i < m_list.Count(); ++i) {
                CCell* earlier = m_list.At(i);
                // An earlier cell that reaches below the new top spans one more row. With tops 0,
                // 20 and 40, a cell from 0 to 60 is raised twice and so covers three rows. The new
                // cell is not in the list yet and is not counted.
                if (earlier->info.bottom > top) earlier->info.verticalMerge += 1;
            }
        }
        if (!sharedGrid && std::find(ownGrid.begin(), ownGrid.end(), cell.info.left) == ownGrid.end())
            ownGrid.push_back(cell.info.left);
        err = m_list.Append(&cell);
        if (err != 0) {
            cell.DisposeCell();
            break;
        }
        anyCell = true;
        lastTop = cell.info.top;
        lastBottom = cell.info.bottom;
        lastFlags = iterator->get_cell_flags();
        // Not advanced past the last cell, because the closing flags are read from the record the
        // iterator still stands on.
        if (k + 1 < n) iterator->increment_rec_ptr();
    }
    int16_t closingFlags = cellRecords > 0 ? iterator->get_cell_flags() : 0;
    iterator->unlockhandle();
    if (err != 0) return err;

    // The last row has no following top, so its height is that of the last cell. Tops 0, 20, 50
    // with a final bottom of 90 give bands 20, 30, 40. A table without cells still gets one band,
    // of height 0.
    bands.push_back(
        RowHeightsInformation{static_cast<int16_t>(anyCell ? lastBottom - lastTop : 0), closingFlags});
    long size = static_cast<long>(bands.size() * sizeof(RowHeightsInformation));
    err = w.SetHandleSize(reinterpret_cast<char**>(rows), &size);
    if (err != 0) return err;
    std::memcpy(*rows, bands.data(), static_cast<size_t>(size));

    long right = tableRect.right;
    if (!sharedGrid) {
        if (!ownGrid.empty()) {
            // Just left edges were collected, so the table's right edge is added to close the last
            // column. Lefts 0 and 100 with right 300 give two columns. The sort matters because
            // UpdateCellList counts spans by walking along the grid.
            if (std::find(ownGrid.begin(), ownGrid.end(), right) == ownGrid.end()) ownGrid.push_back(right);
            CCommonUtilities::SortLongHandleAscending(ownGrid.data(), static_cast<long>(ownGrid.size()));
            err = StoreValues(w, grid, ownGrid);
        }
    } else {
        // The common grid ends at this table's right edge; when the edge is
        // not among its values, the values beyond it give way to the edge.
        std::vector<long> values = LoadValues(w, grid);
        auto at = std::find(values.begin(), values.end(), right);
        // With 0, 100, 250, 400, a right edge of 250 leaves 0, 100, 250, and one of 300 leaves 0,
        // 100, 250, 300.
        if (at != values.end()) {
            values.erase(at + 1, values.end());
        } else {
            values.erase(std::remove_if(values.begin(), values.end(), [&](long v) { return v >= right; }),
                         values.end());
            values.push_back(right);
        }
        err = StoreValues(w, grid, values);
    }
    if (err != 0) return err;
    // Has to follow the grid's final form and the full merge counts, because both go into each
    // cell's row, column and span.
    err = UpdateCellList(grid);
    if (err != 0) return err;

    uint32_t w0 = cellfmt::OptionWord(options, 0);
    uint32_t w2 = cellfmt::OptionWord(options, 2);
    if ((w0 & table_option::kSpreadsheet) && (w2 & table_option::kNumberFormats))
        err = PrepareNumberFormat(options, tableCounter);
    return err;
}

long CCellList::UpdateCellList(long** grid) {
    const CWrapper& w = m_list.Wrapper();
    // Turns the raw merge counts into row, column and span, then adds a placeholder cell for each
    // further row that a tall cell covers. On entry verticalMerge holds a number of extra rows; on
    // return it holds a vertical_merge state, so a second run over the same list would misread it.
    std::vector<long> values = LoadValues(w, grid);
    int64_t rowNumber = 1;
    int64_t previousTop = 0;
    int64_t rowKey = 0;
    // The count is taken before placeholders are appended, which keeps the loop from visiting
    // them.
    unsigned count = m_list.Count();
    for (unsigned i = 0; i < count; ++i) {
        CCell* cell = m_list.At(i);
        int64_t pending = cell->info.verticalMerge;
        int64_t left = cell->info.left;
        int64_t top = cell->info.top;
        if (top != previousTop) {
            rowNumber += 1;
            previousTop = top;
            rowKey += kRowKeyStep;
        }
        cell->info.sortKey = left | rowKey;
        if (pending == 0) cell->info.verticalMerge = vertical_merge::kNone;
        int64_t column = 0, span = 0;
        bool counting = false;
        for (size_t j = 0; j < values.size(); ++j) {
            if (!counting) {
                // Columns count from 1. In the grid 0, 100, 250, 400 a cell from 100 to 400 starts
                // in column 2 and spans 2. A left edge missing from the grid leaves both at 0; a
                // missing right edge lets the span run to the end of the grid.
                if (values[j] != left) continue;
                column = static_cast<int64_t>(j) + 1;
                counting = true;
            }
            if (values[j] == cell->info.right) break;
            span += 1;
        }
        cell->info.SetCellMergeInformation(rowNumber, column, span, pending + 1);
        cell->info.columnsSpannedCopy = span;
        if (pending <= 0) continue;
        cell->info.verticalMerge = vertical_merge::kFirst;
        // The copy keeps the cell's edges and other settings, but gives up its content and number
        // format so that these stay with the first cell alone. The original is not used after this
        // point, so it does not matter if the list moves while growing.
        CCell continuation = *cell;
        continuation.content.InitializeCellAreaInformation(w);
        continuation.numberFormat = nullptr;
        continuation.info.SetCellMergeInformation(0, 0, 0, 0);
        for (int64_t k = 1; k <= pending; ++k) {
            continuation.info.verticalMerge =
                k == pending ? vertical_merge::kLast : vertical_merge::kContinue;
            // Puts the placeholder at the same left edge k rows down. For a cell at left 72 in the
            // first row, the first placeholder gets 0x10048 and sorts among the cells of the
            // second row.
            continuation.info.sortKey = left | (rowKey + k * kRowKeyStep);
            long err = m_list.Append(&continuation);
            if (err != 0) return err;
        }
    }
    // Placeholders were appended at the end and reach their rows through this sort.
    SortCells();
    return 0;
}

void CCellList::SortCells() {
    unsigned count = m_list.Count();
    if (count < 2) return;
    // A selection sort: comparisons grow with the square of the cell count, but whole cells are
    // swapped at most count - 1 times. Cells with equal keys may change their relative order.
    for (unsigned i = 0; i + 1 < count; ++i) {
        unsigned smallest = i;
        for (unsigned j = i + 1; j < count; ++j)
            if (m_list.At(j)->info.sortKey < m_list.At(smallest)->info.sortKey) smallest = j;
        if (smallest != i) std::swap(*m_list.At(i), *m_list.At(smallest));
    }
}
