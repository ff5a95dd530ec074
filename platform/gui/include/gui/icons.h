// Colour icons ('cicn') and cursors ('crsr', 'CURS') from the resource files
// that platform/mac opens, as pictures and cursors of the desktop.
//
// The records keep the old platform's big-endian layouts; every offset and
// length is checked against the resource's size, and a record that does not
// fit gives nothing rather than a partial picture.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace gui {

class Control;

// A colour icon: its indexed pixels through its colour table, transparent
// where its mask is clear. Depths 1, 2, 4 and 8 bits.
QImage DecodeColorIcon(const uint8_t* data, size_t size);

struct CursorImage {
    QImage image;  // 16 x 16 (or the colour cursor's size), with alpha
    int32_t hot_x = 0, hot_y = 0;
};
// A colour cursor ('crsr'); its colour pixels when it has them, else its
// black-and-white form.
std::optional<CursorImage> DecodeColorCursor(const uint8_t* data, size_t size);
// A black-and-white cursor ('CURS', 68 bytes).
std::optional<CursorImage> DecodeCursor(const uint8_t* data, size_t size);

// From the current resource chain: the colour icon of this id (null when
// there is none), and the cursor ('crsr', else 'CURS').
QImage GetColorIcon(int16_t id);
std::optional<CursorImage> GetCursor(int16_t id);

// The pointer over a control, or over the whole application; nothing gives
// back the standard arrow.
void SetMouseCursor(Control& c, const std::optional<CursorImage>& cursor);
void SetAppMouseCursor(const std::optional<CursorImage>& cursor);

}  // namespace gui
