#include "files/memory_file_system.h"

#include <cerrno>
#include <cstring>

namespace vortanelle {

// Both '/' and '\\' separate, so that tests can use the paths of either
// platform: paths are kept with '/' only.
std::string MemoryFileSystem::Canonical(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

namespace {

// "/a/b/" and "/a/b" name the same directory.
std::string WithoutTrailingSlash(std::string path) {
  // Canonical goes first so that a '\\' at the end is stripped too. The loop stops at one
  // character, which keeps the root "/" from becoming empty.
  path = MemoryFileSystem::Canonical(std::move(path));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Expects a path in '/' form. "/a/b.dat" gives "/a", and "/a.dat" gives "/", where the plain
// substr would give an empty string. A name without a slash, as "a.dat", gives ".", which is a
// directory only once SetDirectory has added it.
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<MemoryFileSystem::FileData> data, bool writable, std::string path)
      : data_(std::move(data)), writable_(writable), path_(std::move(path)) {}

  Status ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    const std::string& bytes = data_->bytes;
    *got = 0;
    // Past the end, the unsigned subtraction below would wrap, so such a read gives 0 bytes and
    // still succeeds. With 13 bytes held, a read of 8 at offset 9 gets min(8, 4) = 4.
    if (offset < bytes.size()) {
      *got = static_cast<size_t>(std::min<uint64_t>(n, bytes.size() - offset));
      std::memcpy(buffer, bytes.data() + offset, *got);
    }
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    if (!writable_) return Status::Error(EBADF, path_);
    std::string& bytes = data_->bytes;
    if (bytes.size() < offset + n) bytes.resize(offset + n, '\0');
    std::memcpy(bytes.data() + offset, buffer, n);
    ++data_->version;
    ++data_->changes;
    return Status::Ok();
  }

  Status Size(uint64_t* size) override {
    *size = data_->bytes.size();
    return Status::Ok();
  }
  Status Identify(FileIdentity* identity) override {
    *identity = {1, data_->inode, data_->bytes.size(), data_->version, 0600, data_->changes};
    return Status::Ok();
  }
  Status Sync() override { return Status::Ok(); }
  Status Close() override { return Status::Ok(); }

 private:
  // Shared ownership keeps the bytes alive for an open handle after the path is removed or
  // replaced in the table.
  std::shared_ptr<MemoryFileSystem::FileData> data_;
  bool writable_;
  std::string path_;
};

}  // namespace

// While exclusive is true, shared is 0: LockDirectory grants neither mode beside an exclusive
// holder, nor an exclusive lock beside shared ones. The default values mean unlocked, so an entry
// may stay in the table after its release.
struct MemoryFileSystem::LockState {
  int shared = 0;
  bool exclusive = false;
};

// Shares the table with the file system, so that it may go first.
class MemoryFileSystem::HeldLock : public DirectoryLock {
 public:
  HeldLock(std::shared_ptr<std::map<std::string, LockState>> locks, std::string directory,
           LockMode mode)
      : locks_(std::move(locks)), directory_(std::move(directory)), mode_(mode) {}
  ~HeldLock() override {
    // Finds the entry that LockDirectory changed, by the same stripped path, and undoes just the
    // part this mode took.
    LockState& state = (*locks_)[directory_];
    if (mode_ == LockMode::kExclusive) {
      state.exclusive = false;
    } else {
      --state.shared;
    }
  }

 private:
  std::shared_ptr<std::map<std::string, LockState>> locks_;
  std::string directory_;
  LockMode mode_;
};

class MemoryFileSystem::HeldDirectory : public PathDirectory {
 public:
  HeldDirectory(MemoryFileSystem& fs, const std::string& path, uint64_t inode)
      : PathDirectory(fs, path), fs_(fs), inode_(inode) {}

 protected:
  Status Check() override {
    if (fs_.DirectoryInode(path()) != inode_) return Status::Error(ENOENT, path());
    return Status::Ok();
  }
  Status IdentifySelf(FileIdentity* identity) override {
    *identity = {1, inode_, 0, 0, 0700};
    return Status::Ok();
  }

 private:
  MemoryFileSystem& fs_;
  uint64_t inode_;
};

MemoryFileSystem::MemoryFileSystem()
    : locks_(std::make_shared<std::map<std::string, LockState>>()) {
  AddDirectory("/");
}

void MemoryFileSystem::AddDirectory(const std::string& dir) {
  directories_.insert(dir);
  directory_inodes_[dir] = next_inode_++;
}

uint64_t MemoryFileSystem::DirectoryInode(const std::string& path) const {
  auto it = directory_inodes_.find(WithoutTrailingSlash(path));
  return it == directory_inodes_.end() ? 0 : it->second;
}

Status MemoryFileSystem::OpenDirectory(const std::string& path_as_given,
                                       std::unique_ptr<Directory>* directory) {
  const std::string dir = WithoutTrailingSlash(path_as_given);
  if (!DirectoryExists(dir)) {
    return Status::Error(EntryExists(dir) ? ENOTDIR : ENOENT, path_as_given);
  }
  *directory = std::make_unique<HeldDirectory>(*this, path_as_given, DirectoryInode(dir));
  return Status::Ok();
}

MemoryFileSystem::~MemoryFileSystem() = default;

bool MemoryFileSystem::DirectoryExists(const std::string& path) const {
  return directories_.count(WithoutTrailingSlash(path)) > 0;
}

// The path must already be in '/' form, since only the directory lookup converts it.
bool MemoryFileSystem::EntryExists(const std::string& path) const {
  return files_.count(path) || DirectoryExists(path) || links_.count(path) || others_.count(path);
}

MemoryFileSystem::Data MemoryFileSystem::NewData(std::string bytes) {
  auto data = std::make_shared<FileData>();
  data->bytes = std::move(bytes);
  // Numbers are not reused, so a file made anew under an old path can be told from the one before.
  data->inode = next_inode_++;
  return data;
}

Status MemoryFileSystem::Open(const std::string& path_as_given, OpenMode mode,
                              std::unique_ptr<File>* file) {
  const std::string path = Canonical(path_as_given);
  if (DirectoryExists(path)) return Status::Error(EISDIR, path);
  if (links_.count(path)) return Status::Error(ELOOP, path);
  if (others_.count(path)) return Status::Error(EINVAL, path);
  auto it = files_.find(path);
  if (it == files_.end()) return Status::Error(ENOENT, path);
  bool writable = mode == OpenMode::kReadWrite;
  // Checked at opening only: a handle opened for writing earlier keeps working after SetReadOnly.
  if (writable && read_only_.count(path)) return Status::Error(EACCES, path);
  *file = std::make_unique<MemoryFile>(it->second, writable, path);
  return Status::Ok();
}

Status MemoryFileSystem::CreateExclusive(const std::string& path_as_given,
                                         const std::string& /*like_path*/,
                                         std::unique_ptr<File>* file) {
  const std::string path = Canonical(path_as_given);
  // Any kind of entry blocks the name, a link or a directory as well as a file.
  if (EntryExists(path)) return Status::Error(EEXIST, path);
  if (!DirectoryExists(ParentOf(path))) return Status::Error(ENOENT, path);
  Data data = NewData({});
  files_[path] = data;
  *file = std::make_unique<MemoryFile>(data, true, path);
  return Status::Ok();
}

Status MemoryFileSystem::CreateExclusiveWithin(const std::string& path,
                                               const std::string& like_path,
                                               uint32_t /*permissions*/,
                                               std::unique_ptr<File>* file) {
  return CreateExclusive(path, like_path, file);
}

Status MemoryFileSystem::Remove(const std::string& path_as_given) {
  const std::string path = Canonical(path_as_given);
  if (DirectoryExists(path)) return Status::Error(EISDIR, path);
  // The sum makes all three erases run, where || would stop at the first success.
  if (files_.erase(path) + links_.erase(path) + others_.erase(path) == 0) {
    return Status::Error(ENOENT, path);
  }
  // Otherwise a file made later under this path would inherit the mark.
  read_only_.erase(path);
  return Status::Ok();
}

// Files, links and other entries move; directories are never renamed here.
Status MemoryFileSystem::Rename(const std::string& from_as_given, const std::string& to_as_given) {
  const std::string from = Canonical(from_as_given);
  const std::string to = Canonical(to_as_given);
  if (DirectoryExists(to)) return Status::Error(EISDIR, to);
  if (!DirectoryExists(ParentOf(to))) return Status::Error(ENOENT, to);
  if (auto it = files_.find(from); it != files_.end()) {
    Data data = it->second;
    bool read_only = read_only_.erase(from) > 0;
    files_.erase(it);
    links_.erase(to);
    others_.erase(to);
    files_[to] = data;
    if (read_only) read_only_.insert(to);
    if (stamp_renames_) ++data->version;
    return Status::Ok();
  }
  if (auto it = links_.find(from); it != links_.end()) {
    std::string target = it->second;
    links_.erase(it);
    files_.erase(to);
    others_.erase(to);
    links_[to] = target;
    return Status::Ok();
  }
  if (others_.erase(from)) {
    files_.erase(to);
    links_.erase(to);
    others_.insert(to);
    return Status::Ok();
  }
  return Status::Error(ENOENT, from);
}

Status MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (EntryExists(Canonical(to))) return Status::Error(EEXIST, to);
  return Rename(from, to);
}

Status MemoryFileSystem::List(const std::string& directory, std::vector<std::string>* names) {
  names->clear();
  std::string dir = WithoutTrailingSlash(directory);
  if (!DirectoryExists(dir)) return Status::Error(ENOENT, directory);
  // Takes direct children only: listing "/a" gives "b.dat" for "/a/b.dat" but skips "/a/c/d.dat",
  // whose parent is "/a/c". The first test matters for "/", which is its own parent and would
  // otherwise list itself. Names come table by table, not in one sorted order.
  auto add_child = [&](const std::string& path) {
    if (path != dir && ParentOf(path) == dir) {
      names->push_back(path.substr(path.rfind('/') + 1));
    }
  };
  for (const auto& [path, data] : files_) add_child(path);
  for (const auto& [path, target] : links_) add_child(path);
  for (const std::string& path : others_) add_child(path);
  for (const std::string& path : directories_) add_child(path);
  return Status::Ok();
}

Status MemoryFileSystem::Kind(const std::string& path_as_given, EntryKind* kind) {
  // A missing path is an answer here, not an error: the Status is Ok and the kind is kMissing.
  const std::string path = Canonical(path_as_given);
  *kind = files_.count(path)      ? EntryKind::kFile
          : DirectoryExists(path) ? EntryKind::kDirectory
          : links_.count(path)    ? EntryKind::kLink
          : others_.count(path)   ? EntryKind::kOther
                                  : EntryKind::kMissing;
  return Status::Ok();
}

void MemoryFileSystem::SetHardLink(const std::string& path, const std::string& existing) {
  files_[Canonical(path)] = files_.at(Canonical(existing));
}

Status MemoryFileSystem::Identify(const std::string& path_as_given, FileIdentity* identity) {
  const std::string path = Canonical(path_as_given);
  auto it = files_.find(path);
  if (it == files_.end()) {
    return Status::Error(EntryExists(path) ? EINVAL : ENOENT, path);
  }
  const FileData& data = *it->second;
  *identity = {1, data.inode, data.bytes.size(), data.version, 0600, data.changes};
  return Status::Ok();
}

Status MemoryFileSystem::MakeDirectory(const std::string& path, const std::string& /*like_path*/) {
  std::string dir = WithoutTrailingSlash(path);
  if (EntryExists(dir)) return Status::Error(EEXIST, path);
  if (!DirectoryExists(ParentOf(dir))) return Status::Error(ENOENT, path);
  AddDirectory(dir);
  return Status::Ok();
}

Status MemoryFileSystem::RemoveDirectory(const std::string& path) {
  std::string dir = WithoutTrailingSlash(path);
  if (!DirectoryExists(dir)) return Status::Error(EntryExists(dir) ? ENOTDIR : ENOENT, path);
  std::vector<std::string> names;
  VORTANELLE_RETURN_IF_ERROR(List(dir, &names));
  if (!names.empty()) return Status::Error(ENOTEMPTY, path);
  directories_.erase(dir);
  directory_inodes_.erase(dir);
  return Status::Ok();
}

Status MemoryFileSystem::LockDirectory(const std::string& directory, LockMode mode,
                                       std::unique_ptr<DirectoryLock>* lock) {
  std::string dir = WithoutTrailingSlash(directory);
  if (!DirectoryExists(dir)) return Status::Error(ENOENT, directory);
  // Creates an unlocked entry on first use. Two shared holders bring shared to 2, and an exclusive
  // request is refused until both are destroyed.
  LockState& state = (*locks_)[dir];
  if (state.exclusive || (mode == LockMode::kExclusive && state.shared > 0)) {
    return Status::Error(kDirectoryBusy, directory);
  }
  if (mode == LockMode::kExclusive) {
    state.exclusive = true;
  } else {
    ++state.shared;
  }
  *lock = std::make_unique<HeldLock>(locks_, dir, mode);
  return Status::Ok();
}

Status MemoryFileSystem::CanKeepOwner(const std::string& path_as_given, bool* can,
                                      std::string* owner) {
  // Only paths given to SetForeignOwner are found; any other path, even a missing one, can keep
  // its owner and gives an empty name.
  auto it = foreign_owners_.find(Canonical(path_as_given));
  *can = it == foreign_owners_.end();
  *owner = *can ? std::string() : it->second;
  return Status::Ok();
}

Status MemoryFileSystem::SyncDirectory(const std::string& directory) {
  if (!DirectoryExists(directory)) return Status::Error(ENOENT, directory);
  return Status::Ok();
}

Status MemoryFileSystem::MayWriteIn(const std::string& directory) {
  const std::string dir = WithoutTrailingSlash(directory);
  if (!DirectoryExists(dir)) return Status::Error(ENOENT, directory);
  if (read_only_.count(dir) || read_only_.count(Canonical(directory))) {
    return Status::Error(EACCES, directory);
  }
  return Status::Ok();
}

void MemoryFileSystem::SetFile(const std::string& path_as_given, std::string bytes) {
  const std::string path = Canonical(path_as_given);
  SetDirectory(ParentOf(path));
  links_.erase(path);
  others_.erase(path);
  auto it = files_.find(path);
  if (it == files_.end()) {
    files_[path] = NewData(std::move(bytes));
  } else {
    it->second->bytes = std::move(bytes);
    ++it->second->version;
    ++it->second->changes;
  }
}

void MemoryFileSystem::SetFileKeepingTime(const std::string& path, std::string bytes) {
  FileData& data = *files_.at(Canonical(path));
  data.bytes = std::move(bytes);
  ++data.changes;
}

void MemoryFileSystem::SetLink(const std::string& path_as_given, const std::string& target) {
  const std::string path = Canonical(path_as_given);
  SetDirectory(ParentOf(path));
  files_.erase(path);
  others_.erase(path);
  links_[path] = target;
}

void MemoryFileSystem::SetOther(const std::string& path_as_given) {
  const std::string path = Canonical(path_as_given);
  SetDirectory(ParentOf(path));
  files_.erase(path);
  links_.erase(path);
  others_.insert(path);
}

void MemoryFileSystem::SetDirectory(const std::string& path) {
  std::string dir = WithoutTrailingSlash(path);
  files_.erase(dir);
  links_.erase(dir);
  others_.erase(dir);
  while (!DirectoryExists(dir)) {
    AddDirectory(dir);
    dir = ParentOf(dir);
  }
}

bool MemoryFileSystem::HasFile(const std::string& path_as_given) const {
  const std::string path = Canonical(path_as_given);
  return files_.count(path) > 0;
}

std::string MemoryFileSystem::FileBytes(const std::string& path_as_given) const {
  const std::string path = Canonical(path_as_given);
  auto it = files_.find(path);
  // A missing file and an empty one both give an empty string; HasFile tells them apart.
  return it == files_.end() ? std::string() : it->second->bytes;
}

std::map<std::string, std::string> MemoryFileSystem::Snapshot() const {
  std::map<std::string, std::string> all;
  // Bytes are copied, so later writes leave a snapshot unchanged. Directories are not included and
  // come from Directories().
  for (const auto& [path, data] : files_) all[path] = data->bytes;
  for (const auto& [path, target] : links_) all[path] = "-> " + target;
  for (const std::string& path : others_) all[path] = "<other>";
  return all;
}

std::set<std::string> MemoryFileSystem::Directories() const { return directories_; }

void MemoryFileSystem::SetReadOnly(const std::string& path_as_given, bool read_only) {
  const std::string path = Canonical(path_as_given);
  if (read_only) {
    // The mark is kept by path and needs no file there yet; Rename carries it along with a file.
    read_only_.insert(path);
  } else {
    read_only_.erase(path);
  }
}

void MemoryFileSystem::SetForeignOwner(const std::string& path, const std::string& owner) {
  foreign_owners_[Canonical(path)] = owner;
}

}  // namespace vortanelle
