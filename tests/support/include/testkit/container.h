// Picture containers for tests: the bytes the reader hands the writers (a
// graphic's data) and the host walks, built shape by shape with the shapes'
// usual properties.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/picture_container.h"

namespace testkit {

class Container {
  public:
    Container();

    // Any shape with its properties.
    Container& add(const nuvik::afs_pci_shape_header& shape,
                   const std::vector<nuvik::pci_property>& properties = {});
    // A shape of `kind` over (top, left, bottom, right) with its properties.
    Container& add(uint16_t kind, double top, double left, double bottom, double right,
                   const std::vector<nuvik::pci_property>& properties = {});
    // A group over (top, left, bottom, right) whose `members` shapes follow.
    Container& group(double top, double left, double bottom, double right, int64_t members);
    // A text box over (top, left, bottom, right) showing the text of
    // text-box area `area` (from 1).
    Container& text_box(double top, double left, double bottom, double right, uint64_t area = 1);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The bytes as a graphic's data (cofif_build's add_graphic).
    std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }

  private:
    std::vector<uint8_t> bytes_;
};

// The usual properties.
nuvik::pci_property pen(double width, uint32_t rgb);  // points, 0xRRGGBB
nuvik::pci_property fill(uint32_t rgb);               // a plain fill
nuvik::pci_property text_link(uint64_t area);         // the area holding the shape's text

}  // namespace testkit
