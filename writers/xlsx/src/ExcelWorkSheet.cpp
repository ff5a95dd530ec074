// The worksheet part and its grid: rows and cells of the first table of a
// page (or of every page), text cells as shared strings.
#include "xlsx/ExcelWorkSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ExcelParts.h"
#include "officemodel/CCell.h"
#include "officemodel/CCellNumberFormat.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPage.h"
#include "officemodel/CPageSetup.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "officemodel/CText.h"
#include "officemodel/CTextConversions.h"
#include "officemodel/CellValue.h"
#include "officemodel/PictureFrame.h"
#include "officemodel/TablePlaces.h"
#include "ooxml/DrawingShapes.h"
#include "ooxml/XMLCommonUtilities.h"
#include "ooxml/XMLEscape.h"
#include "xlsx/ExcelText.h"

namespace {
constexpr int64_t kRowsBetweenPages = 4;
// The height of a row without one of its own, points.
constexpr double kDefaultRowHeight = 15;

// A column width in points as digits of the default font (7 pixels at 96
// per inch), so that the column is as wide as on the page.
std::string Width(double points) { return cell_value::DoubleToString(SheetGeometry::Characters(points)); }

const char kWorksheetStart[] =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";

}  // namespace

namespace {
// Whether the writer draws the shape: pictures, text boxes and form
// controls (not on pages of pictures only) and drawn shapes.
bool Drawn(const CShape* shape, bool imagesOnly) {
    return CExcelDrawing::IsTextBox(shape) || CExcelComments::IsControl(shape)
               ? !imagesOnly
               : CExcelDrawing::IsPicture(shape) || drawing_shapes::IsDrawable(shape);
}

// The shape at `k` and, for a group, its members (a nested group counting
// as one) into `into`; a group that keeps members goes in as one item,
// its members listed under it in `groups`. Form controls are shapes of the
// sheet's other drawing and go to `top` wherever they stand. The index
// after the shape and its members.
unsigned CollectShape(const CShapeList& shapes, unsigned k, bool imagesOnly, std::vector<CShape*>* into,
                      std::vector<CShape*>* top, ExcelGroupMembers* groups, int depth) {
    CShape* shape = shapes.GetIndexShape(k++);
    if (shape == nullptr) return k;
    if (shape->GetKind() != shape_kind::kGroup) {
        if (Drawn(shape, imagesOnly)) (CExcelComments::IsControl(shape) ? top : into)->push_back(shape);
        return k;
    }
    std::vector<CShape*> members;
    // Groups deeper than any drawing nests them are taken flat.
    constexpr int kDeepest = 64;
    std::vector<CShape*>* target = depth < kDeepest ? &members : into;
    for (int64_t m = 0; m < shape->header.MemberCount() && k < shapes.GetShapeCount(); ++m)
        k = CollectShape(shapes, k, imagesOnly, target, top, groups, depth + 1);
    if (!members.empty()) {
        into->push_back(shape);
        (*groups)[shape] = std::move(members);
    }
    return k;
}

// The shapes of the pictures that this writer draws. The picture's own
// group header and frame rectangle are no drawing of the page; the groups
// nested in it are drawn as groups.
void CollectArt(const CGroupList& groups, bool imagesOnly, std::vector<CShape*>* art,
                ExcelGroupMembers* members) {
    for (unsigned g = 0; g < groups.GetGroupCount(); ++g) {
        const CGroup* group = groups.GetIndexGroup(g);
        if (group == nullptr) continue;
        const CShapeList& shapes = group->shapes;
        unsigned k = 0;
        const CShape* first = shapes.GetIndexShape(0);
        if (first != nullptr && first->GetKind() == shape_kind::kGroup) k = IsPictureFrame(shapes, 1) ? 2 : 1;
        while (k < shapes.GetShapeCount()) k = CollectShape(shapes, k, imagesOnly, art, art, members, 0);
    }
}

// The form fields of the groups' controls, released.
void ReleaseControls(CWrapper host, const CGroupList& groups) {
    for (unsigned g = 0; g < groups.GetGroupCount(); ++g)
        if (const CGroup* group = groups.GetIndexGroup(g))
            for (unsigned k = 0; k < group->shapes.GetShapeCount(); ++k)
                if (CShape* shape = group->shapes.GetIndexShape(k))
                    CExcelComments::ReleaseFormField(host, *shape);
}

// Whether the shape stands within a table's area or, with `overlapping`,
// covers part of it.
bool OnTable(const std::vector<CTable*>& tables, const CShape& shape, bool overlapping) {
    constexpr double kSlack = 2;  // points: a rule drawn on a table's edge
    const double top = std::min(shape.header.Top(), shape.header.Bottom());
    const double bottom = std::max(shape.header.Top(), shape.header.Bottom());
    const double left = std::min(shape.header.Left(), shape.header.Right());
    const double right = std::max(shape.header.Left(), shape.header.Right());
    for (const CTable* table : tables) {
        // The table's area: its column grid (page x positions, as the cells'
        // edges) across, its rows down.
        const long grid = table->GridCount();
        if (grid < 2) continue;
        const auto x0 = static_cast<double>(table->GridValue(0));
        const auto x1 = static_cast<double>(table->GridValue(grid - 1));
        const double y0 = table->properties.frame.v;
        double y1 = y0;
        for (long r = 0, rows = table_places::RowCount(*table); r < rows; ++r)
            y1 += std::max<int16_t>(table_places::RowHeight(*table, r), 0);
        if (left >= x0 - kSlack && right <= x1 + kSlack && top >= y0 - kSlack && bottom <= y1 + kSlack)
            return true;
        if (overlapping && std::min(right, x1) - std::max(left, x0) > kSlack &&
            std::min(bottom, y1) - std::max(top, y0) > kSlack)
            return true;
    }
    return false;
}
// Whether every drawing of the pages stands within the text of the pages,
// between the margins (where the text stopped); a text box to where its
// lines end.
bool DrawingsWithinText(const CDocument& document, unsigned first, unsigned last, bool imagesOnly) {
    const CPageSetup& setup = document.m_pageSetup;
    for (unsigned p = first; p <= last && p < document.m_pages.GetPageCount(); ++p) {
        const CPage* page = document.m_pages.GetIndexPage(p);
        if (page == nullptr) continue;
        std::vector<CShape*> art;
        ExcelGroupMembers members;
        CollectArt(page->m_graphics.groups, imagesOnly, &art, &members);
        for (const CShape* shape : art)
            if (!setup.WithinText(shape->header.Left(), shape->header.Right(),
                                  CExcelDrawing::IsTextBox(shape)))
                return false;
    }
    return setup.HasTextWidth();
}
// The colour of an opaque solid fill; -1 for any other fill or none.
int64_t SolidColour(const CShape* shape) {
    const std::string fill = drawing_shapes::Fill(shape);
    const std::string head = "<a:solidFill><a:srgbClr val=\"", tail = "\"/></a:solidFill>";
    if (fill.size() != head.size() + 6 + tail.size() || fill.compare(0, head.size(), head) != 0 ||
        fill.compare(head.size() + 6, tail.size(), tail) != 0)
        return -1;
    return std::strtol(fill.substr(head.size(), 6).c_str(), nullptr, 16);
}

// The cells of the tables whose middle the shape covers and that have no
// ground of their own take its colour, as they showed on the page.
void ShadeCoveredCells(const std::vector<CTable*>& tables, const CShape& shape, uint32_t rgb) {
    constexpr uint32_t kNoGround = 0x80FFFFFF;
    const double top = std::min(shape.header.Top(), shape.header.Bottom());
    const double bottom = std::max(shape.header.Top(), shape.header.Bottom());
    const double left = std::min(shape.header.Left(), shape.header.Right());
    const double right = std::max(shape.header.Left(), shape.header.Right());
    for (CTable* table : tables)
        for (unsigned c = 0; c < table->cells.GetNumOfCells(); ++c) {
            CCell* cell = table->cells.GetIndexCell(c);
            if (cell == nullptr) continue;
            CCellInformation& info = cell->info;
            const double x = (info.left + info.right) / 2.0, y = (info.top + info.bottom) / 2.0;
            // A ground of white or black shows as no fill (see CellFormat).
            const uint32_t ground = info.background & 0xFFFFFF;
            if (x > left && x < right && y > top && y < bottom &&
                (info.background == kNoGround || ground == 0xFFFFFF || ground == 0))
                info.background = rgb;
        }
}
}  // namespace

void CExcelWorkSheet::Initialize(CDocument* document, CFileWriter* package, int contentTypesFork,
                                 CXMLWriter* sharedStrings, int64_t* sharedStringCount,
                                 ExcelStyleTables* styles) {
    m_styles = styles;
    m_document = document;
    m_package = package;
    m_contentTypesFork = contentTypesFork;
    m_sharedStrings = sharedStrings;
    m_sharedStringCount = sharedStringCount;
    m_host = document->m_wrapper;
    m_sheetFork = 0;
    m_drawingCount = 0;
    m_commentsCount = 0;
}

std::string CExcelWorkSheet::PageMargins(const CPageSetup& setup) {
    // Points to inches, as single-precision values.
    auto inches = [](double points) { return cell_value::DoubleToString(static_cast<float>(points / 72.0)); };
    return "<pageMargins left=\"" + inches(setup.m_leftMargin) + "\" right=\"" +
           inches(setup.SheetRightMargin()) + "\" top=\"" + inches(setup.m_topMargin) + "\" bottom=\"" +
           inches(setup.m_bottomMargin) + "\" header=\"0\" footer=\"0\"/>";
}

std::string CExcelWorkSheet::PageSetup(const CPageSetup& setup, bool fitWidth) {
    // Without the paper a reader prints on its own default (A4 where the
    // source was Letter).
    std::string attributes;
    if (const int code = setup.SheetPaperCode(); code != 0)
        attributes = " paperSize=\"" + std::to_string(code) + "\" orientation=\"" +
                     (setup.m_width > setup.m_height ? "landscape" : "portrait") + "\"";
    if (fitWidth) attributes += " fitToWidth=\"1\" fitToHeight=\"0\"";
    return attributes.empty() ? std::string() : "<pageSetup" + attributes + "/>";
}

std::string CExcelWorkSheet::ColumnLetters(long column) {
    char letters[16];
    int n = static_cast<int>(sizeof letters);
    long k = column + 1;
    while (k > 0 && n > 0) {
        --k;
        letters[--n] = static_cast<char>('A' + k % 26);
        k /= 26;
    }
    return std::string(letters + n, sizeof letters - static_cast<size_t>(n));
}

long CExcelWorkSheet::WriteCellTag(long column, int64_t row, long style, bool shared) {
    std::string tag = "<c r=\"" + ColumnLetters(column) + std::to_string(row + 1) + "\" s=\"" +
                      std::to_string(style) + "\"" + (shared ? " t=\"s\"" : "") + ">";
    return m_writer.AppendString(tag.c_str());
}

long CExcelWorkSheet::StyleOf(const CCell* cell, bool hasText, const std::string& number,
                              const std::string& text) {
    if (m_styles == nullptr || cell == nullptr) return 0;
    const CCellNumberFormat* format = number.empty() ? nullptr : cell->numberFormat;
    if (format == nullptr) return m_styles->CellFormat(m_document, *cell, hasText, 0, std::string());
    const size_t first = text.find_first_not_of(' ');
    const char lead = first != std::string::npos ? text[first] : ' ';
    std::string shown;
    // A number printed with its plus sign (a change, a difference) shows it
    // still: "+14" is not "14".
    if (lead == '+' && number[0] != '-')
        shown = ExcelStyleTables::PlusSignedCode(format->formatId, format->GetFormatCode());
    // A zero printed in brackets (a loss that rounds to nothing, "(0.0)")
    // keeps them, which the negative section alone never shows for zero.
    if (lead == '(' && std::strtod(number.c_str(), nullptr) == 0)
        shown = ExcelStyleTables::BracketedZeroCode(format->GetFormatCode());
    if (!shown.empty()) return m_styles->CellFormat(m_document, *cell, hasText, 0, shown);
    return m_styles->CellFormat(m_document, *cell, hasText, format->formatId, format->GetFormatCode());
}

long CExcelWorkSheet::WriteCell(CCell* cell, long column, int64_t row, long* style) {
    const CText& text = cell->content.text;
    std::vector<size_t> runStarts;
    long err = 0;
    const std::string value = cell_value::PlainText(m_document, text, &runStarts, &err);
    if (err != 0) return err;
    // Pages of pictures only write no text.
    const bool hasText = !m_imagesOnly && cell_value::HasVisibleText(value);
    if (hasText) m_headerFooter.AddCell(m_document, *cell, value, runStarts, m_page);
    // A recognised number goes into the cell itself; what does not read as
    // one (a part number with leading zeros, a date that does not exist)
    // the model left as text.
    const std::string number =
        hasText ? cell_value::RecognisedNumber(m_document, cell, value) : std::string();
    *style = StyleOf(cell, hasText, number, value);
    if (!hasText) {
        // An empty cell keeps its place, borders and fill but holds no value.
        err = WriteCellTag(column, row, *style, false);
        return err == 0 ? m_writer.AppendString("</c>") : err;
    }
    if (!number.empty()) {
        err = WriteCellTag(column, row, *style, false);
        if (err == 0) err = m_writer.AppendString(("<v>" + number + "</v></c>").c_str());
        return err;
    }
    // The text keeps its runs: each with its own font, size, colour and
    // attributes.
    return WriteSharedStringCell(column, row, excel_text::CellRuns(m_document, text, value, runStarts),
                                 *style);
}

long CExcelWorkSheet::WriteColumns(const CTable* table) {
    auto col = [](long first, long last, double points) {
        return "<col min=\"" + std::to_string(first) + "\" max=\"" + std::to_string(last) + "\" width=\"" +
               Width(points) + "\" customWidth=\"1\"/>";
    };
    // The columns beyond the table (all of them on a sheet without one) at
    // the width the drawing's anchors count with, whatever a reader's own
    // default.
    std::string cols = "<sheetFormatPr defaultColWidth=\"" + Width(m_geometry.defaultColumn) +
                       "\" defaultRowHeight=\"" + cell_value::DoubleToString(kDefaultRowHeight) + "\"/>";
    if (table == nullptr || table->GridCount() < 2) return m_writer.AppendString(cols.c_str());
    cols += "<cols>";
    const long columns = std::min<long>(table->GridCount() - 1, std::max<short>(table->numberOfColumns, 1));
    for (long i = 0; i < columns; ++i)
        cols += col(i + 1, i + 1, static_cast<double>(table->GridValue(i + 1) - table->GridValue(i)));
    cols += "</cols>";
    return m_writer.AppendString(cols.c_str());
}

long CExcelWorkSheet::WriteTable(CTable* table, int64_t& rowCounter) {
    const std::vector<std::vector<table_places::Place>> rows = table_places::CellsByRow(*table);
    // A row without a height of its own shows at the default height.
    const double below = m_geometry.AddTableRows(*table, rowCounter, kDefaultRowHeight);
    for (long r = 0; r < static_cast<long>(rows.size()); ++r, ++rowCounter)
        if (long err = WriteTableRow(*table, rows[static_cast<size_t>(r)], r, rowCounter); err != 0)
            return err;
    m_pageCursor = std::max(m_pageCursor, below);
    return 0;
}

long CExcelWorkSheet::WriteTableRow(const CTable& table, const std::vector<table_places::Place>& cells,
                                    long r, int64_t row) {
    // A row without a height of its own states the default height the
    // sheet's geometry counts it at: left to the reader, a row is fitted to
    // its text and the drawings anchored below it would move.
    const int16_t own = table_places::RowHeight(table, r);
    const std::string height = own > 0 ? std::to_string(own) : cell_value::DoubleToString(kDefaultRowHeight);
    const std::string tag =
        "<row r=\"" + std::to_string(row + 1) + "\" ht=\"" + height + "\" customHeight=\"1\">";
    if (long err = m_writer.AppendString(tag.c_str()); err != 0) return err;
    long column = 0;
    for (const auto& [place, cell] : cells) {
        // A cell whose edge is no column edge, or that overlaps the one
        // before, takes the next free column.
        column = std::max(column, place);
        if (column >= table.numberOfColumns) break;
        if (long err = WriteTableCell(table, cell, r, row, &column); err != 0) return err;
    }
    return m_writer.AppendString("</row>");
}

long CExcelWorkSheet::WriteTableCell(const CTable& table, CCell* cell, long r, int64_t row, long* column) {
    long style = 0;
    const long written = WriteCell(cell, *column, row, &style);
    // A cell's drawings and pictures are placed once its rows stand.
    CollectArt(cell->content.graphics.groups, m_imagesOnly, &m_cellArt, &m_groupMembers);
    if (written != 0) return written;
    if (CExcelComments::HasNote(*cell))
        if (long err = m_comments.Add(*cell, *column, row); err != 0) return err;
    // A cell spanning columns or rows shows as one merged cell; the rows
    // below it hold its continuations, which merge nothing.
    const int64_t span = std::max<int64_t>(cell->info.columnsSpannedCopy, 1);
    const bool continuation = cell->info.verticalMerge == vertical_merge::kContinue ||
                              cell->info.verticalMerge == vertical_merge::kLast;
    const long last = std::min<long>(*column + static_cast<long>(span) - 1, table.numberOfColumns - 1);
    long rowsBelow = 0;
    if (cell->info.verticalMerge == vertical_merge::kFirst && cell->info.rowsSpanned > 1)
        rowsBelow = std::min<long>(static_cast<long>(cell->info.rowsSpanned) - 1,
                                   table_places::RowCount(table) - 1 - r);
    if (!continuation && (last > *column || rowsBelow > 0)) {
        m_merges += "<mergeCell ref=\"" + ColumnLetters(*column) + std::to_string(row + 1) + ":" +
                    ColumnLetters(last) + std::to_string(row + 1 + rowsBelow) + "\"/>";
        ++m_mergeCount;
    }
    ++*column;
    // The columns a spanning cell covers get empty cells in its format (so
    // its borders show).
    for (int64_t k = 1; k < span && *column < table.numberOfColumns; ++k, ++*column) {
        if (long err = WriteCellTag(*column, row, style, false); err != 0) return err;
        if (long err = m_writer.AppendString("</c>"); err != 0) return err;
    }
    return 0;
}

long CExcelWorkSheet::FillRowsTo(double y, int64_t& rowCounter) {
    // Empty rows of the default height stand for the page between tables
    // and boxes, so that a box lands where it stands on the page.
    while (m_pageCursor + 1 < y) {
        const double height = std::min(kDefaultRowHeight, y - m_pageCursor);
        char ht[32];
        std::snprintf(ht, sizeof ht, "%.4g", height);
        const std::string row =
            "<row r=\"" + std::to_string(rowCounter + 1) + "\" ht=\"" + ht + "\" customHeight=\"1\"/>";
        if (long err = m_writer.AppendString(row.c_str()); err != 0) return err;
        m_geometry.rows.push_back({m_pageCursor, height, rowCounter});
        m_pageCursor += height;
        ++rowCounter;
    }
    return 0;
}

long CExcelWorkSheet::WritePage(CPage* page, int64_t& rowCounter, bool imagesOnly, bool* wrote) {
    *wrote = false;
    // The page's rows begin below the sheet's earlier rows: the previous
    // page's at their heights, those without a band of their own (the gaps
    // between pages, lines of text) at the default height.
    for (const SheetGeometry::Band& band : m_geometry.rows) m_geometry.above += band.height;
    const auto banded = static_cast<int64_t>(m_geometry.rows.size());
    m_geometry.above += kDefaultRowHeight * static_cast<double>(rowCounter - m_aboveRow - banded);
    m_aboveRow = rowCounter;
    m_geometry.rows.clear();
    m_groupMembers.clear();
    std::vector<CTable*> tables;
    for (unsigned t = 0; t < page->m_tables.GetTableCount(); ++t)
        if (CTable* table = page->m_tables.GetIndexTable(t))
            if (!imagesOnly || table->cellGraphics != 0) tables.push_back(table);
    std::stable_sort(tables.begin(), tables.end(), [](const CTable* a, const CTable* b) {
        return a->properties.frame.v < b->properties.frame.v;
    });
    std::vector<CShape*> boxes;
    double boxesTop = 1e9, boxesBottom = 0;
    std::vector<CShape*> art;
    CollectArt(page->m_graphics.groups, imagesOnly, &art, &m_groupMembers);
    for (CShape* shape : art) {
        // The rules and shading of a table are its cells' borders and
        // fills; drawn over the cells they would hide their text. So would
        // a filled shape that reaches past the table (a band behind a row
        // running on to the page's edge): the sheet's drawing lies over its
        // cells, whatever lay behind the text on the page.
        if (drawing_shapes::IsDrawable(shape) && !CExcelDrawing::IsTextBox(shape) &&
            !CExcelDrawing::IsPicture(shape) &&
            OnTable(tables, *shape, drawing_shapes::Fill(shape) != "<a:noFill/>")) {
            // Its colour stays with the cells it lay behind.
            if (const int64_t rgb = SolidColour(shape); rgb >= 0)
                ShadeCoveredCells(tables, *shape, static_cast<uint32_t>(rgb));
            continue;
        }
        boxes.push_back(shape);
        boxesTop = std::min(boxesTop, std::min(shape->header.Top(), shape->header.Bottom()));
        boxesBottom = std::max(boxesBottom, std::max(shape->header.Top(), shape->header.Bottom()));
    }
    if (tables.empty() && boxes.empty()) return 0;
    *wrote = true;
    // The page from its first table or box down.
    m_pageCursor = boxes.empty() ? tables.front()->properties.frame.v : boxesTop;
    if (!tables.empty()) m_pageCursor = std::min<double>(m_pageCursor, tables.front()->properties.frame.v);
    for (CTable* table : tables) {
        if (long err = FillRowsTo(table->properties.frame.v, rowCounter); err != 0) return err;
        if (long err = WriteTable(table, rowCounter); err != 0) return err;
    }
    if (long err = FillRowsTo(boxesBottom, rowCounter); err != 0) return err;
    // The drawings of the tables' cells, now that their rows stand.
    boxes.insert(boxes.end(), m_cellArt.begin(), m_cellArt.end());
    m_cellArt.clear();
    for (CShape* shape : boxes) {
        // Form controls are shapes of the sheet's VML drawing, the rest of
        // its DrawingML drawing.
        const long err = CExcelComments::IsControl(shape) ? m_comments.AddControl(shape, m_geometry)
                                                          : m_drawing.Add(shape, m_groupMembers, m_geometry);
        if (err != 0) return err;
    }
    m_groupMembers.clear();
    return 0;
}

long CExcelWorkSheet::WriteSharedStringCell(long column, int64_t row, const std::string& item, long style) {
    long err = WriteCellTag(column, row, style, true);
    if (err == 0) err = m_sharedStrings->AppendString(("<si>" + item + "</si>").c_str());
    if (err == 0) {
        const std::string v = "<v>" + std::to_string((*m_sharedStringCount)++) + "</v></c>";
        err = m_writer.AppendString(v.c_str());
    }
    return err;
}

void CExcelWorkSheet::ReleaseUnwrittenControls(CWrapper host, CPage& page) {
    // The fields of written controls are released already; those of the
    // page's and its cells' other controls (left out of a page of pictures
    // only, on a failed page or one no sheet takes) go as soon as the
    // writer is done with the page rather than at the conversion's end.
    ReleaseControls(host, page.m_graphics.groups);
    for (unsigned t = 0; t < page.m_tables.GetTableCount(); ++t)
        if (const CTable* table = page.m_tables.GetIndexTable(t))
            for (unsigned c = 0; c < table->cells.GetNumOfCells(); ++c)
                if (CCell* cell = table->cells.GetIndexCell(c))
                    ReleaseControls(host, cell->content.graphics.groups);
}

long CExcelWorkSheet::WritePageText(CPage* page, int64_t& rowCounter) {
    long err = 0;
    const std::string text = cell_value::PlainText(m_document, page->m_text, nullptr, &err);
    if (err != 0) return err;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!cell_value::HasVisibleText(line)) continue;
        if ((err = WriteTextRow(line, rowCounter)) != 0) return err;
        ++rowCounter;
    }
    return 0;
}

long CExcelWorkSheet::WriteTextRow(const std::string& line, int64_t row) {
    // At the default height the later pages' drawings count it at.
    const std::string tag = "<row r=\"" + std::to_string(row + 1) + "\" ht=\"" +
                            cell_value::DoubleToString(kDefaultRowHeight) + "\" customHeight=\"1\">";
    long err = m_writer.AppendString(tag.c_str());
    if (err == 0) err = WriteSharedStringCell(0, row, "<t>" + excel_text::CellText(line) + "</t>");
    if (err == 0) err = m_writer.AppendString("</row>");
    return err;
}

long CExcelWorkSheet::AddDataForSheetFile(unsigned sheetIndex, bool sheetPerPage, bool imagesOnly) {
    m_merges.clear();
    m_mergeCount = 0;
    m_headerFooter = ExcelHeaderFooter{};
    m_imagesOnly = imagesOnly;
    const unsigned pages = m_document->m_pages.GetPageCount();
    // The columns take the widths of the sheet's table, or of the widest of
    // the tables one below the other.
    const CTable* widths = nullptr;
    for (unsigned p = sheetPerPage ? sheetIndex : 0; p < pages && (p == sheetIndex || !sheetPerPage); ++p) {
        const CPage* page = m_document->m_pages.GetIndexPage(p);
        const CTable* table = page != nullptr ? page->m_tables.GetIndexTable(0) : nullptr;
        if (table != nullptr && (widths == nullptr || table->numberOfColumns > widths->numberOfColumns))
            widths = table;
    }
    // A sheet of tables prints one page wide, as each page of the source
    // was: its columns have the page's widths, which a reader measuring the
    // default font's digits wider than Excel's 7 pixels (LibreOffice) would
    // otherwise push past the margin, the last column onto a page of its
    // own. Where drawings reach past the page's text (boxes a little wider
    // than their lines) the sheet keeps its size: a reader fitting the
    // drawings too would shrink every page for them.
    const unsigned first = sheetPerPage ? sheetIndex : 0;
    const unsigned last = sheetPerPage ? sheetIndex : (pages > 0 ? pages - 1 : 0);
    const bool fitWidth = widths != nullptr && DrawingsWithinText(*m_document, first, last, imagesOnly);
    long err = m_writer.AppendString(fitWidth ? "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>" : "");
    if (err == 0) err = m_writer.AppendString("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
    if (err == 0) err = WriteColumns(widths);
    if (err == 0) err = m_writer.AppendString("<sheetData>");
    int64_t rowCounter = 0;
    m_drawing.Initialize(m_document, m_package, m_contentTypesFork, m_images, &m_drawingCount);
    m_comments.Initialize(m_document, m_package, m_contentTypesFork);
    m_geometry.margin = std::max(0.0, m_document->m_pageSetup.m_leftMargin);
    m_geometry.rows.clear();
    m_geometry.above = 0;
    m_aboveRow = 0;
    m_geometry.SetColumns(widths);
    for (unsigned p = sheetPerPage ? sheetIndex : 0;
         err == 0 && p < pages && (p == sheetIndex || !sheetPerPage); ++p) {
        CPage* page = m_document->m_pages.GetIndexPage(p);
        if (page == nullptr) continue;
        bool wrote = false;
        // Each sheet of its own page takes that page's header; one sheet for
        // all takes the first page's.
        m_page = sheetPerPage ? 0 : static_cast<long>(p);
        err = WritePage(page, rowCounter, imagesOnly, &wrote);
        ReleaseUnwrittenControls(m_host, *page);
        // A page read as flowing text without a table keeps its text, one
        // line a row.
        const int64_t before = rowCounter;
        if (err == 0 && !wrote && !imagesOnly) err = WritePageText(page, rowCounter);
        if (wrote || rowCounter > before) rowCounter += kRowsBetweenPages;
    }
    if (err == 0) err = m_writer.AppendString("</sheetData>");
    if (err == 0 && m_mergeCount > 0) {
        const std::string merges =
            "<mergeCells count=\"" + std::to_string(m_mergeCount) + "\">" + m_merges + "</mergeCells>";
        err = m_writer.AppendString(merges.c_str());
    }
    if (err == 0) err = m_writer.AppendString(PageMargins(m_document->m_pageSetup).c_str());
    if (err == 0) err = m_writer.AppendString(PageSetup(m_document->m_pageSetup, fitWidth).c_str());
    if (err == 0) err = m_writer.AppendString(m_headerFooter.Element().c_str());
    m_headerFooter = ExcelHeaderFooter{};
    std::vector<std::pair<long, std::string>> relationships;
    std::string drawing, legacy;
    if (err == 0) err = m_drawing.Finish(&relationships, &drawing);
    if (err == 0) err = m_comments.Finish(&m_commentsCount, &relationships, &legacy);
    if (err == 0) err = m_writer.AppendString((drawing + legacy).c_str());
    if (err == 0 && !relationships.empty()) err = WriteRelationships(sheetIndex, relationships);
    return err;
}

long CExcelWorkSheet::WriteRelationships(unsigned sheetIndex,
                                         const std::vector<std::pair<long, std::string>>& relationships) {
    FSRefInfo rels{};
    const std::string name = ":xl:worksheets:_rels:sheet" + std::to_string(sheetIndex + 1) + ".xml.rels";
    if (long err = m_package->CreateFile(&rels, 1, name.c_str()); err != 0) return err;
    long err = xlsx_parts::WriteText(*m_package, rels.fork, xlsx_parts::kRelationshipsStart);
    for (size_t i = 0; err == 0 && i < relationships.size(); ++i)
        err = xlsx_parts::AddRelationship(m_host, rels.fork, static_cast<long>(i) + 1, relationships[i].first,
                                          relationships[i].second.c_str());
    if (err == 0) err = xlsx_parts::WriteText(*m_package, rels.fork, xlsx_parts::kRelationshipsEnd);
    const long closed = m_package->CloseFileHandle(rels.fork);
    return err != 0 ? err : closed;
}

long CExcelWorkSheet::BuildEachWorkSheet(unsigned sheetIndex, bool sheetPerPage, bool imagesOnly) {
    const std::string number = std::to_string(sheetIndex + 1);
    const std::string path = ":xl:worksheets:sheet" + number + ".xml";
    FSRefInfo part{};
    const long created = m_package->CreateFile(&part, 1, path.c_str());
    if (created != 0) return created;
    m_sheetFork = part.fork;
    m_writer.Initialize(m_host);
    const long err = WriteSheetPart(number, sheetIndex, sheetPerPage, imagesOnly);
    m_writer.Dispose();
    // A drawing left open by a failure is closed; the run then removes it.
    m_drawing.CloseFile();
    const long closed = m_package->CloseFileHandle(m_sheetFork);
    m_sheetFork = 0;
    return err != 0 ? err : closed;
}

long CExcelWorkSheet::WriteSheetPart(const std::string& number, unsigned sheetIndex, bool sheetPerPage,
                                     bool imagesOnly) {
    long err = m_writer.AppendString(xlsx_parts::kDeclaration);
    if (err == 0) err = m_writer.AppendString(kWorksheetStart);
    if (err == 0) err = AddDataForSheetFile(sheetIndex, sheetPerPage, imagesOnly);
    if (err == 0) {
        const std::string name = "/xl/worksheets/sheet" + number + ".xml";
        err = xlsx_parts::AddOverride(m_host, m_contentTypesFork, name.c_str(), xlsx_parts::kWorksheetType);
    }
    if (err == 0) err = m_writer.AppendString("</worksheet>");
    if (err == 0) err = CXMLCommonUtilities::AddDataToFile(m_host, m_writer, m_sheetFork);
    return err;
}
