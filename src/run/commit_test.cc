#include "run/commit.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "console/memory_file_system.h"
#include "support/fault_file_system.h"

namespace vortanelle {
namespace {

using Snapshot = std::map<std::string, std::string>;

CommitPlan SamplePlan() {
  CommitPlan plan;
  plan.directory = "/db/";
  plan.renames = {{"NAME2.TMP", "NAME2.DAT"}, {"INDIV2.TMP", "INDIV2.DAT"}};
  plan.removals = {"ALPHA.DAT"};
  return plan;
}

void SetOldAndNew(MemoryFileSystem& fs) {
  fs.SetFile("/db/NAME2.DAT", "old names");
  fs.SetFile("/db/INDIV2.DAT", "old people");
  fs.SetFile("/db/ALPHA.DAT", "old index");
  fs.SetFile("/db/NAME2.TMP", "new names");
  fs.SetFile("/db/INDIV2.TMP", "new people");
}

const Snapshot kCommitted = {{"/db/NAME2.DAT", "new names"},
                             {"/db/INDIV2.DAT", "new people"}};

TEST(CommitTest, JournalReadsBackAndRejectsDamage) {
  CommitPlan plan = SamplePlan();
  std::string text = FormatJournal(plan);
  CommitPlan read;
  ASSERT_TRUE(ParseJournal(text, &read));
  ASSERT_EQ(read.renames.size(), 2u);
  EXPECT_EQ(read.renames[1].from, "INDIV2.TMP");
  EXPECT_EQ(read.renames[1].to, "INDIV2.DAT");
  EXPECT_EQ(read.removals, plan.removals);

  std::string flipped = text;
  flipped[text.find("INDIV2")] = 'X';
  const std::vector<std::string> damaged = {
      "", text.substr(0, text.size() / 2), flipped, text + "rename A B\n"};
  for (const std::string& bad : damaged) EXPECT_FALSE(ParseJournal(bad, &read)) << bad;
}

TEST(CommitTest, JournalNamesMustStayInTheDirectory) {
  for (std::string name : {"../NAME2.DAT", "/etc/passwd", "..", "a\\b"}) {
    CommitPlan plan = SamplePlan();
    plan.renames[0].to = name;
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
