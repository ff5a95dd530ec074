// The text of one text box: its characters as UTF-16 (paragraphs ended by
// carriage returns) and the body of its StyleTextPropAtom (one paragraph run
// per paragraph, one character run per style run of the model's text).
//
// Contract: functions over the model's text and plain records; the model's
// text is only read. Only the conversion of the text can fail (its code is
// returned); memory runs out by std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compound/OfficeArt.h"

class CDocument;
class CParagraph;
class CStyle;
class CText;

namespace ppt {

// Paragraph mask bits of the published paragraph exception.
namespace pf {
constexpr uint32_t kLeftMargin = 0x100, kIndent = 0x400, kAlign = 0x800, kLineSpacing = 0x1000,
                   kSpaceBefore = 0x2000, kSpaceAfter = 0x4000, kTabStops = 0x100000;
}
// Character mask bits of the published character exception.
namespace cf {
constexpr uint32_t kBold = 0x1, kItalic = 0x2, kUnderline = 0x4, kShadow = 0x10, kStyleBits = 0x1F,
                   kTypeface = 0x10000, kSize = 0x20000, kColor = 0x40000, kPosition = 0x80000,
                   kEATypeface = 0x200000, kAnsiTypeface = 0x400000;
}

struct TabStop {
    uint16_t position;  // master units
    uint16_t type;      // 0 left, 1 centre, 2 right, 3 decimal
};

// One paragraph run; fields are written when their mask bit is set.
struct ParaRun {
    uint32_t count = 0;  // UTF-16 units, its carriage return included
    uint32_t masks = 0;
    uint16_t alignment = 0;
    int16_t lineSpacing = 0;  // percent, or minus master units
    int16_t spaceBefore = 0, spaceAfter = 0;
    int16_t leftMargin = 0, indent = 0;
    std::vector<TabStop> tabs;
};

// One character run.
struct CharRun {
    uint32_t count = 0;
    uint32_t masks = 0;
    uint16_t style = 0;
    uint16_t font = 0;  // index in the font collection
    uint16_t size = 0;  // points
    uint32_t rgb = 0;   // 0x00RRGGBB
    int16_t position = 0;
};

struct TextBody {
    std::u16string chars;
    std::vector<ParaRun> paragraphs;
    std::vector<CharRun> runs;
    // The box's ruler stops: those of its first paragraph with stops. Some
    // readers take a box's stops from its ruler alone, not from its
    // paragraphs.
    std::vector<TabStop> rulerTabs;
    // Where a slide-number field stands in `chars` (on a '*').
    std::vector<uint32_t> slideNumbers;
};

// Master units (576 to the inch) of a length in points.
constexpr int kUnitsPerPoint = 8;

// The character run of one style run of the model.
CharRun CharRunOf(const CStyle& style, double scale);
// The paragraph run of one paragraph of the model (count left 0).
ParaRun ParaRunOf(const CParagraph& paragraph, double scale);

// The whole text of a text box into *body; `scale` multiplies sizes and
// lengths. 0, or the code of a text that cannot be converted (*body is then
// left as it was).
long BuildTextBody(const CDocument& document, const CText& text, double scale, TextBody* body);

// The body of the StyleTextPropAtom: the paragraph runs, then the
// character runs; the last run of each list counts one unit more than the
// text (the text's implied final carriage return).
void WriteStyleTextProp(compound::art::RecordWriter& out, const TextBody& body);
// The body of the TextRulerAtom: the ruler's tab stops; empty without any.
void WriteTextRuler(compound::art::RecordWriter& out, const TextBody& body);

}  // namespace ppt
