// The rebuild of one run: the passes over the individual and marriage
// files, the new name file, and the commit that puts them in place.
//
// Nothing in the data directory is changed before the commit: the passes
// write NAME2.TMP, INDIV2.TMP and MARR2.TMP beside the old files, and a
// failure before the commit removes them again.
#ifndef VORTANELLE_RUN_REBUILD_H_
#define VORTANELLE_RUN_REBUILD_H_

#include <cstdint>
#include <ctime>
#include <string>

#include "console/console.h"
#include "console/file_system.h"
#include "run/run_options.h"
#include "run/run_settings.h"
#include "run/work_files.h"

namespace vortanelle {

struct RebuildReport {
  int64_t oldCount = 0;  // records of the old name file
  int64_t newCount = 0;  // records of the new one
  // The folder inside the data directory that keeps the replaced files.
  std::string backupFolder;
  // Every file is in place, but the journal could not be removed; the
  // next start on the directory removes it.
  bool swapFailed = false;
  // When the commit could neither be finished nor taken back: which file
  // is where, and what the user can do.
  std::string stuck;
};

// Gives the number of a signal that asked the run to stop, or 0.
using StopCheck = int (*)();
// Gives the local time; null means the system's clock.
using LocalTime = std::tm (*)();

// The local time now, or as `clock` gives it.
std::tm LocalTimeNow(LocalTime clock);

// Runs the passes (drawing the progress screen) and commits: the old
// files, a record of the changes and a manifest go into a new backup
// folder, the new files take their place. On failure every file of the
// directory is as it was, unless report->stuck says otherwise.
Status RebuildDatabase(Console& console, FileSystem& fs,
                       const std::string& directory, const RunOptions& options,
                       StopCheck stop, RebuildReport* report, LocalTime clock = nullptr,
                       const RunSettings& settings = {});

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_REBUILD_H_
