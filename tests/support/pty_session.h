// The program on a pseudo-terminal of a chosen size, typed at key by key
// while its screen is read back, for end-to-end tests.
#ifndef VORTANELLE_TESTS_SUPPORT_PTY_SESSION_H_
#define VORTANELLE_TESTS_SUPPORT_PTY_SESSION_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/ansi_screen.h"

namespace vortanelle {

struct PtyOptions {
  std::vector<std::string> args;  // after the program's name
  std::string term = "xterm";     // TERM; empty: unset
  int columns = 80;
  int rows = 25;
};

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads output until the screen shows the text, or 10 seconds pass.
  bool WaitFor(const std::string& text);
  void Type(const std::string& keys);
  // Gives the terminal a new size; the program gets SIGWINCH.
  void Resize(int columns, int rows);
  // The exit status (128 + N for a death by signal N), or -1 when the
  // program is still running after 10 s.
  int Wait();
  bool TerminalIsCanonicalWithEcho() const;
  const VirtualConsole& screen() const { return screen_.screen(); }
  // Every byte the program wrote, as it came.
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  void ReadSome(int timeout_ms);

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  AnsiScreen screen_;
  std::string output_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_PTY_SESSION_H_
