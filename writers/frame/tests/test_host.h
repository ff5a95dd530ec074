// A small host callback over the platform's handles for the frame's tests:
// the memory selectors only, with a count of calls per selector and an
// optional refusal of one selector.
#pragma once

#include <map>

#include "frame/host_selectors.h"

namespace test_host {
long callback(long selector, void* a, void* b);
// Calls seen per selector since the last reset.
int calls(long selector);
void reset();
// Makes every call of `selector` answer `code` (0 to stop refusing).
void refuse(long selector, long code);
}  // namespace test_host
