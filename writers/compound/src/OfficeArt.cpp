// OfficeArt records, property tables and geometry arrays.
#include "compound/OfficeArt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/byte_order.h"

namespace compound::art {

// ---- records ----

void RecordWriter::U16(uint16_t v) {
    // The low byte goes first whatever the host's byte order, so 0x1234 is stored as 34 12. U32
    // relies on this and sends its low half first.
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void RecordWriter::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

void RecordWriter::Bytes(const void* data, size_t count) {
    if (count == 0) return;
    const auto* b = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), b, b + count);
}

// The four bytes at this position must already have been written, because the buffer is not grown
// here.
void RecordWriter::PatchU32(size_t position, uint32_t v) { tv::write_u32_le(bytes_.data() + position, v); }

void RecordWriter::Header(uint16_t type, uint8_t version, uint16_t instance, uint32_t length) {
    // The version takes the low four bits and the instance the twelve above them, so version 3
    // with instance 5 gives 0x0053.
    U16(static_cast<uint16_t>((version & 0xF) | (instance << 4)));
    U16(type);
    U32(length);
}

// Writes a header of length 0 and returns its offset, which stays valid when the buffer grows, as
// a pointer would not. Each mark must later be given to Close, inner containers before outer ones.
size_t RecordWriter::Open(uint16_t type, uint16_t instance) {
    size_t mark = bytes_.size();
    Header(type, kContainerVersion, instance, 0);
    return mark;
}

// The length field sits four bytes into the header and leaves out the eight header bytes. A
// container opened at 100 and closed at 150 gets 42, written at 104.
void RecordWriter::Close(size_t mark) { PatchU32(mark + 4, static_cast<uint32_t>(bytes_.size() - mark - 8)); }

void RecordWriter::Atom(uint16_t type, uint8_t version, uint16_t instance, const void* body,
                        uint32_t length) {
    Header(type, version, instance, length);
    Bytes(body, length);
}

// ---- property tables ----

void ShapeProperties::Put(CShapeProperty p) {
    // A property number appears once: setting it again replaces the entry where it stands.
    for (CShapeProperty& e : entries_)
        if (e.GetID() == p.GetID()) {
            e = std::move(p);
            return;
        }
    entries_.push_back(std::move(p));
}

void ShapeProperties::Add(uint16_t id, uint32_t value) {
    // The low 14 bits hold the property number. The top two are flags, clear here, with 0x4000 set
    // by AddBlip and 0x8000 by AddComplex.
    Put({static_cast<uint16_t>(id & 0x3FFF), value, {}});
}

void ShapeProperties::AddBlip(uint16_t id, uint32_t pib) {
    Put({static_cast<uint16_t>((id & 0x3FFF) | 0x4000), pib, {}});
}

void ShapeProperties::AddComplex(uint16_t id, std::vector<uint8_t> data) {
    // The length is taken before the vector is moved from, and becomes the entry's value.
    auto length = static_cast<uint32_t>(data.size());
    Put({static_cast<uint16_t>((id & 0x3FFF) | 0x8000), length, std::move(data)});
}

// The pointer refers into the entry list, so it must not be kept across a later Add or Sorted.
const CShapeProperty* ShapeProperties::Find(uint16_t id) const {
    for (const CShapeProperty& e : entries_)
        if (e.GetID() == id) return &e;
    return nullptr;
}

const std::vector<CShapeProperty>& ShapeProperties::Sorted() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const CShapeProperty& a, const CShapeProperty& b) { return a.GetID() < b.GetID(); });
    return entries_;
}

uint32_t ShapeProperties::RecordSize() const {
    // Eight header bytes, then six for each entry's id word and value, then the complex data. One
    // plain entry and one with 10 data bytes make 8 + 12 + 10 = 30.
    uint32_t n = 8;
    for (const CShapeProperty& e : entries_)
        n += 6 + static_cast<uint32_t>(e.IsComplex() ? e.data.size() : 0);
    return n;
}

void ShapeProperties::Write(RecordWriter& out, uint16_t type) {
    // Sorting comes first because the fixed entries and the complex data are written in two
    // passes, and a reader pairs them only by their common order.
    Sorted();
    out.Header(type, 3, static_cast<uint16_t>(entries_.size()), RecordSize() - 8);
    for (const CShapeProperty& e : entries_) {
        out.U16(e.idWord);
        out.U32(e.value);
    }
    for (const CShapeProperty& e : entries_)
        if (e.IsComplex()) out.Bytes(e.data.data(), e.data.size());
}

// ---- geometry ----

namespace {

std::vector<uint8_t> ArrayHeader(size_t count, uint16_t cbElem) {
    std::vector<uint8_t> a(6);
    tv::write_u16_le(a.data(), static_cast<uint16_t>(count));
    tv::write_u16_le(a.data() + 2, static_cast<uint16_t>(count));
    tv::write_u16_le(a.data() + 4, cbElem);
    return a;
}

// Scales by twenty and cuts towards zero: 1.29 becomes 25, and -1.29 becomes 0xFFE7, or 0 when
// clamped. The clamp looks at the low word as a signed number, so 2000, which scales to 40000,
// also gives 0.
uint16_t Twentieths(double v, bool clampNegative) {
    double t = std::trunc(v * 20.0);
    // Out-of-range values wrap to their low 16 bits, as a 64-bit integer.
    auto low = static_cast<uint16_t>(std::isfinite(t) && std::fabs(t) < 9.2e18 ? static_cast<int64_t>(t) : 0);
    if (clampNegative && static_cast<int16_t>(low) < 0) return 0;
    return low;
}

}  // namespace

std::vector<uint8_t> BuildpVertices(const double* xy, size_t count, double top, double left,
                                    bool clampNegative) {
    // The element size field holds 0xFFF0 while each vertex takes four bytes, so the buffer size
    // cannot be worked out from that field.
    std::vector<uint8_t> a = ArrayHeader(count, 0xFFF0);
    a.resize(6 + 4 * count);
    for (size_t i = 0; i < count; ++i) {
        // The origin is subtracted before scaling: x = 15 with left = 10 is stored as 100.
        tv::write_u16_le(a.data() + 6 + 4 * i, Twentieths(xy[2 * i] - left, clampNegative));
        tv::write_u16_le(a.data() + 8 + 4 * i, Twentieths(xy[2 * i + 1] - top, clampNegative));
    }
    return a;
}

namespace {

// A line's or a curve's segment elements; false for any other code.
bool AppendStroke(std::vector<uint16_t>& e, uint16_t code) {
    if (code == 1)
        e.insert(e.end(), {0xAC00, 0x0001});
    else if (code == 2)
        e.insert(e.end(), {0xAD00, 0x2001});
    else
        return false;
    return true;
}

std::vector<uint8_t> SegmentArray(const std::vector<uint16_t>& e) {
    std::vector<uint8_t> a = ArrayHeader(e.size(), 2);
    a.resize(6 + 2 * e.size());
    for (size_t i = 0; i < e.size(); ++i) tv::write_u16_le(a.data() + 6 + 2 * i, e[i]);
    return a;
}

}  // namespace

std::vector<uint8_t> BuildpSegmentInfo(const uint16_t* codes, size_t count, bool closeOnOther) {
    std::vector<uint16_t> e{0x4000};
    bool closed = false;
    // The first and last codes are skipped, since the opening 0x4000 and the final 0x8000 stand
    // for them. Codes 0, 1, 3, 4 give 4000 AC00 0001 AC00 6001 8000. Writing the test as i + 1 <
    // count keeps a count of zero from wrapping.
    for (size_t i = 1; i + 1 < count; ++i) {
        if (AppendStroke(e, codes[i])) continue;
        if (codes[i] == 3 || closeOnOther) {
            e.insert(e.end(), {0xAC00, 0x6001});
            closed = true;
        }
    }
    if (!closed) e.push_back(0xAC00);
    e.push_back(0x8000);
    return SegmentArray(e);
}

std::vector<uint8_t> BuildpSegmentInfoEveryCommand(const uint16_t* codes, size_t count, size_t points) {
    std::vector<uint16_t> e;
    size_t used = 0;
    // An outline starts with a move: to the first vertex when the path
    // does not begin with one.
    if ((count == 0 || codes[0] != 0) && points > 0) {
        e.push_back(0x4000);
        used = 1;
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t needs = codes[i] == 0 || codes[i] == 1 ? 1 : codes[i] == 2 ? 3 : 0;
        // Stops at the first command that would need more vertices than exist. With four points
        // and codes 0, 2, 1, the move and the curve use all four, so the line is dropped.
        if (used + needs > points) break;
        used += needs;
        if (AppendStroke(e, codes[i])) continue;
        if (codes[i] == 0) e.push_back(0x4000);
        if (codes[i] == 3) e.push_back(0x6001);
    }
    e.push_back(0x8000);
    return SegmentArray(e);
}

}  // namespace compound::art
