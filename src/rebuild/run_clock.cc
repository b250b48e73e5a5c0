#include "rebuild/run_clock.h"

#include "base/run_platform.h"
#include "console/buffered_terminal.h"
#include "console/stop_signals.h"

namespace vortanelle {
namespace {

class SystemRunClock : public RunClock {
 public:
  int64_t NowMillis() override { return SteadyMillis(); }
  std::tm LocalNow() override { return LocalTimeOf(std::time(nullptr)); }
  int StopSignal() override { return PendingStopSignal(); }
};

}  // namespace

RunClock& SystemClock() {
  static SystemRunClock clock;
  return clock;
}

Status StopRequested(RunClock& clock) {
  const int signal = clock.StopSignal();
  if (signal == 0) return Status::Ok();
  return Status::StoppedBy(signal);
}

}  // namespace vortanelle
