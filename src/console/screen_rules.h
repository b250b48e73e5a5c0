// What the dialogue asks of the terminal it draws on.
#ifndef VORTANELLE_CONSOLE_SCREEN_RULES_H_
#define VORTANELLE_CONSOLE_SCREEN_RULES_H_

#include <string>
#include <vector>

namespace vortanelle {

struct TerminalSize {
  int columns = 0;  // 0 when the terminal does not tell
  int rows = 0;

  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The rows the dialogue's screens use. Their texts stand within rows 2
// to 25 of the screen: the placed ones within rows 2 to 21, the closing
// lines below them (after a quit at the menu the closing prompt is on row
// 25; the closing report keeps its lines above it). Row 1 is never
// written, so a terminal of 24 rows shows every screen whole: the line end
// on its last row scrolls the blank first row away, and a screen drawn
// again there puts the prompt on its last row, over the blank row above.
inline constexpr int kRowsUsed = 24;

// The screens need 80 columns and kRowsUsed rows; a terminal that does not
// tell its size is taken to have them.
bool LargeEnough(TerminalSize size);

// The request shown on a smaller terminal, wrapped to its width.
std::vector<std::string> SizeRequestLines(TerminalSize size);

// Whether a terminal of this TERM takes the screen sequences: not when
// TERM is unset, empty or "dumb".
bool TermTakesSequences(const char* term);

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_SCREEN_RULES_H_
