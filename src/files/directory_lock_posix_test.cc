// The lock of a data directory on the real file system: between
// processes, after a crash, in a directory its user cannot read, and the
// lock file kept where a file system locks no directory.
#include "files/directory_lock_posix.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "support/as_user_posix.h"
#include "support/lock_holder_posix.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

const struct {
  const char* name;
  LockFunction lock;
} kWays[] = {{"the directory", LockDirectoryOf}, {"the lock file", LockFileIn}};

class DirectoryLockTest : public ::testing::Test {
 protected:
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    EXPECT_TRUE(PlatformFileSystem().List(dir_.path(), &names).ok());
    return names;
  }
  std::string LockFile() const { return dir_.path() + "/" + kLockFileName; }

  TempDir dir_;
};

TEST_F(DirectoryLockTest, AnotherProcessIsKeptOutUntilItsHolderEnds) {
  const LockMode kModes[] = {LockMode::kShared, LockMode::kExclusive};
  for (const auto& way : kWays) {
    for (LockMode held : kModes) {
      for (LockMode wanted : kModes) {
        const bool conflict = held == LockMode::kExclusive || wanted == LockMode::kExclusive;
        SCOPED_TRACE(std::string(way.name) + (conflict ? ", a conflict" : ", both shared"));
        Holder holder(way.lock, dir_.path(), held);
        ASSERT_TRUE(holder.holds());
        std::unique_ptr<DirectoryLock> lock;
        Status status = way.lock(dir_.path(), wanted, &lock);
        EXPECT_EQ(status.code(), conflict ? kDirectoryBusy : 0) << status.Describe();
        if (conflict) {
          EXPECT_EQ(status.file(), dir_.path());
        }
        lock.reset();
        holder.Kill();
        EXPECT_TRUE(way.lock(dir_.path(), LockMode::kExclusive, &lock).ok());
      }
    }
  }
}

TEST_F(DirectoryLockTest, TheDirectoryItselfLeavesNothingBehind) {
  std::unique_ptr<DirectoryLock> lock;
  ASSERT_TRUE(PlatformFileSystem().LockDirectory(dir_.path(), LockMode::kExclusive, &lock).ok());
  EXPECT_EQ(Names(), std::vector<std::string>{});
  lock.reset();
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

// The last holder removes the lock file; one left by a crash is taken
// over and removed in turn.
TEST_F(DirectoryLockTest, TheLockFileGoesWithItsLastHolder) {
  std::unique_ptr<DirectoryLock> first, second;
  ASSERT_TRUE(LockFileIn(dir_.path(), LockMode::kShared, &first).ok());
  ASSERT_TRUE(LockFileIn(dir_.path(), LockMode::kShared, &second).ok());
  EXPECT_EQ(Names(), std::vector<std::string>{kLockFileName});
  first.reset();
  EXPECT_EQ(Names(), std::vector<std::string>{kLockFileName});
  second.reset();
  EXPECT_EQ(Names(), std::vector<std::string>{});

  {
    Holder crashed(LockFileIn, dir_.path(), LockMode::kExclusive);
    ASSERT_TRUE(crashed.holds());
  }
  EXPECT_EQ(Names(), std::vector<std::string>{kLockFileName});
  ASSERT_TRUE(LockFileIn(dir_.path(), LockMode::kExclusive, &first).ok());
  first.reset();
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(DirectoryLockTest, ALockFileThatIsNoFileIsRefused) {
  const std::string target = dir_.path() + "/elsewhere";
  const struct {
    const char* name;
    int (*make)(const std::string& path, const std::string& target);
    int code;
  } cases[] = {
      {"link",
       [](const std::string& p, const std::string& t) { return ::symlink(t.c_str(), p.c_str()); },
       ELOOP},
      {"fifo", [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0600); },
       EINVAL},
      {"directory",
       [](const std::string& p, const std::string&) { return ::mkdir(p.c_str(), 0700); }, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.make(LockFile(), target), 0);
    std::unique_ptr<DirectoryLock> lock;
    Status status = LockFileIn(dir_.path(), LockMode::kExclusive, &lock);
    EXPECT_EQ(status.code(), c.code) << status.Describe();
    EXPECT_EQ(status.file(), LockFile());
    struct stat st;
    EXPECT_NE(::lstat(target.c_str(), &st), 0);  // nothing made through the link
    ASSERT_EQ(::remove(LockFile().c_str()), 0);
  }
}

// One left by a crashed run of root's, which the owner may not write.
TEST_F(DirectoryLockTest, AStaleLockFileOfAnotherUserIsTakenOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const TestUser owner{4611, 4611, {4611}};
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown(dir_.path().c_str(), owner.uid, owner.gid), 0);
  {
    Holder crashed(LockFileIn, dir_.path(), LockMode::kExclusive);
    ASSERT_TRUE(crashed.holds());
  }
  ASSERT_EQ(::chmod(LockFile().c_str(), 0644), 0);
  EXPECT_EQ(RunAs(owner,
                  [&] {
                    std::unique_ptr<DirectoryLock> lock;
                    return LockFileIn(dir_.path(), LockMode::kExclusive, &lock).code();
                  }),
            0);
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

// Its owner may only write and search it: a run of the owner's cannot
// lock the directory itself, so every run there meets at the lock file.
TEST_F(DirectoryLockTest, ADirectoryItsOwnerCannotReadIsLockedThroughTheLockFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const TestUser owner{4611, 4611, {4611}};
  const std::string data = dir_.path() + "/data";
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  ASSERT_EQ(::chown(data.c_str(), owner.uid, owner.gid), 0);
  ASSERT_EQ(::chmod(data.c_str(), 0311), 0);
  const TestUser* const runners[] = {nullptr, &owner};  // root, the owner
  for (const TestUser* holding : runners) {
    for (const TestUser* wanting : runners) {
      SCOPED_TRACE(std::string(holding ? "the owner" : "root") + " holds, " +
                   (wanting ? "the owner" : "root") + " wants");
      Holder holder(LockDirectoryOf, data, LockMode::kExclusive, holding);
      ASSERT_TRUE(holder.holds());
      auto want = [&] {
        std::unique_ptr<DirectoryLock> lock;
        Status status = PlatformFileSystem().LockDirectory(data, LockMode::kExclusive, &lock);
        return status.file() == data ? status.code() : 0;
      };
      EXPECT_EQ(wanting ? RunAs(*wanting, want) : want(), kDirectoryBusy);
      holder.Kill();
      EXPECT_EQ(wanting ? RunAs(*wanting, want) : want(), 0);
    }
  }
  // Each run that let go removed the lock file; one killed leaves it,
  // and the next removes it.
  struct stat st;
  EXPECT_NE(::lstat((data + "/" + kLockFileName).c_str(), &st), 0);
  {
    Holder crashed(LockDirectoryOf, data, LockMode::kExclusive, &owner);
    ASSERT_TRUE(crashed.holds());
  }
  EXPECT_EQ(::lstat((data + "/" + kLockFileName).c_str(), &st), 0);
  EXPECT_EQ(
      RunAs(owner,
            [&] {
              std::unique_ptr<DirectoryLock> lock;
              return PlatformFileSystem().LockDirectory(data, LockMode::kExclusive, &lock).code();
            }),
      0);
  EXPECT_NE(::lstat((data + "/" + kLockFileName).c_str(), &st), 0);  // gone with its holder
}

// Its entries still reach the disk: the directory cannot be opened for
// its fsync, but a user who may write in it may have them written.
TEST_F(DirectoryLockTest, ADirectoryItsOwnerCannotReadIsStillSynced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const TestUser owner{4611, 4611, {4611}};
  ASSERT_EQ(::chown(dir_.path().c_str(), owner.uid, owner.gid), 0);
  const struct {
    mode_t mode;
    int code;
  } cases[] = {{0311, 0}, {0111, EACCES}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(dir_.path().c_str(), c.mode), 0);
    EXPECT_EQ(RunAs(owner, [&] { return PlatformFileSystem().SyncDirectory(dir_.path()).code(); }),
              c.code);
  }
}

// Another user who cannot read the directory gets its error, not a lock
// of another kind that the owner's runs would not meet.
TEST_F(DirectoryLockTest, ADirectoryAnotherUserCannotReadIsNotLocked) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const TestUser stranger{4612, 4612, {4612}};
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0733), 0);
  EXPECT_EQ(RunAs(stranger,
                  [&] {
                    std::unique_ptr<DirectoryLock> lock;
                    Status status = PlatformFileSystem().LockDirectory(dir_.path(),
                                                                       LockMode::kExclusive, &lock);
                    return status.file() == dir_.path() ? status.code() : 0;
                  }),
            EACCES);
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

// What /proc/locks shows: only a holder of a lock on that very entry
// counts, neither a waiter nor this process itself.
TEST(FindLockHolderTest, FindsTheHolderOfTheEntry) {
  const struct {
    const char* name;
    const char* locks;
    long holder;
  } cases[] = {
      {"a holder", "1: FLOCK  ADVISORY  READ 4242 fe:01:1234 0 EOF\n", 4242},
      {"after others",
       "1: POSIX  ADVISORY  WRITE 17 fe:01:99 0 EOF\n2: FLOCK  ADVISORY  WRITE 4242 fe:01:1234 0 "
       "EOF\n",
       4242},
      {"another device", "1: FLOCK  ADVISORY  READ 4242 fe:02:1234 0 EOF\n", 0},
      {"another inode", "1: FLOCK  ADVISORY  READ 4242 fe:01:12345 0 EOF\n", 0},
      {"a waiter", "1: -> FLOCK  ADVISORY  WRITE 4242 fe:01:1234 0 EOF\n", 0},
      {"this process", "1: FLOCK  ADVISORY  READ 77 fe:01:1234 0 EOF\n", 0},
      {"a process of another namespace", "1: FLOCK  ADVISORY  READ 0 fe:01:1234 0 EOF\n", 0},
      {"nothing", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream locks(c.locks);
    EXPECT_EQ(FindLockHolder(locks, 0xfe, 0x01, 1234, 77), c.holder);
  }
}

// Where the system tells, a lock that is refused names its holder.
TEST_F(DirectoryLockTest, ARefusedLockNamesItsHolder) {
  if (::access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "the system shows no /proc/locks";
  const TestUser nobody{65534, 65534, {65534}};
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  }
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    Holder holder(way.lock, dir_.path(), LockMode::kShared, root ? &nobody : nullptr);
    ASSERT_TRUE(holder.holds());
    std::unique_ptr<DirectoryLock> lock;
    Status status = way.lock(dir_.path(), LockMode::kExclusive, &lock);
    EXPECT_EQ(status.code(), kDirectoryBusy);
    EXPECT_EQ(status.detail().rfind("process " + std::to_string(holder.pid()) + " of the user ", 0),
              0u)
        << status.detail();
    if (root) {
      EXPECT_EQ(status.detail().substr(status.detail().rfind(' ') + 1), "nobody");
    }
  }
}

}  // namespace
}  // namespace vortanelle
