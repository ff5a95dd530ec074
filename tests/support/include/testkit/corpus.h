// Corpus runs of a writer: the corpus's PDFs, the command-line driver on each
// of them, and an outside checker script whose "FAIL " lines are failures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/command.h"

namespace testkit {

// The PDFs of the corpus folders `sets` ("samples", "tables"...), sorted by
// path. A folder that is missing is a test failure and adds nothing.
std::vector<std::filesystem::path> corpus_pdfs(const std::vector<std::string>& sets);

// The build's command-line driver and the checkout's word-recall tool.
std::filesystem::path cli_path();
std::filesystem::path word_recall_script();

// Runs the driver on `pdf` to `out` in `format`, for at most two minutes; the
// corpus's locked file gets its password. Standard error is merged.
CommandResult convert_with_cli(const std::filesystem::path& pdf, const std::filesystem::path& out,
                               const std::string& format);
// The same with the driver's choice of writer spelled out ({"--writer", name}).
CommandResult convert_with_cli(const std::filesystem::path& pdf, const std::filesystem::path& out,
                               const std::vector<std::string>& choice);

// Whether the reader refused the file as no PDF at all: the reader's answer,
// not the writer's.
bool refused_as_not_a_document(const CommandResult& converted);

// Runs `script` with the system Python on `args` (each quoted here). Every
// line it prints starting "FAIL " is a test failure, and so is an exit other
// than 0; its report is printed and answered for further reading.
CommandResult run_checker(const std::filesystem::path& script, const std::vector<std::string>& args);

}  // namespace testkit
