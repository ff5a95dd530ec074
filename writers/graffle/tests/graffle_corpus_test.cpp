// The corpus through the command-line driver to diagram documents, each
// read by outside readers: plistlib (one sheet per page, every graphic with
// its ID and class, the listed image files beside it), xmllint against the
// property-list structure, unrtf on the RTF strings; the texts keep the
// words pdftotext finds; the driver's separate-layers flag gives each
// sheet its Text and Graphics layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRecall = 0.9;

int pdf_pages(const fs::path& pdf) {
    auto r =
        testkit::run("pdfinfo " + testkit::quote(pdf.string()) + " 2>/dev/null | awk '/^Pages:/{print $2}'");
    return r.ok() && !r.output.empty() ? std::stoi(r.output) : -1;
}

TEST(GraffleCorpus, EverySampleReadsBackWhole) {
    const fs::path dir = testkit::corpus("samples");
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus";
    std::vector<fs::path> pdfs;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
    std::sort(pdfs.begin(), pdfs.end());
    const fs::path here = testkit::source_root() / "writers/graffle/tests";
    for (const fs::path& pdf : pdfs) {
        const std::string name = pdf.filename().string();
        SCOPED_TRACE(name);
        if (name.find("password") != std::string::npos) continue;
        const int pages = pdf_pages(pdf);
        if (pages <= 0) continue;
        testkit::TempDir out("graffle-corpus");
        const fs::path doc = out / "out.graffle";
        auto r = testkit::run(testkit::quote((testkit::bin_dir() / "tessivarox-cli").string()) + " " +
                                  testkit::quote(pdf.string()) + " " + testkit::quote(doc.string()),
                              true);
        ASSERT_TRUE(r.ok()) << r.output;
        const fs::path text = out / "text.txt";
        auto check = testkit::run("/usr/bin/python3 " + testkit::quote((here / "graffle_check.py").string()) +
                                      " " + testkit::quote(doc.string()) + " " + std::to_string(pages) + " " +
                                      testkit::quote(text.string()),
                                  true);
        EXPECT_TRUE(check.ok()) << check.output;
        auto lint = testkit::run(
            "xmllint --nonet --noout --dtdvalid " + testkit::quote((here / "plist-structure.dtd").string()) +
                " " + testkit::quote(doc.string()) + " 2>&1 | grep -E 'validity error|parser error'",
            true);
        EXPECT_TRUE(lint.output.empty()) << lint.output;
        const std::string words = testkit::read_file(text);
        auto recall = testkit::word_recall(pdf, words);
        // pdftotext gives right-to-left words in visual order, the model in
        // logical order: those samples are not measured by words.
        const bool right_to_left = name.find("arabic") != std::string::npos;
        if (recall.measured && recall.words >= 5 && !right_to_left)
            EXPECT_GE(recall.recall, kRecall) << recall.report;
    }
}

TEST(GraffleCorpus, SeparateLayersFromTheDriver) {
    const fs::path pdf = testkit::corpus("samples/024-annotations_annotated_pdf.pdf");
    if (!fs::exists(pdf)) GTEST_SKIP() << "no corpus";
    // Each sheet's layer names, then the layer indices its graphics carry.
    const char* const layers =
        "import plistlib, sys\n"
        "for s in plistlib.load(open(sys.argv[1], 'rb'))['Sheets']:\n"
        "    print(','.join(l['Name'] for l in s['Layers']),"
        " sorted({g.get('Layer', -1) for g in s['GraphicsList']}))\n";
    struct {
        const char* flags;
        const char* expect;
    } cases[] = {{"", "Layer 1 [-1]\n"}, {"--separate-layers", "Text,Graphics [0, 1]\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        testkit::TempDir out("graffle-layers");
        const fs::path doc = out / "out.graffle";
        auto r = testkit::run(testkit::quote((testkit::bin_dir() / "tessivarox-cli").string()) + " " +
                                  testkit::quote(pdf.string()) + " " + testkit::quote(doc.string()) + " " +
                                  c.flags,
                              true);
        ASSERT_TRUE(r.ok()) << r.output;
        auto read = testkit::run("/usr/bin/python3 -c " + testkit::quote(layers) + " " +
                                 testkit::quote(doc.string()));
        EXPECT_EQ(read.output, c.expect);
    }
}

}  // namespace
