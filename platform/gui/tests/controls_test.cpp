// The other controls: values set by code and by the user raise the same
// events, once per real change; list values round-trip.
#include "gui/controls.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "gui/proplist.h"
#include "gui/testing/driver.h"

namespace gui {
namespace {

using testing::Driver;
using testing::TestApp;
using Log = std::vector<std::string>;

// A window holding one control of class T named C, recording the events
// given, each with its arguments.
template <class T>
class OneControl : public Window {
  public:
    // The comma expression runs TestApp before the Window base is built, so the application exists
    // before any window does. An empty list means the default position and size set below.
    OneControl(std::vector<std::string> events, std::string list = {})
        : Window((TestApp(), "OneControl")), list_(std::move(list)) {
        for (auto& e : events)
            DefineMethod("C_" + e, [this, e](Control*, const Args& a) {
                // An entry is the event's name followed by its integer and string arguments, such
                // as "SplitterMoved 20 0". Arguments of other types are left out.
                std::string s = e;
                for (auto& x : a) {
                    if (auto* i = std::get_if<int32_t>(&x)) s += " " + std::to_string(*i);
                    if (auto* t = std::get_if<std::string>(&x)) s += " " + *t;
                }
                log.push_back(s);
                return false;
            });
        // This has to be settled before Construct, because CreateControls builds the control from
        // list_.
        if (list_.empty())
            list_ = PropListBuilder()
                        .Integer("Left", 20)
                        .Integer("Top", 20)
                        .Integer("Width", 120)
                        .Integer("Height", 24)
                        .Bytes();
        EXPECT_EQ(Construct(), kNoErr);
        Show();
        // Whatever construction and the first Show raised is dropped, so a test counts only the
        // events it causes itself.
        log.clear();
    }
    // Construct is called from the constructor above, where virtual calls stop at OneControl. An
    // override in a class derived from this one would not be reached.
    long CreateControls() override {
        c = CreateControl<T>("C", list_);
        return c ? kNoErr : kErrBadList;
    }
    T* c = nullptr;
    Log log;

  private:
    std::string list_;
};

TEST(GuiControls, RangeControlsRaiseValueChangedOncePerRealChange) {
    // Takes any OneControl, so the scroll bar and the slider go through the same steps.
    auto run = [](auto& w, const char* cls) {
        struct Step {
            std::function<void()> act;
            int32_t value;
            size_t events;
        };
        auto* c = w.c;
        // The steps depend on their order, since each starts from the value the last one left.
        // Narrowing the range to 50 pulls 100 down to 50, and widening it to 80 does not bring the
        // old value back. The lists give no Maximum, so the 100 is the control's default.
        const Step steps[] = {
            {[&] { c->SetValue(10); }, 10, 1},
            {[&] { c->SetValue(10); }, 10, 0},
            {[&] { c->SetValue(500); }, 100, 1},   // clamped to Maximum
            {[&] { c->SetRange(0, 50); }, 50, 1},  // a narrower range moves Value
            {[&] { c->SetRange(0, 80); }, 50, 0},
            {[&] { static_cast<QAbstractSlider*>(c->Widget())->setValue(7); }, 7, 1},  // the user
        };
        for (size_t i = 0; i < std::size(steps); ++i) {
            // Cleared before each step, so the count belongs to that step alone.
            w.log.clear();
            steps[i].act();
            EXPECT_EQ(c->Value(), steps[i].value) << cls << " step " << i;
            EXPECT_EQ(w.log.size(), steps[i].events) << cls << " step " << i;
        }
    };
    OneControl<ScrollBar> bar({"ValueChanged"});
    run(bar, "ScrollBar");
    OneControl<Slider> slider({"ValueChanged"});
    run(slider, "Slider");
    // A bar taller than wide runs up and down.
    OneControl<ScrollBar> tall({}, PropListBuilder()
                                       .Integer("Width", 15)
                                       .Integer("Height", 200)
                                       .Integer("Minimum", 5)
                                       .Integer("Maximum", 9)
                                       .Integer("Value", 2)
                                       .Bytes());
    EXPECT_EQ(static_cast<QScrollBar*>(tall.c->Widget())->orientation(), Qt::Vertical);
    // The list asks for 2, which is below its Minimum of 5, so the control starts at 5.
    EXPECT_EQ(tall.c->Value(), 5);
}

TEST(GuiControls, TriangleAndBevelButtonValuesRaiseActionByCodeAndClick) {
    OneControl<DisclosureTriangle> t({"Action"});
    Driver d;
    t.c->SetValue(true);
    // The value is already true, so this adds no Action. The two entries expected below come from
    // the first call and from the click, which turns the value back to false.
    t.c->SetValue(true);
    ASSERT_TRUE(d.Click(t.c));
    EXPECT_FALSE(t.c->Value());
    EXPECT_EQ(t.log, (Log{"Action", "Action"}));

    struct Case {
        int32_t type;
        std::vector<bool> values;  // after each of three clicks
        size_t actions;
    };
    // Type 0 springs back after each click, type 1 flips, and type 2 stays down. Type 2 therefore
    // raises Action for the first click only, while the others raise it for all three.
    const Case cases[] = {
        {0, {false, false, false}, 3}, {1, {true, false, true}, 3}, {2, {true, true, true}, 1}};
    for (const Case& c : cases) {
        // Each type gets a new window, so its log and value start afresh.
        OneControl<BevelButton> b({"Action"}, PropListBuilder()
                                                  .Integer("Width", 60)
                                                  .Integer("Height", 24)
                                                  .Integer("ButtonType", c.type)
                                                  .String("Caption", "Go")
                                                  .Bytes());
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(d.Click(b.c));
            EXPECT_EQ(b.c->Value(), c.values[i]) << c.type << " click " << i;
        }
        EXPECT_EQ(b.log.size(), c.actions) << c.type;
    }
}

TEST(GuiControls, BevelButtonAndContextualMenusAreAnsweredByTheDriver) {
    OneControl<BevelButton> b(
        {"Action"},
        PropListBuilder().Integer("Width", 60).Integer("Height", 24).Integer("HasMenu", 1).Bytes());
    for (auto r : {"Fit", "100%", "200%"}) b.c->AddRow(r);
    Driver d;
    // The answer is queued before the click, because the menu opens and is answered while the
    // click is being handled.
    d.AnswerNextMenu("200%");
    ASSERT_TRUE(d.Click(b.c));
    EXPECT_EQ(b.c->MenuValue(), 2);
    // An answer that matches no row chooses nothing: MenuValue keeps 2 and no second Action is
    // logged.
    d.AnswerNextMenu("none of them");
    ASSERT_TRUE(d.Click(b.c));
    EXPECT_EQ(b.c->MenuValue(), 2);
    EXPECT_EQ(b.log, (Log{"Action"}));

    // A list that is not empty is used as it stands, so this control gets no position or size from
    // OneControl.
    OneControl<ContextualMenu> m({"Action"}, PropListBuilder().String("Name", "C").Bytes());
    m.c->AddRow("Remove");
    m.c->AddRow("-");
    m.c->AddRow("Reveal");
    d.AnswerNextMenu("Reveal");
    // Rows count from 0 and the separator counts as one, so "Reveal" is 2. The Action carries the
    // text of the row.
    EXPECT_EQ(m.c->Open(), 2);
    d.AnswerNextMenu("-");
    EXPECT_EQ(m.c->Open(), -1);  // a separator is no choice
    EXPECT_EQ(m.log, (Log{"Action Reveal"}));
}

TEST(GuiControls, ComboBoxChoosesRowsAndTakesTypedText) {
    // A carriage return ends each row, so the trailing one adds no third row, and ListIndex 0
    // starts the box on "Arial".
    OneControl<ComboBox> w({"Change", "TextChange"}, PropListBuilder()
                                                         .Integer("Width", 120)
                                                         .Integer("Height", 24)
                                                         .String("InitialValue", "Arial\rTimes\r")
                                                         .Integer("ListIndex", 0)
                                                         .Bytes());
    EXPECT_EQ(w.c->Text(), "Arial");
    Driver d;
    ASSERT_TRUE(d.ChoosePopupRow(w.c, 1));
    EXPECT_EQ(w.c->Text(), "Times");
    w.c->SetListIndex(1);  // no change
    // Choosing a row changes the text as well, yet logs Change alone. Choosing the same row again
    // adds nothing.
    EXPECT_EQ(w.log, (Log{"Change"}));
    w.log.clear();
    auto* edit = static_cast<QComboBox*>(w.c->Widget())->lineEdit();
    // With all the text selected, the first key replaces "Times" instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, "Mono");
    EXPECT_EQ(w.c->Text(), "Mono");
    // Typed text that matches no row leaves no row chosen.
    EXPECT_EQ(w.c->ListIndex(), -1);
    EXPECT_EQ(w.log.size(), 4u);  // a TextChange per key
    w.log.clear();
    // Neither setting the text it already has nor removing the rows counts as a change while typed
    // text is shown.
    w.c->SetText("Mono");
    w.c->DeleteAllRows();
    EXPECT_TRUE(w.log.empty());
}

TEST(GuiControls, TextAreaKeepsStyledRunsAndReportsSelection) {
    OneControl<TextArea> w({"TextChange", "SelChange"}, PropListBuilder()
                                                            .Integer("Width", 200)
                                                            .Integer("Height", 100)
                                                            .Boolean("Styled", true)
                                                            .String("Text", "first")
                                                            .Bytes());
    EXPECT_EQ(w.c->Text(), "first");
    w.c->AppendText("\rsecond");
    EXPECT_EQ(w.c->Text(), "first\rsecond");
    w.c->SetText("first\rsecond");  // the same: nothing
    // Only AppendText changed the text, so there is one entry.
    EXPECT_EQ(w.log, (Log{"TextChange"}));
    w.log.clear();
    // The arguments are start and length. "first" and the line end take positions 0 to 5, so
    // "second" starts at 6.
    w.c->SetSelection(6, 6);
    EXPECT_EQ(w.c->SelText(), "second");
    w.c->SetSelection(6, 6);
    w.c->SetSelTextSize(18);
    w.c->SetSelBold(true);
    w.c->SetSelTextColor({200, 0, 0});
    w.c->SetSelection(0, 99);  // clamped to the text
    // The text is 5 + 1 + 6 = 12 characters long, so a length of 99 is cut to 12.
    EXPECT_EQ(w.c->SelLength(), 12);
    // One entry is for selecting "second" and one for the clamped selection. Selecting the same
    // range again and setting styles add none.
    EXPECT_EQ(w.log, (Log{"SelChange", "SelChange"}));
    // Styles stay on their run.
    w.c->SetSelection(8, 1);
    // Position 8 lies inside "second", the run that was styled. Position 2, checked below, lies in
    // "first" and stays plain.
    EXPECT_EQ(w.c->SelTextSize(), 18);
    EXPECT_TRUE(w.c->SelBold());
    EXPECT_EQ(w.c->SelTextColor(), (Color{200, 0, 0}));
    w.c->SetSelection(2, 1);
    EXPECT_FALSE(w.c->SelBold());
    // Typing is the user's change.
    w.log.clear();
    w.c->SetSelection(0, 0);
    // Moving the caret may itself log SelChange, so the log is cleared again just before the key
    // is typed.
    w.log.clear();
    QTest::keyClick(w.c->Widget(), 'x');
    EXPECT_EQ(w.c->Text().substr(0, 6), "xfirst");
    ASSERT_FALSE(w.log.empty());
    // Only the first entry is checked, since typing moves the caret too and may log more after it.
    EXPECT_EQ(w.log.front(), "TextChange");
}

TEST(GuiControls, CanvasPaintsThroughItsGraphicsIntoTheGrabbedWindow) {
    struct W : Window {
        W() : Window((TestApp(), "CanvasWindow")) {}
        long CreateControls() override {
            c = CreateControl<Canvas>("C", PropListBuilder()
                                               .Integer("Left", 60)
                                               .Integer("Top", 10)
                                               .Integer("Width", 20)
                                               .Integer("Height", 20)
                                               .Bytes());
            return c ? kNoErr : kErrBadList;
        }
        Canvas* c = nullptr;
    } w;
    int paints = 0;
    // Defined before Construct and Show, so that no paint can come before its handler.
    w.DefineMethod("C_Paint", [&paints](Control* c, const Args&) {
        Graphics* g = static_cast<Canvas*>(c)->CurrentGraphics();
        EXPECT_NE(g, nullptr);
        if (!g) return false;
        EXPECT_EQ(g->Width(), 20);
        // Text widths depend on the font in use, so they are compared with each other and not with
        // fixed numbers.
        EXPECT_GT(g->StringWidth("wide text"), g->StringWidth("w"));
        g->ForeColor = {255, 0, 0};
        g->FillRect(0, 0, g->Width(), g->Height());
        ++paints;
        return false;
    });
    ASSERT_EQ(w.Construct(), kNoErr);
    w.Show();
    Driver d;
    QImage shot = d.Grab(w);
    EXPECT_GT(paints, 0);
    // The canvas covers x 60 to 79 and y 10 to 29. The first point is inside it; the second, at x
    // 50, is to its left and shows that the fill does not spill over.
    EXPECT_EQ(shot.pixelColor(70, 20), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(50, 20), QColor(255, 0, 0));
    EXPECT_EQ(w.c->CurrentGraphics(), nullptr);  // only while Paint runs
}

TEST(GuiControls, SplitterMovesWithinItsLeastAreasAndReportsTheMove) {
    OneControl<WindowSplitter> w({"SplitterMoved"}, PropListBuilder()
                                                        .Integer("Left", 100)
                                                        .Integer("Top", 0)
                                                        .Integer("Width", 6)
                                                        .Integer("Height", 200)
                                                        .Integer("MinBeforeArea", 50)
                                                        .Integer("MinAfterArea", 40)
                                                        .Bytes());
    ASSERT_TRUE(w.c->Vertical());
    struct Step {
        int32_t delta, moved, left;
    };
    // The window is 300 wide: the splitter stays within 50 .. 300 - 40 - 6.
    const Step steps[] = {{20, 20, 120}, {-200, -70, 50}, {0, 0, 50}, {1000, 204, 254}};
    for (const Step& s : steps) {
        EXPECT_EQ(w.c->MoveBy(s.delta), s.moved) << s.delta;
        EXPECT_EQ(w.c->Left(), s.left) << s.delta;
    }
    // Four steps leave three entries, because the move of 0 raises nothing. The distance reported
    // is the one really moved, not the one asked for.
    EXPECT_EQ(w.log, (Log{"SplitterMoved 20 0", "SplitterMoved -70 0", "SplitterMoved 204 0"}));
    // The user's drag goes the same way.
    w.log.clear();
    Driver d;
    // The drag goes from x 3 to x -27 within the splitter, a move of -30, which takes Left from
    // 254 to 224.
    ASSERT_TRUE(d.Drag(w.c, 3, 100, -27, 100));
    EXPECT_EQ(w.c->Left(), 224);
    EXPECT_EQ(w.log, (Log{"SplitterMoved -30 0"}));
}

TEST(GuiControls, ArrowsAndPlacardRaiseTheirEventsOnClicks) {
    OneControl<UpDownArrows> a({"Up", "Down"},
                               PropListBuilder().Integer("Width", 16).Integer("Height", 40).Bytes());
    // The two buttons are found by their Qt object names, so those names must stay "down" and
    // "up".
    QTest::mouseClick(a.c->Widget()->findChild<QToolButton*>("down"), Qt::LeftButton);
    QTest::mouseClick(a.c->Widget()->findChild<QToolButton*>("up"), Qt::LeftButton);
    EXPECT_EQ(a.log, (Log{"Down", "Up"}));
    OneControl<Placard> p({"Action"});
    // Setting a placard's value by code raises no Action, unlike the disclosure triangle; only the
    // click does.
    p.c->SetValue(true);
    EXPECT_TRUE(p.c->Value());
    EXPECT_TRUE(p.log.empty());
    Driver d;
    ASSERT_TRUE(d.Click(p.c));
    EXPECT_EQ(p.log, (Log{"Action"}));
}

}  // namespace
}  // namespace gui
