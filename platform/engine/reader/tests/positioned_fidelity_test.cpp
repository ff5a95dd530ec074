// Retain layout through the DOCX writer: the text boxes stand where the
// source's blocks stand, so the rendered pages keep the source's pages,
// words and ink; the document opens in Debian's python-docx as well.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "testkit/command.h"
#include "testkit/files.h"

namespace {

using figures = testkit::FidelityFigures;

TEST(PositionedFidelity, TextBoxesKeepPagesWordsAndInk) {
    if (!testkit::run("command -v soffice && command -v pdftotext && command -v pdftoppm && "
                      "/usr/bin/python3 -c 'import numpy, PIL, docx'")
             .ok())
        GTEST_SKIP() << "needs LibreOffice, poppler-utils, python3-numpy, python3-pil and python3-docx";
    // The least each file reaches today (the row name is cut to 32 letters).
    struct expected {
        const char* path;
        const char* row;
        double recall, ink;
    };
    const expected files[] = {
        {"samples/026-latex-multicolumn_multicolumn.pdf", "026-latex-multicolumn_multicolum", 0.98, 0.93},
        {"tables/eu-001.pdf", "eu-001", 0.99, 0.83},
        {"real/bug1883609.pdf", "bug1883609", 0.99, 0.87},
        {"samples/003-pdflatex-image_pdflatex-image.pdf", "003-pdflatex-image_pdflatex-imag", 0.99, 0.82},
    };
    testkit::TempDir out("positioned-fidelity");
    const std::string cli = testkit::quote((testkit::bin_dir() / "tessivarox-cli").string());
    std::string command =
        testkit::fidelity_command(out.path().string()) + " -c " +
        // The tool splits the converter at spaces: the path goes in bare.
        testkit::quote((testkit::bin_dir() / "tessivarox-cli").string() + " --retain-layout");
    for (const expected& e : files) command += " " + testkit::quote(testkit::corpus(e.path).string());
    testkit::CommandResult r = testkit::run(command, true);
    ASSERT_TRUE(r.ok()) << r.output;
    std::map<std::string, figures> rows = testkit::parse_fidelity_report(r.output);
    for (const expected& e : files) {
        auto it = rows.find(e.row);
        ASSERT_NE(it, rows.end()) << e.row << "\n" << r.output;
        const figures& f = it->second;
        EXPECT_EQ(f.output_pages, f.source_pages) << e.row;
        EXPECT_GE(f.recall, e.recall) << e.row;
        EXPECT_GE(f.ink, e.ink) << e.row;
    }

    // Text boxes, chained where the columns' text runs on, in a document
    // python-docx reads.
    const std::string docx = (out / "columns.docx").string();
    ASSERT_TRUE(testkit::run(cli + " --retain-layout " +
                             testkit::quote(testkit::corpus(files[0].path).string()) + " " +
                             testkit::quote(docx))
                    .ok());
    testkit::CommandResult check = testkit::run(
        "/usr/bin/python3 -c \"import docx, sys, zipfile; docx.Document(sys.argv[1]); "
        "x = zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode(); "
        "print(x.count('<w:txbxContent'), x.count('mso-next-textbox'))\" " +
            testkit::quote(docx),
        true);
    ASSERT_TRUE(check.ok()) << check.output;
    int boxes = 0, chained = 0;
    std::istringstream(check.output) >> boxes >> chained;
    EXPECT_GT(boxes, 40) << check.output;
    EXPECT_GT(chained, 0) << check.output;
}

}  // namespace
