// A file system confined to a data directory: only the directory and its
// folders are reached, and a folder is the one first held.
#include "files/confined_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "files/memory_file_system.h"

namespace vortanelle {
namespace {

class ConfinedFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_.SetFile("/db/NAME2.DAT", "names");
    base_.SetFile("/db/folder/kept", "kept");
    base_.SetFile("/other/file", "other");
    ASSERT_TRUE(ConfinedFileSystem::Confine(base_, "/db/", &confined_).ok());
  }

  MemoryFileSystem base_;
  std::unique_ptr<ConfinedFileSystem> confined_;
};

TEST_F(ConfinedFileSystemTest, RefusesEveryPathOutsideTheDirectoryAndItsFolders) {
  const auto before = base_.Snapshot();
  for (const char* path : {"/other/file", "/db", "/db/../other/file", "/db/folder/../NAME2.DAT",
                           "/db/./NAME2.DAT", "/db/folder/deeper/file", "/dbx/file", "/db//x"}) {
    SCOPED_TRACE(path);
    std::unique_ptr<File> file;
    EXPECT_EQ(confined_->Open(path, OpenMode::kRead, &file).code(), EPERM);
    EXPECT_EQ(confined_->CreateExclusive(std::string(path) + "2", "", &file).code(), EPERM);
    EXPECT_EQ(confined_->Rename("/db/NAME2.DAT", path).code(), EPERM);
    EXPECT_EQ(confined_->Remove(path).code(), EPERM);
    EXPECT_EQ(confined_->MakeDirectory(std::string(path) + "2", "").code(), EPERM);
  }
  EXPECT_EQ(confined_->MakeDirectory("/db/folder/sub", "").code(), EPERM);
  EXPECT_EQ(base_.Snapshot(), before);
}

TEST_F(ConfinedFileSystemTest, WorksInTheFolderFirstHeldAndLendsItsHandles) {
  EXPECT_TRUE(confined_->Rename("/db/NAME2.DAT", "/db/folder/NAME2.DAT").ok());
  EXPECT_TRUE(confined_->MakeDirectory("/db/made", "/db/folder/kept").ok());
  EntryKind kind = EntryKind::kFile;
  ASSERT_TRUE(confined_->Kind("/db/missing/file", &kind).ok());
  EXPECT_EQ(kind, EntryKind::kMissing);

  // Steps confined again work in the same handles.
  Status status = InConfinement(*confined_, "/db/", [](FileSystem& again) {
    return again.Rename("/db/folder/NAME2.DAT", "/db/made/NAME2.DAT");
  });
  EXPECT_TRUE(status.ok()) << status.Describe();
  EXPECT_EQ(base_.FileBytes("/db/made/NAME2.DAT"), "names");

  // A folder removed and made again by another is not the one held.
  ASSERT_TRUE(base_.Remove("/db/made/NAME2.DAT").ok());
  ASSERT_TRUE(base_.RemoveDirectory("/db/made").ok());
  base_.SetDirectory("/db/made");
  std::unique_ptr<File> file;
  EXPECT_EQ(confined_->CreateExclusive("/db/made/x", "", &file).code(), ENOENT);
  EXPECT_FALSE(base_.HasFile("/db/made/x"));
}

// Windows names a directory with either separator, and the tests' paths
// mix them.
TEST_F(ConfinedFileSystemTest, EitherSeparatorNamesTheSameDirectory) {
  std::unique_ptr<ConfinedFileSystem> confined;
  ASSERT_TRUE(ConfinedFileSystem::Confine(base_, "\\db\\", &confined).ok());
  EXPECT_TRUE(confined->IsTop("/db"));
  for (const char* path : {"/db/NAME2.DAT", "\\db\\folder\\kept", "/db\\folder/kept"}) {
    std::unique_ptr<File> file;
    EXPECT_TRUE(confined->Open(path, OpenMode::kRead, &file).ok()) << path;
  }
}

}  // namespace
}  // namespace vortanelle
