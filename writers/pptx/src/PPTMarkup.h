// Small markup helpers of the presentation writer: EMU conversion, attribute
// text, colours and the fixed openings the parts share. Markup is composed
// as text and appended to a part's CXMLWriter; document text reaches it only
// escaped (ooxml/RunText.h, xmlescape).
#pragma once

#include <cstdint>
#include <string>

#include "ooxml/FileWriter.h"
#include "ooxml/XMLWriter.h"

namespace pptx {

constexpr double kEmuPerPoint = 12700.0;

// The declaration and the carriage return that open every composed part.
extern const char kDeclaration[];
// xmlns:a, xmlns:r and xmlns:p, each with a leading blank.
extern const char kNamespaces[];
extern const char kDrawingNamespace[];

// A measure in points as whole EMU, truncated toward zero; a value that is
// not finite is 0, one beyond the 32-bit range the schema takes is held at
// its end.
int64_t Emu(double points);
// A whole number held in the 32-bit range.
int64_t Clamp32(double value);
// ` name="value"`.
std::string Attr(const char* name, int64_t value);
std::string Attr(const char* name, const char* value);
// Six upper-case hexadecimal digits of the low 24 bits.
std::string Hex6(uint32_t rgb);
// `<a:srgbClr val="RRGGBB"/>`.
std::string ColorElement(uint32_t rgb);

// Appends the text to the writer; 0 or the host's code.
long Put(CXMLWriter& writer, const std::string& text);
// Moves the writer's whole text to the fork (the writer is left empty).
// Nothing is written for an empty writer.
long Flush(CXMLWriter& writer, int fork);

}  // namespace pptx
