// The headless test driver: acts as the user would, through the widgets, so
// that a test covers the same path as a real click or key.
//
// Every action answers false and does nothing when the user could not do it:
// the control does not show (its own flag, its container, its tab page, its
// window) or is disabled.
#pragma once

#include <QImage>
#include <string>
#include <string_view>
#include <vector>

#include "gui/alert.h"
#include "gui/controls.h"
#include "gui/listbox.h"
#include "gui/runtime.h"
#include "gui/toolbar.h"

namespace gui::testing {

// The one App of a test program, made on first use with the offscreen
// display (unless QT_QPA_PLATFORM is set) and a virtual clock.
App& TestApp();

class Driver {
  public:
    // A push button, check box or radio button, or a tab of a tab panel
    // (`tab` counted from 0; ignored for other controls).
    bool Click(Control* c, int tab = -1);
    // A right click on the control, at its middle.
    bool ContextClick(Control* c);
    // Presses inside the control at (x, y), moves to (x2, y2) and releases
    // there; control-relative coordinates.
    bool Drag(Control* c, int x, int y, int x2, int y2);
    // Types text into the focused control; "\b" is backspace, "\r" return.
    bool Keys(Control* c, std::string_view text);
    // Picks a row of a popup menu from its list, as the user does.
    bool ChoosePopupRow(PopupMenu* p, int row);
    // Clicks a list row, with Ctrl held when `extend` (adds it to or takes
    // it from a multiple selection).
    bool ClickRow(Listbox* l, int row, bool extend = false);
    bool DoubleClickRow(Listbox* l, int row);
    // Clicks a column's heading.
    bool ClickHeading(Listbox* l, int column);
    // Clicks a check box cell.
    bool ToggleCell(Listbox* l, int row, int column);
    // Opens or closes a row with its disclosure triangle.
    bool SetRowOpen(Listbox* l, int row, bool open);
    // Drops files (a desktop drop: `text/uri-list`) on the control at (x, y),
    // control-relative; -1 drops at its middle. Answers whether the drop was
    // taken.
    bool DropFiles(Control* c, const std::vector<std::string>& paths, int x = -1, int y = -1);
    // Drops on the window's content at (x, y).
    bool DropFiles(Window& w, const std::vector<std::string>& paths, int x, int y);
    // Drags a list row down by `dy` pixels, as far as a drag begins.
    bool DragRow(Listbox* l, int row, int dy = 20);
    // Gives the control the keyboard focus, as a click or Tab would.
    bool Focus(Control* c);
    // Turns the mouse wheel over the control's middle by whole notches (down
    // and right positive).
    bool Wheel(Control* c, int dx, int dy);
    // Moves the mouse, with no button held, over the control at (x, y).
    bool MoveMouse(Control* c, int x, int y);
    // Clicks the toolbar's item of this name; false when it is disabled, a
    // separator or missing.
    bool ChooseToolItem(Toolbar* t, std::string_view name);
    // Chooses the row with this text in the next contextual or bevel button
    // menu that opens; a text that is no row's chooses nothing.
    void AnswerNextMenu(const std::string& row_text);
    // Presses the button with this text in the next alert ("" closes it
    // without one); the alert is copied to *seen when given.
    void AnswerNextAlert(std::string button, AlertShown* seen = nullptr);
    // Moves the virtual clock, firing due timers in time order.
    void AdvanceTimers(int64_t ms);
    // Delivers every posted event.
    void RunUntilIdle();
    // The window's content as the user sees it.
    QImage Grab(Window& w);
    bool GrabToFile(Window& w, const std::string& png_path);

  private:
    static bool Usable(Control* c);
};

}  // namespace gui::testing
