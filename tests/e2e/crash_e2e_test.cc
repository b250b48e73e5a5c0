// Crash test: the built program is killed with SIGKILL at random moments
// of a run on a generated database, over the whole run, the commit
// included, and then started again on the same directory. Each time the
// directory must end up exactly as before the run or exactly as a clean
// run leaves it, and the next run must work.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "base/status.h"
#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/pty_session.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 200;

using State = DirectoryState;

// Starts the program with the input file as its standard input and the
// arguments given.
pid_t StartRun(const std::string& input_file, const char* undo_directory = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(input_file.c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (undo_directory) {
      execl(VORTANELLE_BINARY, VORTANELLE_BINARY, "--undo", undo_directory,
            static_cast<char*>(nullptr));
    } else {
      execl(VORTANELLE_BINARY, VORTANELLE_BINARY, static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  return pid;
}

// Starts the program and kills it with SIGKILL after a random delay of at
// most `longest`.
void StartAndKill(const std::string& input_file, const char* undo_directory,
                  std::chrono::microseconds longest, std::mt19937& random) {
  auto delay = std::chrono::microseconds(random() % (longest.count() + 1));
  pid_t pid = StartRun(input_file, undo_directory);
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(delay);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The next start on the directory: the path given, then a quit at the menu.
// A start that finds a journal finishes the run and says so.
void StartAgain(const std::string& dir) {
  const bool journal = fs::exists(dir + "/vortanelle.journal");
  BinaryResult restart = RunBinary(VORTANELLE_BINARY, KeysToMenu(dir) + "Q\n");
  ASSERT_EQ(restart.exit_status, 0) << restart.output;
  if (journal && !fs::exists(dir + "/vortanelle.journal")) {
    EXPECT_NE(restart.output.find("An interrupted "), std::string::npos) << restart.output;
    EXPECT_NE(restart.output.find(" was finished: "), std::string::npos) << restart.output;
  }
}

// The name of the one backup folder in `dir`, or empty.
std::string BackupFolderIn(const std::string& dir) {
  std::vector<std::string> folders = Subdirectories(dir);
  return folders.size() == 1 ? folders[0] : std::string();
}

// Starts a run and kills it with SIGKILL as soon as `ready` holds, looked
// at every few microseconds, or lets it end when it never does. A kill
// timed by the clock alone misses the commit, the last few milliseconds of
// a run, whenever the build is slower or faster than the timed run (as
// under a sanitizer).
void StartAndKillWhen(const std::string& input_file, const std::function<bool()>& ready) {
  pid_t pid = StartRun(input_file);
  ASSERT_GT(pid, 0);
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (ready()) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
}

TEST(CrashTest, KilledRunsLeaveOldOrNewAndTheNextRunWorks) {
  TempDir scratch;
  const std::string original = scratch.path() + "/original";
  const std::string work = scratch.path() + "/work";
  BinaryResult made =
      GenerateDatabase("--individuals 30000 --marriages 12000 --names 30000", original);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  const std::string plain = KeysToMenu(work) + "7\n\n";
  const std::string input_file = scratch.path() + "/keys";
  WriteFileBytes(input_file, plain);

  // A clean run, timed, gives the new state.
  CopyDirectoryFiles(original, work);
  const State old_state = ReadDirectoryState(work);
  auto start = Clock::now();
  ASSERT_EQ(RunBinary(VORTANELLE_BINARY, plain).exit_status, 0);
  const auto run_time = Clock::now() - start;
  const State new_state = ReadDirectoryState(work);
  ASSERT_NE(new_state, old_state);

  std::mt19937 random(20261222);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(run_time) * 6 / 5;
  int kept_old = 0, found_new = 0;
  for (int kill_number = 0; kill_number < kKills; ++kill_number) {
    SCOPED_TRACE("kill " + std::to_string(kill_number));
    CopyDirectoryFiles(original, work);
    ASSERT_NO_FATAL_FAILURE(StartAndKill(input_file, nullptr, longest, random));
    ASSERT_NO_FATAL_FAILURE(StartAgain(work));
    State state = ReadDirectoryState(work);
    if (state == old_state) {
      ++kept_old;
    } else {
      ASSERT_EQ(state, new_state);
      ++found_new;
    }
    // And a run works on what is there.
    ASSERT_EQ(RunBinary(VORTANELLE_BINARY, plain).exit_status, 0);
    EXPECT_EQ(DirectoryFiles(work), new_state.top);
  }
  std::printf("%d kills over %.0f ms: %d left the old database, %d the new one\n", kKills,
              std::chrono::duration<double, std::milli>(longest).count(), kept_old, found_new);
  EXPECT_GT(kept_old, 0);
  EXPECT_GT(found_new, 0);
}

// A run killed while its journal stands, then the user's own work before
// the next start: a person entered in PAF, which uses the old files still
// in place, or the backup folder's files copied back by hand and edited.
// The next start must keep that work at its name, keep the new files the
// run made, and say what it found (exit 105).
TEST(CrashTest, WorkDoneAfterACrashInTheCommitIsKept) {
  TempDir scratch;
  const std::string original = scratch.path() + "/original";
  const std::string work = scratch.path() + "/work";
  BinaryResult made =
      GenerateDatabase("--individuals 30000 --marriages 12000 --names 30000", original);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  const std::string plain = KeysToMenu(work) + "7\n\n";
  const std::string input_file = scratch.path() + "/keys";
  WriteFileBytes(input_file, plain);
  CopyDirectoryFiles(original, work);
  const std::string old_people = ReadFileBytes(work + "/INDIV2.DAT");

  // Kills in the commit: once the journal stands, and on every other try
  // once INDIV2.DAT is in the backup folder too.
  const std::string person(91, 'P');
  int edited_in_place = 0, copied_back = 0;
  for (int kill_number = 0; kill_number < 120 && (edited_in_place < 6 || copied_back < 6);
       ++kill_number) {
    SCOPED_TRACE("kill " + std::to_string(kill_number));
    CopyDirectoryFiles(original, work);
    const bool after_a_move = kill_number % 2 == 1;
    ASSERT_NO_FATAL_FAILURE(StartAndKillWhen(input_file, [&] {
      if (!fs::exists(work + "/vortanelle.journal")) return false;
      if (!after_a_move) return true;
      const std::string folder = BackupFolderIn(work);
      return !folder.empty() && fs::exists(work + "/" + folder + "/INDIV2.DAT");
    }));
    if (!fs::exists(work + "/vortanelle.journal")) continue;
    const std::string folder = BackupFolderIn(work);
    const std::string kept = work + "/" + folder + "/";
    if (fs::exists(work + "/INDIV2.DAT") && ReadFileBytes(work + "/INDIV2.DAT") == old_people) {
      ++edited_in_place;
      WriteFileBytes(work + "/INDIV2.DAT", old_people + person);
    } else if (!folder.empty() && fs::exists(kept + "INDIV2.DAT")) {
      ++copied_back;
      for (const char* name : {"MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"}) {
        if (fs::exists(kept + name)) WriteFileBytes(work + "/" + name, ReadFileBytes(kept + name));
      }
      WriteFileBytes(work + "/INDIV2.DAT", ReadFileBytes(kept + "INDIV2.DAT") + person);
    } else {
      continue;
    }
    const Files before = DirectoryFiles(work);
    BinaryResult restart = RunBinary(VORTANELLE_BINARY, KeysToMenu(work) + "Q\n");
    EXPECT_EQ(restart.exit_status, 105) << restart.output;
    EXPECT_NE(restart.output.find("INDIV2.DAT has changed since the interrupted run of "),
              std::string::npos)
        << restart.output;
    // Every file as it was, the journal and the list set aside.
    Files after = DirectoryFiles(work);
    for (const auto& [name, bytes] : before) {
      if (name.starts_with("vortanelle.")) continue;
      EXPECT_TRUE(after.count(name) == 1 && after.at(name) == bytes) << name << " changed";
    }
    EXPECT_TRUE(fs::exists(work + "/vortanelle.journal.stale"));
    EXPECT_FALSE(fs::exists(work + "/vortanelle.journal"));
  }
  std::printf("work done after a kill in the commit: %d edits in place, %d copies put back\n",
              edited_in_place, copied_back);
  EXPECT_GT(edited_in_place, 0);
  EXPECT_GT(copied_back, 0);
}

// A run killed in its commit, then a start on the terminal that is sent
// SIGTERM once it shows the menu: the finished recovery is told under the
// menu and in the words the stop ends with, never "No file was changed."
TEST(CrashTest, AStopAfterARecoverySaysTheRunWasFinished) {
  TempDir scratch;
  const std::string original = scratch.path() + "/original";
  const std::string work = scratch.path() + "/work";
  BinaryResult made =
      GenerateDatabase("--individuals 30000 --marriages 12000 --names 30000", original);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  const std::string plain = KeysToMenu(work) + "7\n\n";
  const std::string input_file = scratch.path() + "/keys";
  WriteFileBytes(input_file, plain);
  CopyDirectoryFiles(original, work);
  ASSERT_EQ(RunBinary(VORTANELLE_BINARY, plain).exit_status, 0);
  const State new_state = ReadDirectoryState(work);

  bool journal = false;
  for (int kill_number = 0; kill_number < 50 && !journal; ++kill_number) {
    CopyDirectoryFiles(original, work);
    ASSERT_NO_FATAL_FAILURE(
        StartAndKillWhen(input_file, [&] { return fs::exists(work + "/vortanelle.journal"); }));
    journal = fs::exists(work + "/vortanelle.journal");
  }
  ASSERT_TRUE(journal) << "no kill left a journal";

  PtySession session;
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.WaitFor("Press <ENTER> to continue"));
  session.Type(KeysToMenu(work));
  ASSERT_TRUE(session.WaitFor("Enter the number of your choice."));
  EXPECT_NE(session.screen().ToString().find("was finished: your database is the"),
            std::string::npos)
      << session.screen().ToString();
  kill(session.pid(), SIGTERM);
  EXPECT_EQ(session.Wait(), StopCodeOf(SIGTERM));
  ASSERT_TRUE(session.WaitFor("Stopped by SIGTERM (exit status 143)."))
      << session.screen().ToString();
  const std::string screen = session.screen().ToString();
  const size_t stop = screen.find("Stopped by SIGTERM (exit status 143).");
  EXPECT_NE(screen.find("An interrupted run of", stop), std::string::npos) << screen;
  EXPECT_EQ(screen.find("No file was changed."), std::string::npos) << screen;
  EXPECT_EQ(ReadDirectoryState(work), new_state);
}

// The same for an undo: killed at random moments, the next start leaves
// the database as the run left it or as it was before the run.
TEST(CrashTest, KilledUndosLeaveOneStateOrTheOther) {
  TempDir scratch;
  const std::string original = scratch.path() + "/original";
  const std::string work = scratch.path() + "/work";
  BinaryResult made =
      GenerateDatabase("--individuals 30000 --marriages 12000 --names 30000", original);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  const std::string input_file = scratch.path() + "/yes";
  WriteFileBytes(input_file, "y");

  CopyDirectoryFiles(original, work);
  const Files before_run = DirectoryFiles(work);
  ASSERT_EQ(RunBinary(VORTANELLE_BINARY, KeysToMenu(work) + "7\n\n").exit_status, 0);
  const Files after_run = DirectoryFiles(work);
  const std::string backup = Subdirectories(work).at(0);
  const Files kept = DirectoryFiles(work + "/" + backup);
  auto start = Clock::now();
  ASSERT_EQ(RunBinary(VORTANELLE_BINARY, "y", "--undo '" + work + "'").exit_status, 0);
  const auto undo_time = Clock::now() - start;
  ASSERT_EQ(DirectoryFiles(work), before_run);

  std::mt19937 random(122);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(undo_time) * 6 / 5;
  int kept_run = 0, undone = 0;
  for (int kill_number = 0; kill_number < kKills / 2; ++kill_number) {
    SCOPED_TRACE("kill " + std::to_string(kill_number));
    // The directory as the run left it, backup folder included.
    fs::remove_all(work);
    fs::create_directories(work + "/" + backup);
    for (const auto& [name, bytes] : after_run) WriteFileBytes(work + "/" + name, bytes);
    for (const auto& [name, bytes] : kept) WriteFileBytes(work + "/" + backup + "/" + name, bytes);
    ASSERT_NO_FATAL_FAILURE(StartAndKill(input_file, work.c_str(), longest, random));
    ASSERT_NO_FATAL_FAILURE(StartAgain(work));
    Files now = DirectoryFiles(work);
    if (now == after_run) {
      ++kept_run;
    } else {
      ASSERT_EQ(now, before_run);
      ++undone;
    }
    EXPECT_EQ(DirectoryFiles(work + "/" + backup), kept);
  }
  std::printf("%d kills of an undo over %.0f ms: %d left the run's result, %d undid it\n",
              kKills / 2, std::chrono::duration<double, std::milli>(longest).count(), kept_run,
              undone);
  EXPECT_GT(kept_run, 0);
  EXPECT_GT(undone, 0);
}

}  // namespace
}  // namespace vortanelle
