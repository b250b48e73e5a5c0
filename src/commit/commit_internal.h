// What the files of src/commit/ share among themselves. For this folder
// only: nothing outside it includes this header, and nothing here is a
// promise to any other caller.
#ifndef VORTANELLE_COMMIT_COMMIT_INTERNAL_H_
#define VORTANELLE_COMMIT_COMMIT_INTERNAL_H_

#include <cstddef>
#include <memory>
#include <string>

#include "commit/commit.h"
#include "commit/work_files.h"
#include "files/file_system.h"

namespace vortanelle::commit_internal {

// Whether `path` names anything; *status is the look's own.
bool Exists(FileSystem& fs, const std::string& path, Status* status);

// Removes `dir` + `name` when it is a file (or a link); refuses anything
// else, which is none of ours.
Status RemoveIfFile(FileSystem& fs, const std::string& dir, const std::string& name);

// Writes `text` as the draft `dir` + `name` and begins its sync in the
// background; a draft that cannot be written is removed.
Status StartDraft(FileSystem& fs, const std::string& dir, const std::string& name,
                  const WorkFileRights& rights, const std::string& text,
                  std::unique_ptr<File>* draft);

// Waits for the draft's sync, closes it and renames it from `draft_name`
// to `name`: the first failure.
Status PutDraftInPlace(FileSystem& fs, const std::string& dir, const std::string& draft_name,
                       const std::string& name, File& draft);

// The move of `name` in `plan`, or null.
const CommitStep* MoveOf(const CommitPlan& plan, const std::string& name);

// The backup folder of `plan`, as a path, or empty.
std::string FolderOf(const CommitPlan& plan);

// The steps of `plan` from `first` on, then its durable end; a failure
// takes the steps made back. What ApplyJournal and a recovery share.
Status ApplyFrom(FileSystem& fs, const CommitPlan& plan, size_t first, CommitOutcome* outcome,
                 std::string* where, const MovesCheck& check, bool syncs_at_once = false);

}  // namespace vortanelle::commit_internal

#endif  // VORTANELLE_COMMIT_COMMIT_INTERNAL_H_
