#include "support/fault_file_system.h"

#include <utility>

namespace vortanelle {
namespace {

class FaultFile : public ForwardingFile {
 public:
  FaultFile(FaultFileSystem& fs, std::unique_ptr<File> base, std::string path)
      : ForwardingFile(std::move(base)), fs_(fs), path_(std::move(path)) {}

  Status ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    *got = 0;
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kRead, path_));
    return ForwardingFile::ReadAt(offset, buffer, n, got);
  }
  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kWrite, path_));
    if (!fs_.Corrupts(path_) || n == 0) return ForwardingFile::WriteAt(offset, buffer, n);
    std::string changed(static_cast<const char*>(buffer), n);
    changed.back() ^= 0x55;
    return ForwardingFile::WriteAt(offset, changed.data(), n);
  }
  Status Size(uint64_t* size) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kSize, path_));
    return ForwardingFile::Size(size);
  }
  Status Identify(FileIdentity* identity) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kIdentify, path_));
    return ForwardingFile::Identify(identity);
  }
  // A background sync that failed is this one's failure.
  Status Sync() override {
    Status check = fs_.Check(FileOperation::kSync, path_);
    Status background = std::exchange(background_, Status::Ok());
    if (!background.ok()) return background;
    VORTANELLE_RETURN_IF_ERROR(check);
    return ForwardingFile::Sync();
  }
  void StartSync() override {
    if (fs_.Check(FileOperation::kStartSync, path_).ok()) ForwardingFile::StartSync();
  }
  void SyncInBackground() override {
    Status check = fs_.Check(FileOperation::kBackgroundSync, path_);
    if (check.ok()) {
      ForwardingFile::SyncInBackground();
    } else if (background_.ok()) {
      background_ = check;
    }
  }
  Status Close() override {
    Status check = fs_.Check(FileOperation::kClose, path_);
    Status background = std::exchange(background_, Status::Ok());
    Status closed = ForwardingFile::Close();
    if (!check.ok()) return check;
    return background.ok() ? closed : background;
  }

 private:
  FaultFileSystem& fs_;
  std::string path_;
  Status background_;  // the failure of a background sync, until a Sync reports it
};

class FaultDirectory : public ForwardingDirectory {
 public:
  FaultDirectory(FaultFileSystem& fs, std::unique_ptr<Directory> base)
      : ForwardingDirectory(std::move(base)), fs_(fs) {}

  Status Identify(FileIdentity* identity) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kIdentify, path()));
    return ForwardingDirectory::Identify(identity);
  }
  Status Kind(const std::string& name, EntryKind* kind) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kKind, EntryPath(*this, name)));
    return ForwardingDirectory::Kind(name, kind);
  }
  Status IdentifyEntry(const std::string& name, FileIdentity* identity) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kIdentify, EntryPath(*this, name)));
    return ForwardingDirectory::IdentifyEntry(name, identity);
  }
  Status List(std::vector<std::string>* names) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kList, path()));
    return ForwardingDirectory::List(names);
  }
  Status Open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kOpen, EntryPath(*this, name)));
    return ForwardingDirectory::Open(name, mode, file);
  }
  Status CreateExclusive(const std::string& name, Directory* like, const std::string& like_name,
                         uint32_t permissions, std::unique_ptr<File>* file) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kCreate, EntryPath(*this, name)));
    return ForwardingDirectory::CreateExclusive(name, like, like_name, permissions, file);
  }
  Status Remove(const std::string& name) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kRemove, EntryPath(*this, name)));
    return ForwardingDirectory::Remove(name);
  }
  Status Rename(const std::string& from, Directory& to, const std::string& to_name) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kRename, EntryPath(*this, from)));
    return ForwardingDirectory::Rename(from, to, to_name);
  }
  Status RenameNoReplace(const std::string& from, Directory& to,
                         const std::string& to_name) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kRename, EntryPath(*this, from)));
    return ForwardingDirectory::RenameNoReplace(from, to, to_name);
  }
  Status MakeDirectory(const std::string& name, Directory* like, const std::string& like_name,
                       std::unique_ptr<Directory>* made) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kMakeDirectory, EntryPath(*this, name)));
    return ForwardingDirectory::MakeDirectory(name, like, like_name, made);
  }
  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kOpenDirectory, EntryPath(*this, name)));
    return ForwardingDirectory::OpenDirectory(name, directory);
  }
  Status RemoveDirectory(const std::string& name) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kRemoveDirectory, EntryPath(*this, name)));
    return ForwardingDirectory::RemoveDirectory(name);
  }
  Status CanKeepOwner(const std::string& name, bool* can, std::string* owner) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kOwner, EntryPath(*this, name)));
    return ForwardingDirectory::CanKeepOwner(name, can, owner);
  }
  // Passed on, never failed, as FaultFileSystem::MayWriteIn.
  Status MayWriteIn() override { return ForwardingDirectory::MayWriteIn(); }
  Status Sync() override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kSyncDirectory, path()));
    return ForwardingDirectory::Sync();
  }

 protected:
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file, const std::string& path) override {
    return std::make_unique<FaultFile>(fs_, std::move(file), path);
  }
  std::unique_ptr<Directory> WrapDirectory(std::unique_ptr<Directory> directory) override {
    return std::make_unique<FaultDirectory>(fs_, std::move(directory));
  }

 private:
  FaultFileSystem& fs_;
};

}  // namespace

// The count goes up and the operation and path are recorded before the hook runs, so the hook sees
// the operation about to be made. The faults are judged after the hook, which can therefore still
// arm one for this very operation. Failed operations are counted too.
Status FaultFileSystem::Check(FileOperation operation, const std::string& path) {
  ++count_;
  current_operation_ = operation;
  current_path_ = path;
  if (hook_) hook_(count_);
  // Counting starts at 1, so a fail_at_ of 0 means no fault by number. With 3, operations 1 and 2
  // pass, 3 fails and 4 passes again.
  bool by_count = fail_at_ > 0 && count_ == fail_at_;
  // An empty fail_path_ must switch this fault off explicitly, because an empty text would be
  // found in any path.
  bool by_kind = !fail_path_.empty() &&
                 (fail_operation_ == FileOperation::kAny || fail_operation_ == operation) &&
                 path.find(fail_path_) != std::string::npos;
  if (!by_count && !by_kind) return Status::Ok();
  // Stays set from the first injected failure on. Both kinds of fault report the same error_, the
  // one set last.
  failed_ = true;
  return Status::Error(error_, path);
}

std::unique_ptr<File> FaultFileSystem::WrapFile(std::unique_ptr<File> file,
                                                const std::string& path) {
  return std::make_unique<FaultFile>(*this, std::move(file), path);
}

std::unique_ptr<Directory> FaultFileSystem::WrapDirectory(std::unique_ptr<Directory> directory) {
  return std::make_unique<FaultDirectory>(*this, std::move(directory));
}

Status FaultFileSystem::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kOpen, path));
  return ForwardingFileSystem::Open(path, mode, file);
}

Status FaultFileSystem::CreateExclusive(const std::string& path, const std::string& like_path,
                                        std::unique_ptr<File>* file) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kCreate, path));
  return ForwardingFileSystem::CreateExclusive(path, like_path, file);
}

Status FaultFileSystem::CreateExclusiveWithin(const std::string& path, const std::string& like_path,
                                              uint32_t permissions, std::unique_ptr<File>* file) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kCreate, path));
  return ForwardingFileSystem::CreateExclusiveWithin(path, like_path, permissions, file);
}

Status FaultFileSystem::Remove(const std::string& path) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kRemove, path));
  return ForwardingFileSystem::Remove(path);
}

Status FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kRename, from));
  return ForwardingFileSystem::Rename(from, to);
}

Status FaultFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kRename, from));
  return ForwardingFileSystem::RenameNoReplace(from, to);
}

Status FaultFileSystem::List(const std::string& directory, std::vector<std::string>* names) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kList, directory));
  return ForwardingFileSystem::List(directory, names);
}

Status FaultFileSystem::Kind(const std::string& path, EntryKind* kind) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kKind, path));
  return ForwardingFileSystem::Kind(path, kind);
}

Status FaultFileSystem::Identify(const std::string& path, FileIdentity* identity) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kIdentify, path));
  return ForwardingFileSystem::Identify(path, identity);
}

Status FaultFileSystem::MakeDirectory(const std::string& path, const std::string& like_path) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kMakeDirectory, path));
  return ForwardingFileSystem::MakeDirectory(path, like_path);
}

Status FaultFileSystem::RemoveDirectory(const std::string& path) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kRemoveDirectory, path));
  return ForwardingFileSystem::RemoveDirectory(path);
}

Status FaultFileSystem::LockDirectory(const std::string& directory, LockMode mode,
                                      std::unique_ptr<DirectoryLock>* lock) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kLock, directory));
  return ForwardingFileSystem::LockDirectory(directory, mode, lock);
}

Status FaultFileSystem::CanKeepOwner(const std::string& path, bool* can, std::string* owner) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kOwner, path));
  return ForwardingFileSystem::CanKeepOwner(path, can, owner);
}

Status FaultFileSystem::SyncDirectory(const std::string& directory) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kSyncDirectory, directory));
  return ForwardingFileSystem::SyncDirectory(directory);
}

Status FaultFileSystem::SyncDirectories(const std::string& first, const std::string& second,
                                        bool at_once) {
  return FileSystem::SyncDirectories(first, second, at_once);
}

Status FaultFileSystem::SyncDirectoryWhile(const std::string& directory,
                                           const std::function<Status()>& work, bool at_once) {
  return FileSystem::SyncDirectoryWhile(directory, work, at_once);
}

Status FaultFileSystem::OpenDirectory(const std::string& path,
                                      std::unique_ptr<Directory>* directory) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kOpenDirectory, path));
  return ForwardingFileSystem::OpenDirectory(path, directory);
}

}  // namespace vortanelle
