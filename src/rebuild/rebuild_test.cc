#include "rebuild/rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "base/run_platform.h"
#include "commit/work_files.h"
#include "console/virtual_console.h"
#include "files/memory_file_system.h"
#include "support/fault_file_system.h"
#include "support/paf_fixture.h"
#include "support/snapshot.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

using namespace std::string_literals;
constexpr char kDir[] = "/db/";
constexpr char kBackup[] = "/db/vortanelle-backup-20261222-021509/";

// Names: 2 Smith, 3 John, 4 SMITH, 5 Unused, 6 Cook, 7 Illinois, 8 Ann.
std::string SampleNames() {
  return OldNameFile({"Smith", "John", "SMITH", "Unused", "Cook", "Illinois", "Ann"});
}

std::string SampleIndividuals() {
  return Records({IndividualHeader(), Individual({{1, 2}, {2, 3}, {7, 6}, {8, 7}}),
                  Individual({{1, 5}}, 'D'), Individual({{1, 4}, {24, 3}}, 'd')});
}

std::string SampleMarriages() {
  return Records({MarriageHeader(), Marriage({{1, 6}, {5, 8}}), Marriage({{1, 5}}, 'D')});
}

struct Fixture {
  MemoryFileSystem fs;
  VirtualConsole console;
  TestClock clock;
  RunOptions options;
  RebuildReport report;

  Fixture(std::string names, std::string individuals, std::string marriages) {
    fs.SetFile("/db/NAME2.DAT", std::move(names));
    fs.SetFile("/db/INDIV2.DAT", std::move(individuals));
    fs.SetFile("/db/MARR2.DAT", std::move(marriages));
  }
  Status Run(FileSystem* through = nullptr) {
    return RebuildDatabase(console, through ? *through : fs, kDir, options, clock, &report);
  }
};

TEST(RebuildTest, PlainRebuildGivesTheHandWorkedFiles) {
  Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
  f.fs.SetFile("/db/ALPHA.DAT", "index");
  Snapshot before = f.fs.Snapshot();
  ASSERT_TRUE(f.Run().ok());

  // Arrival order: Smith, John, Cook, Illinois (record 1); SMITH and John
  // again (record 3); Cook again and Ann (marriage 1), which goes below
  // NAME, John and Cook.
  EXPECT_EQ(
      f.fs.FileBytes("/db/NAME2.DAT"),
      Records({" 6         0         ", Node(3, "NAME", 2), Node(0, "Smith", 0), Node(4, "John", 0),
               Node(6, "Cook", 5), Node(0, "Illinois", 0), Node(0, "Ann", 0)}));
  EXPECT_EQ(f.fs.FileBytes("/db/INDIV2.DAT"),
            Records({IndividualHeader(), Individual({{1, 2}, {2, 3}, {7, 4}, {8, 5}}),
                     Individual({{1, 5}}, 'D'), Individual({{1, 2}, {24, 3}}, 'd')}));
  EXPECT_EQ(f.fs.FileBytes("/db/MARR2.DAT"),
            Records({MarriageHeader(), Marriage({{1, 4}, {5, 6}}), Marriage({{1, 5}}, 'D')}));
  EXPECT_EQ(f.report.oldCount, 9);
  EXPECT_EQ(f.report.newCount, 7);
  EXPECT_FALSE(f.report.swapFailed);
  // Nothing else is left: no ALPHA.DAT, no new files, no journal; the old
  // files are in the backup folder as they were, with the record of the
  // changes.
  EXPECT_EQ(TopLevel(f.fs.Snapshot(), kDir).size(), 3u);
  EXPECT_EQ(f.report.backupFolder, "vortanelle-backup-20261222-021509");
  for (std::string name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT", "ALPHA.DAT"}) {
    EXPECT_EQ(f.fs.FileBytes(kBackup + name), before["/db/" + name]) << name;
  }
  EXPECT_TRUE(f.fs.HasFile(std::string(kBackup) + "changes.txt"));
  EXPECT_TRUE(f.fs.HasFile(std::string(kBackup) + "manifest.txt"));
  EXPECT_EQ(f.fs.Snapshot().size(), 9u);
}

// A name that the state edit looks at but leaves as it was goes to the
// same node as in the slots no edit looks at, whichever comes first.
TEST(RebuildTest, NamesAnEditLeavesAloneShareTheNodeOfTheirUneditedUses) {
  Fixture f(OldNameFile({"Unused", "Smith", "Cook"}),
            Records({IndividualHeader(), Individual({{8, 3}}), Individual({{1, 3}}),
                     Individual({{1, 4}}), Individual({{8, 4}, {9, 3}})}),
            Records({MarriageHeader(), Marriage({{3, 4}})}));
  f.options.stateChoice = StateChoice::kNamesToCodes;
  f.options.stateLevelBirthDeath = f.options.stateLevelChristening = f.options.stateLevelBurial =
      PlaceLevel::kThree;
  ASSERT_TRUE(f.Run().ok());
  EXPECT_EQ(f.fs.FileBytes("/db/NAME2.DAT"), Records({" 3         0         ", Node(3, "NAME", 2),
                                                      Node(0, "Smith", 0), Node(0, "Cook", 0)}));
  EXPECT_EQ(f.fs.FileBytes("/db/INDIV2.DAT"),
            Records({IndividualHeader(), Individual({{8, 2}}), Individual({{1, 2}}),
                     Individual({{1, 3}}), Individual({{8, 3}, {9, 2}})}));
  EXPECT_EQ(f.fs.FileBytes("/db/MARR2.DAT"), Records({MarriageHeader(), Marriage({{3, 3}})}));
  const std::string changes = f.fs.FileBytes(std::string(kBackup) + "changes.txt");
  EXPECT_NE(changes.find(std::string("    carried over into the new name file: 3") + TextLineEnd()),
            std::string::npos)
      << changes;
}

TEST(RebuildTest, ProgressScreenShowsTheLastRecordOfEachPass) {
  Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
  ASSERT_TRUE(f.Run().ok());
  EXPECT_EQ(f.console.Text(25, 2, 20), "***    STANDBY   ***");
  EXPECT_EQ(f.console.Text(25, 4, 20), "Processing names in ");
  EXPECT_EQ(f.console.Row(5),
            std::string(19, ' ') + "Individual record  RIN #   3" + std::string(33, ' '));
  EXPECT_EQ(f.console.Text(25, 8, 20), "Processing names in ");
  EXPECT_EQ(f.console.Text(21, 9, 28), "Marriage record MRIN #    2 ");
  EXPECT_EQ(f.console.cursor_row(), 10);
  EXPECT_EQ(f.console.cursor_column(), 1);
}

TEST(RebuildTest, SmallFilesAreHandledAsTheirRecordCountsSay) {
  struct Case {
    std::string name;
    std::string individuals, marriages;
    int64_t new_count;
    bool marriage_lines;
  };
  const std::string one_person = Records({IndividualHeader(), Individual({{1, 2}})});
  const std::vector<Case> cases = {
      {"no marriages", one_person, "", 3, false},
      {"marriage header only", one_person, MarriageHeader(), 3, false},
      {"header and a partial record", one_person, MarriageHeader() + "xyz", 3, false},
      {"three marriage records", one_person,
       Records({MarriageHeader(), Marriage({{2, 3}}), Marriage({{4, 2}})}), 4, true},
      {"individual header only", IndividualHeader(), "", 2, false},
      {"empty individual file", "", Records({MarriageHeader(), Marriage({{1, 3}})}), 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(SampleNames(), c.individuals, c.marriages);
    ASSERT_TRUE(f.Run().ok());
    EXPECT_EQ(f.report.newCount, c.new_count);
    EXPECT_EQ(f.console.Text(21, 9, 6) == "Marria", c.marriage_lines);
    // Records that no pass touched come back as they were.
    if (!c.marriage_lines) {
      EXPECT_EQ(f.fs.FileBytes("/db/MARR2.DAT"), c.marriages);
    }
    EXPECT_EQ(TopLevel(f.fs.Snapshot(), kDir).size(), 3u);
  }
}

TEST(RebuildTest, UsaChoicePresetsTheUsaRecord) {
  Fixture f(OldNameFile({"USA", "Adams"}),
            Records({IndividualHeader(), Individual({{9, 2}, {1, 3}})}), "");
  f.options.usaChoice = UsaChoice::kPut;
  ASSERT_TRUE(f.Run().ok());
  EXPECT_EQ(f.fs.FileBytes("/db/NAME2.DAT"), Records({" 3         0         ", Node(3, "NAME", 2),
                                                      Node(0, "USA", 0), Node(0, "Adams", 0)}));
}

TEST(RebuildTest, FileNamesAreFoundInAnyCaseAndKeepTheirCase) {
  MemoryFileSystem fs;
  fs.SetFile("/db/name2.dat", SampleNames());
  fs.SetFile("/db/Indiv2.Dat", SampleIndividuals());
  fs.SetFile("/db/MARR2.DAT", SampleMarriages());
  fs.SetFile("/db/alpha.dat", "index");
  fs.SetFile("/db/NAME2.TMP", "left over from an earlier run");
  VirtualConsole console;
  TestClock clock;
  RebuildReport report;
  ASSERT_TRUE(RebuildDatabase(console, fs, kDir, RunOptions(), clock, &report).ok());
  Snapshot after = TopLevel(fs.Snapshot(), kDir);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_TRUE(after.count("/db/name2.dat"));
  EXPECT_TRUE(after.count("/db/Indiv2.Dat"));
  EXPECT_TRUE(after.count("/db/MARR2.DAT"));
  EXPECT_EQ(after["/db/name2.dat"].substr(0, 21), " 6         0         ");
}

TEST(RebuildTest, ReportCountsFewerEqualAndMoreNames) {
  Fixture fewer(OldNameFile({"Ann", "Unused"}), Records({IndividualHeader(), Individual({{1, 2}})}),
                "");
  ASSERT_TRUE(fewer.Run().ok());
  EXPECT_EQ(fewer.report.oldCount - fewer.report.newCount, 1);

  Fixture equal(OldNameFile({"Ann"}), Records({IndividualHeader(), Individual({{1, 2}})}), "");
  ASSERT_TRUE(equal.Run().ok());
  EXPECT_EQ(equal.report.oldCount - equal.report.newCount, 0);

  // The USA preset adds a record the old file did not have.
  Fixture more(OldNameFile({"Ann"}), Records({IndividualHeader(), Individual({{1, 2}})}), "");
  more.options.usaChoice = UsaChoice::kPut;
  ASSERT_TRUE(more.Run().ok());
  EXPECT_EQ(more.report.oldCount - more.report.newCount, -1);
}

// Each damaged database ends the run with its code, file and record, and
// leaves every file as it was.
TEST(RebuildTest, FailuresChangeNoFile) {
  struct Case {
    std::string name;
    std::string names, individuals, marriages;
    int code;
    std::string file;
    int64_t record;
  };
  const std::string people = SampleIndividuals();
  const std::vector<Case> cases = {
      {"slot past the end of NAME2.DAT", SampleNames(),
       Records({IndividualHeader(), Individual({{1, 2}}), Individual({{3, 9}})}), SampleMarriages(),
       kShortRead, "NAME2.DAT", 9},
      {"partial last individual", SampleNames(), people + "partial", SampleMarriages(), kShortRead,
       "INDIV2.DAT", 4},
      {"partial last marriage", SampleNames(), people, SampleMarriages() + "x", kShortRead,
       "MARR2.DAT", 3},
      {"NAME2.DAT of 0 bytes", "", people, SampleMarriages(), kShortRead, "NAME2.DAT", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.names, c.individuals, c.marriages);
    Snapshot before = f.fs.Snapshot();
    Status s = f.Run();
    EXPECT_EQ(s.code(), c.code);
    EXPECT_EQ(s.file(), c.file);
    EXPECT_EQ(s.record(), c.record);
    EXPECT_EQ(f.fs.Snapshot(), before);
  }
}

TEST(RebuildTest, MissingFilesAreReportedByName) {
  for (std::string missing : {"NAME2.DAT", "MARR2.DAT"}) {
    SCOPED_TRACE(missing);
    Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
    ASSERT_TRUE(f.fs.Remove("/db/" + missing).ok());
    Snapshot before = f.fs.Snapshot();
    Status s = f.Run();
    EXPECT_EQ(s.code(), ENOENT);
    EXPECT_EQ(s.file(), missing);
    EXPECT_EQ(f.fs.Snapshot(), before);
  }
}

TEST(RebuildTest, UnwritableDirectoryChangesNothing) {
  Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
  f.fs.SetFile("/db/ALPHA.DAT", "index");
  FaultFileSystem faults(f.fs);
  faults.FailOn(FileOperation::kCreate, "/db/", EACCES);
  Snapshot before = f.fs.Snapshot();
  Status s = f.Run(&faults);
  EXPECT_EQ(s.code(), EACCES);
  // Said of the directory, not of the first work file the run tried.
  EXPECT_EQ(s.file(), "/db/");
  EXPECT_TRUE(s.Describe().starts_with("Cannot write in /db/: Permission denied. "))
      << s.Describe();
  EXPECT_EQ(f.fs.Snapshot(), before);
}

// Files that do not read back as they were written fail the check made
// before the commit.
TEST(RebuildTest, CorruptedNewFilesAreCaughtBeforeTheCommit) {
  for (std::string file : {"NAME2.TMP", "INDIV2.TMP", "MARR2.TMP"}) {
    SCOPED_TRACE(file);
    Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
    FaultFileSystem faults(f.fs);
    faults.CorruptWritesTo(file);
    Snapshot before = f.fs.Snapshot();
    Status s = f.Run(&faults);
    EXPECT_EQ(s.code(), kSelfCheck);
    EXPECT_EQ(s.file(), file);
    EXPECT_EQ(f.fs.Snapshot(), before);
  }
}

// The order a crash relies on, whatever runs meanwhile: the pending list
// synced and in place before any work file is made; every file the
// journal names synced before the journal is made; the journal synced and
// in place before any database file is moved.
TEST(RebuildTest, WorkFilesAreDurableInTheOrderACrashNeeds) {
  Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
  FaultFileSystem faults(f.fs);
  std::vector<std::string> trail;
  faults.BeforeEach([&](int) {
    const std::string name = faults.current_path().substr(faults.current_path().rfind('/') + 1);
    switch (faults.current_operation()) {
      case FileOperation::kCreate:
        trail.push_back("create " + name);
        break;
      case FileOperation::kSync:
        trail.push_back("sync " + name);
        break;
      case FileOperation::kSyncDirectory:
        trail.push_back("sync the directory");
        break;
      case FileOperation::kRename:
        trail.push_back("rename " + name);
        break;
      default:
        break;
    }
  });
  ASSERT_TRUE(f.Run(&faults).ok());
  auto at = [&](const std::string& step) {
    auto found = std::find(trail.begin(), trail.end(), step);
    EXPECT_NE(found, trail.end()) << step;
    return found - trail.begin();
  };
  const auto list_in_place = at("rename "s + kPendingDraftName);
  EXPECT_LT(at("sync "s + kPendingDraftName), list_in_place);
  EXPECT_LT(list_in_place, at("sync the directory"));
  const auto journal_made = at("create "s + kJournalDraftName);
  const auto journal_in_place = at("rename "s + kJournalDraftName);
  for (const std::string made :
       {"NAME2.TMP", "INDIV2.TMP", "MARR2.TMP", kChangesDraftName, kManifestDraftName}) {
    SCOPED_TRACE(made);
    EXPECT_LT(at("sync the directory"), at("create " + made));
    // On the disk before the journal that names it stands in place; its
    // sync and the draft's are one wait.
    EXPECT_LT(at("sync " + made), journal_in_place);
  }
  EXPECT_LT(journal_made, at("sync "s + kJournalDraftName));
  EXPECT_LT(at("sync "s + kJournalDraftName), journal_in_place);
  // The commit point: the directory synced after the journal's rename and
  // before the first move.
  const auto decided =
      std::find(trail.begin() + journal_in_place, trail.end(), "sync the directory") -
      trail.begin();
  EXPECT_LT(decided, at("rename NAME2.DAT"));
}

// A stop that comes at any point before the journal is begun, the long
// wait for the new files' syncs included, ends the run with every file as
// it was.
TEST(RebuildTest, AStopAtAnyStepBeforeTheJournalChangesNothing) {
  int journal_at = 0;
  {
    Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
    FaultFileSystem faults(f.fs);
    faults.BeforeEach([&](int n) {
      if (journal_at == 0 && faults.current_path().find(kJournalDraftName) != std::string::npos) {
        journal_at = n;
      }
    });
    ASSERT_TRUE(f.Run(&faults).ok());
  }
  ASSERT_GT(journal_at, 0);
  for (int k = 1; k < journal_at; ++k) {
    SCOPED_TRACE("a stop before operation " + std::to_string(k));
    Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
    const Snapshot before = f.fs.Snapshot();
    FaultFileSystem faults(f.fs);
    faults.BeforeEach([&](int n) {
      if (n == k) f.clock.Stop(15);
    });
    EXPECT_EQ(f.Run(&faults).code(), 128 + 15);
    EXPECT_EQ(f.fs.Snapshot(), before);
  }
}

// An entry that another process puts in the way of a draft the run is
// about to make is left where it is when the run gives up.
TEST(RebuildTest, AnEntryPlantedInADraftsPlaceStays) {
  for (const char* draft : {kChangesDraftName, kManifestDraftName}) {
    SCOPED_TRACE(draft);
    Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
    FaultFileSystem faults(f.fs);
    const std::string path = std::string(kDir) + draft;
    faults.BeforeEach([&](int) {
      if (faults.current_operation() == FileOperation::kCreate && faults.current_path() == path &&
          !f.fs.HasFile(path)) {
        f.fs.SetFile(path, "planted");
      }
    });
    EXPECT_EQ(f.Run(&faults).code(), EEXIST);
    EXPECT_EQ(f.fs.FileBytes(path), "planted");
    EXPECT_EQ(f.fs.FileBytes("/db/NAME2.DAT"), SampleNames());
  }
}

TEST(RebuildTest, BackupFoldersOfOneSecondGetASuffix) {
  Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
  ASSERT_TRUE(f.fs.MakeDirectory("/db/vortanelle-backup-20261222-021509", "").ok());
  ASSERT_TRUE(f.fs.MakeDirectory("/db/vortanelle-backup-20261222-021509-2", "").ok());
  ASSERT_TRUE(f.Run().ok());
  EXPECT_EQ(f.report.backupFolder, "vortanelle-backup-20261222-021509-3");
  EXPECT_TRUE(f.fs.HasFile("/db/vortanelle-backup-20261222-021509-3/NAME2.DAT"));
}

TEST(RebuildTest, StopSignalEndsTheRunBeforeTheCommit) {
  Fixture f(SampleNames(), SampleIndividuals(), SampleMarriages());
  Snapshot before = f.fs.Snapshot();
  TestClock stopping(15);
  Status s = RebuildDatabase(f.console, f.fs, kDir, f.options, stopping, &f.report);
  EXPECT_EQ(s.code(), 128 + 15);
  EXPECT_EQ(f.fs.Snapshot(), before);
}

}  // namespace
}  // namespace vortanelle
