// CWordText: the object, the body loop and the plain paragraph loop.
#include "docx/WordText.h"

#include <cstring>

#include "WordMarkup.h"
#include "WordTextInternal.h"
#include "docx/WordCommonData.h"
#include "docx/WordSection.h"
#include "frame/font_script.h"
#include "frame/text_records.h"
#include "mac/textencoding.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CPage.h"
#include "officemodel/CSection.h"

using word_text::RunBytes;

void CWordText::Initilize(CXMLImages* images, CText* text, CXMLWriter* writer, CDocument* document,
                          CFileWriter* fileWriter, CWordSection* section, int outputFork,
                          int contentTypesFork, int relationshipsFork, long* sharedCounter,
                          CWordCommonData* common, long pageIndex) {
    *this = CWordText();
    m_images = images;
    m_text = text;
    m_writer = writer;
    m_document = document;
    m_fileWriter = fileWriter;
    m_section = section;
    m_outputFork = outputFork;
    m_contentTypesFork = contentTypesFork;
    m_relationshipsFork = relationshipsFork;
    m_sharedCounter = sharedCounter;
    m_common = common;
    m_pageIndex = pageIndex;
    if (document != nullptr) m_wrapper = document->m_wrapper;
}

void CWordText::Initilize(CXMLWriter* writer, CDocument* document) {
    *this = CWordText();
    m_writer = writer;
    m_document = document;
    if (document != nullptr) m_wrapper = document->m_wrapper;
}

CPage* CWordText::CurrentPage() const {
    if (m_document == nullptr || m_pageIndex < 0) return nullptr;
    return m_document->m_pages.GetIndexPage(static_cast<unsigned>(m_pageIndex));
}

bool CWordText::IsLastPage() const {
    return m_document != nullptr && static_cast<long>(m_document->m_totalPages) == m_pageIndex + 1;
}

void CWordText::PreProcessPage() {
    if (m_pageIndex < 0) return;
    CPage* page = CurrentPage();
    m_annotationsLeft = page != nullptr ? page->m_annotations.GetAnnotationCount() : 0;
}

bool CWordText::IsIgnorableRun(const CStyle* run) const {
    long n = 0;
    const char* bytes = RunBytes(m_text, run, &n);
    if (bytes == nullptr || static_cast<long>(run->m_length) != n) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    using namespace word_placeholder;
    if (n == 1) return b[0] == kReturn || b[0] == kPageBreak;
    if (n == 2) return b[1] == kReturn && (b[0] == kBlank || b[0] == kPageBreak);
    return false;
}

CStyle CWordText::BuildStyle(const CStyle& run, uint32_t start, uint32_t length) {
    CStyle copy = run;
    copy.m_start = start;
    copy.m_length = length;
    copy.m_annotIndex = 0;
    copy.m_annotType = 0;
    copy.m_colorType = 0;
    return copy;
}

long CWordText::ProcessBodyContents() {
    if (m_writer == nullptr || m_text == nullptr) return tv_err::kBadBlock;
    if (m_pageIndex > 0) m_pageBreakPending = 1;  // every later page opens with a rendered break
    const unsigned count = m_text->m_paragraphs.GetParagraphCount();
    for (unsigned i = 0; i < count; ++i) {
        CParagraph* p = m_text->m_paragraphs.GetIndexParagraph(i);
        if (p == nullptr) continue;
        m_currentParagraph = static_cast<long>(i);
        long err = m_pageIndex < 0 ? WriteParagraph(p, 0, 1) : ParseBodyContents(p);
        if (err != 0) return err;
    }
    // The body's last section closes the document. Plain texts (headers,
    // notes, comments, text boxes) never carry section properties.
    if (m_pageIndex >= 0 && IsLastPage() && m_section != nullptr)
        return m_section->WriteSectionProperties(static_cast<short>(0));
    return 0;
}

long CWordText::WriteSimpleRuns(CParagraph* p, long length) {
    long remaining = length;
    for (long index = p->m_firstStyle; remaining != 0 && index >= 0; ++index) {
        CStyle* run = m_text->m_styles.GetIndexStyle(static_cast<unsigned>(index));
        if (run == nullptr) break;
        CStyle copy = *run;
        if (!IsIgnorableRun(&copy)) {
            long err = WriteRunWithoutBreaks(&copy);
            if (err != 0) return err;
        }
        remaining -= static_cast<long>(copy.m_length);
        if (remaining < 0) break;
    }
    return 0;
}

// A line of tabs alone (a row of dot leaders, a rule to write on) has no
// text to be measured by: readers of the document laid it out at the
// default font's height and without the paragraph's line rule, a point or
// more short each, and the text under a page of answer lines crept up
// against the lines drawn beside it. A word joiner (no width, no break)
// after the last tab is text in the tab's own face and size, and the line
// keeps its height.
long CWordText::WriteTabLineText(CParagraph* p) {
    if (m_text == nullptr || p == nullptr || p->m_firstStyle < 0) return 0;
    using namespace word_placeholder;
    const CStyle* tabRun = nullptr;
    long remaining = static_cast<long>(p->m_length);
    for (long index = p->m_firstStyle; remaining > 0; ++index) {
        const CStyle* run = m_text->m_styles.GetIndexStyle(static_cast<unsigned>(index));
        if (run == nullptr) break;
        remaining -= static_cast<long>(run->m_length);
        long n = 0;
        const char* bytes = RunBytes(m_text, run, &n);
        for (long k = 0; bytes != nullptr && k < n; ++k) {
            const auto ch = static_cast<unsigned char>(bytes[k]);
            if (ch == '\t')
                tabRun = run;
            else if (ch != kBlank && ch != kReturn && ch != kDrawing)
                return 0;
        }
    }
    if (tabRun == nullptr) return 0;
    CStyle joiner = BuildStyle(*tabRun, tabRun->m_start, 0);
    CXMLWriter& w = *m_writer;
    long err = wml::Open(w, wtag::r);
    if (err == 0) err = WriteRunProperties(&joiner, true);
    if (err == 0) err = w.AppendString("<w:t>\xE2\x81\xA0</w:t>");
    if (err == 0) err = wml::Close(w, wtag::r);
    return err;
}

long CWordText::WriteRunWithoutBreaks(CStyle* run) {
    long n = 0;
    const char* bytes = RunBytes(m_text, run, &n);
    auto holds = [&](unsigned char ch) {
        return bytes != nullptr && std::memchr(bytes, ch, static_cast<size_t>(n)) != nullptr;
    };
    const bool numbers =
        m_pageNumbers && (holds(word_placeholder::kPageNumber) || holds(word_placeholder::kPageCount));
    if (bytes == nullptr || (!holds(word_placeholder::kColumnBreak) && !numbers))
        return WriteRun(run, word_run::kText);
    // Plain text flows in no columns: a column break is dropped, never
    // written as the control character XML forbids. A header's page number
    // and page count are their fields.
    long start = -1, count = 0;
    for (long k = 0; k < n; ++k) {
        const auto ch = static_cast<unsigned char>(bytes[k]);
        const short field = numbers ? FieldRunKind(ch) : word_run::kText;
        if (ch != word_placeholder::kColumnBreak && field == word_run::kText) {
            if (start == -1) start = static_cast<long>(run->m_start) + k;
            ++count;
            continue;
        }
        if (long err = FlushPending(run, start, count); err != 0) return err;
        if (field == word_run::kText) continue;
        CStyle number = BuildStyle(*run, static_cast<uint32_t>(run->m_start + static_cast<uint32_t>(k)), 1);
        if (long err = WriteRun(&number, field); err != 0) return err;
    }
    return FlushPending(run, start, count);
}

short CWordText::FieldRunKind(unsigned char ch) {
    if (ch == word_placeholder::kPageNumber) return word_run::kPageNumber;
    if (ch == word_placeholder::kPageCount) return word_run::kPageCount;
    return word_run::kText;
}

long CWordText::WriteParagraph(CParagraph* p, unsigned char withSectionBreaks, unsigned char withRuns) {
    long err = wml::Open(*m_writer, wtag::p);
    if (err == 0) err = WriteParagraphProperties(p, withSectionBreaks);
    if (err != 0 || withRuns == 0) return err;
    const bool numbered = m_noteNumber != nullptr;
    if (numbered && (err = WriteNoteNumber(p)) != 0) return err;
    if (m_text != nullptr && (err = WriteSimpleRuns(p, static_cast<long>(p->m_length))) != 0) return err;
    if (!numbered && (err = WriteTabLineText(p)) != 0) return err;
    return wml::Close(*m_writer, wtag::p);
}

long CWordText::WriteNoteNumber(const CParagraph* p) {
    const char* mark = m_noteNumber;
    m_noteNumber = nullptr;
    // The number and its space take the note's first run's face and size:
    // at the default size they made the note's first line taller than the
    // source's, and every note stood that much lower.
    CStyle first;
    first.InitializeStyle();
    first.m_fontIndex = -1;
    const CStyle* run = m_text != nullptr && p->m_firstStyle >= 0
                            ? m_text->m_styles.GetIndexStyle(static_cast<unsigned>(p->m_firstStyle))
                            : nullptr;
    if (run != nullptr) first = *run;
    CStyle number = first;
    // Raised, as the reference in the text; no line or shift of the text's own.
    number.m_faceStyle = (number.m_faceStyle & ~(0x8u | 0x100u | 0x400u | 0x800u)) | 0x200u;
    CXMLWriter& w = *m_writer;
    long err = wml::Open(w, wtag::r);
    if (err == 0) err = WriteRunProperties(&number);
    if (err == 0) err = w.AppendString(mark);
    if (err == 0) err = wml::Close(w, wtag::r);
    if (err == 0) err = wml::Open(w, wtag::r);
    if (err == 0 && run != nullptr) err = WriteRunProperties(&first, true);
    if (err == 0) err = w.AppendString("<w:t xml:space=\"preserve\"> </w:t>");
    if (err == 0) err = wml::Close(w, wtag::r);
    return err;
}

// Twips a note separator's line is high: room for the rule alone.
constexpr int kSeparatorLine = 120;

long CWordText::WriteParagraph(short tag) {
    long err = wml::Open(*m_writer, wtag::p);
    // A note separator's paragraph takes only the rule's few points, as
    // the page's own rule does, not a line of text over the notes.
    if (err == 0 && tag != -1) {
        err = wml::Open(*m_writer, wtag::pPr);
        if (err == 0)
            err = wml::Element(
                *m_writer, wtag::spacing,
                {wml::Attr::Num(wattr::before, 0), wml::Attr::Num(wattr::after, 0),
                 wml::Attr::Num(wattr::line, kSeparatorLine), wml::Attr::Key(wattr::lineRule, wattr::exact)});
        if (err == 0) err = wml::Close(*m_writer, wtag::pPr);
    }
    if (err == 0 && tag != -1) {
        err = wml::Open(*m_writer, wtag::r);
        if (err == 0) err = wml::Empty(*m_writer, tag);
        if (err == 0) err = wml::Close(*m_writer, wtag::r);
    }
    if (err == 0) err = wml::Close(*m_writer, wtag::p);
    return err;
}

long CWordText::AddPageBreak(CStyle* style) {
    long err = wml::Open(*m_writer, wtag::r);
    if (err == 0 && style != nullptr) err = WriteRunProperties(style);
    if (err == 0) err = wml::Element(*m_writer, wtag::br, {wml::Attr::Key(wattr::type, wattr::page)});
    if (err == 0) err = wml::Close(*m_writer, wtag::r);
    return err;
}

long CWordText::AddColumnBreak(CStyle* style) {
    static constexpr char kColumn[] = "column";
    long err = wml::Open(*m_writer, wtag::r);
    if (err == 0 && style != nullptr) err = WriteRunProperties(style);
    if (err == 0)
        err = wml::Element(*m_writer, wtag::br, {wml::Attr::Txt(wattr::type, kColumn, sizeof kColumn - 1)});
    if (err == 0) err = wml::Close(*m_writer, wtag::r);
    return err;
}

long CWordText::RenderedLastPageBreak() {
    long err = wml::Open(*m_writer, wtag::r);
    if (err == 0) err = wml::Empty(*m_writer, wtag::lastRenderedPageBreak);
    if (err == 0) err = wml::Close(*m_writer, wtag::r);
    return err;
}

long CWordText::WriteDropcap(CParagraph* p, long& length) {
    CStyle* first = m_text->m_styles.GetIndexStyle(static_cast<unsigned>(p->m_firstStyle));
    const long n = static_cast<long>(p->m_dropCapChars);
    if (first == nullptr || p->m_firstStyle < 0 || n <= 0 || n > static_cast<long>(first->m_length) ||
        n > length) {
        // No sound split: the paragraph is written whole, without the frame.
        p->m_dropCapChars = 0;
        p->m_dropCapLines = 0;
        return 0;
    }
    const CStyle savedRun = *first;
    const CParagraph savedParagraph = *p;
    first->m_length = static_cast<uint32_t>(n);
    p->m_length = static_cast<uint32_t>(n);
    long err = wml::Open(*m_writer, wtag::p);
    if (err == 0) err = WriteParagraphPropertiesBlocks(p, 0);
    if (err == 0) err = WriteSimpleRuns(p, n);
    if (err == 0) err = wml::Close(*m_writer, wtag::p);
    first = m_text->m_styles.GetIndexStyle(static_cast<unsigned>(p->m_firstStyle));
    *first = savedRun;
    *p = savedParagraph;
    if (err == 0) {
        // The rest of the paragraph follows without the drop cap.
        first->m_start += static_cast<uint32_t>(n);
        first->m_length -= static_cast<uint32_t>(n);
        p->m_textOffset += static_cast<uint32_t>(n);
        p->m_length = static_cast<uint32_t>(length - n);
        p->m_dropCapChars = 0;
        p->m_dropCapLines = 0;
        length -= n;
    }
    return err;
}

// Below a figure held in place at the head of a page (across the columns
// of the section under it), the page's first paragraph stands low on the
// page by its space before. Inside one of several sections, that space at
// the top of a page is dropped by readers of the document, and the text
// ran up under the figure; a paragraph as high as the gap keeps it.
long CWordText::WritePageTopGap(CParagraph* p) {
    const int64_t gap = wml::Whole(p->m_spaceBefore * 20.0f);
    if (gap <= 0 || m_document == nullptr || m_document->m_sections.GetSectionCount() < 2 ||
        StartsWithSectionBreak(p))
        return 0;
    using wml::Attr;
    long err = wml::Open(*m_writer, wtag::p);
    if (err == 0) err = wml::Open(*m_writer, wtag::pPr);
    if (err == 0)
        err = wml::Element(*m_writer, wtag::spacing,
                           {Attr::Num(wattr::before, 0), Attr::Num(wattr::after, 0),
                            Attr::Num(wattr::line, gap), Attr::Key(wattr::lineRule, wattr::exact)});
    if (err == 0) err = wml::Open(*m_writer, wtag::rPr);
    if (err == 0) err = wml::Element(*m_writer, wtag::sz, {Attr::Num(wattr::val, 2)});
    if (err == 0) err = wml::Close(*m_writer, wtag::rPr);
    if (err == 0) err = wml::Close(*m_writer, wtag::pPr);
    // The page opens with the gap.
    if (err == 0) err = RenderedLastPageBreak();
    if (err == 0) err = wml::Close(*m_writer, wtag::p);
    if (err == 0) {
        m_pageBreakPending = 0;
        p->m_spaceBefore = 0;
    }
    return err;
}

long CWordText::FlushPending(CStyle* run, long& start, long& count) {
    long err = 0;
    if (count > 0) {
        CStyle sub = BuildStyle(*run, static_cast<uint32_t>(start), static_cast<uint32_t>(count));
        err = WriteRun(&sub, word_run::kText);
    }
    start = -1;
    count = 0;
    return err;
}

long CWordText::ParseBodyContents(CParagraph* p) {
    long length = static_cast<long>(p->m_length);
    long err = 0;
    // A drop cap opening a section (an article's first paragraph under a
    // title across the page): the break ends the section before in its
    // own paragraph first, and the cap is the letter after the break.
    // Taken into the cap's frame, the break ended nothing and the article's
    // columns were lost.
    CStyle* first = p->m_firstStyle >= 0 && m_text != nullptr
                        ? m_text->m_styles.GetIndexStyle(static_cast<unsigned>(p->m_firstStyle))
                        : nullptr;
    if (p->m_dropCapLines > 0 && length > 1 && first != nullptr && StartsWithSectionBreak(p)) {
        if ((err = WriteParagraph(p, 1, 0)) != 0 || (err = wml::Close(*m_writer, wtag::p)) != 0) return err;
        if (first->m_length <= 1) {
            p->m_firstStyle++;
        } else {
            first->m_start++;
            first->m_length--;
        }
        p->m_textOffset++;
        p->m_length--;
        length--;
    }
    const float before = p->m_spaceBefore;
    if (m_pageBreakPending == 1 && (err = WritePageTopGap(p)) != 0) return err;
    if (p->m_dropCapLines > 0 && (err = WriteDropcap(p, length)) != 0) return err;
    err = WriteParagraph(p, 1, 0);
    p->m_spaceBefore = before;
    if (err != 0) return err;

    m_paragraph = p;
    long remaining = length;
    for (long index = p->m_firstStyle; remaining > 0 && index >= 0; ++index) {
        CStyle* stored = m_text->m_styles.GetIndexStyle(static_cast<unsigned>(index));
        if (stored == nullptr) break;
        CStyle r = *stored;
        remaining -= static_cast<long>(r.m_length);

        if (m_pageBreakPending == 1) {
            if ((err = RenderedLastPageBreak()) != 0) return err;
            m_pageBreakPending = 0;
        }
        if ((r.m_faceStyle & 0x200000u) != 0 && m_section != nullptr &&
            (err = m_section->WriteBookmark(&r)) != 0)
            return err;
        bool written = false;
        if (m_annotationsLeft > 0 && (err = ProcessForAnnotation(&r, &written)) != 0) return err;
        // An annotation writes its run itself, inside the link or the
        // comment's range.
        if (!written && (err = WriteRunContents(&r)) != 0) return err;
    }
    m_paragraph = nullptr;
    if ((err = WriteTabLineText(p)) != 0 || (err = wml::Close(*m_writer, wtag::p)) != 0) return err;
    if (!m_tableBoxAnchored) return 0;
    m_tableBoxAnchored = false;
    return m_writer->AppendString(
        "<w:p><w:pPr><w:spacing w:line=\"20\" "
        "w:lineRule=\"exact\"/><w:rPr><w:vanish/></w:rPr></w:pPr></w:p>");
}

long CWordText::WriteNotePlaceholder(const CStyle& r, long position, long after, bool* rest) {
    // Raised or lowered text right after the placeholder is the note's own
    // mark: it follows the reference in the same run. Otherwise the
    // reference stands raised in a run of its own and shows the note's
    // number, and the rest of the run is read on.
    const uint32_t shifted = c_style::kSuperscript | c_style::kSubscript;
    if (after > 0 && (r.m_faceStyle & shifted) != 0) {
        CStyle mark = BuildStyle(r, static_cast<uint32_t>(position + 1), static_cast<uint32_t>(after));
        m_noteMarkFollows = true;
        const long err = WriteRun(&mark, word_run::kNoteReference);
        m_noteMarkFollows = false;
        *rest = true;
        return err;
    }
    if (NoteAt(position) == nullptr) return 0;
    CStyle mark = BuildStyle(r, static_cast<uint32_t>(position + 1), 0);
    mark.m_faceStyle = (mark.m_faceStyle & ~shifted) | c_style::kSuperscript;
    return WriteRun(&mark, word_run::kNoteReference);
}

long CWordText::CloseOpenLink() {
    if (!m_linkOpen) return 0;
    m_linkOpen = false;
    return wml::Close(*m_writer, wtag::hyperlink);
}

long CWordText::WriteRunContents(CStyle* run) {
    using namespace word_placeholder;
    CStyle& r = *run;
    CParagraph* p = m_paragraph;
    CPage* page = CurrentPage();
    const word_text::RunScript script = word_text::ScriptOfRun(m_document, &r);
    long pendingStart = -1, pendingCount = 0;
    long err = 0;
    long n = 0;
    char* bytes = RunBytes(m_text, &r, &n);
    bool runDone = false;
    for (long k = 0; bytes != nullptr && k < n && !runDone; ++k) {
        const unsigned char ch = static_cast<unsigned char>(bytes[k]);
        const long position = static_cast<long>(r.m_start) + k;
        if (script.twoByte && tvmac_IsLeadByte(ch, script.script) && k < n - 1) {
            if (pendingStart == -1) pendingStart = position;
            pendingCount += 2;
            ++k;
            continue;
        }
        switch (ch) {
            case kDrawing: {
                if ((err = FlushPending(&r, pendingStart, pendingCount)) != 0) return err;
                CGroup* group =
                    page ? page->m_graphics.groups.GetIndexGroup(static_cast<unsigned>(m_nextGroup))
                         : nullptr;
                if (group != nullptr && (err = WriteGraphicsObject(group, kDrawing, &r)) != 0) return err;
                break;
            }
            case kTable: {
                if ((err = FlushPending(&r, pendingStart, pendingCount)) != 0) return err;
                if (p != nullptr && (err = WriteTablePlaceholder(p, &r)) != 0) return err;
                break;
            }
            case kPageBreak:
                if ((err = FlushPending(&r, pendingStart, pendingCount)) != 0) return err;
                if (!IsLastPage()) {
                    if ((err = AddPageBreak(&r)) != 0) return err;
                    m_pageBreakPending = 1;
                }
                break;
            case kColumnBreak:
                // The text after it starts the section's next column.
                if ((err = FlushPending(&r, pendingStart, pendingCount)) != 0) return err;
                if ((err = AddColumnBreak(&r)) != 0) return err;
                break;
            case kNote: {
                if ((err = FlushPending(&r, pendingStart, pendingCount)) != 0) return err;
                if ((err = WriteNotePlaceholder(r, position, n - k - 1, &runDone)) != 0) return err;
                break;
            }
            case kSectionBreak: {
                if ((err = FlushPending(&r, pendingStart, pendingCount)) != 0) return err;
                if ((err = CloseOpenLink()) != 0) return err;
                if (p == nullptr) break;
                if ((err = wml::Close(*m_writer, wtag::p)) != 0) return err;
                if ((err = wml::Open(*m_writer, wtag::p)) != 0) return err;
                // The next section's properties go into the paragraph its
                // break ends.
                const long blocks = m_sectionBreaksDue > 0 ? 1 : 0;
                m_sectionBreaksDue -= blocks;
                if ((err = WriteParagraphPropertiesBlocks(p, blocks)) != 0) return err;
                break;
            }
            case kPicture: {
                if ((err = FlushPending(&r, pendingStart, pendingCount)) != 0) return err;
                CImages* image =
                    page ? page->m_images.GetIndexImages(static_cast<unsigned>(m_nextImage)) : nullptr;
                if (image != nullptr && (err = WriteGraphicsObject(image, kPicture, &r)) != 0) return err;
                break;
            }
            default:
                if (pendingStart == -1) pendingStart = position;
                ++pendingCount;
                break;
        }
    }
    return FlushPending(&r, pendingStart, pendingCount);
}
