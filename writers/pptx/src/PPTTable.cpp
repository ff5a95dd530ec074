// Slide tables: the frame, the grid, rows and cells with their merges,
// insets, borders and backgrounds, the cell texts and the cells' graphics.
//
// Rows and columns come from the cells' edges (and the table's column edges
// where it has them), so that every row holds one a:tc per grid column and
// a merged cell shows once: its first cell carries gridSpan and rowSpan,
// the cells it covers hMerge or vMerge, whatever way the model marks the
// merge (one cell spanning rows, or a first cell with continuation cells).
#include "pptx/PPTTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PPTMarkup.h"
#include "officemodel/CCell.h"
#include "officemodel/CTable.h"
#include "pptx/PPTText.h"

namespace {
// Border type for an absent line: Border writes it with width 0 and a:noFill.
constexpr uint32_t kNoLine = 6;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr double kHairline = 0.25;      // points
constexpr double kEdgeTolerance = 1.0;  // points: edges this close are one grid line

// Sorted distinct values, those within the tolerance of a kept one dropped.
std::vector<double> Edges(std::vector<double> values) {
    // Sorting lets one pass compare each value with the last one kept. 10, 10.5, 11 and 11.5 give
    // 10 and 11.5, because the distance is measured from the kept 10 and not from the neighbour.
    // Kept edges are thus more than a point apart, and no grid column or row comes out empty.
    std::sort(values.begin(), values.end());
    std::vector<double> out;
    for (double v : values)
        if (out.empty() || v - out.back() > kEdgeTolerance) out.push_back(v);
    return out;
}

// Index of the edge nearest to v.
long Nearest(const std::vector<double>& edges, double v) {
    // On a tie the lower index stays, since only a smaller distance replaces it. An empty list
    // also gives 0, which is no valid index there, so callers make sure of two edges first.
    long best = 0;
    for (long i = 1; i < static_cast<long>(edges.size()); ++i)
        if (std::fabs(edges[size_t(i)] - v) < std::fabs(edges[size_t(best)] - v)) best = i;
    return best;
}

// The cells' edges along one direction: `low` and `high` of each cell.
std::vector<double> CellEdges(const CTable* table, int16_t CCellInformation::*low,
                              int16_t CCellInformation::*high) {
    // The member pointers let one loop serve both directions: left and right for columns, top and
    // bottom for rows.
    std::vector<double> edges;
    const unsigned n = table->cells.GetNumOfCells();
    for (unsigned i = 0; i < n; ++i) {
        const CCell* c = table->cells.GetIndexCell(i);
        if (c == nullptr) continue;
        edges.push_back(c->info.*low);
        edges.push_back(c->info.*high);
    }
    return Edges(edges);
}

// The table's column edges, or the cells' own where it has none.
std::vector<double> ColumnEdges(const CTable* table) {
    // A single grid value bounds no column, so it is treated like none.
    if (table->GridCount() < 2) return CellEdges(table, &CCellInformation::left, &CCellInformation::right);
    std::vector<double> xs;
    for (long i = 0; i < table->GridCount(); ++i) xs.push_back(static_cast<double>(table->GridValue(i)));
    return Edges(xs);
}

// A table without cells has no row edges; its one row then takes the frame's height.
std::vector<double> RowEdges(const CTable* table) {
    return CellEdges(table, &CCellInformation::top, &CCellInformation::bottom);
}

// The frame record's size: its far edges are from the page's corner.
double FrameWidth(const tablefixframe& frame) { return std::max(0, frame.width - frame.h); }
// A height of 300 with v at 100 gives 200; a far edge before the near one gives 0, not a negative
// size.
double FrameHeight(const tablefixframe& frame) { return std::max(0, frame.height - frame.v); }

// A cell's place on the grid: its first row and column and how many of each it covers. The spans
// stay within the grid, and a continuation cell found later may lengthen `rows`. The cell itself
// still belongs to the table.
struct Placed {
    const CCell* cell = nullptr;
    long row = 0, column = 0, rows = 1, columns = 1;
};
}  // namespace

// For lengths only: it applies the scale but not the slide's origin, which ProcessTable adds to
// the frame's position itself.
int64_t CPPTTable::Emu(double points) const { return pptx::Emu(points * m_scale); }

// Has to run before ProcessTables, as it readies the writer that all the tables share. Scale,
// slide number and origin are set separately.
void CPPTTable::Init(CWrapper wrapper, int slideFile, afs_pci_float_rect margins, CFontList fonts,
                     CTextConversions conversions) {
    m_wrapper = wrapper;
    m_slideFile = slideFile;
    m_margins = margins;
    m_fonts = fonts;
    m_conversions = conversions;
    m_writer.Initialize(wrapper);
}

void CPPTTable::Dispose() { m_writer.Dispose(); }

// Empty places in the list are passed over. The first failing table ends the run, with the tables
// before it already in the slide file.
long CPPTTable::ProcessTables(CTableList tables, CPPTGraphics& graphics) {
    const unsigned count = tables.GetTableCount();
    for (unsigned i = 0; i < count; ++i) {
        CTable* table = tables.GetIndexTable(i);
        if (table == nullptr) continue;
        long err = ProcessTable(table, graphics);
        if (err != 0) return err;
    }
    return 0;
}

std::string CPPTTable::Border(const char* element, const CBorder& border) const {
    const int16_t style = static_cast<int16_t>(border.m_type);
    // A drawn line is a hairline at least: a width of 0 would show nothing.
    const double points = border.m_width + border.m_widthHundredths / 100.0;
    // Whole points and hundredths add up, so 1 and 50 make 1.5. The minimum applies before
    // scaling: at scale 0.5 a line of width 0 comes out 0.125 points wide.
    const double width = border.m_type == kNoLine ? 0 : std::max(kHairline, points);
    std::string xml = std::string("<") + element + pptx::Attr("w", Emu(width)) +
                      pptx::Attr("cmpd", CPPTGraphics::CompoundLineStyle(style)) + ">";
    if (border.m_type == kNoLine)
        xml += "<a:noFill/>";
    else
        xml += "<a:solidFill>" + pptx::ColorElement(border.m_lineColor) + "</a:solidFill>";
    xml += "<a:prstDash" + pptx::Attr("val", CPPTGraphics::LineDashingStyle(style)) + "/></" + element + ">";
    return xml;
}

std::string CPPTTable::CellProperties(const CCellInformation& cell) const {
    // 0 is top and 2 is bottom; any other value is centred.
    const char* anchor = cell.textPlacement == 0 ? "t" : cell.textPlacement == 2 ? "b" : "ctr";
    // The bottom inset is written as 0 because leaving it out would bring in the format's own
    // default inset.
    std::string xml = "<a:tcPr" + pptx::Attr("marL", Emu(cell.marginLeft)) +
                      pptx::Attr("marR", Emu(cell.marginRight)) + pptx::Attr("marT", Emu(cell.marginTop)) +
                      pptx::Attr("marB", int64_t{0}) + pptx::Attr("anchor", anchor) + ">";
    // The schema fixes this order: left, right, top and bottom lines, then the fill.
    xml += Border("a:lnL", cell.leftBorder) + Border("a:lnR", cell.rightBorder) +
           Border("a:lnT", cell.topBorder) + Border("a:lnB", cell.bottomBorder);
    // The mask ignores the top byte, so white is recognised whatever stands there. A white cell is
    // written without a fill.
    if ((cell.background & 0xFFFFFFu) != kWhite)
        xml += "<a:solidFill>" + pptx::ColorElement(cell.background) + "</a:solidFill>";
    xml += "</a:tcPr>";
    return xml;
}

std::string CPPTTable::TableGrid(const CTable* table) const {
    // WriteRowsAndCells takes its columns from the same ColumnEdges, which keeps the a:gridCol
    // count equal to the cells in each row. Edges 0, 100 and 250 give widths of 100 and 150.
    const std::vector<double> xs = ColumnEdges(table);
    std::string xml = "<a:tblGrid>";
    for (size_t i = 1; i < xs.size(); ++i)
        xml += "<a:gridCol" + pptx::Attr("w", Emu(xs[i] - xs[i - 1])) + "/>";
    // A table without edges still has one column.
    if (xs.size() < 2) xml += "<a:gridCol" + pptx::Attr("w", Emu(FrameWidth(table->properties.frame))) + "/>";
    xml += "</a:tblGrid>";
    return xml;
}

// Writes the inside of one a:tc, text before properties as the schema wants; the caller writes the
// tags around it. A place covered by a merge gets an empty text but the properties of the covering
// cell, so borders and background run on across the merge. A null cell gets an empty text and an
// empty a:tcPr.
long CPPTTable::WriteCell(const CCell* cell, bool continuation, int64_t columnSpan) {
    (void)columnSpan;
    PPTTextBoxRecord record{};
    CText text;
    text.InitializeText(m_wrapper);
    if (!continuation && cell != nullptr) {
        text = cell->content.text;
        // A raw copy of the record's full size, so floatingData must hold at least that many
        // bytes.
        std::memcpy(record.bytes, cell->info.floatingData, sizeof record.bytes);
    }
    CPPTText writer;
    writer.InitializeText(m_wrapper, text, &m_writer, m_fonts, m_conversions);
    writer.SetScale(m_scale);
    writer.SetSlideNumber(m_slideNumber);
    // Link numbers come from the slide's graphics, so a target already met on the slide reuses its
    // relationship. The callback reads m_graphics, which is set only while ProcessTable has the
    // rows written.
    if (!continuation && cell != nullptr && m_graphics != nullptr) {
        writer.SetLinks(&cell->content.annotations, [this](const std::string& target, long* number) {
            return m_graphics->RelateLink(target, number);
        });
    }
    long err = writer.ProcessTableText(record);
    if (err == 0 && cell != nullptr)
        err = pptx::Put(m_writer, CellProperties(cell->info));
    else if (err == 0)
        err = pptx::Put(m_writer, "<a:tcPr/>");
    return err;
}

// Works in two passes. The first puts the cells on the grid and notes in `owner` which one covers
// each position; the second walks the grid and writes one a:tc per position, deriving the merge
// attributes from that owner.
long CPPTTable::WriteRowsAndCells(CTable* table) {
    const unsigned n = table->cells.GetNumOfCells();
    const std::vector<double> xs = ColumnEdges(table);
    const std::vector<double> ys = RowEdges(table);
    // Three edges bound two columns. The minimum of 1 here and for the rows lets a table without
    // edges still write one cell.
    const long columns = std::max<long>(1, static_cast<long>(xs.size()) - 1);
    const long rows = std::max<long>(1, static_cast<long>(ys.size()) - 1);
    // Which placed cell covers each grid position.
    std::vector<long> owner(size_t(rows * columns), -1);
    // `owner` holds indexes into this list, row by row at r * columns + k, with -1 for a free
    // position. Indexes stay valid when the list grows, where pointers would not.
    std::vector<Placed> placed;
    for (unsigned i = 0; i < n; ++i) {
        const CCell* c = table->cells.GetIndexCell(i);
        if (c == nullptr) continue;
        Placed p;
        p.cell = c;
        if (xs.size() >= 2) {
            // A cell starting nearest the last edge would lie past the grid, so it moves into the
            // last column. With edges 0, 100 and 250, a cell from 0 to 250 gets column 0 and a
            // span of 2.
            p.column = std::min(Nearest(xs, c->info.left), columns - 1);
            p.columns = std::max<long>(1, Nearest(xs, c->info.right) - p.column);
        }
        if (ys.size() >= 2) {
            p.row = std::min(Nearest(ys, c->info.top), rows - 1);
            p.rows = std::max<long>(1, Nearest(ys, c->info.bottom) - p.row);
        }
        // Both spans are held inside the grid, because the loops below index `owner` with them
        // unchecked.
        p.columns = std::min(p.columns, columns - p.column);
        p.rows = std::min(p.rows, rows - p.row);
        // The earlier cell in the list wins. This also drops continuation cells whose place a
        // row-spanning first cell has already claimed.
        if (owner[size_t(p.row * columns + p.column)] >= 0) continue;  // a second cell on one place
        // A continuation cell of a vertical merge joins the cell above it.
        if ((c->info.verticalMerge & (vertical_merge::kContinue | vertical_merge::kLast)) != 0 && p.row > 0) {
            // Works only if the cell above was placed earlier in the list. With nothing above, or
            // an owner that starts in another column, the continuation is placed as a cell of its
            // own.
            long above = owner[size_t((p.row - 1) * columns + p.column)];
            if (above >= 0 && placed[size_t(above)].column == p.column) {
                Placed& first = placed[size_t(above)];
                // A first cell at row 1 with one row, joined by a one-row continuation at row 2,
                // grows to 2 + 1 - 1 = 2 rows.
                first.rows = std::max(first.rows, p.row + p.rows - first.row);
                for (long r = first.row; r < first.row + first.rows; ++r)
                    for (long k = first.column; k < first.column + first.columns; ++k)
                        if (owner[size_t(r * columns + k)] < 0) owner[size_t(r * columns + k)] = above;
                continue;
            }
        }
        const long id = static_cast<long>(placed.size());
        placed.push_back(p);
        // Only free positions are claimed, so where cells overlap the earlier one keeps its place.
        for (long r = p.row; r < p.row + p.rows; ++r)
            for (long k = p.column; k < p.column + p.columns; ++k)
                if (owner[size_t(r * columns + k)] < 0) owner[size_t(r * columns + k)] = id;
    }
    for (long r = 0; r < rows; ++r) {
        double height =
            ys.size() >= 2 ? ys[size_t(r + 1)] - ys[size_t(r)] : FrameHeight(table->properties.frame);
        if (long err = pptx::Put(m_writer, "<a:tr" + pptx::Attr("h", Emu(height)) + ">"); err != 0)
            return err;
        for (long k = 0; k < columns; ++k) {
            const long id = owner[size_t(r * columns + k)];
            const Placed* p = id >= 0 ? &placed[size_t(id)] : nullptr;
            std::string open = "<a:tc";
            bool continuation = false;
            if (p == nullptr) {
                // A grid place no cell covers: an empty cell.
            } else if (p->row == r && p->column == k) {
                if (p->columns > 1) open += pptx::Attr("gridSpan", static_cast<int64_t>(p->columns));
                if (p->rows > 1) open += pptx::Attr("rowSpan", static_cast<int64_t>(p->rows));
            } else {
                // A cell over two rows and two columns writes gridSpan and rowSpan at its first
                // place and hMerge beside it; the row below gets gridSpan with vMerge, then hMerge
                // with vMerge.
                continuation = true;
                if (p->row == r) {
                    open += pptx::Attr("hMerge", "1");
                } else {
                    if (p->column == k && p->columns > 1)
                        open += pptx::Attr("gridSpan", static_cast<int64_t>(p->columns));
                    if (p->column != k) open += pptx::Attr("hMerge", "1");
                    open += pptx::Attr("vMerge", "1");
                }
            }
            if (long err = pptx::Put(m_writer, open + ">"); err != 0) return err;
            if (long err = WriteCell(p != nullptr ? p->cell : nullptr, continuation, 0); err != 0) return err;
            if (long err = pptx::Put(m_writer, "</a:tc>"); err != 0) return err;
        }
        if (long err = pptx::Put(m_writer, "</a:tr>"); err != 0) return err;
    }
    return 0;
}

long CPPTTable::ProcessTable(CTable* table, CPPTGraphics& graphics) {
    const tablefixframe& frame = table->properties.frame;
    // Tables and drawn shapes count on the same nextShapeId, which keeps their ids on the slide
    // apart.
    const std::string id = std::to_string(graphics.nextShapeId++);
    std::string xml =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + id + "\" name=\"Table " + id +
        "\"/><p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/>"
        "</p:nvGraphicFramePr>";
    // The frame covers the grid where the cells stand on the page.
    const std::vector<double> xs = ColumnEdges(table), ys = RowEdges(table);
    // Each direction falls back to the frame record by itself, so a table may take its left from
    // the edges and its top from the frame.
    const double left = xs.size() >= 2 ? xs.front() : frame.h, top = ys.size() >= 2 ? ys.front() : frame.v;
    const double width = xs.size() >= 2 ? xs.back() - left : FrameWidth(frame);
    const double height = ys.size() >= 2 ? ys.back() - top : FrameHeight(frame);
    // The origin is added after scaling: a left of 72 at scale 0.5 with origin 10 gives 46 points.
    // The member Emu would scale the origin as well, so the offsets use pptx::Emu.
    xml += "<p:xfrm><a:off" + pptx::Attr("x", pptx::Emu(left * m_scale + m_originX)) +
           pptx::Attr("y", pptx::Emu(top * m_scale + m_originY)) + "/><a:ext" + pptx::Attr("cx", Emu(width)) +
           pptx::Attr("cy", Emu(height)) + "/></p:xfrm>";
    xml += std::string(
               "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\">"
               "<a:tbl><a:tblPr/>") +
           TableGrid(table);
    if (long err = pptx::Put(m_writer, xml); err != 0) return err;
    m_graphics = &graphics;
    const long rows = WriteRowsAndCells(table);
    // Cleared before the result is checked, so no pointer to the caller's graphics stays behind
    // after a failure either.
    m_graphics = nullptr;
    if (rows != 0) return rows;
    if (long err = pptx::Put(m_writer, "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>"); err != 0)
        return err;
    // The graphics write to the same file through their own writer, so the finished frame has to
    // be there first; otherwise the cells' drawings would come before it.
    if (long err = pptx::Flush(m_writer, m_slideFile); err != 0) return err;
    // The cells' drawings follow the frame, at their own places.
    const unsigned n = table->cells.GetNumOfCells();
    // Goes through the table's own list and not the placed cells, so drawings in cells that were
    // joined or dropped from the grid are still written.
    for (unsigned i = 0; i < n; ++i) {
        const CCell* c = table->cells.GetIndexCell(i);
        if (c == nullptr) continue;
        if (long err = graphics.ProcessGraphics(c->content.graphics); err != 0) return err;
    }
    return 0;
}
