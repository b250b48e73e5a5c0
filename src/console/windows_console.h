// What the Windows console tells, in the terms the dialogue uses on every
// platform: its key events as keys with the bytes a POSIX terminal sends
// for them, and its window's size. Only for the Windows build
// (windows_console_windows.cc).
#ifndef VORTANELLE_CONSOLE_WINDOWS_CONSOLE_H_
#define VORTANELLE_CONSOLE_WINDOWS_CONSOLE_H_

#include <windows.h>

#include <deque>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/screen_rules.h"

namespace vortanelle {

// One key as the dialogue takes it: its code and the bytes it stands for.
struct TypedKey {
  ScannedKey key;
  std::string bytes;
};

// UTF-16 from the console, made UTF-8 for the rest of the run; a pair of
// surrogates may come in two events or two reads.
class WideInput {
 public:
  void Append(std::wstring_view text, std::string* bytes);

 private:
  wchar_t held_ = 0;
};

// Turns key events into keys:
// - a key with a character gives that character as UTF-8, a key per byte;
//   Enter gives '\n', as a POSIX terminal does;
// - Left, Right, Home, End and Delete give the sequences of an xterm, one
//   key each, so that the line editor takes them as on POSIX;
// - any other key without a character gives the single code 0;
// - a key held down gives a key per repeat; keys that only change others
//   (Shift, Ctrl, Alt...) and releases give nothing, except the release
//   of Alt that ends a character typed as Alt and digits on the keypad.
class KeyEventReader {
 public:
  void Take(const KEY_EVENT_RECORD& event, std::deque<TypedKey>* keys);

 private:
  void TakeCharacter(wchar_t character, std::deque<TypedKey>* keys);

  WideInput wide_input_;
};

// The size of the console's window (not of its buffer, which may be much
// taller or wider).
TerminalSize WindowSizeOf(const CONSOLE_SCREEN_BUFFER_INFO& info);

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_WINDOWS_CONSOLE_H_
