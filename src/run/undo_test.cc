#include "run/undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <algorithm>

#include "base/run_platform.h"
#include "commit/work_files.h"
#include "console/virtual_console.h"
#include "files/memory_file_system.h"
#include "rebuild/rebuild.h"
#include "support/fixed_time.h"
#include "support/paf_fixture.h"
#include "support/snapshot.h"
#include "support/test_clock.h"
#include "support/test_directory.h"

namespace vortanelle {
namespace {

// What a plain undo stopped by its newest folder says, read as one line.
const std::string kWayForward =
    "The other backup folders are listed by  " + CommandFor("--undo --list", kDb) +
    "  and one of them is put back by  " + CommandFor("--undo", kDb) + " FOLDER.";

// A database, and the same after a run with place edits.
struct Database {
  MemoryFileSystem fs;
  TestClock clock;
  Snapshot before;

  explicit Database(bool with_alpha = true) {
    fs.SetFile(Db("NAME2.DAT"), OldNameFile({"Cook", "Ill", "Unused"}));
    fs.SetFile(Db("INDIV2.DAT"), Records({IndividualHeader(), Individual({{7, 2}, {8, 3}})}));
    fs.SetFile(Db("MARR2.DAT"), "");
    if (with_alpha) fs.SetFile(Db("ALPHA.DAT"), "index");
    before = fs.Snapshot();
  }
  void Rebuild() {
    RunOptions options;
    options.countyChoice = CountyChoice::kAddTerm;
    options.countyLevelBirthDeath = options.countyLevelChristening = options.countyLevelBurial =
        PlaceLevel::kTwo;
    VirtualConsole console;
    RebuildReport report;
    ASSERT_TRUE(RebuildDatabase(console, fs, kDb, options, clock, &report).ok());
  }
  int Undo(const std::string& keys, VirtualConsole* console, bool yes = false) {
    *console = VirtualConsole(keys);
    return RunUndo(*console, fs, kTypedDb, clock, {}, yes);
  }
};

TEST(UndoTest, ConfirmedUndoPutsTheDatabaseBackByteForByte) {
  for (bool with_alpha : {true, false}) {
    SCOPED_TRACE(with_alpha);
    Database db(with_alpha);
    db.Rebuild();
    ASSERT_NE(TopLevel(db.fs.Snapshot()), db.before);
    // PAF makes a new index of the rebuilt files before the undo.
    db.fs.SetFile(Db("ALPHA.DAT"), "newer index");
    VirtualConsole console;
    EXPECT_EQ(db.Undo("xy", &console), 0);
    EXPECT_EQ(TopLevel(db.fs.Snapshot()), db.before);
    // The backup folder stays whole.
    EXPECT_EQ(db.fs.FileBytes(Db("vortanelle-backup-20261222-021509/NAME2.DAT")),
              db.before[Db("NAME2.DAT")]);
    EXPECT_TRUE(db.fs.HasFile(Db("vortanelle-backup-20261222-021509/changes.txt")));
    std::string screen = console.ToString();
    // The text is wrapped between words; read as one line it says:
    std::string words = screen;
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_NE(words.find("vortanelle-backup-20261222-021509, kept by the run of 2026-12-22 "
                         "02:15:09. It puts back:"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("  INDIV2.DAT"), std::string::npos);
    EXPECT_NE(screen.find("Put these files back? (y/n) Y"), std::string::npos);
  }
}

TEST(UndoTest, DeclinedOrEndedInputChangesNothing) {
  for (std::string keys : {"n", "N", "q", ""}) {
    SCOPED_TRACE(keys);
    Database db;
    db.Rebuild();
    Snapshot after_run = db.fs.Snapshot();
    VirtualConsole console;
    int status = db.Undo(keys, &console);
    EXPECT_EQ(status, keys == "n" || keys == "N" ? kUndoDeclined : kInputEnded);
    EXPECT_EQ(db.fs.Snapshot(), after_run);
    if (status == kUndoDeclined) {
      EXPECT_NE(console.ToString().find("(y/n) N\nNo file was changed."), std::string::npos)
          << console.ToString();
    }
  }
}

// --yes, for a script: the undo asks nothing, reads no key and says so.
TEST(UndoTest, YesPutsTheDatabaseBackWithoutAsking) {
  Database db;
  db.Rebuild();
  VirtualConsole console;
  EXPECT_EQ(db.Undo("", &console, /*yes=*/true), 0);
  EXPECT_EQ(TopLevel(db.fs.Snapshot()), db.before);
  EXPECT_NE(console.ToString().find("Put these files back? (y/n) y (--yes)\n"), std::string::npos)
      << console.ToString();
}

TEST(UndoTest, WithoutABackupItSaysSoAndChangesNothing) {
  Database db;
  db.fs.SetFile(Db("vortanelle-backup-notes.txt"), "not a backup folder");
  Snapshot before = db.fs.Snapshot();
  VirtualConsole console;
  EXPECT_EQ(db.Undo("y", &console), kNoBackup);
  EXPECT_EQ(db.fs.Snapshot(), before);
  std::string said = console.ToString();
  std::replace(said.begin(), said.end(), '\n', ' ');
  EXPECT_NE(said.find(std::string("No backup of a VORTANELLE run was found in ") + kDb +
                      ". No file was changed."),
            std::string::npos)
      << said;
}

TEST(UndoTest, NewestBackupIsChosenByTimeThenNumber) {
  EXPECT_EQ(NewestBackupFolder({"vortanelle-backup-20261222-021509",
                                "vortanelle-backup-20261222-021509-10",
                                "vortanelle-backup-20261222-021509-2",
                                "vortanelle-backup-20251231-235959-99", "NAME2.DAT"}),
            "vortanelle-backup-20261222-021509-10");
  EXPECT_EQ(NewestBackupFolder({"vortanelle-backup-2026", "vortanelle-backup-20261222-02150x",
                                "vortanelle-backup-20261222-021509-", "other"}),
            "");
}

TEST(UndoTest, SecondRunThenUndoPutsBackTheFirstRunsResult) {
  Database db;
  db.Rebuild();
  Snapshot after_first = TopLevel(db.fs.Snapshot());
  ASSERT_TRUE(db.fs.MakeDirectory(Db("vortanelle-backup-20261222-021509-2"), "").ok());
  // A second run in the same second gets the suffix -3 and is the newest.
  db.Rebuild();
  VirtualConsole console;
  EXPECT_EQ(db.Undo("y", &console), 0);
  EXPECT_EQ(TopLevel(db.fs.Snapshot()), after_first);
}

// A backup folder that is not as the run left it is refused before
// anything is moved: the directory stays as the run left it.
TEST(UndoTest, DamagedIncompleteOrLinkedBackupsAreRefused) {
  const std::string folder = Db(kFixedBackupFolder);
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> damage;
    std::string says;
  } cases[] = {
      {"a kept file missing",
       [&](MemoryFileSystem& fs) { static_cast<void>(fs.Remove(folder + "/MARR2.DAT")); },
       std::string("MARR2.DAT is missing from ") + kFixedBackupFolder + "."},
      {"a kept file cut short",
       [&](MemoryFileSystem& fs) { fs.SetFile(folder + "/INDIV2.DAT", "cut"); },
       std::string("INDIV2.DAT in ") + kFixedBackupFolder + " is not as the run kept it"},
      {"a kept file a link",
       [&](MemoryFileSystem& fs) { fs.SetLink(folder + "/NAME2.DAT", "/etc/passwd"); },
       "NAME2.DAT in " + std::string(kFixedBackupFolder) + " is not a regular file"},
      {"no manifest",
       [&](MemoryFileSystem& fs) { static_cast<void>(fs.Remove(folder + "/manifest.txt")); },
       "has no manifest.txt"},
      {"a damaged manifest",
       [&](MemoryFileSystem& fs) { fs.SetFile(folder + "/manifest.txt", "NAME2.DAT 1 2\n"); },
       "is damaged"},
      {"the newest folder a link",
       [&](MemoryFileSystem& fs) {
         fs.SetLink(Db(std::string(kFixedBackupFolder) + "-9"), "/other/db");
       },
       std::string(kFixedBackupFolder) + "-9 is a symbolic link."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Database db;
    db.Rebuild();
    c.damage(db.fs);
    Snapshot before = db.fs.Snapshot();
    VirtualConsole console;
    EXPECT_EQ(db.Undo("y", &console), kJournal);
    std::string said = console.ToString();
    std::replace(said.begin(), said.end(), '\n', ' ');
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find(kWayForward), std::string::npos) << said;
    EXPECT_NE(said.find("No file was changed."), std::string::npos) << said;
    EXPECT_EQ(db.fs.Snapshot(), before);
  }
}

// A manifest sealed as a run seals it, that leaves out one file of the
// database, would put back the others beside the rebuilt one.
TEST(UndoTest, AManifestThatLeavesOutADatabaseFileIsRefused) {
  const std::string manifest = Db(std::string(kFixedBackupFolder) + "/manifest.txt");
  for (const char* left_out : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) {
    SCOPED_TRACE(left_out);
    Database db;
    db.Rebuild();
    std::vector<ManifestEntry> entries;
    ASSERT_TRUE(ParseManifest(db.fs.FileBytes(manifest), &entries));
    std::erase_if(entries, [&](const ManifestEntry& e) { return e.name == left_out; });
    db.fs.SetFile(manifest, FormatManifest(entries));
    const Snapshot before = db.fs.Snapshot();
    VirtualConsole console;
    EXPECT_EQ(db.Undo("y", &console), kJournal);
    std::string said = console.ToString();
    std::replace(said.begin(), said.end(), '\n', ' ');
    EXPECT_NE(said.find(std::string("the manifest.txt of ") + kFixedBackupFolder +
                        " does not name " + left_out),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Put these files back?"), std::string::npos) << said;
    EXPECT_EQ(db.fs.Snapshot(), before);
    const BackupListing listing = ListBackups(db.fs, kTypedDb);
    EXPECT_NE(listing.report.find(std::string("it cannot be put back, as its manifest.txt does "
                                              "not name ") +
                                  left_out),
              std::string::npos)
        << listing.report;
  }
}

// An empty folder newer than every run is the newest: a plain undo names
// it, says why it cannot be used and how to reach the others, one of
// which the undo of a named folder then puts back.
TEST(UndoTest, ANewestFolderThatCannotBeUsedShowsTheWayToTheOthers) {
  Database db;
  db.Rebuild();
  const Snapshot after_run = TopLevel(db.fs.Snapshot());
  db.fs.SetDirectory(Db("vortanelle-backup-99991231-235959"));
  const Snapshot before = db.fs.Snapshot();
  VirtualConsole console;
  EXPECT_EQ(db.Undo("y", &console), kJournal);
  std::string said = console.ToString();
  std::replace(said.begin(), said.end(), '\n', ' ');
  EXPECT_NE(said.find("vortanelle-backup-99991231-235959 has no manifest.txt"), std::string::npos)
      << said;
  EXPECT_NE(said.find(kWayForward), std::string::npos) << said;
  EXPECT_EQ(db.fs.Snapshot(), before);

  VirtualConsole named("y");
  EXPECT_EQ(RunUndo(named, db.fs, kTypedDb, db.clock, kFixedBackupFolder), 0) << named.ToString();
  Snapshot top = TopLevel(db.fs.Snapshot());
  EXPECT_EQ(top, TopLevel(db.before)) << (top == after_run);
}

// Only what the manifest names goes back: a stray file beside the kept
// ones is not restored, and a newer file named like a backup folder that
// is no folder is passed over.
TEST(UndoTest, StrayFilesInOrBesideTheBackupAreLeftAlone) {
  Database db;
  db.Rebuild();
  db.fs.SetFile(Db(std::string(kFixedBackupFolder) + "/NAME2.BAK"), "stray");
  db.fs.SetFile(Db(std::string(kFixedBackupFolder) + "-7"), "a file, not a folder");
  VirtualConsole console;
  EXPECT_EQ(db.Undo("y", &console), 0) << console.ToString();
  Snapshot top = TopLevel(db.fs.Snapshot());
  top.erase(Db(std::string(kFixedBackupFolder) + "-7"));
  EXPECT_EQ(top, db.before);
}

// PAF's index in a case of its own is put back like the others and
// stays in place.
TEST(UndoTest, AnIndexInAnyCaseIsPutBackAndKept) {
  Database db(/*with_alpha=*/false);
  db.fs.SetFile(Db("Alpha.dat"), "index");
  db.before = db.fs.Snapshot();
  db.Rebuild();
  ASSERT_FALSE(db.fs.HasFile(Db("Alpha.dat")));
  VirtualConsole console;
  EXPECT_EQ(db.Undo("y", &console), 0) << console.ToString();
  EXPECT_EQ(TopLevel(db.fs.Snapshot()), db.before);
}

// A name file longer than any slot can reach is kept, and checked, whole.
TEST(UndoTest, ANameFileBeyondTheReachOfSlotsComesBackWhole) {
  Database db;
  db.fs.SetFile(Db("NAME2.DAT"),
                OldNameFile({"Cook", "Ill", "Unused"}) + std::string(70000 * 21, 'x'));
  db.before = db.fs.Snapshot();
  db.Rebuild();
  VirtualConsole console;
  EXPECT_EQ(db.Undo("y", &console), 0) << console.ToString();
  EXPECT_EQ(TopLevel(db.fs.Snapshot()), db.before);
}

}  // namespace
}  // namespace vortanelle
