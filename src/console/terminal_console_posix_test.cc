// The terminal console is tested on a real pseudo-terminal: a child
// process gets the terminal as its standard input and output (and as its
// controlling terminal, so that Ctrl-C raises SIGINT), runs a script of
// key and line reads, and reports what it read through a pipe. The test
// plays the keyboard on the other side, sees exactly what reached the
// screen, looks at the terminal's modes while the child waits, and
// compares the modes after the child ended with those from before.
//
// Input that is no terminal is tested in this process, through pipes.

#include "console/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/stop_signals.h"
#include "support/console_script.h"

namespace vortanelle {
namespace {

constexpr char kReset[] = "\x1b[0m\x1b[?25h";
constexpr auto kRunLimit = std::chrono::seconds(10);

void WriteString(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// Reads what is there without waiting.
std::string ReadAvailable(int fd) {
  std::string all;
  char block[4096];
  struct pollfd p = {fd, POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n <= 0) break;
    all.append(block, static_cast<size_t>(n));
  }
  return all;
}

// Adds to the screen what the terminal shows within a short while.
void AwaitScreen(int master, std::string* screen) {
  struct pollfd p = {master, POLLIN, 0};
  if (::poll(&p, 1, 10) > 0) *screen += ReadAvailable(master);
}

void ExpectSameModes(const struct termios& got, const struct termios& want) {
  EXPECT_EQ(got.c_iflag, want.c_iflag);
  EXPECT_EQ(got.c_oflag, want.c_oflag);
  EXPECT_EQ(got.c_cflag, want.c_cflag);
  EXPECT_EQ(got.c_lflag, want.c_lflag);
  EXPECT_EQ(std::memcmp(got.c_cc, want.c_cc, sizeof got.c_cc), 0);
}

enum class Mode { kAny, kKeys, kLines };

// One thing the keyboard side does once `wait_for` has (again) reached
// the screen.
struct Step {
  std::string wait_for;
  std::string type;        // bytes typed
  int signal = 0;          // or a signal sent to the child
  Mode mode = Mode::kAny;  // the terminal's mode the child waits in
};

struct Outcome {
  std::string screen;   // everything the child wrote or the terminal echoed
  std::string results;  // the child's report
  int wait_status = -1;
  struct termios before = {};
  struct termios after = {};
};

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      return;
    }
    slave_name_ = ::ptsname(master_);
    // Held open here too, so that the terminal and its modes outlive the
    // child.
    slave_ = ::open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& slave_name() const { return slave_name_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
};

// Makes the child a session of its own with the terminal as its
// controlling terminal, standard input and output.
void TakeTerminal(const PseudoTerminal& terminal) {
  ::setsid();
  int fd = ::open(terminal.slave_name().c_str(), O_RDWR);
  if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) ::_exit(90);
  ::dup2(fd, STDIN_FILENO);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setenv("TERM", "xterm", 1);
}

// The child runs the script. With `hang_after_error` it stays in its
// clean-up after a failed read (writing "<H>") until a signal ends it.
[[noreturn]] void RunChild(const PseudoTerminal& terminal, std::string_view script,
                           bool hang_after_error, int results_fd) {
  TakeTerminal(terminal);
  InstallStopSignals();
  std::unique_ptr<Console> console = MakeTerminalConsole();
  bool failed = false;
  RunScript(*console, script, [&](const std::string& line) {
    failed = line[0] == 'E';
    WriteString(results_fd, line);
  });
  if (failed && hang_after_error) {
    static_cast<void>(console->Write("<H>"));
    static_cast<void>(console->Flush());
    for (;;) ::pause();
  }
  console.reset();
  ::_exit(0);
}

// Starts the child with `typed_before` already typed, plays the steps and
// waits for the child to end; a child that outlives the limit is killed.
Outcome RunOnTerminal(std::string_view script, const std::vector<Step>& steps,
                      std::string_view typed_before = "", bool hang_after_error = false) {
  Outcome outcome;
  PseudoTerminal terminal;
  int results[2];
  if (!terminal.ok() || ::pipe(results) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return outcome;
  }
  ::tcgetattr(terminal.slave(), &outcome.before);
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  WriteString(terminal.master(), typed_before);
  // The terminal takes typed bytes in a while; its echo (a byte or more
  // for each) shows that it took them in the modes from before the child.
  while (outcome.screen.size() < typed_before.size() &&
         std::chrono::steady_clock::now() < deadline) {
    AwaitScreen(terminal.master(), &outcome.screen);
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::close(results[0]);
    RunChild(terminal, script, hang_after_error, results[1]);
  }
  ::close(results[1]);
  if (child < 0) {
    ADD_FAILURE() << "no child process";
    ::close(results[0]);
    return outcome;
  }
  size_t seen = 0;  // the screen up to here has been waited for
  size_t next_step = 0;
  for (;;) {
    AwaitScreen(terminal.master(), &outcome.screen);
    while (next_step < steps.size()) {
      const Step& step = steps[next_step];
      size_t found = outcome.screen.find(step.wait_for, seen);
      if (found == std::string::npos) break;
      seen = found + step.wait_for.size();
      struct termios now;
      ::tcgetattr(terminal.slave(), &now);
      if (step.mode == Mode::kKeys) {
        EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), ISIG) << step.wait_for;
        EXPECT_EQ(now.c_iflag & IXON, 0u) << step.wait_for;
        EXPECT_EQ(now.c_cc[VMIN], 1) << step.wait_for;
      } else if (step.mode == Mode::kLines) {
        EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), ICANON | ECHO | ISIG) << step.wait_for;
      }
      WriteString(terminal.master(), step.type);
      if (step.signal != 0) ::kill(child, step.signal);
      ++next_step;
    }
    if (::waitpid(child, &outcome.wait_status, WNOHANG) == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &outcome.wait_status, 0);
      ADD_FAILURE() << "the child did not end; screen: " << outcome.screen;
      break;
    }
  }
  outcome.screen += ReadAvailable(terminal.master());
  outcome.results = ReadAvailable(results[0]);
  ::close(results[0]);
  ::tcgetattr(terminal.slave(), &outcome.after);
  EXPECT_EQ(next_step, steps.size()) << "steps not reached";
  return outcome;
}

bool EndedNormally(int wait_status) {
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

struct TypeAheadCase {
  std::string_view name;
  std::string_view typed_before;
  std::vector<Step> steps;
  std::string screen;
};

// Whenever the keys come, before the console exists, all at once at the
// first prompt, or each at its own prompt, the same keys and line are read.
// Keys are never echoed; the line is echoed once, by the console's line
// editor (the terminal's own echo is off), also when it was typed before.
TEST(TerminalConsoleTest, KeepsKeysTypedAheadAndEchoesOnlyLines) {
  const TypeAheadCase cases[] = {
      {"typed before the console was made",
       "qhello\nx",
       {},
       // The terminal echoed all as it was typed, in the shell's modes.
       std::string("qhello\r\nx") + "<K><L>hello\r\r\n<K>" + kReset},
      {"typed at the first prompt",
       "",
       {{"<K>", "qhello\nx", 0, Mode::kKeys}},
       std::string("<K><L>hello\r\r\n<K>") + kReset},
      {"typed at each prompt",
       "",
       {{"<K>", "q", 0, Mode::kKeys},
        {"<L>", "hello\n", 0, Mode::kKeys},
        {"<K>", "x", 0, Mode::kKeys}},
       std::string("<K><L>hello\r\r\n<K>") + kReset},
  };
  for (const TypeAheadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = RunOnTerminal("KLK", c.steps, c.typed_before);
    EXPECT_EQ(outcome.results, "K 113\nL hello\nK 120\n");
    EXPECT_EQ(outcome.screen, c.screen);
    EXPECT_TRUE(EndedNormally(outcome.wait_status));
    ExpectSameModes(outcome.after, outcome.before);
  }
}

TEST(TerminalConsoleTest, FunctionKeysGiveOneCodeAndEscapeAloneGives27) {
  Outcome outcome =
      RunOnTerminal("KKKK", {{"<K>", "\x1b[15~7"}, {"<K><K>", "\x1b"}, {"<K>", "\x1bOP"}});
  EXPECT_EQ(outcome.results, "K 0\nK 55\nK 27\nK 0\n");
  ExpectSameModes(outcome.after, outcome.before);
}

TEST(TerminalConsoleTest, LineKeepsItsFirst255Characters) {
  const std::string longer(300, 'a');
  Outcome outcome = RunOnTerminal("LK", {{"<L>", longer + "\n", 0, Mode::kKeys}, {"<K>", "z"}});
  EXPECT_EQ(outcome.results, "L " + std::string(255, 'a') + "\nK 122\n");
}

TEST(TerminalConsoleTest, EndOfInputAtALineStartEndsTheRead) {
  Outcome outcome = RunOnTerminal("L", {{"<L>", "\x04"}});  // Ctrl-D
  EXPECT_EQ(outcome.results, "E 103 \n");
  ExpectSameModes(outcome.after, outcome.before);
}

void SetSize(int master, int columns, int rows) {
  struct winsize size = {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(master, TIOCSWINSZ, &size);
}

// Adds what the terminal shows to the screen until it holds `text` after
// `from`, or the run's limit passes; gives where `text` ends.
size_t AwaitText(int master, std::string* screen, std::string_view text, size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (screen->find(text, from) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    AwaitScreen(master, screen);
  }
  size_t found = screen->find(text, from);
  return found == std::string::npos ? std::string::npos : found + text.size();
}

// A change of size while nothing is read, as during a pass: the next
// flush shows the request, without a wait and without the count, and the
// next one after the terminal is large again shows the screen as the
// writes left it. No key is typed.
TEST(TerminalConsoleTest, ResizeWithoutAReadIsAnsweredAtTheNextFlush) {
  PseudoTerminal terminal;
  int go[2];  // a byte lets the child write its next count and flush
  ASSERT_TRUE(terminal.ok());
  ASSERT_EQ(::pipe(go), 0);
  SetSize(terminal.master(), 80, 25);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(go[1]);
    TakeTerminal(terminal);
    std::unique_ptr<Console> console = MakeTerminalConsole();
    static_cast<void>(console->Clear());
    static_cast<void>(WriteAt(*console, 20, 5, "RIN #"));
    for (const char* count : {"100<F>", "200<F>", "300<F>"}) {
      char byte = 0;
      while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
      }
      static_cast<void>(WriteAt(*console, 30, 5, count));
      static_cast<void>(console->Flush());
    }
    console.reset();
    ::_exit(0);
  }
  ::close(go[0]);
  ASSERT_GT(child, 0);
  // A child left waiting by a failed check is ended here.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reaper{child};
  std::string screen;
  WriteString(go[1], "g");
  size_t at = AwaitText(terminal.master(), &screen, "100<F>", 0);
  ASSERT_NE(at, std::string::npos) << screen;
  // The signal of the change is there before the child reads its byte.
  SetSize(terminal.master(), 60, 20);
  WriteString(go[1], "g");
  at = AwaitText(terminal.master(), &screen, "Make it larger and press Enter, or press Q to quit.",
                 at);
  ASSERT_NE(at, std::string::npos) << screen;
  EXPECT_NE(screen.find("(this one is 60x20)."), std::string::npos) << screen;
  SetSize(terminal.master(), 80, 25);
  WriteString(go[1], "g");
  at = AwaitText(terminal.master(), &screen, "\x1b[5;1H                   RIN #     300<F>", at);
  EXPECT_NE(at, std::string::npos) << screen;
  EXPECT_EQ(screen.find("200<F>"), std::string::npos) << "drawn over the request: " << screen;
  int wait_status = -1;
  ::waitpid(child, &wait_status, 0);
  reaper.pid = -1;
  ::close(go[1]);
  EXPECT_TRUE(EndedNormally(wait_status));
}

struct StopCase {
  std::string_view name;
  std::string_view script;
  Step step;
  std::string results;
};

// A stop signal N ends the wait for input with the code 128 + N; the child then
// ends on its normal path, which restores the terminal.
TEST(TerminalConsoleTest, StopSignalEndsTheWaitAndTheTerminalIsRestored) {
  const StopCase cases[] = {
      {"SIGTERM at a key", "K", {"<K>", "", SIGTERM}, "E 143 \n"},
      {"Ctrl-C at a key", "K", {"<K>", "\x03"}, "E 130 \n"},
      {"SIGHUP at a line", "L", {"<L>", "", SIGHUP}, "E 129 \n"},
      {"Ctrl-C in a line", "L", {"<L>", "ab\x03"}, "E 130 \n"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = RunOnTerminal(c.script, {c.step});
    EXPECT_EQ(outcome.results, c.results);
    EXPECT_TRUE(EndedNormally(outcome.wait_status));
    EXPECT_TRUE(outcome.screen.ends_with(kReset)) << outcome.screen;
    ExpectSameModes(outcome.after, outcome.before);
  }
}

// A second stop signal while the first is being dealt with ends the
// process by that signal, and the terminal is restored all the same.
TEST(TerminalConsoleTest, SecondStopSignalRestoresTheTerminalAndEnds) {
  Outcome outcome =
      RunOnTerminal("K", {{"<K>", "", SIGTERM, Mode::kKeys}, {"<H>", "", SIGTERM}}, "",
                    /*hang_after_error=*/true);
  EXPECT_EQ(outcome.results, "E 143 \n");
  EXPECT_TRUE(WIFSIGNALED(outcome.wait_status) && WTERMSIG(outcome.wait_status) == SIGTERM);
  EXPECT_TRUE(outcome.screen.ends_with(std::string("<H>") + kReset)) << outcome.screen;
  ExpectSameModes(outcome.after, outcome.before);
}

// Input from a pipe and output into a pipe, in this process.
class PipedConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(input_), 0);
    ASSERT_EQ(::pipe(output_), 0);
  }
  void TearDown() override {
    for (int fd : {input_[0], input_[1], output_[0], output_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  std::unique_ptr<Console> MakeConsole(std::string_view input) {
    WriteString(input_[1], input);
    ::close(input_[1]);
    input_[1] = -1;
    return MakeTerminalConsole(input_[0], output_[1]);
  }
  std::string Output() { return ReadAvailable(output_[0]); }

  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
};

TEST_F(PipedConsoleTest, ReadsKeysAndLinesAsBytes) {
  for (const PipeCase& c : PipedInputCases()) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::unique_ptr<Console> console = MakeConsole(c.input);
    std::string results = RunScript(*console, c.script);
    console.reset();
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(Output(), c.output + kReset);
  }
}

TEST_F(PipedConsoleTest, BuffersScreenOutputUntilFlushed) {
  std::unique_ptr<Console> console = MakeConsole("");
  ASSERT_TRUE(DrawSampleScreen(*console).ok());
  EXPECT_EQ(Output(), "");
  ASSERT_TRUE(console->Flush().ok());
  EXPECT_EQ(Output(), kSampleScreenBytes);
  console.reset();
  EXPECT_EQ(Output(), kReset);
}

TEST_F(PipedConsoleTest, WriteFailureNamesTheTerminalAndItsError) {
  int read_only = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(read_only, 0);
  WriteString(input_[1], "q");
  std::unique_ptr<Console> console = MakeTerminalConsole(input_[0], read_only);
  ASSERT_TRUE(console->Write("lost").ok());
  Status flushed = console->Flush();
  EXPECT_EQ(flushed.code(), EBADF);
  EXPECT_EQ(flushed.file(), "terminal");
  // A read shows its prompt first, and fails when it cannot.
  ASSERT_TRUE(console->Write("prompt").ok());
  int key = 0;
  EXPECT_EQ(console->ReadKey(&key).code(), EBADF);
  console.reset();
  ::close(read_only);
}

}  // namespace
}  // namespace vortanelle
