// The directory that the tests keep their database in on a
// MemoryFileSystem, and the files of a snapshot that lie directly in it.
#ifndef VORTANELLE_TESTS_SUPPORT_TEST_DIRECTORY_H_
#define VORTANELLE_TESTS_SUPPORT_TEST_DIRECTORY_H_

#include <string>

#include "support/snapshot.h"

namespace vortanelle {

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
Snapshot TopLevel(const Snapshot& all, const std::string& directory = kDb);

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_TEST_DIRECTORY_H_
