// The built program as a person meets it on a terminal and in a pipe:
// the line editor at the path prompt, terminals too small and large, the
// plain output for pipes and dumb terminals, and the stops by signal.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "base/status.h"
#include "support/binary_run.h"
#include "support/pty_session.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

constexpr char kNotFound[] = "Data Files not found in ";

// The path the prompt gave, as the "not found" message shows it.
std::string PathShownAfter(PtySession& session) {
  if (!session.WaitFor(kNotFound)) return "(no message) " + session.screen().ToString();
  std::string screen = session.screen().ToString();
  size_t start = screen.find(kNotFound) + sizeof kNotFound - 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

// Keys typed at the path prompt of a real terminal, and the directory
// the program takes from them.
TEST(TerminalEndToEndTest, LineEditorGivesThePath) {
  struct Case {
    const char* name;
    std::string keys;
    std::string path;
  };
  const Case cases[] = {
      {"typed straight", "/nowhere/paf\r", "/nowhere/paf/"},
      {"Left, insert, End", "/nowhere/pf\x1b[Da\x1b[F/x\r", "/nowhere/paf/x/"},
      {"Home, Delete", "x/nowhere\x1b[H\x1b[3~\r", "/nowhere/"},
      {"Backspace",
       "/nowherr\x7f"
       "e\r",
       "/nowhere/"},
      {"Ctrl-U, then typed again", "/wrong/place\x15/nowhere\r", "/nowhere/"},
      {"Tab and Up enter nothing", "/no\t\x1b[Awhere\r", "/nowhere/"},
      {"function keys enter nothing", "/no\x1b[15~\x1bOPwhere\r", "/nowhere/"},
      {"blanks at both ends go", "   /nowhere/my paf   \r", "/nowhere/my paf/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session;
    ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
    session.Type("\r\x10");
    ASSERT_TRUE(session.WaitFor("of PAF data files"));
    session.Type(c.keys);
    EXPECT_EQ(PathShownAfter(session), c.path);
  }
}

TEST(TerminalEndToEndTest, SmallTerminalIsAskedToGrow) {
  TempDir db;
  WriteSmallDatabase(db.path());
  PtySession session({.args = {}, .columns = 60, .rows = 20});
  ASSERT_TRUE(session.WaitFor("(this one is 60x20)."));
  EXPECT_TRUE(session.WaitFor("Make it larger and press Enter, or press Q to quit."));
  EXPECT_EQ(session.screen().ToString().find("VORTANELLE\n"), std::string::npos)
      << "the title came before the terminal was large enough";
  session.Type("\r");  // still too small: asked again
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(session.WaitFor("(this one is 60x20)."));
  // Made large enough, the dialogue starts without another key.
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
  EXPECT_EQ(session.screen().Text(36, 5, 10), "VORTANELLE");
  session.Type("\r\x10" + db.path() + "\r");
  ASSERT_TRUE(session.WaitFor("Enter the number of your choice."));
  // Made smaller at the menu: asked again at once, and the menu comes
  // back whole when the terminal is large again.
  session.Resize(70, 24);
  ASSERT_TRUE(session.WaitFor("70x24).")) << session.screen().ToString();
  session.Resize(100, 30);
  ASSERT_TRUE(session.WaitFor("Enter the number of your choice."));
  EXPECT_EQ(session.screen().Text(7, 17, 41), "7> No More Selections-- Begin Processing.");
  EXPECT_EQ(session.screen().ToString().find("this one is"), std::string::npos);
  session.Type("7");
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to exit to DOS"));
  session.Type("\r");
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_TRUE(session.TerminalIsCanonicalWithEcho());
}

// The screens use 24 rows: a terminal of 80x24 runs the whole dialogue
// with no request, every text where it belongs, the closing report with
// its commands above the prompt.
TEST(TerminalEndToEndTest, EightyByTwentyFourRunsTheWholeDialogue) {
  TempDir db;
  WriteSmallDatabase(db.path());
  PtySession session({.args = {}, .columns = 80, .rows = 24});
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
  EXPECT_EQ(session.screen().Text(36, 5, 10), "VORTANELLE");
  EXPECT_EQ(session.screen().Text(28, 14, 25), "Press <ENTER> to continue");
  session.Type("\r");
  ASSERT_TRUE(session.WaitFor("<Q>uit to terminate"));
  session.Type("\x10");
  ASSERT_TRUE(session.WaitFor("of PAF data files"));
  session.Type(db.path() + "\r");
  ASSERT_TRUE(session.WaitFor("Enter the number of your choice."));
  EXPECT_EQ(session.screen().Text(7, 19, 45), "Q> Exit program without processing any names.");
  EXPECT_EQ(session.screen().Text(7, 21, 32), "Enter the number of your choice.");
  session.Type("1");
  ASSERT_TRUE(session.WaitFor("birth & death Counties"));
  session.Type("223");
  ASSERT_TRUE(session.WaitFor("Enter number of your next choice."));
  EXPECT_EQ(session.screen().Text(5, 5, 1), "*");
  session.Type("7");
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to exit to DOS"));
  const VirtualConsole& screen = session.screen();
  EXPECT_EQ(screen.Text(25, 2, 20), "***    STANDBY   ***");
  EXPECT_EQ(screen.Text(31, 12, 8), "FINISHED");
  EXPECT_EQ(screen.Text(11, 14, 11), "You deleted");
  EXPECT_EQ(screen.Text(1, 18, 26), "Your old files are kept in");
  EXPECT_EQ(screen.Text(1, 19, 42), "To check the new files: vortanelle --check");
  EXPECT_EQ(screen.Text(1, 20, 41), "To undo this run:       vortanelle --undo");
  EXPECT_EQ(screen.Text(1, 21, 25), "The changes are listed in");
  EXPECT_EQ(screen.Text(21, 23, 28), "Press <ENTER> to exit to DOS");
  session.Type("\r");
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(session.output().find("this one is"), std::string::npos) << "asked to grow";
  EXPECT_EQ(Subdirectories(db.path()).size(), 1u);
  EXPECT_TRUE(session.TerminalIsCanonicalWithEcho());
}

// After a quit at the menu the closing prompt is the 25th row of the
// screen: on 24 rows the terminal scrolls the blank first row away and
// every line stays, also when the screen is drawn again after a request.
TEST(TerminalEndToEndTest, QuitAtTheMenuShowsWholeOnTwentyFourRows) {
  TempDir db;
  WriteSmallDatabase(db.path());
  PtySession session({.args = {}, .columns = 80, .rows = 24});
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
  session.Type("\r\x10" + db.path() + "\r");
  ASSERT_TRUE(session.WaitFor("Enter the number of your choice."));
  session.Type("q");
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to exit to DOS"));
  auto expect_whole = [&session](int shift) {
    const VirtualConsole& screen = session.screen();
    EXPECT_EQ(screen.Text(4, 2 - shift, 30), "You may make several Name chan") << screen.ToString();
    EXPECT_EQ(screen.Text(7, 21 - shift, 32), "Enter the number of your choice.");
    EXPECT_EQ(screen.Text(28, 23 - shift, 15), "User Terminated");
    EXPECT_EQ(screen.Text(21, 24, 28), "Press <ENTER> to exit to DOS");
  };
  expect_whole(1);
  session.Resize(80, 23);
  ASSERT_TRUE(session.WaitFor("80x23)."));  // the request is broken between words
  session.Resize(80, 24);
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to exit to DOS"));
  expect_whole(0);
  session.Type("\r");
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_TRUE(Subdirectories(db.path()).empty());
}

// One column or one row fewer than the screens use is asked to grow.
TEST(TerminalEndToEndTest, OneColumnOrRowShortIsAskedToGrow) {
  for (const auto& [columns, rows] : {std::pair{79, 24}, std::pair{80, 23}}) {
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    SCOPED_TRACE(size);
    PtySession session({.args = {}, .columns = columns, .rows = rows});
    ASSERT_TRUE(session.WaitFor(size + ")."));
    EXPECT_TRUE(session.WaitFor("at least 80 columns and 24 rows"));
    EXPECT_EQ(session.screen().ToString().find("VORTANELLE\n"), std::string::npos);
    session.Type("q");
    EXPECT_EQ(session.Wait(), 0);
  }
}

TEST(TerminalEndToEndTest, QuitAtTheSizeRequestChangesNothing) {
  PtySession session({.args = {}, .columns = 60, .rows = 20});
  ASSERT_TRUE(session.WaitFor("press Q to quit."));
  session.Type("q");
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_TRUE(session.WaitFor("Quit at the request for a larger terminal."));
  EXPECT_TRUE(session.WaitFor("No file was changed."));
  EXPECT_TRUE(session.TerminalIsCanonicalWithEcho());
}

TEST(TerminalEndToEndTest, LargeTerminalShowsTheScreensAsTheyAre) {
  PtySession session({.args = {}, .columns = 120, .rows = 40});
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
  EXPECT_EQ(session.screen().Text(36, 5, 10), "VORTANELLE");
  EXPECT_EQ(session.screen().Text(28, 14, 25), "Press <ENTER> to continue");
  session.Type("\r");
  ASSERT_TRUE(session.WaitFor("<Q>uit to terminate"));
  EXPECT_EQ(session.screen().Text(14, 14, 51),
            "Press <^P>rocede to continue or <Q>uit to terminate");
  EXPECT_EQ(session.output().find("this one is"), std::string::npos);
}

bool HasEscape(const std::string& bytes) { return bytes.find('\x1b') != std::string::npos; }

// Output into a pipe, or to a terminal whose TERM is dumb or unset, is
// plain lines: not one escape sequence.
TEST(TerminalEndToEndTest, PlainOutputHoldsNoEscape) {
  TempDir db;
  WriteSmallDatabase(db.path());
  SeparateStreams piped = RunBinaryApart(VORTANELLE_BINARY, KeysToMenu(db.path()) + "7\n\n");
  EXPECT_EQ(piped.exit_status, 0) << piped.out;
  EXPECT_FALSE(HasEscape(piped.out)) << piped.out;
  EXPECT_NE(piped.out.find("\n          You deleted    1  records from your NAME2.DAT file.\n"),
            std::string::npos)
      << piped.out;
  EXPECT_NE(piped.out.find("Individual record  RIN #   1\n"), std::string::npos) << piped.out;
  EXPECT_EQ(piped.err, "");
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(term);
    PtySession session({.args = {}, .term = term});
    ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
    session.Type("\r\x10/nowhere\r");
    ASSERT_TRUE(session.WaitFor(kNotFound));
    session.Type("\rq\r");
    EXPECT_EQ(session.Wait(), 0);
    EXPECT_FALSE(HasEscape(session.output()));
  }
}

// A failure goes to standard error too, unless that is where the screen
// goes already.
TEST(TerminalEndToEndTest, FailureIsReportedOnStandardError) {
  SeparateStreams ended = RunBinaryApart(VORTANELLE_BINARY, "\n");
  EXPECT_EQ(ended.exit_status, 103);
  EXPECT_EQ(ended.err,
            "vortanelle: Error 103 (input ended) in standard input. No file was changed.\n");
  BinaryResult together = RunBinary(VORTANELLE_BINARY, "\n");
  size_t first = together.output.find("Error 103");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(together.output.find("Error 103", first + 1), std::string::npos)
      << "reported twice: " << together.output;
}

// The program's own texts break between words within 80 columns, also
// when a long directory name runs through them.
TEST(TerminalEndToEndTest, OwnTextsFitEightyColumns) {
  TempDir top;
  const std::string dir =
      top.path() + "/the family history database of the Smith and Jones families";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string quoted = "'" + dir + "'";
  SeparateStreams none = RunBinaryApart(VORTANELLE_BINARY, "", "--undo " + quoted);
  WriteSmallDatabase(dir);
  ASSERT_EQ(RunBinary(VORTANELLE_BINARY, KeysToMenu(dir) + "7\n\n").exit_status, 0);
  SeparateStreams undo = RunBinaryApart(VORTANELLE_BINARY, "n", "--undo " + quoted);
  EXPECT_EQ(undo.exit_status, 1) << undo.out;
  for (const std::string& out : {none.out, undo.out}) {
    size_t start = 0;
    while (start < out.size()) {
      size_t end = std::min(out.find('\n', start), out.size());
      EXPECT_LE(end - start, 79u) << out.substr(start, end - start);
      start = end + 1;
    }
  }
  std::string words = undo.out;
  std::replace(words.begin(), words.end(), '\n', ' ');
  EXPECT_NE(words.find(dir + "/ is vortanelle-backup-"), std::string::npos) << undo.out;
}

// Every stop by signal N, at every prompt, ends with 128 + N and a
// message that names the signal and that status.
TEST(TerminalEndToEndTest, EveryStopAtEveryPromptGivesItsCodeAndName) {
  TempDir db;
  WriteSmallDatabase(db.path());
  struct Prompt {
    const char* name;
    std::string keys;  // typed to reach it
    const char* shown;
  };
  const Prompt prompts[] = {
      {"title", "", "Press <ENTER> to continue"},
      {"warning", "\r", "<Q>uit to terminate"},
      {"path", "\r\x10", "of PAF data files"},
      {"menu", "\r\x10" + db.path() + "\r", "Enter the number of your choice."},
      {"level question", "\r\x10" + db.path() + "\r1", "birth & death Counties"},
      {"closing after a quit", "\r\x10" + db.path() + "\rq", "Press <ENTER> to exit to DOS"},
  };
  const struct {
    int number;
    const char* name;
  } signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  // The undo's question, after a run that left a backup.
  TempDir undone;
  WriteSmallDatabase(undone.path());
  ASSERT_EQ(RunBinary(VORTANELLE_BINARY, KeysToMenu(undone.path()) + "7\n\n").exit_status, 0);
  for (const Prompt& prompt : prompts) {
    for (const auto& signal : signals) {
      SCOPED_TRACE(std::string(prompt.name) + ", " + signal.name);
      PtySession session;
      ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
      session.Type(prompt.keys);
      ASSERT_TRUE(session.WaitFor(prompt.shown));
      kill(session.pid(), signal.number);
      EXPECT_EQ(session.Wait(), StopCodeOf(signal.number));
      const std::string message = std::string("Stopped by ") + signal.name + " (exit status " +
                                  std::to_string(StopCodeOf(signal.number)) + ").";
      EXPECT_TRUE(session.WaitFor(message)) << session.screen().ToString();
      EXPECT_TRUE(session.TerminalIsCanonicalWithEcho());
    }
  }
  for (const auto& signal : signals) {
    SCOPED_TRACE(std::string("undo question, ") + signal.name);
    PtySession session({.args = {"--undo", undone.path()}});
    ASSERT_TRUE(session.WaitFor("Put these files back? (y/n)"));
    kill(session.pid(), signal.number);
    EXPECT_EQ(session.Wait(), StopCodeOf(signal.number));
    EXPECT_TRUE(session.WaitFor(std::string("Stopped by ") + signal.name));
    EXPECT_TRUE(session.TerminalIsCanonicalWithEcho());
  }
}

}  // namespace
}  // namespace vortanelle
