// CWordStyle: word/styles.xml. The part opens with the bytes of the writer's
// 'STYL' resource (declaration, w:styles with its namespaces, the document
// defaults and every fixed style the body names); the table-of-contents
// styles TOC1 to TOC9 are generated and appended when the package is closed,
// together with the end tag. The part stays open from its creation until
// CloseStyleFile so that the table of contents, written with the pages, can
// still add its styles.
//
// Every member that returns long answers 0 or the first host, File Manager
// or XML writer code.
#pragma once

#include <cstdint>

#include "officemodel/CWrapper.h"
#include "ooxml/CSSWriter.h"

class CDocument;
class CFileWriter;
class CTableOfContents;
class CStyle;
class CParagraph;

class CWordStyle {
  public:
    // Stores the arguments (borrowed for the build) and binds the writer.
    void Init(CWrapper wrapper, CDocument* document, CFileWriter* fileWriter, int documentRelationshipsFork,
              int contentTypesFork, long* relationshipCounter);
    // Creates word/styles.xml from the resource, adds its Override entry and
    // its relationship (the document's first). The part stays open.
    long GenerateOfficeTextStyle();
    // TOC1 .. TOC9 into the writer. 0 for null or empty contents; otherwise
    // the first failing level's code. A failing level leaves nothing behind
    // and does not stop the others.
    long GenerateTocStyles(CTableOfContents* contents);
    // One level's style from the contents' lists at the 0-based index.
    long GenerateTocStyle(CTableOfContents* contents, long index, const char* styleId, const char* basedOn,
                          const char* next);
    // <w:style w:type=".." w:styleId=".."><w:basedOn/><w:name/><w:next/>
    // [<w:autoRedefine/>]; the style element is left open. type is an
    // index of WPMLAttributeValueNames.
    long AddStyleIdentificationInfo(int16_t type, const char* styleId, const char* basedOn, const char* next,
                                    uint8_t autoRedefine);
    // w:rPr / w:pPr of a style through a temporary body-text object.
    long WriteRunProperties(CStyle* style);
    long WriteParagraphProperties(CParagraph* paragraph);
    // Appends </w:styles>, moves the writer's text into the part and closes
    // it; returns the result of releasing the writer's text. When appending
    // or moving fails, the part stays open without its end tag and the
    // failure is kept in LastCloseError().
    long CloseStyleFile();
    long LastCloseError() const { return m_closeError; }

    int StylesFork() const { return stylesFork; }

    CCSSWriter writer;
    CWrapper wrapper;
    CDocument* document = nullptr;
    CFileWriter* fileWriter = nullptr;
    int documentRelationshipsFork = 0;
    int contentTypesFork = 0;
    int stylesFork = 0;
    long* relationshipCounter = nullptr;

  private:
    long m_closeError = 0;
};
