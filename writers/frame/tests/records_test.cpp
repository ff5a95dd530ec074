// The cofif records: each accessor reads and writes its field at the
// record's byte offset and width, the iterator's rules, and the handle
// rules of the record classes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/byte_order.h"
#include "frame/cofif.h"
#include "mac/mac.h"
#include "testkit/testkit.h"

namespace {

class Records : public testkit::LeakCheck {
  protected:
    void TearDown() override {
        // The handles go first, because the base class compares the block count in its own
        // TearDown and would count them as leaks.
        for (char** h : handles_) DisposeHandle(h);
        testkit::LeakCheck::TearDown();
    }
    // An iterator object over `count` zeroed records of `size` bytes.
    template <class It>
    It* iterator(size_t size, size_t count) {
        // The iterator object is plain memory viewed as It, and no constructor runs. Clearing the
        // block is therefore what gives the fields not set below their starting value of 0.
        char** object = NewHandleClear(c_iterator_object::kObjectSize);
        char** records = NewHandleClear(static_cast<Size>(size * count));
        handles_.push_back(object);
        handles_.push_back(records);
        It* it = reinterpret_cast<It*>(*object);
        it->set_records_handle(records);
        it->set_rec_size(static_cast<long>(size));
        it->setinterfacecallback(testkit::host::callback);
        // Records are numbered from 1 here, while get_index counts from 0, so this call puts the
        // iterator on index 0.
        it->get_nth_record(1);
        return it;
    }
    static const unsigned char* record(c_interface_handler_class* it) {
        return static_cast<const unsigned char*>(it->get_record());
    }
    // Holds the handles TearDown is to free. A handle that the code under test frees itself must
    // not be added, or it would be freed twice.
    std::vector<char**> handles_;
};

// One field: set `stored` through the setter, expect `bytes` at `offset`
// (little-endian, `width` bytes) and `read` back from the getter.
template <class It>
struct Field {
    const char* name;
    size_t offset;
    size_t width;
    // The raw bytes and the value read back are kept apart because they differ for signed fields:
    // a 2-byte field set to -1 holds 0xFFFF but reads as -1.
    uint64_t bytes;
    std::function<void(It*)> set;
    std::function<int64_t(It*)> get;
    int64_t read;
};

// Works on record 2 so that the record's own start counts in the address. In c_style, with records
// of 72 bytes, the font id at offset 20 lies at byte 92 of the block. A setter that ignored the
// index would write into record 1, which must still read as 0.
template <class It>
void check_fields(It* it, const std::vector<Field<It>>& fields) {
    for (const auto& f : fields) {
        // The loop body ends on record 1, so the iterator has to be moved back for each field.
        it->get_nth_record(2);
        f.set(it);
        const auto* rec = static_cast<const unsigned char*>(it->get_record());
        ASSERT_NE(rec, nullptr);
        uint64_t stored = 0;
        // Puts the value together from its lowest byte up, whatever the machine's own byte order:
        // the bytes 04 03 02 01 give 0x01020304.
        for (size_t i = 0; i < f.width; ++i) stored |= static_cast<uint64_t>(rec[f.offset + i]) << (8 * i);
        EXPECT_EQ(stored, f.bytes) << f.name;
        EXPECT_EQ(f.get(it), f.read) << f.name;
        // The first record is untouched.
        it->get_nth_record(1);
        EXPECT_EQ(f.get(it), 0) << f.name << " leaked into record 1";
    }
}

// The getters differ in sign. The font id set to -1 reads as -1, but scaling 0xFFFF reads as 65535
// and colour type -1 as 0xFFFFFFFF. The spacing is a 4-byte float: 1.5 has the bits 0x3FC00000,
// and the getter's result is doubled to 3 because the table compares whole numbers.
TEST_F(Records, StyleFieldsSitAtTheirOffsets) {
    auto* s = iterator<c_style>(c_style::kRecordSize, 3);
    check_fields<c_style>(
        s, {
               {"text index", 0, 4, 0x01020304, [](c_style* x) { x->settbuffindex(0x01020304); },
                [](c_style* x) { return (int64_t)x->gettbuffindex(); }, 0x01020304},
               {"face", 4, 4, 0x200002, [](c_style* x) { x->setstyle(0x200002); },
                [](c_style* x) { return (int64_t)x->getstyle(); }, 0x200002},
               {"ext", 8, 4, 7, [](c_style* x) { x->set_ext_style(7); },
                [](c_style* x) { return (int64_t)x->get_ext_style(); }, 7},
               {"colour", 12, 8, 0x1122334455667788, [](c_style* x) { x->setcolor(0x1122334455667788); },
                [](c_style* x) { return (int64_t)x->getcolor(); }, 0x1122334455667788},
               {"font id", 20, 2, 0xFFFF, [](c_style* x) { x->setfontid(-1); },
                [](c_style* x) { return (int64_t)x->getfontid(); }, -1},
               {"size", 24, 4, 0x000C8000, [](c_style* x) { x->setfontsize(0x000C8000); },
                [](c_style* x) { return (int64_t)x->getfontsize(); }, 0x000C8000},
               {"fore", 28, 4, 0x80FF0000, [](c_style* x) { x->set_rgb_foregnd_color(0x80FF0000); },
                [](c_style* x) { return (int64_t)x->get_rgb_foregnd_color(); }, 0x80FF0000},
               {"back", 32, 4, 0x80FFFFFF, [](c_style* x) { x->set_rgb_backgnd_color(0x80FFFFFF); },
                [](c_style* x) { return (int64_t)x->get_rgb_backgnd_color(); }, 0x80FFFFFF},
               {"font index", 44, 2, 3, [](c_style* x) { x->set_fontindex(3); },
                [](c_style* x) { return (int64_t)x->getfontindex(); }, 3},
               {"scaling", 46, 2, 0xFFFF, [](c_style* x) { x->set_horizontal_Scaling(0xFFFF); },
                [](c_style* x) { return (int64_t)x->getcharscaling(); }, 0xFFFF},
               {"colour type", 48, 4, 0xFFFFFFFF, [](c_style* x) { x->set_ColorType(-1); },
                [](c_style* x) { return (int64_t)x->get_ColorType(); }, 0xFFFFFFFF},
               {"annot type", 52, 8, 13, [](c_style* x) { x->set_AnnotType(13); },
                [](c_style* x) { return (int64_t)x->get_AnnotType(); }, 13},
               {"annot index", 60, 8, 5, [](c_style* x) { x->set_AnnotIndex(5); },
                [](c_style* x) { return (int64_t)x->get_AnnotIndex(); }, 5},
               {"spacing", 68, 4, 0x3FC00000, [](c_style* x) { x->set_character_spacing(1.5f); },
                [](c_style* x) { return (int64_t)(x->get_character_spacing() * 2); }, 3},
           });
}

// The right margin and the list id are signed: -65536 is stored as 0xFFFF0000, and list id -1
// fills all 8 bytes with ones. The cspace field is unsigned, so 0x8001 comes back as 32769 and not
// as a negative number.
TEST_F(Records, ParagraphFieldsSitAtTheirOffsets) {
    auto* p = iterator<c_para>(c_para::kRecordSize, 3);
    check_fields<c_para>(
        p, {
               {"left", 0, 4, 0x00480000, [](c_para* x) { x->set_lm(0x00480000); },
                [](c_para* x) { return (int64_t)x->get_lm(); }, 0x00480000},
               {"right", 4, 4, 0xFFFF0000, [](c_para* x) { x->set_rm(-65536); },
                [](c_para* x) { return (int64_t)x->get_rm(); }, -65536},
               {"indent", 8, 4, 9, [](c_para* x) { x->set_indent(9); },
                [](c_para* x) { return (int64_t)x->get_indent(); }, 9},
               {"line", 12, 4, 0x000E0032, [](c_para* x) { x->set_lnspace(0x000E0032); },
                [](c_para* x) { return (int64_t)x->get_lnspace(); }, 0x000E0032},
               {"after", 16, 4, 6, [](c_para* x) { x->set_ipspace(6); },
                [](c_para* x) { return (int64_t)x->get_ipspace(); }, 6},
               {"before", 20, 4, 4, [](c_para* x) { x->set_bipspace(4); },
                [](c_para* x) { return (int64_t)x->get_bipspace(); }, 4},
               {"list", 40, 8, 0xFFFFFFFFFFFFFFFF, [](c_para* x) { x->set_listid(-1); },
                [](c_para* x) { return (int64_t)x->get_listid(); }, -1},
               {"level", 48, 8, 2, [](c_para* x) { x->set_levelno(2); },
                [](c_para* x) { return (int64_t)x->get_levelno(); }, 2},
               {"cspace", 56, 2, 0x8001, [](c_para* x) { x->set_cspace(0x8001); },
                [](c_para* x) { return (int64_t)x->get_cspace(); }, 0x8001},
               {"tabs", 58, 2, 3, [](c_para* x) { x->set_num_of_tabs(3); },
                [](c_para* x) { return (int64_t)x->get_num_of_tabs(); }, 3},
               {"just", 60, 1, 4, [](c_para* x) { x->set_justification(4); },
                [](c_para* x) { return (int64_t)x->get_justification(); }, 4},
               {"flag", 61, 1, 1, [](c_para* x) { x->set_lnspace_flag(1); },
                [](c_para* x) { return (int64_t)x->get_lnspace_flag(); }, 1},
               {"lines", 64, 4, 0x00010032, [](c_para* x) { x->set_lspacing_inlines(0x00010032); },
                [](c_para* x) { return (int64_t)x->get_lspacing_inlines(); }, 0x00010032},
               {"drop lines", 76, 8, 3,
                [](c_para* x) {
                    // One call stores the whole DropCap. The row follows its second member, lines,
                    // so the 3 and not the 2 is looked for at offset 76.
                    x->set_dropCap(DropCap{2, 3});
                },
                [](c_para* x) { return (int64_t)x->get_DropCap().lines; }, 3},
           });
}

// Covers the font, c_ptobuf and furigana records, which have only a few fields to check.
TEST_F(Records, SmallRecordsSitAtTheirOffsets) {
    auto* f = iterator<c_font>(c_font::kRecordSize, 3);
    check_fields<c_font>(f, {{"font id", 8, 2, 0x4400, [](c_font* x) { x->set_font_id(0x4400); },
                              [](c_font* x) { return (int64_t)x->get_font_id(); }, 0x4400}});
    auto* t = iterator<c_ptobuf>(c_ptobuf::kRecordSize, 3);
    check_fields<c_ptobuf>(t, {
                                  {"start", 0, 4, 17, [](c_ptobuf* x) { x->set_tbuf_index(17); },
                                   [](c_ptobuf* x) { return (int64_t)x->get_tbuf_index(); }, 17},
                                  {"pnum", 4, 4, 2, [](c_ptobuf* x) { x->set_pnum(2); },
                                   [](c_ptobuf* x) { return (int64_t)x->get_pnum(); }, 2},
                              });
    // The 8-byte type starts at 12, which is no multiple of 8, and the applied length follows
    // directly at 20. The record has no padding there, so its fields cannot be assumed to be
    // aligned. The furigana length is signed: -2 is stored as 0xFFFE.
    auto* r = iterator<c_furigana>(c_furigana::kRecordSize, 3);
    check_fields<c_furigana>(
        r, {
               {"index", 8, 4, 5, [](c_furigana* x) { x->set_text_index(5); },
                [](c_furigana* x) { return (int64_t)x->get_text_index(); }, 5},
               // set_type writes all 8 bytes, get_type gives the low 32 bits.
               {"type", 12, 8, 0x100000002, [](c_furigana* x) { x->set_type(0x100000002); },
                [](c_furigana* x) { return (int64_t)x->get_type(); }, 2},
               {"applied", 20, 8, 4, [](c_furigana* x) { x->set_furigana_applied_length(4); },
                [](c_furigana* x) { return (int64_t)x->get_furigana_applied_length(); }, 4},
               {"length", 28, 2, 0xFFFE, [](c_furigana* x) { x->set_furigana_length(-2); },
                [](c_furigana* x) { return (int64_t)x->get_furigana_length(); }, -2},
               {"valid", 30, 1, 1, [](c_furigana* x) { x->set_furi_valid(1); },
                [](c_furigana* x) { return (int64_t)x->get_furi_valid(); }, 1},
           });
}

TEST_F(Records, TableRecordFieldsSitAtTheirOffsets) {
    // The cell's edges are stored as left, right, top, bottom at 24 to 30, not in the top, left,
    // bottom, right order of a Rect. They are signed 16-bit values, so -10 is stored as 0xFFF6.
    auto* c = iterator<c_cellinfo>(c_cellinfo::kRecordSize, 3);
    check_fields<c_cellinfo>(
        c, {
               {"back", 0, 4, 0xFF, [](c_cellinfo* x) { x->set_cell_background_color(0xFF); },
                [](c_cellinfo* x) { return (int64_t)x->get_cell_background_color(); }, 0xFF},
               {"left", 24, 2, 0xFFF6, [](c_cellinfo* x) { x->setcell_left(-10); },
                [](c_cellinfo* x) { return (int64_t)x->getcell_left(); }, -10},
               {"right", 26, 2, 20, [](c_cellinfo* x) { x->setcell_right(20); },
                [](c_cellinfo* x) { return (int64_t)x->getcell_right(); }, 20},
               {"top", 28, 2, 30, [](c_cellinfo* x) { x->setcell_top(30); },
                [](c_cellinfo* x) { return (int64_t)x->getcell_top(); }, 30},
               {"bottom", 30, 2, 40, [](c_cellinfo* x) { x->setcell_bottom(40); },
                [](c_cellinfo* x) { return (int64_t)x->getcell_bottom(); }, 40},
               {"flags", 34, 2, 3, [](c_cellinfo* x) { x->set_cell_flags(3); },
                [](c_cellinfo* x) { return (int64_t)x->get_cell_flags(); }, 3},
               {"placement", 36, 1, 2, [](c_cellinfo* x) { x->set_cell_textplacement(2); },
                [](c_cellinfo* x) { return (int64_t)x->get_cell_textplacement(); }, 2},
               {"diagonal", 38, 1, 3, [](c_cellinfo* x) { x->set_cell_diagonaltype(3); },
                [](c_cellinfo* x) { return (int64_t)x->get_cell_diagonaltype(); }, 3},
               {"back rgb", 40, 4, 0xABCDEF,
                [](c_cellinfo* x) { x->set_cell_background_color_in_rgb(0xABCDEF); },
                [](c_cellinfo* x) { return (int64_t)x->get_cell_background_color_in_rgb(); }, 0xABCDEF},
               {"margins top", 56, 4, 0x00018000,
                [](c_cellinfo* x) {
                    // The second member of FixedRect is top. 0x00018000 is 1.5 as a Fixed, whose
                    // low 16 bits hold the fraction, so a getter that dropped the fraction would
                    // fail.
                    x->set_internal_margins(FixedRect{0, 0x00018000, 0, 0});
                },
                [](c_cellinfo* x) { return (int64_t)x->get_internal_margins().top; }, 0x00018000},
               {"hint", 68, 8, 1, [](c_cellinfo* x) { x->set_cell_header_footer_hint(1); },
                [](c_cellinfo* x) { return (int64_t)x->get_cell_header_footer_hint(); }, 1},
           });
    // The two end points are four 16-bit values in a row from 18 to 25, x before y. Type, width
    // and hundredths of the width follow as single bytes at 26, 27 and 28, so values above 255 do
    // not fit in them.
    auto* b = iterator<c_borderinfo>(c_borderinfo::kRecordSize, 3);
    check_fields<c_borderinfo>(
        b, {
               {"rgb", 12, 4, 0x123456, [](c_borderinfo* x) { x->setline_color_in_rgb(0x123456); },
                [](c_borderinfo* x) { return (int64_t)x->getline_color_in_rgb(); }, 0x123456},
               {"start x", 18, 2, 1, [](c_borderinfo* x) { x->setborder_stpt_xvalue(1); },
                [](c_borderinfo* x) { return (int64_t)x->getborder_stpt_xvalue(); }, 1},
               {"start y", 20, 2, 2, [](c_borderinfo* x) { x->setborder_stpt_yvalue(2); },
                [](c_borderinfo* x) { return (int64_t)x->getborder_stpt_yvalue(); }, 2},
               {"end x", 22, 2, 3, [](c_borderinfo* x) { x->setborder_endpt_xvalue(3); },
                [](c_borderinfo* x) { return (int64_t)x->getborder_endpt_xvalue(); }, 3},
               {"end y", 24, 2, 4, [](c_borderinfo* x) { x->setborder_endpt_yvalue(4); },
                [](c_borderinfo* x) { return (int64_t)x->getborder_endpt_yvalue(); }, 4},
               {"type", 26, 1, 6, [](c_borderinfo* x) { x->setborder_type(6); },
                [](c_borderinfo* x) { return (int64_t)x->getborder_type(); }, 6},
               {"width", 27, 1, 2, [](c_borderinfo* x) { x->setborder_width(2); },
                [](c_borderinfo* x) { return (int64_t)x->getborder_width(); }, 2},
               {"width hundredths", 28, 1, 25, [](c_borderinfo* x) { x->setborder_width_hundredths(25); },
                [](c_borderinfo* x) { return (int64_t)x->getborder_width_hundredths(); }, 25},
               {"colour type", 32, 4, 1, [](c_borderinfo* x) { x->set_ColorType(1); },
                [](c_borderinfo* x) { return (int64_t)x->get_ColorType(); }, 1},
           });
    // The numbers of cells and borders are 16-bit fields side by side at 56 and 58, followed by
    // the one-byte growable flag at 60.
    auto* o = iterator<c_tableobject>(c_tableobject::kRecordSize, 3);
    check_fields<c_tableobject>(
        o, {
               {"cells", 56, 2, 4, [](c_tableobject* x) { x->setcells_in_table(4); },
                [](c_tableobject* x) { return (int64_t)x->getcells_in_table(); }, 4},
               {"borders", 58, 2, 12, [](c_tableobject* x) { x->setborders_in_table(12); },
                [](c_tableobject* x) { return (int64_t)x->getborders_in_table(); }, 12},
               {"growable", 60, 1, 1, [](c_tableobject* x) { x->settable_growable(1); },
                [](c_tableobject* x) { return (int64_t)x->gettable_growable(); }, 1},
           });
}

// Stepping and direct positioning treat the lower end differently: decrement stops at index 0,
// while get_nth_record(0) wraps round. The 9 stored in record 2 shows that one increment from
// record 1 really lands there.
TEST_F(Records, IteratorIndexRules) {
    auto* s = iterator<c_style>(c_style::kRecordSize, 2);
    s->get_nth_record(2);
    s->settbuffindex(9);
    s->get_nth_record(1);
    EXPECT_EQ(s->get_index(), 0u);
    s->decrement_rec_ptr();
    EXPECT_EQ(s->get_index(), 0u);
    s->increment_rec_ptr();
    EXPECT_EQ(s->gettbuffindex(), 9u);
    // Record 0 does not exist: the index wraps and no accessor reaches memory.
    s->get_nth_record(0);
    // The index is the record number less one in 32 unsigned bits, so 0 - 1 gives 4294967295, far
    // beyond the last record.
    EXPECT_EQ(s->get_index(), 4294967295u);
    EXPECT_EQ(s->gettbuffindex(), 0u);
    EXPECT_EQ(s->get_record(), nullptr);
    // Past the last record: reads give zero, writes are dropped.
    s->get_nth_record(3);
    s->settbuffindex(5);
    EXPECT_EQ(s->gettbuffindex(), 0u);
    // The dropped write must not have made the block grow to fit a third record.
    EXPECT_EQ(s->gethandlesize(), 2 * 72);
}

// Starts from an iterator object without a records handle and takes it through allocation, growth,
// clearing and disposal.
TEST_F(Records, IteratorHandleRules) {
    char** object = NewHandleClear(c_iterator_object::kObjectSize);
    handles_.push_back(object);
    auto* it = reinterpret_cast<c_style*>(*object);
    it->setinterfacecallback(testkit::host::callback);
    EXPECT_TRUE(it->ishandlenil());
    // Resizing needs a handle made earlier. Without one the iterator answers kNoMemory itself and
    // the host is not asked.
    EXPECT_EQ(it->sethandlesize(100), tv_err::kNoMemory);
    EXPECT_EQ(testkit::host::calls(host_sel::kResizeHandle), 0);
    EXPECT_EQ(it->gettbuffindex(), 0u);  // no records: no crash

    // init allocates the records: 2 of 72 bytes, which gives the 144 checked below.
    ASSERT_EQ(it->init(c_style::kRecordSize, 2), 0);
    EXPECT_EQ(it->get_rec_size(), 72);
    EXPECT_EQ(it->gethandlesize(), 144);
    // The size is in bytes, not records: 216 is 3 * 72, so record 3 can now be reached, which two
    // records would not allow.
    EXPECT_EQ(it->sethandlesize(216), 0);
    it->get_nth_record(3);
    it->settbuffindex(11);
    EXPECT_EQ(it->gettbuffindex(), 11u);
    // Clears only the record the iterator stands on, here the third, so the iterator has to be
    // positioned first.
    it->clear_curr_record();
    EXPECT_EQ(it->gettbuffindex(), 0u);
    // The records handle is freed through the host and the iterator goes back to having none. Only
    // the object's own handle is in handles_, so the records are freed just once.
    it->disposeinterfacehandle();
    EXPECT_TRUE(it->ishandlenil());
    EXPECT_EQ(testkit::host::calls(host_sel::kDisposeHandle), 1);
}

TEST_F(Records, FontNameHandleIsFreedOnce) {
    auto* f = iterator<c_font>(c_font::kRecordSize, 1);
    // This handle is left out of handles_ because disposefonthandle is to free it.
    char** name = NewHandle(5);
    f->set_font_name(&name);
    EXPECT_EQ(f->get_font_name(), name);
    f->disposefonthandle();
    EXPECT_EQ(f->get_font_name(), nullptr);
    // The first call has set the stored name to null, so the second finds nothing to free, and the
    // host's count stays at 1.
    f->disposefonthandle();
    EXPECT_EQ(testkit::host::calls(host_sel::kDisposeHandle), 1);
}

TEST_F(Records, DocumentRoot) {
    char** h = NewHandleClear(c_cofifdata::kSize);
    handles_.push_back(h);
    auto* doc = reinterpret_cast<c_cofifdata*>(*h);

    // Margins stored 10, 20, 30, 40 come out as 10, 30, 20, 40.
    docmargins m{10 << 16, 20 << 16, 30 << 16, 40 << 16};
    // The setter takes the four values in stored order, but the getter swaps the middle two on the
    // way out. A caller that passes its arguments in stored order would mix up the second and
    // third margins.
    doc->textdocument()->setdocmargins(&m);
    int a, b, c, d;
    doc->textdocument()->getdocmargins(&a, &b, &c, &d);
    // Margins carry their whole number in the upper 16 bits, so the shift by 16 turns 10 << 16
    // back into 10.
    EXPECT_EQ(std::vector<int>({a >> 16, b >> 16, c >> 16, d >> 16}), std::vector<int>({10, 30, 20, 40}));

    // Fork and resource numbers: the low 16 bits, sign-extended.
    filter_api_interface_io_rec filter{};
    filter.callback = testkit::host::callback;
    // 65535 is 0xFFFF in the low 16 bits, which reads as -1. In 0x00010005 below, the upper half
    // is dropped and 5 remains.
    filter.output_fork = 65535;
    filter.res_file = 0x00010005;
    // Without a filter record the getter answers 0, so that result does not prove that a fork was
    // given.
    EXPECT_EQ(doc->get_filerefnum(), 0);  // no filter record yet
    // Stores the callback and a pointer to the record. The document does not get a copy, as the
    // write through set_filerefnum below shows in filter itself, so the record must outlive its
    // use by the document.
    doc->set_data(&filter);
    EXPECT_EQ(doc->get_call_back_function(), testkit::host::callback);
    EXPECT_EQ(doc->get_filerefnum(), -1);
    EXPECT_EQ(doc->get_resfilerefnum(), 5);
    // The setter stores the full value in the filter record and does not cut it to 16 bits; the
    // narrowing belongs to the getter.
    doc->set_filerefnum(0x12345);
    EXPECT_EQ(+filter.output_fork, 0x12345);

    c_textdocument td;
    doc->textdocument()->set_page_font_num(3, 2);
    // Fills td with the text document's data, so the counts set just above can be read from a
    // separate object.
    doc->get_textdocument(&td);
    long pages = 0, fonts = 0;
    td.get_page_font_num(&pages, &fonts);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(fonts, 2);
    const auto* raw = reinterpret_cast<const unsigned char*>(*h);
    // The text document starts at byte 16 of the root. Within it the page count is at 44 and the
    // font count at 52, each 8 bytes wide, and the second margin is at 4 as a 32-bit value.
    EXPECT_EQ(tv::read_i64_le(raw + 16 + 44), 3);
    EXPECT_EQ(tv::read_i64_le(raw + 16 + 52), 2);
    EXPECT_EQ(tv::read_i32_le(raw + 16 + 4), 20 << 16);
}

TEST_F(Records, PageBreakCount) {
    char** h = NewHandleClear(c_cofifdata::kSize);
    char** objects = NewHandleClear(4 * c_object::kRecordSize);
    handles_.push_back(h);
    handles_.push_back(objects);
    auto* doc = reinterpret_cast<c_cofifdata*>(*h);
    doc->set_call_back_function(testkit::host::callback);
    // A document without an objects handle counts as having no page breaks.
    EXPECT_EQ(doc->get_no_of_page_breaks(), 0);
    auto* objs = reinterpret_cast<c_object*>(*objects);
    // Three of the four objects have type 6, the type that is counted, which gives the 3 below.
    short types[4] = {6, 2, 6, 6};
    for (int i = 0; i < 4; ++i) objs[i].set_object_type(types[i]);
    auto* oh = reinterpret_cast<c_object**>(objects);
    // The setter takes the address of a handle variable and not the handle, hence the extra local
    // oh.
    doc->set_cofifdata_object(&oh);
    EXPECT_EQ(doc->get_no_of_page_breaks(), 3);
    // The three objects of type 6 are still there, but the result falls from 3 to 2: an object of
    // type 14 in the list takes one off the count.
    objs[1].set_object_type(14);
    EXPECT_EQ(doc->get_no_of_page_breaks(), 2);
}

// The searches answer the zero-based index of the matching area, or -1. The three areas are a
// header with section 0, the main text with section 0 and a type 1 area in section 2.
TEST_F(Records, AreaSearches) {
    char** h = NewHandleClear(3 * c_area::kRecordSize);
    handles_.push_back(h);
    auto* areas = reinterpret_cast<c_area*>(*h);
    struct {
        uint32_t type, section;
    } layout[3] = {{0, 0}, {2, 0}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        areas[i].set_area_type(layout[i].type);
        areas[i].set_section_no(layout[i].section);
    }
    auto* handle = reinterpret_cast<c_area**>(h);
    struct Case {
        // The header's stored 0 is taken as section 1, so asking for section 0 does not find it.
        // For the main text it is the other way round: section 0 finds index 1 and section 1 finds
        // nothing.
        long type, section, count, found;
    } cases[] = {
        {0, 1, 3, 0},                                // header with section 0 counts as section 1
        {0, 0, 3, -1}, {2, 0, 3, 1},                 // the main text keeps its 0
        {2, 1, 3, -1}, {1, 2, 3, 2}, {1, 2, 0, -1},  // count 0
        {1, 2, 99, 2},                               // a count beyond the handle is cut to it
    };
    // The function takes the count before the type and section, whereas the table lists it after
    // them.
    for (const Case& c : cases)
        EXPECT_EQ(app_search_for_area_in_section(handle, c.count, c.type, c.section), c.found)
            << c.type << "/" << c.section;
    EXPECT_EQ(app_search_for_area(handle, 3, 1), 2);
    // The first area does have type 0, but with a count of 0 no area is looked at.
    EXPECT_EQ(app_search_for_area(handle, 0, 0), -1);
    EXPECT_EQ(app_search_for_area(nullptr, 3, 0), -1);
}

TEST_F(Records, ObjectRecord) {
    char** h = NewHandleClear(c_object::kRecordSize);
    handles_.push_back(h);
    auto* o = reinterpret_cast<c_object*>(*h);
    Rect r{1, 2, 3, 4};
    o->set_cell_no(&r);
    // A null rectangle clears the stored cell number; it does not leave the old 1, 2, 3, 4 in
    // place.
    o->set_cell_no(nullptr);
    // Filled with 9s so that the zeros compared below must have come from the getter.
    Rect back{9, 9, 9, 9};
    o->get_cell_no(&back);
    Rect zero{0, 0, 0, 0};
    EXPECT_TRUE(cofif_equalrects(&back, &zero));
    // A null on either side makes the rectangles unequal, even when the other one is all zero.
    EXPECT_FALSE(cofif_equalrects(&zero, nullptr));
    EXPECT_FALSE(cofif_equalrects(nullptr, &zero));

    o->set_table_no(7);
    // The same memory is read as a c_table. Both types must keep the table number at the same
    // offset, as code may look at one record through either.
    EXPECT_EQ(reinterpret_cast<c_table*>(o)->get_table_no(), 7u);  // same field as the table's
    o->set_text_buffer_location(0x01020304);
    o->set_object_type(29);
    // The text location is stored lowest byte first from offset 0, so 0x01020304 begins with 0x04.
    // The object type is at offset 12.
    EXPECT_EQ(o->get_objectrecord().raw[0], 0x04);
    EXPECT_EQ(o->get_objectrecord().raw[12], 29);

    char** data = NewHandleClear(sizeof(cofif_image_object_file_information));
    handles_.push_back(data);
    o->set_object_hndl(data);
    // The image information is given out only when the flag is 1 and the data is long enough. With
    // flag 2 the same handle gives null.
    o->set_FSSpec_flag(2);
    EXPECT_EQ(o->get_image_file_info(), nullptr);
    o->set_FSSpec_flag(1);
    // The result points into the data block itself and is no copy, so it is good only as long as
    // that block is.
    EXPECT_EQ(static_cast<void*>(o->get_image_file_info()), static_cast<void*>(*data));
    SetHandleSize(data, 10);  // too short to hold the information
    EXPECT_EQ(o->get_image_file_info(), nullptr);
}

TEST_F(Records, TableDataDisposal) {
    char** h = NewHandleClear(c_table::kRecordSize);
    handles_.push_back(h);
    auto* t = reinterpret_cast<c_table*>(*h);
    // These three blocks are left out of handles_ because disposecofiftabledata frees them. The
    // fourth part of the table, the cell areas, is not set.
    auto* frame = reinterpret_cast<c_tableobject**>(NewHandle(36));
    auto* cells = reinterpret_cast<c_cellinfo**>(NewHandle(36));
    auto* borders = reinterpret_cast<c_borderinfo**>(NewHandle(36));
    t->set_table_info(&frame);
    t->set_cell_info(&cells);
    t->set_border_info(&borders);
    t->disposecofiftabledata(testkit::host::callback);
    // Three calls for three blocks: the missing cell areas must not cause a fourth.
    EXPECT_EQ(testkit::host::calls(host_sel::kDisposeHandle), 3);
    // A non-null marker that is not followed, so the null checked below must have been written by
    // the getter.
    c_area** areas = reinterpret_cast<c_area**>(1);
    t->get_cellareainfo(&areas);
    EXPECT_EQ(areas, nullptr);
    // The variable cells still holds the old handle until this call. The record itself must no
    // longer name the freed block.
    t->get_cell_info(&cells);
    EXPECT_EQ(cells, nullptr);
}

// The unit is the exception to the records' lowest-byte-first order: 0x2603 is stored as 0x26 at 8
// and 0x03 at 9. The index is signed and keeps its -3.
TEST_F(Records, UnicodeUnitIsStoredHighByteFirst) {
    cofif_unicode_data u{};
    u.set_index(-3);
    u.set_unit(0x2603);
    EXPECT_EQ(u.raw[8], 0x26);
    EXPECT_EQ(u.raw[9], 0x03);
    EXPECT_EQ(u.get_unit(), 0x2603);
    EXPECT_EQ(u.get_index(), -3);
}

// From 0x4000 on, each block of 0x200 ids is one script, counted from 1. For 0x7000 that is 0x3000
// / 0x200 = 24, plus 1 = 25. Smaller ids, negative ones included, give script 0. Only scripts 1,
// 2, 3 and 25 have a font name of their own among these cases; the rest get "Times New Roman".
TEST(FontScript, ScriptsAndNames) {
    struct Case {
        short id;
        short script;
        const char* name;
    } cases[] = {
        {0x3FFF, 0, "Times New Roman"},  {0x4000, 1, "MS Mincho"},        {0x41FF, 1, "MS Mincho"},
        {0x4200, 2, "New MingLiU"},      {0x4400, 3, "Batang"},           {0x4600, 4, "Times New Roman"},
        {0x7000, 25, "MS Song"},         {0x7600, 28, "Times New Roman"}, {0x7E00, 32, "Times New Roman"},
        {0x7FFF, 32, "Times New Roman"}, {-1, 0, "Times New Roman"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Emulated_FontToScript(c.id), c.script) << c.id;
        // The name is a Pascal string, with its length in the first byte. "Times New Roman" has 15
        // letters, so with the length byte it fills these 16 bytes exactly; a longer name would
        // need a bigger buffer.
        unsigned char name[16];
        Emulated_GetFontName(c.id, name);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.name) << c.id;
    }
}

// A field read or written at any byte offset keeps the records' order,
// lowest byte first, and a signed field its sign, at every width.
TEST(ByteOrder, FieldsAreLittleEndianAtAnyOffset) {
    // 0xAA and 0xBB stand on both sides of the 8 bytes that are read. Either of them in a result
    // would mean a read at the wrong place or of the wrong width.
    const unsigned char bytes[] = {0xAA, 0x01, 0x82, 0x03, 0x84, 0x05, 0x86, 0x07, 0xF8, 0xBB};
    const unsigned char* at = bytes + 1;  // the fields of a packed record are not aligned
    EXPECT_EQ(tv::read_u16_le(at), 0x8201u);
    EXPECT_EQ(tv::read_i16_le(at + 1), 0x0382);
    // The bytes 07 F8 give 0xF807, and 63495 - 65536 is -2041. The i16 read above gives 0x0382,
    // whose top bit is clear, so it stays positive.
    EXPECT_EQ(tv::read_i16_le(at + 6), -2041);  // 0xF807
    EXPECT_EQ(tv::read_u32_le(at), 0x84038201u);
    EXPECT_EQ(tv::read_i32_le(at + 4), -133724667);  // 0xF8078605
    EXPECT_EQ(tv::read_u64_le(at), 0xF807860584038201ull);
    EXPECT_EQ(tv::read_i64_le(at), -574343069218668031ll);
    const uint32_t bits = 0x84038201u;
    float f = 0;
    // The expected float is made from the same four bytes by copying the bits. They do not form a
    // NaN, so comparing with == works.
    std::memcpy(&f, &bits, sizeof f);
    EXPECT_EQ(tv::load_le<float>(at), f);

    unsigned char out[16] = {};
    // The three values lie end to end at odd offsets: 2 bytes at 1, 4 at 3 and 8 at 7. Bytes 0 and
    // 15 are not written and must stay 0, which shows that no store goes beyond its width.
    tv::store_le<int16_t>(out + 1, -2);
    tv::store_le<uint32_t>(out + 3, 0x0A0B0C0Du);
    tv::store_le<int64_t>(out + 7, -3);
    const unsigned char want[16] = {0x00, 0xFE, 0xFF, 0x0D, 0x0C, 0x0B, 0x0A, 0xFD,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_EQ(std::memcmp(out, want, sizeof want), 0);
}

}  // namespace
