// A small in-process host for model tests: handles and pointer blocks from a
// live-block table, with a switch to refuse allocations and resizes.
#pragma once

#include <cstdint>

namespace test_host {
long Callback(long selector, void* a, void* b);
// Number of blocks currently alive.
long LiveBlocks();
// When > 0, that many more allocations/resizes succeed, then all fail with 8192.
void FailAfter(long successes);
void NoFailures();
}  // namespace test_host
