/*
 * Grows one byte buffer: the constructor writes its beginning, and each add appends a shape with
 * its properties at the end, so call order is shape order. The shorthand forms build a header and
 * end in the first add, which returns the container so that calls can be chained.
 */
#include "testkit/container.h"

namespace testkit {

Container::Container() { nuvik::pci_begin(bytes_); }

Container& Container::add(const nuvik::afs_pci_shape_header& shape,
                          const std::vector<nuvik::pci_property>& properties) {
    nuvik::pci_append_shape(bytes_, shape, properties);
    return *this;
}

Container& Container::add(uint16_t kind, double top, double left, double bottom, double right,
                          const std::vector<nuvik::pci_property>& properties) {
    return add(nuvik::pci_shape(kind, top, left, bottom, right), properties);
}

Container& Container::group(double top, double left, double bottom, double right, int64_t members) {
    // Appends the group's own shape only; `members` goes into its header and is not compared with
    // the shapes added around it.
    return add(nuvik::pci_shape(nuvik::pci_kind::kGroup, top, left, bottom, right, members));
}

Container& Container::text_box(double top, double left, double bottom, double right, uint64_t area) {
    return add(nuvik::pci_kind::kTextBox, top, left, bottom, right, {text_link(area)});
}

nuvik::pci_property pen(double width, uint32_t rgb) {
    // The braces zero the record, so fields not set here hold zeros.
    nuvik::afs_pci_pen record{};
    record.width = nuvik::pci_pen_width(width);
    record.colour = nuvik::pci_rgb(rgb);
    return {nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(record)};
}

nuvik::pci_property fill(uint32_t rgb) {
    nuvik::afs_pci_fill record{};
    record.colour = nuvik::pci_rgb(rgb);
    return {nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(record)};
}

nuvik::pci_property text_link(uint64_t area) {
    return {nuvik::pci_tag::kTextLink, 1, nuvik::pci_record_bytes(area)};
}

}  // namespace testkit
