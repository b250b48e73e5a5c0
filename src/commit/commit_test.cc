#include "commit/commit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>

#include "commit/checksum.h"
#include "commit/commit_test_fixture.h"
#include "files/memory_file_system.h"
#include "support/fault_file_system.h"
#include "support/snapshot.h"

namespace vortanelle {
namespace {

using Kind = CommitStep::Kind;
using commit_fixture::Commit;
using commit_fixture::Directory;
using commit_fixture::HasFolder;
using commit_fixture::kCommitted;
using commit_fixture::kFolder;
using commit_fixture::SamplePlan;

TEST(CommitTest, CommitKeepsTheOldFilesAndPutsTheNewOnes) {
  Directory d;
  Status status;
  std::string where;
  EXPECT_EQ(Commit(d.fs, &status, &where), CommitOutcome::kDone);
  EXPECT_TRUE(status.ok()) << status.Describe();
  EXPECT_EQ(d.fs.Snapshot(), kCommitted);
}

// A crash is a failed operation after which the process does nothing
// more: fail each operation of the commit in turn, then start again on
// the directory. It must hold the old files or the new ones, never a mix.
TEST(CommitTest, AStepThatFailsForGoodIsTakenBack) {
  const struct {
    FileOperation operation;
    const char* path;
  } faults[] = {
      {FileOperation::kMakeDirectory, kFolder},  {FileOperation::kRename, "/db/INDIV2.DAT"},
      {FileOperation::kRename, "/db/ALPHA.DAT"}, {FileOperation::kRename, kChangesDraftName},
      {FileOperation::kRename, "MARR2.TMP"},     {FileOperation::kRename, "NAME2.TMP"},
  };
  for (const auto& f : faults) {
    for (int error : {EPERM, EACCES, EIO}) {
      SCOPED_TRACE(std::string(f.path) + " " + std::to_string(error));
      Directory d;
      FaultFileSystem fs(d.fs);
      fs.FailOn(f.operation, f.path, error);
      Status status;
      std::string where;
      EXPECT_EQ(Commit(fs, &status, &where), CommitOutcome::kTakenBack);
      EXPECT_EQ(status.code(), error);
      ASSERT_TRUE(RemoveWorkFiles(d.fs, "/db/").ok());
      EXPECT_EQ(d.fs.Snapshot(), d.original);
      EXPECT_FALSE(HasFolder(d.fs));
    }
  }
}

// PAF saves a file at the very name a rename of the commit is about to
// fill, after any look at that name and before the rename: the rename
// fails rather than replace it, and what PAF saved is there afterwards.
TEST(CommitTest, AFileSavedAtANameJustBeforeItsRenameIsNeverReplaced) {
  const std::string kept = std::string("/db/") + kFolder + "/";
  const struct {
    const char* name;
    std::string renamed;  // the rename's source, as the file system sees it
    std::string saved;    // the name it fills
    const char* failing;  // a rename that fails for good first, or null
  } cases[] = {
      {"the move into the folder", "/db/INDIV2.DAT", kept + "INDIV2.DAT", nullptr},
      {"the replacement", "/db/NAME2.TMP", "/db/NAME2.DAT", nullptr},
      {"the take-back of a move", kept + "INDIV2.DAT", "/db/INDIV2.DAT", "/db/NAME2.TMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Directory d;
    FaultFileSystem fs(d.fs);
    if (c.failing != nullptr) fs.FailOn(FileOperation::kRename, c.failing, EIO);
    bool saved = false;
    fs.BeforeEach([&](int) {
      if (!saved && fs.current_operation() == FileOperation::kRename &&
          fs.current_path() == c.renamed) {
        saved = true;
        d.fs.SetFile(c.saved, "saved by PAF");
      }
    });
    Status status;
    std::string where;
    EXPECT_NE(Commit(fs, &status, &where), CommitOutcome::kDone);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(status.ok());
    ASSERT_TRUE(d.fs.HasFile(c.saved));
    EXPECT_EQ(d.fs.FileBytes(c.saved), "saved by PAF");
    // Nor is any old file lost on the way.
    std::set<std::string> held;
    for (const auto& [path, bytes] : d.fs.Snapshot()) held.insert(bytes);
    for (const char* old : {"old names", "old people", "old couples", "old index"}) {
      EXPECT_EQ(held.count(old), 1u) << old;
    }
  }
}

// When taking back fails too, the journal stays and says where things
// are; a start once the fault is gone finishes the change.
TEST(CommitTest, TheFolderAndTheDirectoryAreSyncedBeforeTheJournalsRemoval) {
  const struct {
    const char* name;
    const char* failing;              // a replacement that fails for good, or none
    std::vector<std::string> ending;  // how the trail ends
  } cases[] = {
      {"finished",
       nullptr,
       {"replace", "replace", "replace", std::string("sync /db/") + kFolder, "sync /db/",
        "remove journal"}},
      {"taken back", "/db/NAME2.TMP", {"remove journal", "sync /db/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Directory d;
    FaultFileSystem fs(d.fs);
    if (c.failing != nullptr) fs.FailOn(FileOperation::kRename, c.failing, EIO);
    std::vector<std::string> trail;
    fs.BeforeEach([&](int) {
      const std::string& path = fs.current_path();
      switch (fs.current_operation()) {
        case FileOperation::kSyncDirectory:
          trail.push_back("sync " + path);
          break;
        case FileOperation::kRemove:
          if (path.find(kJournalName) != std::string::npos) trail.push_back("remove journal");
          break;
        case FileOperation::kRename:
          if (path.find(".TMP") != std::string::npos) trail.push_back("replace");
          break;
        default:
          break;
      }
    });
    ASSERT_TRUE(WriteJournal(d.fs, SamplePlan(), "/db/INDIV2.DAT").ok());
    CommitOutcome outcome;
    std::string where;
    static_cast<void>(ApplyJournal(fs, SamplePlan(), &outcome, &where));
    ASSERT_GE(trail.size(), c.ending.size());
    EXPECT_EQ(std::vector<std::string>(trail.end() - c.ending.size(), trail.end()), c.ending);
    if (c.failing == nullptr) {
      EXPECT_EQ(trail.size(), c.ending.size());
    }
  }
}

}  // namespace
}  // namespace vortanelle
