// A rebuild looks before it leaps: before the menu of the dialogue, and
// before the passes of the batch form, it makes the part of --check that
// tells whether the files hold what it reads. A rebuild of a damaged file
// turns its garbage into clean-looking names, so the user is told first:
// the dialogue asks, the batch form refuses unless told to go on. It only
// reads: nothing here changes a file.
#ifndef VORTANELLE_RUN_LOOK_FIRST_H_
#define VORTANELLE_RUN_LOOK_FIRST_H_

#include <string>

#include "base/status.h"
#include "console/console.h"
#include "files/file_system.h"
#include "run/batch_run.h"

namespace vortanelle {

// Looks at the database in `directory` (normalised, its lock held). When
// it finds problems, shows how many and the first few, and waits for
// Ctrl-P (go on) or Q (sets *quit). A sound database sees nothing.
Status LookOrAsk(Console& console, FileSystem& fs, const std::string& directory, bool* quit);

// The same for the batch form and its dry run: the problem lines go to
// standard error and the run is refused with kProblemsFound, unless
// `force` is set.
Status LookOrRefuse(FileSystem& fs, const std::string& directory, bool force, BatchOutput& out);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_LOOK_FIRST_H_
