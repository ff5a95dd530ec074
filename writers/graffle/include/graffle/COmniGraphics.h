// COmniGraphics: the vector graphics of one sheet (or of one table cell) as
// dictionaries of the GraphicsList: groups, lines, rectangles, Bezier paths,
// text boxes (their text as RTF) and pictures (copied beside the document as
// image0.png, image1.jpeg ...; a shared picture once).
//
// Borrowed for the sheet: the writer, the file writer, the font list, the
// text conversions, the image registry and the document's image names.
// Text boxes give their text to the writer and release it (the shape forgets
// it), so a shape's text is written once. Errors are kept per shape: a shape
// that cannot be written leaves an empty dictionary or one without Style.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graffle/COmniWriter.h"
#include "officemodel/CPageSetup.h"
#include "officemodel/ModelLists.h"
#include "officemodel/TextPictures.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"

class CShape;
class CShapeList;
class CText;
class CTextConversions;

namespace omni {
// A page's size and margins: its print information, or the document's page
// and margins where no record covers the page.
PrintInformation page_print_info(const CPageSetup& setup, long page);
}  // namespace omni

// What the graphics of one document share across its sheets.
struct OmniImages {
    int64_t counter = 0;             // next image number of the conversion
    std::vector<std::string> names;  // image file names in creation order
    std::vector<FSRef> files;        // the files made, for a failed conversion to remove
    CXMLImages registry;             // shared source pictures already copied
};

class COmniGraphics {
  public:
    // Binds the object for one sheet; the file writer's folder is the output
    // file, whose parent folder receives the image files. 0 or the File
    // Manager's error of finding that folder.
    long InitializeGraphics(CWrapper wrapper, COmniWriter* writer, const CFileWriter& files, CFontList fonts,
                            OmniImages* images, const CPageSetup& setup, CTextConversions* conversions,
                            long page);
    // Text boxes (kind 17) are written with the text flag, every other kind
    // with the graphics flag; with only one on, every graphic carries Layer.
    void SetTextAndGraphicsFlag(bool text, bool graphics);
    // Writes every group of the collection.
    long ProcessGraphics(const CGraphics& graphics);
    // Pictures standing in the page's text (graphics flag): picture graphics
    // one under another from the top left of the text area.
    void WriteInlinePictures(const CImagesList& pictures);
    // The page's free text as one text box filling the page within its
    // margins (text flag); the text stays the caller's.
    void WritePageTextBox(const CText& text, double width, double height);

    int64_t next_id = 1;
    int64_t layer_index = 0;

  private:
    void WriteGroup(const CShapeList& shapes, long& position);
    void WriteShape(CShape* shape);
    long WriteShapeTypeProperties(CShape* shape, bool& openPath);
    void WriteShapeStyleProperties(const CShape* shape, bool openPath);
    void WriteHead(const char* cls);
    void WriteBounds(const CShape* shape);
    void WritePolygon(const CShape* shape, bool& openPath);
    // The box and its text; the pictures standing in its text are placed in
    // the box and wait in m_boxPictures until the box's graphic is closed.
    void WriteTextBox(CShape* shape);
    // One picture graphic at a place on the sheet (page offsets included).
    void WritePicture(const CImages& picture, double top, double left, double height, double width);
    long CreateImageFile(const CShape* shape, int64_t& number);
    // Numbers the picture and copies it beside the document, a shared one
    // once; 0 or the first file error (the number stays taken).
    long CopyImage(const FSRef& source, bool shared, uint32_t type, int64_t& number);
    bool Admitted(const CShape* shape) const;

    CWrapper m_wrapper;
    COmniWriter* m_writer = nullptr;
    CFileWriter m_files;
    bool m_filesBound = false;
    CFontList m_fonts;
    OmniImages* m_images = nullptr;
    CTextConversions* m_conversions = nullptr;
    double m_top = 0, m_left = 0;  // page offsets: the margins
    bool m_text = true, m_graphics = true, m_separate = false;
    std::vector<TextPicturePlace> m_boxPictures;  // borrowed from the text box being written
};
