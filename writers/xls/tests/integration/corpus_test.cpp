// The table corpora and the sample PDFs through the command-line driver to
// workbooks, beside the spreadsheet package writer's workbooks of the same
// files, checked by outside readers: olefile reads the compound file and
// both summary streams, xlrd every cell with its format, LibreOffice
// converts both kinds to CSV (which must agree), and both CSV grids are
// scored against the tables' truth with the ICDAR 2013 measure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kNotADocument = "error 65541";

TEST(XlsCorpus, TablesConvertToWorkbooksThatReadersRead) {
    const fs::path cli = testkit::bin_dir() / "tessivarox-cli";
    ASSERT_TRUE(fs::exists(cli)) << cli;
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";

    std::vector<fs::path> pdfs;
    for (const char* set : {"tables", "stream-tables", "samples"}) {
        const fs::path folder = testkit::corpus(set);
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
    }
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("xls_corpus");
    std::string workbooks;
    for (const fs::path& pdf : pdfs) {
        for (const char* kind : {"xls", "xlsx"}) {
            const fs::path out = folder / (pdf.stem().string() + "." + kind);
            std::string command = testkit::quote(cli.string()) + " " + testkit::quote(pdf.string()) + " " +
                                  testkit::quote(out.string()) + " --format " + kind;
            if (pdf.filename().string().find("password") != std::string::npos)
                command += " --password openpassword";
            const testkit::CommandResult converted = testkit::run("timeout 120 " + command, true);
            if (converted.status != 0 && converted.output.find(kNotADocument) != std::string::npos) break;
            EXPECT_EQ(converted.status, 0) << pdf.filename() << " " << kind << ": " << converted.output;
            if (std::string(kind) == "xls" && converted.status == 0 && fs::exists(out))
                workbooks += " " + testkit::quote(out.string());
        }
    }
    ASSERT_FALSE(workbooks.empty());

    const std::string truth =
        testkit::corpus("tables").string() + ":" + testkit::corpus("stream-tables").string();
    const testkit::CommandResult checked =
        testkit::run("/usr/bin/python3 " + testkit::quote(TVXLS_CHECKER) + " " +
                         testkit::quote(folder.path().string()) + " " + testkit::quote(truth) + workbooks,
                     true);
    std::istringstream lines(checked.output);
    std::string line;
    double f1[2] = {-1, -1};
    while (std::getline(lines, line)) {
        if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
        for (int k = 0; k < 2; ++k) {
            const std::string mark = k == 0 ? "ICDAR xls: " : "ICDAR xlsx: ";
            const size_t at = line.find(" F1 ");
            if (line.rfind(mark, 0) == 0 && at != std::string::npos) f1[k] = std::stod(line.substr(at + 4));
        }
    }
    EXPECT_EQ(checked.status, 0) << checked.output;
    // The same cells as the package writer's workbooks: the same score.
    EXPECT_GE(f1[0], 0.0) << checked.output;
    EXPECT_GE(f1[0], f1[1] - 0.02) << checked.output;
    std::printf("%s", checked.output.c_str());
}

}  // namespace
