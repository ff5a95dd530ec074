// The format-neutral steps of a shape's property table: the picture
// container's codes mapped to OfficeArt values (shape types, line styles
// and dashing, text wrapping) and the entries of text boxes, lines and
// pictures.
//
// Contract: pure functions over plain values and the table they add to;
// nothing fails.
#pragma once

#include <cstdint>

#include "compound/OfficeArt.h"

namespace compound::art {

// The OfficeArt shape type of a picture-container shape kind (0 for a
// free-form path or a group).
uint16_t GetShapeType(uint16_t kind);
uint32_t GetLineStyle(int16_t code);
uint32_t GetLineDashing(int16_t code);
uint32_t GetWrapStyle(uint16_t code);

// Text box entries from a 128-byte text-box record (fill colour at 4, text
// flow at 24, layering at 32, insets top, left, bottom, right at 80..86 in
// points, wrap code at 96). *orientation receives the text orientation
// (2 for flow 2, 3 for flow 1, else 0).
void SetTextboxProperties(const uint8_t* record, ShapeProperties& table, int* orientation);
// shapePath and the arrowheads of a line (code 1 start, 2 end, 3 both).
void SetLineProperties(ShapeProperties& table, int64_t arrowheads);
// pib (a blip number) and pibFlags.
void SetImageProperties(ShapeProperties& table, uint32_t pib);

}  // namespace compound::art
