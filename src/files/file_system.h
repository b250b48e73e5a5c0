// The file system the run works on, behind an interface so that tests can
// use a file system in memory or one that fails on purpose.
//
// Paths are plain strings joined by the caller (see data_path.h). Every
// failure comes back as a Status whose code is the system's error number
// and whose file is the path concerned.
#ifndef VORTANELLE_FILES_FILE_SYSTEM_H_
#define VORTANELLE_FILES_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"

namespace vortanelle {

// What tells one state of a file from another: a file replaced, grown,
// shrunk or written since has another identity.
struct FileIdentity {
  uint64_t device = 0;  // Windows: the volume's serial number
  uint64_t inode = 0;   // Windows: the file index
  uint64_t size = 0;
  int64_t modifiedNanos = 0;  // the last write, in ns since the epoch
  uint32_t permissions = 0;   // the mode bits (07777); 0 where there are none
  bool operator==(const FileIdentity&) const = default;
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; *got tells how many came (fewer only at
  // the end of the file).
  virtual Status ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) = 0;
  // Writes all n bytes at offset, or fails (kShortWrite when the system
  // took fewer, as on a full disk).
  virtual Status WriteAt(uint64_t offset, const void* buffer, size_t n) = 0;
  virtual Status Size(uint64_t* size) = 0;
  // The identity of the open file itself, whatever its name is now.
  virtual Status Identify(FileIdentity* identity) = 0;
  // Forces what was written onto the disk.
  virtual Status Sync() = 0;
  // Starts writing what was written so far to the disk, without waiting,
  // so that a later Sync has less left to wait for. A hint only: it makes
  // nothing durable and cannot fail; where the system has no such call it
  // does nothing.
  virtual void StartSync() {}
  // For a file written to its end: begins what Sync does, on a thread of
  // its own, so that the disk works while the caller does. The Sync that
  // must still follow waits for it and fails as it failed. Where the
  // system has no threads to spare it does nothing.
  virtual void SyncInBackground() {}
  virtual Status Close() = 0;
};

enum class OpenMode {
  kRead,       // an existing file, for reading
  kReadWrite,  // an existing file, for reading and writing
};

// A symbolic link (or reparse point) is a kind of its own: nothing here
// follows one at the last step of a path.
enum class EntryKind { kMissing, kFile, kDirectory, kLink, kOther };

enum class LockMode {
  kShared,     // for reading only; many may hold it at once
  kExclusive,  // for changing; nobody else holds any lock
};

// Held for as long as the object lives; the system drops it when the
// process ends in any way, a crash included.
class DirectoryLock {
 public:
  virtual ~DirectoryLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing regular file. A symbolic link is not followed
  // (ELOOP); a directory gives EISDIR, any other kind EINVAL.
  virtual Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  // Creates a new, empty file for reading and writing. Fails when anything
  // exists at the path, a symbolic link included, so that nothing is
  // followed or truncated. The new file takes what the user set on
  // `like_path` when that file exists: its owner and group where the
  // process may give them, its extended attributes (an ACL among them)
  // and its permission bits. Where the owner or group cannot be given
  // (EPERM), or `like_path` is a link (ELOOP) or no regular file (EINVAL),
  // nothing is made: a file of other rights would change who may use it.
  virtual Status CreateExclusive(const std::string& path, const std::string& like_path,
                                 std::unique_ptr<File>* file) = 0;
  // The same, with no permission bit that `permissions` lacks: a file
  // made like `like_path` keeps only those of its bits; with an empty
  // `like_path` the file belongs to the user of this process and is made
  // with the read and write bits of `permissions`, which the umask may
  // narrow further. Where files have no permission bits, the same as
  // CreateExclusive.
  virtual Status CreateExclusiveWithin(const std::string& path, const std::string& like_path,
                                       uint32_t permissions, std::unique_ptr<File>* file) = 0;
  // Removes a file (a symbolic link itself, never what it points to).
  virtual Status Remove(const std::string& path) = 0;
  // Renames, replacing an existing file at `to` in one step.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // The names of the entries of a directory, without "." and "..".
  virtual Status List(const std::string& directory, std::vector<std::string>* names) = 0;
  // The kind of the entry itself; a link is not followed.
  virtual Status Kind(const std::string& path, EntryKind* kind) = 0;
  // The identity of the entry at `path`, without following a link.
  virtual Status Identify(const std::string& path, FileIdentity* identity) = 0;
  // Makes a directory no more open than the file `like_path` (with its
  // owner and group, and the right to search where the file may be read);
  // with no such file, one that only its owner can enter. Fails, making
  // nothing, as CreateExclusive does.
  virtual Status MakeDirectory(const std::string& path, const std::string& like_path) = 0;
  // Removes an empty directory.
  virtual Status RemoveDirectory(const std::string& path) = 0;
  // Takes the lock of a directory without waiting: fails with
  // kDirectoryBusy when another process holds a lock that conflicts.
  virtual Status LockDirectory(const std::string& directory, LockMode mode,
                               std::unique_ptr<DirectoryLock>* lock) = 0;
  // Whether a file made by this process can be given the owner and group
  // of the file at `path`: as root, or as its owner when that is a member
  // of its group. When it cannot, *owner names that owner for a message:
  // the user name, or the number when it has none; else it is empty.
  virtual Status CanKeepOwner(const std::string& path, bool* can, std::string* owner) = 0;
  // Forces the directory's entries (renames, new and removed files) onto
  // the disk.
  virtual Status SyncDirectory(const std::string& directory) = 0;
  // Whether this process may make, rename and remove entries in the
  // directory, asked without trying: Ok, or the error a try would give
  // (EACCES for a directory it may not write in, EROFS on a read-only
  // file system).
  virtual Status MayWriteIn(const std::string& directory) = 0;
};

// The real file system of the platform.
FileSystem& PlatformFileSystem();

// Finds the entry of `directory` whose name equals `name` without regard
// to the case of a to z; *found is its name as stored, or empty when there
// is none. Where several match, the one in `name`'s own case wins, then
// the first in byte order. A directory that cannot be listed (no read
// right) is searched for `name` as given and in lower case.
Status FindEntry(FileSystem& fs, const std::string& directory, const std::string& name,
                 std::string* found);

// Removes the entry of `directory` that FindEntry finds for `name`, if
// there is one.
Status RemoveEntryIfPresent(FileSystem& fs, const std::string& directory, const std::string& name);

// Reads the whole file into *bytes in large blocks.
Status ReadWholeFile(FileSystem& fs, const std::string& path, std::string* bytes);
// Reads no more than the first `most` bytes of the file, so that a file
// of any size costs no more memory than that.
Status ReadFileStart(FileSystem& fs, const std::string& path, uint64_t most, std::string* bytes);
// Creates the file exclusively, writes the bytes, syncs (unless told not
// to) and closes it.
Status WriteNewFile(FileSystem& fs, const std::string& path, const std::string& bytes,
                    bool sync = true);

}  // namespace vortanelle

#endif  // VORTANELLE_FILES_FILE_SYSTEM_H_
