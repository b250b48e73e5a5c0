#include "commit/work_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/memory_file_system.h"
#include "support/fault_file_system.h"

namespace vortanelle {
namespace {

constexpr char kDir[] = "/db/";

// The entries a run may find and make: a database file, two work files,
// the pending list and a file of the user's.
void SetDirectory(MemoryFileSystem& fs) {
  for (const char* name : {"INDIV2.DAT", "NAME2.TMP", "INDIV2.TMP", kPendingName, "notes.txt"}) {
    fs.SetFile(std::string(kDir) + name, name);
  }
}

std::set<std::string> Left(const MemoryFileSystem& fs) {
  std::set<std::string> names;
  for (const auto& [path, bytes] : fs.Snapshot()) names.insert(path.substr(sizeof(kDir) - 1));
  return names;
}

enum class Ending { kFailed, kDecided, kTakenBack };

TEST(WorkFileGuardTest, RemovesWhatWasNotedUnlessTheCommitWasDecided) {
  struct Case {
    std::string name;
    bool pending;
    std::vector<std::string> noted;
    std::vector<std::string> forgotten;
    Ending ending;
    std::set<std::string> left;
  };
  const std::set<std::string> kAll = {"INDIV2.DAT", "NAME2.TMP", "INDIV2.TMP", kPendingName,
                                      "notes.txt"};
  const std::vector<std::string> kMade = {"NAME2.TMP", "INDIV2.TMP", "MARR2.TMP"};
  const Case kCases[] = {
      {"a failed run: the noted files, made or not, and the list go",
       true,
       kMade,
       {},
       Ending::kFailed,
       {"INDIV2.DAT", "notes.txt"}},
      {"a name forgotten, as not made, stays",
       true,
       kMade,
       {"INDIV2.TMP"},
       Ending::kFailed,
       {"INDIV2.DAT", "INDIV2.TMP", "notes.txt"}},
      {"a decided commit keeps them all", true, kMade, {}, Ending::kDecided, kAll},
      {"a commit taken back leaves them to go again",
       true,
       kMade,
       {},
       Ending::kTakenBack,
       {"INDIV2.DAT", "notes.txt"}},
      {"before the pending list nothing goes", false, kMade, {}, Ending::kFailed, kAll},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    SetDirectory(fs);
    {
      WorkFileGuard guard(fs, kDir);
      if (c.pending) guard.NotePendingList();
      for (const std::string& name : c.noted) guard.Note(name);
      for (const std::string& name : c.forgotten) guard.Forget(name);
      if (c.ending != Ending::kFailed) guard.CommitDecided();
      if (c.ending == Ending::kTakenBack) guard.CommitTakenBack();
      EXPECT_EQ(guard.decided(), c.ending == Ending::kDecided);
      EXPECT_EQ(Left(fs), kAll);  // nothing goes while the guard stands
    }
    EXPECT_EQ(Left(fs), c.left);
  }
}

// The pending list goes after the files it names, and the directory is
// synced last: a crash half-way leaves the list for the next start. All
// of it through the directory held first.
TEST(WorkFileGuardTest, RemovesTheFilesInTheirOrderThenTheListThenSyncs) {
  MemoryFileSystem base;
  SetDirectory(base);
  FaultFileSystem fs(base);
  std::vector<std::pair<FileOperation, std::string>> seen;
  fs.BeforeEach([&](int) { seen.emplace_back(fs.current_operation(), fs.current_path()); });
  {
    WorkFileGuard guard(fs, kDir);
    guard.NotePendingList();
    guard.Note("INDIV2.TMP");
    guard.Note("NAME2.TMP");
  }
  const std::vector<std::pair<FileOperation, std::string>> kExpected = {
      {FileOperation::kOpenDirectory, "/db/"},
      {FileOperation::kRemove, "/db/INDIV2.TMP"},
      {FileOperation::kRemove, "/db/NAME2.TMP"},
      {FileOperation::kRemove, std::string("/db/") + kPendingName},
      {FileOperation::kSyncDirectory, "/db/"},
  };
  EXPECT_EQ(seen, kExpected);
  EXPECT_EQ(Left(base), (std::set<std::string>{"INDIV2.DAT", "notes.txt"}));
}

}  // namespace
}  // namespace vortanelle
