// The one step in which a run changes the user's database.
//
// Until the commit the run writes only new files beside the old ones. The
// commit first writes a journal that lists the steps, and makes it
// durable; from then on the change is decided. Each step can be repeated
// and tells by itself whether it was done, so a crash at any point is
// finished by running the list again at the next start on that directory.
// A directory without a journal has nothing to finish.
#ifndef VORTANELLE_RUN_COMMIT_H_
#define VORTANELLE_RUN_COMMIT_H_

#include <string>
#include <vector>

#include "console/file_system.h"

namespace vortanelle {

// One step. Names are relative to the plan's directory: a plain name, or
// a folder and a name joined by '/'.
struct CommitStep {
  enum class Kind {
    kMakeFolder,  // `from`: make the folder unless it exists
    kMove,        // `from` to `to`, which must not exist: done once `to` exists
    kReplace,     // `from` over `to`: done once `from` is gone
    kRemove,      // `from`: done once it is gone
  };
  Kind kind;
  std::string from;
  std::string to;
};

struct CommitPlan {
  std::string directory;  // ends in a separator
  std::vector<CommitStep> steps;
};

extern const char kJournalName[];
extern const char kJournalDraftName[];
extern const char kPendingName[];

// The name of the file made beside `name` to replace it: INDIV2.DAT gives
// INDIV2.TMP and indiv2.dat gives indiv2.tmp, so that the directory keeps
// its look.
std::string NewFileNameFor(const std::string& name);

// Notes, before a run or an undo makes its new files beside the database,
// which files those are, so that a start after a crash before the commit
// can remove them. The list itself is removed by the commit's last step
// (see PendingRemovalStep) or by RemovePendingFiles.
Status WritePendingList(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names);
// Removes the files the list names, then the list.
Status RemovePendingFiles(FileSystem& fs, const std::string& directory);
CommitStep PendingRemovalStep();

// Writes the journal durably: the commit point. On failure nothing is
// decided and the draft is removed.
Status WriteJournal(FileSystem& fs, const CommitPlan& plan);

// Carries out the steps in order, then removes the journal. Safe to run
// again after a crash or a failure at any point.
Status ApplyJournal(FileSystem& fs, const CommitPlan& plan);

// At the start on a directory: finishes a commit that a crash interrupted
// (*finished is then true), or removes the new files of a run that a
// crash stopped before its commit, and an unfinished draft. Fails with
// kJournal, changing nothing, on a journal it cannot understand. A
// directory whose journal cannot even be looked for has none to finish.
Status RecoverDirectory(FileSystem& fs, const std::string& directory,
                        bool* finished);

// The journal's text, and back; exposed for tests.
std::string FormatJournal(const CommitPlan& plan);
bool ParseJournal(const std::string& text, CommitPlan* plan);

}  // namespace vortanelle

#endif  // VORTANELLE_RUN_COMMIT_H_
