// CExcelWorkSheet: one worksheet part per call, xl/worksheets/sheetN.xml,
// whose grid is the first table of a page (or of every page, one below the
// other, with four empty rows between). Text cells become shared strings;
// a page without a table gives its lines of text, one a row.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "officemodel/CWrapper.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLWriter.h"
#include "xlsx/ExcelComments.h"
#include "xlsx/ExcelDrawing.h"
#include "xlsx/ExcelStyles.h"
#include "xlsx/ExcelText.h"

class CCell;
class CPageSetup;
class CShape;
class CDocument;
class CPage;
class CTable;
class CText;
namespace table_places {
struct Place;
}

class CExcelWorkSheet {
  public:
    // Releases the form fields of the page's controls that no sheet wrote.
    static void ReleaseUnwrittenControls(CWrapper host, CPage& page);
    void Initialize(CDocument* document, CFileWriter* package, int contentTypesFork,
                    CXMLWriter* sharedStrings, int64_t* sharedStringCount,
                    ExcelStyleTables* styles = nullptr);
    // The run's media registry, for the pictures of the sheets' drawings.
    void SetImages(CXMLImages* images) { m_images = images; }
    // Writes and closes sheet part sheetIndex + 1. 0 or the first failure;
    // on a failure every fork the sheet opened is closed.
    long BuildEachWorkSheet(unsigned sheetIndex, bool sheetPerPage, bool imagesOnly);

    // Column letters of the 0-based column (A ... Z, AA ... ZZ); columns past
    // ZZ go on with three letters.
    static std::string ColumnLetters(long column);
    // The pageMargins element of the document's margins, in inches.
    static std::string PageMargins(const CPageSetup& setup);
    // The pageSetup element: the document's paper (its size and
    // orientation, where the format names the size) and, with fitWidth, a
    // print one page wide; empty for neither.
    static std::string PageSetup(const CPageSetup& setup, bool fitWidth);

  private:
    // The sheet part's markup and its Override entry, into the open sheet fork.
    long WriteSheetPart(const std::string& number, unsigned sheetIndex, bool sheetPerPage, bool imagesOnly);
    long AddDataForSheetFile(unsigned sheetIndex, bool sheetPerPage, bool imagesOnly);
    long WriteTable(CTable* table, int64_t& rowCounter);
    // Grid row r of the table as sheet row `row`: its cells, each spanning
    // cell merged.
    long WriteTableRow(const CTable& table, const std::vector<table_places::Place>& cells, long r,
                       int64_t row);
    // One cell of grid row r at *column, its note and its merge, and empty
    // cells in its format over the columns it spans; *column moves past
    // them.
    long WriteTableCell(const CTable& table, CCell* cell, long r, int64_t row, long* column);
    // Every table of the page, top to bottom, and its text boxes at their
    // places; *wrote is false for a page with neither.
    long WritePage(CPage* page, int64_t& rowCounter, bool imagesOnly, bool* wrote);
    long FillRowsTo(double y, int64_t& rowCounter);
    // The sheet's relationships part: each (type, target) as rId1, rId2 ...
    long WriteRelationships(unsigned sheetIndex,
                            const std::vector<std::pair<long, std::string>>& relationships);
    // One cell of a table and the merge it starts; its style index is put
    // into *style for the columns it covers.
    long WriteCell(CCell* cell, long column, int64_t row, long* style);
    // The cols element: the widths of the columns of the table.
    long WriteColumns(const CTable* table);
    // The cell's style; number is its recognised value (empty for none),
    // text as the page printed it.
    long StyleOf(const CCell* cell, bool hasText, const std::string& number, const std::string& text);
    // One cell holding a new shared string: item is its content (a t
    // element or r elements).
    long WriteSharedStringCell(long column, int64_t row, const std::string& item, long style = 0);
    // The text of a page without a table: each non-blank line in column A
    // of a row of its own.
    long WritePageText(CPage* page, int64_t& rowCounter);
    // One line in column A of sheet row `row`.
    long WriteTextRow(const std::string& line, int64_t row);
    long WriteCellTag(long column, int64_t row, long style, bool shared);

    CDocument* m_document = nullptr;
    CFileWriter* m_package = nullptr;
    CXMLWriter* m_sharedStrings = nullptr;
    int64_t* m_sharedStringCount = nullptr;
    ExcelStyleTables* m_styles = nullptr;
    CXMLWriter m_writer;
    CWrapper m_host;
    int m_contentTypesFork = 0;
    int m_sheetFork = 0;
    CExcelDrawing m_drawing;
    CExcelComments m_comments;
    long m_commentsCount = 0;  // comments parts of the run
    CXMLImages* m_images = nullptr;
    ExcelSheetGeometry m_geometry;
    double m_pageCursor = 0;  // page y down to which the sheet's rows reach
    int64_t m_aboveRow = 0;   // the sheet row at m_geometry.above
    long m_drawingCount = 0;  // drawing parts of the run
    std::string m_merges;     // mergeCell elements of the sheet so far
    long m_mergeCount = 0;
    ExcelHeaderFooter m_headerFooter;  // of the sheet being written
    std::vector<CShape*> m_cellArt;    // drawings of the cells of the page's tables
    ExcelGroupMembers m_groupMembers;  // members of the groups among the page's drawings
    bool m_imagesOnly = false;         // the conversion keeps pictures only
    long m_page = 0;                   // the page being written, for its header and footer
};
