/*
 * Checks the records that hang on a text or a page: tabs, styles, paragraphs, Unicode entries,
 * page bounds, print ranges, bookmarks and transitions. The tests make their blocks through a host
 * that can refuse allocations, hand them to the record under test and then dispose of it. The
 * fixture compares the number of live blocks before and after, so each test also proves who owns
 * what: a block freed by nobody shows up as a difference.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "officemodel/CBookmark.h"
#include "officemodel/CPageSetup.h"
#include "officemodel/CText.h"
#include "testkit/testkit.h"

namespace {
class TextRecordsTest : public ::testing::Test {
  protected:
    void SetUp() override { start_ = testkit::live_blocks(); }
    // Refusals are switched off first, so that a test that ended early on a failed ASSERT does not
    // pass them on to the next one.
    void TearDown() override {
        testkit::host::reset();
        EXPECT_EQ(testkit::live_blocks(), start_);
    }
    char** MakeHandle(const void* bytes, long size) {
        char** h = nullptr;
        EXPECT_EQ(w_.NewHandle(&h, size), 0);
        if (size > 0) std::memcpy(*h, bytes, static_cast<size_t>(size));
        return h;
    }
    CWrapper w_{testkit::host::callback};
    long start_ = 0;
};

TEST_F(TextRecordsTest, TabValuesSplitIntoPositionAlignmentAndLeader) {
    // The upper 16 bits hold the signed position, the lowest four bits the alignment and the next
    // four the leader: 0x21 gives alignment 1 and leader 2. The negative position is multiplied,
    // because shifting a negative value left was undefined before C++20.
    int32_t values[] = {(72 << 16) | 0x21, (-5 * 65536) | 0x06};
    char** tabs = MakeHandle(values, sizeof values);
    CParagraph p;
    p.InitializeParagraph(w_);
    p.m_numTabs = 2;
    ASSERT_EQ(p.ProcessTabInformation(reinterpret_cast<int**>(tabs)), 0);
    struct Expect {
        float position;
        uint16_t alignment, leader;
    } expect[] = {{72, 1, 2}, {-5, 6, 0}};
    for (long i = 0; i < 2; ++i) {
        TabInformation* t = p.GetIndexTabInformation(i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->m_position, expect[i].position);
        EXPECT_EQ(t->m_alignment, expect[i].alignment);
        EXPECT_EQ(t->m_leader, expect[i].leader);
    }
    EXPECT_EQ(p.GetIndexTabInformation(2), nullptr);
    EXPECT_EQ(p.DisposeParagraph(), 0);
    w_.DisposeHandle(&tabs);
}

TEST_F(TextRecordsTest, TabCountBeyondTheCofifBlockReadsNoFurther) {
    int32_t values[] = {(10 << 16) | 7};
    char** tabs = MakeHandle(values, sizeof values);
    CParagraph p;
    p.InitializeParagraph(w_);
    // Three tabs are announced but the block holds one value. The reading must stop at the end of
    // the block, and the entries without a value stay zero.
    p.m_numTabs = 3;
    ASSERT_EQ(p.ProcessTabInformation(reinterpret_cast<int**>(tabs)), 0);
    EXPECT_EQ(p.GetIndexTabInformation(0)->m_position, 10);
    EXPECT_EQ(p.GetIndexTabInformation(1)->m_position, 0);
    EXPECT_EQ(p.DisposeParagraph(), 0);
    w_.DisposeHandle(&tabs);
}

TEST_F(TextRecordsTest, DisposeTextFreesEveryBlockItOwns) {
    CText text;
    text.InitializeText(w_);
    char** chars = MakeHandle("hello", 5);
    ASSERT_EQ(text.SetTextHandle(chars), 0);
    // Every handle or pointer passed in is freed by the test right away, so the text and the
    // paragraph must have made copies. The paragraph itself is not disposed of: once added, its
    // tabs and border belong to the list.
    w_.DisposeHandle(&chars);
    CStyle s;
    s.InitializeStyle();
    ASSERT_EQ(text.m_styles.AddStyleToList(&s), 0);
    CParagraph p;
    p.InitializeParagraph(w_);
    int32_t tab = 1 << 16;
    char** tabs = MakeHandle(&tab, 4);
    p.m_numTabs = 1;
    ASSERT_EQ(p.ProcessTabInformation(reinterpret_cast<int**>(tabs)), 0);
    w_.DisposeHandle(&tabs);
    char* border = nullptr;
    ASSERT_EQ(w_.NewPointer(&border, 8), 0);
    ASSERT_EQ(p.SetBorderInfo(border), 0);
    w_.DisposePointer(border);
    ASSERT_EQ(text.m_paragraphs.AddParagraphToList(&p), 0);
    UnicodeEntry u{3, {0x20, 0xAC}, {0, 0}};
    ASSERT_EQ(text.AddUnicodeSymbol(&u), 0);
    EXPECT_EQ(text.GetTextLength(), 5);
    EXPECT_EQ(text.DisposeText(), 0);
    EXPECT_TRUE(text.IsNil());
    EXPECT_TRUE(text.m_styles.IsNil());
    EXPECT_TRUE(text.m_paragraphs.IsNil());
    EXPECT_EQ(text.m_unicodeCount, 0);
}

TEST_F(TextRecordsTest, UnicodeLookupFindsTheFirstEntryAndNullHandleChangesNothing) {
    CText text;
    text.InitializeText(w_);
    // Two entries share position 4, and the lookup must return the earlier one, 'a'. A null handle
    // counts as success and keeps the three entries; it does not clear them.
    UnicodeEntry entries[] = {{4, {0, 'a'}, {0, 0}}, {4, {0, 'b'}, {0, 0}}, {9, {0, 'c'}, {0, 0}}};
    char** h = MakeHandle(entries, sizeof entries);
    ASSERT_EQ(text.SetUnicodeHandle(h), 0);
    w_.DisposeHandle(&h);
    EXPECT_EQ(text.m_unicodeCount, 3);
    ASSERT_NE(text.GetUnicodeChar(4), nullptr);
    EXPECT_EQ(text.GetUnicodeChar(4)->m_unit[1], 'a');
    EXPECT_EQ(text.GetUnicodeChar(5), nullptr);
    EXPECT_EQ(text.SetUnicodeHandle(nullptr), 0);
    EXPECT_EQ(text.m_unicodeCount, 3);
    EXPECT_EQ(text.DisposeText(), 0);
}

// A host refusal leaves the text's own Unicode entries in place, so that its
// disposal still frees them (the fixture counts the blocks).
TEST_F(TextRecordsTest, RefusedUnicodeCopyKeepsTheEntriesHeld) {
    CText text;
    text.InitializeText(w_);
    UnicodeEntry u{3, {0x20, 0xAC}, {0, 0}};
    ASSERT_EQ(text.AddUnicodeSymbol(&u), 0);
    char** h = MakeHandle(&u, sizeof u);
    // The budget is set only after MakeHandle, whose allocation has to succeed, so that the
    // refusal hits the copy.
    testkit::host::fail_after(0);
    EXPECT_EQ(text.SetUnicodeHandle(h), testkit::kAllocationRefused);
    testkit::host::reset();
    EXPECT_EQ(text.m_unicodeCount, 1);
    EXPECT_NE(text.GetUnicodeChar(3), nullptr);
    w_.DisposeHandle(&h);
    EXPECT_EQ(text.DisposeText(), 0);
}

TEST_F(TextRecordsTest, PageBoundsAreBigEndianAndPrintInfoTakesTheLastCoveringRecord) {
    CPageSetup setup;
    // The order is top, left, bottom, right, two bytes each with the high byte first: 0x0318 is
    // 792 and 0x0264 is 612.
    const unsigned char bounds[8] = {0x00, 0x00, 0x00, 0x00, 0x03, 0x18, 0x02, 0x64};
    setup.SetPageBounds(bounds);
    EXPECT_EQ(setup.m_bottom, 792);
    EXPECT_EQ(setup.m_right, 612);
    EXPECT_EQ(setup.m_width, 612.0f);
    EXPECT_EQ(setup.m_height, 792.0f);

    PrintInformation recs[2] = {};
    recs[0].m_firstPage = 1, recs[0].m_lastPage = 5, recs[0].m_pageWidth = 1;
    recs[1].m_firstPage = 3, recs[1].m_lastPage = 4, recs[1].m_pageWidth = 2;
    setup.m_printInfo = reinterpret_cast<PrintInformation**>(MakeHandle(recs, sizeof recs));
    setup.m_printInfoCount = 2;
    // Page 4 lies in both ranges and takes the later record, page 5 only in the first. Pages 0 and
    // 6 lie in neither, so the result is null, shown here as width 0.
    struct Case {
        long page;
        float width;
    } cases[] = {{4, 2}, {5, 1}, {1, 1}, {6, 0}, {0, 0}};
    for (const Case& c : cases) {
        PrintInformation* p = setup.GetPrintInfo(c.page);
        EXPECT_EQ(p ? p->m_pageWidth : 0.0f, c.width) << "page " << c.page;
    }
    EXPECT_EQ(setup.Dispose(w_), 0);
    EXPECT_EQ(setup.m_printInfo, nullptr);
}

TEST_F(TextRecordsTest, BookmarkListFreesNamesAndEmpties) {
    CBookmarkList list;
    list.InitializeBookmarkList(w_);
    CBookmark b;
    b.Init();
    // The name is a host block that the test never frees; disposing of the list has to do it.
    ASSERT_EQ(w_.NewPointer(&b.m_name, 4), 0);
    ASSERT_EQ(list.AddBookmarkToList(&b), 0);
    EXPECT_EQ(list.DisposeBookmarkList(), 0);
    EXPECT_EQ(list.GetBookmarkCount(), 0u);
    EXPECT_EQ(list.GetIndexBookmark(0), nullptr);
}

TEST_F(TextRecordsTest, PageTransitionBlockIsZeroedAndFreed) {
    CPageTransition* t = CPageTransition::Create(w_);
    ASSERT_NE(t, nullptr);
    for (uint32_t v : t->m_values) EXPECT_EQ(v, 0u);
    EXPECT_EQ(t->Delete(), 0);
}
}  // namespace
