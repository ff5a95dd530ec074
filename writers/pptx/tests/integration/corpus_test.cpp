// The sample and real PDFs through the command-line driver to
// presentations, a test per corpus folder so that each ends within its time, checked by outside readers:
// Python's zipfile and ElementTree, xmllint against the PresentationML and DrawingML schemas, and LibreOffice
// Impress converting each presentation to PDF, whose pages must hold their source pages' words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

class PptxCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(PptxCorpus, PdfsConvertToReadablePresentations) {
    ASSERT_TRUE(fs::exists(testkit::cli_path())) << testkit::cli_path();
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";

    const std::vector<fs::path> pdfs = testkit::corpus_pdfs({GetParam()});
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("pptx_corpus");
    const fs::path& work = folder.path();
    std::vector<std::string> args = {(testkit::shared_dir() / "schemas" / "ooxml").string(), work.string()};
    for (const fs::path& pdf : pdfs) {
        const fs::path out = work / (pdf.stem().string() + ".pptx");
        const testkit::CommandResult converted = testkit::convert_with_cli(pdf, out, "pptx");
        if (testkit::refused_as_not_a_document(converted)) continue;
        EXPECT_EQ(converted.status, 0) << pdf.filename() << ": " << converted.output;
        const bool made = fs::exists(out) && fs::file_size(out) > 0;
        EXPECT_TRUE(made) << pdf.filename();
        if (converted.status == 0 && made) args.push_back(pdf.string() + "=" + out.string());
    }
    ASSERT_GT(args.size(), 2u);

    testkit::run_checker(testkit::source_root() / "writers/pptx/tests/integration/check_pptx.py", args);
}

INSTANTIATE_TEST_SUITE_P(Corpus, PptxCorpus, ::testing::Values("samples", "real"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
