// The body writer: runs and their text, run and paragraph properties, the
// page-mode loop with its breaks, placeholders and annotations.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "docx/WordSection.h"
#include "docx/WordText.h"
#include "frame/text_records.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CHeaderFooter.h"
#include "officemodel/CImages.h"
#include "officemodel/CPage.h"
#include "officemodel/CTextConversions.h"
#include "testkit/testkit.h"
#include "text_fixture.h"
#include "word_fixture.h"

namespace docx_text_test {
namespace {

// Checks the XML that the body writer makes of small documents built in memory, by comparing
// strings in the written text and in the package's parts. Plain-mode tests hand a CText alone to
// the writer, with no files, no section and page index -1. Page-mode tests go through Body, which
// writes each page into one XML text while a single section object, shared by the pages, carries
// section counts, notes, comments and headers from page to page. The order there is fixed: pages
// first, then the section's files are closed, then the package, and after that its parts are read
// back. Later tests make relationships or allocations fail, and look at the error, the open forks
// and the live blocks.
constexpr char kRun[] = "<w:r><w:rPr></w:rPr>";

// Plain-mode writing of the text's body into `xml`; whether it went well.
bool WriteBody(CText& text, Document& d, std::string& xml) {
    // Returns true when ProcessBodyContents gives 0, its value for success. The text is copied out
    // in either case, so a caller must look at the result before it trusts `xml`.
    Writer w;
    CWordText body;
    // The null and zero arguments stand where Body::Page passes the package's files, the section,
    // the forks, the counter and the common state. The last one, -1, stands where Body::Page
    // passes a page index. With no section and no package, what is compared is the paragraphs and
    // runs alone.
    body.Initilize(nullptr, &text, &w.xml, &d.doc, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, -1);
    const bool written = body.ProcessBodyContents() == 0;
    xml = w.Text();
    return written;
}

// Plain-mode writing of one paragraph made of the runs.
std::string WritePlain(Document& d, const std::vector<TextRun>& runs) {
    // The text is filled by BuildText and released by hand with DisposeText. That can come before
    // the return because `xml` is a string of its own. A failed write is recorded by EXPECT_TRUE,
    // yet the partial text still goes back to the caller.
    CText text;
    BuildText(text, runs);
    std::string xml;
    EXPECT_TRUE(WriteBody(text, d, xml));
    text.DisposeText();
    return xml;
}

// The first paragraph's w:pPr block.
std::string PPrBlock(const std::string& xml) {
    const auto a = xml.find("<w:pPr>");
    if (a == std::string::npos) return "(none)";
    // Adding 8, the length of the closing tag, keeps that tag in the result, so expected values
    // are whole blocks. The block must be closed in `xml` for the sum to hold.
    return xml.substr(a, xml.find("</w:pPr>", a) + 8 - a);
}

// The text of the first w:t, or "(none)".
std::string FirstText(const std::string& xml) {
    // The opening tag is matched with its xml:space attribute, so a bare w:t, such as the one that
    // carries a word joiner, is passed over.
    const std::string open = "<w:t xml:space=\"preserve\">";
    auto a = xml.find(open);
    if (a == std::string::npos) return "(none)";
    a += open.size();
    return xml.substr(a, xml.find("</w:t>", a) - a);
}

// One run and the text expected of it. The font id picks the script the bytes are read in: with 0
// the byte 8E gives an e acute, with 0x4000 the bytes 82 A0 give one Japanese letter. The font
// index picks an entry of the document's font list; index 1 with id 8 is the symbol font here.
struct TextCase {
    const char* name;
    std::string bytes;
    short fontId;
    short fontIndex;
    std::string expected;
};

// Expected text shows three rules at once: markup characters become decimal references, script
// bytes become UTF-8, and control bytes are dropped or turned into a blank. In the symbol font a
// byte is moved up by 0xF000, so a blank, 0x20, gives 61440 + 32 = 61472 and "a", 0x61, gives
// 61537, while a tab stays 9. A lead byte with nothing after it becomes U+FFFD.
TEST(WordTextRuns, TextOfARunIsEscapedConvertedAndCleaned) {
    // Some literals are cut in two after a hex escape. Such an escape takes every hex digit that
    // follows, so "\x01c" in one piece would be read as a single escape 0x1C and not as a control
    // byte before a "c".
    const TextCase cases[] = {
        {"paragraph end", "abc\r", 0, 0, "abc"},
        {"blank before the end", "abc \r", 0, 0, "abc"},
        {"end only", "\r", 0, 0, "(none)"},
        {"markup characters", "x<y & z>", 0, 0, "x&#60;y &#38; z&#62;"},
        {"tab kept, control byte a blank",
         std::string("a\tb\x01"
                     "c"),
         0, 0, "a\tb c"},
        {"breaks removed",
         std::string("a\x06"
                     "b\x11"
                     "c"),
         0, 0, "abc"},
        {"script text", "caf\x8E", 0, 0, "caf\xC3\xA9"},
        {"symbol font", " \t", 8, 1, "&#61472;&#9;"},
        {"two-byte script, lone lead byte last", "\x82\xA0<\x82", 0x4000, 0, "\xE3\x81\x82&#60;\xEF\xBF\xBD"},
        // Plain ASCII is written from the model's bytes; what borders on it
        // still goes through the conversion.
        {"plain ASCII as it is", "Plain text, 1-2 (3)!", 0, 0, "Plain text, 1-2 (3)!"},
        {"single underscores and DEL kept", "a_b\x7F", 0, 0, "a_b\x7F"},
        {"ASCII in a two-byte script", "ab", 0x4000, 0, "ab"},
        {"ASCII letter in the symbol font", "a", 8, 1, "&#61537;"},
    };
    // One document serves all the cases, since it supplies the fonts and the conversions; each
    // case has a text of its own inside WritePlain.
    Document d;
    for (const TextCase& c : cases) {
        // The namespace is spelled out at calls of Plain all through these tests; the function
        // takes the run's bytes and returns a run whose style can then be changed field by field.
        TextRun run = docx_text_test::Plain(c.bytes);
        run.style.m_fontId = c.fontId;
        run.style.m_fontIndex = c.fontIndex;
        EXPECT_EQ(FirstText(WritePlain(d, {run})), c.expected) << c.name;
    }
}

// Each pair of underscores holds the place of one UTF-16 unit. In "a____b__" the pairs start at 1,
// 3 and 6. The first two units, D83D and DE00, are halves of U+1F600 and must come out as one
// four-byte UTF-8 character, not as two characters of three bytes each.
TEST(WordTextRuns, ReplacementsOfTwoUnitsBecomeOneCharacter) {
    Document d;
    CText text;
    BuildText(text, {docx_text_test::Plain("a____b__\r")});
    // A surrogate pair kept in two replacements, then a replaced "<".
    const uint8_t units[][2] = {{0xD8, 0x3D}, {0xDE, 0x00}, {0x00, 0x3C}};
    // Offsets of the pairs in the run's bytes: "a" is at 0, the pairs at 1 and 3 fill four bytes,
    // "b" is at 5, and the last pair starts at 6.
    const long positions[] = {1, 3, 6};
    for (int k = 0; k < 3; ++k) {
        // Starting from zeroes leaves no field undefined beyond the position and the unit set
        // below. The unit's high byte goes first.
        UnicodeEntry e{};
        e.m_position = positions[k];
        e.m_unit[0] = units[k][0];
        e.m_unit[1] = units[k][1];
        ASSERT_EQ(text.AddUnicodeSymbol(&e), 0);
    }
    Writer w;
    CWordText body;
    body.Initilize(nullptr, &text, &w.xml, &d.doc, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, -1);
    ASSERT_EQ(body.ProcessBodyContents(), 0);
    // The last unit, 003C, comes from a replacement and not from the run's bytes, yet it is
    // escaped like a typed "<". A replaced character must not be able to break the markup.
    EXPECT_EQ(FirstText(w.Text()),
              "a\xF0\x9F\x98\x80"
              "b&#60;");
    text.DisposeText();
}

TEST(WordTextRuns, UTF16TextToEscapedUTF8) {
    Document d;
    const std::string utf16 = Utf16(u"a<b & Zo\u00EB>");
    char** out = nullptr;
    // The handle starts with no bytes, so the conversion has to give it room for the result, which
    // is longer than the number of characters because of the escapes.
    ASSERT_EQ(d.doc.m_wrapper.NewHandle(&out, 0), 0);
    // The length starts at a value no conversion returns, so a call that left it unset could not
    // pass by chance.
    long length = -1;
    // The source length is in bytes, not in units: the ten characters of the literal are twenty
    // bytes.
    ASSERT_EQ(ConvertToUTF8String(d.doc.m_conversions, d.doc.m_wrapper, const_cast<char*>(utf16.data()),
                                  static_cast<long>(utf16.size()), out, length, 0),
              0);
    // The string is built with the returned length, so nothing here depends on a zero byte after
    // the text. The e with two dots, U+00EB, comes out as C3 AB.
    EXPECT_EQ(std::string(*out, static_cast<size_t>(length)), "a&#60;b &#38; Zo\xC3\xAB&#62;");
    d.doc.m_wrapper.DisposeHandle(&out);
}

// A change to the run's style and the block it must lead to. The lambdas capture nothing, which is
// what lets them stand as plain function pointers.
struct PropertyCase {
    const char* name;
    void (*set)(CStyle&);
    std::string expected;  // the w:rPr block
};

// Most cases set font index 9, which names no font in the list, so that w:rFonts stays out of the
// expected text. Ten points and black are the defaults and are not written. Elements must follow
// the order the schema gives for w:rPr, which is why several cases combine properties that stand
// next to each other there.
TEST(WordTextRuns, RunPropertiesInSchemaOrder) {
    const PropertyCase cases[] = {
        {"ten points, black, no font found", [](CStyle& s) { s.m_fontIndex = 9; }, "<w:rPr></w:rPr>"},
        {"size and font", [](CStyle& s) { s.m_fontSize = 10.5f; },
         "<w:rPr><w:rFonts w:ascii=\"Times\" w:cs=\"Times\" w:hAnsi=\"Times\"/><w:sz w:val=\"21\"/>"
         "<w:szCs w:val=\"21\"/></w:rPr>"},
        {"size truncated",
         [](CStyle& s) {
             // Sizes are written in half points and cut, not rounded: 7.3 x 2 = 14.6 gives 14.
             s.m_fontSize = 7.3f;
             s.m_fontIndex = 9;
         },
         "<w:rPr><w:sz w:val=\"14\"/><w:szCs w:val=\"14\"/></w:rPr>"},
        {"font name escaped, east Asian",
         [](CStyle& s) {
             s.m_fontIndex = 1;
             // A font id in the two-byte range adds the w:eastAsia name and the hint. The font's
             // name goes into attributes, so its "&" is escaped there.
             s.m_fontId = 0x4000;
         },
         "<w:rPr><w:rFonts w:ascii=\"Sym&amp;bol\" w:cs=\"Sym&amp;bol\" w:eastAsia=\"Sym&amp;bol\" "
         "w:hint=\"eastAsia\"/></w:rPr>"},
        {"faces",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             // The bits include pairs that exclude each other. With 0x8 and 0x100 both set the
             // underline is single, not double, and with 0x200 and 0x400 both set the run is
             // lowered, not raised. The size follows from the lowering: 10 / 0.58 = 17.24 points,
             // 34.48 half points, cut to 34.
             s.m_faceStyle = 0x2 | 0x4 | 0x8 | 0x100 | 0x10 | 0x20 | 0x200 | 0x400 | 0x800 | 0x4000 | 0x8000;
         },
         // A lowered run shown at 10 points states the size readers shrink to it.
         "<w:rPr><w:b/><w:bCs/><w:i/><w:iCs/><w:caps/><w:smallCaps/><w:strike/><w:outline/><w:shadow/>"
         "<w:sz w:val=\"34\"/><w:szCs w:val=\"34\"/><w:u w:val=\"single\"/><w:vertAlign w:val=\"subscript\"/>"
         "</w:rPr>"},
        {"colour, spacing, scale",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             s.m_rgbForeground = 0x0000FF;
             // Spacing is written in twentieths of a point: -0.5 x 20 = -10.
             s.m_charSpacing = -0.5f;
             // The scale is held in hundredths of a percent, so 8000 is written as 80.
             s.m_hScaling = 8000;
         },
         "<w:rPr><w:color w:val=\"0000FF\"/><w:spacing w:val=\"-10\"/><w:w w:val=\"80\"/></w:rPr>"},
        {"kerned, between scale and size",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             s.m_hScaling = 9000;
             s.m_fontSize = 11;
             // Kerning is written as the smallest size it applies to, in half points, so the 2
             // expected here stands for one point.
             s.m_extStyle = c_style::kExtKerned;
         },
         "<w:rPr><w:w w:val=\"90\"/><w:kern w:val=\"2\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr>"},
        {"a dotted underline",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             s.m_faceStyle = 0x8;
             // The kind of line sits in shifted bits of the extended style, while the underline
             // itself is the face bit 0x8. Both are needed for a dotted line.
             s.m_extStyle = c_style::kUnderlineDotted << c_style::kExtUnderlineShift;
         },
         "<w:rPr><w:u w:val=\"dotted\"/></w:rPr>"},
        {"a wavy underline, kerned",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             s.m_faceStyle = 0x8;
             // Kerning and the kind of line share one field. The shift binds tighter than the
             // "or", so the kind alone is moved into place.
             s.m_extStyle = c_style::kExtKerned | c_style::kUnderlineWavy << c_style::kExtUnderlineShift;
         },
         "<w:rPr><w:kern w:val=\"2\"/><w:u w:val=\"wave\"/></w:rPr>"},
        // The line's kind goes only with an underline; an unknown kind is solid.
        {"a dash kind without an underline",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             s.m_extStyle = c_style::kUnderlineDashed << c_style::kExtUnderlineShift;
         },
         "<w:rPr></w:rPr>"},
        {"an unknown kind of underline",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             s.m_faceStyle = 0x8;
             // A kind of 0xF has no keyword of its own; the run is still underlined, so a plain
             // single line is written and the underline is not lost.
             s.m_extStyle = 0xF << c_style::kExtUnderlineShift;
         },
         "<w:rPr><w:u w:val=\"single\"/></w:rPr>"},
        {"nothing for tiny spacing and scale below 1",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             // Both values fall to 0 when cut: 0.04 x 20 = 0.8 and 50 / 100 = 0.5. A zero is left
             // out altogether; a scale of 0 in the file would not be a harmless default.
             s.m_charSpacing = 0.04f;
             s.m_hScaling = 50;
         },
         "<w:rPr></w:rPr>"},
        {"a size that is not finite is not written",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             // Not a number cannot be turned into an integer with a defined result, so the size
             // has to be left out before any conversion.
             s.m_fontSize = std::numeric_limits<float>::quiet_NaN();
         },
         "<w:rPr></w:rPr>"},
        {"red, double underline, superscript",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             s.m_rgbForeground = 0xFF0000;
             s.m_faceStyle = 0x100 | 0x200;
             // Raised text is treated like lowered text: 6 / 0.58 = 10.34 points, 20.69 half
             // points, cut to 20. The size is written even though the run's own 6 points would
             // give 12.
             s.m_fontSize = 6.0f;
         },
         // Shown at 6 points, stated at 10.34 (readers show a raised run at 0.58 of its size).
         "<w:rPr><w:color w:val=\"FF0000\"/><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/><w:u w:val=\"double\"/>"
         "<w:vertAlign w:val=\"superscript\"/></w:rPr>"},
        // White words on a black bar: the ground is black, not none.
        {"black ground under white words",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             s.m_rgbForeground = 0xFFFFFF;
             // BackgroundOf turns a colour into the form the style holds. Black is 0 as a colour,
             // so the plain number could not be told from a style without a ground.
             s.m_rgbBackground = StyleRecord::BackgroundOf(0x000000);
         },
         "<w:rPr><w:color w:val=\"FFFFFF\"/><w:shd w:val=\"clear\" w:color=\"auto\" "
         "w:fill=\"000000\"/></w:rPr>"},
        {"pale ground between underline and raising",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             s.m_faceStyle = 0x8 | 0x200;
             s.m_rgbBackground = StyleRecord::BackgroundOf(0xF2F2F2);
         },
         "<w:rPr><w:sz w:val=\"34\"/><w:szCs w:val=\"34\"/><w:u w:val=\"single\"/>"
         "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F2F2F2\"/><w:vertAlign "
         "w:val=\"superscript\"/></w:rPr>"},
        {"the reader's no ground is none",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             // A colour with this top byte comes from a reader that found no ground. It must lead
             // to the same empty block as a style whose ground was not set.
             s.m_rgbBackground = StyleRecord::BackgroundOf(0x80FFFFFF);
         },
         "<w:rPr></w:rPr>"},
        {"a white ground is the page's own",
         [](CStyle& s) {
             s.m_fontIndex = 9;
             s.m_rgbBackground = StyleRecord::BackgroundOf(0xFFFFFF);
         },
         "<w:rPr></w:rPr>"},
    };
    Document d;
    for (const PropertyCase& c : cases) {
        TextRun run = docx_text_test::Plain("x\r");
        c.set(run.style);
        const std::string xml = WritePlain(d, {run});
        // The 5 skips "<w:r>". The search does not stop at "<w:rPr>", so the properties of the
        // paragraph mark, which come earlier inside w:pPr, are passed over and the block compared
        // is the run's own.
        const auto a = xml.find("<w:r>") + 5;
        EXPECT_EQ(xml.substr(a, xml.find("</w:rPr>", a) + 8 - a), c.expected) << c.name;
    }
}

// As PropertyCase, for a paragraph. The setter is also given the document's wrapper, because
// borders live in a block that must be allocated through it.
struct ParagraphCase {
    const char* name;
    void (*set)(CParagraph&, CWrapper);
    std::string expected;  // the w:pPr block without the mark's w:rPr
};

// Lengths are held in points and written in twentieths of a point, cut toward zero. A value that
// falls to 0 leaves out its attribute, and an element left with no attributes is not written
// either, so a paragraph of defaults has an empty w:pPr.
TEST(WordTextParagraphs, PropertiesInSchemaOrder) {
    const ParagraphCase cases[] = {
        {"all defaults", [](CParagraph&, CWrapper) {}, "<w:pPr></w:pPr>"},
        {"spacing",
         [](CParagraph& p, CWrapper) {
             p.m_spaceBefore = 12;
             // 0.04 x 20 = 0.8 is cut to 0, so w:after is absent from the expected text, while the
             // 12 points before give 240. Spacing counted in lines is written in 240ths of a line:
             // 1.5 x 240 = 360, with the rule "auto".
             p.m_spaceAfter = 0.04f;
             p.m_lineSpacingInLines = 1.5f;
         },
         "<w:pPr><w:spacing w:before=\"240\" w:line=\"360\" w:lineRule=\"auto\"/></w:pPr>"},
        {"exact line",
         [](CParagraph& p, CWrapper) {
             // Mode 1 makes the spacing an exact height in points: 14 x 20 = 280.
             p.m_lineSpacingMode = 1;
             p.m_lineSpacing = 14;
         },
         "<w:pPr><w:spacing w:line=\"280\" w:lineRule=\"exact\"/></w:pPr>"},
        {"hanging",
         [](CParagraph& p, CWrapper) {
             p.m_leftMargin = 36;
             // The indent is measured from the same edge as the left margin, not from the margin
             // itself. The first line starts at 18 and the others at 36, so 18 - 36 = -18 is
             // written as a hanging 360.
             p.m_indent = 18;
             p.m_justification = 2;
         },
         "<w:pPr><w:ind w:hanging=\"360\" w:left=\"720\"/><w:jc w:val=\"center\"/></w:pPr>"},
        {"first line",
         [](CParagraph& p, CWrapper) {
             p.m_leftMargin = 36;
             // With the indent beyond the margin the sign turns: 54 - 36 = 18 points gives
             // w:firstLine 360. The pair of cases covers both signs of the same difference.
             p.m_indent = 54;
             p.m_justification = 5;
         },
         "<w:pPr><w:ind w:firstLine=\"360\" w:left=\"720\"/><w:jc w:val=\"both\"/></w:pPr>"},
        {"drop cap",
         [](CParagraph& p, CWrapper) {
             // A cap needs a count of lines and a count of characters. The frame it gives must
             // stand before w:spacing in the block, and the alignment on the baseline after it.
             p.m_dropCapLines = 3;
             p.m_dropCapChars = 1;
             p.m_spaceBefore = 1;
         },
         "<w:pPr><w:framePr w:dropCap=\"drop\" w:hAnchor=\"text\" w:vAnchor=\"text\" w:lines=\"3\" "
         "w:wrap=\"around\"/><w:spacing w:before=\"20\"/><w:textAlignment w:val=\"baseline\"/></w:pPr>"},
        {"borders by side, six-digit colours",
         [](CParagraph& p, CWrapper w) {
             // bottom first in the record; colours without a top byte
             const unsigned char entries[16] = {0x00, 0x00, 0x12, 0x00, 4, 0, 4, 2,
                                                0xFF, 0x00, 0x00, 0x00, 1, 0, 0, 1};
             // The block holds two entries of eight bytes. The writer cannot simply follow the
             // record, since the schema wants the top border before the bottom one.
             p.m_border = Block(w, std::string(reinterpret_cast<const char*>(entries), 16));
         },
         "<w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"0000FF\"/>"
         "<w:bottom w:val=\"single\" w:sz=\"16\" w:space=\"4\" w:color=\"120000\"/></w:pBdr></w:pPr>"},
        {"a hairline border is still drawn",
         [](CParagraph& p, CWrapper w) {
             const unsigned char entry[8] = {0x00, 0x00, 0x00, 0x00, 4, 0, 1, 0};
             // The width expected is 2: w:sz counts eighths of a point, so that is a quarter of a
             // point, and the line does not vanish.
             p.m_border = Block(w, std::string(reinterpret_cast<const char*>(entry), 8));
         },
         "<w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"2\" w:space=\"1\" w:color=\"000000\"/>"
         "</w:pBdr></w:pPr>"},
        {"tabs counted but none readable: no w:tabs",
         [](CParagraph& p, CWrapper) {
             p.m_numTabs = 3;
             // The count says three and the handle is null. The writer must look at the handle
             // before it reads entries, and must not leave an empty w:tabs behind.
             p.m_tabs = nullptr;
         },
         "<w:pPr></w:pPr>"},
        {"lengths that are not finite are 0, huge ones held in range",
         [](CParagraph& p, CWrapper) {
             p.m_spaceBefore = std::numeric_limits<float>::quiet_NaN();
             p.m_spaceAfter = std::numeric_limits<float>::infinity();
             // The margin and the indent are equal, so their difference is 0 and no w:firstLine or
             // w:hanging is expected. The margin alone is held at 2147483647, the largest 32-bit
             // value, since 1e30 x 20 fits no integer type.
             p.m_leftMargin = 1e30f;
             p.m_indent = 1e30f;
             p.m_rightMargin = -std::numeric_limits<float>::infinity();
         },
         "<w:pPr><w:ind w:left=\"2147483647\"/></w:pPr>"},
    };
    Document d;
    for (const ParagraphCase& c : cases) {
        CText text;
        BuildText(text, {docx_text_test::Plain("x\r")});
        // The change is made on the paragraph inside the built text, after BuildText and before
        // the writing. The order matters, as the paragraph does not exist earlier.
        c.set(*Paragraph(text, 0), d.doc.m_wrapper);
        text.m_styles.GetIndexStyle(0)->m_fontIndex = 9;  // an empty mark w:rPr
        std::string xml;
        ASSERT_TRUE(WriteBody(text, d, xml)) << c.name;
        std::string block = PPrBlock(xml);
        const auto mark = block.find("<w:rPr></w:rPr>");
        // 15 is the length of the empty block searched for. It can be removed by a fixed length
        // because font index 9 left the mark with no properties.
        if (mark != std::string::npos) block.erase(mark, 15);
        EXPECT_EQ(block, c.expected) << c.name;
        text.DisposeText();
    }
}

// A paragraph whose first letter is Hebrew or Arabic reads right to left:
// it is marked so, its indents and its flush side are counted from its
// start (the right), and its right-to-left runs are marked too. Digits
// and a list's bullet before the letter take no side; a paragraph set flush left stays left
// to right, as the page shows it.
TEST(WordTextParagraphs, RightToLeftParagraphsCountFromTheRight) {
    // The margins are the same in each case: 36 on the left, 18 on the right, the first line at
    // 45. Read left to right that gives 720, 360 and a first line of (45 - 36) x 20 = 180. Read
    // right to left, w:left holds the 18 points of the right side, w:right the 36 of the left, and
    // no first-line indent is written.
    const struct {
        const char* name;
        std::string bytes;  // "__" pairs stand for the Hebrew letters shin, lamed
        uint8_t justification;
        // Flush right is the start side of a right-to-left paragraph, so justification 3 needs no
        // w:jc there; in the left-to-right case the same value is written as "right".
        std::string expected;  // the w:pPr block without the mark's w:rPr
        // Whether the run is marked right to left. This is apart from the paragraph's direction:
        // the flush-left case has a left-to-right paragraph with a right-to-left run.
        bool rtlRun;
    } cases[] = {
        {"flush right", "____.\r", 3, "<w:pPr><w:bidi/><w:ind w:left=\"360\" w:right=\"720\"/></w:pPr>",
         true},
        {"justified", "____.\r", 4,
         "<w:pPr><w:bidi/><w:ind w:left=\"360\" w:right=\"720\"/><w:jc w:val=\"both\"/></w:pPr>", true},
        {"centred", "____.\r", 2,
         "<w:pPr><w:bidi/><w:ind w:left=\"360\" w:right=\"720\"/><w:jc w:val=\"center\"/></w:pPr>", true},
        {"a number first", "12 ____\r", 3, "<w:pPr><w:bidi/><w:ind w:left=\"360\" w:right=\"720\"/></w:pPr>",
         true},
        {"a list's bullet first", "\xA5 ____\r", 3,
         "<w:pPr><w:bidi/><w:ind w:left=\"360\" w:right=\"720\"/></w:pPr>", true},
        {"flush left", "____.\r", 1,
         "<w:pPr><w:ind w:firstLine=\"180\" w:left=\"720\" w:right=\"360\"/></w:pPr>", true},
        {"a Latin letter first", "ab __\r", 3,
         "<w:pPr><w:ind w:firstLine=\"180\" w:left=\"720\" w:right=\"360\"/><w:jc w:val=\"right\"/></w:pPr>",
         false},
    };
    Document d;
    for (const auto& c : cases) {
        CText text;
        BuildText(text, {docx_text_test::Plain(c.bytes)});
        const uint8_t letters[][2] = {{0x05, 0xE9}, {0x05, 0xDC}};
        int n = 0;
        // Finds the placeholders by their underscores, at most two of them. In "12 ____" they
        // start at 3 and 5; in "ab __" there is one, at 3. The bound is written as k + 1 < size so
        // that the look at the next byte stays inside the string.
        for (size_t k = 0; k + 1 < c.bytes.size() && n < 2; ++k)
            if (c.bytes[k] == '_' && c.bytes[k + 1] == '_') {
                UnicodeEntry e{};
                e.m_position = static_cast<int64_t>(k);
                e.m_unit[0] = letters[n][0];
                e.m_unit[1] = letters[n][1];
                ASSERT_EQ(text.AddUnicodeSymbol(&e), 0);
                ++n;
                // Together with the loop's own step this moves past both bytes of the pair.
                // Without it the second underscore could pair with the first of the next
                // placeholder.
                ++k;
            }
        CParagraph& p = *Paragraph(text, 0);
        p.m_leftMargin = 36;
        p.m_indent = 45;
        p.m_rightMargin = 18;
        p.m_justification = c.justification;
        std::string xml;
        ASSERT_TRUE(WriteBody(text, d, xml)) << c.name;
        std::string block = PPrBlock(xml);
        const auto mark = block.find("<w:rPr>");
        // The mark's properties are not empty here, because the run keeps its font, so the block
        // is cut from its opening to its closing tag and not by a fixed length.
        if (mark != std::string::npos) block.erase(mark, block.find("</w:rPr>") + 8 - mark);
        EXPECT_EQ(block, c.expected) << c.name;
        // The search for w:rtl begins after the paragraph's properties. The mark in there has
        // properties of its own and must not be taken for a run.
        const std::string runs = xml.substr(xml.find("</w:pPr>"));
        EXPECT_EQ(runs.find("<w:rtl/>") != std::string::npos, c.rtlRun) << c.name << ": " << runs;
        text.DisposeText();
    }
}

// Forty stops are given and the first 32 may be written. The stops are 10 points apart, so a stop
// is known in the output by its position: number k stands at (k + 1) x 200.
TEST(WordTextParagraphs, AtMostThirtyTwoTabStops) {
    Document d;
    CText text;
    BuildText(text, {docx_text_test::Plain("x\r")});
    CParagraph* p = Paragraph(text, 0);
    CWrapper w = d.doc.m_wrapper;
    char** tabs = nullptr;
    // The block is allocated by the test and handed to the paragraph below together with its
    // count; the two must agree, since the writer reads as many entries as the count says.
    ASSERT_EQ(w.NewHandle(&tabs, 40 * static_cast<long>(sizeof(TabInformation))), 0);
    for (int k = 0; k < 40; ++k) {
        auto* t = reinterpret_cast<TabInformation*>(*tabs) + k;
        t->m_position = 10.0f * static_cast<float>(k + 1);
        // Alignments run 6 to 10 and leaders 0 to 4, in step. The stop with k = 3 stands at 800
        // with alignment 9 and leader 3, written as decimal and heavy. The one with k = 4 stands
        // at 1000 with 10 and 4, which fall back to left and none.
        t->m_alignment = static_cast<uint16_t>(6 + k % 5);  // 10: no keyword of its own
        t->m_leader = static_cast<uint16_t>(k % 5);
    }
    p->m_tabs = reinterpret_cast<TabInformation**>(tabs);
    p->m_numTabs = 40;
    Writer out;
    CWordText body;
    body.Initilize(nullptr, &text, &out.xml, &d.doc, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, -1);
    ASSERT_EQ(body.ProcessBodyContents(), 0);
    const std::string xml = out.Text();
    size_t count = 0;
    // The blank at the end of the pattern keeps the enclosing w:tabs out of the count.
    for (size_t at = xml.find("<w:tab "); at != std::string::npos; at = xml.find("<w:tab ", at + 1)) ++count;
    EXPECT_EQ(count, 32u);
    EXPECT_NE(xml.find("<w:tab w:val=\"left\" w:leader=\"none\" w:pos=\"1000\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:tab w:val=\"decimal\" w:leader=\"heavy\" w:pos=\"800\"/>"), std::string::npos)
        << xml;
    text.DisposeText();
}

// Page-mode writing of a document's pages into one body.
struct Body {
    // The section is given addresses of the writer, the document and the package, and it keeps
    // working with them from page to page. The members it points to are declared before it, so
    // they exist when it is set up and outlive it when the body is destroyed.
    explicit Body(Document& d) : doc(d) {
        section.Initialize(&w.xml, &d.doc, &package.files, package.contentTypes.fork,
                           package.relationships.fork, &package.counter, &package.common);
    }
    // Writes one page with a new CWordText, while the section object stays the same. That is how
    // section counts, note numbers and the last headers carry over, and why pages must be written
    // in order. Returns the writer's error, 0 for none.
    long Page(long index) {
        CWordText text;
        CPage* page = doc.doc.m_pages.GetIndexPage(static_cast<unsigned>(index));
        text.Initilize(nullptr, &page->m_text, &w.xml, &doc.doc, &package.files, &section, 0,
                       package.contentTypes.fork, package.relationships.fork, &package.counter,
                       &package.common, index);
        // The page is prepared after the writer has been set up and before its contents are
        // written, in this order on each page.
        text.PreProcessPage();
        return text.ProcessBodyContents();
    }
    // Writes the whole document and then closes the section's files. The parts in the package can
    // be read only after the caller has also closed the package, as the tests do before Read.
    std::string All() {
        for (unsigned i = 0; i < doc.doc.m_totalPages; ++i) EXPECT_EQ(Page(i), 0);
        EXPECT_EQ(section.CloseFiles(), 0);
        return w.Text();
    }
    // Borrowed, not owned: the document must outlive the body. Tests therefore declare the
    // document first.
    Document& doc;
    Package package;
    Writer w;
    CWordSection section;
};

// The search goes on one character after each match, not after its end, so matches that overlap
// would be counted too. The tags counted here cannot overlap themselves.
size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Byte 6 is a page break. The first page has one in the middle of a paragraph, the third has one
// with no page after it, and the second has a paragraph made of its end only. One column of 468
// with 36 after it gives a w:cols with a space of 36 x 20 = 720 and no column list.
TEST(WordTextBody, PagesBreaksAndTheFinalSection) {
    Document d;
    d.AddPage(
        {docx_text_test::Plain(std::string("one\x06"
                                           "gone\r"))});
    d.AddPage({docx_text_test::Plain("two\r"), docx_text_test::Plain("\r")});
    d.AddPage(
        {docx_text_test::Plain(std::string("three\x06"
                                           "kept\r"))});
    d.AddSection(0, {{468, 36}});
    Body b(d);
    const std::string xml = b.All();
    // The first page has no rendered break; later pages open with one.
    EXPECT_EQ(Count(xml, "<w:lastRenderedPageBreak/>"), 2u) << xml;
    // Two bounds fix the place of the rendered break: before the word "two" and after the end of
    // the first page's paragraph, so it stands inside the paragraph that opens the second page.
    EXPECT_LT(xml.find("<w:r><w:lastRenderedPageBreak/></w:r><w:r>"), xml.find(">two<")) << xml;
    EXPECT_GT(xml.find("<w:r><w:lastRenderedPageBreak/></w:r><w:r>"), xml.find("</w:p>"));
    // A page break keeps the rest of its paragraph; on the last page there
    // is no break.
    EXPECT_EQ(Count(xml, "<w:br w:type=\"page\"/>"), 1u) << xml;
    EXPECT_LT(xml.find("<w:br w:type=\"page\"/>"), xml.find(">gone</w:t>"));
    // The words on either side of the dropped break are looked for as separate texts: the break
    // splits the run even when no w:br is written for it.
    EXPECT_NE(xml.find(">three</w:t>"), std::string::npos);
    EXPECT_NE(xml.find(">kept</w:t>"), std::string::npos);
    // A paragraph of its end only has no run.
    EXPECT_NE(xml.find("</w:r></w:p><w:p><w:pPr><w:rPr>"), std::string::npos);
    // One final section, after the last paragraph.
    EXPECT_EQ(Count(xml, "<w:sectPr>"), 1u);
    // The final section's properties must be the last thing in the body, so the end of the text
    // itself is compared and not just the presence of the tag.
    EXPECT_EQ(xml.substr(xml.size() - std::strlen("</w:cols></w:sectPr>")), "</w:cols></w:sectPr>");
    // Page and margins are in twentieths of a point as well: 12240 by 15840 is 612 by 792 points.
    EXPECT_NE(
        xml.find(
            "<w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
            "<w:pgMar w:top=\"1440\" w:left=\"1450\" w:right=\"1450\" w:bottom=\"1440\" w:header=\"720\" "
            "w:footer=\"720\" w:gutter=\"0\"/><w:cols w:space=\"720\"></w:cols></w:sectPr>"),
        std::string::npos)
        << xml;
}

// A page whose first paragraph stands low (under a figure held at the head
// of the page, across the columns below) keeps that gap in a paragraph as
// high as it when the document has several sections: there the space
// before a paragraph at the top of a page is dropped on reading, and the
// columns ran up under the figure. The gap's paragraph opens the page.
TEST(WordTextBody, AGapOpeningAPageOfSeveralSectionsIsAParagraphOfItsHeight) {
    // The whole paragraph expected for a gap of 154 points: 154 x 20 = 3080 as an exact line. A
    // font size of 2 half points keeps the mark from needing more room than the line gives. The
    // rendered page break sits in this paragraph, because it is the first of the page.
    const std::string gap =
        "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"3080\" w:lineRule=\"exact\"/>"
        "<w:rPr><w:sz w:val=\"2\"/></w:rPr></w:pPr><w:r><w:lastRenderedPageBreak/></w:r></w:p>";
    const struct {
        const char* name;
        int sections;
        // Space before each paragraph, in points, with 0 for none. In a case at most one of the
        // three is set, so a single count below can tell where the space went.
        float firstOnPageTwo, secondOnPageTwo, firstOnPageOne;
        bool gapped;
    } kCases[] = {
        {"gap opening the page", 2, 154, 0, 0, true},
        {"one section keeps its space", 1, 154, 0, 0, false},
        {"no gap", 2, 0, 0, 0, false},
        {"gap of a later paragraph", 2, 0, 154, 0, false},
        {"gap opening the document", 2, 0, 0, 154, false},
    };
    for (const auto& c : kCases) {
        Document d;
        d.AddPage({docx_text_test::Plain(std::string("one\x06\r"))});
        // Each page added may move the list: the pages are taken after.
        CPage* two = d.AddPage({docx_text_test::Plain("two\r"), docx_text_test::Plain("three\r")});
        CPage* one = d.doc.m_pages.GetIndexPage(0);
        docx_text_test::Paragraph(one->m_text, 0)->m_spaceBefore = c.firstOnPageOne;
        docx_text_test::Paragraph(two->m_text, 0)->m_spaceBefore = c.firstOnPageTwo;
        docx_text_test::Paragraph(two->m_text, 1)->m_spaceBefore = c.secondOnPageTwo;
        // The number of section records alone makes the difference between the first two cases;
        // the pages hold no section break.
        for (int k = 0; k < c.sections; ++k) d.AddSection(0, {{228, 12}, {228, 0}});
        Body b(d);
        const std::string xml = b.All();
        const size_t at = xml.find(gap);
        EXPECT_EQ(at != std::string::npos, c.gapped) << c.name << "\n" << xml;
        // The gap takes over the rendered break from the paragraph "two". A second one would put
        // an extra page mark into the text.
        EXPECT_EQ(Count(xml, "<w:lastRenderedPageBreak/>"), 1u) << c.name;
        // The space stays with its paragraph unless the gap took it.
        const bool spaced = c.firstOnPageTwo + c.secondOnPageTwo + c.firstOnPageOne > 0;
        // The gap states its height as w:line, with w:before 0, so this pattern finds the space
        // where it stayed on its own paragraph. Space turned into a gap must not be written a
        // second time, or the text would stand twice as low.
        EXPECT_EQ(Count(xml, "w:before=\"3080\""), spaced && !c.gapped ? 1u : 0u) << c.name << "\n" << xml;
        if (!c.gapped) continue;
        EXPECT_LT(xml.find("<w:br w:type=\"page\"/>"), at) << xml;
        EXPECT_LT(at, xml.find(">two</w:t>")) << xml;
        // The four paragraphs are "one", the gap, "two" and "three".
        EXPECT_EQ(Count(xml, "<w:p>"), 4u) << xml;
    }
}

// A column break (byte 8) in the body ends the column in a run of its own
// before the text after it; plain text (no columns) drops it. Neither
// writes the byte, which XML does not allow.
TEST(WordTextBody, ColumnBreaksEndTheColumn) {
    Document d;
    d.AddPage({docx_text_test::Plain("one\r"), docx_text_test::Plain(std::string("\x08two\r"))});
    d.AddSection(0, {{228, 12}, {228, 0}});
    Body b(d);
    const std::string xml = b.All();
    // The pattern includes the end of the run right after the break, which proves that no text
    // shares the run with it.
    EXPECT_EQ(Count(xml, "<w:br w:type=\"column\"/></w:r>"), 1u) << xml;
    EXPECT_LT(xml.find(">one</w:t>"), xml.find("<w:br w:type=\"column\"/>")) << xml;
    EXPECT_LT(xml.find("<w:br w:type=\"column\"/>"), xml.find(">two</w:t>")) << xml;
    EXPECT_EQ(xml.find('\x08'), std::string::npos);

    // The same byte in plain mode, where no section and so no column exists. The text on either
    // side is kept in two pieces and nothing is put between them.
    CText text;
    BuildText(text, {docx_text_test::Plain(std::string("a\x08z\r"))});
    Writer w;
    CWordText plain;
    plain.Initilize(nullptr, &text, &w.xml, &d.doc, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, -1);
    ASSERT_EQ(plain.ProcessBodyContents(), 0);
    const std::string out = w.Text();
    EXPECT_NE(out.find(">a</w:t>"), std::string::npos) << out;
    EXPECT_NE(out.find(">z</w:t>"), std::string::npos) << out;
    EXPECT_EQ(out.find("column"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x08'), std::string::npos);
    text.DisposeText();
}

// A paragraph that opens with a section break ends the section before it
// with a paragraph of its own a point high, so that the break takes no
// line of the page.
TEST(WordTextBody, ABreakOpeningAParagraphEndsItsSectionInAPointHighParagraph) {
    // The break byte 0x11 stands at the head of the second paragraph. It is joined to "b\r" as a
    // string because "b" is a hex digit and would otherwise be read into the escape.
    Document d;
    d.AddPage({docx_text_test::Plain("a\r"), docx_text_test::Plain(std::string("\x11") + "b\r")});
    d.AddSection(0, {{150, 18}, {150, 0}});
    d.AddSection(0, {});
    Body b(d);
    const std::string xml = b.All();
    // The line of 20 twentieths is one point high and the font size of 2 half points is one point
    // as well. The section's properties stand in this paragraph and not in the one with "b", which
    // already belongs to the next section.
    const size_t mark = xml.find(
        "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/>"
        "<w:rPr><w:sz w:val=\"2\"/></w:rPr><w:sectPr>");
    ASSERT_NE(mark, std::string::npos) << xml;
    EXPECT_LT(xml.find(">a</w:t>"), mark);
    EXPECT_LT(mark, xml.find(">b</w:t>"));
    EXPECT_EQ(Count(xml, "<w:sectPr>"), 2u) << xml;
}

// Two records describe three sections. The breaks end the paragraphs "a" and "b" in place of a
// return, so these carry the first two sections' properties and no paragraph is added for them.
TEST(WordTextBody, EachSectionBreakEndsTheParagraphThatCarriesItsProperties) {
    Document d;
    d.AddPage({docx_text_test::Plain(std::string("a\x11")), docx_text_test::Plain(std::string("b\x11")),
               docx_text_test::Plain("c\r")});
    d.AddSection(0, {{150, 18}, {150, 18}, {150, 0}});
    d.AddSection(0, {});
    Body b(d);
    const std::string xml = b.All();
    // The count covers the two sections ended by breaks and the final one, whether or not a record
    // exists for it.
    EXPECT_EQ(b.section.GetSectionCounter(), 3);
    // Three paragraphs, the first two each carrying one section's properties
    // at the end of their w:pPr.
    EXPECT_EQ(Count(xml, "<w:p>"), 3u) << xml;
    // In w:pPr the section's properties come after those of the mark, so the two tags must touch.
    EXPECT_EQ(Count(xml, "</w:rPr><w:sectPr>"), 2u) << xml;
    // Widths and gaps in twentieths of a point: 150 gives 3000 and 18 gives 360. The last column
    // has no gap after it and still states a 0.
    EXPECT_NE(
        xml.find("<w:cols w:num=\"3\" w:space=\"360\" w:equalWidth=\"0\"><w:col w:w=\"3000\" "
                 "w:space=\"360\"/><w:col w:w=\"3000\" w:space=\"360\"/><w:col w:w=\"3000\" w:space=\"0\"/>"
                 "</w:cols>"),
        std::string::npos);
    // The second section has no columns; the third (no record) no page.
    EXPECT_NE(xml.find("<w:sectPr><w:type w:val=\"continuous\"/></w:sectPr>"), std::string::npos) << xml;
    EXPECT_LT(xml.find(">a</w:t>"), xml.find(">b</w:t>"));
    // The checker takes a whole document, so the body's text is wrapped in a root that declares
    // the two prefixes it uses. An empty result means that no errors were found.
    EXPECT_EQ(SchemaErrors(
                  "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
                  xml + "</w:body></w:document>"),
              "");
}

// A section of columns whose paragraphs are right to left, most of them,
// is marked right to left, its columns listed from the right: its text
// fills the right column first, as the page reads. A section of left-to-
// right paragraphs keeps its columns as they stand.
TEST(WordTextBody, ASectionOfRightToLeftColumnsFillsFromTheRight) {
    Document d;
    CPage* page = d.AddPage({docx_text_test::Plain("____\r"), docx_text_test::Plain("____\x11"),
                             docx_text_test::Plain("ab\r"), docx_text_test::Plain("cd\r")});
    // Offsets in the page's text: the first paragraph takes bytes 0 to 4, its end included, so the
    // second starts at 5. The letters then go to 0 and 2, and to 5 and 7.
    for (const long at : {0L, 5L}) {  // shin, lamed: a Hebrew word each
        for (long k = 0; k < 2; ++k) {
            UnicodeEntry e{};
            e.m_position = at + 2 * k;
            e.m_unit[0] = 0x05;
            e.m_unit[1] = k == 0 ? 0xE9 : 0xDC;
            ASSERT_EQ(page->m_text.AddUnicodeSymbol(&e), 0);
        }
    }
    // Flush right for each paragraph: set flush left, the Hebrew ones would count as left to right
    // and the section would not turn. The loop ends at the first index for which there is no
    // paragraph.
    for (unsigned i = 0; Paragraph(page->m_text, i) != nullptr; ++i)
        Paragraph(page->m_text, i)->m_justification = 3;
    d.AddSection(0, {{200, 20}, {300, 0}});
    d.AddSection(0, {{200, 20}, {300, 0}});
    Body b(d);
    const std::string xml = b.All();
    const size_t first = xml.find("<w:sectPr>"), second = xml.find("<w:sectPr>", first + 1);
    ASSERT_NE(second, std::string::npos) << xml;
    // The two sections have the same columns, so the text is cut at the second w:sectPr to keep
    // their lists apart. The first piece also contains the paragraphs between the two sections,
    // which does no harm to the search.
    const std::string rtl = xml.substr(first, second - first), ltr = xml.substr(second);
    // Turned round, the 300-wide column is listed first with 6000, and the 200-wide one second
    // with 4000. The gap of 20 points stays between the columns, so it goes with whichever is
    // listed first. The last column again has 0.
    EXPECT_NE(rtl.find("<w:col w:w=\"6000\" w:space=\"400\"/><w:col w:w=\"4000\" w:space=\"0\"/></w:cols>"
                       "<w:bidi/></w:sectPr>"),
              std::string::npos)
        << rtl;
    EXPECT_NE(ltr.find("<w:col w:w=\"4000\" w:space=\"400\"/><w:col w:w=\"6000\" w:space=\"0\"/></w:cols>"
                       "</w:sectPr>"),
              std::string::npos)
        << ltr;
    EXPECT_EQ(SchemaErrors(
                  "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
                  xml + "</w:body></w:document>"),
              "");
}

// The cap becomes a framed paragraph of its own with the first letter, and the rest of the words
// follow in a second paragraph.
TEST(WordTextBody, DropCapSplitsTheParagraph) {
    Document d;
    d.AddPage({docx_text_test::Plain("Once upon\r")});
    CParagraph* p = Paragraph(d.doc.m_pages.GetIndexPage(0)->m_text, 0);
    p->m_dropCapChars = 1;
    p->m_dropCapLines = 2;
    Body b(d);
    const std::string xml = b.All();
    EXPECT_EQ(Count(xml, "<w:framePr "), 1u);
    EXPECT_LT(xml.find("<w:framePr "), xml.find(">O</w:t>"));
    EXPECT_LT(xml.find(">O</w:t>"), xml.find(">nce upon</w:t>"));
    // Writing changes the page itself: the run and the paragraph lose the letter that went into
    // the frame. "Once upon" and its end are 10 bytes, so the style now starts at 1 and both
    // lengths are 9. The cap's line count is cleared, so that the rest is not framed again. A page
    // with a cap therefore does not give the same text if it is written twice.
    const CStyle* first = d.doc.m_pages.GetIndexPage(0)->m_text.m_styles.GetIndexStyle(0);
    EXPECT_EQ(first->m_start, 1u);
    EXPECT_EQ(first->m_length, 9u);
    EXPECT_EQ(p->m_length, 9u);
    EXPECT_EQ(p->m_dropCapLines, 0);
}

// A drop cap in the first paragraph of a section (an article's columns
// under its title): the break still ends the section before, in a
// paragraph of its own, and the cap is the letter after it.
TEST(WordTextBody, ADropCapOpeningASectionKeepsItsBreak) {
    Document d;
    d.AddPage({docx_text_test::Plain("Title\r"), docx_text_test::Plain(std::string("\x11") + "Once upon\r")});
    d.AddSection(0, {});
    d.AddSection(0, {{150, 18}, {150, 0}});
    CParagraph* p = Paragraph(d.doc.m_pages.GetIndexPage(0)->m_text, 1);
    // One character means the "O". The break byte before it does not count as the cap, although it
    // is the first byte of the paragraph.
    p->m_dropCapChars = 1;
    p->m_dropCapLines = 3;
    Body b(d);
    const std::string xml = b.All();
    EXPECT_EQ(Count(xml, "<w:sectPr>"), 2u) << xml;
    const size_t sect = xml.find("<w:sectPr>"), frame = xml.find("<w:framePr ");
    ASSERT_NE(frame, std::string::npos) << xml;
    // The order of the four checks tells the story: title, end of its section, frame, cap, rest of
    // the words. A frame before the section's end would put the cap into the title's section.
    EXPECT_LT(xml.find(">Title</w:t>"), sect);
    EXPECT_LT(sect, frame);
    EXPECT_LT(frame, xml.find(">O</w:t>"));
    EXPECT_LT(xml.find(">O</w:t>"), xml.find(">nce upon</w:t>"));
}

TEST(WordTextBody, BookmarksLinksAndComments) {
    Document d;
    TextRun link = docx_text_test::Plain("go");
    // The run's own index names the target of an inner link: 7 leads to the anchor _R7. The
    // annotation placed at offset 0 says that the run is a link at all.
    link.style.m_annotIndex = 7;
    TextRun comment = docx_text_test::Plain("see");
    TextRun marked = docx_text_test::Plain("here\r");
    // This bit makes the run a bookmark, and the index then gives its name, _R3. The same field
    // thus names the place on one run and points to it on another.
    marked.style.m_faceStyle = 0x200000;
    marked.style.m_annotIndex = 3;
    CPage* page = d.AddPage({link, comment, marked});
    CWrapper w = d.doc.m_wrapper;
    CAnnotation a;
    a.InitializeAnnotation(w);
    a.m_anchor = 0;
    a.m_kind = 13;  // a link to a place in the document
    page->m_annotations.AddAnnotationToList(&a);
    CAnnotation c;
    c.InitializeAnnotation(w);
    // Offset 2 is the start of "see", since "go" takes 0 and 1. An annotation goes by its offset
    // in the page's text, not by the number of the run.
    c.m_anchor = 2;
    c.m_kind = 1;
    // The author is given in UTF-16 and the initials as one-byte text; both come out as escaped
    // UTF-8 in the comments part. Attributes get the named forms such as &lt;, where run text gets
    // decimal references.
    c.m_author = Block(w, Utf16(u"Zo\u00EB <A>"));
    c.m_initials = Block(w, "Z&");
    BuildText(c.m_text, {docx_text_test::Plain("note\r")});
    page->m_annotations.AddAnnotationToList(&c);

    Body b(d);
    const std::string xml = b.All();
    EXPECT_NE(xml.find("<w:hyperlink w:anchor=\"_R7\"><w:r>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:commentRangeStart w:id=\"0\"/><w:r>"), std::string::npos);
    // The reference must stand after the end of the range, in a run of its own, and the range must
    // close right after the commented run.
    EXPECT_NE(xml.find(">see</w:t></w:r><w:commentRangeEnd w:id=\"0\"/><w:r><w:rPr>"), std::string::npos);
    EXPECT_NE(xml.find("</w:rPr><w:commentReference w:id=\"0\"/></w:r>"), std::string::npos);
    // Bookmarks and comments are numbered apart, so both have the id 0 here.
    EXPECT_NE(xml.find("<w:bookmarkStart w:id=\"0\" w:name=\"_R3\"/><w:bookmarkEnd w:id=\"0\"/>"),
              std::string::npos);
    // The parts are read back after this call, and the text checked above comes from the writer
    // and needs no closing.
    b.package.Close();
    const std::string comments = b.package.Read("word/comments.xml");
    EXPECT_NE(comments.find("<w:comment w:id=\"0\" w:author=\"Zo\xC3\xAB &lt;A&gt;\" w:initials=\"Z&amp;\">"),
              std::string::npos)
        << comments;
    EXPECT_EQ(SchemaErrors(comments), "");
    EXPECT_NE(b.package.Read("word/_rels/document.xml.rels").find("Target=\"comments.xml\""),
              std::string::npos);
    EXPECT_NE(b.package.Read("[Content_Types].xml").find("/word/comments.xml"), std::string::npos);
}

TEST(WordTextBody, AnnotationsOffRunStartsOrSharingARunAreNotLost) {
    Document d;
    CPage* page = d.AddPage(
        {docx_text_test::Plain("one "), docx_text_test::Plain("two "), docx_text_test::Plain("three\r")});
    CWrapper w = d.doc.m_wrapper;
    // A link inside "one", a comment inside "one", a second comment on
    // "two" and one on "three".
    const struct {
        // Offsets against runs that start at 0, 4 and 8. The first two annotations fall inside
        // "one ", where no run starts; the last two are on the starts of "two " and "three".
        int64_t anchor;
        short kind;
        const char* text;
    } annotations[] = {{1, 13, nullptr}, {2, 1, "first\r"}, {4, 1, "second\r"}, {8, 1, "third\r"}};
    for (const auto& item : annotations) {
        CAnnotation a;
        a.InitializeAnnotation(w);
        a.m_anchor = item.anchor;
        a.m_kind = item.kind;
        if (item.text != nullptr) BuildText(a.m_text, {docx_text_test::Plain(item.text)});
        page->m_annotations.AddAnnotationToList(&a);
    }
    Body b(d);
    const std::string xml = b.All();
    // A link that does not begin with a run is given up, and its words stay as plain text.
    EXPECT_EQ(xml.find("hyperlink"), std::string::npos) << xml;
    EXPECT_EQ(Count(xml, ">one </w:t>"), 1u);
    EXPECT_NE(xml.find("<w:commentRangeStart w:id=\"0\"/><w:r>"), std::string::npos) << xml;
    // The comment at 2 moves on to the next run start, at 4, where the second comment stands
    // already. The shared run must still be written once, with both references after each other in
    // the order of their ids.
    EXPECT_LT(xml.find("<w:commentRangeStart w:id=\"0\"/>"), xml.find(">two </w:t>"));
    EXPECT_EQ(Count(xml, ">two </w:t>"), 1u);
    EXPECT_LT(xml.find("<w:commentReference w:id=\"0\"/>"), xml.find("<w:commentReference w:id=\"1\"/>"));
    EXPECT_LT(xml.find("<w:commentReference w:id=\"1\"/>"), xml.find("<w:commentRangeStart w:id=\"2\"/>"));
    EXPECT_LT(xml.find("<w:commentRangeStart w:id=\"2\"/>"), xml.find(">three</w:t>"));
    EXPECT_EQ(Count(xml, "<w:commentReference "), 3u);
    b.package.Close();
    const std::string comments = b.package.Read("word/comments.xml");
    for (const char* text : {">first</w:t>", ">second</w:t>", ">third</w:t>"})
        EXPECT_NE(comments.find(text), std::string::npos) << text << comments;
    EXPECT_EQ(SchemaErrors(comments), "");
}

TEST(WordTextBody, NotesGetTheirPartsAndReferences) {
    Document d;
    // Placeholders at 3, 10 and 14; the second note's offset does not match;
    // the third note's placeholder is followed by a raised mark of its own.
    TextRun raised =
        docx_text_test::Plain(std::string("\x0E"
                                          "*"));
    raised.style.m_faceStyle = 0x200;
    d.AddPage({docx_text_test::Plain(std::string("one\x0E"
                                                 "1 ")),
               docx_text_test::Plain(std::string("two\x0E"
                                                 "2")),
               raised, docx_text_test::Plain("\r")});
    // Notes are matched to placeholders by offset. This one belongs to the placeholder after
    // "one"; the next has an offset that no placeholder has, so its text must appear nowhere, not
    // even as an empty endnote.
    d.AddNote(3, 0, {docx_text_test::Plain("first note\r")});
    d.AddNote(99, 2, {docx_text_test::Plain("never\r")});
    Body b(d);
    const std::string xml = b.All();
    // No mark of its own: the reference shows the note's number, raised,
    // and the text after the placeholder goes on as ordinary text.
    const std::string font = "<w:rFonts w:ascii=\"Times\" w:cs=\"Times\" w:hAnsi=\"Times\"/>";
    // The id is 2 because 0 and 1 belong to the two separators in the footnotes part. The
    // reference's run has the font of the text around it and adds only the raising.
    EXPECT_NE(xml.find(">one</w:t></w:r><w:r><w:rPr>" + font +
                       "<w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference w:id=\"2\"/></w:r>"
                       "<w:r><w:rPr>" +
                       font + "</w:rPr><w:t xml:space=\"preserve\">1 </w:t>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("endnoteReference"), std::string::npos);
    EXPECT_NE(xml.find(">2</w:t>"), std::string::npos);
    // The count goes up for notes that were written, so the placeholders without a matching note
    // leave it at 1.
    EXPECT_EQ(b.package.common.footnoteIndex, 1u);
    b.package.Close();
    const std::string notes = b.package.Read("word/footnotes.xml");
    // The separators take a rule's few points over the notes, not a line.
    const std::string rule =
        "<w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"120\" w:lineRule=\"exact\"/></w:pPr>";
    // Both separators come before the first note, each in a paragraph of an exact 120 twentieths,
    // six points.
    EXPECT_NE(
        notes.find("<w:footnote w:type=\"separator\" w:id=\"0\"><w:p>" + rule +
                   "<w:r><w:separator/></w:r></w:p></w:footnote><w:footnote w:type=\"continuationSeparator\" "
                   "w:id=\"1\"><w:p>" +
                   rule +
                   "<w:r><w:continuationSeparator/></w:r></w:p></w:footnote><w:footnote w:id=\"2\"><w:p>"),
        std::string::npos)
        << notes;
    // The note begins with its number, as the reference shows it, in the
    // note's face.
    EXPECT_NE(notes.find("</w:pPr><w:r><w:rPr>" + font +
                         "<w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteRef/>"
                         "</w:r><w:r><w:rPr>" +
                         font + "</w:rPr><w:t xml:space=\"preserve\"> </w:t></w:r><w:r>"),
              std::string::npos)
        << notes;
    EXPECT_LT(notes.find("<w:footnoteRef/>"), notes.find(">first note</w:t>"));
    EXPECT_EQ(SchemaErrors(notes), "");
    // Reading a part that was not made gives an empty string. An endnote that is never referred to
    // must not cause the part to be created.
    EXPECT_EQ(b.package.Read("word/endnotes.xml"), "");
    EXPECT_EQ(b.section.IsEndnoteSectionwise(), 0);

    // A raised mark after the placeholder is the reference's own.
    Document marked;
    marked.AddPage({docx_text_test::Plain("x"), raised, docx_text_test::Plain("\r")});
    // Offset 1 is the placeholder at the head of the raised run, right after "x".
    marked.AddNote(1, 0, {docx_text_test::Plain("note\r")});
    Body m(marked);
    const std::string own = m.All();
    // The star is written inside the run of the reference, and customMarkFollows tells a reader
    // not to show a number as well.
    EXPECT_NE(own.find("<w:r><w:rPr>" + font +
                       "<w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference "
                       "w:customMarkFollows=\"1\" w:id=\"2\"/><w:t xml:space=\"preserve\">*</w:t></w:r>"),
              std::string::npos)
        << own;
    m.package.Close();
    // With a mark of its own the note has no number to begin with, so the element that shows the
    // number must be absent.
    EXPECT_EQ(m.package.Read("word/footnotes.xml").find("<w:footnoteRef/>"), std::string::npos);
}

TEST(WordTextBody, ANoteNumberTakesItsTextsSizeAndFace) {
    // A number at the default size made the note's first line taller than
    // the source's. The number is raised; the text's underline is not the
    // number's.
    const std::string font = "<w:rFonts w:ascii=\"Times\" w:cs=\"Times\" w:hAnsi=\"Times\"/>";
    const struct {
        short kind;  // 0 footnote, 3 endnote
        float size;
        // Face bits of the note's text, 0x2 for bold and 0x8 for a single underline in the last
        // case. The number takes the bold and not the underline, while the blank after it takes
        // both, as the two expected strings show.
        uint32_t face;
        const char* file;
        const char* number;
        const char* space;
    } cases[] = {
        {0, 8, 0, "word/footnotes.xml",
         "<w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/><w:vertAlign "
         "w:val=\"superscript\"/></w:rPr><w:footnoteRef/>",
         "<w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/></w:rPr><w:t xml:space=\"preserve\"> </w:t>"},
        {3, 12, 0, "word/endnotes.xml",
         "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:vertAlign "
         "w:val=\"superscript\"/></w:rPr><w:endnoteRef/>",
         "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\"> </w:t>"},
        {0, 7, 0x2 | 0x8, "word/footnotes.xml",
         "<w:b/><w:bCs/><w:sz w:val=\"14\"/><w:szCs w:val=\"14\"/><w:vertAlign "
         "w:val=\"superscript\"/></w:rPr>"
         "<w:footnoteRef/>",
         "<w:b/><w:bCs/><w:sz w:val=\"14\"/><w:szCs w:val=\"14\"/><w:u w:val=\"single\"/></w:rPr><w:t "
         "xml:space=\"preserve\"> </w:t>"},
    };
    for (const auto& c : cases) {
        // The size is part of the trace because two cases read the same file and would look alike
        // in a failure.
        SCOPED_TRACE(c.file + std::to_string(c.size));
        Document d;
        d.AddPage(
            {docx_text_test::Plain(std::string("x\x0E"
                                               "1\r"))});
        TextRun note = docx_text_test::Plain("small print\r");
        note.style.m_fontSize = c.size;
        note.style.m_faceStyle = c.face;
        d.AddNote(1, c.kind, {note});
        Body b(d);
        // The body's text is not looked at here; the call is needed because the notes part is
        // written as a side effect of writing the pages.
        b.All();
        b.package.Close();
        const std::string notes = b.package.Read(c.file);
        // The pieces are joined into one search, so the number's run, its end and the run with the
        // blank must follow each other with nothing between. A different size in either run would
        // break the match.
        EXPECT_NE(
            notes.find("</w:pPr><w:r><w:rPr>" + font + c.number + "</w:r><w:r><w:rPr>" + font + c.space),
            std::string::npos)
            << notes;
        EXPECT_EQ(SchemaErrors(notes), "");
    }
}

// A line of tabs alone (a row of dot leaders to write on) had no text to
// be measured by: it was laid out at the default font's height and without
// its exact line, and text under a page of answer lines crept up against
// the lines drawn beside it. Such a paragraph ends with a word joiner in
// its last tab's size, in the body and in plain text; any other text, or
// none, is written as it is.
TEST(WordTextBody, ALineOfTabsAloneEndsWithAWordJoiner) {
    // The bytes E2 81 A0 are the word joiner, U+2060. The size of 22 half points is the 11 of the
    // run with the tabs; a joiner that took the size of the 9-point run before it would show 18.
    const std::string joiner =
        "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr><w:t>\xE2\x81\xA0</w:t></w:r></w:p>";
    const struct {
        const char* name;
        std::string before, tabs;  // a 9-point run, then an 11-point one
        bool joined;
    } cases[] = {
        {"one tab", "", "\t\r", true},
        {"tabs after a blank of another size", " ", "\t\t\r", true},
        {"a blank before the end", "", "\t \r", true},
        {"the anchor of a drawing", "", std::string("\t\x02\r"), true},
        {"text before the tab", "1.", "\t\r", false},
        {"text after the tab", "", "\tx\r", false},
        {"blanks only", "", "  \r", false},
        {"an empty paragraph", "", "\r", false},
        {"a line break between tabs", "", "\t\n\t\r", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TextRun> runs;
        // An empty first piece is left out and not added as a run of no length, so these cases
        // have a single run.
        if (!c.before.empty()) {
            runs.push_back(docx_text_test::Plain(c.before));
            runs.back().style.m_fontSize = 9;
        }
        runs.push_back(docx_text_test::Plain(c.tabs));
        runs.back().style.m_fontSize = 11;
        Document d;
        d.AddPage(runs);
        d.AddSection(0, {{468, 36}});
        Body b(d);
        const std::string body = b.All();
        // The same runs go through plain mode, in a text of their own, and both results must agree
        // on the joiner. The schema check below is made for the page-mode text.
        const std::string plain = WritePlain(d, runs);
        for (const std::string& xml : {body, plain}) {
            EXPECT_EQ(Count(xml, "\xE2\x81\xA0"), c.joined ? 1u : 0u) << xml;
            if (c.joined) {
                EXPECT_NE(xml.find(joiner), std::string::npos) << xml;
            }
        }
        EXPECT_EQ(SchemaErrors(
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                      "<w:body>" +
                      body + "</w:body></w:document>"),
                  "");
    }
}

TEST(WordTextBody, EndnotesOfKindOneAreSectionwise) {
    Document d;
    d.AddPage(
        {docx_text_test::Plain(std::string("x\x0E"
                                           "1\r"))});
    d.AddNote(1, 3, {docx_text_test::Plain("end\r")});
    Body b(d);
    const std::string xml = b.All();
    EXPECT_NE(xml.find("<w:endnoteReference w:id=\"2\"/>"), std::string::npos) << xml;
    b.package.Close();
    EXPECT_EQ(SchemaErrors(b.package.Read("word/endnotes.xml")), "");
    // The setting goes to a writer apart from the body, so the comparison is with the whole of
    // what the call writes.
    Writer settings;
    EXPECT_EQ(b.section.AddEndnoteSetting(&settings.xml), 0);
    EXPECT_EQ(settings.Text(), "<w:endnotePr><w:pos w:val=\"sectEnd\"/></w:endnotePr>");

    // A note of kind 1 sent down the endnote path goes into the endnotes
    // part, not the part its kind would name, and places endnotes at the
    // ends of sections.
    Document second;
    second.AddPage({docx_text_test::Plain("y\r")});
    second.AddNote(0, 1, {docx_text_test::Plain("section end\r")});
    Body e(second);
    // The section is called directly and no page is written. This goes past the choice between
    // footnotes and endnotes that a page would make, and leaves the reference as the only text in
    // the writer.
    ASSERT_EQ(e.section.AddEndnoteReference(second.doc.m_notes.GetIndexFootnote(0)), 0);
    ASSERT_EQ(e.section.CloseFiles(), 0);
    EXPECT_EQ(e.w.Text(), "<w:endnoteReference w:id=\"2\"/>");
    // The flag is set by the note's kind as the reference is added, so it can be asked for after
    // the files are closed.
    EXPECT_EQ(e.section.IsEndnoteSectionwise(), 1);
    e.package.Close();
    EXPECT_NE(e.package.Read("word/endnotes.xml").find(">section end</w:t>"), std::string::npos);
    EXPECT_EQ(e.package.Read("word/footnotes.xml"), "");
    EXPECT_NE(e.package.Read("word/_rels/document.xml.rels").find("Target=\"endnotes.xml\""),
              std::string::npos);
}

// Endnotes count i, ii, iii unless told: a document whose endnotes the
// page numbers 1, 2, 3 says so in its sections, and its marks read "1"
// where the page reads "1" (kind 3); other notes leave the count alone.
TEST(WordTextBody, EndnotesNumberedInDigitsSaySoInTheSection) {
    // The pattern runs on to the start of w:type, because the schema wants the note properties
    // before the section's type.
    const std::string digits = "<w:endnotePr><w:numFmt w:val=\"decimal\"/></w:endnotePr><w:type ";
    // The first pair is spelled out so that the element type is known and the shorter ones can
    // convert to it. Kind 3 is the one that asks for digits; kind 2 and the footnote, kind 0, must
    // leave w:endnotePr with this format out.
    for (const auto& [kind, told] : {std::pair{3, true}, {2, false}, {0, false}}) {
        SCOPED_TRACE(kind);
        Document d;
        d.AddPage(
            {docx_text_test::Plain(std::string("x\x0E"
                                               "1\r"))});
        d.AddNote(1, static_cast<short>(kind), {docx_text_test::Plain("note\r")});
        Body b(d);
        const std::string xml = b.All();
        EXPECT_EQ(xml.find(digits) != std::string::npos, told) << xml;
        EXPECT_EQ(SchemaErrors(
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                      "<w:body>" +
                      xml + "</w:body></w:document>"),
                  "");
    }
}

TEST(WordTextBody, HeadersAndFootersBySection) {
    Document d;
    d.AddPage({docx_text_test::Plain(std::string("a\x11")), docx_text_test::Plain(std::string("b\x11")),
               docx_text_test::Plain("c\r")});
    // Headers are given by section number, counted from 1. A section whose header repeats the one
    // before gets no part and no reference, since a reader then goes on with the earlier one. Byte
    // 2 in the header's text becomes a blank.
    d.AddHeaderFooter(1, CHeaderFooter::kHeader,
                      {docx_text_test::Plain(std::string("Head\x02"
                                                         "er\r"))});
    d.AddHeaderFooter(1, CHeaderFooter::kEvenFooter, {docx_text_test::Plain("Foot\r")});
    d.AddHeaderFooter(2, CHeaderFooter::kHeader,
                      {docx_text_test::Plain(std::string("Head\x02"
                                                         "er\r"))});
    d.AddHeaderFooter(3, CHeaderFooter::kHeader, {docx_text_test::Plain("Other\r")});
    d.AddHeaderFooter(2, CHeaderFooter::kFooter, {docx_text_test::Plain("Late\r")});
    Body b(d);
    // Ids are handed out by adding one to the counter, so the first part gets rId7. The four parts
    // take 7 to 10 in the order in which their sections end: header and even footer of the first,
    // footer of the second, header of the third.
    b.package.counter = 6;
    const std::string xml = b.All();
    // Section 1: header and even footer; section 2 repeats the header and
    // has a default footer of its own; section 3 changes the header.
    EXPECT_NE(xml.find("<w:sectPr><w:headerReference r:id=\"rId7\" w:type=\"default\"/><w:footerReference "
                       "r:id=\"rId8\" w:type=\"even\"/><w:type w:val=\"continuous\"/>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<w:footerReference r:id=\"rId9\" w:type=\"default\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:headerReference r:id=\"rId10\" w:type=\"default\"/>"), std::string::npos);
    EXPECT_EQ(Count(xml, "<w:headerReference"), 2u);
    EXPECT_EQ(Count(xml, "<w:footerReference"), 2u);
    // One even footer anywhere is enough to turn this on for the document, as even pages are
    // otherwise not told apart.
    EXPECT_EQ(b.section.IsAlternateHeaderFooter(), 1);
    b.package.Close();
    const std::string header = b.package.Read("word/header1.xml");
    EXPECT_NE(header.find(">Head er</w:t>"), std::string::npos) << header;
    EXPECT_EQ(SchemaErrors(header), "");
    // Parts are numbered by kind and not by section: the third section's header is the second
    // header part, because the second section's made none.
    EXPECT_NE(b.package.Read("word/header2.xml").find("Other"), std::string::npos);
    EXPECT_EQ(SchemaErrors(b.package.Read("word/footer1.xml")), "");
    EXPECT_NE(b.package.Read("word/footer2.xml").find(">Late</w:t>"), std::string::npos);
    const std::string rels = b.package.Read("word/_rels/document.xml.rels");
    EXPECT_NE(rels.find("Id=\"rId8\""), std::string::npos);
    EXPECT_NE(rels.find("Target=\"footer1.xml\""), std::string::npos);
}

TEST(WordTextBody, AFooterSetOtherwiseInTheNextSectionIsItsOwn) {
    // Each section's footer is placed against that section's margins: a
    // repeated text with other indents (a landscape section's) carried over
    // stood at the first section's indents.
    const struct {
        const char* name;
        void (*change)(CText&);
        // How many footer parts and references are expected: 1 when the second section can go on
        // with the first one's, 2 when it needs its own.
        size_t footers;
    } cases[] = {
        {"same", [](CText&) {}, 1},
        {"right indent", [](CText& t) { Paragraph(t, 0)->m_rightMargin = 8; }, 2},
        {"left indent", [](CText& t) { Paragraph(t, 0)->m_leftMargin = 4; }, 2},
        {"alignment", [](CText& t) { Paragraph(t, 0)->m_justification = 2; }, 2},
        {"space after", [](CText& t) { Paragraph(t, 0)->m_spaceAfter = 6; }, 2},
        {"run size", [](CText& t) { t.m_styles.GetIndexStyle(0)->m_fontSize = 8; }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        d.AddPage({docx_text_test::Plain(std::string("a\x11")), docx_text_test::Plain("b\r")});
        d.AddHeaderFooter(1, CHeaderFooter::kFooter, {docx_text_test::Plain("Report | Page\r")});
        d.AddHeaderFooter(2, CHeaderFooter::kFooter, {docx_text_test::Plain("Report | Page\r")});
        // The change is made to the first section's footer, with the words left alike, so a
        // comparison by text alone would find the two equal.
        c.change(d.doc.m_headersFooters.GetHeaderFooter(1, CHeaderFooter::kFooter)->m_text);
        Body b(d);
        const std::string xml = b.All();
        EXPECT_EQ(Count(xml, "<w:footerReference"), c.footers) << xml;
        b.package.Close();
        EXPECT_EQ(b.package.Read("word/footer2.xml").empty(), c.footers == 1);
    }
}

TEST(WordTextBody, ASectionAfterOneWithoutHeaderKeepsItsOwn) {
    Document d;
    d.AddPage({docx_text_test::Plain(std::string("a\x11")), docx_text_test::Plain(std::string("b\x11")),
               docx_text_test::Plain("c\r")});
    // Section 1 has no header; section 2 has one, which section 3 repeats.
    d.AddHeaderFooter(2, CHeaderFooter::kHeader, {docx_text_test::Plain("Two\r")});
    d.AddHeaderFooter(3, CHeaderFooter::kHeader, {docx_text_test::Plain("Two\r")});
    d.AddHeaderFooter(3, CHeaderFooter::kFooter, {docx_text_test::Plain("Foot\r")});
    Body b(d);
    const std::string xml = b.All();
    EXPECT_EQ(Count(xml, "<w:headerReference"), 1u) << xml;
    EXPECT_EQ(Count(xml, "<w:footerReference"), 1u) << xml;
    // The header belongs to the second section's properties.
    const size_t second = xml.find("<w:sectPr>", xml.find("<w:sectPr>") + 1);
    EXPECT_LT(second, xml.find("<w:headerReference"));
    EXPECT_GT(xml.find("<w:sectPr>", second + 1), xml.find("<w:headerReference"));
    b.package.Close();
    EXPECT_NE(b.package.Read("word/header1.xml").find(">Two</w:t>"), std::string::npos);
    EXPECT_NE(b.package.Read("word/footer1.xml").find(">Foot</w:t>"), std::string::npos);
}

TEST(WordTextBody, HeaderPicturesAreKeptWithTheirOwnRelationships) {
    Document d;
    // The writer's resources hold the picture shape type.
    unsigned char options[236] = {};
    filter_api_interface_io_rec filter{};
    filter.callback = testkit::host::callback;
    // The options buffer and the record are locals of the test, and both last until the pages have
    // been written.
    filter.options = options;
    filter.filter_id = static_cast<int32_t>(word_test::ResourceFile());
    d.doc.m_filter.SetFilterRecord(&filter);
    d.AddPage({docx_text_test::Plain("body\r")});
    d.AddHeaderFooter(1, CHeaderFooter::kHeader,
                      {docx_text_test::Plain(std::string("Logo\x1D"
                                                         "Co\r"))});
    CHeaderFooter* header = d.doc.m_headersFooters.GetHeaderFooter(1, CHeaderFooter::kHeader);
    ASSERT_NE(header, nullptr);
    const FSRef file = word_test::MakeFile("logo.png", "PNG!");
    CImages image{};
    image.InitialiseImages(d.doc.m_wrapper);
    // The file reference is copied byte by byte into the image's record, whose field need not have
    // the type FSRef.
    std::memcpy(image.m_info.m_fileRef, &file, sizeof file);
    image.m_info.m_value = 1;
    image.m_width = 100;
    image.m_height = 50;
    image.m_imageType = 0x504E4766;  // 'PNGf'
    ASSERT_EQ(header->m_images.AddImagesToList(&image), 0);

    Body b(d);
    // The folder for the pictures has to be there before the body is written, and the registry
    // must be set on the section before it as well, since the header's picture is copied while its
    // section ends.
    ASSERT_EQ(b.package.files.CreateFolder(":word:media"), 0);
    CXMLImages images;
    images.InitializeImages();
    b.section.SetMediaRegistry(&images);
    // With the counter at 4 the header gets rId5 in the document's relationships. The picture gets
    // rId1, because the header's part counts its own from the start.
    b.package.counter = 4;
    const std::string xml = b.All();
    EXPECT_NE(xml.find("<w:headerReference r:id=\"rId5\" w:type=\"default\"/>"), std::string::npos) << xml;
    b.package.Close();
    // The registry is released with the document's wrapper, so this has to come while the document
    // still exists.
    images.DisposeImages(d.doc.m_wrapper);
    // The picture stands between the header's words, named by the header's
    // own relationship, with its shape type in the same part.
    const std::string part = b.package.Read("word/header1.xml");
    const size_t picture = part.find("<v:imagedata r:id=\"rId1\"/>");
    ASSERT_NE(picture, std::string::npos) << part;
    // The shape type must stand in the header before the picture that uses it; one in the
    // document's body would not be seen from this part.
    EXPECT_LT(part.find(">Logo</w:t>"), part.find("<v:shapetype id=\"_x0000_t75\""));
    EXPECT_LT(picture, part.find(">Co</w:t>"));
    EXPECT_EQ(SchemaErrors(part), "");
    EXPECT_NE(b.package.Read("word/_rels/header1.xml.rels")
                  .find("<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                        "2006/relationships/image\" Target=\"media/image1.png\"/></Relationships>"),
              std::string::npos)
        << b.package.Read("word/_rels/header1.xml.rels");
    EXPECT_EQ(b.package.Read("word/media/image1.png"), "PNG!");
    // The picture must be named in the header's relationships alone.
    EXPECT_EQ(b.package.Read("word/_rels/document.xml.rels").find("media/"), std::string::npos);
}

TEST(WordTextBody, APartThatCannotBeRegisteredLeavesNoForkOpen) {
    // The relationships part cannot be written: the note and comment parts
    // fail after their files were made.
    for (bool comment : {false, true}) {
        Document d;
        CPage* page =
            d.AddPage({docx_text_test::Plain(std::string("x\x0E"
                                                         "1\r"))});
        d.AddNote(1, 0, {docx_text_test::Plain("note\r")});
        if (comment) {
            CAnnotation a;
            a.InitializeAnnotation(d.doc.m_wrapper);
            a.m_anchor = 0;
            a.m_kind = 1;
            BuildText(a.m_text, {docx_text_test::Plain("remark\r")});
            ASSERT_EQ(page->m_annotations.AddAnnotationToList(&a), 0);
        }
        Body b(d);
        // Counted after the body has opened the package's own forks, so that a difference can come
        // only from what the writing opens.
        const long forks = tvmac_open_fork_count();
        // Sets the section up a second time, now with -1 in place of the relationships fork. The
        // other arguments are those of the constructor.
        b.section.Initialize(&b.w.xml, &d.doc, &b.package.files, b.package.contentTypes.fork, -1,
                             &b.package.counter, &b.package.common);
        EXPECT_NE(b.Page(0), 0) << comment;
        // Closing must succeed after the failed page and must release what was opened before the
        // failure. The error itself was reported by the page.
        EXPECT_EQ(b.section.CloseFiles(), 0) << comment;
        EXPECT_EQ(tvmac_open_fork_count(), forks) << comment;
    }
}

// A page whose one run "site" links to the target outside the document.
void AddLinkedPage(Document& d, const char16_t* target) {
    CPage* page = d.AddPage({docx_text_test::Plain("site\r")});
    CWrapper w = d.doc.m_wrapper;
    CAnnotation a;
    a.InitializeAnnotation(w);
    // The link covers the run that starts at offset 0. With link data the kind 13 leads to an
    // outside target; without it, as in the test of bookmarks, it leads to a place in the
    // document.
    a.m_anchor = 0;
    a.m_kind = 13;
    a.m_linkData = Block(w, Utf16(target));
    page->m_annotations.AddAnnotationToList(&a);
}

// Web and mail targets become links to outside the package; a target of
// any other scheme (a script, a file, a program) leaves its run plain text.
TEST(WordTextBody, ExternalLinkTargets) {
    const struct {
        const char16_t* target;
        const char* relationship;  // null: no link
    } cases[] = {
        {u"http://x.org/a{b}c&d?q", "Target=\"http://x.org/a%7Bb%7Dc&amp;d?q\" TargetMode=\"External\""},
        {u" HTTPS://x.org ", "Target=\"HTTPS://x.org\" TargetMode=\"External\""},
        {u"mailto:a@x.org", "Target=\"mailto:a@x.org\" TargetMode=\"External\""},
        {u"javascript:alert(1)", nullptr},
        {u"file:///etc/passwd", nullptr},
        {u"x.exe", nullptr},
    };
    for (const auto& c : cases) {
        Document d;
        AddLinkedPage(d, c.target);
        Body b(d);
        // The next id after 9 is the rId10 that the link must carry.
        b.package.counter = 9;
        const std::string xml = b.All();
        b.package.Close();
        const std::string rels = b.package.Read("word/_rels/document.xml.rels");
        EXPECT_NE(xml.find(">site</w:t>"), std::string::npos) << xml;
        if (c.relationship != nullptr) {
            EXPECT_NE(xml.find("<w:hyperlink r:id=\"rId10\"><w:r>"), std::string::npos) << xml;
            EXPECT_NE(rels.find(c.relationship), std::string::npos) << rels;
        } else {
            // A refused target must leave no trace in either place: no hyperlink round the words
            // and no outside relationship in the package.
            EXPECT_EQ(xml.find("hyperlink"), std::string::npos) << xml;
            EXPECT_EQ(rels.find("External"), std::string::npos) << rels;
        }
    }
}

TEST(WordTextBody, ALinkWhoseRelationshipFailsIsPlainText) {
    Document d;
    AddLinkedPage(d, u"http://x.org");
    Body b(d);
    // The same broken fork as for the note and comment parts, with another outcome. All expects
    // each page to return 0, so a link that cannot be registered costs the link and not the
    // document.
    b.section.Initialize(&b.w.xml, &d.doc, &b.package.files, b.package.contentTypes.fork, -1,
                         &b.package.counter, &b.package.common);
    const std::string xml = b.All();
    EXPECT_EQ(xml.find("hyperlink"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">site</w:t>"), std::string::npos);
}

// Writes the same document again and again, letting one more allocation succeed each time, until a
// round has no error. Each failing round must report the memory error and leave no block behind.
// The document holds a bookmark, a comment, a note, a section break, a page break and a header, so
// their allocations are all met on the way.
TEST(WordTextBody, EveryFailingAllocationIsReported) {
    const long before = testkit::live_blocks();
    long budget = 0;
    for (;; ++budget) {
        // A limit on the rounds, so that a writer that goes on failing ends the test and does not
        // loop without end.
        ASSERT_LT(budget, 4000);
        long err = 0;
        {
            Document d;
            TextRun marked = docx_text_test::Plain("Mark ");
            marked.style.m_faceStyle = 0x200000;
            TextRun comment = docx_text_test::Plain("said");
            d.AddPage({marked, comment,
                       docx_text_test::Plain(std::string("x\x0E"
                                                         "1 <&>\x11")),
                       docx_text_test::Plain(std::string("y\x06"
                                                         "z\r"))});
            d.AddPage({docx_text_test::Plain("last\r")});
            // The page is taken from the list after both pages were added, since adding one may
            // move the others.
            CPage* page = d.doc.m_pages.GetIndexPage(0);
            d.AddSection(0, {{200, 10}, {200, 0}});
            d.AddHeaderFooter(1, CHeaderFooter::kHeader, {docx_text_test::Plain("head\r")});
            // Offsets by run: "Mark " takes 0 to 4, "said" 5 to 8, "x" is at 9 and the placeholder
            // at 10. The comment's anchor of 5 is the start of "said".
            d.AddNote(10, 0, {docx_text_test::Plain("note\r")});
            CAnnotation a;
            a.InitializeAnnotation(d.doc.m_wrapper);
            a.m_anchor = 5;
            a.m_kind = 1;
            a.m_author = Block(d.doc.m_wrapper, Utf16(u"Ann"));
            BuildText(a.m_text, {docx_text_test::Plain("text\r")});
            page->m_annotations.AddAnnotationToList(&a);
            Body b(d);
            // Armed after the document and the body are built, so the budget is spent on the
            // writing alone.
            testkit::host::fail_after(budget);
            err = b.Page(0);
            if (err == 0) err = b.Page(1);
            // The files are closed after a failed page too, because they may hold blocks and
            // forks. The first error is the one kept; the result of closing counts when the pages
            // had none.
            const long closed = b.section.CloseFiles();
            if (err == 0) err = closed;
            // Ends the failing before the text is read and the objects are destroyed, as these
            // steps are not what is tested.
            testkit::host::reset();
            // In the round that succeeds, each special piece must be in the text. Otherwise the
            // loop could have ended without passing through their code.
            if (err == 0) {
                const std::string xml = b.w.Text();
                EXPECT_NE(xml.find("<w:commentReference w:id=\"0\"/>"), std::string::npos);
                EXPECT_NE(xml.find("<w:footnoteReference"), std::string::npos);
                EXPECT_NE(xml.find("<w:headerReference"), std::string::npos);
                EXPECT_NE(xml.find("<w:bookmarkStart"), std::string::npos);
            }
        }
        // Compared after the inner block has ended, when document, body and package are gone. A
        // block still alive was lost on the path that failed at this budget.
        EXPECT_EQ(testkit::live_blocks(), before) << "budget " << budget;
        if (err == 0) break;
        ASSERT_EQ(err, tv_err::kBadBlock) << "budget " << budget;
    }
    // Shows that the loop met a fair number of failures; a writer that ignored them would report
    // no error at a budget of 0.
    EXPECT_GT(budget, 20);
}

}  // namespace
}  // namespace docx_text_test
