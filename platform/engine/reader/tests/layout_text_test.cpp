// Text layout steps on small made-up pages: line splitting, shifts and
// decorations, reading order with columns, paragraphs, joined text,
// footnotes and running heads.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>

#include "hostile_pdf.h"
#include "layout_fixtures.h"
#include "reader/layout.h"
#include "reader/reader.h"
#include "testkit/files.h"

using namespace reader;
using namespace reader::testing;

namespace {

// `n` characters of `phrase` said again and again after `first`, ending
// on a letter (five points a character in the fixtures' lines).
std::u32string words_of(size_t n, const std::u32string& phrase, const std::u32string& first = U"") {
    std::u32string t = first.empty() ? first : first + U" ";
    while (t.size() < n) t += phrase;
    t.resize(n);
    if (t.back() == U' ') t.back() = U'x';
    return t;
}

// A line of `phrase` from x0 on the baseline y, its spaces stretched to
// end at x1 (a justified line's), or left as they are for a `last` line,
// which ends about there.
text_line justified_line(float x0, float x1, float y, bool last, const std::u32string& phrase = U"word text ",
                         const std::u32string& first = U"") {
    text_line l = make_line(words_of(size_t((x1 - x0) / 5) - (last ? 0 : 4), phrase, first), x0, y);
    const float spaces =
        float(std::count_if(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == U' '; }));
    float shift = 0;
    for (glyph& g : l.glyphs) {
        if (!last && g.c == U' ') shift += (x1 - l.box.x1) / spaces;
        g.box.x0 += shift;
        g.box.x1 += shift;
    }
    l.box.x1 = l.glyphs.back().box.x1;
    return l;
}

// How many lines each paragraph holds.
std::vector<size_t> line_counts(const std::vector<paragraph>& paras) {
    std::vector<size_t> counts;
    for (const paragraph& p : paras) counts.push_back(p.lines.size());
    return counts;
}

// A glyph's fields share their words: each keeps the widest value it is
// given, and setting one leaves its neighbours as they were.
TEST(Glyph, FieldsKeepTheirWidestValues) {
    struct fields {
        char32_t c;
        int font;
        uint32_t rgb;
        int8_t shift;
        uint8_t decoration, decoration_line, leader;
        bool hidden;
    };
    const fields cases[] = {
        {kPageCountGlyph, -1, 0xFFFFFF, -1, 3, 255, 1, true},
        {0x10FFFF, (1 << 23) - 1, 0x000001, 2, 2, kWavyLine, 0, false},
        {U'a', 0, 0x808080, 1, 1, 0, 1, true},
        {U' ', 40000, 0, 0, 0, 12, 0, false},
    };
    for (const fields& f : cases) {
        glyph g;
        g.c = f.c;
        g.font = f.font;
        g.rgb = f.rgb;
        g.shift = f.shift;
        g.decoration = f.decoration;
        g.decoration_line = f.decoration_line;
        g.leader = f.leader;
        g.hidden = f.hidden;
        EXPECT_EQ(uint32_t(g.c), uint32_t(f.c));
        EXPECT_EQ(int(g.font), f.font);
        EXPECT_EQ(uint32_t(g.rgb), f.rgb);
        EXPECT_EQ(g.shift, f.shift);
        EXPECT_EQ(int(g.decoration), f.decoration);
        EXPECT_EQ(g.decoration_line, f.decoration_line);
        EXPECT_EQ(int(g.leader), f.leader);
        EXPECT_EQ(bool(g.hidden), f.hidden);
        EXPECT_EQ(g.background, 0xFFFFFFFFu);
        EXPECT_EQ(g.size, 0.0f);
    }
}

TEST(SplitAtGaps, CutsOnlyWideGaps) {
    struct {
        float gap;
        size_t pieces;
    } cases[] = {{0, 1}, {8, 1}, {30, 2}};
    for (const auto& c : cases) {
        text_line l = make_line(U"left part right", 0, 100, 10, 10, c.gap);
        std::vector<text_line> out = split_at_gaps(l);
        ASSERT_EQ(out.size(), c.pieces) << "gap " << c.gap;
        if (c.pieces == 2) {
            EXPECT_EQ(ascii(out[0].text()), "left part");  // the trailing space is dropped
            EXPECT_EQ(ascii(out[1].text()), "right");
            EXPECT_LT(out[0].box.x1, out[1].box.x0);
        }
    }
}

// A producer that draws a right-to-left line's runs in reading order, each
// left to right, begins and ends runs with the spaces between them: those
// stand among the line's ink and stay, where a piece's own end spaces go.
TEST(SplitAtGaps, SpacesAmongTheInkStay) {
    // Visually: gimel dalet, space, "12", space, alef bet; drawn as
    // " alef bet", "12", "gimel dalet ".
    text_line l = make_line(U" \u05D0\u05D1", 50, 100);
    for (const text_line& run : {make_line(U"12", 40, 100), make_line(U"\u05D2\u05D3 ", 25, 100)}) {
        l.glyphs.insert(l.glyphs.end(), run.glyphs.begin(), run.glyphs.end());
        l.box.add(run.box);
    }
    l.horizontal = true;
    std::vector<text_line> out = split_at_gaps(l);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].glyphs.size(), 8u);
    logical_order(out[0]);
    EXPECT_EQ(out[0].text(), U"\u05D1\u05D0 12 \u05D3\u05D2");
}

// Right-to-left text: pieces of one row join from the right, and a
// paragraph ends where a line stops short of the left edge or the next
// line reads the other way.
// Figures stacked in a narrow column (a sheet's last column printed on a
// page of its own) are a line each, however narrow the column; a sentence
// wrapped onto a figure runs on into it.
TEST(BuildParagraphs, FiguresStackedInANarrowColumnAreALineEach) {
    const struct {
        const char* name;
        std::vector<std::u32string> lines;
        std::vector<size_t> counts;
    } cases[] = {
        {"percentages", {U"6.1%", U"-4.8%", U"36.8%", U"3.2%"}, {1, 1, 1, 1}},
        {"amounts in brackets", {U"(4,150)", U"(228,760)", U"\u00a3310"}, {1, 1, 1}},
    };
    const rect col{40, 80, 100, 200};
    for (const auto& c : cases) {
        std::vector<text_line> lines;
        for (size_t i = 0; i < c.lines.size(); i++)
            lines.push_back(make_line(c.lines[i], 100 - 5 * float(c.lines[i].size()), 100 + 12 * float(i)));
        EXPECT_EQ(line_counts(build_paragraphs(lines, col)), c.counts) << c.name;
    }
    const std::vector<text_line> sentence = {make_line(U"The sum spent on repairs was of", 40, 100),
                                             make_line(U"4,150", 40, 112)};
    EXPECT_EQ(line_counts(build_paragraphs(sentence, rect{40, 80, 200, 200})), (std::vector<size_t>{2}));
}

TEST(BuildParagraphs, LinesBesideAFloatedPictureStandApartFromTheTextUnderIt) {
    // Justified lines from x0 to x1 (their spaces stretched), 12 apart, in a
    // column from 40 to 280, the last one short: a picture floated left of
    // the first three, then the text going on under it.
    const struct {
        const char* name;
        std::vector<std::pair<float, float>> lines;
        std::vector<size_t> counts;
    } cases[] = {
        {"floated left", {{120, 280}, {120, 280}, {120, 280}, {40, 280}, {40, 150}}, {3, 2}},
        {"first line indented beside it", {{130, 280}, {120, 280}, {120, 280}, {40, 280}, {40, 150}}, {3, 2}},
        {"no picture", {{40, 280}, {40, 280}, {40, 280}, {40, 280}, {40, 150}}, {5}},
        {"a hang, no picture", {{40, 280}, {100, 280}, {100, 280}, {100, 150}}, {4}},
    };
    const rect col{40, 80, 280, 300};
    for (const auto& c : cases) {
        std::vector<text_line> lines;
        for (size_t i = 0; i < c.lines.size(); i++)
            lines.push_back(justified_line(c.lines[i].first, c.lines[i].second, 100 + 12 * float(i),
                                           i + 1 == c.lines.size()));
        EXPECT_EQ(line_counts(build_paragraphs(lines, col)), c.counts) << c.name;
    }
}

// Justified paragraphs set with no indent and no lead between them (a
// patent's numbered paragraphs): a line short of the measure under lines
// that reach it ends its paragraph, though the next one's first word would
// not have fit there. Lines beside a float stop short together; a line that
// goes on in lower case is more of the sentence.
TEST(BuildParagraphs, AJustifiedParagraphEndsAtALineShortOfTheMeasure) {
    const struct {
        const char* name;
        std::vector<float> ends;  // each line's right end, down the run; 240 is the measure
        bool beside_float;        // lines short of the measure are justified to their ends
        const char32_t* opens;    // the fourth line's first word
        std::vector<size_t> counts;
    } cases[] = {
        {"short last line", {240, 240, 215, 240, 240, 150}, false, U"[0006]", {3, 3}},
        {"goes on in lower case", {240, 240, 215, 240, 240, 150}, false, U"wordings", {6}},
        {"beside a float at the right", {240, 240, 240, 240, 215, 215, 240, 150}, true, U"[0006]", {8}},
    };
    const rect col{40, 80, 240, 300};
    for (const auto& c : cases) {
        std::vector<text_line> lines;
        for (size_t i = 0; i < c.ends.size(); i++) {
            const bool last = i + 1 == c.ends.size() || (c.ends[i] < 240 && !c.beside_float);
            lines.push_back(justified_line(40, c.ends[i], 100 + 12 * float(i), last, U"Word text ",
                                           i == 3 ? c.opens : U""));
        }
        EXPECT_EQ(line_counts(build_paragraphs(lines, col)), c.counts) << c.name;
    }
}

// A line set a size smaller (a definition's note to entry) under a line
// that had room for its first word: no line wrapped to it, a paragraph of
// its own. With no room it goes on; in the same size the lines stand as set.
TEST(BuildParagraphs, ALineInAnotherSizeUnderRoomForItsFirstWordStandsApart) {
    const struct {
        const char* name;
        size_t second_end;  // characters of the second line, five points each from 40
        float size;         // the third line's size
        std::vector<size_t> counts;
    } cases[] = {
        {"note a size smaller", 70, 9, {2, 1}},
        {"no room for its first word", 78, 9, {3}},
        {"same size", 70, 10, {1, 1, 1}},
    };
    const rect col{40, 80, 440, 300};
    for (const auto& c : cases) {
        const std::vector<text_line> lines = {
            make_line(words_of(80, U"word text "), 40, 100),
            make_line(words_of(c.second_end, U"text word "), 40, 112),
            make_line(U"Note 1 to entry: words of the note", 40, 124, c.size)};
        EXPECT_EQ(line_counts(build_paragraphs(lines, col)), c.counts) << c.name;
    }
}

// A line that fills its measure in faces of its own, a size larger than
// the lines under it (a catalogue card's name in bold over its text),
// heads them: no line wrapped. A larger line in the text's face, or one
// in its own face of the text's size, goes on.
TEST(BuildParagraphs, AFullLineInItsOwnFaceASizeLargerHeadsTheTextUnder) {
    const struct {
        const char* name;
        int font;    // the first line's
        float size;  // the first line's; the text under it is 8.5
        std::vector<size_t> counts;
    } cases[] = {
        {"a name in its own face a size larger", 1, 10.5f, {1, 2}},
        {"a size larger in the text's face", 0, 10.5f, {3}},
        {"its own face in the text's size", 1, 8.5f, {3}},
    };
    const rect col{40, 80, 200, 300};
    for (const auto& c : cases) {
        std::vector<text_line> lines = {
            make_line(words_of(size_t(157 / (c.size / 2)), U"Stoneware Mug "), 40, 100, c.size),
            make_line(words_of(37, U"glazed stoneware "), 40, 112, 8.5f),
            make_line(words_of(20, U"kitchens safe "), 40, 122.5f, 8.5f)};
        for (glyph& g : lines[0].glyphs) g.font = c.font;
        EXPECT_EQ(line_counts(build_paragraphs(lines, col)), c.counts) << c.name;
    }
}

// A lone line over one that wraps to the next at a closer step, with more
// white over it too (a form's lines set apart, then the text under them):
// the lead is a paragraph's, though the lone line, nearly as long as the
// measure, need not have stopped short. At its own step, or wrapped no
// closer, it goes on.
TEST(BuildParagraphs, ALoneLineOverTextWrappedCloserStandsApart) {
    const struct {
        const char* name;
        float under;  // the step from the second line to the third; the first is 20 over the second
        std::vector<size_t> counts;
    } cases[] = {
        {"wrapped closer", 12, {1, 2}},
        {"wrapped at the step over it", 20, {3}},
    };
    const rect col{40, 80, 240, 300};
    for (const auto& c : cases) {
        const std::vector<text_line> lines = {make_line(words_of(38, U"form line "), 40, 100),
                                              make_line(words_of(40, U"wrapped text "), 40, 120),
                                              make_line(U"ends here.", 40, 120 + c.under)};
        EXPECT_EQ(line_counts(build_paragraphs(lines, col)), c.counts) << c.name;
    }
}

// Ragged prose in a narrow column: a line that stops well short of the
// measure, because the next line's long first word would not have fit after
// it, goes on there; where that word would have fit, or the line ends its
// sentence, the paragraph ended.
TEST(BuildParagraphs, ALineShortOfALongWrappedWordGoesOn) {
    const struct {
        const char* name;
        const char32_t* line;  // the fourth line, short of the measure
        const char32_t* next;
        std::vector<size_t> counts;
    } cases[] = {
        {"a long word wrapped", U"food stalls are run by the town", U"restaurateurs and the rest.", {5}},
        {"a word that would have fit",
         U"food stalls are run by the town",
         U"and the restaurateurs too.",
         {4, 1}},
        {"a sentence ended", U"food stalls are run by the town.", U"restaurateurs and the rest.", {4, 1}},
    };
    const rect col{40, 80, 260, 300};
    for (const auto& c : cases) {
        std::vector<text_line> lines;
        for (size_t i = 0; i < 3; i++)
            lines.push_back(make_line(words_of(44, U"quay wall steps "), 40, 100 + 12 * float(i)));
        lines.push_back(make_line(c.line, 40, 136));
        lines.push_back(make_line(c.next, 40, 148));
        EXPECT_EQ(line_counts(build_paragraphs(lines, col)), c.counts) << c.name;
    }
}

// A line set in under a lone line and running on past where that line had
// room for its first word is no hanging indent's: an epigraph's source set
// flush right under its last line stands apart from that line.
TEST(BuildParagraphs, AnEpigraphsSourceFlushRightStandsApart) {
    std::string ink = "BT /F1 15 Tf 276 732 Td (LINES) Tj ET\n";
    const char* epigraph[] = {"The child is father of the man;", "And I could wish my days to be",
                              "Bound each to each by natural piety."};
    for (int i = 0; i < 3; i++)
        ink += "BT /F2 9.5 Tf 318 " + std::to_string(691 - 12 * i) + " Td (" + epigraph[i] + ") Tj ET\n";
    ink += "BT /F1 9.5 Tf 397 655 Td (from My Heart Leaps Up) Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc, "Times-Roman", "Times-Italic"));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string page = page_text(doc.pages[0]);
    EXPECT_NE(page.find("natural piety.\n\nfrom My Heart Leaps Up"), std::string::npos) << page;
}

// A back-of-book index: entries at the column's edge, sub-entries set in
// a little, run-over lines set in further. A hang wraps only a full line,
// so a line set in under a line that had room for its first word, or set
// back out from a run-over line short of the entry's edge, or set in under
// a full line that its page list ends, opens an entry of its own; a full
// line's run-over stays with it.
TEST(BuildParagraphs, AnIndexsSubEntriesStandApartFromTheirEntries) {
    const std::string full = "bandwidth, 102, 117, 119, 125, 208, 316, 381, 391, 406, 414,";
    const struct {
        const char* name;
        std::vector<std::pair<int, std::string>> lines;  // each line's left edge and text
        const char* reads;
    } cases[] = {
        {"a sub-entry under an entry ending short",
         {{56, "compiler, 10, 12, 21-25"}, {66, "in C++, 256, 339"}},
         "21-25\n\nin C++"},
        {"a sub-entry under an entry with room for its first word",
         {{56, "bandwidth, 102, 117, 119, 125, 208, 316, 381, 391,"}, {66, "and threads, 10, 13"}},
         "391,\n\nand threads"},
        {"a sub-entry under its entry's run-over line",
         {{56, full}, {76, "102, 117, 119, 125, 208, 316, 381, 391, 406, 439"}, {66, "pitfalls, 3, 179"}},
         "439\n\npitfalls"},
        {"a sub-entry under a full line its pages end",
         {{56, "bandwidth, 102, 117, 119, 125, 208, 316, 381, 391, 406, 419"}, {66, "pitfalls, 3, 179"}},
         "419\n\npitfalls"},
        {"a full line's run-over", {{56, full}, {76, "421, 439"}}, "414, 421, 439"},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, std::string>> all;
        for (int k = 0; k < 3; k++) {
            all.push_back({56, full});
            all.push_back({76, "415, 418"});
        }
        all.insert(all.end(), c.lines.begin(), c.lines.end());
        std::string ink;
        for (size_t i = 0; i < all.size(); i++)
            ink += "BT /F1 9 Tf " + std::to_string(all[i].first) + " " + std::to_string(700 - 11 * int(i)) +
                   " Td (" + all[i].second + ") Tj ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc, "Times-Roman"));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::string page = page_text(doc.pages[0]);
        EXPECT_NE(page.find(c.reads), std::string::npos) << c.name << "\n" << page;
    }
}

// A reference list set with a hanging indent and lead between its entries,
// most of two lines: an entry of one line that nearly fills the column
// ends where the next number opens, though the white over that entry is
// the list's commonest.
TEST(BuildParagraphs, AReferenceListsNextNumberOpensAnEntry) {
    const std::string first =
        "Author, A. (2001). A comparative study of sediment transport in braided rivers. Journal of";
    std::string ink;
    int y = 700;
    for (int n = 1; n <= 6; n++) {
        const std::string label = "[" + std::to_string(n) + "] ";
        const std::string text =
            n == 5
                ? "Author, A. (2012). A comparative study of sediment transport in braided rivers. Springer."
                : first;
        ink += "BT /F1 10 Tf 56 " + std::to_string(y) + " Td (" + label + text + ") Tj ET\n";
        if (n != 5) {
            y -= 15;
            ink += "BT /F1 10 Tf 84 " + std::to_string(y) + " Td (Hydrology, 12\\(3\\), 45-67.) Tj ET\n";
        }
        y -= 20;
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc, "Times-Roman"));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string page = page_text(doc.pages[0]);
    EXPECT_NE(page.find("Springer.\n\n[6]"), std::string::npos) << page;
}

// A form's answers written in boxes drawn side by side along a row, their
// labels over them: the answers read as one row, however tall the boxes
// round them stand (boxes twice their text's height were each read where
// it came, the answers set one under another).
TEST(BuildParagraphs, AnswersInBoxesAlongARowStayOneRow) {
    for (int height : {20, 30}) {
        SCOPED_TRACE(height);
        std::string ink =
            "BT /F1 9 Tf 50 780 Td (Please complete every box of this part of the form.) Tj ET\n";
        const struct {
            int x, w;
            const char *label, *value;
        } boxes[] = {{50, 160, "Registration number", "KX19 RDT"},
                     {230, 150, "Make", "Skoda"},
                     {400, 145, "Colour", "Dark blue"}};
        for (const auto& b : boxes)
            ink += std::to_string(b.x) + " 700 " + std::to_string(b.w) + " " + std::to_string(height) +
                   " re S\nBT /F1 8 Tf " + std::to_string(b.x) + " " + std::to_string(703 + height) +
                   " Td (" + b.label + ") Tj ET\nBT /F1 11 Tf " + std::to_string(b.x + 4) + " " +
                   std::to_string(700 + height / 2 - 4) + " Td (" + b.value + ") Tj ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc));
        const std::string page = page_text(doc.pages[0]);
        EXPECT_NE(page.find("KX19 RDT\tSkoda\tDark blue"), std::string::npos) << page;
    }
}

// A sheet's money format sets the currency sign flush left in its cell,
// the figure flush right: in a cell the white between them is a tab, so
// that the figure keeps its place; a sign set close to its figure, or a
// sign and figure in running text, keep a space.
TEST(BuildParagraphs, ACellsSignSetApartFromItsFigureIsATab) {
    const struct {
        const char* name;
        float figure_x;
        bool in_cell;
        const char* text;
    } cases[] = {
        {"apart in a cell", 150, true, "\xA3\t56.12"},
        {"close in a cell", 112, true, "\xA3 56.12"},
        {"apart in running text", 150, false, "\xA3 56.12"},
    };
    for (const auto& c : cases) {
        const std::vector<text_line> words = {make_line(U"\u00a3", 100, 100),
                                              make_line(U"56.12", c.figure_x, 100)};
        const std::vector<paragraph> paras = build_paragraphs(words, rect{98, 88, 180, 104}, c.in_cell);
        ASSERT_EQ(paras.size(), 1u) << c.name;
        std::string text;
        for (const glyph& g : paras[0].lines[0].glyphs) text += char(g.c);
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// A line of Hebrew words ending at x1, as long as fits from x0 (5 points a
// letter), drawn left to right.
text_line hebrew_line(float x0, float x1, float y) {
    const std::u32string hebrew = U"\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 ";
    std::u32string t;
    while (t.size() * 5 < size_t(x1 - x0)) t += hebrew;
    t.resize(size_t(x1 - x0) / 5);
    while (!t.empty() && t.back() == U' ') t.pop_back();
    text_line l = make_line(t, x1 - 5 * float(t.size()), y);
    l.horizontal = true;
    return l;
}

TEST(RightToLeftParagraphs, RowsJoinFromTheRightAndParagraphsEndOnTheLeft) {
    const rect col{20, 0, 200, 800};
    auto rtl_line = hebrew_line;
    {
        text_line left = make_line(U"Linux", 50, 100),
                  right = make_line(U"\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5", 80, 100);
        left.horizontal = right.horizontal = true;
        const std::vector<paragraph> paras = build_paragraphs({left, right}, col);
        ASSERT_EQ(paras.size(), 1u);
        ASSERT_EQ(paras[0].lines.size(), 1u);
        EXPECT_EQ(paras[0].lines[0].text(), U"\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 Linux");
    }
    const struct {
        const char* name;
        std::vector<text_line> lines;
        std::vector<size_t> counts;
    } cases[] = {
        {"a short line ends its paragraph",
         {rtl_line(20, 200, 100), rtl_line(120, 200, 112), rtl_line(20, 200, 124), rtl_line(60, 200, 136)},
         {2, 2}},
        {"lines that read two ways",
         {rtl_line(20, 200, 100), make_line(std::u32string(36, U'a'), 20, 112)},
         {1, 1}},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = c.lines;
        for (text_line& l : lines) l.horizontal = true;
        EXPECT_EQ(line_counts(build_paragraphs(lines, col)), c.counts) << c.name;
    }
}

// Right-to-left paragraphs apart by their lead: each line reaches the
// column's right, so a line wrapped at the measure is one that reaches its
// left; the short last line of one is no indent of it, and a line of
// running text alone stands at its start, the right.
TEST(RightToLeftParagraphs, ParagraphsApartByTheirLead) {
    const rect col{20, 0, 200, 800};
    auto rtl_line = [](float x0, float y) { return hebrew_line(x0, 200, y); };
    // Two lines, a paragraph's lead, one line, the lead, three lines.
    const std::vector<text_line> lines = {rtl_line(20, 100), rtl_line(35, 112), rtl_line(40, 136),
                                          rtl_line(20, 160), rtl_line(20, 172), rtl_line(90, 184)};
    const std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(line_counts(paras), (std::vector<size_t>{2, 1, 3}));
    // (The lines' words end a space short of the column's left at most.)
    EXPECT_LE(paras[0].left_indent, 5);
    EXPECT_EQ(paras[1].alignment, align::right);
    EXPECT_FLOAT_EQ(paras[1].left_indent, 0);
    EXPECT_LE(paras[2].left_indent, 5);
}

// A lone line set in from the column's right edge stands at its start: a
// Hebrew one flush right at its place (set from the left, the output would
// read it left to right and move its closing stop to the right end), a
// Latin one at its left. So do Hebrew lines that end together there,
// breaking again where the page broke them at the left.
TEST(RightToLeftParagraphs, LinesSetInFromTheRightStandAtTheirStart) {
    const rect col{20, 0, 200, 800};
    const struct {
        const char* name;
        std::vector<text_line> lines;
        align alignment;
        float left, right;
    } cases[] = {
        {"Hebrew", {hebrew_line(120, 170, 100)}, align::right, 0, 30},
        {"Latin", {make_line(U"abc def", 120, 100)}, align::left, 100, 45},
        {"two Hebrew lines ending together, ragged at the left",
         {hebrew_line(40, 190, 100), hebrew_line(110, 190, 112)},
         align::right,
         15,
         10},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = c.lines;
        for (text_line& l : lines) l.horizontal = true;
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        ASSERT_EQ(paras.size(), 1u) << c.name;
        EXPECT_EQ(paras[0].alignment, c.alignment) << c.name;
        EXPECT_NEAR(paras[0].left_indent, c.left, 1) << c.name;
        EXPECT_NEAR(paras[0].right_indent, c.right, 1) << c.name;
    }
}

// A row's pieces read the way its first letters say, the row judged whole:
// an e-mail address left of a Hebrew address reads after it, however many
// its Latin letters, where the text around is Hebrew; a Latin word between
// Hebrew ones comes in its place, its comma (drawn on the Hebrew side,
// touching it) with no space before it, and the full stop drawn left of a
// Latin word that ends the row comes last.
TEST(RightToLeftParagraphs, ARowReadsAsItsFirstLettersSay) {
    const rect col{20, 0, 200, 800};
    const std::u32string hebrew = U"\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 \u05D6\u05D7 \u05D8\u05D9\u05DA";
    const std::u32string latin = U"water quality report";
    const struct {
        const char* name;
        std::vector<text_line> row;  // left to right
        const std::u32string* around;
        std::u32string text;
    } cases[] = {
        {"an e-mail address in a Hebrew column",
         {make_line(U"info@mayim.co.il", 40, 100), make_line(U"\u05D0\u05D1\u05D2 \u05D3\u05D4", 125, 100)},
         &hebrew,
         U"\u05D0\u05D1\u05D2 \u05D3\u05D4 info@mayim.co.il"},
        {"an e-mail address in a Latin column",
         {make_line(U"info@mayim.co.il", 40, 100), make_line(U"\u05D0\u05D1\u05D2 \u05D3\u05D4", 125, 100)},
         &latin,
         U"info@mayim.co.il \u05D0\u05D1\u05D2 \u05D3\u05D4"},
        {"Hebrew first at both ends",
         {make_line(U"\u05D0 Linux Linux", 40, 100), make_line(U"\u05D1\u05D2", 120, 100)},
         nullptr,
         U"\u05D1\u05D2 \u05D0 Linux Linux"},
        {"a Latin word and its comma",
         {make_line(U", \u05D0\u05D1\u05D2", 40, 100), make_line(U"CloudLab", 65, 100),
          make_line(U"\u05D3\u05D4\u05D5", 110, 100)},
         nullptr,
         U"\u05D3\u05D4\u05D5 CloudLab, \u05D0\u05D1\u05D2"},
        {"a full stop after a Latin word at the row's end",
         {make_line(U".SMS", 40, 100), make_line(U"\u05D0\u05D1\u05D2 \u05D3\u05D4-", 60, 100)},
         nullptr,
         U"\u05D0\u05D1\u05D2 \u05D3\u05D4-SMS."},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = c.row;
        if (c.around) lines.push_back(make_line(*c.around, 40, 140));
        for (text_line& l : lines) l.horizontal = true;
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        ASSERT_FALSE(paras.empty()) << c.name;
        ASSERT_FALSE(paras[0].lines.empty()) << c.name;
        EXPECT_EQ(paras[0].lines[0].text(), c.text) << c.name;
    }
}

// A justified right-to-left paragraph: its lines start at the right, all
// but the last fill the column to the left, and its short last line (flush
// right, as deep in from the left as a first line's indent would be) ends
// it, no new paragraph, figures alone too (a telephone number broken at
// its hyphen). Its lines may share an edge set in from the column's, or
// the run's measure set in from both (text under a rule wider than it),
// where a paragraph of two lines is no paragraph indented to its last.
TEST(RightToLeftParagraphs, AJustifiedParagraphKeepsItsShortLastLine) {
    const rect col{20, 0, 200, 800};
    const struct {
        const char* name;
        std::vector<float> starts;  // each line's left end, down the paragraph
        std::vector<size_t> counts;
        align alignment;                 // the first paragraph's
        const char32_t* last = nullptr;  // the last line's text, if not Hebrew
        float end = 200;                 // where the lines start at the right
        size_t gap = 0;                  // the line under a paragraph's white
    } cases[] = {
        {"three full lines and a short one", {20, 20, 20, 120}, {4}, align::justified},
        {"two full lines and a short one", {20, 20, 150}, {3}, align::justified},
        {"lines set in from the column's edge", {40, 40, 40, 110}, {4}, align::justified},
        {"a short last line of figures", {20, 20, 160}, {3}, align::justified, U"7712093."},
        {"two lines at a measure set in from both edges",
         {27, 27, 120, 27, 150},
         {3, 2},
         align::justified,
         nullptr,
         193,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        for (size_t i = 0; i < c.starts.size(); i++)
            lines.push_back(
                hebrew_line(c.starts[i], c.end, 100 + 12 * float(i) + (c.gap && i >= c.gap ? 8 : 0)));
        if (c.last) {
            const std::u32string last = c.last;
            lines.back() = make_line(last, 200 - 5 * float(last.size()), lines.back().baseline);
        }
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        EXPECT_EQ(line_counts(paras), c.counts);
        ASSERT_FALSE(paras.empty());
        EXPECT_EQ(paras[0].alignment, c.alignment);
        // Each paragraph's lines wrap at the measure's left edge, none indented to its last.
        for (const paragraph& p : paras) {
            EXPECT_EQ(p.alignment, c.alignment);
            EXPECT_LE(col.x0 + p.left_indent, c.starts[0] + 10);
        }
    }
}

// Justified Arabic is stretched by tatweels between letters of its lines
// but the last: the paragraph reads without them, the output stretching
// its lines again. A tatweel of the last line, or of a line alone (a
// heading drawn out), is the text's own.
TEST(RightToLeftParagraphs, AJustifiedParagraphLosesTheTatweelsThatStretchedIt) {
    const rect col{20, 0, 200, 800};
    // A line of Arabic words with a tatweel in each, ending at 200 from x0.
    auto arabic = [](float x0, float y) {
        const std::u32string word = U"\u0628\u0640\u0646\u0627 ";
        std::u32string t;
        while ((t.size() + word.size()) * 5 <= size_t(200 - x0)) t += word;
        t.pop_back();
        text_line l = make_line(t, 200 - 5 * float(t.size()), y);
        l.horizontal = true;
        return l;
    };
    auto tatweels = [](const text_line& l) {
        return std::count_if(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == 0x0640; });
    };
    for (const std::vector<float>& starts : {std::vector<float>{20, 20, 20, 120}, std::vector<float>{120}}) {
        const size_t n = starts.size();
        SCOPED_TRACE(n);
        std::vector<text_line> lines;
        for (size_t i = 0; i < n; i++) lines.push_back(arabic(starts[i], 100 + 12 * float(i)));
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        ASSERT_EQ(paras.size(), 1u);
        ASSERT_EQ(paras[0].lines.size(), n);
        for (size_t i = 0; i < n; i++) EXPECT_EQ(tatweels(paras[0].lines[i]) == 0, i + 1 < n) << i;
    }
}

// A right-to-left line that ends in a number broken at its hyphen reads,
// alone, with the hyphen before the digits, as a sign would stand: with
// the number's rest on the next line, the hyphen is the number's and the
// two halves join without a space. A signed number before words, or in
// left-to-right text, stays as it is.
TEST(RightToLeftParagraphs, ANumberBrokenAtItsHyphenJoinsAcrossTheLines) {
    const std::u32string hebrew = U"\u05D1\u05D8\u05DC\u05E4\u05D5\u05DF";
    const struct {
        const char* name;
        std::u32string first, second, joined;
    } cases[] = {
        {"a telephone number", hebrew + U" -054", U"7712093.", hebrew + U" 054-7712093."},
        {"words under it", hebrew + U" -5", hebrew, hebrew + U" -5 " + hebrew},
        {"left to right", U"Call -054", U"7712093.", U"Call -054 7712093."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paragraph p;
        p.lines = {make_line(c.first, 100, 100), make_line(c.second, 100, 112)};
        std::u32string text;
        for (const glyph& g : joined_glyphs(p)) text += g.c;
        EXPECT_EQ(text, c.joined);
    }
}

// A right-to-left list under a line of its own: each item is a paragraph
// of its own, set flush right (its start) as far in as its label, however
// far its last word reaches at the left.
TEST(RightToLeftParagraphs, ListItemsStartAtTheRightAsFarInAsTheirLabels) {
    const rect col{20, 0, 200, 800};
    auto rtl_line = [](std::u32string t, float x1, float y) {
        text_line l = make_line(t, x1 - 5 * float(t.size()), y);
        l.horizontal = true;
        return l;
    };
    const std::u32string words = U"\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 ";
    std::u32string lead;
    while (lead.size() < 32) lead += words;
    const std::vector<text_line> lines = {
        rtl_line(lead, 200, 100),
        rtl_line(U"1. \u05D0\u05D1\u05D2 \u05D3\u05D4", 185, 114),
        rtl_line(U"2. \u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 \u05D0\u05D1\u05D2", 185, 128),
        rtl_line(U"\u2022 \u05D0\u05D1", 185, 142),
    };
    const std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(line_counts(paras), (std::vector<size_t>{1, 1, 1, 1}));
    for (size_t i = 1; i < paras.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paras[i].alignment, align::right);
        EXPECT_NEAR(paras[i].right_indent, 15, 0.5f);
        EXPECT_EQ(paras[i].left_indent, 0);
    }
}

// A right-to-left line starts at its right and ends at its left, so the
// breaks read from a line's ends are read from those: a centred title
// apart from the text under it (where the lead between list items is the
// run's usual step), a short heading in a face of its own apart from the
// last line over it. Letters come in reading order, drawn from the right.
TEST(RightToLeftParagraphs, BreaksReadEachLineFromItsRightEnd) {
    auto line = [](float x0, float x1, float y, float size, int font, std::u32string label = U"") {
        const std::u32string hebrew = U"\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 ";
        std::u32string t = label;
        while (t.size() * size / 2 < x1 - x0) t += hebrew[t.size() % hebrew.size()];
        t.resize(size_t((x1 - x0) / (size / 2)));
        while (t.back() == U' ') t.pop_back();
        text_line l = make_line(t, x1 - size / 2 * float(t.size()), y, size);
        for (glyph& g : l.glyphs) {
            g.font = font;
            const float gx0 = g.box.x0;
            g.box.x0 = l.box.x0 + l.box.x1 - g.box.x1;
            g.box.x1 = l.box.x0 + l.box.x1 - gx0;
        }
        l.horizontal = true;
        return l;
    };
    const struct {
        const char* name;
        rect col;
        std::vector<text_line> lines;
        std::vector<size_t> counts;
    } cases[] = {
        {"a centred title over the text",
         {67, 0, 533, 800},
         {line(133, 462, 125, 14, 0), line(67, 533, 149, 12, 1), line(71, 533, 165, 12, 1),
          line(398, 533, 181, 12, 1), line(87, 533, 205, 12, 1), line(129, 533, 221, 12, 1),
          line(415, 533, 246, 12, 0), line(272, 533, 271, 12, 1, U"1. "), line(84, 533, 295, 12, 1, U"2. "),
          line(471, 533, 311, 12, 1)},
         {1, 3, 2, 1, 1, 2}},
        {"a heading in a face of its own under a paragraph's last line",
         {20, 0, 200, 800},
         {line(20, 200, 100, 10, 0), line(40, 200, 112, 10, 0), line(130, 200, 124, 10, 1),
          line(20, 200, 136, 10, 0), line(80, 200, 148, 10, 0)},
         {2, 1, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(line_counts(build_paragraphs(c.lines, c.col)), c.counts) << c.name;
}

// Pieces set apart on one row join at a tab where they share a baseline,
// or nearly (cells of two sizes centred on their row), or where nothing
// stands in the way of the one moved onto the row's baseline (a choice's
// label lower than a heading). A letterhead's firm name beside its logo,
// most of a line higher, stays apart: on the logo's baseline it would
// overprint the address under it.
TEST(JoinRows, PiecesSetApartJoinUnlessMovingOneRunsIntoAnother) {
    const rect col{20, 0, 560, 800};
    const struct {
        const char* name;
        float name_baseline;
        bool address;  // the address line under the firm's name
        bool joined;
    } cases[] = {
        {"one baseline", 63, true, true},
        {"centred cells of two sizes", 61, true, true},
        {"a firm's name over its address", 56.25f, true, false},
        {"a label off the row with nothing near", 56.25f, false, true},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {make_line(U"HBK", 60, 63, 14),
                                        make_line(U"Hartwig Bremer Kanzlei", 420, c.name_baseline, 8)};
        if (c.address) lines.push_back(make_line(U"Lindenallee 42", 440, c.name_baseline + 10.5f, 8));
        for (text_line& l : lines) l.horizontal = true;
        bool joined = false;
        for (const paragraph& p : build_paragraphs(lines, col))
            for (const text_line& l : p.lines)
                joined = joined || (l.text().find(U"HBK") != std::u32string::npos &&
                                    l.text().find(U"Kanzlei") != std::u32string::npos);
        EXPECT_EQ(joined, c.joined) << c.name;
    }
}

// A step's number centred in a drawn circle stands lower or higher than
// the text beside it: the row it joins keeps the text's baseline, else
// the space over the step grew by the difference.
TEST(JoinRows, ShortLabelOffTheBaselineKeepsTheTextsBaseline) {
    const rect col{20, 0, 560, 800};
    const struct {
        const char* name;
        float number_baseline;
    } cases[] = {
        {"number lower", 416.25f},
        {"number higher", 408.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"1", 55, c.number_baseline),
                                        make_line(U"Heat the oven and grease the tin,", 77, 412.5f),
                                        make_line(U"then line it with parchment.", 77, 423.75f)};
        for (text_line& l : lines) l.horizontal = true;
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        ASSERT_FALSE(paras.empty());
        ASSERT_FALSE(paras[0].lines.empty());
        EXPECT_EQ(paras[0].lines[0].text().substr(0, 6), U"1\tHeat");
        EXPECT_FLOAT_EQ(paras[0].lines[0].baseline, 412.5f);
    }
}

// A row whose pieces stand two ems apart: white typed out in spaces (a
// worksheet's header fields) sets the next piece at a tab, as the page
// spaces it; the same white with one word space in it (glyphs the text
// layer lost) stays a space.
TEST(JoinRows, WhiteTypedInSpacesIsATab) {
    const rect col{20, 0, 560, 800};
    const struct {
        const char* name;
        text_line line;
        std::u32string want;
    } cases[] = {
        {"typed spaces", make_line(U"At the Market    Name:", 60, 100), U"At the Market\tName:"},
        {"one space, then white", make_line(U"At the Market Name:", 60, 100, 10, 14, 15),
         U"At the Market Name:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> pieces = split_at_gaps(c.line);
        ASSERT_EQ(pieces.size(), 2u);
        const std::vector<paragraph> paras = build_paragraphs(pieces, col);
        ASSERT_EQ(paras.size(), 1u);
        ASSERT_EQ(paras[0].lines.size(), 1u);
        EXPECT_EQ(paras[0].lines[0].text(), c.want);
    }
}

// A value set a little more than an em after the one before it on its
// row stands at a tab where it starts the column that the rows near it
// share (a ticket's labels over their values, the rows read in cells of
// their own); lined up by chance with one row only, or where the rows
// leave it no column, it stays a space apart.
TEST(JoinRows, AValueUnderItsLabelInAColumnOfNearRowsStandsAtATab) {
    const struct {
        const char* name;
        bool labels, prices;
        const char32_t* want;
    } cases[] = {
        {"labels over, prices under", true, true, U"Harbour Hall\tStalls B"},
        {"labels over only", true, false, U"Harbour Hall Stalls B"},
        {"alone", false, false, U"Harbour Hall Stalls B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Values in 11 points, "Stalls B" 17 points (a little over an em) on.
        std::vector<text_line> lines = {make_line(U"Harbour Hall", 0, 110, 11),
                                        make_line(U"Stalls B", 83, 110, 11)};
        if (c.labels)
            for (text_line l : {make_line(U"VENUE", 0, 100, 7), make_line(U"SECTION", 83, 100, 7)})
                lines.push_back(l);
        if (c.prices)
            for (text_line l : {make_line(U"EUR 64", 0, 122, 11), make_line(U"Jonas", 83, 122, 11)})
                lines.push_back(l);
        for (text_line& l : lines) l.horizontal = true;
        mark_column_starts(lines);
        // The values' row as a cell of its own reads it.
        const std::vector<paragraph> paras = build_paragraphs({lines[0], lines[1]}, {0, 100, 200, 114}, true);
        ASSERT_EQ(paras.size(), 1u);
        ASSERT_EQ(paras[0].lines.size(), 1u);
        EXPECT_EQ(paras[0].lines[0].text(), c.want);
    }
}

// A large piece beside several small lines (a letterhead's firm name beside
// its address block, on either side) joins the line whose baseline is
// nearest its own, however far its top reaches up, and the lines keep
// their order round it.
TEST(JoinRows, LargePieceJoinsTheLineOnItsBaseline) {
    const rect col{20, 0, 560, 800};
    const std::u32string address[] = {U"Suite 210, 45 King Street", U"Toronto, ON M5H 1J8", U"T 416 555 0199",
                                      U"office@meridian.example"};
    const struct {
        const char* name;
        float firm_baseline;
        float firm_x;
        bool firm_left;
        size_t joins;  // the address line the firm's name joins
    } cases[] = {
        {"top-aligned: on the third line", 112.5f, 400, false, 2},
        {"centred: on the second line", 103.5f, 400, false, 1},
        {"bottom-aligned: on the last line", 126, 400, false, 3},
        {"on the left, centred", 114, 60, true, 2},
        // Two of the small em's word spaces would not part them.
        {"close by: still at a tab", 91, 250, false, 0},
    };
    for (const auto& c : cases) {
        // The firm's name first, where its top comes.
        std::vector<text_line> lines = {make_line(U"Meridian", c.firm_x, c.firm_baseline, 30)};
        for (size_t k = 0; k < 4; k++)
            lines.push_back(make_line(address[k], c.firm_left ? 250 : 100, 91 + 12 * float(k), 9));
        for (text_line& l : lines) l.horizontal = true;
        std::vector<std::u32string> got;
        for (const paragraph& p : build_paragraphs(lines, col))
            for (const text_line& l : p.lines) got.push_back(l.text());
        std::vector<std::u32string> want(std::begin(address), std::end(address));
        want[c.joins] = c.firm_left ? U"Meridian\t" + want[c.joins] : want[c.joins] + U"\tMeridian";
        EXPECT_EQ(got, want) << c.name;
    }
}

// A chapter's number many times the size of the label and title beside it
// shares a row only with a line less than that line's em off its baseline:
// set well below them both, it stands alone and each line keeps its own
// height (moved onto the number's baseline, the title would drop under the
// rule drawn below it).
TEST(JoinRows, AHugeNumberJoinsOnlyALineOnItsBaseline) {
    const struct {
        const char* name;
        float number_baseline;
        bool label;
        std::vector<std::u32string> want;
    } cases[] = {
        {"below a label and a title", 164, true, {U"CHAPTER", U"Quadratic Equations", U"7"}},
        {"below a title", 164, false, {U"Quadratic Equations", U"7"}},
        {"on the title's baseline", 119, true, {U"CHAPTER", U"7\tQuadratic Equations"}},
        {"a little off the title's baseline", 133, true, {U"CHAPTER", U"7\tQuadratic Equations"}},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {make_line(U"7", 42, c.number_baseline, 110),
                                        make_line(U"Quadratic Equations", 156, 119, 24)};
        if (c.label) lines.push_back(make_line(U"CHAPTER", 156, 85, 10));
        for (text_line& l : lines) l.horizontal = true;
        std::vector<std::u32string> got;
        for (const paragraph& p : build_paragraphs(lines, {20, 0, 560, 800}))
            for (const text_line& l : p.lines) {
                got.push_back(l.text());
                if (l.text() == U"Quadratic Equations") {
                    EXPECT_EQ(l.baseline, 119) << c.name;
                }
            }
        std::sort(got.begin(), got.end());
        std::vector<std::u32string> want = c.want;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.name;
    }
}

// A monogram set large beside its firm's small tagline (a logo's letters)
// stands apart at less than its em: white far wider than a word space of
// either size is a tab; a word space stays one.
TEST(JoinRows, LargeAndSmallPiecesPartAtLessThanTheLargerEm) {
    const struct {
        const char* name;
        float gap;
        const char32_t* want;
    } cases[] = {
        {"a monogram beside its tagline", 24, U"NB\tOffice supplies"},
        {"a word space", 6, U"NB Office supplies"},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {make_line(U"NB", 60, 100, 26),
                                        make_line(U"Office supplies", 86 + c.gap, 98, 9)};
        for (text_line& l : lines) l.horizontal = true;
        const std::vector<paragraph> paras = build_paragraphs(lines, {20, 0, 560, 800});
        ASSERT_EQ(paras.size(), 1u) << c.name;
        ASSERT_EQ(paras[0].lines.size(), 1u) << c.name;
        EXPECT_EQ(paras[0].lines[0].text(), c.want) << c.name;
    }
}

// A form's choices on one row, each opening with its box to tick, an em or
// more apart: each stands at a tab, not a word space after the one before.
// A word space before a box, or such white before a word, stays a space.
TEST(JoinRows, AChoicesBoxSetApartStandsAtATab) {
    const struct {
        const char* name;
        const char32_t* next;
        float gap;
        const char32_t* want;
    } cases[] = {
        {"a box an em and a half on", U"\u2610 former smoker", 14, U"\u2612 no\t\u2610 former smoker"},
        {"a box a word space on", U"\u2610 former smoker", 3, U"\u2612 no \u2610 former smoker"},
        {"a word as far on", U"former smoker", 14, U"\u2612 no former smoker"},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {make_line(U"\u2612 no", 100, 100),
                                        make_line(c.next, 120 + c.gap, 100)};
        for (text_line& l : lines) l.horizontal = true;
        const std::vector<paragraph> paras = build_paragraphs(lines, {20, 0, 560, 800});
        ASSERT_EQ(paras.size(), 1u) << c.name;
        ASSERT_EQ(paras[0].lines.size(), 1u) << c.name;
        EXPECT_EQ(paras[0].lines[0].text(), c.want) << c.name;
    }
}

// A form's signature line: a label with its blank to fill in, set an em or
// more after the piece before it or followed by one, stands at a tab, so
// that its fields line up with the lines under and over it. A blank alone,
// a word space after a blank and words set as far apart keep their spaces;
// dots are a leader's tab.
TEST(JoinRows, AFormsFieldSetApartStandsAtATab) {
    const struct {
        const char* name;
        const char32_t* first;
        const char32_t* next;
        float gap;
        const char32_t* want;
    } cases[] = {
        {"a field after a blank", U"Name ______", U"Date ______", 15, U"Name ______\tDate ______"},
        {"a field after a label", U"Name of person", U"Date ______", 15, U"Name of person\tDate ______"},
        {"a label after a blank", U"Name ______", U"Date", 15, U"Name ______\tDate"},
        {"a label after dots", U"Name ......", U"Date", 15, U"Name\tDate"},
        {"a page after dots", U"Scope ......", U"12", 15, U"Scope\t12"},
        {"a word after a bare blank", U"______", U"Date", 15, U"______ Date"},
        {"a word space after a blank", U"Name ______", U"Date", 3, U"Name ______ Date"},
        {"words as far apart", U"Name of person", U"taking part", 15, U"Name of person taking part"},
    };
    for (const auto& c : cases) {
        const std::u32string first = c.first;
        std::vector<text_line> lines = {make_line(first, 100, 100),
                                        make_line(c.next, 100 + 5 * float(first.size()) + c.gap, 100)};
        for (text_line& l : lines) l.horizontal = true;
        const std::vector<paragraph> paras = build_paragraphs(lines, {20, 0, 560, 800});
        ASSERT_EQ(paras.size(), 1u) << c.name;
        ASSERT_EQ(paras[0].lines.size(), 1u) << c.name;
        EXPECT_EQ(paras[0].lines[0].text(), c.want) << c.name;
    }
}

// A piece between two others on their row joins both, though its baseline
// is off theirs (a formula set larger between a question's words): the
// words after it do not stand next to the words before it.
TEST(JoinRows, PieceBetweenJoinsBothSides) {
    std::vector<text_line> lines = {make_line(U"Value of", 50, 100), make_line(U"S(n)", 95, 102.5f, 14),
                                    make_line(U"where n > 0", 128, 100)};
    for (text_line& l : lines) l.horizontal = true;
    const std::vector<paragraph> paras = build_paragraphs(lines, {20, 0, 560, 800});
    ASSERT_EQ(paras.size(), 1u);
    ASSERT_EQ(paras[0].lines.size(), 1u);
    EXPECT_EQ(paras[0].lines[0].text(), U"Value of S(n) where n > 0");
}

// Two columns under a full-width title, with a full-width footer: the
// title, then the left column, then the right column, then the footer.
// A line's size is the commonest glyph size in quarter points; of sizes
// equally common, the smallest.
TEST(LineSize, CommonestQuarterPointSize) {
    struct Case {
        std::vector<float> sizes;
        float want;
    } cases[] = {
        {{}, 0.0f},
        {{10, 10, 10}, 10.0f},
        {{10.1f, 9.95f, 10.05f}, 10.0f},     // the same quarter point
        {{12, 8, 8, 12, 8}, 8.0f},           // the commonest, wherever it stands
        {{12, 12, 8, 8}, 8.0f},              // equals: the smallest
        {{9, 14, 14, 9, 11, 14, 9}, 9.0f},   // three each: the smallest
        {{7.13f, 7.13f, 7.12f, 20}, 7.25f},  // rounded before counting
    };
    for (const Case& c : cases) {
        text_line l;
        for (float s : c.sizes) {
            glyph g;
            g.size = s;
            l.glyphs.push_back(g);
        }
        EXPECT_FLOAT_EQ(l.size(), c.want) << c.sizes.size() << " glyphs";
    }
}

TEST(MarkShifts, RaisedAndLoweredSmallGlyphs) {
    // "x2" with a raised small 2, "H2O" with a lowered small 2, and a small
    // letter on the baseline (small capitals) left alone.
    struct {
        float rise;  // of the small glyph above the baseline
        int8_t shift;
    } cases[] = {{4, 1}, {-2, -1}, {0, 0}};
    for (const auto& c : cases) {
        text_line l = make_line(U"ab2", 0, 100);
        l.glyphs[2].size = 6;
        std::vector<float> origins = {100, 100, 100 - c.rise};
        mark_shifts(l, origins);
        EXPECT_EQ(l.glyphs[2].shift, c.shift) << c.rise;
        EXPECT_EQ(l.glyphs[0].shift, 0);
    }
}

TEST(MarkShifts, ASignRaisedToTheTopOfLargeFiguresOverSmallText) {
    // "$29/month": a 16-point sign by 34-point figures over a 10-point
    // "/month" (the line's main size). Raised, the sign is a superscript to
    // the figures; on their baseline, or beside words rather than figures
    // (a heading's large letters), it is not.
    struct {
        std::u32string text;
        float rise;  // of the sign above the figures' baseline
        int8_t shift;
    } cases[] = {{U"$29/month", 12, 1}, {U"$29/month", 0, 0}, {U"$AB/month", 12, 0}};
    for (const auto& c : cases) {
        text_line l = make_line(c.text, 0, 100);
        std::vector<float> origins(l.glyphs.size(), 100);
        l.glyphs[0].size = 16;
        origins[0] = 100 - c.rise;
        l.glyphs[1].size = l.glyphs[2].size = 34;
        mark_shifts(l, origins);
        EXPECT_EQ(l.glyphs[0].shift, c.shift) << c.rise;
        EXPECT_EQ(l.glyphs[1].shift, 0);
        EXPECT_EQ(l.glyphs[3].shift, 0);
    }
}

// A line the extractor gave is cut where a glyph stands on another row of
// a formula: a numerator or a matrix's row beside the row (of one size,
// most of an em up or down), a limit under the row (smaller, well under
// it), a limit over or under a sum's sign (across its width), a big
// figure's small label under it (lowered more than its own size, its top
// under the figure's baseline). Scripts, however high, and a sign's
// scripts beside it stay.
TEST(RowCuts, GlyphsOnOtherRowsOfAFormula) {
    struct Case {
        const char* what;
        std::u32string text;      // "_" for a space
        std::vector<float> dy;    // each glyph's baseline under the first's
        std::vector<float> size;  // each glyph's size
        std::vector<size_t> want;
    } cases[] = {
        {"superscript", U"x2+", {0, -5, 0}, {10, 7, 10}, {}},
        {"superscript of a superscript", U"ex2+", {0, -4, -9, 0}, {10, 7, 5, 10}, {}},
        {"subscript", U"a1+", {0, 3, 0}, {10, 7, 10}, {}},
        {"numerator beside its row", U"x=_n+1", {0, 0, 0, -7, -7, -7}, {10, 10, 10, 10, 10, 10}, {3}},
        {"a raised note of the line's size", U"ab1", {0, 0, -3}, {10, 10, 10}, {}},
        {"lower limit then the row", U"i1_x", {8, 8, 8, 0}, {7, 7, 7, 10}, {3}},
        {"limit over a sum's sign", U"n\u2211", {-9, 0}, {7, 12}, {1}},
        {"scripts beside an integral's sign", U"\u222B0", {0, 6}, {12, 7}, {}},
        {"subscript of a subscript", U"xij", {0, 3, 5}, {10, 7, 5}, {}},
        {"label under a big figure", U"48ab", {0, 0, 29, 29}, {54, 54, 8.5f, 8.5f}, {2}},
        {"label drawn before the next figure", U"ab48", {29, 29, 0, 0}, {8.5f, 8.5f, 54, 54}, {2}},
    };
    for (const Case& c : cases) {
        std::vector<glyph> gs;
        std::vector<float> origins;
        float x = 0;
        for (size_t i = 0; i < c.text.size(); i++) {
            glyph g;
            g.c = c.text[i] == U'_' ? U' ' : c.text[i];
            g.size = c.size[i];
            const float y = 100 + c.dy[i];
            // A limit over or under its sign stands across it.
            const bool over_sign = i + 1 < c.text.size() && large_operator(c.text[i + 1]);
            const float at = over_sign ? x + 1 : x;
            g.box = {at, y - 0.8f * g.size, at + g.size / 2, y + 0.2f * g.size};
            if (!over_sign) x += g.size / 2;
            gs.push_back(g);
            origins.push_back(y);
        }
        EXPECT_EQ(row_cuts(gs, origins), c.want) << c.what;
    }
}

TEST(ApplyDecorations, UnderlinesAndStrikesMarkTheirGlyphs) {
    // "link text" from x = 0 (5 points a character) on baseline 100, on a
    // page `page` wide (0: not told).
    struct {
        const char* name;
        float y, x0, x1;
        uint8_t decoration;  // of glyph 0 ('l') and glyph 5 ('t')
        uint8_t second;
        bool kept;  // the rule stays a shape
        float page = 0;
    } cases[] = {
        {"underline of the first word", 101.5f, 0, 20, 1, 0, false},
        {"strike through all", 97.0f, 0, 45, 2, 2, false},
        {"rule past the text", 101.5f, -30, 80, 0, 0, true},
        {"rule far below", 112.0f, 0, 45, 0, 0, true},
        // A link's underline under the last word, which the paper's edge
        // cut off: it runs on past the edge with the letters cut.
        {"underline past the paper's edge", 101.5f, 25, 80, 0, 1, false, 44},
        {"rule past the text, short of the edge", 101.5f, 25, 80, 0, 0, true, 60},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {make_line(U"link text", 0, 100)};
        std::vector<shape> shapes = {stroke_line(c.x0, c.y, c.x1, c.y)};
        apply_decorations(lines, shapes, c.page);
        EXPECT_EQ(lines[0].glyphs[0].decoration, c.decoration) << c.name;
        EXPECT_EQ(lines[0].glyphs[5].decoration, c.second) << c.name;
        ASSERT_EQ(shapes.size(), c.kept ? 1u : 0u) << c.name;
        // A rule that stays a shape keeps its path.
        if (c.kept) EXPECT_FALSE(shapes[0].cmds.empty()) << c.name;
    }
}

// Two solid strokes of one length right under a word are its double
// underline (a redline's inserted text), the lower one also past the band
// an underline keeps to: both go, and the word reads double underlined.
// A rule of other ends under an underline stays a rule.
TEST(ApplyDecorations, TwoStrokesUnderAWordAreItsDoubleUnderline) {
    struct {
        const char* name;
        float lower_y, lower_x1;
        uint8_t decoration;
        size_t kept;
    } cases[] = {
        {"both in the underline's band", 102.5f, 20, 3, 0},
        {"the lower past the band", 103.8f, 20, 3, 0},
        {"a rule of other ends under it", 103.8f, 45, 1, 1},
        {"a rule well under it", 106.0f, 20, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"link text", 0, 100)};
        std::vector<shape> shapes = {stroke_line(0, 101.2f, 20, 101.2f),
                                     stroke_line(0, c.lower_y, c.lower_x1, c.lower_y)};
        apply_decorations(lines, shapes, 0);
        EXPECT_EQ(lines[0].glyphs[0].decoration, c.decoration);
        EXPECT_EQ(lines[0].glyphs[5].decoration, 0);
        EXPECT_EQ(shapes.size(), c.kept);
    }
}

// A displayed fraction at its row's size ("1" over "n + 1", its bar drawn
// between them) joins its row "x =": the bar is the fraction's, so the
// raised numerator, spaces and all, is underlined and the lowered
// denominator is left plain; struck through, the bar ran across both parts
// in the output. A rule through a row holding a raised letter (a struck
// "x2 + y") strikes all its letters still.
TEST(ApplyDecorations, AFractionsBarUnderlinesItsNumeratorOnly) {
    struct {
        const char* name;
        std::string ink;
        std::string raised, lowered;  // the letters each takes, in order
        uint8_t raised_decoration, lowered_decoration, level_decoration;
    } cases[] = {
        {"a fraction's bar",
         hostile::line_from_top(100, 100, 11, "x =", 842) +
             hostile::line_from_top(118, 92, 11, "a + b", 842) +
             hostile::line_from_top(118, 107, 11, "c + d", 842) + "0.5 w 117.5 745.5 m 143.5 745.5 l S",
         "a + b", "c+d", 1, 0, 0},
        // A browser's: the parts a size smaller than the row, the bar (the
        // numerator's underline, padded) past both of them on either side.
        {"a padded bar over smaller parts",
         hostile::line_from_top(100, 100, 10.5f, "5.", 842) +
             hostile::line_from_top(120, 95, 9.5f, "x", 842) +
             hostile::line_from_top(120, 106, 9.5f, "4", 842) +
             hostile::line_from_top(131, 100, 10.5f, "+ 3 = 9", 842) + "117.4 744.1 10.7 0.7 re f",
         "x", "4", 1, 0, 0},
        {"a strike through a raised letter",
         "BT /F1 11 Tf 1 0 0 1 100 742 Tm (x) Tj /F1 7 Tf 4 Ts (2) Tj /F1 11 Tf 0 Ts ( + y) Tj ET "
         "0.5 w 100 745.5 m 126 745.5 l S",
         "2", "", 2, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(c.ink, "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        ASSERT_EQ(page.paragraphs.size(), 1u) << page_text(page);
        ASSERT_EQ(page.paragraphs[0].lines.size(), 1u) << page_text(page);
        std::string raised, lowered;
        for (const glyph& g : page.paragraphs[0].lines[0].glyphs) {
            if (g.shift > 0) {
                raised.push_back(char(g.c));
                EXPECT_EQ(g.decoration, c.raised_decoration) << char(g.c);
            } else if (g.shift < 0) {
                lowered.push_back(char(g.c));
                EXPECT_EQ(g.decoration, c.lowered_decoration) << char(g.c);
            } else if (g.c != U' ') {
                EXPECT_EQ(g.decoration, g.c == U'x' || g.c == U'y' || g.c == U'+' ? c.level_decoration : 0)
                    << char(g.c);
            }
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(lowered, c.lowered);
        // The rule went into the text: no drawing is left of it.
        EXPECT_TRUE(page.drawings.empty());
    }
}

// Two pieces of a row under two ems apart ("Economy" ends at 113.7, "Stub"
// starts at 132): a rule drawn between them past the row's height (a
// ticket's tear line, a column rule) sets the second apart at a tab; a bar
// no taller than the row, or none, leaves a word space.
TEST(JoinRows, ARuleDrawnBetweenPiecesOfARowSetsThemApart) {
    const std::string row = "BT /F1 10 Tf 72 700 Td (Economy) Tj ET BT /F1 10 Tf 132 700 Td (Stub) Tj ET\n";
    const struct {
        const char* name;
        std::string rule;
        char32_t between;
    } cases[] = {
        {"a dashed tear line", "0.75 w [3 2] 0 d 122 760 m 122 640 l S", U'\t'},
        {"a solid column rule", "0.5 w 122 720 m 122 660 l S", U'\t'},
        {"a bar a line tall", "0.5 w 122 708 m 122 697 l S", U' '},
        {"no rule", "", U' '},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(row + c.rule, "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        ASSERT_EQ(page.paragraphs.size(), 1u) << page_text(page);
        ASSERT_EQ(page.paragraphs[0].lines.size(), 1u) << page_text(page);
        const std::u32string text = page.paragraphs[0].lines[0].text();
        EXPECT_EQ(text, U"Economy" + std::u32string(1, c.between) + U"Stub") << page_text(page);
    }
}

// A dish and its price on baseline 100 ("Soup" at 0-20, "9.50" at 80-100)
// with a row of small squares drawn between them: enough dots join them
// into one line parted by a leader tab and leave the shapes; too few, or a
// row of dots with no text after it (a line to write on), stay drawn.
TEST(JoinDrawnLeaders, DotsBetweenTwoPiecesOfARowJoinThem) {
    struct {
        const char* name;
        int dots;
        bool price;
        bool joined;
    } cases[] = {
        {"a leader between a dish and its price", 18, true, true},
        {"three dots", 3, true, false},
        {"dots with nothing after them", 18, false, false},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {make_line(U"Soup", 0, 100)};
        if (c.price) lines.push_back(make_line(U"9.50", 80, 100));
        std::vector<shape> shapes;
        for (int i = 0; i < c.dots; i++) {
            const float x = 24 + 3 * float(i);
            shapes.push_back(cornered_box({x, 96.5f, x + 1, 97.5f}, 0x666666));
        }
        join_drawn_leaders(lines, shapes);
        EXPECT_EQ(shapes.size(), c.joined ? 0u : size_t(c.dots)) << c.name;
        ASSERT_EQ(lines.size(), c.joined || !c.price ? 1u : 2u) << c.name;
        if (!c.joined) continue;
        EXPECT_EQ(ascii(lines[0].glyphs), "Soup\t9.50") << c.name;
        EXPECT_EQ(lines[0].glyphs[4].leader, 1) << c.name;
        EXPECT_FLOAT_EQ(lines[0].box.x1, 100) << c.name;
    }
}

// Two cells side by side on a row, each a dish, a drawn leader and its
// price, the second dish a cell's white after the first price in one
// piece with it ("9.50  Tea"): each dish joins its own price, the second
// a piece of its own; a price a word space from the words after it keeps
// them.
TEST(JoinDrawnLeaders, EachCellOfARowJoinsItsOwnValue) {
    struct {
        const char* name;
        float gap;  // white between the first price and the second dish
        std::vector<std::string> want;
    } cases[] = {
        {"a cell's white", 10, {"Soup\t9.50", "Tea\t2.10"}},
        {"a word space", 3, {"Soup\t9.50 Tea"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text_line middle = make_line(U"9.50 Tea", 80, 100, 10, 5, c.gap - 5);
        std::vector<text_line> lines = {make_line(U"Soup", 0, 100), middle};
        std::vector<shape> shapes;
        for (int i = 0; i < 18; i++) {
            const float x = 24 + 3 * float(i);
            shapes.push_back(cornered_box({x, 96.5f, x + 1, 97.5f}, 0x666666));
        }
        const float tea_x1 = middle.box.x1;
        if (c.gap > 5) {
            for (int i = 0; i < 18; i++) {
                const float x = tea_x1 + 4 + 3 * float(i);
                shapes.push_back(cornered_box({x, 96.5f, x + 1, 97.5f}, 0x666666));
            }
            lines.push_back(make_line(U"2.10", tea_x1 + 60, 100));
        }
        join_drawn_leaders(lines, shapes);
        std::vector<std::string> got;
        for (const text_line& l : lines) got.push_back(ascii(l.glyphs));
        EXPECT_EQ(got, c.want);
    }
}

TEST(OrderReading, FollowsColumns) {
    std::vector<rect> boxes;
    boxes.push_back({100, 40, 500, 60});  // 0 title across both columns
    for (int i = 0; i < 5; i++) {
        float y = 100 + 14 * float(i);
        boxes.push_back({320, y, 540, y + 10});  // right column first in the input
        boxes.push_back({60, y, 290, y + 10});
    }
    boxes.push_back({60, 300, 540, 310});  // 11 footer
    std::vector<column_run> runs = order_reading(boxes);
    std::vector<int> order;
    for (const column_run& r : runs) order.insert(order.end(), r.items.begin(), r.items.end());
    std::vector<int> expected = {0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11};
    EXPECT_EQ(order, expected);
    ASSERT_GE(runs.size(), 3u);
}

std::vector<int> flat_order(const std::vector<column_run>& runs) {
    std::vector<int> order;
    for (const column_run& r : runs) order.insert(order.end(), r.items.begin(), r.items.end());
    return order;
}

// Two displayed equations one under the other, each with its number
// flush right, over a shorter line of text (a browser's page of a
// textbook, where the white between the line's end and the numbers runs
// down all three rows): each number reads with its equation's row. Short
// pieces that are no equations' numbers on neighbouring rows (a column
// of short lines beside others) still read as a column of their own.
TEST(OrderReading, EquationNumbersOnNeighbouringRowsReadWithTheirRows) {
    const std::vector<rect> boxes = {
        {382.4f, 67.8f, 408.4f, 80.6f},   // 0 "(4.9)", drawn first
        {375.4f, 93.3f, 408.4f, 106.1f},  // 1 "(4.10)"
        {159.6f, 67.8f, 273.7f, 80.6f},   // 2 v = ...
        {128.4f, 93.3f, 297.9f, 106.1f},  // 3 a = ...
        {51.0f, 119.0f, 349.8f, 131.3f},  // 4 "To find the motion ... these steps:"
    };
    struct {
        const char* name;
        char mark;  // of boxes 0 and 1
        std::vector<int> want;
    } cases[] = {
        {"equations' numbers", kEquationNumberBox, {2, 0, 3, 1, 4}},
        {"other short pieces", 0, {2, 3, 4, 0, 1}},
    };
    for (const auto& c : cases) {
        const std::vector<char> marks = {c.mark, c.mark, 0, 0, 0};
        EXPECT_EQ(flat_order(order_reading(boxes, 4.0f, false, marks)), c.want) << c.name;
    }
}

// A form's priced options: a box, its label, the price flush right, row
// after row, over a declaration whose lines end well short of the prices.
// Each price reads with its row, not as a column after all the labels.
TEST(OrderReading, PricesFlushRightOnRowAfterRowReadWithTheirRows) {
    std::vector<rect> boxes;
    const float label_x1[] = {156, 168.5f, 197.5f, 116};
    const float price_x0[] = {517.7f, 517.7f, 517.7f, 529.8f};  // the last is "free"
    for (int r = 0; r < 4; r++) {
        const float y = 500 + 18 * float(r);
        boxes.push_back({49.6f, y, 60.4f, y + 10.8f});      // the box
        boxes.push_back({66, y, label_x1[r], y + 10});      // its label
        boxes.push_back({price_x0[r], y, 545.3f, y + 10});  // the price
    }
    boxes.push_back({50, 602.3f, 407.6f, 611.8f});  // the declaration's lines
    boxes.push_back({50, 614.3f, 322.1f, 623.8f});
    const std::vector<int> order = flat_order(order_reading(boxes));
    ASSERT_EQ(order.size(), boxes.size());
    for (int r = 0; r < 4; r++) {
        const auto label = std::find(order.begin(), order.end(), 3 * r + 1);
        ASSERT_NE(label, order.end());
        EXPECT_EQ(*(label + 1), 3 * r + 2) << "row " << r;
    }
}

// A theorem set in a frame, its equation's number inset by the frame's
// padding, then a proof under the frame with an equation of its own, its
// number at the text's edge: the numbers end ten points apart, yet each
// reads with its equation's row, not as a column after the proof's lines.
TEST(OrderReading, EquationNumbersOffOneEdgeReadWithTheirRows) {
    const std::vector<rect> boxes = {
        {87.8f, 471.8f, 463.3f, 484.0f},   // 0 "Theorem 7.3 ... such that", in the frame
        {114.0f, 492.0f, 260.8f, 504.2f},  // 1 f'(c) = ...
        {499.3f, 492.0f, 524.2f, 504.2f},  // 2 "(7.2)", in the frame
        {78.0f, 528.0f, 364.1f, 540.2f},   // 3 "Proof. Apply ... function"
        {104.3f, 548.3f, 366.2f, 560.5f},  // 4 g(x) = ...
        {509.1f, 548.3f, 534.0f, 560.5f},  // 5 "(7.3)"
        {78.0f, 569.3f, 525.2f, 581.5f},   // 6 "which is continuous ..."
        {78.0f, 583.5f, 383.5f, 595.7f},   // 7 "point c with ..."
    };
    const std::vector<char> marks = {0, 0, kEquationNumberBox, 0, 0, kEquationNumberBox, 0, 0};
    EXPECT_EQ(flat_order(order_reading(boxes, 4.0f, false, marks)),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// On a page written right to left the columns read from the right: the
// title over them first, then the right column, the left one, and what
// runs across under them. A short block at the top left over a title
// (standing over the columns, not beside them) still reads first.
TEST(OrderReading, RightToLeftColumnsReadFromTheRight) {
    std::vector<rect> boxes;
    boxes.push_back({100, 40, 500, 60});  // 0 title across both columns
    for (int i = 0; i < 5; i++) {
        float y = 100 + 14 * float(i);
        boxes.push_back({60, y, 290, y + 10});   // left column: 1, 3, 5, ...
        boxes.push_back({320, y, 540, y + 10});  // right column: 2, 4, 6, ...
    }
    boxes.push_back({60, 300, 540, 310});  // 11 footer
    const std::vector<int> expected = {0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11};
    EXPECT_EQ(flat_order(order_reading(boxes, 4.0f, true)), expected);
    EXPECT_EQ(flat_order(order_reading(boxes)), (std::vector<int>{0, 1, 3, 5, 7, 9, 2, 4, 6, 8, 10, 11}));
    // Three columns: right, middle, left.
    boxes.clear();
    for (int i = 0; i < 4; i++) {
        float y = 100 + 14 * float(i);
        for (float x : {60.0f, 230.0f, 400.0f}) boxes.push_back({x, y, x + 150, y + 10});
    }
    EXPECT_EQ(flat_order(order_reading(boxes, 4.0f, true)),
              (std::vector<int>{2, 5, 8, 11, 1, 4, 7, 10, 0, 3, 6, 9}));
}

// Three short columns, each with a rule and a small note block at its foot
// (at different heights), then a caption at the left under a clear gap and
// a full-width table: each column top to bottom with its notes, then the
// caption, then the table.
TEST(OrderReading, ShortColumnsWithFootBlocksOverAFullWidthTable) {
    std::vector<rect> boxes;
    std::vector<std::vector<int>> cols(3);
    const float x[3] = {50, 225, 400};
    const int body_rows[3] = {5, 4, 7};
    for (int c = 0; c < 3; c++) {
        float y = 50;
        for (int r = 0; r < body_rows[c]; r++, y += 12.5f) {
            cols[size_t(c)].push_back(int(boxes.size()));
            boxes.push_back({x[c], y, x[c] + 150, y + 9});
        }
        if (c == 2) continue;
        y += 8;
        cols[size_t(c)].push_back(int(boxes.size()));
        boxes.push_back({x[c], y, x[c] + 70, y + 0.5f});  // the notes' rule
        y += 6;
        for (int r = 0; r < 3; r++, y += 8.5f) {
            cols[size_t(c)].push_back(int(boxes.size()));
            boxes.push_back({x[c], y, x[c] + 150, y + 7});
        }
    }
    int caption = int(boxes.size());
    boxes.push_back({50, 200, 90, 209});
    int table = int(boxes.size());
    boxes.push_back({50, 215, 550, 500});
    std::vector<int> expected;
    for (const auto& c : cols) expected.insert(expected.end(), c.begin(), c.end());
    expected.push_back(caption);
    expected.push_back(table);
    EXPECT_EQ(flat_order(order_reading(boxes)), expected);
}

// An order of service: each item's title at the left, its hymn or its
// reader flush right at a tab stop, item under item with white between
// (one row a second reading alone, under the first). Each reads with its
// row; the same pieces on rows set close, a line's white or less apart,
// are a column of their own.
TEST(OrderReading, ItemsWithTheirEndsFlushRightReadRowByRow) {
    const float label[] = {90, 140, 0, 110, 70}, end[] = {40, 90, 60, 120, 60};
    const struct {
        const char* name;
        float pitch;
        std::vector<int> want;
    } cases[] = {{"items set apart", 22, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                 {"rows set close", 11, {0, 2, 5, 7, 1, 3, 4, 6, 8}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rect> boxes;
        for (int r = 0; r < 5; r++) {
            const float y = 100 + c.pitch * float(r);
            if (label[r] > 0) boxes.push_back({60, y, 60 + label[r], y + 10});
            boxes.push_back({540 - end[r], y, 540, y + 10});
        }
        EXPECT_EQ(flat_order(order_reading(boxes)), c.want);
    }
}

// A psalter's page: the running head's right end flush right over the
// psalm's number, its Latin title alone on its row flush right at the same
// edge under it, the verses under them. Each reads in its place, row by
// row: read as a column, head and title came after the verses.
TEST(OrderReading, LinesAloneFlushRightUnderARowsEndReadInTheirPlace) {
    std::vector<rect> boxes = {
        {45, 40, 96, 49},      // 0 "THE PSALTER"
        {313, 40, 386, 49},    // 1 "Day 4. Evening Prayer"
        {178, 80, 252, 100},   // 2 "Psalm 23."
        {312, 103, 385, 114},  // 3 "Dominus regit me."
    };
    for (int k = 0; k < 4; k++)
        boxes.push_back({67, 131 + 14.0f * float(k), 190 + 10.0f * float(k), 143 + 14.0f * float(k)});
    EXPECT_EQ(flat_order(order_reading(boxes)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// A certificate's signatures: two blocks side by side, a name over a
// title each, and a small line under the left one past a clear gap (the
// certificate's number). The blocks read row by row, the number after
// them: the number's row gave the white between the blocks a third row,
// and they read as two columns, the right name under the number.
TEST(OrderReading, SignaturesSideBySideReadRowByRowOverALineUnderAGap) {
    const std::vector<rect> blocks = {
        {127.5f, 494.4f, 258.6f, 507.3f},  // 0 "Dr. Samuel K. Ortega"
        {605.4f, 494.4f, 692.2f, 507.3f},  // 1 "Linda M. Park"
        {117.0f, 507.2f, 269.1f, 518.2f},  // 2 "Director of Academic Programs"
        {559.8f, 507.2f, 737.8f, 518.2f},  // 3 "Course Instructor, Risk Management"
    };
    for (const bool numbered : {false, true}) {
        SCOPED_TRACE(numbered);
        std::vector<rect> boxes = blocks;
        std::vector<int> want = {0, 1, 2, 3};
        if (numbered) {
            boxes.push_back({93.9f, 538.0f, 210.7f, 546.9f});  // 4 "Certificate No. ..."
            want.push_back(4);
        }
        EXPECT_EQ(flat_order(order_reading(boxes)), want);
    }
}

// A column whose last rows sit below a gap that runs across the whole zone
// (a page number under the left column) keeps its rows above the gap; the
// rows below it come after every column. Rows set as far apart all down
// the columns (a worksheet's sums) show no such gap over their last ones:
// those read in their columns, and only what stands further off after.
TEST(OrderReading, RowsUnderAGapAcrossAllColumnsComeLast) {
    const struct {
        const char* name;
        float pitch;  // from row to row
    } cases[] = {{"rows close together", 12}, {"rows far apart", 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rect> boxes;
        for (int r = 0; r < 6; r++) {
            float y = 100 + c.pitch * float(r);
            boxes.push_back({60, y, 290, y + 10});   // left column: 0, 2, 4, ...
            boxes.push_back({320, y, 540, y + 10});  // right column: 1, 3, 5, ...
        }
        const float foot = 100 + 6 * c.pitch + 30;
        boxes.push_back({60, foot, 70, foot + 10});  // 12: page number under the left column
        std::vector<int> expected = {0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11, 12};
        EXPECT_EQ(flat_order(order_reading(boxes)), expected);
    }
}

// A browser's columns under a lead paragraph across the page: the second
// column's first line stands a little higher than the first column's
// heading (which keeps its top margin) and reads at the head of the second
// column, not after the lead as a line of its own. On the left, that line
// is the lead's own last line.
TEST(OrderReading, AColumnStartingHigherUnderTextAcrossStartsTheColumns) {
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right);
        std::vector<rect> boxes = {{60, 80, 540, 92}, {60, 93, 540, 105}};            // 0, 1: the lead
        boxes.push_back(right ? rect{320, 115, 540, 127} : rect{60, 106, 200, 118});  // 2
        for (int r = 0; r < 5; r++) {
            const float y = 126 + 13 * float(r);
            boxes.push_back({60, y, 290, y + 12});   // left column: 3, 5, 7, ...
            boxes.push_back({320, y, 540, y + 12});  // right column: 4, 6, 8, ...
        }
        std::vector<int> expected = {0, 1};
        if (!right) expected.push_back(2);
        for (int r = 0; r < 5; r++) expected.push_back(3 + 2 * r);
        if (right) expected.push_back(2);
        for (int r = 0; r < 5; r++) expected.push_back(4 + 2 * r);
        EXPECT_EQ(flat_order(order_reading(boxes)), expected);
    }
}

// A browser's two columns where the first opens with a heading whose top
// margin sets it a line lower than the second column's first line, that
// line standing wholly over the band under it. Flush with the lines under
// it, of their size and at their pitch, it heads the second column. A line
// set in from the column's edge (a date over the columns), one of a larger
// size (a title) or one over a wide white reads first, across.
TEST(OrderReading, AColumnsFirstLineAboveTheOtherColumnsHeadingHeadsItsColumn) {
    const struct {
        const char* name;
        float x0, height, lead;
        bool heads;
    } cases[] = {
        {"flush, at the column's pitch", 320, 12, 1, true},
        {"set in from the column's edge", 420, 12, 1, false},
        {"larger", 320, 16, 1, false},
        {"over a wide white", 320, 12, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rect> boxes = {{c.x0, 100 - c.lead - c.height, 540, 100 - c.lead}};  // 0: the lone line
        for (int r = 0; r < 6; r++) {
            const float y = 100 + 13 * float(r);
            boxes.push_back(
                {60, y, r == 0 ? 150.0f : 290.0f, y + 12});  // left: 1, 3, ... (its heading first)
            boxes.push_back({320, y, 540, y + 12});          // right: 2, 4, ...
        }
        std::vector<int> expected;
        if (!c.heads) expected.push_back(0);
        for (int r = 0; r < 6; r++) expected.push_back(1 + 2 * r);
        if (c.heads) expected.push_back(0);
        for (int r = 0; r < 6; r++) expected.push_back(2 + 2 * r);
        EXPECT_EQ(flat_order(order_reading(boxes)), expected);
    }
}

// The same page read from a PDF, its columns running down to its foot:
// the second column's first line, which carries on the first column's
// last paragraph, reads after that and before the lines under it, not
// with the heading beside it. The heading keeps none of the white over it
// as space before: the output carries that over to every column, setting
// the second one's text a line lower and its foot over the page's end.
TEST(OrderReading, AColumnsRunOnLineOverTheFirstColumnsHeadingReadsInItsColumn) {
    std::string ink;
    auto text = [&](float x, float baseline, float size, const std::string& s) {
        ink += hostile::line_from_top(x, baseline, size, s, 842);
    };
    // Lines of 40 letters in a fixed-pitch face: each fills its column.
    const char* body[] = {
        "shall notice may notice account price of", "payment account including the account at",
        "limitation shall apply and not liability", "account delivery warranty with the terms",
        "any seller such parties invoice limits a", "such law account applicable terms as all",
        "the seller and the limitation of all may"};
    // The right column's first line, then the left column's heading level
    // with the right column's second line.
    constexpr int rows = 54;
    text(320, 70, 9, "cluding seller damage and seller warrant");
    text(60, 83, 9.5f, "8. INSPECTION AND DEFECTS");
    for (int r = 0; r < rows; r++) text(60, 98 + 13 * float(r), 9, body[r % 7]);
    text(60, 98 + 13 * rows, 9, "the property price within goods risk in-");
    for (int r = 0; r <= rows; r++) text(320, 83 + 13 * float(r), 9, body[(r + 3) % 7]);
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc, "Courier"));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string page = page_text(doc.pages[0]);
    EXPECT_EQ(page.find("8. INSPECTION AND DEFECTS\n"), 0u) << page;
    EXPECT_NE(page.find("goods risk including seller damage and seller warrant account delivery"),
              std::string::npos)
        << page;
    const std::string dump = dump_of(doc);
    // (It took the line's pitch, 13 points, as its space.)
    const size_t heading = dump.find(" after 0: \"8. INSPECTION AND DEFECTS");
    const size_t before = dump.rfind(" before ", heading);
    ASSERT_TRUE(heading != std::string::npos && before != std::string::npos) << dump;
    EXPECT_LE(std::stoi(dump.substr(before + 8)), 1) << dump;
}

// An invoice's head: the sender's name and address at the left, the
// invoice's number and date flush right under them, the client's line at
// the left under those (the line boxes a word processor's invoice gives).
// Set in the white between the left-hand lines, the right-hand block reads
// between them, where it stands, not after the client's line; set level
// with the address, it reads row by row with it, the client's line after
// both.
TEST(OrderReading, ARightHandBlockInTheWhiteBetweenLeftHandLinesReadsWhereItStands) {
    struct {
        const char* name;
        float number_top;  // the invoice number's; the date's 13.3 points under it
        std::vector<int> want;
    } cases[] = {
        {"in the white under the address", 140.1f, {0, 1, 2, 3, 4, 5, 6}},
        {"level with the address", 103.6f, {0, 1, 3, 2, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<rect> boxes = {
            {90.1f, 72.7f, 289.0f, 90.5f},                                 // 0: the sender's name
            {90.1f, 103.6f, 204.2f, 114.7f},                               // 1, 2: the address
            {90.1f, 116.9f, 170.4f, 128.0f},                               //
            {450.2f, c.number_top, 522.1f, c.number_top + 11.1f},          // 3: the invoice's number
            {441.3f, c.number_top + 13.3f, 522.1f, c.number_top + 24.4f},  // 4: its date
            {90.1f, 176.6f, 413.6f, 187.7f},                               // 5: the client
            {90.1f, 260.0f, 522.1f, 271.1f},                               // 6: the text under them
        };
        EXPECT_EQ(flat_order(order_reading(boxes)), c.want);
    }
}

// A manual page's section heading hung out in the margin, in the white
// between the example line that ends the section before (indented past
// the text) and the first line of its own text (the boxes of a groff page
// set in a face whose boxes leave the rows apart): it reads between them,
// not before the example, as a column left of them would.
TEST(OrderReading, AHeadingHungOutBetweenTwoLinesOfTheTextReadsBetweenThem) {
    const std::vector<rect> boxes = {
        {144.0f, 75.1f, 216.2f, 86.2f},    // 0: the example's last line
        {72.0f, 91.0f, 101.8f, 103.2f},    // 1: the heading
        {108.0f, 103.9f, 262.1f, 115.0f},  // 2: the section's text
    };
    EXPECT_EQ(flat_order(order_reading(boxes)), (std::vector<int>{0, 1, 2}));
}

// An invoice's head: a logo on the left, the sender's lines on the right
// level with it; under a wide white, the title, dates and addresses keep
// to the left of the sender's edge. The sender reads before them: they
// run on under both, no column's text. Over a white like the one between
// the sender's lines, they are the left column's text after all.
TEST(OrderReading, TextRunningOnAloneUnderAWideWhiteReadsAfterTheColumns) {
    for (const float white : {30.0f, 3.0f}) {
        SCOPED_TRACE(white);
        std::vector<rect> boxes = {{57, 57, 190, 119}};  // 0: the logo
        for (int r = 0; r < 5; r++) {
            const float y = 57 + 13.5f * float(r);
            boxes.push_back({412, y, 539, y + 11.6f});  // 1-5: the sender
        }
        float y = 57 + 13.5f * 4 + 11.6f + white;
        for (int r = 0; r < 6; r++, y += 14)
            boxes.push_back({57, y, 222 + 20 * float(r % 2), y + 11.6f});  // 6-11
        std::vector<int> expected(12);
        for (int i = 0; i < 12; i++) expected[size_t(i)] = i;
        if (white < 10) expected = {0, 6, 7, 8, 9, 10, 11, 1, 2, 3, 4, 5};
        EXPECT_EQ(flat_order(order_reading(boxes)), expected);
    }
}

// A letter's addressee block beside its date and reference block, both
// opening on one row, the date's ending higher; under a paragraph's white
// the subject, reaching out past the addressee's lines into the white
// beside them, and the salutation, then the body across the page. The
// blocks read side by side, the letter's text after them, on a page
// written either way. A column of running text going on under such a
// white within its measure stays a column: the short one beside it reads
// after it.
TEST(OrderReading, TextUnderBlocksSideBySideReachingPastTheirMeasureReadsAfterThem) {
    struct {
        const char* name;
        std::vector<rect> left;  // as set on a left-to-right page
        std::vector<rect> right;
        std::vector<rect> under;
        std::vector<int> want;
    } cases[] = {
        {"letter",
         {{63, 128, 74, 141}, {63, 144, 256, 156}, {63, 159, 175, 171}, {63, 174, 195, 186}},
         {{385, 128, 533, 141}, {385, 144, 462, 156}},
         {{63, 203, 364, 215}, {63, 230, 133, 243}, {63, 254, 533, 266}, {63, 269, 533, 281}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"running text",
         {{63, 128, 290, 141}, {63, 144, 290, 156}, {63, 159, 290, 171}, {63, 174, 290, 186}},
         {{320, 128, 533, 141}, {320, 144, 533, 156}},
         {{63, 203, 290, 215}, {63, 218, 290, 230}, {63, 233, 200, 245}, {63, 254, 533, 266}},
         {0, 1, 2, 3, 6, 7, 8, 4, 5, 9}},
    };
    for (const auto& c : cases)
        for (const bool rtl : {false, true}) {
            // (Written right to left, the page is mirrored: the first block
            // stands at the right.)
            auto place = [&](rect r) { return rtl ? rect{596 - r.x1, r.y0, 596 - r.x0, r.y1} : r; };
            std::vector<rect> boxes;
            for (const auto* part : {&c.left, &c.right, &c.under})
                for (const rect& r : *part) boxes.push_back(place(r));
            EXPECT_EQ(flat_order(order_reading(boxes, 4.0f, rtl)), c.want) << c.name << (rtl ? " rtl" : "");
        }
}

// A heading set out left of a list's labels, reaching a little into the
// first row's height ("Exit status:" over "0  if OK,"), is no column's
// first line: two rows are no columns, and each reads across.
TEST(OrderReading, AHeadingSetOutOverTwoRowsReadsFirst) {
    const std::vector<rect> boxes = {
        {87, 676, 135.6f, 689.8f},                                  // the heading
        {108, 687.9f, 113, 701.2f}, {144, 687.9f, 169.6f, 701.2f},  // 0  if OK,
        {108, 704.7f, 113, 718},    {144, 704.7f, 354.5f, 718},     // 1  if minor problems
    };
    EXPECT_EQ(flat_order(order_reading(boxes)), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A CV: its name and profile over the main column on the right, the
// sidebar beside it starting a line lower (under a photo drawn on its
// panel). Text that runs on into the main column, flush with it, heads
// that column, read after the sidebar: its profile is not cut where the
// sidebar starts. Over a wide white, or off the column's edge, it reads
// first, across the page.
TEST(OrderReading, TextRunningOnIntoAColumnHeadsIt) {
    struct {
        const char* name;
        float head_x0, gap;
        int side_from;  // the main column's row the sidebar starts level with
        bool heads;
    } cases[] = {
        {"runs on", 200, 2, 1, true},
        {"a wide white under it", 200, 30, 0, false},
        {"off the column's edge", 260, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rect> boxes;
        std::vector<int> head, left, right;
        for (int r = 0; r < 4; r++) {
            const float y = 40 + 14 * float(r);
            head.push_back(int(boxes.size()));
            boxes.push_back({c.head_x0, y, 540, y + 12});
        }
        const float top = 40 + 14 * 4 - 2 + c.gap;
        for (int r = 0; r < 6; r++) {
            const float y = top + 14 * float(r);
            right.push_back(int(boxes.size()));
            boxes.push_back({200, y, 540, y + 12});
            if (r < c.side_from) continue;
            left.push_back(int(boxes.size()));
            boxes.push_back({30, y, 150, y + 12});
        }
        std::vector<int> expected;
        for (const auto& part : c.heads ? std::vector<std::vector<int>>{left, head, right}
                                        : std::vector<std::vector<int>>{head, left, right})
            expected.insert(expected.end(), part.begin(), part.end());
        EXPECT_EQ(flat_order(order_reading(boxes)), expected);
    }
}

// A CV's dates in a column of their own, each level with the first row of
// its entry, under more white than the entry's own rows stand apart (a
// heading among them, alone on its row): each reads with its row, the
// entry's rows after it. Beside running text (no more white over their
// rows) the same pieces are notes in a margin, and a piece on every row
// makes a column of text: both read after the text beside them. The
// heading may stand close over the piece under it (a glossary's letter
// over its first term), the white over the heading parting them both.
TEST(OrderReading, PiecesOpeningRowsReadWithTheirRows) {
    struct {
        const char* name;
        float white;  // over each entry's first row, besides the rows' lead
        int every;    // rows from one piece to the next
        bool with_rows;
        bool heading_close = false;  // no more white under the heading than the rows' lead
    } cases[] = {
        {"dates before entries", 8, 4, true},
        {"terms under a letter set close over the first", 8, 4, true, true},
        {"notes beside running text", 0, 4, false},
        {"a column of text", 8, 1, false},
        {"a column of text under a heading set close", 8, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rect> boxes;
        std::vector<int> rows_order, left, right;
        float y = 100;
        for (int r = 0; r < 16; r++, y += 12) {
            if (r % 4 == 0) y += c.white;
            if (r == 8) {  // a heading over the later entries
                left.push_back(int(boxes.size()));
                rows_order.push_back(int(boxes.size()));
                boxes.push_back({60, y, 110, y + 10});
                y += 12 + (c.heading_close ? 0 : c.white);
            }
            if (r % c.every == 0) {
                left.push_back(int(boxes.size()));
                rows_order.push_back(int(boxes.size()));
                boxes.push_back({60, y, 110, y + 10});
            }
            right.push_back(int(boxes.size()));
            rows_order.push_back(int(boxes.size()));
            boxes.push_back({150, y, r % 4 == 0 ? 300.0f : 500.0f, y + 10});
        }
        std::vector<int> column_order = left;
        column_order.insert(column_order.end(), right.begin(), right.end());
        EXPECT_EQ(flat_order(order_reading(boxes)), c.with_rows ? rows_order : column_order);
    }
}

// A manual's options: each short tag level with the first line of its
// text, most texts one or two lines, so that the white between entries is
// the zone's usual lead; the next section's heading, alone on its row,
// stands out left of the tags. Each tag reads with its row.
TEST(OrderReading, OptionTagsOverMostlyShortEntriesReadWithTheirRows) {
    std::vector<rect> boxes;
    std::vector<int> rows_order;
    float y = 100;
    for (int lines : {2, 2, 1, 1, 2, 1}) {
        rows_order.push_back(int(boxes.size()));
        boxes.push_back({114, y, 124, y + 10});
        for (int k = 0; k < lines; k++, y += 12) {
            rows_order.push_back(int(boxes.size()));
            boxes.push_back({150, y, k + 1 < lines ? 530.0f : 400.0f, y + 10});
        }
        y += 8;
    }
    rows_order.push_back(int(boxes.size()));
    boxes.push_back({78, y + 4, 135, y + 14});  // the next heading
    EXPECT_EQ(flat_order(order_reading(boxes)), rows_order);
}

// A glossary's one term in a stretch of its own (the entries round it
// set apart as tables, or a page's first entry), level with the first of
// the lines its definition wraps to and at the margin where the page's
// other text starts: it reads with its row, not as a column beside the
// text. A single line as wide as a column of its own beside three lines is
// the first of two columns; a note in the margin left of the text, beside
// a line the paragraph runs on to, stands apart from it.
TEST(OrderReading, ALoneTermBesideItsWrappedTextReadsWithItsRow) {
    struct {
        const char* name;
        float term_x0, term_x1;
        float above_x0, above_lead;  // the page's line over the entry
        size_t runs;
    } cases[] = {
        {"a term under the page's text", 60, 130, 60, 20, 1},
        {"a line as wide as a column", 60, 300, 60, 20, 3},
        {"a note in the margin", 40, 100, 120, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rect> boxes = {{c.above_x0, 80, 530, 90}};
        const float top = 90 + c.above_lead;
        boxes.push_back({c.term_x0, top, c.term_x1, top + 10});
        for (int k = 0; k < 3; k++)
            boxes.push_back({330, top + 12 * float(k), 530, top + 10 + 12 * float(k)});
        const std::vector<column_run> runs = order_reading(boxes);
        EXPECT_EQ(flat_order(runs), (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(runs.size(), c.runs);
    }
}

// A manual's option tag beside its text, the next heading under the tag
// and a table set in from the heading under that: the white left of the
// text and the table parts them from the tag and the heading on one row
// only, so each row reads across, the heading over the table.
TEST(OrderReading, ATagBesideItsTextOverAHeadingAndATableReadsRowByRow) {
    const std::vector<rect> boxes = {
        {87, 400, 180, 413.8f},        // the section's heading
        {108, 412, 118.7f, 425.8f},    // the tag
        {144, 412, 500, 425.8f},       // its text
        {87, 428.8f, 138.4f, 442.6f},  // the next heading
        {148, 442, 382, 574},          // a table
        {72, 576.6f, 157.8f, 591.7f},  // the heading after it
    };
    EXPECT_EQ(flat_order(order_reading(boxes)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// A row of choices between two questions, each label after its box: the
// last choice, past the ends of the questions' lines, reads with its row
// as long as it stands no further from it than the row's choices stand
// apart. Beside a line of text a piece there is a note in the margin,
// read after the lines beside it.
TEST(OrderReading, TheLastChoiceOfARowReadsWithIt) {
    const std::vector<rect> choices = {
        {57, 162, 67, 172}, {72, 161, 117, 174}, {145, 162, 156, 172}, {160, 161, 221, 174}};
    struct {
        const char* name;
        std::vector<rect> row;  // the row's pieces but the last, left to right
        float last_x0;
        bool with_row;
    } cases[] = {
        {"choices with their boxes", choices, 250, true},
        {"a note beside a line of text", {{57, 162, 67, 172}, {72, 161, 221, 174}}, 250, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A title over the questions, the first question and its choices,
        // whose boxes stand in the white right of the second's row.
        std::vector<rect> boxes = {{57, 57, 386, 78},    {57, 95, 225, 108},   {57, 115, 67, 125},
                                   {72, 113, 106, 126},  {134, 115, 144, 125}, {149, 113, 210, 126},
                                   {239, 115, 249, 125}, {254, 113, 297, 126}, {326, 115, 336, 125},
                                   {341, 113, 372, 126}, {57, 143, 226, 156}};
        boxes.insert(boxes.end(), c.row.begin(), c.row.end());
        const int last = int(boxes.size());
        boxes.push_back({c.last_x0, 161, c.last_x0 + 36, 174});
        boxes.push_back({57, 191, 207, 204});
        boxes.push_back({57, 297, 236, 310});
        std::vector<int> expected(boxes.size());
        std::iota(expected.begin(), expected.end(), 0);
        if (!c.with_row) std::swap(expected[size_t(last)], expected[size_t(last) + 1]);
        EXPECT_EQ(flat_order(order_reading(boxes)), expected);
    }
}

// The same over the first column (a CV's name and summary over its main
// column, the sidebar on the right starting beside the summary's last
// line): the text reads in the same order, and in one run with the
// column's, so that the summary's lines make one paragraph.
TEST(OrderReading, TextRunningOnIntoTheFirstColumnIsOneRunWithIt) {
    std::vector<rect> boxes;  // 0-4 over the columns, 5 the first line beside the sidebar's (6)
    for (int r = 0; r < 10; r++) {
        const float y = 40 + 14 * float(r);
        boxes.push_back({60, y, 380, y + 12});
        if (r >= 5) boxes.push_back({430, y + 1, 560, y + 13});
    }
    const std::vector<column_run> runs = order_reading(boxes);
    ASSERT_FALSE(runs.empty());
    const std::vector<int>& first = runs.front().items;
    EXPECT_EQ(std::count(first.begin(), first.end(), 0), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), 5), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), 6), 0);
}

// Columns do not reach over a white stretch across the page many lines
// tall: lines standing apart over a table's head far below (an address
// block's tail) read row by row, and so does the head.
TEST(OrderReading, AWideWhiteStretchAcrossEndsTheColumns) {
    std::vector<rect> boxes = {
        {300, 100, 350, 110}, {400, 100, 420, 110},                        // 0, 1: "Tax ID" and "USA"
        {300, 112, 340, 122},                                              // 2: the number under "Tax ID"
        {30, 200, 80, 210},   {300, 200, 340, 210}, {400, 200, 440, 210},  // 3-5: the head
    };
    EXPECT_EQ(flat_order(order_reading(boxes)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// A strip too narrow to be a column reads with the text beside it, row by
// row: bullets left of their items, and the page numbers right of a table
// of contents (with the page's own number under a gap, inside the space
// between them).
TEST(OrderReading, NarrowStripsAreNoColumn) {
    {
        std::vector<rect> boxes;
        for (int r = 0; r < 4; r++) {
            float y = 100 + 30 * float(r);
            boxes.push_back({100, y, 107, y + 10});  // the bullet
            boxes.push_back({130, y, 530, y + 10});  // two lines of its item
            boxes.push_back({130, y + 12, 480, y + 22});
        }
        std::vector<int> expected(boxes.size());
        for (size_t i = 0; i < expected.size(); i++) expected[i] = int(i);
        EXPECT_EQ(flat_order(order_reading(boxes)), expected) << "bullets";
    }
    {
        std::vector<rect> boxes = {{125, 125, 188, 139}};  // "Contents"
        for (int r = 0; r < 6; r++) {
            float y = 150 + 22 * float(r);
            boxes.push_back({125, y, 158, y + 10});  // an entry
            boxes.push_back({463, y, 468, y + 10});  // its page
        }
        boxes.push_back({294, 744, 299, 754});  // the page's number
        std::vector<int> expected(boxes.size());
        for (size_t i = 0; i < expected.size(); i++) expected[i] = int(i);
        EXPECT_EQ(flat_order(order_reading(boxes)), expected) << "contents";
    }
    {
        // A manual's tags beside their one-line texts, its next heading
        // set out at the margin under them ("SEE ALSO", clear of the white
        // beside the tags), then a line across: each tag reads with its text.
        std::vector<rect> boxes = {{72, 171, 151, 186}};  // "PERSONALITY"
        const float tag_ends[] = {123, 140, 122, 139, 128};
        for (int r = 0; r < 5; r++) {
            const float y = 184 + 12 * float(r);
            boxes.push_back({108, y, tag_ends[r], y + 13.3f});  // a tag
            boxes.push_back({155, y, 283, y + 13.9f});          // its text
        }
        boxes.push_back({72, 248, 125, 263});   // "SEE ALSO"
        boxes.push_back({108, 261, 256, 275});  // "pgrep(1), ..."
        std::vector<int> expected(boxes.size());
        for (size_t i = 0; i < expected.size(); i++) expected[i] = int(i);
        EXPECT_EQ(flat_order(order_reading(boxes)), expected) << "tags over a heading";
    }
}

// A contents list's last rows: a short entry's leader dots (each on its
// own, evenly set) start past where a longer entry's text ends, and the
// rows under it hold a page number alone, so white runs down between
// entries and numbers for three rows. They read row by row, each entry
// with its number; a column of text beside entries stays a column.
TEST(OrderReading, ContentsRowsWithLeadersAreNoColumns) {
    struct row_t {
        float x0, x1;  // the entry
        bool dots;     // a leader runs to the number, its dots on the page's 7-point grid
        float number;  // where the number (with the leader's last dot) starts
    };
    struct case_t {
        const char* name;
        std::vector<row_t> rows;
        bool by_rows;
    };
    const case_t cases[] = {
        {"dots in one row, numbers alone under it",
         {{113.7f, 301.0f, true, 490.4f},
          {113.7f, 281.0f, true, 490.4f},
          {91.0f, 185.0f, false, 495.4f},
          {91.0f, 159.6f, false, 495.4f}},
         true},
        {"dots in a row between numbers alone",
         {{91.0f, 185.0f, false, 495.4f}, {113.7f, 281.0f, true, 490.4f}, {91.0f, 170.0f, false, 495.4f}},
         true},
        {"a column of text beside entries",
         {{113.7f, 281.0f, false, 330.0f}, {91.0f, 185.0f, false, 330.0f}, {91.0f, 159.6f, false, 330.0f}},
         false},
    };
    for (const case_t& c : cases) {
        std::vector<rect> boxes;
        std::vector<int> left, right;
        for (size_t r = 0; r < c.rows.size(); r++) {
            const row_t& w = c.rows[r];
            const float y = 522.7f + 16 * float(r);
            left.push_back(int(boxes.size()));
            boxes.push_back({w.x0, y, w.x1, y + 12.8f});
            std::vector<float> dots;
            for (float x = w.number - 7; w.dots && x >= w.x1; x -= 7) dots.insert(dots.begin(), x);
            for (float x : dots) {
                right.push_back(int(boxes.size()));
                boxes.push_back({x, y, x + 3.5f, y + 12.8f});
            }
            right.push_back(int(boxes.size()));
            boxes.push_back({w.number, y, 518.4f, y + 12.8f});
        }
        std::vector<int> expected(boxes.size());
        for (size_t i = 0; i < expected.size(); i++) expected[i] = int(i);
        if (!c.by_rows) {
            expected = left;
            expected.insert(expected.end(), right.begin(), right.end());
        }
        EXPECT_EQ(flat_order(order_reading(boxes)), expected) << c.name;
    }
}

// Pieces set flush right at the end of a few rows, never two rows running
// (the dates on each entry's title line in a CV), read with their rows; a
// column of text beside the lines, row after row, and notes in the margin
// ending where their words do, stay columns read after the text. A lone
// piece does so on a short first row from the lines' edge, longer lines
// under it (an entry's title and date, the lines under it its first ones),
// on a long first row over shorter lines (a letterhead's name and its
// document's title over an address) or ending at the measure of a row across the page over them (the last
// entry's date, only short lines under it); beside a row set in (a label
// under a form's field) or out past that measure (a note in the margin)
// it stays a column. A piece within a line's height of a later row's
// end (a justified line's last word, see below) stays one too where no
// row over them ends where it does, or where it ends past that measure.
TEST(OrderReading, PiecesEndingRowsReadWithTheirRows) {
    struct test_case {
        const char* name;
        std::vector<int> rows;  // the rows that hold a piece at the right
        float ragged;           // how much the pieces' right ends differ
        float set_in, title;    // where the first row's text starts, how long it is
        float measure;          // where a row across the page over them ends (0: no such row)
        bool with_rows;
        float row = 140;        // how long the text of a row after the first with a piece is
        int measure_lines = 1;  // rows across the page over them, each ending at `measure`
    };
    const test_case cases[] = {
        {"dates flush right", {0, 4}, 0.5f, 0, 140, 0, true},
        {"a column beside the lines", {0, 1, 2, 3, 4, 5, 6, 7}, 0, 0, 140, 0, false},
        {"notes in the margin", {0, 4}, 30, 0, 140, 0, false},
        {"one piece alone", {4}, 0, 0, 140, 0, false},
        {"one piece ending a title", {0}, 0, 0, 70, 0, true},
        {"one piece ending a long first row", {0}, 0, 0, 200, 0, true},
        {"one piece beside a row set in", {0}, 0, 50, 70, 0, false},
        {"one piece ending the measure", {0}, 0, 0, 140, 500, true},
        {"one piece past the measure", {0}, 0, 0, 140, 470, false},
        {"one piece set in, at the measure", {0}, 0, 50, 70, 500, false},
        {"a word as near its row, no measure", {4}, 0, 0, 140, 0, false, 342},
        {"a word as near its row, past the measure", {4}, 0, 0, 140, 470, false, 342},
        // Ragged text over them, ending a little short of the margin.
        {"one piece ending a row, at the margin over ragged text", {0}, 0, 0, 140, 490, true, 140, 3},
        {"one piece ending a row, far past ragged text", {0}, 0, 0, 140, 470, false, 140, 3},
    };
    for (const test_case& c : cases) {
        std::vector<rect> boxes;
        std::vector<int> rows_order, column_order;  // read with their rows; text first, then the column
        std::vector<int> right;
        for (int m = 0; c.measure > 0 && m < c.measure_lines; m++) {
            const float y = 70 - 14 * float(c.measure_lines - 1 - m);
            boxes.push_back({60, y, c.measure, y + 10});
            rows_order.push_back(m);
            column_order.push_back(m);
        }
        for (int r = 0; r < 8; r++) {
            const float y = 100 + 14 * float(r), x0 = r == 0 ? 60 + c.set_in : 60;
            const bool piece = std::count(c.rows.begin(), c.rows.end(), r) > 0;
            boxes.push_back({x0, y, x0 + (r == 0 ? c.title : piece ? c.row : 140), y + 10});
            rows_order.push_back(int(boxes.size()) - 1);
            column_order.push_back(int(boxes.size()) - 1);
            if (piece) {
                const float end = 500 - (r == c.rows.front() ? 0 : c.ragged);
                boxes.push_back({end - 90, y, end, y + 10});
                rows_order.push_back(int(boxes.size()) - 1);
                right.push_back(int(boxes.size()) - 1);
            }
        }
        column_order.insert(column_order.end(), right.begin(), right.end());
        EXPECT_EQ(flat_order(order_reading(boxes)), c.with_rows ? rows_order : column_order) << c.name;
    }
}

// A definition's justified line whose last word stands past a big
// operator's limits, its space stretched wider than the line's other
// pieces stand apart, with white under that word down to a later line
// across the page: the word reads with its line, not as a column of its
// own after the lines beside it.
TEST(OrderReading, AJustifiedLinesLastWordReadsWithItsLine) {
    const std::vector<rect> boxes = {
        {90.1f, 128.3f, 154.5f, 141.9f},  {110.0f, 141.7f, 330.5f, 162.5f}, {110.0f, 162.0f, 539.1f, 184.4f},
        {110.0f, 175.6f, 148.4f, 198.0f}, {110.0f, 198.6f, 519.4f, 212.3f}, {90.1f, 218.3f, 154.5f, 231.9f},
        {110.0f, 231.7f, 411.0f, 252.5f}, {122.2f, 252.6f, 357.6f, 275.8f}, {366.2f, 246.5f, 378.3f, 287.2f},
        {362.8f, 273.6f, 381.1f, 284.0f}, {363.5f, 279.7f, 381.0f, 293.5f}, {383.6f, 255.0f, 492.0f, 268.8f},
        {502.5f, 255.1f, 539.4f, 268.7f},  // 12: the line's last word, at the measure
        {137.3f, 291.8f, 203.6f, 305.5f}, {121.6f, 312.1f, 163.6f, 325.8f}, {166.6f, 303.6f, 178.7f, 344.3f},
        {163.2f, 330.7f, 182.1f, 341.0f}, {143.0f, 335.5f, 202.4f, 345.5f}, {180.5f, 312.1f, 453.2f, 325.8f},
        {122.8f, 352.7f, 310.4f, 377.4f}, {121.6f, 380.7f, 321.9f, 394.4f}, {90.1f, 401.0f, 143.0f, 414.6f},
        {122.2f, 412.6f, 529.9f, 435.2f}, {122.2f, 435.9f, 368.4f, 450.8f}};
    const std::vector<int> order = flat_order(order_reading(boxes));
    const auto word = std::find(order.begin(), order.end(), 12);
    ASSERT_NE(word, order.end());
    ASSERT_NE(word, order.begin());
    EXPECT_EQ(*(word - 1), 11);  // right after the line's words before it
}

// A figure with labels set over it: the figure, then its labels row by
// row (not left to right across the whole figure's height).
TEST(OrderReading, LabelsOverAFigureReadRowByRow) {
    std::vector<rect> boxes = {
        {300, 300, 340, 310},  // 0: a label low and right
        {60, 100, 400, 400},   // 1: the figure
        {80, 120, 200, 130},   // 2: the caption at its top
        {70, 200, 110, 210},   // 3: a label on the left
        {70, 250, 110, 260},   // 4: another one under it
    };
    std::vector<int> expected = {1, 2, 3, 4, 0};
    EXPECT_EQ(flat_order(order_reading(boxes)), expected);
}

// Rows of labels under a chart (its axis labels, its legend) read row by
// row, though the white between two labels lines up down the rows with
// the caption's end, and so does a legend beside it; columns of text under
// a figure across the page stay columns.
TEST(OrderReading, LabelRowsUnderAChartReadRowByRow) {
    auto order_of = [](const std::vector<text_line>& lines, const rect& chart) {
        std::vector<rect> boxes = reading_boxes(lines, {chart});
        boxes.push_back(chart);
        return flat_order(order_reading(boxes));
    };
    std::vector<text_line> labels;
    for (float x : {100.0f, 150.0f, 200.0f, 240.0f, 275.0f, 320.0f, 365.0f})
        labels.push_back(make_line(U"Jan", x, 264));
    labels.push_back(make_line(U"Online store", 160, 278));
    labels.push_back(make_line(U"Retail shops", 262, 278));
    labels.push_back(make_line(U"Figure 2. Visitors by month.", 100, 292));
    EXPECT_EQ(order_of(labels, {100, 100, 400, 250}), (std::vector<int>{10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    std::vector<text_line> columns;
    for (int r = 0; r < 4; r++) {
        columns.push_back(make_line(U"The team expanded its reach into three.", 100, 264 + 14 * float(r)));
        columns.push_back(make_line(U"The margins held despite rising costs.", 305, 264 + 14 * float(r)));
    }
    EXPECT_EQ(order_of(columns, {100, 100, 500, 250}), (std::vector<int>{8, 0, 2, 4, 6, 1, 3, 5, 7}));
    // A legend right of the chart reads beside it, row by row with the
    // value labels in the bars, not as a column after the caption.
    std::vector<text_line> legend = {make_line(U"Staff", 420, 130), make_line(U"Travel", 420, 148),
                                     make_line(U"Tools", 420, 166), make_line(U"40", 150, 130),
                                     make_line(U"30", 250, 166)};
    for (float x : {110.0f, 210.0f, 310.0f}) legend.push_back(make_line(U"Sales", x, 264));
    legend.push_back(make_line(U"Figure 2. Spending by department.", 100, 280));
    EXPECT_EQ(order_of(legend, {100, 100, 400, 250}), (std::vector<int>{9, 3, 0, 1, 4, 2, 5, 6, 7, 8}));
}

// A chart's labels inside its drawing (values at the ends of its bars, a
// legend over the longest bars) read row by row down the chart, though the
// white left of the legend and of the longest bars' values lines up down
// it; a panel of two columns of running text stays two columns.
TEST(OrderReading, LabelsInsideAChartReadRowByRow) {
    auto order_of = [](const std::vector<text_line>& lines, const rect& drawing) {
        return flat_order(order_reading(reading_boxes(lines, {}, {drawing}, {drawing})));
    };
    const std::vector<text_line> labels = {
        make_line(U"Any", 300, 120),   make_line(U"Some", 300, 134), make_line(U"8.4", 150, 160),
        make_line(U"Young", 70, 175),  make_line(U"19.7", 180, 195), make_line(U"Adult", 70, 210),
        make_line(U"53.6", 300, 230),  make_line(U"Older", 70, 245), make_line(U"70.5", 320, 265),
        make_line(U"Oldest", 70, 280),
    };
    EXPECT_EQ(order_of(labels, {60, 100, 360, 300}), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    std::vector<text_line> columns;
    for (int r = 0; r < 4; r++) {
        columns.push_back(make_line(U"The team expanded its reach into three.", 100, 264 + 14 * float(r)));
        columns.push_back(make_line(U"The margins held despite rising costs.", 305, 264 + 14 * float(r)));
    }
    for (int r = 0; r < 6; r++) columns.push_back(make_line(U"Note", 305, 330 + 14 * float(r)));
    EXPECT_EQ(order_of(columns, {90, 250, 520, 420}),
              (std::vector<int>{0, 2, 4, 6, 1, 3, 5, 7, 8, 9, 10, 11, 12, 13}));
}

// A figure in the left one of two columns, with a heading of the right
// column beside it: the heading is short, as a legend is, but it stands on
// the edge of the running text over and under it. It reads in its column,
// and the columns stay columns over the figure's height rather than
// turning into one band read across the figure and the heading.
TEST(OrderReading, AColumnsHeadingBesideAFigureIsNoLegend) {
    const rect figure{57, 300, 286, 360};
    const std::u32string run = U"running text across the right column";  // 180 points
    std::vector<text_line> lines;
    for (float y : {240.0f, 252.0f, 264.0f, 276.0f, 288.0f}) lines.push_back(make_line(run, 57, y));
    for (float y : {240.0f, 252.0f, 264.0f, 276.0f, 288.0f, 300.0f, 312.0f})
        lines.push_back(make_line(run, 309, y));
    lines.push_back(make_line(U"References", 309, 336, 11));  // 55 points: a legend's width
    for (float y : {354.0f, 366.0f, 378.0f}) lines.push_back(make_line(run, 309, y));
    for (float y : {376.0f, 388.0f}) lines.push_back(make_line(run, 57, y));
    const std::vector<rect> boxes = reading_boxes(lines, {figure});
    EXPECT_EQ(boxes[12].x0, 309);  // it reaches to no figure
    std::vector<rect> all = boxes;
    all.push_back(figure);
    // The left column (its text, the figure, the text under it), then the right.
    const std::vector<column_run> runs = order_reading(all);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].items, (std::vector<int>{0, 1, 2, 3, 4, 18, 16, 17}));
    EXPECT_EQ(runs[1].items, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // A short line beside the figure with no running text on its edge is
    // the figure's legend: it reaches to it.
    const std::vector<text_line> legend = {make_line(U"Staff", 300, 320), make_line(U"Tools", 300, 334)};
    EXPECT_EQ(reading_boxes(legend, {figure})[0].x0, 286);
}

// A note set in a narrow column right of a chart (a slide's) is running
// text: a stack of lines at one edge, one going on with a small letter. It
// joins no value label of the chart on its row, where each of its lines
// stood in a line of the chart's with a label and a tab. A legend's
// entries, each opening its own, and text inside a drawing are no note.
TEST(ReadingBoxes, ANoteBesideAChartIsRunningText) {
    const rect chart{60, 100, 400, 300};
    const std::vector<text_line> note = {make_line(U"Requests", 410, 120), make_line(U"fall after", 410, 134),
                                         make_line(U"the peak.", 410, 148)};
    const std::vector<text_line> legend = {make_line(U"Staff", 410, 120), make_line(U"Travel", 410, 134),
                                           make_line(U"Tools", 410, 148)};
    struct Case {
        const char* name;
        std::vector<text_line> lines;
        std::vector<rect> holders;
        std::vector<char> running;
    } cases[] = {
        {"Note", note, {}, {1, 1, 1}},
        {"Legend", legend, {}, {0, 0, 0}},
        {"InsideADrawing", note, {{405, 100, 480, 160}}, {0, 0, 0}},
        {"FarFromTheChart",
         {make_line(U"Requests", 480, 120), make_line(U"fall after", 480, 134)},
         {},
         {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(running_beside(c.lines, {chart}, c.holders), c.running) << c.name;
    // The label over a bar on the note's row stays a paragraph of its own.
    std::vector<text_line> lines = note;
    for (text_line& l : lines) l.beside_figure = true;
    lines.push_back(make_line(U"310", 90, 135));
    const std::vector<paragraph> paras = build_paragraphs(lines, {60, 100, 470, 300});
    for (const paragraph& p : paras)
        for (const text_line& l : p.lines) EXPECT_TRUE(l.text() == U"310" || l.box.x0 >= 410) << l.box.x0;
}

// Lines set stepwise, each overlapping the next in height but not in
// width (a label above and right of the line under it, a boxed note under
// both), read top to bottom; pieces that share a baseline still read left
// to right as one row, and a frame around them all stands first.
TEST(OrderReading, StepwiseLinesReadTopDown) {
    std::vector<rect> boxes = {
        {22, 122, 284, 190},   // 0: a frame around the three
        {142, 116, 207, 149},  // 1: "Line 1", highest
        {31, 135, 97, 168},    // 2: "Line 2", lower and left
        {116, 159, 276, 192},  // 3: the note under them
        {300, 140, 360, 166},  // 4: on the row of "Line 2"
    };
    std::vector<int> expected = {0, 1, 2, 4, 3};
    EXPECT_EQ(flat_order(order_reading(boxes)), expected);
}

// Lines of one size stacked inside a drawn box, the lower one starting
// left of the one over it, read top line first: a figure's box and ellipse
// with two lines of label each (the lower ones drawn first), a page head's
// date over its time beside the file's name. So do such lines beside a
// large piece level with them both (a letterhead's name beside its
// address set flush right).
TEST(OrderReading, StackedLinesInsideABoxReadTopFirst) {
    struct {
        const char* name;
        std::vector<rect> boxes;
        std::vector<int> expected;
    } cases[] = {
        {"two labels",
         {{212.8f, 423.7f, 237.2f, 437.0f},   // 0: "object", under 1
          {217.2f, 411.7f, 232.8f, 425.0f},   // 1: "first"
          {301.1f, 411.7f, 328.9f, 425.0f},   // 2: "second"
          {302.8f, 423.7f, 327.2f, 437.0f},   // 3: "object", under 2
          {197.8f, 407.8f, 342.2f, 444.2f}},  // 4: the drawing
         {4, 1, 2, 0, 3}},
        {"date over time",
         {{32.7f, 43.7f, 75.3f, 52.2f},    // 0: the date
          {32.0f, 56.5f, 76.0f, 65.0f},    // 1: the time
          {191.1f, 57.9f, 403.9f, 70.6f},  // 2: the file's name
          {14.0f, 40.0f, 580.0f, 72.0f}},  // 3: the head's box
         {3, 0, 1, 2}},
        {"a name beside its address lines",
         {{72.0f, 63.8f, 226.0f, 93.8f},    // 0: the name, level with 2 and 3
          {428.0f, 57.5f, 540.0f, 68.7f},   // 1: the address, flush right
          {462.0f, 70.9f, 540.0f, 82.1f},   // 2
          {364.0f, 83.4f, 540.0f, 94.7f},   // 3: the widest, starting furthest left
          {72.0f, 120.0f, 540.0f, 133.0f},  // 4: the body under them
          {72.0f, 134.0f, 540.0f, 147.0f}},
         {1, 0, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) EXPECT_EQ(flat_order(order_reading(c.boxes)), c.expected) << c.name;
}

// A wide word space on one or two rows is no gutter.
TEST(OrderReading, ShortGapsDoNotMakeColumns) {
    std::vector<rect> boxes = {
        {60, 100, 300, 110}, {60, 114, 120, 124}, {135, 114, 300, 124},
        {60, 128, 300, 138}, {60, 142, 300, 152},
    };
    std::vector<column_run> runs = order_reading(boxes);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].items, (std::vector<int>{0, 1, 2, 3, 4}));
}

// A first row whose right-hand piece has nothing under it, over a list
// that keeps to the left (a printed page's title and address), reads
// across before the list; a piece in a margin beside a paragraph's first
// line keeps its own column, the left one before the text, the right one
// after it.
TEST(OrderReading, AHeadRowWithNothingUnderItsRightReadsAcross) {
    struct test_case {
        const char* name;
        rect lone;        // the piece alone in its column
        float text_x;     // the left edge of the text under and beside it
        float first_gap;  // white under the first row
        bool lone_first;  // the lone piece reads right after the first row's other piece
    };
    const test_case cases[] = {
        {"running head", {300, 20, 560, 30}, 66, 26, true},
        {"left margin note", {10, 20, 60, 30}, 100, 3, false},
        {"right margin note", {420, 20, 520, 30}, 66, 3, false},
        {"right label over a gap", {420, 20, 520, 30}, 66, 26, true},
    };
    for (const test_case& c : cases) {
        std::vector<rect> boxes = {c.lone, {c.text_x, 20, c.text_x + 200, 30}};
        float y = 30 + c.first_gap;
        for (int r = 0; r < 6; r++, y += 14) boxes.push_back({c.text_x, y, c.text_x + 200, y + 10});
        std::vector<int> expected;
        if (c.lone_first || c.lone.x0 < c.text_x) {
            expected = c.lone.x0 < c.text_x ? std::vector<int>{0, 1} : std::vector<int>{1, 0};
            for (int i = 2; i < int(boxes.size()); i++) expected.push_back(i);
        } else {
            for (int i = 1; i < int(boxes.size()); i++) expected.push_back(i);
            expected.push_back(0);
        }
        EXPECT_EQ(flat_order(order_reading(boxes)), expected) << c.name;
    }
}

// Two columns as a browser prints them, the right one a line higher than
// the left (each right line overlaps two left lines in height), ending
// level, then lines under a white lead across both that keep to the left
// half: the columns read left then right, and the lines under them last,
// set across the columns, when they are no running text of the left
// column (short lines, or one reaching into the gutter). Running text
// that goes on in the left column under a paragraph's gap, or lines under
// no gap, stay in it.
TEST(OrderReading, ShortLinesUnderLevelColumnsReadAfterThem) {
    struct test_case {
        const char* name;
        float lead;               // white over the lines under the columns
        std::vector<float> ends;  // right ends of those lines (the left column ends at 290)
        bool after;               // they read after the right column
    };
    const test_case cases[] = {
        {"a list, one line into the gutter", 18, {100, 287, 90, 303}, true},
        {"a list of short lines", 18, {100, 200, 90, 180}, true},
        {"running text under a paragraph's gap", 18, {290, 290, 290, 150}, false},
        {"short lines under no gap", 1, {100, 200, 90, 180}, false},
    };
    for (const test_case& c : cases) {
        std::vector<rect> boxes;
        std::vector<int> left, right, under;
        for (int r = 0; r < 10; r++) {
            const float y = 100 + 12 * float(r);
            right.push_back(int(boxes.size()));
            boxes.push_back({320, y, 550, y + 11});
            left.push_back(int(boxes.size()));
            boxes.push_back({60, y + 10.5f, r == 9 ? 150.0f : 290.0f, y + 21.5f});
        }
        float y = boxes.back().y1 + c.lead;
        for (float end : c.ends) {
            under.push_back(int(boxes.size()));
            boxes.push_back({60, y, end, y + 11});
            y += 12;
        }
        std::vector<int> expected = left;
        if (!c.after) expected.insert(expected.end(), under.begin(), under.end());
        expected.insert(expected.end(), right.begin(), right.end());
        if (c.after) expected.insert(expected.end(), under.begin(), under.end());
        const std::vector<column_run> runs = order_reading(boxes);
        EXPECT_EQ(flat_order(runs), expected) << c.name;
        // Lines read after the columns are set across them.
        if (c.after && !runs.empty()) {
            EXPECT_GE(runs.back().box.x1, 550) << c.name;
        }
    }
}

// Two columns, the left one longer, where the page goes back to one
// column: a heading under the left column's foot, with white over it and
// text across the page right under it, heads that text and reads after the
// right column. The left column's own last line, under no such white,
// stays at its foot.
TEST(OrderReading, AHeadingUnderColumnsReadsWithTheTextAcrossUnderIt) {
    auto text = [](int x, float y, int size, const std::string& s) {
        return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) +
               " Td (" + s + ") Tj ET\n";
    };
    struct test_case {
        const char* name;
        float over;        // white over the last left line, points (its baseline under the one above)
        int size;          // its size
        const char* last;  // its text
        bool after;        // it reads after the right column
    };
    const test_case cases[] = {
        {"a heading over the text across", 30, 13, "Work days", true},
        {"the column's last line", 12, 10, "most of them beans.", false},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page;
        float y = 700;
        for (int k = 0; k < 8; k++, y -= 12)
            page += text(72, y, 10, "left column text that runs on line " + std::to_string(k));
        for (int k = 0; k < 5; k++)
            page += text(320, 700 - 12 * float(k), 10, "right column text runs on line " + std::to_string(k));
        const float last = y + 12 - c.over;
        page += text(72, last, c.size, c.last);
        for (int k = 0; k < 3; k++)
            page += text(72, last - 16 - 12 * float(k), 10,
                         "text across the page under the columns, as wide as both of them together, row " +
                             std::to_string(k));
        const std::string pdf = testkit::pdf_of_pages({page});
        document_model doc;
        std::string msg;
        ASSERT_EQ(read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), "pdf",
                                       {}, doc, &msg),
                  0)
            << msg;
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& p = doc.pages[0];
        size_t at_last = p.flow.size(), at_right = p.flow.size(), at_across = p.flow.size();
        for (size_t k = 0; k < p.flow.size(); k++) {
            if (p.flow[k].kind != flow_kind::paragraph) continue;
            const std::string s = ascii(joined_glyphs(p.paragraphs[size_t(p.flow[k].index)]));
            if (s.find(c.last) != std::string::npos) at_last = std::min(at_last, k);
            if (s.find("right column") != std::string::npos) at_right = std::min(at_right, k);
            if (s.find("across the page") != std::string::npos) at_across = std::min(at_across, k);
        }
        ASSERT_LT(at_last, p.flow.size()) << page_text(p);
        ASSERT_LT(at_right, p.flow.size()) << page_text(p);
        EXPECT_EQ(at_last > at_right, c.after) << page_text(p);
        EXPECT_LE(at_last, at_across) << page_text(p);
    }
}

// A product page's photo, with or without a row of thumbnails under it,
// beside its details, over a heading and a table across the page: the
// photo's band holds every line of the details, so the columns run down
// those rows, not the three bands they make. The heading under the photo
// column heads the table and reads after the details.
TEST(OrderReading, AHeadingUnderAPhotoBesideTextReadsAfterTheText) {
    struct {
        const char* name;
        int lines;    // of the details, the last ones beside the thumbnails
        bool thumbs;  // a row of them under the photo
    } cases[] = {{"photo alone", 13, false}, {"with thumbnails", 15, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rect> boxes = {{46, 88, 334, 304}};  // the photo
        for (int k = 0; k < c.lines; k++)
            boxes.push_back({352, 89 + 16.0f * float(k), 560, 101 + 16.0f * float(k)});
        for (int k = 0; c.thumbs && k < 4; k++)
            boxes.push_back({46 + 73.0f * float(k), 313, 113 + 73.0f * float(k), 364});
        const float foot = c.thumbs ? 364 : 309;
        const int heading = int(boxes.size());
        boxes.push_back({46, foot + 18, 137, foot + 33});
        boxes.push_back({46, foot + 35, 566, foot + 140});  // the table
        const std::vector<int> order = flat_order(order_reading(boxes));
        const auto at = [&](int i) { return std::find(order.begin(), order.end(), i) - order.begin(); };
        ASSERT_EQ(order.size(), boxes.size());
        for (int k = 1; k <= c.lines; k++) EXPECT_LT(at(k), at(heading)) << "line " << k;
        EXPECT_LT(at(heading), at(heading + 1));
    }
}

// A short block at the top right (a page's "Appendix 5" over "Page 8 of
// 11") over a centred title at the left, the two set apart by white that
// runs down like a gutter: the block ends above the title's top, so it
// reads first. Columns side by side still read left to right.
TEST(OrderReading, ABlockOverTheColumnToItsLeftReadsFirst) {
    struct test_case {
        const char* name;
        float block_y;  // the top of the block at the right
        std::vector<int> expected;
    };
    const test_case cases[] = {
        {"over the title", 47, {0, 1, 2, 3, 4, 5, 6}},
        {"beside the title", 81, {2, 3, 4, 5, 0, 1, 6}},
    };
    for (const test_case& c : cases) {
        const std::vector<rect> boxes = {
            {486, c.block_y, 540, c.block_y + 9},
            {481, c.block_y + 11, 540, c.block_y + 20},
            {264, 81, 348, 90},
            {191, 93, 421, 102},
            {237, 104, 375, 113},
            {275, 116, 337, 125},
            {72, 139, 579, 160},  // a table across the page
        };
        EXPECT_EQ(flat_order(order_reading(boxes)), c.expected) << c.name;
    }
}

// A newsletter's three columns, the third running down the page's side
// and a pull quote across the other two halfway down, set in from their
// edges: each of the two columns reads on past the quote, the quote after
// the first column's part over it. A heading there (flush with the
// columns' left edge), or a quote across all three columns, parts the
// columns over it from those under it instead.
TEST(OrderReading, AColumnReadsOnPastAPullQuoteAcrossItAndTheNext) {
    enum across { quote, heading, quote_across_all };
    for (const across kind : {quote, heading, quote_across_all}) {
        SCOPED_TRACE(int(kind));
        std::vector<rect> boxes;
        auto rows = [&](float x, float top, int n) {
            std::vector<int> out;
            for (int r = 0; r < n; r++) {
                out.push_back(int(boxes.size()));
                boxes.push_back({x, top + 12 * float(r), x + 160, top + 12 * float(r) + 10});
            }
            return out;
        };
        const std::vector<int> left_over = rows(60, 100, 8), mid_over = rows(240, 100, 8);
        const std::vector<int> third = rows(420, 100, kind == quote_across_all ? 8 : 22);
        const float x0 = kind == heading ? 60 : 90, x1 = kind == quote_across_all ? 550 : 370;
        const std::vector<int> across = {int(boxes.size()), int(boxes.size()) + 1};
        boxes.push_back({x0, 210, x1, 224});
        boxes.push_back({x0 + 20, 226, x1 - 20, 240});
        const std::vector<int> left_under = rows(60, 260, 8), mid_under = rows(240, 260, 8);
        const std::vector<int> third_under =
            kind == quote_across_all ? rows(420, 260, 8) : std::vector<int>{};
        std::vector<int> expected;
        for (const std::vector<int>* part :
             kind == quote ? std::vector<const std::vector<int>*>{&left_over, &across, &left_under, &mid_over,
                                                                  &mid_under, &third}
             : kind == heading ? std::vector<const std::vector<int>*>{&left_over, &mid_over, &across,
                                                                      &left_under, &mid_under, &third}
                               : std::vector<const std::vector<int>*>{&left_over, &mid_over, &third, &across,
                                                                      &left_under, &mid_under, &third_under})
            expected.insert(expected.end(), part->begin(), part->end());
        EXPECT_EQ(flat_order(order_reading(boxes)), expected);
    }
}

// A front page's bands of stories: one headline across the page's three
// columns over the first story, then the next story's headline across the
// first two columns only, the white beside it running on down the third
// column's gutter. The first story's third column ends level with its
// others, over the headline: it reads before it, and the next story's
// columns after it. A side story down the third column, its part over the
// headline ending well above the first story's foot, reads on past it.
TEST(OrderReading, AHeadlineOverSomeColumnsEndsTheStoryOverIt) {
    for (const bool level : {true, false}) {
        SCOPED_TRACE(level ? "the story's last column" : "a side story");
        std::vector<rect> boxes;
        auto rows = [&](float x, float top, int n) {
            std::vector<int> out;
            for (int r = 0; r < n; r++) {
                out.push_back(int(boxes.size()));
                boxes.push_back({x, top + 12 * float(r), x + 150, top + 12 * float(r) + 10});
            }
            return out;
        };
        const std::vector<int> head = {int(boxes.size())};
        boxes.push_back({50, 40, 530, 64});
        const std::vector<int> a1 = rows(50, 80, 6), a2 = rows(215, 80, 6), a3 = rows(380, 80, level ? 6 : 3);
        const std::vector<int> next_head = {int(boxes.size())};
        boxes.push_back({50, 164, 300, 188});
        const std::vector<int> b1 = rows(50, 204, 6), b2 = rows(215, 204, 6), b3 = rows(380, 204, 6);
        std::vector<int> expected;
        for (const std::vector<int>* part :
             level ? std::vector<const std::vector<int>*>{&head, &a1, &a2, &a3, &next_head, &b1, &b2, &b3}
                   : std::vector<const std::vector<int>*>{&head, &a1, &a2, &next_head, &b1, &b2, &a3, &b3})
            expected.insert(expected.end(), part->begin(), part->end());
        EXPECT_EQ(flat_order(order_reading(boxes)), expected);
    }
}

// A listing in a fixed-pitch face reads row by row, whatever white runs
// down it: code with its comments set out to the right over a row whose
// comment stands nearer (a manual's list of expressions), a closing brace
// and the end of the picture under a line indented past them, a comment
// beside one row of code alone, comments over a heading and text in
// another face left of their white. The same boxes in a proportional face
// part columns; two blocks side by side on shared rows, with nothing
// across under them, stay columns.
TEST(OrderReading, AFixedPitchListingReadsRowByRow) {
    struct test_case {
        const char* name;
        std::vector<rect> boxes;
        std::vector<char> fixed;
        std::vector<int> expected;
    };
    const std::vector<rect> comments = {{72, 359, 304, 373},  {108, 378, 126, 391}, {234, 378, 432, 391},
                                        {108, 390, 144, 403}, {234, 390, 492, 403}, {108, 402, 138, 415},
                                        {234, 402, 330, 415}, {108, 414, 132, 427}, {234, 414, 330, 427},
                                        {108, 426, 444, 439}, {72, 447, 362, 460}};
    const std::vector<char> code = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    // (The dashes of a frame far under it leave the median line height small.)
    const std::vector<rect> brace = {{129.6f, 74.6f, 432, 85.9f},      {108, 85.6f, 113.4f, 96.9f},
                                     {108, 96.6f, 124.2f, 107.9f},     {512.8f, 426.3f, 513.2f, 430.2f},
                                     {512.8f, 419.8f, 513.2f, 423.7f}, {512.8f, 413.3f, 513.2f, 417.3f},
                                     {509.2f, 406.8f, 513.2f, 410.8f}};
    // A comment beside one line of code, the code's wrapped tails and the
    // heading under it left of the comment's white (a page's top).
    const std::vector<rect> one_row = {{94, 59, 137, 73},   {94, 77, 283, 91},  {326, 77, 394, 91},
                                       {412, 77, 492, 91},  {94, 95, 198, 109}, {94, 133, 273, 149},
                                       {103, 167, 491, 181}};
    // Code with its comments under a line across the white, then a
    // heading and text in a proportional face left of the white.
    const std::vector<rect> over_text = {{94, 305, 375, 319},  {94, 323, 320, 337},  {357, 323, 498, 337},
                                         {94, 341, 302, 355},  {357, 341, 424, 355}, {94, 359, 149, 373},
                                         {94, 395, 332, 409},  {357, 395, 492, 409}, {94, 413, 314, 427},
                                         {357, 413, 449, 427}, {94, 451, 280, 467},  {103, 485, 328, 499},
                                         {103, 503, 216, 517}, {124, 521, 467, 535}};
    std::vector<rect> two_up;
    for (int i = 0; i < 5; i++) {
        const float y = 100 + 14 * float(i);
        two_up.push_back({60, y, 290, y + 10});
        two_up.push_back({320, y, 540, y + 10});
    }
    // Settings' names, each beside its value, one value going on under itself.
    const std::vector<rect> settings = {{60, 100, 130, 110},  {175, 100, 233, 110}, {188, 114, 380, 124},
                                        {60, 128, 105, 138},  {175, 128, 233, 138}, {60, 142, 118, 152},
                                        {175, 142, 233, 152}, {60, 156, 150, 166},  {175, 156, 271, 166}};
    const test_case cases[] = {
        {"comments beside code", comments, code, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"comments in a proportional face", comments, {}, {0, 1, 3, 5, 7, 2, 4, 6, 8, 9, 10}},
        {"a brace under an indented line", brace, {1, 1, 1, 0, 0, 0, 0}, {0, 1, 2, 6, 5, 4, 3}},
        {"a comment beside one row", one_row, {1, 1, 1, 1, 1, 1, 0}, {0, 1, 2, 3, 4, 5, 6}},
        {"comments over text in another face",
         over_text,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"two listings side by side", two_up, std::vector<char>(10, 1), {0, 2, 4, 6, 8, 1, 3, 5, 7, 9}},
        {"names beside their values", settings, std::vector<char>(9, 1), {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"names beside text in a proportional face", settings, {}, {0, 3, 5, 7, 1, 2, 4, 6, 8}},
    };
    for (const test_case& c : cases)
        EXPECT_EQ(flat_order(order_reading(c.boxes, 4.0f, false, c.fixed)), c.expected) << c.name;
}

// Ideographs in a line of code come from a face of their own, at a width
// of their own: the listing is fixed-pitch still. A letter as wide is not.
TEST(PitchCensus, IdeographsLeaveAListingFixedPitch) {
    for (const auto& [text, fixed] : {std::pair{U"url('file:///\u4F60\u597D.txt');", true},
                                      std::pair{U"url('file:///WW.txt');", false}}) {
        text_line l = make_line(text, 72, 100);
        for (glyph& g : l.glyphs)
            if (g.c == U'W' || g.c >= 0x4E00) g.box.x1 = g.box.x0 + g.size;
        pitch_census census;
        census.add(l);
        EXPECT_EQ(census.fixed(), fixed) << (fixed ? "ideographs" : "a wide letter");
    }
}

// A slide's bullets, each item a line of its own under its drawn dot,
// some with a sub-item under them: every item hangs its label before its
// text, also one whose line happens to share its middle with its
// sub-item's (the two read as a centred pair before they part).
TEST(BuildParagraphs, ASlidesOneLineItemsAllHangTheirLabels) {
    // The slide's bar over its title, its foot ruled off, numbered.
    std::string ink =
        "0 532 960 8 re f BT /F1 30 Tf 1 0 0 1 56 468 Tm (Why Poland, why now) Tj ET\n"
        ".75 w 56 44 m 904 44 l S BT /F1 10 Tf 1 0 0 1 56 26 Tm (Lumen Retail Group - Internal) Tj ET\n"
        "BT /F1 10 Tf 1 0 0 1 898.44 26 Tm (2) Tj ET\n";
    auto item = [&](float y, const std::string& text) {
        const std::string c = std::to_string(y + 6);
        ink += "65.5 " + c + " m 65.5 " + c + " 62 " + std::to_string(y + 9.5f) + " 58.5 " + c + " c 58.5 " +
               c + " 62 " + std::to_string(y + 2.5f) + " 65.5 " + c + " c f\n";
        ink += "BT /F1 20 Tf 1 0 0 1 78 " + std::to_string(y) + " Tm (" + text + ") Tj ET\n";
    };
    auto sub = [&](float y, const std::string& text) {
        ink += "BT /F1 16 Tf 1 0 0 1 100 " + std::to_string(y) + " Tm (\\261) Tj ET\n";
        ink += "BT /F1 16 Tf 1 0 0 1 116 " + std::to_string(y) + " Tm (" + text + ") Tj ET\n";
    };
    item(410, "Fastest-growing retail market in the EU since 2019");
    sub(379, "Consumer spending up 6.2% a year in real terms");
    item(329.4f, "Three of our suppliers already produce there");
    item(298.4f, "Rents in regional cities 40% below Germany");
    sub(267.4f, "Wroclaw, Poznan and Gdansk short-listed");
    item(242.6f, "Window closes as two rivals announce entry");
    document_model doc;
    read_one_page(ink, "960 540", doc);
    ASSERT_EQ(doc.pages.size(), 1u);
    size_t items = 0;
    for (const paragraph& p : doc.pages[0].paragraphs) {
        const std::string text = ascii(joined_glyphs(p));
        if (text.find("Rents") == std::string::npos && text.find("Window") == std::string::npos &&
            text.find("Three") == std::string::npos)
            continue;
        SCOPED_TRACE(text);
        items++;
        EXPECT_LT(p.first_indent, 0);
        EXPECT_NEAR(p.column.x0 + p.left_indent, 78, 2);
    }
    EXPECT_EQ(items, 3u);
}

TEST(BuildParagraphs, SplitAtGapsIndentsAndSizeChanges) {
    rect col{50, 0, 300, 800};
    std::vector<text_line> lines = {
        make_line(U"Heading", 50, 90, 16),
        make_line(std::u32string(50, U'a'), 50, 110),  // full lines of the first paragraph
        make_line(std::u32string(50, U'b'), 50, 122),
        make_line(U"short end", 50, 134),
        make_line(std::u32string(48, U'c'), 60, 146),  // indented first line
        make_line(std::u32string(50, U'd'), 50, 158),
        make_line(std::u32string(50, U'e'), 50, 190),  // after a blank gap
    };
    std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(paras.size(), 4u);
    EXPECT_EQ(paras[0].lines.size(), 1u);
    EXPECT_EQ(paras[1].lines.size(), 3u);
    EXPECT_EQ(paras[2].lines.size(), 2u);
    EXPECT_EQ(paras[3].lines.size(), 1u);
    EXPECT_EQ(paras[1].alignment, align::justified);
    EXPECT_NEAR(paras[2].first_indent, 10, 0.01);
    EXPECT_NEAR(paras[1].line_spacing, 12, 0.01);
    EXPECT_GT(paras[3].space_before, 15);
}

// A first line set in small capitals (the words after a scene break) is of
// its text's size, that of its full capitals: it goes on into the lines
// under it. Capitals all of a smaller size (a heading) or small letters
// (a note's) stand apart as a size of their own.
TEST(BuildParagraphs, ALineInSmallCapitalsGoesOnIntoItsParagraph) {
    struct {
        const char* name;
        std::u32string first;
        bool full_capitals;  // each word's first capital at the text's size
        size_t paragraphs;
    } cases[] = {
        {"small capitals", U"HE TOOK THE BACK ROOM. HE PAID A MONTH IN ADVANCE, IN COINS", true, 1},
        {"capitals of their own size", U"HE TOOK THE BACK ROOM. HE PAID A MONTH IN ADVANCE, IN COINS", false,
         2},
        {"small letters", U"He took the back room. He paid a month in advance, in coins", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rect col{50, 0, 300, 800};
        text_line first = make_line(c.first, 50, 110, 7);
        for (size_t k = 0; k < first.glyphs.size() && c.full_capitals; k++)
            if (k == 0 || first.glyphs[k - 1].c == U' ') first.glyphs[k].size = 10;
        std::vector<text_line> lines = {first, make_line(std::u32string(50, U'a'), 50, 122),
                                        make_line(U"short end", 50, 134)};
        EXPECT_EQ(build_paragraphs(lines, col).size(), c.paragraphs);
    }
}

// Pieces of a row set apart: a tab between them from two and a half em,
// and from one and a half between short pieces (a rating scale's heads
// over its boxes) or before a figure (years along a chart's axis, a bar's
// value after its label), and from one in a row of chord names alone;
// pieces of words closer than that take a space.
TEST(BuildParagraphs, ShortPiecesSetApartStandAtTabs) {
    struct case_t {
        std::vector<std::pair<std::u32string, float>> pieces;  // text, where it starts
        std::string expected;
    };
    const std::vector<case_t> cases = {
        {{{U"Item", 50}, {U"1", 100}, {U"2", 120}, {U"3", 140}}, "Item\t1\t2\t3"},
        {{{U"Item", 50}, {U"1", 100}, {U"2", 112}, {U"3", 124}}, "Item\t1 2 3"},
        {{{U"over", 50}, {U"the", 85}, {U"wall", 115}}, "over the wall"},
        {{{U"2015", 50}, {U"2016", 88}, {U"2017", 126}}, "2015\t2016\t2017"},
        {{{U"Islands", 50}, {U"1.0", 103}}, "Islands\t1.0"},
        {{{U"region", 50}, {U"grew", 98}}, "region grew"},
        // Chord names over a lyric, a syllable apart: tabs from an em.
        {{{U"F", 50}, {U"G", 80}, {U"Dm", 110}, {U"G7", 132}}, "F\tG\tDm\tG7"},
        {{{U"D7sus4", 50}, {U"D7", 92}}, "D7sus4\tD7"},
        {{{U"Pct", 50}, {U"of", 78}, {U"FTSE", 98}}, "Pct of FTSE"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<text_line> lines;
        for (const auto& [text, x] : c.pieces) lines.push_back(make_line(text, x, 100));
        const std::vector<paragraph> paras = build_paragraphs(lines, {50, 0, 400, 800});
        ASSERT_EQ(paras.size(), 1u);
        ASSERT_EQ(paras[0].lines.size(), 1u);
        EXPECT_EQ(ascii(paras[0].lines[0].glyphs), c.expected);
    }
}

// Two lines that end together over a short last one are justified only
// where their word spaces stretch, each line by its own amount; with the
// font's own spaces on every line (a sidebar's ragged paragraph whose lines
// happen to end together, some of its gaps narrowed by kerning) they are
// set from the left. Spaces are compared
// face by face: a bold name's spaces are wider than the regular ones.
TEST(BuildParagraphs, LinesEndingTogetherWithTheFontsSpacesAreRagged) {
    // The line with its glyphs from `from` on set in another face, whose
    // spaces are 0.4 points wider.
    auto bold_from = [](size_t from) {
        text_line l = make_line(U"aaaa bbbb cccc", 72, 100, 10, 10, 0.4f);
        for (size_t i = from; i < l.glyphs.size(); i++) l.glyphs[i].font = 1;
        return l;
    };
    struct {
        const char* name;
        text_line first;
        float col_x0;
        align alignment;
    } cases[] = {
        {"the font's spaces", make_line(U"aaaa bbbb cccc", 72, 100), 72, align::left},
        {"the first line's space stretched", make_line(U"aaa bbbb cccc", 72, 100, 10, 3, 5), 72,
         align::justified},
        // A kerned pair of a letter and a space ("L ", " A") narrows the white
        // the space leaves, the space itself as wide as the others.
        {"a letter kerned to its space", make_line(U"aaaa bbbb cccc", 72, 100, 10, 5, -0.5f), 72,
         align::left},
        // A list item's bullet hangs before its text, set apart from it by
        // more than a space: the lines under it start at its text.
        {"a bullet set apart", make_line(U"\u2022 aaaa bbbb cccc", 57, 100, 10, 2, 5), 57, align::left},
        {"a bold name's wider spaces", bold_from(5), 72, align::left},
        {"one face's spaces stretched", bold_from(10), 72, align::justified},
    };
    for (const auto& c : cases) {
        const std::vector<text_line> lines = {c.first, make_line(U"dddd eeee ffff", 72, 112),
                                              make_line(U"gg.", 72, 124)};
        const std::vector<paragraph> paras = build_paragraphs(lines, {c.col_x0, 0, 142, 800});
        ASSERT_EQ(paras.size(), 1u) << c.name;
        EXPECT_EQ(paras[0].alignment, c.alignment) << c.name;
    }
}

// Words set in 10-point Helvetica from x on the baseline y, each but the
// last with its space glyph; `extra` widens the white after word i by
// extra[i % extra.size()] (a justified line's stretch, or the jitter of a
// setter that places words to a coarse grid). Its letters (a, e, n, o, u
// and figures) are 5.56 points wide, the stop and the space 2.78.
std::string helvetica_words(const std::vector<std::string>& words, float x, float y,
                            const std::vector<float>& extra = {0}) {
    auto width = [](const std::string& w) {
        float sum = 0;
        for (char c : w) sum += c == '.' || c == ' ' ? 2.78f : 5.56f;
        return sum;
    };
    std::string ink;
    for (size_t i = 0; i < words.size(); i++) {
        const std::string text = i + 1 < words.size() ? words[i] + " " : words[i];
        ink += "BT /F1 10 Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + text +
               ") Tj ET\n";
        x += width(text) + extra[i % extra.size()];
    }
    return ink;
}

// A full line of eight four-letter words from x with `extra` after each:
// 8 * 22.24 + 7 * 2.78 = 197.38 points of glyphs, the rest the white.
std::vector<std::string> eight_words() {
    return {"anna", "nona", "eeno", "oneu", "unna", "aeon", "noun", "nene"};
}

// A site's menu bar: its name, then short items set apart by one white,
// well over a word space but under the white a tab takes elsewhere. The
// items stand at tabs where at least three gaps are alike; an uneven row,
// a row of two gaps and items of many words keep their spaces.
TEST(BuildParagraphs, ItemsOfABarSetApartByOneWhiteStandAtTabs) {
    // Each item in Helvetica at its size from x on the baseline y, in a
    // text object of its own; a, e, n, o and u are 0.556 em wide.
    struct item {
        std::string text;
        float x;
        float size = 10;
    };
    auto ink_of = [](const std::vector<item>& items, float y) {
        std::string ink;
        for (const item& i : items)
            ink += "BT /F1 " + std::to_string(i.size) + " Tf 1 0 0 1 " + std::to_string(i.x) + " " +
                   std::to_string(y) + " Tm (" + i.text + ") Tj ET\n";
        return ink;
    };
    // Four-letter items 22.24 points wide, `white` after each, from x.
    auto items_from = [](float x, const std::vector<float>& white) {
        const std::vector<std::string> words = {"unna", "aeon", "noun", "nene", "eeno"};
        std::vector<item> out;
        for (size_t k = 0; k <= white.size(); k++) {
            out.push_back({words[k % words.size()], x});
            if (k < white.size()) x += 22.24f + white[k];
        }
        return out;
    };
    // The bar's name, 13-point, 61.44 points wide, 20 points before x.
    auto named = [](std::vector<item> items) {
        items.insert(items.begin(), {"nona eeno", items.front().x - 81.44f, 13});
        return items;
    };
    const struct {
        const char* name;
        std::string ink;
        const char* expected;  // the page's text
    } cases[] = {
        {"a menu bar", ink_of(named(items_from(160, {14, 14, 14})), 700),
         "nona eeno\tunna\taeon\tnoun\tnene\n\n"},
        {"items alone", ink_of(items_from(72, {14, 14, 14}), 700), "unna\taeon\tnoun\tnene\n\n"},
        {"two gaps", ink_of(named(items_from(160, {14})), 700), "nona eeno unna aeon\n\n"},
        {"uneven white", ink_of(items_from(72, {14, 18, 23}), 700), "unna aeon noun nene\n\n"},
        // (A mark between an item's words is no word of its own: "nona &
        // eeno 12" is 70.61 points wide.)
        {"items with a mark between their words",
         ink_of({{"nona & eeno 12", 72},
                 {"nona & eeno 12", 156.61f},
                 {"nona & eeno 12", 241.22f},
                 {"nona & eeno 12", 325.83f}},
                700),
         "nona & eeno 12\tnona & eeno 12\tnona & eeno 12\tnona & eeno 12\n\n"},
        {"items of many words",
         ink_of({{"nona eeno unna aeon", 72},
                 {"nona eeno unna aeon", 181},
                 {"nona eeno unna aeon", 290},
                 {"nona eeno unna aeon", 399}},
                700),
         "nona eeno unna aeon nona eeno unna aeon nona eeno unna aeon nona eeno unna aeon\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(c.ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(page_text(doc.pages[0]), c.expected);
    }
}

// The alignment that a paragraph of two lines, its first filling the
// column's measure, takes from its word spaces. A legal paper's clause
// hangs its number before its text; a definition fills its first line
// over one word; a setter that places words to a coarse grid scatters the
// gaps of a ragged line by a tenth of a point. Spaces of the font's own
// width (the column's last lines show it) are set ragged; spaces each
// line stretches by its own amount, justified. Another ragged paragraph
// above, ending short of the measure, gives the column's own spaces.
TEST(BuildParagraphs, ShortParagraphsTakeTheirAlignmentFromTheirSpaces) {
    const std::vector<float> grid = {0.06f, -0.05f, 0.0f, 0.04f, -0.06f, 0.05f, -0.02f};
    const std::vector<float> stretched = {0.9f, 0.95f, 0.9f, 0.85f, 0.9f, 0.95f, 0.9f};
    const std::string number = "BT /F1 10 Tf 1 0 0 1 72 600 Tm (1.3) Tj ET\n";
    struct {
        const char* name;
        std::string first, second;
        align alignment;
    } cases[] = {
        {"a clause's number before ragged lines", number + helvetica_words(eight_words(), 108, 600),
         helvetica_words({"unna", "on", "nona."}, 108, 588), align::left},
        {"a clause's number before justified lines",
         number + helvetica_words(eight_words(), 108, 600, stretched),
         helvetica_words({"unna", "on", "nona."}, 108, 588), align::justified},
        {"one word under a ragged line", helvetica_words(eight_words(), 108, 600),
         helvetica_words({"9.3."}, 108, 588), align::left},
        {"one word under a justified line", helvetica_words(eight_words(), 108, 600, stretched),
         helvetica_words({"9.3."}, 108, 588), align::justified},
        {"ragged lines placed to a grid", helvetica_words(eight_words(), 108, 600, grid),
         helvetica_words({"unna", "on", "nona", "anna."}, 108, 588, grid), align::left},
        {"justified lines placed to a grid", helvetica_words(eight_words(), 108, 600, stretched),
         helvetica_words({"unna", "on", "nona", "anna."}, 108, 588, grid), align::justified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string above =
            helvetica_words({"eeee", "nnnn", "oooo", "uuuu", "aaaa", "eeee", "nnnn", "nn"}, 108, 640) +
            helvetica_words({"oooo", "nnnn", "eeee"}, 108, 628);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(above + c.first + c.second, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::vector<paragraph>& paras = doc.pages[0].paragraphs;
        ASSERT_EQ(paras.size(), 2u);
        ASSERT_EQ(paras[1].lines.size(), 2u);
        EXPECT_EQ(paras[0].alignment, align::left);
        EXPECT_EQ(paras[1].alignment, c.alignment);
    }
}

// A list item of one line whose label the page sets apart by little more
// than a space hangs as the items of its list that wrap do, where its text
// starts at their hang: its text at the indent, its label before it. Not
// where its text stands off the hang, nor beside a hanging paragraph that
// is no item of its kind (a numbered head over a reference's entry).
TEST(BuildParagraphs, AOneLineItemHangsAsItsListsWrappedItems) {
    // A label at 72 and words from x on the baseline y, in 10 points, no
    // space between them: white alone sets the label apart.
    auto item = [](const std::string& label, float x, float y, const std::vector<std::string>& words) {
        return "BT /F1 10 Tf 1 0 0 1 72 " + std::to_string(y) + " Tm (" + label + ") Tj ET\n" +
               helvetica_words(words, x, y);
    };
    const std::vector<std::string> full = {"anna", "nona", "eeno", "oneu", "unna", "aeon", "noun", "nene"};
    struct {
        const char* name;
        std::string wrapped_label;  // empty: the wrapped paragraph's first line is a word
        std::string label;
        float text_x;
        bool hangs;
    } cases[] = {
        {"a figure under a wrapped figure's item", "1.", "2.", 84, true},
        {"a letter under a wrapped letter's item", "a.", "b.", 84, true},
        {"a numeral set tight under a letter's item", "h.", "iii.", 84, true},
        {"its text off the hang", "1.", "2.", 86, false},
        {"a figure under a lettered item", "a.", "2.", 84, false},
        {"a numbered head under a reference's entry", "", "5.", 84, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wrapped =
            (c.wrapped_label.empty() ? helvetica_words({"Unno,"}, 72, 640) + helvetica_words(full, 102, 640)
                                     : item(c.wrapped_label, 84, 640, full)) +
            helvetica_words({"eeee", "nnnn", "oooo."}, 84, 628);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(
            read_one_page(wrapped + item(c.label, c.text_x, 610, {"Anno", "nona", "eeno."}), "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::vector<paragraph>& paras = doc.pages[0].paragraphs;
        ASSERT_EQ(paras.size(), 2u);
        ASSERT_EQ(paras[1].lines.size(), 1u);
        EXPECT_EQ(paras[0].first_indent < 0, true);
        if (c.hangs) {
            EXPECT_NEAR(paras[1].column.x0 + paras[1].left_indent, c.text_x, 0.5f);
            EXPECT_NEAR(paras[1].first_indent, 72 - c.text_x, 0.5f);
        } else {
            EXPECT_GE(paras[1].first_indent, 0);
        }
    }
}

// A list item of a single line hangs its bullet as an item that wraps
// does: its text at the indent, the bullet a first-line indent before it,
// also where its middle happens to stand on the column's axis.
TEST(BuildParagraphs, AOneLineItemHangsItsBullet) {
    for (const float x : {80.0f, 161.0f}) {  // the line 150 points wide; the column's axis at 236
        SCOPED_TRACE(x);
        const std::vector<paragraph> paras = build_paragraphs(
            {make_line(U"\u2022 Wrote the incident handbook.", x, 100)}, rect{72, 0, 400, 800});
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_EQ(paras[0].alignment, align::left);
        EXPECT_NEAR(paras[0].left_indent, x + 10 - 72, 0.01);
        EXPECT_NEAR(paras[0].first_indent, -10, 0.01);
    }
}

// A list item of one line set in deep, whose text happens to end on its
// column's right edge (a panel's item as long as the panel is wide) or to
// stand about its middle, is still left-bound, hanging its bullet; a plain
// line so set is flush right, and a divider's row of bullets so set stays
// centred.
TEST(BuildParagraphs, AOneLineItemStaysLeftWhereverItsLineStands) {
    const rect col{72, 0, 320, 800};
    struct {
        const char* name;
        std::u32string text;
        float x;
        align alignment;
    } cases[] = {
        {"item on the edge", U"\u2022 Limited custom ranking", 200, align::left},
        {"plain on the edge", U"Limited custom ranking!!", 200, align::right},
        {"item about the middle", U"\u2022 Managers see it", 153.5f, align::left},
        {"divider about the middle", U"\u2022 \u2022 \u2022", 183.5f, align::centre},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<paragraph> paras = build_paragraphs({make_line(c.text, c.x, 100)}, col, true);
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_EQ(paras[0].alignment, c.alignment);
        if (c.alignment == align::left) {
            EXPECT_NEAR(paras[0].left_indent, c.x + 10 - col.x0, 0.01);
            EXPECT_NEAR(paras[0].first_indent, -10, 0.01);
        }
    }
}

// A figure set flush right in a cell keeps the room the page left it to
// the cell's edge (a sheet's columns a point or two apart); one on the
// edge has none. Body text set flush right takes the column's edge.
TEST(BuildParagraphs, AFigureFlushRightInACellKeepsItsRoomToTheEdge) {
    const rect cell{300, 90, 372, 125};
    struct {
        const char* name;
        float end;  // where the line ends
        bool in_cell;
        float room;
    } cases[] = {
        {"two points short of the cell's edge", 370, true, 2},
        {"on the cell's edge", 372, true, 0},
        {"body text two points short of the column's edge", 370, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u32string figure = U"1,234.50 \u20ac";
        const std::vector<paragraph> paras =
            build_paragraphs({make_line(figure, c.end - 5 * float(figure.size()), 100)}, cell, c.in_cell);
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_EQ(paras[0].alignment, align::right);
        EXPECT_NEAR(paras[0].right_indent, c.room, 0.01);
    }
}

// Lines stacked in a table cell on one right edge or centre, where the
// first word of the next line would have fit after the line above (a year
// over its unit), are lines of their own; a label wrapped to the cell's
// measure is one paragraph that the cell wraps again.
TEST(BuildParagraphs, LinesStackedInACellWithRoomAreLinesOfTheirOwn) {
    struct case_t {
        const char* name;
        std::u32string first, second;
        float x0, x1;  // the cell's sides
        float end;     // where both lines end (flush right), or 0 for flush left at x0
        bool centred;
        size_t paragraphs;
    };
    const std::vector<case_t> cases = {
        {"a year over its unit, flush right", U"2025", U"\u00a3000", 390, 470, 450, false, 2},
        {"a heading's lines centred", U"Total", U"debt", 390, 470, 0, true, 2},
        {"a label wrapped to the measure", U"Administrative", U"expenses", 390, 462, 460, false, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto at = [&](const std::u32string& text, float y) {
            const float w = 5 * float(text.size());
            const float x = c.centred ? (c.x0 + c.x1 - w) / 2 : c.end > 0 ? c.end - w : c.x0;
            return make_line(text, x, y);
        };
        const rect cell{c.x0, 90, c.x1, 125};
        const std::vector<paragraph> paras =
            build_paragraphs({at(c.first, 100), at(c.second, 110)}, cell, true);
        EXPECT_EQ(paras.size(), c.paragraphs);
    }
}

// A slide's bullet and the dashes set in under it, where its text
// starts: each dash opens an item of its own, though the bullet's line
// did not end short of the box. A dash that running text wraps to an
// item's next line stays in the item.
TEST(BuildParagraphs, DashItemsUnderABulletAreItemsOfTheirOwn) {
    const rect col{40, 0, 340, 800};
    auto bullet = [](const std::u32string& text, float y) {
        return proportional(make_line(U"\u25CF " + text, 40, y, 12, 1, 10));
    };
    auto dash = [](const std::u32string& text, float y) {
        return proportional(make_line(U"\u2013 " + text, 62, y, 11, 1, 10));
    };
    const std::vector<text_line> lines = {
        bullet(U"On-time delivery rose across all regions", 100),
        dash(U"Northern hub recovered after the August outage", 114),
        dash(U"Coastal routes held above the target all year", 128),
        bullet(U"Fuel cost per kilometre fell by six per", 143),
        proportional(make_line(U"\u2013 cent, as the routing software cut trips", 62, 157, 12)),
    };
    const std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(paras.size(), 4u);
    const size_t want[] = {1, 1, 1, 2};
    for (size_t i = 0; i < paras.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paras[i].lines.size(), want[i]);
        EXPECT_EQ(paras[i].alignment, align::left);
        EXPECT_LT(paras[i].first_indent, 0);  // each item hangs its label
    }
}

// So does an item of one line whose number stands apart from its text by
// more than a word space; a word space after the number is no hang.
TEST(BuildParagraphs, AOneLineItemHangsItsNumberSetApart) {
    struct {
        const char* name;
        std::u32string text;
        size_t gap_at;      // the space after the number
        float gap;          // widening it
        float left, first;  // the indents it takes
    } cases[] = {
        {"a letter set apart", U"(a) Comply with the law.", 3, 10, 38, -30},
        {"a clause's number set apart", U"2.1 Comply with the law.", 3, 10, 38, -30},
        {"a schedule's clause set apart", U"A.1 Comply with the law.", 3, 10, 38, -30},
        {"a word space after it", U"(a) Comply with the law.", 3, 0, 8, 0},
        {"initials set apart", U"U.S. Comply with the law.", 4, 10, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<paragraph> paras =
            build_paragraphs({make_line(c.text, 80, 100, 10, c.gap_at, c.gap)}, rect{72, 0, 400, 800});
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_NEAR(paras[0].left_indent, c.left, 0.01);
        EXPECT_NEAR(paras[0].first_indent, c.first, 0.01);
    }
}

// An exam's part of one line alone on its page (between answer lines the
// reading leaves out), its marks set flush right: "(b)", white, its text
// at the part's indent, then "[2 marks]". It hangs from its text, as it
// does with no marks after it, so that its text keeps its place; a word
// space after the label is still no hang. With the marks the white after
// the label was weighed against the marks' white, stood out from nothing,
// and the text ran on from the label.
TEST(BuildParagraphs, AOneLineItemHangsItsLabelSetApartBeforeItsMarks) {
    struct {
        const char* name;
        float text_x;  // where the part's text starts; the label, 13.44 wide, at 72
        bool marks;
        bool hangs;
    } cases[] = {
        {"set apart, marks after it", 94, true, true},
        {"set apart, no marks", 94, false, true},
        {"a word space after it, marks after it", 88.5f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ink = "BT /F1 11 Tf 1 0 0 1 72 600 Tm ((b)) Tj ET\nBT /F1 11 Tf 1 0 0 1 " +
                                std::to_string(c.text_x) +
                                " 600 Tm (Describe a test for the gas produced.) Tj ET\n" +
                                (c.marks ? "BT /F1 11 Tf 1 0 0 1 480 600 Tm ([2 marks]) Tj ET\n" : "");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::vector<paragraph>& paras = doc.pages[0].paragraphs;
        ASSERT_EQ(paras.size(), 1u);
        ASSERT_EQ(paras[0].lines.size(), 1u);
        if (c.hangs) {
            EXPECT_NEAR(paras[0].column.x0 + paras[0].left_indent, c.text_x, 0.5f);
            EXPECT_NEAR(paras[0].first_indent, 72 - c.text_x, 0.5f);
        } else {
            EXPECT_GE(paras[0].first_indent, 0);
        }
    }
}

// A term with its text beside it on one line (a manual's option whose
// text fits after it): the white after the term is a tab to the hang where
// the column's descriptions start, the paragraph hanging from there. Text
// off that hang, a word space, or no description to line up with is no hang.
TEST(BuildParagraphs, ATermWithItsTextBesideItHangsWhereTheDescriptionsStart) {
    const rect col{72, 0, 540, 800};
    const text_line term = make_line(U"--verbose", 108, 100);
    const text_line description = make_line(U"Print each request and reply.", 144, 112);
    struct {
        const char* name;
        float gap;         // widening the space after "-q" (21 puts the text at 144)
        bool described;    // the column holds a description under a term
        const char* text;  // the one-line item as read
        float left, first;
    } cases[] = {
        {"text at the descriptions' start", 21, true, "-q\tPrint nothing on success.", 72, -36},
        {"text off it", 27, true, "-q Print nothing on success.", 36, 0},
        {"a word space after the term", 0, true, "-q Print nothing on success.", 36, 0},
        {"no description in the column", 21, false, "-q Print nothing on success.", 36, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        if (c.described) lines = {term, description};
        lines.push_back(make_line(U"-q Print nothing on success.", 108, 130, 10, 2, c.gap));
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        ASSERT_FALSE(paras.empty());
        const paragraph& item = paras.back();
        EXPECT_EQ(ascii(joined_glyphs(item)), c.text);
        EXPECT_NEAR(item.left_indent, c.left, 0.01);
        EXPECT_NEAR(item.first_indent, c.first, 0.01);
    }
}

// A manual's name beside its description, which wraps under itself: the
// white after the name, however narrow beside a long name, is a tab to the
// description's indent where the text after it starts there and the white
// stands out from the line's word spaces; a sentence's end, a space a
// little wider than the others or text off the indent keeps a space.
TEST(BuildParagraphs, ANameBesideItsWrappedDescriptionTabsToItsIndent) {
    const rect cell{153, 0, 545, 800};
    struct {
        const char* name;
        const char32_t* text;
        float gap;  // widening the space after the name
        const char* first;
    } cases[] = {
        {"text at the indent", U"CAUGHT mask of the caught signals,", 26,
         "CAUGHT\tmask of the caught signals,"},
        {"a space a little wider", U"CAUGHT mask of the caught signals,", 1,
         "CAUGHT mask of the caught signals,"},
        {"a sentence's end", U"CAUGHT. mask of the caught signals,", 21,
         "CAUGHT. mask of the caught signals,"},
        {"text off the indent", U"CAUGHT mask of the caught signals,", 30,
         "CAUGHT mask of the caught signals,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t space = std::u32string(c.text).find(U' ');
        const std::vector<paragraph> paras =
            build_paragraphs({make_line(c.text, 159, 100, 10, space, c.gap),
                              make_line(U"32 or 64 bits mask in hex.", 220, 112)},
                             cell, true);
        ASSERT_FALSE(paras.empty());
        EXPECT_EQ(ascii(paras[0].lines[0].glyphs), c.first);
    }
    // A justified description keeps its alignment with the tab to its indent.
    std::u32string words(80, U'x');
    for (size_t i = 5; i < words.size(); i += 6) words[i] = U' ';
    const std::vector<paragraph> paras =
        build_paragraphs({make_line(U"kill(2) " + words, 72, 100, 10, 7, 30), make_line(words, 142, 112),
                          make_line(words, 142, 124), make_line(U"the system.", 142, 136)},
                         rect{72, 0, 542, 800});
    ASSERT_EQ(paras.size(), 1u);
    EXPECT_EQ(paras[0].lines[0].glyphs[7].c, U'\t');
    EXPECT_EQ(paras[0].alignment, align::justified);
    EXPECT_NEAR(paras[0].left_indent, 70, 0.01);
    EXPECT_NEAR(paras[0].first_indent, -70, 0.01);
}

// A lone note under a table, its label ("NOTE", "NOTE 3") an em or more
// before its text, with no other line's text starting where its own does:
// the white is a tab to its text, the note hangs from there. A word in
// lower case set apart as far keeps its space, as does a label a little
// farther from its text than a space.
TEST(BuildParagraphs, ALoneNotesLabelSetApartTabsToItsText) {
    const struct {
        const char* name;
        const char32_t* text;
        size_t at;  // the space widened
        float gap;  // by so much
        const char* line;
    } cases[] = {
        {"numbered", U"NOTE 3 Values are minimum values.", 6, 12, "NOTE 3\tValues are minimum values."},
        {"unnumbered", U"NOTE Values are minimum values.", 4, 12, "NOTE\tValues are minimum values."},
        {"a word in lower case", U"values are minimum values.", 6, 12, "values are minimum values."},
        {"a little apart", U"NOTE 3 Values are minimum values.", 6, 3, "NOTE 3 Values are minimum values."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<paragraph> paras =
            build_paragraphs({make_line(c.text, 100, 100, 9, c.at, c.gap)}, rect{60, 0, 540, 800});
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_EQ(ascii(paras[0].lines[0].glyphs), c.line);
    }
}

// An invoice's details, a label of a word or two beside each value, the
// values starting at one place on every row: the white after the label,
// wider than its word space, is a tab to the values' place. A value off
// the others' place keeps a space, as does one after a stop by white not
// far wider than the row's word space (a justified line's sentence end);
// white far wider after an abbreviated label ("Your ref.") is a tab again.
TEST(BuildParagraphs, ALabelOfWordsBesideAlignedValuesTabsToThem) {
    const rect col{400, 0, 560, 800};
    struct {
        const char* name;
        float third_x;          // where the third row's value starts
        const char32_t* label;  // the third row's
        const char* third;      // that row as read
    } cases[] = {
        {"values at one place", 468, U"References", "References\tPO-4471"},
        {"a value off the others' place", 474, U"References", "References PO-4471"},
        {"after a stop", 468, U"Order ref.", "Order ref. PO-4471"},
        {"after an abbreviation, far wider than its space", 468, U"Your ref.", "Your ref.\tPO-4471"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // (5 points a glyph: the labels end at 460, 450 and 450, or 445.)
        const std::vector<paragraph> paras =
            build_paragraphs({make_line(U"Invoice date", 400, 100), make_line(U"18 March 2026", 468, 100),
                              make_line(U"Issue date", 400, 122), make_line(U"17 April 2026", 468, 122),
                              make_line(c.label, 400, 144), make_line(U"PO-4471", c.third_x, 144)},
                             col);
        std::vector<std::string> rows;
        for (const paragraph& p : paras)
            for (const text_line& l : p.lines) rows.push_back(ascii(l.glyphs));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], "Invoice date\t18 March 2026");
        EXPECT_EQ(rows[1], "Issue date\t17 April 2026");
        EXPECT_EQ(rows[2], c.third);
    }
}

// A magazine's grid of regulars, each cell a page number and its title
// set apart by white under a tab's, the cells at tabs: the white after
// each number is a tab where the titles start at one place on every row,
// in every cell, the number no list item's (its text ends at a tab). The
// titles' word spaces stay spaces.
TEST(BuildParagraphs, ANumberBeforeAlignedTextInACellTabsToIt) {
    // (5 points a glyph: 21 points after "5", 16 after "52".)
    const std::vector<paragraph> paras =
        build_paragraphs({make_line(U"5", 72, 100), make_line(U"Letters", 98, 100), make_line(U"6", 240, 100),
                          make_line(U"News from the plot", 266, 100), make_line(U"52", 72, 117),
                          make_line(U"Plant of the month", 98, 117), make_line(U"56", 240, 117),
                          make_line(U"Crossword", 266, 117)},
                         {72, 0, 540, 800});
    std::vector<std::string> rows;
    for (const paragraph& p : paras)
        for (const text_line& l : p.lines) rows.push_back(ascii(l.glyphs));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "5\tLetters\t6\tNews from the plot");
    EXPECT_EQ(rows[1], "52\tPlant of the month\t56\tCrossword");
}

// A CV's dates beside its entries: a range of five words ("Sep 2015 -
// Dec 2019"), white of two em after it, the entry starting where the
// other rows' do. That white is a tab to the entries' place, as a short
// label's is; a wide space of running text is no tab (its words start
// nowhere else), nor is white no wider than three word spaces.
TEST(BuildParagraphs, ALongLabelSetFarApartBesideAlignedEntriesTabsToThem) {
    struct {
        const char* name;
        float x;    // where the second row's dates start
        float gap;  // white after them beyond a word space
        const char* second;
    } cases[] = {
        {"two em apart", 50, 15, "Sep 2015 \x13 Dec 2019\tFinancial Controller"},
        {"a few spaces apart", 58, 7, "Sep 2015 \x13 Dec 2019 Financial Controller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // (5 points a glyph: the entries start at 165.)
        const std::vector<paragraph> paras = build_paragraphs(
            {make_line(U"Jan 2020", 50, 100), make_line(U"Head of Finance", 165, 100),
             make_line(U"Sep 2015 \u2013 Dec 2019 Financial Controller", c.x, 122, 10, 19, c.gap)},
            {50, 0, 400, 800});
        std::vector<std::string> rows;
        for (const paragraph& p : paras)
            for (const text_line& l : p.lines) rows.push_back(ascii(l.glyphs));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], "Jan 2020\tHead of Finance");
        EXPECT_EQ(rows[1], c.second);
    }
}

// A sheet's rows of a figure and a word beside it, printed on a page of
// their own (the last columns of a wide sheet, no rules between them):
// the column is as wide as the rows, so the next row's figure never fits
// after a row's word, and the rows read as one paragraph wrapped to a line
// of each. Each row is a line of its own where its figure ends and its
// word starts where the row above's do; off that grid, lines of a figure
// and a word go on as one text.
TEST(BuildParagraphs, RowsOfAFigureAndAWordEachAtOnePlaceStandApart) {
    const struct {
        const char* name;
        std::vector<std::pair<const char32_t*, float>> rows;  // text, where it starts
        size_t paragraphs;
    } cases[] = {
        {"on one grid", {{U"600,000 Yes", 84}, {U"600,000 No", 84}, {U"600,000 Yes", 84}}, 3},
        {"off the grid", {{U"600,000 Yes", 84}, {U"60,000 No", 84}, {U"6,000 Yes", 84}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        for (size_t i = 0; i < c.rows.size(); i++)
            lines.push_back(make_line(c.rows[i].first, c.rows[i].second, 100 + 15 * float(i), 11));
        const std::vector<paragraph> paras = build_paragraphs(lines, {84, 0, 145, 800});
        EXPECT_EQ(paras.size(), c.paragraphs);
    }
}

// A plan's week labels over its bars, each centred in a column of one
// width (5 points a glyph: "W1" 10 points wide, "W10" 15), the white
// between them narrower than a tab's: each stands at a tab to its place,
// where spaces set them close and the bars under them ran past them.
// Read as a cell's row. Short words of running text a word space apart,
// leader dots and a fixed-pitch face's labels keep their spaces.
TEST(BuildParagraphs, LabelsAtOneSteadyPitchStandAtTabs) {
    const rect col{72, 0, 540, 800};
    auto labels = [](size_t n, bool fixed) {
        std::vector<text_line> row{make_line(U"Weeks", 200, 100)};
        for (size_t k = 1; k <= n; k++) {
            const std::string name = "W" + std::to_string(k);
            const float mid = 240 + 20 * float(k - 1);
            row.push_back(
                make_line(std::u32string(name.begin(), name.end()), mid - 2.5f * float(name.size()), 100));
            row.back().fixed_pitch = fixed;
        }
        row.front().fixed_pitch = fixed;
        return row;
    };
    const struct {
        const char* name;
        std::vector<text_line> row;
        const char* expected;  // nullptr: no tab
    } cases[] = {
        {"week labels", labels(12, false), "Weeks\tW1\tW2\tW3\tW4\tW5\tW6\tW7\tW8\tW9\tW10\tW11\tW12"},
        {"too few to tell", labels(4, false), "Weeks W1 W2 W3 W4"},
        {"in a fixed-pitch face", labels(12, true), nullptr},  // (its own spaces, no tab)
        {"short words a word space apart",
         {make_line(U"from 8 h 30 a 19 h de juin", 72, 100)},
         "from 8 h 30 a 19 h de juin"},
        {"a cell's leader dots",
         {make_line(U"All ages . . . . . . . . . .", 72, 100)},
         "All ages . . . . . . . . . ."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<paragraph> paras = build_paragraphs(c.row, col, true);
        ASSERT_EQ(paras.size(), 1u);
        ASSERT_EQ(paras[0].lines.size(), 1u);
        const std::string row = ascii(paras[0].lines[0].glyphs);
        if (c.expected)
            EXPECT_EQ(row, c.expected);
        else
            EXPECT_EQ(row.find('\t'), std::string::npos) << row;
    }
}

// A manual's entries in three parts, a code, a name and a description
// hanging under itself, read as the page's paragraphs: where the
// description starts at the hang and the name where the other entries'
// names start, the white after the code and after a long name are tabs,
// however narrow, and an entry of one line hangs from its description.
// Text off the hang, a name off the names' place or marks for a code keep
// their spaces.
TEST(BuildParagraphs, AnEntryOfCodeNameAndDescriptionTabsToEachPart) {
    const rect col{72, 0, 540, 800};
    struct {
        const char* name;
        const char32_t* code;
        float name_x, gap;  // where the name starts, widening the space after it
        const char* first;
    } cases[] = {
        {"at the hang", U"caught", 159, 26, "caught\tCAUGHT\tthe caught signals,"},
        {"text off the hang", U"caught", 159, 30, "caught CAUGHT the caught signals,"},
        {"name off the names' place", U"caught", 162, 23, "caught CAUGHT the caught signals,"},
        {"marks for a code", U"______", 159, 26, "______ CAUGHT the caught signals,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<paragraph> paras = build_paragraphs(
            {make_line(U"bsdtime", 108, 100), make_line(U"TIME", 159, 100),
             make_line(U"accumulated cpu time.", 220, 100), make_line(U"The display format.", 220, 112),
             proportional(make_line(c.code, 108, 136)),
             proportional(make_line(U"CAUGHT the caught signals, see signal(7). According to its", c.name_x,
                                    136, 10, 6, c.gap)),
             proportional(make_line(U"32 or 64 bits in hex.", 220, 148)), make_line(U"cgname", 108, 172),
             make_line(U"CGNAME display name of groups.", 159, 172, 10, 6, 26)},
            col);
        ASSERT_EQ(paras.size(), 4u);
        ASSERT_EQ(paras[2].lines.size(), 2u);
        EXPECT_EQ(ascii(paras[2].lines[0].glyphs), std::string(c.first) + " see signal(7). According to its");
        EXPECT_EQ(ascii(paras[3].lines[0].glyphs), "cgname\tCGNAME\tdisplay name of groups.");
        EXPECT_NEAR(paras[3].left_indent, 148, 0.01);
        EXPECT_NEAR(paras[3].first_indent, -112, 0.01);
    }
}

// A small list of values in two columns, each row's value set apart from
// its code by white narrower than a tab's (the text extractor gives some
// rows in pieces, some whole): each value stands at a tab to the column.
TEST(BuildParagraphs, AListOfValuesInTwoColumnsKeepsItsSecondColumn) {
    std::vector<text_line> lines = {make_line(U"TS", 266, 100), make_line(U"SCHED_OTHER", 295, 100),
                                    make_line(U"DLN", 266, 112), make_line(U"SCHED_DEADLINE", 295, 112),
                                    make_line(U"? unknown value", 266, 124, 10, 1, 19)};
    const std::vector<paragraph> paras = build_paragraphs(lines, rect{153, 0, 545, 800}, true);
    std::vector<std::string> rows;
    for (const paragraph& p : paras)
        for (const text_line& l : p.lines) rows.push_back(ascii(l.glyphs));
    EXPECT_EQ(rows, (std::vector<std::string>{"TS\tSCHED_OTHER", "DLN\tSCHED_DEADLINE", "?\tunknown value"}));
}

// Notes set with an indented first line: a line as indented as the
// paragraph's own first line starts the next one, even after a single
// line at the left edge.
TEST(BuildParagraphs, LineAsIndentedAsTheFirstStartsAParagraph) {
    rect col{50, 0, 300, 800};
    std::vector<text_line> lines = {
        make_line(std::u32string(58, U'a'), 62, 100, 8),
        make_line(U"ends here.", 50, 108.5f, 8),
        make_line(std::u32string(58, U'b'), 62, 117, 8),
        make_line(std::u32string(60, U'c'), 50, 125.5f, 8),
    };
    std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(paras.size(), 2u);
    EXPECT_EQ(paras[0].lines.size(), 2u);
    EXPECT_EQ(paras[1].lines.size(), 2u);
    EXPECT_NEAR(paras[1].first_indent, 12, 0.01);
}

// A line set in, then one set out at the margin under it: an indented
// first line wrapped there, where the line had no room for the next
// one's first word; else a paragraph of one line over the next (the end
// of a paragraph run on from the page before, over a heading).
TEST(BuildParagraphs, ALoneLineWithRoomForTheNextWordIsNoIndentedFirstLine) {
    const rect col{72, 0, 540, 800};
    auto text = [](size_t n) { return words_of(n, U"failure during backup "); };
    const struct {
        const char* name;
        size_t first_chars;  // the line set in, from 108
        std::u32string next;
        size_t first_lines;  // lines of its paragraph
    } cases[] = {
        {"room for the next word", 75, U"SEE ALSO", 1},
        {"the line reaches the measure", 86, U"SEE ALSO", 2},
        {"a word too long for the room", 75, U"compressors", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<text_line> lines = {
            proportional(make_line(text(c.first_chars), 108, 100)), proportional(make_line(c.next, 72, 112)),
            proportional(make_line(text(86), 108, 124)),  // reaches the measure, 538
        };
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        ASSERT_FALSE(paras.empty());
        EXPECT_EQ(paras[0].lines.size(), c.first_lines);
    }
}

// A page's foot centred close under a note that ends short is no line the
// note's text wrapped to; a line set in as far that is not centred stays.
TEST(BuildParagraphs, CentredLineFarInUnderAShortLineStartsAParagraph) {
    const rect col{50, 0, 550, 800};
    const std::u32string note = U"1 Footnote one: see the minutes of March ok.";  // ends at x 270
    struct {
        const char* name;
        std::u32string under;
        size_t paragraphs;
    } cases[] = {
        {"centred foot", U"Page 2 of 4", 2},
        {"set in, not centred", U"Page 2 of 4 goes on to the column's end", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float x = 300 - 2.5f * 11;  // where 11 glyphs stand centred
        std::vector<text_line> lines = {proportional(make_line(note, 50, 700)),
                                        proportional(make_line(c.under, x, 712))};
        EXPECT_EQ(build_paragraphs(lines, col).size(), c.paragraphs);
    }
}

// Paragraphs of a narrow column (a newspaper's) set one under the other
// with no white between them: a line that had room for the next line's
// first word after lines that filled the column ended its paragraph. Read
// as one paragraph, that line made the whole block a set of lines, each a
// paragraph of its own.
TEST(BuildParagraphs, ANarrowColumnsParagraphEndsWhereALineHadRoomLeft) {
    const rect col{50, 0, 200, 800};  // 15 ems of 10-point text
    const std::u32string full = U"words that fill the column up";
    std::vector<text_line> lines;
    float y = 100;
    for (const std::u32string& t :
         {full, full, full, std::u32string(U"its end."), full, full, full, std::u32string(U"the last.")}) {
        lines.push_back(make_line(t, 50, y));
        y += 12;
    }
    const std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(paras.size(), 2u);
    EXPECT_EQ(paras[0].lines.size(), 4u);
    EXPECT_EQ(paras[1].lines.size(), 4u);
}

// Lines one under the other that share no width (labels set stepwise) are
// paragraphs of their own, even in a narrow column.
TEST(BuildParagraphs, LinesSharingNoWidthStandApart) {
    rect col{20, 0, 290, 800};
    std::vector<text_line> lines = {
        make_line(U"Line 1", 140, 140, 24),
        make_line(U"Line 2", 30, 159, 24),
        make_line(U"Not highlighted", 116, 180, 24),
    };
    std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(paras.size(), 3u);
    EXPECT_EQ(ascii(paras[0].lines[0].text()), "Line 1");
    // A label and, a line under it, a name that starts past the label's end.
    lines = {make_line(U"Between:", 30, 134, 8), make_line(U"JAMIE SINNOTT", 160, 144, 8)};
    EXPECT_EQ(build_paragraphs(lines, col).size(), 2u);
}

// A line alone at the column's right edge, past its middle, over a line
// back at its left whose first word would have fit before it stands apart
// (a letter's date over its reference line, a double-spaced letter's lead
// between them no wider than its body's); a paragraph's first line set in
// by an indent runs on into the line under it.
TEST(BuildParagraphs, ALineSetFlushRightStandsApartFromTheLineUnderIt) {
    const rect col{72, 0, 540, 800};
    struct {
        const char* name;
        text_line first;
        size_t paragraphs;
    } cases[] = {
        {"a date over a reference line", make_line(U"3 February 2025", 465, 100), 2},
        {"an indented first line", make_line(std::u32string(86, U'a') + U" bbbb", 108, 100), 1},
    };
    for (const auto& c : cases) {
        const std::vector<text_line> lines = {c.first, make_line(U"Our ref: KV/LIT/2291", 72, 122)};
        EXPECT_EQ(build_paragraphs(lines, col).size(), c.paragraphs) << c.name;
    }
}

// Double-spaced running text under single-spaced lines (a letter's body
// under its addresses) keeps its paragraphs whole: each line stands the
// step the run's wrapped lines keep under the last, more than the run's
// usual step. Single-spaced text with a blank line between paragraphs
// still breaks there, also under a last line that fills the measure; rows
// set much further apart than double spacing stay rows.
TEST(BuildParagraphs, DoubleSpacedTextUnderSingleSpacedLinesKeepsItsParagraphs) {
    std::u32string full;
    for (int i = 0; i < 11; i++) full += U"aaaaaaa ";
    full += U"aaa";
    const std::u32string part = U"aaaa bbbb.";
    struct {
        const char* name;
        std::vector<std::pair<float, bool>> lines;  // baseline, whether it fills the measure
        std::vector<size_t> counts;
    } cases[] = {
        {"double spaced under an address",
         {{100, false},
          {112, false},
          {124, false},
          {148, false},
          {172, true},
          {196, true},
          {220, false},
          {256, true},
          {280, false},
          {316, true},
          {340, false}},
         {1, 1, 1, 1, 3, 2, 2}},
        {"single spaced, a blank line between paragraphs",
         {{100, true}, {112, true}, {136, true}, {148, false}, {172, true}, {184, false}},
         {2, 2, 2}},
        // Rows of a chart's captions, each across the measure, far further
        // apart than any spacing of text: rows, not one paragraph.
        {"rows far apart under a title",
         {{100, false}, {112, false}, {200, true}, {300, true}, {400, true}, {500, true}},
         {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines;
        for (const auto& [y, fills] : c.lines) lines.push_back(make_line(fills ? full : part, 72, y));
        EXPECT_EQ(line_counts(build_paragraphs(lines, {72, 0, 540, 800})), c.counts) << c.name;
    }
}

// A letter's body: paragraphs of two lines with space after each, so that
// most of the run's steps are those gaps, then the closing line a gap
// under a last line that almost fills the measure. The closing line is a
// paragraph of its own: it stands the gap the paragraphs keep, with their
// white over it. A line pushed down as far by a taller line over it (the
// white no wider than the lines' own) goes on.
TEST(BuildParagraphs, AClosingLineAParagraphsGapUnderAFullLastLineStandsApart) {
    std::u32string full, almost;
    for (int i = 0; i < 11; i++) full += U"aaaaaaa ";
    almost = full + U"aaa";
    full = almost + U"aaa";
    for (const bool pushed : {false, true}) {
        SCOPED_TRACE(pushed ? "pushed down" : "a gap");
        std::vector<text_line> lines = {make_line(U"Dear Sir,", 72, 100)};
        for (float y : {117.0f, 146.0f, 175.0f}) {
            lines.push_back(make_line(full, 72, y));
            lines.push_back(make_line(y < 175 ? U"aaaa bbbb." : almost, 72, y + 12));
        }
        if (pushed) lines.back().box.y0 -= 5;
        if (pushed) lines.back().box.y1 += 5;
        lines.push_back(make_line(U"Yours faithfully,", 72, 204));
        EXPECT_EQ(line_counts(build_paragraphs(lines, {72, 0, 540, 800})),
                  pushed ? std::vector<size_t>({1, 2, 2, 3}) : std::vector<size_t>({1, 2, 2, 2, 1}));
    }
}

// A lease's definitions set ragged, each a paragraph of a line or two with
// space after it: most of the run's steps are those gaps, and hardly a line
// reaches the measure. The lines the next one's first word would not have
// fit after show the text's own step, so each definition stands apart
// (by the gap's width, or by the lead in the white between the lines
// where the space is narrower) while its wrapped lines stay together. A
// title in larger type wrapped over them keeps its two lines.
TEST(BuildParagraphs, RaggedDefinitionsSpacedApartStandAsParagraphs) {
    const rect col{72, 0, 540, 800};
    // Ten-point glyphs are 5 points wide: a line of n letters ends 5n in.
    auto text = [](size_t letters, char32_t c) {
        std::u32string s;
        while (s.size() < letters) s += (s.empty() ? U"" : U" ") + std::u32string(7, c);
        s.resize(letters);
        return s;
    };
    // Each definition's lines: wrapped lines end short of the measure with
    // no room for the next line's first word (twelve letters long).
    const std::vector<std::vector<size_t>> defs = {{80}, {88, 30}, {92, 41}, {78}, {74},
                                                   {85}, {90, 52}, {86, 20}, {82}, {91, 60}};
    const std::vector<size_t> counts = {2, 1, 2, 2, 1, 1, 1, 2, 2, 1, 2};
    struct {
        const char* name;
        float space_after;
    } cases[] = {
        {"six points after each", 6.0f},
        {"four and a half points after each", 4.5f},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {
            make_line(U"Schedule one: the terms this lease defines for", 72, 100, 18),
            make_line(U"Quayside House", 72, 122, 18)};
        float y = 122 + 24;
        char32_t letter = U'a';
        for (const auto& def : defs) {
            for (size_t k = 0; k < def.size(); k++) {
                std::u32string s = text(def[k], letter);
                if (k > 0) s = std::u32string(12, letter) + U" " + s.substr(13);
                lines.push_back(make_line(s, 72, y));
                y += 12;
            }
            y += c.space_after;
            letter++;
        }
        EXPECT_EQ(line_counts(build_paragraphs(lines, col)), counts) << c.name;
    }
}

// An address set flush right 11 points short of its column's edge (in a
// letterhead's cell, over a date set to the margin under it) is flush
// right at its own edge, a paragraph per line as the page broke them;
// lines that start together stay one left-bound paragraph.
TEST(BuildParagraphs, LinesEndingTogetherShortOfTheColumnAreFlushRight) {
    const rect col{436, 0, 540, 800};
    struct {
        const char* name;
        std::vector<std::pair<std::u32string, float>> lines;  // text, x
        size_t paragraphs;
        align alignment;
    } cases[] = {
        {"an address set flush right",
         {{U"Northwind Surveyors Ltd", 437},
          {U"Unit 7, Harbour Mill", 449},
          {U"Cardiff CF10", 481},
          {U"029 2049", 497}},
         4,
         align::right},
        {"lines set from the left",
         {{U"Northwind Surveyors Ltd", 437}, {U"Unit 7, Harbour", 437}},
         1,
         align::left},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines;
        float y = 100;
        for (const auto& [text, x] : c.lines) lines.push_back(make_line(text, x, y += 10, 8));
        const std::vector<paragraph> paras = build_paragraphs(lines, col, false, 160);
        ASSERT_EQ(paras.size(), c.paragraphs) << c.name;
        for (const paragraph& p : paras) EXPECT_EQ(p.alignment, c.alignment) << c.name;
    }
}

// Two lines ending together at the column's edge are justified, but not
// where the last runs further than the first (a footer's block of two
// ragged lines, the second the longer, makes the column's edge itself).
TEST(BuildParagraphs, TwoLinesTheLastTheLongerAreRagged) {
    struct {
        const char* name;
        text_line last;
        align alignment;
    } cases[] = {
        {"the last line shorter", make_line(U"ddd.", 72, 112), align::justified},
        {"the last line longer", make_line(U"dddd eeee ffff.", 72, 112), align::left},
    };
    for (const auto& c : cases) {
        const std::vector<text_line> lines = {make_line(U"aaaa bbbb cccc", 72, 100), c.last};
        const rect col{72, 0, std::max(lines[0].box.x1, c.last.box.x1), 800};
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        ASSERT_EQ(paras.size(), 1u) << c.name;
        EXPECT_EQ(paras[0].alignment, c.alignment) << c.name;
    }
}

// An address in a narrow block, broken where the next line's first word
// would have fitted, keeps a paragraph per line; prose wrapped to the same
// block stays one paragraph.
TEST(BuildParagraphs, NarrowBlockSetLineByLineKeepsItsLines) {
    rect col{60, 0, 190, 800};  // 130 points: under twenty ems of 9 points
    std::vector<text_line> address = {
        make_line(U"To: Orange Demo Inc.", 60, 640, 9),
        make_line(U"23 Main Street", 77, 653, 9),
        make_line(U"Central City", 77, 666, 9),
        make_line(U"MARINEVILLE NY 12123", 77, 679, 9),
    };
    std::vector<paragraph> paras = build_paragraphs(address, col);
    ASSERT_EQ(paras.size(), 4u);
    for (const paragraph& p : paras) EXPECT_EQ(p.alignment, align::left);
    EXPECT_NEAR(paras[3].left_indent, 17, 0.01);  // where it starts, though it ends on the edge
    std::vector<text_line> prose = {
        make_line(U"wrapped text whose lines", 60, 640, 9),
        make_line(U"end just where the next", 60, 653, 9),
        make_line(U"word would not have fit.", 60, 666, 9),
    };
    EXPECT_EQ(build_paragraphs(prose, col).size(), 1u);
}

// A signature block's fields, each a label and a blank to fill in that
// reaches the column's edge, leaving no room for the next label: a
// paragraph a field, each from the left. Prose with a blank ending one
// of its lines runs on.
TEST(BuildParagraphs, FieldsEndingInBlanksAreALineEach) {
    const rect col{60, 0, 230, 800};  // 34 characters of 5 points
    const std::u32string blank(30, U'_');
    std::vector<text_line> fields;
    for (const std::u32string& label : {U"By: ", U"Name: ", U"Title: ", U"Date: "})
        fields.push_back(
            make_line(label + blank.substr(0, 34 - label.size()), 60, 100 + 14 * float(fields.size())));
    const std::vector<paragraph> paras = build_paragraphs(fields, col);
    ASSERT_EQ(paras.size(), 4u);
    for (const paragraph& p : paras) EXPECT_EQ(p.alignment, align::left);
    const std::vector<text_line> prose = {
        make_line(U"Tenant pays a rent of $" + blank.substr(0, 11), 60, 100),
        make_line(U"on the first day of each month.", 60, 114)};
    EXPECT_EQ(build_paragraphs(prose, col).size(), 1u);
}

// Text inset in a ruled frame (a pleading's rules either side), its
// column the frame's: justified lines end together where the run's
// widest do, short of the frame, and stay justified; lines ending there
// with the font's own spaces are ragged.
TEST(BuildParagraphs, JustifiedLinesInsetInTheirFrameEndAtTheRunsMeasure) {
    const rect col{92, 0, 330, 800};  // text from 100 to 320
    auto words = [](size_t n) {
        std::u32string s;
        while (s.size() < n) s += U"aaaa ";
        s.resize(n);
        return s;
    };
    float y = 100;
    auto line = [&](float x, size_t n, float stretch = 0, float lead = 12) {
        return make_line(words(n), x, y += lead, 10, 4, stretch);
    };
    const std::vector<text_line> lines = {
        line(136, 36, 4),     line(100, 44),    line(100, 44),
        line(100, 20),                                          // four lines, the first indented
        line(136, 36, 4),     line(100, 43, 5), line(100, 20),  // three, their spaces stretched
        line(100, 44, 0, 24), line(100, 44),    line(100, 20),  // three, the font's own spaces
    };
    const std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(line_counts(paras), (std::vector<size_t>{4, 3, 3}));
    EXPECT_EQ(paras[0].alignment, align::justified);
    EXPECT_EQ(paras[1].alignment, align::justified);
    EXPECT_EQ(paras[2].alignment, align::left);
}

// A statute's margin note: its bold section number over its catchline in
// a smaller italic, both flush right in a block as wide as the catchline:
// set flush right, though the wider line meets the block's left edge. Two
// lines in one face, the first indented, stay a paragraph from the left.
TEST(BuildParagraphs, AMarginsNumberOverItsCatchlineInOtherFacesStaysFlushRight) {
    const rect col{100, 0, 160, 800};
    auto in_face = [](text_line l, int font) {
        for (glyph& g : l.glyphs) g.font = font;
        return l;
    };
    const text_line number = in_face(make_line(U"S 14-303.", 115, 100), 1);
    const std::vector<paragraph> note =
        build_paragraphs({number, in_face(make_line(U"Maximum deposit", 100, 110, 8), 2)}, col);
    ASSERT_FALSE(note.empty());
    for (const paragraph& p : note) EXPECT_EQ(p.alignment, align::right);
    const std::vector<paragraph> prose = build_paragraphs(
        {in_face(make_line(U"Aaaa bbbb.", 110, 100), 1), in_face(make_line(U"cccc dddd eee", 95, 112), 1)},
        rect{95, 0, 160, 800});
    ASSERT_EQ(prose.size(), 1u);
    EXPECT_NE(prose[0].alignment, align::right);
}

// A letterhead's name over its address lines, nothing beside them, an
// invoice's number and date flush right under them and the page's text
// running wider under those: the first address line ended with room for
// the next one's first word up to the page's text edge, so each line
// stands as a paragraph of its own (run into one, the lines joined as
// soon as the output's face was a little narrower).
TEST(BuildParagraphs, LinesWithNothingBesideThemHadThePagesMeasure) {
    std::string ink;
    auto text = [&](float x, float baseline, float size, const std::string& s) {
        ink += hostile::line_from_top(x, baseline, size, s, 792);
    };
    ink += hostile::sender_letterhead();
    text(450, 148, 10, "Invoice 2026-117");
    text(441, 161, 10, "December 15, 2026");
    text(
        90, 240, 10,
        "Payment is due within 30 days of the date of this invoice, by check or by transfer to our account.");
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc, "Times-Roman"));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string page = page_text(doc.pages[0]);
    const std::string want = "Sender Consulting LLC\n\n400 Lake Avenue, Suite 210\n\nMadison, WI 53703\n\n";
    EXPECT_EQ(page.substr(0, want.size()), want) << page;
}

// A code listing in a wide column, set in a fixed-pitch face, keeps the
// page's line breaks: each line a paragraph at its own indent.
TEST(BuildParagraphs, FixedPitchListingKeepsItsLinesInAWideColumn) {
    const rect col{50, 0, 550, 800};  // fifty ems of 10 points
    std::vector<text_line> listing = {
        make_line(U"$ cargo build", 50, 100),
        make_line(U"Compiling hello v0.1.0 (file:///projects/hello)", 65, 112),
        make_line(U"Finished dev profile", 65, 124),
    };
    std::vector<paragraph> paras = build_paragraphs(listing, col);
    ASSERT_EQ(paras.size(), 3u);
    EXPECT_NEAR(paras[1].left_indent, 15, 0.01);
    // Typewritten prose wraps where the next word would not have fit: one
    // paragraph.
    const rect measure{50, 0, 300, 800};
    std::vector<text_line> prose = {
        make_line(U"Text typed on a machine runs on to the right", 50, 100),
        make_line(U"margin, and the words that would not have fit", 50, 112),
        make_line(U"there go on under it.", 50, 124),
    };
    EXPECT_EQ(build_paragraphs(prose, measure).size(), 1u);
}

// A line in a fixed-pitch face stands for the spaces that set it: white
// of three advances is three spaces. White of no whole number of advances,
// a tab, and a proportional line stay as they are.
TEST(SpaceOutFixedPitch, WhiteBecomesTheSpacesItStandsFor) {
    struct case_t {
        const char* name;
        text_line line;
        std::string want;
    };
    auto fixed = [](text_line l) {
        l.fixed_pitch = true;
        return l;
    };
    text_line leader = fixed(make_line(U"Intro 1", 0, 10, 10, 6, 40));
    leader.glyphs[5].c = U'\t';
    leader.glyphs[5].leader = 1;
    const std::vector<case_t> cases = {
        {"a gap of three advances", fixed(make_line(U"id OBJECT", 0, 10, 10, 3, 10)), "id   OBJECT"},
        {"one word space", fixed(make_line(U"id OBJECT", 0, 10)), "id OBJECT"},
        {"white of no whole number of advances (a justified line's)",
         fixed(make_line(U"id OBJECT", 0, 10, 10, 3, 8)), "id OBJECT"},
        {"a tab between pieces set far apart", fixed(make_line(U"-h\thelp", 0, 10, 10, 3, 20)), "-h\thelp"},
        {"a proportional face", make_line(U"id OBJECT", 0, 10, 10, 3, 10), "id OBJECT"},
        {"a leader's tab", leader, "Intro\t1"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        text_line l = c.line;
        space_out_fixed_pitch(l);
        EXPECT_EQ(ascii(l.glyphs), c.want);
        EXPECT_NEAR(l.glyphs.back().box.x1, c.line.glyphs.back().box.x1, 0.01);
    }
}

// Options in a fixed-pitch face under a line that fills the measure: the
// runs of spaces between their columns tell code, not wrapped prose.
TEST(BuildParagraphs, FixedPitchLinesWithSpacedColumnsStandApart) {
    const rect col{50, 0, 420, 800};
    auto fixed = [](text_line l) {
        l.fixed_pitch = true;
        return l;
    };
    std::vector<text_line> lines = {
        fixed(
            make_line(U"Mandatory arguments to long options are mandatory for short options too.", 50, 100)),
        fixed(make_line(U"  -c, --check           checks the syntax only", 50, 112)),
        fixed(make_line(U"  -h, --help            display this help and exit", 50, 124)),
    };
    EXPECT_EQ(build_paragraphs(lines, col).size(), 3u);
    // Typewritten prose with two spaces after its sentences still wraps.
    lines = {
        fixed(make_line(U"Text typed on a machine runs on to the right margin.  And the", 50, 100)),
        fixed(make_line(U"words that would not have fit there go on under it.", 50, 112)),
    };
    EXPECT_EQ(build_paragraphs(lines, {50, 0, 360, 800}).size(), 1u);
}

// A narrow block beside another (a resume's contact lines beside its
// entries): a line that ends short of the block's edge, where the next
// line's first word would have fit before the block beside, less a
// gutter, keeps its own paragraph; with no block beside, or one close by,
// or lines that fill the block, the lines stay one paragraph.
TEST(BuildParagraphs, ShortLinesBesideABlockKeepTheirBreaks) {
    const rect col{60, 0, 160, 800};  // 100 points, the block's widest line
    struct {
        const char* name;
        std::u32string first, second;
        float free_x1;  // the block beside
        size_t paragraphs;
    } cases[] = {
        {"a block beside", U"Address Line 1", U"Address Line 2", 230, 2},
        {"nothing beside", U"Address Line 1", U"Address Line 2", -1e9f, 1},
        {"a block close by", U"Address Line 1", U"Address Line 2", 190, 1},
        {"lines filling the block", U"wrapped text here,", U"and on", 230, 1},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {make_line(c.first, 60, 100), make_line(c.second, 60, 112)};
        EXPECT_EQ(build_paragraphs(lines, col, false, col.x0, c.free_x1).size(), c.paragraphs) << c.name;
    }
}

// Labels one under another, each with its control's box to its right:
// a label ends at its box, so the labels stay lines of their own rather
// than one running paragraph. A box far off, or on no label's row, does
// not part them.
TEST(BuildParagraphs, LabelsEndingAtControlsStandApart) {
    rect col{56, 370, 120, 500};
    struct {
        const char* name;
        float x0, dy;  // the boxes' left edge, and their offset from each label's row
        size_t paragraphs;
    } cases[] = {
        {"no boxes", -1, 0, 1},
        {"boxes beside", 150, 0, 3},
        {"boxes touching the labels", 116, 0, 3},
        {"boxes far off", 400, 0, 1},
        {"boxes between the rows", 150, 10, 1},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {
            make_line(U"Address 1:", 56, 386, 12),
            make_line(U"Address 2:", 56, 406, 12),
            make_line(U"Postcode:", 56, 426, 12),
        };
        std::vector<rect> boxes;
        if (c.x0 >= 0)
            for (const text_line& l : lines)
                boxes.push_back({c.x0, l.box.y0 + c.dy, c.x0 + 150, l.box.y1 + c.dy});
        mark_field_ends(lines, boxes);
        EXPECT_EQ(build_paragraphs(lines, col).size(), c.paragraphs) << c.name;
    }
}

// Labels along one row, each before its control ("First Name [ ] Last
// Name [ ]"), read as one line with a tab before the second label; a label
// far past the control, on another row or after no control stays a line
// of its own.
TEST(JoinFieldRows, LabelsAlongARowOfControlsAreOneLine) {
    struct case_t {
        const char* name;
        float second_x, second_y;  // where "Last Name" stands
        bool field;                // a control after "First Name"
        size_t lines;
    };
    // "First Name" (size 10) at x 56 ends at 106; its control from 110 to 190.
    const std::vector<case_t> cases = {
        {"right after the control", 200, 400, true, 1},
        {"far past the control", 260, 400, true, 2},
        {"on the next row", 200, 420, true, 2},
        {"after no control", 200, 400, false, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"First Name", 56, 400),
                                        make_line(U"Last Name", c.second_x, c.second_y)};
        std::vector<rect> fields = {{c.second_x + 50, c.second_y - 8, c.second_x + 130, c.second_y + 2}};
        if (c.field) fields.push_back({110, 392, 190, 402});
        mark_field_ends(lines, fields);
        join_field_rows(lines, fields);
        ASSERT_EQ(lines.size(), c.lines);
        if (c.lines != 1) continue;
        EXPECT_EQ(ascii(lines[0].text()), "First Name\tLast Name");
        EXPECT_TRUE(lines[0].ends_at_field);  // the row ends at the last control
    }
}

// An application form's rows, each label down the left before a comb of
// boxes for its answer's letters, the combs lined up in a column; one row
// holds a second label after its comb, before a comb of its own. The
// comb is the first label's control, so the second label reads on its
// row: read as the page's right block, it came after the rows under it.
// Boxes of unequal heights side by side (a chart's bars) are no comb.
TEST(JoinFieldRows, ALabelAfterACombOfBoxesStaysOnItsRow) {
    auto text_at = [](float x, float top, const std::string& text) {
        return "BT /F1 9 Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(842 - top) + " Tm (" + text +
               ") Tj ET ";
    };
    // Boxes from x on, 14 points wide, the first `square` of them 15 high
    // and the rest taller and taller.
    auto boxes = [](float x, float top, int n, int square) {
        std::string ink;
        for (int i = 0; i < n; i++) {
            const int h = i < square ? 15 : 15 + 6 * (i - square + 1);
            ink += std::to_string(x + 14 * float(i)) + " " + std::to_string(842 - top - 11) + " 14 " +
                   std::to_string(h) + " re S ";
        }
        return ink;
    };
    struct case_t {
        const char* name;
        int square;  // of the passport number's 12 boxes
        bool joined;
    };
    const std::vector<case_t> cases = {{"a comb", 12, true}, {"bars of a chart", 2, false}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ink = "0.5 w " + text_at(40, 80, "Please write in capitals, one letter in each box.");
        const char* labels[] = {"Surname", "Given names", "Nationality", "", "Town of birth"};
        for (int row = 0; row < 5; row++) {
            const float top = 110 + 22 * float(row);
            if (row != 3) ink += text_at(40, top, labels[row]) + boxes(190, top, 20, 20);
        }
        const float top = 110 + 22 * 3;
        ink += text_at(40, top, "Passport number") + boxes(190, top, 12, c.square);
        ink += text_at(380, top, "Expiry date") + boxes(432, top, 8, 8);
        ink += text_at(40, 240, "Sign and date the form overleaf before you send it to the office.");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::string text = page_text(doc.pages[0]);
        const size_t row = text.find("Passport number\tExpiry date");
        EXPECT_EQ(row != std::string::npos, c.joined) << text;
        if (c.joined) EXPECT_LT(row, text.find("Town of birth")) << text;
    }
}

// Labels along one row, each over its own control, read as one line with
// a tab before each label after the first; a label with no control under
// it, one over the same control as the label before it, or a control too
// far under its label leave the labels apart.
TEST(JoinLabelsOverFields, LabelsEachOverAControlAreOneLine) {
    struct case_t {
        const char* name;
        std::vector<rect> fields;
        size_t lines;
    };
    // "First name" (size 10) at 50 to 100 and "Last name" at 312, on the
    // baseline 400 (their feet at 402).
    const rect first = {50, 404, 290, 421}, last = {312, 404, 562, 421};
    const std::vector<case_t> cases = {
        {"each over its own control", {first, last}, 1},
        {"no control under the second", {first, {312, 440, 562, 457}}, 2},
        {"a wide control under both", {{50, 404, 562, 421}, {50, 440, 562, 457}}, 2},
        {"the controls far under them", {{50, 430, 290, 447}, {312, 430, 562, 447}}, 2},
        {"a control far right of the first", {{150, 404, 290, 421}, last}, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"Last name", 312, 400), make_line(U"First name", 50, 400)};
        join_labels_over_fields(lines, c.fields);
        ASSERT_EQ(lines.size(), c.lines);
        if (c.lines == 1) EXPECT_EQ(ascii(lines[0].text()), "First name\tLast name");
    }
}

namespace {

// The pieces' texts from left to right, "|" between them.
std::string pieces_left_to_right(std::vector<text_line> lines) {
    std::sort(lines.begin(), lines.end(),
              [](const text_line& a, const text_line& b) { return a.box.x0 < b.box.x0; });
    std::string text;
    for (const text_line& l : lines) text += (text.empty() ? "" : "|") + ascii(l.text());
    return text;
}

}  // namespace

// Pieces of a row with a drawn check box in the white between them ("Sex
// [ ] Female [ ] Male") read as one line with a tab before each piece
// after a box, however narrow the white; pieces with no box between, a
// box far from either piece or on another row leave the pieces apart.
TEST(JoinAcrossMarks, PiecesEitherSideOfADrawnBoxAreOneLine) {
    struct case_t {
        const char* name;
        float box_x, box_y;  // the box's left and baseline, 8 points square
        const char* text;    // the lines' texts, "|" between them
    };
    // "Sex" (size 10) at x 56 ends at 71; "Female" from 90, "Male" from 140.
    const std::vector<case_t> cases = {
        {"a box between each", 76, 400, "Sex\tFemale\tMale"},
        {"no box", -1, 400, "Sex|Female|Male"},
        {"a box far from the pieces", 76, 460, "Sex|Female|Male"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"Female", 90, 400), make_line(U"Sex", 56, 400),
                                        make_line(U"Male", 140, 400)};
        std::vector<rect> marks;
        if (c.box_x >= 0)
            for (float x : {c.box_x, c.box_x + 50}) marks.push_back({x, c.box_y - 8, x + 8, c.box_y});
        join_across_marks(lines, marks);
        EXPECT_EQ(pieces_left_to_right(lines), c.text);
    }
}

// A form guide's letters each on a chip of its own, the chips a point
// apart (a league table's "last 5" column): the row is one word, its
// blanks no-break spaces, so that the white round the letters makes no
// columns of the table. Grounds that touch (a row's cells), stand far
// apart, are much taller than the letters or have grounds right under
// them (a shaded table's cells, a white rule apart) leave the pieces apart.
TEST(JoinAcrossChips, LettersOnChipsSideBySideAreOneWord) {
    struct case_t {
        const char* name;
        float step;    // from one chip's left to the next one's, 11 points wide
        float height;  // the chips' height, the letters 7 points
        bool spaced;   // the first two letters one piece, a blank between
        bool stacked;  // a ground of the next row a point under each
        const char* text;
    };
    const std::vector<case_t> cases = {
        {"chips a point apart", 12, 8.5f, false, false,
         "W\xA0"
         "D\xA0"
         "L"},
        {"two on one piece", 12, 8.5f, true, false,
         "W\xA0"
         "D\xA0"
         "L"},
        {"grounds touching", 11, 8.5f, false, false, "W|D|L"},
        {"grounds far apart", 30, 8.5f, false, false, "W|D|L"},
        {"grounds a row high", 12, 16, false, false, "W|D|L"},
        {"cells' grounds stacked", 12, 8.5f, false, true, "W|D|L"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        std::vector<shape> chips;
        const char32_t* letters[] = {U"W", U"D", U"L"};
        for (int i = 0; i < 3; i++) {
            const float x = 100 + c.step * float(i);
            chips.push_back(cornered_box({x, 400 - 6.5f, x + 11, 400 - 6.5f + c.height}, 0x2A9D3F));
            if (c.stacked) chips.push_back(cornered_box({x, 403, x + 11, 411.5f}, 0x2A9D3F));
            lines.push_back(make_line(letters[i], x + 3.75f, 400, 7));
        }
        if (c.spaced) {
            glyph blank = lines[0].glyphs.back();
            blank.c = U' ';
            append_piece(lines[0], lines[1], blank);
            lines.erase(lines.begin() + 1);
        }
        join_across_chips(lines, chips);
        EXPECT_EQ(pieces_left_to_right(lines), c.text);
    }
}

// A line ending close before a badge, the step's number in it, and the
// step's text after it (columns of steps side by side, each numbered in
// its circle): the line and the step stay pieces of their own, the white
// between them a gutter. A tick in the box joins them.
TEST(JoinAcrossMarks, ALineBeforeAStepsBadgeStaysApart) {
    for (const auto& [tick, text] :
         {std::pair{U"1", "level surface|1 Stellen"}, {U"X", "level surface\tX Stellen"}}) {
        SCOPED_TRACE(text);
        // "level surface" (size 10) from 40 ends at 105; the badge from 115.
        text_line step = make_line(tick, 117, 400);
        text_line words = make_line(U"Stellen", 130, 400);
        glyph space = step.glyphs.back();
        space.c = U' ';
        append_piece(step, words, space);
        std::vector<text_line> lines = {make_line(U"level surface", 40, 400), step};
        join_across_marks(lines, {{115, 391, 126, 402}});
        EXPECT_EQ(pieces_left_to_right(lines), text);
    }
}

// A question far left of its answers' boxes, the boxes lined up down the
// form in a column of their own: the question and a row of choices after
// it (two boxes or more, the first maybe ticked) read as one line; a
// question before a single box and its answer, or farther off than a form
// sets its field column, stays a piece of its own. So does a line before
// a figure in a mark (a step's number in its badge, the column beside).
TEST(JoinAcrossMarks, AQuestionFarLeftOfARowOfChoicesIsOneLine) {
    struct case_t {
        const char* name;
        float first_x;         // the first box's left; its answer 13 points on
        int boxes;             // boxes along the row, 60 points apart
        const char32_t* tick;  // what stands in the first box, if anything
        const char* text;      // the lines' texts, "|" between them
    };
    // "Sex" (size 10) at x 40 ends at 55.
    const std::vector<case_t> cases = {
        {"a row of choices", 190, 3, nullptr, "Sex\tFemale\tMale\tOther"},
        {"its first box ticked", 190, 3, U"X", "Sex\tX Female\tMale\tOther"},
        {"a figure in the first box", 190, 3, U"1", "Sex|1 Female\tMale\tOther"},
        {"a single choice", 190, 1, nullptr, "Sex|Female"},
        {"past the field column", 320, 3, nullptr, "Sex|Female\tMale\tOther"},
    };
    const char* answers[] = {"Female", "Male", "Other"};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"Sex", 40, 400)};
        std::vector<rect> marks;
        for (int i = 0; i < c.boxes; i++) {
            const float x = c.first_x + 60 * float(i);
            marks.push_back({x, 392, x + 9, 401});
            const std::string a = answers[i];
            text_line l = make_line(std::u32string(a.begin(), a.end()), x + 13, 400);
            if (i == 0 && c.tick) {
                text_line tick = make_line(c.tick, x + 2, 400);
                glyph space = tick.glyphs.back();
                space.c = U' ';
                append_piece(tick, l, space);
                l = tick;
            }
            lines.push_back(l);
        }
        join_across_marks(lines, marks);
        EXPECT_EQ(pieces_left_to_right(lines), c.text);
    }
}

// Two answers far apart on a row, each after its box, the choices in
// columns ("[x] Employed      [ ] Retired"): one line, each answer at a
// tab; numbers beside a figure's marks, or an answer with no box before
// it, stay pieces of their own. So do lines beside marks that are no
// boxes on their row (pictograms beside two columns' steps, higher than
// a line or reaching up beside the line over it).
TEST(JoinAcrossMarks, AnswersInColumnsEachAfterItsBoxAreOneLine) {
    struct case_t {
        const char* name;
        const char32_t *first, *second;
        bool second_boxed;  // a box stands before the second
        float top, bottom;  // the boxes' edges; the row is from 392 to 402
        const char* text;   // the lines' texts, "|" between them
    };
    const std::vector<case_t> cases = {
        {"two answers each after its box", U"Employed", U"Retired", true, 392, 401, "Employed\tRetired"},
        {"numbers by a figure's marks", U"1", U"0", true, 392, 401, "1|0"},
        {"no box before the second", U"Employed", U"Retired", false, 392, 401, "Employed|Retired"},
        {"pictograms three lines high", U"Unplug it", U"Branchez", true, 380, 414, "Unplug it|Branchez"},
        {"pictograms beside the line over", U"Unplug it", U"Branchez", true, 380, 400, "Unplug it|Branchez"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes at 40 and 300, each answer 13 points on.
        std::vector<text_line> lines = {make_line(c.first, 53, 400), make_line(c.second, 313, 400)};
        std::vector<rect> marks = {{40, c.top, 49, c.bottom}};
        if (c.second_boxed) marks.push_back({300, c.top, 309, c.bottom});
        join_across_marks(lines, marks);
        EXPECT_EQ(pieces_left_to_right(lines), c.text);
    }
}

// An application form drawn as a producer of office forms draws it: labels
// down the left, comb boxes for the answers lined up to their right, and a
// row of choices with its first box ticked among them. The question and its
// choices read as one line, in the form's order: read as the page's left
// block beside its right one, the choices came after the rows under them,
// away from their boxes.
TEST(JoinAcrossMarks, AFormsChoicesStayOnTheirQuestionsRow) {
    auto text_at = [](float x, float top, float size, const std::string& text) {
        return "BT /F1 " + std::to_string(size) + " Tf 1 0 0 1 " + std::to_string(x) + " " +
               std::to_string(842 - top) + " Tm (" + text + ") Tj ET ";
    };
    auto comb = [](float top, int cells) {
        std::string ink;
        for (int i = 0; i < cells; i++)
            ink += std::to_string(190 + 14 * i) + " " + std::to_string(842 - top - 11) + " 14 15 re S ";
        return ink;
    };
    std::string ink =
        "0.5 w " + text_at(40, 80, 9, "Please write in capitals and tick the boxes that apply.");
    const char* labels[] = {"Surname", "Given names", "", "Nationality", "Passport number"};
    for (int row = 0; row < 5; row++) {
        const float top = 110 + 22 * float(row);
        if (row == 2) continue;
        ink += text_at(40, top, 9, labels[row]) + comb(top, 20);
    }
    const float top = 110 + 22 * 2;
    ink += text_at(40, top, 9, "Sex");
    const char* answers[] = {"Female", "Male", "Another"};
    for (int i = 0; i < 3; i++) {
        const float x = 190 + 70 * float(i);
        ink += std::to_string(x) + " " + std::to_string(842 - top - 1) + " 9 9 re S ";
        if (i == 0) ink += text_at(x + 2, top, 8, "X");
        ink += text_at(x + 13, top, 9, answers[i]);
    }
    ink += text_at(40, 240, 9, "Sign and date the form overleaf before you send it to the office.");
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "595 842", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string text = page_text(doc.pages[0]);
    const size_t sex = text.find("Sex\tX Female\tMale\tAnother");
    EXPECT_NE(sex, std::string::npos) << text;
    EXPECT_LT(text.find("Given names"), sex) << text;
    EXPECT_GT(text.find("Nationality"), sex) << text;
}

// A drawn check box or option circle in the white inside one piece (the
// producer set the words around it as one run, the white a word space
// there) turns that white into a tab, so that the word after the box
// stands where the page has it; white with no box in it, a box over a word
// or on another row leave the line as it was.
TEST(TabAcrossMarks, WhiteWithABoxInItIsATab) {
    struct case_t {
        const char* name;
        float box_x, box_y;  // the box's left and baseline, 8 points square
        const char* text;
    };
    // "Sex" at 56 to 71, a space to 76, then white to "Female" at 90; the
    // box stands in that white.
    const std::vector<case_t> cases = {
        {"a box in the white", 78, 400, "Sex\tFemale"},
        {"no box", -1, 400, "Sex Female"},
        {"a box over a word", 95, 400, "Sex Female"},
        {"a box on another row", 78, 430, "Sex Female"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(U"Sex Female", 56, 400, 10, 4, 14)};
        std::vector<rect> marks;
        if (c.box_x >= 0) marks.push_back({c.box_x, c.box_y - 8, c.box_x + 8, c.box_y});
        tab_across_marks(lines, marks);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(ascii(lines[0].text()), c.text);
        const std::vector<glyph>& g = lines[0].glyphs;
        EXPECT_NEAR(g.back().box.x1, 90 + 6 * 5, 0.01f);  // the words keep their places
    }
}

// A questionnaire as a browser prints one: each answer a piece of its own
// with a check box or an option circle drawn a word space or so before it.
// Each question reads as one line with its answers at tabs, not as a table
// whose columns the boxes' white made (its first answer then ran into its
// box, a word space after the question).
TEST(TabAcrossMarks, AnswersAfterBoxesStandAtTabsNotInColumns) {
    struct piece {
        float x;
        const char* text;
        bool boxed;  // a box stands 12 points before it
    };
    struct row {
        float top;  // of the row's boxes, page y down
        std::vector<piece> pieces;
    };
    const std::vector<row> rows = {
        {100, {{70, "1. Do you smoke?", false}, {169, "Yes", true}, {214, "No", true}}},
        {120, {{70, "2. Do you take any regular medication?", false}, {262, "Yes", true}, {307, "No", true}}},
        {139, {{70, "3. How often do you exercise?", false}}},
        {152,
         {{86, "Never", true},
          {142, "Once a week", true},
          {230, "Several times a week", true},
          {355, "Daily", true}}},
        {170,
         {{70, "4. Allergies:", false},
          {140, "Penicillin", true},
          {209, "Latex", true},
          {262, "Nuts", true},
          {311, "Pollen", true},
          {368, "Other", true}}},
        {190, {{70, "5. Sex:", false}, {120, "Female", true}, {183, "Male", true}, {235, "Other", true}}},
    };
    std::string ink = "0.5 w ";
    for (const row& r : rows)
        for (const piece& p : r.pieces) {
            const float base = 792 - r.top - 8;
            if (p.boxed) ink += std::to_string(p.x - 12) + " " + std::to_string(base - 1) + " 9 9 re S ";
            ink += "BT /F1 10 Tf 1 0 0 1 " + std::to_string(p.x) + " " + std::to_string(base) + " Tm (" +
                   p.text + ") Tj ET ";
        }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.pages[0].tables.empty());
    const std::string text = page_text(doc.pages[0]);
    for (const char* line :
         {"1. Do you smoke?\tYes\tNo", "2. Do you take any regular medication?\tYes\tNo",
          "4. Allergies:\tPenicillin\tLatex\tNuts\tPollen\tOther", "5. Sex:\tFemale\tMale\tOther"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// A ticked box's mark after the choice before it ("Yes", the box 8 points
// on, its X in it) stands at a tab inside its box, in one run with the
// word before it or as a piece of its own (a browser's form): at a word
// space, the mark went on from "Yes" and stood beside its box. With no
// box round it, the white stays a word space.
TEST(TabRoundTicks, ATickedBoxsMarkStandsInItsBox) {
    for (const bool one_run : {true, false})
        for (const bool boxed : {true, false}) {
            SCOPED_TRACE(std::string(one_run ? "one run" : "two pieces") + (boxed ? ", boxed" : ", no box"));
            // "Yes" from 172 to 184, the X from 194 to 198, then " No".
            std::vector<text_line> lines;
            if (one_run) {
                lines.push_back(make_line(U"Yes X No", 172, 685, 8, 4, 6));
            } else {
                lines.push_back(make_line(U"Yes", 172, 685, 8));
                lines.push_back(make_line(U"X No", 194, 685, 8));
            }
            std::vector<rect> boxes;
            if (boxed) boxes.push_back({192, 678, 200, 686});
            tab_round_ticks(lines, boxes);
            const std::vector<paragraph> ps = build_paragraphs(lines, rect{60, 600, 400, 700});
            ASSERT_EQ(ps.size(), 1u);
            ASSERT_EQ(ps[0].lines.size(), 1u);
            EXPECT_EQ(ascii(ps[0].lines[0].text()), boxed ? "Yes\tX No" : "Yes X No");
        }
}

// A form's foot as a report generator draws it: a row of choices, each
// after its box, then a heading and two signature lines side by side,
// each with its label under it. The row's pieces stand apart across the
// white over the gap between the signature lines no wider than they do
// beside it, so it reads as one row: read as the head of two columns, its
// last choices came after the signature's label. The labels under their
// lines read as one row too: the lines are no rows of their own. Columns
// under such a row still read one after the other.
TEST(OrderReading, AFormsRowOfChoicesAndItsSignatureLinesReadAcross) {
    auto text_at = [](float x, float top, float size, const std::string& text) {
        return "BT /F1 " + std::to_string(size) + " Tf 1 0 0 1 " + std::to_string(x) + " " +
               std::to_string(842 - top) + " Tm (" + text + ") Tj ET ";
    };
    std::string choices = "0.6 w ";
    choices += text_at(50, 300, 9, "Send post to the new address from:");
    const char* labels[] = {"the moving date", "now", "a later date"};
    for (int i = 0; i < 3; i++) {
        const float x = 230 + 110 * float(i);
        choices += std::to_string(x) + " 540 10 10 re S " + text_at(x + 14, 300, 9, labels[i]);
    }
    std::string signature = "0.6 w " + text_at(54, 350, 10, "D  Signature");
    signature += "50 452 m 280 452 l S 320 452 m 545 452 l S ";
    signature += text_at(50, 400, 7.5f, "Signature") + text_at(320, 400, 7.5f, "Date");
    std::string columns;
    for (int i = 0; i < 4; i++) {
        const float top = 350 + 12 * float(i);
        const std::string n = std::to_string(i + 1);
        columns += text_at(50, top, 10, "Left column line " + n + " runs on across its measure to");
        columns += text_at(320, top, 10, "Right column line " + n + " runs on across its measure to");
    }
    struct {
        const char* name;
        std::string ink;
        std::vector<const char*> lines;  // in reading order
    } cases[] = {
        {"choices over the signature lines",
         choices + signature,
         {"Send post to the new address from:\tthe moving date\tnow\ta later date", "D  Signature",
          "Signature\tDate"}},
        {"the signature lines alone", signature, {"D  Signature", "Signature\tDate"}},
        {"choices over two columns",
         choices + columns,
         {"Send post to the new address from:\tthe moving date\tnow\ta later date", "Left column line 4",
          "Right column line 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(c.ink, "595 842", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::string text = page_text(doc.pages[0]);
        size_t from = 0;
        for (const char* line : c.lines) {
            const size_t at = text.find(line, from);
            EXPECT_NE(at, std::string::npos) << line << "\n" << text;
            if (at != std::string::npos) from = at;
        }
    }
}

// A form's fields stacked in a cell as wide as its widest line (a
// witness's name over the address under a signature line): the name runs
// so far that the address's first word would not have fit after it, yet
// each field is a line of its own. A line that opens with no label stays
// text that wraps, whatever word the next line opens with, and so does
// a label's line over one set in under it.
TEST(BuildParagraphs, StackedFieldLabelsInACellStayLinesOfTheirOwn) {
    struct case_t {
        const char* name;
        std::u32string first;
        float second_x;
        size_t paragraphs;
    };
    const case_t cases[] = {
        {"a name over an address", U"Name: Claire Dubois-Hartmann", 40, 2},
        {"text over a line that opens with a label", U"Signed for the buyer by its managing", 40, 1},
        {"a name over an address set in", U"Name: Claire Dubois-Hartmann", 60, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {
            make_line(c.first, 40, 112, 12),
            make_line(U"Address: 410 Elm Avenue, Stamford", c.second_x, 125, 10.5f)};
        const rect col{0, 100, std::max(lines[0].box.x1, lines[1].box.x1), 130};
        EXPECT_EQ(build_paragraphs(lines, col, true).size(), c.paragraphs);
    }
}

// The same address in a wide cell: "To:" hangs before lines that start
// where its next word does. The first line, stopped short, ends its
// paragraph, and no line is centred on an axis of its own, however near
// their middles stand.
TEST(BuildParagraphs, LabelHangingBeforeAnAddressInAWideCell) {
    rect col{31, 600, 272, 700};
    std::vector<text_line> address = {
        make_line(U"To: Orange Demo Inc.", 58.5f, 640, 9),
        make_line(U"23 Main Street", 76.5f, 653, 9),
        make_line(U"Central City", 76.5f, 666, 9),
    };
    std::vector<paragraph> paras = build_paragraphs(address, col, true);
    ASSERT_EQ(paras.size(), 3u);
    for (const paragraph& p : paras) EXPECT_EQ(p.alignment, align::left);
    EXPECT_NEAR(paras[0].left_indent, 27.5f, 0.01);
    EXPECT_NEAR(paras[1].left_indent, 45.5f, 0.01);
}

// A heading over a bulleted list: the heading alone, then one paragraph
// per item, each with its text going on under its first word.
TEST(BuildParagraphs, BulletsStartParagraphsAndHangTheirText) {
    rect col{50, 0, 250, 800};
    auto item = [](const std::u32string& text, float y) {
        text_line l = proportional(make_line(U"\u2022 " + text, 50, y, 9));
        for (size_t i = 2; i < l.glyphs.size(); i++) {  // the text stands 12 points in
            l.glyphs[i].box.x0 += 5;
            l.glyphs[i].box.x1 += 5;
        }
        l.box.x1 += 5;
        return l;
    };
    std::vector<text_line> lines = {
        make_line(U"HIGHLIGHTS", 50, 100, 10),
        item(U"Approximately fifty-six point seven", 117),
        proportional(make_line(U"people of the whole", 62, 129.5f, 9)),
        item(U"Four in ten individuals aged", 142),
        proportional(make_line(U"twenty-one were employed", 62, 154.5f, 9)),
    };
    std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(paras.size(), 3u);
    EXPECT_EQ(paras[0].lines.size(), 1u);
    EXPECT_EQ(paras[1].lines.size(), 2u);
    EXPECT_EQ(paras[2].lines.size(), 2u);
    EXPECT_LT(paras[1].first_indent, 0);  // hanging
    // A heading in a face of its own under the list's last item, where
    // the item's text would go on, and the text under the heading: each a
    // paragraph of its own.
    text_line heading = make_line(U"Talos (T)", 62, 167, 9);
    for (glyph& g : heading.glyphs) g.font = 1;
    lines.push_back(heading);
    lines.push_back(make_line(U"Talos is a framework for testing speed", 62, 179.5f, 9));
    paras = build_paragraphs(lines, col);
    ASSERT_EQ(paras.size(), 5u);
    EXPECT_EQ(ascii(paras[3].lines[0].text()), "Talos (T)");
    EXPECT_EQ(paras[3].lines.size(), 1u);
}

// Verse set flush left among running text: a line broken where the next
// line, opening with a capital and running on to the measure the run's
// widest lines show, would still have had room for its first word is a
// line of its own. A wrapped line leaves no such room; a small letter goes
// on, and lines beside a float (the next line short too) keep theirs.
TEST(BuildParagraphs, AVerseLineWithRoomForTheNextWordEndsItsParagraph) {
    const rect col{50, 0, 450, 800};
    // `n` characters of words, the first `first`.
    auto text = [](const std::u32string& first, size_t n) {
        return words_of(n, U"little trail in the hills ", first);
    };
    const struct {
        const char* name;
        std::u32string next_word;
        size_t next_chars;   // the next line's length
        size_t verse_lines;  // lines of the verse line's paragraph
    } cases[] = {
        {"room for the next word", U"Some", 78, 1},
        {"a small letter goes on", U"some", 78, 3},
        {"a word too long for the room", U"Unhandsomeness", 78, 3},
        {"the next line short too", U"Some", 40, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<text_line> lines = {
            // a paragraph whose lines run to the measure, 450
            proportional(make_line(text(U"Abound", 80), 50, 100)),
            proportional(make_line(text(U"abound", 80), 50, 112)),
            proportional(make_line(text(U"abound", 80), 50, 124)),
            proportional(make_line(text(U"above", 40), 50, 136)),
            proportional(make_line(text(U"Unsoundness", 70), 50, 148)),  // ends at 400: not short
            proportional(make_line(text(c.next_word, c.next_chars), 50, 160)),
            proportional(make_line(text(U"Anyhow", 30), 50, 172)),
        };
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        const auto verse = std::find_if(paras.begin(), paras.end(), [](const paragraph& p) {
            return ascii(p.lines[0].text()).rfind("Unsoundness", 0) == 0;
        });
        ASSERT_NE(verse, paras.end());
        EXPECT_EQ(verse->lines.size(), c.verse_lines);
    }
}

// A stanza set by hand in a run that shows no measure (a lyric sheet's
// verse at its hang): every line a clause of its own, opening with a
// capital where the line before left room for its first word short of the
// edge the left margin mirrors, is a paragraph of its own. A line going on
// in small letters or ending mid-sentence, or lines ragged to the page's
// measure, keep theirs.
TEST(BuildParagraphs, HandSetVerseLinesAreParagraphsEach) {
    const struct {
        const char* name;
        std::u32string third;  // the third line's first word
        std::u32string end;    // what ends the lines
        float x1[4];           // where the lines end
        float col_x1;          // the run's edge, its widest line's end
        std::vector<size_t> counts;
    } cases[] = {
        {"verse", U"My", U",", {362, 334, 339, 350}, 390, {1, 1, 1, 1}},
        {"a small letter goes on", U"my", U",", {362, 334, 339, 350}, 390, {4}},
        {"lines end mid-sentence", U"My", U"x", {362, 334, 339, 350}, 390, {4}},
        {"ragged to the page's measure", U"My", U",", {530, 520, 540, 500}, 540, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const rect col{70, 0, c.col_x1, 800};
        const std::u32string first[4] = {U"The", U"And", c.third, U"And"};
        std::vector<text_line> lines;
        for (size_t i = 0; i < 4; i++) {
            const std::u32string t =
                words_of(size_t((c.x1[i] - 70) / 6) - 1, U"sea goes down by a bay ", first[i]) + c.end;
            lines.push_back(proportional(make_line(t, 70, 100 + 16.0f * float(i), 12)));
        }
        EXPECT_EQ(line_counts(build_paragraphs(lines, col, false, std::numeric_limits<float>::infinity(),
                                               -std::numeric_limits<float>::infinity(), 0, 612)),
                  c.counts);
    }
}

// A verse line too long for the measure turns over: the rest is set on the
// row below, flush right, far in, or (ragged verse) hung in by a hang. The
// turnover goes with its own verse line, never on into the next one, and a
// verse line with room after it for the next one's first word ends there,
// the next line showing the measure by turning over.
TEST(BuildParagraphs, AVerseLineKeepsItsTurnoverApartFromTheNext) {
    const rect col{50, 0, 300, 800};
    auto verse = [](size_t n, const std::u32string& first) {
        return words_of(n, U"sands of the fields ", first);
    };
    const struct {
        const char* name;
        float turnover_x;   // where the turnover starts
        size_t line_chars;  // the turning line's length
    } cases[] = {
        {"flush right", 300 - 5 * 24, 49},
        {"far in", 140, 49},  // ends at 260, not short
        {"hung in, ragged", 90, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<text_line> lines = {
            proportional(
                make_line(verse(42, U"Dweller"), 50, 100)),  // ends at 260, not short: room for "Over"
            proportional(make_line(verse(c.line_chars, U"Over"), 50, 112)),
            proportional(make_line(words_of(24, U"shuttle rocking ", U"[the"), c.turnover_x, 124)),
            proportional(make_line(verse(36, U"Down"), 50, 136)),
            proportional(make_line(verse(30, U"Up"), 50, 148)),
        };
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        std::vector<std::string> firsts;
        for (const paragraph& p : paras) firsts.push_back(ascii(p.lines[0].text()).substr(0, 4));
        EXPECT_NE(std::find(firsts.begin(), firsts.end(), "Over"), firsts.end()) << paras.size();
        EXPECT_NE(std::find(firsts.begin(), firsts.end(), "Down"), firsts.end()) << paras.size();
    }
}

// A numbered list whose numbers hang before their text (a web page's
// references): each number opens an item, also after an item whose last
// line ran to the column's edge, and an item of two lines as wide as each
// other about one middle stays a hanging item, not a centred paragraph.
TEST(BuildParagraphs, HangingNumbersOpenTheirItems) {
    rect col{50, 0, 250, 800};
    const std::vector<text_line> lines = {
        make_line(U"1. Harlow, M. (1955). Record tower coast", 50, 100, 9),
        make_line(U"census later canal. Coastal Survey Board.", 63.5f, 111, 9),
        make_line(U"2. Rennick, S. (1965). Bridge engineer reco", 50, 122, 9),
        make_line(U"rd. Coastal Survey Board. pp. 115-201.", 63.5f, 133, 9),
        make_line(U"3. Vance, L. R. (1983). Station reef stone.", 50, 144, 9),
    };
    const std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(paras.size(), 3u);
    for (size_t i = 0; i < paras.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ascii(paras[i].lines[0].text()).substr(0, 2), std::to_string(i + 1) + ".");
        EXPECT_EQ(paras[i].alignment, align::left);
    }
    EXPECT_EQ(paras[1].lines.size(), 2u);
    EXPECT_LT(paras[1].first_indent, 0);
}

// A question whose number hangs before its text, its next line under that
// text: the white after the number is a tab to the hang, on the page's
// column and in a table cell alike (a paper's questions beside the column
// of their marks).
TEST(BuildParagraphs, AQuestionsHangingNumberIsATabInACellToo) {
    const rect col{40, 0, 306, 800};  // the first line fills it
    const std::vector<text_line> lines = {
        make_line(U"2 Solve these two equations and show all of your", 45, 100, 10, 1, 15),
        make_line(U"clear algebraic working.", 70, 112),
    };
    for (const bool in_cell : {false, true}) {
        SCOPED_TRACE(in_cell ? "in a cell" : "on the page");
        const std::vector<paragraph> paras = build_paragraphs(lines, col, in_cell);
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_EQ(ascii(paras[0].lines[0].text()).rfind("2\tSolve", 0), 0u)
            << ascii(paras[0].lines[0].text());
    }
}

// Numbered terms of one line each, each nearly filling the column, their
// numbers set off by a plain space (an order's terms): the next number of
// the paragraph's own label opens the next item; a number out of its
// sequence is no item of it.
TEST(BuildParagraphs, NumberedTermsOfOneLineEachOpenTheirItems) {
    const rect col{50, 0, 350, 800};
    const struct {
        const char* name;
        const char32_t* next;
        size_t paragraphs;
    } cases[] = {
        {"the next number", U"5. This order is governed by the laws of England and Wales.", 2},
        {"a number out of sequence", U"7. This order is governed by the laws of England and Wales.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<text_line> lines = {
            proportional(
                make_line(U"4. Payment is made within 30 days of receipt of a correct invoice.", 50, 100)),
            proportional(make_line(c.next, 50, 112)),
        };
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        EXPECT_EQ(paras.size(), c.paragraphs);
    }
}

// Pieces of one row set apart: a label's colon with more than a word space
// after it sets its value apart with a tab (labels of other widths, their
// values lined up), and the white is measured in the text either side of
// it, not in a heading earlier on the row.
TEST(BuildParagraphs, ALabelsValueSetApartOnItsRowIsTabbed) {
    const rect col{50, 0, 550, 800};
    const struct {
        const char* name;
        const char32_t* label;
        float gap;     // points between the label and its value, in 9-point text
        bool heading;  // a 16-point heading earlier on the row
        bool tab;
    } cases[] = {
        {"a colon and more than a word space", U"Order no:", 14, false, true},
        {"a colon and a word space", U"Order no:", 3, false, false},
        {"no colon", U"Order no", 14, false, false},
        {"after a heading on the row", U"Order", 25, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> pieces;
        if (c.heading) pieces.push_back(make_line(U"Orchid Supplies GmbH", 50, 100, 16));
        const text_line label = make_line(c.label, 300, 100, 9);
        pieces.push_back(label);
        pieces.push_back(make_line(U"4500012977", label.box.x1 + c.gap, 100, 9));
        const std::vector<paragraph> paras = build_paragraphs(pieces, col);
        ASSERT_EQ(paras.size(), 1u);
        ASSERT_EQ(paras[0].lines.size(), 1u);
        const std::string text = ascii(paras[0].lines[0].text());
        const size_t value = text.find("4500012977");
        ASSERT_NE(value, std::string::npos) << text;
        EXPECT_EQ(text[value - 1] == '\t', c.tab) << text;
    }
}

// A line under an item's text that follows a short line of that item is
// text of its own after the list; after a full line it is the item's.
TEST(BuildParagraphs, TextUnderAnItemThatEndedShortIsItsOwn) {
    rect col{38, 0, 540, 800};
    std::vector<text_line> lines = {
        make_line(U"\u2022", 38, 100),
        proportional(make_line(U"z: tzoom. Loads a page.", 49, 100)),
        proportional(make_line(U"These are tests that run", 49, 112)),
        make_line(U"\u2022", 38, 124),
        make_line(std::u32string(88, U'x'), 49, 124),
        proportional(make_line(U"the rest of the item", 49, 136)),
    };
    std::vector<paragraph> paras = build_paragraphs(lines, col);
    ASSERT_EQ(paras.size(), 3u);
    EXPECT_EQ(paras[0].lines.size(), 1u);
    EXPECT_EQ(paras[1].lines.size(), 1u);
    EXPECT_EQ(paras[2].lines.size(), 2u);
}

// A list's last item of one line, nearly across the column, then a line
// back out at the bullet's edge under more lead than the lines under it
// keep: the text after the list, a paragraph of its own. At the item's own
// step, a line back under its bullet is the item's text wrapped there.
TEST(BuildParagraphs, TextSetOutUnderALastItemOfOneLineIsItsOwn) {
    const rect col{108, 0, 540, 800};
    auto words = [](size_t n) { return words_of(n, U"word "); };
    for (const float lead : {16.8f, 12.0f}) {
        SCOPED_TRACE(lead);
        const std::vector<text_line> lines = {
            proportional(make_line(U"\u2022 " + words(84), 108, 100)),
            proportional(make_line(U"ways failed with EINTR).", 123, 112)),
            proportional(make_line(U"\u2022 read(2) from a descriptor " + words(50) + U".", 108, 128.8f)),
            proportional(make_line(U"The " + words(82), 108, 128.8f + lead)),
            proportional(make_line(U"of " + words(60) + U":", 108, 140.8f + lead)),
        };
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        EXPECT_EQ(line_counts(paras),
                  lead > 12 ? (std::vector<size_t>{2, 1, 2}) : (std::vector<size_t>{2, 3}));
    }
}

// A list of terms, each on a line of its own over its description set in
// under it (a manual's options): a term is no first line its description
// wraps from, and after a description that runs to the column's edge the
// next term, set out again after the list's extra lead, starts anew.
// Paragraphs set one under the other with indented first lines keep theirs.
TEST(BuildParagraphs, TermsOverTheirDescriptionsStandApart) {
    const rect col{72, 0, 540, 800};
    // Letters of other widths: no fixed-pitch listing, whose lines all stand apart.
    auto line = [](const std::u32string& text, float x, float y) {
        return proportional(make_line(text, x, y));
    };
    const std::u32string full =
        U"scale sizes by SIZE when printing them and see the SIZE format below for units";
    const std::u32string wide = full + U" and so on";
    // A further tab and piece of text at text_x after `l`.
    auto piece = [&](text_line l, const std::u32string& text, float text_x) {
        const text_line t = line(text, text_x, l.baseline);
        glyph tab = l.glyphs.back();
        tab.c = U'\t';
        tab.box.x0 = l.box.x1;
        tab.box.x1 = t.box.x0;
        l.glyphs.push_back(tab);
        l.glyphs.insert(l.glyphs.end(), t.glyphs.begin(), t.glyphs.end());
        l.box.add(t.box);
        return l;
    };
    // A tag and its text set at x, with a tab between them as a row in
    // pieces holds, the text ending where it does.
    auto tabbed = [&](const std::u32string& tag, float x, const std::u32string& text, float text_x, float y) {
        return piece(line(tag, x, y), text, text_x);
    };
    struct {
        const char* name;
        std::vector<text_line> lines;
        std::vector<size_t> sizes;  // lines per paragraph
    } cases[] = {
        {"terms",
         {line(U"-a, --all", 108, 100), line(U"do not ignore entries", 144, 112),
          line(U"--block-size=SIZE", 108, 128.8f), line(full, 144, 140.8f),
          line(U"-B, --ignore-backups", 108, 157.6f), line(U"do not list implied entries", 144, 169.6f)},
         {1, 1, 1, 1, 1, 1}},
        {"a term shorter than the hang over its description",
         {line(U"-c", 108, 100), line(U"do not ignore entries", 144, 112), line(U"--help", 108, 128.8f),
          line(U"display this help and exit", 144, 140.8f)},
         {1, 1, 1, 1}},
        {"an option's text beside its tag wrapping under itself",
         {tabbed(U"--stop-list=FILE", 108,
                 U"read the words to leave out from FILE, one a line, and lines that", 216, 100),
          line(U"a hash are ignored.", 216, 112), tabbed(U"-q", 108, U"Quiet: print nothing.", 216, 128.8f)},
         {2, 1}},
        {"a row in pieces over a line under its second piece that ends short",
         {tabbed(U"Name:", 108, U"John Smith", 216, 100), line(U"Baker Street 4", 216, 112)},
         {1, 1}},
        {"a heading and its dates beside an entry that wraps under itself",
         {piece(tabbed(U"Work", 108, U"2019 - 2021", 160, 100),
                U"read the words to leave out from FILE, one a line, and lines that", 216),
          line(U"a hash are ignored.", 216, 112)},
         {2}},
        {"a pie's share beside a label across it at the edge, over that label's share",
         {tabbed(U"14.0%", 108, U"Germany", 505, 100), line(U"38.0%", 505, 112)},
         {1, 1}},
        {"a row in pieces of three over a line under its last piece that ends short",
         {piece(tabbed(U"Name:", 108, U"Smith", 160, 100), U"John", 216), line(U"Baker Street 4", 216, 112)},
         {1, 1}},
        {"numbered items of one line each",
         {line(U"1. " + full, 72, 100), line(U"2. " + full, 72, 112), line(U"3. " + full, 72, 124)},
         {1, 1, 1}},
        {"a wrapped line opening with a number that does not count on",
         {line(U"1. " + full, 72, 100), line(U"5. " + full, 72, 112)},
         {2}},
        {"a term with a later word over its description's start",
         {line(U"-f FILE, --file=FILE", 108, 100), line(U"obtain patterns from FILE", 144, 112)},
         {1, 1}},
        {"a word hyphenated at a short line's end",
         {line(U"(b) Inner and outer an-", 108, 100), line(U"gles of the triangle", 144, 112)},
         {2}},
        {"a paragraph set in past the last item's text",
         {line(U"4. Hash the result again.", 72, 100),
          line(U"Two actions with equal keys give equal outputs", 97, 112)},
         {1, 1}},
        {"a heading set out after more lead than the lines over it keep",
         {line(full, 108, 100), line(full, 108, 112), line(U"Exit status:", 87, 128.8f)},
         {2, 1}},
        {"a fraction's foot under its row",
         {line(U"16. The sum of", 108, 100), line(U"k over k", 160, 104)},
         {2}},
        {"indented paragraphs",
         {line(wide, 72, 100), line(U"its short end.", 72, 112), line(full + U" too far", 89, 124),
          line(wide, 72, 136)},
         {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<paragraph> paras = build_paragraphs(c.lines, col);
        EXPECT_EQ(line_counts(paras), c.sizes);
    }
    const std::vector<paragraph> terms = build_paragraphs(cases[0].lines, col);
    ASSERT_EQ(terms.size(), 6u);
    EXPECT_NEAR(terms[0].left_indent, 36, 0.01);
    EXPECT_NEAR(terms[1].left_indent, 72, 0.01);
    EXPECT_NEAR(terms[1].first_indent, 0, 0.01);
}

// A browser's print of a manual's list of values: a paragraph wrapped at
// 13.5 points, then terms, each a row over its description of one line,
// set in, with a blank row between. Most of the page's steps are those
// rows' 24 points, which its lines wrapped at the measure do not keep:
// a term under a description that nearly filled the line (no room for
// the term's one long word) is no line of it, though it stands no further
// under it than the term over it does.
TEST(ReadPage, ATermUnderAOneLineDescriptionStandsApartWhereMostStepsAreRows) {
    // Helvetica's letters of one width (0.556 em): 6.672 points at 12.
    auto words = [](int n) {
        std::string s;
        for (int k = 0; k < n; k++) s += (k ? " " : "") + std::string(5, "bonedaughp"[k % 10]);
        return s;
    };
    auto line = [](const std::string& s, float x, float top) {
        return "BT /F1 12 Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(792 - top) + " Tm (" + s +
               ") Tj ET ";
    };
    std::string ink = line(words(14), 33.75f, 90) + line(words(14), 33.75f, 103.5f) +
                      line(words(14), 33.75f, 117) + line(words(6), 33.75f, 130.5f);
    const char* terms[] = {"bonedaughpbon", "daughpbonedau", "ghpbonedaughp", "onedaughpbone",
                           "aughpbonedaug"};
    float top = 154.5f;
    for (const char* term : terms) {
        ink += line(term, 33.75f, top) + line(words(13), 63.75f, top + 24);
        top += 48;
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    std::vector<std::string> texts;
    for (const paragraph& p : doc.pages[0].paragraphs) texts.push_back(ascii(joined_glyphs(p)));
    ASSERT_EQ(texts.size(), 11u) << page_text(doc.pages[0]);
    EXPECT_EQ(doc.pages[0].paragraphs[0].lines.size(), 4u);
    for (size_t k = 0; k < 5; k++) {
        EXPECT_EQ(texts[1 + 2 * k], terms[k]);
        EXPECT_EQ(texts[2 + 2 * k], words(13));
    }
}

// A page of definitions set ragged in 10 points, 12 apart, with 6 points
// after each: a paragraph per definition, its wrapped line kept with it.
TEST(ReadPage, RaggedDefinitionsWithSpaceAfterEachReadAsTheirOwnParagraphs) {
    // Helvetica's letters of one width (0.556 em): 5.56 points at 10.
    auto words = [](int n) {
        std::string s;
        for (int k = 0; k < n; k++) s += (k ? " " : "") + std::string(5, "bonedaughp"[k % 10]);
        return s;
    };
    auto line = [](const std::string& s, float top) {
        return "BT /F1 10 Tf 1 0 0 1 72 " + std::to_string(792 - top) + " Tm (" + s + ") Tj ET ";
    };
    // Words on each definition's first line, and on its wrapped line after
    // a term too long to have fit at the first line's end (0 for none). A
    // line of one ends near the measure, with room for the next one's word.
    const std::vector<std::pair<int, int>> defs = {{15, 4}, {13, 0}, {14, 6}, {13, 0},
                                                   {15, 3}, {13, 0}, {14, 5}};
    std::string ink;
    float top = 100;
    for (const auto& [first, wrapped] : defs) {
        ink += line(words(first), top);
        if (wrapped) ink += line("bonedaughpbon " + words(wrapped), top += 12);
        top += 18;
    }
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    std::vector<size_t> counts;
    for (const paragraph& p : doc.pages[0].paragraphs) counts.push_back(p.lines.size());
    EXPECT_EQ(counts, (std::vector<size_t>{2, 1, 2, 1, 2, 1, 2})) << page_text(doc.pages[0]);
}

// A listing set right under prose: its first line stands apart where the
// prose's last line had room for its first word, or where that line stops
// short of the edge the justified lines over it reach; a listing's line
// set in deeper than the one before it, ending short, is a line of its
// own. A long word of code that wraps to a line of its own, ending short
// of the edge, stays in its paragraph.
TEST(BuildParagraphs, ListingLinesStandApartFromProse) {
    const rect col{72, 0, 540, 800};
    auto prose = [](const std::u32string& text, float y) { return proportional(make_line(text, 72, y)); };
    auto code = [](const std::u32string& text, float x, float y) {
        text_line l = make_line(text, x, y);
        l.fixed_pitch = true;
        return l;
    };
    const std::u32string full(94, U'x');    // to the column's edge
    const std::u32string short_(90, U'x');  // 20 points short: no room for "size_t"
    // Words of four letters to `n` letters in all (94 reach the edge).
    auto words_of = [](size_t n) {
        std::u32string t;
        while (t.size() < n) t += t.size() % 5 == 4 ? U' ' : U'w';
        return t;
    };
    const std::u32string command = U"gcc -c " + std::u32string(87, U'x');
    struct {
        const char* name;
        std::vector<text_line> lines;
        std::vector<size_t> sizes;  // lines per paragraph
    } cases[] = {
        {"under a justified paragraph's last line",
         {prose(full, 100), prose(full, 112), prose(short_, 124), code(U"size_t pos = 0;", 72, 136)},
         {3, 1}},
        {"set in deeper under a listing's line",
         {code(U"while (next(b, &pos))", 72, 100), code(U"puts(line);", 92, 112)},
         {1, 1}},
        {"a word of code wrapped under a full line",
         {prose(full, 100), code(U"buf_" + std::u32string(82, U'x') + U"(b, &pos),", 72, 112),
          prose(U"where it starts", 124)},
         {3}},
        // Lines of code cut off at the column's edge, each a blank line
        // from the next line: no double-spaced text wrapped there.
        {"commands cut off at the edge, a blank line apart",
         {prose(words_of(94), 100), prose(words_of(94), 112), prose(short_, 124), code(command, 72, 148),
          prose(U"Here is what it runs:", 172), code(command, 72, 196), code(command, 72, 220),
          prose(U"Without it the cache misses.", 244)},
         {3, 1, 1, 1, 1, 1}},
        {"text typed in the face, double spaced, wrapped at the edge",
         {code(words_of(94), 72, 100), code(words_of(94), 72, 124), code(words_of(94), 72, 148),
          code(U"and its last line", 72, 172)},
         {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line_counts(build_paragraphs(c.lines, col)), c.sizes);
    }
}

// A lone line that happens to stand on the column's axis, or to end at
// its edge, is set from the left where it starts where other text of the
// column starts (a description under its option); with no such edge it
// stays centred. Full lines that all start at such an edge are justified
// from it (a description running on to the next page), not flush right.
TEST(BuildParagraphs, ALoneLineOnTheAxisByChanceIsSetFromItsEdge) {
    const rect col{72, 0, 540, 800};
    auto line = [](const std::u32string& text, float x, float y) {
        return proportional(make_line(text, x, y));
    };
    const std::u32string full =
        U"scale sizes by SIZE when printing them and see the SIZE format below for units";
    // 64 letters from 144: its middle on the column's; 79 reach its edge.
    const std::u32string centred = U"colorize the output when it goes to a terminal that shows colors";
    const std::u32string right =
        U"colorize the output when it goes to a terminal or to a pager that shows colours";
    struct {
        const char* name;
        std::u32string text;
        bool edge;  // a description at 144 over it
        size_t lines;
        align alignment;
    } cases[] = {
        {"on the axis under a description's edge", centred, true, 1, align::left},
        {"at the column's end under a description's edge", right, true, 1, align::left},
        {"on the axis with no edge to share", centred, false, 1, align::centre},
        {"two full lines under a description's edge", right, true, 2, align::justified},
        {"two full lines with no edge to share", right, false, 2, align::right},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        if (c.edge) {
            lines.push_back(line(U"--block-size=SIZE", 108, 100));
            lines.push_back(line(full, 144, 112));
            lines.push_back(line(U"the SIZE units", 144, 124));
        }
        lines.push_back(line(U"--color", 108, 140.8f));
        for (size_t i = 0; i < c.lines; i++) lines.push_back(line(c.text, 144, 152.8f + 12 * float(i)));
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        ASSERT_FALSE(paras.empty());
        const paragraph& lone = paras.back();
        ASSERT_EQ(lone.lines.size(), c.lines);
        EXPECT_EQ(lone.alignment, c.alignment);
        if (c.alignment == align::left || c.alignment == align::justified) {
            EXPECT_NEAR(lone.left_indent, 72, 0.01);
            EXPECT_NEAR(lone.first_indent, 0, 0.01);
        }
    }
}

// Two lines of one width starting where the column's text starts stand
// on the column's axis only because they fill the text's measure (a
// paragraph set from the left that runs on to the next page): they take
// the running text's alignment, or are set from the left where their
// spaces show them ragged. Lines of other widths about the axis are
// centred.
TEST(BuildParagraphs, FullLinesOnTheAxisByChanceTakeTheRunningTextsAlignment) {
    const rect col{72, 0, 540, 800};
    // Letters 5 points wide: from 80, 90 of them stand on the column's axis,
    // as do a letter fewer or more; 92 reach its edge.
    const std::u32string first =
        U"Mom uses the leading of running text that is in effect at the start of running text on all";
    const std::u32string shorter =
        U"each page to establish the grid and space document elements such as heads and blockquotes";
    const std::u32string longer =
        U"each page to establish the grid and to space document elements such as heads or blockquotes";
    const std::vector<std::u32string> justified_text = {
        U"Mom offers two modes of operation for ensuring flush bottom margins: shimming and flex-spaces",
        U"Shimming means that mom nudges the next line after a significant break in running text back",
        U"onto the baseline grid (after the insertion of a graphic). Flex-spacing means that all of the",
        U"white remaining is distributed equally."};
    const std::vector<std::u32string> ragged_text = {
        U"Mom offers two modes of operation for ensuring flush bottom margins: shimming and",
        U"flex-spacing. Shimming means that mom nudges the next line after a significant break in"};
    struct {
        const char* name;
        std::vector<std::u32string> over;  // a paragraph from 80 over them
        std::u32string second;
        float second_x;
        align alignment;
    } cases[] = {
        {"ending a letter short, under justified text", justified_text, shorter, 80, align::left},
        {"running a letter past, under justified text", justified_text, longer, 80, align::justified},
        {"running a letter past, under ragged text", ragged_text, longer, 80, align::left},
        {"with no edge to share", {}, shorter, 80, align::centre},
        {"a short second line about the axis", justified_text, U"so that they fall on it", 248.5f,
         align::centre},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        for (size_t i = 0; i < c.over.size(); i++)
            lines.push_back(make_line(c.over[i], 80, 100 + 12 * float(i)));
        lines.push_back(make_line(first, 80, 160));
        lines.push_back(make_line(c.second, c.second_x, 172));
        const std::vector<paragraph> paras = build_paragraphs(lines, col);
        ASSERT_FALSE(paras.empty());
        const paragraph& last = paras.back();
        ASSERT_EQ(last.lines.size(), 2u);
        EXPECT_EQ(last.alignment, c.alignment);
        if (c.alignment != align::centre) {
            EXPECT_NEAR(last.left_indent, 8, 0.01);
            EXPECT_NEAR(last.first_indent, 0, 0.01);
        }
    }
}

// A browser or a word processor sets a line holding a note's raised mark
// lower by as much as the mark reaches over its text: that lead parts no
// paragraphs. A note's own number opening a line leaves its lead to count.
TEST(BuildParagraphs, ALineSetLowerByARaisedMarkStaysInItsParagraph) {
    const rect col{72, 0, 540, 800};
    const std::u32string full =
        U"scale sizes by SIZE when printing them and see the SIZE format below for units";
    const std::u32string wide = full + U" and so on";
    auto line = [](const std::u32string& text, float x, float y) {
        return proportional(make_line(text, x, y));
    };
    // The line with a mark raised `rise` over its text at glyph `at`.
    auto marked = [&](const std::u32string& text, float x, float y, size_t at, float rise) {
        text_line l = line(text, x, y);
        glyph& g = l.glyphs[at];
        g.shift = 1;
        g.size = 7;
        g.box.y0 = l.box.y0 - rise;
        g.box.y1 = g.box.y0 + 7;
        l.box.y0 = g.box.y0;
        return l;
    };
    struct {
        const char* name;
        std::vector<text_line> lines;
        std::vector<size_t> sizes;  // lines per paragraph
    } cases[] = {
        {"an indented paragraph after a short end, its third line lower",
         {line(wide, 72, 100), line(U"its short end.", 72, 112), line(full + U" too far", 89, 124),
          line(wide, 72, 136), marked(U"near3 " + full, 72, 150.5f, 4, 2.5f), line(wide, 72, 162.5f)},
         {2, 4}},
        {"a line set lower by a tall mark",
         {line(wide, 72, 100), line(wide, 72, 112), marked(U"near3 " + full, 72, 129.6f, 4, 5.6f),
          line(wide, 72, 141.6f)},
         {4}},
        {"a note's own number after lead",
         {line(wide, 72, 100), line(wide, 72, 112), line(wide, 72, 124), marked(U"3 " + full, 72, 142, 0, 3)},
         {3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line_counts(build_paragraphs(c.lines, col)), c.sizes);
    }
}

// A justified line whose one word gap the setter stretched across the
// measure, though the next line's first word would have fit in it: broken
// by hand (a term over its definition), it ends its paragraph. A wrapped
// line stretched as far, whose next word would not have fit, goes on; so
// does one whose gaps a setter stretches a wrapped line to.
TEST(BuildParagraphs, AJustifiedLineBrokenByHandEndsItsParagraph) {
    const rect col{0, 0, 200, 800};
    const std::u32string full = U"xxxxxx xxxx xxx xxxxxx xxxxxx xxxx xxxxx";
    struct {
        const char* name;
        text_line first;
        std::u32string next;
        std::vector<size_t> counts;
    } cases[] = {
        {"a term broken by hand",
         make_line(U"Accidental damage", 0, 100, 10, 11, 115),
         U"That law " + full,
         {1, 2}},
        {"the next word too long",
         make_line(U"Accidentally damaged", 0, 100, 10, 13, 100),
         U"counterindemnifications xxxx xxxxxxxxx",
         {3}},
        {"a wrapped line's stretch",
         make_line(U"xxxxx xxx xxxxx xxx xxxxxx xx xxxx", 0, 100, 10, 6, 30),
         U"a " + full,
         {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line_counts(build_paragraphs(
                      {c.first, make_line(c.next, 0, 112), make_line(U"xxxx", 0, 124)}, col)),
                  c.counts);
    }
}

TEST(BuildParagraphs, AlignmentFromLineEdges) {
    rect col{0, 0, 200, 800};
    struct {
        float x0[2];
        int len[2];
        align expected;
    } cases[] = {
        {{0, 0}, {40, 20}, align::justified},  // both edges on the column
        {{25, 75}, {30, 10}, align::centre},   // centred on the column
        {{40, 150}, {32, 10}, align::right},   // flush right, the first line filled
        {{0, 0}, {30, 20}, align::left},       // ragged right
        {{20, 20}, {32, 32}, align::centre},   // two lines of one width inset from both sides
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {make_line(std::u32string(size_t(c.len[0]), U'x'), c.x0[0], 100),
                                        make_line(std::u32string(size_t(c.len[1]), U'y'), c.x0[1], 112)};
        std::vector<paragraph> paras = build_paragraphs(lines, col);
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_EQ(paras[0].alignment, c.expected) << c.x0[0] << "," << c.x0[1];
    }
    // A reference's hanging entry whose short last line happens to stand
    // about the column's middle.
    struct {
        std::u32string first;
        bool centred;
    } entries[] = {
        {U"[7] H. Jegou, M. Douze and C. Schmid. Pr", false},
        {U"[Knu84] D. E. Knuth. Literate programmin", false},
        {U"[7]H. Jegou, M. Douze and C. Schmid. Pro", true},  // no label standing apart
        {U"[] H. Jegou, M. Douze and C. Schmid. Pro", true},
        {U"Some words of a title that fills its lin", true},
    };
    for (const auto& e : entries) {
        std::vector<paragraph> paras =
            build_paragraphs({make_line(e.first, 0, 100), make_line(std::u32string(34, U'y'), 15, 112)}, col);
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_EQ(paras[0].alignment == align::centre, e.centred) << ascii(joined_glyphs(paras[0]));
    }
    // Such a pair (a table's heading of two words, one over the other)
    // keeps its two lines: its indents hold it to its width and a little
    // more, so that a face a little wider neither breaks its first line
    // nor joins the two.
    std::vector<paragraph> pair = build_paragraphs(
        {make_line(std::u32string(32, U'x'), 20, 100), make_line(std::u32string(30, U'x'), 22, 112)}, col);
    ASSERT_EQ(pair.size(), 1u);
    const float room = col.width() - pair[0].left_indent - pair[0].right_indent;
    EXPECT_GT(room, pair[0].box.width() * 1.05f);
    EXPECT_LT(room, pair[0].box.width() * 1.25f);
    EXPECT_NEAR(pair[0].left_indent, pair[0].right_indent, 0.5f);
    // A justified block inset from both sides whose last line ends short.
    std::vector<paragraph> block = build_paragraphs(
        {make_line(std::u32string(32, U'x'), 20, 100), make_line(std::u32string(32, U'x'), 20, 112),
         make_line(std::u32string(12, U'x'), 20, 124)},
        col);
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0].alignment, align::justified);
    // Lines of words that start together well in from the column's edge and
    // end on its right edge (text beside a picture, running on under it): a
    // justified block set in. Lines of one word so set stay flush right.
    struct {
        const char* name;
        std::u32string text;
        align expected;
    } inset[] = {
        {"words", U"xxxxxxx xxxxxxx xxxxxxxx", align::justified},
        {"one word each", std::u32string(24, U'x'), align::right},
    };
    for (const auto& c : inset) {
        SCOPED_TRACE(c.name);
        std::vector<paragraph> paras = build_paragraphs(
            {make_line(c.text, 80, 100), make_line(c.text, 80, 112), make_line(c.text, 80, 124)}, col);
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_EQ(paras[0].alignment, c.expected);
        if (c.expected == align::justified) EXPECT_NEAR(paras[0].left_indent, 80, 0.5f);
    }
    // A clause hung from its number on the column's edge whose lines all
    // end on the right edge (its last full by chance): justified, hung.
    // Lines of one word each under it stay flush right.
    struct {
        const char* name;
        std::u32string text;
        align expected;
    } hung[] = {
        {"words", U"xxxxxxxx xxxxxxxx xxxxx", align::justified},
        {"one word each", std::u32string(23, U'x'), align::right},
    };
    for (const auto& c : hung) {
        SCOPED_TRACE(c.name);
        std::vector<paragraph> paras =
            build_paragraphs({make_line(U"11.1 xxxxxxxx xxxxxxxx xxxxxxxxx", 40, 100),
                              make_line(c.text, 85, 112), make_line(c.text, 85, 124)},
                             {40, 0, 200, 800});
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_EQ(paras[0].alignment, c.expected);
        if (c.expected == align::justified) EXPECT_NEAR(paras[0].first_indent, -45, 0.5f);
    }
    // Lines from the column's edge that end together short of its other
    // (the column reaches past the text: a table's room beside it) are
    // justified when more of them end together than may by chance.
    for (const size_t full : {3, 2}) {
        std::vector<text_line> lines;
        for (size_t i = 0; i < full; i++)
            lines.push_back(make_line(std::u32string(38, U'x'), 0, 100 + 12 * float(i)));
        lines.push_back(make_line(std::u32string(12, U'x'), 0, 100 + 12 * float(full)));
        std::vector<paragraph> short_of_edge = build_paragraphs(lines, {0, 0, 220, 800});
        ASSERT_EQ(short_of_edge.size(), 1u);
        EXPECT_EQ(short_of_edge[0].alignment, full == 3 ? align::justified : align::left) << full;
    }
    // A lone line of running text across most of the column is no title,
    // even a little in from both edges; a short one in the middle is.
    std::vector<paragraph> full = build_paragraphs({make_line(std::u32string(36, U'x'), 10, 100)}, col);
    EXPECT_EQ(full[0].alignment, align::left);
    std::vector<paragraph> title = build_paragraphs({make_line(std::u32string(20, U'x'), 50, 100)}, col);
    EXPECT_EQ(title[0].alignment, align::centre);
    // A bulleted item hanging as deep as its lines end short of the column:
    // every line's middle is the column's, but it is no centred text.
    std::vector<paragraph> item = build_paragraphs(
        {make_line(U"\u2022 " + std::u32string(34, U'x'), 10, 100),
         make_line(std::u32string(32, U'x'), 20, 112), make_line(std::u32string(32, U'x'), 20, 124)},
        col);
    ASSERT_EQ(item.size(), 1u);
    EXPECT_EQ(item[0].alignment, align::left);
}

// A paragraph wrapped to the page's body, its first line indented, where
// the page's running head and folio reach past the body on both sides:
// the column is the page's text, the lines end the body's inset short of
// it, and they are justified to the body's measure. Lines that end apart
// short of the column are ragged.
TEST(BuildParagraphs, LinesFillingTheBodysMeasureAreJustified) {
    const rect col{0, 0, 216, 800};
    struct {
        size_t second;  // letters of the second line (40 reach the measure)
        float inset;
        align expected;
    } cases[] = {{40, 8, align::justified}, {40, 0, align::justified}, {34, 8, align::left}};
    for (const auto& c : cases) {
        std::vector<text_line> lines = {make_line(std::u32string(38, U'x'), 18, 100)};
        for (int i = 1; i < 4; i++)
            lines.push_back(make_line(std::u32string(i == 1  ? c.second
                                                     : i < 3 ? 40
                                                             : 12,
                                                     U'x'),
                                      8, 100 + 12 * float(i)));
        const std::vector<paragraph> paras =
            build_paragraphs(lines, col, false, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), c.inset);
        ASSERT_EQ(paras.size(), 1u);
        EXPECT_EQ(paras[0].alignment, c.expected) << c.second << " " << c.inset;
    }
}

// Centred lines the page broke where the next line's first word would
// still have fit (names over their affiliation) stay lines of their own;
// a centred paragraph that fills its lines stays one.
TEST(BuildParagraphs, CentredLinesBrokenShortStayApart) {
    rect col{0, 0, 300, 800};
    auto centred = [&](const std::u32string& text, float y) {
        return make_line(text, (300 - 5 * float(text.size())) / 2, y);
    };
    std::vector<paragraph> names = build_paragraphs(
        {centred(U"Ann One, Bob Two", 100), centred(U"Some Company", 112), centred(U"ann@example.org", 124)},
        col);
    ASSERT_EQ(names.size(), 3u);
    for (const paragraph& p : names) EXPECT_EQ(p.alignment, align::centre);
    EXPECT_NEAR(names[1].space_before, 2, 0.01);  // the gap between the lines' boxes
    std::vector<paragraph> title =
        build_paragraphs({centred(U"A title that runs right across the whole column, then wrapped", 100),
                          centred(U"here", 112)},
                         col);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].lines.size(), 2u);
    // A receipt's closing lines, set fixed-pitch in a narrow column: the
    // next line's first word would have fit by less than an em, which in
    // letters of one width is room enough. In a proportional face that
    // little room may be the measure's own slack, and the lines stay one.
    for (bool pitch : {true, false}) {
        auto line = [&](const std::u32string& text, float y) {
            text_line l = make_line(text, (195 - 5 * float(text.size())) / 2, y);
            l.fixed_pitch = pitch;
            return l;
        };
        const std::vector<paragraph> closing = build_paragraphs(
            {line(U"Thank you for shopping with us", 100), line(U"Returns within 28 days with receipt", 112)},
            rect{0, 0, 195, 800});
        EXPECT_EQ(closing.size(), pitch ? 2u : 1u) << pitch;
    }
}

// Lines set flush right that the page broke where the next line's first
// word would still have fit to their left (labels stacked at the right of
// a page, white up to its text edge) stand as right-aligned paragraphs of
// their own. With text close to their left, or lines that fill their
// measure (a right-aligned paragraph wrapped, a justified one), they stay
// one paragraph.
TEST(BuildParagraphs, FlushRightLinesBrokenShortStayApart) {
    auto right = [](const std::u32string& text, float y, float x1) {
        return make_line(text, x1 - 5 * float(text.size()), y);
    };
    const std::vector<text_line> labels = {right(U"APRANSAL", 100, 540), right(U"PCT", 112, 540),
                                           right(U"B2SALARY", 124, 540), right(U"B3CRSAL", 136, 540)};
    // Of about one width, so that in their own box they read as centred too.
    const std::vector<text_line> even = {right(U"APRANSAL", 100, 540), right(U"SALPCT", 112, 540),
                                         right(U"B2SALARY", 124, 540), right(U"B3CRSAL", 136, 540)};
    const std::u32string full(93, U'x');
    const std::vector<text_line> wrapped = {right(U"Words " + full.substr(6), 100, 540),
                                            right(U"wrapped " + full.substr(10), 112, 540),
                                            right(U"at the end of their line.", 124, 540)};
    const std::vector<text_line> justified = {make_line(U"Words " + full.substr(6), 72, 100),
                                              make_line(U"a " + full.substr(2), 72, 112),
                                              make_line(U"I " + full.substr(2), 72, 124)};
    // Its first line indented, the column a gutter right of another.
    const std::vector<text_line> indented = {make_line(U"Each " + full.substr(0, 40), 332, 100),
                                             make_line(U"one " + full.substr(0, 44), 317, 112),
                                             make_line(U"or " + full.substr(0, 45), 317, 124)};
    struct test_case {
        const char* name;
        std::vector<text_line> lines;
        rect col;
        float free_x0;  // where the white left of the column ends
        size_t paragraphs;
        align alignment;
    };
    const float unset = std::numeric_limits<float>::infinity();
    const test_case cases[] = {
        {"labels, white to the page's edge", labels, {500, 0, 540, 800}, 72, 4, align::right},
        {"labels of one width, white to the page's edge", even, {500, 0, 540, 800}, 72, 4, align::right},
        {"labels, white to the column's edge only", labels, {500, 0, 540, 800}, unset, 1, align::right},
        {"labels, text a gutter to their left", labels, {500, 0, 540, 800}, 480, 1, align::right},
        {"labels in a wide column", labels, {72, 0, 540, 800}, unset, 4, align::right},
        {"a right-aligned paragraph wrapped", wrapped, {72, 0, 540, 800}, unset, 1, align::right},
        {"a justified paragraph", justified, {72, 0, 537, 800}, unset, 1, align::justified},
        {"a justified column beside another", justified, {72, 0, 537, 800}, 50, 1, align::justified},
        {"an indented first line beside another column",
         indented,
         {317, 0, 557, 800},
         290,
         1,
         align::justified},
    };
    for (const test_case& c : cases) {
        std::vector<paragraph> paras = build_paragraphs(c.lines, c.col, false, c.free_x0);
        ASSERT_EQ(paras.size(), c.paragraphs) << c.name;
        for (const paragraph& p : paras) {
            EXPECT_EQ(p.alignment, c.alignment) << c.name;
            if (c.alignment == align::right)
                EXPECT_EQ(p.left_indent + p.first_indent + p.right_indent, 0) << c.name;
        }
        if (c.paragraphs > 1) EXPECT_NEAR(paras[1].space_before, 2, 0.01) << c.name;  // the white between
    }
    // Lines that end together and start together too, in a block indented
    // from the page's text edge (a justified paragraph in a list item),
    // and two long lines the first indented: one paragraph, though the
    // next words would fit in the room left of them.
    const rect page{90, 0, 541, 800};
    const std::vector<text_line> block = {make_line(U"Betrachte " + full.substr(0, 66), 161, 100),
                                          make_line(U"te zu " + full.substr(0, 70), 161, 112),
                                          make_line(U"zu z1 " + full.substr(0, 70), 161, 124)};
    EXPECT_EQ(build_paragraphs(block, page).size(), 1u);
    const std::vector<text_line> two = {make_line(U"Bew.: " + full.substr(0, 68), 171, 100),
                                        make_line(U"dung " + full.substr(0, 71), 161, 112)};
    EXPECT_EQ(build_paragraphs(two, page).size(), 1u);
    // Two long lines of verse set flush right: the second's first word
    // would have fit in far more room than an indent leaves.
    const std::vector<text_line> verse = {
        right(U"O what is it shineth so golden-clear " + full.substr(0, 23), 100, 541),
        right(U"At the rainbow's foot " + full.substr(0, 48), 112, 541)};
    EXPECT_EQ(build_paragraphs(verse, page).size(), 2u);
}

// Lines of other widths centred on one axis a little off the column's (an
// address block beside a seal) are centred, with an indent that keeps
// their axis where it stands.
TEST(BuildParagraphs, LinesCentredOffTheColumnsAxisStayCentredThere) {
    // Lines the page broke short each stand apart, centred on the axis,
    // right or left of the column's.
    rect narrow{0, 0, 190, 800};
    auto about = [&](float axis, const std::u32string& text, float y) {
        return make_line(text, axis - 2.5f * float(text.size()), y);
    };
    for (float axis : {105.0f, 85.0f}) {
        SCOPED_TRACE(axis);
        std::vector<paragraph> address =
            build_paragraphs({about(axis, U"1101 Some Drive * Some Town", 100),
                              about(axis, U"Phone: 555 1234 5678", 112), about(axis, U"Fax: 5", 124)},
                             narrow);
        ASSERT_EQ(address.size(), 3u);
        for (const paragraph& p : address) {
            EXPECT_EQ(p.alignment, align::centre);
            EXPECT_NEAR(axis > 95 ? p.left_indent : p.right_indent, 20, 0.01);
            EXPECT_EQ(axis > 95 ? p.right_indent : p.left_indent, 0);
        }
    }
    rect col{0, 0, 400, 800};
    // An indented first line over a short last line is no centred pair,
    // though the two share a centre; lines starting together neither.
    std::vector<paragraph> indented = build_paragraphs(
        {make_line(std::u32string(62, U'x'), 30, 100), make_line(std::u32string(70, U'x'), 10, 112)}, col);
    EXPECT_EQ(indented[0].alignment, align::left);
    std::vector<paragraph> ragged = build_paragraphs(
        {make_line(std::u32string(72, U'x'), 10, 100), make_line(U"wrappedhere", 10, 112)}, col);
    EXPECT_EQ(ragged[0].alignment, align::left);
}

TEST(JoinedGlyphs, DropsLineEndHyphens) {
    struct {
        std::u32string a, b;
        const char* expected;
    } cases[] = {
        {U"con-", U"tinued", "continued"},
        {U"well-", U"Known", "well-Known"},  // a capital after the hyphen keeps it, with no space
        {U"Trace-", U"Monkey", "Trace-Monkey"},
        {U"end", U"next", "end next"},
        {U"1-", U"2", "1- 2"},  // no letter before the hyphen: a range or a minus
    };
    for (const auto& c : cases) {
        paragraph p;
        p.lines = {make_line(c.a, 0, 100), make_line(c.b, 0, 112)};
        EXPECT_EQ(ascii(joined_glyphs(p)), c.expected);
    }
}

// Pieces of one row set far apart join with a tab, but a currency sign
// set apart from its figure (a money column's "$" flush left) reads with
// the figure; one set after a figure is that figure's.
TEST(BuildParagraphs, ACurrencySignReadsWithItsFigure) {
    const rect col{40, 90, 400, 200};
    struct {
        std::u32string label, sign, value;
        const char* expected;
    } cases[] = {
        {U"Rent", U"$", U"1,234", "Rent\t$ 1,234"},
        {U"Rent", U"\u20AC", U"56", "Rent\t? 56"},
        {U"Rent", U"US$", U"1,234", "Rent\tUS$\t1,234"},  // no lone sign
        {U"Rent", U"$", U"monthly", "Rent\t$\tmonthly"},  // no figure after it
        {U"Rent", U"7", U"1,234", "Rent\t7\t1,234"},
        {U"Rent", U"12.50 \u20AC", U"1,234", "Rent\t12.50 ?\t1,234"},  // the next column's figure
    };
    for (const auto& c : cases) {
        std::vector<paragraph> ps = build_paragraphs(
            {make_line(c.label, 40, 100), make_line(c.sign, 150, 100), make_line(c.value, 240, 100)}, col);
        ASSERT_EQ(ps.size(), 1u);
        ASSERT_EQ(ps[0].lines.size(), 1u);
        std::string got;
        for (char32_t ch : ps[0].lines[0].text()) got.push_back(ch < 128 ? char(ch) : '?');
        EXPECT_EQ(got, c.expected);
    }
}

// A paragraph of the lines, one under another.
paragraph paragraph_of(const std::vector<std::u32string>& lines) {
    paragraph p;
    float y = 100;
    for (const std::u32string& l : lines) {
        p.lines.push_back(make_line(l, 0, y));
        y += 12;
    }
    return p;
}

TEST(JoinedGlyphs, KeepsACompoundsOwnHyphenAtTheLineEnd) {
    struct {
        std::vector<std::u32string> lines;
        const char* expected;
    } cases[] = {
        {{U"day-to-", U"day events"}, "day-to-day events"},  // the part before holds a hyphen of its own
        {{U"state-of-the-", U"art"}, "state-of-the-art"},
        {{U"an open-air stage, the open-", U"air seats"}, "an open-air stage, the open-air seats"},
        {{U"the Open-Air stage, the open-", U"air seats"}, "the Open-Air stage, the open-air seats"},
        {{U"the open-air stage, its air-", U"craft"},
         "the open-air stage, its aircraft"},  // another compound
        {{U"open-", U"air seats, an open-air stage"},
         "open-air seats, an open-air stage"},          // set whole later
        {{U"open-", U"air"}, "openair"},                // nothing tells: a word hyphenated to fit
        {{U"(-", U"con-", U"tinued"}, "(- continued"},  // a hyphen without letters before
        {{U"--con-", U"tinued"}, "--continued"},
        {{U"linux-", U"arm64"}, "linux-arm64"},  // a name with a digit after the hyphen
        {{U"test-", U"stream2-transform.js"}, "test-stream2-transform.js"},
        {{U"the s390x-", U"only build"}, "the s390x-only build"},  // or before it
        {{U"docu-", U"ment 2020"}, "document 2020"},               // a figure in the next word tells nothing
        {{U"an e-", U"mail to the X-", U"ray team"}, "an e-mail to the X-ray team"},  // one letter before
        {{U"an ex-", U"ample"}, "an example"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ascii(joined_glyphs(paragraph_of(c.lines))), c.expected) << ascii(c.lines.back());
    // A note's raised mark is no digit of the word it follows.
    paragraph noted = paragraph_of({U"hyphen-", U"ation2 follows"});
    noted.lines[1].glyphs[5].shift = 1;
    EXPECT_EQ(ascii(joined_glyphs(noted)), "hyphenation2 follows");
}

// Compounds whose first word English sets with a hyphen keep it at a
// line's end with nothing else in the paragraph to tell: a number's tens
// before its units, "well-", "long-", "self-" before a word. Before an
// ending those words close up, and other words broken to fit still join.
TEST(JoinedGlyphs, KeepsTheHyphenOfWordsSetWithOne) {
    struct {
        std::vector<std::u32string> lines;
        const char* expected;
    } cases[] = {
        {{U"the first and twenty-", U"two to the second"}, "the first and twenty-two to the second"},
        {{U"its Forty-", U"first year"}, "its Forty-first year"},
        {{U"a ninety-", U"nine year lease"}, "a ninety-nine year lease"},
        {{U"a well-", U"known name"}, "a well-known name"},
        {{U"long-", U"term plans"}, "long-term plans"},
        {{U"child self-", U"reports"}, "child self-reports"},
        {{U"the 4-year-", U"old cohort"}, "the 4-year-old cohort"},  // a hyphen before, after a figure
        {{U"twenty-", U"ish"}, "twentyish"},                         // no units after the tens
        {{U"well-", U"ness"}, "wellness"},                           // an ending: one word
        {{U"long-", U"ing"}, "longing"},
        {{U"self-", U"ish"}, "selfish"},
        {{U"infor-", U"mation"}, "information"},
        {{U"swell-", U"ing"}, "swelling"},  // the whole word before, not its end
        {{U"some-", U"thing"}, "something"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ascii(joined_glyphs(paragraph_of(c.lines))), c.expected) << ascii(c.lines.front());
}

TEST(JoinedGlyphs, NoSpaceWhereTheScriptSetsNone) {
    struct {
        std::u32string a, b, expected;
    } cases[] = {
        {U"詳しく説", U"明します", U"詳しく説明します"},
        {U"です。", U"PDF", U"です。PDF"},      // Japanese, then Latin
        {U"the PDF", U"文件", U"the PDF文件"},  // Latin, then Chinese
        {U"（注", U"）", U"（注）"},            // fullwidth brackets
        {U"ภาษา", U"ไทย", U"ภาษาไทย"},          // Thai
        {U"อักษร", U"7 นิ้ว", U"อักษร 7 นิ้ว"},       // Thai sets a figure apart
        {U"3j", U"คือ", U"3j คือ"},
        {U"한국어", U"문장", U"한국어 문장"},  // Korean sets spaces
        {U"韓國", U"문장", U"韓國 문장"},      // its Han words too
        {U"説 ", U"明", U"説 明"},             // the line's own space stays
        {U"end", U"next", U"end next"},
        {U"con-", U"説", U"con-説"},  // the hyphen rule first
    };
    for (const auto& c : cases) {
        paragraph p;
        p.lines = {make_line(c.a, 0, 100), make_line(c.b, 0, 112)};
        std::u32string got;
        for (const glyph& g : joined_glyphs(p)) got.push_back(g.c);
        EXPECT_EQ(got, c.expected) << ascii(c.a) << " / " << ascii(c.b);
    }
}

// A compound broken at its own hyphen keeps it where the page sets it
// whole in another paragraph, a table's cell or a note; a word of it alone
// or another compound tells nothing.
TEST(JoinedGlyphs, KeepsTheHyphenOfACompoundThePageSetsWhole) {
    struct {
        std::u32string elsewhere;
        const char* expected;
    } cases[] = {
        {U"Support source-level debugging", "to enable source-level debugging"},
        {U"Source-Level debugging", "to enable source-level debugging"},
        {U"the source maps, level ground", "to enable sourcelevel debugging"},
        {U"an open-source tool", "to enable sourcelevel debugging"},
    };
    for (const auto& c : cases)
        for (int where = 0; where < 3; where++) {
            page_model page;
            page.paragraphs.push_back(paragraph_of({U"to enable source-", U"level debugging"}));
            paragraph other = paragraph_of({c.elsewhere});
            if (where == 0) page.paragraphs.push_back(other);
            if (where == 1) {
                table_cell cell;
                cell.paragraphs.push_back(other);
                page.tables.push_back({});
                page.tables[0].cells.push_back(cell);
            }
            if (where == 2) {
                page.notes.push_back({});
                page.notes[0].text.push_back(other);
            }
            mark_hyphens(page, false);
            EXPECT_EQ(ascii(joined_glyphs(page.paragraphs[0])), c.expected)
                << ascii(c.elsewhere) << " " << where;
        }
}

// Greek, polytonic Greek and Cyrillic line ends follow the Latin rule: a
// word hyphenated to fit is rejoined, a compound's own hyphen stays. A
// hyphen-minus where the paragraph marks its own breaks with U+2010 or a
// soft hyphen is the text's own.
TEST(JoinedGlyphs, HyphensOfGreekAndCyrillicLineEnds) {
    struct {
        std::vector<std::u32string> lines;
        std::u32string expected;
    } cases[] = {
        {{U"αὐ\u2010", U"τοῦ"}, U"αὐτοῦ"},        // a polytonic letter before the hyphen
        {{U"θε\u2010", U"όν"}, U"θεόν"},          // an accented small letter after it
        {{U"κα\u2010", U"ὶ"}, U"καὶ"},            // a polytonic one
        {{U"Μοῦσα-", U"Ἄνδρα"}, U"Μοῦσα-Ἄνδρα"},  // a capital after it
        {{U"тонно-", U"км"}, U"тоннокм"},
        {{U"тонно-", U"км вы\u2010", U"сок"}, U"тонно-км высок"},  // hyphenated with U+2010
        {{U"вы\u00AD", U"сок тонно-", U"км"}, U"высок тонно-км"},  // with a soft hyphen
        {{U"Тонно-Км, тонно-", U"км"}, U"Тонно-Км, тонно-км"},     // set whole
        {{U"con-", U"tinued, a long\u00AD", U"er one"}, U"con-tinued, a longer one"},
    };
    for (const auto& c : cases) {
        std::u32string got;
        for (const glyph& g : joined_glyphs(paragraph_of(c.lines))) got.push_back(g.c);
        EXPECT_EQ(got, c.expected) << ascii(c.lines.front());
    }
}

page_model page_with(const std::vector<std::pair<std::u32string, float>>& lines) {
    page_model page;
    page.width = 600;
    page.height = 800;
    for (const auto& [text, y] : lines) {
        paragraph p;
        p.lines.push_back(make_line(text, 100, y));
        p.box = p.lines[0].box;
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
        page.paragraphs.push_back(p);
    }
    return page;
}

// A small paragraph at the page's foot that begins with a mark raised in
// the body is a note, its mark (with a number's full stop) and the white
// after it (spaces, a tab to its hanging text) taken off its text. Notes in one run with a note whose mark
// the body does not hold (a report's numbered notes, the first one's mark on an earlier page) are a list set
// as text and all stay.
TEST(ExtractFootnotes, NotesLeaveTheFlowWithTheirMarks) {
    struct {
        const char* name;
        std::u32string foot;    // the small paragraph at the foot of the page
        bool raised;            // the body's "1" after "word" is raised
        std::u32string before;  // a small paragraph over it, if any
        size_t notes;
        const char* text;  // of the note
    } cases[] = {
        {"numbered note", U"1 This is the note text.", true, U"", 1, "This is the note text."},
        {"number with a full stop", U"1. This is the note text.", true, U"", 1, "This is the note text."},
        {"a tab after its number", U"1\tThis is the note text.", true, U"", 1, "This is the note text."},
        {"mark not raised in the body", U"1 This is the note text.", false, U"", 0, ""},
        {"a lone page number", U"1", true, U"", 0, ""},
        {"no mark", U"Some small print here.", true, U"", 0, ""},
        {"after a note whose mark is elsewhere", U"1 This is the note text.", true,
         U"3 A note whose mark stands on another page.", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page =
            page_with({{U"Body text with a word1 in it.", 200}, {U"More body text here.", 214}});
        // The "1" of "word1" (index 21) is small and raised.
        glyph& mark = page.paragraphs[0].lines[0].glyphs[21];
        mark.size = 6;
        mark.shift = c.raised ? 1 : 0;
        std::vector<std::pair<std::u32string, float>> feet = {{c.foot, 760}};
        if (!c.before.empty()) feet.insert(feet.begin(), {c.before, 750});
        for (const auto& [text, y] : feet) {
            paragraph foot;
            foot.lines.push_back(make_line(text, 100, y, 8));
            foot.box = foot.lines[0].box;
            page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
            page.paragraphs.push_back(foot);
        }
        const size_t items = page.flow.size();
        extract_footnotes(page);
        ASSERT_EQ(page.notes.size(), c.notes);
        EXPECT_EQ(page.flow.size(), items - c.notes);
        if (c.notes) {
            EXPECT_EQ(page.notes[0].paragraph, 0);
            EXPECT_EQ(page.notes[0].mark_begin, 21u);
            EXPECT_EQ(page.notes[0].mark_end, 22u);
            EXPECT_EQ(ascii(joined_glyphs(page.notes[0].text[0])), c.text);
        }
    }
}

// The white between the body and the page's first note is no space over
// the note: the output opens its notes under a separator of its own, and
// kept, that white would push the page's last notes to the next page. The
// notes under it keep their gaps, and so does a note right under the short
// rule set over the notes.
TEST(ExtractFootnotes, TheFirstNoteTakesNoSpaceOverItUnlessUnderItsRule) {
    for (const bool rule : {false, true}) {
        SCOPED_TRACE(rule ? "under a short rule" : "no rule");
        page_model page = page_with({{U"Body text with a word1 in it and a word2 too.", 200},
                                     {U"More body text here, set in the body.", 214}});
        for (size_t at : {21u, 39u}) {
            glyph& mark = page.paragraphs[0].lines[0].glyphs[at];
            mark.size = 6;
            mark.shift = 1;
        }
        if (rule) {
            drawing d;
            d.box = {100, 740, 170, 740.5f};
            page.flow.push_back({flow_kind::drawing, int(page.drawings.size()), 0});
            page.drawings.push_back(d);
        }
        // The paragraph step measures the first note's white from the body
        // text, over the rule.
        const float gaps[] = {rule ? 60.0f : 540.0f, 2.0f};
        float y = 750;
        size_t n = 0;
        for (const std::u32string& text :
             {std::u32string(U"1 The first note here."), std::u32string(U"2 The second note here.")}) {
            paragraph foot;
            foot.lines.push_back(make_line(text, 100, y, 8));
            foot.box = foot.lines[0].box;
            foot.column = {100, foot.box.y0, 500, foot.box.y1};
            foot.space_before = gaps[n++];
            page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
            page.paragraphs.push_back(foot);
            y += 10;
        }
        extract_footnotes(page);
        ASSERT_EQ(page.notes.size(), 2u);
        // Under the rule: the 9.5 points from the rule to the note's baseline.
        EXPECT_FLOAT_EQ(page.notes[0].text[0].space_before, rule ? 9.5f : 0.0f);
        EXPECT_FLOAT_EQ(page.notes[1].text[0].space_before, 2.0f);
    }
}

// A note set narrower than its column comes out of the paragraph step a
// paragraph per line: a line that goes on in lower case after one ending
// no sentence is more of the same paragraph; a line that starts a sentence
// or follows one that ended, or is set in another size, stays a paragraph
// of the note's own.
TEST(ExtractFootnotes, ANotesWrappedLinesAreOneParagraph) {
    struct {
        const char* name;
        std::u32string first, second;
        float second_size;
        size_t paragraphs;
    } cases[] = {
        {"wrapped in lower case", U"1 Drift here means a change in", U"the distribution of items.", 8, 1},
        {"after a comma", U"1 Drift here means a change,", U"not a new metric.", 8, 1},
        {"a new sentence", U"1 Drift here means a change", U"The distance stays.", 8, 2},
        {"after a full stop", U"1 Drift here means a change.", U"then the distance stays.", 8, 2},
        {"after a colon", U"1 Drift here means a change in:", U"the distribution of items.", 8, 2},
        {"another size", U"1 Drift here means a change in", U"the distribution of items.", 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = page_with({{U"Body text with a word1 in it.", 200},
                                     {U"More body text here, as much as the notes hold.", 214},
                                     {U"And a last line of the body before its notes.", 228}});
        glyph& mark = page.paragraphs[0].lines[0].glyphs[21];
        mark.size = 6;
        mark.shift = 1;
        for (const auto& [text, y, size] :
             {std::tuple{c.first, 750.0f, 8.0f}, {c.second, 760.0f, c.second_size}}) {
            paragraph foot;
            foot.lines.push_back(make_line(text, 100, y, size));
            foot.box = foot.lines[0].box;
            page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
            page.paragraphs.push_back(foot);
        }
        extract_footnotes(page);
        ASSERT_EQ(page.notes.size(), 1u);
        EXPECT_EQ(page.flow.size(), 3u);
        ASSERT_EQ(page.notes[0].text.size(), c.paragraphs);
        if (c.paragraphs == 1) {
            EXPECT_EQ(ascii(joined_glyphs(page.notes[0].text[0])),
                      ascii(c.first.substr(2) + U" " + c.second));
            EXPECT_FLOAT_EQ(page.notes[0].text[0].line_spacing, 10);
            EXPECT_FLOAT_EQ(page.notes[0].text[0].box.y1, page.notes[0].text[0].lines.back().box.y1);
        }
    }
}

// The output sets notes at the page's foot, clear of anything placed there:
// notes over a button, a picture or a drawing that reaches into the foot
// stay the page's text where they stand; what stands above them does not
// matter.
TEST(ExtractFootnotes, NotesStayWhereSomethingStandsInTheFoot) {
    enum class what { field, picture, drawing };
    struct {
        const char* name;
        what kind;
        rect box;
        size_t notes;
    } cases[] = {
        {"a button under the notes", what::field, {100, 770, 180, 790}, 0},
        {"a field above the notes", what::field, {100, 300, 180, 320}, 1},
        {"a picture under the notes", what::picture, {300, 765, 400, 795}, 0},
        {"a picture above the notes", what::picture, {300, 100, 400, 180}, 1},
        {"a backdrop down the whole page", what::drawing, {0, 70, 600, 800}, 0},
        {"a rule ending just at the notes", what::drawing, {100, 740, 300, 753.8f}, 1},
    };
    for (const auto& c : cases) {
        page_model page =
            page_with({{U"Body text with a word1 in it.", 200}, {U"More body text here.", 214}});
        glyph& mark = page.paragraphs[0].lines[0].glyphs[21];
        mark.size = 6;
        mark.shift = 1;
        paragraph foot;
        foot.lines.push_back(make_line(U"1 This is the note text.", 100, 760, 8));
        foot.box = foot.lines[0].box;
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
        page.paragraphs.push_back(foot);
        std::vector<rect> placed;
        if (c.kind == what::field) placed.push_back(c.box);
        if (c.kind == what::picture) {
            picture pic;
            pic.box = c.box;
            page.pictures.push_back(pic);
        }
        if (c.kind == what::drawing) {
            drawing d;
            d.box = c.box;
            page.drawings.push_back(d);
        }
        extract_footnotes(page, placed);
        EXPECT_EQ(page.notes.size(), c.notes) << c.name;
        EXPECT_EQ(page.flow.size(), 3 - c.notes) << c.name;
    }
}

// Two columns, each with notes under a short rule at its foot, high on a
// page whose lower half is a table's small print: the notes of each column
// are found (a mark that ends a body line too), and two notes the
// paragraph step ran together are told apart by their marks.
TEST(ExtractFootnotes, NotesAtTheFootOfAColumn) {
    page_model page;
    page.width = 600;
    page.height = 800;
    auto add = [&](std::vector<text_line> lines, int column, float x0, float x1) {
        paragraph p;
        p.lines = std::move(lines);
        p.box = p.lines[0].box;
        for (const text_line& l : p.lines) p.box.add(l.box);
        p.column = {x0, p.box.y0, x1, p.box.y1};
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), column});
        page.paragraphs.push_back(std::move(p));
    };
    auto rule = [&](float x, float y, int column) {
        drawing d;
        d.box = {x, y, x + 70, y + 0.5f};
        page.flow.push_back({flow_kind::drawing, int(page.drawings.size()), column});
        page.drawings.push_back(d);
    };
    auto raise = [](text_line& l, size_t from, size_t to) {
        for (size_t i = from; i < to; i++) {
            l.glyphs[i].shift = 1;
            l.glyphs[i].size = 5;
        }
    };
    // Left column: "word1" ends the first body line; "two2" inside the second.
    text_line b1 = make_line(U"Body text ending in word1", 50, 100);
    raise(b1, 24, 25);
    text_line b2 = make_line(U"and then two2 more words", 50, 112);
    raise(b2, 12, 13);
    add({b1, b2}, 0, 50, 250);
    rule(50, 125, 0);
    text_line n1 = make_line(U"1 The first note here.", 62, 135, 7);
    text_line n2 = make_line(U"2 The second note here.", 62, 143, 7);
    raise(n1, 0, 1);
    raise(n2, 0, 1);
    add({n1, n2}, 0, 50, 250);
    // Right column: "right3" in its body, its note under a rule.
    text_line r1 = make_line(U"The other column right3 text", 300, 100);
    raise(r1, 22, 23);
    add({r1, make_line(U"goes on here a while", 300, 112)}, 1, 300, 550);
    rule(300, 125, 1);
    add({make_line(U"3 The third note here.", 312, 135, 7)}, 1, 300, 550);
    // The lower half: much small print under a table.
    for (int i = 0; i < 6; i++)
        add({make_line(std::u32string(60, U'x'), 50, 500 + 9 * float(i), 7)}, 2, 50, 550);

    extract_footnotes(page);
    ASSERT_EQ(page.notes.size(), 3u);
    struct {
        int paragraph;
        size_t mark;
        const char* text;
    } expected[] = {
        {0, 24, "The first note here."}, {0, 38, "The second note here."}, {2, 22, "The third note here."}};
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.notes[i].paragraph, expected[i].paragraph);
        EXPECT_EQ(page.notes[i].mark_begin, expected[i].mark);
        ASSERT_FALSE(page.notes[i].text.empty());
        EXPECT_EQ(ascii(joined_glyphs(page.notes[i].text[0])), expected[i].text);
    }
    // The body paragraphs and the small print stay; the notes and their
    // rules leave the flow.
    EXPECT_EQ(page.flow.size(), 2u + 6u);
    for (const flow_item& f : page.flow) EXPECT_EQ(f.kind, flow_kind::paragraph);
}

// A word processor's notes, each mark flush with the column and its text
// hanging a tab's width in, run together into one paragraph with the
// page's numbered foot under them: the notes are told apart and the foot
// stays the page's text.
// A word processor numbers its endnotes in small roman numerals ("i",
// "ii") and sets them on a page of their own, one under the other: each
// note is cut from the next by its number and joins its raised mark, and
// the page the notes filled is left out rather than left blank. Numbers
// not raised in the body, letters that are no numeral as written, or notes
// numbered two ways are no endnotes.
TEST(ExtractEndnotes, RomanNumberedNotesOnAPageOfTheirOwn) {
    struct {
        const char* name;
        std::u32string first, second;  // the notes' numbers (and the body's marks)
        bool raised;
        size_t notes, pages;
    } cases[] = {
        {"roman numerals", U"i", U"ii", true, 2, 2},    {"digits", U"1", U"2", true, 2, 2},
        {"marks not raised", U"i", U"ii", false, 0, 3}, {"no numeral as written", U"i", U"iiii", true, 0, 3},
        {"numbered two ways", U"i", U"2", true, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        for (const std::u32string& n : {c.first, c.second}) {
            doc.pages.push_back(page_with({{U"Body text with a word" + n + U" in it.", 200}}));
            for (size_t i = 21; i < 21 + n.size(); i++) {
                glyph& mark = doc.pages.back().paragraphs[0].lines[0].glyphs[i];
                mark.size = 6;
                mark.shift = c.raised ? 1 : 0;
            }
        }
        page_model notes = page_with({{c.first + U" Endnote one: the minutes.", 100}});
        notes.paragraphs[0].lines.push_back(make_line(c.second + U" Endnote two: the minutes.", 100, 114));
        doc.pages.push_back(notes);
        extract_endnotes(doc);
        ASSERT_EQ(doc.pages.size(), c.pages);
        ASSERT_EQ(doc.pages[0].notes.size() + doc.pages[1].notes.size(), c.notes);
        if (c.notes) {
            EXPECT_EQ(ascii(joined_glyphs(doc.pages[1].notes[0].text[0])), "Endnote two: the minutes.");
            EXPECT_EQ(doc.pages[1].notes[0].mark_end - doc.pages[1].notes[0].mark_begin, c.second.size());
        }
    }
}

// However few the notes at the document's end, a heading that names them
// as notes, or a page they open alone, tells them; a heading that names
// the references tells a numbered list of works cited in raised numbers,
// however many. A single numbered paragraph after the body's text, under
// no heading, is no note; nor one that no raised number refers to.
TEST(ExtractEndnotes, TheHeadingOrAPageOfTheirOwnTellsFewNotes) {
    struct {
        const char* name;
        std::u32string heading;  // over the notes, on the body's last page; none: ""
        bool own_page;           // the notes on a page of their own
        size_t count;            // notes
        size_t raised;           // raised marks in the body
        size_t notes;
    } cases[] = {
        {"one under Notes", U"Notes", false, 1, 1, 1},
        {"one under a numbered heading", U"5 Endnotes:", false, 1, 2, 1},
        {"one on its own page", U"", true, 1, 1, 1},
        {"one on its own page, the body raising more", U"", true, 1, 2, 0},
        {"one after the text", U"", false, 1, 1, 0},
        {"one under another heading", U"Summary", false, 1, 1, 0},
        {"one not referred to", U"Notes", false, 1, 0, 0},
        {"references cited by raised numbers", U"References", false, 2, 2, 0},
        {"two after the text", U"", false, 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        doc.pages.push_back(page_with({{U"Body text with a word1 in it.", 200}, {U"The river2 rose.", 214}}));
        for (auto [line, at] : {std::pair{0, 21}, {1, 9}}) {
            glyph& mark = doc.pages[0].paragraphs[size_t(line)].lines[0].glyphs[size_t(at)];
            mark.size = 6;
            mark.shift = size_t(line) < c.raised ? 1 : 0;
        }
        std::vector<std::pair<std::u32string, float>> end;
        if (!c.own_page) end.push_back({U"The last words of the body.", 300});
        if (!c.heading.empty()) end.push_back({c.heading, 330});
        end.push_back({U"1 Records of the town council.", 360});
        if (c.count > 1) end.push_back({U"2 Rainfall tables of the county.", 374});
        if (c.own_page)
            doc.pages.push_back(page_with(end));
        else
            for (auto& [text, y] : end) {
                paragraph p;
                p.lines.push_back(make_line(text, 100, y));
                p.box = p.lines[0].box;
                doc.pages[0].flow.push_back({flow_kind::paragraph, int(doc.pages[0].paragraphs.size()), 0});
                doc.pages[0].paragraphs.push_back(p);
            }
        const size_t flow = doc.pages.back().flow.size();
        extract_endnotes(doc);
        ASSERT_EQ(doc.pages[0].notes.size(), c.notes);
        EXPECT_EQ(doc.pages.size(), c.own_page && c.notes ? 1u : 1u + c.own_page);
        if (c.notes && !c.own_page) EXPECT_EQ(doc.pages[0].flow.size(), flow - c.notes);
        if (c.notes)
            EXPECT_EQ(ascii(joined_glyphs(doc.pages[0].notes[0].text[0])), "Records of the town council.");
    }
}

// What a document sets after its last endnote (a colophon, a date) is no
// part of the notes and stays its text, whether a paragraph of its own or
// the last note's paragraph's closing line.
TEST(ExtractEndnotes, TextAfterTheLastNoteStays) {
    for (bool own_paragraph : {true, false}) {
        SCOPED_TRACE(own_paragraph);
        document_model doc;
        doc.pages.push_back(page_with({{U"Body text with a word1 in it.", 200}, {U"The river2 rose.", 214}}));
        for (auto [line, at] : {std::pair{0, 21}, {1, 9}}) {
            glyph& mark = doc.pages[0].paragraphs[size_t(line)].lines[0].glyphs[size_t(at)];
            mark.size = 6;
            mark.shift = 1;
        }
        page_model notes = page_with({{U"1 Records of the town council.", 100}});
        notes.paragraphs[0].lines.push_back(make_line(U"2 Rainfall tables of the county.", 100, 114));
        const std::u32string after = own_paragraph ? U"Printed in the county town." : U"7 May";
        if (own_paragraph)
            notes = page_with({{U"1 Records of the town council.", 100},
                               {U"2 Rainfall tables of the county.", 114},
                               {after, 140}});
        else
            notes.paragraphs[0].lines.push_back(make_line(after, 100, 140));
        doc.pages.push_back(notes);
        extract_endnotes(doc);
        ASSERT_EQ(doc.pages[0].notes.size(), 2u);
        ASSERT_EQ(doc.pages.size(), 2u);
        const page_model& last = doc.pages[1];
        ASSERT_EQ(last.flow.size(), 1u);
        EXPECT_EQ(ascii(joined_glyphs(last.paragraphs[size_t(last.flow[0].index)])), ascii(after));
    }
}

// A parallel text numbers each paragraph of the original and of its
// translation alike, in raised figures, and sets the two side by side:
// the translation's paragraphs, level with the original's they answer,
// are no endnotes of it and stay on the page.
TEST(ExtractEndnotes, AParallelTextsFacingColumnsAreNoNotes) {
    document_model doc;
    page_model page;
    page.width = 600;
    page.height = 800;
    auto add = [&](const std::u32string& text, float x, float y) {
        paragraph p;
        p.lines.push_back(make_line(text, x, y));
        p.lines[0].glyphs[0].shift = 1;
        p.lines[0].glyphs[0].size = 6;
        p.box = p.lines[0].box;
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), x > 200});
        page.paragraphs.push_back(p);
    };
    const char32_t* en[] = {U"1 It was a bright cold day.", U"2 The houses were tall.", U"3 She stopped."};
    const char32_t* fr[] = {U"1 C'etait une journee froide.", U"2 Les maisons etaient hautes.",
                            U"3 Elle s'arreta."};
    for (int i = 0; i < 3; i++) add(en[i], 50, 100 + 40 * float(i));
    for (int i = 0; i < 3; i++) add(fr[i], 320, 100 + 40 * float(i));
    doc.pages.push_back(page);
    extract_endnotes(doc);
    EXPECT_TRUE(doc.pages[0].notes.empty());
    EXPECT_EQ(doc.pages[0].flow.size(), 6u);
}

// A page whose body raises two marks, the "1" of "word1" (at 19) and the
// "2" of "more2" (at 29), with the lines `foot` as one paragraph in its
// foot, as the paragraph step may leave a page's notes.
page_model page_with_two_marks(std::vector<text_line> foot) {
    page_model page =
        page_with({{U"Body text with word1 and more2 in it.", 200}, {U"More body text here.", 214}});
    for (size_t i : {19, 29}) {
        glyph& mark = page.paragraphs[0].lines[0].glyphs[i];
        mark.size = 6;
        mark.shift = 1;
    }
    paragraph notes;
    notes.lines = std::move(foot);
    notes.box = notes.lines[0].box;
    for (const text_line& l : notes.lines) notes.box.add(l.box);
    notes.column = {100, 700, 500, 780};
    page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
    page.paragraphs.push_back(notes);
    return page;
}

TEST(ExtractFootnotes, HangingNotesOverThePagesFoot) {
    page_model page = page_with_two_marks({make_line(U"1 The first note.", 100, 740, 8, 2, 8),
                                           make_line(U"2 The second note.", 100, 750, 8, 2, 8),
                                           make_line(U"Page 1 of 2", 100, 770)});
    extract_footnotes(page);
    ASSERT_EQ(page.notes.size(), 2u);
    EXPECT_EQ(page.notes[0].mark_begin, 19u);
    EXPECT_EQ(ascii(joined_glyphs(page.notes[0].text[0])), "The first note.");
    EXPECT_EQ(page.notes[1].mark_begin, 29u);
    EXPECT_EQ(ascii(joined_glyphs(page.notes[1].text[0])), "The second note.");
    ASSERT_EQ(page.flow.size(), 3u);
    EXPECT_EQ(ascii(joined_glyphs(page.paragraphs[size_t(page.flow[2].index)])), "Page 1 of 2");
}

// Notes that a word processor sets flush with the column, one under the
// other, come out of the paragraph step as one paragraph when a note's
// line runs close to the column's edge. A line opening with the next
// number in turn starts the next note, its mark glued to the text or
// spaced from it; a line of the text opening with another number does not.
TEST(ExtractFootnotes, NotesFlushWithTheColumnPartAtTheNextNumber) {
    struct {
        const char* name;
        std::u32string first, second;
        size_t notes;
        const char* second_text;  // the second note's text, or the first note's end
    } cases[] = {
        {"marks glued to the text", U"1The first note.", U"2The second note.", 2, "The second note."},
        {"marks spaced from the text", U"1 The first note.", U"2 The second note.", 2, "The second note."},
        {"a number out of turn", U"1The first note, and", U"3D prints of it.", 1,
         "The first note, and 3D prints of it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page =
            page_with_two_marks({make_line(c.first, 100, 740, 8), make_line(c.second, 100, 750, 8)});
        extract_footnotes(page);
        ASSERT_EQ(page.notes.size(), c.notes);
        EXPECT_EQ(page.notes[0].mark_begin, 19u);
        const note& last = page.notes.back();
        EXPECT_EQ(ascii(joined_glyphs(last.text.back())), c.second_text);
    }
}

TEST(ExtractFootnotes, AffiliationMarksAreNoNotesReferences) {
    // Authors whose raised numbers refer to the affiliations under them,
    // then the body; the page's note takes the body's mark.
    struct {
        const char* name;
        std::u32string affiliation;  // raised glyphs: those of `raised`
        std::vector<size_t> raised;
        std::u32string body;  // the "1" at 10 raised
        size_t notes;
        size_t paragraph;  // flow position of the note's mark
    } cases[] = {
        {"labels heading words", U"1Northfield University", {0}, U"The drifts1 change.", 1, 2},
        {"a label after a space", U"The labs, 1Halden", {10}, U"The drifts1 change.", 1, 2},
        {"no reference after the label", U"1Northfield University", {0}, U"The drifts change.", 0, 0},
        {"a mark followed by a space labels nothing",
         U"Stated so. 1 Then more",
         {11},
         U"The drifts1 change.",
         1,
         0},
        {"no labels", U"Northfield University", {}, U"The drifts1 change.", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = page_with({{U"Ann Lee1", 100}, {c.affiliation, 114}, {c.body, 200}});
        auto raise = [&](size_t paragraph, size_t i) {
            glyph& g = page.paragraphs[paragraph].lines[0].glyphs[i];
            g.size = 6;
            g.shift = 1;
        };
        raise(0, 7);
        for (size_t i : c.raised) raise(1, i);
        if (c.body[10] == U'1') raise(2, 10);
        paragraph foot;
        foot.lines.push_back(make_line(U"1 The drift meant here.", 100, 760, 8));
        foot.box = foot.lines[0].box;
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
        page.paragraphs.push_back(foot);
        extract_footnotes(page);
        ASSERT_EQ(page.notes.size(), c.notes);
        if (c.notes) {
            EXPECT_EQ(page.notes[0].paragraph, page.flow[c.paragraph].index);
        }
    }
}

// The page's edge bands that stay out of the tables: a head of pieces
// over a body that runs across the white between them (or over nothing at
// all), apart from the body by a blank line, in the page's head zone, in
// no drawn box; a foot likewise.
TEST(TakePageHeads, WhichEdgeLinesAreTaken) {
    std::vector<text_line> body;
    for (int k = 0; k < 4; k++)
        body.push_back(
            make_line(U"a body line that runs across the whole width of the page", 72, 90 + 12.0f * k));
    auto with = [&](std::vector<text_line> edge) {
        edge.insert(edge.end(), body.begin(), body.end());
        return edge;
    };
    shape frame;
    frame.stroke = true;
    frame.box = {60, 30, 560, 50};
    shape page_ground;
    page_ground.fill = true;
    page_ground.box = {0, 0, 612, 792};
    // A box whose top the page cuts just under the head, its text within a
    // line of it.
    shape box;
    box.fill = true;
    box.box = {60, 48, 560, 110};
    auto carried = [&](std::vector<text_line> edge, float first) {
        for (int k = 0; k < 4; k++)
            edge.push_back(make_line(U"a line of the box that runs across the page", 72, first + 12.0f * k));
        return edge;
    };
    // Two columns down to the foot zone, their last lines at baseline
    // `last`, under a title across them.
    auto columns = [&](std::vector<text_line> foot, float last) {
        foot.push_back(make_line(U"a title across both of the columns under it", 72, 100));
        for (float y = last; y >= last - 36; y -= 12) {
            foot.push_back(make_line(U"left column text", 72, y));
            foot.push_back(make_line(U"right column text", 320, y));
        }
        return foot;
    };
    // The ground a browser paints under the body alone, the page's size
    // but for its margins, cut by the page just under the head (just over
    // the foot).
    const shape ground_under_head = filled_rect(28, 48, 584, 764);
    const shape body_ground = filled_rect(28, 30, 584, 752);
    std::vector<text_line> grounded;
    for (int k = 0; k < 4; k++)
        grounded.push_back(make_line(U"a body line on the ground the page cuts", 72, 714 + 12.0f * k));
    grounded.push_back(make_line(U"page.html", 40, 760));
    grounded.push_back(make_line(U"3/9", 560, 760));
    // A table's n rows of three cells, 14 points apart, the first at
    // baseline `first`, under (over) a line across the page, and `edge`
    // after them.
    auto table_rows = [&](std::vector<text_line> edge, float first, int n) {
        edge.push_back(
            make_line(U"a line across the page, over the table or under it, that runs past its columns", 72,
                      first < 396 ? first + 14.0f * float(n) + 24 : first - 24));
        for (int k = 0; k < n; k++) {
            const float y = first + 14.0f * float(k);
            edge.push_back(make_line(U"NH-01431", 72, y));
            edge.push_back(make_line(U"Padlock, steel", 200, y));
            edge.push_back(make_line(U"150", 400, y));
        }
        return edge;
    };
    auto row_ground = [](float baseline) { return filled_rect(66, baseline - 10, 540, baseline + 4); };
    const std::vector<text_line> bare_last_row = table_rows({}, 718, 4);
    // The same grounds as a browser paints them: cell by cell.
    auto cell_grounds = [](std::initializer_list<float> baselines) {
        std::vector<shape> out;
        for (float b : baselines)
            for (auto [x0, x1] : {std::pair{66.0f, 195.0f}, {195.0f, 395.0f}, {395.0f, 540.0f}})
                out.push_back(filled_rect(x0, b - 10, x1, b + 4));
        return out;
    };
    struct case_t {
        const char* name;
        std::vector<text_line> lines;
        std::vector<shape> shapes;
        std::vector<std::string> taken;
    };
    const std::vector<case_t> cases = {
        {"a head of three pieces",
         with({make_line(U"LS(1)", 72, 45), make_line(U"User Commands", 270, 45),
               make_line(U"LS(1)", 505, 45)}),
         {},
         {"LS(1)", "User Commands", "LS(1)"}},
        {"over a page's ground", with({make_line(U"Chapter 4", 72, 45)}), {page_ground}, {"Chapter 4"}},
        {"a page's number at its foot", with({make_line(U"22", 300, 770)}), {}, {"22"}},
        {"a line close over the body", with({make_line(U"Name", 72, 80)}), {}, {}},
        {"a line in a drawn box", with({make_line(U"Name", 72, 45)}), {frame}, {}},
        {"over a box carried on from the page before",
         carried({make_line(U"Chapter 4", 72, 45)}, 57),
         {box},
         {"Chapter 4"}},
        {"over the body's ground, close over its first line",
         carried({make_line(U"Chapter 4", 72, 45)}, 57),
         {ground_under_head},
         {"Chapter 4"}},
        {"over a box's line that rises into the head's row",
         carried({make_line(U"Chapter 4", 72, 45)}, 54),
         {box},
         {}},
        {"a first line under the head zone",
         {make_line(U"Title", 72, 120), make_line(U"text", 72, 160)},
         {},
         {}},
        {"the first lines of two columns",
         {make_line(U"Left column", 72, 45), make_line(U"Right column", 320, 45),
          make_line(U"left text", 72, 80), make_line(U"right text", 320, 80)},
         {},
         {}},
        {"a head over the left column alone, the right one left empty",
         {make_line(U"3", 72, 45), make_line(U"EP 3 912 447 A1", 270, 45), make_line(U"4", 540, 45),
          make_line(U"the left column's text", 72, 80), make_line(U"the left column's text", 72, 92)},
         {},
         {"3", "EP 3 912 447 A1", "4"}},
        {"a foot under the body's ground, close to its last line",
         grounded,
         {body_ground},
         {"page.html", "3/9"}},
        {"a foot close under the ground's last line, the ground reaching under it",
         grounded,
         {filled_rect(60, 30, 560, 770)},
         {}},
        {"a foot close under two columns",
         columns({make_line(U"page.html", 40, 750), make_line(U"3/9", 560, 750)}, 736),
         {},
         {"page.html", "3/9"}},
        {"a foot close under one column",
         {make_line(U"a line of the column", 72, 724), make_line(U"a line of the column", 72, 736),
          make_line(U"page.html", 40, 750), make_line(U"3/9", 560, 750)},
         {},
         {}},
        {"the last lines of two columns, close under the lines over them", columns({}, 748), {}, {}},
        {"a striped table's bare last row, close under the last row's ground",
         bare_last_row,
         {row_ground(732), row_ground(746)},
         {}},
        {"a striped table's bare last row, the grounds painted cell by cell",
         bare_last_row,
         cell_grounds({732, 746}),
         {}},
        {"a striped table's bare first row, close over the first row's ground",
         table_rows({}, 45, 4),
         {row_ground(59), row_ground(87)},
         {}},
        {"a page's number close under a table row's ground",
         table_rows({make_line(U"Page 3", 300, 760)}, 704, 4),
         {row_ground(732), row_ground(746)},
         {"Page 3"}},
        {"a foot of two lines at the margins close under a line's ground",
         {make_line(U"a body line across the page", 72, 700),
          make_line(U"a shaded body line across the page", 72, 746), make_line(U"Annual report", 72, 760),
          make_line(U"page 3", 510, 760)},
         {filled_rect(66, 736, 540, 750)},
         {"Annual report", "page 3"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = c.lines;
        std::vector<text_line> heads = take_page_heads(lines, c.shapes, 612, 792);
        std::vector<std::string> taken;
        for (const text_line& l : heads) taken.push_back(ascii(l.text()));
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(lines.size() + heads.size(), c.lines.size());
    }
}

// An edge band close over the body is still told as a head set tight over
// the text, whose lines then do not set the body's measure; a lone line
// standing over the body's first line as a paragraph's lines stand, at its
// size and left edge, is no head: it is that paragraph's first line (a
// statement's last page, two lines of small print, narrowed to the short
// second line's measure and squeezed to 87% to fit it).
TEST(TakePageHeads, WhichBandsCloseOverTheBodyAreHeads) {
    struct case_t {
        const char* name;
        std::vector<text_line> edge;
        size_t close;
    };
    const std::vector<case_t> cases = {
        {"a paragraph's first line over its second",
         {make_line(U"a body line that runs across the whole width of the page", 72, 78)},
         0},
        {"a head over the body, further than its leading", {make_line(U"Annual report", 72, 74)}, 1},
        {"a smaller head tight over the body", {make_line(U"Annual report 2026", 72, 79, 8)}, 1},
        {"a head in pieces", {make_line(U"Annual report", 72, 78), make_line(U"page 3", 500, 78)}, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = c.edge;
        for (int k = 0; k < 4; k++)
            lines.push_back(
                make_line(U"a body line that runs across the whole width of the page", 72, 90 + 12.0f * k));
        std::vector<rect> close;
        EXPECT_TRUE(take_page_heads(lines, {}, 612, 792, &close).empty());
        EXPECT_EQ(close.size(), c.close);
    }
}

// A browser's print of a reference page, three pages: its date and title
// over each page, 5 points over the body, and the page's address and
// number under each, closer under the body than a line's height. The
// first page holds a navigation list down the left, the article on its
// panel beside it and a contents list at the right, each ending at its
// own height; the others the article alone, from the body's top. The
// browser paints the body's ground short of the head and the foot, and
// the list's box; a print may come without them. The head is each page's
// running head, one line of two pieces; the foot reads whole after the
// columns, where the address under the list read as its last line and the
// number as the contents list's.
TEST(ReadBrowserPrint, ItsHeadRunsOverEveryPageAndItsFootReadsUnderTheColumns) {
    auto text = [](float x, float y, const std::string& s) {
        return "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + s + ") Tj ";
    };
    struct paint_t {
        const char* name;
        bool ground, box;
    };
    for (const paint_t& c : {paint_t{"the body's ground and the list's box", true, true},
                             paint_t{"the list's box, no ground", false, true},
                             paint_t{"neither: the list's lines on the bare page", false, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pages;
        for (int n = 1; n <= 3; n++) {
            std::string page = c.ground ? "1 g 28 28.5 556 736 re f " : "";
            if (c.box && n == 1) page += "0.85 g 28 28.5 214 736 re f ";
            page += "0.97 g 244 28.5 270 736 re f ";
            page += "BT 0 g /F1 8 Tf " + text(24, 770, "12/19/26, 3:08 PM") + text(334, 770, "Secret.Item") +
                    text(24, 18, "file:///usr/share/doc/secret/class.Item.html") +
                    text(575, 18, std::to_string(n) + "/3");
            if (n == 1) {
                page += "0 g /F1 9 Tf ";
                for (int k = 0; k < 35; k++)
                    page += text(57, 719.5f - 20.25f * float(k), "nav_entry_" + std::to_string(k));
                page += "0 g " + text(526, 740, "CONTENT");
                for (int k = 0; k < 6; k++)
                    page += text(526, 722 - 17.5f * float(k), "Section " + std::to_string(k));
            }
            page += "0 g /F1 10.5 Tf ";
            const float first = n == 1 ? 700 : 755;
            for (int k = 0; first - 13.5f * float(k) >= 32; k++)
                page += text(295, first - 13.5f * float(k),
                             "page " + std::to_string(n) + ", the article line " + std::to_string(k));
            pages.push_back(page + "ET");
        }
        const std::string pdf = testkit::pdf_of_pages(pages);
        document_model doc;
        std::string msg;
        ASSERT_EQ(read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), "pdf",
                                       {}, doc, &msg),
                  0)
            << msg;
        ASSERT_EQ(doc.pages.size(), 3u);
        ASSERT_EQ(doc.header.size(), 1u);
        EXPECT_EQ(ascii(joined_glyphs(doc.header[0])), "12/19/26, 3:08 PM\tSecret.Item");
        for (const page_model& page : doc.pages) EXPECT_TRUE(page.header);
        // The first page's last paragraph is its whole foot, after the
        // article and the contents list; no list's line is any of it.
        const page_model& first = doc.pages[0];
        std::vector<std::string> read;
        for (const flow_item& f : first.flow)
            if (f.kind == flow_kind::paragraph)
                read.push_back(ascii(joined_glyphs(first.paragraphs[size_t(f.index)])));
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.back(), "file:///usr/share/doc/secret/class.Item.html\t1/3");
        for (size_t k = 0; k + 1 < read.size(); k++) {
            EXPECT_EQ(read[k].find("file:"), std::string::npos) << read[k];
            EXPECT_EQ(read[k].find("1/3"), std::string::npos) << read[k];
        }
    }
}

TEST(ExtractRunningHeads, RepeatUnchanged) {
    document_model doc;
    doc.pages.push_back(page_with({{U"The Journal", 30}, {U"body one", 300}, {U"7", 780}}));
    doc.pages.push_back(page_with({{U"The Journal", 30}, {U"body two", 300}, {U"3", 780}}));
    doc.pages.push_back(page_with({{U"Other top", 30}, {U"body three", 300}, {U"9", 780}}));
    extract_running_heads(doc);
    ASSERT_EQ(doc.header.size(), 1u);
    EXPECT_EQ(ascii(doc.header[0].lines[0].text()), "The Journal");
    EXPECT_TRUE(doc.footer.empty());  // the feet differ and count no pages
    EXPECT_EQ(doc.pages[0].flow.size(), 2u);
    EXPECT_EQ(doc.pages[2].flow.size(), 3u);  // its own top line stays
    EXPECT_TRUE(doc.pages[0].header);
    EXPECT_FALSE(doc.pages[2].header);  // its page shows none

    document_model single;
    single.pages.push_back(page_with({{U"The Journal", 30}, {U"body", 300}}));
    extract_running_heads(single);
    EXPECT_TRUE(single.header.empty());
    // A line repeated at the top but set close over the body (a table's
    // heading row, a form's first label) is no head.
    document_model close;
    close.pages.push_back(page_with({{U"Name", 30}, {U"body one", 40}}));
    close.pages.push_back(page_with({{U"Name", 30}, {U"body two", 40}}));
    extract_running_heads(close);
    EXPECT_TRUE(close.header.empty());
    EXPECT_FALSE(close.pages[0].header);
}

// A word processor sets its header a quarter centimetre over the body,
// closer than the header's own height: a line there is the running head
// when the body under it goes on differently from page to page. A first
// line of the body repeated on each page with the same lines under it is
// none, nor is a line the body all but touches on every page; a head that
// stands apart on most pages is one there however close the body comes on
// the rest. A header without spacing, which the body touches where it goes
// on in running text, stands clear over a heading on some page: it is the
// head on the pages the body touches it too, when the body under it
// differs on every page.
TEST(ExtractRunningHeads, HeadSetCloseOverTheBody) {
    struct {
        const char* name;
        float under_y;       // the baseline of the line under the top one (its box is 10 high)
        bool varies;         // the line under it differs from page to page
        float last_under_y;  // the same on the last page
        size_t headers, flow_first, flow_last;
    } cases[] = {
        {"header close over changing text", 47, true, 47, 1, 2, 2},
        {"repeated first line over the same lines", 47, false, 47, 0, 3, 3},
        {"body all but touching", 43, true, 43, 0, 3, 3},
        {"apart on most pages, close on the last", 60, false, 47, 1, 2, 3},
        {"touching on most pages, close over changing text on the last", 43, true, 47, 1, 2, 2},
        {"touching on most pages, close on the last over the same lines", 43, false, 47, 0, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        for (const std::u32string n : {U"1", U"2", U"3"}) {
            const bool last = n == U"3";
            doc.pages.push_back(page_with(
                {{U"Annual Report 2025", 30},
                 {c.varies ? U"Section " + n : U"BlackPoint 0 0 0", last ? c.last_under_y : c.under_y},
                 {U"body text " + n, 300}}));
        }
        extract_running_heads(doc);
        ASSERT_EQ(doc.header.size(), c.headers);
        EXPECT_EQ(doc.pages[0].flow.size(), c.flow_first);
        EXPECT_EQ(doc.pages[2].flow.size(), c.flow_last);
    }
}

// A slide's label repeated over its title is the running head only where
// the slide's text keeps clear of the edge the output sets its header at:
// a title reaching over that edge would be pushed off the rules drawn
// under it. A portrait page's body as close to the top keeps its head; so
// does a slide's foot over text that stays clear of the output's footer.
TEST(ExtractRunningHeads, ASlideLabelOverATitleSetHigh) {
    struct {
        const char* name;
        float width, height;
        float label_y, title_y;  // baselines; a line's box is 10 high
        size_t headers, footers;
    } cases[] = {
        {"slide, title over the header edge", 720, 540, 24, 40, 0, 0},
        {"slide, title under the header edge", 720, 540, 24, 60, 1, 0},
        {"portrait page, body over the header edge", 600, 800, 24, 40, 1, 0},
        {"slide, foot under text clear of the footer edge", 720, 540, 530, 480, 0, 1},
        {"slide, foot under text over the footer edge", 720, 540, 530, 508, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        for (const std::u32string title : {U"Agenda", U"Highlights", U"Outlook"}) {
            const bool foot = c.label_y > c.title_y;
            page_model page = foot ? page_with({{title, 60},
                                                {U"Point on " + title, c.title_y},
                                                {U"Northwind Components", c.label_y}})
                                   : page_with({{U"Northwind Components", c.label_y},
                                                {title, c.title_y},
                                                {U"Point on " + title, 200}});
            page.width = c.width;
            page.height = c.height;
            doc.pages.push_back(page);
        }
        extract_running_heads(doc);
        EXPECT_EQ(doc.header.size(), c.headers);
        EXPECT_EQ(doc.footer.size(), c.footers);
    }
}

// A landscape page among portrait ones keeps their margins: its head
// lies lower than a tenth of its height, and its centred foot stands at
// the middle of its own width; both are the running head and foot.
TEST(ExtractRunningHeads, ALandscapePageAmongPortraitOnes) {
    document_model doc;
    for (int i = 0; i < 3; i++) {
        const bool landscape = i == 1;
        const float width = landscape ? 800 : 600, height = landscape ? 600 : 800;
        page_model page =
            page_with({{U"Annual Report", 66}, {U"body text " + std::u32string(1, U'1' + i), 300}});
        page.width = width;
        page.height = height;
        paragraph foot;
        foot.lines.push_back(make_line(U"Confidential", width / 2 - 30, height - 40));
        foot.box = foot.lines[0].box;
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
        page.paragraphs.push_back(foot);
        doc.pages.push_back(page);
    }
    extract_running_heads(doc);
    ASSERT_EQ(doc.header.size(), 1u);
    ASSERT_EQ(doc.footer.size(), 1u);
    for (const page_model& page : doc.pages) EXPECT_EQ(page.flow.size(), 1u);
}

// A foot that numbers its page ("file:///page.html  3/4", "Page 3") is a
// running foot with the page-number field in the number's place, when it
// stands apart on every page from its first to its last. A number that
// counts no pages, or a foot set close over the body on one page (there it
// would stay in the body beside the footer of the others), leaves the foot
// in the body; so does one the body runs so close to the page's edge that
// the output's footer, set further in, would take its room (a browser
// prints its foot in the page's margin).
TEST(ExtractRunningHeads, FootNumberingItsPage) {
    auto line_para = [](const std::u32string& text, float y) {
        paragraph p;
        p.lines.push_back(make_line(text, 20, y, 8));
        p.box = p.lines[0].box;
        return p;
    };
    struct {
        const char* name;
        bool counts;   // the foot's number is the page's
        int close_on;  // the page (from 1) whose body ends close over the foot, 0 none
        float body_y;  // the body's baseline on the other pages
        size_t footers, flow;
    } cases[] = {
        {"numbered foot", true, 0, 700, 1, 1},
        {"number counts no pages", false, 0, 700, 0, 2},
        {"close over the body on a page", true, 3, 700, 0, 2},
        {"body in the output's footer room", true, 0, 760, 0, 2},
        {"body in the room its last lines need over the output's footer", true, 0, 745, 0, 2},
        {"body a line's white over the output's footer", true, 0, 738, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        const int numbers[] = {7, 3, 9, 5};
        for (int n = 1; n <= 4; n++) {
            page_model page;
            page.width = 600;
            page.height = 800;
            const std::u32string number = c.counts ? std::u32string(1, char32_t(U'0' + n)) + U"/4"
                                                   : std::u32string(1, char32_t(U'0' + numbers[n - 1]));
            std::vector<paragraph> ps = {
                line_para(U"Body text on the page", n == c.close_on ? 778 : c.body_y),
                line_para(U"file:///tmp/page.html\t" + number, 788)};
            for (paragraph& p : ps) {
                page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
                page.paragraphs.push_back(p);
            }
            doc.pages.push_back(page);
        }
        extract_running_heads(doc);
        EXPECT_TRUE(doc.header.empty());
        ASSERT_EQ(doc.footer.size(), c.footers);
        for (const page_model& page : doc.pages) {
            EXPECT_EQ(page.flow.size(), c.flow);
            EXPECT_EQ(page.footer, c.footers > 0);
        }
        if (c.footers == 0) continue;
        const std::u32string foot = doc.footer[0].lines[0].text();
        EXPECT_EQ(foot.substr(foot.size() - 3), (std::u32string{kPageNumberGlyph, U'/', kPageCountGlyph}));
    }
}

// A pleading's pages: line numbers down the margin from the body's top to
// its foot, a double rule beside them, double-spaced text to the last
// numbered line, and its title with "Page N of 3" in the margin under it
// (or over it, as a head). The numbers and the rules stand apart in the
// output and the spaced lines keep their pitch, so the line is the running
// foot (head); a last line standing alone takes the output's own height,
// which the margin has no room for.
TEST(ExtractRunningHeads, APleadingsNumberedFootClearsItsLineNumbers) {
    struct {
        const char* name;
        bool top;
        size_t last_lines;  // lines of the body's last paragraph
        size_t heads;
    } cases[] = {
        {"foot under double-spaced text", false, 2, 1},
        {"head over the numbered lines", true, 2, 1},
        {"foot under a last line alone", false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        for (int n = 1; n <= 3; n++) {
            page_model page;
            page.width = 612;
            page.height = 792;
            for (int k = 0; k < 28; k++) {
                paragraph number;
                number.lines.push_back(make_line(std::u32string(U"0123456789").substr(size_t(k % 10), 1), 84,
                                                 84 + 24.0f * float(k), 12));
                number.box = number.lines[0].box;
                number.line_numbers = true;
                add_to_flow(page, number);
            }
            paragraph head;
            head.lines.push_back(
                make_line(U"COMPLAINT Page " + std::u32string(1, char32_t(U'0' + n)) + U" of 3", 250,
                          c.top ? 50 : 756, 9));
            head.box = head.lines[0].box;
            // The numbers come first in the flow, before a head.
            if (c.top) add_to_flow(page, head);
            drawing rule;
            rule.box = {96, 72, 99, 744};
            page.flow.push_back({flow_kind::drawing, 0, 0});
            page.drawings.push_back(rule);
            paragraph body;
            for (size_t k = c.last_lines; k-- > 0;)
                body.lines.push_back(
                    make_line(U"and the obligations sued upon arose there", 108, 732 - 24.0f * float(k), 12));
            body.box = body.lines.front().box;
            body.box.add(body.lines.back().box);
            body.line_spacing = c.last_lines > 1 ? 24 : 0;
            add_to_flow(page, body);
            if (!c.top) add_to_flow(page, head);
            doc.pages.push_back(page);
        }
        extract_running_heads(doc);
        EXPECT_EQ((c.top ? doc.header : doc.footer).size(), c.heads);
        for (const page_model& page : doc.pages) EXPECT_EQ(c.top ? page.header : page.footer, c.heads > 0);
    }
}

// A page's number at its foot, alone (a folio) or in words ("Page 3"), is
// the running foot with the page-number field where it is the output's own
// page number; one that goes on from an earlier part of a report (19, 20,
// 21) would read 1, 2, 3 in that field, and stays in the body, as does one
// that counts no pages.
TEST(ExtractRunningHeads, AFootsNumberIsTheFieldWhereItIsThePagesNumber) {
    struct {
        const char* name;
        std::u32string words;  // before the number
        int first;             // the first page's number
        int step;              // from page to page
        size_t footers;
    } cases[] = {
        {"alone, counting from one", U"", 1, 1, 1},
        {"alone, going on from an earlier part", U"", 19, 1, 0},
        {"alone, counting no pages", U"", 1, 2, 0},
        {"in words, counting from one", U"Page ", 1, 1, 1},
        {"in words, going on from an earlier part", U"Page ", 19, 1, 0},
    };
    auto number = [](int n) {
        std::u32string s;
        for (char ch : std::to_string(n)) s.push_back(char32_t(ch));
        return s;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        for (int n = 0; n < 3; n++)
            doc.pages.push_back(page_with({{U"Body text on the page", 300},
                                           {U"Its second paragraph", 500},
                                           {c.words + number(c.first + n * c.step), 780}}));
        extract_running_heads(doc);
        ASSERT_EQ(doc.footer.size(), c.footers);
        for (const page_model& page : doc.pages) EXPECT_EQ(page.flow.size(), 3 - c.footers);
        if (c.footers > 0)
            EXPECT_EQ(doc.footer[0].lines[0].text(), c.words + std::u32string(1, kPageNumberGlyph));
    }
}

// A foot that a layout for a shorter page set an inch over the page's edge
// reaches out of the page's bottom tenth with its ascenders: by its middle
// it is in it, and the running foot; one standing higher is none.
TEST(ExtractRunningHeads, AFootInTheBottomTenthByItsMiddle) {
    struct {
        const char* name;
        float y;  // the foot's baseline; the tenth starts at 720
        size_t footers;
    } cases[] = {
        {"middle in the tenth, top out", 727, 1},
        {"middle out too", 720, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        for (const std::u32string number : {U"1", U"2", U"3"})
            doc.pages.push_back(
                page_with({{U"Body text on the page", 300}, {U"Tools 1.0\tPage " + number, c.y}}));
        extract_running_heads(doc);
        EXPECT_EQ(doc.footer.size(), c.footers);
        for (const page_model& page : doc.pages) EXPECT_EQ(page.flow.size(), 2 - c.footers);
    }
}

// A page number set under the first of two columns is read before the
// second column: it is the running foot all the same.
TEST(ExtractRunningHeads, AFootReadBeforeTheNextColumn) {
    document_model doc;
    for (const std::u32string number : {U"1", U"2"})
        doc.pages.push_back(page_with(
            {{U"Left column text", 300}, {U"Page " + number + U" of 2", 780}, {U"Right column", 300}}));
    extract_running_heads(doc);
    ASSERT_EQ(doc.footer.size(), 1u);
    EXPECT_EQ(doc.footer[0].lines[0].text(),
              U"Page " + std::u32string(1, kPageNumberGlyph) + U" of " + std::u32string(1, kPageCountGlyph));
    for (const page_model& page : doc.pages) EXPECT_EQ(page.flow.size(), 2u);
}

// The number a few letters after a running foot's page number is the page
// count's glyph where it is the document's page count; another total (the
// pages of a longer report, of which these are a part) stays text, as
// does a number further on.
TEST(ExtractRunningHeads, AFootsTotalIsThePageCountWhereItCountsThePages) {
    const std::u32string count(1, kPageCountGlyph);
    struct {
        const char* name;
        std::u32string between, total;  // after the page's number
        std::u32string shown;           // what the footer holds there
    } cases[] = {
        {"in words", U" of ", U"3", U" of " + count},
        {"after a slash", U"/", U"3", U"/" + count},
        {"the total of a longer report", U" of ", U"9", U" of 9"},
        {"a number further on", U" - Issue ", U"3", U" - Issue 3"},
        {"the count in more digits", U" of ", U"30", U" of 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        for (const std::u32string number : {U"1", U"2", U"3"})
            doc.pages.push_back(
                page_with({{U"Body text on the page", 300}, {U"Page " + number + c.between + c.total, 780}}));
        extract_running_heads(doc);
        ASSERT_EQ(doc.footer.size(), 1u);
        EXPECT_EQ(doc.footer[0].lines[0].text(), U"Page " + std::u32string(1, kPageNumberGlyph) + c.shown);
    }
}

// A numbered foot (or head) keeps the body clear of where the output sets
// it, but for what goes with it: a thin rule drawn over the foot, under
// the head or beside it on its row is its own. A rule further into the
// body's room, or a bar too thick for a rule, is the body's and keeps the
// line in the body. A page whose last line runs into the foot's own row
// (a table overflowing its page) has no room there to lose.
TEST(ExtractRunningHeads, ANumberedLineTakesItsRuleAlong) {
    struct {
        const char* name;
        bool top;      // a head; else a foot
        rect drawn;    // on every page, empty for none
        float run_in;  // the baseline of a line beside the foot on the second page, 0 none
        size_t heads;
    } cases[] = {
        {"rule over the foot", false, {100, 748, 500, 748.5f}, 0, 1},
        {"rule beside the foot on its row", false, {300, 756, 500, 756.5f}, 0, 1},
        {"rule under the head", true, {100, 45, 500, 45.5f}, 0, 1},
        {"rule in the body's room", false, {100, 739, 500, 739.5f}, 0, 0},
        {"bar over the foot", false, {100, 740, 500, 748}, 0, 0},
        {"last line run into the foot's row", false, {}, 758, 1},
        {"last line in the body's room", false, {}, 740, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        for (const std::u32string n : {U"1", U"2", U"3"}) {
            page_model page =
                page_with({{U"Page " + n + U" of 3", c.top ? 40.0f : 760.0f}, {U"body " + n, 300}});
            if (n == U"2" && c.run_in > 0) {
                paragraph p;
                p.lines.push_back(make_line(U"All figures in dollars", 250, c.run_in));
                p.box = p.lines[0].box;
                add_to_flow(page, p);
            }
            if (!c.drawn.empty()) {
                drawing d;
                d.box = c.drawn;
                page.flow.push_back({flow_kind::drawing, int(page.drawings.size()), 0});
                page.drawings.push_back(d);
            }
            doc.pages.push_back(page);
        }
        extract_running_heads(doc);
        EXPECT_EQ((c.top ? doc.header : doc.footer).size(), c.heads);
        EXPECT_TRUE((c.top ? doc.footer : doc.header).empty());
        for (const page_model& page : doc.pages) EXPECT_EQ(c.top ? page.header : page.footer, c.heads > 0);
    }
}

// A journal names itself on the even pages and its authors on the odd
// ones (the title page shows neither); the footer is on all pages.
// A book's folios at the outside corners: right on its odd pages, left on
// its even ones. Each side gets a foot of its own with the page-number
// field, set where that side's stands; folios that count no pages, or a
// number at one corner that the other pages lack, stay in the body.
TEST(ExtractRunningHeads, FoliosAtTheOutsideCorners) {
    struct case_t {
        const char* name;
        int first;        // the number on the first page
        bool even_folio;  // the even pages carry theirs
        size_t footers;
    };
    const case_t cases[] = {
        {"mirrored folios", 1, true, 2},
        {"counting no pages", 19, true, 0},
        {"odd pages only", 1, false, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        for (int n = 0; n < 4; n++) {
            page_model page = page_with({{U"Body text running down the page", 300}});
            if (n % 2 == 0 || c.even_folio) {
                const std::u32string folio = std::u32string(1, char32_t(U'0' + (c.first + n) % 10));
                paragraph p;
                p.lines.push_back(
                    make_line(c.first + n >= 10 ? U"1" + folio : folio, n % 2 == 0 ? 545 : 50, 770));
                p.box = p.lines[0].box;
                add_to_flow(page, p);
            }
            doc.pages.push_back(page);
        }
        extract_running_heads(doc);
        ASSERT_EQ(doc.footer.size(), c.footers);
        for (const page_model& page : doc.pages)
            EXPECT_EQ(page.flow.size(), c.footers ? 1u : page.paragraphs.size());
        if (!c.footers) continue;
        ASSERT_EQ(doc.footer_pages.size(), 2u);
        for (size_t i = 0; i < 2; i++) {
            const paragraph& foot = doc.footer[i];
            EXPECT_EQ(foot.lines[0].glyphs.front().c, kPageNumberGlyph);
            EXPECT_EQ(doc.footer_pages[i], foot.box.x0 > 300 ? head_pages::odd : head_pages::even);
        }
        EXPECT_NE(doc.footer_pages[0], doc.footer_pages[1]);
    }
}

// Numbered, each side's head carries its page's number at the outer
// corner: as every other page's, it counts the pages of its side.
TEST(ExtractRunningHeads, EvenAndOddPagesCarryTheirOwn) {
    for (const bool numbered : {false, true}) {
        SCOPED_TRACE(numbered ? "numbered" : "plain");
        document_model doc;
        doc.pages.push_back(page_with({{U"A title page", 100}, {U"body", 300}, {U"Press", 780}}));
        for (int i = 2; i <= 6; i++) {
            const std::u32string n(1, char32_t(U'0' + i));
            const std::u32string head = i % 2 == 0
                                            ? (numbered ? n + U" The Journal" : U"The Journal")
                                            : (numbered ? U"Smith and Jones " + n : U"Smith and Jones");
            doc.pages.push_back(page_with({{head, 30}, {U"body", 300}, {U"Press", 780}}));
        }
        extract_running_heads(doc);
        ASSERT_EQ(doc.header.size(), 2u);
        ASSERT_EQ(doc.header_pages.size(), 2u);
        for (size_t i = 0; i < 2; i++) {
            const std::vector<glyph>& g = doc.header[i].lines[0].glyphs;
            const bool journal = ascii(doc.header[i].lines[0].text()).find("Journal") != std::string::npos;
            EXPECT_EQ(doc.header_pages[i], journal ? head_pages::even : head_pages::odd);
            if (numbered) EXPECT_EQ((journal ? g.front() : g.back()).c, kPageNumberGlyph);
        }
        ASSERT_EQ(doc.footer_pages.size(), 1u);
        EXPECT_EQ(doc.footer_pages[0], head_pages::all);
        for (size_t pi = 1; pi < 6; pi++) {
            EXPECT_TRUE(doc.pages[pi].header) << pi;
            EXPECT_EQ(doc.pages[pi].flow.size(), 1u) << pi;
        }
        EXPECT_FALSE(doc.pages[0].header);  // before the first head of a side
    }
}

// A book names itself over its even pages and the chapter over its odd
// ones; each chapter opens on a page of its own, its title set low, without
// a head. The chapters' heads go to the header, each shown from its
// chapter's first page on, that page showing none. A head whose text is no
// heading of the body, or names a chapter that returns after another, or
// one whose heading comes after it, stays in the body.
TEST(ExtractRunningHeads, ChapterTitlesOverTheirChapters) {
    // A line centred on the page, as a book sets its heads and titles.
    auto centred = [](const std::u32string& text, float y) {
        paragraph p;
        p.lines.push_back(make_line(text, 300 - float(text.size()) * 2.5f, y));
        p.box = p.lines[0].box;
        return p;
    };
    struct case_t {
        const char* name;
        std::u32string heads[3];  // over pages 3, 5 and 9
        int heading_pages[3];     // pages (from 1) the chapters' titles stand on
        bool chapters;
    };
    const case_t cases[] = {
        {"chapter titles", {U"THE MOOR", U"A Visitor", U"Snow"}, {1, 4, 7}, true},
        {"a head naming no heading", {U"The Moor", U"A Guest", U"Snow"}, {1, 4, 7}, false},
        {"a chapter that returns", {U"The Moor", U"A Visitor", U"The Moor"}, {1, 4, 7}, false},
        {"a title after its head", {U"The Moor", U"A Visitor", U"Snow"}, {1, 6, 7}, false},
    };
    const std::u32string titles[] = {U"The Moor", U"A Visitor", U"Snow"};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        for (int n = 1; n <= 9; n++) {
            page_model page;
            page.width = 600;
            page.height = 800;
            if (n == 3 || n == 5 || n == 9)
                add_to_flow(page, centred(c.heads[n == 3 ? 0 : n == 5 ? 1 : 2], 30));
            if (n == 2 || n == 6 || n == 8) add_to_flow(page, centred(U"The Book", 30));
            for (int k = 0; k < 3; k++)
                if (c.heading_pages[k] == n) add_to_flow(page, centred(titles[k], 200));
            add_to_flow(page, centred(U"Body text running down the page", 300));
            doc.pages.push_back(page);
        }
        extract_running_heads(doc);
        ASSERT_EQ(doc.header.size(), c.chapters ? 4u : 1u);
        ASSERT_EQ(doc.header_pages.size(), doc.header.size());
        size_t in_body = 0;
        for (const page_model& page : doc.pages) in_body += page.flow.size();
        EXPECT_EQ(in_body, c.chapters ? 12u : 15u);
        if (!c.chapters) {
            EXPECT_TRUE(std::all_of(doc.header_chapter.begin(), doc.header_chapter.end(),
                                    [](int k) { return k < 0; }));
            for (const page_model& page : doc.pages) EXPECT_EQ(page.head_chapter, -1);
            continue;
        }
        ASSERT_EQ(doc.header_chapter.size(), 4u);
        for (size_t i = 0; i < 4; i++) {
            const std::string text = ascii(doc.header[i].lines[0].text());
            EXPECT_EQ(doc.header_pages[i], text == "The Book" ? head_pages::even : head_pages::odd) << text;
            const int chapter = text == "THE MOOR" ? 0 : text == "A Visitor" ? 1 : text == "Snow" ? 2 : -1;
            EXPECT_EQ(doc.header_chapter[i], chapter) << text;
        }
        const int chapter_of[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
        for (size_t pi = 0; pi < 9; pi++) {
            EXPECT_EQ(doc.pages[pi].head_chapter, chapter_of[pi]) << pi;
            EXPECT_EQ(doc.pages[pi].header, pi != 0 && pi != 3 && pi != 6) << pi;
        }
    }
}

}  // namespace

namespace {

// A list's lead-in that ends short and the numbered item set in under it
// are two paragraphs: the item's label opens its own.
TEST(BuildParagraphs, ItemSetInUnderAShortLeadInOpensItsParagraph) {
    rect col = {100, 90, 400, 300};
    std::vector<text_line> lines = {
        make_line(U"Three risks stand out:", 100, 100),
        make_line(U"1. Exchange rates. A weaker currency would", 120, 112),
        make_line(U"2. Supply. Two suppliers warned of delays.", 120, 124),
    };
    std::vector<paragraph> ps = build_paragraphs(lines, col);
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_EQ(ascii(joined_glyphs(ps[0])), "Three risks stand out:");
    EXPECT_EQ(ascii(joined_glyphs(ps[1])), "1. Exchange rates. A weaker currency would");
}

// Pieces of one row set apart (a form's label and its field) are joined by
// a tab and make a paragraph of their own, left-aligned; a contents line's
// leader dots, set close or apart, become one leader tab before its
// number, and the line stands alone too.
TEST(BuildParagraphs, RowsInPiecesAndContentsLinesStandAlone) {
    rect col = {100, 90, 320, 300};
    std::vector<text_line> lines = {
        make_line(U"Name:", 100, 100),
        make_line(U"Date:", 250, 100),
        make_line(U"Introduction . . . . . . . 3", 100, 112),
        make_line(U"Preface.......5", 100, 124),
        make_line(U"Body text that runs on to the column's edge", 100, 136),
        make_line(U"over two lines", 100, 148),
    };
    std::vector<paragraph> ps = build_paragraphs(lines, col);
    ASSERT_EQ(ps.size(), 4u);
    EXPECT_EQ(ascii(joined_glyphs(ps[0])), "Name:\tDate:");
    EXPECT_EQ(ps[0].alignment, align::left);
    std::vector<glyph> contents = joined_glyphs(ps[1]);
    EXPECT_EQ(ascii(contents), "Introduction\t3");
    EXPECT_EQ(contents[12].leader, 1);
    EXPECT_NEAR(contents[12].box.x1, 100 + 27 * 5, 0.01);  // up to the number
    EXPECT_FLOAT_EQ(contents[12].spacing, 0);
    contents = joined_glyphs(ps[2]);
    EXPECT_EQ(ascii(contents), "Preface\t5");
    EXPECT_EQ(contents[7].leader, 1);
    EXPECT_EQ(ascii(joined_glyphs(ps[3])), "Body text that runs on to the column's edge over two lines");

    // A section number set apart from its title is a tab to the title; one
    // a word space away stays a space.
    lines = {make_line(U"2.1 Syntax . . . . . . . 2", 100, 100, 10, 4, 8),
             make_line(U"2.2 Naming . . . . . . . 3", 100, 112)};
    ps = build_paragraphs(lines, col);
    ASSERT_EQ(ps.size(), 2u);
    contents = joined_glyphs(ps[0]);
    ASSERT_EQ(ascii(contents), "2.1\tSyntax\t2");
    EXPECT_EQ(contents[3].leader, 0);
    EXPECT_NEAR(contents[3].box.x1, 100 + 4 * 5 + 8, 0.01);  // where the title starts
    EXPECT_EQ(ascii(joined_glyphs(ps[1])), "2.2 Naming\t3");

    // A few words after a long run of dots are the line's value, each such
    // line its own paragraph; a figure with its decimal point stays whole;
    // a sentence's ellipsis before more words, or a form's blanks, are no
    // leaders.
    lines = {make_line(U"Board review..............12 March", 100, 100),
             make_line(U"Subtotal ............ $1,234.50", 100, 112),
             make_line(U"He paused... and then the committee went on", 100, 124),
             make_line(U"born on ........ in ........ the town", 100, 136)};
    ps = build_paragraphs(lines, col);
    ASSERT_EQ(ps.size(), 3u);
    {
        // Among rows with short values, a few more words after a very long
        // run; alone, such a line is a form's blank in running text.
        const std::vector<text_line> rows = {
            make_line(U"Departure.........................................21:30", 100, 100, 6),
            make_line(U"Check-in..........................60 minutes before departure", 100, 110, 6),
            make_line(U"Boarding...........................from lane 5, terminal C", 100, 120, 6),
            make_line(U"Seats............60 minutes before departure", 100, 130, 6)};
        const std::vector<paragraph> long_values = build_paragraphs(rows, col);
        ASSERT_EQ(long_values.size(), 4u);
        EXPECT_EQ(ascii(joined_glyphs(long_values[1])), "Check-in\t60 minutes before departure");
        EXPECT_EQ(ascii(joined_glyphs(long_values[2])), "Boarding\tfrom lane 5, terminal C");
        // (Not after a shorter run.)
        EXPECT_EQ(ascii(joined_glyphs(long_values[3])), "Seats............60 minutes before departure");
        const std::vector<paragraph> alone = build_paragraphs({rows[1]}, col);
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(ascii(joined_glyphs(alone[0])), ascii(rows[1].glyphs));
    }
    contents = joined_glyphs(ps[0]);
    EXPECT_EQ(ascii(contents), "Board review\t12 March");
    EXPECT_EQ(contents[12].leader, 1);
    EXPECT_EQ(ascii(joined_glyphs(ps[1])), "Subtotal\t$1,234.50");
    // A form's blanks to fill in run on as prose.
    EXPECT_EQ(ascii(joined_glyphs(ps[2])),
              "He paused... and then the committee went on born on ........ in "
              "........ the town");

    // Dots that end a row label with nothing after them lead to its end;
    // an ellipsis ending a sentence stays text.
    lines = {make_line(U"Violent crime .  .  .  .  .  .  .", 100, 100), make_line(U"and so on...", 100, 130)};
    ps = build_paragraphs(lines, col);
    ASSERT_EQ(ps.size(), 2u);
    std::vector<glyph> label = joined_glyphs(ps[0]);
    ASSERT_EQ(ascii(label), "Violent crime\t");
    EXPECT_EQ(label.back().leader, 1);
    EXPECT_NEAR(label.back().box.x1, 100 + 33 * 5, 0.01);  // where the dots ended
    EXPECT_EQ(ascii(joined_glyphs(ps[1])), "and so on...");
    // In a table cell the dots stay the cell's text.
    ps = build_paragraphs(lines, col, true);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ascii(joined_glyphs(ps[0])), "Violent crime .  .  .  .  .  .  .");
}

// A heading's section number set apart from its title ("1.1.1", a tab,
// "Scope"; a schedule's "B.1.2"), or a minute's number ("24/109"), keeps a
// tab to where the title starts. A word space, a list's label, initials, a
// number left open by its slash, a note's raised number, gaps justified
// alike and the first of a paragraph's lines keep their space.
TEST(BuildParagraphs, HeadingNumberSetApartFromItsTitleIsATab) {
    const rect col{100, 90, 400, 300};
    auto widened = [](text_line l, size_t at, float by) {
        for (size_t i = at; i < l.glyphs.size(); i++) l.glyphs[i].box.x0 += by, l.glyphs[i].box.x1 += by;
        l.box.x1 += by;
        return l;
    };
    text_line raised = make_line(U"1 Scope", 100, 100, 10, 2, 4);
    raised.glyphs[0].shift = 1;
    struct {
        const char* name;
        std::vector<text_line> lines;
        const char* first;
    } cases[] = {
        {"section number and title", {make_line(U"1.1.1 Scope", 100, 100, 10, 6, 4)}, "1.1.1\tScope"},
        {"chapter number and title", {make_line(U"2 Introduction", 100, 100, 10, 2, 4)}, "2\tIntroduction"},
        {"a schedule's number and title", {make_line(U"B.1.2 Fees", 100, 100, 10, 6, 4)}, "B.1.2\tFees"},
        {"initials set apart", {make_line(U"U.S. Fees", 100, 100, 10, 5, 4)}, "U.S. Fees"},
        {"a letter and a stop set apart", {make_line(U"A. Smith", 100, 100, 10, 3, 4)}, "A. Smith"},
        {"a word space", {make_line(U"2 Introduction", 100, 100)}, "2 Introduction"},
        {"a minute's number and title",
         {make_line(U"24/109 Finance", 100, 100, 10, 6, 4)},
         "24/109\tFinance"},
        {"a list's label", {make_line(U"1. Scope", 100, 100, 10, 3, 4)}, "1. Scope"},
        {"a number left open by its slash", {make_line(U"24/ Finance", 100, 100, 10, 3, 4)}, "24/ Finance"},
        {"a note's raised number", {raised}, "1 Scope"},
        {"gaps justified alike",
         {widened(make_line(U"3 apples and pears", 100, 100, 10, 2, 4), 9, 4)},
         "3 apples and pears"},
        {"a paragraph's first line",
         {make_line(U"3.1 The supplier shall deliver the goods by the date set out", 100, 100, 10, 4, 4),
          make_line(U"in the order.", 100, 112)},
         "3.1 The supplier shall deliver the goods by the date set out in the order."},
    };
    for (const auto& c : cases) {
        const std::vector<paragraph> ps = build_paragraphs(c.lines, col);
        ASSERT_EQ(ps.size(), 1u) << c.name;
        const std::vector<glyph> g = joined_glyphs(ps[0]);
        EXPECT_EQ(ascii(g), c.first) << c.name;
        const size_t tab = ascii(g).find('\t');
        if (tab != std::string::npos) EXPECT_NEAR(g[tab].box.x1, g[tab + 1].box.x0, 0.01) << c.name;
    }
}

}  // namespace

namespace {

struct drawn_case {
    const char* what;
    std::u32string drawn, read;
};

// Each line drawn left to right, after `step`, reads as given.
void expect_read(void (*step)(text_line&), const std::vector<drawn_case>& cases) {
    for (const drawn_case& c : cases) {
        SCOPED_TRACE(c.what);
        text_line l = make_line(c.drawn, 100, 100);
        step(l);
        EXPECT_EQ(l.text(), c.read);
    }
}

// Presentation forms become their letters; a word listed left to right
// (visual order) is turned round, one listed right to left stays.
TEST(LogicalOrder, FormsToLettersAndVisualRunsTurnedRound) {
    EXPECT_EQ(letters_of(0xFEA3), U"\u062D");        // hah, initial form
    EXPECT_EQ(letters_of(0xFEF2), U"\u064A");        // yeh, final form
    EXPECT_EQ(letters_of(0xFEFB), U"\u0644\u0627");  // lam-alef
    EXPECT_EQ(letters_of(0xFBFF), U"\u06CC");        // farsi yeh, medial
    EXPECT_EQ(letters_of(U'a'), U"a");

    // "habibi" drawn in presentation forms from left to right: yeh, beh,
    // yeh, beh, hah, then a Latin word after it.
    text_line visual = make_line(U"\uFEF2\uFE92\uFEF4\uFE92\uFEA3 ab", 100, 100);
    logical_order(visual);
    EXPECT_EQ(visual.text(), U"\u062D\u0628\u064A\u0628\u064A ab");

    // The same letters listed right to left are logical already.
    text_line logical = make_line(U"\u062D\u0628\u064A", 100, 100);
    std::reverse(logical.glyphs.begin(), logical.glyphs.end());  // boxes now run right to left
    const char32_t first = logical.glyphs[0].c;
    logical.glyphs[0].c = logical.glyphs[2].c;
    logical.glyphs[2].c = first;
    logical_order(logical);
    EXPECT_EQ(logical.text(), U"\u062D\u0628\u064A");

    // Words listed right to left, each one's letters left to right, a
    // stop at the left of the word it ends: each word is turned round,
    // their order stays.
    text_line mixed = make_line(U"\u0628\u062D .\u062F\u064A", 0, 100);
    const float left[] = {110, 115, 105, 90, 95, 100};
    for (size_t k = 0; k < mixed.glyphs.size(); k++) mixed.glyphs[k].box = {left[k], 92, left[k] + 5, 102};
    logical_order(mixed);
    EXPECT_EQ(mixed.text(), U"\u062D\u0628 \u064A\u062F.");

    // A lam-alef glyph the library reads as its two letters, the alef set
    // with no width at the lam's right edge, left of "naam" in visual
    // order: the ligature's letters keep their order ("naam la").
    text_line ligature = make_line(U"\u0644\u0627 \u0645\u0639\u0646", 100, 100);
    const float from[] = {100, 105, 105, 110, 115, 120}, to[] = {105, 105, 110, 115, 120, 125};
    for (size_t k = 0; k < ligature.glyphs.size(); k++) {
        ligature.glyphs[k].box.x0 = from[k];
        ligature.glyphs[k].box.x1 = to[k];
    }
    logical_order(ligature);
    EXPECT_EQ(ligature.text(), U"\u0646\u0639\u0645 \u0644\u0627");

    // On a turned line the order goes along the line: listed in visual
    // order down it (a quarter turn), up it or leftwards (upside down), the
    // word is turned round all the same.
    for (int turn : {90, 180, 270}) {
        SCOPED_TRACE(turn);
        text_line turned = make_line(U"\uFEF2\uFE92\uFEF4\uFE92\uFEA3 ab", 100, 100);
        turned.horizontal = false;
        turned.rotation = int16_t(turn);
        for (glyph& g : turned.glyphs) {
            const float a = g.box.x0 - 100, b = g.box.x1 - 100;
            g.box = turn == 90    ? rect{300, 100 + a, 310, 100 + b}
                    : turn == 180 ? rect{300 - b, 300, 300 - a, 310}
                                  : rect{300, 500 - b, 310, 500 - a};
        }
        logical_order(turned);
        EXPECT_EQ(turned.text(), U"\u062D\u0628\u064A\u0628\u064A ab");
    }
}

// A line of a right-to-left paragraph drawn left to right (a browser's
// visual order) reads in logical order: the words and the numbers and Latin
// words among them turned round, a number's sign kept with it and the
// brackets mirrored. A left-to-right line with a Hebrew word in it keeps its
// words' order.
TEST(LogicalOrder, RightToLeftLineInVisualOrder) {
    expect_read(
        [](text_line& l) { logical_order(l); },
        {
            {"numbers, a Latin word and brackets",
             U".(\u05E9\u05D3\u05D7 API \u05DC\u05DC\u05D5\u05DB) \u05DC\u05E9 3.0 \u05D4\u05E1\u05E8\u05D2",
             U"\u05D2\u05E8\u05E1\u05D4 3.0 \u05E9\u05DC (\u05DB\u05D5\u05DC\u05DC API \u05D7\u05D3\u05E9)."},
            {"a percentage", U"\u05D1 12% \u05DC\u05E9", U"\u05E9\u05DC 12% \u05D1"},
            {"an Arabic percentage", U"\u0628 %15 \u0644\u0639", U"\u0639\u0644 15% \u0628"},
            {"a left-to-right line", U"the word \u05DD\u05D5\u05DC\u05E9 means peace",
             U"the word \u05E9\u05DC\u05D5\u05DD means peace"},
            {"a phone number among Arabic words",
             U"\u0644\u0627\u0644\u062E 5551234-04 \u0645\u0642\u0631\u0644\u0627",
             U"\u0627\u0644\u0631\u0642\u0645 04-5551234 \u062E\u0644\u0627\u0644"},
            {"a date among Arabic words", U"\u064A\u0641 12-05-2024 \u062E\u064A\u0631\u0627\u062A",
             U"\u062A\u0627\u0631\u064A\u062E 2024-05-12 \u0641\u064A"},
            {"Arabic numbers parted by a space and a slash", U"\u0628 1,250.75 15/3 \u0644\u0639",
             U"\u0639\u0644 15/3 1,250.75 \u0628"},
            {"a phone number among Hebrew words", U"\u05D1 04-5551234 \u05DC\u05E9",
             U"\u05E9\u05DC 04-5551234 \u05D1"},
            {"numbers parted by a comma and a space among Hebrew words", U"\u05D1 2025 ,3 \u05DC\u05E9",
             U"\u05E9\u05DC 3, 2025 \u05D1"},
            {"a range parted by a dash among Hebrew words", U"\u05D1 2025\u20132019 \u05DC\u05E9",
             U"\u05E9\u05DC 2019\u20132025 \u05D1"},
            {"a price and a percentage among Hebrew words", U"\u05D1 12% 4.2 \u05DC\u05E9",
             U"\u05E9\u05DC 4.2 12% \u05D1"},
            {"Persian digits", U"\u062F\u062F\u0639 \u06F1\u06F2\u06F3\u06F4 \u0648",
             U"\u0648 \u06F1\u06F2\u06F3\u06F4 \u0639\u062F\u062F"},
            {"Arabic-Indic digits", U"\u0628 \u0661\u0662\u0660 \u0644\u0639",
             U"\u0639\u0644 \u0661\u0662\u0660 \u0628"},
        });

    // A producer that writes each run as read, the runs in the page's order
    // left to right: the runs come in logical order too.
    text_line runs = make_line(U"\u05E2\u05D5\u05DC\u05DD 12 \u05E9\u05DC\u05D5\u05DD", 0, 100);
    const float left[] = {15, 10, 5, 0, 20, 25, 30, 35, 55, 50, 45, 40};
    ASSERT_EQ(runs.glyphs.size(), std::size(left));
    for (size_t k = 0; k < runs.glyphs.size(); k++) runs.glyphs[k].box = {left[k], 92, left[k] + 5, 102};
    logical_order(runs);
    EXPECT_EQ(runs.text(), U"\u05E9\u05DC\u05D5\u05DD 12 \u05E2\u05D5\u05DC\u05DD");
}

// The brackets of a right-to-left line drawn in visual order read as
// written whichever way the producer mapped their glyphs: a browser maps
// the glyph each shows (mirrored), an office suite the character it was
// drawn for (kept). A pair on the line tells; a bracket alone follows what
// the page's other lines tell, and is taken for a shape where none does.
TEST(LogicalOrder, BracketsOfARightToLeftLineAsTheProducerMappedThem) {
    // "of (prices without tax):" as the page shows it, left to right.
    const std::u32string shapes = U":(\u05DE\u05F4\u05E2\u05DE \u05D0\u05DC\u05DC) \u05E9\u05DC";
    const std::u32string written = U":)\u05DE\u05F4\u05E2\u05DE \u05D0\u05DC\u05DC( \u05E9\u05DC";
    const std::u32string read = U"\u05DC\u05E9 (\u05DC\u05DC\u05D0 \u05DE\u05E2\u05F4\u05DE):";
    // A line ending in an opened bracket, "see (", and one closing it, "page 3).".
    const std::u32string open_shape = U") \u05D5\u05D0\u05E8", open_written = U"( \u05D5\u05D0\u05E8";
    const std::u32string open_read = U"\u05E8\u05D0\u05D5 (";
    struct {
        const char* what;
        std::u32string drawn;
        int page;  // what the page's other lines tell
        std::u32string read;
    } cases[] = {
        {"a pair mapped to its shapes", shapes, 0, read},
        {"a pair mapped as written", written, 0, read},
        {"a pair as written on a page of shapes: the line's own tell", written, 1, read},
        {"a pair of shapes on a page mapped as written", shapes, -1, read},
        {"a lone bracket on a page mapped as written", open_written, -1, open_read},
        {"a lone bracket on a page of shapes", open_shape, 1, open_read},
        {"a lone bracket where nothing tells: a shape", open_shape, 0, open_read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        text_line l = make_line(c.drawn, 100, 100);
        logical_order(l, true, c.page);
        EXPECT_EQ(l.text(), c.read);
    }

    // The page's verdict comes from its lines that tell, as most of them
    // say; lines with a bracket alone, or none, tell nothing.
    auto page_of = [](std::initializer_list<std::u32string> drawn) {
        std::vector<text_line> lines;
        float y = 100;
        for (const std::u32string& d : drawn) lines.push_back(make_line(d, 100, y += 12));
        return right_to_left_brackets(lines, true);
    };
    EXPECT_EQ(page_of({written, open_written}), -1);
    EXPECT_EQ(page_of({shapes, open_shape, shapes}), 1);
    EXPECT_EQ(page_of({written, shapes, written}), -1);
    EXPECT_EQ(page_of({open_written, U"\u05E9\u05DC\u05D5\u05DD"}), 0);
    EXPECT_EQ(page_of({U"Acme (Pro)"}), 0);
}

// On a page of right-to-left text a line of mostly Latin letters with a
// right-to-left word at one of its ends is of a right-to-left paragraph
// (a Hebrew table's cell naming an English product): its runs come right
// to left. Elsewhere, or with Latin at both ends, the line stays left to
// right.
TEST(LogicalOrder, MostlyLatinLineOnARightToLeftPage) {
    const std::u32string name = U"\u05E9\u05D3\u05D7 Acme Widget Pro";  // as the page shows it
    struct {
        const char* what;
        std::u32string drawn;
        bool page;
        std::u32string read;
    } cases[] = {
        {"a cell on a right-to-left page", name, true, U"Acme Widget Pro \u05D7\u05D3\u05E9"},
        {"a number in the name", U"\u05E9\u05D3\u05D7 Blender 3000", true,
         U"Blender 3000 \u05D7\u05D3\u05E9"},
        {"the same line on a left-to-right page", name, false, U"\u05D7\u05D3\u05E9 Acme Widget Pro"},
        {"Latin at both ends", U"the word \u05DD\u05D5\u05DC\u05E9 means peace", true,
         U"the word \u05E9\u05DC\u05D5\u05DD means peace"},
        {"no right-to-left letter", U"Acme 3000", true, U"Acme 3000"},
    };
    for (const auto& c : cases) {
        text_line l = make_line(c.drawn, 100, 100);
        logical_order(l, c.page);
        EXPECT_EQ(l.text(), c.read) << c.what;
    }
    const std::vector<text_line> hebrew = {
        make_line(U"\u05E8\u05E9\u05D9\u05DE\u05D4 \u05D0\u05D7\u05EA", 100, 100),
        make_line(U"Acme", 100, 120)};
    EXPECT_TRUE(right_to_left_page(hebrew));
    const std::vector<text_line> latin = {make_line(U"\u05E8\u05E9\u05D9\u05DE\u05D4", 100, 100),
                                          make_line(U"Acme Widget", 100, 120)};
    EXPECT_FALSE(right_to_left_page(latin));
    EXPECT_FALSE(right_to_left_page({}));
}

// A table row a browser lists in visual order cell by cell, the right
// cell first, with no space where the list jumps to the next cell: each
// cell's words read in logical order and keep their spaces, whatever the
// next cell begins with.
TEST(LogicalOrder, RowListedCellByCell) {
    struct cell {
        std::u32string drawn;  // left to right, as the page shows it
        float x;
    };
    struct {
        const char* what;
        std::vector<cell> cells;
        std::u32string read;
    } cases[] = {
        {"two words, then a price whose sign comes first",
         {{U"\u05EA\u05D9\u05E1\u05D9\u05E1\u05D1 \u05D4\u05DC\u05D9\u05D1\u05D7", 300},
          {U"\u20AA 29.90", 100}},
         U"\u05D7\u05D1\u05D9\u05DC\u05D4 \u05D1\u05E1\u05D9\u05E1\u05D9\u05EA29.90 \u20AA"},
        {"two words, then a word and a number",
         {{U"\u0629\u064A\u0633\u0627\u0633\u0623\u0644\u0627 \u0629\u0642\u0627\u0628\u0644\u0627", 300},
          {U"\u0645\u0647\u0631\u062F 80", 100}},
         U"\u0627\u0644\u0628\u0627\u0642\u0629 \u0627\u0644\u0623\u0633\u0627\u0633\u064A\u0629"
         U"80 \u062F\u0631\u0647\u0645"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        text_line row;
        for (const cell& part : c.cells) {
            const text_line l = make_line(part.drawn, part.x, 100);
            row.glyphs.insert(row.glyphs.end(), l.glyphs.begin(), l.glyphs.end());
        }
        logical_order(row);
        EXPECT_EQ(row.text(), c.read);
    }
}

// Thai as a shaper draws it reads as written: private-use positional forms
// become their characters, and sara am split into nikhahit and sara aa
// (the nikhahit set before the tone mark) is one character after the mark,
// and a tone mark drawn before the vowel under its letter comes after it.
// The private codes beside no Thai letter are left alone.
TEST(ThaiLetters, PositionalFormsAndSaraAm) {
    expect_read(thai_letters,
                {
                    {"shifted tone marks", U"\u0E1C\u0E39\uF70B \u0E23\uF70A\u0E27\u0E21",
                     U"\u0E1C\u0E39\u0E49 \u0E23\u0E48\u0E27\u0E21"},
                    {"older maker's codes", U"\u0E1B\uF885\uF89E", U"\u0E1B\u0E34\u0E10"},
                    {"sara am", U"\u0E01\u0E4D\u0E32\u0E25", U"\u0E01\u0E33\u0E25"},
                    {"sara am after a tone mark", U"\u0E01\u0E4D\u0E48\u0E32", U"\u0E01\u0E48\u0E33"},
                    {"nikhahit alone", U"\u0E01\u0E4D", U"\u0E01\u0E4D"},
                    {"tone mark drawn before sara uu", U"\u0E22\u0E48\u0E39", U"\u0E22\u0E39\u0E48"},
                    {"shifted tone mark before sara u", U"\u0E1C\uF70A\u0E38", U"\u0E1C\u0E38\u0E48"},
                    {"tone mark after sara uu", U"\u0E22\u0E39\u0E48", U"\u0E22\u0E39\u0E48"},
                    {"no Thai letter", U"a\uF70Ax", U"a\uF70Ax"},
                });
}

// Indic letters as a shaper draws them read as written: a vowel sign drawn
// left of its consonant or conjunct follows it, a vowel drawn on both sides
// is one character, and a sign the producer's map gave both on its own
// glyph and with its consonant is read once. A line whose signs already
// follow their consonants stays, and so does a line with no such sign.
TEST(IndicLetters, VowelSignsDrawnBeforeTheirConsonant) {
    expect_read(
        indic_letters,
        {
            // Bengali
            {"i before its consonant", U"\u09BF\u09AC\u09AD\u09BE\u0997", U"\u09AC\u09BF\u09AD\u09BE\u0997"},
            {"after another syllable, the line telling", U"\u0995\u09BF\u09AC \u09BF\u09A6",
             U"\u0995\u09AC\u09BF \u09A6\u09BF"},
            {"e and ai", U"\u09C7\u09A6\u09B6 \u09C8\u09A4", U"\u09A6\u09C7\u09B6 \u09A4\u09C8"},
            {"before a conjunct with ya-phala", U"\u09BF\u09AC\u09A6\u09CD\u09AF\u09BE",
             U"\u09AC\u09BF\u09A6\u09CD\u09AF\u09BE"},
            {"before a conjunct", U"\u09BF\u09B6\u09CD\u09AC", U"\u09B6\u09CD\u09AC\u09BF"},
            {"before a nukta letter", U"\u09C7\u09AF\u09BC", U"\u09AF\u09BC\u09C7"},
            {"o in two halves", U"\u09C7\u0995\u09BE\u09A8", U"\u0995\u09CB\u09A8"},
            {"au in two halves", U"\u09C7\u0997\u09D7", U"\u0997\u09CC"},
            {"two halves, candrabindu after", U"\u09C7\u0995\u09BE\u0981", U"\u0995\u09CB\u0981"},
            {"the next syllable's sign after the consonant", U"\u09BF\u09B6\u09BF\u0996",
             U"\u09B6\u09BF\u0996\u09BF"},
            // other scripts whose signs stand alike
            {"Devanagari i", U"\u093F\u0915\u0924\u093E\u092C", U"\u0915\u093F\u0924\u093E\u092C"},
            {"Tamil o in two halves", U"\u0BC6\u0B95\u0BBE", U"\u0B95\u0BCA"},
            {"Malayalam e", U"\u0D46\u0D15", U"\u0D15\u0D46"},
            // left as they are
            {"written order", U"\u0995\u09AC\u09BF \u09A6\u09C7\u09B6",
             U"\u0995\u09AC\u09BF \u09A6\u09C7\u09B6"},
            {"written, one word telling nothing", U"\u0995\u09BF\u099B\u09C1", U"\u0995\u09BF\u099B\u09C1"},
            {"a sign before no consonant", U"\u09BF \u09BF", U"\u09BF \u09BF"},
            {"signs of another script's block", U"\u09BF\u0915", U"\u09BF\u0915"},
            {"Thai vowel written before", U"\u0E40\u0E01", U"\u0E40\u0E01"},
        });

    // A map that gives the consonant's glyph the sign too: the sign's own
    // glyph, drawn before, is read once, and so is the left half of "o".
    const struct {
        const char* what;
        std::u32string drawn, read;
    } carried[] = {
        {"the sign twice", U"\u09BF\u09B6\u09BF\u0995\u09CD\u09B7\u09BE",
         U"\u09B6\u09BF\u0995\u09CD\u09B7\u09BE"},
        {"the whole o on the consonant", U"\u09C7\u0995\u09CB", U"\u0995\u09CB"},
    };
    for (const auto& c : carried) {
        SCOPED_TRACE(c.what);
        text_line l = make_line(c.drawn, 100, 100);
        glyph& rider = l.glyphs[2];  // on the consonant's glyph, where it ends
        rider.box.x0 = rider.box.x1 = l.glyphs[1].box.x1;
        indic_letters(l);
        EXPECT_EQ(l.text(), c.read);
    }
}

// Forms a font shares between Arabic and Persian letters (medial yeh,
// medial heh) read as Arabic on a page of Arabic text, and stay on a page
// that writes a letter only Persian or Urdu writes.
TEST(SharedForms, ReadAsArabicOnlyOnAnArabicPage) {
    struct {
        const char* what;
        std::u32string other;  // another line of the page
        std::u32string expected;
    } cases[] = {
        {"Arabic page", U"\u0629\u0643\u0649", U"\u064A\u0647"},
        {"Persian letter on the page", U"\u0629\u0643\u0649\u067E", U"\u06CC\u06BE"},
        {"too little to tell", U"\u0629", U"\u06CC\u06BE"},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {make_line(U"\uFBFF\uFBAD", 100, 100), make_line(c.other, 100, 120)};
        read_shared_forms_as_arabic(lines);
        logical_order(lines[0]);
        std::u32string got = lines[0].text();
        std::reverse(got.begin(), got.end());  // listed left to right: turned round
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

}  // namespace

namespace {

// A line whose glyphs stand `room` apart after the first `plain` ones.
text_line spaced_line(const std::u32string& text, size_t plain, float room) {
    text_line l = make_line(text, 72, 100, 20);
    float shift = 0;
    for (size_t i = 0; i < l.glyphs.size(); i++) {
        if (i > plain) shift += room;
        l.glyphs[i].box.x0 += shift;
        l.glyphs[i].box.x1 += shift;
    }
    return l;
}

// Letter spacing: a spaced-out heading's words carry their room, with the
// spaces between them and its short words; plain text, kerned pairs and
// short words on their own carry none.
TEST(LetterSpacing, SteadyRoomBetweenLettersIsSpacing) {
    struct row {
        const char* what;
        std::u32string text;
        size_t plain;
        float room;
        std::vector<float> want;  // per glyph
    };
    const row rows[] = {
        {"spaced heading", U"DRAGON BOOK", 0, 3.5f, std::vector<float>(11, 3.5f)},
        {"plain text", U"plain words", 0, 0, std::vector<float>(11, 0)},
        {"too little to see", U"plain words", 0, 0.2f, std::vector<float>(11, 0)},
        {"short words", U"to be", 0, 3, std::vector<float>(5, 0)},
        {"condensed", U"narrow", 0, -1.2f, std::vector<float>(6, -1.2f)},
        // Only the second word is spaced: the space stays plain.
        {"one word spaced", U"plain SPACED", 6, 2, {0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2}},
        // A word too short to show its room takes its neighbour's where
        // its gaps are that room; a lone letter, between two words of it.
        {"a short word among spaced ones", U"HALL OF FAME", 0, 3, std::vector<float>(12, 3)},
        {"a lone letter between spaced ones", U"PLAN B ROUTE", 0, 3, std::vector<float>(12, 3)},
        {"a lone letter beside a short word", U"PLAN B FOR ROUTE", 0, 3, std::vector<float>(16, 3)},
        {"a short word set close beside a spaced one", U"to SPACED", 3, 2, {0, 0, 0, 2, 2, 2, 2, 2, 2}},
        {"a lone letter beside one spaced word", U"a SPACED", 2, 2, {0, 0, 2, 2, 2, 2, 2, 2}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        text_line l = spaced_line(r.text, r.plain, r.room);
        mark_letter_spacing(l);
        ASSERT_EQ(l.glyphs.size(), r.want.size());
        for (size_t i = 0; i < r.want.size(); i++) EXPECT_NEAR(l.glyphs[i].spacing, r.want[i], 0.01f) << i;
    }
    // A kerned pair in a plain word is no spacing: the V tucked under
    // the A's arm, the rest set plain.
    text_line kerned = make_line(U"AVAILABLE", 72, 100, 20);
    kerned.glyphs[1].box.x0 -= 1.5f;
    kerned.glyphs[1].box.x1 -= 1.5f;
    mark_letter_spacing(kerned);
    for (const glyph& g : kerned.glyphs) EXPECT_EQ(g.spacing, 0);
}

// Letters set so wide apart that the text layer put a space between every
// two of them are joined into their words, which carry the room as their
// spacing; the spaces that part words (two, or one wider) stay one, and a
// kerned pair's narrower one goes like the rest. Lone
// letters among words set close, too few of them, spaces of no steady
// width or a formula's signs among them stay as they are.
TEST(LetterSpacing, LettersWithASpaceBetweenEveryTwoAreWordsAgain) {
    struct row {
        const char* what;
        std::u32string text;
        std::vector<float> spaces;  // each space's width, in order
        std::u32string want;
        float spacing;        // the first glyph's
        float pair_room = 0;  // between two letters with no space
    };
    const row rows[] = {
        {"two spaces part words",
         U"A N N U A L  R E P O R T",
         {4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.2f, 4.6f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f},
         U"ANNUAL REPORT",
         4.5f},
        {"one wider space parts words",
         U"F R O M : T H E",
         {2.25f, 2.25f, 2.25f, 2.25f, 4.75f, 2.25f, 2.25f},
         U"FROM: THE",
         2.3f},  // in tenths of a point
        {"lone letters among close words", U"Grades A B C D E", std::vector<float>(5, 4.5f),
         U"Grades A B C D E", 0},
        {"too few", U"A B C", {4.5f, 4.5f}, U"A B C", 0},
        // A formula's terms and signs stand a space apart as lone letters do.
        {"a formula", U"+ 3 = 9", {4.5f, 4.5f, 4.5f}, U"+ 3 = 9", 0},
        {"no steady width", U"A B C D E", {4.5f, 1.0f, 4.5f, 4.5f}, U"A B C D E", 0},
        // A pair of letters the face kerns closer ("LO") narrows its space
        // by up to a tenth of the size; beside a symbol it is no kerning.
        {"a kerned pair's narrower space", U"C L O C K", {4.5f, 3.5f, 4.5f, 4.5f}, U"CLOCK", 4.5f},
        {"a narrower space beside a symbol",
         U"A B \u00B7 D E",
         {4.5f, 3.5f, 4.5f, 4.5f},
         U"A B \u00B7 D E",
         0},
        // A pair kerned closer than the rest, but with room of its own, no
        // space found between: it stands apart as the others do.
        {"a kerned pair with room", U"A N T I PA S T I", std::vector<float>(7, 2.0f), U"ANTIPASTI", 2.0f,
         1.0f},
        {"a pair set close", U"A N T I PA S T I", std::vector<float>(7, 2.0f), U"A N T I PA S T I", 0},
        // Kerned pairs (AV, LO) whose space came out narrower, among words
        // parted by one wider space each.
        {"kerned pairs a little closer",
         U"T R A V E L T H E L O N G",
         {2.0f, 2.0f, 1.4f, 2.0f, 2.0f, 6.8f, 2.0f, 2.0f, 6.8f, 1.4f, 2.0f, 2.0f},
         U"TRAVEL THE LONG",
         2.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        text_line l;
        l.horizontal = true;
        float x = 72;
        size_t space = 0;
        for (size_t k = 0; k < r.text.size(); k++) {
            const char32_t c = r.text[k];
            glyph g;
            g.c = c;
            g.size = 16;
            const float w = c == U' ' ? r.spaces.at(space++) : 10.0f;
            g.box = {x, 88, x + w, 104};
            x += w + (c != U' ' && k + 1 < r.text.size() && r.text[k + 1] != U' ' ? r.pair_room : 0.0f);
            l.glyphs.push_back(g);
        }
        mark_letter_spacing(l);
        std::u32string got;
        for (const glyph& g : l.glyphs) got.push_back(g.c);
        EXPECT_TRUE(got == r.want) << std::string(got.begin(), got.end());
        EXPECT_NEAR(l.glyphs[0].spacing, r.spacing, 0.01f);
    }
}

// Words spaced out about as far as the white the text layer takes for a
// word's (a browser's tracked heading): where one gap comes out a hair
// wider, the text layer put a space inside the word ("LOGISTIC S"). The
// words stay whole at any tracking; a word space the page set only as
// white (no space glyph) stays, spaced out or not, and so does the white
// between a formula's commas and dots.
TEST(LetterSpacing, TrackedWordsStayWholeWhereOneGapIsAHairWider) {
    struct row {
        const char* what;
        float tracking;     // Tc, points at 10 points
        std::string words;  // the TJ array's insides
        std::string want;
        int size = 10;  // points
    };
    const row rows[] = {
        {"tracked near a word's white, one gap wider", 1.45f, "(KESTREL LOGISTI) -10 (CS GROUP)",
         "KESTREL LOGISTICS GROUP"},
        {"tracked near a word's white, several wider", 1.45f, "(KES) -8 (TREL LOGI) -10 (STICS GR) -8 (OUP)",
         "KESTREL LOGISTICS GROUP"},
        {"tracked a little less, one gap wider", 1.3f, "(KESTREL LOGISTI) -25 (CS GROUP)",
         "KESTREL LOGISTICS GROUP"},
        {"tracked past a word's white", 1.5f, "(KESTREL LOGISTICS GROUP)", "KESTREL LOGISTICS GROUP"},
        {"tracked wide", 3.0f, "(KESTREL LOGISTICS GROUP)", "KESTREL LOGISTICS GROUP"},
        {"tracked, words parted by white alone", 1.45f, "(KESTREL) -400 (LOGISTICS) -400 (GROUP)",
         "KESTREL LOGISTICS GROUP"},
        {"plain, words parted by white alone", 0, "(KESTREL) -300 (LOGISTICS) -300 (GROUP)",
         "KESTREL LOGISTICS GROUP"},
        // Not a word: a formula's dots and commas keep the white found.
        {"tracked dots and commas", 1.45f, "(k = 0,) -10 (...,n)", "k = 0, ...,n"},
        // A large heading's kerned gap is wider by more than a small one's.
        {"a large heading tracked, one gap wider", 4.0f, "(TRAT) -18 (TORIA LUCIA)", "TRATTORIA LUCIA", 30},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string ink = "BT /F1 " + std::to_string(r.size) + " Tf " + std::to_string(r.tracking) +
                                " Tc 72 700 Td [" + r.words + "] TJ ET";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_EQ(doc.pages[0].paragraphs.size(), 1u);
        EXPECT_EQ(ascii(joined_glyphs(doc.pages[0].paragraphs[0])), r.want);
    }
}

// The glyphs after glyph z moved back by its width: it takes no advance.
void unadvance(text_line& l, size_t z) {
    const float w = l.glyphs[z].box.width();
    for (size_t k = z + 1; k < l.glyphs.size(); k++) {
        l.glyphs[k].box.x0 -= w;
        l.glyphs[k].box.x1 -= w;
    }
}

// Origins 0, 1, 2 ... that show which glyphs a step kept.
std::vector<float> numbered(size_t n) {
    std::vector<float> out(n);
    std::iota(out.begin(), out.end(), 0.0f);
    return out;
}

// A point of no advance drawn in the room of the space before it stands
// in that room: a bold figure's decimal point, a leader's dots. Points
// with an advance of their own, or after a letter, stay as they are.
TEST(SeatZeroWidthMarks, APointInASpacesRoomTakesItsPlace) {
    struct {
        std::u32string text;
        std::vector<size_t> zero;  // glyphs of no advance, at the next glyph's start
        std::string want;
    } cases[] = {
        {U"467 .9", {4}, "467.9"},
        {U"crime  .  .  .", {7, 10, 13}, "crime . . ."},
        {U"467 .9", {}, "467 .9"},
        {U"a.b", {1}, "a.b"},
    };
    for (const auto& c : cases) {
        text_line l = make_line(c.text, 0, 100);
        for (size_t z : c.zero) {
            // No advance: the glyphs after it move back by its width.
            unadvance(l, z);
            l.glyphs[z].box.x1 = l.glyphs[z].box.x0;
        }
        std::vector<float> origins = numbered(l.glyphs.size());
        seat_zero_width_marks(l.glyphs, origins);
        EXPECT_EQ(ascii(l.glyphs), c.want) << ascii(c.text);
        ASSERT_EQ(origins.size(), l.glyphs.size());
        if (c.want != ascii(c.text))
            for (const glyph& g : l.glyphs) EXPECT_GT(g.box.width(), 0.0f) << ascii(c.text);
    }
}

// A space the next letter starts at the start of took no room on the line
// (a browser's soft hyphen, where the word did not break): it goes. A space
// with room, or one at a line's end, stays.
TEST(DropUnadvancedSpaces, ASpaceOfNoRoomInAWordGoes) {
    struct {
        std::u32string text;
        std::vector<size_t> unadvanced;  // spaces the next glyph starts at
        std::string want;
    } cases[] = {
        {U"rail way", {4}, "railway"},                       // a soft hyphen
        {U"rail way", {}, "rail way"},                       // a space
        {U"rail -", {4}, "rail-"},                           // before the line's hyphen
        {U"two soft hy phens", {3, 11}, "twosoft hyphens"},  // two in a line
        {U"end ", {3}, "end "},                              // at the line's end
    };
    for (const auto& c : cases) {
        text_line l = make_line(c.text, 0, 100);
        for (size_t z : c.unadvanced) unadvance(l, z);  // its box keeps its width
        std::vector<float> origins = numbered(l.glyphs.size());
        drop_unadvanced_spaces(l.glyphs, origins);
        EXPECT_EQ(ascii(l.glyphs), c.want) << ascii(c.text);
        ASSERT_EQ(origins.size(), l.glyphs.size());
    }
    // Beside a right-to-left word such a space parts it from the next.
    text_line rtl = make_line(U"\u05D0\u05D1 ab", 0, 100);
    unadvance(rtl, 2);
    std::vector<float> origins = numbered(rtl.glyphs.size());
    drop_unadvanced_spaces(rtl.glyphs, origins);
    EXPECT_EQ(rtl.text(), U"\u05D0\u05D1 ab");
}

// A Courier line (6 points a letter at 10 points) at x, y, in the page's
// own upward coordinates.
std::string courier_line(const std::string& text, float x, float y) {
    return "BT /F 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

// The same ending at x1.
std::string courier_right(const std::string& text, float x1, float y) {
    return courier_line(text, x1 - 6 * float(text.size()), y);
}

// Reads a one-page letter-size PDF of `content`, its text in Courier as /F;
// with `producer`, the document's information names it.
void read_courier_page(const std::string& content, document_model& doc, const std::string& producer = "") {
    std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<</Font<</F 5 0 R>>>>>>",
        hostile::stream("", content), "<</Type/Font/Subtype/Type1/BaseFont/Courier>>"};
    std::string pdf;
    if (producer.empty())
        pdf = hostile::pdf(objects);
    else {
        objects.push_back("<</Producer(" + producer + ")>>");
        pdf = hostile::pdf(objects);
        const std::string root = "/Root 1 0 R>>";
        pdf.replace(pdf.rfind(root), root.size(), "/Root 1 0 R/Info 6 0 R>>");
    }
    testkit::TempDir tmp("tvcourierpage");
    ASSERT_EQ(read_document(tmp.write("page.pdf", pdf).string(), {}, doc), 0);
}

// A browser engine hyphenates words to fit with U+2010 or a soft hyphen,
// never a hyphen-minus: there a hyphen-minus ending a line is the text's
// own ("open-" over "source" keeps it), where any other producer's may be
// a word hyphenated to fit. Its own marks still join their words.
TEST(JoinedGlyphs, AHyphenMinusEndingABrowsersLineIsTheTextsOwn) {
    const struct {
        const char* producer;
        const char* expected;
    } cases[] = {
        {"WeasyPrint 57.2", "urban gardening, open-source software"},
        {"Skia/PDF m156", "urban gardening, open-source software"},
        {"LibreOffice 7.4", "urban gardening, opensource software"},
        {"", "urban gardening, opensource software"},
    };
    for (const auto& c : cases) {
        document_model doc;
        read_courier_page(
            courier_line("urban gardening, open-", 72, 700) + courier_line("source software", 72, 688), doc,
            c.producer);
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_EQ(doc.pages[0].paragraphs.size(), 1u) << c.producer;
        EXPECT_EQ(ascii(joined_glyphs(doc.pages[0].paragraphs[0])), c.expected) << c.producer;
    }
    paragraph marked = paragraph_of({U"infor\u2010", U"mation, soft\u00AD", U"ware"});
    marked.breaks_marked = true;
    EXPECT_EQ(ascii(joined_glyphs(marked)), "information, software");
}

// The paragraphs of a one-page letter-size PDF of `content`, each as its
// text and alignment, in reading order.
std::vector<std::pair<std::string, align>> read_paragraphs(const std::string& content) {
    document_model doc;
    read_courier_page(content, doc);
    std::vector<std::pair<std::string, align>> out;
    if (doc.pages.size() != 1) return out;
    const page_model& page = doc.pages[0];
    for (const flow_item& f : page.flow)
        if (f.kind == flow_kind::paragraph)
            out.push_back({ascii(joined_glyphs(page.paragraphs[size_t(f.index)])),
                           page.paragraphs[size_t(f.index)].alignment});
    return out;
}

// Short lines set flush right on a page, each the page's own line: a
// page's "Appendix 5" over its "Page 8 of 11" at the top right, over a
// centred title, reads first and keeps its two lines flush right; labels
// stacked at the right beside a heading stay a label a line.
TEST(ReadPage, ShortLinesSetFlushRightStayTheirLinesWhereTheyStand) {
    std::string body;
    for (int i = 0; i < 3; i++)
        body += courier_line(std::string(78, 'x').replace(0, 5, "Body "), 72, 620 - 12 * float(i));
    struct test_case {
        const char* name;
        std::string content;
        std::vector<std::pair<std::string, align>> expected;  // the first paragraphs
        const char* next;                                     // how the one after them starts
    };
    const test_case cases[] = {
        {"a block over a title",
         courier_right("Appendix 5", 540, 736) + courier_right("Page 8 of 11", 540, 724) +
             courier_line("Universal Society", 255, 700) +
             courier_line("Sample Indirect Cost Rate Proposal", 204, 688) +
             courier_line("Simplified Allocation Method", 222, 676) + courier_line("FYE 12/31/04", 270, 664) +
             body,
         {{"Appendix 5", align::right},
          {"Page 8 of 11", align::right},
          {"Universal Society", align::centre},
          {"Sample Indirect Cost Rate Proposal", align::centre}},
         "Simplified"},
        {"labels beside a heading",
         courier_line("Salary in 1994", 72, 700) + courier_right("APRANSAL", 540, 700) +
             courier_right("SALPCT", 540, 688) + courier_right("B2SALARY", 540, 676) +
             courier_right("B3CRSAL", 540, 664) + body,
         {{"Salary in 1994", align::left},
          {"APRANSAL", align::right},
          {"SALPCT", align::right},
          {"B2SALARY", align::right},
          {"B3CRSAL", align::right}},
         "Body"},
    };
    for (const test_case& c : cases) {
        std::vector<std::pair<std::string, align>> got = read_paragraphs(c.content);
        ASSERT_GE(got.size(), c.expected.size() + 1) << c.name;
        for (size_t i = 0; i < c.expected.size(); i++) {
            EXPECT_EQ(got[i].first, c.expected[i].first) << c.name;
            EXPECT_EQ(got[i].second, c.expected[i].second) << c.name << ": " << got[i].first;
        }
        EXPECT_EQ(got[c.expected.size()].first.rfind(c.next, 0), 0u)
            << c.name << ": " << got[c.expected.size()].first;
    }
}

}  // namespace

namespace {

// A justified line that widens a word gap on both sides of its space glyph
// reads with one space there, also where each side widens by about a
// space's width; two space glyphs in a row (a listing's) stay two.
TEST(ReadPage, AWordGapWidenedAroundItsSpaceIsOneSpace) {
    const std::string widened = "BT /F 10 Tf 72 700 Td [(Local) -400 ( ) -400 (councils)] TJ ET\n";
    const std::string by_a_space = "BT /F 10 Tf 72 600 Td [(Public) -600 ( ) -400 (notices)] TJ ET\n";
    const std::string listing = "BT /F 10 Tf 72 500 Td (int  x;) Tj ET\n";
    std::vector<std::pair<std::string, align>> got = read_paragraphs(widened + by_a_space + listing);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, "Local councils");
    EXPECT_EQ(got[1].first, "Public notices");
    EXPECT_EQ(got[2].first, "int  x;");
}

}  // namespace

namespace {

// A rule drawn down the gutter between a page's two columns (a newspaper's
// column rule) parts them as the white does: the left column's text reads
// before the right one's, never line by line across the rule.
TEST(ReadPage, ARuleDownTheGutterPartsTheColumns) {
    std::string content;
    for (int i = 0; i < 12; i++) {
        content += courier_line("left column words " + std::to_string(10 + i), 72, 700 - 12 * float(i));
        content += courier_line("right side " + std::to_string(10 + i), 244, 700 - 12 * float(i));
    }
    for (bool rule : {false, true}) {
        SCOPED_TRACE(rule ? "with the rule" : "white only");
        const std::vector<std::pair<std::string, align>> paras =
            read_paragraphs(content + (rule ? "0.5 w 236 712 m 236 560 l S\n" : ""));
        ASSERT_FALSE(paras.empty());
        std::string text;
        for (const auto& p : paras) text += p.first + "\n";
        EXPECT_EQ(text.find("right"), text.find("right side 10")) << text;
        EXPECT_LT(text.find("left column words 21"), text.find("right side 10")) << text;
    }
}

}  // namespace

namespace {

// Line numbers down the left margin, flush right at x 60, beside lines of
// running text from x 72: a pleading's numbered rows, some left blank, or a
// draft numbered every fifth line, stand apart from the text (each would
// run into its row's line); a list's numbers, with wrapped lines between
// them, and numbers under a line that reaches into their strip stay text,
// unless they count every few lines and the line runs right across. A
// page's last few numbers every fifth line number lines too, beside them.
TEST(ReadPage, LineNumbersDownTheMarginStandApartFromTheText) {
    const std::string text = "Body text of the pleading runs along this numbered row here";
    struct test_case {
        const char* name;
        int first, last, step;  // the numbers, number n on the nth row
        float pitch;            // points between rows
        int text_rows;          // rows of text beside, from the top
        bool list;              // each number's text wraps to an unnumbered row under it
        bool heading;           // a line over them starts in their strip
        size_t taken;           // numbers standing apart
    } cases[] = {
        {"pleading with blank rows", 1, 8, 1, 24, 5, false, false, 8},
        {"every row numbered", 1, 6, 1, 14, 6, false, false, 6},
        {"every fifth line", 5, 25, 5, 12, 25, false, false, 5},
        {"a list's numbers", 1, 6, 1, 28, 0, true, false, 0},
        {"a heading in their strip", 1, 8, 1, 24, 5, false, true, 0},
        {"every fifth line under a heading across", 5, 25, 5, 12, 25, false, true, 5},
        {"too few", 1, 4, 1, 24, 2, false, false, 0},
        {"a short last page's fifth line", 5, 5, 5, 12, 7, false, false, 1},
        {"its last two every fifth line", 5, 10, 5, 12, 11, false, false, 2},
        {"a fifth row's number alone on its row", 5, 5, 5, 12, 3, false, false, 0},
        {"a fifth row's number beside the last line", 5, 5, 5, 12, 5, false, false, 0},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content;
        const float top = 700;
        for (int n = c.first; n <= c.last; n += c.step)
            content += courier_right(std::to_string(n), 60, top - c.pitch * float(n - 1));
        for (int r = 0; r < c.text_rows; r++) content += courier_line(text, 72, top - c.pitch * float(r));
        if (c.list)
            for (int n = c.first; n <= c.last; n++) {
                content += courier_line(text, 72, top - c.pitch * float(n - 1));
                content += courier_line("wrapped on", 72, top - c.pitch * float(n - 1) - 12);
            }
        if (c.heading) content += courier_line("Heading", 40, top + 30);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_courier_page(content, doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        size_t taken = 0;
        bool digits_in_text = false;
        for (const paragraph& p : doc.pages[0].paragraphs) {
            if (p.line_numbers) {
                taken += p.lines.size();
                continue;
            }
            const std::string s = ascii(joined_glyphs(p));
            digits_in_text = digits_in_text || s.find_first_of("0123456789") != std::string::npos;
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(digits_in_text, c.taken == 0);
    }
}

// A patent's numbers every fifth line, centred in the gutter between its
// two columns (one digit or two: no edge of theirs is one), stand apart
// too, also under the running head across both columns: the columns read
// one after the other, no number in their text.
TEST(ReadPage, LineNumbersCentredInTheGutterStandApart) {
    for (const bool head : {false, true}) {
        SCOPED_TRACE(head ? "under a running head" : "alone");
        const std::string left = "Left side text of the first column",
                          right = "Right side text of the other one";
        std::string content;
        const float top = 700, pitch = 12;
        if (head) content += courier_line("EP 3 912 447 A1 running head", 222, top + 40);
        for (int r = 0; r < 25; r++) {
            content += courier_line(left, 72, top - pitch * float(r));
            content += courier_line(right, 324, top - pitch * float(r));
        }
        for (int n = 5; n <= 25; n += 5) {
            const std::string number = std::to_string(n);
            content += courier_line(number, 306 - 3 * float(number.size()), top - pitch * float(n - 1));
        }
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_courier_page(content, doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        size_t taken = 0;
        std::string text;
        for (const flow_item& f : doc.pages[0].flow) {
            if (f.kind != flow_kind::paragraph) continue;
            const paragraph& p = doc.pages[0].paragraphs[size_t(f.index)];
            const std::string s = ascii(joined_glyphs(p));
            if (p.line_numbers)
                taken += p.lines.size();
            else if (s.find("running head") == std::string::npos)
                text += s + "\n";
        }
        EXPECT_EQ(taken, 5u);
        EXPECT_EQ(text.find_first_of("0123456789"), std::string::npos) << text;
        EXPECT_LT(text.rfind("Left side"), text.find("Right side")) << text;
    }
}

}  // namespace

namespace {

// Running words of n characters, ending in a letter.
std::string words(size_t n) {
    std::string s;
    while (s.size() < n) s += "terms and ";
    s.resize(n);
    if (s.back() == ' ') s.back() = 'x';
    return s;
}

// A clause's number hanging before its text ("2.2.1", then white to the
// hang) opens a paragraph of its own, even a line's leading under the last
// line of the clause before when that line ran near the column's edge, and
// under a list's item of one line; a number a sentence wrapped to the
// line's start, a word space after it, goes on with its sentence.
TEST(ReadPage, AClauseNumberHangingBeforeItsTextOpensAClause) {
    // Two lines of a lead paragraph 12 points apart, the second short.
    const std::string lead = courier_line(words(78), 72, 700) + courier_line(words(40), 72, 688);
    struct test_case {
        const char* name;
        std::string content;
        std::vector<std::string> starts;  // how the paragraphs after the lead start
    } cases[] = {
        {"a sub-clause under a clause's last line",
         courier_line("2.2", 72, 670) + courier_line(words(72), 108, 670) +
             courier_line(words(66), 108, 658) + courier_line("2.2.1", 108, 642) +
             courier_line(words(64), 156, 642) + courier_line(words(30), 156, 630),
         {"2.2", "2.2.1"}},
        {"items of one line each",
         courier_line("(a)", 108, 670) + courier_line(words(60), 136, 670) + courier_line("(b)", 108, 655) +
             courier_line(words(60), 136, 655) + courier_line("(c)", 108, 640) +
             courier_line(words(30), 136, 640),
         {"(a)", "(b)", "(c)"}},
        {"a number wrapped to a line's start",
         courier_line(words(78), 72, 670) + courier_line("2.2.1 of this Agreement applies to it.", 72, 658),
         {"terms"}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::pair<std::string, align>> paras = read_paragraphs(lead + c.content);
        ASSERT_EQ(paras.size(), c.starts.size() + 1);
        for (size_t i = 0; i < c.starts.size(); i++)
            EXPECT_EQ(paras[i + 1].first.rfind(c.starts[i], 0), 0u) << paras[i + 1].first;
    }
}

}  // namespace

namespace {

// A clause of two lines whose number ("1.2") hangs before its text, both
// lines out to the column's edge, is set from its left edge with a tab to
// the hang, not flush right as lines that start apart and end together.
TEST(ReadPage, AClauseWithItsNumberHangingIsSetFromTheLeftWithATabToTheHang) {
    std::string row;
    while (row.size() < 72) row += "terms and ";
    row.resize(72);
    row.back() = 'x';
    const std::vector<std::pair<std::string, align>> paras = read_paragraphs(
        courier_line("1.2", 72, 700) + courier_line(row, 108, 700) + courier_line(row, 108, 688));
    ASSERT_EQ(paras.size(), 1u);
    EXPECT_EQ(paras[0].first.rfind("1.2\t", 0), 0u) << paras[0].first;
    EXPECT_NE(paras[0].second, align::right);
}

// A clause of a schedule, its label no plain number ("A.1"), before a tab
// to the hang its lines go on under, those ending together short of the
// column's edge (the measure a wider block above sets): justified, as a
// clause numbered "1.1" is.
TEST(ReadPage, AClauseHungFromATabIsJustifiedWhateverItsLabel) {
    const std::vector<std::string> full(10, "anna");
    const std::vector<std::string> line(8, "nona");
    const std::vector<std::string> last(3, "eeno");
    const std::string lead = helvetica_words(full, 72, 720) + helvetica_words(last, 72, 708);
    for (const char* label : {"1.1", "A.1", "B.12"}) {
        SCOPED_TRACE(label);
        std::string clause = "BT /F1 10 Tf 72 688 Td (" + std::string(label) + ") Tj ET\n";
        for (int i = 0; i < 3; i++) clause += helvetica_words(line, 108, 688 - 12 * float(i));
        clause += helvetica_words(last, 108, 652);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(lead + clause, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::vector<paragraph>& paras = doc.pages[0].paragraphs;
        ASSERT_EQ(paras.size(), 2u);
        EXPECT_EQ(ascii(joined_glyphs(paras[1])).rfind(std::string(label) + "\t", 0), 0u)
            << ascii(joined_glyphs(paras[1]));
        EXPECT_EQ(paras[1].alignment, align::justified);
    }
}

}  // namespace

namespace {

// A listing's lines in a fixed-pitch face, each ended where its author
// ended it, stay lines of their own, even where the next line's first
// word would not have fit after one: a statement or a block ended or
// closed there, a line cut by the page's edge (a browser's code block
// wider than the page), a line with room for the next word before the
// listing's widest line ends. Prose typed in the face, wrapped to its
// measure, stays one paragraph.
TEST(ReadPage, AListingsLinesStayTheirOwnWhereNoMeasureWrappedThem) {
    // Courier's parentheses written into a PDF string.
    auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    };
    auto listing = [&](const std::vector<std::pair<std::string, float>>& lines) {
        std::string content;
        for (size_t i = 0; i < lines.size(); i++)
            content += courier_line(escaped(lines[i].first), lines[i].second, 700 - 12 * float(i));
        return content;
    };
    // Typed prose wrapped to sixty letters, a word that would not fit
    // going on under the line.
    auto wrapped = [](const std::string& text, size_t measure) {
        std::vector<std::string> lines{""};
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            const std::string word = text.substr(at, end - at);
            if (!lines.back().empty() && lines.back().size() + 1 + word.size() > measure) lines.push_back("");
            lines.back() += (lines.back().empty() ? "" : " ") + word;
            at = end + 1;
        }
        return lines;
    };
    const std::string prose =
        "Text typed on a machine runs on to the right margin, and the words that would not have fit "
        "there go on under it; the typist breaks no line before its measure is full, and the next "
        "word never fits after the end of the line it could not join.";
    std::vector<std::pair<std::string, float>> typed;
    for (const std::string& l : wrapped(prose, 60)) typed.push_back({l, 72});
    // Past the page's edge at 612: the page shows the first ninety letters.
    const std::string cut =
        "reason: \"For its public service in publishing in full so many official reports, documents\",";
    const std::string cut_shown = cut.substr(0, 90);
    struct test_case {
        const char* name;
        std::string content;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"statements ended and a block closed",
         listing({{"var renderNotes = _.after(notes.length, render);", 72},
                  {"_.each(notes, function(note) {", 72},
                  {"  note.asyncSave({success: renderNotes});", 72},
                  {"});", 72}}),
         {"var renderNotes = _.after(notes.length, render);", "_.each(notes, function(note) {",
          "note.asyncSave({success: renderNotes});", "});"}},
        {"lines cut by the page's edge",
         listing({{"  " + cut, 72}, {"  " + cut, 72}, {"  conduct of the war.\"}", 72}}),
         {cut_shown.substr(0, 88), cut_shown.substr(0, 88), "conduct of the war.\"}"}},
        {"a comment's lines with room for the next word",
         listing({{"The example of the requirements of OR operator", 72},
                  {"If the family contains \"Courier New\" or \"Courier\",", 72},
                  {"add monospace as the alternative", 72}}),
         {"The example of the requirements of OR operator",
          "If the family contains \"Courier New\" or \"Courier\",", "add monospace as the alternative"}},
        {"prose wrapped to its measure", listing(typed), {prose}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const auto& [text, alignment] : read_paragraphs(c.content)) got.push_back(text);
        EXPECT_EQ(got, c.paragraphs);
    }
}

}  // namespace

// Paragraphs of a column that a word processor or a browser parts by a
// little lead (less than a blank line), by a first-line indent alone, or
// by a reference list's hanging indent that its labels do not match, where
// the line over the next paragraph ends close to the column's edge. Read
// as one paragraph, the later one's first line ran on after the earlier
// one's last.
TEST(BuildParagraphs, ColumnParagraphsPartedByALittleLeadOrAnIndent) {
    const rect col{72, 0, 300, 800};
    struct spec {
        const char* text;
        float x, y;
        float taller = 0;  // points a taller glyph in the line reaches over its letters
    };
    // 44 letters: five points each, the line ends ten points short of the edge.
    const char* full = "lines of running text that reach the column.";
    const char* last = "the end of a paragraph close to its edge ok.";
    struct {
        const char* name;
        std::vector<spec> lines;
        std::vector<size_t> sizes;  // lines per paragraph
    } cases[] = {
        {"three points of lead under a line ending near the edge",
         {{full, 72, 100}, {full, 72, 112}, {last, 72, 124}, {full, 72, 139}, {last, 72, 151}},
         {3, 2}},
        {"a line pushed down by a taller glyph of its own",
         {{full, 72, 100}, {full, 72, 112}, {full, 72, 124}, {full, 72, 139, 3}, {last, 72, 151}},
         {5}},
        {"a word broken at the line's end",
         {{full, 72, 100},
          {full, 72, 112},
          {"a word broken at the end of the line, hyph-", 72, 124},
          {full, 72, 139},
          {last, 72, 151}},
         {5}},
        {"a one-line paragraph indented as the next",
         {{full, 72, 100},
          {"the end.", 72, 112},
          {"A paragraph of one line, set in a little.", 84, 124},
          {"The next one, set in as far, runs on below", 84, 136},
          {full, 72, 148}},
         {2, 1, 2}},
        {"a reference list hanging its lines deeper than its text's first word",
         {{"[1] A reference entry whose text runs on", 72, 100},
          {"to a line set in under it by two ems, on", 88, 112},
          {"[2] The next entry, set out again at the", 72, 124},
          {"edge where the first one started, ends.", 88, 136}},
         {2, 2}},
        {"a quotation whose lines are all set in",
         {{"A quotation whose lines all stand in from", 84, 100},
          {"the column's edge as far as one another and", 84, 112},
          {"end where they end.", 84, 124}},
         {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        for (const spec& s : c.lines) {
            const std::string t = s.text;
            text_line l = proportional(make_line(std::u32string(t.begin(), t.end()), s.x, s.y));
            if (s.taller > 0) {
                l.glyphs[3].box.y0 -= s.taller;
                l.box.y0 -= s.taller;
            }
            lines.push_back(l);
        }
        EXPECT_EQ(line_counts(build_paragraphs(lines, col)), c.sizes);
    }
}

// A browser's print: its running head and foot at the page's edges, 24
// points in, the body 33.75 points in on both sides, and in it a centred
// paragraph wrapped to the body's measure, its first line shorter than the
// next (that line's first word did not fit after it). It stays one
// paragraph, as wide as the body. In the column the head and foot widen,
// that word would have fit: the first line stood apart, and the rest
// wrapped wider than on the page. A first line broken where the next word
// would have fit in the body still stands apart.
TEST(ReadPage, ACentredParagraphWrapsToTheBodyNotToTheRunningHeads) {
    // Helvetica's letters of one width (0.556 em): 6.672 points at 12.
    auto words = [](int n, int first = 5) {
        std::string s;
        for (int k = 0; k < n; k++)
            s += (k ? " " : "") + std::string(size_t(k ? 5 : first), "bonedaughp"[k % 10]);
        return s;
    };
    auto width = [](const std::string& s) {
        float w = 0;
        for (char c : s) w += c == ' ' ? 3.336f : 6.672f;
        return w;
    };
    auto line = [](const std::string& s, float x, float top, int size = 12) {
        return "BT /F1 " + std::to_string(size) + " Tf 1 0 0 1 " + std::to_string(x) + " " +
               std::to_string(792 - top) + " Tm (" + s + ") Tj ET ";
    };
    auto centred = [&](const std::string& s, float top) { return line(s, 306 - width(s) / 2, top); };
    const std::string edges = line("12/19/26, 2:53 PM", 24, 22, 8) + line("file:///doc.html", 24, 775, 8) +
                              line("1/4", 588 - 11.12f, 775, 8);
    const std::string body = line("Questions", 33.75f, 60, 18) + line(words(14), 33.75f, 90) +
                             line(words(14), 33.75f, 103.5f) + line(words(6), 33.75f, 117) +
                             "0.5 g 33.75 660 544.5 1 re f 0 g " + "0.5 g 33.75 585 544.5 1 re f 0 g " +
                             line(words(14), 33.75f, 225) + line(words(3), 33.75f, 238.5f);
    auto intro = [&](int first_words) {
        return centred(words(first_words), 150) + centred(words(13, 10), 163.5f) + centred(words(11), 177) +
               centred(words(1, 20), 190.5f);
    };
    struct test_case {
        const char* name;
        std::string ink;
        std::vector<size_t> lines;  // of each centred paragraph
        float inset;                // each side, from the column's edge
    };
    const test_case cases[] = {
        {"head and foot", edges + body + intro(13), {4}, 9.75f},
        {"no head nor foot", body + intro(13), {4}, 0},
        {"head and foot, the first line broken short", edges + body + intro(12), {1, 3}, 9.75f},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(c.ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        std::vector<paragraph> intros;
        for (const paragraph& p : doc.pages[0].paragraphs)
            if (p.box.y0 > 130 && p.box.y1 < 200) intros.push_back(p);
        EXPECT_EQ(line_counts(intros), c.lines);
        for (const paragraph& p : intros) {
            EXPECT_EQ(p.alignment, align::centre);
            EXPECT_NEAR(p.left_indent, c.inset, 0.5f);
            EXPECT_NEAR(p.right_indent, c.inset, 0.5f);
            EXPECT_EQ(p.first_indent, 0);
        }
    }
}

// Labels under a form's three boxes, on one row, the first left and the
// last right of two centred lines of small print under the middle one:
// the labels read across their row, each under its box, before the print
// (not the first label, the print, then the last).
TEST(OrderReading, LabelsUnderBoxesReadAcrossBeforeTheLinesUnderThem) {
    std::string ink = "0.5 w 36 386 216 37 re 252 386 216 37 re 468 386 108 37 re S ";
    auto text = [&](float x, float y, const char* s) {
        ink += "BT /F1 8 Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(792 - y) + " Tm (" + s +
               ") Tj ET ";
    };
    text(36, 360, "Before redeeming this voucher, please write in the requested information below.");
    text(36, 414.6f, "Please write your name here");
    text(252, 414.6f, "Full Address as listed on your ID");
    text(468, 414.6f, "State listed on your ID");
    text(252, 425.4f, "Thank you for using our shop!");
    text(151.5f, 434.1f, "If you need any assistance, you can reach us at help@example.com or 555-0100");
    text(67.3f, 442.8f,
         "After this expiration date, you may still be able to redeem this voucher for the price "
         "originally paid for it, if the law asks so.");
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string page = page_text(doc.pages[0]);
    size_t at = 0;
    for (const char* piece : {"Please write your name here", "Full Address as listed on your ID",
                              "State listed on your ID", "Thank you"}) {
        const size_t found = page.find(piece);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << page;
        EXPECT_GE(found, at) << piece << "\n" << page;
        at = found;
    }
}

// A first row with a piece wholly left and one wholly right of all that
// stands under it, and one set in from both edges of that between them
// (labels over print centred under the middle one), reads across before
// what stands under it. A paragraph's first line with a note in each
// margin is flush with its lines: the notes keep their columns.
TEST(OrderReading, ARowFlankingWhatStandsUnderItReadsAcross) {
    struct test_case {
        const char* name;
        rect middle;  // the row's middle piece
        std::vector<int> expected;
    };
    const test_case cases[] = {
        {"labels over centred print", {200, 20, 300, 30}, {0, 1, 2, 3, 4, 5}},
        {"notes beside a first line flush left", {150, 20, 350, 30}, {0, 1, 3, 4, 5, 2}},
        {"notes beside an indented first line flush right", {170, 20, 350, 30}, {0, 1, 3, 4, 5, 2}},
    };
    for (const test_case& c : cases) {
        const std::vector<rect> boxes = {{36, 20, 120, 30},  c.middle,           {420, 20, 520, 30},
                                         {150, 34, 350, 44}, {150, 48, 350, 58}, {150, 62, 350, 72}};
        EXPECT_EQ(flat_order(order_reading(boxes)), c.expected) << c.name;
    }
}

// A paragraph's middle line holding a tall bracket that hangs into the
// line under it (big brackets round a formula), the last line starting a
// little further left: the lines share no row for that, so the middle one
// keeps its place before the last and all three stay one paragraph. The
// last line read first and the three came out as paragraphs of their own.
TEST(OrderReading, ATallBracketHangingIntoTheNextLineKeepsItsLineFirst) {
    struct test_case {
        const char* name;
        const char* bracket;  // the middle line's tall sign, its size and how far it is lowered
    };
    const test_case cases[] = {
        {"bracket lowered into the next line", "/F1 16 Tf -8 Ts ([) Tj"},
        {"a taller bracket lowered further", "/F1 20 Tf -10 Ts ([) Tj"},
    };
    for (const test_case& c : cases) {
        const std::string ink =
            std::string("BT /F1 10 Tf 72 700 Td (Here the first line of the paragraph runs on) Tj ET\n") +
            "BT /F1 10 Tf 72 688 Td (then the middle line with a set ) Tj " + c.bracket +
            " 0 Ts /F1 10 Tf ( R ) Tj /F1 16 Tf -8 Ts (]) Tj 0 Ts /F1 10 Tf ( in it) Tj ET\n"
            "BT /F1 10 Tf 71.6 676 Td (And the last line ends it.) Tj ET\n";
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
        ASSERT_EQ(doc.pages.size(), 1u) << c.name;
        std::string text;
        size_t lines = 0;
        for (const flow_item& f : doc.pages[0].flow) {
            if (f.kind != flow_kind::paragraph) continue;
            const paragraph& p = doc.pages[0].paragraphs[size_t(f.index)];
            for (const text_line& l : p.lines) text += ascii(l.text()) + "|";
            text += "\n";
            lines = std::max(lines, p.lines.size());
        }
        const size_t middle = text.find("middle"), last = text.find("last");
        ASSERT_NE(middle, std::string::npos) << c.name << "\n" << text;
        EXPECT_LT(text.find("first"), middle) << c.name << "\n" << text;
        EXPECT_LT(middle, last) << c.name << "\n" << text;
        EXPECT_EQ(lines, 3u) << c.name << "\n" << text;
    }
}

// A till receipt set in a fixed-pitch face: each item on the left, its
// price flush right at the column's edge, whether or not that edge falls
// on the face's grid. Each row stays a line of its own, the white
// between item and price kept as spaces that reach no further than the
// price did (a space more would wrap it in the narrow column). Prose
// justified in the face, its spaces widened a little, stays one paragraph.
TEST(FixedPitchRows, ItemsAndPricesFlushRightStayRows) {
    struct Case {
        const char* what;
        float width;  // of the page
        float edge;   // where the prices end
        bool prose;   // justified prose, not rows
        size_t paragraphs;
    };
    const float left = 12, advance = 4.8f;  // Courier at 8 points
    const Case cases[] = {
        {"prices flush right off the face's grid", 227, 215.4f, false, 5},
        {"prices flush right on the face's grid", 227, left + 40 * advance, false, 5},
        {"prices flush right on a wide page", 595, 560.3f, false, 5},
        {"justified prose", 227, 215.4f, true, 2},
    };
    const std::vector<std::pair<std::string, std::string>> items = {{"SEMI SKIM MILK 2L", "3.45"},
                                                                    {"WHOLEMEAL BREAD", "0.78"},
                                                                    {"BANANAS LOOSE", "16.47"},
                                                                    {"TEA BAGS 80", "6.06"}};
    const std::vector<std::string> prose = {"Goods may be returned within 28 days",
                                            "of purchase with this receipt. Your",
                                            "statutory rights are not affected by"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ink;
        float base = 40;
        auto at = [&](float x, const std::string& s, float spacing = 0) {
            ink += "BT /F1 8 Tf " + std::to_string(spacing) + " Tw " + std::to_string(x) + " " +
                   std::to_string(400 - base) + " Td (" + s + ") Tj ET\n";
        };
        if (c.prose)
            for (const std::string& s : prose) {
                const float spaces = float(std::count(s.begin(), s.end(), ' '));
                at(left, s, (c.edge - left - advance * float(s.size())) / spaces);
                base += 10;
            }
        else
            for (const auto& [item, price] : items) {
                at(left, item);
                at(c.edge - advance * float(price.size()), price);
                base += 10;
            }
        base += 30;
        at(left, "Thank you for shopping with us");
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(ink, std::to_string(c.width) + " 400", doc, "Courier"));
        ASSERT_EQ(doc.pages.size(), 1u);
        const std::vector<paragraph>& paras = doc.pages[0].paragraphs;
        EXPECT_TRUE(doc.pages[0].tables.empty());
        ASSERT_EQ(paras.size(), c.paragraphs);
        if (c.prose) continue;
        for (size_t i = 0; i < items.size(); i++) {
            const std::string text = ascii(joined_glyphs(paras[i]));
            const std::string& item = items[i].first;
            const std::string& price = items[i].second;
            ASSERT_EQ(text.rfind(item, 0), 0u) << text;
            ASSERT_GE(text.size(), item.size() + 3 + price.size()) << text;
            EXPECT_EQ(text.substr(text.size() - price.size()), price) << text;
            EXPECT_EQ(text.find_first_not_of(' ', item.size()), text.size() - price.size()) << text;
            EXPECT_LE(left + advance * float(text.size()), c.edge + 0.5f) << text;
            EXPECT_EQ(paras[i].alignment, align::left) << text;
        }
    }
}

// A box to write in set inline in a sentence ("The unit of mass is [ ].")
// and drawn a little taller than the line: the text after it, set right
// against its stroke, goes on in the box's row rather than dropping to a
// line of its own under it, and the box goes in after that row's
// paragraph, not after the paragraphs below it.
TEST(ReadPage, TextAfterAnInlineBoxStaysOnItsRow) {
    struct test_case {
        const char* name;
        std::string after;  // the text after the box
        float x;            // where it starts; the box's drawn edge is at 252
        std::string row;    // the row's paragraph
    } cases[] = {
        {"a full stop against the box", ".", 252, "The unit of mass is\t."},
        {"words going on against the box", ", measured in kg.", 252,
         "The unit of mass is\t, measured in kg."},
        {"a full stop a little way after it", ".", 256, "The unit of mass is\t."},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box stands 3 points over the letters and 5 under the baseline.
        const std::string content = courier_line("Fill in each box.", 72, 740) +
                                    courier_line("The unit of mass is", 72, 700) +
                                    "1.2 w 192 695 60 18 re S\n" + courier_line(c.after, c.x, 700) +
                                    courier_line("The end.", 72, 660);
        document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_courier_page(content, doc));
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        std::vector<std::string> got;
        for (const flow_item& f : page.flow)
            got.push_back(f.kind == flow_kind::paragraph
                              ? ascii(joined_glyphs(page.paragraphs[size_t(f.index)]))
                          : f.kind == flow_kind::drawing ? "[box]"
                                                         : "?");
        EXPECT_EQ(got, (std::vector<std::string>{"Fill in each box.", c.row, "[box]", "The end."}));
    }
}

namespace {

// A paragraph running on from the foot of the left column to the head of
// the right one is one paragraph, and it ends there: the paragraphs under
// it in the right column, each opening in lower case, stay their own. An
// entry whose lines hang in under its first goes on only at that hang: a
// line at the next column's edge opens an entry of its own.
TEST(ReadPage, AParagraphRunOnIntoTheNextColumnEndsThere) {
    struct test_case {
        const char* name;
        std::string left;   // lines from x 72, the last one filling the column
        float next_x;       // where the right column's first line starts
        size_t paragraphs;  // read in all
    };
    // Two entries a little lead apart, each hanging ten points in under its
    // first line, the last one's last line filling the column.
    const char* entry_lines[] = {
        "harem n. the women of a polygamous man", "household and the separate part of",
        "the house in which they live",           "harebell n. a plant that has pale blue",
        "bell-shaped flowers that grow",          "everywhere on heaths and downs now"};
    std::string entries;
    for (int i = 0; i < 6; i++)
        entries += courier_line(entry_lines[i], i % 3 == 0 ? 72 : 82, 700 - 12 * float(i) - 6 * float(i / 3));
    std::string prose;
    for (int i = 0; i < 6; i++) prose += courier_line(words(38), 72, 700 - 12 * float(i));
    const test_case cases[] = {
        {"prose running on, then two paragraphs in lower case", prose, 320, 3},
        {"an entry, then the next one at the column's edge", entries, 320, 5},
        {"an entry going on at its hang", entries, 330, 4},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Its first part a line under the last left one, ending short, then
        // two paragraphs a little lead under it.
        std::string right = courier_line("and stay there in flower until late", c.next_x, 700);
        for (int p = 0; p < 2; p++)
            right += courier_line(words(38), 320, 682 - 30 * float(p)) +
                     courier_line(words(20), 320, 670 - 30 * float(p));
        const std::vector<std::pair<std::string, align>> paras = read_paragraphs(c.left + right);
        std::string text;
        for (const auto& p : paras) text += p.first + "\n";
        EXPECT_EQ(paras.size(), c.paragraphs) << text;
    }
}

// A justified paragraph whose first part is one full line at the foot of
// the left column, the rest at the head of the right one, stays justified
// joined: its one line showed no alignment and the whole came out ragged.
TEST(ReadPage, AJustifiedParagraphRunOnFromOneLineStaysJustified) {
    // Justified to 228 points from x: word spaces widened to fill it.
    auto even_line = [](const std::string& text, float x, float y) {
        const float spaces = float(std::count(text.begin(), text.end(), ' '));
        return "BT /F 10 Tf " + std::to_string((228 - 6 * float(text.size())) / spaces) + " Tw " +
               std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
    };
    std::string content;
    for (int i = 0; i < 2; i++) content += even_line(words(34), 72, 700 - 12 * float(i));
    content += courier_line(words(20), 72, 676);
    content += even_line("Tell your doctor if you are taking any", 72, 652);
    content += even_line("terms and other medicines, in particular", 320, 700);
    content += even_line("terms and lithium or methotrexate terms", 320, 688);
    content += courier_line("terms and steroids.", 320, 676);
    const std::vector<std::pair<std::string, align>> paras = read_paragraphs(content);
    ASSERT_EQ(paras.size(), 2u);
    EXPECT_EQ(paras[1].first.substr(0, 12), "Tell your do");
    EXPECT_EQ(paras[1].second, align::justified) << paras[1].first;
}

}  // namespace

namespace {

// A dictionary's column: each entry opens at the column's edge with its
// headword in a face of its own (font 1 here), its other lines hung ten
// points in. A line back out from an entry's hang opens the next entry,
// and so does a line at the edge that opens with a headword, however far
// the line over it ran; in one face throughout, the entries of one line
// each run on as one text, and a word in the heads' face running on from
// the line over it opens no entry.
TEST(BuildParagraphs, EntriesOpenAtTheirHeadwordsAndHangTheirLinesIn) {
    auto entry_line = [](const std::u32string& head, const std::u32string& rest, float x, float y,
                         bool faced) {
        text_line l = make_line(head + U" " + rest, x, y);
        for (size_t i = 0; i < head.size() && faced; i++) l.glyphs[i].font = 1;
        return l;
    };
    struct test_case {
        const char* name;
        bool faced;                       // headwords in a face of their own
        bool heads_run_on;                // the fourth line ends in the heads' face
        std::vector<size_t> line_counts;  // of the paragraphs read
    } cases[] = {
        {"headwords in their own face", true, false, {2, 1, 1, 2, 1}},
        {"one face throughout", false, false, {2, 3, 1, 1}},
        {"a headword's face running on", true, true, {2, 1, 2, 1, 1}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        text_line fourth =
            entry_line(U"harem", U"n. the women of a household and the rooms they use", 0, 136, c.faced);
        if (c.heads_run_on) fourth.glyphs.back().font = 1;
        const std::vector<text_line> lines = {
            entry_line(U"hare", U"n. a fast-running long-eared mammal with long hind", 0, 100, c.faced),
            make_line(U"legs and ears, resembling a large rabbit in its ways", 10, 112),
            entry_line(U"harebell", U"n. a plant with pale blue bell-shaped flowers", 0, 124, c.faced),
            fourth,
            entry_line(U"harm", U"n. injury; damage; hurt done to a person or a thing", 0, 148, c.faced),
            make_line(U"or to the good name of someone, or of anything", 10, 160),
            entry_line(U"harp", U"n. a musical instrument with strings plucked", 0, 172, c.faced),
        };
        EXPECT_EQ(line_counts(build_paragraphs(lines, rect{0, 80, 300, 400})), c.line_counts);
    }
}

}  // namespace

namespace {

// Words marked with a highlight (a reviewer's comment anchor, a marker pen)
// stay in their paragraph wherever they stand on the line: a mark opening
// a line, read where its top comes, cut the paragraph there.
TEST(ReadPage, AHighlightOpeningALineLeavesItsParagraphWhole) {
    struct test_case {
        const char* name;
        int line;  // the line whose first words are marked
    } cases[] = {
        {"a middle line", 1},
        {"the last line", 3},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content;
        for (int i = 0; i < 4; i++) {
            const float y = 700 - 13 * float(i);
            if (i == c.line) content += "1 0.9 0.8 rg 72 " + std::to_string(y - 3) + " 90 13 re f 0 g\n";
            content += courier_line(i == 3 ? words(30) : words(72), 72, y);
        }
        content += courier_line("Next heading", 72, 630);
        const std::vector<std::pair<std::string, align>> paras = read_paragraphs(content);
        std::string text;
        for (const auto& p : paras) text += p.first + "\n";
        EXPECT_EQ(paras.size(), 2u) << text;
    }
}

}  // namespace

// A poster's title banner on its ground across the page: a logo at each
// end, the title and authors centred between them, all clear of the
// gutters of the three columns under it. Cut at the ground's edges, the
// banner reads first and whole; uncut, each logo would head the column
// under it and the title the middle one. A cut a box reaches over parts
// nothing.
TEST(OrderReading, ABannerCutAcrossThePageReadsBeforeTheColumnsUnderIt) {
    std::vector<rect> boxes = {
        {40, 30, 110, 60},   // 0 left logo's name
        {230, 20, 370, 50},  // 1 title
        {250, 60, 350, 70},  // 2 authors
        {490, 30, 560, 60},  // 3 right logo's name
    };
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < 6; i++) {
            const float x = 40 + 180 * float(c), y = 90 + 14 * float(i);
            boxes.push_back({x, y, x + 160, y + 10});
        }
    const std::vector<int> order = flat_order(order_reading(boxes, 4.0f, false, {}, {}, {10, 80}));
    ASSERT_EQ(order.size(), boxes.size());
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4), (std::vector<int>{0, 1, 3, 2}));
    for (int k = 4; k < int(boxes.size()); k++) EXPECT_EQ(order[size_t(k)], k);
    EXPECT_NE(flat_order(order_reading(boxes)), order);
    // (A column's line reaching up over the cut: the banner is no band.)
    boxes[4].y0 = 70;
    EXPECT_EQ(flat_order(order_reading(boxes, 4.0f, false, {}, {}, {10, 80})),
              flat_order(order_reading(boxes)));
}

// An infographic's key figures in large type, each centred on a coloured
// block of its own, closer than a tab's white: the first ends at its
// block's edge (the row parts there at a tab) where the two stand on two
// blocks, and not where one ground holds both or none.
TEST(MarkTilesRight, FiguresOnBlocksOfTheirOwnEndAtTheirBlock) {
    struct tcase {
        const char* name;
        std::vector<rect> tiles;
        float right;
    };
    const tcase cases[] = {
        {"two blocks", {{40, 50, 230, 150}, {235, 50, 425, 150}}, 230},
        {"one ground", {{40, 50, 425, 150}}, 1e30f},
        {"no ground", {}, 1e30f},
    };
    for (const tcase& c : cases) {
        std::vector<text_line> lines = {make_line(U"128 l", 60, 110, 40), make_line(U"62 %", 250, 110, 40)};
        mark_tiles_right(lines, c.tiles);
        EXPECT_EQ(lines[0].rule_right, c.right) << c.name;
        EXPECT_EQ(lines[1].rule_right, 1e30f) << c.name;
    }
}
