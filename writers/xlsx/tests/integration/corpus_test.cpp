// The table corpus and the sample PDFs through the command-line driver to
// workbooks, checked by outside readers: Python's zipfile, xmllint against
// the SpreadsheetML schema, openpyxl reading every cell, and LibreOffice
// converting each workbook to CSV.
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

TEST(XlsxCorpus, TablesAndSamplesConvertToReadableWorkbooks) {
    const fs::path shared = testkit::shared_dir(), bin = testkit::bin_dir(), source = testkit::source_root();
    const fs::path cli = bin / "tessivarox-cli";
    ASSERT_TRUE(fs::exists(cli)) << cli;
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";

    std::vector<fs::path> pdfs;
    for (const char* set : {"tables", "samples"}) {
        const fs::path folder = testkit::corpus(set);
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
    }
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("xlsx_corpus");
    const fs::path& work = folder.path();
    std::string packages;
    for (const fs::path& pdf : pdfs) {
        const fs::path out = work / (pdf.stem().string() + ".xlsx");
        std::string command = testkit::quote(cli.string()) + " " + testkit::quote(pdf.string()) + " " +
                              testkit::quote(out.string()) + " --format xlsx";
        if (pdf.filename().string().find("password") != std::string::npos)
            command += " --password openpassword";
        const testkit::CommandResult converted = testkit::run("timeout 120 " + command, true);
        // A file the reader does not take (the corpus holds an empty one)
        // is the reader's answer, not the writer's.
        if (converted.status != 0 && converted.output.find(kNotADocument) != std::string::npos) continue;
        EXPECT_EQ(converted.status, 0) << pdf.filename() << ": " << converted.output;
        const bool made = fs::exists(out) && fs::file_size(out) > 0;
        EXPECT_TRUE(made) << pdf.filename();
        if (converted.status == 0 && made) packages += " " + testkit::quote(out.string());
    }
    ASSERT_FALSE(packages.empty());

    const testkit::CommandResult checked =
        testkit::run("/usr/bin/python3 " +
                         testkit::quote((source / "writers/xlsx/tests/integration/check_xlsx.py").string()) +
                         " " + testkit::quote((shared / "schemas" / "ooxml").string()) + " " +
                         testkit::quote(work.string()) + packages,
                     true);
    std::istringstream lines(checked.output);
    std::string line;
    // A table document's workbook holds its tables' cells, not only the
    // page's text boxes (eu-001 fills some 160 cells).
    long table_values = -1;
    bool picture_shown = false;
    while (std::getline(lines, line)) {
        if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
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
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::printf("%s", checked.output.c_str());
}

}  // namespace
