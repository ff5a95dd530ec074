/*
 * Checks the style, path and value-list strings that CCSSWriter adds to the text of its inner XML
 * writer. Each test starts inside an open "<v:shape" tag, adds an attribute and compares
 * everything after that head. The fixture also counts live host blocks before and after, so a
 * leaked handle or value fails the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ooxml/CSSWriter.h"
#include "testkit/testkit.h"

namespace {

constexpr XMLKeywordTable kVml = xmltable::VMLAttributeValueNames;

class CSSWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testkit::host::reset();
        // Counted before the writer makes its handle, so the count must be the same again after
        // Dispose.
        m_live = testkit::live_blocks();
        css.Initialize(wrapper);
        ASSERT_EQ(css.writer.AddTag(5, xmlprefix::v, xmltable::VMLTagNames, xmltag::Start, false), 0);
    }
    void TearDown() override {
        // Clears a host failure set by the test, so that Dispose itself can work.
        testkit::host::reset();
        css.writer.Dispose();
        EXPECT_EQ(testkit::live_blocks(), m_live);
    }
    // Text after "<v:shape".
    std::string Text() const {
        std::string all(*css.writer.GetTextHandle(), static_cast<size_t>(css.writer.Length()));
        return all.substr(std::string("<v:shape").size());
    }

    CWrapper wrapper{testkit::host::callback};
    CCSSWriter css;
    long m_live = 0;
};

TEST_F(CSSWriterTest, StyleAttribute) {
    ASSERT_EQ(css.AddAttribute(11, kVml, 0, xmlplace::NameOnly), 0);
    ASSERT_EQ(css.AddCSSProperty(0, int64_t{1}, kVml, 1, 0, CCSSWriter::kNone), 0);  // position:absolute
    // Unit 0 adds "pt", while kNone adds nothing.
    ASSERT_EQ(css.AddCSSProperty(2, int64_t{10}, kVml, 0, 0, 0), 0);
    ASSERT_EQ(css.AddCSSProperty(3, 20.5, kVml, 0, 0), 0);
    // The 1 before the unit marks the last property, which ends with the closing quote and not a
    // semicolon.
    ASSERT_EQ(css.AddCSSProperty(81, int64_t{1}, kVml, 0, 1, CCSSWriter::kNone), 0);
    EXPECT_EQ(Text(), " style=\"position:absolute;margin-left:10pt;margin-top:20.5pt;z-index:1\"");
}

TEST_F(CSSWriterTest, PropertyWithBlockValues) {
    char* keyword = nullptr;
    // Two digits and their NUL, the form in which a keyword index is passed as a block.
    ASSERT_EQ(wrapper.NewPointer(&keyword, 3), 0);
    std::memcpy(keyword, "90", 3);  // "on"
    ASSERT_EQ(css.AddAttribute(89, kVml, xmlprefix::o, xmlplace::Before), 0);
    ASSERT_EQ(css.AddCSSProperty(89, keyword, kVml, 1, 0, CCSSWriter::kNone), 0);
    // A null value still writes the property name and its colon.
    ASSERT_EQ(css.AddCSSProperty(94, static_cast<char*>(nullptr), kVml, 0, 1, CCSSWriter::kNone), 0);
    EXPECT_EQ(Text(), " o:shadow=\"shadow:on;color:\"");
    wrapper.DisposePointer(keyword);
}

TEST_F(CSSWriterTest, PathStrings) {
    ASSERT_EQ(css.AddAttribute(39, kVml, 0, xmlplace::NameOnly), 0);
    // The second argument counts the coordinates that follow: two for a move or line, six for a
    // curve and none for close or end. kEnd also writes the closing quote.
    ASSERT_EQ(css.BuildPath(CCSSWriter::kMoveTo, 2, 0, 0), 0);
    ASSERT_EQ(css.BuildPath(CCSSWriter::kLineTo, 2, 100, 0), 0);
    ASSERT_EQ(css.BuildPath(CCSSWriter::kCurveTo, 6, 1, 2, 3, 4, -5, 6), 0);
    ASSERT_EQ(css.BuildPath(CCSSWriter::kClose, 0), 0);
    ASSERT_EQ(css.BuildPath(CCSSWriter::kEnd, 0), 0);
    EXPECT_EQ(Text(), " path=\"m0,0l100,0c1,2,3,4,-5,6xe\"");
    EXPECT_EQ(css.BuildPath(CCSSWriter::kMoveTo, 3, 1, 2), -1);  // count does not match
}

TEST_F(CSSWriterTest, ValueLists) {
    const struct {
        long separator, unit;
        std::string expected;
    } cases[] = {
        {0, CCSSWriter::kNone, "21600,21600\""},
        {CCSSWriter::kNone, CCSSWriter::kNone, "2160021600\""},
        {0, 0, "21600pt,21600pt\""},
    };
    for (const auto& c : cases) {
        // Also removes the opening "<v:shape", so the whole text can be compared.
        css.writer.Reinitialize();
        // Separator 0 puts a comma between the values and kNone joins them. The quote follows the
        // last value.
        ASSERT_EQ(css.AddCSSValue(c.separator, c.unit, 2, 21600, 21600), 0);
        EXPECT_EQ(std::string(*css.writer.GetTextHandle(), static_cast<size_t>(css.writer.Length())),
                  c.expected);
    }
    css.writer.Reinitialize();
    ASSERT_EQ(css.AddCSSValue(0L, 0L, 0L), 0);  // count 0: nothing, not even the quote
    EXPECT_EQ(css.writer.Length(), 0);
    ASSERT_EQ(css.AddCSSValue(12.5, 0, 0), 0);
    // Here kNone as separator ends the list with the quote, and 12.0 is written without a
    // fraction.
    ASSERT_EQ(css.AddCSSValue(12.0, CCSSWriter::kNone, CCSSWriter::kNone), 0);
    EXPECT_EQ(std::string(*css.writer.GetTextHandle(), static_cast<size_t>(css.writer.Length())),
              "12.5pt,12\"");
}

TEST_F(CSSWriterTest, WriteAttributeFreesItsValue) {
    AttributeValue entry;
    // 0xFF is written in decimal, as 255. The block made here is freed by WriteAttribute, which
    // the count in TearDown confirms.
    ASSERT_EQ(css.writer.InitializeAttributeInfo(&entry, 61, int64_t{0xFF}, kVml, 0, 0, 0), 0);
    ASSERT_EQ(css.WriteAttribute(entry), 0);
    EXPECT_EQ(Text(), " strokecolor=\"255\"");
}

TEST_F(CSSWriterTest, HostFailureIsReturned) {
    // Leave less than the 300 bytes the writer keeps free, so the next piece grows.
    ASSERT_EQ(css.writer.AppendString(std::string(250, 'x').c_str()), 0);
    testkit::host::fail_after(0);
    EXPECT_EQ(css.AddCSSValue(0, 0, 1, 5), tv_err::kBadBlock);
    EXPECT_EQ(css.BuildPath(CCSSWriter::kMoveTo, 2, 0, 0), tv_err::kBadBlock);
}

}  // namespace
