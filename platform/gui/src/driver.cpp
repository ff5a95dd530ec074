// The headless test driver.
#include "gui/testing/driver.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>
#include <cstdlib>

#include "internal.h"

namespace gui::testing {

// Builds one App on first call and never deletes it. The arguments are static because Qt needs
// argc and argv to stay valid as long as the application object.
App& TestApp() {
    static int argc = 1;
    static char name[] = "tvgui-test";
    static char* argv[] = {name, nullptr};
    static App* app = [] {
        // Must come before the App is built, since Qt picks its platform then. The final 0 keeps a
        // value already in the environment, so a run can still be pointed at a real display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* a = new App(argc, argv);
        a->SetVirtualClock(true);
        return a;
    }();
    return *app;
}

// The gate for the actions on a control: they return false where a user could not act. The order
// of the tests matters, as each pointer is checked before the next call uses it.
bool Driver::Usable(Control* c) {
    return c && c->Widget() && c->TheWindow() && c->TheWindow()->Visible() && c->Shown() && c->Enabled();
}

// The tab index counts only for a TabPanel, where it must name an existing tab; other controls
// ignore it.
bool Driver::Click(Control* c, int tab) {
    if (!Usable(c)) return false;
    if (auto* t = dynamic_cast<TabPanel*>(c)) {
        auto* bar = c->Widget()->findChild<QTabBar*>();
        if (!bar || tab < 0 || tab >= bar->count()) return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        (void)t;
    } else {
        // Near the left edge, halfway down: (4, 15) in a widget 30 high. A check box stretched
        // wider than its label may not react to a click at its centre.
        QTest::mouseClick(c->Widget(), Qt::LeftButton, {}, QPoint(4, c->Widget()->height() / 2));
    }
    // Lets queued work finish, so a test can look at the results as soon as the call returns.
    RunUntilIdle();
    return true;
}

bool Driver::ContextClick(Control* c) {
    if (!Usable(c)) return false;
    QTest::mouseClick(c->Widget(), Qt::RightButton, {}, c->Widget()->rect().center());
    RunUntilIdle();
    return true;
}

// Both points are in the widget's own coordinates. The control sees a press, one move straight to
// the end point, and a release there, with no steps between.
bool Driver::Drag(Control* c, int x, int y, int x2, int y2) {
    if (!Usable(c)) return false;
    QWidget* w = c->Widget();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(x, y));
    // QTest's move sends no button state; send the move with the button held.
    QMouseEvent move(QEvent::MouseMove, QPointF(x2, y2), w->mapToGlobal(QPointF(x2, y2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Sent synchronously, so the event can live on the stack.
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(x2, y2));
    RunUntilIdle();
    return true;
}

// Text goes out byte by byte as key presses and releases: "ab\r" is A, B, Return. Every key goes
// to this same widget, so a tab that moves the focus does not redirect the characters after it. A
// multi-byte UTF-8 character does not arrive as one key.
bool Driver::Keys(Control* c, std::string_view text) {
    if (!Usable(c)) return false;
    QWidget* w = c->Widget();
    for (char ch : text) {
        switch (ch) {
            case '\b':
                QTest::keyClick(w, Qt::Key_Backspace);
                break;
            case '\r':
                QTest::keyClick(w, Qt::Key_Return);
                break;
            case '\t':
                QTest::keyClick(w, Qt::Key_Tab);
                break;
            case 0x1b:
                QTest::keyClick(w, Qt::Key_Escape);
                break;
            default:
                QTest::keyClick(w, ch);
        }
    }
    RunUntilIdle();
    return true;
}

bool Driver::ChoosePopupRow(PopupMenu* p, int row) {
    if (!Usable(p)) return false;
    auto* combo = static_cast<QComboBox*>(p->Widget());
    if (row < 0 || row >= combo->count()) return false;
    // What the list does when the user releases the mouse on a row.
    combo->setCurrentIndex(row);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice. Emitting it
    // here makes choosing the row already current count as well.
    emit combo->activated(row);
    RunUntilIdle();
    return true;
}

namespace {
// Matches the row number stored on the item, not its place in the tree, so nested items are found
// too. The search is linear and gives null if no item carries the number.
QTreeWidgetItem* RowItem(Listbox* l, int row) {
    auto* t = static_cast<QTreeWidget*>(l->Widget());
    for (QTreeWidgetItemIterator i(t); *i; ++i)
        if ((*i)->data(0, detail::kRowRole).toInt() == row) return *i;
    return nullptr;
}
}  // namespace

bool Driver::ClickRow(Listbox* l, int row, bool extend) {
    if (!Usable(l)) return false;
    auto* t = static_cast<QTreeWidget*>(l->Widget());
    QTreeWidgetItem* it = RowItem(l, row);
    if (!it) return false;
    // Scrolling comes first, because the rectangle read next must lie inside the viewport for the
    // click to land.
    t->scrollToItem(it);
    const QRect r = t->visualItemRect(it);
    // Item views take the mouse on their viewport, not on the tree widget itself. The point lies 4
    // pixels inside the right edge, away from any triangle or check box at the left.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, extend ? Qt::ControlModifier : Qt::NoModifier,
                      QPoint(r.right() - 4, r.center().y()));
    RunUntilIdle();
    return true;
}

bool Driver::DoubleClickRow(Listbox* l, int row) {
    if (!Usable(l)) return false;
    auto* t = static_cast<QTreeWidget*>(l->Widget());
    QTreeWidgetItem* it = RowItem(l, row);
    if (!it) return false;
    const QPoint p(t->visualItemRect(it).right() - 4, t->visualItemRect(it).center().y());
    // The single click comes first, as in a real double click, so selection handlers run before
    // the double-click ones.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
    RunUntilIdle();
    return true;
}

bool Driver::ClickHeading(Listbox* l, int column) {
    if (!Usable(l) || !l->HasHeading() || column < 0 || column >= l->ColumnCount()) return false;
    QHeaderView* h = static_cast<QTreeWidget*>(l->Widget())->header();
    // The middle of the section, allowing for horizontal scrolling: a column at 100 that is 60
    // wide is clicked at 130.
    const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    RunUntilIdle();
    return true;
}

bool Driver::ToggleCell(Listbox* l, int row, int column) {
    // Cells of another type are refused, because the code below would give them a check state.
    if (!Usable(l) || l->CellType(row, column) != 2) return false;
    QTreeWidgetItem* it = RowItem(l, row);
    if (!it) return false;
    // What the check box's indicator does on a click.
    it->setCheckState(column, it->checkState(column) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    RunUntilIdle();
    return true;
}

// True means the row was found, not that anything changed; opening an open row is harmless and
// also returns true.
bool Driver::SetRowOpen(Listbox* l, int row, bool open) {
    if (!Usable(l)) return false;
    QTreeWidgetItem* it = RowItem(l, row);
    if (!it) return false;
    // What the disclosure triangle does on a click.
    it->setExpanded(open);
    RunUntilIdle();
    return true;
}

namespace {

// Sends a drop of files to the widget under `at` (in `w`'s coordinates), as
// the desktop delivers one: enter, move, drop.
bool SendDrop(QWidget* w, const std::vector<std::string>& paths, QPoint at) {
    // The desktop delivers a drop to the innermost widget there that takes drops.
    QWidget* target = w->childAt(at);
    while (target && target != w && !target->acceptDrops()) target = target->parentWidget();
    // No child lies under the point, so the widget itself gets the drop.
    if (!target) target = w;
    // Each event carries positions relative to its receiver, which may be a widget deep inside.
    const QPoint local = target->mapFrom(w, at);
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    mime.setUrls(urls);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(local, actions, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter ends the drag, so the target sees neither move nor drop.
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(local, actions, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(local), actions, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

}  // namespace

bool Driver::DropFiles(Control* c, const std::vector<std::string>& paths, int x, int y) {
    if (!Usable(c)) return false;
    QWidget* w = c->Widget();
    // A negative x means the centre, whatever y is.
    const bool taken = SendDrop(w, paths, x < 0 ? w->rect().center() : QPoint(x, y));
    RunUntilIdle();
    return taken;
}

bool Driver::DropFiles(Window& w, const std::vector<std::string>& paths, int x, int y) {
    if (!w.Visible()) return false;
    const bool taken = SendDrop(w.Widget(), paths, QPoint(x, y));
    RunUntilIdle();
    return taken;
}

// Starts 8 pixels inside the row's left edge and moves straight by dy, where a negative value goes
// up. The one move is sent with the button held, as in Drag.
bool Driver::DragRow(Listbox* l, int row, int dy) {
    if (!Usable(l)) return false;
    auto* t = static_cast<QTreeWidget*>(l->Widget());
    QTreeWidgetItem* it = RowItem(l, row);
    if (!it) return false;
    const QPoint from(t->visualItemRect(it).left() + 8, t->visualItemRect(it).center().y());
    QTest::mousePress(t->viewport(), Qt::LeftButton, {}, from);
    const QPoint to = from + QPoint(0, dy);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), t->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t->viewport(), &move);
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, to);
    RunUntilIdle();
    return true;
}

bool Driver::Focus(Control* c) {
    if (!Usable(c)) return false;
    c->SetFocus();
    RunUntilIdle();
    // Reports whether the focus really arrived, not merely that it was asked for.
    return c->HasFocus();
}

bool Driver::Wheel(Control* c, int dx, int dy) {
    if (!Usable(c)) return false;
    QWidget* w = c->Widget();
    const QPoint at = w->rect().center();
    // The innermost widget at the centre gets the event first, as with a real wheel; Qt passes it
    // up to the parents if it is ignored.
    QWidget* target = w->childAt(at) ? w->childAt(at) : w;
    const QPointF local = target->mapFrom(w, at);
    // Qt counts 120 per notch, positive for up, so dy = 1 becomes -120 and scrolls down.
    // ControlEvents flips the sign back, and the handler sees 1 again.
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(-dx * 120, -dy * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    RunUntilIdle();
    return true;
}

bool Driver::MoveMouse(Control* c, int x, int y) {
    if (!Usable(c)) return false;
    QWidget* w = c->Widget();
    // No button is held, which ControlEvents requires before it passes the move on to the window.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    RunUntilIdle();
    return true;
}

bool Driver::ChooseToolItem(Toolbar* t, std::string_view name) {
    if (!Usable(t)) return false;
    ToolButton* item = t->Find(name);
    if (!item || item->Style == 1 || !item->Enabled()) return false;
    auto* bar = static_cast<QToolBar*>(t->Widget());
    int32_t position = 0;
    while (t->Item(position) != item) ++position;
    // Relies on the bar's actions standing in the same order as the toolbar's items, one action
    // for each. The search above ends because Find has just returned the item.
    QAction* action = bar->actions().at(position);
    QWidget* button = bar->widgetForAction(action);
    // An item that does not fit is chosen from the bar's overflow menu.
    if (button && button->isVisible())
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    else
        action->trigger();
    RunUntilIdle();
    return true;
}

// Call before the menu opens. The text is copied into the closure, which runs later; the first row
// equal to it wins, and -1 is answered if none matches.
void Driver::AnswerNextMenu(const std::string& row_text) {
    ContextualMenu::AnswerNext([row_text](const std::vector<std::string>& rows) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == row_text) return static_cast<int32_t>(i);
        return int32_t{-1};
    });
}

// The alert appears after this returns, so `seen` must stay valid until then. It may be null.
void Driver::AnswerNextAlert(std::string button, AlertShown* seen) {
    gui::AnswerNextAlert([button = std::move(button), seen](const AlertShown& a) {
        if (seen) *seen = a;
        return button;
    });
}

// Moves the virtual clock that TestApp switches on, so timers can be tested without real waiting.
void Driver::AdvanceTimers(int64_t ms) {
    App::Current()->AdvanceClock(ms);
    RunUntilIdle();
}

void Driver::RunUntilIdle() { App::Current()->ProcessEvents(); }

QImage Driver::Grab(Window& w) {
    // Pending layout and repaint work is done first, so the picture shows the current state.
    RunUntilIdle();
    return w.Widget()->grab().toImage();
}

bool Driver::GrabToFile(Window& w, const std::string& png_path) {
    return Grab(w).save(QString::fromStdString(png_path), "PNG");
}

}  // namespace gui::testing

#ifdef TV_SANITIZE
// Font matching keeps its caches for the life of the process; that is not a
// leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
