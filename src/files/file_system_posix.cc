// The file system of a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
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

namespace vortanelle {
namespace {

Status ErrnoStatus(const std::string& path) { return Status::Error(errno, path); }

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<uint64_t>(st.st_size);
  identity.modifiedNanos =
      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  return identity;
}

std::string UserName(uid_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  return std::to_string(uid);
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

  Status Close() override {
    WaitForBackgroundSync();
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) return ErrnoStatus(path_);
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
    if (::fsync(fd_) != 0) return -1;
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

class PosixFileSystem : public FileSystem {
 public:
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    // O_NONBLOCK keeps a FIFO of that name from blocking the open; it
    // changes nothing for the regular files that pass the test below.
    int flags = (mode == OpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags);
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

  // Made private to this process, then given what the user set on
  // `like_path`, so that nobody can open it in between.
  Status CreateExclusive(const std::string& path, const std::string& like_path,
                         std::unique_ptr<File>* file) override {
    LikeFile like;
    VORTANELLE_RETURN_IF_ERROR(like.Open(like_path));
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    like.present() ? 0600 : 0644);
    if (fd < 0) return ErrnoStatus(path);
    if (like.present()) {
      Status status = KeepRightsOfFile(like, fd, path);
      if (!status.ok()) {
        ::close(fd);
        ::unlink(path.c_str());
        return status;
      }
    }
    *file = std::make_unique<PosixFile>(fd, path, like.present());
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return ErrnoStatus(path);
    return Status::Ok();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus(from);
    return Status::Ok();
  }

  Status List(const std::string& directory, std::vector<std::string>* names) override {
    names->clear();
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return ErrnoStatus(directory);
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names->push_back(name);
    }
    int error = errno;
    ::closedir(dir);
    if (error != 0) return Status::Error(error, directory);
    return Status::Ok();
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
    *kind = S_ISREG(st.st_mode)   ? EntryKind::kFile
            : S_ISDIR(st.st_mode) ? EntryKind::kDirectory
            : S_ISLNK(st.st_mode) ? EntryKind::kLink
                                  : EntryKind::kOther;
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
    *owner = *can ? std::string() : UserName(st.st_uid);
    return Status::Ok();
  }

  // A directory that this user may only write and search (mode 0311)
  // cannot be opened for its fsync; sync() then writes out every file
  // system, the directory's entries among them, and returns when done.
  Status SyncDirectory(const std::string& directory) override {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && ::access(directory.c_str(), W_OK | X_OK) == 0) {
      ::sync();
      return Status::Ok();
    }
    if (fd < 0) return ErrnoStatus(directory);
    int result = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (result != 0) return Status::Error(error, directory);
    return Status::Ok();
  }
};

}  // namespace

FileSystem& PlatformFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace vortanelle
