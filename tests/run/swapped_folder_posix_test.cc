// Another user's process swaps the new backup folder for a link to a
// directory of its choice, between any two file operations of a commit,
// of the recovery of one, or of an undo (or swaps the folder the undo
// puts back): nothing may be made, moved, changed or read in that
// directory, and no file of the database may be lost. On the real
// file system, as the swap is a real rename and a real link.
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

#include "commit/checksum.h"
#include "commit/commit.h"
#include "commit/pending_list.h"
#include "commit/recovery.h"
#include "console/virtual_console.h"
#include "files/file_system.h"
#include "run/undo.h"
#include "support/directory_state.h"
#include "support/fault_file_system.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

constexpr char kFolder[] = "vortanelle-backup-20261222-021509";

const std::map<std::string, std::string> kOld = {{"NAME2.DAT", "old names"},
                                                 {"INDIV2.DAT", "old people"},
                                                 {"MARR2.DAT", "old couples"},
                                                 {"ALPHA.DAT", "old index"}};
const std::map<std::string, std::string> kNew = {{"NAME2.TMP", "new names"},
                                                 {"INDIV2.TMP", "new people"},
                                                 {"MARR2.TMP", "new couples"},
                                                 {kChangesDraftName, "changes"},
                                                 {kManifestDraftName, "manifest"}};

FileDigest DigestOf(const std::string& bytes) { return {bytes.size(), Checksum(bytes)}; }

class SwappedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    db_ = temp_.path() + "/db/";
    outside_ = temp_.path() + "/outside";
    elsewhere_ = temp_.path() + "/elsewhere";
  }

  // A run about to commit: the old files, the pending list, the new ones.
  void MakeDatabase() {
    std::filesystem::remove_all(temp_.path() + "/db");
    std::filesystem::remove_all(outside_);
    std::filesystem::remove_all(elsewhere_);
    ASSERT_EQ(::mkdir(db_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(outside_.c_str(), 0700), 0);
    WatchOutside();
    FileSystem& fs = PlatformFileSystem();
    for (const auto& [name, bytes] : kOld) ASSERT_TRUE(WriteNewFile(fs, db_ + name, bytes).ok());
    std::vector<std::string> made;
    for (const auto& [name, bytes] : kNew) made.push_back(name);
    ASSERT_TRUE(WritePendingList(fs, db_, made, db_ + "INDIV2.DAT").ok());
    for (const auto& [name, bytes] : kNew) ASSERT_TRUE(WriteNewFile(fs, db_ + name, bytes).ok());
  }

  CommitPlan Plan() const {
    SwapFiles files;
    files.folder = kFolder;
    for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"}) {
      files.kept.push_back({name, DigestOf(kOld.at(name)), true, {}});
    }
    files.replacements = {{"INDIV2.TMP", "INDIV2.DAT", DigestOf("new people")},
                          {"MARR2.TMP", "MARR2.DAT", DigestOf("new couples")},
                          {"NAME2.TMP", "NAME2.DAT", DigestOf("new names")}};
    return MakeSwapPlan(db_, files);
  }

  // Before operation `at` of `faults`, once the folder is there: the
  // folder goes elsewhere and a link to `outside_` takes its name.
  void SwapAt(FaultFileSystem& faults, int at, const std::string& name = kFolder) {
    faults.BeforeEach([this, at, name](int operation) {
      const std::string folder = db_ + name;
      struct stat st;
      if (operation < at || swapped_ || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return;
      }
      swapped_ = ::rename(folder.c_str(), elsewhere_.c_str()) == 0 &&
                 ::symlink(outside_.c_str(), folder.c_str()) == 0;
    });
  }

  // Nothing reached the other user's directory, and every old and new
  // file is still somewhere: in the data directory or in the folder
  // where the other user put it.
  // An entry made or moved in `outside_` even for a moment, and taken
  // out again, counts as well where the system tells (inotify).
  void WatchOutside() {
#if defined(__linux__)
    if (watch_ >= 0) ::close(watch_);
    watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch_, 0);
    ASSERT_GE(::inotify_add_watch(watch_, outside_.c_str(), IN_CREATE | IN_MOVED_TO), 0);
#endif
  }
  bool OutsideTouched() {
#if defined(__linux__)
    alignas(struct inotify_event) char events[4096];
    return ::read(watch_, events, sizeof events) > 0;
#else
    return false;
#endif
  }
  void TearDown() override {
    if (watch_ >= 0) ::close(watch_);
  }

  // An undo keeps copies: each file is then found once or more.
  void ExpectNothingOutsideAndNothingLost(const std::map<std::string, std::string>& outside = {},
                                          bool copies = false) {
    EXPECT_FALSE(OutsideTouched());
    EXPECT_EQ(FilesUnder(outside_), outside);
    std::multiset<std::string> found;
    for (const auto& [path, bytes] : FilesUnder(db_)) found.insert(bytes);
    for (const auto& [path, bytes] : FilesUnder(elsewhere_)) found.insert(bytes);
    for (const auto* files : {&kOld, &kNew}) {
      for (const auto& [name, bytes] : *files) {
        if (copies) {
          // The undo's set-up wrote a real manifest over the draft's.
          if (name != kManifestDraftName) {
            EXPECT_GE(found.count(bytes), 1u) << name;
          }
        } else {
          EXPECT_EQ(found.count(bytes), 1u) << name;
        }
      }
    }
    for (const auto& [name, bytes] : outside) EXPECT_EQ(found.count(bytes), 0u) << name;
  }

  TempDir temp_;
  std::string db_, outside_, elsewhere_;
  bool swapped_ = false;
  int watch_ = -1;
};

// The file operations of a whole commit, journal included.
int CommitThrough(FileSystem& fs, const CommitPlan& plan) {
  CommitOutcome outcome = CommitOutcome::kStuck;
  std::string where;
  if (WriteJournal(fs, plan, plan.directory + "INDIV2.DAT").ok()) {
    static_cast<void>(ApplyJournal(fs, plan, &outcome, &where));
  }
  return static_cast<int>(outcome);
}

TEST_F(SwappedFolderTest, ASwapBetweenAnyTwoStepsOfACommitReachesNothingOutside) {
  MakeDatabase();
  FaultFileSystem counter(PlatformFileSystem());
  CommitThrough(counter, Plan());
  const int total = counter.operations();
  ASSERT_GT(total, 10);
  int swaps = 0;
  for (int at = 1; at <= total; ++at) {
    SCOPED_TRACE("swapped before operation " + std::to_string(at));
    MakeDatabase();
    swapped_ = false;
    FaultFileSystem faults(PlatformFileSystem());
    SwapAt(faults, at);
    CommitThrough(faults, Plan());
    swaps += swapped_;
    ExpectNothingOutsideAndNothingLost();
  }
  EXPECT_GT(swaps, 0);
  std::printf("%d operations; the folder was swapped before %d of them\n", total, swaps);
}

// The data directory itself, locked as a run locks it, renamed away and
// a link put at its name: the steps go on in the directory locked.
TEST_F(SwappedFolderTest, ASwapOfTheLockedDirectoryBetweenAnyTwoStepsReachesNothingOutside) {
  MakeDatabase();
  FaultFileSystem counter(PlatformFileSystem());
  CommitThrough(counter, Plan());
  const int total = counter.operations();
  const std::string data = temp_.path() + "/db";
  for (int at = 1; at <= total; ++at) {
    SCOPED_TRACE("swapped before operation " + std::to_string(at));
    MakeDatabase();
    std::unique_ptr<DirectoryLock> lock;
    ASSERT_TRUE(PlatformFileSystem().LockDirectory(db_, LockMode::kExclusive, &lock).ok());
    FaultFileSystem faults(PlatformFileSystem());
    faults.BeforeEach([&](int operation) {
      if (operation != at) return;
      ASSERT_EQ(::rename(data.c_str(), elsewhere_.c_str()), 0);
      ASSERT_EQ(::symlink(outside_.c_str(), data.c_str()), 0);
    });
    CommitThrough(faults, Plan());
    ExpectNothingOutsideAndNothingLost();
    lock.reset();
    ASSERT_EQ(::unlink(data.c_str()), 0);
  }
}

// A run stopped after the journal and `made` steps; then a start
// finishes the change while the folder is swapped.
TEST_F(SwappedFolderTest, ASwapBetweenAnyTwoStepsOfARecoveryReachesNothingOutside) {
  const CommitPlan plan = Plan();
  int swaps = 0, tries = 0;
  for (size_t made = 1; made < plan.steps.size(); ++made) {
    for (int at = 1;; ++at) {
      SCOPED_TRACE("stopped after " + std::to_string(made) + " steps, swapped before operation " +
                   std::to_string(at));
      MakeDatabase();
      ASSERT_TRUE(WriteJournal(PlatformFileSystem(), plan, db_ + "INDIV2.DAT").ok());
      ASSERT_EQ(::mkdir((db_ + kFolder).c_str(), 0700), 0);
      for (size_t i = 1; i < made; ++i) {
        ASSERT_EQ(::rename((db_ + plan.steps[i].from).c_str(), (db_ + plan.steps[i].to).c_str()),
                  0);
      }
      swapped_ = false;
      FaultFileSystem faults(PlatformFileSystem());
      SwapAt(faults, at);
      Recovery recovery;
      static_cast<void>(RecoverDirectory(faults, db_, &recovery));
      ++tries;
      swaps += swapped_;
      ExpectNothingOutsideAndNothingLost();
      if (!swapped_) break;  // the recovery ended before operation `at`
    }
  }
  EXPECT_GT(swaps, 0);
  std::printf("%d recoveries; the folder was swapped in %d of them\n", tries, swaps);
}

// A committed run whose backup folder an undo puts back; in the other
// user's directory, files that would pass for that folder's.
class SwappedUndoTest : public SwappedFolderTest {
 protected:
  void MakeCommitted() {
    MakeDatabase();
    ASSERT_EQ(CommitThrough(PlatformFileSystem(), Plan()), static_cast<int>(CommitOutcome::kDone));
    std::vector<ManifestEntry> kept;
    for (const auto& [name, bytes] : kOld) kept.push_back({name, DigestOf(bytes)});
    const std::string manifest = db_ + kFolder + "/" + kManifestName;
    ASSERT_TRUE(PlatformFileSystem().Remove(manifest).ok());
    ASSERT_TRUE(WriteNewFile(PlatformFileSystem(), manifest, FormatManifest(kept)).ok());
    std::vector<ManifestEntry> planted;
    for (const auto& [name, bytes] : kOld) {
      planted.push_back({name, DigestOf("secret " + bytes)});
      planted_[name] = "secret " + bytes;
    }
    planted_[kManifestName] = FormatManifest(planted);
    for (const auto& [name, bytes] : planted_) {
      ASSERT_TRUE(WriteNewFile(PlatformFileSystem(), outside_ + "/" + name, bytes).ok());
    }
    WatchOutside();
  }

  int Undo(FileSystem& fs) {
    VirtualConsole console("y");
    TestClock clock;
    return RunUndo(console, fs, temp_.path() + "/db", clock);
  }

  std::map<std::string, std::string> planted_;
};

TEST_F(SwappedUndoTest, ASwapOfEitherFolderBetweenAnyTwoStepsOfAnUndoReachesNothingOutside) {
  MakeCommitted();
  FaultFileSystem counter(PlatformFileSystem());
  ASSERT_EQ(Undo(counter), 0);
  const int total = counter.operations();
  // The undo's own folder takes the next free name of the same second.
  const std::string undo_folder = std::string(kFolder) + "-2";
  ASSERT_TRUE(std::filesystem::is_directory(db_ + undo_folder));
  int swaps = 0;
  for (const std::string& folder : {std::string(kFolder), undo_folder}) {
    for (int at = 1; at <= total; ++at) {
      SCOPED_TRACE(folder + " swapped before operation " + std::to_string(at));
      MakeCommitted();
      swapped_ = false;
      FaultFileSystem faults(PlatformFileSystem());
      SwapAt(faults, at, folder);
      static_cast<void>(Undo(faults));
      swaps += swapped_;
      ExpectNothingOutsideAndNothingLost(planted_, /*copies=*/true);
    }
  }
  EXPECT_GT(swaps, 0);
  std::printf("%d operations; a folder was swapped in %d undos\n", total, swaps);
}

}  // namespace
}  // namespace vortanelle
