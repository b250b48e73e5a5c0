/*
 * Turns console key events into the keys and bytes of a POSIX terminal. Take drops the events that
 * type nothing, then gives each repeat either the fixed bytes of a key without a character or,
 * through TakeCharacter and WideInput, the UTF-8 bytes of its character. Half a surrogate pair
 * stays in WideInput between events, so one reader must see a whole run of events in order.
 */
#include "console/windows_console.h"

#include <algorithm>
#include <iterator>

#include "base/windows_support.h"

namespace vortanelle {
namespace {

// Keys that only change others; they give no key of their own.
constexpr WORD kModifierKeys[] = {
    VK_SHIFT,  VK_CONTROL,  VK_MENU,     VK_CAPITAL, VK_NUMLOCK, VK_SCROLL, VK_LSHIFT,
    VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU,   VK_RMENU,   VK_LWIN,   VK_RWIN,
};

// The editing keys, as an xterm sends them (see EditKeyOf).
constexpr struct {
  WORD virtual_key;
  std::string_view sequence;
} kEditKeys[] = {
    {VK_LEFT, "\x1b[D"}, {VK_RIGHT, "\x1b[C"},   {VK_HOME, "\x1b[H"},
    {VK_END, "\x1b[F"},  {VK_DELETE, "\x1b[3~"},
};

bool IsModifierKey(WORD key) {
  return std::find(std::begin(kModifierKeys), std::end(kModifierKeys), key) !=
         std::end(kModifierKeys);
}

// A key without a character: its sequence, or the single code 0.
TypedKey KeyWithoutCharacter(WORD virtual_key) {
  for (const auto& edit : kEditKeys) {
    if (edit.virtual_key == virtual_key) {
      return {{kNoCharacterKey, edit.sequence.size()}, std::string(edit.sequence)};
    }
  }
  // The string holds one zero byte, so that its size agrees with the length of 1.
  return {{kNoCharacterKey, 1}, std::string(1, '\0')};
}

}  // namespace

void WideInput::Append(std::wstring_view text, std::string* bytes) {
  std::wstring units;
  if (held_ != 0) units += held_;
  units += text;
  held_ = 0;
  // A high surrogate at the end cannot be converted alone. It waits for the next call: 0xD83D
  // gives no bytes, and 0xDE00 after it gives the four of U+1F600.
  if (!units.empty() && IS_HIGH_SURROGATE(units.back())) {
    held_ = units.back();
    units.pop_back();
  }
  *bytes += Utf8FromWide(units);
}

void KeyEventReader::Take(const KEY_EVENT_RECORD& event, std::deque<TypedKey>* keys) {
  const wchar_t character = event.uChar.UnicodeChar;
  // Releasing Alt carries the character composed on the keypad; this must be known before releases
  // and modifier keys are dropped.
  const bool alt_code = !event.bKeyDown && event.wVirtualKeyCode == VK_MENU && character != 0;
  if (!event.bKeyDown && !alt_code) return;
  if (character == 0 && IsModifierKey(event.wVirtualKeyCode)) return;
  // A repeat count of 0 still gives one key.
  const WORD repeats = alt_code ? 1 : std::max<WORD>(event.wRepeatCount, 1);
  for (WORD i = 0; i < repeats; ++i) {
    if (character == 0) {
      keys->push_back(KeyWithoutCharacter(event.wVirtualKeyCode));
    } else {
      TakeCharacter(character == L'\r' ? L'\n' : character, keys);
    }
  }
}

void KeyEventReader::TakeCharacter(wchar_t character, std::deque<TypedKey>* keys) {
  std::string bytes;
  wide_input_.Append(std::wstring_view(&character, 1), &bytes);
  for (char byte : bytes) {
    // Without the cast, bytes from 0x80 up could become negative codes where char is signed.
    keys->push_back({{static_cast<unsigned char>(byte), 1}, std::string(1, byte)});
  }
}

TerminalSize WindowSizeOf(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  // The window's edges are inclusive, hence the 1: columns 10 to 69 are 60.
  return {info.srWindow.Right - info.srWindow.Left + 1,
          info.srWindow.Bottom - info.srWindow.Top + 1};
}

}  // namespace vortanelle
