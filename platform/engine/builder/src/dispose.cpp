// Releases a delivered document and every block it holds. Each block is
// released once, and only when the platform knows it as live, so a document
// whose records a writer has already released in part is still safe.
#include <cstring>
#include <set>

#include "builder/cofif_builder.h"
#include "frame/byte_order.h"
#include "mac/mac.h"

namespace {

// Releases nested blocks from the inside out. The address of an inner block is read from the block
// that holds it, so these methods release the contents first and the holder last; the other order
// would read slots from freed memory.
class Releaser {
  public:
    void handle(char** h) {
        // Null, already released and unknown handles are skipped without a word, so callers can
        // pass whatever a slot held. When two records hold the same handle, the first call
        // releases it and the second stops at done_.
        if (h == nullptr || done_.count(h) || !IsHandleValid(h)) return;
        done_.insert(h);
        DisposeHandle(h);
    }
    void pointer(char* p) {
        if (p == nullptr || done_.count(p) || !IsPointerValid(p)) return;
        done_.insert(p);
        DisposePtr(p);
    }
    // Size of a live handle's block, 0 otherwise.
    static size_t size(char** h) {
        // A result of 0 makes the record loops run zero times and the bounded slot() return null,
        // so a dead handle is never dereferenced.
        if (h == nullptr || !IsHandleValid(h) || *h == nullptr) return 0;
        return static_cast<size_t>(GetHandleSize(h));
    }
    static char** slot(char** block, size_t off) {
        // The whole 8-byte slot must lie inside the block: in a 12-byte block, offset 0 is read,
        // while offset 8 needs 16 bytes and gives null.
        if (off + 8 > size(block)) return nullptr;
        return tv::load_ptr<char**>(*block + off);
    }
    // Has no length to check against, so the caller must pass a record that lies wholly inside a
    // live block.
    static char** slot(const unsigned char* rec, size_t off) { return tv::load_ptr<char**>(rec + off); }

    // An iterator held in a handle: for each record, the handles at
    // `inner` offsets, then the records, then the iterator itself.
    void iterator(char** it, size_t record_size, std::initializer_list<size_t> inner = {}) {
        if (it == nullptr || done_.count(it)) return;
        // For a dead iterator the slot reads as null, and both calls below then do nothing.
        char** recs = slot(it, c_interface_handler_class::kRecordsOff);
        records(recs, record_size, inner);
        handle(it);
    }
    void records(char** recs, size_t record_size, std::initializer_list<size_t> inner) {
        if (recs == nullptr || done_.count(recs)) return;
        // Whole records only: a 100-byte block of 24-byte records gives 4, and the last 4 bytes
        // are ignored. A record size of 0 gives no records instead of a division by zero.
        size_t n = record_size ? size(recs) / record_size : 0;
        // Without inner offsets there is nothing to look up, so the loop is skipped and just the
        // block goes.
        for (size_t i = 0; i < n && inner.size(); ++i)
            for (size_t off : inner)
                handle(slot(reinterpret_cast<unsigned char*>(*recs) + i * record_size, off));
        handle(recs);
    }
    void area_records(char** areas) {
        if (areas == nullptr || done_.count(areas)) return;
        size_t n = size(areas) / c_area::kRecordSize;
        for (size_t i = 0; i < n; ++i)
            area(reinterpret_cast<unsigned char*>(*areas) + i * c_area::kRecordSize);
        handle(areas);
    }
    // Takes a pointer into the area block, which must stay live until this returns; area_records
    // releases it after its loop. Table cells come through here too.
    void area(const unsigned char* rec) {
        iterator(slot(rec, c_area::kStyleOff), c_style::kRecordSize);
        iterator(slot(rec, c_area::kPtobufOff), c_ptobuf::kRecordSize);
        paragraphs(slot(rec, c_area::kParaOff));
        handle(slot(rec, c_area::kTextOff));
        iterator(slot(rec, c_area::kFuriganaOff), c_furigana::kRecordSize, {c_furigana::kTextOff});
        handle(slot(rec, c_area::kUnicodeOff));
        list(slot(rec, c_area::kListOff));
        // Annotations hang directly on the area as a block of records, with no iterator around
        // them, hence records() and not iterator().
        records(slot(rec, c_area::kAnnotationOff), annotation_layout::kSize, {annotation_layout::kExtraOff});
    }
    // Has its own walk because a paragraph record owns two kinds of block, a handle for the tabs
    // and a pointer for the borders, and iterator() releases handles only.
    void paragraphs(char** it) {
        if (it == nullptr || done_.count(it)) return;
        char** recs = slot(it, c_interface_handler_class::kRecordsOff);
        if (recs && !done_.count(recs)) {
            size_t n = size(recs) / c_para::kRecordSize;
            for (size_t i = 0; i < n; ++i) {
                const unsigned char* p = reinterpret_cast<unsigned char*>(*recs) + i * c_para::kRecordSize;
                handle(slot(p, c_para::kTabsOff));
                pointer(tv::load_ptr<char*>(p + c_para::kBorderOff));
            }
            handle(recs);
        }
        handle(it);
    }
    // Goes three levels down: each entry holds a handle to its levels, and each level a handle to
    // its text. The labels are a flat block.
    void list(char** l) {
        if (l == nullptr || done_.count(l)) return;
        using namespace list_layout;
        char** entries = slot(l, kEntriesOff);
        if (entries && !done_.count(entries)) {
            size_t n = size(entries) / kEntrySize;
            for (size_t i = 0; i < n; ++i) {
                char** levels =
                    slot(reinterpret_cast<unsigned char*>(*entries) + i * kEntrySize, kEntryLevelsOff);
                records(levels, kLevelSize, {kLevelTextOff});
            }
            handle(entries);
        }
        handle(slot(l, kLabelsOff));
        handle(l);
    }
    void table_records(char** tables) {
        if (tables == nullptr || done_.count(tables)) return;
        size_t n = size(tables) / c_table::kRecordSize;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char* t = reinterpret_cast<unsigned char*>(*tables) + i * c_table::kRecordSize;
            iterator(slot(t, c_table::kTableInfoOff), c_tableobject::kRecordSize);
            iterator(slot(t, c_table::kCellInfoOff), c_cellinfo::kRecordSize);
            iterator(slot(t, c_table::kBorderInfoOff), c_borderinfo::kRecordSize);
            // Cells are full areas, so their text, styles and lists go the same way as those of
            // the document's own areas.
            area_records(slot(t, c_table::kCellAreasOff));
        }
        handle(tables);
    }
    // Serves both summary records, which differ in the number of properties and in where the ids
    // handle lies; the caller gives both.
    void summary(char** holder, size_t properties, size_t ids_off) {
        if (holder == nullptr || done_.count(holder)) return;
        char** rec = slot(holder, c_summary_info::kRecordOff);
        if (rec && !done_.count(rec)) {
            using namespace summary_layout;
            for (size_t k = 0; k < properties; ++k) handle(slot(rec, k * kPropertySize + kPropRunsOff));
            handle(slot(rec, ids_off));
            handle(rec);
        }
        handle(holder);
    }
    // An iterator in a pointer block (print information, transitions).
    void iterator_block(char* block, size_t record_size, std::initializer_list<size_t> inner = {}) {
        // The validity check must come before the load below, which reads the block directly and
        // has no size check of its own.
        if (block == nullptr || done_.count(block) || !IsPointerValid(block)) return;
        records(tv::load_ptr<char**>(block + c_interface_handler_class::kRecordsOff), record_size, inner);
        pointer(block);
    }

  private:
    // Holds handles and pointers alike, as plain addresses.
    std::set<const void*> done_;
};

}  // namespace

namespace {

// Picture files the reader made for the writer go with the document, whether
// or not a writer consumed them; a file already deleted is no error.
void DeleteListedFiles(char** list) {
    if (list == nullptr || !IsHandleValid(list) || *list == nullptr) return;
    const long count = static_cast<long>(GetHandleSize(list)) / static_cast<long>(sizeof(FSRef));
    for (long i = 0; i < count; ++i) {
        FSRef ref;
        // The reference is copied out of the block, so the call works on a local and not on handle
        // memory.
        std::memcpy(&ref, *list + i * static_cast<long>(sizeof(FSRef)), sizeof ref);
        (void)FSDeleteObject(&ref);
    }
}

}  // namespace

long cofif_dispose_document(char** document) {
    // A block too short for the document record is released on its own, since its fields can't be
    // read. The result is 0 on this path too.
    if (document == nullptr || Releaser::size(document) < c_cofifdata::kSize) {
        if (document && IsHandleValid(document)) DisposeHandle(document);
        return 0;
    }
    Releaser r;
    // Points into the document's own block, and the slots below are read through it, which is why
    // that handle is released last.
    const auto* d = reinterpret_cast<const unsigned char*>(*document);
    r.iterator(Releaser::slot(d, c_cofifdata::kFontOff), c_font::kRecordSize, {c_font::kNameOff});

    char** objects = Releaser::slot(d, c_cofifdata::kObjectOff);
    r.records(objects, c_object::kRecordSize, {c_object::kDataOff});
    r.table_records(Releaser::slot(d, c_cofifdata::kTableOff));
    r.area_records(Releaser::slot(d, c_cofifdata::kAreaOff));
    // This handle holds an array of iterators, not one iterator, so each element's records handle
    // is treated as an inner handle.
    r.records(Releaser::slot(d, c_cofifdata::kColumnsOff), c_vw_col_info::kBlockSize,
              {c_interface_handler_class::kRecordsOff});
    r.summary(Releaser::slot(d, c_cofifdata::kSummaryOff), summary_layout::kPropertyCount,
              summary_layout::kIdsOff);
    r.summary(Releaser::slot(d, c_cofifdata::kDocSummaryOff), summary_layout::kDocPropertyCount,
              summary_layout::kDocIdsOff);

    if (char* pres = tv::load_ptr<char*>(d + c_cofifdata::kPresentationOff); pres && IsPointerValid(pres)) {
        r.iterator_block(tv::load_ptr<char*>(pres + 0), c_page_transition::kRecordSize);
        r.iterator_block(tv::load_ptr<char*>(pres + 8), c_transition_info::kRecordSize);
        r.pointer(pres);
    }
    if (char* toc = tv::load_ptr<char*>(d + c_cofifdata::kContentsOff); toc && IsPointerValid(toc)) {
        r.iterator_block(tv::load_ptr<char*>(toc + 0), c_bookmark::kRecordSize, {8});
        r.iterator_block(tv::load_ptr<char*>(toc + 8), c_style::kRecordSize);
        r.iterator_block(tv::load_ptr<char*>(toc + 16), c_para::kRecordSize, {c_para::kTabsOff});
        if (char* td = tv::load_ptr<char*>(toc + 24); td && IsPointerValid(td)) {
            r.handle(tv::load_ptr<char**>(td + c_textdocument::kPrintOff));
            r.pointer(td);
        }
        r.pointer(toc);
    }
    r.iterator_block(tv::load_ptr<char*>(d + c_cofifdata::kPrintInfoOff), c_print_info::kRecordSize);
    // This text document is embedded in the document record, so its print handle is found by
    // adding the two offsets, and there is no separate block to release.
    r.handle(Releaser::slot(d, c_cofifdata::kTextDocOff + c_textdocument::kPrintOff));
    // Must run before the next line, as the file references are read from the handle that line
    // releases.
    DeleteListedFiles(Releaser::slot(d, c_cofifdata::kTempFilesOff));
    r.handle(Releaser::slot(d, c_cofifdata::kTempFilesOff));
    r.handle(document);
    return 0;
}
