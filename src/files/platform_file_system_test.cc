// The real file system of the platform, in a fresh temporary directory:
// the calls the run makes, their failures and the error numbers reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
// A macro for RemoveDirectoryA there; the interface's method of that name
// must be the same one here as in every other file.
#undef RemoveDirectory

#include "base/windows_support.h"
#else
#include <unistd.h>
#endif

namespace vortanelle {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

class PlatformFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  std::string PathOf(const std::string& name) const { return dir_.path() + kSeparator + name; }

  void MakeFile(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(WriteNewFile(fs_, PathOf(name), bytes).ok()) << name;
  }

  std::string Contents(const std::string& name) {
    std::string bytes;
    Status status = ReadWholeFile(fs_, PathOf(name), &bytes);
    return status.ok() ? bytes : "<" + status.Describe() + ">";
  }

  std::vector<std::string> SortedNames(const std::string& directory) {
    std::vector<std::string> names;
    EXPECT_TRUE(fs_.List(directory, &names).ok());
    std::sort(names.begin(), names.end());
    return names;
  }

  FileSystem& fs_ = PlatformFileSystem();
  TempDir dir_;
};

TEST_F(PlatformFileSystemTest, WritesAndReadsAtOffsets) {
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs_.CreateExclusive(PathOf("a.dat"), "", &file).ok());
  uint64_t size = 99;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 0u);
  ASSERT_TRUE(file->WriteAt(0, "0123456789", 10).ok());
  ASSERT_TRUE(file->WriteAt(4, "ab", 2).ok());
  // A write past the end fills the gap with zero bytes.
  ASSERT_TRUE(file->WriteAt(12, "z", 1).ok());
  // Starting the flush early changes nothing that a read or Sync sees.
  file->StartSync();
  ASSERT_TRUE(file->WriteAt(4, "ab", 2).ok());
  ASSERT_TRUE(file->Sync().ok());
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 13u);

  char buffer[8] = {};
  size_t got = 0;
  ASSERT_TRUE(file->ReadAt(3, buffer, 4, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "3ab6");
  ASSERT_TRUE(file->ReadAt(9, buffer, 8, &got).ok());
  EXPECT_EQ(std::string(buffer, got), std::string("9\0\0z", 4));
  ASSERT_TRUE(file->ReadAt(40, buffer, 8, &got).ok());
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(file->Close().ok());

  // Opened again, for reading only: what was written is there, and a
  // write is refused.
  ASSERT_TRUE(fs_.Open(PathOf("a.dat"), OpenMode::kRead, &file).ok());
  ASSERT_TRUE(file->ReadAt(0, buffer, 6, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "0123ab");
  EXPECT_FALSE(file->WriteAt(0, "x", 1).ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(Contents("a.dat"), std::string("0123ab6789\0\0z", 13));
}

// A sync on a thread of its own may be begun at any point of a file's
// life: however it ends (Sync, Close, or neither), the thread is gone
// and what was written is there, a write made after it included.
TEST_F(PlatformFileSystemTest, SyncsInTheBackgroundEndWithTheFile) {
  enum class End { kSync, kClose, kDestroy };
  struct Case {
    std::string name;
    bool write_after;
    End end;
  };
  const std::vector<Case> cases = {
      {"then Sync", false, End::kSync},
      {"a write after it, then Sync", true, End::kSync},
      {"then Close", false, End::kClose},
      {"a write after it, then the file dropped", true, End::kDestroy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static_cast<void>(fs_.Remove(PathOf("b.dat")));
    std::unique_ptr<File> file;
    ASSERT_TRUE(fs_.CreateExclusive(PathOf("b.dat"), "", &file).ok());
    ASSERT_TRUE(file->WriteAt(0, "front", 5).ok());
    file->SyncInBackground();
    file->SyncInBackground();  // one at a time: a second asks nothing more
    if (c.write_after) {
      ASSERT_TRUE(file->WriteAt(5, "+back", 5).ok());
    }
    switch (c.end) {
      case End::kSync:
        ASSERT_TRUE(file->Sync().ok());
        ASSERT_TRUE(file->Sync().ok());
        ASSERT_TRUE(file->Close().ok());
        break;
      case End::kClose:
        ASSERT_TRUE(file->Close().ok());
        break;
      case End::kDestroy:
        break;
    }
    file.reset();
    EXPECT_EQ(Contents("b.dat"), c.write_after ? "front+back" : "front");
  }
}

TEST_F(PlatformFileSystemTest, CreateExclusiveNeverTouchesWhatExists) {
  MakeFile("old.dat", "kept");
  ASSERT_TRUE(fs_.MakeDirectory(PathOf("sub"), "").ok());
  for (const char* name : {"old.dat", "sub"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<File> file;
    Status status = fs_.CreateExclusive(PathOf(name), "", &file);
    EXPECT_EQ(status.code(), EEXIST);
    EXPECT_EQ(status.file(), PathOf(name));
  }
  EXPECT_EQ(Contents("old.dat"), "kept");
}

TEST_F(PlatformFileSystemTest, FailuresGiveTheErrorNumberAndThePath) {
  MakeFile("file.dat", "x");
  ASSERT_TRUE(fs_.MakeDirectory(PathOf("sub"), "").ok());
  const std::string missing = PathOf("missing.dat");
  const std::string in_missing_dir = PathOf("nowhere") + kSeparator + "a.dat";
  std::unique_ptr<File> file;
  std::vector<std::string> names;
  const struct {
    const char* name;
    Status status;
    int code;
    std::string file;
  } cases[] = {
      {"open missing", fs_.Open(missing, OpenMode::kRead, &file), ENOENT, missing},
      {"open in a missing directory", fs_.Open(in_missing_dir, OpenMode::kReadWrite, &file), ENOENT,
       in_missing_dir},
      {"open a directory", fs_.Open(PathOf("sub"), OpenMode::kRead, &file), EISDIR, PathOf("sub")},
      {"create in a missing directory", fs_.CreateExclusive(in_missing_dir, "", &file), ENOENT,
       in_missing_dir},
      {"remove missing", fs_.Remove(missing), ENOENT, missing},
      {"rename missing", fs_.Rename(missing, PathOf("b.dat")), ENOENT, missing},
      {"list missing", fs_.List(PathOf("nowhere"), &names), ENOENT, PathOf("nowhere")},
      {"make an existing directory", fs_.MakeDirectory(PathOf("sub"), ""), EEXIST, PathOf("sub")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status.code(), c.code) << c.status.Describe();
    EXPECT_EQ(c.status.file(), c.file);
  }
  EXPECT_EQ(Contents("file.dat"), "x");
}

TEST_F(PlatformFileSystemTest, RenameReplacesInOneStep) {
  MakeFile("NAME2.TMP", "new");
  MakeFile("NAME2.DAT", "old, longer");
  ASSERT_TRUE(fs_.Rename(PathOf("NAME2.TMP"), PathOf("NAME2.DAT")).ok());
  EXPECT_EQ(Contents("NAME2.DAT"), "new");
  EXPECT_EQ(SortedNames(dir_.path()), std::vector<std::string>{"NAME2.DAT"});
  ASSERT_TRUE(fs_.SyncDirectory(dir_.path() + kSeparator).ok());
}

// By path and through held directories alike: a name that holds a file
// or a folder is left as it is, and the file stays at its own name.
TEST_F(PlatformFileSystemTest, RenameNoReplaceLeavesWhatIsAtTheName) {
  ASSERT_TRUE(fs_.MakeDirectory(PathOf("kept"), "").ok());
  ASSERT_TRUE(fs_.MakeDirectory(PathOf("folder"), "").ok());
  std::unique_ptr<Directory> top, kept;
  ASSERT_TRUE(fs_.OpenDirectory(dir_.path(), &top).ok());
  ASSERT_TRUE(top->OpenDirectory("kept", &kept).ok());
  const std::string in_kept = std::string("kept") + kSeparator;
  MakeFile("NAME2.TMP", "new");
  MakeFile("NAME2.DAT", "saved by PAF");
  MakeFile(in_kept + "INDIV2.DAT", "kept before");
  MakeFile("INDIV2.DAT", "old people");
  EXPECT_EQ(fs_.RenameNoReplace(PathOf("NAME2.TMP"), PathOf("NAME2.DAT")).code(), EEXIST);
  EXPECT_EQ(fs_.RenameNoReplace(PathOf("NAME2.TMP"), PathOf("folder")).code(), EEXIST);
  EXPECT_EQ(top->RenameNoReplace("INDIV2.DAT", *kept, "INDIV2.DAT").code(), EEXIST);
  EXPECT_EQ(Contents("NAME2.TMP"), "new");
  EXPECT_EQ(Contents("NAME2.DAT"), "saved by PAF");
  EXPECT_EQ(Contents("INDIV2.DAT"), "old people");
  EXPECT_EQ(Contents(in_kept + "INDIV2.DAT"), "kept before");

  ASSERT_TRUE(fs_.Remove(PathOf("NAME2.DAT")).ok());
  ASSERT_TRUE(fs_.RenameNoReplace(PathOf("NAME2.TMP"), PathOf("NAME2.DAT")).ok());
  ASSERT_TRUE(top->RenameNoReplace("INDIV2.DAT", *kept, "MOVED.DAT").ok());
  EXPECT_EQ(Contents("NAME2.DAT"), "new");
  EXPECT_EQ(Contents(in_kept + "MOVED.DAT"), "old people");
  EXPECT_EQ(SortedNames(dir_.path()), (std::vector<std::string>{"NAME2.DAT", "folder", "kept"}));
}

TEST_F(PlatformFileSystemTest, ListsNamesAsStoredAndTellsKinds) {
  // Names in both cases, and one beyond ASCII that must come back as the
  // same UTF-8.
  const std::string accented =
      "\xc3\x9c"
      "ber.dat";
  MakeFile("INDIV2.DAT", "");
  MakeFile("marr2.dat", "");
  MakeFile(accented, "u");
  ASSERT_TRUE(fs_.MakeDirectory(PathOf("backup"), "").ok());
  const std::vector<std::string> expected = {"INDIV2.DAT", "backup", "marr2.dat", accented};
  EXPECT_EQ(SortedNames(dir_.path()), expected);
  // With or without the separator at the end, as the data path has it.
  EXPECT_EQ(SortedNames(dir_.path() + kSeparator), expected);
  EXPECT_EQ(SortedNames(PathOf("backup")), std::vector<std::string>{});
  EXPECT_EQ(Contents(accented), "u");

  const struct {
    std::string path;
    EntryKind kind;
  } kinds[] = {
      {PathOf("INDIV2.DAT"), EntryKind::kFile},
      {PathOf("backup"), EntryKind::kDirectory},
      {PathOf("none.dat"), EntryKind::kMissing},
      {PathOf("nowhere") + kSeparator + "none.dat", EntryKind::kMissing},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.path);
    EntryKind kind = EntryKind::kOther;
    ASSERT_TRUE(fs_.Kind(k.path, &kind).ok());
    EXPECT_EQ(kind, k.kind);
  }
}

TEST_F(PlatformFileSystemTest, RemoveTakesOnlyTheFile) {
  MakeFile("ALPHA.DAT", "index");
  MakeFile("NAME2.DAT", "names");
  ASSERT_TRUE(fs_.Remove(PathOf("ALPHA.DAT")).ok());
  EXPECT_EQ(SortedNames(dir_.path()), std::vector<std::string>{"NAME2.DAT"});
}

TEST_F(PlatformFileSystemTest, LocksConflictAsTheirModesSay) {
  // Each lock is taken through an open of its own, as two processes do.
  const struct {
    LockMode first, second;
    bool conflict;
  } cases[] = {
      {LockMode::kExclusive, LockMode::kExclusive, true},
      {LockMode::kExclusive, LockMode::kShared, true},
      {LockMode::kShared, LockMode::kExclusive, true},
      {LockMode::kShared, LockMode::kShared, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.first) * 2 + static_cast<int>(c.second));
    std::unique_ptr<DirectoryLock> first, second;
    ASSERT_TRUE(fs_.LockDirectory(dir_.path(), c.first, &first).ok());
    Status status = fs_.LockDirectory(dir_.path(), c.second, &second);
    EXPECT_EQ(status.code(), c.conflict ? kDirectoryBusy : 0) << status.Describe();
    first.reset();
    second.reset();
    // Released with the object: the next one gets it.
    ASSERT_TRUE(fs_.LockDirectory(dir_.path(), LockMode::kExclusive, &first).ok());
  }
}

// Shared holders come and go in any order: while one still holds its
// lock, others may join and an exclusive one is kept out; once the last
// lets go, nothing is left in the directory.
TEST_F(PlatformFileSystemTest, SharedLocksComeAndGoInAnyOrder) {
  std::unique_ptr<DirectoryLock> first, second, third, exclusive;
  ASSERT_TRUE(fs_.LockDirectory(dir_.path(), LockMode::kShared, &first).ok());
  ASSERT_TRUE(fs_.LockDirectory(dir_.path(), LockMode::kShared, &second).ok());
  first.reset();
  Status joined = fs_.LockDirectory(dir_.path(), LockMode::kShared, &third);
  EXPECT_TRUE(joined.ok()) << joined.Describe();
  EXPECT_EQ(fs_.LockDirectory(dir_.path(), LockMode::kExclusive, &exclusive).code(),
            kDirectoryBusy);
  second.reset();
  third.reset();
  EXPECT_EQ(SortedNames(dir_.path()), std::vector<std::string>{});
  ASSERT_TRUE(fs_.LockDirectory(dir_.path(), LockMode::kExclusive, &exclusive).ok());
  exclusive.reset();
  EXPECT_EQ(SortedNames(dir_.path()), std::vector<std::string>{});
}

TEST_F(PlatformFileSystemTest, IdentityTellsAWrittenOrReplacedFile) {
  MakeFile("INDIV2.DAT", "0123456789");
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs_.Open(PathOf("INDIV2.DAT"), OpenMode::kReadWrite, &file).ok());
  FileIdentity opened, named;
  ASSERT_TRUE(file->Identify(&opened).ok());
  ASSERT_TRUE(fs_.Identify(PathOf("INDIV2.DAT"), &named).ok());
  EXPECT_EQ(opened, named);
  EXPECT_EQ(opened.size, 10u);
  // The last write is counted from 1970 on every platform, as the system
  // clock is: the file was written a moment ago, not a day or more away.
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  constexpr int64_t kDay = int64_t{86400} * 1000000000;
  EXPECT_LT(std::llabs(now - opened.modifiedNanos), kDay);

  ASSERT_TRUE(file->WriteAt(10, "x", 1).ok());
  FileIdentity grown;
  ASSERT_TRUE(file->Identify(&grown).ok());
  EXPECT_NE(grown, opened);
  ASSERT_TRUE(file->Close().ok());

  // Another file under the name: the name tells, the old handle would not.
  MakeFile("INDIV2.TMP", "0123456789x");
  ASSERT_TRUE(fs_.Rename(PathOf("INDIV2.TMP"), PathOf("INDIV2.DAT")).ok());
  FileIdentity replaced;
  ASSERT_TRUE(fs_.Identify(PathOf("INDIV2.DAT"), &replaced).ok());
  EXPECT_NE(replaced.inode, grown.inode);
}

// A file held open while another handle moves it into a folder, as a
// commit moves the old files into the backup folder: the open file and its
// new entry show the identity it had before the move.
TEST_F(PlatformFileSystemTest, AnOpenFileMovedIntoAFolderKeepsItsIdentity) {
  MakeFile("NAME2.DAT", "0123456789");
  ASSERT_TRUE(fs_.MakeDirectory(PathOf("kept"), "").ok());
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs_.Open(PathOf("NAME2.DAT"), OpenMode::kReadWrite, &file).ok());
  FileIdentity before;
  ASSERT_TRUE(file->Identify(&before).ok());
  const std::string moved = PathOf("kept") + kSeparator + "NAME2.DAT";
  ASSERT_TRUE(fs_.Rename(PathOf("NAME2.DAT"), moved).ok());
  FileIdentity opened, entry;
  ASSERT_TRUE(file->Identify(&opened).ok());
  ASSERT_TRUE(fs_.Identify(moved, &entry).ok());
  EXPECT_EQ(opened, before);
  EXPECT_EQ(entry, before);
  ASSERT_TRUE(file->Close().ok());
  ASSERT_TRUE(fs_.Remove(moved).ok());
}

TEST_F(PlatformFileSystemTest, EmptyDirectoriesAloneAreRemoved) {
  ASSERT_TRUE(fs_.MakeDirectory(PathOf("sub"), "").ok());
  MakeFile(std::string("sub") + kSeparator + "a.dat", "x");
  EXPECT_FALSE(fs_.RemoveDirectory(PathOf("sub")).ok());
  ASSERT_TRUE(fs_.Remove(PathOf(std::string("sub") + kSeparator + "a.dat")).ok());
  ASSERT_TRUE(fs_.RemoveDirectory(PathOf("sub")).ok());
  EXPECT_EQ(SortedNames(dir_.path()), std::vector<std::string>{});
}

// A symbolic link, on Windows a reparse point; false where this user may
// not make one (Windows without developer mode), or where the call makes
// nothing though it says it did (Wine 8).
bool MakeLink(const std::string& target, const std::string& path) {
#ifdef _WIN32
  const std::wstring link = WideFromUtf8(path);
  return CreateSymbolicLinkW(link.c_str(), WideFromUtf8(target).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
         GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  return ::symlink(target.c_str(), path.c_str()) == 0;
#endif
}

TEST_F(PlatformFileSystemTest, LinksAreSeenAndNeverFollowed) {
  MakeFile("real.dat", "data");
  if (!MakeLink(PathOf("real.dat"), PathOf("INDIV2.DAT"))) {
    GTEST_SKIP() << "no symbolic link can be made here";
  }
  EntryKind kind = EntryKind::kMissing;
  ASSERT_TRUE(fs_.Kind(PathOf("INDIV2.DAT"), &kind).ok());
  EXPECT_EQ(kind, EntryKind::kLink);
  std::unique_ptr<File> file;
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite}) {
    EXPECT_EQ(fs_.Open(PathOf("INDIV2.DAT"), mode, &file).code(), ELOOP);
  }
  FileIdentity link, target;
  ASSERT_TRUE(fs_.Identify(PathOf("INDIV2.DAT"), &link).ok());
  ASSERT_TRUE(fs_.Identify(PathOf("real.dat"), &target).ok());
  EXPECT_NE(link.inode, target.inode);
  EXPECT_EQ(Contents("real.dat"), "data");
}

}  // namespace
}  // namespace vortanelle
