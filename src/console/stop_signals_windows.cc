// The stop requests of a Windows console: Ctrl-C, Ctrl-Break and the
// closing of the console window, which the system reports to a handler
// running on a thread of its own. They are noted under the numbers of the
// POSIX signals they stand for, so that the run reports and exits alike.
#include <windows.h>

#include <atomic>

#include "console/stop_signals.h"
#include "console/terminal_console.h"

namespace vortanelle {
namespace {

struct StopEvent {
  DWORD event;
  int number;
};

constexpr StopEvent kStopEvents[] = {
    {CTRL_C_EVENT, 2},
    {CTRL_BREAK_EVENT, 15},
    {CTRL_CLOSE_EVENT, 1},
};

// The system ends the process soon after a close event's handler returns
// (or after about five seconds); the wait gives the run the time to clean
// up on its normal path, at whose end the process exits anyway.
constexpr DWORD kCloseGraceMillis = 4000;

std::atomic<int> pending_signal{0};
// The thread that installed the handler: the one that reads the input.
HANDLE reading_thread = nullptr;

// A Ctrl-C that the parent ignored (an inherited SetConsoleCtrlHandler(
// NULL, TRUE)) never reaches the handler: it stays ignored, as on POSIX.
BOOL WINAPI OnConsoleControl(DWORD event) {
  for (const StopEvent& stop : kStopEvents) {
    if (stop.event != event) continue;
    int none = 0;
    if (pending_signal.compare_exchange_strong(none, stop.number)) {
      // As a signal ends a blocking read on POSIX. Windows ends a
      // console's line read at a Ctrl-C by itself; Wine does not.
      if (reading_thread != nullptr) CancelSynchronousIo(reading_thread);
      if (event == CTRL_CLOSE_EVENT) Sleep(kCloseGraceMillis);
      return TRUE;
    }
    // A second request: the clean-up is not wanted or does not end. The
    // system's own handler, next in line, ends the process.
    RestoreTerminal();
    return FALSE;
  }
  return FALSE;
}

}  // namespace

// Output into a closed pipe fails as a write of its own accord on Windows.
void InstallStopSignals() {
  if (reading_thread != nullptr) return;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &reading_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int PendingStopSignal() { return pending_signal.load(); }

}  // namespace vortanelle
