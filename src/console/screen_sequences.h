// The few terminal sequences the consoles write, the same on POSIX
// terminals and on the Windows console with virtual-terminal output.
#ifndef VORTANELLE_CONSOLE_SCREEN_SEQUENCES_H_
#define VORTANELLE_CONSOLE_SCREEN_SEQUENCES_H_

#include <algorithm>
#include <string>

#include "console/console.h"

namespace vortanelle {

inline constexpr char kClearScreen[] = "\x1b[2J\x1b[H";
inline constexpr char kLineEnd[] = "\r\n";
// Plain colours and a visible cursor, whatever the screen was left with.
inline constexpr char kResetScreen[] = "\x1b[0m\x1b[?25h";

// Places the cursor at (column, row), both kept on the 80x25 screen.
inline std::string CursorTo(int column, int row) {
  column = std::clamp(column, 1, kScreenColumns);
  row = std::clamp(row, 1, kScreenRows);
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_SCREEN_SEQUENCES_H_
