// The engine's host callback for model tests, with a switch that makes
// allocations and resizes fail, and the platform's live-block count.
#pragma once

namespace test_host {
long Callback(long selector, void* a, void* b);
// Number of host blocks currently alive.
long LiveBlocks();
// That many more allocations/resizes succeed, then all fail with 8192.
void FailAfter(long successes);
void NoFailures();
}  // namespace test_host
