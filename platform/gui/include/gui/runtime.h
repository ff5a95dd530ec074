// The GUI runtime that the main application is written against: windows and
// controls laid out from property lists, events bound by name, change events
// raised whether the user or the code made the change.
//
// Contract, for every class here:
// - The runtime keeps each control's state itself; the Qt widget only shows it.
//   Qt's own signals are blocked while the runtime updates a widget, and only
//   the signals that a user's action alone emits are listened to.
// - A change made by code raises the same event as a user's, synchronously
//   (nested inside the setter), and only when the value really changes.
// - Coordinates are window-absolute, also for a control inside a group box or
//   a tab panel: every widget is a direct child of its window's content.
// - Controls are owned by their window; a window by its creator. Pointers to
//   controls are borrowed for the window's lifetime.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QWidget;
class QApplication;
class QTimer;
class QEventLoop;

namespace gui {

class Control;
class Window;
class App;
class DragItem;

struct Color {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
};

// A property's declared kind decides how its value is encoded in a list.
enum class PropKind { Boolean, Integer, Color, String, Double };
using PropValue = std::variant<bool, int32_t, Color, std::string, double>;

// One argument of an event, after the control itself.
using Arg = std::variant<int32_t, bool, double, std::string, std::shared_ptr<DragItem>>;
using Args = std::vector<Arg>;
// A window method bound to an event: receives the control (null for the
// window's own events) and the event's arguments; its result is used only by
// events that have one (MouseDown, KeyDown, CancelClose, ...).
using Handler = std::function<bool(Control*, const Args&)>;

// Result codes of the runtime's own calls.
enum : long {
    kNoErr = 0,
    kErrBadList = -50,          // a property list that is not well formed
    kErrUnknownProperty = -51,  // a name that the object's class lacks
    kErrDuplicateName = -52,    // two controls of one window under one name
    kErrNoParent = -53,         // InitialParent names no control created before
};

// What a control or a window takes in a drop. A drop that carries none of it
// is refused before any event.
struct DropTypes {
    // "special/any" or a file type; every file is taken here, as the desktop
    // names no old-platform file types.
    bool files = false;
    bool text = false;
    std::vector<std::string> raw;  // four-character types
    bool Accepts(const DragItem& item) const;
};

// One property of a class: its kind, how a list or code sets it, and how it
// is read (null for properties that only a list sets, and for those kept by
// the old platform only, which are accepted and change nothing).
class PropertyTarget;
struct PropertyDef {
    PropKind kind;
    std::function<void(PropertyTarget&, const PropValue&)> set;
    std::function<PropValue(const PropertyTarget&)> get;
};

// A class's properties, each declared once: the list loader takes the kind
// from here, and setting and reading by name go through the same entry. A
// class's table falls back to its base class's.
class PropertyTable {
  public:
    using Entry = std::pair<std::string_view, PropertyDef>;
    PropertyTable(const PropertyTable* base, std::initializer_list<Entry> entries);
    const PropertyDef* Find(std::string_view name) const;

  private:
    const PropertyTable* base_;
    std::map<std::string_view, PropertyDef, std::less<>> entries_;
};

// Something a property list can be applied to: a window or a control.
class PropertyTarget {
  public:
    virtual ~PropertyTarget() = default;
    virtual const PropertyTable& Properties() const = 0;
    // The declared kind of a property of this object's class, or nothing when
    // the class has no such property.
    std::optional<PropKind> KindOf(std::string_view name) const;
    // Assigns one property; the value has the kind that KindOf answered.
    void SetProperty(std::string_view name, const PropValue& v);
    // Reads one property; nothing when the class has none of that name or it
    // cannot be read.
    std::optional<PropValue> GetProperty(std::string_view name) const;
};

class Control : public PropertyTarget {
  public:
    ~Control() override;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& ClassName() const { return class_name_; }
    const std::string& Name() const { return name_; }
    Window* TheWindow() const { return window_; }
    Control* Parent() const { return parent_; }

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    bool LockLeft = false, LockTop = false, LockRight = false, LockBottom = false;

    // The control's own flag; whether it shows also depends on its container
    // and, on a tab page, on the tab panel's current page (Shown).
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Shown() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);

    int32_t TabPanelIndex() const { return tab_panel_index_; }
    int32_t TabIndex = 0;
    bool TabStop = true;
    int32_t Index = INT32_MIN;
    std::string HelpTag;
    std::string TextFont = "System";
    double TextSize() const { return text_size_; }
    void SetTextSize(double points);
    int32_t TextUnit = 0;
    bool Bold = false, Italic = false, Underline = false;

    // The events this class raises; those the window has a method for
    // (`<Name>_<Event>`) are bound when the control is created.
    virtual std::vector<std::string_view> Events() const;
    bool IsBound(std::string_view event) const;
    // Raises an event: runs the bound method now and answers its result, or
    // false when the event is not bound.
    bool Raise(std::string_view event, const Args& args = {});

    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

    QWidget* Widget() const { return widget_; }

    // Drops: DragEnter (true refuses the drag), DropObject(item, action),
    // DragExit.
    void AcceptFileDrop(const std::string& type);
    void AcceptTextDrop();
    void AcceptRawDataDrop(const std::string& type);
    const DropTypes& AcceptedDrops() const { return drops_; }
    // Keyboard focus: GotFocus and LostFocus follow it, by code or user.
    void SetFocus();
    bool HasFocus() const;

    // The control's 32-bit token for fields that carry a control reference;
    // FromHandle answers null once the control is gone.
    int32_t Handle();
    static Control* FromHandle(int32_t token);

    // Inside MouseDown: whether the press is a contextual click (the right
    // button, or the left with Control held). MouseDown answering true takes
    // the click: MouseDrag and MouseUp follow and the control's own
    // behaviour (Action, a check mark) does not happen.
    static bool IsContextualClick();

  protected:
    Control(std::string class_name, QWidget* widget);
    // Where a raised event goes: the bound method. A class that handles an
    // event itself first (as the application's subclasses do) overrides it
    // and passes the event on to the instance with Control::Handle.
    virtual bool Handle(std::string_view event, const Args& args);
    // Called once the control is registered and its list applied.
    virtual void Realize() {}
    void UpdateGeometry();

  private:
    friend class Window;
    std::string class_name_;
    std::string name_;
    Window* window_ = nullptr;
    Control* parent_ = nullptr;
    std::string initial_parent_;
    QWidget* widget_;  // owned by the window's content widget
    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true, enabled_ = true;
    int32_t tab_panel_index_ = 0;
    double text_size_ = 0;
    std::map<std::string, Handler, std::less<>> bound_;
    DropTypes drops_;
    bool has_handle_ = false;
    static bool contextual_click_;
};

// A control that shows a caption on or beside it: buttons, check boxes,
// radio buttons, group boxes.
class CaptionedControl : public Control {
  public:
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string s);
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  protected:
    using Control::Control;

  private:
    std::string caption_;
};

class PushButton : public CaptionedControl {
  public:
    PushButton();
    bool Default = false, Cancel = false;
    // What a click does: raises Action.
    void Push();
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }
};

class CheckBox : public CaptionedControl {
  public:
    CheckBox();
    bool Value() const { return value_; }
    // Raises Action when the value changes.
    void SetValue(bool v);
    // 0 unchecked, 1 checked, 2 mixed; kept in agreement with Value.
    int32_t State() const { return state_; }
    void SetState(int32_t s);
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    void Show();
    bool value_ = false;
    int32_t state_ = 0;
};

class RadioButton : public CaptionedControl {
  public:
    RadioButton();
    bool Value() const { return value_; }
    // Choosing one clears the others of the same parent (silently) and raises
    // Action on the chosen one; clearing by code raises Action on it.
    void SetValue(bool v);
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    void Show();
    bool value_ = false;
};

class PopupMenu : public Control {
  public:
    PopupMenu();
    void AddRow(std::string text);
    void InsertRow(int32_t index, std::string text);
    void RemoveRow(int32_t index);
    // Empties the menu; ListIndex becomes -1 and no event is raised.
    void DeleteAllRows();
    int32_t ListCount() const { return static_cast<int32_t>(rows_.size()); }
    std::string List(int32_t index) const;
    std::string Text() const { return List(list_index_); }
    int32_t ListIndex() const { return list_index_; }
    // -1 selects nothing; an index past the rows is ignored. Raises Change
    // when the index changes.
    void SetListIndex(int32_t index);
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  protected:
    // For the combo box, which keeps the same rows over an editable widget.
    explicit PopupMenu(std::string class_name);
    virtual void Show();
    std::vector<std::string> rows_;
    int32_t list_index_ = -1;
    int32_t initial_index_ = 0;
};

class EditField : public Control {
  public:
    EditField();
    const std::string& Text() const { return text_; }
    // Raises TextChange when the text changes.
    void SetText(std::string s);
    bool Password = false, ReadOnly = false, Multiline = false;
    int32_t LimitText() const { return limit_; }
    void SetLimitText(int32_t n);
    // What typing does: KeyDown first (true swallows the key), then the text.
    void TypeKey(const std::string& key);
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    void Show();
    std::string text_;
    int32_t limit_ = 0;
};

class StaticText : public Control {
  public:
    StaticText();
    const std::string& Text() const { return text_; }
    void SetText(std::string s);
    int32_t TextAlign = 0;
    Color TextColor;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    std::string text_;
};

class GroupBox : public CaptionedControl {
  public:
    GroupBox();
};

class TabPanel : public Control {
  public:
    TabPanel();
    int32_t PanelCount() const { return static_cast<int32_t>(titles_.size()); }
    std::string Caption(int32_t page) const;
    int32_t Value() const { return value_; }
    // Raises Change when the page changes; shows the controls of that page.
    void SetValue(int32_t v);
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    void Show();
    std::vector<std::string> titles_;
    int32_t value_ = 0;
};

class ProgressBar : public Control {
  public:
    ProgressBar();
    int32_t Value() const { return value_; }
    void SetValue(int32_t v);
    // Maximum 0 shows an indeterminate bar.
    int32_t Maximum() const { return maximum_; }
    void SetMaximum(int32_t m);
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    void Show();
    int32_t value_ = 0, maximum_ = 100;
};

// A timer is a control without a widget of its own. Mode 0 off, 1 fires once
// and turns itself off, 2 fires every Period milliseconds.
class Timer : public Control {
  public:
    Timer();
    ~Timer() override;
    int32_t Mode() const { return mode_; }
    void SetMode(int32_t m);
    int32_t Period() const { return period_; }
    void SetPeriod(int32_t ms);
    void Reset();
    // The run time at which it fires next, or -1 when off.
    int64_t DueAt() const { return due_; }
    void Fire();
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    void Schedule();
    int32_t mode_ = 2, period_ = 1000;
    int64_t due_ = -1;
    QTimer* qtimer_ = nullptr;
};

class Window : public PropertyTarget {
  public:
    // The window registers itself with the App; its creator owns it.
    explicit Window(std::string class_name);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& ClassName() const { return class_name_; }

    // Declares a method of the window; events bind to methods by name:
    // `<Control>_<Event>` for a control, the bare event name for the window.
    void DefineMethod(std::string name, Handler h);
    bool HasMethod(std::string_view name) const;

    // Lays the window out and creates its controls (the subclass's Layout and
    // CreateControls), then runs every control's Open in creation order, then
    // the window's Open, then shows it when Visible. Answers the first error.
    long Construct();

    // Creates a control in the fixed sequence: create, register by name, text
    // size (0 keeps the class's), property list, bind events. Answers null and
    // sets *err when the list is not well formed or the name is taken.
    template <class T>
    T* CreateControl(std::string name, std::string_view list, double text_size = 0, long* err = nullptr) {
        auto c = std::make_unique<T>();
        T* p = c.get();
        long e = AddControl(std::move(c), std::move(name), list, text_size);
        if (err) *err = e;
        return e == kNoErr ? p : nullptr;
    }
    Control* FindControl(std::string_view name) const;
    template <class T>
    T* Find(std::string_view name) const {
        return dynamic_cast<T*>(FindControl(name));
    }
    const std::vector<Control*>& Controls() const { return order_; }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Moves the edges of locked controls, then raises Resized.
    void SetSize(int32_t width, int32_t height);
    const std::string& Title() const { return title_; }
    void SetTitle(std::string t);
    bool Visible() const { return visible_; }
    void Show();
    // Hiding a modal window ends its ShowModal.
    void Hide();
    // Shows the window modally and returns once it is hidden or closed. On
    // the GUI thread's stack it runs a nested event loop; called from a
    // runtime thread it suspends that thread instead, and the GUI goes on.
    void ShowModal();
    bool IsModal() const { return modal_loop_ != nullptr || modal_in_thread_; }
    // Asks CancelClose (true refuses), then raises Close and hides the window.
    // Answers false when the close was refused.
    bool Close();
    int32_t MinWidth = 64, MinHeight = 64, MaxWidth = 32000, MaxHeight = 32000;
    int32_t Placement = 0, Frame = 1, MacProcID = 0;
    bool Resizeable = false, CloseButton = false;

    bool RaiseEvent(std::string_view event, const Args& args = {});
    // Re-derives which widgets show from the controls' flags and tab pages.
    void RefreshShown();

    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

    QWidget* Widget() const { return widget_.get(); }
    bool IsOpen() const { return opened_; }

    // Drops on the window outside any control that takes them raise the
    // window's DropObject(item, action); MouseMove(x, y) follows the mouse.
    void AcceptFileDrop(const std::string& type);
    void AcceptTextDrop();
    void AcceptRawDataDrop(const std::string& type);
    const DropTypes& AcceptedDrops() const { return drops_; }

    // The window's 32-bit token for fields that carry a window reference;
    // FromHandle answers null once the window is gone.
    int32_t Handle();
    static Window* FromHandle(int32_t token);

  protected:
    // The subclass applies its own list here (and sets its menu bar).
    virtual long Layout() { return kNoErr; }
    // The subclass creates its controls here, in their fixed order.
    virtual long CreateControls() { return kNoErr; }

  private:
    long AddControl(std::unique_ptr<Control> c, std::string name, std::string_view list, double text_size);
    std::string class_name_;
    std::unique_ptr<QWidget> widget_;
    std::vector<std::unique_ptr<Control>> owned_;
    std::vector<Control*> order_;
    std::map<std::string, Control*, std::less<>> by_name_;
    std::map<std::string, Handler, std::less<>> methods_;
    int32_t width_ = 300, height_ = 300;
    std::string title_;
    bool visible_ = false, opened_ = false;
    bool has_handle_ = false;
    QEventLoop* modal_loop_ = nullptr;
    bool modal_in_thread_ = false;
    DropTypes drops_;
};

// The application: owns the Qt application and every window. One per process.
class App {
  public:
    // Starts the runtime; QT_QPA_PLATFORM decides the display.
    App(int& argc, char** argv);
    ~App();
    static App* Current();

    // Events of the application object, bound by name like a window's.
    void DefineMethod(std::string name, std::function<bool(const Args&)> h);
    // Raises Open once, then delivers the documents that came before it.
    void Open();
    // Delivers OpenDocument now when Open has run, else queues it.
    void OpenDocument(const std::string& path);
    bool Opened() const { return opened_; }

    const std::vector<Window*>& Windows() const { return windows_; }

    // The runtime's clock in milliseconds. A test may make it virtual, so
    // that timers fire only when the clock is advanced.
    int64_t Now() const;
    void SetVirtualClock(bool on);
    bool VirtualClock() const { return virtual_clock_; }
    // Advances the virtual clock, firing every due timer in time order.
    void AdvanceClock(int64_t ms);
    // Delivers posted events and resumes the ready threads.
    void ProcessEvents();
    // Hands a fault that no handler took to the UnhandledException method;
    // answers its result (true: handled).
    bool RaiseUnhandledException(const std::string& what);
    // True once for each press of Escape or Ctrl-period since the last call:
    // the user's request to stop the work in progress. Pending key events are
    // delivered first, so a thread's loop that polls it sees a fresh press.
    bool UserCancelled();
    // Queues a script that answers the next window shown modally; it runs
    // inside that window's modal loop (tests and recorded sessions).
    void AnswerNextModal(std::function<void(Window&)> script);

  private:
    friend class Window;
    friend class Timer;
    bool Raise(std::string_view name, const Args& args);
    std::unique_ptr<QApplication> qapp_;
    std::vector<Window*> windows_;
    std::vector<Timer*> timers_;
    std::map<std::string, std::function<bool(const Args&)>, std::less<>> methods_;
    std::vector<std::string> pending_docs_;
    std::vector<std::function<void(Window&)>> modal_scripts_;
    bool cancel_pressed_ = false;
    bool opened_ = false;
    bool virtual_clock_ = false;
    int64_t virtual_now_ = 0;
    int64_t start_ms_ = 0;
};

}  // namespace gui
