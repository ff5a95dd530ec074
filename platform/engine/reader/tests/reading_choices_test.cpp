// The reading choices of the options' kind word, each turned off alone,
// change what the delivered document holds, and only that: tables,
// graphics, annotations, page breaks, document properties, damaged pages,
// and each page as one picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "builder/cofif_builder.h"
#include "engine/records.h"
#include "hostile_pdf.h"
#include "mac/mac.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Two pages of 300 x 300 points with a title. Page 1: a ruled table of two
// by two cells, an inline picture, a comment and a link; page 2: a line
// of text. With `bomb`, a third page whose picture needs more memory than
// a document may take.
std::string sample_pdf(bool bomb) {
    auto text = [](int x, int y, const char* s) {
        return "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
    };
    std::string first =
        "0.5 w 20 200 m 220 200 l 20 230 m 220 230 l 20 260 m 220 260 l "
        "20 200 m 20 260 l 120 200 m 120 260 l 220 200 m 220 260 l S\n" +
        text(25, 240, "North") + text(125, 240, "South") + text(25, 210, "1200") + text(125, 210, "3400") +
        text(20, 170, "Body text under the table") +
        "q 60 0 0 40 20 100 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID \xff\x10\x10\x10\xff\x10\x10\x10\xff\xff"
        "\xff\x10 EI Q\n";
    const std::string page = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Resources<</Font<</F1 6 0 R>>";
    std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        std::string("<</Type/Pages/Kids[3 0 R 4 0 R") + (bomb ? " 10 0 R" : "") + "]/Count " +
            (bomb ? "3" : "2") + ">>",
        page + ">>/Contents 7 0 R/Annots[8 0 R 9 0 R]>>",
        page + ">>/Contents 5 0 R>>",
        hostile::stream("", text(20, 250, "Second page words")),
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
        hostile::stream("", first),
        "<</Type/Annot/Subtype/Text/Rect[250 250 270 270]/Contents(A remark)/T(Ann Author)>>",
        "<</Type/Annot/Subtype/Link/Rect[18 166 150 180]/Border[0 0 "
        "0]/A<</S/URI/URI(https://example.org/)>>>>",
    };
    if (bomb) {
        // Five million characters: more than the reader's arrays may take
        // under a limit of 100 MB.
        const std::string op = "BT /F1 1 Tf 10 10 Td (" + std::string(100, 'a') + ") Tj ET\n";
        std::string chunk;
        for (int i = 0; i < 10000; i++) chunk += op;
        objects.push_back(page + ">>/Contents 11 0 R>>");
        objects.push_back(hostile::stream("/Filter[/FlateDecode/FlateDecode]",
                                          hostile::deflate(hostile::deflate_repeated(chunk, 5))));
        objects.push_back("<<>>");
    }
    objects.push_back("<</Title(Quarterly figures)/Author(Ann Author)>>");
    std::string pdf = hostile::pdf(objects);
    const std::string root = "/Root 1 0 R>>";
    pdf.replace(pdf.rfind(root), root.size(),
                "/Root 1 0 R/Info " + std::to_string(objects.size()) + " 0 R>>");
    return pdf;
}

struct delivered {
    long code = -1;
    std::string dump;
};

delivered read(const std::filesystem::path& file, uint32_t kind, uint32_t word104 = 0) {
    delivered d;
    FSRef ref;
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
    conversion_options options{};
    options.kind = kind;
    options.word104 = word104;
    nuvik_iorec_block rec{};
    rec.file_ref = &ref;
    rec.options = &options;
    d.code = reader_read(&rec, nullptr);
    if (d.code == 0) d.dump = cofif_dump_document(static_cast<char**>(rec.document));
    cofif_dispose_document(static_cast<char**>(rec.document));
    if (options.slots[conversion_slot::kSkippedPages])
        DisposePtr(static_cast<Ptr>(options.slots[conversion_slot::kSkippedPages]));
    return d;
}

TEST(ReadingChoices, EachChoiceTurnedOffChangesOnlyWhatItNames) {
    using namespace conversion_kind;
    const testkit::TempDir dir("choices");
    const auto file = dir.write("sample.pdf", sample_pdf(false));
    const uint32_t all = kWordProcessing | kFlowing | kDefaultReading;
    const delivered full = read(file, all);
    ASSERT_EQ(full.code, 0);
    // What each part looks like in the dump.
    const std::string cell = ": type 7 ", picture = ": type 29 ", comment = " kind 0\n", link = " kind 13\n",
                      title = "summary title: \"Quarterly figures\"", two_pages = "document: pages 2";
    ASSERT_EQ(count(full.dump, cell), 4u) << full.dump;
    ASSERT_EQ(count(full.dump, picture), 1u) << full.dump;
    ASSERT_GE(count(full.dump, comment), 1u) << full.dump;
    ASSERT_GE(count(full.dump, link), 1u) << full.dump;
    ASSERT_NE(full.dump.find(title), std::string::npos) << full.dump;
    ASSERT_NE(full.dump.find(two_pages), std::string::npos) << full.dump;

    const struct {
        uint32_t off;
        const char* gone;
    } cases[] = {
        {kTables, ": type 7 "},
        {kGraphics, ": type 29 "},
        {kAnnotations, " kind 0\n"},
        {kPageBreaks, "document: pages 2"},
        {kProperties, "summary title: \"Quarterly figures\""},
    };
    for (const auto& c : cases) {
        const delivered d = read(file, all & ~c.off);
        ASSERT_EQ(d.code, 0) << std::hex << c.off;
        EXPECT_EQ(d.dump.find(c.gone), std::string::npos) << std::hex << c.off << "\n" << d.dump;
        // The rest is still there, the text in full.
        for (const std::string& kept : {cell, picture, comment, link, title, two_pages})
            if (kept != c.gone)
                EXPECT_NE(d.dump.find(kept), std::string::npos) << std::hex << c.off << " " << kept;
        for (const char* words : {"North", "3400", "Body text under", "Second page words"})
            EXPECT_NE(d.dump.find(words), std::string::npos) << std::hex << c.off << " " << words;
    }
    // Pictures asked for alone come without the graphics choice.
    const delivered alone = read(file, (all & ~kGraphics) | kExtractImages);
    ASSERT_EQ(alone.code, 0);
    EXPECT_EQ(count(alone.dump, picture), 1u) << alone.dump;

    // Without page breaks both pages' text is one page's.
    const delivered flowing = read(file, all & ~kPageBreaks);
    EXPECT_NE(flowing.dump.find("document: pages 1"), std::string::npos);

    // Each page as one picture of the page (a little smaller, so that its
    // line stays within the page), and nothing else.
    const delivered pictures = read(file, (all & ~kFlowing) | kPageToImage);
    ASSERT_EQ(pictures.code, 0);
    EXPECT_EQ(count(pictures.dump, ": type 29 "), 2u) << pictures.dump;
    EXPECT_EQ(count(pictures.dump, "size 292x292 at 0,0"), 2u) << pictures.dump;
    EXPECT_EQ(pictures.dump.find("North"), std::string::npos);
    EXPECT_EQ(pictures.dump.find(" kind "), std::string::npos);
}

TEST(ReadingChoices, ADamagedPageIsSkippedOnlyWhenAskedTo) {
    using namespace conversion_kind;
    const testkit::TempDir dir("choices");
    const auto file = dir.write("bomb.pdf", sample_pdf(true));
    setenv("TV_READER_MEMORY_MB", "100", 1);
    const uint32_t all = kWordProcessing | kFlowing | kDefaultReading;
    const delivered skipping = read(file, all);
    ASSERT_EQ(skipping.code, 0);
    EXPECT_NE(skipping.dump.find("document: pages 2"), std::string::npos) << skipping.dump;
    EXPECT_EQ(read(file, all & ~kSkipPages).code, reader_err::kMemoryLimit);
    unsetenv("TV_READER_MEMORY_MB");
}

}  // namespace

// Retain layout: the text stands in text boxes; a spreadsheet's reading
// that asks for tables keeps the table a table with its cells, others set
// each cell's text in a box of its own.
TEST(ReadingChoices, RetainLayoutKeepsTablesOnlyWhenAskedFor) {
    using namespace conversion_kind;
    const testkit::TempDir dir("retain");
    const auto file = dir.write("sample.pdf", sample_pdf(false));
    const uint32_t sheet = kSpreadsheet | kDefaultReading | kRetainLayout;
    const struct {
        uint32_t kind;
        size_t cells, boxes;  // table cells; text boxes holding the table's words
    } cases[] = {
        {sheet, 4, 0}, {sheet & ~kTables, 0, 4}, {kWordProcessing | kDefaultReading | kRetainLayout, 0, 4}};
    for (const auto& c : cases) {
        const delivered d = read(file, c.kind);
        ASSERT_EQ(d.code, 0) << std::hex << c.kind;
        EXPECT_EQ(count(d.dump, ": type 7 "), c.cells) << std::hex << c.kind << "\n" << d.dump;
        size_t boxed = 0;
        for (const char* words : {"North", "South", "1200", "3400"}) {
            EXPECT_EQ(count(d.dump, words), 1u) << std::hex << c.kind << " " << words;
            const size_t at = d.dump.find(words), area = d.dump.rfind(" section", at);
            if (area != std::string::npos &&
                d.dump.compare(d.dump.rfind(": type ", area), 9, ": type 9 ") == 0)
                boxed++;
        }
        EXPECT_EQ(boxed, c.boxes) << std::hex << c.kind << "\n" << d.dump;
        // The rest of the page is placed in boxes either way.
        EXPECT_GE(count(d.dump, ": type 9 section"), 2u) << std::hex << c.kind;
    }
}

namespace {

// A 300-point page set in Helvetica with the given content.
std::string helvetica_page(const std::string& content) {
    return hostile::pdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>",
        hostile::stream("", content),
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
    });
}

// A page of body text above and below a figure (a frame and a curve)
// whose axis label stands inside it.
std::string figure_pdf() {
    auto text = [](int x, int y, const char* s) {
        return "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
    };
    const std::string content =
        text(20, 280, "Body text over the figure") +
        "1 w 20 100 m 280 100 l 280 260 l 20 260 l h S 40 120 m 100 200 l 260 240 l S\n" +
        text(30, 230, "Axis") + text(20, 60, "Body text under the figure");
    return helvetica_page(content);
}

}  // namespace

// Flowing, the label inside the figure stands in a text box of its own;
// with the static form (the writers that keep all text in the flow) it
// flows with the rest, as it does when the graphics are not read.
// ...or the writer takes text boxes all the same (option word 104 bit
// 0x40, which the option rework sets for the rich-text writer): it had
// margin notes in the flow, each splitting its paragraph.
TEST(ReadingChoices, SetApartTextInBoxesUnlessTheStaticFormIsAsked) {
    using namespace conversion_kind;
    const testkit::TempDir dir("apart");
    const auto file = dir.write("figure.pdf", figure_pdf());
    const uint32_t all = kWordProcessing | kFlowing | kDefaultReading;
    constexpr uint32_t kTakesTextBoxes = 0x40;
    const struct {
        uint32_t kind, word104;
        bool boxes;
    } cases[] = {{all, 0, true},
                 {all | kStaticForm, 0, false},
                 {all | kStaticForm, kTakesTextBoxes, true},
                 {all & ~kGraphics, 0, false}};
    for (const auto& [kind, word104, boxed] : cases) {
        const delivered d = read(file, kind, word104);
        ASSERT_EQ(d.code, 0) << std::hex << kind;
        const size_t boxes = boxed ? 1 : 0;
        EXPECT_EQ(count(d.dump, ": type 9 section"), boxes) << std::hex << kind << "\n" << d.dump;
        EXPECT_EQ(count(d.dump, "kind 17 text box"), boxes) << std::hex << kind << "\n" << d.dump;
        EXPECT_EQ(count(d.dump, "Axis"), 1u) << std::hex << kind << "\n" << d.dump;
        for (const char* words : {"Body text over", "Body text under"})
            EXPECT_EQ(count(d.dump, words), 1u) << std::hex << kind << " " << words;
    }
}

// A page whose six lines are numbered down the margin.
std::string numbered_pdf() {
    std::string content;
    for (int i = 1; i <= 6; i++) {
        const std::string y = std::to_string(280 - 20 * i);
        content += "BT /F1 10 Tf 20 " + y + " Td (" + std::to_string(i) + ") Tj ET\n";
        content += "BT /F1 10 Tf 60 " + y + " Td (Numbered line of text) Tj ET\n";
    }
    return helvetica_page(content);
}

// The line numbers stand in a box at their place for the writers that keep
// the rest set apart in the flow too (the Word binary one), but not for a
// web page, whose boxes stand where they are anchored.
TEST(ReadingChoices, LineNumbersInABoxUnlessOnAWebPage) {
    using namespace conversion_kind;
    const testkit::TempDir dir("numbers");
    const auto file = dir.write("numbered.pdf", numbered_pdf());
    const struct {
        uint32_t kind;
        bool boxed;
    } cases[] = {{kWordProcessing | kFlowing | kDefaultReading, true},
                 {kWordProcessing | kFlowing | kDefaultReading | kStaticForm, true},
                 {kWebPage | kFlowing | kDefaultReading | kStaticForm, false}};
    for (const auto& [kind, boxed] : cases) {
        const delivered d = read(file, kind);
        ASSERT_EQ(d.code, 0) << std::hex << kind;
        EXPECT_EQ(count(d.dump, "kind 17 text box") > 0, boxed) << std::hex << kind << "\n" << d.dump;
        EXPECT_EQ(count(d.dump, "Numbered line of text"), 6u) << std::hex << kind << "\n" << d.dump;
    }
}

// Controls go to the writers that make them: the package word-processing and
// spreadsheet writers always, the web-page writer in its positioned pages
// only (flowing, a control would stand nowhere near its label).
TEST(ReadingChoices, StaticFormForTheWritersThatMakeNoControls) {
    using namespace conversion_kind;
    const struct {
        const char* writer;
        uint32_t kind;
        bool static_form;
    } cases[] = {
        {"Microsoft Word 2007/2008-2010/2011", kWordProcessing | kFlowing, false},
        {"Microsoft Excel 2007/2008-2010/2011", kSpreadsheet | kRetainLayout, false},
        {"HTML", kWebPage | kRetainLayout, false},
        {"HTML", kWebPage | kFlowing, true},
        {"Rich Text Format (RTF)", kWordProcessing | kRetainLayout, true},
        {"Microsoft Word 97/98-2003/2004", kWordProcessing | kFlowing, true},
        {"Microsoft PPT 2007/2008-2010/2011", kPresentation | kRetainLayout, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(takes_static_form(c.writer, std::char_traits<char>::length(c.writer), c.kind),
                  c.static_form)
            << c.writer << " " << std::hex << c.kind;
}
