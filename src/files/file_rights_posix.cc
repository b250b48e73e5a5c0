#include "files/file_rights_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vortanelle {
namespace {

Status ErrnoStatus(const std::string& path) { return Status::Error(errno, path); }

// Search where reading is allowed: the read bit (4) of each class gives
// its search bit (1).
mode_t WithSearch(mode_t bits) { return bits | ((bits & 0444) >> 2); }

bool InGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  count = ::getgroups(count, groups.data());
  return count > 0 &&
         std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

// fchown only where something differs: on file systems without owners
// (FAT) every file has the same ones, and a call would fail.
Status GiveOwner(const struct stat& like, int fd, const std::string& path) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return ErrnoStatus(path);
  if (now.st_uid == like.st_uid && now.st_gid == like.st_gid) return Status::Ok();
  uid_t uid = now.st_uid == like.st_uid ? static_cast<uid_t>(-1) : like.st_uid;
  gid_t gid = now.st_gid == like.st_gid ? static_cast<gid_t>(-1) : like.st_gid;
  if (::fchown(fd, uid, gid) != 0) return ErrnoStatus(path);
  return Status::Ok();
}

Status SetMode(int fd, mode_t mode, const std::string& path) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return ErrnoStatus(path);
  if ((now.st_mode & 07777) == mode) return Status::Ok();
  if (::fchmod(fd, mode) != 0) return ErrnoStatus(path);
  return Status::Ok();
}

#if defined(__linux__)

// The ACLs, the user's word on who else may use the file. One that the new
// entry inherited from its directory and the original lacks is removed.
constexpr const char* kAclAttributes[] = {"system.posix_acl_access", "system.posix_acl_default"};
constexpr char kAccessAcl[] = "system.posix_acl_access";

// Labels that the system's security policy gives every new file by
// itself; a process may lack the right to set them, which changes no
// user's right to read or write.
constexpr const char* kPolicyPrefixes[] = {"security.", "trusted."};

bool IsAcl(const std::string& name) {
  return std::find_if(std::begin(kAclAttributes), std::end(kAclAttributes),
                      [&](const char* acl) { return name == acl; }) != std::end(kAclAttributes);
}

bool MaySkip(const std::string& name, int error) {
  bool policy = std::any_of(std::begin(kPolicyPrefixes), std::end(kPolicyPrefixes),
                            [&](const char* prefix) { return name.rfind(prefix, 0) == 0; });
  return policy && (error == EPERM || error == EACCES || error == ENOTSUP);
}

// Reads a list or value whose size may change between the two calls.
// ENODATA (no such attribute) and ENOTSUP (no attributes on this file
// system) leave *present false.
template <typename Read>
Status ReadSized(Read read, std::string* bytes, bool* present, const std::string& path) {
  *present = false;
  bytes->clear();
  for (;;) {
    ssize_t size = read(nullptr, 0);
    if (size < 0 && (errno == ENODATA || errno == ENOTSUP)) return Status::Ok();
    if (size < 0) return ErrnoStatus(path);
    bytes->resize(static_cast<size_t>(size));
    ssize_t got = read(bytes->data(), bytes->size());
    if (got >= 0) {
      bytes->resize(static_cast<size_t>(got));
      *present = true;
      return Status::Ok();
    }
    if (errno != ERANGE) return ErrnoStatus(path);
  }
}

Status AttributeNames(int fd, const std::string& path, std::vector<std::string>* names) {
  std::string list;
  bool present = false;
  VORTANELLE_RETURN_IF_ERROR(ReadSized(
      [fd](char* out, size_t n) { return ::flistxattr(fd, out, n); }, &list, &present, path));
  names->clear();
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) names->push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return Status::Ok();
}

Status AttributeValue(int fd, const std::string& name, const std::string& path, std::string* value,
                      bool* present) {
  return ReadSized(
      [fd, &name](char* out, size_t n) { return ::fgetxattr(fd, name.c_str(), out, n); }, value,
      present, path);
}

// An ACL as the kernel stores it: a 4-byte version, then entries of 8
// bytes (tag, permissions, id; little-endian). The permission byte has
// read 4, write 2, search 1.
std::string AclWithSearch(std::string acl) {
  constexpr size_t kHeader = 4, kEntry = 8, kPermissions = 2;
  if (acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0) return acl;
  for (size_t at = kHeader + kPermissions; at < acl.size(); at += kEntry) {
    if (acl[at] & 4) acl[at] = static_cast<char>(acl[at] | 1);
  }
  return acl;
}

Status RemoveInheritedAcls(int fd, const std::vector<std::string>& wanted,
                           const std::string& path) {
  std::vector<std::string> names;
  VORTANELLE_RETURN_IF_ERROR(AttributeNames(fd, path, &names));
  for (const std::string& name : names) {
    if (!IsAcl(name) || std::count(wanted.begin(), wanted.end(), name)) continue;
    if (::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) {
      return Status::Error(errno, path, "removing " + name);
    }
  }
  return Status::Ok();
}

Status SetAttribute(int fd, const std::string& name, const std::string& value,
                    const std::string& path) {
  std::string now;
  bool present = false;
  VORTANELLE_RETURN_IF_ERROR(AttributeValue(fd, name, path, &now, &present));
  if (present && now == value) return Status::Ok();
  if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0 || MaySkip(name, errno)) {
    return Status::Ok();
  }
  return Status::Error(errno, path, "setting " + name);
}

// Every attribute of `like` onto the file; for a directory only the access
// ACL, with search added where reading is allowed.
Status CopyAttributes(const LikeFile& like, int fd, const std::string& path, bool directory) {
  std::vector<std::string> names;
  VORTANELLE_RETURN_IF_ERROR(AttributeNames(like.fd(), like.path(), &names));
  if (directory) {
    bool acl = std::count(names.begin(), names.end(), kAccessAcl) > 0;
    names.assign(acl ? 1 : 0, kAccessAcl);
  }
  VORTANELLE_RETURN_IF_ERROR(RemoveInheritedAcls(fd, names, path));
  for (const std::string& name : names) {
    std::string value;
    bool present = false;
    VORTANELLE_RETURN_IF_ERROR(AttributeValue(like.fd(), name, like.path(), &value, &present));
    if (!present) continue;  // removed meanwhile
    if (directory) value = AclWithSearch(std::move(value));
    VORTANELLE_RETURN_IF_ERROR(SetAttribute(fd, name, value, path));
  }
  return Status::Ok();
}

#else

// Other systems keep extended attributes and ACLs behind interfaces of
// their own, which this build does not copy.
Status CopyAttributes(const LikeFile&, int, const std::string&, bool) { return Status::Ok(); }

#endif

}  // namespace

LikeFile::~LikeFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status LikeFile::Open(const std::string& path) { return OpenAt(AT_FDCWD, path, path); }

Status LikeFile::OpenAt(int directory_fd, const std::string& name, const std::string& path) {
  if (name.empty()) return Status::Ok();
  struct stat named;
  if (::fstatat(directory_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Status::Ok() : ErrnoStatus(path);
  }
  if (S_ISLNK(named.st_mode)) return Status::Error(ELOOP, path);
  if (!S_ISREG(named.st_mode)) return Status::Error(EINVAL, path);
  int fd = ::openat(directory_fd, name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus(path);
  if (::fstat(fd, &st_) != 0 || st_.st_dev != named.st_dev || st_.st_ino != named.st_ino ||
      !S_ISREG(st_.st_mode)) {
    ::close(fd);
    return Status::Error(EINVAL, path, "replaced while it was read");
  }
  fd_ = fd;
  path_ = path;
  return Status::Ok();
}

std::string UserNameOf(uid_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

bool MayGiveOwnerOf(const struct stat& st) {
  uid_t me = ::geteuid();
  return me == 0 || (me == st.st_uid && InGroup(st.st_gid));
}

// The owner first, as fchown clears the set-user and set-group bits; the
// attributes before the mode, so that the ACL's mask and the group bits
// end as the original has them.
Status KeepRightsOfFile(const LikeFile& like, int fd, const std::string& path,
                        mode_t permissions) {
  VORTANELLE_RETURN_IF_ERROR(GiveOwner(like.status(), fd, path));
  VORTANELLE_RETURN_IF_ERROR(CopyAttributes(like, fd, path, false));
  return SetMode(fd, like.status().st_mode & permissions & 07777, path);
}

Status KeepRightsOfDirectory(const LikeFile& like, int fd, const std::string& path) {
  VORTANELLE_RETURN_IF_ERROR(GiveOwner(like.status(), fd, path));
  VORTANELLE_RETURN_IF_ERROR(CopyAttributes(like, fd, path, true));
  return SetMode(fd, WithSearch(like.status().st_mode & 0777), path);
}

}  // namespace vortanelle
