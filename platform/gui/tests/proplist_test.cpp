// Property lists: the byte format read against each class's property table,
// and a window laid out from lists, checked control by control and grabbed.
#include "gui/proplist.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/listbox.h"
#include "gui/runtime.h"
#include "gui/testing/driver.h"
#include "gui/toolbar.h"

namespace gui {
namespace {

using namespace std::string_literals;
using testing::Driver;
using testing::TestApp;

// The constructor runs before each test's body, so TestApp() has been called before a body creates
// its first control or window. The alias below only gives the suite its name.
struct Fixture : ::testing::Test {
    Fixture() { TestApp(); }
};

using GuiPropertyList = Fixture;

// The byte examples given for the format, each read against the class that
// owns the property.
TEST_F(GuiPropertyList, ReadsEachKindAsItsClassDeclaresIt) {
    CheckBox check;
    TabPanel tabs;
    StaticText text;
    Window window("W");
    struct Case {
        const PropertyTarget* target;
        std::string bytes;
        PropValue want;
    };
    // An entry is a name, one blank and a value with no mark of its kind, so only the class's
    // table tells how many bytes to read. An Integer takes four bytes, high byte first: 00 00 03
    // 23 is 3 * 256 + 35 = 803. A Boolean takes one byte, a colour three, a double eight, and a
    // string a four-byte length with its bytes after it. The s suffix is needed because the lists
    // contain zero bytes, at which a plain C string would end.
    const Case cases[] = {
        {&text, "Top \x00\x00\x03\x23"s, int32_t{803}},
        {&text, "LockRight \x01"s, true},
        {&text, "HelpTag \x00\x00\x00\x00"s, ""s},
        {&text, "TextFont \x00\x00\x00\x06System"s, "System"s},
        {&window, "BackColor \xFF\xFF\xFF"s, Color{255, 255, 255}},
        {&text, "Index \x80\x00\x00\x00"s, int32_t{INT32_MIN}},
        {&text, "Left \xFF\xFF\xFF\xF2"s, int32_t{-14}},
        // One name, two kinds: a check box's Value is one byte, a tab panel's four.
        {&check, "Value \x01"s, true},
        {&tabs, "Value \x00\x00\x00\x02"s, int32_t{2}},
        // A double for a double-typed property.
        {&text, "TextSize \x40\x26\x00\x00\x00\x00\x00\x00"s, 11.0},
    };
    for (const Case& c : cases) {
        std::vector<PropEntry> out;
        ASSERT_EQ(ParsePropertyList(*c.target, c.bytes, &out), kNoErr) << c.bytes;
        // Must hold before out[0] is read; it also shows that the value used up the list exactly,
        // with nothing left over as another entry.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].value, c.want) << c.bytes;
    }
    // An empty string value, then the next entry right after its four zeros.
    std::vector<PropEntry> out;
    ASSERT_EQ(ParsePropertyList(text, "HelpTag \x00\x00\x00\x00Visible \x00"s, &out), kNoErr);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].value, PropValue(false));
}

TEST_F(GuiPropertyList, RejectsWhatIsNotWellFormedAndAppliesNothing) {
    struct Case {
        std::string bytes;
        long err;
    };
    // Two errors are told apart: kErrBadList when the bytes cannot be read as entries,
    // kErrUnknownProperty when a well-formed name is not in the class's table. Top has three of
    // its four bytes here, and Text announces nine bytes where five follow.
    const Case cases[] = {
        {"Top \x00\x00\x03"s, kErrBadList},                // value runs past the end
        {"Text \x00\x00\x00\x09short"s, kErrBadList},      // string longer than the list
        {"Visible \x02"s, kErrBadList},                    // a Boolean is 0 or 1
        {"Visible"s, kErrBadList},                         // no blank
        {" \x01"s, kErrBadList},                           // no name
        {"9Lives \x01"s, kErrBadList},                     // not a name
        {"ScrollBarVertical \x01"s, kErrUnknownProperty},  // the list box's, not a text's
        {"Left \x00\x00\x00\x05Bogus \x01"s, kErrUnknownProperty},
    };
    for (const Case& c : cases) {
        // A new control for each case, so that a value set by one case cannot hide in the next.
        StaticText t;
        EXPECT_EQ(ApplyPropertyList(t, c.bytes), c.err) << c.bytes;
        // The last case begins with a good Left entry, and Left must still be 0: the whole list is
        // read and checked before the first property is set.
        EXPECT_EQ(t.Left(), 0) << "an entry before the fault was applied";
        EXPECT_TRUE(t.Visible());
    }
}

TEST_F(GuiPropertyList, EntryOrderDoesNotMatter) {
    // Both builders get the same eight properties, the second in the opposite order, so a setter
    // that depended on one set before it would make the two controls differ.
    PropListBuilder forward, reverse;
    forward.String("Name", "X")
        .Integer("Left", -1)
        .Integer("Top", -14)
        .Integer("Width", 0)
        .Integer("Height", 0);
    forward.String("Text", "a\rb").Boolean("Visible", false).Integer("TextAlign", 2);
    reverse.Integer("TextAlign", 2).Boolean("Visible", false).String("Text", "a\rb");
    reverse.Integer("Height", 0)
        .Integer("Width", 0)
        .Integer("Top", -14)
        .Integer("Left", -1)
        .String("Name", "X");
    StaticText a, b;
    ASSERT_EQ(ApplyPropertyList(a, forward.Bytes()), kNoErr);
    ASSERT_EQ(ApplyPropertyList(b, reverse.Bytes()), kNoErr);
    // Both are compared with fixed values rather than with each other, so a mistake common to both
    // orders is found too.
    for (StaticText* t : {&a, &b}) {
        EXPECT_EQ(t->Left(), -1);
        EXPECT_EQ(t->Top(), -14);
        EXPECT_EQ(t->Width(), 0);
        EXPECT_EQ(t->Height(), 0);
        // The return character inside the text is kept as it was stored, not turned into a
        // newline.
        EXPECT_EQ(t->Text(), "a\rb");
        EXPECT_FALSE(t->Visible());
        EXPECT_EQ(t->TextAlign, 2);
    }
}

// A part of the main window's layout: a two-page tab panel holding a group
// box holding a four-page tab panel, with controls on their pages, and
// controls outside them. Every position is window-absolute.
class ConversionWindow : public Window {
  public:
    ConversionWindow() : Window("ConversionWindow") {}

  protected:
    // Builds the entries that the placed controls have in common; callers add their own to the
    // result. The page counts from 1 while a tab panel's Value counts from 0: with Value 0 the
    // controls of page 1 show and those of page 2 are hidden. Page 0, the default, is for controls
    // that lie on no page.
    static PropListBuilder Box(std::string_view name, int32_t l, int32_t t, int32_t w, int32_t h,
                               std::string_view parent = "", int32_t page = 0) {
        PropListBuilder b;
        b.String("Name", name).Integer("Index", INT32_MIN).Integer("Left", l).Integer("Top", t);
        b.Integer("Width", w)
            .Integer("Height", h)
            .String("InitialParent", parent)
            .Integer("TabPanelIndex", page);
        return b;
    }
    // The test calls only Construct() and then finds the window's properties and its controls in
    // place, so this and CreateControls() are reached from there. An error returned here is that
    // of the whole list.
    long Layout() override {
        PropListBuilder b;
        b.Integer("Placement", 4).Integer("Width", 929).Integer("Height", 738).Integer("MinWidth", 785);
        // The minimum of 750 is greater than the Height of 738 set above. The test expects both to
        // be kept as given, so setting a minimum must not stretch the window.
        b.Integer("MinHeight", 750)
            .Integer("MaxWidth", 32000)
            .Integer("MaxHeight", 32000)
            .Integer("Frame", 0);
        b.Boolean("Composite", true).Boolean("HasBackColor", false).Colour("BackColor", {255, 255, 255});
        b.String("Title", "Converter").Boolean("Visible", true).Boolean("Resizeable", true);
        return ApplyPropertyList(*this, b.Bytes());
    }
    // Creates the controls one by one and stops at the first that fails, returning its error.
    // Parents come before the controls that name them as InitialParent, and the order also decides
    // which widget lies above another, so a moved block can change the picture.
    long CreateControls() override {
        long err = 0;
        // Gives kNoErr, which counts as false, for a created control and otherwise the error
        // CreateControl stored. err is captured by reference and read after the call has set it. A
        // null control with err still 0 would pass as success, so a failing CreateControl must set
        // err.
        auto check = [&](Control* c) { return c ? kNoErr : err; };
        // auto makes centre a builder of its own, even where a chained call returns a reference to
        // the temporary from Box(); with auto& the entries added below would go to a dead object.
        auto centre = Box("ControlCentreTabPanel", 182, 302, 712, 383)
                          .Boolean("LockLeft", true)
                          .Integer("TabIndex", 10);
        // Captions are divided by a return character and their number gives the number of pages,
        // two here.
        centre.String("TabDefinition", "Conversion Settings\rPDF/XPS Inspector").Boolean("SmallTabs", false);
        centre.Integer("Value", 0);
        // The number after the list is the text size: the list itself sets none, and the test
        // reads 11 back from this panel.
        if (check(CreateControl<TabPanel>("ControlCentreTabPanel", centre.Bytes(), 11, &err))) return err;
        auto group = Box("ConversionTypeGroup", 200, 336, 526, 302, "ControlCentreTabPanel", 1);
        group.String("Caption", " ").Boolean("Bold", true).Integer("TabIndex", 0);
        if (check(CreateControl<GroupBox>("ConversionTypeGroup", group.Bytes(), 11, &err))) return err;
        // Lies on the outer panel's first page through the group box, so it is shown or hidden
        // along with that box when the outer panel changes page.
        auto inner = Box("tab_spreadsheet_type_cp", 234, 387, 466, 187, "ConversionTypeGroup", 1);
        inner.String("TabDefinition",
                     "Processing Options\rAdvanced Options\rFont Substitution\rSheet Options");
        inner.Boolean("SmallTabs", true).Integer("Value", 0).Integer("TabIndex", 1);
        if (check(CreateControl<TabPanel>("tab_spreadsheet_type_cp", inner.Bytes(), 11, &err))) return err;
        auto chk = Box("chk_text", 250, 420, 200, 20, "tab_spreadsheet_type_cp", 1);
        chk.String("Caption", "Text").Boolean("Value", true).Integer("State", 1);
        if (check(CreateControl<CheckBox>("chk_text", chk.Bytes(), 11, &err))) return err;
        auto popup = Box("PopupMenu_v_align_ss", 250, 450, 160, 22, "tab_spreadsheet_type_cp", 1);
        // The items are divided by returns and ListIndex counts from 0, so 1 selects "Middle".
        popup.String("InitialValue", "Top\rMiddle\rBottom\r").Integer("ListIndex", 1);
        if (check(CreateControl<PopupMenu>("PopupMenu_v_align_ss", popup.Bytes(), 11, &err))) return err;
        // Has the same bounds as chk_text on purpose of the layout: they lie on different pages,
        // so at most one of them is shown.
        auto adv = Box("chk_advanced", 250, 420, 200, 20, "tab_spreadsheet_type_cp", 2);
        adv.String("Caption", "Detect tables");
        if (check(CreateControl<CheckBox>("chk_advanced", adv.Bytes(), 11, &err))) return err;
        // On the outer panel's second page, so it starts hidden although its own list does not say
        // so.
        auto insp = Box("InspectorValue", 200, 340, 300, 22, "ControlCentreTabPanel", 2);
        insp.String("Text", "inspector").String("TextFont", "System.UTF8");
        if (check(CreateControl<EditField>("InspectorValue", insp.Bytes(), 11, &err))) return err;
        // A list stored last property first.
        PropListBuilder info;
        info.String("Text", "3 files").Integer("TextAlign", 2).Boolean("LockRight", true);
        info.Integer("Height", 13).Integer("Width", 190).Integer("Top", 247).Integer("Left", 733);
        info.Integer("Index", INT32_MIN).String("Name", "ListBoxInfo");
        if (check(CreateControl<StaticText>("ListBoxInfo", info.Bytes(), 10, &err))) return err;
        auto go =
            Box("ConvertButton", 780, 700, 120, 26).String("Caption", "Convert").Boolean("Default", true);
        if (check(CreateControl<PushButton>("ConvertButton", go.Bytes(), 12, &err))) return err;
        auto progress = Box("PreviewProgress1", 789, 690, 100, 12).Boolean("LockRight", true);
        // Hidden by its own Visible, not by a page: it lies on none, so switching pages does not
        // bring it up.
        progress.Boolean("LockBottom", true)
            .Boolean("Visible", false)
            .Integer("Value", 0)
            .Integer("Maximum", 100);
        if (check(CreateControl<ProgressBar>("PreviewProgress1", progress.Bytes(), 0, &err))) return err;
        // The folder tree with the strip over its heading, and the toolbar.
        auto tree = Box("Navigation", 1, 32, 167, 442).Boolean("LockTop", true).Boolean("LockBottom", true);
        tree.Integer("ColumnCount", 1).String("ColumnWidths", "167").Boolean("HasHeading", true);
        // With HasHeading on, the first line of InitialValue becomes the heading and not a row:
        // the test finds "Folder Tree" as Heading(0) and a ListCount of 0.
        tree.String("InitialValue", "Folder Tree").Boolean("Hierarchical", true).Integer("SelectionType", 0);
        tree.Boolean("EnableDrag", false).Boolean("ScrollbarHorizontal", false).Boolean("Border", true);
        if (check(CreateControl<FinderView>("Navigation", tree.Bytes(), 0, &err))) return err;
        // Naming the tree as parent does not put the strip above it, because the widgets are all
        // direct children of the window's widget. Being created later does, so this block has to
        // stay after the tree.
        auto strip = Box("Navigationheader", 1, 32, 167, 21, "Navigation").Boolean("AcceptFocus", false);
        if (check(CreateControl<Canvas>("Navigationheader", strip.Bytes(), 0, &err))) return err;
        auto bar = Box("MainToolbar", 12, 4, 145, 28).Boolean("Visible", true).Boolean("Enabled", true);
        if (check(CreateControl<Toolbar>("MainToolbar", bar.Bytes(), 0, &err))) return err;
        // Starts from an empty builder instead of Box(): a timer's table has no Left, so the
        // common entries would be refused with kErrUnknownProperty.
        auto timer = PropListBuilder().Integer("Mode", 0).Integer("Period", 500);
        if (check(CreateControl<Timer>("ToolBarIconSettingtimer", timer.Bytes(), 0, &err))) return err;
        return kNoErr;
    }
};

// Each property is declared once, in its class's table: a list, code by name
// and reading back all go through the same entry.
TEST_F(GuiPropertyList, ATablesEntrySetsAndReadsItsProperty) {
    Window w("W");
    std::vector<std::string> log;
    // Counts the check box's Action calls, to show later that a value set by name raises the same
    // event as the setter.
    w.DefineMethod("Check_Action", [&](Control*, const Args&) {
        log.push_back("Action");
        return false;
    });
    auto* check = w.CreateControl<CheckBox>("Check", PropListBuilder().Bounds(5, 6, 70, 20).Bytes());
    auto* list = w.CreateControl<SortableListbox>("List", "");
    auto* timer = w.CreateControl<Timer>("Tick", "");
    auto* area = w.CreateControl<TextArea>("Area", "");
    ASSERT_TRUE(check && list && timer && area);
    struct Case {
        PropertyTarget* target;
        const char* name;
        PropValue value;
    };
    // The targets are kept from case to case and the cases run in this order. Value is set on the
    // check box once, and that is the one entry expected to raise Action.
    const Case cases[] = {
        {check, "Caption", "Keep"s},     {check, "Value", true},        {check, "Left", int32_t{40}},
        {check, "TextSize", 13.0},       {check, "Enabled", false},     {list, "ColumnCount", int32_t{3}},
        {list, "Descending", true},      {list, "Width", int32_t{222}}, {timer, "Period", int32_t{500}},
        {area, "LimitText", int32_t{9}}, {&w, "Title", "Converter"s},   {&w, "MinWidth", int32_t{640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty result would mean that the class's table has no such entry; asking first keeps
        // a misspelt name apart from a value that does not stick.
        ASSERT_TRUE(c.target->KindOf(c.name));
        c.target->SetProperty(c.name, c.value);
        // Asserted first because the next line reads through the optional, which is undefined when
        // it is empty.
        ASSERT_TRUE(c.target->GetProperty(c.name));
        EXPECT_EQ(*c.target->GetProperty(c.name), c.value);
    }
    // By name as by the setter: the check box's Action, once for one change.
    EXPECT_EQ(log, (std::vector<std::string>{"Action"}));
    // The widget has moved as well, from the 5 given by Bounds() to 40, so setting Left by name
    // did more than store a number.
    EXPECT_EQ(check->Widget()->geometry().left(), 40);
    // A subclass's entry over its base's: the list's headings follow its width.
    EXPECT_EQ(list->Width(), 222);
    // Entries the old platform alone used are taken and change nothing; a
    // timer takes only a few of a control's properties.
    EXPECT_EQ(check->KindOf("AutoDeactivate"), PropKind::Boolean);
    EXPECT_FALSE(check->GetProperty("AutoDeactivate"));
    EXPECT_FALSE(timer->KindOf("Left"));
    EXPECT_FALSE(check->KindOf("NoSuchProperty"));
    EXPECT_FALSE(check->GetProperty("NoSuchProperty"));
}

TEST_F(GuiPropertyList, AWindowLaidOutFromListsHasEveryControlInPlace) {
    ConversionWindow w;
    ASSERT_EQ(w.Construct(), kNoErr);
    EXPECT_EQ(w.Width(), 929);
    EXPECT_EQ(w.Height(), 738);
    EXPECT_EQ(w.MinHeight, 750);  // below the design height, and kept
    EXPECT_EQ(w.Placement, 4);
    EXPECT_EQ(w.Title(), "Converter");
    EXPECT_TRUE(w.Visible());

    struct Expect {
        const char* name;
        int32_t l, t, wd, h;
        const char* parent;
        bool shown;
    };
    // Three rows are hidden, for two reasons: chk_advanced and InspectorValue lie on pages that
    // are not in front, while PreviewProgress1 has Visible set to false. Positions stay
    // window-absolute however deep a control is nested.
    const Expect expects[] = {
        {"ControlCentreTabPanel", 182, 302, 712, 383, "", true},
        {"ConversionTypeGroup", 200, 336, 526, 302, "ControlCentreTabPanel", true},
        {"tab_spreadsheet_type_cp", 234, 387, 466, 187, "ConversionTypeGroup", true},
        {"chk_text", 250, 420, 200, 20, "tab_spreadsheet_type_cp", true},
        {"PopupMenu_v_align_ss", 250, 450, 160, 22, "tab_spreadsheet_type_cp", true},
        {"chk_advanced", 250, 420, 200, 20, "tab_spreadsheet_type_cp", false},
        {"InspectorValue", 200, 340, 300, 22, "ControlCentreTabPanel", false},
        {"ListBoxInfo", 733, 247, 190, 13, "", true},
        {"ConvertButton", 780, 700, 120, 26, "", true},
        {"PreviewProgress1", 789, 690, 100, 12, "", false},
        {"Navigation", 1, 32, 167, 442, "", true},
        {"Navigationheader", 1, 32, 167, 21, "Navigation", true},
        {"MainToolbar", 12, 4, 145, 28, "", true},
    };
    // Thirteen rows and the timer make 14. The timer has no row because it has no place to
    // compare, so a control added to CreateControls() needs a row here.
    ASSERT_EQ(w.Controls().size(), std::size(expects) + 1);  // and the timer
    for (const Expect& e : expects) {
        Control* c = w.FindControl(e.name);
        // Stops the test at a missing control, since the lines after it all read through c.
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->Left(), e.l) << e.name;
        EXPECT_EQ(c->Top(), e.t) << e.name;
        EXPECT_EQ(c->Width(), e.wd) << e.name;
        EXPECT_EQ(c->Height(), e.h) << e.name;
        EXPECT_EQ(c->Parent() ? c->Parent()->Name() : "", e.parent) << e.name;
        EXPECT_EQ(c->Shown(), e.shown) << e.name;
        // The widget sits at the same window-absolute place.
        EXPECT_EQ(c->Widget()->parentWidget(), w.Widget()) << e.name;
        EXPECT_EQ(c->Widget()->geometry(), QRect(e.l, e.t, e.wd, e.h)) << e.name;
        // Qt reports a widget as visible only when its window is shown too, so this also proves
        // that Construct() has put the window up.
        EXPECT_EQ(c->Widget()->isVisible(), e.shown) << e.name;
    }
    EXPECT_EQ(w.Find<TabPanel>("ControlCentreTabPanel")->PanelCount(), 2);
    // Captions count from 0, so 3 is the fourth and last page.
    EXPECT_EQ(w.Find<TabPanel>("tab_spreadsheet_type_cp")->Caption(3), "Sheet Options");
    EXPECT_EQ(w.Find<TabPanel>("ControlCentreTabPanel")->TextSize(), 11);
    EXPECT_TRUE(w.Find<GroupBox>("ConversionTypeGroup")->Bold);
    EXPECT_TRUE(w.Find<CheckBox>("chk_text")->Value());
    // One setting seen two ways: Value is the Boolean, State the number, and a ticked box has true
    // and 1.
    EXPECT_EQ(w.Find<CheckBox>("chk_text")->State(), 1);
    auto* popup = w.Find<PopupMenu>("PopupMenu_v_align_ss");
    EXPECT_EQ(popup->ListCount(), 3);  // the trailing return makes no empty item
    EXPECT_EQ(popup->Text(), "Middle");
    EXPECT_EQ(w.Find<EditField>("InspectorValue")->TextFont, "System.UTF8");
    EXPECT_EQ(w.Find<StaticText>("ListBoxInfo")->TextAlign, 2);
    EXPECT_TRUE(w.Find<StaticText>("ListBoxInfo")->LockRight);
    EXPECT_TRUE(w.Find<PushButton>("ConvertButton")->Default);
    EXPECT_EQ(w.Find<ProgressBar>("PreviewProgress1")->Maximum(), 100);
    EXPECT_EQ(w.Find<Timer>("ToolBarIconSettingtimer")->Period(), 500);
    // With Mode 0 the timer is not running, so there is no next time and DueAt() gives -1,
    // although Period is set.
    EXPECT_EQ(w.Find<Timer>("ToolBarIconSettingtimer")->DueAt(), -1);
    auto* tree = w.Find<FinderView>("Navigation");
    EXPECT_TRUE(tree->Hierarchical);
    EXPECT_EQ(tree->Heading(0), "Folder Tree");
    EXPECT_EQ(tree->ListCount(), 0);
    EXPECT_EQ(tree->GetProperty("ScrollbarHorizontal"), PropValue(false));
    // The strip lies over the heading: created after the tree, it is above it.
    EXPECT_GT(w.Widget()->children().indexOf(w.FindControl("Navigationheader")->Widget()),
              w.Widget()->children().indexOf(tree->Widget()));

    // The picture: the outer tab panel's frame shows where the list puts it,
    // and the window around it keeps its white background.
    Driver d;
    QImage img = d.Grab(w);
    // Checked first so that the points read below lie within the picture.
    ASSERT_EQ(img.size(), QSize(929, 738));
    EXPECT_EQ(img.pixelColor(100, 100), QColor(255, 255, 255));
    // Writes the picture to a file only when the variable names a folder, so an ordinary run
    // leaves nothing behind.
    if (const char* dir = std::getenv("TV_GUI_GRAB_DIR"))
        d.GrabToFile(w, std::string(dir) + "/conversion.png");
    // Samples every fourth point of the row at y = 600, 170 points from x = 200 to 876. The row
    // crosses the outer panel, which reaches from 302 to 685, below the inner one, which ends at
    // 574. Only the count of points that are not white is tested, since exact colours depend on
    // the widget style.
    int differing = 0;
    for (int x = 200; x < 880; x += 4)
        if (img.pixelColor(x, 600) != QColor(255, 255, 255)) ++differing;
    EXPECT_GT(differing, 0) << "nothing drawn inside the tab panel";

    // Switching pages by click shows the other page's controls only.
    ASSERT_TRUE(d.Click(w.FindControl("tab_spreadsheet_type_cp"), 1));
    // The click chose page 1 counted from 0, which is the page the lists call 2, so the two check
    // boxes change places.
    EXPECT_FALSE(w.FindControl("chk_text")->Shown());
    EXPECT_TRUE(w.FindControl("chk_advanced")->Shown());
    ASSERT_TRUE(d.Click(w.FindControl("ControlCentreTabPanel"), 1));
    // Its own panel still has this page in front, but the outer panel has left the page that holds
    // that panel: a control shows only while every page around it is in front.
    EXPECT_FALSE(w.FindControl("chk_advanced")->Shown());
    EXPECT_TRUE(w.FindControl("InspectorValue")->Shown());
    // Hiding the inner panel does not reset it; it keeps the page chosen by the first click.
    EXPECT_EQ(w.Find<TabPanel>("tab_spreadsheet_type_cp")->Value(), 1);
}

}  // namespace
}  // namespace gui
