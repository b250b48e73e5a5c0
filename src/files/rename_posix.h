// Renames that never replace what is at the new name, relative to held
// directories (AT_FDCWD for paths).
#ifndef VORTANELLE_FILES_RENAME_POSIX_H_
#define VORTANELLE_FILES_RENAME_POSIX_H_

#include <string>

#include "base/status.h"

namespace vortanelle {

// Moves `from` of `from_at` to `to` of `to_at` where nothing is at `to`:
// EEXIST for `to_path` when anything is. renameat2 with RENAME_NOREPLACE
// where the kernel and the file system have it; LinkThenUnlink where they
// refuse the flag (EINVAL, ENOSYS). The paths are for messages.
Status RenameNoReplaceAt(int from_at, const std::string& from, int to_at, const std::string& to,
                         const std::string& from_path, const std::string& to_path);

// The same by a second link and the removal of the first, for a file
// (EISDIR for a directory): linkat never replaces what is at `to`.
Status LinkThenUnlink(int from_at, const std::string& from, int to_at, const std::string& to,
                      const std::string& from_path, const std::string& to_path);

}  // namespace vortanelle

#endif  // VORTANELLE_FILES_RENAME_POSIX_H_
