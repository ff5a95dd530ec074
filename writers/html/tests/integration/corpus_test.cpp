// The corpus through the command-line driver to web pages in each mode
// (flowing, the layout kept, the layout kept with flowing text, page files
// with frame set and navigation, images only), checked as a browser reads
// them (check_html.py): tidy finds no error, every link and picture names a
// file that exists, headless Chromium's page holds the PDF's words and its
// screenshot is not blank. Each corpus folder runs as three tests of some
// modes each, so that no test runs too long.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kRecall = "0.95";

struct Run {
    const char* folder;
    const char* modes;  // check_html.py's mode names
};

void PrintTo(const Run& run, std::ostream* out) { *out << run.folder << " " << run.modes; }

class HtmlCorpus : public ::testing::TestWithParam<Run> {};

TEST_P(HtmlCorpus, EveryFileReadsInABrowser) {
    for (const char* tool : {"/usr/bin/chromium", "/usr/bin/tidy", "/usr/bin/pdftotext"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " missing";
    const fs::path cli = testkit::cli_path();
    ASSERT_TRUE(fs::exists(cli)) << cli;
    const fs::path folder = testkit::corpus(GetParam().folder);
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
    const std::vector<fs::path> pdfs = testkit::corpus_pdfs({GetParam().folder});
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir work("html_corpus");
    // Each folder takes minutes: the pages are opened in a browser.
    std::vector<std::string> args = {cli.string(), testkit::word_recall_script().string(),
                                     work.path().string(), kRecall, GetParam().modes};
    for (const fs::path& pdf : pdfs) args.push_back(pdf.string());
    testkit::run_checker(testkit::source_root() / "writers/html/tests/integration/check_html.py", args);
}

// Modes grouped so that each corpus folder's tests end within their time.
constexpr const char* kModes[] = {"flow,positioned", "area-positioned,images-only", "pages"};
constexpr const char* kGroupNames[] = {"layouts", "areas", "files"};

std::vector<Run> runs() {
    std::vector<Run> out;
    for (const char* folder : {"samples", "real", "tables", "stream-tables"})
        for (const char* modes : kModes) out.push_back(Run{folder, modes});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Corpus, HtmlCorpus, ::testing::ValuesIn(runs()), [](const auto& info) {
    std::string name = info.param.folder;
    for (size_t g = 0; g < std::size(kModes); ++g)
        if (info.param.modes == kModes[g]) name += std::string("_") + kGroupNames[g];
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
