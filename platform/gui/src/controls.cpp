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

using detail::Lookup;
using detail::Plus;

// ---- CaptionedControl ----

void CaptionedControl::SetCaption(std::string s) {
    caption_ = std::move(s);
    if (auto* b = dynamic_cast<QAbstractButton*>(Widget()))
        b->setText(Q(caption_));
    else if (auto* g = dynamic_cast<QGroupBox*>(Widget()))
        g->setTitle(Q(caption_));
}

std::optional<PropKind> CaptionedControl::KindOf(std::string_view n) const {
    if (n == "Caption") return PropKind::String;
    return Control::KindOf(n);
}

void CaptionedControl::SetProperty(std::string_view n, const PropValue& v) {
    if (n == "Caption")
        SetCaption(std::get<std::string>(v));
    else
        Control::SetProperty(n, v);
}

// ---- PushButton ----

PushButton::PushButton() : CaptionedControl("PushButton", new QPushButton) {
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, [this] { Push(); });
}

void PushButton::Push() { Raise("Action"); }

std::vector<std::string_view> PushButton::Events() const { return Plus(Control::Events(), {"Action"}); }

std::optional<PropKind> PushButton::KindOf(std::string_view n) const {
    static const std::map<std::string_view, PropKind> k = {
        {"Default", PropKind::Boolean}, {"Cancel", PropKind::Boolean}, {"ButtonStyle", PropKind::Integer}};
    if (auto r = Lookup(k, n)) return r;
    return CaptionedControl::KindOf(n);
}

void PushButton::SetProperty(std::string_view n, const PropValue& v) {
    if (n == "Default") {
        Default = std::get<bool>(v);
        static_cast<QPushButton*>(Widget())->setDefault(Default);
    } else if (n == "Cancel")
        Cancel = std::get<bool>(v);
    else if (n != "ButtonStyle")
        CaptionedControl::SetProperty(n, v);
}

// ---- CheckBox ----

CheckBox::CheckBox() : CaptionedControl("CheckBox", new QCheckBox) {
    // `clicked` comes from the user only; Qt has flipped its own mark already.
    QObject::connect(static_cast<QCheckBox*>(Widget()), &QCheckBox::clicked, [this] { SetValue(!value_); });
}

void CheckBox::Show() {
    auto* w = static_cast<QCheckBox*>(Widget());
    QSignalBlocker block(w);
    w->setTristate(state_ == 2);
    w->setCheckState(state_ == 2 ? Qt::PartiallyChecked : value_ ? Qt::Checked : Qt::Unchecked);
}

void CheckBox::SetValue(bool v) {
    const bool changed = v != value_ || state_ == 2;
    value_ = v;
    state_ = v ? 1 : 0;
    Show();
    if (changed) Raise("Action");
}

void CheckBox::SetState(int32_t s) {
    if (s < 0 || s > 2) return;
    const bool changed = s != state_;
    state_ = s;
    value_ = s == 1;
    Show();
    if (changed) Raise("Action");
}

std::vector<std::string_view> CheckBox::Events() const { return Plus(Control::Events(), {"Action"}); }

std::optional<PropKind> CheckBox::KindOf(std::string_view n) const {
    static const std::map<std::string_view, PropKind> k = {{"Value", PropKind::Boolean},
                                                           {"State", PropKind::Integer}};
    if (auto r = Lookup(k, n)) return r;
    return CaptionedControl::KindOf(n);
}

void CheckBox::SetProperty(std::string_view n, const PropValue& v) {
    // Design-time values raise no event: nothing is bound yet.
    if (n == "Value")
        SetValue(std::get<bool>(v));
    else if (n == "State")
        SetState(std::get<int32_t>(v));
    else
        CaptionedControl::SetProperty(n, v);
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

void RadioButton::Show() {
    auto* w = static_cast<QRadioButton*>(Widget());
    QSignalBlocker block(w);
    w->setChecked(value_);
}

void RadioButton::SetValue(bool v) {
    if (v == value_) return;
    value_ = v;
    Show();
    if (v && TheWindow()) {
        for (Control* c : TheWindow()->Controls()) {
            auto* r = dynamic_cast<RadioButton*>(c);
            if (r && r != this && r->Parent() == Parent() && r->value_) {
                r->value_ = false;
                r->Show();
            }
        }
    }
    Raise("Action");
}

std::vector<std::string_view> RadioButton::Events() const { return Plus(Control::Events(), {"Action"}); }

std::optional<PropKind> RadioButton::KindOf(std::string_view n) const {
    if (n == "Value") return PropKind::Boolean;
    return CaptionedControl::KindOf(n);
}

void RadioButton::SetProperty(std::string_view n, const PropValue& v) {
    if (n == "Value")
        SetValue(std::get<bool>(v));
    else
        CaptionedControl::SetProperty(n, v);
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
    index = std::clamp(index, 0, ListCount());
    rows_.insert(rows_.begin() + index, std::move(text));
    // The selected item stays selected; its index moves with it.
    if (list_index_ >= index) ++list_index_;
    Show();
}

void PopupMenu::RemoveRow(int32_t index) {
    if (index < 0 || index >= ListCount()) return;
    rows_.erase(rows_.begin() + index);
    if (list_index_ == index) {
        list_index_ = -1;
        Show();
        Raise("Change");
        return;
    }
    if (list_index_ > index) --list_index_;
    Show();
}

void PopupMenu::DeleteAllRows() {
    rows_.clear();
    list_index_ = -1;
    Show();
}

std::string PopupMenu::List(int32_t index) const {
    return index >= 0 && index < ListCount() ? rows_[index] : std::string();
}

void PopupMenu::SetListIndex(int32_t index) {
    if (index < -1 || index >= ListCount() || index == list_index_) {
        Show();
        return;
    }
    list_index_ = index;
    Show();
    Raise("Change");
}

std::vector<std::string_view> PopupMenu::Events() const { return Plus(Control::Events(), {"Change"}); }

std::optional<PropKind> PopupMenu::KindOf(std::string_view n) const {
    static const std::map<std::string_view, PropKind> k = {{"InitialValue", PropKind::String},
                                                           {"ListIndex", PropKind::Integer}};
    if (auto r = Lookup(k, n)) return r;
    return Control::KindOf(n);
}

void PopupMenu::SetProperty(std::string_view n, const PropValue& v) {
    if (n == "InitialValue") {
        rows_ = detail::SplitItems(std::get<std::string>(v));
        Show();
        if (list_index_ == -1 && initial_index_ < ListCount()) SetListIndex(initial_index_);
    } else if (n == "ListIndex") {
        // The list may give the index before the items.
        initial_index_ = std::get<int32_t>(v);
        SetListIndex(initial_index_);
    } else {
        Control::SetProperty(n, v);
    }
}

// ---- EditField ----

EditField::EditField() : Control("EditField", new QLineEdit) {
    auto* w = static_cast<QLineEdit*>(Widget());
    w->installEventFilter(new detail::KeyFilter(w, [this](const std::string& key) { TypeKey(key); }));
}

void EditField::Show() {
    auto* w = static_cast<QLineEdit*>(Widget());
    QSignalBlocker block(w);
    w->setEchoMode(Password ? QLineEdit::Password : QLineEdit::Normal);
    w->setReadOnly(ReadOnly);
    const int cursor = w->cursorPosition();
    w->setText(Q(text_));
    w->setCursorPosition(std::min<int>(cursor, w->text().size()));
}

void EditField::SetText(std::string s) {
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
    static_cast<QLineEdit*>(Widget())->setMaxLength(limit_ > 0 ? limit_ : 32767);
    SetText(text_);
}

void EditField::TypeKey(const std::string& key) {
    if (Raise("KeyDown", {key})) return;
    if (ReadOnly) return;
    auto* w = static_cast<QLineEdit*>(Widget());
    QString q = Q(text_);
    int cursor = std::min<int>(w->cursorPosition(), q.size());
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
        if (static_cast<unsigned char>(key[0]) < 0x20 && !(Multiline && key == "\r")) return;
        QString ins = Q(key);
        if (limit_ > 0 && q.size() + ins.size() > limit_) return;
        q.insert(cursor, ins);
        cursor += ins.size();
    }
    SetText(S(q));
    QSignalBlocker block(w);
    w->setCursorPosition(cursor);
}

std::vector<std::string_view> EditField::Events() const {
    return Plus(Control::Events(), {"TextChange", "KeyDown", "SelChange"});
}

namespace detail {
std::optional<PropKind> TextEntryKind(std::string_view n) {
    static const std::map<std::string_view, PropKind> k = {
        {"Text", PropKind::String},
        {"Password", PropKind::Boolean},
        {"ReadOnly", PropKind::Boolean},
        {"Multiline", PropKind::Boolean},
        {"LimitText", PropKind::Integer},
        {"Border", PropKind::Boolean},
        {"ScrollbarHorizontal", PropKind::Boolean},
        {"ScrollbarVertical", PropKind::Boolean},
        {"Styled", PropKind::Boolean},
        {"AcceptTabs", PropKind::Boolean},
        {"HideSelection", PropKind::Boolean},
        {"AutomaticallyCheckSpelling", PropKind::Boolean},
        {"TextColor", PropKind::Color},
        {"BackColor", PropKind::Color},
        {"Format", PropKind::String},
        {"Mask", PropKind::String},
        {"Alignment", PropKind::Integer},
    };
    return Lookup(k, n);
}
}  // namespace detail

std::optional<PropKind> EditField::KindOf(std::string_view n) const {
    if (auto r = detail::TextEntryKind(n)) return r;
    return Control::KindOf(n);
}

void EditField::SetProperty(std::string_view n, const PropValue& v) {
    if (n == "Text") {
        SetText(std::get<std::string>(v));
    } else if (n == "Password") {
        Password = std::get<bool>(v);
        Show();
    } else if (n == "ReadOnly") {
        ReadOnly = std::get<bool>(v);
        Show();
    } else if (n == "Multiline") {
        Multiline = std::get<bool>(v);
    } else if (n == "LimitText") {
        SetLimitText(std::get<int32_t>(v));
    } else if (Control::KindOf(n)) {
        Control::SetProperty(n, v);
    }
}

// ---- StaticText ----

StaticText::StaticText() : Control("StaticText", new QLabel) {}

void StaticText::SetText(std::string s) {
    text_ = std::move(s);
    QString q = Q(text_);
    q.replace('\r', '\n');
    static_cast<QLabel*>(Widget())->setText(q);
}

std::optional<PropKind> StaticText::KindOf(std::string_view n) const {
    static const std::map<std::string_view, PropKind> k = {
        {"Text", PropKind::String},        {"TextAlign", PropKind::Integer},
        {"TextColor", PropKind::Color},    {"Multiline", PropKind::Boolean},
        {"Selectable", PropKind::Boolean}, {"Transparent", PropKind::Boolean},
    };
    if (auto r = Lookup(k, n)) return r;
    return Control::KindOf(n);
}

void StaticText::SetProperty(std::string_view n, const PropValue& v) {
    auto* w = static_cast<QLabel*>(Widget());
    if (n == "Text") {
        SetText(std::get<std::string>(v));
    } else if (n == "TextAlign") {
        TextAlign = std::get<int32_t>(v);
        w->setAlignment((TextAlign == 2   ? Qt::AlignRight
                         : TextAlign == 1 ? Qt::AlignHCenter
                                          : Qt::AlignLeft) |
                        Qt::AlignTop);
    } else if (n == "TextColor") {
        TextColor = std::get<Color>(v);
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, QColor(TextColor.r, TextColor.g, TextColor.b));
        w->setPalette(p);
    } else if (n == "Multiline") {
        w->setWordWrap(std::get<bool>(v));
    } else if (n != "Selectable" && n != "Transparent") {
        Control::SetProperty(n, v);
    }
}

// ---- GroupBox ----

GroupBox::GroupBox() : CaptionedControl("GroupBox", new QGroupBox) {}

// ---- TabPanel ----

namespace {
// The tab bar across the top and the page frame below it; the pages' controls
// are the window's own widgets, shown and hidden by the runtime.
class TabPanelWidget : public QWidget {
  public:
    TabPanelWidget() : bar(new QTabBar(this)), frame(new QFrame(this)) {
        frame->setFrameShape(QFrame::StyledPanel);
    }
    void resizeEvent(QResizeEvent*) override {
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
    for (int i = 0; i < PanelCount(); ++i) {
        if (i < bar->count())
            bar->setTabText(i, Q(titles_[i]));
        else
            bar->addTab(Q(titles_[i]));
    }
    bar->setCurrentIndex(value_);
}

void TabPanel::SetValue(int32_t v) {
    if (v < 0 || v >= std::max(1, PanelCount()) || v == value_) return;
    value_ = v;
    Show();
    if (TheWindow()) TheWindow()->RefreshShown();
    Raise("Change");
}

std::vector<std::string_view> TabPanel::Events() const { return Plus(Control::Events(), {"Change"}); }

std::optional<PropKind> TabPanel::KindOf(std::string_view n) const {
    static const std::map<std::string_view, PropKind> k = {
        {"TabDefinition", PropKind::String}, {"Value", PropKind::Integer}, {"SmallTabs", PropKind::Boolean}};
    if (auto r = Lookup(k, n)) return r;
    return Control::KindOf(n);
}

void TabPanel::SetProperty(std::string_view n, const PropValue& v) {
    if (n == "TabDefinition") {
        titles_ = detail::SplitItems(std::get<std::string>(v));
        Show();
    } else if (n == "Value") {
        // The list may give the page before the titles.
        value_ = std::get<int32_t>(v);
        Show();
    } else if (n != "SmallTabs") {
        Control::SetProperty(n, v);
    }
}

// ---- ProgressBar ----

ProgressBar::ProgressBar() : Control("ProgressBar", new QProgressBar) {
    static_cast<QProgressBar*>(Widget())->setTextVisible(false);
    Show();
}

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

std::optional<PropKind> ProgressBar::KindOf(std::string_view n) const {
    static const std::map<std::string_view, PropKind> k = {
        {"Value", PropKind::Integer}, {"Maximum", PropKind::Integer}, {"Minimum", PropKind::Integer}};
    if (auto r = Lookup(k, n)) return r;
    return Control::KindOf(n);
}

void ProgressBar::SetProperty(std::string_view n, const PropValue& v) {
    if (n == "Value")
        SetValue(std::get<int32_t>(v));
    else if (n == "Maximum")
        SetMaximum(std::get<int32_t>(v));
    else if (n != "Minimum")
        Control::SetProperty(n, v);
}

// ---- Timer ----

Timer::Timer() : Control("Timer", nullptr) {
    if (App* app = App::Current()) app->timers_.push_back(this);
}

Timer::~Timer() {
    if (App* app = App::Current()) std::erase(app->timers_, this);
    delete qtimer_;
}

void Timer::Schedule() {
    App* app = App::Current();
    if (qtimer_) qtimer_->stop();
    if (mode_ == 0 || !app || !TheWindow()) {
        due_ = -1;
        return;
    }
    due_ = app->Now() + period_;
    if (app->VirtualClock()) return;
    if (!qtimer_) {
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
    period_ = std::max(0, ms);
    Schedule();
}

void Timer::Reset() { Schedule(); }

void Timer::Fire() {
    if (mode_ == 0) return;
    if (mode_ == 1) {
        mode_ = 0;
        due_ = -1;
        if (qtimer_) qtimer_->stop();
    } else {
        due_ += std::max(1, period_);
    }
    Raise("Action");
}

std::vector<std::string_view> Timer::Events() const { return {"Action"}; }

std::optional<PropKind> Timer::KindOf(std::string_view n) const {
    static const std::map<std::string_view, PropKind> k = {{"Mode", PropKind::Integer},
                                                           {"Period", PropKind::Integer},
                                                           {"Name", PropKind::String},
                                                           {"Index", PropKind::Integer},
                                                           {"TabPanelIndex", PropKind::Integer}};
    return Lookup(k, n);
}

void Timer::SetProperty(std::string_view n, const PropValue& v) {
    if (n == "Mode")
        SetMode(std::get<int32_t>(v));
    else if (n == "Period")
        SetPeriod(std::get<int32_t>(v));
    else
        Control::SetProperty(n, v);
}

}  // namespace gui
