#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/status.h"

namespace vortanelle {

PtySession::PtySession(const PtyOptions& options) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  // Returning here leaves pid_ at -1, which started() reports as false.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  std::string slave_name = ptsname(master_);
  // Set before the fork, so that the program finds the right size when it starts.
  Resize(options.columns, options.rows);
  std::vector<const char*> argv = {VORTANELLE_BINARY};
  for (const std::string& arg : options.args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // A new session has no controlling terminal, so the slave opened next can become it and
    // deliver signals such as SIGWINCH.
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (options.term.empty()) {
      unsetenv("TERM");
    } else {
      setenv("TERM", options.term.c_str(), 1);
    }
    execv(VORTANELLE_BINARY, const_cast<char* const*>(argv.data()));
    // Reached only if execv fails; _exit skips the exit handlers and buffers copied from the test
    // process.
    _exit(127);
  }
}

PtySession::~PtySession() {
  // A pid of -1 must not reach kill, which would signal many processes, and a reaped pid may
  // belong to another process by now.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

// Looks at the screen as it stands before reading, so text already shown succeeds at once, while
// text since overwritten is not found.
bool PtySession::WaitFor(const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (screen_.screen().ToString().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ReadSome(100);
  }
  return true;
}

void PtySession::Type(const std::string& keys) {
  for (char key : keys) {
    if (write(master_, &key, 1) != 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PtySession::Resize(int columns, int rows) {
  struct winsize size = {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
  screen_.SetRows(rows);
}

// Once the program has closed the terminal, poll returns at once, so the
// wait is bounded by the clock and not by a number of polls.
int PtySession::Wait() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Reading goes on during the wait, because a program blocked on a full terminal buffer could
    // not exit.
    ReadSome(50);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      // Takes up output left from just before the exit, without waiting for more.
      ReadSome(0);
      return WIFEXITED(status) ? WEXITSTATUS(status) : StopCodeOf(WTERMSIG(status));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

// Asks through the master, which shares its settings with the slave, so a test can see whether the
// program has put the terminal back.
bool PtySession::TerminalIsCanonicalWithEcho() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) return false;
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

void PtySession::ReadSome(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buffer[4096];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    output_.append(buffer, static_cast<size_t>(n));
    // A chunk can end in the middle of an escape sequence, so the screen is fed the chunks in
    // order, just as they came.
    screen_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

}  // namespace vortanelle
