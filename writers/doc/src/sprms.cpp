// Property generators: the sprms of a cofif style run, paragraph record and
// section.
#include <algorithm>
#include <cmath>
#include <utility>

#include "frame/byte_order.h"
#include "word_internal.h"

namespace wordbin {
namespace {

// A 16.16 measure of points in twips.
int32_t twips(int32_t measure) { return static_cast<int32_t>(std::lround(measure / 65536.0 * 20.0)); }

// The nearest of the sixteen fixed colours of older readers.
uint8_t nearest_ico(uint32_t rgb) {
    static const uint32_t kIco[17] = {0,        0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF,
                                      0xFF0000, 0xFFFF00, 0xFFFFFF, 0x000080, 0x008080, 0x008000,
                                      0x800080, 0x800000, 0x808000, 0x808080, 0xC0C0C0};
    long best = 1, distance = -1;
    for (long i = 1; i < 17; ++i) {
        long d = 0;
        for (int s = 0; s < 24; s += 8) {
            long c = static_cast<long>((rgb >> s) & 0xFF) - static_cast<long>((kIco[i] >> s) & 0xFF);
            d += c * c;
        }
        if (distance < 0 || d < distance) distance = d, best = i;
    }
    return static_cast<uint8_t>(best);
}

// A COLORREF of 0x00RRGGBB: red, green, blue, 0 from its first byte.
uint32_t colorref(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

// The file's underline of a dotted, dashed or wavy run (4 dotted, 7
// dashed, 39 long dashes, 9 dot-dash, 10 dot-dot-dash, 11 wave); 0 for a
// solid one.
uint32_t underline_kind(uint32_t ext_style) {
    switch (c_style::underline_line(ext_style)) {
        case c_style::kUnderlineDotted:
            return 4;
        case c_style::kUnderlineDashed:
            return 7;
        case c_style::kUnderlineLongDashed:
            return 39;
        case c_style::kUnderlineDotDash:
            return 9;
        case c_style::kUnderlineDotDotDash:
            return 10;
        case c_style::kUnderlineWavy:
            return 11;
        default:
            return 0;
    }
}

}  // namespace

Bytes character_sprms(const SprmTemplate& t, const unsigned char* run) {
    using namespace char_entry;
    Bytes b;
    const uint32_t face = tv::read_u32_le(run + c_style::kStyleOff);
    // Text of complex scripts (Bengali, Arabic...) takes its weight, slant,
    // font and size from properties of its own: the same values.
    if (face & c_style::kBold) {
        t.put_stored(b, kBold);
        t.put_stored(b, kBoldComplex);
    }
    if (face & c_style::kItalic) {
        t.put_stored(b, kItalic);
        t.put_stored(b, kItalicComplex);
    }
    const uint32_t underline = underline_kind(tv::read_u32_le(run + c_style::kExtStyleOff));
    if (face & c_style::kDoubleUnderline)
        t.put_stored(b, kDoubleUnderline);
    else if ((face & c_style::kUnderline) && underline != 0)
        t.put_value(b, kUnderline, underline);
    else if (face & c_style::kUnderline)
        t.put_stored(b, kUnderline);
    if (face & c_style::kStrikeThrough) t.put_stored(b, kStrike);
    if (face & c_style::kOutline) t.put_stored(b, kOutline);
    if (face & c_style::kShadow) t.put_stored(b, kShadow);
    if (face & c_style::kSmallCaps) t.put_stored(b, kSmallCaps);
    if (face & c_style::kAllCaps) t.put_stored(b, kAllCaps);
    if (face & c_style::kSuperscript)
        t.put_stored(b, kSuperscript);
    else if (face & c_style::kSubscript)
        t.put_stored(b, kSubscript);

    int16_t font = tv::read_i16_le(run + c_style::kFontIndexOff);
    if (font < 0) font = 0;
    for (size_t entry : {kFont, kEastAsianFont, kOtherFont, kFontComplex})
        t.put_value(b, entry, static_cast<uint16_t>(font));

    const int32_t size = tv::read_i32_le(run + c_style::kFontSizeOff);
    const bool shifted = (face & (c_style::kSuperscript | c_style::kSubscript)) != 0;
    long half_points = std::lround(c_style::stated_size(size / 65536.0, shifted) * 2.0);
    if (half_points < 2) half_points = 2;
    if (half_points > 3276) half_points = 3276;
    t.put_value(b, kSize, static_cast<uint32_t>(half_points));
    t.put_value(b, kSizeComplex, static_cast<uint32_t>(half_points));

    const uint32_t rgb = tv::read_u32_le(run + c_style::kRgbForeOff) & 0xFFFFFF;
    if (rgb != 0) {
        t.put_value(b, kColourIndex, nearest_ico(rgb));
        t.put_value(b, kColour, colorref(rgb));
    }
    // The background as shading rather than a highlight: a highlight has
    // only the sixteen fixed colours, and the pale grey behind inline code
    // would come out white. Readers that know the exact colours take them
    // over the fixed ones written first.
    const uint32_t back = tv::read_u32_le(run + c_style::kRgbBackOff);
    if (back != 0x80FFFFFFu && (back & 0xFFFFFF) != 0xFFFFFF) {
        // Fixed colours: foreground 0 (auto), background, pattern 0 (clear).
        t.put_value(b, kShadingIndex, static_cast<uint32_t>(nearest_ico(back & 0xFFFFFF)) << 5);
        t.put_opcode(b, kShading);
        put8(b, 10);            // the operand's size
        put32(b, 0xFF000000u);  // foreground: auto
        put32(b, colorref(back & 0xFFFFFF));
        put16(b, 0);  // clear: the background alone
    }

    const float spacing = tv::load_le<float>(run + c_style::kCharSpacingOff);
    if (std::isfinite(spacing) && spacing != 0.0f) {
        long dxa = std::lround(spacing * 20.0f);
        if (dxa > 31680) dxa = 31680;
        if (dxa < -31680) dxa = -31680;
        t.put_value(b, kSpacing, static_cast<uint16_t>(static_cast<int16_t>(dxa)));
    }
    const uint16_t scaling = tv::read_u16_le(run + c_style::kScalingOff);
    if (scaling != 0 && scaling != 10000) {
        long percent = std::lround(scaling / 100.0);
        if (percent >= 1 && percent <= 600) t.put_value(b, kScaling, static_cast<uint32_t>(percent));
    }
    return b;
}

ParagraphList paragraph_list(const unsigned char* para, bool lists) {
    const int64_t list = tv::read_i64_le(para + c_para::kListIdOff);
    if (!lists || list <= 0 || list >= 2047) return {};
    const int64_t level = tv::read_i64_le(para + c_para::kLevelOff);
    return {static_cast<uint16_t>(list), static_cast<uint8_t>(std::clamp<int64_t>(level, 0, 8))};
}

Bytes paragraph_sprms(callback_t callback, const SprmTemplate& t, const unsigned char* para, bool lists,
                      bool right_to_left) {
    using namespace para_entry;
    Bytes b;
    // Right to left (Hebrew, Arabic): laid out left to right, its numbers
    // and Latin words stood on the wrong side of the words around them.
    constexpr uint16_t kBiDi = 0x2441;
    if (right_to_left) {
        put16(b, kBiDi);
        put8(b, 1);
    }
    const ParagraphList in = paragraph_list(para, lists);
    if (in.list != 0) {
        // The level first: a reader applies the list at the level it holds
        // when it meets the list.
        t.put_value(b, kListLevel, in.level);
        t.put_value(b, kList, in.list);
    }
    switch (para[c_para::kJustOff]) {
        case c_para::kCentre:
            t.put_value(b, kJustification, 1);
            break;
        case c_para::kRight:
            t.put_value(b, kJustification, 2);
            break;
        case c_para::kJustified:
        case c_para::kDistributed:
            t.put_value(b, kJustification, 3);
            break;
        default:
            break;
    }
    const int32_t left = twips(tv::read_i32_le(para + c_para::kLeftOff));
    const int32_t right = twips(tv::read_i32_le(para + c_para::kRightOff));
    int32_t first = twips(tv::read_i32_le(para + c_para::kIndentOff)) - left;
    // Right to left, the first line starts at the right, where no first
    // indent is measured. (The indents stay the page's left and right:
    // LibreOffice reads them so.)
    if (right_to_left) first = 0;
    auto clamp16 = [](int32_t v) {
        return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -31680, 31680)));
    };
    // A list paragraph with indents of its own (any but the level's first,
    // which handed its indents to the level) gives both: a reader takes
    // what it leaves out from the level, so an item set flush after a
    // first item hanging its label would hang too.
    const bool own = in.list != 0 && (left != 0 || first != 0);
    if (left != 0 || own) t.put_value(b, kLeftIndent, clamp16(left));
    if (right != 0) t.put_value(b, kRightIndent, clamp16(right));
    if (first != 0 || own) t.put_value(b, kFirstLine, clamp16(first));
    const int32_t before = twips(tv::read_i32_le(para + c_para::kSpaceBeforeOff));
    const int32_t after = twips(tv::read_i32_le(para + c_para::kSpaceAfterOff));
    if (before > 0) t.put_value(b, kSpaceBefore, static_cast<uint32_t>(std::min(before, 31680)));
    if (after > 0) t.put_value(b, kSpaceAfter, static_cast<uint32_t>(std::min(after, 31680)));

    // Its top and bottom borders (a pull quote's rules): each as the older
    // readers' border with the nearest fixed colour, then as one with its
    // own colour, which a later reader takes instead. Word 6 has neither.
    if (char* border = tv::load_ptr<char*>(para + c_para::kBorderOff)) {
        long size = 0;
        cofif_ourgetpointersize(callback, border, &size);
        constexpr uint16_t kOld[2] = {0x6424, 0x6426}, kNew[2] = {0xC64E, 0xC650};
        constexpr uint8_t kSingle = 1;
        for (long k = 0; k + 8 <= size; k += 8) {
            const unsigned char* e = reinterpret_cast<const unsigned char*>(border + k);
            const uint16_t side = tv::read_u16_le(e + 4);
            if (side != 1 && side != 4) continue;
            const size_t i = side == 1 ? 0 : 1;
            const uint32_t rgb = tv::read_u32_le(e) & 0xFFFFFF;
            const uint8_t eighths = static_cast<uint8_t>(std::clamp(e[7] * 8, 2, 255));
            const uint8_t space = static_cast<uint8_t>(std::min<int>(e[6], 31));
            put16(b, kOld[i]);
            put8(b, eighths);
            put8(b, kSingle);
            put8(b, nearest_ico(rgb));
            put8(b, space);
            put16(b, kNew[i]);
            put8(b, 8);
            const uint32_t cv = colorref(rgb);
            for (int s = 0; s < 32; s += 8) put8(b, cv >> s & 0xFF);
            put8(b, eighths);
            put8(b, kSingle);
            put8(b, space);
            put8(b, 0);
        }
    }

    // Line spacing: exact in points, or a multiple of single lines.
    if (para[c_para::kLineSpaceFlagOff] != 0) {
        const int32_t line = tv::read_i32_le(para + c_para::kLineSpaceOff);
        const int32_t dya =
            static_cast<int32_t>(std::lround(((line >> 16) + (line & 0xFFFF) / 100.0) * 20.0));
        if (dya > 0) t.put_value(b, kLineSpacing, static_cast<uint16_t>(-std::min(dya, 31680)));
    } else {
        const int32_t lines = tv::read_i32_le(para + c_para::kLinesOff);
        const double multiple = (lines >> 16) + (lines & 0xFFFF) / 100.0;
        if (multiple > 0 && multiple != 1.0)
            t.put_value(b, kLineSpacing,
                        static_cast<uint32_t>(std::lround(std::min(multiple, 10.0) * 240.0)) | 1u << 16);
    }

    // Tab stops: at most 64 (what one sprm's byte counts can hold).
    char** tabs = tv::load_ptr<char**>(para + c_para::kTabsOff);
    long count = tv::read_u16_le(para + c_para::kTabCountOff);
    long held = 0;
    cofif_ourgethandlesize(callback, tabs, &held);
    count = std::min({count, held / 4, 64L});
    if (count > 0) {
        Bytes add;
        for (long i = 0; i < count; ++i)
            put16(add, static_cast<uint16_t>(tv::read_u16_le(*tabs + 4 * i + 2) * 20));
        for (long i = 0; i < count; ++i) {
            const uint8_t kind = static_cast<uint8_t>((*tabs)[4 * i]);
            uint8_t jc = 0;
            switch (kind & 0x0F) {
                case c_para::kTabCentre:
                    jc = 1;
                    break;
                case c_para::kTabRight:
                    jc = 2;
                    break;
                case c_para::kTabDecimal:
                    jc = 3;
                    break;
                default:
                    break;
            }
            // The document's leaders (1 hyphens, 2 dots, 3 a heavy line)
            // in the file's numbers (1 dots, 2 dashes, 4 heavy).
            uint8_t leader = 0;
            switch ((kind >> 4) & 0x0F) {
                case 1:
                    leader = 2;
                    break;
                case 2:
                    leader = 1;
                    break;
                case 3:
                    leader = 4;
                    break;
                default:
                    break;
            }
            add.push_back(static_cast<uint8_t>(jc | leader << 3));
        }
        t.put_opcode(b, kTabs);
        put8(b, static_cast<uint32_t>(2 + 3 * count));
        put8(b, 0);  // nothing deleted
        put8(b, static_cast<uint32_t>(count));
        b.insert(b.end(), add.begin(), add.end());
    }
    return b;
}

Bytes section_sprms(const SprmTemplate& t, const PageSetup& page, const std::vector<SectionColumn>& columns,
                    int32_t column_gap, int break_kind, bool right_to_left) {
    using namespace section_entry;
    Bytes b;
    t.put_value(b, kStart, static_cast<uint32_t>(break_kind));
    t.put_value(b, kWidth, static_cast<uint32_t>(page.width));
    t.put_value(b, kHeight, static_cast<uint32_t>(page.height));
    // A reader takes a wide page for portrait paper unless told, and
    // prints it turned on the wrong sheet.
    constexpr uint32_t kLandscapePaper = 2;
    if (page.width > page.height && page.height > 0) t.put_value(b, kOrientation, kLandscapePaper);
    t.put_value(b, kLeft, static_cast<uint32_t>(page.left));
    t.put_value(b, kRight, static_cast<uint32_t>(page.right));
    t.put_value(b, kTop, static_cast<uint32_t>(page.top));
    t.put_value(b, kBottom, static_cast<uint32_t>(page.bottom));
    if (page.header > 0) t.put_value(b, kHeader, static_cast<uint32_t>(page.header));
    if (page.footer > 0) t.put_value(b, kFooter, static_cast<uint32_t>(page.footer));
    if (columns.size() > 1) {
        t.put_value(b, kColumns, static_cast<uint32_t>(columns.size() - 1));
        t.put_value(b, kColumnGap, static_cast<uint32_t>(column_gap));
        // Each column states its width and the space after it, so columns
        // of unequal width keep them.
        t.put_value(b, kEvenlySpaced, 0);
        for (size_t j = 0; j < columns.size(); ++j) {
            // Operand: the column's number, then its measure.
            t.put_value(b, kColumnWidth,
                        static_cast<uint32_t>(j) | (static_cast<uint32_t>(columns[j].width) & 0xFFFF) << 8);
            if (j + 1 < columns.size())
                t.put_value(b, kColumnAfter,
                            static_cast<uint32_t>(j) | (static_cast<uint32_t>(columns[j].after) & 0xFFFF)
                                                           << 8);
        }
    }
    // Right to left, the text fills the right column first; the columns
    // stay listed from the left, where LibreOffice sets the first of them.
    if (right_to_left) t.put_value(b, kRightToLeft, 1);
    return b;
}

}  // namespace wordbin
