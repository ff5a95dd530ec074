// OfficeArt pieces that the workbook, presentation and document writers
// share: the record writer (8-byte headers, containers whose lengths are
// patched when they close), the shape property table (the FOPT records) and
// the geometry arrays of free-form shapes.
//
// Contract: everything builds into memory owned by value; nothing fails
// except by std::bad_alloc. A container's length is the bytes of its
// children (headers included), never its own header. Property tables are
// written sorted by property id, one entry per id (a later value for an id
// replaces the earlier one), complex data after the entries in entry order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace compound::art {

// Record types used by the writers.
namespace rt {
constexpr uint16_t kDggContainer = 0xF000;
constexpr uint16_t kBStoreContainer = 0xF001;
constexpr uint16_t kDgContainer = 0xF002;
constexpr uint16_t kSpgrContainer = 0xF003;
constexpr uint16_t kSpContainer = 0xF004;
constexpr uint16_t kSolverContainer = 0xF005;
constexpr uint16_t kFDGGBlock = 0xF006;
constexpr uint16_t kFBSE = 0xF007;
constexpr uint16_t kFDG = 0xF008;
constexpr uint16_t kFSPGR = 0xF009;
constexpr uint16_t kFSP = 0xF00A;
constexpr uint16_t kFOPT = 0xF00B;
constexpr uint16_t kClientTextbox = 0xF00D;
constexpr uint16_t kChildAnchor = 0xF00F;
constexpr uint16_t kClientAnchor = 0xF010;
constexpr uint16_t kClientData = 0xF011;
constexpr uint16_t kFArcRule = 0xF014;
constexpr uint16_t kBlipFirst = 0xF018;  // + the blip type
constexpr uint16_t kSplitMenuColors = 0xF11E;
constexpr uint16_t kTertiaryFOPT = 0xF122;
}  // namespace rt

constexpr uint8_t kContainerVersion = 0xF;

// A growing byte buffer of OfficeArt (or presentation) records.
class RecordWriter {
  public:
    // An 8-byte header: version in the low 4 bits, instance in the high 12.
    void Header(uint16_t type, uint8_t version, uint16_t instance, uint32_t length);
    // A container header with length 0; answers its position for Close.
    size_t Open(uint16_t type, uint16_t instance = 0);
    // Patches the container opened at `mark` with the bytes written since.
    void Close(size_t mark);
    // A whole record: header and body.
    void Atom(uint16_t type, uint8_t version, uint16_t instance, const void* body, uint32_t length);

    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Bytes(const void* data, size_t count);
    void PatchU32(size_t position, uint32_t v);

    size_t Position() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

// Property ids by their published names.
namespace pid {
constexpr uint16_t kRotation = 0x0004;
constexpr uint16_t kLTxid = 0x0080;
constexpr uint16_t kDxTextLeft = 0x0081;
constexpr uint16_t kDyTextTop = 0x0082;
constexpr uint16_t kDxTextRight = 0x0083;
constexpr uint16_t kDyTextBottom = 0x0084;
constexpr uint16_t kWrapText = 0x0085;
constexpr uint16_t kTxflTextFlow = 0x0088;
constexpr uint16_t kHspNext = 0x008A;
constexpr uint16_t kTxdir = 0x008B;
constexpr uint16_t kTextBooleans = 0x00BF;
constexpr uint16_t kPib = 0x0104;
constexpr uint16_t kPibFlags = 0x0106;
constexpr uint16_t kGeoRight = 0x0142;
constexpr uint16_t kGeoBottom = 0x0143;
constexpr uint16_t kShapePath = 0x0144;
constexpr uint16_t kVertices = 0x0145;
constexpr uint16_t kSegmentInfo = 0x0146;
constexpr uint16_t kAdjustValue = 0x0147;
constexpr uint16_t kFillType = 0x0180;
constexpr uint16_t kFillColor = 0x0181;
constexpr uint16_t kFillBackColor = 0x0183;
constexpr uint16_t kFillAngle = 0x018B;
constexpr uint16_t kFillFocus = 0x018C;
constexpr uint16_t kFillToLeft = 0x018D;
constexpr uint16_t kFillToTop = 0x018E;
constexpr uint16_t kFillToRight = 0x018F;
constexpr uint16_t kFillToBottom = 0x0190;
constexpr uint16_t kFFilled = 0x01BB;
constexpr uint16_t kFillBooleans = 0x01BF;
constexpr uint16_t kLineColor = 0x01C0;
constexpr uint16_t kLineWidth = 0x01CB;
constexpr uint16_t kLineStyle = 0x01CD;
constexpr uint16_t kLineDashing = 0x01CE;
constexpr uint16_t kLineStartArrowhead = 0x01D0;
constexpr uint16_t kLineEndArrowhead = 0x01D1;
constexpr uint16_t kLineBooleans = 0x01FF;
constexpr uint16_t kShadowColor = 0x0201;
constexpr uint16_t kFShadow = 0x023E;
constexpr uint16_t kShapeBooleans = 0x033F;
constexpr uint16_t kPosH = 0x038F;
constexpr uint16_t kPosRelH = 0x0390;
constexpr uint16_t kPosV = 0x0391;
constexpr uint16_t kPosRelV = 0x0392;
constexpr uint16_t kGroupShapeBooleans = 0x03BF;
}  // namespace pid

// One shape property: the id word (id in bits 0-13, the value names a blip
// in bit 14, complex data follows the table in bit 15), the value (for a
// complex property the byte length of its data), and the complex data.
struct CShapeProperty {
    uint16_t idWord = 0;
    uint32_t value = 0;
    std::vector<uint8_t> data;

    uint16_t GetID() const { return idWord & 0x3FFF; }
    bool IsBlip() const { return (idWord & 0x4000) != 0; }
    bool IsComplex() const { return (idWord & 0x8000) != 0; }
};

class ShapeProperties {
  public:
    void Add(uint16_t id, uint32_t value);
    // A property whose value is a 1-based blip number.
    void AddBlip(uint16_t id, uint32_t pib);
    // A complex property: the value is the data's length.
    void AddComplex(uint16_t id, std::vector<uint8_t> data);

    size_t GetCount() const { return entries_.size(); }
    const CShapeProperty* Find(uint16_t id) const;
    // Entries sorted by id (equal ids cannot occur).
    const std::vector<CShapeProperty>& Sorted();
    // The FOPT record (or, with rt::kTertiaryFOPT, the tertiary table):
    // version 3, instance the entry count.
    void Write(RecordWriter& out, uint16_t type = rt::kFOPT);
    // Bytes the record takes, header included.
    uint32_t RecordSize() const;

  private:
    void Put(CShapeProperty p);
    std::vector<CShapeProperty> entries_;
};

// The vertex array of a free-form shape: `count` points (x, y pairs of
// doubles, in points) measured from (left, top) in twentieths of a point,
// 16 bits each. With clampNegative, a coordinate that reads negative as a
// signed 16-bit number becomes 0 (the workbook writer); otherwise it keeps
// its low 16 bits.
std::vector<uint8_t> BuildpVertices(const double* xy, size_t count, double top, double left,
                                    bool clampNegative);

// The segment array from the picture container's path codes: the first code
// is the move to the first point, the last the end; between them 1 is a line,
// 2 a curve, 3 a close. Any other code closes the path with closeOnOther (the
// workbook writer), else it adds nothing.
std::vector<uint8_t> BuildpSegmentInfo(const uint16_t* codes, size_t count, bool closeOnOther);

// The segment array of a path read whole (the Word binary writer): every
// command in order over `points` vertices, 0 a move anywhere starting a new
// outline, 1 a line, 2 a curve, 3 a close, until the vertices run out (a
// command without the points it takes ends the path). The array above
// reads a move inside a path as a close and leaves out the last command,
// so a frame drawn as separate strokes would show only its first one.
std::vector<uint8_t> BuildpSegmentInfoEveryCommand(const uint16_t* codes, size_t count, size_t points);

}  // namespace compound::art
