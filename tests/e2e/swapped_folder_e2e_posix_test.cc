// A root run on a directory of another user, who watches it with inotify
// and swaps the new backup folder for a link to a directory only root may
// enter, the moment the folder appears: nothing may be made or moved in
// that directory, not even for a moment, and every old file must stay in
// the data directory or in the folder the run made. Needs root, to run as
// the user nobody.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/as_user_posix.h"
#include "support/binary_run.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

const TestUser kOtherUser = {65534, 65534, {65534}};
constexpr int kTries = 25;
constexpr int kWatchMillis = 20000;

void ChownTree(const std::string& dir, const TestUser& user) {
  ASSERT_EQ(::chown(dir.c_str(), user.uid, user.gid), 0);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ASSERT_EQ(::chown(entry.path().c_str(), user.uid, user.gid), 0);
  }
}

// Watches `dir` as the other user; at the first backup folder made there
// it renames the folder to `away` and puts a link to `target` at its name.
// The child exits 0 once it swapped, 1 when nothing came to swap.
class Swapper {
 public:
  Swapper(const std::string& dir, const std::string& away, const std::string& target) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      if (!BecomeUser(kOtherUser)) ::_exit(2);
      int watch = ::inotify_init1(IN_CLOEXEC);
      if (watch < 0 || ::inotify_add_watch(watch, dir.c_str(), IN_CREATE) < 0) ::_exit(2);
      if (::write(ready[1], "r", 1) != 1) ::_exit(2);
      ::_exit(SwapFirstFolder(watch, dir, away, target));
    }
    ::close(ready[1]);
    char byte = 0;
    ready_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~Swapper() { static_cast<void>(Wait()); }

  bool ready() const { return ready_; }
  // True when the child swapped the folder; it ends by itself once it
  // saw a folder made, or after its watch.
  bool Wait() {
    if (pid_ <= 0) return false;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  static int SwapFirstFolder(int watch, const std::string& dir, const std::string& away,
                             const std::string& target) {
    alignas(struct inotify_event) char buffer[4096];
    struct pollfd wait_for = {watch, POLLIN, 0};
    while (::poll(&wait_for, 1, kWatchMillis) == 1) {
      ssize_t got = ::read(watch, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
        at += sizeof(struct inotify_event) + event->len;
        const std::string name = event->len ? event->name : "";
        if (!(event->mask & IN_ISDIR) || name.rfind("vortanelle-backup-", 0) != 0) continue;
        const std::string folder = dir + "/" + name;
        if (::rename(folder.c_str(), away.c_str()) != 0) return 1;
        return ::symlink(target.c_str(), folder.c_str()) == 0 ? 0 : 1;
      }
    }
    return 1;
  }

  pid_t pid_ = -1;
  bool ready_ = false;
};

TEST(SwappedFolderE2eTest, ARootRunPutsNothingWhereAnotherUserLinksItsBackupFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  TempDir scratch;
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  int swaps = 0, finished = 0, reached = 0;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    const std::string base = scratch.path() + "/" + std::to_string(attempt);
    const std::string db = base + "/db", home = base + "/home", root_only = base + "/root-only";
    ASSERT_TRUE(std::filesystem::create_directories(db));
    ASSERT_EQ(::mkdir(root_only.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    WriteSmallDatabase(db);
    ChownTree(db, kOtherUser);
    ASSERT_EQ(::chown(home.c_str(), kOtherUser.uid, kOtherUser.gid), 0);
    const auto before = DirectoryFiles(db);

    // Anything made or moved there, even for a moment, shows here.
    int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, root_only.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    Swapper swapper(db, home + "/away", root_only);
    ASSERT_TRUE(swapper.ready());
    SeparateStreams run = RunBinaryApart(VORTANELLE_BINARY, "", "--usa add " + db);
    // Swapped while the run still worked: its folder is a link already.
    bool linked_during_run = false;
    for (const auto& entry : std::filesystem::directory_iterator(db)) {
      linked_during_run = linked_during_run || entry.is_symlink();
    }
    const bool swapped = swapper.Wait();
    swaps += linked_during_run;

    alignas(struct inotify_event) char events[4096];
    const bool touched = ::read(watch, events, sizeof events) > 0;
    ::close(watch);
    reached += touched;
    EXPECT_FALSE(touched) << run.out << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(root_only)) << run.out << run.err;
    // The old files are in the data directory, or in the folder the run
    // made, wherever the other user moved it.
    const auto after = DirectoryFiles(db);
    const std::vector<std::string> folders = Subdirectories(db);
    const std::string folder = swapped            ? home + "/away"
                               : folders.empty() ? std::string()
                                                 : db + "/" + folders.front();
    const auto kept = folder.empty() ? decltype(after)() : DirectoryFiles(folder);
    for (const auto& [name, bytes] : before) {
      const bool in_place = after.count(name) && after.at(name) == bytes;
      const bool in_folder = kept.count(name) && kept.at(name) == bytes;
      EXPECT_TRUE(in_place || in_folder) << name << "\n" << run.out << run.err;
    }
    finished += run.exit_status == 0;
  }
  EXPECT_GT(swaps, 0) << "the other user never swapped the folder during a run";
  std::printf("%d tries; the folder was swapped during %d runs, %d runs ended with 0; "
              "something reached the root-only directory in %d\n",
              kTries, swaps, finished, reached);
}

}  // namespace
}  // namespace vortanelle
