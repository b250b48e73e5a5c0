// An undo of a backup chosen by name, and the list of the backups to
// choose from.
#include <gtest/gtest.h>

#include <algorithm>

#include "commit/work_files.h"
#include "console/virtual_console.h"
#include "files/memory_file_system.h"
#include "rebuild/change_log.h"
#include "rebuild/rebuild.h"
#include "run/undo.h"
#include "support/fixed_time.h"
#include "support/paf_fixture.h"
#include "support/snapshot.h"
#include "support/test_clock.h"
#include "support/test_directory.h"

namespace vortanelle {
namespace {

// The later names follow from the fixed test clock: backups made in the same second differ only by
// suffix.
const std::string kFirst = kFixedBackupFolder;
const std::string kSecond = kFirst + "-2";
const std::string kThird = kFirst + "-3";

// The original database, then two runs in the same second with a change
// made in PAF between them: the first backup keeps the original, the
// second the first run's result with that change. The first run adds the
// county term, the second turns the state into its code.
// One choice of the menu; counties in level 2, states in level 3.
template <class Choice>
RunOptions OneChoice(Choice RunOptions::*choice, Choice value) {
  // The levels are set whichever choice is made, so the two runs of History differ only in that
  // one choice.
  RunOptions o;
  o.*choice = value;
  o.countyLevelBirthDeath = o.countyLevelChristening = o.countyLevelBurial = PlaceLevel::kTwo;
  o.stateLevelBirthDeath = o.stateLevelChristening = o.stateLevelBurial = PlaceLevel::kThree;
  return o;
}

// The shared starting point: two runs, hence the backups kFirst and kSecond, with a snapshot on
// each side of both. The snapshots go through TopLevel so that they can be compared after an undo,
// which leaves its backup folders in the directory.
struct History {
  MemoryFileSystem fs;
  TestClock clock;
  Snapshot original, after_first, before_second, after_second;

  History() {
    fs.SetFile(Db("NAME2.DAT"), OldNameFile({"Cook", "Ill", "Unused"}));
    fs.SetFile(Db("INDIV2.DAT"), Records({IndividualHeader(), Individual({{7, 2}, {8, 3}})}));
    fs.SetFile(Db("MARR2.DAT"), "");
    original = TopLevel(fs.Snapshot());
    Rebuild(OneChoice(&RunOptions::countyChoice, CountyChoice::kAddTerm));
    after_first = TopLevel(fs.Snapshot());
    // The added record makes before_second differ from after_first, so a test can tell whether
    // undoing the second run keeps the edit made between the runs.
    fs.SetFile(Db("INDIV2.DAT"), fs.FileBytes(Db("INDIV2.DAT")) + Individual({{1, 3}}));
    before_second = TopLevel(fs.Snapshot());
    Rebuild(OneChoice(&RunOptions::stateChoice, StateChoice::kNamesToCodes));
    after_second = TopLevel(fs.Snapshot());
  }
  // A void method because ASSERT_TRUE returns from the function it stands in and cannot be used in
  // a constructor. On failure the constructor carries on, but the test is marked as failed.
  void Rebuild(const RunOptions& options) {
    VirtualConsole console;
    RebuildReport report;
    ASSERT_TRUE(RebuildDatabase(console, fs, kDb, options, clock, &report).ok());
  }
  // Gives the exit status and puts the console's text in screen as one line, so that a search need
  // not know where the text was wrapped.
  int Undo(const std::string& folder, const std::string& keys, std::string* screen) {
    VirtualConsole console(keys);
    int status = RunUndo(console, fs, kTypedDb, clock, folder);
    std::string text = console.ToString();
    std::replace(text.begin(), text.end(), '\n', ' ');  // wrapped between words
    *screen = text;
    return status;
  }
};

TEST(UndoChoiceTest, AnOlderBackupPutsItsFilesBackAndSaysWhatIsLost) {
  History h;
  ASSERT_NE(h.after_first, h.original);
  ASSERT_NE(h.after_second, h.before_second);
  std::string screen;
  EXPECT_EQ(h.Undo(kFirst, "y", &screen), 0);
  EXPECT_EQ(TopLevel(h.fs.Snapshot()), h.original);
  EXPECT_NE(screen.find("The backup in " + std::string(kDb) + " is " + kFirst +
                        ", kept by the run of 2026-12-22 02:15:09. It puts back:"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("A newer run changed the database after that one (its backup is " +
                        kSecond + "): its changes are lost too."),
            std::string::npos)
      << screen;
  // What the undo replaced is kept too, so that it can be undone.
  EXPECT_EQ(h.fs.FileBytes(Db(kThird + "/NAME2.DAT")), h.after_second.at(Db("NAME2.DAT")));
  // Asked again, the undo is one of the newer runs.
  EXPECT_EQ(h.Undo(kFirst, "n", &screen), kUndoDeclined);
  EXPECT_NE(screen.find("Newer runs changed the database after that one (their backups are " +
                        kThird + " and " + kSecond + "): their changes are lost too."),
            std::string::npos)
      << screen;
}

TEST(UndoChoiceTest, TheNewestByNameIsTheUsualUndo) {
  // The second form ends in a slash, as shell completion leaves it, and must choose the same
  // folder.
  for (const std::string& name : {kSecond, kSecond + "/"}) {
    SCOPED_TRACE(name);
    History h;
    std::string screen;
    EXPECT_EQ(h.Undo(name, "y", &screen), 0);
    EXPECT_EQ(TopLevel(h.fs.Snapshot()), h.before_second);
    EXPECT_NE(screen.find("The newest backup in"), std::string::npos) << screen;
    // No backup is newer than kSecond, so the warning about lost changes must not appear.
    EXPECT_EQ(screen.find("lost too"), std::string::npos) << screen;
  }
}

TEST(UndoChoiceTest, DecliningOrAFolderThatIsNoBackupChangesNothing) {
  struct Case {
    std::string folder, keys;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {kFirst, "n", kUndoDeclined, "No file was changed."},
      {"vortanelle-backup-19991231-235959", "y", kNoBackup,
       "No backup vortanelle-backup-19991231-235959 of a VORTANELLE run was found"},
      {"NAME2.DAT", "y", kNoBackup, "No backup NAME2.DAT of"},
      {"../" + kFirst, "y", kNoBackup, "No backup ../" + kFirst + " of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    History h;
    Snapshot before = h.fs.Snapshot();
    std::string screen;
    EXPECT_EQ(h.Undo(c.folder, c.keys, &screen), c.status);
    EXPECT_EQ(h.fs.Snapshot(), before);
    EXPECT_NE(screen.find(c.says), std::string::npos) << screen;
  }
}

TEST(UndoChoiceTest, TheListShowsEachBackupNewestFirstWithItsCounts) {
  History h;
  std::string screen;
  // Adds kThird, a backup left by an undo, so the list covers both kinds of folder.
  ASSERT_EQ(h.Undo(kFirst, "y", &screen), 0);
  // Only the manifest is spoiled; the counts come from changes.txt and must still be shown beside
  // the remark.
  h.fs.SetFile(Db(kSecond + "/" + kManifestName), "damaged");
  Snapshot before = h.fs.Snapshot();
  BackupListing listing = ListBackups(h.fs, kTypedDb);
  // Listing must leave the directory exactly as it was.
  EXPECT_EQ(h.fs.Snapshot(), before);
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.error, "");
  // The second run rewrote 2 individual records against 1 in the first, because of the record
  // History adds between them.
  EXPECT_EQ(listing.report,
            "Backup folders in " + std::string(kDb) + ", newest first:\n" + kThird +
                "\n"
                "  2026-12-22 02:15:09: the files an undo replaced\n" +
                kSecond +
                "\n"
                "  2026-12-22 02:15:09: name records 4 -> 5, 2 individual and 0 marriage "
                "records rewritten; it cannot be put back, as its manifest.txt is missing or "
                "damaged\n" +
                kFirst +
                "\n"
                "  2026-12-22 02:15:09: name records 5 -> 4, 1 individual and 0 marriage "
                "records rewritten\n"
                "To put one back:  vortanelle --undo " +
                kDb + " FOLDER\n");
}

// A record of changes as a run writes it, with its Windows line ends and
// counts that differ from each other, is listed with each count in its
// place.
TEST(UndoChoiceTest, TheListReadsTheCountsOfARecordAsItIsWritten) {
  History h;
  ChangeLog log;
  log.oldNameRecords = 249;
  log.newNameRecords = 205;
  log.individualsRewritten = 120;
  log.marriagesRewritten = 40;
  ChangeLogContext context;
  context.lineEnd = "\r\n";
  h.fs.SetFile(Db(kFirst + "/" + kChangesName), FormatChangeLog(log, context));
  const BackupListing listing = ListBackups(h.fs, kTypedDb);
  EXPECT_EQ(listing.status, 0);
  EXPECT_NE(listing.report.find(kFirst + "\n  2026-12-22 02:15:09: name records 249 -> 205, 120 "
                                         "individual and 40 marriage records rewritten\n"),
            std::string::npos)
      << listing.report;
}

TEST(UndoChoiceTest, AListWithoutBackupsSaysSo) {
  MemoryFileSystem fs;
  fs.SetFile(Db("NAME2.DAT"), OldNameFile({}));
  BackupListing listing = ListBackups(fs, kTypedDb);
  EXPECT_EQ(listing.status, kNoBackup);
  EXPECT_EQ(listing.report,
            "No backup of a VORTANELLE run was found in " + std::string(kDb) + ".\n");
  BackupListing missing = ListBackups(fs, kTypedDb + std::string("x"));
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.error.find("No file was changed."), std::string::npos);
}

}  // namespace
}  // namespace vortanelle
