// CWordSection: header and footer parts, footnote and endnote parts, the
// comments part, bookmarks and hyperlink relationships.
#include <cstring>
#include <string>

#include "WordMarkup.h"
#include "docx/WordCommonData.h"
#include "docx/WordSection.h"
#include "docx/WordText.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CCell.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFootnote.h"
#include "officemodel/CHeaderFooter.h"
#include "officemodel/CTextConversions.h"
#include "ooxml/LinkTargets.h"
#include "ooxml/PackageParts.h"
#include "ooxml/XMLCommonUtilities.h"

using wml::Attr;

namespace {

// Relationship types (RMLAttributeValueNames) and content types
// (ContentTypesAttributeValueNames) of the parts written here.
constexpr long kRelHeader = 24, kRelFooter = 25, kRelFootnotes = 26, kRelEndnotes = 27, kRelComments = 28,
               kRelHyperlink = 29, kTargetModeExternal = 11;
// The order of notes differs between the two sets: the relationship type of footnotes (26) comes
// before that of endnotes (27), while the content type of endnotes (31) comes before that of
// footnotes (32). One set therefore can't be derived from the other by a fixed offset.
constexpr long kTypeHeader = 29, kTypeFooter = 30, kTypeEndnotes = 31, kTypeFootnotes = 32,
               kTypeComments = 33;

// A handle holding the text's bytes; null on failure (err set).
char** MakeHandle(CWrapper wrapper, const std::string& text, long* err) {
    // The caller owns the returned handle and must dispose it. An empty text gives a handle of
    // length zero with nothing copied into it, which still counts as success.
    char** handle = nullptr;
    *err = wrapper.NewHandle(&handle, static_cast<long>(text.size()));
    if (*err != 0) return nullptr;
    if (!text.empty()) std::memcpy(*handle, text.data(), text.size());
    return handle;
}

// Adds one entry to the relationships file open on the given fork. The number passed here must be
// the one the body's reference uses, since that is all that ties the two together. Targets inside
// the package are written relative to the word folder, such as header1.xml.
long AddRelationship(CWrapper wrapper, int fork, long number, long type, const std::string& target,
                     int16_t targetMode) {
    long err = 0;
    char** handle = MakeHandle(wrapper, target, &err);
    if (err != 0) return err;
    CXMLWriter writer;
    writer.Initialize(wrapper);
    // The error is kept rather than returned at once, so that the writer and the handle are both
    // released whether or not the update succeeded.
    err =
        CXMLCommonUtilities::UpdateRelationshipFile(wrapper, writer, number, type, handle, fork, targetMode);
    writer.Dispose();
    wrapper.DisposeHandle(&handle);
    return err;
}

// Registers the content type of one part. Unlike a relationship target, the part name is absolute
// within the package, so callers pass /word/header1.xml where AddRelationship gets header1.xml.
long AddOverride(CWrapper wrapper, int fork, const std::string& partName, long contentType) {
    long err = 0;
    char** handle = MakeHandle(wrapper, partName, &err);
    if (err != 0) return err;
    err = CXMLCommonUtilities::UpdateContentTypesFile(wrapper, fork, handle, contentType, 0);
    wrapper.DisposeHandle(&handle);
    return err;
}

// UTF-16 text of a pointer block converted to UTF-8 through a copy of the
// document's conversions.
long BlockToUTF8(CWrapper wrapper, CTextConversions conversions, const char* block, std::string& out) {
    // Clearing first means that an empty block or a failed conversion leaves an empty string,
    // never the text of an earlier call.
    out.clear();
    const long size = wrapper.GetPtrSize(const_cast<char*>(block));
    if (size <= 0) return 0;
    long err = 0;
    // The block carries no terminator that is relied on: its allocated size is the length of the
    // text in bytes. The bytes go into a handle because the conversion works from handle to
    // handle.
    char** source = MakeHandle(wrapper, std::string(block, static_cast<std::size_t>(size)), &err);
    char** target = nullptr;
    if (err == 0) err = wrapper.NewHandle(&target, 0);
    if (err == 0) err = conversions.ConvertUnicodeToUTF8(source, target);
    if (err == 0) {
        const long n = wrapper.GetHandleSize(target);
        if (n > 0) out.assign(*target, static_cast<std::size_t>(n));
    }
    wrapper.DisposeHandle(&source);
    wrapper.DisposeHandle(&target);
    return err;
}

// Writes a text in plain mode; a part whose element needs a paragraph gets
// an empty one when the text has none.
long WritePlainText(CXMLWriter& writer, CDocument* document, CText* text, CWordSection* section,
                    int contentTypesFork, int relationshipsFork, long* sharedCounter, CWordCommonData* common,
                    bool needsParagraph, const char* noteNumber = nullptr, bool pageNumbers = false) {
    // Plain mode means no image list, no file writer and a part fork of zero. Relationships and
    // numbers still come from the fork and counter the caller passes in, which for the callers
    // here are the document's own.
    CWordText body;
    body.Initilize(nullptr, text, &writer, document, nullptr, section, 0, contentTypesFork, relationshipsFork,
                   sharedCounter, common, -1);
    body.SetNoteNumber(noteNumber);
    body.SetPageNumbers(pageNumbers);
    long err = body.ProcessBodyContents();
    // Headers, footers and notes ask for this paragraph, comments do not. The test is on the
    // paragraph list, so it applies only when the list is empty.
    if (err == 0 && needsParagraph && text->m_paragraphs.GetParagraphCount() == 0)
        err = body.WriteParagraph(-1);
    return err;
}

// Whether two running heads set alike: the same paragraphs with the same
// indents, spacing and tabs, and the same runs. Each section's head is
// measured against that section's margins, so a head whose text repeats
// with other indents is a head of its own.
bool SameLayout(const CText& a, const CText& b) {
    // The characters themselves are not compared here; CheckHeaderFooter does that before it
    // calls. Counts are compared before entries, so the loops can use one index for both lists.
    const unsigned count = a.m_paragraphs.GetParagraphCount();
    if (count != b.m_paragraphs.GetParagraphCount()) return false;
    for (unsigned i = 0; i < count; ++i) {
        const CParagraph* p = a.m_paragraphs.GetIndexParagraph(i);
        const CParagraph* q = b.m_paragraphs.GetIndexParagraph(i);
        if (p == nullptr || q == nullptr) return p == q;
        if (p->m_leftMargin != q->m_leftMargin || p->m_rightMargin != q->m_rightMargin ||
            p->m_indent != q->m_indent || p->m_justification != q->m_justification ||
            p->m_spaceBefore != q->m_spaceBefore || p->m_spaceAfter != q->m_spaceAfter ||
            p->m_lineSpacing != q->m_lineSpacing || p->m_lineSpacingMode != q->m_lineSpacingMode ||
            p->m_numTabs != q->m_numTabs)
            return false;
        // The tab counts are already known to be equal. A tab missing on both sides counts as
        // equal and the loop goes on; one missing on a single side makes the layouts differ.
        for (long t = 0; t < p->m_numTabs; ++t) {
            const TabInformation* x = p->GetIndexTabInformation(t);
            const TabInformation* y = q->GetIndexTabInformation(t);
            if (x == nullptr || y == nullptr) {
                if (x != y) return false;
                continue;
            }
            if (x->m_position != y->m_position || x->m_alignment != y->m_alignment) return false;
        }
    }
    const unsigned runs = a.m_styles.GetStyleCount();
    if (runs != b.m_styles.GetStyleCount()) return false;
    for (unsigned i = 0; i < runs; ++i) {
        const CStyle* r = a.m_styles.GetIndexStyle(i);
        const CStyle* s = b.m_styles.GetIndexStyle(i);
        if (r == nullptr || s == nullptr) return r == s;
        // Start and length are compared as well as the look of the run, so the same text with its
        // bold stretch moved by one character is a different layout.
        if (r->m_start != s->m_start || r->m_length != s->m_length || r->m_fontIndex != s->m_fontIndex ||
            r->m_fontSize != s->m_fontSize || r->m_faceStyle != s->m_faceStyle ||
            r->m_rgbForeground != s->m_rgbForeground)
            return false;
    }
    return true;
}

}  // namespace

// ---- headers and footers

CHeaderFooter* CWordSection::CheckHeaderFooter(short kind) const {
    // A null result means that the section has nothing of its own to write for this kind. In
    // WordprocessingML a section without a reference takes the previous section's header or
    // footer, which is why leaving it out is enough for a repeated one.
    if (m_document == nullptr) return nullptr;
    const CHeaderFooterList& list = m_document->m_headersFooters;
    const int64_t k = m_sectionCounter;
    // A counter below 2 has no earlier section to compare with, so the record is returned as the
    // list gives it.
    if (k < 2) return list.GetHeaderFooter(static_cast<long>(k), kind);
    CHeaderFooter* current = list.GetHeaderFooter(static_cast<long>(k), kind);
    const CHeaderFooter* previous = list.GetHeaderFooter(static_cast<long>(k - 1), kind);
    if (current == nullptr || current->m_text.m_text == nullptr) return nullptr;
    // A section after one without this header or footer has its own.
    if (previous == nullptr || previous->m_text.m_text == nullptr) return current;
    // A section repeating the previous section's text, set alike, carries
    // it over.
    const long a = m_wrapper.GetHandleSize(current->m_text.m_text);
    // Equal sizes are required before the bytes are compared, so one length is valid for both
    // handles. Each section is compared with its direct predecessor's record, even if that one was
    // itself carried over: when sections 1, 2 and 3 match, 2 and 3 both yield null and all share
    // the part of section 1.
    const long b = m_wrapper.GetHandleSize(previous->m_text.m_text);
    if (a == b &&
        (a == 0 ||
         std::memcmp(*current->m_text.m_text, *previous->m_text.m_text, static_cast<size_t>(a)) == 0) &&
        SameLayout(current->m_text, previous->m_text))
        return nullptr;
    return current;
}

// Writes the part, registers it, and puts the reference into the body last, so that the body
// doesn't point to a part whose registration failed. The relationship number is drawn at the start
// and used for both the relationship and the reference.
long CWordSection::BuildHeaderFooter(short kind, CHeaderFooter* record) {
    const bool header = kind == CHeaderFooter::kHeader || kind == CHeaderFooter::kEvenHeader;
    const long relationship = ++*m_sharedCounter;
    // Default and even kinds share a counter, while headers and footers count apart. A default
    // header, an even header and a default footer written in that order become header1.xml,
    // header2.xml and footer1.xml.
    const uint64_t number = header ? ++m_headerCounter : ++m_footerCounter;
    const std::string stem = std::string(header ? "header" : "footer") + std::to_string(number) + ".xml";

    FSRefInfo file{};
    long err = m_fileWriter->CreateFile(&file, 1, (":word:" + stem).c_str());
    if (err == 0) err = AddHeaderFooterPart(kind, record, file.fork, stem);
    if (err == 0)
        err = AddRelationship(m_wrapper, m_relationshipsFork, relationship, header ? kRelHeader : kRelFooter,
                              stem, 0);
    if (err == 0)
        err = AddOverride(m_wrapper, m_contentTypesFork, "/word/" + stem, header ? kTypeHeader : kTypeFooter);
    if (err == 0) err = AddHeaderFooterReference(kind, relationship);
    // The part is complete once its reference is written; its file is
    // closed on every path.
    if (file.fork != 0) {
        const long closed = m_fileWriter->CloseFileHandle(file.fork);
        // A close error is reported only if nothing failed earlier, so the first cause is the one
        // the caller sees.
        if (err == 0) err = closed;
    }
    return err;
}

long CWordSection::AddHeaderFooterPart(short kind, CHeaderFooter* record, int fork,
                                       const std::string& partName) {
    const bool header = kind == CHeaderFooter::kHeader || kind == CHeaderFooter::kEvenHeader;
    const short root = header ? wtag::hdr : wtag::ftr;
    // Pictures and drawings decide the route. A record without them needs no relationships file of
    // its own and is written as plain text through the document's.
    const bool objects =
        record->m_images.GetImagesCount() > 0 || record->m_graphics.groups.GetGroupCount() > 0;
    CXMLWriter writer;
    writer.Initialize(m_wrapper);
    long err = BuildDefaultData(root, &writer);
    if (err == 0) {
        // The object route needs the image store, the common data and a part name from which to
        // form the relationships file. If one is missing, the text alone is written.
        if (objects && m_images != nullptr && m_common != nullptr && !partName.empty())
            err = WriteHeaderFooterObjects(writer, record, fork, partName);
        else
            err = WritePlainText(writer, m_document, &record->m_text, this, m_contentTypesFork,
                                 m_relationshipsFork, m_sharedCounter, m_common, true, nullptr, true);
    }
    if (err == 0) err = wml::Close(writer, root);
    // The markup gathers in the writer and this method hands it to the file in one go, after the
    // root element is closed. An earlier error therefore skips this step.
    if (err == 0) err = CXMLCommonUtilities::AddDataToFile(m_wrapper, writer, fork);
    writer.Dispose();
    return err;
}

long CWordSection::WriteHeaderFooterObjects(CXMLWriter& writer, CHeaderFooter* record, int fork,
                                            const std::string& partName) {
    FSRefInfo rels{};
    // A part's relationships live in the _rels folder beside it, under the part's full name plus
    // .rels: header1.xml gets _rels/header1.xml.rels. Colons separate the folders in the path
    // given to CreateFile.
    long err = m_fileWriter->CreateFile(&rels, 1, (":word:_rels:" + partName + ".rels").c_str());
    if (err == 0)
        err = package_parts::WriteText(*m_fileWriter, rels.fork, package_parts::kRelationshipsStart);
    // The text is read as a cell's content is: its pictures and drawings are
    // the header's own lists. The record keeps its lists.
    CCellAreaInformation area{};
    area.text = record->m_text;
    area.graphics = record->m_graphics;
    area.images = record->m_images;
    area.tables = nullptr;
    area.annotations.InitializeAnnotationList(m_wrapper);
    area.wrapper = m_wrapper;
    // The part numbers its own relationships, and the picture shape type
    // the body may hold is not visible here.
    long counter = 0;
    // Clearing the flag makes this part write its own shape type even if the body has already
    // written one. The body's value is put back below on success and failure alike, so what
    // happens in the header doesn't change what the body later writes.
    const uint8_t bodyTemplate = m_common->imageTemplateWritten;
    m_common->imageTemplateWritten = 0;
    if (err == 0) {
        CWordText body;
        // The relationships fork and the counter must go together: numbers drawn from the local
        // counter refer to entries in this part's own file. Mixing either with the document's
        // would make the pictures point to the wrong targets.
        body.Initilize(m_images, &record->m_text, &writer, m_document, m_fileWriter, this, fork,
                       m_contentTypesFork, rels.fork, &counter, m_common, -1);
        body.SetPageNumbers(true);
        // ProcessTables is used only when there are paragraphs to walk through; otherwise a single
        // empty paragraph is written, as the header or footer needs one.
        err = record->m_text.m_paragraphs.GetParagraphCount() > 0 ? body.ProcessTables(&area)
                                                                  : body.WriteParagraph(-1);
    }
    m_common->imageTemplateWritten = bodyTemplate;
    if (err == 0) err = package_parts::WriteText(*m_fileWriter, rels.fork, package_parts::kRelationshipsEnd);
    if (rels.fork != 0) {
        const long closed = m_fileWriter->CloseFileHandle(rels.fork);
        if (err == 0) err = closed;
    }
    return err;
}

// Writes to the body, not to the header part, so it must run while the body writer stands where
// the section's references belong.
long CWordSection::AddHeaderFooterReference(short kind, long relationshipNumber) {
    const bool header = kind == CHeaderFooter::kHeader || kind == CHeaderFooter::kEvenHeader;
    const bool even = kind == CHeaderFooter::kEvenHeader || kind == CHeaderFooter::kEvenFooter;
    long err = wml::Element(
        *m_bodyWriter, header ? wtag::headerReference : wtag::footerReference,
        {Attr::Rel(relationshipNumber), Attr::Key(wattr::type, even ? wattr::even : wattr::defaultValue)});
    // Word uses even-page headers and footers only when the document settings turn them on. The
    // flag records that at least one such reference was written.
    if (err == 0 && even) m_evenAndOddHeaders = 1;
    return err;
}

// ---- footnotes and endnotes

long CWordSection::CreateFootnoteEndnoteFile(CFootnote* note) {
    // Here the note's own kind chooses the part, whereas AddNoteReference goes by the path that
    // called it.
    if (note == nullptr) return tv_err::kBadBlock;
    return CreateNotePart(note->IsEndnote());
}

// Creates and registers an empty part and leaves its fork open in the section, so that WriteNote
// can append to it. The root element is not written here but together with the first note.
long CWordSection::CreateNotePart(bool endnote) {
    const std::string name = endnote ? "endnotes.xml" : "footnotes.xml";
    int& fork = endnote ? m_endnotesFork : m_footnotesFork;
    FSRefInfo file{};
    long err = m_fileWriter->CreateFile(&file, 1, (":word:" + name).c_str());
    fork = file.fork;
    if (err != 0) return err;
    const long relationship = ++*m_sharedCounter;
    err = AddRelationship(m_wrapper, m_relationshipsFork, relationship,
                          endnote ? kRelEndnotes : kRelFootnotes, name, 0);
    if (err == 0)
        err = AddOverride(m_wrapper, m_contentTypesFork, "/word/" + name,
                          endnote ? kTypeEndnotes : kTypeFootnotes);
    // After a failed registration the fork is closed and set to zero, since zero is what
    // AddNoteReference takes to mean that no part is open.
    if (err != 0 && fork != 0) {
        m_fileWriter->CloseFileHandle(fork);
        fork = 0;
    }
    return err;
}

// Separators draw their ids from the same counter as the notes. The separator gets 0 and the
// continuation separator 1, which leaves 2 for the first real note.
long CWordSection::AddFootnoteEndnoteSeparator(short endnote, short separatorValue, CXMLWriter* writer,
                                               short paragraphTag) {
    uint64_t& counter = endnote ? m_endnoteCounter : m_footnoteCounter;
    const short element = endnote ? wtag::endnote : wtag::footnote;
    long err = wml::Element(
        *writer, element,
        {Attr::Key(wattr::type, separatorValue), Attr::Num(wattr::id, static_cast<int64_t>(counter))}, false);
    ++counter;
    if (err != 0) return err;
    CWordText text;
    // There is no source text: the paragraph consists of the separator mark named by the tag, and
    // the wrapping element is closed right after it.
    text.Initilize(nullptr, nullptr, writer, m_document, m_fileWriter, this, 0, m_contentTypesFork,
                   m_relationshipsFork, m_sharedCounter, m_common, -1);
    if ((err = text.WriteParagraph(paragraphTag)) != 0) return err;
    return wml::Close(*writer, element);
}

// The note's number where the note itself begins, raised, as the reference
// in the text shows it.
constexpr char kFootnoteNumber[] = "<w:footnoteRef/>";
constexpr char kEndnoteNumber[] = "<w:endnoteRef/>";

// Appends one note to its open part without advancing the counter past it, so that
// AddNoteReference can write the same id into the body.
long CWordSection::WriteNote(CFootnote* note, bool endnote, bool markFollows) {
    uint64_t& counter = endnote ? m_endnoteCounter : m_footnoteCounter;
    const short element = endnote ? wtag::endnote : wtag::footnote;
    CXMLWriter writer;
    writer.Initialize(m_wrapper);
    long err = 0;
    // A zero counter means that nothing has been written to the part yet. The root's start tag and
    // both separators then go into the same writer as the first note and reach the file with it.
    // The root stays open for the notes that follow.
    if (counter == 0) {
        err = BuildDefaultData(endnote ? wtag::endnotes : wtag::footnotes, &writer);
        if (err == 0) err = AddFootnoteEndnoteSeparator(endnote, wattr::separator, &writer, wtag::separator);
        if (err == 0)
            err = AddFootnoteEndnoteSeparator(endnote, wattr::continuationSeparator, &writer,
                                              wtag::continuationSeparator);
    }
    // The counter must be read after the separators were written: for the first note they have
    // moved it from 0 to 2.
    if (err == 0)
        err = wml::Element(writer, element, {Attr::Num(wattr::id, static_cast<int64_t>(counter))}, false);
    if (err == 0)
        err = WritePlainText(writer, m_document, &note->m_text, this, m_contentTypesFork, m_relationshipsFork,
                             m_sharedCounter, m_common, true,
                             markFollows ? nullptr
                             : endnote   ? kEndnoteNumber
                                         : kFootnoteNumber);
    if (err == 0) err = wml::Close(writer, element);
    if (err == 0)
        err =
            CXMLCommonUtilities::AddDataToFile(m_wrapper, writer, endnote ? m_endnotesFork : m_footnotesFork);
    writer.Dispose();
    return err;
}

long CWordSection::AddFootnotePart(CFootnote* note) { return WriteNote(note, false); }

long CWordSection::AddEndnotePart(CFootnote* note) { return WriteNote(note, true); }

// Writes the note into its part first and then the reference into the body, both with the same id.
// The first note gets id 2 and leaves the counter at 3, which the second note then uses.
long CWordSection::AddNoteReference(CFootnote* note, bool endnote, bool markFollows) {
    if (note == nullptr || m_bodyWriter == nullptr) return tv_err::kBadBlock;
    uint64_t& counter = endnote ? m_endnoteCounter : m_footnoteCounter;
    const int fork = endnote ? m_endnotesFork : m_footnotesFork;
    long err = 0;
    // The part of the path that asked, whatever the note's kind says.
    if (counter == 0 && fork == 0 && (err = CreateNotePart(endnote)) != 0) return err;
    if ((err = WriteNote(note, endnote, markFollows)) != 0) return err;
    const short element = endnote ? wtag::endnoteReference : wtag::footnoteReference;
    // Built after WriteNote on purpose. Taken earlier, the first reference would carry 0, which is
    // the separator's id.
    const Attr id = Attr::Num(wattr::id, static_cast<int64_t>(counter));
    // Without a mark of its own the reference shows the note's number.
    err = markFollows ? wml::Element(*m_bodyWriter, element, {Attr::Num(wattr::customMarkFollows, 1), id})
                      : wml::Element(*m_bodyWriter, element, {id});
    if (err == 0) ++counter;
    return err;
}

long CWordSection::AddFootnoteReference(CFootnote* note, bool markFollows) {
    return AddNoteReference(note, false, markFollows);
}

long CWordSection::AddEndnoteReference(CFootnote* note, bool markFollows) {
    // Kind 1 asks for endnotes at the end of the section. The flag is set before the note is
    // written, so it stands even if writing fails.
    if (note != nullptr && note->m_kind == 1) m_endnotesAtSectionEnd = 1;
    return AddNoteReference(note, true, markFollows);
}

// Writes the position sectEnd without looking at m_endnotesAtSectionEnd, so the decision whether
// it is needed lies with the caller.
long CWordSection::AddEndnoteSetting(CXMLWriter* settingsWriter) {
    long err = wml::Open(*settingsWriter, wtag::endnotePr);
    if (err == 0) err = wml::KeyVal(*settingsWriter, wtag::pos, wattr::sectEnd);
    if (err == 0) err = wml::Close(*settingsWriter, wtag::endnotePr);
    return err;
}

// ---- comments

long CWordSection::AddAnnotationMark(short tag) {
    // The mark takes the counter's current value, and AddAnnotationPart advances that counter when
    // it succeeds. Marks that belong to a comment must therefore be written before its part: with
    // the counter at 0, marks and comment share id 0 and the next comment uses 1.
    if (m_bodyWriter == nullptr) return tv_err::kBadBlock;
    return wml::Element(*m_bodyWriter, tag, {Attr::Num(wattr::id, static_cast<int64_t>(m_commentCounter))});
}

long CWordSection::BuildAnnotationFile() {
    FSRefInfo file{};
    long err = m_fileWriter->CreateFile(&file, 1, ":word:comments.xml");
    // The fork is stored in the section and stays open after success, because each later comment
    // is appended through it.
    m_commentsFork = file.fork;
    if (err != 0) return err;
    const long relationship = ++*m_sharedCounter;
    err = AddRelationship(m_wrapper, m_relationshipsFork, relationship, kRelComments, "comments.xml", 0);
    if (err != 0 ||
        (err = AddOverride(m_wrapper, m_contentTypesFork, "/word/comments.xml", kTypeComments)) != 0) {
        if (m_commentsFork != 0) m_fileWriter->CloseFileHandle(m_commentsFork);
        m_commentsFork = 0;
        return err;
    }
    return 0;
}

long CWordSection::AddAnnotationPart(CAnnotation* annotation) {
    if (annotation == nullptr) return tv_err::kBadBlock;
    // The author first: a failure here ends the comment before anything
    // is written.
    std::string author;
    long err = 0;
    if (annotation->m_author != nullptr &&
        (err = BlockToUTF8(m_wrapper, m_document->m_conversions, annotation->m_author, author)) != 0)
        return err;
    CXMLWriter writer;
    writer.Initialize(m_wrapper);
    // The first comment creates the part and opens its root element. Comments have no separators,
    // so their ids start at 0 and not at 2 as the notes do.
    if (m_commentCounter == 0) {
        err = BuildAnnotationFile();
        if (err == 0) err = BuildDefaultData(wtag::comments, &writer);
    }
    if (err == 0) {
        // w:author is required by the schema: a comment without one gets an
        // empty author.
        Attr attributes[3] = {Attr::Num(wattr::id, static_cast<int64_t>(m_commentCounter)),
                              Attr::Txt(wattr::author, author.data(), static_cast<long>(author.size()))};
        // Id and author are always written; the initials take the third slot and raise the count
        // to 3 only when the annotation has them.
        long count = 2;
        if (annotation->m_initials != nullptr) {
            attributes[count++] = Attr::Txt(wattr::initials, annotation->m_initials,
                                            m_wrapper.GetPtrSize(annotation->m_initials));
        }
        err = wml::Element(writer, wtag::comment, attributes, count, false);
    }
    if (err == 0)
        err = WritePlainText(writer, m_document, &annotation->m_text, this, m_contentTypesFork,
                             m_relationshipsFork, m_sharedCounter, m_common, false);
    if (err == 0) err = wml::Close(writer, wtag::comment);
    if (err == 0) err = CXMLCommonUtilities::AddDataToFile(m_wrapper, writer, m_commentsFork);
    // The counter moves on only once the comment is in the file, so a number is not used up by a
    // comment that failed.
    if (err == 0) ++m_commentCounter;
    writer.Dispose();
    return err;
}

// ---- bookmarks and hyperlinks

long CWordSection::WriteBookmark(CStyle* run) {
    // The unsigned conversion keeps a minus sign out of the name: index 12 gives _R12 and index -1
    // gives _R4294967295.
    const std::string name = "_R" + std::to_string(static_cast<uint32_t>(run->m_annotIndex));
    const auto id = static_cast<int64_t>(m_bookmarkCounter++);
    if (m_bodyWriter == nullptr) return tv_err::kBadBlock;
    // Start and end follow each other directly and share one id, so the bookmark marks a point in
    // the text and encloses nothing.
    long err = wml::Element(
        *m_bodyWriter, wtag::bookmarkStart,
        {Attr::Num(wattr::id, id), Attr::Txt(wattr::name, name.data(), static_cast<long>(name.size()))});
    if (err == 0) err = wml::Element(*m_bodyWriter, wtag::bookmarkEnd, {Attr::Num(wattr::id, id)});
    return err;
}

// Success with a relationship number of 0 means that no link was made, because the target was
// empty or not accepted. The caller has to test for this before it writes a reference.
long CWordSection::AddHyperLinkRelationship(CAnnotation* link, long& relationshipNumber) {
    if (link == nullptr || link->m_linkData == nullptr) return tv_err::kBadBlock;
    std::string target;
    relationshipNumber = 0;
    long err = BlockToUTF8(m_wrapper, m_document->m_conversions, link->m_linkData, target);
    if (err != 0) return err;
    // Only web and mail targets become links: a script or a file would run
    // or open something when the link is clicked.
    target = link_targets::SafeExternal(target);
    if (target.empty()) return 0;
    // Braces are not allowed in a link target; markup characters are
    // escaped when the relationship is written.
    std::string encoded;
    // Working byte by byte is sound for UTF-8, since no byte of a multi-byte character equals a
    // brace. For example, a{1} becomes a%7B1%7D.
    for (char c : target) {
        if (c == '{')
            encoded += "%7B";
        else if (c == '}')
            encoded += "%7D";
        else
            encoded.push_back(c);
    }
    // A number is drawn only for a target that is kept, so refused links leave no gap in the
    // numbering. The external mode tells readers that the target is not a part of the package.
    relationshipNumber = ++*m_sharedCounter;
    return AddRelationship(m_wrapper, m_relationshipsFork, relationshipNumber, kRelHyperlink, encoded,
                           static_cast<int16_t>(kTargetModeExternal));
}
