// The table corpus and the sample PDFs through the command-line driver to
// workbooks, checked by outside readers: Python's zipfile, xmllint against
// the SpreadsheetML schema, openpyxl reading every cell, and LibreOffice
// converting each workbook to CSV; the table corpora's grids are scored with
// the ICDAR 2013 adjacency measure against their truth.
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

TEST(XlsxCorpus, TablesAndSamplesConvertToReadableWorkbooks) {
    ASSERT_TRUE(fs::exists(testkit::cli_path())) << testkit::cli_path();
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";

    const std::vector<fs::path> pdfs = testkit::corpus_pdfs({"tables", "stream-tables", "samples"});
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("xlsx_corpus");
    const fs::path& work = folder.path();
    std::vector<std::string> args = {
        (testkit::shared_dir() / "schemas" / "ooxml").string(), work.string(),
        testkit::corpus("tables").string() + ":" + testkit::corpus("stream-tables").string()};
    for (const fs::path& pdf : pdfs) {
        const fs::path out = work / (pdf.stem().string() + ".xlsx");
        const testkit::CommandResult converted = testkit::convert_with_cli(pdf, out, "xlsx");
        // A file the reader does not take (the corpus holds an empty one)
        // is the reader's answer, not the writer's.
        if (testkit::refused_as_not_a_document(converted)) continue;
        EXPECT_EQ(converted.status, 0) << pdf.filename() << ": " << converted.output;
        const bool made = fs::exists(out) && fs::file_size(out) > 0;
        EXPECT_TRUE(made) << pdf.filename();
        if (converted.status == 0 && made) args.push_back(out.string());
    }
    ASSERT_GT(args.size(), 3u);

    const testkit::CommandResult checked =
        testkit::run_checker(testkit::source_root() / "writers/xlsx/tests/integration/check_xlsx.py", args);
    std::istringstream lines(checked.output);
    std::string line;
    // A table document's workbook holds its tables' cells, not only the
    // page's text boxes (eu-001 fills some 160 cells).
    long table_values = -1;
    bool picture_shown = false;
    double f1[2] = {-1, -1};  // tables, stream-tables
    while (std::getline(lines, line)) {
        for (int k = 0; k < 2; ++k) {
            const std::string mark = k == 0 ? "ICDAR tables: " : "ICDAR stream-tables: ";
            const size_t at = line.find(" F1 ");
            if (line.rfind(mark, 0) == 0 && at != std::string::npos) f1[k] = std::stod(line.substr(at + 4));
        }
        // The sample's photograph stands in the sheet's drawing.
        if (line.rfind("OK 003-pdflatex-image", 0) == 0 && line.find(", 1 pictures") != std::string::npos)
            picture_shown = true;
        const std::string mark = "OK eu-001.xlsx: ";
        const size_t with = line.find(" with values");
        if (line.rfind(mark, 0) == 0 && with != std::string::npos)
            table_values = std::stol(line.substr(line.rfind(' ', with - 1) + 1));
    }
    EXPECT_GE(table_values, 100) << checked.output;
    EXPECT_TRUE(picture_shown) << checked.output;
    // The cells keep the tables' structure at least as well as they did.
    EXPECT_GE(f1[0], 0.945) << checked.output;
    EXPECT_GE(f1[1], 0.905) << checked.output;
    std::printf("ICDAR F1 of the workbooks' cells: tables %.3f, stream-tables %.3f\n", f1[0], f1[1]);
}

}  // namespace
