// CWordSection: what belongs to the body of word/document.xml without being
// running text. Section properties (page size, margins, columns), header and
// footer parts with their references, footnote, endnote and comment parts
// with their references and marks, bookmarks and hyperlink relationships.
//
// One object serves the whole document: the document builder binds it to the
// body writer before the first page, every page's CWordText uses it, and
// CloseFiles ends the note and comment parts after the last page. Pointers
// given to it are borrowed. Every operation with a result answers 0 or the
// first non-zero code of the XML writer, the file writer or the host.
#pragma once

#include <cstdint>
#include <string>

#include "officemodel/CWrapper.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"
#include "ooxml/XMLWriter.h"

// The model's records, used here through pointers and references only.
class CAnnotation;
class CDocument;
class CFootnote;
class CHeaderFooter;
class CPageSetup;
class CSection;
class CStyle;

struct CWordCommonData;

class CWordSection {
  public:
    CWordSection() = default;
    ~CWordSection() = default;

    // Binds the object; every counter, the note and comment forks and both
    // flags become 0.
    void Initialize(CXMLWriter* bodyWriter, CDocument* document, CFileWriter* fileWriter,
                    int contentTypesFork, int relationshipsFork, long* sharedCounter,
                    CWordCommonData* common);

    // The properties of the next section into the body writer; with
    // wrapInParagraph 1 inside a paragraph of their own.
    long WriteSectionProperties(short wrapInParagraph);
    // A paragraph ending a section laid out by the given page setup (no
    // headers, footers or columns); the section counter does not change.
    long WriteSectionProperties(CPageSetup* setup);
    // w:pgSz and w:pgMar of a page (of the document's setup when setup is
    // null); the header and footer distances those of section `section`'s
    // areas (from 1; 0 none).
    long WritePageSetup(CPageSetup* setup, long page, long section = 0);
    // Whether section n is set on other paper than the section before it.
    bool NewPaper(int64_t n) const;
    // w:cols of a section; nothing for a section without columns. Right to
    // left, the columns are listed from the right, where the first stands.
    long WriteColumnInformation(CSection* section, bool rightToLeft = false);
    // Counts a paragraph of the section being written by its direction: a
    // section of columns whose paragraphs are right to left, most of them,
    // is marked right to left, so that its columns fill from the right.
    void NoteParagraphDirection(bool rightToLeft) {
        ++(rightToLeft ? m_rightToLeftParagraphs : m_leftToRightParagraphs);
    }
    // The XML declaration and the root element with its namespaces.
    static long BuildDefaultData(short rootTag, CXMLWriter* writer);
    int IsAlternateHeaderFooter() const { return m_evenAndOddHeaders; }
    // Ends the open footnote, endnote and comment parts.
    long CloseFiles();

    // The package's media registry (borrowed): with it, the pictures and
    // drawings of headers and footers are written, each part with a
    // relationships part of its own; without it they are passed over.
    void SetMediaRegistry(CXMLImages* images) { m_images = images; }

    // Headers and footers (kinds CHeaderFooter::kHeader ... kEvenFooter).
    CHeaderFooter* CheckHeaderFooter(short kind) const;
    long BuildHeaderFooter(short kind, CHeaderFooter* headerFooter);
    // partName ("header1.xml") names the part's relationships part; empty:
    // the text is written without its pictures and drawings.
    long AddHeaderFooterPart(short kind, CHeaderFooter* headerFooter, int fork,
                             const std::string& partName = std::string());
    long AddHeaderFooterReference(short kind, long relationshipNumber);

    // Notes: the note into its part, its reference into the body writer.
    // The reader shows the automatic note number unless markFollows says
    // that the run goes on with a mark of its own.
    long AddFootnoteReference(CFootnote* note, bool markFollows = false);
    long AddEndnoteReference(CFootnote* note, bool markFollows = false);
    // The part of the note's kind; the reference writers create the part of
    // their own path instead.
    long CreateFootnoteEndnoteFile(CFootnote* note);
    long AddFootnoteEndnoteSeparator(short endnote, short separatorValue, CXMLWriter* writer,
                                     short paragraphTag);
    long AddFootnotePart(CFootnote* note);
    long AddEndnotePart(CFootnote* note);
    int IsEndnoteSectionwise() const { return m_endnotesAtSectionEnd; }
    // w:endnotePr placing endnotes at the end of each section.
    long AddEndnoteSetting(CXMLWriter* settingsWriter);

    // Comments: a mark with the current comment id, the comment itself.
    long AddAnnotationMark(short tag);
    long AddAnnotationPart(CAnnotation* annotation);
    long BuildAnnotationFile();

    // A point bookmark "_R<annotation index>" before the run. The bookmark
    // counter grows also when writing fails.
    long WriteBookmark(CStyle* run);
    // Registers the external target of a link; relationshipNumber receives
    // the number of the relationship, or 0 when the target's scheme is not
    // one a reader may open (no relationship is made).
    long AddHyperLinkRelationship(CAnnotation* link, long& relationshipNumber);

    int64_t GetSectionCounter() const { return m_sectionCounter; }
    uint64_t GetBookmarkCounter() const { return m_bookmarkCounter; }
    uint64_t GetCommentCounter() const { return m_commentCounter; }

  private:
    // The text with its pictures and drawings, relationships in
    // word/_rels/<partName>.rels.
    long WriteHeaderFooterObjects(CXMLWriter& writer, CHeaderFooter* record, int fork,
                                  const std::string& partName);
    long AddNoteReference(CFootnote* note, bool endnote, bool markFollows);
    // Creates the footnotes or endnotes part; a part that cannot be
    // registered is closed again.
    long CreateNotePart(bool endnote);
    // The note into its part; without a mark of its own it begins with its
    // number.
    long WriteNote(CFootnote* note, bool endnote, bool markFollows = true);

    CXMLWriter* m_bodyWriter = nullptr;
    CDocument* m_document = nullptr;
    CFileWriter* m_fileWriter = nullptr;
    CWrapper m_wrapper;
    int64_t m_sectionCounter = 0;
    uint64_t m_headerCounter = 0;
    uint64_t m_footerCounter = 0;
    uint64_t m_footnoteCounter = 0;
    uint64_t m_endnoteCounter = 0;
    uint64_t m_commentCounter = 0;
    uint64_t m_bookmarkCounter = 0;
    long* m_sharedCounter = nullptr;
    int m_relationshipsFork = 0;
    int m_contentTypesFork = 0;
    int m_footnotesFork = 0;
    int m_endnotesFork = 0;
    int m_commentsFork = 0;
    CWordCommonData* m_common = nullptr;
    CXMLImages* m_images = nullptr;
    uint64_t m_rightToLeftParagraphs = 0;  // of the section being written
    uint64_t m_leftToRightParagraphs = 0;
    unsigned char m_endnotesAtSectionEnd = 0;
    unsigned char m_evenAndOddHeaders = 0;
};
