/*
 * Checks that code gives back its host blocks, by comparing the live count before and after a test
 * or a failed attempt. The host switches are reset around both, so one test's limits do not reach
 * the next.
 */
#include "testkit/leaks.h"

#include "mac/memory.h"
#include "testkit/host.h"

namespace testkit {

long live_blocks() { return tvmac_live_block_count(); }

void LeakCheck::SetUp() {
    host::reset();
    blocks_at_start_ = live_blocks();
}

void LeakCheck::TearDown() {
    host::reset();
    EXPECT_EQ(live_blocks(), blocks_at_start_) << "host blocks left alive by the test";
}

long sweep_failed_allocations(const std::function<long()>& attempt,
                              const std::function<void(long code, long budget)>& after_failure, long limit) {
    // Budget 0 fails the first allocation, 1 the second, and so on.
    for (long budget = 0; budget <= limit; ++budget) {
        const long before = live_blocks();
        host::reset();
        host::fail_after(budget);
        const long code = attempt();
        host::reset();
        // A successful attempt is not checked for blocks, as it may keep its result.
        if (code == 0) return budget;
        EXPECT_EQ(live_blocks(), before) << "blocks leaked when allocation " << budget + 1 << " failed";
        if (after_failure)
            after_failure(code, budget);
        else
            EXPECT_EQ(code, kAllocationRefused) << "allocation " << budget + 1 << " failed";
        // A fatal assertion in the callback leaves only the callback, so the sweep has to stop
        // itself.
        if (::testing::Test::HasFatalFailure()) return -1;
    }
    ADD_FAILURE() << "no attempt succeeded within " << limit << " allocations";
    return -1;
}

}  // namespace testkit
