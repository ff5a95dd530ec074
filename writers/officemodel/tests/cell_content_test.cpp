// Cell contents and text boxes read from built documents: the cells' text
// and number formats, tables nested in cells, text-box shapes with their
// text, and that disposal leaves no host block behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "mac/memory.h"
#include "officemodel/CCell.h"
#include "officemodel/CCellNumberFormat.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "officemodel/CText.h"

namespace {

using cofif_build::CofifBuilder;

// Each test describes a document through builder_, calls Build once and only then reads tables or
// graphics from it. The document and both model lists are members, so TearDown releases them even
// when an ASSERT ends a test early.
class BuiltDocument : public ::testing::Test {
  protected:
    void SetUp() override {
        // Counted before the test adds any content, so a block made from here on and still alive
        // after TearDown fails the test.
        start_ = tvmac_live_block_count();
        font_ = builder_.add_font("Helvetica", 0);
    }
    // Only one of the two lists is used by a test, so disposing a list that was never initialised
    // must also return 0. EXPECT rather than ASSERT lets the later disposals run after a failure.
    // The count comes last, once the document is gone too.
    void TearDown() override {
        EXPECT_EQ(tables_.DisposeTableList(), 0);
        EXPECT_EQ(graphics_.DisposeGraphics(), 0);
        EXPECT_EQ(cofif_dispose_document(document_), 0);
        EXPECT_EQ(tvmac_live_block_count(), start_) << "a host block outlived the model";
    }
    void Build() {
        long err = 0;
        document_ = builder_.build(&err);
        // A failed build returns here, before the null or unusable handle is dereferenced.
        ASSERT_EQ(err, 0);
        // document_ is a handle, a pointer to the pointer of the block; cofif_ is the plain
        // pointer behind it and is good only while the document lives.
        cofif_ = reinterpret_cast<c_cofifdata*>(*document_);
        cofif_->get_object(&objects_);
    }
    // Index of the first object of a type in the main text, or -1.
    long FindObject(short type) {
        // No count is passed along with the objects, so it is worked out as the bytes of the block
        // divided by the size of one record.
        long count =
            GetHandleSize(reinterpret_cast<Handle>(objects_)) / static_cast<long>(c_object::kRecordSize);
        for (long i = 0; i < count; ++i)
            if (Object(i)->get_object_type() == type && Object(i)->get_area_type() == 2) return i;
        return -1;
    }
    // Records lie kRecordSize bytes apart, so the step is made in bytes; indexing a c_object
    // pointer would step by sizeof(c_object) instead.
    c_object* Object(long i) {
        return reinterpret_cast<c_object*>(reinterpret_cast<char*>(*objects_) + i * c_object::kRecordSize);
    }
    // word0 fills bytes 0 to 3 of the options and word2 bytes 8 to 11; the rest stays zero. The
    // result is the error code of the table reading, 0 on success.
    long ReadTable(uint32_t word0 = 0, uint32_t word2 = 0) {
        std::memcpy(options_, &word0, 4);
        std::memcpy(options_ + 8, &word2, 4);
        tables_.InitializeTableList(CWrapper(tv_host_callback));
        long index = FindObject(c_object::kTable);
        EXPECT_GE(index, 0);
        return tables_.ProcessTableFromCofif(cofif_, objects_, index, options_, 0, nullptr, &counter_);
    }
    // The length comes from the CText, as the bytes carry no terminator to rely on. Callers search
    // the result with find, so extra characters around the run do not matter.
    static std::string Text(const CText& text) {
        if (text.IsNil()) return "<nil>";
        return std::string(*text.m_text, static_cast<size_t>(text.GetTextLength()));
    }

    long start_ = 0;
    CofifBuilder builder_{tv_host_callback};
    int font_ = 0;
    char** document_ = nullptr;
    c_cofifdata* cofif_ = nullptr;
    c_object** objects_ = nullptr;
    unsigned char options_[236] = {};
    // The next free id for a number format with its own code. It is passed by address, and the
    // reading moves it on for each id it hands out.
    unsigned counter_ = 164;
    CTableList tables_;
    CGraphics graphics_;
};

TEST_F(BuiltDocument, CellTextAndNumberFormats) {
    auto& table = builder_.add_page().add_paragraph().add_table();
    table.add_cell(0, 0, 20, 50).add_paragraph().add_run("1,234", font_, 12);
    table.add_cell(0, 50, 20, 100).add_paragraph().add_run("12.5%", font_, 12);
    // Two paragraphs in one cell: each is a number alone, but together they must not be read as
    // 12, 34 or 1234.
    auto& two = table.add_cell(20, 0, 40, 50);
    two.add_paragraph().add_run("12", font_, 12);
    two.add_paragraph().add_run("34", font_, 12);
    table.add_cell(20, 50, 40, 100).add_paragraph().add_run("Total", font_, 12);
    Build();
    // 0x20000 in the second argument is what asks for number formats: the next test passes 0
    // there, with the first argument unchanged, and gets none.
    ASSERT_EQ(ReadTable(0x40000000, 0x20000), 0);
    CCellList& cells = tables_.GetIndexTable(0)->cells;
    ASSERT_EQ(cells.GetNumOfCells(), 4u);
    EXPECT_NE(Text(cells.GetIndexCell(0)->content.text).find("1,234"), std::string::npos);
    // Kind -1 with id 0 marks a cell that stays text; it still has a format object. "1,234" gets
    // the fixed id 3, while "12.5%" takes 164, the starting value of counter_.
    struct {
        int kind, id;
    } expect[] = {{2, 3}, {8, 164}, {-1, 0}, {-1, 0}};
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CCellNumberFormat* f = cells.GetIndexCell(i)->GetNumberFormat();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->formatKind, expect[i].kind);
        EXPECT_EQ(f->formatId, expect[i].id);
    }
    // The one decimal of "12.5%" is kept in the format code.
    EXPECT_EQ(cells.GetIndexCell(1)->GetNumberFormat()->GetFormatCode(), "0.0%");
    // Only the percentage used up an id, so the counter goes from 164 to 165.
    EXPECT_EQ(counter_, 165u);
}

TEST_F(BuiltDocument, NoNumberFormatsOutsideSpreadsheets) {
    auto& table = builder_.add_page().add_paragraph().add_table();
    table.add_cell(0, 0, 20, 50).add_paragraph().add_run("42", font_, 12);
    Build();
    ASSERT_EQ(ReadTable(0x40000000, 0), 0);
    // The text "42" is a number, so the null comes from the options and not from the contents.
    EXPECT_EQ(tables_.GetIndexTable(0)->cells.GetIndexCell(0)->GetNumberFormat(), nullptr);
}

TEST_F(BuiltDocument, TextBoxShapeCarriesItsText) {
    cofif_build::AnnotationSpec note;
    note.text = "A remark";
    note.author = u"Ann";
    builder_.add_text_box().add_paragraph().add_run("Boxed", font_, 12).add_annotation(note);
    std::vector<uint8_t> container;
    nuvik::pci_begin(container);
    nuvik::afs_pci_shape_header h{};
    h.kind = nuvik::pci_kind::kTextBox;
    // The bounds agree with the numbers given to add_graphic below: 120 - 20 = 100 wide, 60 - 10 =
    // 50 high, at top 10 and left 20.
    h.top = 10;
    h.left = 20;
    h.bottom = 60;
    h.right = 120;
    // Property 0x1014 carries the reference as eight raw bytes; 1 leads to the only text box of
    // the document.
    uint64_t reference = 1;
    std::vector<uint8_t> ref(reinterpret_cast<uint8_t*>(&reference),
                             reinterpret_cast<uint8_t*>(&reference) + 8);
    std::vector<uint8_t> fill{1, 2, 3, 4};
    nuvik::pci_append_shape(container, h, {{0x1003, 1, fill}, {0x1014, 1, ref}, {0x1021, 1, fill}});
    builder_.add_page().add_paragraph().add_graphic(std::string(container.begin(), container.end()), 100, 50,
                                                    10, 20);
    Build();
    long index = FindObject(c_object::kGraphic);
    ASSERT_GE(index, 0);
    graphics_.InitializeGraphics(CWrapper(tv_host_callback));
    ASSERT_EQ(graphics_.ProcessGraphics(cofif_, Object(index), options_), 0);
    ASSERT_EQ(graphics_.groups.GetGroupCount(), 1u);
    CShape* shape = graphics_.groups.GetIndexGroup(0)->shapes.GetIndexShape(0);
    ASSERT_NE(shape, nullptr);
    std::vector<uint32_t> ids;
    for (int i = 0; i < shape->header.PropertyCount(); ++i) ids.push_back(shape->GetPropertyTag(i)->id);
    // Of the three properties put in, only 0x1003 comes through under its own id. 0x1014 and
    // 0x1021 are gone, and five others stand for the text box's contents.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x1003, 0x1019, 0x101A, 0x101C, 0x101D, 0x1024}));
    long length = 0;
    CAnnotationList annotations;
    // The property holds the list object itself, so this is a bytewise copy that shares its blocks
    // with the shape. It must not be disposed here: DisposeGraphics releases them in TearDown.
    std::memcpy(static_cast<void*>(&annotations), shape->GetPropertyData(shape_prop::kAnnotations, &length),
                sizeof(annotations));
    EXPECT_EQ(length, static_cast<long>(sizeof(annotations)));
    EXPECT_EQ(annotations.GetAnnotationCount(), 1);
    char** text = nullptr;
    // The property's data is the eight-byte handle, not the characters, which is why its count
    // below is 1.
    std::memcpy(&text, shape->GetPropertyData(shape_prop::kTextHandle, &length), 8);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(*text, GetHandleSize(reinterpret_cast<Handle>(text))).find("Boxed"),
              std::string::npos);
    EXPECT_EQ(shape->GetTagByName(shape_prop::kTextHandle)->count, 1u);
}

TEST_F(BuiltDocument, GroupFromTheHostsPictureContainer) {
    std::vector<uint8_t> container;
    nuvik::pci_begin(container);
    nuvik::afs_pci_shape_header group{};
    group.kind = nuvik::pci_kind::kGroup;
    group.child_count = 2;
    group.top = 5;
    group.left = 6;
    group.bottom = 7;
    group.right = 8;
    nuvik::afs_pci_shape_header rect{};
    rect.kind = nuvik::pci_kind::kRect;
    // Children follow their group in the container: child_count 2 claims the two rectangles
    // appended next.
    nuvik::pci_append_shape(container, group, {});
    nuvik::pci_append_shape(container, rect, {{0x1003, 1, {1, 2, 3, 4}}});
    nuvik::pci_append_shape(container, rect, {});
    builder_.add_page().add_paragraph().add_graphic(std::string(container.begin(), container.end()), 10, 10,
                                                    0, 0);
    Build();
    graphics_.InitializeGraphics(CWrapper(tv_host_callback));
    ASSERT_EQ(graphics_.ProcessGraphics(cofif_, Object(FindObject(c_object::kGraphic)), options_), 0);
    ASSERT_EQ(graphics_.groups.GetGroupCount(), 1u);
    CGroup* g = graphics_.groups.GetIndexGroup(0);
    // The group is flattened into one list, with its own shape at index 0 and its children after
    // it, hence three shapes for two children.
    ASSERT_EQ(g->shapes.GetShapeCount(), 3u);
    EXPECT_EQ(g->shapes.GetIndexShape(0)->descendantCount, 2);
    // The rectangle's own bounds are all zero, so the 6 can only have come from the group's
    // header.
    EXPECT_EQ(g->shapes.GetIndexShape(1)->groupLeft, 6);
    EXPECT_NE(g->shapes.GetIndexShape(1)->GetTagByName(0x1003), nullptr);
    EXPECT_EQ(g->rect.right, 8);
}

TEST_F(BuiltDocument, TextBoxReferenceWithoutTextBoxAreasKeepsTheOtherProperties) {
    std::vector<uint8_t> container;
    nuvik::pci_begin(container);
    nuvik::afs_pci_shape_header h{};
    h.kind = nuvik::pci_kind::kTextBox;
    uint64_t reference = 1;
    std::vector<uint8_t> ref(reinterpret_cast<uint8_t*>(&reference),
                             reinterpret_cast<uint8_t*>(&reference) + 8);
    // The reference comes first on purpose: no text box was added, so it leads nowhere, and the
    // reader must drop it and still go on to 0x1003.
    nuvik::pci_append_shape(container, h, {{0x1014, 1, ref}, {0x1003, 1, {9, 9, 9, 9}}});
    builder_.add_page().add_paragraph().add_graphic(std::string(container.begin(), container.end()), 100, 50,
                                                    0, 0);
    Build();
    graphics_.InitializeGraphics(CWrapper(tv_host_callback));
    ASSERT_EQ(graphics_.ProcessGraphics(cofif_, Object(FindObject(c_object::kGraphic)), options_), 0);
    CShape* shape = graphics_.groups.GetIndexGroup(0)->shapes.GetIndexShape(0);
    EXPECT_EQ(shape->header.PropertyCount(), 1);
    EXPECT_NE(shape->GetTagByName(0x1003), nullptr);
    // With no text box found, the shape must not claim to own one.
    EXPECT_EQ(shape->ownsTextBox, 0);
}

}  // namespace
