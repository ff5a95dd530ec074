// Turning one cofif area into model text: paragraphs, runs, the characters,
// the objects found in them, Unicode replacements and annotations. The main
// text is spread over the document's pages at its page breaks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "AreaWalk.h"
#include "NestedTables.h"
#include "frame/byte_order.h"
#include "frame/document.h"
#include "frame/document_records.h"
#include "officemodel/CBookmark.h"
#include "officemodel/CCell.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPage.h"
#include "officemodel/CTable.h"
#include "officemodel/CommonObject.h"
#include "officemodel/TableGrid.h"

namespace {
// This and the next three are bits of the options' first word; the two kWriteOwnGrid bits belong
// to the word at offset 8.
constexpr uint32_t kExtractOnlyImages = 0x800;
constexpr uint32_t kRetainLayout = 0x8000;
constexpr uint32_t kPresentationKind = 0x800000;
constexpr uint32_t kSpreadsheetKind = 0x40000000;
constexpr uint32_t kWriteOwnGrid1 = 0x10;
constexpr uint32_t kWriteOwnGrid2 = 0x400000;
// Counted in grid entries of 8 bytes. A grid with more entries is given up in ProcessCurrentArea
// when the document has a reading mode other than 0.
constexpr long kMaxGridForBinaryWorkbook = 256;

// Missing options read as 0, so flag tests on the result fail without a null check of their own.
uint32_t OptionWord(const void* options, long offset) {
    return options ? tv::read_u32_le(static_cast<const unsigned char*>(options) + offset) : 0;
}

// A growable handle of 26-byte object records with a 16-bit count.
class ObjectRecordList {
  public:
    // Keeps a reference, so the wrapper must outlive the list. There is no destructor: the handle
    // is freed by Release.
    explicit ObjectRecordList(const CWrapper& w) : w_(w) {}
    long Add(const ObjectCodeIndex& rec) {
        // Refuses the record that would take the count past 65535, the largest value 16 bits hold.
        if (count_ == UINT16_MAX) return model_err::kCountOverflow;
        long err;
        if (handle_ == nullptr) {
            err = w_.NewHandle(&handle_, sizeof(ObjectCodeIndex));
        } else {
            // The handle grows by one record at a time; the third 26-byte record brings it to 78
            // bytes. The count is raised only after the resize succeeded, so a failed Add leaves
            // the list as it was.
            long size = (count_ + 1) * static_cast<long>(sizeof(ObjectCodeIndex));
            err = w_.SetHandleSize(handle_, &size);
        }
        if (err != 0) return err;
        std::memcpy(*handle_ + count_ * static_cast<long>(sizeof(ObjectCodeIndex)), &rec, sizeof rec);
        ++count_;
        return 0;
    }
    // Inserts before record `position` (at the end past it).
    long Insert(long position, const ObjectCodeIndex& rec) {
        // Add first appends the record to make room, then the tail moves up by one. Inserting at 1
        // into three records gives a count of 4 and moves 4 - 1 - 1 = 2 records. The address is
        // taken after Add because growing the handle may move its block.
        if (position < 0 || position > count_) position = count_;
        if (long err = Add(rec); err != 0) return err;
        char* at = *handle_ + position * static_cast<long>(sizeof(ObjectCodeIndex));
        std::memmove(at + sizeof(ObjectCodeIndex), at,
                     static_cast<size_t>(count_ - 1 - position) * sizeof(ObjectCodeIndex));
        std::memcpy(at, &rec, sizeof rec);
        return 0;
    }
    // Answers a copy, which stays valid when the list grows later. The index is not checked.
    ObjectCodeIndex At(long i) const {
        ObjectCodeIndex r;
        std::memcpy(&r, *handle_ + i * static_cast<long>(sizeof(ObjectCodeIndex)), sizeof r);
        return r;
    }
    long Count() const { return count_; }
    // Keeps the handle for the next paragraph's records; Add then grows it again from zero size.
    void Clear() {
        if (handle_ != nullptr) {
            long size = 0;
            w_.SetHandleSize(handle_, &size);
        }
        count_ = 0;
    }
    void Release() {
        w_.DisposeHandle(&handle_);
        count_ = 0;
    }
    // Null until the first Add. The list keeps ownership of the handle.
    ObjectCodeIndex** Handle() { return reinterpret_cast<ObjectCodeIndex**>(handle_); }

  private:
    const CWrapper& w_;
    char** handle_ = nullptr;
    long count_ = 0;
};

// The note marks standing in the cells of `table`, built from the table
// placeholder `placeholder`: each at its place in its cell's text, cell by
// cell in the order the cells are listed (and written), inserted into
// `notes` before record `at`. A cell repeated down a merge holds no text.
long AddCellNotes(c_object** objects, long objectCount, long placeholder, const CTable& table, uint64_t page,
                  ObjectRecordList& notes, long at) {
    auto object = [&](long i) {
        return reinterpret_cast<c_object*>(reinterpret_cast<char*>(*objects) +
                                           i * static_cast<long>(c_object::kRecordSize));
    };
    // The table number ties the placeholder to the note marks in its cells.
    const unsigned tableNo = object(placeholder)->get_table_no();
    // The table's note marks first, in one pass: most tables have none, and
    // the cells are then matched against those alone.
    std::vector<long> inTable;
    for (long i = 0; i < objectCount; ++i) {
        c_object* o = object(i);
        if (o->get_object_type() == c_object::kNoteReference && o->get_area_type() == c_area::kTableCell &&
            o->get_table_no() == tableNo)
            inTable.push_back(i);
    }
    if (inTable.empty()) return 0;
    for (unsigned c = 0; c < table.cells.GetNumOfCells(); ++c) {
        const CCell* cell = table.cells.GetIndexCell(c);
        if (cell == nullptr || cell->info.verticalMerge == vertical_merge::kContinue ||
            cell->info.verticalMerge == vertical_merge::kLast)
            continue;
        // Cells and marks are matched by comparing the whole rectangle, so a mark whose cell
        // rectangle differs in one edge is not taken.
        const Rect rect{cell->info.top, cell->info.left, cell->info.bottom, cell->info.right};
        std::vector<std::pair<unsigned, long>> marks;  // place in the cell, object
        for (const long i : inTable) {
            c_object* o = object(i);
            Rect in{};
            o->get_cell_no(&in);
            if (cofif_equalrects(&in, &rect)) marks.emplace_back(o->get_text_buffer_location(), i);
        }
        // Sorts by place in the cell, and by object index where two marks have the same place.
        std::sort(marks.begin(), marks.end());
        for (const auto& [place, i] : marks) {
            ObjectCodeIndex rec{};
            rec.m_textOffset = place;
            rec.m_page = page;
            rec.m_objectIndex = static_cast<uint64_t>(i);
            // `at` advances with each insertion, so the marks keep their order and the notes that
            // stood at `at` move behind them.
            if (long err = notes.Insert(at++, rec); err != 0) return err;
        }
    }
    return 0;
}

// A null pool counts as used up, so callers can pass what they have without testing it first.
bool HasUnconsumed(const AnnotationData* pool) {
    return pool != nullptr && pool->m_next < pool->m_list.GetAnnotationCount();
}

long GraphicCount(CPage* page) { return page->m_graphics.groups.GetGroupCount(); }

// "Extract only images" into a presentation drops a page without pictures.
bool DropsPage(const void* options, CPage* page) {
    // Both bits must be set, so other targets and full extractions keep their pages. Null options
    // give 0 and end here.
    uint32_t word = OptionWord(options, 0);
    if (!(word & kExtractOnlyImages) || !(word & kPresentationKind)) return false;
    long graphics = GraphicCount(page);
    const unsigned char flag45 = options ? static_cast<const unsigned char*>(options)[45] : 0;
    // With the byte at offset 45 set to 1, a page holding a single graphic counts as having no
    // pictures; with two graphics it stays.
    return graphics == 0 || (graphics == 1 && flag45 == 1);
}

// Everything one call of ProcessCurrentArea owns until it ends.
struct AreaCall {
    // There is no destructor: each way out of ProcessCurrentArea after this is built has to call
    // Release.
    explicit AreaCall(const CWrapper& w) : w(w), objects(w), notes(w) {}
    const CWrapper& w;
    // Set for a main text alone. A pool passed in by the caller is never stored here, so Release
    // leaves it to the caller.
    AnnotationData* ownPool = nullptr;
    long** grid = nullptr;
    // Characters gathered for the current page or area. The handle is emptied at a page break and
    // used again.
    char** output = nullptr;
    // Holds one paragraph's objects and is cleared after they are processed, while `notes` below
    // collects across paragraphs until the notes' text is read.
    ObjectRecordList objects;
    ObjectRecordList notes;

    void Release() {
        // The pool's contents go before the block that holds them.
        if (ownPool != nullptr) {
            ReleaseAnnotationPool(ownPool);
            w.DisposePointer(reinterpret_cast<char*>(ownPool));
            ownPool = nullptr;
        }
        if (grid != nullptr) {
            char** g = reinterpret_cast<char**>(grid);
            w.DisposeHandle(&g);
            grid = nullptr;
        }
        w.DisposeHandle(&output);
        notes.Release();
        objects.Release();
    }
};

// The main text's own annotation pool, read from the annotation area.
long MakeOwnPool(const CWrapper& w, AreaCall& call, c_cofifdata& cofif, void* options) {
    char* block = nullptr;
    if (long err = w.NewPointer(&block, static_cast<long>(sizeof(AnnotationData))); err != 0) return err;
    // Stored in the call before anything else can fail, so Release frees it even when reading the
    // annotations fails. Zeroing the block also starts m_next at 0.
    call.ownPool = reinterpret_cast<AnnotationData*>(block);
    std::memset(block, 0, sizeof(AnnotationData));
    call.ownPool->m_list.InitializeAnnotationList(w);
    return call.ownPool->m_list.ProcessAnnotationData(&cofif, options);
}

// Adds the area's Unicode records (12 bytes each) to `text` as they stand.
long AddUnicodeRecords(CText& text, cofif_unicode_data** unicode, long count) {
    for (long i = 0; i < count; ++i) {
        if (long err = text.AddUnicodeSymbol(reinterpret_cast<char*>(*unicode) + i * 12); err != 0)
            return err;
    }
    return 0;
}

// Adds the Unicode records of [pageStart, position) not yet handed out,
// rebased to the page. The page's end is exclusive: a record there belongs
// to the first character of the next page.
long AddPageUnicode(const CWrapper& w, cofif_unicode_data** unicode, std::vector<char>& used, long pageStart,
                    long position, CText& text) {
    if (unicode == nullptr || *unicode == nullptr) return 0;
    long n = w.GetHandleSize(reinterpret_cast<char**>(unicode)) / 12;
    // The second bound keeps the index inside `used`, which the caller sized from the same handle.
    for (long i = 0; i < n && i < static_cast<long>(used.size()); ++i) {
        // A record handed to one page is skipped on later calls, so it cannot be added twice.
        if (used[i]) continue;
        UnicodeEntry e;
        std::memcpy(&e, reinterpret_cast<char*>(*unicode) + i * 12, sizeof e);
        // For a page covering [1200, 1300), a record at 1230 is stored at 30, and one at 1300 is
        // left for the next page.
        if (e.m_position < pageStart || e.m_position >= position) continue;
        e.m_position -= pageStart;
        long err = text.AddUnicodeSymbol(&e);
        if (err != 0) return err;
        // Marked only after the text has taken the record.
        used[i] = 1;
    }
    return 0;
}
}  // namespace

void CCommonUtilities::InitializeCommonObject(CWrapper wrapper, CommonObject* object) {
    object->m_graphics.InitializeGraphics(wrapper);
    object->m_tables.InitializeTableList(wrapper);
    object->m_text.InitializeText(wrapper);
    object->m_images.InitializeImagesList(wrapper);
    object->m_annotations.InitializeAnnotationList(wrapper);
}

// Disposes of the members in a fixed order. The first failure is answered, and the members after
// it are then not disposed of.
long CommonObject::DisposeCommonObject() {
    long err = m_text.DisposeText();
    if (err == 0) err = m_graphics.DisposeGraphics();
    if (err == 0) err = m_images.DisposeImagesList();
    if (err == 0) err = m_tables.DisposeTableList();
    if (err == 0) err = m_annotations.DisposeAnnotationList();
    return err;
}

// Answers an index into the area records, or -1 when there are no areas. Section 0 selects the
// search without a section, so callers must test for a negative result before they compute an
// address.
long CCommonUtilities::IdentifyCArea(CWrapper wrapper, c_area** areas, long type, long section) {
    if (areas == nullptr || *areas == nullptr) return -1;
    long count =
        wrapper.GetHandleSize(reinterpret_cast<char**>(areas)) / static_cast<long>(c_area::kRecordSize);
    if (section != 0) return app_search_for_area_in_section(areas, count, type, section);
    return app_search_for_area(areas, count, type);
}

void CCommonUtilities::GetAllRecordsFromArea(c_area* area, c_style*** styles, c_ptobuf*** pointers,
                                             c_para*** paragraphs, char*** text) {
    area->get_style(styles);
    area->get_ptobuff(pointers);
    area->get_pararec(paragraphs);
    area->get_text(text);
}

// Like the two functions after it, sets the iterator for one kind of record and answers what
// PrepareIterator counts; the number is the record size in bytes: 72 for styles, 16 for pointers,
// 100 for paragraphs.
long CCommonUtilities::GetSToBufRecords(CWrapper wrapper, c_style** handle, c_style** iterator) {
    return PrepareIterator(wrapper, handle, 72, iterator);
}

long CCommonUtilities::GetPToBufRecords(CWrapper wrapper, c_ptobuf** handle, c_ptobuf** iterator) {
    return PrepareIterator(wrapper, handle, 16, iterator);
}

long CCommonUtilities::GetParaPropertiesRecords(CWrapper wrapper, c_para** handle, c_para** iterator) {
    return PrepareIterator(wrapper, handle, 100, iterator);
}

// Puts the iterator on its first record (numbering starts at 1) and answers how many whole 16-byte
// records there are; null gives 0. ProcessCurrentArea uses the count as the number of transitions
// still to hand out.
long CCommonUtilities::GetPageTransitionRecords(CWrapper wrapper, c_page_transition* pages) {
    if (pages == nullptr) return 0;
    pages->setinterfacecallback(wrapper.GetCallback());
    pages->get_nth_record(1);
    pages->set_rec_size(16);
    return pages->gethandlesize() / 16;
}

long CCommonUtilities::GetTransitionInfoRecords(CWrapper wrapper, c_transition_info* infos) {
    if (infos == nullptr) return 0;
    infos->setinterfacecallback(wrapper.GetCallback());
    infos->get_nth_record(1);
    infos->set_rec_size(24);
    return infos->gethandlesize() / 24;
}

int CCommonUtilities::EqualRect(Rect a, Rect b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right ? 1 : 0;
}

// Walks the area paragraph by paragraph while callbacks gather its characters and objects. After a
// paragraph with objects, the objects are processed in order, and in the main text a page break
// gives the text so far to a page. What remains at the end goes to the last page, to `result`, or
// is dropped, depending on the area type. One AreaCall owns the temporary data and must be
// released on each return.
long CCommonUtilities::ProcessCurrentArea(CWrapper w, c_area* area, c_object** objects, c_cofifdata cofif,
                                          CDocument* document, void* options, AnnotationData* pool,
                                          unsigned int* tableCounter, CommonObject* result) {
    const long areaType = static_cast<long>(area->get_area_type());
    // An area of type 2 without a document is not treated as main text, and since type 2 is not
    // among those `result` accepts, its text is disposed of at the end.
    const bool mainText = areaType == 2 && document != nullptr;
    CStyleList styles;
    styles.InitializeStyleList(w);
    CParagraphList paragraphs;
    paragraphs.InitializeParagraphList(w);
    CAnnotationList local;
    local.InitializeAnnotationList(w);
    AreaCall call(w);

    // Slide transitions are handed out page by page.
    c_page_transition* pageTransitions = nullptr;
    c_transition_info* transitionInfos = nullptr;
    long transitionsLeft = 0;
    if (mainText) {
        if (c_presentation* presentation = cofif.get_presentation()) {
            pageTransitions = presentation->GetPageTransition();
            transitionInfos = presentation->GetTransitionInfo();
            transitionsLeft = GetPageTransitionRecords(w, pageTransitions);
            GetTransitionInfoRecords(w, transitionInfos);
        }
    }

    cofif_annotation_data** anchors = nullptr;
    area->get_annotation_handle(&anchors);
    cofif_unicode_data** unicode = nullptr;
    area->get_unicodedata_handle(&unicode);
    // A main text reads its own annotation pool; a failure to read it counts
    // only when the area has text.
    long poolError = 0;
    if (mainText) {
        poolError = MakeOwnPool(w, call, cofif, options);
        // Replaces the caller's pool for the rest of the call, including the one passed on to
        // ProcessObjectFoundInArea.
        pool = call.ownPool;
    }

    c_style** styleHandle = nullptr;
    c_ptobuf** pointerHandle = nullptr;
    c_para** paraHandle = nullptr;
    char** text = nullptr;
    GetAllRecordsFromArea(area, &styleHandle, &pointerHandle, &paraHandle, &text);
    long objectCount = 0;
    if (objects != nullptr && *objects != nullptr)
        objectCount =
            w.GetHandleSize(reinterpret_cast<char**>(objects)) / static_cast<long>(c_object::kRecordSize);

    AreaIterators it;
    it.styleCount = PrepareIterator(w, styleHandle, 72, &it.style);
    it.pointerCount = PrepareIterator(w, pointerHandle, 16, &it.pointers);
    it.paragraphCount = PrepareIterator(w, paraHandle, 100, &it.paragraphs);
    it.text = text;
    it.textLength = text ? w.GetHandleSize(text) : 0;
    // One style record or one paragraph pointer: an empty area. An area
    // without runs or text is taken as empty too.
    if (it.styleCount <= 1 || it.pointerCount <= 1 || text == nullptr || *text == nullptr) {
        call.Release();
        return 0;
    }
    if (poolError != 0) {
        call.Release();
        return poolError;
    }

    // One column grid for all tables of a spreadsheet.
    if (mainText) {
        uint32_t word = OptionWord(options, 0);
        uint32_t write = OptionWord(options, 8);
        // When either write bit is already set, no shared grid is built and the later calls
        // receive a null grid.
        if ((word & kSpreadsheetKind) && !(write & (kWriteOwnGrid1 | kWriteOwnGrid2))) {
            SetTableGridValues(w, &cofif, call.grid);
            long gridCount = call.grid ? w.GetHandleSize(reinterpret_cast<char**>(call.grid)) / 8 : 0;
            // With a reading mode other than 0, 257 entries (2056 bytes) are too many. The shared
            // grid is then freed, and the choice is written into the caller's options, so later
            // readers of them see the bit and this block is not entered again.
            if (document->m_readingMode != 0 && gridCount > kMaxGridForBinaryWorkbook && options != nullptr) {
                auto* o = static_cast<unsigned char*>(options);
                tv::write_u32_le(o + 8, write | kWriteOwnGrid1);
                tv::write_u32_le(o + 48, tv::read_u32_le(o + 48) | 0x100);
                char** g = reinterpret_cast<char**>(call.grid);
                w.DisposeHandle(&g);
                call.grid = nullptr;
            }
        }
    }

    std::vector<char> unicodeUsed;
    long unicodeCount = unicode && *unicode ? w.GetHandleSize(reinterpret_cast<char**>(unicode)) / 12 : 0;
    // One flag per Unicode record, kept for the whole area so that AddPageUnicode can tell across
    // pages what has been handed out.
    unicodeUsed.assign(static_cast<size_t>(unicodeCount), 0);

    // Passed by address to ProcessObjectFoundInArea. Once set, no open page waits for the
    // remaining text: the notes may be read, and the text left at the end is not given to a page.
    unsigned char lastPage = 0;
    // Area position of the current page's first character, used to rebase objects, annotations and
    // Unicode records.
    long pageStart = 0;  // S
    long consumed = 0;   // anchor records used in this area
    const uint32_t optionWord = OptionWord(options, 0);
    WalkState st;
    // The loop below stops with one pointer left, so five pointers give four paragraphs.
    long pointersLeft = it.pointerCount;
    bool objectsInParagraph = false;
    long err = 0;

    // Ends the call after an error while the walk's lists still belong to this function. Once
    // `final` has been handed on, the later branches use their own clean-up, because this one
    // would free the lists a second time.
    auto fail = [&](long code) {
        styles.DisposeStyleList();
        paragraphs.DisposeParagraphList();
        local.DisposeAnnotationList();
        call.Release();
        return code;
    };

    // Per object of the paragraph: the note references met before it.
    std::vector<long> notesBefore;
    SharedObjectPositions objectPositions(objects, objectCount);
    ScanFn scan = [&](long from, long to) -> long {
        // Without objects there is nothing a character could stand for, so the range is not
        // searched.
        if (objectCount == 0) return 0;
        for (long i = from; i < to; ++i) {
            unsigned char code = 0;
            long k = CheckForObject(&code, area, static_cast<unsigned>(i), text, objectCount, objects,
                                    objectPositions.Get());
            // A negative index means an ordinary character.
            if (k < 0) continue;
            if (code == c_object::kTable && areaType == c_area::kTableCell)
                k = NestedTableObject(cofif, area, static_cast<unsigned>(i), objects, objectCount, k);
            objectsInParagraph = true;
            // (A table's cells' notes go where its placeholder stands among the notes.)
            if (code != c_object::kNoteReference) notesBefore.push_back(call.notes.Count());
            ObjectCodeIndex rec{};
            // Offsets are relative to the page: character 1230 on a page starting at 1200 gives
            // 30.
            rec.m_textOffset = static_cast<uint32_t>(i - pageStart);
            rec.m_objectIndex = static_cast<uint64_t>(k);
            long e;
            // Note references are kept apart because they outlive the paragraph: they wait for the
            // notes' text, which is read after the last page.
            if (code == c_object::kNoteReference) {
                // The page count at this moment is the 1-based number of the page being filled;
                // without a document it is 0.
                rec.m_page = document ? document->m_pages.GetPageCount() : 0;
                e = call.notes.Add(rec);
            } else {
                rec.m_code = code;
                e = call.objects.Add(rec);
            }
            if (e != 0) return e;
        }
        return 0;
    };
    CopyFn copy = [&](long from, long count, long at) -> long {
        // Sizes the handle to end exactly after the new characters: 20 characters written at 80
        // give a handle of 100.
        long size = at + count;
        long e =
            call.output == nullptr ? w.NewHandle(&call.output, size) : w.SetHandleSize(call.output, &size);
        if (e != 0) return e;
        std::memcpy(*call.output + at, *text + from, static_cast<size_t>(count));
        return 0;
    };

    // Anchoring as the options ask: by page in a laid-out main text, else by position.
    auto anchor = [&](long pageCount) -> long {
        // Spares the search for records once the pool has nothing left to give.
        if (!HasUnconsumed(pool)) return 0;
        if (mainText && (optionWord & kRetainLayout))
            return MakeAnnotationList(w, &cofif, static_cast<unsigned>(pageCount), local, pool, consumed,
                                      anchors);
        if (anchors == nullptr) return 0;
        // Takes the anchors up to where the walk stands. `consumed` carries over, so paragraphs
        // that skipped anchoring are caught up here.
        return MakeAnnotationList(w, areaType, static_cast<unsigned>(pageStart), anchors, local, pool,
                                  static_cast<unsigned>(st.position), consumed);
    };

    // Hands the page its transition, Unicode replacements and annotations.
    auto closePage = [&](CPage* page, long pageNumber) -> long {
        if (transitionsLeft > 0) {
            if (CPageTransition* t = CPageTransition::Create(w)) {
                // When no transition is set for this page number, the new object is deleted and
                // the count stays, so later pages are still tried.
                if (t->SetPageTransition(transitionInfos, pageTransitions, pageNumber)) {
                    if (page->m_transition != nullptr) page->m_transition->Delete();
                    page->m_transition = t;
                    --transitionsLeft;
                } else {
                    t->Delete();
                }
            }
        }
        // Uses pageStart and the walk's position as the page's range, so it must run before
        // pageStart moves on to the next page.
        long e = AddPageUnicode(w, unicode, unicodeUsed, pageStart, st.position, page->m_text);
        if (e != 0) return e;
        page->m_annotations.DisposeAnnotationList();
        // The page takes over the handles of `local`, which is then initialized again. Otherwise
        // the next page would add to this page's list and a later failure would free it twice.
        page->m_annotations = local;
        local.InitializeAnnotationList(w);
        // A page written later, on its own, keeps its runs packed until then:
        // a long text's runs were the model's largest part.
        if (document->m_deferDrawings != 0 && page->m_packedRuns == nullptr)
            return page->m_text.PackStyles(&page->m_packedRuns);
        return 0;
    };

    while (pointersLeft > 1) {
        objectsInParagraph = false;
        err = WalkParagraph(w, it, st, paragraphs, styles, -1, scan, copy);
        if (err != 0) return fail(err);
        --pointersLeft;
        // Paragraphs without objects just add to the lists and the output. Their text is dealt
        // with at the next paragraph that has objects, or after the loop.
        if (!objectsInParagraph) continue;

        // The objects of the paragraph.
        CText gathered;
        gathered.InitializeText(w);
        // The characters are copied, because the output handle goes on growing with the walk.
        if (call.output != nullptr) {
            long size = st.output;
            char** copyHandle = nullptr;
            err = w.NewHandle(&copyHandle, size);
            if (err != 0) return fail(err);
            if (size > 0) std::memcpy(*copyHandle, *call.output, static_cast<size_t>(size));
            gathered.m_text = copyHandle;
        }
        // The two lists are shared with the walk, not copied. That is why a paragraph without a
        // break ends with DisposeTextHandle, which leaves the lists to the walk, and not with
        // DisposeText.
        gathered.m_styles = styles;
        gathered.m_paragraphs = paragraphs;
        // Anchoring comes before the objects, so that `local` is complete when a page break in
        // this paragraph closes the page.
        err = anchor(mainText ? static_cast<long>(document->m_pages.GetPageCount()) : 0);
        if (err != 0) {
            gathered.DisposeTextHandle();
            return fail(err);
        }
        bool pageBreak = false;
        for (long r = 0; r < call.objects.Count(); ++r) {
            ObjectCodeIndex rec = call.objects.At(r);
            // Outside the main text a page break code goes through ProcessObjectFoundInArea like
            // other objects and ends no page.
            const bool isBreak = rec.m_code == c_object::kPageBreak && mainText;
            CPage* tablePage =
                mainText && rec.m_code == c_object::kTable && document->m_pages.GetPageCount() > 0
                    ? document->m_pages.GetIndexPage(document->m_pages.GetPageCount() - 1)
                    : nullptr;
            // Comparing the count before and after shows whether the placeholder really produced a
            // table, whose cells may then hold notes.
            const unsigned tablesBefore = tablePage ? tablePage->m_tables.GetTableCount() : 0;
            err = ProcessObjectFoundInArea(w, &rec, objects, cofif, gathered, areaType, &lastPage, document,
                                           options, pool, tableCounter, result, call.grid);
            // The notes marked in the table's cells are met where the table stands.
            if (err == 0 && tablePage != nullptr && tablePage->m_tables.GetTableCount() > tablesBefore) {
                // notesBefore has one entry per record in call.objects, as the scan adds to both
                // together, so `r` indexes both. If two notes were met before this table, its cell
                // notes go in from record 2.
                const long at = static_cast<size_t>(r) < notesBefore.size()
                                    ? notesBefore[static_cast<size_t>(r)]
                                    : call.notes.Count();
                // The table just made is the last one on the page.
                const CTable* made =
                    tablePage->m_tables.GetIndexTable(tablePage->m_tables.GetTableCount() - 1);
                if (made != nullptr)
                    err = AddCellNotes(objects, objectCount, static_cast<long>(rec.m_objectIndex), *made,
                                       document->m_pages.GetPageCount(), call.notes, at);
            }
            if (err != 0) {
                if (isBreak) {
                    // The page has taken the text and its lists.
                    styles.Forget();
                    paragraphs.Forget();
                } else {
                    gathered.DisposeTextHandle();
                }
                return fail(err);
            }
            if (isBreak) {
                // The page took the text gathered so far; a new page text begins.
                st.output = 0;
                // Forget comes before initializing because the page now owns these lists, and the
                // walk must start new ones without freeing them.
                styles.Forget();
                styles.InitializeStyleList(w);
                paragraphs.Forget();
                paragraphs.InitializeParagraphList(w);
                if (call.output != nullptr) {
                    long zero = 0;
                    // The handle is kept at zero size, and the next page's characters are written
                    // into it from the start.
                    w.SetHandleSize(call.output, &zero);
                }
                st.firstStyle = 0;
                pageBreak = true;
                gathered.InitializeText(w);  // a second break in this paragraph gives an empty text
                long count = document->m_pages.GetPageCount();
                // While pages go on, the newest one is still to be filled, so the finished one
                // stands before it: with three pages, page 2 is closed. After the last break no
                // new page waits, so page 3 itself is closed. GetIndexPage counts from 0, hence n
                // - 1.
                long n = lastPage ? count : count - 1;
                if (n >= 1) {
                    if (CPage* done = document->m_pages.GetIndexPage(static_cast<unsigned>(n - 1))) {
                        err = closePage(done, n);
                        if (err != 0) return fail(err);
                    }
                }
            }
            if (call.notes.Count() > 0 && lastPage && document != nullptr) {
                // The rest of the area is the notes' text, from where the walk stands.
                if (it.style != nullptr) it.style->get_nth_record(static_cast<unsigned>(st.styleCurrent + 1));
                // get_nth_record counts from 1 while the walk's indexes count from 0. Without the
                // + 1 the notes would begin one record too early.
                it.pointers->get_nth_record(static_cast<unsigned>(st.pointerCurrent + 1));
                err = document->ProcessFootnoteEndnoteData(text, it.style, it.paragraphs, it.pointers,
                                                           objects, call.notes.Handle(), unicode);
                if (err != 0) return fail(err);
                // Ends the outer loop after this paragraph, since the remaining pointers belong to
                // the notes' text and must not be walked as main text. Clearing the notes keeps a
                // later object in this paragraph from starting the notes again.
                pointersLeft = 0;
                call.notes.Clear();
            }
            // Moves on only after closePage and the notes have used the old start. Objects scanned
            // from here on are offset from the new page.
            if (pageBreak && isBreak) pageStart = st.position;
        }
        // Cleared together with notesBefore, so that their indexes keep matching in the next
        // paragraph.
        call.objects.Clear();
        notesBefore.clear();
        gathered.DisposeTextHandle();  // after a break this is a fresh, empty text
    }

    // The text of the area (or of the last page).
    CText final;
    final.InitializeText(w);
    if (call.output != nullptr && st.output > 0) {
        long size = st.output;
        // Trims the handle to the characters the walk counted. SetTextHandle does not take it
        // over: call.output still belongs to the call and is released at the end.
        w.SetHandleSize(call.output, &size);
        err = final.SetTextHandle(call.output);
        if (err != 0) return fail(err);
    }
    // From here on the lists belong to `final`, so disposing of its text disposes of them too.
    final.m_styles = styles;
    final.m_paragraphs = paragraphs;

    if (mainText && !lastPage) {
        long count = document->m_pages.GetPageCount();
        CPage* page = count > 0 ? document->m_pages.GetIndexPage(static_cast<unsigned>(count - 1)) : nullptr;
        // Without a page to receive it the text is dropped, which is not an error.
        if (page == nullptr) {
            final.DisposeText();
            local.DisposeAnnotationList();
            call.Release();
            return 0;
        }
        // The page's previous text is disposed of before its handles are overwritten.
        page->m_text.DisposeText();
        page->m_text = final;
        auto failLastPage = [&](long code) {
            // The page already owns the text, so only the annotations and the call's own data are
            // released.
            local.DisposeAnnotationList();
            call.Release();
            return code;
        };
        // Must come before closePage, which hands `local` to the page and starts an empty one.
        if (long e = anchor(count); e != 0) return failLastPage(e);
        if (long e = closePage(page, count); e != 0) return failLastPage(e);
        if (DropsPage(options, page)) {
            err = document->m_pages.RemoveLastPage();
            if (err != 0) {
                // The annotations went to the page in closePage, so only the call's data is left
                // to release.
                call.Release();
                return err;
            }
        }
    } else if (result != nullptr && (areaType == 0 || areaType == 1 || areaType == 3 || areaType == 4 ||
                                     areaType == 7 || areaType == 9)) {
        // The result takes the text and the annotations whatever the rest gives.
        auto handOver = [&](long code) {
            result->m_text.DisposeText();
            result->m_text = final;
            result->m_annotations.DisposeAnnotationList();
            result->m_annotations = local;
            // On success the release is left to the end of the function; an error returns straight
            // away and needs it here.
            if (code != 0) call.Release();
            return code;
        };
        // This branch never splits its text into pages, so the Unicode positions are added without
        // rebasing.
        if (long e = AddUnicodeRecords(final, unicode, unicodeCount); e != 0) return handOver(e);
        if (anchors != nullptr && HasUnconsumed(pool)) {
            // Takes the anchors that remain before the walk's final position.
            if (long e = MakeAnnotationList(w, areaType, static_cast<unsigned>(pageStart), anchors, local,
                                            pool, static_cast<unsigned>(st.position), consumed);
                e != 0)
                return handOver(e);
        }
        handOver(0);
    } else {
        // Reached by a main text whose last page has already been closed, by area types not listed
        // above, and when there is no `result` to fill.
        final.DisposeText();
        local.DisposeAnnotationList();
    }
    // Frees the pool, grid, output and record lists. What was handed to a page or to `result` is
    // not among them.
    call.Release();
    return 0;
}
