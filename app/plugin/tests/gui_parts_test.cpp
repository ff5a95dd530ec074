// The plug-in's parts that work on the application's windows: the progress
// window's Cancel button and the engine's progress callback, the drag out
// of the conversion list and the toolbar item, through the real runtime.
#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "gui/controls.h"
#include "gui/proplist.h"
#include "gui/testing/driver.h"
#include "methods.h"
#include "plugin/progress.h"
#include "plugin/runtime.h"

namespace {

using gui::testing::Driver;

std::string Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    return gui::PropListBuilder().Bounds(left, top, width, height).Bytes();
}

// The application's progress window: a Cancel button and another one.
struct ProgressWindow : gui::Window {
    ProgressWindow() : Window((gui::testing::TestApp(), "ProgressWindow")) {
        cancel = CreateControl<gui::PushButton>("Cancel", Bounds(200, 60, 80, 20));
        other = CreateControl<gui::PushButton>("Other", Bounds(10, 60, 80, 20));
        field = CreateControl<gui::EditField>("Field", Bounds(10, 10, 100, 20));
        Show();
    }
    gui::PushButton* cancel = nullptr;
    gui::PushButton* other = nullptr;
    gui::EditField* field = nullptr;
};

struct AppcoreProgress : ::testing::Test {
    void SetUp() override {
        rt.Start();
        appcore::progress_record& p = appcore::progress();
        p.cancel_flag = 0;
        p.event_loop_on = 0;
        appcore::fa_set_status_dialog_windowptr(0, 0);
    }
    void TearDown() override { appcore::fa_set_status_dialog_windowptr(0, 0); }
    appcore_test::FakeRuntime rt;
    Driver d;
};

TEST_F(AppcoreProgress, OnlyAClickOnCancelCancelsAndEndsTheModalLoop) {
    ProgressWindow w;
    ASSERT_TRUE(w.cancel && w.other);
    appcore::progress_record& p = appcore::progress();
    appcore_methods::rb_fa_set_status_dialog_windowptr(w.Handle(), w.cancel->Handle(), &w, nullptr);
    EXPECT_EQ(p.window_ptr, w.Handle());
    EXPECT_EQ(p.status_text, &w);
    const int32_t first = p.handler;
    EXPECT_GT(first, 0);
    // A second registration replaces the first handler.
    appcore::fa_set_status_dialog_windowptr(w.Handle(), w.cancel->Handle());
    EXPECT_GT(p.handler, 0);
    EXPECT_NE(p.handler, first);

    EXPECT_TRUE(d.Click(w.other));
    EXPECT_EQ(p.cancel_flag, 0) << "a click elsewhere changes nothing";
    EXPECT_NE(p.handler, 0);

    // The server client's loop: the user clicks Cancel inside it.
    gui::testing::TestApp().AnswerNextModal([&](gui::Window&) { d.Click(w.cancel); });
    p.event_loop_on = 1;
    w.ShowModal();
    EXPECT_FALSE(w.IsModal());
    EXPECT_EQ(p.cancel_flag, 1);
    EXPECT_EQ(p.event_loop_on, 0);
    EXPECT_EQ(p.handler, 0) << "the handler is removed";
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), appcore::k_user_cancelled);
    // The worker ending the loop afterwards finds it ended.
    appcore::fa_end_progress_loop();
}

TEST_F(AppcoreProgress, TheCallbackLooksAtTheEventsOnlyEverySoOften) {
    ProgressWindow w;
    ASSERT_TRUE(w.field);
    // Without a window: a stop key stops the read, but only once 16 ticks
    // have passed since the last look.
    appcore::fa_set_status_dialog_windowptr(0, 0);
    EXPECT_TRUE(d.Keys(w.field, "a"));
    d.AdvanceTimers(1000);
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), 0) << "any other key goes on";
    EXPECT_TRUE(d.Keys(w.field, "\x1b"));
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), 0) << "too soon";
    d.AdvanceTimers(16 * 1000 / 60 + 1);
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), appcore::k_user_cancelled);
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), appcore::k_user_cancelled)
        << "stays stopped";
    // Registering a window clears the stop; with it the keys do not stop.
    appcore::fa_set_status_dialog_windowptr(w.Handle(), w.cancel->Handle());
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(d.Keys(w.field, "\x1b"));
    d.AdvanceTimers(1000);
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), 0);
}

TEST_F(AppcoreProgress, StatusStringsAreKeptInOrder) {
    tvgui_string* s[5];
    const char* texts[5] = {"Connecting", "Reading", "a.pdf", "Writing", "a.docx"};
    for (int i = 0; i < 5; ++i) s[i] = appcore::rt_new_string(texts[i]);
    appcore_methods::rb_fa_set_status_strings(s[0], s[1], s[2], s[3], s[4]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(appcore::progress().status_strings[i], texts[i]);
}

}  // namespace
