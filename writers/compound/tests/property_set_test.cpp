// Property values and the property-set stream layout as byte tables, and a
// summary stream read back by olefile's metadata reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compound/CompoundFile.h"
#include "compound/PropertySet.h"
#include "frame/byte_order.h"
#include "testkit/testkit.h"

using namespace compound;

namespace {

using Bytes = std::vector<uint8_t>;

// Raw values carry neither the type word nor padding; the section adds both. String counts include
// the closing null and are in characters: the UTF-16 case has 3 units, so 4 + 6 = 10 bytes. The
// code page 65001 is 0xFDE9, which fits the 2-byte type only as a bit pattern, and true is all
// ones, not 1.
TEST(PropertySet, ValuesAreEncodedAsTheTypesLayThemOut) {
    struct {
        const char* what;
        CProperty p;
        uint32_t type;
        Bytes value;
    } cases[] = {
        {"code page", CProperty::I2(1, 65001), vt::kI2, {0xE9, 0xFD}},
        {"count", CProperty::I4(14, -2), vt::kI4, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"8-bit string", CProperty::LPSTR(9, "abc"), vt::kLPSTR, {4, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"empty 8-bit string", CProperty::LPSTR(9, ""), vt::kLPSTR, {1, 0, 0, 0, 0}},
        {"UTF-16 string", CProperty::LPWSTR(2, u"h\u00e9"), vt::kLPWSTR, {3, 0, 0, 0, 'h', 0, 0xE9, 0, 0, 0}},
        {"file time",
         CProperty::FileTime(12, 0x0102030405060708ull),
         vt::kFileTime,
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"bool", CProperty::Bool(3, true), vt::kBool, {0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.p.GetType(), c.type) << c.what;
        EXPECT_EQ(c.p.GetRawValue(), c.value) << c.what;
    }
}

TEST(PropertySet, EmptySectionIsFiftySixBytes) {
    CPropertySet set;
    // Asking for a section creates it, even when nothing is set in it.
    set.Section(kFmtidSummaryInformation);
    Bytes s = set.WriteToStream();
    // A 28-byte header, one 20-byte directory entry (a 16-byte format id and a 4-byte offset) and
    // an 8-byte section holding just its size and count.
    ASSERT_EQ(s.size(), 56u);
    EXPECT_EQ(tv::read_u16_le(s.data()), 0xFFFE);
    EXPECT_EQ(tv::read_u32_le(s.data() + 4), 0x00010000u);
    EXPECT_EQ(tv::read_u32_le(s.data() + 24), 1u);
    EXPECT_EQ(Bytes(s.begin() + 28, s.begin() + 44),
              Bytes(kFmtidSummaryInformation.begin(), kFmtidSummaryInformation.end()));
    // Offset of the section from the start of the stream: 28 + 20.
    EXPECT_EQ(tv::read_u32_le(s.data() + 44), 48u);
    EXPECT_EQ(tv::read_u32_le(s.data() + 48), 8u);  // section size
    EXPECT_EQ(tv::read_u32_le(s.data() + 52), 0u);  // no properties
}

TEST(PropertySet, ValuesArePaddedToFourAndOffsetsFollow) {
    CPropertySet set;
    CPropertySection& s = set.Section(kFmtidDocSummaryInformation);
    s.Set(CProperty::I2(kPidCodePage, kCodePageUtf8));
    s.Set(CProperty::LPSTR(15, "abcd"));  // 9-byte value: 3 bytes of padding
    s.Set(CProperty::I4(5, 7));
    // Setting an id again keeps its place in the order and adds no entry: the count below stays 3
    // and id 15 still stands before id 5.
    s.Set(CProperty::LPSTR(15, "Vorlanex Corporation"));  // replaces in place
    Bytes b = set.WriteToStream();
    const uint8_t* sec = b.data() + 48;
    ASSERT_EQ(tv::read_u32_le(sec + 4), 3u);
    // The id and offset pairs start 8 bytes into the section, so the offsets sit at 12, 20 and 28.
    // They count from the section's start, not the stream's.
    uint32_t o1 = tv::read_u32_le(sec + 12), o2 = tv::read_u32_le(sec + 20), o3 = tv::read_u32_le(sec + 28);
    // The first value follows the size, the count and three 8-byte pairs: 32. The next ones then
    // fall at 40 and 72, and the section ends at 80.
    EXPECT_EQ(o1, 8u + 8 * 3);
    EXPECT_EQ(o2, o1 + 8);       // type + 2-byte value padded to 4
    // The 4 is the type word. The value is a 4-byte count, 20 characters and a null, 25 bytes, of
    // which the count field still tells the unpadded length.
    EXPECT_EQ(o3, o2 + 4 + 28);  // 25-byte value padded to 28
    EXPECT_EQ(tv::read_u32_le(sec + 16), 15u);
    EXPECT_EQ(tv::read_u32_le(sec), o3 + 8);  // section size
    EXPECT_EQ(b.size(), 48u + tv::read_u32_le(sec));
}

// Both summary streams in a compound file, as the workbook writer makes
// them, read by olefile's metadata reader.
TEST(PropertySet, SummaryStreamsReadBackInOlefile) {
    CPropertySet si;
    CPropertySection& s = si.Section(kFmtidSummaryInformation);
    s.Set(CProperty::I2(kPidCodePage, kCodePageUtf16));
    s.Set(CProperty::LPWSTR(2, u"Quarterly r\u00e9sum\u00e9"));
    s.Set(CProperty::LPWSTR(4, u"Ann Author"));
    s.Set(CProperty::LPWSTR(8, u"Ann Author"));
    // The revision is a wide string here and an 8-bit one in the writers' own stream further down;
    // the script decodes either form.
    s.Set(CProperty::LPWSTR(9, u"1"));
    CPropertySet dsi;
    CPropertySection& d = dsi.Section(kFmtidDocSummaryInformation);
    d.Set(CProperty::I2(kPidCodePage, kCodePageUtf16));
    d.Set(CProperty::LPWSTR(15, u"Vorlanex Corporation"));

    MemoryOutput out;
    CompoundFile file(out, CompoundOptions{});
    for (auto [name, set] :
         {std::pair{kSummaryInformationName, &si}, std::pair{kDocSummaryInformationName, &dsi}}) {
        int index = -1;
        ASSERT_EQ(file.CreateStream(name, &index), 0);
        Bytes b = set->WriteToStream();
        // The index names the stream just created, so each set's bytes must be appended before the
        // loop moves on.
        ASSERT_EQ(file.Append(index, b.data(), b.size()), 0);
    }
    // The file is complete only after Finish, so the output's bytes are taken after it.
    ASSERT_EQ(file.Finish(), 0);
    testkit::TempDir dir("propset");
    // Built from iterators, the string keeps the null bytes that a C string would stop at.
    auto path = dir.write("meta.cfb", std::string(out.bytes().begin(), out.bytes().end()));
    auto r = testkit::run(
        "/usr/bin/python3 -c " +
            testkit::quote(
                "import olefile,sys; m=olefile.OleFileIO(sys.argv[1]).get_metadata(); "
                "v=[m.title, m.author, m.last_saved_by, m.revision_number, m.company]; "
                "print('|'.join((x.decode() if isinstance(x, bytes) else x).rstrip(chr(0)) for x in v))") +
            " " + testkit::quote(path.string()),
        true);
    // The script prints UTF-8, where the accented letter is C3 A9. Trailing nulls are stripped
    // first, since a reader may leave the terminator in the text.
    EXPECT_EQ(r.output, "Quarterly r\xc3\xa9sum\xc3\xa9|Ann Author|Ann Author|1|Vorlanex Corporation\n");
}

// The writers' summary stream: a blank for a missing text, the author again
// as last author, revision "1", in the UTF-8 code page.
TEST(PropertySet, SummaryStreamOfTheWritersFillsMissingTexts) {
    // The four texts go to ids 2, 3, 4 and 5 in this order; the third is also written under id 8.
    const std::u16string texts[4] = {u"Title", u"", u"Ann", u""};
    CPropertySet expected;
    CPropertySection& s = expected.Section(kFmtidSummaryInformation);
    s.Set(CProperty::I2(kPidCodePage, kCodePageUtf8));
    s.Set(CProperty::LPWSTR(2, u"Title"));
    s.Set(CProperty::LPWSTR(3, u" "));
    s.Set(CProperty::LPWSTR(4, u"Ann"));
    s.Set(CProperty::LPWSTR(5, u" "));
    s.Set(CProperty::LPWSTR(8, u"Ann"));
    s.Set(CProperty::LPSTR(9, "1"));
    // Whole streams are compared, so the order of the Set calls above and the type of each string
    // matter as much as the texts.
    EXPECT_EQ(SummaryInformationStream(texts), expected.WriteToStream());
}

}  // namespace
