/*
 * Collects the corpus PDFs, and runs the converter and the Python checkers on files as shell
 * commands. A conversion's result goes back for the caller to judge, while a checker's failures
 * are recorded here as failures of the running test.
 */
#include "testkit/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "testkit/files.h"

namespace testkit {
namespace fs = std::filesystem;

namespace {
// What the reader answers for a file that is no PDF.
constexpr const char* kNotADocument = "error 65541";
}  // namespace

std::vector<fs::path> corpus_pdfs(const std::vector<std::string>& sets) {
    std::vector<fs::path> pdfs;
    for (const std::string& set : sets) {
        const fs::path folder = corpus(set);
        if (!fs::is_directory(folder)) {
            // Marks the test as failed but goes on, so the remaining sets are still collected.
            ADD_FAILURE() << "no corpus folder " << folder;
            continue;
        }
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting gives the same order on every run.
    std::sort(pdfs.begin(), pdfs.end());
    return pdfs;
}

fs::path cli_path() { return bin_dir() / "tessivarox-cli"; }

fs::path word_recall_script() { return source_root() / "tools" / "word_recall.py"; }

CommandResult convert_with_cli(const fs::path& pdf, const fs::path& out, const std::string& format) {
    return convert_with_cli(pdf, out, std::vector<std::string>{"--format", format});
}

CommandResult convert_with_cli(const fs::path& pdf, const fs::path& out,
                               const std::vector<std::string>& choice) {
    // A conversion that hangs is ended after 120 seconds and comes back with timeout's own nonzero
    // status, 124.
    std::string command =
        "timeout 120 " + quote(cli_path().string()) + " " + quote(pdf.string()) + " " + quote(out.string());
    for (const std::string& word : choice) command += " " + quote(word);
    // Only the file name decides this; a folder with that word in its name does not add the
    // option.
    if (pdf.filename().string().find("password") != std::string::npos) command += " --password openpassword";
    return run(command, true);
}

bool refused_as_not_a_document(const CommandResult& converted) {
    return converted.status != 0 && converted.output.find(kNotADocument) != std::string::npos;
}

CommandResult run_checker(const fs::path& script, const std::vector<std::string>& args) {
    std::string command = "/usr/bin/python3 " + quote(script.string());
    for (const std::string& arg : args) command += " " + quote(arg);
    const CommandResult checked = run(command, true);
    std::istringstream lines(checked.output);
    // Searching back from position 0 matches only at the line's start. Each such line becomes its
    // own failure; the status check below also catches a checker that dies without printing one.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::printf("%s", checked.output.c_str());
    return checked;
}

}  // namespace testkit
