// word/styles.xml: the resource's styles, the generated contents styles and
// the end tag.
#include "docx/WordStyle.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "docx/WordCommonData.h"
#include "docx/WordText.h"
#include "mac/types.h"
#include "officemodel/CBookmark.h"
#include "officemodel/CDocument.h"
#include "ooxml/KeywordTables.h"
#include "ooxml/PackageParts.h"
#include "ooxml/XMLCommonUtilities.h"
#include "ooxml/XMLEscape.h"

namespace {
constexpr int16_t kParagraphStyleType = 71;  // "paragraph" of WPMLAttributeValueNames
// Word has nine contents levels, TOC1 to TOC9.
constexpr long kTocLevels = 9;
}  // namespace

// Must run before the other methods, as it binds the writer and the forks they use. The counter is
// a pointer shared with the caller, so numbers drawn here also count for the document's other
// relationships.
void CWordStyle::Init(CWrapper boundWrapper, CDocument* boundDocument, CFileWriter* files,
                      int relationshipsFork, int typesFork, long* counter) {
    wrapper = boundWrapper;
    document = boundDocument;
    fileWriter = files;
    documentRelationshipsFork = relationshipsFork;
    contentTypesFork = typesFork;
    relationshipCounter = counter;
    // Zero means that no styles file is open; CloseStyleFile relies on it.
    stylesFork = 0;
    m_closeError = 0;
    writer.Initialize(wrapper);
}

// Copies the ready-made styles straight into the file, then registers the part. Generated styles
// gather in the writer and are appended by CloseStyleFile, which also supplies the end tag, so
// this call has to come first.
long CWordStyle::GenerateOfficeTextStyle() {
    FSRefInfo part{};
    long err = fileWriter->CreateFile(&part, 1, ":word:styles.xml");
    stylesFork = part.fork;
    if (err != 0) return err;
    err = package_parts::CopyResource(wrapper, *fileWriter, document->m_filter.GetFilterID(),
                                      word_resource::kStylesType, word_resource::kStylesId, stylesFork);
    if (err != 0) {
        fileWriter->CloseFileHandle(stylesFork);
        stylesFork = 0;
        return err;
    }
    err =
        package_parts::AddOverride(wrapper, contentTypesFork, "/word/styles.xml", package_parts::kStylesType);
    if (err != 0) return err;
    // The counter holds the last number used, so it is raised before the relationship takes its
    // value.
    ++*relationshipCounter;
    return package_parts::AddRelationship(wrapper, documentRelationshipsFork, *relationshipCounter,
                                          package_parts::kStylesRelationship, "styles.xml");
}

namespace {
// Appends name="value" with the value escaped for an attribute.
long AppendAttribute(CXMLWriter& w, const char* name, const char* value) {
    // Only the value is escaped. The name goes out as it stands, so it must already be valid
    // markup, and the value must not be null because its length is measured.
    long err = w.AppendString(" ");
    if (err == 0) err = w.AppendString(name);
    if (err == 0) err = w.AppendString("=\"");
    if (err == 0)
        err =
            w.AppendEscaped(xmlescape::EscapeText(value, std::strlen(value), xmlescape::Context::Attribute));
    if (err == 0) err = w.AppendString("\"");
    return err;
}

long AppendValueElement(CXMLWriter& w, const char* element, const char* value) {
    long err = w.AppendString("<");
    if (err == 0) err = w.AppendString(element);
    if (err == 0) err = AppendAttribute(w, "w:val", value);
    if (err == 0) err = w.AppendString("/>");
    return err;
}
}  // namespace

// <w:style> with its identification, left open. The schema orders the
// children name, basedOn, next, autoRedefine.
long CWordStyle::AddStyleIdentificationInfo(int16_t type, const char* styleId, const char* basedOn,
                                            const char* next, uint8_t autoRedefine) {
    CXMLWriter& w = writer.writer;
    const char* typeName = ooxml_keywords::Lookup(xmltable::WPMLAttributeValueNames, type);
    // An unknown type is refused before anything is appended. The caller has to write the end tag
    // of the style, as GenerateTocStyle does.
    if (typeName == nullptr) return -1;
    long err = w.AppendString("<w:style");
    if (err == 0) err = AppendAttribute(w, "w:type", typeName);
    if (err == 0) err = AppendAttribute(w, "w:styleId", styleId);
    if (err == 0) err = w.AppendString(">");
    if (err == 0) err = AppendValueElement(w, "w:name", styleId);
    if (err == 0) err = AppendValueElement(w, "w:basedOn", basedOn);
    if (err == 0) err = AppendValueElement(w, "w:next", next);
    if (err == 0 && autoRedefine != 0) err = w.AppendString("<w:autoRedefine/>");
    return err;
}

long CWordStyle::WriteRunProperties(CStyle* run) {
    CWordText text;
    // The short form binds only the writer and the document, so the properties land in the style
    // being built.
    text.Initilize(&writer.writer, document);
    return text.WriteRunProperties(run);
}

long CWordStyle::WriteParagraphProperties(CParagraph* paragraph) {
    CWordText text;
    text.Initilize(&writer.writer, document);
    return text.WriteParagraphProperties(paragraph, 0);
}

// The schema puts a style's paragraph properties before its run
// properties.
long CWordStyle::GenerateTocStyle(CTableOfContents* contents, long index, const char* styleId,
                                  const char* basedOn, const char* next) {
    long err = AddStyleIdentificationInfo(kParagraphStyleType, styleId, basedOn, next, 1);
    if (err == 0) {
        // A contents table with fewer entries than levels is no error: the style is then written
        // without these properties.
        if (CParagraph* paragraph = contents->m_paragraphs.GetIndexParagraph(static_cast<unsigned>(index)))
            err = WriteParagraphProperties(paragraph);
    }
    if (err == 0) {
        if (CStyle* run = contents->m_styles.GetIndexStyle(static_cast<unsigned>(index)))
            err = WriteRunProperties(run);
    }
    if (err == 0) err = writer.writer.AppendString("</w:style>");
    return err;
}

long CWordStyle::GenerateTocStyles(CTableOfContents* contents) {
    // Without a contents table, or with one that has no bookmarks, no contents styles are needed
    // and the writer stays untouched.
    if (contents == nullptr || contents->m_bookmarks.GetBookmarkCount() == 0) return 0;
    long first = 0;
    for (long level = 1; level <= kTocLevels; ++level) {
        char id[16];
        std::snprintf(id, sizeof id, "TOC%ld", level);
        // A level that fails half-way is taken out again, so that the part
        // stays well-formed; the other levels are still written.
        const int64_t mark = writer.writer.Length();
        // Levels count from 1 and entries from 0, so TOC3 takes its properties from entry 2.
        const long err = GenerateTocStyle(contents, level - 1, id, "Normal", "Normal");
        if (err != 0) {
            writer.writer.Truncate(mark);
            // The first error is kept for the caller while the remaining levels are still tried.
            if (first == 0) first = err;
        }
    }
    return first;
}

long CWordStyle::CloseStyleFile() {
    // Ends the root element that the copied styles left open, then sends the gathered styles and
    // this tag to the file together. A missing file is recorded as fnOpnErr.
    m_closeError = writer.writer.AppendString("</w:styles>");
    if (m_closeError == 0) {
        m_closeError = stylesFork != 0
                           ? CXMLCommonUtilities::AddDataToFile(wrapper, writer.writer, stylesFork)
                           : static_cast<long>(fnOpnErr);
    }
    if (m_closeError == 0) {
        fileWriter->CloseFileHandle(stylesFork);
        stylesFork = 0;
    }
    // The returned value is the result of releasing the writer. Whether the styles reached the
    // file is recorded separately in m_closeError.
    return writer.writer.Dispose();
}
