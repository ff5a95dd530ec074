// Small markup helpers of the presentation writer: EMU conversion, attribute
// text, colours and the fixed openings the parts share. Markup is composed
// as text and appended to a part's CXMLWriter; document text reaches it only
// escaped (ooxml/RunText.h, xmlescape).
#pragma once

#include <cstdint>
#include <string>

#include "ooxml/DrawingShapes.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLWriter.h"

namespace pptx {

using drawing_shapes::Attr;
using drawing_shapes::Clamp32;
using drawing_shapes::ColorElement;
using drawing_shapes::Emu;
using drawing_shapes::Hex6;
using drawing_shapes::kEmuPerPoint;

// The declaration and the carriage return that open every composed part.
extern const char kDeclaration[];
// xmlns:a, xmlns:r and xmlns:p, each with a leading blank.
extern const char kNamespaces[];
extern const char kDrawingNamespace[];

// Appends the text to the writer; 0 or the host's code.
long Put(CXMLWriter& writer, const std::string& text);
// Moves the writer's whole text to the fork (the writer is left empty).
// Nothing is written for an empty writer.
long Flush(CXMLWriter& writer, int fork);
// As Flush once the writer holds a good part's worth of text, else nothing:
// a slide of thousands of shapes is not written a shape at a time (a
// system call each). Whoever writes to the fork by another way flushes
// first.
long FlushWhenFull(CXMLWriter& writer, int fork);

}  // namespace pptx
