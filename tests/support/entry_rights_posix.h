// Who may do what with a file or folder, asked of the kernel as each of a
// few made-up users, and what the entry stores of its rights: for tests
// that check that nobody gains or loses a right. The users need not be in
// the password file; becoming them needs root.
#ifndef VORTANELLE_TESTS_SUPPORT_ENTRY_RIGHTS_POSIX_H_
#define VORTANELLE_TESTS_SUPPORT_ENTRY_RIGHTS_POSIX_H_

#include <sys/types.h>

#include <map>
#include <string>

#include "support/as_user_posix.h"

namespace vortanelle {

inline constexpr gid_t kFamily = 4600;
inline const TestUser kOwner{4601, 4601, {4601, kFamily}};
inline const TestUser kOwnerOutsideFamily{4601, 4601, {4601}};
inline const TestUser kMember{4602, 4602, {4602, kFamily}};
inline const TestUser kFriend{4603, 4603, {4603}};  // the one ACLs name
inline const TestUser kStranger{4604, 4604, {4604}};

// For kOwner, kMember, kFriend and kStranger in turn, what the user may
// do with the entry: "rw- r-- --- --- " (read, write, search).
std::string Rights(const std::string& path);

// What the entry keeps of its rights: owner, group, mode and extended
// attributes (ACLs among them; not the labels of a security policy).
struct StoredRights {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  std::map<std::string, std::string> attributes;
  bool operator==(const StoredRights&) const = default;
};
StoredRights StoredRightsOf(const std::string& path);

// Runs setfacl with the option and ACL text on the path; false when
// setfacl is missing or the file system takes no ACL, with the reason.
bool SetAcl(const std::string& option, const std::string& acl, const std::string& path,
            std::string* why_not);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_ENTRY_RIGHTS_POSIX_H_
