/*
 * Reports who may do what with a file in two ways: Rights tries the access as each probe user in a
 * child process, while StoredRightsOf reads the owner, group, mode and extended attributes as
 * stored. SetAcl changes the access list through the setfacl command and gives a reason when it
 * cannot.
 */
#include "support/entry_rights_posix.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>

namespace vortanelle {
namespace {

const TestUser* const kProbes[] = {&kOwner, &kMember, &kFriend, &kStranger};

std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> attributes;
  char names[4096];
  ssize_t size = ::llistxattr(path.c_str(), names, sizeof names);
  // The names lie one after another, each ended by a zero byte; a failed listing gives -1 and so
  // no rounds.
  for (ssize_t at = 0; at < size; at += std::string(names + at).size() + 1) {
    std::string name = names + at;
    if (name.rfind("security.", 0) == 0) continue;
    char value[4096];
    ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    attributes[name] = got < 0 ? "<unreadable>" : std::string(value, got);
  }
  return attributes;
}

}  // namespace

std::string Rights(const std::string& path) {
  std::string rights;
  for (const TestUser* user : kProbes) {
    int allowed = RunAs(*user, [&] {
      // access() judges by the real user and group ids, which RunAs has changed in the child.
      return (::access(path.c_str(), R_OK) == 0 ? 4 : 0) |
             (::access(path.c_str(), W_OK) == 0 ? 2 : 0) |
             (::access(path.c_str(), X_OK) == 0 ? 1 : 0);
    });
    // A mask of 5 is tested against 4, 2 and 1 in turn and gives "r-x".
    for (int bit = 0; bit < 3; ++bit) rights += (allowed & (4 >> bit)) ? "rwx"[bit] : '-';
    rights += ' ';
  }
  return rights;
}

StoredRights StoredRightsOf(const std::string& path) {
  struct stat st = {};
  if (::lstat(path.c_str(), &st) != 0) return {0, 0, 0, {{"<missing>", path}}};
  // 07777 keeps the permission, set-id and sticky bits and drops the file type.
  return {st.st_uid, st.st_gid, st.st_mode & 07777, Attributes(path)};
}

bool SetAcl(const std::string& option, const std::string& acl, const std::string& path,
            std::string* why_not) {
  if (std::system("command -v setfacl >/dev/null 2>&1") != 0) {
    *why_not = "setfacl is not installed (package acl)";
    return false;
  }
  std::string command = "setfacl " + option + " '" + acl + "' '" + path + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    *why_not = "the file system of " + path + " takes no ACL";
    return false;
  }
  return true;
}

}  // namespace vortanelle
