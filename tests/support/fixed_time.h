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

// The test database's directory as the user types it and as the program
// then names it, in the form of the platform the tests run on.
#ifdef _WIN32
constexpr char kTypedDb[] = "C:\\db";
constexpr char kDb[] = "C:\\db\\";
#else
constexpr char kTypedDb[] = "/db";
constexpr char kDb[] = "/db/";
#endif
// A path in that directory, as a MemoryFileSystem keeps it: Db("NAME2.DAT").
std::string Db(const std::string& name);

// The entries of a MemoryFileSystem snapshot that lie directly in the
// directory.
std::map<std::string, std::string> TopLevel(const std::map<std::string, std::string>& all,
                                            const std::string& directory = kDb);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_FIXED_TIME_H_
