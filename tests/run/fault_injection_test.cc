// Fault injection over a whole run. A run on a small database through a
// counting file system gives the number of file operations it makes; then
// the run is repeated once for every k up to that number with the k-th
// operation failing, once with an I/O error and once with a full disk.
// After each, the directory must hold the database as it was (and the run
// have ended with an error), or the complete new database with its backup
// folder; never anything in between, not even before the next start. The
// same is done for an undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#include "commit/recovery.h"
#include "console/virtual_console.h"
#include "files/memory_file_system.h"
#include "run/program.h"
#include "run/undo.h"
#include "support/fault_file_system.h"
#include "support/fixed_time.h"
#include "support/paf_fixture.h"
#include "support/run_choices.h"
#include "support/snapshot.h"
#include "support/test_clock.h"
#include "support/test_directory.h"

namespace vortanelle {
namespace {

// Edits of every kind, so that the change log is written in full.
const std::string kDialogue =
    "\n\x10/db\n"
    "1222"
    "3333"
    "5"
    "7\n";

void SetDatabase(MemoryFileSystem& fs) {
  fs.SetFile("/db/NAME2.DAT", OldNameFile({"Cook", "Ill", "USA", "Smith", "Unused"}));
  fs.SetFile("/db/INDIV2.DAT",
             Records({IndividualHeader(), Individual({{1, 5}, {7, 2}, {8, 3}, {9, 4}}),
                      Individual({{1, 6}}, 'D'), Individual({{1, 5}, {8, 3}})}));
  fs.SetFile("/db/MARR2.DAT",
             Records({MarriageHeader(), Marriage({{2, 2}, {3, 3}}), Marriage({{5, 5}})}));
  fs.SetFile("/db/ALPHA.DAT", "index");
}

int RunThrough(FileSystem& fs, const std::string& dialogue) {
  VirtualConsole console(dialogue);
  TestClock clock;
  return RunProgram(console, fs, clock);
}

// The database as a clean run leaves it.
Snapshot CleanResult() {
  MemoryFileSystem fs;
  SetDatabase(fs);
  EXPECT_EQ(RunThrough(fs, kDialogue), 0);
  return fs.Snapshot();
}

int CountOperations(const std::string& dialogue, bool with_run_first) {
  MemoryFileSystem fs;
  SetDatabase(fs);
  if (with_run_first) {
    EXPECT_EQ(RunThrough(fs, kDialogue), 0);
  }
  FaultFileSystem counter(fs);
  VirtualConsole console(dialogue);
  TestClock clock;
  if (with_run_first) {
    EXPECT_EQ(RunUndo(console, counter, "/db", clock), 0);
  } else {
    EXPECT_EQ(RunProgram(console, counter, clock), 0);
  }
  return counter.operations();
}

TEST(FaultInjectionTest, EveryFailingOperationOfARunLeavesOldOrNew) {
  const Snapshot clean = CleanResult();
  const int total = CountOperations(kDialogue, false);
  ASSERT_GT(total, 30);
  int old_kept = 0, new_made = 0;
  for (int error : {EIO, ENOSPC}) {
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE("operation " + std::to_string(k) + ", error " + std::to_string(error));
      MemoryFileSystem fs;
      SetDatabase(fs);
      const Snapshot before = fs.Snapshot();
      FaultFileSystem faults(fs);
      faults.FailNth(k, error);
      int status = RunThrough(faults, kDialogue);
      ASSERT_TRUE(faults.failed());
      Snapshot after = fs.Snapshot();
      if (after == before) {
        EXPECT_NE(status, 0);
        ++old_kept;
      } else {
        EXPECT_EQ(after, clean);
        ++new_made;
      }
      // The next start finds nothing left to finish.
      Recovery recovery;
      EXPECT_TRUE(RecoverDirectory(fs, "/db/", &recovery).ok());
      EXPECT_FALSE(recovery.finished);
      EXPECT_EQ(fs.Snapshot(), after);
    }
  }
  // The faults fell both before and after the commit point.
  EXPECT_GT(old_kept, 0);
  EXPECT_GT(new_made, 0);
  std::printf("%d operations; %d faults kept the old database, %d gave the new one\n", total,
              old_kept, new_made);
}

// Each file the run flushes in the background: a flush that fails there
// fails the run, which says so and leaves the database as it was; a
// failed hint to start writing changes nothing.
TEST(FaultInjectionTest, AFailedSyncInTheBackgroundFailsTheRun) {
  const Snapshot clean = CleanResult();
  std::vector<std::string> synced;
  {
    MemoryFileSystem fs;
    SetDatabase(fs);
    FaultFileSystem faults(fs);
    faults.BeforeEach([&](int) {
      if (faults.current_operation() == FileOperation::kBackgroundSync) {
        synced.push_back(faults.current_path());
      }
    });
    ASSERT_EQ(RunThrough(faults, kDialogue), 0);
  }
  for (const char* name : {"NAME2.TMP", "INDIV2.TMP", "MARR2.TMP", kJournalDraftName}) {
    EXPECT_NE(std::find(synced.begin(), synced.end(), std::string("/db/") + name), synced.end())
        << name;
  }
  for (const std::string& path : synced) {
    SCOPED_TRACE(path);
    MemoryFileSystem fs;
    SetDatabase(fs);
    const Snapshot before = fs.Snapshot();
    FaultFileSystem faults(fs);
    faults.FailOn(FileOperation::kBackgroundSync, path, EIO);
    VirtualConsole console(kDialogue);
    TestClock clock;
    EXPECT_NE(RunProgram(console, faults, clock), 0);
    EXPECT_TRUE(faults.failed());
    EXPECT_EQ(fs.Snapshot(), before);
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_NE(console.ToString().find(name), std::string::npos) << console.ToString();
  }
  MemoryFileSystem fs;
  SetDatabase(fs);
  FaultFileSystem faults(fs);
  faults.FailOn(FileOperation::kStartSync, "/db/", EIO);
  EXPECT_EQ(RunThrough(faults, kDialogue), 0);
  EXPECT_TRUE(faults.failed());
  EXPECT_EQ(fs.Snapshot(), clean);
}

TEST(FaultInjectionTest, EveryFailingOperationOfAnUndoLeavesOneStateOrTheOther) {
  MemoryFileSystem probe;
  SetDatabase(probe);
  ASSERT_EQ(RunThrough(probe, kDialogue), 0);
  VirtualConsole clean_console("y");
  TestClock clock;
  ASSERT_EQ(RunUndo(clean_console, probe, "/db", clock), 0);
  const Snapshot undone = probe.Snapshot();
  const int total = CountOperations("y", true);
  for (int error : {EIO, ENOSPC}) {
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE("operation " + std::to_string(k) + ", error " + std::to_string(error));
      MemoryFileSystem fs;
      SetDatabase(fs);
      ASSERT_EQ(RunThrough(fs, kDialogue), 0);
      const Snapshot after_run = fs.Snapshot();
      FaultFileSystem faults(fs);
      faults.FailNth(k, error);
      VirtualConsole console("y");
      int status = RunUndo(console, faults, "/db", clock);
      ASSERT_TRUE(faults.failed());
      Snapshot after = fs.Snapshot();
      if (after == after_run) {
        EXPECT_NE(status, 0);
        continue;
      }
      // Undone: the top of the directory as before the run, both backup
      // folders whole.
      EXPECT_EQ(after, undone);
    }
  }
}

// A second run started at every file operation of a first one, on the
// same directory: once the first holds the directory, the second is told
// so and changes nothing, and the first ends as if alone.
TEST(FaultInjectionTest, ASecondRunAtEveryOperationOfAFirstChangesNothing) {
  const Snapshot clean = CleanResult();
  const int total = CountOperations(kDialogue, false);
  int refused = 0;
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    MemoryFileSystem fs;
    SetDatabase(fs);
    FaultFileSystem first(fs);
    bool locked = false;
    int second_status = -1;
    first.BeforeEach([&](int n) {
      if (n == k) {
        Snapshot before = fs.Snapshot();
        second_status = RunThrough(fs, kDialogue);
        if (locked) {
          EXPECT_EQ(fs.Snapshot(), before);
        }
      }
      // Held from the next operation on.
      if (first.current_operation() == FileOperation::kLock) locked = true;
    });
    int first_status = RunThrough(first, kDialogue);
    if (!locked || second_status != kDirectoryBusy) continue;
    ++refused;
    EXPECT_EQ(first_status, 0);
    EXPECT_EQ(fs.Snapshot(), clean);
  }
  // Every operation after the lock saw the second run refused.
  EXPECT_GE(refused, total - 2);
  std::printf("a second run at each of %d operations: %d turned away\n", total, refused);
}

// INDIV2.DAT grows by a record (another program's write) at each step of
// a run before its commit: the run ends with 107 and only that write is
// in the directory, or the write came early enough to be in the rebuild.
// Only a write after the last look, which comes once the file is in the
// backup folder, is neither; it is then kept with the old files.
TEST(FaultInjectionTest, ADatabaseFileChangedAtAnyStepIsNeverLost) {
  const int total = CountOperations(kDialogue, false);
  const std::string extra = Individual({{1, 5}});
  int caught = 0, grown = 0;
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    MemoryFileSystem fs;
    SetDatabase(fs);
    const std::string people = fs.FileBytes("/db/INDIV2.DAT");
    FaultFileSystem faults(fs);
    bool journal_written = false, changed = false, late = false;
    int identities = 0;  // of INDIV2.DAT: at the open, by handle, by name
    faults.BeforeEach([&](int n) {
      if (n == k && identities >= 3) late = true;
      if (faults.current_operation() == FileOperation::kIdentify &&
          faults.current_path() == "/db/INDIV2.DAT") {
        ++identities;
      }
      if (faults.current_path().find(kJournalDraftName) != std::string::npos) {
        journal_written = true;
      }
      if (n != k || journal_written) return;
      fs.SetFile("/db/INDIV2.DAT", people + extra);
      changed = true;
    });
    int status = RunThrough(faults, kDialogue);
    if (!changed) continue;
    ++grown;
    if (status == kChangedUnderneath) {
      ++caught;
      Snapshot expected;
      MemoryFileSystem original;
      SetDatabase(original);
      expected = original.Snapshot();
      expected["/db/INDIV2.DAT"] = people + extra;
      EXPECT_EQ(fs.Snapshot(), expected);
      continue;
    }
    ASSERT_EQ(status, 0);
    if (late) {
      // After the last look and before the move: the write is kept whole
      // with the old files.
      EXPECT_EQ(fs.FileBytes(Db(std::string(kFixedBackupFolder) + "/INDIV2.DAT")), people + extra);
      continue;
    }
    // Not caught: the run must have read the grown file.
    EXPECT_EQ(fs.FileBytes("/db/INDIV2.DAT").size(), people.size() + extra.size());
  }
  // The first look at the database reads it before the rebuild does: a
  // write while it looks is read in by the rebuild, not caught.
  EXPECT_GT(caught, grown * 2 / 5);
  std::printf("INDIV2.DAT grown at each of %d operations: %d runs ended with 107\n", grown, caught);
}

// Another program changes INDIV2.DAT during each sync that the commit
// waits for before the new files take their names, the journal's among
// them: a record appended in place, the file replaced by a copy with the
// record, or a byte overwritten, the size kept. The run ends with 107,
// and INDIV2.DAT as changed is at its name, every other file as it was;
// so too where each rename stamps the file anew, which the bytes then
// tell from a write.
TEST(FaultInjectionTest, AChangeDuringEachSyncOfTheCommitIsKeptInPlace) {
  const int total = CountOperations(kDialogue, false);
  const std::string extra = Individual({{1, 5}});
  const auto appended = [&](const std::string& bytes) { return bytes + extra; };
  const auto overwritten = [](std::string bytes) {
    bytes.back() = static_cast<char>(bytes.back() ^ 1);
    return bytes;
  };
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> bytes;
    bool copy;        // a new file put at the name, not the file written
    bool keeps_time;  // the last write put back after it (touch -r)
  } changes[] = {
      {"a record appended", appended, false, false},
      {"a copy with the record put in its place", appended, true, false},
      {"a byte overwritten", overwritten, false, false},
      {"a byte overwritten, its last write put back", overwritten, false, true},
  };
  for (bool stamps : {false, true}) {
    for (const auto& c : changes) {
      const std::string trace = std::string(c.name) + (stamps ? ", renames stamping the file" : "");
      int changed = 0, caught = 0;
      bool during_journal_sync = false;
      for (int k = 1; k <= total; ++k) {
        SCOPED_TRACE(trace + " " + std::to_string(k));
        MemoryFileSystem fs;
        if (stamps) fs.StampRenamedFiles();
        SetDatabase(fs);
        Snapshot expected = fs.Snapshot();
        expected[Db("INDIV2.DAT")] = c.bytes(expected[Db("INDIV2.DAT")]);
        FaultFileSystem faults(fs);
        bool replaced = false, done = false, journal_sync = false;
        faults.BeforeEach([&](int n) {
          const FileOperation operation = faults.current_operation();
          const std::string& path = faults.current_path();
          if (operation == FileOperation::kRename && path.find(".TMP") != std::string::npos) {
            replaced = true;
          }
          if (n != k || replaced ||
              (operation != FileOperation::kSync && operation != FileOperation::kSyncDirectory)) {
            return;
          }
          journal_sync = path.find(kJournalName) != std::string::npos;
          const std::string bytes = c.bytes(fs.FileBytes(Db("INDIV2.DAT")));
          if (c.copy) {
            ASSERT_TRUE(fs.Remove(Db("INDIV2.DAT")).ok());
          }
          if (c.keeps_time) {
            fs.SetFileKeepingTime(Db("INDIV2.DAT"), bytes);
          } else {
            fs.SetFile(Db("INDIV2.DAT"), bytes);
          }
          done = true;
        });
        int status = RunThrough(faults, kDialogue);
        if (!done) continue;
        ++changed;
        during_journal_sync = during_journal_sync || journal_sync;
        caught += status == kChangedUnderneath ? 1 : 0;
        EXPECT_EQ(status, kChangedUnderneath);
        EXPECT_EQ(fs.Snapshot(), expected);
      }
      EXPECT_TRUE(during_journal_sync) << trace;
      EXPECT_GT(changed, 3) << trace;
      std::printf("%s during each of %d syncs: %d runs ended with 107\n", trace.c_str(), changed,
                  caught);
    }
  }
}

// Where each rename stamps the file with a last write of its own (as FAT
// through fusefat does), the moves into the backup folder are no write:
// a run, the undo of it, and the start after a run cut off at each of its
// operations give what they give on any other file system.
TEST(FaultInjectionTest, RenamesThatStampTheFileAreNoWrite) {
  const Snapshot clean = CleanResult();
  MemoryFileSystem original;
  SetDatabase(original);
  const int total = CountOperations(kDialogue, false);

  MemoryFileSystem fs;
  fs.StampRenamedFiles();
  SetDatabase(fs);
  EXPECT_EQ(RunThrough(fs, kDialogue), 0);
  EXPECT_EQ(fs.Snapshot(), clean);
  VirtualConsole console("y");
  TestClock clock;
  EXPECT_EQ(RunUndo(console, fs, "/db", clock), 0);
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT", "ALPHA.DAT"}) {
    EXPECT_EQ(fs.FileBytes(Db(name)), original.FileBytes(Db(name))) << name;
  }

  int finished = 0;
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    MemoryFileSystem cut;
    cut.StampRenamedFiles();
    SetDatabase(cut);
    FaultFileSystem faults(cut);
    faults.BeforeEach([&](int n) {
      if (n >= k) faults.FailNth(n, EIO);
    });
    RunThrough(faults, kDialogue);
    const bool journal = cut.HasFile(Db(kJournalName));
    Recovery recovery;
    ASSERT_TRUE(RecoverDirectory(cut, "/db/", &recovery).ok());
    if (journal) {
      EXPECT_TRUE(recovery.finished);
      ++finished;
    }
    // A run cut off before its journal leaves the database as it was.
    const Snapshot after = cut.Snapshot();
    if (after != clean) {
      EXPECT_EQ(after, original.Snapshot());
    }
  }
  EXPECT_GT(finished, 0);
}

// The screen's text as one line, so that wrapped sentences can be found.
std::string Flat(const std::string& screen) {
  std::string text;
  for (char c : screen) {
    const char put = c == '\n' ? ' ' : c;
    if (put == ' ' && (text.empty() || text.back() == ' ')) continue;
    text += put;
  }
  return text;
}

// A crash at each operation of a run, then a start in each form: the
// dialogue stopped at the menu (its input ends there, which ends it as a
// signal would), the batch form stopped by SIGTERM, an undo declined.
// What the start says it did to the files comes first, is what the
// directory shows, and stands in the last words of a stopped start.
TEST(FaultInjectionTest, AStartAfterACrashedRunSaysWhatItDidFirst) {
  const Snapshot clean = CleanResult();
  const int total = CountOperations(kDialogue, false);
  const std::string finished =
      "An interrupted run of 2026-12-22 02:15:09 was finished: your database is the rebuilt "
      "one, and your old files are in " +
      std::string(kFixedBackupFolder) + ".";
  const struct {
    const char* form;
    // The exit status, and the text first shown and last shown.
    std::function<int(MemoryFileSystem&, std::string*, std::string*)> start;
    int exit_status;
    std::string last_words;
  } forms[] = {
      {"dialogue",
       [](MemoryFileSystem& fs, std::string* first, std::string* last) {
         VirtualConsole console("\n\x10/db\n");
         TestClock clock;
         int status = RunProgram(console, fs, clock);
         if (!console.screens_at_input().empty()) *first = console.screens_at_input().back();
         *last = console.ToString();
         return status;
       },
       kInputEnded, "Error 103 (input ended) in standard input. " + finished},
      {"batch form",
       [](MemoryFileSystem& fs, std::string* first, std::string* last) {
         CapturedBatchOutput out;
         int status = RunBatchWith(fs, {}, out, SIGTERM);
         *first = out.out;
         *last = out.err;
         return status;
       },
       StopCodeOf(SIGTERM), "Stopped by SIGTERM (exit status 143). " + finished},
      {"undo",
       [](MemoryFileSystem& fs, std::string* first, std::string* last) {
         VirtualConsole console("n");
         TestClock clock;
         int status = RunUndo(console, fs, "/db", clock);
         *first = *last = console.ToString();
         return status;
       },
       kUndoDeclined, "The undo changed nothing."},
  };
  for (const auto& form : forms) {
    int recovered = 0;
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE(std::string(form.form) + " " + std::to_string(k));
      MemoryFileSystem fs;
      SetDatabase(fs);
      FaultFileSystem faults(fs);
      faults.BeforeEach([&](int n) {
        if (n >= k) faults.FailNth(n, EIO);
      });
      RunThrough(faults, kDialogue);
      if (!fs.HasFile(Db(kJournalName))) continue;
      ++recovered;
      std::string first, last;
      EXPECT_EQ(form.start(fs, &first, &last), form.exit_status);
      EXPECT_EQ(fs.Snapshot(), clean);
      // Under the menu in the dialogue; else the very first line.
      const std::string shown = Flat(first);
      EXPECT_NE(shown.find(finished), std::string::npos) << shown;
      if (std::string_view(form.form) != "dialogue") {
        EXPECT_TRUE(shown.starts_with(finished + " ")) << first;
      }
      const std::string ending = Flat(last);
      EXPECT_TRUE(ending.ends_with(form.last_words) || ending.ends_with(form.last_words + " "))
          << ending;
      EXPECT_EQ(ending.find("No file was changed."), std::string::npos) << ending;
    }
    EXPECT_GT(recovered, 0) << form.form;
  }
}

// A run cut off just after its journal, then the batch form started on it
// and sent SIGTERM at each file operation of that start, the recovery's
// among them. The recovery finishes whenever the stop comes, and the
// stop's report says so, as the first line did.
TEST(FaultInjectionTest, AStopAtEveryStepOfARecoveryReportsTheFinishedRun) {
  const Snapshot clean = CleanResult();
  const int total = CountOperations(kDialogue, false);
  const std::string finished =
      "An interrupted run of 2026-12-22 02:15:09 was finished: your database is the rebuilt "
      "one, and your old files are in " +
      std::string(kFixedBackupFolder) + ".";
  // A run cut off at its k-th operation.
  auto crash_at = [](MemoryFileSystem& fs, int k) {
    SetDatabase(fs);
    FaultFileSystem faults(fs);
    faults.BeforeEach([&](int n) {
      if (n >= k) faults.FailNth(n, EIO);
    });
    RunThrough(faults, kDialogue);
  };
  // The first crash that leaves the journal: every step of the plan is
  // still to do.
  int journal_at = 0;
  for (int k = 1; k <= total && journal_at == 0; ++k) {
    MemoryFileSystem fs;
    crash_at(fs, k);
    if (fs.HasFile(Db(kJournalName))) journal_at = k;
  }
  ASSERT_GT(journal_at, 0);
  int stops = 0, told = 0;
  for (int j = 1;; ++j) {
    SCOPED_TRACE(j);
    MemoryFileSystem fs;
    crash_at(fs, journal_at);
    FaultFileSystem faults(fs);
    TestClock clock;
    bool recovering = true;  // until the journal goes
    faults.BeforeEach([&](int n) {
      if (n == j && recovering) clock.Stop(SIGTERM);
      if (faults.current_operation() == FileOperation::kRemove &&
          faults.current_path() == Db(kJournalName)) {
        recovering = false;
      }
    });
    CapturedBatchOutput out;
    const int status = RunBatch(faults, kTypedDb, RunOptions{}, RunSettings{}, out, clock);
    if (clock.StopSignal() == 0) break;  // past the recovery's last step
    ++stops;
    EXPECT_EQ(status, StopCodeOf(SIGTERM));
    EXPECT_TRUE(fs.Snapshot() == clean) << "not the finished run's files";
    EXPECT_TRUE(out.out.starts_with(finished + "\n")) << out.out;
    const bool said =
        out.err.find("Stopped by SIGTERM (exit status 143). " + finished) != std::string::npos;
    told += said ? 1 : 0;
    EXPECT_TRUE(said) << out.err;
    EXPECT_EQ(out.err.find("No file was changed."), std::string::npos) << out.err;
  }
  EXPECT_GT(stops, 10);
  std::printf("a stop at each of %d operations of a start that finishes a run: %d told so\n", stops,
              told);
}

// A stop at each file operation of an undo: the undo is taken back (or
// never begun) and says that nothing changed, or it was finished and
// says so; it never says the files are back in place with the stop's
// exit status.
TEST(FaultInjectionTest, AStopAtEveryOperationOfAnUndoIsToldAsItEnded) {
  MemoryFileSystem probe;
  SetDatabase(probe);
  ASSERT_EQ(RunThrough(probe, kDialogue), 0);
  VirtualConsole clean_console("y");
  TestClock clean_clock;
  ASSERT_EQ(RunUndo(clean_console, probe, "/db", clean_clock), 0);
  const Snapshot undone = probe.Snapshot();
  const int total = CountOperations("y", true);
  int kept = 0, finished = 0;
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    MemoryFileSystem fs;
    SetDatabase(fs);
    ASSERT_EQ(RunThrough(fs, kDialogue), 0);
    const Snapshot after_run = fs.Snapshot();
    FaultFileSystem faults(fs);
    TestClock clock;
    faults.BeforeEach([&](int n) {
      if (n == k) clock.Stop(SIGTERM);
    });
    VirtualConsole console("y");
    EXPECT_EQ(RunUndo(console, faults, "/db", clock), StopCodeOf(SIGTERM));
    const std::string screen = Flat(console.ToString());
    EXPECT_EQ(screen.find("back in place"), std::string::npos) << screen;
    if (fs.Snapshot() == after_run) {
      ++kept;
      EXPECT_TRUE(screen.find("No file was changed.") != std::string::npos ||
                  screen.find("The undo was taken back: your files are as they were before it.") !=
                      std::string::npos)
          << screen;
      continue;
    }
    ++finished;
    EXPECT_EQ(fs.Snapshot(), undone);
    EXPECT_NE(screen.find("The undo was finished before the stop"), std::string::npos) << screen;
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(finished, 0);
  std::printf("a stop at each of %d operations of an undo: %d kept the run, %d finished the undo\n",
              total, kept, finished);
}

}  // namespace
}  // namespace vortanelle
