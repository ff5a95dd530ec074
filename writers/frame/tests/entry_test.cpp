// The plug-in entry: which calls write, how the filter record is built, and
// what the document holds during and after the write.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/cofif.h"
#include "mac/mac.h"
#include "testkit/testkit.h"

namespace {
// Holds what the last call to write_filter saw. Entry::SetUp resets it before each Entry test, and
// a test sets answer beforehand to choose what the writer returns. The tests read it after
// plugin_main has come back, so it must live outside the call.
struct Seen {
    int calls = 0;
    filter_api_interface_io_rec filter{};
    host_sel::callback_t callback = nullptr;
    void* filter_pointer = nullptr;
    long answer = 0;
} g_seen;
}  // namespace

// This test's writer: remembers what the frame gave it.
long c_cofifdata::write_filter() {
    ++g_seen.calls;
    // The record is copied by value because the frame's own record has ended by the time the tests
    // look at its fields. The address kept in filter_pointer is only good for comparison.
    g_seen.filter = *get_filter_record();
    g_seen.callback = get_call_back_function();
    g_seen.filter_pointer = get_filter_record();
    return g_seen.answer;
}

namespace {

class Entry : public ::testing::Test {
  protected:
    void SetUp() override {
        g_seen = Seen{};
        testkit::host::reset();
        doc_ = NewHandleClear(c_cofifdata::kSize);
        std::memset(host_block_, 0, sizeof host_block_);
        // Eight bytes are stored at 84 to 91. The low half 0x57574244 lands first, at 84 to 87,
        // and the filter's filter_id must be that half alone. The high half is filled so that
        // reading too many bytes would show.
        tv::store_le<uint64_t>(host_block_ + 84, 0x1122334457574244ull);  // id 'WWBD' in the low half
        param_ = plugin_param_block{};
        param_.output_fork = static_cast<int16_t>(0xFFFF);
        param_.res_file = 0x2A;
        param_.value0 = 11;
        param_.value4 = 0x74787477;
        // This needs more than 32 bits, so the expected value44 of 5 shows that only the low half
        // is passed on.
        param_.value22 = 0x100000005;
        param_.kind = plugin_cmd::kKindCofif;
        param_.document = doc_;
        param_.sub_command = 2;
        param_.output_ref = &ref_;
        param_.value86 = 86;
        param_.options = options_;
        std::memcpy(param_.bytes8, "ABCDEFGH", 8);
        std::memcpy(param_.bytes54, "abcdefgh", 8);
        rec_ = plug_in_api_interface_io_rec{};
        rec_.callback = testkit::host::callback;
        rec_.host_block = host_block_;
        rec_.command = plugin_cmd::kWrite;
        rec_.param_block = &param_;
        rec_.host_value_a = 0xA;
        rec_.host_value_b = 0xB;
    }
    void TearDown() override { DisposeHandle(doc_); }

    char** doc_ = nullptr;
    unsigned char host_block_[96];
    unsigned char options_[236] = {};
    FSRef ref_{};
    plugin_param_block param_;
    plug_in_api_interface_io_rec rec_;
};

// A write needs both command 119 and kind 16. The sub-command does not decide it, as 2 and 7 both
// write. The refused calls also answer 0, so only the count of writer calls tells the two outcomes
// apart.
TEST_F(Entry, OnlyAWriteOfACofifDocumentReachesTheWriter) {
    struct Case {
        int64_t command, sub, kind;
        bool writes;
    } cases[] = {
        {119, 2, 16, true},  {119, 7, 16, true},  {119, 2, 1, false},  {118, 1, 16, false},
        {118, 5, 16, false}, {120, 3, 16, false}, {120, 0, 16, false}, {121, 2, 16, false},
    };
    for (const Case& c : cases) {
        // The count is cleared for each row because SetUp runs once for the whole table.
        g_seen.calls = 0;
        rec_.command = c.command;
        param_.sub_command = c.sub;
        param_.kind = c.kind;
        EXPECT_EQ(plugin_main(&rec_), 0) << c.command << "/" << c.sub << "/" << c.kind;
        EXPECT_EQ(g_seen.calls, c.writes ? 1 : 0) << c.command << "/" << c.sub << "/" << c.kind;
    }
    // A refused write leaves the document untouched.
    rec_.command = 119;
    param_.kind = 1;
    // The rows above that did write have left the callback and a record pointer in the document.
    // It is zeroed first so that a change made by the refused call can be seen.
    std::memset(*doc_, 0, c_cofifdata::kSize);
    plugin_main(&rec_);
    unsigned char zero[c_cofifdata::kSize] = {};
    EXPECT_EQ(std::memcmp(*doc_, zero, sizeof zero), 0);
}

TEST_F(Entry, FilterRecordCarriesTheParameterFields) {
    ASSERT_EQ(plugin_main(&rec_), 0);
    const filter_api_interface_io_rec& f = g_seen.filter;
    // The unary plus makes a temporary value, so EXPECT_EQ, which takes its arguments by
    // reference, does not bind directly to a field of the record.
    EXPECT_EQ(+f.callback, testkit::host::callback);
    EXPECT_EQ(+f.host_value_b, 0xB);
    EXPECT_EQ(+f.host_value_a, 0xA);
    EXPECT_EQ(+f.filter_id, 0x57574244);
    EXPECT_EQ(+f.res_file, 0x2A);
    EXPECT_EQ(+f.output_fork, -1);  // 0xFFFF widened with its sign
    EXPECT_EQ(+f.value44, 5);
    EXPECT_EQ(+f.value48, 11);
    EXPECT_EQ(std::memcmp(f.bytes52, "abcdefgh", 8), 0);
    EXPECT_EQ(+f.document, doc_);
    EXPECT_EQ(+f.value68, 0x74787477);
    EXPECT_EQ(+f.scratch80, 0);
    EXPECT_EQ(std::memcmp(f.bytes88, "ABCDEFGH", 8), 0);
    // Sub-command 2 from SetUp gives mode 2; ModeFollowsTheSubCommand covers other values, which
    // give 4.
    EXPECT_EQ(+f.mode, 2);
    EXPECT_EQ(+f.output_ref, &ref_);
    EXPECT_EQ(+f.value120, 86);
    EXPECT_EQ(+f.options, options_);
    EXPECT_EQ(+f.edit_records, nullptr);
    EXPECT_EQ(g_seen.callback, testkit::host::callback);
    // The document is locked through the host and stays locked.
    EXPECT_EQ(testkit::host::calls(host_sel::kLockHandle), 1);
    EXPECT_EQ(testkit::host::calls(host_sel::kUnlockHandle), 0);
    // After the write the document holds the callback and the pointer to
    // the ended filter record.
    auto* doc = reinterpret_cast<c_cofifdata*>(*doc_);
    EXPECT_EQ(doc->get_call_back_function(), testkit::host::callback);
    EXPECT_EQ(static_cast<void*>(doc->get_filter_record()), g_seen.filter_pointer);
    // The plug-in leaves the handle locked, so the test undoes the lock itself before TearDown
    // disposes of it.
    HUnlock(doc_);
}

TEST_F(Entry, ModeFollowsTheSubCommand) {
    for (int64_t sub : {1, 3, 0, 9}) {
        param_.sub_command = sub;
        ASSERT_EQ(plugin_main(&rec_), 0);
        EXPECT_EQ(+g_seen.filter.mode, 4) << sub;
    }
    HUnlock(doc_);
}

// 65543 is 65536 + 7, so a result narrowed to 16 bits anywhere on the way would come back as 7 and
// fail. The negative value checks that the sign survives.
TEST_F(Entry, WriterResultReachesTheEngineUnchanged) {
    for (long answer : {0L, -43L, 65543L}) {
        g_seen.answer = answer;
        EXPECT_EQ(plugin_main(&rec_), answer);
    }
    HUnlock(doc_);
}

// Three kinds of bad document answer kBadBlock before the writer is called: null, an address that
// is readable but is no handle, and a live handle of 16 bytes, too small for the document root.
TEST_F(Entry, MissingDocumentIsRefused) {
    struct Case {
        const char* what;
        void* document;
    } cases[] = {{"null", nullptr}, {"not a live handle", reinterpret_cast<void*>(&rec_)}};
    for (const Case& c : cases) {
        param_.document = c.document;
        EXPECT_EQ(plugin_main(&rec_), tv_err::kBadBlock) << c.what;
    }
    char** small = NewHandleClear(16);
    param_.document = small;
    EXPECT_EQ(plugin_main(&rec_), tv_err::kBadBlock);
    DisposeHandle(small);
    EXPECT_EQ(g_seen.calls, 0);
    // Null records are answered, not followed.
    EXPECT_EQ(plugin_main(nullptr), 0);
    // A null parameter block answers 0, like a null record, and not kBadBlock: that code is kept
    // for a bad document.
    rec_.param_block = nullptr;
    EXPECT_EQ(plugin_main(&rec_), 0);
}

TEST(EntryHooks, DoNothing) {
    EXPECT_EQ(set_filter_callback_wrapper(nullptr), 0);
    EXPECT_EQ(reset_filter_callback_wrapper(nullptr), 0);
    EXPECT_EQ(generic_wrapper_for_filter_callback(1, nullptr, nullptr), 0);
}

}  // namespace
