// The package build: part order, the two relationship parts, document
// properties, settings, web settings, theme, the page loop and the final
// packing into the output file.
#include "docx/WordDocument.h"

#include <cstdio>
#include <cstring>

#include "docx/WordSection.h"
#include "docx/WordTOC.h"
#include "docx/WordText.h"
#include "frame/host_selectors.h"
#include "mac/files.h"
#include "mac/types.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPage.h"
#include "officemodel/CSummaryInformation.h"
#include "ooxml/CoreProperties.h"
#include "ooxml/PackageParts.h"
#include "ooxml/XMLCommonUtilities.h"

namespace {
// BuildDocument reads four bytes at this offset of the block that GetOptionsBlock returns, so a
// block must be at least 44 bytes long.
constexpr size_t kPictureTypeOff = 40;  // of the conversion options block
constexpr int64_t kPageWrittenValue = 7;
constexpr size_t kPageWrittenBlockSize = 28;

const char kExtendedPropertiesStart[] =
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\""
    " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
}  // namespace

// The model record and the section writer are allocated once, here. Initialize assigns into the
// same CDocument, so the raw pointers later handed to the styles, contents, section and text
// writers stay valid for the whole build.
CWordDocument::CWordDocument()
    : document(std::make_unique<CDocument>()), section(std::make_unique<CWordSection>()) {}
// Defined in this file, where the includes give the complete types of the two owned objects, which
// their deletion needs.
CWordDocument::~CWordDocument() = default;

// Has to run before BuildDocument, which relies on the wrapper, the package folder and the output
// file set up here. The forks start at 0 because CloseAllFiles takes 0 to mean that nothing is
// open.
long CWordDocument::Initialize(CDocument model) {
    *document = model;
    wrapper = model.m_wrapper;
    images.InitializeImages();
    relationshipCounter = 0;
    contentTypesFork = 0;
    documentRelationshipsFork = 0;

    // The m_outputFile passed here is the one that GenerateWordProcessingFile later packs the
    // folder into.
    return package_parts::OpenPackageFolder(wrapper, document->m_filter.Record().output_ref, &m_outputFile,
                                            fileWriter);
}

// Builds the parts in a fixed order and stops at the first failure, styles generation apart. The
// content types part stays open almost to the end, because each later part adds its entry to it.
// The document's relationship part is open from BuildDocumentRELS to CloseRelationshipFile for the
// same reason. An early return leaves open forks in the members, where CleanUp finds them.
long CWordDocument::BuildDocument() {
    uint32_t pictureType = 0;
    // Without an options block the picture type stays 0. The value is copied bytewise, so the
    // block needs no particular alignment.
    if (const unsigned char* options = document->m_filter.GetOptionsBlock())
        std::memcpy(&pictureType, options + kPictureTypeOff, sizeof pictureType);

    FSRefInfo contentTypes{};
    long err = CXMLCommonUtilities::CreateContentTypesFile(wrapper, fileWriter, contentTypes, pictureType);
    // Taken before the error is looked at, so that a fork opened by a call that then failed is
    // still known to CloseAllFiles.
    contentTypesFork = contentTypes.fork;
    if (err != 0) return err;
    if ((err = BuildPackageRELS()) != 0) return err;
    if ((err = WriteApplicationProperties()) != 0) return err;
    // Must precede the styles, web settings, theme, pages and settings, which all receive or use
    // the relationship fork opened here.
    if ((err = BuildDocumentRELS()) != 0) return err;
    GenerateOfficeTextStyle();  // a styles failure does not stop the build
    if ((err = GenerateWebSettings()) != 0) return err;
    if ((err = GenerateDefaultThemes()) != 0) return err;
    if ((err = fileWriter.CreateFolder(":word:media")) != 0) return err;
    if ((err = BuildPages()) != 0) return err;
    // Has to follow BuildPages: WriteSettings asks the section about alternate headers and
    // endnotes, and the section is initialized only in WriteBodyPart.
    if ((err = GenerateSettings()) != 0) return err;
    // GenerateSettings adds the last relationship, so the end tag can be written only now.
    if ((err = CloseRelationshipFile()) != 0) return err;
    err = CXMLCommonUtilities::CloseContentTypesFile(wrapper, fileWriter, contentTypes);
    if (err != 0) return err;
    // Cleared so that CloseAllFiles does not close the same fork a second time.
    contentTypesFork = 0;
    // A styles part left without its end tag would make the package
    // unreadable: report it instead of packing it.
    long released = style.CloseStyleFile();
    // The styles part is closed this late because the table of contents asks the styles writer for
    // its entry styles while the pages are built. The stored close error is reported ahead of the
    // value the call returned, and either one keeps the folder from being packed.
    if (style.LastCloseError() != 0) return style.LastCloseError();
    if (released != 0) return released;
    return GenerateWordProcessingFile();
}

// The target is only named here; BuildPages creates the part itself later.
long CWordDocument::BuildPackageRELS() {
    return package_parts::WritePackageRelationships(wrapper, fileWriter, "word/document.xml");
}

// Creates the folders from the outside in, then leaves the relationship part open with only its
// start tag written. AddDocumentRelationship and the other writers append to it until
// CloseRelationshipFile ends it.
long CWordDocument::BuildDocumentRELS() {
    long err = fileWriter.CreateFolder(":word");
    if (err != 0) return err;
    if ((err = fileWriter.CreateFolder(":word:_rels")) != 0) return err;
    FSRefInfo rels{};
    err = fileWriter.CreateFile(&rels, 1, ":word:_rels:document.xml.rels");
    documentRelationshipsFork = rels.fork;
    if (err != 0) return err;
    return package_parts::WriteText(fileWriter, documentRelationshipsFork,
                                    package_parts::kRelationshipsStart);
}

// When the end tag cannot be written, the fork is kept in its member, so CloseAllFiles still
// closes it.
long CWordDocument::CloseRelationshipFile() {
    long err =
        package_parts::WriteText(fileWriter, documentRelationshipsFork, package_parts::kRelationshipsEnd);
    if (err == 0) {
        fileWriter.CloseFileHandle(documentRelationshipsFork);
        documentRelationshipsFork = 0;
    }
    return err;
}

// The counter is raised before use, so with 4 in it the next relationship gets 5. The styles,
// section and page text writers share this counter by address, which keeps the numbers unique
// within the one relationship part; a separate counter would produce duplicates.
long CWordDocument::AddDocumentRelationship(long type, const char* target) {
    ++relationshipCounter;
    return package_parts::AddRelationship(wrapper, documentRelationshipsFork, relationshipCounter, type,
                                          target);
}

long CWordDocument::CopyResourceToFork(long type, long id, int fork) {
    return package_parts::CopyResource(wrapper, fileWriter, document->m_filter.GetFilterID(), type, id, fork);
}

// ---- document properties

long CWordDocument::WriteApplicationProperties() {
    long err = fileWriter.CreateFolder(":docProps");
    if (err == 0)
        err = package_parts::WritePart(wrapper, fileWriter, contentTypesFork, ":docProps:app.xml",
                                       "/docProps/app.xml", package_parts::kExtendedPropertiesType,
                                       [this](int fork) { return WriteApplicationExtendedProperties(fork); });
    if (err == 0)
        err = package_parts::WritePart(wrapper, fileWriter, contentTypesFork, ":docProps:core.xml",
                                       "/docProps/core.xml", package_parts::kCorePropertiesType,
                                       [this](int fork) { return WriteApplicationCoreProperties(fork); });
    return err;
}

// Builds the whole part in memory from a table of names and texts and writes it to the fork in one
// go at the end. A null text stands for the page count and an empty one gives an empty element;
// otherwise {"Words", "0"} becomes <Words>0</Words>.
long CWordDocument::WriteApplicationExtendedProperties(int fork) {
    struct Element {
        const char* name;
        const char* text;  // null: the page count
    };
    static const Element kElements[] = {
        {"Template", "Normal.dotm"},
        {"TotalTime", "0"},
        {"Pages", nullptr},
        {"Words", "0"},
        {"Application", "Microsoft Office Word"},
        {"DocSecurity", "0"},
        {"Lines", "0"},
        {"Paragraphs", "0"},
        {"ScaleCrop", "false"},
        {"Company ", ""},
        {"LinksUpToDate", "false"},
        {"CharactersWithSpaces", "0"},
        {"SharedDoc", "false"},
        {"HyperlinksChanged", "false"},
        {"AppVersion", "12.000"},
    };
    CXMLWriter writer;
    writer.Initialize(wrapper);
    long err = writer.AppendString(word_markup::kDeclaration);
    if (err == 0) err = writer.AppendString(kExtendedPropertiesStart);
    // A 32-bit count has at most ten digits, so it fits with its terminating null.
    char pages[24];
    std::snprintf(pages, sizeof pages, "%u", document->m_totalPages);
    for (const Element& e : kElements) {
        if (err != 0) break;
        // The null test has to come first: the Pages entry has no text whose first character could
        // be read.
        if (e.text != nullptr && e.text[0] == '\0') {
            // The company keyword carries a trailing blank: "<Company />".
            err = writer.AppendString("<");
            if (err == 0) err = writer.AppendString(e.name);
            if (err == 0) err = writer.AppendString("/>");
            continue;
        }
        err = writer.AppendString("<");
        if (err == 0) err = writer.AppendString(e.name);
        if (err == 0) err = writer.AppendString(">");
        if (err == 0) err = writer.AppendString(e.text != nullptr ? e.text : pages);
        if (err == 0) err = writer.AppendString("</");
        if (err == 0) err = writer.AppendString(e.name);
        if (err == 0) err = writer.AppendString(">");
    }
    if (err == 0) err = writer.AppendString("</Properties>");
    if (err == 0) err = CXMLCommonUtilities::AddDataToFile(wrapper, writer, fork);
    // Reached after a failure as well, since errors fall through the steps above instead of
    // returning.
    writer.Dispose();
    return err;
}

long CWordDocument::WriteApplicationCoreProperties(int fork) {
    CCoreProperties core;
    core.InitializeCoreProperties(wrapper, CCoreProperties::kDocument, document->m_fonts,
                                  document->m_conversions);
    long err = core.WriteSummaryInformation(document->m_summary, fork);
    core.writer.Dispose();
    return err;
}

// ---- styles, web settings, theme, settings

long CWordDocument::GenerateOfficeTextStyle() {
    style.Init(wrapper, document.get(), &fileWriter, documentRelationshipsFork, contentTypesFork,
               &relationshipCounter);
    style.GenerateOfficeTextStyle();
    return 0;
}

long CWordDocument::GenerateWebSettings() {
    long err = package_parts::WritePart(
        wrapper, fileWriter, contentTypesFork, ":word:webSettings.xml", "/word/webSettings.xml",
        package_parts::kWebSettingsType, [this](int fork) {
            return CopyResourceToFork(word_resource::kWebSettingsType, word_resource::kWebSettingsId, fork);
        });
    if (err != 0) return err;
    // Relationship targets are relative to the word folder, while the part name given above starts
    // at the package root.
    return AddDocumentRelationship(package_parts::kWebSettingsRelationship, "webSettings.xml");
}

long CWordDocument::GenerateDefaultThemes() {
    long err = fileWriter.CreateFolder(":word:theme");
    if (err != 0) return err;
    err = package_parts::WritePart(wrapper, fileWriter, contentTypesFork, ":word:theme:theme1.xml",
                                   "/word/theme/theme1.xml", package_parts::kThemeType, [this](int fork) {
                                       return CopyResourceToFork(word_resource::kThemeType,
                                                                 word_resource::kThemeId, fork);
                                   });
    if (err != 0) return err;
    return AddDocumentRelationship(package_parts::kThemeRelationship, "theme/theme1.xml");
}

// The settings resource, then what this document adds to it.
long CWordDocument::WriteSettings(CXMLWriter& writer, int fork) {
    // The resource goes straight to the fork and the additions are appended behind it. It must
    // therefore leave w:settings open, as the end tag is written below.
    long err = CopyResourceToFork(word_resource::kSettingsType, word_resource::kSettingsId, fork);
    if (err != 0) return err;
    // The schema fixes the order of the settings, with the even and odd headers switch ahead of
    // the endnote properties, so these two steps cannot be swapped.
    if (section->IsAlternateHeaderFooter() != 0 && (err = writer.AppendString("<w:evenAndOddHeaders/>")) != 0)
        return err;
    if (section->IsEndnoteSectionwise() != 0 && (err = section->AddEndnoteSetting(&writer)) != 0) return err;
    if ((err = writer.AppendString("</w:settings>")) != 0) return err;
    return CXMLCommonUtilities::AddDataToFile(wrapper, writer, fork);
}

long CWordDocument::GenerateSettings() {
    // The writer is created and disposed of around WriteSettings, so that its early returns need
    // no clean-up of their own.
    auto write = [this](int fork) {
        CXMLWriter writer;
        writer.Initialize(wrapper);
        const long err = WriteSettings(writer, fork);
        writer.Dispose();
        return err;
    };
    long err = package_parts::WritePart(wrapper, fileWriter, contentTypesFork, ":word:settings.xml",
                                        "/word/settings.xml", package_parts::kSettingsType, write);
    if (err != 0) return err;
    return AddDocumentRelationship(package_parts::kSettingsRelationship, "settings.xml");
}

// ---- word/document.xml

long CWordDocument::AddDefaultDocumentData(int fork) {
    // Opens w:document and w:body directly in the fork, ahead of anything the page writer holds.
    // WriteBodyPart appends the matching end tags after the last page.
    CXMLWriter writer;
    writer.Initialize(wrapper);
    long err = writer.AppendString(word_markup::kDeclaration);
    if (err == 0) err = writer.AppendString("<w:document");
    if (err == 0) err = writer.AppendString(word_markup::kBodyNamespaces);
    if (err == 0) err = writer.AppendString("><w:body>");
    if (err == 0) err = CXMLCommonUtilities::AddDataToFile(wrapper, writer, fork);
    writer.Dispose();
    return err;
}

// The contents go into the writer the pages use and are not sent to the file here; they leave with
// the first page that AddPage writes out.
long CWordDocument::BuildTableOfContents(CCSSWriter* writer) {
    CWordTOC toc;
    toc.Initizlize(document.get(), writer, &style, section.get());
    toc.BuildTableOfContents();  // the pages follow whatever the contents gave
    return 0;
}

long CWordDocument::AddPage(CPage* page, int fork, long pageIndex, CXMLWriter* writer,
                            CWordCommonData* common) {
    // The text writer only borrows this local record, so it has to outlive body.
    CText text = page->m_text;
    CWordText body;
    body.Initilize(&images, &text, writer, document.get(), &fileWriter, section.get(), fork, contentTypesFork,
                   documentRelationshipsFork, &relationshipCounter, common, pageIndex);
    // Counts the page's annotations still to be written, so it must come before the paragraphs are
    // processed.
    body.PreProcessPage();
    long err = body.ProcessBodyContents();
    // Each page is sent to the file as soon as it is complete; a page that failed is not.
    if (err == 0) err = CXMLCommonUtilities::AddDataToFile(wrapper, *writer, fork);
    return err;
}

// Returns the host's own answer, so a nonzero code from the host ends the page loop.
long CWordDocument::SendPageWritten() {
    int64_t value = kPageWrittenValue;
    unsigned char block[kPageWrittenBlockSize] = {};
    return wrapper.GetCallback()(host_sel::kPageWritten, &value, block);
}

// The pages of the body, each reported to the host; the first failure stops.
long CWordDocument::WritePages(int fork, CCSSWriter& writer, CWordCommonData& common) {
    long err = AddDefaultDocumentData(fork);
    if (err != 0) return err;
    // Stands between the body's start tag and the first page, which puts the contents ahead of all
    // page text.
    if (document->m_contents.m_bookmarks.GetBookmarkCount() > 0) BuildTableOfContents(&writer);
    for (uint32_t i = 0; i < document->m_totalPages; ++i) {
        CPage* page = document->m_pages.GetIndexPage(i);
        // A missing page is skipped without a report to the host, and the pages after it keep
        // their own indexes.
        if (page == nullptr) continue;
        // Has to come before AddPage, which copies the page's text record as it stands at that
        // moment.
        if ((err = document->PreparePage(i)) != 0) return err;
        if ((err = AddPage(page, fork, static_cast<long>(i), &writer.writer, &common)) != 0) return err;
        // Nothing later reads a written page: its model goes now, so that
        // the model shrinks as the part grows. The emptied record is
        // disposed of again with the document, as nothing.
        if ((err = page->DisposePage()) != 0) return err;
        page->InitializePage(wrapper);
        if ((err = SendPageWritten()) != 0) return err;
    }
    return 0;
}

// The whole body part into its open fork. The note and comment parts the
// pages open are closed again whether or not the pages were written.
long CWordDocument::WriteBodyPart(int fork, CCSSWriter& writer) {
    CWordCommonData common{};
    // Set before the section receives the address of common. The record lives only as long as this
    // call, while the section lives on, so later questions to the section must not depend on it.
    common.bodyRelationshipsFork = documentRelationshipsFork;
    section->Initialize(&writer.writer, document.get(), &fileWriter, contentTypesFork,
                        documentRelationshipsFork, &relationshipCounter, &common);
    // Pages and section share one image registry, the one CleanUp disposes of.
    section->SetMediaRegistry(&images);
    const long written = WritePages(fork, writer, common);
    const long sectionsClosed = section->CloseFiles();
    // The page error wins over a closing error: with 5 from the pages and 3 from the closing, the
    // answer is 5.
    if (written != 0) return written;
    if (sectionsClosed != 0) return sectionsClosed;
    long err = writer.writer.AppendString("</w:body></w:document>");
    if (err != 0) return err;
    if ((err = CXMLCommonUtilities::AddDataToFile(wrapper, writer.writer, fork)) != 0) return err;
    // The part is listed in the content types only once its markup has been written in full.
    return package_parts::AddOverride(wrapper, contentTypesFork, "/word/document.xml",
                                      package_parts::kDocumentType);
}

// The body's fork is held in a local, so CloseAllFiles knows nothing of it; it must be closed here
// on every path after its creation. An error from the body takes precedence over one from the
// closing.
long CWordDocument::BuildPages() {
    FSRefInfo part{};
    long err = fileWriter.CreateFile(&part, 1, ":word:document.xml");
    if (err != 0) return err;
    CCSSWriter writer;
    writer.Initialize(wrapper);
    err = WriteBodyPart(part.fork, writer);
    writer.writer.Dispose();
    const long closed = fileWriter.CloseFileHandle(part.fork);
    return err != 0 ? err : closed;
}

// ---- packing and clean-up

long CWordDocument::GenerateWordProcessingFile() {
    // Must come last in the build, when every part in the folder is complete and closed.
    return package_parts::PackFolderInto(fileWriter, &m_outputFile);
}

long CWordDocument::DeleteTemporaryImagesFiles() { return images.DeleteSourcesAndDispose(wrapper); }

// Zeroing the forks makes a second call do nothing.
void CWordDocument::CloseAllFiles() {
    if (contentTypesFork != 0) fileWriter.CloseFileHandle(contentTypesFork);
    if (documentRelationshipsFork != 0) fileWriter.CloseFileHandle(documentRelationshipsFork);
    contentTypesFork = 0;
    documentRelationshipsFork = 0;
}

// Serves a finished build as well as one that stopped halfway, and ignores the results so that
// each step runs whatever the one before it gave. Open files are closed before the temporary
// folder's files are deleted, and the model goes last.
void CWordDocument::CleanUp() {
    DeleteTemporaryImagesFiles();
    images.DisposeImages(wrapper);
    CloseAllFiles();
    // CloseAllFiles covers only the content types and relationship forks, so a styles part left
    // open by an early return is closed here.
    if (style.stylesFork != 0) {
        fileWriter.CloseFileHandle(style.stylesFork);
        style.stylesFork = 0;
    }
    style.writer.writer.Dispose();
    fileWriter.DeleteTemporaryFiles();
    document->DisposeDocument();
}
