// The presentation package: the filter's step, part order, document
// properties, package and presentation relationships, master and layouts,
// the slide loop, the property parts, theme, packing and clean-up.
#include "pptx/PPTWrite.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "PPTMarkup.h"
#include "frame/document.h"
#include "frame/host_selectors.h"
#include "mac/files.h"
#include "mac/types.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPage.h"
#include "officemodel/CShape.h"
#include "officemodel/CSummaryInformation.h"
#include "officemodel/SlideSize.h"
#include "officemodel/WriteThroughBuilder.h"
#include "ooxml/CoreProperties.h"
#include "ooxml/PackageParts.h"
#include "ooxml/XMLCommonUtilities.h"
#include "pptx/PPTSlide.h"
#include "pptx/SlideLayout.h"

namespace {
constexpr size_t kPictureTypeOff = 40;  // of the conversion options block
constexpr int64_t kSlideWrittenValue = 7;
constexpr size_t kSlideWrittenBlockSize = 28;
constexpr float kLargestSlide = static_cast<float>(slide_size::kLargest);
// The schema takes slide ids from 256 up to, but not including, 2147483648, the value the master
// list uses, so slide ids and the master's id cannot meet. The slide at index 0 gets 256, the one
// at index 3 gets 259.
constexpr int64_t kFirstSlideId = 256;

// Content types (ContentTypesAttributeValueNames).
constexpr long kSlideMasterType = 18, kSlideLayoutType = 19, kSlideType = 20, kPresentationType = 21,
               kPresPropsType = 22, kTableStylesType = 23, kViewPropsType = 24;
// Relationship types (RMLAttributeValueNames).
constexpr long kSlideMasterRelationship = 13, kSlideRelationship = 14, kPresPropsRelationship = 15,
               kViewPropsRelationship = 16, kTableStylesRelationship = 18;

// Holds no style definitions, just the id of the default one, and has no XML declaration of its
// own: BuildTableStyles puts pptx::kDeclaration in front.
const char kTableStyles[] =
    "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "def=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\"/>";

// Shape header of the page's text box: tag count at 10, -1 at 22, kind at 26.
constexpr size_t kGroupLinkOffset = 22;
constexpr size_t kTextBoxRecordSize = 128;
}  // namespace

// The build and the removal of temporary images are handed over as two separate callbacks on the
// same writer, which lives on this stack frame until write_through_builder returns.
long pptx_write_filter(c_cofifdata* cofif) {
    CPPTWrite writer;
    // The writer reads only the model: the delivery's drawings go as they
    // are read, so the two are not held at once.
    return write_through_builder(
        cofif, writer, [](CPPTWrite& w) { return w.BuildPresentation(); },
        [](CPPTWrite& w) { return w.DeleteTemporaryImagesFiles(); }, true);
}

CPPTWrite::CPPTWrite() : document(std::make_unique<CDocument>()) {}
// Defaulted here, where CDocument is a complete type, because unique_ptr needs the full type to
// delete it.
CPPTWrite::~CPPTWrite() = default;

// Must run before BuildPresentation: it takes over the model and its wrapper, resets the numbering
// and opens the working folder that the later steps create their files in.
long CPPTWrite::Initialize(CDocument model) {
    *document = model;
    wrapper = model.m_wrapper;
    images.InitializeImages();
    // Two counters that must stay in step while the master and the slides are written: this one
    // numbers the r:id values inside presentation.xml, the next one numbers the entries of its
    // relationships file. The property parts and the theme advance just the second, so they have
    // to come after the last slide. With three slides the master is 1, the slides are 2 to 4, and
    // presProps, viewProps, table styles and theme are 5 to 8.
    presentationRIdCount = 0;
    presentationRelCount = 0;
    return package_parts::OpenPackageFolder(wrapper, document->m_filter.Record().output_ref, &m_outputFile,
                                            fileWriter);
}

double CPPTWrite::SlideScale(double width, double height) { return slide_size::SlideScale(width, height); }

slide_size::PagePlace CPPTWrite::PlacePage(long page, afs_pci_float_rect& margins) const {
    return slide_size::PlacePage(document->m_pageSetup, slideScale, page, &margins);
}

CPageSetup CPPTWrite::SlideSetup() const {
    CPageSetup setup = document->m_pageSetup;
    setup.m_width = static_cast<float>(setup.m_width * slideScale);
    setup.m_height = static_cast<float>(setup.m_height * slideScale);
    return setup;
}

// Runs the steps as a chain in which the first error skips the rest. The order matters: the
// content types file is opened first because later parts register themselves in it,
// presentation.xml is opened before the master and slides append to it, and both are closed before
// the folder is packed.
long CPPTWrite::BuildPresentation() {
    // Set before any part is written, since SlideSetup and PlacePage both read it.
    slideScale = SlideScale(document->m_pageSetup.m_width, document->m_pageSetup.m_height);
    // Stays 0 when the filter has no options block. The bytes are copied out rather than read
    // through a cast pointer, so the offset needs no particular alignment.
    uint32_t pictureType = 0;
    if (const unsigned char* options = document->m_filter.GetOptionsBlock())
        std::memcpy(&pictureType, options + kPictureTypeOff, sizeof pictureType);
    FSRefInfo contentTypes{};
    long err = CXMLCommonUtilities::CreateContentTypesFile(wrapper, fileWriter, contentTypes, pictureType);
    // Stored before the error is looked at, so that a file opened by a call that then failed can
    // still be closed by CloseOpenFiles.
    m_contentTypesFork = contentTypes.fork;
    if (err == 0) err = BuildApplicationProperties();
    if (err == 0) err = BuildPackageRELS();
    if (err == 0) err = fileWriter.CreateFolder(":ppt");
    if (err == 0) err = CreatePresentationAndRelationship();
    if (err == 0) err = BuildDefaultMasterSlide();
    if (err == 0) err = BuildDefaultSlideLayout();
    if (err == 0) err = fileWriter.CreateFolder(":ppt:media");
    if (err == 0) err = BuildSlides();
    if (err == 0)
        err = BuildResourcePart(":ppt:presProps.xml", "/ppt/presProps.xml", pptx_resource::kPresProps,
                                kPresPropsType, kPresPropsRelationship, "presProps.xml");
    if (err == 0)
        err = BuildResourcePart(":ppt:viewProps.xml", "/ppt/viewProps.xml", pptx_resource::kViewProps,
                                kViewPropsType, kViewPropsRelationship, "viewProps.xml");
    if (err == 0) err = BuildTableStyles();
    if (err == 0) err = BuildDefaultTheme();
    if (err == 0) err = FinishPresentation();
    // The fork is zeroed even if closing reports an error; otherwise CloseOpenFiles would close
    // the same fork a second time.
    if (err == 0) {
        err = CXMLCommonUtilities::CloseContentTypesFile(wrapper, fileWriter, contentTypes);
        m_contentTypesFork = 0;
    }
    // A failed build is never packed. Open forks are closed here, and the working folder stays
    // until CleanUp deletes it.
    if (err != 0) {
        CloseOpenFiles();
        return err;
    }
    return package_parts::PackFolderInto(fileWriter, &m_outputFile);
}

// ---- document properties and package relationships

long CPPTWrite::BuildApplicationProperties() {
    long err = fileWriter.CreateFolder(":docProps");
    if (err == 0)
        err = package_parts::WritePart(wrapper, fileWriter, m_contentTypesFork, ":docProps:app.xml",
                                       "/docProps/app.xml", package_parts::kExtendedPropertiesType,
                                       [this](int fork) { return WriteApplicationProperties(fork); });
    if (err == 0)
        err = package_parts::WritePart(
            wrapper, fileWriter, m_contentTypesFork, ":docProps:core.xml", "/docProps/core.xml",
            package_parts::kCorePropertiesType, [this](int fork) {
                CCoreProperties core;
                core.InitializeCoreProperties(wrapper, 0, document->m_fonts, document->m_conversions);
                // The result is kept in a variable so that the core writer is disposed of whether
                // or not the summary was written.
                long written = core.WriteSummaryInformation(document->m_summary, fork);
                core.writer.Dispose();
                return written;
            });
    return err;
}

// The page count goes into three places: the slide total, the count of the "Slide Titles" heading
// and the size of the titles vector. The vector's size has to equal the number of lpstr entries in
// it, so the loop below runs over the same count. For three pages that is "3" three times, then
// Slide 1, Slide 2 and Slide 3.
long CPPTWrite::WriteApplicationProperties(int fork) {
    const std::string n = std::to_string(document->m_pages.GetPageCount());
    std::string text =
        std::string(pptx::kDeclaration) +
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\""
        " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<TotalTime>0</TotalTime><Words>0</Words><Application>Microsoft Office PowerPoint</Application>"
        "<PresentationFormat>Custom</PresentationFormat><Paragraphs>0</Paragraphs><Slides>" +
        n +
        "</Slides><Notes>0</Notes><HiddenSlides>0</HiddenSlides><MMClips>0</MMClips>"
        "<ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"2\" baseType=\"variant\">"
        "<vt:variant><vt:lpstr>Slide Titles</vt:lpstr></vt:variant><vt:variant><vt:i4>" +
        n + "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"" + n +
        "\" baseType=\"lpstr\">";
    const unsigned pages = document->m_pages.GetPageCount();
    for (unsigned k = 1; k <= pages; ++k) text += "<vt:lpstr>Slide " + std::to_string(k) + "</vt:lpstr>";
    text +=
        "</vt:vector></TitlesOfParts><LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
        "<HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.000</AppVersion></Properties>";
    return package_parts::WriteText(fileWriter, fork, text.c_str());
}

long CPPTWrite::BuildPackageRELS() {
    return package_parts::WritePackageRelationships(wrapper, fileWriter, "ppt/presentation.xml");
}

// ---- presentation part

long CPPTWrite::AddPresentationRelationship(long type, const char* target) {
    ++presentationRelCount;
    return package_parts::AddRelationship(wrapper, m_relationshipsFork, presentationRelCount, type, target);
}

// Leaves both files open, with their root elements unclosed. The master list and the slide list
// are appended to presentation.xml later, relationships are added as parts are written, and
// FinishPresentation closes the elements and the files.
long CPPTWrite::CreatePresentationAndRelationship() {
    FSRefInfo presentation{};
    long err = fileWriter.CreateFile(&presentation, 1, ":ppt:presentation.xml");
    if (err != 0) return err;
    // Kept in the member before anything else can fail: the early returns below close nothing
    // themselves and rely on CloseOpenFiles. The same holds for the relationships fork.
    m_presentationFork = presentation.fork;
    if ((err = package_parts::AddOverride(wrapper, m_contentTypesFork, "/ppt/presentation.xml",
                                          kPresentationType)) != 0)
        return err;
    if ((err = fileWriter.CreateFolder(":ppt:_rels")) != 0) return err;
    FSRefInfo rels{};
    if ((err = fileWriter.CreateFile(&rels, 1, ":ppt:_rels:presentation.xml.rels")) != 0) return err;
    m_relationshipsFork = rels.fork;
    if ((err = package_parts::WriteText(fileWriter, m_relationshipsFork,
                                        package_parts::kRelationshipsStart)) != 0)
        return err;
    const std::string head =
        std::string(pptx::kDeclaration) + "<p:presentation" + pptx::kNamespaces + " saveSubsetFonts=\"1\">";
    return package_parts::WriteText(fileWriter, m_presentationFork, head.c_str());
}

// Has to come after the last AddPresentationRelationship, because it ends the relationships
// element first. The schema wants the slide size after the master and slide lists, which is why
// the size is written here and not with the head.
long CPPTWrite::FinishPresentation() {
    if (long err =
            package_parts::WriteText(fileWriter, m_relationshipsFork, package_parts::kRelationshipsEnd);
        err != 0)
        return err;
    const CPageSetup setup = SlideSetup();
    // Each side is capped first, then turned from points into EMU at 12700 a point and truncated.
    // A 720 by 540 point setup within the cap gives cx 9144000 and cy 6858000; a side of 50 points
    // would give 635000 and is raised to 914400.
    const float w = std::min(setup.m_width, kLargestSlide);
    const float h = std::min(setup.m_height, kLargestSlide);
    // The schema's smallest slide is one inch on a side.
    const int64_t cx = std::max<int64_t>(914400, static_cast<int64_t>(w * 12700.0f));
    const int64_t cy = std::max<int64_t>(914400, static_cast<int64_t>(h * 12700.0f));
    const std::string tail = "<p:sldSz" + pptx::Attr("cx", cx) + pptx::Attr("cy", cy) +
                             "/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>";
    if (long err = package_parts::WriteText(fileWriter, m_presentationFork, tail.c_str()); err != 0)
        return err;
    // Both files are closed and both forks zeroed before either result is looked at, so an error
    // on the first neither leaves the second open nor leads to a second close. The first error is
    // the one returned.
    long closed = fileWriter.CloseFileHandle(m_presentationFork);
    m_presentationFork = 0;
    long closedRels = fileWriter.CloseFileHandle(m_relationshipsFork);
    m_relationshipsFork = 0;
    return closed != 0 ? closed : closedRels;
}

// ---- master, layouts, property parts, theme

long CPPTWrite::BuildDefaultMasterSlide() {
    if (long err = fileWriter.CreateFolder(":ppt:slideMasters"); err != 0) return err;
    if (long err = fileWriter.CreateFolder(":ppt:slideMasters:_rels"); err != 0) return err;
    FSRefInfo master{}, rels{};
    if (long err = fileWriter.CreateFile(&master, 1, ":ppt:slideMasters:slideMaster1.xml"); err != 0)
        return err;
    if (long err = fileWriter.CreateFile(&rels, 1, ":ppt:slideMasters:_rels:slideMaster1.xml.rels");
        err != 0) {
        // These forks are local and unknown to CloseOpenFiles, so the master file has to be closed
        // here when its relationships file cannot be created.
        fileWriter.CloseFileHandle(master.fork);
        return err;
    }
    // Both files are closed whatever the writing returned; a write error then takes precedence
    // over a close error.
    const long written = WriteMasterParts(master.fork, rels.fork);
    const long closed = fileWriter.CloseFileHandle(master.fork);
    const long closedRels = fileWriter.CloseFileHandle(rels.fork);
    if (written != 0) return written;
    if (closed != 0) return closed;
    if (closedRels != 0) return closedRels;
    // The master takes the first id in both counters, as nothing before it adds a presentation
    // relationship. Its list must also precede the slide list in presentation.xml, so this step
    // cannot move behind BuildSlides.
    ++presentationRIdCount;
    const std::string list = "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId" +
                             std::to_string(presentationRIdCount) + "\"/></p:sldMasterIdLst>";
    if (long err = package_parts::WriteText(fileWriter, m_presentationFork, list.c_str()); err != 0)
        return err;
    if (long err = AddPresentationRelationship(kSlideMasterRelationship, "slideMasters/slideMaster1.xml");
        err != 0)
        return err;
    return package_parts::AddOverride(wrapper, m_contentTypesFork, "/ppt/slideMasters/slideMaster1.xml",
                                      kSlideMasterType);
}

long CPPTWrite::WriteMasterParts(int masterFork, int relsFork) {
    char** body = nullptr;
    if (long err = wrapper.NewHandle(&body, 0); err != 0) return err;
    // Every return after the handle is made goes through this, so the template is released on
    // success and on failure alike.
    auto done = [&](long err) {
        wrapper.DisposeHandle(&body);
        return err;
    };
    if (long err = CCommonUtilities::LoadUnLoadResource(wrapper, pptx_resource::kMaster, pptx_resource::kId,
                                                        document->m_filter.GetFilterID(), body);
        err != 0)
        return done(err);
    if (wrapper.GetHandleSize(body) == 0) return done(0);
    CMasterSlide slide;
    slide.InitializeLayout(wrapper, masterFork, document->m_conversions, SlideSetup());
    if (long err = slide.GenerateLayout(body); err != 0) return done(err);
    return done(package_parts::CopyResource(wrapper, fileWriter, document->m_filter.GetFilterID(),
                                            pptx_resource::kMasterRels, pptx_resource::kId, relsFork));
}

long CPPTWrite::BuildDefaultSlideLayout() {
    long err = fileWriter.CreateFolder(":ppt:slideLayouts");
    if (err == 0) err = fileWriter.CreateFolder(":ppt:slideLayouts:_rels");
    // Sets which layout gets which file number: the first entry becomes slideLayout1.xml, the
    // eleventh slideLayout11.xml. The loop's limit of 11 must match the length of this list and of
    // the layouts array below.
    static const SlideLayoutTypes kOrder[] = {SlideLayoutTitle,
                                              SlideLayoutTitleandContent,
                                              SlideLayoutSectionHeader,
                                              SlideLayoutTwoContent,
                                              SlideLayoutComparision,
                                              SlideLayoutTitleOnly,
                                              SlideLayoutBlank,
                                              SlideLayoutContentwithCaption,
                                              SlideLayoutPicturewithCaption,
                                              SlideLayoutTitleandVerticalText,
                                              SlideLayoutVerticalTitleandText};
    for (int i = 0; i < 11 && err == 0; ++i) {
        const std::string k = std::to_string(i + 1);
        FSRefInfo part{}, rels{};
        if ((err = fileWriter.CreateFile(&part, 1, (":ppt:slideLayouts:slideLayout" + k + ".xml").c_str())) !=
            0)
            break;
        err = fileWriter.CreateFile(&rels, 1,
                                    (":ppt:slideLayouts:_rels:slideLayout" + k + ".xml.rels").c_str());
        if (err == 0) {
            // Built anew for each file, so no state passes from one layout to the next; one of the
            // eleven is used in each round.
            CSlideLayoutTitle title;
            CSlideLayoutTitleandContent content;
            CSlideLayoutSectionHeader section;
            CSlideLayoutTwoContent two;
            CSlideLayoutComparision comparison;
            CSlideLayoutTitleOnly titleOnly;
            CSlideLayoutBlank blank;
            CSlideLayoutContentwithCaption contentCaption;
            CSlideLayoutPicturewithCaption pictureCaption;
            CSlideLayoutTitleandVerticalText vertical;
            CSlideLayoutVerticalTitleandText verticalTitle;
            CSlideLayout* layouts[] = {&title,          &content,   &section,      &two,
                                       &comparison,     &titleOnly, &blank,        &contentCaption,
                                       &pictureCaption, &vertical,  &verticalTitle};
            // The array is indexed by the layout type, counted from 1, and not by file number. Its
            // entries must therefore follow the numbering of SlideLayoutTypes, while kOrder can be
            // rearranged freely.
            CSlideLayout* layout = layouts[kOrder[i] - 1];
            layout->InitializeLayout(wrapper, part.fork, document->m_conversions, SlideSetup());
            err = layout->GenerateLayout();
        }
        if (err == 0)
            err = package_parts::CopyResource(wrapper, fileWriter, document->m_filter.GetFilterID(),
                                              pptx_resource::kLayoutRels, pptx_resource::kId, rels.fork);
        // Reached after a failure too, since both forks are local to the round. The relationships
        // fork is still 0 if its file could not be created, and is then not closed. A close error
        // is reported only if nothing failed earlier.
        long closed = fileWriter.CloseFileHandle(part.fork);
        long closedRels = rels.fork != 0 ? fileWriter.CloseFileHandle(rels.fork) : 0;
        if (err == 0) err = closed != 0 ? closed : closedRels;
        if (err == 0)
            err = package_parts::AddOverride(wrapper, m_contentTypesFork,
                                             ("/ppt/slideLayouts/slideLayout" + k + ".xml").c_str(),
                                             kSlideLayoutType);
    }
    return err;
}

// Takes the same part under three names: the working file's path with colons as separators, the
// part name from the package root for the content types, and the target relative to ppt for the
// relationship. The relationship is added only once the part has been written.
long CPPTWrite::BuildResourcePart(const char* file, const char* part, long resource, long contentType,
                                  long relationship, const char* target) {
    long err = package_parts::WritePart(
        wrapper, fileWriter, m_contentTypesFork, file, part, contentType, [&](int fork) {
            return package_parts::CopyResource(wrapper, fileWriter, document->m_filter.GetFilterID(),
                                               resource, pptx_resource::kId, fork);
        });
    if (err == 0) err = AddPresentationRelationship(relationship, target);
    return err;
}

long CPPTWrite::BuildTableStyles() {
    long err = package_parts::WritePart(wrapper, fileWriter, m_contentTypesFork, ":ppt:tableStyles.xml",
                                        "/ppt/tableStyles.xml", kTableStylesType, [&](int fork) {
                                            const std::string text =
                                                std::string(pptx::kDeclaration) + kTableStyles;
                                            return package_parts::WriteText(fileWriter, fork, text.c_str());
                                        });
    if (err == 0) err = AddPresentationRelationship(kTableStylesRelationship, "tableStyles.xml");
    return err;
}

long CPPTWrite::BuildDefaultTheme() {
    long err = fileWriter.CreateFolder(":ppt:theme");
    if (err == 0)
        err = BuildResourcePart(":ppt:theme:theme1.xml", "/ppt/theme/theme1.xml", pptx_resource::kTheme,
                                package_parts::kThemeType, package_parts::kThemeRelationship,
                                "theme/theme1.xml");
    return err;
}

// ---- slides

long CPPTWrite::SendSlideWritten() {
    int64_t value = kSlideWrittenValue;
    unsigned char block[kSlideWrittenBlockSize] = {};
    return wrapper.GetCallback()(host_sel::kPageWritten, &value, block);
}

// Replaces the page's graphics with a single group whose last shape is a text box holding the
// page's text and links. The text is not copied: its handles are moved into the box, so ownership
// has to change hands exactly once. The page's graphics and text stay in place until the new group
// is complete.
long CPPTWrite::GenerateGraphicsForTextbox(CPage& page, long number) {
    CPageSetup setup = document->m_pageSetup;
    // Page numbers count from 1. The page's own size and margins replace the document's only when
    // both its width and height are positive; otherwise the document's setup is used whole.
    if (const PrintInformation* info = number > 0 ? setup.GetPrintInfo(number) : nullptr) {
        if (info->m_pageWidth > 0 && info->m_pageHeight > 0) {
            setup.m_width = info->m_pageWidth;
            setup.m_height = info->m_pageHeight;
            setup.m_topMargin = info->m_topMargin;
            setup.m_leftMargin = info->m_leftMargin;
            setup.m_bottomMargin = info->m_bottomMargin;
            setup.m_rightMargin = info->m_rightMargin;
        }
    }
    afs_pci_shape_header header{};
    header.SetKind(shape_kind::kTextBox2);
    header.Set<int16_t>(kGroupLinkOffset, -1);
    // The box is as large as the area inside the margins and starts at 0, 0. A page 720 wide and
    // 540 high with margins of 36 gives 468 for the height and 648 for the width.
    header.SetEdges(0, 0, setup.m_height - setup.m_topMargin - setup.m_bottomMargin,
                    setup.m_width - setup.m_leftMargin - setup.m_rightMargin);
    const CText& text = page.m_text;
    const bool hasText = text.m_text != nullptr;
    // Runs parallel to the keys below, so the two orders must match. The Unicode handle has to
    // stay last, because a text without one simply uses a shorter count.
    char* handles[4] = {reinterpret_cast<char*>(text.m_text),
                        reinterpret_cast<char*>(text.m_styles.GetCStyleHandle()),
                        reinterpret_cast<char*>(text.m_paragraphs.GetCParagraphHandle()),
                        reinterpret_cast<char*>(text.m_unicode)};
    const uint32_t keys[4] = {shape_prop::kTextHandle, shape_prop::kStyleHandle, shape_prop::kParagraphHandle,
                              shape_prop::kUnicodeHandle};
    // Counts the property tags without the links: 1 for the box record alone, 4 with text, style
    // and paragraph handles, 5 when there is a Unicode handle too.
    int count = 1;
    if (hasText) count = text.m_unicode != nullptr ? 5 : 4;
    // The page's links go with its text, anchored where they were.
    const bool links = hasText && page.m_annotations.GetAnnotationCount() > 0;
    const size_t handleBytes = sizeof(char*) * static_cast<size_t>(count - 1);
    header.SetPropertyCount(static_cast<int16_t>(count + (links ? 1 : 0)));
    char** data = nullptr;
    char** tags = nullptr;
    // The data block holds the box record, then the handles, then the annotation list if there are
    // links. With 8-byte pointers and a count of 5, the handles take bytes 128 to 159 and the list
    // starts at 160.
    long err = wrapper.NewHandle(
        &data, static_cast<long>(kTextBoxRecordSize + handleBytes + (links ? sizeof(CAnnotationList) : 0)));
    if (err == 0)
        err = wrapper.NewHandle(&tags,
                                static_cast<long>(sizeof(afs_pci_property_tag) * (count + (links ? 1 : 0))));
    if (err != 0) {
        if (data != nullptr) wrapper.DisposeHandle(&data);
        return err;
    }
    auto* tag = reinterpret_cast<afs_pci_property_tag*>(*tags);
    tag[0] = {pptx_prop::kTextBox, 0, static_cast<uint32_t>(kTextBoxRecordSize), 1};
    for (int i = 1; i < count; ++i) {
        const uint32_t offset = static_cast<uint32_t>(kTextBoxRecordSize + sizeof(char*) * (i - 1));
        tag[i] = {keys[i - 1], offset, static_cast<uint32_t>(sizeof(char*)), 1};
        // Copies the handle's value and not what it points to, so the page and the box refer to
        // the same text until the page lets go of it at the end.
        std::memcpy(*data + offset, &handles[i - 1], sizeof(char*));
    }
    if (links) {
        const auto offset = static_cast<uint32_t>(kTextBoxRecordSize + handleBytes);
        tag[count] = {shape_prop::kAnnotations, offset, static_cast<uint32_t>(sizeof(CAnnotationList)), 1};
        std::memcpy(*data + offset, static_cast<const void*>(&page.m_annotations), sizeof(CAnnotationList));
    }
    CShape empty;
    empty.InitializeShape(wrapper);
    CShape box;
    box.InitializeShape(wrapper);
    box.SetShapeData(header, data, reinterpret_cast<afs_pci_property_tag**>(tags));
    // The page's text now belongs to the box, which releases it.
    box.ownsTextBox = hasText ? 1 : 0;
    // The list was copied byte for byte into the box's data, so the page's own list is reset
    // rather than disposed of; disposing would release annotations the box still refers to.
    if (links) page.m_annotations.InitializeAnnotationList(wrapper);
    CGroup group;
    group.InitializeGroup(wrapper);
    CGraphics graphics;
    graphics.InitializeGraphics(wrapper);
    err = group.shapes.AddShapeToList(&empty);
    if (err == 0) err = group.shapes.AddShapeToList(&empty);
    if (err == 0) err = group.shapes.AddShapeToList(&box);
    if (err == 0) err = graphics.groups.AddGroupToList(&group);
    if (err != 0) {
        group.DisposeGroup();
        return err;
    }
    page.m_graphics.DisposeGraphics();  // its shapes are no longer written
    page.m_graphics = graphics;
    // Makes the page forget the handles that the box now releases. Without it, disposing of the
    // page after its slide is written would reach the same text twice.
    page.m_text.InitializeText(wrapper);
    return 0;
}

long CPPTWrite::BuildSlides() {
    const unsigned pages = document->m_pages.GetPageCount();
    // A document without pages gets no slides folder and no slide list; the schema lets
    // presentation.xml leave the list out.
    if (pages == 0) return 0;
    if (long err = fileWriter.CreateFolder(":ppt:slides"); err != 0) return err;
    if (long err = fileWriter.CreateFolder(":ppt:slides:_rels"); err != 0) return err;
    if (long err = package_parts::WriteText(fileWriter, m_presentationFork, "<p:sldIdLst>"); err != 0)
        return err;
    afs_pci_float_rect margins{document->m_pageSetup.m_topMargin, document->m_pageSetup.m_leftMargin,
                               document->m_pageSetup.m_bottomMargin, document->m_pageSetup.m_rightMargin};
    // One record serves all the slides, so they share a single image store. It takes the content
    // types fork, which must be open by now.
    PPTMedia media{&images, m_contentTypesFork};
    for (unsigned i = 0; i < pages; ++i) {
        CPage* page = document->m_pages.GetIndexPage(i);
        // A skipped page keeps its number. If index 1 of three is missing, the files are slide1
        // and slide3 with ids 256 and 258, while the relationship numbers run on without a gap.
        if (page == nullptr) continue;
        if (long err = BuildSlide(*page, i, margins, media); err != 0) return err;
        // Nothing later reads a written slide's page: its model goes now,
        // so that the model shrinks as the package grows. The emptied
        // record is disposed of again with the document, as nothing.
        if (long err = page->DisposePage(); err != 0) return err;
        page->InitializePage(wrapper);
    }
    return package_parts::WriteText(fileWriter, m_presentationFork, "</p:sldIdLst>");
}

long CPPTWrite::BuildSlide(CPage& page, unsigned index, const afs_pci_float_rect& margins, PPTMedia& media) {
    const std::string k = std::to_string(index + 1);
    FSRefInfo slide{}, rels{};
    if (long err = fileWriter.CreateFile(&slide, 1, (":ppt:slides:slide" + k + ".xml").c_str()); err != 0)
        return err;
    // The relationships file is opened inside the call but handed back through rels, so that both
    // files are closed here however the writing ended. The slide is listed in the presentation
    // only after both have closed without error.
    const long written = WriteSlideParts(page, index, margins, media, slide.fork, rels);
    const long closed = fileWriter.CloseFileHandle(slide.fork);
    const long closedRels = rels.fork != 0 ? fileWriter.CloseFileHandle(rels.fork) : 0;
    if (written != 0) return written;
    if (closed != 0) return closed;
    if (closedRels != 0) return closedRels;
    return ListSlide(index);
}

long CPPTWrite::WriteSlideParts(CPage& page, unsigned index, const afs_pci_float_rect& margins,
                                PPTMedia& media, int slideFork, FSRefInfo& rels) {
    const std::string k = std::to_string(index + 1);
    if (long err = fileWriter.CreateFile(&rels, 1, (":ppt:slides:_rels:slide" + k + ".xml.rels").c_str());
        err != 0)
        return err;
    const uint32_t options = document->m_filter.GetOptions();
    // The page is turned into one box only if that option is set and the one that keeps text boxes
    // is not. It has to happen before InitializeSlide below, which is given the page's graphics.
    if ((options & pptx_option::kTextAsOneBox) != 0 && (options & pptx_option::kKeepTextBoxes) == 0) {
        if (long err = GenerateGraphicsForTextbox(page, static_cast<long>(index) + 1); err != 0) return err;
    }
    if (long err = package_parts::WriteText(fileWriter, rels.fork, package_parts::kRelationshipsStart);
        err != 0)
        return err;
    CPPTSlide writer;
    writer.InitializeSlide(wrapper, page.m_graphics, 1, &page);
    // PlacePage takes the margins by non-const reference, so each slide hands it a copy of its own
    // and the shared margins stay the same for the next slide.
    afs_pci_float_rect pageMargins = margins;
    const slide_size::PagePlace place = PlacePage(static_cast<long>(index) + 1, pageMargins);
    writer.SetScale(place.scale);
    writer.SetNumber(static_cast<long>(index) + 1);
    writer.SetOrigin(place.left, place.top);
    if (long err = writer.InitializeSlideRelation(rels.fork); err != 0) return err;
    if (long err = writer.AddDataToSlide(fileWriter, slideFork, rels.fork, pageMargins, media,
                                         document->m_fonts, document->m_conversions);
        err != 0)
        return err;
    // Ends the element only after AddDataToSlide, which is given this fork and may still be adding
    // relationships to it.
    return package_parts::WriteText(fileWriter, rels.fork, package_parts::kRelationshipsEnd);
}

long CPPTWrite::ListSlide(unsigned index) {
    const std::string k = std::to_string(index + 1);
    // Advanced together with the count in AddPresentationRelationship below, so that the r:id
    // written here names the relationship added there. The first slide, after the master, gets id
    // 256 and rId2 and points to slides/slide1.xml.
    ++presentationRIdCount;
    const std::string entry = "<p:sldId" + pptx::Attr("id", kFirstSlideId + index) + " r:id=\"rId" +
                              std::to_string(presentationRIdCount) + "\"/>";
    if (long err = package_parts::WriteText(fileWriter, m_presentationFork, entry.c_str()); err != 0)
        return err;
    if (long err = AddPresentationRelationship(kSlideRelationship, ("slides/slide" + k + ".xml").c_str());
        err != 0)
        return err;
    if (long err = package_parts::AddOverride(wrapper, m_contentTypesFork,
                                              ("/ppt/slides/slide" + k + ".xml").c_str(), kSlideType);
        err != 0)
        return err;
    // Comes last, so the host is told of a slide only when it is written, listed and registered.
    return SendSlideWritten();
}

// ---- clean-up

void CPPTWrite::CloseOpenFiles() {
    // Zeroing each fork makes a second call do nothing, which matters because a failed build calls
    // this and CleanUp calls it again. Close results are dropped, as the callers have an earlier
    // error to report or are shutting down.
    for (int* fork : {&m_contentTypesFork, &m_relationshipsFork, &m_presentationFork}) {
        if (*fork != 0) fileWriter.CloseFileHandle(*fork);
        *fork = 0;
    }
}

long CPPTWrite::DeleteTemporaryImagesFiles() { return images.DeleteSourcesAndDispose(wrapper); }

// Files are closed before the working folder is deleted, and the model goes last. Pages already
// released by BuildSlides were initialised again, so disposing of the document finds them empty.
void CPPTWrite::CleanUp() {
    CloseOpenFiles();
    DeleteTemporaryImagesFiles();
    images.DisposeImages(wrapper);
    // The working folder goes with the temporaries: a failed run leaves no
    // half-written package behind.
    fileWriter.DeleteTemporaryFiles();
    document->DisposeDocument();
}
