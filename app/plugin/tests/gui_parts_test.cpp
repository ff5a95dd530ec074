// The plug-in's parts that work on the application's windows: the progress
// window's Cancel button and the engine's progress callback, the drag out
// of the conversion list and the toolbar item, through the real runtime.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstring>
#include <fstream>

#include "fake_runtime.h"
#include "gui/controls.h"
#include "gui/dragitem.h"
#include "gui/proplist.h"
#include "gui/testing/driver.h"
#include "gui/toolbar.h"
#include "methods.h"
#include "plugin/dragdrop.h"
#include "plugin/entries.h"
#include "plugin/fonts.h"
#include "plugin/progress.h"
#include "plugin/runtime.h"
#include "plugin/server_client.h"
#include "plugin/toolbar_item.h"
#include "scripted_server.h"
#include "testkit/testkit.h"

namespace {

using gui::testing::Driver;

// Packs a control's position and size into the property bytes that CreateControl takes along with
// the class and the name.
std::string Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    return gui::PropListBuilder().Bounds(left, top, width, height).Bytes();
}

// The application's progress window: a Cancel button and another one.
struct ProgressWindow : gui::Window {
    // The inner parentheses make this one argument, a comma expression: TestApp() is called first
    // and its result dropped, then the name goes to the base window. The order matters because the
    // base is built before the body runs.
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
        // The progress record is shared by the whole process, so the flags an earlier test left
        // behind are cleared here, and registering window 0 drops the old window as well.
        appcore::progress_record& p = appcore::progress();
        p.cancel_flag = 0;
        p.event_loop_on = 0;
        appcore::fa_set_status_dialog_windowptr(0, 0);
    }
    // The test's window is a local of the test body and is already gone here, so its handle must
    // not stay in the record for the next test.
    void TearDown() override { appcore::fa_set_status_dialog_windowptr(0, 0); }
    appcore_test::FakeRuntime rt;
    Driver d;
};

TEST_F(AppcoreProgress, OnlyAClickOnCancelCancelsAndEndsTheModalLoop) {
    ProgressWindow w;
    ASSERT_TRUE(w.cancel && w.other);
    appcore::progress_record& p = appcore::progress();
    // The third argument is only kept as a pointer and compared below, so the address of the
    // window serves as a recognizable value.
    appcore_methods::rb_fa_set_status_dialog_windowptr(w.Handle(), w.cancel->Handle(), &w, nullptr);
    EXPECT_EQ(p.window_ptr, w.Handle());
    EXPECT_EQ(p.status_text, &w);
    // Kept to show that registering again gives a new handler number; a number above 0 means a
    // handler is in place, and 0 means none.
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
    // No server client runs in this test, so the flag that marks its loop as running is set by
    // hand. The click on Cancel has to clear it again as it ends the loop.
    p.event_loop_on = 1;
    // Blocks until the scripted click on Cancel ends the modal loop, so the checks below see the
    // state the click handler left behind.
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
    // A full second is well past the 16 ticks, so the next call really looks at the waiting key,
    // and its 0 means that "a" does not stop the read.
    d.AdvanceTimers(1000);
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), 0) << "any other key goes on";
    EXPECT_TRUE(d.Keys(w.field, "\x1b"));
    // The call just before this one has looked at the events, so the interval starts anew and the
    // waiting Escape is not noticed yet.
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), 0) << "too soon";
    // 16 ticks of a sixtieth of a second are 266.7 ms. The integer division gives 266, and the
    // added 1 makes it 267, just past the limit.
    d.AdvanceTimers(16 * 1000 / 60 + 1);
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), appcore::k_user_cancelled);
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), appcore::k_user_cancelled)
        << "stays stopped";
    // Registering a window clears the stop; with it the keys do not stop.
    appcore::fa_set_status_dialog_windowptr(w.Handle(), w.cancel->Handle());
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(d.Keys(w.field, "\x1b"));
    // Enough time passes for a look to be due, so the 0 that follows shows that Escape is ignored
    // while a window is registered, not that the call came too soon.
    d.AdvanceTimers(1000);
    EXPECT_EQ(appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr), 0);
}

TEST_F(AppcoreProgress, StatusStringsAreKeptInOrder) {
    tvgui_string* s[5];
    const char* texts[5] = {"Connecting", "Reading", "a.pdf", "Writing", "a.docx"};
    // The strings are made by the runtime's own string service, which is why the fixture must have
    // started the plug-in first.
    for (int i = 0; i < 5; ++i) s[i] = appcore::rt_new_string(texts[i]);
    appcore_methods::rb_fa_set_status_strings(s[0], s[1], s[2], s[3], s[4]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(appcore::progress().status_strings[i], texts[i]);
}

// --- the toolbar item ---------------------------------------------------------------------------

TEST(AppcoreToolbarItem, TheItemTogglesTheMobileDeviceChoice) {
    appcore_test::FakeRuntime rt;
    rt.Start();
    gui::Window w((gui::testing::TestApp(), "MainWindow"));
    auto* bar = w.CreateControl<gui::Toolbar>("Bar", Bounds(0, 0, 400, 40));
    ASSERT_NE(bar, nullptr);
    w.Show();
    EXPECT_EQ(appcore_methods::rb_isIOSon(), 0) << "before the item exists";
    appcore_methods::rb_set_segmented_control_toolbar(bar->Handle());
    // The repeated call is deliberate: it must find the item already on the bar and leave the
    // count at 1.
    appcore_methods::rb_set_segmented_control_toolbar(bar->Handle());
    ASSERT_EQ(bar->Count(), 1) << "one item per toolbar";
    gui::ToolButton* item = bar->Find(appcore::k_ios_item_identifier);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption(), "Optimize for iOS");
    EXPECT_EQ(item->HelpTag(), "Format for IOS");
    EXPECT_EQ(appcore_methods::rb_isIOSon(), 0);
    Driver d;
    // Each choice flips the state, so two in a row go from 0 to 1 and back to 0.
    EXPECT_TRUE(d.ChooseToolItem(bar, appcore::k_ios_item_identifier));
    EXPECT_EQ(appcore_methods::rb_isIOSon(), 1);
    EXPECT_TRUE(d.ChooseToolItem(bar, appcore::k_ios_item_identifier));
    EXPECT_EQ(appcore_methods::rb_isIOSon(), 0);
    // A toolbar handle that names no toolbar adds nothing.
    appcore_methods::rb_set_segmented_control_toolbar(w.Handle());
    EXPECT_EQ(bar->Count(), 1);
}

TEST(AppcoreMobileFonts, ASubstituteTheDeviceLacksBecomesItsScriptsDefault) {
    EXPECT_TRUE(IsiOSFont("times NEW roman"));
    EXPECT_FALSE(IsiOSFont("Liberation Serif"));
    struct {
        uint32_t font_number;
        uint8_t unsupported;
        const char* sub;
        const char* want;
        uint32_t language;
    } cases[] = {
        {1, 1, "Liberation Serif", "Times New Roman", 1},  // Roman
        {18944, 1, "Liberation Sans", "Arial", 64},        // Greek
        {16384, 1, "No Such Font", "Hiragino Mincho ProN W3", 2},
        {28672, 1, "Liberation Sans", "Heiti SC Light", 8},    // simplified Chinese
        {30976, 1, "Liberation Sans", "Liberation Sans", 99},  // a script without a default
        {1, 0, "Liberation Serif", "Liberation Serif", 99},    // a supported font
    };
    for (const auto& c : cases) {
        Document_fontlist f{};
        f.font_number = c.font_number;
        f.unsupported = c.unsupported;
        // 99 is a marker put in before the call. Where a default font is put in, the language is
        // replaced as well, such as 1 for Times New Roman; in the last two rows both the name and
        // the 99 must survive.
        f.language = 99;
        // The name is a length byte followed by its characters without a closing zero, and it is
        // read back the same way below.
        f.sub_name[0] = uint8_t(std::strlen(c.sub));
        std::memcpy(f.sub_name + 1, c.sub, f.sub_name[0]);
        fa_set_iOS_substitution_font(&f);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.sub_name + 1), f.sub_name[0]), c.want) << c.sub;
        EXPECT_EQ(f.language, c.language) << c.sub;
    }
}

// --- drags over the main window ---------------------------------------------------------------

TEST(AppcoreDrag, TheWindowsDragStateFollowsDropsAndTheDropAreas) {
    appcore_test::FakeRuntime rt;
    rt.Start();
    // A length-prefixed string: the first byte, 4, is the length of "Main".
    const unsigned char name[] = "\x04Main";
    const int32_t token = fa_init_core_handle(name, 0);
    ASSERT_GT(token, 0);
    fa_core_handle data = fa_core_from_token(token);
    ASSERT_TRUE(afs_dragmgr_installed());
    gui::Window w((gui::testing::TestApp(), "MainWindow"));
    w.Show();
    EXPECT_EQ(appcore_methods::rb_fa_dragmgr_get_status(token), 0);
    FSSpec none{};
    fa_dragmgr_return_fsspec(&none, data);
    EXPECT_EQ(none.name[0], 0) << "no drop location before a drag out";

    appcore_methods::rb_fa_dragmgr_interface_init(token, w.Handle(), 5, 6);
    EXPECT_EQ(appcore_methods::rb_fa_dragmgr_get_status(token), k_drag_status_installed);
    EXPECT_EQ((*data)->drag.window, w.Handle());
    // The start point was passed as x 5, y 6 but is stored with the vertical value first, so
    // element 0 is 6. The mouse positions further down use the same order.
    EXPECT_EQ((*data)->drag.start[0], 6);

    // The files of a drag out: none until rows are appended.
    drag_io_rec io{};
    // The callback knows its window only through this pointer-sized reference, which carries the
    // token as a number instead of an address.
    io.reference = reinterpret_cast<void*>(intptr_t{token});
    io.selector = k_drag_file_count;
    fa_dragmgr_interface(&io);
    EXPECT_EQ(io.count, 0);
    appcore_methods::rb_fa_dragmgr_interface_setrect(token, 10, 20, 200, 16);
    appcore_methods::rb_fa_dragmgr_interface_setrect(token, 10, 36, 200, 16);
    fa_dragmgr_interface(&io);
    EXPECT_EQ(io.count, 2);
    io.selector = k_drag_flavor_info;
    // Indexes count from 0, so this asks for the second row, set as left 10, top 36, width 200,
    // height 16. The outline comes back as top, left, bottom, right: 36, 10 - 1 = 9, 36 + 16 = 52,
    // and 194, which is 16 short of the right edge at 210.
    io.index = 1;
    fa_dragmgr_interface(&io);
    EXPECT_EQ(std::vector<int16_t>(io.outline, io.outline + 4), (std::vector<int16_t>{36, 9, 52, 194}));
    EXPECT_EQ(io.creator, 0x4B564742u);

    // Over drop area A, outside, over A again.
    appcore_methods::rb_fa_dragmgr_set_area_to_drop(token, 10, 10, 100, 50, 1);
    appcore_methods::rb_fa_dragmgr_set_area_to_drop(token, 150, 10, 100, 50, 0);
    // Drop areas are stored slightly inside the rectangle given. For left 10, top 10, width 100,
    // height 50, the top and left become 11, the bottom 10 + 50 - 2 = 58 and the right 10 + 100 -
    // 2 = 108.
    EXPECT_EQ(std::vector<int16_t>((*data)->drag.drop_areas[0], (*data)->drag.drop_areas[0] + 4),
              (std::vector<int16_t>{11, 11, 58, 108}));
    // Pairs of vertical and horizontal position. The first lies in the area set with 1 and gives
    // zone 1, the second is below both areas and gives 0, and {20, 160} lies in the area that
    // starts at 150 and gives zone 2. Coming back to the first point checks that the zone follows
    // the mouse and does not stick.
    const int16_t at[][2] = {{20, 20}, {100, 120}, {20, 160}, {20, 20}};
    const uint8_t zones[] = {1, 0, 2, 1};
    for (int i = 0; i < 4; ++i) {
        drag_io_rec t{};
        t.reference = io.reference;
        t.selector = k_drag_track;
        t.mouse[0] = at[i][0];
        t.mouse[1] = at[i][1];
        fa_dragmgr_interface(&t);
        EXPECT_EQ((*data)->drag.zone, zones[i]) << i;
    }

    // A drop of files into the window; a drag without files is refused.
    testkit::TempDir dir("drag");
    const std::string file = (dir.path() / "a.pdf").string();
    std::ofstream(file) << "x";
    Driver d;
    // An empty drop must be refused and must also leave the status alone, which the next line
    // checks before a real drop changes it.
    EXPECT_FALSE(d.DropFiles(w, {}, 40, 40));
    EXPECT_EQ(appcore_methods::rb_fa_dragmgr_get_status(token), k_drag_status_installed);
    EXPECT_TRUE(d.DropFiles(w, {file}, 40, 40));
    EXPECT_EQ(appcore_methods::rb_fa_dragmgr_get_status(token), k_drag_status_dropped_in);

    // A receiver asking for the promised files names where they go.
    FSSpec where{};
    ASSERT_EQ(tvmac_PathMakeFSSpec(dir.path().c_str(), &where), noErr);
    // The same record is used again with its reference still set; for this selector, data points
    // to the location the receiver names.
    io.selector = k_drag_promised;
    io.data = &where;
    fa_dragmgr_interface(&io);
    EXPECT_EQ(appcore_methods::rb_fa_dragmgr_get_status(token), k_drag_status_promised);
    FSSpec back{};
    fa_dragmgr_return_fsspec(&back, data);
    EXPECT_EQ(std::memcmp(&back, &where, sizeof back), 0);

    appcore_methods::rb_fa_dragmgr_interface_dispose(token);
    EXPECT_EQ(appcore_methods::rb_fa_dragmgr_get_status(token), k_drag_status_removed);
    EXPECT_EQ((*data)->drag.rectangles, nullptr);
    EXPECT_EQ((*data)->drag.window, 0);
    EXPECT_FALSE(d.DropFiles(w, {file}, 40, 40)) << "the handlers are gone";
    fa_quit(data);
}

// A conversion through the server that the user cancels in the progress
// window: the wait delivers the window's events, the click ends it, and the
// server is told once.
TEST_F(AppcoreProgress, CancelInTheWindowStopsAConversionThroughTheServer) {
    ProgressWindow w;
    testkit::TempDir dir("progress-server");
    // Client and server meet through this folder: the server writes its information file there, so
    // the variable has to name the same path.
    setenv("TV_SERVER_INFO_DIR", (dir.path() / "server").c_str(), 1);
    appcore_test::ScriptedServer server((dir.path() / "server").string());
    // Holds the request open without a reply until a cancel arrives, so within the 10 s limit only
    // the click can end the conversion.
    server.answer = [&](int) { server.wait_for_cancel(); };
    const unsigned char name[] = "\x04Main";
    const int32_t token = fa_init_core_handle(name, 0);
    fa_core_handle data = fa_core_from_token(token);
    Handle list = NewHandleClear(sizeof(fa_plug_in_info));
    auto* e = reinterpret_cast<fa_plug_in_info*>(*list);
    (*data)->conversion_list = list;
    e->unique_id = 1;
    e->source_object_type = k_object_wp;
    ASSERT_EQ(tvmac_PathMakeFSSpec(dir.write("a.pdf", "%PDF").c_str(), &e->file_spec), noErr);
    FSSpec dest{};
    ASSERT_EQ(tvmac_PathMakeFSSpec(dir.write("a.txt", "").c_str(), &dest), noErr);
    appcore::fa_set_status_dialog_windowptr(w.Handle(), w.cancel->Handle());
    // The timer fires only if the thread blocked in the conversion call below keeps handling
    // events, so the click itself proves that the wait runs the event loop.
    QTimer::singleShot(200, [&] { d.Click(w.cancel); });
    EXPECT_EQ(fa_convert_file_using_server(data, &dest, 1, nullptr, false, false), k_fa_cancelled);
    // The cancel comes in on a connection of its own, served by another thread, so it may be
    // recorded only after the conversion has returned. Waiting here keeps the count below from
    // being taken too early.
    EXPECT_TRUE(server.wait_for_cancel());
    EXPECT_EQ(server.cancels.size(), 1u);
    EXPECT_EQ(appcore::progress().event_loop_on, 0);
    unsetenv("TV_SERVER_INFO_DIR");
    fa_quit(data);
}

// --- drags out of the conversion list ------------------------------------------------------

// The mouse as the test moves it: the button and the pointer.
bool g_button_down = false;
int32_t g_pointer[2] = {0, 0};  // x, y
uint8_t TestStillDown() { return g_button_down ? 1 : 0; }
// A clock that moves a tick each time it is read.
uint32_t TestTicks() {
    // Time moves by being asked for, so a loop that waits for a number of ticks ends after that
    // many reads without any real delay.
    static uint32_t ticks = 0;
    return ticks++;
}
void TestPosition(int32_t, int32_t* x, int32_t* y) {
    *x = g_pointer[0];
    *y = g_pointer[1];
}

std::vector<int32_t> g_selectors;
int32_t RecordingClient(drag_io_rec* io) {
    // The selector is noted before the call is passed on to the real handler, so the list shows
    // the order of requests while the drag behaves as usual.
    g_selectors.push_back(io->selector);
    return fa_dragmgr_interface(io);
}

TEST(AppcoreDrag, ADragOutPromisesItsFilesWhereTheyAreDroppedOrTellsOfTheTrash) {
    appcore_test::FakeRuntime rt;
    // The replacements have to be in place before Start, since the plug-in may look the services
    // up from then on.
    rt.overrides[TVGUI_SERVICE_MOUSE_STILL_DOWN] = reinterpret_cast<void*>(&TestStillDown);
    rt.overrides[TVGUI_SERVICE_MOUSE_POSITION] = reinterpret_cast<void*>(&TestPosition);
    rt.overrides[TVGUI_SERVICE_TICKS] = reinterpret_cast<void*>(&TestTicks);
    rt.Start();
    const unsigned char name[] = "\x04Main";
    const int32_t token = fa_init_core_handle(name, 0);
    fa_core_handle data = fa_core_from_token(token);
    gui::Window w((gui::testing::TestApp(), "MainWindow"));
    w.Show();
    // Puts the recording client in as the drag callback, with the token as its reference, so that
    // requests made during a drag out pass through g_selectors.
    afs_api_dragmgr_init(&RecordingClient, reinterpret_cast<void*>(intptr_t{token}), 1);
    appcore_methods::rb_fa_dragmgr_interface_init(token, w.Handle(), 30, 25);
    // Three rows stand for three files, with tops at 20, 36 and 52. This is why 10, and 9 in the
    // folder case, appear three times in the expected selectors.
    for (int32_t row = 0; row < 3; ++row)
        appcore_methods::rb_fa_dragmgr_interface_setrect(token, 10, 20 + 16 * row, 200, 16);

    testkit::TempDir dir("drag-out");
    FSRef trash{};
    // The path is looked up on the running system, because the Trash is recognized by the folder a
    // drop ends in.
    ASSERT_EQ(FSFindFolder(kUserDomain, kTrashFolderType, true, &trash), noErr);
    UInt8 trash_path[1024];
    ASSERT_EQ(FSRefMakePath(&trash, trash_path, sizeof trash_path), noErr);
    struct row {
        bool down, moved;
        int32_t action;
        std::string folder;
        std::vector<int32_t> selectors;
        uint8_t status;
    };
    const row rows[] = {
        // released before 12 ticks, or not moved: no drag
        {false, true, 1, "", {}, k_drag_status_installed},
        {true, false, 1, "", {}, k_drag_status_installed},
        // dropped into a folder: each promised file is asked for there
        {true, true, 1, dir.path().string(), {11, 10, 10, 10, 1, 9, 9, 9, 5}, k_drag_status_promised},
        // dropped on the Trash: no file is made
        {true,
         true,
         1,
         reinterpret_cast<char*>(trash_path),
         {11, 10, 10, 10, 1, 5, 8},
         k_drag_status_trashed},
        // given up
        {true, true, 0, "", {11, 10, 10, 10, 1, 5}, k_drag_status_installed},
    };
    for (const row& r : rows) {
        (*data)->drag.status = k_drag_status_installed;
        g_selectors.clear();
        g_button_down = r.down;
        // The drag was set up with its start at 30, 25. An x of 40 is therefore a move of 10,
        // while 30 leaves the pointer exactly at the start.
        g_pointer[0] = r.moved ? 40 : 30;
        g_pointer[1] = 25;
        std::vector<std::string> promises;
        // Plays the user's part in the drag: it reads the promise of each item, starting with the
        // one already current, names the folder dropped on and returns the action, where 0 means
        // the drag was given up.
        gui::DragItem::SetPerformer([&](gui::DragItem& item) {
            do promises.push_back(item.RawData("phfs"));
            while (item.NextItem());
            item.DropFolder = r.folder;
            return r.action;
        });
        EXPECT_EQ(appcore_methods::rb_fa_start_the_drag(token, 10, 20, 200, 16), 0);
        // The performer refers to locals of this pass of the loop, so it is taken out before they
        // go away.
        gui::DragItem::SetPerformer(nullptr);
        EXPECT_EQ(g_selectors, r.selectors) << r.folder;
        EXPECT_EQ(appcore_methods::rb_fa_dragmgr_get_status(token), r.status) << r.folder;
        // An empty list means no drag began, so the performer was not called and there are no
        // promises to check.
        if (r.selectors.empty()) {
            EXPECT_TRUE(promises.empty());
            continue;
        }
        ASSERT_EQ(promises.size(), 3u);
        EXPECT_EQ(promises[0].size(), 14u);
        // The last 4 of the 14 bytes hold the flavor code 'fssP' as a 32-bit number; stored with
        // the low byte first, it reads "Pssf".
        EXPECT_EQ(promises[0].substr(10), std::string("Pssf", 4)) << "the promised flavor, as held in memory";
    }
    // The folder the files went to is the drop location the application reads.
    FSSpec back{}, where{};
    // The Trash drop and the abandoned drag ran after the folder drop, so this also shows that
    // neither of them replaces the location kept from it.
    fa_dragmgr_return_fsspec(&back, data);
    ASSERT_EQ(tvmac_PathMakeFSSpec(dir.path().c_str(), &where), noErr);
    EXPECT_EQ(std::memcmp(&back, &where, sizeof back), 0);
    fa_quit(data);
}

}  // namespace
