// The alert dialog over QMessageBox; scripts press its buttons as a user.
#include "gui/alert.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>

#include "internal.h"

namespace gui {

namespace {

// A function-local static is built on the first call, so a script can be queued even while other
// files' static objects are still being set up.
std::deque<std::function<std::string(const AlertShown&)>>& Scripts() {
    static std::deque<std::function<std::string(const AlertShown&)>> scripts;
    return scripts;
}

// Plug-ins send up to this many buttons; more would not fit an alert.
constexpr size_t kMaxButtons = 4;

}  // namespace

void AnswerNextAlert(std::function<std::string(const AlertShown&)> script) {
    Scripts().push_back(std::move(script));
}

// Returns the 1-based position of the pressed button: with "Save" and "Cancel", pressing "Cancel"
// gives 2. Zero means that no button was pressed.
int32_t ShowAlert(int32_t kind, const std::string& text, const std::vector<std::string>& given) {
    AlertShown shown{kind, text, given};
    if (shown.buttons.empty()) shown.buttons.push_back("OK");
    if (shown.buttons.size() > kMaxButtons) shown.buttons.resize(kMaxButtons);
    std::function<std::string(const AlertShown&)> script;
    if (!Scripts().empty()) {
        // The script leaves the queue before the box opens, so an alert raised from inside it
        // takes the next script. Looking here before the platform test lets scripted alerts run
        // offscreen.
        script = std::move(Scripts().front());
        Scripts().pop_front();
    } else if (QGuiApplication::platformName() == "offscreen") {
        return 0;  // nobody could press a button
    }
    QMessageBox box(kind == 2   ? QMessageBox::Critical
                    : kind == 1 ? QMessageBox::Warning
                                : QMessageBox::Information,
                    QString(), detail::Q(text));
    std::vector<QPushButton*> buttons;
    for (auto& b : shown.buttons) buttons.push_back(box.addButton(detail::Q(b), QMessageBox::AcceptRole));
    box.setDefaultButton(buttons.front());
    if (script) {
        // exec() blocks, so the press is queued beforehand and runs once the box's event loop
        // turns. The locals captured by reference are still alive then.
        QTimer::singleShot(0, &box, [&] {
            const std::string press = script(shown);
            for (size_t i = 0; i < buttons.size(); ++i)
                if (shown.buttons[i] == press) {
                    buttons[i]->click();
                    return;
                }
            box.reject();
        });
    }
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int32_t>(i + 1);
    return 0;
}

}  // namespace gui
