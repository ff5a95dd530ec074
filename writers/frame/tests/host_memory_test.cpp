// The host memory and fork wrappers: what reaches the host, what is refused
// before it, and the fork calls' folding of platform errors.
#include "frame/host_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mac/mac.h"
#include "testkit/testkit.h"

namespace {

// LeakCheck compares block counts around a test, so a test here has to free the blocks it makes,
// including those the host refused to free.
class HostMemory : public testkit::LeakCheck {};

// The wrappers run while the table is being filled, so by the time the loop starts all four calls
// have been made. A count of 0 for kResizeHandle therefore covers both handle rows at once.
TEST_F(HostMemory, RefusesBadBlocksWithoutAskingTheHost) {
    char** stale = NewHandle(8);
    // The variable keeps its old, non-null value after the dispose, so the wrapper has to check
    // that the handle is live and not only that it is set.
    DisposeHandle(stale);
    long size = 16;
    struct Case {
        const char* what;
        long result;
        long selector;
    } cases[] = {
        {"resize of a null handle", cofif_oursethandlesize(testkit::host::callback, nullptr, &size),
         host_sel::kResizeHandle},
        {"resize of a freed handle", cofif_oursethandlesize(testkit::host::callback, stale, &size),
         host_sel::kResizeHandle},
        {"resize of a null pointer", cofif_oursetpointersize(testkit::host::callback, nullptr, &size),
         host_sel::kResizePointer},
        {"new handle without a callback", cofif_ournewhandle(nullptr, nullptr, 8), host_sel::kNewHandle},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, tv_err::kBadBlock) << c.what;
        EXPECT_EQ(testkit::host::calls(c.selector), 0) << c.what;
    }
}

TEST_F(HostMemory, SizeQueriesAnswerZeroForInvalidBlocks) {
    char** stale = NewHandle(8);
    DisposeHandle(stale);
    // 99 is a marker: the size query has no result to check here, so the 0 must have been written
    // by the call and cannot be left over.
    long size = 99;
    cofif_ourgethandlesize(testkit::host::callback, stale, &size);
    EXPECT_EQ(size, 0);
    size = 99;
    cofif_ourgetpointersize(testkit::host::callback, nullptr, &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(testkit::host::calls(host_sel::kHandleSize) + testkit::host::calls(host_sel::kPointerSize), 0);
}

// Follows one handle from 10 bytes to 40 and then to its disposal, counting host calls on the way.
// Lock and unlock differ on null: a null lock is dropped, while a null unlock is still sent, which
// gives one lock call and two unlock calls.
TEST_F(HostMemory, HandleLifecycleGoesThroughTheHost) {
    char** h = nullptr;
    ASSERT_EQ(cofif_ournewhandle(testkit::host::callback, &h, 10), 0);
    ASSERT_NE(h, nullptr);
    long size = 40;
    EXPECT_EQ(cofif_oursethandlesize(testkit::host::callback, h, &size), 0);
    long got = 0;
    cofif_ourgethandlesize(testkit::host::callback, h, &got);
    EXPECT_EQ(got, 40);
    cofif_ourhlock(testkit::host::callback, h);
    EXPECT_EQ(testkit::host::calls(host_sel::kLockHandle), 1);
    cofif_ourhunlock(testkit::host::callback, h);
    // Unlocking reaches the host even for a null handle.
    cofif_ourhunlock(testkit::host::callback, nullptr);
    EXPECT_EQ(testkit::host::calls(host_sel::kUnlockHandle), 2);
    // Locking a null handle does nothing.
    cofif_ourhlock(testkit::host::callback, nullptr);
    EXPECT_EQ(testkit::host::calls(host_sel::kLockHandle), 1);

    // Dispose takes the address of the variable so that it can set it to null. That is why the
    // second call finds nothing to free and the host's count stays at 1.
    EXPECT_EQ(cofif_ourdisposehandle(testkit::host::callback, &h), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(cofif_ourdisposehandle(testkit::host::callback, &h), 0);  // null: nothing asked
    EXPECT_EQ(testkit::host::calls(host_sel::kDisposeHandle), 1);
}

// The refusal is not reported: the call answers 0 and clears var although the host freed nothing.
// The block is still live, so the test keeps h as a second copy to free it.
TEST_F(HostMemory, DisposeClearsTheVariableWhateverTheHostAnswers) {
    char** h = NewHandle(4);
    testkit::host::refuse(host_sel::kDisposeHandle, -108);
    char** var = h;
    EXPECT_EQ(cofif_ourdisposehandle(testkit::host::callback, &var), 0);
    EXPECT_EQ(var, nullptr);
    DisposeHandle(h);
}

// Without a callback there is no host to free the block: the platform does,
// so clearing the variable does not lose it (the fixture checks the count).
TEST_F(HostMemory, DisposeWithoutACallbackFreesTheHandle) {
    char** h = NewHandle(4);
    char** var = h;
    EXPECT_EQ(cofif_ourdisposehandle(nullptr, &var), 0);
    EXPECT_EQ(var, nullptr);
    EXPECT_FALSE(IsHandleValid(h));
}

// Unlike a refused dispose, a refused allocation gives the host's own code to the caller and
// leaves the variable null.
TEST_F(HostMemory, HostRefusalIsPassedOn) {
    testkit::host::refuse(host_sel::kNewHandle, -108);
    char** h = nullptr;
    EXPECT_EQ(cofif_ournewhandle(testkit::host::callback, &h, 8), -108);
    EXPECT_EQ(h, nullptr);
}

TEST_F(HostMemory, PointerBlocks) {
    char* p = nullptr;
    ASSERT_EQ(cofif_ournewpointer(testkit::host::callback, &p, 12), 0);
    long size = 0;
    cofif_ourgetpointersize(testkit::host::callback, p, &size);
    EXPECT_EQ(size, 12);
    // The address is remembered because resizing takes the pointer's address and could change it;
    // both the successful and the refused resize must leave p as it was.
    char* const where = p;
    long bigger = 16;  // within the block's room
    EXPECT_EQ(cofif_oursetpointersize(testkit::host::callback, &p, &bigger), 0);
    long far_bigger = 1 << 20;  // no room in place: refused, the block stays
    EXPECT_NE(cofif_oursetpointersize(testkit::host::callback, &p, &far_bigger), 0);
    EXPECT_EQ(p, where);
    EXPECT_EQ(cofif_ourdisposepointer(testkit::host::callback, p), 0);
}

// This form of new stores the handle in h and returns null even on success, so callers must test h
// and not the result of the expression. For char[24] the size asked for is exactly 24, as char
// arrays need no extra room for a count.
TEST_F(HostMemory, PlacementNewLeavesTheBlockInTheVariable) {
    char** h = nullptr;
    void* object = new (testkit::host::callback, &h) char[24];
    EXPECT_EQ(object, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 24);
    DisposeHandle(h);
}

TEST_F(HostMemory, ClearWithZeroCountLeavesTheBlock) {
    char block[4] = {1, 2, 3, 4};
    ourmem_clear(block, 0);
    EXPECT_EQ(block[0], 1);
    ourmem_clear(block, 3);
    // The length 4 is given to both strings because they hold zero bytes, at which a plain C
    // string would end. The fourth byte, 4, lies beyond the count of 3 and must stay.
    EXPECT_EQ(std::string(block, 4), std::string("\0\0\0\x04", 4));
}

// Gives each test an empty file with its fork open for reading and writing, and removes the file
// afterwards.
class Forks : public ::testing::Test {
  protected:
    void SetUp() override {
        FSRef folder;
        ASSERT_EQ(tvmac_PathMakeRefAny(tvmac_temp_folder(), &folder), noErr);
        std::string name = "frame-fork-" + std::to_string(reinterpret_cast<uintptr_t>(this));
        ASSERT_EQ(tvmac_MakeChildRef(&folder, name.c_str(), &file_), noErr);
        // The name is built from the fixture's address, which can repeat between runs, so a file
        // left over under that name is removed first. The result is ignored, since usually there
        // is none.
        FSDeleteObject(&file_);
        ASSERT_EQ(tvmac_CreateFile(&folder, name.c_str(), &file_), noErr);
        ASSERT_EQ(FSOpenFork(&file_, 0, nullptr, 3 /* read and write */, &fork_), noErr);
    }
    void TearDown() override {
        FSCloseFork(fork_);
        FSDeleteObject(&file_);
    }
    FSRef file_;
    FSIORefNum fork_ = 0;
};

// The position moves from 6 after the write to 1 by the seek and to 3 by the skip, so reading two
// bytes gives "de" and not "bc". Cutting at 4 leaves "abcd", so the last read asks for 8 bytes and
// gets 4.
TEST_F(Forks, WriteSeekReadAndCut) {
    long n = 6;
    ASSERT_EQ(cofif_ourwrite("abcdef", &n, fork_), 0);
    EXPECT_EQ(n, 6);
    long long pos = 0, eof = 0;
    EXPECT_EQ(cofif_ourgetfpos(fork_, &pos), 0);
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(cofif_oursetfileptr(1, 1 /* from the start */, fork_), 0);
    EXPECT_EQ(cofif_skipbytes(2, fork_), 0);
    char buf[8] = {};
    // The count goes in as the bytes wanted and comes back as the bytes moved, so it has to be set
    // again before each read or write.
    n = 2;
    EXPECT_EQ(cofif_ourread(buf, &n, fork_), 0);
    EXPECT_EQ(std::string(buf, 2), "de");
    EXPECT_EQ(cofif_ourseteof(fork_, 4), 0);
    EXPECT_EQ(cofif_ourgeteof(fork_, &eof), 0);
    EXPECT_EQ(eof, 4);
    // Reading past the end passes the platform's end-of-file code on.
    EXPECT_EQ(cofif_oursetfileptr(0, 1, fork_), 0);
    n = 8;
    EXPECT_EQ(cofif_ourread(buf, &n, fork_), eofErr);
    EXPECT_EQ(n, 4);
}

// On a bad fork the position and size calls answer one common code. A failed size query must leave
// the caller's variable at 77. For the write only a non-zero result is required, together with a
// count of 0 bytes written.
TEST_F(Forks, FailuresOnABadForkFoldInto17985) {
    long long v = 77;
    const int bad = 31999;
    EXPECT_EQ(cofif_ourgeteof(bad, &v), tv_err::kForkFailed);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(cofif_ourgetfpos(bad, &v), tv_err::kForkFailed);
    EXPECT_EQ(cofif_ourseteof(bad, 0), tv_err::kForkFailed);
    EXPECT_EQ(cofif_oursetfileptr(0, 1, bad), tv_err::kForkFailed);
    EXPECT_EQ(cofif_skipbytes(1, bad), tv_err::kForkFailed);
    long n = 1;
    EXPECT_NE(cofif_ourwrite("x", &n, bad), 0);
    EXPECT_EQ(n, 0);
}

}  // namespace
