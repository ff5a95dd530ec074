// The sample and real corpora through the command-line driver to
// presentations, beside the package writer's presentations of the same
// files, checked by outside readers (check_ppt.py): olefile reads the
// compound file, its summary streams and the records the "Current User"
// stream leads to; LibreOffice renders both kinds, one page per source page,
// and the presentation's pages hold the source pages' words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kNotADocument = "error 65541";

TEST(PptCorpus, PagesBecomeSlidesThatReadersRead) {
    const fs::path cli = testkit::bin_dir() / "tessivarox-cli";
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

    const testkit::TempDir folder("ppt_corpus");
    std::string jobs;
    for (const fs::path& pdf : pdfs) {
        if (pdf.filename().string().find("password") != std::string::npos) continue;
        std::string outputs;
        bool presentation = false;
        for (const char* kind : {"ppt", "pptx"}) {
            const fs::path out = folder / (pdf.stem().string() + "." + kind);
            const std::string command = testkit::quote(cli.string()) + " " + testkit::quote(pdf.string()) +
                                        " " + testkit::quote(out.string()) + " --format " + kind;
            const testkit::CommandResult converted = testkit::run("timeout 120 " + command, true);
            if (converted.status != 0 && converted.output.find(kNotADocument) != std::string::npos) break;
            EXPECT_EQ(converted.status, 0) << pdf.filename() << " " << kind << ": " << converted.output;
            if (converted.status != 0 || !fs::exists(out)) continue;
            outputs += (outputs.empty() ? "" : ",") + out.string();
            if (std::string(kind) == "ppt") presentation = true;
        }
        // The presentation first, the package beside it.
        if (presentation) jobs += " " + testkit::quote(pdf.string() + "=" + outputs);
    }
    ASSERT_FALSE(jobs.empty());
    const testkit::CommandResult checked =
        testkit::run("/usr/bin/python3 " + testkit::quote(TVPPT_CHECKER) + " " +
                         testkit::quote(folder.path().string()) + jobs,
                     true);
    EXPECT_EQ(checked.status, 0) << checked.output;
    std::printf("%s", checked.output.c_str());
}

}  // namespace
