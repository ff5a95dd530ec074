/*
 * Checks the XML escaping functions on tables of input and expected output. Escape treats its
 * input as raw text, Sanitize keeps references that are already valid, EscapeUtf16 reads UTF-16
 * units, and CharacterReference writes one numeric reference. The first two are run as element
 * text and as attribute value, because the rules for quotes, tabs and line feeds differ.
 */
#include <gtest/gtest.h>

#include <string>

#include "ooxml/XMLEscape.h"

namespace {

using xmlescape::Context;

struct EscapeCase {
    std::string input;
    std::string text;       // escaped as element content
    std::string attribute;  // escaped as an attribute value
};

TEST(XMLEscape, TextAndAttributeRules) {
    // An XML parser turns a raw tab or line feed in an attribute into a space, so those become
    // references there but stay as they are in text. The split literals keep a following "b" from
    // being read as another hex digit of the escape. Ill-formed input costs one U+FFFD per byte:
    // C0 AF gives two, ED A0 80 three.
    const EscapeCase cases[] = {
        {"plain", "plain", "plain"},
        {"", "", ""},
        {"A & B <1>", "A &amp; B &lt;1&gt;", "A &amp; B &lt;1&gt;"},
        {"say \"hi\" it's", "say \"hi\" it's", "say &quot;hi&quot; it's"},
        {"a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d"},
        {std::string("x\0y\x01\x08\x0B\x0C\x1Fz", 9), "xyz", "xyz"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Non-characters are dropped; ill-formed bytes become U+FFFD.
        {"a\xEF\xBF\xBE\xEF\xBF\xBF"
         "b",
         "ab", "ab"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC3", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},                              // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\x7F", "\x7F", "\x7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xmlescape::Escape(c.input, Context::Text), c.text) << c.input;
        EXPECT_EQ(xmlescape::Escape(c.input, Context::Attribute), c.attribute) << c.input;
        // The quick test must agree with the full one: true exactly when escaping would change the
        // input.
        EXPECT_EQ(xmlescape::NeedsEscape(c.input.data(), c.input.size(), Context::Text), c.text != c.input)
            << c.input;
        EXPECT_EQ(xmlescape::NeedsEscape(c.input.data(), c.input.size(), Context::Attribute),
                  c.attribute != c.input)
            << c.input;
    }
}

// Already escaped text passes unchanged; what would break the part is
// escaped or dropped.
TEST(XMLEscape, SanitizeKeepsReferences) {
    // XML itself defines only five named entities, so &nbsp; loses its meaning as a reference and
    // its ampersand is escaped. A hex reference needs a lower-case x. 1114112 is 0x110000, one
    // past the last code point, and is dropped, while the eleven-digit number is escaped as plain
    // text.
    const EscapeCase cases[] = {
        {"A &amp; B &lt;1&gt; &quot;&apos;", "A &amp; B &lt;1&gt; &quot;&apos;",
         "A &amp; B &lt;1&gt; &quot;&apos;"},
        {"&#9786; &#x263A; &#X1;", "&#9786; &#x263A; &amp;#X1;", "&#9786; &#x263A; &amp;#X1;"},
        {"bare & and <tag> \"q\"", "bare &amp; and &lt;tag&gt; \"q\"",
         "bare &amp; and &lt;tag&gt; &quot;q&quot;"},
        {"&nbsp; &amp &#; &#x; &#12a;", "&amp;nbsp; &amp;amp &amp;#; &amp;#x; &amp;#12a;",
         "&amp;nbsp; &amp;amp &amp;#; &amp;#x; &amp;#12a;"},
        {"x&#1;y&#xFFFE;z&#1114112;", "xyz", "xyz"},  // references XML cannot carry are dropped
        {"&#99999999999;", "&amp;#99999999999;", "&amp;#99999999999;"},
        {"tail &", "tail &amp;", "tail &amp;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xmlescape::Sanitize(c.input, Context::Text), c.text) << c.input;
        EXPECT_EQ(xmlescape::Sanitize(c.input, Context::Attribute), c.attribute) << c.input;
        EXPECT_EQ(xmlescape::NeedsSanitize(c.input.data(), c.input.size(), Context::Text), c.text != c.input)
            << c.input;
    }
}

TEST(XMLEscape, Utf16) {
    const struct {
        std::u16string input;
        std::string text;
    } cases[] = {
        {u"a<b", "a&lt;b"},
        {u"caf\u00E9 \u20AC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},                     // surrogate pair joined
        {std::u16string(1, u'\xD83D') + u"x", "\xEF\xBF\xBDx"},  // lone high surrogate
        {std::u16string(1, u'\xDE00'), "\xEF\xBF\xBD"},          // lone low surrogate
        {std::u16string(u"a\0b\x0001\xFFFF", 5), "ab"},          // forbidden characters dropped
    };
    for (const auto& c : cases) {
        // The length counts 16-bit units, not characters: the emoji row passes 2.
        EXPECT_EQ(xmlescape::EscapeUtf16(reinterpret_cast<const uint16_t*>(c.input.data()), c.input.size(),
                                         Context::Text),
                  c.text);
    }
}

TEST(XMLEscape, CharacterReferences) {
    // The longest reference, "&#1114111;", takes 10 bytes. The text is read by the returned
    // length, so no NUL is relied on.
    char out[12];
    EXPECT_EQ(std::string(out, xmlescape::CharacterReference(0x263A, out)), "&#9786;");
    EXPECT_EQ(std::string(out, xmlescape::CharacterReference(0x10FFFF, out)), "&#1114111;");
    // Zero is returned for what XML 1.0 cannot carry: control characters, a surrogate, the two
    // non-characters and a value beyond Unicode.
    for (uint32_t forbidden : {0x0u, 0x1u, 0x1Fu, 0xD800u, 0xFFFEu, 0xFFFFu, 0x110000u}) {
        EXPECT_EQ(xmlescape::CharacterReference(forbidden, out), 0u) << forbidden;
    }
}

}  // namespace
