// LibreOffice opens a converted table's web page and lays it out as wide as
// the page: its rendering keeps the words of the source whole, where a table
// squeezed to a letter a column breaks them up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

TEST(HtmlInLibreOffice, TableKeepsItsWordsWhole) {
    if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/pdftotext", X_OK) != 0)
        GTEST_SKIP() << "no LibreOffice or pdftotext";
    const fs::path pdf = testkit::corpus("tables") / "us-007.pdf";
    if (!fs::exists(pdf)) GTEST_SKIP() << "no corpus at " << pdf;
    const testkit::TempDir work("html_lo");
    const fs::path page = work / "page.html";
    const testkit::CommandResult converted = testkit::convert_with_cli(pdf, page, "html");
    ASSERT_EQ(converted.status, 0) << converted.output;

    const testkit::CommandResult rendered = testkit::run(
        "cd " + testkit::quote(work.path().string()) +
            " && timeout -k 10 120 /usr/bin/soffice -env:UserInstallation=file://" +
            (work / "profile").string() +
            " --headless --convert-to pdf page.html && pdftotext -q page.pdf page.txt && cat page.txt",
        true);
    ASSERT_EQ(rendered.status, 0) << rendered.output;
    const testkit::WordRecall recall = testkit::word_recall(pdf, rendered.output);
    ASSERT_TRUE(recall.measured) << recall.report;
    // Squeezed columns kept 0.78 of the words; what is left apart is a
    // number or two that LibreOffice wraps in a column of its own width.
    EXPECT_GE(recall.recall, 0.9) << recall.report;
}

}  // namespace
