// CEDrawing: the workbook's OfficeArt drawing. The drawing group (cluster
// table, default properties, split-menu colours) goes into the globals as
// MSODRAWINGGROUP records; each sheet with cell comments gets a drawing of
// a patriarch and one text box per comment, cut into MSODRAWING, OBJ, TXO
// and CONTINUE records, followed by the NOTE records that tie each comment
// to its cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BiffStream.h"

namespace xls {

// One cell comment: its cell, its text and the units of the (bold) author
// prefix at the text's start.
struct PlannedNote {
    uint32_t row = 0;
    uint16_t column = 0;
    std::u16string text;
    uint16_t prefix = 0;
};

class CEDrawing {
  public:
    // The notes of each sheet, in sheet order; borrowed while the object
    // lives.
    explicit CEDrawing(const std::vector<const std::vector<PlannedNote>*>& sheets);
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
    std::vector<const std::vector<PlannedNote>*> sheets_;
    std::vector<Drawing> drawings_;
};

}  // namespace xls
