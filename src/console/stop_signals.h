// The signals that ask a run to stop: SIGINT (Ctrl-C), SIGTERM, SIGHUP.
//
// The handler only notes the signal; the run looks at PendingStopSignal()
// between records, and a console waiting for input returns the code
// 128 + N of the signal.
// The run then cleans up on its normal path, which restores the terminal.
//
// A second stop signal while the first is still pending means the clean-up
// is not wanted or does not end: the handler then restores the terminal
// (RestoreTerminal, async-signal-safe) and ends the process by that
// signal's default action.
#ifndef VORTANELLE_CONSOLE_STOP_SIGNALS_H_
#define VORTANELLE_CONSOLE_STOP_SIGNALS_H_

#include <string>

namespace vortanelle {

// Installs the handlers, without SA_RESTART so that a blocking read ends
// with EINTR. A signal that was ignored when the program started (as
// under nohup) stays ignored. SIGPIPE is ignored, so that output into a
// closed pipe fails as a write error, and SIGXFSZ, so that a write past
// the limit on file size fails with EFBIG.
void InstallStopSignals();

// The number of the first stop signal received, or 0 if none.
int PendingStopSignal();

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_STOP_SIGNALS_H_
