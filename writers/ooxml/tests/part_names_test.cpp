/*
 * Checks the helpers that build part names in a fixed buffer the caller owns. Numbered joins head,
 * decimal number and tail, and Append adds to the text already there. Both count the closing NUL
 * against the capacity, and in the cases here a name that does not fit leaves an empty string.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ooxml/PartNames.h"

namespace {

TEST(PartNames, BuildsWithinTheBufferOrFails) {
    const struct {
        long capacity;
        const char *head, *tail;
        int64_t number;
        long result;
        const char* text;
    } cases[] = {
        {255, ":word:media:image", ".png", 3, 0, ":word:media:image3.png"},
        {11, "image", ".png", 3, 0, "image3.png"},  // exactly fits with its NUL
        {10, "image", ".png", 3, ooxml_names::kNameTooLong, ""},
        {260, "sheet", ".xml", -12, 0, "sheet-12.xml"},
        {5, "a", "", 9223372036854775807LL, ooxml_names::kNameTooLong, ""},
    };
    for (const auto& c : cases) {
        char buffer[300];
        // The fill holds no NUL, so the x at buffer[capacity] shows whether anything was written
        // past the end.
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(ooxml_names::Numbered(buffer, c.capacity, c.head, c.number, c.tail), c.result) << c.text;
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[c.capacity], 'x') << "wrote beyond the capacity";
    }
}

TEST(PartNames, AppendRefusesAnUnterminatedBuffer) {
    char buffer[8];
    std::memset(buffer, 'a', sizeof(buffer));
    EXPECT_EQ(ooxml_names::Append(buffer, sizeof(buffer), "b"), ooxml_names::kNameTooLong);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(ooxml_names::Append(buffer, sizeof(buffer), ":docProps"), ooxml_names::kNameTooLong);
    // Five characters, then two more and the NUL, fill the eight bytes exactly.
    EXPECT_EQ(ooxml_names::Append(buffer, sizeof(buffer), ":word"), 0);
    EXPECT_EQ(ooxml_names::Append(buffer, sizeof(buffer), ":x"), 0);
    EXPECT_STREQ(buffer, ":word:x");
}

}  // namespace
