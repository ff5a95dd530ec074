// CPPTWrite: one presentation package per conversion run. Builds the parts
// in the host's working folder (content types, document properties, package
// relationships, presentation part and its relationships, slide master and
// the eleven layouts, one slide per page, presentation and view properties,
// table styles, theme), then has the host pack the folder and swaps the
// archive into the output file. The document copy shares the model's
// handles: after Initialize exactly one of CleanUp and the caller's
// DisposeDocument releases them.
#pragma once

#include <cstdint>
#include <memory>

#include "frame/mac_types.h"
#include "officemodel/CPageSetup.h"
#include "officemodel/CWrapper.h"
#include "officemodel/SlideSize.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"

class c_cofifdata;

// 0 or the first non-zero code of the model reader, the package build or the
// model's disposal. The delivered document is only read; a failed build
// leaves no package folder and no temporary picture behind.
long pptx_write_filter(c_cofifdata* document);

// Option bits this writer reads (conversion option word 0).
namespace pptx_option {
constexpr uint32_t kTextAsOneBox = 0x1000;
constexpr uint32_t kKeepTextBoxes = 0x1000000;
}  // namespace pptx_option

// The writer's own resources, all id 128.
namespace pptx_resource {
constexpr long kTheme = 0x54484D45;       // 'THME'
constexpr long kPresProps = 0x50535052;   // 'PSPR'
constexpr long kViewProps = 0x56575052;   // 'VWPR'
constexpr long kMasterRels = 0x534D524C;  // 'SMRL'
constexpr long kLayoutRels = 0x534C524C;  // 'SLRL'
constexpr long kMaster = 0x534C444D;      // 'SLDM'
constexpr long kId = 128;
}  // namespace pptx_resource

class CDocument;
class CPage;
struct PPTMedia;

class CPPTWrite {
  public:
    CPPTWrite();
    ~CPPTWrite();
    CPPTWrite(const CPPTWrite&) = delete;
    CPPTWrite& operator=(const CPPTWrite&) = delete;

    // Takes the read document and asks the host for the working folder.
    long Initialize(CDocument model);
    // Writes the whole package and puts it in place of the output file.
    long BuildPresentation();
    // After a failed build: closes what is open, deletes the temporary
    // pictures and the working folder, releases the document.
    void CleanUp();
    // Deletes the temporary picture files and frees the media registry.
    long DeleteTemporaryImagesFiles();
    // Turns the page's body text into one text box at the page margins
    // (those of page `number`, from 1, where its print record gives them).
    long GenerateGraphicsForTextbox(CPage& page, long number = 0);

    // The model, behind a pointer so that this header needs only its name.
    std::unique_ptr<CDocument> document;
    CWrapper wrapper;
    CFileWriter fileWriter;
    CXMLImages images{};
    uint16_t presentationRIdCount = 0;
    uint16_t presentationRelCount = 0;
    // Slides are the page's size times this: 1, unless the page is smaller
    // than the smallest slide (an inch) or larger than the largest (56
    // inches), whose content is then scaled with the slide.
    double slideScale = 1;
    static double SlideScale(double width, double height);

  private:
    long BuildApplicationProperties();
    long WriteApplicationProperties(int fork);
    long BuildPackageRELS();
    long CreatePresentationAndRelationship();
    long BuildDefaultMasterSlide();
    // The master's part and its relationships from the resources.
    long WriteMasterParts(int masterFork, int relsFork);
    long BuildDefaultSlideLayout();
    long BuildSlides();
    // Slide `index` (from 0) of `page`: its part and relationships, then its
    // entry in the presentation's list, relationships and content types.
    long BuildSlide(CPage& page, unsigned index, const afs_pci_float_rect& margins, PPTMedia& media);
    long WriteSlideParts(CPage& page, unsigned index, const afs_pci_float_rect& margins, PPTMedia& media,
                         int slideFork, FSRefInfo& rels);
    long ListSlide(unsigned index);
    long BuildResourcePart(const char* file, const char* part, long resource, long contentType,
                           long relationship, const char* target);
    long BuildTableStyles();
    long BuildDefaultTheme();
    long FinishPresentation();
    long AddPresentationRelationship(long type, const char* target);
    // The page setup with the slide's (scaled) size, for the layouts.
    CPageSetup SlideSetup() const;
    // Where page `page` (from 1) stands on its slide: at the slide's scale,
    // or, for a page whose print record gives it a size of its own, fitted
    // into the slide and centred; its margins in `margins`.
    slide_size::PagePlace PlacePage(long page, afs_pci_float_rect& margins) const;
    long SendSlideWritten();
    void CloseOpenFiles();

    FSRef m_outputFile{};
    int m_contentTypesFork = 0;
    int m_presentationFork = 0;
    int m_relationshipsFork = 0;
};
