/*
 * Passes host calls on to the engine's callback, but refuses allocations and resizes once a
 * settable budget is used up.
 */
#include "test_host.h"

#include <atomic>

#include "engine/host_callback.h"
#include "frame/host_selectors.h"
#include "mac/memory.h"

namespace test_host {
namespace {
// Negative means no limit. FailAfter(2) lets two such calls through; at 0 the value stays, so
// refusals last until it is set again.
std::atomic<long> g_budget{-1};

bool Allocates(long selector) {
    return selector == host_sel::kNewPointer || selector == host_sel::kNewHandle ||
           selector == host_sel::kResizePointer || selector == host_sel::kResizeHandle;
}
}  // namespace

long Callback(long selector, void* a, void* b) {
    if (Allocates(selector)) {
        long budget = g_budget.load();
        if (budget == 0) return tv_err::kBadBlock;
        if (budget > 0) g_budget.store(budget - 1);
    }
    return tv_host_callback(selector, a, b);
}

long LiveBlocks() { return tvmac_live_block_count(); }
void FailAfter(long successes) { g_budget.store(successes); }
void NoFailures() { g_budget.store(-1); }
}  // namespace test_host
