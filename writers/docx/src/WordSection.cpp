// CWordSection: binding, section properties, page setup, columns, the part
// preamble and the closing of the note and comment parts.
#include "docx/WordSection.h"

#include <utility>

#include "WordMarkup.h"
#include "docx/WordCommonData.h"
#include "frame/engine_records.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFootnote.h"
#include "officemodel/CHeaderFooter.h"
#include "officemodel/CPageSetup.h"
#include "officemodel/CSection.h"
#include "ooxml/XMLCommonUtilities.h"

using wml::Attr;

namespace {
// Pages larger than 22 inches are written at that size.
constexpr float kLargestPage = 1584.0f;

// A twip is a twentieth of a point: 612 points become 12240. Whole cuts off the fraction and
// bounds the result.
int64_t Twips(double points) { return wml::Whole(points * 20.0); }
int64_t NonNegative(int64_t v) { return v < 0 ? 0 : v; }

// The distance from the page's edge a section's header (footer) stands
// at, twips: where the source sets it, else half an inch.
int64_t RunningDistance(const CDocument& document, long section, bool footer, double pageHeight) {
    constexpr int64_t kOwnDistance = 720;
    // Sections count from one here; zero or less skips the lookup and gets the default distance.
    const CHeaderFooter* area = section > 0
                                    ? document.m_headersFooters.GetHeaderFooter(
                                          section, footer ? CHeaderFooter::kFooter : CHeaderFooter::kHeader)
                                    : nullptr;
    if (area == nullptr) return kOwnDistance;
    const Rect& frame = area->m_frame;
    // The footer is measured up from the lower edge, so its frame must end inside the page. On a
    // page 792 points high, a bottom of 756 leaves 36 points, or 720 twips.
    if (footer)
        return frame.bottom > 0 && frame.bottom < pageHeight ? Twips(pageHeight - frame.bottom)
                                                             : kOwnDistance;
    return frame.top > 0 ? Twips(frame.top) : kOwnDistance;
}
}  // namespace

// Resets the whole object before binding it, so it has to run before the other methods. Running it
// again forgets the forks of open note and comment parts; call CloseFiles first. The pointers are
// kept as given and have to outlive this object's use of them. A null document is accepted here
// and refused later by WriteSectionProperties.
void CWordSection::Initialize(CXMLWriter* bodyWriter, CDocument* document, CFileWriter* fileWriter,
                              int contentTypesFork, int relationshipsFork, long* sharedCounter,
                              CWordCommonData* common) {
    *this = CWordSection();
    m_bodyWriter = bodyWriter;
    m_document = document;
    m_fileWriter = fileWriter;
    m_contentTypesFork = contentTypesFork;
    m_relationshipsFork = relationshipsFork;
    m_sharedCounter = sharedCounter;
    m_common = common;
    if (document != nullptr) m_wrapper = document->m_wrapper;
}

// The root tag is held open while the namespace declarations go in, then finished. The root
// element itself stays open for the part's content; for notes and comments CloseFiles writes its
// end.
long CWordSection::BuildDefaultData(short rootTag, CXMLWriter* writer) {
    long err = writer->AppendString(word_markup::kDeclaration);
    if (err == 0) err = writer->AddTag(rootTag, xmlprefix::w, xmltable::WPMLTagNames, xmltag::Start, false);
    if (err == 0) err = writer->AppendString(word_markup::kBodyNamespaces);
    if (err == 0) err = writer->CloseTag();
    return err;
}

// Whether the document holds an endnote its page numbers in digits.
static bool HasDigitEndnotes(const CDocument* document) {
    const CFootnoteList& notes = document->m_notes;
    if (notes.IsNil()) return false;
    for (long i = 0; i < notes.GetFootnoteCount(); ++i)
        if (const CFootnote* note = notes.GetIndexFootnote(i);
            note != nullptr && note->m_kind == note_layout::kEndnoteDigits)
            return true;
    return false;
}

// The children of w:sectPr in the schema's order: the header and footer
// references, endnotePr, type, pgSz, pgMar, cols, bidi.
long CWordSection::WriteSectionProperties(short wrapInParagraph) {
    if (m_bodyWriter == nullptr || m_document == nullptr) return tv_err::kBadBlock;
    // Each call takes the next section, counted from zero, so calls must come once per section and
    // in document order. The counter moves on even if a later step fails.
    const int64_t n = m_sectionCounter++;
    CSection* section =
        n <= UINT32_MAX ? m_document->m_sections.GetIndexSection(static_cast<unsigned>(n)) : nullptr;
    CXMLWriter& w = *m_bodyWriter;
    long err = 0;
    // WordprocessingML keeps the properties of a section that ends inside the body in that
    // section's last paragraph, while the final section's stand directly in the body. The value 1
    // asks for the paragraph form.
    if (wrapInParagraph == 1) {
        if ((err = wml::Open(w, wtag::p)) != 0 || (err = wml::Open(w, wtag::pPr)) != 0) return err;
    }
    if ((err = wml::Open(w, wtag::sectPr)) != 0) return err;
    // Walks the kinds in their numeric order; a kind without a record leaves no reference.
    for (short kind = CHeaderFooter::kHeader; kind <= CHeaderFooter::kEvenFooter; ++kind) {
        CHeaderFooter* record = CheckHeaderFooter(kind);
        if (record != nullptr && (err = BuildHeaderFooter(kind, record)) != 0) return err;
    }
    // Endnotes count i, ii, iii unless told: notes the page numbers 1, 2, 3
    // keep their numbers, in the text and at the notes.
    if (HasDigitEndnotes(m_document) &&
        (err = w.AppendString("<w:endnotePr><w:numFmt w:val=\"decimal\"/></w:endnotePr>")) != 0)
        return err;
    // A section on paper of another size or orientation than the one before
    // starts a page of its own: readers keep a continuous section on the
    // paper it continues.
    static constexpr char kNextPage[] = "nextPage";
    // The keyword nextPage is passed as text, and sizeof less 1 leaves out its terminator.
    err = NewPaper(n) ? wml::Element(w, wtag::type, {Attr::Txt(wattr::val, kNextPage, sizeof kNextPage - 1)})
                      : wml::KeyVal(w, wtag::type, wattr::continuous);
    if (err != 0) return err;
    // Right-to-left order needs at least two columns and a clear majority of paragraphs: 4 against
    // 3 is enough, 3 against 3 is not.
    const bool rightToLeft = section != nullptr && section->GetNumOfColumns() >= 2 &&
                             m_rightToLeftParagraphs > m_leftToRightParagraphs;
    // The counts belong to the section just ending. They are cleared after the decision above has
    // read them, so that the next section starts from zero.
    m_rightToLeftParagraphs = m_leftToRightParagraphs = 0;
    // An index with no section behind it still yields a section element, but without page size,
    // margins or columns.
    if (section != nullptr) {
        // A null setup selects the document's own. The section goes in as n + 1 because the header
        // and footer lookup counts from one.
        if ((err = WritePageSetup(nullptr, section->m_pageNumber, static_cast<long>(n + 1))) != 0) return err;
        if ((err = WriteColumnInformation(section, rightToLeft)) != 0) return err;
    }
    // This mark and the reversed column list from WriteColumnInformation depend on the same flag.
    // Either one without the other would assign widths to the wrong columns.
    if (rightToLeft && (err = w.AppendString("<w:bidi/>")) != 0) return err;
    if ((err = wml::Close(w, wtag::sectPr)) != 0) return err;
    if (wrapInParagraph == 1) {
        if ((err = wml::Close(w, wtag::pPr)) != 0 || (err = wml::Close(w, wtag::p)) != 0) return err;
    }
    return 0;
}

// The first section has no predecessor, so it is not new paper, and neither is one whose record or
// predecessor is missing. The range test comes before the index is narrowed to unsigned.
bool CWordSection::NewPaper(int64_t n) const {
    if (n <= 0 || n > UINT32_MAX) return false;
    const CSection* here = m_document->m_sections.GetIndexSection(static_cast<unsigned>(n));
    const CSection* before = m_document->m_sections.GetIndexSection(static_cast<unsigned>(n - 1));
    if (here == nullptr || before == nullptr) return false;
    const CPageSetup& setup = m_document->m_pageSetup;
    // A page without print information uses the setup's general size. Sizes are compared in whole
    // twips, so 612 and 612.01 points both count as 12240. Width and height form a pair, so
    // turning the paper makes it differ.
    auto paper = [&setup](long page) {
        const PrintInformation* p = setup.GetPrintInfo(page);
        return p != nullptr ? std::make_pair(Twips(p->m_pageWidth), Twips(p->m_pageHeight))
                            : std::make_pair(Twips(setup.m_width), Twips(setup.m_height));
    };
    return paper(here->m_pageNumber) != paper(before->m_pageNumber);
}

// Writes a continuous section in a paragraph of its own, from the given setup and its page 0.
// Unlike the other overload it leaves the section counter alone and writes no header or footer
// references and no columns.
long CWordSection::WriteSectionProperties(CPageSetup* setup) {
    if (m_bodyWriter == nullptr || m_document == nullptr) return tv_err::kBadBlock;
    CXMLWriter& w = *m_bodyWriter;
    long err = wml::Open(w, wtag::p);
    if (err == 0) err = wml::Open(w, wtag::pPr);
    if (err == 0) err = wml::Open(w, wtag::sectPr);
    if (err == 0) err = wml::KeyVal(w, wtag::type, wattr::continuous);
    if (err == 0) err = WritePageSetup(setup, 0);
    if (err == 0) err = wml::Close(w, wtag::sectPr);
    if (err == 0) err = wml::Close(w, wtag::pPr);
    if (err == 0) err = wml::Close(w, wtag::p);
    return err;
}

long CWordSection::WritePageSetup(CPageSetup* setup, long page, long section) {
    // print is obtained from this copy, so the copy has to stay in scope until the sizes and
    // margins have been read.
    const CPageSetup copy = setup != nullptr ? *setup : m_document->m_pageSetup;
    const PrintInformation* print = copy.GetPrintInfo(page);
    double width, height, top, left, right, bottom;
    if (print != nullptr) {
        width = print->m_pageWidth;
        height = print->m_pageHeight;
        left = print->m_leftMargin;
        top = print->m_topMargin;
        right = print->m_rightMargin;
        bottom = print->m_bottomMargin;
    } else {
        width = copy.m_width;
        height = copy.m_height;
        top = copy.m_topMargin;
        left = copy.m_leftMargin;
        bottom = copy.m_bottomMargin;
        right = copy.m_rightMargin;
    }
    // Limits the paper's size and not its margins: a height of 1700 points is written as 1584,
    // which is 31680 twips.
    const auto limit = [](double v) { return v > kLargestPage ? kLargestPage : v; };
    CXMLWriter& w = *m_bodyWriter;
    // Paper wider than high is landscape: without w:orient a reader takes
    // it for portrait paper of that size, and prints it so. The name is
    // the DrawingML table's entry; the WordprocessingML table has none.
    constexpr int16_t kOrientName = 181;
    static constexpr char kLandscape[] = "landscape";
    const int64_t paperWidth = NonNegative(Twips(limit(width)));
    const int64_t paperHeight = NonNegative(Twips(limit(height)));
    long err = w.AddTag(wtag::pgSz, xmlprefix::w, xmltable::WPMLTagNames, xmltag::Empty, false);
    if (err == 0)
        err = w.AddAttributeValue(wattr::w, paperWidth, xmltable::WPMLAttributeValueNames, xmlprefix::w,
                                  xmlplace::Before, 0);
    if (err == 0)
        err = w.AddAttributeValue(wattr::h, paperHeight, xmltable::WPMLAttributeValueNames, xmlprefix::w,
                                  xmlplace::Before, 0);
    // The test uses the limited sizes that are actually written. Paper of 2000 by 1700 points ends
    // up square at 31680 twips and gets no orientation.
    if (err == 0 && paperWidth > paperHeight)
        err = w.AddAttributeText(kOrientName, kLandscape, sizeof kLandscape - 1,
                                 xmltable::DrawingAttributeValueName, xmlprefix::w, xmlplace::Before);
    if (err == 0) err = w.CloseTag();
    if (err != 0) return err;
    // Top and bottom may stay negative, since the format gives a negative value there a meaning:
    // the body keeps that distance even where it meets the header or footer. Left and right have
    // no such form and are held at zero.
    return wml::Element(
        w, wtag::pgMar,
        {Attr::Num(wattr::top, Twips(top)), Attr::Num(wattr::left, NonNegative(Twips(left))),
         Attr::Num(wattr::right, NonNegative(Twips(right))), Attr::Num(wattr::bottom, Twips(bottom)),
         Attr::Num(wattr::header, RunningDistance(*m_document, section, false, height)),
         Attr::Num(wattr::footer, RunningDistance(*m_document, section, true, height)),
         Attr::Num(wattr::gutter, 0)});
}

long CWordSection::WriteColumnInformation(CSection* section, bool rightToLeft) {
    // A section without a first column writes no column element at all.
    const CColumnInformation* first = section->GetIndexColumn(0);
    if (first == nullptr) return 0;
    const unsigned m = section->GetNumOfColumns();
    CXMLWriter& w = *m_bodyWriter;
    const int64_t space = NonNegative(Twips(first->m_gapAfter));
    const XMLKeywordTable names = xmltable::WPMLAttributeValueNames;
    // w:equalWidth takes the literal "0".
    long err = w.AddTag(wtag::cols, xmlprefix::w, xmltable::WPMLTagNames, xmltag::Start, false);
    // The count, the unequal-width mark and the list of single columns go together and need at
    // least two columns. A single column gets just the space value.
    if (err == 0 && m >= 2)
        err = w.AddAttributeValue(wattr::num, static_cast<int64_t>(m), names, xmlprefix::w, xmlplace::Before,
                                  0);
    if (err == 0) err = w.AddAttributeValue(wattr::space, space, names, xmlprefix::w, xmlplace::Before, 0);
    if (err == 0 && m >= 2)
        err = w.AddAttributeValue(wattr::equalWidth, static_cast<int64_t>(0), names, xmlprefix::w,
                                  xmlplace::Before, 0);
    if (err == 0) err = w.CloseTag();
    for (unsigned k = 0; err == 0 && m >= 2 && k < m; ++k) {
        // In right-to-left order k counts from the last column: with three columns, k = 0, 1, 2
        // picks 2, 1, 0.
        const CColumnInformation* column = section->GetIndexColumn(rightToLeft ? m - 1 - k : k);
        if (column == nullptr) break;
        // (Listed from the right, a column's space is the gap on its left:
        // the one after the column left of it.)
        const CColumnInformation* left =
            rightToLeft && k + 1 < m ? section->GetIndexColumn(m - 2 - k) : nullptr;
        // With gaps of 10, 20 and 0 after columns 0, 1 and 2, the reversed list gives column 2 a
        // space of 20, column 1 a space of 10 and column 0 none.
        const float gap = rightToLeft ? (left != nullptr ? left->m_gapAfter : 0.0f) : column->m_gapAfter;
        err = wml::Element(w, wtag::col,
                           {Attr::Num(wattr::w, NonNegative(Twips(column->m_width))),
                            Attr::Num(wattr::space, NonNegative(Twips(gap)))});
    }
    if (err == 0) err = wml::Close(w, wtag::cols);
    return err;
}

long CWordSection::CloseFiles() {
    // The end tags go into parts other than the body, so they are gathered in a writer of their
    // own.
    CXMLWriter writer;
    writer.Initialize(m_wrapper);
    struct PartEnd {
        // The counter is a copy, but the fork is a pointer, so that zeroing it below reaches the
        // member.
        uint64_t counter;
        int* fork;
        short root;
    };
    PartEnd parts[] = {{m_footnoteCounter, &m_footnotesFork, wtag::footnotes},
                       {m_endnoteCounter, &m_endnotesFork, wtag::endnotes},
                       {m_commentCounter, &m_commentsFork, wtag::comments}};
    long err = 0;
    // Every open part is closed, also after a failure: a part whose first
    // note failed has no root element to end but still holds its fork.
    for (PartEnd& part : parts) {
        // Zero means the part was not opened or is already closed, so a second call does nothing
        // for it.
        if (*part.fork == 0) continue;
        long step = 0;
        // The root's end is written only if nothing has failed so far and the part has counted a
        // note or comment. The remaining parts are still closed after a failure.
        if (err == 0 && part.counter != 0) {
            step = wml::Close(writer, part.root);
            if (step == 0) step = CXMLCommonUtilities::AddDataToFile(m_wrapper, writer, *part.fork);
        }
        const long closed = m_fileWriter->CloseFileHandle(*part.fork);
        *part.fork = 0;
        // Keeps the first error, and within a part puts a failed write before a failed close.
        if (err == 0) err = step != 0 ? step : closed;
    }
    // The writer is disposed on each path, but its result counts only when nothing failed earlier.
    long disposed = writer.Dispose();
    return err != 0 ? err : disposed;
}
