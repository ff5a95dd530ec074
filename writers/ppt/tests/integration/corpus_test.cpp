// The sample and real corpora through the command-line driver to
// presentations (a test per corpus folder, so that each ends within its
// time), beside the package writer's presentations of the same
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

class PptCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(PptCorpus, PagesBecomeSlidesThatReadersRead) {
    ASSERT_TRUE(fs::exists(testkit::cli_path())) << testkit::cli_path();
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";

    const std::vector<fs::path> pdfs = testkit::corpus_pdfs({GetParam()});
    ASSERT_FALSE(pdfs.empty());

    const testkit::TempDir folder("ppt_corpus");
    std::vector<std::string> args = {folder.path().string()};
    for (const fs::path& pdf : pdfs) {
        if (pdf.filename().string().find("password") != std::string::npos) continue;
        std::string outputs;
        bool presentation = false;
        for (const char* kind : {"ppt", "pptx"}) {
            const fs::path out = folder / (pdf.stem().string() + "." + kind);
            const testkit::CommandResult converted = testkit::convert_with_cli(pdf, out, kind);
            if (testkit::refused_as_not_a_document(converted)) break;
            EXPECT_EQ(converted.status, 0) << pdf.filename() << " " << kind << ": " << converted.output;
            if (converted.status != 0 || !fs::exists(out)) continue;
            outputs += (outputs.empty() ? "" : ",") + out.string();
            if (std::string(kind) == "ppt") presentation = true;
        }
        // The presentation first, the package beside it.
        if (presentation) args.push_back(pdf.string() + "=" + outputs);
    }
    ASSERT_GT(args.size(), 1u);
    testkit::run_checker(TVPPT_CHECKER, args);
}

INSTANTIATE_TEST_SUITE_P(Corpus, PptCorpus, ::testing::Values("samples", "real"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
