// OfficeArt records, property tables and geometry arrays as byte tables.
#include <gtest/gtest.h>

#include <vector>

#include "compound/OfficeArt.h"
#include "frame/byte_order.h"

using namespace compound::art;

namespace {

using Bytes = std::vector<uint8_t>;

// Compares the bytes that RecordWriter, ShapeProperties and the two geometry builders produce with
// values worked out by hand. The first test nests records and checks the lengths filled in on
// closing; the second sends a property table through the writer. The last two run tables of points
// and segment codes through BuildpVertices and BuildpSegmentInfo with their final flag both on and
// off.
TEST(OfficeArt, ContainerLengthsCountChildrenNotTheirOwnHeader) {
    RecordWriter w;
    size_t dg = w.Open(rt::kDgContainer);
    uint32_t fdg[2] = {2, 1025};
    w.Atom(rt::kFDG, 0, 1, fdg, 8);
    size_t spgr = w.Open(rt::kSpgrContainer);
    size_t sp = w.Open(rt::kSpContainer);
    w.Atom(rt::kClientData, 0, 0, nullptr, 0);
    // Open returns a mark that Close takes back, and the containers are closed from the inside
    // out, so each length covers the finished children.
    w.Close(sp);
    w.Close(spgr);
    w.Close(dg);
    const Bytes& b = w.bytes();
    // The outer header, the FDG atom with 8 + 8 bytes, then three bare headers: 48 bytes in all.
    ASSERT_EQ(b.size(), 8u + 16 + 8 + 8 + 8);
    // The low four bits are the version, where 0xF marks a container, and the upper twelve the
    // instance, here 0.
    EXPECT_EQ(tv::read_u16_le(b.data()), 0x000F);
    EXPECT_EQ(tv::read_u16_le(b.data() + 2), 0xF002);
    EXPECT_EQ(tv::read_u32_le(b.data() + 4), 40u);     // FDG 16 + SpgrContainer 8 + 16
    EXPECT_EQ(tv::read_u16_le(b.data() + 8), 0x0010);  // version 0, instance 1
    EXPECT_EQ(tv::read_u32_le(b.data() + 24 + 4), 16u);
    EXPECT_EQ(tv::read_u32_le(b.data() + 32 + 4), 8u);
}

TEST(OfficeArt, PropertyTableIsSortedWithOneEntryPerIdAndDataLast) {
    ShapeProperties p;
    p.Add(pid::kLineBooleans, 0x00080008);
    p.AddComplex(pid::kVertices, {1, 2, 3});
    p.AddBlip(pid::kPib, 2);
    p.Add(pid::kFillBooleans, 0x00100000);
    p.Add(pid::kLineBooleans, 0x00008008);  // a later value replaces the first
    p.AddComplex(pid::kSegmentInfo, {9});
    RecordWriter w;
    p.Write(w);
    // Each entry takes 6 bytes, an id with flag bits and a 32-bit value. Bit 0x4000 marks a blip
    // and 0x8000 complex data, whose value is its length: 0x8145 is id 0x145 with 3 bytes. The
    // data follows all entries in the order of the ids, so 9 comes last.
    Bytes want = {0x53, 0x00, 0x0B, 0xF0, 5 * 6 + 4, 0,    0, 0,  // version 3, 5 entries
                  0x04, 0x41, 2,    0,    0,         0,           // pib, blip bit
                  0x45, 0x81, 3,    0,    0,         0,           // pVertices: complex, no blip bit
                  0x46, 0x81, 1,    0,    0,         0,           // pSegmentInfo
                  0xBF, 0x01, 0x00, 0x00, 0x10,      0x00,        // fill booleans
                  0xFF, 0x01, 0x08, 0x80, 0x00,      0x00,        // line booleans, the later value
                  1,    2,    3,    9};
    EXPECT_EQ(w.bytes(), want);
    // The size includes the 8-byte record header: 8 + 30 + 4 = 42.
    EXPECT_EQ(p.RecordSize(), want.size());
}

TEST(OfficeArt, VertexArrays) {
    struct {
        const char* what;
        std::vector<double> xy;
        bool clamp;
        std::vector<uint16_t> want;  // x, y per point
    } cases[] = {
        {"offset from the corner in twentieths", {12.5, 21}, true, {50, 20}},
        {"left of the corner clamps to 0", {9, 19}, true, {0, 0}},
        {"left of the corner keeps its low bits",
         {9, 19},
         false,
         {static_cast<uint16_t>(-20), static_cast<uint16_t>(-20)}},
        {"16-bit values: 34000 reads negative, 66000 keeps its low bits",
         {10 + 1700, 20 + 3300},
         true,
         {0, 464}},
        {"no points", {}, true, {}},
    };
    for (const auto& c : cases) {
        // The corner is top 20, left 10. The point (12.5, 21) gives (2.5 * 20, 1 * 20) = (50, 20).
        // In the 16-bit case 34000 wraps to -31536 and is clamped to 0, while 66000 - 65536 leaves
        // 464.
        Bytes a = BuildpVertices(c.xy.data(), c.xy.size() / 2, 20, 10, c.clamp);
        // A 6-byte array header comes first, then two 16-bit values for each point; without points
        // only the header remains.
        ASSERT_EQ(a.size(), 6 + 2 * c.want.size()) << c.what;
        EXPECT_EQ(tv::read_u16_le(a.data()), c.xy.size() / 2) << c.what;
        EXPECT_EQ(tv::read_u16_le(a.data() + 4), 0xFFF0) << c.what;
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(tv::read_u16_le(a.data() + 6 + 2 * i), c.want[i]) << c.what;
    }
}

TEST(OfficeArt, SegmentArrays) {
    struct {
        const char* what;
        std::vector<uint16_t> codes;
        bool closeOnOther;
        std::vector<uint16_t> want;
    } cases[] = {
        {"open line", {0, 1, 0}, true, {0x4000, 0xAC00, 0x0001, 0xAC00, 0x8000}},
        {"closed triangle",
         {0, 1, 1, 3, 0},
         true,
         {0x4000, 0xAC00, 0x0001, 0xAC00, 0x0001, 0xAC00, 0x6001, 0x8000}},
        {"curve", {0, 2, 0}, true, {0x4000, 0xAD00, 0x2001, 0xAC00, 0x8000}},
        {"fewer than three codes", {0, 0}, true, {0x4000, 0xAC00, 0x8000}},
        {"unknown code closes", {0, 5, 0}, true, {0x4000, 0xAC00, 0x6001, 0x8000}},
        {"unknown code skipped", {0, 5, 0}, false, {0x4000, 0xAC00, 0x8000}},
    };
    for (const auto& c : cases) {
        // The first and last codes add nothing of their own, and those between add their segments:
        // 0, 2, 0 gives the start 0x4000, the curve as 0xAD00 and 0x2001, then 0xAC00 and the end
        // 0x8000. The flag decides whether an unknown code adds the closing 0x6001 or nothing; the
        // shape builder sets it except for presentations.
        Bytes a = BuildpSegmentInfo(c.codes.data(), c.codes.size(), c.closeOnOther);
        ASSERT_EQ(a.size(), 6 + 2 * c.want.size()) << c.what;
        // Unlike the vertex array, which counts points, this one counts single 16-bit values, each
        // 2 bytes long as the field at offset 4 says.
        EXPECT_EQ(tv::read_u16_le(a.data()), c.want.size()) << c.what;
        EXPECT_EQ(tv::read_u16_le(a.data() + 4), 2) << c.what;
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(tv::read_u16_le(a.data() + 6 + 2 * i), c.want[i]) << c.what;
    }
}

}  // namespace
