// Held directories on the real file system: what is done through one
// stays in it while another process renames it and puts a link at its
// name, and the data directory held is the one that was locked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "files/confined_file_system.h"
#include "files/directory_lock_posix.h"
#include "files/file_system.h"
#include "support/as_user_posix.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

class HeldDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    data_ = temp_.path() + "/data";
    outside_ = temp_.path() + "/outside";
    ASSERT_EQ(::mkdir(data_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(outside_.c_str(), 0700), 0);
  }

  // Every entry of `dir`, "name" for a file and "name/" for a directory.
  std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    EXPECT_TRUE(fs_.List(dir, &names).ok());
    for (std::string& name : names) {
      EntryKind kind = EntryKind::kMissing;
      EXPECT_TRUE(fs_.Kind(dir + "/" + name, &kind).ok());
      if (kind == EntryKind::kDirectory) name += "/";
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // What another user does the moment the folder appears: the folder is
  // renamed away and a link to `outside_` is put at its name.
  void SwapForLink(const std::string& name) {
    const std::string path = data_ + "/" + name;
    ASSERT_EQ(::rename(path.c_str(), (data_ + "/moved-away").c_str()), 0);
    ASSERT_EQ(::symlink(outside_.c_str(), path.c_str()), 0);
  }

  FileSystem& fs_ = PlatformFileSystem();
  TempDir temp_;
  std::string data_, outside_;
};

TEST_F(HeldDirectoryTest, EveryCallStaysInTheFolderMadeWhenALinkTakesItsName) {
  std::unique_ptr<Directory> data, folder;
  ASSERT_TRUE(fs_.OpenDirectory(data_, &data).ok());
  ASSERT_TRUE(WriteNewFile(fs_, data_ + "/INDIV2.DAT", "people").ok());
  ASSERT_TRUE(WriteNewFile(fs_, data_ + "/NAME2.DAT", "names").ok());
  ASSERT_TRUE(data->MakeDirectory("backup", data.get(), "INDIV2.DAT", &folder).ok());
  SwapForLink("backup");

  EntryKind kind = EntryKind::kMissing;
  ASSERT_TRUE(data->Kind("backup", &kind).ok());
  EXPECT_EQ(kind, EntryKind::kLink);
  std::unique_ptr<Directory> through_link;
  EXPECT_EQ(data->OpenDirectory("backup", &through_link).code(), ELOOP);

  EXPECT_TRUE(data->Rename("INDIV2.DAT", *folder, "INDIV2.DAT").ok());
  std::unique_ptr<File> made;
  ASSERT_TRUE(folder->CreateExclusive("changes.txt", data.get(), "NAME2.DAT", 07777, &made).ok());
  ASSERT_TRUE(made->WriteAt(0, "x", 1).ok());
  ASSERT_TRUE(made->Close().ok());
  EXPECT_TRUE(folder->Sync().ok());
  EXPECT_TRUE(folder->Rename("INDIV2.DAT", *data, "INDIV2.DAT").ok());
  EXPECT_TRUE(folder->Remove("changes.txt").ok());

  EXPECT_EQ(Entries(outside_), std::vector<std::string>{});
  EXPECT_EQ(Entries(data_ + "/moved-away"), std::vector<std::string>{});
  EXPECT_EQ(Entries(data_),
            (std::vector<std::string>{"INDIV2.DAT", "NAME2.DAT", "backup", "moved-away/"}));
}

TEST_F(HeldDirectoryTest, NoLinkIsFollowedAtAnEntrysName) {
  ASSERT_EQ(::symlink(outside_.c_str(), (data_ + "/folder").c_str()), 0);
  ASSERT_EQ(::symlink((outside_ + "/file").c_str(), (data_ + "/file").c_str()), 0);
  std::unique_ptr<Directory> data, held;
  ASSERT_TRUE(fs_.OpenDirectory(data_, &data).ok());
  std::unique_ptr<File> file;
  EXPECT_EQ(data->MakeDirectory("folder", nullptr, "", &held).code(), EEXIST);
  EXPECT_EQ(data->OpenDirectory("folder", &held).code(), ELOOP);
  EXPECT_EQ(data->CreateExclusive("file", nullptr, "", 0644, &file).code(), EEXIST);
  EXPECT_EQ(data->Open("file", OpenMode::kRead, &file).code(), ELOOP);
  EXPECT_EQ(data->CreateExclusive("new", data.get(), "file", 07777, &file).code(), ELOOP);
  EXPECT_EQ(Entries(outside_), std::vector<std::string>{});
}

// A run's later steps reopen the data directory by its name: what they
// get must be the directory whose lock the run holds, by either lock.
TEST_F(HeldDirectoryTest, TheDataDirectoryHeldIsTheOneLocked) {
  using LockFunction = Status (*)(const std::string&, LockMode, std::unique_ptr<DirectoryLock>*);
  const struct {
    const char* name;
    LockFunction lock;
    int error_after_swap;  // 0: the locked directory is held still
  } cases[] = {{"the directory's lock", LockDirectoryOf, 0}, {"the lock file", LockFileIn, ESTALE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = data_ + "/" + c.name;
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    std::unique_ptr<DirectoryLock> lock;
    ASSERT_TRUE(c.lock(dir + "/", LockMode::kExclusive, &lock).ok());
    FileIdentity locked, held;
    ASSERT_TRUE(fs_.Identify(dir, &locked).ok());
    ASSERT_EQ(::rename(dir.c_str(), (dir + " locked").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    std::unique_ptr<Directory> directory;
    Status status = fs_.OpenDirectory(dir + "/", &directory);
    EXPECT_EQ(status.code(), c.error_after_swap) << status.Describe();
    if (status.ok()) {
      ASSERT_TRUE(directory->Identify(&held).ok());
      EXPECT_EQ(held.inode, locked.inode);
    }
    lock.reset();
    ASSERT_TRUE(fs_.OpenDirectory(dir + "/", &directory).ok());
    ASSERT_TRUE(directory->Identify(&held).ok());
    EXPECT_NE(held.inode, locked.inode);
  }
}

// Whether the run may write is asked of the directory it holds: a
// directory put at its name that this user may not write in changes
// nothing, and the name alone tells of the other. As the user nobody
// when run as root, whom the modes bind.
TEST_F(HeldDirectoryTest, TheRightToWriteIsAskedOfTheDirectoryHeld) {
  const TestUser nobody{65534, 65534, {65534}};
  const bool root = ::geteuid() == 0;
  const std::string mine = data_ + "/mine";
  const std::string theirs = data_ + "/theirs";
  ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(mine.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(theirs.c_str(), 0555), 0);
  if (root) {
    ASSERT_EQ(::chown(data_.c_str(), nobody.uid, nobody.gid), 0);
    ASSERT_EQ(::chown(mine.c_str(), nobody.uid, nobody.gid), 0);
  }
  // 1: held, 2: swapped, 3: the name tells, 4: the held one tells.
  const auto work = [&] {
    std::unique_ptr<ConfinedFileSystem> held;
    if (!ConfinedFileSystem::Confine(fs_, mine, &held).ok()) return 1;
    if (::rename(mine.c_str(), (data_ + "/away").c_str()) != 0 ||
        ::rename(theirs.c_str(), mine.c_str()) != 0) {
      return 2;
    }
    if (fs_.MayWriteIn(mine).code() != EACCES) return 3;
    if (!held->MayWriteIn(mine).ok()) return 4;
    return 0;
  };
  EXPECT_EQ(root ? RunAs(nobody, work) : work(), 0);
  ASSERT_EQ(::chmod(mine.c_str(), 0755), 0);
}

}  // namespace
}  // namespace vortanelle
