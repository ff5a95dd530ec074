// Picture containers: the vector shapes of one picture object, walked by the
// writers through host selector 54 and rendered by selector 85. The reader
// builds the container data; the host hands out one shape at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/picture_records.h"

#pragma pack(push, 1)

namespace nuvik {

using ::afs_pci_property_tag;
using ::afs_pci_shape_header;
using ::afs_pict_container_ref;

// Selector 54 request (32 bytes).
struct pci_request {
    int64_t operation;              // 1 start, 9 shape count, 5 next shape, 3 end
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
    int64_t word32;               // 32
    void* filter_record;          // 40
    uint8_t bytes48[24];          // 48
    int64_t volume;               // 72
    int64_t compression;          // 80
    int64_t resolution;           // 88: dots per inch
    uint8_t bytes96[16];          // 96
};
static_assert(sizeof(pci_render_request) == 112);
static_assert(offsetof(pci_render_request, resolution) == 88);

// Container data: this header, then per shape a u64 length and that many
// bytes (header, tags, data).
struct pci_container_header {
    uint32_t magic;      // kPciMagic
    uint32_t version;    // 1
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
constexpr uint16_t kGroup = 0, kLine = 1, kRect = 2, kRoundRect = 3, kEllipse = 4, kArc = 5,
                   kFreeForm = 6, kPicture = 9, kTextBox = 17, kPictureRotated = 18;
}
namespace pci_tag {
constexpr uint32_t kVertices = 0x1001;   // pairs of doubles x, y
constexpr uint32_t kLine = 0x1002;       // 16.16 width at 0, rgb at 4
constexpr uint32_t kFill = 0x1003;       // rgb at 0
constexpr uint32_t kResolution = 0x1016; // two 16.16 values
constexpr uint32_t kPath = 0x1017;       // u16 commands: 0 move, 1 line, 2 curve, 3 close
constexpr uint32_t kPictureFile = 0x1018;  // 8 bytes: handle whose data begin with an FSRef
}

// One property of a shape being built.
struct pci_property {
    uint32_t id;
    uint32_t count;
    std::vector<uint8_t> data;
};

// Appends one shape to container bytes (which start with a header made by
// pci_begin). Keeps the tag count and offsets consistent.
inline void pci_begin(std::vector<uint8_t>& out) {
    pci_container_header h{kPciMagic, 1, 0, 0};
    out.assign(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
}

inline void pci_append_shape(std::vector<uint8_t>& out, afs_pci_shape_header header,
                             const std::vector<pci_property>& props) {
    header.tag_count = static_cast<int16_t>(props.size());
    std::vector<uint8_t> tags(props.size() * sizeof(afs_pci_property_tag));
    std::vector<uint8_t> data;
    for (size_t i = 0; i < props.size(); ++i) {
        afs_pci_property_tag t{props[i].id, static_cast<uint32_t>(data.size()),
                               static_cast<uint32_t>(props[i].data.size()), props[i].count};
        std::memcpy(tags.data() + i * sizeof t, &t, sizeof t);
        data.insert(data.end(), props[i].data.begin(), props[i].data.end());
    }
    uint64_t len = sizeof header + tags.size() + data.size();
    const uint8_t* lp = reinterpret_cast<const uint8_t*>(&len);
    out.insert(out.end(), lp, lp + sizeof len);
    const uint8_t* hp = reinterpret_cast<const uint8_t*>(&header);
    out.insert(out.end(), hp, hp + sizeof header);
    out.insert(out.end(), tags.begin(), tags.end());
    out.insert(out.end(), data.begin(), data.end());
    pci_container_header h;
    std::memcpy(&h, out.data(), sizeof h);
    ++h.shape_count;
    std::memcpy(out.data(), &h, sizeof h);
}

}  // namespace nuvik
