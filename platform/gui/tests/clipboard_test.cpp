// The clipboard seam, and work that worker threads post back to the GUI
// thread.
#include "gui/clipboard.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gui/post.h"
#include "gui/testing/driver.h"

namespace gui {
namespace {

using testing::TestApp;

TEST(GuiClipboard, TextGoesThroughTheSeamTheTestSets) {
    TestApp();
    struct Recording : ClipboardSeam {
        std::string held;
        std::vector<std::string> sets;
        std::string Text() override { return held; }
        void SetText(const std::string& t) override {
            sets.push_back(t);
            held = t;
        }
    } rec;
    ClipboardSeam* before = Clipboard::SetSeam(&rec);
    EXPECT_FALSE(Clipboard::TextAvailable());
    Clipboard::SetText("caf\xC3\xA9\rline two");
    EXPECT_EQ(Clipboard::Text(), "caf\xC3\xA9\rline two");
    EXPECT_EQ(rec.sets.size(), 1u);
    Clipboard::SetSeam(before);
    // The desktop's clipboard answers the runtime's line ends.
    Clipboard::SetText("a\nb");
    EXPECT_EQ(Clipboard::Text(), "a\rb");
}

TEST(GuiPost, WorkFromOtherThreadsRunsOnTheGuiThreadInOrder) {
    TestApp();
    const auto gui_thread = std::this_thread::get_id();
    std::vector<int> ran;
    bool all_on_gui = true;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            PostToGui([&, i] {
                ran.push_back(i);
                all_on_gui &= std::this_thread::get_id() == gui_thread;
            });
    });
    worker.join();
    EXPECT_TRUE(ran.empty());  // nothing runs before the GUI thread delivers
    testing::Driver().RunUntilIdle();
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);
    EXPECT_TRUE(all_on_gui);
}

}  // namespace
}  // namespace gui
