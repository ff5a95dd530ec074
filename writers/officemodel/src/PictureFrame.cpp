/*
 * Tests whether the shape at index 1 is a rectangle whose top left corner coincides with that of
 * the group at index 0; their sizes play no part.
 */
#include "officemodel/PictureFrame.h"

#include <cmath>

#include "officemodel/CShape.h"

bool IsPictureFrame(const CShapeList& shapes, unsigned index) {
    if (index != 1 || shapes.GetShapeCount() < 2) return false;
    const CShape* group = shapes.GetIndexShape(0);
    const CShape* frame = shapes.GetIndexShape(1);
    if (group == nullptr || frame == nullptr || !group->IsGroup() ||
        frame->GetKind() != shape_kind::kRectangle)
        return false;
    // Both in the eighths of a point the binary drawings count.
    const auto eighths = [](double points) { return std::trunc(points * 8); };
    // Tops of 10.05 and 10.12 both truncate to 80 eighths and match; 10.13 gives 81.
    return eighths(group->header.Top()) == eighths(frame->header.Top()) &&
           eighths(group->header.Left()) == eighths(frame->header.Left());
}
