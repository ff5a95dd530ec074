// CWordDocument: builds the word-processing package of one conversion. It
// writes every part as a file of a working folder that the host provides,
// in one fixed order ([Content_Types].xml, _rels/.rels, docProps, the
// document relationships, styles, web settings, theme, word/media, the body
// with everything it refers to, settings), then has the host pack the folder
// and exchanges the archive with the output file.
//
// Calling order (the writer's entry): construct; Initialize; BuildDocument;
// on failure CleanUp, else DeleteTemporaryImagesFiles (CleanUp when that
// fails); the entry then disposes its CDocument (except after CleanUp, which
// disposes it through this object's copy) and destroys the object.
//
// Every member that returns long answers 0 or the first failure code: the
// host's (8192 for an invalid block), the File Manager's, or a non-zero
// answer of the host to a page-written notice.
#pragma once

#include <cstdint>
#include <memory>

#include "docx/WordCommonData.h"
#include "docx/WordStyle.h"
#include "officemodel/CWrapper.h"
#include "ooxml/CSSWriter.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"

class CDocument;
class CPage;
class CWordSection;
class CXMLWriter;

class CWordDocument {
  public:
    CWordDocument();
    ~CWordDocument();
    CWordDocument(const CWordDocument&) = delete;
    CWordDocument& operator=(const CWordDocument&) = delete;

    // Keeps a copy of the model (sharing its handles), asks the host for
    // the working folder (selector 87) and binds the package writer to it.
    // The host's non-zero answer is returned unchanged.
    long Initialize(CDocument document);
    // Writes the whole package and replaces the output file's contents.
    long BuildDocument();
    // After a failed build: deletes the temporary pictures, closes the two
    // forks still open, has the host delete the working folder and disposes
    // the model through this object's copy.
    void CleanUp();
    // Deletes each registered temporary picture file and frees the media
    // registry; 0 at once when it is empty.
    long DeleteTemporaryImagesFiles();
    void CloseAllFiles();
    long Dispose() { return fileWriter.Dispose(); }

    // ---- steps of the build
    long BuildPackageRELS();
    long BuildDocumentRELS();
    long CloseRelationshipFile();
    long GenerateWordProcessingFile();
    // docProps/app.xml and docProps/core.xml
    long WriteApplicationProperties();
    long WriteApplicationExtendedProperties(int fork);
    long WriteApplicationCoreProperties(int fork);
    // styles, web settings, theme and settings
    long GenerateOfficeTextStyle();
    long GenerateWebSettings();
    long GenerateDefaultThemes();
    long GenerateSettings();
    long WriteSettings(CXMLWriter& writer, int fork);
    // word/document.xml and the page loop
    long BuildPages();
    long WritePages(int fork, CCSSWriter& writer, CWordCommonData& common);
    long WriteBodyPart(int fork, CCSSWriter& writer);
    long AddDefaultDocumentData(int fork);
    long BuildTableOfContents(CCSSWriter* writer);
    long AddPage(CPage* page, int fork, long pageIndex, CXMLWriter* writer, CWordCommonData* common);

    // Copies a resource of the writer's resource file into an open fork.
    long CopyResourceToFork(long type, long id, int fork);
    // Adds 1 to the relationship counter and writes that relationship
    // (type: RMLAttributeValueNames index) into the document relationships.
    long AddDocumentRelationship(long type, const char* target);

    CWordSection& Section() { return *section; }

    // The model, held behind a pointer so that this header needs only its
    // name.
    std::unique_ptr<CDocument> document;
    CWrapper wrapper;
    CFileWriter fileWriter;
    CXMLImages images;
    std::unique_ptr<CWordSection> section;
    CWordStyle style;
    long relationshipCounter = 0;
    int32_t contentTypesFork = 0;
    int32_t documentRelationshipsFork = 0;

  private:
    long SendPageWritten();
    FSRef m_outputFile{};
};
