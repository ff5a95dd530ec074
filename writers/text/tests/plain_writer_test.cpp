// The plain text file writer, run through plugin_main with built documents
// and the engine's host callback.
#include <functional>

#include "text/plain_text.h"
#include "writer_harness.h"

namespace {

using namespace cofif_build;

constexpr short kRoman = 3;

struct Case {
    const char* name;
    const char* type;
    std::function<char**()> make;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// "A", a picture, "\xA5" (a Mac Roman byte above 0x7F), a table of cells
// "x" and "y" listed right cell first, "B".
char** mixed() {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    ObjectSpec picture;
    picture.code = c_object::kInlinePicture;
    Page& page = b.add_page();
    page.add_paragraph().add_run("A", 0, 12).add_object(picture).add_run("\xA5", 0, 12);
    Table& t = page.add_paragraph().add_table();
    t.add_cell(0, 30, 10, 60).add_paragraph().add_run("y", 0, 12);
    t.add_cell(0, 0, 10, 30).add_paragraph().add_run("x", 0, 12);
    page.add_paragraph().add_run("B", 0, 12);
    char** doc = build(b);
    doc_edit::set_main_text(doc, "A\x1D\xA5\r\x04\rB\r");
    return doc;
}

// Two paragraphs "A" and "B" whose records start at 0 and 2, with no
// record after the last.
char** two_paragraphs() {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    Page& page = b.add_page();
    page.add_paragraph().add_run("A", 0, 12);
    page.add_paragraph().add_run("B", 0, 12);
    char** doc = build(b);
    doc_edit::set_main_text(doc, "A\rB\r");
    doc_edit::set_paragraph_starts(doc_edit::main_area(doc), {0, 2});
    return doc;
}

// A table after three paragraph ends, then one more paragraph.
char** table_after_paragraphs() {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    Page& page = b.add_page();
    for (const char* t : {"A", "B", "C"}) page.add_paragraph().add_run(t, 0, 12);
    Table& t = page.add_paragraph().add_table();
    t.add_cell(0, 0, 10, 30).add_paragraph().add_run("x", 0, 12);
    t.add_cell(0, 30, 10, 60).add_paragraph().add_run("y", 0, 12);
    page.add_paragraph().add_run("D", 0, 12);
    char** doc = build(b);
    doc_edit::set_main_text(doc, "A\rB\rC\r\x04\rD\r");
    doc_edit::set_paragraph_starts(doc_edit::main_area(doc), {0, 2, 4, 6, 8, 10});
    return doc;
}

// The harness with this writer's entry.
class PlainHarness : public WriterHarness {
  protected:
    PlainHarness() : WriterHarness(plain_text::write_filter) {}
};

class PlainWriter : public PlainHarness, public ::testing::WithParamInterface<Case> {};

TEST_P(PlainWriter, WritesExactBytes) {
    const Case& c = GetParam();
    char** doc = c.make();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(write(doc, c.type), 0);
    EXPECT_EQ(hex(output()), hex(c.expected));
    dispose(doc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainWriter,
    ::testing::Values(
        // Cells come in the order the document lists them.
        Case{"MacTextByteForByte", "ttxt", mixed, "A \xA5\r\ry\rx\r\r\rB\r"},
        Case{"DosMixed", "DOSA", mixed, "A \xA5\r\n\r\ny\r\nx\r\n\r\n\r\nB\r\n"},
        Case{"UnixMixed", "TEXT", mixed, "A \xA5\n\ny\nx\n\n\nB\n"},
        Case{"DosLastMarkWithoutRecordStays", "DOSA", two_paragraphs, bytes({0x41, 0x0D, 0x0A, 0x42, 0x0D})},
        Case{"UnixLastMarkWithoutRecordStays", "utxt", two_paragraphs, bytes({0x41, 0x0A, 0x42, 0x0D})},
        Case{"DosTableAfterThreeParagraphs", "DOSA", table_after_paragraphs,
             "A\r\nB\r\nC\r\n\r\nx\r\ny\r\n\r\n\r\nD\r\n"},
        Case{"MacTableAfterThreeParagraphs", "ttxt", table_after_paragraphs, "A\rB\rC\r\rx\ry\r\r\rD\r"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class PlainWriterFaults : public PlainHarness {};

TEST_F(PlainWriterFaults, NoMainTextAreaIsAnErrorAndWritesNothing) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    b.add_page().add_paragraph().add_run("A", 0, 12);
    char** doc = build(b);
    doc_edit::main_area(doc)->set_area_type(c_area::kHeader);
    EXPECT_NE(write(doc, "ttxt"), 0);
    EXPECT_EQ(output(), kOldContents);
    dispose(doc);
}

TEST_F(PlainWriterFaults, PlaceholdersBeyondTheTablesOrTheText) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", kRoman);
    ObjectSpec graphic;
    graphic.code = c_object::kGraphic;
    Paragraph& p = b.add_page().add_paragraph();
    p.add_run("A", 0, 12).add_object(graphic).add_object(graphic).add_run("B", 0, 12);
    p.add_table().add_cell(0, 0, 10, 30).add_paragraph().add_run("x", 0, 12);
    char** doc = build(b);
    doc_edit::set_main_text(doc,
                            "A\x04\x04"
                            "B\x04");
    // Two graphics claim to be tables: three placeholders, one table
    // record; one of them also points far outside the text.
    c_object* first = doc_edit::object(doc, 0);
    c_object* second = doc_edit::object(doc, 1);
    first->set_object_type(c_object::kTable);
    second->set_object_type(c_object::kTable);
    second->set_text_buffer_location(100000);
    EXPECT_EQ(write(doc, "ttxt"), 0);
    EXPECT_EQ(hex(output()), hex("A\rx\r\r\x04"
                                 "B\r\r"));
    first->set_object_type(c_object::kGraphic);
    second->set_object_type(c_object::kGraphic);
    dispose(doc);
}

TEST_F(PlainWriterFaults, EveryFailedAllocationEndsCleanly) {
    for (const char* type : {"ttxt", "DOSA", "TEXT"}) {
        char** doc = table_after_paragraphs();
        check_every_failed_allocation(doc, type, 3);
        dispose(doc);
    }
}

}  // namespace
