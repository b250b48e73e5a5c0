#include "run/commit.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "console/memory_file_system.h"
#include "support/fault_file_system.h"

namespace vortanelle {
namespace {

using Snapshot = std::map<std::string, std::string>;

using Kind = CommitStep::Kind;

// The shape of a run's commit: old files into a backup folder, then the
// new ones into their places.
CommitPlan SamplePlan() {
  CommitPlan plan;
  plan.directory = "/db/";
  plan.steps = {{Kind::kMakeFolder, "backup", {}},
                {Kind::kMove, "INDIV2.DAT", "backup/INDIV2.DAT"},
                {Kind::kMove, "NAME2.DAT", "backup/NAME2.DAT"},
                {Kind::kMove, "ALPHA.DAT", "backup/ALPHA.DAT"},
                {Kind::kReplace, "INDIV2.TMP", "INDIV2.DAT"},
                {Kind::kReplace, "NAME2.TMP", "NAME2.DAT"},
                {Kind::kRemove, "LEFTOVER", {}}};
  return plan;
}

void SetOldAndNew(MemoryFileSystem& fs) {
  fs.SetFile("/db/NAME2.DAT", "old names");
  fs.SetFile("/db/INDIV2.DAT", "old people");
  fs.SetFile("/db/ALPHA.DAT", "old index");
  fs.SetFile("/db/NAME2.TMP", "new names");
  fs.SetFile("/db/INDIV2.TMP", "new people");
  fs.SetFile("/db/LEFTOVER", "x");
}

const Snapshot kCommitted = {{"/db/NAME2.DAT", "new names"},
                             {"/db/INDIV2.DAT", "new people"},
                             {"/db/backup/NAME2.DAT", "old names"},
                             {"/db/backup/INDIV2.DAT", "old people"},
                             {"/db/backup/ALPHA.DAT", "old index"}};

TEST(CommitTest, JournalReadsBackAndRejectsDamage) {
  CommitPlan plan = SamplePlan();
  std::string text = FormatJournal(plan);
  CommitPlan read;
  ASSERT_TRUE(ParseJournal(text, &read));
  ASSERT_EQ(read.steps.size(), plan.steps.size());
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    EXPECT_EQ(read.steps[i].kind, plan.steps[i].kind);
    EXPECT_EQ(read.steps[i].from, plan.steps[i].from);
    EXPECT_EQ(read.steps[i].to, plan.steps[i].to);
  }

  std::string flipped = text;
  flipped[text.find("INDIV2")] = 'X';
  const std::vector<std::string> damaged = {
      "", text.substr(0, text.size() / 2), flipped, text + "move A B\n"};
  for (const std::string& bad : damaged) EXPECT_FALSE(ParseJournal(bad, &read)) << bad;
}

TEST(CommitTest, JournalNamesMustStayInTheDirectory) {
  for (std::string name : {"../NAME2.DAT", "/etc/passwd", "..", "a\\b", "a/b/c",
                           "backup/..", "C:NAME2.DAT", "two words"}) {
    CommitPlan plan = SamplePlan();
    plan.steps[1].to = name;
    CommitPlan read;
    EXPECT_FALSE(ParseJournal(FormatJournal(plan), &read)) << name;
  }
}

TEST(CommitTest, WriteThenApplyLeavesTheNewFilesOnly) {
  MemoryFileSystem fs;
  SetOldAndNew(fs);
  ASSERT_TRUE(WriteJournal(fs, SamplePlan()).ok());
  EXPECT_TRUE(fs.HasFile(std::string("/db/") + kJournalName));
  ASSERT_TRUE(ApplyJournal(fs, SamplePlan()).ok());
  EXPECT_EQ(fs.Snapshot(), kCommitted);
}

// A crash is a failed operation after which the process does nothing
// more: fail each operation of the commit in turn, then start again on
// the directory. It must hold the old files or the new ones, never a mix.
TEST(CommitTest, RecoveryAfterAFailureAtEveryStepGivesOldOrNew) {
  MemoryFileSystem probe;
  SetOldAndNew(probe);
  FaultFileSystem counter(probe);
  ASSERT_TRUE(WriteJournal(counter, SamplePlan()).ok());
  ASSERT_TRUE(ApplyJournal(counter, SamplePlan()).ok());
  const int total = counter.operations();

  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    MemoryFileSystem fs;
    SetOldAndNew(fs);
    Snapshot before = fs.Snapshot();
    FaultFileSystem faults(fs);
    faults.FailNth(k, EIO);
    bool committed = WriteJournal(faults, SamplePlan()).ok();
    if (committed) (void)ApplyJournal(faults, SamplePlan());
    bool finished = false;
    ASSERT_TRUE(RecoverDirectory(fs, "/db/", &finished).ok());
    Snapshot after = fs.Snapshot();
    if (committed) {
      EXPECT_EQ(after, kCommitted);
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST(CommitTest, DamagedJournalStopsRecoveryAndChangesNothing) {
  MemoryFileSystem fs;
  SetOldAndNew(fs);
  fs.SetFile(std::string("/db/") + kJournalName, "VORTANELLE JOURNAL 1\nrename");
  Snapshot before = fs.Snapshot();
  bool finished = true;
  Status s = RecoverDirectory(fs, "/db/", &finished);
  EXPECT_EQ(s.code(), kJournal);
  EXPECT_FALSE(finished);
  EXPECT_EQ(fs.Snapshot(), before);
}

TEST(CommitTest, RecoveryWithoutJournalChangesNothing) {
  MemoryFileSystem fs;
  SetOldAndNew(fs);
  Snapshot before = fs.Snapshot();
  bool finished = true;
  ASSERT_TRUE(RecoverDirectory(fs, "/db/", &finished).ok());
  EXPECT_FALSE(finished);
  EXPECT_EQ(fs.Snapshot(), before);
}

}  // namespace
}  // namespace vortanelle
