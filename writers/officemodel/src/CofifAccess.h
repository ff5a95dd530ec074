// Sizes of the delivered document's handles, answered by the platform's
// live-block table: an unknown or freed handle has size 0.
#pragma once

#include "mac/memory.h"

namespace cofif_access {
inline long HandleSize(const void* handle) {
    Handle h = reinterpret_cast<Handle>(const_cast<void*>(handle));
    if (h == nullptr || !IsHandleValid(h)) return 0;
    return static_cast<long>(GetHandleSize(h));
}
}  // namespace cofif_access
