// CWordTable: one model table as w:tbl.
#include "docx/WordTable.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "WordMarkup.h"
#include "docx/WordCommonData.h"
#include "docx/WordGraphics.h"
#include "docx/WordText.h"
#include "officemodel/CBorder.h"
#include "officemodel/CCell.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPageSetup.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "officemodel/CText.h"
#include "officemodel/ModelLists.h"
#include "ooxml/XMLWriter.h"

using wml::Attr;

namespace {
// Writes one model table as w:tbl: its properties, its column grid, then its rows of cells, with
// each cell's content handed to a CWordText. InitializeTable comes first, and ProcessTable settles
// the direction once in m_rightToLeft, which the grid, the cell order and the side borders then
// all follow. WriteGroundsUnderDrawings is a separate pass that draws some cell backgrounds as
// rectangles and marks them in m_drawnGround. It has to run before ProcessTable, because
// WriteCellProperties leaves out the shading of marked cells. Model measures are in points and are
// multiplied by 20 for the twips of the markup.
constexpr uint32_t kNoBorder = 6;
constexpr uint32_t kDoubleBorder = 3;  // two lines
constexpr uint8_t kBehindText = 3;     // a placement's wrap code
// Points a drawing may reach past the cell it stands in.
constexpr double kCellSlack = 1.5;

// Both excluded values have white colour bytes and differ only in the top byte. White with another
// top byte, such as 0xFFFFFFFF, still counts as a ground.
bool Shaded(uint32_t background) { return background != 0x80FFFFFFu && background != 0x00FFFFFFu; }

// The table style every table names draws all sides; a side without a line
// has to say so or the style's line shows through.
long WriteNoBorder(CXMLWriter& w, short side) {
    return wml::Element(w, side, {Attr::Key(wattr::val, wattr::none)});
}
}  // namespace

// Only stores what it is given, so the objects must live until the table is written. The forks,
// the shared counter, the images and the section serve the CWordText of each cell. The marks in
// m_drawnGround are not touched here.
void CWordTable::InitializeTable(CFileWriter* fileWriter, CXMLWriter* writer, CDocument* document,
                                 int relationshipsFork, int contentTypesFork, int outputFork,
                                 long* sharedCounter, CTable* table, CXMLImages* images,
                                 CWordCommonData* common, CWordSection* section) {
    m_fileWriter = fileWriter;
    m_writer = writer;
    m_document = document;
    m_relationshipsFork = relationshipsFork;
    m_contentTypesFork = contentTypesFork;
    m_outputFork = outputFork;
    m_sharedCounter = sharedCounter;
    m_table = table;
    m_images = images;
    m_common = common;
    m_section = section;
    if (document != nullptr) m_wrapper = document->m_wrapper;
}

// Cell shading would cover a drawing that lies behind the text, so a shaded cell holding such a
// drawing gets its ground as a rectangle behind the text too. The output is bare runs, so a
// paragraph must be open, and the call has to come before the page's drawings are written for them
// to stack above the grounds.
long CWordTable::WriteGroundsUnderDrawings(const CGraphics& pageDrawings) {
    m_drawnGround.clear();
    if (m_table == nullptr || m_writer == nullptr || m_common == nullptr) return 0;
    // The page's drawings behind the text, by their edges.
    std::vector<afs_pci_float_rect> behind;
    for (unsigned g = 0, n = pageDrawings.groups.GetGroupCount(); g < n; ++g) {
        const CGroup* group = pageDrawings.groups.GetIndexGroup(g);
        // The group's first shape speaks for the whole group, both for the placement and for the
        // edges.
        CShape* first = group != nullptr ? group->shapes.GetIndexShape(0) : nullptr;
        if (first == nullptr) continue;
        long length = 0;
        const char* placement = first->GetPropertyData(word_shape::kPlacement, &length);
        // The wrap code is the third byte, so shorter data cannot be read and the group is passed
        // over.
        if (placement == nullptr || length < 3 || static_cast<uint8_t>(placement[2]) != kBehindText) continue;
        const afs_pci_shape_header& h = first->header;
        // Sorting the edges gives a flipped shape, whose bottom lies above its top, a proper
        // rectangle for the test below.
        behind.push_back({std::min(h.Top(), h.Bottom()), std::min(h.Left(), h.Right()),
                          std::max(h.Top(), h.Bottom()), std::max(h.Left(), h.Right())});
    }
    // Leaves m_drawnGround empty, and WriteCellProperties then shades every cell in the usual way.
    if (behind.empty()) return 0;
    const unsigned count = m_table->cells.GetNumOfCells();
    // One flag per cell, under the same index WriteCell uses.
    m_drawnGround.assign(count, false);
    CXMLWriter& w = *m_writer;
    long err = 0;
    for (unsigned k = 0; k < count && err == 0; ++k) {
        const CCell* cell = m_table->cells.GetIndexCell(k);
        if (cell == nullptr || !Shaded(cell->info.background)) continue;
        const CCellInformation& c = cell->info;
        const double cellArea =
            (static_cast<double>(c.bottom) - c.top) * (static_cast<double>(c.right) - c.left);
        // A drawing inside the cell and smaller than half of it: one as large
        // is a ground the cell's own was laid over (a form's page ground).
        const bool holds = std::any_of(behind.begin(), behind.end(), [&](const afs_pci_float_rect& r) {
            // The last condition compares twice the drawing's area with the cell's. In a cell of
            // 100 by 20 points, area 2000, a drawing of 50 by 18 counts (1800), while one of 60 by
            // 18 does not (2160).
            return r.top >= c.top - kCellSlack && r.left >= c.left - kCellSlack &&
                   r.bottom <= c.bottom + kCellSlack && r.right <= c.right + kCellSlack &&
                   2 * (r.bottom - r.top) * (r.right - r.left) < cellArea;
        });
        if (!holds) continue;
        m_drawnGround[k] = true;
        // Behind the text and stacked in document order as the drawings are
        // (CWordGraphics::WriteShapeOrder), so those written after it lie over it.
        constexpr long kBehindOrder = 251658240;
        // The id takes the counter's old value and the z-index its new one: a counter of 5 gives
        // _x0000_s5 and 6 - 251658240 = -251658234. The negative order puts the rectangle behind
        // the text, and later shapes drawn from the same counter get higher orders.
        const int64_t shape = m_common->shapeCounter++;
        char colour[7];
        wml::HexColour(c.background, colour);
        const auto number = [](int64_t value) {
            char digits[32];
            return std::string(digits, static_cast<size_t>(CXMLWriter::FormatInteger(value, digits)));
        };
        // Offsets are the cell's edges in whole points, measured from the page's corner. The
        // string holds only fixed markup, integers and hex digits, so it can be appended without
        // escaping.
        const std::string box =
            "<w:r><w:pict><v:rect id=\"_x0000_s" + number(shape) +
            "\" style=\"position:absolute;margin-left:" + number(c.left) + "pt;margin-top:" + number(c.top) +
            "pt;width:" + number(static_cast<int64_t>(c.right) - c.left) +
            "pt;height:" + number(static_cast<int64_t>(c.bottom) - c.top) +
            "pt;mso-position-horizontal-relative:page;mso-position-vertical-relative:page;z-index:" +
            number(m_common->shapeCounter - kBehindOrder) + ";\" stroked=\"f\" fillcolor=\"#" +
            std::string(colour, 6) + "\"><o:lock v:ext=\"edit\" aspectratio=\"f\"/></v:rect></w:pict></w:r>";
        err = w.AppendBytes(box.data(), static_cast<long>(box.size()));
    }
    return err;
}

// The direction has to be known before anything is written, as properties, grid and rows depend on
// it. A null anchor only means no indent. After an error the elements opened so far stay open, so
// the output is not well formed.
long CWordTable::ProcessTable(CParagraph* anchor) {
    if (m_writer == nullptr || m_table == nullptr) return tv_err::kBadBlock;
    m_rightToLeft = RightToLeftCells();
    long err = wml::Open(*m_writer, wtag::tbl);
    if (err == 0) err = WriteTableProperties(anchor);
    if (err == 0) err = WriteTableGrid();
    if (err == 0) err = WriteRowsAndCells();
    if (err == 0) err = wml::Close(*m_writer, wtag::tbl);
    return err;
}

// A majority vote over the cells' leading directions. Cells that report 0 have no vote and a tie
// stays left to right: three cells right to left, two left to right and four undecided make a
// right-to-left table.
bool CWordTable::RightToLeftCells() const {
    long rightToLeft = 0, leftToRight = 0;
    const unsigned count = m_table->cells.GetNumOfCells();
    for (unsigned k = 0; k < count; ++k) {
        CCell* cell = m_table->cells.GetIndexCell(k);
        if (cell == nullptr) continue;
        CWordText text;
        text.Initilize(nullptr, &cell->content.text, m_writer, m_document, nullptr, nullptr, 0, 0, 0, nullptr,
                       nullptr, -1);
        const int direction = text.LeadingDirection();
        rightToLeft += direction > 0;
        leftToRight += direction < 0;
    }
    return rightToLeft > leftToRight;
}

namespace {

// The border value of a dashed or dotted line type (the pen styles'
// codes); null for a line drawn whole.
const char* DashedBorderValue(uint32_t type) {
    switch (type) {
        case 2:
            return "dotted";
        case 11:
        case 26:
            return "dashed";
        case 12:
            return "dotDash";
        case 13:
            return "dotDotDash";
        default:
            return nullptr;
    }
}

}  // namespace

// A dash pattern wins over the double line, and any remaining type becomes a single line. That
// includes kNoBorder, so callers must test for it first and use WriteNoBorder instead.
long CWordTable::WriteEachBorder(CBorder border, short side) {
    char colour[7];
    wml::HexColour(border.m_lineColor, colour);
    const char* dashed = DashedBorderValue(border.m_type);
    return wml::Element(
        *m_writer, side,
        {dashed != nullptr
             ? Attr::Txt(wattr::val, dashed, static_cast<long>(std::strlen(dashed)))
             : Attr::Key(wattr::val, border.m_type == kDoubleBorder ? wattr::doubleValue : wattr::single),
         Attr::Num(wattr::sz, wml::BorderEighths(border.m_width, border.m_widthHundredths)),
         Attr::Num(wattr::space, 0), Attr::Txt(wattr::color, colour, 6)});
}

// The children of w:tblPr in the schema's order: tblStyle, tblpPr,
// bidiVisual, tblW, tblInd, tblBorders, tblLayout.
long CWordTable::WriteTableProperties(CParagraph* anchor) {
    CXMLWriter& w = *m_writer;
    long err = wml::Open(w, wtag::tblPr);
    if (err == 0) err = wml::KeyVal(w, wtag::tblStyle, wattr::tableGrid);
    if (err == 0 && m_table->floating != 0) {
        // Offsets count from the margins: 36 points become 720 twips. A floating table takes its
        // place from here and gets no indent below.
        const tablefixframe& frame = m_table->properties.frame;
        err = wml::Element(
            w, wtag::tblpPr,
            {Attr::Key(wattr::horzAnchor, wattr::margin), Attr::Num(wattr::tblpX, frame.h * 20),
             Attr::Key(wattr::vertAnchor, wattr::margin), Attr::Num(wattr::tblpY, frame.v * 20)});
    }
    if (err == 0 && m_rightToLeft) err = w.AppendString("<w:bidiVisual/>");
    if (err == 0)
        err = wml::Element(w, wtag::tblW, {Attr::Num(wattr::w, 0), Attr::Key(wattr::type, wattr::autoValue)});
    if (err == 0 && m_table->floating == 0 && anchor != nullptr) {
        int64_t indent = wml::Whole(20.0f * anchor->m_indent);
        // A right-to-left table's indent counts from the right margin.
        const long grid = m_table->grid != nullptr ? m_table->GridCount() : 0;
        // Turning the indent round needs the table's width, hence at least two grid edges, and a
        // page setup that has a text width. Otherwise the left indent is used as it is.
        if (m_rightToLeft && grid >= 2 && m_document != nullptr && m_document->m_pageSetup.HasTextWidth()) {
            const CPageSetup& page = m_document->m_pageSetup;
            const double text = static_cast<double>(page.m_width) - page.m_leftMargin - page.m_rightMargin;
            const double width = static_cast<double>(m_table->GridValue(grid - 1) - m_table->GridValue(0));
            // With a text width of 468 points, a table 300 wide and a left indent of 18 points
            // (360 twips), the right indent is 20 * 168 - 360 = 3000 twips.
            indent = wml::Whole(20.0 * (text - width) - static_cast<double>(indent));
        }
        // A zero or negative indent is left out.
        if (indent > 0)
            err = wml::Element(w, wtag::tblInd,
                               {Attr::Num(wattr::w, indent), Attr::Key(wattr::type, wattr::dxa)});
    }
    // With equal borders the first cell's top border stands for all four sides and the inner
    // lines, and WriteCellProperties then writes no borders of its own.
    if (err == 0 && m_table->equalBorders != 0) {
        const CCell* first = m_table->cells.GetIndexCell(0);
        if (first != nullptr) {
            const CBorder border = first->info.topBorder;
            const bool line = border.m_type != kNoBorder;
            err = wml::Open(w, wtag::tblBorders);
            for (short side :
                 {wtag::top, wtag::left, wtag::bottom, wtag::right, wtag::insideH, wtag::insideV}) {
                if (err == 0) err = line ? WriteEachBorder(border, side) : WriteNoBorder(w, side);
            }
            if (err == 0) err = wml::Close(w, wtag::tblBorders);
        }
    }
    // Fixed layout makes readers keep the grid's widths instead of fitting the columns to their
    // content.
    if (err == 0) err = wml::Element(w, wtag::tblLayout, {Attr::Key(wattr::type, wattr::fixed)});
    if (err == 0) err = wml::Close(w, wtag::tblPr);
    return err;
}

long CWordTable::WriteTableGrid() {
    CXMLWriter& w = *m_writer;
    long err = wml::Open(w, wtag::tblGrid);
    if (err != 0) return err;
    // The grid holds column edges, not widths: four edges make three columns, and fewer than two
    // make none.
    const long count = m_table->grid != nullptr ? m_table->GridCount() : 0;
    if (count >= 2) {
        for (long n = 0; n + 1 < count; ++n) {
            // A right-to-left table lists its columns from the right: with four edges, n = 0, 1, 2
            // reads columns 2, 1, 0.
            const long k = m_rightToLeft ? count - 2 - n : n;
            const int64_t width = (m_table->GridValue(k + 1) - m_table->GridValue(k)) * 20;
            // Edges out of order would give a negative width, which is written as 0.
            if ((err = wml::Element(w, wtag::gridCol, {Attr::Num(wattr::w, width < 0 ? 0 : width)})) != 0)
                return err;
        }
    } else {
        // Without a grid of its own the table is one column as wide as its
        // cells reach.
        long left = 0, right = 0;
        const unsigned cells = m_table->cells.GetNumOfCells();
        for (unsigned k = 0; k < cells; ++k) {
            const CCell* cell = m_table->cells.GetIndexCell(k);
            // The first cell sets both edges; starting from 0 would stretch the column to the
            // page's left edge.
            if (k == 0 || cell->info.left < left) left = cell->info.left;
            if (k == 0 || cell->info.right > right) right = cell->info.right;
        }
        // No cells, or cells without width, leave the grid empty.
        if (cells > 0 && right > left &&
            (err = wml::Element(w, wtag::gridCol, {Attr::Num(wattr::w, (right - left) * 20)})) != 0)
            return err;
    }
    return wml::Close(w, wtag::tblGrid);
}

// Leaves w:tr open for the cells; the caller closes it.
long CWordTable::StartRow(long band) {
    CXMLWriter& w = *m_writer;
    long err = wml::Open(w, wtag::tr);
    if (err == 0) err = wml::Open(w, wtag::trPr);
    // The row list is an optional handle, so both the handle and the block it points to are
    // tested.
    if (err == 0 && m_table->rows != nullptr && *m_table->rows != nullptr) {
        // The handle carries no count, so the number of entries follows from its size in bytes.
        const long entries = m_wrapper.GetHandleSize(reinterpret_cast<char**>(m_table->rows)) /
                             static_cast<long>(sizeof(RowHeightsInformation));
        // A band outside the list, or a height of 0 or less, gives a row without a stated height.
        if (band >= 0 && band < entries) {
            const int16_t height = (*m_table->rows)[band].height;
            if (height > 0) err = wml::NumVal(w, wtag::trHeight, static_cast<int64_t>(height) * 20);
        }
    }
    if (err == 0) err = wml::Close(w, wtag::trPr);
    return err;
}

// The properties come first, as w:tcPr must open the cell. A cell without paragraphs gets a bare
// w:p: the tag of -1 makes WriteParagraph skip both properties and run.
long CWordTable::WriteCell(unsigned int cellIndex) {
    CXMLWriter& w = *m_writer;
    long err = wml::Open(w, wtag::tc);
    if (err != 0) return err;
    if ((err = WriteCellProperties(cellIndex)) != 0) return err;
    // WriteCellProperties has already returned kBadBlock for a null cell, so this pointer can be
    // used without a test.
    CCell* cell = m_table->cells.GetIndexCell(cellIndex);
    CWordText text;
    // The page index of -1 ties the text to no page, so CurrentPage gives null inside a cell. The
    // shared counter and the common data are passed on, so numbering runs on through the cells.
    text.Initilize(m_images, &cell->content.text, m_writer, m_document, m_fileWriter, m_section, m_outputFork,
                   m_contentTypesFork, m_relationshipsFork, m_sharedCounter, m_common, -1);
    text.SetCell(Rect{cell->info.top, cell->info.left, cell->info.bottom, cell->info.right});
    // A cell always holds at least one paragraph.
    if (cell->content.text.m_paragraphs.GetParagraphCount() > 0)
        err = text.ProcessTables(&cell->content);
    else
        err = text.WriteParagraph(static_cast<short>(-1));
    if (err != 0) return err;
    return wml::Close(w, wtag::tc);
}

// A table needs a row and a row a cell: one empty cell.
long CWordTable::WriteEmptyRow() {
    CXMLWriter& w = *m_writer;
    // Band 0 lends the row its height if the list has an entry for it.
    long err = StartRow(0);
    if (err == 0) err = wml::Open(w, wtag::tc);
    if (err == 0) err = wml::Open(w, wtag::tcPr);
    if (err == 0)
        err = wml::Element(w, wtag::tcW, {Attr::Num(wattr::w, 0), Attr::Key(wattr::type, wattr::autoValue)});
    if (err == 0) err = wml::Close(w, wtag::tcPr);
    if (err == 0) err = wml::Open(w, wtag::p);
    if (err == 0) err = wml::Close(w, wtag::p);
    if (err == 0) err = wml::Close(w, wtag::tc);
    if (err == 0) err = wml::Close(w, wtag::tr);
    return err;
}

// Relies on the cells being ordered by sortKey. A band whose cells did not stand together would
// come out as several rows.
long CWordTable::WriteRowsAndCells() {
    CXMLWriter& w = *m_writer;
    const unsigned count = m_table->cells.GetNumOfCells();
    if (count == 0) return WriteEmptyRow();
    // The row list holds one height per row band, indexed by the band
    // number; a table whose first band starts below its top edge begins
    // with the gap's entry, which no row uses.
    // Each row is the run of cells of one band, written left to right or,
    // in a right-to-left table, from the right.
    long err = 0;
    for (unsigned first = 0; first < count && err == 0;) {
        // The band is the part of the key above its low 16 bits: a key of 0x00020005 belongs to
        // band 2.
        const int64_t band = m_table->cells.GetIndexCell(first)->info.sortKey >> 16;
        // Starting one past first means each pass takes at least one cell, so the loop moves on.
        unsigned end = first + 1;
        while (end < count && (m_table->cells.GetIndexCell(end)->info.sortKey >> 16) == band) ++end;
        // The band number picks the height, not a count of the rows written, so gaps between bands
        // do not shift the heights.
        if ((err = StartRow(static_cast<long>(band))) != 0) return err;
        // For a run of cells 3 to 5 the right-to-left order is 5, 4, 3: with end = 6, n = 3 gives
        // 6 - 1 - 0 = 5.
        for (unsigned n = first; n < end && err == 0; ++n)
            err = WriteCell(m_rightToLeft ? end - 1 - (n - first) : n);
        if (err == 0) err = wml::Close(w, wtag::tr);
        first = end;
    }
    return err;
}

// The children of w:tcPr in the schema's order: tcW, gridSpan, vMerge,
// tcBorders, shd, textDirection, vAlign.
long CWordTable::WriteCellProperties(unsigned int cellIndex) {
    CXMLWriter& w = *m_writer;
    const CCell* cell = m_table->cells.GetIndexCell(cellIndex);
    // Tested before w:tcPr is opened; WriteCell depends on this check.
    if (cell == nullptr) return tv_err::kBadBlock;
    const CCellInformation& info = cell->info;
    long err = wml::Open(w, wtag::tcPr);
    if (err == 0)
        err = wml::Element(w, wtag::tcW,
                           {Attr::Num(wattr::w, (static_cast<int64_t>(info.right) - info.left) * 20),
                            Attr::Key(wattr::type, wattr::dxa)});
    // A span of 1 is the default and needs no element.
    if (err == 0 && info.columnsSpannedCopy > 1)
        err = wml::NumVal(w, wtag::gridSpan, info.columnsSpannedCopy);
    if (err == 0) {
        // The last cell of a merge writes w:vMerge without a value, which the format reads as
        // continue. A cell outside any merge gets no element.
        switch (info.verticalMerge) {
            case vertical_merge::kFirst:
                err = wml::KeyVal(w, wtag::vMerge, wattr::restart);
                break;
            case vertical_merge::kContinue:
                err = wml::KeyVal(w, wtag::vMerge, wattr::continueValue);
                break;
            case vertical_merge::kLast:
                err = wml::Empty(w, wtag::vMerge);
                break;
            default:
                break;
        }
    }
    if (err == 0 && m_table->equalBorders == 0) {
        err = wml::Open(w, wtag::tcBorders);
        // In a right-to-left table the model's left and right borders change places, to match the
        // mirrored columns.
        const struct {
            const CBorder* border;
            short tag;
        } sides[] = {{&info.topBorder, wtag::cellTop},
                     {m_rightToLeft ? &info.rightBorder : &info.leftBorder, wtag::cellLeft},
                     {&info.bottomBorder, wtag::cellBottom},
                     {m_rightToLeft ? &info.leftBorder : &info.rightBorder, wtag::cellRight}};
        for (const auto& s : sides) {
            // A side without a line is written as none, so the table style's line does not show
            // there.
            if (err == 0)
                err = s.border->m_type != kNoBorder ? WriteEachBorder(*s.border, s.tag)
                                                    : WriteNoBorder(w, s.tag);
        }
        if (err == 0) err = wml::Close(w, wtag::tcBorders);
    }
    // The size test covers a table for which no grounds were drawn, where the list is empty.
    const bool drawn = cellIndex < m_drawnGround.size() && m_drawnGround[cellIndex];
    // A ground already drawn as a rectangle must not be shaded again, or the shading would hide
    // the drawing over it.
    if (err == 0 && Shaded(info.background) && !drawn) {
        char colour[7];
        wml::HexColour(info.background, colour);
        // The clear pattern shows nothing but the fill colour.
        err = wml::Element(w, wtag::shd,
                           {Attr::Key(wattr::val, wattr::clear), Attr::Key(wattr::color, wattr::autoValue),
                            Attr::Txt(wattr::fill, colour, 6)});
    }
    // Text read down the cell or up it (turned column heads).
    if (err == 0 && (info.textDirection == 1 || info.textDirection == 2))
        err = wml::KeyVal(w, wtag::textDirection, info.textDirection == 1 ? wattr::tbRl : wattr::btLr);
    if (err == 0) {
        // Any value other than 1 or 2 places the text at the top.
        const int16_t placement = info.textPlacement == 1   ? wattr::center
                                  : info.textPlacement == 2 ? wattr::bottom
                                                            : wattr::top;
        err = wml::KeyVal(w, wtag::vAlign, placement);
    }
    if (err == 0) err = wml::Close(w, wtag::tcPr);
    return err;
}
