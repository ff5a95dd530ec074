// The workbook's record builders: colours, alignment, sheet names and the
// default cell formats as byte tables; the shared string table with its
// CONTINUE records read back by xlrd from a workbook assembled here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BiffStream.h"
#include "ExcelTables.h"
#include "ExcelWorkBook.h"
#include "SharedStrings.h"
#include "compound/CompoundFile.h"
#include "frame/byte_order.h"
#include "testkit/testkit.h"

using namespace xls;

namespace {

// Indices start at 8 because BIFF8 palette entries 0 to 7 only repeat the colours of 8 to 15. An
// inexact colour such as 0xFE0101 must land on its closest entry, here red at 10.
TEST(XlsRecords, ColoursMapToTheDefaultPalette) {
    struct {
        uint32_t rgb;
        uint16_t index;
    } cases[] = {
        {0x000000, 8},  {0xFFFFFF, 9},  {0xFF0000, 10},   {0x0000FF, 12},  // exact, lowest index
        {0x993366, 25}, {0xFE0101, 10}, {0x12FF0000, 10},                  // nearest; top byte ignored
        {0xC0C0C1, 22},
    };
    for (const auto& c : cases) EXPECT_EQ(GetColorPaletteIdx(c.rgb), c.index) << std::hex << c.rgb;
}

// Inputs 4 and 5 both give 5, the BIFF code for justified; code 4 would make a reader repeat the
// text to fill the cell.
TEST(XlsRecords, JustifiedTextIsJustifiedNotFilled) {
    const uint8_t want[] = {0, 1, 2, 3, 5, 5};
    for (uint8_t j = 0; j < 6; ++j) EXPECT_EQ(HorizontalAlignment(j), want[j]) << int(j);
}

// A sheet name holds at most 31 units, so the base is cut to leave room for the number: 40 letters
// with number 12 keep 29 letters and the two digits. An apostrophe is replaced at either end of
// the name but kept inside it, and the number is ignored when numbered is false.
TEST(XlsRecords, SheetNames) {
    struct {
        std::u16string base;
        uint32_t number;
        bool numbered;
        std::u16string name;
    } cases[] = {
        {u"", 1, false, u"Sheet"},
        {u"", 3, true, u"Sheet3"},
        {u"Data", 2, true, u"Data2"},
        {u"[a:b]", 1, false, u"_a_b_"},
        {u"'x'", 1, false, u"_x_"},
        {u"it's", 1, false, u"it's"},
        {std::u16string(40, u'n'), 12, true, std::u16string(29, u'n') + u"12"},
    };
    for (const auto& c : cases) EXPECT_EQ(CEWorkBook::SheetName(c.base, c.number, c.numbered), c.name);
}

// The size code is a whole number, so 10.5 points come out as 10. In the last case the 300-unit
// run leaves nothing behind, not even its size and font codes.
TEST(XlsRecords, HeaderAndFooterCommands) {
    struct {
        std::vector<HeaderRun> runs;
        std::u16string commands;
    } cases[] = {
        {{{u"Page & Co", 12, u"Helvetica", 0x2}}, u"&L&12&\"Helvetica\"&BPage && Co"},
        {{{u"a", 10.5f, u"Arial", 0x4 | 0x8}, {u"b", 8, u"Times", 0x100}},
         u"&L&10&\"Arial\"&I&Ua&8&\"Times\"&Eb"},
        // A run that does not fit is cut with the ones after it.
        {{{u"x", 9, u"A", 0}, {std::u16string(300, u'y'), 9, u"A", 0}}, u"&L&9&\"A\"x"},
    };
    for (const auto& c : cases) EXPECT_EQ(HeaderFooterCommands(c.runs), c.commands);
}

// The number styles (XFs 16 to 20) name the first document font only when
// the workbook has one.
TEST(XlsRecords, StyleFormatsNeverNameAMissingFont) {
    for (bool documentFonts : {false, true}) {
        CEStream out;
        XFTable().Write(out, documentFonts);
        // Each of the 21 XF records takes 24 bytes, a 4-byte header and a 20-byte body, so record
        // xf starts at 24 * xf and its font index is the first body field.
        ASSERT_EQ(out.GetBytesInUse(), 21u * 24);
        for (int xf = 0; xf < 21; ++xf) {
            const uint8_t* r = out.bytes().data() + 24 * xf;
            EXPECT_EQ(tv::read_u16_le(r), 0x00E0);
            uint16_t font = tv::read_u16_le(r + 4);
            // XFs 1 to 4 use fonts 1, 1, 2, 2 by (xf + 1) / 2. BIFF font indices skip 4, so 5
            // names the fifth FONT record, which has to exist before a style may refer to it.
            EXPECT_EQ(font, xf >= 16 ? (documentFonts ? 5 : 0) : (xf >= 1 && xf <= 4 ? (xf + 1) / 2 : 0))
                << xf;
        }
    }
}

// A workbook of one sheet whose cells A1, A2, ... hold the strings, built
// from the record builders, read back by xlrd.
std::string ReadBack(const std::vector<std::u16string>& texts) {
    SharedStrings sst;
    for (size_t i = 0; i < texts.size(); ++i) {
        RichString s{texts[i], {}};
        // Every third string, from the second on, changes from font 0 to font 1 at its middle. Two
        // runs are needed, as Add drops a single one.
        if (i % 3 == 1 && !s.units.empty()) s.runs = {{0, 0}, {static_cast<uint16_t>(s.units.size() / 2), 1}};
        sst.Add(s);
    }
    CEStream out;
    auto bof = [&](uint16_t dt) {
        size_t m = out.Begin(0x0809);
        // The cast to int gives the braced list one element type; with a uint16_t among the ints
        // the loop would not compile.
        for (uint16_t v : {0x0600, static_cast<int>(dt), 0x15EC, 0x07CD}) out.U16(static_cast<uint16_t>(v));
        out.U32(0xC1);
        out.U32(0x306);
        out.End(m);
    };
    bof(0x0005);
    out.RecordU16(0x0042, 0x04B0);
    FontTable().Write(out);
    XFTable().Write(out, false);
    size_t sheet = out.Begin(0x0085);
    size_t position = out.GetBytesInUse();
    out.U32(0);
    out.U16(0);
    PutShortString16(out, u"S");
    out.End(sheet);
    sst.Write(out);
    out.Record(0x000A, nullptr, 0);
    // The sheet's BOF starts here, so its offset replaces the zero written in BOUNDSHEET; a reader
    // finds the sheet through it.
    out.SetDataAt(position, static_cast<uint32_t>(out.GetBytesInUse()));
    bof(0x0010);
    size_t dim = out.Begin(0x0200);
    out.U32(0);
    out.U32(static_cast<uint32_t>(texts.size()));
    out.U16(0);
    out.U16(1);
    out.U16(0);
    out.End(dim);
    for (size_t i = 0; i < texts.size(); ++i) {
        size_t m = out.Begin(0x00FD);
        out.U16(static_cast<uint16_t>(i));
        out.U16(0);
        out.U16(15);
        // Row i can name string i because Add appends without merging equal texts.
        out.U32(static_cast<uint32_t>(i));
        out.End(m);
    }
    out.Record(0x000A, nullptr, 0);

    compound::MemoryOutput file;
    compound::CompoundFile cf(file, {});
    int index = -1;
    EXPECT_EQ(cf.CreateStream(u"Workbook", &index), 0);
    EXPECT_EQ(cf.Append(index, out.bytes().data(), out.bytes().size()), 0);
    EXPECT_EQ(cf.Finish(), 0);
    testkit::TempDir dir("xls_sst");
    auto path = dir.write("sst.xls", std::string(file.bytes().begin(), file.bytes().end()));
    // Prints the length and the first and last unit of each cell as decimal numbers, the form the
    // caller builds its expected text in.
    auto r = testkit::run(
        "/usr/bin/python3 -c " +
            testkit::quote("import xlrd,sys; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                           "[print(len(v), ord(v[0]) if v else 0, ord(v[-1]) if v else 0) "
                           "for v in s.col_values(0)]") +
            " " + testkit::quote(path.string()),
        true);
    return r.output;
}

// The units cycle through 20 consecutive characters, so a string that loses or gains a few units
// at a record border ends in another character as well as having another length.
std::u16string Text(size_t n, char16_t first) {
    std::u16string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(first + i % 20));
    return s;
}

// BIFF8 limits a record body to 8224 bytes. In the second case the two counts and the first string
// take 8 + 3 + 8200 = 8211. The second string is rich: its header and units take 5 + 4 and its
// first run 4, which makes exactly 8224, so its second run opens the CONTINUE record. The string
// from 0x4E00 has units whose high byte is not zero.
TEST(XlsRecords, SharedStringsSplitAcrossContinueRecords) {
    struct {
        const char* what;
        std::vector<std::u16string> texts;
    } cases[] = {
        {"one string over three records", {Text(10000, u'a')}},
        {"strings that fill the first record to its last bytes",
         {Text(4100, u'A'), Text(2, u'x'), Text(1, u'y'), Text(3, 0x4E00), Text(5000, u'k')}},
        {"a thousand short strings, some rich, and an empty one",
         [] {
             std::vector<std::u16string> v;
             for (int i = 0; i < 1000; ++i) v.push_back(Text(7 + i % 13, u'0'));
             // This is string 1000, where ReadBack would add runs but for its check for empty
             // text; it covers a header with no unit after it.
             v.push_back(u"");
             return v;
         }()},
    };
    for (const auto& c : cases) {
        std::string want;
        for (const auto& t : c.texts)
            want += std::to_string(t.size()) + " " + std::to_string(t.empty() ? 0 : t.front()) + " " +
                    std::to_string(t.empty() ? 0 : t.back()) + "\n";
        EXPECT_EQ(ReadBack(c.texts), want) << c.what;
    }
}

}  // namespace
