// What only the POSIX file system does: a sync begun on a thread of its
// own, when the system has no thread to give.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files/file_system.h"
#include "support/as_user_posix.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

// A user at its limit of processes cannot start the thread of a sync in
// the background; the run must go on, and the Sync that follows make the
// file durable by itself.
TEST(PosixFileSystemTest, ASyncInTheBackgroundWithoutAThreadIsLeftToSync) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  TempDir dir;
  const TestUser user{4612, 4612, {4612}};
  ASSERT_EQ(::chown(dir.path().c_str(), user.uid, user.gid), 0);
  const std::string path = dir.path() + "/NEW.TMP";
  EXPECT_EQ(RunAs(user,
                  [&] {
                    // Only this process: a thread would be the second.
                    const rlimit one = {1, 1};
                    if (::setrlimit(RLIMIT_NPROC, &one) != 0) return 10;
                    FileSystem& fs = PlatformFileSystem();
                    std::unique_ptr<File> file;
                    if (!fs.CreateExclusive(path, "", &file).ok()) return 11;
                    if (!file->WriteAt(0, "kept", 4).ok()) return 12;
                    file->SyncInBackground();
                    if (!file->Sync().ok()) return 13;
                    return file->Close().ok() ? 0 : 14;
                  }),
            0);
  struct stat st = {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4);
}

}  // namespace
}  // namespace vortanelle
