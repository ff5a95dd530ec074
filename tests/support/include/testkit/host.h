// A host callback for tests: the engine's own callback (tv_host_callback)
// behind switches that make it refuse. Allocations (new or resized pointer
// or handle blocks) can fail after a budget or at one numbered request, and
// any selector can be refused with a chosen code. The switches are
// process-wide; reset() (or a HostScope) puts them back. Thread-safe.
#pragma once

#include <string>

#include "mac/errors.h"

namespace testkit {

// The code a refused allocation answers: the engine's "not a valid block".
constexpr long kAllocationRefused = tv_err::kBadBlock;

namespace host {

// The callback to hand to the code under test.
long callback(long selector, void* a, void* b);

// That many more allocations succeed, then every one fails (-1: none fails).
void fail_after(long successes);
// Only allocation number n (counted from 1 since the last reset) fails;
// 0: none.
void fail_at(long n);
// Makes the calls of `selector` answer `code` (0 stops refusing it): every
// one, or only the next `times` of them.
void refuse(long selector, long code, long times = -1);
// Calls of `selector` and allocations seen since the last reset.
long calls(long selector);
long allocations();
// No failures, no refusals, counts at zero.
void reset();

}  // namespace host

// The bytes of a handle (its whole size); "" for null or an invalid handle.
std::string handle_text(char** handle);

// Resets the host when made and when it goes, so that one test's switches
// never reach the next.
class HostScope {
  public:
    HostScope() { host::reset(); }
    ~HostScope() { host::reset(); }
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;
};

}  // namespace testkit
