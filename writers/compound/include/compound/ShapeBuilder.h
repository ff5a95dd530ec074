// The format-neutral steps of a shape's property table: the picture
// container's codes mapped to OfficeArt values (shape types, line styles
// and dashing, text wrapping) and the entries of text boxes, lines and
// pictures.
//
// Contract: pure functions over plain values and the table they add to;
// nothing fails.
#pragma once

#include <cstdint>
#include <vector>

#include "compound/OfficeArt.h"
#include "compound/PictureStore.h"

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

// One shape of a picture container: its 112-byte header and its tagged
// property records (borrowed).
struct ShapeTag {
    uint32_t id = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t count = 0;
};
struct ShapeSource {
    const uint8_t* header = nullptr;
    std::vector<ShapeTag> tags;
};

// Where the workbook and presentation writers differ.
struct ShapeVariant {
    bool presentation = false;  // whole-point pen widths, no first line entry for
                                // text boxes, vertices kept negative, TIFF pictures
};

// The shape's property table from its header and tags: line and fill,
// text wrapping, rotation, geometry of a free-form path, text box entries,
// and its picture (entered in the store; a picture file shown by several
// shapes is stored once). Sorted by id. *orientation receives the text
// orientation of a text box. 0, or the host's code of a picture's bytes
// that could not be read. A picture file is listed in the store.
long BuildShapeProperties(const ShapeSource& shape, const ShapeVariant& variant, host_sel::callback_t host,
                          PictureStore& pictures, ShapeProperties& table, int* orientation);

// Lists the shape's picture file in the store without entering its
// picture: a shape the writer leaves out still has its file deleted.
void NotePictureFiles(const ShapeSource& shape, PictureStore& pictures);
// Releases the host handles of the shape's picture (its bytes and its
// file's record), which are the writer's once read, clearing their slots
// in the shape's data; the file is listed in the store first.
void ReleasePictures(const ShapeSource& shape, host_sel::callback_t host, PictureStore& pictures);

}  // namespace compound::art
