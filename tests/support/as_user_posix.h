// Runs a piece of a test in a child process as another user, so that a
// test run as root can try what an ordinary user may and may not do.
#ifndef VORTANELLE_TESTS_SUPPORT_AS_USER_POSIX_H_
#define VORTANELLE_TESTS_SUPPORT_AS_USER_POSIX_H_

#include <sys/types.h>

#include <functional>
#include <vector>

namespace vortanelle {

// A user need not be in the password file: ids are enough.
struct TestUser {
  uid_t uid;
  gid_t gid;                  // its own group
  std::vector<gid_t> groups;  // every group it is a member of
};

// Makes the calling process `user` for good (only root can do this);
// false when that failed.
bool BecomeUser(const TestUser& user);

// Runs `work` in a child that has become `user` (only root can do this)
// and gives what `work` returned (0 to 254), or -1 when the child could
// not become the user or did not exit by itself.
int RunAs(const TestUser& user, const std::function<int()>& work);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_AS_USER_POSIX_H_
