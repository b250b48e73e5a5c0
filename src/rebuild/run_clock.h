// What a run asks of the world beyond its files while it works: a steady
// clock to draw progress at a bounded rate, the local time that names the
// backup folder, and whether a signal asked it to stop. One object carries
// all three, so that a test gives a run its time and its stops in one place.
// It only reads them: nothing here changes a file or the screen.
#ifndef VORTANELLE_REBUILD_RUN_CLOCK_H_
#define VORTANELLE_REBUILD_RUN_CLOCK_H_

#include <cstdint>
#include <ctime>

#include "base/status.h"

namespace vortanelle {

class RunClock {
 public:
  virtual ~RunClock() = default;
  // Milliseconds of a steady clock.
  virtual int64_t NowMillis() = 0;
  // The local time now.
  virtual std::tm LocalNow() = 0;
  // The number of a signal that asked the run to stop, or 0.
  virtual int StopSignal() = 0;
};

// The system's steady clock and local time, and the stop signals that
// console/stop_signals.h notes.
RunClock& SystemClock();

// Status::StoppedBy the signal that `clock` reports, or Ok.
Status StopRequested(RunClock& clock);

}  // namespace vortanelle

#endif  // VORTANELLE_REBUILD_RUN_CLOCK_H_
