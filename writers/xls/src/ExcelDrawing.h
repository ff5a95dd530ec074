// CEDrawing: the workbook's OfficeArt drawing. The drawing group (cluster
// table, default properties, split-menu colours) goes into the globals as
// MSODRAWINGGROUP records; each sheet with cell comments gets a drawing of
// a patriarch and one text box per comment, cut into MSODRAWING, OBJ, TXO
// and CONTINUE records, followed by the NOTE records that tie each comment
// to its cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BiffStream.h"
#include "compound/OfficeArt.h"

namespace xls {

// One cell comment: its cell, its text and the units of the (bold) author
// prefix at the text's start.
struct PlannedNote {
    uint32_t row = 0;
    uint16_t column = 0;
    std::u16string text;
    uint16_t prefix = 0;
    // The comment box's anchor (as a shape's), where the annotations stand
    // on the page; without one the box stands right of its cell.
    bool placed = false;
    std::array<uint16_t, 8> anchor{};
};

// One shape of a cell's graphics: its OfficeArt type, flags and
// properties, its OBJ object type and its anchor on the sheet's grid
// (column, x offset in 1/1024 of its width, row, y offset in 1/256 of its
// height, for the top-left and the bottom-right corner).
struct PlannedShape {
    uint16_t type = 0;
    uint16_t objectType = 0;
    uint32_t flags = 0xA00;
    compound::art::ShapeProperties properties;
    std::array<uint16_t, 8> anchor{};
    // A group: the shapes after it in the sheet's list that belong to it, at
    // any depth. A group's members (child) are placed by their rectangle
    // within the group's, both the page's left, top, right and bottom in
    // eighths of a point; a shape outside any group by its anchor.
    bool group = false;
    uint32_t descendants = 0;
    bool child = false;
    std::array<int32_t, 4> rect{};
    std::array<double, 4> page{};  // top, left, bottom, right in points
    bool textBox = false;          // its text follows in TXO and CONTINUE records
    PlannedNote text;              // the text (row and column unused)
};

// The drawing of one sheet: its shapes, then its comments.
struct SheetArt {
    std::vector<PlannedShape> shapes;
    std::vector<PlannedNote> notes;
    bool empty() const { return shapes.empty() && notes.empty(); }
};

class CEDrawing {
  public:
    // The drawing of each sheet, in sheet order, and the pictures' records
    // (a BStore container, or nothing); borrowed while the object lives.
    CEDrawing(const std::vector<const SheetArt*>& sheets, const std::vector<uint8_t>& pictures);
    // Nothing when no sheet draws.
    void WriteDrawingGroup(CEStream& out) const;
    // The drawing and NOTE records of sheet i; nothing for a sheet without
    // comments.
    void WriteSheetDrawing(CEStream& out, size_t i) const;

  private:
    struct Drawing {
        size_t sheet;
        uint32_t id;         // drawing id, from 1
        uint32_t firstSpid;  // the patriarch's
        uint32_t shapes;     // the patriarch included
    };
    std::vector<const SheetArt*> sheets_;
    const std::vector<uint8_t>& pictures_;
    std::vector<Drawing> drawings_;
};

}  // namespace xls
