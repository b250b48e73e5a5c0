// A file system that passes every call on to another one and fails chosen
// calls: the k-th operation of any kind, or every operation of one kind on
// a path that contains a given text. Open files and directories are
// wrapped too, so reads, writes, sizes and syncs, and each call on a held
// directory, count as operations; a call on a held directory is counted
// with the path of the entry it names. A failed background sync fails the
// Sync that follows it (or, when none does, the Close), as the platform's
// does; a failed StartSync, a hint, is only dropped.
#ifndef VORTANELLE_TESTS_SUPPORT_FAULT_FILE_SYSTEM_H_
#define VORTANELLE_TESTS_SUPPORT_FAULT_FILE_SYSTEM_H_

#include <functional>
#include <memory>
#include <string>

#include "files/forwarding_file_system.h"

namespace vortanelle {

enum class FileOperation {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSize,
  kSync,
  kClose,
  kRemove,
  kRename,
  kList,
  kKind,
  kMakeDirectory,
  kSyncDirectory,
  kIdentify,
  kRemoveDirectory,
  kLock,
  kOwner,
  kOpenDirectory,
  kStartSync,
  kBackgroundSync,
  kAny,
};

class FaultFileSystem : public ForwardingFileSystem {
 public:
  explicit FaultFileSystem(FileSystem& base) : ForwardingFileSystem(base) {}

  // Fails the operation counted `k` (from 1) with `error`.
  void FailNth(int k, int error) {
    fail_at_ = k;
    error_ = error;
  }
  // Fails every operation of that kind on a path containing `path_part`.
  void FailOn(FileOperation operation, std::string path_part, int error) {
    fail_operation_ = operation;
    fail_path_ = std::move(path_part);
    error_ = error;
  }
  // Writes to a path containing `path_part` succeed but store their last
  // byte changed, as a failing disk or cable might.
  void CorruptWritesTo(std::string path_part) { corrupt_path_ = std::move(path_part); }
  bool Corrupts(const std::string& path) const {
    return !corrupt_path_.empty() && path.find(corrupt_path_) != std::string::npos;
  }
  // Calls `hook` with the operation's number before each operation is
  // passed on: a test can change the directory, or run another run, at
  // any chosen point of this one.
  void BeforeEach(std::function<void(int)> hook) { hook_ = std::move(hook); }
  int operations() const { return count_; }
  // The operation being made, and its path, while `hook` runs.
  FileOperation current_operation() const { return current_operation_; }
  const std::string& current_path() const { return current_path_; }
  bool failed() const { return failed_; }

  // Counts one operation and tells whether it is to fail.
  Status Check(FileOperation operation, const std::string& path);

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status CreateExclusive(const std::string& path, const std::string& like_path,
                         std::unique_ptr<File>* file) override;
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
  // One directory after the other, each counted: never on two threads,
  // since the counting is not made for them.
  Status SyncDirectories(const std::string& first, const std::string& second,
                         bool at_once) override;
  Status SyncDirectoryWhile(const std::string& directory, const std::function<Status()>& work,
                            bool at_once) override;
  bool SyncsOnAnyThread() const override { return false; }
  // MayWriteIn is passed on, never failed: it changes nothing and reads
  // nothing.
  Status OpenDirectory(const std::string& path, std::unique_ptr<Directory>* directory) override;

 protected:
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file, const std::string& path) override;
  std::unique_ptr<Directory> WrapDirectory(std::unique_ptr<Directory> directory) override;

 private:
  int count_ = 0;
  int fail_at_ = 0;
  FileOperation fail_operation_ = FileOperation::kAny;
  std::string fail_path_;
  int error_ = 0;
  bool failed_ = false;
  std::string corrupt_path_;
  std::function<void(int)> hook_;
  FileOperation current_operation_ = FileOperation::kAny;
  std::string current_path_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_FAULT_FILE_SYSTEM_H_
