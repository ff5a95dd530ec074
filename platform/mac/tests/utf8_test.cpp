// The one UTF-8 decoder: well-formed sequences of every length, and each
// kind of malformed input, byte by byte.
#include "mac/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// next_utf8 moves i forward itself, so the loop has no step of its own and depends on each call
// using at least one byte.
std::vector<char32_t> decode_all(const std::string& bytes) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < bytes.size();) out.push_back(tv::next_utf8(bytes, i));
    return out;
}

// Malformed input gives one U+FFFD for each refused byte, not one for a whole sequence: E2 82 41
// becomes two of them and then 'A'. Some literals are split because a hex escape would otherwise
// take the following 'A' as another digit.
TEST(DecodeUtf8, WellFormedAndMalformedInput) {
    constexpr char32_t R = 0xFFFD;
    const struct {
        const char* what;
        std::string bytes;
        std::vector<char32_t> codes;
    } cases[] = {
        {"ASCII", "Az", {U'A', U'z'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"stray continuation byte",
         "\x80"
         "A",
         {R, U'A'}},
        {"lead bytes C0 and C1", "\xC0\xAF\xC1\xBF", {R, R, R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"overlong four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"lead bytes F5 to FF", "\xF5\xFF", {R, R}},
        {"broken sequence",
         "\xE2\x82"
         "A",
         {R, R, U'A'}},
        {"cut short at the end", "A\xE2\x82", {U'A', R, R}},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_all(c.bytes), c.codes) << c.what;
}

// F0 9F 98 is a good start that lacks its fourth byte, so more input could complete it. In F0 9F
// 41 the third byte is no continuation byte, and nothing that follows could mend it.
TEST(DecodeUtf8, CutShortIsToldApartFromMalformed) {
    const auto* cut = reinterpret_cast<const unsigned char*>("\xF0\x9F\x98");
    EXPECT_EQ(tv::decode_utf8(cut, 3).status, tv::utf8_status::truncated);
    const auto* broken = reinterpret_cast<const unsigned char*>(
        "\xF0\x9F"
        "A");
    EXPECT_EQ(tv::decode_utf8(broken, 3).status, tv::utf8_status::malformed);
    char32_t code = 0;
    EXPECT_EQ(tv::utf8_sequence(cut, 3, 0, &code), 0u);
}

TEST(DecodeUtf8, ReadsBackWhatTheEncoderWrites) {
    // The values sit on both sides of each change in encoded length, such as 7F and 80, and on
    // both sides of the surrogate range.
    for (char32_t c :
         {char32_t(0), char32_t(0x7F), char32_t(0x80), char32_t(0x7FF), char32_t(0x800), char32_t(0xD7FF),
          char32_t(0xE000), char32_t(0xFFFF), char32_t(0x10000), char32_t(0x10FFFF)}) {
        std::string bytes;
        tv::append_utf8(bytes, c);
        EXPECT_EQ(decode_all(bytes), std::vector<char32_t>{c}) << std::hex << uint32_t(c);
    }
}

TEST(DecodeUtf8, Utf16UnitsPairAboveTheBasicPlane) {
    // 1F600 less 10000 is F600: its upper ten bits, 3D, are added to D800 and its lower ten, 200,
    // to DC00, giving D83D DE00.
    EXPECT_EQ(tv::utf16_from_utf8("A\xC3\xA9\xF0\x9F\x98\x80\x80"),
              (std::u16string{u'A', 0xE9, 0xD83D, 0xDE00, 0xFFFD}));
}

// Pairs join into one code point; a surrogate without its partner is U+FFFD.
TEST(DecodeUtf8, Utf8FromUtf16JoinsPairsAndReplacesLoneSurrogates) {
    EXPECT_EQ(tv::utf8_from_utf16(std::u16string{u'A', 0xE9, 0xD83D, 0xDE00}), "A\xC3\xA9\xF0\x9F\x98\x80");
    // EF BF BD is U+FFFD in UTF-8. The low half comes first and the high half last, so neither has
    // a partner.
    EXPECT_EQ(tv::utf8_from_utf16(std::u16string{0xDE00, u'x', 0xD83D}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
    EXPECT_EQ(tv::utf8_from_utf16(tv::utf16_from_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80")),
              "caf\xC3\xA9 \xF0\x9F\x98\x80");
}

}  // namespace
