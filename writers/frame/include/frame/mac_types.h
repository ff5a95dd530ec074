// The platform records the cofif records embed (FSRef, Rect).
#pragma once

#include "mac/mac.h"
