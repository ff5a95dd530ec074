// The application object, windows and what every control shares.
#include "gui/runtime.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "gui/handles.h"
#include "gui/proplist.h"
#include "gui/thread.h"
#include "internal.h"

namespace gui {
namespace detail {

// A return ends an item, so a final one adds no empty item: "a\rb\r" gives a and b, while "a\r\rb"
// gives a, an empty item and b. An empty string gives no items.
std::vector<std::string> SplitItems(const std::string& s) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start < s.size()) {
        size_t cr = s.find('\r', start);
        // The last item may lack its return; start then becomes size + 1, which ends the loop.
        if (cr == std::string::npos) cr = s.size();
        items.push_back(s.substr(start, cr - start));
        start = cr + 1;
    }
    return items;
}

void WindowWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (on_resize) on_resize(e->size().width(), e->size().height());
}

void WindowWidget::closeEvent(QCloseEvent* e) {
    // on_close answers whether the window may go; a window without one closes freely.
    if (on_close && !on_close())
        e->ignore();
    else
        e->accept();
}

// Returning true ends the event here, so the widget does not see a key that on_key_ received.
// Presses without text, such as Shift alone, go on to the widget.
bool KeyFilter::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // A key with Ctrl (the old platform's Command) is a shortcut, never
    // typed text; editing shortcuts (paste and the like) are not taken yet.
    if (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return true;
    const std::string key = KeyText(k);
    if (key.empty()) return QObject::eventFilter(watched, e);
    on_key_(key);
    return true;
}

// Editing keys get fixed one-byte codes whatever text the platform attaches to them, and both
// Enter keys give the same return. The result is empty when the key types nothing, which KeyFilter
// relies on.
std::string KeyText(const QKeyEvent* k) {
    std::string key;
    switch (k->key()) {
        case Qt::Key_Backspace:
            key = "\x08";
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = "\r";
            break;
        case Qt::Key_Tab:
            key = "\t";
            break;
        case Qt::Key_Escape:
            key = "\x1b";
            break;
        case Qt::Key_Delete:
            key = "\x7f";
            break;
        default:
            key = S(k->text());
    }
    return key;
}

// A press is offered to the handler first. If the handler returns true, taken_ keeps the moves and
// the release from the widget as well; if not, the widget handles the whole gesture itself.
bool MouseFilter::eventFilter(QObject* watched, QEvent* e) {
    const auto type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, e);
    auto* m = static_cast<QMouseEvent*>(e);
    // The filter also sits on the control's child widgets, whose local positions differ, so the
    // point goes through global coordinates into those of the control.
    const QPoint at = control_widget_->mapFromGlobal(m->globalPosition().toPoint());
    if (type == QEvent::MouseButtonPress) {
        const bool contextual =
            m->button() == Qt::RightButton || (m->modifiers() & Qt::MetaModifier) != 0;  // Control-click
        taken_ = raise_("MouseDown", at.x(), at.y(), contextual);
        return taken_;
    }
    if (!taken_) return QObject::eventFilter(watched, e);
    if (type == QEvent::MouseMove) {
        raise_("MouseDrag", at.x(), at.y(), false);
    } else if (type == QEvent::MouseButtonRelease) {
        // Cleared before MouseUp is raised, so that events delivered while that handler runs no
        // longer count as part of the drag.
        taken_ = false;
        raise_("MouseUp", at.x(), at.y(), false);
    }
    return true;
}

// Watches the whole application but holds nothing back. Qt also passes a key press through the
// window object before a widget gets it; isWidgetType leaves that delivery out.
bool CancelKeyFilter::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // A press passed on to parents is seen again; the flag stays set.
        if (watched->isWidgetType() &&
            (k->key() == Qt::Key_Escape ||
             (k->key() == Qt::Key_Period && (k->modifiers() & Qt::ControlModifier))))
            on_cancel_();
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace detail

using detail::Kept;
using detail::Member;
using detail::Prop;
using detail::Q;
using K = PropKind;

// ---- App ----

namespace {
// Set by the latest App constructed and cleared when that one goes, so Current may return null and
// callers have to check.
App* g_app = nullptr;

// The steady clock does not jump when the user sets the system time, so differences between two
// readings can be trusted as elapsed time.
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// The QApplication comes first because the timer and the event filter need it; the timer is its
// child and goes with it.
App::App(int& argc, char** argv) : qapp_(std::make_unique<QApplication>(argc, argv)), start_ms_(SteadyMs()) {
    g_app = this;
    // The event loop resumes the runtime's threads between its events.
    auto* pump = new QTimer(qapp_.get());
    // Waiting threads get a turn about every 10 ms while the event loop runs; a longer interval
    // slows them, a shorter one wakes an idle program more often.
    pump->setInterval(10);
    QObject::connect(pump, &QTimer::timeout, [] { Thread::ResumeReady(); });
    pump->start();
    // Escape and Ctrl-period anywhere are the user's cancel request; the key
    // still goes on to its widget.
    qapp_->installEventFilter(new detail::CancelKeyFilter(qapp_.get(), [this] { cancel_pressed_ = true; }));
    detail::TrackFocus(qapp_.get());
}

bool App::UserCancelled() {
    if (!Thread::Current()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Reading the flag clears it, so one key press answers true once and the next call starts
    // afresh.
    return std::exchange(cancel_pressed_, false);
}

// Scripts queue up: each ShowModal takes one from the front, so they have to be added in the order
// the modal windows will appear.
void App::AnswerNextModal(std::function<void(Window&)> script) {
    modal_scripts_.push_back(std::move(script));
}

bool App::RaiseUnhandledException(const std::string& what) { return Raise("UnhandledException", {what}); }

App::~App() {
    if (g_app == this) g_app = nullptr;
}

App* App::Current() { return g_app; }

// A second definition under the same name replaces the first.
void App::DefineMethod(std::string name, std::function<bool(const Args&)> h) {
    methods_[std::move(name)] = std::move(h);
}

// False means either that no method is defined or that the method itself returned false; the
// caller cannot tell these apart.
bool App::Raise(std::string_view name, const Args& args) {
    auto it = methods_.find(name);
    return it != methods_.end() && it->second(args);
}

// Runs once; later calls do nothing. opened_ is set before the event, so a document arriving while
// the Open handler runs is raised at once, ahead of the queued ones.
void App::Open() {
    if (opened_) return;
    opened_ = true;
    Raise("Open", {});
    // The queue is moved into a local, so the loop does not depend on what the handlers do to the
    // member; clear then gives the moved-from vector a definite state.
    auto docs = std::move(pending_docs_);
    pending_docs_.clear();
    for (auto& d : docs) Raise("OpenDocument", {d});
}

// Documents that arrive before Open wait in order, so that the program's Open handler has run
// before it is given one.
void App::OpenDocument(const std::string& path) {
    if (!opened_)
        pending_docs_.push_back(path);
    else
        Raise("OpenDocument", {path});
}

// Milliseconds since the App was built, or the virtual time, which moves in AdvanceClock alone.
int64_t App::Now() const { return virtual_clock_ ? virtual_now_ : SteadyMs() - start_ms_; }

void App::SetVirtualClock(bool on) {
    if (virtual_clock_ == on) return;
    virtual_clock_ = on;
    virtual_now_ = 0;
    // Now jumps here, for example from 5000 to 0, so a due time reckoned on the other clock would
    // be meaningless.
    for (Timer* t : timers_) t->Reset();
}

// Steps from one due time to the next instead of jumping. With timers due at 10 and 25, advancing
// from 0 by 30 fires the first at 10, the second at 25, then stops at 30. It has no effect on the
// real clock.
void App::AdvanceClock(int64_t ms) {
    if (!virtual_clock_) return;
    const int64_t target = virtual_now_ + ms;
    for (;;) {
        // The search starts over after each Fire, since a handler may change the timers. A
        // negative due time means not scheduled, and of two equal times the first in the list
        // wins. The loop ends only when nothing is due by the target, so Fire must move its
        // timer's due time on.
        Timer* next = nullptr;
        for (Timer* t : timers_)
            if (t->DueAt() >= 0 && t->DueAt() <= target && (!next || t->DueAt() < next->DueAt())) next = t;
        if (!next) break;
        // The clock moves before the handler runs, so Now reads the timer's own due time there and
        // not the target.
        virtual_now_ = next->DueAt();
        next->Fire();
    }
    virtual_now_ = target;
}

void App::ProcessEvents() {
    // Events posted while delivering others go out in the next round; a few
    // rounds reach every chain the runtime itself starts.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Threads run last in a round, so events they post are picked up at the top of the next.
        Thread::ResumeReady();
    }
}

// ---- Control ----

Control::Control(std::string class_name, QWidget* widget)
    : class_name_(std::move(class_name)), widget_(widget) {
    // Stays hidden until Window::RefreshShown has worked out whether the control and its parents
    // are visible.
    if (widget_) widget_->hide();
}

Control::~Control() {
    // The table refers to this object by address; the entry has to go before the object does, or
    // FromHandle could hand out a dead control.
    if (has_handle_) HandleTable::Global().ReleaseObject(this);
    // The widget outlives the control while its window goes; focus moving
    // away from it then reaches no control.
    if (widget_) widget_->setProperty("tvgui.control", QVariant());
}

// A control enters the handle table when its handle is first asked for; has_handle_ tells the
// destructor that there is something to release.
int32_t Control::Handle() {
    has_handle_ = true;
    return HandleTable::Global().Register<Control>(this);
}

// One flag shared by all controls. The mouse callback set up in AddControl writes it just before
// raising MouseDown, and it keeps that value until the next press.
bool Control::contextual_click_ = false;

bool Control::IsContextualClick() { return contextual_click_; }

Control* Control::FromHandle(int32_t token) { return HandleTable::Global().Get<Control>(token); }

// AddControl looks up a window method for each name listed here, so an event left out is not bound
// there even if the window defines a method for it.
std::vector<std::string_view> Control::Events() const {
    return {"Open",     "Close",     "MouseDown",  "MouseUp",   "MouseDrag", "MouseEnter", "MouseExit",
            "GotFocus", "LostFocus", "MouseWheel", "DragEnter", "DragExit",  "DropObject"};
}

bool Control::IsBound(std::string_view event) const { return bound_.find(event) != bound_.end(); }

bool Control::Raise(std::string_view event, const Args& args) { return Handle(event, args); }

// Returns the handler's own result, which MouseFilter uses to decide whether to keep the press; an
// unbound event counts as not handled.
bool Control::Handle(std::string_view event, const Args& args) {
    auto it = bound_.find(event);
    if (it == bound_.end()) return false;
    // Copy: the handler may rebind or close the window.
    Handler h = it->second;
    return h(this, args);
}

void Control::UpdateGeometry() {
    // Only the widget's size is held at zero. The members keep a negative size so that edge locks
    // undo themselves: a width of 50 shrunk by 80 is stored as -30, and growing by 80 gives 50
    // again.
    if (widget_) widget_->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
}

void Control::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    UpdateGeometry();
}

// A control shows only if it, its whole chain of parents and its tab page do. visible_ alone is
// the control's own wish.
bool Control::Shown() const {
    if (!visible_) return false;
    if (parent_ && !parent_->Shown()) return false;
    // Page numbers start at 1 here, with 0 meaning no page, while the panel's Value starts at 0: a
    // control with index 2 shows while Value is 1. The nearest TabPanel up the chain decides;
    // without one the index has no effect.
    if (tab_panel_index_ > 0) {
        const Control* p = parent_;
        while (p && !dynamic_cast<const TabPanel*>(p)) p = p->parent_;
        if (p && static_cast<const TabPanel*>(p)->Value() != tab_panel_index_ - 1) return false;
    }
    return true;
}

void Control::SetVisible(bool v) {
    visible_ = v;
    // The whole window is refreshed because this control's state also decides whether the controls
    // parented to it show.
    if (window_) window_->RefreshShown();
}

void Control::SetEnabled(bool v) {
    enabled_ = v;
    if (widget_) widget_->setEnabled(v);
}

void Control::SetTextSize(double points) {
    text_size_ = points;
    // Qt needs a point size above zero; a size of zero or less is remembered but leaves the
    // widget's font alone.
    if (widget_ && points > 0) {
        QFont f = widget_->font();
        f.setPointSizeF(points);
        widget_->setFont(f);
    }
}

// ---- property tables ----

PropertyTable::PropertyTable(const PropertyTable* base, std::initializer_list<Entry> entries) : base_(base) {
    for (const Entry& e : entries) entries_.emplace(e.first, e.second);
}

// A class's own entries are searched before its base's, so a derived table can redefine an
// inherited property. The base is held by pointer and has to outlive this table.
const PropertyDef* PropertyTable::Find(std::string_view name) const {
    for (const PropertyTable* t = this; t; t = t->base_) {
        auto it = t->entries_.find(name);
        if (it != t->entries_.end()) return &it->second;
    }
    return nullptr;
}

// Lets the list parser learn how to read a value before anything is set.
std::optional<PropKind> PropertyTarget::KindOf(std::string_view name) const {
    const PropertyDef* d = Properties().Find(name);
    return d ? std::optional<PropKind>(d->kind) : std::nullopt;
}

// An unknown name or a property without a setter is ignored silently. The value must hold the type
// the property's kind calls for, since the setters use std::get, which throws on another type;
// ParsePropertyList sees to that.
void PropertyTarget::SetProperty(std::string_view name, const PropValue& v) {
    const PropertyDef* d = Properties().Find(name);
    if (d && d->set) d->set(*this, v);
}

// Empty both for an unknown name and for a property that has no getter.
std::optional<PropValue> PropertyTarget::GetProperty(std::string_view name) const {
    const PropertyDef* d = Properties().Find(name);
    if (!d || !d->get) return std::nullopt;
    return d->get(*this);
}

const PropertyTable& Control::Table() {
    // Makes the setter for one edge from a member pointer, so the four edges share the code. Each
    // moves the widget at once, using whatever the other three hold at that moment.
    auto bound = [](int32_t Control::*edge) {
        return [edge](Control& c, const PropValue& v) {
            c.*edge = std::get<int32_t>(v);
            c.UpdateGeometry();
        };
    };
    // Each style setter writes all three flags into the font. font() gives a copy, so nothing
    // changes on screen until setFont; a control without a widget just keeps the flag.
    auto font = [](bool Control::*flag) {
        return [flag](Control& c, const PropValue& v) {
            c.*flag = std::get<bool>(v);
            if (!c.widget_) return;
            QFont f = c.widget_->font();
            f.setBold(c.Bold);
            f.setItalic(c.Italic);
            f.setUnderline(c.Underline);
            c.widget_->setFont(f);
        };
    };
    // Built on the first call and kept for the life of the program, so pointers that Find returns
    // into it stay valid.
    static const PropertyTable table(
        nullptr,
        {
            // The window registered the control under its name already; a
            // list naming it otherwise does not rename it.
            Prop<Control>(
                "Name", K::String, [](Control&, const PropValue&) {},
                [](const Control& c) { return c.Name(); }),
            Member("Index", &Control::Index),
            Prop<Control>("Left", K::Integer, bound(&Control::left_),
                          [](const Control& c) { return c.Left(); }),
            Prop<Control>("Top", K::Integer, bound(&Control::top_), [](const Control& c) { return c.Top(); }),
            Prop<Control>("Width", K::Integer, bound(&Control::width_),
                          [](const Control& c) { return c.Width(); }),
            Prop<Control>("Height", K::Integer, bound(&Control::height_),
                          [](const Control& c) { return c.Height(); }),
            Member("LockLeft", &Control::LockLeft),
            Member("LockTop", &Control::LockTop),
            Member("LockRight", &Control::LockRight),
            Member("LockBottom", &Control::LockBottom),
            Prop<Control>(
                "InitialParent", K::String,
                [](Control& c, const PropValue& v) {
                    // The parent must have been added to the window before this control. A name
                    // that is not found leaves parent_ null while initial_parent_ is set, which
                    // AddControl reports as kErrNoParent.
                    c.initial_parent_ = std::get<std::string>(v);
                    c.parent_ = c.window_ && !c.initial_parent_.empty()
                                    ? c.window_->FindControl(c.initial_parent_)
                                    : nullptr;
                },
                [](const Control& c) { return c.initial_parent_; }),
            Prop<Control>(
                "TabPanelIndex", K::Integer,
                [](Control& c, const PropValue& v) { c.tab_panel_index_ = std::get<int32_t>(v); },
                [](const Control& c) { return c.TabPanelIndex(); }),
            Member("TabIndex", &Control::TabIndex),
            Member("TabStop", &Control::TabStop),
            Prop<Control>(
                "Visible", K::Boolean,
                [](Control& c, const PropValue& v) { c.SetVisible(std::get<bool>(v)); },
                [](const Control& c) { return c.Visible(); }),
            Prop<Control>(
                "Enabled", K::Boolean,
                [](Control& c, const PropValue& v) { c.SetEnabled(std::get<bool>(v)); },
                [](const Control& c) { return c.Enabled(); }),
            Prop<Control>(
                "HelpTag", K::String,
                [](Control& c, const PropValue& v) {
                    c.HelpTag = std::get<std::string>(v);
                    if (c.widget_) c.widget_->setToolTip(Q(c.HelpTag));
                },
                [](const Control& c) { return c.HelpTag; }),
            Member("TextFont", &Control::TextFont),
            Prop<Control>("Bold", K::Boolean, font(&Control::Bold), [](const Control& c) { return c.Bold; }),
            Prop<Control>("Italic", K::Boolean, font(&Control::Italic),
                          [](const Control& c) { return c.Italic; }),
            Prop<Control>("Underline", K::Boolean, font(&Control::Underline),
                          [](const Control& c) { return c.Underline; }),
            Prop<Control>(
                "TextSize", K::Double,
                [](Control& c, const PropValue& v) { c.SetTextSize(std::get<double>(v)); },
                [](const Control& c) { return c.TextSize(); }),
            Member("TextUnit", &Control::TextUnit),
            Kept("AutoDeactivate", K::Boolean),
            Kept("DataSource", K::String),
            Kept("DataField", K::String),
            Kept("UseFocusRing", K::Boolean),
            Kept("AcceptFocus", K::Boolean),
        });
    return table;
}

// ---- Window ----

Window::Window(std::string class_name) : class_name_(std::move(class_name)) {
    auto w = std::make_unique<detail::WindowWidget>();
    w->setAttribute(Qt::WA_DontShowOnScreen, false);
    w->resize(width_, height_);
    w->on_resize = [this](int nw, int nh) {
        // SetSize resizes the widget, and that comes back here as a resize event. The sizes agree
        // by then, so the comparison stops the echo; a resize by the user differs and goes
        // through.
        if (nw != width_ || nh != height_) SetSize(nw, nh);
    };
    // A CancelClose handler returning true refuses the close, while on_close returns true to allow
    // it, hence the negation.
    w->on_close = [this] { return !RaiseEvent("CancelClose", {false}); };
    widget_ = std::move(w);
    detail::InstallWindowEvents(this, widget_.get());
    if (App* app = App::Current()) app->windows_.push_back(this);
}

Window::~Window() {
    if (has_handle_) HandleTable::Global().ReleaseObject(this);
    if (App* app = App::Current()) std::erase(app->windows_, this);
    // Controls before the widget tree that holds their widgets.
    order_.clear();
    by_name_.clear();
    // ~Control still writes to its widget, which would be gone if the tree went first. The two
    // lists cleared above hold plain pointers, so they are emptied before what they point to.
    owned_.clear();
}

int32_t Window::Handle() {
    has_handle_ = true;
    return HandleTable::Global().Register<Window>(this);
}

Window* Window::FromHandle(int32_t token) { return HandleTable::Global().Get<Window>(token); }

// Define a control's event methods before adding the control: AddControl copies the handlers it
// finds then, and later definitions do not reach it. The window's own events are looked up each
// time they are raised.
void Window::DefineMethod(std::string name, Handler h) { methods_[std::move(name)] = std::move(h); }

bool Window::HasMethod(std::string_view name) const { return methods_.find(name) != methods_.end(); }

bool Window::RaiseEvent(std::string_view event, const Args& args) {
    auto it = methods_.find(event);
    if (it == methods_.end()) return false;
    // A copy, so that the handler stays alive if it redefines its own method. Window events belong
    // to no control, hence the null argument.
    Handler h = it->second;
    return h(nullptr, args);
}

long Window::AddControl(std::unique_ptr<Control> c, std::string name, std::string_view list,
                        double text_size) {
    // Refused before anything is registered, so the existing control of that name is untouched;
    // the new one is destroyed with its owning pointer.
    if (by_name_.count(name)) return kErrDuplicateName;
    Control* p = c.get();
    // 1. Create and register under the name.
    p->window_ = this;
    p->name_ = name;
    // Widgets hang directly under the window even when InitialParent names another control. Left
    // and Top are therefore window coordinates, and hiding a parent reaches its children through
    // Shown, not through Qt.
    if (p->widget_) p->widget_->setParent(widget_.get());
    owned_.push_back(std::move(c));
    order_.push_back(p);
    by_name_[name] = p;
    // 2. Text size, set in code.
    if (text_size > 0) p->SetTextSize(text_size);
    // 3. The property list.
    long err = ApplyPropertyList(*p, list);
    // The InitialParent setter cannot return an error, so a parent that was not found is detected
    // here.
    if (!err && !p->initial_parent_.empty() && !p->parent_) err = kErrNoParent;
    if (err) {
        // Takes back the registration above. The last pop destroys the control, so p must not be
        // used after it.
        by_name_.erase(name);
        order_.pop_back();
        owned_.pop_back();
        return err;
    }
    // 4. Events, bound to the window's methods named after control and event.
    for (std::string_view ev : p->Events()) {
        // A control named List1 gets its MouseDown from the window method List1_MouseDown. Events
        // without such a method stay unbound.
        std::string method = name + "_" + std::string(ev);
        auto it = methods_.find(method);
        if (it != methods_.end()) p->bound_[std::string(ev)] = it->second;
    }
    // The filter raises MouseDrag and MouseUp only after MouseDown has accepted the press, so
    // without a MouseDown handler it would have nothing to do.
    if (p->widget_ && p->IsBound("MouseDown")) {
        auto* filter =
            new detail::MouseFilter(p->widget_, p->widget_, [p](const char* ev, int x, int y, bool ctx) {
                // Stored before the event is raised, so that the handler can ask
                // IsContextualClick.
                if (std::string_view(ev) == "MouseDown") Control::contextual_click_ = ctx;
                return p->Raise(ev, {int32_t{x}, int32_t{y}});
            });
        p->widget_->installEventFilter(filter);
        // Inner widgets receive mouse events directly, so each needs the filter too. Children
        // created after this point are not covered.
        for (QWidget* child : p->widget_->findChildren<QWidget*>()) child->installEventFilter(filter);
    }
    detail::InstallControlEvents(p);
    // Puts the newest control on top, so the order of adding is also the stacking order.
    if (p->widget_) p->widget_->raise();
    p->Realize();
    RefreshShown();
    return kNoErr;
}

Control* Window::FindControl(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

// The first error returns before any event is raised or the window is shown. Otherwise the
// controls open before the window, so the window's Open handler can count on them, and showing
// comes last.
long Window::Construct() {
    if (long err = Layout()) return err;
    if (long err = CreateControls()) return err;
    // From here on SetSize raises Resized; size changes made during the layout stay silent.
    opened_ = true;
    for (Control* c : order_) c->Raise("Open");
    RaiseEvent("Open");
    if (visible_) Show();
    return kNoErr;
}

void Window::SetSize(int32_t w, int32_t h) {
    // The differences have to be taken before the new size overwrites the old one.
    const int32_t dx = w - width_, dy = h - height_;
    width_ = w;
    height_ = h;
    // Edge locks first, so that Resized sees the controls in their places.
    for (Control* c : order_) {
        // Widening the window by 40 moves a control locked only at the right from left 200 to 240;
        // one locked on both sides keeps its left and grows from 80 to 120. Without a right lock
        // nothing changes across. Top and bottom work alike.
        int32_t l = c->left_, t = c->top_, cw = c->width_, ch = c->height_;
        if (c->LockRight && c->LockLeft)
            cw += dx;
        else if (c->LockRight)
            l += dx;
        if (c->LockBottom && c->LockTop)
            ch += dy;
        else if (c->LockBottom)
            t += dy;
        c->SetBounds(l, t, cw, ch);
    }
    // After a resize by the user the widget already has this size. In the other case the members
    // are up to date, so the event this causes is dropped by on_resize.
    if (widget_->width() != w || widget_->height() != h) widget_->resize(w, h);
    if (opened_) RaiseEvent("Resized");
}

void Window::SetTitle(std::string t) {
    title_ = std::move(t);
    widget_->setWindowTitle(Q(title_));
}

void Window::Show() {
    visible_ = true;
    // Settles each control's state before the window appears, so none shows up and then vanishes.
    RefreshShown();
    widget_->show();
}

void Window::Hide() {
    visible_ = false;
    widget_->hide();
    // Lets a ShowModal waiting in its own event loop return; one waiting in a runtime thread
    // notices that visible_ is false.
    if (modal_loop_) modal_loop_->quit();
}

void Window::ShowModal() {
    // Has to come before Show, because Qt does not apply a change of modality to a window that is
    // already visible.
    widget_->setWindowModality(Qt::ApplicationModal);
    Show();
    App* app = App::Current();
    if (app && !app->modal_scripts_.empty()) {
        // The script leaves the queue before it runs, so a modal window opened by the script takes
        // the next one.
        auto script = std::move(app->modal_scripts_.front());
        app->modal_scripts_.erase(app->modal_scripts_.begin());
        // The zero timer runs the script once events are processed again, that is, while the
        // window is waiting below. With the widget as context, the call is dropped if the widget
        // is destroyed first.
        QTimer::singleShot(0, widget_.get(), [this, script] { script(*this); });
    }
    // A runtime thread waits by yielding until Hide clears visible_, which lets the rest of the
    // program go on; outside such a thread a nested event loop does the waiting.
    if (Thread::Current()) {
        modal_in_thread_ = true;
        while (visible_) Thread::Yield();
        modal_in_thread_ = false;
    } else {
        QEventLoop loop;
        modal_loop_ = &loop;
        // Showing the window may already have led to Hide. A quit before exec has no effect, so
        // entering the loop then would leave nothing to end it.
        if (visible_) loop.exec();
        // The loop lives on this stack frame, so Hide must not find the pointer afterwards.
        modal_loop_ = nullptr;
    }
    widget_->setWindowModality(Qt::NonModal);
}

// A CancelClose handler returning true stops everything and gives false. Otherwise the window
// hears Close before its controls, the reverse of opening, and all of them hear it while the
// window is still up. The object itself is only hidden, not destroyed.
bool Window::Close() {
    if (RaiseEvent("CancelClose", {false})) return false;
    RaiseEvent("Close");
    for (Control* c : order_) c->Raise("Close");
    Hide();
    return true;
}

// Goes over every control, since a change to one parent or tab panel can affect any number of
// others.
void Window::RefreshShown() {
    for (Control* c : order_)
        if (c->widget_) c->widget_->setVisible(c->Shown());
}

const PropertyTable& Window::Table() {
    static const PropertyTable table(
        nullptr,
        {
            Prop<Window>(
                "Width", K::Integer,
                [](Window& w, const PropValue& v) {
                    // Setting the member first makes on_resize find no difference, so a size from
                    // a property list neither shifts locked controls nor raises Resized, unlike
                    // SetSize.
                    w.width_ = std::get<int32_t>(v);
                    w.widget_->resize(w.width_, w.height_);
                },
                [](const Window& w) { return w.Width(); }),
            Prop<Window>(
                "Height", K::Integer,
                [](Window& w, const PropValue& v) {
                    // Stored before the resize for the same reason as the width.
                    w.height_ = std::get<int32_t>(v);
                    w.widget_->resize(w.width_, w.height_);
                },
                [](const Window& w) { return w.Height(); }),
            Member("MinWidth", &Window::MinWidth),
            Member("MinHeight", &Window::MinHeight),
            Member("MaxWidth", &Window::MaxWidth),
            Member("MaxHeight", &Window::MaxHeight),
            Member("Placement", &Window::Placement),
            Member("Frame", &Window::Frame),
            Member("MacProcID", &Window::MacProcID),
            Prop<Window>(
                "Title", K::String,
                [](Window& w, const PropValue& v) { w.SetTitle(std::get<std::string>(v)); },
                [](const Window& w) { return w.Title(); }),
            // Shown by Construct once the controls are open.
            Prop<Window>(
                "Visible", K::Boolean, [](Window& w, const PropValue& v) { w.visible_ = std::get<bool>(v); },
                [](const Window& w) { return w.Visible(); }),
            Member("Resizeable", &Window::Resizeable),
            Member("CloseButton", &Window::CloseButton),
            Prop<Window>("BackColor", K::Color,
                         [](Window& w, const PropValue& v) {
                             const Color c = std::get<Color>(v);
                             // palette() returns a copy, which is changed and set back; only the
                             // window background role differs, the other colours stay.
                             QPalette p = w.widget_->palette();
                             p.setColor(QPalette::Window, QColor(c.r, c.g, c.b));
                             w.widget_->setPalette(p);
                         }),
            // Kept by the window manager here.
            Kept("Composite", K::Boolean),
            Kept("HasBackColor", K::Boolean),
            Kept("FullScreen", K::Boolean),
            Kept("MenuBarVisible", K::Boolean),
            Kept("LiveResize", K::Boolean),
            Kept("MaximizeButton", K::Boolean),
            Kept("MinimizeButton", K::Boolean),
        });
    return table;
}

}  // namespace gui
