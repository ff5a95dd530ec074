/*
 * Checks small helpers: number formatting and parsing, overlapping moves, bit strings, rectangle
 * comparison, four-character codes, and the Gestalt and tick calls. Each test stands alone and
 * works on local values. Several expected values sit at the edges, where a wrong width or copying
 * direction would show.
 */
#include "mac/utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(NumberFormatting, PascalAndCStrings) {
    struct Case {
        long value;
        const char* pascal;  // all 64 bits
        const char* c;       // low 32 bits
    };
    // The C form keeps the low 32 bits as a signed number: 2^32 + 1 leaves 1, LONG_MIN leaves 0,
    // and LONG_MAX leaves all ones, which is -1.
    const Case cases[] = {
        {0, "0", "0"},
        {-1, "-1", "-1"},
        {(1L << 32) + 1, "4294967297", "1"},
        {(1L << 31), "2147483648", "-2147483648"},
        {LONG_MIN, "-9223372036854775808", "0"},
        {LONG_MAX, "9223372036854775807", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        unsigned char p[24];
        char s[24];
        memset(p, 0x55, sizeof p);
        ASSERT_TRUE(NumToString(c.value, p));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), c.pascal);
        ASSERT_TRUE(NumToCString(c.value, s));
        EXPECT_STREQ(s, c.c);
        long back = 0;
        StringToNum(p, &back);
        EXPECT_EQ(back, c.value);
    }
}

TEST(BlockMove, OverlapBothWays) {
    char up[] = "abcdefgh";
    // Copied front to back, the first two bytes would overwrite 'c' and 'd' before they were read.
    BlockMove(up, up + 2, 5);  // source first, target second
    EXPECT_STREQ(up, "ababcdeh");
    char down[] = "abcdefgh";
    BlockMove(down + 2, down, 5);
    EXPECT_STREQ(down, "cdefgfgh");
    // A count of 0 must not touch either pointer, so null is accepted.
    BlockMove(nullptr, down, 0);
}

TEST(BitStrings, NumberedFromTheTopBitOfTheFirstByte) {
    UInt8 flags[4] = {};
    BitSet(flags, 0);
    // Bit 9 is in byte 9 / 8 = 1, one place below the top bit, hence 0x40.
    BitSet(flags, 9);
    BitSet(flags, 31);
    EXPECT_EQ(flags[0], 0x80);
    EXPECT_EQ(flags[1], 0x40);
    EXPECT_EQ(flags[3], 0x01);
    EXPECT_TRUE(BitTst(flags, 9));
    EXPECT_FALSE(BitTst(flags, 8));
    BitClr(flags, 9);
    EXPECT_EQ(flags[1], 0);
}

TEST(Rects, EqualOnlyWhenAllFourMatch) {
    Rect a = {1, 2, 3, 4}, b = a, c = {1, 2, 3, 5};
    EXPECT_TRUE(EqualRect(&a, &b));
    EXPECT_FALSE(EqualRect(&a, &c));
}

TEST(FourCharCodes, BothDirections) {
    EXPECT_EQ(tvmac_fcc("KVPD"), 0x4B565044u);
    EXPECT_EQ(tvmac_fourcc("KVPD"), 0x4B565044u);
    // A code shorter than four characters is filled up with spaces.
    EXPECT_EQ(tvmac_fourcc("ab"), tvmac_fcc("ab  "));
    char s[5];
    tvmac_fourcc_string(tvmac_fcc("STR#"), s);
    EXPECT_STREQ(s, "STR#");
}

TEST(Gestalt, SystemVersion) {
    SInt32 v = 0;
    ASSERT_EQ(Gestalt(tvmac_fcc("sysv"), &v), noErr);
    EXPECT_GE(v, 0x1050);
    EXPECT_EQ(Gestalt(tvmac_fcc("zzzz"), &v), gestaltUndefSelectorErr);
    UInt32 t0 = TickCount();
    EXPECT_GE(TickCount(), t0);
}

}  // namespace
