/*
 * Drives the XML writer member by member and compares the text it has gathered. Tags and attribute
 * names are given as an index into a keyword table plus a prefix number, and the output collects
 * in one host handle that Text reads. A tag may be left open for attributes and ended by CloseTag.
 * The fixture counts host blocks before and after each test, so handles and entry values a test
 * receives must be released in that test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ooxml/XMLWriter.h"
#include "testkit/testkit.h"

namespace {

class XMLWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testkit::host::reset();
        m_live = testkit::live_blocks();
        writer.Initialize(wrapper);
    }
    void TearDown() override {
        // HostFailureIsReturned ends with allocations still failing, so the host is reset before
        // the writer is disposed and the blocks are counted.
        testkit::host::reset();
        writer.Dispose();
        EXPECT_EQ(testkit::live_blocks(), m_live) << "a block was left alive";
    }
    std::string Text() const {
        // There is no handle until something has been written. The length comes from the writer,
        // since the capacity can be larger than the text.
        if (!writer.GetTextHandle()) return {};
        return std::string(*writer.GetTextHandle(), static_cast<size_t>(writer.Length()));
    }
    // A handle holding the text without NUL.
    char** Handle(const std::string& text) {
        char** h = nullptr;
        EXPECT_EQ(wrapper.NewHandle(&h, static_cast<long>(text.size())), 0);
        if (!text.empty()) std::memcpy(*h, text.data(), text.size());
        return h;
    }

    CWrapper wrapper{testkit::host::callback};
    CXMLWriter writer;
    long m_live = 0;
};

// With close false, AddTag leaves out the closing bracket so that attributes can follow.
struct TagCase {
    int16_t index, prefix, table, kind;
    bool close;
    const char* expected;
};

TEST_F(XMLWriterTest, TagKindsAndPrefixes) {
    const TagCase cases[] = {
        {3, xmlprefix::w, xmltable::WPMLTagNames, xmltag::Start, true, "<w:p>"},
        {3, xmlprefix::w, xmltable::WPMLTagNames, xmltag::End, true, "</w:p>"},
        {43, xmlprefix::w, xmltable::WPMLTagNames, xmltag::Empty, true, "<w:br/>"},
        {0, xmlprefix::None, xmltable::RMLTagNames, xmltag::Start, true, "<Relationships>"},
        {0, 35, xmltable::RMLTagNames, xmltag::Start, true, "<Relationships>"},  // out of range: none
        {0, -1, xmltable::RMLTagNames, xmltag::Start, true, "<Relationships>"},
        {0, xmlprefix::ls, xmltable::RMLTagNames, xmltag::End, true, "</ls:Relationships>"},
        {0, xmlprefix::cp, xmltable::DocumentCorePropTagNames, xmltag::Start, false, "<cp:coreProperties"},
        {18, xmlprefix::xdr, xmltable::DrawingTagName, xmltag::Empty, true, "<xdr:lockedCanvas/>"},
    };
    for (const auto& c : cases) {
        // Empties the text, so that each row is compared on its own.
        writer.Reinitialize();
        EXPECT_EQ(writer.AddTag(c.index, c.prefix, c.table, c.kind, c.close), 0) << c.expected;
        EXPECT_EQ(Text(), c.expected);
    }
}

// CloseTag takes no kind: the writer keeps the one from the last AddTag and ends an Empty tag with
// "/>", the other two with ">".
TEST_F(XMLWriterTest, CloseTagFollowsTheLastKind) {
    const struct {
        int16_t kind;
        const char* expected;
    } cases[] = {{xmltag::Start, "<v:shape>"}, {xmltag::Empty, "<v:shape/>"}, {xmltag::End, "</v:shape>"}};
    for (const auto& c : cases) {
        writer.Reinitialize();
        ASSERT_EQ(writer.AddTag(5, xmlprefix::v, xmltable::VMLTagNames, c.kind, false), 0);
        ASSERT_EQ(writer.CloseTag(), 0);
        EXPECT_EQ(Text(), c.expected);
    }
}

TEST_F(XMLWriterTest, BadKindTableOrIndexGivesMinusOne) {
    EXPECT_EQ(writer.AddTag(0, 0, xmltable::RMLTagNames, 4, true), -1);
    EXPECT_EQ(Text(), "");  // nothing appended for a bad kind
    EXPECT_EQ(writer.AddTag(0, 0, 29, xmltag::Start, true), -1);
    EXPECT_EQ(writer.AddTag(0, 0, 0, xmltag::Start, true), -1);
    EXPECT_EQ(writer.AddTag(0, 0, 21, xmltag::Start, true), -1);  // reserved, holds nothing
    EXPECT_EQ(writer.AddTag(2, 0, xmltable::RMLTagNames, xmltag::Start, true), -1);  // beyond the end
    // The braces fix the argument types and so pick the integer overload. A bad table is reported
    // in the same way for attributes as for tags.
    EXPECT_EQ(writer.AddAttributeValue(int16_t{0}, int64_t{1}, 29, 0, 0, 0), -1);
    // Starts non-null to show that a failed lookup clears the caller's pointer instead of leaving
    // an old name in it.
    const char* name = "unchanged";
    EXPECT_EQ(CXMLWriter::MapKeywordWithStringConstants(0, &name, 30), -1);
    EXPECT_EQ(name, nullptr);
}

// The place argument decides where the prefix goes: After gives xmlns:w, Before gives w:val, and
// NameOnly leaves it out even when one is passed. The last argument tells whether the integer is a
// keyword index, as 8 is for the namespace address, or a number to print, as -240 is.
TEST_F(XMLWriterTest, AttributeForms) {
    char* nullValue = nullptr;
    ASSERT_EQ(writer.AddTag(29, xmlprefix::w, xmltable::WPMLTagNames, xmltag::Empty, false), 0);
    // Namespace declaration: name, colon, prefix, keyword value.
    ASSERT_EQ(writer.AddAttributeValue(int16_t{0}, int64_t{8}, xmltable::WPMLAttributeValueNames,
                                       xmlprefix::w, xmlplace::After, 1),
              0);
    ASSERT_EQ(writer.AddAttributeValue(29, -240, xmltable::WPMLAttributeValueNames, xmlprefix::w,
                                       xmlplace::Before, 0),
              0);  // plain literals pick the integer member
    ASSERT_EQ(writer.AddAttributeValue(29, 2.5, xmltable::WPMLAttributeValueNames, 0, xmlplace::NameOnly, 0),
              0);
    // The typed variable selects the character pointer overload, which a bare null could not do
    // clearly. A null value still writes the attribute, with empty quotes.
    ASSERT_EQ(writer.AddAttributeValue(int16_t{29}, nullValue, xmltable::WPMLAttributeValueNames,
                                       xmlprefix::w, xmlplace::NameOnly, 0),
              0);
    ASSERT_EQ(writer.CloseTag(), 0);
    EXPECT_EQ(Text(),
              "<w:b xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" w:val=\"-240\""
              " val=\"2.5\" val=\"\"/>");
}

// Floats come out with up to 15 significant digits and no trailing zeros. The rounding of the
// float itself therefore shows: 0.1f is printed as 0.100000001490116, not 0.1.
TEST_F(XMLWriterTest, FloatAndIntegerForms) {
    const struct {
        float value;
        const char* expected;
    } floats[] = {{3.0f, "3"},
                  {-0.5f, "-0.5"},
                  {1.5f, "1.5"},
                  {0.1f, "0.100000001490116"},
                  {72.35f, "72.3499984741211"},
                  {0.0f, "0"},
                  {1e20f, "1.00000002004088e+20"}};
    for (const auto& c : floats) {
        writer.Reinitialize();
        ASSERT_EQ(
            writer.AddAttributeValue(int16_t{90}, c.value, xmltable::DrawingAttributeValueName, 0, 0, 0), 0);
        EXPECT_EQ(Text(), std::string(" x=\"") + c.expected + "\"");
    }
    // 4294967297 is 2^32 + 1 and would print as 1 if cut to 32 bits. INT64_MIN has no positive
    // counterpart, so printing it by negating first would overflow.
    const struct {
        int64_t value;
        const char* expected;
    } integers[] = {
        {0, "0"}, {-45, "-45"}, {4294967297LL, "4294967297"}, {INT64_MIN, "-9223372036854775808"}};
    for (const auto& c : integers) {
        writer.Reinitialize();
        ASSERT_EQ(writer.WriteTagWithValue(int16_t{1}, c.value, xmltable::AppPropTagName, 0), 0);
        EXPECT_EQ(Text(), std::string("<TotalTime>") + c.expected + "</TotalTime>");
    }
}

// The three entries cover a handle, a keyword index and a float as value. No count is passed along
// with the entries; it follows from the size of the attribute handle, here three times the entry
// size.
TEST_F(XMLWriterTest, TagWithAttributesWritesInOrderAndFreesValues) {
    AttributeValue** attributes = nullptr;
    ASSERT_EQ(wrapper.NewHandle(reinterpret_cast<char***>(&attributes), 3 * sizeof(AttributeValue)), 0);
    char** target = Handle("media/image3.png");
    ASSERT_EQ(writer.InitializeAttributeInfo(&(*attributes)[0], 1, target, xmltable::RMLAttributeValueNames,
                                             0, 0, 0),
              0);
    ASSERT_EQ(writer.InitializeAttributeInfo(&(*attributes)[1], 3, int64_t{8},
                                             xmltable::RMLAttributeValueNames, 1, 0, 0),
              0);
    // This overload takes the name index before the entry. Index 4 is Target, as 1 is Id and 3 is
    // Type.
    ASSERT_EQ(writer.InitializeAttributeInfo(int16_t{4}, &(*attributes)[2], 2.25f,
                                             xmltable::RMLAttributeValueNames, 0, 0, 0),
              0);
    TagInfo tag;
    CXMLWriter::InitializeTagInfo(&tag, attributes, 1, xmltable::RMLTagNames, 0, xmltag::Empty);
    ASSERT_EQ(writer.WriteTagWithAttribute(tag), 0);
    EXPECT_EQ(Text(),
              "<Relationship Id=\"media/image3.png\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
              "Target=\"2.25\"/>");
    // Writing the tag frees the entries' values and clears the pointers. The source handle and the
    // attribute handle remain the caller's, which is why both are disposed below.
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*attributes)[i].value, nullptr);
    wrapper.DisposeHandle(&target);
    wrapper.DisposeHandle(reinterpret_cast<char***>(&attributes));
}

// A handle of size zero means no attributes, and the tag must still get its closing bracket.
TEST_F(XMLWriterTest, TagWithEmptyAttributeHandleIsBare) {
    AttributeValue** attributes = nullptr;
    ASSERT_EQ(wrapper.NewHandle(reinterpret_cast<char***>(&attributes), 0), 0);
    TagInfo tag;
    CXMLWriter::InitializeTagInfo(&tag, attributes, 0, xmltable::ContentTypesTagNames, 0, xmltag::Start);
    ASSERT_EQ(writer.WriteTagWithAttribute(tag), 0);
    EXPECT_EQ(Text(), "<Types>");
    wrapper.DisposeHandle(reinterpret_cast<char***>(&attributes));
}

// A keyword index is looked up when the attribute is written, not when the entry is set up, so the
// setup with 999 succeeds and WriteTagWithAttribute fails. The second entry is not reached by
// then, yet its value must be freed too; the block count in TearDown shows whether it was.
TEST_F(XMLWriterTest, FailedAttributeStillFreesEveryValue) {
    AttributeValue** attributes = nullptr;
    ASSERT_EQ(wrapper.NewHandle(reinterpret_cast<char***>(&attributes), 2 * sizeof(AttributeValue)), 0);
    ASSERT_EQ(writer.InitializeAttributeInfo(&(*attributes)[0], 1, int64_t{999},
                                             xmltable::RMLAttributeValueNames, 1, 0, 0),
              0);  // keyword index beyond the table
    ASSERT_EQ(writer.InitializeAttributeInfo(&(*attributes)[1], 1, int64_t{5},
                                             xmltable::RMLAttributeValueNames, 0, 0, 0),
              0);
    TagInfo tag;
    CXMLWriter::InitializeTagInfo(&tag, attributes, 1, xmltable::RMLTagNames, 0, xmltag::Empty);
    EXPECT_EQ(writer.WriteTagWithAttribute(tag), -1);
    EXPECT_EQ(Text(), "<Relationship");  // no half-written attribute
    wrapper.DisposeHandle(reinterpret_cast<char***>(&attributes));
}

TEST_F(XMLWriterTest, ValuesWholeOrUpToNul) {
    // The length is given because the literal holds a NUL that would otherwise end the string
    // after "abc".
    char** value = Handle(std::string("abc\0def", 7));
    // The last argument chooses how much is taken: 0 stops at the first NUL, 1 reads the whole
    // handle.
    ASSERT_EQ(writer.WriteTagWithValue(1, value, xmltable::DocumentCorePropTagNames, xmlprefix::dc, 0), 0);
    EXPECT_EQ(Text(), "<dc:title>abc</dc:title>");
    writer.Reinitialize();
    ASSERT_EQ(writer.WriteTagWithValue(1, value, xmltable::DocumentCorePropTagNames, xmlprefix::dc, 1), 0);
    EXPECT_EQ(Text(), "<dc:title>abcdef</dc:title>");  // the whole handle, its NUL dropped
    writer.Reinitialize();
    // The cast selects the handle overload. A null handle gives an empty element and no error.
    ASSERT_EQ(writer.WriteTagWithValue(1, static_cast<char**>(nullptr), xmltable::DocumentCorePropTagNames,
                                       xmlprefix::dc, 1),
              0);
    EXPECT_EQ(Text(), "<dc:title></dc:title>");
    wrapper.DisposeHandle(&value);
}

// The value members take text that may be escaped already: "&amp;" stays, a bare ampersand and "<"
// are escaped, and the control character is dropped. The quotes change only in the attribute,
// where they would end the value.
TEST_F(XMLWriterTest, ValuesCannotBreakThePart) {
    char** value = Handle("A &amp; B < C & \"D\"\x02");
    ASSERT_EQ(writer.WriteTagWithValue(1, value, xmltable::DocumentCorePropTagNames, xmlprefix::dc, 1), 0);
    EXPECT_EQ(Text(), "<dc:title>A &amp; B &lt; C &amp; \"D\"</dc:title>");
    writer.Reinitialize();
    AttributeValue entry;
    ASSERT_EQ(writer.InitializeAttributeInfo(&entry, 4, value, xmltable::RMLAttributeValueNames, 0, 0, 0), 0);
    ASSERT_EQ(writer.AddAttributeValue(entry.nameIndex, entry.value, entry.table, 0, 0, 0), 0);
    EXPECT_EQ(Text(), " Target=\"A &amp; B &lt; C &amp; &quot;D&quot;\"");
    // The entry was written on its own and not through WriteTagWithAttribute, so its value is
    // still the test's to free.
    wrapper.DisposePointer(entry.value);
    wrapper.DisposeHandle(&value);
}

// AddValue only adds to text that exists. On a writer without a handle it returns the bad block
// error and creates nothing.
TEST_F(XMLWriterTest, AddValueNeedsExistingText) {
    char** value = Handle("x");
    EXPECT_EQ(writer.AddValue(value, 1, 0), tv_err::kBadBlock);
    EXPECT_EQ(writer.IsNil(), 1);
    wrapper.DisposeHandle(&value);
}

TEST_F(XMLWriterTest, LongPiecesAndManyAppendsAreCopiedWhole) {
    // One piece of 1003 characters, then 2000 tags of 6 each, make 13003 in the end, so the handle
    // has to grow both for one large piece and over many small ones.
    std::string longTarget(1000, 'a');
    longTarget += "END";
    ASSERT_EQ(writer.AppendString(longTarget.c_str()), 0);
    EXPECT_EQ(Text(), longTarget);
    EXPECT_GE(writer.Capacity() - writer.Length(), 0);
    std::string expected = longTarget;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(writer.AddTag(3, xmlprefix::w, xmltable::WPMLTagNames, xmltag::Empty, true), 0);
        expected += "<w:p/>";
    }
    EXPECT_EQ(Text(), expected);
    EXPECT_LE(writer.Length(), writer.Capacity());
}

// ToString replaces the target's contents and sets the writer's length to zero but keeps its
// handle for the next text. A writer without a handle leaves the target as it was.
TEST_F(XMLWriterTest, ToStringMovesTextAndLeavesWriterReusable) {
    char** target = Handle("untouched");
    ASSERT_EQ(writer.ToString(target), 0);  // never written: nothing happens
    EXPECT_EQ(testkit::handle_text(target), "untouched");

    ASSERT_EQ(writer.AppendString("<a/>"), 0);
    ASSERT_EQ(writer.ToString(target), 0);
    EXPECT_EQ(testkit::handle_text(target), "<a/>");
    EXPECT_EQ(writer.Length(), 0);
    EXPECT_EQ(writer.IsNil(), 0);  // the handle is kept
    ASSERT_EQ(writer.AppendString("<b/>"), 0);
    EXPECT_EQ(Text(), "<b/>");
    wrapper.DisposeHandle(&target);
}

TEST_F(XMLWriterTest, HostFailureIsReturned) {
    testkit::host::fail_after(0);
    EXPECT_EQ(writer.AppendString("<a/>"), tv_err::kBadBlock);
    EXPECT_EQ(writer.IsNil(), 1);
    testkit::host::reset();
    ASSERT_EQ(writer.AppendString("<a/>"), 0);
    testkit::host::fail_after(0);
    // The string is long so that it cannot fit in spare capacity and a resize has to be asked for.
    // When that is refused, nothing may have been added.
    EXPECT_EQ(writer.AppendString(std::string(600, 'x').c_str()), tv_err::kBadBlock);
    EXPECT_EQ(Text(), "<a/>");  // what was there stays
}

TEST_F(XMLWriterTest, EscapingMembers) {
    ASSERT_EQ(writer.AddTag(26, xmlprefix::w, xmltable::WPMLTagNames, xmltag::Start, false), 0);
    // Raw text with a case for each rule. The tab becomes a reference only in the attribute, the
    // quotes are escaped only there, and the last control character disappears in both.
    const std::string title = "say \"A & B\" <1>\tnow\x01";
    ASSERT_EQ(writer.AddAttributeText(46, title.data(), static_cast<long>(title.size()),
                                      xmltable::WPMLAttributeValueNames, xmlprefix::xml, xmlplace::NameOnly),
              0);
    ASSERT_EQ(writer.CloseTag(), 0);
    ASSERT_EQ(writer.AppendEscapedText(title.data(), static_cast<long>(title.size())), 0);
    EXPECT_EQ(
        Text(),
        "<w:t xml:space=\"say &quot;A &amp; B&quot; &lt;1&gt;&#9;now\">say \"A &amp; B\" &lt;1&gt;\tnow");

    writer.Reinitialize();
    const std::string plain = "plain text";
    ASSERT_EQ(writer.WriteTagWithText(1, plain.data(), static_cast<long>(plain.size()),
                                      xmltable::DocumentCorePropTagNames, xmlprefix::dc),
              0);
    EXPECT_EQ(Text(), "<dc:title>plain text</dc:title>");

    AttributeValue entry;
    ASSERT_EQ(writer.InitializeAttributeText(&entry, 4, "a<b", 3, xmltable::RMLAttributeValueNames, 0, 0), 0);
    // The entry's value is a block of its own, so emptying the writer does not touch it.
    writer.Reinitialize();
    ASSERT_EQ(writer.AddAttributeValue(entry.nameIndex, entry.value, entry.table, 0, 0, 0), 0);
    EXPECT_EQ(Text(), " Target=\"a&lt;b\"");
    wrapper.DisposePointer(entry.value);
}

// These concepts ask whether a member can be called with a T at all. The assertions in
// AValueIsEscapedOnce use them, so an overload that let escaped text in again would stop the
// build.
template <class T>
concept EscapesText = requires(CXMLWriter& w, const T& text) {
    w.AppendEscapedText(text, 1L);
};
template <class T>
concept EscapesAttribute = requires(CXMLWriter& w, const T& text) {
    w.AddAttributeText(int16_t{4}, text, 1L, xmltable::RMLAttributeValueNames, xmlprefix::None, int16_t{0});
};
template <class T>
concept EscapesElement = requires(CXMLWriter& w, const T& text) {
    w.WriteTagWithText(int16_t{1}, text, 1L, xmltable::DocumentCorePropTagNames, xmlprefix::dc);
};

// Escaping happens once, where raw text enters; "&amp;" that is escaped
// already stays "&amp;" however often it passes the value members.
TEST_F(XMLWriterTest, AValueIsEscapedOnce) {
    ASSERT_EQ(writer.AppendEscaped(xmlescape::EscapeText("A & B", xmlescape::Context::Text)), 0);
    ASSERT_EQ(writer.AppendEscaped(xmlescape::SanitizeText("&amp;", 5, xmlescape::Context::Text)), 0);
    ASSERT_EQ(writer.AppendValueText("&amp;", 5, false), 0);
    EXPECT_EQ(Text(), "A &amp; B&amp;&amp;");

    writer.Reinitialize();
    char** value = nullptr;
    // The 16 characters and their NUL make 17 bytes. The whole handle is read, so the NUL has to
    // be dropped, and of the ampersands only the last, bare one is escaped.
    ASSERT_EQ(wrapper.NewHandle(&value, 17), 0);
    std::memcpy(*value, "&amp; &lt;&#38;&", 17);
    ASSERT_EQ(writer.WriteTagWithValue(1, value, xmltable::DocumentCorePropTagNames, xmlprefix::dc, 1), 0);
    wrapper.DisposeHandle(&value);
    EXPECT_EQ(Text(), "<dc:title>&amp; &lt;&#38;&amp;</dc:title>");

    // An attribute entry made by the escaping member, then written by the
    // value member, is escaped once.
    writer.Reinitialize();
    AttributeValue entry;
    ASSERT_EQ(writer.InitializeAttributeText(&entry, 4, "a&b", 3, xmltable::RMLAttributeValueNames, 0, 0), 0);
    ASSERT_EQ(writer.AddAttributeValue(entry.nameIndex, entry.value, entry.table, 0, 0, 0), 0);
    wrapper.DisposePointer(entry.value);
    EXPECT_EQ(Text(), " Target=\"a&amp;b\"");

    // Escaped text cannot reach an escaping member; raw text can.
    static_assert(!EscapesText<xmlescape::Escaped> && EscapesText<const char*>);
    static_assert(!EscapesAttribute<xmlescape::Escaped> && EscapesAttribute<const char*>);
    static_assert(!EscapesElement<xmlescape::Escaped> && EscapesElement<const char*>);
}

TEST_F(XMLWriterTest, GenerateTagID) {
    char** id = nullptr;
    ASSERT_EQ(writer.GenerateTagID(1, xmltable::RMLAttributeValueNames, 12, &id, 0), 0);
    EXPECT_EQ(testkit::handle_text(id), "Id12");
    // The two numbers are written one after the other, 1 then 7, and are not added; a second
    // number of 0 adds nothing. The handle from the first call is used again and its old text
    // replaced, so one disposal is enough.
    ASSERT_EQ(writer.GenerateTagID(1, xmltable::RMLAttributeValueNames, 1, &id, 7), 0);
    EXPECT_EQ(testkit::handle_text(id), "Id17");
    wrapper.DisposeHandle(&id);
}

}  // namespace
