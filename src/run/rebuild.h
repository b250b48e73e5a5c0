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

namespace vortanelle {

struct RebuildReport {
  int64_t oldCount = 0;  // records of the old name file
  int64_t newCount = 0;  // records of the new one
  // The folder inside the data directory that keeps the replaced files.
  std::string backupFolder;
  // The commit was decided but could not be carried out to the end; the
  // next start on the directory finishes it.
  bool swapFailed = false;
};

// Gives the number of a signal that asked the run to stop, or 0.
using StopCheck = int (*)();
// Gives the local time; null means the system's clock.
using LocalTime = std::tm (*)();

// The local time now, or as `clock` gives it.
std::tm LocalTimeNow(LocalTime clock);
// "vortanelle-backup-YYYYMMDD-HHMMSS".
std::string BackupFolderName(const std::tm& when);

extern const char kChangesDraftName[];

// Runs the passes (drawing the progress screen) and commits: the old
// files and a record of the changes go into a new backup folder, the new
// files take their place. On failure before the commit every file of the
// directory is as it was.
Status RebuildDatabase(Console& console, FileSystem& fs,
                       const std::string& directory, const RunOptions& options,
                       StopCheck stop, RebuildReport* report, LocalTime clock = nullptr,
                       const RunSettings& settings = {});

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_REBUILD_H_
