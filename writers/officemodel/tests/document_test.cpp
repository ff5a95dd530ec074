// Reading built cofif documents into the model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/picture_container.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CCell.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CFootnote.h"
#include "officemodel/CHeaderFooter.h"
#include "officemodel/CImages.h"
#include "officemodel/CPage.h"
#include "officemodel/CPageSetup.h"
#include "officemodel/CSection.h"
#include "officemodel/CShape.h"
#include "officemodel/CSummaryInformation.h"
#include "officemodel/CTable.h"
#include "testkit/testkit.h"

namespace {
using namespace cofif_build;

// A missing page and a page without text both give an empty string, so a wrong page count shows as
// a failed comparison and not as a crash.
std::string PageText(const CDocument& doc, unsigned page) {
    CPage* p = doc.m_pages.GetIndexPage(page);
    if (p == nullptr || p->m_text.m_text == nullptr) return {};
    return std::string(*p->m_text.m_text, static_cast<size_t>(doc.m_wrapper.GetHandleSize(p->m_text.m_text)));
}

std::string TextOf(const CWrapper& w, const CText& t) {
    if (t.m_text == nullptr) return {};
    return std::string(*t.m_text, static_cast<size_t>(w.GetHandleSize(t.m_text)));
}

// Each test describes a document in builder_, then Read builds it into cofif_ and reads that into
// doc_. TearDown frees one model and one delivery, so a test that reads more than once must
// dispose the earlier pair itself.
class DocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ = testkit::live_blocks();
        std::memset(options_, 0, sizeof options_);
        std::memset(&filter_, 0, sizeof filter_);
        filter_.callback = testkit::host::callback;
        // The filter record points at the fixture's own option bytes, so a later SetOptions is
        // seen without filling the record again, and a test can look there for what the reading
        // wrote back.
        filter_.options = options_;
        doc_ = CDocument();
        font_ = builder_.add_font("Times", 20);
    }
    void TearDown() override {
        testkit::host::reset();
        // The model and the delivery both go before the blocks are counted, so a block that either
        // leaves behind shows as a difference. After a test that has disposed them itself, doc_ is
        // a fresh document and cofif_ is null.
        EXPECT_EQ(doc_.DisposeDocument(), 0);
        cofif_dispose_document(cofif_);
        EXPECT_EQ(testkit::live_blocks(), start_) << "host blocks left behind";
    }
    // Answers the reading's error code. With withoutAreas the reading gets a delivery that has no
    // text areas, and so makes no pages.
    long Read(unsigned char mode = 0, bool withoutAreas = false) {
        long err = 0;
        cofif_ = builder_.build(&err);
        EXPECT_NE(cofif_, nullptr) << err;
        if (cofif_ == nullptr) return err;
        c_cofifdata data;
        // This copies the record's bytes only; the handles in it are still the ones cofif_ holds.
        std::memcpy(static_cast<void*>(&data), *cofif_, sizeof data);
        data.set_data(&filter_);
        if (withoutAreas) {
            c_area** none = nullptr;
            // cofif_ keeps its area handle, so the disposal in TearDown can still free the areas.
            data.set_cofifdata_area(&none);  // only in this copy
        }
        return doc_.ReadFromCofifToGeneralLayer(data, &filter_, mode);
    }
    // Sets the option word at byte 0 and the one at byte 8 in the machine's byte order. The second
    // is set to 0 unless given, which also wipes what an earlier reading left there; the other
    // bytes stay untouched.
    void SetOptions(uint32_t word, uint32_t write = 0) {
        std::memcpy(options_, &word, 4);
        std::memcpy(options_ + 8, &write, 4);
    }

    CofifBuilder builder_{testkit::host::callback};
    int font_ = 0;
    unsigned char options_[236];
    filter_api_interface_io_rec filter_;
    CDocument doc_;
    char** cofif_ = nullptr;
    long start_ = 0;
};

TEST_F(DocumentTest, PagesEndAtPageBreaksWithPageRelativeOffsets) {
    Page& p1 = builder_.add_page();
    p1.add_paragraph().add_run("Hello", font_, 12);
    p1.add_paragraph().add_run("Big ", font_, 18, c_style::kBold).add_run("world", font_, 10);
    builder_.add_page().add_paragraph().add_run("Second", font_, 12);
    ASSERT_EQ(Read(), 0);

    ASSERT_EQ(doc_.m_pages.GetPageCount(), 2u);
    EXPECT_EQ(doc_.m_totalPages, 2u);
    // Each page ends in its break placeholder before the last carriage return.
    EXPECT_EQ(PageText(doc_, 0), std::string("Hello\rBig world\x06\r"));
    EXPECT_EQ(PageText(doc_, 1), std::string("Second\x06\r"));

    const CText& t1 = doc_.m_pages.GetIndexPage(0)->m_text;
    ASSERT_EQ(t1.m_paragraphs.GetParagraphCount(), 2u);
    // "Hello" and its carriage return take offsets 0 to 5, so the second paragraph starts at 6.
    // Its length of 11 is "Big world" with 9 characters, the page break placeholder and the last
    // carriage return.
    EXPECT_EQ(t1.m_paragraphs.GetIndexParagraph(0)->m_textOffset, 0u);
    EXPECT_EQ(t1.m_paragraphs.GetIndexParagraph(1)->m_textOffset, 6u);
    EXPECT_EQ(t1.m_paragraphs.GetIndexParagraph(1)->m_length, 11u);
    // Runs: the bold run and its size.
    bool foundBold = false;
    // The bold run is searched for by its face, so the test does not depend on how many runs the
    // page was cut into. "Big " starts with the second paragraph at 6 and has 4 characters.
    for (unsigned i = 0; i < t1.m_styles.GetStyleCount(); ++i) {
        CStyle* s = t1.m_styles.GetIndexStyle(i);
        if (s->m_faceStyle & c_style::kBold) {
            foundBold = true;
            EXPECT_EQ(s->m_start, 6u);
            EXPECT_EQ(s->m_length, 4u);
            EXPECT_NEAR(s->m_fontSize, 18.0f, 0.01f);
        }
    }
    EXPECT_TRUE(foundBold);
    const CText& t2 = doc_.m_pages.GetIndexPage(1)->m_text;
    ASSERT_GE(t2.m_paragraphs.GetParagraphCount(), 1u);
    // The first page holds 17 characters, so an offset still counted from the start of the
    // document could not be 0 here.
    EXPECT_EQ(t2.m_paragraphs.GetIndexParagraph(0)->m_textOffset, 0u);
    EXPECT_EQ(t2.m_styles.GetIndexStyle(0)->m_start, 0u);
}

TEST_F(DocumentTest, UnicodeReplacementsAreRebasedToTheirPage) {
    builder_.add_page().add_paragraph().add_text("caf\xC3\xA9", RunStyle{});
    builder_.add_page().add_paragraph().add_text("\xE2\x82\xAC 5", RunStyle{});
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(doc_.m_pages.GetPageCount(), 2u);
    // Each replaced character takes one place in the text: the accented e follows "caf" at
    // position 3, and the euro sign opens the second page at 0. A position not rebased to its page
    // would miss the second entry.
    struct Expect {
        unsigned page;
        long position;
        uint16_t unit;
    } expect[] = {{0, 3, 0x00E9}, {1, 0, 0x20AC}};
    for (const Expect& e : expect) {
        const CText& t = doc_.m_pages.GetIndexPage(e.page)->m_text;
        EXPECT_EQ(t.m_unicodeCount, 1) << e.page;
        UnicodeEntry* u = t.GetUnicodeChar(e.position);
        ASSERT_NE(u, nullptr) << e.page;
        // The unit is stored with its high byte first, whatever the machine's order: 0x20 then
        // 0xAC for U+20AC.
        EXPECT_EQ((u->m_unit[0] << 8) | u->m_unit[1], e.unit);
    }
}

TEST_F(DocumentTest, InlinePicturesGoToTheirPageInTextOrder) {
    FSRef a{}, b{};
    // The first byte of each file reference is only a mark that tells the two pictures apart in
    // the model.
    a.hidden[0] = 1;
    b.hidden[0] = 2;
    Paragraph& para = builder_.add_page().add_paragraph();
    para.add_run("x", font_, 12).add_picture(a, 100, 50, 0x4A504547);
    para.add_run("yy", font_, 12).add_picture(b, 10, 20, 0x504E4720);
    ASSERT_EQ(Read(), 0);
    const CImagesList& images = doc_.m_pages.GetIndexPage(0)->m_images;
    ASSERT_EQ(images.GetImagesCount(), 2u);
    EXPECT_EQ(images.GetIndexImages(0)->m_info.m_fileRef[0], 1);
    EXPECT_EQ(images.GetIndexImages(1)->m_info.m_fileRef[0], 2);
    // A picture takes one character place in the text: "x" is at 0, the first picture at 1, "yy"
    // at 2 and 3, the second picture at 4.
    EXPECT_EQ(images.GetIndexImages(0)->m_textPosition, 1u);
    EXPECT_EQ(images.GetIndexImages(1)->m_textPosition, 4u);
    EXPECT_EQ(images.GetIndexImages(0)->m_width, 100);
    EXPECT_EQ(images.GetIndexImages(0)->m_height, 50);
}

// A writer that reads nothing more from the delivery takes each drawing of
// the main text out of it once read; the model keeps the shapes either way
// and the two disposals free every block once (the fixture counts them).
TEST_F(DocumentTest, ReadDrawingsLeaveTheDeliveryOnlyWhenAsked) {
    std::vector<uint8_t> container;
    nuvik::pci_begin(container);
    nuvik::afs_pci_shape_header rect{};
    rect.kind = nuvik::pci_kind::kRect;
    nuvik::pci_append_shape(container, rect, {{0x1003, 1, {1, 2, 3, 4}}});
    builder_.add_page()
        .add_paragraph()
        .add_run("x", font_, 12)
        .add_graphic(std::string(container.begin(), container.end()), 10, 10, 0, 0);
    ASSERT_EQ(Read(), 0);
    // This copy shares its handles with cofif_, so a drawing taken out through it is gone from the
    // delivery itself, and TearDown must not find it there again.
    c_cofifdata data;
    std::memcpy(static_cast<void*>(&data), *cofif_, sizeof data);
    data.set_data(&filter_);
    // Counts the graphic objects that still have their drawing. The object handle is fetched anew
    // at each call, and the records are stepped through by kRecordSize in bytes, the size they
    // have in the delivery.
    auto drawingsKept = [&] {
        c_object** objects = nullptr;
        data.get_object(&objects);
        const long count = objects == nullptr
                               ? 0
                               : doc_.m_wrapper.GetHandleSize(reinterpret_cast<char**>(objects)) /
                                     static_cast<long>(c_object::kRecordSize);
        long kept = 0;
        for (long i = 0; i < count; ++i) {
            auto* o =
                reinterpret_cast<c_object*>(reinterpret_cast<char*>(*objects) + i * c_object::kRecordSize);
            if (o->get_object_type() == c_object::kGraphic && o->get_object_hndl() != nullptr) ++kept;
        }
        return kept;
    };
    // After the ordinary reading the shapes are in the model and the drawing is still in the
    // delivery, so the second document can be read from the same data.
    EXPECT_EQ(doc_.m_pages.GetIndexPage(0)->m_graphics.groups.GetGroupCount(), 1u);
    EXPECT_EQ(drawingsKept(), 1);

    CDocument taking;
    // The flag must be set before the reading, which is when the drawings are taken out.
    taking.m_releaseReadDrawings = 1;
    ASSERT_EQ(taking.ReadFromCofifToGeneralLayer(data, &filter_, 0), 0);
    // The group is still there although its source has gone, so the model does not depend on the
    // delivered drawing.
    EXPECT_EQ(taking.m_pages.GetIndexPage(0)->m_graphics.groups.GetGroupCount(), 1u);
    EXPECT_EQ(drawingsKept(), 0);
    EXPECT_EQ(taking.DisposeDocument(), 0);
}

// A writer that writes page by page leaves the main text's drawings in the
// delivery; each page's come into its graphics, in the text's order, when
// that page asks for them, and leave the delivery then.
TEST_F(DocumentTest, DeferredDrawingsComeWithTheirPage) {
    // The drawings get one, two and three shapes, so their shape counts tell which drawing came to
    // which page and in what order.
    auto drawing = [](int shapes) {
        std::vector<uint8_t> container;
        nuvik::pci_begin(container);
        nuvik::afs_pci_shape_header rect{};
        rect.kind = nuvik::pci_kind::kRect;
        for (int i = 0; i < shapes; ++i)
            nuvik::pci_append_shape(container, rect, {{0x1003, 1, {1, 2, 3, 4}}});
        return std::string(container.begin(), container.end());
    };
    builder_.add_page()
        .add_paragraph()
        .add_run("one", font_, 12)
        .add_graphic(drawing(1), 10, 10, 0, 0)
        .add_graphic(drawing(2), 10, 10, 0, 0);
    builder_.add_page().add_paragraph().add_run("two", font_, 12).add_graphic(drawing(3), 10, 10, 0, 0);
    ASSERT_EQ(Read(), 0);  // doc_ is the whole reading, for the disposal
    c_cofifdata data;
    std::memcpy(static_cast<void*>(&data), *cofif_, sizeof data);
    data.set_data(&filter_);
    auto kept = [&] {
        c_object** objects = nullptr;
        data.get_object(&objects);
        long n = 0;
        for (long i = 0; i < doc_.m_wrapper.GetHandleSize(reinterpret_cast<char**>(objects)) /
                                 static_cast<long>(c_object::kRecordSize);
             ++i) {
            auto* o =
                reinterpret_cast<c_object*>(reinterpret_cast<char*>(*objects) + i * c_object::kRecordSize);
            if (o->get_object_type() == c_object::kGraphic && o->get_object_hndl() != nullptr) ++n;
        }
        return n;
    };
    // Gives the number of shapes in each group of a page, in the list's order; an empty result
    // means that no drawing has come to the page yet.
    auto shapes = [](CDocument& d, unsigned page) {
        std::vector<unsigned> counts;
        CGraphics& g = d.m_pages.GetIndexPage(page)->m_graphics;
        for (unsigned i = 0; i < g.groups.GetGroupCount(); ++i)
            counts.push_back(g.groups.GetIndexGroup(i)->shapes.GetShapeCount());
        return counts;
    };
    const std::vector<unsigned> first = shapes(doc_, 0), second = shapes(doc_, 1);
    // Makes sure that the whole reading found both drawings of the first page, since comparing two
    // empty lists later would prove nothing.
    ASSERT_EQ(first.size(), 2u);

    CDocument paged;
    ASSERT_EQ(read_delivered_document(&data, paged, 0, true, true), 0);
    // The pages exist after the paged reading but hold no groups, and all three drawings are still
    // in the delivery.
    EXPECT_TRUE(shapes(paged, 0).empty());
    EXPECT_TRUE(shapes(paged, 1).empty());
    EXPECT_EQ(kept(), 3);
    // The second page is asked for first, to show that pages need not come in order. Its one
    // drawing brings the count from 3 to 2, and the two of the first page then bring it to 0.
    EXPECT_EQ(paged.ReadPageDrawings(1), 0);
    EXPECT_EQ(shapes(paged, 1), second);
    EXPECT_EQ(kept(), 2);
    EXPECT_EQ(paged.ReadPageDrawings(0), 0);
    EXPECT_EQ(shapes(paged, 0), first);
    EXPECT_EQ(kept(), 0);
    EXPECT_EQ(paged.ReadPageDrawings(0), 0);  // read once only
    EXPECT_EQ(shapes(paged, 0), first);
    EXPECT_EQ(paged.ReadPageDrawings(7), 0);  // no such page
    EXPECT_EQ(paged.DisposeDocument(), 0);
}

// A writer that writes page by page keeps each page's runs packed until the
// page is prepared, then has them byte for byte as a whole reading does; and
// the main text's records leave the delivery once the pages hold them.
TEST_F(DocumentTest, PagedRunsWaitPackedAndTheDeliveredTextGoes) {
    struct Run {
        const char* text;
        double size;
        uint32_t face, rgb;
    };
    // Neighbouring runs differ in size, face or colour, except "six " and "seven ", which share
    // one format. Both readings must treat that pair alike.
    const std::vector<std::vector<Run>> pages = {
        {{"one ", 12, 0, 0}, {"two ", 14, 1, 0}, {"three ", 12, 0, 0}, {"four", 12, 0, 0xFF0000}},
        {{"five", 9, 2, 0x00FF00}},
        {{"six ", 12, 0, 0}, {"seven ", 12, 0, 0}, {"eight", 14, 1, 0}},
    };
    for (const auto& runs : pages) {
        Paragraph& para = builder_.add_page().add_paragraph();
        for (const Run& r : runs) para.add_run(r.text, font_, r.size, r.face, r.rgb);
    }
    ASSERT_EQ(Read(), 0);
    c_cofifdata data;
    std::memcpy(static_cast<void*>(&data), *cofif_, sizeof data);
    data.set_data(&filter_);
    // Joins the page's CStyle records as raw bytes, so the comparison covers every field, even
    // those that no test names. Both readings must therefore fill the records in exactly the same
    // way.
    auto runs = [](const CDocument& d, unsigned page) {
        const CStyleList& list = d.m_pages.GetIndexPage(page)->m_text.m_styles;
        std::string bytes;
        for (unsigned i = 0; i < list.GetStyleCount(); ++i)
            bytes.append(reinterpret_cast<const char*>(list.GetIndexStyle(i)), sizeof(CStyle));
        return bytes;
    };
    // Finds the main text's area record in the delivery. The pointer leads into the block of the
    // area handle, so it is fetched again after the paged reading and not kept across it.
    auto mainText = [&]() {
        c_area** areas = nullptr;
        data.get_area(&areas);
        const long index = CCommonUtilities::IdentifyCArea(doc_.m_wrapper, areas, c_area::kMainText, 0);
        return reinterpret_cast<c_area*>(reinterpret_cast<char*>(*areas) + index * c_area::kRecordSize);
    };
    c_style** styles = nullptr;
    mainText()->get_style(&styles);
    // The whole reading has left the run records in place, so their absence further down is the
    // work of the paged reading.
    ASSERT_NE(styles, nullptr);

    CDocument paged;
    ASSERT_EQ(read_delivered_document(&data, paged, 0, true, true), 0);
    char** text = nullptr;
    mainText()->get_style(&styles);
    mainText()->get_text(&text);
    EXPECT_EQ(styles, nullptr);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(paged.m_pages.GetPageCount(), 3u);
    for (unsigned p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        CPage* page = paged.m_pages.GetIndexPage(p);
        ASSERT_NE(page->m_packedRuns, nullptr);
        // Until the page is prepared its run list is empty while its text is already complete, so
        // code that needs the runs must call PreparePage first.
        EXPECT_EQ(page->m_text.m_styles.GetStyleCount(), 0u);
        EXPECT_EQ(PageText(paged, p), PageText(doc_, p));
        EXPECT_EQ(paged.PreparePage(p), 0);
        // Preparing the page gives up the packed form, so the runs are not held twice.
        EXPECT_EQ(page->m_packedRuns, nullptr);
        EXPECT_GT(page->m_text.m_styles.GetStyleCount(), 0u);
        EXPECT_EQ(runs(paged, p), runs(doc_, p));
    }
    EXPECT_EQ(paged.PreparePage(7), 0);  // no such page

    // A handle that is no packing is refused, the list left as it was.
    CText broken;
    // The refused text is never disposed, so it must own no block afterwards; the block count in
    // TearDown would show one.
    broken.InitializeText(paged.m_wrapper);
    char** bad = nullptr;
    ASSERT_EQ(paged.m_wrapper.NewHandle(&bad, 20), 0);
    const uint32_t counts[2] = {1, 1};
    std::memcpy(*bad, counts, sizeof counts);
    EXPECT_EQ(broken.UnpackStyles(bad), tv_err::kBadBlock);
    EXPECT_TRUE(broken.m_styles.IsNil());
    // UnpackStyles does not take over a handle it refuses, so the caller still has to free it.
    paged.m_wrapper.DisposeHandle(&bad);
    EXPECT_EQ(paged.DisposeDocument(), 0);
}

TEST_F(DocumentTest, TablesOfThePageCarryTheirCellTexts) {
    Paragraph& para = builder_.add_page().add_paragraph();
    para.add_run("Before", font_, 12);
    Table& table = para.add_table();
    table.add_cell(0, 0, 20, 50).add_paragraph().add_run("left", font_, 10);
    table.add_cell(0, 50, 20, 100).add_paragraph().add_run("right", font_, 10);
    ASSERT_EQ(Read(), 0);
    CPage* page = doc_.m_pages.GetIndexPage(0);
    ASSERT_EQ(page->m_tables.GetTableCount(), 1u);
    // The page keeps the number of tables beside the list, and the two must agree.
    EXPECT_EQ(page->m_tableCount, 1u);
    CTable* t = page->m_tables.GetIndexTable(0);
    ASSERT_EQ(t->cells.GetNumOfCells(), 2u);
    // Only the leading word is compared, so the test does not depend on how a cell's text ends.
    EXPECT_EQ(TextOf(doc_.m_wrapper, t->cells.GetIndexCell(0)->GetCellAreaInformation().text).substr(0, 4),
              "left");
    EXPECT_EQ(TextOf(doc_.m_wrapper, t->cells.GetIndexCell(1)->GetCellAreaInformation().text).substr(0, 5),
              "right");
    // "Before" takes offsets 0 to 5, so the table's placeholder stands at 6.
    EXPECT_EQ(t->textOffset, 6u);
}

// A nested table's placeholder carries the nested table's own number.
TEST_F(DocumentTest, ATableInACellIsFiledWithTheCell) {
    Table& outer = builder_.add_page().add_paragraph().add_table();
    Table& inner = outer.add_cell(0, 0, 100, 200).add_paragraph().add_table();
    inner.add_cell(0, 0, 20, 50).add_paragraph().add_run("in", font_, 10);
    outer.add_cell(0, 200, 100, 300).add_paragraph().add_run("beside", font_, 10);
    ASSERT_EQ(Read(), 0);
    CPage* page = doc_.m_pages.GetIndexPage(0);
    // The page lists the outer table only. The inner one is reached through its cell, so code that
    // must visit all tables has to descend into the cells.
    ASSERT_EQ(page->m_tables.GetTableCount(), 1u);
    CTable* table = page->m_tables.GetIndexTable(0);
    ASSERT_EQ(table->cells.GetNumOfCells(), 2u);
    CTableList* nested = table->cells.GetIndexCell(0)->GetCellAreaInformation().tables;
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetTableCount(), 1u);
    // A cell without nested tables may have no list or an empty one, so a reader must allow for
    // both.
    CTableList* none = table->cells.GetIndexCell(1)->GetCellAreaInformation().tables;
    EXPECT_TRUE(none == nullptr || none->GetTableCount() == 0u);
}

// Two tables whose first cells have one rectangle, each holding a table:
// each cell keeps its own nested table.
TEST_F(DocumentTest, NestedTablesInCellsOfOneRectangleStayApart) {
    Paragraph& para = builder_.add_page().add_paragraph();
    for (const char* word : {"first", "second"}) {
        Table& outer = para.add_table();
        // Both outer cells get the rectangle 0, 0, 100, 200 on purpose: if nested tables were
        // matched to cells by rectangle alone, the two could not be told apart.
        Table& inner = outer.add_cell(0, 0, 100, 200).add_paragraph().add_table();
        inner.add_cell(0, 0, 20, 50).add_paragraph().add_run(word, font_, 10);
    }
    ASSERT_EQ(Read(), 0);
    CPage* page = doc_.m_pages.GetIndexPage(0);
    ASSERT_EQ(page->m_tables.GetTableCount(), 2u);
    for (unsigned t = 0; t < 2; ++t) {
        CTableList* nested =
            page->m_tables.GetIndexTable(t)->cells.GetIndexCell(0)->GetCellAreaInformation().tables;
        ASSERT_NE(nested, nullptr) << t;
        ASSERT_EQ(nested->GetTableCount(), 1u) << t;
        CCell* inner = nested->GetIndexTable(0)->cells.GetIndexCell(0);
        // The lengths 5 and 6 are those of "first" and "second"; the words show which nested table
        // each cell received.
        EXPECT_EQ(TextOf(doc_.m_wrapper, inner->GetCellAreaInformation().text).substr(0, t == 0 ? 5 : 6),
                  t == 0 ? "first" : "second");
    }
}

// The spreadsheet's shared grid lives only while the area is processed; the
// page's table list does not keep it.
TEST_F(DocumentTest, PageTablesDoNotKeepTheSharedGrid) {
    Table& table = builder_.add_page().add_paragraph().add_table();
    table.add_cell(0, 0, 20, 50).add_paragraph().add_run("cell", font_, 10);
    // This option bit selects the spreadsheet case, the one that uses the shared grid, and has to
    // be set before the reading.
    SetOptions(0x40000000);
    ASSERT_EQ(Read(), 0);
    CPage* page = doc_.m_pages.GetIndexPage(0);
    ASSERT_EQ(page->m_tables.GetTableCount(), 1u);
    EXPECT_EQ(page->m_tables.GetSharedGrid(), nullptr);
}

TEST_F(DocumentTest, FontsCarryUtf8NamesAndCharsets) {
    builder_.add_font("Osaka\xA5", 0x4000);
    builder_.add_font("Symbol", 23);
    builder_.add_page().add_paragraph().add_run("x", font_, 12);
    ASSERT_EQ(Read(), 0);
    // "Times" from SetUp is font 0, so the two fonts added here are 1 and 2.
    ASSERT_EQ(doc_.m_fonts.GetFontCount(), 3);
    struct Expect {
        int index;
        // Charset 128 follows from the id 0x4000. The symbol font gets 2 although its id 23 is as
        // low as the 20 of "Times", which gets 77, so the id alone does not decide.
        uint8_t charset;
    } expect[] = {{0, 77}, {1, 128}, {2, 2}};
    for (const Expect& e : expect)
        EXPECT_EQ(doc_.m_fonts.GetIndexFont(e.index)->m_charset, e.charset) << e.index;
    CFont* times = doc_.m_fonts.GetIndexFont(0);
    EXPECT_EQ(std::string(times->m_name, times->GetNameLength()), "Times");
}

TEST_F(DocumentTest, SectionsKeepTheirColumnsInWholePoints) {
    // Each column is given as width, gap before and gap after. The width of 200.5 arrives as 200,
    // as the model keeps whole points here.
    builder_.add_section(1, {{200.5, 0, 12}, {250, 12, 0}});
    builder_.add_section(2, {{500, 0, 0}});
    builder_.add_page().add_paragraph().add_run("a", font_, 12);
    builder_.add_page().add_paragraph().add_run("b", font_, 12);
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(doc_.m_sections.GetSectionCount(), 2u);
    CSection* first = doc_.m_sections.GetIndexSection(0);
    ASSERT_EQ(first->GetNumOfColumns(), 2u);
    EXPECT_EQ(first->GetIndexColumn(0)->m_width, 200.0f);
    EXPECT_EQ(first->GetIndexColumn(0)->m_gapAfter, 12.0f);
    EXPECT_EQ(first->GetIndexColumn(1)->m_gapBefore, 12.0f);
    // The page number of a section counts from 1, while the section list is indexed from 0.
    EXPECT_EQ(doc_.m_sections.GetIndexSection(1)->m_pageNumber, 2u);
}

TEST_F(DocumentTest, NotesAreFiledInReferenceOrderWithTheirMarks) {
    Paragraph& para = builder_.add_page().add_paragraph();
    para.add_run("One", font_, 12);
    // The argument is the kind of note: 0 makes a footnote and 2 an endnote.
    para.add_note(0).add_paragraph().add_run("first note", font_, 9);
    para.add_run(" two", font_, 12);
    para.add_note(2).add_paragraph().add_run("an endnote", font_, 9);
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(doc_.m_notes.GetFootnoteCount(), 2);
    const CFootnote* a = doc_.m_notes.GetIndexFootnote(0);
    const CFootnote* b = doc_.m_notes.GetIndexFootnote(1);
    EXPECT_EQ(TextOf(doc_.m_wrapper, a->m_text).substr(0, 10), "first note");
    EXPECT_EQ(TextOf(doc_.m_wrapper, b->m_text).substr(0, 10), "an endnote");
    EXPECT_FALSE(a->IsEndnote());
    EXPECT_TRUE(b->IsEndnote());
    // A note's mark takes one character place: "One" is at 0 to 2, the first mark at 3, " two" at
    // 4 to 7, the second mark at 8.
    EXPECT_EQ(a->m_referenceOffset, 3);
    EXPECT_EQ(b->m_referenceOffset, 8);
    // The note's page counts from 1, unlike the index that GetIndexPage takes.
    EXPECT_EQ(a->m_page, 1);
    // The page text ends before the notes' texts.
    EXPECT_EQ(PageText(doc_, 0).find("note"), std::string::npos);
    // The mark itself stays in the page text as the character 0x0E, at the note's reference
    // offset.
    EXPECT_EQ(PageText(doc_, 0)[3], '\x0e');
}

TEST_F(DocumentTest, AnnotationsAnchorOnTheirPage) {
    builder_.add_page().add_paragraph().add_run("First page", font_, 12);
    Paragraph& para = builder_.add_page().add_paragraph();
    para.add_run("Look ", font_, 12);
    AnnotationSpec note;
    note.text = "A comment";
    note.author = u"Ann";
    para.add_annotation(note);
    para.add_run("here", font_, 12);
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(doc_.m_pages.GetPageCount(), 2u);
    EXPECT_EQ(doc_.m_pages.GetIndexPage(0)->m_annotations.GetAnnotationCount(), 0);
    const CAnnotationList& list = doc_.m_pages.GetIndexPage(1)->m_annotations;
    ASSERT_EQ(list.GetAnnotationCount(), 1);
    CAnnotation* a = list.GetIndexAnnotation(0);
    // The anchor counts from the start of its own page: "Look " has five characters, and the first
    // page's text is not added.
    EXPECT_EQ(a->m_anchor, 5);
    EXPECT_EQ(TextOf(doc_.m_wrapper, a->m_text).substr(0, 9), "A comment");
    ASSERT_NE(a->m_author, nullptr);
    // The author is kept as UTF-16 without a terminator: three characters of two bytes make 6.
    EXPECT_EQ(doc_.m_wrapper.GetPtrSize(a->m_author), 6);
}

TEST_F(DocumentTest, HeadersAndFootersPerSection) {
    builder_.add_section(1, {{468, 0, 0}});
    builder_.add_section(2, {{468, 0, 0}});
    builder_.add_page().add_paragraph().add_run("a", font_, 12);
    builder_.add_page().add_paragraph().add_run("b", font_, 12);
    // The builder takes 0 for a header and 1 for a footer, while the model's lookup takes 1 and 2.
    // Sections count from 1 in both.
    builder_.add_header_footer(1, 0).add_paragraph().add_run("Head one", font_, 10);
    builder_.add_header_footer(2, 0).add_paragraph().add_run("Head two", font_, 10);
    builder_.add_header_footer(2, 1).add_paragraph().add_run("Foot two", font_, 10);
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(doc_.m_headersFooters.GetHeaderFooterCount(), 3);
    struct Expect {
        long section;
        short kind;
        const char* text;
    } expect[] = {{1, 1, "Head one"}, {2, 1, "Head two"}, {2, 2, "Foot two"}};
    for (const Expect& e : expect) {
        CHeaderFooter* hf = doc_.m_headersFooters.GetHeaderFooter(e.section, e.kind);
        ASSERT_NE(hf, nullptr) << e.section << "/" << e.kind;
        EXPECT_EQ(TextOf(doc_.m_wrapper, hf->m_text).substr(0, 8), e.text);
    }
    EXPECT_EQ(doc_.m_headersFooters.GetHeaderFooter(2, 3), nullptr);
    // Section 1 has no footer, and the lookup answers null instead of falling back to the one of
    // section 2.
    EXPECT_EQ(doc_.m_headersFooters.GetHeaderFooter(1, 2), nullptr);
}

TEST_F(DocumentTest, ExtractOnlyImagesIntoAPresentationWithoutPagesWritesNothing) {
    // The bit 0x800 asks for images only and 0x800000 for a presentation; the refusal needs the
    // first of them, as the next test shows.
    SetOptions(0x800 | 0x800000);
    ASSERT_EQ(Read(0, true), model_err::kNothingToWrite);
    EXPECT_EQ(doc_.m_pages.GetPageCount(), 0u);
}

TEST_F(DocumentTest, WithoutExtractOnlyImagesTheOptionTestNeverRefuses) {
    SetOptions(0x800000 | 0x40000000);
    // The delivery again has no areas, but without the images-only bit an empty document is a
    // normal result and the reading answers 0.
    ASSERT_EQ(Read(1, true), 0);
    EXPECT_EQ(doc_.m_pages.GetPageCount(), 0u);
}

TEST_F(DocumentTest, ExtractOnlyImagesIntoASpreadsheetWithoutCellGraphicsWritesNothing) {
    SetOptions(0x800 | 0x40000000);
    Table& table = builder_.add_page().add_paragraph().add_table();
    table.add_cell(0, 0, 20, 50).add_paragraph().add_run("cell", font_, 10);
    ASSERT_EQ(Read(), model_err::kNothingToWrite);
    // The refusal comes after the model has been built: the page and its table are there to be
    // looked at, and the document still has to be disposed.
    ASSERT_EQ(doc_.m_pages.GetIndexPage(0)->m_tables.GetTableCount(), 1u);
    EXPECT_EQ(doc_.m_pages.GetIndexPage(0)->m_tables.GetIndexTable(0)->cellGraphics, 0);
}

// A workbook in the binary format takes at most 256 columns: more grid edges
// switch the shared grid off, and the caller's options say so.
TEST_F(DocumentTest, MoreThan256GridEdgesSwitchTheSharedGridOffForTheBinaryWorkbook) {
    Table& table = builder_.add_page().add_paragraph().add_table();
    // The cells lie side by side, each 2 wide, with edges at 0, 2 and so on up to 514. That makes
    // 258 different column edges, just over the limit of 256.
    for (short i = 0; i < 257; ++i)
        table.add_cell(0, static_cast<short>(i * 2), 20, static_cast<short>(i * 2 + 2));
    // Only mode 1, the binary workbook, reports the switch, through bits in the option words at
    // bytes 8 and 48. Mode 0 has no such limit and leaves both words at 0.
    struct Case {
        unsigned char mode;
        uint32_t write, word48;
    } cases[] = {{1, 0x10, 0x100}, {0, 0, 0}};
    for (const Case& c : cases) {
        SetOptions(0x40000000);
        // SetOptions does not reach this word, so without the clearing the 0x100 from the first
        // round would still be there in the second.
        std::memset(options_ + 48, 0, 4);
        ASSERT_EQ(Read(c.mode), 0);
        uint32_t write, word48;
        std::memcpy(&write, options_ + 8, 4);
        std::memcpy(&word48, options_ + 48, 4);
        EXPECT_EQ(write, c.write) << int(c.mode);
        EXPECT_EQ(word48, c.word48) << int(c.mode);
        EXPECT_EQ(doc_.DisposeDocument(), 0);
        // Each round ends with a fresh document and no delivery, so the next Read does not
        // overwrite handles still in use and TearDown frees nothing twice.
        doc_ = CDocument();
        cofif_dispose_document(cofif_);
        cofif_ = nullptr;
    }
}

TEST_F(DocumentTest, PageSetupTakesMarginsPaperAndPrintInformation) {
    builder_.set_page_size(612, 792);
    // The first value is the top margin, the second the left and the fourth the right. Fractions
    // of a point are kept here, unlike in the column widths.
    builder_.set_margins(72.5, 36, 54, 18);
    cofif_print_info info{};
    info.width = 612, info.height = 792, info.first_page = 1, info.last_page = 3;
    builder_.add_print_info(info);
    builder_.add_page().add_paragraph().add_run("a", font_, 12);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(doc_.m_pageSetup.m_width, 612.0f);
    EXPECT_EQ(doc_.m_pageSetup.m_height, 792.0f);
    EXPECT_NEAR(doc_.m_pageSetup.m_topMargin, 72.5, 1e-6);
    EXPECT_NEAR(doc_.m_pageSetup.m_leftMargin, 36, 1e-6);
    EXPECT_NEAR(doc_.m_pageSetup.m_rightMargin, 18, 1e-6);
    // The print information covers pages 1 to 3, so page 2 finds it, while page 4 lies past the
    // range and gets null.
    ASSERT_NE(doc_.m_pageSetup.GetPrintInfo(2), nullptr);
    EXPECT_EQ(doc_.m_pageSetup.GetPrintInfo(2)->m_pageHeight, 792.0f);
    EXPECT_EQ(doc_.m_pageSetup.GetPrintInfo(4), nullptr);
}

TEST_F(DocumentTest, SummaryTextsKeepTheirRuns) {
    Summary s;
    s.title = "AB";
    s.author = "Jo";
    s.font_id = 20;
    s.created[0] = 2020, s.created[1] = 5, s.created[2] = 4;
    builder_.set_summary(s);
    builder_.add_page().add_paragraph().add_run("a", font_, 12);
    ASSERT_EQ(Read(), 0);
    // The title is text 0 and the author text 2. Text 1 was not set and stays nil, so the
    // positions are fixed and do not close up over an absent entry.
    EXPECT_EQ(TextOf(doc_.m_wrapper, doc_.m_summary.m_texts[0]), "AB");
    EXPECT_EQ(TextOf(doc_.m_wrapper, doc_.m_summary.m_texts[2]), "Jo");
    ASSERT_GE(doc_.m_summary.m_texts[0].m_styles.GetStyleCount(), 1u);
    EXPECT_EQ(doc_.m_summary.m_texts[0].m_styles.GetIndexStyle(0)->m_fontId, 20);
    EXPECT_TRUE(doc_.m_summary.m_texts[1].IsNil());
}

// Every allocation of the reading may fail: the reading reports it and the
// disposal still frees everything that was built.
TEST_F(DocumentTest, FailedAllocationsAnywhereLeaveNothingBehind) {
    // The document has a section, a note, an annotation, a bordered table, a second page and a
    // header, so that failures strike in many different parts of the reading.
    builder_.add_section(1, {{468, 0, 0}});
    Page& page = builder_.add_page();
    Paragraph& para = page.add_paragraph();
    para.add_run("Text", font_, 12);
    para.add_note(0).add_paragraph().add_run("note", font_, 9);
    AnnotationSpec note;
    note.text = "c";
    para.add_annotation(note);
    Table& table = page.add_paragraph().add_table();
    table.add_cell(0, 0, 20, 40).add_paragraph().add_run("x", font_, 10);
    table.add_cell_borders();
    builder_.add_page().add_paragraph().add_run("Two", font_, 12);
    builder_.add_header_footer(1, 0).add_paragraph().add_run("H", font_, 10);
    long err = 0;
    // The delivery is built before the sweep, so the failures hit the reading and not the builder,
    // and every pass reads the same data.
    cofif_ = builder_.build(&err);
    ASSERT_NE(cofif_, nullptr);
    c_cofifdata data;
    std::memcpy(static_cast<void*>(&data), *cofif_, sizeof data);
    data.set_data(&filter_);
    // Every failed allocation is released again, whatever code the reading
    // answers.
    const long needed = testkit::sweep_failed_allocations(
        [&] {
            // Each pass needs its own document, since a failed reading leaves it partly filled. It
            // is disposed before the result is returned, and the disposal must succeed even then.
            CDocument doc;
            const long result = doc.ReadFromCofifToGeneralLayer(data, &filter_, 0);
            EXPECT_EQ(doc.DisposeDocument(), 0);
            return result;
        },
        [](long, long) {}, 400);
    EXPECT_GT(needed, 0);
}
}  // namespace
