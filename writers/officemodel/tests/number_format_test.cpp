// Number-format detection of cell texts: one table per family of formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "officemodel/CCellNumberFormat.h"
#include "officemodel/CText.h"
#include "testkit/testkit.h"

namespace {

// Spreadsheet files reserve the ids below 164 for built-in formats, so the tests start the counter
// here and a custom format's id can be told from a built-in one.
constexpr unsigned kFirstCustomId = 164;
constexpr int kCustom = -2;  // expected id: the counter's value

// Marks the next unit of a test text as a recorded Unicode character even
// when it is below 0x100.
constexpr char16_t kRecorded = 0xFFFF;

// A one-paragraph cell text as delivered: the characters, then a closing
// space and carriage return. Units >= 0x100 (or after kRecorded) become
// recorded Unicode characters ("__" in the text); units below 0x100 are bytes.
class CellText {
  public:
    // Builds the text in the order its parts depend on each other: first the bytes and the list of
    // recorded characters, then the text block, then one paragraph and one style that both span
    // the whole byte length, closing characters included.
    explicit CellText(const std::u16string& units, short font = 0, const char* closing = " \r") {
        CWrapper w(testkit::host::callback);
        text.InitializeText(w);
        std::string bytes;
        std::vector<UnicodeEntry> entries;
        for (size_t i = 0; i < units.size(); ++i) {
            char16_t u = units[i];
            // The marker itself is above 0x100, so it has to be excluded here or it would be
            // recorded as a character of its own.
            bool recorded = u >= 0x100 && u != kRecorded;
            if (u == kRecorded) {
                // The marker is dropped and the unit after it is taken instead, so a marker must
                // be followed by a unit. With 0xFFFF, 0x00A5 the result is a recorded U+00A5, not
                // the byte 0xA5.
                u = units[++i];
                recorded = true;
            }
            if (recorded) {
                UnicodeEntry e{};
                // The position is the byte offset of the first of the two placeholders, so it must
                // be taken before they are appended. For the text 100 followed by U+20AC the bytes
                // become "100__ \r" and the entry holds position 3 with the units 0x20 and 0xAC,
                // high byte first.
                e.m_position = static_cast<int64_t>(bytes.size());
                e.m_unit[0] = static_cast<uint8_t>(u >> 8);
                e.m_unit[1] = static_cast<uint8_t>(u & 0xFF);
                entries.push_back(e);
                bytes += "__";
            } else {
                bytes.push_back(static_cast<char>(u));
            }
        }
        bytes += closing;
        char** h = nullptr;
        EXPECT_EQ(w.NewHandle(&h, static_cast<long>(bytes.size())), 0);
        std::memcpy(*h, bytes.data(), bytes.size());
        EXPECT_EQ(text.SetTextHandle(h), 0);
        // The local handle is given up here while the text is read later through m_text, so the
        // fixture depends on the text not sharing this block.
        w.DisposeHandle(&h);
        for (UnicodeEntry& e : entries) EXPECT_EQ(text.AddUnicodeSymbol(&e), 0);
        CParagraph para;
        para.InitializeParagraph(w);
        // Counted in bytes, not in characters: a recorded character adds two, and the closing
        // characters count as well.
        para.m_length = static_cast<uint32_t>(bytes.size());
        EXPECT_EQ(text.m_paragraphs.AddParagraphToList(&para), 0);
        CStyle style;
        style.InitializeStyle();
        style.m_length = static_cast<uint32_t>(bytes.size());
        style.m_fontId = font;
        EXPECT_EQ(text.m_styles.AddStyleToList(&style), 0);
    }
    // Releases the text's blocks at the end of the scope, which comes before the fixture's
    // TearDown compares the block counts.
    ~CellText() { text.DisposeText(); }
    std::string Bytes() const { return std::string(*text.m_text, text.GetTextLength()); }

    CText text;
};

// The 236-byte options block and the write-data block it points to.
class Options {
  public:
    // Fills in the fields these tests use: the option bits at offset 8, the pointer to the write
    // data at 212, up to four UTF-16 units of a custom currency symbol at 64 of the write data and
    // the base year right behind them at 72. Everything else stays zero. The block points into its
    // own object, so a copy would still refer to the write data of the original.
    explicit Options(uint32_t bits = 0, const std::u16string& custom = u"", uint32_t baseYear = 0) {
        std::memcpy(block + 8, &bits, 4);
        unsigned char* data = writeData;
        // Offset 212 is no multiple of eight, so the pointer is copied bytewise rather than stored
        // through a cast.
        std::memcpy(block + 212, &data, sizeof(data));
        for (size_t i = 0; i < custom.size() && i < 4; ++i) {
            uint16_t u = custom[i];
            std::memcpy(writeData + 64 + 2 * i, &u, 2);
        }
        std::memcpy(writeData + 72, &baseYear, 4);
    }
    void* get() { return block; }

  private:
    unsigned char block[236] = {};
    unsigned char writeData[80] = {};
};

struct Result {
    int kind;
    int id;
    std::string code;
    unsigned counterAfter;
};

// Runs one text through the whole recognition with a fresh counter and copies what the checks need
// before the record is disposed. Since the counter restarts at 164 on each call, a custom format
// gets id 164 whatever was recognised before.
Result Recognise(const std::u16string& text, uint32_t bits = 0, const std::u16string& custom = u"",
                 CCellNumberFormat* out = nullptr) {
    CellText cell(text);
    Options options(bits, custom);
    CCellNumberFormat record;
    record.InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
    unsigned counter = kFirstCustomId;
    EXPECT_EQ(record.SetNumberFormaInformation(&cell.text, options.get(), &counter), 0);
    Result r{record.formatKind, record.formatId, record.GetFormatCode(), counter};
    if (out != nullptr) {
        *out = record;
        // The assignment above also copied the pointer to the code, and the record releases that
        // block below. Clearing it leaves the caller a copy with plain fields that needs no
        // disposal.
        out->formatCode = nullptr;
    }
    EXPECT_EQ(record.DisposeCellNumberFormatInformation(), 0);
    return r;
}

// One row of a table: the text, the option bits, and the kind, id and code expected. A kind of -1
// means the cell stays text, and such rows expect id 0 and an empty code; built-in ids also come
// with an empty code.
struct Case {
    const char16_t* text;
    uint32_t bits;
    int kind;
    int id;  // kCustom: the counter's value
    const char* code;
};

// Makes a printable label for failure messages. Units from 0x80 up become a question mark, so 100
// followed by a euro sign shows as "100?".
std::string Name(const char16_t* text) {
    std::string s;
    for (const char16_t* p = text; *p; ++p) s.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    return s;
}

// Compares one row with the outcome, including the counter: "12.5" with kNum must leave it at 165,
// while "1234", which has a built-in format, must leave it at 164.
void Check(const Case& c, const std::u16string& custom = u"") {
    SCOPED_TRACE(Name(c.text));
    Result r = Recognise(c.text, c.bits, custom);
    EXPECT_EQ(r.kind, c.kind);
    int expectedId = c.id == kCustom ? static_cast<int>(kFirstCustomId) : c.id;
    EXPECT_EQ(r.id, expectedId);
    EXPECT_EQ(r.code, c.code);
    // A custom id uses the counter's value; a built-in id leaves it alone.
    bool customUsed = c.kind != -1 && c.id == kCustom;
    EXPECT_EQ(r.counterAfter, kFirstCustomId + (customUsed ? 1 : 0));
}

// Wraps each test in a block count, so a test also fails when a record or text keeps a host block.
// Everything a test allocates must therefore be released before its body returns.
class NumberFormatTest : public ::testing::Test {
  protected:
    void SetUp() override { start_ = testkit::live_blocks(); }
    void TearDown() override { EXPECT_EQ(testkit::live_blocks(), start_); }
    long start_ = 0;
};

// Option bits whose effect the tables show. With kNum "1,234.56" keeps its decimals (id 4),
// without it they are not shown (id 3). With kCur "$100.50" gets two decimals. With kYearFirst
// "15-01-03" is a date, without it the cell stays text.
constexpr uint32_t kNum = 0x80000;
constexpr uint32_t kCur = 0x100000;
constexpr uint32_t kYearFirst = 0x200000;

TEST_F(NumberFormatTest, Numbers) {
    // Plain results use the built-in ids: 1 whole number, 2 two decimals, 3 thousands, 4 thousands
    // with two decimals. With kNum the digits after a comma decide its meaning: three make a
    // thousands group, one or two are decimals, four leave text. So "1,25" gives id 2, "1,5" gives
    // "0.0" and "1,2345" is rejected. Amounts in brackets take a custom code with a second section
    // for negatives, where "_)" pads positive values by the width of a bracket. Brackets must come
    // in pairs, so "(12" stays text.
    const Case cases[] = {
        {u"1234", 0, 2, 1, ""},
        {u"1,234", 0, 2, 3, ""},
        {u"1,234.56", kNum, 2, 4, ""},
        {u"1,234.56", 0, 2, 3, ""},
        {u"12.5", kNum, 2, kCustom, "0.0"},
        {u"12.5", 0, 2, 1, ""},
        {u"12.50", kNum, 2, 2, ""},
        {u"12.500", kNum, 2, kCustom, "0.000"},
        {u"1,234.500", kNum, 2, kCustom, "#,##0.000"},
        {u"12.", kNum, 2, kCustom, "0."},
        {u"1,25", kNum, 2, 2, ""},
        {u"1,25", 0, 2, 1, ""},
        {u"1,234,56", kNum, 2, 4, ""},
        {u"1,234,5", kNum, -1, 0, ""},
        {u"1,5", kNum, 2, kCustom, "0.0"},
        {u"1,2345", kNum, -1, 0, ""},
        {u"12345,678", kNum, 2, 3, ""},
        {u"(1,234.50)", kNum, 2, kCustom, "#,##0.00_);\\(#,##0.00\\)"},
        {u"(12.50)", kNum, 2, kCustom, "0.00_);\\(0.00\\)"},
        {u"(1,234)", kNum, 2, kCustom, "#,##0_);\\(#,##0\\)"},
        {u"(1,234.5)", kNum, 2, kCustom, "#,##0.0_);\\(#,##0.0\\)"},
        {u"(1234)", kNum, 2, kCustom, "0_);\\(0\\)"},
        {u"(1234)", 0, 2, kCustom, "0_);\\(0\\)"},
        {u"(12.345)", 0, 2, kCustom, "0_);\\(0\\)"},
        {u"(12", 0, -1, 0, ""},
        {u"12)", 0, -1, 0, ""},
        {u"-5", 0, 2, 1, ""},
        {u"+ 5", 0, 2, 1, ""},
        {u".5", 0, 2, 1, ""},
        {u"  42  ", 0, 2, 1, ""},
        {u"5-3", 0, -1, 0, ""},
        {u"1.2.3", 0, -1, 0, ""},
        {u"12a", 0, -1, 0, ""},
        {u"abc", 0, -1, 0, ""},
        {u"", 0, -1, 0, ""},
        {u"99999999999999999999999", 0, 2, 1, ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(NumberFormatTest, PercentagesAndScientific) {
    // Decimals are kept here without any option bit. Built-in ids are 9 for a whole percentage, 10
    // for two decimals and 11 for scientific with two decimals; other shapes repeat the digits as
    // written, so "5.125%" becomes "0.000%" and "1E+05" keeps its two exponent digits as "0E+00".
    // The exponent needs its sign, hence "1E5" stays text. A bracket must close after the percent
    // sign, so "(12.5)%" is rejected.
    const Case cases[] = {
        {u"50%", 0, 8, 9, ""},
        // The space before the sign, as French and German documents write
        // it, shows again.
        {u"50 %", 0, 8, kCustom, "0 %"},
        {u"12.5 %", 0, 8, kCustom, "0.0 %"},
        {u"-3 %", 0, 8, kCustom, "0 %"},
        {u"7,5 %", 0, 8, kCustom, "0.0 %"},  // a decimal comma
        {u"3,25%", 0, 8, 10, ""},
        {u"12.50%", 0, 8, 10, ""},
        {u"5.125%", 0, 8, kCustom, "0.000%"},
        {u"5.%", 0, 8, kCustom, "0.%"},
        {u"5.1%", 0, 8, kCustom, "0.0%"},
        // A loss in brackets is a negative percentage that keeps them.
        {u"(5%)", 0, 8, kCustom, "0%_);\\(0%\\)"},
        {u"(12.5%)", 0, 8, kCustom, "0.0%_);\\(0.0%\\)"},
        {u"(12.50%)", 0, 8, kCustom, "0.00%_);\\(0.00%\\)"},
        {u"(12.5%", 0, -1, 0, ""},
        {u"12.5%)", 0, -1, 0, ""},
        {u"(12.5)%", 0, -1, 0, ""},
        {u"1.5E+3", 0, 7, kCustom, "0.0E+0"},
        {u"2.25E-10", 0, 7, 11, ""},
        {u"1E+05", 0, 7, kCustom, "0E+00"},
        {u"1.E+5", 0, 7, kCustom, "0.E+0"},
        {u"1.2E+345", 0, 7, kCustom, "0.0E+000"},
        {u"1E5", 0, -1, 0, ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(NumberFormatTest, Times) {
    // Hours run to 23, with 24 accepted only when seconds are given: "24:00:00" gets the
    // elapsed-hours form "[h]", "24:00" stays text. Minutes and seconds need exactly two digits
    // below 60. A leading zero in the hour selects "hh", so "07:05" and "12:05" get different
    // codes. AM or PM may follow with or without a space, but a lone P does not count.
    const Case cases[] = {
        {u"9:30", 0, 6, kCustom, "h:mm;@"},
        {u"9:30:15", 0, 6, kCustom, "h:mm:ss;@"},
        {u"24:00:00", 0, 6, kCustom, "[h]:mm:ss;@"},
        {u"24:00", 0, -1, 0, ""},
        {u"25:00", 0, -1, 0, ""},
        // Fields a time would show otherwise stay text: 9:75 is no 10:15,
        // "3:1" (a score) no 3:01.
        {u"9:75", 0, -1, 0, ""},
        {u"3:1", 0, -1, 0, ""},
        {u"7:5", 0, -1, 0, ""},
        {u"9:30:5", 0, -1, 0, ""},
        {u"9:300", 0, -1, 0, ""},
        {u"007:05", 0, -1, 0, ""},
        // An hour printed with two digits keeps them.
        {u"07:05", 0, 6, kCustom, "hh:mm;@"},
        {u"00:30", 0, 6, kCustom, "hh:mm;@"},
        {u"07:05:30", 0, 6, kCustom, "hh:mm:ss;@"},
        {u"09:30 PM", 0, 6, kCustom, "[$-409]hh:mm\\ AM/PM;@"},
        {u"12:05", 0, 6, kCustom, "h:mm;@"},
        {u"9:60:00", 0, -1, 0, ""},
        {u"9:30 PM", 0, 6, kCustom, "[$-409]h:mm\\ AM/PM;@"},
        {u"9:30AM", 0, 6, kCustom, "[$-409]h:mm\\ AM/PM;@"},
        {u"9:30:15AM", 0, 6, kCustom, "[$-F400]h:mm:ss\\ AM/PM;@"},
        {u"24:00:00 PM", 0, 6, kCustom, "[$-F400]h:mm:ss\\ AM/PM;@"},
        {u"9:30 P", 0, -1, 0, ""},
        {u"9: PM", 0, -1, 0, ""},
        {u"9:PM", 0, -1, 0, ""},
        {u"9:30 X", 0, -1, 0, ""},
        {u"1,5:30", 0, -1, 0, ""},
        {u"9:30   ", 0, 6, kCustom, "h:mm;@"},
        {u"1:2:3:4", 0, -1, 0, ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(NumberFormatTest, TimeFieldsAndMarkers) {
    // Receives the plain fields through Recognise, which clears the pointer to the code, so this
    // record is reused and not disposed.
    CCellNumberFormat r;
    EXPECT_EQ(Recognise(u"9:30:15 PM", 0, u"", &r).kind, 6);
    // The hour stays as written and the afternoon is carried by pmMarker alone: "9:30:15 PM" gives
    // 9 and 1, not 21.
    EXPECT_EQ(r.timeHour, 9);
    EXPECT_EQ(r.timeMinute, 30);
    EXPECT_EQ(r.timeSecond, 15);
    EXPECT_EQ(r.pmMarker, 1);
    EXPECT_EQ(r.formatSubKind, 5);
    EXPECT_EQ(Recognise(u"24:00:00", 0, u"", &r).kind, 6);
    EXPECT_EQ(r.formatSubKind, 3);
}

TEST_F(NumberFormatTest, LookAlikesAndNoBreakSpaces) {
    // Full-width characters are recorded Unicode, two placeholder bytes each, and must be mapped
    // to their ASCII counterparts before the rules apply: full-width 1, comma, 2, 3, 4 reads as
    // "1,234" and gives id 3. The literal with 42 is split because a hex escape takes in every hex
    // digit that follows, so the digits would otherwise join the escape.
    const Case cases[] = {
        {u"\xFF11\xFF12\xFF13\xFF14", 0, 2, 1, ""},
        {u"\xFF11\xFF0C\xFF12\xFF13\xFF14", 0, 2, 3, ""},
        {u"\xFF15\xFF10\xFF05", 0, 8, 9, ""},
        {u"\xFF18\xFF1A\xFF13\xFF10", 0, 6, kCustom, "h:mm;@"},
        {u"\xFF08\xFF11\xFF12\xFF09", 0, 2, kCustom, "0_);\\(0\\)"},
        {u"1\xFF0E\xFF15\xFF25\xFF0B\xFF13", 0, 7, kCustom, "0.0E+0"},
        {u"\xFF11\xFF0F\xFF12\xFF0F\xFF10\xFF13", 0, 5, kCustom, "mm/dd/yy;@"},
        {u"\x2029"
         u"42",
         0, 2, 1, ""},
    };
    for (const Case& c : cases) Check(c);

    // A no-break space that the scan reaches becomes a space, also in a text
    // that is not recognised; one beyond where the scan stopped is left alone.
    for (const auto& [in, out] : std::vector<std::pair<std::u16string, std::string>>{{u"\xCA"
                                                                                      u"12\xCA",
                                                                                      " 12 "},
                                                                                     {u"\xCA"
                                                                                      u"x\xCA"
                                                                                      u"1",
                                                                                      " x\xCA"
                                                                                      "1"}}) {
        // Set up by hand instead of through Recognise, because the point is what the call does to
        // the text's own bytes and Recognise keeps its cell to itself. Byte 0xCA is the no-break
        // space of Mac Roman. In the second text the scan stops at x, so the 0xCA behind it must
        // survive.
        CellText cell(in);
        Options options;
        CCellNumberFormat record;
        record.InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
        unsigned counter = kFirstCustomId;
        EXPECT_EQ(record.SetNumberFormaInformation(&cell.text, options.get(), &counter), 0);
        // Compares only as many bytes as expected, which leaves out the closing space and carriage
        // return.
        EXPECT_EQ(cell.Bytes().substr(0, out.size()), out);
        record.DisposeCellNumberFormatInformation();
    }
}

TEST_F(NumberFormatTest, Currency) {
    // The symbol goes into the code in brackets with a locale, and symbols outside ASCII as
    // decimal character references: the pound byte 0xA3 becomes 163, the euro 8364. The euro may
    // also follow the amount and then carries -1 instead of -2; a space before it is kept as an
    // escaped space. A dollar behind the amount is not accepted. Without kCur the decimals are not
    // shown, so "$100.50" gets the same code as "$100".
    const Case cases[] = {
        {u"$100", 0, 3, kCustom, "[$$-409]#,##0"},
        {u"$100.50", kCur, 3, kCustom, "[$$-409]#,##0.00"},
        {u"$100.50", 0, 3, kCustom, "[$$-409]#,##0"},
        {u"($1,234.56)", kCur, 3, kCustom, "[$$-409]#,##0.00_);\\([$$-409]#,##0.00\\)"},
        // A minus before the symbol is the negative amount's sign.
        {u"-$1,234.56", kCur, 3, kCustom, "[$$-409]#,##0.00"},
        {u"-\xA3"
         u"20",
         0, 3, kCustom, "[$&#163;-809]#,##0"},
        {u"-$a1", 0, -1, 0, ""},
        {u"-x5", 0, -1, 0, ""},
        {u"Rs.500", 0, 3, kCustom, "[$Rs.-409]#,##0"},
        {u"Rs500", 0, -1, 0, ""},
        {u"R500", 0, -1, 0, ""},
        {u"\xA3"
         u"20",
         0, 3, kCustom, "[$&#163;-809]#,##0"},
        {u"\x00A5"
         u"500",
         0, -1, 0, ""},  // byte 0xA5 is not a yen sign in Mac Roman
        {u"\xB4"
         u"500",
         0, 3, kCustom, "[$&#165;-411]#,##0"},
        {u"\xDB"
         u"5",
         0, 3, kCustom, "[$&#8364;-2]\\ #,##0"},
        {u"\x20AC"
         u"5",
         0, 3, kCustom, "[$&#8364;-2]\\ #,##0"},
        {u"\xFFE5"
         u"5",
         0, 3, kCustom, "[$&#65509;-804]#,##0"},
        {u"\x20AC"
         u"x100",
         0, 3, kCustom, "[$&#8364;-2]\\ #,##0"},
        {u"$a1", 0, -1, 0, ""},
        {u"Rs.x5", 0, -1, 0, ""},
        {u"100\xDB", 0, 3, kCustom, "#,##0[$&#8364;-1]"},
        {u"100\x20AC", 0, 3, kCustom, "#,##0[$&#8364;-1]"},
        {u"100 \xDB", 0, 3, kCustom, "#,##0\\ [$&#8364;-1]"},
        {u"100.25 \xDB", kCur, 3, kCustom, "#,##0.00\\ [$&#8364;-1]"},
        {u"100 $", 0, -1, 0, ""},
        {u"100 \xDB x", 0, -1, 0, ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(NumberFormatTest, CurrencyRowsAndSubKinds) {
    // Each symbol has a row number that shows up in the sub-kind. The last pair uses the 0xFFFF
    // marker to deliver U+00A5 as a recorded character, which is the yen sign and shares row 3
    // with the Mac Roman byte 0xB4, whereas the plain byte 0xA5 is rejected in the Currency table.
    const std::pair<std::u16string, int> rows[] = {{u"$1", 0},
                                                   {u"Rs.1", 1},
                                                   {u"\xA3"
                                                    u"1",
                                                    2},
                                                   {u"\xB4"
                                                    u"1",
                                                    3},
                                                   {u"\xFFE5"
                                                    u"1",
                                                    4},
                                                   {u"\x20AC"
                                                    u"1",
                                                    5},
                                                   {std::u16string(u"\xFFFF") + u"\x00A5" + u"1", 3}};
    for (const auto& [text, row] : rows) {
        CCellNumberFormat r;
        SCOPED_TRACE(row);
        EXPECT_EQ(Recognise(text, 0, u"", &r).kind, 3);
        // The sub-kind is 16 plus the row, so the dollar gives 16 and the euro in row 5 gives 21.
        EXPECT_EQ(r.formatSubKind, 16 + row);
    }
}

TEST_F(NumberFormatTest, Accounting) {
    const std::string row0 = "-[$$-1009]* ";
    const Case cases[] = {
        {u"$ 100", 0, 4, kCustom,
         "_-[$$-1009]* #,##0_-;\\-[$$-1009]* #,##0_-;_-[$$-1009]* &#034;-&#034;_-;_-@_-"},
        {u"$ 1,234.56", 0, 4, kCustom,
         "_-[$$-1009]* #,##0.00_-;\\-[$$-1009]* #,##0.00_-;_-[$$-1009]* &#034;-&#034;??_-;_-@_-"},
        {u"($ 1,234.56)", 0, 4, kCustom,
         "_([$$-1009]* #,##0.00_);_([$$-1009]* \\(#,##0.00\\);_([$$-1009]* &#034;-&#034;??_);_(@_)"},
        {u"100  \xDB", 0, 4, kCustom,
         "_ * #,##0_)\\ [$&#8364;-1]_ ;_ * \\(#,##0\\)\\ [$&#8364;-1]_ ;_ * &#034;-&#034;_)\\ [$&#8364;-1]_ "
         ";_ @_ "},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(NumberFormatTest, CustomCurrencySymbol) {
    // A symbol from the write data is spelled as one character reference per unit: C, H and F are
    // 67, 72 and 70. In front of the amount its following space moves inside the brackets, and
    // behind the amount the space comes before them. The symbol must match in full, so "CH 100"
    // stays text.
    Check({u"CHF 100", 0, 3, kCustom, "[$&#67;&#72;&#70; -409]#,##0"}, u"CHF");
    Check({u"100 CHF", 0, 3, kCustom, "#,##0 [$&#67;&#72;&#70;-1]"}, u"CHF");
    Check({u"CHF100", 0, 3, kCustom, "[$&#67;&#72;&#70;-409]#,##0"}, u"CHF");
    Check({u"CH 100", 0, -1, 0, ""}, u"CHF");
    // A standard custom symbol is found through the tables.
    Check({u"$100", 0, 3, kCustom, "[$$-409]#,##0"}, u"$");
}

TEST_F(NumberFormatTest, Dates) {
    // Slashed dates are month first here. Built-in id 14 serves four-digit years unless both month
    // and day have two digits; "1/15/2003" gets 14 but "01/05/2003" a custom code. Days are
    // checked against the month and leap years: 2000 and 2004 have 29 February, 1900 and 2003 do
    // not, and 1899 is too early. Numeric dates with dashes need a four-digit year in front or
    // kYearFirst. Month names are case sensitive, and the long form needs the full name. A time
    // may follow only a two-digit year.
    const Case cases[] = {
        {u"1/15/2003", 0, 5, 14, ""},
        // Written with the zeros, shown with them.
        {u"01/05/2003", 0, 5, kCustom, "mm/dd/yyyy;@"},
        {u"12/15/2003", 0, 5, kCustom, "mm/dd/yyyy;@"},
        {u"01/5/2003", 0, 5, 14, ""},
        {u"1/15/03", 0, 5, kCustom, "mm/dd/yy;@"},
        {u"13/1/03", 0, -1, 0, ""},
        {u"1/32/03", 0, -1, 0, ""},
        {u"1/2/3/4", 0, -1, 0, ""},
        {u"2/29/2004", 0, 5, 14, ""},
        {u"2/29/2000", 0, 5, 14, ""},
        {u"2/29/1900", 0, -1, 0, ""},
        {u"2/29/2003", 0, -1, 0, ""},
        {u"4/31/03", 0, -1, 0, ""},
        {u"1/2/1899", 0, -1, 0, ""},
        {u"15-Jan-03", 0, 5, kCustom, "[$-409]d\\-mmm\\-yy;@"},
        {u"15-Jan-03", kYearFirst, 5, kCustom, "[$-409]d\\-mmm\\-yy;@"},
        {u"15-Jan-2003", 0, 5, kCustom, "[$-409]d\\-mmm\\-yyyy;@"},
        {u"15-Ja-03", 0, 5, kCustom, "[$-409]d\\-mmm\\-yy;@"},
        {u"15-JAN-03", 0, -1, 0, ""},
        {u"15-01-03", 0, -1, 0, ""},
        {u"15-01-03", kYearFirst, 5, kCustom, "[$-11C3B]yy/mm/dd;@"},
        {u"2003-01-15", 0, 5, kCustom, "[$-14009]yyyy/mm/dd;@"},
        {u"2003-01-15", kYearFirst, 5, kCustom, "[$-14009]yyyy/mm/dd;@"},
        {u"January 5, 2003", 0, 5, kCustom, "[$-409]mmmm\\ d\\,\\ yyyy;@"},
        {u"Monday, January 5, 2003", 0, 5, kCustom, "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy"},
        {u"Jan 5, 2003", 0, -1, 0, ""},
        {u"Monday January 5, 2003", 0, -1, 0, ""},
        {u"January 5, 03", 0, 5, kCustom, "[$-409]mmmm\\ d\\,\\ yy;@"},
        {u"1/2/03 10:30", 0, 5, kCustom, "m/d/yy\\ h:mm;@"},
        {u"1/2/03 10:30 PM", 0, 5, kCustom, "[$-409]m/d/yy\\ h:mm\\ AM/PM;@"},
        {u"1/2/2003 10:30", 0, -1, 0, ""},
        {u"1/2/03 24:00", 0, -1, 0, ""},
        {u"1/2/03 10:30:15", 0, -1, 0, ""},
        {u"5/1/03 X", 0, 5, kCustom, "mm/dd/yy;@"},
        {u"1/2/02003", 0, -1, 0, ""},
        {u"1 1", 0, -1, 0, ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(NumberFormatTest, DateFields) {
    // Shows how two-digit years get a century when no base year is set: 03 and 08 become 2003 and
    // 2008, while 09, 15 and 99 become 1909, 1915 and 1999. With kYearFirst the first field is the
    // year, so "15-01-03" reads as 3 January 1915.
    struct FieldCase {
        const char16_t* text;
        uint32_t bits;
        int64_t year, month, day;
        uint8_t pm;
    } cases[] = {
        {u"1/15/03", 0, 2003, 1, 15, 0},          {u"1/15/99", 0, 1999, 1, 15, 0},
        {u"1/15/08", 0, 2008, 1, 15, 0},          {u"1/15/09", 0, 1909, 1, 15, 0},
        {u"15-01-03", kYearFirst, 1915, 1, 3, 0}, {u"03-01-15", kYearFirst, 2003, 1, 15, 0},
        {u"1/2/03 10:30 PM", 0, 2003, 1, 2, 1},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(Name(c.text));
        CCellNumberFormat r;
        ASSERT_EQ(Recognise(c.text, c.bits, u"", &r).kind, 5);
        EXPECT_EQ(r.dateYear, c.year);
        EXPECT_EQ(r.dateMonth, c.month);
        EXPECT_EQ(r.dateDay, c.day);
        EXPECT_EQ(r.pmMarker, c.pm);
    }
    // A base year replaces the century of two-digit years.
    CellText cell(u"1/15/03");
    unsigned char block[236] = {}, data[80] = {};
    unsigned char* p = data;
    std::memcpy(block + 212, &p, sizeof(p));
    // Only the century of the base year counts: 2150 gives 2100, and the written 03 makes it 2103.
    uint32_t base = 2150;
    std::memcpy(data + 72, &base, 4);
    CCellNumberFormat r;
    r.InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
    long pattern = 0, digits = 0;
    // Called directly, without a counter or the steps around it; the return value is the kind, 5
    // for a date.
    EXPECT_EQ(r.PrepareDateFormatInformation(&cell.text, pattern, digits, block), 5);
    EXPECT_EQ(r.dateYear, 2103);
}

TEST_F(NumberFormatTest, SlashedDatesReadDayFirst) {
    // The same slashed texts with the day-first argument set. "13/03/2024" is now 13 March, and
    // "01/03/2024" is 1 March instead of 3 January. "1/3/2024" needs the custom code "d/m/yyyy;@",
    // since built-in format 14 puts the month first. Month and day are not swapped to rescue a
    // date, so "03/13/2024" stays text.
    struct DayFirstCase {
        const char16_t* text;
        int kind;
        int64_t month, day;
        const char* code;
    } cases[] = {
        {u"13/03/2024", 5, 3, 13, "dd/mm/yyyy;@"},
        {u"01/03/2024", 5, 3, 1, "dd/mm/yyyy;@"},
        {u"1/3/2024", 5, 3, 1, "d/m/yyyy;@"},
        {u"25/12/24", 5, 12, 25, "dd/mm/yy;@"},
        {u"29/02/2024", 5, 2, 29, "dd/mm/yyyy;@"},
        // Month 13 and 31 February are no dates either way round.
        {u"03/13/2024", -1, 0, 0, ""},
        {u"31/02/2024", -1, 0, 0, ""},
        {u"32/01/2024", -1, 0, 0, ""},
        // A time's code is month first: such a date stays text.
        {u"13/1/03 10:30", -1, 0, 0, ""},
        // Other forms keep their own order.
        {u"15-Jan-2003", 5, 1, 15, "[$-409]d\\-mmm\\-yyyy;@"},
    };
    for (const DayFirstCase& c : cases) {
        SCOPED_TRACE(Name(c.text));
        CellText cell(c.text);
        Options options;
        CCellNumberFormat record;
        record.InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
        unsigned counter = kFirstCustomId;
        // The last argument turns on day-first reading; Recognise has no parameter for it, so the
        // steps are written out here.
        EXPECT_EQ(record.SetNumberFormaInformation(&cell.text, options.get(), &counter, true), 0);
        EXPECT_EQ(record.formatKind, c.kind);
        EXPECT_EQ(record.GetFormatCode(), c.code);
        // A cell that stays text has no date to compare, and the zeros in those rows are only
        // fillers.
        if (c.kind == 5) {
            EXPECT_EQ(record.dateMonth, c.month);
            EXPECT_EQ(record.dateDay, c.day);
        }
        EXPECT_EQ(record.DisposeCellNumberFormatInformation(), 0);
    }
}

TEST_F(NumberFormatTest, EachCustomCodeTakesTheNextId) {
    // One counter runs through all three cells. The two texts "12.5" have the same code "0.0" yet
    // each takes its own id, 164 and 165; "1234" uses built-in id 1 and takes none, so the counter
    // ends at 166.
    CellText a(u"12.5"), b(u"12.5"), c(u"1234");
    Options options(kNum);
    unsigned counter = kFirstCustomId;
    CCellNumberFormat r[3];
    CellText* cells[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        r[i].InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
        EXPECT_EQ(r[i].SetNumberFormaInformation(&cells[i]->text, options.get(), &counter), 0);
    }
    EXPECT_EQ(r[0].formatId, 164);
    EXPECT_EQ(r[1].formatId, 165);
    EXPECT_EQ(r[2].formatId, 1);
    EXPECT_EQ(counter, 166u);
    for (auto& x : r) EXPECT_EQ(x.DisposeCellNumberFormatInformation(), 0);
}

TEST_F(NumberFormatTest, WithoutCounterTheCellStaysText) {
    CellText cell(u"1234");
    Options options;
    CCellNumberFormat r;
    r.InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
    // A null counter turns recognition off altogether and is not an error: "1234" would need no
    // custom id, yet it stays text too.
    EXPECT_EQ(r.SetNumberFormaInformation(&cell.text, options.get(), nullptr), 0);
    EXPECT_EQ(r.formatKind, -1);
    EXPECT_EQ(r.formatId, 0);
}

TEST_F(NumberFormatTest, FailedCodeAllocationIsReported) {
    CellText cell(u"12.5");
    Options options(kNum);
    CCellNumberFormat r;
    r.InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
    unsigned counter = kFirstCustomId;
    // Armed only after the cell has been built, since the cell needs host blocks of its own. The
    // text "12.5" with kNum is chosen because its custom code has to be allocated; a built-in
    // format would have no code to store.
    testkit::host::fail_after(0);
    EXPECT_NE(r.SetNumberFormaInformation(&cell.text, options.get(), &counter), 0);
    // Allocation must work again before anything else runs, or the failure would carry over into
    // later tests.
    testkit::host::reset();
    // A failure leaves the record as for a text cell, and the counter is not advanced, so the next
    // custom format can still take 164. Disposing a record without a code must succeed as well.
    EXPECT_EQ(r.formatCode, nullptr);
    EXPECT_EQ(r.formatKind, -1);
    EXPECT_EQ(r.formatId, 0);
    EXPECT_EQ(counter, kFirstCustomId);
    EXPECT_EQ(r.DisposeCellNumberFormatInformation(), 0);
}

TEST_F(NumberFormatTest, CodeBuildersOnTheirOwn) {
    // The first number is the count of decimals, the second the count of exponent digits. With -1
    // there is no decimal point at all, with 0 a point without digits: {-1, 3} gives "0E+000" and
    // {0, 1} gives "0.E+0". Two decimals select built-in id 11 whatever the exponent's length. For
    // a custom code the id stays 0, because this step receives no counter.
    struct Sci {
        long m, x;
        int id;
        const char* code;
    } sci[] = {
        {2, 1, 11, ""}, {2, 3, 11, ""}, {1, 2, 0, "0.0E+00"}, {-1, 3, 0, "0E+000"}, {0, 1, 0, "0.E+0"}};
    for (Sci& c : sci) {
        CCellNumberFormat r;
        r.InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
        EXPECT_EQ(r.PrepareScienctificFormatCode(c.m, c.x), 0);
        EXPECT_EQ(r.formatId, c.id);
        EXPECT_EQ(r.GetFormatCode(), c.code);
        r.DisposeCellNumberFormatInformation();
    }
    // Without a marker, hour 24 decides before the number of colons does: {0, 1, 24} already gives
    // "[h]:mm:ss;@". The builder does not judge the text itself; that "24:00" stays text is
    // settled earlier. With a marker the colons choose between sub-kinds 4 and 5, and hour 24
    // makes no difference.
    struct Time {
        short markers, colons;
        long hour;
        const char* code;
        int sub;
    } times[] = {{0, 1, 24, "[h]:mm:ss;@", 3},
                 {0, 2, 9, "h:mm:ss;@", 2},
                 {0, 1, 9, "h:mm;@", 1},
                 {1, 2, 24, "[$-F400]h:mm:ss\\ AM/PM;@", 5},
                 {1, 1, 9, "[$-409]h:mm\\ AM/PM;@", 4}};
    for (Time& c : times) {
        CCellNumberFormat r;
        r.InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
        EXPECT_EQ(r.PrepareTimeFormatCode(c.markers, c.colons, c.hour), 0);
        EXPECT_EQ(r.GetFormatCode(), c.code);
        EXPECT_EQ(r.formatSubKind, c.sub);
        r.DisposeCellNumberFormatInformation();
    }
}

// Paragraphs that close with a carriage return alone read the same.
TEST_F(NumberFormatTest, ClosingWithoutSpace) {
    // Covers every kind from 2 to 8, with forms that end in a digit, a sign, a marker or a symbol,
    // since each of them has to find its own end before the closing characters.
    const std::u16string texts[] = {u"1,234",    u"12.5%",   u"9:30 PM",         u"9:30",  u"$ 100",
                                    u"100 \xDB", u"100\xDB", u"1/2/03 10:30 PM", u"1E+05", u"15-Jan-03"};
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(Name(text.c_str()));
        Options options(kNum);
        CCellNumberFormat a, b;
        CellText spaced(text), bare(text, 0, "\r");
        // The pairs hold pointers, so the loop works on the records and cells declared above and
        // not on copies. Each record gets a fresh counter, otherwise the ids could differ for that
        // reason alone.
        for (auto [record, cell] : {std::pair{&a, &spaced}, std::pair{&b, &bare}}) {
            record->InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
            unsigned counter = kFirstCustomId;
            EXPECT_EQ(record->SetNumberFormaInformation(&cell->text, options.get(), &counter), 0);
        }
        // Without this check two cells that both stayed text would compare equal and hide a
        // failure.
        EXPECT_NE(a.formatKind, -1);
        EXPECT_EQ(a.formatKind, b.formatKind);
        EXPECT_EQ(a.formatId, b.formatId);
        EXPECT_EQ(a.GetFormatCode(), b.GetFormatCode());
        a.DisposeCellNumberFormatInformation();
        b.DisposeCellNumberFormatInformation();
    }
}

// Texts made of the characters the recognisers react to, in random order,
// with recorded characters and paragraph lengths that do not fit the text:
// every kind stays in range and nothing is read outside the text.
TEST_F(NumberFormatTest, ArbitraryTextsStayInBounds) {
    const char16_t alphabet[] = u"0123456789 ,.:%()+-E/$APMRs_\xCA\xDB\xA3JanMondy\xFF11\x20AC\xFF05\xFFE5";
    // The array includes the terminating null, which must not be drawn as a character.
    const size_t letters = sizeof(alphabet) / sizeof(alphabet[0]) - 1;
    // A fixed seed makes each run produce the same 1500 texts, so a failing one can be reproduced.
    uint32_t seed = 12345;
    // The low bits of such a generator repeat after short cycles, so the result is taken from bits
    // 16 to 30.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 1500; ++round) {
        std::u16string text;
        // Lengths run from 0 to 13, so empty texts are tried too.
        size_t n = next() % 14;
        for (size_t i = 0; i < n; ++i) text.push_back(alphabet[next() % letters]);
        CellText cell(text, 0, round % 2 ? "\r" : " \r");
        // Now and then the paragraph claims more or fewer bytes than the text holds.
        if (round % 7 == 0) cell.text.m_paragraphs.GetIndexParagraph(0)->m_length += next() % 6;
        // Sets a length of 0 to 2 outright, so in rounds divisible by both 7 and 11, such as 77,
        // it replaces the enlarged length from above.
        if (round % 11 == 0) cell.text.m_paragraphs.GetIndexParagraph(0)->m_length = next() % 3;
        // The periods 2, 3, 5, 7 and 11 share no factor, so closings, option bits, the custom
        // symbol and the odd lengths meet in many combinations.
        Options options(round % 3 == 0 ? kNum | kCur | kYearFirst : 0, round % 5 == 0 ? u"CHF" : u"");
        CCellNumberFormat r;
        r.InitializeNumberFormatInformation(CWrapper(testkit::host::callback));
        unsigned counter = kFirstCustomId;
        EXPECT_EQ(r.SetNumberFormaInformation(&cell.text, options.get(), &counter), 0);
        EXPECT_GE(r.formatKind, -1);
        EXPECT_LE(r.formatKind, 8);
        // Kind 1 lies inside the range checked above but is not a result of recognition, so it is
        // excluded separately.
        EXPECT_NE(r.formatKind, 1);
        // Ties code and id together: a code exists exactly when the cell was recognised and took
        // the custom id. The counter starts at 164 in every round, so that id is the only custom
        // one possible.
        EXPECT_EQ(r.formatCode != nullptr,
                  r.formatKind != -1 && r.formatId == static_cast<int>(kFirstCustomId))
            << Name(text.c_str());
        EXPECT_EQ(r.DisposeCellNumberFormatInformation(), 0);
    }
}

TEST_F(NumberFormatTest, LookAlikeTable) {
    // Full-width characters lie 0xFEE0 above ASCII, so 0xFF10 becomes 0x30, the digit 0. Only
    // those the recognisers use are mapped: the full-width B at 0xFF22 and the euro sign must come
    // back unchanged, and so must a plain 7.
    const std::pair<unsigned short, unsigned short> cases[] = {
        {0x2029, ' '}, {0xFF05, '%'},    {0xFF10, '0'},    {0xFF19, '9'}, {0xFF25, 'E'},
        {0xFF30, 'P'}, {0xFF22, 0xFF22}, {0x20AC, 0x20AC}, {'7', '7'}};
    for (auto [in, out] : cases) {
        // The function changes its argument in place, so it gets a copy and the input stays
        // available for the failure message.
        unsigned short v = in;
        CCellNumberFormat::AccessSimilarUnicodeValue(v);
        EXPECT_EQ(v, out) << std::hex << in;
    }
}

}  // namespace
