// The runtime's controls. Each keeps its state here and shows it in its
// widget with the widget's signals blocked; only the signals that a user's
// action alone emits lead back into the runtime.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>

#include "gui/runtime.h"
#include "internal.h"

namespace gui {

using detail::Q;
using detail::S;

using detail::Kept;
using detail::Member;
using detail::Plus;
using detail::Prop;
using K = PropKind;

// ---- CaptionedControl ----

void CaptionedControl::SetCaption(std::string s) {
    // The widget is asked for its real type because a button and a group box name their text
    // differently. For a widget of another type the caption is stored but not drawn.
    caption_ = std::move(s);
    if (auto* b = dynamic_cast<QAbstractButton*>(Widget()))
        b->setText(Q(caption_));
    else if (auto* g = dynamic_cast<QGroupBox*>(Widget()))
        g->setTitle(Q(caption_));
}

const PropertyTable& CaptionedControl::Table() {
    // Built on the first call, which also builds the parent's table first; the link to the parent
    // therefore does not depend on the order in which files are initialised.
    static const PropertyTable table(
        &Control::Table(),
        {detail::Access("Caption", &CaptionedControl::SetCaption, &CaptionedControl::Caption)});
    return table;
}

// ---- PushButton ----

PushButton::PushButton() : CaptionedControl("PushButton", new QPushButton) {
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, [this] { Push(); });
}

// Push() can be called directly or reached through the widget's clicked signal, and both ways
// raise the same Action.
void PushButton::Push() { Raise("Action"); }

std::vector<std::string_view> PushButton::Events() const { return Plus(Control::Events(), {"Action"}); }

const PropertyTable& PushButton::Table() {
    static const PropertyTable table(&CaptionedControl::Table(),
                                     {
                                         Prop<PushButton>(
                                             "Default", K::Boolean,
                                             [](PushButton& b, const PropValue& v) {
                                                 b.Default = std::get<bool>(v);
                                                 static_cast<QPushButton*>(b.Widget())->setDefault(b.Default);
                                             },
                                             [](const PushButton& b) { return b.Default; }),
                                         Member("Cancel", &PushButton::Cancel),
                                         Kept("ButtonStyle", K::Integer),
                                     });
    return table;
}

// ---- CheckBox ----

CheckBox::CheckBox() : CaptionedControl("CheckBox", new QCheckBox) {
    // `clicked` comes from the user only; Qt has flipped its own mark already.
    QObject::connect(static_cast<QCheckBox*>(Widget()), &QCheckBox::clicked, [this] { SetValue(!value_); });
}

// Tristate is switched on just for state 2. Left on, it would make the user's clicks step through
// the partial mark as well.
void CheckBox::Show() {
    auto* w = static_cast<QCheckBox*>(Widget());
    QSignalBlocker block(w);
    w->setTristate(state_ == 2);
    w->setCheckState(state_ == 2 ? Qt::PartiallyChecked : value_ ? Qt::Checked : Qt::Unchecked);
}

void CheckBox::SetValue(bool v) {
    // State 2 has value_ false, so comparing values alone would miss a change. From state 2,
    // SetValue(false) moves to state 0 and raises Action, although value_ stays false.
    const bool changed = v != value_ || state_ == 2;
    value_ = v;
    state_ = v ? 1 : 0;
    Show();
    if (changed) Raise("Action");
}

void CheckBox::SetState(int32_t s) {
    // Values outside 0 to 2 are ignored without an event. State 1 is the one that counts as
    // checked: going from 1 to 2 makes value_ false.
    if (s < 0 || s > 2) return;
    const bool changed = s != state_;
    state_ = s;
    value_ = s == 1;
    Show();
    if (changed) Raise("Action");
}

std::vector<std::string_view> CheckBox::Events() const { return Plus(Control::Events(), {"Action"}); }

const PropertyTable& CheckBox::Table() {
    // Design-time values raise no event: nothing is bound yet.
    static const PropertyTable table(&CaptionedControl::Table(),
                                     {detail::Access("Value", &CheckBox::SetValue, &CheckBox::Value),
                                      detail::Access("State", &CheckBox::SetState, &CheckBox::State)});
    return table;
}

// ---- RadioButton ----

RadioButton::RadioButton() : CaptionedControl("RadioButton", new QRadioButton) {
    auto* w = static_cast<QRadioButton*>(Widget());
    // Exclusivity is the runtime's, per parent control, not Qt's per widget.
    w->setAutoExclusive(false);
    QObject::connect(w, &QRadioButton::clicked, [this] {
        if (value_)
            Show();  // a click on the chosen button keeps it chosen
        else
            SetValue(true);
    });
}

// Also called when the value has not changed, to put back a mark that Qt flipped by itself on a
// click.
void RadioButton::Show() {
    auto* w = static_cast<QRadioButton*>(Widget());
    QSignalBlocker block(w);
    w->setChecked(value_);
}

// Choosing a button clears the chosen ones with the same parent, then raises Action on this
// button. The test for an equal value comes first, so repeating a value does nothing. Without a
// window no siblings are looked at.
void RadioButton::SetValue(bool v) {
    if (v == value_) return;
    value_ = v;
    Show();
    if (v && TheWindow()) {
        for (Control* c : TheWindow()->Controls()) {
            auto* r = dynamic_cast<RadioButton*>(c);
            if (r && r != this && r->Parent() == Parent() && r->value_) {
                // The sibling's field is set directly instead of through SetValue, so it raises no
                // Action of its own. All siblings are cleared before this button's event, so its
                // handler finds one button chosen in the group.
                r->value_ = false;
                r->Show();
            }
        }
    }
    Raise("Action");
}

std::vector<std::string_view> RadioButton::Events() const { return Plus(Control::Events(), {"Action"}); }

const PropertyTable& RadioButton::Table() {
    static const PropertyTable table(&CaptionedControl::Table(),
                                     {detail::Access("Value", &RadioButton::SetValue, &RadioButton::Value)});
    return table;
}

// ---- PopupMenu ----

PopupMenu::PopupMenu() : PopupMenu("PopupMenu") {}

PopupMenu::PopupMenu(std::string class_name) : Control(std::move(class_name), new QComboBox) {
    // `activated` comes from the user only.
    QObject::connect(static_cast<QComboBox*>(Widget()), &QComboBox::activated,
                     [this](int i) { SetListIndex(i); });
}

void PopupMenu::Show() {
    auto* w = static_cast<QComboBox*>(Widget());
    QSignalBlocker block(w);
    // The items are rebuilt only when their number differs; otherwise the texts are replaced in
    // place. Signals are blocked throughout, and the index is set last because clearing and
    // refilling the box moves Qt's own selection.
    if (w->count() != ListCount()) {
        w->clear();
        for (auto& r : rows_) w->addItem(Q(r));
    } else {
        for (int i = 0; i < ListCount(); ++i) w->setItemText(i, Q(rows_[i]));
    }
    w->setCurrentIndex(list_index_);
}

void PopupMenu::AddRow(std::string text) {
    rows_.push_back(std::move(text));
    Show();
}

void PopupMenu::InsertRow(int32_t index, std::string text) {
    // A position outside the list is pulled to the nearest end: -3 inserts at the front, and
    // anything past the end appends. With rows A, B, C and B selected at 1, inserting at 0 moves
    // list_index_ to 2, still on B, and raises no Change.
    index = std::clamp(index, 0, ListCount());
    rows_.insert(rows_.begin() + index, std::move(text));
    // The selected item stays selected; its index moves with it.
    if (list_index_ >= index) ++list_index_;
    Show();
}

void PopupMenu::RemoveRow(int32_t index) {
    if (index < 0 || index >= ListCount()) return;
    rows_.erase(rows_.begin() + index);
    // Removing the selected row leaves nothing selected and raises Change. Removing a row above it
    // just moves the index down, from 2 to 1 for example; the same item stays selected, so there
    // is no event.
    if (list_index_ == index) {
        list_index_ = -1;
        Show();
        Raise("Change");
        return;
    }
    if (list_index_ > index) --list_index_;
    Show();
}

// Unlike RemoveRow, this drops the selection without raising Change.
void PopupMenu::DeleteAllRows() {
    rows_.clear();
    list_index_ = -1;
    Show();
}

std::string PopupMenu::List(int32_t index) const {
    return index >= 0 && index < ListCount() ? rows_[index] : std::string();
}

void PopupMenu::SetListIndex(int32_t index) {
    // -1 is a valid index and means no selection. Even a refused or unchanged index calls Show(),
    // because Qt may already have moved the box's own selection, and this brings it back in line
    // with list_index_.
    if (index < -1 || index >= ListCount() || index == list_index_) {
        Show();
        return;
    }
    list_index_ = index;
    Show();
    Raise("Change");
}

std::vector<std::string_view> PopupMenu::Events() const { return Plus(Control::Events(), {"Change"}); }

const PropertyTable& PopupMenu::Table() {
    static const PropertyTable table(
        &Control::Table(),
        {
            Prop<PopupMenu>("InitialValue", K::String,
                            [](PopupMenu& m, const PropValue& v) {
                                m.rows_ = detail::SplitItems(std::get<std::string>(v));
                                m.Show();
                                // A ListIndex that came before the items was refused but
                                // remembered in initial_index_. If 2 was given first and three
                                // items arrive now, row 2 is selected here, with a Change event. A
                                // selection already made is left alone.
                                if (m.list_index_ == -1 && m.initial_index_ < m.ListCount())
                                    m.SetListIndex(m.initial_index_);
                            }),
            // The list may give the index before the items.
            Prop<PopupMenu>(
                "ListIndex", K::Integer,
                [](PopupMenu& m, const PropValue& v) {
                    // Remembered before SetListIndex is tried, since with no rows yet that call
                    // refuses every index from 0 up.
                    m.initial_index_ = std::get<int32_t>(v);
                    m.SetListIndex(m.initial_index_);
                },
                [](const PopupMenu& m) { return m.ListIndex(); }),
        });
    return table;
}

// ---- EditField ----

EditField::EditField() : Control("EditField", new QLineEdit) {
    auto* w = static_cast<QLineEdit*>(Widget());
    // Keys are routed to TypeKey, which edits text_ and then updates the widget, so the runtime's
    // copy leads and the widget follows.
    w->installEventFilter(new detail::KeyFilter(w, [this](const std::string& key) { TypeKey(key); }));
}

void EditField::Show() {
    auto* w = static_cast<QLineEdit*>(Widget());
    QSignalBlocker block(w);
    w->setEchoMode(Password ? QLineEdit::Password : QLineEdit::Normal);
    w->setReadOnly(ReadOnly);
    // setText() moves the cursor to the end, so its position is saved first and put back, held to
    // the new length if the text became shorter.
    const int cursor = w->cursorPosition();
    w->setText(Q(text_));
    w->setCursorPosition(std::min<int>(cursor, w->text().size()));
}

void EditField::SetText(std::string s) {
    // The limit counts QString units, not UTF-8 bytes, so the cut is made on the QString; an
    // accented letter of two bytes can count as one. Zero means no limit. The comparison follows
    // the cut, so a text that differs only past the limit raises no TextChange.
    if (limit_ > 0) {
        QString q = Q(s);
        if (q.size() > limit_) s = S(q.left(limit_));
    }
    if (s == text_) return;
    text_ = std::move(s);
    Show();
    Raise("TextChange");
}

void EditField::SetLimitText(int32_t n) {
    limit_ = std::max(0, n);
    // 32767 is QLineEdit's own default length, used when there is no limit. Running the present
    // text through SetText again cuts it to the new limit and raises TextChange if something was
    // lost.
    static_cast<QLineEdit*>(Widget())->setMaxLength(limit_ > 0 ? limit_ : 32767);
    SetText(text_);
}

void EditField::TypeKey(const std::string& key) {
    // KeyDown is raised before the read-only test, so a handler sees keys even in a read-only
    // field. A handler that returns true consumes the key.
    if (Raise("KeyDown", {key})) return;
    if (ReadOnly) return;
    auto* w = static_cast<QLineEdit*>(Widget());
    QString q = Q(text_);
    int cursor = std::min<int>(w->cursorPosition(), q.size());
    // Typing or deleting with a selection first removes the selected text. The two deletion keys
    // are done at that point, hence the else branches; without a selection, backspace removes the
    // character before the cursor and delete the one after it.
    if (w->hasSelectedText()) {
        q.remove(w->selectionStart(), w->selectedText().size());
        cursor = w->selectionStart();
    } else if (key == "\x08") {
        if (cursor == 0) return;
        q.remove(--cursor, 1);
    } else if (key == "\x7f") {
        q.remove(cursor, 1);
    }
    if (key != "\x08" && key != "\x7f") {
        // Control characters are dropped, except a return in a multiline field. An empty key reads
        // as a zero character and is dropped too. Returning here loses nothing, since the edits so
        // far touched only the local copy.
        if (static_cast<unsigned char>(key[0]) < 0x20 && !(Multiline && key == "\r")) return;
        QString ins = Q(key);
        // The selection is already gone from q, so typing over selected text works in a full
        // field. With limit 5, "abcd" and the cursor at 2, typing x gives "abxcd" and cursor 3; a
        // further key is ignored.
        if (limit_ > 0 && q.size() + ins.size() > limit_) return;
        q.insert(cursor, ins);
        cursor += ins.size();
    }
    SetText(S(q));
    QSignalBlocker block(w);
    // Show() has put the cursor back where it was before the key, so the new position must be set
    // after SetText.
    w->setCursorPosition(cursor);
}

std::vector<std::string_view> EditField::Events() const {
    return Plus(Control::Events(), {"TextChange", "KeyDown", "SelChange"});
}

namespace detail {
const PropertyTable& TextEntryTable() {
    using K = PropKind;
    static const PropertyTable table(&Control::Table(), {
                                                            Kept("Text", K::String),
                                                            Kept("Password", K::Boolean),
                                                            Kept("ReadOnly", K::Boolean),
                                                            Kept("Multiline", K::Boolean),
                                                            Kept("LimitText", K::Integer),
                                                            Kept("Border", K::Boolean),
                                                            Kept("ScrollbarHorizontal", K::Boolean),
                                                            Kept("ScrollbarVertical", K::Boolean),
                                                            Kept("Styled", K::Boolean),
                                                            Kept("AcceptTabs", K::Boolean),
                                                            Kept("HideSelection", K::Boolean),
                                                            Kept("AutomaticallyCheckSpelling", K::Boolean),
                                                            Kept("TextColor", K::Color),
                                                            Kept("BackColor", K::Color),
                                                            Kept("Format", K::String),
                                                            Kept("Mask", K::String),
                                                            Kept("Alignment", K::Integer),
                                                        });
    return table;
}
}  // namespace detail

const PropertyTable& EditField::Table() {
    // The names given here also stand in the shared parent table; these entries tie them to the
    // field's own setters and members. Password and ReadOnly name Show because it copies them into
    // the widget, whereas Multiline is read at the time a key is typed.
    static const PropertyTable table(
        &detail::TextEntryTable(),
        {
            detail::Access("Text", &EditField::SetText, &EditField::Text),
            Member("Password", &EditField::Password, &EditField::Show),
            Member("ReadOnly", &EditField::ReadOnly, &EditField::Show),
            Member("Multiline", &EditField::Multiline),
            detail::Access("LimitText", &EditField::SetLimitText, &EditField::LimitText),
        });
    return table;
}

// ---- StaticText ----

StaticText::StaticText() : Control("StaticText", new QLabel) {}

void StaticText::SetText(std::string s) {
    text_ = std::move(s);
    // Returns become newlines only in the copy handed to the label; text_ keeps the runtime's line
    // ends, so Text reads back unchanged.
    QString q = Q(text_);
    q.replace('\r', '\n');
    static_cast<QLabel*>(Widget())->setText(q);
}

const PropertyTable& StaticText::Table() {
    // The lambdas below copy this helper instead of referring to it, because the static table
    // outlives this call.
    auto label = [](const StaticText& t) { return static_cast<QLabel*>(t.Widget()); };
    static const PropertyTable table(
        &Control::Table(),
        {
            detail::Access("Text", &StaticText::SetText, &StaticText::Text),
            Prop<StaticText>(
                "TextAlign", K::Integer,
                [label](StaticText& t, const PropValue& v) {
                    t.TextAlign = std::get<int32_t>(v);
                    // 2 is right, 1 is centred and any other value is left. The text is held to
                    // the top in every case, which setAlignment would otherwise drop.
                    label(t)->setAlignment((t.TextAlign == 2   ? Qt::AlignRight
                                            : t.TextAlign == 1 ? Qt::AlignHCenter
                                                               : Qt::AlignLeft) |
                                           Qt::AlignTop);
                },
                [](const StaticText& t) { return t.TextAlign; }),
            Prop<StaticText>(
                "TextColor", K::Color,
                [label](StaticText& t, const PropValue& v) {
                    t.TextColor = std::get<Color>(v);
                    // A changed copy of the palette is set back, so the label's other colours stay
                    // as they were.
                    QPalette p = label(t)->palette();
                    p.setColor(QPalette::WindowText, QColor(t.TextColor.r, t.TextColor.g, t.TextColor.b));
                    label(t)->setPalette(p);
                },
                [](const StaticText& t) { return t.TextColor; }),
            Prop<StaticText>(
                "Multiline", K::Boolean,
                [label](StaticText& t, const PropValue& v) { label(t)->setWordWrap(std::get<bool>(v)); },
                [label](const StaticText& t) { return label(t)->wordWrap(); }),
            Kept("Selectable", K::Boolean),
            Kept("Transparent", K::Boolean),
        });
    return table;
}

// ---- GroupBox ----

GroupBox::GroupBox() : CaptionedControl("GroupBox", new QGroupBox) {}

// ---- TabPanel ----

namespace {
// The tab bar across the top and the page frame below it; the pages' controls
// are the window's own widgets, shown and hidden by the runtime.
class TabPanelWidget : public QWidget {
  public:
    // Both children take this widget as parent, so Qt deletes them with it.
    TabPanelWidget() : bar(new QTabBar(this)), frame(new QFrame(this)) {
        frame->setFrameShape(QFrame::StyledPanel);
    }
    void resizeEvent(QResizeEvent*) override {
        // The frame starts one pixel above the bar's lower edge so that the two borders overlap.
        // At height 200 with a bar of 30, the frame starts at 29 and is 171 high, ending exactly
        // at 200.
        const int h = bar->sizeHint().height();
        bar->setGeometry(0, 0, width(), h);
        frame->setGeometry(0, h - 1, width(), std::max(0, height() - h + 1));
    }
    QTabBar* bar;
    QFrame* frame;
};
}  // namespace

TabPanel::TabPanel() : Control("TabPanel", new TabPanelWidget) {
    auto* bar = static_cast<TabPanelWidget*>(Widget())->bar;
    // `tabBarClicked` comes from the user only.
    QObject::connect(bar, &QTabBar::tabBarClicked, [this](int i) {
        // Qt reports -1 for a click beside the tabs.
        if (i >= 0) SetValue(i);
    });
}

std::string TabPanel::Caption(int32_t page) const {
    return page >= 0 && page < PanelCount() ? titles_[page] : std::string();
}

void TabPanel::Show() {
    auto* bar = static_cast<TabPanelWidget*>(Widget())->bar;
    QSignalBlocker block(bar);
    while (bar->count() > PanelCount()) bar->removeTab(bar->count() - 1);
    // Surplus tabs are gone by now, so existing ones are renamed and the rest added. The current
    // page is set last, since Qt selects the first tab by itself when it is added to an empty bar.
    for (int i = 0; i < PanelCount(); ++i) {
        if (i < bar->count())
            bar->setTabText(i, Q(titles_[i]));
        else
            bar->addTab(Q(titles_[i]));
    }
    bar->setCurrentIndex(value_);
}

void TabPanel::SetValue(int32_t v) {
    // With no titles the upper bound is held at 1, so page 0 remains the one valid page.
    if (v < 0 || v >= std::max(1, PanelCount()) || v == value_) return;
    value_ = v;
    Show();
    // The window is refreshed before Change is raised, so the handler runs after the switch of
    // pages is done.
    if (TheWindow()) TheWindow()->RefreshShown();
    Raise("Change");
}

std::vector<std::string_view> TabPanel::Events() const { return Plus(Control::Events(), {"Change"}); }

const PropertyTable& TabPanel::Table() {
    static const PropertyTable table(
        &Control::Table(), {
                               Prop<TabPanel>("TabDefinition", K::String,
                                              [](TabPanel& t, const PropValue& v) {
                                                  t.titles_ = detail::SplitItems(std::get<std::string>(v));
                                                  t.Show();
                                              }),
                               // The list may give the page before the titles.
                               Prop<TabPanel>(
                                   "Value", K::Integer,
                                   [](TabPanel& t, const PropValue& v) {
                                       // Stored without a range check or a Change event. If 2 is
                                       // given before any titles, the empty bar ignores it, and
                                       // the Show() that follows the titles then selects page 2.
                                       t.value_ = std::get<int32_t>(v);
                                       t.Show();
                                   },
                                   [](const TabPanel& t) { return t.Value(); }),
                               Kept("SmallTabs", K::Boolean),
                           });
    return table;
}

// ---- ProgressBar ----

ProgressBar::ProgressBar() : Control("ProgressBar", new QProgressBar) {
    static_cast<QProgressBar*>(Widget())->setTextVisible(false);
    Show();
}

// The range must be set before the value, because QProgressBar ignores a value outside its range.
// Only the drawn value is clamped: value 50 with maximum 40 shows 40, and raising the maximum to
// 100 shows 50 again.
void ProgressBar::Show() {
    auto* w = static_cast<QProgressBar*>(Widget());
    // Maximum 0 gives Qt's busy indicator too.
    w->setRange(0, std::max(0, maximum_));
    w->setValue(std::clamp(value_, 0, std::max(0, maximum_)));
}

void ProgressBar::SetValue(int32_t v) {
    value_ = v;
    Show();
}

void ProgressBar::SetMaximum(int32_t m) {
    maximum_ = m;
    Show();
}

const PropertyTable& ProgressBar::Table() {
    static const PropertyTable table(
        &Control::Table(), {detail::Access("Value", &ProgressBar::SetValue, &ProgressBar::Value),
                            detail::Access("Maximum", &ProgressBar::SetMaximum, &ProgressBar::Maximum),
                            detail::Kept("Minimum", PropKind::Integer)});
    return table;
}

// ---- Timer ----

Timer::Timer() : Control("Timer", nullptr) {
    // The application keeps plain pointers to its timers, so the destructor has to take this one
    // out again.
    if (App* app = App::Current()) app->timers_.push_back(this);
}

Timer::~Timer() {
    if (App* app = App::Current()) std::erase(app->timers_, this);
    // The QTimer has no Qt parent and belongs to this object; deleting null is harmless if none
    // was made.
    delete qtimer_;
}

// Each call starts the period afresh, dropping the run in progress. A due_ of -1 means not
// scheduled. A timer set up before there is a window stays unscheduled until this runs again.
void Timer::Schedule() {
    App* app = App::Current();
    if (qtimer_) qtimer_->stop();
    if (mode_ == 0 || !app || !TheWindow()) {
        due_ = -1;
        return;
    }
    // At time 1000 with period 250 the timer is due at 1250. Under a virtual clock just this time
    // is recorded and no QTimer is started.
    due_ = app->Now() + period_;
    if (app->VirtualClock()) return;
    if (!qtimer_) {
        // Made and connected once, then reused; connecting on each call would make a single
        // timeout fire several times.
        qtimer_ = new QTimer;
        QObject::connect(qtimer_, &QTimer::timeout, [this] { Fire(); });
    }
    qtimer_->setSingleShot(mode_ == 1);
    qtimer_->start(std::max(0, period_));
}

void Timer::SetMode(int32_t m) {
    if (m < 0 || m > 2) return;
    mode_ = m;
    Schedule();
}

void Timer::SetPeriod(int32_t ms) {
    // A negative period counts as 0. Changing the period also restarts a running timer.
    period_ = std::max(0, ms);
    Schedule();
}

void Timer::Reset() { Schedule(); }

void Timer::Fire() {
    if (mode_ == 0) return;
    // Mode 1 fires once, so it is switched off before the event. A handler may then set mode 1
    // again to run once more; switching off afterwards would undo that.
    if (mode_ == 1) {
        mode_ = 0;
        due_ = -1;
        if (qtimer_) qtimer_->stop();
    } else {
        // The next time is counted from the last due time, not from the present, so delays do not
        // add up: 1250 becomes 1500 with period 250. The step is at least 1, so the due time moves
        // on even with period 0.
        due_ += std::max(1, period_);
    }
    Raise("Action");
}

std::vector<std::string_view> Timer::Events() const { return {"Action"}; }

const PropertyTable& Timer::Table() {
    // A timer takes only a few of a control's properties.
    const PropertyTable& control = Control::Table();
    // There is no parent table; the few shared properties are taken from Control's table one by
    // one.
    static const PropertyTable table(
        nullptr, {detail::Access("Mode", &Timer::SetMode, &Timer::Mode),
                  detail::Access("Period", &Timer::SetPeriod, &Timer::Period), detail::From(control, "Name"),
                  detail::From(control, "Index"), detail::From(control, "TabPanelIndex")});
    return table;
}

}  // namespace gui
