// Made-up PDFs through the driver to a word-processing package, laid out by
// LibreOffice: each page on the paper of its source page, with no page added
// or lost; the even and odd pages' running heads on their own pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

const std::vector<std::pair<int, int>> kPapers = {{612, 792}, {792, 612}, {420, 595}, {420, 595}, {612, 792}};

std::string mixed_paper_pdf() {
    std::vector<std::string> objects = {"", "<</Type/Catalog/Pages 2 0 R>>", "",
                                        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"};
    std::string kids;
    for (size_t i = 0; i < kPapers.size(); i++) {
        const int w = kPapers[i].first, h = kPapers[i].second;
        std::string body = "BT /F1 14 Tf 72 " + std::to_string(h - 72) + " Td (Heading of page " +
                           std::to_string(i + 1) + ") Tj ET\n";
        for (int k = 0; k < 3; k++)
            body += "BT /F1 11 Tf 72 " + std::to_string(h - 110 - 16 * k) + " Td (Line " +
                    std::to_string(k + 1) + " of this page.) Tj ET\n";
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

// The PDF through the driver to a package and through LibreOffice to a PDF
// again; the path of that PDF, or empty (with a failure) when a step fails.
fs::path through_office(const testkit::TempDir& folder, const std::string& bytes) {
    const fs::path cli = testkit::bin_dir() / "tessivarox-cli";
    const fs::path pdf = folder.path() / "source.pdf", docx = folder.path() / "source.docx";
    const fs::path out = folder.path() / "out";
    if (!testkit::write_file(pdf, bytes)) {
        ADD_FAILURE() << pdf;
        return {};
    }
    const testkit::CommandResult converted =
        testkit::run("timeout 120 " + testkit::quote(cli.string()) + " " + testkit::quote(pdf.string()) +
                         " " + testkit::quote(docx.string()) + " --format docx",
                     true);
    if (converted.status != 0) {
        ADD_FAILURE() << converted.output;
        return {};
    }
    const testkit::CommandResult office =
        testkit::run("timeout -k 10 180 soffice -env:UserInstallation=file://" +
                         (folder.path() / "profile").string() + " --headless --convert-to pdf --outdir " +
                         testkit::quote(out.string()) + " " + testkit::quote(docx.string()),
                     true);
    if (office.status != 0 || !fs::exists(out / "source.pdf")) {
        ADD_FAILURE() << office.output;
        return {};
    }
    return out / "source.pdf";
}

bool office_present() {
    return access("/usr/bin/soffice", X_OK) == 0 && access("/usr/bin/pdfinfo", X_OK) == 0 &&
           access("/usr/bin/pdftotext", X_OK) == 0;
}

TEST(DocxPageSetup, EachPageKeepsItsOwnPaperInLibreOffice) {
    if (!office_present()) GTEST_SKIP() << "LibreOffice or poppler missing";
    const testkit::TempDir folder("docx_papers");
    const fs::path laid = through_office(folder, mixed_paper_pdf());
    ASSERT_FALSE(laid.empty());
    const testkit::CommandResult info =
        testkit::run("pdfinfo -f 1 -l 99 " + testkit::quote(laid.string()), true);
    ASSERT_EQ(info.status, 0) << info.output;
    std::vector<std::pair<double, double>> pages;
    std::istringstream lines(info.output);
    std::string line;
    while (std::getline(lines, line)) {
        int n = 0;
        double w = 0, h = 0;
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &n, &w, &h) == 3) pages.emplace_back(w, h);
    }
    ASSERT_EQ(pages.size(), kPapers.size()) << info.output;
    for (size_t i = 0; i < pages.size(); i++) {
        EXPECT_NEAR(pages[i].first, kPapers[i].first, 1.0) << "page " << i + 1;
        EXPECT_NEAR(pages[i].second, kPapers[i].second, 1.0) << "page " << i + 1;
    }
}

}  // namespace

namespace {

// A journal's pages: a title page without heads, then the journal's name
// on the even pages and the authors on the odd ones; a footer on all.
std::string sided_heads_pdf() {
    std::vector<std::string> objects = {"", "<</Type/Catalog/Pages 2 0 R>>", "",
                                        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"};
    std::string kids;
    for (int page = 1; page <= 6; page++) {
        std::string body;
        if (page > 1)
            body += std::string("BT /F1 9 Tf 72 760 Td (") +
                    (page % 2 == 0 ? "Journal of Examples" : "Smith and Jones") + ") Tj ET\n";
        for (int k = 0; k < 4; k++)
            body += "BT /F1 11 Tf 72 " + std::to_string(680 - 16 * k) + " Td (Body line " +
                    std::to_string(k + 1) + " of page " + std::to_string(page) + ".) Tj ET\n";
        body += "BT /F1 9 Tf 280 40 Td (Example Press) Tj ET\n";
        objects.push_back(testkit::pdf_stream("", body));
        objects.push_back(
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents " +
            std::to_string(objects.size() - 1) + " 0 R>>");
        kids += std::to_string(objects.size() - 1) + " 0 R ";
    }
    objects[2] = "<</Type/Pages/Kids[" + kids + "]/Count 6>>";
    return testkit::pdf_from_objects(objects);
}

TEST(DocxPageSetup, EvenAndOddPagesShowTheirOwnHeads) {
    if (!office_present()) GTEST_SKIP() << "LibreOffice or poppler missing";
    const testkit::TempDir folder("docx_sides");
    const fs::path laid = through_office(folder, sided_heads_pdf());
    ASSERT_FALSE(laid.empty());
    for (int page = 1; page <= 6; page++) {
        const testkit::CommandResult text =
            testkit::run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                             testkit::quote(laid.string()) + " -",
                         true);
        ASSERT_EQ(text.status, 0) << text.output;
        const std::string& t = text.output;
        EXPECT_NE(t.find("of page " + std::to_string(page) + "."), std::string::npos) << page << ": " << t;
        EXPECT_NE(t.find("Example Press"), std::string::npos) << page << ": " << t;
        EXPECT_EQ(t.find("Journal of Examples") != std::string::npos, page > 1 && page % 2 == 0)
            << page << ": " << t;
        EXPECT_EQ(t.find("Smith and Jones") != std::string::npos, page > 1 && page % 2 == 1)
            << page << ": " << t;
    }
}

}  // namespace

namespace {

// A report whose running head stands 20 points under the page's top edge
// (its 9-point line's top; its baseline 27 under it) and whose folio
// stands 60 points over the bottom edge (its baseline; its line's foot 2
// under it), both nearer the edge and further from it than the writers'
// own half inch.
std::string near_and_far_heads_pdf() {
    std::vector<std::string> objects = {"", "<</Type/Catalog/Pages 2 0 R>>", "",
                                        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"};
    std::string kids;
    for (int page = 1; page <= 3; page++) {
        std::string body = "BT /F1 9 Tf 72 765 Td (Annual Report of the Society) Tj ET\n";
        for (int k = 0; k < 20; k++)
            body += "BT /F1 11 Tf 72 " + std::to_string(700 - 16 * k) + " Td (Body line " +
                    std::to_string(k + 1) + " of page " + std::to_string(page) + ".) Tj ET\n";
        body += "BT /F1 9 Tf 300 62 Td (" + std::to_string(page) + ") Tj ET\n";
        objects.push_back(testkit::pdf_stream("", body));
        objects.push_back(
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents " +
            std::to_string(objects.size() - 1) + " 0 R>>");
        kids += std::to_string(objects.size() - 1) + " 0 R ";
    }
    objects[2] = "<</Type/Pages/Kids[" + kids + "]/Count 3>>";
    return testkit::pdf_from_objects(objects);
}

// The number after the first `key` in `text`, or -1.
long number_after(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + key.size());
}

// The body part of a DOCX package.
std::string document_xml(const fs::path& docx) {
    return testkit::run("unzip -p " + testkit::quote(docx.string()) + " word/document.xml", true).output;
}

// The 16-bit operand of the first section property `opcode` in a binary
// word-processing file, or -1.
long operand_of(const std::string& bytes, uint16_t opcode) {
    const std::string code{char(opcode & 0xFF), char(opcode >> 8)};
    const size_t at = bytes.find(code);
    if (at == std::string::npos || at + 4 > bytes.size()) return -1;
    return static_cast<unsigned char>(bytes[at + 2]) | static_cast<unsigned char>(bytes[at + 3]) << 8;
}

// Each writer sets the header and the footer at the source's distances
// from the page's edges (twips), not at its own.
TEST(DocxPageSetup, RunningHeadsKeepTheirDistanceFromTheEdge) {
    const testkit::TempDir folder("running_distances");
    const fs::path pdf = folder.path() / "source.pdf";
    ASSERT_TRUE(testkit::write_file(pdf, near_and_far_heads_pdf()));
    const struct {
        const char* format;
        long (*header)(const fs::path&);
        long (*footer)(const fs::path&);
    } cases[] = {
        {"docx", [](const fs::path& p) { return number_after(document_xml(p), "w:header=\""); },
         [](const fs::path& p) { return number_after(document_xml(p), "w:footer=\""); }},
        {"rtf", [](const fs::path& p) { return number_after(testkit::read_file(p), "\\headery"); },
         [](const fs::path& p) { return number_after(testkit::read_file(p), "\\footery"); }},
        {"doc", [](const fs::path& p) { return operand_of(testkit::read_file(p), 0xB017); },
         [](const fs::path& p) { return operand_of(testkit::read_file(p), 0xB018); }},
    };
    const fs::path cli = testkit::bin_dir() / "tessivarox-cli";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const fs::path out = folder.path() / (std::string("out.") + c.format);
        const testkit::CommandResult converted =
            testkit::run("timeout 120 " + testkit::quote(cli.string()) + " " + testkit::quote(pdf.string()) +
                             " " + testkit::quote(out.string()) + " --format " + c.format,
                         true);
        ASSERT_EQ(converted.status, 0) << converted.output;
        EXPECT_NEAR(c.header(out), 20 * 20, 60);
        EXPECT_NEAR(c.footer(out), 58 * 20, 60);
    }
}

}  // namespace
