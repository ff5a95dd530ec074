// The platform records the cofif records embed: FSRef from the platform
// layer, and the QuickDraw rectangle (four signed 16-bit values), which the
// platform layer does not declare.
#pragma once

#include "mac/mac.h"

#ifndef TV_QUICKDRAW_RECT_DECLARED
#define TV_QUICKDRAW_RECT_DECLARED 1
struct Rect {
    short top;
    short left;
    short bottom;
    short right;
};
static_assert(sizeof(Rect) == 8);
#endif
