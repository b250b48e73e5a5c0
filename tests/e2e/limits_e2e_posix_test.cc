// The largest database the format allows, rebuilt with all three kinds of
// edit by the built binary under limits users have: an address space of
// 100,000 KB (ulimit -v 100000) and a single processor. Each run must
// leave the files an unlimited run leaves.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

constexpr char kLargest[] =
    "--individuals 65000 --marriages 30000 --names 65000 --places us --unused 33 --case-twins 10";

// Runs the batch form with all three edits on `dir` in a child that
// `limit` has set up first; gives the exit status, or -1 when the child
// did not exit by itself or its limit could not be set.
int RunLimited(const std::string& dir, const std::function<bool()>& limit) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    if (!limit()) ::_exit(120);
    std::vector<const char*> args = {VORTANELLE_BINARY, "--county", "add",       "--state", "codes",
                                     "--usa",           "add",      dir.c_str(), nullptr};
    ::execv(VORTANELLE_BINARY, const_cast<char* const*>(args.data()));
    ::_exit(121);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The database's three files after a run.
Snapshot RebuiltFiles(const std::string& dir) {
  Snapshot all = DirectoryFiles(dir);
  Snapshot files;
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"}) files[name] = all[name];
  return files;
}

class LimitsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new TempDir;
    BinaryResult made = GenerateDatabase(kLargest, database_->path() + "/db");
    ASSERT_EQ(made.exit_status, 0) << made.output;
    unlimited_ = new Snapshot;
    const std::string dir = database_->path() + "/free";
    CopyDatabase(dir);
    ASSERT_EQ(RunLimited(dir, [] { return true; }), 0);
    *unlimited_ = RebuiltFiles(dir);
  }
  static void TearDownTestSuite() {
    delete unlimited_;
    delete database_;
  }

  static void CopyDatabase(const std::string& dir) {
    ::mkdir(dir.c_str(), 0755);
    for (const auto& [name, bytes] : DirectoryFiles(database_->path() + "/db")) {
      WriteFileBytes(dir + "/" + name, bytes);
    }
  }

  static TempDir* database_;
  static Snapshot* unlimited_;
};

TempDir* LimitsTest::database_ = nullptr;
Snapshot* LimitsTest::unlimited_ = nullptr;

TEST_F(LimitsTest, RunsInAHundredThousandKilobytesOfAddressSpace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory alone takes more address space";
#endif
  const std::string dir = database_->path() + "/small";
  CopyDatabase(dir);
  EXPECT_EQ(RunLimited(dir,
                       [] {
                         const rlimit space = {100000 * 1024, 100000 * 1024};
                         return ::setrlimit(RLIMIT_AS, &space) == 0;
                       }),
            0);
  EXPECT_TRUE(RebuiltFiles(dir) == *unlimited_);
}

TEST_F(LimitsTest, RunsOnOneProcessor) {
#if !defined(__linux__)
  GTEST_SKIP() << "the affinity mask is Linux's";
#else
  const std::string dir = database_->path() + "/one";
  CopyDatabase(dir);
  EXPECT_EQ(RunLimited(dir,
                       [] {
                         cpu_set_t allowed;
                         if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return false;
                         int first = 0;
                         while (!CPU_ISSET(first, &allowed)) ++first;
                         cpu_set_t one;
                         CPU_ZERO(&one);
                         CPU_SET(first, &one);
                         return ::sched_setaffinity(0, sizeof(one), &one) == 0;
                       }),
            0);
  EXPECT_TRUE(RebuiltFiles(dir) == *unlimited_);
#endif
}

}  // namespace
}  // namespace vortanelle
