// The toolbar, the folder tree and the text area's keys.
#include "gui/toolbar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/proplist.h"
#include "gui/testing/driver.h"
#include "testkit/files.h"

namespace fs = std::filesystem;

namespace gui {
namespace {

using testing::Driver;

// The tests build real controls in a test window from property list bytes and work them through
// the driver or by code. Instance methods such as "Bar_Action" are defined on the window under the
// control's name, and most tests collect their calls in a log whose order is checked at the end.
// Together they cover what a toolbar reports, how pictures are kept, what the folder tree lists,
// and what typing may do to a text area.
std::string Geometry(int32_t left, int32_t top, int32_t width = 120, int32_t height = 80) {
    return PropListBuilder().Bounds(left, top, width, height).Bytes();
}

struct TestWindow : Window {
    // The comma runs TestApp() before the Window base is constructed, and only the name goes on to
    // the base.
    TestWindow() : Window((testing::TestApp(), "TestWindow")) {}
};

// In these tests an item of style 1 cannot be chosen and one of style 2 stays pushed after a
// choice; 0 is a plain button.
std::shared_ptr<ToolButton> Button(std::string name, int32_t style = 0) {
    auto b = std::make_shared<ToolButton>();
    b->Name = std::move(name);
    b->Style = style;
    b->SetCaption(b->Name);
    return b;
}

TEST(GuiToolbar, ItemsKeepTheirPositionsAndOnlyEnabledOnesAct) {
    TestWindow w;
    std::vector<std::string> log;
    // Each action is logged as name@position, so "Convert@2" checks both arguments at once.
    w.DefineMethod("Bar_Action", [&](Control*, const Args& a) {
        log.push_back(std::get<std::string>(a[0]) + "@" + std::to_string(std::get<int32_t>(a[1])));
        return false;
    });
    auto* bar = w.CreateControl<Toolbar>("Bar", Geometry(12, 4, 400, 40));
    ASSERT_TRUE(bar);
    // The separator takes a position too: First is 0, Sep 1, Convert 2 and Toggle 3.
    for (auto b : {Button("First"), Button("Sep", 1), Button("Convert"), Button("Toggle", 2)}) bar->Append(b);
    w.Show();
    ASSERT_EQ(bar->Count(), 4);
    EXPECT_EQ(bar->Item(2)->Name, "Convert");
    EXPECT_EQ(bar->Item(4), nullptr);
    Driver d;
    EXPECT_TRUE(d.ChooseToolItem(bar, "Convert"));
    bar->Item(2)->SetEnabled(false);
    EXPECT_FALSE(d.ChooseToolItem(bar, "Convert"));
    EXPECT_FALSE(d.ChooseToolItem(bar, "Sep"));
    EXPECT_TRUE(d.ChooseToolItem(bar, "Toggle"));
    EXPECT_TRUE(bar->Item(3)->Pushed());
    // A change by code is no click.
    bar->Item(3)->SetPushed(false);
    // Press by code does reach Bar_Action, unlike SetPushed above, so "First@0" ends the log. The
    // two refused choices leave no entry.
    bar->Press(0);
    EXPECT_EQ(log, (std::vector<std::string>{"Convert@2", "Toggle@3", "First@0"}));
}

TEST(GuiToolbar, PicturesAreReadOnceAndAMissingFileIsTriedAgain) {
    testkit::TempDir dir("tvgui-icons");
    const std::string path = (dir / "next.png").string();
    // The null result for the missing file must not be kept, or the load after the save below
    // would fail too.
    EXPECT_TRUE(LoadPicture(path).isNull());
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(path)));
    ASSERT_FALSE(LoadPicture(path).isNull());
    // Kept for the life of the process, whatever happens to the file.
    fs::remove(path);
    // The file is gone, so the red can only come from the kept picture. PNG loses nothing, hence
    // the exact comparison.
    EXPECT_EQ(LoadPicture(path).pixelColor(0, 0), QColor(Qt::red));
}

class Tree : public ::testing::Test {
  protected:
    void SetUp() override {
        // Resolved of symbolic links, so that the paths the tree reports can be compared as plain
        // strings.
        root_ = fs::canonical(dir_.path()).string();
        // "a" must come before "a/inner", since create_directory makes one level only.
        for (const char* f : {"b", "a", ".hidden", "Trash", "a/inner"}) fs::create_directory(root_ + "/" + f);
        dir_.write("file.pdf", "x");
        // A link to a folder; the listing is expected to leave it out, like the file, the hidden
        // folder and the Trash.
        fs::create_directory_symlink(root_ + "/a", root_ + "/alias");
        setenv("XDG_DATA_HOME", root_.c_str(), 1);  // the Trash is root_/Trash
    }
    // Keeps later tests in this process from taking the removed folder for their data home.
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }
    std::string root_;
    testkit::TempDir dir_{"tvgui-tree"};
};

TEST_F(Tree, OpeningARowListsItsVisibleSubfoldersWithTheirFSSpecs) {
    TestWindow w;
    std::vector<std::string> log;
    // The handlers capture m by value because it changes with each turn, and the log by reference
    // because they share it.
    for (const char* m : {"Nav_ExpandRow", "Nav_CollapseRow", "Nav_Change"})
        w.DefineMethod(m, [&log, m](Control*, const Args&) {
            log.push_back(m);
            return false;
        });
    auto* nav = w.CreateControl<FinderView>("Nav", Geometry(1, 32, 167, 442));
    ASSERT_TRUE(nav);
    int listings = 0;
    nav->BeforeListing = [&] { ++listings; };
    nav->AddVolume(FolderItem(root_));
    // Row 0 is the volume itself; its subfolders follow from row 1, one level deeper.
    nav->SetExpanded(0, true);
    // In the file system's order, which need not be sorted.
    std::vector<std::string> names;
    for (int32_t r = 1; r < nav->ListCount(); ++r) names.push_back(nav->Cell(r, 0));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(listings, 1);
    for (int32_t r = 1; r < nav->ListCount(); ++r) {
        ASSERT_NE(nav->FolderOf(r), nullptr);
        EXPECT_EQ(nav->FolderOf(r)->AbsolutePath(), root_ + "/" + nav->Cell(r, 0));
        EXPECT_EQ(nav->RowDepth(r), 1);
    }
    // Change reaches the instance only with a row selected.
    nav->SetListIndex(1);
    // The selected row vanishes with the collapse, yet the log holds just the one Nav_Change from
    // SetListIndex.
    nav->SetExpanded(0, false);
    EXPECT_EQ(nav->ListCount(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"Nav_ExpandRow", "Nav_Change", "Nav_CollapseRow"}));
    // A folder gone since it was listed lists nothing.
    nav->SetExpanded(0, true);
    // Either order is possible, so the row of "b" is looked up before its folder is removed.
    const int32_t row_b = nav->Cell(1, 0) == "b" ? 1 : 2;
    fs::remove(root_ + "/b");
    EXPECT_EQ(nav->FolderOf(row_b), nullptr);
    nav->SetExpanded(row_b, true);
    // The volume, "a" and "b": the row of the removed folder stays, with nothing under it.
    EXPECT_EQ(nav->ListCount(), 3);
}

TEST(GuiTextArea, KeyDownSwallowsAndLimitTextHoldsForTyping) {
    TestWindow w;
    w.DefineMethod("Area_KeyDown",
                   [](Control*, const Args& a) { return std::get<std::string>(a[0]) == "x"; });
    auto* area = w.CreateControl<TextArea>("Area", PropListBuilder()
                                                       .Integer("Left", 10)
                                                       .Integer("Top", 10)
                                                       .Integer("Width", 200)
                                                       .Integer("Height", 80)
                                                       .Integer("LimitText", 5)
                                                       .Bytes());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->LimitText(), 5);
    w.Show();
    Driver d;
    // The handler swallows "x", then "abcde" fills the limit of 5, and "f" and "g" are dropped.
    ASSERT_TRUE(d.Keys(area, "abxcdefg"));
    EXPECT_EQ(area->Text(), "abcde");
    // Backspace still works at the limit; code may set a longer text.
    ASSERT_TRUE(d.Keys(area, "\b"));
    EXPECT_EQ(area->Text(), "abcd");
    area->SetText("longer than five");
    EXPECT_EQ(area->Text(), "longer than five");
}

}  // namespace
}  // namespace gui
