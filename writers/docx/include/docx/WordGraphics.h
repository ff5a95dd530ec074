// CWordGraphics: the drawings of the body as VML inside the w:pict element
// of a run that the body text opened: groups (v:group), lines, rectangles,
// ovals, free-form paths, text boxes and picture frames (v:line, v:rect,
// v:oval, v:shape), pictures in the text, and tables that stand in a shape
// (a text box placed by the table's first cell, holding the whole table).
// Media files go to word/media
// with an image relationship of the part being written.
//
// One object per graphics object, used as: construct, InitializeGraphics,
// exactly one of ProcessGraphics / ProcessInlineImages / WriteTable,
// DisposeGraphics (whatever the result), destroy. The caller has moved its
// own buffered text into the same fork before the writing call.
//
// Every member that returns long answers 0 or the first failure code of the
// host's memory, file and resource services or of the XML writer; text
// already moved into the part stays there.
#pragma once

#include <cstdint>

#include "docx/WordCommonData.h"
#include "frame/picture_records.h"
#include "frame/table_records.h"
#include "officemodel/CWrapper.h"
#include "ooxml/CSSWriter.h"

class CDocument;
class CFileWriter;
class CXMLImages;
class CTable;
class CTableList;
class CGroup;
class CImages;
class CShape;
class CShapeList;

// Shape property ids and the layouts of their records.
namespace word_shape {
constexpr uint32_t kPoints = 4097;
constexpr uint32_t kPen = 4098;
constexpr uint32_t kFill = 4099;
constexpr uint32_t kPlacement = 4102;
constexpr uint32_t kTransform = 4104;
constexpr uint32_t kTextBoxData = 4117;
constexpr uint32_t kCommands = 4119;
constexpr uint32_t kPictureFile = 4120;
constexpr uint32_t kText = 4121;  // text bytes; a cell-content address for a table text box
constexpr uint32_t kStyleRuns = 4122;
constexpr uint32_t kParagraphs = 4124;
constexpr uint32_t kUnicode = 4125;

// Text-box record (128 bytes) offsets.
constexpr size_t kBoxBorderColourOff = 0;
constexpr size_t kBoxFillColourOff = 4;
constexpr size_t kBoxLineStyleOff = 8;
constexpr size_t kBoxBorderWidthOff = 16;
constexpr size_t kBoxDirectionOff = 24;
constexpr size_t kBoxInsetsOff = 80;  // top, left, bottom, right: signed 16-bit
constexpr size_t kBoxRectOff = 88;    // top, left, bottom, right: signed 16-bit
constexpr size_t kBoxWrapOff = 96;    // signed 16-bit
constexpr size_t kBoxLinkOff = 104;   // signed 64-bit
constexpr size_t kBoxNextLinkOff = 112;
constexpr size_t kBoxSize = 128;

constexpr size_t kPenSize = sizeof(afs_pci_pen);
constexpr size_t kFillSize = sizeof(afs_pci_fill);
}  // namespace word_shape

class CWordGraphics {
  public:
    CWordGraphics() = default;
    ~CWordGraphics() = default;
    CWordGraphics(const CWordGraphics&) = delete;
    CWordGraphics& operator=(const CWordGraphics&) = delete;

    // Stores the borrowed arguments, binds the buffer and clears the
    // text-box shape-type flag of the common data.
    void InitializeGraphics(CXMLImages* mediaRegistry, CFileWriter* fileWriter, CDocument* document,
                            int relationshipsFork, int contentTypesFork, int documentFork,
                            long* relationshipCounter, CWordCommonData* commonData);
    // Frees what the buffer still holds.
    void DisposeGraphics();

    // ---- groups of floating shapes
    long ProcessGraphics(CGroup* group);
    // The group entry at index with all its members; index ends just after
    // the group's last member.
    long WriteGroup(CShapeList list, long& index);
    long WriteGroupProperties(CShape* shape);
    long WriteGroupLineProperties(CShape* shape);
    long WriteWrapStyle(CShape* shape);
    long WriteShapeOrder(CShape* shape);
    long WriteLockProperties();
    static const char* GetWrapStyle(int16_t code);           // null: no w10:wrap
    static const char* GetHorizontalPosition(int16_t code);  // null: none
    static const char* GetVerticalPosition(int16_t code);
    static const char* GetHorizontalAnchor(int16_t code);
    static const char* GetVerticalAnchor(int16_t code);

    // ---- shapes
    long WriteShape(CShape* shape);
    long WriteShapeIdentification(CShape* shape);  // shape may be null
    long WriteLine(CShape* shape);
    long Write2DTransformation(CShape* shape);
    long WriteShapeProperties(CShape* shape);
    long WriteCustomGeometry(CShape* shape);
    long WriteLineProperties(CShape* shape);
    long WriteShapeFill(CShape* shape);
    long WriteLineStyle(CShape* shape);
    long WriteFillElement(CShape* shape);
    long WriteShadow(CShape* shape);
    long WriteShapeTextBody(CShape* shape);
    // A form control (kinds 20 to 28): a text box at its place holding its
    // legacy form field; the form-field record's blocks are released.
    long WriteFormControl(CShape* shape);
    static uint32_t GetColor(afs_pci_rgb colour);
    // "#" and the colour's low six hexadecimal digits, upper case.
    long BuildColor(char** text, long colour);
    static const char* GetCompoundLineStyle(int16_t code);  // null: none
    static const char* GetLineDashingStyle(int16_t code);

    // ---- pictures
    // shape given: a floating picture (info and type unused); else an inline
    // picture described by info and type.
    long WriteImageProperties(CShape* shape, cofif_image_object_file_information* info, long type);
    long CreateImageFile(CShape* shape, char** target, long& relationshipNumber, uint8_t& relationshipNeeded,
                         cofif_image_object_file_information* info, long type);
    long ProcessInlineImages(CImages* image);
    long Write2DTranformationForInlineImage(CImages* image);
    // The media file extension with its dot for a picture type, "" for none.
    static const char* MediaExtension(long type);

    // ---- text boxes, shape types and tables in shapes
    long WriteTemplate();
    // The text-box shape type alone, moved into the part: a drawing of its
    // own that the caller opened and closes.
    long WriteTemplateDrawing();
    long WriteTemplateIdentification();
    long AddTextboxTemplateReference();
    long WriteImageTemplate();
    long AddImageTemplateReference();
    long WriteTextboxStyle(const unsigned char* textboxData);
    // Fills shape (initialised here) as a text box placed and framed by the
    // table's first cell; paramErr (-50) for a table without cells.
    long ConvertTableToTextbox(CTable* table, CShape* shape);
    long WriteTable(CTable* table);

    CWrapper wrapper;
    CFileWriter* fileWriter = nullptr;
    CCSSWriter cssWriter;
    CDocument* document = nullptr;
    CXMLImages* mediaRegistry = nullptr;
    long* relationshipCounter = nullptr;
    int relationshipsFork = 0;
    int contentTypesFork = 0;
    int documentFork = 0;
    CWordCommonData* commonData = nullptr;
    uint8_t groupMode = 0;
    uint8_t tableTextboxMode = 0;
    // The table WriteTable puts into a text box (borrowed for that call).
    CTable* boxTable = nullptr;
    // The tables of the page the drawings stand on (borrowed), or null.
    const CTableList* pageTables = nullptr;
    // Whether a picture laid behind the text stands over the ground of a
    // cell of pageTables: readers paint a cell's ground over what lies
    // behind the text, so such a picture is laid in front of it.
    bool PictureOverCellGround(CShape* shape) const;

  private:
    long Flush();
    long Append(const char* text);
    long AppendPoints(double points);
    long AppendTwips(double points, double from = 0);
    long AppendInteger(long value);
    long AppendColour(long colour);
    long StyleItem(const char* name, const char* value);
    long StyleItemPoints(const char* name, double points);
    long StyleItemTwips(const char* name, double points, double from = 0);
    int16_t WrapCode(CShape* shape) const;
    long WriteImageMarkup(long relationshipNumber);
    // The text box element's opening up to its content, its inset
    // attribute, and its content (a table, a cell's or the shape's text).
    long WriteTextboxStart(const char* box);
    long WriteTextboxInset(const char* box);
    long WriteTextboxContent(CShape* shape);
    // Copies a picture file into the package's media folder as `name`.
    long CopyMediaFile(const FSRef& file, long type, const char* name);
};
