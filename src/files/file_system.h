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
#include <functional>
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
  // The last change of the file or its entry (st_ctime), which no program
  // can set back as it can the last write; 0 where there is none. A rename
  // changes it too, so it stays out of the comparison below and is looked
  // at only where nothing renamed the file (ShowsNoChangeSince).
  int64_t statusChangedNanos = 0;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNanos == other.modifiedNanos && permissions == other.permissions;
  }
  // The same file, neither written nor changed since `then` was taken of it.
  bool ShowsNoChangeSince(const FileIdentity& then) const {
    return *this == then && statusChangedNanos == then.statusChangedNanos;
  }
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
  // must still follow waits for it and fails as it failed (a Close with
  // no Sync between fails so instead). Where the system has no threads
  // to spare it does nothing.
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

class Directory;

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
  // Renames only where nothing is at `to`, in one step: EEXIST (for `to`)
  // when anything is, which is then left as it was. A look first and a
  // rename after would replace a file put at `to` in between.
  virtual Status RenameNoReplace(const std::string& from, const std::string& to) = 0;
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
  // Both, where neither has to reach the disk before the other. With
  // `at_once`, and where the platform lets two flushes wait on the disk
  // together, `first` is flushed on a thread of its own meanwhile.
  virtual Status SyncDirectories(const std::string& first, const std::string& second,
                                 bool at_once) {
    static_cast<void>(at_once);
    VORTANELLE_RETURN_IF_ERROR(SyncDirectory(first));
    return SyncDirectory(second);
  }
  // Flushes the directory's entries while `work` runs, where the platform
  // lets a flush wait on the disk on a thread of its own and `at_once`
  // asks for it; else the flush first, and the work only once it held.
  // So `work` may make entries, but must not rely on the flush being done.
  // Fails as the flush failed, else as the work did.
  virtual Status SyncDirectoryWhile(const std::string& directory,
                                    const std::function<Status()>& work, bool at_once) {
    static_cast<void>(at_once);
    VORTANELLE_RETURN_IF_ERROR(SyncDirectory(directory));
    return work();
  }
  // Whether calls from two threads at once are safe for this file system.
  virtual bool SyncsOnAnyThread() const { return false; }
  // Whether this process may make, rename and remove entries in the
  // directory, asked without trying: Ok, or the error a try would give
  // (EACCES for a directory it may not write in, EROFS on a read-only
  // file system).
  virtual Status MayWriteIn(const std::string& directory) = 0;
  // Holds the directory at `path` open, a link at its last step followed
  // as the user named it. Where this process holds the lock of `path`,
  // the directory held is the one that was locked, even when another
  // has been put at that name since.
  virtual Status OpenDirectory(const std::string& path, std::unique_ptr<Directory>* directory) = 0;
};

// A directory held open. What is done through it is done in that
// directory, wherever another process renames it meanwhile, and no link
// is followed at the name of an entry. Names are single entries; the
// rights and failures are those of the FileSystem calls of the same name.
class Directory {
 public:
  virtual ~Directory() = default;
  // The path it was opened at: for messages, and for file systems that
  // can only name entries by path (see EntryPath).
  virtual const std::string& path() const = 0;
  // The identity of the directory itself.
  virtual Status Identify(FileIdentity* identity) = 0;
  virtual Status Kind(const std::string& name, EntryKind* kind) = 0;
  virtual Status IdentifyEntry(const std::string& name, FileIdentity* identity) = 0;
  virtual Status List(std::vector<std::string>* names) = 0;
  virtual Status Open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) = 0;
  // The new file takes the rights of `like_name` in `like` (none when
  // `like` is null), as FileSystem::CreateExclusiveWithin does.
  virtual Status CreateExclusive(const std::string& name, Directory* like,
                                 const std::string& like_name, uint32_t permissions,
                                 std::unique_ptr<File>* file) = 0;
  virtual Status Remove(const std::string& name) = 0;
  // Moves the entry `from` into `to` (a directory of the same file
  // system, held the same way) as `to_name`.
  virtual Status Rename(const std::string& from, Directory& to, const std::string& to_name) = 0;
  // The same, only where nothing is at `to_name`, as
  // FileSystem::RenameNoReplace.
  virtual Status RenameNoReplace(const std::string& from, Directory& to,
                                 const std::string& to_name) = 0;
  // Makes the directory `name` as FileSystem::MakeDirectory does, and
  // holds it: *made is the directory this call made, checked to be it,
  // never one put at that name meanwhile.
  virtual Status MakeDirectory(const std::string& name, Directory* like,
                               const std::string& like_name, std::unique_ptr<Directory>* made) = 0;
  // Holds the directory `name`: ELOOP for a link, ENOTDIR for any other
  // kind.
  virtual Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) = 0;
  virtual Status RemoveDirectory(const std::string& name) = 0;
  virtual Status CanKeepOwner(const std::string& name, bool* can, std::string* owner) = 0;
  // Whether this process may make, rename and remove entries in this
  // directory, as FileSystem::MayWriteIn asks it.
  virtual Status MayWriteIn() = 0;
  // Forces the entries of this directory onto the disk.
  virtual Status Sync() = 0;
};

// The path with a separator at its end.
std::string WithSeparator(std::string path);
// The path of the entry `name` of `directory`.
inline std::string EntryPath(const Directory& directory, const std::string& name) {
  return WithSeparator(directory.path()) + name;
}

// A Directory for file systems that reach entries by path only: every
// call is made on the path it was opened at, after Check(), which such a
// file system makes tell whether that path still holds the directory.
class PathDirectory : public Directory {
 public:
  PathDirectory(FileSystem& fs, std::string path);
  const std::string& path() const override { return path_; }
  Status Identify(FileIdentity* identity) override;
  Status Kind(const std::string& name, EntryKind* kind) override;
  Status IdentifyEntry(const std::string& name, FileIdentity* identity) override;
  Status List(std::vector<std::string>* names) override;
  Status Open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) override;
  Status CreateExclusive(const std::string& name, Directory* like, const std::string& like_name,
                         uint32_t permissions, std::unique_ptr<File>* file) override;
  Status Remove(const std::string& name) override;
  Status Rename(const std::string& from, Directory& to, const std::string& to_name) override;
  Status RenameNoReplace(const std::string& from, Directory& to,
                         const std::string& to_name) override;
  Status MakeDirectory(const std::string& name, Directory* like, const std::string& like_name,
                       std::unique_ptr<Directory>* made) override;
  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override;
  Status RemoveDirectory(const std::string& name) override;
  Status CanKeepOwner(const std::string& name, bool* can, std::string* owner) override;
  Status MayWriteIn() override;
  Status Sync() override;

 protected:
  FileSystem& fs() { return fs_; }
  // Ok while the path holds the directory that was opened.
  virtual Status Check() = 0;
  // The directory's own identity, as Check() knows it.
  virtual Status IdentifySelf(FileIdentity* identity) = 0;

 private:
  std::string Entry(const std::string& name) const { return EntryPath(*this, name); }
  FileSystem& fs_;
  std::string path_;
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
