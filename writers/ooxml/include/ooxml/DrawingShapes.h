// DrawingML for the model's drawn shapes, shared by the writers whose parts
// draw them (slides, worksheet drawings): preset and custom geometry, fill
// and line, from the picture-container properties of a CShape. Lengths are
// page points written in EMU, multiplied by a scale.
#pragma once

#include <cstdint>
#include <string>

class CShape;

namespace drawing_shapes {

// Property keys of the picture-container shapes read here.
constexpr unsigned kPoints = 0x1001;
constexpr unsigned kPen = 0x1002;
constexpr unsigned kFill = 0x1003;
constexpr unsigned kCommands = 0x1017;
constexpr unsigned kTransform = 0x1008;

constexpr double kEmuPerPoint = 12700.0;

// A whole number held in the 32-bit range (toward zero); 0 when not finite.
int64_t Clamp32(double value);
// A measure in points as whole EMU, truncated toward zero and held in the
// 32-bit range the schema takes.
int64_t Emu(double points);
// ` name="value"`.
std::string Attr(const char* name, int64_t value);
std::string Attr(const char* name, const char* value);
// Six upper-case hexadecimal digits of the low 24 bits.
std::string Hex6(uint32_t rgb);
// `<a:srgbClr val="RRGGBB"/>`.
std::string ColorElement(uint32_t rgb);

// The shape's turn (its transform record's whole degrees clockwise) as the
// `rot` of an a:xfrm, in 60000ths of a degree below a full turn; 0 for none.
int64_t Turn(const CShape* shape);

// The word a shape's name begins with ("Rectangle 3").
const char* NameWord(uint16_t kind);
// The `algn` of a paragraph's justification (2 centred, 3 right, 4
// justified, 5 distributed), or null for left, the default.
const char* ParagraphAlignment(uint8_t justification);
// The preset of a shape kind (line, rect, roundRect, ellipse), or null for
// a kind without one.
const char* PresetGeometry(uint16_t kind);
// True when the shape carries a path (commands and points).
bool HasPath(const CShape* shape);
// True for a kind this layer draws: a preset or a free form with a path.
bool IsDrawable(const CShape* shape);
// a:prstGeom or a:custGeom of the shape; empty for neither.
std::string Geometry(const CShape* shape, double scale);
// a:custGeom of the shape's path, relative to its bounds.
std::string CustomGeometry(const CShape* shape, double scale);
// The shape's fill (solid or gradient), or a:noFill for a shape without
// one.
std::string Fill(const CShape* shape);
// The fill element of the shape's fill record, which it must carry.
std::string FillOfRecord(const CShape* shape);
// a:ln of the shape's pen; a line without fill for a shape without one.
std::string Line(const CShape* shape, double scale);
const char* CompoundLineStyle(int16_t style);
const char* LineDashingStyle(int16_t style);

}  // namespace drawing_shapes
