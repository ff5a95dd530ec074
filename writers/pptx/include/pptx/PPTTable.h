// CPPTTable: the tables of one slide as DrawingML tables, each a
// p:graphicFrame holding an a:tbl with its grid, rows, merged cells, cell
// insets, borders, backgrounds and cell texts; the cells' graphics follow
// as shapes of the slide. Every call answers 0 or the first code of the
// host or the writer.
#pragma once

#include <cstdint>
#include <string>

#include "officemodel/CFont.h"
#include "officemodel/CTextConversions.h"
#include "officemodel/CWrapper.h"
#include "officemodel/FloatRect.h"
#include "ooxml/XMLWriter.h"
#include "pptx/PPTGraphics.h"

class CBorder;
class CCell;
class CCellInformation;
class CTable;

class CPPTTable {
  public:
    void Init(CWrapper wrapper, int slideFile, afs_pci_float_rect margins, CFontList fonts,
              CTextConversions conversions);
    // Every table of the list, each followed by its cells' graphics.
    long ProcessTables(CTableList tables, CPPTGraphics& graphics);
    long ProcessTable(CTable* table, CPPTGraphics& graphics);
    std::string TableGrid(const CTable* table) const;
    std::string CellProperties(const CCellInformation& cell) const;
    std::string Border(const char* element, const CBorder& border) const;
    void Dispose();
    // Lengths are written this many times their points.
    void SetScale(double scale) { m_scale = scale; }
    void SetSlideNumber(long number) { m_slideNumber = number; }
    // Slide points by which the page's corner is moved.
    void SetOrigin(double left, double top) {
        m_originX = left;
        m_originY = top;
    }

  private:
    int64_t Emu(double points) const;
    long WriteRowsAndCells(CTable* table);
    long WriteCell(const CCell* cell, bool continuation, int64_t columnSpan);

    CXMLWriter m_writer;
    CWrapper m_wrapper;
    CFontList m_fonts;
    CTextConversions m_conversions{};
    afs_pci_float_rect m_margins{};
    int m_slideFile = 0;
    double m_scale = 1;
    long m_slideNumber = 0;
    double m_originX = 0, m_originY = 0;
    // The slide's shapes while a table is written: its cells' links are
    // related from the slide there.
    CPPTGraphics* m_graphics = nullptr;
};
