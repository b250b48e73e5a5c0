// What new files and folders take from the user's file they stand in for,
// on the real file system: owner, group, mode, ACL and extended
// attributes, for a run as root and as other users. Each case asks the
// kernel, as each of a few probe users, what that user may do with the
// old and with the new entry, and compares the answers as well as the
// stored owner, mode and attributes. The probe users are made by changing
// ids in a child process, so the tests need root; ACL cases need setfacl
// (package acl).
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "support/as_user_posix.h"
#include "support/entry_rights_posix.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

using Stored = StoredRights;

// A database file as its user left it.
struct Setting {
  const char* name;
  uid_t uid;
  gid_t gid;
  mode_t mode;
  const char* acl;  // for setfacl -m, or empty
  std::vector<std::pair<std::string, std::string>> attributes;
};

class FileRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make files of other users";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    data_ = dir_.path() + "/data";
    ASSERT_EQ(::mkdir(data_.c_str(), 0700), 0);
    ASSERT_EQ(::chown(data_.c_str(), kOwner.uid, kFamily), 0);
    ASSERT_EQ(::chmod(data_.c_str(), 0775), 0);
    // Nothing made below may be narrowed by it.
    old_umask_ = ::umask(077);
    umask_set_ = true;
  }
  void TearDown() override {
    if (umask_set_) ::umask(old_umask_);
  }

  std::string PathOf(const std::string& name) const { return data_ + "/" + name; }

  // Makes the file; false (with a skip) where an ACL is asked for and
  // setfacl is missing or the file system takes none.
  bool MakeLike(const std::string& path, const Setting& setting) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, "old", 3), 3);
    ::close(fd);
    EXPECT_EQ(::chown(path.c_str(), setting.uid, setting.gid), 0);
    EXPECT_EQ(::chmod(path.c_str(), setting.mode), 0);
    for (const auto& [name, value] : setting.attributes) {
      EXPECT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
          << name << ": " << errno;
    }
    return *setting.acl == '\0' || SetAcl("-m", setting.acl, path);
  }

  bool SetAcl(const std::string& option, const std::string& acl, const std::string& path) {
    return vortanelle::SetAcl(option, acl, path, &skip_reason_);
  }

  // Creates `path` like `like`, writes to it and closes it; the error
  // code, 0 when it worked.
  int CreateLike(const std::string& path, const std::string& like) {
    std::unique_ptr<File> file;
    Status status = fs_.CreateExclusive(path, like, &file);
    if (!status.ok()) return status.code();
    if (!file->WriteAt(0, "new", 3).ok() || !file->Sync().ok() || !file->Close().ok()) {
      return EIO;
    }
    return 0;
  }

  bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  FileSystem& fs_ = PlatformFileSystem();
  TempDir dir_;
  std::string data_;
  std::string skip_reason_;
  mode_t old_umask_ = 0;
  bool umask_set_ = false;
};

const Setting kFileSettings[] = {
    {"private", 4601, 4601, 0600, "", {}},
    {"shared with the family", 4601, kFamily, 0660, "", {}},
    {"read by all", 4601, kFamily, 0644, "", {}},
    {"read-only", 4601, kFamily, 0440, "", {}},
    {"others more than the group", 4601, kFamily, 0606, "", {}},
    {"set-group bit", 4601, kFamily, 02640, "", {}},
    {"a friend may write, the family only read", 4601, kFamily, 0640, "u:4603:rw", {}},
    {"the family by ACL alone", 4601, 4601, 0600, "g:4600:r", {}},
    {"attributes",
     4601,
     kFamily,
     0640,
     "",
     {{"user.note", std::string("a\0b", 3)}, {"user.empty", ""}}},
};

TEST_F(FileRightsTest, AsRootANewFileKeepsEverythingOfTheOld) {
  for (const Setting& setting : kFileSettings) {
    SCOPED_TRACE(setting.name);
    const std::string old_path = PathOf(std::string(setting.name) + ".DAT");
    const std::string new_path = PathOf(std::string(setting.name) + ".TMP");
    if (!MakeLike(old_path, setting)) continue;
    ASSERT_EQ(CreateLike(new_path, old_path), 0);
    EXPECT_EQ(StoredRightsOf(new_path), StoredRightsOf(old_path));
    EXPECT_EQ(Rights(new_path), Rights(old_path));
  }
  if (!skip_reason_.empty()) GTEST_SKIP() << "ACL cases: " << skip_reason_;
}

TEST_F(FileRightsTest, TheDirectorysDefaultAclIsNotInherited) {
  const Setting plain = {"plain", 4601, kFamily, 0640, "", {}};
  const Setting shared = {"shared", 4601, kFamily, 0600, "u:4603:r", {}};
  for (const Setting* setting : {&plain, &shared}) {
    if (!MakeLike(PathOf(std::string(setting->name) + ".DAT"), *setting)) {
      GTEST_SKIP() << skip_reason_;
    }
  }
  // Set after the user's files were made, as a user may do at any time.
  if (!SetAcl("-d -m", "u:4604:rwx", data_)) GTEST_SKIP() << skip_reason_;
  for (const Setting* setting : {&plain, &shared}) {
    SCOPED_TRACE(setting->name);
    const std::string old_path = PathOf(std::string(setting->name) + ".DAT");
    const std::string new_path = PathOf(std::string(setting->name) + ".TMP");
    ASSERT_EQ(CreateLike(new_path, old_path), 0);
    EXPECT_EQ(StoredRightsOf(new_path), StoredRightsOf(old_path));
    EXPECT_EQ(Rights(new_path), Rights(old_path));
    EXPECT_EQ(Rights(new_path).substr(12), "--- ");  // the stranger
  }
}

// Who runs it decides: the owner and group are kept, or nothing is made.
TEST_F(FileRightsTest, AsAnotherUserTheOwnerIsKeptOrNothingIsMade) {
  const struct {
    const char* name;
    const TestUser* runner;
    mode_t directory_mode;
    Setting like;
    int code;
  } cases[] = {
      {"the owner, in the file's group", &kOwner, 0775, {"", 4601, kFamily, 0660, "", {}}, 0},
      {"the owner, with a friend's ACL", &kOwner, 0775, {"", 4601, 4601, 0600, "u:4603:rw", {}}, 0},
      {"the owner, outside the file's group",
       &kOwnerOutsideFamily,
       0775,
       {"", 4601, kFamily, 0660, "", {}},
       EPERM},
      {"a member of the group", &kMember, 0775, {"", 4601, kFamily, 0660, "", {}}, EPERM},
      {"a member in a sticky open directory",
       &kMember,
       01777,
       {"", 4601, kFamily, 0640, "", {}},
       EPERM},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chmod(data_.c_str(), c.directory_mode), 0);
    const std::string old_path = PathOf("case" + std::to_string(number) + ".DAT");
    const std::string new_path = PathOf("case" + std::to_string(number++) + ".TMP");
    if (!MakeLike(old_path, c.like)) continue;
    const bool expect_kept = c.code == 0;
    EXPECT_EQ(RunAs(*c.runner, [&] { return CreateLike(new_path, old_path); }), c.code);
    EXPECT_EQ(RunAs(*c.runner,
                    [&] {
                      bool can = false;
                      std::string owner;
                      return fs_.CanKeepOwner(old_path, &can, &owner).ok() && can ? 1 : 0;
                    }),
              expect_kept ? 1 : 0);
    if (expect_kept) {
      EXPECT_EQ(StoredRightsOf(new_path), StoredRightsOf(old_path));
      EXPECT_EQ(Rights(new_path), Rights(old_path));
    } else {
      EXPECT_FALSE(Exists(new_path));
    }
  }
  if (!skip_reason_.empty()) GTEST_SKIP() << "ACL cases: " << skip_reason_;
}

TEST_F(FileRightsTest, CanKeepOwnerNamesTheOwner) {
  struct passwd* entry = ::getpwuid(65534);
  const std::string nobody = entry ? entry->pw_name : "";
  if (nobody.empty() || ::getpwuid(4601) != nullptr) {
    GTEST_SKIP() << "needs uid 4601 free and uid 65534 named";
  }
  const struct {
    uid_t uid;
    std::string owner;
  } cases[] = {{65534, nobody}, {4601, "4601"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owner);
    const std::string path = PathOf(c.owner + ".DAT");
    ASSERT_TRUE(MakeLike(path, {"", c.uid, kFamily, 0600, "", {}}));
    bool can = false;
    std::string owner;
    ASSERT_TRUE(fs_.CanKeepOwner(path, &can, &owner).ok());
    EXPECT_TRUE(can);  // as root
    EXPECT_EQ(owner, "");
    EXPECT_EQ(RunAs(kStranger,
                    [&] {
                      return fs_.CanKeepOwner(path, &can, &owner).ok() && !can && owner == c.owner
                                 ? 1
                                 : 0;
                    }),
              1);
  }
}

// The backup folder: the same owner and group, and for each user the
// right to list and enter it exactly where the file may be read, to
// change it where the file may be written.
TEST_F(FileRightsTest, AFolderIsNoMoreOpenThanTheFile) {
  std::vector<const Setting*> made;
  for (const Setting& setting : kFileSettings) {
    if (MakeLike(PathOf(std::string(setting.name) + ".DAT"), setting)) made.push_back(&setting);
  }
  // Not inherited by the folder either.
  const bool default_acl = SetAcl("-d -m", "u:4604:rwx", data_);
  for (const Setting* setting : made) {
    SCOPED_TRACE(setting->name);
    const std::string like = PathOf(std::string(setting->name) + ".DAT");
    const std::string folder = PathOf(std::string(setting->name) + "-backup");
    ASSERT_TRUE(fs_.MakeDirectory(folder, like).ok());
    std::string expected = Rights(like);
    for (size_t at = 0; at < expected.size(); at += 4) {
      expected[at + 2] = expected[at] == 'r' ? 'x' : '-';
    }
    EXPECT_EQ(Rights(folder), expected);
    Stored made_folder = StoredRightsOf(folder), original = StoredRightsOf(like);
    EXPECT_EQ(made_folder.uid, original.uid);
    EXPECT_EQ(made_folder.gid, original.gid);
    EXPECT_EQ(made_folder.attributes.count("system.posix_acl_default"), 0u);
  }
  if (!default_acl || !skip_reason_.empty()) GTEST_SKIP() << "ACL cases: " << skip_reason_;
}

TEST_F(FileRightsTest, AFolderWithoutAFileIsTheOwnersAlone) {
  ASSERT_TRUE(fs_.MakeDirectory(PathOf("backup"), "").ok());
  ASSERT_TRUE(fs_.MakeDirectory(PathOf("backup2"), PathOf("missing.DAT")).ok());
  for (const char* name : {"backup", "backup2"}) {
    EXPECT_EQ(StoredRightsOf(PathOf(name)).mode, 0700u);
    EXPECT_EQ(StoredRightsOf(PathOf(name)).uid, 0u);
  }
}

TEST_F(FileRightsTest, AFolderMadeByAnotherUserKeepsTheGroupOrIsNotMade) {
  const struct {
    const TestUser* runner;
    int code;
  } cases[] = {{&kOwner, 0}, {&kOwnerOutsideFamily, EPERM}, {&kMember, EPERM}};
  const std::string like = PathOf("INDIV2.DAT");
  ASSERT_TRUE(MakeLike(like, {"", 4601, kFamily, 0640, "", {}}));
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(number);
    const std::string folder = PathOf("backup" + std::to_string(number++));
    EXPECT_EQ(RunAs(*c.runner, [&] { return fs_.MakeDirectory(folder, like).code(); }), c.code);
    if (c.code == 0) {
      EXPECT_EQ(StoredRightsOf(folder).gid, kFamily);
      EXPECT_EQ(StoredRightsOf(folder).mode, 0750u);
    } else {
      EXPECT_FALSE(Exists(folder));
    }
  }
}

// A like file that is no regular file is not read through, and nothing
// is made.
TEST_F(FileRightsTest, ALikeFileThatIsNoFileMakesNothing) {
  ASSERT_TRUE(MakeLike(PathOf("real.DAT"), {"", 4601, kFamily, 0666, "", {}}));
  ASSERT_EQ(::symlink("real.DAT", PathOf("link.DAT").c_str()), 0);
  ASSERT_EQ(::mkfifo(PathOf("fifo.DAT").c_str(), 0666), 0);
  const struct {
    const char* like;
    int code;
  } cases[] = {{"link.DAT", ELOOP}, {"fifo.DAT", EINVAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.like);
    std::unique_ptr<File> file;
    EXPECT_EQ(fs_.CreateExclusive(PathOf("new.TMP"), PathOf(c.like), &file).code(), c.code);
    EXPECT_EQ(fs_.MakeDirectory(PathOf("backup"), PathOf(c.like)).code(), c.code);
    EXPECT_FALSE(Exists(PathOf("new.TMP")));
    EXPECT_FALSE(Exists(PathOf("backup")));
  }
}

}  // namespace
}  // namespace vortanelle
