// Runs outside programs (readers, converters, checkers) from tests.
#pragma once

#include <string>

namespace testkit {

// What a command printed and how it ended.
struct CommandResult {
    std::string output;  // standard output (standard error too with merge_stderr)
    int status = -1;     // exit status; -1 when it did not run or ended on a signal
    bool ok() const { return status == 0; }
};

// Runs `command` through /bin/sh.
CommandResult run(const std::string& command, bool merge_stderr = false);
// Quotes one word for /bin/sh.
std::string quote(const std::string& word);
// The start of a command that runs the shared fidelity tool in `folder`,
// with its pictures in `folder`/pictures. LibreOffice gets a profile of its
// own there: runs that share one hand their documents to whichever instance
// started first, so tests running side by side would disturb each other.
std::string fidelity_command(const std::string& folder);

}  // namespace testkit
