// What a file or folder made beside a user's file keeps of it, so that
// replacing the file changes nobody's right to read or write it: the owner
// and group, the extended attributes (on Linux the ACL is one of them) and
// the permission bits. Only for the POSIX build.
#ifndef VORTANELLE_FILES_FILE_RIGHTS_POSIX_H_
#define VORTANELLE_FILES_FILE_RIGHTS_POSIX_H_

#include <sys/stat.h>

#include <string>

#include "base/status.h"

namespace vortanelle {

// The user's file, open for reading, or nothing when there is none.
class LikeFile {
 public:
  LikeFile() = default;
  LikeFile(const LikeFile&) = delete;
  LikeFile& operator=(const LikeFile&) = delete;
  ~LikeFile();

  // Opens the regular file at `path` without following a link (ELOOP for
  // one, EINVAL for any other kind). A missing file, or an empty path,
  // gives a LikeFile that holds nothing.
  Status Open(const std::string& path);
  // The same for the entry `name` of the directory open at `directory_fd`;
  // `path` names it in messages.
  Status OpenAt(int directory_fd, const std::string& name, const std::string& path);
  bool present() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  const struct stat& status() const { return st_; }

 private:
  int fd_ = -1;
  std::string path_;
  struct stat st_ = {};
};

// The user's name, or its number where it has none.
std::string UserNameOf(uid_t uid);

// Whether this process can make a file that belongs to `st`'s owner and
// group: as root, or as that owner when it is a member of that group.
bool MayGiveOwnerOf(const struct stat& st);

// Gives the new file open at `fd` (made by this process, private to it)
// the owner, group, extended attributes and permission bits of `like`,
// keeping of the bits only those in `permissions`; the umask narrows
// nothing. Fails (EPERM where the owner or group cannot be given) without
// undoing what was set: the caller removes the file.
Status KeepRightsOfFile(const LikeFile& like, int fd, const std::string& path,
                        mode_t permissions = 07777);

// The same for a new directory that holds copies of `like`: its owner and
// group, and its permission bits and ACL with the right to search added
// wherever reading is allowed. Nothing else is carried over, and an ACL
// inherited from the parent that `like` lacks is removed, so that the
// directory is no more open than the file.
Status KeepRightsOfDirectory(const LikeFile& like, int fd, const std::string& path);

}  // namespace vortanelle

#endif  // VORTANELLE_FILES_FILE_RIGHTS_POSIX_H_
