// A file system held in memory, for fast tests and for fuzzing the run.
// Paths are plain strings; a file's directory is the part before its last
// '/' or '\\', and directories must exist before files are made in them.
//
// Besides files and directories it can hold symbolic links and other
// entries (as a FIFO), which nothing follows or opens, so that tests can
// plant them where the run expects its own files.
#ifndef VORTANELLE_FILES_MEMORY_FILE_SYSTEM_H_
#define VORTANELLE_FILES_MEMORY_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <set>
#include <string>

#include "files/file_system.h"

namespace vortanelle {

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status CreateExclusive(const std::string& path, const std::string& like_path,
                         std::unique_ptr<File>* file) override;
  // Keeps no permission bits: the same as CreateExclusive.
  Status CreateExclusiveWithin(const std::string& path, const std::string& like_path,
                               uint32_t permissions, std::unique_ptr<File>* file) override;
  Status Remove(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status List(const std::string& directory, std::vector<std::string>* names) override;
  Status Kind(const std::string& path, EntryKind* kind) override;
  Status Identify(const std::string& path, FileIdentity* identity) override;
  Status MakeDirectory(const std::string& path, const std::string& like_path) override;
  Status RemoveDirectory(const std::string& path) override;
  Status LockDirectory(const std::string& directory, LockMode mode,
                       std::unique_ptr<DirectoryLock>* lock) override;
  Status CanKeepOwner(const std::string& path, bool* can, std::string* owner) override;
  Status SyncDirectory(const std::string& directory) override;
  Status MayWriteIn(const std::string& directory) override;
  // The directory is held by its identity: a handle on one that was
  // removed fails with ENOENT, even when another was made at its path.
  Status OpenDirectory(const std::string& path, std::unique_ptr<Directory>* directory) override;

  // The path with every '\\' turned into '/', as the paths are kept.
  static std::string Canonical(std::string path);

  // Test access: put or get a file's bytes directly. SetFile makes a new
  // file (a new identity) unless one is there, whose bytes it changes.
  void SetFile(const std::string& path, std::string bytes);
  // Changes the bytes of the file at `path` and then puts its last write
  // back, as `touch -r` does after an edit.
  void SetFileKeepingTime(const std::string& path, std::string bytes);
  bool HasFile(const std::string& path) const;
  std::string FileBytes(const std::string& path) const;
  // A symbolic link to `target`, or an entry of another kind (as a FIFO).
  void SetLink(const std::string& path, const std::string& target);
  void SetOther(const std::string& path);
  // A second name for the file at `existing`, as a hard link: one file,
  // one identity, under both names.
  void SetHardLink(const std::string& path, const std::string& existing);
  void SetDirectory(const std::string& path);
  // Every file and its bytes, every link as "-> target" and every other
  // entry as "<other>", for comparing whole directories.
  std::map<std::string, std::string> Snapshot() const;
  std::set<std::string> Directories() const;
  // Files that are read-only: opening them for writing fails with EACCES;
  // for a directory, MayWriteIn fails so.
  void SetReadOnly(const std::string& path, bool read_only);
  // Files whose owner a run could not keep.
  void SetForeignOwner(const std::string& path, const std::string& owner);
  // From now on a rename stamps the file with a last write of its own, as
  // a file system does that writes the renamed file's entry anew with the
  // time of the rename (FAT through fusefat).
  void StampRenamedFiles() { stamp_renames_ = true; }

  struct FileData {
    std::string bytes;
    uint64_t inode = 0;
    int64_t version = 0;  // counts the writes, as a modification time
    int64_t changes = 0;  // counts the writes too, as a status change time
  };

 private:
  using Data = std::shared_ptr<FileData>;
  struct LockState;
  class HeldLock;
  class HeldDirectory;
  void AddDirectory(const std::string& dir);
  // The identity of the directory at `path`, or 0 when there is none.
  uint64_t DirectoryInode(const std::string& path) const;
  bool DirectoryExists(const std::string& path) const;
  bool EntryExists(const std::string& path) const;
  Data NewData(std::string bytes);

  std::map<std::string, Data> files_;
  std::set<std::string> directories_;
  std::map<std::string, uint64_t> directory_inodes_;
  std::map<std::string, std::string> links_;
  std::set<std::string> others_;
  std::set<std::string> read_only_;
  std::map<std::string, std::string> foreign_owners_;
  std::shared_ptr<std::map<std::string, LockState>> locks_;
  uint64_t next_inode_ = 1;
  bool stamp_renames_ = false;
};

}  // namespace vortanelle

#endif  // VORTANELLE_FILES_MEMORY_FILE_SYSTEM_H_
