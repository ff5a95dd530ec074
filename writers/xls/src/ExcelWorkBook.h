// CEWorkBook: the Workbook stream of one conversion. A preparing pass reads
// the document into sheet plans (cells with their XF, string or number,
// rows, columns, merges, header and footer) and fills the workbook tables
// (fonts, formats, XFs, shared strings); the writing pass then lays out the
// globals and one worksheet substream per sheet, patching the positions
// that BIFF8 keeps inside its records (BOUNDSHEET, INDEX, DBCELL).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BiffStream.h"
#include "ExcelDrawing.h"
#include "ExcelTables.h"
#include "SharedStrings.h"
#include "compound/PictureStore.h"
#include "compound/ShapeBuilder.h"
#include "officemodel/SheetGeometry.h"

class CCell;
class CDocument;
class CShape;
class CPage;
class CTable;

namespace xls {

class GraphicsWalk;

// Option bits the writer reads.
namespace option {
constexpr uint32_t kImagesOnly = 0x800;       // conversion options
constexpr uint32_t kSheetPerPage = 0x10;      // write options
constexpr uint32_t kNumberFormats = 0x20000;  // write options
}  // namespace option

constexpr uint32_t kMaxRows = 65536;
constexpr uint16_t kMaxColumns = 256;

struct PlannedCell {
    enum Kind : uint8_t { kBlank, kLabel, kNumber };
    uint32_t row = 0;
    uint16_t column = 0;
    uint16_t xf = XFTable::kDefaultCellXF;
    Kind kind = kBlank;
    uint32_t sst = 0;
    double number = 0;
};

struct PlannedSheet {
    std::u16string name;
    uint32_t rowCount = 0;
    uint16_t columnCount = 0;
    std::vector<uint16_t> rowHeights;             // twips, 0 for the default height
    std::vector<uint16_t> columnWidths;           // 1/256 of a character
    std::vector<PlannedCell> cells;               // by row, then column
    std::vector<std::array<uint16_t, 4>> merges;  // first row, last row, first column, last column
    std::u16string header, footer;
    SheetArt art;           // the cells' graphics and comments
    bool fitWidth = false;  // prints one page wide
};

// One style run of a header or footer cell.
struct HeaderRun {
    std::u16string text;
    float points = 10;
    std::u16string font;
    uint32_t flags = 0;  // style bits: 0x2 bold, 0x4 italic, 0x8 underline, ...
};
// A header or footer cell's text in the header syntax: "&L", then each
// run's size, font and attribute codes and its characters ("&" doubled),
// cut after the last run that fits in 256 units.
std::u16string HeaderFooterCommands(const std::vector<HeaderRun>& runs);

class CEWorkBook {
  public:
    // Borrows the document until the workbook goes.
    explicit CEWorkBook(CDocument* document);
    // The pictures of the document that the workbook did not take (pages'
    // own graphics, or all that a failed plan left) are released too: their
    // host handles and their files go however the writing ended.
    ~CEWorkBook();
    CEWorkBook(const CEWorkBook&) = delete;
    CEWorkBook& operator=(const CEWorkBook&) = delete;
    // The preparing pass. 0 or the first error of the text conversions.
    long Plan();
    // The Workbook stream of the plan.
    std::vector<uint8_t> buildWorkBook() const;

    const std::vector<PlannedSheet>& Sheets() const { return sheets_; }
    // The sheet name of sheet `number` (1-based) of `count`: the user's base
    // name with the characters a sheet name cannot hold replaced by "_",
    // else "Sheet"; numbered when there are several pages and sheets.
    static std::u16string SheetName(const std::u16string& base, uint32_t number, bool numbered);

  private:
    long PlanTable(const CTable& table, PlannedSheet& sheet, uint32_t& row);
    long PlanPageText(const CPage& page, PlannedSheet& sheet, uint32_t& row);
    long PlanCell(const CCell& cell, PlannedSheet& sheet, uint32_t row, uint16_t column);
    // A header or footer cell's text in the header syntax: each run's size,
    // font and attributes as codes, then its characters ("&" doubled).
    std::u16string HeaderFooterCommands(const std::string& utf8, const std::vector<size_t>& runStarts,
                                        const CCell& cell) const;
    RichString CellString(const std::string& utf8, const std::vector<size_t>& runStarts, const CCell& cell);
    long PlanNote(const CCell& cell, PlannedSheet& sheet, uint32_t row, uint16_t column);
    long PlanGraphics(const CCell& cell, const CTable& table, PlannedSheet& sheet, uint32_t baseRow);
    // One shape that is no group, appended to `out`; 0 or the host's code
    // of a picture or text it could not read.
    long PlanShape(CShape& shape, const SheetGeometry& geometry, std::vector<PlannedShape>& out);
    friend class GraphicsWalk;
    void ReleasePictures();
    void WriteGlobals(CEStream& out, const CEDrawing& drawing, std::vector<size_t>& sheetPositions) const;
    void WriteSheet(CEStream& out, const CEDrawing& drawing, const PlannedSheet& sheet, size_t index) const;

    CDocument* document_;
    bool imagesOnly_ = false;
    bool sheetPerPage_ = false;
    FontTable fonts_;
    FormatTable formats_;
    XFTable xfs_;
    SharedStrings strings_;
    compound::art::PictureStore pictures_;  // deletes the host's picture files when the workbook goes
    const CTable* table_ = nullptr;         // the table being planned
    uint32_t tableRow_ = 0;                 // the sheet row of its first row
    std::vector<PlannedSheet> sheets_;
};

}  // namespace xls
