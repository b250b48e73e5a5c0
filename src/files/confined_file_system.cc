#include "files/confined_file_system.h"

#include <cerrno>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace vortanelle {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Whether `path` begins with `prefix`, either separator matching either,
// as both name the same directories on Windows.
bool StartsWith(const std::string& path, const std::string& prefix) {
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (path[i] != prefix[i] && !(IsSeparator(path[i]) && IsSeparator(prefix[i]))) return false;
  }
  return true;
}

bool IsEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (IsSeparator(c)) return false;
  }
  return true;
}

// A handle of a confined file system, lent out: every call goes to it.
class LentDirectory : public Directory {
 public:
  explicit LentDirectory(Directory& held) : held_(held) {}

  static Directory* HeldBy(Directory* directory) {
    auto* lent = dynamic_cast<LentDirectory*>(directory);
    return lent ? &lent->held_ : directory;
  }

  const std::string& path() const override { return held_.path(); }
  Status Identify(FileIdentity* identity) override { return held_.Identify(identity); }
  Status Kind(const std::string& name, EntryKind* kind) override { return held_.Kind(name, kind); }
  Status IdentifyEntry(const std::string& name, FileIdentity* identity) override {
    return held_.IdentifyEntry(name, identity);
  }
  Status List(std::vector<std::string>* names) override { return held_.List(names); }
  Status Open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) override {
    return held_.Open(name, mode, file);
  }
  Status CreateExclusive(const std::string& name, Directory* like, const std::string& like_name,
                         uint32_t permissions, std::unique_ptr<File>* file) override {
    return held_.CreateExclusive(name, HeldBy(like), like_name, permissions, file);
  }
  Status Remove(const std::string& name) override { return held_.Remove(name); }
  Status Rename(const std::string& from, Directory& to, const std::string& to_name) override {
    return held_.Rename(from, *HeldBy(&to), to_name);
  }
  Status RenameNoReplace(const std::string& from, Directory& to,
                         const std::string& to_name) override {
    return held_.RenameNoReplace(from, *HeldBy(&to), to_name);
  }
  Status MakeDirectory(const std::string& name, Directory* like, const std::string& like_name,
                       std::unique_ptr<Directory>* made) override {
    return held_.MakeDirectory(name, HeldBy(like), like_name, made);
  }
  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    return held_.OpenDirectory(name, directory);
  }
  Status RemoveDirectory(const std::string& name) override { return held_.RemoveDirectory(name); }
  Status CanKeepOwner(const std::string& name, bool* can, std::string* owner) override {
    return held_.CanKeepOwner(name, can, owner);
  }
  Status MayWriteIn() override { return held_.MayWriteIn(); }
  Status Sync() override { return held_.Sync(); }

 private:
  Directory& held_;
};

}  // namespace

ConfinedFileSystem::ConfinedFileSystem(FileSystem& base, std::string directory,
                                       std::unique_ptr<Directory> held)
    : base_(base), directory_(std::move(directory)), top_(std::move(held)) {}

Status ConfinedFileSystem::Confine(FileSystem& base, const std::string& directory,
                                   std::unique_ptr<ConfinedFileSystem>* confined) {
  std::unique_ptr<Directory> held;
  VORTANELLE_RETURN_IF_ERROR(base.OpenDirectory(directory, &held));
  confined->reset(new ConfinedFileSystem(base, WithSeparator(directory), std::move(held)));
  return Status::Ok();
}

Status ConfinedFileSystem::Outside(const std::string& path) const {
  return Status::Error(EPERM, path,
                       "it is outside " + directory_ + " and the folders VORTANELLE holds there");
}

bool ConfinedFileSystem::IsTop(const std::string& path) const {
  const std::string with_separator = WithSeparator(path);
  return with_separator.size() == directory_.size() && StartsWith(with_separator, directory_);
}

Status ConfinedFileSystem::Resolve(const std::string& path, Directory** directory,
                                   std::string* name) {
  if (path.size() <= directory_.size() || !StartsWith(path, directory_)) return Outside(path);
  const std::string rest = path.substr(directory_.size());
  size_t separator = rest.find_first_of("/\\");
  if (separator == std::string::npos) {
    if (!IsEntryName(rest)) return Outside(path);
    *directory = top_.get();
    *name = rest;
    return Status::Ok();
  }
  const std::string folder = rest.substr(0, separator);
  *name = rest.substr(separator + 1);
  if (!IsEntryName(folder) || !IsEntryName(*name)) return Outside(path);
  return Folder(folder, directory);
}

Status ConfinedFileSystem::ResolveDirectory(const std::string& path, Directory** directory) {
  if (IsTop(path)) {
    *directory = top_.get();
    return Status::Ok();
  }
  std::string trimmed = path;
  while (!trimmed.empty() && IsSeparator(trimmed.back())) trimmed.pop_back();
  Directory* parent = nullptr;
  std::string name;
  VORTANELLE_RETURN_IF_ERROR(Resolve(trimmed, &parent, &name));
  if (parent != top_.get()) return Outside(path);
  return Folder(name, directory);
}

Status ConfinedFileSystem::Folder(const std::string& name, Directory** folder) {
  auto it = folders_.find(name);
  if (it == folders_.end()) {
    std::unique_ptr<Directory> held;
    VORTANELLE_RETURN_IF_ERROR(top_->OpenDirectory(name, &held));
    it = folders_.emplace(name, std::move(held)).first;
  }
  *folder = it->second.get();
  return Status::Ok();
}

Status ConfinedFileSystem::Open(const std::string& path, OpenMode mode,
                                std::unique_ptr<File>* file) {
  Directory* directory = nullptr;
  std::string name;
  VORTANELLE_RETURN_IF_ERROR(Resolve(path, &directory, &name));
  return directory->Open(name, mode, file);
}

// As the platform's file system does it: a file made like another keeps
// all the bits that one has; one made like none is made 0644 (less the
// umask).
Status ConfinedFileSystem::CreateExclusive(const std::string& path, const std::string& like_path,
                                           std::unique_ptr<File>* file) {
  return CreateExclusiveWithin(path, like_path, like_path.empty() ? 0644 : 07777, file);
}

Status ConfinedFileSystem::CreateExclusiveWithin(const std::string& path,
                                                 const std::string& like_path, uint32_t permissions,
                                                 std::unique_ptr<File>* file) {
  Directory* like = nullptr;
  std::string like_name;
  if (!like_path.empty()) VORTANELLE_RETURN_IF_ERROR(Resolve(like_path, &like, &like_name));
  Directory* directory = nullptr;
  std::string name;
  VORTANELLE_RETURN_IF_ERROR(Resolve(path, &directory, &name));
  return directory->CreateExclusive(name, like, like_name, permissions, file);
}

Status ConfinedFileSystem::Remove(const std::string& path) {
  Directory* directory = nullptr;
  std::string name;
  VORTANELLE_RETURN_IF_ERROR(Resolve(path, &directory, &name));
  return directory->Remove(name);
}

Status ConfinedFileSystem::Move(const std::string& from, const std::string& to, bool replace) {
  Directory *from_directory = nullptr, *to_directory = nullptr;
  std::string from_name, to_name;
  VORTANELLE_RETURN_IF_ERROR(Resolve(from, &from_directory, &from_name));
  VORTANELLE_RETURN_IF_ERROR(Resolve(to, &to_directory, &to_name));
  if (replace) return from_directory->Rename(from_name, *to_directory, to_name);
  return from_directory->RenameNoReplace(from_name, *to_directory, to_name);
}

Status ConfinedFileSystem::Rename(const std::string& from, const std::string& to) {
  return Move(from, to, /*replace=*/true);
}

Status ConfinedFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  return Move(from, to, /*replace=*/false);
}

Status ConfinedFileSystem::List(const std::string& path, std::vector<std::string>* names) {
  Directory* directory = nullptr;
  VORTANELLE_RETURN_IF_ERROR(ResolveDirectory(path, &directory));
  return directory->List(names);
}

// An entry of a folder that is not there is missing, as a path through
// it would be.
Status ConfinedFileSystem::Kind(const std::string& path, EntryKind* kind) {
  if (IsTop(path)) {
    *kind = EntryKind::kDirectory;
    return Status::Ok();
  }
  Directory* directory = nullptr;
  std::string name;
  Status status = Resolve(path, &directory, &name);
  if (status.code() == ENOENT || status.code() == ENOTDIR) {
    *kind = EntryKind::kMissing;
    return Status::Ok();
  }
  VORTANELLE_RETURN_IF_ERROR(status);
  return directory->Kind(name, kind);
}

Status ConfinedFileSystem::Identify(const std::string& path, FileIdentity* identity) {
  Directory* directory = nullptr;
  std::string name;
  VORTANELLE_RETURN_IF_ERROR(Resolve(path, &directory, &name));
  return directory->IdentifyEntry(name, identity);
}

Status ConfinedFileSystem::MakeDirectory(const std::string& path, const std::string& like_path) {
  Directory* like = nullptr;
  std::string like_name;
  if (!like_path.empty()) VORTANELLE_RETURN_IF_ERROR(Resolve(like_path, &like, &like_name));
  Directory* parent = nullptr;
  std::string name;
  VORTANELLE_RETURN_IF_ERROR(Resolve(path, &parent, &name));
  if (parent != top_.get()) return Outside(path);
  std::unique_ptr<Directory> made;
  VORTANELLE_RETURN_IF_ERROR(top_->MakeDirectory(name, like, like_name, &made));
  folders_[name] = std::move(made);
  return Status::Ok();
}

// The folder is let go first: some systems remove no directory that is
// held open.
Status ConfinedFileSystem::RemoveDirectory(const std::string& path) {
  Directory* parent = nullptr;
  std::string name;
  VORTANELLE_RETURN_IF_ERROR(Resolve(path, &parent, &name));
  if (parent != top_.get()) return Outside(path);
  folders_.erase(name);
  return top_->RemoveDirectory(name);
}

Status ConfinedFileSystem::LockDirectory(const std::string& directory, LockMode mode,
                                         std::unique_ptr<DirectoryLock>* lock) {
  if (!IsTop(directory)) return Outside(directory);
  return base_.LockDirectory(directory, mode, lock);
}

Status ConfinedFileSystem::CanKeepOwner(const std::string& path, bool* can, std::string* owner) {
  Directory* directory = nullptr;
  std::string name;
  VORTANELLE_RETURN_IF_ERROR(Resolve(path, &directory, &name));
  return directory->CanKeepOwner(name, can, owner);
}

Status ConfinedFileSystem::SyncDirectory(const std::string& path) {
  Directory* directory = nullptr;
  VORTANELLE_RETURN_IF_ERROR(ResolveDirectory(path, &directory));
  return directory->Sync();
}

// Both held before either is flushed, so that the thread only flushes.
Status ConfinedFileSystem::SyncDirectories(const std::string& first, const std::string& second,
                                           bool at_once) {
  Directory* held_first = nullptr;
  Directory* held_second = nullptr;
  VORTANELLE_RETURN_IF_ERROR(ResolveDirectory(first, &held_first));
  VORTANELLE_RETURN_IF_ERROR(ResolveDirectory(second, &held_second));
  return FlushWhile(
      *held_first, [held_second] { return held_second->Sync(); }, at_once);
}

Status ConfinedFileSystem::SyncDirectoryWhile(const std::string& directory,
                                              const std::function<Status()>& work, bool at_once) {
  Directory* held = nullptr;
  VORTANELLE_RETURN_IF_ERROR(ResolveDirectory(directory, &held));
  return FlushWhile(*held, work, at_once);
}

Status ConfinedFileSystem::FlushWhile(Directory& held, const std::function<Status()>& work,
                                      bool at_once) {
  Status flushed;
  std::thread flushing;
  if (at_once && base_.SyncsOnAnyThread()) {
    try {
      flushing = std::thread([&] { flushed = held.Sync(); });
    } catch (const std::system_error&) {
      // No thread to spare: one after the other.
    } catch (const std::bad_alloc&) {
    }
  }
  if (!flushing.joinable()) {
    flushed = held.Sync();
    if (!flushed.ok()) return flushed;
  }
  // Joined however the work ends, an exception included.
  struct Joined {
    std::thread& thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  };
  Status worked;
  {
    Joined joined{flushing};
    worked = work();
  }
  return flushed.ok() ? worked : flushed;
}

Status ConfinedFileSystem::MayWriteIn(const std::string& directory) {
  Directory* held = nullptr;
  VORTANELLE_RETURN_IF_ERROR(ResolveDirectory(directory, &held));
  return held->MayWriteIn();
}

Status ConfinedFileSystem::OpenDirectory(const std::string& path,
                                         std::unique_ptr<Directory>* directory) {
  Directory* held = nullptr;
  VORTANELLE_RETURN_IF_ERROR(ResolveDirectory(path, &held));
  *directory = std::make_unique<LentDirectory>(*held);
  return Status::Ok();
}

}  // namespace vortanelle
