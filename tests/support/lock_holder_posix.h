// A child process that holds the lock of a directory until it is killed,
// for tests of what another process meets meanwhile.
#ifndef VORTANELLE_TESTS_SUPPORT_LOCK_HOLDER_POSIX_H_
#define VORTANELLE_TESTS_SUPPORT_LOCK_HOLDER_POSIX_H_

#include <sys/types.h>

#include <memory>
#include <string>

#include "files/file_system.h"
#include "support/as_user_posix.h"

namespace vortanelle {

using LockFunction = Status (*)(const std::string&, LockMode, std::unique_ptr<DirectoryLock>*);

// Takes the lock with `lock` in a child, run by `user` when one is given;
// holds() tells whether the child has it.
class Holder {
 public:
  Holder(LockFunction lock, const std::string& directory, LockMode mode,
         const TestUser* user = nullptr);
  ~Holder() { Kill(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool holds() const { return holds_; }
  pid_t pid() const { return pid_; }
  // As a crash would end it.
  void Kill();

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_LOCK_HOLDER_POSIX_H_
