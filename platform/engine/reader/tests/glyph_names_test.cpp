// Glyph names into characters, for glyphs a document gives no Unicode for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../src/fz_internal.h"
#include "hostile_pdf.h"
#include "reader/reader.h"
#include "testkit/files.h"

TEST(UnicodeOfGlyphName, NamesOfTheGlyphListAndItsConventions) {
    const struct {
        const char* name;
        int unicode;  // 0: no character
    } cases[] = {
        {"A", 'A'},
        {"Aacute", 0xC1},
        {"space", ' '},
        {"quotedblleft", 0x201C},
        {"afii10022", 0x0415},  // Cyrillic by its old registry name
        {"uni0416", 0x0416},
        {"uni0416.alt", 0x0416},  // a variant keeps its base
        {"u1F600", 0x1F600},
        {"a.sc", 'a'},
        {"f_i", 'f'},            // a ligature stands for its first letter
        {"parenleftBigg", '('},  // TeX's larger sizes of a symbol
        {"summationdisplay", 0x2211},
        {"integraltext", 0x222B},
        {"parenlefttp", 0},  // a piece of a tall bracket is no character
        {"uniD800", 0},      // a lone surrogate is no character
        {"uni001F", 0},      // nor a control
        {"uniZZZZ", 0},
        {"g123", 0},  // a made-up name
        {".notdef", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(rd_unicode_of_glyph_name(c.name), c.unicode) << c.name;
    EXPECT_EQ(rd_unicode_of_glyph_name(nullptr), 0);
}

namespace {

// A page in two Type 3 fonts of numbered glyph names, as TeX's bitmap fonts
// come: each has an "l" (with a foot three stems wide in the first, a bare
// stem in the second) and, at TeX's codes, quotes and the "fi" ligature.
std::string tex_bitmap_page(bool older_encoding) {
    const std::string lig = older_encoding ? "12" : "28";  // where "fi" stands
    const std::string glyph_l_serif =
        "100 0 0 0 100 700 d1 40 60 20 640 re f 20 0 60 60 re f 30 640 30 60 re f";
    const std::string glyph_l_sans = "100 0 0 0 100 700 d1 40 0 20 700 re f";
    const std::string box = "100 0 0 0 100 700 d1 10 0 80 500 re f";
    auto font = [&](int procs) {
        return "<</Type/Font/Subtype/Type3/Name/F" + std::to_string(procs) +
               "/FontBBox[0 0 100 700]/FontMatrix[0.01 0 0 0.01 0 0]/CharProcs " + std::to_string(procs) +
               " 0 R/Encoding<</Differences[16/a16/a17 " + lig + "/a" + lig +
               " 108/a108]>>/FirstChar 16/LastChar 108/Widths[" + std::string(93, ' ') + "]>>";
    };
    std::string widths;
    for (int c = 16; c <= 108; c++) widths += "100 ";
    auto with_widths = [&](std::string f) { return f.replace(f.find(std::string(93, ' ')), 93, widths); };
    const std::string text = older_encoding ? "(l\\014l) Tj" : "(\\020l\\034l\\021) Tj";
    // Objects: 1 catalog, 2 pages, 3 page, 4 contents, 5-6 fonts, 7-8 glyph
    // tables, 9-12 glyphs.
    return hostile::pdf(
        {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 400]/Contents 4 0 R"
         "/Resources<</Font<</S 5 0 R/N 6 0 R>>>>>>",
         hostile::stream("", "BT /S 20 Tf 40 300 Td " + text + " ET BT /N 20 Tf 40 200 Td " + text + " ET"),
         with_widths(font(7)), with_widths(font(8)),
         "<</a108 9 0 R/a" + lig + " 10 0 R/a16 10 0 R/a17 10 0 R>>",
         "<</a108 11 0 R/a" + lig + " 12 0 R/a16 12 0 R/a17 12 0 R>>", hostile::stream("", glyph_l_serif),
         hostile::stream("", box), hostile::stream("", glyph_l_sans), hostile::stream("", box)});
}

// The objects of a TrueType face embedded whole as an Identity-H font named
// `face`: the Type0 font (its CID font the next object, its map object
// `map`), the CID font (`widths` its W array), then at `map` the map, the
// descriptor and the font file.
std::string type0_font(const std::string& face, int cid, int map) {
    return "<</Type/Font/Subtype/Type0/BaseFont/ABCDEF+" + face + "/Encoding/Identity-H/DescendantFonts[" +
           std::to_string(cid) + " 0 R]/ToUnicode " + std::to_string(map) + " 0 R>>";
}

std::string cid_font(const std::string& face, int descriptor, const std::string& widths) {
    return "<</Type/Font/Subtype/CIDFontType2/BaseFont/ABCDEF+" + face +
           "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
           std::to_string(descriptor) + " 0 R/CIDToGIDMap/Identity/W[" + widths + "]>>";
}

std::string font_descriptor(const std::string& face, const std::string& box, int ascent, int descent,
                            int file) {
    return "<</Type/FontDescriptor/FontName/ABCDEF+" + face + "/Flags 32/FontBBox[" + box +
           "]/ItalicAngle 0/Ascent " + std::to_string(ascent) + "/Descent " + std::to_string(descent) +
           "/CapHeight 700/StemV 80/FontFile2 " + std::to_string(file) + " 0 R>>";
}

std::string font_file(const std::string& ttf) {
    return hostile::stream("/Length1 " + std::to_string(ttf.size()), ttf);
}

// A ToUnicode map of `n` entries (code and text pairs).
std::string to_unicode(int n, const std::string& entries) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def /CMapType 2 "
           "def\n"
           "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
           std::to_string(n) + " beginbfchar " + entries +
           " endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

// A one-byte ToUnicode map stream of `n` entries (code and text pairs).
std::string byte_to_unicode(int n, const std::string& entries) {
    return hostile::stream(
        "",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange "
        "<00> <FF> endcodespacerange " +
            std::to_string(n) + " beginbfchar " + entries +
            " endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
}

std::string utf8_text(const reader::page_model& page, size_t line) {
    std::string s;
    size_t n = 0;
    for (const reader::paragraph& p : page.paragraphs)
        for (const reader::text_line& l : p.lines)
            if (n++ == line)
                for (const reader::glyph& g : l.glyphs) {
                    char32_t c = g.c;
                    if (c < 0x80)
                        s += char(c);
                    else
                        s += "<" + std::to_string(unsigned(c)) + ">";
                }
    return s;
}

}  // namespace

// TeX's bitmap fonts name their glyphs by number: the ligatures become
// their letters, the quotes and dashes their characters, by the encoding
// the font's ligatures show; a font with serifs on its "l" reads as serif.
TEST(TexBitmapFonts, CodesBecomeLettersAndShapesTellTheSerif) {
    testkit::TempDir tmp("tvtexfonts");
    const struct {
        bool older;
        const char* text;
    } cases[] = {{false, "<8220>lfil<8221>"}, {true, "lfil"}};
    for (const auto& c : cases) {
        const std::string path =
            tmp.write(c.older ? "older.pdf" : "cork.pdf", tex_bitmap_page(c.older)).string();
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(path, {}, doc), 0) << c.older;
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(utf8_text(doc.pages[0], 0), c.text) << c.older;
        EXPECT_EQ(utf8_text(doc.pages[0], 1), c.text) << c.older;
        ASSERT_EQ(doc.fonts.size(), 2u);
        int serifs = 0;
        for (const reader::font_info& f : doc.fonts) serifs += f.serif ? 1 : 0;
        EXPECT_EQ(serifs, 1) << c.older;
        EXPECT_TRUE(doc.fonts[0].serif) << doc.fonts[0].name;
    }
}

// A face that draws a CJK radical and its ideograph with one glyph maps the
// glyph back to the radical: the text reads the ideograph the page shows,
// as a reader searching it expects (a Kangxi radical and one of the
// supplement, beside the ideograph itself).
TEST(CjkRadicals, ReadAsTheIdeographsTheyDraw) {
    testkit::TempDir tmp("tvradicals");
    const std::string path =
        tmp.write("radicals.pdf",
                  hostile::one_page("/Contents 4 0 R/Resources<</Font<</F 5 0 R>>>>",
                                    {hostile::stream("", "BT /F 20 Tf 20 150 Td (abcd) Tj ET"),
                                     "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode 6 0 R>>",
                                     byte_to_unicode(4, "<61> <2F26> <62> <2ED3> <63> <5B50> <64> <2E80>")}))
            .string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    // 子 (U+5B50), 长 (U+957F), 子; a radical drawn as no character of its
    // own stays.
    EXPECT_EQ(utf8_text(doc.pages[0], 0), "<23376><38271><23376><11904>");
}

// The symbol fonts every reader has (not embedded): their codes are no
// letters. ZapfDingbats' "The" is three dingbats, Symbol's "abg" Greek.
TEST(SymbolFonts, CodesBecomeTheirDingbatsAndSymbols) {
    testkit::TempDir tmp("tvsymbolfonts");
    const std::string path =
        tmp.write("symbols.pdf",
                  hostile::pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 400]/Contents 4 0 R"
                                "/Resources<</Font<</Z 5 0 R/S 6 0 R/W 7 0 R/H 9 0 R/M 10 0 R/O 12 0 R>>>>>>",
                                hostile::stream("",
                                                "BT /Z 20 Tf 40 300 Td (The 4) Tj ET "
                                                "BT /S 20 Tf 40 200 Td (abg \\245) Tj ET "
                                                "BT /W 20 Tf 40 100 Td (ab) Tj ET "
                                                "BT /H 20 Tf 40 50 Td (ab) Tj ET "
                                                "BT /M 20 Tf 40 20 Td (av) Tj ET "
                                                "BT /O 20 Tf 40 150 Td "
                                                "(\\267\\225\\247a\\250\\375\\376) Tj ET"),
                                "<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats>>",
                                "<</Type/Font/Subtype/Type1/BaseFont/Symbol>>",
                                "<</Type/Font/Subtype/Type1/BaseFont/SymbolMT/ToUnicode 8 0 R>>",
                                byte_to_unicode(2, "<61> <F061> <62> <F062>"),
                                "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode 8 0 R>>",
                                "<</Type/Font/Subtype/Type1/BaseFont/MTExtra/ToUnicode 11 0 R>>",
                                byte_to_unicode(2, "<61> <F061> <76> <F076>"),
                                "<</Type/Font/Subtype/Type1/BaseFont/OpenSymbol/ToUnicode 13 0 R>>",
                                byte_to_unicode(7,
                                                "<B7> <F0B7> <95> <F095> <A7> <F0A7> <61> <F061> "
                                                "<A8> <F0A8> <FD> <F0FD> <FE> <F0FE>")}))
            .string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    // ZapfDingbats: T a star (U+2734), h a cross (U+2748), e an asterisk
    // (U+2745), 4 a check mark (U+2714).
    EXPECT_EQ(utf8_text(doc.pages[0], 0), "<10036><10056><10053> <10004>");
    // Symbol: alpha, beta, gamma, infinity.
    EXPECT_EQ(utf8_text(doc.pages[0], 1), "<945><946><947> <8734>");
    // A document that maps Symbol's codes to U+F0xx, as office programs
    // write them: the codes are Symbol's. Another font's private
    // characters stay its own.
    EXPECT_EQ(utf8_text(doc.pages[0], 3), "<945><946>");
    EXPECT_EQ(utf8_text(doc.pages[0], 4), "<61537><61538>");
    // MathType's extra font: its vector arrow is the arrow; a code whose
    // character is not known stays private.
    EXPECT_EQ(utf8_text(doc.pages[0], 5), "<61537><8594>");
    // The office suite's symbol font: a word processor's bullets (Symbol's
    // and Wingdings') and a form's boxes, empty, crossed and ticked, at
    // their codes, the rest Windows Latin-1.
    EXPECT_EQ(utf8_text(doc.pages[0], 2), "<8226><8226><9642>a<9723><9746><9745>");
}

namespace {

// A page of Helvetica text whose content is `body`, with a form "X" that
// shows "zz" in the same font.
std::string marked_span_page(const std::string& body) {
    return hostile::pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 400]/Contents 4 0 R"
                         "/Resources<</Font<</H 5 0 R>>/XObject<</X 6 0 R>>>>>>",
                         hostile::stream("", body), "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
                         hostile::stream("/Type/XObject/Subtype/Form/BBox[0 0 400 400]"
                                         "/Resources<</Font<</H 5 0 R>>>>",
                                         "BT /H 20 Tf 40 100 Td (zz) Tj ET")});
}

}  // namespace

// A shaper's cluster whose glyphs the producer marks with the characters
// they stand for (a Bengali vowel sign drawn before its consonant, a
// conjunct drawn as one glyph) reads as those characters, in their order,
// however many glyphs draw them, and so does one glyph its font reads
// otherwise (an office suite's Thai tone mark mapped to a vowel); a span
// of one glyph that is the other bracket of its pair keeps the font's
// reading (a right-to-left line's mirrored bracket is turned later with
// its line).
TEST(MarkedSpans, ClusterGlyphsReadAsTheSpansCharacters) {
    testkit::TempDir tmp("tvmarkedspans");
    const struct {
        const char* body;
        const char* text;
    } cases[] = {
        // three glyphs, two characters: the third glyph adds none
        {"BT /H 20 Tf 40 300 Td /Span<</ActualText<FEFF00580059>>>BDC (abc) Tj EMC ( de) Tj ET", "XY de"},
        // a leader's dots marked as dots and spaces keep their glyphs' reading
        {"BT /H 20 Tf 40 300 Td /Span<</ActualText(. . . .)>>BDC (....) Tj EMC (5) Tj ET", "....5"},
        // one glyph its font reads otherwise: the span's character
        {"BT /H 20 Tf 40 300 Td /Span<</ActualText(Q)>>BDC (a) Tj EMC (bc) Tj ET", "Qbc"},
        // one glyph, the other bracket of its pair: its font's, turned with its line later
        {"BT /H 20 Tf 40 300 Td /Span<</ActualText(\\()>>BDC (\\)) Tj EMC (bc) Tj ET", ")bc"},
        // one glyph, no character or a blank given, or a blank glyph: its font's kept
        {"BT /H 20 Tf 40 300 Td /Span<</ActualText()>>BDC (a) Tj EMC (bc) Tj ET", "abc"},
        {"BT /H 20 Tf 40 300 Td /Span<</ActualText( )>>BDC (a) Tj EMC (bc) Tj ET", "abc"},
        {"BT /H 20 Tf 40 300 Td (a) Tj /Span<</ActualText(.)>>BDC ( ) Tj EMC (bc) Tj ET", "a bc"},
        // filled and stroked, the text comes twice and is matched once
        {"BT 2 Tr /H 20 Tf 40 300 Td /Span<</ActualText(XY)>>BDC (ab) Tj EMC (cd) Tj ET", "XYcd"},
        // a form's glyphs, which the marking does not see, come first
        {"/X Do BT /H 20 Tf 40 300 Td /Span<</ActualText(XY)>>BDC [(a) -10 (b)] TJ EMC (cd) Tj ET", "XYcd"},
        // a span inside other marked content, and one nested in it ignored
        {"/P<</MCID 0>>BDC BT /H 20 Tf 40 300 Td /Span<</ActualText(XY)>>BDC /Span<</ActualText(Q)>>BDC "
         "(ab) Tj EMC (c) Tj EMC (d) Tj ET EMC",
         "XYd"},
    };
    for (const auto& c : cases) {
        const std::string path = tmp.write("marked.pdf", marked_span_page(c.body)).string();
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(path, {}, doc), 0) << c.body;
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(utf8_text(doc.pages[0], 0), c.text) << c.body;
    }
}

// A right-to-left cluster (shin with its qamats, dagesh and shin dot drawn
// as two glyphs) reads as its letter with its marks after it once its line
// is turned; marks of different classes may come in either order, which
// reads the same.
TEST(MarkedSpans, RightToLeftClusterKeepsItsMarksOnItsLetter) {
    testkit::TempDir tmp("tvmarkedrtl");
    const std::string path =
        tmp.write("marked.pdf",
                  marked_span_page("BT /H 20 Tf 40 300 Td /Span<</ActualText<FEFF05E905B805BC05C1>>>"
                                   "BDC (ab) Tj EMC ET"))
            .string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    std::string text = utf8_text(doc.pages[0], 0);
    ASSERT_EQ(text.substr(0, 6), "<1513>");  // shin
    std::vector<std::string> marks;
    for (size_t at = 6; at < text.size();) {
        const size_t end = text.find('>', at) + 1;
        marks.push_back(text.substr(at, end - at));
        at = end;
    }
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, (std::vector<std::string>{"<1464>", "<1468>", "<1473>"})) << text;
}

// A word processor's Bengali: each glyph maps to its own character, in the
// order the shaper drew them, so a vowel sign drawn left of its consonant
// comes first and the two halves of "o" stand on both sides. The line
// reads as written ("bibhag kon shikhi"); a line already written in that
// order (glyphs set unshaped) stays as it is. A web page printer's map
// that gives the consonant's glyph its sign too ("shi" on the "sha") and
// the sign's own glyph none reads the sign once.
TEST(IndicOrder, VowelSignsDrawnBeforeTheirConsonantFollowIt) {
    const std::string ttf = testkit::read_file("/usr/share/fonts/truetype/lohit-bengali/Lohit-Bengali.ttf");
    if (ttf.empty()) GTEST_SKIP() << "no Lohit Bengali font to embed";
    // Lohit Bengali's glyphs: space, ka, kha, ga, da, na, ba, bha, sha, aa, i, e.
    const std::string cmap =
        to_unicode(12,
                   "<0003> <0020> <0043> <0995> <0044> <0996> <0045> <0997> <0054> <09a6> "
                   "<0056> <09a8> <0059> <09ac> <005a> <09ad> <005f> <09b6> <0065> <09be> "
                   "<0066> <09bf> <006c> <09c7>");
    const std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents 4 0 R/Resources<</Font<</F 5 0 R/W 10 0 "
        "R>>>>>>",
        hostile::stream(
            "",
            // i ba bha aa ga, space, e ka aa na, space, i sha i kha
            "BT /F 20 Tf 20 150 Td <00660059005a006500450003006c00430065005600030066005f00660044> Tj "
            "ET\n"
            // ka ba i, space, da e sha: as written
            "BT /F 20 Tf 20 80 Td <00430059006600030054006c005f> Tj ET\n"
            // i, sha (with its i), ba
            "BT /W 20 Tf 20 30 Td <0066005f0059> Tj ET\n"),
        type0_font("Lohit-Bengali", 6, 7),
        cid_font("Lohit-Bengali", 8,
                 "3[276] 67[699 656 655] 84[525] 86[596] 89[556 745] 95[591] 101[289 286] 108[401]"),
        hostile::stream("", cmap),
        font_descriptor("Lohit-Bengali", "-485 -325 1122 760", 760, -325, 9),
        font_file(ttf),
        type0_font("Lohit-Bengali", 6, 11),
        hostile::stream("", to_unicode(3, "<0066> <> <005f> <09b609bf> <0059> <09ac>"))};
    testkit::TempDir tmp("tvindic");
    const std::string path = tmp.write("indic.pdf", hostile::pdf(objects)).string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    // ba i bha aa ga, ka o na, sha i kha i
    EXPECT_EQ(utf8_text(doc.pages[0], 0),
              "<2476><2495><2477><2494><2455> <2453><2507><2472> <2486><2495><2454><2495>");
    // ka ba i, da e sha
    EXPECT_EQ(utf8_text(doc.pages[0], 1), "<2453><2476><2495> <2470><2503><2486>");
    // sha i ba
    EXPECT_EQ(utf8_text(doc.pages[0], 2), "<2486><2495><2476>");
}

// A web page printer's Bengali, each cluster marked with its characters:
// a conjunct with its vowel sign ("kssi", the sign drawn first, the
// conjunct's glyph mapped to nothing) read twice on one line keeps its
// letters both times, and a mark drawn with no advance under its
// consonant, a little off the line ("ku"), leaves its word whole.
TEST(MarkedSpans, WebPageBengaliClustersReadAsWritten) {
    const std::string ttf = testkit::read_file("/usr/share/fonts/truetype/lohit-bengali/Lohit-Bengali.ttf");
    if (ttf.empty()) GTEST_SKIP() << "no Lohit Bengali font to embed";
    // Lohit Bengali's glyphs: space, e, ka, nna, da, sha, i, u, e sign, k.ssa.
    const std::string cmap =
        to_unicode(10,
                   "<0003> <0020> <003f> <098f> <0043> <0995> <0051> <09a3> <0054> <09a6> "
                   "<005f> <09b6> <0066> <09bf> <0068> <09c1> <006c> <09c7> <00a7> <0000>");
    const std::string kssi =
        "/Span<</ActualText<FEFF099509CD09B709BF>>>BDC 8.4057 0 Td <0066> Tj 4.5774 0 Td "
        "<00a7> Tj EMC 12.9623 0 Td <0051> Tj ";
    const std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents 4 0 R/Resources<</Font<</F 5 0 R>>>>>>",
        hostile::stream(
            "",
            // da kssi nna, space, da kssi nna
            "BT /F 16 Tf 20 150 Td <0054> Tj " + kssi + "9.6749 0 Td <0003> Tj 4.4317 0 Td <0054> Tj " +
                kssi +
                "ET\n"
                // e, ka with u below it, e sign drawn before sha
                "BT /F 16 Tf 20 80 Td <003f> Tj /Span<</ActualText<FEFF099509C1>>>BDC 12.1717 0 Td "
                "<0043> Tj 8.6554 -0.4369 Td <0068> Tj EMC /Span<</ActualText<FEFF09B609C7>>>BDC "
                "2.5384 0.4369 Td <006c> Tj 6.4292 0 Td <005f> Tj EMC ET\n"),
        type0_font("Lohit-Bengali", 6, 7),
        cid_font("Lohit-Bengali", 8,
                 "3[276] 63[761] 67[699] 81[605] 84[525] 95[592] 102[286] 104[0] 108[402] 167[810]"),
        hostile::stream("", cmap),
        font_descriptor("Lohit-Bengali", "-485 -325 1122 760", 760, -325, 9),
        font_file(ttf)};
    testkit::TempDir tmp("tvwebbengali");
    const std::string path = tmp.write("bengali.pdf", hostile::pdf(objects)).string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    // da ka virama ssa i nna, twice
    const std::string word = "<2470><2453><2509><2487><2495><2467>";
    EXPECT_EQ(utf8_text(doc.pages[0], 0), word + " " + word);
    // e ka u sha e
    EXPECT_EQ(utf8_text(doc.pages[0], 1), "<2447><2453><2497><2486><2503>");
}

// A web page printer's bold of a face that has none: its glyphs drawn
// widened as a Type 3 font whose descriptor names the face the page sets
// its other text in. That text reads bold in that face; a Type 3 font
// naming a face the page does not set keeps its own reading.
TEST(Type3Fonts, ACopyOfAFaceOnThePageIsItsBold) {
    for (const std::string face : {"DejaVuSans", "OtherSans"}) {
        SCOPED_TRACE(face);
        const std::vector<std::string> objects = {
            "<</Type/Catalog/Pages 2 0 R>>",
            "<</Type/Pages/Kids[3 0 R]/Count 1>>",
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents 4 0 R"
            "/Resources<</Font<</T 5 0 R/R 9 0 R>>>>>>",
            hostile::stream("", "BT /T 20 Tf 20 150 Td (ABAB) Tj ET BT /R 20 Tf 20 100 Td (ABAB) Tj ET"),
            "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 0 600 700]/FirstChar 65"
            "/LastChar 66/Widths[600 600]/Encoding<</Type/Encoding/Differences[65/g41/g42]>>"
            "/CharProcs<</g41 6 0 R/g42 6 0 R>>/FontDescriptor 7 0 R/ToUnicode 8 0 R>>",
            hostile::stream("", "600 0 0 0 500 700 d1 0 0 500 700 re f"),
            "<</Type/FontDescriptor/FontName/AAAAAA+" + face + "/FontWeight 400/Flags 4/ItalicAngle 0>>",
            hostile::stream("",
                            "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
                            "1 begincodespacerange <00> <FF> endcodespacerange 2 beginbfchar <41> <0041> "
                            "<42> <0042> endbfchar endcmap CMapName currentdict /CMap defineresource pop "
                            "end end"),
            "<</Type/Font/Subtype/TrueType/BaseFont/BCDEFG+DejaVuSans/FirstChar 65/LastChar 66"
            "/Widths[600 600]/Encoding/WinAnsiEncoding>>"};
        testkit::TempDir tmp("tvtype3bold");
        const std::string path = tmp.write("bold.pdf", hostile::pdf(objects)).string();
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(path, {}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_FALSE(doc.pages[0].paragraphs.empty());
        const reader::text_line& line = doc.pages[0].paragraphs[0].lines.at(0);
        EXPECT_EQ(utf8_text(doc.pages[0], 0), "ABAB");
        const reader::font_info& font = doc.fonts.at(size_t(line.glyphs.at(0).font));
        EXPECT_EQ(font.bold, face == "DejaVuSans") << font.name;
        if (face == "DejaVuSans") EXPECT_NE(font.name.find("DejaVu"), std::string::npos) << font.name;
    }
}

// Wingdings' own glyph names, which no glyph list knows, name the
// characters its codes draw (the font need not name them itself: a subset
// often keeps no name table). Another font's unknown names, and those of
// Wingdings' other sets, give nothing: the codes read as the library reads
// them.
TEST(SymbolFonts, WingdingsNamesGiveTheirCharacters) {
    const struct {
        const char* base_font;
        const char* subtype;
        const char* text;  // the four codes' characters, blanks aside
    } cases[] = {
        {"Wingdings", "TrueType", "<10102><10103><11162><128435>"},
        {"Wingdings-Regular", "Type1", "<10102><10103><11162><128435>"},
        {"Arial", "TrueType", "ABCD"},
        {"Wingdings2", "TrueType", "ABCD"},
    };
    testkit::TempDir tmp("tvwingdings");
    for (const auto& c : cases) {
        const std::string path =
            tmp.write("wingdings.pdf",
                      hostile::pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 400]/Contents 4 0 R"
                                    "/Resources<</Font<</W 5 0 R>>>>>>",
                                    hostile::stream("", "BT /W 20 Tf 40 300 Td (ABCD) Tj ET"),
                                    std::string("<</Type/Font/Subtype/") + c.subtype + "/BaseFont/" +
                                        c.base_font +
                                        "/FirstChar 65/LastChar 68/Widths[900 900 900 900]"
                                        "/Encoding<</Type/Encoding/BaseEncoding/WinAnsiEncoding"
                                        "/Differences[65/onesansinv/twosansinv/head2right/pc]>>>>"}))
                .string();
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(path, {}, doc), 0) << c.base_font;
        ASSERT_EQ(doc.pages.size(), 1u);
        std::string text = utf8_text(doc.pages[0], 0);
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        EXPECT_EQ(text, c.text) << c.base_font;
    }
    EXPECT_EQ(rd_unicode_of_wingdings_name("zerosans"), 0x24EA);
    EXPECT_EQ(rd_unicode_of_wingdings_name("windowslogo"), 0x229E);
    EXPECT_EQ(rd_unicode_of_wingdings_name("onesans.alt"), 0);
    EXPECT_EQ(rd_unicode_of_wingdings_name(nullptr), 0);
}

// A web page printer's map that sets a cluster's text on one glyph and
// leaves the cluster's other inked glyphs bare ("Wor" on the "W", nothing
// on the "o" and the "r"; an Arabic word on its last glyph drawn): each
// glyph reads by the embedded font's own map, in the order drawn, where
// the letters came twice or stacked on one glyph.
TEST(ScrambledMaps, EachGlyphReadsByTheFontsOwnMap) {
    const char* face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string ttf = testkit::read_file(face);
    if (ttf.empty()) GTEST_SKIP() << "no DejaVu font to embed";
    // DejaVu Sans's glyphs: W o r d, and teh final, yeh medial, beh initial.
    const std::string cmap = to_unicode(
        7,
        "<003a> <0057006f0072> <0052> <> <0055> <> <0047> <0064> <1490> <0628064a062a> <14ee> <> <148b> <>");
    const std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents 4 0 R/Resources<</Font<</F 5 0 R/W 10 0 "
        "R>>>>>>",
        hostile::stream("",
                        "BT /F 20 Tf 20 150 Td <003a005200550047> Tj ET\n"
                        "BT /F 20 Tf 20 80 Td <149014ee148b> Tj ET\n"),
        type0_font("DejaVuSans", 6, 7),
        cid_font("DejaVuSans", 8, "58[989] 71[635] 82[612] 85[411] 5259[278] 5264[982] 5358[302]"),
        hostile::stream("", cmap),
        font_descriptor("DejaVuSans", "-1021 -463 1793 1232", 928, -236, 9),
        font_file(ttf)};
    testkit::TempDir tmp("tvscrambled");
    const std::string path = tmp.write("scrambled.pdf", hostile::pdf(objects)).string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(utf8_text(doc.pages[0], 0), "Word");
    EXPECT_EQ(utf8_text(doc.pages[0], 1), "<1576><1610><1578>");  // beh, yeh, teh
}

// A web page printer's maps that hand a Latin run's first glyph the line's
// text from its start: the "h" of "hi" maps to the Arabic word before it
// and the space, and the word's own glyph (its first letter, drawn last)
// maps to the word again. The word reads once, where its glyphs are, and
// the "h" as its font draws it. A glyph whose longer text is found on no
// other glyph of its text keeps it: the cluster's text is its own.
TEST(ScrambledMaps, TextRepeatedOnAnotherGlyphReadsOnce) {
    const std::string ttf = testkit::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (ttf.empty()) GTEST_SKIP() << "no DejaVu font to embed";
    auto cmap = [](const std::string& entries, int n) { return hostile::stream("", to_unicode(n, entries)); };
    // DejaVu Sans's glyphs: h i, space, and teh final, yeh medial, beh initial.
    const std::string latin = "<004b> <0628064a062a00200068> <004c> <0069>";
    auto font = [](int to_unicode) { return type0_font("DejaVuSans", 7, to_unicode); };
    const std::string borrowing = "BT /L 20 Tf 20 150 Td <004b004c> Tj /A 20 Tf <0003149014ee148b> Tj ET\n";
    std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents 4 0 R"
        "/Resources<</Font<</L 5 0 R/A 6 0 R/K 12 0 R>>>>>>",
        hostile::stream("", borrowing + "BT /K 20 Tf 20 80 Td <004b004c> Tj ET\n"),
        font(8),
        font(9),
        cid_font("DejaVuSans", 10, "3[318] 75[634 278] 5259[278] 5264[982] 5358[302]"),
        cmap(latin, 2),
        cmap("<0003> <> <1490> <> <14ee> <> <148b> <0628064a062a0020>", 4),
        font_descriptor("DejaVuSans", "-1021 -463 1793 1232", 928, -236, 11),
        font_file(ttf),
        font(13),
        cmap(latin, 2)};
    testkit::TempDir tmp("tvborrowed");
    const std::string path = tmp.write("borrowed.pdf", hostile::pdf(objects)).string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    // A right-to-left line (more Arabic letters than Latin) in reading order.
    EXPECT_EQ(utf8_text(doc.pages[0], 0), "<1576><1610><1578> hi");  // beh, yeh, teh
    const std::string kept = utf8_text(doc.pages[0], 1);
    for (const std::string letter : {"<1576>", "<1610>", "<1578>", "h", "i"}) {
        size_t n = 0;
        for (size_t at = kept.find(letter); at != std::string::npos; at = kept.find(letter, at + 1)) n++;
        EXPECT_EQ(n, 1u) << letter << " in " << kept;
    }

    // On a page turned by a quarter or a half turn the line stays one
    // turned line, its words once each and in reading order: the letters
    // of a line turned on its side all stand in one column, and are no
    // ligature's that keeps its order.
    for (int rotate : {90, 180, 270}) {
        SCOPED_TRACE(rotate);
        objects[2] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Rotate " + std::to_string(rotate) +
                     "/Contents 4 0 R/Resources<</Font<</L 5 0 R/A 6 0 R>>>>>>";
        objects[3] = hostile::stream("", borrowing);
        const std::string turned = tmp.write("turned.pdf", hostile::pdf(objects)).string();
        reader::document_model turned_doc;
        ASSERT_EQ(reader::read_document(turned, {}, turned_doc), 0);
        ASSERT_EQ(turned_doc.pages.size(), 1u);
        size_t lines = 0;
        for (const reader::paragraph& p : turned_doc.pages[0].paragraphs) lines += p.lines.size();
        EXPECT_EQ(lines, 1u);
        EXPECT_EQ(utf8_text(turned_doc.pages[0], 0), "<1576><1610><1578> hi");
    }
}
