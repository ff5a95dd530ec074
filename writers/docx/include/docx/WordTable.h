// CWordTable: writes one table of the model as a WordprocessingML table into
// the XML writer of the part being written. Each cell's text is written by a
// CWordText of its own into the same writer. Pointers are borrowed.
//
// Every operation answers 0 or the first non-zero code of the XML writer,
// the host or a cell's writer; what was written stays in the writer.
#pragma once

#include <cstdint>
#include <vector>

#include "officemodel/CWrapper.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"
#include "ooxml/XMLWriter.h"

// The model's records, used here through pointers and references only.
class CBorder;
class CDocument;
class CGraphics;
class CParagraph;
class CTable;

struct CWordCommonData;
class CWordSection;

class CWordTable {
  public:
    CWordTable() = default;
    ~CWordTable() = default;

    void InitializeTable(CFileWriter* fileWriter, CXMLWriter* writer, CDocument* document,
                         int relationshipsFork, int contentTypesFork, int outputFork, long* sharedCounter,
                         CTable* table, CXMLImages* images, CWordCommonData* common,
                         CWordSection* section = nullptr);
    // The whole w:tbl; anchor gives the indent of a table in the flow.
    long ProcessTable(CParagraph* anchor);

    long WriteTableProperties(CParagraph* anchor);
    long WriteTableGrid();
    long WriteRowsAndCells();
    long WriteCellProperties(unsigned int cellIndex);
    // One border element; side is its tag in WPMLTagNames.
    long WriteEachBorder(CBorder border, short side);

    // Finds the shaded cells that hold a drawing of the page laid behind the
    // text (an event's box in a calendar's shaded day), and writes their
    // grounds into the open paragraph as boxes behind the text, under those
    // drawings; the cells are then written unshaded. Readers paint a cell's
    // shading over all that lies behind the text, which hid such drawings,
    // while the page painted them over the ground. 0 or the writer's code.
    long WriteGroundsUnderDrawings(const CGraphics& pageDrawings);

  private:
    long WriteCell(unsigned int cellIndex);
    long StartRow(long band);
    long WriteEmptyRow();
    // Whether most of the cells that hold letters read right to left.
    bool RightToLeftCells() const;

    CWrapper m_wrapper;
    CFileWriter* m_fileWriter = nullptr;
    CXMLWriter* m_writer = nullptr;
    CDocument* m_document = nullptr;
    CTable* m_table = nullptr;
    CXMLImages* m_images = nullptr;
    long* m_sharedCounter = nullptr;
    int m_relationshipsFork = 0;
    int m_contentTypesFork = 0;
    int m_outputFork = 0;
    CWordCommonData* m_common = nullptr;
    // The section the table stands in, which takes the notes marked in its
    // cells; null where a note cannot stand (a table in a drawing).
    CWordSection* m_section = nullptr;
    // A right-to-left table (most of its cells read so) is marked so, its
    // first column at the right: its columns and each row's cells are
    // written from the right, and a cell's left and right borders swap.
    bool m_rightToLeft = false;
    // Per cell: its ground stands behind the text as a box, not as shading.
    std::vector<bool> m_drawnGround;
};
