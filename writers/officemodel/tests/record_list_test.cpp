/*
 * Exercises a handle-backed record list and its callback wrapper against the test host. The
 * fixture notes the live block count, and after the test frees the list and compares the count, so
 * a leaked block fails the test that made it. Tests fill the list through Add, change it, and
 * compare the order that Values reads back. Errors come back as a long, where 0 is success and
 * 8192 is what a refused or null block gives.
 */
#include <gtest/gtest.h>

#include "officemodel/RecordList.h"
#include "testkit/testkit.h"

namespace {
struct Rec {
    uint32_t a;
    uint16_t b;
};

class RecordListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ = testkit::live_blocks();
        list_.Initialize(CWrapper(testkit::host::callback));
    }
    void TearDown() override {
        // The host is reset before the list goes, so a refusal that a test left armed does not
        // outlast it.
        testkit::host::reset();
        list_.FreeHandle();
        EXPECT_EQ(testkit::live_blocks(), start_);
    }
    long Add(uint32_t a) {
        Rec r{a, static_cast<uint16_t>(a)};
        return list_.Append(&r);
    }
    std::vector<uint32_t> Values() {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < list_.Count(); ++i) v.push_back(list_.At(i)->a);
        return v;
    }
    long start_ = 0;
    TRecordList<Rec> list_;
};

TEST_F(RecordListTest, HandleHoldsExactlyCountRecords) {
    CWrapper w(testkit::host::callback);
    for (uint32_t i = 1; i <= 5; ++i) {
        ASSERT_EQ(Add(i), 0);
        EXPECT_EQ(w.GetHandleSize(reinterpret_cast<char**>(list_.Handle())),
                  static_cast<long>(i * sizeof(Rec)));
    }
    EXPECT_EQ(Values(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(list_.At(5), nullptr);
}

TEST_F(RecordListTest, InsertAtMovesOrAppends) {
    struct Case {
        // With three records, position 3 is the end and 7 lies past it; both append instead of
        // failing.
        uint32_t position;
        std::vector<uint32_t> expected;
    } cases[] = {{0, {9, 1, 2, 3}}, {1, {1, 9, 2, 3}}, {3, {1, 2, 3, 9}}, {7, {1, 2, 3, 9}}};
    for (const Case& c : cases) {
        list_.FreeHandle();
        for (uint32_t i = 1; i <= 3; ++i) ASSERT_EQ(Add(i), 0);
        Rec r{9, 9};
        ASSERT_EQ(list_.InsertAt(&r, c.position), 0);
        EXPECT_EQ(Values(), c.expected) << "position " << c.position;
    }
}

TEST_F(RecordListTest, FailedGrowthLeavesListUnchanged) {
    ASSERT_EQ(Add(1), 0);
    ASSERT_EQ(Add(2), 0);
    // With no allocation allowed, the third Append is refused and the two records already held
    // must survive.
    testkit::host::fail_after(0);
    EXPECT_EQ(Add(3), 8192);
    testkit::host::reset();
    EXPECT_EQ(Values(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(RecordListTest, AdoptCountsWholeRecordsAndIgnoresNull) {
    CWrapper w(testkit::host::callback);
    char** h = nullptr;
    // One and a half records: 8 + 4 = 12 bytes, which count as one whole record.
    ASSERT_EQ(w.NewHandle(&h, sizeof(Rec) + sizeof(Rec) / 2), 0);
    list_.Adopt(nullptr);
    EXPECT_TRUE(list_.IsNil());
    list_.Adopt(reinterpret_cast<Rec**>(h));
    EXPECT_EQ(list_.Count(), 1u);
}

TEST_F(RecordListTest, DisposeIsRepeatableAndRemoveLastShrinks) {
    EXPECT_EQ(list_.FreeHandle(), 0);
    EXPECT_TRUE(list_.IsNil());
    for (uint32_t i = 1; i <= 3; ++i) ASSERT_EQ(Add(i), 0);
    ASSERT_EQ(list_.RemoveLast(), 0);
    EXPECT_EQ(Values(), (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(list_.RemoveLast(), 0);
    ASSERT_EQ(list_.RemoveLast(), 0);
    // Removing the last remaining record also gives up the handle, so the list is nil and not
    // merely empty.
    EXPECT_TRUE(list_.IsNil());
    EXPECT_EQ(list_.Count(), 0u);
    EXPECT_EQ(list_.FreeHandle(), 0);
}

TEST_F(RecordListTest, RemoveFromKeepsTheRecordsBefore) {
    CWrapper w(testkit::host::callback);
    struct Case {
        uint32_t first;
        std::vector<uint32_t> expected;
    } cases[] = {{4, {1, 2, 3}}, {3, {1, 2, 3}}, {1, {1}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        list_.FreeHandle();
        for (uint32_t i = 1; i <= 3; ++i) ASSERT_EQ(Add(i), 0);
        ASSERT_EQ(list_.RemoveFrom(c.first), 0);
        EXPECT_EQ(Values(), c.expected);
        if (c.expected.empty())
            EXPECT_TRUE(list_.IsNil());
        else
            EXPECT_EQ(w.GetHandleSize(reinterpret_cast<char**>(list_.Handle())),
                      static_cast<long>(c.expected.size() * sizeof(Rec)));
    }
}

TEST(CWrapperTest, RefusesNullBlocksWithoutAskingHost) {
    CWrapper w(testkit::host::callback);
    long size = 4;
    EXPECT_EQ(w.SetHandleSize(nullptr, &size), 8192);
    EXPECT_EQ(w.GetHandleSize(nullptr), 0);
    char** h = nullptr;
    EXPECT_EQ(w.DisposeHandle(&h), 0);
    // A wrapper without a callback has no host to ask and answers the same error.
    EXPECT_EQ(CWrapper().NewHandle(&h, 4), 8192);
    CWrapper copy = w;
    // Disposing a copy clears the copy's callback and leaves the original usable.
    copy.DisposeWrapper();
    EXPECT_EQ(copy.GetCallback(), nullptr);
    EXPECT_EQ(w.GetCallback(), &testkit::host::callback);
}
}  // namespace
