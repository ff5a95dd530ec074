// The comments of one worksheet: every table cell that carries a note (an
// annotation other than a link) gets one comment, its notes' texts one
// after the other under their authors, and one note shape in the sheet's
// VML drawing, which is what shows the comment. Both parts are written
// when the sheet ends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "officemodel/CWrapper.h"
#include "ooxml/FileWriter.h"

class CCell;
class CDocument;
class CShape;
struct ExcelSheetGeometry;

class CExcelComments {
  public:
    void Initialize(CDocument* document, CFileWriter* package, int contentTypesFork);
    // True when the cell carries a note.
    static bool HasNote(const CCell& cell);
    // Adds the comment of the cell at the 0-based column and row.
    long Add(const CCell& cell, long column, int64_t row);
    // True for a form control's shape (push button to password field).
    static bool IsControl(const CShape* shape);
    // Adds the form control of the page (its shape) to the sheet's VML
    // drawing, anchored where it stands; the field's record blocks are
    // released once read.
    long AddControl(CShape* shape, const ExcelSheetGeometry& geometry);
    // Releases the blocks of a form control's field record and clears it;
    // for controls the sheet does not write, once their page is done.
    static void ReleaseFormField(CWrapper host, CShape& shape);
    // Writes the comments part and the VML drawing (numbered by the run's
    // count), adds their relationships (type, target) to the sheet's list
    // and puts the sheet's legacyDrawing element into *element.
    long Finish(long* number, std::vector<std::pair<long, std::string>>* relationships, std::string* element);

  private:
    // A form control's VML shape: its style's place and size, and what
    // follows the style.
    struct Control {
        std::string style, rest;
    };
    // The comments part of the sheet's comments, numbered by digits.
    long WriteCommentsPart(const std::string& digits);
    // The control's text runs as VML rich text.
    std::string ControlRuns(const CShape& shape) const;
    // The client data that makes the control its kind.
    std::string ControlData(CShape& shape);

    CDocument* m_document = nullptr;
    CFileWriter* m_package = nullptr;
    CWrapper m_host;
    int m_contentTypesFork = 0;
    std::vector<std::string> m_authors;
    std::string m_comments;
    std::vector<std::pair<long, int64_t>> m_places;  // column, row of each comment
    std::vector<Control> m_controls;
};
