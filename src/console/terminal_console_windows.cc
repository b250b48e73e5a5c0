// The terminal console of Windows: the console's virtual-terminal
// processing for the same ANSI sequences as on POSIX, console input modes
// for the two kinds of input, key events for single keys.
//
// Keys are read from the console's key events (see windows_console.h), so
// no escape sequence has to be taken apart, and the path is edited by the
// same line editor as on POSIX. The console's own line mode is used only
// when the output is no console (plain lines). The size of the window is
// looked at in every slice of a wait for a key, and a change of the
// buffer's size is an event of its own.
//
// Input that is no console is read as bytes exactly as on POSIX.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <string>

#include "base/windows_support.h"
#include "console/buffered_terminal.h"
#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/piped_input.h"
#include "console/plain_console.h"
#include "console/screen_sequences.h"
#include "console/stop_signals.h"
#include "console/terminal_console.h"
#include "console/windows_console.h"

namespace vortanelle {
namespace {

// Waits are cut into slices this long, so that a stop request that came
// just before a wait began is still seen.
constexpr DWORD kStopCheckMillis = 100;
// A pipe cannot be waited on; it is looked at this often while empty.
constexpr DWORD kPipePollMillis = 10;
// How long a read that a stop request may have ended waits for its note.
constexpr int64_t kStopNoticeMillis = 500;
constexpr DWORD kReadBlock = 4096;
constexpr DWORD kKeyEventBlock = 64;

// Input flags that would bring other events or sequences instead of keys.
constexpr DWORD kForeignInput =
    ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
// Ctrl-C stays a stop request in both modes.
constexpr DWORD kKeyInput = ENABLE_PROCESSED_INPUT;
constexpr DWORD kLineInput = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
constexpr DWORD kScreenOutput = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;

// What RestoreTerminal needs, outside the console object so that the stop
// handler's thread can reach it. Filled in before restore_needed is set.
struct SavedConsole {
  HANDLE input = INVALID_HANDLE_VALUE;  // invalid when input is no console
  DWORD input_mode = 0;
  HANDLE output = INVALID_HANDLE_VALUE;
  bool output_is_console = false;
  DWORD output_mode = 0;
  UINT output_code_page = 0;
};
SavedConsole saved;
std::atomic<int> input_mode{kOriginalMode};
std::atomic<int> restore_needed{0};

// Gives 0 or the error number of the failure.
int WriteAll(HANDLE handle, const char* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1 << 30));
    if (!WriteFile(handle, data, want, &written, nullptr)) {
      return ErrnoOfWindowsError(GetLastError());
    }
    if (written == 0) return kShortWrite;
    data += written;
    size -= written;
  }
  return 0;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

Status LastTerminalError() { return TerminalError(ErrnoOfWindowsError(GetLastError())); }

// A read that failed or ended with nothing. A stop request ends a read
// that blocks (see stop_signals_windows.cc), but its handler, on a thread
// of its own, may note it a moment after the read ended: it is awaited
// before the read is taken for a failure, or, when it was cut off
// (ERROR_OPERATION_ABORTED), made again.
Status EndedRead(DWORD error) {
  const int64_t deadline = SteadyMillis() + kStopNoticeMillis;
  while (PendingStopSignal() == 0 && SteadyMillis() < deadline) {
    Sleep(kPipePollMillis);
  }
  VORTANELLE_RETURN_IF_ERROR(StopStatus());
  if (error == ERROR_OPERATION_ABORTED) return Status::Ok();
  return TerminalError(ErrnoOfWindowsError(error));
}

LONG WINAPI RestoreOnCrash(EXCEPTION_POINTERS*) {
  RestoreTerminal();
  return EXCEPTION_CONTINUE_SEARCH;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

bool GetBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
  return GetConsoleScreenBufferInfo(output, info) != 0;
}

// What the handles allow: the size is asked for only where a person can
// answer at the keyboard.
TerminalTraits TraitsOf(HANDLE input, HANDLE output, bool plain) {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  TerminalTraits traits;
  traits.plain = plain;
  traits.edits_lines = !plain && IsConsole(input);
  traits.sized = traits.edits_lines && IsConsole(output) && GetBufferInfo(output, &info) &&
                 WindowSizeOf(info).columns > 0;
  traits.line_end = kLineEnd;
  return traits;
}

class TerminalConsole : public BufferedTerminal {
 public:
  TerminalConsole(HANDLE input, HANDLE output, const TerminalTraits& traits);
  ~TerminalConsole() override;

  Status ReportError(std::string_view text) override;

 private:
  int WriteOut(std::string_view bytes) override;
  Status ReadMore() override;
  Status EnterMode(InputMode mode) override;
  Status NextKey(ScannedKey* key, std::string* bytes) override;
  TerminalSize TakeSize() override;
  bool SizeChanged() override;
  int WrapColumns() override;
  Status ReadTypedLine(std::string* line) override;
  void SetUpOutput();
  TerminalSize WindowSize();
  Status WaitForInput();
  Status ReadKeyEvents();
  Status ReadConsoleLine();
  Status ReadBytes();

  HANDLE input_handle_;
  HANDLE output_handle_;
  bool console_input_;
  DWORD key_mode_ = 0;
  DWORD line_mode_ = 0;
  WideInput wide_input_;
  KeyEventReader key_reader_;
  std::deque<TypedKey> keys_;  // read from key events, not yet taken
  TerminalSize taken_size_;
};

TerminalConsole::TerminalConsole(HANDLE input, HANDLE output, const TerminalTraits& traits)
    : BufferedTerminal(traits), input_handle_(input), output_handle_(output) {
  DWORD original = 0;
  console_input_ = GetConsoleMode(input_handle_, &original) != 0;
  saved.input = console_input_ ? input_handle_ : INVALID_HANDLE_VALUE;
  saved.input_mode = original;
  input_mode = kOriginalMode;
  if (console_input_) {
    // A change of the buffer's size comes as an event between the keys.
    const DWORD window_input = traits.sized ? ENABLE_WINDOW_INPUT : 0;
    key_mode_ = (original & ~(kForeignInput | kLineInput)) | kKeyInput | window_input;
    line_mode_ = (original & ~kForeignInput) | kLineInput;
  }
  SetUpOutput();
  // Also for a path that calls exit() with the console still alive, and
  // for a crash.
  static const bool at_exit_registered = std::atexit(RestoreTerminal) == 0;
  static_cast<void>(at_exit_registered);
  SetUnhandledExceptionFilter(RestoreOnCrash);
}

TerminalConsole::~TerminalConsole() {
  static_cast<void>(Flush());
  RestoreTerminal();
}

// A console shows the sequences only with virtual-terminal processing,
// and UTF-8 text only in that code page. Output that is no console gets
// the same bytes.
void TerminalConsole::SetUpOutput() {
  saved.output = output_handle_;
  saved.output_is_console = GetConsoleMode(output_handle_, &saved.output_mode) != 0;
  if (!saved.output_is_console) return;
  saved.output_code_page = GetConsoleOutputCP();
  restore_needed = 1;
  SetConsoleMode(output_handle_, saved.output_mode | kScreenOutput);
  SetConsoleOutputCP(CP_UTF8);
}

// The same file, pipe or console, told by the file's identity.
bool SameTarget(HANDLE a, HANDLE b) {
  if (a == b || (IsConsole(a) && IsConsole(b))) return true;
  BY_HANDLE_FILE_INFORMATION first = {}, second = {};
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

Status TerminalConsole::ReportError(std::string_view text) {
  HANDLE error_handle = GetStdHandle(STD_ERROR_HANDLE);
  if (error_handle == INVALID_HANDLE_VALUE || error_handle == nullptr ||
      SameTarget(error_handle, output_handle_)) {
    return Status::Ok();
  }
  std::string line = "vortanelle: " + std::string(text) + "\r\n";
  int error = WriteAll(error_handle, line.data(), line.size());
  return error == 0 ? Status::Ok() : Status::Error(error, "standard error");
}

int TerminalConsole::WriteOut(std::string_view bytes) {
  restore_needed = 1;
  return WriteAll(output_handle_, bytes.data(), bytes.size());
}

// A change of mode leaves the keys typed ahead queued.
Status TerminalConsole::EnterMode(InputMode mode) {
  InputMode before = static_cast<InputMode>(input_mode.load());
  if (!console_input_ || before == mode) return Status::Ok();
  // Marked first, so that the stop handler restores even a half-made change.
  input_mode = mode;
  restore_needed = 1;
  if (!SetConsoleMode(input_handle_, mode == kKeyMode ? key_mode_ : line_mode_)) {
    input_mode = before;
    return LastTerminalError();
  }
  return Status::Ok();
}

TerminalSize TerminalConsole::WindowSize() {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  return GetBufferInfo(output_handle_, &info) ? WindowSizeOf(info) : TerminalSize{};
}

// The buffer, not the window, is what a line wraps in.
int TerminalConsole::WrapColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  return GetBufferInfo(output_handle_, &info) ? info.dwSize.X : 0;
}

TerminalSize TerminalConsole::TakeSize() {
  taken_size_ = WindowSize();
  return taken_size_;
}

// A window made larger or smaller with its buffer unchanged sends no
// event, so the size itself is compared.
bool TerminalConsole::SizeChanged() { return traits().sized && WindowSize() != taken_size_; }

// Waits until a read will not block for long, or a stop request came. A
// console is waited on; a pipe is looked into; a file is always ready.
Status TerminalConsole::WaitForInput() {
  const bool pipe = !console_input_ && GetFileType(input_handle_) == FILE_TYPE_PIPE;
  for (;;) {
    VORTANELLE_RETURN_IF_ERROR(StopStatus());
    if (console_input_) {
      if (SizeChanged()) return ResizedStatus();
      DWORD waited = WaitForSingleObject(input_handle_, kStopCheckMillis);
      if (waited == WAIT_OBJECT_0) return Status::Ok();
      if (waited == WAIT_FAILED) return LastTerminalError();
      continue;
    }
    DWORD available = 0;
    // When the pipe cannot be looked into (ended, or of a kind that does
    // not tell), the read itself tells.
    if (!pipe || !PeekNamedPipe(input_handle_, nullptr, 0, nullptr, &available, nullptr) ||
        available > 0) {
      return Status::Ok();
    }
    Sleep(kPipePollMillis);
  }
}

// Waits for input and adds what came to the bytes in hand: from a pipe
// or a file, or a line in the console's own line mode.
Status TerminalConsole::ReadMore() {
  size_t before = input_.size();
  while (input_.size() == before) {
    VORTANELLE_RETURN_IF_ERROR(WaitForInput());
    VORTANELLE_RETURN_IF_ERROR(console_input_ ? ReadConsoleLine() : ReadBytes());
  }
  return Status::Ok();
}

Status TerminalConsole::ReadBytes() {
  char block[kReadBlock];
  DWORD got = 0;
  if (!ReadFile(input_handle_, block, sizeof block, &got, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
      return InputEnded();
    }
    return EndedRead(error);
  }
  if (got == 0) return InputEnded();
  input_.append(block, got);
  return Status::Ok();
}

// Waits for events and takes those waiting, without blocking: the wait
// saw them. The keys among them stay queued when the size changed.
Status TerminalConsole::ReadKeyEvents() {
  VORTANELLE_RETURN_IF_ERROR(WaitForInput());
  INPUT_RECORD events[kKeyEventBlock];
  DWORD count = 0;
  if (!ReadConsoleInputW(input_handle_, events, kKeyEventBlock, &count)) {
    return EndedRead(GetLastError());
  }
  bool resized = false;
  for (DWORD i = 0; i < count; ++i) {
    if (events[i].EventType == KEY_EVENT) key_reader_.Take(events[i].Event.KeyEvent, &keys_);
    resized = resized || events[i].EventType == WINDOW_BUFFER_SIZE_EVENT;
  }
  return resized && traits().sized ? ResizedStatus() : Status::Ok();
}

// The console collects the line with its own echo and editing and gives
// it whole, CR LF included.
Status TerminalConsole::ReadConsoleLine() {
  wchar_t block[kReadBlock];
  DWORD got = 0;
  if (!ReadConsoleW(input_handle_, block, kReadBlock, &got, nullptr)) {
    return EndedRead(GetLastError());
  }
  // Windows ends the read of a line with nothing at a Ctrl-C.
  if (got == 0) return EndedRead(ERROR_OPERATION_ABORTED);
  wide_input_.Append(std::wstring_view(block, got), &input_);
  return Status::Ok();
}

// Bytes in hand come first: the rest of a line the console gave.
Status TerminalConsole::NextKey(ScannedKey* key, std::string* bytes) {
  if (console_input_ && input_.empty()) {
    while (keys_.empty()) VORTANELLE_RETURN_IF_ERROR(ReadKeyEvents());
    *key = keys_.front().key;
    *bytes = std::move(keys_.front().bytes);
    keys_.pop_front();
    return Status::Ok();
  }
  if (input_.empty()) VORTANELLE_RETURN_IF_ERROR(ReadMore());
  *key = ScanPipedKey(input_);
  bytes->assign(input_, 0, key->length);
  input_.erase(0, key->length);
  return Status::Ok();
}

// A line in the console's own line mode (when the output is no console),
// or from input that is no console. Keys typed ahead of it go in as the
// characters they are, and are echoed with it as on POSIX; input that is
// no console is never echoed, so all of it is echoed here. The console
// edits the line itself (arrows, Home, End, Backspace, Delete, Esc),
// taking no sequence into it; blanks at its ends go, as on a terminal.
Status TerminalConsole::ReadTypedLine(std::string* line) {
  VORTANELLE_RETURN_IF_ERROR(PrepareToRead(kLineMode));
  for (const TypedKey& typed : keys_) {
    if (typed.key.code != kNoCharacterKey) input_ += typed.bytes;
  }
  keys_.clear();
  Status status = GatherLine(!console_input_, line);
  if (status.ok() && console_input_) *line = TrimBlanks(*line);
  return status;
}

}  // namespace

// Output that is no console (a pipe, a file) gets plain lines.
std::unique_ptr<Console> MakeTerminalConsole() {
  return MakeTerminalConsole(
      0, 1, IsConsole(HandleOf(1)) ? ScreenKind::kTerminal : ScreenKind::kPlainLines);
}

std::unique_ptr<Console> MakeTerminalConsole(int input_fd, int output_fd, ScreenKind kind) {
  const bool plain = kind == ScreenKind::kPlainLines;
  HANDLE input = HandleOf(input_fd), output = HandleOf(output_fd);
  auto terminal = std::make_unique<TerminalConsole>(input, output, TraitsOf(input, output, plain));
  if (plain) return std::make_unique<PlainConsole>(std::move(terminal));
  return terminal;
}

// Runs on the main thread at exit and on the stop handler's thread; the
// exchange lets only one of them do it.
void RestoreTerminal() {
  if (restore_needed.exchange(0) == 0) return;
  DWORD saved_error = GetLastError();
  if (saved.input != INVALID_HANDLE_VALUE) {
    SetConsoleMode(saved.input, saved.input_mode);
  }
  input_mode = kOriginalMode;
  // The sequences still need the processing that is about to be undone;
  // output that is no console gets none.
  if (saved.output_is_console) {
    WriteAll(saved.output, kResetScreen, sizeof kResetScreen - 1);
    SetConsoleMode(saved.output, saved.output_mode);
    SetConsoleOutputCP(saved.output_code_page);
  }
  SetLastError(saved_error);
}

}  // namespace vortanelle
