// The sample and real PDFs through the command-line driver to
// presentations, checked by outside readers: Python's zipfile and
// ElementTree, xmllint against the PresentationML and DrawingML schemas,
// and LibreOffice Impress converting each presentation to PDF, whose pages
// must hold their source pages' words.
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

TEST(PptxCorpus, SamplesAndRealPdfsConvertToReadablePresentations) {
    const fs::path shared = testkit::shared_dir(), bin = testkit::bin_dir(), source = testkit::source_root();
    const fs::path cli = bin / "tessivarox-cli";
    ASSERT_TRUE(fs::exists(cli)) << cli;
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";

    std::vector<fs::path> pdfs;
    for (const char* set : {"samples", "real"}) {
        const fs::path folder = testkit::corpus(set);
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
    }
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("pptx_corpus");
    const fs::path& work = folder.path();
    std::string pairs;
    for (const fs::path& pdf : pdfs) {
        const fs::path out = work / (pdf.stem().string() + ".pptx");
        std::string command = testkit::quote(cli.string()) + " " + testkit::quote(pdf.string()) + " " +
                              testkit::quote(out.string()) + " --format pptx";
        if (pdf.filename().string().find("password") != std::string::npos)
            command += " --password openpassword";
        const testkit::CommandResult converted = testkit::run("timeout 120 " + command, true);
        // A file the reader does not take is the reader's answer, not the
        // writer's.
        if (converted.status != 0 && converted.output.find(kNotADocument) != std::string::npos) continue;
        EXPECT_EQ(converted.status, 0) << pdf.filename() << ": " << converted.output;
        const bool made = fs::exists(out) && fs::file_size(out) > 0;
        EXPECT_TRUE(made) << pdf.filename();
        if (converted.status == 0 && made) pairs += " " + testkit::quote(pdf.string() + "=" + out.string());
    }
    ASSERT_FALSE(pairs.empty());

    const testkit::CommandResult checked =
        testkit::run("/usr/bin/python3 " +
                         testkit::quote((source / "writers/pptx/tests/integration/check_pptx.py").string()) +
                         " " + testkit::quote((shared / "schemas" / "ooxml").string()) + " " +
                         testkit::quote(work.string()) + pairs,
                     true);
    std::istringstream lines(checked.output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::printf("%s", checked.output.c_str());
}

}  // namespace
