// Shapes and their properties, and pictures read through a picture container.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/cofif.h"
#include "officemodel/CShape.h"
#include "officemodel/CText.h"
#include "testkit/testkit.h"

namespace {

// One shape as the picture container delivers it.
struct ShapeSpec {
    uint16_t kind;
    int64_t members;  // group shapes
    double top, left, bottom, right;
    // Property id and raw value bytes, in the order the tags are written.
    std::vector<std::pair<uint32_t, std::string>> properties;
    bool missing = false;  // the container answers with no shape here
};

// Lays a shape out as one block: header, then the tags, then the values. Tag offsets count from
// the start of the values, not of the block, so values "fill" and "drop" get offsets 0 and 4. The
// fourth tag word, 7, is a marker that PropertiesKeptAndDropped looks for after the read.
std::string ShapeBytes(const ShapeSpec& s) {
    afs_pci_shape_header h{};
    h.SetKind(s.kind);
    h.SetMemberCount(s.members);
    h.SetEdges(s.top, s.left, s.bottom, s.right);
    h.SetPropertyCount(static_cast<int16_t>(s.properties.size()));
    std::string tags, values;
    for (const auto& [id, value] : s.properties) {
        afs_pci_property_tag t{id, static_cast<uint32_t>(values.size()), static_cast<uint32_t>(value.size()),
                               7};
        tags.append(reinterpret_cast<const char*>(&t), sizeof(t));
        values += value;
    }
    return std::string(reinterpret_cast<const char*>(h.raw()), sizeof(h)) + tags + values;
}

// A picture container over the test host: the shapes of one picture.
struct Container {
    std::vector<ShapeSpec> shapes;
    // Index of the next answer to hand out; prepared blocks before it belong to the reader, those
    // from it on still to the test.
    size_t next = 0;
    bool countFails = false;
    // Started and ended operations are counted so a test can check that each start got its end,
    // even after an error.
    int started = 0, ended = 0;
    // Answers made before a read, so that a refused allocation hits the reader only.
    std::vector<char**> prepared;
    // The answer to the count question; null once it is handed out, or when the count is meant to
    // fail.
    char** countBlock = nullptr;
    void Prepare();
    void ReleaseLeftovers();
};
Container* g_container = nullptr;

// Allocates straight from the test host and does not check the answer, so it must run before any
// refusal is armed.
char** MakeHandle(const std::string& bytes) {
    char** h = nullptr;
    int64_t size = static_cast<int64_t>(bytes.size());
    testkit::host::callback(host_sel::kNewHandle, &h, &size);
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

void Container::Prepare() {
    next = 0;
    prepared.clear();
    // A missing shape keeps its place as a null answer, so the count and the indexes still match
    // the specs.
    for (const ShapeSpec& spec : shapes)
        prepared.push_back(spec.missing ? nullptr : MakeHandle(ShapeBytes(spec)));
    // The count answer is a 14-byte block with a 16-bit shape count at byte 12.
    std::string block(14, '\0');
    uint16_t n = static_cast<uint16_t>(shapes.size());
    std::memcpy(&block[12], &n, 2);
    countBlock = countFails ? nullptr : MakeHandle(block);
}

// Frees what the reader did not fetch, as after an early error, so that the live count shows the
// reader's own leaks and not the container's. Null entries for missing shapes pass through
// DisposeHandle harmlessly.
void Container::ReleaseLeftovers() {
    CWrapper w(testkit::host::callback);
    for (size_t i = next; i < prepared.size(); ++i) w.DisposeHandle(&prepared[i]);
    w.DisposeHandle(&countBlock);
    prepared.clear();
}

// Plays the picture container. The first argument starts with an eight-byte operation followed by
// a pointer to the caller's reference, and a result handle goes into that reference at byte 32.
// Other selectors go on to the test host, so the reader's allocations are counted there and can be
// refused.
long Host(long selector, void* a, void* b) {
    if (selector != host_sel::kPictureContainer) return testkit::host::callback(selector, a, b);
    int64_t op;
    unsigned char* ref;
    std::memcpy(&op, a, 8);
    std::memcpy(&ref, static_cast<char*>(a) + 8, 8);
    char** result = nullptr;
    Container& c = *g_container;
    switch (op) {
        case host_sel::kPicStart:
            c.next = 0;
            c.started += 1;
            return 0;
        case host_sel::kPicEnd:
            c.ended += 1;
            return 0;
        case host_sel::kPicShapeCount:
            result = c.countBlock;
            // Clearing the field passes the block to the reader; otherwise ReleaseLeftovers would
            // free it a second time.
            c.countBlock = nullptr;
            break;
        case host_sel::kPicNextShape:
            // Asking past the last shape is an error, unlike a missing shape, which succeeds with
            // a null handle.
            if (c.next >= c.prepared.size()) return -50;
            result = c.prepared[c.next];
            c.next += 1;
            break;
        default:
            return -50;
    }
    std::memcpy(ref + 32, &result, 8);
    return 0;
}

class ShapeTest : public ::testing::Test {
  protected:
    // The block count is taken before anything is set up, and the global is set because Host is a
    // plain function and has no other way to reach the container.
    void SetUp() override {
        start_ = testkit::live_blocks();
        g_container = &container_;
        graphics_.InitializeGraphics(CWrapper(Host));
    }
    void TearDown() override {
        // The kept shapes must go before the blocks are counted. Tests that dispose the graphics
        // themselves initialize them again, so this call always meets an initialized object.
        EXPECT_EQ(graphics_.DisposeGraphics(), 0);
        g_container = nullptr;
        EXPECT_EQ(testkit::live_blocks(), start_);
    }
    // Reads the container's picture with the given option word 0.
    // `budget`: allocations the reader may make before the host refuses.
    long Read(uint32_t word0 = 0, long budget = -1) {
        unsigned char options[236] = {};
        std::memcpy(options, &word0, 4);
        unsigned char objectBytes[140] = {};
        c_object* object = reinterpret_cast<c_object*>(objectBytes);
        container_.Prepare();
        // Armed after Prepare, so the budget is spent on the reader's allocations alone.
        if (budget >= 0) testkit::host::fail_after(budget);
        long err = graphics_.ProcessGraphics(nullptr, object, options);
        // The host accepts allocations again before cleanup and before the caller's checks.
        testkit::host::reset();
        container_.ReleaseLeftovers();
        return err;
    }
    // Kinds of the group's kept shapes in stored order; empty when there is no such group, which
    // is how tests see that nothing was kept.
    std::vector<uint16_t> Kinds(unsigned group = 0) {
        std::vector<uint16_t> kinds;
        CGroup* g = graphics_.groups.GetIndexGroup(group);
        for (unsigned i = 0; g != nullptr && i < g->shapes.GetShapeCount(); ++i)
            kinds.push_back(g->shapes.GetIndexShape(i)->GetKind());
        return kinds;
    }
    // Needs a kept first group: unlike Kinds it does not check for one.
    CShape* Shape(unsigned i) { return graphics_.groups.GetIndexGroup(0)->shapes.GetIndexShape(i); }

    long start_ = 0;
    Container container_;
    CGraphics graphics_;
};

// These edges differ from those Group gives, so the group edges copied into a member cannot be
// mistaken for its own.
const ShapeSpec kRect{shape_kind::kRectangle, 0, 1, 2, 3, 4, {}};
const ShapeSpec kPict{shape_kind::kPicture, 0, 1, 2, 3, 4, {}};
ShapeSpec Group(int64_t members) { return ShapeSpec{shape_kind::kGroup, members, 10, 20, 30, 40, {}}; }

TEST_F(ShapeTest, GroupIsFlattenedWithItsMembers) {
    container_.shapes = {Group(3), kRect, kRect, kRect};
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(graphics_.groups.GetGroupCount(), 1u);
    // The group shape comes first, as kind 0, and its three rectangles follow it in the same list.
    EXPECT_EQ(Kinds(), (std::vector<uint16_t>{0, 2, 2, 2}));
    EXPECT_EQ(Shape(0)->header.MemberCount(), 3);
    // With no nested group, direct members and descendants are the same number, 3.
    EXPECT_EQ(Shape(0)->descendantCount, 3);
    for (unsigned i = 1; i < 4; ++i) {
        // Each member carries the edges of the group around it.
        EXPECT_EQ(Shape(i)->groupTop, 10);
        EXPECT_EQ(Shape(i)->groupLeft, 20);
        EXPECT_EQ(Shape(i)->groupBottom, 30);
        EXPECT_EQ(Shape(i)->groupRight, 40);
    }
    const afs_pci_float_rect& r = graphics_.groups.GetIndexGroup(0)->rect;
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(container_.started, 1);
    EXPECT_EQ(container_.ended, 1);
}

TEST_F(ShapeTest, SelectionByOptions) {
    const ShapeSpec textBox{shape_kind::kTextBox2, 0, 0, 0, 0, 0, {}};
    struct Case {
        uint32_t word0;
        std::vector<uint16_t> kinds;
        // The member count expected on the group shape, which is lowered to what was kept: for
        // pictures only, 3 announced members become 1.
        int64_t members;
    } cases[] = {
        {0x800, {0, 9}, 1},                // pictures only
        {0, {0, 9, 2, 17}, 3},             // everything
        {0x1000, {0, 9, 2, 17}, 3},        // shapes chosen, all of them
        {0x1000 | 0x1000000, {0, 17}, 1},  // text boxes only
        {0x1000 | 0x40000000, {}, 0},      // a spreadsheet keeps none: no group shape either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word0);
        container_.shapes = {Group(3), kPict, kRect, textBox};
        ASSERT_EQ(Read(c.word0), 0);
        EXPECT_EQ(Kinds(), c.kinds);
        if (!c.kinds.empty()) {
            EXPECT_EQ(Shape(0)->header.MemberCount(), c.members);
            EXPECT_EQ(Shape(0)->descendantCount, c.members);
        }
        EXPECT_EQ(graphics_.groups.GetGroupCount(), c.kinds.empty() ? 0u : 1u);
        // Each case starts from empty graphics; without this the next read would add to the groups
        // already there.
        EXPECT_EQ(graphics_.DisposeGraphics(), 0);
        graphics_.InitializeGraphics(CWrapper(Host));
    }
}

TEST_F(ShapeTest, NestedGroupCountsItsDescendants) {
    // The outer group holds a rectangle and an inner group of a rectangle and a picture; the last
    // rectangle follows outside it.
    container_.shapes = {Group(2), kRect, Group(2), kRect, kPict, kRect};
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(graphics_.groups.GetGroupCount(), 1u);
    EXPECT_EQ(Kinds(0), (std::vector<uint16_t>{0, 2, 0, 2, 9, 2}));
    EXPECT_EQ(Shape(0)->header.MemberCount(), 2);
    // Two direct members, but four descendants: the rectangle, the inner group and its two shapes.
    // The trailing rectangle is not counted.
    EXPECT_EQ(Shape(0)->descendantCount, 4);
    EXPECT_EQ(Shape(2)->header.MemberCount(), 2);
    EXPECT_EQ(Shape(2)->descendantCount, 2);
}

TEST_F(ShapeTest, NestedGroupThatKeepsNothingLeavesNoRecord) {
    struct Case {
        uint32_t word0;
        std::vector<uint16_t> kinds;
        int64_t members, descendants;
    } cases[] = {
        {0, {0, 9, 0, 2, 2, 9}, 3, 5},  // everything
        {0x800, {0, 9, 9}, 2, 2},       // pictures only: the inner group keeps none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word0);
        container_.shapes = {Group(3), kPict, Group(2), kRect, kRect, kPict};
        ASSERT_EQ(Read(c.word0), 0);
        EXPECT_EQ(Kinds(), c.kinds);
        EXPECT_EQ(Shape(0)->header.MemberCount(), c.members);
        EXPECT_EQ(Shape(0)->descendantCount, c.descendants);
        EXPECT_EQ(Shape(unsigned(c.kinds.size()) - 1)->groupTop, 10)
            << "the last member is the outer group's";
        EXPECT_EQ(graphics_.DisposeGraphics(), 0);
        graphics_.InitializeGraphics(CWrapper(Host));
    }
}

TEST_F(ShapeTest, MissingShapesAndBadCountsAreSkipped) {
    ShapeSpec missing = kRect;
    missing.missing = true;
    // A group announcing more members than the container holds stops at its end.
    container_.shapes = {kRect, missing, Group(1000), kRect};
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(Kinds(), (std::vector<uint16_t>{2, 0, 2}));
    EXPECT_EQ(Shape(1)->header.MemberCount(), 1);
    // A picture's rectangle comes from a leading group shape, so here it stays zero although the
    // rectangle has edges of its own.
    EXPECT_EQ(graphics_.groups.GetIndexGroup(0)->rect.top, 0) << "first shape is not a group";
}

TEST_F(ShapeTest, UncountableContainerIsAnError) {
    container_.countFails = true;
    // The error is reported only after the container was ended, and no empty group is left behind.
    EXPECT_EQ(Read(), kShapeCountFailed);
    EXPECT_EQ(container_.ended, 1);
    EXPECT_TRUE(graphics_.groups.IsNil());
}

// Allows one more allocation on each pass, so the refusal moves through the reader's allocations
// in turn until a read succeeds. After each failed read there must be no group at all, and the
// count in TearDown shows whether a partly read shape leaked.
TEST_F(ShapeTest, FailedAllocationStoresNothing) {
    const std::vector<ShapeSpec> containers[] = {
        {Group(2), kRect, kRect},
        {Group(2), kRect, Group(2), kRect, kRect},  // a failure inside the inner group
    };
    for (const std::vector<ShapeSpec>& shapes : containers) {
        container_.shapes = shapes;
        // Any non-zero start lets the loop run; it ends at the first successful read, with 40 as
        // the upper bound.
        long err = -1;
        for (long budget = 0; budget < 40 && err != 0; ++budget) {
            SCOPED_TRACE(budget);
            err = Read(0, budget);
            if (err != 0) {
                EXPECT_TRUE(graphics_.groups.IsNil());
            }
        }
        EXPECT_EQ(err, 0) << "some budget reads every shape";
        EXPECT_EQ(Kinds().size(), shapes.size());
        EXPECT_EQ(graphics_.DisposeGraphics(), 0);
        graphics_.InitializeGraphics(CWrapper(Host));
    }
}

TEST_F(ShapeTest, PropertiesKeptAndDropped) {
    ShapeSpec s = kRect;
    // The first and fourth properties are kept and the other three dropped. Dropped values sit
    // between the kept ones, so the reader has to pack the data again.
    s.properties = {{0x1003, "fill"}, {0x100E, "drop"}, {0x2000, "out"}, {0x1026, "form"}, {0x0FFF, "x"}};
    ShapeSpec dropped = kRect;
    dropped.properties = {{0x100E, "a"}, {0x1021, "b"}};
    container_.shapes = {s, dropped};
    ASSERT_EQ(Read(), 0);
    CShape* a = Shape(0);
    ASSERT_EQ(a->header.PropertyCount(), 2);
    long length = 0;
    char* v = a->GetPropertyData(0x1026, &length);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v, length), "form");
    // "form" moves up from offset 11 to 4, directly behind the four bytes of "fill".
    EXPECT_EQ(a->GetTagByName(0x1026)->offset, 4u);
    EXPECT_EQ(a->GetTagByName(0x1003)->count, 7u);
    EXPECT_EQ(a->GetPropertyData(0x100E, &length), nullptr);
    // A property that is not there also sets the length to 0, so a caller cannot go on with an old
    // one.
    EXPECT_EQ(length, 0);
    CShape* b = Shape(1);
    EXPECT_EQ(b->header.PropertyCount(), 0);
    // With all properties dropped there is no tag block, while the data block remains as a handle
    // of size 0.
    EXPECT_EQ(b->tags, nullptr);
    ASSERT_NE(b->data, nullptr);
    EXPECT_EQ(CWrapper(Host).GetHandleSize(b->data), 0);
}

// A shape built directly from tags and values.
class PropertyShape {
  public:
    // Bypasses the container: tags and values go in as two separate blocks, which the shape then
    // owns. Offsets count from the start of the values, as in ShapeBytes.
    PropertyShape(std::vector<std::pair<uint32_t, std::string>> properties) {
        CWrapper w(testkit::host::callback);
        shape.InitializeShape(w);
        std::string tags, values;
        for (const auto& [id, value] : properties) {
            afs_pci_property_tag t{id, static_cast<uint32_t>(values.size()),
                                   static_cast<uint32_t>(value.size()), 0};
            tags.append(reinterpret_cast<const char*>(&t), sizeof(t));
            values += value;
        }
        afs_pci_shape_header h{};
        h.SetPropertyCount(static_cast<int16_t>(properties.size()));
        shape.SetShapeData(h, MakeHandle(values), reinterpret_cast<afs_pci_property_tag**>(MakeHandle(tags)));
    }
    ~PropertyShape() { EXPECT_EQ(shape.DisposeShape(), 0); }
    std::string Data() {
        return std::string(*shape.data, CWrapper(testkit::host::callback).GetHandleSize(shape.data));
    }
    std::string Value(uint32_t id) {
        long length = 0;
        char* v = shape.GetPropertyData(id, &length);
        return v == nullptr ? "<none>" : std::string(v, static_cast<size_t>(length));
    }
    std::vector<uint32_t> Offsets() {
        std::vector<uint32_t> v;
        for (int i = 0; i < shape.header.PropertyCount(); ++i) v.push_back(shape.GetPropertyTag(i)->offset);
        return v;
    }
    CShape shape;
};

TEST(ShapePropertyTest, RemoveProperty) {
    long start = testkit::live_blocks();
    {
        PropertyShape p({{1, "aaaa"}, {2, "bbbbbbbb"}, {3, "cc"}});
        // The eight bytes at offset 4 go, so property 3 moves from offset 12 to 4 and its value
        // must still be found there.
        EXPECT_EQ(p.shape.RemoveProperty(2), 0);
        EXPECT_EQ(p.shape.header.PropertyCount(), 2);
        EXPECT_EQ(p.Offsets(), (std::vector<uint32_t>{0, 4}));
        EXPECT_EQ(p.Data(), "aaaacc");
        EXPECT_EQ(p.Value(3), "cc");
        // Removing an id that is not there counts as success and changes nothing.
        EXPECT_EQ(p.shape.RemoveProperty(9), 0);
        EXPECT_EQ(p.shape.header.PropertyCount(), 2);
    }
    {
        PropertyShape p({{1, "aaaa"}, {2, "bb"}});
        EXPECT_EQ(p.shape.RemoveProperty(2), 0);
        EXPECT_EQ(p.Data(), "aaaa");
        // Taking out the last property leaves empty data, and a later lookup answers null.
        EXPECT_EQ(p.shape.RemoveProperty(1), 0);
        EXPECT_EQ(p.Data(), "");
        EXPECT_EQ(p.shape.header.PropertyCount(), 0);
        EXPECT_EQ(p.shape.GetTagByName(1), nullptr);
    }
    {
        // With a duplicate id the lookup finds the first tag.
        PropertyShape p({{5, "first"}, {5, "second"}});
        EXPECT_EQ(p.Value(5), "first");
    }
    EXPECT_EQ(testkit::live_blocks(), start);
}

TEST(ShapePropertyTest, MergeAndBoundRect) {
    long start = testkit::live_blocks();
    CWrapper w(testkit::host::callback);
    CShapeList a, empty;
    a.InitializeShapeList(w);
    empty.InitializeShapeList(w);
    // This shape holds no property blocks, so it can be added several times without two records
    // sharing a handle.
    CShape s;
    s.InitializeShape(w);
    ASSERT_EQ(a.AddShapeToList(&s), 0);
    // Merging an empty list succeeds and leaves the one shape alone.
    EXPECT_EQ(a.Merge(empty), 0);
    EXPECT_EQ(a.GetShapeCount(), 1u);
    CShapeList b;
    b.InitializeShapeList(w);
    s.header.SetKind(shape_kind::kEllipse);
    ASSERT_EQ(b.AddShapeToList(&s), 0);
    ASSERT_EQ(b.AddShapeToList(&s), 0);
    // The two ellipses go behind the existing shape, 1 + 2 = 3. The second list is not disposed
    // afterwards, yet the block count returns to its start, so Merge leaves no block of it behind.
    EXPECT_EQ(a.Merge(b), 0);
    EXPECT_EQ(a.GetShapeCount(), 3u);
    EXPECT_EQ(a.GetIndexShape(2)->GetKind(), shape_kind::kEllipse);
    EXPECT_EQ(a.DisposeShapeList(), 0);
    EXPECT_EQ(testkit::live_blocks(), start);

    afs_pci_shape_header h{};
    h.SetEdges(10, 20, 30, 40);
    afs_pci_float_rect r = CGraphics::GetBoundRect(&h);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(r.right, 40);
}

}  // namespace

namespace {

// A text-box shape whose text properties hold handles (fourth word 1).
CShape TextBoxShape(bool ownedByModel) {
    // Builds a shape that accounts for four blocks: the text, the styles, the property data and
    // the tags. The flag decides whether the shape answers for the first two.
    CWrapper w(testkit::host::callback);
    CShape shape;
    shape.InitializeShape(w);
    CText text;
    text.InitializeText(w);
    char** bytes = MakeHandle("Hi \r");
    text.SetTextHandle(bytes);
    // The text object keeps a copy of its own, so the source block can go at once.
    w.DisposeHandle(&bytes);
    CStyle style;
    style.InitializeStyle();
    text.m_styles.AddStyleToList(&style);
    // The text object is not disposed here: its two handles live on in the property values. The
    // paragraph and Unicode handles are null, which a taker and the shape's disposal have to
    // accept.
    std::vector<std::pair<uint32_t, char**>> props = {
        {shape_prop::kTextHandle, text.m_text},
        {shape_prop::kStyleHandle, reinterpret_cast<char**>(text.m_styles.GetCStyleHandle())},
        {shape_prop::kParagraphHandle, nullptr},
        {shape_prop::kUnicodeHandle, nullptr}};
    std::string tags, values;
    for (const auto& [id, handle] : props) {
        afs_pci_property_tag t{id, static_cast<uint32_t>(values.size()), 8, 1};
        tags.append(reinterpret_cast<const char*>(&t), sizeof(t));
        values.append(reinterpret_cast<const char*>(&handle), 8);
    }
    afs_pci_shape_header h{};
    h.SetKind(shape_kind::kTextBox2);
    h.SetPropertyCount(static_cast<int16_t>(props.size()));
    shape.SetShapeData(h, MakeHandle(values), reinterpret_cast<afs_pci_property_tag**>(MakeHandle(tags)));
    shape.ownsTextBox = ownedByModel ? 1 : 0;
    return shape;
}

TEST(ShapeTextBoxTest, TheModelsTextGoesWithTheShapeOrToTheTaker) {
    long start = testkit::live_blocks();
    {
        CShape shape = TextBoxShape(true);
        // Text, styles, data and tags: four blocks, and disposing an owning shape has to free them
        // all.
        EXPECT_EQ(testkit::live_blocks(), start + 4);
        EXPECT_EQ(shape.DisposeShape(), 0);
        EXPECT_EQ(testkit::live_blocks(), start);
    }
    {
        // A writer takes the text over and releases it; the shape then frees
        // only its own handles.
        CShape shape = TextBoxShape(true);
        CText text;
        ASSERT_TRUE(shape.TakeTextBoxText(&text));
        ASSERT_NE(text.m_text, nullptr);
        EXPECT_EQ(std::string(*text.m_text, 4), "Hi \r");
        EXPECT_EQ(text.m_styles.GetStyleCount(), 1u);
        // Frees the two blocks that were taken; the shape must have let go of them, or its own
        // disposal would free them again.
        EXPECT_EQ(text.DisposeText(), 0);
        EXPECT_EQ(shape.DisposeShape(), 0);
        EXPECT_EQ(testkit::live_blocks(), start);
    }
    {
        // A shape made by a writer owns no text: its blocks stay with the writer.
        CShape shape = TextBoxShape(false);
        CText text;
        // Without ownership there is nothing to hand over, so the call answers false.
        EXPECT_FALSE(shape.TakeTextBoxText(&text));
        long length = 0;
        char** handle = nullptr;
        // The handles are copied out first, because the slots that hold them lie in the shape's
        // data and go with it.
        std::memcpy(&handle, shape.GetPropertyData(shape_prop::kTextHandle, &length), 8);
        char** styles = nullptr;
        std::memcpy(&styles, shape.GetPropertyData(shape_prop::kStyleHandle, &length), 8);
        EXPECT_EQ(shape.DisposeShape(), 0);
        // The shape frees its data and tags; the text and style blocks remain, and the test
        // releases them as their owner.
        EXPECT_EQ(testkit::live_blocks(), start + 2);
        CWrapper w(testkit::host::callback);
        w.DisposeHandle(&handle);
        w.DisposeHandle(&styles);
        EXPECT_EQ(testkit::live_blocks(), start);
    }
}

}  // namespace
