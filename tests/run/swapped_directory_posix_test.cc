// The data directory itself, or the folder of a dry run's report file, is
// swapped by another process at any file operation of a run once it is
// locked or checked: renamed away, and another directory put at its
// name. The run works on the directory it locked and writes into the
// folder it checked, wherever those now are; the one put at the name is
// neither rebuilt nor looked at nor written in. On the real file system,
// as the swap is a real rename.
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "files/file_system.h"
#include "run/batch_run.h"
#include "support/directory_state.h"
#include "support/fault_file_system.h"
#include "support/paf_fixture.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

const std::map<std::string, std::string> kDatabase = {
    {"NAME2.DAT", OldNameFile({"Cook", "Ill", "USA", "Smith", "Unused"})},
    {"INDIV2.DAT", Records({IndividualHeader(), Individual({{1, 5}, {7, 2}, {8, 3}, {9, 4}}),
                            Individual({{1, 6}}, 'D'), Individual({{1, 5}, {8, 3}})})},
    {"MARR2.DAT", Records({MarriageHeader(), Marriage({{2, 2}, {3, 3}}), Marriage({{5, 5}})})},
    {"ALPHA.DAT", "index"}};

// Another database, but for its name file: a start that looked at it
// would find the database incomplete.
const std::map<std::string, std::string> kOther = {
    {"INDIV2.DAT", Records({IndividualHeader(), Individual({{1, 2}})})},
    {"MARR2.DAT", Records({MarriageHeader()})}};

void MakeDatabase(const std::string& dir, const std::map<std::string, std::string>& files) {
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(WriteNewFile(PlatformFileSystem(), dir + "/" + name, bytes).ok());
  }
}

// Opens, reads, changes, makes or removes of anything in `dir`, where
// the system tells (inotify); false where it cannot.
class Watch {
 public:
  explicit Watch(const std::string& dir) {
#if defined(__linux__)
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ >= 0 && ::inotify_add_watch(fd_, dir.c_str(),
                                        IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                            IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
#endif
    static_cast<void>(dir);
  }
  ~Watch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool SawAnything() const {
    if (fd_ < 0) return false;
    char buffer[4096];
    return ::read(fd_, buffer, sizeof buffer) > 0;
  }

 private:
  int fd_ = -1;
};

TEST(SwappedDirectoryTest, ADirectorySwappedAfterTheLockIsNeitherRebuiltNorLookedAt) {
  TempDir temp;
  ASSERT_FALSE(temp.path().empty());
  const std::string db = temp.path() + "/db";
  const std::string away = temp.path() + "/away";
  const std::string other = temp.path() + "/other";
  // The operations of a whole run, and which of them takes the lock.
  int total = 0, locked_at = 0;
  {
    MakeDatabase(db, kDatabase);
    FaultFileSystem counter(PlatformFileSystem());
    counter.BeforeEach([&](int n) {
      if (locked_at == 0 && counter.current_operation() == FileOperation::kLock) locked_at = n;
    });
    CapturedBatchOutput out;
    TestClock clock;
    ASSERT_EQ(RunBatch(counter, db, RunOptions{}, RunSettings{}, out, clock), 0) << out.err;
    total = counter.operations();
    std::filesystem::remove_all(db);
  }
  ASSERT_GT(locked_at, 0);
  int swaps = 0;
  for (int k = locked_at + 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    for (const std::string& dir : {db, away, other}) std::filesystem::remove_all(dir);
    MakeDatabase(db, kDatabase);
    MakeDatabase(other, kOther);
    Watch watch(other);
    FaultFileSystem faults(PlatformFileSystem());
    bool swapped = false;
    faults.BeforeEach([&](int n) {
      if (n != k || swapped) return;
      swapped = ::rename(db.c_str(), away.c_str()) == 0 && ::rename(other.c_str(), db.c_str()) == 0;
    });
    CapturedBatchOutput out;
    TestClock clock;
    const int status = RunBatch(faults, db, RunOptions{}, RunSettings{}, out, clock);
    if (!swapped) continue;
    ++swaps;
    EXPECT_EQ(status, 0) << out.err;
    EXPECT_FALSE(watch.SawAnything());
    EXPECT_EQ(FilesUnder(db), kOther);
    // The locked directory has its new files and the old ones in its
    // backup folder.
    const std::map<std::string, std::string> rebuilt = FilesUnder(away);
    for (const auto& [name, bytes] : kDatabase) {
      bool kept = false;
      for (const auto& [path, held] : rebuilt) {
        kept = kept || (path != name && path.ends_with("/" + name) && held == bytes);
      }
      EXPECT_TRUE(kept) << name;
    }
    EXPECT_NE(rebuilt.at("INDIV2.DAT"), kDatabase.at("INDIV2.DAT"));
  }
  EXPECT_GT(swaps, 0);
  std::printf("the data directory swapped at each of %d operations of a run\n", swaps);
}

TEST(SwappedDirectoryTest, AReportFolderSwappedDuringTheDryRunIsNotWrittenIn) {
  TempDir temp;
  ASSERT_FALSE(temp.path().empty());
  const std::string db = temp.path() + "/db";
  const std::string out = temp.path() + "/out";
  const std::string away = temp.path() + "/away";
  const std::string other = temp.path() + "/other";
  RunSettings settings;
  settings.dryRun = true;
  settings.reportPath = out + "/report.txt";
  MakeDatabase(db, kDatabase);
  // The operations of a whole dry run, and the first that looks at the
  // folder.
  int total = 0, checked_at = 0;
  {
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    FaultFileSystem counter(PlatformFileSystem());
    counter.BeforeEach([&](int n) {
      if (checked_at == 0 && counter.current_path().starts_with(out)) checked_at = n;
    });
    CapturedBatchOutput captured;
    TestClock clock;
    ASSERT_EQ(RunBatch(counter, db, RunOptions{}, settings, captured, clock), 0) << captured.err;
    total = counter.operations();
  }
  ASSERT_GT(checked_at, 0);
  const std::map<std::string, std::string> report = FilesUnder(out);
  ASSERT_EQ(report.size(), 1u);
  int swaps = 0;
  for (int k = checked_at + 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    for (const std::string& dir : {out, away, other}) std::filesystem::remove_all(dir);
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    Watch watch(other);
    FaultFileSystem faults(PlatformFileSystem());
    bool swapped = false;
    faults.BeforeEach([&](int n) {
      if (n != k || swapped) return;
      swapped =
          ::rename(out.c_str(), away.c_str()) == 0 && ::rename(other.c_str(), out.c_str()) == 0;
    });
    CapturedBatchOutput captured;
    TestClock clock;
    const int status = RunBatch(faults, db, RunOptions{}, settings, captured, clock);
    if (!swapped) continue;
    ++swaps;
    EXPECT_EQ(status, 0) << captured.err;
    EXPECT_FALSE(watch.SawAnything());
    EXPECT_TRUE(std::filesystem::is_empty(out));
    EXPECT_EQ(FilesUnder(away), report);
  }
  EXPECT_GT(swaps, 0);
  std::printf("the report's folder swapped at each of %d operations of a dry run\n", swaps);
}

}  // namespace
}  // namespace vortanelle
