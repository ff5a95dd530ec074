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
    // Each reference is raised at the size of the line's text (11 points),
    // not at the 7 points of the mark it stands in for, which the raising
    // would shrink a second time.
    for (size_t at = main.output.find("w:endnoteReference"); at != std::string::npos;
         at = main.output.find("w:endnoteReference", at + 1)) {
        const size_t run = main.output.rfind("<w:r>", at);
        ASSERT_NE(run, std::string::npos);
        const std::string props = main.output.substr(run, at - run);
        EXPECT_NE(props.find("<w:sz w:val=\"22\"/>"), std::string::npos) << props;
        EXPECT_NE(props.find("superscript"), std::string::npos) << props;
    }
}

// Notes on a page of their own as a word processor sets them: each number
// at the margin, its text at the hanging indent a tab away, whether the
// numbers are figures or small roman numerals.
TEST(Endnotes, NotesWithTheirTextATabAwayFromTheNumberAreEndnotes) {
    for (const std::vector<std::string>& numbers :
         {std::vector<std::string>{"1", "2", "3"}, std::vector<std::string>{"i", "ii", "iii"}}) {
        SCOPED_TRACE(numbers[0]);
        const testkit::TempDir folder("endnotes");
        const fs::path pdf = folder / "tabbed.pdf";
        const char* texts[] = {"Parish council minutes for the year.", "Interview with a former signalman.",
                               "A point made in an earlier article."};
        std::string notes;
        for (int k = 0; k < 3; k++) {
            const int y = 760 - 14 * k;
            notes += "BT /F1 9 Tf 57 " + std::to_string(y) + " Td (" + numbers[size_t(k)] + ") Tj ET\n";
            notes += "BT /F1 9 Tf 71 " + std::to_string(y) + " Td (" + texts[k] + ") Tj ET\n";
        }
        ASSERT_TRUE(testkit::write_file(
            pdf,
            testkit::pdf_of_pages(
                {line(700, "(The river rose in spring) Tj " + mark(numbers[0]) + "( and fell again.) Tj") +
                     line(686, "(Farmers moved their herds uphill) Tj " + mark(numbers[1]) + "( early.) Tj") +
                     line(672, "(The next year was dry) Tj " + mark(numbers[2]) + "( throughout.) Tj"),
                 notes})));
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
        ASSERT_EQ(doc.pages[0].notes.size(), 3u);
        for (int k = 0; k < 3; k++) {
            const reader::note& n = doc.pages[0].notes[size_t(k)];
            EXPECT_TRUE(n.endnote);
            std::string own;
            for (const reader::glyph& g : n.mark) own.push_back(char(g.c));
            EXPECT_EQ(own, numbers[size_t(k)]);
            EXPECT_NE(text_of(n.text).find(texts[k]), std::string::npos) << text_of(n.text);
        }
    }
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

// Notes set alone on the last page under a rule, as a web page prints its
// notes section: the rule goes with the notes, so the page, left with
// nothing, is no page of its own beside the output's endnotes. What else
// stands on the page keeps it, and a box that is no rule stays.
TEST(Endnotes, TheRuleOverNotesOnTheirOwnPageGoesWithThem) {
    struct test_case {
        const char* name;
        const char* over;  // what the notes' page shows over the notes
        size_t pages;
    };
    const test_case cases[] = {
        {"rule", "0.6 g 72 742 450 1 re f\n", 1},
        {"doubled rule", "0.6 g 72 744 450 0.8 re f 0.9 g 72 741 450 1.5 re f\n", 1},
        {"text over the rule",
         "BT /F1 11 Tf 72 760 Td (The harvest was late.) Tj ET 0.6 g 72 742 450 1 re f\n", 2},
        {"a box", "0.6 g 72 700 450 40 re f\n", 2},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        const testkit::TempDir folder("endnotes");
        const fs::path pdf = folder / "ruled.pdf";
        ASSERT_TRUE(testkit::write_file(
            pdf, testkit::pdf_of_pages(
                     {line(700, "(The river rose in spring) Tj " + mark("1") + "( and fell again.) Tj") +
                          line(686, "(Farmers moved their herds uphill) Tj " + mark("2") + "( early.) Tj"),
                      std::string(c.over) + "0 g " + line(600, "(1 Records of the town council, 1921.) Tj") +
                          line(580, "(2 As told by the miller family in later years.) Tj")})));
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
        ASSERT_EQ(doc.pages[0].notes.size(), 2u);
        EXPECT_EQ(doc.pages.size(), c.pages);
    }
}

// A footnote's and an endnote's marks set one after the other ("8" then
// "iv", both raised) are two marks: each note finds its own, whichever
// comes first.
TEST(Notes, AFootnotesMarkAndAnEndnotesMarkSideBySideAreTwo) {
    struct test_case {
        const char* name;
        const char* first;
        const char* second;
    };
    const test_case cases[] = {{"footnote first", "1", "i"}, {"endnote first", "i", "1"}};
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        for (int k = 0; k < 4; k++)
            body += line(740 - 14 * k, "(The lake froze over in the long winter.) Tj");
        body +=
            line(686, "(The river rose in spring) Tj " + mark(c.first) + mark(c.second) + "( and fell.) Tj") +
            line(672, "(Farmers moved their herds uphill) Tj " + mark("ii") + "( early.) Tj") +
            "0.5 w 72 94 m 200 94 l S\n" + line(80, "(1 Records of the town council, 1921.) Tj", 8);
        const std::string notes = line(700, "(Notes) Tj", 14) +
                                  line(670, "(i As told by the miller family.) Tj") +
                                  line(650, "(ii Rainfall tables of the county office.) Tj");
        const testkit::TempDir folder("notes");
        const fs::path pdf = folder / "marks.pdf";
        ASSERT_TRUE(testkit::write_file(pdf, testkit::pdf_of_pages({body, notes})));
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
        ASSERT_FALSE(doc.pages.empty());
        const reader::page_model& page = doc.pages[0];
        ASSERT_EQ(page.notes.size(), 3u) << reader::page_text(page);
        std::string marks;
        for (const reader::note& n : page.notes) {
            marks += n.endnote ? " end " : " foot ";
            for (const reader::glyph& g : n.mark) marks.push_back(char(g.c));
            const std::vector<reader::glyph> text =
                reader::joined_glyphs(page.paragraphs[size_t(n.paragraph)]);
            ASSERT_LE(n.mark_end, text.size());
            marks += "/";
            for (size_t i = n.mark_begin; i < n.mark_end; i++) marks.push_back(char(text[i].c));
        }
        EXPECT_EQ(marks, " foot 1/1 end i/i end ii/ii");
        EXPECT_NE(text_of(page.notes[0].text).find("town council"), std::string::npos);
    }
}

// A page's foot set under its notes in their small size (a report's title
// and page number, flush right or centred) is none of the last note's
// text: it stays out of the note, and with the same foot on the other
// pages it is the running footer. A note's own second paragraph, set at
// the note's edge, stays with it.
TEST(Footnotes, APagesFootUnderItsNotesIsNoneOfTheirText) {
    struct {
        const char* name;
        int foot_x;   // where the foot starts
        bool second;  // the note goes on in a paragraph of its own
    } cases[] = {
        {"flush right", 452, false},
        {"centred", 262, false},
        {"under a note of two paragraphs", 452, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pages;
        for (int n = 1; n <= 3; n++) {
            // (Body text enough that the notes' size is the smaller.)
            std::string page;
            for (int k = 0; k < 4; k++)
                page += line(740 - 14 * k, "(The lake froze over in the long winter.) Tj");
            page += line(700, "(The river rose in spring and fell again.) Tj") +
                    line(686, n == 2 ? "(Farmers moved their herds uphill) Tj " + mark("1") + "( early.) Tj"
                                     : "(Farmers moved their herds uphill early.) Tj");
            if (n == 2) {
                page += line(c.second ? 84 : 70, "(1 Records of the town council, 1921.) Tj", 8);
                if (c.second) page += line(70, "(The minutes were kept in the parish chest.) Tj", 8);
            }
            page += "BT /F1 8 Tf " + std::to_string(c.foot_x) + " 40 Td (Annual review | Page " +
                    std::to_string(n) + ") Tj ET\n";
            pages.push_back(page);
        }
        const testkit::TempDir folder("feet");
        const fs::path pdf = folder / "feet.pdf";
        ASSERT_TRUE(testkit::write_file(pdf, testkit::pdf_of_pages(pages)));
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 3u);
        ASSERT_EQ(doc.pages[1].notes.size(), 1u) << reader::page_text(doc.pages[1]);
        const std::string note = text_of(doc.pages[1].notes[0].text);
        EXPECT_EQ(note.find("Annual review"), std::string::npos) << note;
        EXPECT_NE(note.find("Records of the town council"), std::string::npos) << note;
        EXPECT_EQ(note.find("parish chest") != std::string::npos, c.second) << note;
        ASSERT_EQ(doc.footer.size(), 1u);
        for (const reader::page_model& page : doc.pages) {
            EXPECT_TRUE(page.footer);
            EXPECT_EQ(reader::page_text(page).find("Annual review"), std::string::npos)
                << reader::page_text(page);
        }
    }
}

// A first page set apart, as a letterhead's: the running header shows
// from the second page on, and the first has a small line of its own at
// its foot, under its notes. That line is the first page's footer, not
// text of the body over the notes. Where the first page shows the header
// too, the line stays in its text.
TEST(Footnotes, AFirstPagesOwnFootUnderItsNotesIsItsFooter) {
    for (const bool headed_first : {false, true}) {
        SCOPED_TRACE(headed_first ? "the first page headed too" : "the first page set apart");
        std::vector<std::string> pages;
        for (int n = 1; n <= 3; n++) {
            std::string page;
            if (n > 1 || headed_first) page += line(760, "(Heritage statement | Farleigh Mill) Tj", 8);
            for (int k = 0; k < 4; k++)
                page += line(700 - 14 * k, "(The lake froze over in the long winter.) Tj");
            page += line(646, n == 1 ? "(Farmers moved their herds uphill) Tj " + mark("1") + "( early.) Tj"
                                     : "(Farmers moved their herds uphill early.) Tj");
            if (n == 1)
                page += "0.5 w 72 108 m 200 108 l S\n" +
                        line(96, "(1 Records of the town council, 1921.) Tj", 8) +
                        "BT /F1 7 Tf 230 40 Td (Hartwell Ltd. Registered in England No. 0441.) Tj ET\n";
            pages.push_back(page);
        }
        const testkit::TempDir folder("feet");
        const fs::path pdf = folder / "first.pdf";
        ASSERT_TRUE(testkit::write_file(pdf, testkit::pdf_of_pages(pages)));
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 3u);
        ASSERT_EQ(doc.header.size(), 1u);
        ASSERT_EQ(doc.pages[0].notes.size(), 1u) << reader::page_text(doc.pages[0]);
        const bool in_body = reader::page_text(doc.pages[0]).find("Registered") != std::string::npos;
        EXPECT_EQ(in_body, headed_first) << reader::page_text(doc.pages[0]);
        if (headed_first) {
            EXPECT_TRUE(doc.footer.empty());
            continue;
        }
        ASSERT_EQ(doc.footer.size(), 1u);
        EXPECT_NE(text_of(doc.footer).find("Registered in England"), std::string::npos)
            << text_of(doc.footer);
        EXPECT_TRUE(doc.pages[0].footer);
        EXPECT_FALSE(doc.pages[1].footer);
        EXPECT_FALSE(doc.pages[2].footer);
    }
}

// A chapter's opening page numbered at its foot, under its notes, the
// pages after it headed: the folio is the first page's footer, its number
// the page-number field, not body text the output would set over the
// notes. Without notes it stays in the body, at the page's foot.
TEST(Footnotes, AnOpeningPagesFolioUnderItsNotesIsItsFooter) {
    for (const bool noted : {true, false}) {
        SCOPED_TRACE(noted ? "under notes" : "no notes");
        std::vector<std::string> pages;
        for (int n = 1; n <= 3; n++) {
            std::string page;
            if (n > 1) page += line(760, "(Salt marshes of the estuary) Tj", 9);
            for (int k = 0; k < 4; k++)
                page += line(700 - 14 * k, "(The lake froze over in the long winter.) Tj");
            page += line(646, n == 1 && noted
                                  ? "(Farmers moved their herds uphill) Tj " + mark("1") + "( early.) Tj"
                                  : "(Farmers moved their herds uphill early.) Tj");
            if (n == 1) {
                if (noted)
                    page += "0.5 w 72 108 m 200 108 l S\n" +
                            line(96, "(1 Records of the town council, 1921.) Tj", 8);
                page += "BT /F1 11 Tf 300 40 Td (1) Tj ET\n";
            }
            pages.push_back(page);
        }
        const testkit::TempDir folder("folio");
        const fs::path pdf = folder / "opening.pdf";
        ASSERT_TRUE(testkit::write_file(pdf, testkit::pdf_of_pages(pages)));
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 3u);
        ASSERT_EQ(doc.header.size(), 1u);
        ASSERT_EQ(doc.pages[0].notes.size(), noted ? 1u : 0u) << reader::page_text(doc.pages[0]);
        if (!noted) {
            EXPECT_TRUE(doc.footer.empty());
            continue;
        }
        ASSERT_EQ(doc.footer.size(), 1u);
        const std::vector<reader::glyph> folio = reader::joined_glyphs(doc.footer[0]);
        ASSERT_EQ(folio.size(), 1u);
        EXPECT_EQ(folio[0].c, reader::kPageNumberGlyph);
        EXPECT_TRUE(doc.pages[0].footer);
        EXPECT_FALSE(doc.pages[1].footer);
    }
}

// A raised mark set a hair's breadth after its word (a word processor's
// note number, a unit's power) follows the word with no space; one set a
// word space apart keeps it.
TEST(Footnotes, ARaisedMarkCloseAfterItsWordTakesNoSpace) {
    struct test_case {
        const char* name;
        const char* before;  // the word before the mark, as shown
        int offset;          // thousandths of the mark's size it is moved right by
        const char* expected;
    };
    const test_case cases[] = {
        {"close after its word", "(The field is 40 m) Tj", 170, "40 m2 in all"},
        {"a word space apart", "(The field is 40 m ) Tj", 0, "40 m 2 in all"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = "BT /F1 11 Tf 72 700 Td " + std::string(c.before) + " /F1 7 Tf 4 Ts [-" +
                                 std::to_string(c.offset) + " (2)] TJ 0 Ts /F1 11 Tf ( in all.) Tj ET\n";
        const testkit::TempDir folder("marks");
        const fs::path pdf = folder / "marks.pdf";
        ASSERT_TRUE(testkit::write_file(pdf, testkit::pdf_of_pages({page})));
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::string text = reader::page_text(doc.pages[0]);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
}

// A style sheet's "smaller" sets a note's or an affiliation's mark and a
// unit's power barely smaller than the line (9 of 10 points, 10.67 of 11)
// and raised by about half an em: each is a superscript, though no mark
// of the note numbered as it is at the page's foot. A barely smaller
// word on the baseline, or raised no more than a size change sets it, is
// plain text.
TEST(Superscripts, ABarelySmallerGlyphRaisedHalfAnEmIsASuperscriptButNoNoteMark) {
    struct test_case {
        const char* name;
        const char* line;  // the line's content at 11 points, in Tj pieces
        const char* before;
        char32_t glyph;  // the glyph after `before` in the line's text
        int8_t shift;
    };
    const test_case cases[] = {
        {"an author's mark",
         "(Hannah Lindqvist) Tj /F1 10.667 Tf 5.333 Ts (a) Tj 0 Ts /F1 11 Tf (, Tomas Okafor) Tj",
         "Lindqvist", U'a', 2},
        {"a unit's power",
         "/F1 10 Tf (The flow was 31 m) Tj /F1 9 Tf 4.5 Ts (3) Tj 0 Ts /F1 10 Tf ( each second.) Tj", "31 m",
         U'3', 2},
        {"a smaller word on the baseline", "(The word) Tj /F1 10.667 Tf ( smaller) Tj /F1 11 Tf ( here.) Tj",
         "word ", U's', 0},
        {"a smaller word a hair raised",
         "(The word) Tj /F1 10.667 Tf 1 Ts ( higher) Tj 0 Ts /F1 11 Tf ( here.) Tj", "word ", U'h', 0},
        {"a small mark raised", "(The river) Tj /F1 7 Tf 4 Ts (1) Tj 0 Ts /F1 11 Tf ( rose.) Tj", "river",
         U'1', 1},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = "BT /F1 11 Tf 72 700 Td " + std::string(c.line) +
                                 " ET\nBT /F1 11 Tf 72 680 Td (The next line of the page.) Tj ET\n"
                                 "0.5 w 72 94 m 200 94 l S\n"
                                 "BT /F1 8 Tf 72 80 Td (3. A note numbered as the raised figure is.) Tj ET\n";
        const testkit::TempDir folder("scripts");
        const fs::path pdf = folder / "scripts.pdf";
        ASSERT_TRUE(testkit::write_file(pdf, testkit::pdf_of_pages({page})));
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_TRUE(doc.pages[0].notes.empty());
        bool found = false;
        for (const reader::paragraph& p : doc.pages[0].paragraphs) {
            const std::vector<reader::glyph> text = reader::joined_glyphs(p);
            std::string plain;
            for (const reader::glyph& g : text) plain.push_back(char(g.c));
            const size_t at = plain.find(c.before);
            if (at == std::string::npos) continue;
            const size_t i = at + std::string(c.before).size();
            ASSERT_LT(i, text.size()) << plain;
            EXPECT_EQ(text[i].c, c.glyph) << plain;
            EXPECT_EQ(text[i].shift, c.shift) << plain;
            EXPECT_EQ(text[i > 0 ? i - 1 : 0].shift, 0) << plain;
            found = true;
        }
        EXPECT_TRUE(found) << reader::page_text(doc.pages[0]);
    }
}

// A paragraph that runs on from the foot of one column to the head of the
// next is one paragraph, also where it goes on with a figure and holds a
// note's mark in the part after the break; a column that ends a sentence
// ends its paragraph.
TEST(Footnotes, AParagraphRunningOnIntoTheNextColumnKeepsItsMark) {
    auto at = [](int x, int y, const std::string& s) {
        return "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td " + s + " ET\n";
    };
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "the column ends a sentence" : "the column runs on");
        std::string page;
        const char* left[] = {"(The survey asked every household about the) Tj",
                              "(people living there, their ages and their) Tj",
                              "(work, and whether anyone needed help with) Tj",
                              "(daily tasks such as dressing or eating. It) Tj",
                              "(was carried out over four months of the) Tj",
                              "(year, in every state, by trained staff who) Tj",
                              "(visited each home in person. Of the people) Tj",
                              "(counted, most were adults, and among these) Tj"};
        for (int i = 0; i < 8; i++) page += at(72, 700 - 12 * i, left[i]);
        page += at(72, 700 - 12 * 8,
                   stop ? "(adults the share with a disability rose.) Tj"
                        : "(adults the share with any disability at all of the) Tj");
        page += at(320, 700, "(303.9 million rose by two points) Tj " + mark("1") + "( over the) Tj");
        const char* right[] = {"(decade, and the rise was largest among) Tj",
                               "(the oldest groups, where nearly half of) Tj",
                               "(all people reported some difficulty with) Tj",
                               "(walking, seeing or hearing, and many) Tj",
                               "(needed help at home. The younger groups) Tj",
                               "(changed little over the same years, and) Tj",
                               "(the share among children stayed low in) Tj",
                               "(every state that took part in the survey.) Tj"};
        for (int i = 0; i < 8; i++) page += at(320, 688 - 12 * i, right[i]);
        page += "72 96 m 144 96 l S\nBT /F1 8 Tf 72 84 Td (1 Counted at the start of each year.) Tj ET\n";
        const testkit::TempDir folder("columns");
        const fs::path pdf = folder / "columns.pdf";
        ASSERT_TRUE(testkit::write_file(pdf, testkit::pdf_of_pages({page})));
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 1u);
        const reader::page_model& p = doc.pages[0];
        ASSERT_EQ(p.notes.size(), 1u) << reader::page_text(p);
        size_t paragraphs = 0;
        for (const reader::flow_item& f : p.flow) paragraphs += f.kind == reader::flow_kind::paragraph;
        EXPECT_EQ(paragraphs, stop ? 2u : 1u) << reader::page_text(p);
        const std::vector<reader::glyph> body =
            reader::joined_glyphs(p.paragraphs[size_t(p.notes[0].paragraph)]);
        ASSERT_LT(p.notes[0].mark_begin, body.size());
        EXPECT_EQ(body[p.notes[0].mark_begin].c, U'1');
        EXPECT_EQ(body[p.notes[0].mark_begin - 1].c, U's');  // "points" before the mark
    }
}

}  // namespace

namespace {
// A ruled table of two rows and two columns between y 560 and 600, its
// second row's first cell holding a raised mark 1, the body's paragraph
// under it mark 2, their notes at the page's foot.
std::string cell_note_page() {
    std::string page;
    for (int k = 0; k < 4; k++) page += line(740 - 14 * k, "(The lake froze over in the long winter.) Tj");
    page +=
        "0.5 w 72 600 m 372 600 l 72 580 m 372 580 l 72 560 m 372 560 l "
        "72 560 m 72 600 l 222 560 m 222 600 l 372 560 m 372 600 l S\n";
    page += "BT /F1 11 Tf 76 586 Td (District) Tj ET\nBT /F1 11 Tf 226 586 Td (Coverage) Tj ET\n";
    page += "BT /F1 11 Tf 76 566 Td (North) Tj " + mark("1") + " ET\nBT /F1 11 Tf 226 566 Td (63.1) Tj ET\n";
    page += line(520, "(Farmers moved their herds uphill) Tj " + mark("2") + "( early.) Tj");
    page += line(84, "(1 Households surveyed in the spring.) Tj", 8);
    page += line(70, "(2 Records of the town council, 1921.) Tj", 8);
    return page;
}
}  // namespace

// A note whose mark stands in a table's cell is matched there, with the
// notes marked in the body: one unmatched mark no longer leaves all of the
// page's notes as text at its foot.
TEST(Footnotes, AMarkInATablesCellIsItsNotesReference) {
    const testkit::TempDir folder("cell_note");
    const fs::path pdf = folder / "cell.pdf";
    ASSERT_TRUE(testkit::write_file(pdf, testkit::pdf_of_pages({cell_note_page()})));
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    const reader::page_model& page = doc.pages[0];
    ASSERT_EQ(page.notes.size(), 2u) << reader::page_text(page);
    const reader::note& in_cell = page.notes[0];
    EXPECT_EQ(text_of(in_cell.text), "Households surveyed in the spring.");
    ASSERT_GE(in_cell.table, 0);
    ASSERT_LT(size_t(in_cell.table), page.tables.size());
    const reader::table& t = page.tables[size_t(in_cell.table)];
    ASSERT_LT(size_t(in_cell.cell), t.cells.size());
    ASSERT_LT(size_t(in_cell.paragraph), t.cells[size_t(in_cell.cell)].paragraphs.size());
    const std::vector<reader::glyph> text =
        reader::joined_glyphs(t.cells[size_t(in_cell.cell)].paragraphs[size_t(in_cell.paragraph)]);
    ASSERT_LT(in_cell.mark_begin, text.size());
    EXPECT_EQ(text[in_cell.mark_begin].c, U'1');
    EXPECT_EQ(page.notes[1].table, -1);
    EXPECT_EQ(text_of(page.notes[1].text), "Records of the town council, 1921.");
}

// A single page's number under its notes (a page of a longer report, the
// number no page-number field shows) is the page's footer: in the body the
// output set it over the notes, which it sets at the body's foot.
TEST(Footnotes, ASinglePagesNumberUnderItsNotesIsItsFooter) {
    const testkit::TempDir folder("folio_under_notes");
    const fs::path pdf = folder / "folio.pdf";
    ASSERT_TRUE(testkit::write_file(pdf, testkit::pdf_of_pages({cell_note_page() + line(40, "(4) Tj", 9)})));
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(pdf.string(), reader::read_request{}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    ASSERT_EQ(doc.pages[0].notes.size(), 2u) << reader::page_text(doc.pages[0]);
    ASSERT_EQ(doc.footer.size(), 1u) << reader::page_text(doc.pages[0]);
    EXPECT_EQ(text_of({doc.footer[0]}), "4");
    EXPECT_EQ(reader::page_text(doc.pages[0]).find("\n4"), std::string::npos)
        << reader::page_text(doc.pages[0]);
}
