// Every corpus PDF through the command-line driver to each text writer
// entry; the output, decoded by its byte-order mark with the system's
// Python, must hold pdftotext's words (corpus_recall.py measures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// Both floors are inclusive. The recall floor holds for each file, the order floor for kTwoColumns
// alone.
constexpr double kRecall = 0.97;
constexpr double kOrder = 0.97;
// Files checked for reading order as well.
const char* const kTwoColumns = "026-latex-multicolumn_multicolumn.pdf";

// The parameter is the name of the writer entry, passed to the driver as it stands.
class TextCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(TextCorpus, HoldsTheWordsOfEveryFile) {
    const fs::path samples = testkit::corpus("samples");
    // A missing corpus skips the test, but a corpus directory without PDFs fails it below.
    if (!fs::is_directory(samples)) GTEST_SKIP() << "no corpus at " << samples;
    std::vector<std::string> pdfs;
    for (const auto& e : fs::directory_iterator(samples))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path().string());
    // Directory order is unspecified; sorting gives the same command on each run.
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_FALSE(pdfs.empty());

    // One run measures all the PDFs for one writer entry. Arguments are quoted because the entry
    // names contain spaces.
    std::string command =
        "/usr/bin/python3 " +
        testkit::quote((testkit::source_root() / "writers/text/tests/corpus_recall.py").string()) + " " +
        testkit::quote((testkit::bin_dir() / "tessivarox-cli").string()) + " " + testkit::quote(GetParam());
    for (const auto& p : pdfs) command += " " + testkit::quote(p);
    const testkit::CommandResult measured = testkit::run(command);
    ASSERT_EQ(measured.status, 0) << command;
    std::map<std::string, std::string> lines;
    std::istringstream output(measured.output);
    // Keyed by the text before the first space, so a PDF's file name must not contain one.
    for (std::string line; std::getline(output, line);) lines[line.substr(0, line.find(' '))] = line;

    for (const auto& p : pdfs) {
        const std::string name = fs::path(p).filename().string();
        auto it = lines.find(name);
        ASSERT_NE(it, lines.end()) << name << ": no measurement";
        // After the name comes either "error" or the recall and then the order, as in "a.pdf 0.98
        // 0.99".
        std::istringstream in(it->second.substr(name.size()));
        std::string first;
        in >> first;
        ASSERT_NE(first, "error") << it->second;
        // Without a second number the order is 0, so the two-column file fails instead of passing
        // unmeasured.
        double recall = std::stod(first), order = 0;
        in >> order;
        EXPECT_GE(recall, kRecall) << it->second;
        if (name == kTwoColumns) {
            EXPECT_GE(order, kOrder) << "reading order: " << it->second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, TextCorpus,
                         ::testing::Values("Unicode UTF-16 Windows", "Unicode UTF-8 Windows",
                                           "Unicode UTF-16 Macintosh", "Unicode UTF-8 Macintosh",
                                           "Plain Text - Windows", "Plain Text - Macintosh",
                                           "Plain Text - Unix"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may not hold spaces or hyphens, so "Unicode UTF-8
                             // Windows" becomes "UnicodeUTF8Windows". The results must stay
                             // distinct.
                             std::string n;
                             for (const char* c = info.param; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

}  // namespace
