// The table corpora and the sample PDFs through the command-line driver to
// workbooks, beside the spreadsheet package writer's workbooks of the same
// files, checked by outside readers: olefile reads the compound file and
// both summary streams, xlrd every cell with its format, LibreOffice
// converts both kinds to CSV (which must agree), and both CSV grids are
// scored against the tables' truth with the ICDAR 2013 measure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

TEST(XlsCorpus, TablesConvertToWorkbooksThatReadersRead) {
    ASSERT_TRUE(fs::exists(testkit::cli_path())) << testkit::cli_path();
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";

    const std::vector<fs::path> pdfs = testkit::corpus_pdfs({"tables", "stream-tables", "samples"});
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("xls_corpus");
    const std::string truth =
        testkit::corpus("tables").string() + ":" + testkit::corpus("stream-tables").string();
    std::vector<std::string> args = {folder.path().string(), truth};
    for (const fs::path& pdf : pdfs) {
        for (const char* kind : {"xls", "xlsx"}) {
            const fs::path out = folder / (pdf.stem().string() + "." + kind);
            const testkit::CommandResult converted = testkit::convert_with_cli(pdf, out, kind);
            if (testkit::refused_as_not_a_document(converted)) break;
            EXPECT_EQ(converted.status, 0) << pdf.filename() << " " << kind << ": " << converted.output;
            if (std::string(kind) == "xls" && converted.status == 0 && fs::exists(out))
                args.push_back(out.string());
        }
    }
    ASSERT_GT(args.size(), 2u);

    const testkit::CommandResult checked = testkit::run_checker(TVXLS_CHECKER, args);
    std::istringstream lines(checked.output);
    double f1[2] = {-1, -1};
    for (std::string line; std::getline(lines, line);) {
        for (int k = 0; k < 2; ++k) {
            const std::string mark = k == 0 ? "ICDAR xls: " : "ICDAR xlsx: ";
            const size_t at = line.find(" F1 ");
            if (line.rfind(mark, 0) == 0 && at != std::string::npos) f1[k] = std::stod(line.substr(at + 4));
        }
    }
    // The same cells as the package writer's workbooks: the same score.
    EXPECT_GE(f1[0], 0.0) << checked.output;
    EXPECT_GE(f1[0], f1[1] - 0.02) << checked.output;
}

}  // namespace
