// Every sample PDF of the corpus through the command-line driver with both
// Word binary writers (the Word 97 one also placing every block at its
// place, in text boxes), checked by outside readers (check_doc_corpus.py):
// olefile, antiword, catdoc, wvWare's wvText, and LibreOffice, whose text of each document
// must hold the PDF's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

struct Conversion {
    const char* name;
    const char* writer;
    bool retain_layout;
};

class DocCorpus : public ::testing::TestWithParam<Conversion> {};

TEST_P(DocCorpus, EverySampleConvertsToADocumentReadersRead) {
    ASSERT_TRUE(fs::exists(testkit::cli_path())) << testkit::cli_path();
    for (const char* tool : {"/usr/bin/soffice", "/usr/bin/pdftotext", "/usr/bin/antiword", "/usr/bin/catdoc",
                             "/usr/bin/wvText"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " missing";

    const std::vector<fs::path> pdfs = testkit::corpus_pdfs({"samples"});
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("doc_corpus");
    std::vector<std::string> args;
    if (GetParam().retain_layout) args.push_back("--through-pdf");
    args.push_back(testkit::word_recall_script().string());
    args.push_back(folder.path().string());
    for (const fs::path& pdf : pdfs) {
        const fs::path out = folder.path() / (pdf.stem().string() + ".doc");
        std::vector<std::string> options{"--writer", GetParam().writer};
        if (GetParam().retain_layout) options.push_back("--retain-layout");
        const testkit::CommandResult converted = testkit::convert_with_cli(pdf, out, options);
        EXPECT_EQ(converted.status, 0) << pdf.filename() << ": " << converted.output;
        if (converted.status == 0 && fs::exists(out)) args.push_back(pdf.string() + "=" + out.string());
    }
    ASSERT_GT(args.size(), GetParam().retain_layout ? 3u : 2u);

    testkit::run_checker(testkit::source_root() / "writers/doc/tests/integration/check_doc_corpus.py", args);
}

INSTANTIATE_TEST_SUITE_P(Writers, DocCorpus,
                         ::testing::Values(Conversion{"Word97", "Microsoft Word 97/98-2003/2004", false},
                                           Conversion{"Word6", "Microsoft Word 6.0/95", false},
                                           Conversion{"Word97RetainLayout", "Microsoft Word 97/98-2003/2004",
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
