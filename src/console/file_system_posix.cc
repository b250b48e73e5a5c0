// The file system of a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "console/file_system.h"

namespace vortanelle {
namespace {

// Takes errno as it stands, so it must be called right after the failing call; a close in between
// could replace the number.
Status ErrnoStatus(const std::string& path) {
  return Status::Error(errno, path);
}

// Where a file system refuses a lock on the directory itself.
constexpr char kLockFileName[] = "vortanelle.lock";

// Shared by both Identify methods, so that an open file and a path are described in the same
// terms. The time becomes one number: 2 s and 5 ns give 2000000005.
FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<uint64_t>(st.st_size);
  identity.modifiedNanos =
      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // The mask drops the file type and keeps the set-ID and sticky bits beside the nine access bits.
  identity.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  return identity;
}

// Both "/a" and "/a/" with "x" give "/a/x". An empty directory gives plain "x", a relative path,
// where a slash would have pointed to the root.
std::string JoinedPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() != '/') return directory + "/" + name;
  return directory + name;
}

// Owns the descriptor that carries the flock. The lock is held for as long as this object lives,
// because closing the descriptor is what gives it up.
class PosixLock : public DirectoryLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }

 private:
  int fd_;
};

// flock on `fd` without waiting; the descriptor is closed on failure.
Status LockDescriptor(int fd, LockMode mode, const std::string& directory,
                      std::unique_ptr<DirectoryLock>* lock) {
  int how = (mode == LockMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int result;
  // A signal can interrupt the call before it has an answer, so only that case is tried again.
  do {
    result = ::flock(fd, how);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Saved first, because close may overwrite errno.
    int error = errno;
    ::close(fd);
    // A lock held elsewhere gets a code of its own, by which LockDirectory tells a busy directory
    // from a file system that cannot lock it.
    return Status::Error(error == EWOULDBLOCK ? kDirectoryBusy : error, directory);
  }
  *lock = std::make_unique<PosixLock>(fd);
  return Status::Ok();
}

// Owns the descriptor until Close or the destructor, whichever comes first. The destructor has no
// way to report a failed close, so a writer that must know of it calls Close.
class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    *got = 0;
    char* out = static_cast<char*>(buffer);
    // pread may bring fewer bytes than asked for. If 60 of 100 come, the next pass asks for 40 at
    // offset + 60.
    while (*got < n) {
      ssize_t r = ::pread(fd_, out + *got, n - *got, offset + *got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return ErrnoStatus(path_);
      // End of file is no error here: the status is Ok and a *got below n tells the caller.
      if (r == 0) break;
      *got += static_cast<size_t>(r);
    }
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    const char* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < n) {
      // Like pread, this names its offset in the call, so reads and writes do not disturb each
      // other through a shared file position.
      ssize_t w = ::pwrite(fd_, in + done, n - done, offset + done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return ErrnoStatus(path_);
      // No progress without an error would otherwise repeat forever.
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
    // The data and the size are what a later read needs; fdatasync skips
    // the times, which nothing here relies on.
#if defined(__linux__)
    if (::fdatasync(fd_) != 0) return ErrnoStatus(path_);
#else
    if (::fsync(fd_) != 0) return ErrnoStatus(path_);
#endif
    return Status::Ok();
  }

  Status Close() override {
    int fd = fd_;
    // Cleared before the close, whatever its result, so that the destructor does not close the
    // number again when it may already belong to another file. A second Close finds -1 and returns
    // Ok.
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) return ErrnoStatus(path_);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string path_;
};

class PosixFileSystem : public FileSystem {
 public:
  Status Open(const std::string& path, OpenMode mode,
              std::unique_ptr<File>* file) override {
    // O_NONBLOCK keeps a FIFO of that name from blocking the open; it
    // changes nothing for the regular files that pass the test below.
    int flags = (mode == OpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC |
                O_NONBLOCK | O_NOFOLLOW;
    // With O_NOFOLLOW a symbolic link as the last part of the path makes the open fail instead of
    // leading elsewhere.
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return ErrnoStatus(path);
    struct stat st;
    // The test looks at the open descriptor and not at the path, so the file tested is the very
    // one that will be used, even if the path is renamed meanwhile.
    if (::fstat(fd, &st) != 0) {
      // Built before the close, which could change errno.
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

  Status CreateExclusive(const std::string& path, const std::string& like_path,
                         std::unique_ptr<File>* file) override {
    // With an empty `like_path` the umask still narrows this: 022 leaves 0644, 077 leaves 0600.
    mode_t mode = 0644;
    struct stat like;
    if (!like_path.empty() && ::stat(like_path.c_str(), &like) == 0) {
      mode = like.st_mode & 07777;
    }
    // O_CREAT with O_EXCL makes the test for an existing entry and the creation one step, so of
    // two processes racing for a path only one succeeds.
    int fd = ::open(path.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return ErrnoStatus(path);
    // The umask may have narrowed the bits; the copy keeps the original's.
    if (!like_path.empty()) ::fchmod(fd, mode);
    *file = std::make_unique<PosixFile>(fd, path);
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return ErrnoStatus(path);
    return Status::Ok();
  }

  // A failure names `from`, even when the cause lies with `to`. Both paths must be on the same
  // file system, or rename fails.
  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus(from);
    return Status::Ok();
  }

  Status List(const std::string& directory,
              std::vector<std::string>* names) override {
    names->clear();
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return ErrnoStatus(directory);
    // readdir returns null both at the end and on an error; only errno tells them apart, so it has
    // to start at 0.
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names->push_back(name);
    }
    // Kept before closedir can change it. On an error *names holds the entries read so far.
    int error = errno;
    ::closedir(dir);
    if (error != 0) return Status::Error(error, directory);
    return Status::Ok();
  }

  Status Kind(const std::string& path, EntryKind* kind) override {
    struct stat st;
    // lstat does not follow a symbolic link, so a link is reported as such even when its target is
    // gone.
    if (::lstat(path.c_str(), &st) != 0) {
      // ENOTDIR means that a parent in the path is not a directory, so nothing can exist there
      // either. Other errors, such as a denied search, leave the question open and are returned as
      // failures.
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
    // Describes a symbolic link itself, unlike a stat, which would describe its target.
    if (::lstat(path.c_str(), &st) != 0) return ErrnoStatus(path);
    *identity = IdentityOf(st);
    return Status::Ok();
  }

  // The permission bits of `like_path` with search added where reading
  // is allowed; its owner and group where the process may give them.
  Status MakeDirectory(const std::string& path, const std::string& like_path) override {
    struct stat like;
    bool has_like = !like_path.empty() && ::lstat(like_path.c_str(), &like) == 0;
    // Without a model the directory is open to its owner alone.
    mode_t mode = 0700;
    if (has_like) {
      mode_t bits = like.st_mode & 0777;
      // Each read bit, moved two places down, becomes the search bit of the same class: 0640 gives
      // 0640 | 0110 = 0750, and 0600 gives 0700.
      mode = bits | ((bits & 0444) >> 2);
    }
    if (::mkdir(path.c_str(), mode) != 0) return ErrnoStatus(path);
    if (has_like) {
      // Only root tries to pass on the owner, and a refusal is ignored.
      if (::geteuid() == 0) static_cast<void>(::lchown(path.c_str(), like.st_uid, like.st_gid));
      // mkdir applied the umask, so the bits are set again in full. When this fails the directory
      // already exists.
      if (::chmod(path.c_str(), mode) != 0) return ErrnoStatus(path);
    }
    return Status::Ok();
  }

  Status RemoveDirectory(const std::string& path) override {
    // rmdir takes only an empty directory; one with entries is an error and stays as it is.
    if (::rmdir(path.c_str()) != 0) return ErrnoStatus(path);
    return Status::Ok();
  }

  // On the directory itself, so that nothing is left behind; a lock file
  // only where the file system refuses that.
  Status LockDirectory(const std::string& directory, LockMode mode,
                       std::unique_ptr<DirectoryLock>* lock) override {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(directory);
    Status status = LockDescriptor(fd, mode, directory, lock);
    // Busy is a final answer. Going on to the lock file would let a second holder in beside the
    // one that has the directory locked.
    if (status.ok() || status.code() == kDirectoryBusy) return status;
    const std::string file = JoinedPath(directory, kLockFileName);
    // The flock is what counts, not the file's existence: PosixLock leaves the file in place, and
    // a leftover one blocks nobody.
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return ErrnoStatus(file);
    // Errors still name the directory, which is what the caller asked to lock.
    return LockDescriptor(fd, mode, directory, lock);
  }

  // Tells whether a file made by this process could have the same owner as `path`: root may give
  // files away, any other user only makes files of its own.
  Status CanKeepOwner(const std::string& path, bool* can, std::string* owner) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return ErrnoStatus(path);
    *can = ::geteuid() == 0 || ::geteuid() == st.st_uid;
    // The result lies in static storage that a later call may overwrite, so the name is copied at
    // once. A user without an entry is shown by number.
    struct passwd* entry = ::getpwuid(st.st_uid);
    *owner = entry ? entry->pw_name : std::to_string(st.st_uid);
    return Status::Ok();
  }

  Status SyncDirectory(const std::string& directory) override {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(directory);
    // Syncing a directory needs no write access to the descriptor, so it was opened for reading
    // only.
    int result = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (result != 0) return Status::Error(error, directory);
    return Status::Ok();
  }
};

}  // namespace

// Built on the first call and shared from then on; the object has no fields, so its callers share
// no state through it.
FileSystem& PlatformFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace vortanelle
