// Fills, lines, colours and the custom geometry of free-form shapes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PPTMarkup.h"
#include "pptx/PPTGraphics.h"

namespace {
constexpr int16_t kCommandMove = 0, kCommandLine = 1, kCommandCurve = 2, kCommandClose = 3;

uint32_t ColorOf(const afs_pci_rgb& c) {
    return (static_cast<uint32_t>(c.red) << 16) | (static_cast<uint32_t>(c.green) << 8) | c.blue;
}

// The record copied into a cleared local record, never more than it holds.
template <class Record>
Record ReadRecord(const CShape* shape, unsigned key, bool* present) {
    Record record{};
    long length = 0;
    const char* data = shape->GetPropertyData(key, &length);
    *present = data != nullptr && length > 0;
    if (*present) std::memcpy(&record, data, std::min<size_t>(sizeof record, static_cast<size_t>(length)));
    return record;
}
}  // namespace

const char* CPPTGraphics::CompoundLineStyle(int16_t style) {
    switch (style) {
        case 3:
            return "dbl";
        case 4:
        case 16:
        case 22:
            return "thickThin";
        case 5:
        case 15:
        case 21:
            return "thinThick";
        case 17:
        case 23:
            return "tri";
        default:
            return "sng";
    }
}

const char* CPPTGraphics::LineDashingStyle(int16_t style) {
    switch (style) {
        case 2:
            return "sysDot";
        case 11:
            return "lgDash";
        case 12:
            return "sysDashDot";
        case 13:
            return "sysDashDotDot";
        case 26:
            return "sysDash";
        default:
            return "solid";
    }
}

std::string CPPTGraphics::ShapeFill(const CShape* shape) {
    bool present = false;
    const afs_pci_fill fill = ReadRecord<afs_pci_fill>(shape, pptx_prop::kFill, &present);
    if (fill.gradient == 0)
        return "<a:solidFill>" + pptx::ColorElement(ColorOf(fill.colour)) + "</a:solidFill>";
    std::string xml = "<a:gradFill><a:gsLst><a:gs pos=\"0\">" +
                      pptx::ColorElement(ColorOf(fill.gradient_colour)) + "</a:gs><a:gs pos=\"100000\">" +
                      pptx::ColorElement(ColorOf(fill.gradient_end)) + "</a:gs></a:gsLst>";
    auto linear = [](int64_t degrees) {
        return "<a:lin" + pptx::Attr("ang", (degrees * 60000) % 21600000) + " scaled=\"1\"/><a:tileRect/>";
    };
    switch (fill.gradient) {
        case 1:
            xml += linear(90);
            break;
        case 2:
            xml += linear(0);
            break;
        case 3:
            xml += linear(135);
            break;
        case 4:
            xml += linear(315);
            break;
        case 5:
            xml += "<a:path path=\"shape\"><a:fillToRect r=\"100000\" b=\"100000\"/></a:path>";
            break;
        case 6:
            xml +=
                "<a:path path=\"shape\"><a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" "
                "b=\"50000\"/></a:path>";
            break;
        default:
            xml += "<a:path path=\"shape\"><a:fillToRect r=\"0\" b=\"0\"/></a:path>";
            break;
    }
    xml += "</a:gradFill>";
    return xml;
}

std::string CPPTGraphics::LineProperties(const CShape* shape) {
    bool present = false;
    const afs_pci_pen pen = ReadRecord<afs_pci_pen>(shape, pptx_prop::kPen, &present);
    if (!present) return "<a:ln><a:noFill/></a:ln>";
    const float points =
        static_cast<float>(pen.width >> 16) + static_cast<float>(pen.width & 0xFFFF) / 100.0f;
    // The schema takes widths up to 1584 points.
    const int64_t width =
        std::clamp<int64_t>(pptx::Clamp32(static_cast<double>(points * 12700.0f) * m_scale), 0, 20116800);
    return "<a:ln" + pptx::Attr("w", width) + pptx::Attr("cmpd", CompoundLineStyle(pen.style)) +
           "><a:solidFill>" + pptx::ColorElement(ColorOf(pen.colour)) + "</a:solidFill><a:prstDash" +
           pptx::Attr("val", LineDashingStyle(pen.style)) + "/></a:ln>";
}

std::string CPPTGraphics::CustomGeometry(const CShape* shape) {
    const afs_pci_property_tag* commandTag = shape->GetTagByName(pptx_prop::kCommands);
    const afs_pci_property_tag* pointTag = shape->GetTagByName(pptx_prop::kPoints);
    if (commandTag == nullptr || pointTag == nullptr) return {};
    long commandLength = 0, pointLength = 0;
    const char* commandData = shape->GetPropertyData(pptx_prop::kCommands, &commandLength);
    const char* pointData = shape->GetPropertyData(pptx_prop::kPoints, &pointLength);
    if (commandData == nullptr || pointData == nullptr) return {};
    // Commands and points are read within their lengths, whatever the tags'
    // counts say.
    const size_t commands =
        std::min<size_t>(commandTag->count, static_cast<size_t>(commandLength) / sizeof(int16_t));
    const size_t points = static_cast<size_t>(pointLength) / (2 * sizeof(double));
    const double top = shape->header.Top(), left = shape->header.Left();
    const int64_t h = pptx::Emu((shape->header.Bottom() - top) * m_scale),
                  w = pptx::Emu((shape->header.Right() - left) * m_scale);
    std::string xml = "<a:custGeom><a:avLst/><a:pathLst><a:path";
    if (w != 0) xml += pptx::Attr("w", std::abs(w));
    if (h != 0) xml += pptx::Attr("h", std::abs(h));
    xml += ">";
    size_t next = 0;
    bool started = false;
    auto point = [&](std::string& out) {
        double xy[2] = {0, 0};
        std::memcpy(xy, pointData + next * sizeof xy, sizeof xy);
        ++next;
        out += "<a:pt" + pptx::Attr("x", pptx::Emu((xy[0] - left) * m_scale)) +
               pptx::Attr("y", pptx::Emu((xy[1] - top) * m_scale)) + "/>";
    };
    for (size_t c = 0; c < commands; ++c) {
        int16_t code = 0;
        std::memcpy(&code, commandData + c * sizeof code, sizeof code);
        std::string element;
        switch (code) {
            case kCommandMove:
                if (next + 1 > points) break;
                element = "<a:moveTo>";
                point(element);
                element += "</a:moveTo>";
                started = true;
                break;
            case kCommandLine:
                if (next + 1 > points) break;
                element = "<a:lnTo>";
                point(element);
                element += "</a:lnTo>";
                break;
            case kCommandCurve:
                if (next + 3 > points) break;
                element = "<a:cubicBezTo>";
                for (int k = 0; k < 3; ++k) point(element);
                element += "</a:cubicBezTo>";
                break;
            case kCommandClose:
                if (started) element = "<a:close/>";
                break;
            default:
                break;
        }
        xml += element;
    }
    xml += "</a:path></a:pathLst></a:custGeom>";
    return xml;
}
