// Tables, drawings, pictures, annotations and note references in the text
// flow of CWordText.
#include <string>

#include "WordMarkup.h"
#include "WordTextInternal.h"
#include "docx/WordCommonData.h"
#include "docx/WordGraphics.h"
#include "docx/WordSection.h"
#include "docx/WordTable.h"
#include "docx/WordText.h"
#include "frame/engine_records.h"
#include "mac/textencoding.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CCell.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFootnote.h"
#include "officemodel/CPage.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "ooxml/XMLCommonUtilities.h"

namespace {
// "Retain layout": floating tables of kind 1 stand in the flow.
constexpr uint32_t kRetainLayout = 0x8000;
}  // namespace

bool CWordText::IsFlowTable(const CTable* table) const {
    if (table->floating == 0) return true;
    return table->floating == 1 && m_document != nullptr &&
           (m_document->m_filter.GetOptions() & kRetainLayout) != 0;
}

bool CWordText::IsTableWritten(unsigned index) const {
    return index < m_tablesWritten.size() && m_tablesWritten[index] != 0;
}

void CWordText::MarkTableWritten(unsigned index, unsigned count) {
    if (m_tablesWritten.size() < count) m_tablesWritten.resize(count, 0);
    if (index < m_tablesWritten.size()) m_tablesWritten[index] = 1;
    // The counter names the first table of the list not yet written.
    while (static_cast<unsigned long>(m_nextTable) < count &&
           IsTableWritten(static_cast<unsigned>(m_nextTable)))
        ++m_nextTable;
}

long CWordText::WriteTable(CParagraph* p, unsigned char& closedParagraph) {
    CPage* page = CurrentPage();
    if (page == nullptr) return 0;
    const unsigned count = page->m_tables.GetTableCount();
    const uint64_t start = p->m_textOffset;
    const uint64_t end = start + p->m_length;
    for (unsigned i = static_cast<unsigned>(m_nextTable); i < count; ++i) {
        CTable* table = page->m_tables.GetIndexTable(i);
        if (table == nullptr || IsTableWritten(i) || !IsFlowTable(table)) continue;
        if (table->textOffset < start || table->textOffset >= end) continue;
        long err = 0;
        CWordTable writer;
        writer.InitializeTable(m_fileWriter, m_writer, m_document, m_relationshipsFork, m_contentTypesFork,
                               m_outputFork, m_sharedCounter, table, m_images, m_common, m_section);
        // A table cannot stand inside a paragraph (nor a link): close it
        // once per call. The grounds of cells drawn behind the text stand in
        // it first, where the page's drawings of the main text stand.
        if (closedParagraph == 0 &&
            ((err = CloseOpenLink()) != 0 ||
             (m_outputFork != 0 && (err = writer.WriteGroundsUnderDrawings(page->m_graphics)) != 0) ||
             (err = wml::Close(*m_writer, wtag::p)) != 0))
            return err;
        closedParagraph = 1;
        if ((err = writer.ProcessTable(p)) != 0) return err;
        MarkTableWritten(i, count);
        m_pageBreakPending = 0;
    }
    return 0;
}

long CWordText::WriteTablePlaceholder(CParagraph* p, CStyle* run) {
    CPage* page = CurrentPage();
    if (page == nullptr) return 0;
    const unsigned count = page->m_tables.GetTableCount();
    if (count == 0) return 0;
    unsigned char closed = 0;
    long err = WriteTable(p, closed);
    if (err != 0) return err;
    if (closed != 0) {
        if ((err = wml::Open(*m_writer, wtag::p)) != 0) return err;
        // The paragraph's space stood over the table, where the paragraph
        // opened: given again to its rest under the table, it set all
        // under the table that much lower than the page.
        const float before = p->m_spaceBefore;
        p->m_spaceBefore = 0;
        err = WriteParagraphPropertiesBlocks(p, 0);
        p->m_spaceBefore = before;
        return err;
    }
    // Otherwise the next table not yet written, when it floats outside the
    // flow, becomes a drawing here.
    const unsigned index = static_cast<unsigned>(m_nextTable);
    CTable* table = page->m_tables.GetIndexTable(index);
    if (table == nullptr || table->floating == 0 || IsFlowTable(table)) return 0;
    if ((err = WriteGraphicsObject(table, word_placeholder::kTable, run)) != 0) return err;
    MarkTableWritten(index, count);
    m_tableBoxAnchored = m_outputFork != 0;
    return 0;
}

bool CWordText::HoldsTextBox(void* object, short kind) {
    // A floating table is written as a text box.
    if (kind == word_placeholder::kTable) return object != nullptr;
    if (kind != word_placeholder::kDrawing || object == nullptr) return false;
    const CShapeList& shapes = static_cast<CGroup*>(object)->shapes;
    for (unsigned i = 0, n = shapes.GetShapeCount(); i < n; ++i) {
        const CShape* shape = shapes.GetIndexShape(i);
        if (shape != nullptr && shape->GetKind() == shape_kind::kTextBox2) return true;
    }
    return false;
}

long CWordText::WriteGraphicsObject(void* object, short kind, CStyle* style) {
    CXMLWriter& w = *m_writer;
    if (m_outputFork == 0) {
        // A text that is not written into a part of its own cannot hold a
        // drawing: the object is passed over.
        if (kind == word_placeholder::kDrawing) ++m_nextGroup;
        if (kind == word_placeholder::kPicture) ++m_nextImage;
        return 0;
    }
    long err = 0;
    // LibreOffice sets the first text box of a part with insets of its own
    // where its shape type comes in its drawing after a picture's (a
    // sidebar's heading under an article's photo, pushed off its width, lost
    // its last word): the type goes ahead in a drawing of its own.
    if (HoldsTextBox(object, kind) && m_common->textboxTemplateFork != m_outputFork) {
        if ((err = wml::Open(w, wtag::r)) != 0 || (err = wml::Open(w, wtag::pict)) != 0 ||
            (err = CXMLCommonUtilities::AddDataToFile(m_wrapper, w, m_outputFork)) != 0)
            return err;
        CWordGraphics types;
        types.InitializeGraphics(m_images, m_fileWriter, m_document, m_relationshipsFork, m_contentTypesFork,
                                 m_outputFork, m_sharedCounter, m_common);
        err = types.WriteTemplateDrawing();
        types.DisposeGraphics();
        if (err != 0 || (err = wml::Close(w, wtag::pict)) != 0 || (err = wml::Close(w, wtag::r)) != 0)
            return err;
        m_common->textboxTemplateFork = m_outputFork;
    }
    if ((err = wml::Open(w, wtag::r)) != 0) return err;
    if ((err = WriteRunProperties(style)) != 0) return err;
    if ((err = wml::Open(w, wtag::pict)) != 0) return err;
    // What was written so far precedes the drawing in the part.
    if ((err = CXMLCommonUtilities::AddDataToFile(m_wrapper, w, m_outputFork)) != 0) return err;
    CWordGraphics graphics;
    graphics.InitializeGraphics(m_images, m_fileWriter, m_document, m_relationshipsFork, m_contentTypesFork,
                                m_outputFork, m_sharedCounter, m_common);
    if (const CPage* page = CurrentPage()) graphics.pageTables = &page->m_tables;
    switch (kind) {
        case word_placeholder::kDrawing:
            err = graphics.ProcessGraphics(static_cast<CGroup*>(object));
            break;
        case word_placeholder::kTable:
            err = graphics.WriteTable(static_cast<CTable*>(object));
            break;
        case word_placeholder::kPicture:
            err = graphics.ProcessInlineImages(static_cast<CImages*>(object));
            break;
        default:
            err = -1;
            break;
    }
    graphics.DisposeGraphics();
    if (err != 0) return err;
    if (kind == word_placeholder::kDrawing) ++m_nextGroup;
    if (kind == word_placeholder::kPicture) ++m_nextImage;
    if ((err = wml::Close(w, wtag::pict)) != 0) return err;
    return wml::Close(w, wtag::r);
}

long CWordText::ProcessTables(CCellAreaInformation* cell) {
    if (m_text == nullptr || cell == nullptr) return tv_err::kBadBlock;
    const unsigned count = m_text->m_paragraphs.GetParagraphCount();
    for (unsigned i = 0; i < count; ++i) {
        CParagraph* p = m_text->m_paragraphs.GetIndexParagraph(i);
        if (p == nullptr) continue;
        // Each paragraph's mark takes the properties of its own last run.
        m_currentParagraph = static_cast<long>(i);
        long err = ParseCellContents(p, cell);
        if (err != 0) return err;
    }
    return 0;
}

long CWordText::ParseCellContents(CParagraph* p, CCellAreaInformation* cell) {
    using namespace word_placeholder;
    if (long err = wml::Open(*m_writer, wtag::p); err != 0) return err;
    if (long err = WriteParagraphPropertiesBlocks(p, 0); err != 0) return err;
    long remaining = static_cast<long>(p->m_length);
    for (long index = p->m_firstStyle; remaining != 0 && index >= 0; ++index) {
        CStyle* stored = m_text->m_styles.GetIndexStyle(static_cast<unsigned>(index));
        if (stored == nullptr) break;
        CStyle r = *stored;
        remaining -= static_cast<long>(r.m_length);
        const word_text::RunScript script = word_text::ScriptOfRun(m_document, &r);
        long pendingStart = -1, pendingCount = 0;
        long n = 0;
        char* bytes = word_text::RunBytes(m_text, &r, &n);
        bool runDone = false;
        for (long k = 0; bytes != nullptr && k < n && !runDone; ++k) {
            const auto ch = static_cast<unsigned char>(bytes[k]);
            const long position = static_cast<long>(r.m_start) + k;
            if (script.twoByte && tvmac_IsLeadByte(ch, script.script) && k < n - 1) {
                if (pendingStart == -1) pendingStart = position;
                pendingCount += 2;
                ++k;
                continue;
            }
            if (ch == kDrawing || ch == kPicture || ch == kTable) {
                if (long err = FlushPending(&r, pendingStart, pendingCount); err != 0) return err;
                if (ch == kDrawing) {
                    CGroup* group = cell->graphics.groups.GetIndexGroup(static_cast<unsigned>(m_nextGroup));
                    if (group != nullptr) {
                        if (long err = WriteGraphicsObject(group, kDrawing, &r); err != 0) return err;
                    }
                } else if (ch == kPicture) {
                    CImages* image = cell->images.GetIndexImages(static_cast<unsigned>(m_nextImage));
                    if (image != nullptr) {
                        if (long err = WriteGraphicsObject(image, kPicture, &r); err != 0) return err;
                    }
                } else {
                    // Nested tables are not written.
                    CTableList* nested = cell->GetCellTableList();
                    CTable* table =
                        nested ? nested->GetIndexTable(static_cast<unsigned>(m_nextTable)) : nullptr;
                    if (table != nullptr && table->floating != 0) ++m_nextTable;
                }
                continue;
            }
            if (ch == kNote) {
                // A note marked in the cell is set at its mark, as in the body.
                if (long err = FlushPending(&r, pendingStart, pendingCount); err != 0) return err;
                if (long err = WriteNotePlaceholder(r, position, n - k - 1, &runDone); err != 0) return err;
                continue;
            }
            if (ch == kColumnBreak) {
                // A cell has no columns: the break is dropped.
                if (long err = FlushPending(&r, pendingStart, pendingCount); err != 0) return err;
                continue;
            }
            if (const short field = m_pageNumbers ? FieldRunKind(ch) : word_run::kText;
                field != word_run::kText) {
                // A running head's page number or page count (a header with
                // pictures is read as a cell is): the field.
                if (long err = FlushPending(&r, pendingStart, pendingCount); err != 0) return err;
                CStyle number = BuildStyle(r, static_cast<uint32_t>(position), 1);
                if (long err = WriteRun(&number, field); err != 0) return err;
                continue;
            }
            if (pendingStart == -1) pendingStart = position;
            ++pendingCount;
        }
        if (long err = FlushPending(&r, pendingStart, pendingCount); err != 0) return err;
        if (remaining < 0) break;
    }
    if (long err = WriteTabLineText(p); err != 0) return err;
    return wml::Close(*m_writer, wtag::p);
}

long CWordText::ProcessForAnnotation(CStyle* run, bool* written) {
    if (written != nullptr) *written = false;
    CPage* page = CurrentPage();
    if (page == nullptr || m_section == nullptr) return 0;
    const auto start = static_cast<int64_t>(run->m_start);
    CAnnotationList& list = page->m_annotations;
    const auto consume = [&]() {
        ++m_nextAnnotation;
        --m_annotationsLeft;
    };
    // A link anchored inside an earlier run can no longer be placed; left
    // where it is, it would hold back every later annotation of the page.
    CAnnotation* annotation = list.GetIndexAnnotation(m_nextAnnotation);
    while (annotation != nullptr && annotation->m_kind == annotation_layout::kKindLink &&
           annotation->m_anchor < start) {
        consume();
        annotation = list.GetIndexAnnotation(m_nextAnnotation);
    }
    if (annotation == nullptr || annotation->m_anchor > start) return 0;

    // The annotations that take this run: those next in the list anchored
    // at its start, or (comments) inside an earlier run. One link goes
    // around the run, the first comment's range around the link; further
    // comments get a reference each after it.
    const long first = m_nextAnnotation;
    long last = first;
    long link = -1, comment = -1;
    for (CAnnotation* a = annotation; a != nullptr && a->m_anchor <= start;
         a = list.GetIndexAnnotation(++last)) {
        if (a->m_kind == annotation_layout::kKindLink) {
            if (link == -1 && a->m_anchor == start) link = last;
        } else if (comment == -1) {
            comment = last;
        }
    }

    CXMLWriter& w = *m_writer;
    long err = 0;
    if (comment != -1 && (err = m_section->AddAnnotationMark(wtag::commentRangeStart)) != 0) return err;
    if (link != -1) {
        CAnnotation* target = list.GetIndexAnnotation(link);
        if (target->m_linkData == nullptr) {
            const std::string anchor = "_R" + std::to_string(static_cast<uint32_t>(run->m_annotIndex));
            err = wml::Element(
                w, wtag::hyperlink,
                {wml::Attr::Txt(wattr::anchor, anchor.data(), static_cast<long>(anchor.size()))}, false);
            if (err != 0) return err;
            m_linkOpen = true;
        } else {
            long number = 0;
            // A link whose relationship cannot be made, or whose target is
            // not safe to open, is written as its text.
            if (m_section->AddHyperLinkRelationship(target, number) == 0 && number != 0) {
                if ((err = wml::Element(w, wtag::hyperlink, {wml::Attr::Rel(number)}, false)) != 0)
                    return err;
                m_linkOpen = true;
            }
        }
    }
    // The run with its drawings, pictures, tables and breaks.
    if ((err = WriteRunContents(run)) != 0) return err;
    if ((err = CloseOpenLink()) != 0) return err;
    if (written != nullptr) *written = true;
    if (comment != -1) {
        if ((err = m_section->AddAnnotationMark(wtag::commentRangeEnd)) != 0) return err;
    }
    // Each comment's reference, in the order of the list; the reference
    // writer takes the annotation at the next-annotation index.
    for (long i = first; i < last; ++i) {
        if (i == link || list.GetIndexAnnotation(i)->m_kind == annotation_layout::kKindLink) continue;
        m_nextAnnotation = i;
        CStyle reference = BuildStyle(*run, run->m_start, 0);
        if ((err = WriteRun(&reference, word_run::kCommentReference)) != 0) return err;
    }
    m_annotationsLeft -= last - first;
    m_nextAnnotation = last;
    return 0;
}

CFootnote* CWordText::NoteAt(long position, long* index) const {
    if (m_common == nullptr || m_section == nullptr || m_document == nullptr) return nullptr;
    const std::vector<char>& written = m_common->notesWritten;
    auto same = [](const Rect& a, const Rect& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    };
    for (long i = static_cast<long>(m_common->footnoteIndex);; ++i) {
        CFootnote* note = m_document->m_notes.GetIndexFootnote(i);
        if (note == nullptr) return nullptr;
        if (static_cast<size_t>(i) < written.size() && written[static_cast<size_t>(i)]) continue;
        if (note->m_referenceOffset == position && (note->m_inCell != 0) == m_inCell &&
            (!m_inCell || same(note->m_cell, m_cell))) {
            if (index != nullptr) *index = i;
            return note;
        }
    }
}

long CWordText::WriteFootnote(CStyle* run) {
    long i = 0;
    CFootnote* note = NoteAt(static_cast<long>(run->m_start) - 1, &i);
    if (note == nullptr) return 0;
    long err = note->IsEndnote() ? m_section->AddEndnoteReference(note, m_noteMarkFollows)
                                 : m_section->AddFootnoteReference(note, m_noteMarkFollows);
    if (err != 0) return err;
    std::vector<char>& written = m_common->notesWritten;
    if (written.size() <= static_cast<size_t>(i)) written.resize(static_cast<size_t>(i) + 1, 0);
    written[static_cast<size_t>(i)] = 1;
    while (m_common->footnoteIndex < written.size() && written[m_common->footnoteIndex])
        ++m_common->footnoteIndex;
    return 0;
}

long CWordText::ProcessReference(CStyle* /*run*/) {
    CPage* page = CurrentPage();
    if (page == nullptr || m_section == nullptr) return 0;
    CAnnotation* annotation = page->m_annotations.GetIndexAnnotation(m_nextAnnotation);
    if (annotation == nullptr) return 0;
    long err = m_section->AddAnnotationMark(wtag::commentReference);
    if (err == 0) err = m_section->AddAnnotationPart(annotation);
    return err;
}
