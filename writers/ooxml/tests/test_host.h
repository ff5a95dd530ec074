// The host for the OOXML unit tests: the engine's own callback, behind a
// switch that makes allocations and resizes fail.
#pragma once

#include <string>

namespace ooxml_test {
long Callback(long selector, void* a, void* b);
// Host blocks currently alive.
long LiveBlocks();
// That many more allocations or resizes succeed, then all fail with 8192.
void FailAfter(long successes);
void NoFailures();

// Text of a handle (its whole size).
std::string HandleText(char** handle);
}  // namespace ooxml_test
