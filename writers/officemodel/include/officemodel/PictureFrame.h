// The frame of a picture: the rectangle that follows the picture's own group
// header and starts where the group starts. It marks the picture's extent,
// not a drawing of the page, so no writer draws it.
#pragma once

class CShapeList;

// True when shape `index` of a picture's shapes is its frame: shape 1, a
// rectangle, after a group header whose top and left (to an eighth of a
// point) are the rectangle's.
bool IsPictureFrame(const CShapeList& shapes, unsigned index);
