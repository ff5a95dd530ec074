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

class WordFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        output_ = (folder_ / "out.docx").string();
        ASSERT_TRUE(testkit::make_output(output_, "old", &outputRef_));
        const int font = builder_.add_font("Times", 20);
        builder_.add_page().add_paragraph().add_run("Hello & welcome", font, 12);
        builder_.add_page().add_paragraph().add_run("Second page", font, 12);
    }

    long Write() {
        const testkit::WriterCall call{.output = &outputRef_, .resources = TVDOCX_TEST_RESOURCES};
        return testkit::call_writer(builder_, call, docx_write_filter);
    }

    // The host, with one selector answered by a fixed code instead.
    testkit::HostScope host_;
    cofif_build::CofifBuilder builder_{testkit::host::callback};
    testkit::TempDir folder_{"docx_filter"};
    std::string output_;
    FSRef outputRef_{};
};

TEST_F(WordFilterTest, WritesThePackageIntoTheOutput) {
    ASSERT_EQ(Write(), 0);
    const std::string docx = testkit::read_file(output_);
    ASSERT_GT(docx.size(), 4u);
    EXPECT_EQ(docx.substr(0, 2), "PK");
    const std::string xml = testkit::zip_part(output_, "word/document.xml");
    EXPECT_NE(xml.find(">Hello &#38; welcome</w:t>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:lastRenderedPageBreak/>"), std::string::npos);
}

// A run's ground as the reader delivers it: black is shading (white words
// on a heading bar would not be seen without it); the reader's "none" and
// white are not.
TEST_F(WordFilterTest, RunGroundsAreShadedBlackIncludedAndNoneIsNot) {
    const struct {
        const char* text;
        uint32_t rgb, background;
    } runs[] = {{"Bar", 0xFFFFFF, 0x000000},
                {"plain", 0, cofif_build::kNoBackground},
                {"code", 0, 0xF2F2F2},
                {"white", 0, 0xFFFFFF}};
    cofif_build::Paragraph& p = builder_.add_page().add_paragraph();
    for (const auto& r : runs) {
        cofif_build::RunStyle style;
        style.rgb = r.rgb;
        style.background = r.background;
        p.add_run(r.text, style);
    }
    ASSERT_EQ(Write(), 0);
    const std::string xml = testkit::zip_part(output_, "word/document.xml");
    const std::string shade = "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"";
    size_t count = 0;
    for (size_t at = xml.find(shade); at != std::string::npos; at = xml.find(shade, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << xml;
    EXPECT_NE(xml.find(shade + "000000\"/></w:rPr><w:t xml:space=\"preserve\">Bar</w:t>"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find(shade + "F2F2F2\"/></w:rPr><w:t xml:space=\"preserve\">code</w:t>"), std::string::npos)
        << xml;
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

    const std::string xml = testkit::zip_part(output_, "word/document.xml");
    EXPECT_NE(xml.find("<w:footnoteReference w:id=\"2\"/>"), std::string::npos) << xml;
    const testkit::CommandResult header = testkit::run(
        "/usr/bin/python3 -c \"import docx, sys\n"
        "h = docx.Document(sys.argv[1]).sections[0].header\n"
        "print(h.paragraphs[0].text.strip())\n"
        "print(sorted(r.reltype.rsplit('/', 1)[1] for r in h.part.rels.values()))\" " +
            testkit::quote(output_),
        true);
    EXPECT_EQ(header.status, 0) << header.output;
    EXPECT_EQ(header.output, "Letterhead\n['image']\n") << testkit::zip_part(output_, "word/header1.xml");
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";
    const testkit::TempDir rendered("docx_filter_render");
    const testkit::CommandResult text =
        testkit::run("cd " + testkit::quote(rendered.path().string()) +
                         " && timeout -k 10 120 soffice -env:UserInstallation=file://" +
                         rendered.path().string() + "/profile --headless --convert-to pdf " +
                         testkit::quote(output_) + " >/dev/null 2>&1 && pdftotext out.pdf -",
                     true);
    EXPECT_NE(text.output.find("Noted1 and more."), std::string::npos) << text.output;
    // The note at the foot begins with its raised number (a line of its own
    // in the text of the page).
    EXPECT_NE(text.output.find("\n1\n\nThe note itself"), std::string::npos) << text.output;
}

// A note marked in a table's cell is a footnote at its mark in the cell, in
// its place among the body's notes before and after the table.
TEST_F(WordFilterTest, ANoteMarkedInACellIsAFootnoteThere) {
    const int font = 0;
    cofif_build::Page& page = builder_.add_page();
    cofif_build::Paragraph& before = page.add_paragraph().add_run("Before", font, 12);
    before.add_note(0).add_paragraph().add_run("Body note", font, 9);
    cofif_build::Table& t = page.add_paragraph().add_table();
    t.add_cell(100, 72, 120, 172).add_paragraph().add_run("Plain", font, 12);
    cofif_build::Paragraph& cell = t.add_cell(100, 172, 120, 272).add_paragraph().add_run("Cell", font, 12);
    cell.add_note(0).add_paragraph().add_run("Cell note", font, 9);
    cofif_build::Paragraph& after = page.add_paragraph().add_run("After", font, 12);
    after.add_note(0).add_paragraph().add_run("Later note", font, 9);
    ASSERT_EQ(Write(), 0);

    const std::string xml = testkit::zip_part(output_, "word/document.xml");
    const size_t tc = xml.rfind("<w:tc>"), mark = xml.find("<w:footnoteReference w:id=\"3\"/>");
    ASSERT_NE(mark, std::string::npos) << xml;
    EXPECT_LT(tc, mark) << xml;
    EXPECT_LT(mark, xml.find("</w:tc>", tc)) << xml;
    EXPECT_NE(xml.find("<w:footnoteReference w:id=\"4\"/>"), std::string::npos) << xml;
    const std::string notes = testkit::zip_part(output_, "word/footnotes.xml");
    const size_t body = notes.find("Body note"), in_cell = notes.find("Cell note"),
                 later = notes.find("Later note");
    ASSERT_NE(in_cell, std::string::npos) << notes;
    EXPECT_LT(body, in_cell) << notes;
    EXPECT_LT(in_cell, later) << notes;
    EXPECT_NE(later, std::string::npos) << notes;
}

// A right-to-left table is written from its right: each cell's mark takes
// the note marked in that cell, though the cells' notes are listed from
// the left (the first cell written took the left cell's note, or none, and
// every note after it was lost).
TEST_F(WordFilterTest, EachCellOfAMirroredTableTakesItsOwnNote) {
    const cofif_build::RunStyle hebrew{.font = 0, .size = 12};
    cofif_build::Page& page = builder_.add_page();
    cofif_build::Table& t = page.add_paragraph().add_table();
    t.add_cell(100, 72, 120, 172)
        .add_paragraph()
        .add_text("\xD7\xA9\xD7\x9C", hebrew)
        .add_note(0)
        .add_paragraph()
        .add_run("Left note", 0, 9);
    t.add_cell(100, 172, 120, 272)
        .add_paragraph()
        .add_text("\xD7\x9C\xD7\xA9", hebrew)
        .add_note(0)
        .add_paragraph()
        .add_run("Right note", 0, 9);
    page.add_paragraph().add_run("After", 0, 12).add_note(0).add_paragraph().add_run("Later note", 0, 9);
    ASSERT_EQ(Write(), 0);

    const std::string xml = testkit::zip_part(output_, "word/document.xml");
    const std::string notes = testkit::zip_part(output_, "word/footnotes.xml");
    // The note text a reference at `from` in the document names.
    auto note_after = [&](size_t from) {
        const std::string tag = "<w:footnoteReference w:id=\"";
        const size_t at = xml.find(tag, from);
        if (at == std::string::npos) return std::string();
        const std::string id = xml.substr(at + tag.size(), xml.find('"', at + tag.size()) - at - tag.size());
        const size_t note = notes.find("<w:footnote w:id=\"" + id + "\"");
        return note == std::string::npos ? std::string()
                                         : notes.substr(note, notes.find("</w:footnote>", note) - note);
    };
    const size_t first = xml.find("<w:tc>"), second = xml.find("<w:tc>", first + 1);
    ASSERT_NE(second, std::string::npos) << xml;
    EXPECT_NE(note_after(first).find("Right note"), std::string::npos) << xml << notes;
    EXPECT_NE(note_after(second).find("Left note"), std::string::npos) << xml << notes;
    EXPECT_NE(note_after(xml.find("</w:tbl>")).find("Later note"), std::string::npos) << xml << notes;
}

TEST_F(WordFilterTest, FailuresOfTheHostAreReturnedAndTheOutputKept) {
    const struct {
        long selector;
        long answer;
    } cases[] = {{host_sel::kWorkingFolder, -35}, {host_sel::kPageWritten, 4242}};
    for (const auto& c : cases) {
        testkit::host::reset();
        testkit::host::refuse(c.selector, c.answer);
        EXPECT_EQ(Write(), c.answer) << c.selector;
        EXPECT_EQ(testkit::read_file(output_), "old") << c.selector;
    }
}

}  // namespace
