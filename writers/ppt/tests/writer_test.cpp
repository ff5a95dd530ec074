// The presentation binary writer from a delivered document to the compound
// file in the output fork, read back by olefile and catppt: one slide per
// page with its text, a transition's slide-show information, the summary
// streams; a missing resource and every failed allocation leave the output
// as it was and no host block behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "builder/cofif_builder.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "ppt/PowerPointFilter.h"
#include "testkit/testkit.h"

namespace {

class PptWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        output_ = (folder_.path() / "out.ppt").string();
        ASSERT_TRUE(testkit::make_output(output_, "old", &outputRef_));
        font_ = builder_.add_font("Times", 20);
        builder_.set_page_size(612, 792);
        builder_.set_margins(36, 54, 36, 54);
    }

    long Write(long failAfter = -1) {
        const testkit::WriterCall call{.output = &outputRef_,
                                       .open_fork = true,
                                       .resources = TVPPT_TEST_RESOURCES,
                                       .fail_after = failAfter};
        return testkit::call_writer(builder_, call, ppt_write_filter);
    }

    std::string Python(const std::string& code) {
        const testkit::CommandResult r = testkit::python(code, {output_});
        EXPECT_TRUE(r.ok()) << r.output;
        return r.output;
    }

    testkit::HostScope host_;
    cofif_build::CofifBuilder builder_{testkit::host::callback};
    testkit::TempDir folder_{"ppt_writer"};
    std::string output_;
    FSRef outputRef_{};
    int font_ = 0;
};

TEST_F(PptWriter, PagesBecomeSlidesThatReadersRead) {
    builder_.add_page().add_paragraph().add_text("First page text", cofif_build::RunStyle{font_, 12});
    builder_.add_page().add_paragraph().add_text("Second page", cofif_build::RunStyle{font_, 12});
    cofif_transition_info info{4, 0, 0, 0, 3.5f, 0};
    builder_.add_page_transition(2, info);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(Python("import olefile,sys\n"
                     "o=olefile.OleFileIO(sys.argv[1])\n"
                     "print(sorted('/'.join(e) for e in o.listdir()))\n"
                     "m=o.get_metadata(); print(m.codepage & 0xFFFF, m.company.decode())\n"
                     "d=o.openstream('PowerPoint Document').read()\n"
                     "print(d.count(b'\\xf9\\x03\\x10\\x00\\x00\\x00'))\n"),
              "['\\x05DocumentSummaryInformation', '\\x05SummaryInformation', 'Current User', "
              "'PowerPoint Document']\n65001 Vorlanex Corporation\n1\n");
    const std::string text = testkit::run("catppt -d utf-8 " + testkit::quote(output_)).output;
    EXPECT_NE(text.find("First page text"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;
}

TEST_F(PptWriter, MissingResourcesWriteNothing) {
    builder_.add_page().add_paragraph().add_text("x", cofif_build::RunStyle{font_, 12});
    testkit::host::refuse(132, -192);  // the resource fetch: the writer's resources are missing
    EXPECT_NE(Write(), 0);
    EXPECT_EQ(testkit::read_file(output_), "old");
}

TEST_F(PptWriter, FailedAllocationsAnywhereWriteNothing) {
    builder_.add_page().add_paragraph().add_text("Text & more", cofif_build::RunStyle{font_, 12});
    builder_.add_page().add_paragraph().add_text("page two", cofif_build::RunStyle{font_, 10});
    long n = 0;
    for (;; n += n < 64 ? 1 : n / 16) {
        const long result = Write(n);
        if (result == 0) break;
        EXPECT_EQ(result, testkit::kAllocationRefused) << "after " << n;
        EXPECT_EQ(testkit::read_file(output_), "old") << "after " << n;
    }
    EXPECT_GT(n, 10);
    EXPECT_EQ(testkit::read_file(output_).substr(0, 4), "\xD0\xCF\x11\xE0");
}

}  // namespace
