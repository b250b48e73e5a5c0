// The file system the run works on, behind an interface so that tests can
// use a file system in memory or one that fails on purpose.
//
// Paths are plain strings joined by the caller (see data_path.h). Every
// failure comes back as a Status whose code is the system's error number
// and whose file is the path concerned.
#ifndef VORTANELLE_CONSOLE_FILE_SYSTEM_H_
#define VORTANELLE_CONSOLE_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/status.h"

namespace vortanelle {

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; *got tells how many came (fewer only at
  // the end of the file).
  virtual Status ReadAt(uint64_t offset, void* buffer, size_t n,
                        size_t* got) = 0;
  // Writes all n bytes at offset, or fails (kShortWrite when the system
  // took fewer, as on a full disk).
  virtual Status WriteAt(uint64_t offset, const void* buffer, size_t n) = 0;
  virtual Status Size(uint64_t* size) = 0;
  // Forces what was written onto the disk.
  virtual Status Sync() = 0;
  virtual Status Close() = 0;
};

enum class OpenMode {
  kRead,       // an existing file, for reading
  kReadWrite,  // an existing file, for reading and writing
};

enum class EntryKind { kMissing, kFile, kDirectory, kOther };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Status Open(const std::string& path, OpenMode mode,
                      std::unique_ptr<File>* file) = 0;
  // Creates a new, empty file for reading and writing. Fails when anything
  // exists at the path, a symbolic link included, so that nothing is
  // followed or truncated. The new file takes the permission bits of
  // `like_path` when that file exists.
  virtual Status CreateExclusive(const std::string& path,
                                 const std::string& like_path,
                                 std::unique_ptr<File>* file) = 0;
  // Removes a file (a symbolic link itself, never what it points to).
  virtual Status Remove(const std::string& path) = 0;
  // Renames, replacing an existing file at `to` in one step.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // The names of the entries of a directory, without "." and "..".
  virtual Status List(const std::string& directory,
                      std::vector<std::string>* names) = 0;
  virtual Status Kind(const std::string& path, EntryKind* kind) = 0;
  virtual Status MakeDirectory(const std::string& path) = 0;
  // Forces the directory's entries (renames, new and removed files) onto
  // the disk.
  virtual Status SyncDirectory(const std::string& directory) = 0;
};

// The real file system of the platform.
FileSystem& PlatformFileSystem();

// Finds the entry of `directory` whose name equals `name` without regard
// to the case of a to z; *found is its name as stored, or empty when there
// is none. Where several match, the one in `name`'s own case wins, then
// the first in byte order.
Status FindEntry(FileSystem& fs, const std::string& directory,
                 const std::string& name, std::string* found);

// Removes the entry of `directory` that FindEntry finds for `name`, if
// there is one.
Status RemoveEntryIfPresent(FileSystem& fs, const std::string& directory,
                            const std::string& name);

// Reads the whole file into *bytes in large blocks.
Status ReadWholeFile(FileSystem& fs, const std::string& path,
                     std::string* bytes);
// Creates the file exclusively, writes the bytes, syncs (unless told not
// to) and closes it.
Status WriteNewFile(FileSystem& fs, const std::string& path,
                    const std::string& bytes, bool sync = true);

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_FILE_SYSTEM_H_
