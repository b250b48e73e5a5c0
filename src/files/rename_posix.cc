#include "files/rename_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <cerrno>

namespace vortanelle {
namespace {

Status ErrnoStatus(const std::string& path) { return Status::Error(errno, path); }

// For a file system with neither (a share that has no hard links): the
// name is looked at first, which leaves a moment in which a file put
// there would be replaced, but a commit there still works as it always
// has.
Status LookThenRename(int from_at, const std::string& from, int to_at, const std::string& to,
                      const std::string& from_path, const std::string& to_path) {
  struct stat there;
  if (::fstatat(to_at, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
    return Status::Error(EEXIST, to_path);
  }
  if (errno != ENOENT) return ErrnoStatus(to_path);
  if (::renameat(from_at, from.c_str(), to_at, to.c_str()) != 0) return ErrnoStatus(from_path);
  return Status::Ok();
}

}  // namespace

// The entry at `to` is checked to be the file that was at `from` before
// `from` goes, so that a file put at `from` meanwhile is not removed in
// the file's stead.
Status LinkThenUnlink(int from_at, const std::string& from, int to_at, const std::string& to,
                      const std::string& from_path, const std::string& to_path) {
  struct stat moved;
  if (::fstatat(from_at, from.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0) {
    return ErrnoStatus(from_path);
  }
  if (S_ISDIR(moved.st_mode)) return Status::Error(EISDIR, from_path);
  if (::linkat(from_at, from.c_str(), to_at, to.c_str(), 0) != 0) {
    if (errno == EEXIST) return Status::Error(EEXIST, to_path);
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOTSUP) {
      return LookThenRename(from_at, from, to_at, to, from_path, to_path);
    }
    return ErrnoStatus(from_path);
  }
  struct stat linked, left;
  if (::fstatat(to_at, to.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstatat(from_at, from.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0) {
    return ErrnoStatus(from_path);
  }
  if (linked.st_dev != moved.st_dev || linked.st_ino != moved.st_ino ||
      left.st_ino != moved.st_ino || left.st_nlink < 2) {
    // The link made here names whatever was put at `from` meanwhile: while
    // both names still hold that one file, the new name goes again and
    // loses nothing, so the take-back finds `to` as it was.
    if (linked.st_dev == left.st_dev && linked.st_ino == left.st_ino) {
      static_cast<void>(::unlinkat(to_at, to.c_str(), 0));
    }
    return Status::Error(EEXIST, to_path, "another file was put at the name meanwhile");
  }
  if (::unlinkat(from_at, from.c_str(), 0) != 0) return ErrnoStatus(from_path);
  return Status::Ok();
}

Status RenameNoReplaceAt(int from_at, const std::string& from, int to_at, const std::string& to,
                         const std::string& from_path, const std::string& to_path) {
#if defined(__linux__) && defined(SYS_renameat2)
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (::syscall(SYS_renameat2, from_at, from.c_str(), to_at, to.c_str(), kNoReplace) == 0) {
    return Status::Ok();
  }
  if (errno == EEXIST) return Status::Error(EEXIST, to_path);
  if (errno != EINVAL && errno != ENOSYS) return ErrnoStatus(from_path);
#endif
  return LinkThenUnlink(from_at, from, to_at, to, from_path, to_path);
}

}  // namespace vortanelle
