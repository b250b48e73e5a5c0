#include "rebuild/run_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "support/test_clock.h"

namespace vortanelle {
namespace {

TEST(RunClockTest, SystemClockFollowsASteadyClock) {
  RunClock& clock = SystemClock();
  int64_t start = clock.NowMillis();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int64_t elapsed = clock.NowMillis() - start;
  EXPECT_GE(elapsed, 30);
  EXPECT_LT(elapsed, 5000);
}

// No signal goes on; a signal N stops the run with exit status 128 + N.
TEST(RunClockTest, AStopSignalBecomesTheStopStatus) {
  struct Case {
    int signal;
    int code;  // 0: Ok
  };
  const Case kCases[] = {{0, 0}, {1, 129}, {2, 130}, {15, 143}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.signal);
    TestClock clock(c.signal);
    const Status status = StopRequested(clock);
    EXPECT_EQ(status.ok(), c.code == 0);
    EXPECT_EQ(status.code(), c.code);
  }
}

}  // namespace
}  // namespace vortanelle
