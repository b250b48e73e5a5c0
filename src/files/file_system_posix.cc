// The file system of a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "files/directory_lock_posix.h"
#include "files/file_rights_posix.h"
#include "files/file_system.h"
#include "files/rename_posix.h"

namespace vortanelle {
namespace {

Status ErrnoStatus(const std::string& path) { return Status::Error(errno, path); }

// fsync, which on macOS stops at the drive's cache: there F_FULLFSYNC asks
// the drive to write it out, and fsync stays for file systems that lack
// it. Its failure is the flush's; a later fsync might hide it.
int FlushToDisk(int fd) {
#if defined(__APPLE__)
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
  if (errno != ENOTSUP && errno != ENOTTY && errno != EINVAL) return -1;
#endif
  return ::fsync(fd);
}

// The names of an open directory's entries, without "." and "..", and
// the directory closed.
Status ReadEntries(DIR* dir, const std::string& path, std::vector<std::string>* names) {
  errno = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  int error = errno;
  ::closedir(dir);
  if (error != 0) return Status::Error(error, path);
  return Status::Ok();
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<uint64_t>(st.st_size);
  identity.modifiedNanos =
      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  identity.statusChangedNanos =
      static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return identity;
}

class PosixFile : public File {
 public:
  // `rights_set`: the owner or mode was changed since the file was made,
  // which the first sync must carry to the disk as well.
  PosixFile(int fd, std::string path, bool rights_set = false)
      : fd_(fd), path_(std::move(path)), rights_pending_(rights_set) {}
  ~PosixFile() override {
    WaitForBackgroundSync();
    if (fd_ >= 0) ::close(fd_);
  }

  Status ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    *got = 0;
    char* out = static_cast<char*>(buffer);
    while (*got < n) {
      ssize_t r = ::pread(fd_, out + *got, n - *got, offset + *got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return ErrnoStatus(path_);
      if (r == 0) break;
      *got += static_cast<size_t>(r);
    }
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    unsynced_ = true;
    const char* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < n) {
      ssize_t w = ::pwrite(fd_, in + done, n - done, offset + done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return ErrnoStatus(path_);
      if (w == 0) return Status::Error(kShortWrite, path_);
      done += static_cast<size_t>(w);
    }
    return Status::Ok();
  }

  Status Size(uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus(path_);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status Identify(FileIdentity* identity) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus(path_);
    *identity = IdentityOf(st);
    return Status::Ok();
  }

  Status Sync() override {
    // A failure of the sync in the background is this one's: its error
    // is not reported to the descriptor twice.
    const int error = WaitForBackgroundSync();
    if (error != 0) return Status::Error(error, path_);
    if (!unsynced_) return Status::Ok();
    unsynced_ = false;
    if (SyncNow() != 0) return ErrnoStatus(path_);
    return Status::Ok();
  }

  void StartSync() override {
#if defined(__linux__)
    static_cast<void>(::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE));
#endif
  }

  // What was written up to now is the thread's to sync; a write after it
  // leaves the rest to Sync.
  void SyncInBackground() override {
    if (syncing_.joinable() || !unsynced_) return;
    background_error_ = 0;
    try {
      syncing_ = std::thread([this] { background_error_ = SyncNow() == 0 ? 0 : errno; });
      unsynced_ = false;
    } catch (const std::system_error&) {
      // No thread to spare (a limit on the user's processes): the Sync
      // that follows does the work itself.
    } catch (const std::bad_alloc&) {
      // Nor the memory for one (a limit on the address space): the same.
    }
  }

  // A background sync that failed with no Sync to report it fails here.
  Status Close() override {
    const int error = WaitForBackgroundSync();
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) return ErrnoStatus(path_);
    if (error != 0) return Status::Error(error, path_);
    return Status::Ok();
  }

 private:
  // 0, or the error number. The data and the size are what a later read
  // needs; fdatasync skips the times, which nothing here relies on, but
  // also the owner and mode, which a file that replaces a user's must
  // keep after a crash.
  int SyncNow() {
#if defined(__linux__)
    if (!rights_pending_) return ::fdatasync(fd_);
#endif
    if (FlushToDisk(fd_) != 0) return -1;
    rights_pending_ = false;
    return 0;
  }

  // The error of the sync in the background, or 0 when none ran.
  int WaitForBackgroundSync() {
    if (!syncing_.joinable()) return 0;
    syncing_.join();
    return std::exchange(background_error_, 0);
  }

  int fd_;
  std::string path_;
  bool rights_pending_;
  bool unsynced_ = true;  // made or written since the last sync began
  std::thread syncing_;
  int background_error_ = 0;
};

EntryKind KindOf(const struct stat& st) {
  return S_ISREG(st.st_mode)   ? EntryKind::kFile
         : S_ISDIR(st.st_mode) ? EntryKind::kDirectory
         : S_ISLNK(st.st_mode) ? EntryKind::kLink
                               : EntryKind::kOther;
}

// A regular file opened at `name` of the directory `at` (AT_FDCWD for a
// path), never through a link.
Status OpenFileAt(int at, const std::string& name, const std::string& path, OpenMode mode,
                  std::unique_ptr<File>* file) {
  // O_NONBLOCK keeps a FIFO of that name from blocking the open; it
  // changes nothing for the regular files that pass the test below.
  int flags = (mode == OpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  int fd = ::openat(at, name.c_str(), flags);
  if (fd < 0) return ErrnoStatus(path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    Status s = ErrnoStatus(path);
    ::close(fd);
    return s;
  }
  // A directory or device is no record file.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::Error(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *file = std::make_unique<PosixFile>(fd, path);
  return Status::Ok();
}

// Made private to this process, then given what the user set on the
// file `like`, so that nobody can open it in between. `like_named`: a file
// to take the rights of was named, though it may be missing.
Status CreateFileAt(int at, const std::string& name, const std::string& path, LikeFile& like,
                    bool like_named, uint32_t permissions, std::unique_ptr<File>* file) {
  // A file of its own is data: it is never made executable.
  const mode_t unlike = (like_named ? 0644 : 0666) & static_cast<mode_t>(permissions);
  int fd = ::openat(at, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    like.present() ? 0600 : unlike);
  if (fd < 0) return ErrnoStatus(path);
  if (like.present()) {
    Status status = KeepRightsOfFile(like, fd, path, permissions);
    if (!status.ok()) {
      ::close(fd);
      ::unlinkat(at, name.c_str(), 0);
      return status;
    }
  }
  *file = std::make_unique<PosixFile>(fd, path, like.present());
  return Status::Ok();
}

// A directory that this user may only write and search (mode 0311)
// cannot be opened for its fsync; sync() then writes out every file
// system, the directory's entries among them, and returns when done.
Status SyncDescriptor(int fd, bool path_only, const std::string& path) {
  if (path_only) {
    ::sync();
    return Status::Ok();
  }
  if (FlushToDisk(fd) != 0) return ErrnoStatus(path);
  return Status::Ok();
}

class PosixDirectory : public Directory {
 public:
  PosixDirectory(int fd, std::string path, bool path_only)
      : fd_(fd), path_(std::move(path)), path_only_(path_only) {}
  ~PosixDirectory() override { ::close(fd_); }

  const std::string& path() const override { return path_; }

  Status Identify(FileIdentity* identity) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus(path_);
    *identity = IdentityOf(st);
    return Status::Ok();
  }

  Status Kind(const std::string& name, EntryKind* kind) override {
    struct stat st;
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) {
        *kind = EntryKind::kMissing;
        return Status::Ok();
      }
      return ErrnoStatus(Entry(name));
    }
    *kind = KindOf(st);
    return Status::Ok();
  }

  Status IdentifyEntry(const std::string& name, FileIdentity* identity) override {
    struct stat st;
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return ErrnoStatus(Entry(name));
    }
    *identity = IdentityOf(st);
    return Status::Ok();
  }

  Status List(std::vector<std::string>* names) override {
    names->clear();
    int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
      Status status = ErrnoStatus(path_);
      if (fd >= 0) ::close(fd);
      return status;
    }
    return ReadEntries(dir, path_, names);
  }

  Status Open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) override {
    return OpenFileAt(fd_, name, Entry(name), mode, file);
  }

  Status CreateExclusive(const std::string& name, Directory* like, const std::string& like_name,
                         uint32_t permissions, std::unique_ptr<File>* file) override {
    LikeFile like_file;
    VORTANELLE_RETURN_IF_ERROR(OpenLike(like, like_name, &like_file));
    return CreateFileAt(fd_, name, Entry(name), like_file, like != nullptr, permissions, file);
  }

  Status Remove(const std::string& name) override {
    if (::unlinkat(fd_, name.c_str(), 0) != 0) return ErrnoStatus(Entry(name));
    return Status::Ok();
  }

  Status Rename(const std::string& from, Directory& to, const std::string& to_name) override {
    auto* other = dynamic_cast<PosixDirectory*>(&to);
    if (other == nullptr) return Status::Error(EXDEV, Entry(from));
    if (::renameat(fd_, from.c_str(), other->fd_, to_name.c_str()) != 0) {
      return ErrnoStatus(Entry(from));
    }
    return Status::Ok();
  }

  Status RenameNoReplace(const std::string& from, Directory& to,
                         const std::string& to_name) override {
    auto* other = dynamic_cast<PosixDirectory*>(&to);
    if (other == nullptr) return Status::Error(EXDEV, Entry(from));
    return RenameNoReplaceAt(fd_, from, other->fd_, to_name, Entry(from), other->Entry(to_name));
  }

  // Made private to this process and held at once; it is the one made
  // only when the name still holds what was opened, a directory of this
  // file system that belongs to this process's user. Then it is given
  // what the user set on `like`, through the descriptor.
  Status MakeDirectory(const std::string& name, Directory* like, const std::string& like_name,
                       std::unique_ptr<Directory>* made) override {
    LikeFile like_file;
    VORTANELLE_RETURN_IF_ERROR(OpenLike(like, like_name, &like_file));
    const std::string path = Entry(name);
    if (::mkdirat(fd_, name.c_str(), 0700) != 0) return ErrnoStatus(path);
    int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(path);
    auto held = std::make_unique<PosixDirectory>(fd, path, false);
    Status status = CheckMadeHere(name, fd);
    if (status.ok() && like_file.present()) {
      status = KeepRightsOfDirectory(like_file, fd, path);
      if (!status.ok()) ::unlinkat(fd_, name.c_str(), AT_REMOVEDIR);
    }
    if (!status.ok()) return status;
    *made = std::move(held);
    return Status::Ok();
  }

  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    bool path_only = false;
    int fd = OpenDirectoryDescriptor(fd_, name, O_NOFOLLOW, &path_only);
    if (fd < 0) {
      // O_NOFOLLOW's error for a link varies between systems.
      EntryKind kind = EntryKind::kMissing;
      int error = errno;
      if (Kind(name, &kind).ok() && kind == EntryKind::kLink) error = ELOOP;
      return Status::Error(error, Entry(name));
    }
    *directory = std::make_unique<PosixDirectory>(fd, Entry(name), path_only);
    return Status::Ok();
  }

  Status RemoveDirectory(const std::string& name) override {
    if (::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) != 0) return ErrnoStatus(Entry(name));
    return Status::Ok();
  }

  Status CanKeepOwner(const std::string& name, bool* can, std::string* owner) override {
    struct stat st;
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return ErrnoStatus(Entry(name));
    }
    *can = MayGiveOwnerOf(st);
    *owner = *can ? std::string() : UserNameOf(st.st_uid);
    return Status::Ok();
  }

  // As the effective user, as PosixFileSystem::MayWriteIn asks.
  Status MayWriteIn() override {
    if (::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) != 0) return ErrnoStatus(path_);
    return Status::Ok();
  }

  Status Sync() override { return SyncDescriptor(fd_, path_only_, path_); }

 private:
  std::string Entry(const std::string& name) const { return EntryPath(*this, name); }

  static Status OpenLike(Directory* like, const std::string& like_name, LikeFile* file) {
    if (like == nullptr) return Status::Ok();
    auto* at = dynamic_cast<PosixDirectory*>(like);
    if (at == nullptr) return Status::Error(EXDEV, EntryPath(*like, like_name));
    return file->OpenAt(at->fd_, like_name, at->Entry(like_name));
  }

  // Another user may have put a directory of theirs at the name between
  // the mkdirat and the open: it would be on another device (a mount of
  // theirs), or belong to them, or differ from what the name holds now.
  // A file system without owners (FAT) gives every entry the owner of
  // the mount, as it gives the data directory.
  Status CheckMadeHere(const std::string& name, int fd) {
    struct stat opened, named, parent;
    if (::fstat(fd, &opened) != 0 || ::fstat(fd_, &parent) != 0 ||
        ::fstatat(fd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
      return ErrnoStatus(Entry(name));
    }
    if (!S_ISDIR(opened.st_mode) || opened.st_dev != parent.st_dev ||
        (opened.st_uid != ::geteuid() && opened.st_uid != parent.st_uid) ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
      return Status::Error(EEXIST, Entry(name), "another directory was put at its name");
    }
    return Status::Ok();
  }

  int fd_;
  std::string path_;
  bool path_only_;
};

class PosixFileSystem : public FileSystem {
 public:
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return OpenFileAt(AT_FDCWD, path, path, mode, file);
  }

  Status CreateExclusive(const std::string& path, const std::string& like_path,
                         std::unique_ptr<File>* file) override {
    return CreateExclusiveWithin(path, like_path, like_path.empty() ? 0644 : 07777, file);
  }

  Status CreateExclusiveWithin(const std::string& path, const std::string& like_path,
                               uint32_t permissions, std::unique_ptr<File>* file) override {
    LikeFile like;
    VORTANELLE_RETURN_IF_ERROR(like.Open(like_path));
    return CreateFileAt(AT_FDCWD, path, path, like, !like_path.empty(), permissions, file);
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return ErrnoStatus(path);
    return Status::Ok();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus(from);
    return Status::Ok();
  }

  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    return RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to, from, to);
  }

  Status List(const std::string& directory, std::vector<std::string>* names) override {
    names->clear();
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return ErrnoStatus(directory);
    return ReadEntries(dir, directory, names);
  }

  Status Kind(const std::string& path, EntryKind* kind) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) {
        *kind = EntryKind::kMissing;
        return Status::Ok();
      }
      return ErrnoStatus(path);
    }
    *kind = KindOf(st);
    return Status::Ok();
  }

  Status Identify(const std::string& path, FileIdentity* identity) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return ErrnoStatus(path);
    *identity = IdentityOf(st);
    return Status::Ok();
  }

  // Made private to this process, then given what the user set on
  // `like_path`, so that nobody can open it in between.
  Status MakeDirectory(const std::string& path, const std::string& like_path) override {
    LikeFile like;
    VORTANELLE_RETURN_IF_ERROR(like.Open(like_path));
    if (::mkdir(path.c_str(), 0700) != 0) return ErrnoStatus(path);
    if (!like.present()) return Status::Ok();
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Status status = fd < 0 ? ErrnoStatus(path) : KeepRightsOfDirectory(like, fd, path);
    if (fd >= 0) ::close(fd);
    if (!status.ok()) ::rmdir(path.c_str());
    return status;
  }

  Status RemoveDirectory(const std::string& path) override {
    if (::rmdir(path.c_str()) != 0) return ErrnoStatus(path);
    return Status::Ok();
  }

  Status LockDirectory(const std::string& directory, LockMode mode,
                       std::unique_ptr<DirectoryLock>* lock) override {
    return LockDirectoryOf(directory, mode, lock);
  }

  // The owner's user name, or its number when it has none. The name is
  // looked up only for the message, when the owner cannot be kept: the
  // lookup reads the user database each time.
  Status CanKeepOwner(const std::string& path, bool* can, std::string* owner) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return ErrnoStatus(path);
    *can = MayGiveOwnerOf(st);
    *owner = *can ? std::string() : UserNameOf(st.st_uid);
    return Status::Ok();
  }

  // A directory that this user may only write and search (mode 0311)
  // cannot be opened for its fsync; sync() then writes out every file
  // system, the directory's entries among them, and returns when done.
  bool SyncsOnAnyThread() const override { return true; }

  Status SyncDirectory(const std::string& directory) override {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && ::access(directory.c_str(), W_OK | X_OK) == 0) {
      ::sync();
      return Status::Ok();
    }
    if (fd < 0) return ErrnoStatus(directory);
    Status status = SyncDescriptor(fd, false, directory);
    ::close(fd);
    return status;
  }

  Status OpenDirectory(const std::string& path, std::unique_ptr<Directory>* directory) override {
    int fd = -1;
    bool path_only = false;
    VORTANELLE_RETURN_IF_ERROR(OpenLockedDirectory(path, &fd, &path_only));
    if (fd < 0) fd = OpenDirectoryDescriptor(AT_FDCWD, path, 0, &path_only);
    if (fd < 0) return ErrnoStatus(path);
    *directory = std::make_unique<PosixDirectory>(fd, path, path_only);
    return Status::Ok();
  }

  // As the effective user, whose rights the run's calls are made with;
  // root is told EROFS only.
  Status MayWriteIn(const std::string& directory) override {
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return ErrnoStatus(directory);
    }
    return Status::Ok();
  }
};

}  // namespace

FileSystem& PlatformFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace vortanelle
