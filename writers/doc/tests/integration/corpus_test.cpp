// Every sample PDF of the corpus through the command-line driver with both
// Word binary writers, checked by outside readers (check_doc_corpus.py):
// olefile, antiword, catdoc, and LibreOffice, whose text of each document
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

class DocCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(DocCorpus, EverySampleConvertsToADocumentReadersRead) {
    const fs::path cli = testkit::bin_dir() / "tessivarox-cli";
    ASSERT_TRUE(fs::exists(cli)) << cli;
    for (const char* tool :
         {"/usr/bin/soffice", "/usr/bin/pdftotext", "/usr/bin/antiword", "/usr/bin/catdoc"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " missing";

    std::vector<fs::path> pdfs;
    for (const auto& entry : fs::directory_iterator(testkit::corpus("samples")))
        if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("doc_corpus");
    std::string pairs;
    for (const fs::path& pdf : pdfs) {
        const fs::path out = folder.path() / (pdf.stem().string() + ".doc");
        std::string command = "timeout 120 " + testkit::quote(cli.string()) + " " +
                              testkit::quote(pdf.string()) + " " + testkit::quote(out.string()) +
                              " --writer " + testkit::quote(GetParam());
        if (pdf.filename().string().find("password") != std::string::npos)
            command += " --password openpassword";
        const testkit::CommandResult converted = testkit::run(command, true);
        EXPECT_EQ(converted.status, 0) << pdf.filename() << ": " << converted.output;
        if (converted.status == 0 && fs::exists(out))
            pairs += " " + testkit::quote(pdf.string() + "=" + out.string());
    }
    ASSERT_FALSE(pairs.empty());

    const fs::path source = testkit::source_root();
    const testkit::CommandResult checked = testkit::run(
        "/usr/bin/python3 " +
            testkit::quote((source / "writers/doc/tests/integration/check_doc_corpus.py").string()) + " " +
            testkit::quote((source / "tools/word_recall.py").string()) + " " +
            testkit::quote(folder.path().string()) + pairs,
        true);
    std::istringstream lines(checked.output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::printf("%s", checked.output.c_str());
}

INSTANTIATE_TEST_SUITE_P(Writers, DocCorpus,
                         ::testing::Values("Microsoft Word 97/98-2003/2004", "Microsoft Word 6.0/95"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Word97" : "Word6"); });

}  // namespace
