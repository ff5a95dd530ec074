// The builder's documents read back through the frame's accessors keep the
// conventions the writers rely on, and disposal leaves no block behind.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/chunk_deflater.h"
#include "engine/errors.h"
#include "engine/host_callback.h"
#include "engine/packed_container.h"
#include "engine/picture_container.h"
#include "mac/mac.h"
#include "testkit/container.h"
#include "testkit/testkit.h"

namespace {

using namespace cofif_build;

// Reads an area's text, paragraph starts and style-run starts.
struct AreaView {
    // The section number is the one headers and footers are told apart by: the header added for
    // section 1 and the footer added for section 2 are looked up by it.
    uint32_t type = 0, section = 0;
    std::string text;
    // Both lists hold offsets into text, as the records give them. In a filled area the last entry
    // is a closing record at the text length, so there is one more entry than there are paragraphs
    // or runs.
    std::vector<uint32_t> starts, runs;
    // Runs parallel to runs: run_fonts[i] is the font id of the run that starts at runs[i].
    std::vector<short> run_fonts;
    // Each pair is an offset into text and the 16-bit unit that belongs there, since the text
    // itself holds single bytes.
    std::vector<std::pair<int64_t, uint16_t>> unicode;
    // How many annotation records the area has. For the main area these are the anchors; the
    // annotation pool area keeps its own records in a handle of the same kind.
    size_t anchors = 0;
};

// Answers -1 for a null or invalid handle instead of touching it. The record loops divide this by
// a record size of more than one, and -1 / 16 truncates to 0, so a bad handle reads as an empty
// list.
long handle_size(void* h) {
    auto* handle = static_cast<char**>(h);
    return handle && IsHandleValid(handle) ? static_cast<long>(GetHandleSize(handle)) : -1;
}

// Copies what the tests compare out of the area, so that the result holds no pointers into its
// blocks. The area must have paragraph and style lists, as both are dereferenced unchecked; the
// text, the Unicode data and the annotations may be absent.
AreaView view(const c_area& a) {
    AreaView v;
    v.type = a.get_area_type();
    v.section = a.get_section_no();
    char** text = nullptr;
    a.get_text(&text);
    // The handle's size is the text length. The text is not read as a C string, so control
    // characters such as \x06 and \r are kept like any others.
    if (text && *text) v.text.assign(*text, static_cast<size_t>(GetHandleSize(text)));
    c_ptobuf** ph = nullptr;
    a.get_ptobuff(&ph);
    c_ptobuf* p = *ph;
    // The record size is set before the first get_nth_record. Record numbers start at 1, so the
    // loop runs up to and including the count, which is the handle size over the 16 bytes of a
    // record.
    p->set_rec_size(c_ptobuf::kRecordSize);
    for (long i = 1; i <= handle_size(p->get_records_handle()) / 16; ++i) {
        p->get_nth_record(static_cast<unsigned>(i));
        v.starts.push_back(p->get_tbuf_index());
    }
    c_style** sh = nullptr;
    a.get_style(&sh);
    c_style* s = *sh;
    // A style record takes 72 bytes. get_nth_record moves the list to a record and the getters
    // then read that one, so the offset and the font id must both be taken before the next step.
    for (long i = 1; i <= handle_size(s->get_records_handle()) / 72; ++i) {
        s->get_nth_record(static_cast<unsigned>(i));
        v.runs.push_back(s->gettbuffindex());
        v.run_fonts.push_back(s->getfontid());
    }
    cofif_unicode_data** uh = nullptr;
    a.get_unicodedata_handle(&uh);
    for (long i = 0; uh && i < handle_size(uh) / 12; ++i)
        v.unicode.emplace_back((*uh)[i].get_index(), (*uh)[i].get_unit());
    cofif_annotation_data** ah = nullptr;
    a.get_annotation_handle(&ah);
    // The null check matters here: handle_size would answer -1, and cast to size_t that would
    // become a huge count.
    v.anchors = ah ? static_cast<size_t>(handle_size(ah)) / annotation_layout::kSize : 0;
    return v;
}

// Fixture for the tests that build a document. A test puts its document in doc_ and TearDown
// disposes of it, also after a failed assertion. A test that builds a second document has to
// dispose of that one itself.
class Builder : public testkit::LeakCheck {
  protected:
    // The disposal leaves no block behind.
    void TearDown() override {
        // Runs before the base class's TearDown, so that the document's own blocks are gone by
        // then. doc_ is still null if a test stopped before its build, which
        // cofif_dispose_document accepts.
        cofif_dispose_document(doc_);
        testkit::LeakCheck::TearDown();
    }
    // The root record lies at the start of the document handle's block. The pointer is fetched
    // from the handle at each call, and doc_ must not be null, so the tests assert that first.
    c_cofifdata* root() { return reinterpret_cast<c_cofifdata*>(*doc_); }
    char** doc_ = nullptr;
};

TEST_F(Builder, EmptyDocumentHasOneEmptyMainArea) {
    CofifBuilder b(tv_host_callback);
    // Starts at a value other than success, so the 0 expected below shows that build wrote it.
    long err = -1;
    doc_ = b.build(&err);
    ASSERT_NE(doc_, nullptr);
    EXPECT_EQ(err, 0);
    c_area** areas = nullptr;
    root()->get_area(&areas);
    // An area record takes 200 bytes, so this says there is exactly one area. The same division
    // gives the area count in the other tests.
    ASSERT_EQ(handle_size(areas), 200);
    AreaView main = view((*areas)[0]);
    EXPECT_EQ(main.type, 2u);
    EXPECT_EQ(main.text, "");
    EXPECT_EQ(main.starts, std::vector<uint32_t>({0}));  // one-record lists
    EXPECT_EQ(main.runs, std::vector<uint32_t>({0}));
    EXPECT_EQ(root()->get_no_of_page_breaks(), 0);
}

// Follows two pages through the whole layout: bytes outside the font's single-byte text, offsets
// that run on across pages, the closing records, and the agreement between page breaks, objects
// and the page count.
TEST_F(Builder, PagesParagraphsRunsAndPageBreaks) {
    CofifBuilder b(tv_host_callback);
    int times = b.add_font("Times", 20);
    // The name is given as four raw bytes, and the font record must hand back a name of four
    // bytes. The id 0x4000 is what makes the script lookup at the end answer 1.
    int mincho = b.add_font("\x82\x6C\x82\x72", 0x4000);
    Page& p1 = b.add_page();
    // The two pieces differ in font, face and size, so each needs a run of its own: one at 0 and
    // one at 6, after "Hello ".
    p1.add_paragraph().add_run("Hello ", times, 12, c_style::kBold).add_run("world", mincho, 10.5);
    p1.add_paragraph().add_text("caf\xC3\xA9", RunStyle{times, 12});
    b.add_page();  // an empty page still has its break
    long err = -1;
    doc_ = b.build(&err);
    ASSERT_NE(doc_, nullptr);

    c_area** areas = nullptr;
    root()->get_area(&areas);
    AreaView main = view((*areas)[0]);
    // The é is two bytes in the input and leaves two placeholder bytes in the text. \x06 is the
    // page break, put before the \r of the page's last paragraph; the empty page consists of just
    // these two characters.
    EXPECT_EQ(main.text, std::string("Hello world\r") + "caf__\x06\r" + "\x06\r");
    // "Hello world\r" is 12 characters, "caf__\x06\r" another 7 and "\x06\r" 2 more, so paragraphs
    // start at 0, 12 and 19, and the closing record stands at 21.
    EXPECT_EQ(main.starts, std::vector<uint32_t>({0, 12, 19, 21}));
    // One run per piece, the closing record at the text length.
    EXPECT_EQ(main.runs, std::vector<uint32_t>({0, 6, 12, 19, 21}));
    EXPECT_EQ(main.run_fonts[1], 0x4000);
    ASSERT_EQ(main.unicode.size(), 1u);
    // The second paragraph starts at 12 and "caf" takes three characters, so the unit belongs at
    // 15, the first of the two placeholders.
    EXPECT_EQ(main.unicode[0], std::make_pair(int64_t{15}, uint16_t{0x00E9}));

    c_style** sh = nullptr;
    (*areas)[0].get_style(&sh);
    (*sh)->get_nth_record(2);
    // Font sizes are 16.16 fixed point: 10.5 is 10 in the high half and 0x8000, half of 65536, in
    // the low half.
    EXPECT_EQ((*sh)->getfontsize(), (10 << 16) | 0x8000);
    // The index is the font's place in the order of add_font, counted from 0, while getfontid
    // gives the id the font was added with. The second font has index 1 and id 0x4000.
    EXPECT_EQ((*sh)->getfontindex(), 1);

    // Page breaks match the page count.
    long pages = 0, fonts = 0;
    root()->textdocument()->get_page_font_num(&pages, &fonts);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(fonts, 2);
    EXPECT_EQ(root()->get_no_of_page_breaks(), 2);
    c_object** objects = nullptr;
    root()->get_object(&objects);
    // An object record takes 140 bytes. There are two objects here, one for each page break.
    ASSERT_EQ(handle_size(objects), 2 * 140);
    // The first break is the \x06 in the text: 12 characters of the first paragraph plus the 5 of
    // "caf__" put it at 17.
    EXPECT_EQ((*objects)[0].get_text_buffer_location(), 17u);
    EXPECT_EQ((*objects)[0].get_area_type(), 2u);

    c_font** fh = nullptr;
    root()->get_font(&fh);
    (*fh)->get_nth_record(2);
    EXPECT_EQ((*fh)->get_font_id(), 0x4000);
    EXPECT_EQ(Emulated_FontToScript((*fh)->get_font_id()), 1);
    EXPECT_EQ(handle_size((*fh)->get_font_name()), 4);
}

// Styles that come back after others, over several sealed pages, and
// styles that differ only in the sign of a zero: each run's record is its
// own style, as written.
TEST_F(Builder, EachRunKeepsItsOwnStyleWhereStylesRepeat) {
    CofifBuilder b(tv_host_callback);
    int times = b.add_font("Times", 20);
    int arial = b.add_font("Arial", 21);
    RunStyle plain{times, 12};
    RunStyle bold = plain;
    bold.face = c_style::kBold;
    RunStyle other{arial, 9.5};
    other.rgb = 0xFF0000;
    RunStyle negative_zero = plain;
    // -0.0f == 0.0f holds, so a style lookup that compared with == alone would give this run the
    // record of plain. The sign is checked apart at the end of the loop for the same reason.
    negative_zero.char_spacing = -0.0f;
    RunStyle spaced = plain;
    spaced.char_spacing = 1.5f;
    // Each style but spaced and negative_zero appears more than once with others between, so
    // comparing with the previous run alone could not find the earlier style. negative_zero
    // directly follows plain, the one it could be mistaken for.
    const std::vector<const RunStyle*> order = {&plain, &bold,   &plain, &other,         &bold,
                                                &plain, &spaced, &plain, &negative_zero, &other};
    for (int page = 0; page < 3; page++) {
        Paragraph& para = b.add_page().add_paragraph();
        for (const RunStyle* style : order) para.add_run("ab", *style);
        // Sealing after each page makes the same styles come back in pages that were finished at
        // different times.
        b.seal_pages();
    }
    long err = -1;
    doc_ = b.build(&err);
    ASSERT_NE(doc_, nullptr);
    c_area** areas = nullptr;
    root()->get_area(&areas);
    c_style** sh = nullptr;
    (*areas)[0].get_style(&sh);
    for (size_t page = 0; page < 3; page++)
        for (size_t i = 0; i < order.size(); i++) {
            // Run records continue from page to page, ten for each, and get_nth_record counts from
            // 1: run 3 of page 2 is record 2 * 10 + 3 + 1 = 24. The page break and paragraph end
            // add no runs of their own, or the numbers would drift.
            SCOPED_TRACE("page " + std::to_string(page) + " run " + std::to_string(i));
            const RunStyle& want = *order[i];
            (*sh)->get_nth_record(static_cast<unsigned>(page * order.size() + i + 1));
            EXPECT_EQ((*sh)->getfontindex(), want.font);
            // Only two sizes occur in the styles: 12, which is 12 << 16, and 9.5, which is 9 in
            // the high half with 0x8000 below it.
            EXPECT_EQ((*sh)->getfontsize(), want.size == 12 ? 12 << 16 : (9 << 16) | 0x8000);
            EXPECT_EQ((*sh)->getstyle(), want.face);
            EXPECT_EQ((*sh)->get_rgb_foregnd_color(), want.rgb);
            float spacing = (*sh)->get_character_spacing();
            EXPECT_EQ(spacing, want.char_spacing);
            // The comparison above accepts either zero, so only this one tells plain and
            // negative_zero apart.
            EXPECT_EQ(std::signbit(spacing), std::signbit(want.char_spacing));
        }
}

TEST_F(Builder, TablesCellsAndObjectsInCells) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    Paragraph& para = b.add_page().add_paragraph();
    para.add_run("A", 0, 12);
    Table& t = para.add_table(72, 100);
    // The four numbers are top, left, bottom and right within the table. This cell spans 0 to 50
    // and the next 50 to 120, so they share the side at 50, and the table's frame comes out 120
    // wide and 20 high.
    t.add_cell(0, 0, 20, 50).add_paragraph().add_run("x", 0, 12);
    Cell& right = t.add_cell(0, 50, 20, 120);
    right.add_paragraph().add_run("y", 0, 12).add_graphic("pict", 10, 10, 0, 0, false);
    t.add_cell_borders(1, 1, 0x112233);
    para.add_run("B", 0, 12);
    doc_ = b.build();
    ASSERT_NE(doc_, nullptr);

    c_area** areas = nullptr;
    root()->get_area(&areas);
    // The table is a single \x04 in the paragraph's text, and its cells' text lives in areas of
    // their own. The literal is split because in "\x04B" the B would be read as another hex digit
    // of the escape.
    EXPECT_EQ(view((*areas)[0]).text,
              "A\x04"
              "B\x06\r");

    c_table** tables = nullptr;
    root()->get_table(&tables);
    // A table record takes 76 bytes, so this says there is one table. Its number, which the cells
    // and the objects refer to, is 1.
    ASSERT_EQ(handle_size(tables), 76);
    const c_table& table = (*tables)[0];
    EXPECT_EQ(table.get_table_no(), 1u);
    c_tableobject** toh = nullptr;
    table.get_table_info(&toh);
    tablefixframe frame;
    (*toh)->gettablefixframe(&frame);
    EXPECT_EQ(frame.h, 72);
    EXPECT_EQ(frame.v, 100);
    EXPECT_EQ(frame.width, 120);
    EXPECT_EQ(frame.height, 20);
    EXPECT_EQ((*toh)->getcells_in_table(), 2);
    // Two cells with four sides each make 8, less one for the side at 50 that both have.
    EXPECT_EQ((*toh)->getborders_in_table(), 7);  // the shared side once

    c_borderinfo** bh = nullptr;
    table.get_border_info(&bh);
    EXPECT_EQ(handle_size((*bh)->get_records_handle()), 7 * 100);
    (*bh)->get_nth_record(2);
    EXPECT_EQ((*bh)->getborder_endpt_yvalue(), 20);
    EXPECT_EQ((*bh)->getline_color_in_rgb(), 0x112233u);

    c_cellinfo** ch = nullptr;
    table.get_cell_info(&ch);
    (*ch)->get_nth_record(2);
    EXPECT_EQ((*ch)->getcell_left(), 50);
    EXPECT_EQ((*ch)->getcell_right(), 120);

    c_area** cells = nullptr;
    table.get_cellareainfo(&cells);
    // Two area records of 200 bytes, one for each cell in the order they were added, so index 1 is
    // the right-hand cell.
    ASSERT_EQ(handle_size(cells), 400);
    const c_area& cell = (*cells)[1];
    EXPECT_EQ(cell.get_area_type(), 7u);
    EXPECT_EQ(cell.get_table_no(), 1);
    Rect rect;
    // Keeps the cell's rectangle to compare with the one in the graphic's record below; the table
    // number and this rectangle together say which cell an object is in.
    cell.get_cell_no(&rect);
    // The graphic is the \x02 at offset 1. A cell's text ends with \r alone, as the page break
    // belongs to the main area.
    EXPECT_EQ(view(cell).text, "y\x02\r");

    // The table placeholder and the graphic in the cell.
    c_object** objects = nullptr;
    root()->get_object(&objects);
    // The main area's objects come first, the table placeholder and the page break, and then the
    // graphic in the cell, which is why it is read from index 2.
    ASSERT_EQ(handle_size(objects), 3 * 140);
    const c_object& tobj = (*objects)[0];
    EXPECT_EQ(tobj.get_object_type(), 4);
    EXPECT_EQ(tobj.get_text_buffer_location(), 1u);
    // An object of type 4 keeps its table number where c_table keeps it, so the record is read
    // through that class.
    EXPECT_EQ(reinterpret_cast<const c_table&>(tobj).get_table_no(), 1u);
    const c_object& g = (*objects)[2];
    EXPECT_EQ(g.get_object_type(), 2);
    EXPECT_EQ(g.get_area_type(), 7u);
    EXPECT_EQ(g.get_table_no(), 1u);
    // The offset counts from the start of the cell's own text, not the main text: "y" is 0 and the
    // graphic 1.
    EXPECT_EQ(g.get_text_buffer_location(), 1u);
    Rect grect;
    g.get_cell_no(&grect);
    EXPECT_TRUE(cofif_equalrects(&grect, &rect));
    EXPECT_EQ(g.get_floating(), 0);
    EXPECT_EQ(handle_size(g.get_object_hndl()), 4);
}

TEST_F(Builder, NotesFollowTheLastPage) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    Paragraph& para = b.add_page().add_paragraph();
    para.add_run("See", 0, 12);
    // add_note leaves a mark in the paragraph at this point and returns the note's own area to
    // fill. The paragraph goes on after it, so the text that follows lands behind the mark.
    para.add_note(0).add_paragraph().add_run("First note", 0, 10);
    para.add_run(" and", 0, 12);
    para.add_note(2).add_paragraph().add_run("End", 0, 10);
    doc_ = b.build();
    ASSERT_NE(doc_, nullptr);
    c_area** areas = nullptr;
    root()->get_area(&areas);
    AreaView main = view((*areas)[0]);
    // The marks are the two \x0E at offsets 3 and 8. With the page break and the \r the body is 11
    // characters long, and the notes' text starts right there.
    std::string body = "See\x0E and\x0E\x06\r";
    EXPECT_EQ(main.text, body + "First note\r" + "End\r");

    c_object** objects = nullptr;
    root()->get_object(&objects);
    std::vector<std::vector<int64_t>> notes;
    for (long i = 0; i < handle_size(objects) / 140; ++i) {
        const c_object& o = (*objects)[i];
        // Type 14 is a note. The page break is an object as well and is passed over.
        if (o.get_object_type() != 14) continue;
        const char* d = *o.get_object_hndl();
        // The note's data holds the start of its text at byte 0, the length at 8, both 64-bit
        // little-endian, and at byte 20 the number that was given to add_note.
        notes.push_back({o.get_text_buffer_location(), tv::read_i64_le(d), tv::read_i64_le(d + 8), d[20]});
    }
    int64_t first = static_cast<int64_t>(body.size());
    // The first note starts at 11 and is 11 long, "First note" and its \r. The second starts at 11
    // + 11 = 22 and is 4 long.
    EXPECT_EQ(notes, (std::vector<std::vector<int64_t>>{{3, first, 11, 0}, {8, first + 11, 4, 2}}));
    // One page, one page break; the notes take one off the count.
    EXPECT_EQ(root()->get_no_of_page_breaks(), 0);
}

TEST_F(Builder, HeadersAnnotationsSectionsSummaryAndPageSetup) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    b.set_page_size(612, 792);
    b.set_margins(72.5, 54, 36, 18);
    b.add_header_footer(1, c_area::kHeader).add_paragraph().add_run("Head", 0, 9);
    // Nothing is added to this footer, yet it must still get an area with one paragraph record and
    // one run record, as an empty main area does.
    b.add_header_footer(2, c_area::kFooter);  // empty
    AnnotationSpec note;
    note.text = "Look";
    note.author = u"Ann";
    note.kind = annotation_layout::kKindLink;
    note.link = u"http://x";
    b.add_page().add_paragraph().add_run("Text", 0, 12).add_annotation(note);
    b.add_section(1, {Column{200, 0, 10}, Column{200, 10, 0}});
    Summary s;
    s.title = "Title";
    s.created[0] = 2009;
    s.created[1] = 1;
    s.created[2] = 5;
    b.set_summary(s);
    b.add_print_info(cofif_print_info{54, 72, 18, 36, 792, 612, 1, 1});
    doc_ = b.build();
    ASSERT_NE(doc_, nullptr);

    c_area** areas = nullptr;
    root()->get_area(&areas);
    // The main area, the header, the footer and one pool area that holds the texts of the
    // annotations.
    ASSERT_EQ(handle_size(areas), 4 * 200);
    EXPECT_EQ(app_search_for_area_in_section(areas, 4, 0, 1), 1);
    EXPECT_EQ(app_search_for_area_in_section(areas, 4, 1, 2), 2);
    AreaView empty = view((*areas)[2]);
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.starts.size(), 1u);
    EXPECT_EQ(empty.runs.size(), 1u);
    // The annotated paragraph's area holds the anchor, while the comment's text, author and link
    // are found in the pool area at index 3.
    EXPECT_EQ(view((*areas)[0]).anchors, 1u);
    long pool = app_search_for_area(areas, 4, c_area::kAnnotations);
    ASSERT_EQ(pool, 3);
    AreaView texts = view((*areas)[pool]);
    EXPECT_EQ(texts.text, "Look\r");
    cofif_annotation_data** ah = nullptr;
    (*areas)[pool].get_annotation_handle(&ah);
    const unsigned char* r = (*ah)[0].raw;
    // The length is in bytes: three 16-bit units for the author make 6. The author lies in the
    // record itself, but the link has a handle of its own, where its eight units make 16 bytes.
    EXPECT_EQ(tv::read_i16_le(r + annotation_layout::kAuthorLenOff), 6);
    EXPECT_EQ(tv::read_u16_le(r + annotation_layout::kAuthorOff), u'A');
    EXPECT_EQ(tv::read_u32_le(r + annotation_layout::kKindOff), 13u);
    char** link = tv::load_ptr<char**>(r + annotation_layout::kExtraOff);
    EXPECT_EQ(handle_size(link), 16);

    int m[4];
    root()->textdocument()->getdocmargins(&m[0], &m[1], &m[2], &m[3]);
    // Margins do not use the fixed point of font sizes: the half of 72.5 is stored as 50 here,
    // where a font size would have 0x8000.
    EXPECT_EQ(m[0], (72 << 16) | 50);  // hundredths below the whole points
    EXPECT_EQ(m[1] >> 16, 54);
    EXPECT_EQ(m[2] >> 16, 36);
    EXPECT_EQ(m[3] >> 16, 18);
    THPrint print = root()->textdocument()->getprintinfo();
    // The paper rectangle is four big-endian 16-bit numbers, top, left, bottom and right: 0x0318
    // is 792 and 0x0264 is 612, the page's height and width. The expected string is given its
    // length because it begins with zero bytes.
    const unsigned char* paper = reinterpret_cast<unsigned char*>(*print) + tprint::kPaperRectOff;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(paper), 8),
              std::string("\0\0\0\0\x03\x18\x02\x64", 8));

    c_vw_col_info** cols = nullptr;
    root()->get_vw_cols(&cols);
    // One block for the section, whose own records handle then has 52 bytes for each of the two
    // columns.
    ASSERT_EQ(handle_size(cols), 52);
    c_vw_col_info& block = (*cols)[0];
    EXPECT_EQ(block.get_page_no(), 1u);
    block.get_nth_record(2);
    EXPECT_EQ(block.get_column_width() >> 16, 200);
    EXPECT_EQ(block.get_before_col_gap() >> 16, 10);
    EXPECT_EQ(handle_size(block.get_records_handle()) / 52, 2);

    c_summary_info** sh = nullptr;
    root()->get_summary(&sh);
    cofif_summary_information** rec = nullptr;
    (*sh)->getsummaryinfo(&rec);
    const unsigned char* sr = reinterpret_cast<unsigned char*>(*rec);
    // A text in the summary is a 16-bit length followed, four bytes from its start, by the
    // characters; "Title" has 5.
    EXPECT_EQ(tv::read_i16_le(sr), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sr + 4), 5), "Title");
    EXPECT_EQ(tv::read_i32_le(sr + summary_layout::kDateOff[0] + 16), 1);     // month
    EXPECT_EQ(tv::read_i32_le(sr + summary_layout::kDateOff[0] + 20), 2009);  // year
    EXPECT_EQ(tv::read_i32_le(sr + summary_layout::kDateOff[1] + 16), 0);     // no save date

    c_print_info* info = root()->get_print_info();
    ASSERT_NE(info, nullptr);
    info->get_nth_record(1);
    EXPECT_EQ(info->GetPrintInfo()->height, 792.0f);

    std::string dump = cofif_dump_document(doc_);
    // Looks for lines that tie several parts together. "Text" with the page break and \r is 6
    // characters, hence [0,6), and the annotation adds none. The dump prints control characters as
    // escapes, so their backslashes are doubled here.
    for (const char* line :
         {"document: pages 1, fonts 1", "font 0: id 20 \"Times\"", "area 0: type 2 section 1",
          "paragraph 0 [0,6) pnum 0", "\"Text\\x06\\r\"", "summary title: \"Title\"",
          "section 1: first page 1, columns [200 +0 +10] [200 +10 +0]"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

// Covers the records that hang off the root beside the areas: text boxes, the presentation and the
// table of contents, each read back and the last two then released through their own Delete.
TEST_F(Builder, TextBoxesTransitionsAndContents) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    b.add_page().add_paragraph().add_run("Slide", 0, 20);
    b.add_text_box().add_paragraph().add_run("Box one", 0, 10);
    b.add_text_box().add_paragraph().add_run("Box two", 0, 10);
    b.add_page_transition(1, cofif_transition_info{5, 0, 1, 2, 1.5f, 0});
    b.add_bookmark(u"Intro", 1, 1);
    b.add_bookmark(u"Part", 2, 1);
    doc_ = b.build();
    ASSERT_NE(doc_, nullptr);

    c_area** areas = nullptr;
    root()->get_area(&areas);
    // The main area is at 0, so the first box is found at 1 and the second follows it in the order
    // of adding.
    long first_box = app_search_for_area(areas, handle_size(areas) / 200, c_area::kTextBox);
    ASSERT_EQ(first_box, 1);
    EXPECT_EQ(view((*areas)[first_box + 1]).text, "Box two\r");

    c_presentation* pres = root()->get_presentation();
    ASSERT_NE(pres, nullptr);
    c_page_transition* pt = pres->GetPageTransition();
    pt->get_nth_record(1);
    // The page's record gives the number 1, and record 1 of the transition list holds the time
    // that was set for page 1.
    EXPECT_EQ(pt->GetPageTransition()->info, 1);
    c_transition_info* ti = pres->GetTransitionInfo();
    ti->get_nth_record(1);
    EXPECT_EQ(ti->GetTransitionInfo()->time, 1.5f);

    c_table_of_contents* toc = root()->get_table_of_contents();
    ASSERT_NE(toc, nullptr);
    EXPECT_EQ(toc->GetParagraphStyle(), nullptr);
    c_bookmark* marks = toc->GetBookmark();
    marks->setinterfacecallback(tv_host_callback);
    // Two bookmarks at 48 bytes each.
    EXPECT_EQ(marks->gethandlesize(), 96);
    marks->get_nth_record(2);
    cofif_bookmark_data* d = marks->GetBookmark();
    EXPECT_EQ(d->entry, 1);
    EXPECT_EQ(d->level, 2);
    // The name is a handle of 16-bit units without a terminator: "Part" has 4 of them, 8 bytes.
    EXPECT_EQ(handle_size(d->name), 8);
    EXPECT_EQ(tv::read_u16_le(*d->name), u'P');
    int m[4];
    toc->GetTextDocument()->getdocmargins(&m[0], &m[1], &m[2], &m[3]);
    EXPECT_EQ(m[1] >> 16, 72);

    // The frame's own release of these records takes them apart completely.
    EXPECT_EQ(toc->Delete(tv_host_callback), 0);
    // Delete has released the records, so the root's pointer is cleared; otherwise TearDown's
    // disposal would come upon it again. The presentation is treated the same way.
    root()->set_table_of_contents(nullptr);
    EXPECT_EQ(pres->Delete(tv_host_callback), 0);
    root()->set_presentation(nullptr);
}

TEST_F(Builder, AListLabelFollowsTheBreakThatOpensItsParagraph) {
    // A page's first item opens a new section: the break ends the old
    // section before the label, which starts the item's text.
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    long bullets = b.add_list({ListLevel{23, 1, "\xA5", 0, 0}});
    Page& page = b.add_page();
    page.add_paragraph().add_run("Intro", 0, 12);
    ObjectSpec brk;
    brk.code = c_object::kSectionBreak;
    page.add_paragraph()
        .add_object(brk)
        .add_run("item", 0, 12)
        .set_list(bullets, 0, "\xA5\t", RunStyle{0, 12});
    doc_ = b.build();
    ASSERT_NE(doc_, nullptr);
    c_area** areas = nullptr;
    root()->get_area(&areas);
    const std::string text = view((*areas)[0]).text;
    const size_t label = text.find("\xA5\titem");
    ASSERT_NE(label, std::string::npos) << text;
    // "Intro\r" takes offsets 0 to 5 and the section break 6, so the label starts at 7, although
    // set_list was called after the break and the run had been added.
    EXPECT_EQ(label, 7u) << text;  // "Intro\r", the break, then the label
    c_list** lh = nullptr;
    (*areas)[0].get_list_data_handle(&lh);
    ASSERT_NE(lh, nullptr);
    char** labels = tv::load_ptr<char**>(reinterpret_cast<unsigned char*>(*lh) + list_layout::kLabelsOff);
    // A label record takes 32 bytes and begins with the label's offset in the text, so this is one
    // label, expected at 7.
    ASSERT_EQ(handle_size(labels), 32);
    EXPECT_EQ(tv::read_i64_le(*labels), 7);
}

TEST_F(Builder, ListLabelsAndListData) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    b.add_font("Symbol", 23);
    long bullets = b.add_list({ListLevel{23, 1, "\xA5", 0, 0}, ListLevel{23, 1, "-", 0, 0}});
    Page& page = b.add_page();
    page.add_paragraph().add_run("Intro", 0, 12);
    page.add_paragraph().add_run("one", 0, 12).set_list(bullets, 0, "\xA5\t", RunStyle{1, 12});
    // Here set_list comes before add_run, above it comes after. The label stands at the
    // paragraph's start either way.
    page.add_paragraph().set_list(bullets, 1, "-\t", RunStyle{1, 12}).add_run("two", 0, 12);
    doc_ = b.build();
    ASSERT_NE(doc_, nullptr);

    c_area** areas = nullptr;
    root()->get_area(&areas);
    AreaView main = view((*areas)[0]);
    EXPECT_EQ(main.text, "Intro\r\xA5\tone\r-\ttwo\x06\r");
    // The label has a run of its own at the paragraph start.
    EXPECT_EQ(main.runs, std::vector<uint32_t>({0, 6, 8, 12, 14, 19}));
    c_list** lh = nullptr;
    (*areas)[0].get_list_data_handle(&lh);
    ASSERT_NE(lh, nullptr);
    const unsigned char* l = reinterpret_cast<unsigned char*>(*lh);
    EXPECT_EQ(tv::read_i64_le(l + list_layout::kCountOff), 1);
    char** labels = tv::load_ptr<char**>(l + list_layout::kLabelsOff);
    ASSERT_EQ(handle_size(labels), 64);
    std::vector<int64_t> second;
    // The second record starts at byte 32 and holds four 64-bit numbers: the label's offset, its
    // length, the list's id and the level. "Intro\r" and "\xA5\tone\r" take 12 characters
    // together, and "-\t" is 2 long, which gives {12, 2, bullets, 1}.
    for (int f = 0; f < 4; ++f) second.push_back(tv::read_i64_le(*labels + 32 + 8 * f));
    EXPECT_EQ(second, (std::vector<int64_t>{12, 2, bullets, 1}));
    char** entries = tv::load_ptr<char**>(l + list_layout::kEntriesOff);
    EXPECT_EQ(tv::read_i16_le(*entries + list_layout::kEntryLevelCountOff), 2);
    char** levels = tv::load_ptr<char**>(*entries + list_layout::kEntryLevelsOff);
    // Skips one level record to reach the second level, whose text must be the "-" that it was
    // given.
    char** level_text = tv::load_ptr<char**>(*levels + list_layout::kLevelSize + list_layout::kLevelTextOff);
    EXPECT_EQ(std::string(*level_text, 1), "-");

    c_para** ph = nullptr;
    (*areas)[0].get_pararec(&ph);
    (*ph)->get_nth_record(3);
    EXPECT_EQ((*ph)->get_listid(), bullets);
    EXPECT_EQ((*ph)->get_levelno(), 1);
    (*ph)->get_nth_record(1);
    // A paragraph outside any list has the list id -1.
    EXPECT_EQ((*ph)->get_listid(), -1);
}

TEST_F(Builder, AnAreaCarriesOnlyTheListsItNames) {
    // A copy of every list in every area that uses one grew with lists
    // times areas (a long document's hundreds of lists in dozens of boxes).
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    // The lists are made in another order than the areas use them, so an area that simply took the
    // first list would show the wrong id.
    long dashes = b.add_list({ListLevel{23, 1, "-", 0, 0}});
    long bullets = b.add_list({ListLevel{23, 1, "\xA5", 0, 0}});
    b.add_list({ListLevel{0, 1, "\x01.", 0, 0}});  // named by no paragraph
    b.add_page().add_paragraph().add_run("one", 0, 12).set_list(bullets, 0, "\xA5\t", RunStyle{0, 12});
    b.add_text_box().add_paragraph().add_run("two", 0, 10).set_list(dashes, 0, "-\t", RunStyle{0, 10});
    b.add_text_box().add_paragraph().add_run("plain", 0, 10);
    doc_ = b.build();
    ASSERT_NE(doc_, nullptr);
    c_area** areas = nullptr;
    root()->get_area(&areas);
    ASSERT_EQ(handle_size(reinterpret_cast<char**>(areas)), long(3 * c_area::kRecordSize));
    // The id each area is expected to carry, in area order: the main area, the first box and the
    // second. 0 marks the box without a list item, which must have no list handle at all.
    const long expected[] = {bullets, dashes, 0};
    for (int i = 0; i < 3; ++i) {
        c_list** lh = nullptr;
        (*areas)[i].get_list_data_handle(&lh);
        if (expected[i] == 0) {
            EXPECT_EQ(lh, nullptr) << "area " << i;
            continue;
        }
        ASSERT_NE(lh, nullptr) << "area " << i;
        const unsigned char* l = reinterpret_cast<unsigned char*>(*lh);
        // The count and the size of the entries handle must agree on a single entry, so that
        // neither unused lists nor room for them remain.
        EXPECT_EQ(tv::read_i64_le(l + list_layout::kCountOff), 1) << "area " << i;
        char** entries = tv::load_ptr<char**>(l + list_layout::kEntriesOff);
        ASSERT_EQ(handle_size(entries), long(list_layout::kEntrySize)) << "area " << i;
        EXPECT_EQ(tv::read_i64_le(*entries + list_layout::kEntryIdOff), expected[i]) << "area " << i;
    }
}

// Pages sealed as they are finished make the document a whole build
// makes: notes after the last page, tables and objects numbered in text
// order (cells' tables after the pages'; a table of text alone made as its
// page is sealed, the others at the build), annotations, lists, headers,
// and text boxes (those of text alone laid out as sealed, the others at
// the build, after every other area's objects).
TEST_F(Builder, SealedPagesBuildTheSameDocument) {
    // Gives a builder the same content with or without sealing after each page. The pages differ
    // by number so that both the parts made at sealing and those left for the build occur.
    auto describe = [](CofifBuilder& b, bool seal) {
        b.add_font("Times", 20);
        b.add_font("Symbol", 23);
        long bullets = b.add_list({ListLevel{23, 1, "\xA5", 0, 0}});
        b.add_header_footer(1, c_area::kHeader).add_paragraph().add_run("Head", 0, 9);
        for (int n = 0; n < 4; ++n) {
            Page& page = b.add_page();
            Paragraph& para = page.add_paragraph();
            para.add_run("Page " + std::to_string(n), 0, 12).add_text(" caf\xC3\xA9", RunStyle{1, 11});
            // Notes on pages 0 and 2 only, with the numbers 0 and 2. Their text belongs after the
            // last page, so it cannot take its final place when its page is sealed.
            if (n % 2 == 0) para.add_note(n == 2 ? 2 : 0).add_paragraph().add_run("Note", 0, 9);
            if (n != 1) {
                // Text alone (made when sealed), but on the last page; a
                // cell that anchors a comment or holds a list item waits.
                Table& t = page.add_paragraph().add_table(36, 50);
                t.add_cell(0, 0, 10, 40)
                    .add_paragraph()
                    .add_run("plain", 0, 10)
                    .add_text(" \xC3\xA9", RunStyle{1, 9});
                // A cell without any paragraph, which both ways of building must lay out alike.
                t.add_cell(0, 40, 10, 80);
                Paragraph& last = t.add_cell(10, 0, 20, 80).add_paragraph();
                last.add_run("more", 0, 10);
                AnnotationSpec comment;
                comment.text = "in a cell";
                if (n == 2) last.add_annotation(comment);
                if (n == 3) last.set_list(bullets, 0, "\xA5\t", RunStyle{1, 10});
                t.add_border(0, 10, 80, 10, 1, 2, 0xFF0000);
            }
            if (n == 1) {
                Table& t = page.add_paragraph().add_table(72, 100);
                Cell& cell = t.add_cell(0, 0, 20, 50);
                cell.add_paragraph().add_run("cell", 0, 10).add_graphic("pict", 10, 10, 0, 0, false);
                // A table within a cell: it is numbered after the tables that stand on the pages,
                // even those of pages added later.
                cell.add_paragraph().add_table().add_cell(0, 0, 5, 5).add_paragraph().add_run("in", 0, 8);
                t.add_cell_borders();
            }
            if (n == 2) {
                AnnotationSpec note;
                note.text = "comment";
                note.author = u"A";
                page.add_paragraph().add_run("marked", 0, 12).add_annotation(note);
                page.add_paragraph().add_run("item", 0, 12).set_list(bullets, 0, "\xA5\t", RunStyle{1, 12});
            }
            // The data is 300 times one letter, 'a' on page 0 up to 'd' on page 3, so data that
            // ended up with another page's object would show.
            page.add_paragraph().add_graphic(std::string(300, char('a' + n)), 20, 20, 5, 5);
            Area& box = b.add_text_box(uint32_t(n + 1));
            box.add_paragraph()
                .add_run("Box " + std::to_string(n), 0, 10)
                .add_text(" \xC3\xA9", RunStyle{1, 9});
            box.add_paragraph();
            // A box with a graphic and, on page 3, one with a note are the boxes that cannot be
            // laid out at sealing, since their objects come after those of the other areas.
            if (n == 1)
                b.add_text_box().add_paragraph().add_run("x", 0, 9).add_graphic("pict", 5, 5, 0, 0, false);
            if (n == 3) b.add_text_box().add_paragraph().add_run("noted", 0, 9).add_note(0).add_paragraph();
            if (seal) b.seal_pages();
        }
        // Added after the last seal, so a sealed builder also has a box that it meets for the
        // first time in build.
        b.add_text_box().add_paragraph().add_run("Box", 0, 10);
    };
    CofifBuilder whole(tv_host_callback), sealed(tv_host_callback);
    describe(whole, false);
    describe(sealed, true);
    doc_ = whole.build();
    char** other = sealed.build();
    ASSERT_NE(doc_, nullptr);
    ASSERT_NE(other, nullptr);
    const std::string expected = cofif_dump_document(doc_), got = cofif_dump_document(other);
    // TearDown releases only doc_, so the second document is disposed of here, once its dump has
    // been taken.
    cofif_dispose_document(other);
    // Makes sure that the dump shows the four pages, as two equal but empty dumps would pass the
    // comparison too.
    EXPECT_NE(expected.find("pages 4"), std::string::npos) << expected;
    EXPECT_EQ(got, expected);
    // Sealed and never built: the tables' blocks made go with the builder.
    CofifBuilder dropped(tv_host_callback);
    // The builder is destroyed at the end of the test body, before TearDown runs, so blocks it
    // failed to release would still be there for the leak check.
    describe(dropped, true);
}

// Sealed pages keep large object data deflated until the build: the handles
// delivered hold the bytes given, whether they deflated well (a drawing's
// repeated records), not at all (noise) or were too small to try.
TEST_F(Builder, SealedObjectDataComesBackWhole) {
    std::string records;
    // Each record is 6 + 1 + 20 = 27 bytes, 10800 in all, and the same few come round again and
    // again, so they deflate well.
    for (int i = 0; i < 400; ++i) records += "shape " + std::to_string(i % 7) + std::string(20, char(i % 3));
    std::string noise(4096, '\0');
    uint32_t x = 12345;
    // The top byte of a linear congruential generator. The unsigned arithmetic wraps by
    // definition, so the noise is the same in every run.
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    // The string of 511 letters would deflate well but is the one too small to try; the last entry
    // joins a part that deflates to one that does not.
    const std::vector<std::string> datas = {records, noise, std::string(511, 'z'), records + noise};
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    for (const std::string& d : datas) {
        b.add_page().add_paragraph().add_run("p", 0, 12).add_graphic(d, 20, 20, 5, 5);
        b.seal_pages();
    }
    // Given deflated already (the reading threads deflate drawings'
    // containers): on a sealed page and on the last one, never sealed.
    uLongf n = compressBound(static_cast<uLong>(records.size()));
    // n is the room that compress2 may use and afterwards the number of bytes it wrote, so the
    // string is cut to n before it is passed on.
    std::string packed(n, '\0');
    ASSERT_EQ(
        compress2(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(records.data()),
                  static_cast<uLong>(records.size()), 1),
        Z_OK);
    packed.resize(n);
    // The last argument is the size of the data before it was deflated. It tells the builder that
    // the bytes are packed already, and the handle must still deliver the records themselves.
    b.add_page()
        .add_paragraph()
        .add_run("p", 0, 12)
        .add_graphic(packed, 20, 20, 5, 5, true, {}, records.size());
    b.seal_pages();
    b.add_page()
        .add_paragraph()
        .add_run("last", 0, 12)
        .add_graphic(packed, 20, 20, 5, 5, true, {}, records.size());
    long err = -1;
    doc_ = b.build(&err);
    ASSERT_NE(doc_, nullptr);
    EXPECT_EQ(err, 0);
    c_object** objects = nullptr;
    root()->get_object(&objects);
    std::vector<std::string> got;
    // The page breaks are objects too, so only graphics are collected. They come in page order,
    // which is the order of datas followed by the two packed copies.
    for (long i = 0; i < handle_size(objects) / 140; ++i) {
        char** data = (*objects)[i].get_object_hndl();
        if ((*objects)[i].get_object_type() == c_object::kGraphic && data)
            got.emplace_back(*data, static_cast<size_t>(handle_size(data)));
    }
    std::vector<std::string> want = datas;
    want.push_back(records);
    want.push_back(records);
    EXPECT_EQ(got, want);
}

// A sealed page's drawing comes deflated in its handle and the host's
// picture calls inflate it there when a writer first gives it them, locked
// or not: the writer walks the container as made, and the listing shows its
// shapes as a whole build's does. Packed bytes that do not inflate answer a
// bad block and stay as they were. A map's container (hundreds of kB) is
// deflated in chunks on several threads and inflates the same. On several
// threads a sealed page's drawings are deflated while the next page is
// made: each comes back to its own object, the last page's too.
class SealedDrawings : public Builder, public ::testing::WithParamInterface<std::tuple<int, unsigned>> {};

// Runs for each pair of shape count and thread count. The sealed document is compared with a whole
// build, then its handles are taken through the host's picture calls one by one.
TEST_P(SealedDrawings, InflateWhereTheWriterWalksThem) {
    const auto [shapes, threads] = GetParam();
    // Each drawing its own, so that one put back on another object shows.
    auto make = [&](int shift) {
        testkit::Container drawing;
        for (int i = 0; i < shapes; ++i)
            drawing.add(nuvik::pci_kind::kRect, i % 500 + shift, 2 * (i % 300), i % 500 + 10,
                        2 * (i % 300) + 10, {testkit::pen(1, 0x102030 + uint32_t(i % 7))});
        return drawing.str();
    };
    const std::vector<std::string> containers = {make(0), make(1), make(2), make(3)};
    // Only the large count has to exceed two chunks, so that deflating really is split; the small
    // one covers containers that need no splitting.
    if (shapes > 100) {
        ASSERT_GT(containers[0].size(), 2 * nuvik::chunk_deflater::kChunkSize);
    }
    // Pages of one, two and one drawing; the last page's is laid out at the build.
    const std::vector<std::vector<size_t>> pages = {{0}, {1, 2}, {3}};
    auto describe = [&](CofifBuilder& b, bool seal) {
        // Set before the first page, so that it holds for every drawing that sealing packs.
        b.set_packing_threads(threads);
        b.add_font("Times", 20);
        for (const std::vector<size_t>& page : pages) {
            Paragraph& p = b.add_page().add_paragraph();
            p.add_run("p", 0, 12);
            for (size_t d : page) p.add_graphic(containers[d], 20, 20, 5, 5);
            // Called after the last page as well, but the page added last stays open until the
            // build, so drawing 3 is delivered unpacked.
            if (seal) b.seal_pages();
        }
    };
    CofifBuilder whole(tv_host_callback), sealed(tv_host_callback);
    describe(whole, false);
    describe(sealed, true);
    char** expected_doc = whole.build();
    doc_ = sealed.build();
    ASSERT_NE(expected_doc, nullptr);
    ASSERT_NE(doc_, nullptr);
    const std::string expected = cofif_dump_document(expected_doc);
    cofif_dispose_document(expected_doc);
    // The smaller count is 60, so shape 39 exists in both cases. Finding it shows that the dump
    // does list shapes.
    EXPECT_NE(expected.find("shape 39: kind 2"), std::string::npos) << expected;
    // Comes before the handles are examined on purpose useful to know: they are still expected to
    // be packed below, so dumping must not inflate them in place.
    EXPECT_EQ(cofif_dump_document(doc_), expected);

    c_object** objects = nullptr;
    root()->get_object(&objects);
    std::vector<char**> drawings;
    for (long i = 0; i < handle_size(objects) / 140; ++i)
        if ((*objects)[i].get_object_type() == c_object::kGraphic)
            drawings.push_back((*objects)[i].get_object_hndl());
    ASSERT_EQ(drawings.size(), containers.size());
    // Sends one picture operation for a handle through the host callback and returns its answer,
    // as a writer would when it starts or ends its walk over the container.
    auto walk = [](char** h, int64_t operation) {
        afs_pict_container_ref ref{};
        ref.picture = h;
        nuvik::pci_request req{operation, &ref, 0, 0};
        return tv_host_callback(host_sel::kPictureContainer, &req, nullptr);
    };
    auto bytes = [](char** h) { return std::string(*h, static_cast<size_t>(handle_size(h))); };
    nuvik::pci_packed_header head;
    for (size_t k = 0; k < 3; ++k) {
        // Under a quarter of the original size, so the handle really holds deflated bytes, with a
        // header in front that records the full size.
        ASSERT_LT(handle_size(drawings[k]), long(containers[k].size()) / 4);
        std::memcpy(&head, *drawings[k], sizeof head);
        EXPECT_EQ(head.magic, nuvik::kPciPackedMagic);
        EXPECT_EQ(head.size, containers[k].size());
    }
    EXPECT_EQ(bytes(drawings[3]), containers[3]);
    // Inflating makes the block larger. One of the three is locked first, to show that this works
    // on a locked handle too and that the lock is still set afterwards.
    HLock(drawings[1]);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(walk(drawings[k], nuvik::kPciStart), 0);
        // Compared inside EXPECT_TRUE so that a failure prints the index and not the whole
        // container.
        EXPECT_TRUE(bytes(drawings[k]) == containers[k]) << k;
        EXPECT_EQ(walk(drawings[k], nuvik::kPciEnd), 0);
    }
    EXPECT_TRUE(HGetState(drawings[1]) & (1 << kHandleLockedBit));

    // Damaged: the deflated bytes cut short.
    std::string packed(sizeof head, '\0');
    // The header promises the full size of a container, but only forty 'x' bytes follow it, which
    // cannot yield that much.
    head = {nuvik::kPciPackedMagic, 0, containers[0].size()};
    std::memcpy(packed.data(), &head, sizeof head);
    packed += std::string(40, 'x');
    char** damaged = NewHandle(static_cast<Size>(packed.size()));
    std::memcpy(*damaged, packed.data(), packed.size());
    EXPECT_EQ(walk(damaged, nuvik::kPciStart), engine_err::kBadBlock);
    // A failed start must leave the handle's size and bytes as they were. The handle belongs to no
    // document, so the test disposes of it itself.
    EXPECT_EQ(bytes(damaged), packed);
    DisposeHandle(damaged);
}

// Two sizes by two thread counts make four cases, among them a large container on one thread and a
// small one on several.
INSTANTIATE_TEST_SUITE_P(Sizes, SealedDrawings,
                         ::testing::Combine(::testing::Values(60, 12000), ::testing::Values(1u, 4u)));

// A block deflated in chunks inflates to itself, and the bytes do not
// depend on the number of threads; at chunk boundaries and past them.
TEST(ChunkDeflater, InflatesBackAndIsTheSameOnAnyThreads) {
    constexpr size_t kChunk = nuvik::chunk_deflater::kChunkSize;
    uint32_t seed = 7;
    // Three full chunks and 17 bytes, so the full length ends in a short fourth chunk.
    std::string data(3 * kChunk + 17, '\0');
    // Of every three blocks of 4096 bytes the first is noise and the other two repeat a text. The
    // text has 25 characters, and i % 26 also picks its closing zero byte, so the period is 26.
    for (size_t i = 0; i < data.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Text-like: runs that repeat across chunks (the dictionary matters), and noise.
        data[i] = (i / 4096) % 3 ? char("<w:r><w:t>abc</w:t></w:r>"[i % 26]) : char(seed >> 24);
    }
    // Nothing, a single byte, exactly one chunk, one byte into the second, and several chunks with
    // a short last one.
    for (size_t n : {size_t(0), size_t(1), kChunk, kChunk + 1, data.size()}) {
        std::string first;
        for (unsigned threads : {1u, 3u, 8u}) {
            std::string packed;
            ASSERT_TRUE(nuvik::chunk_deflater::deflate(reinterpret_cast<const unsigned char*>(data.data()), n,
                                                       1, threads, 5, &packed))
                << n;
            ASSERT_GE(packed.size(), 5u);
            // The 5 passed to deflate asks for that many bytes ahead of the stream. They are left
            // zero, and the stream is read from behind them.
            EXPECT_EQ(packed.substr(0, 5), std::string(5, '\0'));
            std::string back(n, '\0');
            // uncompress takes the room available and gives back the size it wrote. The room is
            // exactly n, so a stream that held more would fail rather than pass.
            uLongf got = static_cast<uLongf>(n);
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &got,
                                 reinterpret_cast<const Bytef*>(packed.data() + 5), uLong(packed.size() - 5)),
                      Z_OK)
                << n << " on " << threads;
            EXPECT_EQ(got, n);
            EXPECT_TRUE(back == data.substr(0, n)) << n << " on " << threads;
            // The result on one thread becomes the reference. It is never empty, even for n = 0,
            // because of the 5 leading bytes, so this branch is taken once for each size.
            if (first.empty())
                first = packed;
            else
                EXPECT_TRUE(packed == first) << n << " on " << threads;
        }
    }
}

TEST(BuilderDispose, NullAndForeignInputsAreSafe) {
    long live = tvmac_live_block_count();
    EXPECT_EQ(cofif_dispose_document(nullptr), 0);
    // Too small to hold a root record. It must be released all the same, since the block count at
    // the end includes it.
    char** small = NewHandleClear(8);
    EXPECT_EQ(cofif_dispose_document(small), 0);
    // A root whose slots hold garbage releases only what is live.
    char** root = NewHandleClear(c_cofifdata::kSize);
    char** area = NewHandleClear(c_area::kRecordSize);
    // The area block itself is real, but its text slot points nowhere, as does the root's object
    // slot below. Disposal has to release the area and pass over both.
    tv::store_ptr(*area + c_area::kTextOff, reinterpret_cast<char**>(0x1234));
    tv::store_ptr(*root + c_cofifdata::kAreaOff, area);
    tv::store_ptr(*root + c_cofifdata::kObjectOff, reinterpret_cast<char**>(0x10));
    EXPECT_EQ(cofif_dispose_document(root), 0);
    EXPECT_EQ(tvmac_live_block_count(), live);
    EXPECT_EQ(cofif_dump_document(nullptr), "no document\n");
}

TEST(BuilderDispose, DeletesTheListedTemporaryFiles) {
    long live = tvmac_live_block_count();
    cofif_build::CofifBuilder b(tv_host_callback);
    b.add_page();
    long err = 0;
    char** doc = b.build(&err);
    ASSERT_NE(doc, nullptr) << err;
    // The file must exist before FSPathMakeRef is called, as a reference is made to an existing
    // file, so it is written and closed first.
    std::string path = std::string(tvmac_temp_folder()) + "/builder-dispose-picture.png";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("picture", f);
    std::fclose(f);
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    ASSERT_EQ(reinterpret_cast<c_cofifdata*>(*doc)->AppendFSRef(ref), 0);
    EXPECT_EQ(cofif_dispose_document(doc), 0);
    // access answers something other than 0 once the path no longer exists.
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "an unconsumed picture file outlived its document";
    // The builder was made after the count was taken and is still in scope, so this also says that
    // it holds no blocks of its own after build.
    EXPECT_EQ(tvmac_live_block_count(), live);
}

}  // namespace
