// The line input of a terminal: a small editor on the terminal's own
// row, fed one decoded key at a time.
//
// Left, Right, Home and End move the cursor; Backspace and Delete remove
// the character before or under it; Ctrl-U removes everything before it.
// Printable characters (UTF-8 ones whole) are inserted at the cursor, up
// to 255 bytes; every other key, an escape sequence above all, is dropped
// without a trace. Enter ends the line, whose blanks at either end are
// then removed; Ctrl-D on an empty line ends the input.
//
// The editor is pure: it gives the bytes that show each change on an
// ANSI terminal `width` columns wide, where the line began at `column`.
// It writes only at and after the line's start, so text before it on the
// screen stays, and it keeps track of its rows with relative moves, so a
// line that wraps or scrolls the screen is drawn right.
#ifndef VORTANELLE_CONSOLE_LINE_EDITOR_H_
#define VORTANELLE_CONSOLE_LINE_EDITOR_H_

#include <algorithm>
#include <string>
#include <string_view>

#include "console/key_decoder.h"

namespace vortanelle {

// The text without its blanks at either end: how a line typed at a
// terminal is taken.
std::string TrimBlanks(std::string_view text);

class LineEditor {
 public:
  enum class Outcome { kEditing, kEntered, kInputEnded };

  // `column` (from 1) is where the line begins on a screen `width` wide.
  LineEditor(int column, int width);

  // Takes one key: `key` as ScanKey decoded it from `bytes`, the bytes it
  // took. Appends to `echo` what the terminal must be sent.
  Outcome Take(const ScannedKey& key, std::string_view bytes, std::string* echo);

  // Draws the line again from where it begins, now at `column` of a
  // screen `width` wide, as after the screen was drawn anew.
  void Redraw(int column, int width, std::string* echo);

  // The line without its blanks at either end.
  std::string Finish() const;

  const std::string& text() const { return text_; }
  size_t cursor() const { return cursor_; }

 private:
  void Insert(char c, std::string* echo);
  void Erase(size_t from, size_t to, std::string* echo);
  void MoveCursor(size_t to, std::string* echo);
  // Redraws from byte `from` to the end, then puts the cursor back; a
  // line that got `shorter` has its old end erased.
  void RedrawFrom(size_t from, bool shorter, std::string* echo);
  // Moves the terminal's cursor from where the editor left it to the
  // screen place of byte `at`.
  void Place(size_t at, std::string* echo);
  // Columns from the line's start to byte `at`: one per character.
  size_t ColumnsTo(size_t at) const;
  size_t PreviousCharacter(size_t at) const;
  size_t NextCharacter(size_t at) const;

  int start_;  // columns before the line on its first row
  int width_;
  std::string text_;
  size_t cursor_ = 0;         // byte of the text at the cursor
  size_t screen_offset_ = 0;  // columns from the start where the terminal's cursor is
  std::string pending_;       // the first bytes of a UTF-8 character
};

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_LINE_EDITOR_H_
