// The list of the work files a run or an undo is about to make, kept
// beside the database until the commit, so that a start after a crash
// before it can remove them.
//
// This file writes, reads and acts on that list only: it never moves or
// replaces a database file, and it removes only the names the sealed list
// gives, each of which must be a work file's name. Its flushes are the
// first of the durable order that commit.h sets out.
#ifndef VORTANELLE_COMMIT_PENDING_LIST_H_
#define VORTANELLE_COMMIT_PENDING_LIST_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commit/work_files.h"
#include "files/file_system.h"

namespace vortanelle {

// Notes, before a run or an undo makes its new files, which work files
// those are, so that a start after a crash before the commit can remove
// them. The list is sealed and durable; it may name work files only.
Status WritePendingList(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names, const WorkFileRights& rights);
// The same in two steps, for a caller with work meanwhile that makes no
// work file: the draft is written and begins its sync in the background;
// Finish waits for it, puts it in place, and flushes the directory while
// `then` runs (at once as SyncDirectoryWhile has it): `then` may make the
// work files, but must not sync any, since the list is on the disk only
// once Finish returns. Finish also follows a Start whose caller's work
// failed, so that no draft is left.
Status StartPendingList(FileSystem& fs, const std::string& directory,
                        const std::vector<std::string>& names, const WorkFileRights& rights,
                        std::unique_ptr<File>* draft);
Status FinishPendingList(FileSystem& fs, const std::string& directory, std::unique_ptr<File> draft,
                         const std::function<Status()>& then = {}, bool at_once = false);

// Removes the work files a stopped run made beside the database, and the
// list of them. For a run that did not reach its commit.
Status RemoveWorkFiles(FileSystem& fs, const std::string& directory);

}  // namespace vortanelle

#endif  // VORTANELLE_COMMIT_PENDING_LIST_H_
