#include "run/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <cctype>
#include <cerrno>

#include "commit/work_files.h"
#include "console/virtual_console.h"
#include "files/memory_file_system.h"
#include "support/fault_file_system.h"
#include "support/fixed_time.h"
#include "support/paf_fixture.h"
#include "support/run_choices.h"
#include "support/snapshot.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

// Enter at the title, Ctrl-P at the warning, the directory.
const std::string kToMenu = KeysToMenu(kTypedDb);
const std::string kPlainRun = kToMenu + "7\n";
#ifdef _WIN32
constexpr char kTypedNowhere[] = "C:\\nowhere";
constexpr char kNowhere[] = "C:\\nowhere\\";
constexpr char kProgram[] = "vortanelle.exe";
#else
constexpr char kProgram[] = "vortanelle";
constexpr char kTypedNowhere[] = "/nowhere";
constexpr char kNowhere[] = "/nowhere/";
#endif

// Names start at record 2, so Smith, Unused and Ann are records 2, 3 and 4. The one person points
// to 2 and 4, which leaves record 3 for the rebuild to drop. The empty marriage file means no
// marriage pass.
struct ProgramRun {
  MemoryFileSystem fs;
  VirtualConsole console;
  TestClock clock;
  // No run gives -1, so a test that forgets Run cannot pass as a success.
  int exit_status = -1;

  explicit ProgramRun(std::string input,
                      std::vector<std::string> names = {"Smith", "Unused", "Ann"})
      : console(std::move(input)) {
    fs.SetFile(Db("NAME2.DAT"), OldNameFile(names));
    fs.SetFile(Db("INDIV2.DAT"), Records({IndividualHeader(), Individual({{1, 2}, {2, 4}})}));
    fs.SetFile(Db("MARR2.DAT"), "");
  }
  void Run() { exit_status = RunProgram(console, fs, clock); }
  // The screen at the closing prompt, row by row.
  std::string LastScreenRow(int row) const {
    // The last saved screen is the one at the closing prompt, provided the run got that far.
    std::string screen = console.screens_at_input().back();
    size_t at = 0;
    // Rows count from 1: row 1 takes no step, and row 8 skips seven line ends. The row must exist,
    // since a failed find would wrap round to the top.
    for (int r = 1; r < row; ++r) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
  }
};

TEST(ProgramTest, PlainRunReportsAndWaitsAtTheClosingPrompt) {
  ProgramRun run(kPlainRun);
  run.Run();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.fs.FileBytes(Db("NAME2.DAT")).substr(0, 21), " 3         0         ");
  // The individual pass leaves the cursor on row 6; no marriage pass.
  EXPECT_EQ(run.LastScreenRow(8), std::string(30, ' ') + "FINISHED");
  EXPECT_EQ(run.LastScreenRow(10), "          You deleted    1  records from your NAME2.DAT file.");
  EXPECT_EQ(run.LastScreenRow(12), std::string(15, ' ') + "Your new files are now ready to use");
  EXPECT_EQ(run.LastScreenRow(13),
            "Run FRCHK.EXE to insure they are good before deleting your old files.");
  EXPECT_EQ(run.LastScreenRow(14), "Your old files are kept in vortanelle-backup-20261222-021509");
  // What to do next, each command as the system's shell takes it.
  EXPECT_EQ(run.LastScreenRow(15),
            std::string("To check the new files: ") + kProgram + " --check " + kDb);
  EXPECT_EQ(run.LastScreenRow(16),
            std::string("To undo this run:       ") + kProgram + " --undo " + kDb);
  EXPECT_EQ(run.LastScreenRow(17), "The changes are listed in vortanelle-backup-20261222-021509" +
                                       std::string(1, kDb[std::size(kDb) - 2]) + "changes.txt.");
  EXPECT_EQ(run.LastScreenRow(18), "");
  EXPECT_EQ(run.LastScreenRow(19), std::string(20, ' ') + "Press <ENTER> to exit to DOS");
  EXPECT_EQ(run.console.remaining_input(), "");
}

// The lines of what to do next stay above the closing prompt, which stays
// on the screen: a line that does not fit whole is left out, the others
// stay. Both passes ran, so the report starts on row 10.
TEST(ProgramTest, ClosingLinesKeepWithinTheScreen) {
  struct Case {
    size_t length;                   // of the directory's name
    std::vector<std::string> shown;  // the lines' openings, in order
  };
  const Case kCases[] = {
      {8, {"To check", "To undo", "The changes"}},
      // Each command takes two rows, and all three still fit.
      {70, {"To check", "To undo", "The changes"}},
      // Each command takes three: only one of them fits.
      {170, {"To check", "The changes"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    const std::string typed = std::string(kDb) + std::string(c.length, 'd');
    ProgramRun run(KeysToMenu(typed) + "7\n");
    const std::string dir = typed + kDb[std::size(kDb) - 2];
    run.fs.SetDirectory(dir);
    for (const char* name : {"NAME2.DAT", "INDIV2.DAT"}) {
      run.fs.SetFile(dir + name, run.fs.FileBytes(Db(name)));
    }
    run.fs.SetFile(dir + "MARR2.DAT", Records({MarriageHeader(), Marriage({{1, 2}})}));
    run.Run();
    ASSERT_EQ(run.exit_status, 0);
    std::vector<std::string> shown;
    int prompt_row = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      const std::string text = run.LastScreenRow(row);
      for (const char* opening : {"To check", "To undo", "The changes"}) {
        if (text.starts_with(opening)) shown.push_back(opening);
      }
      if (text.find("Press <ENTER> to exit to DOS") != std::string::npos) prompt_row = row;
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_GT(prompt_row, 0);
    EXPECT_LE(prompt_row, kScreenRows);
    EXPECT_EQ(run.LastScreenRow(1), "") << "the screen scrolled";
  }
}

TEST(ProgramTest, ReportLineForFewerEqualAndMoreNames) {
  struct Case {
    std::vector<std::string> names;
    std::string input;
    std::string line;
  };
  // The second pointer is the number of names plus 1. With five names it is record 6, U3, so
  // records 3, 4 and 5 go, Ann among them. With two names it is record 3 and nothing goes.
  const std::vector<Case> cases = {
      {{"Smith", "U1", "Ann", "U2", "U3"},
       kPlainRun,
       "          You deleted    3  records from your NAME2.DAT file."},
      {{"Smith", "Ann"}, kPlainRun, "          You added    0  records to your NAME2.DAT file."},
      // The "USA" preset adds a record.
      {{"Smith", "Ann"},
       kToMenu + "57\n",
       "          You added    1  records to your NAME2.DAT file."},
  };
  for (const Case& c : cases) {
    ProgramRun run(c.input, c.names);
    // Both people's names sit at records 2 and the last one.
    run.fs.SetFile(Db("INDIV2.DAT"),
                   Records({IndividualHeader(),
                            Individual({{1, 2}, {2, static_cast<int>(c.names.size()) + 1}})}));
    run.Run();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.LastScreenRow(10), c.line);
  }
}

TEST(ProgramTest, QuitLeavesEveryFileUntouched) {
  struct Case {
    std::string name, input;
    int terminated_row;
  };
  // ShowClosing ends two lines before its message, which takes the warning's row 14 to 16.
  const std::vector<Case> cases = {
      // The warning prompt is on row 14 with no line end after it.
      {"at the warning", "\nq\n", 16},
      {"at the menu", kToMenu + "Q\n", 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run(c.input);
    Snapshot before = run.fs.Snapshot();
    run.Run();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.fs.Snapshot(), before);
    // The program writes a blank after the text to end in column 43; the saved row does not show
    // it.
    EXPECT_EQ(run.LastScreenRow(c.terminated_row), std::string(27, ' ') + "User Terminated");
    EXPECT_EQ(run.LastScreenRow(c.terminated_row + 2),
              std::string(20, ' ') + "Press <ENTER> to exit to DOS");
  }
}

TEST(ProgramTest, MissingDataFilesShowTheMessageUnderTheTitle) {
  ProgramRun run(KeysToMenu(kTypedNowhere) + kPlainRun);
  run.Run();
  EXPECT_EQ(run.exit_status, 0);
  // The screens saved at input: title, warning, path prompt, then the
  // title again, drawn over the message.
  const std::string& title = run.console.screens_at_input()[3];
  EXPECT_NE(title.find(std::string(21, ' ') + "Data Files not found in " + kNowhere + "\n"),
            std::string::npos);
  EXPECT_NE(title.find("VORTANELLE"), std::string::npos);
  // Why, below the title's last line, and that nothing changed.
  size_t row16 = 0;
  for (int row = 1; row < 16; ++row) row16 = title.find('\n', row16) + 1;
  EXPECT_EQ(title.substr(row16, 30),
            std::string("There is no directory ") + std::string(kNowhere).substr(0, 8))
      << title;
  EXPECT_NE(title.find("and start again. No file was changed."), std::string::npos) << title;
}

// A directory that can be searched but not listed (mode 0311): the data
// files are found by their usual names, in upper or in lower case.
TEST(ProgramTest, FindsTheDataFilesInADirectoryThatCannotBeListed) {
  for (bool lower_case : {false, true}) {
    SCOPED_TRACE(lower_case);
    ProgramRun run(kPlainRun);
    if (lower_case) {
      // Each file is removed and set again under its lower-case name, so only that spelling
      // exists.
      for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"}) {
        std::string bytes = run.fs.FileBytes(Db(name));
        ASSERT_TRUE(run.fs.Remove(Db(name)).ok());
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(c));
        run.fs.SetFile(Db(lower), bytes);
      }
    }
    FaultFileSystem unlistable(run.fs);
    // Only listing fails; opening by name still works, as it does in a directory with search
    // permission alone.
    unlistable.FailOn(FileOperation::kList, kTypedDb, EACCES);
    run.exit_status = RunProgram(run.console, unlistable, run.clock);
    // The fourth input is the menu if the files were found, and the title again if not. With fewer
    // screens, at() throws and the test fails.
    const std::string& menu = run.console.screens_at_input().at(3);
    EXPECT_NE(menu.find("Enter the number of your choice."), std::string::npos) << menu;
    EXPECT_EQ(run.console.ToString().find("Data Files not found"), std::string::npos);
    EXPECT_EQ(run.exit_status, 0) << run.console.ToString();
  }
}

// The inputs end in turn at the title, the warning, the path prompt, the menu, and the menu after
// one choice. Unlike at the closing prompt, each of these must give kInputEnded.
TEST(ProgramTest, InputEndingBeforeTheRunChangesNothing) {
  for (std::string input :
       {std::string(), std::string("\n"), std::string("\n\x10"), kToMenu, kToMenu + "1"}) {
    SCOPED_TRACE(input);
    ProgramRun run(input);
    Snapshot before = run.fs.Snapshot();
    run.Run();
    EXPECT_EQ(run.exit_status, kInputEnded);
    EXPECT_EQ(run.fs.Snapshot(), before);
    EXPECT_NE(run.console.ToString().find("No file was changed."), std::string::npos);
  }
}

TEST(ProgramTest, InputEndingAtTheClosingPromptEndsWithZero) {
  // No line end follows the 7, so input runs out just at the closing prompt, after the commit. The
  // new header below shows that the files were still replaced.
  ProgramRun run(kToMenu + "7");
  run.Run();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.fs.FileBytes(Db("NAME2.DAT")).substr(0, 21), " 3         0         ");
}

// The first look finds the slot past the end of the name file; Ctrl-P
// rebuilds anyway, and the rebuild fails where it reads it.
TEST(ProgramTest, FailureReportsTheCodeFileAndRecord) {
  ProgramRun run(kToMenu + "\x10" + "7\n");
  run.fs.SetFile(Db("INDIV2.DAT"),
                 Records({IndividualHeader(), Individual({{1, 2}}), Individual({{3, 9}})}));
  Snapshot before = run.fs.Snapshot();
  run.Run();
  EXPECT_EQ(run.exit_status, kShortRead);
  EXPECT_EQ(run.fs.Snapshot(), before);
  std::string screen = run.console.ToString();
  EXPECT_NE(screen.find("Error 100 (short read) in NAME2.DAT at record 9."), std::string::npos);
  EXPECT_NE(screen.find("No file was changed."), std::string::npos);
  // The progress line shows the record that failed.
  EXPECT_EQ(run.console.Text(47, 5, 2), "2 ");
}

// A commit stopped half way, as by a crash, with INDIV2.DAT in the backup
// folder and its successor not yet in place: the directory has no
// INDIV2.DAT, yet the next start finds the journal, finishes the commit
// and then the data files.
TEST(ProgramTest, CommitStoppedHalfWayIsFinishedAtTheNextStart) {
  ProgramRun first(kPlainRun);
  const std::string old_people = first.fs.FileBytes(Db("INDIV2.DAT"));
  FaultFileSystem faults(first.fs);
  // Fails the step that would put the new people file in place, after the old one has gone to the
  // backup folder.
  faults.FailOn(FileOperation::kRename, "INDIV2.TMP", EIO);
  // Once the first fault has struck, each later operation fails too. Otherwise the program could
  // take the commit back, and there would be nothing for the next start to finish.
  faults.BeforeEach([&](int n) {
    if (faults.failed()) faults.FailNth(n, EIO);
  });
  EXPECT_EQ(RunProgram(first.console, faults, first.clock), EIO);
  EXPECT_NE(first.console.ToString().find("could neither be finished nor taken back"),
            std::string::npos);
  ASSERT_TRUE(first.fs.HasFile(Db(kJournalName)));
  EXPECT_FALSE(first.fs.HasFile(Db("INDIV2.DAT")));

  // The second run uses the same files without the faults and quits at the menu, so the changes
  // checked below come from recovery and not from another rebuild.
  VirtualConsole console(kToMenu + "Q\n");
  EXPECT_EQ(RunProgram(console, first.fs, first.clock), 0);
  // The backup must hold the bytes from before the first run, not the new file.
  EXPECT_EQ(first.fs.FileBytes(Db(std::string(kFixedBackupFolder) + "/INDIV2.DAT")), old_people);
  EXPECT_TRUE(first.fs.HasFile(Db("INDIV2.DAT")));
  EXPECT_FALSE(first.fs.HasFile(Db(kJournalName)));
  EXPECT_FALSE(first.fs.HasFile(Db("INDIV2.TMP")));
}

// What a start did to one directory is told for that directory alone:
// a recovery finished there, and then the presence test refused it (the
// new INDIV2.DAT is read-only), is not told again for the next directory
// the user types.
TEST(ProgramTest, ARecoveryIsToldOnlyForItsOwnDirectory) {
  ProgramRun first(kPlainRun);
  FaultFileSystem faults(first.fs);
  faults.FailOn(FileOperation::kRename, "INDIV2.TMP", EIO);
  faults.BeforeEach([&](int n) {
    if (faults.failed()) faults.FailNth(n, EIO);
  });
  ASSERT_EQ(RunProgram(first.console, faults, first.clock), EIO);
  ASSERT_TRUE(first.fs.HasFile(Db(kJournalName)));
  first.fs.SetReadOnly(Db("INDIV2.TMP"), true);

  VirtualConsole console(kToMenu + KeysToMenu(kTypedNowhere) + "\nQ");
  RunProgram(console, first.fs, first.clock);
  const std::string other = std::string("Data Files not found in ") + kNowhere;
  bool told_own = false, seen_other = false;
  for (const std::string& screen : console.screens_at_input()) {
    if (screen.find(other) != std::string::npos) {
      seen_other = true;
      EXPECT_EQ(screen.find("finished"), std::string::npos) << screen;
      EXPECT_NE(screen.find("No file was changed."), std::string::npos) << screen;
    } else {
      told_own = told_own || screen.find("finished") != std::string::npos;
    }
  }
  EXPECT_TRUE(told_own);
  EXPECT_TRUE(seen_other);
}

// What a start refuses before the menu, each with nothing changed: a
// database file that is a link, one whose owner the run could not keep,
// and a directory another run holds.
TEST(ProgramTest, RefusalsBeforeTheMenuChangeNothing) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&, std::unique_ptr<DirectoryLock>*)> arrange;
    int exit_status;
    std::string says;
  } cases[] = {
      {"INDIV2.DAT a link",
       [](MemoryFileSystem& fs, std::unique_ptr<DirectoryLock>*) {
         fs.SetLink(Db("INDIV2.DAT"), "../elsewhere/INDIV2.DAT");
       },
       ELOOP,
       "INDIV2.DAT is a symbolic link; run VORTANELLE on the directory that holds the file "
       "itself."},
      {"MARR2.DAT another user's",
       [](MemoryFileSystem& fs, std::unique_ptr<DirectoryLock>*) {
         fs.SetForeignOwner(Db("MARR2.DAT"), "ann");
       },
       EPERM,
       "MARR2.DAT belongs to the user ann; run VORTANELLE as ann, or as root, which keeps "
       "the owner."},
      {"another run at work",
       [](MemoryFileSystem& fs, std::unique_ptr<DirectoryLock>* lock) {
         ASSERT_TRUE(fs.LockDirectory(kDb, LockMode::kExclusive, lock).ok());
       },
       kDirectoryBusy,
       std::string("VORTANELLE is already working on ") + kDb +
           ". Wait until that run ends, then start again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run(kPlainRun);
    std::unique_ptr<DirectoryLock> lock;
    c.arrange(run.fs, &lock);
    Snapshot before = run.fs.Snapshot();
    run.Run();
    EXPECT_EQ(run.exit_status, c.exit_status);
    std::string said = run.console.ToString();
    std::replace(said.begin(), said.end(), '\n', ' ');
    EXPECT_NE(said.find(c.says + " No file was changed."), std::string::npos) << said;
    EXPECT_EQ(said.find("The following options are available:"), std::string::npos)
        << "the menu was shown";
    EXPECT_EQ(run.fs.Snapshot(), before);
  }
}

}  // namespace
}  // namespace vortanelle
