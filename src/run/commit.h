// The one step in which a run changes the user's database.
//
// Until the commit the run writes only new files beside the old ones. The
// commit first writes a journal that lists the renames and removals, and
// makes it durable; from then on the change is decided. The renames each
// replace a file in one step, so a crash leaves every file either old or
// new, and the journal tells the next start on that directory to finish
// the list. A directory without a journal has nothing to finish.
#ifndef VORTANELLE_RUN_COMMIT_H_
#define VORTANELLE_RUN_COMMIT_H_

#include <string>
#include <vector>

#include "console/file_system.h"

namespace vortanelle {

// File names are plain names inside `directory`, which ends in a separator.
struct CommitPlan {
  struct Rename {
    std::string from;
    std::string to;
  };
  std::string directory;
  std::vector<Rename> renames;
  std::vector<std::string> removals;
};

extern const char kJournalName[];
extern const char kJournalDraftName[];

// Writes the journal durably: the commit point. On failure nothing is
// decided and the draft is removed.
Status WriteJournal(FileSystem& fs, const CommitPlan& plan);

// Carries out the plan: each rename whose source still exists, each
// removal whose file still exists, then removes the journal. Safe to run
// again after a crash at any point.
Status ApplyJournal(FileSystem& fs, const CommitPlan& plan);

// At the start on a directory: finishes a commit that a crash interrupted
// (*finished is then true) and removes an unfinished draft. Fails with
// kJournal, changing nothing, on a journal it cannot understand.
Status RecoverDirectory(FileSystem& fs, const std::string& directory,
                        bool* finished);

// The journal's text, and back; exposed for tests.
std::string FormatJournal(const CommitPlan& plan);
bool ParseJournal(const std::string& text, CommitPlan* plan);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_COMMIT_H_
