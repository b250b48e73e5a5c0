// The Windows console's key events as the dialogue takes them, and the
// path that the line editor makes of them, as it does at the prompt.
#include "console/windows_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"

namespace vortanelle {
namespace {

// The record is zeroed first, so the fields not set here, such as the scan code and the control
// key state, are 0 in every event.
KEY_EVENT_RECORD KeyEvent(WORD virtual_key, wchar_t character, BOOL down = TRUE, WORD repeats = 1) {
  KEY_EVENT_RECORD event = {};
  event.bKeyDown = down;
  event.wRepeatCount = repeats;
  event.wVirtualKeyCode = virtual_key;
  event.uChar.UnicodeChar = character;
  return event;
}

// VkKeyScanW gives the virtual key in its low byte and the shift state in the high one, which the
// mask removes. The keyboard layout does not affect the results: for a key pressed with a
// character, the reader goes by the character alone.
KEY_EVENT_RECORD Press(wchar_t character) {
  return KeyEvent(static_cast<WORD>(VkKeyScanW(character) & 0xFF), character);
}
// Character 0 sends the event down the reader's other path, where the virtual key decides what
// comes out.
KEY_EVENT_RECORD PressKey(WORD virtual_key) { return KeyEvent(virtual_key, 0); }

// Each key as "code:bytes", the bytes in hex.
std::string Describe(const std::deque<TypedKey>& keys) {
  std::string text;
  for (const TypedKey& typed : keys) {
    text += std::to_string(typed.key.code) + ":";
    // Taken as unsigned, so that the shift by 4 gives an index from 0 to 15 for bytes above 0x7f
    // too.
    for (unsigned char byte : typed.bytes) {
      constexpr char kHex[] = "0123456789abcdef";
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
    // The length in the key must match the bytes that come with it; a mismatch adds text that no
    // expected string contains.
    if (typed.key.length != typed.bytes.size()) text += "(length differs)";
    text += " ";
  }
  return text;
}

TEST(KeyEventReaderTest, GivesTheKeysAPosixTerminalWouldSend) {
  struct Case {
    const char* name;
    std::vector<KEY_EVENT_RECORD> events;
    std::string keys;
  };
  // The codes are decimal and the bytes hex, so U+00E9, which is c3 a9 in UTF-8, appears as the
  // two keys 195 and 169. An escape sequence stays one key with code 0 and several bytes. In the
  // last case the keypad digit itself gives a code 0, and the character follows from the release
  // of Alt.
  const Case cases[] = {
      {"a character", {Press(L'a')}, "97:61 "},
      {"Enter is a line end", {KeyEvent(VK_RETURN, L'\r')}, "10:0a "},
      {"Left", {PressKey(VK_LEFT)}, "0:1b5b44 "},
      {"Right", {PressKey(VK_RIGHT)}, "0:1b5b43 "},
      {"Home", {PressKey(VK_HOME)}, "0:1b5b48 "},
      {"End", {PressKey(VK_END)}, "0:1b5b46 "},
      {"Delete", {PressKey(VK_DELETE)}, "0:1b5b337e "},
      {"Backspace", {KeyEvent(VK_BACK, L'\b')}, "8:08 "},
      {"Ctrl-U", {KeyEvent('U', 0x15)}, "21:15 "},
      {"Escape", {KeyEvent(VK_ESCAPE, 0x1b)}, "27:1b "},
      {"other keys give code 0",
       {PressKey(VK_F5), PressKey(VK_UP), PressKey(VK_INSERT)},
       "0:00 0:00 0:00 "},
      {"a released key gives nothing", {KeyEvent('A', L'a', FALSE)}, ""},
      {"Shift, Ctrl and Alt alone give nothing",
       {PressKey(VK_SHIFT), PressKey(VK_CONTROL), PressKey(VK_MENU), PressKey(VK_LWIN)},
       ""},
      {"a key held down", {KeyEvent('X', L'x', TRUE, 3)}, "120:78 120:78 120:78 "},
      {"Left held down", {KeyEvent(VK_LEFT, 0, TRUE, 2)}, "0:1b5b44 0:1b5b44 "},
      {"a character beyond ASCII, a key per byte", {KeyEvent(0, L'\u00e9')}, "195:c3 169:a9 "},
      {"a pair of surrogates in two events",
       {KeyEvent(0, 0xD83D), KeyEvent(0, 0xDE00)},
       "240:f0 159:9f 152:98 128:80 "},
      {"Alt and digits on the keypad, given as Alt is let go",
       {KeyEvent(VK_NUMPAD1, 0), KeyEvent(VK_MENU, L'\u00fc', FALSE)},
       "0:00 195:c3 188:bc "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reader for each case, as a surrogate held over from one would change the next.
    KeyEventReader reader;
    std::deque<TypedKey> keys;
    for (const KEY_EVENT_RECORD& event : c.events) reader.Take(event, &keys);
    EXPECT_EQ(Describe(keys), c.keys);
  }
}

// As at the path prompt: the keys of the events, one by one into the
// line editor.
std::string LineFromEvents(const std::vector<KEY_EVENT_RECORD>& events) {
  KeyEventReader reader;
  std::deque<TypedKey> keys;
  for (const KEY_EVENT_RECORD& event : events) reader.Take(event, &keys);
  LineEditor editor(1, kScreenColumns);
  std::string echo;
  for (const TypedKey& typed : keys) {
    // The first outcome other than kEditing ends the line, and any keys after it are left unread.
    if (editor.Take(typed.key, typed.bytes, &echo) != LineEditor::Outcome::kEditing) {
      return editor.Finish();
    }
  }
  // Reached when the keys run out before the editor ends the line; the text differs from every
  // expected path, so such a case fails.
  return "(no Enter)";
}

std::vector<KEY_EVENT_RECORD> Typing(std::wstring_view text) {
  std::vector<KEY_EVENT_RECORD> events;
  // One event per UTF-16 unit, each a press with a repeat count of 1.
  for (wchar_t character : text) events.push_back(Press(character));
  return events;
}

// Lets the cases below be written as sums of key presses. The left side is taken by value, so the
// shared constants such as kLeft are not changed when a sum begins with one or uses it twice.
std::vector<KEY_EVENT_RECORD> operator+(std::vector<KEY_EVENT_RECORD> first,
                                        const std::vector<KEY_EVENT_RECORD>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(KeyEventReaderTest, KeysEditThePathAsOnPosix) {
  const std::vector<KEY_EVENT_RECORD> kEnter = {KeyEvent(VK_RETURN, L'\r')};
  const std::vector<KEY_EVENT_RECORD> kLeft = {PressKey(VK_LEFT)};
  const std::vector<KEY_EVENT_RECORD> kBackspace = {KeyEvent(VK_BACK, L'\b')};
  struct Case {
    const char* name;
    std::vector<KEY_EVENT_RECORD> events;
    std::string path;
  };
  const Case cases[] = {
      {"typed straight", Typing(L"C:\\PAF") + kEnter, "C:\\PAF"},
      {"blanks at both ends go", Typing(L"  C:\\My PAF  ") + kEnter, "C:\\My PAF"},
      {"Left and Backspace", Typing(L"C:\\PXAF") + kLeft + kLeft + kBackspace + kEnter, "C:\\PAF"},
      {"Home and End",
       Typing(L"PAF") + std::vector{PressKey(VK_HOME)} + Typing(L"D:\\") +
           std::vector{PressKey(VK_END)} + Typing(L"\\") + kEnter,
       "D:\\PAF\\"},
      {"Left and Delete", Typing(L"C:\\PAFx") + kLeft + std::vector{PressKey(VK_DELETE)} + kEnter,
       "C:\\PAF"},
      {"Ctrl-U, then typed again",
       Typing(L"C:\\wrong") + std::vector{KeyEvent('U', 0x15)} + Typing(L"D:\\db") + kEnter,
       "D:\\db"},
      {"Tab, F5 and Up enter nothing",
       Typing(L"C:") + std::vector{KeyEvent(VK_TAB, L'\t'), PressKey(VK_F5), PressKey(VK_UP)} +
           Typing(L"\\db") + kEnter,
       "C:\\db"},
      {"characters beyond ASCII go in whole", Typing(L"C:\\Z\u00fcrich") + kEnter,
       "C:\\Z\xc3\xbc"
       "rich"},
      {"at most 255 characters", Typing(std::wstring(300, L'a')) + kEnter,
       std::string(kMaxLineLength, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LineFromEvents(c.events), c.path);
  }
}

// The buffer of a console is often far taller than its window, and may be
// wider: the screens need the window.
TEST(WindowSizeOfTest, IsTheWindowNotTheBuffer) {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  // The buffer's size stays the same for both checks, so a result taken from it would fail them.
  info.dwSize = {120, 9001};
  // Left, top, right and bottom, all inclusive and not starting at 0, as in a scrolled window: 69
  // - 10 + 1 is 60 columns and 8989 - 8970 + 1 is 20 rows.
  info.srWindow = {10, 8970, 69, 8989};
  EXPECT_EQ(WindowSizeOf(info), (TerminalSize{60, 20}));
  info.srWindow = {0, 0, 79, 24};
  EXPECT_EQ(WindowSizeOf(info), (TerminalSize{80, 25}));
}

}  // namespace
}  // namespace vortanelle
