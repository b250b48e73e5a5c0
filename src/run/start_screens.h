// The title screen, the warning screen on which the user proceeds or
// quits, and the prompt for the directory of the PAF files.
#ifndef VORTANELLE_RUN_START_SCREENS_H_
#define VORTANELLE_RUN_START_SCREENS_H_

#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/status.h"

namespace vortanelle {

// One line of a fixed screen: the text at (column, row), then `lineEnds`
// line ends. A column of 0 writes it at the cursor, where the line ends
// before it left off.
struct PlacedLine {
  int column;
  int row;
  std::string_view text;
  int lineEnds;
};

Status WritePlacedLines(Console& console, std::span<const PlacedLine> lines);

// Shows the title and warning screens. On Q sets *quit and leaves
// *data_path as it was; on Ctrl-P asks for the directory until a non-empty
// line comes, stores it normalised for the platform and clears *quit.
// A console failure (such as the end of input) is returned at once, with
// *data_path unchanged.
Status ShowStartScreens(Console& console, std::string* data_path, bool* quit);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_START_SCREENS_H_
