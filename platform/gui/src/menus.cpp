// Menus over QMenuBar, QMenu and QAction; the runtime decides which items are
// enabled, Qt only shows it.
#include "gui/menus.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <functional>

#include "internal.h"

namespace gui {

using detail::Q;

MenuItem::MenuItem(std::string name, std::string text, std::string shortcut, bool auto_enable)
    : name_(std::move(name)),
      text_(std::move(text)),
      shortcut_(std::move(shortcut)),
      auto_enable_(auto_enable) {}

MenuItem::~MenuItem() = default;

void MenuItem::SetText(std::string text) {
    text_ = std::move(text);
    Show();
}

// Lasts until the next enabling pass, which starts by putting enabled_ back to auto_enable_, so an
// EnableMenuItems handler has to set it again on each pass.
void MenuItem::SetEnabled(bool on) {
    enabled_ = on;
    Show();
}

void MenuItem::SetChecked(bool on) {
    checked_ = on;
    Show();
}

// Takes ownership and hands back a plain pointer for further building. An item gets its QAction in
// Realize, which MenuBar::AddMenu starts, so a menu's items have to be appended before that call.
MenuItem* MenuItem::Append(std::unique_ptr<MenuItem> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
}

MenuItem* MenuItem::Item(int32_t i) const { return i >= 0 && i < Count() ? items_[i].get() : nullptr; }

// Searches depth first, beginning with this item, so of several items with one name the first in
// menu order is found.
MenuItem* MenuItem::Find(std::string_view name) {
    if (name_ == name) return this;
    for (auto& i : items_)
        if (MenuItem* f = i->Find(name)) return f;
    return nullptr;
}

void MenuItem::Show() {
    // Before Realize there is no action: the setters just store their state, and Realize ends with
    // Show to apply it.
    if (!action_) return;
    QSignalBlocker block(action_);
    if (!IsSeparator()) action_->setText(Q(text_));
    // An item with a submenu stays enabled whatever enabled_ says, or its submenu could not be
    // opened.
    action_->setEnabled(enabled_ || !items_.empty());
    // Qt flips a checkable action when it is clicked. The click leads to Choose, whose enabling
    // pass calls Show again and puts the mark back to checked_.
    action_->setCheckable(checked_);
    action_->setChecked(checked_);
}

void MenuItem::ResetEnabled() {
    enabled_ = auto_enable_;
    for (auto& i : items_) i->ResetEnabled();
}

// Builds the Qt side top down: an item with children becomes a QMenu it owns, and a leaf becomes
// an action of parent_menu. The top level passes parent_bar instead of parent_menu, and nested
// calls do the reverse. The connections keep a reference to bar, so it must outlive them.
void MenuItem::Realize(MenuBar& bar, QMenu* parent_menu, QMenuBar* parent_bar) {
    if (!items_.empty()) {
        menu_ = std::make_unique<QMenu>(Q(text_));
        // The enabling pass runs before the menu shows.
        QObject::connect(menu_.get(), &QMenu::aboutToShow, [&bar] { bar.EnableItems(); });
        action_ = parent_menu ? parent_menu->addMenu(menu_.get()) : parent_bar->addMenu(menu_.get());
        for (auto& i : items_) i->Realize(bar, menu_.get(), nullptr);
    } else if (IsSeparator()) {
        action_ = parent_menu->addSeparator();
    } else {
        action_ = parent_menu->addAction(Q(text_));
        if (!shortcut_.empty()) {
            // Shown in the menu; matched by the runtime after its enabling pass.
            action_->setShortcut(QKeySequence(Q(MenuBar::QtShortcut(shortcut_))));
            // Limits Qt's own matching to focus in the widget that carries the action, leaving key
            // presses elsewhere in the window to ShortcutKeys.
            action_->setShortcutContext(Qt::WidgetShortcut);
        }
        QObject::connect(action_, &QAction::triggered, [&bar, this] { bar.Choose(name_); });
    }
    Show();
}

MenuBar::MenuBar() : bar_(std::make_unique<QMenuBar>()) {}

MenuBar::~MenuBar() {
    // Actions belong to the Qt menus; the items go first, then the menus.
    for (auto& m : menus_) m.reset();
}

// The menu must already hold its items, because Realize walks the tree once, as it stands now.
MenuItem* MenuBar::AddMenu(std::unique_ptr<MenuItem> menu) {
    menus_.push_back(std::move(menu));
    MenuItem* m = menus_.back().get();
    m->Realize(*this, nullptr, bar_.get());
    return m;
}

MenuItem* MenuBar::Find(std::string_view name) {
    for (auto& m : menus_)
        if (MenuItem* f = m->Find(name)) return f;
    return nullptr;
}

namespace {
// Matches the window's key presses against the items' shortcuts, after the
// enabling pass; Qt's own shortcut map would match before the pass.
class ShortcutKeys : public QObject {
  public:
    ShortcutKeys(QWidget* window, MenuBar* bar) : QObject(window), window_(window), bar_(bar) {}

  protected:
    // Installed on the application, so it sees events for widgets of other windows too and has to
    // sort them out by their top-level window. Returning true swallows the key before the focused
    // widget gets it.
    bool eventFilter(QObject* target, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* w = qobject_cast<QWidget*>(target);
        if (!w || w->window() != window_) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // A shortcut without Ctrl, Alt or Meta, such as a bare function key, is not matched from
        // the keyboard here; Shift alone does not count either.
        if (!(k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) return false;
        // A modifier pressed alone is not a shortcut yet.
        switch (k->key()) {
            case Qt::Key_Control:
            case Qt::Key_Shift:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
                return false;
            default:
                break;
        }
        return bar_->PressKeys(QKeySequence(k->keyCombination()).toString().toStdString());
    }

  private:
    QWidget* window_;
    MenuBar* bar_;
};
}  // namespace

// The filter is a child of the window's widget and goes away with it. With a null window nothing
// is installed, and RunItem refuses to run items.
void MenuBar::Attach(Window* w) {
    window_ = w;
    if (!w || !w->Widget()) return;
    qApp->installEventFilter(new ShortcutKeys(w->Widget(), this));
}

// The order matters: defaults first, then the window's handler changes them, then Show copies the
// result to Qt. Resetting after the event would discard what the handler enabled.
void MenuBar::EnableItems() {
    for (auto& m : menus_) m->ResetEnabled();
    if (window_) window_->RaiseEvent("EnableMenuItems");
    std::function<void(MenuItem*)> show = [&](MenuItem* m) {
        m->Show();
        for (int32_t i = 0; i < m->Count(); ++i) show(m->Item(i));
    };
    for (auto& m : menus_) show(m.get());
}

bool MenuBar::Choose(std::string_view item_name) {
    EnableItems();
    return RunItem(item_name);
}

// Expects the enabling pass to have run already. An item named "FileSave" runs the window's
// "FileSave_Action"; the result is false if the window has no such method.
bool MenuBar::RunItem(std::string_view item_name) {
    MenuItem* item = Find(item_name);
    if (!item || !item->Enabled() || item->IsSeparator() || item->Count() > 0 || !window_) return false;
    const std::string method = item->Name() + "_Action";
    if (!window_->HasMethod(method)) return false;
    window_->RaiseEvent(method);
    return true;
}

bool MenuBar::PressShortcut(std::string_view keys) { return PressKeys(QtShortcut(keys)); }

// Takes keys in Qt's spelling, such as "Ctrl+S". Comparing QKeySequence values rather than strings
// leaves the spelling of both sides to Qt's parser.
bool MenuBar::PressKeys(const std::string& qt_keys) {
    EnableItems();
    const QKeySequence want(Q(qt_keys));
    std::function<MenuItem*(MenuItem*)> match = [&](MenuItem* m) -> MenuItem* {
        // A disabled item is passed over, so a later enabled item with the same shortcut can still
        // match.
        if (m->Count() == 0 && !m->Shortcut().empty() && m->Enabled() &&
            QKeySequence(Q(QtShortcut(m->Shortcut()))) == want)
            return m;
        for (int32_t i = 0; i < m->Count(); ++i)
            if (MenuItem* f = match(m->Item(i))) return f;
        return nullptr;
    };
    for (auto& m : menus_)
        if (MenuItem* f = match(m.get())) return RunItem(f->Name());
    return false;
}

// Translates part by part: "Cmd+Shift+s" becomes "Ctrl+Shift+S", and "Control" becomes "Meta",
// since Qt on macOS calls the Command key Ctrl. For "Cmd++" the second round starts at the last
// "+", takes it as the key and gives "Ctrl++".
std::string MenuBar::QtShortcut(std::string_view shortcut) {
    std::string out;
    size_t start = 0;
    while (start <= shortcut.size()) {
        size_t plus = shortcut.find('+', start);
        // A trailing "+" is the plus key itself.
        if (plus == start && plus + 1 == shortcut.size()) plus = std::string_view::npos;
        std::string_view part = shortcut.substr(start, plus == std::string_view::npos ? plus : plus - start);
        if (!out.empty()) out += '+';
        if (part == "Cmd" || part == "Command")
            out += "Ctrl";
        else if (part == "Option")
            out += "Alt";
        else if (part == "Control")
            out += "Meta";
        else if (part.size() == 1)
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
        else
            out += part;
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    return out;
}

}  // namespace gui
