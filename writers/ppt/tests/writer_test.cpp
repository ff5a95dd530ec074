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

long g_refusedSelector = -1;

long Callback(long selector, void* a, void* b) {
    // The resource fetch refused: the writer's resources are missing.
    if (selector == g_refusedSelector) return -192;
    return testkit::host::callback(selector, a, b);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class PptWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        g_refusedSelector = -1;
        output_ = (folder_.path() / "out.ppt").string();
        std::ofstream(output_, std::ios::binary) << "old";
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(output_.c_str()), &outputRef_, nullptr), 0);
        font_ = builder_.add_font("Times", 20);
        builder_.set_page_size(612, 792);
        builder_.set_margins(36, 54, 36, 54);
    }

    long Write(long failAfter = -1) {
        const long start = tvmac_live_block_count();
        long err = 0;
        char** cofif = builder_.build(&err);
        EXPECT_NE(cofif, nullptr) << err;
        if (cofif == nullptr) return err;
        uint8_t options[236] = {};
        FSIORefNum fork = 0;
        EXPECT_EQ(FSOpenFork(&outputRef_, 0, nullptr, fsRdWrPerm, &fork), 0);
        filter_api_interface_io_rec filter{};
        filter.callback = Callback;
        filter.output_ref = &outputRef_;
        filter.output_fork = fork;
        filter.options = options;
        static const long resources = tvmac_OpenResFilePath(TVPPT_TEST_RESOURCES, fsRdPerm);
        filter.res_file = static_cast<int32_t>(resources);
        c_cofifdata data;
        std::memcpy(static_cast<void*>(&data), *cofif, sizeof data);
        data.set_data(&filter);
        if (failAfter >= 0) testkit::host::fail_after(failAfter);
        const long result = ppt_write_filter(&data);
        testkit::host::reset();
        FSCloseFork(fork);
        cofif_dispose_document(cofif);
        EXPECT_EQ(tvmac_live_block_count(), start) << "host blocks left behind";
        return result;
    }

    std::string Python(const std::string& code) {
        const testkit::CommandResult r =
            testkit::run("/usr/bin/python3 -c " + testkit::quote(code) + " " + testkit::quote(output_), true);
        EXPECT_TRUE(r.ok()) << r.output;
        return r.output;
    }

    testkit::HostScope host_;
    cofif_build::CofifBuilder builder_{Callback};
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
    g_refusedSelector = 132;
    EXPECT_NE(Write(), 0);
    EXPECT_EQ(ReadAll(output_), "old");
}

TEST_F(PptWriter, FailedAllocationsAnywhereWriteNothing) {
    builder_.add_page().add_paragraph().add_text("Text & more", cofif_build::RunStyle{font_, 12});
    builder_.add_page().add_paragraph().add_text("page two", cofif_build::RunStyle{font_, 10});
    long n = 0;
    for (;; n += n < 64 ? 1 : n / 16) {
        const long result = Write(n);
        if (result == 0) break;
        EXPECT_EQ(result, testkit::kAllocationRefused) << "after " << n;
        EXPECT_EQ(ReadAll(output_), "old") << "after " << n;
    }
    EXPECT_GT(n, 10);
    EXPECT_EQ(ReadAll(output_).substr(0, 4), "\xD0\xCF\x11\xE0");
}

}  // namespace
