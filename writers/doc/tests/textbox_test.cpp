// Text boxes: the story tables byte for byte and the shape properties of a
// text box by its record.
#include <gtest/gtest.h>

#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "word_internal.h"

namespace {

using wordbin::Bytes;
namespace art = compound::art;

Bytes Words32(std::initializer_list<uint32_t> values) {
    Bytes b;
    for (uint32_t v : values) wordbin::put32(b, v);
    return b;
}

// One box: CPs (its start, the closing mark, the end of all stories), its
// entry (a chain of one, not reusable, no next box, its shape) and the
// closing entry free for reuse.
TEST(WordTextBoxes, OneBoxStoryAndBreakTables) {
    Bytes story = Words32({0, 11, 40});
    for (uint32_t v : {1u, 0u}) wordbin::put32(story, v);
    wordbin::put16(story, 0);
    for (uint32_t v : {0xFFFFFFFFu, 0x401u, 0u}) wordbin::put32(story, v);
    wordbin::put32(story, 0xFFFFFFFF);
    story.resize(story.size() + 18, 0);
    EXPECT_EQ(wordbin::text_box_story_table({0}, {0x401}, {0}, 12, 40), story);

    Bytes breaks = Words32({0, 11, 14});
    for (uint32_t v : {0u, 0u, 0u, 0xFFFFu, 0u, 0u}) wordbin::put16(breaks, v);
    EXPECT_EQ(wordbin::text_box_break_table({0}, {0}, 12), breaks);

    EXPECT_TRUE(wordbin::text_box_story_table({}, {}, {}, 0, 1).empty());
    EXPECT_TRUE(wordbin::text_box_break_table({}, {}, 0).empty());
}

// A chain of two boxes and a lone box: the chain's story counts its two
// boxes and names the first; the break table gives each box its part, the
// chain's two parts naming the same story.
TEST(WordTextBoxes, AChainSharesItsStoryBoxByBox) {
    const Bytes story = wordbin::text_box_story_table({0, 20}, {0x401, 0x403}, {0, 0, 1}, 30, 50);
    ASSERT_EQ(story.size(), 4u * 4 + 3 * 22);
    EXPECT_EQ(Bytes(story.begin(), story.begin() + 16), Words32({0, 20, 29, 50}));
    EXPECT_EQ(tv::read_u32_le(story.data() + 16), 2u);           // the chain's boxes
    EXPECT_EQ(tv::read_u32_le(story.data() + 16 + 14), 0x401u);  // its first box
    EXPECT_EQ(tv::read_u32_le(story.data() + 16 + 22), 1u);
    EXPECT_EQ(tv::read_u32_le(story.data() + 16 + 22 + 14), 0x403u);

    Bytes breaks = Words32({0, 12, 20, 29, 32});
    for (uint32_t v : {0u, 0u, 0u, 0u, 0u, 0u, 1u, 0u, 0u, 0xFFFFu, 0u, 0u}) wordbin::put16(breaks, v);
    EXPECT_EQ(wordbin::text_box_break_table({0, 12, 20}, {0, 0, 1}, 30), breaks);
}

struct PropertyCase {
    const char* name;
    uint32_t line, fill;
    int32_t width_points, dashing, flow, style;
    bool retain_layout;
    // Expected (id, value) pairs beyond the text id and insets; a value of
    // ~0 asks that the id be absent.
    std::vector<std::pair<uint16_t, uint32_t>> expected;
};

TEST(WordTextBoxes, PropertiesFollowTheRecord) {
    const uint32_t kAbsent = ~0u;
    const PropertyCase cases[] = {
        {"placed text has neither fill nor line",
         0xFFFFFF,
         0,
         0,
         0,
         0,
         0,
         true,
         {{art::pid::kFillBooleans, 0x00100000},
          {art::pid::kLineBooleans, 0x00080000},
          {art::pid::kFillColor, kAbsent},
          {art::pid::kTxflTextFlow, kAbsent}}},
        {"a flowing box keeps its colours, width and dashing",
         0x00112233,
         0x00445566,
         2,
         1,
         0,
         1,
         false,
         {{art::pid::kLineColor, 0x00332211},
          {art::pid::kFillColor, 0x00665544},
          {art::pid::kLineWidth, 2 * 12700},
          {art::pid::kLineDashing, 1},
          {art::pid::kTxflTextFlow, kAbsent},
          {art::pid::kRotation, kAbsent},
          {art::pid::kGroupShapeBooleans, 0x00200020},
          {art::pid::kFillBooleans, kAbsent}}},
        {"fill colour 0 is no fill, not black",
         0x00112233,
         0,
         1,
         0,
         0,
         0,
         false,
         {{art::pid::kFillColor, kAbsent},
          {art::pid::kFillBooleans, 0x00100000},
          {art::pid::kLineColor, 0x00332211}}},
        {"line colour 0 is no line",
         0,
         0xFFFFFF,
         0,
         0,
         0,
         2,
         false,
         {{art::pid::kLineColor, kAbsent},
          {art::pid::kLineBooleans, 0x00080000},
          {art::pid::kGroupShapeBooleans, 0x00200000}}},
        {"a white line is no line, as set-apart text comes",
         0xFFFFFF,
         0,
         0,
         0,
         0,
         0,
         false,
         {{art::pid::kLineColor, kAbsent}, {art::pid::kLineBooleans, 0x00080000}}},
    };
    for (const PropertyCase& c : cases) {
        wordbin::TextBox box;
        box.has_record = true;
        uint8_t* r = box.record.data();
        tv::store_le<uint32_t>(r + textbox_layout::kLineColorOff, c.line);
        tv::store_le<uint32_t>(r + textbox_layout::kFillColorOff, c.fill);
        tv::store_le<int64_t>(r + textbox_layout::kLineDashOff, c.dashing);
        tv::store_le<int64_t>(r + textbox_layout::kLineWidthOff, int64_t{c.width_points} << 16);
        tv::store_le<int64_t>(r + textbox_layout::kDirectionOff, c.flow);
        tv::store_le<int64_t>(r + textbox_layout::kLayeringOff, c.style);
        for (int k = 0; k < 4; ++k)
            tv::store_le<int16_t>(r + textbox_layout::kInsetsOff + 2 * k, int16_t(k + 1));
        art::ShapeProperties table;
        wordbin::text_box_properties(box, 3u << 16, c.retain_layout, table);
        ASSERT_NE(table.Find(art::pid::kLTxid), nullptr) << c.name;
        EXPECT_EQ(table.Find(art::pid::kLTxid)->value, 3u << 16) << c.name;
        // Insets: top, left, bottom, right in the record.
        EXPECT_EQ(table.Find(art::pid::kDyTextTop)->value, 12700u) << c.name;
        EXPECT_EQ(table.Find(art::pid::kDxTextLeft)->value, 2 * 12700u) << c.name;
        EXPECT_EQ(table.Find(art::pid::kDyTextBottom)->value, 3 * 12700u) << c.name;
        EXPECT_EQ(table.Find(art::pid::kDxTextRight)->value, 4 * 12700u) << c.name;
        for (const auto& [id, value] : c.expected) {
            const art::CShapeProperty* found = table.Find(id);
            if (value == kAbsent) {
                EXPECT_EQ(found, nullptr) << c.name << " " << id;
            } else {
                ASSERT_NE(found, nullptr) << c.name << " " << id;
                EXPECT_EQ(found->value, value) << c.name << " " << id;
            }
        }
    }
}

// Text running down or up its box (an axis title up a chart's side): the
// box turns a quarter with its text level in it, each inset going with its
// side. As a turned flow of text in an unturned box, LibreOffice stood the
// box too high by its height less its width.
TEST(WordTextBoxes, TextUpOrDownItsSideTurnsTheBox) {
    struct Case {
        int64_t flow;
        uint32_t turn;
        uint32_t top, left, bottom, right;  // the text's insets, in points
    } const cases[] = {
        {1, 90, 4, 1, 2, 3},
        {2, 270, 2, 3, 4, 1},
    };
    for (const Case& c : cases) {
        wordbin::TextBox box;
        box.has_record = true;
        uint8_t* r = box.record.data();
        tv::store_le<int64_t>(r + textbox_layout::kDirectionOff, c.flow);
        // The page's insets: top 1, left 2, bottom 3, right 4 points.
        for (int k = 0; k < 4; ++k)
            tv::store_le<int16_t>(r + textbox_layout::kInsetsOff + 2 * k, int16_t(k + 1));
        art::ShapeProperties table;
        wordbin::text_box_properties(box, 1u << 16, false, table);
        ASSERT_NE(table.Find(art::pid::kRotation), nullptr) << c.flow;
        EXPECT_EQ(table.Find(art::pid::kRotation)->value, c.turn << 16) << c.flow;
        EXPECT_EQ(table.Find(art::pid::kTxflTextFlow), nullptr) << c.flow;
        EXPECT_EQ(table.Find(art::pid::kDyTextTop)->value, c.top * 12700) << c.flow;
        EXPECT_EQ(table.Find(art::pid::kDxTextLeft)->value, c.left * 12700) << c.flow;
        EXPECT_EQ(table.Find(art::pid::kDyTextBottom)->value, c.bottom * 12700) << c.flow;
        EXPECT_EQ(table.Find(art::pid::kDxTextRight)->value, c.right * 12700) << c.flow;
    }
}

}  // namespace
