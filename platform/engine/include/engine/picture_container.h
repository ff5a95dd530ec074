// Picture containers: the vector shapes of one picture object, walked by the
// writers through host selector 54 and rendered by selector 85. The reader
// builds the container data; the host hands out one shape at a time.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/picture_records.h"

#pragma pack(push, 1)

namespace nuvik {

using ::afs_pci_fill;
using ::afs_pci_pen;
using ::afs_pci_property_tag;
using ::afs_pci_rgb;
using ::afs_pci_shape_header;
using ::afs_pict_container_ref;

// Selector 54 request (32 bytes).
struct pci_request {
    int64_t operation;  // 1 start, 9 shape count, 5 next shape, 3 end
    afs_pict_container_ref* ref;
    int64_t zero16;
    int64_t zero24;
};
static_assert(sizeof(pci_request) == 32);

// Selector 85 request (112 bytes).
struct pci_render_request {
    afs_pict_container_ref* ref;  // 0
    int64_t file_type;            // 8: four-character code
    int64_t word16;               // 16
    int64_t shape_count;          // 24
    int64_t word32;               // 32: the web-page writer's text callback; 0 from others
    void* filter_record;          // 40: the caller's record or state
    void* temp_files;             // 48: the web-page writer's temporary picture files (in and out)
    int64_t word56;               // 56
    int64_t temp_file_count;      // 64: their number (in and out)
    int64_t volume;               // 72
    int64_t compression;          // 80
    int64_t resolution;           // 88: dots per inch
    uint8_t bytes96[16];          // 96
};
static_assert(sizeof(pci_render_request) == 112);
static_assert(offsetof(pci_render_request, resolution) == 88);
static_assert(offsetof(pci_render_request, temp_files) == 48);
static_assert(offsetof(pci_render_request, temp_file_count) == 64);

// Wrap record (property 0x1006, 4 bytes): how text flows round the shape.
struct afs_pci_wrap {
    uint8_t bytes0[2];
    uint8_t wrap;  // 2: pci_wrap code
    uint8_t byte3;
};
static_assert(sizeof(afs_pci_wrap) == 4);

// Container data: this header, then per shape a u64 length and that many
// bytes (header, tags, data).
struct pci_container_header {
    uint32_t magic;    // kPciMagic
    uint32_t version;  // 1
    uint32_t shape_count;
    uint32_t reserved;
};
static_assert(sizeof(pci_container_header) == 16);

}  // namespace nuvik

#pragma pack(pop)

namespace nuvik {

constexpr uint32_t kPciMagic = 0x43494350;  // "PCIC" in memory
constexpr int64_t kPciStart = 1;
constexpr int64_t kPciEnd = 3;
constexpr int64_t kPciNextShape = 5;
constexpr int64_t kPciShapeCount = 9;

namespace pci_kind {
constexpr uint16_t kGroup = 0, kLine = 1, kRect = 2, kRoundRect = 3, kEllipse = 4, kArc = 5, kFreeForm = 6,
                   kPicture = 9, kTextBox = 17, kPictureRotated = 18;
}
// Property ids. Points and bounds are in points on the page, the same space
// for a group and its members.
namespace pci_tag {
constexpr uint32_t kVertices = 0x1001;    // pairs of doubles x, y; count: the points
constexpr uint32_t kPen = 0x1002;         // afs_pci_pen
constexpr uint32_t kFill = 0x1003;        // afs_pci_fill
constexpr uint32_t kWrap = 0x1006;        // afs_pci_wrap
constexpr uint32_t kTransform = 0x1008;   // 28 bytes: whole degrees clockwise, 16-bit, at byte 8
constexpr uint32_t kTextBytes = 0x1010;   // the shape's 8-bit text ("__" where a Unicode unit stands)
constexpr uint32_t kTextRuns = 0x1012;    // afs_pci_shape_text_prop each; count: the runs
constexpr uint32_t kTextLink = 0x1014;    // 64-bit number of the area that holds the shape's text
constexpr uint32_t kResolution = 0x1016;  // two 16.16 values
constexpr uint32_t kPath = 0x1017;  // u16 commands: 0 move, 1 line, 2 curve, 3 close; count: the commands
constexpr uint32_t kPictureFile = 0x1018;  // 8 bytes: handle whose data begin with an FSRef
}  // namespace pci_tag

// Placement codes of the header's bytes 3 (horizontal) and 4 (vertical):
// 7 x frame + alignment, frame 0 the page, 1 the margin, 2 the column;
// alignment 1 left, 2 centre, 3 right, 4 top, 5 bottom, 6 inside, 7
// outside. An alignment of the other axis aligns nothing, so the shape
// stays where its bounds put it, measured from the page's corner.
namespace pci_place {
constexpr int8_t kHorizontalOnPage = 4;  // page frame, "top": no horizontal alignment
constexpr int8_t kVerticalOnPage = 1;    // page frame, "left": no vertical alignment
}  // namespace pci_place

// Wrap codes of afs_pci_wrap.
namespace pci_wrap {
constexpr uint8_t kSquare = 1, kTight = 2, kBehindText = 3, kNone = 4, kThrough = 5, kTopAndBottom = 6;
}

// 0xRRGGBB into the records' colour and back.
inline afs_pci_rgb pci_rgb(uint32_t rrggbb) {
    return afs_pci_rgb{0, uint8_t(rrggbb >> 16), uint8_t(rrggbb >> 8), uint8_t(rrggbb)};
}
inline uint32_t pci_rgb_value(afs_pci_rgb c) {
    return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
}

// A width in points as the pen's width word, to the nearest hundredth;
// negative widths give 0, widths past the word's range its largest.
inline int32_t pci_pen_width(double points) {
    if (!(points > 0)) return 0;
    long hundredths = points >= 32767.99 ? 3276799L : std::lround(points * 100.0);
    return int32_t((uint32_t(hundredths / 100) << 16) | uint32_t(hundredths % 100));
}
// The width word in points (the high half signed).
inline double pci_pen_points(int32_t width) {
    return double(int16_t(uint32_t(width) >> 16)) + double(uint32_t(width) & 0xFFFF) / 100.0;
}

// The bytes of a record, for a property's data.
template <class R>
std::vector<uint8_t> pci_record_bytes(const R& r) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
}

// A record from a property's data: a shorter value fills its start, the
// rest stays zero; a longer one is cut to the record.
template <class R>
R pci_record_from(const uint8_t* data, size_t len) {
    R r{};
    if (data) std::memcpy(&r, data, len < sizeof r ? len : sizeof r);
    return r;
}

// A shape header of a kind with its edges in points; a group with its
// number of members.
inline afs_pci_shape_header pci_shape(uint16_t kind, double top, double left, double bottom, double right,
                                      int64_t members = 0) {
    afs_pci_shape_header h{};
    h.SetKind(kind);
    h.SetEdges(top, left, bottom, right);
    h.SetMemberCount(members);
    return h;
}

// The upright box a shape covers when its bounds (its upright frame) are
// turned `degrees` clockwise about their centre: top, left, bottom, right.
inline void pci_turned_bounds(int degrees, double* top, double* left, double* bottom, double* right) {
    const double t = std::fmin(*top, *bottom), b = std::fmax(*top, *bottom);
    const double l = std::fmin(*left, *right), r = std::fmax(*left, *right);
    const double a = degrees * (3.14159265358979323846 / 180.0);
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const double hw = (r - l) / 2, hh = (b - t) / 2, cx = l + hw, cy = t + hh;
    const double w2 = hw * c + hh * s, h2 = hw * s + hh * c;
    *top = cy - h2;
    *bottom = cy + h2;
    *left = cx - w2;
    *right = cx + w2;
}

// One property of a shape being built.
struct pci_property {
    uint32_t id;
    uint32_t count;
    std::vector<uint8_t> data;
};

// Container bytes (a vector of bytes or a string) start with a header made
// by pci_begin; pci_append_shape appends one shape to them and keeps the
// tag count and offsets consistent.
template <class Bytes>
inline void pci_begin(Bytes& out) {
    pci_container_header h{kPciMagic, 1, 0, 0};
    out.resize(sizeof h);
    std::memcpy(&out[0], &h, sizeof h);
}

// The bytes a shape with these properties takes in a container.
inline size_t pci_shape_size(const std::vector<pci_property>& props) {
    size_t n = sizeof(uint64_t) + sizeof(afs_pci_shape_header) + props.size() * sizeof(afs_pci_property_tag);
    for (const pci_property& p : props) n += p.data.size();
    return n;
}

template <class Bytes>
inline void pci_append_shape(Bytes& out, afs_pci_shape_header header,
                             const std::vector<pci_property>& props) {
    header.tag_count = static_cast<int16_t>(props.size());
    const size_t at = out.size(), size = pci_shape_size(props);
    // Written in place: a drawing of thousands of shapes grows its
    // container once a shape, not once a part of one.
    out.resize(at + size);
    uint8_t* p = reinterpret_cast<uint8_t*>(&out[0]) + at;
    uint64_t len = size - sizeof len;
    std::memcpy(p, &len, sizeof len);
    p += sizeof len;
    std::memcpy(p, &header, sizeof header);
    p += sizeof header;
    uint32_t offset = 0;
    for (const pci_property& prop : props) {
        afs_pci_property_tag t{prop.id, offset, static_cast<uint32_t>(prop.data.size()), prop.count};
        std::memcpy(p, &t, sizeof t);
        p += sizeof t;
        offset += static_cast<uint32_t>(prop.data.size());
    }
    for (const pci_property& prop : props) {
        if (prop.data.empty()) continue;
        std::memcpy(p, prop.data.data(), prop.data.size());
        p += prop.data.size();
    }
    pci_container_header h;
    std::memcpy(&h, &out[0], sizeof h);
    ++h.shape_count;
    std::memcpy(&out[0], &h, sizeof h);
}

}  // namespace nuvik
