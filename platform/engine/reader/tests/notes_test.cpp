// Notes gathered at the document's end: a made PDF whose body refers to
// them by raised numbers reads them as endnotes at their marks, delivered
// as endnote records that the DOCX writer turns into its endnotes part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/layout.h"
#include "reader/reader.h"
#include "testkit/pdf.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

std::string line(int y, const std::string& s, int size = 11) {
    return "BT /F1 " + std::to_string(size) + " Tf 72 " + std::to_string(y) + " Td " + s + " ET\n";
}

// A raised note number inside a line's text.
std::string mark(const std::string& n) { return "/F1 7 Tf 4 Ts (" + n + ") Tj 0 Ts /F1 11 Tf "; }

// Three pages: the body with marks 1 and 2 on page 1 and 3 on page 2; the
// notes under a heading on page 3, the second going on in a paragraph of
// its own. With `numbered_list`, the end is a numbered list that nothing
// refers to.
std::string notes_pdf(bool numbered_list) {
    std::vector<std::string> pages = {
        line(700,
             "(The river rose in spring) Tj " + mark(numbered_list ? "" : "1") + "( and fell again.) Tj") +
            line(686,
                 "(Farmers moved their herds uphill) Tj " + mark(numbered_list ? "" : "2") + "( early.) Tj"),
        line(700, "(The next year was dry) Tj " + mark(numbered_list ? "" : "3") + "( throughout.) Tj"),
        line(700, "(Notes) Tj", 14) + line(670, "(1 Records of the town council, 1921.) Tj") +
            line(650, "(2 As told by the miller family in later years.) Tj") +
            line(620, "(The family kept a diary of it as well.) Tj") +
            line(600, "(3 Rainfall tables of the county office.) Tj")};
    return testkit::pdf_of_pages(pages);
}

std::string text_of(const std::vector<reader::paragraph>& ps) {
    std::string s;
    for (const reader::paragraph& p : ps) {
        if (!s.empty()) s += " | ";
        for (const reader::glyph& g : reader::joined_glyphs(p)) s.push_back(char(g.c));
    }
    return s;
}

TEST(Endnotes, NumberedNotesAtTheEndBecomeEndnotesAtTheirMarks) {
    const testkit::TempDir folder("endnotes");
    const fs::path pdf = folder / "notes.pdf";
    ASSERT_TRUE(testkit::write_file(pdf, notes_pdf(false)));
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 3u);
    ASSERT_EQ(doc.pages[0].notes.size(), 2u);
    ASSERT_EQ(doc.pages[1].notes.size(), 1u);
    const reader::note& second = doc.pages[0].notes[1];
    EXPECT_TRUE(second.endnote);
    EXPECT_EQ(text_of(second.text),
              "As told by the miller family in later years. | The family kept a diary of it as well.");
    EXPECT_EQ(text_of(doc.pages[1].notes[0].text), "Rainfall tables of the county office.");
    // The mark is the raised number in the body.
    const std::vector<reader::glyph> body =
        reader::joined_glyphs(doc.pages[1].paragraphs[size_t(doc.pages[1].notes[0].paragraph)]);
    ASSERT_LT(doc.pages[1].notes[0].mark_begin, body.size());
    EXPECT_EQ(body[doc.pages[1].notes[0].mark_begin].c, U'3');
    // The heading stays; the notes leave the last page's flow.
    EXPECT_EQ(reader::page_text(doc.pages[2]).find_first_not_of("Notes\n"), std::string::npos)
        << reader::page_text(doc.pages[2]);

    // The DOCX writer puts them in its endnotes part, each referred to
    // from the body.
    const fs::path docx = folder / "notes.docx";
    const testkit::CommandResult converted = testkit::convert_with_cli(pdf, docx, "docx");
    ASSERT_EQ(converted.status, 0) << converted.output;
    const testkit::CommandResult part =
        testkit::run("unzip -p " + testkit::quote(docx.string()) + " word/endnotes.xml", true);
    EXPECT_NE(part.output.find("Rainfall tables"), std::string::npos) << part.output;
    const testkit::CommandResult main =
        testkit::run("unzip -p " + testkit::quote(docx.string()) + " word/document.xml", true);
    size_t refs = 0;
    for (size_t at = main.output.find("w:endnoteReference"); at != std::string::npos;
         at = main.output.find("w:endnoteReference", at + 1))
        refs++;
    EXPECT_EQ(refs, 3u);
}

TEST(Endnotes, ANumberedListThatNothingRefersToStaysText) {
    const testkit::TempDir folder("endnotes");
    const fs::path pdf = folder / "list.pdf";
    ASSERT_TRUE(testkit::write_file(pdf, notes_pdf(true)));
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
    for (const reader::page_model& page : doc.pages) EXPECT_TRUE(page.notes.empty());
    EXPECT_NE(reader::page_text(doc.pages[2]).find("Rainfall tables"), std::string::npos);
}

}  // namespace
