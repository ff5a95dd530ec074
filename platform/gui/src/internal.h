// Helpers shared by the runtime's sources; not part of its interface.
#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gui/runtime.h"

namespace gui::detail {

inline QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string S(const QString& q) { return q.toUtf8().toStdString(); }

// Entries of the classes' property tables.
using PropEntry = PropertyTable::Entry;

template <class V>
constexpr PropKind KindFor() {
    if constexpr (std::is_same_v<V, bool>)
        return PropKind::Boolean;
    else if constexpr (std::is_same_v<V, int32_t>)
        return PropKind::Integer;
    else if constexpr (std::is_same_v<V, Color>)
        return PropKind::Color;
    else if constexpr (std::is_same_v<V, double>)
        return PropKind::Double;
    else
        return PropKind::String;
}

// A property set (and, when `get` is given, read) by functions of the class.
template <class T, class Set>
PropEntry Prop(std::string_view n, PropKind k, Set set) {
    return {n, {k, [set](PropertyTarget& t, const PropValue& v) { set(static_cast<T&>(t), v); }, nullptr}};
}
template <class T, class Set, class Get>
PropEntry Prop(std::string_view n, PropKind k, Set set, Get get) {
    return {n,
            {k, [set](PropertyTarget& t, const PropValue& v) { set(static_cast<T&>(t), v); },
             [get](const PropertyTarget& t) { return PropValue(get(static_cast<const T&>(t))); }}};
}
// A property kept in a public member.
template <class T, class M>
PropEntry Member(std::string_view n, M T::*m) {
    return {
        n,
        {KindFor<M>(), [m](PropertyTarget& t, const PropValue& v) { static_cast<T&>(t).*m = std::get<M>(v); },
         [m](const PropertyTarget& t) { return PropValue(static_cast<const T&>(t).*m); }}};
}
// A property kept in a member that the class shows again once it is set.
template <class T, class M>
PropEntry Member(std::string_view n, M T::*m, void (T::*then)()) {
    return {n,
            {KindFor<M>(),
             [m, then](PropertyTarget& t, const PropValue& v) {
                 T& c = static_cast<T&>(t);
                 c.*m = std::get<M>(v);
                 (c.*then)();
             },
             [m](const PropertyTarget& t) { return PropValue(static_cast<const T&>(t).*m); }}};
}
// A property with a setter and a getter of the class.
template <class T, class V, class G>
PropEntry Access(std::string_view n, void (T::*set)(V), G (T::*get)() const) {
    using Value = std::decay_t<G>;
    return {n,
            {KindFor<Value>(),
             [set](PropertyTarget& t, const PropValue& v) { (static_cast<T&>(t).*set)(std::get<Value>(v)); },
             [get](const PropertyTarget& t) { return PropValue((static_cast<const T&>(t).*get)()); }}};
}
// A property that lists carry for the old platform only: accepted, and
// nothing here depends on it.
inline PropEntry Kept(std::string_view n, PropKind k) { return {n, {k, nullptr, nullptr}}; }
// An entry of another class's table, for a class that takes only a few of
// its base's properties.
inline PropEntry From(const PropertyTable& t, std::string_view n) { return {n, *t.Find(n)}; }

// A base class's events with a subclass's own after them.
inline std::vector<std::string_view> Plus(std::vector<std::string_view> base,
                                          std::initializer_list<std::string_view> more) {
    base.insert(base.end(), more);
    return base;
}

// The list entries that the edit field and the text area share; each class
// sets the ones it uses over these.
const PropertyTable& TextEntryTable();

// The item data under which a list box's widget items carry their row.
constexpr int kRowRole = Qt::UserRole + 1;

// Splits the carriage-return separated items of InitialValue or
// TabDefinition. A trailing return makes no empty last item.
std::vector<std::string> SplitItems(const std::string& s);

// The top-level widget of a window: reports user resizes and closes to the
// runtime, which decides what happens.
class WindowWidget : public QWidget {
  public:
    std::function<void(int, int)> on_resize;
    std::function<bool()> on_close;  // true lets the close go on

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

// The runtime's text for a key press: the typed text, or "\x08" backspace,
// "\r" return, "\t" tab, "\x1b" escape, "\x7f" delete; empty for keys that
// type nothing.
std::string KeyText(const QKeyEvent* k);

// Sends a widget's key presses to the runtime instead of Qt's own handling.
class KeyFilter : public QObject {
  public:
    KeyFilter(QObject* parent, std::function<void(const std::string&)> on_key)
        : QObject(parent), on_key_(std::move(on_key)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    std::function<void(const std::string&)> on_key_;
};

// Gives a control's MouseDown the first say over a press on its widget or
// any widget inside it. A press that MouseDown takes is the runtime's: the
// widget sees neither it nor the moves and release that follow, which become
// MouseDrag and MouseUp.
class MouseFilter : public QObject {
  public:
    // `raise` raises an event with control-relative x and y.
    MouseFilter(QObject* parent, QWidget* control_widget,
                std::function<bool(const char*, int, int, bool contextual)> raise)
        : QObject(parent), control_widget_(control_widget), raise_(std::move(raise)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QWidget* control_widget_;
    std::function<bool(const char*, int, int, bool)> raise_;
    bool taken_ = false;
};

// Notices Escape and Ctrl-period on their way to any widget.
class CancelKeyFilter : public QObject {
  public:
    CancelKeyFilter(QObject* parent, std::function<void()> on_cancel)
        : QObject(parent), on_cancel_(std::move(on_cancel)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    std::function<void()> on_cancel_;
};

// A control's events that Qt delivers to its widget and the widgets inside
// it: the wheel, the mouse entering and leaving, drops. Installed when the
// control is created; focus is followed application-wide (TrackFocus).
void InstallControlEvents(Control* c);
// The window's own: MouseMove over its content and drops outside controls.
void InstallWindowEvents(Window* w, QWidget* content);
// GotFocus and LostFocus for the controls that the focus leaves and enters.
void TrackFocus(QObject* app);
// The control whose widget is w or holds w, or null.
Control* OwnerOf(const QWidget* w);

}  // namespace gui::detail
