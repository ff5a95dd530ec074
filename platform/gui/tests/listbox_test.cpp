// The list box: selection events by code and user, hidden cells, styles that
// stay at their row, hierarchical rows, heading clicks and the runtime's sort.
#include "gui/listbox.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "gui/proplist.h"
#include "gui/testing/driver.h"

namespace gui {
namespace {

using testing::Driver;
using testing::TestApp;

// A window with one list box whose events are recorded with their arguments.
class ListWindow : public Window {
  public:
    // The handlers are defined here, but the list is created later by CreateControls when
    // Construct runs, so "list" is null until then. Properties a test passes in "extra" go ahead
    // of the common ones. The last column width is left open, which gives that column the
    // remaining 120 of 300.
    explicit ListWindow(PropListBuilder extra = {}) : Window((TestApp(), "ListWindow")) {
        for (const char* e : {"Change", "DoubleClick", "ExpandRow", "CollapseRow", "CellAction"}) Record(e);
        list_bytes_ = extra.Integer("Left", 10)
                          .Integer("Top", 10)
                          .Integer("Width", 300)
                          .Integer("Height", 200)
                          .Integer("ColumnCount", 3)
                          .String("ColumnWidths", "100,80,")
                          .Bytes();
    }
    // Joins the event to the control's name "L" and logs it with its arguments, which must all be
    // int32_t, as std::get throws on another type. The result is what the handler answers to the
    // list.
    void Record(const std::string& event, bool result = false) {
        DefineMethod("L_" + event, [this, event, result](Control*, const Args& a) {
            std::string s = event;
            for (auto& x : a) s += " " + std::to_string(std::get<int32_t>(x));
            log.push_back(s);
            // Runs while the event is still being raised, so rows added by the hook belong to the
            // row that is opening.
            if (on_expand && event == "ExpandRow") on_expand(std::get<int32_t>(a[0]));
            return result;
        });
    }
    // A control that could not be created becomes an error code, which the tests see as the result
    // of Construct.
    long CreateControls() override {
        list = CreateControl<Listbox>("L", list_bytes_);
        return list ? kNoErr : kErrBadList;
    }
    Listbox* list = nullptr;
    std::vector<std::string> log;
    std::function<void(int32_t)> on_expand;

  private:
    std::string list_bytes_;
};

using Log = std::vector<std::string>;

TEST(GuiListbox, SelectionByCodeRaisesChangeOnlyOnARealChange) {
    ListWindow w(PropListBuilder().Integer("SelectionType", 1));
    ASSERT_EQ(w.Construct(), kNoErr);
    for (auto t : {"a", "b", "c"}) w.list->AddRow(t);
    // One action with the state and the events expected after it. Each step starts from what the
    // one before left behind, so their order matters.
    struct Step {
        const char* what;
        std::function<void(Listbox&)> act;
        int32_t list_index, sel_count;
        Log events;
    };
    // Three rows have the indexes 0 to 2, so 3 is past the end and changes nothing. After row 0 is
    // removed, index 1 is the old "c", and removing that selected row raises Change though no code
    // set the selection.
    const Step steps[] = {
        {"ListIndex 1", [](Listbox& l) { l.SetListIndex(1); }, 1, 1, {"Change"}},
        {"same again", [](Listbox& l) { l.SetListIndex(1); }, 1, 1, {}},
        {"add row 2", [](Listbox& l) { l.SetSelected(2, true); }, 1, 2, {"Change"}},
        {"add it again", [](Listbox& l) { l.SetSelected(2, true); }, 1, 2, {}},
        {"ListIndex 0 alone", [](Listbox& l) { l.SetListIndex(0); }, 0, 1, {"Change"}},
        {"none", [](Listbox& l) { l.SetListIndex(-1); }, -1, 0, {"Change"}},
        {"none again", [](Listbox& l) { l.SetListIndex(-1); }, -1, 0, {}},
        {"past the end", [](Listbox& l) { l.SetListIndex(3); }, -1, 0, {}},
        {"remove unselected", [](Listbox& l) { l.RemoveRow(0); }, -1, 0, {}},
        {"select then remove", [](Listbox& l) { l.SetListIndex(1); }, 1, 1, {"Change"}},
        {"remove selected", [](Listbox& l) { l.RemoveRow(1); }, -1, 0, {"Change"}},
        {"empty an unselected list", [](Listbox& l) { l.DeleteAllRows(); }, -1, 0, {}},
    };
    for (const Step& s : steps) {
        // Clearing first means the comparison below covers this step's events alone.
        w.log.clear();
        s.act(*w.list);
        EXPECT_EQ(w.list->ListIndex(), s.list_index) << s.what;
        EXPECT_EQ(w.list->SelCount(), s.sel_count) << s.what;
        EXPECT_EQ(w.log, s.events) << s.what;
    }
}

TEST(GuiListbox, UserClicksSelectAsCodeDoes) {
    // Type 0 allows one selected row, type 1 several.
    for (int32_t type : {0, 1}) {
        ListWindow w(PropListBuilder().Integer("SelectionType", type));
        ASSERT_EQ(w.Construct(), kNoErr);
        w.Show();
        for (auto t : {"a", "b", "c"}) w.list->AddRow(t);
        Driver d;
        ASSERT_TRUE(d.ClickRow(w.list, 1));
        EXPECT_EQ(w.list->ListIndex(), 1);
        // The last argument holds Ctrl down during the click.
        ASSERT_TRUE(d.ClickRow(w.list, 2, true));
        // Ctrl-click adds a row in a multiple-selection list only.
        EXPECT_EQ(w.list->SelCount(), type == 1 ? 2 : 1) << type;
        // With rows 1 and 2 both selected, ListIndex gives the first of them. In a
        // single-selection list the second click simply moves the selection to 2.
        EXPECT_EQ(w.list->ListIndex(), type == 1 ? 1 : 2) << type;
        EXPECT_EQ(w.log, (Log{"Change", "Change"})) << type;
        ASSERT_TRUE(d.DoubleClickRow(w.list, 0));
        // Only the last line is checked, as the clicks may first have changed the selection.
        EXPECT_EQ(w.log.back(), "DoubleClick");
        EXPECT_EQ(w.list->ListIndex(), 0);
    }
}

TEST(GuiListbox, CellsPastTheColumnsHoldDataAndStylesStayAtTheirRow) {
    ListWindow w;
    ASSERT_EQ(w.Construct(), kNoErr);
    w.list->AddRow(std::vector<std::string>{"x.pdf", "3"});
    w.list->AddRow("y.pdf");
    EXPECT_EQ(w.list->LastIndex(), 1);
    w.list->SetCell(0, 8, "17");  // past ColumnCount 3: kept, never shown
    EXPECT_EQ(w.list->Cell(0, 8), "17");
    EXPECT_EQ(w.list->Cell(1, 8), "");
    EXPECT_EQ(w.list->Cell(5, 0), "");
    // Writing to a row that does not exist is ignored; it does not add rows to reach it.
    w.list->SetCell(5, 0, "ignored");
    EXPECT_EQ(w.list->ListCount(), 2);
    // The cell at column 8 is held by the list box alone, and the widget still has three columns.
    EXPECT_EQ(static_cast<QTreeWidget*>(w.list->Widget())->columnCount(), 3);

    w.list->SetCellBold(0, 0, true);
    w.list->SetCellAlignment(0, 1, 3);
    w.list->SetRowTag(0, Arg{int32_t{42}});
    w.list->SetCellTag(0, 1, Arg{std::string("pages")});
    // Texts exchanged, as a sort does: styles stay, contents and tags move.
    w.list->SwapRows(0, 1);
    EXPECT_EQ(w.list->Cell(0, 0), "y.pdf");
    EXPECT_EQ(w.list->Cell(1, 8), "17");
    EXPECT_TRUE(w.list->CellBold(0, 0));
    EXPECT_FALSE(w.list->CellBold(1, 0));
    EXPECT_EQ(w.list->CellAlignment(0, 1), 3);
    // The tag was set on row 0 and has gone to row 1 with its text, while the bold style checked
    // above stayed behind.
    EXPECT_EQ(std::get<int32_t>(w.list->RowTag(1)), 42);
    EXPECT_EQ(std::get<std::string>(w.list->CellTag(1, 1)), "pages");
    EXPECT_EQ(w.list->ColumnWidth(0), 100);
    EXPECT_EQ(w.list->ColumnWidth(1), 80);
    // 300 less 100 and 80 leaves 120.
    EXPECT_EQ(w.list->ColumnWidth(2), 120);  // what the given widths leave
}

TEST(GuiListbox, CheckBoxCellsRaiseCellActionOnAUsersClickOnly) {
    ListWindow w;
    ASSERT_EQ(w.Construct(), kNoErr);
    w.Show();
    w.list->AddRow("a");
    // Cell type 2 makes the cell a check box.
    w.list->SetCellType(0, 1, 2);
    // Set by code, so no event may be logged.
    w.list->SetCellCheck(0, 1, true);
    EXPECT_TRUE(w.list->CellCheck(0, 1));
    EXPECT_TRUE(w.log.empty());
    Driver d;
    ASSERT_TRUE(d.ToggleCell(w.list, 0, 1));
    EXPECT_FALSE(w.list->CellCheck(0, 1));
    // The arguments are the row and then the column.
    EXPECT_EQ(w.log, (Log{"CellAction 0 1"}));
    EXPECT_FALSE(d.ToggleCell(w.list, 0, 0));  // not a check box cell
}

TEST(GuiListbox, HeadingClicksSortUnlessSortColumnTakesThem) {
    for (bool handler_sorts : {false, true}) {
        ListWindow w(
            PropListBuilder().Boolean("HasHeading", true).String("InitialValue", "Name\rPages\rSize"));
        // Answering true tells the list that the handler has dealt with the sort, so its own sort
        // must not run.
        w.Record("SortColumn", handler_sorts);
        ASSERT_EQ(w.Construct(), kNoErr);
        w.Show();
        EXPECT_EQ(w.list->Heading(1), "Pages");
        EXPECT_EQ(w.list->ListCount(), 0);  // with a heading the lines are headings
        // The capital C tells the orders apart: with case set aside the result is a, b, C, while
        // by character code C would come first.
        for (auto t : {"b", "C", "a"}) w.list->AddRow(t);
        // Bold belongs to position 0 and the selection to row "a". After the sort the bold is
        // still at 0, and the selection has moved there from 2.
        w.list->SetCellBold(0, 0, true);
        w.list->SetListIndex(2);
        // Selecting the row logged a Change, which must not mix with the events of the click.
        w.log.clear();
        Driver d;
        ASSERT_TRUE(d.ClickHeading(w.list, 0));
        // No Change is raised, although the index of the selected row is about to differ: the same
        // row is still selected.
        EXPECT_EQ(w.log, (Log{"SortColumn 0"}));
        if (handler_sorts) {
            EXPECT_EQ(w.list->Cell(0, 0), "b");
            // -1 means that the list has not sorted by any column itself.
            EXPECT_EQ(w.list->SortedColumn(), -1);
            continue;
        }
        EXPECT_EQ(w.list->Cell(0, 0), "a");
        EXPECT_EQ(w.list->Cell(2, 0), "C");
        EXPECT_EQ(w.list->ListIndex(), 0);  // the selection moved with its row
        EXPECT_TRUE(w.list->CellBold(0, 0));
        EXPECT_EQ(w.list->ColumnSortDirection(0), 1);
        // A second click on the same heading turns the direction round.
        ASSERT_TRUE(d.ClickHeading(w.list, 0));
        EXPECT_EQ(w.list->Cell(0, 0), "C");
        EXPECT_EQ(w.list->ColumnSortDirection(0), -1);
        auto* header = static_cast<QTreeWidget*>(w.list->Widget())->header();
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }
}

TEST(GuiListbox, HierarchicalRowsExpandByUserAndCodeAndCollapseDeletesChildren) {
    ListWindow w(PropListBuilder().Boolean("Hierarchical", true));
    // Gives each opened row a folder and a file named after it. No parent is passed: rows added
    // during ExpandRow go under the row that is expanding.
    w.on_expand = [&w](int32_t row) {
        w.list->AddFolder(w.list->Cell(row, 0) + "/sub");
        w.list->AddRow(w.list->Cell(row, 0) + "/file");
    };
    ASSERT_EQ(w.Construct(), kNoErr);
    w.Show();
    w.list->AddFolder("A");
    w.list->AddFolder("B");
    w.list->AddRow("plain");
    w.list->SetExpanded(0, true);
    EXPECT_EQ(w.log, (Log{"ExpandRow 0"}));
    // Three rows and two children, in the order A, A/sub, A/file, B, plain.
    ASSERT_EQ(w.list->ListCount(), 5);
    EXPECT_EQ(w.list->Cell(1, 0), "A/sub");
    EXPECT_EQ(w.list->RowDepth(2), 1);
    EXPECT_EQ(w.list->Cell(3, 0), "B");
    // The user opens the child folder: its children go under it.
    Driver d;
    ASSERT_TRUE(d.SetRowOpen(w.list, 1, true));
    EXPECT_EQ(w.log.back(), "ExpandRow 1");
    EXPECT_EQ(w.list->Cell(2, 0), "A/sub/sub");
    EXPECT_EQ(w.list->RowDepth(2), 2);
    // Two children went in below row 1, so A/file moved from row 2 to row 4.
    EXPECT_EQ(w.list->Cell(4, 0), "A/file");
    // Selects a grandchild of row 0, so that collapsing row 0 removes the selected row.
    w.list->SetListIndex(2);
    w.log.clear();
    ASSERT_TRUE(d.SetRowOpen(w.list, 0, false));
    // Change follows because the selected row was deleted with its parent.
    EXPECT_EQ(w.log, (Log{"CollapseRow 0", "Change"}));
    // Seven rows lose the four below A, at both levels.
    EXPECT_EQ(w.list->ListCount(), 3);
    EXPECT_EQ(w.list->ListIndex(), -1);
    // A row that is no folder does not open.
    w.log.clear();
    // Row 2 is "plain" again now that the children are gone, and it was added with AddRow.
    w.list->SetExpanded(2, true);
    EXPECT_TRUE(w.log.empty());
}

TEST(GuiListbox, RowPicturesShowAsTheFirstCellsIcon) {
    ListWindow w;
    ASSERT_EQ(w.Construct(), kNoErr);
    w.list->AddRow("a");
    QImage pic(16, 16, QImage::Format_ARGB32);
    pic.fill(Qt::red);
    w.list->SetRowPicture(0, pic);
    EXPECT_EQ(w.list->RowPicture(0).size(), QSize(16, 16));
    // A row that does not exist gives a null picture.
    EXPECT_TRUE(w.list->RowPicture(3).isNull());
    auto* item = static_cast<QTreeWidget*>(w.list->Widget())->topLevelItem(0);
    EXPECT_FALSE(item->icon(0).isNull());
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// The application's self-sorting list.
struct SortWindow : Window {
    // The application is started before the Window base is built, as in ListWindow.
    SortWindow() : Window((testing::TestApp(), "SortWindow")) {}
    // Eight columns are shown, numbered 0 to 7, so the ninth cell the test gives each row stays
    // hidden. Type and Descending set the sort that a heading click will use.
    long CreateControls() override {
        list = CreateControl<SortableListbox>("S", PropListBuilder()
                                                       .Integer("Width", 400)
                                                       .Integer("Height", 200)
                                                       .Integer("ColumnCount", 8)
                                                       .Boolean("HasHeading", true)
                                                       .Integer("SelectionType", 1)
                                                       .Integer("Type", 0)
                                                       .Boolean("Descending", true)
                                                       .Bytes());
        return list ? kNoErr : kErrBadList;
    }
    SortableListbox* list = nullptr;
};

// Reads one column from top to bottom, so a row order can be compared in one go.
std::vector<std::string> Column(const Listbox& l, int32_t c) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < l.ListCount(); ++r) out.push_back(l.Cell(r, c));
    return out;
}

TEST(GuiSortableListbox, SortsByKindAndDirectionKeepingTheSelectedRows) {
    SortWindow w;
    std::vector<std::string> log;
    // Answering false leaves the sort to the list.
    w.DefineMethod("S_SortColumn", [&](Control*, const Args& a) {
        log.push_back("SortColumn " + std::to_string(std::get<int32_t>(a[0])));
        return false;
    });
    ASSERT_EQ(w.Construct(), kNoErr);
    EXPECT_TRUE(w.list->Descending);
    // The second cell is the page count and the ninth, at column 8, a hidden size. No two rows
    // have the same order in all columns, so a sort on the wrong one shows.
    const std::vector<std::vector<std::string>> rows = {
        {"b.pdf", "12", "", "", "", "", "", "", "30"},
        {"A.pdf", "***", "", "", "", "", "", "", "10"},
        {"c.pdf", "3", "", "", "", "", "", "", "20"},
    };
    for (auto& r : rows) w.list->AddRow(r);
    w.list->SetSelected(0, true);  // b.pdf
    // Asked for a row's size when sorting on column 6. The cells of that column are empty, so the
    // right order can only come from here.
    w.list->SizeKey = [&](int32_t r) { return std::stod(w.list->Cell(r, 8)); };
    int before = 0, after = 0;
    w.list->BeforeSort = [&] { ++before; };
    w.list->AfterSort = [&] { ++after; };
    struct Case {
        int32_t column, type;
        bool descending;
        std::vector<std::string> names;
    };
    // The cases run one after another on the same rows. Pages compare as 0, 3 and 12; as text "12"
    // would come before "3". The last case expects the order the size sort left.
    const Case cases[] = {
        {0, 0, false, {"A.pdf", "b.pdf", "c.pdf"}},  // text, case set aside
        {0, 0, true, {"c.pdf", "b.pdf", "A.pdf"}},
        {1, 1, false, {"A.pdf", "c.pdf", "b.pdf"}},  // pages, "***" as 0
        {1, 1, true, {"b.pdf", "c.pdf", "A.pdf"}},
        {6, 1, false, {"A.pdf", "c.pdf", "b.pdf"}},  // sizes from the files
        {3, 1, false, {"A.pdf", "c.pdf", "b.pdf"}},  // number on another column: no move
    };
    for (const Case& c : cases) {
        w.list->SortOn(c.column, c.type, c.descending);
        EXPECT_EQ(Column(*w.list, 0), c.names) << c.column << " " << c.type << " " << c.descending;
        EXPECT_EQ(w.list->SelCount(), 1);
        // The selection is tied to b.pdf and not to its position, which changes from case to case.
        EXPECT_EQ(w.list->Cell(w.list->ListIndex(), 0), "b.pdf");
    }
    // The hooks run once for each SortOn, even when no row moves.
    EXPECT_EQ(before, 6);
    EXPECT_EQ(after, 6);
    // A heading click: the owner first, then the sort with Type and Descending.
    w.list->Type = 0;
    w.list->Descending = false;
    w.list->HeadingClicked(0);
    EXPECT_EQ(log, (std::vector<std::string>{"SortColumn 0"}));
    EXPECT_EQ(Column(*w.list, 0), (std::vector<std::string>{"A.pdf", "b.pdf", "c.pdf"}));
    EXPECT_EQ(w.list->SortedColumn(), -1);  // the runtime's own sort never ran
    // An empty list sorts to nothing, still around the hooks.
    w.list->DeleteAllRows();
    w.list->SortOn(0, 0, false);
    // Six cases, the heading click and the empty sort make eight.
    EXPECT_EQ(after, 8);
}

TEST(GuiSortableListbox, AUserCancelStopsTheSortWhereItIs) {
    SortWindow w;
    ASSERT_EQ(w.Construct(), kNoErr);
    w.Show();
    // The numbers 100 to 139 all have three digits, so their text order is their number order.
    // They are added rising and sorted falling, which leaves real work to interrupt.
    for (int i = 0; i < 40; ++i) w.list->AddRow(std::to_string(100 + i));
    int after = 0;
    w.list->AfterSort = [&] { ++after; };
    // The key is sent before the sort begins, since the test has no chance to press it while
    // SortOn runs.
    QTest::keyClick(w.list->Widget(), Qt::Key_Escape);
    w.list->SortOn(0, 0, true);
    // AfterSort runs even when the sort is cut short, so whatever BeforeSort began can be ended
    // there.
    EXPECT_EQ(after, 1);
    auto names = Column(*w.list, 0);
    // Walking backwards, a rising order means the column falls from top to bottom. The stopped
    // sort must not have got that far.
    EXPECT_FALSE(std::is_sorted(names.rbegin(), names.rend()));
    // Stopping part way loses and repeats no row in the count.
    EXPECT_EQ(w.list->ListCount(), 40);
    // Without a cancel the same sort ends in order.
    w.list->SortOn(0, 0, true);
    names = Column(*w.list, 0);
    // The earlier Escape was used up by the first sort and does not stop this one.
    EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
}

}  // namespace
}  // namespace gui
