// Runs outside programs (readers, converters, checkers) from tests.
#pragma once

#include <map>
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
// Whether the fidelity tool can run here: LibreOffice, poppler's tools and
// the system Python's numpy and PIL.
bool fidelity_tools_present();

// One row of the fidelity tool's report.
struct FidelityFigures {
    int source_pages = 0, output_pages = 0;
    double recall = 0, order = 0, ink = 0;
};
// The rows of the tool's report, by file name; lines that are not rows are
// passed over.
std::map<std::string, FidelityFigures> parse_fidelity_report(const std::string& report);

}  // namespace testkit
