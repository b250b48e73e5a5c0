// What the terminal consoles of every platform share: the screen output is
// kept in memory and written at once on Flush, and the bytes read are kept
// until a key or a line takes them, so that keys typed ahead of a prompt
// stay queued. Each platform adds how the bytes reach the terminal, its
// input modes and how it waits for and reads input.
#ifndef VORTANELLE_CONSOLE_BUFFERED_TERMINAL_H_
#define VORTANELLE_CONSOLE_BUFFERED_TERMINAL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace vortanelle {

// A failure of the terminal, with the errno of it.
Status TerminalError(int error);
// The end of standard input while a key or a line was awaited.
Status InputEnded();
// The stop by the signal that came, if one did.
Status StopStatus();
// Milliseconds of a steady clock.
int64_t SteadyMillis();

class BufferedTerminal : public Console {
 public:
  // Writes what was put since the last flush. What could not be written is
  // dropped, and the failure names the terminal.
  Status Flush() override;

 protected:
  Status Put(std::string_view text) {
    output_ += text;
    return Status::Ok();
  }

  // Writes `bytes` to the terminal itself: 0 or the errno of the failure.
  virtual int WriteOut(std::string_view bytes) = 0;
  // Waits for input and adds what came to `input_`.
  virtual Status ReadMore() = 0;

  // The bytes up to '\n' (see LineGatherer), from those in hand and then
  // from ReadMore. The bytes in hand were never echoed, so they are echoed
  // here; what is read after them is echoed too when `echo_all`. An echoed
  // line ends in `line_end`.
  Status GatherLine(bool echo_all, std::string_view line_end, std::string* line);

  std::string output_;  // written, not yet flushed
  std::string input_;   // read, not yet taken
};

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_BUFFERED_TERMINAL_H_
