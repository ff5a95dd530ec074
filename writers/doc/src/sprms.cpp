// Property generators: the sprms of a cofif style run, paragraph record and
// section.
#include <algorithm>
#include <cmath>

#include "frame/byte_order.h"
#include "word_internal.h"

namespace wordbin {
namespace {

namespace sprm {
constexpr uint16_t kCFBold = 0x0835, kCFItalic = 0x0836, kCFStrike = 0x0837, kCFOutline = 0x0838,
                   kCFShadow = 0x0839, kCFSmallCaps = 0x083A, kCFCaps = 0x083B, kCKul = 0x2A3E,
                   kCIss = 0x2A48, kCHps = 0x4A43, kCRgFtc0 = 0x4A4F, kCRgFtc1 = 0x4A50, kCRgFtc2 = 0x4A51,
                   kCIco = 0x2A42, kCCv = 0x6870, kCDxaSpace = 0x8840, kCHighlight = 0x2A0C,
                   kCCharScale = 0x4852, kCFBoldBi = 0x085C, kCFItalicBi = 0x085D, kCFtcBi = 0x4A5E,
                   kCHpsBi = 0x4A61;
constexpr uint16_t kPJc = 0x2403, kPDxaRight = 0x840E, kPDxaLeft = 0x840F, kPDxaLeft1 = 0x8411,
                   kPDyaLine = 0x6412, kPDyaBefore = 0xA413, kPDyaAfter = 0xA414, kPChgTabsPapx = 0xC60D,
                   kPIlvl = 0x260A, kPIlfo = 0x460B;
constexpr uint16_t kSBkc = 0x3009, kSCcolumns = 0x500B, kSDxaColumns = 0x900C, kSXaPage = 0xB01F,
                   kSYaPage = 0xB020, kSDxaLeft = 0xB021, kSDxaRight = 0xB022, kSDyaTop = 0x9023,
                   kSDyaBottom = 0x9024;
}  // namespace sprm

void op8(Bytes& b, uint16_t code, uint32_t v) {
    put16(b, code);
    put8(b, v);
}
void op16(Bytes& b, uint16_t code, uint32_t v) {
    put16(b, code);
    put16(b, v);
}
void op32(Bytes& b, uint16_t code, uint32_t v) {
    put16(b, code);
    put32(b, v);
}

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

}  // namespace

Bytes character_sprms(const unsigned char* run) {
    Bytes b;
    const uint32_t face = tv::read_u32_le(run + c_style::kStyleOff);
    // Text of complex scripts (Bengali, Arabic...) takes its weight, slant,
    // font and size from properties of its own: the same values.
    if (face & c_style::kBold) {
        op8(b, sprm::kCFBold, 1);
        op8(b, sprm::kCFBoldBi, 1);
    }
    if (face & c_style::kItalic) {
        op8(b, sprm::kCFItalic, 1);
        op8(b, sprm::kCFItalicBi, 1);
    }
    if (face & c_style::kDoubleUnderline)
        op8(b, sprm::kCKul, 3);
    else if (face & c_style::kUnderline)
        op8(b, sprm::kCKul, 1);
    if (face & c_style::kStrikeThrough) op8(b, sprm::kCFStrike, 1);
    if (face & c_style::kOutline) op8(b, sprm::kCFOutline, 1);
    if (face & c_style::kShadow) op8(b, sprm::kCFShadow, 1);
    if (face & c_style::kSmallCaps) op8(b, sprm::kCFSmallCaps, 1);
    if (face & c_style::kAllCaps) op8(b, sprm::kCFCaps, 1);
    if (face & c_style::kSuperscript)
        op8(b, sprm::kCIss, 1);
    else if (face & c_style::kSubscript)
        op8(b, sprm::kCIss, 2);

    int16_t font = tv::read_i16_le(run + c_style::kFontIndexOff);
    if (font < 0) font = 0;
    op16(b, sprm::kCRgFtc0, static_cast<uint16_t>(font));
    op16(b, sprm::kCRgFtc1, static_cast<uint16_t>(font));
    op16(b, sprm::kCRgFtc2, static_cast<uint16_t>(font));
    op16(b, sprm::kCFtcBi, static_cast<uint16_t>(font));

    const int32_t size = tv::read_i32_le(run + c_style::kFontSizeOff);
    long half_points = std::lround(size / 65536.0 * 2.0);
    if (half_points < 2) half_points = 2;
    if (half_points > 3276) half_points = 3276;
    op16(b, sprm::kCHps, static_cast<uint16_t>(half_points));
    op16(b, sprm::kCHpsBi, static_cast<uint16_t>(half_points));

    const uint32_t rgb = tv::read_u32_le(run + c_style::kRgbForeOff) & 0xFFFFFF;
    if (rgb != 0) {
        op8(b, sprm::kCIco, nearest_ico(rgb));
        // COLORREF: red, green, blue, 0.
        op32(b, sprm::kCCv, (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
    }
    const uint32_t back = tv::read_u32_le(run + c_style::kRgbBackOff);
    if (back != 0x80FFFFFFu && (back & 0xFFFFFF) != 0xFFFFFF)
        op8(b, sprm::kCHighlight, nearest_ico(back & 0xFFFFFF));

    const float spacing = tv::load_le<float>(run + c_style::kCharSpacingOff);
    if (std::isfinite(spacing) && spacing != 0.0f) {
        long dxa = std::lround(spacing * 20.0f);
        if (dxa > 31680) dxa = 31680;
        if (dxa < -31680) dxa = -31680;
        op16(b, sprm::kCDxaSpace, static_cast<uint16_t>(static_cast<int16_t>(dxa)));
    }
    const uint16_t scaling = tv::read_u16_le(run + c_style::kScalingOff);
    if (scaling != 0 && scaling != 10000) {
        long percent = std::lround(scaling / 100.0);
        if (percent >= 1 && percent <= 600) op16(b, sprm::kCCharScale, static_cast<uint16_t>(percent));
    }
    return b;
}

Bytes paragraph_sprms(callback_t callback, const unsigned char* para, bool lists) {
    Bytes b;
    const int64_t list = tv::read_i64_le(para + c_para::kListIdOff);
    if (lists && list > 0 && list < 2047) {
        const int64_t level = tv::read_i64_le(para + c_para::kLevelOff);
        op16(b, sprm::kPIlfo, static_cast<uint32_t>(list));
        op8(b, sprm::kPIlvl, static_cast<uint32_t>(std::clamp<int64_t>(level, 0, 8)));
    }
    switch (para[c_para::kJustOff]) {
        case c_para::kCentre:
            op8(b, sprm::kPJc, 1);
            break;
        case c_para::kRight:
            op8(b, sprm::kPJc, 2);
            break;
        case c_para::kJustified:
        case c_para::kDistributed:
            op8(b, sprm::kPJc, 3);
            break;
        default:
            break;
    }
    const int32_t left = twips(tv::read_i32_le(para + c_para::kLeftOff));
    const int32_t right = twips(tv::read_i32_le(para + c_para::kRightOff));
    const int32_t first = twips(tv::read_i32_le(para + c_para::kIndentOff)) - left;
    auto clamp16 = [](int32_t v) {
        return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -31680, 31680)));
    };
    if (left != 0) op16(b, sprm::kPDxaLeft, clamp16(left));
    if (right != 0) op16(b, sprm::kPDxaRight, clamp16(right));
    if (first != 0) op16(b, sprm::kPDxaLeft1, clamp16(first));
    const int32_t before = twips(tv::read_i32_le(para + c_para::kSpaceBeforeOff));
    const int32_t after = twips(tv::read_i32_le(para + c_para::kSpaceAfterOff));
    if (before > 0) op16(b, sprm::kPDyaBefore, static_cast<uint16_t>(std::min(before, 31680)));
    if (after > 0) op16(b, sprm::kPDyaAfter, static_cast<uint16_t>(std::min(after, 31680)));

    // Line spacing: exact in points, or a multiple of single lines.
    if (para[c_para::kLineSpaceFlagOff] != 0) {
        const int32_t line = tv::read_i32_le(para + c_para::kLineSpaceOff);
        const int32_t dya =
            static_cast<int32_t>(std::lround(((line >> 16) + (line & 0xFFFF) / 100.0) * 20.0));
        if (dya > 0) {
            put16(b, sprm::kPDyaLine);
            put16(b, static_cast<uint16_t>(-std::min(dya, 31680)));
            put16(b, 0);
        }
    } else {
        const int32_t lines = tv::read_i32_le(para + c_para::kLinesOff);
        const double multiple = (lines >> 16) + (lines & 0xFFFF) / 100.0;
        if (multiple > 0 && multiple != 1.0) {
            put16(b, sprm::kPDyaLine);
            put16(b, static_cast<uint16_t>(std::lround(std::min(multiple, 10.0) * 240.0)));
            put16(b, 1);
        }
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
            uint8_t leader = (kind >> 4) & 0x0F;
            if (leader > 5) leader = 0;
            add.push_back(static_cast<uint8_t>(jc | leader << 3));
        }
        put16(b, sprm::kPChgTabsPapx);
        put8(b, static_cast<uint32_t>(2 + 3 * count));
        put8(b, 0);  // nothing deleted
        put8(b, static_cast<uint32_t>(count));
        b.insert(b.end(), add.begin(), add.end());
    }
    return b;
}

Bytes section_sprms(const PageSetup& page, int columns, int32_t column_gap, int break_kind) {
    Bytes b;
    op8(b, sprm::kSBkc, static_cast<uint32_t>(break_kind));
    op16(b, sprm::kSXaPage, static_cast<uint32_t>(page.width));
    op16(b, sprm::kSYaPage, static_cast<uint32_t>(page.height));
    op16(b, sprm::kSDxaLeft, static_cast<uint32_t>(page.left));
    op16(b, sprm::kSDxaRight, static_cast<uint32_t>(page.right));
    op16(b, sprm::kSDyaTop, static_cast<uint32_t>(page.top));
    op16(b, sprm::kSDyaBottom, static_cast<uint32_t>(page.bottom));
    if (columns > 1) {
        op16(b, sprm::kSCcolumns, static_cast<uint32_t>(columns - 1));
        op16(b, sprm::kSDxaColumns, static_cast<uint32_t>(column_gap));
    }
    return b;
}

}  // namespace wordbin
