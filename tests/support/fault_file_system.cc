#include "support/fault_file_system.h"

namespace vortanelle {
namespace {

class FaultFile : public File {
 public:
  FaultFile(FaultFileSystem& fs, std::unique_ptr<File> base, std::string path)
      : fs_(fs), base_(std::move(base)), path_(std::move(path)) {}

  Status ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    *got = 0;
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kRead, path_));
    return base_->ReadAt(offset, buffer, n, got);
  }
  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kWrite, path_));
    if (!fs_.Corrupts(path_) || n == 0) return base_->WriteAt(offset, buffer, n);
    std::string changed(static_cast<const char*>(buffer), n);
    changed.back() ^= 0x55;
    return base_->WriteAt(offset, changed.data(), n);
  }
  Status Size(uint64_t* size) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kSize, path_));
    return base_->Size(size);
  }
  Status Identify(FileIdentity* identity) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kIdentify, path_));
    return base_->Identify(identity);
  }
  Status Sync() override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kSync, path_));
    return base_->Sync();
  }
  Status Close() override {
    Status check = fs_.Check(FileOperation::kClose, path_);
    Status closed = base_->Close();
    return check.ok() ? closed : check;
  }

 private:
  FaultFileSystem& fs_;
  std::unique_ptr<File> base_;
  std::string path_;
};

class FaultDirectory : public Directory {
 public:
  FaultDirectory(FaultFileSystem& fs, std::unique_ptr<Directory> base)
      : fs_(fs), base_(std::move(base)) {}

  static Directory* BaseOf(Directory* directory) {
    auto* fault = dynamic_cast<FaultDirectory*>(directory);
    return fault ? fault->base_.get() : directory;
  }

  const std::string& path() const override { return base_->path(); }
  Status Identify(FileIdentity* identity) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kIdentify, path()));
    return base_->Identify(identity);
  }
  Status Kind(const std::string& name, EntryKind* kind) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kKind, EntryPath(*this, name)));
    return base_->Kind(name, kind);
  }
  Status IdentifyEntry(const std::string& name, FileIdentity* identity) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kIdentify, EntryPath(*this, name)));
    return base_->IdentifyEntry(name, identity);
  }
  Status List(std::vector<std::string>* names) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kList, path()));
    return base_->List(names);
  }
  Status Open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kOpen, EntryPath(*this, name)));
    std::unique_ptr<File> base;
    VORTANELLE_RETURN_IF_ERROR(base_->Open(name, mode, &base));
    *file = std::make_unique<FaultFile>(fs_, std::move(base), EntryPath(*this, name));
    return Status::Ok();
  }
  Status CreateExclusive(const std::string& name, Directory* like, const std::string& like_name,
                         uint32_t permissions, std::unique_ptr<File>* file) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kCreate, EntryPath(*this, name)));
    std::unique_ptr<File> base;
    VORTANELLE_RETURN_IF_ERROR(
        base_->CreateExclusive(name, BaseOf(like), like_name, permissions, &base));
    *file = std::make_unique<FaultFile>(fs_, std::move(base), EntryPath(*this, name));
    return Status::Ok();
  }
  Status Remove(const std::string& name) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kRemove, EntryPath(*this, name)));
    return base_->Remove(name);
  }
  Status Rename(const std::string& from, Directory& to, const std::string& to_name) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kRename, EntryPath(*this, from)));
    return base_->Rename(from, *BaseOf(&to), to_name);
  }
  Status RenameNoReplace(const std::string& from, Directory& to,
                         const std::string& to_name) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kRename, EntryPath(*this, from)));
    return base_->RenameNoReplace(from, *BaseOf(&to), to_name);
  }
  Status MakeDirectory(const std::string& name, Directory* like, const std::string& like_name,
                       std::unique_ptr<Directory>* made) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kMakeDirectory, EntryPath(*this, name)));
    std::unique_ptr<Directory> base;
    VORTANELLE_RETURN_IF_ERROR(base_->MakeDirectory(name, BaseOf(like), like_name, &base));
    *made = std::make_unique<FaultDirectory>(fs_, std::move(base));
    return Status::Ok();
  }
  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kOpenDirectory, EntryPath(*this, name)));
    std::unique_ptr<Directory> base;
    VORTANELLE_RETURN_IF_ERROR(base_->OpenDirectory(name, &base));
    *directory = std::make_unique<FaultDirectory>(fs_, std::move(base));
    return Status::Ok();
  }
  Status RemoveDirectory(const std::string& name) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kRemoveDirectory, EntryPath(*this, name)));
    return base_->RemoveDirectory(name);
  }
  Status CanKeepOwner(const std::string& name, bool* can, std::string* owner) override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kOwner, EntryPath(*this, name)));
    return base_->CanKeepOwner(name, can, owner);
  }
  // Passed on, never failed, as FaultFileSystem::MayWriteIn.
  Status MayWriteIn() override { return base_->MayWriteIn(); }
  Status Sync() override {
    VORTANELLE_RETURN_IF_ERROR(fs_.Check(FileOperation::kSyncDirectory, path()));
    return base_->Sync();
  }

 private:
  FaultFileSystem& fs_;
  std::unique_ptr<Directory> base_;
};

}  // namespace

Status FaultFileSystem::OpenDirectory(const std::string& path,
                                      std::unique_ptr<Directory>* directory) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kOpenDirectory, path));
  std::unique_ptr<Directory> base;
  VORTANELLE_RETURN_IF_ERROR(base_.OpenDirectory(path, &base));
  *directory = std::make_unique<FaultDirectory>(*this, std::move(base));
  return Status::Ok();
}

Status FaultFileSystem::Check(FileOperation operation, const std::string& path) {
  ++count_;
  current_operation_ = operation;
  current_path_ = path;
  if (hook_) hook_(count_);
  bool by_count = fail_at_ > 0 && count_ == fail_at_;
  bool by_kind = !fail_path_.empty() &&
                 (fail_operation_ == FileOperation::kAny || fail_operation_ == operation) &&
                 path.find(fail_path_) != std::string::npos;
  if (!by_count && !by_kind) return Status::Ok();
  failed_ = true;
  return Status::Error(error_, path);
}

Status FaultFileSystem::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kOpen, path));
  std::unique_ptr<File> base;
  VORTANELLE_RETURN_IF_ERROR(base_.Open(path, mode, &base));
  *file = std::make_unique<FaultFile>(*this, std::move(base), path);
  return Status::Ok();
}

Status FaultFileSystem::CreateExclusive(const std::string& path, const std::string& like_path,
                                        std::unique_ptr<File>* file) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kCreate, path));
  std::unique_ptr<File> base;
  VORTANELLE_RETURN_IF_ERROR(base_.CreateExclusive(path, like_path, &base));
  *file = std::make_unique<FaultFile>(*this, std::move(base), path);
  return Status::Ok();
}

Status FaultFileSystem::CreateExclusiveWithin(const std::string& path,
                                              const std::string& like_path, uint32_t permissions,
                                              std::unique_ptr<File>* file) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kCreate, path));
  std::unique_ptr<File> base;
  VORTANELLE_RETURN_IF_ERROR(base_.CreateExclusiveWithin(path, like_path, permissions, &base));
  *file = std::make_unique<FaultFile>(*this, std::move(base), path);
  return Status::Ok();
}

Status FaultFileSystem::Remove(const std::string& path) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kRemove, path));
  return base_.Remove(path);
}

Status FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kRename, from));
  return base_.Rename(from, to);
}

Status FaultFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kRename, from));
  return base_.RenameNoReplace(from, to);
}

Status FaultFileSystem::List(const std::string& directory, std::vector<std::string>* names) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kList, directory));
  return base_.List(directory, names);
}

Status FaultFileSystem::Kind(const std::string& path, EntryKind* kind) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kKind, path));
  return base_.Kind(path, kind);
}

Status FaultFileSystem::Identify(const std::string& path, FileIdentity* identity) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kIdentify, path));
  return base_.Identify(path, identity);
}

Status FaultFileSystem::MakeDirectory(const std::string& path, const std::string& like_path) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kMakeDirectory, path));
  return base_.MakeDirectory(path, like_path);
}

Status FaultFileSystem::RemoveDirectory(const std::string& path) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kRemoveDirectory, path));
  return base_.RemoveDirectory(path);
}

Status FaultFileSystem::LockDirectory(const std::string& directory, LockMode mode,
                                      std::unique_ptr<DirectoryLock>* lock) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kLock, directory));
  return base_.LockDirectory(directory, mode, lock);
}

Status FaultFileSystem::CanKeepOwner(const std::string& path, bool* can, std::string* owner) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kOwner, path));
  return base_.CanKeepOwner(path, can, owner);
}

Status FaultFileSystem::SyncDirectory(const std::string& directory) {
  VORTANELLE_RETURN_IF_ERROR(Check(FileOperation::kSyncDirectory, directory));
  return base_.SyncDirectory(directory);
}

Status FaultFileSystem::MayWriteIn(const std::string& directory) {
  return base_.MayWriteIn(directory);
}

}  // namespace vortanelle
