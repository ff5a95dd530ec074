// The corpus through the command-line driver to web pages, flowing and with
// the layout kept, checked as a browser reads them (check_html.py): tidy
// finds no error, every link and picture names a file that exists, headless
// Chromium's page holds the PDF's words and its screenshot is not blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kRecall = "0.95";

class HtmlCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(HtmlCorpus, EveryFileReadsInABrowser) {
    for (const char* tool : {"/usr/bin/chromium", "/usr/bin/tidy", "/usr/bin/pdftotext"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " missing";
    const fs::path cli = testkit::bin_dir() / "tessivarox-cli";
    ASSERT_TRUE(fs::exists(cli)) << cli;
    const fs::path folder = testkit::corpus(GetParam());
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
    std::vector<std::string> pdfs;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path().string());
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir work("html_corpus");
    // Each folder takes minutes: the pages are opened in a browser.
    std::string command =
        "/usr/bin/python3 " +
        testkit::quote((testkit::source_root() / "writers/html/tests/integration/check_html.py").string()) +
        " " + testkit::quote(cli.string()) + " " +
        testkit::quote((testkit::source_root() / "tools/word_recall.py").string()) + " " +
        testkit::quote(work.path().string()) + " " + kRecall;
    for (const std::string& pdf : pdfs) command += " " + testkit::quote(pdf);
    const testkit::CommandResult checked = testkit::run(command, true);
    std::istringstream lines(checked.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::printf("%s", checked.output.c_str());
}

INSTANTIATE_TEST_SUITE_P(Corpus, HtmlCorpus, ::testing::Values("samples", "real", "tables", "stream-tables"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
