#include "console/stop_signals.h"

#include <signal.h>

#include <csignal>

#include "console/terminal_console.h"

namespace vortanelle {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t pending_signal = 0;

// Only async-signal-safe calls here: tcsetattr and write in
// RestoreTerminal, sigaction and raise.
void OnStopSignal(int signal_number) {
  if (pending_signal == 0) {
    pending_signal = signal_number;
    return;
  }
  RestoreTerminal();
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  // The signal is blocked while its handler runs, so it is delivered, with
  // its default action, as the handler returns.
  raise(signal_number);
}

bool IsIgnored(int signal_number) {
  struct sigaction old = {};
  return sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = 0;
  // A second stop signal waits for the handler of the first to return.
  sigemptyset(&action.sa_mask);
  for (int number : kStopSignals) {
    sigaddset(&action.sa_mask, number);
  }
  for (int number : kStopSignals) {
    if (IsIgnored(number)) continue;
    sigaction(number, &action, nullptr);
  }
  // Output into a closed pipe must fail as a write, not kill the process
  // with the terminal still in key mode.
  signal(SIGPIPE, SIG_IGN);
  // A write past the user's limit on file size (ulimit -f) must fail with
  // EFBIG and be reported, its work files removed, not kill the process.
  signal(SIGXFSZ, SIG_IGN);
}

int PendingStopSignal() { return pending_signal; }

}  // namespace vortanelle
