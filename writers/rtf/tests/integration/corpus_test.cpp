// Every PDF of the corpus's samples, tables and real documents through the
// command-line driver to RTF, checked by our own syntax check, unrtf and
// LibreOffice, whose text of each file must hold the PDF's words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

// A test per corpus folder, so that each ends within its time.
class RtfCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(RtfCorpus, EveryPdfConvertsToAReadableRtfFile) {
    ASSERT_TRUE(fs::exists(testkit::cli_path())) << testkit::cli_path();
    if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/pdftotext", X_OK) != 0 ||
        access("/usr/bin/unrtf", X_OK) != 0)
        GTEST_SKIP() << "LibreOffice, pdftotext or unrtf missing";

    const std::vector<fs::path> pdfs = testkit::corpus_pdfs({GetParam()});
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("rtf_corpus");
    std::vector<std::string> args = {testkit::word_recall_script().string(), folder.path().string()};
    for (const fs::path& pdf : pdfs) {
        const fs::path out =
            folder / (pdf.parent_path().filename().string() + "-" + pdf.stem().string() + ".rtf");
        const testkit::CommandResult converted = testkit::convert_with_cli(pdf, out, "rtf");
        if (testkit::refused_as_not_a_document(converted)) continue;
        EXPECT_EQ(converted.status, 0) << pdf.filename() << ": " << converted.output;
        if (converted.status == 0 && fs::exists(out)) args.push_back(pdf.string() + "=" + out.string());
    }
    ASSERT_GT(args.size(), 2u);

    testkit::run_checker(testkit::source_root() / "writers/rtf/tests/integration/check_rtf.py", args);
}

INSTANTIATE_TEST_SUITE_P(Corpus, RtfCorpus, ::testing::Values("samples", "tables", "real"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
