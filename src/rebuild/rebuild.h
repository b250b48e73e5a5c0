// The rebuild of one run: the passes over the individual and marriage
// files, the new name file, and the commit that puts them in place.
//
// Nothing in the data directory is changed before the commit: the passes
// write NAME2.TMP, INDIV2.TMP and MARR2.TMP beside the old files, and a
// failure before the commit removes them again. The directory is reached
// only through the FileSystem given, and changed only by the commit.
#ifndef VORTANELLE_REBUILD_REBUILD_H_
#define VORTANELLE_REBUILD_REBUILD_H_

#include <cstdint>
#include <string>

#include "commit/work_files.h"
#include "console/console.h"
#include "files/file_system.h"
#include "rebuild/run_clock.h"
#include "rebuild/run_options.h"
#include "rebuild/run_settings.h"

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
  // Live records whose name pointers the passes rewrote.
  int64_t individualsRewritten = 0;
  int64_t marriagesRewritten = 0;
  // A dry run: the record of changes that the commit would have kept, word
  // for word, with the backup folder it would have made.
  std::string changes;
};

// How the passes show how far they are: the progress screen of the
// dialogue, or the status line of the batch form.
class PassProgress {
 public:
  virtual ~PassProgress() = default;
  // Before the individual pass ('I') and, when there is one, before the
  // marriage pass ('M').
  virtual Status BeginPass(char pass) = 0;
  // The record in hand, RIN or MRIN, of a file of `records` records.
  virtual Status ShowRecord(char pass, int64_t number, int64_t records) = 0;
};

// The progress screen of the dialogue: the number of the record in hand
// under "RIN #" or "MRIN #".
class ScreenProgress : public PassProgress {
 public:
  explicit ScreenProgress(Console& console) : console_(console) {}
  Status BeginPass(char pass) override;
  Status ShowRecord(char pass, int64_t number, int64_t records) override;
  // The row the cursor stands on once the passes are done, below the
  // lines of the last pass shown.
  int NextRow() const;

 private:
  Console& console_;
  bool marriage_pass_ = false;
};

// Runs the passes (drawing the progress screen) and commits: the old
// files, a record of the changes and a manifest go into a new backup
// folder named by the clock's local time, the new files take their place.
// The clock's stop signal is looked at as the passes go and before the
// commit. On failure every file of the
// directory is as it was, unless report->stuck says otherwise. A dry run
// stops before the commit, with report->changes, and leaves every file
// and entry as it was.
Status RebuildDatabase(Console& console, FileSystem& fs, const std::string& directory,
                       const RunOptions& options, RunClock& clock, RebuildReport* report,
                       const RunSettings& settings = {});
// The same, showing the passes through `progress`.
Status RebuildDatabase(PassProgress& progress, FileSystem& fs, const std::string& directory,
                       const RunOptions& options, RunClock& clock, RebuildReport* report,
                       const RunSettings& settings = {});

}  // namespace vortanelle

#endif  // VORTANELLE_REBUILD_REBUILD_H_
