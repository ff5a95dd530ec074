// A picture-container shape's property table: entries by kind and tag,
// the workbook and presentation variants, sorted by id.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "compound/ShapeBuilder.h"
#include "engine/host_callback.h"
#include "frame/byte_order.h"

using namespace compound::art;

namespace {

struct Shape {
    uint8_t header[112] = {};
    std::vector<std::vector<uint8_t>> records;
    ShapeSource source;
    explicit Shape(uint16_t kind) {
        tv::write_u16_le(header + 26, kind);
        const double edges[4] = {10, 20, 40, 80};  // top, left, bottom, right
        std::memcpy(header + 80, edges, sizeof edges);
        source.header = header;
    }
    Shape& Tag(uint32_t id, std::vector<uint8_t> bytes) {
        records.push_back(std::move(bytes));
        source.tags.clear();
        return *this;
    }
};

// The table as id -> value, in the order written.
std::vector<std::pair<uint16_t, uint32_t>> Build(Shape& s, const std::vector<uint32_t>& ids,
                                                 bool presentation) {
    s.source.tags.clear();
    for (size_t i = 0; i < ids.size(); ++i)
        s.source.tags.push_back({ids[i], s.records[i].data(), static_cast<uint32_t>(s.records[i].size()), 1});
    PictureStore store(tv_host_callback);
    ShapeProperties t;
    ShapeVariant v;
    v.presentation = presentation;
    EXPECT_EQ(BuildShapeProperties(s.source, v, tv_host_callback, store, t, nullptr), 0);
    std::vector<std::pair<uint16_t, uint32_t>> out;
    for (const CShapeProperty& p : t.Sorted()) out.emplace_back(p.idWord, p.value);
    return out;
}

std::vector<uint8_t> Pen(int32_t width, uint32_t rgb, int16_t style) {
    std::vector<uint8_t> r(32);
    tv::write_u32_le(r.data(), static_cast<uint32_t>(width));
    r[5] = static_cast<uint8_t>(rgb >> 16);
    r[6] = static_cast<uint8_t>(rgb >> 8);
    r[7] = static_cast<uint8_t>(rgb);
    tv::write_u16_le(r.data() + 8, static_cast<uint16_t>(style));
    return r;
}

using Table = std::vector<std::pair<uint16_t, uint32_t>>;

TEST(ShapeBuilder, ARectangleWithoutTagsIsOutlinedAndUnfilled) {
    Shape s(2);
    EXPECT_EQ(Build(s, {}, false), (Table{{0x01BB, 0}, {0x01BF, 0x00100000}, {0x01FF, 0x00080008}}));
}

TEST(ShapeBuilder, PenWidthsOfBothVariantsAndNoBlackColour) {
    Shape s(2);
    s.Tag(0x1002, Pen(0x00010032, 0, 11));
    const Table excel = Build(s, {0x1002}, false);
    const Table ppt = Build(s, {0x1002}, true);
    EXPECT_EQ(excel, (Table{{0x01BB, 0},
                            {0x01BF, 0x00100000},
                            {0x01CB, 19050},
                            {0x01CD, 0},
                            {0x01CE, 1},
                            {0x01FF, 0x00080008}}));
    EXPECT_EQ(ppt[2], (std::pair<uint16_t, uint32_t>{0x01CB, 12700}));
}

TEST(ShapeBuilder, RotationFillAndWrap) {
    Shape s(4);
    std::vector<uint8_t> transform(28), fill(112), wrap(4);
    tv::write_u16_le(transform.data() + 8, static_cast<uint16_t>(-90));
    fill[1] = 0x11;
    fill[2] = 0x22;
    fill[3] = 0x33;
    wrap[2] = 3;
    s.Tag(0x1008, transform).Tag(0x1003, fill).Tag(0x1006, wrap);
    EXPECT_EQ(Build(s, {0x1008, 0x1003, 0x1006}, false), (Table{{0x0004, 0xFFA60000},
                                                                {0x0085, 0x00600020},
                                                                {0x0181, 0x332211},
                                                                {0x01BB, 1},
                                                                {0x01BF, 0x00100010},
                                                                {0x01FF, 0x00080008},
                                                                {0x033F, 1}}));
}

TEST(ShapeBuilder, APictureIgnoresPenAndFillAndNamesItsBlip) {
    Shape s(9);
    tv::write_u32_le(s.header + 48, 0x504E4766);  // 'PNGf'
    std::vector<uint8_t> png(64, 7), fill(112, 1);
    char* block = reinterpret_cast<char*>(png.data());
    char** handle = &block;
    // The picture's bytes behind a handle: this test's host does not know the
    // block, so its size reads as 0 and the picture is entered without bytes.
    std::vector<uint8_t> slot(8);
    tv::store_ptr(slot.data(), handle);
    s.Tag(0x1002, Pen(0x00020000, 0xFF0000, 0)).Tag(0x1003, fill).Tag(0x1009, slot);
    const Table t = Build(s, {0x1002, 0x1003, 0x1009}, false);
    EXPECT_EQ(t, (Table{{0x01BB, 0}, {0x01BF, 0x00100000}, {0x01FF, 0x00080000}}));
}

}  // namespace
