// Focus, the wheel, the mouse entering and leaving, and drag and drop: the
// events that Qt delivers to widgets and the runtime raises by name.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

#include "gui/dragitem.h"
#include "internal.h"

namespace gui {

using detail::Q;
using detail::S;

// ---- DropTypes and DragItem ----

bool DropTypes::Accepts(const DragItem& item) const {
    // Any of the drag's items will do: a drop of files and text reaches a
    // control that takes files.
    DragItem probe = item;
    // Looks at the current item before stepping, so a drag with a single item is still tested.
    // Stepping moves the copy's position, not the caller's. With text in item 0 and a file in item
    // 1, a control that takes files says yes on the second round.
    for (bool more = true; more; more = probe.NextItem()) {
        if (files && probe.FolderItemAvailable()) return true;
        if (text && probe.TextAvailable()) return true;
        for (const std::string& t : raw)
            if (probe.RawDataAvailable(t)) return true;
    }
    return false;
}

// Starts with one empty entry, so that current_ is a valid index from the start; RawData uses it
// without a check.
DragItem::DragItem() : items_(1) {}

// The new entry becomes the current one, so the setters called next fill it. FromMime depends on
// this.
void DragItem::AddItem() {
    items_.emplace_back();
    current_ = items_.size() - 1;
}

// With two entries the first call moves to the second and returns true; the next returns false and
// stays there.
bool DragItem::NextItem() {
    if (current_ + 1 >= items_.size()) return false;
    ++current_;
    return true;
}

// An unknown type gives an empty string, the same as a type stored with no bytes; RawDataAvailable
// tells them apart.
std::string DragItem::RawData(const std::string& type) const {
    auto it = items_[current_].raw.find(type);
    return it == items_[current_].raw.end() ? std::string() : it->second;
}

namespace {
// Marks the runtime's raw types among a drag's MIME formats. ToMime adds it and FromMime strips
// it, so both must use the same text.
const char kRawPrefix[] = "application/x-tvgui-";
// When set, it takes the place of the real drag in Perform, which would otherwise block until the
// user lets go.
DragItem::Performer g_performer;
}  // namespace

DragItemPtr DragItem::FromMime(const QMimeData& mime) {
    auto item = std::make_shared<DragItem>();
    bool first = true;
    // The first payload goes into the entry the constructor made and later ones add their own, so
    // two files give two entries, not three.
    auto next = [&] {
        if (!first) item->AddItem();
        first = false;
    };
    // One item per file; text and raw data share the first item.
    for (const QUrl& url : mime.urls()) {
        if (!url.isLocalFile()) continue;
        next();
        item->SetFolderItem(std::make_shared<gui::FolderItem>(S(url.toLocalFile())));
    }
    // Qt also reports text for a drag that holds only URLs, so without the second test a dropped
    // file could come through as text too.
    if (mime.hasText() && !mime.hasUrls()) {
        next();
        item->SetText(S(mime.text()));
    }
    for (const QString& f : mime.formats()) {
        if (!f.startsWith(kRawPrefix)) continue;
        if (first) next();
        const QByteArray b = mime.data(f);
        // Raw data goes to the first entry even if files have added more. sizeof counts the
        // closing null, hence the -1: "application/x-tvgui-foo" is stored as "foo".
        item->items_.front().raw[S(f.mid(int(sizeof kRawPrefix) - 1))] = b.toStdString();
    }
    // AddItem left the position on the last file. Accepts and other readers only step forward, so
    // they must start at the first.
    item->current_ = 0;
    return item;
}

// Flattens the entries, so FromMime does not always rebuild the same ones: texts are joined with
// no separator, "ab" and "cd" becoming "abcd", and a raw type used twice keeps the later bytes.
std::unique_ptr<QMimeData> DragItem::ToMime() const {
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QString text;
    for (const Entry& e : items_) {
        if (e.folder) urls.push_back(QUrl::fromLocalFile(Q(e.folder->AbsolutePath())));
        if (!e.text.empty()) text += Q(e.text);
        for (const auto& [type, bytes] : e.raw)
            mime->setData(kRawPrefix + Q(type), QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    // Set only when there are files, because FromMime skips the text of any drag that has a URL
    // format.
    if (!urls.empty()) mime->setUrls(urls);
    if (!text.isEmpty()) mime->setText(text);
    return mime;
}

void DragItem::SetPerformer(Performer p) { g_performer = std::move(p); }

int32_t DragItem::Perform(DragItem& item) {
    if (g_performer) return g_performer(item);
    QObject* source = QApplication::activeWindow();
    auto* drag = new QDrag(source ? source : qApp);
    // QDrag takes ownership of the data, hence the release. Qt disposes of the drag object itself
    // after exec.
    drag->setMimeData(item.ToMime().release());
    // Blocks until the drag ends. The result is Qt's own value: 0 for none, 1 for copy, 2 for
    // move.
    return static_cast<int32_t>(drag->exec(Qt::CopyAction | Qt::MoveAction));
}

// ---- accepted drops ----

namespace {

// Qt offers a drag to the innermost widget first, so the inner widgets are switched on too. Only
// children that exist at the time of the call are reached.
void AcceptOn(QWidget* w) {
    if (!w) return;
    w->setAcceptDrops(true);
    for (QWidget* child : w->findChildren<QWidget*>()) child->setAcceptDrops(true);
}

// Keeps the list free of duplicates, so accepting a type twice changes nothing.
void AddRaw(DropTypes& d, const std::string& type) {
    if (std::find(d.raw.begin(), d.raw.end(), type) == d.raw.end()) d.raw.push_back(type);
}

}  // namespace

void Control::AcceptFileDrop(const std::string&) {
    // The flag is recorded even if there is no widget yet. It decides which drags are taken, while
    // the widget setting makes Qt deliver them at all.
    drops_.files = true;
    AcceptOn(widget_);
}

void Control::AcceptTextDrop() {
    drops_.text = true;
    AcceptOn(widget_);
}

void Control::AcceptRawDataDrop(const std::string& type) {
    AddRaw(drops_, type);
    AcceptOn(widget_);
}

void Window::AcceptFileDrop(const std::string&) {
    drops_.files = true;
    // Only the window's own widget is switched on; the controls inside opt in for themselves.
    widget_->setAcceptDrops(true);
}

void Window::AcceptTextDrop() {
    drops_.text = true;
    widget_->setAcceptDrops(true);
}

void Window::AcceptRawDataDrop(const std::string& type) {
    AddRaw(drops_, type);
    widget_->setAcceptDrops(true);
}

// ---- focus ----

Control* detail::OwnerOf(const QWidget* w) {
    // Climbs from an inner widget, such as a list's viewport, to the nearest one marked by
    // InstallControlEvents. The pointer was stored as a Control* turned into void*, so it must be
    // cast back to exactly that type. A null widget gives null.
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property("tvgui.control");
        if (v.isValid()) return static_cast<Control*>(v.value<void*>());
    }
    return nullptr;
}

void Control::SetFocus() {
    if (!widget_) return;
    // Activation comes first, because focus set in an inactive window takes effect only once that
    // window becomes active.
    if (QWidget* top = widget_->window()) top->activateWindow();
    widget_->setFocus(Qt::OtherFocusReason);
    // Without a window system the window may not have become active yet;
    // making it so moves the focus, and the runtime's events follow it.
    if (!HasFocus()) {
        QApplication::setActiveWindow(widget_->window());
        widget_->setFocus(Qt::OtherFocusReason);
    }
}

// Also true while an inner widget of the control holds the focus.
bool Control::HasFocus() const { return detail::OwnerOf(QApplication::focusWidget()) == this; }

namespace detail {

void TrackFocus(QObject* app) {
    QObject::connect(static_cast<QApplication*>(app), &QApplication::focusChanged, app,
                     [](QWidget* old, QWidget* now) {
                         Control* from = OwnerOf(old);
                         Control* to = OwnerOf(now);
                         // Focus moving between two inner widgets of one control has the same
                         // owner on both sides and raises nothing. Otherwise the loser hears
                         // before the gainer, and either may be null when no control is involved.
                         if (from == to) return;
                         if (from) from->Raise("LostFocus");
                         if (to) to->Raise("GotFocus");
                     });
}

// ---- widget events ----

namespace {

bool TakesDrops(const DropTypes& d) { return d.files || d.text || !d.raw.empty(); }

// Uses the same numbers that Perform returns; anything other than a move counts as a copy.
int32_t ActionOf(const QDropEvent* e) { return e->dropAction() == Qt::MoveAction ? 2 : 1; }

// The events both a control and a window take: drops.
template <class Target>
bool HandleDrop(Target* t, const DropTypes& accepted, QEvent* e, DragItemPtr& pending) {
    // `pending` carries the drag between events. It is set on enter and cleared on refusal, leave
    // or drop, so null means the drag was refused: moves are then ignored and no DragExit is
    // raised. True means the event is dealt with, even when it was refused.
    switch (e->type()) {
        case QEvent::DragEnter: {
            auto* d = static_cast<QDragEnterEvent*>(e);
            // The declared types are tested before DragEnter is raised, so a handler never sees a
            // drag its target could not take.
            pending = DragItem::FromMime(*d->mimeData());
            // True from DragEnter refuses the drag.
            if (!accepted.Accepts(*pending) || t->Raise("DragEnter", {pending, ActionOf(d)})) {
                pending.reset();
                d->ignore();
            } else {
                d->acceptProposedAction();
            }
            return true;
        }
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            if (pending)
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::DragLeave:
            // A leave event carries no action, so a fixed 1 is passed.
            if (pending) t->Raise("DragExit", {pending, int32_t{1}});
            pending.reset();
            return true;
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            // A drop that arrives without an accepted enter has its item built here, which is why
            // the types are checked again below.
            DragItemPtr item = pending ? pending : DragItem::FromMime(*d->mimeData());
            // Cleared before DropObject is raised, so a handler that starts another drag does not
            // meet the old one.
            pending.reset();
            if (!accepted.Accepts(*item)) {
                d->ignore();
                return true;
            }
            // Qt gives the position in the coordinates of the widget at hand.
            const QPoint at = d->position().toPoint();
            item->DropLeft = at.x();
            item->DropTop = at.y();
            d->acceptProposedAction();
            // The drop is already accepted at this point, and the handler's answer is not used.
            t->Raise("DropObject", {item, ActionOf(d)});
            return true;
        }
        default:
            return false;
    }
}

// One filter serves a control's widget and its inner widgets, so events that count once per
// control are compared with the control's own widget. Being a child of that widget, it is deleted
// along with it.
class ControlEvents : public QObject {
  public:
    explicit ControlEvents(Control* c) : QObject(c->Widget()), c_(c) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return QObject::eventFilter(watched, e);
        switch (e->type()) {
            case QEvent::Wheel: {
                auto* we = static_cast<QWheelEvent*>(e);
                // Mapped through the screen position, because the event may have reached an inner
                // widget with its own coordinates.
                const QPoint at = c_->Widget()->mapFromGlobal(we->globalPosition().toPoint());
                // Whole notches of the wheel, down and right positive.
                const int32_t dx = -we->angleDelta().x() / 120, dy = -we->angleDelta().y() / 120;
                // A delta of 240 arrives as -2, and one of 60 as 0, since the division drops
                // partial notches. A handler that returns true keeps the widget from scrolling.
                if (c_->Raise("MouseWheel", {int32_t{at.x()}, int32_t{at.y()}, dx, dy})) return true;
                break;
            }
            case QEvent::Enter:
                if (w == c_->Widget()) c_->Raise("MouseEnter");
                break;
            case QEvent::Leave:
                if (w == c_->Widget()) c_->Raise("MouseExit");
                break;
            case QEvent::MouseMove: {
                // The window follows the mouse over its controls too.
                Window* win = c_->TheWindow();
                auto* m = static_cast<QMouseEvent*>(e);
                // Moves with a button held belong to a drag inside the control and are not passed
                // on.
                if (win && m->buttons() == Qt::NoButton) {
                    const QPoint at = win->Widget()->mapFromGlobal(m->globalPosition().toPoint());
                    win->RaiseEvent("MouseMove", {int32_t{at.x()}, int32_t{at.y()}});
                }
                break;
            }
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::DragLeave:
            case QEvent::Drop:
                // Qt hands a drag event that a widget inside ignored on to its
                // parents; the control decides once, at its own widget.
                if (w == c_->Widget() && TakesDrops(c_->AcceptedDrops()))
                    return HandleDrop(c_, c_->AcceptedDrops(), e, pending_);
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    Control* c_;
    DragItemPtr pending_;
};

// A window's events are raised with a null control, through RaiseEvent.
struct WindowTarget {
    Window* w;
    // Has the shape of Control's Raise, so that HandleDrop can serve both kinds of target.
    bool Raise(std::string_view ev, const Args& args) { return w->RaiseEvent(ev, args); }
};

class WindowEvents : public QObject {
  public:
    WindowEvents(Window* w, QWidget* content) : QObject(content), w_(w), content_(content) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != content_) return QObject::eventFilter(watched, e);
        // Moves and drops that a control inside saw come here again as Qt
        // passes them on; over a control they are the control's.
        if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint at = m->position().toPoint();
            if (!OwnerOf(content_->childAt(at)))
                w_->RaiseEvent("MouseMove", {int32_t{at.x()}, int32_t{at.y()}});
        } else if (e->type() >= QEvent::DragEnter && e->type() <= QEvent::Drop) {
            Control* over = nullptr;
            // A leave event has no position, so `over` stays null and HandleDrop can close a drag
            // the window had accepted. The other three events derive from QDropEvent, which makes
            // the cast valid.
            if (e->type() != QEvent::DragLeave)
                over = OwnerOf(content_->childAt(static_cast<QDropEvent*>(e)->position().toPoint()));
            // A control that takes no drops leaves them to the window.
            if (over && TakesDrops(over->AcceptedDrops())) return QObject::eventFilter(watched, e);
            WindowTarget t{w_};
            if (HandleDrop(&t, w_->AcceptedDrops(), e, pending_)) return true;
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    Window* w_;
    QWidget* content_;
    DragItemPtr pending_;
};

}  // namespace

// Call once the widget is fully built and its window is known: only children present now get the
// filter, and the tracking choice is made here.
void InstallControlEvents(Control* c) {
    QWidget* w = c->Widget();
    if (!w) return;
    w->setProperty("tvgui.control", QVariant::fromValue(static_cast<void*>(c)));
    auto* filter = new ControlEvents(c);
    // Without tracking, Qt sends moves only while a button is down. It is switched on just for
    // windows that handle MouseMove, and a widget that already tracks keeps doing so.
    const bool track = c->TheWindow() && c->TheWindow()->HasMethod("MouseMove");
    w->installEventFilter(filter);
    w->setMouseTracking(w->hasMouseTracking() || track);
    for (QWidget* child : w->findChildren<QWidget*>()) {
        child->installEventFilter(filter);
        if (track) child->setMouseTracking(true);
    }
}

void InstallWindowEvents(Window* w, QWidget* content) {
    // The filter belongs to the content widget and is deleted with it.
    content->installEventFilter(new WindowEvents(w, content));
    content->setMouseTracking(true);
}

}  // namespace detail
}  // namespace gui
