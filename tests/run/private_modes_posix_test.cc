// The modes of what a run and an undo make for themselves beside a
// database whose files have different modes, on the real file system:
// the lists, changes.txt, manifest.txt and the backup folder have only the
// permission bits that every database file has (the folder with search
// where read is allowed), at every step, so that nobody can read in them
// what one of the database files denies. As root, run as the user nobody.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "commit/work_files.h"
#include "console/virtual_console.h"
#include "files/file_system.h"
#include "rebuild/rebuild.h"
#include "run/undo.h"
#include "support/as_user_posix.h"
#include "support/directory_state.h"
#include "support/fault_file_system.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace vortanelle {
namespace {

const TestUser kNobody{65534, 65534, {65534}};

// INDIV2.DAT and MARR2.DAT let others read, NAME2.DAT the group: no class
// but the owner may read all three.
const struct {
  const char* name;
  mode_t mode;
} kModes[] = {{"INDIV2.DAT", 0604}, {"MARR2.DAT", 0604}, {"NAME2.DAT", 0640}};
constexpr mode_t kEveryFileHas = 0600;
constexpr mode_t kFolderMode = 0700;

bool IsOwnEntry(const std::string& name) {
  std::string stamp;
  int n = 0;
  return name.rfind("vortanelle.", 0) == 0 || name == kChangesDraftName ||
         name == kManifestDraftName || name == kChangesName || name == kManifestName ||
         ParseBackupFolderName(name, &stamp, &n);
}

// Every entry of VORTANELLE's own in `directory` and in its backup
// folders whose mode has a bit beyond what it may have, as "name 0644".
class ModeWatch {
 public:
  explicit ModeWatch(std::string directory) : dir_(std::move(directory)) {}

  void Look() { Look(dir_, 0); }
  std::string TooOpen() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::string all;
    for (const std::string& entry : too_open_) all += entry + "\n";
    return all;
  }

 private:
  void Look(const std::string& dir, int depth) {
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      struct stat st;
      if (!IsOwnEntry(name) || ::lstat((dir + name).c_str(), &st) != 0) continue;
      const bool folder = S_ISDIR(st.st_mode);
      const mode_t bits = st.st_mode & 07777;
      if ((bits & ~(folder ? kFolderMode : kEveryFileHas)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(bits));
        std::lock_guard<std::mutex> hold(mutex_);
        too_open_.insert(dir.substr(dir_.size()) + name + " " + mode);
      }
      if (folder && depth == 0) Look(dir + name + "/", 1);
    }
    ::closedir(listing);
  }

  const std::string dir_;
  std::mutex mutex_;
  std::set<std::string> too_open_;
};

// The run and its undo, with a look at the modes before every file
// operation and at the end; what was too open, or why it could not run.
std::string RunAndUndo(const std::string& dir) {
  ModeWatch watch(dir);
  FaultFileSystem fs(PlatformFileSystem());
  fs.BeforeEach([&](int) { watch.Look(); });
  TestClock clock;
  VirtualConsole console;
  RebuildReport report;
  Status run = RebuildDatabase(console, fs, dir, RunOptions{}, clock, &report);
  if (!run.ok()) return "the run failed: " + run.Describe();
  watch.Look();
  VirtualConsole undo_console("y");
  if (int undone = RunUndo(undo_console, fs, dir, clock); undone != 0) {
    return "the undo failed with " + std::to_string(undone) + ": " + undo_console.ToString();
  }
  watch.Look();
  return watch.TooOpen();
}

TEST(PrivateModesTest, WhatTheRunMakesHasOnlyTheBitsEveryDatabaseFileHas) {
  TempDir scratch;
  const std::string dir = scratch.path() + "/db/";
  BinaryResult made = GenerateDatabase("--individuals 300 --marriages 100 --names 300", dir);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  for (const auto& file : kModes) ASSERT_EQ(::chmod((dir + file.name).c_str(), file.mode), 0);
  std::string too_open;
  if (::geteuid() == 0) {
    const std::string result = scratch.path() + "/result";
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.c_str(), kNobody.uid, kNobody.gid), 0);
    for (const auto& file : kModes) {
      ASSERT_EQ(::chown((dir + file.name).c_str(), kNobody.uid, kNobody.gid), 0);
    }
    ASSERT_EQ(::chown((dir + "ALPHA.DAT").c_str(), kNobody.uid, kNobody.gid), 0);
    ASSERT_EQ(RunAs(kNobody,
                    [&] {
                      std::ofstream(result) << RunAndUndo(dir);
                      return 0;
                    }),
              0);
    std::ifstream in(result);
    too_open.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    too_open = RunAndUndo(dir);
  }
  EXPECT_EQ(too_open, "");
  // Both folders were looked at: the run's and the undo's.
  std::set<std::string> folders;
  for (const std::string& name : Subdirectories(dir)) folders.insert(name);
  EXPECT_EQ(folders.size(), 2u);
}

}  // namespace
}  // namespace vortanelle
