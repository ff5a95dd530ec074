// Document-level records and the frame's release code: every Create is
// undone by its Delete, the temporary-file list, and the text-edit records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/cofif.h"
#include "mac/mac.h"
#include "testkit/testkit.h"

namespace {

// Adds nothing to the leak check it inherits. Many expectations below look only at return codes,
// so a block that a Delete forgets shows up through the base class, not in the test body.
class Release : public testkit::LeakCheck {};

TEST_F(Release, PresentationStartsEmptyAndDeletesWhatItHolds) {
    c_presentation* p = c_presentation::Create(testkit::host::callback);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPageTransition(), nullptr);
    EXPECT_EQ(p->GetTransitionInfo(), nullptr);
    EXPECT_EQ(p->Delete(testkit::host::callback), 0);
    // Both parts are null here, so the single pointer disposal is the presentation's own block.
    EXPECT_EQ(testkit::host::calls(host_sel::kDisposePointer), 1);

    p = c_presentation::Create(testkit::host::callback);
    c_page_transition* pages = c_page_transition::Create(testkit::host::callback);
    // The object is wiped before the callback is set and init runs; wiping later would erase what
    // those two calls store.
    std::memset(static_cast<void*>(pages), 0, c_iterator_object::kObjectSize);
    pages->setinterfacecallback(testkit::host::callback);
    ASSERT_EQ(pages->init(c_page_transition::kRecordSize, 2), 0);
    // Records count from 1, so this selects the last of the two. SetPageTransition writes to the
    // selected record and GetPageTransition reads the same one back.
    pages->get_nth_record(2);
    pages->SetPageTransition(cofif_page_transition{4, 1});
    EXPECT_EQ(pages->GetPageTransition()->page, 4);
    // From here the presentation owns the page transitions: the test never deletes them itself and
    // relies on the Delete below to release them.
    p->SetPageTransition(pages);
    EXPECT_EQ(p->Delete(testkit::host::callback), 0);
}

// Without a callback the heap check fails before the host is asked: Delete
// answers 0 and the blocks are still freed (the fixture checks the count).
TEST_F(Release, DeleteWithoutACallbackAnswersZeroAndFrees) {
    c_presentation* p = c_presentation::Create(testkit::host::callback);
    ASSERT_NE(p, nullptr);
    c_page_transition* pages = c_page_transition::Create(testkit::host::callback);
    std::memset(static_cast<void*>(pages), 0, c_iterator_object::kObjectSize);
    pages->setinterfacecallback(testkit::host::callback);
    ASSERT_EQ(pages->init(c_page_transition::kRecordSize, 1), 0);
    p->SetPageTransition(pages);
    EXPECT_EQ(p->Delete(nullptr), 0);
    c_bookmark* b = c_bookmark::Create(testkit::host::callback);
    // This bookmark gets neither a callback nor records, so Delete(nullptr) has to cope with an
    // object that holds nothing but zeros.
    std::memset(static_cast<void*>(b), 0, c_iterator_object::kObjectSize);
    EXPECT_EQ(b->Delete(nullptr), 0);
}

TEST_F(Release, BookmarksFreeTheirNames) {
    c_bookmark* b = c_bookmark::Create(testkit::host::callback);
    ASSERT_NE(b, nullptr);
    std::memset(static_cast<void*>(b), 0, c_iterator_object::kObjectSize);
    b->setinterfacecallback(testkit::host::callback);
    ASSERT_EQ(b->init(c_bookmark::kRecordSize, 2), 0);
    for (unsigned i = 1; i <= 2; ++i) {
        b->get_nth_record(i);
        cofif_bookmark_data d{};
        d.number = i;
        // The name handle passes to the bookmark list with SetBookmark. The test keeps no copy, so
        // Delete must visit every record to free the names.
        d.name = NewHandle(6);
        b->SetBookmark(d);
    }
    // The loop left record 2 selected, so without this step the number read back would be 2. It
    // also means Delete starts with the selection away from the last record.
    b->get_nth_record(1);
    EXPECT_EQ(b->GetBookmark()->number, 1);
    EXPECT_EQ(b->Delete(testkit::host::callback), 0);
    EXPECT_EQ(testkit::host::calls(host_sel::kDisposeHandle), 3);  // two names, the records

    // Without a records handle only the block goes.
    b = c_bookmark::Create(testkit::host::callback);
    // Zeroing without calling init leaves the records handle nil, which is the case tested here.
    std::memset(static_cast<void*>(b), 0, c_iterator_object::kObjectSize);
    // Clears the three handle disposals counted above; otherwise the expected 0 and 1 would
    // include the first bookmark's release.
    testkit::host::reset();
    EXPECT_EQ(b->Delete(testkit::host::callback), 0);
    EXPECT_EQ(testkit::host::calls(host_sel::kDisposeHandle), 0);
    EXPECT_EQ(testkit::host::calls(host_sel::kDisposePointer), 1);
}

TEST_F(Release, TableOfContentsDeletesEveryPart) {
    c_table_of_contents* toc = c_table_of_contents::Create(testkit::host::callback);
    ASSERT_NE(toc, nullptr);
    toc->Init();
    toc->SetTextDocument(nullptr);
    EXPECT_EQ(toc->Delete(testkit::host::callback), 0);  // all null: only the block

    toc = c_table_of_contents::Create(testkit::host::callback);
    toc->Init();
    // NewPtrClear already returns zeroed memory, so no memset is needed as it is after Create. The
    // block must be a separate pointer allocation because the table of contents disposes of it on
    // its own.
    c_para* paras = reinterpret_cast<c_para*>(NewPtrClear(c_iterator_object::kObjectSize));
    paras->setinterfacecallback(testkit::host::callback);
    ASSERT_EQ(paras->init(c_para::kRecordSize, 1), 0);
    int** tabs = reinterpret_cast<int**>(NewHandle(8));
    // The tab handle now belongs to the paragraph styles and has to go with them when the table of
    // contents is deleted.
    paras->set_tabinfo(tabs);
    toc->SetParagraphStyles(paras);
    auto* td = reinterpret_cast<c_textdocument*>(NewPtrClear(c_textdocument::kSize));
    // This makes ownership two levels deep: the table of contents holds the text document, which
    // holds the print handle. Freeing only the document's block would leak the handle.
    td->setprintinfo(reinterpret_cast<THPrint>(NewHandle(tprint::kSize)));
    toc->SetTextDocument(td);
    EXPECT_EQ(toc->Delete(testkit::host::callback), 0);
}

TEST_F(Release, PrintInformationRecords) {
    c_print_info* info = c_print_info::Create(testkit::host::callback);
    ASSERT_NE(info, nullptr);
    info->Init();
    // Init and init differ by more than case: Init leaves the object without a records handle, and
    // init with a size and a count then allocates the records.
    EXPECT_TRUE(info->ishandlenil());
    info->setinterfacecallback(testkit::host::callback);
    ASSERT_EQ(info->init(c_print_info::kRecordSize, 1), 0);
    // The value 5 occurs once among the eight, so reading it back as last_page shows that the
    // fields kept their places.
    info->SetPrintInfo(cofif_print_info{1, 2, 3, 4, 792, 612, 1, 5});
    EXPECT_EQ(info->GetPrintInfo()->last_page, 5);
    EXPECT_EQ(info->Delete(testkit::host::callback), 0);
}

TEST_F(Release, TemporaryFileList) {
    // The document record is laid over a cleared block and no constructor runs, so its
    // temporary-file list starts out null.
    char** h = NewHandleClear(c_cofifdata::kSize);
    auto* doc = reinterpret_cast<c_cofifdata*>(*h);
    doc->set_call_back_function(testkit::host::callback);
    doc->DisposeTempFileRedData();  // no list: nothing
    EXPECT_EQ(testkit::host::calls(host_sel::kDisposeHandle), 0);

    FSRef folder, first, second;
    ASSERT_EQ(tvmac_PathMakeRefAny(tvmac_temp_folder(), &folder), noErr);
    ASSERT_EQ(tvmac_MakeChildRef(&folder, "frame-temp-1", &first), noErr);
    ASSERT_EQ(tvmac_MakeChildRef(&folder, "frame-temp-2", &second), noErr);
    // Removes files left by an earlier run, which would make the creation below fail. The results
    // are ignored because normally there is nothing to delete.
    FSDeleteObject(&first);
    FSDeleteObject(&second);
    ASSERT_EQ(tvmac_CreateFile(&folder, "frame-temp-1", &first), noErr);
    ASSERT_EQ(tvmac_CreateFile(&folder, "frame-temp-2", &second), noErr);

    ASSERT_EQ(doc->AppendFSRef(first), 0);
    EXPECT_EQ(GetHandleSize(doc->get_temp_file_list()), 80);
    ASSERT_EQ(doc->AppendFSRef(second), 0);
    // Fetched only after the second append, since growing the list may move its contents. Each
    // entry is a whole 80-byte FSRef, so two take 160 bytes and the second starts at offset 80.
    char** list = doc->get_temp_file_list();
    ASSERT_EQ(GetHandleSize(list), 160);
    EXPECT_EQ(std::memcmp(*list, &first, 80), 0);
    EXPECT_EQ(std::memcmp(*list + 80, &second, 80), 0);

    doc->DisposeTempFileRedData();
    EXPECT_EQ(doc->get_temp_file_list(), nullptr);
    FSRef probe;
    Boolean dir = 0;
    char path[1024];
    // The path can still be built from the reference after the file is gone; turning that path
    // back into a reference is what must fail.
    ASSERT_EQ(FSRefMakePath(&first, reinterpret_cast<UInt8*>(path), sizeof path), noErr);
    EXPECT_NE(FSPathMakeRef(reinterpret_cast<UInt8*>(path), &probe, &dir), noErr);  // deleted

    // A new list starts afresh.
    ASSERT_EQ(doc->AppendFSRef(second), 0);
    // The size is 80 and not 240, so the two earlier entries were dropped with the old list. The
    // append only records the reference and does not need the file to exist.
    EXPECT_EQ(GetHandleSize(doc->get_temp_file_list()), 80);
    doc->DisposeTempFileRedData();
    DisposeHandle(h);
}

// A text-edit record with one run, one table item, one plain item and one
// item of an unknown kind, which stays.
TEST_F(Release, EditRecordsAndTheirTables) {
    using namespace tedit_layout;
    // Builds a record owning every kind of part the release code walks. Counting the record itself
    // it makes 17 handles: 6 for the record and its plain handles, 2 for runs, 4 for the table, 2
    // for the item block and plain item, and 3 for the chain. The caller keeps ownership of
    // unknown_item.
    auto make_edit = [](char** unknown_item) {
        char** rec = NewHandleClear(kSize);
        for (size_t off : {8, 24, 32, 48, 80}) tv::store_ptr(*rec + off, NewHandle(4));
        char** runs = NewHandleClear(kRunEntrySize);
        tv::store_ptr(*runs + kRunHandleOff, NewHandle(4));
        tv::store_ptr(*rec + kRunsOff, runs);
        tv::store_le<int32_t>(*rec + kRunCountOff, 1);

        char** table = NewHandleClear(kTableSize);
        tv::store_ptr(*table + 16, NewHandle(4));
        tv::store_ptr(*table + 24, NewHandle(4));
        // With null handles and zero counts throughout, this nested record ends the recursion from
        // record to item to table to record.
        tv::store_ptr(*table + kTableEditOff, NewHandleClear(kSize));  // an empty edit record

        char** items = NewHandleClear(3 * kItemEntrySize);
        tv::store_ptr(*items + 0, table);
        // The kind decides how an item's handle is released: 2 means a table whose contents must
        // be walked first, while 16 below is a plain handle that is simply disposed of.
        tv::store_le<int16_t>(*items + kItemKindOff, 2);
        tv::store_ptr(*items + kItemEntrySize, NewHandle(4));
        tv::store_le<int16_t>(*items + kItemEntrySize + kItemKindOff, 16);
        tv::store_ptr(*items + 2 * kItemEntrySize, unknown_item);
        tv::store_le<int16_t>(*items + 2 * kItemEntrySize + kItemKindOff, 8);
        tv::store_ptr(*rec + kItemsOff, items);
        tv::store_le<int32_t>(*rec + kItemCountOff, 3);

        // Three handles linked through offsets 8 and 4. Each link is stored inside the block
        // before it, so the next handle must be read before the outer block is freed.
        char** chain = NewHandleClear(16);
        char** inner = NewHandleClear(12);
        tv::store_ptr(*inner + 4, NewHandle(4));
        tv::store_ptr(*chain + 8, inner);
        tv::store_ptr(*rec + kChainOff, chain);
        return rec;
    };

    char** unknown = NewHandle(4);
    char** rec = make_edit(unknown);
    auto* edit = reinterpret_cast<tedit_rec*>(rec);
    dispose_edit_record_of_kiv(testkit::host::callback, reinterpret_cast<tedit_rec**>(rec));
    (void)edit;
    EXPECT_TRUE(IsHandleValid(unknown));  // kind 8 is neither released nor an error
    DisposeHandle(unknown);

    // The filter record's edit-records block: records at 0..32 and a
    // further handle at 70; the block itself stays.
    char** block = NewHandleClear(kEditRecordsSize);
    char** spare = NewHandle(4);
    // Only the slots at 0 and 16 are filled; the cleared slot at 32 checks that an empty one is
    // skipped.
    tv::store_ptr(*block + 0, make_edit(spare));
    tv::store_ptr(*block + 16, NewHandleClear(kSize));
    tv::store_ptr(*block + kEditRecordsFurtherOff, NewHandle(4));
    filter_api_interface_io_rec filter{};
    filter.callback = testkit::host::callback;
    dispose_all_edit_recs(&filter);  // none: nothing
    filter.edit_records = block;
    dispose_all_edit_recs(&filter);
    EXPECT_TRUE(IsHandleValid(block));
    DisposeHandle(spare);
    DisposeHandle(block);

    // A null record must be accepted. The function returns nothing, so simply getting past the
    // call is the test.
    dispose_edit_record_of_kiv(testkit::host::callback, nullptr);
}

// A table item whose table leads back to the record holding it, and a table
// that holds itself: each block is released once and the walk ends.
TEST_F(Release, CyclicEditRecordsAreReleasedOnce) {
    using namespace tedit_layout;
    // Gives a record a single item of kind 2 pointing at the table, the link that closes each
    // cycle below.
    auto table_item = [](char** rec, char** table) {
        char** items = NewHandleClear(kItemEntrySize);
        tv::store_ptr(*items + kItemHandleOff, table);
        tv::store_le<int16_t>(*items + kItemKindOff, 2);
        tv::store_ptr(*rec + kItemsOff, items);
        tv::store_le<int32_t>(*rec + kItemCountOff, 1);
    };
    char** rec = NewHandleClear(kSize);
    char** table = NewHandleClear(kTableSize);
    tv::store_ptr(*table + 16, NewHandle(4));
    tv::store_ptr(*table + kTableEditOff, rec);
    table_item(rec, table);
    // The walk enters at the record and goes through its item to the table, whose edit handle is
    // the same record again. Without noticing that, it would recurse forever or free the record
    // twice.
    dispose_edit_record_of_kiv(testkit::host::callback, reinterpret_cast<tedit_rec**>(rec));
    EXPECT_FALSE(IsHandleValid(rec));
    EXPECT_FALSE(IsHandleValid(table));

    char** self = NewHandleClear(kTableSize);
    char** inner = NewHandleClear(kSize);
    tv::store_ptr(*self + kTableEditOff, inner);
    table_item(inner, self);
    // The same kind of loop entered from the table side, so the starting table itself has to be
    // remembered as already visited. The inner record is left to the fixture's leak check.
    EXPECT_EQ(dispose_table_handle(reinterpret_cast<table_record**>(self), testkit::host::callback), 0);
    EXPECT_FALSE(IsHandleValid(self));
}

// Tables nested far deeper than any document's: the walk stops at a bounded
// depth instead of exhausting the stack; what lies deeper stays for the
// caller.
TEST_F(Release, DeeplyNestedTablesDoNotExhaustTheStack) {
    using namespace tedit_layout;
    constexpr int kLevels = 200000;
    // Keeps all 600001 handles, one outer record plus three per level, because the links to the
    // deeper ones are lost once the upper levels are freed.
    std::vector<char**> made;
    char** outer = NewHandleClear(kSize);
    made.push_back(outer);
    char** rec = outer;
    for (int i = 0; i < kLevels; ++i) {
        char** table = NewHandleClear(kTableSize);
        char** items = NewHandleClear(kItemEntrySize);
        char** next = NewHandleClear(kSize);
        tv::store_ptr(*items + kItemHandleOff, table);
        tv::store_le<int16_t>(*items + kItemKindOff, 2);
        tv::store_ptr(*rec + kItemsOff, items);
        tv::store_le<int32_t>(*rec + kItemCountOff, 1);
        tv::store_ptr(*table + kTableEditOff, next);
        made.insert(made.end(), {table, items, next});
        rec = next;
    }
    dispose_edit_record_of_kiv(testkit::host::callback, reinterpret_cast<tedit_rec**>(outer));
    EXPECT_FALSE(IsHandleValid(outer));
    // After the loop rec is the innermost record, so the outermost has been released while the
    // deepest was never reached.
    EXPECT_TRUE(IsHandleValid(rec));
    // The upper levels are already gone, so validity is tested first to avoid disposing of a
    // handle twice.
    for (char** h : made)
        if (IsHandleValid(h)) DisposeHandle(h);
}

TEST_F(Release, EditRecordCountsBeyondTheirBlocksStop) {
    using namespace tedit_layout;
    char** rec = NewHandleClear(kSize);
    tv::store_ptr(*rec + kRunsOff, NewHandleClear(kRunEntrySize));
    // The block holds one run entry but the count claims a million, and the items below claim 500
    // with one present. The walk must be limited by the block's real size or it would read past
    // its end.
    tv::store_le<int32_t>(*rec + kRunCountOff, 1000000);
    tv::store_ptr(*rec + kItemsOff, NewHandleClear(kItemEntrySize));
    tv::store_le<int32_t>(*rec + kItemCountOff, 500);
    dispose_edit_record_of_kiv(testkit::host::callback, reinterpret_cast<tedit_rec**>(rec));
}

}  // namespace
