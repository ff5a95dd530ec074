// CWordTOC: the table of contents at the start of the body, written as a
// contents field: a title paragraph, one paragraph per entry whose text is a
// hyperlink to the body's bookmark "_R<number>" and whose page number is a
// page-reference field, the end of the field, a continuous section break
// with the contents' own page setup, and a page break. It asks the styles
// writer for TOC1 to TOC9.
//
// Every member that returns long answers 0 or the first failure code.
#pragma once

#include <cstdint>

#include "officemodel/CBookmark.h"
#include "officemodel/CWrapper.h"

class CDocument;
class CCSSWriter;
class CXMLWriter;
class CWordStyle;
class CWordSection;

class CWordTOC {
  public:
    // Instruction text of an instruction run.
    enum FieldCodeType : int16_t { kNoField = 0, kTocField = 1, kPageReference = 2 };
    // What AddField writes inside its run.
    enum FieldElement : int16_t {
        kTab = 0,
        kText = 1,
        kInstruction = 2,
        kFieldBegin = 3,
        kFieldSeparate = 4,
        kFieldEnd = 5
    };

    // Stores the borrowed pointers (the XML writer of `writer`), copies the
    // document's contents record (sharing its handles) and clears the
    // field flag.
    void Initizlize(CDocument* document, CCSSWriter* writer, CWordStyle* style, CWordSection* section);
    // The whole table of contents into the document writer.
    long BuildTableOfContents();
    // One entry paragraph.
    long AddTOCEntity(CBookmark* bookmark);
    // The hyperlink of one entry.
    long AddHyperlink(CBookmark* bookmark);
    // One run: optional run style, then the element. text is a handle (whole
    // size) for kText, may be null otherwise.
    long AddField(int16_t element, FieldCodeType code, CBookmark* bookmark, char** text,
                  const char* runStyle);
    // <w:pPr><w:pStyle w:val=".."/></w:pPr>
    long WriteParagraphProperties(const char* styleId);
    // <w:p>, a page-break run without run properties, </w:p>.
    long AddPageBreak();

    // Fields of the contents entries (the model keeps them under generic
    // names).
    static uint32_t EntryPage(const CBookmark& b) { return b.m_value1; }
    static int32_t EntryNumber(const CBookmark& b) { return static_cast<int32_t>(b.m_value2); }
    static uint16_t EntryLevel(const CBookmark& b) { return b.m_value4; }

    CXMLWriter* writer = nullptr;
    CDocument* document = nullptr;
    CWrapper wrapper;
    CWordStyle* style = nullptr;
    CWordSection* section = nullptr;
    CTableOfContents contents{};
    uint8_t tocFieldStarted = 0;
};
