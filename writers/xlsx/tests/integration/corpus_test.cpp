// The table corpus and the sample PDFs through the command-line driver to
// workbooks, checked by outside readers: Python's zipfile, xmllint against
// the SpreadsheetML schema, openpyxl reading every cell, and LibreOffice
// converting each workbook to CSV; the table corpora's grids are scored with
// the ICDAR 2013 adjacency measure against their truth.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    EXPECT_GE(f1[0], 0.96) << checked.output;
    EXPECT_GE(f1[1], 0.908) << checked.output;
    std::printf("ICDAR F1 of the workbooks' cells: tables %.3f, stream-tables %.3f\n", f1[0], f1[1]);
}

// The workbook's parts are built in memory-backed storage. A process killed
// there leaves its folder, which would hold memory until the machine
// restarts: the next conversion removes it, and a conversion that ends
// leaves no folder of its own.
TEST(XlsxCorpus, WorkingFoldersLeftInMemoryByAKilledRunGo) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no memory-backed storage";
    // A process that is gone: its number names the abandoned folder.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const fs::path abandoned = "/dev/shm/tvmac-work-" + std::to_string(gone) + "-test";
    fs::create_directories(abandoned / "work-1" / "xl");
    std::FILE* part = std::fopen((abandoned / "work-1" / "xl" / "styles.xml").c_str(), "w");
    ASSERT_NE(part, nullptr);
    std::fputs("<styleSheet/>", part);
    std::fclose(part);
    const auto own_folders = [] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator("/dev/shm"))
            if (e.path().filename().string().rfind("tvmac-work-", 0) == 0) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    std::vector<std::string> before = own_folders();
    before.erase(std::remove(before.begin(), before.end(), abandoned.string()), before.end());

    const testkit::TempDir folder("xlsx_memory");
    const fs::path out = folder.path() / "out.xlsx";
    const fs::path pdf = testkit::corpus("samples") / "001-trivial_minimal-document.pdf";
    const testkit::CommandResult converted = testkit::convert_with_cli(pdf, out, "xlsx");
    EXPECT_EQ(converted.status, 0) << converted.output;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_FALSE(fs::exists(abandoned));
    std::error_code ec;
    fs::remove_all(abandoned, ec);
    // Other processes may come and go meanwhile: a new folder must belong
    // to one still running.
    for (const std::string& name : own_folders()) {
        if (std::find(before.begin(), before.end(), name) != before.end()) continue;
        const long pid = std::strtol(name.c_str() + std::strlen("/dev/shm/tvmac-work-"), nullptr, 10);
        EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), 0) << name << " outlived its process";
    }
}

}  // namespace
