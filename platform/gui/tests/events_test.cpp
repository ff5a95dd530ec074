// Drops, row drags, focus, the wheel and the window's mouse moves, as the
// conversion list, the preview and the edit fields rely on them.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/dragitem.h"
#include "gui/listbox.h"
#include "gui/proplist.h"
#include "gui/runtime.h"
#include "gui/testing/driver.h"
#include "testkit/files.h"

namespace gui {
namespace {

using testing::Driver;

// Plays user input into real windows and checks which events come out, in which order and with
// which arguments. Geometry packs a control's place into property bytes, EventWindow turns each
// recorded event into one line of its log, and a Driver makes the drops, drags, focus changes and
// wheel turns. Handlers are defined before the controls are created, and the window is shown
// before the driver acts on it. The tests then compare the whole log, so an event too many fails
// as surely as one too few.
std::string Geometry(int32_t left, int32_t top, int32_t width = 120, int32_t height = 80) {
    return PropListBuilder().Bounds(left, top, width, height).Bytes();
}

struct EventWindow : Window {
    // The comma operator runs TestApp first and then yields the title. The Qt application has to
    // exist before the Window base builds any widget.
    EventWindow() : Window((testing::TestApp(), "EventWindow")) {}
    std::vector<std::string> log;
    // Logs the method's name followed by its arguments: whole numbers as digits, a drag item as
    // the names of its files. Other argument types leave no trace in the line. The given result is
    // what the handler answers on each call.
    void Record(const std::string& method, bool result = false) {
        DefineMethod(method, [this, method, result](Control*, const Args& a) {
            std::string line = method;
            for (const Arg& arg : a) {
                if (auto* i = std::get_if<int32_t>(&arg)) line += " " + std::to_string(*i);
                if (auto* d = std::get_if<std::shared_ptr<DragItem>>(&arg)) {
                    // The item already stands on its first entry, so the body runs before NextItem
                    // moves on. Two files give "a.pdf b.pdf", and an entry without a file gives
                    // "-". The walk uses the item up.
                    for (bool more = true; more; more = (*d)->NextItem())
                        line += " " + ((*d)->FolderItemAvailable() ? (*d)->FolderItem()->Name() : "-");
                }
            }
            log.push_back(line);
            return result;
        });
    }
};

TEST(GuiDrops, FileDropsReachTheControlThatTakesThemAsOneItemPerFile) {
    testkit::TempDir dir("tvgui-drop");
    const std::string a = dir.write("a.pdf", "1").string(), b = dir.write("b.pdf", "2").string();
    EventWindow w;
    w.Record("List_DropObject");
    w.Record("Plain_DropObject");
    w.Record("DropObject");
    w.Record("MouseMove");
    auto* list = w.CreateControl<Listbox>("List", Geometry(10, 10));
    auto* plain = w.CreateControl<Listbox>("Plain", Geometry(150, 10));
    ASSERT_TRUE(list && plain);
    list->AcceptFileDrop("special/any");
    w.Show();
    Driver d;
    ASSERT_TRUE(d.DropFiles(list, {a, b}, 30, 40));
    // A control that takes no drops refuses it, and no event is raised.
    EXPECT_FALSE(d.DropFiles(plain, {a}));
    // Both files come in one event, and the trailing 1 is the integer argument after the item.
    EXPECT_EQ(w.log, (std::vector<std::string>{"List_DropObject a.pdf b.pdf 1"}));
    // The window takes drops outside its controls once it accepts them, and
    // follows the mouse over its controls too.
    w.log.clear();
    // The window has not accepted file drops yet, so this one is refused and leaves no line in the
    // log.
    EXPECT_FALSE(d.DropFiles(w, {a}, 200, 200));
    w.AcceptFileDrop("special/any");
    EXPECT_TRUE(d.DropFiles(w, {b}, 200, 200));
    ASSERT_TRUE(d.MoveMouse(plain, 5, 7));
    // The mouse was moved to 5,7 inside the control, whose corner is at 150,10. The window reports
    // its own coordinates, 155,17.
    EXPECT_EQ(w.log, (std::vector<std::string>{"DropObject b.pdf 1", "MouseMove 155 17"}));
}

TEST(GuiDrops, DragEnterTrueRefusesAndTheDropKeepsItsPlace) {
    EventWindow w;
    // Answering true to DragEnter turns the drag away, so no DropObject line may follow it.
    w.Record("Refuse_DragEnter", true);
    w.Record("Refuse_DropObject");
    // Holding the shared pointer keeps the item alive after the event, so its fields can be read
    // later.
    std::shared_ptr<DragItem> seen;
    w.DefineMethod("Take_DropObject", [&](Control*, const Args& a) {
        seen = std::get<std::shared_ptr<DragItem>>(a[0]);
        return false;
    });
    auto* refuse = w.CreateControl<Listbox>("Refuse", Geometry(10, 10));
    auto* take = w.CreateControl<Listbox>("Take", Geometry(150, 10));
    ASSERT_TRUE(refuse && take);
    refuse->AcceptFileDrop("special/any");
    take->AcceptFileDrop("special/any");
    w.Show();
    Driver d;
    EXPECT_FALSE(d.DropFiles(refuse, {"/tmp/x.pdf"}));
    EXPECT_EQ(w.log, (std::vector<std::string>{"Refuse_DragEnter x.pdf 1"}));
    // Taken: the item knows where it landed, in the control's coordinates.
    ASSERT_TRUE(d.DropFiles(take, {"/tmp/x.pdf"}, 25, 35));
    ASSERT_NE(seen, nullptr);
    // These are 25,35 as dropped, not 175,45, which the same point would be in the window.
    EXPECT_EQ(seen->DropLeft, 25);
    EXPECT_EQ(seen->DropTop, 35);
    EXPECT_EQ(seen->ItemCount(), 1);
    EXPECT_FALSE(seen->NextItem());
}

TEST(GuiDrops, DragRowStartsADragOnlyWhenItAnswersTrue) {
    EventWindow w;
    std::vector<int32_t> started;
    // Stands in for the system's drag and notes the row it was asked to drag. It is static, so it
    // serves every drag item until it is cleared at the end, and it refers to a local of this
    // test.
    DragItem::SetPerformer([&](const DragItem& item) {
        started.push_back(std::stoi(item.RawData("wqdv")));
        return int32_t{1};
    });
    bool answer = false;
    w.DefineMethod("List_DragRow", [&](Control*, const Args& a) {
        auto item = std::get<std::shared_ptr<DragItem>>(a[0]);
        // The handler fills the item whatever it answers, so an empty list of started drags is due
        // to the answer and not to missing data.
        item->SetRawData("wqdv", std::to_string(std::get<int32_t>(a[1])));
        return answer;
    });
    auto* list = w.CreateControl<Listbox>("List", Geometry(10, 10, 200, 200));
    ASSERT_TRUE(list);
    for (const char* r : {"one", "two", "three"}) list->AddRow(r);
    w.Show();
    Driver d;
    // Dragging needs EnableDrag; DragRow false starts nothing.
    ASSERT_TRUE(d.DragRow(list, 1));
    // The driver's DragRow reports that the gesture was made, not that a drag began. It is true in
    // all three calls, though only the last one starts a drag.
    list->EnableDrag = true;
    ASSERT_TRUE(d.DragRow(list, 1));
    EXPECT_TRUE(started.empty());
    // The handler holds a reference to this variable, so the next drag gets the new answer.
    answer = true;
    ASSERT_TRUE(d.DragRow(list, 2));
    EXPECT_EQ(started, (std::vector<int32_t>{2}));
    DragItem::SetPerformer(nullptr);
}

TEST(GuiFocus, GotAndLostFocusFollowTheKeyboardFocus) {
    EventWindow w;
    for (const char* m : {"A_GotFocus", "A_LostFocus", "B_GotFocus", "B_LostFocus"}) w.Record(m);
    auto* a = w.CreateControl<EditField>("A", Geometry(10, 10, 100, 22));
    auto* b = w.CreateControl<EditField>("B", Geometry(10, 40, 100, 22));
    ASSERT_TRUE(a && b);
    w.Show();
    Driver d;
    ASSERT_TRUE(d.Focus(a));
    ASSERT_TRUE(d.Focus(b));
    EXPECT_FALSE(a->HasFocus());
    // The field that loses the focus hears of it before the other one gains it.
    EXPECT_EQ(w.log, (std::vector<std::string>{"A_GotFocus", "A_LostFocus", "B_GotFocus"}));
    // Focus on a hidden control cannot be given.
    b->SetVisible(false);
    EXPECT_FALSE(d.Focus(b));
}

TEST(GuiWheel, MouseWheelTrueTakesTheMovement) {
    EventWindow w;
    bool take = true;
    std::vector<int32_t> seen;
    w.DefineMethod("List_MouseWheel", [&](Control*, const Args& a) {
        // The handler reads every argument as a whole number. The last two are the movement across
        // and down, here 0 and 2.
        for (const Arg& v : a) seen.push_back(std::get<int32_t>(v));
        return take;
    });
    auto* list = w.CreateControl<Listbox>("List", Geometry(10, 10, 200, 60));
    ASSERT_TRUE(list);
    // Fifty rows in a list 60 high leave room to scroll. Without that the bar would stay at 0 in
    // both halves of the test.
    for (int i = 0; i < 50; ++i) list->AddRow("row " + std::to_string(i));
    w.Show();
    Driver d;
    ASSERT_TRUE(d.Wheel(list, 0, 2));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2], 0);
    EXPECT_EQ(seen[3], 2);
    auto* bar = static_cast<QAbstractScrollArea*>(list->Widget())->verticalScrollBar();
    // The handler answered true, so the list itself must not move.
    EXPECT_EQ(bar->value(), 0);
    // Not taken: the list scrolls as it would without a handler.
    take = false;
    ASSERT_TRUE(d.Wheel(list, 0, 2));
    EXPECT_GT(bar->value(), 0);
}

}  // namespace
}  // namespace gui
