// The table of contents as a contents field at the start of the body.
#include "docx/WordTOC.h"

#include <cstdio>
#include <cstring>

#include "docx/WordSection.h"
#include "docx/WordStyle.h"
#include "docx/WordText.h"
#include "officemodel/CDocument.h"
#include "officemodel/CTextConversions.h"
#include "ooxml/CSSWriter.h"
#include "ooxml/PackageParts.h"
#include "ooxml/XMLWriter.h"

namespace {
// Builds the contents as one complex field, between a heading paragraph and a closing section and
// page break. BuildTableOfContents runs the sequence, AddTOCEntity makes one paragraph per
// bookmark, and AddHyperlink fills it with the title and a nested page reference field. The outer
// field's begin, instruction and separate marks sit in the first entry's paragraph, its end mark
// in a paragraph after the last. Everything is appended straight to the shared writer, so the
// order of calls is the order of the markup. Initizlize must run first; an error is any nonzero
// code.
const char kTocInstruction[] = " TOC \\o \\h \\z \\u ";

// Appends the text (fixed markup, or text already escaped).
long Put(CXMLWriter* w, const char* text) { return w->AppendString(text); }
}  // namespace

// The writer is a member of cssWriter, so that object has to outlive this one, as do the model,
// styles and sections. Clearing tocFieldStarted makes the next entry open the field.
void CWordTOC::Initizlize(CDocument* model, CCSSWriter* cssWriter, CWordStyle* styles,
                          CWordSection* sections) {
    document = model;
    writer = &cssWriter->writer;
    style = styles;
    section = sections;
    contents = model->m_contents;
    wrapper = model->m_wrapper;
    tocFieldStarted = 0;
}

// Has to follow the opening w:p directly, as w:pPr is a paragraph's first child. The style id goes
// in unescaped, so it must be plain attribute text.
long CWordTOC::WriteParagraphProperties(const char* styleId) {
    long err = Put(writer, "<w:pPr><w:pStyle w:val=\"");
    if (err == 0) err = Put(writer, styleId);
    if (err == 0) err = Put(writer, "\"/></w:pPr>");
    return err;
}

// Writes one complete run around a single element. The code counts only for kInstruction, the
// bookmark only for a page reference and the text only for kText; an element not listed gives an
// empty run. The text handle stays the caller's to dispose of.
long CWordTOC::AddField(int16_t element, FieldCodeType code, CBookmark* bookmark, char** text,
                        const char* runStyle) {
    long err = Put(writer, "<w:r>");
    if (err == 0 && runStyle != nullptr) {
        // Run properties have to come before the run's content.
        err = Put(writer, "<w:rPr><w:rStyle w:val=\"");
        if (err == 0) err = Put(writer, runStyle);
        if (err == 0) err = Put(writer, "\"/></w:rPr>");
    }
    if (err == 0) {
        switch (element) {
            case kTab:
                err = Put(writer, "<w:tab/>");
                break;
            case kText:
                err = Put(writer, "<w:t xml:space=\"preserve\">");
                if (err == 0 && text != nullptr) err = writer->AppendHandle(text);
                if (err == 0) err = Put(writer, "</w:t>");
                break;
            case kInstruction: {
                err = Put(writer, "<w:instrText xml:space=\"preserve\">");
                // The switches take in headings and outline levels, make the entries links and
                // hide page numbers in web view.
                if (err == 0 && code == kTocField) err = Put(writer, kTocInstruction);
                if (err == 0 && code == kPageReference && bookmark != nullptr) {
                    char reference[48];
                    // The name must equal the anchor AddHyperlink writes: entry 7 gives PAGEREF
                    // _R7 here and the anchor _R7 there.
                    std::snprintf(reference, sizeof reference, " PAGEREF _R%d \\h ", EntryNumber(*bookmark));
                    err = Put(writer, reference);
                }
                if (err == 0) err = Put(writer, "</w:instrText>");
                break;
            }
            case kFieldBegin:
                err = Put(writer, "<w:fldChar w:fldCharType=\"begin\"/>");
                break;
            case kFieldSeparate:
                err = Put(writer, "<w:fldChar w:fldCharType=\"separate\"/>");
                break;
            case kFieldEnd:
                err = Put(writer, "<w:fldChar w:fldCharType=\"end\"/>");
                break;
            default:
                break;
        }
    }
    if (err == 0) err = Put(writer, "</w:r>");
    return err;
}

// The title, the tab and the page number all stand inside the link, so the whole line leads to the
// heading.
long CWordTOC::AddHyperlink(CBookmark* bookmark) {
    char anchor[64];
    std::snprintf(anchor, sizeof anchor, "<w:hyperlink w:anchor=\"_R%d\">", EntryNumber(*bookmark));
    long err = Put(writer, anchor);

    // The entry's text arrives as UTF-16; the conversion escapes it.
    char** text = nullptr;
    if (err == 0) err = wrapper.NewHandle(&text, 0);
    long length = 0;
    // A bookmark without a name has size 0: the conversion is skipped and the link gets an empty
    // text.
    long size = bookmark->m_name != nullptr ? wrapper.GetPtrSize(bookmark->m_name) : 0;
    if (err == 0 && size > 0)
        err = ConvertToUTF8String(document->m_conversions, wrapper, bookmark->m_name, size, text, length, 0);
    if (err == 0) err = AddField(kText, kNoField, nullptr, text, "Hyperlink");
    // Disposed of outside the error checks, so a failed conversion or write does not leak the
    // handle.
    wrapper.DisposeHandle(&text);

    const uint32_t page = EntryPage(*bookmark);
    // Page 0 counts as no known page; such an entry is its title alone, without tab or number.
    if (err == 0 && page != 0) {
        err = AddField(kTab, kNoField, nullptr, nullptr, nullptr);
        if (err == 0) err = AddField(kFieldBegin, kNoField, nullptr, nullptr, nullptr);
        if (err == 0) err = AddField(kInstruction, kPageReference, bookmark, nullptr, nullptr);
        if (err == 0) err = AddField(kFieldSeparate, kNoField, nullptr, nullptr, nullptr);
        char digits[16];
        // This number is the field's stored result, which readers show until the field is updated.
        std::snprintf(digits, sizeof digits, "%u", page);
        char** number = nullptr;
        if (err == 0) err = package_parts::MakeTextHandle(wrapper, digits, &number);
        if (err == 0) err = AddField(kText, kNoField, nullptr, number, nullptr);
        wrapper.DisposeHandle(&number);
        if (err == 0) err = AddField(kFieldEnd, kNoField, nullptr, nullptr, nullptr);
    }
    if (err == 0) err = Put(writer, "</w:hyperlink>");
    return err;
}

long CWordTOC::AddTOCEntity(CBookmark* bookmark) {
    char styleId[24];
    // Levels count from 0 and the styles from 1: level 0 takes TOC1, level 2 takes TOC3.
    std::snprintf(styleId, sizeof styleId, "TOC%u", static_cast<unsigned>(EntryLevel(*bookmark)) + 1);
    long err = Put(writer, "<w:p>");
    if (err == 0) err = WriteParagraphProperties(styleId);
    if (err == 0 && tocFieldStarted == 0) {
        err = AddField(kFieldBegin, kNoField, nullptr, nullptr, nullptr);
        // Set as soon as the begin mark is out, before the instruction, so BuildTableOfContents
        // writes the end mark even if a later step fails.
        if (err == 0) tocFieldStarted = 1;
        if (err == 0) err = AddField(kInstruction, kTocField, nullptr, nullptr, nullptr);
        if (err == 0) err = AddField(kFieldSeparate, kNoField, nullptr, nullptr, nullptr);
    }
    if (err == 0) err = AddHyperlink(bookmark);
    if (err == 0) err = Put(writer, "</w:p>");
    return err;
}

// Gives the break a paragraph of its own. The null style means the break's run carries no
// properties.
long CWordTOC::AddPageBreak() {
    long err = Put(writer, "<w:p>");
    if (err != 0) return err;
    CWordText text;
    text.Initilize(writer, document);
    text.AddPageBreak(nullptr);
    return Put(writer, "</w:p>");
}

// Each stage outside the entry loop runs even after an earlier one failed, while err keeps the
// first failure for the caller.
long CWordTOC::BuildTableOfContents() {
    long err = style->GenerateTocStyles(&contents);

    long step = Put(writer, "<w:p>");
    if (step == 0) step = WriteParagraphProperties("CenteredHeading");
    char** title = nullptr;
    // The heading stands before the field begins, so updating the field leaves it in place.
    if (step == 0) step = package_parts::MakeTextHandle(wrapper, "Table of Contents", &title);
    if (step == 0) step = AddField(kText, kNoField, nullptr, title, nullptr);
    wrapper.DisposeHandle(&title);
    if (step == 0) step = Put(writer, "</w:p>");
    if (err == 0) err = step;

    const unsigned count = contents.m_bookmarks.GetBookmarkCount();
    // The first failing entry ends the loop and a null bookmark is passed over. With no bookmarks
    // the heading, section properties and page break are still written.
    for (unsigned i = 0; err == 0 && i < count; ++i) {
        CBookmark* bookmark = contents.m_bookmarks.GetIndexBookmark(i);
        if (bookmark != nullptr) err = AddTOCEntity(bookmark);
    }

    // The field ends in a paragraph of its own; a field never begun gets no
    // end mark, which would leave an unmatched field character.
    if (tocFieldStarted != 0) {
        step = Put(writer, "<w:p>");
        if (step == 0) step = AddField(kFieldEnd, kNoField, nullptr, nullptr, nullptr);
        if (step == 0) step = Put(writer, "</w:p>");
        if (err == 0) err = step;
    }
    step = section->WriteSectionProperties(&contents.m_pageSetup);
    if (err == 0) err = step;
    step = AddPageBreak();
    if (err == 0) err = step;
    return err;
}
