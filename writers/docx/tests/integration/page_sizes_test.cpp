// A PDF whose pages differ in size and orientation through the driver to a
// word-processing package: LibreOffice must lay each page out on the paper
// of its source page, with no page added or lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

// Builds a PDF in memory with one text page for each entry of kPapers, sends it through the
// command-line driver and then LibreOffice, and compares the page sizes that pdfinfo reports with
// the same table. The table feeds both ends, the MediaBox of each source page and the expected
// result, so a changed entry changes both together. Each step reads the file the step before it
// wrote, and a failed assertion ends the test there.
const std::vector<std::pair<int, int>> kPapers = {{612, 792}, {792, 612}, {420, 595}, {420, 595}, {612, 792}};

std::string mixed_paper_pdf() {
    // An object's index here is its PDF object number: the font at index 3 is what the pages call
    // "3 0 R". Slot 0 only holds the place, and slot 2, the page tree, waits until the kids are
    // known.
    std::vector<std::string> objects = {"", "<</Type/Catalog/Pages 2 0 R>>", "",
                                        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"};
    std::string kids;
    for (size_t i = 0; i < kPapers.size(); i++) {
        const int w = kPapers[i].first, h = kPapers[i].second;
        // PDF heights count up from the bottom edge, so the text is placed from h: on a 792-point
        // page the heading stands at 720 and the lines at 682, 666 and 650.
        std::string body = "BT /F1 14 Tf 72 " + std::to_string(h - 72) + " Td (Heading of page " +
                           std::to_string(i + 1) + ") Tj ET\n";
        for (int k = 0; k < 3; k++)
            body += "BT /F1 11 Tf 72 " + std::to_string(h - 110 - 16 * k) + " Td (Line " +
                    std::to_string(k + 1) + " of this page.) Tj ET\n";
        // The stream goes in before its page so that its number is known: the first page is object
        // 5 with contents 4, the second 7 with contents 6.
        objects.push_back(testkit::pdf_stream("", body));
        const size_t contents = objects.size() - 1;
        objects.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + std::to_string(w) + " " +
                          std::to_string(h) + "]/Resources<</Font<</F1 3 0 R>>>>/Contents " +
                          std::to_string(contents) + " 0 R>>");
        kids += std::to_string(objects.size() - 1) + " 0 R ";
    }
    objects[2] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(kPapers.size()) + ">>";
    return testkit::pdf_from_objects(objects);
}

TEST(DocxPageSizes, EachPageKeepsItsOwnPaperInLibreOffice) {
    const fs::path cli = testkit::bin_dir() / "tessivarox-cli";
    // A missing driver fails the test, while missing outside tools only skip it.
    ASSERT_TRUE(fs::exists(cli)) << cli;
    if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/pdfinfo", X_OK) != 0)
        GTEST_SKIP() << "LibreOffice or pdfinfo missing";
    const testkit::TempDir folder("docx_papers");
    const fs::path pdf = folder.path() / "papers.pdf", docx = folder.path() / "papers.docx";
    ASSERT_TRUE(testkit::write_file(pdf, mixed_paper_pdf()));
    const testkit::CommandResult converted =
        testkit::run("timeout 120 " + testkit::quote(cli.string()) + " " + testkit::quote(pdf.string()) +
                         " " + testkit::quote(docx.string()) + " --format docx",
                     true);
    ASSERT_EQ(converted.status, 0) << converted.output;
    const fs::path out = folder.path() / "out";
    // A profile inside the temporary folder keeps this run apart from the user's own LibreOffice
    // profile.
    const testkit::CommandResult office =
        testkit::run("timeout 180 soffice -env:UserInstallation=file://" +
                         (folder.path() / "profile").string() + " --headless --convert-to pdf --outdir " +
                         testkit::quote(out.string()) + " " + testkit::quote(docx.string()),
                     true);
    ASSERT_EQ(office.status, 0) << office.output;
    // With a page range pdfinfo prints a size line for every page in it.
    const testkit::CommandResult info =
        testkit::run("pdfinfo -f 1 -l 99 " + testkit::quote((out / "papers.pdf").string()), true);
    ASSERT_EQ(info.status, 0) << info.output;
    std::vector<std::pair<double, double>> pages;
    std::istringstream lines(info.output);
    std::string line;
    while (std::getline(lines, line)) {
        int n = 0;
        double w = 0, h = 0;
        // Other lines, such as the rotation, match fewer than three fields and are passed over.
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &n, &w, &h) == 3) pages.emplace_back(w, h);
    }
    // This must hold before the loop, which indexes kPapers by the count of pages found.
    ASSERT_EQ(pages.size(), kPapers.size()) << info.output;
    for (size_t i = 0; i < pages.size(); i++) {
        // One point allows for rounding between units; a page turned on its side would be 180
        // points off.
        EXPECT_NEAR(pages[i].first, kPapers[i].first, 1.0) << "page " << i + 1;
        EXPECT_NEAR(pages[i].second, kPapers[i].second, 1.0) << "page " << i + 1;
    }
}

}  // namespace
