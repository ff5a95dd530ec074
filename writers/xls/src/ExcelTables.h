// The workbook-wide tables of the globals: colours (default palette),
// fonts, number formats and cell formats (XF), each written as its run of
// records. A table is filled in the preparing pass and written once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BiffStream.h"

class CCell;
class CCellNumberFormat;
class CDocument;
class CStyle;

namespace xls {

// The default-palette index (8 to 63) of a colour 0x00RRGGBB: the exact
// entry, else the nearest by the sum of channel distances (lowest index on
// a tie).
uint16_t GetColorPaletteIdx(uint32_t rgb);
// The 0x00RRGGBB colour of a default-palette index (8 to 63).
uint32_t PaletteColour(uint16_t index);

// One FONT record's fields.
struct EST_FONT {
    uint16_t height = 200;   // twips
    uint8_t attributes = 0;  // 0x02 italic, 0x08 strikeout, 0x20 shadow, 0x40 condensed, 0x80 extended
    uint16_t colour = 0x7FFF;
    uint16_t weight = 400;
    uint16_t escapement = 0;  // 1 superscript, 2 subscript
    uint8_t underline = 0;    // 1 single, 2 double
    uint8_t charset = 0;
    std::u16string name;
    // Equal for the table: everything but the character set.
    bool SameAs(const EST_FONT& o) const;
};

// The font of a style run.
EST_FONT FontOfRun(const CDocument* document, const CStyle& run);

class FontTable {
  public:
    static constexpr size_t kMaxFonts = 1017;
    // The FONT index of an equal font, added when new; 0 when the table is
    // full (the first default font).
    uint16_t Add(const EST_FONT& font);
    size_t GetCount() const { return fonts_.size(); }
    // The four default fonts, then the table's.
    void Write(CEStream& out) const;

  private:
    std::vector<EST_FONT> fonts_;
};

class FormatTable {
  public:
    static constexpr uint16_t kFirstCustom = 164;
    // The format index of a cell's number format: a built-in index as it
    // is, a code of its own from 164 on (added when new).
    uint16_t IndexFor(const CCellNumberFormat& format);
    // The eight built-in currency formats, then the custom ones.
    void Write(CEStream& out) const;

  private:
    std::vector<std::u16string> custom_;
};

// One XF record body.
struct EST_XF {
    std::array<uint8_t, 20> bytes{};
    bool operator==(const EST_XF& o) const { return bytes == o.bytes; }
};

class XFTable {
  public:
    // The number of default XFs; the first document XF has this index.
    static constexpr uint16_t kDefaultCount = 21;
    static constexpr uint16_t kDefaultCellXF = 15;
    // The XF index of an equal XF, added when new.
    uint16_t Add(const EST_XF& xf);
    // The 21 default XFs (style XFs 16 to 20 name the first document font
    // only when there is one), then the table's.
    void Write(CEStream& out, bool documentFonts) const;

  private:
    std::vector<EST_XF> xfs_;
};

// The XF of a cell: font, number format (0 for none), alignment, rotation,
// borders and fill from the cell and the write options.
EST_XF CellXF(const CDocument* document, const CCell& cell, uint16_t font, uint16_t format, bool imagesOnly);

// A BIFF8 horizontal alignment from a paragraph's justification (1 left,
// 2 centre, 3 right, anything else but 0 justified).
uint8_t HorizontalAlignment(uint8_t justification);

// An XLUnicodeString of a count byte, the high-byte flag 1 and the units.
void PutShortString16(CEStream& out, const std::u16string& text);

}  // namespace xls
