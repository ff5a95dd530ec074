// The corpus through the command-line driver to web pages, flowing and with
// the layout kept, checked as a browser reads them (check_html.py): tidy
// finds no error, every link and picture names a file that exists, headless
// Chromium's page holds the PDF's words and its screenshot is not blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
    const fs::path cli = testkit::cli_path();
    ASSERT_TRUE(fs::exists(cli)) << cli;
    const fs::path folder = testkit::corpus(GetParam());
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
    const std::vector<fs::path> pdfs = testkit::corpus_pdfs({GetParam()});
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir work("html_corpus");
    // Each folder takes minutes: the pages are opened in a browser.
    std::vector<std::string> args = {cli.string(), testkit::word_recall_script().string(),
                                     work.path().string(), kRecall};
    for (const fs::path& pdf : pdfs) args.push_back(pdf.string());
    testkit::run_checker(testkit::source_root() / "writers/html/tests/integration/check_html.py", args);
}

INSTANTIATE_TEST_SUITE_P(Corpus, HtmlCorpus, ::testing::Values("samples", "real", "tables", "stream-tables"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
