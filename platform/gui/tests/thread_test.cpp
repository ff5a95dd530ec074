// Cooperative threads: they switch only at explicit yields, keep their own
// stacks, sleep on the runtime's clock, end when killed and hand faults to
// the application.
#include "gui/thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "gui/runtime.h"
#include "gui/testing/driver.h"

namespace gui {
namespace {

using testing::TestApp;

TEST(GuiThread, ThreadsInterleaveOnlyAtYields) {
    TestApp();
    std::vector<std::string> log;
    Thread a, b;
    a.OnRun = [&](Thread&) {
        log.push_back("a1");
        log.push_back("a2");  // no switch between these two
        Thread::Yield();
        log.push_back("a3");
    };
    b.OnRun = [&](Thread&) {
        log.push_back("b1");
        Thread::Yield();
        log.push_back("b2");
        Thread::Yield();
        log.push_back("b3");
    };
    a.Run();
    b.Run();
    EXPECT_TRUE(log.empty()) << "Run only makes the thread ready";
    EXPECT_EQ(a.CurrentState(), Thread::Waiting);
    // Each call gives every ready thread one turn, up to its next yield. The first yields a1, a2
    // and b1, the second a3 and b2, and the third b3 alone, since a has ended by then.
    Thread::ResumeReady();
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b1"}));
    Thread::ResumeReady();
    Thread::ResumeReady();
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b1", "a3", "b2", "b3"}));
    EXPECT_EQ(a.CurrentState(), Thread::NotRunning);
    EXPECT_EQ(b.CurrentState(), Thread::NotRunning);
    // Nothing is left to resume, and the return value says so.
    EXPECT_EQ(Thread::ResumeReady(), 0);
}

// Deep recursion that needs more than the default stack runs on a thread
// that asked for 32 MB.
int Depth(int n) {
    // About 1 KB per level. It is volatile so that the accesses can't be optimized away along with
    // the array.
    volatile char frame[1024];
    frame[0] = static_cast<char>(n);
    // Only the deepest level reads its frame, where the stored value is 0. Each return adds 1, so
    // Depth(8000) gives 8000.
    return n == 0 ? frame[0] : Depth(n - 1) + 1;
}

TEST(GuiThread, AThreadGetsTheStackItAskedFor) {
    TestApp();
    Thread t;
    // Set before Run, so that the size is known when the thread gets its stack.
    t.StackSize = 32 * 1024 * 1024;
    int result = 0;
    t.OnRun = [&](Thread&) { result = Depth(8000); };  // about 8 MB of frames
    t.Run();
    Thread::ResumeReady();
    EXPECT_EQ(result, 8000);
}

TEST(GuiThread, SleepWaitsForTheClock) {
    App& app = TestApp();
    Thread t;
    int stage = 0;
    t.OnRun = [&](Thread& self) {
        stage = 1;
        self.Sleep(500);
        stage = 2;
    };
    t.Run();
    Thread::ResumeReady();
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(t.CurrentState(), Thread::Sleeping);
    app.AdvanceClock(499);
    // Advancing the clock only makes the sleeper due; it takes ResumeReady to run it. At 499 it
    // sleeps on, and one more completes the 500.
    Thread::ResumeReady();
    EXPECT_EQ(stage, 1);
    app.AdvanceClock(1);
    Thread::ResumeReady();
    EXPECT_EQ(stage, 2);
}

TEST(GuiThread, KillEndsAThreadFromInsideOrOutside) {
    TestApp();
    // Its destructor reports through the pointer, which shows whether locals on a killed thread's
    // stack are destroyed.
    struct Guard {
        bool* unwound;
        ~Guard() { *unwound = true; }
    };
    bool outside_unwound = false, after_kill = false;
    Thread outside, inside;
    outside.OnRun = [&](Thread&) {
        Guard g{&outside_unwound};
        // Never ends by itself, so only the Kill from outside can stop it.
        for (;;) Thread::Yield();
    };
    inside.OnRun = [&](Thread& self) {
        // Doesn't return when a thread kills itself, so the next line must stay unreached.
        self.Kill();
        after_kill = true;
    };
    outside.Run();
    inside.Run();
    Thread::ResumeReady();
    EXPECT_EQ(inside.CurrentState(), Thread::NotRunning);
    EXPECT_FALSE(after_kill);
    // The unwinding is finished when this returns, as the checks follow with no further
    // ResumeReady.
    outside.Kill();
    EXPECT_TRUE(outside_unwound) << "the killed thread's stack was unwound";
    EXPECT_EQ(outside.CurrentState(), Thread::NotRunning);
    // Run again after it ended.
    outside.OnRun = [&](Thread&) { after_kill = true; };
    // The flag was still false after the kills, so true now can only come from this second run.
    outside.Run();
    Thread::ResumeReady();
    EXPECT_TRUE(after_kill);
}

TEST(GuiThread, AnExceptionReachesUnhandledException) {
    App& app = TestApp();
    std::string seen;
    app.DefineMethod("UnhandledException", [&](const Args& a) {
        // The first argument carries the exception's what() text.
        seen = std::get<std::string>(a.at(0));
        return true;
    });
    Thread t;
    t.OnRun = [](Thread&) { throw std::runtime_error("out of range"); };
    t.Run();
    // The exception must not escape from here into the test; it ends the thread and goes to the
    // handler instead.
    Thread::ResumeReady();
    EXPECT_EQ(seen, "out of range");
    EXPECT_EQ(t.CurrentState(), Thread::NotRunning);
    Thread never;  // made ready, destroyed without ever running
    never.OnRun = [](Thread&) { FAIL(); };
    // There is no ResumeReady after this, so the body, which would fail the test, must not be run
    // by the destructor either.
    never.Run();
}

}  // namespace
}  // namespace gui
