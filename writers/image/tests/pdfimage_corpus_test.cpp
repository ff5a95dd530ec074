// The corpus through the command-line driver to page images: every sample
// gives one file per page that ImageMagick reads as PNG at the rendering's
// size; one document goes to every kind of the list; the driver's flags
// reach the writer; Ctrl-C stops a page being drawn; rendered pages match
// pdftoppm's rendering of the same page at the same resolution, as PNG and
// as JPEG.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hostile_pdf.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// Mean absolute difference from pdftoppm's page, as a share of full scale.
constexpr double kMeanDifference = 0.03;
const char* const kFourPages = "004-pdflatex-4-pages_pdflatex-4-pages.pdf";

std::vector<fs::path> samples() {
    std::vector<fs::path> out;
    const fs::path dir = testkit::corpus("samples");
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".pdf") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

int pdf_pages(const fs::path& pdf) {
    auto r =
        testkit::run("pdfinfo " + testkit::quote(pdf.string()) + " 2>/dev/null | awk '/^Pages:/{print $2}'");
    return r.ok() && !r.output.empty() ? std::stoi(r.output) : -1;
}

testkit::CommandResult convert(const fs::path& pdf, const fs::path& out, const std::string& extra = "") {
    return testkit::run(testkit::quote((testkit::bin_dir() / "tessivarox-cli").string()) + " " +
                            testkit::quote(pdf.string()) + " " + testkit::quote(out.string()) + " " + extra,
                        true);
}

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PageImageCorpus, EverySampleGivesOnePngPerPage) {
    const auto pdfs = samples();
    if (pdfs.empty()) GTEST_SKIP() << "no corpus";
    for (const fs::path& pdf : pdfs) {
        SCOPED_TRACE(pdf.filename().string());
        if (pdf.filename().string().find("password") != std::string::npos) continue;
        int pages = pdf_pages(pdf);
        if (pages <= 0) continue;
        testkit::TempDir dir("pdfimage-corpus");
        auto r = convert(pdf, dir / "out.png");
        ASSERT_TRUE(r.ok()) << r.output;
        const auto files = files_in(dir.path());
        EXPECT_EQ(int(files.size()), pages);
        EXPECT_EQ(std::count(files.begin(), files.end(), "out.png"), 0)
            << "the destination only names the folder";
        for (const std::string& f : files) {
            auto id = testkit::run("identify -format '%m\\n' " + testkit::quote((dir / f).string()));
            EXPECT_EQ(id.output, "PNG\n") << f;
        }
    }
}

TEST(PageImageCorpus, EveryKindOfTheListReadsBackAsItself) {
    const fs::path pdf = testkit::corpus(std::string("samples/") + kFourPages);
    if (!fs::exists(pdf)) GTEST_SKIP() << "no corpus";
    struct Kind {
        const char* ext;
        const char* format;
        int dpi;  // the resolution the file records; 0 for kinds that record none
    };
    const Kind kinds[] = {{"bmp", "BMP3", 150}, {"jpg", "JPEG", 150}, {"jp2", "JP2", 0},
                          {"psd", "PSD", 150},  {"gif", "GIF", 0},    {"png", "PNG", 150},
                          {"tif", "TIFF", 150}, {"exr", "EXR", 0}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.ext);
        testkit::TempDir dir("pdfimage-kinds");
        auto r = convert(pdf, dir / (std::string("out.") + k.ext), "--pages 2-3");
        ASSERT_TRUE(r.ok()) << r.output;
        const std::string name = std::string("Page 2.") + k.ext;
        ASSERT_EQ(files_in(dir.path()), (std::vector<std::string>{name, std::string("Page 3.") + k.ext}));
        auto id =
            testkit::run("identify -units PixelsPerInch -format '%m %w %h %[fx:round(resolution.x)]\\n' " +
                         testkit::quote((dir / name).string()) + " 2>/dev/null | head -1");
        EXPECT_EQ(id.output.substr(0, id.output.find(' ')), k.format) << id.output;
        // An A4 page at 150 dots per inch.
        EXPECT_NE(id.output.find(" 1241 1754 " + std::to_string(k.dpi) + "\n"), std::string::npos)
            << id.output;
    }
}

TEST(PageImageCorpus, DriverFlagsReachTheWriter) {
    const fs::path four = testkit::corpus(std::string("samples/") + kFourPages);
    const fs::path pictures = testkit::corpus("samples/007-imagemagick-images_imagemagick-images.pdf");
    if (!fs::exists(four) || !fs::exists(pictures)) GTEST_SKIP() << "no corpus";
    struct Case {
        fs::path pdf;
        const char* out;
        const char* flags;
        const char* file;    // one of the files made
        size_t files;        // how many
        const char* expect;  // identify's "format width height dpi quality"
    } cases[] = {
        // A page at 72 dots per inch, quality 40.
        {four, "out.jpg", "--pages 1-1 --resolution 72 --quality 40", "Page 1.jpg", 1, "JPEG 596 842 72 40"},
        // Each picture rather than each page: six pictures of 16 by 16 at 300
        // dots per inch, one a page (a PNG's quality is its compression, 92).
        {pictures, "out.png", "--images-only", "Page 4 - 1.png", 6, "PNG 16 16 300 92"},
        // Shrunk to the resolution asked for.
        {pictures, "out.png", "--images-only --resolution 36", "Page 1 - 1.png", 6, "PNG 2 2 36 92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        testkit::TempDir dir("pdfimage-flags");
        auto r = convert(c.pdf, dir / c.out, c.flags);
        ASSERT_TRUE(r.ok()) << r.output;
        EXPECT_EQ(files_in(dir.path()).size(), c.files);
        auto id =
            testkit::run("identify -units PixelsPerInch -format '%m %w %h %[fx:round(resolution.x)] %Q\\n' " +
                         testkit::quote((dir / c.file).string()) + " 2>/dev/null | head -1");
        EXPECT_EQ(id.output, std::string(c.expect) + "\n");
    }
    auto bad = convert(four, "/tmp/never.png", "--resolution 9000");
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.output.find("bad resolution"), std::string::npos) << bad.output;
}

TEST(PageImageCorpus, InterruptedWhileAPageIsDrawnTheRunEndsWithinASecond) {
    testkit::TempDir dir("pdfimage-slow");
    const fs::path pdf = dir / "slow.pdf";
    testkit::write_file(pdf, hostile::slow_page(1000));
    ASSERT_TRUE(fs::create_directory(dir / "out"));
    const std::string cli = (testkit::bin_dir() / "tessivarox-cli").string(),
                      out = (dir / "out" / "out.png").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(cli.c_str(), cli.c_str(), pdf.c_str(), out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The read only opens the document: by now the page is being drawn.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    int st = 0;
    while (waitpid(pid, &st, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    if (took >= 5) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    EXPECT_LT(took, 1.0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
    EXPECT_TRUE(files_in(dir / "out").empty()) << "nothing is left behind";
}

TEST(PageImageCorpus, PagesMatchPdftoppm) {
    if (!testkit::run("command -v pdftoppm").ok()) GTEST_SKIP() << "no pdftoppm";
    const char* const files[] = {
        kFourPages, "003-pdflatex-image_pdflatex-image.pdf", "019-grayscale-image_grayscale-image.pdf",
        "026-latex-multicolumn_multicolumn.pdf", "011-google-doc-document_google-doc-document.pdf"};
    for (const char* f : files) {
        SCOPED_TRACE(f);
        const fs::path pdf = testkit::corpus(std::string("samples/") + f);
        if (!fs::exists(pdf)) continue;
        testkit::TempDir dir("pdfimage-ppm");
        // PNG pages, and JPEG pages against pdftoppm's JPEG of the page.
        for (const char* kind : {"png", "jpg"}) {
            SCOPED_TRACE(kind);
            const std::string ext = kind;
            fs::create_directories(dir / ext);
            auto r = convert(pdf, dir / ext / ("out." + ext), "--pages 1-1");
            ASSERT_TRUE(r.ok()) << r.output;
            ASSERT_TRUE(testkit::run("pdftoppm -r 150 " + std::string(ext == "png" ? "-png" : "-jpeg") +
                                     " -f 1 -l 1 -singlefile " + testkit::quote(pdf.string()) + " " +
                                     testkit::quote((dir / "ref").string()))
                            .ok());
            auto cmp = testkit::run("compare -metric MAE " +
                                        testkit::quote((dir / ext / ("Page 1." + ext)).string()) + " " +
                                        testkit::quote((dir / ("ref." + ext)).string()) + " null: 2>&1",
                                    true);
            // "1234.5 (0.0188)": the share is in brackets.
            size_t open = cmp.output.find('(');
            ASSERT_NE(open, std::string::npos) << cmp.output;
            EXPECT_LT(std::stod(cmp.output.substr(open + 1)), kMeanDifference) << cmp.output;
        }
    }
}

}  // namespace
