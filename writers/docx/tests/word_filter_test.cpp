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

// What a user sees, read back by python-docx and LibreOffice: the logo of a
// letterhead stays in the header, and a note reference shows its number.
TEST_F(WordFilterTest, HeaderLogoAndNoteNumberReachTheReaders) {
    // A 1x1 PNG.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
        0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
        0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    const std::string logoPath = (folder_.path() / "logo.png").string();
    std::ofstream(logoPath, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    FSRef logo{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(logoPath.c_str()), &logo, nullptr), 0);
    const int font = 0;
    builder_.add_header_footer(1, c_area::kHeader)
        .add_paragraph()
        .add_run("Letterhead ", font, 10)
        .add_picture(logo, 40, 20, 0x504E4766);  // 'PNGf'
    cofif_build::Paragraph& noted = builder_.add_page().add_paragraph().add_run("Noted", font, 12);
    noted.add_note(0).add_paragraph().add_run("The note itself", font, 9);
    noted.add_run(" and more.", font, 12);
    ASSERT_EQ(Write(), 0);

    const std::string xml = testkit::run("unzip -p " + testkit::quote(output_) + " word/document.xml").output;
    EXPECT_NE(xml.find("<w:footnoteReference w:id=\"2\"/>"), std::string::npos) << xml;
    const testkit::CommandResult header = testkit::run(
        "/usr/bin/python3 -c \"import docx, sys\n"
        "h = docx.Document(sys.argv[1]).sections[0].header\n"
        "print(h.paragraphs[0].text.strip())\n"
        "print(sorted(r.reltype.rsplit('/', 1)[1] for r in h.part.rels.values()))\" " +
            testkit::quote(output_),
        true);
    EXPECT_EQ(header.status, 0) << header.output;
    EXPECT_EQ(header.output, "Letterhead\n['image']\n")
        << testkit::run("unzip -p " + testkit::quote(output_) + " word/header1.xml").output;
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";
    const testkit::TempDir rendered("docx_filter_render");
    const testkit::CommandResult text =
        testkit::run("cd " + testkit::quote(rendered.path().string()) +
                         " && timeout 120 soffice -env:UserInstallation=file://" + rendered.path().string() +
                         "/profile --headless --convert-to pdf " + testkit::quote(output_) +
                         " >/dev/null 2>&1 && pdftotext out.pdf -",
                     true);
    EXPECT_NE(text.output.find("Noted1 and more."), std::string::npos) << text.output;
    // The note at the foot begins with its raised number (a line of its own
    // in the text of the page).
    EXPECT_NE(text.output.find("\n1\n\nThe note itself"), std::string::npos) << text.output;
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
