// Real documents keep their look through the DOCX writer: the fidelity
// tool converts a few corpus files, renders them with LibreOffice and
// scores pages, word recall, reading order and ink placement against the
// source. The figures reached are held here.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "testkit/command.h"
#include "testkit/files.h"

namespace {

using figures = testkit::FidelityFigures;

TEST(Fidelity, RealDocumentsKeepTheirPagesWordsOrderAndInk) {
    if (!testkit::fidelity_tools_present())
        GTEST_SKIP() << "needs LibreOffice, poppler-utils, python3-numpy and python3-pil";
    // The least each file reaches today; pages must stay the source's.
    struct expected {
        const char* file;
        double recall, order, ink;
    };
    const expected files[] = {
        {"bug886717", 0.99, 0.99, 0.95},       // a contents page: leader dots to the numbers
        {"bug1883609", 0.99, 0.94, 0.88},      // a one-page letter
        {"bug1473809", 0.99, 0.99, 0.95},      // a short page
        {"bug1019475_1", 0.99, 0.99, 0.97},    // a page of text under a title
        {"bug2013793", 0.96, 0.96, 0.95},      // a form-like page
        {"calrgb", 0.99, 0.98, 0.95},          // seventeen pages of labelled colour grids
        {"standard_fonts", 0.98, 0.98, 0.90},  // fourteen pages of tables
        // A form of question blocks over drawn rules, set in a face this
        // system lacks: each block at its height, lines broken where the
        // page breaks them, the rules beside their text.
        {"issue9972-1", 0.99, 0.99, 0.95},
        {"bug1868759", 0.99, 0.94, 0.85},  // text in a frame narrower than its column
        {"issue10640", 0.99, 0.95, 0.95},  // a full page ending in its page number
        {"issue6132", 0.98, 0.94, 0.93},   // a paper's page in TeX's faces, condensed code lines
        // A one-page form whose notes stand over a button at the page's
        // foot: the notes stay there as text, and the page stays one page.
        {"bug1815476", 0.96, 0.95, 0.75},
        // A grid of formulas across the page's width, their bars drawn as
        // pictures: the last column does not wrap, the bars stay over
        // their letters, and the grid starts at its height.
        {"issue16263", 0.99, 0.99, 0.95},
        // A judgment's head: a title block beside labels stepped down the
        // right side, each at its height, so the body keeps its spacing.
        {"issue11913", 0.99, 0.97, 0.82},
        // A paper's title page: names, affiliations and addresses centred
        // line by line stay the lines the page broke them into.
        {"bug1885505", 0.99, 0.99, 0.95},
        // A manual's pages: headings in a face of their own after list
        // items, and text after a list, stand apart from the items.
        {"file_pdfjs_test", 0.99, 0.99, 0.95},
        // A page of running text with notes in both margins: the notes
        // stand beside the body at their heights, not in its flow.
        {"bug1873345", 0.99, 0.94, 0.88},
        // A TeX paper's page in a substitute of other widths, justified
        // and hyphenated: its paragraphs keep their line counts, and the
        // page number stays on the page.
        {"issue918", 0.95, 0.95, 0.97},
        // A strip of a page with one Bengali label as wide as the strip:
        // the label stays one line, and the strip one page. The source's
        // words as pdftotext reads them keep the vowel signs where they
        // are drawn, before their consonants; the label as written, which
        // its rendering gives back, has them after: three words of its
        // eleven differ, and their letters' ink a little.
        {"bug1108301", 0.63, 0.63, 0.95},
        // A page of Thai exercises with formulas set in pieces (marks over
        // letters, operators and smaller letters off the baseline): each
        // formula stays in its row, and the page stays one page.
        {"issue13211", 0.86, 0.60, 0.72},
        // A scanned form whose words are set over the scans for search,
        // invisible or under them: the scans show as they are, the words
        // stay behind them, and the form keeps its eight pages.
        {"issue12963", 0.99, 0.85, 0.98},
        // An invoice's head: a large title beside labels over values and
        // an address, each column at its own pitch, under a picture: every
        // row kept, the title over the rows it covers, the block at its
        // height.
        {"bigboundingbox", 0.99, 0.88, 0.72},
        // A record of rows that keep the page's heights under a few lines.
        {"issue14117", 0.99, 0.78, 0.85},
        // A tax form whose labels stand in cells spanning many rows: each
        // label by the row it names, the form on its one page.
        {"160F-2019", 0.97, 0.88, 0.89},
    };
    testkit::TempDir out("fidelity");
    std::string command = testkit::fidelity_command(out.path().string()) + " -c " +
                          testkit::quote((testkit::bin_dir() / "tessivarox-cli").string());
    for (const expected& e : files)
        command += " " + testkit::quote(testkit::corpus(std::string("real/") + e.file + ".pdf").string());
    testkit::CommandResult r = testkit::run(command, true);
    ASSERT_TRUE(r.ok()) << r.output;
    std::map<std::string, figures> rows = testkit::parse_fidelity_report(r.output);
    for (const expected& e : files) {
        auto it = rows.find(e.file);
        ASSERT_NE(it, rows.end()) << e.file << "\n" << r.output;
        const figures& f = it->second;
        EXPECT_EQ(f.output_pages, f.source_pages) << e.file;
        EXPECT_GE(f.recall, e.recall) << e.file;
        EXPECT_GE(f.order, e.order) << e.file;
        EXPECT_GE(f.ink, e.ink) << e.file;
    }
}

TEST(Fidelity, MaskedAndClippedPicturesComeOutAsPicturesNotFlatBoxes) {
    if (!testkit::fidelity_tools_present())
        GTEST_SKIP() << "needs LibreOffice, poppler-utils, python3-numpy and python3-pil";
    // Pictures with soft masks (a newsletter's arrows, stars and seals), a
    // clipped photo and stencil-masked drawings: without their masks each
    // came out as one flat black box in the written document.
    const char* files[] = {"pr12564", "issue19971", "issue16263"};
    testkit::TempDir out("fidelity");
    std::string command = testkit::fidelity_command(out.path().string()) + " -p 1 -c " +
                          testkit::quote((testkit::bin_dir() / "tessivarox-cli").string());
    for (const char* f : files)
        command += " " + testkit::quote(testkit::corpus(std::string("real/") + f + ".pdf").string());
    testkit::CommandResult r = testkit::run(command, true);
    ASSERT_TRUE(r.ok()) << r.output;
    int rows = 0;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string name, pages;
        double recall, order, ink;
        int flat = -1;
        if (!(row >> name >> pages >> recall >> order >> ink >> flat) ||
            pages.find("->") == std::string::npos)
            continue;
        rows++;
        EXPECT_EQ(flat, 0) << name << ": pictures of one flat colour";
    }
    EXPECT_EQ(rows, 3) << r.output;
}

}  // namespace
