// The plan of a commit and its journal's text.
//
// A plan is pure data: nothing here touches a file. Its form is fixed
// (make the backup folder, move the files being replaced into it, put
// each new file in its place, remove the list of work files), and a
// journal whose text is not a plan of that form is never acted upon.
#ifndef VORTANELLE_COMMIT_COMMIT_PLAN_H_
#define VORTANELLE_COMMIT_COMMIT_PLAN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "commit/work_files.h"
#include "files/file_system.h"

namespace vortanelle {

// One step. Names are single entries of the plan's directory, or of the
// backup folder as "folder/name".
struct CommitStep {
  enum class Kind {
    kMakeFolder,  // `from`: the backup folder
    kMove,        // `from` into the backup folder as `to`
    kReplace,     // the new file `from` over `to`, with its digest
    kRemove,      // `from`: the list of work files
  };
  Kind kind;
  std::string from;
  std::string to;
  FileDigest digest;  // kReplace: the new file; kMove of a database file: the old one
  // kMove of a database file: whether `digest` and the identity below are
  // known (a journal of an older VORTANELLE, or a file the run could not
  // read, has none).
  bool noted = false;
  uint64_t device = 0, inode = 0;
};

struct CommitPlan {
  std::string directory;  // ends in a separator
  std::vector<CommitStep> steps;
};

// What goes where in a commit.
struct SwapFiles {
  std::string folder;  // the new backup folder
  // The files now in place, moved into it, as the run read them.
  struct Kept {
    std::string name;
    FileDigest digest;
    bool noted = false;  // digest and identity known
    FileIdentity identity;
  };
  std::vector<Kept> kept;
  struct Replacement {
    std::string from, to;
    FileDigest digest;
  };
  std::vector<Replacement> replacements;
};

// The plan for `files`; the record of changes and the manifest drafts go
// into the folder after the kept files.
CommitPlan MakeSwapPlan(const std::string& directory, const SwapFiles& files);

// The journal's text, and back: the commit writes it, a start reads it.
// Parsing refuses any text that is not a plan of the fixed form.
std::string FormatJournal(const CommitPlan& plan);
bool ParseJournal(const std::string& text, CommitPlan* plan);

}  // namespace vortanelle

#endif  // VORTANELLE_COMMIT_COMMIT_PLAN_H_
