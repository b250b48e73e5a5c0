#include "support/lock_holder_posix.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vortanelle {

Holder::Holder(LockFunction lock, const std::string& directory, LockMode mode,
               const TestUser* user) {
  int ready[2];
  if (::pipe(ready) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    std::unique_ptr<DirectoryLock> held;
    char took = (!user || BecomeUser(*user)) && lock(directory, mode, &held).ok() ? 'y' : 'n';
    static_cast<void>(::write(ready[1], &took, 1));
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char took = 'n';
  holds_ = ::read(ready[0], &took, 1) == 1 && took == 'y';
  ::close(ready[0]);
}

void Holder::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace vortanelle
