// One style run's bytes as the UTF-8 text of an XML element: the script
// bytes through the document's conversions, "__" pairs with a Unicode entry
// as their characters, markup characters and symbol-font bytes as numeric
// character references. Shared by the writers that put runs into XML.
#pragma once

#include <cstdint>
#include <string>

#include "frame/text_records.h"
#include "officemodel/CTextConversions.h"
#include "officemodel/CWrapper.h"
#include "officemodel/ModelLists.h"

class CStyle;
class CText;

namespace run_text {

// The script of a run's font and whether its bytes may pair into two-byte
// characters (never in a symbol font, character set 2).
struct RunScript {
    short script = 0;
    bool twoByte = false;
};
RunScript ScriptOfRun(const CFontList* fonts, const CStyle* run);

// The run's bytes inside the text handle and their count, cut to the
// handle's end; null when the text has no bytes there. Borrowed from the
// text's handle.
char* RunBytes(const CText* text, const CStyle* run, long* length);

// The size a raised or lowered run states to show as large as the page's
// mark (c_style::stated_size, in single precision as the model's sizes).
inline float StatedSize(float shown, bool shifted) {
    return shifted ? shown / c_style::kShiftedShare : shown;
}

bool IsMarkup(uint32_t c);
// "&#", the decimal value, ";".
void AddXMLEntity(std::string& out, uint32_t codePoint);
// Control bytes other than tab, line feed and carriage return become blanks;
// ill-formed UTF-8 and characters XML forbids become U+FFFD.
std::string ValidateXMLData(const std::string& text);
// ValidateXMLData of `n` bytes, appended to `out`.
void AppendValidXMLData(const char* text, std::size_t n, std::string& out);

// Whether the run's `n` bytes are their own escaped UTF-8, as ToXML would
// give them: printable ASCII without markup or Unicode placeholders, in a
// one-byte font whose encoder keeps ASCII. Most runs are such, and are
// written from the model's bytes without a copy.
bool IsOwnXML(const CTextConversions& conversions, const CFontList* fonts, const CStyle* run,
              const char* bytes, long n);

// The first `length` bytes of the run (the caller has cut its paragraph
// end) as escaped UTF-8 appended to `out`. Page and section break
// placeholders are dropped. 0 or the host's code of a conversion.
long ToXML(CWrapper wrapper, CTextConversions conversions, const CFontList* fonts, const CText* text,
           const CStyle* run, long length, std::string& out);
// ToXML of `n` bytes the caller read with RunBytes (and cut).
long BytesToXML(CWrapper wrapper, const CTextConversions& conversions, const CFontList* fonts,
                const CText* text, const CStyle* run, const char* bytes, long n, std::string& out);

// True when a run of the text holds a line end of its own (a line feed):
// a line the source ended inside its paragraph.
bool HasLineFeed(const CText* text);

// Escaped run text as DrawingML: runs (a:r) under `properties` (an a:rPr
// element), with a line break (a:br) under the same properties at each line
// feed, appended to `out`. No empty run, except for a text that is empty
// whole.
void AppendDrawingRuns(const std::string& text, const std::string& properties, std::string& out);

}  // namespace run_text
