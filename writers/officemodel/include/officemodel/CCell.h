// Cells of a model table: their content (text, graphics, images,
// annotations and nested tables found in the cell's area), their geometry
// (rectangle, borders, merge range, margins) and an optional number format.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/mac_types.h"
#include "officemodel/CBorder.h"
#include "officemodel/CText.h"
#include "officemodel/ModelLists.h"

class c_area;
struct RowHeightsInformation;
class c_cellinfo;
class c_cofifdata;
class c_object;
class CTableList;
class CCellNumberFormat;
struct AnnotationData;

// What a cell holds. Copies share the handles with the list entry.
class CCellAreaInformation {
  public:
    // Binds the content and empties it (no text, graphics, images,
    // annotations, nested tables).
    void InitializeCellAreaInformation(CWrapper wrapper);
    // Reads the cell's area: its text, runs and paragraphs, graphics,
    // images, annotations and nested tables. 0 or a host error.
    long ProcessCellAreaInformation(c_cofifdata* cofif, c_area* area, c_object** objects, void* options,
                                    AnnotationData* pool);
    CTableList* GetCellTableList() const { return tables; }
    // Frees text, graphics, nested tables (and their block), annotations and
    // images; the first failure is returned.
    long DisposeCellAreaInformation();

    CText text;
    CGraphics graphics;
    CTableList* tables;  // host pointer block holding one list record, or null
    CImagesList images;
    CAnnotationList annotations;
    CWrapper wrapper;
};
static_assert(std::is_trivially_copyable_v<CCellAreaInformation>);

// Where a cell lies and how it looks.
class CCellInformation {
  public:
    // Rectangle, colour, placement, direction, margins, borders and the
    // floating-table data from the current cell record.
    void SetCellInformation(c_cellinfo* cell, c_object** objects, long objectIndex,
                            const CBorderList& borders);
    void IdentifyAndSetCellBorders(const CBorderList& borders);
    // Copies the first border line running exactly along `line` (start y,
    // start x, end y, end x) into `border`; nothing when none matches.
    static void SetCellBorder(const Rect& line, CBorder& border, const CBorderList& borders);
    void SetCellRect(short top, short left, short bottom, short right);
    // Note the argument order: columns spanned before rows spanned.
    void SetCellMergeInformation(long row, long column, long columnsSpanned, long rowsSpanned);
    long DisposeCellInformation() { return 0; }

    CBorder topBorder, leftBorder, bottomBorder, rightBorder;
    int16_t top, left, bottom, right;
    int64_t row;     // 1-based
    int64_t column;  // 1-based; 0 when the left edge is not a grid value
    int64_t rowsSpanned;
    int64_t columnsSpanned;
    int64_t sortKey;      // 0x10000 per row, bit-or the left edge
    uint32_t background;  // RGB
    // While the table is built: further row bands the cell reaches into.
    // Afterwards 0 none, 1 first cell of a vertical merge, 2 continuation,
    // 4 last continuation.
    int64_t verticalMerge;
    int64_t columnsSpannedCopy;  // the writers read this one
    int16_t textPlacement;
    int16_t textDirection;
    double marginTop, marginLeft, marginBottom, marginRight;  // points
    unsigned char floatingData[128];
};
static_assert(std::is_trivially_copyable_v<CCellInformation>);

namespace vertical_merge {
constexpr int64_t kNone = 0;
constexpr int64_t kFirst = 1;
constexpr int64_t kContinue = 2;
constexpr int64_t kLast = 4;
}  // namespace vertical_merge

class CCell {
  public:
    void InitializeCell(CWrapper wrapper);
    // Initialises the record the number-format pointer points to.
    void InitializeCellNumberFormatInformation();
    // Builds the cell from the current cell record and its area. 0 or a host error.
    long SetCellAndAreaInformation(c_cofifdata* cofif, c_cellinfo* cell, c_area* area, c_object** objects,
                                   long objectIndex, void* options, const CBorderList& borders,
                                   AnnotationData* pool);
    CCellAreaInformation GetCellAreaInformation() const { return content; }
    CCellInformation GetCellInformation() const { return info; }
    CCellNumberFormat* GetNumberFormat() const { return numberFormat; }
    // Frees the content and the number-format record with its code.
    long DisposeCell();

    CCellAreaInformation content;
    CCellInformation info;
    CCellNumberFormat* numberFormat;  // host pointer block, or null
    int64_t headerFooterHint;
    CWrapper wrapper;
};
static_assert(std::is_trivially_copyable_v<CCell>);
