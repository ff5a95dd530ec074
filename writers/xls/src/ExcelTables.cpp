// Palette, fonts, number formats and cell formats of the workbook globals.
#include "ExcelTables.h"

#include <cstdlib>
#include <cstring>

#include "frame/byte_order.h"
#include "mac/utf8.h"
#include "officemodel/CBorder.h"
#include "officemodel/CCell.h"
#include "officemodel/CCellNumberFormat.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CText.h"

namespace xls {
namespace {

// Turns a document's text runs, number formats and cells into FONT, FORMAT and XF records. The
// three tables work alike: adding an entry returns the index of an equal one, or else appends it
// (a full font table gives 0), and Write puts the defaults first and then the added entries in
// order. An index follows from an entry's position, so entries must not be reordered or removed
// once an index is handed out. CellXF packs a font index and a format index with alignment,
// borders and colours into one cell format, its colours reduced to the fixed palette.
constexpr uint16_t kFont = 0x0031;
constexpr uint16_t kFormat = 0x041E;
constexpr uint16_t kXF = 0x00E0;

// Write options.
constexpr uint32_t kAlignTop = 0x800, kAlignMiddle = 0x1000, kAlignBottom = 0x2000;
constexpr uint32_t kAlignLeft = 0x4000, kAlignCentre = 0x8000, kAlignRight = 0x10000;
constexpr uint32_t kDrawBorders = 0x40000;

// The default palette, indices 8 to 63.
constexpr uint32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The built-in currency and accounting formats, as the format index gives them.
struct BuiltIn {
    uint16_t index;
    const char* code;
};
// The number styles in XFTable::Write refer to 41 to 44, so these indices and that table must
// agree. The codes must stay ASCII, as Write sends them one byte a character.
constexpr BuiltIn kBuiltInFormats[] = {
    {5, "\"$\"#,##0_);\\(\"$\"#,##0\\)"},
    {6, "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)"},
    {7, "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)"},
    {8, "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
};

// The calls follow the record's fixed layout, so their order and widths must not change.
void PutFont(CEStream& out, const EST_FONT& f) {
    size_t mark = out.Begin(kFont);
    out.U16(f.height);
    out.U16(f.attributes);
    out.U16(f.colour);
    out.U16(f.weight);
    out.U16(f.escapement);
    out.U8(f.underline);
    out.U8(0);  // family
    out.U8(f.charset);
    out.U8(0);
    PutShortString16(out, f.name);
    out.End(mark);
}

// A format code with its numeric character references ("&#8364;") resolved.
std::u16string ResolveReferences(const std::u16string& code) {
    std::u16string out;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == u'&' && i + 2 < code.size() && code[i + 1] == u'#') {
            size_t j = i + 2;
            uint32_t v = 0;
            while (j < code.size() && code[j] >= u'0' && code[j] <= u'9') v = v * 10 + (code[j++] - u'0');
            // Needs at least one digit and the closing semicolon; otherwise the ampersand is
            // copied as ordinary text. For "&#8364;" i is set to the semicolon, which the loop's
            // increment then passes, and the single unit U+20AC replaces seven.
            if (j > i + 2 && j < code.size() && code[j] == u';') {
                out.push_back(static_cast<char16_t>(v));
                i = j;
                continue;
            }
        }
        out.push_back(code[i]);
    }
    return out;
}

// The result must stay below 16, because CellXF packs four sides into one 16-bit word. WeightOf is
// asked only after the absent lines and type 9 are dealt with, and it has to give an index within
// kStyles.
uint8_t LineStyle(const CBorder& b) {
    // BIFF's thin, medium, thick and double line, by border_line::Weight: a
    // hairline rule is no medium line.
    static const uint8_t kStyles[] = {1, 2, 5, 6};
    if (b.m_type == 0 || b.m_type == border_line::kNone) return 0;  // no line on that side
    if (b.m_type == 9) return 5;                                    // thick
    return kStyles[border_line::WeightOf(b)];
}

}  // namespace

// Returns 8 to 63 for any input, so the result fits the 7-bit colour fields of an XF. The top byte
// of rgb is ignored.
uint16_t GetColorPaletteIdx(uint32_t rgb) {
    rgb &= 0xFFFFFF;
    // An exact match ends the search, and the lowest index wins where the palette repeats a
    // colour: 0x000080 gives 18, not 32.
    for (uint16_t k = 0; k < 56; ++k)
        if (kPalette[k] == rgb) return static_cast<uint16_t>(k + 8);
    int best = 0xFFFFFF;
    uint16_t index = 8;
    for (uint16_t k = 0; k < 56; ++k) {
        // Distance is the sum of the three channel differences, at most 765, so the first entry
        // always beats the starting value of best. 0xFE0000 is 1 away from 0xFF0000 and gives
        // index 10. On a tie the lower index stays.
        int d = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            d += std::abs(static_cast<int>((rgb >> shift) & 0xFF) -
                          static_cast<int>((kPalette[k] >> shift) & 0xFF));
        if (d < best) {
            best = d;
            index = static_cast<uint16_t>(k + 8);
        }
    }
    return index;
}

// Inverse of GetColorPaletteIdx for 8 to 63; any other index reads as black.
uint32_t PaletteColour(uint16_t index) { return index >= 8 && index < 64 ? kPalette[index - 8] : 0; }

// The count is one byte, so text is cut at 255 units. The second byte marks the characters as
// 16-bit.
void PutShortString16(CEStream& out, const std::u16string& text) {
    size_t n = text.size() > 255 ? 255 : text.size();
    out.U8(static_cast<uint8_t>(n));
    out.U8(1);
    for (size_t i = 0; i < n; ++i) out.U16(text[i]);
}

// ---- fonts ----

bool EST_FONT::SameAs(const EST_FONT& o) const {
    return height == o.height && attributes == o.attributes && colour == o.colour && weight == o.weight &&
           escapement == o.escapement && underline == o.underline && name == o.name;
}

EST_FONT FontOfRun(const CDocument* document, const CStyle& run) {
    EST_FONT f;
    // A sheet cannot narrow letters: a run narrowed to the page's lines is
    // set that much smaller, or it would overrun its column.
    double twips = static_cast<double>(run.ShownSize()) * 20.0;
    // Heights are in twips: 10.5 points become 210. A size under one point or too large for 16
    // bits falls back to 200, which is 10 points.
    f.height = twips >= 20 && twips < 65536 ? static_cast<uint16_t>(twips) : 200;
    const uint32_t s = run.m_faceStyle;
    if (s & 0x4) f.attributes |= 0x02;
    if (s & 0x800) f.attributes |= 0x08;
    if (s & 0x20) f.attributes |= 0x20;
    if (s & 0x40) f.attributes |= 0x40;
    if (s & 0x80) f.attributes |= 0x80;
    f.colour = GetColorPaletteIdx(run.m_rgbForeground);
    if (s & 0x2) {
        f.weight = 700;
        f.attributes |= 0x01;  // the old bold bit, which some readers still take
    }
    // Where both bits of a pair are set, the later test wins: subscript over superscript, double
    // underline over single.
    if (s & 0x200) f.escapement = 1;
    if (s & 0x400) f.escapement = 2;
    if (s & 0x8) f.underline = 1;
    if (s & 0x100) f.underline = 2;
    const CFont* font = run.m_fontIndex >= 0 ? document->m_fonts.GetIndexFont(run.m_fontIndex) : nullptr;
    if (font != nullptr) {
        f.charset = font->m_charset;
        long n = font->GetNameLength();
        if (font->m_name != nullptr && n > 0) f.name = tv::utf16_from_utf8(std::string_view(font->m_name, n));
    }
    // Covers a negative font index, a font that is not in the document and one without a name.
    if (f.name.empty()) f.name = u"Arial";
    // Cut here to the length PutShortString16 writes, so that SameAs compares names as they will
    // be stored.
    if (f.name.size() > 255) f.name.resize(255);
    return f;
}

// Document fonts start at index 5, after the four defaults and the skipped index 4. Equal fonts
// are looked up before the limit is checked, so a full table still finds its own; a new font then
// gets 0, the plain default.
uint16_t FontTable::Add(const EST_FONT& font) {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].SameAs(font)) return static_cast<uint16_t>(i + 5);
    if (fonts_.size() >= kMaxFonts) return 0;
    fonts_.push_back(font);
    return static_cast<uint16_t>(fonts_.size() + 4);
}

void FontTable::Write(CEStream& out) const {
    // Fonts 0 to 3 (readers skip index 4): plain, bold, italic, bold italic.
    for (int k = 0; k < 4; ++k) {
        EST_FONT f;
        f.name = u"Arial";
        // k counts through the pairs: 1 is bold, 2 italic, 3 both (attributes 0x03, weight 700).
        // Bold is set in the old bit and in the weight, as FontOfRun does.
        f.attributes = static_cast<uint8_t>((k >= 2 ? 0x02 : 0) | (k % 2 == 1 ? 0x01 : 0));
        f.weight = k % 2 == 1 ? 700 : 400;
        PutFont(out, f);
    }
    for (const EST_FONT& f : fonts_) PutFont(out, f);
}

// ---- number formats ----

uint16_t FormatTable::IndexFor(const CCellNumberFormat& format) {
    const std::string code = format.GetFormatCode();
    // A built-in id is returned as it is, even when a code is present. An empty code with any
    // other id becomes 0, the general format.
    if (code.empty() || (format.formatId > 0 && format.formatId < kFirstCustom))
        return format.formatId > 0 && format.formatId < kFirstCustom ? static_cast<uint16_t>(format.formatId)
                                                                     : 0;
    std::u16string units = ResolveReferences(tv::utf16_from_utf8(code));
    // Cut before the comparison, so codes that agree in their first 255 units share one entry.
    if (units.size() > 255) units.resize(255);
    for (size_t i = 0; i < custom_.size(); ++i)
        if (custom_[i] == units) return static_cast<uint16_t>(kFirstCustom + i);
    custom_.push_back(units);
    // The index comes from the position in custom_, not from the document's own formatId.
    return static_cast<uint16_t>(kFirstCustom + custom_.size() - 1);
}

void FormatTable::Write(CEStream& out) const {
    for (const BuiltIn& b : kBuiltInFormats) {
        size_t mark = out.Begin(kFormat);
        size_t n = std::strlen(b.code);
        out.U16(b.index);
        out.U16(static_cast<uint16_t>(n));
        out.U8(0);
        out.Bytes(b.code, n);
        out.End(mark);
    }
    for (size_t i = 0; i < custom_.size(); ++i) {
        size_t mark = out.Begin(kFormat);
        out.U16(static_cast<uint16_t>(kFirstCustom + i));
        out.U16(static_cast<uint16_t>(custom_[i].size()));
        // Custom codes are marked as 16-bit, since resolved references can lie outside 8-bit text;
        // the built-in ones above go out as single bytes.
        out.U8(1);
        for (char16_t c : custom_[i]) out.U16(c);
        out.End(mark);
    }
}

// ---- cell formats ----

uint16_t XFTable::Add(const EST_XF& xf) {
    // Cells that look alike share one format, numbered after the defaults.
    for (size_t i = 0; i < xfs_.size(); ++i)
        if (xfs_[i] == xf) return static_cast<uint16_t>(kDefaultCount + i);
    xfs_.push_back(xf);
    return static_cast<uint16_t>(kDefaultCount + xfs_.size() - 1);
}

void XFTable::Write(CEStream& out, bool documentFonts) const {
    struct Default {
        uint16_t font, format, type;
        uint8_t used;
    };
    // Order matters, as a position here is the XF index. Entry 15 is the default cell format; the
    // others, with type 0xFFF5, are style formats without a parent.
    static constexpr Default kDefaults[kDefaultCount] = {
        {0, 0, 0xFFF5, 0x00},  {1, 0, 0xFFF5, 0xF4},  {1, 0, 0xFFF5, 0xF4},  {2, 0, 0xFFF5, 0xF4},
        {2, 0, 0xFFF5, 0xF4},  {0, 0, 0xFFF5, 0xF4},  {0, 0, 0xFFF5, 0xF4},  {0, 0, 0xFFF5, 0xF4},
        {0, 0, 0xFFF5, 0xF4},  {0, 0, 0xFFF5, 0xF4},  {0, 0, 0xFFF5, 0xF4},  {0, 0, 0xFFF5, 0xF4},
        {0, 0, 0xFFF5, 0xF4},  {0, 0, 0xFFF5, 0xF4},  {0, 0, 0xFFF5, 0xF4},  {0, 0, 0x0001, 0x00},
        {5, 43, 0xFFF5, 0xF8}, {5, 41, 0xFFF5, 0xF8}, {5, 44, 0xFFF5, 0xF8}, {5, 42, 0xFFF5, 0xF8},
        {5, 9, 0xFFF5, 0xF8}};
    for (const Default& d : kDefaults) {
        out.U16(kXF);
        // The size of the fields below: three words, four bytes, eight zeros and a last word.
        // Change it together with them.
        out.U16(20);
        // The number styles name the first document font; without one, the
        // first default font.
        out.U16(d.font == 5 && !documentFonts ? 0 : d.font);
        out.U16(d.format);
        out.U16(d.type);
        out.U8(0x20);  // bottom aligned
        out.U8(0);
        out.U8(0);
        out.U8(d.used);
        out.Zeros(8);
        out.U16(0x20C0);  // pattern colours 64 and 65
    }
    for (const EST_XF& xf : xfs_) out.Record(kXF, xf.bytes.data(), xf.bytes.size());
}

// Values 0 to 3 have the same meaning in the record; 4 and above are all written as justified.
uint8_t HorizontalAlignment(uint8_t justification) {
    switch (justification) {
        case 0:
        case 1:
        case 2:
        case 3:
            return justification;  // general, left, centre, right
        default:
            return 5;  // justified
    }
}

// Fills the XF record body by byte offset. The font and format arguments are indices into the
// written tables, so they must come from the same workbook's tables.
EST_XF CellXF(const CDocument* document, const CCell& cell, uint16_t font, uint16_t format, bool imagesOnly) {
    EST_XF xf;
    uint8_t* b = xf.bytes.data();
    tv::write_u16_le(b + 4, 0x0001);   // locked, cell XF, parent style 0
    b[6] = 0x08;                       // wrapped
    tv::write_u16_le(b + 18, 0x2080);  // pattern colours 0 and 65
    // On a sheet of pictures only, nothing is taken from the cell, so all its cells share one
    // format.
    if (imagesOnly) return xf;
    const uint32_t w = document->m_filter.GetWriteOptions();
    tv::write_u16_le(b, font);
    tv::write_u16_le(b + 2, format);
    const CCellInformation& info = cell.info;

    // Alignment set in the write options overrides the document's, right before centre before
    // left. Otherwise the first paragraph decides, and a cell without one stays general.
    uint8_t h = 0;
    if (w & kAlignRight)
        h = 3;
    else if (w & kAlignCentre)
        h = 2;
    else if (w & kAlignLeft)
        h = 1;
    else if (const CParagraph* p = cell.content.text.m_paragraphs.GetIndexParagraph(0))
        h = HorizontalAlignment(p->m_justification);
    // Same scheme, bottom before middle before top; a textPlacement outside 0 to 2 leaves the text
    // at the top.
    uint8_t v = 0;
    if (w & kAlignBottom)
        v = 2;
    else if (w & kAlignMiddle)
        v = 1;
    else if (w & kAlignTop)
        v = 0;
    else if (info.textPlacement >= 0 && info.textPlacement <= 2)
        v = static_cast<uint8_t>(info.textPlacement);
    // Horizontal alignment takes the low three bits, wrapping bit 3, vertical alignment the bits
    // from 4 up. Centred text at the bottom gives 0x08 | 2 | 2 << 4 = 0x2A.
    b[6] = static_cast<uint8_t>(0x08 | h | v << 4);
    b[7] = info.textDirection != 0 ? 90 : 0;
    // Every attribute is the cell's own, not its style's.
    b[9] = 0xFC;

    if (w & kDrawBorders) {
        // Four bits a side, from left in the lowest to bottom in the highest: a thin left and a
        // thick right line give 0x51.
        uint16_t lines =
            static_cast<uint16_t>(LineStyle(info.leftBorder) | LineStyle(info.rightBorder) << 4 |
                                  LineStyle(info.topBorder) << 8 | LineStyle(info.bottomBorder) << 12);
        tv::write_u16_le(b + 10, lines);
    }
    // Seven bits a colour: left black (8) and right white (9) give 8 | 9 << 7 = 0x0488. Colours
    // are written even when the option leaves the lines out.
    tv::write_u16_le(b + 12, static_cast<uint16_t>(GetColorPaletteIdx(info.leftBorder.m_lineColor) |
                                                   GetColorPaletteIdx(info.rightBorder.m_lineColor) << 7));
    uint32_t topBottom = GetColorPaletteIdx(info.topBorder.m_lineColor) |
                         GetColorPaletteIdx(info.bottomBorder.m_lineColor) << 7;
    uint16_t fill = GetColorPaletteIdx(info.background);
    // The test uses the palette colour, not the cell's own: a background of 0xFEFEFE maps to white
    // and gets no fill pattern.
    if (PaletteColour(fill) != 0xFFFFFF) topBottom |= 1u << 26;  // solid
    tv::write_u32_le(b + 14, topBottom);
    // A solid pattern is drawn in its foreground colour, so the fill goes in the low seven bits
    // and 65 stays as background. Yellow (13) gives 0x208D.
    tv::write_u16_le(b + 18, static_cast<uint16_t>(fill | 65 << 7));
    return xf;
}

}  // namespace xls
