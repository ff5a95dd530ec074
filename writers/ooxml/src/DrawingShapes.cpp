// Geometry, fills and lines of drawn shapes in DrawingML.
#include "ooxml/DrawingShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "officemodel/CShape.h"

namespace drawing_shapes {

namespace {
// Codes stored as 16-bit values in the kCommands record. A move or a line takes one point from the
// kPoints record, a curve three and a close none. CustomGeometry depends on those counts to stay
// in step with the points, so a new code needs its own count there.
constexpr int16_t kCommandMove = 0, kCommandLine = 1, kCommandCurve = 2, kCommandClose = 3;

// Packs a colour as 0xRRGGBB, the order Hex6 prints: red 0x12, green 0x34 and blue 0x56 give
// 0x123456.
uint32_t ColorOf(const afs_pci_rgb& c) {
    return (static_cast<uint32_t>(c.red) << 16) | (static_cast<uint32_t>(c.green) << 8) | c.blue;
}

// The record copied into a cleared local record, never more than it holds.
template <class Record>
Record ReadRecord(const CShape* shape, unsigned key, bool* present) {
    // Fields past the end of a short record read as zero, and without any record the caller gets a
    // zeroed value with *present false.
    Record record{};
    long length = 0;
    const char* data = shape->GetPropertyData(key, &length);
    *present = data != nullptr && length > 0;
    // The smaller of the two sizes bounds the copy: 10 stored bytes for a 16-byte Record fill the
    // first 10, and a longer record loses its tail. Record has to be a plain struct that memcpy
    // may fill.
    if (*present) std::memcpy(&record, data, std::min<size_t>(sizeof record, static_cast<size_t>(length)));
    return record;
}

// Fill asks this so that both picture kinds get noFill even when they carry a fill record.
bool IsPicture(uint16_t kind) { return kind == shape_kind::kPicture || kind == shape_kind::kPicture2; }
}  // namespace

// Brings a measure into the 32-bit range before the cast, because casting a double beyond the
// target's range is undefined. 2.9 becomes 2 and -2.9 becomes -2.
int64_t Clamp32(double value) {
    // Infinity gives 0 like NaN, not the nearer bound, so this test has to come before the
    // comparisons.
    if (!std::isfinite(value)) return 0;
    if (value > 2147483647.0) return 2147483647;
    if (value < -2147483648.0) return -2147483648LL;
    return static_cast<int64_t>(value);  // toward zero
}

// At the 12700 EMU that DrawingML counts to a point, 1.5 points come to 19050. The fraction is cut
// off, not rounded.
int64_t Emu(double points) { return Clamp32(points * kEmuPerPoint); }

// Gives the rotation in 60000ths of a degree, or 0 without a usable record. A stored -90 leaves
// -90 after the first remainder, becomes 270 after the addition and is returned as 16200000.
int64_t Turn(const CShape* shape) {
    constexpr size_t kDegreesAt = 8;
    constexpr int64_t kAnglePerDegree = 60000;
    long length = 0;
    const char* record = shape->GetPropertyData(kTransform, &length);
    // The degrees are two bytes at offset 8, so a record under 10 bytes cannot hold them. The null
    // test comes first because the copy below reads through the pointer.
    if (record == nullptr || length < static_cast<long>(kDegreesAt + sizeof(int16_t))) return 0;
    int16_t degrees = 0;
    std::memcpy(&degrees, record + kDegreesAt, sizeof degrees);
    // The schema takes angles below a full turn.
    return ((degrees % 360) + 360) % 360 * kAnglePerDegree;
}

std::string Attr(const char* name, int64_t value) {
    return std::string(" ") + name + "=\"" + std::to_string(value) + "\"";
}

// The value goes in unescaped, so it must already be valid inside a quoted XML attribute. It must
// not be null either: ParagraphAlignment and PresetGeometry can return null and need a test before
// their result comes here.
std::string Attr(const char* name, const char* value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

// Six digits with leading zeros: 0xFF gives "0000FF". The mask drops anything above 24 bits, which
// keeps the text and its terminator within the eight bytes.
std::string Hex6(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return text;
}

std::string ColorElement(uint32_t rgb) { return "<a:srgbClr val=\"" + Hex6(rgb) + "\"/>"; }

// Null means that the code has no word here, as for 0 and 1; the caller decides what to write
// then.
const char* ParagraphAlignment(uint8_t justification) {
    switch (justification) {
        case 2:
            return "ctr";
        case 3:
            return "r";
        case 4:
            return "just";
        case 5:
            return "dist";
        default:
            return nullptr;
    }
}

// Unlike PresetGeometry this has a word for any kind, with "Shape" as the fallback, so the result
// can be used without a test.
const char* NameWord(uint16_t kind) {
    switch (kind) {
        case shape_kind::kGroup:
            return "Group";
        case shape_kind::kLine:
            return "Line";
        case shape_kind::kRectangle:
            return "Rectangle";
        case shape_kind::kRoundRectangle:
            return "RoundRect";
        case shape_kind::kEllipse:
            return "Ellipse";
        case shape_kind::kFreeForm:
            return "Free Form";
        case shape_kind::kPicture:
        case shape_kind::kPicture2:
            return "Image";
        case shape_kind::kTextBox:
        case shape_kind::kTextBox2:
            return "TextBox";
        default:
            return "Shape";
    }
}

// Null marks the kinds drawn by their own path or not at all. kTextBox2 is a rectangle here while
// kTextBox is not listed, although NameWord treats the two alike.
const char* PresetGeometry(uint16_t kind) {
    switch (kind) {
        case shape_kind::kLine:
            return "line";
        case shape_kind::kRectangle:
        case shape_kind::kPicture:
        case shape_kind::kPicture2:
        case shape_kind::kTextBox2:
            return "rect";
        case shape_kind::kRoundRectangle:
            return "roundRect";
        case shape_kind::kEllipse:
            return "ellipse";
        default:
            return nullptr;
    }
}

// Both tags are needed, since commands without points, or points without commands, describe no
// path. The lengths of their data are checked later, in CustomGeometry.
bool HasPath(const CShape* shape) {
    return shape->GetTagByName(kCommands) != nullptr && shape->GetTagByName(kPoints) != nullptr;
}

// Accepts the same kinds for which Geometry picks a branch. A free form passes on its kind alone,
// so its geometry can still come out empty when a path record is absent.
bool IsDrawable(const CShape* shape) {
    const uint16_t kind = shape->GetKind();
    return PresetGeometry(kind) != nullptr || kind == shape_kind::kFreeForm || HasPath(shape);
}

// A free form uses its own path; any other kind uses its preset if it has one, and its path only
// if it has none. A rectangle that also carries a path is therefore written as "rect". The preset
// form holds no measures, so scale matters only for a path.
std::string Geometry(const CShape* shape, double scale) {
    const uint16_t kind = shape->GetKind();
    if (kind == shape_kind::kFreeForm || (PresetGeometry(kind) == nullptr && HasPath(shape)))
        return CustomGeometry(shape, scale);
    if (const char* preset = PresetGeometry(kind))
        return std::string("<a:prstGeom prst=\"") + preset + "\"><a:avLst/></a:prstGeom>";
    return {};
}

// A shape is filled when it has a fill record, its no_fill flag is 0 and it is not a picture.
// Otherwise noFill is written out, so the absence of a fill is stated and not left to a default.
std::string Fill(const CShape* shape) {
    long length = 0;
    const bool filled = shape->GetPropertyData(kFill, &length) != nullptr && shape->header.no_fill == 0 &&
                        !IsPicture(shape->GetKind());
    return filled ? FillOfRecord(shape) : "<a:noFill/>";
}

std::string FillOfRecord(const CShape* shape) {
    bool present = false;
    // The present flag is not consulted, as Fill looks for the record first. A direct caller whose
    // shape has no record gets the zeroed one: gradient 0, hence a solid fill of colour 000000.
    const afs_pci_fill fill = ReadRecord<afs_pci_fill>(shape, kFill, &present);
    // DrawingML takes opacity in thousandths of a percent, on each colour.
    const int64_t alpha = std::lround(pci_fill_opacity(fill.transparency) * 100000);
    auto colour = [alpha](const afs_pci_rgb& c) {
        // Full opacity is left implicit. An opacity of 0.5 gives 50000 and adds an alpha child to
        // the colour.
        if (alpha >= 100000) return ColorElement(ColorOf(c));
        return "<a:srgbClr val=\"" + Hex6(ColorOf(c)) + "\"><a:alpha" + Attr("val", alpha) + "/></a:srgbClr>";
    };
    // The plain colour field is used only here; a gradient runs from gradient_colour at 0 to
    // gradient_end at 100000.
    if (fill.gradient == 0) return "<a:solidFill>" + colour(fill.colour) + "</a:solidFill>";
    std::string xml = "<a:gradFill><a:gsLst><a:gs pos=\"0\">" + colour(fill.gradient_colour) +
                      "</a:gs><a:gs pos=\"100000\">" + colour(fill.gradient_end) + "</a:gs></a:gsLst>";
    // Angles are in 60000ths of a degree and wrap at 21600000, a full turn: 135 degrees give
    // 8100000.
    auto linear = [](int64_t degrees) {
        return "<a:lin" + Attr("ang", (degrees * 60000) % 21600000) + " scaled=\"1\"/><a:tileRect/>";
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
            // The four values are insets from the shape's edges. Insets of 100% from the right and
            // the bottom shrink the target to the top left corner; the 50% insets of the next case
            // shrink it to the centre.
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

// Reads the same style code as LineDashingStyle. No code has a special word in both, so a pen is
// either compound or dashed: 4 gives "thickThin" here and "solid" there, 12 gives "sng" here and
// "sysDashDot" there.
const char* CompoundLineStyle(int16_t style) {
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

const char* LineDashingStyle(int16_t style) {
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

// A shape without a pen record gets an explicit empty line, not a default stroke. The scale
// applies to the pen width as well as to the shape's measures.
std::string Line(const CShape* shape, double scale) {
    bool present = false;
    const afs_pci_pen pen = ReadRecord<afs_pci_pen>(shape, kPen, &present);
    if (!present) return "<a:ln><a:noFill/></a:ln>";
    // The width holds whole points in its upper 16 bits and hundredths in its lower 16: 0x00010032
    // is 1 + 50/100 = 1.5 points, or 19050 EMU at scale 1.
    const float points =
        static_cast<float>(pen.width >> 16) + static_cast<float>(pen.width & 0xFFFF) / 100.0f;
    // The schema takes widths up to 1584 points.
    const int64_t width =
        std::clamp<int64_t>(Clamp32(static_cast<double>(points * 12700.0f) * scale), 0, 20116800);
    // A line's arrowheads: 1 at its start, 2 at its end, 3 at both.
    const int64_t arrows = shape->GetKind() == shape_kind::kLine ? shape->header.subtype : 0;
    const bool head = arrows == 1 || arrows == 3, tail = arrows == 2 || arrows == 3;
    // A single solid line is what readers draw when told nothing; saying it
    // on every stroke only lengthens drawings of many lines.
    const char* compound = CompoundLineStyle(pen.style);
    const char* dashing = LineDashingStyle(pen.style);
    std::string xml = "<a:ln" + Attr("w", width);
    if (std::strcmp(compound, "sng") != 0) xml += Attr("cmpd", compound);
    // The schema fixes the order of the children: fill, dash, head end, tail end. The appends
    // below have to stay in that order.
    xml += "><a:solidFill>" + ColorElement(ColorOf(pen.colour)) + "</a:solidFill>";
    if (std::strcmp(dashing, "solid") != 0) xml += "<a:prstDash" + Attr("val", dashing) + "/>";
    if (head) xml += "<a:headEnd type=\"triangle\"/>";
    if (tail) xml += "<a:tailEnd type=\"triangle\"/>";
    return xml + "</a:ln>";
}

// Walks the command record and takes points from the point record as it goes, writing them
// relative to the shape's top left corner. Either record missing gives an empty string, so the
// caller gets no geometry element at all.
std::string CustomGeometry(const CShape* shape, double scale) {
    const afs_pci_property_tag* commandTag = shape->GetTagByName(kCommands);
    const afs_pci_property_tag* pointTag = shape->GetTagByName(kPoints);
    if (commandTag == nullptr || pointTag == nullptr) return {};
    long commandLength = 0, pointLength = 0;
    const char* commandData = shape->GetPropertyData(kCommands, &commandLength);
    const char* pointData = shape->GetPropertyData(kPoints, &pointLength);
    if (commandData == nullptr || pointData == nullptr) return {};
    // Commands and points are read within their lengths, whatever the tags'
    // counts say.
    const size_t commands =
        std::min<size_t>(commandTag->count, static_cast<size_t>(commandLength) / sizeof(int16_t));
    // A point is two doubles, 16 bytes, and a partial one at the end is dropped: 40 bytes hold two
    // points.
    const size_t points = static_cast<size_t>(pointLength) / (2 * sizeof(double));
    const double top = shape->header.Top(), left = shape->header.Left();
    // The path's own width and height use the same scale and unit as its points, which is what
    // makes the points fit the shape's frame.
    const int64_t h = Emu((shape->header.Bottom() - top) * scale),
                  w = Emu((shape->header.Right() - left) * scale);
    std::string xml = "<a:custGeom><a:avLst/><a:pathLst><a:path";
    // A flat shape has a zero side, and that attribute is left out. The absolute value covers
    // bounds whose right or bottom lies before the left or top.
    if (w != 0) xml += Attr("w", std::abs(w));
    if (h != 0) xml += Attr("h", std::abs(h));
    xml += ">";
    size_t next = 0;
    bool started = false;
    // Takes the next point and moves on, without checking the range itself; each command tests
    // that enough points remain before calling it. With left 10, top 20 and scale 1 the point (30,
    // 45) becomes x 254000 and y 317500.
    auto point = [&](std::string& out) {
        double xy[2] = {0, 0};
        std::memcpy(xy, pointData + next * sizeof xy, sizeof xy);
        ++next;
        // Appended in place: a free form's points are most of a large drawing.
        out += "<a:pt x=\"";
        out += std::to_string(Emu((xy[0] - left) * scale));
        out += "\" y=\"";
        out += std::to_string(Emu((xy[1] - top) * scale));
        out += "\"/>";
    };
    for (size_t c = 0; c < commands; ++c) {
        int16_t code = 0;
        std::memcpy(&code, commandData + c * sizeof code, sizeof code);
        switch (code) {
            case kCommandMove:
                // This break leaves the switch, not the loop: a command short of points is skipped
                // whole, and later commands are still read.
                if (next + 1 > points) break;
                xml += "<a:moveTo>";
                point(xml);
                xml += "</a:moveTo>";
                started = true;
                break;
            case kCommandLine:
                if (next + 1 > points) break;
                xml += "<a:lnTo>";
                point(xml);
                xml += "</a:lnTo>";
                break;
            case kCommandCurve:
                // All three points must be there before the element is opened, or a curve with too
                // few points would be written. With two points left the curve is skipped, and a
                // following line can still use them.
                if (next + 3 > points) break;
                xml += "<a:cubicBezTo>";
                for (int k = 0; k < 3; ++k) point(xml);
                xml += "</a:cubicBezTo>";
                break;
            case kCommandClose:
                // A close ahead of the first move has no figure to close and is dropped.
                if (started) xml += "<a:close/>";
                break;
            default:
                break;
        }
    }
    xml += "</a:path></a:pathLst></a:custGeom>";
    return xml;
}

}  // namespace drawing_shapes
