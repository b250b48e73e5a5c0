/*
 * Forks a child that takes on another user's ids, runs the work there and hands its result back
 * through the exit status.
 */
#include "support/as_user_posix.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vortanelle {

bool BecomeUser(const TestUser& user) {
  // The user id changes last, since without root the process could no longer set its groups.
  return ::setgroups(user.groups.size(), user.groups.data()) == 0 &&
         ::setresgid(user.gid, user.gid, user.gid) == 0 &&
         ::setresuid(user.uid, user.uid, user.uid) == 0;
}

int RunAs(const TestUser& user, const std::function<int()>& work) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    constexpr int kNotBecome = 255;
    // _exit skips the exit handlers and unwritten stdio buffers copied from the parent.
    if (!BecomeUser(user)) ::_exit(kNotBecome);
    ::_exit(work() & 0xff);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vortanelle
