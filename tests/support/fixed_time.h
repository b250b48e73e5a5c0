// A fixed local time for runs in tests, 2026-12-22 02:15:09, whose backup
// folder is therefore vortanelle-backup-20261222-021509; and the files of
// a memory file system that lie directly in /db/.
#ifndef VORTANELLE_TESTS_SUPPORT_FIXED_TIME_H_
#define VORTANELLE_TESTS_SUPPORT_FIXED_TIME_H_

#include <ctime>
#include <map>
#include <string>

namespace vortanelle {

std::tm FixedTime();
constexpr char kFixedBackupFolder[] = "vortanelle-backup-20261222-021509";

// The entries of `all` whose path has no '/' after "/db/".
std::map<std::string, std::string> TopLevel(const std::map<std::string, std::string>& all);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_FIXED_TIME_H_
