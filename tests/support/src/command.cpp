/*
 * Runs shell commands for the tests and turns what they print into values. Words that may hold
 * special characters are quoted before they join a command line; the runner then collects the
 * output and exit status, and the report parser works on text collected that way.
 */
#include "testkit/command.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "testkit/files.h"

namespace testkit {

CommandResult run(const std::string& command, bool merge_stderr) {
    CommandResult result;
    // The newline ends the command before the closing brace, so the group closes without a
    // trailing semicolon, and the redirect covers every command in it rather than only the last.
    FILE* pipe = popen((merge_stderr ? "{ " + command + "\n} 2>&1" : command).c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int raw = pclose(pipe);
    result.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    return result;
}

std::string quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and the quote reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string fidelity_command(const std::string& folder) {
    const std::string f = quote(folder);
    return "cd " + f + " && HOME=" + f + " /usr/bin/python3 " +
           quote((shared_dir() / "tools" / "fidelity").string()) + " -o " + quote(folder + "/pictures");
}

bool fidelity_tools_present() {
    return run("command -v soffice && command -v pdftotext && command -v pdftoppm && "
               "/usr/bin/python3 -c 'import numpy, PIL'")
        .ok();
}

std::map<std::string, FidelityFigures> parse_fidelity_report(const std::string& report) {
    std::map<std::string, FidelityFigures> rows;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string name, pages;
        FidelityFigures f;
        if (!(row >> name >> pages >> f.recall >> f.order >> f.ink)) continue;
        size_t arrow = pages.find("->");
        if (arrow == std::string::npos) continue;
        // A field of 3->4 gives 3 source and 4 output pages.
        f.source_pages = std::stoi(pages.substr(0, arrow));
        f.output_pages = std::stoi(pages.substr(arrow + 2));
        rows[name] = f;
    }
    return rows;
}

}  // namespace testkit
