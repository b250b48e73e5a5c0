// The lock that keeps a second run off a data directory: flock, which the
// kernel drops when the holder ends in any way. Only for the POSIX build.
#ifndef VORTANELLE_FILES_DIRECTORY_LOCK_POSIX_H_
#define VORTANELLE_FILES_DIRECTORY_LOCK_POSIX_H_

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "files/file_system.h"

namespace vortanelle {

// The name of the lock file, for file systems that lock no directory.
inline constexpr char kLockFileName[] = "vortanelle.lock";

// Locks the directory itself, so that nothing is left in it. Where the
// file system refuses a lock on a directory, locks the file kLockFileName
// in it instead; where the directory's owner may not read it (mode 0311),
// locks that file as well, since a run that cannot read the directory
// cannot lock it. Fails with kDirectoryBusy when another holds a lock
// that conflicts (its detail names the holder where the system tells,
// "process 1234 of the user ann"), and otherwise with the system's error, naming the
// directory when it cannot be opened.
Status LockDirectoryOf(const std::string& directory, LockMode mode,
                       std::unique_ptr<DirectoryLock>* lock);

// The first process but `self` that /proc/locks (read from `locks`) shows
// holding a lock on the entry of that device and inode, or 0.
long FindLockHolder(std::istream& locks, unsigned major_number, unsigned minor_number,
                    uint64_t inode, long self);

// The lock file alone. The file is a regular one opened without
// following a link; the last holder removes it as it lets go, and a lock
// taken on a file that was removed meanwhile is taken again.
Status LockFileIn(const std::string& directory, LockMode mode,
                  std::unique_ptr<DirectoryLock>* lock);

// The directory that this process holds a lock of under the name
// `directory` (as given to either call above), opened anew: *fd is -1
// when it holds none. Where it holds only the lock file, the directory
// now at that name is taken only while it holds that very lock file;
// another fails with ESTALE. *path_only tells a descriptor that can name
// entries but not read the directory (one its owner may not read).
Status OpenLockedDirectory(const std::string& directory, int* fd, bool* path_only);

// Opens the directory at `path` for naming its entries, and for reading
// it where that is allowed (*path_only false). `flags` adds to the open.
int OpenDirectoryDescriptor(int at, const std::string& path, int flags, bool* path_only);

}  // namespace vortanelle

#endif  // VORTANELLE_FILES_DIRECTORY_LOCK_POSIX_H_
