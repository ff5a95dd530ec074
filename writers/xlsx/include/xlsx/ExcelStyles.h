// The style tables of one workbook, shared by every sheet: number formats,
// fonts, fills, border sets and the cell formats that combine them. A cell
// asks for its format's index (the s attribute of its c element); equal
// formats anywhere in the workbook share one entry. After the last sheet
// the tables become the sections of the styles part.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CCell;
class CDocument;
struct StyleRecord;

namespace xlsx_format {
// "FFRRGGBB": an opaque colour, as readers take the alpha digits.
std::string Rgb(int64_t colour);
// A size in points: 15 significant digits, no trailing point.
std::string SizeText(float size);
}  // namespace xlsx_format

// Write-option bits that shape the styles part.
namespace xlsx_style_option {
constexpr uint32_t kVerticalTop = 0x800;
constexpr uint32_t kVerticalCentre = 0x1000;
constexpr uint32_t kVerticalBottom = 0x2000;
constexpr uint32_t kHorizontalLeft = 0x4000;
constexpr uint32_t kHorizontalCentre = 0x8000;
constexpr uint32_t kHorizontalRight = 0x10000;
constexpr uint32_t kBordersAndShading = 0x40000;
}  // namespace xlsx_style_option

struct ExcelNumberFormat {
    int32_t id = 0;
    std::string code;  // custom code (ids from 164 on), else empty
};

struct ExcelFont {
    float size = 0;       // points; 0 for the default font
    int64_t color = 0;    // RGB
    int64_t charset = 0;  // 0 to 255
    std::string name;     // UTF-8, as the document's font list holds it
    uint32_t faces = 0;   // the run's face bits that a font keeps
    bool operator==(const ExcelFont&) const = default;

    // The font of a style run, with the face bits of keptFaces.
    static ExcelFont OfRun(const CDocument* document, const StyleRecord& run, uint32_t keptFaces);
    // The font's elements: attributes, size, colour, then (with a size and a
    // name) the name as nameElement ("name" in the styles part, "rFont" in
    // a rich-text run) and the character set.
    std::string Elements(const char* nameElement) const;
};

struct ExcelCellFormat {
    int32_t numberFormatId = 0;
    long font = 0, border = 0, fill = 0;
    bool hasAlignment = false;
    int16_t horizontal = 0;  // 1 left, 2 centre, 3 right; else none
    int16_t vertical = -1;   // 0 top, 1 centre, 2 bottom; else none
    int16_t indent = 0;
    bool operator==(const ExcelCellFormat&) const = default;
};

class ExcelStyleTables {
  public:
    // Per side (top, left, bottom, right): the colour, or -1 for no line,
    // and the line's weight (0 thin, 1 medium, 2 thick, 3 double).
    struct BorderSet {
        std::array<int64_t, 4> colours{-1, -1, -1, -1};
        std::array<int32_t, 4> weights{};
        bool operator==(const BorderSet&) const = default;
    };

    // The format of a cell: its borders, fill and (for a cell with text)
    // alignment and the font of its first run; numberFormatId and code name
    // a recognised number's format (0 and empty for none).
    long CellFormat(const CDocument* document, const CCell& cell, bool hasText, int32_t numberFormatId,
                    const std::string& code);
    // The id cells of this format carry; the format is added when new. A
    // custom code whose id another code holds already (or that comes
    // without one) takes the next free custom id.
    int32_t AddNumberFormat(int32_t id, const std::string& code);
    // The code of a recognised number (built-in id, or custom code) that
    // shows its sign as the page printed it ("+14"): the plus before a
    // positive value or zero, the minus before a negative one. Empty where
    // the format has sections of its own or is no plain number, percentage
    // or scientific number.
    static std::string PlusSignedCode(int32_t id, const std::string& code);
    // A code of a positive and a negative section that shows zero as its
    // negative section does (in brackets); empty for any other code.
    static std::string BracketedZeroCode(const std::string& code);
    long FindFill(int64_t colour);
    long FindBorder(const BorderSet& sides);
    long FindFont(const ExcelFont& font);
    long FindFormat(const ExcelCellFormat& format);

    // The sections of the styles part after its opening tag, with the
    // closing tag. writeOptions decides borders, shading and forced
    // alignments.
    std::string StylesPart(uint32_t writeOptions) const;

    std::vector<ExcelNumberFormat> numberFormats{ExcelNumberFormat{}};
    std::vector<ExcelFont> fonts{ExcelFont{}};
    std::vector<int64_t> fills{0, -1};  // 0 none, -1 gray125, else a solid colour
    std::vector<BorderSet> borders{BorderSet{}};
    std::vector<ExcelCellFormat> formats{ExcelCellFormat{}};
};
