// A file system, file and held directory that pass every call on to
// another one unchanged: the base of test doubles, each of which
// overrides only the calls it changes. A call added to the interfaces is
// added here once, and every double passes it on instead of dropping it.
#ifndef VORTANELLE_FILES_FORWARDING_FILE_SYSTEM_H_
#define VORTANELLE_FILES_FORWARDING_FILE_SYSTEM_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"

namespace vortanelle {

class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> target) : target_(std::move(target)) {}

  Status ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    return target_->ReadAt(offset, buffer, n, got);
  }
  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    return target_->WriteAt(offset, buffer, n);
  }
  Status Size(uint64_t* size) override { return target_->Size(size); }
  Status Identify(FileIdentity* identity) override { return target_->Identify(identity); }
  Status Sync() override { return target_->Sync(); }
  void StartSync() override { target_->StartSync(); }
  void SyncInBackground() override { target_->SyncInBackground(); }
  Status Close() override { return target_->Close(); }

 private:
  std::unique_ptr<File> target_;
};

// What a double puts around the files and directories reached through a
// forwarding file system or directory (`path` is the file's): as they
// came, unless overridden.
class ForwardingWraps {
 public:
  virtual ~ForwardingWraps() = default;

 protected:
  virtual std::unique_ptr<File> WrapFile(std::unique_ptr<File> file, const std::string& path) {
    static_cast<void>(path);
    return file;
  }
  virtual std::unique_ptr<Directory> WrapDirectory(std::unique_ptr<Directory> directory) {
    return directory;
  }
};

class ForwardingDirectory : public Directory, protected ForwardingWraps {
 public:
  explicit ForwardingDirectory(std::unique_ptr<Directory> target) : target_(std::move(target)) {}

  // The directory a call on the target must be given for `directory`,
  // which may be one of these: the target's own kind.
  static Directory* TargetOf(Directory* directory) {
    auto* forwarding = dynamic_cast<ForwardingDirectory*>(directory);
    return forwarding != nullptr ? forwarding->target_.get() : directory;
  }

  const std::string& path() const override { return target_->path(); }
  Status Identify(FileIdentity* identity) override { return target_->Identify(identity); }
  Status Kind(const std::string& name, EntryKind* kind) override {
    return target_->Kind(name, kind);
  }
  Status IdentifyEntry(const std::string& name, FileIdentity* identity) override {
    return target_->IdentifyEntry(name, identity);
  }
  Status List(std::vector<std::string>* names) override { return target_->List(names); }
  Status Open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) override {
    VORTANELLE_RETURN_IF_ERROR(target_->Open(name, mode, file));
    *file = WrapFile(std::move(*file), EntryPath(*this, name));
    return Status::Ok();
  }
  Status CreateExclusive(const std::string& name, Directory* like, const std::string& like_name,
                         uint32_t permissions, std::unique_ptr<File>* file) override {
    VORTANELLE_RETURN_IF_ERROR(
        target_->CreateExclusive(name, TargetOf(like), like_name, permissions, file));
    *file = WrapFile(std::move(*file), EntryPath(*this, name));
    return Status::Ok();
  }
  Status Remove(const std::string& name) override { return target_->Remove(name); }
  Status Rename(const std::string& from, Directory& to, const std::string& to_name) override {
    return target_->Rename(from, *TargetOf(&to), to_name);
  }
  Status RenameNoReplace(const std::string& from, Directory& to,
                         const std::string& to_name) override {
    return target_->RenameNoReplace(from, *TargetOf(&to), to_name);
  }
  Status MakeDirectory(const std::string& name, Directory* like, const std::string& like_name,
                       std::unique_ptr<Directory>* made) override {
    VORTANELLE_RETURN_IF_ERROR(target_->MakeDirectory(name, TargetOf(like), like_name, made));
    *made = WrapDirectory(std::move(*made));
    return Status::Ok();
  }
  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    VORTANELLE_RETURN_IF_ERROR(target_->OpenDirectory(name, directory));
    *directory = WrapDirectory(std::move(*directory));
    return Status::Ok();
  }
  Status RemoveDirectory(const std::string& name) override {
    return target_->RemoveDirectory(name);
  }
  Status CanKeepOwner(const std::string& name, bool* can, std::string* owner) override {
    return target_->CanKeepOwner(name, can, owner);
  }
  Status MayWriteIn() override { return target_->MayWriteIn(); }
  Status Sync() override { return target_->Sync(); }

 private:
  std::unique_ptr<Directory> target_;
};

class ForwardingFileSystem : public FileSystem, protected ForwardingWraps {
 public:
  explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    VORTANELLE_RETURN_IF_ERROR(target_.Open(path, mode, file));
    *file = WrapFile(std::move(*file), path);
    return Status::Ok();
  }
  Status CreateExclusive(const std::string& path, const std::string& like_path,
                         std::unique_ptr<File>* file) override {
    VORTANELLE_RETURN_IF_ERROR(target_.CreateExclusive(path, like_path, file));
    *file = WrapFile(std::move(*file), path);
    return Status::Ok();
  }
  Status CreateExclusiveWithin(const std::string& path, const std::string& like_path,
                               uint32_t permissions, std::unique_ptr<File>* file) override {
    VORTANELLE_RETURN_IF_ERROR(target_.CreateExclusiveWithin(path, like_path, permissions, file));
    *file = WrapFile(std::move(*file), path);
    return Status::Ok();
  }
  Status Remove(const std::string& path) override { return target_.Remove(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return target_.Rename(from, to);
  }
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    return target_.RenameNoReplace(from, to);
  }
  Status List(const std::string& directory, std::vector<std::string>* names) override {
    return target_.List(directory, names);
  }
  Status Kind(const std::string& path, EntryKind* kind) override {
    return target_.Kind(path, kind);
  }
  Status Identify(const std::string& path, FileIdentity* identity) override {
    return target_.Identify(path, identity);
  }
  Status MakeDirectory(const std::string& path, const std::string& like_path) override {
    return target_.MakeDirectory(path, like_path);
  }
  Status RemoveDirectory(const std::string& path) override { return target_.RemoveDirectory(path); }
  Status LockDirectory(const std::string& directory, LockMode mode,
                       std::unique_ptr<DirectoryLock>* lock) override {
    return target_.LockDirectory(directory, mode, lock);
  }
  Status CanKeepOwner(const std::string& path, bool* can, std::string* owner) override {
    return target_.CanKeepOwner(path, can, owner);
  }
  Status SyncDirectory(const std::string& directory) override {
    return target_.SyncDirectory(directory);
  }
  Status SyncDirectories(const std::string& first, const std::string& second,
                         bool at_once) override {
    return target_.SyncDirectories(first, second, at_once);
  }
  Status SyncDirectoryWhile(const std::string& directory, const std::function<Status()>& work,
                            bool at_once) override {
    return target_.SyncDirectoryWhile(directory, work, at_once);
  }
  bool SyncsOnAnyThread() const override { return target_.SyncsOnAnyThread(); }
  Status MayWriteIn(const std::string& directory) override { return target_.MayWriteIn(directory); }
  Status OpenDirectory(const std::string& path, std::unique_ptr<Directory>* directory) override {
    VORTANELLE_RETURN_IF_ERROR(target_.OpenDirectory(path, directory));
    *directory = WrapDirectory(std::move(*directory));
    return Status::Ok();
  }

 protected:
  FileSystem& target() { return target_; }

 private:
  FileSystem& target_;
};

}  // namespace vortanelle

#endif  // VORTANELLE_FILES_FORWARDING_FILE_SYSTEM_H_
