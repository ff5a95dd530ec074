// The drawing of one worksheet: the text boxes of its pages (the text of a
// page that stands outside its tables), each anchored at the sheet cell that
// lies where the box stands on the page, with its paragraphs and runs. The
// drawing part, its content type and the sheet's relationship to it are
// written when the sheet ends.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "officemodel/CWrapper.h"
#include "officemodel/SheetGeometry.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"

class CDocument;
class CFont;
class CStyle;
class CShape;
class CText;

// Where the sheet's rows and columns stand on the page (shared with the
// binary workbook writer, so both anchor alike).
struct ExcelSheetGeometry : SheetGeometry {};

// The members the sheet draws of each group header among a page's shapes
// (borrowed from the model), a nested group by its header.
using ExcelGroupMembers = std::unordered_map<const CShape*, std::vector<CShape*>>;

class CExcelDrawing {
  public:
    static bool IsPicture(const CShape* shape);
    static bool IsTextBox(const CShape* shape);
    // drawingCount numbers the drawing parts of the run.
    void Initialize(CDocument* document, CFileWriter* package, int contentTypesFork, CXMLImages* images,
                    long* drawingCount);
    // Appends the shape anchored where it stands: a text box, a picture, a
    // drawn shape or a group (one anchor for the group, its members inside
    // it at their places). Nothing for a shape with nothing to draw. 0 or
    // the first failure.
    long Add(CShape* shape, const ExcelGroupMembers& groups, const ExcelSheetGeometry& geometry);
    // Ends the drawing part (numbered by the run's drawing count when its
    // first anchors went to it) and writes its relationships, adds the
    // sheet's relationship (type, target) to the list and puts the sheet's
    // drawing element into *element. Nothing for an empty drawing.
    long Finish(std::vector<std::pair<long, std::string>>* relationships, std::string* element);
    // Closes the drawing part, if open, without ending it (after a failure).
    void CloseFile();

  private:
    // The shape's element (xdr:sp, xdr:pic or xdr:grpSp) with its frame at
    // its place into *xml; nothing for a shape with nothing to draw.
    // member: the shape stands in a group (and so needs its frame).
    long Element(CShape* shape, const ExcelGroupMembers& groups, const ExcelSheetGeometry& geometry,
                 bool member, std::string* xml);
    // A text box: its text is taken from the model and released. 0 or the
    // host's code of a text conversion.
    long TextBoxElement(CShape* shape, const std::string& frame, std::string* xml);
    // A picture: its file is copied into the package's media (once for a
    // picture shown more than once) and related from the drawing.
    long PictureElement(CShape* shape, const std::string& frame, std::string* xml);
    // A drawn shape (line, rectangle, ellipse, free form) with its geometry,
    // fill and line; nothing for a shape without a geometry this writer draws.
    void ShapeElement(const CShape* shape, std::string frame, std::string* xml);
    // A group of the members that draw something, in the sheet's
    // coordinates (its child frame is its frame).
    long GroupElement(CShape* shape, const ExcelGroupMembers& groups, const ExcelSheetGeometry& geometry,
                      std::string* xml);
    // One complete anchor into the drawing.
    long Append(const std::string& anchor);
    // The anchors held so far into the drawing part, which the first call
    // creates.
    long Flush();
    // Flushes and ends the drawing part and closes it (also after a failure).
    long EndPart();
    // The drawing's relationships part to its pictures, if it shows any.
    long WritePictureRelationships(const std::string& number);
    long TextBody(CShape* shape, CText& text, std::string& xml);
    // The anchor's opening at the shape's place.
    static std::string From(const CShape* shape, const ExcelSheetGeometry& geometry);
    // The shape's frame (a:xfrm) at its place in the sheet.
    static std::string Frame(const CShape* shape, const ExcelSheetGeometry& geometry);
    // otherScripts: the run holds characters beyond the Latin, Greek and
    // Cyrillic letters, which take the East Asian and complex-script faces.
    // faces: the colour and typefaces too, not only size and style. Size and
    // Latin face equal to the box's are left to its list style.
    struct BoxFace {
        int64_t size = 0;  // hundredths of a point; 0 for none
        std::string face;  // the Latin face's attributes (as Face gives them); empty for none
    };
    std::string RunProperties(const void* run, const char* element, bool otherScripts, bool faces,
                              const BoxFace& box) const;
    // The run's font when it has a name, else null (borrowed from the model).
    const CFont* FontOf(const CStyle* run) const;
    // `typeface="…"` (escaped) and a character set other than the Roman one.
    std::string Face(const CFont* font) const;

    CDocument* m_document = nullptr;
    CFileWriter* m_package = nullptr;
    CWrapper m_host;
    int m_contentTypesFork = 0;
    CXMLImages* m_images = nullptr;
    int64_t m_shapeId = 0;
    std::string m_anchors;  // anchors not yet in the part
    long* m_drawingCount = nullptr;
    long m_number = 0;  // of the drawing part, once created
    int m_fork = 0;     // of the drawing part, 0 before it exists
    long m_anchorCount = 0;
    std::string m_pictureRelationships;               // of the drawing, written with it
    std::vector<std::pair<int64_t, long>> m_related;  // media number, relationship
};
