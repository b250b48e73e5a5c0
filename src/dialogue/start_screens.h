// The title screen, the warning screen on which the user proceeds or
// quits, and the prompt for the directory of the PAF files. Draws on the
// console only; whether the directory holds a database is the run's to
// find out.
#ifndef VORTANELLE_DIALOGUE_START_SCREENS_H_
#define VORTANELLE_DIALOGUE_START_SCREENS_H_

#include <string>
#include <string_view>

#include "base/status.h"
#include "console/console.h"

namespace vortanelle {

// Shows the title and warning screens. On Q sets *quit and leaves
// *data_path as it was; on Ctrl-P asks for the directory until a non-empty
// line comes, stores it normalised for the platform and clears *quit.
// A console failure (such as the end of input) is returned at once, with
// *data_path unchanged.
Status ShowStartScreens(Console& console, std::string* data_path, bool* quit);

// Waits for Ctrl-P (clears *quit) or Q (sets it), ignoring every other
// key, as the warning screen does.
Status AwaitProceedOrQuit(Console& console, bool* quit);

}  // namespace vortanelle

#endif  // VORTANELLE_DIALOGUE_START_SCREENS_H_
