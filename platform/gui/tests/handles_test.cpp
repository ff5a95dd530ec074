// 32-bit tokens for windows, controls and the plug-in's records: checked on
// every use, typed, never reused.
#include "gui/handles.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "gui/runtime.h"
#include "gui/testing/driver.h"

namespace gui {
namespace {

// Checks a table that gives out positive numbers in place of pointers and turns them back only
// while the object is registered and the asked type fits. Register and Get are tried alone, then
// Get from several threads, and last through Window and Control, whose tokens end with their
// objects. A stale, foreign or mistyped token gives null, and 0 stands for no object.
TEST(GuiHandles, TokensAreCheckedTypedAndNeverReused) {
    HandleTable t;
    int a = 1, b = 2;
    double d = 3;
    const int32_t ta = t.Register(&a);
    EXPECT_GT(ta, 0);
    EXPECT_EQ(t.Register(&a), ta);  // one object, one token
    const int32_t tb = t.Register(&b);
    EXPECT_NE(ta, tb);
    EXPECT_EQ(t.Get<int>(ta), &a);
    EXPECT_EQ(t.Get<double>(ta), nullptr);  // another type
    EXPECT_EQ(t.Get<int>(0), nullptr);
    EXPECT_EQ(t.Get<int>(-1), nullptr);
    EXPECT_EQ(t.Get<int>(tb + 100), nullptr);
    EXPECT_EQ(t.Register<int>(nullptr), 0);
    t.Release(ta);
    EXPECT_EQ(t.Get<int>(ta), nullptr);
    const int32_t again = t.Register(&a);
    EXPECT_NE(again, ta);  // a stale token never names the object again
    EXPECT_GT(t.Register(&d), 0);
    // Release takes a token, while this takes the object's address; either way the token goes dead
    // and others stay valid.
    t.ReleaseObject(&a);
    EXPECT_EQ(t.Get<int>(again), nullptr);
    EXPECT_EQ(t.Get<int>(tb), &b);
}

TEST(GuiHandles, LookupsFromSeveralThreads) {
    HandleTable t;
    // The vector has its full size before anything is registered and never grows, so the
    // registered addresses stay valid.
    std::vector<int> objects(1000);
    std::vector<int32_t> tokens;
    for (int& o : objects) tokens.push_back(t.Register(&o));
    std::vector<std::thread> workers;
    // The threads only count mismatches. The count is checked after all have been joined.
    std::atomic<int> wrong{0};
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (size_t i = 0; i < tokens.size(); ++i)
                if (t.Get<int>(tokens[i]) != &objects[i]) ++wrong;
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(wrong, 0);
}

TEST(GuiHandles, WindowAndControlTokensDieWithTheirObjects) {
    testing::TestApp();
    auto w = std::make_unique<Window>("W");
    auto* b = w->CreateControl<PushButton>("B", "");
    ASSERT_NE(b, nullptr);
    // Both tokens are taken while the objects live. The window takes its control with it, so b
    // must not be used after the reset.
    const int32_t wt = w->Handle(), bt = b->Handle();
    EXPECT_EQ(Window::FromHandle(wt), w.get());
    EXPECT_EQ(Control::FromHandle(bt), b);
    EXPECT_EQ(Control::FromHandle(wt), nullptr);  // a window token is no control
    w.reset();
    EXPECT_EQ(Window::FromHandle(wt), nullptr);
    EXPECT_EQ(Control::FromHandle(bt), nullptr);
}

}  // namespace
}  // namespace gui
