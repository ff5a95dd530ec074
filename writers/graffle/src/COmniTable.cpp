// Tables as groups of rectangles.
#include "graffle/COmniTable.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "graffle/COmniText.h"
#include "officemodel/CCell.h"
#include "officemodel/CTable.h"

namespace {
// Writes each table as a group of rectangles, one per cell, followed by two grids that list the
// cells' IDs by row and by column. Init must run before ProcessTables, which passes each table to
// WriteTable, and that calls WriteCell for the cells. IDs come from the same sequence as ordinary
// graphics: WriteTable takes next_id from the COmniGraphics object and hands the advanced value
// back. Drawings inside cells go through that object before the group is opened.
double fraction(uint32_t component) { return static_cast<double>(static_cast<float>(component) / 255.0f); }
}  // namespace

// Margins come from the same lookup that COmniGraphics uses, so both need the same setup and page
// to line up.
void COmniTable::Init(CWrapper wrapper, COmniWriter* writer, const CPageSetup& setup, CFontList fonts,
                      CTextConversions* conversions, long page, bool separateLayers) {
    m_wrapper = wrapper;
    m_writer = writer;
    m_fonts = fonts;
    m_conversions = conversions;
    m_separate = separateLayers;
    const PrintInformation info = omni::page_print_info(setup, page);
    m_left = info.m_leftMargin;
    m_top = info.m_topMargin;
}

void COmniTable::ProcessTables(const CTableList& tables, COmniGraphics& graphics) {
    if (m_separate) m_layer = graphics.layer_index;
    for (unsigned t = 0; t < tables.GetTableCount(); ++t)
        if (const CTable* table = tables.GetIndexTable(t)) WriteTable(*table, graphics);
}

// Order matters here: the cells' drawings use up IDs in graphics first, and only then is the
// counter taken over for the group and its cells.
void COmniTable::WriteTable(const CTable& table, COmniGraphics& graphics) {
    // The drawings inside the cells, as ordinary graphics ahead of the group.
    for (unsigned c = 0; c < table.cells.GetNumOfCells(); ++c) {
        const CCell* cell = table.cells.GetIndexCell(c);
        if (cell == nullptr) continue;
        // Admits graphics only, so text boxes among a cell's drawings are not written. It also
        // turns on the Layer key for these drawings.
        graphics.SetTextAndGraphicsFlag(false, true);
        graphics.ProcessGraphics(cell->content.graphics);
        graphics.SetTextAndGraphicsFlag(true, true);
    }
    // From here to the end of the method m_nextId is the live counter; writing through graphics in
    // between would give out the same IDs twice.
    m_nextId = graphics.next_id;
    m_writer->Open(omni::kDict);
    m_writer->KeyString("Class", "TableGroup");
    if (m_separate) m_writer->KeyInteger("Layer", static_cast<double>(m_layer));
    m_writer->KeyInteger("ID", static_cast<double>(m_nextId++));
    m_writer->Key("Graphics");
    m_writer->Open(omni::kArray);
    // Rows and columns by the cells' own numbers, so that the grids name
    // only cells that were written (merged cells leave their places out).
    std::map<int64_t, std::vector<int64_t>> rows, columns;
    const unsigned cells = table.cells.GetNumOfCells();
    // A table with fewer than two cells gets a group without members and grids without IDs.
    if (cells >= 2) {
        for (unsigned c = 0; c < cells; ++c) {
            const CCell* cell = table.cells.GetIndexCell(c);
            if (cell == nullptr) continue;
            // Noted before WriteCell advances the counter, so the grids refer to the ID that the
            // cell really receives.
            const int64_t id = m_nextId;
            WriteCell(table, *cell);
            // The row is the part of the key above the low 16 bits: 0x00020001 belongs to row 2.
            // The map sorts the rows, while IDs within a row keep the cell order. A 2 by 2 table
            // stored row by row with IDs 11 to 14 gives rows (11,12), (13,14) and columns (11,13),
            // (12,14).
            rows[cell->info.sortKey >> 16].push_back(id);
            columns[cell->info.column].push_back(id);
        }
    }
    m_writer->Close(omni::kArray);
    auto grid = [&](const char* key, const std::map<int64_t, std::vector<int64_t>>& lines) {
        m_writer->Key(key);
        m_writer->Open(omni::kArray);
        for (const auto& line : lines) {
            m_writer->Open(omni::kArray);
            for (int64_t id : line.second) m_writer->ValueInteger(static_cast<double>(id));
            m_writer->Close(omni::kArray);
        }
        m_writer->Empty(omni::kArray);
        m_writer->Close(omni::kArray);
    };
    grid("GridH", rows);
    grid("GridV", columns);
    m_writer->Close(omni::kDict);
    // Without this the next graphic would reuse the group's ID.
    graphics.next_id = m_nextId;
}

void COmniTable::WriteCell(const CTable& table, const CCell& cell) {
    const CCellInformation& info = cell.info;
    m_writer->Open(omni::kDict);
    m_writer->KeyInteger("ID", static_cast<double>(m_nextId++));
    m_writer->KeyString("Class", "ShapedGraphic");
    m_writer->KeyString("Shape", "Rectangle");
    // Cell positions are relative to the table, whose frame is relative to the margins. Cell left
    // 50, frame 10 and margin 72 give x = 132.
    const double x = info.left + table.properties.frame.h + m_left;
    const double y = info.top + table.properties.frame.v + m_top;
    m_writer->WriteBoundTag("Bounds", y, x, info.bottom - info.top, info.right - info.left);
    // One colour serves the whole outline, taken from the cell's top border.
    WriteColorStyleTag(info.background, info.topBorder.m_lineColor);
    m_writer->Key("Text");
    m_writer->Open(omni::kDict);
    m_writer->Key("Text");
    COmniText text;
    text.InitializeText(m_wrapper, cell.content.text, m_writer, m_fonts, m_conversions);
    // Keeps the Text key from being left without a value when the conversion fails.
    if (text.ProcessText() != 0) m_writer->ValueString("");
    m_writer->KeyInteger("Align", 0);
    double pad = 0;
    if (info.textPlacement == 0) pad = info.marginLeft;
    if (info.textPlacement == 2) pad = info.marginRight;
    m_writer->KeyInteger("VerticalPad", pad);
    m_writer->KeyInteger("Pad", info.marginTop);
    m_writer->Close(omni::kDict);
    m_writer->KeyInteger("TextPlacement", info.textPlacement);
    m_writer->Close(omni::kDict);
}

// Colours are packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x336699
// gives 0.2, 0.4 and 0.6. Higher bits are ignored.
void COmniTable::WriteColorStyleTag(uint32_t fill, uint32_t stroke) {
    auto colour = [&](uint32_t c) {
        m_writer->Key("Color");
        m_writer->Open(omni::kDict);
        m_writer->KeyFraction("r", fraction((c >> 16) & 0xFF));
        m_writer->KeyFraction("g", fraction((c >> 8) & 0xFF));
        m_writer->KeyFraction("b", fraction(c & 0xFF));
        m_writer->Close(omni::kDict);
    };
    m_writer->Key("Style");
    m_writer->Open(omni::kDict);
    m_writer->Key("stroke");
    m_writer->Open(omni::kDict);
    colour(stroke);
    m_writer->KeyString("HeadArrow", "0");
    m_writer->KeyString("LineType", "1");
    m_writer->KeyString("TailArrow", "0");
    m_writer->KeyReal("Width", 1);
    m_writer->Close(omni::kDict);
    m_writer->Key("fill");
    m_writer->Open(omni::kDict);
    colour(fill);
    m_writer->Close(omni::kDict);
    m_writer->Key("shadow");
    m_writer->Open(omni::kDict);
    m_writer->KeyString("Draws", "NO");
    m_writer->Close(omni::kDict);
    m_writer->Close(omni::kDict);
}
