// Text of each size through both Word binary writers and LibreOffice: every
// run shows at its own size, 10 points (Word's default size) too, which
// LibreOffice took from the Normal style where that style set 12 points.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

// The height of the box pdftotext gives `word` in the PDF at `pdf`, or 0.
double word_height(const fs::path& pdf, const std::string& word) {
    const testkit::CommandResult boxes =
        testkit::run("pdftotext -bbox " + testkit::quote(pdf.string()) + " -", true);
    std::istringstream lines(boxes.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(">" + word + "<") == std::string::npos) continue;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const size_t at = line.find("xMin=");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0,
                        &x1, &y1) == 4)
            return y1 - y0;
    }
    return 0;
}

TEST(DocFontSizes, EachRunShowsAtItsSizeInLibreOffice) {
    if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/pdftotext", X_OK) != 0)
        GTEST_SKIP() << "LibreOffice or poppler missing";
    // A paragraph at 10 points right before a table whose first row is
    // set otherwise (a bold head row): its run ends where the table starts.
    const std::string body =
        "BT /F2 16 Tf 72 700 Td (Heading) Tj ET\n"
        "BT /F1 10 Tf 72 660 Td (Tenpoint body text of the page.) Tj ET\n"
        "0.5 w 72 600 m 372 600 l S 72 580 m 372 580 l S 72 560 m 372 560 l S 72 600 m 72 560 l S "
        "222 600 m 222 560 l S 372 600 m 372 560 l S\n"
        "BT /F2 10 Tf 76 586 Td (Region) Tj ET BT /F2 10 Tf 226 586 Td (Total) Tj ET\n"
        "BT /F1 10 Tf 76 566 Td (North) Tj ET BT /F1 10 Tf 226 566 Td (1,204) Tj ET\n"
        "BT /F1 12 Tf 72 500 Td (Twelvepoint body text of the page.) Tj ET\n";
    const std::string pdf = testkit::pdf_from_objects(
        {"", "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 5 0 R/F2 6 0 R>>>>/Contents "
         "4 0 R>>",
         testkit::pdf_stream("", body), "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
         "<</Type/Font/Subtype/Type1/BaseFont/Helvetica-Bold>>"});
    const testkit::TempDir folder("doc_sizes");
    const fs::path source = folder.path() / "source.pdf";
    ASSERT_TRUE(testkit::write_file(source, pdf));
    for (const char* writer : {"Microsoft Word 97/98-2003/2004", "Microsoft Word 6.0/95"}) {
        SCOPED_TRACE(writer);
        const fs::path doc = folder.path() / "sizes.doc", out = folder.path() / "out";
        const testkit::CommandResult converted =
            testkit::convert_with_cli(source, doc, std::vector<std::string>{"--writer", writer});
        ASSERT_EQ(converted.status, 0) << converted.output;
        const testkit::CommandResult office =
            testkit::run("timeout -k 10 180 soffice -env:UserInstallation=file://" +
                             (folder.path() / "profile").string() + " --headless --convert-to pdf --outdir " +
                             testkit::quote(out.string()) + " " + testkit::quote(doc.string()),
                         true);
        ASSERT_TRUE(fs::exists(out / "sizes.pdf")) << office.output;
        // A word's box is about 1.15 times its size high in this face.
        const double ten = word_height(out / "sizes.pdf", "Tenpoint"),
                     twelve = word_height(out / "sizes.pdf", "Twelvepoint");
        ASSERT_GT(ten, 0);
        ASSERT_GT(twelve, 0);
        EXPECT_NEAR(twelve / ten, 1.2, 0.06);
        fs::remove(out / "sizes.pdf");
    }
}

}  // namespace
