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

// The screens need 80 columns and 25 rows; a terminal that does not tell
// its size is taken to have them.
bool LargeEnough(TerminalSize size);

// The request shown on a smaller terminal, wrapped to its width.
std::vector<std::string> SizeRequestLines(TerminalSize size);

// Whether a terminal of this TERM takes the screen sequences: not when
// TERM is unset, empty or "dumb".
bool TermTakesSequences(const char* term);

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_SCREEN_RULES_H_
