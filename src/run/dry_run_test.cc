#include "run/dry_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "base/run_platform.h"
#include "commit/pending_list.h"
#include "commit/work_files.h"
#include "console/virtual_console.h"
#include "files/memory_file_system.h"
#include "run/program.h"
#include "support/fault_file_system.h"
#include "support/fixed_time.h"
#include "support/run_choices.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

const std::string kToMenu = KeysToMenu(kTypedDb);
const std::string kChangesPath = Db(std::string(kFixedBackupFolder) + "/changes.txt");
#ifdef _WIN32
constexpr char kReportPath[] = "C:\\out\\report.txt";
constexpr char kOutDir[] = "C:/out";
#else
constexpr char kReportPath[] = "/out/report.txt";
constexpr char kOutDir[] = "/out";
#endif

struct DialogueRun {
  VirtualConsole console;
  TestClock clock;
  std::string report;
  int status = -1;

  DialogueRun(FileSystem& fs, const RunChoices& choices, const RunSettings& settings)
      : console(kToMenu + MenuKeys(choices) + "\n") {
    status = RunProgram(console, fs, clock, settings, &report);
  }
  // A row of the screen at the closing prompt.
  std::string Row(int row) const {
    std::string screen = console.screens_at_input().back();
    size_t at = 0;
    for (int r = 1; r < row; ++r) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
  }
};

RunSettings DryRun(std::string report_path = {}) {
  RunSettings settings;
  settings.dryRun = true;
  settings.reportPath = std::move(report_path);
  return settings;
}

// The place database, and whether every file and entry is as it was.
struct PlaceDatabase {
  MemoryFileSystem fs;
  std::map<std::string, std::string> files;
  std::set<std::string> directories;

  PlaceDatabase() {
    SetPlaceDatabase(fs);
    files = fs.Snapshot();
    directories = fs.Directories();
  }
  bool Unchanged() const { return fs.Snapshot() == files && fs.Directories() == directories; }
};

// Over a table of choices: the dry run leaves every byte and every entry
// as it was, and the real run made next on the same directory, at the
// same time, keeps a changes.txt that is the dry run's report word for
// word, the backup folder's name and the time of the run included, but
// for the heading and the end, which tell a preview.
TEST(DryRunTest, ChangesNothingAndReportsWhatTheRunThenDoes) {
  for (const RunChoices& choices : SomeRunChoices()) {
    SCOPED_TRACE(Describe(choices));
    PlaceDatabase db;
    DialogueRun dry(db.fs, choices, DryRun());
    ASSERT_EQ(dry.status, 0);
    EXPECT_TRUE(db.Unchanged());

    DialogueRun real(db.fs, choices, RunSettings());
    ASSERT_EQ(real.status, 0);
    EXPECT_EQ(real.report, "");
    ASSERT_TRUE(db.fs.HasFile(kChangesPath));
    EXPECT_EQ(dry.report, AsPreview(db.fs.FileBytes(kChangesPath)));
  }
}

TEST(DryRunTest, ClosingScreenKeepsItsLayoutAndSaysWhereTheChangesAre) {
  struct Case {
    RunSettings settings;
    std::string place;
  };
  const Case kCases[] = {{DryRun(), "standard output"}, {DryRun(kReportPath), kReportPath}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.place);
    MemoryFileSystem fs;
    SetPlaceDatabase(fs);
    fs.SetDirectory(kOutDir);
    DialogueRun dry(fs, RunChoices{'1', "222"}, c.settings);
    ASSERT_EQ(dry.status, 0);
    // Under the marriage pass's lines, as after a real run.
    EXPECT_EQ(dry.Row(12), std::string(30, ' ') + "FINISHED");
    EXPECT_EQ(dry.Row(14), "          You would add    0  records to your NAME2.DAT file.");
    EXPECT_EQ(dry.Row(16), std::string(21, ' ') + "Dry run: no file was changed.");
    EXPECT_EQ(dry.Row(17), "The changes are listed in " + c.place + ".");
    // No backup folder to name: the prompt follows after one blank row.
    EXPECT_EQ(dry.Row(18), "");
    EXPECT_EQ(dry.Row(19), std::string(20, ' ') + "Press <ENTER> to exit to DOS");
  }
}

// The preview as a whole, as the user reads it: the dialogue's closing
// screen and the record of changes it puts out, and the batch form's
// summary, for a run without place edits on the place database.
constexpr char kPreview[] =
    "VORTANELLE: what this run would change\n"
    "\n"
    "When: 2026-12-22 02:15:09\n"
    "Data directory: {db}\n"
    "Choices:\n"
    "  none: names only, no place edits\n"
    "Texts are shown converted from DOS code page 437, as the name file stores them.\n"
    "Each change names up to five records to find it by in PAF: RIN for\n"
    "individuals, MRIN for marriages.\n"
    "\n"
    "Counts\n"
    "  Name records before: 18 (the header and 17 names)\n"
    "  Name records after: 16 (the header and 15 names)\n"
    "  Names before: 17\n"
    "    dropped, as no live record uses them: 1\n"
    "    merged into another name: 1\n"
    "    replaced, as the place edits changed every place that used them: 0\n"
    "    carried over into the new name file: 15\n"
    "  Names after: 15\n"
    "    carried over from the old name file: 15\n"
    "    new texts made by the place edits: 0\n"
    "  Individual records rewritten: 3\n"
    "  Marriage records rewritten: 3\n"
    "  Deleted records skipped: 1 individual, 0 marriage\n"
    "\n"
    "Place edits: 0 places changed by 0 distinct edits\n"
    "\n"
    "Names that became one: 1 name merged into others\n"
    "  \"COOK\" (3 places) and \"Cook\" (4 places), equal but for letter case, became \"Cook\" "
    "(RIN 2, 4; MRIN 3)\n"
    "\n"
    "Names dropped because no live record uses them: 1\n"
    "  \"Unused\"\n"
    "\n"
    "Dry run: no file was changed.\n"
    "Run VORTANELLE again without --dry-run to make these changes.\n";

constexpr char kPreviewClosing[] =
    "                              FINISHED\n"
    "\n"
    "          You would delete    2  records from your NAME2.DAT file.\n"
    "\n"
    "                     Dry run: no file was changed.\n"
    "The changes are listed in standard output.\n"
    "\n"
    "                    Press <ENTER> to exit to DOS\n";

constexpr char kPreviewSummary[] =
    "Dry run: no file was changed.\n"
    "Name records before:   18\n"
    "Name records after:    16\n"
    "Records to rewrite:    3 individuals, 3 marriages\n"
    "Old files would go to: {db}vortanelle-backup-20261222-021509\n"
    "The changes are listed in standard output.\n";

// The fixture's lines end as the system's texts do, and {db} is the test
// directory.
std::string AsWritten(std::string text, const std::string& line_end) {
  for (size_t at; (at = text.find("{db}")) != std::string::npos;) text.replace(at, 4, kDb);
  std::string written;
  for (char c : text) written += c == '\n' ? line_end : std::string(1, c);
  return written;
}

TEST(DryRunTest, ReadsAsAPreviewInTheDialogueAndTheBatchForm) {
  PlaceDatabase db;
  DialogueRun dry(db.fs, RunChoices{}, DryRun());
  ASSERT_EQ(dry.status, 0);
  EXPECT_EQ(dry.report, AsWritten(kPreview, TextLineEnd()));
  std::string closing;
  for (int row = 12; row <= 19; ++row) closing += dry.Row(row) + "\n";
  EXPECT_EQ(closing, kPreviewClosing);

  CapturedBatchOutput batch;
  ASSERT_EQ(RunBatchWith(db.fs, {"--dry-run"}, batch), 0) << batch.err;
  EXPECT_EQ(batch.out, AsWritten(kPreview, TextLineEnd()));
  EXPECT_EQ(batch.err, AsWritten(kPreviewSummary, "\n"));
  EXPECT_TRUE(db.Unchanged());
}

// --report FILE: the report, whole, in the file, replacing an older one,
// and nothing left on standard output.
TEST(DryRunTest, WritesTheReportFileAndReplacesAnOldOne) {
  for (bool old_report : {false, true}) {
    MemoryFileSystem fs;
    SetPlaceDatabase(fs);
    fs.SetDirectory(kOutDir);
    if (old_report) fs.SetFile(kReportPath, std::string(100000, 'x'));
    const auto database = TopLevel(fs.Snapshot());
    DialogueRun dry(fs, RunChoices{' ', "222", '3', "343"}, DryRun(kReportPath));
    ASSERT_EQ(dry.status, 0);
    EXPECT_EQ(dry.report, "");
    EXPECT_EQ(TopLevel(fs.Snapshot()), database);

    MemoryFileSystem real;
    SetPlaceDatabase(real);
    ASSERT_EQ(DialogueRun(real, RunChoices{' ', "222", '3', "343"}, RunSettings()).status, 0);
    EXPECT_EQ(fs.FileBytes(kReportPath), AsPreview(real.FileBytes(kChangesPath)));
    EXPECT_EQ(TopLevel(fs.Snapshot(), std::string(kOutDir) + "/").size(), 1u);
  }
}

// A draft that a killed dry run left beside the report stands in nobody's
// way, and a draft of a write that fails goes: only the leftover stays.
TEST(DryRunTest, ALeftoverDraftBlocksNothingAndAFailedOneIsRemoved) {
  const std::string leftover = std::string(kReportPath) + ".vortanelle-part";
  MemoryFileSystem fs;
  SetPlaceDatabase(fs);
  fs.SetDirectory(kOutDir);
  fs.SetFile(leftover, "half a report");
  DialogueRun dry(fs, RunChoices{'1', "222"}, DryRun(kReportPath));
  EXPECT_EQ(dry.status, 0) << dry.console.ToString();
  EXPECT_TRUE(fs.HasFile(kReportPath));
  EXPECT_EQ(fs.FileBytes(leftover), "half a report");
  EXPECT_EQ(TopLevel(fs.Snapshot(), std::string(kOutDir) + "/").size(), 2u);

  static_cast<void>(fs.Remove(kReportPath));
  FaultFileSystem failing(fs);
  failing.FailOn(FileOperation::kRename, "report.txt.vortanelle-", EIO);
  DialogueRun failed(failing, RunChoices{'1', "222"}, DryRun(kReportPath));
  EXPECT_EQ(failed.status, EIO);
  const Snapshot out = TopLevel(fs.Snapshot(), std::string(kOutDir) + "/");
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(out.count(MemoryFileSystem::Canonical(leftover)), 1u);
}

// A report file in the data directory, or one that is a database file
// under another name, is refused before anything is read or written.
TEST(DryRunTest, RefusesAReportThatWouldChangeTheDataDirectory) {
  const std::string kKeptFolder = "vortanelle-backup-20240101-120000";
  struct Case {
    std::string report;
    std::string why;
  };
  const Case kCases[] = {
      {Db("preview.txt"), "it is in the data directory, which a dry run leaves as it was"},
      {Db("NAME2.DAT"), "it is in the data directory, which a dry run leaves as it was"},
      {std::string(kDb) + "sub/../NAME2.DAT",
       "it is in the data directory, which a dry run leaves as it was"},
      {std::string(kOutDir) + "/folder", "it is not a regular file"},
      // The backup folders are of the data directory: the kept files are
      // the only copy of the database before that run.
      {Db(kKeptFolder + "/manifest.txt"),
       "it is in the data directory, which a dry run leaves as it was"},
      {Db(kKeptFolder + "/NAME2.DAT"),
       "it is in the data directory, which a dry run leaves as it was"},
      {Db(kKeptFolder + "/new.txt"),
       "it is in the data directory, which a dry run leaves as it was"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.report);
    MemoryFileSystem fs;
    SetPlaceDatabase(fs);
    fs.SetDirectory(kOutDir);
    fs.SetDirectory(std::string(kOutDir) + "/folder");
    fs.SetDirectory(Db(kKeptFolder));
    fs.SetFile(Db(kKeptFolder + "/manifest.txt"), "kept");
    fs.SetFile(Db(kKeptFolder + "/NAME2.DAT"), "kept");
    const auto before = fs.Snapshot();
    DialogueRun dry(fs, RunChoices{'1', "222"}, DryRun(c.report));
    EXPECT_EQ(dry.status, EINVAL);
    std::string screen = dry.console.ToString();
    std::replace(screen.begin(), screen.end(), '\n', ' ');  // the message is wrapped
    EXPECT_NE(screen.find("The report cannot be written to " + c.report + ": " + c.why),
              std::string::npos)
        << screen;
    EXPECT_EQ(fs.Snapshot(), before);
  }
}

// The batch form's dry run: standard output is the report alone, equal to
// the changes.txt of the real run, and the summary goes to standard error.
TEST(DryRunTest, BatchDryRunPutsTheReportAloneOnStandardOutput) {
  for (const RunChoices& choices : SomeRunChoices()) {
    SCOPED_TRACE(Describe(choices));
    PlaceDatabase db;
    std::vector<std::string> options = BatchOptions(choices);
    options.push_back("--dry-run");
    CapturedBatchOutput dry, real;
    ASSERT_EQ(RunBatchWith(db.fs, options, dry), 0) << dry.err;
    EXPECT_TRUE(db.Unchanged());
    EXPECT_TRUE(dry.err.starts_with("Dry run: no file was changed.\n")) << dry.err;
    EXPECT_NE(
        dry.err.find("\nOld files would go to: " + std::string(kDb) + kFixedBackupFolder + "\n"),
        std::string::npos)
        << dry.err;
    EXPECT_TRUE(dry.err.ends_with("The changes are listed in standard output.\n")) << dry.err;

    ASSERT_EQ(RunBatchWith(db.fs, BatchOptions(choices), real), 0);
    EXPECT_EQ(dry.out, AsPreview(db.fs.FileBytes(kChangesPath)));
  }
}

// Every run clears up what an earlier one left at its start; a dry run
// changes nothing, so it leaves all as it is and says what to do.
TEST(DryRunTest, RefusesADirectoryThatAnEarlierRunLeftUnfinished) {
  struct Case {
    const char* what;
    void (*leave)(MemoryFileSystem& fs);
    std::string entry;
  };
  const Case kCases[] = {
      {"a stopped run's work files",
       [](MemoryFileSystem& fs) {
         ASSERT_TRUE(WritePendingList(fs, kDb, {"NAME2.TMP"}, Db("INDIV2.DAT")).ok());
         fs.SetFile(Db("NAME2.TMP"), "half");
       },
       kPendingName},
      {"an unfinished commit", [](MemoryFileSystem& fs) { fs.SetFile(Db(kJournalName), "plan"); },
       kJournalName},
      {"a new file alone", [](MemoryFileSystem& fs) { fs.SetFile(Db("indiv2.tmp"), "x"); },
       "indiv2.tmp"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    PlaceDatabase db;
    c.leave(db.fs);
    db.files = db.fs.Snapshot();
    const std::string sentence = c.entry + " is left from an earlier run that did not finish";
    DialogueRun dry(db.fs, RunChoices{}, DryRun());
    EXPECT_EQ(dry.status, EEXIST);
    EXPECT_NE(dry.console.ToString().find(sentence), std::string::npos) << dry.console.ToString();
    CapturedBatchOutput out;
    EXPECT_EQ(RunBatchWith(db.fs, {"--dry-run"}, out), EEXIST);
    EXPECT_TRUE(out.err.starts_with("vortanelle: " + sentence)) << out.err;
    EXPECT_TRUE(db.Unchanged());
  }
}

// The dry run, and the batch form, wait for no other run: they are told
// so and change nothing.
TEST(DryRunTest, TakesTheSameExclusiveLockAsARun) {
  for (const char* form : {"dialogue", "batch dry run", "batch"}) {
    SCOPED_TRACE(form);
    PlaceDatabase db;
    std::unique_ptr<DirectoryLock> held;
    ASSERT_TRUE(db.fs.LockDirectory(kDb, LockMode::kShared, &held).ok());
    const std::string busy = std::string("VORTANELLE is already working on ") + kDb;
    if (form == std::string("dialogue")) {
      DialogueRun dry(db.fs, RunChoices{}, DryRun());
      EXPECT_EQ(dry.status, kDirectoryBusy);
      EXPECT_EQ(dry.report, "");
      EXPECT_NE(dry.console.ToString().find(busy), std::string::npos);
    } else {
      CapturedBatchOutput out;
      std::vector<std::string> options;
      if (form == std::string("batch dry run")) options.push_back("--dry-run");
      EXPECT_EQ(RunBatchWith(db.fs, options, out), kDirectoryBusy);
      EXPECT_EQ(out.err,
                "vortanelle: " + busy +
                    ". Wait until that run ends, then start again. No file was changed.\n");
      EXPECT_EQ(out.out, "");
    }
    EXPECT_TRUE(db.Unchanged());
  }
}

}  // namespace
}  // namespace vortanelle
