// Glyph names into characters, for glyphs a document gives no Unicode for.
#include <gtest/gtest.h>

#include "../src/fz_internal.h"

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
