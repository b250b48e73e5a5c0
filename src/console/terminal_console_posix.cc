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

#include "console/ascii_case.h"
#include "console/buffered_terminal.h"
#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/piped_input.h"
#include "console/plain_console.h"
#include "console/screen_model.h"
#include "console/screen_sequences.h"
#include "console/screen_rules.h"
#include "console/terminal_console.h"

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
  bool plain = false;  // no sequence may be written
};
SavedTerminal saved;
volatile std::sig_atomic_t terminal_mode = kOriginalMode;
volatile std::sig_atomic_t restore_needed = 0;
volatile std::sig_atomic_t resized = 0;

void OnResize(int) { resized = 1; }

// A private code: the terminal's size changed during a wait.
constexpr int kResized = -100;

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
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Columns and rows of the terminal; 0 when it does not say.
TerminalSize SizeOf(int fd) {
  struct winsize size = {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {static_cast<int>(size.ws_col), static_cast<int>(size.ws_row)};
}

class TerminalConsole : public BufferedTerminal {
 public:
  // `plain`: no sequence is written and a line ends in '\n' alone; the
  // PlainConsole around it lays out the screens.
  TerminalConsole(int input_fd, int output_fd, bool plain);
  ~TerminalConsole() override;

  Status Clear() override;
  Status MoveTo(int column, int row) override;
  Status Write(std::string_view text) override;
  Status EndLine() override;
  Status ReadLine(std::string* line) override;
  Status ReadKey(int* key) override;
  Status ReportError(std::string_view text) override;

 private:
  int WriteOut(std::string_view bytes) override;
  Status ReadMore() override;
  bool edits_lines() const { return terminal_ && !plain_; }
  Status EnterMode(TerminalMode mode);
  Status PrepareToRead(TerminalMode mode);
  Status WaitForInput(int timeout_ms, bool* ready);
  ScannedKey ScanFirstKey(bool input_paused) const;
  // The next key and the bytes it took.
  Status NextKey(ScannedKey* key, std::string* bytes);
  Status EditLine(std::string* line);
  Status GatherTypedLine(std::string* line);
  // Below the least size, asks for a larger terminal until it is one
  // (then draws the screen again: *redrawn) or the user quits.
  Status GuardSize(bool* redrawn);
  Status AwaitLargerTerminal(TerminalSize size);
  void DrawScreenAgain();

  int input_fd_;
  int output_fd_;
  bool terminal_;
  bool plain_;
  bool sized_;  // the output is a terminal whose size is known
  struct termios key_mode_ = {};
  struct termios line_mode_ = {};
  ScreenModel screen_;  // what the dialogue drew, to draw it again
};

TerminalConsole::TerminalConsole(int input_fd, int output_fd, bool plain)
    : input_fd_(input_fd), output_fd_(output_fd), plain_(plain) {
  terminal_ = ::isatty(input_fd) && ::tcgetattr(input_fd, &saved.original) == 0;
  saved.input_fd = terminal_ ? input_fd : -1;
  saved.output_fd = output_fd;
  saved.plain = plain;
  terminal_mode = kOriginalMode;
  // The size is asked for only where a person can answer at the keyboard.
  sized_ = !plain && terminal_ && ::isatty(output_fd) && SizeOf(output_fd).columns > 0;
  if (sized_) {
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

Status TerminalConsole::Clear() {
  screen_.Clear();
  return Put(plain_ ? "" : kClearScreen);
}

Status TerminalConsole::MoveTo(int column, int row) {
  screen_.MoveTo(column, row);
  return Put(plain_ ? "" : CursorTo(column, row));
}

Status TerminalConsole::Write(std::string_view text) {
  screen_.Write(text);
  return Put(text);
}

Status TerminalConsole::EndLine() {
  screen_.EndLine();
  return Put(plain_ ? "\n" : kLineEnd);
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
  bool redrawn = false;
  VORTANELLE_RETURN_IF_ERROR(GuardSize(&redrawn));
  VORTANELLE_RETURN_IF_ERROR(Flush());
  return StopStatus();
}

Status TerminalConsole::GuardSize(bool* redrawn) {
  *redrawn = false;
  if (!sized_) return Status::Ok();
  resized = 0;
  bool asked = false;
  for (TerminalSize size = SizeOf(output_fd_); !LargeEnough(size); size = SizeOf(output_fd_)) {
    asked = true;
    VORTANELLE_RETURN_IF_ERROR(AwaitLargerTerminal(size));
  }
  if (asked) DrawScreenAgain();
  *redrawn = asked;
  return Status::Ok();
}

// Enter looks at the size again, and so does a change of size; Q quits.
Status TerminalConsole::AwaitLargerTerminal(TerminalSize size) {
  resized = 0;
  output_ += kClearScreen;
  for (const std::string& line : SizeRequestLines(size)) output_ += line + kLineEnd;
  VORTANELLE_RETURN_IF_ERROR(EnterMode(kKeyMode));
  VORTANELLE_RETURN_IF_ERROR(Flush());
  for (;;) {
    ScannedKey key;
    std::string bytes;
    Status status = NextKey(&key, &bytes);
    if (status.code() == kResized) return Status::Ok();
    VORTANELLE_RETURN_IF_ERROR(status);
    if (key.length == 1 && (key.code == '\r' || key.code == '\n')) return Status::Ok();
    if (key.length == 1 && UpperCaseChar(key.code) == 'Q') return Status::Error(kUserQuit, {});
  }
}

void TerminalConsole::DrawScreenAgain() {
  output_ += kClearScreen;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text = screen_.Text(row);
    if (!text.empty()) output_ += CursorTo(1, row) + text;
  }
  output_ += CursorTo(screen_.column(), screen_.row());
}

// Waits up to `timeout_ms` (-1: without limit) for input to read.
Status TerminalConsole::WaitForInput(int timeout_ms, bool* ready) {
  *ready = false;
  const int64_t deadline = timeout_ms < 0 ? -1 : SteadyMillis() + timeout_ms;
  for (;;) {
    VORTANELLE_RETURN_IF_ERROR(StopStatus());
    if (sized_ && resized) return Status::Error(kResized, "terminal");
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

// A change of size during the wait is answered, then the wait goes on.
Status TerminalConsole::ReadKey(int* key) {
  VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kKeyMode));
  for (;;) {
    ScannedKey scanned;
    std::string bytes;
    Status status = NextKey(&scanned, &bytes);
    if (status.code() == kResized) {
      VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kKeyMode));
      continue;
    }
    VORTANELLE_RETURN_IF_ERROR(status);
    *key = scanned.code;
    return Status::Ok();
  }
}

Status TerminalConsole::ReadLine(std::string* line) {
  Status status = edits_lines() ? EditLine(line) : GatherTypedLine(line);
  if (status.ok()) {
    screen_.Write(*line);
    screen_.EndLine();
  }
  return status;
}

// On a terminal that takes sequences the line is edited here, key by key.
Status TerminalConsole::EditLine(std::string* line) {
  VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kKeyMode));
  const int width = sized_ ? SizeOf(output_fd_).columns : kScreenColumns;
  LineEditor editor(screen_.column(), width > 0 ? width : kScreenColumns);
  for (;;) {
    ScannedKey key;
    std::string bytes;
    Status status = NextKey(&key, &bytes);
    if (status.code() == kResized) {
      bool redrawn = false;
      VORTANELLE_RETURN_IF_ERROR(GuardSize(&redrawn));
      if (redrawn) editor.Redraw(screen_.column(), SizeOf(output_fd_).columns, &output_);
      VORTANELLE_RETURN_IF_ERROR(Flush());
      continue;
    }
    VORTANELLE_RETURN_IF_ERROR(status);
    LineEditor::Outcome outcome = editor.Take(key, bytes, &output_);
    if (outcome == LineEditor::Outcome::kInputEnded) return InputEnded();
    if (outcome == LineEditor::Outcome::kEntered) {
      output_ += kLineEnd;
      *line = editor.Finish();
      return Flush();
    }
    VORTANELLE_RETURN_IF_ERROR(Flush());
  }
}

// Bytes up to '\n', as they come from a pipe or a file, or from a
// terminal in its own line mode (TERM=dumb). The bytes in hand when the
// line is asked for were read while the terminal did not echo, and input
// that is no terminal is never echoed: those are echoed here, and so is
// the whole line when the screen goes elsewhere than the terminal.
Status TerminalConsole::GatherTypedLine(std::string* line) {
  VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kLineMode));
  const bool echo_all = !terminal_ || !SameFile(input_fd_, output_fd_);
  return GatherLine(echo_all, plain_ ? "\n" : kLineEnd, line);
}

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole() {
  const bool plain = !::isatty(STDOUT_FILENO) || !TermTakesSequences(std::getenv("TERM"));
  return MakeTerminalConsole(STDIN_FILENO, STDOUT_FILENO,
                             plain ? ScreenKind::kPlainLines : ScreenKind::kTerminal);
}

std::unique_ptr<Console> MakeTerminalConsole(int input_fd, int output_fd, ScreenKind kind) {
  if (kind == ScreenKind::kPlainLines) {
    return std::make_unique<PlainConsole>(
        std::make_unique<TerminalConsole>(input_fd, output_fd, true));
  }
  return std::make_unique<TerminalConsole>(input_fd, output_fd, false);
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
