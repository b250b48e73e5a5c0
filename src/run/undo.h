// Puts back the files that the newest run of VORTANELLE on a directory
// replaced, from the backup folder that run left, with the same journal
// as a run's commit: an interrupted undo is finished at the next start.
// It changes the database's files only through that journal's plan.
#ifndef VORTANELLE_RUN_UNDO_H_
#define VORTANELLE_RUN_UNDO_H_

#include <string>
#include <vector>

#include "console/console.h"
#include "files/file_system.h"
#include "rebuild/run_clock.h"

namespace vortanelle {

// Exit status of an undo that found no backup to put back.
constexpr int kNoBackup = 1;
// Exit status of an undo that was answered n: nothing was put back.
constexpr int kUndoDeclined = 1;

// The backup folder names among `names`, "vortanelle-backup-YYYYMMDD-
// HHMMSS" with an optional "-N", and the newest of them ("" if none).
std::string NewestBackupFolder(const std::vector<std::string>& names);

// Under the directory's lock: checks the newest backup, or the backup
// folder named `folder`, against its manifest, shows what it will put
// back (and which newer runs' changes are lost with it), asks y or n
// (unless `yes` answers it, for scripts), and on y restores the files,
// keeping those it replaces in a new backup folder. Gives the exit
// status: 0 when restored, kUndoDeclined on n, kNoBackup without a backup
// or without the named one, else the code of the failure, reported with
// nothing changed. The new backup folder is named by the clock's local
// time.
int RunUndo(Console& console, FileSystem& fs, const std::string& typed_directory, RunClock& clock,
            const std::string& folder = {}, bool yes = false);

// What --undo --list shows: the backup folders of the directory, newest
// first, each with the time of its run and its counts.
struct BackupListing {
  int status = 0;      // 0, kNoBackup, or the code of a failure
  std::string report;  // for standard output
  std::string error;   // why it could not be listed
};
BackupListing ListBackups(FileSystem& fs, const std::string& typed_directory);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_UNDO_H_
