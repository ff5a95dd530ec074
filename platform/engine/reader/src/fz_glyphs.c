/* Characters for glyphs the document gives no Unicode for. Part of the
 * MuPDF adapter (its fz_try rules hold here too).
 *
 * MuPDF marks a glyph whose font has no usable mapping (no ToUnicode, an
 * encoding without names) with the replacement character. Before giving
 * up, as other readers do, the glyph's own name in the embedded font is
 * read through the glyph list ("Ohorn", "uni0416", "f_i"), and then the
 * font's built-in Unicode character map is asked which character it draws
 * with that glyph (for a font the document names without embedding it,
 * the standard TrueType glyph order). TeX's bitmap fonts give their
 * ligatures, quotes and dashes by TeX's own codes. The device sits in
 * front of the text extraction and passes everything else on unchanged. */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <mupdf/fitz.h>
#include <stdlib.h>
#include <string.h>

#include "fz_adapter.h"
#include "fz_internal.h"

enum { FONT_CACHE = 16 };
/* The standard TrueType glyph order: space to tilde at glyphs 3 to 97. */
enum { kAsciiGlyphStart = 3, kAsciiGlyphEnd = 98 };
/* After them, the Macintosh standard order goes on with the accented
 * Latin letters and the common signs, up to the ellipsis at glyph 171;
 * past it the office fonts leave out a glyph or two of that order. */
enum { kMacGlyphEnd = 172 };
static const uint16_t kMacGlyphChars[kMacGlyphEnd - kAsciiGlyphEnd] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x2126, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026,
};

/* The characters of the two symbol fonts' own encodings, codes 0x20 to
 * 0xFF (0: none, or a maker's private character): Symbol's Greek and
 * mathematics, ZapfDingbats' dingbats. Office programs set these fonts'
 * text at U+F020 to U+F0FF, the code plus 0xF000. */
static const uint16_t kSymbolChars[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220D, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C,
    0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039,
    0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6,
    0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3,
    0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x0000,
    0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6,
    0x007B, 0x007C, 0x007D, 0x223C, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x03D2,
    0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192,
    0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x0000, 0x0000, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A,
    0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F,
    0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x22C4, 0x2329, 0x0000,
    0x0000, 0x0000, 0x2211, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x232A, 0x222B, 0x2320, 0x0000, 0x2321, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000,
};
static const uint16_t kDingbatChars[224] = {
    0x0020, 0x2701, 0x2702, 0x2703, 0x2704, 0x260E, 0x2706, 0x2707, 0x2708, 0x2709, 0x261B, 0x261E, 0x270C,
    0x270D, 0x270E, 0x270F, 0x2710, 0x2711, 0x2712, 0x2713, 0x2714, 0x2715, 0x2716, 0x2717, 0x2718, 0x2719,
    0x271A, 0x271B, 0x271C, 0x271D, 0x271E, 0x271F, 0x2720, 0x2721, 0x2722, 0x2723, 0x2724, 0x2725, 0x2726,
    0x2727, 0x2605, 0x2729, 0x272A, 0x272B, 0x272C, 0x272D, 0x272E, 0x272F, 0x2730, 0x2731, 0x2732, 0x2733,
    0x2734, 0x2735, 0x2736, 0x2737, 0x2738, 0x2739, 0x273A, 0x273B, 0x273C, 0x273D, 0x273E, 0x273F, 0x2740,
    0x2741, 0x2742, 0x2743, 0x2744, 0x2745, 0x2746, 0x2747, 0x2748, 0x2749, 0x274A, 0x274B, 0x25CF, 0x274D,
    0x25A0, 0x274F, 0x2750, 0x2751, 0x2752, 0x25B2, 0x25BC, 0x25C6, 0x2756, 0x25D7, 0x2758, 0x2759, 0x275A,
    0x275B, 0x275C, 0x275D, 0x275E, 0x0000, 0x2768, 0x2769, 0x276A, 0x276B, 0x276C, 0x276D, 0x276E, 0x276F,
    0x2770, 0x2771, 0x2772, 0x2773, 0x2774, 0x2775, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x2761,
    0x2762, 0x2763, 0x2764, 0x2765, 0x2766, 0x2767, 0x2663, 0x2666, 0x2665, 0x2660, 0x2460, 0x2461, 0x2462,
    0x2463, 0x2464, 0x2465, 0x2466, 0x2467, 0x2468, 0x2469, 0x2776, 0x2777, 0x2778, 0x2779, 0x277A, 0x277B,
    0x277C, 0x277D, 0x277E, 0x277F, 0x2780, 0x2781, 0x2782, 0x2783, 0x2784, 0x2785, 0x2786, 0x2787, 0x2788,
    0x2789, 0x278A, 0x278B, 0x278C, 0x278D, 0x278E, 0x278F, 0x2790, 0x2791, 0x2792, 0x2793, 0x2794, 0x2192,
    0x2194, 0x2195, 0x2798, 0x2799, 0x279A, 0x279B, 0x279C, 0x279D, 0x279E, 0x279F, 0x27A0, 0x27A1, 0x27A2,
    0x27A3, 0x27A4, 0x27A5, 0x27A6, 0x27A7, 0x27A8, 0x27A9, 0x27AA, 0x27AB, 0x27AC, 0x27AD, 0x27AE, 0x27AF,
    0x0000, 0x27B1, 0x27B2, 0x27B3, 0x27B4, 0x27B5, 0x27B6, 0x27B7, 0x27B8, 0x27B9, 0x27BA, 0x27BB, 0x27BC,
    0x27BD, 0x27BE, 0x0000,
};

enum { kSymbolFirst = 0x20, kPrivateSymbols = 0xF000 };

/* The word processor's bullets and a form's tick boxes, Symbol's and
 * Wingdings' codes, which the office suite sets in its own symbol font at
 * their private codes (Wingdings' ticked box is no Latin-1 thorn). */
static const struct {
    uint16_t code, c;
} kOfficeBullets[] = {{0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x71, 0x2751}, {0x72, 0x2752},
                      {0x76, 0x2756}, {0xA1, 0x25CB}, {0xA7, 0x25AA}, {0xA8, 0x25FB}, {0xB7, 0x2022},
                      {0xD8, 0x27A2}, {0xFB, 0x2718}, {0xFC, 0x2714}, {0xFD, 0x2612}, {0xFE, 0x2611}};

/* The codes of MathType's extra symbol font whose characters are known:
 * the vector arrow set over a letter. */
static const struct { uint16_t code, c; } kMathExtraChars[] = {{0x76, 0x2192}};

typedef enum { kPlainFont, kSymbolFont, kDingbatFont, kMathExtraFont, kOfficeSymbolFont } symbol_kind;

/* Which of the symbol fonts the font is, by its name (a subset's
 * "ABCDEF+" prefix and a maker's "MT" or "ITC" do not matter). */
static symbol_kind symbol_font_kind(fz_context* ctx, fz_font* font) {
    const char* name = fz_font_name(ctx, font);
    if (!name) return kPlainFont;
    if (strstr(name, "Dingbats")) return kDingbatFont;
    if (strstr(name, "MTExtra") || strstr(name, "MT Extra") || strstr(name, "MT-Extra"))
        return kMathExtraFont;
    /* The office suite's own symbol font: it sets its characters at the
     * code plus 0xF000, the code that of the Windows Latin-1 page (a
     * bullet at U+F095), or a word processor's bullet kept at its code. */
    if (strstr(name, "OpenSymbol")) return kOfficeSymbolFont;
    if (strstr(name, "Symbol") && !strstr(name, "Symbols")) return kSymbolFont;
    return kPlainFont;
}

/* The character of a symbol font's code (0x20 to 0xFF, or its private
 * form from U+F020); 0 where it has none. */
static int symbol_char(symbol_kind kind, int code) {
    if (code >= kPrivateSymbols + kSymbolFirst && code <= kPrivateSymbols + 0xFF) code -= kPrivateSymbols;
    const unsigned k = (unsigned)(code - kSymbolFirst);
    if (kind == kMathExtraFont) {
        size_t i;
        for (i = 0; i < sizeof kMathExtraChars / sizeof *kMathExtraChars; i++)
            if (kMathExtraChars[i].code == code) return kMathExtraChars[i].c;
        return 0;
    }
    if (kind == kOfficeSymbolFont) {
        size_t i;
        for (i = 0; i < sizeof kOfficeBullets / sizeof *kOfficeBullets; i++)
            if (kOfficeBullets[i].code == code) return kOfficeBullets[i].c;
        return code >= 0x20 && code <= 0xFF ? fz_unicode_from_windows_1252[code] : 0;
    }
    if (kind == kPlainFont || k >= sizeof kSymbolChars / sizeof *kSymbolChars) return 0;
    return (kind == kDingbatFont ? kDingbatChars : kSymbolChars)[k];
}

/* Wingdings names its glyphs in words of its own ("onesansinv",
 * "head2right") that no glyph list knows; sorted by name, each with the
 * character the Unicode Standard gives its code. */
typedef struct {
    const char* name;
    int32_t c;
} named_char;
static const named_char kWingdingsNames[] = {
    {"airplane", 0x2708},
    {"ampersandit", 0x1F675},
    {"ampersanditlc", 0x1F670},
    {"aquarius", 0x2652},
    {"aries", 0x2648},
    {"arrowdwnleft1", 0x2BB0},
    {"arrowdwnrt1", 0x2BB1},
    {"arrowleftdwn1", 0x2BB6},
    {"arrowleftup1", 0x2BB4},
    {"arrowrtdwn1", 0x2BB7},
    {"arrowrtup1", 0x2BB5},
    {"arrowupleft1", 0x2BB2},
    {"arrowuprt1", 0x2BB3},
    {"ballpoint", 0x1F5B2},
    {"barb2down", 0x1F86B},
    {"barb2left", 0x1F868},
    {"barb2ne", 0x1F86D},
    {"barb2nw", 0x1F86C},
    {"barb2right", 0x1F86A},
    {"barb2se", 0x1F86E},
    {"barb2sw", 0x1F86F},
    {"barb2up", 0x1F869},
    {"barb4down", 0x1F87B},
    {"barb4left", 0x1F878},
    {"barb4ne", 0x1F87D},
    {"barb4nw", 0x1F87C},
    {"barb4right", 0x1F87A},
    {"barb4se", 0x1F87E},
    {"barb4sw", 0x1F87F},
    {"barb4up", 0x1F879},
    {"bdash1", 0x1F8AC},
    {"bdash2", 0x1F8AD},
    {"bdown", 0x21E9},
    {"bell", 0x1F56D},
    {"bleft", 0x21E6},
    {"bleftright", 0x2B04},
    {"bne", 0x2B01},
    {"bnw", 0x2B00},
    {"bomb", 0x1F4A3},
    {"book", 0x1F56E},
    {"box2", 0x25FB},
    {"box3", 0x25A1},
    {"box4", 0x1F790},
    {"boxcheckbld", 0x1F5F9},
    {"boxshadowdwn", 0x2751},
    {"boxshadowup", 0x2752},
    {"boxxmarkbld", 0x1F5F7},
    {"bright", 0x21E8},
    {"bse", 0x2B02},
    {"bsw", 0x2B03},
    {"budleafne", 0x1F662},
    {"budleafnw", 0x1F660},
    {"budleafse", 0x1F663},
    {"budleafsw", 0x1F661},
    {"bup", 0x21E7},
    {"bupdown", 0x21F3},
    {"cancer", 0x264B},
    {"candle", 0x1F56F},
    {"capricorn", 0x2651},
    {"checkbld", 0x2714},
    {"circle2", 0x00B7},
    {"circle4", 0x2022},
    {"circle6", 0x25CF},
    {"circledown", 0x2B8B},
    {"circleleft", 0x2B88},
    {"circleright", 0x2B8A},
    {"circleshadowdwn", 0x1F53E},
    {"circleshadowup", 0x1F53F},
    {"circlestar", 0x272A},
    {"circleup", 0x2B89},
    {"clear", 0x2327},
    {"command", 0x2318},
    {"crescentstar", 0x262A},
    {"crossceltic", 0x1F548},
    {"crossmaltese", 0x2720},
    {"crossoutline", 0x1F546},
    {"crossshadow", 0x271E},
    {"crosstar2", 0x2726},
    {"cuspopen", 0x27E1},
    {"cuspopen1", 0x2311},
    {"deleteleft", 0x232B},
    {"deleteright", 0x2326},
    {"dodecastar3", 0x2739},
    {"droplet", 0x1F4A7},
    {"eightoclock", 0x1F557},
    {"eightsans", 0x2467},
    {"eightsansinv", 0x277D},
    {"elevenoclock", 0x1F55A},
    {"envelopeback", 0x1F582},
    {"envelopefront", 0x1F583},
    {"escape", 0x2BB9},
    {"filecabinet", 0x1F5C4},
    {"filetalltext", 0x1F5CF},
    {"filetalltext1", 0x1F4C4},
    {"filetalltext3", 0x1F5D0},
    {"fiveoclock", 0x1F554},
    {"fivesans", 0x2464},
    {"fivesansinv", 0x277A},
    {"flag", 0x1F3F3},
    {"floppy3", 0x1F5AB},
    {"floppy5", 0x1F5AC},
    {"folder", 0x1F4C1},
    {"folderopen", 0x1F4C2},
    {"fouroclock", 0x1F553},
    {"foursans", 0x2463},
    {"foursansinv", 0x2779},
    {"frownface", 0x2639},
    {"gemini", 0x264A},
    {"handhalt", 0x1F590},
    {"handok", 0x1F44C},
    {"handptdwn", 0x261F},
    {"handptleft", 0x261C},
    {"handptright", 0x261E},
    {"handptup", 0x261D},
    {"handv", 0x270C},
    {"handwrite", 0x270D},
    {"handwriteleft", 0x1F58E},
    {"harddisk", 0x1F5B4},
    {"head2down", 0x2B9B},
    {"head2left", 0x2B98},
    {"head2right", 0x2B9A},
    {"head2up", 0x2B99},
    {"hexstar2", 0x2736},
    {"hourglass", 0x231B},
    {"keyboard", 0x1F5AE},
    {"leafccwne", 0x1F656},
    {"leafccwnw", 0x1F654},
    {"leafccwse", 0x1F657},
    {"leafccwsw", 0x1F655},
    {"leafne", 0x1F652},
    {"leafnw", 0x1F650},
    {"leafse", 0x1F653},
    {"leafsw", 0x1F651},
    {"leo", 0x264C},
    {"libra", 0x264E},
    {"lozenge4", 0x2B27},
    {"lozenge6", 0x29EB},
    {"mailboxflagdwn", 0x1F4EA},
    {"mailboxflagup", 0x1F4EB},
    {"mailbxopnflgdwn", 0x1F4ED},
    {"mailbxopnflgup", 0x1F4EC},
    {"mouse2button", 0x1F5B0},
    {"neutralface", 0x1F610},
    {"nineoclock", 0x1F558},
    {"ninesans", 0x2468},
    {"ninesansinv", 0x277E},
    {"octastar2", 0x2734},
    {"octastar4", 0x2735},
    {"om", 0x0950},
    {"oneoclock", 0x1F550},
    {"onesans", 0x2460},
    {"onesansinv", 0x2776},
    {"pc", 0x1F5B3},
    {"pencil", 0x1F589},
    {"pennant", 0x1F3F1},
    {"pentastar2", 0x2605},
    {"pisces", 0x2653},
    {"query", 0x2BD1},
    {"quiltsquare2", 0x1F66A},
    {"quiltsquare2inv", 0x1F66B},
    {"quotedbllftbld", 0x1F676},
    {"quotedblrtbld", 0x1F677},
    {"readingglasses", 0x1F453},
    {"registercircle", 0x2316},
    {"registersquare", 0x2BD0},
    {"rhombus4", 0x2B25},
    {"rhombus6", 0x25C6},
    {"ring2", 0x26AA},
    {"ring4", 0x1F786},
    {"ring6", 0x1F788},
    {"ringbutton2", 0x25C9},
    {"rosette", 0x1F3F5},
    {"rosettesolid", 0x1F3F6},
    {"saggitarius", 0x2650},
    {"scissors", 0x2702},
    {"scissorscutting", 0x2701},
    {"scorpio", 0x264F},
    {"sevenoclock", 0x1F556},
    {"sevensans", 0x2466},
    {"sevensansinv", 0x277C},
    {"sixoclock", 0x1F555},
    {"sixsans", 0x2465},
    {"sixsansinv", 0x277B},
    {"skullcrossbones", 0x2620},
    {"smileface", 0x263A},
    {"snowflake", 0x2744},
    {"square2", 0x25AA},
    {"square4", 0x25AA},
    {"square6", 0x25A0},
    {"starofdavid", 0x2721},
    {"starshadow", 0x2730},
    {"sunshine", 0x263C},
    {"tapereel", 0x2707},
    {"target", 0x25CE},
    {"taurus", 0x2649},
    {"telephonesolid", 0x1F57F},
    {"telhandsetcirc", 0x2706},
    {"tenoclock", 0x1F559},
    {"tensans", 0x2469},
    {"tensansinv", 0x277F},
    {"threeoclock", 0x1F552},
    {"threesans", 0x2462},
    {"threesansinv", 0x2778},
    {"thumbdown", 0x1F44E},
    {"thumbup", 0x1F44D},
    {"tristar2", 0x1F7C2},
    {"twelveoclock", 0x1F55B},
    {"twooclock", 0x1F551},
    {"twosans", 0x2461},
    {"twosansinv", 0x2777},
    {"vineleafboldne", 0x1F65E},
    {"vineleafboldnw", 0x1F65C},
    {"vineleafboldse", 0x1F65F},
    {"vineleafboldsw", 0x1F65D},
    {"virgo", 0x264D},
    {"wheel", 0x2638},
    {"windowslogo", 0x229E},
    {"xmarkbld", 0x1F5F6},
    {"xrhombus", 0x2756},
    {"yinyang", 0x262F},
    {"zerosans", 0x24EA},
    {"zerosansinv", 0x24FF},
};

static int by_wingdings_name(const void* key, const void* entry) {
    return strcmp((const char*)key, ((const named_char*)entry)->name);
}

int rd_unicode_of_wingdings_name(const char* name) {
    const void* hit;
    if (!name) return 0;
    hit = bsearch(name, kWingdingsNames, sizeof kWingdingsNames / sizeof *kWingdingsNames,
                  sizeof *kWingdingsNames, by_wingdings_name);
    return hit ? (int)((const named_char*)hit)->c : 0;
}

/* Whether a font name is Wingdings' (not its second and third sets,
 * which name their glyphs otherwise): "ABCDEF+Wingdings-Regular". */
static int is_wingdings_name(const char* name) {
    const char* at = name ? strstr(name, "Wingdings") : NULL;
    if (!at) return 0;
    at += strlen("Wingdings");
    while (*at == ' ' || *at == '-' || *at == ',') at++;
    return !(*at >= '0' && *at <= '9');
}

/* ---- glyph names the document gives ----
 * A simple font's encoding may name its codes with names the library
 * reads no character from (Wingdings' own, from a subset that dropped the
 * font's name table): the glyphs those codes draw take the names'
 * characters. */
struct rd_glyph_names {
    struct {
        pdf_font_desc* font; /* kept: the store then keeps its glyphs' font */
        int gid, c;
    } * items;
    int n, cap;
    /* Glyphs of inked outline fonts that no reading gave a character
     * (fonts borrowed: the page's run keeps them). */
    struct {
        const fz_font* font;
        int gid;
    } * lost;
    int n_lost, cap_lost;
    /* Type 3 fonts whose descriptor names a face (kept), and the names of
     * the page's outline fonts, subset tags off. */
    struct {
        pdf_font_desc* font;
        char name[64];
    } * copies;
    int n_copies, cap_copies;
    char (*faces)[64];
    int n_faces, cap_faces;
};

void rd_note_lost_glyph(fz_context* ctx, rd_glyph_names* names, const fz_font* font, int gid) {
    int k;
    if (!names || gid <= 0) return;
    for (k = 0; k < names->n_lost; k++)
        if (names->lost[k].font == font && names->lost[k].gid == gid) return;
    if (names->n_lost == names->cap_lost) {
        const int cap = names->cap_lost ? 2 * names->cap_lost : 8;
        names->lost = fz_realloc(ctx, names->lost, (size_t)cap * sizeof *names->lost);
        names->cap_lost = cap;
    }
    names->lost[names->n_lost].font = font;
    names->lost[names->n_lost].gid = gid;
    names->n_lost++;
}

int rd_glyph_lost(const rd_glyph_names* names, const fz_font* font, int gid) {
    int k;
    for (k = 0; names && k < names->n_lost; k++)
        if (names->lost[k].font == font && names->lost[k].gid == gid) return 1;
    return 0;
}

/* Notes the glyph names of one font dictionary that give characters. */
static void names_of_font(fz_context* ctx, pdf_document* doc, pdf_obj* rdb, pdf_obj* font,
                          rd_glyph_names* names) {
    pdf_obj* subtype = pdf_dict_get(ctx, font, PDF_NAME(Subtype));
    pdf_obj* diff = pdf_dict_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(Encoding)), PDF_NAME(Differences));
    pdf_font_desc* desc = NULL;
    int i, n, code = 0;
    if (!pdf_name_eq(ctx, subtype, PDF_NAME(Type1)) && !pdf_name_eq(ctx, subtype, PDF_NAME(TrueType)) &&
        !pdf_name_eq(ctx, subtype, PDF_NAME(MMType1)))
        return;
    if (!pdf_is_array(ctx, diff) || !is_wingdings_name(pdf_dict_get_name(ctx, font, PDF_NAME(BaseFont))))
        return;
    n = pdf_array_len(ctx, diff);
    fz_var(desc);
    fz_try(ctx) {
        for (i = 0; i < n; i++) {
            pdf_obj* o = pdf_array_get(ctx, diff, i);
            int c;
            if (pdf_is_int(ctx, o)) {
                code = pdf_to_int(ctx, o);
                continue;
            }
            c = pdf_is_name(ctx, o) ? rd_unicode_of_wingdings_name(pdf_to_name(ctx, o)) : 0;
            if (c && code >= 0 && code < 256) {
                int gid, k;
                if (!desc) desc = pdf_load_font(ctx, doc, rdb, font);
                gid = desc->cid_to_gid && (size_t)code < desc->cid_to_gid_len ? desc->cid_to_gid[code] : code;
                /* A font the document does not embed draws its unknown
                 * names with one glyph or none: that glyph says nothing. */
                for (k = 0; k < names->n; k++)
                    if (names->items[k].font == desc && names->items[k].gid == gid) break;
                if (gid <= 0 || k < names->n) {
                    if (k < names->n && names->items[k].c != c) names->items[k].c = 0;
                    code++;
                    continue;
                }
                if (names->n == names->cap) {
                    const int cap = names->cap ? 2 * names->cap : 16;
                    names->items = fz_realloc(ctx, names->items, (size_t)cap * sizeof *names->items);
                    names->cap = cap;
                }
                names->items[names->n].font = pdf_keep_font(ctx, desc);
                names->items[names->n].gid = gid;
                names->items[names->n].c = c;
                names->n++;
            }
            code++;
        }
    }
    fz_always(ctx) pdf_drop_font(ctx, desc);
    fz_catch(ctx) fz_rethrow(ctx);
}

/* Notes a Type 3 font by the face its descriptor names, or an outline
 * font by its name. */
static void face_of_font(fz_context* ctx, pdf_document* doc, pdf_obj* rdb, pdf_obj* font,
                         rd_glyph_names* names) {
    pdf_obj* subtype = pdf_dict_get(ctx, font, PDF_NAME(Subtype));
    char name[64];
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Type3))) {
        const char* face =
            pdf_dict_get_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor)), PDF_NAME(FontName));
        if (!face || !*face) return;
        rd_strip_subset_tag(name, sizeof name, face);
        if (names->n_copies == names->cap_copies) {
            const int cap = names->cap_copies ? 2 * names->cap_copies : 4;
            names->copies = fz_realloc(ctx, names->copies, (size_t)cap * sizeof *names->copies);
            names->cap_copies = cap;
        }
        memcpy(names->copies[names->n_copies].name, name, sizeof name);
        fz_try(ctx) names->copies[names->n_copies].font = pdf_load_font(ctx, doc, rdb, font);
        fz_catch(ctx) {
            fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
            fz_rethrow_if(ctx, FZ_ERROR_ABORT);
            return; /* a damaged Type 3 font names nothing */
        }
        names->n_copies++;
        return;
    }
    rd_strip_subset_tag(name, sizeof name, pdf_dict_get_name(ctx, font, PDF_NAME(BaseFont)));
    if (!name[0]) return;
    if (names->n_faces == names->cap_faces) {
        const int cap = names->cap_faces ? 2 * names->cap_faces : 8;
        names->faces = fz_realloc(ctx, names->faces, (size_t)cap * sizeof *names->faces);
        names->cap_faces = cap;
    }
    memcpy(names->faces[names->n_faces++], name, sizeof name);
}

/* The fonts of a resource dictionary and of the forms it holds (a few
 * levels down: a form that holds itself stops there). */
static void names_of_resources(fz_context* ctx, pdf_document* doc, pdf_obj* rdb, rd_glyph_names* names,
                               int depth) {
    enum { kFormDepth = 4 };
    pdf_obj* fonts = pdf_dict_get(ctx, rdb, PDF_NAME(Font));
    pdf_obj* forms = pdf_dict_get(ctx, rdb, PDF_NAME(XObject));
    int i;
    for (i = 0; i < pdf_dict_len(ctx, fonts); i++) {
        names_of_font(ctx, doc, rdb, pdf_dict_get_val(ctx, fonts, i), names);
        face_of_font(ctx, doc, rdb, pdf_dict_get_val(ctx, fonts, i), names);
    }
    if (depth >= kFormDepth) return;
    for (i = 0; i < pdf_dict_len(ctx, forms); i++) {
        pdf_obj* form = pdf_dict_get_val(ctx, forms, i);
        pdf_obj* res = pdf_dict_get(ctx, form, PDF_NAME(Resources));
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype)), PDF_NAME(Form)) && res && res != rdb)
            names_of_resources(ctx, doc, res, names, depth + 1);
    }
}

void rd_drop_glyph_names(fz_context* ctx, rd_glyph_names* names) {
    int i;
    if (!names) return;
    for (i = 0; i < names->n; i++) pdf_drop_font(ctx, names->items[i].font);
    for (i = 0; i < names->n_copies; i++) pdf_drop_font(ctx, names->copies[i].font);
    fz_free(ctx, names->copies);
    fz_free(ctx, names->faces);
    fz_free(ctx, names->items);
    fz_free(ctx, names->lost);
    fz_free(ctx, names);
}

rd_glyph_names* rd_load_glyph_names(fz_context* ctx, fz_page* page) {
    pdf_page* pp = pdf_page_from_fz_page(ctx, page);
    rd_glyph_names* names = NULL;
    if (!pp) return NULL;
    fz_var(names);
    fz_try(ctx) {
        names = fz_malloc_struct(ctx, rd_glyph_names);
        names_of_resources(ctx, pp->doc, pdf_page_resources(ctx, pp), names, 0);
    }
    fz_catch(ctx) {
        rd_drop_glyph_names(ctx, names);
        names = NULL;
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        fz_rethrow_if(ctx, FZ_ERROR_ABORT);
        /* A damaged font dictionary keeps the library's reading. */
    }
    return names;
}

const char* rd_emboldened_face(const rd_glyph_names* names, const fz_font* font) {
    int i, k;
    if (!names || !font || !font->t3procs) return NULL;
    for (i = 0; i < names->n_copies; i++) {
        if (!names->copies[i].font || names->copies[i].font->font != font) continue;
        for (k = 0; k < names->n_faces; k++)
            if (!strcmp(names->faces[k], names->copies[i].name)) return names->copies[i].name;
    }
    return NULL;
}

/* The character the document's names give a font's glyph; 0 none. */
static int named_char_of(const rd_glyph_names* names, const fz_font* font, int gid) {
    int i;
    for (i = 0; names && i < names->n; i++)
        if (names->items[i].font->font == font && names->items[i].gid == gid) return names->items[i].c;
    return 0;
}

typedef struct {
    fz_font* font;  /* kept */
    int32_t* chars; /* per glyph: its character, 0 unknown */
    int32_t* coded; /* per glyph: its character by the font's map alone */
    int n;
} glyph_table;

typedef struct {
    fz_device super;
    fz_device* target; /* borrowed */
    glyph_table fonts[FONT_CACHE];
    int n_fonts, next;
    /* Fonts seen drawing ink (borrowed: the replay keeps them). */
    fz_font* inked[FONT_CACHE];
    int n_inked;
    rd_actual_text* actual; /* borrowed, may be null */
    rd_glyph_names* names;  /* borrowed, may be null */
    rd_xps_runs* xps;       /* borrowed, null but on an XPS page */
    /* The last text given its marked spans' (or its XPS elements')
     * characters (kept), and what it became (kept; null: unchanged): a
     * text filled and stroked comes twice and must not be matched twice. */
    fz_text* last_in;
    fz_text* last_out;
    /* Per item of last_out, in order: whether a marked span gave it its
     * cluster's characters (fz_malloc'd). */
    unsigned char* given;
    int n_given, cap_given;
} recover_device;

int rd_unicode_of_glyph_name(const char* name) {
    char base[64];
    const char* end;
    size_t len;
    int u;
    if (!name || !*name) return 0;
    /* "a.sc", "one.oldstyle": the part before the dot names the glyph. */
    end = strchr(name, '.');
    len = end ? (size_t)(end - name) : strlen(name);
    if (len == 0 || len >= sizeof base) return 0;
    memcpy(base, name, len);
    base[len] = 0;
    /* A ligature's name joins its parts with "_": the first one stands
     * for it. */
    if (strchr(base, '_') && strcmp(base, "_")) *strchr(base, '_') = 0;
    if ((!strncmp(base, "uni", 3) && strlen(base) == 7) ||
        (base[0] == 'u' && strlen(base) >= 5 && strlen(base) <= 7)) {
        const char* hex = base + (base[1] == 'n' ? 3 : 1);
        char* stop;
        long v = strtol(hex, &stop, 16);
        if (*stop == 0 && v > 0x1F && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) return (int)v;
    }
    u = fz_unicode_from_glyph_name_strict(base);
    if (u <= 0x1F || u == 0xFFFD) {
        /* TeX's extension fonts name their larger sizes of a symbol after
         * it: "parenleftBigg", "summationdisplay", "integraltext". */
        static const char* const sizes[] = {"bigg", "Bigg", "big", "Big", "display", "text"};
        size_t k, n = strlen(base);
        u = 0;
        for (k = 0; k < sizeof sizes / sizeof *sizes && !u; k++) {
            size_t m = strlen(sizes[k]);
            if (n > m && !strcmp(base + n - m, sizes[k])) {
                base[n - m] = 0;
                u = fz_unicode_from_glyph_name_strict(base);
                base[n - m] = sizes[k][0];
            }
        }
    }
    /* The glyph list's private-use values (pieces of tall brackets, logo
     * glyphs) stand for no character a reader could show. */
    return u > 0x1F && u != 0xFFFD && !(u >= 0xE000 && u < 0xF900) ? u : 0;
}

/* MuPDF's FreeType lock, taken as the library takes it; fz_lock itself
 * calls lock checks that only debug builds of the library have. */
static void ft_lock(fz_context* ctx) { ctx->locks.lock(ctx->locks.user, FZ_LOCK_FREETYPE); }
static void ft_unlock(fz_context* ctx) { ctx->locks.unlock(ctx->locks.user, FZ_LOCK_FREETYPE); }

static void drop_table(fz_context* ctx, glyph_table* t) {
    fz_drop_font(ctx, t->font);
    free(t->chars);
    free(t->coded);
    memset(t, 0, sizeof *t);
}

/* The characters of every glyph of the font, from its glyph names and its
 * Unicode character map. */
static glyph_table* table_of(fz_context* ctx, recover_device* dev, fz_font* font) {
    FT_Face face = (FT_Face)fz_font_ft_face(ctx, font);
    glyph_table* t;
    int i;

    for (i = 0; i < dev->n_fonts; i++)
        if (dev->fonts[i].font == font) return &dev->fonts[i];
    if (dev->n_fonts < FONT_CACHE)
        t = &dev->fonts[dev->n_fonts++];
    else {
        t = &dev->fonts[dev->next];
        dev->next = (dev->next + 1) % FONT_CACHE;
        drop_table(ctx, t);
    }
    t->font = fz_keep_font(ctx, font);
    if (fz_font_flags(font) && fz_font_flags(font)->ft_substitute) {
        /* The document names a font it does not embed and addresses its
         * glyphs by number: the numbers are the named font's, not those
         * of the face standing in for it, so its names say nothing. The
         * TrueType fonts of every office system put the printable ASCII
         * characters at glyphs 3 to 97, in order, and the Macintosh
         * standard order's accented letters after them. */
        t->chars = calloc(kMacGlyphEnd, sizeof *t->chars);
        if (!t->chars) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        t->n = kMacGlyphEnd;
        for (i = kAsciiGlyphStart; i < kAsciiGlyphEnd; i++) t->chars[i] = ' ' + (i - kAsciiGlyphStart);
        for (i = kAsciiGlyphEnd; i < kMacGlyphEnd; i++) t->chars[i] = kMacGlyphChars[i - kAsciiGlyphEnd];
        return t;
    }
    if (!face || face->num_glyphs <= 0) return t;
    t->chars = calloc((size_t)face->num_glyphs, sizeof *t->chars);
    if (!t->chars) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
    t->n = (int)face->num_glyphs;
    ft_lock(ctx);
    {
        FT_CharMap saved = face->charmap;
        int m;
        for (m = 0; m < face->num_charmaps; m++) {
            FT_ULong code;
            FT_UInt gid;
            if (face->charmaps[m]->encoding != FT_ENCODING_UNICODE) continue;
            if (FT_Set_Charmap(face, face->charmaps[m])) continue;
            for (code = FT_Get_First_Char(face, &gid); gid; code = FT_Get_Next_Char(face, code, &gid))
                if ((int)gid < t->n && !t->chars[gid] && code > 0x1F && code <= 0x10FFFF &&
                    !(code >= 0xE000 && code < 0xF900))
                    t->chars[gid] = (int32_t)code;
        }
        t->coded = malloc((size_t)t->n * sizeof *t->coded);
        if (t->coded) memcpy(t->coded, t->chars, (size_t)t->n * sizeof *t->coded);
        /* Names win over the map: a subset's map is often made up. */
        if (FT_HAS_GLYPH_NAMES(face)) {
            const int wingdings = is_wingdings_name(fz_font_name(ctx, font));
            for (i = 1; i < t->n; i++) {
                char name[64];
                int u;
                if (FT_Get_Glyph_Name(face, (FT_UInt)i, name, sizeof name)) continue;
                u = rd_unicode_of_glyph_name(name);
                if (!u && wingdings) u = rd_unicode_of_wingdings_name(name);
                if (u) t->chars[i] = u;
            }
        }
        /* ZapfDingbats names its glyphs "a1" to "a191", which say nothing
         * (the glyph list reads them as codes): its own encoding, which
         * the face keeps as its built-in map, gives each code's dingbat. */
        if (symbol_font_kind(ctx, font) == kDingbatFont)
            for (m = 0; m < face->num_charmaps; m++) {
                int code;
                if (face->charmaps[m]->encoding == FT_ENCODING_UNICODE) continue;
                if (FT_Set_Charmap(face, face->charmaps[m])) continue;
                for (code = kSymbolFirst; code <= 0xFF; code++) {
                    const int base =
                        face->charmaps[m]->encoding == FT_ENCODING_MS_SYMBOL ? kPrivateSymbols : 0;
                    const FT_UInt gid = FT_Get_Char_Index(face, (FT_ULong)(base + code));
                    const int u = symbol_char(kDingbatFont, code);
                    if (gid > 0 && (int)gid < t->n && u) t->chars[gid] = u;
                }
                break;
            }
        if (saved) FT_Set_Charmap(face, saved);
    }
    ft_unlock(ctx);
    return t;
}

/* TeX's bitmap fonts (Type 3, as dvips writes them) name their glyphs by
 * number ("a28"), which tells nothing: the codes below the space are
 * TeX's own, ligatures, quotes and dashes in the Cork encoding, or
 * ligatures and foreign letters in the older one, told apart by where the
 * font has its ligatures. Answers the characters (up to three) of code c,
 * or 0 where the code is none of those. */
static int tex_code_chars(const fz_font* font, int c, int chars[3]) {
    static const char* const ligatures[] = {"ff", "fi", "fl", "ffi", "ffl"};
    /* Cork from 0x10 to 0x1A, then its ligatures from 0x1B. */
    static const int cork[] = {0x201C, 0x201D, 0x201E, 0x00AB, 0x00BB, 0x2013, 0x2014, 0, 0, 0x0131, 0x0237};
    /* The older encoding from 0x10, after its ligatures at 0x0B to 0x0F. */
    static const int older[] = {0x0131, 0x0237, 0,      0,      0,      0,      0,      0,
                                0,      0x00DF, 0x00E6, 0x0153, 0x00F8, 0x00C6, 0x0152, 0x00D8};
    const char* lig = NULL;
    int k, first_ligature = 0x1B;
    if (!font->t3procs || c < 0 || c >= 0x20) return 0;
    for (k = 0x0B; k <= 0x0F; k++)
        if (font->t3procs[k]) first_ligature = 0x0B;
    if (c >= first_ligature && c < first_ligature + 5)
        lig = ligatures[c - first_ligature];
    else if (first_ligature == 0x1B && c >= 0x10 && c < 0x1B)
        chars[0] = cork[c - 0x10];
    else if (first_ligature == 0x0B && c >= 0x10)
        chars[0] = older[c - 0x10];
    else
        return 0;
    if (lig) {
        for (k = 0; lig[k]; k++) chars[k] = lig[k];
        return k;
    }
    return chars[0] ? 1 : 0;
}

/* The glyph of a letter in a face: through its Unicode map, else its
 * glyph names; 0 where it has neither. Call with the FreeType lock. */
static FT_UInt face_glyph_of(FT_Face face, int letter) {
    const char name[2] = {(char)letter, 0};
    FT_CharMap saved = face->charmap;
    FT_UInt gid = 0;
    int m;
    for (m = 0; m < face->num_charmaps && !gid; m++) {
        if (face->charmaps[m]->encoding != FT_ENCODING_UNICODE) continue;
        if (FT_Set_Charmap(face, face->charmaps[m])) continue;
        gid = FT_Get_Char_Index(face, (FT_ULong)letter);
    }
    if (saved) FT_Set_Charmap(face, saved);
    if (!gid && FT_HAS_GLYPH_NAMES(face)) gid = FT_Get_Name_Index(face, name);
    return gid;
}

/* The family class the face's OS/2 table gives: 1 serif, 0 sans, -1 none
 * or another (ornamental, script, symbol). */
static int face_class_serif(FT_Face face) {
    const TT_OS2* os2 = (const TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    const int family_class = os2 && os2->version != 0xFFFF ? (os2->sFamilyClass >> 8) & 0xFF : 0;
    if (family_class >= 1 && family_class <= 7) return 1;
    return family_class == 8 ? 0 : -1;
}

void rd_face_postscript_name(fz_context* ctx, fz_font* font, char* out, size_t len) {
    FT_Face face = font && !font->t3procs ? (FT_Face)fz_font_ft_face(ctx, font) : NULL;
    const char* name = NULL;
    if (!out || !len) return;
    out[0] = 0;
    if (!face) return;
    ft_lock(ctx);
    name = FT_Get_Postscript_Name(face);
    if (name) {
        strncpy(out, name, len - 1);
        out[len - 1] = 0;
    }
    ft_unlock(ctx);
}

int rd_drawn_serif(fz_context* ctx, fz_font* font) {
    /* The glyph drawn this many pixels to the em; rows this much wider than
     * the glyph's typical row are a serif's. */
    enum { kEm = 100 };
    const float kSerifWidth = 1.6f;
    /* A capital I first: sans faces give their l a tail more often than
     * their I a foot, and an italic serif face keeps its I's serifs. */
    static const int letters[] = {'I', 'l', 'i'};
    fz_pixmap* pix = NULL;
    int serif = -1;
    size_t k;
    if (!font) return -1;
    if (!font->t3procs) {
        FT_Face face = (FT_Face)fz_font_ft_face(ctx, font);
        const fz_font_flags_t* flags = fz_font_flags(font);
        int glyphs[3] = {0, 0, 0};
        /* A stand-in face's shapes are not the document's. */
        if (!face || (flags && flags->ft_substitute)) return -1;
        ft_lock(ctx);
        serif = face_class_serif(face);
        if (serif < 0)
            for (k = 0; k < 3; k++) glyphs[k] = (int)face_glyph_of(face, letters[k]);
        ft_unlock(ctx);
        if (serif >= 0) return serif;
        fz_var(pix);
        fz_try(ctx) {
            for (k = 0; k < 3 && !pix; k++) {
                fz_matrix ctm = fz_scale(kEm, kEm);
                if (glyphs[k] > 0) pix = fz_render_glyph_pixmap(ctx, font, glyphs[k], &ctm, NULL, 8);
            }
        }
        fz_catch(ctx) {
            fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
            fz_rethrow_if(ctx, FZ_ERROR_ABORT);
            pix = NULL;
        }
    } else {
        fz_var(pix);
        fz_try(ctx) {
            for (k = 0; k < 3 && !pix; k++) {
                fz_matrix ctm = fz_scale(kEm, kEm);
                if (font->t3procs[letters[k]])
                    pix = fz_render_glyph_pixmap(ctx, font, letters[k], &ctm, NULL, 8);
            }
        }
        fz_catch(ctx) fz_rethrow(ctx);
    }
    fz_var(serif);
    fz_try(ctx) {
        if (pix && pix->n == 1 && pix->h >= 8 && pix->w > 0) {
            int widths[512], n = 0, x, y, widest = 0;
            for (y = 0; y < pix->h && n < 512; y++) {
                const unsigned char* row = pix->samples + (size_t)y * (size_t)pix->stride;
                int first = -1, last = -1;
                for (x = 0; x < pix->w; x++)
                    if (row[x] >= 128) {
                        if (first < 0) first = x;
                        last = x;
                    }
                if (first < 0) continue;
                widths[n++] = last - first + 1;
                if (last - first + 1 > widest) widest = last - first + 1;
            }
            if (n >= 8) {
                /* The typical row: the middle one of the stem's widths. */
                int sorted[512], i, j;
                memcpy(sorted, widths, (size_t)n * sizeof *widths);
                for (i = 1; i < n; i++)
                    for (j = i; j > 0 && sorted[j - 1] > sorted[j]; j--) {
                        int t = sorted[j];
                        sorted[j] = sorted[j - 1];
                        sorted[j - 1] = t;
                    }
                serif = (float)widest >= kSerifWidth * (float)sorted[n / 2];
            }
        }
    }
    fz_always(ctx) fz_drop_pixmap(ctx, pix);
    fz_catch(ctx) fz_rethrow(ctx);
    return serif;
}

/* Whether the span's mapping gives one glyph a run of characters longer
 * than any ligature (MuPDF carries the rest on items without a glyph).
 * Such a map hangs a whole word on one of its glyphs and leaves the word's
 * other glyphs unmapped on purpose: reading those from their names would
 * write the word twice. */
static int maps_whole_words(const fz_text_span* span) {
    enum { kLongestLigature = 3 };
    int i, run = 0;
    for (i = 0; i < span->len; i++) {
        run = span->items[i].gid < 0 ? run + 1 : 1;
        if (run > kLongestLigature) return 1;
    }
    return 0;
}

/* ---- blank glyphs ----
 * A font's own character map may give a glyph that draws nothing (the
 * space of a subset) some other character: a maker that numbered the
 * subset's glyphs anew and mapped codes to themselves. The page shows a
 * blank there, and so does the text: a space. A font whose glyphs are
 * all blank (a text layer's glyph-less font, set over a scan) keeps its
 * characters: only a font seen drawing ink has blanks to read so. */

/* A glyph box no larger than this (in ems) is blank. */
static const float kBlankGlyph = 1e-3f;

static int is_blank_char(int c) {
    return c <= 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

/* Whether the glyph of an embedded outline font draws nothing. */
static int blank_glyph(fz_context* ctx, fz_font* font, int gid) {
    fz_rect r;
    if (gid <= 0 || !font || !font->ft_face || font->flags.ft_substitute) return 0;
    r = fz_bound_glyph(ctx, font, gid, fz_identity);
    return r.x1 - r.x0 <= kBlankGlyph && r.y1 - r.y0 <= kBlankGlyph;
}

/* Whether the span's item i shows a blank its character map calls
 * something else; `inked` says whether its font draws ink (-1: not known
 * yet, found out on first need: in this span or one before). */
static int blank_misread(fz_context* ctx, recover_device* dev, const fz_text_span* span, int i, int* inked) {
    int k;
    if (is_blank_char(span->items[i].ucs) || !blank_glyph(ctx, span->font, span->items[i].gid)) return 0;
    if (*inked < 0) {
        *inked = 0;
        for (k = 0; k < dev->n_inked && !*inked; k++) *inked = dev->inked[k] == span->font;
        for (k = 0; k < span->len && !*inked; k++)
            *inked = span->items[k].gid > 0 && !blank_glyph(ctx, span->font, span->items[k].gid);
        for (k = 0; k < dev->n_inked && dev->inked[k] != span->font; k++) continue;
        if (*inked && k == dev->n_inked && dev->n_inked < FONT_CACHE) dev->inked[dev->n_inked++] = span->font;
    }
    return *inked;
}

static void show_like(fz_context* ctx, fz_text* out, const fz_text_span* span, const fz_text_item* it,
                      int gid, int ucs) {
    fz_matrix trm = span->trm;
    trm.e = it->x;
    trm.f = it->y;
    fz_show_glyph(ctx, out, span->font, trm, gid, ucs, span->wmode, span->bidi_level,
                  (fz_bidi_direction)span->markup_dir, (fz_text_language)span->language);
}

/* What the recovery device makes of a marked span. */
enum { kSpanKeeps = 1, kSpanGives = 2 };

/* Whether the font's characters for a marked span's glyphs, from the text
 * span's item i on, read as the span's characters do, blanks aside (a
 * leader's dots marked as dots and spaces). No when the marked span goes
 * on into another text. */
static int reads_alike(const fz_text_span* span, int i, int n_glyphs, const int* chars, int n_chars) {
    int k = 0, seen = 0;
    for (; i < span->len; i++) {
        const fz_text_item* it = &span->items[i];
        if (it->gid >= 0 && seen++ == n_glyphs) break;
        if (is_blank_char(it->ucs)) continue;
        while (k < n_chars && is_blank_char(chars[k])) k++;
        if (k == n_chars || chars[k] != it->ucs) return 0;
        k++;
    }
    if (seen < n_glyphs) return 0;
    while (k < n_chars && is_blank_char(chars[k])) k++;
    return k == n_chars;
}

/* Whether a and b are the two brackets of a pair. */
static int turned_bracket(int a, int b) {
    static const int pairs[][2] = {{'(', ')'}, {'[', ']'}, {'{', '}'}, {'<', '>'}, {0x00AB, 0x00BB}};
    size_t k;
    for (k = 0; k < sizeof pairs / sizeof pairs[0]; k++)
        if ((a == pairs[k][0] && b == pairs[k][1]) || (a == pairs[k][1] && b == pairs[k][0])) return 1;
    return 0;
}

/* Whether a marked span of one glyph, the text span's item i, names
 * another character than its font does: not its bracket the other way
 * round, and no blank on either side (a leader's dots and spaces marked
 * crosswise keep what their glyphs show). */
static int renamed(const fz_text_span* span, int i, const int* chars, int n_chars) {
    int k;
    if (n_chars == 0 || is_blank_char(span->items[i].ucs) ||
        (n_chars == 1 && turned_bracket(span->items[i].ucs, chars[0])))
        return 0;
    for (k = 0; k < n_chars; k++)
        if (is_blank_char(chars[k])) return 0;
    return !reads_alike(span, i, 1, chars, n_chars);
}

/* The text with its marked spans' characters, or null when none of its
 * glyphs is in a span that decides them. A span gives its characters
 * where its font's read otherwise: a cluster of several glyphs (a vowel
 * sign drawn before its consonant, a conjunct's pieces), or one glyph the
 * font gives no character or another one (an office suite's Thai map gives
 * a tone mark's positional glyph the vowel it was first drawn for). A span
 * of one glyph that is its font's bracket the other way round keeps the
 * font's reading: a right-to-left line's mirrored bracket is turned later
 * with its line; so does one that gives no character or a blank for it,
 * or marks a blank, as the glyph shows what its font says. The cluster's
 * first glyph drawn takes its characters (a right-to-left span's from its
 * last, as its line is turned later),
 * and its other glyphs join the last of them: a mark drawn on its letter
 * stays with it, whichever of them the page draws first. Caller drops
 * the answer. */
static void note_given(fz_context* ctx, recover_device* dev, int given) {
    if (dev->n_given == dev->cap_given) {
        const int cap = dev->cap_given ? dev->cap_given * 2 : 256;
        dev->given = fz_realloc(ctx, dev->given, (size_t)cap);
        dev->cap_given = cap;
    }
    dev->given[dev->n_given++] = (unsigned char)given;
}

static fz_text* marked(fz_context* ctx, recover_device* dev, const fz_text* text) {
    rd_actual_text* at = dev->actual;
    const fz_text_span* span;
    fz_text* out = NULL;
    int changed = 0;
    fz_var(out);
    fz_var(changed);
    dev->n_given = 0;
    fz_try(ctx) {
        out = fz_new_text(ctx);
        for (span = text->head; span; span = span->next) {
            int i, replaced = 0;
            for (i = 0; i < span->len; i++) {
                const fz_text_item* it = &span->items[i];
                const int* chars;
                int *verdict, m, s, n, n_glyphs, k;
                if (it->gid < 0) {
                    /* The font's further characters for a glyph the span
                     * gave its own. */
                    if (!replaced) {
                        show_like(ctx, out, span, it, it->gid, it->ucs);
                        note_given(ctx, dev, 0);
                    }
                    continue;
                }
                s = rd_actual_next(at, it->gid, &m);
                replaced = 0;
                if (s < 0) {
                    show_like(ctx, out, span, it, it->gid, it->ucs);
                    note_given(ctx, dev, 0);
                    continue;
                }
                n = rd_actual_span(at, s, &n_glyphs, &chars, &verdict);
                if (!*verdict) {
                    if (m != 0) /* its first glyph was not seen */
                        *verdict = kSpanKeeps;
                    else if (n_glyphs < 2)
                        *verdict = it->ucs == 0xFFFD || it->ucs < 0 || renamed(span, i, chars, n)
                                       ? kSpanGives
                                       : kSpanKeeps;
                    else
                        *verdict = reads_alike(span, i, n_glyphs, chars, n) ? kSpanKeeps : kSpanGives;
                }
                if (*verdict == kSpanKeeps) {
                    show_like(ctx, out, span, it, it->gid, it->ucs);
                    note_given(ctx, dev, 0);
                    continue;
                }
                replaced = changed = 1;
                show_like(ctx, out, span, it, it->gid, m == 0 && n > 0 ? chars[0] : RD_NO_CHAR);
                note_given(ctx, dev, m == 0);
                for (k = 1; m == 0 && k < n; k++) {
                    show_like(ctx, out, span, it, -1, chars[k]);
                    note_given(ctx, dev, 0);
                }
            }
        }
    }
    fz_catch(ctx) {
        fz_drop_text(ctx, out);
        fz_rethrow(ctx);
    }
    return rd_text_if_changed(ctx, out, changed);
}

/* marked(), once for each text however often it is drawn. Answers a kept
 * text or null (unchanged). */
static fz_text* marked_once(fz_context* ctx, recover_device* dev, const fz_text* text, fz_matrix ctm) {
    fz_text* out;
    if (!dev->actual && !dev->xps) return NULL;
    if (text != dev->last_in) {
        out = dev->xps ? rd_xps_mended(ctx, dev->xps, text, ctm) : marked(ctx, dev, text);
        fz_drop_text(ctx, dev->last_in);
        fz_drop_text(ctx, dev->last_out);
        dev->last_in = fz_keep_text(ctx, text);
        dev->last_out = out;
    }
    return fz_keep_text(ctx, dev->last_out);
}

/* The text with recovered characters, or null when nothing needed it
 * (the caller then passes the original on). Caller drops the answer. */
static fz_text* recovered_chars(fz_context* ctx, recover_device* dev, const fz_text* text,
                                const unsigned char* given);
static fz_text* recovered(fz_context* ctx, recover_device* dev, const fz_text* text, fz_matrix ctm) {
    fz_text* spanned = marked_once(ctx, dev, text, ctm);
    fz_text* fixed = NULL;
    fz_var(fixed);
    /* The flags hold for a marked span's text alone, not an XPS page's. */
    fz_try(ctx) fixed =
        recovered_chars(ctx, dev, spanned ? spanned : text, spanned && !dev->xps ? dev->given : NULL);
    fz_catch(ctx) {
        fz_drop_text(ctx, spanned);
        fz_rethrow(ctx);
    }
    if (!fixed) return spanned;
    fz_drop_text(ctx, spanned);
    return fixed;
}

/* The Arabic form of a form Arabic shares with Persian (yeh's initial and
 * medial, heh's forms), and the Arabic letter it is; 0 for others. */
static int shared_arabic_form(int c, int* letter) {
    if (c == 0xFBFE || c == 0xFBFF) {
        *letter = 0x064A;
        return c - 0xFBFE + 0xFEF3;
    }
    if (c >= 0xFBAA && c <= 0xFBAD) {
        *letter = 0x0647;
        return c - 0xFBAA + 0xFEE9;
    }
    return 0;
}

/* Whether the document's text for a span holds the character c. */
static int span_holds(const fz_text_span* span, int c) {
    int i;
    for (i = 0; i < span->len; i++)
        if (span->items[i].ucs == c) return 1;
    return 0;
}

/* Whether a span's characters are scrambled: the document sets a cluster's
 * text on one glyph and leaves another inked glyph bare, and the font's own
 * character map knows every inked glyph (a web page printer's Arabic, whole
 * phrases on one glyph, other letters on none). Each glyph then reads
 * through the map, which gives a letter's form, as drawn (its glyph's
 * name may give a letter of another language that shares the shape); `t`
 * takes the font's table. */
static int scrambled(fz_context* ctx, recover_device* dev, const fz_text_span* span, glyph_table** t) {
    int i, many = 0, bare = 0;
    if (!span->font->ft_face || span->font->flags.ft_substitute || span->font->t3procs) return 0;
    for (i = 0; i < span->len; i++) {
        const fz_text_item* it = &span->items[i];
        if (it->gid < 0)
            many = 1;
        else if (it->ucs == 0xFFFD && !blank_glyph(ctx, span->font, it->gid))
            bare = 1;
    }
    if (!many || !bare) return 0;
    *t = table_of(ctx, dev, span->font);
    for (i = 0; i < span->len; i++) {
        const fz_text_item* it = &span->items[i];
        if (it->gid < 0 || blank_glyph(ctx, span->font, it->gid)) continue;
        if (it->gid >= (*t)->n || !(*t)->coded || !(*t)->coded[it->gid]) return 0;
    }
    return 1;
}

/* Whether the characters a spell stand, blanks aside, in the text outside
 * the span's items [from, to). */
static int spelled_elsewhere(fz_context* ctx, const fz_text* text, const fz_text_span* skip, int from, int to,
                             const int* a, int n) {
    const fz_text_span* span;
    int *b, m = 0, i, k, found = 0;
    for (span = text->head; span; span = span->next) m += span->len + 1;
    b = malloc((size_t)m * sizeof *b);
    if (!b) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
    m = 0;
    for (span = text->head; span; span = span->next) {
        for (i = 0; i < span->len; i++) {
            const int c = span->items[i].ucs;
            if (span == skip && i >= from && i < to)
                b[m++] = -1; /* the glyph's own text joins nothing around it */
            else if (!is_blank_char(c))
                b[m++] = c;
        }
        b[m++] = -1;
    }
    for (i = 0; i + n <= m && !found; i++) {
        for (k = 0; k < n && b[i + k] == a[k]; k++) continue;
        found = k == n;
    }
    free(b);
    return found;
}

/* The count of characters, from the span's item i (a glyph) on, of the
 * document's text for that glyph that belong to another glyph of the text:
 * a web page printer hands a run's first glyph the line's text from the
 * line's start (a right-to-left word and the space after it before a Latin
 * "h"), and the glyph that word is on gives it again. The font's own map
 * gives the glyph one character, the last of its text; what comes before
 * it is read once, where the other glyph has it. 0 for a glyph whose text
 * is its own: a cluster's text on its first glyph drawn (a vowel sign
 * before its consonant) is found on no other glyph, and one a marked span
 * gave it (`own`) is its own though the line shows that cluster again. */
static int borrowed_chars(fz_context* ctx, recover_device* dev, const fz_text* text, const fz_text_span* span,
                          int i, int own, int* searches) {
    enum { kLongestLigature = 3, kMostBorrowed = 64 };
    const fz_text_item* it = &span->items[i];
    int a[kMostBorrowed];
    int n = 1, k, m = 0;
    glyph_table* t;
    if (own || it->gid <= 0 || !span->font->ft_face || span->font->flags.ft_substitute || span->font->t3procs)
        return 0;
    while (i + n < span->len && span->items[i + n].gid < 0) n++;
    if (n <= kLongestLigature || n - 1 > kMostBorrowed) return 0;
    t = table_of(ctx, dev, span->font);
    if (it->gid >= t->n || !t->coded || !t->coded[it->gid] || t->coded[it->gid] != span->items[i + n - 1].ucs)
        return 0;
    if (*searches <= 0) return 0;
    --*searches;
    for (k = 0; k < n - 1; k++)
        if (!is_blank_char(span->items[i + k].ucs)) a[m++] = span->items[i + k].ucs;
    return m > 0 && spelled_elsewhere(ctx, text, span, i, i + n, a, m) ? n - 1 : 0;
}

/* The letters of a Latin ligature the font's own map gives the span's item
 * i (its glyph) into letters, their count; 0 unless the document's text
 * for the glyph is only the ligature's last letter and no letters follow
 * it without a glyph. An XPS page gives a ligature's letters as a cluster
 * of the line's text on one glyph, and MuPDF keeps the cluster's last
 * letter only: "office" read "oice". */
static int cut_ligature(fz_context* ctx, const fz_text_span* span, int i, int letters[3]) {
    /* U+FB00 to U+FB06: ff, fi, fl, ffi, ffl, long s t, st. */
    static const int kLigatures[7][4] = {{'f', 'f'},      {'f', 'i'},    {'f', 'l'}, {'f', 'f', 'i'},
                                         {'f', 'f', 'l'}, {0x017F, 't'}, {'s', 't'}};
    const fz_text_item* it = &span->items[i];
    FT_Face face = (FT_Face)span->font->ft_face;
    int n = 0, k, found = -1;
    if (it->gid <= 0 || (it->ucs != 'f' && it->ucs != 'i' && it->ucs != 'l' && it->ucs != 't') || !face ||
        span->font->flags.ft_substitute || span->font->t3procs)
        return 0;
    if (i + 1 < span->len && span->items[i + 1].gid < 0) return 0;
    ft_lock(ctx);
    /* The letter's own glyph, the usual case, asks no more. */
    if (face_glyph_of(face, it->ucs) != (FT_UInt)it->gid)
        for (k = 0; k < 7 && found < 0; k++)
            if (face_glyph_of(face, 0xFB00 + k) == (FT_UInt)it->gid) found = k;
    ft_unlock(ctx);
    if (found < 0) return 0;
    while (n < 3 && kLigatures[found][n]) letters[n] = kLigatures[found][n], n++;
    return letters[n - 1] == it->ucs ? n : 0;
}

/* `given`: per item of the text, whether a marked span gave it its
 * cluster's characters (null: none did). */
static fz_text* recovered_chars(fz_context* ctx, recover_device* dev, const fz_text* text,
                                const unsigned char* given) {
    enum { kMostSearches = 16 };
    const fz_text_span* span;
    fz_text* out = NULL;
    int needed = 0, searches = kMostSearches, base = 0;

    for (span = text->head; span && !needed; base += span->len, span = span->next) {
        const symbol_kind kind = symbol_font_kind(ctx, span->font);
        int i, inked = -1, letters[3];
        /* A dingbat font's text reads as letters unless the document maps
         * it to its dingbats. */
        for (i = 0; i < span->len && !needed; i++)
            needed = span->items[i].ucs == 0xFFFD || (span->items[i].ucs < 0x20 && span->font->t3procs) ||
                     (kind == kDingbatFont && span->items[i].ucs < 0x2000) ||
                     (kind != kPlainFont && symbol_char(kind, span->items[i].ucs) &&
                      span->items[i].ucs >= kPrivateSymbols) ||
                     blank_misread(ctx, dev, span, i, &inked) ||
                     borrowed_chars(ctx, dev, text, span, i, given && given[base + i], &searches) ||
                     cut_ligature(ctx, span, i, letters);
    }
    if (!needed) return NULL;
    searches = kMostSearches;
    base = 0;
    fz_var(out);
    fz_var(base);
    fz_try(ctx) {
        out = fz_new_text(ctx);
        for (span = text->head; span; base += span->len, span = span->next) {
            glyph_table* t = NULL;
            const int whole_words = maps_whole_words(span);
            const symbol_kind kind = symbol_font_kind(ctx, span->font);
            const int own_map = scrambled(ctx, dev, span, &t);
            int i, inked = -1;
            for (i = 0; i < span->len; i++) {
                const fz_text_item* it = &span->items[i];
                fz_matrix trm = span->trm;
                int ucs = it->ucs;
                int tex[3], n_tex = 0, k;
                if (own_map) {
                    if (it->gid < 0) continue;
                    trm.e = it->x;
                    trm.f = it->y;
                    ucs = blank_glyph(ctx, span->font, it->gid) ? ' ' : t->coded[it->gid];
                    /* A glyph Arabic shares with Persian reads as Arabic
                     * where the document's letters are Arabic's. */
                    {
                        int letter = 0;
                        const int arabic = shared_arabic_form(ucs, &letter);
                        if (arabic && span_holds(span, letter)) ucs = arabic;
                    }
                    fz_show_glyph(ctx, out, span->font, trm, it->gid, ucs, span->wmode, span->bidi_level,
                                  (fz_bidi_direction)span->markup_dir, (fz_text_language)span->language);
                    continue;
                }
                if (it->gid >= 0) {
                    const int borrowed =
                        borrowed_chars(ctx, dev, text, span, i, given && given[base + i], &searches);
                    if (borrowed) {
                        trm.e = it->x;
                        trm.f = it->y;
                        fz_show_glyph(ctx, out, span->font, trm, it->gid, span->items[i + borrowed].ucs,
                                      span->wmode, span->bidi_level, (fz_bidi_direction)span->markup_dir,
                                      (fz_text_language)span->language);
                        i += borrowed;
                        continue;
                    }
                }
                if (ucs < 0x20 && it->gid >= 0) n_tex = tex_code_chars(span->font, it->gid, tex);
                if (!n_tex) n_tex = cut_ligature(ctx, span, i, tex);
                if (n_tex) ucs = tex[0];
                if (ucs == 0xFFFD && named_char_of(dev->names, span->font, it->gid))
                    ucs = named_char_of(dev->names, span->font, it->gid);
                if ((ucs == 0xFFFD || (kind == kDingbatFont && ucs < 0x2000 && ucs != ' ')) && it->gid > 0 &&
                    !whole_words) {
                    if (!t) t = table_of(ctx, dev, span->font);
                    if (it->gid < t->n && t->chars[it->gid]) ucs = t->chars[it->gid];
                }
                /* A symbol font's private codes are its own encoding's. */
                if (ucs >= kPrivateSymbols && symbol_char(kind, ucs)) ucs = symbol_char(kind, ucs);
                if (n_tex == 0 && blank_misread(ctx, dev, span, i, &inked)) ucs = ' ';
                /* A glyph a whole word's mapping passes over is not lost:
                 * its word stands on another glyph. */
                if (ucs == 0xFFFD && !whole_words && !span->font->t3procs && span->font->ft_face &&
                    !span->font->flags.ft_substitute && !blank_glyph(ctx, span->font, it->gid))
                    rd_note_lost_glyph(ctx, dev->names, span->font, it->gid);
                trm.e = it->x;
                trm.f = it->y;
                fz_show_glyph(ctx, out, span->font, trm, it->gid, ucs, span->wmode, span->bidi_level,
                              (fz_bidi_direction)span->markup_dir, (fz_text_language)span->language);
                /* A ligature's other letters follow it without a glyph. */
                for (k = 1; k < n_tex; k++)
                    fz_show_glyph(ctx, out, span->font, trm, -1, tex[k], span->wmode, span->bidi_level,
                                  (fz_bidi_direction)span->markup_dir, (fz_text_language)span->language);
            }
        }
    }
    fz_catch(ctx) {
        fz_drop_text(ctx, out);
        fz_rethrow(ctx);
    }
    return out;
}

#define TARGET(d) (((recover_device*)(d))->target)

static void rc_fill_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                         const float* color, float alpha, fz_color_params params) {
    fz_text* fixed = recovered(ctx, (recover_device*)d, text, ctm);
    fz_try(ctx) fz_fill_text(ctx, TARGET(d), fixed ? fixed : text, ctm, cs, color, alpha, params);
    fz_always(ctx) fz_drop_text(ctx, fixed);
    fz_catch(ctx) fz_rethrow(ctx);
}
static void rc_stroke_text(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state* st,
                           fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                           fz_color_params params) {
    fz_text* fixed = recovered(ctx, (recover_device*)d, text, ctm);
    fz_try(ctx) fz_stroke_text(ctx, TARGET(d), fixed ? fixed : text, st, ctm, cs, color, alpha, params);
    fz_always(ctx) fz_drop_text(ctx, fixed);
    fz_catch(ctx) fz_rethrow(ctx);
}
static void rc_clip_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    fz_text* fixed = recovered(ctx, (recover_device*)d, text, ctm);
    fz_try(ctx) fz_clip_text(ctx, TARGET(d), fixed ? fixed : text, ctm, scissor);
    fz_always(ctx) fz_drop_text(ctx, fixed);
    fz_catch(ctx) fz_rethrow(ctx);
}
static void rc_clip_stroke_text(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state* st,
                                fz_matrix ctm, fz_rect scissor) {
    fz_text* fixed = recovered(ctx, (recover_device*)d, text, ctm);
    fz_try(ctx) fz_clip_stroke_text(ctx, TARGET(d), fixed ? fixed : text, st, ctm, scissor);
    fz_always(ctx) fz_drop_text(ctx, fixed);
    fz_catch(ctx) fz_rethrow(ctx);
}
static void rc_ignore_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm) {
    fz_text* fixed = recovered(ctx, (recover_device*)d, text, ctm);
    fz_try(ctx) fz_ignore_text(ctx, TARGET(d), fixed ? fixed : text, ctm);
    fz_always(ctx) fz_drop_text(ctx, fixed);
    fz_catch(ctx) fz_rethrow(ctx);
}

/* Everything else goes on as it came. */
static void rc_fill_path(fz_context* ctx, fz_device* d, const fz_path* p, int eo, fz_matrix ctm,
                         fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    fz_fill_path(ctx, TARGET(d), p, eo, ctm, cs, color, alpha, params);
}
static void rc_stroke_path(fz_context* ctx, fz_device* d, const fz_path* p, const fz_stroke_state* st,
                           fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                           fz_color_params params) {
    fz_stroke_path(ctx, TARGET(d), p, st, ctm, cs, color, alpha, params);
}
static void rc_clip_path(fz_context* ctx, fz_device* d, const fz_path* p, int eo, fz_matrix ctm, fz_rect sc) {
    fz_clip_path(ctx, TARGET(d), p, eo, ctm, sc);
}
static void rc_clip_stroke_path(fz_context* ctx, fz_device* d, const fz_path* p, const fz_stroke_state* st,
                                fz_matrix ctm, fz_rect sc) {
    fz_clip_stroke_path(ctx, TARGET(d), p, st, ctm, sc);
}
static void rc_fill_shade(fz_context* ctx, fz_device* d, fz_shade* sh, fz_matrix ctm, float alpha,
                          fz_color_params params) {
    fz_fill_shade(ctx, TARGET(d), sh, ctm, alpha, params);
}
static void rc_fill_image(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, float alpha,
                          fz_color_params params) {
    fz_fill_image(ctx, TARGET(d), img, ctm, alpha, params);
}
static void rc_fill_image_mask(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, fz_colorspace* cs,
                               const float* color, float alpha, fz_color_params params) {
    fz_fill_image_mask(ctx, TARGET(d), img, ctm, cs, color, alpha, params);
}
static void rc_clip_image_mask(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, fz_rect sc) {
    fz_clip_image_mask(ctx, TARGET(d), img, ctm, sc);
}
static void rc_pop_clip(fz_context* ctx, fz_device* d) { fz_pop_clip(ctx, TARGET(d)); }
static void rc_begin_mask(fz_context* ctx, fz_device* d, fz_rect area, int lum, fz_colorspace* cs,
                          const float* bc, fz_color_params params) {
    fz_begin_mask(ctx, TARGET(d), area, lum, cs, bc, params);
}
static void rc_end_mask(fz_context* ctx, fz_device* d) { fz_end_mask(ctx, TARGET(d)); }
static void rc_begin_group(fz_context* ctx, fz_device* d, fz_rect area, fz_colorspace* cs, int isolated,
                           int knockout, int blend, float alpha) {
    fz_begin_group(ctx, TARGET(d), area, cs, isolated, knockout, blend, alpha);
}
static void rc_end_group(fz_context* ctx, fz_device* d) { fz_end_group(ctx, TARGET(d)); }
static int rc_begin_tile(fz_context* ctx, fz_device* d, fz_rect area, fz_rect view, float xstep, float ystep,
                         fz_matrix ctm, int id) {
    return fz_begin_tile_id(ctx, TARGET(d), area, view, xstep, ystep, ctm, id);
}
static void rc_end_tile(fz_context* ctx, fz_device* d) { fz_end_tile(ctx, TARGET(d)); }

static void rc_drop(fz_context* ctx, fz_device* d) {
    recover_device* dev = (recover_device*)d;
    int i;
    for (i = 0; i < dev->n_fonts; i++) drop_table(ctx, &dev->fonts[i]);
    dev->n_fonts = 0;
    fz_drop_text(ctx, dev->last_in);
    fz_drop_text(ctx, dev->last_out);
    dev->last_in = dev->last_out = NULL;
    fz_free(ctx, dev->given);
    dev->given = NULL;
}

static fz_device* new_recover_device(fz_context* ctx, fz_device* target, rd_actual_text* actual,
                                     rd_glyph_names* names, rd_xps_runs* xps) {
    recover_device* dev = fz_new_derived_device(ctx, recover_device);
    dev->actual = actual;
    dev->names = names;
    dev->xps = xps;
    rd_rewind_actual_text(actual);
    rd_rewind_xps_runs(xps);
    dev->super.drop_device = rc_drop;
    dev->super.fill_text = rc_fill_text;
    dev->super.stroke_text = rc_stroke_text;
    dev->super.clip_text = rc_clip_text;
    dev->super.clip_stroke_text = rc_clip_stroke_text;
    dev->super.ignore_text = rc_ignore_text;
    dev->super.fill_path = rc_fill_path;
    dev->super.stroke_path = rc_stroke_path;
    dev->super.clip_path = rc_clip_path;
    dev->super.clip_stroke_path = rc_clip_stroke_path;
    dev->super.fill_shade = rc_fill_shade;
    dev->super.fill_image = rc_fill_image;
    dev->super.fill_image_mask = rc_fill_image_mask;
    dev->super.clip_image_mask = rc_clip_image_mask;
    dev->super.pop_clip = rc_pop_clip;
    dev->super.begin_mask = rc_begin_mask;
    dev->super.end_mask = rc_end_mask;
    dev->super.begin_group = rc_begin_group;
    dev->super.end_group = rc_end_group;
    dev->super.begin_tile = rc_begin_tile;
    dev->super.end_tile = rc_end_tile;
    dev->target = target;
    return &dev->super;
}

fz_device* rd_new_recover_device(fz_context* ctx, fz_device* target, rd_actual_text* actual,
                                 rd_glyph_names* names, rd_xps_runs* xps) {
    return new_recover_device(ctx, target, actual, names, xps);
}

void rd_extract_text(fz_context* ctx, fz_display_list* list, fz_stext_page* text,
                     const fz_stext_options* opts, rd_actual_text* actual, rd_glyph_names* names,
                     rd_xps_runs* xps, fz_cookie* cookie) {
    fz_device* stext = NULL;
    fz_device* dev = NULL;
    fz_var(stext);
    fz_var(dev);
    fz_try(ctx) {
        stext = fz_new_stext_device(ctx, text, (fz_stext_options*)opts);
        dev = new_recover_device(ctx, stext, actual, names, xps);
        fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, cookie);
        fz_close_device(ctx, dev);
        fz_close_device(ctx, stext);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_device(ctx, stext);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}
