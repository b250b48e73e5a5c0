// FindEntry on a file system in memory: which stored name it gives for a
// name asked in any case, and how it searches a directory it may not list.
#include "files/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/memory_file_system.h"
#include "support/fault_file_system.h"

namespace vortanelle {
namespace {

// Ends in a slash so that an entry's name can be appended as it stands; the faults below are set
// on "/d", without it.
constexpr char kDir[] = "/d/";

// `entries` fill the directory, `asked` goes to FindEntry, and `found` is the stored name expected
// back, empty for no match.
struct FindCase {
  std::string_view name;
  std::vector<std::string> entries;
  std::string asked;
  std::string found;
};

TEST(FindEntryTest, GivesTheStoredNameOfTheEntryThatMatchesWithoutCase) {
  // In byte order 'A' (0x41) comes before 'a' (0x61), so "Alpha.dat" wins over "aLPHA.DAT" when no
  // entry has the asked case. The last two rows hold bytes 0x20 apart, as 'A' and 'a' are: 0xC4
  // and 0xE4, '@' and '`'. A fold that flipped that bit outside the letters would match them.
  const FindCase cases[] = {
      {"the same name", {"NAME2.DAT"}, "NAME2.DAT", "NAME2.DAT"},
      {"lower case", {"name2.dat"}, "NAME2.DAT", "name2.dat"},
      {"mixed case", {"Alpha.dat"}, "ALPHA.DAT", "Alpha.dat"},
      {"asked in lower case", {"ALPHA.DAT"}, "alpha.dat", "ALPHA.DAT"},
      {"the asked case wins", {"ALPHA.DAT", "Alpha.dat", "alpha.dat"}, "alpha.dat", "alpha.dat"},
      {"else the first in byte order",
       {"alpha.dat", "aLPHA.DAT", "Alpha.dat"},
       "ALPHA.DAT",
       "Alpha.dat"},
      {"a folder is an entry too", {"Backup/"}, "BACKUP", "Backup"},
      {"none", {}, "NAME2.DAT", ""},
      {"only like it", {"NAME2.DA", "NAME2.DAT.BAK", "XNAME2.DAT", "NAME2.DAT "}, "NAME2.DAT", ""},
      {"only a to z fold", {"\xC4LPHA.DAT", "N@ME2.DAT"}, "\xE4LPHA.DAT", ""},
      {"@ is not `", {"N@ME2.DAT"}, "N`ME2.DAT", ""},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.SetDirectory(kDir);
    for (const std::string& entry : c.entries) {
      // A slash at the end marks a folder; the name expected back, "Backup", has none.
      if (entry.ends_with('/')) {
        fs.SetDirectory(kDir + entry);
      } else {
        fs.SetFile(kDir + entry, "x");
      }
    }
    // Not empty at the start, so a row without a match also proves that FindEntry clears it.
    std::string found = "left over";
    ASSERT_TRUE(FindEntry(fs, kDir, c.asked, &found).ok());
    EXPECT_EQ(found, c.found);
  }
}

// Without the right to list the directory, only the name as asked and in
// lower case can be looked up.
TEST(FindEntryTest, TriesTheNameAndItsLowerCaseWhereTheDirectoryCannotBeListed) {
  // "Name2.dat" is neither "NAME2.DAT" nor "name2.dat", so it is missed here, though a listing
  // would give it.
  const FindCase cases[] = {
      {"as asked", {"NAME2.DAT"}, "NAME2.DAT", "NAME2.DAT"},
      {"in lower case", {"name2.dat"}, "NAME2.DAT", "name2.dat"},
      {"mixed case is not found", {"Name2.dat"}, "NAME2.DAT", ""},
      {"none", {}, "NAME2.DAT", ""},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem memory;
    memory.SetDirectory(kDir);
    for (const std::string& entry : c.entries) memory.SetFile(kDir + entry, "x");
    FaultFileSystem fs(memory);
    fs.FailOn(FileOperation::kList, "/d", EACCES);
    std::string found = "left over";
    ASSERT_TRUE(FindEntry(fs, kDir, c.asked, &found).ok());
    EXPECT_EQ(found, c.found);
  }
}

TEST(FindEntryTest, OtherFailuresToListAreReturned) {
  MemoryFileSystem memory;
  memory.SetFile(std::string(kDir) + "NAME2.DAT", "x");
  FaultFileSystem fs(memory);
  // Unlike EACCES, this error does not lead to a lookup by name: the entry exists exactly as
  // asked, yet `found` ends empty.
  fs.FailOn(FileOperation::kList, "/d", EIO);
  std::string found = "left over";
  Status status = FindEntry(fs, kDir, "NAME2.DAT", &found);
  EXPECT_EQ(status.code(), EIO);
  EXPECT_EQ(found, "");
  // No directory was set here: a missing directory is an error, not a search without a match.
  MemoryFileSystem empty;
  EXPECT_EQ(FindEntry(empty, "/nowhere/", "NAME2.DAT", &found).code(), ENOENT);
}

}  // namespace
}  // namespace vortanelle
