// What a start does, under the directory's lock, about a run or an undo
// that a crash stopped: finish its commit, take it back, set aside a
// journal that no longer fits the directory, or remove the work files of
// a run that never reached its commit.
//
// A recovery changes files only through the plan its journal gives, and
// only while the directory is in a state the plan predicts: a journal that
// no longer matches is set aside, and every file left where it is.
//
// The journal notes each old database file as the run read it (size,
// checksum, device and inode), so that a start after a crash moves an old
// file only while its name still holds exactly those bytes, and puts a new
// file only where the name holds nothing or the old file still to be
// moved: work done in PAF since the crash is never put away in the backup
// folder or replaced. Content decides, not the inode, which a remount of a
// FAT disk renumbers.
#ifndef VORTANELLE_COMMIT_RECOVERY_H_
#define VORTANELLE_COMMIT_RECOVERY_H_

#include <string>

#include "files/file_system.h"

namespace vortanelle {

struct Recovery {
  bool finished = false;   // an interrupted commit was finished
  bool takenBack = false;  // an interrupted commit was taken back
  bool setAside = false;   // a journal that no longer matched was set aside
  std::string message;     // when stuck: which file is where
  // One line for the user whenever files were finished or taken back,
  // told before anything else; empty when no file was changed.
  std::string told;
};

// At the start on a directory, under its lock: finishes a commit that a
// crash interrupted, or takes it back when it cannot be finished; else
// removes the work files of a run that a crash stopped before its commit.
// Fails with kJournal, changing nothing, on a list or journal that is not
// one VORTANELLE wrote.
Status RecoverDirectory(FileSystem& fs, const std::string& directory, Recovery* recovery);

}  // namespace vortanelle

#endif  // VORTANELLE_COMMIT_RECOVERY_H_
