// End-to-end tests of the built program: scripted through a pipe, and
// typed key by key on a pseudo-terminal while the screen is read back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "base/status.h"
#include "run/command_line.h"
#include "support/ansi_screen.h"
#include "support/binary_run.h"
#include "support/paf_fixture.h"
#include "support/pty_session.h"
#include "support/run_choices.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

// Drives the built program from outside and judges it by exit status, output and the bytes left in
// the database directory. Piped tests hand over all keys at once through RunPiped or
// RunBinaryApart; terminal tests wait for each screen before typing and call Wait before they look
// at the terminal mode and files. The rebuild tests share this expected name file: record 1 is the
// root NAME, with Ann (3) on its left and Smith (2) on its right.
const std::string kExpectedNames =
    Records({" 3         0         ", Node(3, "NAME", 2), Node(0, "Smith", 0), Node(0, "Ann", 0)});

BinaryResult RunPiped(const std::string& input, const std::string& args = "") {
  return RunBinary(VORTANELLE_BINARY, input, args);
}

TEST(EndToEndTest, HelpAndVersionGoToStandardOutput) {
  for (const char* args : {"--help", "-h"}) {
    SeparateStreams help = RunBinaryApart(VORTANELLE_BINARY, "", args);
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: vortanelle\n")) << help.out;
    EXPECT_EQ(help.err, "");
  }
  for (const char* args : {"--version", "-V"}) {
    SeparateStreams version = RunBinaryApart(VORTANELLE_BINARY, "", args);
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, VersionText());
    EXPECT_EQ(version.err, "");
  }
}

// A usage error says its fault in one line on standard error, points to
// --help, touches no terminal and exits 64, apart from every errno.
TEST(EndToEndTest, UsageErrorsExit64WithOneLine) {
  struct Case {
    const char* args;
    const char* fault;
  };
  // The extra operand cases fix how many operands are taken: --undo accepts two, so /c is the
  // first one too many, while without an option one is accepted and 'else' is refused.
  const Case kCases[] = {
      {"--bogus", "unrecognized option '--bogus'"},
      {"--undo", "--undo needs a DIRECTORY"},
      {"-x", "invalid option -- 'x'"},
      {"--undo /a /b /c", "extra operand '/c'"},
      {"--undo --list /a /b", "--undo --list takes no FOLDER"},
      {"somewhere else", "extra operand 'else'"},
      {"--county add", "--county needs a DIRECTORY"},
      {"--county add --county-levels 224 somewhere",
       "invalid argument '224' for '--county-levels' (XYZ)"},
      {"--report r.txt somewhere", "--report needs --dry-run"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    // Keys for the dialogue are supplied, yet standard output must stay empty, which shows that
    // the dialogue never began.
    SeparateStreams run = RunBinaryApart(VORTANELLE_BINARY, kKeysToDirectory, c.args);
    EXPECT_EQ(run.exit_status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vortanelle: " + std::string(c.fault) +
                           "\nTry 'vortanelle --help' for more information.\n");
  }
}

TEST(EndToEndTest, ScriptedPlainRebuild) {
  TempDir db;
  WriteSmallDatabase(db.path());
  BinaryResult run = RunPiped(KeysToMenu(db.path()) + "7\n\n");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  Snapshot after = DirectoryFiles(db.path());
  // Three files at the top level: the backup goes into a subfolder, and no working file may stay
  // behind.
  EXPECT_EQ(after.size(), 3u);
  EXPECT_EQ(after["NAME2.DAT"], kExpectedNames);
  // Each pair is a slot and its name record. Slot 1 now points to 2 (Smith) and slot 2 to 3 (Ann);
  // the marriage's slot 5 shares record 3.
  EXPECT_EQ(after["INDIV2.DAT"], Records({IndividualHeader(), Individual({{1, 2}, {2, 3}})}));
  EXPECT_EQ(after["MARR2.DAT"], Records({MarriageHeader(), Marriage({{5, 3}})}));
}

TEST(EndToEndTest, ScriptThatEndsEarlyChangesNothing) {
  TempDir db;
  WriteSmallDatabase(db.path());
  Snapshot before = DirectoryFiles(db.path());
  // Choice 1 opens a question about levels, so the input runs out in the middle of an answer,
  // which gives 103.
  BinaryResult run = RunPiped(KeysToMenu(db.path()) + "1");
  EXPECT_EQ(run.exit_status, 103);
  EXPECT_NE(run.output.find("No file was changed."), std::string::npos);
  EXPECT_EQ(DirectoryFiles(db.path()), before);
}

TEST(EndToEndTest, DialogueTypedOnATerminal) {
  TempDir db;
  WriteSmallDatabase(db.path());
  PtySession session;
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
  // Text takes the column, the row and the length, here the 10 characters of the title.
  EXPECT_EQ(session.screen().Text(36, 5, 10), "VORTANELLE");
  EXPECT_EQ(session.screen().Text(20, 10, 44), "Removes unused names from PAF NAME2.DAT file");
  session.Type("\n");
  ASSERT_TRUE(session.WaitFor("<Q>uit to terminate"));
  EXPECT_EQ(session.screen().Text(27, 5, 21), "*****  WARNING  *****");
  // Keys other than Ctrl-P and Q change nothing; a cursor key's sequence
  // must not act as keys either.
  session.Type("x7\x1b[A");
  // Byte 0x10 is Ctrl-P, the key that goes on from the warning.
  session.Type("\x10");
  ASSERT_TRUE(session.WaitFor("of PAF data files"));
  session.Type(db.path() + "\n");
  ASSERT_TRUE(session.WaitFor("Enter the number of your choice."));
  // Option 5 and back off again, then begin.
  session.Type("5");
  ASSERT_TRUE(session.WaitFor("Enter number of your next choice."));
  // The star marks option 5 as chosen; typing 5 again takes it off.
  EXPECT_EQ(session.screen().Text(5, 13, 1), "*");
  session.Type("5");
  session.Type("7");
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to exit to DOS"));
  EXPECT_EQ(session.screen().Text(25, 2, 20), "***    STANDBY   ***");
  EXPECT_EQ(session.screen().Text(47, 5, 1), "1");
  EXPECT_EQ(session.screen().Text(47, 9, 1), "1");
  EXPECT_NE(session.screen().ToString().find("You deleted    1  records from your NAME2.DAT file."),
            std::string::npos);
  session.Type("\n");
  // The program must have exited before the terminal mode and the files are final.
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_TRUE(session.TerminalIsCanonicalWithEcho());
  Snapshot after = DirectoryFiles(db.path());
  EXPECT_EQ(after.size(), 3u);
  // The same names as in the plain rebuild, so option 5 had no effect once it was taken back.
  EXPECT_EQ(after["NAME2.DAT"], kExpectedNames);
}

TEST(EndToEndTest, SigtermAtTheMenuRestoresTheTerminalAndChangesNothing) {
  TempDir db;
  WriteSmallDatabase(db.path());
  Snapshot before = DirectoryFiles(db.path());
  PtySession session;
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
  session.Type(KeysToMenu(db.path()));
  ASSERT_TRUE(session.WaitFor("Enter the number of your choice."));
  // Confirms that the program did change the terminal mode; without this, the check after the
  // signal would pass even if nothing had been restored.
  EXPECT_FALSE(session.TerminalIsCanonicalWithEcho());
  kill(session.pid(), SIGTERM);
  // SIGTERM is 15, so the status is 128 + 15 = 143.
  EXPECT_EQ(session.Wait(), StopCodeOf(SIGTERM));
  EXPECT_TRUE(session.TerminalIsCanonicalWithEcho());
  EXPECT_EQ(DirectoryFiles(db.path()), before);
}

// A database large enough that a pass lasts a while: the generated
// individuals repeated until there are about 400,000.
void WriteLargeDatabase(const std::string& dir) {
  // The database is generated apart from dir, so dir receives each file once, already enlarged.
  TempDir source;
  BinaryResult made =
      RunBinary(PAF_GEN_BINARY, "",
                "--individuals 65535 --marriages 20000 --names 30000 '" + source.path() + "/db'");
  // ASSERT_EQ returns without a value on failure, so this helper has to stay void.
  ASSERT_EQ(made.exit_status, 0) << made.output;
  for (const auto& [name, bytes] : DirectoryFiles(source.path() + "/db")) {
    std::string content = bytes;
    if (name == "INDIV2.DAT") {
      // Skips the 92-byte header, so each copy adds person records only. It appends from bytes,
      // not from the growing content: 65535 records and five copies make 6 * 65535 = 393,210.
      for (int i = 0; i < 5; ++i) content += bytes.substr(92);
    }
    WriteFileBytes(dir + "/" + name, content);
  }
}

// Ctrl-C typed and SIGTERM sent while the individual pass runs: the run
// stops, the terminal is as before, and no file has changed.
TEST(EndToEndTest, StopDuringThePassChangesNothing) {
  // The stop is a function because the cases differ in how they reach the program: Ctrl-C is a
  // byte typed on the terminal, the others are signals sent to the process. Both ways must end
  // with 128 plus the signal number, as 128 + 2 = 130 for SIGINT.
  struct Case {
    std::string name;
    std::function<void(PtySession&)> stop;
    int exit_status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"Ctrl-C", [](PtySession& s) { s.Type("\x03"); }, StopCodeOf(SIGINT),
       "Stopped by SIGINT (exit status 130)."},
      {"SIGTERM", [](PtySession& s) { kill(s.pid(), SIGTERM); }, StopCodeOf(SIGTERM),
       "Stopped by SIGTERM (exit status 143)."},
      {"SIGHUP", [](PtySession& s) { kill(s.pid(), SIGHUP); }, StopCodeOf(SIGHUP),
       "Stopped by SIGHUP (exit status 129)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir db;
    WriteLargeDatabase(db.path());
    Snapshot before = DirectoryFiles(db.path());
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
    session.Type(KeysToMenu(db.path()));
    ASSERT_TRUE(session.WaitFor("Enter the number of your choice."));
    session.Type("7");
    // This line on the screen shows that the pass is under way. The stop has to arrive before the
    // pass ends, which is what the large file gives time for.
    ASSERT_TRUE(session.WaitFor("Individual record  RIN #"));
    c.stop(session);
    EXPECT_EQ(session.Wait(), c.exit_status);
    // The message is looked for after the exit, since output written just before it can still be
    // read from the session.
    EXPECT_TRUE(session.WaitFor(c.message)) << session.screen().ToString();
    EXPECT_TRUE(session.TerminalIsCanonicalWithEcho());
    // Stopped in the pass: the report never came.
    EXPECT_EQ(session.screen().ToString().find("FINISHED"), std::string::npos);
    EXPECT_EQ(DirectoryFiles(db.path()), before);
    // A finished run leaves a backup folder, so a stopped one must not have begun to make it or
    // must have removed it.
    EXPECT_TRUE(Subdirectories(db.path()).empty());
  }
}

}  // namespace
}  // namespace vortanelle
