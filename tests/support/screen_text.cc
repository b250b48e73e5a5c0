/*
 * Writes the given texts onto a fresh VirtualConsole and returns it as text; a failed write fails
 * the test but the rest still follow.
 */
#include "support/screen_text.h"

#include <gtest/gtest.h>

#include "console/virtual_console.h"

namespace vortanelle {

std::string ScreenOf(std::initializer_list<std::vector<Placed>> groups) {
  VirtualConsole screen;
  for (const std::vector<Placed>& group : groups) {
    for (const Placed& p : group) {
      EXPECT_TRUE(WriteAt(screen, p.column, p.row, p.text).ok());
    }
  }
  return screen.ToString();
}

}  // namespace vortanelle
