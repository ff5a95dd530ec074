// The list pre-processing on builder-made documents: labels cut with
// everything behind them shifted, list paragraph records, document-wide ids,
// deep copies, the putting back, and no leaks on any refused request.
#include "wordprep/wordprep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "frame/byte_order.h"
#include "testkit/testkit.h"

namespace {

using namespace cofif_build;

// Checks the cutting of list labels out of a document's text, and the renumbering, saving and
// restoring around it. The builder helpers make small documents, Doc and Labels own what a test
// must give back, and Look flattens one area's tables into vectors that are compared with literal
// values. The full order is to assign list ids, save a copy, cut, then restore; single tests run
// parts of it. Records are read as raw bytes at fixed offsets and strides, so a change of a
// record's layout has to be followed here too.
host_sel::callback_t Host() { return testkit::host::callback; }

// The error code is dropped and size starts at 0, so a call that fails without setting it counts
// as an empty block. Look leans on this: it passes null for a table the area does not have and
// expects its loop to run zero times.
long Size(char** h) {
    long size = 0;
    cofif_ourgethandlesize(Host(), h, &size);
    return size;
}
char** Slot(const void* rec, size_t off) { return tv::load_ptr<char**>(static_cast<const char*>(rec) + off); }
// Styles, paragraph starts and paragraphs sit one level deeper than the other tables: the area
// holds an iterator whose first field is the handle of the records. Text, list, unicode and
// annotation slots hold their handle directly and must not go through here.
char** Records(char** iterator) { return iterator ? Slot(*iterator, 0) : nullptr; }

// What a test looks at in one area.
struct View {
    std::string text;
    std::vector<uint32_t> runs, run_fonts, starts;
    std::vector<int64_t> label_starts, label_ids, para_ids, unicode, anchors;
    std::vector<int32_t> para_left, para_indent;
    std::vector<uint16_t> para_tabs;
};

// Copies everything out of the area, so a View taken before a cut stays valid after it. The record
// count of each table comes from its block size divided by the record size, which means closing
// records are listed as well.
View Look(c_area** areas, long index) {
    View v;
    const char* a = reinterpret_cast<const char*>(*areas) + index * c_area::kRecordSize;
    char** text = Slot(a, c_area::kTextOff);
    if (text) v.text.assign(*text, static_cast<size_t>(Size(text)));
    char** runs = Records(Slot(a, c_area::kStyleOff));
    for (long i = 0; i < Size(runs) / 72; ++i) {
        v.runs.push_back(tv::read_u32_le(*runs + i * 72));
        v.run_fonts.push_back(static_cast<uint32_t>(tv::read_i16_le(*runs + i * 72 + c_style::kFontIdOff)));
    }
    char** starts = Records(Slot(a, c_area::kPtobufOff));
    for (long i = 0; i < Size(starts) / 16; ++i) v.starts.push_back(tv::read_u32_le(*starts + i * 16));
    char** paras = Records(Slot(a, c_area::kParaOff));
    for (long i = 0; i < Size(paras) / 100; ++i) {
        const char* p = *paras + i * 100;
        v.para_ids.push_back(tv::read_i64_le(p + c_para::kListIdOff));
        v.para_left.push_back(tv::read_i32_le(p + c_para::kLeftOff));
        v.para_indent.push_back(tv::read_i32_le(p + c_para::kIndentOff));
        v.para_tabs.push_back(tv::read_u16_le(p + c_para::kTabCountOff));
    }
    if (char** list = Slot(a, c_area::kListOff)) {
        char** labels = Slot(*list, list_layout::kLabelsOff);
        // A label record is 32 bytes: its start in the text at 0, its length at 8 and its list id
        // at 16. The OddLabels test overwrites the first two.
        for (long i = 0; i < Size(labels) / 32; ++i) {
            v.label_starts.push_back(tv::read_i64_le(*labels + i * 32));
            v.label_ids.push_back(tv::read_i64_le(*labels + i * 32 + 16));
        }
    }
    char** unicode = Slot(a, c_area::kUnicodeOff);
    for (long i = 0; i < Size(unicode) / 12; ++i) v.unicode.push_back(tv::read_i64_le(*unicode + i * 12));
    char** notes = Slot(a, c_area::kAnnotationOff);
    for (long i = 0; i < Size(notes) / 204; ++i) v.anchors.push_back(tv::read_i64_le(*notes + i * 204));
    return v;
}

// A built document, disposed at the end.
struct Doc {
    explicit Doc(CofifBuilder& b) {
        long error = 0;
        handle = b.build(&error);
        EXPECT_EQ(error, 0);
    }
    ~Doc() { cofif_dispose_document(handle); }
    // Goes through the handle on each use instead of keeping a pointer. The area and table getters
    // do the same, which matters after a restore, when the document holds another area handle than
    // before.
    c_cofifdata* operator->() const { return reinterpret_cast<c_cofifdata*>(*handle); }
    c_area** areas() const {
        c_area** a = nullptr;
        (*this)->get_area(&a);
        return a;
    }
    c_table** tables() const {
        c_table** t = nullptr;
        (*this)->get_table(&t);
        return t;
    }
    c_object** objects() const {
        c_object** o = nullptr;
        (*this)->get_object(&o);
        return o;
    }
    char** handle = nullptr;
};

// A label handle the test owns.
struct Labels {
    // Starts as a block of 0 bytes, so count() is 0 until a cut adds records to it.
    Labels() { EXPECT_EQ(cofif_ournewhandle(Host(), &handle, 0), 0); }
    // Records can hold a tab table of their own, so the handle is given back through the call for
    // list paragraph records and not as a plain block.
    ~Labels() { dispose_list_paragraph_records(Host(), &handle); }
    long count() const { return Size(handle) / static_cast<long>(sizeof(list_paragraph_record)); }
    // The copy is shallow: its tabs handle still belongs to the block in `handle` and must not be
    // used after the Labels object is gone.
    list_paragraph_record at(long i) const {
        list_paragraph_record r;
        std::memcpy(&r, *handle + i * sizeof r, sizeof r);
        return r;
    }
    char** handle = nullptr;
};

// Size 9 and colour 0x112233 differ from the text runs, so a level record that shows them must
// have taken its format from the label and not from the text behind it.
RunStyle LabelStyle(int font) {
    RunStyle s;
    s.font = font;
    s.size = 9;
    s.rgb = 0x112233;
    return s;
}

ParagraphStyle Indented(double left, double indent, std::vector<int32_t> tabs = {}) {
    ParagraphStyle p;
    p.left = left;
    p.indent = indent;
    p.tabs = std::move(tabs);
    return p;
}

// "Intro\r" "1.\tOne<note>\r" "2.\tTwo\r" "-\tSub\r", then the note's own
// list paragraph "a)Note\r" behind the page.
void ListPage(CofifBuilder& b) {
    int f = b.add_font("Times", 20);
    int sym = b.add_font("Symbol", 23);
    // The length 2 is needed because the level text begins with a zero byte; built from the bare
    // literal, the string would be empty.
    long numbers = b.add_list({ListLevel{0, 1, std::string("\0.", 2)}, ListLevel{23, 1, "-"}});
    Page& page = b.add_page();
    page.add_paragraph().add_run("Intro", f, 12);
    // The tab word groups as (36 << 16) | 6, which is 2359302. The tests expect this same word
    // back in the level's tab table.
    Paragraph& one = page.add_paragraph(Indented(36, -18, {36 << 16 | 6}));
    one.set_list(numbers, 0, "1.\t", LabelStyle(sym)).add_run("One", f, 12);
    AnnotationSpec anchor;
    anchor.text = "c";
    anchor.kind = annotation_layout::kKindLink;
    anchor.link = u"https://example.org";
    one.add_annotation(anchor);
    one.add_note(0).add_paragraph().set_list(numbers, 0, "a)", LabelStyle(f)).add_run("Note", f, 10);
    page.add_paragraph(Indented(40, -10)).set_list(numbers, 0, "2.\t", LabelStyle(sym)).add_run("Two", f, 12);
    page.add_paragraph(Indented(72, -18)).set_list(numbers, 1, "-\t", LabelStyle(f)).add_run("Sub", f, 12);
}

class Cut : public testkit::LeakCheck {};

TEST_F(Cut, LabelsLeaveTheTextAndEverythingBehindMovesBack) {
    CofifBuilder b(Host());
    ListPage(b);
    Doc doc(b);
    View before = Look(doc.areas(), 0);
    // Offsets before the cut: the labels start at 6, 14, 21 and 28 and are 3, 3, 2 and 2 bytes
    // long. The \x0E stands at 12, the \x06 at 26, and the text is 35 bytes long.
    ASSERT_EQ(before.text, "Intro\r1.\tOne\x0E\r2.\tTwo\r-\tSub\x06\ra)Note\r");
    Labels labels;
    ASSERT_EQ(butcher_cofif_data(Host(), doc.operator->(), labels.handle, 1, 0), 0);

    View after = Look(doc.areas(), 0);
    // Ten label bytes go, leaving 25. What stands behind a label moves back by the lengths of all
    // labels cut so far: 3 behind the first, 6 behind the second, 8 behind the third. The label
    // starts 6, 14, 21 and 28 therefore become 6, 11, 15 and 20.
    EXPECT_EQ(after.text, "Intro\rOne\x0E\rTwo\rSub\x06\rNote\r");
    // Each label's run is gone; the runs behind moved back.
    EXPECT_EQ(after.runs, (std::vector<uint32_t>{0, 6, 9, 11, 15, 20, 25}));
    // The last entry, here and in the runs, is the closing record at the end of the text. It has
    // to move along with the rest, from 35 to 25.
    EXPECT_EQ(after.starts, (std::vector<uint32_t>{0, 6, 11, 15, 20, 25}));
    // Each label record now names where its label was cut out.
    EXPECT_EQ(after.label_starts, (std::vector<int64_t>{6, 11, 15, 20}));
    // The annotation anchored behind "One" and the objects moved with it.
    EXPECT_EQ(after.anchors, (std::vector<int64_t>{9}));
    char** objects = reinterpret_cast<char**>(doc.objects());
    std::vector<uint32_t> places;
    for (long i = 0; i < Size(objects) / 140; ++i)
        places.push_back(tv::read_u32_le(*objects + i * 140 + c_object::kLocationOff));
    // The object at \x0E moves from 12 to 9, behind one label, and the one at \x06 from 26 to 18,
    // behind three.
    EXPECT_EQ(places, (std::vector<uint32_t>{9, 18}));
    // The note's text lost its label: it starts and ends where "Note\r" is.
    char** note = Slot(*objects, c_object::kDataOff);
    // The note began at 28 with 7 bytes. The three labels on the page move its start by 8, to 20,
    // while its own label "a)" shortens it by 2 and does not move its start.
    EXPECT_EQ(tv::read_i64_le(*note + note_layout::kStartOff), 20);
    EXPECT_EQ(tv::read_i64_le(*note + note_layout::kLengthOff), 5);

    // One record per (list, level), with the label's format and the indents
    // of the level's first paragraph, which gives them up; its tab stops it
    // keeps, the level holding a copy.
    ASSERT_EQ(labels.count(), 2);
    list_paragraph_record first = labels.at(0), second = labels.at(1);
    EXPECT_EQ(first.list_id, 1);
    EXPECT_EQ(first.level_no, 0);
    EXPECT_EQ(first.label_style.font_id, 23);
    EXPECT_EQ(first.label_style.rgb_fore, 0x112233u);
    EXPECT_EQ(first.label_style.font_size, 9 << 16);
    EXPECT_EQ(first.level_para.left, 36 << 16);
    // Written as a product because shifting a negative number left is not defined before C++20.
    EXPECT_EQ(first.level_para.indent, -18 * 65536);
    EXPECT_EQ(first.level_para.tab_count, 1);
    ASSERT_NE(first.level_para.tabs, nullptr);
    EXPECT_EQ(tv::read_i32_le(*first.level_para.tabs), 36 << 16 | 6);
    EXPECT_EQ(first.para_taken, 1);
    EXPECT_EQ(second.level_no, 1);
    EXPECT_EQ(second.level_para.left, 72 << 16);
    // "One" and "Sub" come first on their levels and lose their left indents of 36 and 72. "Two"
    // is the second paragraph of level 0 and keeps its 40.
    EXPECT_EQ(after.para_left, (std::vector<int32_t>{0, 0, 40 << 16, 0, 0}));
    EXPECT_EQ(after.para_tabs, (std::vector<uint16_t>{0, 1, 0, 0, 0}));
    // Paragraph records are 100 bytes, so this is the second one, "One". If it and the level
    // record shared a tab table, disposing both would free that block twice.
    const char* para1 = *Records(Slot(reinterpret_cast<char*>(*doc.areas()), c_area::kParaOff)) + 100;
    EXPECT_NE(first.level_para.tabs, tv::load_ptr<int32_t**>(para1 + c_para::kTabsOff));
}

TEST_F(Cut, TheRtfWritersParagraphsKeepTheirIndents) {
    CofifBuilder b(Host());
    ListPage(b);
    Doc doc(b);
    Labels labels;
    // With this flag the level records are still filled, but the paragraphs do not give up their
    // indents: 36 and 72 stay where the default call leaves 0.
    ASSERT_EQ(butcher_cofif_data(Host(), doc.operator->(), labels.handle, 1, 0, kParagraphKeepsIndents), 0);
    View after = Look(doc.areas(), 0);
    EXPECT_EQ(after.para_left, (std::vector<int32_t>{0, 36 << 16, 40 << 16, 72 << 16, 0}));
    EXPECT_EQ(after.para_tabs[1], 1);
    // The level's tab table is a block of its own.
    list_paragraph_record first = labels.at(0);
    const char* para1 = *Records(Slot(reinterpret_cast<char*>(*doc.areas()), c_area::kParaOff)) + 100;
    EXPECT_NE(first.level_para.tabs, tv::load_ptr<int32_t**>(para1 + c_para::kTabsOff));
    EXPECT_EQ(tv::read_i32_le(*first.level_para.tabs), 36 << 16 | 6);
}

// Labels the engine should not deliver but a file could: each is cut as far
// as it lies in the text and never writes outside a block.
struct OddLabel {
    const char* name;
    int64_t start, length;
    std::string text;
    std::vector<uint32_t> runs;
};

class OddLabels : public testkit::LeakCheck, public ::testing::WithParamInterface<OddLabel> {};

TEST_P(OddLabels, AreCutWithinTheText) {
    const OddLabel& c = GetParam();
    CofifBuilder b(Host());
    int f = b.add_font("Times", 20);
    long list = b.add_list({ListLevel{}});
    b.add_page()
        .add_paragraph()
        .set_list(list, 0, "*", LabelStyle(f))
        .add_run("ab", f, 12)
        .add_run("cd", f, 10);
    Doc doc(b);
    char* area = reinterpret_cast<char*>(*doc.areas());
    char** labels_in_area = Slot(*Slot(area, c_area::kListOff), list_layout::kLabelsOff);
    // Start and length are overwritten after the build and before the cut, because the cut works
    // from the label record and not from the "*" in the text.
    tv::store_le<int64_t>(*labels_in_area, c.start);
    tv::store_le<int64_t>(*labels_in_area + 8, c.length);
    Labels labels;
    // Calls the step for areas directly, with the one area and the document's objects.
    ASSERT_EQ(butcher_c_area(Host(), doc.areas(), 1, doc.objects(), labels.handle, 0, 0), 0);
    View v = Look(doc.areas(), 0);
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.runs, c.runs);
}

// The text before a cut is "*abcd\x06\r", 7 bytes, with runs at 0, 1 and 3 and the closing record
// at 7. PastTheEnd asks for 10 bytes from 5 on but only 2 are there, so the closing record moves
// to 5. Outside and Empty change neither text nor runs.
INSTANTIATE_TEST_SUITE_P(Labels, OddLabels,
                         ::testing::Values(OddLabel{"Normal", 0, 1, "abcd\x06\r", {0, 2, 6}},
                                           // No run starts behind the label: the run starting at it goes on.
                                           OddLabel{"IntoARun", 0, 2, "bcd\x06\r", {0, 1, 5}},
                                           // No run starts at the label: no run goes.
                                           OddLabel{"InsideARun", 1, 1, "*bcd\x06\r", {0, 1, 2, 6}},
                                           OddLabel{"PastTheEnd", 5, 10, "*abcd", {0, 1, 3, 5}},
                                           OddLabel{"Outside", 99, 1, "*abcd\x06\r", {0, 1, 3, 7}},
                                           OddLabel{"Empty", 0, 0, "*abcd\x06\r", {0, 1, 3, 7}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cut, AnAreaWhoseListCountIsZeroIsLeftAlone) {
    CofifBuilder b(Host());
    ListPage(b);
    Doc doc(b);
    char* area = reinterpret_cast<char*>(*doc.areas());
    // The list block begins with its count. Only that is set to 0; the label records stay in
    // place, so the test shows that the count decides and not the size of the label table.
    tv::store_le<int64_t>(*Slot(area, c_area::kListOff), 0);
    Labels labels;
    ASSERT_EQ(butcher_cofif_data(Host(), doc.operator->(), labels.handle, 1, 1), 0);
    EXPECT_EQ(Look(doc.areas(), 0).text, "Intro\r1.\tOne\x0E\r2.\tTwo\r-\tSub\x06\ra)Note\r");
    EXPECT_EQ(labels.count(), 0);
}

// A table whose two cells each hold a list paragraph, after a list in the
// main text: every list of the document ends up with an id of its own.
void TwoCellLists(CofifBuilder& b) {
    int f = b.add_font("Times", 20);
    long list = b.add_list({ListLevel{}});
    Page& page = b.add_page();
    page.add_paragraph().set_list(list, 0, "*", LabelStyle(f)).add_run("main", f, 12);
    Table& t = page.add_paragraph().add_table();
    t.add_cell(0, 0, 20, 100).add_paragraph().set_list(list, 0, "*", LabelStyle(f)).add_run("left", f, 12);
    t.add_cell(0, 100, 20, 200).add_paragraph().set_list(list, 0, "*", LabelStyle(f)).add_run("right", f, 12);
}

TEST_F(Cut, EveryListGetsAnIdOfItsOwn) {
    CofifBuilder b(Host());
    TwoCellLists(b);
    Doc doc(b);
    ASSERT_EQ(assign_unique_listid_for_each_list_in_cofif(Host(), doc.operator->(), 1, 1), 0);
    EXPECT_EQ(Look(doc.areas(), 0).para_ids[0], 1);
    c_area** cells = nullptr;
    (*doc.tables())->get_cellareainfo(&cells);
    View left = Look(cells, 0), right = Look(cells, 1);
    EXPECT_EQ(left.para_ids[0], 2);
    EXPECT_EQ(left.label_ids[0], 2);
    EXPECT_EQ(right.para_ids[0], 3);
    EXPECT_EQ(right.label_ids[0], 3);
    // An id is kept in three places: the paragraph, the label record and the list entry, whose
    // first field it is. They have to change together, or a paragraph would name a list that its
    // area does not hold.
    auto entry_id = [](c_area** areas, long i) {
        char* a = reinterpret_cast<char*>(*areas) + i * 200;
        return tv::read_i64_le(*Slot(*Slot(a, c_area::kListOff), list_layout::kEntriesOff));
    };
    EXPECT_EQ(entry_id(cells, 0), 2);
    EXPECT_EQ(entry_id(cells, 1), 3);

    // The cells' labels go too, and their records come after the main text's.
    Labels labels;
    ASSERT_EQ(butcher_cofif_data(Host(), doc.operator->(), labels.handle, 1, 1), 0);
    EXPECT_EQ(Look(cells, 1).text, "right\r");
    // Records are kept per list and level, and all three labels are on level 0. There are three
    // records only because the ids were made distinct first; with one shared id they would fall
    // together.
    ASSERT_EQ(labels.count(), 3);
    EXPECT_EQ(labels.at(2).list_id, 3);
}

TEST_F(Cut, TheSavedDocumentComesBackAsItWas) {
    CofifBuilder b(Host());
    ListPage(b);
    TwoCellLists(b);
    Doc doc(b);
    ASSERT_EQ(assign_unique_listid_for_each_list_in_cofif(Host(), doc.operator->(), 1, 1), 0);
    // Taken after the renumbering, because the restore undoes the cut but not the new ids.
    const std::string delivered = cofif_dump_document(doc.handle);
    c_area** areas_before = doc.areas();
    c_table** tables_before = doc.tables();

    c_cofifdata backup{};
    ASSERT_EQ(duplicate_cofif_data(Host(), doc.operator->(), &backup), 0);
    EXPECT_EQ(cofif_dump_document(doc.handle), delivered);
    Labels labels;
    ASSERT_EQ(butcher_cofif_data(Host(), doc.operator->(), labels.handle, 1, 1), 0);
    EXPECT_NE(cofif_dump_document(doc.handle), delivered);
    ASSERT_EQ(restore_original_cofif_data(Host(), &backup, doc.operator->()), 0);
    EXPECT_EQ(cofif_dump_document(doc.handle), delivered);
    // The restored areas live under another handle, while the table handle is the old one. A
    // c_area** fetched before the cut must therefore be fetched again.
    EXPECT_NE(doc.areas(), areas_before);
    EXPECT_EQ(doc.tables(), tables_before);
    c_area** none = nullptr;
    backup.get_area(&none);
    // The restore hands the saved areas over and clears the backup's slot, which leaves the blocks
    // with one owner.
    EXPECT_EQ(none, nullptr);
}

TEST_F(Cut, ACopyOwnsEveryBlockItHolds) {
    CofifBuilder b(Host());
    ListPage(b);
    Doc doc(b);
    auto src = reinterpret_cast<char**>(doc.areas());
    char** copy = nullptr;
    // The caller provides the outer block at full size; duplicate_c_area fills its records and
    // makes the blocks they point to.
    ASSERT_EQ(cofif_ournewhandle(Host(), &copy, Size(src)), 0);
    ASSERT_EQ(duplicate_c_area(Host(), doc.areas(), reinterpret_cast<c_area**>(copy), Size(src) / 200), 0);
    for (size_t off : {c_area::kStyleOff, c_area::kPtobufOff, c_area::kParaOff, c_area::kTextOff,
                       c_area::kListOff, c_area::kAnnotationOff}) {
        ASSERT_NE(Slot(*copy, off), nullptr) << off;
        EXPECT_NE(Slot(*copy, off), Slot(*src, off)) << off;
    }
    char** notes = Slot(*copy, c_area::kAnnotationOff);
    // The extra data hangs off the annotation record, one level below the area's own slots, so
    // this shows that the copy goes deeper than the first level.
    EXPECT_NE(Slot(*notes, annotation_layout::kExtraOff),
              Slot(*Slot(*src, c_area::kAnnotationOff), annotation_layout::kExtraOff));
    EXPECT_EQ(Look(reinterpret_cast<c_area**>(copy), 0).text, Look(doc.areas(), 0).text);
    auto areas = reinterpret_cast<c_area**>(copy);
    dispose_cofif_areas(&areas, Host());
    EXPECT_EQ(areas, nullptr);
    dispose_cofif_areas(&areas, Host());  // null: nothing
}

// Every refused request along the whole sequence ends it with the host's
// code and leaves nothing behind, and a later attempt still works.
TEST_F(Cut, RefusedRequestsLeaveNothingBehind) {
    // The body returns the first error it meets, which is how the sweep learns that a refused
    // request was reported. Nothing in it may rely on an earlier step having worked.
    testkit::sweep_failed_allocations([] {
        CofifBuilder b(nullptr);
        ListPage(b);
        TwoCellLists(b);
        long error = 0;
        char** handle = b.build(&error);
        if (error != 0) return error;
        auto* doc = reinterpret_cast<c_cofifdata*>(*handle);
        const std::string delivered = cofif_dump_document(handle);
        char** labels = nullptr;
        long rc = cofif_ournewhandle(Host(), &labels, 0);
        c_cofifdata backup{};
        if (rc == 0) rc = assign_unique_listid_for_each_list_in_cofif(Host(), doc, 1, 1);
        if (rc == 0) rc = duplicate_cofif_data(Host(), doc, &backup);
        if (rc == 0) rc = butcher_cofif_data(Host(), doc, labels, 1, 1);
        // The backup is used up in one of two ways: restored after success, or disposed after a
        // failure. If the very first request is refused, the backup is still zeroed and the labels
        // handle still null when they reach the disposal calls.
        if (rc == 0) {
            restore_original_cofif_data(Host(), &backup, doc);
            EXPECT_NE(cofif_dump_document(handle), delivered);  // the ids stay renumbered
        } else {
            dispose_saved_cofif_object(Host(), &backup);
        }
        dispose_list_paragraph_records(Host(), &labels);
        cofif_dispose_document(handle);
        return rc;
    });
}

}  // namespace
