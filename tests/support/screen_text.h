// Screens built independently of the code under test, for comparing a
// whole VirtualConsole screen at once.
#ifndef VORTANELLE_TESTS_SUPPORT_SCREEN_TEXT_H_
#define VORTANELLE_TESTS_SUPPORT_SCREEN_TEXT_H_

#include <initializer_list>
#include <string>
#include <vector>

namespace vortanelle {

struct Placed {
  int column;
  int row;
  std::string text;
};

// The screen that holds exactly these texts, in the form of
// VirtualConsole::ToString.
std::string ScreenOf(std::initializer_list<std::vector<Placed>> groups);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_SCREEN_TEXT_H_
