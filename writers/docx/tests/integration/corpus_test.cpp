// Every sample PDF of the corpus through the command-line driver to a
// word-processing package, checked by outside readers: Python's zipfile and
// python-docx, xmllint against the WordprocessingML schema, and LibreOffice,
// whose text of the package must hold the PDF's words.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

TEST(DocxCorpus, EverySampleConvertsToAReadablePackage) {
    const fs::path shared = testkit::shared_dir(), bin = testkit::bin_dir(), source = testkit::source_root();
    const fs::path cli = bin / "tessivarox-cli";
    ASSERT_TRUE(fs::exists(cli)) << cli;
    if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/pdftotext", X_OK) != 0)
        GTEST_SKIP() << "LibreOffice or pdftotext missing";

    const fs::path samples = testkit::corpus("samples");
    ASSERT_TRUE(fs::is_directory(samples)) << samples;
    std::vector<fs::path> pdfs;
    for (const auto& entry : fs::directory_iterator(samples))
        if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("docx_corpus");
    const fs::path& work = folder.path();
    std::string pairs;
    for (const fs::path& pdf : pdfs) {
        const fs::path out = work / (pdf.stem().string() + ".docx");
        std::string command = testkit::quote(cli.string()) + " " + testkit::quote(pdf.string()) + " " +
                              testkit::quote(out.string()) + " --format docx";
        if (pdf.filename().string().find("password") != std::string::npos)
            command += " --password openpassword";
        const testkit::CommandResult converted = testkit::run("timeout 120 " + command, true);
        const int status = converted.status;
        EXPECT_EQ(status, 0) << pdf.filename() << ": " << converted.output;
        EXPECT_TRUE(fs::exists(out) && fs::file_size(out) > 0) << pdf.filename();
        if (status == 0 && fs::exists(out)) pairs += " " + testkit::quote(pdf.string() + "=" + out.string());
    }
    ASSERT_FALSE(pairs.empty());

    const testkit::CommandResult checked =
        testkit::run("/usr/bin/python3 " +
                         testkit::quote((source / "writers/docx/tests/integration/check_docx.py").string()) +
                         " " + testkit::quote((shared / "schemas" / "ooxml").string()) + " " +
                         testkit::quote((source / "tools" / "word_recall.py").string()) + " " +
                         testkit::quote(work.string()) + pairs,
                     true);
    const std::string& report = checked.output;
    const int status = checked.status;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
    }
    EXPECT_EQ(status, 0) << report;
    std::printf("%s", report.c_str());
}

}  // namespace
