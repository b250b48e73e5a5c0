// The terminal console of a POSIX system: termios for the two input modes,
// poll for the waits, ANSI sequences for the screen.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "console/buffered_terminal.h"
#include "console/key_decoder.h"
#include "console/piped_input.h"
#include "console/plain_console.h"
#include "console/screen_rules.h"
#include "console/screen_sequences.h"
#include "console/terminal_console.h"

namespace vortanelle {
namespace {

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
  bool plain = false;  // no sequence may be written
};
SavedTerminal saved;
volatile std::sig_atomic_t terminal_mode = kOriginalMode;
volatile std::sig_atomic_t restore_needed = 0;
volatile std::sig_atomic_t resized = 0;

void OnResize(int) { resized = 1; }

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

bool SameFile(int a, int b) {
  struct stat first = {}, second = {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Columns and rows of the terminal; 0 when it does not say.
TerminalSize SizeOf(int fd) {
  struct winsize size = {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {static_cast<int>(size.ws_col), static_cast<int>(size.ws_row)};
}

class TerminalConsole : public BufferedTerminal {
 public:
  TerminalConsole(int input_fd, int output_fd, const TerminalTraits& traits);
  ~TerminalConsole() override;

  Status ReportError(std::string_view text) override;

 private:
  int WriteOut(std::string_view bytes) override;
  Status ReadMore() override;
  Status EnterMode(InputMode mode) override;
  Status NextKey(ScannedKey* key, std::string* bytes) override;
  TerminalSize TakeSize() override;
  bool SizeChanged() override { return resized != 0; }
  int WrapColumns() override { return SizeOf(output_fd_).columns; }
  Status ReadTypedLine(std::string* line) override;
  Status WaitForInput(int timeout_ms, bool* ready);
  ScannedKey ScanFirstKey(bool input_paused) const;

  int input_fd_;
  int output_fd_;
  bool terminal_;
  struct termios key_mode_ = {};
  struct termios line_mode_ = {};
};

// What the terminals on these descriptors allow: the size is asked for
// only where a person can answer at the keyboard.
TerminalTraits TraitsOf(int input_fd, int output_fd, bool plain) {
  struct termios mode = {};
  const bool terminal = ::isatty(input_fd) && ::tcgetattr(input_fd, &mode) == 0;
  TerminalTraits traits;
  traits.plain = plain;
  traits.sized = !plain && terminal && ::isatty(output_fd) && SizeOf(output_fd).columns > 0;
  traits.edits_lines = !plain && terminal;
  traits.line_end = plain ? "\n" : kLineEnd;
  return traits;
}

TerminalConsole::TerminalConsole(int input_fd, int output_fd, const TerminalTraits& traits)
    : BufferedTerminal(traits), input_fd_(input_fd), output_fd_(output_fd) {
  terminal_ = ::isatty(input_fd) && ::tcgetattr(input_fd, &saved.original) == 0;
  saved.input_fd = terminal_ ? input_fd : -1;
  saved.output_fd = output_fd;
  saved.plain = traits.plain;
  terminal_mode = kOriginalMode;
  if (traits.sized) {
    struct sigaction action = {};
    action.sa_handler = OnResize;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
  }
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

Status TerminalConsole::ReportError(std::string_view text) {
  if (SameFile(STDERR_FILENO, output_fd_)) return Status::Ok();
  std::string line = "vortanelle: " + std::string(text) + "\n";
  int error = WriteAll(STDERR_FILENO, line.data(), line.size());
  return error == 0 ? Status::Ok() : Status::Error(error, "standard error");
}

int TerminalConsole::WriteOut(std::string_view bytes) {
  restore_needed = 1;
  return WriteAll(output_fd_, bytes.data(), bytes.size());
}

// TCSANOW and never a flush of the input: keys typed ahead stay queued.
Status TerminalConsole::EnterMode(InputMode mode) {
  InputMode before = static_cast<InputMode>(terminal_mode);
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

// A change after the size was taken is told by SIGWINCH.
TerminalSize TerminalConsole::TakeSize() {
  resized = 0;
  return SizeOf(output_fd_);
}

// Waits up to `timeout_ms` (-1: without limit) for input to read.
Status TerminalConsole::WaitForInput(int timeout_ms, bool* ready) {
  *ready = false;
  const int64_t deadline = timeout_ms < 0 ? -1 : SteadyMillis() + timeout_ms;
  for (;;) {
    VORTANELLE_RETURN_IF_ERROR(StopStatus());
    if (traits().sized && resized) return ResizedStatus();
    int64_t slice = kStopCheckMillis;
    if (deadline >= 0) {
      int64_t left = deadline - SteadyMillis();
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

Status TerminalConsole::NextKey(ScannedKey* key, std::string* bytes) {
  if (input_.empty()) VORTANELLE_RETURN_IF_ERROR(ReadMore());
  ScannedKey scanned = ScanFirstKey(false);
  while (scanned.length == 0) {
    bool more = false;
    VORTANELLE_RETURN_IF_ERROR(WaitForInput(kEscapeWaitMillis, &more));
    if (more) VORTANELLE_RETURN_IF_ERROR(ReadMore());
    scanned = ScanFirstKey(!more);
  }
  *key = scanned;
  bytes->assign(input_, 0, scanned.length);
  input_.erase(0, scanned.length);
  return Status::Ok();
}

// Bytes up to '\n', as they come from a pipe or a file, or from a
// terminal in its own line mode (TERM=dumb). The bytes in hand when the
// line is asked for were read while the terminal did not echo, and input
// that is no terminal is never echoed: those are echoed here, and so is
// the whole line when the screen goes elsewhere than the terminal.
Status TerminalConsole::ReadTypedLine(std::string* line) {
  VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kLineMode));
  const bool echo_all = !terminal_ || !SameFile(input_fd_, output_fd_);
  return GatherLine(echo_all, line);
}

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole() {
  const bool plain = !::isatty(STDOUT_FILENO) || !TermTakesSequences(std::getenv("TERM"));
  return MakeTerminalConsole(STDIN_FILENO, STDOUT_FILENO,
                             plain ? ScreenKind::kPlainLines : ScreenKind::kTerminal);
}

std::unique_ptr<Console> MakeTerminalConsole(int input_fd, int output_fd, ScreenKind kind) {
  const bool plain = kind == ScreenKind::kPlainLines;
  auto terminal =
      std::make_unique<TerminalConsole>(input_fd, output_fd, TraitsOf(input_fd, output_fd, plain));
  if (plain) return std::make_unique<PlainConsole>(std::move(terminal));
  return terminal;
}

void RestoreTerminal() {
  if (!restore_needed) return;
  int saved_errno = errno;  // a signal handler must leave errno as it was
  restore_needed = 0;
  if (saved.input_fd >= 0) SetTerminal(saved.input_fd, saved.original);
  terminal_mode = kOriginalMode;
  if (!saved.plain) WriteAll(saved.output_fd, kResetScreen, sizeof kResetScreen - 1);
  errno = saved_errno;
}

}  // namespace vortanelle
