// The body's element writers write each tag from forms made once; what they
// write must be what the XML writer assembles from the keyword tables, for
// every entry, and an index the tables do not hold must fail as it did.
#include <gtest/gtest.h>

#include <string>

#include "WordMarkup.h"
#include "ooxml/KeywordTables.h"
#include "ooxml/XMLWriter.h"
#include "testkit/testkit.h"

namespace {

// Drives two writers through the same steps: one by the wml functions under test, the other by
// separate calls to the XML writer. The tests compare each step's return code and then the text
// gathered so far.
class WordMarkupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testkit::host::reset();
        made.Initialize(wrapper);
        assembled.Initialize(wrapper);
    }
    void TearDown() override {
        made.Dispose();
        assembled.Dispose();
        testkit::host::reset();
    }
    static std::string Text(const CXMLWriter& w) {
        // A writer without a text handle counts as empty. The size is taken from Length(), not
        // from a terminator.
        if (!w.GetTextHandle()) return {};
        return std::string(*w.GetTextHandle(), static_cast<size_t>(w.Length()));
    }
    static long Count(XMLKeywordTable table) {
        long count = 0;
        // Called only for the count it stores; the table itself is not used.
        ooxml_keywords::Table(table, &count);
        return count;
    }

    CWrapper wrapper{testkit::host::callback};
    CXMLWriter made;
    CXMLWriter assembled;
};

constexpr XMLKeywordTable kTags = xmltable::WPMLTagNames;
constexpr XMLKeywordTable kAttrs = xmltable::WPMLAttributeValueNames;

TEST_F(WordMarkupTest, EveryTagAsTheWriterAssemblesIt) {
    const long count = Count(kTags);
    // Keeps the loop from passing on an empty or nearly empty table.
    ASSERT_GT(count, 100);
    // One index past each end: no keyword, the same error and the same head.
    for (long k = -1; k <= count; ++k) {
        const auto tag = static_cast<int16_t>(k);
        SCOPED_TRACE(k);
        // Both writers must take the same steps in the same order, since their texts are compared
        // as a whole. For an index outside the table the two error codes must agree as well.
        EXPECT_EQ(wml::Open(made, tag), assembled.AddTag(tag, xmlprefix::w, kTags, xmltag::Start, true));
        EXPECT_EQ(wml::Empty(made, tag), assembled.AddTag(tag, xmlprefix::w, kTags, xmltag::Empty, true));
        EXPECT_EQ(wml::Close(made, tag), assembled.AddTag(tag, xmlprefix::w, kTags, xmltag::End, true));
        // An element's head is ended by CloseTag after its attributes.
        EXPECT_EQ(wml::Element(made, tag, {wml::Attr::Num(wattr::val, -12)}), [&] {
            // Later calls are skipped after an error, so the first failure is the code compared.
            long err = assembled.AddTag(tag, xmlprefix::w, kTags, xmltag::Empty, false);
            if (err == 0)
                err = assembled.AddAttributeValue(wattr::val, -12, kAttrs, xmlprefix::w, xmlplace::Before, 0);
            return err != 0 ? err : assembled.CloseTag();
        }());
        // With false as the last argument the element stays open: the match is a start tag, not an
        // empty one.
        EXPECT_EQ(wml::Element(made, tag, {}, false), [&] {
            long err = assembled.AddTag(tag, xmlprefix::w, kTags, xmltag::Start, false);
            return err != 0 ? err : assembled.CloseTag();
        }());
        // The texts are not cleared between entries. Stopping at the first difference keeps every
        // later entry from failing for the same reason.
        ASSERT_EQ(Text(made), Text(assembled));
    }
    // The loop shows only that both writers agree; this fixes the code itself for the first index
    // past the end.
    EXPECT_EQ(wml::Open(made, static_cast<int16_t>(count)), -1);
}

TEST_F(WordMarkupTest, EveryAttributeAsTheWriterAssemblesIt) {
    const long count = Count(kAttrs);
    ASSERT_GT(count, 100);
    for (long k = -1; k <= count; ++k) {
        const auto name = static_cast<int16_t>(k);
        SCOPED_TRACE(k);
        // Numbers of every width, every keyword as a value, and one beyond.
        for (const int64_t number : {int64_t{0}, int64_t{7}, int64_t{-2147483647}, INT64_MIN}) {
            // The attribute's name varies here under a fixed element. The expected side passes 0
            // as its last argument for a number, where the keyword cases below pass 1.
            long mine = wml::Element(made, wtag::tab, {wml::Attr::Num(name, number)});
            long err = assembled.AddTag(wtag::tab, xmlprefix::w, kTags, xmltag::Empty, false);
            if (err == 0)
                err = assembled.AddAttributeValue(name, number, kAttrs, xmlprefix::w, xmlplace::Before, 0);
            if (err == 0) err = assembled.CloseTag();
            EXPECT_EQ(mine, err);
        }
        for (const int16_t keyword :
             {int16_t{0}, static_cast<int16_t>(k), static_cast<int16_t>(count), int16_t{-1}}) {
            // Here the name is fixed to wattr::val and the keyword varies. Taking k as the value
            // covers the whole table over the outer loop, while count and -1 lie just outside it.
            long mine = wml::KeyVal(made, wtag::jc, keyword);
            long err = assembled.AddTag(wtag::jc, xmlprefix::w, kTags, xmltag::Empty, false);
            if (err == 0)
                err = assembled.AddAttributeValue(wattr::val, static_cast<int64_t>(keyword), kAttrs,
                                                  xmlprefix::w, xmlplace::Before, 1);
            if (err == 0) err = assembled.CloseTag();
            EXPECT_EQ(mine, err);
            // The reverse case: a fixed keyword, center, under each attribute name, including the
            // two indices outside the table.
            mine = wml::Element(made, wtag::jc, {wml::Attr::Key(name, wattr::center)});
            err = assembled.AddTag(wtag::jc, xmlprefix::w, kTags, xmltag::Empty, false);
            if (err == 0)
                err = assembled.AddAttributeValue(name, static_cast<int64_t>(wattr::center), kAttrs,
                                                  xmlprefix::w, xmlplace::Before, 1);
            if (err == 0) err = assembled.CloseTag();
            EXPECT_EQ(mine, err);
        }
        // Also compares whatever an attribute that failed left behind in each text.
        ASSERT_EQ(Text(made), Text(assembled));
    }
}

TEST_F(WordMarkupTest, TextStartKeepsSpaces) {
    // Checked against literal text, as the loops above never call OpenText. The closing tag is
    // then appended to the same buffer.
    ASSERT_EQ(wml::OpenText(made), 0);
    EXPECT_EQ(Text(made), "<w:t xml:space=\"preserve\">");
    ASSERT_EQ(wml::Close(made, wtag::t), 0);
    EXPECT_EQ(Text(made), "<w:t xml:space=\"preserve\"></w:t>");
}

}  // namespace
