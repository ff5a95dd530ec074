// The runtime's alert: a message with up to a few buttons, shown modally.
// Plug-ins reach it through the resolver's ShowAlert service.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gui {

// Kinds: 0 note, 1 caution, 2 stop. Buttons in order, the first the default
// (an alert without buttons gets "OK"). Answers the pressed button counted
// from 1, or 0 when the alert was closed without one or nobody can answer
// (a display without a user, and no script waiting).
int32_t ShowAlert(int32_t kind, const std::string& text, const std::vector<std::string>& buttons);

// What a script sees of an alert it answers.
struct AlertShown {
    int32_t kind;
    std::string text;
    std::vector<std::string> buttons;
};
// Queues a script that answers the next alert from inside its modal loop:
// it receives the alert and names the button to press ("" closes it without
// one). Tests and recorded sessions use it.
void AnswerNextAlert(std::function<std::string(const AlertShown&)> script);

}  // namespace gui
