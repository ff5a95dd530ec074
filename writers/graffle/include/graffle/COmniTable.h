// COmniTable: the tables of one sheet, each as a "TableGroup" of rectangles,
// one per cell with its bounds, colours and text as RTF, followed by the
// grids GridH and GridV of the cells' IDs by row and by column. The drawings
// inside the cells are written first, through the sheet's graphics writer,
// and the IDs run on from the graphics writer's counter and back into it.
#pragma once

#include "graffle/COmniGraphics.h"
#include "graffle/COmniWriter.h"

class CCell;
class CTable;
class CTableList;

class COmniTable {
  public:
    void Init(CWrapper wrapper, COmniWriter* writer, const CPageSetup& setup, CFontList fonts,
              CTextConversions* conversions, long page, bool separateLayers);
    void ProcessTables(const CTableList& tables, COmniGraphics& graphics);

  private:
    void WriteTable(const CTable& table, COmniGraphics& graphics);
    void WriteCell(const CTable& table, const CCell& cell);
    void WriteColorStyleTag(uint32_t fill, uint32_t stroke);

    CWrapper m_wrapper;
    COmniWriter* m_writer = nullptr;
    CFontList m_fonts;
    CTextConversions* m_conversions = nullptr;
    double m_left = 0, m_top = 0;  // the page's margins
    int64_t m_nextId = 1;
    int64_t m_layer = 0;
    bool m_separate = false;
};
