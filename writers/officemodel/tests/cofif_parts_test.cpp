// Model parts read from built cofif documents: text conversions, the
// annotation pool, the table grid, borders and page transitions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "builder/cofif_builder.h"
#include "officemodel/CBookmark.h"
#include "officemodel/CBorder.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CFont.h"
#include "officemodel/CSection.h"
#include "officemodel/CommonObject.h"
#include "officemodel/TableGrid.h"
#include "testkit/testkit.h"

namespace {
using namespace cofif_build;

// A null handle reads as an empty string. The length is the handle's size, so zero bytes inside
// the text are kept.
std::string HandleText(const CWrapper& w, char** h) {
    return h ? std::string(*h, static_cast<size_t>(w.GetHandleSize(h))) : std::string();
}

// Shared ground for tests that build a document and tests that fill records by hand. Blocks are
// counted around each test, so whatever a test makes itself, handles and lists alike, it must
// release before it returns; TearDown disposes only the document, and gets a null one from tests
// that never call Build.
class CofifPartsTest : public ::testing::Test {
  protected:
    void SetUp() override { start_ = testkit::live_blocks(); }
    void TearDown() override {
        cofif_dispose_document(cofif_);
        EXPECT_EQ(testkit::live_blocks(), start_);
    }
    // ASSERT cannot be used in a function that returns a value, so a failed build is reported here
    // and returned as null; callers check the pointer before using it.
    c_cofifdata* Build() {
        long err = 0;
        cofif_ = builder_.build(&err);
        EXPECT_NE(cofif_, nullptr) << err;
        return cofif_ ? reinterpret_cast<c_cofifdata*>(*cofif_) : nullptr;
    }
    // The caller owns the handle. An empty string gives a block of size zero, used as the target
    // of a conversion, which then sizes it to fit.
    char** MakeHandle(const std::string& bytes) {
        char** h = nullptr;
        EXPECT_EQ(w_.NewHandle(&h, static_cast<long>(bytes.size())), 0);
        if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
        return h;
    }
    CWrapper w_{testkit::host::callback};
    CofifBuilder builder_{testkit::host::callback};
    char** cofif_ = nullptr;
    long start_ = 0;
};

TEST_F(CofifPartsTest, ScriptTextToUtf8ThroughOneEncoderPerScript) {
    builder_.add_font("Times", 20);
    builder_.add_font("Helvetica", 21);
    builder_.add_page().add_paragraph().add_run("a", 0, 12);
    c_cofifdata* doc = Build();
    ASSERT_NE(doc, nullptr);
    c_font** fonts = nullptr;
    doc->get_font(&fonts);
    CTextConversions conv;
    ASSERT_EQ(conv.InitialiseTextConversions(fonts, w_), 0);
    EXPECT_NE(conv.m_records[0].m_encoder, 0);  // both Roman fonts share record 0
    // Counting the encoders over all records shows that the second font reused the first one's.
    int made = 0;
    for (const EncodeRecord& r : conv.m_records) made += r.m_encoder != 0;
    EXPECT_EQ(made, 1);

    char** source = MakeHandle("a\xA5");
    char** target = MakeHandle("");
    ASSERT_EQ(conv.ConvertToUTF8(source, target, 20, false), 0);
    // 0xA5 is the bullet in Mac Roman and takes three bytes in UTF-8, so two bytes become four and
    // the target has to grow.
    EXPECT_EQ(HandleText(w_, target), "a\xE2\x80\xA2");  // bullet
    // A script without encoder gives one "_" per byte, or Roman with fallback.
    ASSERT_EQ(conv.ConvertToUTF8(source, target, 0x4000, false), 0);
    // The target still held four bytes from the call before; exactly two now shows that a
    // conversion replaces the contents and does not append.
    EXPECT_EQ(HandleText(w_, target), "__");
    ASSERT_EQ(conv.ConvertToUTF8(source, target, 0x4000, true), 0);
    EXPECT_EQ(HandleText(w_, target), "a\xE2\x80\xA2");
    w_.DisposeHandle(&source);
    w_.DisposeHandle(&target);
    EXPECT_EQ(conv.DisposeEncodeObject(), 0);
}

TEST_F(CofifPartsTest, Utf16ToUtf8SkipsAnUnconvertibleUnit) {
    CTextConversions conv;
    // Converting between Unicode forms needs no fonts, so a null font list is accepted.
    ASSERT_EQ(conv.InitialiseTextConversions(nullptr, w_), 0);
    // 0xD800 must be followed by a low surrogate and 'B' is none. Only that unit is dropped; the
    // text on both sides of it survives.
    const char16_t units[] = {u'A', 0xD800, u'B'};  // a lone surrogate in the middle
    char** source = nullptr;
    ASSERT_EQ(w_.NewHandle(&source, sizeof units), 0);
    std::memcpy(*source, units, sizeof units);
    char** target = MakeHandle("");
    ASSERT_EQ(conv.ConvertUnicodeToUTF8(source, target), 0);
    EXPECT_EQ(HandleText(w_, target), "AB");
    // A null target is no error: the call returns 0.
    EXPECT_EQ(conv.ConvertUnicodeToUTF8(source, nullptr), 0);
    char** back = MakeHandle("");
    char** utf8 = MakeHandle("h\xC3\xA9");
    // The 3 counts UTF-8 bytes: one for "h" and two for the accented letter, which become two
    // units, or four bytes.
    ASSERT_EQ(conv.ConvertUTF8ToUnicode(utf8, back, 3), 0);
    ASSERT_EQ(w_.GetHandleSize(back), 4);
    char16_t out[2];
    std::memcpy(out, *back, 4);
    EXPECT_EQ(out[1], u'\u00E9');
    // The loop passes the address of its own copy, so the named variables still hold released
    // handles and must not be used after it.
    for (char** h : {source, target, back, utf8}) w_.DisposeHandle(&h);
    EXPECT_EQ(conv.DisposeEncodeObject(), 0);
}

TEST_F(CofifPartsTest, AnnotationPoolCutsTheAnnotationArea) {
    builder_.add_font("Times", 20);
    Paragraph& para = builder_.add_page().add_paragraph();
    para.add_run("x", 0, 12);
    // Ten, fifteen and fifteen characters: different lengths and contents show a cut made at the
    // wrong place.
    const char* texts[] = {"0123456789", "ABCDEFGHIJKLMNO", "abcdefghijklmno"};
    for (const char* t : texts) {
        AnnotationSpec spec;
        spec.text = t;
        para.add_annotation(spec);
    }
    c_cofifdata* doc = Build();
    ASSERT_NE(doc, nullptr);
    struct Case {
        uint32_t option24;
        long lengths[3];
    } cases[] = {{0x20, {11, 16, 16}}};  // each text ends with its paragraph mark
    for (const Case& c : cases) {
        unsigned char options[236] = {};
        // The option word sits at byte 24 of the block; memcpy writes it without asking for
        // alignment.
        std::memcpy(options + 24, &c.option24, 4);
        CAnnotationList pool;
        pool.InitializeAnnotationList(w_);
        ASSERT_EQ(pool.ProcessAnnotationData(doc, options), 0);
        ASSERT_EQ(pool.GetAnnotationCount(), 3);
        for (long i = 0; i < 3; ++i) {
            CAnnotation* a = pool.GetIndexAnnotation(i);
            EXPECT_EQ(a->m_length, c.lengths[i]) << i;
            // The annotation area gives the texts but no positions, so the anchor stays at -1.
            EXPECT_EQ(a->m_anchor, -1);
            // Both sides are cut to ten characters, which leaves out the paragraph mark at the end
            // of the stored text.
            EXPECT_EQ(HandleText(w_, a->m_text.m_text).substr(0, 10), std::string(texts[i]).substr(0, 10));
        }
        EXPECT_EQ(pool.DisposeAnnotationList(), 0);
    }
}

TEST_F(CofifPartsTest, FlowingAnchorsArePageRelativeInTheMainTextOnly) {
    // Two anchor records at 120 and 130 against a pool of two annotations.
    char** anchors = nullptr;
    ASSERT_EQ(w_.NewHandle(&anchors, 2 * kAnnotationRecordSize), 0);
    int64_t positions[] = {120, 130};
    for (int i = 0; i < 2; ++i) std::memcpy(*anchors + i * kAnnotationRecordSize, &positions[i], 8);
    struct Case {
        long areaType;
        unsigned position;
        long expectCount;
        // The page starts at 100, so in area type 2 the anchor 120 becomes 20, while type 7 keeps
        // 120. Only anchors below the position are taken: 125 lets 120 through but not 130, and
        // 120 lets through neither, since the limit itself is excluded.
        int64_t firstAnchor;
    } cases[] = {{2, 200, 2, 20}, {7, 200, 2, 120}, {2, 125, 1, 20}, {2, 120, 0, 0}};
    for (const Case& c : cases) {
        // Pool and target are made anew for each case, so every case starts with both annotations
        // still to be taken.
        AnnotationData pool{};
        pool.m_list.InitializeAnnotationList(w_);
        ASSERT_EQ(pool.m_list.ProcessAnnotationData(anchors), 0);
        CAnnotationList target;
        target.InitializeAnnotationList(w_);
        long consumed = 0;
        ASSERT_EQ(CCommonUtilities::MakeAnnotationList(w_, c.areaType, 100,
                                                       reinterpret_cast<cofif_annotation_data**>(anchors),
                                                       target, &pool, c.position, consumed),
                  0);
        EXPECT_EQ(target.GetAnnotationCount(), c.expectCount);
        // The number of records used up is reported apart from the list, and must agree with what
        // was added to it.
        EXPECT_EQ(consumed, c.expectCount);
        // With nothing taken there is no first annotation to look at.
        if (c.expectCount > 0) {
            EXPECT_EQ(target.GetIndexAnnotation(0)->m_anchor, c.firstAnchor);
        }
        EXPECT_EQ(target.DisposeAnnotationList(), 0);
        ReleaseAnnotationPool(&pool);
    }
    w_.DisposeHandle(&anchors);
}

// An anchor record's link data and author are copied, or the reading fails:
// no refused allocation leaves an annotation without them.
TEST_F(CofifPartsTest, AnchorsKeepTheirLinkAndAuthorOrFail) {
    // The length is given because the UTF-16 text contains zero bytes, at which a plain C string
    // would end.
    char** link = MakeHandle(std::string("h\0t\0", 4));
    char** anchors = nullptr;
    ASSERT_EQ(w_.NewHandle(&anchors, kAnnotationRecordSize), 0);
    // Cleared first, so that fields the test does not set read as zero and not as leftover bytes.
    std::memset(*anchors, 0, kAnnotationRecordSize);
    const int16_t authorLength = 2;
    std::memcpy(*anchors + 38, &authorLength, 2);  // the author's length, then its units
    std::memcpy(*anchors + 40, "A\0", 2);
    // What is stored is the handle itself, not the text. Offset 196 is no multiple of 8, hence the
    // memcpy.
    std::memcpy(*anchors + 196, &link, sizeof link);  // the extra data: the link's target
    // Each allocation of the reading refused alone: the link's copy, the
    // author's, the list's.
    for (long n = 1; n <= 3; ++n) {
        const testkit::HostScope host;
        const long before = testkit::live_blocks();
        testkit::host::fail_at(n);
        CAnnotationList list;
        list.InitializeAnnotationList(w_);
        const long err = list.ProcessAnnotationData(anchors);
        // Refusals end before the checks and the disposal, so that these run on a normally working
        // host.
        testkit::host::reset();
        EXPECT_EQ(err, testkit::kAllocationRefused) << n;
        // Even when only the last allocation fails, with link and author already copied, no
        // half-made annotation may be counted.
        EXPECT_EQ(list.GetAnnotationCount(), 0) << n;
        list.DisposeAnnotationList();
        // The copies made before the refusal must have been given back, whichever of the three
        // steps failed.
        EXPECT_EQ(testkit::live_blocks(), before) << n;
    }
    CAnnotationList list;
    list.InitializeAnnotationList(w_);
    ASSERT_EQ(list.ProcessAnnotationData(anchors), 0);
    // The list made its own copy of the link. That is why the source handle is still there to
    // compare with, and why the test disposes it separately at the end.
    EXPECT_EQ(HandleText(w_, link), std::string(list.GetIndexAnnotation(0)->m_linkData, 4));
    EXPECT_EQ(std::string(list.GetIndexAnnotation(0)->m_author, 2), std::string("A\0", 2));
    list.DisposeAnnotationList();
    w_.DisposeHandle(&anchors);
    w_.DisposeHandle(&link);
}

// Cell lefts are 100 and 200 in the first table, -10 and 300 in the second. The widths are 400 -
// 100 = 300 and 350 + 10 = 360, so the grid should hold -10, 100, 200, 300 and 360.
TEST_F(CofifPartsTest, GridCollectsCellLeftsAndTableRightsAscending) {
    builder_.add_font("Times", 20);
    Page& page = builder_.add_page();
    Table& a = page.add_paragraph().add_table();
    a.add_cell(0, 100, 20, 200);
    a.add_cell(0, 200, 20, 400);
    Table& b = page.add_paragraph().add_table();
    b.add_cell(0, -10, 20, 300);
    b.add_cell(0, 300, 20, 350);
    c_cofifdata* doc = Build();
    ASSERT_NE(doc, nullptr);
    long** grid = nullptr;
    ASSERT_EQ(SetTableGridValues(w_, doc, grid), 0);
    ASSERT_NE(grid, nullptr);
    // The grid has no count of its own; its values are eight bytes each, so the size of the handle
    // gives it.
    long n = w_.GetHandleSize(reinterpret_cast<char**>(grid)) / 8;
    std::vector<long> values(*grid, *grid + n);
    // Right edges are table widths counted from the table's left edge.
    for (size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i - 1], values[i]);
    EXPECT_EQ(values.front(), -10);
    EXPECT_NE(std::find(values.begin(), values.end(), 100), values.end());
    EXPECT_NE(std::find(values.begin(), values.end(), 300), values.end());
    char** g = reinterpret_cast<char**>(grid);
    w_.DisposeHandle(&g);
}

TEST_F(CofifPartsTest, BordersAreReadAndComparedByColourTypeAndWidth) {
    builder_.add_font("Times", 20);
    Table& t = builder_.add_page().add_paragraph().add_table();
    t.add_cell(0, 0, 20, 20);
    // The first four numbers are the x and y of the start and then of the end; the sixth is the
    // width. The first two borders differ only in position, the third also in width.
    t.add_border(0, 0, 20, 0, 1, 2, 0);
    t.add_border(0, 0, 0, 20, 1, 2, 0);
    t.add_border(20, 0, 20, 20, 1, 200, 0);
    c_cofifdata* doc = Build();
    ASSERT_NE(doc, nullptr);
    c_table** tables = nullptr;
    doc->get_table(&tables);
    c_borderinfo** borders = nullptr;
    reinterpret_cast<c_table*>(*tables)->get_border_info(&borders);
    ASSERT_NE(borders, nullptr);
    (*borders)->setinterfacecallback(testkit::host::callback);
    CBorderList list;
    list.InitializeBorderList(w_);
    // A count of 0 succeeds and leaves the list empty, although there are borders to read.
    ASSERT_EQ(list.SetBorderInformation(borders, 0), 0);
    EXPECT_EQ(list.GetBorderCount(), 0u);
    ASSERT_EQ(list.SetBorderInformation(borders, 3), 0);
    ASSERT_EQ(list.GetBorderCount(), 3u);
    EXPECT_EQ(list.GetIndexBorder(2)->GetBorderWidth(), 200);
    EXPECT_EQ(list.GetIndexBorder(0)->m_endX, 20);
    EXPECT_EQ(list.GetIndexBorder(1)->m_endY, 20);
    // The count says how many borders from the first on are compared. Two are alike, the third
    // with width 200 breaks the match, and one alone equals itself. Position plays no part.
    EXPECT_EQ(CBorderList::CheckEqualBorderAttributes(*borders, 2), 1);
    EXPECT_EQ(CBorderList::CheckEqualBorderAttributes(*borders, 3), 0);
    EXPECT_EQ(CBorderList::CheckEqualBorderAttributes(*borders, 1), 1);
    // Null borders count as not equal, whatever the count.
    EXPECT_EQ(CBorderList::CheckEqualBorderAttributes(nullptr, 3), 0);
    EXPECT_EQ(list.DisposeBorderList(), 0);
}

TEST_F(CofifPartsTest, PageTransitionsAreTakenInPageOrder) {
    c_transition_info* infos = c_transition_info::Create(testkit::host::callback);
    c_page_transition* pages = c_page_transition::Create(testkit::host::callback);
    ASSERT_NE(infos, nullptr);
    ASSERT_NE(pages, nullptr);
    infos->setinterfacecallback(testkit::host::callback);
    pages->setinterfacecallback(testkit::host::callback);
    ASSERT_EQ(infos->init(24, 1), 0);
    ASSERT_EQ(pages->init(16, 1), 0);
    // Records are numbered from 1, and one has to be selected before its values are set.
    infos->get_nth_record(1);
    infos->SetTransitionInfo(cofif_transition_info{7, 1, 2, 3, 1.5f, 0});
    pages->get_nth_record(1);
    // Ties page 4 to transition record 1.
    pages->SetPageTransition(cofif_page_transition{4, 1});
    CPageTransition* t = CPageTransition::Create(w_);
    ASSERT_NE(t, nullptr);
    // Page 3 has no transition, so the values stay zero. The failed request must not use up the
    // entry for page 4, which is asked for next.
    EXPECT_FALSE(t->SetPageTransition(infos, pages, 3));
    EXPECT_EQ(t->m_values[0], 0u);
    EXPECT_TRUE(t->SetPageTransition(infos, pages, 4));
    EXPECT_EQ(t->m_values[0], 7u);
    EXPECT_EQ(t->m_values[3], 3u);
    EXPECT_EQ(t->Delete(), 0);
    infos->Delete(testkit::host::callback);
    pages->Delete(testkit::host::callback);
}
}  // namespace

namespace {
TEST_F(CofifPartsTest, RunsAndParagraphPropertiesFromCofifRecords) {
    c_style run;
    // The record objects live on the stack and start as raw bytes, so they are cleared before the
    // callback is set and init allocates.
    std::memset(static_cast<void*>(&run), 0, sizeof run);
    run.setinterfacecallback(testkit::host::callback);
    ASSERT_EQ(run.init(72, 1), 0);
    run.get_nth_record(1);
    // The size has its whole points in the upper 16 bits and a fraction in the lower ones. The
    // fraction is divided by 65535, not 65536: 32768 / 65535 = 0.5000076, hence the odd value
    // expected below.
    run.setfontsize((10 << 16) | 32768);
    run.setstyle(c_style::kItalic);
    run.setfontid(0x4000);
    // Only the lower 32 bits of the colour are kept, 0x55667788.
    run.setcolor(0x1122334455667788L);
    struct Case {
        // A run that ends before it starts, 5 to 3, must get length 0; plain unsigned subtraction
        // would wrap to 4294967294.
        unsigned from, to, length;
    } cases[] = {{3, 3, 0}, {5, 3, 0}, {3, 9, 6}};
    for (const Case& c : cases) {
        CStyle style;
        style.InitializeStyle();
        style.SetStyleRecord(&run, 7, c.from, c.to);
        EXPECT_EQ(style.m_length, c.length);
        EXPECT_EQ(style.m_start, 7u);
        EXPECT_FLOAT_EQ(style.m_fontSize, 10.5000076f);
        EXPECT_EQ(style.m_faceStyle, c_style::kItalic);
        EXPECT_EQ(style.m_fontId, 0x4000);
        EXPECT_EQ(style.m_color, 0x55667788u);
    }
    run.disposeinterfacehandle();

    c_para props;
    std::memset(static_cast<void*>(&props), 0, sizeof props);
    props.setinterfacecallback(testkit::host::callback);
    ASSERT_EQ(props.init(100, 1), 0);
    props.get_nth_record(1);
    // Line spacing has hundredths in the lower half, so 50 means 0.5 and the result is 12.5. The
    // left margin on the next line loses its lower half and comes out as 36.
    props.set_lnspace((12 << 16) | 50);
    props.set_lm(36 << 16 | 0x8000);
    props.set_justification(c_para::kCentre);
    // The tab's leader is in the upper four bits of the low byte: 0x21 >> 4 = 2.
    int32_t tab = (72 << 16) | 0x21;
    char** tabs = MakeHandle(std::string(reinterpret_cast<char*>(&tab), 4));
    props.set_tabinfo(reinterpret_cast<int**>(tabs));
    props.set_num_of_tabs(1);
    CParagraph paragraph;
    paragraph.InitializeParagraph(w_);
    // Start 5 and end 9 give the length 4; 2 is the offset in the text and 3 the first style.
    ASSERT_EQ(paragraph.SetParagraphRecord(&props, 5, 9, 2, 3), 0);
    EXPECT_FLOAT_EQ(paragraph.m_lineSpacing, 12.5f);
    EXPECT_EQ(paragraph.m_leftMargin, 36.0f);
    EXPECT_EQ(paragraph.m_length, 4u);
    EXPECT_EQ(paragraph.m_textOffset, 2u);
    EXPECT_EQ(paragraph.m_areaStart, 5u);
    EXPECT_EQ(paragraph.m_firstStyle, 3);
    EXPECT_EQ(paragraph.m_justification, c_para::kCentre);
    ASSERT_NE(paragraph.GetIndexTabInformation(0), nullptr);
    EXPECT_EQ(paragraph.GetIndexTabInformation(0)->m_leader, 2);
    EXPECT_EQ(paragraph.DisposeParagraph(), 0);
    // props only refers to the tabs, so the test that made the handle also disposes it.
    w_.DisposeHandle(&tabs);
    props.disposeinterfacehandle();
}

TEST_F(CofifPartsTest, ScriptTextToUtf16) {
    CTextConversions conv;
    conv.InitialiseTextConversions(w_);
    char** source = MakeHandle("a\xA5z");
    char** target = MakeHandle("");
    // The last argument limits the source to two bytes, so the "z" is left out and the target
    // holds two units, or four bytes.
    ASSERT_EQ(conv.ConvertToUnicode(source, target, 20, 2), 0);
    ASSERT_EQ(w_.GetHandleSize(target), 4);
    char16_t units[2];
    std::memcpy(units, *target, 4);
    EXPECT_EQ(units[0], u'a');
    EXPECT_EQ(units[1], u'\u2022');
    w_.DisposeHandle(&source);
    w_.DisposeHandle(&target);
    EXPECT_EQ(conv.DisposeEncodeObject(), 0);
}
}  // namespace

namespace {
// Counts the model keeps in 16 bits refuse documents that exceed them.
TEST_F(CofifPartsTest, TooManyFontsOrSectionsAreRefusedWithACode) {
    c_font fonts;
    std::memset(static_cast<void*>(&fonts), 0, sizeof fonts);
    fonts.setinterfacecallback(testkit::host::callback);
    // One more than 32767, the largest count a signed 16-bit field can hold.
    ASSERT_EQ(fonts.init(20, 32768), 0);
    // BuildFontList wants a pointer to a pointer, so this local adds the missing level to an
    // object on the stack.
    c_font* fontIterator = &fonts;
    CTextConversions conv;
    conv.InitialiseTextConversions(w_);
    CFontList list;
    EXPECT_EQ(BuildFontList(w_, &fontIterator, conv, 0, &list), model_err::kCountOverflow);
    EXPECT_EQ(list.GetFontCount(), 0);
    fonts.disposeinterfacehandle();

    char** blocks = nullptr;
    // Here the count has to come from the size of the block, at 52 bytes a record. The records are
    // never filled in, so the refusal must come before their contents matter.
    ASSERT_EQ(w_.NewHandle(&blocks, 32768L * 52), 0);
    CSectionList sections;
    EXPECT_EQ(BuildSectionList(w_, reinterpret_cast<c_vw_col_info**>(blocks), &sections),
              model_err::kCountOverflow);
    // The refusal leaves the list empty and not cut off at the largest count that fits.
    EXPECT_EQ(sections.GetSectionCount(), 0u);
    w_.DisposeHandle(&blocks);
}
}  // namespace
