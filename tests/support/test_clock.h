// A run's clock for tests: the fixed local time of fixed_time.h, a steady
// clock that moves 100 ms a reading, so that the progress of every block
// is drawn, and the stop signal the test sets (0: none).
#ifndef VORTANELLE_TESTS_SUPPORT_TEST_CLOCK_H_
#define VORTANELLE_TESTS_SUPPORT_TEST_CLOCK_H_

#include <atomic>
#include <cstdint>
#include <ctime>

#include "rebuild/run_clock.h"
#include "support/fixed_time.h"

namespace vortanelle {

class TestClock : public RunClock {
 public:
  explicit TestClock(int stop_signal = 0) : stop_signal_(stop_signal) {}
  int64_t NowMillis() override { return now_ += 100; }
  std::tm LocalNow() override { return FixedTime(); }
  int StopSignal() override { return stop_signal_.load(); }
  // As a signal arriving now would; from any thread, as a test's hook on
  // a file operation may run on the thread that makes it.
  void Stop(int signal_number) { stop_signal_.store(signal_number); }

 private:
  std::atomic<int> stop_signal_;
  int64_t now_ = 0;
};

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_TEST_CLOCK_H_
