// The general-layer document that the OOXML, Excel binary and diagram
// writers read instead of the delivered cofif document.
//
// A new document is zeroed (as is one assigned CDocument()); a writer reads
// it once with ReadFromCofifToGeneralLayer and disposes of it with
// DisposeDocument whatever the reading or the writing returned. Copies made
// by value share the document's handles: exactly one copy is disposed.
//
// The document holds its lists, not their records: code that reads a page,
// a font, a note or a header includes that record's header (CPage.h,
// CFont.h, CFootnote.h, CHeaderFooter.h), and the tables, cells, shapes and
// pictures of a page theirs (CTable.h, CCell.h, CShape.h, CImages.h). The
// page setup, summary, sections, text conversions and table of contents live
// in a block of the document's own, reached through the references below,
// so that code using one of them includes its header (CPageSetup.h,
// CSummaryInformation.h, CSection.h, CTextConversions.h, CBookmark.h) and
// a change to one rebuilds only that code.
#pragma once

#include <cstdint>
#include <memory>

#include "frame/plugin_records.h"
#include "officemodel/CIORec.h"
#include "officemodel/ModelErrors.h"
#include "officemodel/ModelLists.h"

class c_cofifdata;
class c_font;
class c_vw_col_info;
class c_summary_info;
class c_textdocument;
class c_print_info;
class c_table_of_contents;
class c_style;
class c_para;
class c_ptobuf;
class c_object;
class CShape;
struct ObjectCodeIndex;
struct cofif_unicode_data;
class CPageSetup;
class CSummaryInformation;
class CSectionInformation;
class CTextConversions;
class CTableOfContents;

// The document's members that copy as they are.
struct CDocumentLists {
    CWrapper m_wrapper;
    CPageList m_pages;
    CIORec m_filter;
    CFontList m_fonts;
    CHeaderFooterList m_headersFooters;
    CFootnoteList m_notes;
    uint32_t m_totalPages;
    uint8_t m_readingMode;
    // Set by a writer that reads nothing more from the delivered document:
    // each drawing of the main text is released from it once read, and the
    // main text's runs, paragraphs and characters once the pages hold them,
    // so the delivery and the model do not both hold them.
    uint8_t m_releaseReadDrawings;
    // Set by a writer that writes page by page: the main text's drawings are
    // not read into their pages with the text but left in the delivery,
    // each page naming its own, for ReadPageDrawings just before the page
    // is written; so the model holds one page's shapes, not the document's.
    // Each page's runs also wait packed (CPage::m_packedRuns) for PreparePage.
    uint8_t m_deferDrawings;
    c_cofifdata* m_delivery;  // the delivery read, for the deferred drawings
};

class CDocument : public CDocumentLists {
    // The parts behind the references; first, so that it is made first.
    struct Parts;
    std::unique_ptr<Parts> m_parts;

  public:
    // Zeroed; a copy copies every member and part (the handles they hold are
    // shared). Allocation failures throw std::bad_alloc.
    CDocument();
    CDocument(const CDocument& other);
    CDocument& operator=(const CDocument& other);
    ~CDocument();

    // Fills the document; 0, model_err::kNothingToWrite, or the first error.
    // What was built stays for DisposeDocument.
    long ReadFromCofifToGeneralLayer(c_cofifdata document, filter_api_interface_io_rec* filter,
                                     unsigned char mode);
    long BuildPageData(c_cofifdata document);
    long ProcessDocumentFonts(c_font** fonts, CFontList* list);
    long ProcessSectionInformation(c_vw_col_info** blocks, CSectionInformation* sections);
    long ProcessSummaryInformation(c_summary_info** holder, CSummaryInformation* summary);
    // Builds the page setup; *error receives a failing allocation's code.
    CPageSetup ProcessPageSetup(c_textdocument** textDocument, c_print_info* printInfo,
                                long* error = nullptr);
    // True when no table cell of any page holds a graphic.
    bool IsImagePresentInExcelFormat();
    long ProcessTableOfContents(c_table_of_contents* contents);
    long DisposeDocument();
    // Reads the drawings the page at `pageIndex` deferred into its graphics,
    // in the order the text placed them (released from the delivery as they
    // are read when m_releaseReadDrawings is set); 0 when none wait.
    long ReadPageDrawings(unsigned pageIndex);
    // What a writer that writes page by page calls just before it writes
    // the page at `pageIndex`: the runs the page kept packed are made its
    // run list again, then its drawings are read (ReadPageDrawings). 0 when
    // there is no such page, else the first error.
    long PreparePage(unsigned pageIndex);

    // Notes: cuts the notes' region of the main text into one note per
    // reference, listed in the references' order.
    long ProcessFootnoteEndnoteData(char** areaText, c_style* styles, c_para* paragraphs, c_ptobuf* pointers,
                                    c_object** objects, ObjectCodeIndex** references,
                                    cofif_unicode_data** unicode);
    // The note record of the first reference whose note starts at `start`, or
    // null; `found`, where given, takes that reference's index.
    const unsigned char* SearchFootnote(long start, c_object** objects, ObjectCodeIndex** references,
                                        long* found = nullptr);

    // Linked text boxes: gathers the text of every chain into its first box.
    long MergeLinkedTextboxesContent();
    long FindAndMergeNextLinkTextbox(CShape* first, long page, long group, long shape, long linkId);
    long MergeTextBoxContent(CShape* first, CShape* next);

    CPageSetup& m_pageSetup;
    CSummaryInformation& m_summary;
    CSectionInformation& m_sections;
    CTextConversions& m_conversions;
    CTableOfContents& m_contents;
};

// What every writer does first: zeroes `document` and reads the delivered
// document into it through the delivery's filter record, in `mode`. When the
// reading fails the document is already disposed of and its error answered;
// no delivery is a bad block. With `releaseDrawings` the main text's
// drawings leave the delivery as they are read (m_releaseReadDrawings);
// with `deferDrawings` they wait there for ReadPageDrawings
// (m_deferDrawings), except when only the pictures are extracted (whose
// pages are kept or dropped by the drawings they hold).
long read_delivered_document(c_cofifdata* cofif, CDocument& document, unsigned char mode = 0,
                             bool releaseDrawings = false, bool deferDrawings = false);
