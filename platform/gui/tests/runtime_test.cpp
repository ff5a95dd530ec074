// The runtime's event semantics: creation sequence, change events raised by
// code and by the user alike, radio groups, tab pages, timers, edge locks.
#include "gui/runtime.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "gui/proplist.h"
#include "gui/testing/driver.h"
#include "gui/thread.h"

namespace gui {
namespace {

using testing::Driver;
using testing::TestApp;

// A window that records every event it handles, in order.
class LogWindow : public Window {
  public:
    // The comma expression calls TestApp() before the base class is built and passes on only the
    // string, so the application exists by the time a window needs it.
    LogWindow() : Window((TestApp(), "LogWindow")) {}
    // Shared by all recorders of this window. Tests with several stages clear it between them, so
    // a comparison covers only what happened since.
    std::vector<std::string> log;
    // Binds `<control>_<event>` to a recorder answering `result`.
    void Record(const std::string& method, bool result = false) {
        // The handler keeps its own copy of the name and the answer but points back at this
        // window, so it must not run once the window is gone. The answer matters for events such
        // as KeyDown, where true stops the default handling.
        DefineMethod(method, [this, method, result](Control*, const Args&) {
            log.push_back(method);
            return result;
        });
    }
};

// Builds the encoded property list most controls here start from. Callers add class-specific
// properties by appending the bytes of a second list, so one control can take its geometry and its
// own settings in a single call.
std::string Geometry(int32_t l, int32_t t, int32_t w, int32_t h, std::string_view parent = "",
                     int32_t page = 0) {
    return PropListBuilder()
        .Integer("Left", l)
        .Integer("Top", t)
        .Integer("Width", w)
        .Integer("Height", h)
        .String("InitialParent", parent)
        .Integer("TabPanelIndex", page)
        .Bytes();
}

TEST(GuiRuntime, ControlsOpenInCreationOrderBeforeTheWindow) {
    struct W : LogWindow {
        long CreateControls() override {
            log.push_back("create");
            CreateControl<PushButton>("B", Geometry(0, 0, 80, 20));
            // The first control's events are bound before the second exists.
            log.push_back(IsOpen() ? "open too early" : "B created");
            // "A" is made after "B" on purpose: an opening order sorted by name instead of by
            // creation would then fail the comparison.
            CreateControl<CheckBox>("A", Geometry(0, 30, 80, 20));
            CreateControl<Timer>("T", PropListBuilder().Integer("Mode", 0).Bytes());
            return kNoErr;
        }
    } w;
    // The recorders are defined before Construct, so an event raised while the controls are still
    // being made would show up too. T_Open and A_Action are recorded only to prove that they stay
    // out of the log.
    for (auto m : {"B_Open", "A_Open", "T_Open", "Open", "A_Action"}) w.Record(m);
    ASSERT_EQ(w.Construct(), kNoErr);
    // A timer has no Open event; nothing raised Action while the lists applied.
    EXPECT_EQ(w.log, (std::vector<std::string>{"create", "B created", "B_Open", "A_Open", "Open"}));
}

TEST(GuiRuntime, EventsBindByControlAndEventNameExactly) {
    LogWindow w;
    w.Record("Go_Action");
    w.Record("go_Action");  // another control's name
    w.Record("Go_action");  // another event's name
    // Handlers are looked up as the control is created, so the three names above have to be
    // defined first.
    auto* go = w.CreateControl<PushButton>("Go", Geometry(10, 10, 80, 24));
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->IsBound("Action"));
    EXPECT_FALSE(go->IsBound("MouseDown"));
    // The two near-miss names would add entries of their own if matching ignored case, so a log
    // with one entry proves the exact match.
    go->Push();
    EXPECT_EQ(w.log, (std::vector<std::string>{"Go_Action"}));
}

TEST(GuiRuntime, ListsThatAreNotWellFormedCreateNothing) {
    LogWindow w;
    // Never reset between the calls. Each failing call is expected to give a different code from
    // the one before, so a stale value can't satisfy the next check.
    long err = 0;
    EXPECT_EQ(w.CreateControl<PushButton>("X", "Left \x00\x00", 0, &err), nullptr);
    EXPECT_EQ(err, kErrBadList);
    EXPECT_EQ(w.CreateControl<PushButton>("X", PropListBuilder().Integer("Nonsense", 1).Bytes(), 0, &err),
              nullptr);
    EXPECT_EQ(err, kErrUnknownProperty);
    EXPECT_EQ(w.CreateControl<PushButton>("X", Geometry(0, 0, 1, 1, "NoSuchParent"), 0, &err), nullptr);
    EXPECT_EQ(err, kErrNoParent);
    // Three refused attempts have left the name unused, which is what lets the next call create
    // "X" successfully.
    EXPECT_EQ(w.FindControl("X"), nullptr);
    EXPECT_NE(w.CreateControl<PushButton>("X", "", 0, &err), nullptr);
    // The same arguments that just worked now fail, because the name is taken within this window.
    EXPECT_EQ(w.CreateControl<PushButton>("X", "", 0, &err), nullptr);
    EXPECT_EQ(err, kErrDuplicateName);
}

// A value set by code raises the control's change event once, nested inside
// the setter, and not at all when the value stays.
TEST(GuiRuntime, CodeChangesRaiseTheEventOnlyWhenTheValueChanges) {
    LogWindow w;
    // `depth` is 1 only while a setter is running, and the handler copies it into `seen_depth`. An
    // event delivered after the setter returned would see 0, and one that never came leaves -1.
    int depth = 0, seen_depth = -1;
    auto note = [&](const std::string& m) {
        // The name is captured by value because `m` is a reference to a temporary that ends with
        // the call to `note`. The other captures are locals of the test that outlive the calls.
        w.DefineMethod(m, [&, m](Control*, const Args&) {
            w.log.push_back(m);
            seen_depth = depth;
            return false;
        });
    };
    for (auto m : {"C_Action", "P_Change", "E_TextChange", "T_Change"}) note(m);
    auto* c = w.CreateControl<CheckBox>("C", "");
    // Rows are separated by carriage returns, so this popup has rows 0 to 2. The tab panel below
    // likewise gets pages 0 and 1.
    auto* p = w.CreateControl<PopupMenu>("P", PropListBuilder().String("InitialValue", "a\rb\rc").Bytes());
    auto* e = w.CreateControl<EditField>("E", "");
    auto* t = w.CreateControl<TabPanel>("T", PropListBuilder().String("TabDefinition", "x\ry").Bytes());
    ASSERT_TRUE(c && p && e && t);
    EXPECT_EQ(p->ListIndex(), 0);  // the class's usual value

    struct Case {
        std::function<void()> set;
        const char* event;  // nullptr: nothing raised
    };
    // The order matters, since each case starts from the state the last one left. The popup starts
    // at 0: 2 is a change, 2 again is not, 7 lies past the last row and is ignored, and -1 clears
    // the selection, which counts as a change. The tab panel ignores 5 in the same way.
    const std::vector<Case> cases = {
        {[&] { c->SetValue(true); }, "C_Action"},   {[&] { c->SetValue(true); }, nullptr},
        {[&] { c->SetValue(false); }, "C_Action"},  {[&] { p->SetListIndex(2); }, "P_Change"},
        {[&] { p->SetListIndex(2); }, nullptr},     {[&] { p->SetListIndex(7); }, nullptr},
        {[&] { p->SetListIndex(-1); }, "P_Change"}, {[&] { e->SetText("abc"); }, "E_TextChange"},
        {[&] { e->SetText("abc"); }, nullptr},      {[&] { t->SetValue(1); }, "T_Change"},
        {[&] { t->SetValue(1); }, nullptr},         {[&] { t->SetValue(5); }, nullptr},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Clearing both records here also drops anything raised while the controls were created,
        // so each case is judged alone.
        w.log.clear();
        seen_depth = -1;
        depth = 1;
        cases[i].set();
        depth = 0;
        if (cases[i].event) {
            // Comparing the whole log, not searching it, also catches an event raised twice or a
            // second control reacting.
            EXPECT_EQ(w.log, std::vector<std::string>{cases[i].event}) << "case " << i;
            EXPECT_EQ(seen_depth, 1) << "case " << i << ": raised after the setter returned";
        } else {
            EXPECT_TRUE(w.log.empty()) << "case " << i;
        }
    }
}

TEST(GuiRuntime, EmptyingAPopupRaisesNothingAndAddingSelectsNothing) {
    LogWindow w;
    w.Record("P_Change");
    auto* p = w.CreateControl<PopupMenu>("P", PropListBuilder().String("InitialValue", "a\rb").Bytes());
    // Moves off the initial row 0, so the drop to -1 below is a real change of index that still
    // raises nothing.
    p->SetListIndex(1);
    w.log.clear();
    p->DeleteAllRows();
    EXPECT_EQ(p->ListIndex(), -1);
    p->AddRow("first");
    p->AddRow("second");
    // Rows added later leave the index at -1, unlike rows given in InitialValue, which start with
    // row 0 selected.
    EXPECT_EQ(p->ListIndex(), -1);
    EXPECT_TRUE(w.log.empty());
    // Going from -1 to 0 is a change like any other, so this raises the single event that the
    // final check expects.
    p->SetListIndex(0);
    EXPECT_EQ(p->Text(), "first");
    EXPECT_EQ(w.log, std::vector<std::string>{"P_Change"});
}

TEST(GuiRuntime, UserActionsRaiseTheSameEvents) {
    LogWindow w;
    // These handlers answer false, so they only watch and the control's own reaction still takes
    // place.
    for (auto m : {"B_Action", "C_Action", "P_Change", "E_TextChange"}) w.Record(m);
    w.Record("E_KeyDown");
    auto* b = w.CreateControl<PushButton>("B", Geometry(10, 10, 80, 24));
    auto* c = w.CreateControl<CheckBox>("C", Geometry(10, 40, 80, 24));
    auto* p = w.CreateControl<PopupMenu>(
        "P", Geometry(10, 70, 120, 24) + PropListBuilder().String("InitialValue", "a\rb").Bytes());
    auto* e = w.CreateControl<EditField>("E", Geometry(10, 100, 120, 24));
    // The window is shown before the driver acts, as a control that isn't showing takes no click.
    w.Show();
    Driver d;
    ASSERT_TRUE(d.Click(b));
    ASSERT_TRUE(d.Click(c));
    EXPECT_TRUE(c->Value());
    ASSERT_TRUE(d.ChoosePopupRow(p, 1));
    EXPECT_EQ(p->ListIndex(), 1);
    ASSERT_TRUE(d.ChoosePopupRow(p, 1));  // the same row again: no change
    // Three keys, the last a backspace: the text goes "a", "ab", "a". Each key gives a KeyDown and
    // then a TextChange, which accounts for the six E_ entries in the log.
    ASSERT_TRUE(d.Keys(e, "ab\b"));
    EXPECT_EQ(e->Text(), "a");
    EXPECT_EQ(w.log,
              (std::vector<std::string>{"B_Action", "C_Action", "P_Change", "E_KeyDown", "E_TextChange",
                                        "E_KeyDown", "E_TextChange", "E_KeyDown", "E_TextChange"}));
}

TEST(GuiRuntime, KeyDownTrueSwallowsTheKeyAndLimitTextHolds) {
    LogWindow w;
    // The key arrives as a string in the first argument. Only "x" is answered with true, so only
    // that key is kept from the field.
    w.DefineMethod("E_KeyDown",
                   [](Control*, const Args& a) { return std::get<std::string>(a.at(0)) == "x"; });
    auto* e = w.CreateControl<EditField>(
        "E", Geometry(0, 0, 100, 20) + PropListBuilder().Integer("LimitText", 3).Bytes());
    w.Show();
    Driver d;
    // "x" is swallowed, "a", "b" and "c" fill the limit of three, and "d" is refused, leaving
    // "abc".
    d.Keys(e, "axbcd");
    EXPECT_EQ(e->Text(), "abc");
    // The limit holds for code as well as typing: a longer text is cut to its first three
    // characters, not rejected.
    e->SetText("123456");
    EXPECT_EQ(e->Text(), "123");
}

TEST(GuiRuntime, RadioButtonsAreExclusivePerParent) {
    LogWindow w;
    for (auto m : {"R1_Action", "R2_Action", "R3_Action"}) w.Record(m);
    w.CreateControl<GroupBox>("G", Geometry(0, 0, 200, 200));
    // R1 starts out chosen inside the group box, while R3 below starts out chosen directly on the
    // window.
    auto* r1 = w.CreateControl<RadioButton>(
        "R1", Geometry(10, 10, 80, 20, "G") + PropListBuilder().Boolean("Value", true).Bytes());
    auto* r2 = w.CreateControl<RadioButton>("R2", Geometry(10, 40, 80, 20, "G"));
    auto* r3 = w.CreateControl<RadioButton>(
        "R3", Geometry(210, 10, 80, 20) + PropListBuilder().Boolean("Value", true).Bytes());
    ASSERT_TRUE(r1 && r2 && r3);
    EXPECT_TRUE(r1->Value() && r3->Value());  // two parents, two groups
    r2->SetValue(true);
    EXPECT_FALSE(r1->Value());
    EXPECT_TRUE(r2->Value() && r3->Value());
    // The log hasn't been cleared since the window was made, so this also shows that an initial
    // Value of true raises nothing. R1 loses its value here without an Action: only the newly
    // chosen button reports.
    EXPECT_EQ(w.log, std::vector<std::string>{"R2_Action"});
    w.Show();
    Driver d;
    w.log.clear();
    d.Click(r2);  // already chosen: stays, nothing raised
    EXPECT_TRUE(r2->Value());
    d.Click(r1);
    EXPECT_TRUE(r1->Value());
    EXPECT_FALSE(r2->Value());
    EXPECT_EQ(w.log, std::vector<std::string>{"R1_Action"});
}

TEST(GuiRuntime, ATabPageShowsOnlyWhileCurrentAndItsContainerShows) {
    LogWindow w;
    auto tabs = [](std::string_view titles) {
        return PropListBuilder().String("TabDefinition", titles).Bytes();
    };
    auto* outer = w.CreateControl<TabPanel>("Outer", Geometry(0, 0, 400, 300) + tabs("one\rtwo"));
    // TabPanelIndex counts pages from 1, while a panel's Value counts from 0. Inner sits on page 1
    // and shows when Outer's value is 0. On3, on page 3 of Inner, needs Inner's value to be 2.
    auto* inner =
        w.CreateControl<TabPanel>("Inner", Geometry(10, 30, 300, 200, "Outer", 1) + tabs("a\rb\rc"));
    auto* on3 = w.CreateControl<StaticText>("On3", Geometry(20, 60, 50, 20, "Inner", 3));
    auto* on2 = w.CreateControl<StaticText>("On2", Geometry(20, 60, 50, 20, "Outer", 2));
    ASSERT_TRUE(outer && inner && on3 && on2);
    w.Show();
    struct Case {
        int outer, inner;
        bool on3_visible;
        bool shown_inner, shown_on3, shown_on2;
    };
    // In the third case Outer is at 1, so Inner's page is hidden and On3 goes with it, although
    // Inner itself is at 2 and On3's own flag is true. On2 shows instead. The fourth case hides
    // On3 by its flag alone, and the fifth brings it back.
    const Case cases[] = {
        {0, 0, true, true, false, false},  {0, 2, true, true, true, false}, {1, 2, true, false, false, true},
        {0, 2, false, true, false, false}, {0, 2, true, true, true, false},
    };
    for (const Case& c : cases) {
        outer->SetValue(c.outer);
        inner->SetValue(c.inner);
        on3->SetVisible(c.on3_visible);
        EXPECT_EQ(inner->Shown(), c.shown_inner);
        EXPECT_EQ(on3->Shown(), c.shown_on3);
        EXPECT_EQ(on2->Shown(), c.shown_on2);
        // The runtime's answer has to agree with what Qt really displays, so the widget is asked
        // as well.
        EXPECT_EQ(on3->Widget()->isVisible(), c.shown_on3);
        // Its own flag stays its own.
        EXPECT_EQ(on3->Visible(), c.on3_visible);
    }
    Driver d;
    outer->SetValue(1);
    EXPECT_FALSE(d.Click(inner, 0)) << "a control on a hidden page takes no click";
    outer->SetValue(0);
    EXPECT_TRUE(d.Click(inner, 0));
    // The loop left Inner at 2 and the refused click didn't change it, so 0 here proves that the
    // second click arrived.
    EXPECT_EQ(inner->Value(), 0);
}

TEST(GuiRuntime, TimersFireOnTheVirtualClock) {
    LogWindow w;
    int fired_once = 0, fired_many = 0;
    // The comma expression counts the call and then answers false. The counters are captured by
    // reference so the test can read them.
    w.DefineMethod("Once_Action", [&](Control*, const Args&) { return ++fired_once, false; });
    w.DefineMethod("Many_Action", [&](Control*, const Args&) { return ++fired_many, false; });
    auto* once =
        w.CreateControl<Timer>("Once", PropListBuilder().Integer("Mode", 1).Integer("Period", 100).Bytes());
    // Period comes before Mode here and after it in the timer above, so both orders of the two
    // properties are covered.
    auto* many =
        w.CreateControl<Timer>("Many", PropListBuilder().Integer("Period", 500).Integer("Mode", 0).Bytes());
    ASSERT_TRUE(once && many);
    Driver d;
    d.AdvanceTimers(99);
    EXPECT_EQ(fired_once, 0);
    d.AdvanceTimers(1);
    EXPECT_EQ(fired_once, 1);
    // A timer in mode 1 fires once and then drops back to mode 0, so the long advances below can't
    // fire it again.
    EXPECT_EQ(once->Mode(), 0);
    // The timer was idle until now, so its period counts from this point. Advancing 1600 passes
    // 500, 1000 and 1500, which makes three firings with 100 left over.
    many->SetMode(2);
    d.AdvanceTimers(1600);
    EXPECT_EQ(fired_many, 3);
    EXPECT_EQ(fired_once, 1);
    many->SetMode(0);
    d.AdvanceTimers(5000);
    EXPECT_EQ(fired_many, 3);
}

TEST(GuiRuntime, EdgeLocksApplyBeforeResized) {
    LogWindow w;
    auto locks = [](bool l, bool t, bool r, bool b) {
        return PropListBuilder()
            .Boolean("LockLeft", l)
            .Boolean("LockTop", t)
            .Boolean("LockRight", r)
            .Boolean("LockBottom", b)
            .Bytes();
    };
    // The size is set before any control exists, so the distances to the right and bottom edges
    // refer to a window of 400 by 300.
    w.SetSize(400, 300);
    auto* grow =
        w.CreateControl<StaticText>("Grow", Geometry(10, 10, 100, 50) + locks(true, true, true, true));
    auto* pin =
        w.CreateControl<StaticText>("Pin", Geometry(300, 250, 50, 20) + locks(false, false, true, true));
    auto* stay =
        w.CreateControl<StaticText>("Stay", Geometry(10, 250, 50, 20) + locks(true, true, false, false));
    int32_t seen_width = 0;
    // Reads the width while the event is being handled. If the locks were applied after Resized,
    // the handler would still see the old width of 100.
    w.DefineMethod("Resized", [&](Control*, const Args&) { return seen_width = grow->Width(), false; });
    ASSERT_EQ(w.Construct(), kNoErr);
    w.SetSize(500, 350);
    // The window grows by 100 across and 50 down. Grow is locked on all four sides and stretches
    // to 200 by 100. Pin is locked right and bottom, keeps its size and moves from 300,250 to
    // 400,300. Stay is locked left and top and doesn't move.
    EXPECT_EQ(seen_width, 200);
    EXPECT_EQ(grow->Height(), 100);
    EXPECT_EQ(pin->Left(), 400);
    EXPECT_EQ(pin->Top(), 300);
    EXPECT_EQ(stay->Left(), 10);
    EXPECT_EQ(stay->Top(), 250);
}

TEST(GuiRuntime, CancelCloseRefusesTheClose) {
    LogWindow w;
    bool refuse = true;
    // Captures the flag by reference, so the same handler refuses the first attempt and allows the
    // second.
    w.DefineMethod("CancelClose", [&](Control*, const Args&) { return refuse; });
    w.Record("Close");
    w.Show();
    EXPECT_FALSE(w.Close());
    EXPECT_TRUE(w.Visible());
    refuse = false;
    EXPECT_TRUE(w.Close());
    EXPECT_FALSE(w.Visible());
    // One entry for two attempts: the refused close didn't raise Close.
    EXPECT_EQ(w.log, std::vector<std::string>{"Close"});
}

TEST(GuiRuntime, AppOpenComesBeforeAnyOpenDocument) {
    App& app = TestApp();
    // The test only makes sense on an application that hasn't been opened, so it stops here if
    // Open has already run.
    ASSERT_FALSE(app.Opened());
    std::vector<std::string> log;
    app.DefineMethod("Open", [&](const Args&) { return log.push_back("Open"), false; });
    app.DefineMethod("OpenDocument", [&](const Args& a) {
        return log.push_back("Doc " + std::get<std::string>(a.at(0))), false;
    });
    // A document that arrives before Open is held back, then delivered right after the Open event
    // and ahead of later documents.
    app.OpenDocument("/tmp/a.pdf");
    EXPECT_TRUE(log.empty());
    app.Open();
    app.OpenDocument("/tmp/b.pdf");
    EXPECT_EQ(log, (std::vector<std::string>{"Open", "Doc /tmp/a.pdf", "Doc /tmp/b.pdf"}));
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// A MouseDown that answers true takes the click; a contextual-click handler
// takes right clicks only, and an ordinary click goes on to the control.
TEST(GuiRuntimeMouse, MouseDownTrueTakesTheClick) {
    struct W : Window {
        W() : Window((testing::TestApp(), "W")) {}
    } w;
    std::vector<std::string> log;
    auto rec = [&](std::string name, bool result) {
        // The mouse events carry two integers, which are added to the entry as in "Take_MouseDown
        // 5,6". Action has no arguments and logs its bare name.
        w.DefineMethod(name, [&log, name, result](Control*, const Args& a) {
            log.push_back(name + (a.size() == 2 ? " " + std::to_string(std::get<int32_t>(a[0])) + "," +
                                                      std::to_string(std::get<int32_t>(a[1]))
                                                : ""));
            return result;
        });
    };
    rec("Take_MouseDown", true);
    rec("Take_MouseDrag", false);
    rec("Take_MouseUp", false);
    // Recorded only to show it stays out: once MouseDown has answered true, the button's own push
    // must not happen.
    rec("Take_Action", false);
    w.DefineMethod("Ctx_MouseDown", [&](Control*, const Args&) {
        log.push_back(Control::IsContextualClick() ? "Ctx contextual" : "Ctx plain");
        // A right click answers true and is taken here, so the box isn't ticked. A plain click
        // answers false and goes on to tick the box and raise Action.
        return Control::IsContextualClick();
    });
    rec("Ctx_Action", false);
    auto geometry = [](int32_t top) {
        return PropListBuilder()
            .Integer("Left", 10)
            .Integer("Top", top)
            .Integer("Width", 100)
            .Integer("Height", 30)
            .Bytes();
    };
    auto* take = w.CreateControl<PushButton>("Take", geometry(10));
    auto* ctx = w.CreateControl<CheckBox>("Ctx", geometry(50));
    ASSERT_TRUE(take && ctx);
    w.Show();
    testing::Driver d;
    // Presses at 5,6 and lets go at 40,12. The handlers must see the same numbers the driver was
    // given.
    ASSERT_TRUE(d.Drag(take, 5, 6, 40, 12));
    EXPECT_EQ(log,
              (std::vector<std::string>{"Take_MouseDown 5,6", "Take_MouseDrag 40,12", "Take_MouseUp 40,12"}));
    log.clear();
    ASSERT_TRUE(d.ContextClick(ctx));
    EXPECT_FALSE(ctx->Value());
    ASSERT_TRUE(d.Click(ctx));
    EXPECT_TRUE(ctx->Value());
    EXPECT_EQ(log, (std::vector<std::string>{"Ctx contextual", "Ctx plain", "Ctx_Action"}));
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// ShowModal returns once the dialog is closed, whether it was called on the
// GUI thread's stack (nested loop) or from a runtime thread (suspended).
TEST(GuiRuntimeModal, ShowModalReturnsWhenTheDialogCloses) {
    App& app = testing::TestApp();
    struct Dialog : Window {
        Dialog() : Window("Dialog") {}
        int answer = 0;
    } dialog;
    dialog.DefineMethod("OK_Action", [&](Control*, const Args&) {
        // The answer is stored before Close, so it is ready for whoever is waiting in ShowModal.
        dialog.answer = 1;
        dialog.Close();
        return false;
    });
    auto* ok = dialog.CreateControl<PushButton>(
        "OK", PropListBuilder().Integer("Width", 80).Integer("Height", 24).String("Caption", "OK").Bytes());
    ASSERT_NE(ok, nullptr);
    testing::Driver d;
    std::vector<std::string> log;
    // Has to be set up before ShowModal, which doesn't return to this function until the dialog
    // closes. The click that closes it must therefore come from this callback, run while the
    // dialog is up.
    app.AnswerNextModal([&](Window& w) {
        log.push_back(w.IsModal() ? "modal" : "not modal");
        d.Click(w.FindControl("OK"));
    });
    dialog.ShowModal();
    log.push_back("returned " + std::to_string(dialog.answer));
    EXPECT_EQ(log, (std::vector<std::string>{"modal", "returned 1"}));

    // From a thread: the thread waits, the GUI goes on.
    dialog.answer = 0;
    log.clear();
    Thread t;
    t.OnRun = [&](Thread&) {
        // On a runtime thread this suspends only that thread. ResumeReady below returns with the
        // dialog still open, so the test can click the button itself.
        dialog.ShowModal();
        log.push_back("thread returned " + std::to_string(dialog.answer));
    };
    t.Run();
    Thread::ResumeReady();
    EXPECT_TRUE(dialog.Visible());
    EXPECT_EQ(t.CurrentState(), Thread::Waiting);
    EXPECT_TRUE(log.empty());
    d.Click(ok);
    // The click closes the dialog, but the thread needs another turn before it can continue past
    // ShowModal and write its entry.
    Thread::ResumeReady();
    EXPECT_EQ(log, std::vector<std::string>{"thread returned 1"});
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(GuiRuntimeCancel, EscapeOrCtrlPeriodIsTheUsersCancel) {
    App& app = testing::TestApp();
    Window w("W");
    auto* e = w.CreateControl<EditField>(
        "E", PropListBuilder().Integer("Width", 100).Integer("Height", 20).Bytes());
    ASSERT_NE(e, nullptr);
    w.Show();
    testing::Driver d;
    EXPECT_FALSE(app.UserCancelled());
    d.Keys(e, "ab");
    EXPECT_FALSE(app.UserCancelled());
    d.Keys(e, "\x1b");
    EXPECT_TRUE(app.UserCancelled());
    // Asking also clears the flag, so a loop that polls it sees each cancel once.
    EXPECT_FALSE(app.UserCancelled()) << "once per press";
    // Sent through QTest directly, because the driver's plain string of keys has no place for the
    // Ctrl modifier.
    QTest::keyClick(e->Widget(), Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(app.UserCancelled());
    QTest::keyClick(e->Widget(), Qt::Key_Period);
    EXPECT_FALSE(app.UserCancelled());
    // Neither Escape nor Ctrl+period left a character in the field; only the period typed without
    // the modifier did.
    EXPECT_EQ(e->Text(), "ab.");
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(GuiRuntimeProgress, MaximumZeroIsIndeterminate) {
    // Called for its effect alone: Qt needs the application object before the first widget is
    // made.
    testing::TestApp();
    Window w("W");
    auto* p = w.CreateControl<ProgressBar>("P", PropListBuilder().Integer("Maximum", 0).Bytes());
    ASSERT_NE(p, nullptr);
    // An unchecked cast that relies on the control's widget being a QProgressBar. Another widget
    // class there would make the reads below undefined.
    auto* bar = static_cast<QProgressBar*>(p->Widget());
    EXPECT_EQ(bar->maximum(), 0);  // Qt's busy indicator
    p->SetMaximum(200);
    p->SetValue(50);
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->value(), 50);
    p->SetValue(500);  // kept as set, shown full
    EXPECT_EQ(p->Value(), 500);
    // QProgressBar ignores a value outside its range, so passing 500 straight on would leave the
    // bar at 50. Reading 200 shows that the value is limited before it reaches the widget.
    EXPECT_EQ(bar->value(), 200);
}

}  // namespace
}  // namespace gui
