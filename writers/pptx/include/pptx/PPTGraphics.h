// CPPTGraphics: the shapes of one slide. Writes every group, shape, picture
// and text box of a page's graphics (the model's picture-container shapes)
// as p:grpSp, p:sp and p:pic of the slide's shape tree, with their fills,
// lines, geometry and text bodies; copies pictures into ppt/media and relates
// them from the slide. Positions are page points shifted by the margins
// (unless a shape is placed on the page itself) and written in EMU.
// Borrowed: the media registry and the open forks. Every call answers 0 or
// the first code of the host or the writer; completed shapes stay written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mac/files.h"
#include "officemodel/CFont.h"
#include "officemodel/CImages.h"
#include "officemodel/CTextConversions.h"
#include "officemodel/CWrapper.h"
#include "officemodel/FloatRect.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"
#include "ooxml/XMLWriter.h"

class CShape;
class CShapeList;

// Property keys of the picture-container shapes this writer reads.
namespace pptx_prop {
constexpr unsigned kPoints = 0x1001;
constexpr unsigned kPen = 0x1002;
constexpr unsigned kFill = 0x1003;
constexpr unsigned kTransform = 0x1008;
constexpr unsigned kTextBox = 0x1015;
constexpr unsigned kCommands = 0x1017;
constexpr unsigned kPicture = 0x1018;
}  // namespace pptx_prop

// Media shared by every slide of one presentation: the registry of copied
// pictures and the content types fork that lists media without extension.
struct PPTMedia {
    CXMLImages* images = nullptr;
    int contentTypesFork = 0;
};

class CPPTGraphics {
  public:
    void InitializeGraphics(CWrapper wrapper, CFileWriter files, int slideFile, int relsFile,
                            afs_pci_float_rect margins, long* relationshipCounter, PPTMedia media,
                            CFontList fonts, CTextConversions conversions);
    // Which groups of a list ProcessGraphics writes: the page draws its
    // drawings and pictures behind its text, so a slide writes them first.
    enum class Layer { All, TextBehind, Drawings, TextBoxes };
    // Every group of the list (of the layer), in order, then what the
    // writers still hold.
    long ProcessGraphics(CGraphics graphics, Layer layer = Layer::All);
    // The group whose header stands at index, with its members; index ends
    // past the last shape consumed.
    long WriteGroup(CShapeList list, long& index);
    // One complete p:sp or p:pic, appended to the slide.
    long WriteShape(CShape* shape);
    // A picture standing in the page's text, at its place on the slide
    // (page points, not shifted by the margins).
    long WritePicture(const ImageFileInformation& file, long type, double top, double left, double bottom,
                      double right);
    long DisposeGraphics();
    // The number of the slide's relationship to an outside link target,
    // made at its first use on the slide.
    long RelateLink(const std::string& target, long* number);
    // Lengths are written this many times their points.
    void SetScale(double scale) { m_scale = scale; }
    // The slide's number, for the slide-number field of its text.
    void SetSlideNumber(long number) { m_slideNumber = number; }
    double Scale() const { return m_scale; }
    // Slide points by which the page's corner is moved (a page centred on
    // a slide of another shape).
    void SetOrigin(double left, double top) {
        m_originX = left;
        m_originY = top;
    }

    // Element writers, exposed for the tests of single elements.
    std::string Transformation(const CShape* shape);
    std::string ShapeFill(const CShape* shape);
    std::string LineProperties(const CShape* shape);
    std::string CustomGeometry(const CShape* shape);
    static const char* CompoundLineStyle(int16_t style);
    static const char* LineDashingStyle(int16_t style);
    static const char* PresetGeometry(uint16_t kind);
    static const char* NameWord(uint16_t kind);
    static const char* MediaExtension(long type);

    int64_t nextShapeId = 2;

  private:
    long WriteNonVisual(const CShape* shape, std::string& xml);
    long WriteShapeTextBody(CShape* shape, std::string& xml);
    long WriteBlipFill(const ImageFileInformation& file, long type, std::string& xml);
    long CreateImageFile(const ImageFileInformation& file, long type, long& relationship);
    std::string ShapeProperties(const CShape* shape);
    double ShiftX(const CShape* shape) const;
    double ShiftY(const CShape* shape) const;

    CWrapper m_wrapper;
    CFileWriter m_files;
    PPTMedia m_media;
    CFontList m_fonts;
    CTextConversions m_conversions{};
    afs_pci_float_rect m_margins{};
    double m_scale = 1;
    long m_slideNumber = 0;
    double m_originX = 0, m_originY = 0;
    int m_relsFile = 0;
    int m_slideFile = 0;
    long* m_relationshipCounter = nullptr;
    CXMLWriter m_shapeWriter;
    // Shared pictures already related from this slide: source and relationship.
    std::vector<std::pair<FSRef, long>> m_slideUses;
    // Link targets already related from this slide and their relationships.
    std::map<std::string, long> m_links;
};
