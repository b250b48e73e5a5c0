#include "files/directory_lock_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

#include "files/file_rights_posix.h"

namespace vortanelle {
namespace {

// How a file system says that it locks no directory. Any other error,
// ENOLCK among them (which may pass), ends the attempt: a lock taken on
// the lock file would not meet a holder of the directory's own lock.
constexpr int kRefusals[] = {EBADF, EINVAL, EOPNOTSUPP, ENOTSUP, ENOSYS};

// A lock file can be removed between its open and its lock, by a holder
// letting go; it is opened again at most this many times.
constexpr int kLockFileAttempts = 16;

std::string JoinedPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() != '/') return directory + "/" + name;
  return directory + name;
}

// 0, or the error of flock without waiting.
int LockWithoutWaiting(int fd, LockMode mode) {
  int how = (mode == LockMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(fd, how) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// The process that holds a lock on the entry open at `fd`, as the system
// tells it in /proc/locks on Linux: "process 1234 of the user ann", or
// "process 1234" where its user cannot be seen; empty where nothing says.
std::string LockHolderOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {};
  std::ifstream locks("/proc/locks");
  const long pid = FindLockHolder(locks, major(st.st_dev), minor(st.st_dev), st.st_ino, ::getpid());
  if (pid <= 0) return {};
  const std::string holder = "process " + std::to_string(pid);
  struct stat process;
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &process) != 0) return holder;
  return holder + " of the user " + UserNameOf(process.st_uid);
}

// Called with the descriptor still open, so that the holder can be found.
Status FailedLock(int error, int fd, const std::string& directory, const std::string& path) {
  if (error == EWOULDBLOCK) return Status::Error(kDirectoryBusy, directory, LockHolderOf(fd));
  return Status::Error(error, path);
}

// "/a/b/" and "/a/b" are one directory.
std::string LockKey(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

// The locks this process holds, so that the directory it works in can
// be the one it locked.
struct HeldEntry {
  std::string key;
  int fd;
  bool lock_file;  // fd is the lock file's, not the directory's
};
std::mutex held_mutex;
std::vector<HeldEntry>& HeldEntries() {
  static std::vector<HeldEntry> entries;
  return entries;
}

class HeldLock : public DirectoryLock {
 public:
  HeldLock(int fd, std::string directory, std::string lock_file)
      : fd_(fd), lock_file_(std::move(lock_file)) {
    std::lock_guard<std::mutex> hold(held_mutex);
    HeldEntries().push_back({LockKey(std::move(directory)), fd_, !lock_file_.empty()});
  }
  ~HeldLock() override {
    {
      std::lock_guard<std::mutex> hold(held_mutex);
      std::erase_if(HeldEntries(), [this](const HeldEntry& e) { return e.fd == fd_; });
    }
    // Only the last holder removes the lock file: the one that can make
    // its lock exclusive at once.
    if (!lock_file_.empty() && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(lock_file_.c_str());
    }
    ::close(fd_);
  }

 private:
  int fd_;
  std::string lock_file_;
};

// The lock file and, where this run could take it, the directory's own.
class PairedLock : public DirectoryLock {
 public:
  PairedLock(std::unique_ptr<DirectoryLock> file, std::unique_ptr<DirectoryLock> directory)
      : file_(std::move(file)), directory_(std::move(directory)) {}

 private:
  std::unique_ptr<DirectoryLock> file_, directory_;
};

// For writing where the system allows, as some network file systems lock
// only such files; for reading where a stale file of another user's
// is there.
int OpenLockFile(const std::string& path) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | kFlags);
  return fd;
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// "1: FLOCK  ADVISORY  WRITE 1234 08:01:1234567 0 EOF"; a waiter's line
// has "->" after the number, and holds nothing.
long FindLockHolder(std::istream& locks, unsigned major_number, unsigned minor_number,
                    uint64_t inode, long self) {
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major_number, minor_number,
                static_cast<unsigned long long>(inode));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, pid, entry;
    words >> number >> kind >> advisory >> access >> pid >> entry;
    if (kind == "->" || entry != wanted) continue;
    char* end = nullptr;
    const long holder = std::strtol(pid.c_str(), &end, 10);
    if (end != pid.c_str() && *end == '\0' && holder > 0 && holder != self) return holder;
  }
  return 0;
}

Status LockFileIn(const std::string& directory, LockMode mode,
                  std::unique_ptr<DirectoryLock>* lock) {
  const std::string path = JoinedPath(directory, kLockFileName);
  for (int attempt = 0; attempt < kLockFileAttempts; ++attempt) {
    int fd = OpenLockFile(path);
    if (fd < 0) return Status::Error(errno, path);
    struct stat opened, named;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return Status::Error(EINVAL, path, "not a regular file");
    }
    int error = LockWithoutWaiting(fd, mode);
    if (error != 0) {
      Status failed = FailedLock(error, fd, directory, path);
      ::close(fd);
      return failed;
    }
    if (::lstat(path.c_str(), &named) == 0 && SameEntry(named, opened)) {
      *lock = std::make_unique<HeldLock>(fd, directory, path);
      return Status::Ok();
    }
    ::close(fd);  // removed or replaced meanwhile: that lock holds nothing
  }
  return Status::Error(kDirectoryBusy, directory);
}

// Where the directory's owner cannot read it, the owner's runs cannot lock
// it (only a descriptor opened for reading takes flock); every run there
// also takes the lock file, so that they all meet. The mode is the same
// for every run, so they agree on which lock they meet at.
Status LockDirectoryOf(const std::string& directory, LockMode mode,
                       std::unique_ptr<DirectoryLock>* lock) {
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0) return Status::Error(errno, directory);
  const bool owner_cannot_read = (st.st_mode & S_IRUSR) == 0;
  std::unique_ptr<DirectoryLock> held;
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && !(owner_cannot_read && errno == EACCES)) {
    return Status::Error(errno, directory);
  }
  if (fd >= 0) {
    int error = LockWithoutWaiting(fd, mode);
    if (error != 0) {
      bool refused =
          std::find(std::begin(kRefusals), std::end(kRefusals), error) != std::end(kRefusals);
      Status failed = refused ? Status::Ok() : FailedLock(error, fd, directory, directory);
      ::close(fd);
      return refused ? LockFileIn(directory, mode, lock) : failed;
    }
    held = std::make_unique<HeldLock>(fd, directory, std::string());
  }
  if (!owner_cannot_read) {
    *lock = std::move(held);
    return Status::Ok();
  }
  std::unique_ptr<DirectoryLock> file;
  VORTANELLE_RETURN_IF_ERROR(LockFileIn(directory, mode, &file));
  *lock = std::make_unique<PairedLock>(std::move(file), std::move(held));
  return Status::Ok();
}

int OpenDirectoryDescriptor(int at, const std::string& path, int flags, bool* path_only) {
  *path_only = false;
  int fd = ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
#if defined(O_PATH)
  // A directory that may be searched but not read (mode 0311).
  if (fd < 0 && errno == EACCES) {
    fd = ::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
    *path_only = fd >= 0;
  }
#endif
  return fd;
}

Status OpenLockedDirectory(const std::string& directory, int* fd, bool* path_only) {
  *fd = -1;
  *path_only = false;
  int lock_file = -1;
  {
    std::lock_guard<std::mutex> hold(held_mutex);
    const std::string key = LockKey(directory);
    for (const HeldEntry& entry : HeldEntries()) {
      if (entry.key != key) continue;
      // "." of the locked descriptor is that directory whatever its name
      // now; a descriptor of its own, so that closing it keeps the lock
      // and letting go of the lock leaves nothing held.
      if (!entry.lock_file) {
        *fd = OpenDirectoryDescriptor(entry.fd, ".", 0, path_only);
        return *fd < 0 ? Status::Error(errno, directory) : Status::Ok();
      }
      lock_file = entry.fd;
    }
    if (lock_file < 0) return Status::Ok();
    struct stat locked;
    if (::fstat(lock_file, &locked) != 0) return Status::Error(errno, directory);
    *fd = OpenDirectoryDescriptor(AT_FDCWD, directory, 0, path_only);
    if (*fd < 0) return Status::Error(errno, directory);
    struct stat named;
    if (::fstatat(*fd, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameEntry(named, locked)) {
      return Status::Ok();
    }
  }
  ::close(*fd);
  *fd = -1;
  return Status::Error(ESTALE, directory,
                       "another directory was put at its name since VORTANELLE locked it");
}

}  // namespace vortanelle
