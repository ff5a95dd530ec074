/*
 * Checks conversions between script encodings and the Unicode formats, and the sorting of text
 * bytes into single, first and last ones. Many tests go through convert, which makes a converter
 * for one call and returns the status, the output and the number of bytes consumed together, so
 * nothing carries over from one call to the next. Expected texts are spelled as raw bytes, which
 * keeps them independent of the encoding of the source. Failure tests look at all three results,
 * since a caller needs the consumed count to know where to resume. The TextToUnicodeInfo calls and
 * CharacterByteType are driven directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mac/textencoding.h"

namespace {

// The plain 16-bit format is expected low byte first, as the byte order test spells out and
// utf16le builds it.
const TextEncoding kUtf16 = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat);
const TextEncoding kUtf8 = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format);

// The outcome of one conversion. After a failure, out still holds what was written before the
// stop, and read counts the source bytes consumed up to there.
struct Result {
    OSStatus status;
    std::string out;
    ByteCount read;
};

// The room is the output limit in bytes, so a small value provokes a full buffer. If no converter
// can be made, the status comes back with empty output and there is nothing to dispose of.
Result convert(TextEncoding from, TextEncoding to, const std::string& in, size_t room = 256) {
    TECObjectRef conv = nullptr;
    OSStatus st = TECCreateConverter(&conv, from, to);
    if (st != noErr) return {st, "", 0};
    std::vector<UInt8> buf(room);
    ByteCount read = 0, written = 0;
    st = TECConvertText(conv, reinterpret_cast<const UInt8*>(in.data()), in.size(), &read, buf.data(),
                        buf.size(), &written);
    TECDisposeConverter(conv);
    // The string is cut to the written count, not to the buffer size, and may contain zero bytes.
    return {st, std::string(reinterpret_cast<char*>(buf.data()), written), read};
}

// Writes each unit low byte first: 0xDC00 becomes the bytes 00 DC. It does not check surrogates,
// so malformed text can be built on purpose.
std::string utf16le(std::initializer_list<uint16_t> units) {
    std::string s;
    for (uint16_t u : units) s += char(u & 0xFF), s += char(u >> 8);
    return s;
}

TEST(TextEncoding, PackingOfBaseVariantFormat) {
    TextEncoding e = CreateTextEncoding(0x100, 3, 2);
    // The three parts sit side by side: format 2 gives 0x08000000, variant 3 gives 0x00030000 and
    // the base fills the low 16 bits with 0x0100.
    EXPECT_EQ(e, 0x08030100u);
    EXPECT_EQ(GetTextEncodingBase(e), 0x100u);
    EXPECT_EQ(GetTextEncodingVariant(e), 3u);
    EXPECT_EQ(GetTextEncodingFormat(e), 2u);
}

TEST(TextEncoding, ScriptTextToUnicode) {
    struct Case {
        const char* what;
        TextEncoding from;
        std::string in;
        std::string utf8;
    };
    // Some literals are split before a letter because a hex escape takes every hex digit that
    // follows: "\x41A" would be one escape and not the byte 0x41 and an A.
    const Case cases[] = {
        {"Mac Roman, euro at 0xDB", kTextEncodingMacRoman, "Caf\x8E \xDB\xD2",
         "Caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C"},
        {"Shift-JIS", kTextEncodingMacJapanese,
         "\x82\xA0\x83\x41"
         "A",
         "\xE3\x81\x82\xE3\x82\xA2"
         "A"},
        {"Mac Japanese single bytes", kTextEncodingMacJapanese, "\xFD\xFE", "\xC2\xA9\xE2\x84\xA2"},
        {"Big5", kTextEncodingMacChineseTrad, "\xA4\xA4", "\xE4\xB8\xAD"},
        {"EUC-KR", kTextEncodingMacKorean, "\xB0\xA1", "\xEA\xB0\x80"},
        {"GB2312", kTextEncodingMacChineseSimp, "\xD6\xD0", "\xE4\xB8\xAD"},
        {"Mac Cyrillic", kTextEncodingMacCyrillic, "\x80", "\xD0\x90"},
        {"Mac Central European", kTextEncodingMacCentralEurRoman, "\x81", "\xC4\x80"},
        {"Mac Greek (own table)", kTextEncodingMacGreek, "\xB0", "\xCE\x91"},
        {"Mac Turkish (own table)", kTextEncodingMacTurkish, "\xDA", "\xC4\x9E"},
        {"Windows Latin 1", kTextEncodingWindowsLatin1, "\x80", "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = convert(CreateTextEncoding(c.from, 0, 0), kUtf8, c.in);
        EXPECT_EQ(r.status, noErr);
        EXPECT_EQ(r.out, c.utf8);
        // A success must also consume the whole input; otherwise a caller that advances by read
        // would convert the tail again.
        EXPECT_EQ(r.read, c.in.size());
    }
}

TEST(TextEncoding, MacRomanRoundTripsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    // The 256 characters need two bytes each, 512 in all, which is more than the default room. The
    // way back yields 256 bytes and just fits it.
    Result there = convert(kTextEncodingMacRoman, kUtf16, all, 1024);
    ASSERT_EQ(there.status, noErr);
    EXPECT_EQ(there.out.size(), 512u);
    Result back = convert(kUtf16, kTextEncodingMacRoman, there.out);
    ASSERT_EQ(back.status, noErr);
    EXPECT_EQ(back.out, all);
}

TEST(TextEncoding, UnicodeByteOrders) {
    // The second character lies above U+FFFF, so UTF-16 needs a surrogate pair: 0x1F600 less
    // 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
    const std::string utf8 = "A\xF0\x9F\x98\x80";  // U+0041, U+1F600
    struct Case {
        UInt32 format;
        std::string bytes;
    };
    // The explicit lengths are needed because the texts contain zero bytes, at which a plain
    // literal would end. UTF-16 takes 2 + 4 bytes, UTF-32 4 + 4.
    const Case cases[] = {
        {kUnicode16BitFormat, std::string("A\0\x3D\xD8\x00\xDE", 6)},
        {kUnicodeUTF16BEFormat, std::string("\0A\xD8\x3D\xDE\x00", 6)},
        {kUnicodeUTF32BEFormat, std::string("\0\0\0A\0\x01\xF6\x00", 8)},
        {kUnicodeUTF32LEFormat, std::string("A\0\0\0\x00\xF6\x01\0", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TextEncoding e = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, c.format);
        // Both directions are tried, so a byte order that is wrong in the same way on reading and
        // writing still fails against the fixed bytes.
        EXPECT_EQ(convert(kUtf8, e, utf8).out, c.bytes);
        EXPECT_EQ(convert(e, kUtf8, c.bytes).out, utf8);
    }
}

TEST(TextEncoding, FailuresStopAtTheBadCharacter) {
    // A lone low surrogate between two letters: both letters around it are
    // reachable by skipping the one unit, as the writers do.
    std::string in = utf16le({'a', 0xDC00, 'b'});
    Result r = convert(kUtf16, kUtf8, in);
    EXPECT_EQ(r.status, kTextMalformedInputErr);
    EXPECT_EQ(r.out, "a");
    // Two bytes cover the 'a' alone; the bad unit is not counted as consumed.
    EXPECT_EQ(r.read, 2u);
    // Adding 2 steps over the surrogate: the rest starts at byte 4, the 'b'.
    Result rest = convert(kUtf16, kUtf8, in.substr(r.read + 2));
    EXPECT_EQ(rest.out, "b");

    // Running out of input has a status of its own, because more bytes could still complete the
    // character. The first byte stays unconsumed, so a caller can put it in front of the next
    // piece.
    Result partial = convert(kTextEncodingMacJapanese, kUtf16, "A\x82");  // ends inside a character
    EXPECT_EQ(partial.status, kTECPartialCharErr);
    EXPECT_EQ(partial.read, 1u);
    EXPECT_EQ(partial.out, utf16le({'A'}));

    // Here a byte does follow, but a space cannot end the pair, so the text is malformed and not
    // merely cut short.
    Result korean = convert(kTextEncodingMacKorean, kUtf16, "A\xB0 B");  // no second byte
    EXPECT_EQ(korean.status, kTextMalformedInputErr);
    EXPECT_EQ(korean.read, 1u);

    // The character is well formed, yet Mac Roman has no place for it. The status is the same as
    // for malformed input, and the read count again stops in front of it.
    Result unmappable = convert(kUtf8, kTextEncodingMacRoman, "a\xE4\xB8\xAD");
    EXPECT_EQ(unmappable.status, kTextMalformedInputErr);
    EXPECT_EQ(unmappable.read, 1u);

    // Five bytes hold two whole units; the fifth stays unused, as half a unit is not written. The
    // read count of 2 lets a caller go on at the 'c'.
    Result full = convert(kTextEncodingMacRoman, kUtf16, "abc", 5);  // room for two units
    EXPECT_EQ(full.status, kTECOutputBufferFullStatus);
    EXPECT_EQ(full.read, 2u);
    EXPECT_EQ(full.out.size(), 4u);
}

TEST(TextEncoding, UnsupportedEncodings) {
    const TextEncoding uninterpreted = CreateTextEncoding(32, 0, 0);
    // Starts as a non-null dummy, so the null check below proves that a failed call clears it.
    TECObjectRef conv = reinterpret_cast<TECObjectRef>(1);
    EXPECT_EQ(TECCreateConverter(&conv, uninterpreted, kUtf16), kTextUnsupportedEncodingErr);
    EXPECT_EQ(conv, nullptr);
    // An unknown encoding is refused as the target as well as the source.
    EXPECT_EQ(TECCreateConverter(&conv, kUtf16, CreateTextEncoding(0x7777, 0, 0)),
              kTextUnsupportedEncodingErr);
    TextToUnicodeInfo info = nullptr;
    EXPECT_EQ(CreateTextToUnicodeInfoByEncoding(uninterpreted, &info), kTextUnsupportedEncodingErr);
    EXPECT_FALSE(tvmac_IsEncodingSupported(uninterpreted));
    EXPECT_TRUE(tvmac_IsEncodingSupported(kTextEncodingMacJapanese));
    EXPECT_EQ(TECDisposeConverter(nullptr), noErr);
}

// Hebrew, Symbol, Dingbats, Devanagari, Gurmukhi and Gujarati: characters
// come out, and every byte whose character no lower byte carries converts
// back to itself.
TEST(TextEncoding, HebrewSymbolDingbatsAndIndicScripts) {
    struct Case {
        const char* what;
        TextEncoding encoding;
        std::string in;
        std::string utf8;
    };
    const Case cases[] = {
        {"Hebrew word and sheqel", kTextEncodingMacHebrew, "\xF9\xEC\xE5\xED \xA6",
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x82\xAA"},
        {"Hebrew right-left punctuation", kTextEncodingMacHebrew, "\xA8\xB1\xA9", ")1("},
        {"Symbol Greek and operators", kTextEncodingMacSymbol, "a\x22\xA5",
         "\xCE\xB1\xE2\x88\x80\xE2\x88\x9E"},
        {"Dingbats", kTextEncodingMacDingbats, "\x33\x48\xAC", "\xE2\x9C\x93\xE2\x98\x85\xE2\x91\xA0"},
        // Om, pranava, a digit, a bullet and a danda.
        {"Devanagari", 9, "\xB0\xF4\xCC\xE8 \xC8\xE8\xCF\xC1\xD4 \xF2\x87\xEA",
         "\xE0\xA4\x93\xE0\xA5\xA9\xE0\xA4\xAE\xE0\xA5\x8D \xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xB0"
         "\xE0\xA4\xA3\xE0\xA4\xB5 \xE0\xA5\xA7\xE2\x80\xA2\xE0\xA5\xA4"},
        {"Gurmukhi", 10, "\xB3\xDA\x94", "\xE0\xA8\x95\xE0\xA8\xBE\xE0\xA9\xB4"},
        {"Gujarati", 11, "\xB3\xDA\xF1\xEA", "\xE0\xAA\x95\xE0\xAA\xBE\xE0\xAB\xA6\xE0\xA5\xA4"},
    };
    for (const Case& c : cases) {
        Result r = convert(c.encoding, kUtf8, c.in);
        EXPECT_EQ(r.status, noErr) << c.what;
        EXPECT_EQ(r.out, c.utf8) << c.what;
    }
    // Each encoding is paired with a count that its convertible bytes must exceed, out of the 224
    // tried from 0x20 to 0xFF. Without that floor, a table that converted nothing would pass,
    // since the loop skips failing bytes.
    const std::pair<TextEncoding, int> tables[] = {{kTextEncodingMacHebrew, 180},
                                                   {kTextEncodingMacSymbol, 180},
                                                   {kTextEncodingMacDingbats, 180},
                                                   {9, 190},
                                                   {10, 175},
                                                   {11, 180}};
    for (const auto& [e, least] : tables) {
        std::vector<std::string> seen;
        int converted = 0;
        for (int b = 0x20; b < 0x100; ++b) {
            const std::string byte(1, char(b));
            Result u = convert(e, kUtf16, byte);
            if (u.status != noErr) continue;  // a byte without a character
            ++converted;
            // Looked up before the push, or every text would find itself. Two bytes may give the
            // same text, as 0xB1 and the ASCII digit both give "1" in Hebrew; only the lowest of
            // them has to come back.
            bool first = std::find(seen.begin(), seen.end(), u.out) == seen.end();
            seen.push_back(u.out);
            if (!first) continue;
            Result back = convert(kUtf16, e, u.out);
            EXPECT_EQ(back.status, noErr) << e << " byte " << b;
            EXPECT_EQ(back.out, byte) << e << " byte " << b;
        }
        EXPECT_GT(converted, least) << e;
    }
    // A Gurmukhi byte that ISCII names but the script lacks has no character.
    EXPECT_EQ(convert(10, kUtf8, "a\xC7").out, "a");
}

// Scripts without a published mapping (Oriya to Khmer, Laotian to
// Armenian, Tibetan to Ethiopic, Vietnamese, extended Arabic) keep their
// ASCII, and every other byte stands as a replacement character, so text
// after it is not lost; the replacement character encodes to no byte.
TEST(TextEncoding, ScriptsWithoutPublishedMappingsKeepTheirAscii) {
    for (TextEncoding script : {13u, 18u, 20u, 22u, 24u, 26u, 28u, 30u, 31u}) {
        Result r = convert(script, kUtf8, "Ab\x80\xFF 1");
        EXPECT_EQ(r.status, noErr) << script;
        EXPECT_EQ(r.out, "Ab\xEF\xBF\xBD\xEF\xBF\xBD 1") << script;
        // The replacement character adds nothing to the output. Only the text is compared here,
        // not the status.
        EXPECT_EQ(convert(kUtf16, script, utf16le({'A', 0xFFFD})).out, "A") << script;
    }
}

TEST(TextEncoding, TextToUnicodeInfo) {
    // The Unicode side comes first in the mapping and the script second, although the conversion
    // runs from script to Unicode.
    UnicodeMapping map = {kUtf16, CreateTextEncoding(kTextEncodingMacJapanese, 0, 0),
                          kUnicodeUseLatestMapping};
    TextToUnicodeInfo info = nullptr;
    ASSERT_EQ(CreateTextToUnicodeInfo(&map, &info), noErr);
    const char src[] =
        "\x82\xA0"
        "b";
    UniChar out[8];
    ByteCount read = 0, len = 0;
    // The source length of 3 leaves out the literal's closing zero. Room and output length are
    // counted in bytes, not units, so two characters give a len of 4.
    ASSERT_EQ(ConvertFromTextToUnicode(info, 3, src, 0x221, 0, nullptr, nullptr, nullptr, sizeof out, &read,
                                       &len, out),
              noErr);
    EXPECT_EQ(read, 3u);
    ASSERT_EQ(len, 4u);
    EXPECT_EQ(out[0], 0x3042);
    EXPECT_EQ(out[1], 'b');
    // With fallbacks a byte that is no character becomes U+FFFD.
    const char bad[] = "a\x81 ";  // a first byte without its second
    EXPECT_EQ(ConvertFromTextToUnicode(info, 3, bad, kUnicodeUseFallbacksMask, 0, nullptr, nullptr, nullptr,
                                       sizeof out, &read, &len, out),
              kTECUsedFallbacksStatus);
    // Three units: the lone first byte costs one replacement, and the space after it is not
    // swallowed as its second byte.
    ASSERT_EQ(len, 6u);
    EXPECT_EQ(out[1], 0xFFFD);
    // The same input without the fallback mask stops after the 'a' instead of replacing the bad
    // byte.
    EXPECT_EQ(
        ConvertFromTextToUnicode(info, 3, bad, 0, 0, nullptr, nullptr, nullptr, sizeof out, &read, &len, out),
        kTextMalformedInputErr);
    EXPECT_EQ(read, 1u);
    // Takes the address of the variable so that it can be set to null.
    ASSERT_EQ(DisposeTextToUnicodeInfo(&info), noErr);
    EXPECT_EQ(info, nullptr);
}

TEST(CharacterByteType, TwoByteScripts) {
    struct Case {
        ScriptCode script;
        const char* text;
        SInt16 offset;
        SInt16 expected;
    };
    // A byte's value does not settle its type. In three bytes of 0x81 the first two pair up, so
    // offset 1 is a last byte and offset 2 a first one; the answer depends on the text before the
    // offset. It depends on the script too: 0x81 is a first byte in Traditional Chinese but a
    // single one in Korean. A first byte at the end of the text still counts as one.
    const Case cases[] = {
        {smJapanese, "\x82\xA0", 0, smFirstByte},     {smJapanese, "\x82\xA0", 1, smLastByte},
        {smJapanese, "\xB1", 0, smSingleByte},  // half-width katakana
        {smJapanese, "\xE0\x40", 0, smFirstByte},     {smJapanese, "A\x82", 1, smFirstByte},
        {smJapanese, "\x81\x81\x81", 2, smFirstByte},  // a second byte may look like a first one
        {smJapanese, "\x81\x81\x81", 1, smLastByte},  {smTradChinese, "\x81\x40", 0, smFirstByte},
        {smTradChinese, "\x80", 0, smSingleByte},     {smKorean, "\xB0\xA1", 0, smFirstByte},
        {smKorean, "\x81", 0, smSingleByte},          {smSimpChinese, "\xD6\xD0", 1, smLastByte},
        {smSimpChinese, "\xA0", 0, smSingleByte},     {smRoman, "\x82\xA0", 0, smSingleByte},
        {smCyrillic, "\xE0", 0, smSingleByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "script " << c.script << " offset " << c.offset);
        EXPECT_EQ(CharacterByteType(c.text, c.offset, c.script), c.expected);
    }
}

}  // namespace
