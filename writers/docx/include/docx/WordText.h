// CWordText: writes text of the model (a CText with its paragraphs, style
// runs and bytes) as WordprocessingML paragraphs into an XML writer.
//
// Page mode (page index 0 or more) is the body of word/document.xml: the
// placeholder bytes of the text become drawings, tables, pictures, page and
// section breaks and note references, annotations become hyperlinks and
// comments (around the run's own objects and breaks), bookmarks are written
// and the last page ends with the body's section properties. Plain mode
// (page index -1) writes paragraph properties and text runs only; notes,
// comments, text boxes and headers and footers without pictures use it.
// Table cells, and headers and footers with pictures or drawings, are
// written by the cell loop (ProcessTables), which places the cell's or the
// header's own drawings and pictures.
//
// Every pointer given to the object is borrowed; it owns nothing. Every
// operation with a result answers 0 or the first non-zero code of the XML
// writer, the host, the converters or the writer it called; the XML written
// so far stays in the writer (the caller abandons the part).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mac/types.h"
#include "officemodel/CWrapper.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"
#include "ooxml/XMLWriter.h"

// The model's records, used here through pointers and references only.
class CAnnotation;
class CDocument;
class CFont;
class CFootnote;
class CPage;
class CParagraph;
class CStyle;
class CTable;
class CText;
class CTextConversions;

class CWordSection;
struct CWordCommonData;
class CCellAreaInformation;

// Placeholder bytes of the model text.
namespace word_placeholder {
constexpr unsigned char kPageNumber = 1;
constexpr unsigned char kDrawing = 2;
constexpr unsigned char kPageCount = 3;
constexpr unsigned char kTable = 4;
constexpr unsigned char kPageBreak = 6;
constexpr unsigned char kColumnBreak = 8;
constexpr unsigned char kReturn = 13;
constexpr unsigned char kBlank = 32;  // the space a paragraph end may carry before its return
constexpr unsigned char kNote = 14;
constexpr unsigned char kSectionBreak = 17;
constexpr unsigned char kPicture = 29;
}  // namespace word_placeholder

// Run kinds of CWordText::WriteRun: the reference written between the run
// properties and the text.
namespace word_run {
constexpr short kText = 0;
constexpr short kNoteReference = 76;
constexpr short kCommentReference = 83;
constexpr short kPageNumber = 1;  // the page-number field, in place of the text
constexpr short kPageCount = 3;   // the page-count field, in place of the text
}  // namespace word_run

class CWordText {
  public:
    CWordText() = default;
    ~CWordText() = default;

    // Binds the object to a text. Counters start at 0. pageIndex -1 selects
    // plain mode.
    void Initilize(CXMLImages* images, CText* text, CXMLWriter* writer, CDocument* document,
                   CFileWriter* fileWriter, CWordSection* section, int outputFork, int contentTypesFork,
                   int relationshipsFork, long* sharedCounter, CWordCommonData* common, long pageIndex);
    // Binds the object to a writer only (run and paragraph properties, page
    // breaks): no text, plain mode.
    void Initilize(CXMLWriter* writer, CDocument* document);

    // Plain mode: a note's number (the mark element, w:footnoteRef or
    // w:endnoteRef) and a space, written once before the first paragraph's
    // text in that text's face and size. Null: none.
    void SetNoteNumber(const char* mark) { m_noteNumber = mark; }
    // A header's or footer's text: its page-number placeholders are the
    // page-number field (elsewhere the byte is no more than a control byte).
    void SetPageNumbers(bool on) { m_pageNumbers = on; }
    // A table's cell's text: the notes marked in it are those marked in
    // the cell of these bounds.
    void SetCell(const Rect& bounds) {
        m_cell = bounds;
        m_inCell = true;
    }

    // Page mode: counts the page's annotations still to be written.
    void PreProcessPage();
    // Writes every paragraph of the text; after the document's last page
    // also the body's final section properties.
    long ProcessBodyContents();
    // One paragraph in page mode.
    long ParseBodyContents(CParagraph* paragraph);
    // Before a page's first paragraph that stands low on it, in a document
    // of several sections: an empty paragraph as high as its space before,
    // which it then has no more (the caller restores it).
    long WritePageTopGap(CParagraph* paragraph);
    // Open w:p and the paragraph properties; with withRuns also the text
    // runs and close w:p (else the paragraph stays open).
    long WriteParagraph(CParagraph* paragraph, unsigned char withSectionBreaks, unsigned char withRuns);
    // An empty paragraph (tag -1) or one holding a run with one empty
    // element of WPMLTagNames.
    long WriteParagraph(short tag);
    // A run holding a page break, with the style's run properties when one
    // is given.
    long AddPageBreak(CStyle* style);
    // A run that ends the column: what follows starts the next one.
    long AddColumnBreak(CStyle* style);
    // A run of plain text (no columns) without its column breaks.
    long WriteRunWithoutBreaks(CStyle* run);
    // The field run a placeholder byte stands for, or kText.
    static short FieldRunKind(unsigned char ch);
    // A run holding only w:lastRenderedPageBreak.
    long RenderedLastPageBreak();

    // w:pPr of a paragraph, with the section properties of its section
    // breaks when withSectionBreaks is set.
    long WriteParagraphProperties(CParagraph* paragraph, unsigned char withSectionBreaks);
    // One run (kind: word_run). A text run whose text converts to nothing is
    // not written.
    long WriteRun(CStyle* style, short kind);
    // w:rPr of a style run.
    // `shownSize`: the run's size is the size its page shows, so a raised or
    // lowered run states the size that readers shrink back to it.
    long WriteRunProperties(CStyle* style, bool shownSize = false);
    // The run's bytes as escaped UTF-8 in `text`: the model's own bytes when
    // they need no conversion, else converted into `scratch`. Empty text:
    // nothing to write.
    long ConvertToXMLText(std::string& scratch, CStyle* style, std::string_view& text);

    // Tables in the flow: the page's flow tables anchored in the paragraph;
    // closedParagraph becomes 1 when at least one was written.
    long WriteTable(CParagraph* paragraph, unsigned char& closedParagraph);
    // Every paragraph of a cell (the object is bound to the cell's text).
    long ProcessTables(CCellAreaInformation* cell);
    long ParseCellContents(CParagraph* paragraph, CCellAreaInformation* cell);
    // A drawing run for a group (kind 2), a table (4) or a picture (29).
    long WriteGraphicsObject(void* object, short kind, CStyle* style);
    // Annotations anchored at the run's start. written (when given) tells
    // whether the run itself was written inside a link or comment range.
    long ProcessForAnnotation(CStyle* run, bool* written = nullptr);

    // A run of length 1 holding 13 or 6, or of length 2 ending in 13 after
    // 32 or 6.
    bool IsIgnorableRun(const CStyle* run) const;
    // Copy of run covering [start, start + length) with the annotation
    // fields cleared.
    static CStyle BuildStyle(const CStyle& run, uint32_t start, uint32_t length);
    // The note number SetNoteNumber asked for, before the paragraph's runs.
    long WriteNoteNumber(const CParagraph* p);

    // The way the text reads where its first letter says: 1 right to left,
    // -1 left to right, 0 for a text without letters.
    int LeadingDirection() const;
    long GetNextAnnotation() const { return m_nextAnnotation; }
    long GetAnnotationsLeft() const { return m_annotationsLeft; }

  private:
    CPage* CurrentPage() const;
    bool IsLastPage() const;
    long CountSectionBreaks(CParagraph* paragraph) const;
    // Whether the paragraph's text opens with a section break.
    bool StartsWithSectionBreak(CParagraph* paragraph) const;
    // Whether the paragraph reads right to left: its first run with
    // letters is of a right-to-left script (Arabic, Hebrew).
    bool RightToLeftParagraph(CParagraph* paragraph) const;
    // The side of the run's first letter: 1 right to left, -1 left to
    // right, 0 none (digits, spaces, punctuation).
    int RunDirection(const CStyle* run) const;
    // The w:pPr block with sectionBlocks (0 or 1) section properties.
    long WriteParagraphPropertiesBlocks(CParagraph* paragraph, long sectionBlocks);
    long WriteParagraphMarkProperties();
    long WriteSimpleRuns(CParagraph* paragraph, long length);
    // After the runs of a paragraph whose text is tabs alone (with blanks
    // and anchors of drawings): a word joiner in the last tab's run, so
    // that the line has text to be measured by.
    long WriteTabLineText(CParagraph* paragraph);
    long WriteDropcap(CParagraph* paragraph, long& length);
    long FlushPending(CStyle* run, long& start, long& count);
    long WriteTablePlaceholder(CParagraph* paragraph, CStyle* run);
    // Whether the drawing or floating table `object` (of placeholder `kind`)
    // is written with a text box.
    static bool HoldsTextBox(void* object, short kind);
    bool IsFlowTable(const CTable* table) const;
    bool IsTableWritten(unsigned index) const;
    void MarkTableWritten(unsigned index, unsigned count);
    // The note marked at `position` of this text (the first of the
    // document's notes not referenced yet marked there), or null;
    // `index`, where given, takes its index in the list.
    CFootnote* NoteAt(long position, long* index = nullptr) const;
    long WriteFootnote(CStyle* run);
    // A note's placeholder at `position` of run `run`, `after` characters
    // of the run following it; `rest` is set when they were written as the
    // note's own mark.
    long WriteNotePlaceholder(const CStyle& run, long position, long after, bool* rest);
    // The bytes of one style run of the paragraph being written, with its
    // placeholders, breaks and note references.
    long WriteRunContents(CStyle* run);
    long CloseOpenLink();
    long ProcessReference(CStyle* run);
    long WriteColor(uint32_t rgb);
    // The w:rPr markup itself; WriteRunProperties copies it again for runs
    // of the same properties. font: the style's, or null; rightToLeft: the
    // run's text is read from the right.
    long WriteRunPropertiesMarkup(CStyle* style, const CFont* font, bool shownSize, bool rightToLeft);

    CXMLWriter* m_writer = nullptr;
    CXMLImages* m_images = nullptr;
    CFileWriter* m_fileWriter = nullptr;
    CText* m_text = nullptr;
    CDocument* m_document = nullptr;
    CWordSection* m_section = nullptr;
    Rect m_cell{};
    bool m_inCell = false;
    CWrapper m_wrapper;
    long m_pageIndex = -1;
    int m_outputFork = 0;
    int m_contentTypesFork = 0;
    int m_relationshipsFork = 0;
    long m_nextGroup = 0;
    long m_nextTable = 0;
    long m_nextAnnotation = 0;
    long* m_sharedCounter = nullptr;
    long m_nextImage = 0;
    long m_annotationsLeft = 0;
    long m_currentParagraph = 0;
    CWordCommonData* m_common = nullptr;
    unsigned char m_pageBreakPending = 0;
    // Set when the paragraph being written holds a table drawn as a text
    // box: an empty hidden paragraph follows it. LibreOffice lays the
    // paragraph right after the one holding such a box without its left
    // indent (a sidebar's first line stood over the table at the margin).
    bool m_tableBoxAnchored = false;
    // Set while a note reference is written whose run goes on with the
    // note's own mark.
    bool m_noteMarkFollows = false;
    // The paragraph of the body loop and whether a w:hyperlink is open in it.
    CParagraph* m_paragraph = nullptr;
    bool m_linkOpen = false;
    const char* m_noteNumber = nullptr;
    bool m_pageNumbers = false;
    // Section-properties blocks still due in the paragraph being written:
    // each block goes into the properties of the paragraph that its break
    // ends, since a paragraph holds at most one.
    long m_sectionBreaksDue = 0;
    // Tables of the page's list already written (in the flow or as a
    // drawing), so that none is written twice.
    std::vector<unsigned char> m_tablesWritten;
};

// Converts byteLength bytes of UTF-16 text (native order) to UTF-8 whose
// markup characters are character references, into output (a handle of the
// caller's, resized to the text) and sets outputLength. On a failure output
// is left as it was and outputLength is 0.
long ConvertToUTF8String(CTextConversions conversions, CWrapper wrapper, char* text, long byteLength,
                         char** output, long& outputLength, unsigned char option);
