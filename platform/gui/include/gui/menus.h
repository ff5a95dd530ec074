// The menu bar: menus of named items, each with a text, a shortcut and an
// auto-enable flag.
//
// Before a menu opens and before a shortcut is matched, the enabling pass
// runs: every item is disabled unless it auto-enables, then the window's
// EnableMenuItems event enables what applies. Choosing an enabled item runs
// the window's method `<ItemName>_Action`. "Cmd" in a shortcut is Ctrl here.
// The bar is the application's, as on the desktop the runtime stands in for;
// the window does not lay it out inside its content.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/runtime.h"

class QAction;
class QMenu;
class QMenuBar;

namespace gui {

class MenuBar;

class MenuItem {
  public:
    // A text of "-" makes a separator.
    MenuItem(std::string name, std::string text, std::string shortcut = {}, bool auto_enable = false);
    ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    const std::string& Shortcut() const { return shortcut_; }
    bool AutoEnable() const { return auto_enable_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    bool IsSeparator() const { return text_ == "-"; }

    // A menu is an item with items under it.
    MenuItem* Append(std::unique_ptr<MenuItem> item);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    MenuItem* Item(int32_t i) const;
    // This item or one below it with that name, or null.
    MenuItem* Find(std::string_view name);

  private:
    friend class MenuBar;
    void Realize(MenuBar& bar, QMenu* parent_menu, QMenuBar* parent_bar);
    void ResetEnabled();
    void Show();
    std::string name_, text_, shortcut_;
    bool auto_enable_, enabled_ = false, checked_ = false;
    std::vector<std::unique_ptr<MenuItem>> items_;
    QAction* action_ = nullptr;
    std::unique_ptr<QMenu> menu_;
};

class MenuBar {
  public:
    MenuBar();
    ~MenuBar();
    // Adds a menu (an item with items) and shows it in the bar.
    MenuItem* AddMenu(std::unique_ptr<MenuItem> menu);
    MenuItem* Find(std::string_view name);
    // Serves this window: its EnableMenuItems and its item methods; its
    // widget takes the shortcuts.
    void Attach(Window* w);
    // The menu-enabling pass.
    void EnableItems();
    // What choosing an item does: the enabling pass, then the item's method
    // when the item is enabled. Answers whether the method ran.
    bool Choose(std::string_view item_name);
    // What a key combination does ("Cmd+Shift+w"): the enabling pass, then
    // the enabled item with that shortcut, if any, is chosen.
    bool PressShortcut(std::string_view keys);
    // Qt's form of a shortcut: "Cmd" becomes Ctrl, the letter's case kept.
    static std::string QtShortcut(std::string_view shortcut);

    // A key combination in Qt's form ("Ctrl+Shift+W").
    bool PressKeys(const std::string& qt_keys);

  private:
    friend class MenuItem;
    bool RunItem(std::string_view item_name);
    std::vector<std::unique_ptr<MenuItem>> menus_;
    std::unique_ptr<QMenuBar> bar_;
    Window* window_ = nullptr;
};

}  // namespace gui
