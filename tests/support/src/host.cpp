/*
 * Stands in front of the real host callback, counts calls by selector and makes chosen ones fail.
 * A refusal set for the selector is tried first, then the limits on allocations, and only a call
 * that passes both reaches the host. Counts and limits are shared by the whole process and stay
 * until changed or reset.
 */
#include "testkit/host.h"

#include <map>
#include <mutex>

#include "engine/host_callback.h"
#include "frame/host_selectors.h"
#include "mac/memory.h"

namespace testkit::host {
namespace {

struct State {
    std::mutex lock;
    long budget = -1;  // allocations left before all fail; -1: unlimited
    long fail_at = 0;  // the one allocation that fails; 0: none
    long allocations = 0;
    std::map<long, long> calls;
    struct Refusal {
        long code = 0;
        long left = -1;  // calls still refused; -1: every one
    };
    std::map<long, Refusal> refused;
};

State& state() {
    static State s;
    return s;
}

bool allocates(long selector) {
    return selector == host_sel::kNewPointer || selector == host_sel::kNewHandle ||
           selector == host_sel::kResizePointer || selector == host_sel::kResizeHandle;
}

}  // namespace

long callback(long selector, void* a, void* b) {
    State& s = state();
    {
        std::lock_guard<std::mutex> l(s.lock);
        ++s.calls[selector];
        auto refused = s.refused.find(selector);
        // A code of 0 means no refusal, which is how an earlier one is lifted. A refused call
        // returns before the allocation count below, so it uses up no budget.
        if (refused != s.refused.end() && refused->second.code != 0 && refused->second.left != 0) {
            if (refused->second.left > 0) --refused->second.left;
            return refused->second.code;
        }
        if (allocates(selector)) {
            ++s.allocations;
            // The count has already been raised, so a value of 2 hits the second allocation. This
            // failure leaves the budget as it was.
            if (s.fail_at != 0 && s.allocations == s.fail_at) return kAllocationRefused;
            if (s.budget == 0) return kAllocationRefused;
            if (s.budget > 0) --s.budget;
        }
    }
    // The lock is released by now, so a host call that came back into this callback would not
    // block on it.
    return tv_host_callback(selector, a, b);
}

void fail_after(long successes) {
    std::lock_guard<std::mutex> l(state().lock);
    state().budget = successes;
}

void fail_at(long n) {
    std::lock_guard<std::mutex> l(state().lock);
    state().fail_at = n;
    // Counting starts afresh, so `n` is relative to this call: 1 means the next allocation
    // counted.
    state().allocations = 0;
}

void refuse(long selector, long code, long times) {
    std::lock_guard<std::mutex> l(state().lock);
    state().refused[selector] = State::Refusal{code, times};
}

long calls(long selector) {
    std::lock_guard<std::mutex> l(state().lock);
    auto it = state().calls.find(selector);
    return it == state().calls.end() ? 0 : it->second;
}

long allocations() {
    std::lock_guard<std::mutex> l(state().lock);
    return state().allocations;
}

void reset() {
    State& s = state();
    std::lock_guard<std::mutex> l(s.lock);
    s.budget = -1;
    s.fail_at = 0;
    s.allocations = 0;
    s.calls.clear();
    s.refused.clear();
}

}  // namespace testkit::host

namespace testkit {

std::string handle_text(char** handle) {
    // The length comes from the handle, so zero bytes within the text are kept.
    if (handle == nullptr || !IsHandleValid(handle)) return {};
    return std::string(*handle, static_cast<size_t>(GetHandleSize(handle)));
}

}  // namespace testkit
