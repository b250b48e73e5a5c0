// Replays what a program wrote to a terminal onto an 80x25 screen, so
// that an end-to-end test can look at the screen a user saw. Knows the
// few sequences the program writes: clear, erase below, cursor position
// and moves, line end.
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

 private:
  void Apply(char final_byte, std::string_view parameters);

  VirtualConsole screen_;
  std::string pending_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_ANSI_SCREEN_H_
