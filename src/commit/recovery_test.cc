#include "commit/recovery.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "commit/commit.h"
#include "commit/commit_test_fixture.h"
#include "commit/pending_list.h"
#include "files/memory_file_system.h"
#include "support/fault_file_system.h"
#include "support/snapshot.h"

namespace vortanelle {
namespace {

using commit_fixture::Commit;
using commit_fixture::Directory;
using commit_fixture::HasFolder;
using commit_fixture::kCommitted;
using commit_fixture::kFolder;
using commit_fixture::SamplePlan;

// The file operations of a whole commit, journal included.
int CountCommitOperations() {
  Directory probe;
  FaultFileSystem counter(probe.fs);
  Status status;
  std::string where;
  Commit(counter, &status, &where);
  return counter.operations();
}

// The directory once a start has set its journal and list aside.
Snapshot SetAside(Snapshot files) {
  for (const auto& [name, stale] :
       {std::pair<std::string, std::string>{kJournalName, kStaleJournalName},
        std::pair<std::string, std::string>{kPendingName, kStalePendingName}}) {
    auto found = files.find(std::string("/db/") + name);
    if (found == files.end()) continue;
    files[std::string("/db/") + stale] = found->second;
    files.erase(found);
  }
  return files;
}

// A commit that a crash cuts off at its k-th operation: that one and
// every later one fail, as if the process had died there.
void CrashCommitAt(Directory& d, int k) {
  FaultFileSystem faults(d.fs);
  faults.BeforeEach([&](int n) {
    if (n >= k) faults.FailNth(n, EIO);
  });
  Status status;
  std::string where;
  Commit(faults, &status, &where);
}

TEST(CommitTest, RecoveryAfterACrashAtEveryOperationGivesOldOrNew) {
  const int total = CountCommitOperations();
  Status status;
  std::string where;
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    Directory d;
    FaultFileSystem faults(d.fs);
    faults.FailNth(k, EIO);
    // Everything after the k-th operation is lost with the process.
    faults.BeforeEach([&](int n) {
      if (n > k) faults.FailNth(n, EIO);
    });
    Commit(faults, &status, &where);
    Recovery recovery;
    status = RecoverDirectory(d.fs, "/db/", &recovery);
    ASSERT_TRUE(status.ok()) << status.Describe();
    Snapshot after = d.fs.Snapshot();
    if (after != kCommitted) {
      EXPECT_EQ(after, d.original);
      EXPECT_FALSE(HasFolder(d.fs));
    }
  }
}

// A rename made as a link and then an unlink, cut off between the two:
// the file is under both its names, which is also what a take-back cut
// off there leaves. The next start must finish or take back the change
// as from any other point, and neither set it aside nor lose a file.
TEST(CommitTest, AFileUnderBothNamesOfItsRenameIsRecovered) {
  const CommitPlan plan = SamplePlan();
  int cases = 0;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const CommitStep& cut = plan.steps[i];
    if (cut.kind != CommitStep::Kind::kMove && cut.kind != CommitStep::Kind::kReplace) continue;
    SCOPED_TRACE(cut.from + " -> " + cut.to);
    ++cases;
    Directory d;
    ASSERT_TRUE(WriteJournal(d.fs, plan, "/db/INDIV2.DAT").ok());
    for (size_t j = 0; j < i; ++j) {
      const CommitStep& step = plan.steps[j];
      Status made = step.kind == CommitStep::Kind::kMakeFolder
                        ? d.fs.MakeDirectory("/db/" + step.from, "/db/INDIV2.DAT")
                        : d.fs.Rename("/db/" + step.from, "/db/" + step.to);
      ASSERT_TRUE(made.ok()) << made.Describe();
    }
    d.fs.SetHardLink("/db/" + cut.to, "/db/" + cut.from);

    Recovery recovery;
    Status status = RecoverDirectory(d.fs, "/db/", &recovery);
    EXPECT_TRUE(status.ok()) << status.Describe();
    EXPECT_FALSE(recovery.setAside);
    Snapshot after = d.fs.Snapshot();
    if (after != kCommitted) {
      EXPECT_EQ(after, d.original);
    }
  }
  EXPECT_GT(cases, 0);
}

// A step that keeps failing has the done ones taken back: the run then
// removes its work files and the directory is as it was.
TEST(CommitTest, AStuckCommitIsFinishedOnceTheFaultIsGone) {
  Status status;
  std::string where;
  // The last replacement fails, and once it has, every way back too.
  Directory stuck;
  FaultFileSystem faults(stuck.fs);
  faults.FailOn(FileOperation::kRename, "/db/NAME2.TMP", EIO);
  bool replaced = false;
  faults.BeforeEach([&](int) {
    if (!stuck.fs.HasFile("/db/MARR2.TMP") && !replaced) {
      replaced = true;
      faults.FailOn(FileOperation::kRename, "/db/", EIO);
    }
  });
  EXPECT_EQ(Commit(faults, &status, &where), CommitOutcome::kStuck);
  EXPECT_NE(where.find("the new INDIV2.DAT is in its place"), std::string::npos) << where;
  EXPECT_NE(where.find("the new NAME2.DAT waits as NAME2.TMP"), std::string::npos) << where;
  EXPECT_TRUE(stuck.fs.HasFile(std::string("/db/") + kJournalName));

  Recovery recovery;
  status = RecoverDirectory(stuck.fs, "/db/", &recovery);
  ASSERT_TRUE(status.ok()) << status.Describe();
  EXPECT_TRUE(recovery.finished);
  EXPECT_EQ(stuck.fs.Snapshot(), kCommitted);
}

// Entries planted under the names of the run's own files: nothing is
// touched, and the start says which entry it is.
TEST(CommitTest, PlantedListsAndJournalsAreRefusedAndNothingIsTouched) {
  const std::string journal = std::string("/db/") + kJournalName;
  const std::string pending = std::string("/db/") + kPendingName;
  CommitPlan outside = SamplePlan();
  outside.steps[1].to = "x/INDIV2.DAT";
  std::string forged = FormatJournal(outside);
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> plant;
    std::string entry;
  } cases[] = {
      {"journal as a directory", [&](MemoryFileSystem& fs) { fs.SetDirectory(journal); }, journal},
      {"journal as a link", [&](MemoryFileSystem& fs) { fs.SetLink(journal, "/tmp/j"); }, journal},
      {"journal as a FIFO", [&](MemoryFileSystem& fs) { fs.SetOther(journal); }, journal},
      {"journal not ours", [&](MemoryFileSystem& fs) { fs.SetFile(journal, "rename A B\n"); },
       journal},
      {"journal naming a path out", [&](MemoryFileSystem& fs) { fs.SetFile(journal, forged); },
       journal},
      {"pending as a directory", [&](MemoryFileSystem& fs) { fs.SetDirectory(pending); }, pending},
      {"pending as a link", [&](MemoryFileSystem& fs) { fs.SetLink(pending, "/etc/x"); }, pending},
      {"pending as a FIFO", [&](MemoryFileSystem& fs) { fs.SetOther(pending); }, pending},
      {"pending naming the database",
       [&](MemoryFileSystem& fs) { fs.SetFile(pending, "INDIV2.DAT\nNAME2.DAT\nMARR2.DAT\n"); },
       pending},
      {"pending with a broken seal",
       [&](MemoryFileSystem& fs) {
         std::string text = fs.FileBytes(pending);
         text[text.find("NAME2")] = 'X';
         fs.SetFile(pending, text);
       },
       pending},
      {"a work file that is a directory",
       [&](MemoryFileSystem& fs) {
         static_cast<void>(fs.Remove("/db/NAME2.TMP"));
         fs.SetDirectory("/db/NAME2.TMP");
       },
       "/db/NAME2.TMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Directory d;
    c.plant(d.fs);
    Snapshot before = d.fs.Snapshot();
    auto dirs = d.fs.Directories();
    Recovery recovery;
    Status status = RecoverDirectory(d.fs, "/db/", &recovery);
    EXPECT_EQ(status.code(), kJournal) << status.Describe();
    EXPECT_EQ(status.file(), c.entry);
    EXPECT_NE(status.Describe().find("remove it by hand"), std::string::npos);
    EXPECT_EQ(d.fs.Snapshot(), before);
    EXPECT_EQ(d.fs.Directories(), dirs);
  }
}

// A journal whose directory was changed by hand after a crash at any
// step is set aside, and nothing else is touched.
TEST(CommitTest, AJournalThatNoLongerMatchesIsSetAside) {
  const int total = CountCommitOperations();
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> meddle;
  } meddling[] = {
      {"a new file replaced by hand",
       [](MemoryFileSystem& fs) {
         for (const char* name : {"/db/INDIV2.TMP", "/db/INDIV2.DAT"}) {
           if (fs.HasFile(name)) fs.SetFile(name, "edited by hand");
         }
       }},
      {"the backup folder emptied",
       [](MemoryFileSystem& fs) {
         for (const auto& [path, bytes] : fs.Snapshot()) {
           if (path.find(kFolder) != std::string::npos) static_cast<void>(fs.Remove(path));
         }
       }},
  };
  for (const auto& m : meddling) {
    int set_aside = 0;
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE(std::string(m.name) + " " + std::to_string(k));
      Directory d;
      CrashCommitAt(d, k);
      if (!d.fs.HasFile(std::string("/db/") + kJournalName)) continue;
      m.meddle(d.fs);
      Snapshot before = d.fs.Snapshot();
      Recovery recovery;
      Status status = RecoverDirectory(d.fs, "/db/", &recovery);
      if (!recovery.setAside) continue;
      ++set_aside;
      EXPECT_EQ(status.code(), kJournal);
      EXPECT_EQ(d.fs.Snapshot(), SetAside(before));
    }
    EXPECT_GT(set_aside, 0) << m.name;
  }
}

// The user's own work after a crash at any step: PAF used on the old
// files still in place, or the backup copied back by hand and edited.
// The start must neither put that work away in the backup folder nor
// replace it: it sets the journal aside, keeps the new files waiting, and
// says what it found.
TEST(CommitTest, WorkDoneSinceACrashIsNeitherPutAwayNorReplaced) {
  const int total = CountCommitOperations();
  const std::string kept = std::string("/db/") + kFolder + "/";
  const struct {
    const char* name;
    std::function<bool(MemoryFileSystem&)> work;  // false: nothing to do at this point
  } work[] = {
      {"a person entered in the old INDIV2.DAT",
       [](MemoryFileSystem& fs) {
         if (!fs.HasFile("/db/INDIV2.DAT") || fs.FileBytes("/db/INDIV2.DAT") != "old people") {
           return false;
         }
         fs.SetFile("/db/INDIV2.DAT", "old people and one more");
         return true;
       }},
      {"the backup copied back and edited",
       [&](MemoryFileSystem& fs) {
         if (!fs.HasFile(kept + "INDIV2.DAT")) return false;
         for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"}) {
           if (fs.HasFile(kept + name))
             fs.SetFile(std::string("/db/") + name, fs.FileBytes(kept + name));
         }
         fs.SetFile("/db/INDIV2.DAT", "old people and one more");
         return true;
       }},
      {"ALPHA.DAT alone copied back",
       [&](MemoryFileSystem& fs) {
         if (!fs.HasFile(kept + "ALPHA.DAT") || fs.HasFile("/db/ALPHA.DAT") ||
             !fs.HasFile("/db/NAME2.TMP")) {
           return false;
         }
         fs.SetFile("/db/ALPHA.DAT", fs.FileBytes(kept + "ALPHA.DAT"));
         return true;
       }},
  };
  for (const auto& w : work) {
    int tried = 0;
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE(std::string(w.name) + " " + std::to_string(k));
      Directory d;
      CrashCommitAt(d, k);
      if (!d.fs.HasFile(std::string("/db/") + kJournalName) || !w.work(d.fs)) continue;
      ++tried;
      const Snapshot expected = SetAside(d.fs.Snapshot());
      Recovery recovery;
      Status status = RecoverDirectory(d.fs, "/db/", &recovery);
      EXPECT_EQ(status.code(), kJournal) << status.Describe();
      EXPECT_TRUE(recovery.setAside);
      EXPECT_TRUE(recovery.told.empty()) << recovery.told;
      EXPECT_EQ(d.fs.Snapshot(), expected);
      const std::string text = status.Describe();
      if (d.fs.HasFile("/db/NAME2.TMP")) {
        EXPECT_NE(text.find("has changed since the interrupted run of 2026-12-22 02:15:09: "
                            "VORTANELLE left your files as they are."),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("wait as "), std::string::npos) << text;
        EXPECT_NE(text.find("NAME2.TMP; remove them, or look at them, before you start again"),
                  std::string::npos)
            << text;
      }
    }
    EXPECT_GT(tried, 0) << w.name;
  }
}

// A journal of the older form, which noted no old file, is read: where
// nothing of the old files is left to move it is finished, and where an
// old file would have to be trusted it is set aside with the new files
// kept.
TEST(CommitTest, AJournalThatNotedNoOldFileNeverMovesOne) {
  CommitPlan unnoted = SamplePlan();
  std::vector<std::string> lines;
  for (CommitStep& step : unnoted.steps) step.noted = false;
  ASSERT_TRUE(UnsealLines(FormatJournal(unnoted), "VORTANELLE JOURNAL 4", &lines));
  const std::string older = SealLines("VORTANELLE JOURNAL 3", lines);
  const std::string journal = std::string("/db/") + kJournalName;
  const std::string kept = std::string("/db/") + kFolder + "/";

  {
    SCOPED_TRACE("crashed before its moves");
    Directory d;
    d.fs.SetFile(journal, older);
    Recovery recovery;
    Status status = RecoverDirectory(d.fs, "/db/", &recovery);
    EXPECT_EQ(status.code(), kJournal);
    EXPECT_TRUE(recovery.setAside);
    EXPECT_NE(status.Describe().find("does not note INDIV2.DAT"), std::string::npos)
        << status.Describe();
    EXPECT_EQ(d.fs.FileBytes("/db/INDIV2.DAT"), "old people");
    EXPECT_EQ(d.fs.FileBytes("/db/INDIV2.TMP"), "new people");
    EXPECT_FALSE(HasFolder(d.fs));
  }
  {
    SCOPED_TRACE("crashed after its moves");
    Directory d;
    d.fs.SetFile(journal, older);
    d.fs.SetDirectory(kept);
    for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"}) {
      ASSERT_TRUE(d.fs.Rename(std::string("/db/") + name, kept + name).ok());
    }
    ASSERT_TRUE(d.fs.Rename(std::string("/db/") + kChangesDraftName, kept + kChangesName).ok());
    ASSERT_TRUE(d.fs.Rename(std::string("/db/") + kManifestDraftName, kept + kManifestName).ok());
    Recovery recovery;
    Status status = RecoverDirectory(d.fs, "/db/", &recovery);
    ASSERT_TRUE(status.ok()) << status.Describe();
    EXPECT_TRUE(recovery.finished);
    EXPECT_EQ(d.fs.Snapshot(), kCommitted);
  }
}

// Whatever a start finishes or takes back it tells in one line, which
// names the run's time; a start that changes nothing tells nothing.
// A start that cannot hold the directory (another put at its name, no
// descriptor to spare, a failing disk) must not pass a journal by as if there were none:
// the run after it would make its own and lose the interrupted one.
TEST(CommitTest, ARecoveryThatCannotHoldTheDirectoryStopsTheStart) {
  const int total = CountCommitOperations();
  int tried = 0;
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    Directory d;
    CrashCommitAt(d, k);
    if (!d.fs.HasFile(std::string("/db/") + kJournalName)) continue;
    ++tried;
    const Snapshot before = d.fs.Snapshot();
    FaultFileSystem faults(d.fs);
    faults.FailOn(FileOperation::kOpenDirectory, "/db", EIO);
    Recovery recovery;
    EXPECT_EQ(RecoverDirectory(faults, "/db/", &recovery).code(), EIO);
    EXPECT_TRUE(recovery.told.empty());
    EXPECT_EQ(d.fs.Snapshot(), before);
  }
  EXPECT_GT(tried, 0);
}

TEST(CommitTest, ARecoveryTellsWhatItDid) {
  const int total = CountCommitOperations();
  int finished = 0;
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    Directory d;
    CrashCommitAt(d, k);
    const bool journal = d.fs.HasFile(std::string("/db/") + kJournalName);
    Recovery recovery;
    ASSERT_TRUE(RecoverDirectory(d.fs, "/db/", &recovery).ok());
    if (!journal) {
      EXPECT_TRUE(recovery.told.empty()) << recovery.told;
      continue;
    }
    ASSERT_EQ(d.fs.Snapshot(), kCommitted);
    ++finished;
    EXPECT_EQ(recovery.told,
              "An interrupted run of 2026-12-22 02:15:09 was finished: your database is the "
              "rebuilt one, and your old files are in " +
                  std::string(kFolder) + ".");
  }
  EXPECT_GT(finished, 0);

  // Taken back: the new files cannot be put in place.
  Directory d;
  ASSERT_TRUE(WriteJournal(d.fs, SamplePlan(), "/db/INDIV2.DAT").ok());
  FaultFileSystem faults(d.fs);
  faults.FailOn(FileOperation::kRename, "MARR2.TMP", EACCES);
  Recovery recovery;
  EXPECT_EQ(RecoverDirectory(faults, "/db/", &recovery).code(), EACCES);
  EXPECT_TRUE(recovery.takenBack);
  EXPECT_EQ(recovery.told,
            "An interrupted run of 2026-12-22 02:15:09 was taken back: your database is as it "
            "was before that run.");
  EXPECT_EQ(d.fs.Snapshot(), d.original);
}

TEST(CommitTest, RecoveryWithoutJournalRemovesOnlyTheListedWorkFiles) {
  Directory d;
  d.fs.SetFile("/db/NOTES.TXT", "the user's own");
  Recovery recovery;
  ASSERT_TRUE(RecoverDirectory(d.fs, "/db/", &recovery).ok());
  EXPECT_FALSE(recovery.finished);
  Snapshot expected = d.original;
  expected["/db/NOTES.TXT"] = "the user's own";
  EXPECT_EQ(d.fs.Snapshot(), expected);
}

}  // namespace
}  // namespace vortanelle
