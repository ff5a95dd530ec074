// The kit's own switches: what the other tests rely on.
#include "testkit/testkit.h"

#include <gtest/gtest.h>

#include "frame/host_selectors.h"

namespace {

// Asks for 8 bytes through the kit's callback rather than the host directly, so the limits and
// counts under test apply.
long new_handle(char*** h) {
    long size = 8;
    return testkit::host::callback(host_sel::kNewHandle, h, &size);
}

// Skipping null lets callers pass the handle of a refused allocation without checking it first.
void dispose(char** h) {
    if (h) testkit::host::callback(host_sel::kDisposeHandle, &h, nullptr);
}

// The base class resets the switches around each test and compares live blocks, so a test must
// dispose of every handle it got.
class HostTest : public testkit::LeakCheck {};

TEST_F(HostTest, BudgetFailsEveryAllocationAfterIt) {
    // The first request spends the budget of 1; the next two find it at 0.
    testkit::host::fail_after(1);
    char** a = nullptr;
    char** b = nullptr;
    char** c = nullptr;
    EXPECT_EQ(new_handle(&a), 0);
    EXPECT_EQ(new_handle(&b), testkit::kAllocationRefused);
    EXPECT_EQ(new_handle(&c), testkit::kAllocationRefused);
    // Refused requests count as well, so one success and two failures make 3.
    EXPECT_EQ(testkit::host::allocations(), 3);
    dispose(a);
}

TEST_F(HostTest, FailAtFailsOnlyThatAllocation) {
    // The count passes 2 only once, so the third request, at count 3, succeeds again.
    testkit::host::fail_at(2);
    char** handles[3] = {};
    EXPECT_EQ(new_handle(&handles[0]), 0);
    EXPECT_EQ(new_handle(&handles[1]), testkit::kAllocationRefused);
    EXPECT_EQ(new_handle(&handles[2]), 0);
    for (char** one : handles) dispose(one);
}

TEST_F(HostTest, RefusalsAndCountsPerSelector) {
    testkit::host::refuse(host_sel::kNewHandle, -108);
    char** h = nullptr;
    EXPECT_EQ(new_handle(&h), -108);
    // The call is counted before the refusal is looked up, so a refused one shows here.
    EXPECT_EQ(testkit::host::calls(host_sel::kNewHandle), 1);
    EXPECT_EQ(testkit::host::calls(host_sel::kDisposeHandle), 0);
    // Code 0 replaces the refusal set above and so lifts it.
    testkit::host::refuse(host_sel::kNewHandle, 0);
    EXPECT_EQ(new_handle(&h), 0);
    dispose(h);
    testkit::host::reset();
    EXPECT_EQ(testkit::host::calls(host_sel::kNewHandle), 0);
}

TEST(SweepTest, FindsTheAllocationsAWholeRunNeeds) {
    // Three allocations, released again on failure.
    auto attempt = [] {
        char** handles[3] = {};
        long err = 0;
        for (char**& h : handles)
            if (err == 0) err = new_handle(&h);
        // Runs after success and failure alike. Once a request fails no more are made, so the
        // later handles are still null and are skipped; without this the sweep would report leaked
        // blocks.
        for (char** h : handles) dispose(h);
        return err;
    };
    // Budgets 0, 1 and 2 fail the first, second and third request; 3 is the first that is enough.
    EXPECT_EQ(testkit::sweep_failed_allocations(attempt), 3);
}

TEST(FilesTest, TempDirHoldsFilesAndGoesAway) {
    std::filesystem::path kept;
    {
        testkit::TempDir dir("testkit");
        kept = dir.path();
        EXPECT_TRUE(std::filesystem::is_directory(kept));
        // The length is given because a string built from the literal alone would end at the zero
        // byte. The test thus shows that binary content survives the round trip.
        auto file = dir.write("a.txt", std::string("x\0y", 3));
        EXPECT_EQ(testkit::read_file(file), std::string("x\0y", 3));
        EXPECT_EQ(testkit::read_file(dir / "missing"), "");
    }
    // The inner block has ended, so the folder's destructor has run; the copied path outlives it
    // for this check.
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(FilesTest, CorpusPathsComeFromTheSharedFolder) {
    EXPECT_EQ(testkit::corpus("samples"), testkit::shared_dir() / "corpus" / "samples");
    EXPECT_TRUE(std::filesystem::is_directory(testkit::corpus()));
    EXPECT_TRUE(std::filesystem::exists(testkit::source_root() / "CMakeLists.txt"));
}

TEST(CommandTest, OutputStatusAndQuoting) {
    // Unquoted, the apostrophe would open a shell string and the variable would be expanded. The
    // separate exit gives a status that does not come from printf.
    auto r = testkit::run("printf %s " + testkit::quote("it's $HOME") + "; exit 3");
    EXPECT_EQ(r.output, "it's $HOME");
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(testkit::run("echo err >&2", true).output, "err\n");
}

}  // namespace
