// The Unicode text file writer, run through plugin_main with built
// documents and the engine's host callback.
#include <functional>

#include "text/script_unicode.h"
#include "text/unicode_text.h"
#include "writer_harness.h"

namespace {

using namespace cofif_build;

// The script of a run follows from its font id: ids from 0x4000 up fall into ranges by script,
// while the low id 3 takes the Roman converter. The ScriptTables cases below pin the edges of
// these ranges.
constexpr short kRoman = 3;
constexpr short kJapanese = 0x4000;

struct Case {
    const char* name;
    // Output file type. wtxt gives little-endian UTF-16, mtxt big-endian UTF-16, wut8 and mut8
    // give UTF-8, each behind its byte order mark. The w types end a paragraph with CR LF, the m
    // types with CR alone. TEXT gets the text without a mark.
    const char* type;
    // A function rather than a finished document: it runs inside the test body, after SetUp has
    // counted the live blocks, so the document's blocks are part of the balance that TearDown
    // checks.
    std::function<char**()> make;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would show the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A document of the given paragraphs (Roman text), each ending in CR.
char** paragraphs(std::initializer_list<const char*> texts) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    Page& page = b.add_page();
    for (const char* t : texts) page.add_paragraph().add_run(t, 0, 12);
    return build(b);
}

// Returns the handle it was given, edited in place, so that a case can build and edit in one
// expression; there is still one document to dispose of.
char** with_main_text(char** doc, const std::string& text) {
    doc_edit::set_main_text(doc, text);
    return doc;
}

// "A", a table of two cells "x" (left) and "y" (right), "B".
char** table_document() {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    Page& page = b.add_page();
    page.add_paragraph().add_run("A", 0, 12);
    Table& t = page.add_paragraph().add_table();
    t.add_cell(0, 0, 10, 30).add_paragraph().add_run("x", 0, 12);
    t.add_cell(0, 30, 10, 60).add_paragraph().add_run("y", 0, 12);
    page.add_paragraph().add_run("B", 0, 12);
    // The byte 0x04 holds the table's place in the text. It is written as a line break, each cell
    // followed by a break, and a closing break. With CR as the break, "A\r\x04\rB" becomes A, CR,
    // then CR x CR y CR CR for the table, then the CR behind the placeholder, and B.
    return with_main_text(build(b), "A\r\x04\rB");
}

// A 2 x 2 table listed bottom-right, top-left, bottom-left, top-right.
char** shuffled_table() {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    Page& page = b.add_page();
    Table& t = page.add_paragraph().add_table();
    t.add_cell(10, 30, 20, 60).add_paragraph().add_run("d", 0, 12);
    t.add_cell(0, 0, 10, 30).add_paragraph().add_run("a", 0, 12);
    t.add_cell(10, 0, 20, 30).add_paragraph().add_run("c", 0, 12);
    t.add_cell(0, 30, 10, 60).add_paragraph().add_run("b", 0, 12);
    // Cell edges are given as top, left, bottom, right. Ordered by top and then left, the cells
    // read a (0,0), b (0,30), c (10,0), d (10,30), whatever order they were added in.
    return with_main_text(build(b), "\x04");
}

// Three cells X, Y (same top and left) and Z above them.
char** stacked_cells() {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    Table& t = b.add_page().add_paragraph().add_table();
    t.add_cell(10, 0, 20, 30).add_paragraph().add_run("X", 0, 12);
    t.add_cell(10, 0, 20, 30).add_paragraph().add_run("Y", 0, 12);
    t.add_cell(0, 0, 10, 30).add_paragraph().add_run("Z", 0, 12);
    // The expected order is Z, Y, X: the two cells that tie on top and left come out reversed,
    // which is what swapping the first and last entries gives. A stable sort would yield Z, X, Y
    // and fail the case.
    return with_main_text(build(b), "\x04");
}

// Two tables in one paragraph; each has one cell at the same place, and a
// picture stands in the first table's cell only.
char** two_tables() {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    Paragraph& p = b.add_page().add_paragraph();
    p.add_run("A", 0, 12);
    Table& t1 = p.add_table();
    ObjectSpec picture;
    picture.code = c_object::kInlinePicture;
    // The picture stands at place 1 of this cell and is written as a space, giving "p q". The
    // second table's cell has the same rectangle and its "s" at place 1, so matching pictures by
    // rectangle alone would turn "rs" into "r " there.
    t1.add_cell(0, 0, 10, 30).add_paragraph().add_run("p", 0, 12).add_object(picture).add_run("q", 0, 12);
    p.add_run("B", 0, 12);
    Table& t2 = p.add_table();
    t2.add_cell(0, 0, 10, 30).add_paragraph().add_run("rs", 0, 12);
    p.add_run("C", 0, 12);
    return with_main_text(build(b),
                          "A\x04"
                          "B\x04"
                          "C");
}

char** empty_table() {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    Paragraph& p = b.add_page().add_paragraph();
    p.add_run("A", 0, 12);
    p.add_table();
    // With no cells only the opening and the closing break remain, hence "A\r\r" for a CR type.
    return with_main_text(build(b), "A\x04");
}

char** inline_objects() {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    ObjectSpec picture, ruby;
    picture.code = c_object::kInlinePicture;
    ruby.code = c_object::kFurigana;
    Paragraph& p = b.add_page().add_paragraph();
    // Text places run A 0, picture 1, B 2, furigana 3, C 4. The replacement text below must keep
    // these places, because the objects are not moved with it: the picture's byte turns into a
    // space, while the K at place 3 is written as it is.
    p.add_run("A", 0, 12).add_object(picture).add_run("B", 0, 12).add_object(ruby).add_run("C", 0, 12);
    // The furigana object's position holds real base text.
    return with_main_text(build(b),
                          "A\x1D"
                          "BKC\r");
}

// Text with Unicode replacements: ASCII stays, the rest become records.
char** unicode_text(const char* utf8) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    b.add_page().add_paragraph().add_text(utf8, RunStyle{});
    char** doc = build(b);
    std::string text;
    char** h = nullptr;
    doc_edit::main_area(doc)->get_text(&h);
    // The builder's own bytes are reused because its Unicode records refer to places in them;
    // cutting only the tail leaves those places valid. The copy is needed since set_main_text
    // resizes the very block that h refers to.
    text.assign(*h, static_cast<size_t>(GetHandleSize(h)) - 2);  // without the page break and CR
    return with_main_text(doc, text);
}

// Runs of a Japanese font followed by a Roman one.
char** japanese(const char* japanese_bytes, const char* roman_bytes) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    b.add_font("Osaka", kJapanese);
    Paragraph& p = b.add_page().add_paragraph();
    p.add_run(japanese_bytes, 1, 12);
    if (*roman_bytes) p.add_run(roman_bytes, 0, 12);
    // The edited text ends with the last run's final byte, so the expected output has no closing
    // paragraph break.
    return with_main_text(build(b), std::string(japanese_bytes) + roman_bytes);
}

// Only the first main-text area counts: headers, footers and a later area
// of type 2 are left out.
char** other_areas() {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    b.add_page().add_paragraph().add_run("M", 0, 12);
    b.add_header_footer(1, c_area::kHeader).add_paragraph().add_run("H", 0, 12);
    b.add_header_footer(1, c_area::kFooter).add_paragraph().add_run("F", 0, 12);
    b.add_text_box().add_paragraph().add_run("T", 0, 12);
    char** doc = with_main_text(build(b), "M\r");
    // Areas stand in the order they were added: main text 0, header 1, footer 2, text box 3. From
    // here two areas carry the main-text type, and the expected "M\r" shows that the earlier one
    // is taken.
    doc_edit::area(doc, 2)->set_area_type(c_area::kMainText);  // the footer
    return doc;
}

const std::string kBom8 = bytes({0xEF, 0xBB, 0xBF});

// The harness with this writer's entry.
class UnicodeHarness : public WriterHarness {
  protected:
    // The base keeps this function and installs it at each write, which is how plugin_main ends up
    // in the Unicode writer.
    UnicodeHarness() : WriterHarness(unicode_text::write_filter) {}
};

class UnicodeWriter : public UnicodeHarness, public ::testing::WithParamInterface<Case> {};

// The checks on the result are EXPECTs, so that a mismatch still reaches dispose; otherwise
// TearDown would report the document's blocks as well.
TEST_P(UnicodeWriter, WritesExactBytes) {
    const Case& c = GetParam();
    char** doc = c.make();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(write(doc, c.type), 0);
    EXPECT_EQ(hex(output()), hex(c.expected));
    dispose(doc);
}

// The Japanese cases: 0x93 0xFA is one character, U+65E5, written E5 65 in little-endian order.
// 0x81 0x20 is no valid pair, so both bytes become a low line, even the 0x20 that would be a space
// alone. A first byte that ends its run, as in "A\x93", becomes a low line too and does not
// swallow the B of the next run. In the emoji case two UTF-16 surrogates must join into one
// four-byte UTF-8 sequence, not two of three bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnicodeWriter,
    ::testing::Values(
        Case{"EmptyWinUtf16", "wtxt", [] { return with_main_text(paragraphs({""}), ""); },
             bytes({0xFF, 0xFE})},
        Case{"EmptyMacUtf16", "mtxt", [] { return with_main_text(paragraphs({""}), ""); },
             bytes({0xFE, 0xFF})},
        Case{"EmptyWinUtf8", "wut8", [] { return with_main_text(paragraphs({""}), ""); }, kBom8},
        Case{"ParagraphWinUtf16", "wtxt", [] { return with_main_text(paragraphs({"Hi"}), "Hi\r"); },
             bytes({0xFF, 0xFE, 0x48, 0, 0x69, 0, 0x0D, 0, 0x0A, 0})},
        Case{"ParagraphMacUtf16", "mtxt", [] { return with_main_text(paragraphs({"Hi"}), "Hi\r"); },
             bytes({0xFE, 0xFF, 0, 0x48, 0, 0x69, 0, 0x0D})},
        Case{"ParagraphWinUtf8", "wut8", [] { return with_main_text(paragraphs({"Hi"}), "Hi\r"); },
             kBom8 + "Hi\r\n"},
        Case{"ParagraphMacUtf8", "mut8", [] { return with_main_text(paragraphs({"Hi"}), "Hi\r"); },
             kBom8 + "Hi\r"},
        Case{"TableBetweenParagraphs", "wut8", table_document,
             kBom8 + bytes({0x41, 0x0D, 0x0A, 0x0D, 0x0A, 0x78, 0x0D, 0x0A, 0x79, 0x0D, 0x0A, 0x0D, 0x0A,
                            0x0D, 0x0A, 0x42})},
        Case{"TableMacUtf16", "mtxt", table_document,
             bytes({0xFE, 0xFF, 0, 'A', 0, 13, 0, 13, 0, 'x', 0, 13, 0, 'y', 0, 13, 0, 13, 0, 13, 0, 'B'})},
        Case{"CellsInReadingOrder", "mut8", shuffled_table, kBom8 + "\ra\rb\rc\rd\r\r"},
        Case{"EqualCellsKeepListOrderAfterSort", "mut8", stacked_cells, kBom8 + "\rZ\rY\rX\r\r"},
        Case{"TwoTablesInOneParagraph", "wtxt", two_tables,
             bytes({0xFF, 0xFE, 'A', 0, 13, 0, 10,  0, 'p', 0, ' ', 0, 'q', 0, 13, 0, 10, 0, 13,  0, 10, 0,
                    'B',  0,    13,  0, 10, 0, 'r', 0, 's', 0, 13,  0, 10,  0, 13, 0, 10, 0, 'C', 0})},
        Case{"TableWithoutCells", "mut8", empty_table, kBom8 + "A\r\r"},
        Case{"InlineObjectsAndFurigana", "mut8", inline_objects, kBom8 + "A BKC\r"},
        Case{"UnicodeRecordWinUtf16", "wtxt", [] { return unicode_text("AB\u2603CD"); },
             bytes({0xFF, 0xFE, 0x41, 0, 0x42, 0, 0x03, 0x26, 0x43, 0, 0x44, 0})},
        Case{"UnicodeRecordMacUtf16", "mtxt", [] { return unicode_text("AB\u2603CD"); },
             bytes({0xFE, 0xFF, 0, 0x41, 0, 0x42, 0x26, 0x03, 0, 0x43, 0, 0x44})},
        Case{"UnicodeRecordWinUtf8", "wut8", [] { return unicode_text("AB\u2603CD"); },
             kBom8 + bytes({0x41, 0x42, 0xE2, 0x98, 0x83, 0x43, 0x44})},
        Case{"UnicodeRecordFirst", "mut8", [] { return unicode_text("\u00E9t\u00E9"); },
             kBom8 + "\xC3\xA9t\xC3\xA9"},
        Case{"SurrogatePairToUtf8", "mut8", [] { return unicode_text("a\U0001F600b"); },
             kBom8 + "a\xF0\x9F\x98\x80"
                     "b"},
        Case{"JapaneseWithInvalidDoubleByte", "wtxt", [] { return japanese("\x93\xFA\x81\x20", "A"); },
             bytes({0xFF, 0xFE, 0xE5, 0x65, 0x5F, 0, 0x5F, 0, 0x41, 0})},
        Case{"RunEndingOnFirstByte", "wtxt", [] { return japanese("A\x93", "B"); },
             bytes({0xFF, 0xFE, 0x41, 0, 0x5F, 0, 0x42, 0})},
        Case{"OnlyTheFirstMainTextArea", "mut8", other_areas, kBom8 + "M\r"},
        Case{"OtherFileTypeKeepsScriptText", "TEXT", inline_objects, "A BKC\r"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Pairs of neighbouring ids pin where a range ends: 0x41FF still belongs with 0x4000 while 0x4200
// starts the next, and 0x71FF/0x7200 and 0x79FF/0x7A00 do the same further up. Ids outside the
// ranges, such as -5 and 0x7A00, fall back to the converter of id 3.
TEST(ScriptTables, FontIdsAndConverters) {
    struct {
        short font;
        short converter;
    } cases[] = {{0x4000, 0}, {3, 1},      {0x41FF, 0}, {0x4200, 2}, {0x4400, 4}, {0x4600, 9},
                 {0x4800, 8}, {0x4A00, 5}, {0x4C00, 6}, {0x4E00, 3}, {0x71FF, 3}, {0x7200, 7},
                 {0x79FF, 7}, {0x7A00, 1}, {-5, 1},     {0x6800, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(select_converter(font_to_script(c.font)), c.converter) << std::hex << c.font;
    EXPECT_EQ(select_converter(8), 0);  // a script without converter
    EXPECT_EQ(getscript(25), 25);
    EXPECT_EQ(getscript(8), 0);
}

// ---- faults ---------------------------------------------------------------

class UnicodeWriterFaults : public UnicodeHarness {};

// Retyping the single main area leaves the writer nothing to write. The untouched old contents
// show that it looks for the area before it changes the output file.
TEST_F(UnicodeWriterFaults, NoMainTextAreaIsAnErrorAndWritesNothing) {
    char** doc = paragraphs({"Hi"});
    doc_edit::main_area(doc)->set_area_type(c_area::kTextBox);
    EXPECT_NE(write(doc, "wtxt"), 0);
    EXPECT_EQ(output(), kOldContents);
    dispose(doc);
}

TEST_F(UnicodeWriterFaults, MorePlaceholdersThanTablesStandAsEmptyTables) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    Paragraph& p = b.add_page().add_paragraph();
    ObjectSpec graphic;
    graphic.code = c_object::kGraphic;
    // The graphic sits at text place 1, where the edited text below has its first 0x04; the real
    // table's place is 3.
    p.add_run("A", 0, 12).add_object(graphic).add_run("B", 0, 12);
    p.add_table().add_cell(0, 0, 10, 30).add_paragraph().add_run("x", 0, 12);
    char** doc = with_main_text(build(b),
                                "A\x04"
                                "B\x04");
    // The graphic now claims to be a table: two placeholders, one record.
    c_object* first = doc_edit::object(doc, 0);
    // The graphic was added before the table, so it must be object 0; retyping another object
    // would test something else.
    ASSERT_EQ(first->get_object_type(), c_object::kGraphic);
    first->set_object_type(c_object::kTable);
    EXPECT_EQ(write(doc, "mut8"), 0);
    // The first placeholder takes the table record; the second has none.
    EXPECT_EQ(hex(output()), hex(kBom8 + "A\rx\r\rB\r\r"));
    // The borrowed type is undone so that the document is disposed of with the object types it was
    // built with.
    first->set_object_type(c_object::kGraphic);
    dispose(doc);
}

// Host answers that a test imposes on the text selectors.
long g_answer42 = 0;
// -1 means that no script is refused; 0 could not serve for that, as the host function takes any
// value from 0 up as a script.
long g_refused_script = -1;

long stubborn_host(long selector, void* a, void* b) {
    if (selector == 42 && g_answer42 != 0) {
        auto* r = static_cast<unicode_iorec*>(a);
        r->consumed = 0;  // takes nothing, whatever it answers
        return g_answer42;
    }
    // The two selectors pass different records, so the script has to be read through the type that
    // belongs to the selector.
    if ((selector == 41 || selector == 60) && g_refused_script >= 0) {
        int64_t script =
            selector == 41 ? static_cast<unicode_iorec*>(a)->script : static_cast<utf_iorec*>(a)->script;
        if (script == g_refused_script) return tv_err::kUnsupportedEncoding;
    }
    return tv_host_callback(selector, a, b);
}

// A converter that reports no progress must not keep the writer looping. For the two known answers
// it steps one byte on and writes a low line, so "abc" ends after three; the unknown -50 is handed
// back as the write's result.
TEST_F(UnicodeWriterFaults, ConverterThatConsumesNothingEnds) {
    struct {
        long answer;
        long result;
        std::string expected;
    } cases[] = {
        {-8739, 0, bytes({0xFF, 0xFE, '_', 0, '_', 0, '_', 0})},  // each byte stands as a low line
        {-8753, 0, bytes({0xFF, 0xFE, '_', 0, '_', 0, '_', 0})},
        {-50, -50, kOldContents},  // an answer nobody knows fails the write
    };
    callback = stubborn_host;
    for (const auto& c : cases) {
        g_answer42 = c.answer;
        char** doc = with_main_text(paragraphs({"abc"}), "abc");
        // The -50 case expects the old bytes, which the case before it has overwritten.
        reset_output();
        EXPECT_EQ(write(doc, "wtxt"), c.result);
        EXPECT_EQ(hex(output()), hex(c.expected)) << c.answer;
        dispose(doc);
    }
    // The global outlives the fixture, unlike the callback member, so later tests would inherit
    // the imposed answer.
    g_answer42 = 0;
}

// The refused run is replaced byte by byte, two low lines for the one character 0x93 0xFA, and the
// Roman run behind it is converted as usual.
TEST_F(UnicodeWriterFaults, ScriptWithoutConverterDoesNotFailTheDocument) {
    callback = stubborn_host;
    g_refused_script = 1;  // Japanese
    char** doc = japanese("\x93\xFA", "ok");
    EXPECT_EQ(write(doc, "wtxt"), 0);
    EXPECT_EQ(hex(output()), hex(bytes({0xFF, 0xFE, '_', 0, '_', 0, 'o', 0, 'k', 0})));
    // There is no reset before this write, so it also has to shorten the file: the UTF-16 output
    // was 10 bytes long, this one is 7.
    EXPECT_EQ(write(doc, "mut8"), 0);
    EXPECT_EQ(hex(output()), hex(kBom8 + "__ok"));
    g_refused_script = -1;
    dispose(doc);
}

TEST_F(UnicodeWriterFaults, EveryFailedAllocationEndsCleanly) {
    // A run of Japanese, a Unicode replacement, a table with a picture in a
    // cell, two paragraphs.
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    b.add_font("Osaka", kJapanese);
    Page& page = b.add_page();
    Paragraph& p = page.add_paragraph();
    p.add_run("\x93\xFA", 1, 12).add_text("x\u2603y", RunStyle{});
    ObjectSpec picture;
    picture.code = c_object::kInlinePicture;
    Table& t = p.add_table();
    // The right-hand cell is added first, so the cells need reordering while allocations fail.
    t.add_cell(0, 30, 10, 60).add_paragraph().add_run("c", 0, 12).add_object(picture);
    t.add_cell(0, 0, 10, 30).add_paragraph().add_run("d", 0, 12);
    page.add_paragraph().add_run("end", 0, 12);
    char** doc = build(b);
    for (const char* type : {"wtxt", "mtxt", "wut8", "mut8"}) check_every_failed_allocation(doc, type, 5);
    dispose(doc);
}

}  // namespace
