// Shape property mapping tables and the text box, line and picture entries.
#include "compound/ShapeBuilder.h"

#include "frame/byte_order.h"

namespace compound::art {
namespace {
constexpr uint32_t kEmuPerPoint = 12700;
}  // namespace

uint16_t GetShapeType(uint16_t kind) {
    switch (kind) {
        case 1:
            return 20;  // line
        case 2:
            return 1;  // rectangle
        case 3:
            return 2;  // rounded rectangle
        case 4:
            return 3;  // ellipse
        case 5:
            return 19;  // arc
        case 9:
        case 18:
            return 75;  // picture frame
        case 10:
            return 136;  // plain text
        case 13:
        case 17:
            return 202;  // text box
        default:
            return 0;
    }
}

uint32_t GetLineStyle(int16_t code) {
    switch (code) {
        case 3:
            return 1;  // double
        case 4:
        case 16:
        case 22:
            return 2;  // thick-thin
        case 5:
        case 15:
        case 21:
            return 3;  // thin-thick
        case 17:
        case 23:
            return 4;  // triple
        default:
            return 0;  // simple
    }
}

uint32_t GetLineDashing(int16_t code) {
    switch (code) {
        case 11:
            return 1;
        case 2:
            return 2;
        case 12:
            return 3;
        case 13:
            return 4;
        default:
            return 0;  // solid
    }
}

uint32_t GetWrapStyle(uint16_t code) {
    switch (code) {
        case 0:
            return 0x00600000;
        case 1:
        case 2:
        case 4:
            return 0x00400000;
        case 3:
        case 5:
            return 0x00600020;
        case 6:
            return 0x02000000;
        default:
            return 2;
    }
}

void SetTextboxProperties(const uint8_t* r, ShapeProperties& t, int* orientation) {
    const uint32_t fill = tv::read_u32_le(r + 4);
    const int64_t flow = tv::read_i64_le(r + 24);
    const int64_t layering = tv::read_i64_le(r + 32);
    t.Add(pid::kLTxid, 0);
    t.Add(pid::kTxdir, 0);
    t.Add(pid::kDxTextLeft,
          static_cast<uint32_t>(tv::read_i16_le(r + 82) * static_cast<int32_t>(kEmuPerPoint)));
    t.Add(pid::kDyTextTop,
          static_cast<uint32_t>(tv::read_i16_le(r + 80) * static_cast<int32_t>(kEmuPerPoint)));
    t.Add(pid::kDxTextRight,
          static_cast<uint32_t>(tv::read_i16_le(r + 86) * static_cast<int32_t>(kEmuPerPoint)));
    t.Add(pid::kDyTextBottom,
          static_cast<uint32_t>(tv::read_i16_le(r + 84) * static_cast<int32_t>(kEmuPerPoint)));
    t.Add(pid::kWrapText, GetWrapStyle(static_cast<uint16_t>(tv::read_i16_le(r + 96))));
    int o = 0;
    if (flow == 2) {
        o = 2;
        t.Add(pid::kTxflTextFlow, 1);
        t.Add(pid::kRotation, 0x00B40000);
    } else if (flow == 1) {
        o = 3;
        t.Add(pid::kTxflTextFlow, 1);
    } else {
        t.Add(pid::kTxflTextFlow, static_cast<uint32_t>(flow));
    }
    if (orientation != nullptr) *orientation = o;
    t.Add(pid::kTextBooleans, 0);
    if (fill != 0) t.Add(pid::kFillColor, fill);
    t.Add(pid::kShadowColor, 0x08000002);
    if (layering > 0)
        t.Add(pid::kGroupShapeBooleans, layering == 1 ? 0x00200020 : layering == 2 ? 0x00200000 : 0x08000002);
}

void SetLineProperties(ShapeProperties& t, int64_t arrowheads) {
    t.Add(pid::kShapePath, 4);
    if (arrowheads == 1 || arrowheads == 3) t.Add(pid::kLineStartArrowhead, 1);
    if (arrowheads == 2 || arrowheads == 3) t.Add(pid::kLineEndArrowhead, 1);
}

void SetImageProperties(ShapeProperties& t, uint32_t pib) {
    t.AddBlip(pid::kPib, pib);
    t.Add(pid::kPibFlags, 0);
}

}  // namespace compound::art
