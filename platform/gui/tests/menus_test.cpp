// Menus: the enabling pass before every choice and shortcut, auto-enabled
// items, item methods by name, shortcuts with Cmd as Ctrl.
#include "gui/menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <string>
#include <vector>

#include "gui/testing/driver.h"

namespace gui {
namespace {

using testing::TestApp;
using Log = std::vector<std::string>;

struct MenuWindow : Window {
    // The comma expression runs TestApp() before the Window base is constructed; a call in the
    // constructor's body would come after it.
    MenuWindow() : Window((TestApp(), "MenuWindow")) {
        auto file = std::make_unique<MenuItem>("FileMenu", "File");
        file->Append(std::make_unique<MenuItem>("FileOpen", "Open...", "Cmd+O"));
        file->Append(std::make_unique<MenuItem>("UntitledMenu6", "-"));
        file->Append(std::make_unique<MenuItem>("FilePrint", "Print...", "Cmd+P"));
        file->Append(std::make_unique<MenuItem>("ViewHide", "Hide", "Cmd+Shift+w"));
        // The last argument marks the item as auto-enabled: FileQuit runs even when the handler
        // below enables nothing.
        file->Append(std::make_unique<MenuItem>("FileQuit", "Quit", "Cmd+Q", true));
        bar.AddMenu(std::move(file));
        // Each handler keeps a copy of the pointer m, which outlives this loop because string
        // literals last for the whole program.
        for (auto m : {"FileOpen", "FilePrint", "FileQuit", "ViewHide"})
            DefineMethod(std::string(m) + "_Action", [this, m](Control*, const Args&) {
                log.push_back(m);
                return true;
            });
        // The result of Find() is used without a check, so each name in enable must belong to an
        // item of bar.
        DefineMethod("EnableMenuItems", [this](Control*, const Args&) {
            log.push_back("Enable");
            for (auto& name : enable) bar.Find(name)->SetEnabled(true);
            return false;
        });
    }
    MenuBar bar;
    Log log;
    // Stays in force for later passes until a test assigns it again.
    std::vector<std::string> enable;
};

TEST(GuiMenus, ItemsRunOnlyWhenTheEnablingPassEnablesThem) {
    MenuWindow w;
    ASSERT_EQ(w.Construct(), kNoErr);
    w.bar.Attach(&w);
    struct Step {
        std::vector<std::string> enable;
        const char* item;
        bool ran;
    };
    const Step steps[] = {
        {{}, "FileOpen", false},           // not enabled by the window
        {{"FileOpen"}, "FileOpen", true},  //
        {{}, "FileOpen", false},           // each pass starts from disabled
        {{}, "FileQuit", true},            // auto-enabled
        {{"FileOpen"}, "UntitledMenu6", false},
        {{"FileOpen"}, "NoSuchItem", false},
    };
    for (const Step& s : steps) {
        w.log.clear();
        w.enable = s.enable;
        EXPECT_EQ(w.bar.Choose(s.item), s.ran) << s.item;
        // The pass is logged even when nothing runs, also for the separator and the unknown name:
        // FileOpen left disabled gives {"Enable"}, once enabled it gives {"Enable", "FileOpen"}.
        Log want{"Enable"};
        if (s.ran) want.push_back(s.item);
        EXPECT_EQ(w.log, want) << s.item;
    }
    EXPECT_FALSE(w.bar.Find("FilePrint")->Enabled());
    EXPECT_TRUE(w.bar.Find("FileQuit")->Enabled());
}

TEST(GuiMenus, ShortcutsMatchAfterTheEnablingPassWithCmdAsCtrl) {
    EXPECT_EQ(MenuBar::QtShortcut("Cmd+Shift+w"), "Ctrl+Shift+W");
    // The first plus separates, the second is the key itself, so splitting at each plus would lose
    // the key.
    EXPECT_EQ(MenuBar::QtShortcut("Cmd++"), "Ctrl++");
    EXPECT_EQ(MenuBar::QtShortcut("Cmd+Option+L"), "Ctrl+Alt+L");
    MenuWindow w;
    ASSERT_EQ(w.Construct(), kNoErr);
    w.bar.Attach(&w);
    EXPECT_EQ(w.bar.Find("ViewHide")->Shortcut(), "Cmd+Shift+w");  // the case is kept
    w.enable = {"ViewHide"};
    EXPECT_TRUE(w.bar.PressShortcut("Cmd+Shift+W"));
    // enable still names ViewHide alone, so Cmd+P finds its item disabled and adds just the last
    // "Enable" to the log.
    EXPECT_FALSE(w.bar.PressShortcut("Cmd+P"));
    EXPECT_EQ(w.log, (Log{"Enable", "ViewHide", "Enable"}));
    // A real key press on the shown window goes the same way.
    w.Show();
    w.log.clear();
    w.enable = {"FilePrint"};
    QTest::keyClick(w.Widget(), Qt::Key_P, Qt::ControlModifier);
    testing::Driver().RunUntilIdle();
    EXPECT_EQ(w.log, (Log{"Enable", "FilePrint"}));
    // Keys without Ctrl are no shortcut.
    w.log.clear();
    // enable still holds FilePrint, so a match would run it; the empty log shows that not even the
    // enabling pass was started.
    QTest::keyClick(w.Widget(), Qt::Key_P);
    EXPECT_TRUE(w.log.empty());
}

}  // namespace
}  // namespace gui
