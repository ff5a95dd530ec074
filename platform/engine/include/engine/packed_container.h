// A picture container the engine delivers deflated: this header, then the
// container's bytes (engine/picture_container.h) deflated whole (zlib). A
// long document's drawings wait so until a writer reaches them: the host's
// picture calls inflate one in its own handle the first time they are given
// it, and the writer sees only the container.
#pragma once

#include <cstdint>

namespace nuvik {

constexpr uint32_t kPciPackedMagic = 0x5A494350;  // "PCIZ" in memory

#pragma pack(push, 1)
struct pci_packed_header {
    uint32_t magic;  // kPciPackedMagic
    uint32_t reserved;
    uint64_t size;  // of the container inflated
};
#pragma pack(pop)
static_assert(sizeof(pci_packed_header) == 16);

}  // namespace nuvik
