/*
 * Puts a switchable failure in front of the engine's host callback. Allocations and resizes are
 * charged to one shared budget, which FailAfter sets and NoFailures lifts; other selectors go
 * straight through.
 */
#include "test_host.h"

#include <atomic>

#include "engine/host_callback.h"
#include "frame/host_selectors.h"
#include "mac/memory.h"

namespace ooxml_test {
namespace {
// Negative means no limit; zero refuses each further request.
std::atomic<long> g_budget{-1};

bool Spend() {
    long budget = g_budget.load();
    while (budget >= 0) {
        if (budget == 0) return false;
        // A failed exchange reloads budget, so the loop judges the new value again.
        if (g_budget.compare_exchange_weak(budget, budget - 1)) return true;
    }
    return true;
}
}  // namespace

long Callback(long selector, void* a, void* b) {
    switch (selector) {
        case host_sel::kNewPointer:
        case host_sel::kNewHandle:
        case host_sel::kResizePointer:
        case host_sel::kResizeHandle:
            if (!Spend()) return tv_err::kBadBlock;
            break;
        default:
            break;
    }
    return tv_host_callback(selector, a, b);
}

long LiveBlocks() { return tvmac_live_block_count(); }

void FailAfter(long successes) { g_budget = successes; }

void NoFailures() { g_budget = -1; }

std::string HandleText(char** handle) {
    if (!handle || !IsHandleValid(handle)) return {};
    return std::string(*handle, static_cast<size_t>(GetHandleSize(handle)));
}
}  // namespace ooxml_test
