#include "testkit/command.h"

#include <sys/wait.h>

#include <cstdio>

#include "testkit/files.h"

namespace testkit {

CommandResult run(const std::string& command, bool merge_stderr) {
    CommandResult result;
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

}  // namespace testkit
