// Every sample PDF of the corpus through the command-line driver to a
// word-processing package, checked by outside readers: Python's zipfile and
// python-docx, xmllint against the WordprocessingML schema, and LibreOffice,
// whose text of the package must hold the PDF's words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

TEST(DocxCorpus, EverySampleConvertsToAReadablePackage) {
    ASSERT_TRUE(fs::exists(testkit::cli_path())) << testkit::cli_path();
    if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/pdftotext", X_OK) != 0)
        GTEST_SKIP() << "LibreOffice or pdftotext missing";

    const std::vector<fs::path> pdfs = testkit::corpus_pdfs({"samples"});
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("docx_corpus");
    const fs::path& work = folder.path();
    std::vector<std::string> args = {(testkit::shared_dir() / "schemas" / "ooxml").string(),
                                     testkit::word_recall_script().string(), work.string()};
    for (const fs::path& pdf : pdfs) {
        const fs::path out = work / (pdf.stem().string() + ".docx");
        const testkit::CommandResult converted = testkit::convert_with_cli(pdf, out, "docx");
        EXPECT_EQ(converted.status, 0) << pdf.filename() << ": " << converted.output;
        EXPECT_TRUE(fs::exists(out) && fs::file_size(out) > 0) << pdf.filename();
        if (converted.status == 0 && fs::exists(out)) args.push_back(pdf.string() + "=" + out.string());
    }
    ASSERT_GT(args.size(), 3u);

    testkit::run_checker(testkit::source_root() / "writers/docx/tests/integration/check_docx.py", args);
}

}  // namespace
