// Windows, controls and the event loop as a plug-in reaches them.
#include "plugin_windows.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gui/dragitem.h"
#include "gui/runtime.h"
#include "gui/toolbar.h"

namespace gui::detail {
namespace {

// Lets plug-ins reach windows, controls and the event loop through integer handles, which are
// looked up afresh on each call so that one that no longer resolves gives a neutral result. Mouse
// presses arrive through one event filter on the application, drags through a filter on each
// window's content. Both kinds of handler draw their references from one counter, so a reference
// alone is enough to remove either.
struct MouseHandler {
    int32_t window;
    tvgui_mouse_down_fn fn;
    void* user;
};

// Sees every press before its widget; a press that a widget ignores travels
// up to its parent as the same event, which is told apart by its time stamp
// and place so that a handler hears of each press once.
class PressWatcher : public QObject {
  public:
    std::map<int32_t, MouseHandler> handlers;
    // Starts at 1 because a reference of 0 tells the plug-in that registration failed.
    int32_t next = 1;

    bool eventFilter(QObject* watched, QEvent* e) override {
        // Qt also delivers a press to the native window object, which is not a widget; letting it
        // past here would make the cast to QWidget below wrong.
        if (e->type() != QEvent::MouseButtonPress || handlers.empty() || !watched->isWidgetType())
            return QObject::eventFilter(watched, e);
        auto* me = static_cast<QMouseEvent*>(e);
        const QPointF global = me->globalPosition();
        if (me->timestamp() == last_time_ && global == last_global_) return QObject::eventFilter(watched, e);
        last_time_ = me->timestamp();
        last_global_ = global;
        auto* widget = static_cast<QWidget*>(watched);
        // The handlers are copied out before any is called, since a call may add or remove
        // handlers and so change the map under the loop.
        std::vector<MouseHandler> due;
        for (auto& [ref, h] : handlers) {
            Window* w = Window::FromHandle(h.window);
            QWidget* content = w ? w->Widget() : nullptr;
            if (content && (content == widget || content->isAncestorOf(widget))) due.push_back(h);
        }
        for (const MouseHandler& h : due) {
            // Looked up again because an earlier handler in this round may have closed the window.
            Window* w = Window::FromHandle(h.window);
            if (!w) continue;
            // Gives the place within the window's content: a press at 5, 6 in a button placed at
            // 100, 40 is reported as 105, 46.
            const QPoint p = widget->mapTo(w->Widget(), me->position().toPoint());
            h.fn(h.user, p.x(), p.y());
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    // Starts at the largest value so that a first press at 0, 0 with time stamp 0 is not taken for
    // a repeat.
    quint64 last_time_ = ~quint64{0};
    QPointF last_global_;
};

// A plug-in's drag handler on one window's content; removed with its
// reference (the filter object goes with it).
class DragWatcher : public QObject {
  public:
    // The content widget is the parent, so the watcher is deleted with it; DragWatchers holds a
    // QPointer for that reason.
    DragWatcher(QWidget* content, tvgui_drag_fn fn, void* user) : QObject(content), fn_(fn), user_(user) {}

    bool eventFilter(QObject*, QEvent* e) override {
        // The range test relies on Qt numbering enter, move, leave and drop in a row.
        if (stopped_ || e->type() < QEvent::DragEnter || e->type() > QEvent::Drop) return false;
        // The messages are 1 for enter, 2 for move, 3 for leave and 4 for drop. A leave event is
        // no QDropEvent, so it keeps these defaults and has no paths.
        int32_t message = 3, x = 0, y = 0;
        std::vector<std::string> paths;
        if (e->type() != QEvent::DragLeave) {
            auto* d = static_cast<QDropEvent*>(e);
            message = e->type() == QEvent::DragEnter ? 1 : e->type() == QEvent::DragMove ? 2 : 4;
            x = d->position().toPoint().x();
            y = d->position().toPoint().y();
            if (d->mimeData())
                for (const QUrl& u : d->mimeData()->urls())
                    if (u.isLocalFile()) paths.push_back(u.toLocalFile().toStdString());
        }
        // These point into paths, which must not change from here on. They are gone after the
        // call, so a plug-in has to copy what it keeps.
        std::vector<const char*> names;
        for (const std::string& p : paths) names.push_back(p.c_str());
        const int32_t answer = fn_(user_, message, x, y, names.data(), static_cast<int32_t>(names.size()));
        if (message == 1 || message == 2 || message == 4) {
            auto* d = static_cast<QDropEvent*>(e);
            // An answer of 0 accepts, but a drag without local files is refused whatever the
            // answer.
            if (answer == 0 && !paths.empty())
                d->acceptProposedAction();
            else
                d->ignore();
        }
        return true;
    }

    void Stop() { stopped_ = true; }

  private:
    tvgui_drag_fn fn_;
    void* user_;
    bool stopped_ = false;
};

std::map<int32_t, QPointer<DragWatcher>>& DragWatchers() {
    static std::map<int32_t, QPointer<DragWatcher>> watchers;
    return watchers;
}

// Gives null while there is no application. The application owns the watcher, so a later
// application gets a new one with no handlers.
PressWatcher* Watcher() {
    static QPointer<PressWatcher> watcher;
    if (!watcher && qApp) {
        watcher = new PressWatcher;
        watcher->setParent(qApp);
        qApp->installEventFilter(watcher);
    }
    return watcher;
}

}  // namespace

int32_t PluginWindowMouseHandler(int32_t window, tvgui_mouse_down_fn fn, void* user) {
    PressWatcher* watcher = Watcher();
    if (!watcher || !fn || !Window::FromHandle(window)) return 0;
    const int32_t ref = watcher->next++;
    watcher->handlers[ref] = {window, fn, user};
    return ref;
}

int32_t PluginWindowDragHandler(int32_t window, tvgui_drag_fn fn, void* user) {
    PressWatcher* watcher = Watcher();
    Window* w = Window::FromHandle(window);
    if (!watcher || !fn || !w || !w->Widget()) return 0;
    auto* drag = new DragWatcher(w->Widget(), fn, user);
    // Qt sends drag events only to widgets that accept drops, so the filter would hear nothing
    // without this.
    w->Widget()->setAcceptDrops(true);
    w->Widget()->installEventFilter(drag);
    const int32_t ref = watcher->next++;
    DragWatchers()[ref] = drag;
    return ref;
}

void PluginRemoveWindowHandler(int32_t reference) {
    if (PressWatcher* watcher = Watcher()) watcher->handlers.erase(reference);
    auto it = DragWatchers().find(reference);
    if (it == DragWatchers().end()) return;
    // It may be removed from inside its own call: it stops at once and goes
    // once the call has returned.
    if (DragWatcher* w = it->second.data()) {
        w->Stop();
        w->deleteLater();
    }
    DragWatchers().erase(it);
}

// The right and bottom edges are outside: with left 10 and width 20, x from 10 to 29 hits and 30
// misses.
uint8_t PluginControlHit(int32_t control, int32_t x, int32_t y) {
    Control* c = Control::FromHandle(control);
    if (!c || !c->Shown()) return 0;
    return x >= c->Left() && x < c->Left() + c->Width() && y >= c->Top() && y < c->Top() + c->Height();
}

void PluginEndModal(int32_t window) {
    Window* w = Window::FromHandle(window);
    if (w && w->IsModal()) w->Hide();
}

void PluginWindowSize(int32_t window, int32_t* width, int32_t* height) {
    Window* w = Window::FromHandle(window);
    if (width) *width = w ? w->Width() : 0;
    if (height) *height = w ? w->Height() : 0;
}

// Turns milliseconds into sixtieths of a second: 2500 gives 150.
uint32_t PluginTicks() {
    App* app = App::Current();
    return app ? static_cast<uint32_t>(app->Now() * 60 / 1000) : 0;
}

void PluginProcessEvents() {
    if (App* app = App::Current()) app->ProcessEvents();
}

uint8_t PluginUserCancelled() {
    App* app = App::Current();
    return app && app->UserCancelled() ? 1 : 0;
}

uint8_t PluginMouseStillDown() { return QGuiApplication::mouseButtons() != Qt::NoButton ? 1 : 0; }

// Without a window the result is 0, 0; a pointer left of or above the content gives negative
// values.
void PluginMousePosition(int32_t window, int32_t* x, int32_t* y) {
    Window* w = Window::FromHandle(window);
    QPoint p = w && w->Widget() ? w->Widget()->mapFromGlobal(QCursor::pos()) : QPoint();
    if (x) *x = p.x();
    if (y) *y = p.y();
}

int32_t PluginStartFileDrag(int32_t window, const uint8_t (*promises)[14], int32_t count, char* location,
                            int32_t size) {
    // Emptied before the checks so that the caller finds a terminated text on every early return.
    if (location && size > 0) location[0] = 0;
    if (!Window::FromHandle(window) || count < 0 || (count > 0 && !promises)) return 0;
    DragItem item;
    for (int32_t i = 0; i < count; ++i) {
        // The first promise fills the item as it was made, so three promises call AddItem twice.
        if (i) item.AddItem();
        // The length is given because a promise is raw bytes and may contain zeros.
        item.SetRawData("phfs", std::string(reinterpret_cast<const char*>(promises[i]), 14));
        item.SetRawData("fssP", std::string());
    }
    item.FirstItem();
    const int32_t action = DragItem::Perform(item);
    // The ending zero needs room too, so a size of 10 takes a path of up to 9 bytes. A longer one
    // is not cut: location stays empty while the action is still returned.
    if (location && size > 0 && action != 0 && item.DropFolder.size() < size_t(size))
        std::memcpy(location, item.DropFolder.c_str(), item.DropFolder.size() + 1);
    return action;
}

// Returns 0 when the handle is not a toolbar's or the name is null; a missing caption or help text
// becomes empty.
uint8_t PluginToolbarAddToggle(int32_t toolbar, const char* name, const char* caption, const char* help) {
    auto* bar = dynamic_cast<Toolbar*>(Control::FromHandle(toolbar));
    if (!bar || !name) return 0;
    auto item = std::make_shared<ToolButton>();
    item->Name = name;
    item->Style = 2;
    item->SetCaption(caption ? caption : "");
    item->SetHelpTag(help ? help : "");
    bar->Append(item);
    return 1;
}

uint8_t PluginToolItemPushed(int32_t toolbar, const char* name) {
    auto* bar = dynamic_cast<Toolbar*>(Control::FromHandle(toolbar));
    ToolButton* item = bar && name ? bar->Find(name) : nullptr;
    return item && item->Pushed() ? 1 : 0;
}

}  // namespace gui::detail
