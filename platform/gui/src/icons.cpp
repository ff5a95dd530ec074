// Colour icons and cursors from resource records.
#include "gui/icons.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "gui/runtime.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "mac/utils.h"

namespace gui {
namespace {

// Big-endian fields of a record, checked against its size.
struct Record {
    const uint8_t* data;
    size_t size;
    bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    uint16_t U16(size_t at) const { return uint16_t(data[at] << 8 | data[at + 1]); }
    int16_t S16(size_t at) const { return int16_t(U16(at)); }
    uint32_t U32(size_t at) const { return uint32_t(U16(at)) << 16 | U16(at + 2); }
};

// The fields of a pixel map (50 bytes) that the pictures need.
struct PixMap {
    size_t row_bytes = 0;
    int32_t width = 0, height = 0;
    int32_t depth = 0;
    uint32_t table = 0;  // in a cursor, the colour table's offset
};

constexpr size_t kPixMapSize = 50;

std::optional<PixMap> ReadPixMap(const Record& r, size_t at) {
    if (!r.Has(at, kPixMapSize)) return std::nullopt;
    PixMap m;
    m.row_bytes = r.U16(at + 4) & 0x3FFF;
    m.height = r.S16(at + 10) - r.S16(at + 6);
    m.width = r.S16(at + 12) - r.S16(at + 8);
    m.depth = r.U16(at + 32);
    m.table = r.U32(at + 42);
    // Indexed pixels only, rows wide enough for the width, a sane size.
    if (m.width <= 0 || m.height <= 0 || m.width > 1024 || m.height > 1024) return std::nullopt;
    if (m.depth != 1 && m.depth != 2 && m.depth != 4 && m.depth != 8) return std::nullopt;
    if (m.row_bytes * 8 < size_t(m.width) * size_t(m.depth)) return std::nullopt;
    return m;
}

// A colour table at `at`; its end in *end.
std::optional<std::vector<QRgb>> ReadColorTable(const Record& r, size_t at, size_t* end) {
    if (!r.Has(at, 8)) return std::nullopt;
    const size_t count = size_t(r.U16(at + 6)) + 1;
    if (count > 256 || !r.Has(at + 8, count * 8)) return std::nullopt;
    std::vector<QRgb> colors(256, qRgb(0, 0, 0));
    const bool by_position = (r.U16(at + 4) & 0x8000) != 0;  // device tables index by position
    for (size_t i = 0; i < count; ++i) {
        const size_t e = at + 8 + i * 8;
        const size_t index = by_position ? i : (r.U16(e) & 0xFF);
        colors[index] = qRgb(r.U16(e + 2) >> 8, r.U16(e + 4) >> 8, r.U16(e + 6) >> 8);
    }
    if (end) *end = at + 8 + count * 8;
    return colors;
}

int Pixel(const uint8_t* row, int32_t x, int32_t depth) {
    const int32_t bit = x * depth;
    const int shift = 8 - depth - (bit % 8);
    return (row[bit / 8] >> shift) & ((1 << depth) - 1);
}

bool Bit(const uint8_t* row, int32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// A 16 x 16 black-and-white cursor: data, then mask, 32 bytes each.
CursorImage MonoCursor(const uint8_t* data, const uint8_t* mask) {
    CursorImage c;
    c.image = QImage(16, 16, QImage::Format_ARGB32);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool black = Bit(data + y * 2, x), opaque = Bit(mask + y * 2, x);
            // A black pixel outside the mask inverts what is under it on the
            // old platform; black is the nearest a picture can show.
            c.image.setPixel(x, y,
                             opaque ? (black ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                                    : (black ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0)));
        }
    return c;
}

QCursor ToQCursor(const CursorImage& c) { return QCursor(QPixmap::fromImage(c.image), c.hot_x, c.hot_y); }

}  // namespace

QImage DecodeColorIcon(const uint8_t* data, size_t size) {
    if (!data) return QImage();
    const Record r{data, size};
    // Pixel map, mask bitmap (14), icon bitmap (14), a handle (4); then the
    // mask's bits, the bitmap's bits, the colour table and the pixels.
    auto map = ReadPixMap(r, 0);
    if (!map || !r.Has(kPixMapSize, 32)) return QImage();
    const size_t mask_row = r.U16(kPixMapSize + 4) & 0x3FFF;
    const size_t bits_row = r.U16(kPixMapSize + 14 + 4) & 0x3FFF;
    if (mask_row * 8 < size_t(map->width) || (bits_row && bits_row * 8 < size_t(map->width))) return QImage();
    const size_t mask_at = kPixMapSize + 32;
    const size_t bits_at = mask_at + mask_row * map->height;
    const size_t table_at = bits_at + bits_row * map->height;
    size_t pixels_at = 0;
    auto colors = ReadColorTable(r, table_at, &pixels_at);
    if (!colors || !r.Has(pixels_at, map->row_bytes * map->height)) return QImage();
    QImage image(map->width, map->height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < map->height; ++y) {
        const uint8_t* row = data + pixels_at + y * map->row_bytes;
        const uint8_t* mask = data + mask_at + y * mask_row;
        for (int32_t x = 0; x < map->width; ++x) {
            const QRgb c = (*colors)[Pixel(row, x, map->depth)];
            image.setPixel(x, y, Bit(mask, x) ? c : qRgba(0, 0, 0, 0));
        }
    }
    return image;
}

std::optional<CursorImage> DecodeCursor(const uint8_t* data, size_t size) {
    if (!data || size < 68) return std::nullopt;
    const Record r{data, size};
    CursorImage c = MonoCursor(data, data + 32);
    c.hot_y = std::clamp<int32_t>(r.S16(64), 0, 15);
    c.hot_x = std::clamp<int32_t>(r.S16(66), 0, 15);
    return c;
}

std::optional<CursorImage> DecodeColorCursor(const uint8_t* data, size_t size) {
    // Type, offsets of the pixel map and the pixels, then the black-and-white
    // cursor at 20 (data 32, mask 32) and the hot spot at 84.
    constexpr size_t kHeader = 96;
    if (!data || size < kHeader) return std::nullopt;
    const Record r{data, size};
    CursorImage c = MonoCursor(data + 20, data + 52);
    c.hot_y = std::clamp<int32_t>(r.S16(84), 0, 15);
    c.hot_x = std::clamp<int32_t>(r.S16(86), 0, 15);
    if (r.U16(0) != 0x8001) return c;  // no colour form
    auto map = ReadPixMap(r, r.U32(2));
    const size_t pixels_at = r.U32(6);
    if (!map) return std::nullopt;
    auto colors = ReadColorTable(r, map->table, nullptr);
    if (!colors || !r.Has(pixels_at, map->row_bytes * map->height) || map->width > 64 || map->height > 64)
        return std::nullopt;
    // The colour pixels show where the black-and-white mask is set.
    QImage image(map->width, map->height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < map->height; ++y)
        for (int32_t x = 0; x < map->width; ++x) {
            const bool opaque = x < 16 && y < 16 && qAlpha(c.image.pixel(x, y)) != 0;
            image.setPixel(
                x, y, opaque ? (*colors)[Pixel(data + pixels_at + y * map->row_bytes, x, map->depth)] : 0);
        }
    c.image = image;
    return c;
}

namespace {

template <class T, class Decode>
T FromResource(ResType type, int16_t id, Decode decode) {
    Handle h = GetResource(type, id);
    if (!h || !*h) return T();
    T result = decode(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)));
    ReleaseResource(h);
    return result;
}

}  // namespace

QImage GetColorIcon(int16_t id) { return FromResource<QImage>(tvmac_fcc("cicn"), id, DecodeColorIcon); }

std::optional<CursorImage> GetCursor(int16_t id) {
    auto c = FromResource<std::optional<CursorImage>>(tvmac_fcc("crsr"), id, DecodeColorCursor);
    return c ? c : FromResource<std::optional<CursorImage>>(tvmac_fcc("CURS"), id, DecodeCursor);
}

void SetMouseCursor(Control& c, const std::optional<CursorImage>& cursor) {
    if (!c.Widget()) return;
    if (cursor)
        c.Widget()->setCursor(ToQCursor(*cursor));
    else
        c.Widget()->unsetCursor();
}

void SetAppMouseCursor(const std::optional<CursorImage>& cursor) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (cursor) QApplication::setOverrideCursor(ToQCursor(*cursor));
}

}  // namespace gui
