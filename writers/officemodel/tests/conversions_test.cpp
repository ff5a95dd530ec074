/*
 * Checks the number-to-text helpers, the font script lookups and the character code mappings of
 * the office model. Where a test has a table, each row pairs an input with the expected answer and
 * one loop runs the rows, so a new case is one more row. The buffer forms write into a char array
 * of a given size, while the handle forms put their text into a host handle reached through a
 * CWrapper, which therefore has to exist first and must still be there to dispose the handle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "officemodel/CCommonUtilities.h"
#include "officemodel/CFont.h"
#include "officemodel/NumberText.h"
#include "testkit/testkit.h"

namespace {
// The length comes from the handle's size, not from a terminator, so a zero byte stored in the
// handle counts as text.
std::string HandleText(const CWrapper& w, char** h) {
    return std::string(*h, static_cast<size_t>(w.GetHandleSize(h)));
}

TEST(NumberTextTest, BufferForms) {
    char buf[32];
    // A null text marks a call that must be refused without touching the buffer: "-45" needs four
    // bytes with its terminator, so a size of 3 answers -1. Zero is "0" from IntegerToString but
    // an empty string from _ultoa_s and HexToString.
    struct Case {
        long (*fn)(char*, long);
        long size;
        long result;
        const char* text;
    } cases[] = {
        {[](char* b, long s) { return IntegerToString(-45, b, s); }, 8, 0, "-45"},
        {[](char* b, long s) { return IntegerToString(0, b, s); }, 8, 0, "0"},
        {[](char* b, long s) { return IntegerToString(-45, b, s); }, 3, -1, nullptr},
        {[](char* b, long s) { return _ultoa_s(0, b, s, 10); }, 8, 0, ""},
        {[](char* b, long s) { return HexToString(0u, b, s); }, 8, 0, ""},
        {[](char* b, long s) { return HexToString(0x1A2Bu, b, s); }, 8, 0, "1A2B"},
        {[](char* b, long s) { return HexToString(0x0Au, b, s); }, 8, 0, "A"},
        {[](char* b, long s) { return _ltoa_s(255, b, s, 16); }, 8, 0, "FF"},
        {[](char* b, long s) { return _ltoa_s(-255, b, s, 10); }, 8, 0, "-255"},
    };
    for (const Case& c : cases) {
        // The fill shows whether a refused call wrote to the first byte, and keeps an earlier
        // row's text from passing as this row's.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(c.fn(buf, c.size), c.result);
        if (c.text)
            EXPECT_STREQ(buf, c.text);
        else
            EXPECT_EQ(buf[0], 'x');
    }
    EXPECT_EQ(HexToString(5u, static_cast<char*>(nullptr), 8), 0);
}

TEST(NumberTextTest, HandleForms) {
    long start = testkit::live_blocks();
    CWrapper w(testkit::host::callback);
    char** h = nullptr;
    ASSERT_EQ(w.NewHandle(&h, 10), 0);
    // The last argument of IntegerToString decides whether the terminator stays in the handle: 0
    // gives two bytes for 7, 1 gives one. Only the low 32 bits are converted, so 2^32 + 1 reads
    // "1". Doubles show up to 15 significant digits, which is why 0.1f, widened, shows its
    // rounding error.
    struct Case {
        long (*fn)(char**, CWrapper);
        std::string text;
    } cases[] = {
        {[](char** x, CWrapper c) { return IntegerToString(7, x, c, 0); }, std::string("7\0", 2)},
        {[](char** x, CWrapper c) { return IntegerToString(7, x, c, 1); }, "7"},
        {[](char** x, CWrapper c) { return IntegerToString((1L << 32) + 1, x, c, 1); }, "1"},
        {[](char** x, CWrapper c) { return ULongToString(0, x, c, 1); }, ""},
        {[](char** x, CWrapper c) { return DoubleToString(1.5, x, c); }, "1.5"},
        {[](char** x, CWrapper c) { return DoubleToString(100.0, x, c); }, "100"},
        {[](char** x, CWrapper c) { return DoubleToString(1e20, x, c); }, "1e+20"},
        {[](char** x, CWrapper c) { return DoubleToString(0.00001, x, c); }, "1e-05"},
        {[](char** x, CWrapper c) { return FloatToString(0.1f, x, c); }, "0.100000001490116"},
    };
    // One handle serves all the rows, so each call must also fit the size to its own text,
    // shrinking it after a longer one.
    for (const Case& c : cases) {
        ASSERT_EQ(c.fn(h, w), 0);
        EXPECT_EQ(HandleText(w, h), c.text);
    }
    EXPECT_EQ(IntegerToString(5, nullptr, w, 0), 0);
    w.DisposeHandle(&h);
    EXPECT_EQ(testkit::live_blocks(), start);
}

TEST(FontScriptTest, CharsetAndEncodingByFontId) {
    // From 0x4000 on, ids go in blocks of 512 per script: 0x6800 gives 0x2800 / 0x200 + 1 = 21.
    // The rows also hold exceptions: 0x7900 answers 35 although its block gives 29, and 0x7E00
    // answers 0 instead of 32.
    struct Case {
        long id;
        int charset;
        long encoding;
    } cases[] = {{0x3FFF, 77, 0}, {0x4000, 128, 1},  {0x41FF, 128, 1},  {0x4E10, 0, 0},
                 {0x5000, 0, 9},  {0x7900, 162, 35}, {0x79FF, 186, 29}, {0x7901, 88, 29},
                 {-3, 77, 0},     {0x7E00, 0, 0},    {0x6800, 222, 21}, {0x7000, 134, 25}};
    for (const Case& c : cases) {
        EXPECT_EQ(CCommonUtilities::FontIDToCharset(c.id), c.charset) << std::hex << c.id;
        EXPECT_EQ(CCommonUtilities::FontIDToEncoding(c.id), c.encoding) << std::hex << c.id;
    }
    EXPECT_EQ(CCommonUtilities::GetlanguageCodeFromScript(25), 33);
    EXPECT_EQ(CCommonUtilities::GetlanguageCodeFromScript(26), 0);
    EXPECT_EQ(CCommonUtilities::IsSymbolicFont("ITC Zapf Dingbats"), 1);
    EXPECT_EQ(CCommonUtilities::IsSymbolicFont("Monotype Sorts"), 1);
    EXPECT_EQ(CCommonUtilities::IsSymbolicFont("symbolic"), 0);
}

TEST(EncodingTest, SymbolAndCodePageMappings) {
    CEncoding e;
    e.InitializeSymbolMapping();
    e.Initialize();
    // Codes from 32 to 255 move up by 0xF000, so 32 becomes 0xF020; the control codes below stay
    // as they are.
    EXPECT_EQ(e.MapSymbolToUnicode(31), 31);
    EXPECT_EQ(e.MapSymbolToUnicode(32), 0xF020);
    EXPECT_EQ(e.MapSymbolToUnicode(255), 0xF0FF);
    EXPECT_EQ(e.GetSymbolToUnicode(0x61), 0x03B1);  // alpha
    EXPECT_EQ(e.GetSymbolToUnicode(8), 0x3008);
    // The font id in the second argument decides the mapping: 0xA5 comes back unchanged for an id
    // in the first script block, while 0x80 is converted for id 0.
    EXPECT_EQ(e.MapHighAsciiMacCodeToWinCode(0xA5, 0x4100), 0xA5);
    EXPECT_EQ(e.MapHighAsciiMacCodeToWinCode(0x80, 0), 196);  // A diaeresis
    EXPECT_EQ(e.MapDoubleByteMacCodeToWinCode(0xA755, 0x4400), 0xA1AB);
    EXPECT_EQ(e.MapDoubleByteMacCodeToWinCode(0xA755, 0x100), 0);
}
}  // namespace
