// Two runs of the built program on one data directory of the real file
// system, released together many times. Both are held at a gate until
// each has the data directory waiting on its standard input, then let go
// at the same moment. The one that gets the directory waits at the menu
// until the other has ended, so that the two overlap for certain; then it
// rebuilds, or every few tries quits. The other must be told that the
// directory is in use and change nothing; the directory must end as it
// was or exactly as one clean run leaves it. While the one rebuilds, a
// third start is made at a random moment of the rebuild and its commit
// (the one waits at its closing prompt until the third has ended): a run,
// an undo or a check in turn, which must be turned away too, unless the
// one had shown its closing report already and let the directory go; a
// third start that comes then changes nothing (the run quits at the
// menu, the undo is answered n).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTries = 30;
constexpr int kQuitEvery = 5;  // the winner quits at the menu in these tries
constexpr auto kPatience = std::chrono::seconds(60);
constexpr char kMenuPrompt[] = "Enter the number of your choice.";

// One started program: its standard input and output are pipes.
struct Instance {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  std::string output;
  int exit_status = -1;  // once ended
  bool ended = false;

  bool AtMenu() const { return output.find(kMenuPrompt) != std::string::npos; }
};

// Starts the program held at the gate: it runs once the gate's write end
// is closed everywhere. `option` and `directory` are its arguments when
// given.
Instance StartAtGate(int gate_read, int gate_write, const char* option = nullptr,
                     const char* directory = nullptr) {
  int in[2], out[2];
  Instance instance;
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return instance;
  instance.pid = ::fork();
  if (instance.pid == 0) {
    ::close(gate_write);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    char byte;
    while (::read(gate_read, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(gate_read);
    ::execl(VORTANELLE_BINARY, VORTANELLE_BINARY, option, directory, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  instance.in = in[1];
  instance.out = out[0];
  return instance;
}

void Send(Instance& instance, const std::string& keys) {
  ASSERT_EQ(::write(instance.in, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Reads what the instances write until `done` holds or time runs out; an
// instance whose output ends is waited for.
template <typename Done>
bool Watch(Instance* instances, int count, Done done) {
  const auto deadline = Clock::now() + kPatience;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    pollfd fds[2];
    int watched = 0;
    for (int i = 0; i < count; ++i) {
      if (!instances[i].ended) fds[watched++] = {instances[i].out, POLLIN, 0};
    }
    if (watched == 0) return done();
    ::poll(fds, watched, 100);
    for (int i = 0; i < count; ++i) {
      Instance& instance = instances[i];
      if (instance.ended) continue;
      pollfd probe = {instance.out, POLLIN, 0};
      if (::poll(&probe, 1, 0) <= 0) continue;
      char buffer[4096];
      ssize_t got = ::read(instance.out, buffer, sizeof buffer);
      if (got > 0) {
        instance.output.append(buffer, got);
        continue;
      }
      int status = 0;
      ::waitpid(instance.pid, &status, 0);
      instance.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      instance.ended = true;
      ::close(instance.out);
      ::close(instance.in);
    }
  }
  return true;
}

void KillAll(Instance* instances, int count) {
  for (int i = 0; i < count; ++i) {
    if (instances[i].ended || instances[i].pid <= 0) continue;
    ::kill(instances[i].pid, SIGKILL);
    ::waitpid(instances[i].pid, nullptr, 0);
    ::close(instances[i].out);
    ::close(instances[i].in);
  }
}

// A start made while another run holds the directory, and what it says
// besides "VORTANELLE is already working on <directory>." where it says
// that.
struct LateStart {
  const char* name;
  const char* option;  // or none, for a run
  const char* keys;    // after the data directory, for a run
  bool says_who;
  const char* outcome;
  int status_after;  // the exit status when it came after the one's report
};
const LateStart kLateStarts[] = {
    {"a run", nullptr, "Q\n\n", true, "No file was changed.", 0},
    {"an undo", "--undo", "n", true, "No file was changed.", 1},
    {"a check", "--check", "", false, "Nothing was checked or changed.", 0},
};
constexpr char kClosingPrompt[] = "Press <ENTER> to exit to DOS";

// Started at once, with all its keys.
Instance StartLate(const LateStart& start, const std::string& directory,
                   const std::string& to_the_menu) {
  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) return {};
  Instance instance = start.option ? StartAtGate(gate[0], gate[1], start.option, directory.c_str())
                                   : StartAtGate(gate[0], gate[1]);
  const std::string keys = start.option ? start.keys : to_the_menu + start.keys;
  ::close(gate[0]);
  ::close(gate[1]);
  if (instance.pid > 0 && !keys.empty()) Send(instance, keys);
  return instance;
}

void ExpectTurnedAway(const Instance& run, const std::string& directory,
                      const LateStart& start = kLateStarts[0]) {
  EXPECT_EQ(run.exit_status, 106) << run.output;
  if (start.says_who) {
    EXPECT_NE(run.output.find("VORTANELLE is already working on " + directory), std::string::npos)
        << run.output;
  }
  EXPECT_NE(run.output.find(start.outcome), std::string::npos) << run.output;
}

class ConcurrentRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A write to a pipe whose reader has ended must fail, not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    BinaryResult made =
        GenerateDatabase("--individuals 20000 --marriages 8000 --names 20000", original_);
    ASSERT_EQ(made.exit_status, 0) << made.output;
  }

  TempDir scratch_;
  const std::string original_ = scratch_.path() + "/original";
};

TEST_F(ConcurrentRunsTest, OneRunHasTheDirectoryAndTheOtherIsToldSo) {
  const std::string& original = original_;
  const std::string work = scratch_.path() + "/work";
  const std::string to_the_menu = KeysToMenu(work);

  CopyDirectoryFiles(original, work);
  const DirectoryState old_state = ReadDirectoryState(work);
  const auto start = Clock::now();
  BinaryResult clean = RunBinary(VORTANELLE_BINARY, to_the_menu + "7\n\n");
  const auto run_time = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ASSERT_EQ(clean.exit_status, 0) << clean.output;
  const DirectoryState new_state = ReadDirectoryState(work);
  ASSERT_NE(new_state, old_state);
  ASSERT_EQ(new_state.backups.size(), 1u);

  std::mt19937 random(20261222);
  int rebuilt = 0, quit = 0, first_won = 0, after_report = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    CopyDirectoryFiles(original, work);
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    Instance runs[2] = {StartAtGate(gate[0], gate[1]), StartAtGate(gate[0], gate[1])};
    ::close(gate[0]);
    for (Instance& run : runs) {
      ASSERT_GT(run.pid, 0);
      ASSERT_NO_FATAL_FAILURE(Send(run, to_the_menu));
    }
    ::close(gate[1]);  // both go

    // One reaches the menu and holds it there; the other ends.
    bool settled = Watch(runs, 2, [&] {
      return (runs[0].ended || runs[0].AtMenu()) && (runs[1].ended || runs[1].AtMenu());
    });
    if (!settled || runs[0].AtMenu() == runs[1].AtMenu()) KillAll(runs, 2);
    ASSERT_TRUE(settled) << runs[0].output << "\n----\n" << runs[1].output;
    ASSERT_NE(runs[0].AtMenu(), runs[1].AtMenu()) << "both or neither at the menu:\n"
                                                  << runs[0].output << "\n----\n"
                                                  << runs[1].output;
    Instance& winner = runs[0].AtMenu() ? runs[0] : runs[1];
    Instance& loser = runs[0].AtMenu() ? runs[1] : runs[0];
    first_won += runs[0].AtMenu() ? 1 : 0;
    ExpectTurnedAway(loser, work);

    const bool quits = attempt % kQuitEvery == kQuitEvery - 1;
    if (quits) {
      ASSERT_NO_FATAL_FAILURE(Send(winner, "Q\n"));
    } else {
      ASSERT_NO_FATAL_FAILURE(Send(winner, "7"));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (run_time.count() + 1)));
      const LateStart& start = kLateStarts[rebuilt % std::size(kLateStarts)];
      SCOPED_TRACE(std::string("late: ") + start.name);
      runs[1 - (&winner - runs)] = StartLate(start, work, to_the_menu);
      Instance& late = runs[1 - (&winner - runs)];
      bool late_ended = Watch(runs, 2, [&] { return late.ended; });
      if (!late_ended) KillAll(runs, 2);
      ASSERT_TRUE(late_ended) << late.output;
      if (late.exit_status == 106) {
        ExpectTurnedAway(late, work, start);
      } else {
        // It had the directory: the one must have shown its report, which
        // comes before it lets the directory go.
        EXPECT_EQ(late.exit_status, start.status_after) << late.output;
        bool shown = Watch(runs, 2, [&] {
          return winner.ended || winner.output.find(kClosingPrompt) != std::string::npos;
        });
        EXPECT_TRUE(shown && !winner.ended) << "the directory was let go before the report:\n"
                                            << winner.output;
        ++after_report;
      }
      ASSERT_NO_FATAL_FAILURE(Send(winner, "\n"));
    }
    bool ended = Watch(runs, 2, [&] { return winner.ended; });
    if (!ended) KillAll(runs, 2);
    ASSERT_TRUE(ended) << winner.output;
    EXPECT_EQ(winner.exit_status, 0) << winner.output;
    EXPECT_EQ(ReadDirectoryState(work), quits ? old_state : new_state);
    (quits ? quit : rebuilt) += 1;
  }
  std::printf(
      "%d tries: %d rebuilt (each with a late run, undo or check, turned away or, %d times, "
      "let in after the report), %d quit at the menu; the first started won %d times\n",
      kTries, rebuilt, after_report, quit, first_won);
}

// At the closing prompt of a run the commit is done and shown: a check and
// the list of backups from another terminal are not turned away.
TEST_F(ConcurrentRunsTest, ClosingPromptLetsOtherStartsLookAtTheDirectory) {
  const std::string work = scratch_.path() + "/small";
  std::filesystem::create_directory(work);
  WriteSmallDatabase(work);
  int gate[2];
  ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
  Instance runs[1] = {StartAtGate(gate[0], gate[1])};
  ::close(gate[0]);
  ::close(gate[1]);
  ASSERT_GT(runs[0].pid, 0);
  ASSERT_NO_FATAL_FAILURE(Send(runs[0], KeysToMenu(work) + "7"));
  bool at_prompt = Watch(runs, 1, [&] {
    return runs[0].ended || runs[0].output.find(kClosingPrompt) != std::string::npos;
  });
  if (!at_prompt || runs[0].ended) KillAll(runs, 1);
  ASSERT_TRUE(at_prompt && !runs[0].ended) << runs[0].output;
  const std::string quoted = " '" + work + "'";
  SeparateStreams check = RunBinaryApart(VORTANELLE_BINARY, "", "--check" + quoted);
  EXPECT_EQ(check.exit_status, 0) << check.err;
  SeparateStreams list = RunBinaryApart(VORTANELLE_BINARY, "", "--undo --list" + quoted);
  EXPECT_EQ(list.exit_status, 0) << list.err;
  EXPECT_NE(list.out.find("vortanelle-backup-"), std::string::npos) << list.out;
  ASSERT_NO_FATAL_FAILURE(Send(runs[0], "\n"));
  bool ended = Watch(runs, 1, [&] { return runs[0].ended; });
  if (!ended) KillAll(runs, 1);
  ASSERT_TRUE(ended);
  EXPECT_EQ(runs[0].exit_status, 0) << runs[0].output;
}

}  // namespace
}  // namespace vortanelle
