// The runtime's other controls: scroll bars and sliders, disclosure
// triangles, placards, up/down arrows, bevel buttons, combo boxes, text
// areas, canvases, contextual menus and window splitters. The contract of
// runtime.h holds for each: state kept here, Qt's signals blocked while the
// runtime shows it, events raised by code and user alike on a real change.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/runtime.h"

class QPainter;

namespace gui {

// Minimum, Maximum, Value, LineStep and PageStep; ValueChanged on every real
// change of Value, which stays within Minimum..Maximum.
class RangeControl : public Control {
  public:
    int32_t Value() const { return value_; }
    void SetValue(int32_t v);
    int32_t Minimum() const { return minimum_; }
    int32_t Maximum() const { return maximum_; }
    // A range set by code keeps Value inside it, raising ValueChanged when
    // that moves it.
    void SetRange(int32_t minimum, int32_t maximum);
    int32_t LineStep = 1, PageStep = 20;
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  protected:
    RangeControl(std::string class_name, QWidget* widget);

  private:
    void Show();
    int32_t value_ = 0, minimum_ = 0, maximum_ = 100;
};

class ScrollBar : public RangeControl {
  public:
    ScrollBar();
};

class Slider : public RangeControl {
  public:
    Slider();
};

// Value true is open (pointing down). Action on every change.
class DisclosureTriangle : public Control {
  public:
    DisclosureTriangle();
    bool Value() const { return value_; }
    void SetValue(bool v);
    int32_t Facing = 0;
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    void Show();
    bool value_ = false;
};

// A framed strip; Value true shows it pressed in. A click raises Action.
class Placard : public Control {
  public:
    Placard();
    bool Value() const { return value_; }
    void SetValue(bool v);
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    bool value_ = false;
};

// Two arrows; a click on one raises Up or Down.
class UpDownArrows : public Control {
  public:
    UpDownArrows();
    void PressUp() { Raise("Up"); }
    void PressDown() { Raise("Down"); }
    std::vector<std::string_view> Events() const override;
};

// A push button that may stick (ButtonType 1 toggles, 2 sticks down) and
// may carry a menu: choosing a row sets MenuValue and raises Action.
class BevelButton : public CaptionedControl {
  public:
    BevelButton();
    int32_t ButtonType = 0;
    bool Value() const { return value_; }
    // Raises Action when the value changes.
    void SetValue(bool v);
    bool HasMenu = false;
    void AddRow(std::string text);
    void DeleteAllRows();
    int32_t ListCount() const { return static_cast<int32_t>(rows_.size()); }
    std::string List(int32_t row) const;
    // The row last chosen from the menu, -1 for none.
    int32_t MenuValue() const { return menu_value_; }
    void SetMenuValue(int32_t row);
    // What a click does: opens the menu when there is one, else presses.
    void Push();
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    void Show();
    bool value_ = false;
    std::vector<std::string> rows_;
    int32_t menu_value_ = -1;
};

// A popup menu whose text can also be typed. Choosing a row sets the text to
// the row's and raises Change; typing raises TextChange.
class ComboBox : public PopupMenu {
  public:
    ComboBox();
    const std::string& Text() const { return text_; }
    void SetText(std::string s);
    bool AutoComplete = false;
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  protected:
    void Show() override;

  private:
    std::string text_;
};

// Styled text: runs of size, bold, italic and colour; the selection in
// characters (UTF-16 units, as the runtime counts them).
class TextArea : public Control {
  public:
    TextArea();
    std::string Text() const;
    // Raises TextChange when the text changes.
    void SetText(const std::string& s);
    void AppendText(const std::string& s);
    int32_t SelStart() const;
    int32_t SelLength() const;
    // Raises SelChange when the selection moves.
    void SetSelection(int32_t start, int32_t length);
    std::string SelText() const;
    // Style of the selection (of the character before the caret when empty).
    double SelTextSize() const;
    void SetSelTextSize(double points);
    bool SelBold() const;
    void SetSelBold(bool on);
    bool SelItalic() const;
    void SetSelItalic(bool on);
    Color SelTextColor() const;
    void SetSelTextColor(Color c);
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    // The most characters the user may type (0: no limit); text set by code
    // is not cut.
    int32_t LimitText() const { return limit_; }
    void SetLimitText(int32_t n) { limit_ = n < 0 ? 0 : n; }
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }
    // What a key press does: KeyDown first (true swallows the key), then the
    // limit; answers whether the key goes on to the text.
    bool KeyPressed(const std::string& key, bool replaces_selection);

  private:
    int32_t limit_ = 0;
    void UserEdited();
    void UserMovedSelection();
    std::string last_text_;
    int32_t last_start_ = 0, last_length_ = 0;
};

// What a canvas draws with during its Paint event.
class Graphics {
  public:
    explicit Graphics(QPainter& p, int32_t width, int32_t height) : p_(p), width_(width), height_(height) {}
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    Color ForeColor;
    double TextSize = 12;
    bool Bold = false;
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // y is the text's baseline.
    void DrawString(const std::string& text, int32_t x, int32_t y);
    int32_t StringWidth(const std::string& text) const;
    void DrawPicture(const QImage& picture, int32_t x, int32_t y);

  private:
    void Apply() const;
    QPainter& p_;
    int32_t width_, height_;
};

// Paint raises with no arguments; the handler draws on CurrentGraphics,
// which exists only while Paint runs.
class Canvas : public Control {
  public:
    Canvas();
    Graphics* CurrentGraphics() const { return graphics_; }
    // Drawn under whatever Paint draws.
    const QImage& Backdrop() const { return backdrop_; }
    void SetBackdrop(QImage picture);
    // Asks for a Paint (at once when `now`).
    void Refresh(bool now = false);
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }
    void PaintWith(QPainter& p);

  private:
    QImage backdrop_;
    Graphics* graphics_ = nullptr;
};

// A menu shown at the mouse on request; choosing a row raises Action with
// the row's text. It has no place of its own.
class ContextualMenu : public Control {
  public:
    ContextualMenu();
    void AddRow(std::string text);
    void DeleteAllRows();
    int32_t ListCount() const { return static_cast<int32_t>(rows_.size()); }
    std::string List(int32_t row) const;
    // Shows the menu; answers the chosen row or -1.
    int32_t Open();
    // Who chooses instead of the user (tests, recorded sessions): the rows in,
    // the chosen row or -1 out. One answer per Open, in order.
    using Answer = std::function<int32_t(const std::vector<std::string>&)>;
    static void AnswerNext(Answer a);
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    std::vector<std::string> rows_;
};

// A bar between two areas that the user drags. Taller than wide, it moves
// left and right; else up and down. A move keeps MinBeforeArea pixels before
// it (from the window's edge) and MinAfterArea after it, and raises
// SplitterMoved with the distance moved in x and y.
class WindowSplitter : public Control {
  public:
    WindowSplitter();
    int32_t MinBeforeArea = 0, MinAfterArea = 0;
    bool Vertical() const { return Height() > Width(); }
    // Answers the distance really moved along the splitter's axis.
    int32_t MoveBy(int32_t delta);
    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }
};

}  // namespace gui
