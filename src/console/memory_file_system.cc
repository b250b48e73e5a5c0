/*
 * Holds whole files as strings in a map keyed by path, with directories and read-only marks as two
 * sets of paths beside it. Paths are turned to '/' before any lookup. Open and CreateExclusive
 * hand out a MemoryFile that shares its string with the map, so a write through it shows at once
 * in FileBytes and in other handles on that string. CreateExclusive, Rename and MakeDirectory need
 * the parent directory to be there; SetFile makes the missing ones itself.
 */
#include "console/memory_file_system.h"

#include <cerrno>
#include <cstring>

namespace vortanelle {
namespace {

}  // namespace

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
  // Canonical goes first so that a trailing '\\' is cut too. The loop below stops at one
  // character, which keeps "/" as the root.
  path = MemoryFileSystem::Canonical(std::move(path));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Expects '/' separators. "/a/b" gives "/a", "/a" gives "/", and "x" gives "."; "/" and "." are
// their own parents, which List and SetFile have to allow for.
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<std::string> bytes, bool writable, std::string path)
      : bytes_(std::move(bytes)), writable_(writable), path_(std::move(path)) {}

  Status ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    *got = 0;
    // Also keeps the subtraction below from wrapping. With 10 bytes, a read of 5 at offset 8 gives
    // 2; a read at the end gives 0 and Ok.
    if (offset < bytes_->size()) {
      *got = static_cast<size_t>(std::min<uint64_t>(n, bytes_->size() - offset));
      std::memcpy(buffer, bytes_->data() + offset, *got);
    }
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    if (!writable_) return Status::Error(EBADF, path_);
    // A gap is filled with zeros: 2 bytes written at offset 5 of a 3-byte file make it 7 bytes
    // long, with offsets 3 and 4 zero.
    if (bytes_->size() < offset + n) bytes_->resize(offset + n, '\0');
    std::memcpy(bytes_->data() + offset, buffer, n);
    return Status::Ok();
  }

  Status Size(uint64_t* size) override {
    *size = bytes_->size();
    return Status::Ok();
  }
  Status Sync() override { return Status::Ok(); }
  Status Close() override { return Status::Ok(); }

 private:
  // Shared with files_, so the handle stays usable after the file is removed or renamed.
  std::shared_ptr<std::string> bytes_;
  bool writable_;
  std::string path_;
};

}  // namespace

// Without the root, CreateExclusive("/x") and MakeDirectory("/a") would find no parent and fail.
MemoryFileSystem::MemoryFileSystem() { directories_.insert("/"); }

bool MemoryFileSystem::DirectoryExists(const std::string& path) const {
  return directories_.count(WithoutTrailingSlash(path)) > 0;
}

Status MemoryFileSystem::Open(const std::string& path_as_given, OpenMode mode,
                              std::unique_ptr<File>* file) {
  const std::string path = Canonical(path_as_given);
  if (DirectoryExists(path)) return Status::Error(EISDIR, path);
  auto it = files_.find(path);
  if (it == files_.end()) return Status::Error(ENOENT, path);
  bool writable = mode == OpenMode::kReadWrite;
  if (writable && read_only_.count(path)) return Status::Error(EACCES, path);
  *file = std::make_unique<MemoryFile>(it->second, writable, path);
  return Status::Ok();
}

Status MemoryFileSystem::CreateExclusive(const std::string& path_as_given,
                                         const std::string& /*like_path*/,
                                         std::unique_ptr<File>* file) {
  const std::string path = Canonical(path_as_given);
  if (files_.count(path) || DirectoryExists(path)) {
    return Status::Error(EEXIST, path);
  }
  if (!DirectoryExists(ParentOf(path))) return Status::Error(ENOENT, path);
  auto bytes = std::make_shared<std::string>();
  files_[path] = bytes;
  *file = std::make_unique<MemoryFile>(bytes, true, path);
  return Status::Ok();
}

Status MemoryFileSystem::Remove(const std::string& path_as_given) {
  const std::string path = Canonical(path_as_given);
  if (DirectoryExists(path)) return Status::Error(EISDIR, path);
  if (files_.erase(path) == 0) return Status::Error(ENOENT, path);
  read_only_.erase(path);
  return Status::Ok();
}

Status MemoryFileSystem::Rename(const std::string& from_as_given, const std::string& to_as_given) {
  const std::string from = Canonical(from_as_given);
  const std::string to = Canonical(to_as_given);
  auto it = files_.find(from);
  if (it == files_.end()) return Status::Error(ENOENT, from);
  if (DirectoryExists(to)) return Status::Error(EISDIR, to);
  if (!DirectoryExists(ParentOf(to))) return Status::Error(ENOENT, to);
  // Keeps the bytes alive over the erase, so renaming a file to itself works as well. The checks
  // come before the first change, so a failed rename leaves both names as they were.
  Bytes bytes = it->second;
  files_.erase(it);
  files_[to] = bytes;
  return Status::Ok();
}

Status MemoryFileSystem::List(const std::string& directory,
                              std::vector<std::string>* names) {
  names->clear();
  std::string dir = WithoutTrailingSlash(directory);
  if (!DirectoryExists(dir)) return Status::Error(ENOENT, directory);
  auto add_children = [&](const std::string& path) {
    // The first test is needed because "/" is its own parent and would list itself under an empty
    // name. Just direct children count: for "/a", "/a/c/d" is passed over, but the directory
    // "/a/c" gives "c".
    if (path != dir && ParentOf(path) == dir) {
      names->push_back(path.substr(path.rfind('/') + 1));
    }
  };
  for (const auto& [path, bytes] : files_) add_children(path);
  for (const std::string& path : directories_) add_children(path);
  return Status::Ok();
}

// A missing path is an answer here, not an error.
Status MemoryFileSystem::Kind(const std::string& path_as_given, EntryKind* kind) {
  const std::string path = Canonical(path_as_given);
  *kind = files_.count(path)       ? EntryKind::kFile
          : DirectoryExists(path)  ? EntryKind::kDirectory
                                   : EntryKind::kMissing;
  return Status::Ok();
}

Status MemoryFileSystem::MakeDirectory(const std::string& path) {
  std::string dir = WithoutTrailingSlash(path);
  if (files_.count(dir) || DirectoryExists(dir)) return Status::Error(EEXIST, path);
  if (!DirectoryExists(ParentOf(dir))) return Status::Error(ENOENT, path);
  directories_.insert(dir);
  return Status::Ok();
}

Status MemoryFileSystem::SyncDirectory(const std::string& directory) {
  if (!DirectoryExists(directory)) return Status::Error(ENOENT, directory);
  return Status::Ok();
}

void MemoryFileSystem::SetFile(const std::string& path_as_given, std::string bytes) {
  const std::string path = Canonical(path_as_given);
  std::string dir = ParentOf(path);
  // Ends at "/", there from the start, or at ".", its own parent: for "C:/d/x" the loop adds
  // "C:/d", "C:" and ".".
  while (!DirectoryExists(dir)) {
    directories_.insert(dir);
    dir = ParentOf(dir);
  }
  // A fresh string, so a handle opened earlier keeps the old bytes.
  files_[path] = std::make_shared<std::string>(std::move(bytes));
}

bool MemoryFileSystem::HasFile(const std::string& path_as_given) const {
  const std::string path = Canonical(path_as_given);
  return files_.count(path) > 0;
}

std::string MemoryFileSystem::FileBytes(const std::string& path_as_given) const {
  const std::string path = Canonical(path_as_given);
  auto it = files_.find(path);
  return it == files_.end() ? std::string() : *it->second;
}

std::map<std::string, std::string> MemoryFileSystem::Snapshot() const {
  std::map<std::string, std::string> all;
  // Copies the bytes, so later writes leave the snapshot as it was.
  for (const auto& [path, bytes] : files_) all[path] = *bytes;
  return all;
}

void MemoryFileSystem::SetReadOnly(const std::string& path_as_given, bool read_only) {
  const std::string path = Canonical(path_as_given);
  if (read_only) {
    // Open looks at this mark, WriteAt does not: a handle already open for writing goes on
    // writing.
    read_only_.insert(path);
  } else {
    read_only_.erase(path);
  }
}

}  // namespace vortanelle
