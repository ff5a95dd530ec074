// Live-block checks: every host block a test makes is released again.
#pragma once

#include <gtest/gtest.h>

#include <functional>

namespace testkit {

// Host blocks (handles and pointer blocks) alive now.
long live_blocks();

// A fixture that fails a test which leaves more or fewer host blocks alive
// than it found, and resets the failing host around each test.
class LeakCheck : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    long blocks_at_start() const { return blocks_at_start_; }

  private:
    long blocks_at_start_ = 0;
};

// The every-allocation-fails sweep. Runs `attempt` with the host failing
// after 0, 1, 2, ... allocations until an attempt answers 0. After each
// failed attempt the live-block count must be back where it was, and
// `after_failure(code, budget)` (when given) checks the rest; by default the
// code must be kAllocationRefused. Answers the number of allocations a whole
// run needs, or -1 (with a test failure) when no attempt within `limit`
// succeeded. The host is reset when the sweep ends.
long sweep_failed_allocations(const std::function<long()>& attempt,
                              const std::function<void(long code, long budget)>& after_failure = nullptr,
                              long limit = 10000);

}  // namespace testkit
