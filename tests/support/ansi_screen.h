// Replays what a program wrote to a terminal onto an 80x25 screen, so
// that an end-to-end test can look at the screen a user saw. Knows the
// few sequences the program writes: clear, erase below, cursor position
// and moves, line end. A terminal of fewer rows keeps the cursor within
// them and scrolls at its last one, as a terminal does; the rows below
// stay blank.
#ifndef VORTANELLE_TESTS_SUPPORT_ANSI_SCREEN_H_
#define VORTANELLE_TESTS_SUPPORT_ANSI_SCREEN_H_

#include <string_view>

#include "console/virtual_console.h"

namespace vortanelle {

class AnsiScreen {
 public:
  // Takes more output; a sequence may be split across calls.
  void Feed(std::string_view bytes);
  const VirtualConsole& screen() const { return screen_; }
  // The terminal's rows, at most the screen's 25.
  void SetRows(int rows);

 private:
  void Apply(char final_byte, std::string_view parameters);
  void MoveTo(int column, int row);
  void EndLine();

  VirtualConsole screen_;
  int rows_ = kScreenRows;
  std::string pending_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_ANSI_SCREEN_H_
