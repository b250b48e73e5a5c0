// The terminal console of a POSIX system: termios for the two input modes,
// poll for the waits, ANSI sequences for the screen.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "console/key_decoder.h"
#include "console/piped_input.h"
#include "console/stop_signals.h"
#include "console/terminal_console.h"

#include "console/screen_sequences.h"

namespace vortanelle {
namespace {

enum TerminalMode : int { kOriginalMode, kKeyMode, kLineMode };

// How long the rest of an escape sequence is awaited; a terminal sends a
// sequence at once, a person does not type ESC [ that fast.
constexpr int kEscapeWaitMillis = 30;
// Waits are cut into slices this long, so that a stop signal that came
// just before a wait began is still seen.
constexpr int kStopCheckMillis = 100;
constexpr size_t kReadBlock = 4096;

// What RestoreTerminal needs, outside the console object so that a signal
// handler can reach it. Filled in before restore_needed is first set.
struct SavedTerminal {
  struct termios original = {};
  int input_fd = -1;  // -1 when the input is no terminal
  int output_fd = -1;
};
SavedTerminal saved;
volatile std::sig_atomic_t terminal_mode = kOriginalMode;
volatile std::sig_atomic_t restore_needed = 0;

// Gives 0 or the errno of the failure. Async-signal-safe.
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return kShortWrite;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

int SetTerminal(int fd, const struct termios& mode) {
  while (::tcsetattr(fd, TCSANOW, &mode) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Single keys: no line editing, no echo; Ctrl-S and Ctrl-Q, Ctrl-V and
// Ctrl-O are plain keys. Ctrl-C still raises SIGINT. Ctrl-\ and Ctrl-Z
// are plain keys too: a core dump or a suspend would leave the terminal
// without echo.
struct termios KeyModeOf(struct termios mode) {
  mode.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  mode.c_lflag |= ISIG;
  mode.c_iflag &= ~IXON;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  return mode;
}

// Lines: the user's own settings, with the kernel's echo and editing.
struct termios LineModeOf(struct termios mode) {
  mode.c_lflag |= ICANON | ECHO | ISIG;
  return mode;
}

Status TerminalError(int error) { return Status::Error(error, "terminal"); }

Status InputEnded() { return Status::Error(kInputEnded, "standard input"); }

class TerminalConsole : public Console {
 public:
  TerminalConsole(int input_fd, int output_fd);
  ~TerminalConsole() override;

  Status Clear() override { return Put(kClearScreen); }
  Status MoveTo(int column, int row) override;
  Status Write(std::string_view text) override { return Put(text); }
  Status EndLine() override { return Put(kLineEnd); }
  Status ReadLine(std::string* line) override;
  Status ReadKey(int* key) override;
  Status Flush() override;
  int64_t NowMillis() override;

 private:
  Status Put(std::string_view text) {
    output_ += text;
    return Status::Ok();
  }
  Status EnterMode(TerminalMode mode);
  Status PrepareToRead(TerminalMode mode);
  Status WaitForInput(int timeout_ms, bool* ready);
  Status ReadMore();
  ScannedKey ScanFirstKey(bool input_paused) const;

  int input_fd_;
  int output_fd_;
  bool terminal_;
  struct termios key_mode_ = {};
  struct termios line_mode_ = {};
  std::string output_;  // written, not yet flushed
  std::string input_;   // read, not yet taken
};

TerminalConsole::TerminalConsole(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd) {
  terminal_ = ::isatty(input_fd) && ::tcgetattr(input_fd, &saved.original) == 0;
  saved.input_fd = terminal_ ? input_fd : -1;
  saved.output_fd = output_fd;
  terminal_mode = kOriginalMode;
  if (terminal_) {
    key_mode_ = KeyModeOf(saved.original);
    line_mode_ = LineModeOf(saved.original);
  }
  // Also for a path that calls exit() with the console still alive.
  static const bool at_exit_registered = std::atexit(RestoreTerminal) == 0;
  static_cast<void>(at_exit_registered);
}

TerminalConsole::~TerminalConsole() {
  static_cast<void>(Flush());
  RestoreTerminal();
}

Status TerminalConsole::MoveTo(int column, int row) { return Put(CursorTo(column, row)); }

Status TerminalConsole::Flush() {
  if (output_.empty()) return Status::Ok();
  restore_needed = 1;
  int error = WriteAll(output_fd_, output_.data(), output_.size());
  // What could not be written is dropped: writing it again would only
  // fail again.
  output_.clear();
  if (error != 0) return TerminalError(error);
  return Status::Ok();
}

int64_t TerminalConsole::NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// TCSANOW and never a flush of the input: keys typed ahead stay queued.
Status TerminalConsole::EnterMode(TerminalMode mode) {
  TerminalMode before = static_cast<TerminalMode>(terminal_mode);
  if (!terminal_ || before == mode) return Status::Ok();
  // Marked first, so that a signal handler restores even a half-made change.
  terminal_mode = mode;
  restore_needed = 1;
  int error = SetTerminal(input_fd_, mode == kKeyMode ? key_mode_ : line_mode_);
  if (error != 0) {
    terminal_mode = before;
    return TerminalError(error);
  }
  return Status::Ok();
}

// The mode is set before the prompt is shown, so that whatever is typed
// on seeing it is read in that mode.
Status TerminalConsole::PrepareToRead(TerminalMode mode) {
  VORTANELLE_RETURN_IF_ERROR(EnterMode(mode));
  VORTANELLE_RETURN_IF_ERROR(Flush());
  if (int signal_number = PendingStopSignal()) {
    return Status::Error(kInterrupted, "terminal",
                         StopSignalName(signal_number));
  }
  return Status::Ok();
}

// Waits up to `timeout_ms` (-1: without limit) for input to read.
Status TerminalConsole::WaitForInput(int timeout_ms, bool* ready) {
  *ready = false;
  const int64_t deadline = timeout_ms < 0 ? -1 : NowMillis() + timeout_ms;
  for (;;) {
    if (int signal_number = PendingStopSignal()) {
      return Status::Error(kInterrupted, "terminal",
                           StopSignalName(signal_number));
    }
    int64_t slice = kStopCheckMillis;
    if (deadline >= 0) {
      int64_t left = deadline - NowMillis();
      if (left <= 0) return Status::Ok();
      slice = std::min(slice, left);
    }
    struct pollfd input = {input_fd_, POLLIN, 0};
    int polled = ::poll(&input, 1, static_cast<int>(slice));
    if (polled > 0) {
      *ready = true;
      return Status::Ok();
    }
    if (polled < 0 && errno != EINTR) return TerminalError(errno);
  }
}

// Waits for input and adds what came to the bytes in hand.
Status TerminalConsole::ReadMore() {
  for (;;) {
    bool ready = false;
    VORTANELLE_RETURN_IF_ERROR(WaitForInput(-1, &ready));
    char block[kReadBlock];
    ssize_t got = ::read(input_fd_, block, sizeof block);
    if (got > 0) {
      input_.append(block, static_cast<size_t>(got));
      return Status::Ok();
    }
    if (got == 0) return InputEnded();
    if (errno != EINTR && errno != EAGAIN) return TerminalError(errno);
  }
}

ScannedKey TerminalConsole::ScanFirstKey(bool input_paused) const {
  if (!terminal_) return ScanPipedKey(input_);
  return ScanKey(input_, input_paused);
}

Status TerminalConsole::ReadKey(int* key) {
  VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kKeyMode));
  if (input_.empty()) VORTANELLE_RETURN_IF_ERROR(ReadMore());
  ScannedKey scanned = ScanFirstKey(false);
  while (scanned.length == 0) {
    bool more = false;
    VORTANELLE_RETURN_IF_ERROR(WaitForInput(kEscapeWaitMillis, &more));
    if (more) VORTANELLE_RETURN_IF_ERROR(ReadMore());
    scanned = ScanFirstKey(!more);
  }
  *key = scanned.code;
  input_.erase(0, scanned.length);
  return Status::Ok();
}

// The bytes in hand when the line is asked for were read while the
// terminal did not echo, and input that is no terminal is never echoed:
// those are echoed here. What the terminal reads in line mode it echoes
// itself.
Status TerminalConsole::ReadLine(std::string* line) {
  VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kLineMode));
  LineGatherer gatherer;
  bool echo_here = true;
  while (!gatherer.Take(input_, echo_here ? &output_ : nullptr)) {
    echo_here = !terminal_;
    VORTANELLE_RETURN_IF_ERROR(Flush());
    VORTANELLE_RETURN_IF_ERROR(ReadMore());
  }
  if (echo_here) output_ += kLineEnd;
  *line = gatherer.Finish();
  return Flush();
}

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole() {
  return MakeTerminalConsole(STDIN_FILENO, STDOUT_FILENO);
}

std::unique_ptr<Console> MakeTerminalConsole(int input_fd, int output_fd) {
  return std::make_unique<TerminalConsole>(input_fd, output_fd);
}

void RestoreTerminal() {
  if (!restore_needed) return;
  int saved_errno = errno;  // a signal handler must leave errno as it was
  restore_needed = 0;
  if (saved.input_fd >= 0) SetTerminal(saved.input_fd, saved.original);
  terminal_mode = kOriginalMode;
  WriteAll(saved.output_fd, kResetScreen, sizeof kResetScreen - 1);
  errno = saved_errno;
}

}  // namespace vortanelle
