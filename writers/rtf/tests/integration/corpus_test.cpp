// Every PDF of the corpus's samples, tables and real documents through the
// command-line driver to RTF, checked by our own syntax check, unrtf and
// LibreOffice, whose text of each file must hold the PDF's words.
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

TEST(RtfCorpus, EveryPdfConvertsToAReadableRtfFile) {
    const fs::path bin = testkit::bin_dir(), source = testkit::source_root();
    const fs::path cli = bin / "tessivarox-cli";
    ASSERT_TRUE(fs::exists(cli)) << cli;
    if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/pdftotext", X_OK) != 0 ||
        access("/usr/bin/unrtf", X_OK) != 0)
        GTEST_SKIP() << "LibreOffice, pdftotext or unrtf missing";

    std::vector<fs::path> pdfs;
    for (const char* set : {"samples", "tables", "real"}) {
        const fs::path folder = testkit::corpus(set);
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
    }
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("rtf_corpus");
    std::string pairs;
    for (const fs::path& pdf : pdfs) {
        const fs::path out =
            folder / (pdf.parent_path().filename().string() + "-" + pdf.stem().string() + ".rtf");
        std::string command = testkit::quote(cli.string()) + " " + testkit::quote(pdf.string()) + " " +
                              testkit::quote(out.string()) + " --format rtf";
        if (pdf.filename().string().find("password") != std::string::npos)
            command += " --password openpassword";
        const testkit::CommandResult converted = testkit::run("timeout 120 " + command, true);
        // A file of the corpus that is no PDF at all is refused by the reader.
        if (converted.output.find("error 65541") != std::string::npos) continue;
        EXPECT_EQ(converted.status, 0) << pdf.filename() << ": " << converted.output;
        if (converted.status == 0 && fs::exists(out))
            pairs += " " + testkit::quote(pdf.string() + "=" + out.string());
    }
    ASSERT_FALSE(pairs.empty());

    const testkit::CommandResult checked =
        testkit::run("/usr/bin/python3 " +
                         testkit::quote((source / "writers/rtf/tests/integration/check_rtf.py").string()) +
                         " " + testkit::quote((source / "tools" / "word_recall.py").string()) + " " +
                         testkit::quote(folder.path().string()) + pairs,
                     true);
    std::istringstream lines(checked.output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::printf("%s", checked.output.c_str());
}

}  // namespace
