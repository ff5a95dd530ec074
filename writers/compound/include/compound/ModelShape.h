// A shape of the Office model as the shared property builder reads it. For
// the binary writers that build from the model (workbook, presentation);
// header-only, so that the compound layer itself needs no model. A template
// over the model's shape (CShape), so that this header does not include the
// model's: the writer that calls it has the shape's type already.
#pragma once

#include "compound/ShapeBuilder.h"
#include "frame/picture_records.h"

namespace compound::art {

// The shape's header and tags, borrowed while the shape lives unchanged.
template <typename Shape>
ShapeSource SourceOf(const Shape& shape) {
    ShapeSource source;
    source.header = reinterpret_cast<const uint8_t*>(&shape.header);
    for (int t = 0; t < shape.header.PropertyCount() && shape.tags != nullptr; ++t) {
        const afs_pci_property_tag* tag = shape.GetPropertyTag(static_cast<unsigned>(t));
        if (tag == nullptr) break;
        source.tags.push_back({tag->id, reinterpret_cast<const uint8_t*>(shape.GetPropertyData(*tag)),
                               tag->length, tag->count});
    }
    return source;
}

}  // namespace compound::art
