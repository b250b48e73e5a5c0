/*
 * Drives a LineEditor with typed bytes and checks the line, the cursor and the echo. Type cuts the
 * bytes into keys with ScanKey, hands each to Take and collects the end state in an Edited. The
 * echo test replays the collected bytes on an AnsiScreen to see what a user would see. The redraw
 * test calls Take itself, since it needs the editor to live on after the typing.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ansi_screen.h"

namespace vortanelle {
namespace {

struct Edited {
  LineEditor::Outcome outcome = LineEditor::Outcome::kEditing;
  std::string line;  // as Finish gives it
  std::string text;  // as it stood, blanks included
  // A byte offset from 0. The echo test adds it to a screen position, which holds because its
  // cases are ASCII, one cell per byte.
  size_t cursor = 0;
  std::string echo;
};

// Feeds the typed bytes key by key, as the terminal console does: each
// key decoded as if the input paused after the bytes, so a sequence cut
// short counts as one key.
Edited Type(std::string_view typed, int column = 48, int width = 80) {
  LineEditor editor(column, width);
  Edited edited;
  // Stops at the first key that ends the line; bytes typed after it are ignored. Each key must
  // take at least one byte, or the loop would not end.
  while (!typed.empty() && edited.outcome == LineEditor::Outcome::kEditing) {
    ScannedKey key = ScanKey(typed, /*input_paused=*/true);
    edited.outcome = editor.Take(key, typed.substr(0, key.length), &edited.echo);
    typed.remove_prefix(key.length);
  }
  edited.line = editor.Finish();
  edited.text = editor.text();
  edited.cursor = editor.cursor();
  return edited;
}

struct KeysCase {
  const char* name;
  std::string typed;
  std::string line;
};

// One literal is split after \x06 because a hex escape takes in every hex digit that follows, and
// f is one. In the Delete case "paxf" and two Lefts put the cursor at offset 2, on the x.
const KeysCase kKeyCases[] = {
    {"plain typing", "/home/me/paf\r", "/home/me/paf"},
    {"Enter as LF", "/home/me/paf\n", "/home/me/paf"},
    {"Left and insert", "/home/me/pf\x1b[Da\r", "/home/me/paf"},
    {"Left in application mode", "/home/me/pf\x1bODa\r", "/home/me/paf"},
    {"Left past the start stays at the start", "af\x1b[D\x1b[D\x1b[Dp\r", "paf"},
    {"Right past the end stays at the end", "pa\x1b[C\x1b[Cf\r", "paf"},
    {"Home then insert", "home/me\x1b[H/\r", "/home/me"},
    {"Home as VT220 and rxvt", "b\x1b[1~a\x1b[7~_\r", "_ab"},
    {"End after Home", "ab\x1b[Hx\x1b[Fy\r", "xaby"},
    {"End as VT220", "ab\x1b[Hx\x1b[4~y\r", "xaby"},
    {"Backspace (DEL)", "/home/mee\x7f/paf\r", "/home/me/paf"},
    {"Backspace (Ctrl-H)", "/home/mee\x08/paf\r", "/home/me/paf"},
    {"Backspace at the start does nothing", "\x7f\x7fpaf\r", "paf"},
    {"Delete under the cursor", "paxf\x1b[D\x1b[D\x1b[3~\r", "paf"},
    {"Delete at the end does nothing", "paf\x1b[3~\r", "paf"},
    {"Ctrl-U removes what is before the cursor", "wrong\x15/paf\r", "/paf"},
    {"Ctrl-U keeps what is after the cursor", "xx/paf\x1b[H\x1b[C\x1b[C\x15\r", "/paf"},
    {"Up and Down enter nothing", "/pa\x1b[A\x1b[Bf\r", "/paf"},
    {"function keys enter nothing", "/p\x1b[15~a\x1bOPf\r", "/paf"},
    {"modified arrows enter nothing", "/p\x1b[1;5Da\x1b[1;2Cf\r", "/paf"},
    {"a lone Escape enters nothing", "/pa\x1b", "/pa"},
    {"Tab and other control keys enter nothing",
     "/p\ta\x01\x02\x06"
     "f\r",
     "/paf"},
    {"blanks at both ends are removed", "   /home/my paf  \r", "/home/my paf"},
    {"blanks only give an empty line", "    \r", ""},
    {"UTF-8 is taken whole", "/home/Jos\xc3\xa9\r", "/home/Jos\xc3\xa9"},
    {"Backspace removes a whole UTF-8 character", "/x\xc3\xa9\x7f\r", "/x"},
    {"Left steps over a whole UTF-8 character", "/\xc3\xa9\x1b[Dx\r", "/x\xc3\xa9"},
    {"a broken UTF-8 character is dropped", "/a\xa9\xc3z\r", "/az"},
};

TEST(LineEditorTest, KeySequencesGiveTheLine) {
  for (const KeysCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    Edited edited = Type(c.typed);
    EXPECT_EQ(edited.line, c.line);
  }
}

// The b typed after Home tells a full line that refuses input from one that pushes its last byte
// out: the second would begin with b. With 254 bytes in, a two-byte character would reach 256, so
// neither byte is taken.
TEST(LineEditorTest, KeepsAtMost255Bytes) {
  Edited edited = Type(std::string(300, 'a') + "\x1b[Hb\r");
  EXPECT_EQ(edited.text, std::string(255, 'a'));
  Edited shorter = Type(std::string(254, 'a') + "\xc3\xa9\r");  // no room for both bytes
  EXPECT_EQ(shorter.text, std::string(254, 'a'));
}

TEST(LineEditorTest, EndsOnEnterOrOnCtrlDInAnEmptyLine) {
  EXPECT_EQ(Type("ab\r").outcome, LineEditor::Outcome::kEntered);
  EXPECT_EQ(Type("\x04").outcome, LineEditor::Outcome::kInputEnded);
  // Ctrl-D with text in the line is passed over, so Type goes on to the c and the Enter.
  Edited ctrl_d_in_text = Type(
      "ab\x04"
      "c\r");
  EXPECT_EQ(ctrl_d_in_text.outcome, LineEditor::Outcome::kEntered);
  EXPECT_EQ(ctrl_d_in_text.line, "abc");
}

// The echo replayed on a screen shows the line and leaves the cursor on
// its place, also for a line that wraps onto the next rows.
TEST(LineEditorTest, EchoShowsTheLineWhereItIs) {
  struct EchoCase {
    const char* name;
    std::string typed;
    int column;
  };
  // 75 bytes: from column 48, 33 fill the first row and 42 go on the next.
  const std::string long_path = "/" + std::string(70, 'd') + "/paf";
  const EchoCase cases[] = {
      {"typed", "/home/me/paf", 48},
      {"edited in the middle", "/home/me/pf\x1b[Da\x1b[D\x1b[D\x7f\x1b[3~ee", 48},
      {"shortened", "/home/me/paffff\x7f\x7f\x7f", 48},
      {"cut with Ctrl-U", "xxxxxxxxxxxx\x1b[D\x1b[D\x15", 48},
      {"wrapping over two rows", long_path, 48},
      {"wrapping, edited at the start",
       long_path + "\x1b[H\x1b[3~"
                   "x",
       48},
      {"filling the first row exactly", std::string(33, 'e') + "\x1b[Dz", 48},
  };
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnsiScreen screen;
    // The 47 dots leave the cursor at column 48, where the echo has to begin; an echo that strays
    // to the left overwrites them.
    screen.Feed("\x1b[5;1H" + std::string(c.column - 1, '.'));
    Edited edited = Type(c.typed, c.column);
    screen.Feed(edited.echo);
    std::string shown;
    for (int row = 5; row <= 9; ++row) shown += screen.screen().Row(row);
    const size_t start = c.column - 1;
    EXPECT_EQ(shown.substr(0, start), std::string(start, '.'));
    EXPECT_EQ(shown.substr(start, edited.text.size()), edited.text);
    EXPECT_EQ(shown.find_first_not_of(' ', start + edited.text.size()), std::string::npos)
        << "left over: " << shown;
    // With 33 e's, Left and z the cursor is at offset 33, so this gives 47 + 33 = 80: row 6,
    // column 1, not a column 81.
    const size_t at = start + edited.cursor;
    EXPECT_EQ(screen.screen().cursor_row(), 5 + static_cast<int>(at / 80));
    EXPECT_EQ(screen.screen().cursor_column(), 1 + static_cast<int>(at % 80));
  }
}

TEST(LineEditorTest, RedrawShowsTheLineAtItsNewPlace) {
  LineEditor editor(48, 80);
  std::string echo;
  for (char c : std::string("/paf"))
    editor.Take({static_cast<unsigned char>(c), 1}, {&c, 1}, &echo);
  editor.Take({0, 3}, "\x1b[D", &echo);
  AnsiScreen screen;
  screen.Feed("\x1b[7;11H");
  // Drops the echo of the typing, so that the screen shows what Redraw alone writes. After Left
  // the cursor is at offset 3, hence column 11 + 3 = 14.
  echo.clear();
  editor.Redraw(11, 80, &echo);
  screen.Feed(echo);
  EXPECT_EQ(screen.screen().Text(11, 7, 4), "/paf");
  EXPECT_EQ(screen.screen().cursor_column(), 14);
  EXPECT_EQ(screen.screen().cursor_row(), 7);
}

}  // namespace
}  // namespace vortanelle
