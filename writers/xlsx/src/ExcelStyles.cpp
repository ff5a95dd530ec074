// The workbook's style tables and the styles part made from them.
#include "xlsx/ExcelStyles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "officemodel/CBorder.h"
#include "officemodel/CCell.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CText.h"
#include "ooxml/XMLEscape.h"

namespace {

// Collects the fonts, fills, borders, number formats and cell formats that cells ask for and turns
// them into the body of the workbook's styles part. CellFormat reads one cell, looks up or adds an
// entry in each table, and returns the index of the combined format. StylesPart later writes the
// tables in their stored order, so an index handed out earlier is the id that the written format
// carries. Entries are therefore appended and not moved, and StylesPart has to run after the last
// cell has been formatted. ExcelFont serves both these tables and rich text runs.
constexpr uint32_t kNoColour = 0x80FFFFFF;
// Face bits a cell font keeps (shadow has no place in a cell font).
constexpr uint32_t kBold = 0x2, kItalic = 0x4, kUnderline = 0x8, kOutline = 0x10, kDoubleUnderline = 0x100,
                   kSuperscript = 0x200, kSubscript = 0x400, kStrike = 0x800, kShadow = 0x20;
// Bits left out of this mask are dropped before fonts are compared, so two runs that differ only
// in shadow share one cell font.
constexpr uint32_t kKeptFaces =
    kBold | kItalic | kUnderline | kOutline | kDoubleUnderline | kSuperscript | kSubscript | kStrike;
// The most indent levels a cell format takes.
constexpr int16_t kMaxIndent = 250;

}  // namespace

// "FFRRGGBB": an opaque colour, as readers take the alpha digits.
std::string xlsx_format::Rgb(int64_t colour) {
    // The mask keeps the result at eight digits whatever the upper bits hold: 0x1234 gives
    // "FF001234".
    char text[16];
    std::snprintf(text, sizeof text, "FF%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    return text;
}

std::string xlsx_format::SizeText(float size) {
    // As many digits as a float holds: 9.9, not 9.89999961853027.
    char text[32];
    // The g conversion also drops trailing zeros, so 12 is written as "12" and 10.5 as "10.5".
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(size));
    return text;
}

namespace {
using xlsx_format::Rgb;
using xlsx_format::SizeText;

// By border_line::Weight.
const char* const kLineStyles[] = {"thin", "medium", "thick", "double"};

// Turns a paragraph indent into whole indent levels, rounding down. With size 11 a digit is 7
// wide; an indent of 31.5 times 4/3 is 42, which is 6 digit widths and so level 2. The negated
// comparisons send a NaN to level 0 along with zero and negative values.
int16_t IndentLevel(float size, float indent) {
    if (!(size > 0) || !(indent > 0)) return 0;
    // A level is three widths of a digit of the run's size.
    const float digit = size / 11.0f * 7.0f;
    // The half added at the hundredths lifts a quotient that falls just short of a whole width:
    // 5.996 becomes 600.1, then 6.001, and counts as 6 instead of 5.
    const double widths = std::trunc((indent * 4.0 / 3.0 / digit * 100.0 + 0.5) / 100.0);
    // Clamping comes before the cast because a very large indent would not fit in 16 bits.
    return static_cast<int16_t>(std::clamp<double>(widths / 3.0, 0, kMaxIndent));
}

// Ids below 164 belong to the format's built-in number formats, so a custom code must not be
// stored under one.
constexpr int32_t kFirstCustomId = 164;
}  // namespace

// Returns the id under which the format is really stored, which may differ from the one passed in,
// so callers must use the result. An empty code stands for a built-in format and is matched by id;
// a custom code is matched by its text alone.
int32_t ExcelStyleTables::AddNumberFormat(int32_t id, const std::string& code) {
    // A custom code is written once, under the id it came with first.
    for (const ExcelNumberFormat& f : numberFormats)
        if (code.empty() ? f.code.empty() && f.id == id : f.code == code) return f.id;
    if (!code.empty()) {
        // Starting one below the first custom id makes the first replacement id 164 when the table
        // holds nothing higher. If 164 is already used by another code, a new code that also
        // arrives as 164 gets 165; a free id such as 170 is kept.
        int32_t highest = kFirstCustomId - 1;
        bool taken = id < kFirstCustomId;
        for (const ExcelNumberFormat& f : numberFormats) {
            highest = std::max(highest, f.id);
            taken = taken || f.id == id;
        }
        if (taken) id = highest + 1;
    }
    numberFormats.push_back(ExcelNumberFormat{id, code});
    return id;
}

// Gives a two-section code a third section, the one used for zero, by repeating the negative
// section: "0.00;(0.00)" becomes "0.00;(0.00);(0.00)". The result is empty when the code has one
// section or more than two, or no bracket after the first semicolon.
std::string ExcelStyleTables::BracketedZeroCode(const std::string& code) {
    const size_t split = code.find(';');
    if (split == std::string::npos || code.find(';', split + 1) != std::string::npos ||
        code.find('(', split) == std::string::npos)
        return {};
    return code + code.substr(split);
}

// Builds a code that shows a plus sign on positive numbers: id 10 with no code gives
// "+0.00%;-0.00%". A code passed in wins over the id. The result is empty when neither yields a
// code that can be signed.
std::string ExcelStyleTables::PlusSignedCode(int32_t id, const std::string& code) {
    // The built-in codes a recognised plain number, percentage or
    // scientific number carries by id.
    static const std::pair<int32_t, const char*> kBuiltIn[] = {
        {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"}, {11, "0.00E+00"}};
    std::string base = code;
    if (base.empty())
        for (const auto& [builtIn, text] : kBuiltIn)
            if (builtIn == id) base = text;
    // Only plain digit, percentage and scientific patterns pass. A code with sections, quoted text
    // or date letters would not survive being doubled behind a sign.
    if (base.empty() || base.find_first_not_of("0#,.%E+") != std::string::npos) return {};
    return "+" + base + ";-" + base;
}

// The returned index becomes the fillId in the styles part, so entries must keep their places once
// given out. The same holds for the border, font and format lookups.
long ExcelStyleTables::FindFill(int64_t colour) {
    for (size_t i = 0; i < fills.size(); ++i)
        if (fills[i] == colour) return static_cast<long>(i);
    fills.push_back(colour);
    return static_cast<long>(fills.size()) - 1;
}

// A border entry describes all four sides together: cells share one only if the colour and weight
// of each side agree.
long ExcelStyleTables::FindBorder(const BorderSet& sides) {
    for (size_t i = 0; i < borders.size(); ++i)
        if (borders[i] == sides) return static_cast<long>(i);
    borders.push_back(sides);
    return static_cast<long>(borders.size()) - 1;
}

// Builds the font record for a run, masked to the faces the caller can use. A negative font index
// or a face without a name leaves the name and charset at their defaults, which later code takes
// as having no font of its own.
ExcelFont ExcelFont::OfRun(const CDocument* document, const StyleRecord& run, uint32_t keptFaces) {
    ExcelFont font;
    // A sheet cannot narrow letters: a run narrowed to the page's lines is
    // set that much smaller, or it would overrun its column.
    font.size = run.ShownSize();
    font.color = run.m_rgbForeground & 0xFFFFFF;
    font.faces = run.m_faceStyle & keptFaces;
    const CFont* face = run.m_fontIndex >= 0 ? document->m_fonts.GetIndexFont(run.m_fontIndex) : nullptr;
    if (face != nullptr && face->m_name != nullptr) {
        // The length comes from the size of the name's memory block and not from a terminator.
        font.name.assign(face->m_name, static_cast<size_t>(document->m_wrapper.GetPtrSize(face->m_name)));
        font.charset = face->m_charset;
    }
    return font;
}

// Writes the child elements shared by a font in the styles part and the properties of a rich text
// run. The two differ in the tag that carries the font name, which the caller supplies.
std::string ExcelFont::Elements(const char* nameElement) const {
    std::string text;
    if (faces & kBold) text += "<b/>";
    if (faces & kItalic) text += "<i/>";
    if (faces & kUnderline) text += "<u/>";
    if (faces & kStrike) text += "<strike/>";
    if (faces & kOutline) text += "<outline/>";
    if (faces & kShadow) text += "<shadow/>";
    // A font takes one underline element, so the single underline wins when both bits are set.
    if ((faces & kDoubleUnderline) && !(faces & kUnderline)) text += "<u val=\"double\"/>";
    if (faces & kSubscript)
        text += "<vertAlign val=\"subscript\"/>";
    else if (faces & kSuperscript)
        text += "<vertAlign val=\"superscript\"/>";
    if (size > 0) text += "<sz val=\"" + SizeText(size) + "\"/>";
    text += "<color rgb=\"" + Rgb(color) + "\"/>";
    // The charset goes out only together with a name, and both only when there is a size.
    if (size > 0 && !name.empty())
        text += std::string("<") + nameElement + " val=\"" +
                xmlescape::Escape(name, xmlescape::Context::Attribute) + "\"/><charset val=\"" +
                std::to_string(charset) + "\"/>";
    return text;
}

long ExcelStyleTables::FindFont(const ExcelFont& font) {
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font) return static_cast<long>(i);
    fonts.push_back(font);
    return static_cast<long>(fonts.size()) - 1;
}

long ExcelStyleTables::FindFormat(const ExcelCellFormat& format) {
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i] == format) return static_cast<long>(i);
    formats.push_back(format);
    return static_cast<long>(formats.size()) - 1;
}

// Returns the index of the format a cell needs, adding whatever table entries are new. A cell
// without text gets just its border and fill; number format, font and alignment are looked at only
// when there is text. The first paragraph and its first style speak for the whole cell.
long ExcelStyleTables::CellFormat(const CDocument* document, const CCell& cell, bool hasText,
                                  int32_t numberFormatId, const std::string& code) {
    const CCellInformation& info = cell.info;
    ExcelCellFormat format;
    BorderSet sides;
    // This order, top, left, bottom, right, fixes what each index in BorderSet means; StylesPart
    // maps from it when it writes the sides.
    const CBorder* lines[4] = {&info.topBorder, &info.leftBorder, &info.bottomBorder, &info.rightBorder};
    for (int s = 0; s < 4; ++s) {
        if (lines[s]->m_type == border_line::kNone) continue;
        // Masking keeps a drawn line's colour at zero or above, which matters because StylesPart
        // reads a negative colour as no line.
        sides.colours[s] = lines[s]->m_lineColor & 0xFFFFFF;
        sides.weights[s] = border_line::WeightOf(*lines[s]);
    }
    format.border = FindBorder(sides);
    // White and black grounds are no fill: black is the reserved entry 0.
    const uint32_t ground = info.background;
    if (ground != kNoColour && (ground & 0xFFFFFF) != 0xFFFFFF) format.fill = FindFill(ground & 0xFFFFFF);
    if (!hasText) return FindFormat(format);

    // Id 0 without a code is the general format and needs no table entry.
    if (numberFormatId != 0 || !code.empty()) {
        format.numberFormatId = AddNumberFormat(numberFormatId, code);
    }
    const CText& text = cell.content.text;
    const CParagraph* paragraph = text.m_paragraphs.GetIndexParagraph(0);
    // A missing paragraph, or a first style of zero or below, falls back to style 0.
    const CStyle* run = text.m_styles.GetIndexStyle(paragraph != nullptr && paragraph->m_firstStyle > 0
                                                        ? static_cast<unsigned>(paragraph->m_firstStyle)
                                                        : 0);
    if (run != nullptr && run->m_fontSize > 0) {
        const ExcelFont font = ExcelFont::OfRun(document, *run, kKeptFaces);
        format.font = FindFont(font);
    }
    format.hasAlignment = true;
    // Values outside 1 to 3 leave the default in place, so the index into the alignment names
    // stays within its table.
    if (paragraph != nullptr && paragraph->m_justification >= 1 && paragraph->m_justification <= 3)
        format.horizontal = paragraph->m_justification;
    if (info.textPlacement >= 0 && info.textPlacement <= 2) format.vertical = info.textPlacement;
    if (paragraph != nullptr && run != nullptr)
        format.indent = IndentLevel(run->m_fontSize, paragraph->m_indent);
    return FindFormat(format);
}

// Produces everything after the opening styleSheet tag, which StartStyles in the workbook code has
// already written, and ends by closing that tag. The sections appear in the order the schema lays
// down, with number formats first.
std::string ExcelStyleTables::StylesPart(uint32_t writeOptions) const {
    namespace opt = xlsx_style_option;
    const bool shading = (writeOptions & opt::kBordersAndShading) != 0;
    std::string text;
    // Custom number formats, each id once. The model keeps a code's
    // characters outside ASCII as character references: they stay, and
    // whatever else would break the part is escaped.
    std::string custom;
    long customCount = 0;
    std::vector<int32_t> written;
    for (const ExcelNumberFormat& f : numberFormats) {
        // Entries with an empty code are built-in formats, which readers know by id and which need
        // no definition here.
        if (f.code.empty() || std::find(written.begin(), written.end(), f.id) != written.end()) continue;
        written.push_back(f.id);
        ++customCount;
        custom += "<numFmt numFmtId=\"" + std::to_string(f.id) + "\" formatCode=\"" +
                  xmlescape::Sanitize(f.code, xmlescape::Context::Attribute) + "\"/>";
    }
    if (customCount > 0)
        text += "<numFmts count=\"" + std::to_string(customCount) + "\">" + custom + "</numFmts>";

    text += "<fonts count=\"" + std::to_string(fonts.size()) + "\">";
    for (const ExcelFont& f : fonts) {
        // Each font in the table must yield exactly one element, even when it falls back to the
        // default, or the fontId values after it would point at the wrong font.
        if (f.size == 0 || f.charset == 0 || f.name.empty()) {
            // The default font, whose digit width (7 pixels) the column
            // widths assume: a face whose metrics every reader has, so
            // that the sheet prints as wide as its page.
            text += "<font><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/></font>";
            continue;
        }
        text += "<font>" + f.Elements("name") + "</font>";
    }
    text += "</fonts>";

    // Without the shading option just the first two fills and the first border are written. The
    // cell formats below then refer to fill 0 and border 0, so no id points past the shortened
    // lists.
    const size_t fillCount = shading ? fills.size() : 2;
    text += "<fills count=\"" + std::to_string(fillCount) + "\">";
    for (size_t i = 0; i < fillCount && i < fills.size(); ++i) {
        if (fills[i] == 0)
            text += "<fill><patternFill patternType=\"none\"/></fill>";
        else if (fills[i] == -1)
            text += "<fill><patternFill patternType=\"gray125\"/></fill>";
        else
            text += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + Rgb(fills[i]) +
                    "\"/></patternFill></fill>";
    }
    text += "</fills>";

    const size_t borderCount = shading ? borders.size() : 1;
    text += "<borders count=\"" + std::to_string(borderCount) + "\">";
    static const char* const kSides[] = {"left", "right", "top", "bottom"};
    // Reorders the stored sides into the sequence the border element requires. For s = 1, "right"
    // takes index 3, where CellFormat stored the right border.
    static const int kSideIndex[] = {1, 3, 0, 2};  // into top, left, bottom, right
    for (size_t i = 0; i < borderCount && i < borders.size(); ++i) {
        text += "<border>";
        for (int s = 0; s < 4; ++s) {
            const int k = kSideIndex[s];
            const int64_t colour = borders[i].colours[k];
            // A side without a line still gets its empty element, which keeps the four sides
            // present and in order.
            if (colour < 0) {
                text += std::string("<") + kSides[s] + "/>";
                continue;
            }
            // The weight indexes the style names directly, so it must lie between 0 and 3.
            text += std::string("<") + kSides[s] + " style=\"" + kLineStyles[borders[i].weights[k]] +
                    "\"><color rgb=\"" + Rgb(colour) + "\"/></" + kSides[s] + ">";
        }
        text += "<diagonal/></border>";
    }
    text += "</borders>";

    text +=
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>";
    text += "<cellXfs count=\"" + std::to_string(formats.size()) + "\">";
    for (const ExcelCellFormat& f : formats) {
        text += "<xf numFmtId=\"" + std::to_string(f.numberFormatId) + "\" fontId=\"" +
                std::to_string(f.font) + "\" fillId=\"" + std::to_string(shading ? f.fill : 0) +
                "\" borderId=\"" + std::to_string(shading ? f.border : 0) + "\" xfId=\"0\"";
        if (f.numberFormatId != 0) text += " applyNumberFormat=\"1\"";
        if (f.font != 0) text += " applyFont=\"1\"";
        if (f.fill != 0) text += " applyFill=\"1\"";
        if (f.border != 0) text += " applyBorder=\"1\"";
        if (!f.hasAlignment) {
            text += "/>";
            continue;
        }
        text += " applyAlignment=\"1\"><alignment";
        static const char* const kHorizontal[] = {nullptr, "left", "center", "right"};
        static const char* const kVertical[] = {"top", "center", "bottom"};
        // An alignment set in the write options overrides the cell's own. If several bits are set,
        // right beats centre and centre beats left. Formats without alignment, those of cells
        // without text, have already been closed above and are not affected.
        const char* horizontal = (writeOptions & opt::kHorizontalRight)    ? "right"
                                 : (writeOptions & opt::kHorizontalCentre) ? "center"
                                 : (writeOptions & opt::kHorizontalLeft)   ? "left"
                                 : f.horizontal >= 1 && f.horizontal <= 3  ? kHorizontal[f.horizontal]
                                                                           : nullptr;
        const char* vertical = (writeOptions & opt::kVerticalBottom)   ? "bottom"
                               : (writeOptions & opt::kVerticalCentre) ? "center"
                               : (writeOptions & opt::kVerticalTop)    ? "top"
                               : f.vertical >= 0 && f.vertical <= 2    ? kVertical[f.vertical]
                                                                       : nullptr;
        if (horizontal != nullptr) text += std::string(" horizontal=\"") + horizontal + "\"";
        text += " wrapText=\"1\"";
        if (vertical != nullptr) text += std::string(" vertical=\"") + vertical + "\"";
        if (f.indent > 0) text += " indent=\"" + std::to_string(f.indent) + "\"";
        text += "/></xf>";
    }
    text +=
        "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles></styleSheet>";
    return text;
}
