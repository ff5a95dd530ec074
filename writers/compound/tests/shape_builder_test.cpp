// A picture-container shape's property table: entries by kind and tag,
// the workbook and presentation variants, sorted by id.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "compound/ShapeBuilder.h"
#include "engine/host_callback.h"
#include "frame/byte_order.h"
#include "frame/table_records.h"
#include "mac/files.h"
#include "testkit/testkit.h"

using namespace compound::art;

namespace {

// The smallest shape source the builder accepts here: a 112-byte header with the kind at 26 and
// the frame as four doubles from 80 to its end. The source points into this object's own header,
// so a Shape must be used where it was made; a copy would still point at the first one. Tag only
// collects record bytes, and Build turns them into the source's tags.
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
    // Rebuilt on every call, so one Shape can be built as both variants, and only after all
    // records are in place.
    s.source.tags.clear();
    // An id belongs to the record at the same position, so the list must follow the order of the
    // Tag calls and be no longer than it.
    for (size_t i = 0; i < ids.size(); ++i)
        s.source.tags.push_back({ids[i], s.records[i].data(), static_cast<uint32_t>(s.records[i].size()), 1});
    // A new store for each build, so blip numbers start over and builds do not affect each other.
    PictureStore store(tv_host_callback);
    ShapeProperties t;
    ShapeVariant v;
    v.presentation = presentation;
    // An EXPECT, because an ASSERT can only be used in a function that returns nothing.
    EXPECT_EQ(BuildShapeProperties(s.source, v, tv_host_callback, store, t, nullptr), 0);
    std::vector<std::pair<uint16_t, uint32_t>> out;
    for (const CShapeProperty& p : t.Sorted()) out.emplace_back(p.idWord, p.value);
    return out;
}

// A pen record: the width at 0, red, green and blue at 5 to 7, the style at 8. The width's high
// word is whole points and its low word hundredths.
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
    // In the two boolean words the high half tells which bits of the low half count. 0x00100000
    // gives the fill bit as off; 0x00080008 gives the line bit as on.
    EXPECT_EQ(Build(s, {}, false), (Table{{0x01BB, 0}, {0x01BF, 0x00100000}, {0x01FF, 0x00080008}}));
}

TEST(ShapeBuilder, PenWidthsOfBothVariantsAndNoBlackColour) {
    Shape s(2);
    // 0x0032 is 50 hundredths, so the width is 1.5 points: 19050 EMU for the workbook. The
    // presentation drops the fraction and gets 12700. The black colour gets no entry in either
    // table.
    s.Tag(0x1002, Pen(0x00010032, 0, 11));
    const Table excel = Build(s, {0x1002}, false);
    const Table ppt = Build(s, {0x1002}, true);
    EXPECT_EQ(excel, (Table{{0x01BB, 0},
                            {0x01BF, 0x00100000},
                            {0x01CB, 19050},
                            {0x01CD, 0},
                            {0x01CE, 1},
                            {0x01FF, 0x00080008}}));
    // Index 2 is the width entry, behind the two fill entries with lower ids.
    EXPECT_EQ(ppt[2], (std::pair<uint16_t, uint32_t>{0x01CB, 12700}));
}

TEST(ShapeBuilder, RotationFillAndWrap) {
    Shape s(4);
    std::vector<uint8_t> transform(28), fill(112), wrap(4);
    // The angle is a signed 16-bit number: -90 is 0xFFA6, and the property holds it as 16.16 fixed
    // point, so it moves to the high word, 0xFFA60000.
    tv::write_u16_le(transform.data() + 8, static_cast<uint16_t>(-90));
    // Red, green, blue in the record; the property keeps red in its lowest byte, hence 0x332211.
    fill[1] = 0x11;
    fill[2] = 0x22;
    fill[3] = 0x33;
    wrap[2] = 3;
    s.Tag(0x1008, transform).Tag(0x1003, fill).Tag(0x1006, wrap);
    // The tags go in as 0x1008, 0x1003, 0x1006, while the table comes out by ascending property
    // id. With a fill present 0x01BF has both its bits set, 0x00100010.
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
    // The slot stores only the handle's address, so the block pointer and the bytes behind it must
    // live until Build returns.
    char** handle = &block;
    // The picture's bytes behind a handle: this test's host does not know the
    // block, so its size reads as 0 and the picture is entered without bytes.
    std::vector<uint8_t> slot(8);
    tv::store_ptr(slot.data(), handle);
    s.Tag(0x1002, Pen(0x00020000, 0xFF0000, 0)).Tag(0x1003, fill).Tag(0x1009, slot);
    const Table t = Build(s, {0x1002, 0x1003, 0x1009}, false);
    // The 2-point red pen leaves no width or colour: 0x00080000 gives the line bit as off, where
    // the bare rectangle has it on. The fill stays off as well, and without bytes there is no blip
    // number entry.
    EXPECT_EQ(t, (Table{{0x01BB, 0}, {0x01BF, 0x00100000}, {0x01FF, 0x00080000}}));
}

// A metafile read from a host's picture file: framed by the shape, its
// own size from its image information; a second shape that names the same
// file by another path (a link) shows the stored picture; the store lists
// the file once and, made to, deletes it when it goes.
TEST(ShapeBuilder, APictureFileIsStoredOnceAndDeletedWithTheStore) {
    testkit::TempDir dir("shape_builder");
    const std::filesystem::path picture = dir.path() / "drawn.wmf", link = dir.path() / "link.wmf";
    // The temporary stream closes at the end of the statement, so all 300 bytes are in the file
    // before it is linked or read.
    std::ofstream(picture, std::ios::binary) << std::string(300, 'w');
    // Two names for one file: comparing paths would store it twice, so the store has to recognise
    // the file itself.
    std::filesystem::create_hard_link(picture, link);
    auto fileTag = [](const std::filesystem::path& path, cofif_image_object_file_information* record) {
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &record->file, nullptr), noErr);
        record->count = 2;
    };
    cofif_image_object_file_information records[2] = {};
    fileTag(picture, &records[0]);
    fileTag(link, &records[1]);
    std::vector<uint8_t> info(36);
    // The picture's own size, 30 by 20 points, differs from the shape's 60 by 30 frame, so the
    // checks below can tell which of the two each field was taken from.
    tv::write_u16_le(info.data() + 8, 30);  // points
    tv::write_u16_le(info.data() + 10, 20);
    {
        // The inner block ends the store's life before the file is looked for again; the second
        // argument makes it delete its files then.
        PictureStore store(tv_host_callback, true);
        for (cofif_image_object_file_information& record : records) {
            Shape s(18);
            tv::write_u32_le(s.header + 48, 0x574D4666);  // 'WMFf'
            cofif_image_object_file_information* block = &record;
            std::vector<uint8_t> slot(8);
            tv::store_ptr(slot.data(), &block);
            s.source.tags = {{0x1016, info.data(), 36, 1}, {0x1018, slot.data(), 8, 1}};
            ShapeProperties t;
            ASSERT_EQ(BuildShapeProperties(s.source, {}, tv_host_callback, store, t, nullptr), 0);
            // An ASSERT, since the next line reads through the pointer.
            ASSERT_NE(t.Find(pid::kPib), nullptr);
            EXPECT_EQ(t.Find(pid::kPib)->value, 1u);
        }
        ASSERT_EQ(store.GetBlipCount(), 1u);
        EXPECT_EQ(store.GetFileCount(), 1u);
        const Blip& b = store.GetBlip(0);
        EXPECT_EQ(b.uncompressedSize, 300u);
        // Moved to the origin as left, top, right, bottom: the width is 80 - 20 = 60 and the
        // height 40 - 10 = 30.
        EXPECT_EQ(b.bounds, (std::array<int32_t, 4>{0, 0, 60, 30}));  // the shape's frame
        EXPECT_EQ(b.sizeEmu, (std::array<int32_t, 2>{30 * 12700, 20 * 12700}));
        EXPECT_EQ(b.references, 2);
        // Deletion waits for the store's end; while it lives the file must stay.
        EXPECT_TRUE(std::filesystem::exists(picture));
    }
    EXPECT_FALSE(std::filesystem::exists(picture));
    // A store not made to delete leaves the files; without image
    // information a metafile has no size of its own.
    std::ofstream(picture, std::ios::binary) << std::string(300, 'w');
    {
        PictureStore store(tv_host_callback);
        Shape s(18);
        tv::write_u32_le(s.header + 48, 0x574D4666);
        // Reuses the record made for the first file, so it has to lead to the file just written at
        // the same path.
        cofif_image_object_file_information* block = &records[0];
        std::vector<uint8_t> slot(8);
        tv::store_ptr(slot.data(), &block);
        s.source.tags = {{0x1018, slot.data(), 8, 1}};
        ShapeProperties t;
        ASSERT_EQ(BuildShapeProperties(s.source, {}, tv_host_callback, store, t, nullptr), 0);
        ASSERT_EQ(store.GetBlipCount(), 1u);
        EXPECT_EQ(store.GetBlip(0).sizeEmu, (std::array<int32_t, 2>{0, 0}));
    }
    EXPECT_TRUE(std::filesystem::exists(picture));
}

}  // namespace
