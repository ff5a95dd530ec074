// Range controls, triangles, placards, arrows, bevel buttons, combo boxes,
// text areas, canvases, contextual menus and splitters.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <deque>

#include "gui/controls.h"
#include "internal.h"

namespace gui {

using detail::Kept;
using detail::Member;
using detail::Plus;
using detail::Prop;
using K = PropKind;
using detail::Q;
using detail::S;

// ---- RangeControl, ScrollBar, Slider ----

RangeControl::RangeControl(std::string class_name, QWidget* widget) : Control(std::move(class_name), widget) {
    // The cast is unchecked, so subclasses must pass a QAbstractSlider.
    auto* w = static_cast<QAbstractSlider*>(widget);
    // valueChanged reaches the runtime only from the user: Show blocks it.
    QObject::connect(w, &QAbstractSlider::valueChanged, [this](int v) { SetValue(v); });
    Show();
}

// Copies the stored state to the slider. The range goes in before the value because Qt clamps
// setValue to the current range: after a change from 0..100 to 0..500, a value of 300 set first
// would stop at 100. A maximum below the minimum collapses the range to the minimum.
void RangeControl::Show() {
    auto* w = static_cast<QAbstractSlider*>(Widget());
    QSignalBlocker block(w);
    w->setRange(minimum_, std::max(minimum_, maximum_));
    w->setSingleStep(LineStep);
    w->setPageStep(PageStep);
    w->setValue(value_);
}

// Both the user's drags and code end up here. The value is clamped first, so 150 in a range of
// 0..100 becomes 100, and ValueChanged is raised only if the clamped value differs from the stored
// one.
void RangeControl::SetValue(int32_t v) {
    v = std::clamp(v, minimum_, std::max(minimum_, maximum_));
    if (v == value_) {
        // An unchanged value still needs Show, because SetRange may have come here with new
        // limits.
        Show();
        return;
    }
    // Stored before the event, so a handler reads the new value and setting the same value again
    // from it ends at the check above.
    value_ = v;
    Show();
    Raise("ValueChanged");
}

// Passing the old value through SetValue fits it to the new limits. With a value of 80, lowering
// the maximum to 50 moves the value to 50 and raises ValueChanged.
void RangeControl::SetRange(int32_t minimum, int32_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    SetValue(value_);
}

std::vector<std::string_view> RangeControl::Events() const {
    return Plus(Control::Events(), {"ValueChanged"});
}

// Minimum and Maximum each go through SetRange with the other limit kept, so setting either one
// also clamps the value again.
const PropertyTable& RangeControl::Table() {
    static const PropertyTable table(
        &Control::Table(),
        {
            Prop<RangeControl>(
                "Minimum", K::Integer,
                [](RangeControl& r, const PropValue& v) { r.SetRange(std::get<int32_t>(v), r.maximum_); },
                [](const RangeControl& r) { return r.Minimum(); }),
            Prop<RangeControl>(
                "Maximum", K::Integer,
                [](RangeControl& r, const PropValue& v) { r.SetRange(r.minimum_, std::get<int32_t>(v)); },
                [](const RangeControl& r) { return r.Maximum(); }),
            detail::Access("Value", &RangeControl::SetValue, &RangeControl::Value),
            Member("LineStep", &RangeControl::LineStep, &RangeControl::Show),
            Member("PageStep", &RangeControl::PageStep, &RangeControl::Show),
            Kept("LiveScroll", K::Boolean),
            Kept("TickStyle", K::Integer),
        });
    return table;
}

// The orientation follows the control's shape, as the runtime's does.
namespace {
// Picks the orientation again on each resize: 16 wide by 200 high is vertical, 200 by 16
// horizontal, and a square counts as horizontal. The calls need this-> because the base class
// depends on W.
template <class W>
class Oriented : public W {
  public:
    Oriented() { this->setOrientation(Qt::Horizontal); }
    void resizeEvent(QResizeEvent* e) override {
        this->setOrientation(this->height() > this->width() ? Qt::Vertical : Qt::Horizontal);
        W::resizeEvent(e);
    }
};
}  // namespace

ScrollBar::ScrollBar() : RangeControl("ScrollBar", new Oriented<QScrollBar>) {}

Slider::Slider() : RangeControl("Slider", new Oriented<QSlider>) {}

// ---- DisclosureTriangle ----

DisclosureTriangle::DisclosureTriangle() : Control("DisclosureTriangle", new QToolButton) {
    auto* w = static_cast<QToolButton*>(Widget());
    w->setAutoRaise(true);
    QObject::connect(w, &QToolButton::clicked, [this] { SetValue(!value_); });
    Show();
}

void DisclosureTriangle::Show() {
    auto* w = static_cast<QToolButton*>(Widget());
    QSignalBlocker block(w);
    // An open triangle points down whatever Facing is; Facing matters while it is closed, where 1
    // points left and other values point right.
    w->setArrowType(value_ ? Qt::DownArrow : Facing == 1 ? Qt::LeftArrow : Qt::RightArrow);
}

// Clicks and code share this path, so Action is raised for a change made by code too, but not for
// setting the value it already has.
void DisclosureTriangle::SetValue(bool v) {
    if (v == value_) return;
    value_ = v;
    Show();
    Raise("Action");
}

std::vector<std::string_view> DisclosureTriangle::Events() const {
    return Plus(Control::Events(), {"Action"});
}

const PropertyTable& DisclosureTriangle::Table() {
    static const PropertyTable table(
        &Control::Table(),
        {
            detail::Access("Value", &DisclosureTriangle::SetValue, &DisclosureTriangle::Value),
            Member("Facing", &DisclosureTriangle::Facing, &DisclosureTriangle::Show),
        });
    return table;
}

// ---- Placard ----

namespace {
// A frame that reports clicks. The release must be of the left button and inside the frame, so
// dragging off before letting go cancels the click.
class ClickFrame : public QFrame {
  public:
    std::function<void()> on_click;

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_click) on_click();
    }
};
}  // namespace

Placard::Placard() : Control("Placard", new ClickFrame) {
    auto* w = static_cast<ClickFrame*>(Widget());
    w->setFrameShape(QFrame::Panel);
    w->setFrameShadow(QFrame::Raised);
    w->on_click = [this] { Raise("Action"); };
}

// Changes the look without raising an event. A click works the other way round: it raises Action
// and leaves the value alone.
void Placard::SetValue(bool v) {
    value_ = v;
    static_cast<QFrame*>(Widget())->setFrameShadow(v ? QFrame::Sunken : QFrame::Raised);
}

std::vector<std::string_view> Placard::Events() const { return Plus(Control::Events(), {"Action"}); }

const PropertyTable& Placard::Table() {
    static const PropertyTable table(&Control::Table(),
                                     {detail::Access("Value", &Placard::SetValue, &Placard::Value)});
    return table;
}

// ---- UpDownArrows ----

UpDownArrows::UpDownArrows() : Control("UpDownArrows", new QWidget) {
    // The layout is installed on the control's widget, which makes that widget the parent and
    // owner of the buttons added to it.
    auto* box = new QVBoxLayout(Widget());
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (bool up : {true, false}) {
        auto* b = new QToolButton;
        b->setObjectName(up ? "up" : "down");
        b->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        // Lets both buttons grow, so they share the height of the control instead of keeping their
        // natural size.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        box->addWidget(b);
        // up is captured by value because the loop variable is gone by the time a click arrives.
        QObject::connect(b, &QToolButton::clicked, [this, up] { up ? PressUp() : PressDown(); });
    }
}

std::vector<std::string_view> UpDownArrows::Events() const { return Plus(Control::Events(), {"Up", "Down"}); }

// ---- BevelButton ----

BevelButton::BevelButton() : CaptionedControl("BevelButton", new QToolButton) {
    auto* w = static_cast<QToolButton*>(Widget());
    w->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QObject::connect(w, &QToolButton::clicked, [this] { Push(); });
}

void BevelButton::Show() {
    auto* w = static_cast<QToolButton*>(Widget());
    QSignalBlocker block(w);
    w->setText(Q(Caption()));
    // Has to come before setChecked, which Qt ignores on a button that is not checkable. With
    // ButtonType 0 the stored value therefore does not show.
    w->setCheckable(ButtonType != 0);
    w->setChecked(value_);
}

void BevelButton::SetValue(bool v) {
    if (v == value_) return;
    value_ = v;
    Show();
    Raise("Action");
}

void BevelButton::AddRow(std::string text) { rows_.push_back(std::move(text)); }

// The chosen row is dropped with the rows, as its index would no longer refer to anything.
void BevelButton::DeleteAllRows() {
    rows_.clear();
    menu_value_ = -1;
}

std::string BevelButton::List(int32_t row) const {
    return row >= 0 && row < ListCount() ? rows_[row] : std::string();
}

// Accepts -1 for no row up to the last row; other numbers leave the current choice as it is. No
// event is raised, unlike a choice made from the menu.
void BevelButton::SetMenuValue(int32_t row) {
    if (row >= -1 && row < ListCount()) menu_value_ = row;
}

// Runs after Qt has handled the click, which on a checkable button has already flipped its checked
// state. Each path therefore calls Show, directly or through SetValue, to bring the button back in
// line with value_. HasMenu without rows acts as a button without a menu.
void BevelButton::Push() {
    if (HasMenu && !rows_.empty()) {
        // The menu drops below the button; a chosen row raises Action.
        ContextualMenu chooser;
        for (auto& r : rows_) chooser.AddRow(r);
        const int32_t row = chooser.Open();
        Show();
        // A dismissed menu gives -1: the earlier choice stays and no Action is raised. Choosing
        // the current row again does raise it.
        if (row < 0) return;
        menu_value_ = row;
        Raise("Action");
        return;
    }
    // Type 1 toggles on each click. Type 2 stays down: the first click sets the value and raises
    // Action, while a second one just has Show press the button in again. Other types keep no
    // state and raise Action on each click.
    switch (ButtonType) {
        case 1:
            SetValue(!value_);
            break;
        case 2:
            if (!value_)
                SetValue(true);
            else
                Show();
            break;
        default:
            Show();
            Raise("Action");
    }
}

std::vector<std::string_view> BevelButton::Events() const { return Plus(Control::Events(), {"Action"}); }

const PropertyTable& BevelButton::Table() {
    static const PropertyTable table(
        &CaptionedControl::Table(),
        {
            Member("ButtonType", &BevelButton::ButtonType, &BevelButton::Show),
            Prop<BevelButton>(
                "HasMenu", K::Integer,
                [](BevelButton& b, const PropValue& v) { b.HasMenu = std::get<int32_t>(v) != 0; },
                [](const BevelButton& b) { return int32_t{b.HasMenu}; }),
            detail::Access("MenuValue", &BevelButton::SetMenuValue, &BevelButton::MenuValue),
            detail::Access("Value", &BevelButton::SetValue, &BevelButton::Value),
            Kept("Bevel", K::Integer),
            Kept("CaptionAlign", K::Integer),
            Kept("CaptionPlacement", K::Integer),
            Kept("CaptionDelta", K::Integer),
            Kept("IconAlign", K::Integer),
            Kept("IconDX", K::Integer),
            Kept("IconDY", K::Integer),
            Kept("HasBackColor", K::Boolean),
            Kept("BackColor", K::Color),
            Kept("TextColor", K::Color),
        });
    return table;
}

// ---- ComboBox ----

ComboBox::ComboBox() : PopupMenu("ComboBox") {
    auto* w = static_cast<QComboBox*>(Widget());
    // Must come first, since a QComboBox has no line edit until it is editable and the connection
    // below needs one.
    w->setEditable(true);
    // Keeps Qt from adding typed text as a new row when Return is pressed, so the widget's rows do
    // not drift from rows_.
    w->setInsertPolicy(QComboBox::NoInsert);
    // textEdited comes from typing only.
    QObject::connect(w->lineEdit(), &QLineEdit::textEdited, [this](const QString& t) { SetText(S(t)); });
}

// Brings the widget in line with the rows first, then sets the text. A second blocker is needed
// because blocking the combo box does not silence its line edit.
void ComboBox::Show() {
    PopupMenu::Show();
    auto* w = static_cast<QComboBox*>(Widget());
    QSignalBlocker block(w);
    QSignalBlocker block_edit(w->lineEdit());
    // A chosen row decides the text and replaces what was typed. TextChange is not raised from
    // here.
    if (list_index_ >= 0) text_ = rows_[list_index_];
    // setText moves the caret to the end, so equal text is left alone; otherwise typing in the
    // middle of a word would throw the caret to its end.
    if (w->lineEdit()->text() != Q(text_)) w->lineEdit()->setText(Q(text_));
}

// Takes typed text and text set by code. With rows "Red" and "Blue" and "Red" chosen, typing
// "Redd" leaves no row chosen. Text equal to another row, such as "Blue", does not choose that row
// either.
void ComboBox::SetText(std::string s) {
    if (s == text_) return;
    text_ = std::move(s);
    // Typed text that is no row's leaves no row chosen, silently.
    if (list_index_ >= 0 && rows_[list_index_] != text_) list_index_ = -1;
    Show();
    Raise("TextChange");
}

std::vector<std::string_view> ComboBox::Events() const { return Plus(PopupMenu::Events(), {"TextChange"}); }

const PropertyTable& ComboBox::Table() {
    static const PropertyTable table(&PopupMenu::Table(),
                                     {detail::Member("AutoComplete", &ComboBox::AutoComplete)});
    return table;
}

// ---- TextArea ----

namespace {
// Valid for a TextArea, whose constructor passes a QTextEdit; the cast does not check this.
QTextEdit* Edit(const Control* c) { return static_cast<QTextEdit*>(c->Widget()); }
}  // namespace

namespace {
// A text area's keys: the runtime's say first, then Qt's editing.
class TextAreaKeys : public QObject {
  public:
    explicit TextAreaKeys(TextArea* t) : QObject(t->Widget()), t_(t) {}

  protected:
    // Installed on the text widget, so it runs before QTextEdit handles the key. The result is
    // reversed: KeyPressed returns true to let the key through, while a filter returns true to
    // stop it.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
        auto* k = static_cast<QKeyEvent*>(e);
        // Shortcuts (Ctrl, the old platform's Command) are not typed keys.
        if (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return QObject::eventFilter(watched, e);
        const std::string key = detail::KeyText(k);
        // A key that yields no text goes to Qt without a KeyDown event.
        if (key.empty()) return QObject::eventFilter(watched, e);
        return !t_->KeyPressed(key, t_->SelLength() > 0);
    }

  private:
    TextArea* t_;
};
}  // namespace

// Returns whether Qt may go on with the key. A KeyDown handler that returns true has dealt with
// it, and it goes no further.
bool TextArea::KeyPressed(const std::string& key, bool replaces_selection) {
    if (Raise("KeyDown", {key})) return false;
    // The unsigned cast makes the bytes of non-ASCII UTF-8 characters count as typed; as signed
    // chars they would be negative and fail the comparison.
    const bool types = key == "\r" || key == "\t" || static_cast<unsigned char>(key[0]) >= 0x20;
    // A limit of 0 means none, and Delete (0x7f) is let through because it adds nothing. With a
    // limit of 10 and 10 characters present, "a" gives 10 + 1 > 10 and is refused, unless it
    // replaces a selection. Lengths are counted in UTF-16 units, as QString does.
    if (types && key != "\x7f" && limit_ > 0 && !replaces_selection &&
        Edit(this)->toPlainText().size() + Q(key).size() > limit_)
        return false;
    return true;
}

TextArea::TextArea() : Control("TextArea", new QTextEdit) {
    auto* w = Edit(this);
    w->installEventFilter(new TextAreaKeys(this));
    // Pasted text arrives without its formatting until the Styled property turns this on.
    w->setAcceptRichText(false);
    QObject::connect(w, &QTextEdit::textChanged, [this] { UserEdited(); });
    QObject::connect(w, &QTextEdit::selectionChanged, [this] { UserMovedSelection(); });
    QObject::connect(w, &QTextEdit::cursorPositionChanged, [this] { UserMovedSelection(); });
}

std::string TextArea::Text() const {
    // The runtime ends lines with a return.
    QString t = Edit(this)->toPlainText();
    t.replace('\n', '\r');
    return S(t);
}

// Called for Qt's textChanged and directly by SetText and AppendText. Comparing with last_text_
// filters out signals that changed formatting but no characters, and a second report of the same
// edit.
void TextArea::UserEdited() {
    std::string now = Text();
    if (now == last_text_) return;
    // Stored before the event, so a TextChange handler that changes the text again is compared
    // with the current text.
    last_text_ = std::move(now);
    Raise("TextChange");
    UserMovedSelection();
}

// Typing "a" into an empty area brings the caret signal first: the text differs, so UserEdited
// raises TextChange and then calls back here for SelChange. The textChanged signal that follows
// finds nothing new. Calling back cannot loop, since last_text_ is updated first.
void TextArea::UserMovedSelection() {
    // Qt moves the caret before it reports the edit; the text changed first.
    if (Text() != last_text_) {
        UserEdited();
        return;
    }
    const int32_t s = SelStart(), l = SelLength();
    // One move can arrive through both selectionChanged and cursorPositionChanged; the second
    // finds the same numbers and raises nothing.
    if (s == last_start_ && l == last_length_) return;
    last_start_ = s;
    last_length_ = l;
    Raise("SelChange");
}

void TextArea::SetText(const std::string& s) {
    QString q = Q(s);
    q.replace('\r', '\n');
    {
        // Blocked because setPlainText replaces the contents and resets the caret, each with
        // signals of its own. The block ends before UserEdited, so handlers run with signals
        // working and the change is reported once.
        QSignalBlocker block(Edit(this));
        Edit(this)->setPlainText(q);
    }
    UserEdited();
}

void TextArea::AppendText(const std::string& s) {
    QString q = Q(s);
    q.replace('\r', '\n');
    {
        QSignalBlocker block(Edit(this));
        // A separate cursor on the document does the insertion, so a caret or selection earlier in
        // the text stays where it is.
        QTextCursor c(Edit(this)->document());
        c.movePosition(QTextCursor::End);
        c.insertText(q);
    }
    UserEdited();
}

// The lower end of the selection, whichever way it was dragged; without a selection it is the
// caret position.
int32_t TextArea::SelStart() const { return Edit(this)->textCursor().selectionStart(); }

int32_t TextArea::SelLength() const {
    const QTextCursor c = Edit(this)->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

// Out-of-range arguments are clamped rather than refused. In "Hello", a start of 3 with a length
// of 10 selects the last 2 characters.
void TextArea::SetSelection(int32_t start, int32_t length) {
    // characterCount includes the final paragraph mark, so "Hello" counts 6 and ends at 5, and an
    // empty text ends at 0.
    const int32_t end_of_text = Edit(this)->document()->characterCount() - 1;
    start = std::clamp(start, 0, end_of_text);
    length = std::clamp(length, 0, end_of_text - start);
    {
        QSignalBlocker block(Edit(this));
        QTextCursor c = Edit(this)->textCursor();
        c.setPosition(start);
        // The first setPosition put both ends at start; KeepAnchor moves one end and leaves the
        // other there, which makes the selection.
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        Edit(this)->setTextCursor(c);
    }
    // The signals were blocked, so SelChange is raised from here, and only if the selection really
    // changed.
    UserMovedSelection();
}

std::string TextArea::SelText() const {
    QString t = Edit(this)->textCursor().selectedText();
    // In selected text Qt marks paragraph breaks with U+2029, not with the newline that
    // toPlainText gives, so Text's replacement would miss them.
    t.replace(QChar::ParagraphSeparator, '\r');
    return S(t);
}

namespace {
// Applies a format to the selection (to the typing format when empty).
void Merge(QTextEdit* w, const QTextCharFormat& f) {
    QSignalBlocker block(w);
    QTextCursor c = w->textCursor();
    if (c.hasSelection())
        c.mergeCharFormat(f);
    else
        w->mergeCurrentCharFormat(f);
}
}  // namespace

// A format without a size of its own reports 0, and the widget's font then gives the size. Like
// the other Sel getters, it reads the format at the cursor, so a mixed selection yields one value.
double TextArea::SelTextSize() const {
    const double p = Edit(this)->textCursor().charFormat().fontPointSize();
    return p > 0 ? p : Edit(this)->font().pointSizeF();
}

void TextArea::SetSelTextSize(double points) {
    QTextCharFormat f;
    f.setFontPointSize(points);
    Merge(Edit(this), f);
}

// Weights heavier than Bold count as bold too.
bool TextArea::SelBold() const { return Edit(this)->textCursor().charFormat().fontWeight() >= QFont::Bold; }

void TextArea::SetSelBold(bool on) {
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    Merge(Edit(this), f);
}

bool TextArea::SelItalic() const { return Edit(this)->textCursor().charFormat().fontItalic(); }

void TextArea::SetSelItalic(bool on) {
    QTextCharFormat f;
    f.setFontItalic(on);
    Merge(Edit(this), f);
}

// Text without a colour of its own reads as black, the colour of Qt's default brush. Alpha is
// dropped.
Color TextArea::SelTextColor() const {
    const QColor c = Edit(this)->textCursor().charFormat().foreground().color();
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
}

void TextArea::SetSelTextColor(Color c) {
    QTextCharFormat f;
    f.setForeground(QColor(c.r, c.g, c.b));
    Merge(Edit(this), f);
}

bool TextArea::ReadOnly() const { return Edit(this)->isReadOnly(); }

void TextArea::SetReadOnly(bool on) { Edit(this)->setReadOnly(on); }

std::vector<std::string_view> TextArea::Events() const {
    return Plus(Control::Events(), {"TextChange", "SelChange", "KeyDown"});
}

const PropertyTable& TextArea::Table() {
    // A text area reads the same list entries as an edit field.
    static const PropertyTable table(
        &detail::TextEntryTable(),
        {
            detail::Access("Text", &TextArea::SetText, &TextArea::Text),
            detail::Access("ReadOnly", &TextArea::SetReadOnly, &TextArea::ReadOnly),
            detail::Prop<TextArea>(
                "Styled", PropKind::Boolean,
                [](TextArea& t, const PropValue& v) { Edit(&t)->setAcceptRichText(std::get<bool>(v)); },
                [](const TextArea& t) { return Edit(&t)->acceptRichText(); }),
            detail::Access("LimitText", &TextArea::SetLimitText, &TextArea::LimitText),
        });
    return table;
}

// ---- Graphics and Canvas ----

void Graphics::Apply() const {
    p_.setPen(QColor(ForeColor.r, ForeColor.g, ForeColor.b));
    p_.setBrush(QColor(ForeColor.r, ForeColor.g, ForeColor.b));
    QFont f = p_.font();
    if (TextSize > 0) f.setPointSizeF(TextSize);
    f.setBold(Bold);
    p_.setFont(f);
}

void Graphics::FillRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    Apply();
    p_.fillRect(x, y, w, h, p_.brush());
}

void Graphics::DrawRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    Apply();
    // Apply has just set a filling brush, so it is cleared for an outline alone; the next Apply
    // sets it again. Qt's one-pixel outline covers one pixel more than the size given, so 10 by 5
    // is passed as 9 by 4.
    p_.setBrush(Qt::NoBrush);
    // The runtime's rectangle is w by h pixels outside to outside.
    p_.drawRect(x, y, std::max(0, w - 1), std::max(0, h - 1));
}

void Graphics::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Apply();
    p_.drawLine(x1, y1, x2, y2);
}

// y is the baseline of the text, not its top, as in QPainter::drawText.
void Graphics::DrawString(const std::string& text, int32_t x, int32_t y) {
    Apply();
    p_.drawText(x, y, Q(text));
}

int32_t Graphics::StringWidth(const std::string& text) const {
    // Needed before measuring, or the width would be that of the font used last and not of the
    // current TextSize and Bold.
    Apply();
    return p_.fontMetrics().horizontalAdvance(Q(text));
}

// Skips Apply, since pen, brush and font have no effect on an image.
void Graphics::DrawPicture(const QImage& picture, int32_t x, int32_t y) { p_.drawImage(x, y, picture); }

namespace {
class CanvasWidget : public QWidget {
  public:
    // Set by Canvas right after it creates the widget; paintEvent uses it without a check.
    Canvas* canvas = nullptr;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        canvas->PaintWith(p);
    }
};
}  // namespace

Canvas::Canvas() : Control("Canvas", new CanvasWidget) {
    static_cast<CanvasWidget*>(Widget())->canvas = this;
}

// Draws the backdrop first, so what the Paint handler draws lies on top of it.
void Canvas::PaintWith(QPainter& p) {
    if (!backdrop_.isNull()) p.drawImage(0, 0, backdrop_);
    Graphics g(p, Width(), Height());
    Graphics* outer = graphics_;
    // g lives on the stack, so graphics_ is good just for the length of the Paint event and must
    // not be kept by a handler. The former pointer is put back afterwards, which keeps an outer
    // paint working if calls nest.
    graphics_ = &g;
    Raise("Paint");
    graphics_ = outer;
}

void Canvas::SetBackdrop(QImage picture) {
    backdrop_ = std::move(picture);
    Refresh();
}

// With now set, painting happens before this returns, including the Paint event. Otherwise Qt
// queues it and merges several requests into one paint.
void Canvas::Refresh(bool now) {
    if (now)
        Widget()->repaint();
    else
        Widget()->update();
}

std::vector<std::string_view> Canvas::Events() const {
    return Plus(Control::Events(),
                {"Paint", "MouseDown", "MouseUp", "MouseDrag", "MouseMove", "MouseEnter", "MouseExit",
                 "MouseWheel", "KeyDown", "GotFocus", "LostFocus", "DropObject"});
}

const PropertyTable& Canvas::Table() {
    static const PropertyTable table(&Control::Table(), {detail::Kept("AcceptTabs", PropKind::Boolean),
                                                         detail::Kept("DoubleBuffer", PropKind::Boolean),
                                                         detail::Kept("EraseBackground", PropKind::Boolean)});
    return table;
}

// ---- ContextualMenu ----

namespace {
// One queue shared by all contextual menus, including the chooser that BevelButton::Push makes. As
// a function-local static it is created on first use.
std::deque<ContextualMenu::Answer>& Answers() {
    static std::deque<ContextualMenu::Answer> answers;
    return answers;
}
}  // namespace

ContextualMenu::ContextualMenu() : Control("ContextualMenu", nullptr) {}

void ContextualMenu::AddRow(std::string text) { rows_.push_back(std::move(text)); }

void ContextualMenu::DeleteAllRows() { rows_.clear(); }

std::string ContextualMenu::List(int32_t row) const {
    return row >= 0 && row < ListCount() ? rows_[row] : std::string();
}

// Supplies the choice for a coming Open in place of the user. Answers are used oldest first, one
// for each menu opened with rows.
void ContextualMenu::AnswerNext(Answer a) { Answers().push_back(std::move(a)); }

// Returns the chosen row, or -1 for an empty menu, a dismissed one, a separator or an answer out
// of range. An empty menu returns before the queue is looked at, so it uses up no answer.
int32_t ContextualMenu::Open() {
    if (rows_.empty()) return -1;
    int32_t row = -1;
    if (!Answers().empty()) {
        // Taken off the queue before it is called, so an answer may itself open a menu or queue
        // another answer.
        Answer a = std::move(Answers().front());
        Answers().pop_front();
        row = a(rows_);
    } else {
        QMenu menu;
        std::vector<QAction*> actions;
        // Separators go into the list as well, which keeps its positions equal to the row numbers:
        // in "Cut", "-", "Paste", choosing "Paste" gives row 2.
        for (auto& r : rows_) actions.push_back(r == "-" ? menu.addSeparator() : menu.addAction(Q(r)));
        // Opens at the mouse position and waits. A dismissed menu returns null, which matches no
        // action, so row stays -1.
        QAction* chosen = menu.exec(QCursor::pos());
        for (size_t i = 0; i < actions.size(); ++i)
            if (actions[i] == chosen) row = static_cast<int32_t>(i);
    }
    if (row < 0 || row >= ListCount() || rows_[row] == "-") return -1;
    Raise("Action", {rows_[row]});
    return row;
}

std::vector<std::string_view> ContextualMenu::Events() const { return {"Open", "Action"}; }

const PropertyTable& ContextualMenu::Table() {
    // A menu has no place: only a few of a control's properties.
    const PropertyTable& control = Control::Table();
    static const PropertyTable table(
        nullptr, {detail::From(control, "Name"), detail::From(control, "Index"),
                  detail::From(control, "TabPanelIndex"), detail::Kept("UseMacCMM", PropKind::Boolean)});
    return table;
}

// ---- WindowSplitter ----

namespace {
// Turns mouse drags into MoveBy calls. from_ holds the screen coordinate, along the moving axis,
// that the splitter has been dragged to so far.
class SplitterWidget : public QFrame {
  public:
    WindowSplitter* splitter = nullptr;

  protected:
    void mousePressEvent(QMouseEvent* e) override { from_ = Along(e); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        // The widget moves with the splitter: measure from where it now is.
        from_ += splitter->MoveBy(Along(e) - from_);
    }

  private:
    int Along(QMouseEvent* e) const {
        // Screen coordinates are needed because the widget moves under the pointer, which would
        // shift local ones during the drag.
        const QPointF g = e->globalPosition();
        return static_cast<int>(splitter->Vertical() ? g.x() : g.y());
    }
    int from_ = 0;
};
}  // namespace

WindowSplitter::WindowSplitter() : Control("WindowSplitter", new SplitterWidget) {
    auto* w = static_cast<SplitterWidget*>(Widget());
    w->splitter = this;
    w->setFrameShape(QFrame::StyledPanel);
}

// Moves along one axis within the limits and returns the distance covered, which the dragging code
// relies on. In a window 400 wide, with a thickness of 8 and minimum areas of 50 and 60, the
// position stays within 50 and 400 - 60 - 8 = 332; from 100, a delta of 300 moves it by 232.
int32_t WindowSplitter::MoveBy(int32_t delta) {
    Window* win = TheWindow();
    const bool v = Vertical();
    const int32_t pos = v ? Left() : Top();
    const int32_t thickness = v ? Width() : Height();
    const int32_t extent = win ? (v ? win->Width() : win->Height()) : pos + thickness + delta;
    // hi is kept from falling below lo, as std::clamp requires. In a window too small for both
    // areas, the area before the splitter keeps its minimum.
    const int32_t lo = MinBeforeArea, hi = std::max(lo, extent - MinAfterArea - thickness);
    const int32_t to = std::clamp(pos + delta, lo, hi);
    const int32_t moved = to - pos;
    if (moved == 0) return 0;
    if (v)
        SetBounds(to, Top(), Width(), Height());
    else
        SetBounds(Left(), to, Width(), Height());
    // Raised after the bounds are set, so a handler sees the new position. The arguments are the x
    // and y distances, with 0 for the axis that does not move.
    Raise("SplitterMoved", {v ? moved : 0, v ? 0 : moved});
    return moved;
}

std::vector<std::string_view> WindowSplitter::Events() const {
    return Plus(Control::Events(), {"SplitterMoved", "MouseEnter", "MouseExit"});
}

const PropertyTable& WindowSplitter::Table() {
    static const PropertyTable table(&Control::Table(),
                                     {
                                         Member("MinBeforeArea", &WindowSplitter::MinBeforeArea),
                                         Member("MinAfterArea", &WindowSplitter::MinAfterArea),
                                         Kept("DockBefore", K::Boolean),
                                         Kept("DockAfter", K::Boolean),
                                         Kept("CarbonLiveMove", K::Boolean),
                                         Kept("ClassicLiveMove", K::Boolean),
                                         Kept("WinLiveMove", K::Boolean),
                                         Kept("DockBeforeSize", K::Integer),
                                         Kept("DockAfterSize", K::Integer),
                                         Kept("MacStyle", K::Integer),
                                         Kept("MacFailStyle", K::Integer),
                                         Kept("WinStyle", K::Integer),
                                         Kept("LinuxStyle", K::Integer),
                                         Kept("DoubleClickAction", K::Integer),
                                     });
    return table;
}

}  // namespace gui
