// Reading the delivered cofif document into the general layer, and
// releasing it again.
#include <cstring>

#include "frame/byte_order.h"
#include "frame/document.h"
#include "frame/document_records.h"
#include "officemodel/CBookmark.h"
#include "officemodel/CCell.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CPage.h"
#include "officemodel/CSection.h"
#include "officemodel/CSummaryInformation.h"
#include "officemodel/CTable.h"
#include "officemodel/CommonObject.h"
#include "wordprep/wordprep.h"

namespace {
// Bits tested against m_filter.GetOptions() in ReadFromCofifToGeneralLayer. The first decides how
// drawings are read; the other two narrow the case in which an images-only extraction ends with
// kNothingToWrite.
constexpr uint32_t kExtractOnlyImages = 0x800;
constexpr uint32_t kPresentationKind = 0x800000;
constexpr uint32_t kSpreadsheetKind = 0x40000000;
// Seeds the counter that BuildPageData hands to the area walk. Spreadsheet number format ids below
// 164 are reserved for built-in formats.
constexpr unsigned kFirstCustomNumberFormat = 164;

// The upper 16 bits are the whole part and the lower 16 bits count hundredths: 0x00010032 gives 1
// + 50/100 = 1.5.
double Margin(int v) {
    return static_cast<double>(v >> 16) + static_cast<double>(static_cast<float>(v & 0xFFFF) / 100.0f);
}
}  // namespace

// Either of two advanced option bits is enough to set the keep flag. BuildFontList also takes
// m_conversions, so the converters must be set up before this runs.
long CDocument::ProcessDocumentFonts(c_font** fonts, CFontList* list) {
    unsigned char keep =
        (m_filter.GetAdvancedOptions() & 0x80000000u) || (m_filter.GetAdvancedOptions() & 0x00400000u);
    return BuildFontList(m_wrapper, fonts, m_conversions, keep, list);
}

long CDocument::ProcessSectionInformation(c_vw_col_info** blocks, CSectionInformation* sections) {
    CSectionList list;
    long err = BuildSectionList(m_wrapper, blocks, &list);
    // DisposeDocument releases sections only when their count is above zero, so a partly built
    // list has to be stored here to be reached.
    sections->SetSectionInformation(list);  // kept also on failure, for disposal
    return err;
}

// A missing holder or an empty record is not an error: the result is 0 and m_summary is left as it
// was.
long CDocument::ProcessSummaryInformation(c_summary_info** holder, CSummaryInformation* summary) {
    if (holder == nullptr || *holder == nullptr) return 0;
    cofif_summary_information** record = nullptr;
    (*holder)->getsummaryinfo(&record);
    if (record == nullptr || *record == nullptr) return 0;
    summary->InitialiseSummaryInformation(m_wrapper);
    return summary->SetSummaryInformation(*record, m_wrapper.GetHandleSize(reinterpret_cast<char**>(record)));
}

// Serves both the document and its table of contents. The setup comes back by value and the error
// through `error`, which may be null. The returned setup owns the print record handle, so whoever
// keeps it must call Dispose on it.
CPageSetup CDocument::ProcessPageSetup(c_textdocument** textDocument, c_print_info* printInfo, long* error) {
    CPageSetup setup;
    if (error) *error = 0;
    if (textDocument == nullptr || *textDocument == nullptr) return setup;
    c_textdocument* doc = *textDocument;
    int a = 0, b = 0, c = 0, d = 0;
    doc->getdocmargins(&a, &b, &c, &d);
    setup.SetMargins({Margin(a), Margin(b), Margin(c), Margin(d)});
    THPrint print = doc->getprintinfo();
    // The paper rectangle takes eight bytes from kPaperRectOff. A shorter print handle is passed
    // over and the page bounds keep their defaults.
    if (print != nullptr && *print != nullptr &&
        m_wrapper.GetHandleSize(reinterpret_cast<char**>(print)) >=
            static_cast<long>(tprint::kPaperRectOff + 8))
        setup.SetPageBounds(reinterpret_cast<const unsigned char*>(*print) + tprint::kPaperRectOff);
    if (printInfo != nullptr) {
        printInfo->setinterfacecallback(m_wrapper.GetCallback());
        printInfo->set_rec_size(40);
        // The division drops an incomplete record at the end: 100 bytes give two records of 40.
        long count = printInfo->gethandlesize() / 40;
        if (count > 0) {
            char** h = nullptr;
            long err = m_wrapper.NewHandle(&h, count * 40);
            // The margins and page bounds set so far still go back to the caller, along with the
            // error.
            if (err != 0) {
                if (error) *error = err;
                return setup;
            }
            auto* out = reinterpret_cast<PrintInformation*>(*h);
            for (long i = 1; i <= count; ++i) {
                // The delivery counts its records from 1, the output array from 0, hence out[i -
                // 1] below.
                printInfo->get_nth_record(static_cast<unsigned>(i));
                const cofif_print_info* in = printInfo->GetPrintInfo();
                if (in == nullptr) continue;
                PrintInformation& p = out[i - 1];
                p.m_pageHeight = in->height;
                p.m_pageWidth = in->width;
                p.m_leftMargin = in->left;
                p.m_topMargin = in->top;
                p.m_rightMargin = in->right;
                p.m_bottomMargin = in->bottom;
                p.m_firstPage = in->first_page;
                p.m_lastPage = in->last_page;
            }
            // From here the setup owns the handle. The count is stored beside it because the array
            // carries no end mark.
            setup.m_printInfo = reinterpret_cast<PrintInformation**>(h);
            setup.m_printInfoCount = count;
        }
    }
    return setup;
}

// Turns the main text area into pages. A document without areas, or without one of kind 2, returns
// 0 and leaves the page list empty, which the images-only test later relies on.
long CDocument::BuildPageData(c_cofifdata document) {
    c_area** areas = nullptr;
    document.get_area(&areas);
    if (areas == nullptr || *areas == nullptr) return 0;
    long index = CCommonUtilities::IdentifyCArea(m_wrapper, areas, 2, 0);
    if (index < 0) return 0;
    c_area* area = reinterpret_cast<c_area*>(reinterpret_cast<char*>(*areas) +
                                             index * static_cast<long>(c_area::kRecordSize));
    c_object** objects = nullptr;
    long objectCount = 0;
    CCommonUtilities::GetObjectRecordsFromCofif(document, &objects, &objectCount);
    CPage page;
    page.InitializePage(m_wrapper);
    m_pages.InitializePageList(m_wrapper);
    // The first page is put in the list before the walk starts, because the walk is given this
    // document to fill.
    long err = m_pages.AddPageToList(&page);
    if (err != 0) return err;
    unsigned tableCounter = kFirstCustomNumberFormat;
    // The document is passed and the last argument, the common object, stays null.
    // TextBoxProperties::Read does the reverse and collects its content in a common object.
    err = CCommonUtilities::ProcessCurrentArea(m_wrapper, area, objects, document, this,
                                               m_filter.GetOptionsBlock(), nullptr, &tableCounter, nullptr);
    // Only a successful walk releases the text. The area's address is worked out again from
    // *areas, since the block behind a handle can move while the walk allocates.
    if (err == 0 && m_releaseReadDrawings != 0)
        // The main text leaves the delivery once the pages hold their
        // copies: a long text's runs are the delivery's largest records.
        dispose_area_text(reinterpret_cast<c_area*>(reinterpret_cast<char*>(*areas) +
                                                    index * static_cast<long>(c_area::kRecordSize)),
                          m_wrapper.GetCallback());
    return err;
}

// Returns true when no cell holds a graphics group, the opposite of what the name suggests; a
// document without pages or tables also gives true. It is more than a query, because it can clear
// cellGraphics on the tables it visits.
bool CDocument::IsImagePresentInExcelFormat() {
    bool none = true;
    bool verdict = false;
    for (unsigned p = 0; p < m_pages.GetPageCount(); ++p) {
        CPage* page = m_pages.GetIndexPage(p);
        if (page == nullptr) continue;
        for (unsigned t = 0; t < page->m_tables.GetTableCount(); ++t) {
            CTable* table = page->m_tables.GetIndexTable(t);
            if (table == nullptr) continue;
            for (unsigned c = 0; c < table->cells.GetNumOfCells(); ++c) {
                CCell* cell = table->cells.GetIndexCell(c);
                if (cell == nullptr) continue;
                if (cell->GetCellAreaInformation().graphics.groups.GetGroupCount() > 0) {
                    none = false;
                    verdict = true;
                    // One group settles the table. Leaving the loop here keeps verdict true, so
                    // the table keeps its cellGraphics.
                    break;
                }
                verdict = false;
            }
            if (!verdict) table->cellGraphics = 0;
        }
    }
    return none;
}

// Copies bookmarks, paragraph styles, character styles and page setup, each of them optional. On
// an error, entries already listed stay in m_contents, where DisposeDocument releases them.
long CDocument::ProcessTableOfContents(c_table_of_contents* contents) {
    if (contents == nullptr) return 0;
    m_contents.InitializeTableOfContents(m_wrapper);
    if (c_bookmark* bookmarks = contents->GetBookmark()) {
        bookmarks->setinterfacecallback(m_wrapper.GetCallback());
        // The record size is set before the handle is measured and read by record number. The same
        // order holds for the styles below, with 100 and 72 bytes.
        bookmarks->set_rec_size(48);
        long count = bookmarks->gethandlesize() / 48;
        for (long i = 1; i <= count; ++i) {
            CBookmark b;
            b.Init();
            bookmarks->get_nth_record(static_cast<unsigned>(i));
            b.SetBookmark(bookmarks->GetBookmark(), m_wrapper);
            long err = m_contents.m_bookmarks.AddBookmarkToList(&b);
            if (err != 0) {
                // The bookmark did not get into the list, so nothing else would release it.
                b.DisposeBookmark(m_wrapper);
                return err;
            }
        }
    }
    if (c_para* styles = contents->GetParagraphStyle()) {
        styles->setinterfacecallback(m_wrapper.GetCallback());
        styles->set_rec_size(100);
        long count = styles->gethandlesize() / 100;
        for (long i = 1; i <= count; ++i) {
            CParagraph p;
            p.InitializeParagraph(m_wrapper);
            styles->get_nth_record(static_cast<unsigned>(i));
            long err = p.SetParagraphRecord(styles, 0, 0, 0, 0);
            // The second call runs only if the first succeeded, so err holds the error of
            // whichever step failed, and a half-read paragraph is never listed.
            if (err != 0 || (err = m_contents.m_paragraphs.AddParagraphToList(&p)) != 0) {
                p.DisposeParagraph();
                return err;
            }
        }
    }
    if (c_style* styles = contents->GetCharacterStyles()) {
        styles->setinterfacecallback(m_wrapper.GetCallback());
        styles->set_rec_size(72);
        long count = styles->gethandlesize() / 72;
        for (long i = 1; i <= count; ++i) {
            CStyle s;
            s.InitializeStyle();
            styles->get_nth_record(static_cast<unsigned>(i));
            s.SetStyleRecord(styles, 0, 0, 0);
            long err = m_contents.m_styles.AddStyleToList(&s);
            if (err != 0) return err;
        }
    }
    if (c_textdocument* text = contents->GetTextDocument()) {
        // ProcessPageSetup expects a pointer to a pointer, so the address of this local stands in
        // for a handle. With no print information passed, no print records are allocated and there
        // is no error to report.
        c_textdocument* holder = text;
        m_contents.m_pageSetup = ProcessPageSetup(&holder, nullptr);
    }
    return 0;
}

// Runs the steps in a fixed order and returns at the first error without cleaning up;
// read_delivered_document then calls DisposeDocument. The wrapper is bound first because the lists
// are initialised with it.
long CDocument::ReadFromCofifToGeneralLayer(c_cofifdata document, filter_api_interface_io_rec* filter,
                                            unsigned char mode) {
    // 1. Bind.
    m_wrapper = CWrapper(document.get_call_back_function());
    m_fonts.InitializeFontList(m_wrapper);
    m_filter.SetFilterRecord(filter);
    m_notes.InitializeFootnoteList(m_wrapper);
    m_headersFooters.InitializeHeaderFooterList(m_wrapper);
    m_readingMode = mode;
    m_conversions.InitialiseTextConversions(m_wrapper);

    // 2. Fonts and the text converters they need.
    c_font** fonts = nullptr;
    document.get_font(&fonts);
    if (fonts != nullptr) {
        // The converters come before the font list, which is built with them.
        long err = m_conversions.InitialiseTextConversions(fonts, m_wrapper);
        if (err != 0) return err;
        err = ProcessDocumentFonts(fonts, &m_fonts);
        if (err != 0) return err;
    }

    // 3. Sections and their columns.
    c_vw_col_info** columns = nullptr;
    document.get_vw_cols(&columns);
    if (columns != nullptr) {
        // Step 8 needs the section count, so the sections are read before the headers and footers.
        long err = ProcessSectionInformation(columns, &m_sections);
        if (err != 0) return err;
    }

    // 4. Page setup.
    {
        c_print_info* printInfo = document.get_print_info();
        char* block = nullptr;
        // get_textdocument fills a block supplied by the caller. This one is temporary and is
        // given back at the end of the step.
        long err = m_wrapper.NewPointer(&block, static_cast<long>(c_textdocument::kSize));
        if (err != 0) return err;
        auto* textDocument = reinterpret_cast<c_textdocument*>(block);
        document.get_textdocument(textDocument);
        long pages = 0, font = 0;
        textDocument->get_page_font_num(&pages, &font);
        // A provisional figure from the delivery; step 8 replaces it with the number of pages
        // really built.
        m_totalPages = static_cast<uint32_t>(pages);
        long setupError = 0;
        CPageSetup setup = ProcessPageSetup(&textDocument, printInfo, &setupError);
        // The old setup may own a print record handle, so it is released before being overwritten.
        // The new one is stored even if setupError is set, so that disposal can find it.
        m_pageSetup.Dispose(m_wrapper);
        m_pageSetup = setup;
        // The block is released before either error is looked at, so an early return cannot leak
        // it. A setup error takes precedence over a disposal error.
        err = m_wrapper.DisposePointer(block);
        if (setupError != 0) return setupError;
        if (err != 0) return err;
    }

    // 5. Summary.
    c_summary_info** summary = nullptr;
    document.get_summary(&summary);
    if (summary != nullptr) {
        long err = ProcessSummaryInformation(summary, &m_summary);
        if (err != 0) return err;
    }

    // 6. Main text. Pages extracted for their pictures alone are kept or
    // dropped by the drawings they hold: theirs are read with the text.
    uint32_t options = m_filter.GetOptions();
    // Must be set before BuildPageData, which reads the text and its drawings.
    if (options & kExtractOnlyImages) m_deferDrawings = 0;
    long err = BuildPageData(document);
    if (err != 0) return err;

    // 7. "Extract only images" with nothing to extract.
    if (options & kExtractOnlyImages) {
        if (m_pages.GetPageCount() == 0 && (options & kPresentationKind)) return model_err::kNothingToWrite;
        // The image check stands last so that it runs only for spreadsheets or a nonzero reading
        // mode; otherwise its clearing of cellGraphics would touch other documents.
        if (((options & kSpreadsheetKind) || m_readingMode != 0) && IsImagePresentInExcelFormat())
            return model_err::kNothingToWrite;
    }

    // 8. Headers and footers.
    m_totalPages = m_pages.GetPageCount();
    err = m_headersFooters.ProcessHeaderFooterData(&document, m_sections.GetSectionCount(),
                                                   m_filter.GetOptionsBlock());
    if (err != 0) return err;

    // 9. Table of contents.
    if (c_table_of_contents* contents = document.get_table_of_contents()) {
        err = ProcessTableOfContents(contents);
        if (err != 0) return err;
    }
    return 0;
}

// Each step runs only while err is 0, so the first failure ends the release and is returned. The
// nil and count tests pass over lists that were never filled, which lets this run after a read
// that stopped early.
long CDocument::DisposeDocument() {
    long err = 0;
    if (!m_pages.IsNil()) err = m_pages.DisposePageList();
    if (err == 0 && !m_fonts.IsNil()) err = m_fonts.DisposeFontList();
    if (err == 0 && m_sections.GetSectionCount() > 0) err = m_sections.DisposeSectionInformation();
    if (err == 0 && m_headersFooters.GetHeaderFooterCount() > 0)
        err = m_headersFooters.DisposeHeaderFooterList();
    if (err == 0 && !m_notes.IsNil()) err = m_notes.DiposeFootnoteList();
    if (err == 0) err = m_summary.DisposeSummaryInformation();
    if (err == 0) {
        m_contents.DisposeTableOfContents();
        // The contents' page setup is released by its own call, separately from the lists.
        m_contents.m_pageSetup.Dispose(m_wrapper);
        err = m_pageSetup.Dispose(m_wrapper);
    }
    if (err == 0) err = m_conversions.DisposeEncodeObject();
    return err;
}

long read_delivered_document(c_cofifdata* cofif, CDocument& document, unsigned char mode,
                             bool releaseDrawings, bool deferDrawings) {
    if (cofif == nullptr) return tv_err::kBadBlock;
    // Resets the document first; the flags and m_delivery are set afterwards because the
    // assignment would wipe them, and the read depends on them.
    document = CDocument();
    document.m_releaseReadDrawings = releaseDrawings ? 1 : 0;
    document.m_deferDrawings = deferDrawings ? 1 : 0;
    document.m_delivery = cofif;
    const long err = document.ReadFromCofifToGeneralLayer(*cofif, cofif->get_filter_record(), mode);
    // The caller gets the read error; the result of the disposal is dropped.
    if (err != 0) document.DisposeDocument();
    return err;
}
