// The Console on the real terminal: a POSIX terminal or the Windows
// console.
//
// Output is kept in memory and written at once before every wait for
// input and on Flush, with ANSI sequences for clearing the screen and
// placing the cursor. Keys are read one at a time without echo; a line is
// edited key by key by our own line editor, or, where the screens go out
// as plain lines, read in the terminal's own line mode. Keys typed ahead
// of a prompt are kept. Function and cursor keys give the single code 0
// and an Escape key alone gives 27. A terminal smaller than 80x24 is
// asked to grow (see buffered_terminal.h).
//
// When the input is not a terminal (a pipe or a file), the terminal is
// left alone: a key is one byte, a line is the bytes up to '\n' (without
// a '\r' before it) and is echoed to the output, so that a dialogue can
// be scripted. The output is the same in both cases.
//
// A stop signal N (see stop_signals.h) ends a wait for input with the
// code 128 + N. Input or output failures give the errno with the file
// "terminal"; the end of input gives kInputEnded.
#ifndef VORTANELLE_CONSOLE_TERMINAL_CONSOLE_H_
#define VORTANELLE_CONSOLE_TERMINAL_CONSOLE_H_

#include <memory>

#include "console/console.h"

namespace vortanelle {

// How the screens reach the output.
enum class ScreenKind {
  kTerminal,    // placed with sequences on a terminal of 80x24 or more
  kPlainLines,  // written as plain lines (see plain_console.h)
};

// On standard input and output: plain lines when standard output is no
// terminal or TERM is dumb or unset. One terminal console exists at a
// time; destroying it writes what is left and restores the terminal.
std::unique_ptr<Console> MakeTerminalConsole();
std::unique_ptr<Console> MakeTerminalConsole(int input_fd, int output_fd,
                                             ScreenKind kind = ScreenKind::kTerminal);

// Puts the terminal back as it was when the console was made and resets
// the colours and shows the cursor. Does nothing when nothing was changed
// since the last call, so it is safe to call twice. Async-signal-safe:
// it is what a fatal signal handler calls. Also runs at exit().
void RestoreTerminal();

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_TERMINAL_CONSOLE_H_
