#include "run/batch_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "commit/pending_list.h"
#include "console/virtual_console.h"
#include "files/memory_file_system.h"
#include "run/program.h"
#include "support/fixed_time.h"
#include "support/paf_fixture.h"
#include "support/run_choices.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

const std::string kToMenu = KeysToMenu(kTypedDb);
const std::string kChangesPath = Db(std::string(kFixedBackupFolder) + "/changes.txt");

int RunDialogue(MemoryFileSystem& fs, const RunChoices& choices) {
  VirtualConsole console(kToMenu + MenuKeys(choices) + "\n");
  TestClock clock;
  return RunProgram(console, fs, clock);
}

// Every choice and level answer, through the menu and through the
// options: every file and folder the two leave, changes.txt and the
// backup folder included, is the same, byte for byte.
TEST(BatchRunTest, MakesTheDialoguesFilesForEveryChoice) {
  std::set<std::string> distinct_name_files;
  for (const RunChoices& choices : EveryRunChoice()) {
    SCOPED_TRACE(Describe(choices));
    MemoryFileSystem dialogue, batch;
    SetPlaceDatabase(dialogue);
    SetPlaceDatabase(batch);
    ASSERT_EQ(RunDialogue(dialogue, choices), 0);
    CapturedBatchOutput out;
    ASSERT_EQ(RunBatchWith(batch, BatchOptions(choices), out), 0) << out.err;
    EXPECT_EQ(out.err, "");
    ASSERT_TRUE(batch.HasFile(kChangesPath));
    EXPECT_EQ(batch.Snapshot(), dialogue.Snapshot());
    EXPECT_EQ(batch.Directories(), dialogue.Directories());
    distinct_name_files.insert(batch.FileBytes(Db("NAME2.DAT")));
  }
  // The choices do change the database, and change it in many ways.
  EXPECT_GT(distinct_name_files.size(), 50u);
}

TEST(BatchRunTest, SummarySaysWhatChangedAndWhereTheOldFilesAre) {
  MemoryFileSystem fs;
  SetPlaceDatabase(fs);
  CapturedBatchOutput out;
  ASSERT_EQ(RunBatchWith(fs, {"--county", "add"}, out), 0);
  const std::string folder = std::string(kDb) + kFixedBackupFolder;
  const char separator = kDb[std::string(kDb).size() - 1];
  EXPECT_EQ(out.out,
            "Name records before:   18\n"
            "Name records after:    18\n"
            "Records rewritten:     3 individuals, 3 marriages\n"
            "Old files kept in:     " +
                folder +
                "\n"
                "Record of changes:     " +
                folder + separator + "changes.txt\n");
  EXPECT_EQ(out.err, "");
}

// One line on standard error, rewritten in place, RIN then MRIN, and
// blank again before the summary; none where standard error is no terminal.
TEST(BatchRunTest, ShowsProgressOnATerminalOnly) {
  for (bool terminal : {true, false}) {
    MemoryFileSystem fs;
    SetPlaceDatabase(fs);
    CapturedBatchOutput out;
    out.terminal = terminal;
    ASSERT_EQ(RunBatchWith(fs, {}, out), 0);
    if (!terminal) {
      EXPECT_EQ(out.err, "");
      continue;
    }
    EXPECT_EQ(out.err,
              "\rRIN 1 of 4  25%"
              "\rRIN 4 of 4  100%"
              "\rMRIN 1 of 3  33%"
              "\rMRIN 3 of 3  100%"
              "\r                 \r");
    EXPECT_EQ(out.out.find('\r'), std::string::npos);
  }
}

// The same lock, recovery and checks as the dialogue, and a failure said
// on standard error in one line with what became of the files.
TEST(BatchRunTest, FailsAsTheDialogueDoesWithNothingChanged) {
  struct Case {
    const char* what;
    void (*prepare)(MemoryFileSystem& fs);
    int status;
    std::string err;
  };
  const Case kCases[] = {
      {"no database", [](MemoryFileSystem& fs) { static_cast<void>(fs.Remove(Db("INDIV2.DAT"))); },
       ENOENT,
       std::string("vortanelle: ") + kDb +
           " holds MARR2.DAT and NAME2.DAT but not INDIV2.DAT; a run needs all three files of "
           "the database. Copy the missing one there from where the others came, and start "
           "again. No file was changed.\n"},
      {"a linked file",
       [](MemoryFileSystem& fs) {
         static_cast<void>(fs.Remove(Db("MARR2.DAT")));
         fs.SetLink(Db("MARR2.DAT"), "/elsewhere/MARR2.DAT");
       },
       ELOOP,
       "vortanelle: MARR2.DAT is a symbolic link; run VORTANELLE on the directory that holds "
       "the file itself. No file was changed.\n"},
      {"a directory the run may not write in",
       [](MemoryFileSystem& fs) { fs.SetReadOnly(kDb, true); }, EACCES,
       std::string("vortanelle: Cannot write in ") + kDb +
           ": Permission denied. VORTANELLE makes its new files and its backup folder there: "
           "make the directory writable, or copy the PAF files to one you can write in, and "
           "start again. No file was changed.\n"},
      {"a foreign owner", [](MemoryFileSystem& fs) { fs.SetForeignOwner(Db("NAME2.DAT"), "ann"); },
       EPERM,
       "vortanelle: NAME2.DAT belongs to the user ann; run VORTANELLE as ann, or as root, "
       "which keeps the owner. No file was changed.\n"},
      {"a file of root's",
       [](MemoryFileSystem& fs) { fs.SetForeignOwner(Db("NAME2.DAT"), "root"); }, EPERM,
       "vortanelle: NAME2.DAT belongs to the user root; run VORTANELLE as root, which keeps the "
       "owner. No file was changed.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    SetPlaceDatabase(fs);
    c.prepare(fs);
    const auto before = fs.Snapshot();
    CapturedBatchOutput out;
    EXPECT_EQ(RunBatchWith(fs, {"--usa", "add"}, out), c.status);
    EXPECT_EQ(out.err, c.err);
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(fs.Snapshot(), before);
  }
}

// Ctrl-C during the passes, in a run or a dry run, and a report file that
// cannot be made: the work files go, and nothing else is left changed.
TEST(BatchRunTest, StopsAndFailuresOnTheWayLeaveEverythingAsItWas) {
  struct Case {
    std::vector<std::string> options;
    int stop_signal;
    int status;
    std::string err;
  };
  constexpr int interrupt = 2;  // SIGINT
  const std::string stopped =
      "vortanelle: Stopped by SIGINT (exit status 130). No file was changed.\n";
  const Case kCases[] = {
      {{"--county", "add"}, interrupt, 130, stopped},
      {{"--dry-run"}, interrupt, 130, stopped},
      {{"--dry-run", "--report", "/nowhere/report.txt"},
       0,
       ENOENT,
       "vortanelle: Error 2 (No such file or directory) in /nowhere/report.txt. "
       "No file was changed.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.options.back());
    MemoryFileSystem fs;
    SetPlaceDatabase(fs);
    const auto before = fs.Snapshot();
    const auto directories = fs.Directories();
    CapturedBatchOutput out;
    EXPECT_EQ(RunBatchWith(fs, c.options, out, c.stop_signal), c.status);
    EXPECT_EQ(out.err, c.err);
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(fs.Snapshot(), before);
    EXPECT_EQ(fs.Directories(), directories);
  }
}

// A crash before the commit left work files; the batch form removes them
// at its start, as the dialogue does, and then makes the same run.
TEST(BatchRunTest, RemovesWhatAnEarlierRunLeftBeforeItsCommit) {
  MemoryFileSystem clean, crashed;
  SetPlaceDatabase(clean);
  SetPlaceDatabase(crashed);
  ASSERT_TRUE(WritePendingList(crashed, kDb, {"NAME2.TMP", "INDIV2.TMP"}, Db("INDIV2.DAT")).ok());
  crashed.SetFile(Db("NAME2.TMP"), "half a name file");
  CapturedBatchOutput clean_out, out;
  ASSERT_EQ(RunBatchWith(clean, {"--state", "codes"}, clean_out), 0);
  ASSERT_EQ(RunBatchWith(crashed, {"--state", "codes"}, out), 0) << out.err;
  EXPECT_EQ(crashed.Snapshot(), clean.Snapshot());
  EXPECT_EQ(out.out, clean_out.out);
}

}  // namespace
}  // namespace vortanelle
