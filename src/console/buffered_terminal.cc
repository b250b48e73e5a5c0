#include "console/buffered_terminal.h"

#include <chrono>

#include "console/piped_input.h"
#include "console/stop_signals.h"

namespace vortanelle {

Status TerminalError(int error) { return Status::Error(error, "terminal"); }

Status InputEnded() { return Status::Error(kInputEnded, "standard input"); }

Status StopStatus() {
  if (int signal_number = PendingStopSignal()) {
    return Status::StoppedBy(signal_number);
  }
  return Status::Ok();
}

int64_t SteadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Status BufferedTerminal::Flush() {
  if (output_.empty()) return Status::Ok();
  int error = WriteOut(output_);
  // Writing it again would only fail again.
  output_.clear();
  if (error != 0) return TerminalError(error);
  return Status::Ok();
}

Status BufferedTerminal::GatherLine(bool echo_all, std::string_view line_end,
                                    std::string* line) {
  LineGatherer gatherer;
  bool echo_here = true;
  while (!gatherer.Take(input_, echo_here ? &output_ : nullptr)) {
    echo_here = echo_all;
    VORTANELLE_RETURN_IF_ERROR(Flush());
    VORTANELLE_RETURN_IF_ERROR(ReadMore());
  }
  if (echo_here) output_ += line_end;
  *line = gatherer.Finish();
  return Flush();
}

}  // namespace vortanelle
