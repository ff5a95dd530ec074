// The writer's entry: a delivered document in, a package out, and nothing
// left behind on any path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "builder/cofif_builder.h"
#include "docx/WordFilter.h"
#include "engine/host_callback.h"
#include "frame/host_selectors.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "testkit/testkit.h"

namespace {

// The host, with one selector answered by a fixed code instead.
long g_refusedSelector = -1;
long g_refusal = 0;

long Callback(long selector, void* a, void* b) {
    if (selector == g_refusedSelector) return g_refusal;
    return tv_host_callback(selector, a, b);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class WordFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_refusedSelector = -1;
        output_ = (folder_ / "out.docx").string();
        std::ofstream(output_, std::ios::binary) << "old";
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(output_.c_str()), &outputRef_, nullptr), 0);
        const int font = builder_.add_font("Times", 20);
        builder_.add_page().add_paragraph().add_run("Hello & welcome", font, 12);
        builder_.add_page().add_paragraph().add_run("Second page", font, 12);
    }

    long Write() {
        const long start = tvmac_live_block_count();
        long err = 0;
        char** cofif = builder_.build(&err);
        EXPECT_NE(cofif, nullptr) << err;
        if (cofif == nullptr) return err;
        std::memset(options_, 0, sizeof options_);
        std::memset(&filter_, 0, sizeof filter_);
        filter_.callback = Callback;
        filter_.output_ref = &outputRef_;
        filter_.options = options_;
        static const long resources = tvmac_OpenResFilePath(TVDOCX_TEST_RESOURCES, fsRdPerm);
        filter_.res_file = static_cast<int32_t>(resources);
        c_cofifdata data;
        std::memcpy(static_cast<void*>(&data), *cofif, sizeof data);
        data.set_data(&filter_);
        const long result = docx_write_filter(&data);
        cofif_dispose_document(cofif);
        EXPECT_EQ(tvmac_live_block_count(), start) << "host blocks left behind";
        return result;
    }

    cofif_build::CofifBuilder builder_{Callback};
    testkit::TempDir folder_{"docx_filter"};
    std::string output_;
    FSRef outputRef_{};
    unsigned char options_[236];
    filter_api_interface_io_rec filter_{};
};

TEST_F(WordFilterTest, WritesThePackageIntoTheOutput) {
    ASSERT_EQ(Write(), 0);
    const std::string docx = ReadAll(output_);
    ASSERT_GT(docx.size(), 4u);
    EXPECT_EQ(docx.substr(0, 2), "PK");
    const std::string xml = testkit::run("unzip -p " + testkit::quote(output_) + " word/document.xml").output;
    EXPECT_NE(xml.find(">Hello &#38; welcome</w:t>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:lastRenderedPageBreak/>"), std::string::npos);
}

TEST_F(WordFilterTest, FailuresOfTheHostAreReturnedAndTheOutputKept) {
    const struct {
        long selector;
        long answer;
    } cases[] = {{host_sel::kWorkingFolder, -35}, {host_sel::kPageWritten, 4242}};
    for (const auto& c : cases) {
        g_refusedSelector = c.selector;
        g_refusal = c.answer;
        EXPECT_EQ(Write(), c.answer) << c.selector;
        EXPECT_EQ(ReadAll(output_), "old") << c.selector;
    }
}

}  // namespace
