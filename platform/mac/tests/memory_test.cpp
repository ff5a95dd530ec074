#include "mac/memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

namespace {

bool all_zero(const char* p, Size n) {
    for (Size i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST(Handles, NewBlocksAndGrownPartsAreZero) {
    long before = tvmac_live_block_count();
    Handle h = NewHandle(100);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(all_zero(*h, 100));
    memset(*h, 0xAB, 100);
    SetHandleSize(h, 10);  // shrink, then grow again: old bytes must not come back
    SetHandleSize(h, 5000);
    ASSERT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 5000);
    EXPECT_EQ(static_cast<unsigned char>((*h)[9]), 0xAB);
    EXPECT_TRUE(all_zero(*h + 10, 4990));
    EXPECT_EQ(tvmac_live_block_count(), before + 1);
    DisposeHandle(h);
    EXPECT_EQ(tvmac_live_block_count(), before);
}

TEST(Handles, ValidityFollowsTheTable) {
    Handle h = NewHandle(0);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(*h, nullptr);  // even an empty block has an address
    EXPECT_TRUE(IsHandleValid(h));
    EXPECT_FALSE(IsPointerValid(reinterpret_cast<Ptr>(h)));
    DisposeHandle(h);
    EXPECT_FALSE(IsHandleValid(h));
    char* fake_master = nullptr;
    EXPECT_FALSE(IsHandleValid(&fake_master));
    EXPECT_FALSE(IsHandleValid(nullptr));
    EXPECT_TRUE(IsHeapValid());
    // Calls on invalid handles fail without touching anything.
    EXPECT_EQ(GetHandleSize(&fake_master), 0);
    EXPECT_EQ(MemError(), nilHandleErr);
    SetHandleSize(&fake_master, 10);
    EXPECT_EQ(MemError(), nilHandleErr);
    DisposeHandle(&fake_master);
    DisposeHandle(nullptr);
    EXPECT_EQ(NewHandle(-1), nullptr);
    EXPECT_EQ(MemError(), memSCErr);
}

// A disposed handle must not pass for a later one made at the same address
// (malloc hands freed memory straight back).
TEST(Handles, StaleHandleStaysInvalid) {
    Handle stale = NewHandle(8);
    ASSERT_NE(stale, nullptr);
    DisposeHandle(stale);
    std::vector<Handle> later;
    for (int i = 0; i < 5000; ++i) {
        later.push_back(i % 2 ? NewHandle(8) : NewEmptyHandle());
        ASSERT_NE(later.back(), stale) << "after " << i << " new handles";
    }
    EXPECT_FALSE(IsHandleValid(stale));
    EXPECT_EQ(GetHandleSize(stale), 0);
    EXPECT_EQ(MemError(), nilHandleErr);
    EXPECT_EQ(tvmac_LiveHandleSize(stale), -1);
    EXPECT_EQ(tvmac_LiveHandleSize(later[1]), 8);
    EXPECT_EQ(tvmac_LiveHandleSize(later[0]), 0);
    for (Handle h : later) DisposeHandle(h);
}

long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The server runs each client on a thread of its own: threads that made and
// freed handles and ended leave no memory behind.
TEST(Handles, EndedThreadsLeaveNoMemory) {
#if defined(TV_SANITIZE)
    GTEST_SKIP() << "the sanitizer keeps memory of its own for every thread";
#endif
    auto work = [] {
        Handle h[16];
        for (Handle& x : h) x = NewHandle(8);
        for (Handle& x : h) DisposeHandle(x);
    };
    std::thread(work).join();  // the first thread's costs are not counted
    const long before = resident_kb();
    for (int i = 0; i < 1500; ++i) std::thread(work).join();
    EXPECT_LT(resident_kb() - before, 3 * 1024);  // a page a thread would be about 6 MB
}

TEST(Handles, LockedBlockNeverMoves) {
    Handle h = NewHandle(16);
    HLock(h);
    EXPECT_LT(HGetState(h), 0);  // locked bit is the sign bit
    char* where = *h;
    SetHandleSize(h, 1 << 20);  // no room in place: refused, handle unchanged
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(*h, where);
    EXPECT_EQ(GetHandleSize(h), 16);
    SetHandleSize(h, 8);  // shrinking works in place
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(*h, where);
    HUnlock(h);
    SetHandleSize(h, 1 << 20);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 1 << 20);
    DisposeHandle(h);
}

TEST(Handles, CopyAppendEmptyAndReallocate) {
    Handle a = NewHandle(3);
    memcpy(*a, "abc", 3);
    Handle b = a;
    ASSERT_EQ(HandToHand(&b), noErr);
    ASSERT_NE(b, a);
    ASSERT_EQ(PtrAndHand("de", b, 2), noErr);
    ASSERT_EQ(HandAndHand(b, b), noErr);  // appending a handle to itself
    ASSERT_EQ(GetHandleSize(b), 10);
    EXPECT_EQ(std::string(*b, 10), "abcdeabcde");
    // Appending bytes of the handle's own block, which has to move to grow.
    Handle big = NewHandle(4000);
    for (int i = 0; i < 4000; ++i) (*big)[i] = char('a' + i % 26);
    const std::string first(*big, 4000);
    ASSERT_EQ(PtrAndHand(*big, big, 4000), noErr);
    EXPECT_EQ(std::string(*big, 8000), first + first);
    EXPECT_EQ(PtrAndHand(*big + 7999, big, 2), paramErr);  // would read past the block
    DisposeHandle(big);
    EXPECT_EQ(std::string(*a, 3), "abc");
    EmptyHandle(a);
    EXPECT_EQ(*a, nullptr);
    EXPECT_EQ(GetHandleSize(a), 0);
    EXPECT_TRUE(IsHandleValid(a));
    ReallocateHandle(a, 4);
    ASSERT_NE(*a, nullptr);
    EXPECT_TRUE(all_zero(*a, 4));
    DisposeHandle(a);
    DisposeHandle(b);
}

TEST(Pointers, ResizeInPlaceOrFail) {
    long before = tvmac_live_block_count();
    Ptr p = NewPtr(10);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsPointerValid(p));
    EXPECT_FALSE(IsHandleValid(reinterpret_cast<Handle>(p)));
    memset(p, 1, 10);
    SetPtrSize(p, 4);
    SetPtrSize(p, 10);
    EXPECT_EQ(GetPtrSize(p), 10);
    EXPECT_TRUE(all_zero(p + 4, 6));
    SetPtrSize(p, 1 << 20);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetPtrSize(p), 10);
    ASSERT_EQ(tvmac_ResizePtrMoving(&p, 1 << 20), noErr);
    EXPECT_EQ(GetPtrSize(p), 1 << 20);
    EXPECT_TRUE(all_zero(p + 4, (1 << 20) - 4));
    DisposePtr(p);
    EXPECT_FALSE(IsPointerValid(p));
    EXPECT_EQ(GetPtrSize(p), 0);
    EXPECT_EQ(tvmac_live_block_count(), before);
}

TEST(Handles, TableIsThreadSafe) {
    long before = tvmac_live_block_count();
    std::vector<std::thread> threads;
    // Handles made on one thread and disposed of on another.
    std::vector<Handle> handed(4 * 3000);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &handed] {
            for (int i = 0; i < 3000; ++i) handed[size_t(t) * 3000 + size_t(i)] = NewHandle(i % 16);
        });
    for (auto& t : threads) t.join();
    threads.clear();
    EXPECT_EQ(tvmac_live_block_count(), before + long(handed.size()));
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &handed] {
            for (int i = 0; i < 3000; ++i) {
                Handle h = handed[size_t((t + 1) % 4) * 3000 + size_t(i)];
                if (!IsHandleValid(h) || GetHandleSize(h) != i % 16) ADD_FAILURE();
                DisposeHandle(h);
            }
        });
    for (auto& t : threads) t.join();
    threads.clear();
    EXPECT_EQ(tvmac_live_block_count(), before);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 3000; ++i) {
                Handle h = NewHandle(i % 64);
                Ptr p = NewPtr(8);
                SetHandleSize(h, 100);
                if (!IsHandleValid(h) || !IsPointerValid(p)) ADD_FAILURE();
                DisposePtr(p);
                DisposeHandle(h);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(tvmac_live_block_count(), before);
}

}  // namespace
